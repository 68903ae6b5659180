/*
 * Maps the tax enums of an item to their codes and back through parallel constant arrays, from
 * which the macros at the end generate the functions. Most taxes use one pair of arrays for both
 * directions. The ICMS and Simples Nacional situations do not: their written codes differ from the
 * read ones, and further arrays over the same values give group names and field-id suffixes. In
 * each pair the position is the only link between value and text, so both arrays must be edited
 * together.
 */
#include "dfe/pcnConversaoTributos.h"

#include "dfe/pcnConversaoTabela.h"

namespace dfe {

namespace {

constexpr TpcnOrigemMercadoria kOrigemMercadoriaValores[] = {
    oeNacional, oeEstrangeiraImportacaoDireta, oeEstrangeiraAdquiridaBrasil,
    oeNacionalConteudoImportacaoSuperior40, oeNacionalProcessosBasicos,
    oeNacionalConteudoImportacaoInferiorIgual40, oeEstrangeiraImportacaoDiretaSemSimilar,
    oeEstrangeiraAdquiridaBrasilSemSimilar, oeNacionalConteudoImportacaoSuperior70};
constexpr std::string_view kOrigemMercadoriaCodigos[] = {
    "0", "1", "2", "3", "4", "5", "6", "7", "8"};

// ICMS situation: what is written, and the field-id suffix of each value's group.
constexpr TpcnCSTIcms kCSTIcmsValores[] = {
    cst00, cst10, cst20, cst30, cst40, cst41, cst45, cst50, cst51, cst60, cst70,
    cst80, cst81, cst90, cstPart10, cstPart90, cstRep41, cstVazio, cstICMSOutraUF, cstICMSSN,
    cstRep60};
// Several values share a code, so writing loses the difference: cstPart10 writes "10" just like
// cst10, and cstICMSOutraUF writes "90" like cst90. cst45 and cstVazio write an empty text.
constexpr std::string_view kCSTIcmsCodigos[] = {
    "00", "10", "20", "30", "40", "41", "", "50", "51", "60", "70",
    "80", "81", "90", "10", "90", "41", "", "90", "SN",
    "60"};
// Unlike the codes, these tell the shared cases apart: cst10 has "03" but cstPart10 has "10a".
// cst40, cst41 and cst50 share "06", and an empty suffix marks a value without one here.
constexpr std::string_view kCSTIcmsIdGrupos[] = {
    "02", "03", "04", "05", "06", "06", "", "06", "07", "08", "09",
    "10", "11", "12", "10a", "10a", "10b", "", "", "",
    "10b"};
// What is read.
constexpr TpcnCSTIcms kCSTIcmsLidos[] = {
    cst00, cst10, cst20, cst30, cst40, cst41, cst50, cst51, cst60, cst70, cst80, cst81, cst90,
    cstICMSOutraUF, cstICMSSN};
// Each code appears once, so reading has a single answer: "10" gives cst10, not cstPart10, and
// "60" gives cst60, not cstRep60.
constexpr std::string_view kCSTIcmsCodigosLidos[] = {
    "00", "10", "20", "30", "40", "41", "50", "51", "60", "70", "80", "81", "90", "91", "92"};

// Simples Nacional situation: written code, read code, group name and field-id suffixes.
constexpr TpcnCSOSNIcms kCSOSNIcmsValores[] = {
    csosnVazio, csosn101, csosn102, csosn103, csosn201, csosn202, csosn203, csosn300, csosn400,
    csosn500, csosn900};
constexpr std::string_view kCSOSNIcmsCodigos[] = {
    "0", "101", "102", "103", "201", "202", "203", "300", "400", "500", "900"};
// Differs from the written codes in the first entry alone; both arrays follow kCSOSNIcmsValores.
constexpr std::string_view kCSOSNIcmsCodigosLidos[] = {
    "", "101", "102", "103", "201", "202", "203", "300", "400", "500", "900"};
// Values that share a group repeat its name: 103, 300 and 400 go into group "102", and 203 into
// "202".
constexpr std::string_view kCSOSNGruposICMSSN[] = {
    "", "101", "102", "102", "201", "202", "202", "102", "102", "500", "900"};
// Must group the values exactly as the names above do: the four values of group "102" all have
// "10d", and the two of "202" have "10f".
constexpr std::string_view kCSOSNIdGrupos[] = {
    "", "10c", "10d", "10d", "10e", "10f", "10f", "10d", "10d", "10g", "10h"};

constexpr TpcnDeterminacaoBaseIcms kDeterminacaoBaseIcmsValores[] = {
    dbiMargemValorAgregado, dbiPauta, dbiPrecoTabelado, dbiValorOperacao};
constexpr std::string_view kDeterminacaoBaseIcmsCodigos[] = {"0", "1", "2", "3"};

// Not interchangeable with the table before it: "0" is dbiMargemValorAgregado there but
// dbisPrecoTabelado here, where the added-value margin is "4".
constexpr TpcnDeterminacaoBaseIcmsST kDeterminacaoBaseIcmsSTValores[] = {
    dbisPrecoTabelado, dbisListaNegativa, dbisListaPositiva, dbisListaNeutra,
    dbisMargemValorAgregado, dbisPauta};
constexpr std::string_view kDeterminacaoBaseIcmsSTCodigos[] = {"0", "1", "2", "3", "4", "5"};

constexpr TpcnMotivoDesoneracaoICMS kMotivoDesoneracaoICMSValores[] = {
    mdiTaxi, mdiDeficienteFisico, mdiProdutorAgropecuario, mdiFrotistaLocadora,
    mdiDiplomaticoConsular, mdiAmazoniaLivreComercio, mdiSuframa, mdiVendaOrgaosPublicos,
    mdiOutros, mdiDeficienteCondutor, mdiDeficienteNaoCondutor, mdiOrgaoFomento,
    mdiOlimpiadaRio2016};
// The codes run from "1" to "12" and then jump to "16", so the last one can't be computed from its
// position, which is the thirteenth.
constexpr std::string_view kMotivoDesoneracaoICMSCodigos[] = {
    "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "16"};

// Follows the order of the enum and not that of the codes: after ipi00 come ipi49, ipi50 and
// ipi99, then ipi01. Sorting one array alone would mix up the pairs.
constexpr TpcnCstIpi kCstIpiDFeValores[] = {
    ipi00, ipi49, ipi50, ipi99, ipi01, ipi02, ipi03, ipi04, ipi05, ipi51, ipi52, ipi53, ipi54,
    ipi55};
constexpr std::string_view kCstIpiDFeCodigos[] = {
    "00", "49", "50", "99", "01", "02", "03", "04", "05", "51", "52", "53", "54", "55"};

// PIS and COFINS share their codes.
constexpr std::string_view kCstPisCofinsCodigos[] = {
    "01", "02", "03", "04", "05", "06", "07", "08", "09", "49", "50", "51", "52", "53", "54", "55",
    "56", "60", "61", "62", "63", "64", "65", "66", "67", "70", "71", "72", "73", "74", "75", "98",
    "99"};
// These references give the shared array the two names that BRIO_PAR_CODIGOS pastes together. The
// 33 is part of their type, so a code added to the array stops the build until both references and
// both value arrays follow.
constexpr const std::string_view (&kCstPisDFeCodigos)[33] = kCstPisCofinsCodigos;
constexpr const std::string_view (&kCstCofinsDFeCodigos)[33] = kCstPisCofinsCodigos;
constexpr TpcnCstPis kCstPisDFeValores[] = {
    pis01, pis02, pis03, pis04, pis05, pis06, pis07, pis08, pis09, pis49, pis50, pis51, pis52,
    pis53, pis54, pis55, pis56, pis60, pis61, pis62, pis63, pis64, pis65, pis66, pis67, pis70,
    pis71, pis72, pis73, pis74, pis75, pis98, pis99};
constexpr TpcnCstCofins kCstCofinsDFeValores[] = {
    cof01, cof02, cof03, cof04, cof05, cof06, cof07, cof08, cof09, cof49, cof50, cof51, cof52,
    cof53, cof54, cof55, cof56, cof60, cof61, cof62, cof63, cof64, cof65, cof66, cof67, cof70,
    cof71, cof72, cof73, cof74, cof75, cof98, cof99};

constexpr TpcnISSQNcSitTrib kISSQNcSitTribValores[] = {
    ISSQNcSitTribVazio, ISSQNcSitTribNORMAL, ISSQNcSitTribRETIDA, ISSQNcSitTribSUBSTITUTA,
    ISSQNcSitTribISENTA};
// The empty text is a code of its own here, paired with ISSQNcSitTribVazio.
constexpr std::string_view kISSQNcSitTribCodigos[] = {"", "N", "R", "S", "I"};

// The small "i" after the "k" is needed, since the macro pastes the name indISS in unchanged.
constexpr TpcnindISS kindISSValores[] = {
    iiExigivel, iiNaoIncidencia, iiIsencao, iiExportacao, iiImunidade, iiExigSuspDecisaoJudicial,
    iiExigSuspProcessoAdm};
constexpr std::string_view kindISSCodigos[] = {"1", "2", "3", "4", "5", "6", "7"};

constexpr TpcnindIncentivo kindIncentivoValores[] = {iiSim, iiNao};
// Yes is "1" and no is "2"; there is no "0".
constexpr std::string_view kindIncentivoCodigos[] = {"1", "2"};

// RTISSNenhum is the last value of the enum but stands first here to meet its code "0".
// RTISSMicroempresaMunicipal therefore has ordinal 0 and code "1".
constexpr TpcnRegTribISSQN kRegTribISSQNValores[] = {
    RTISSNenhum, RTISSMicroempresaMunicipal, RTISSEstimativa, RTISSSociedadeProfissionais,
    RTISSCooperativa, RTISSMEI, RTISSMEEPP};
constexpr std::string_view kRegTribISSQNCodigos[] = {"0", "1", "2", "3", "4", "5", "6"};

}  // namespace

// The pairs below suit taxes whose two directions share their arrays. The ICMS and CSOSN functions
// after them name their arrays one by one, because reader and writer use different ones.
BRIO_PAR_CODIGOS(OrigemMercadoria, TpcnOrigemMercadoria)
BRIO_PAR_CODIGOS(DeterminacaoBaseIcms, TpcnDeterminacaoBaseIcms)
BRIO_PAR_CODIGOS(DeterminacaoBaseIcmsST, TpcnDeterminacaoBaseIcmsST)
BRIO_PAR_CODIGOS(MotivoDesoneracaoICMS, TpcnMotivoDesoneracaoICMS)
BRIO_PAR_CODIGOS(CstIpiDFe, TpcnCstIpi)
BRIO_PAR_CODIGOS(CstPisDFe, TpcnCstPis)
BRIO_PAR_CODIGOS(CstCofinsDFe, TpcnCstCofins)
BRIO_PAR_CODIGOS(ISSQNcSitTrib, TpcnISSQNcSitTrib)
BRIO_PAR_CODIGOS(indISS, TpcnindISS)
BRIO_PAR_CODIGOS(indIncentivo, TpcnindIncentivo)
BRIO_PAR_CODIGOS(RegTribISSQN, TpcnRegTribISSQN)

BRIO_ESCRITOR(CSTIcmsDFeToStr, TpcnCSTIcms, kCSTIcmsCodigos, kCSTIcmsValores)
BRIO_LEITOR(StrToCSTIcmsDFe, TpcnCSTIcms, kCSTIcmsCodigosLidos, kCSTIcmsLidos)
BRIO_ESCRITOR(CSOSNIcmsToStr, TpcnCSOSNIcms, kCSOSNIcmsCodigos, kCSOSNIcmsValores)
BRIO_LEITOR(StrToCSOSNIcms, TpcnCSOSNIcms, kCSOSNIcmsCodigosLidos, kCSOSNIcmsValores)
BRIO_ESCRITOR(CSTIcmsToIdGrupo, TpcnCSTIcms, kCSTIcmsIdGrupos, kCSTIcmsValores)
BRIO_ESCRITOR(CSOSNToGrupoICMSSN, TpcnCSOSNIcms, kCSOSNGruposICMSSN, kCSOSNIcmsValores)
BRIO_ESCRITOR(CSOSNToIdGrupo, TpcnCSOSNIcms, kCSOSNIdGrupos, kCSOSNIcmsValores)

}  // namespace dfe
