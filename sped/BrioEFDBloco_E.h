/*
 * Declares the in-memory tree of block E and the methods that turn it into text lines. Callers
 * fill the tree from the top through the New methods, starting at the single E001 root, then use
 * the two public writers, E001 for the opening and E990 for the closing. The writers of the
 * registers in between are private and mostly take the parent register, so nesting in the file
 * follows nesting in the tree. One counter object, FContador, answers the Count methods.
 */
#pragma once
// Writer of block E: ICMS and IPI assessment.
#include <memory>
#include <string>

#include "sped/BrioEFDBloco_E_Class.h"
#include "sped/BrioEFDBlocos.h"
#include "sped/BrioSped.h"

namespace sped {

// The forward declaration is enough because this header holds only a pointer to the class.
class TBloco_0;

class TBloco_E : public TBrioSPED {
public:
    TBloco_E();
    ~TBloco_E() override;

    // Register 0000 and the shared lists (not owned).
    TBloco_0* Bloco_0 = nullptr;

    // A setter of TEventsBloco_E that has an owner overwrites the matching field here, so a
    // handler assigned directly lasts only until that setter is next called.
    TWriteRegistroEvent OnBeforeWriteRegistroE990, OnWriteRegistroE990, OnAfterWriteRegistroE990;

    // The unique_ptr keeps ownership, so the caller must not delete the result.
    TRegistroE001* RegistroE001() const { return FRegistroE001.get(); }
    TRegistroE990* RegistroE990() const { return FRegistroE990.get(); }

    // Adds nothing: it returns the one existing root, so repeated calls give the same object,
    // unlike the New methods that add to a list.
    TRegistroE001* RegistroE001New() { return FRegistroE001.get(); }
    TRegistroE100* RegistroE100New() { return FRegistroE001->RegistroE100.New(); }
    // E110 is a member of E100, not a list entry, so RegistroE100New has to come first. Two calls
    // in a row return the same E110, and the second round of assignments overwrites the first.
    TRegistroE110* RegistroE110New() { return &Ultimo(FRegistroE001->RegistroE100)->RegistroE110; }
    TRegistroE111* RegistroE111New();
    TRegistroE112* RegistroE112New();
    TRegistroE113* RegistroE113New();
    TRegistroE115* RegistroE115New();
    TRegistroE116* RegistroE116New();
    // E200 hangs directly off E001, so no other New call has to precede it. The same holds for
    // E300 and E500.
    TRegistroE200* RegistroE200New() { return FRegistroE001->RegistroE200.New(); }
    TRegistroE210* RegistroE210New();
    TRegistroE220* RegistroE220New();
    TRegistroE230* RegistroE230New();
    TRegistroE240* RegistroE240New();
    TRegistroE250* RegistroE250New();
    TRegistroE300* RegistroE300New() { return FRegistroE001->RegistroE300.New(); }
    TRegistroE310* RegistroE310New();
    TRegistroE311* RegistroE311New();
    TRegistroE312* RegistroE312New();
    TRegistroE313* RegistroE313New();
    TRegistroE316* RegistroE316New();
    TRegistroE500* RegistroE500New() { return FRegistroE001->RegistroE500.New(); }
    TRegistroE510* RegistroE510New();
    TRegistroE520* RegistroE520New();
    TRegistroE530* RegistroE530New();

    void WriteRegistroE001();
    void WriteRegistroE990();
    void LimpaRegistros() override;

    // Reads the tally kept under the register's code, not the length of the list in memory, so
    // these figures can differ from what has been filled in.
    int RegistroE100Count() const { return FContador.Valor("E100"); }
    int RegistroE110Count() const { return FContador.Valor("E110"); }
    int RegistroE111Count() const { return FContador.Valor("E111"); }
    int RegistroE112Count() const { return FContador.Valor("E112"); }
    int RegistroE113Count() const { return FContador.Valor("E113"); }
    int RegistroE115Count() const { return FContador.Valor("E115"); }
    int RegistroE116Count() const { return FContador.Valor("E116"); }
    int RegistroE200Count() const { return FContador.Valor("E200"); }
    int RegistroE210Count() const { return FContador.Valor("E210"); }
    int RegistroE220Count() const { return FContador.Valor("E220"); }
    int RegistroE230Count() const { return FContador.Valor("E230"); }
    int RegistroE240Count() const { return FContador.Valor("E240"); }
    int RegistroE250Count() const { return FContador.Valor("E250"); }
    int RegistroE300Count() const { return FContador.Valor("E300"); }
    int RegistroE310Count() const { return FContador.Valor("E310"); }
    int RegistroE311Count() const { return FContador.Valor("E311"); }
    int RegistroE312Count() const { return FContador.Valor("E312"); }
    int RegistroE313Count() const { return FContador.Valor("E313"); }
    int RegistroE316Count() const { return FContador.Valor("E316"); }
    int RegistroE500Count() const { return FContador.Valor("E500"); }
    int RegistroE510Count() const { return FContador.Valor("E510"); }
    int RegistroE520Count() const { return FContador.Valor("E520"); }
    int RegistroE530Count() const { return FContador.Valor("E530"); }
    // 9900 rows of the registers between E001 and E990, in the file's order.
    TContagemRegistros Contagem9900() const { return FContador.Linhas({"E100", "E110"}); }

private:
    TBrioCodVer Versao() const;
    TRegistroE110& E110Pai(const char* Registro);
    // Day and month take two digits each, so day 5 of month 3 gives 0503 followed by the
    // four-digit year.
    std::string Data(rtl::TDateTime Valor) const { return LFill(Valor, "ddmmyyyy", true); }
    // Gives amounts one common format through the fixed arguments 0 and 2. Inside the body, Valor
    // means the parameter, not this method.
    std::string Valor(Currency Valor) const { return LFill(Valor.ToDouble(), 0, 2); }
    void AddLinha(const std::string& Linha, const char* Registro);
    void WriteRegistroE100();
    // Takes the register itself, not its parent, because an E100 holds exactly one E110.
    void WriteRegistroE110(const TRegistroE110& Reg);
    void WriteRegistroE111(const TRegistroE110& Pai);
    void WriteRegistroE112(const TRegistroE111& Pai);
    void WriteRegistroE113(const TRegistroE111& Pai);
    void WriteRegistroE115(const TRegistroE110& Pai);
    void WriteRegistroE116(const TRegistroE110& Pai);
    void WriteRegistroE200();
    void WriteRegistroE210(const TRegistroE200& Pai);
    void WriteRegistroE220(const TRegistroE210& Pai);
    void WriteRegistroE230(const TRegistroE220& Pai);
    void WriteRegistroE240(const TRegistroE220& Pai);
    // E250 belongs to E210, beside E220 and not below it, hence the E210 parent.
    void WriteRegistroE250(const TRegistroE210& Pai);
    void WriteRegistroE300();
    void WriteRegistroE310(const TRegistroE300& Pai);
    void WriteRegistroE311(const TRegistroE310& Pai);
    void WriteRegistroE312(const TRegistroE311& Pai);
    void WriteRegistroE313(const TRegistroE311& Pai);
    void WriteRegistroE316(const TRegistroE310& Pai);
    void WriteRegistroE500();
    void WriteRegistroE510(const TRegistroE500& Pai);
    void WriteRegistroE520(const TRegistroE500& Pai);
    void WriteRegistroE530(const TRegistroE520& Pai);
    // An E230 or E312 can be passed as well, since both derive from TRegistroE112.
    std::string Arrecadacao(const TRegistroE112& Reg) const;
    // Accepts E113 and its subclass E240. E313 is a separate class and cannot be passed here.
    std::string DocumentoAjuste(const TRegistroE113& Reg, bool ComChave) const;
    std::string Pagamento(const TRegistroE116& Reg, bool ComMesRef) const;

    std::unique_ptr<TRegistroE001> FRegistroE001;
    std::unique_ptr<TRegistroE990> FRegistroE990;
    TContadorRegistros FContador;
};

}  // namespace sped
