/*
 * Keeps the records of block D in a tree and turns them into lines of the file. Callers fill the
 * tree under a single D001 record: the inline New methods append to a list in D001 or in a parent
 * found through Ultimo, so parents have to be added before their children. WriteRegistroD001 and
 * WriteRegistroD990 are the public writing steps, while the private writers work register by
 * register, several of them taking the parent record whose children they handle. FContador is the
 * shared state behind the per-register counts and the 9900 rows.
 */
#pragma once
// Writer of block D: transport and communication services.
#include <memory>
#include <string>

#include "sped/BrioEFDBloco_D_Class.h"
#include "sped/BrioEFDBlocos.h"
#include "sped/BrioSped.h"

namespace sped {

// A forward declaration is enough because this header uses the class only through a pointer.
class TBloco_0;

class TBloco_D : public TBrioSPED {
public:
    TBloco_D();
    ~TBloco_D() override;

    // Register 0000 and the shared lists (not owned).
    TBloco_0* Bloco_0 = nullptr;

    // Handlers exist here for D100, D110 and D510. The setters of TEventsBloco_D assign these
    // members, so a handler put here directly is replaced the next time the matching setter runs.
    TWriteRegistroEvent OnBeforeWriteRegistroD100, OnBeforeWriteRegistroD110, OnBeforeWriteRegistroD510;
    TWriteRegistroEvent OnWriteRegistroD100, OnWriteRegistroD110, OnWriteRegistroD510;
    TWriteRegistroEvent OnAfterWriteRegistroD100, OnAfterWriteRegistroD110, OnAfterWriteRegistroD510;

    // The pointer is borrowed: the unique_ptr member keeps ownership, so the caller must not
    // delete it.
    TRegistroD001* RegistroD001() const { return FRegistroD001.get(); }
    TRegistroD990* RegistroD990() const { return FRegistroD990.get(); }

    // Creates nothing and hands back the same object as RegistroD001(), so records added earlier
    // stay in place.
    TRegistroD001* RegistroD001New() { return FRegistroD001.get(); }
    TRegistroD100* RegistroD100New() { return FRegistroD001->RegistroD100.New(); }
    // Goes through D100(), so a D100 has to exist first. The new record belongs to the D100 that
    // Ultimo picks at the time of the call.
    TRegistroD101* RegistroD101New() { return D100()->RegistroD101.New(); }
    TRegistroD110* RegistroD110New();
    TRegistroD120* RegistroD120New() { return Ultimo(D100()->RegistroD110)->RegistroD120.New(); }
    TRegistroD130* RegistroD130New() { return D100()->RegistroD130.New(); }
    TRegistroD140* RegistroD140New() { return D100()->RegistroD140.New(); }
    TRegistroD150* RegistroD150New() { return D100()->RegistroD150.New(); }
    TRegistroD160* RegistroD160New() { return D100()->RegistroD160.New(); }
    // D161 hangs on a D160, which itself hangs on a D100, so both levels must be present before
    // this call.
    TRegistroD161* RegistroD161New() { return Ultimo(D100()->RegistroD160)->RegistroD161.New(); }
    TRegistroD162* RegistroD162New() { return Ultimo(D100()->RegistroD160)->RegistroD162.New(); }
    TRegistroD170* RegistroD170New() { return D100()->RegistroD170.New(); }
    TRegistroD180* RegistroD180New() { return D100()->RegistroD180.New(); }
    TRegistroD190* RegistroD190New() { return D100()->RegistroD190.New(); }
    TRegistroD195* RegistroD195New() { return D100()->RegistroD195.New(); }
    TRegistroD197* RegistroD197New() { return Ultimo(D100()->RegistroD195)->RegistroD197.New(); }
    TRegistroD300* RegistroD300New() { return FRegistroD001->RegistroD300.New(); }
    TRegistroD301* RegistroD301New() { return Ultimo(FRegistroD001->RegistroD300)->RegistroD301.New(); }
    TRegistroD310* RegistroD310New() { return Ultimo(FRegistroD001->RegistroD300)->RegistroD310.New(); }
    TRegistroD350* RegistroD350New() { return FRegistroD001->RegistroD350.New(); }
    TRegistroD355* RegistroD355New() { return Ultimo(FRegistroD001->RegistroD350)->RegistroD355.New(); }
    TRegistroD360* RegistroD360New() { return D355()->RegistroD360.New(); }
    TRegistroD365* RegistroD365New() { return D355()->RegistroD365.New(); }
    TRegistroD370* RegistroD370New() { return Ultimo(D355()->RegistroD365)->RegistroD370.New(); }
    TRegistroD390* RegistroD390New() { return D355()->RegistroD390.New(); }
    TRegistroD400* RegistroD400New() { return FRegistroD001->RegistroD400.New(); }
    TRegistroD410* RegistroD410New() { return Ultimo(FRegistroD001->RegistroD400)->RegistroD410.New(); }
    // The inner Ultimo picks the D400 and the outer one a D410 inside it. After a new D400 is
    // added, a new D410 is needed before the next D411.
    TRegistroD411* RegistroD411New() { return Ultimo(Ultimo(FRegistroD001->RegistroD400)->RegistroD410)->RegistroD411.New(); }
    TRegistroD420* RegistroD420New() { return Ultimo(FRegistroD001->RegistroD400)->RegistroD420.New(); }
    TRegistroD500* RegistroD500New() { return FRegistroD001->RegistroD500.New(); }
    TRegistroD510* RegistroD510New() { return Ultimo(FRegistroD001->RegistroD500)->RegistroD510.New(); }
    TRegistroD530* RegistroD530New() { return Ultimo(FRegistroD001->RegistroD500)->RegistroD530.New(); }
    TRegistroD590* RegistroD590New() { return Ultimo(FRegistroD001->RegistroD500)->RegistroD590.New(); }
    TRegistroD600* RegistroD600New() { return FRegistroD001->RegistroD600.New(); }
    TRegistroD610* RegistroD610New() { return Ultimo(FRegistroD001->RegistroD600)->RegistroD610.New(); }
    TRegistroD690* RegistroD690New() { return Ultimo(FRegistroD001->RegistroD600)->RegistroD690.New(); }
    TRegistroD695* RegistroD695New() { return FRegistroD001->RegistroD695.New(); }
    TRegistroD696* RegistroD696New() { return Ultimo(FRegistroD001->RegistroD695)->RegistroD696.New(); }
    TRegistroD697* RegistroD697New() { return Ultimo(Ultimo(FRegistroD001->RegistroD695)->RegistroD696)->RegistroD697.New(); }

    void WriteRegistroD001();
    void WriteRegistroD990();
    void LimpaRegistros() override;

    // The counts are read from FContador under the register's name, not from the length of the
    // lists, so the name must match a counter key exactly.
    int RegistroD100Count() const { return FContador.Valor("D100"); }
    int RegistroD101Count() const { return FContador.Valor("D101"); }
    int RegistroD110Count() const { return FContador.Valor("D110"); }
    int RegistroD120Count() const { return FContador.Valor("D120"); }
    int RegistroD130Count() const { return FContador.Valor("D130"); }
    int RegistroD140Count() const { return FContador.Valor("D140"); }
    int RegistroD150Count() const { return FContador.Valor("D150"); }
    int RegistroD160Count() const { return FContador.Valor("D160"); }
    int RegistroD161Count() const { return FContador.Valor("D161"); }
    int RegistroD162Count() const { return FContador.Valor("D162"); }
    int RegistroD170Count() const { return FContador.Valor("D170"); }
    int RegistroD180Count() const { return FContador.Valor("D180"); }
    int RegistroD190Count() const { return FContador.Valor("D190"); }
    int RegistroD195Count() const { return FContador.Valor("D195"); }
    int RegistroD197Count() const { return FContador.Valor("D197"); }
    int RegistroD300Count() const { return FContador.Valor("D300"); }
    int RegistroD301Count() const { return FContador.Valor("D301"); }
    int RegistroD310Count() const { return FContador.Valor("D310"); }
    int RegistroD350Count() const { return FContador.Valor("D350"); }
    int RegistroD355Count() const { return FContador.Valor("D355"); }
    int RegistroD360Count() const { return FContador.Valor("D360"); }
    int RegistroD365Count() const { return FContador.Valor("D365"); }
    int RegistroD370Count() const { return FContador.Valor("D370"); }
    int RegistroD390Count() const { return FContador.Valor("D390"); }
    int RegistroD400Count() const { return FContador.Valor("D400"); }
    int RegistroD410Count() const { return FContador.Valor("D410"); }
    int RegistroD411Count() const { return FContador.Valor("D411"); }
    int RegistroD420Count() const { return FContador.Valor("D420"); }
    int RegistroD500Count() const { return FContador.Valor("D500"); }
    int RegistroD510Count() const { return FContador.Valor("D510"); }
    int RegistroD530Count() const { return FContador.Valor("D530"); }
    int RegistroD590Count() const { return FContador.Valor("D590"); }
    int RegistroD600Count() const { return FContador.Valor("D600"); }
    int RegistroD610Count() const { return FContador.Valor("D610"); }
    int RegistroD690Count() const { return FContador.Valor("D690"); }
    int RegistroD695Count() const { return FContador.Valor("D695"); }
    int RegistroD696Count() const { return FContador.Valor("D696"); }
    int RegistroD697Count() const { return FContador.Valor("D697"); }
    // 9900 rows of the registers between D001 and D990, in the file's order.
    TContagemRegistros Contagem9900() const { return FContador.Linhas(); }

private:
    // Common lookup for the inline New methods of the D100 children; a change here moves the place
    // where those records are attached.
    TRegistroD100* D100() const { return Ultimo(FRegistroD001->RegistroD100); }
    TRegistroD355* D355() const { return Ultimo(Ultimo(FRegistroD001->RegistroD350)->RegistroD355); }
    // Gives day, month and four-digit year without separators, so 7 February 2015 becomes the
    // digits 07022015.
    std::string Data(rtl::TDateTime Valor) const { return LFill(Valor, "ddmmyyyy", true); }
    // The argument order changes on the way to LFill: Valor(x) becomes LFill(x, 0, 2, false), and
    // Valor(x, true, 0, 3) becomes LFill(x, 0, 3, true). Inside the body the name Valor means the
    // parameter, not the method.
    std::string Valor(Currency Valor, bool Nulo = false, int Tamanho = 0, int Decimais = 2) const {
        return LFill(Valor.ToDouble(), Tamanho, Decimais, Nulo);
    }
    void AddEvento(const TWriteRegistroEvent& Evento);
    // Linha is taken by value, so changes made to it inside do not reach the caller's string.
    // Evento may be left out, which passes an empty event.
    void AddLinha(std::string Linha, const char* Registro, const TWriteRegistroEvent& Evento = {});
    // Returns nothing, so a caller cannot branch on the outcome.
    void PerfilPermite(const char* Registro) const;
    // Also accepts a D696, because that type derives from D590; the D697 list of such a record is
    // not reachable through this parameter.
    std::string Analitico(const TRegistroD590& Reg) const;
    void WriteRegistroD100();
    void WriteFilhosD100(const TRegistroD100& Pai);
    void WriteRegistroD110(const TRegistroD100& Pai);
    void WriteRegistroD160(const TRegistroD100& Pai);
    void WriteRegistroD300();
    void WriteRegistroD350();
    void WriteRegistroD355(const TRegistroD350& Pai);
    void WriteRegistroD400();
    void WriteRegistroD500();
    void WriteRegistroD510(const TRegistroD500& Pai);
    void WriteRegistroD600();
    void WriteRegistroD695();

    // Root of the tree; pointers handed out for its records are valid only while this object
    // lives.
    std::unique_ptr<TRegistroD001> FRegistroD001;
    std::unique_ptr<TRegistroD990> FRegistroD990;
    TContadorRegistros FContador;
};

}  // namespace sped
