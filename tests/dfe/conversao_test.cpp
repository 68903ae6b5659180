// Every layout code conversion, both ways, over every code of its table.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dfe/pcnConversao.h"
#include "dfe/pcnConversaoNFe.h"
#include "dfe/pcnConversaoProduto.h"
#include "dfe/pcnConversaoTributos.h"

using namespace dfe;

namespace {

// A conversion pair with its enumeration erased to int; either side may be absent.
struct Par {
    // Left empty when the pair has no writing side. Calling an empty std::function throws, so the
    // test asserts it before use. The int is cast back to the enumeration inside the wrapper.
    std::function<std::string(int)> escreve;
    // Sets the flag to whether the code was recognised and returns the value as an int. The value
    // also matters when the flag is false, since readers have a defined fallback. It is empty for
    // pairs that only write.
    std::function<int(bool&, const std::string&)> le;
};

// Builds a pair from two plain functions. Both pointers name the same E, so pairing a writer with
// the reader of another enumeration does not compile. That check happens here, before the type is
// erased; afterwards the entries differ in name alone and fit into one map.
template <typename E>
Par Conversao(std::string (*escreve)(E), E (*le)(bool&, const std::string&)) {
    Par p;
    // The pointer is tested first, because a lambda around a null pointer would make the side look
    // present and fail only when called. It is captured by value, so the wrapper does not depend
    // on the parameter's lifetime.
    if (escreve) p.escreve = [escreve](int v) { return escreve(static_cast<E>(v)); };
    // The flag is passed through by reference, so what the reader leaves in it reaches the test
    // unchanged.
    if (le) p.le = [le](bool& ok, const std::string& s) { return static_cast<int>(le(ok, s)); };
    return p;
}
// For tables whose text is not read back, such as descriptions and folder names. Some of those
// texts are shared: teEPEC and teEPECNFe both write "EPEC", so no reader could tell them apart.
template <typename E>
Par SoEscrita(std::string (*escreve)(E)) {
    // E is written out because it cannot be deduced from nullptr in the second place.
    return Conversao<E>(escreve, nullptr);
}
// For codes that are only received, such as SituacaoDFe and Modal. Rows naming such a pair must be
// reading rows: a writing row would stop the test at its assertion.
template <typename E>
Par SoLeitura(E (*le)(bool&, const std::string&)) {
    return Conversao<E>(nullptr, le);
}

// Makes one map entry from a stem: PAR(CRT) becomes {"CRT", Conversao(CRTToStr, StrToCRT)}. It
// works only where both functions follow that naming. Pairs that do not, such as Servico with
// LayOutToServico and ServicoToLayOut, are spelled out by hand.
#define PAR(Nome) {#Nome, Conversao(Nome##ToStr, StrTo##Nome)}

// Maps the name used in the case table to its pair of functions. A new conversion needs an entry
// here and rows in kCasos that carry exactly the same name; a name found only in kCasos fails the
// test, while one found only here is not exercised.
const std::map<std::string, Par>& Pares() {
    // Built on the first call and kept until the program ends, so references into it stay valid.
    // Names must be unique: a map keeps one entry per key and drops a second one without a report.
    static const std::map<std::string, Par> pares = {
        PAR(TipoAmbiente), PAR(TipoEmissao), PAR(TipoImpressao), PAR(IndicadorPagamento),
        PAR(ProcessoEmissao), PAR(DestinoOperacao), PAR(ConsumidorFinal),
        PAR(PresencaComprador), PAR(ModeloDF), PAR(TipoNFe), PAR(FinalidadeNFe), PAR(CRT),
        PAR(indIEDest), PAR(IndicadorTotal), PAR(ModalidadeFrete), PAR(FormaPagamento),
        PAR(BandeiraCartao), PAR(tpIntegra), PAR(ECFModRef), PAR(IndicadorProcesso),
        {"FormaPagamentoToDescricao", SoEscrita(FormaPagamentoToDescricao)},
        {"BandeiraCartaoToDescricao", SoEscrita(BandeiraCartaoToDescricao)},
        {"ModalidadeFreteToDescricao", SoEscrita(ModalidadeFreteToDescricao)},
        // The state table as a pair: code to abbreviation and back, ok when a state.
        {"UF",
         {[](int v) { return CUFtoUF(v); },
          [](bool& ok, const std::string& s) {
              // UFtoCUF has no flag and answers -1 for a text that is not a state, so the flag is
              // derived from that. "SP" gives 35 with true; "sp" gives -1 with false, because the
              // match respects case.
              const int c = UFtoCUF(s);
              ok = c != -1;
              return c;
          }}},

        PAR(OrigemMercadoria), {"CSTIcmsDFe", Conversao(CSTIcmsDFeToStr, StrToCSTIcmsDFe)},
        PAR(CSOSNIcms), PAR(DeterminacaoBaseIcms), PAR(DeterminacaoBaseIcmsST),
        PAR(MotivoDesoneracaoICMS), PAR(CstIpiDFe), PAR(CstPisDFe), PAR(CstCofinsDFe),
        PAR(ISSQNcSitTrib), PAR(indISS), PAR(indIncentivo), PAR(RegTribISSQN),
        {"CSTIcmsToIdGrupo", SoEscrita(CSTIcmsToIdGrupo)},
        {"CSOSNToGrupoICMSSN", SoEscrita(CSOSNToGrupoICMSSN)},
        {"CSOSNToIdGrupo", SoEscrita(CSOSNToIdGrupo)},

        {"ModeloDFToPrefixo", SoEscrita(ModeloDFToPrefixo)},
        {"Servico", Conversao(LayOutToServico, ServicoToLayOut)},
        // Schema names: ok when the name is a schema.
        {"SchemaNFe",
         {[](int v) { return SchemaNFeToStr(static_cast<TSchemaNFe>(v)); },
          [](bool& ok, const std::string& s) {
              // Uses the form without a flag, which answers -1 for an unknown name. The form that
              // takes a flag does not change it, as the layout test below shows, so it could not
              // serve as the reading side here.
              const int v = StrToSchemaNFe(s);
              ok = v != -1;
              return v;
          }}},
        PAR(TpEvento), {"TpEventoToNomePasta", SoEscrita(TpEventoToNomePasta)},
        PAR(TipoAutor), {"IndicadorNFe", SoEscrita(IndicadorNFeToStr)},
        {"IndicadorEmissor", SoEscrita(IndicadorEmissorToStr)}, PAR(IndicadorContinuacao),
        {"SituacaoManifDest", SoLeitura(StrToSituacaoManifDest)},
        {"SituacaoDFe", SoLeitura(StrToSituacaoDFe)}, {"Modal", SoLeitura(StrToModal)},
        PAR(IndOperacao),

        PAR(TipoOperacao), PAR(CondicaoVeiculo), PAR(TipoArma), PAR(TipoViaTransp),
        PAR(TipoIntermedio),
        {"VeiculoTipoOperacaoToDescricao", SoEscrita(VeiculoTipoOperacaoToDescricao)},
        {"VeiculoCondicaoToDescricao", SoEscrita(VeiculoCondicaoToDescricao)},
        {"ArmaTipoToDescricao", SoEscrita(ArmaTipoToDescricao)},
    };
    return pares;
}

// Selects which halves of the test run for a row. Reading and writing are separated because the
// tables are not all one to one. In TipoImpressao both tiNFCe and tiNFCeA4 write "4", but "4"
// reads as tiNFCeA4, so tiNFCe has a row for writing only.
enum Sentido {
    Ambos,    // the value writes the code, and the code reads as the value with ok true
    Escreve,  // only: the value writes the code
    Le        // only: the code reads as the value, with the given ok
};

// One expectation, with the enumeration reduced to int in the same way as in Par, so that rows of
// unrelated types share one array. The rows are filled by the three macros below, which depend on
// the order of these fields.
struct Caso {
    // The key into Pares, compared by its text.
    const char* par;
    // An enumeration value for most pairs. For UF it is the numeric state code itself, and -1
    // stands for a result outside the table.
    int valor;
    // The value as spelled in the row, such as taProducao or 12, kept for the failure message,
    // where the bare int would say little.
    const char* nomeValor;
    // May be the empty string, which is a real code in some tables: in tpIntegra it reads as
    // tiNaoInformado with the flag true, while in TipoAmbiente it is refused.
    const char* codigo;
    Sentido sentido;
    // The flag expected after reading. It has no effect on rows that only write.
    bool ok;
};

// For codes that survive the round trip. The three macros exist until the #undef lines after the
// table. They must stay below the templates, which use E as a type parameter: text such as "E
// (*le)" would otherwise be taken for a call of the macro E.
#define A(par, v, c) {par, static_cast<int>(v), #v, c, Ambos, true}
// For a value whose code does not lead back to it. cstPart10 writes "10", but "10" reads as cst10,
// so a row for both directions would fail. It also covers values that write the empty text, such
// as cst45.
#define E(par, v, c) {par, static_cast<int>(v), #v, c, Escreve, true}
// Takes the code before the value, unlike the other two, and puts them back into field order. It
// serves refused codes, with the fallback value and false, and accepted spellings that are not the
// written one: "2b" reads as ECFModRef2B with true, though that value writes "2B".
#define L(par, c, v, ok) {par, static_cast<int>(v), #v, c, Le, ok}

// The rows are independent, so their order is free. Refusals are listed with the value they fall
// back to, because callers receive it together with the false flag. Some tables read and write
// differently on purpose of the rows here: cstICMSOutraUF writes "90" but is read from "91", and
// cstICMSSN writes "SN", which reads as cst00 with false, while "92" reads as cstICMSSN. Such
// values need one writing row and one reading row.
const Caso kCasos[] = {
    A("TipoAmbiente", taProducao, "1"), A("TipoAmbiente", taHomologacao, "2"),
    L("TipoAmbiente", "3", taProducao, false), L("TipoAmbiente", "", taProducao, false),

    A("TipoEmissao", teNormal, "1"), A("TipoEmissao", teContingencia, "2"),
    A("TipoEmissao", teSCAN, "3"), A("TipoEmissao", teDPEC, "4"), A("TipoEmissao", teFSDA, "5"),
    A("TipoEmissao", teSVCAN, "6"), A("TipoEmissao", teSVCRS, "7"),
    A("TipoEmissao", teSVCSP, "8"), A("TipoEmissao", teOffLine, "9"),
    L("TipoEmissao", "01", teNormal, false), L("TipoEmissao", " 1", teNormal, false),
    L("TipoEmissao", "1 ", teNormal, false), L("TipoEmissao", "0", teNormal, false),

    A("TipoImpressao", tiSemGeracao, "0"), A("TipoImpressao", tiRetrato, "1"),
    A("TipoImpressao", tiPaisagem, "2"), A("TipoImpressao", tiSimplificado, "3"),
    E("TipoImpressao", tiNFCe, "4"), A("TipoImpressao", tiMsgEletronica, "5"),
    A("TipoImpressao", tiNFCeA4, "4"), L("TipoImpressao", "6", tiSemGeracao, false),

    A("IndicadorPagamento", ipVista, "0"), A("IndicadorPagamento", ipPrazo, "1"),
    A("IndicadorPagamento", ipOutras, "2"), L("IndicadorPagamento", "3", ipVista, false),

    A("ProcessoEmissao", peAplicativoContribuinte, "0"), A("ProcessoEmissao", peAvulsaFisco, "1"),
    A("ProcessoEmissao", peAvulsaContribuinte, "2"),
    A("ProcessoEmissao", peContribuinteAplicativoFisco, "3"),
    L("ProcessoEmissao", "4", peAplicativoContribuinte, false),

    A("DestinoOperacao", doInterna, "1"), A("DestinoOperacao", doInterestadual, "2"),
    A("DestinoOperacao", doExterior, "3"), L("DestinoOperacao", "0", doInterna, false),

    A("ConsumidorFinal", cfNao, "0"), A("ConsumidorFinal", cfConsumidorFinal, "1"),
    L("ConsumidorFinal", "2", cfNao, false),

    A("PresencaComprador", pcNao, "0"), A("PresencaComprador", pcPresencial, "1"),
    A("PresencaComprador", pcInternet, "2"), A("PresencaComprador", pcTeleatendimento, "3"),
    A("PresencaComprador", pcEntregaDomicilio, "4"),
    A("PresencaComprador", pcPresencialForaEstabelecimento, "5"),
    A("PresencaComprador", pcOutros, "9"), L("PresencaComprador", "6", pcNao, false),

    A("ModeloDF", moNFe, "55"), A("ModeloDF", moNFCe, "65"),
    L("ModeloDF", "57", moNFe, false), L("ModeloDF", "5", moNFe, false),

    A("TipoNFe", tnEntrada, "0"), A("TipoNFe", tnSaida, "1"), L("TipoNFe", "2", tnEntrada, false),

    A("FinalidadeNFe", fnNormal, "1"), A("FinalidadeNFe", fnComplementar, "2"),
    A("FinalidadeNFe", fnAjuste, "3"), A("FinalidadeNFe", fnDevolucao, "4"),
    L("FinalidadeNFe", "5", fnNormal, false),

    // An unlisted code reads as the list's first entry, not the enumeration's first value.
    A("CRT", crtSimplesNacional, "1"), A("CRT", crtSimplesExcessoReceita, "2"),
    A("CRT", crtRegimeNormal, "3"), L("CRT", "", crtRegimeNormal, true),
    L("CRT", "7", crtRegimeNormal, false),

    A("indIEDest", inContribuinte, "1"), A("indIEDest", inIsento, "2"),
    A("indIEDest", inNaoContribuinte, "9"), L("indIEDest", "3", inContribuinte, false),

    A("IndicadorTotal", itSomaTotalNFe, "1"), A("IndicadorTotal", itNaoSomaTotalNFe, "0"),
    L("IndicadorTotal", "x", itNaoSomaTotalNFe, false),

    A("ModalidadeFrete", mfContaEmitente, "0"), A("ModalidadeFrete", mfContaDestinatario, "1"),
    A("ModalidadeFrete", mfContaTerceiros, "2"), A("ModalidadeFrete", mfProprioRemetente, "3"),
    A("ModalidadeFrete", mfProprioDestinatario, "4"), A("ModalidadeFrete", mfSemFrete, "9"),
    L("ModalidadeFrete", "5", mfContaEmitente, false),

    A("FormaPagamento", fpDinheiro, "01"), A("FormaPagamento", fpCheque, "02"),
    A("FormaPagamento", fpCartaoCredito, "03"), A("FormaPagamento", fpCartaoDebito, "04"),
    A("FormaPagamento", fpCreditoLoja, "05"), A("FormaPagamento", fpValeAlimentacao, "10"),
    A("FormaPagamento", fpValeRefeicao, "11"), A("FormaPagamento", fpValePresente, "12"),
    A("FormaPagamento", fpValeCombustivel, "13"),
    A("FormaPagamento", fpDuplicataMercantil, "14"), A("FormaPagamento", fpOutro, "99"),
    L("FormaPagamento", "1", fpDinheiro, false), L("FormaPagamento", "15", fpDinheiro, false),

    A("BandeiraCartao", bcVisa, "01"), A("BandeiraCartao", bcMasterCard, "02"),
    A("BandeiraCartao", bcAmericanExpress, "03"), A("BandeiraCartao", bcSorocred, "04"),
    A("BandeiraCartao", bcDinersClub, "05"), A("BandeiraCartao", bcElo, "06"),
    A("BandeiraCartao", bcHipercard, "07"), A("BandeiraCartao", bcAura, "08"),
    A("BandeiraCartao", bcCabal, "09"), A("BandeiraCartao", bcOutros, "99"),
    L("BandeiraCartao", "10", bcVisa, false),

    A("tpIntegra", tiNaoInformado, ""), A("tpIntegra", tiPagIntegrado, "1"),
    A("tpIntegra", tiPagNaoIntegrado, "2"), L("tpIntegra", "3", tiNaoInformado, false),

    A("ECFModRef", ECFModRefVazio, ""), A("ECFModRef", ECFModRef2B, "2B"),
    A("ECFModRef", ECFModRef2C, "2C"), A("ECFModRef", ECFModRef2D, "2D"),
    L("ECFModRef", "2b", ECFModRef2B, true), L("ECFModRef", "2d", ECFModRef2D, true),
    L("ECFModRef", "2E", ECFModRefVazio, false),

    A("IndicadorProcesso", ipSEFAZ, "0"), A("IndicadorProcesso", ipJusticaFederal, "1"),
    A("IndicadorProcesso", ipJusticaEstadual, "2"), A("IndicadorProcesso", ipSecexRFB, "3"),
    A("IndicadorProcesso", ipOutros, "9"), L("IndicadorProcesso", "4", ipSEFAZ, false),

    E("FormaPagamentoToDescricao", fpDinheiro, "Dinheiro"),
    E("FormaPagamentoToDescricao", fpCheque, "Cheque"),
    E("FormaPagamentoToDescricao", fpCartaoCredito, "Cartão de Crédito"),
    E("FormaPagamentoToDescricao", fpCartaoDebito, "Cartão de Débito"),
    E("FormaPagamentoToDescricao", fpCreditoLoja, "Crédito Loja"),
    E("FormaPagamentoToDescricao", fpValeAlimentacao, "Vale Alimentação"),
    E("FormaPagamentoToDescricao", fpValeRefeicao, "Vale Refeição"),
    E("FormaPagamentoToDescricao", fpValePresente, "Vale Presente"),
    E("FormaPagamentoToDescricao", fpValeCombustivel, "Vale Combustível"),
    E("FormaPagamentoToDescricao", fpDuplicataMercantil, "Duplicata Mercantil"),
    E("FormaPagamentoToDescricao", fpOutro, "Outro"),

    E("BandeiraCartaoToDescricao", bcVisa, "Visa"),
    E("BandeiraCartaoToDescricao", bcMasterCard, "MasterCard"),
    E("BandeiraCartaoToDescricao", bcAmericanExpress, "AmericanExpress"),
    E("BandeiraCartaoToDescricao", bcSorocred, "Sorocred"),
    E("BandeiraCartaoToDescricao", bcDinersClub, "Diners Club"),
    E("BandeiraCartaoToDescricao", bcElo, "Elo"),
    E("BandeiraCartaoToDescricao", bcHipercard, "Hipercard"),
    E("BandeiraCartaoToDescricao", bcAura, "Aura"),
    E("BandeiraCartaoToDescricao", bcCabal, "Cabal"),
    E("BandeiraCartaoToDescricao", bcOutros, "Outros"),

    E("ModalidadeFreteToDescricao", mfContaEmitente, "0 - EMITENTE"),
    E("ModalidadeFreteToDescricao", mfContaDestinatario, "1 - DEST/REM"),
    E("ModalidadeFreteToDescricao", mfContaTerceiros, "2 - TERCEIROS"),
    E("ModalidadeFreteToDescricao", mfProprioRemetente, ""),
    E("ModalidadeFreteToDescricao", mfProprioDestinatario, ""),
    E("ModalidadeFreteToDescricao", mfSemFrete, "9 - SEM FRETE"),

    A("UF", 12, "AC"), A("UF", 27, "AL"), A("UF", 16, "AP"), A("UF", 13, "AM"),
    A("UF", 29, "BA"), A("UF", 23, "CE"), A("UF", 53, "DF"), A("UF", 32, "ES"),
    A("UF", 52, "GO"), A("UF", 21, "MA"), A("UF", 51, "MT"), A("UF", 50, "MS"),
    A("UF", 31, "MG"), A("UF", 15, "PA"), A("UF", 25, "PB"), A("UF", 41, "PR"),
    A("UF", 26, "PE"), A("UF", 22, "PI"), A("UF", 33, "RJ"), A("UF", 24, "RN"),
    A("UF", 43, "RS"), A("UF", 11, "RO"), A("UF", 14, "RR"), A("UF", 42, "SC"),
    A("UF", 35, "SP"), A("UF", 28, "SE"), A("UF", 17, "TO"),
    L("UF", "sp", -1, false), L("UF", "Sp", -1, false), L("UF", " SP", -1, false),
    L("UF", "EX", -1, false), L("UF", "", -1, false),
    E("UF", 90, ""), E("UF", 91, ""), E("UF", 99, ""), E("UF", 0, ""), E("UF", -1, ""),

    A("OrigemMercadoria", oeNacional, "0"),
    A("OrigemMercadoria", oeEstrangeiraImportacaoDireta, "1"),
    A("OrigemMercadoria", oeEstrangeiraAdquiridaBrasil, "2"),
    A("OrigemMercadoria", oeNacionalConteudoImportacaoSuperior40, "3"),
    A("OrigemMercadoria", oeNacionalProcessosBasicos, "4"),
    A("OrigemMercadoria", oeNacionalConteudoImportacaoInferiorIgual40, "5"),
    A("OrigemMercadoria", oeEstrangeiraImportacaoDiretaSemSimilar, "6"),
    A("OrigemMercadoria", oeEstrangeiraAdquiridaBrasilSemSimilar, "7"),
    A("OrigemMercadoria", oeNacionalConteudoImportacaoSuperior70, "8"),
    L("OrigemMercadoria", "9", oeNacional, false),

    A("CSTIcmsDFe", cst00, "00"), A("CSTIcmsDFe", cst10, "10"), A("CSTIcmsDFe", cst20, "20"),
    A("CSTIcmsDFe", cst30, "30"), A("CSTIcmsDFe", cst40, "40"), A("CSTIcmsDFe", cst41, "41"),
    E("CSTIcmsDFe", cst45, ""), A("CSTIcmsDFe", cst50, "50"), A("CSTIcmsDFe", cst51, "51"),
    A("CSTIcmsDFe", cst60, "60"), A("CSTIcmsDFe", cst70, "70"), A("CSTIcmsDFe", cst80, "80"),
    A("CSTIcmsDFe", cst81, "81"), A("CSTIcmsDFe", cst90, "90"),
    E("CSTIcmsDFe", cstPart10, "10"), E("CSTIcmsDFe", cstPart90, "90"),
    E("CSTIcmsDFe", cstRep41, "41"), E("CSTIcmsDFe", cstVazio, ""),
    E("CSTIcmsDFe", cstICMSOutraUF, "90"), L("CSTIcmsDFe", "91", cstICMSOutraUF, true),
    E("CSTIcmsDFe", cstICMSSN, "SN"), L("CSTIcmsDFe", "92", cstICMSSN, true),
    E("CSTIcmsDFe", cstRep60, "60"),
    L("CSTIcmsDFe", "SN", cst00, false), L("CSTIcmsDFe", "45", cst00, false),
    L("CSTIcmsDFe", "", cst00, false), L("CSTIcmsDFe", "0", cst00, false),

    E("CSOSNIcms", csosnVazio, "0"), L("CSOSNIcms", "", csosnVazio, true),
    L("CSOSNIcms", "0", csosnVazio, false), A("CSOSNIcms", csosn101, "101"),
    A("CSOSNIcms", csosn102, "102"), A("CSOSNIcms", csosn103, "103"),
    A("CSOSNIcms", csosn201, "201"), A("CSOSNIcms", csosn202, "202"),
    A("CSOSNIcms", csosn203, "203"), A("CSOSNIcms", csosn300, "300"),
    A("CSOSNIcms", csosn400, "400"), A("CSOSNIcms", csosn500, "500"),
    A("CSOSNIcms", csosn900, "900"), L("CSOSNIcms", "0101", csosnVazio, false),

    A("DeterminacaoBaseIcms", dbiMargemValorAgregado, "0"),
    A("DeterminacaoBaseIcms", dbiPauta, "1"), A("DeterminacaoBaseIcms", dbiPrecoTabelado, "2"),
    A("DeterminacaoBaseIcms", dbiValorOperacao, "3"),
    L("DeterminacaoBaseIcms", "4", dbiMargemValorAgregado, false),

    A("DeterminacaoBaseIcmsST", dbisPrecoTabelado, "0"),
    A("DeterminacaoBaseIcmsST", dbisListaNegativa, "1"),
    A("DeterminacaoBaseIcmsST", dbisListaPositiva, "2"),
    A("DeterminacaoBaseIcmsST", dbisListaNeutra, "3"),
    A("DeterminacaoBaseIcmsST", dbisMargemValorAgregado, "4"),
    A("DeterminacaoBaseIcmsST", dbisPauta, "5"),
    L("DeterminacaoBaseIcmsST", "6", dbisPrecoTabelado, false),

    A("MotivoDesoneracaoICMS", mdiTaxi, "1"), A("MotivoDesoneracaoICMS", mdiDeficienteFisico, "2"),
    A("MotivoDesoneracaoICMS", mdiProdutorAgropecuario, "3"),
    A("MotivoDesoneracaoICMS", mdiFrotistaLocadora, "4"),
    A("MotivoDesoneracaoICMS", mdiDiplomaticoConsular, "5"),
    A("MotivoDesoneracaoICMS", mdiAmazoniaLivreComercio, "6"),
    A("MotivoDesoneracaoICMS", mdiSuframa, "7"),
    A("MotivoDesoneracaoICMS", mdiVendaOrgaosPublicos, "8"),
    A("MotivoDesoneracaoICMS", mdiOutros, "9"),
    A("MotivoDesoneracaoICMS", mdiDeficienteCondutor, "10"),
    A("MotivoDesoneracaoICMS", mdiDeficienteNaoCondutor, "11"),
    A("MotivoDesoneracaoICMS", mdiOrgaoFomento, "12"),
    A("MotivoDesoneracaoICMS", mdiOlimpiadaRio2016, "16"),
    L("MotivoDesoneracaoICMS", "13", mdiTaxi, false),
    L("MotivoDesoneracaoICMS", "14", mdiTaxi, false),
    L("MotivoDesoneracaoICMS", "15", mdiTaxi, false),
    L("MotivoDesoneracaoICMS", "01", mdiTaxi, false),

    A("CstIpiDFe", ipi00, "00"), A("CstIpiDFe", ipi49, "49"), A("CstIpiDFe", ipi50, "50"),
    A("CstIpiDFe", ipi99, "99"), A("CstIpiDFe", ipi01, "01"), A("CstIpiDFe", ipi02, "02"),
    A("CstIpiDFe", ipi03, "03"), A("CstIpiDFe", ipi04, "04"), A("CstIpiDFe", ipi05, "05"),
    A("CstIpiDFe", ipi51, "51"), A("CstIpiDFe", ipi52, "52"), A("CstIpiDFe", ipi53, "53"),
    A("CstIpiDFe", ipi54, "54"), A("CstIpiDFe", ipi55, "55"), L("CstIpiDFe", "0", ipi00, false),

    A("CstPisDFe", pis01, "01"), A("CstPisDFe", pis02, "02"), A("CstPisDFe", pis03, "03"),
    A("CstPisDFe", pis04, "04"), A("CstPisDFe", pis05, "05"), A("CstPisDFe", pis06, "06"),
    A("CstPisDFe", pis07, "07"), A("CstPisDFe", pis08, "08"), A("CstPisDFe", pis09, "09"),
    A("CstPisDFe", pis49, "49"), A("CstPisDFe", pis50, "50"), A("CstPisDFe", pis51, "51"),
    A("CstPisDFe", pis52, "52"), A("CstPisDFe", pis53, "53"), A("CstPisDFe", pis54, "54"),
    A("CstPisDFe", pis55, "55"), A("CstPisDFe", pis56, "56"), A("CstPisDFe", pis60, "60"),
    A("CstPisDFe", pis61, "61"), A("CstPisDFe", pis62, "62"), A("CstPisDFe", pis63, "63"),
    A("CstPisDFe", pis64, "64"), A("CstPisDFe", pis65, "65"), A("CstPisDFe", pis66, "66"),
    A("CstPisDFe", pis67, "67"), A("CstPisDFe", pis70, "70"), A("CstPisDFe", pis71, "71"),
    A("CstPisDFe", pis72, "72"), A("CstPisDFe", pis73, "73"), A("CstPisDFe", pis74, "74"),
    A("CstPisDFe", pis75, "75"), A("CstPisDFe", pis98, "98"), A("CstPisDFe", pis99, "99"),
    L("CstPisDFe", "1", pis01, false), L("CstPisDFe", "57", pis01, false),

    A("CstCofinsDFe", cof01, "01"), A("CstCofinsDFe", cof02, "02"),
    A("CstCofinsDFe", cof03, "03"), A("CstCofinsDFe", cof04, "04"),
    A("CstCofinsDFe", cof05, "05"), A("CstCofinsDFe", cof06, "06"),
    A("CstCofinsDFe", cof07, "07"), A("CstCofinsDFe", cof08, "08"),
    A("CstCofinsDFe", cof09, "09"), A("CstCofinsDFe", cof49, "49"),
    A("CstCofinsDFe", cof50, "50"), A("CstCofinsDFe", cof51, "51"),
    A("CstCofinsDFe", cof52, "52"), A("CstCofinsDFe", cof53, "53"),
    A("CstCofinsDFe", cof54, "54"), A("CstCofinsDFe", cof55, "55"),
    A("CstCofinsDFe", cof56, "56"), A("CstCofinsDFe", cof60, "60"),
    A("CstCofinsDFe", cof61, "61"), A("CstCofinsDFe", cof62, "62"),
    A("CstCofinsDFe", cof63, "63"), A("CstCofinsDFe", cof64, "64"),
    A("CstCofinsDFe", cof65, "65"), A("CstCofinsDFe", cof66, "66"),
    A("CstCofinsDFe", cof67, "67"), A("CstCofinsDFe", cof70, "70"),
    A("CstCofinsDFe", cof71, "71"), A("CstCofinsDFe", cof72, "72"),
    A("CstCofinsDFe", cof73, "73"), A("CstCofinsDFe", cof74, "74"),
    A("CstCofinsDFe", cof75, "75"), A("CstCofinsDFe", cof98, "98"),
    A("CstCofinsDFe", cof99, "99"), L("CstCofinsDFe", "9", cof01, false),
    L("CstCofinsDFe", "68", cof01, false),

    A("ISSQNcSitTrib", ISSQNcSitTribVazio, ""), A("ISSQNcSitTrib", ISSQNcSitTribNORMAL, "N"),
    A("ISSQNcSitTrib", ISSQNcSitTribRETIDA, "R"),
    A("ISSQNcSitTrib", ISSQNcSitTribSUBSTITUTA, "S"),
    A("ISSQNcSitTrib", ISSQNcSitTribISENTA, "I"),
    L("ISSQNcSitTrib", "n", ISSQNcSitTribNORMAL, true),
    L("ISSQNcSitTrib", "X", ISSQNcSitTribVazio, false),

    A("indISS", iiExigivel, "1"), A("indISS", iiNaoIncidencia, "2"), A("indISS", iiIsencao, "3"),
    A("indISS", iiExportacao, "4"), A("indISS", iiImunidade, "5"),
    A("indISS", iiExigSuspDecisaoJudicial, "6"), A("indISS", iiExigSuspProcessoAdm, "7"),
    L("indISS", "8", iiExigivel, false),

    A("indIncentivo", iiSim, "1"), A("indIncentivo", iiNao, "2"),
    L("indIncentivo", "0", iiSim, false),

    A("RegTribISSQN", RTISSMicroempresaMunicipal, "1"), A("RegTribISSQN", RTISSEstimativa, "2"),
    A("RegTribISSQN", RTISSSociedadeProfissionais, "3"),
    A("RegTribISSQN", RTISSCooperativa, "4"), A("RegTribISSQN", RTISSMEI, "5"),
    A("RegTribISSQN", RTISSMEEPP, "6"), A("RegTribISSQN", RTISSNenhum, "0"),
    L("RegTribISSQN", "9", RTISSNenhum, false),

    E("CSTIcmsToIdGrupo", cst00, "02"), E("CSTIcmsToIdGrupo", cst10, "03"),
    E("CSTIcmsToIdGrupo", cst20, "04"), E("CSTIcmsToIdGrupo", cst30, "05"),
    E("CSTIcmsToIdGrupo", cst40, "06"), E("CSTIcmsToIdGrupo", cst41, "06"),
    E("CSTIcmsToIdGrupo", cst45, ""), E("CSTIcmsToIdGrupo", cst50, "06"),
    E("CSTIcmsToIdGrupo", cst51, "07"), E("CSTIcmsToIdGrupo", cst60, "08"),
    E("CSTIcmsToIdGrupo", cst70, "09"), E("CSTIcmsToIdGrupo", cst80, "10"),
    E("CSTIcmsToIdGrupo", cst81, "11"), E("CSTIcmsToIdGrupo", cst90, "12"),
    E("CSTIcmsToIdGrupo", cstPart10, "10a"), E("CSTIcmsToIdGrupo", cstPart90, "10a"),
    E("CSTIcmsToIdGrupo", cstRep41, "10b"), E("CSTIcmsToIdGrupo", cstVazio, ""),
    E("CSTIcmsToIdGrupo", cstICMSOutraUF, ""), E("CSTIcmsToIdGrupo", cstICMSSN, ""),
    E("CSTIcmsToIdGrupo", cstRep60, "10b"),

    E("CSOSNToGrupoICMSSN", csosnVazio, ""), E("CSOSNToGrupoICMSSN", csosn101, "101"),
    E("CSOSNToGrupoICMSSN", csosn102, "102"), E("CSOSNToGrupoICMSSN", csosn103, "102"),
    E("CSOSNToGrupoICMSSN", csosn201, "201"), E("CSOSNToGrupoICMSSN", csosn202, "202"),
    E("CSOSNToGrupoICMSSN", csosn203, "202"), E("CSOSNToGrupoICMSSN", csosn300, "102"),
    E("CSOSNToGrupoICMSSN", csosn400, "102"), E("CSOSNToGrupoICMSSN", csosn500, "500"),
    E("CSOSNToGrupoICMSSN", csosn900, "900"),

    E("CSOSNToIdGrupo", csosnVazio, ""), E("CSOSNToIdGrupo", csosn101, "10c"),
    E("CSOSNToIdGrupo", csosn102, "10d"), E("CSOSNToIdGrupo", csosn103, "10d"),
    E("CSOSNToIdGrupo", csosn201, "10e"), E("CSOSNToIdGrupo", csosn202, "10f"),
    E("CSOSNToIdGrupo", csosn203, "10f"), E("CSOSNToIdGrupo", csosn300, "10d"),
    E("CSOSNToIdGrupo", csosn400, "10d"), E("CSOSNToIdGrupo", csosn500, "10g"),
    E("CSOSNToIdGrupo", csosn900, "10h"),

    E("ModeloDFToPrefixo", moNFe, "NFe"), E("ModeloDFToPrefixo", moNFCe, "NFCe"),

    A("Servico", LayNfeRecepcao, "NfeRecepcao"), A("Servico", LayNfeRetRecepcao, "NfeRetRecepcao"),
    A("Servico", LayNfeCancelamento, "NfeCancelamento"),
    A("Servico", LayNfeInutilizacao, "NfeInutilizacao"),
    A("Servico", LayNfeConsulta, "NfeConsultaProtocolo"),
    A("Servico", LayNfeStatusServico, "NfeStatusServico"),
    A("Servico", LayNfeCadastro, "NfeConsultaCadastro"),
    E("Servico", LayNFeCCe, "RecepcaoEvento"), E("Servico", LayNFeEvento, "RecepcaoEvento"),
    A("Servico", LayNFeEventoAN, "RecepcaoEvento"),
    A("Servico", LayNFeConsNFeDest, "NfeConsultaDest"),
    A("Servico", LayNFeDownloadNFe, "NfeDownloadNF"),
    A("Servico", LayNfeAutorizacao, "NfeAutorizacao"),
    A("Servico", LayNfeRetAutorizacao, "NfeRetAutorizacao"),
    A("Servico", LayAdministrarCSCNFCe, "AdministrarCSCNFCe"),
    A("Servico", LayDistDFeInt, "NFeDistribuicaoDFe"), A("Servico", LayNFCeEPEC, "EventoEPEC"),
    L("Servico", "recepcaoevento", LayNFeEventoAN, true),
    L("Servico", "Nfe", LayNfeRecepcao, false),

    A("SchemaNFe", schErro, "Erro"), A("SchemaNFe", schNfe, "Nfe"),
    A("SchemaNFe", schcancNFe, "cancNFe"), A("SchemaNFe", schInutNFe, "InutNFe"),
    A("SchemaNFe", schEnvCCe, "EnvCCe"), A("SchemaNFe", schEnvEventoCancNFe, "EnvEventoCancNFe"),
    A("SchemaNFe", schEnvConfRecebto, "EnvConfRecebto"), A("SchemaNFe", schEnvEPEC, "EnvEPEC"),
    A("SchemaNFe", schresNFe, "resNFe"), A("SchemaNFe", schresEvento, "resEvento"),
    A("SchemaNFe", schprocNFe, "procNFe"), A("SchemaNFe", schprocEventoNFe, "procEventoNFe"),
    A("SchemaNFe", schconsReciNFe, "consReciNFe"), A("SchemaNFe", schconsSitNFe, "consSitNFe"),
    A("SchemaNFe", schconsStatServ, "consStatServ"), A("SchemaNFe", schconsCad, "consCad"),
    A("SchemaNFe", schenvEvento, "envEvento"), A("SchemaNFe", schconsNFeDest, "consNFeDest"),
    A("SchemaNFe", schdownloadNFe, "downloadNFe"), A("SchemaNFe", schretEnviNFe, "retEnviNFe"),
    A("SchemaNFe", schadmCscNFCe, "admCscNFCe"), A("SchemaNFe", schdistDFeInt, "distDFeInt"),
    A("SchemaNFe", scheventoEPEC, "eventoEPEC"),
    L("SchemaNFe", "resEvento_v1.00.xsd", schresEvento, true),
    L("SchemaNFe", "resNFe_v1.01.xsd", schresNFe, true),
    L("SchemaNFe", "procNFe_v4.00.xsd", schprocNFe, true),
    L("SchemaNFe", "schprocNFe", schprocNFe, true),
    L("SchemaNFe", "PROCNFE_v4.00.xsd", schprocNFe, true),
    L("SchemaNFe", "Sch_x", -1, false), L("SchemaNFe", "SCHresNFe_v1.01.xsd", -1, false),
    L("SchemaNFe", "_resNFe", -1, false), L("SchemaNFe", "", -1, false),

    A("TpEvento", teCCe, "110110"), A("TpEvento", teCancelamento, "110111"),
    A("TpEvento", teManifDestConfirmacao, "210200"), A("TpEvento", teManifDestCiencia, "210210"),
    A("TpEvento", teManifDestDesconhecimento, "210220"),
    A("TpEvento", teManifDestOperNaoRealizada, "210240"),
    A("TpEvento", teEncerramento, "110112"), A("TpEvento", teEPEC, "110113"),
    A("TpEvento", teInclusaoCondutor, "110114"), A("TpEvento", teMultiModal, "110160"),
    A("TpEvento", teRegistroPassagem, "310620"), A("TpEvento", teRegistroPassagemBRId, "510620"),
    A("TpEvento", teEPECNFe, "110140"), A("TpEvento", teRegistroCTe, "610600"),
    A("TpEvento", teRegistroPassagemNFeCancelado, "610501"),
    A("TpEvento", teRegistroPassagemNFeRFID, "610550"), A("TpEvento", teCTeCancelado, "610601"),
    A("TpEvento", teMDFeCancelado, "610611"), A("TpEvento", teVistoriaSuframa, "990900"),
    A("TpEvento", tePedProrrog1, "111500"), A("TpEvento", tePedProrrog2, "111501"),
    A("TpEvento", teCanPedProrrog1, "111502"), A("TpEvento", teCanPedProrrog2, "111503"),
    A("TpEvento", teEventoFiscoPP1, "411500"), A("TpEvento", teEventoFiscoPP2, "411501"),
    A("TpEvento", teEventoFiscoCPP1, "411502"), A("TpEvento", teEventoFiscoCPP2, "411503"),
    A("TpEvento", teRegistroPassagemNFe, "610500"),
    A("TpEvento", teConfInternalizacao, "990910"), A("TpEvento", teCTeAutorizado, "000000"),
    A("TpEvento", teMDFeAutorizado, "610610"), A("TpEvento", tePrestDesacordo, "610110"),
    A("TpEvento", teGTV, "110170"), L("TpEvento", "999999", teCCe, false),
    L("TpEvento", "", teCCe, false), L("TpEvento", "0", teCCe, false),

    E("TpEventoToNomePasta", teCCe, "CCe"),
    E("TpEventoToNomePasta", teCancelamento, "Cancelamento"),
    E("TpEventoToNomePasta", teManifDestConfirmacao, "Confirmacao"),
    E("TpEventoToNomePasta", teManifDestCiencia, "Ciencia"),
    E("TpEventoToNomePasta", teManifDestDesconhecimento, "Desconhecimento"),
    E("TpEventoToNomePasta", teManifDestOperNaoRealizada, "NaoRealizada"),
    E("TpEventoToNomePasta", teEncerramento, "Encerramento"),
    E("TpEventoToNomePasta", teEPEC, "EPEC"),
    E("TpEventoToNomePasta", teInclusaoCondutor, "IncCondutor"),
    E("TpEventoToNomePasta", teMultiModal, "Multimodal"),
    E("TpEventoToNomePasta", teRegistroPassagem, "RegPassagem"),
    E("TpEventoToNomePasta", teRegistroPassagemBRId, "RegPassagemBRId"),
    E("TpEventoToNomePasta", teEPECNFe, "EPEC"), E("TpEventoToNomePasta", teRegistroCTe, "RegCTe"),
    E("TpEventoToNomePasta", teRegistroPassagemNFeCancelado, "RegPassagemNFeCancelado"),
    E("TpEventoToNomePasta", teRegistroPassagemNFeRFID, "RegPassagemNFeRFID"),
    E("TpEventoToNomePasta", teCTeCancelado, "CTeCancelado"),
    E("TpEventoToNomePasta", teMDFeCancelado, "MDFeCancelado"),
    E("TpEventoToNomePasta", teVistoriaSuframa, "VistoriaSuframa"),
    E("TpEventoToNomePasta", tePedProrrog1, "PedProrrog1"),
    E("TpEventoToNomePasta", tePedProrrog2, "PedProrrog2"),
    E("TpEventoToNomePasta", teCanPedProrrog1, "CanPedProrrog1"),
    E("TpEventoToNomePasta", teCanPedProrrog2, "CanPedProrrog2"),
    E("TpEventoToNomePasta", teEventoFiscoPP1, "EventoFiscoPP1"),
    E("TpEventoToNomePasta", teEventoFiscoPP2, "EventoFiscoPP2"),
    E("TpEventoToNomePasta", teEventoFiscoCPP1, "EventoFiscoCPP1"),
    E("TpEventoToNomePasta", teEventoFiscoCPP2, "EventoFiscoCPP2"),
    E("TpEventoToNomePasta", teRegistroPassagemNFe, "RegPassagemNFe"),
    E("TpEventoToNomePasta", teConfInternalizacao, "ConfInternalizacao"),
    E("TpEventoToNomePasta", teCTeAutorizado, "CTeAutorizado"),
    E("TpEventoToNomePasta", teMDFeAutorizado, "MDFeAutorizado"),
    E("TpEventoToNomePasta", tePrestDesacordo, "PrestDesacordo"),
    E("TpEventoToNomePasta", teGTV, "GTV"),

    A("TipoAutor", taEmpresaEmitente, "1"), A("TipoAutor", taEmpresaDestinataria, "2"),
    A("TipoAutor", taEmpresa, "3"), A("TipoAutor", taFisco, "5"), A("TipoAutor", taRFB, "6"),
    A("TipoAutor", taOutros, "9"), L("TipoAutor", "4", taEmpresaEmitente, false),

    E("IndicadorNFe", inTodas, "0"), E("IndicadorNFe", inSemManifestacaoComCiencia, "1"),
    E("IndicadorNFe", inSemManifestacaoSemCiencia, "2"),
    E("IndicadorEmissor", ieTodos, "0"), E("IndicadorEmissor", ieRaizCNPJDiferente, "1"),

    A("IndicadorContinuacao", icNaoPossuiMaisDocumentos, "0"),
    A("IndicadorContinuacao", icPossuiMaisDocumentos, "1"),
    L("IndicadorContinuacao", "2", icNaoPossuiMaisDocumentos, false),

    L("SituacaoManifDest", "0", smdSemManifestacao, true),
    L("SituacaoManifDest", "1", smdConfirmada, true),
    L("SituacaoManifDest", "2", smdDesconhecida, true),
    L("SituacaoManifDest", "3", smdOperacaoNaoRealizada, true),
    L("SituacaoManifDest", "4", smdCiencia, true),
    L("SituacaoManifDest", "5", smdSemManifestacao, false),

    L("SituacaoDFe", "1", snAutorizado, true), L("SituacaoDFe", "2", snDenegado, true),
    L("SituacaoDFe", "3", snCancelado, true), L("SituacaoDFe", "4", snEncerrado, true),
    L("SituacaoDFe", "0", snAutorizado, false),

    L("Modal", "01", mdRodoviario, true), L("Modal", "02", mdAereo, true),
    L("Modal", "03", mdAquaviario, true), L("Modal", "04", mdFerroviario, true),
    L("Modal", "05", mdDutoviario, true), L("Modal", "06", mdMultimodal, true),
    L("Modal", "2", mdRodoviario, false),

    A("IndOperacao", ioConsultaCSC, "1"), A("IndOperacao", ioNovoCSC, "2"),
    A("IndOperacao", ioRevogaCSC, "3"), L("IndOperacao", "0", ioConsultaCSC, false),

    A("TipoOperacao", toVendaConcessionaria, "1"), A("TipoOperacao", toFaturamentoDireto, "2"),
    A("TipoOperacao", toVendaDireta, "3"), A("TipoOperacao", toOutros, "0"),
    L("TipoOperacao", "4", toVendaConcessionaria, false),

    A("CondicaoVeiculo", cvAcabado, "1"), A("CondicaoVeiculo", cvInacabado, "2"),
    A("CondicaoVeiculo", cvSemiAcabado, "3"), L("CondicaoVeiculo", "0", cvAcabado, false),

    A("TipoArma", taUsoPermitido, "0"), A("TipoArma", taUsoRestrito, "1"),
    L("TipoArma", "2", taUsoPermitido, false),

    A("TipoViaTransp", tvMaritima, "1"), A("TipoViaTransp", tvFluvial, "2"),
    A("TipoViaTransp", tvLacustre, "3"), A("TipoViaTransp", tvAerea, "4"),
    A("TipoViaTransp", tvPostal, "5"), A("TipoViaTransp", tvFerroviaria, "6"),
    A("TipoViaTransp", tvRodoviaria, "7"), A("TipoViaTransp", tvConduto, "8"),
    A("TipoViaTransp", tvMeiosProprios, "9"), A("TipoViaTransp", tvEntradaSaidaFicta, "10"),
    A("TipoViaTransp", tvCourier, "11"), A("TipoViaTransp", tvHandcarry, "12"),
    L("TipoViaTransp", "13", tvMaritima, false), L("TipoViaTransp", "01", tvMaritima, false),

    A("TipoIntermedio", tiContaPropria, "1"), A("TipoIntermedio", tiContaOrdem, "2"),
    A("TipoIntermedio", tiEncomenda, "3"), L("TipoIntermedio", "4", tiContaPropria, false),

    E("VeiculoTipoOperacaoToDescricao", toVendaConcessionaria, "1-VENDA CONCESSIONÁRIA"),
    E("VeiculoTipoOperacaoToDescricao", toFaturamentoDireto, "2-FAT. DIRETO CONS. FINAL"),
    E("VeiculoTipoOperacaoToDescricao", toVendaDireta, "3-VENDA DIRETA"),
    E("VeiculoTipoOperacaoToDescricao", toOutros, "0-OUTROS"),
    E("VeiculoCondicaoToDescricao", cvAcabado, "1-ACABADO"),
    E("VeiculoCondicaoToDescricao", cvInacabado, "2-INACABADO"),
    E("VeiculoCondicaoToDescricao", cvSemiAcabado, "3-SEMI-ACABADO"),
    E("ArmaTipoToDescricao", taUsoPermitido, "0-USO PERMITIDO"),
    E("ArmaTipoToDescricao", taUsoRestrito, "1-USO RESTRITO"),
};

#undef A
#undef E
#undef L

// Walks the table once and finds the functions of each row by name. Comparisons use EXPECT, so a
// wrong code is reported and the walk goes on; a missing pair or a missing side uses ASSERT, which
// ends the test at that row.
TEST(Conversao, CadaCodigoNosDoisSentidos) {
    for (const auto& c : kCasos) {
        // Labels a failure with the row, for example: TipoAmbiente taProducao "1". The quotes make
        // an empty code or a stray blank visible.
        SCOPED_TRACE(std::string(c.par) + " " + c.nomeValor + " \"" + c.codigo + "\"");
        const auto it = Pares().find(c.par);
        // The iterator is dereferenced next, which is undefined for end(), so an unknown name has
        // to stop the test here.
        ASSERT_NE(it, Pares().end());
        const Par& par = it->second;
        // True for rows of both directions and for those that only write.
        if (c.sentido != Le) {
            // Guards against a row that asks for writing from a pair that only reads.
            ASSERT_TRUE(par.escreve);
            EXPECT_EQ(par.escreve(c.valor), c.codigo);
        }
        // The counterpart for reading. A row for both directions passes through both blocks, which
        // together make the round trip.
        if (c.sentido != Escreve) {
            ASSERT_TRUE(par.le);
            // Starts as the opposite of what is expected, so a reader that leaves the flag
            // untouched fails. For a row expecting false it begins as true, and the reader has to
            // clear it.
            bool ok = !c.ok;
            // The value is compared for refused codes too: "3" in TipoAmbiente must give
            // taProducao as well as a false flag.
            EXPECT_EQ(par.le(ok, c.codigo), c.valor);
            EXPECT_EQ(ok, c.ok);
        }
    }
}

// A reader clears an ok flag left true by an earlier call.
TEST(Conversao, LeitorRepoeOkFalso) {
    // Starts true, which is the state a previous successful reading would leave behind.
    bool ok = true;
    EXPECT_EQ(StrToTipoAmbiente(ok, "x"), taProducao);
    EXPECT_FALSE(ok);
    // Set to true again because the reader above has cleared it; otherwise the next check would
    // pass on the leftover false.
    ok = true;
    EXPECT_EQ(StrToTpEvento(ok, "x"), teCCe);
    EXPECT_FALSE(ok);
}

// The generic routines over lists written at the call, as the Bloco X writer uses them.
enum TTeste { tA, tB, tC, tD };

// Shows the rules of the two list routines on a small enumeration. Codes and values are matched by
// position, so both lists must be written in the same order. tD is left out of the value lists and
// serves as the unlisted value.
TEST(Conversao, RotinasGenericas) {
    // Starts false so that the first success has to set it. The same variable then passes through
    // the later calls, which makes every change of the flag visible.
    bool ok = false;
    // The last equal code wins, and the last entry of a repeated value.
    EXPECT_EQ(StrToEnumerado(ok, "1", {"1", "2", "1"}, {tA, tB, tC}), tC);
    // "1" stands first and third in the list; the later match is taken, which gives the third
    // value, tC.
    EXPECT_TRUE(ok);
    // The same rule in the other direction: tA stands at the first and third positions and writes
    // the third code. The order of a list therefore matters when entries repeat.
    EXPECT_EQ(EnumeradoToStr(tA, {"1", "2", "3"}, {tA, tB, tA}), "3");
    // An unlisted code reads as the first entry of the value list.
    EXPECT_EQ(StrToEnumerado(ok, "9", {"1", "2"}, {tC, tA}), tC);
    // The flag was true after the first reading, so this shows that a failed one clears it. The
    // returned tC is the first value listed, although tA comes first in the enumeration.
    EXPECT_FALSE(ok);
    // An unlisted value writes as the empty text.
    EXPECT_EQ(EnumeradoToStr(tD, {"1", "2"}, {tA, tB}), "");
    // Case folding covers accented letters; nothing is trimmed.
    EXPECT_EQ(StrToEnumerado(ok, "ação", {"X", "AÇÃO"}, {tA, tB}), tB);
    // The flag goes from false back to true, so the match that ignores case counts as a full
    // success.
    EXPECT_TRUE(ok);
    // The trailing blank makes this a different text, so it is refused and gives tA, the first
    // value of the list.
    EXPECT_EQ(StrToEnumerado(ok, "AÇÃO ", {"X", "AÇÃO"}, {tA, tB}), tA);
    EXPECT_FALSE(ok);
}

// A number maps to the highest known version that does not exceed it: 3.05 gives ve300, 3.99 gives
// ve310 and 4.5 gives ve400. Numbers below the lowest version, including 0 and -1, give ve200.
TEST(Conversao, VersaoDF) {
    struct {
        // Includes values between and outside the exact version numbers, since the conversion
        // works by ranges and not by equality.
        double numero;
        TpcnVersaoDF versao;
    } const casos[] = {
        {0, ve200},    {1.0, ve200},  {2.00, ve200}, {2.99, ve200}, {3.00, ve300}, {3.05, ve300},
        {3.10, ve310}, {3.99, ve310}, {4.00, ve400}, {4.5, ve400},  {-1, ve200},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.numero);
        // Starts false for each row and is expected true throughout: unlike the code readers, this
        // conversion accepts even 0 and -1 and does not report them through the flag.
        bool ok = false;
        EXPECT_EQ(DblToVersaoDF(ok, c.numero), c.versao);
        EXPECT_TRUE(ok);
    }
    // Compared with the tolerance of EXPECT_DOUBLE_EQ because a number such as 3.10 has no exact
    // binary form.
    EXPECT_DOUBLE_EQ(VersaoDFToDbl(ve200), 2.00);
    EXPECT_DOUBLE_EQ(VersaoDFToDbl(ve300), 3.00);
    EXPECT_DOUBLE_EQ(VersaoDFToDbl(ve310), 3.10);
    EXPECT_DOUBLE_EQ(VersaoDFToDbl(ve400), 4.00);
    // Each version number reads back as its own version.
    for (auto v : {ve200, ve300, ve310, ve400}) {
        // The round trip matters most for 3.10: were the number written slightly below the limit
        // used in reading, it would come back as ve300.
        bool ok = false;
        EXPECT_EQ(DblToVersaoDF(ok, VersaoDFToDbl(v)), v);
    }
}

// Follows the path from a layout to its schema, first for the whole range of layouts and then from
// service names. Several layouts may lead to the same schema, so the path has no unique way back.
TEST(Conversao, LayOutToSchema) {
    // Indexed by the layout's integer value, so the 17 entries must stand in the order of the
    // enumeration. A layout added in the middle needs its schema at the same position, or the
    // entries after it shift.
    const TSchemaNFe esperado[] = {
        schNfe,        schconsReciNFe, schcancNFe,     schInutNFe,     schconsSitNFe,
        schconsStatServ, schconsCad,   schenvEvento,   schenvEvento,   schenvEvento,
        schconsNFeDest, schdownloadNFe, schNfe,        schretEnviNFe,  schadmCscNFCe,
        schdistDFeInt, scheventoEPEC};
    // Relies on the layouts being consecutive integers from 0 at LayNfeRecepcao to 16 at
    // LayNFCeEPEC, which are the bounds of the array above.
    for (int l = LayNfeRecepcao; l <= LayNFCeEPEC; ++l) {
        SCOPED_TRACE(l);
        EXPECT_EQ(LayOutToSchema(static_cast<TLayOut>(l)), esperado[l]);
    }
    // The service name leads to the schema name, as the NF-e component derives it.
    auto schemaDoServico = [](const std::string& servico) {
        // Required by the signature, but its result is dropped. An unknown service name would come
        // back as LayNfeRecepcao and go on to that layout's schema.
        bool ok = false;
        // Three steps in a chain: "RecepcaoEvento" reads as LayNFeEventoAN, that layout leads to
        // schenvEvento, and this writes "envEvento". Three layouts write that service name, but
        // the reading settles on one.
        return SchemaNFeToStr(LayOutToSchema(ServicoToLayOut(ok, servico)));
    };
    EXPECT_EQ(schemaDoServico("NfeAutorizacao"), "Nfe");
    EXPECT_EQ(schemaDoServico("RecepcaoEvento"), "envEvento");
    EXPECT_EQ(schemaDoServico("NfeRetAutorizacao"), "retEnviNFe");
    // The form with an ok flag leaves it alone.
    for (bool ok : {false, true}) {
        // Remembers the starting value. Running with both false and true is needed to show that
        // the flag is untouched: with one alone, a function that sets it to that constant would
        // pass as well.
        const bool antes = ok;
        EXPECT_EQ(StrToSchemaNFe(ok, "resNFe_v1.01.xsd"), schresNFe);
        // An unknown name gives -1 cast to the enumeration. As the flag says nothing in this form,
        // a caller can recognise the failure only by comparing the result with -1.
        EXPECT_EQ(StrToSchemaNFe(ok, "x_y"), static_cast<TSchemaNFe>(-1));
        EXPECT_EQ(ok, antes);
    }
}

// Texts of the vehicle codes, and what a code outside the table gives.
TEST(Conversao, DescricoesDeVeiculo) {
    using Funcao = std::function<std::string(const std::string&)>;
    // The integer codes come as text in the table.
    const Funcao restricao = [](const std::string& s) {
        // std::stoi turns the row's text into the integer this function takes, including "-1". It
        // throws on text that is not a number, so rows of the integer functions need numeric
        // codes. An unknown number is put before the text without padding or hyphen: 5 gives "5NÃO
        // DEFINIDO".
        return VeiculoRestricaoToDescricao(std::stoi(s));
    };
    // Known codes are written with two digits, unknown ones as they are: 1 gives "01-PASSAGEIRO"
    // but 8 gives "8NÃO DEFINIDA". The ending differs from that of the restriction and species
    // texts, so the fallbacks cannot be merged into one string.
    const Funcao tipo = [](const std::string& s) { return VeiculoTipoToDescricao(std::stoi(s)); };
    const Funcao especie = [](const std::string& s) {
        // The known codes run from 1 to 26. The rows for 0 and 27 lie just outside both ends and
        // give the number followed by "NÃO DEFINIDO".
        return VeiculoEspecieToDescricao(std::stoi(s));
    };
    // Takes the code as text, so spellings count: "1" and "01" both give "01-AMARELO". Text
    // outside the table is repeated before the fallback, as in "ABNÃO DEFINIDA", and the empty
    // code leaves the fallback alone.
    const Funcao cor = VeiculoCorToDescricao;
    // Differs from the others in two ways. Case matters, so "r" is not taken for "R", and an
    // unknown code is not repeated: both "r" and "RN" give just "NÃO DEFINIDA".
    const Funcao vin = VeiculoVINToDescricao;
    // Accepts a leading zero, as the colours do: "2" and "02" give the same text. An unknown code
    // such as "GNV" is repeated before the fallback, here with the ending "NÃO DEFINIDO".
    const Funcao combustivel = VeiculoCombustivelToDescricao;
    struct {
        // Used in the failure message alone; the function to call comes from the next field.
        const char* nome;
        // A reference to one of the named functions above, which avoids a copy per row. Those
        // objects are declared before the table in the same scope, so they outlive it.
        const Funcao& funcao;
        const char* codigo;
        // The exact text, with its irregular details: "10-DIESEL / GNC" has blanks around the
        // slash, while "08-GASOLINA/GNC" has none. A change in spacing or accents fails the row.
        const char* texto;
    } const casos[] = {
        {"restricao", restricao, "0", "0-NÃO HÁ"},
        {"restricao", restricao, "1", "1-ALIENAÇÃO FIDUCIÁRIA"},
        {"restricao", restricao, "2", "2-RESERVA DE DOMICÍLIO"},
        {"restricao", restricao, "3", "3-RESERVA DE DOMÍNIO"},
        {"restricao", restricao, "4", "4-PENHOR DE VEÍCULOS"},
        {"restricao", restricao, "5", "5NÃO DEFINIDO"},
        {"restricao", restricao, "6", "6NÃO DEFINIDO"},
        {"restricao", restricao, "7", "7NÃO DEFINIDO"},
        {"restricao", restricao, "8", "8NÃO DEFINIDO"},
        {"restricao", restricao, "9", "9-OUTRAS"},
        {"restricao", restricao, "-1", "-1NÃO DEFINIDO"},

        {"tipo", tipo, "0", "0NÃO DEFINIDA"},
        {"tipo", tipo, "1", "01-PASSAGEIRO"},
        {"tipo", tipo, "2", "02-CARGA"},
        {"tipo", tipo, "3", "03-MISTO"},
        {"tipo", tipo, "4", "04-CORRIDA"},
        {"tipo", tipo, "5", "05-TRAÇÃO"},
        {"tipo", tipo, "6", "06-ESPECIAL"},
        {"tipo", tipo, "7", "07-COLEÇÃO"},
        {"tipo", tipo, "8", "8NÃO DEFINIDA"},

        {"cor", cor, "1", "01-AMARELO"},
        {"cor", cor, "01", "01-AMARELO"},
        {"cor", cor, "2", "02-AZUL"},
        {"cor", cor, "3", "03-BEGE"},
        {"cor", cor, "4", "04-BRANCA"},
        {"cor", cor, "5", "05-CINZA"},
        {"cor", cor, "6", "06-DOURADA"},
        {"cor", cor, "7", "07-GRENÁ"},
        {"cor", cor, "8", "08-LARANJA"},
        {"cor", cor, "9", "09-MARROM"},
        {"cor", cor, "10", "10-PRATA"},
        {"cor", cor, "11", "11-PRETA"},
        {"cor", cor, "12", "12-ROSA"},
        {"cor", cor, "13", "13-ROXA"},
        {"cor", cor, "14", "14-VERDE"},
        {"cor", cor, "15", "15-VERMELHA"},
        {"cor", cor, "16", "16-FANTASIA"},
        {"cor", cor, "17", "17NÃO DEFINIDA"},
        {"cor", cor, "AB", "ABNÃO DEFINIDA"},
        {"cor", cor, "", "NÃO DEFINIDA"},
        {"cor", cor, "0", "0NÃO DEFINIDA"},

        {"vin", vin, "R", "R-REMARCADO"},
        {"vin", vin, "N", "N-NORMAL"},
        {"vin", vin, "r", "NÃO DEFINIDA"},
        {"vin", vin, "n", "NÃO DEFINIDA"},
        {"vin", vin, "", "NÃO DEFINIDA"},
        {"vin", vin, "RN", "NÃO DEFINIDA"},

        {"especie", especie, "0", "0NÃO DEFINIDO"},
        {"especie", especie, "1", "01-BICICLETA"},
        {"especie", especie, "2", "02-CICLOMOTOR"},
        {"especie", especie, "3", "03-MOTONETA"},
        {"especie", especie, "4", "04-MOTOCICLETA"},
        {"especie", especie, "5", "05-TRICICLO"},
        {"especie", especie, "6", "06-AUTOMÓVEL"},
        {"especie", especie, "7", "07-MICROONIBUS"},
        {"especie", especie, "8", "08-ONIBUS"},
        {"especie", especie, "9", "09-BONDE"},
        {"especie", especie, "10", "10-REBOQUE"},
        {"especie", especie, "11", "11-SEMI-REBOQUE"},
        {"especie", especie, "12", "12-CHARRETE"},
        {"especie", especie, "13", "13-CAMIONETA"},
        {"especie", especie, "14", "14-CAMINHÃO"},
        {"especie", especie, "15", "15-CARROÇA"},
        {"especie", especie, "16", "16-CARRO DE MÃO"},
        {"especie", especie, "17", "17-CAMINHÃO TRATOR"},
        {"especie", especie, "18", "18-TRATOR DE RODAS"},
        {"especie", especie, "19", "19-TRATOR DE ESTEIRAS"},
        {"especie", especie, "20", "20-TRATOR MISTO"},
        {"especie", especie, "21", "21-QUADRICICLO"},
        {"especie", especie, "22", "22-CHASSI/PLATAFORMA"},
        {"especie", especie, "23", "23-CAMINHONETE"},
        {"especie", especie, "24", "24-SIDE-CAR"},
        {"especie", especie, "25", "25-UTILITÁRIO"},
        {"especie", especie, "26", "26-MOTOR-CASA"},
        {"especie", especie, "27", "27NÃO DEFINIDO"},

        {"combustivel", combustivel, "1", "01-ÁLCOOL"},
        {"combustivel", combustivel, "2", "02-GASOLINA"},
        {"combustivel", combustivel, "3", "03-DIESEL"},
        {"combustivel", combustivel, "4", "04-GASOGÊNIO"},
        {"combustivel", combustivel, "5", "05-GÁS METANO"},
        {"combustivel", combustivel, "6", "06-ELETRICO/F INTERNA"},
        {"combustivel", combustivel, "7", "07-ELETRICO/F EXTERNA"},
        {"combustivel", combustivel, "8", "08-GASOLINA/GNC"},
        {"combustivel", combustivel, "9", "09-ÁLCOOL/GNC"},
        {"combustivel", combustivel, "10", "10-DIESEL / GNC"},
        {"combustivel", combustivel, "11", "11-VIDE CAMPO OBSERVAÇÃO"},
        {"combustivel", combustivel, "12", "12-ÁLCOOL/GNV"},
        {"combustivel", combustivel, "13", "13-GASOLINA/GNV"},
        {"combustivel", combustivel, "14", "14-DIESEL/GNV"},
        {"combustivel", combustivel, "15", "15-GÁS NATURAL VEICULAR"},
        {"combustivel", combustivel, "16", "16-ÁLCOOL/GASOLINA"},
        {"combustivel", combustivel, "17", "17-GASOLINA/ÁLCOOL/GNV"},
        {"combustivel", combustivel, "18", "18-GASOLINA/ELÉTRICO"},
        {"combustivel", combustivel, "19", "19NÃO DEFINIDO"},
        {"combustivel", combustivel, "02", "02-GASOLINA"},
        {"combustivel", combustivel, "GNV", "GNVNÃO DEFINIDO"},
    };
    for (const auto& c : casos) {
        // Names the table and the code, since the same code appears under several functions: "1"
        // alone would not tell a colour from a fuel.
        SCOPED_TRACE(std::string(c.nome) + " \"" + c.codigo + "\"");
        // The one call serves all six functions, because the wrappers have already turned the code
        // into an integer where that is needed. A mismatch does not stop the loop, so the
        // remaining rows are still checked.
        EXPECT_EQ(c.funcao(c.codigo), c.texto);
    }
}

}  // namespace
