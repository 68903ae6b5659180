#pragma once
// Types shared by every block of the EFD ICMS/IPI file: coded fields, the
// opening register of a block, the per-register tally of block 9.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "sped/BrioMemoria.h"
#include "sped/BrioSped.h"

namespace sped {

class EBrioSPEDFiscalException : public EBrioSPEDException {
public:
    using EBrioSPEDException::EBrioSPEDException;
};

enum class TBrioIndMov : uint8_t { imComDados, imSemDados };
enum class TBrioIndPerfil : uint8_t { pfPerfilA, pfPerfilB, pfPerfilC };
enum class TBrioIndAtiv : uint8_t { atIndustrial, atOutros };
enum class TBrioCodVer : uint8_t { vlVersao100, vlVersao101, vlVersao102, vlVersao103, vlVersao104, vlVersao105, vlVersao106, vlVersao107, vlVersao108, vlVersao109, vlVersao110 };
enum class TBrioCodFin : uint8_t { raOriginal, raSubstituto };
enum class TBrioTipoItem : uint8_t { tiMercadoriaRevenda, tiMateriaPrima, tiEmbalagem, tiProdutoProcesso, tiProdutoAcabado, tiSubproduto, tiProdutoIntermediario, tiMaterialConsumo, tiAtivoImobilizado, tiServicos, tiOutrosInsumos, tiOutras };
enum class TBrioIndOper : uint8_t { tpEntradaAquisicao, tpSaidaPrestacao };
enum class TBrioIndEmit : uint8_t { edEmissaoPropria, edTerceiros };
enum class TBrioIndPgto : uint8_t { tpVista, tpPrazo, tpOutros, tpSemPagamento, tpNenhum };
enum class TBrioIndFrt : uint8_t { tfPorContaEmitente, tfPorContaDestinatario, tfPorContaTerceiros, tfSemCobrancaFrete, tfNenhum };
enum class TBrioTipoFreteRedespacho : uint8_t { frSemRedespacho, frPorContaEmitente, frPorContaDestinatario, frOutros, frNenhum };
enum class TBrioOrigemProcesso : uint8_t { opSefaz, opJusticaFederal, opJusticaEstadual, opSecexRFB, opOutros, opNenhum };
enum class TBrioIndOperST : uint8_t { toCombustiveisLubrificantes, toLeasingVeiculos };
enum class TBrioDoctoArrecada : uint8_t { daEstadualArrecadacao, daGNRE };
enum class TBrioTipoTransporte : uint8_t { ttRodoviario, ttFerroviario, ttRodoFerroviario, ttAquaviario, ttDutoviario, ttAereo, ttOutros };
enum class TBrioDoctoImporta : uint8_t { diImportacao, diSimplificadaImport };
enum class TBrioTipoTitulo : uint8_t { tcDuplicata, tcCheque, tcPromissoria, tcRecibo, tcOutros };
enum class TBrioIndMovFisica : uint8_t { mfSim, mfNao };
enum class TBrioApuracaoIPI : uint8_t { iaMensal, iaDecendial, iaNenhum };
enum class TBrioTipoBaseMedicamento : uint8_t { bmCalcTabeladoSugerido, bmCalMargemAgregado, bmCalListNegativa, bmCalListaPositiva, bmCalListNeutra };
enum class TBrioTipoProduto : uint8_t { tpSimilar, tpGenerico, tpMarca };
enum class TBrioTipoArmaFogo : uint8_t { tafPermitido, tafRestrito };
enum class TBrioIndVeicOper : uint8_t { tovVendaPConcess, tovFaturaDireta, tovVendaDireta, tovVendaDConcess, tovVendaOutros };
enum class TBrioIndRec : uint8_t { trPropria, trTerceiro };
enum class TBrioTipoVeiculo : uint8_t { tvEmbarcacao, tvEmpuradorRebocador };
enum class TBrioTipoNavegacao : uint8_t { tnInterior, tnCabotagem };
enum class TBrioCodSit : uint8_t { sdRegular, sdExtempRegular, sdCancelado, sdCanceladoExtemp, sdDoctoDenegado, sdDoctoNumInutilizada, sdFiscalCompl, sdExtempCompl, sdRegimeEspecNEsp };
enum class TBrioTipoTarifa : uint8_t { tipExp, tipEnc, tipCI, tipOutra };
enum class TBrioNaturezaFrete : uint8_t { nfNegociavel, nfNaoNegociavel };
enum class TBrioIndReceita : uint8_t { recServicoPrestado, recCobrancaDebitos, recVendaMerc, recServicoPrePago, recOutrasProprias, recTerceiroCoFaturamento, recTerceiroOutras };
enum class TBrioServicoPrestado : uint8_t { spTelefonia, spComunicacaoDados, spTVAssinatura, spAcessoInternet, spMultimidia, spOutros };
enum class TBrioMovimentoST : uint8_t { mstSemOperacaoST, mstComOperacaoST };
enum class TBrioTipoAjuste : uint8_t { ajDebito, ajCredito };
enum class TBrioOrigemDocto : uint8_t { odPorcessoJudicial, odProcessoAdminist, odPerDcomp, odOutros };
enum class TBrioIndProp : uint8_t { piInformante, piInformanteNoTerceiro, piTerceiroNoInformante };
enum class TBrioTipoDocto : uint8_t { docDeclaracaoExportacao, docDeclaracaoSimplesExportacao };
enum class TBrioExportacao : uint8_t { exDireta, exIndireta };
enum class TBrioIndEstoque : uint8_t { estPropInformantePoder, estPropInformanteTerceiros, estPropTerceirosInformante };
enum class TBrioConhecEmbarque : uint8_t { ceAWB, ceMAWB, ceHAWB, ceCOMAT, ceRExpressas, ceEtiqREspressas, ceHrExpressas, ceAV7, ceBL, ceMBL, ceHBL, ceCTR, ceDSIC, ceComatBL, ceRWB, ceHRWB, ceTifDta, ceCP2, ceNaoIATA, ceMNaoIATA, ceHNaoIATA, ceCOutros };
enum class TBrioMedicao : uint8_t { medAnalogico, medDigital };
enum class TBrioMovimentoBens : uint8_t { mbcSI, mbcIM, mbcIA, mbcCI, mbcMC, mbcBA, mbcAT, mbcPE, mbcOT };
enum class TBrioGrupoTensao : uint8_t { gtNenhum, gtA1, gtA2, gtA3, gtA3a, gtA4, gtAS, gtB107, gtB108, gtB209, gtB2Rural, gtB2Irrigacao, gtB3, gtB4a, gtB4b };
enum class TBrioClasseConsumo : uint8_t { ccComercial, ccConsumoProprio, ccIluminacaoPublica, ccIndustrial, ccPoderPublico, ccResidencial, ccRural, ccServicoPublico };
enum class TBrioTpLigacao : uint8_t { tlNenhum, tlMonofasico, tlBifasico, tlTrifasico };
enum class TBrioDispositivo : uint8_t { cdaFormSeguranca, cdaFSDA, cdaNFe, cdaFormContinuo, cdaBlocos, cdaJogosSoltos };
enum class TBrioTpAssinante : uint8_t { assComercialIndustrial, assPodrPublico, assResidencial, assPublico, assSemiPublico, assOutros, assNenhum };
enum class TBrioMotInv : uint8_t { miFinalPeriodo, miMudancaTributacao, miBaixaCadastral, miRegimePagamento, miDeterminacaoFiscos };
enum class TBrioMovimentoDIFAL : uint8_t { mDifalSemOperacaoICMS, mDifalComOperacaoICMS };

// Position of a value as an integer ("0", "1", ...).
template <typename E>
constexpr int64_t Ord(E Value) {
    return static_cast<int64_t>(Value);
}

// Codes written for the enumerations whose code is not their position;
// a value outside the list gives the empty text.
std::string IndPerfilToStr(TBrioIndPerfil Value);
std::string CodVerToStr(TBrioCodVer Value);
std::string TipoItemToStr(TBrioTipoItem Value);
std::string IndFrtToStr(TBrioIndFrt Value);
std::string TipoFreteRedespachoToStr(TBrioTipoFreteRedespacho Value);
std::string IndOperSTToStr(TBrioIndOperST Value);
std::string TipoTransporteToStr(TBrioTipoTransporte Value);
std::string TipoTituloToStr(TBrioTipoTitulo Value);
std::string IndVeicOperToStr(TBrioIndVeicOper Value);
std::string CodSitToStr(TBrioCodSit Value);
std::string TipoTarifaToStr(TBrioTipoTarifa Value);
std::string OrigemDoctoToStr(TBrioOrigemDocto Value);
std::string ConhecEmbarqueToStr(TBrioConhecEmbarque Value);
std::string MovimentoBensToStr(TBrioMovimentoBens Value);
std::string ClasseConsumoToStr(TBrioClasseConsumo Value);
std::string DispositivoToStr(TBrioDispositivo Value);
std::string MotInvToStr(TBrioMotInv Value);

// Base of the opening register (x001) of every block.
class TOpenBlocos {
public:
    TBrioIndMov IND_MOV = TBrioIndMov::imComDados;
};

// One 9900 row: a register code and the lines written of it.
struct TContagemRegistro {
    std::string REG_BLC;
    int QTD_REG_BLC = 0;
};
using TContagemRegistros = std::vector<TContagemRegistro>;

// Lines written per register type of one block, kept in the block's fixed
// 9900 order.
class TContadorRegistros {
public:
    explicit TContadorRegistros(std::initializer_list<const char*> Ordem);
    int& operator[](std::string_view REG);  // EBrioSPEDFiscalException for a code not in the order
    int Valor(std::string_view REG) const;
    void Zera();
    // The counts of another counter of the same order added to these.
    void Soma(const TContadorRegistros& Outro);
    // Rows with a count above zero, in order; `Sempre` are listed even at zero.
    TContagemRegistros Linhas(std::initializer_list<const char*> Sempre = {}) const;

private:
    // Position of each code in FItens by its four characters packed in an integer: a count is
    // bumped for every line written, so no string comparison on the way.
    static uint32_t Chave(std::string_view REG);
    size_t Posicao(std::string_view REG) const;  // npos when the code is not in the order
    std::vector<TContagemRegistro> FItens;
    std::unordered_map<uint32_t, size_t> FIndice;
};

// The checks of a file's period at its start, reported through the writer's
// error event: a whole month that has ended.
void ChecaPeriodo(const TBrioTXTClass& Txt, rtl::TDateTime DT_INI, rtl::TDateTime DT_FIN);

// rtl::EListError for an index outside a register list.
[[noreturn]] void ErroIndice(int Index);

// Destroys a record made in memory of AlocaNoBloco.
struct TApagaNoBloco {
    template <typename T>
    void operator()(T* Registro) const noexcept {
        Registro->~T();
        SoltaDoBloco(Registro, sizeof(T));
    }
};

// Owning list of the registers under one parent. With `NoBloco`, the records are carved from the
// thread's large blocks (AlocaNoBloco): for the records that are all freed together once written
// (the notes), so that freeing them on other threads does not queue on the heap.
template <typename T, bool NoBloco = false>
class TRegistroLista {
public:
    T* New() {
        if constexpr (NoBloco) {
            void* memoria = AlocaNoBloco(sizeof(T));
            T* r;
            try {
                r = new (memoria) T();
            } catch (...) {
                SoltaDoBloco(memoria, sizeof(T));
                throw;
            }
            FItens.emplace_back(r);
        } else {
            FItens.push_back(std::make_unique<T>());
        }
        return FItens.back().get();
    }
    T* Items(int Index) const {
        if (Index < 0 || Index >= Count()) ErroIndice(Index);
        return FItens[static_cast<size_t>(Index)].get();
    }
    int Count() const { return static_cast<int>(FItens.size()); }
    void Clear() { FItens.clear(); }
    // The record at Index freed once written, while it is still in the processor's cache; its
    // place stays empty until Clear or RemoveLiberados.
    void Libera(int Index) { FItens.at(static_cast<size_t>(Index)).reset(); }
    void RemoveLiberados() { std::erase(FItens, nullptr); }

private:
    using TApaga = std::conditional_t<NoBloco, TApagaNoBloco, std::default_delete<T>>;
    std::vector<std::unique_ptr<T, TApaga>> FItens;
};

// The same for the long lists, whose records are freed one after another as they are written
// (the items of a note): the records live in blocks of a few of them (one, then two, four, then
// eight at a time), so that a long list costs the allocator a call for many records, and a
// list of one record no more than before; a block goes back as soon as the last of its records
// is freed. The blocks are carved from the thread's large ones (AlocaNoBloco), so that freeing
// them on other threads does not queue on the heap. The list itself is larger than
// TRegistroLista.
template <typename T>
class TRegistroListaEmBlocos {
public:
    TRegistroListaEmBlocos() = default;
    ~TRegistroListaEmBlocos() { Clear(); }
    TRegistroListaEmBlocos(const TRegistroListaEmBlocos&) = delete;
    TRegistroListaEmBlocos& operator=(const TRegistroListaEmBlocos&) = delete;

    T* New() {
        if (FUltimo == nullptr || FUltimo->Usados == FUltimo->Capacidade) NovoBloco();
        TBloco* b = FUltimo;
        FItens.push_back({nullptr, b});
        T* r;
        try {
            r = new (b->Vaga(b->Usados)) T();
        } catch (...) {
            FItens.pop_back();
            throw;
        }
        ++b->Usados;
        ++b->Vivos;
        FItens.back().Registro = r;
        return r;
    }
    T* Items(int Index) const {
        if (Index < 0 || Index >= Count()) ErroIndice(Index);
        return FItens[static_cast<size_t>(Index)].Registro;
    }
    int Count() const { return static_cast<int>(FItens.size()); }
    void Clear() {
        for (TItem& i : FItens) Destroi(i);
        FItens.clear();
        if (FUltimo) Devolve(FUltimo);  // emptied by the loop: none of its records is left
    }
    // The record at Index freed once written, while it is still in the processor's cache; its
    // place stays empty until Clear or RemoveLiberados.
    void Libera(int Index) { Destroi(FItens.at(static_cast<size_t>(Index))); }
    void RemoveLiberados() {
        std::erase_if(FItens, [](const TItem& i) { return i.Registro == nullptr; });
    }

private:
    static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
    static constexpr uint32_t kMaiorBloco = 8;
    struct TBloco {
        uint32_t Capacidade, Usados = 0, Vivos = 0;
        static constexpr size_t kInicio = (sizeof(uint32_t) * 3 + alignof(T) - 1) / alignof(T) * alignof(T);
        void* Vaga(uint32_t n) { return reinterpret_cast<std::byte*>(this) + kInicio + size_t{n} * sizeof(T); }
    };
    struct TItem {
        T* Registro;
        TBloco* Bloco;
    };

    static size_t Tamanho(uint32_t Capacidade) { return TBloco::kInicio + size_t{Capacidade} * sizeof(T); }
    void NovoBloco() {
        const uint32_t capacidade = FProxima;
        void* memoria = AlocaNoBloco(Tamanho(capacidade));
        // The block being filled is left to its records: the last of them to go returns it.
        if (FUltimo && FUltimo->Vivos == 0) Devolve(FUltimo);
        FUltimo = new (memoria) TBloco{capacidade};
        if (FProxima < kMaiorBloco) FProxima *= 2;
    }
    void Destroi(TItem& i) {
        if (!i.Registro) return;
        i.Registro->~T();
        i.Registro = nullptr;
        TBloco* b = i.Bloco;
        // The block being filled stays for the records still to come.
        if (--b->Vivos == 0 && b != FUltimo) Devolve(b);
    }
    void Devolve(TBloco* b) {
        if (b == FUltimo) FUltimo = nullptr;
        SoltaDoBloco(b, Tamanho(b->Capacidade));
    }

    std::vector<TItem> FItens;
    TBloco* FUltimo = nullptr;  // the block new records go to
    uint32_t FProxima = 1;  // records in the next block
};

// The newest record of a parent list, for a register-creating operation: a plain
// exception naming the register and its parent when the list is empty.
[[noreturn]] void ErroSemPai(const char* Registro, const char* Pai);
template <typename Lista>
auto UltimoPai(const Lista& Pais, const char* Registro, const char* Pai) {
    if (Pais.Count() == 0) ErroSemPai(Registro, Pai);
    return Pais.Items(Pais.Count() - 1);
}
// The newest record of a list; the list's index error when it is empty.
template <typename Lista>
auto Ultimo(const Lista& Itens) {
    return Itens.Items(Itens.Count() - 1);
}
// `Acao` on every record of a list, in list order.
template <typename Lista, typename F>
void Cada(const Lista& Itens, F Acao) {
    for (int i = 0; i < Itens.Count(); ++i) Acao(*Itens.Items(i));
}

}  // namespace sped
