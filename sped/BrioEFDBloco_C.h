#pragma once
// Writer of block C: goods and services documents (ICMS/IPI).
#include <initializer_list>
#include <memory>
#include <string>

#include "sped/BrioEFDBloco_C_Class.h"
#include "sped/BrioEFDBlocos.h"
#include "sped/BrioSped.h"

namespace sped {

class TBloco_0;
class TBrioSPEDFiscal;
class TRegistro0000;

class TBloco_C : public TBrioSPED {
public:
    TBloco_C();
    ~TBloco_C() override;

    // Register 0000 and the shared lists (not owned).
    TBloco_0* Bloco_0 = nullptr;
    // The component, through which the writer reaches EventsBloco_C and ChecksBloco_C.
    TBrioSPEDFiscal* Owner = nullptr;

    TRegistroC001* RegistroC001() const { return FRegistroC001.get(); }
    TRegistroC990* RegistroC990() const { return FRegistroC990.get(); }
    TRegistroC001* RegistroC001New() { return FRegistroC001.get(); }

    // Each appends to the list of the newest record of its parent's level.
    TRegistroC100* RegistroC100New();
    TRegistroC101* RegistroC101New();
    TRegistroC105* RegistroC105New();
    TRegistroC110* RegistroC110New();
    TRegistroC111* RegistroC111New();
    TRegistroC112* RegistroC112New();
    TRegistroC113* RegistroC113New();
    TRegistroC114* RegistroC114New();
    TRegistroC115* RegistroC115New();
    TRegistroC116* RegistroC116New();
    TRegistroC120* RegistroC120New();
    TRegistroC130* RegistroC130New();
    TRegistroC140* RegistroC140New();
    TRegistroC141* RegistroC141New();
    TRegistroC160* RegistroC160New();
    TRegistroC165* RegistroC165New();
    TRegistroC170* RegistroC170New();
    TRegistroC171* RegistroC171New();
    TRegistroC172* RegistroC172New();
    TRegistroC173* RegistroC173New();
    TRegistroC174* RegistroC174New();
    TRegistroC175* RegistroC175New();
    TRegistroC176* RegistroC176New();
    TRegistroC177* RegistroC177New();
    TRegistroC178* RegistroC178New();
    TRegistroC179* RegistroC179New();
    TRegistroC190* RegistroC190New();
    TRegistroC195* RegistroC195New();
    TRegistroC197* RegistroC197New();
    TRegistroC300* RegistroC300New() { return FRegistroC001->RegistroC300.New(); }
    TRegistroC310* RegistroC310New();
    TRegistroC320* RegistroC320New();
    TRegistroC321* RegistroC321New();
    TRegistroC350* RegistroC350New() { return FRegistroC001->RegistroC350.New(); }
    TRegistroC370* RegistroC370New();
    TRegistroC390* RegistroC390New();
    TRegistroC400* RegistroC400New() { return FRegistroC001->RegistroC400.New(); }
    TRegistroC405* RegistroC405New();
    TRegistroC410* RegistroC410New();
    TRegistroC420* RegistroC420New();
    TRegistroC425* RegistroC425New();
    TRegistroC460* RegistroC460New();
    TRegistroC470* registroC470New();
    TRegistroC490* RegistroC490New();
    TRegistroC495* RegistroC495New() { return FRegistroC001->RegistroC495.New(); }
    TRegistroC500* RegistroC500New() { return FRegistroC001->RegistroC500.New(); }
    TRegistroC510* RegistroC510New();
    TRegistroC590* RegistroC590New();
    TRegistroC600* RegistroC600New() { return FRegistroC001->RegistroC600.New(); }
    TRegistroC601* RegistroC601New();
    TRegistroC610* RegistroC610New();
    TRegistroC690* RegistroC690New();
    TRegistroC700* RegistroC700New() { return FRegistroC001->RegistroC700.New(); }
    TRegistroC790* RegistroC790New();
    TRegistroC791* registroC791New();
    TRegistroC800* RegistroC800New() { return FRegistroC001->RegistroC800.New(); }
    TRegistroC850* RegistroC850New();
    TRegistroC860* RegistroC860New() { return FRegistroC001->RegistroC860.New(); }
    TRegistroC890* RegistroC890New();

    void WriteRegistroC001();
    // Notes (C100 with their children) kept in memory at most: above this many C100 and C170
    // records, the notes already complete are written ahead to a spool file of the block, which
    // goes into the file at their place. Only for the component's block, once the period is set,
    // with no C100 check bound and nothing written yet; 0: never.
    int LimiteFatia() const { return FLimiteFatia; }
    void SetLimiteFatia(int Value) { FLimiteFatia = Value > 0 ? Value : 0; }
    void WriteRegistroC990();
    void LimpaRegistros() override;

    // Lines written per register since the last LimpaRegistros.
    int RegistroCount(const char* REG) const { return FContador.Valor(REG); }
#define BRIO_CONTADOR_C(R) \
    int Registro##R##Count() const { return FContador.Valor(#R); }
    BRIO_CONTADOR_C(C100) BRIO_CONTADOR_C(C101) BRIO_CONTADOR_C(C105) BRIO_CONTADOR_C(C110)
    BRIO_CONTADOR_C(C111) BRIO_CONTADOR_C(C112) BRIO_CONTADOR_C(C113) BRIO_CONTADOR_C(C114)
    BRIO_CONTADOR_C(C115) BRIO_CONTADOR_C(C116) BRIO_CONTADOR_C(C120) BRIO_CONTADOR_C(C130)
    BRIO_CONTADOR_C(C140) BRIO_CONTADOR_C(C141) BRIO_CONTADOR_C(C160) BRIO_CONTADOR_C(C165)
    BRIO_CONTADOR_C(C170) BRIO_CONTADOR_C(C171) BRIO_CONTADOR_C(C172) BRIO_CONTADOR_C(C173)
    BRIO_CONTADOR_C(C174) BRIO_CONTADOR_C(C175) BRIO_CONTADOR_C(C176) BRIO_CONTADOR_C(C177)
    BRIO_CONTADOR_C(C178) BRIO_CONTADOR_C(C179) BRIO_CONTADOR_C(C190) BRIO_CONTADOR_C(C195)
    BRIO_CONTADOR_C(C197) BRIO_CONTADOR_C(C300) BRIO_CONTADOR_C(C310) BRIO_CONTADOR_C(C320)
    BRIO_CONTADOR_C(C321) BRIO_CONTADOR_C(C350) BRIO_CONTADOR_C(C370) BRIO_CONTADOR_C(C390)
    BRIO_CONTADOR_C(C400) BRIO_CONTADOR_C(C405) BRIO_CONTADOR_C(C410) BRIO_CONTADOR_C(C420)
    BRIO_CONTADOR_C(C425) BRIO_CONTADOR_C(C460) BRIO_CONTADOR_C(C470) BRIO_CONTADOR_C(C490)
    BRIO_CONTADOR_C(C495) BRIO_CONTADOR_C(C500) BRIO_CONTADOR_C(C510) BRIO_CONTADOR_C(C590)
    BRIO_CONTADOR_C(C600) BRIO_CONTADOR_C(C601) BRIO_CONTADOR_C(C610) BRIO_CONTADOR_C(C690)
    BRIO_CONTADOR_C(C700) BRIO_CONTADOR_C(C790) BRIO_CONTADOR_C(C791) BRIO_CONTADOR_C(C800)
    BRIO_CONTADOR_C(C850) BRIO_CONTADOR_C(C860) BRIO_CONTADOR_C(C890)
#undef BRIO_CONTADOR_C

    // 9900 rows of the registers between C001 and C990, in the file's order.
    TContagemRegistros Contagem9900() const { return FContador.Linhas(); }

private:
    TRegistroC100* UltimoC100(const char* Filho) const;
    // Register 0000 of block 0 (a fresh one when the block stands alone).
    const TRegistro0000& Registro0000() const;
    void AddEvento(const TWriteRegistroEvent& Evento);
    void AddLinha(std::string Linha, const TWriteRegistroEvent& Evento = {});
    // Line, children and count of every record of a list.
    template <typename Lista, typename FLinha, typename FFilhos>
    void Escreve(const Lista& L, const char* REG, FLinha Linha, FFilhos Filhos, const TWriteRegistroEvent& Evento);
    template <typename Lista, typename FLinha>
    void Escreve(const Lista& L, const char* REG, FLinha Linha);
    // The same between the before-write and after-write events of the list.
    template <typename Lista, typename FLinha, typename FFilhos>
    void EscreveComEventos(const Lista& L, const char* REG, FLinha Linha, FFilhos Filhos,
                           const TWriteRegistroEvent& Antes, const TWriteRegistroEvent& Cada,
                           const TWriteRegistroEvent& Depois);
    // Reports a non-empty list written under a profile that must not have it.
    void ChecaPerfil(int Quantos, TBrioIndPerfil Perfil, const std::string& Msg) const;

    std::string Data(TDateTime V, bool Nulo = true) const { return LFill(V, "ddmmyyyy", Nulo); }
    std::string Valor(Currency V, bool Nulo = false, int Decimais = 2, int Tamanho = 0) const;
    std::string Valores(std::initializer_list<Currency> V) const;
    std::string Texto(const std::string& V, int Tamanho = 0, bool Nulo = false) const { return LFill(V, Tamanho, Nulo); }
    std::string Inteiro(int64_t V, int Tamanho = 0, bool Nulo = false) const { return LFill(V, Tamanho, Nulo); }
    // CST_ICMS, CFOP and ALIQ_ICMS of the analytic registers.
    std::string Analitico(const std::string& CST_ICMS, const std::string& CFOP, Currency ALIQ_ICMS) const;

    void WriteRegistroC100();
    // The notes from `De` to before `Ate` with their children; each counted in `Escritos`, and
    // with `Libera` freed, once written.
    void EscreveNotas(TRegistroC100List& Lista, int De, int Ate, const TCheckRegistroEvent& Checa, int& Escritos,
                      bool Libera);
    // The notes written in pieces on the worker threads, when nothing stands in the way (false
    // otherwise, with nothing done).
    bool NotasEmPedacos(TRegistroC100List& Lista, int& Escritos);
    void WriteFilhosC100(const TRegistroC100& Pai);
    void WriteRegistroC110(const TRegistroC100& Pai);
    void WriteRegistroC170(const TRegistroC100& Pai);
    void WriteRegistroC300();
    void WriteRegistroC350();
    void WriteRegistroC400();
    void WriteRegistroC405(const TRegistroC400& Pai);
    void WriteRegistroC420(const TRegistroC405& Pai);
    void WriteRegistroC460(const TRegistroC405& Pai);
    void WriteRegistroC495();
    void WriteRegistroC500();
    void WriteRegistroC600();
    void WriteRegistroC700();
    void WriteRegistroC800();
    void WriteRegistroC860();

    bool PodeFatiar() const;
    void EscreveFatia();
    void EmiteFatias();
    void DescartaFatias();

    std::unique_ptr<TRegistroC001> FRegistroC001;
    std::unique_ptr<TRegistroC990> FRegistroC990;
    TContadorRegistros FContador;
    int FLimiteFatia = 0;
    int FPendentes = 0;        // C100 and C170 records since the last slice
    TArquivoAdiantado FFatias;  // the spool; closed while nothing was written ahead
    int FLinhasFatiadas = 0;   // lines in the spool, counted into C990 when it goes into the file
};

}  // namespace sped
