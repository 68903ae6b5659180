#pragma once
// Layout codes of the electronic documents: every coded field is an
// enumeration in memory and a short code text in the layout. A pair of
// routines converts each one over two parallel constant lists.
#include <cstddef>
#include <string>
#include <string_view>

namespace dfe {

// Field kind of the layout writer and reader.
enum TpcnTipoCampo {
    tcStr, tcInt, tcDat, tcDatHor, tcEsp, tcDe2, tcDe3, tcDe4, tcDe10, tcHor, tcDe6, tcDatCFe,
    tcHorCFe, tcDatVcto
};
// Output form of the layout writer.
enum TpcnFormatoGravacao { fgXML, fgTXT };
// When the document writer emits the signature block.
enum TpcnTagAssinatura { taSempre, taNunca, taSomenteSeAssinada, taSomenteParaNaoAssinada };
// How the DANFE formats item quantity and unit price.
enum TDetFormato { tdetInteger, tdetMascara };
// Base of the tax percentage that the DANFE prints.
enum TpcnPercentualTributos { ptValorProdutos, ptValorNF, ptPersonalizado };
// Position of the DANFE's receipt stub.
enum TPosRecibo { prCabecalho, prRodape };
// Which unit, quantity and price the DANFE prints.
enum TImprimirUnidQtdeValor { iuComercial, iuTributavel, iuComercialETributavel };

enum TpcnTipoAmbiente { taProducao, taHomologacao };
enum TpcnTipoEmissao {
    teNormal, teContingencia, teSCAN, teDPEC, teFSDA, teSVCAN, teSVCRS, teSVCSP, teOffLine
};
enum TpcnTipoImpressao {
    tiSemGeracao, tiRetrato, tiPaisagem, tiSimplificado, tiNFCe, tiMsgEletronica, tiNFCeA4
};
enum TpcnIndicadorPagamento { ipVista, ipPrazo, ipOutras };
enum TpcnProcessoEmissao {
    peAplicativoContribuinte, peAvulsaFisco, peAvulsaContribuinte, peContribuinteAplicativoFisco
};
enum TpcnDestinoOperacao { doInterna, doInterestadual, doExterior };
enum TpcnConsumidorFinal { cfNao, cfConsumidorFinal };
enum TpcnPresencaComprador {
    pcNao, pcPresencial, pcInternet, pcTeleatendimento, pcEntregaDomicilio,
    pcPresencialForaEstabelecimento, pcOutros
};
enum TpcnModeloDF { moNFe, moNFCe };
enum TpcnTipoNFe { tnEntrada, tnSaida };
enum TpcnFinalidadeNFe { fnNormal, fnComplementar, fnAjuste, fnDevolucao };
enum TpcnCRT { crtSimplesNacional, crtSimplesExcessoReceita, crtRegimeNormal };
enum TpcnindIEDest { inContribuinte, inIsento, inNaoContribuinte };
enum TpcnIndicadorTotal { itSomaTotalNFe, itNaoSomaTotalNFe };
enum TpcnModalidadeFrete {
    mfContaEmitente, mfContaDestinatario, mfContaTerceiros, mfProprioRemetente,
    mfProprioDestinatario, mfSemFrete
};
enum TpcnFormaPagamento {
    fpDinheiro, fpCheque, fpCartaoCredito, fpCartaoDebito, fpCreditoLoja, fpValeAlimentacao,
    fpValeRefeicao, fpValePresente, fpValeCombustivel, fpDuplicataMercantil, fpOutro, fpSemPagamento
};
enum TpcnBandeiraCartao {
    bcVisa, bcMasterCard, bcAmericanExpress, bcSorocred, bcDinersClub, bcElo, bcHipercard, bcAura,
    bcCabal, bcOutros
};
enum TtpIntegra { tiNaoInformado, tiPagIntegrado, tiPagNaoIntegrado };
enum TpcnECFModRef { ECFModRefVazio, ECFModRef2B, ECFModRef2C, ECFModRef2D };
enum TpcnIndicadorProcesso { ipSEFAZ, ipJusticaFederal, ipJusticaEstadual, ipSecexRFB, ipOutros };

// Whole texts equal without regard to case (the locale's case folding, no trimming).
bool CodigoIgual(std::string_view a, std::string_view b);

namespace detail {
int IndiceCodigo(std::string_view s, const std::string_view* codes, std::size_t count);
}  // namespace detail

// The value at the position of the last code equal to `s`; ok false and the
// first entry of `values` when no code is equal.
template <typename E>
E StrToEnumerado(bool& ok, std::string_view s, const std::string_view* codes, const E* values,
                 std::size_t count) {
    const int i = detail::IndiceCodigo(s, codes, count);
    ok = i >= 0;
    if (ok) return values[i];
    return count > 0 ? values[0] : E{};
}

// The code at the position of the last entry equal to `value`; empty when none is.
template <typename E>
std::string EnumeradoToStr(E value, const std::string_view* codes, const E* values,
                           std::size_t count) {
    std::string_view result;
    for (std::size_t i = 0; i < count; ++i)
        if (values[i] == value) result = codes[i];
    return std::string(result);
}

// Tables and lists written at the call ({"1", "2"}, {a, b}): the two lists
// of a pair have the same length by construction.
template <typename E, std::size_t N>
E StrToEnumerado(bool& ok, std::string_view s, const std::string_view (&codes)[N],
                 const E (&values)[N]) {
    return StrToEnumerado(ok, s, codes, values, N);
}
template <typename E, std::size_t N>
std::string EnumeradoToStr(E value, const std::string_view (&codes)[N], const E (&values)[N]) {
    return EnumeradoToStr(value, codes, values, N);
}

// IBGE code of a state abbreviation (exact, case-sensitive); -1 when not a state.
int UFtoCUF(const std::string& UF);
// State abbreviation of an IBGE code; empty when no state has it.
std::string CUFtoUF(int CUF);

std::string TipoAmbienteToStr(TpcnTipoAmbiente t);
TpcnTipoAmbiente StrToTipoAmbiente(bool& ok, const std::string& s);
std::string TipoEmissaoToStr(TpcnTipoEmissao t);
TpcnTipoEmissao StrToTipoEmissao(bool& ok, const std::string& s);
std::string TipoImpressaoToStr(TpcnTipoImpressao t);
TpcnTipoImpressao StrToTipoImpressao(bool& ok, const std::string& s);
std::string IndicadorPagamentoToStr(TpcnIndicadorPagamento t);
TpcnIndicadorPagamento StrToIndicadorPagamento(bool& ok, const std::string& s);
std::string ProcessoEmissaoToStr(TpcnProcessoEmissao t);
TpcnProcessoEmissao StrToProcessoEmissao(bool& ok, const std::string& s);
std::string DestinoOperacaoToStr(TpcnDestinoOperacao t);
TpcnDestinoOperacao StrToDestinoOperacao(bool& ok, const std::string& s);
std::string ConsumidorFinalToStr(TpcnConsumidorFinal t);
TpcnConsumidorFinal StrToConsumidorFinal(bool& ok, const std::string& s);
std::string PresencaCompradorToStr(TpcnPresencaComprador t);
TpcnPresencaComprador StrToPresencaComprador(bool& ok, const std::string& s);
std::string ModeloDFToStr(TpcnModeloDF t);
TpcnModeloDF StrToModeloDF(bool& ok, const std::string& s);
std::string TipoNFeToStr(TpcnTipoNFe t);
TpcnTipoNFe StrToTipoNFe(bool& ok, const std::string& s);
std::string FinalidadeNFeToStr(TpcnFinalidadeNFe t);
TpcnFinalidadeNFe StrToFinalidadeNFe(bool& ok, const std::string& s);
std::string CRTToStr(TpcnCRT t);
TpcnCRT StrToCRT(bool& ok, const std::string& s);
std::string indIEDestToStr(TpcnindIEDest t);
TpcnindIEDest StrToindIEDest(bool& ok, const std::string& s);
std::string IndicadorTotalToStr(TpcnIndicadorTotal t);
TpcnIndicadorTotal StrToIndicadorTotal(bool& ok, const std::string& s);
std::string ModalidadeFreteToStr(TpcnModalidadeFrete t);
TpcnModalidadeFrete StrToModalidadeFrete(bool& ok, const std::string& s);
std::string FormaPagamentoToStr(TpcnFormaPagamento t);
TpcnFormaPagamento StrToFormaPagamento(bool& ok, const std::string& s);
std::string BandeiraCartaoToStr(TpcnBandeiraCartao t);
TpcnBandeiraCartao StrToBandeiraCartao(bool& ok, const std::string& s);
std::string tpIntegraToStr(TtpIntegra t);
TtpIntegra StrTotpIntegra(bool& ok, const std::string& s);
std::string ECFModRefToStr(TpcnECFModRef t);
TpcnECFModRef StrToECFModRef(bool& ok, const std::string& s);
std::string IndicadorProcessoToStr(TpcnIndicadorProcesso t);
TpcnIndicadorProcesso StrToIndicadorProcesso(bool& ok, const std::string& s);

// Printed texts of the DANFE and the NFC-e receipt.
std::string FormaPagamentoToDescricao(TpcnFormaPagamento t);
std::string BandeiraCartaoToDescricao(TpcnBandeiraCartao t);
std::string ModalidadeFreteToDescricao(TpcnModalidadeFrete t);

}  // namespace dfe
