/*
 * Converts coded layout fields between code text and enumeration over pairs of constant lists, in
 * which entry i of one list belongs to entry i of the other. On reading, IndiceCodigo compares the
 * text with each code through CodigoIgual and returns a position, and StrToEnumerado takes the
 * value at that position. On writing, the search runs over the values and the code at the same
 * position is the result. States are kept apart in a single table, kEstados, searched in either
 * direction. The tables are constants, so no call has to come before another.
 */
#include "dfe/pcnConversao.h"

#include "dfe/pcnConversaoTabela.h"
#include "platform/rtl/StrUtils.h"

namespace dfe {

// An exact match returns at once and skips the two upper-case conversions. Otherwise case is
// ignored, so "2b" equals "2B", but "1" does not equal "01".
bool CodigoIgual(std::string_view a, std::string_view b) {
    return a == b || rtl::AnsiUpperCase(a) == rtl::AnsiUpperCase(b);
}

namespace detail {
// The loop runs to the end instead of stopping at a match, so the last of several equal codes
// wins. For "4" in kTipoImpressaoCodigos both positions 4 and 6 match and 6 is returned; an early
// exit would give 4 and so tiNFCe. A result of -1 is what StrToEnumerado reports as ok false.
int IndiceCodigo(std::string_view s, const std::string_view* codes, std::size_t count) {
    int found = -1;
    for (std::size_t i = 0; i < count; ++i)
        if (CodigoIgual(codes[i], s)) found = static_cast<int>(i);
    return found;
}
}  // namespace detail

namespace {

// The abbreviation is a view into a string literal, so it stays valid for the whole run.
struct UFCodigo {
    std::string_view UF;
    int Codigo;
};

// UFtoCUF and CUFtoUF both return at the first hit, so each abbreviation and each code must appear
// in one row only. The row order is otherwise free.
constexpr UFCodigo kEstados[] = {
    {"AC", 12}, {"AL", 27}, {"AP", 16}, {"AM", 13}, {"BA", 29}, {"CE", 23}, {"DF", 53},
    {"ES", 32}, {"GO", 52}, {"MA", 21}, {"MT", 51}, {"MS", 50}, {"MG", 31}, {"PA", 15},
    {"PB", 25}, {"PR", 41}, {"PE", 26}, {"PI", 22}, {"RJ", 33}, {"RN", 24}, {"RS", 43},
    {"RO", 11}, {"RR", 14}, {"SC", 42}, {"SP", 35}, {"SE", 28}, {"TO", 17},
};

constexpr TpcnTipoAmbiente kTipoAmbienteValores[] = {taProducao, taHomologacao};
constexpr std::string_view kTipoAmbienteCodigos[] = {"1", "2"};

// Here the code is the enumerator's number plus one: teNormal is 0 and has "1", teOffLine is 8 and
// has "9". A plain cast would therefore write the wrong code.
constexpr TpcnTipoEmissao kTipoEmissaoValores[] = {
    teNormal, teContingencia, teSCAN, teDPEC, teFSDA, teSVCAN, teSVCRS, teSVCSP, teOffLine};
constexpr std::string_view kTipoEmissaoCodigos[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9"};

// tiNFCe and tiNFCeA4 share "4", which reads as the later one.
constexpr TpcnTipoImpressao kTipoImpressaoValores[] = {
    tiSemGeracao, tiRetrato, tiPaisagem, tiSimplificado, tiNFCe, tiMsgEletronica, tiNFCeA4};
constexpr std::string_view kTipoImpressaoCodigos[] = {"0", "1", "2", "3", "4", "5", "4"};

constexpr TpcnIndicadorPagamento kIndicadorPagamentoValores[] = {ipVista, ipPrazo, ipOutras};
constexpr std::string_view kIndicadorPagamentoCodigos[] = {"0", "1", "2"};

constexpr TpcnProcessoEmissao kProcessoEmissaoValores[] = {
    peAplicativoContribuinte, peAvulsaFisco, peAvulsaContribuinte, peContribuinteAplicativoFisco};
constexpr std::string_view kProcessoEmissaoCodigos[] = {"0", "1", "2", "3"};

constexpr TpcnDestinoOperacao kDestinoOperacaoValores[] = {doInterna, doInterestadual, doExterior};
constexpr std::string_view kDestinoOperacaoCodigos[] = {"1", "2", "3"};

constexpr TpcnConsumidorFinal kConsumidorFinalValores[] = {cfNao, cfConsumidorFinal};
constexpr std::string_view kConsumidorFinalCodigos[] = {"0", "1"};

constexpr TpcnPresencaComprador kPresencaCompradorValores[] = {
    pcNao, pcPresencial, pcInternet, pcTeleatendimento, pcEntregaDomicilio,
    pcPresencialForaEstabelecimento, pcOutros};
// The codes jump from "5" to "9", so pcOutros, enumerator 6, has "9" and the text "6" matches
// nothing.
constexpr std::string_view kPresencaCompradorCodigos[] = {"0", "1", "2", "3", "4", "5", "9"};

constexpr TpcnModeloDF kModeloDFValores[] = {moNFe, moNFCe};
constexpr std::string_view kModeloDFCodigos[] = {"55", "65"};

constexpr TpcnTipoNFe kTipoNFeValores[] = {tnEntrada, tnSaida};
constexpr std::string_view kTipoNFeCodigos[] = {"0", "1"};

constexpr TpcnFinalidadeNFe kFinalidadeNFeValores[] = {
    fnNormal, fnComplementar, fnAjuste, fnDevolucao};
constexpr std::string_view kFinalidadeNFeCodigos[] = {"1", "2", "3", "4"};

// The empty text reads as the normal regime; the normal regime writes "3".
constexpr TpcnCRT kCRTValores[] = {
    crtRegimeNormal, crtSimplesNacional, crtSimplesExcessoReceita, crtRegimeNormal};
constexpr std::string_view kCRTCodigos[] = {"", "1", "2", "3"};

constexpr TpcnindIEDest kindIEDestValores[] = {inContribuinte, inIsento, inNaoContribuinte};
constexpr std::string_view kindIEDestCodigos[] = {"1", "2", "9"};

// The entries run against the declaration order: itSomaTotalNFe is enumerator 0 but has code "1".
// Reordering one list without the other would swap the two meanings. The first entry is also what
// StrToEnumerado gives, with ok false, for an unknown code.
constexpr TpcnIndicadorTotal kIndicadorTotalValores[] = {itNaoSomaTotalNFe, itSomaTotalNFe};
constexpr std::string_view kIndicadorTotalCodigos[] = {"0", "1"};

constexpr TpcnModalidadeFrete kModalidadeFreteValores[] = {
    mfContaEmitente, mfContaDestinatario, mfContaTerceiros, mfProprioRemetente,
    mfProprioDestinatario, mfSemFrete};
constexpr std::string_view kModalidadeFreteCodigos[] = {"0", "1", "2", "3", "4", "9"};

// This order is shared by the code list and the description list below, so a new payment form
// needs an entry at the same position in all three. It is not numeric order: "99" comes before
// "90".
constexpr TpcnFormaPagamento kFormaPagamentoValores[] = {
    fpDinheiro, fpCheque, fpCartaoCredito, fpCartaoDebito, fpCreditoLoja, fpValeAlimentacao,
    fpValeRefeicao, fpValePresente, fpValeCombustivel, fpDuplicataMercantil, fpOutro, fpSemPagamento};
// Both digits are part of the code, so a text of "1" does not match "01".
constexpr std::string_view kFormaPagamentoCodigos[] = {
    "01", "02", "03", "04", "05", "10", "11", "12", "13", "14", "99", "90"};
constexpr std::string_view kFormaPagamentoDescricoes[] = {
    "Dinheiro", "Cheque", "Cartão de Crédito", "Cartão de Débito", "Crédito Loja",
    "Vale Alimentação", "Vale Refeição", "Vale Presente", "Vale Combustível",
    "Duplicata Mercantil", "Outro", "Sem Pagamento"};

constexpr TpcnBandeiraCartao kBandeiraCartaoValores[] = {
    bcVisa, bcMasterCard, bcAmericanExpress, bcSorocred, bcDinersClub, bcElo, bcHipercard, bcAura,
    bcCabal, bcOutros};
constexpr std::string_view kBandeiraCartaoCodigos[] = {
    "01", "02", "03", "04", "05", "06", "07", "08", "09", "99"};
constexpr std::string_view kBandeiraCartaoDescricoes[] = {
    "Visa", "MasterCard", "AmericanExpress", "Sorocred", "Diners Club", "Elo", "Hipercard",
    "Aura", "Cabal", "Outros"};

constexpr TtpIntegra ktpIntegraValores[] = {tiNaoInformado, tiPagIntegrado, tiPagNaoIntegrado};
constexpr std::string_view ktpIntegraCodigos[] = {"", "1", "2"};

constexpr TpcnECFModRef kECFModRefValores[] = {
    ECFModRefVazio, ECFModRef2B, ECFModRef2C, ECFModRef2D};
constexpr std::string_view kECFModRefCodigos[] = {"", "2B", "2C", "2D"};

constexpr TpcnIndicadorProcesso kIndicadorProcessoValores[] = {
    ipSEFAZ, ipJusticaFederal, ipJusticaEstadual, ipSecexRFB, ipOutros};
constexpr std::string_view kIndicadorProcessoCodigos[] = {"0", "1", "2", "3", "9"};

// The DANFE prints no text for the sender's and the recipient's own transport.
constexpr TpcnModalidadeFrete kModalidadeFreteDescritas[] = {
    mfContaEmitente, mfContaDestinatario, mfContaTerceiros, mfSemFrete};
// These texts pair with kModalidadeFreteDescritas, not with the full value list: mfSemFrete is at
// position 3 here but at position 5 in kModalidadeFreteValores.
constexpr std::string_view kModalidadeFreteDescricoes[] = {
    "0 - EMITENTE", "1 - DEST/REM", "2 - TERCEIROS", "9 - SEM FRETE"};

}  // namespace

// The comparison is exact, unlike that of the code lists: "SP" gives 35 while "sp" gives -1.
int UFtoCUF(const std::string& UF) {
    for (const auto& e : kEstados)
        if (e.UF == UF) return e.Codigo;
    return -1;
}

std::string CUFtoUF(int CUF) {
    for (const auto& e : kEstados)
        if (e.Codigo == CUF) return std::string(e.UF);
    return {};
}

// The first argument is the stem shared by the tables and the declared functions: CRT goes with
// kCRTValores, kCRTCodigos, CRTToStr and StrToCRT. That is why indIEDest keeps its small first
// letter here and in kindIEDestValores. Renaming a table or a function means renaming the whole
// set.
BRIO_PAR_CODIGOS(TipoAmbiente, TpcnTipoAmbiente)
BRIO_PAR_CODIGOS(TipoEmissao, TpcnTipoEmissao)
BRIO_PAR_CODIGOS(TipoImpressao, TpcnTipoImpressao)
BRIO_PAR_CODIGOS(IndicadorPagamento, TpcnIndicadorPagamento)
BRIO_PAR_CODIGOS(ProcessoEmissao, TpcnProcessoEmissao)
BRIO_PAR_CODIGOS(DestinoOperacao, TpcnDestinoOperacao)
BRIO_PAR_CODIGOS(ConsumidorFinal, TpcnConsumidorFinal)
BRIO_PAR_CODIGOS(PresencaComprador, TpcnPresencaComprador)
BRIO_PAR_CODIGOS(ModeloDF, TpcnModeloDF)
BRIO_PAR_CODIGOS(TipoNFe, TpcnTipoNFe)
BRIO_PAR_CODIGOS(FinalidadeNFe, TpcnFinalidadeNFe)
BRIO_PAR_CODIGOS(CRT, TpcnCRT)
BRIO_PAR_CODIGOS(indIEDest, TpcnindIEDest)
BRIO_PAR_CODIGOS(IndicadorTotal, TpcnIndicadorTotal)
BRIO_PAR_CODIGOS(ModalidadeFrete, TpcnModalidadeFrete)
BRIO_PAR_CODIGOS(FormaPagamento, TpcnFormaPagamento)
BRIO_PAR_CODIGOS(BandeiraCartao, TpcnBandeiraCartao)
BRIO_PAR_CODIGOS(tpIntegra, TtpIntegra)
BRIO_PAR_CODIGOS(ECFModRef, TpcnECFModRef)
BRIO_PAR_CODIGOS(IndicadorProcesso, TpcnIndicadorProcesso)

BRIO_ESCRITOR(FormaPagamentoToDescricao, TpcnFormaPagamento,
              kFormaPagamentoDescricoes, kFormaPagamentoValores)
BRIO_ESCRITOR(BandeiraCartaoToDescricao, TpcnBandeiraCartao,
              kBandeiraCartaoDescricoes, kBandeiraCartaoValores)
BRIO_ESCRITOR(ModalidadeFreteToDescricao, TpcnModalidadeFrete,
              kModalidadeFreteDescricoes, kModalidadeFreteDescritas)

}  // namespace dfe
