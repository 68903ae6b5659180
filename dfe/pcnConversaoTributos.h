#pragma once
// Tax codes of a document item and the names of the ICMS groups.
#include <string>

namespace dfe {

enum TpcnOrigemMercadoria {
    oeNacional, oeEstrangeiraImportacaoDireta, oeEstrangeiraAdquiridaBrasil,
    oeNacionalConteudoImportacaoSuperior40, oeNacionalProcessosBasicos,
    oeNacionalConteudoImportacaoInferiorIgual40, oeEstrangeiraImportacaoDiretaSemSimilar,
    oeEstrangeiraAdquiridaBrasilSemSimilar, oeNacionalConteudoImportacaoSuperior70
};
enum TpcnCSTIcms {
    cst00, cst10, cst20, cst30, cst40, cst41, cst45, cst50, cst51, cst60, cst70, cst80, cst81,
    cst90, cstPart10, cstPart90, cstRep41, cstVazio, cstICMSOutraUF, cstICMSSN, cstRep60
};
enum TpcnCSOSNIcms {
    csosnVazio, csosn101, csosn102, csosn103, csosn201, csosn202, csosn203, csosn300, csosn400,
    csosn500, csosn900
};
enum TpcnDeterminacaoBaseIcms {
    dbiMargemValorAgregado, dbiPauta, dbiPrecoTabelado, dbiValorOperacao
};
enum TpcnDeterminacaoBaseIcmsST {
    dbisPrecoTabelado, dbisListaNegativa, dbisListaPositiva, dbisListaNeutra,
    dbisMargemValorAgregado, dbisPauta
};
enum TpcnMotivoDesoneracaoICMS {
    mdiTaxi, mdiDeficienteFisico, mdiProdutorAgropecuario, mdiFrotistaLocadora,
    mdiDiplomaticoConsular, mdiAmazoniaLivreComercio, mdiSuframa, mdiVendaOrgaosPublicos,
    mdiOutros, mdiDeficienteCondutor, mdiDeficienteNaoCondutor, mdiOrgaoFomento,
    mdiOlimpiadaRio2016
};
enum TpcnCstIpi {
    ipi00, ipi49, ipi50, ipi99, ipi01, ipi02, ipi03, ipi04, ipi05, ipi51, ipi52, ipi53, ipi54,
    ipi55
};
enum TpcnCstPis {
    pis01, pis02, pis03, pis04, pis05, pis06, pis07, pis08, pis09, pis49, pis50, pis51, pis52,
    pis53, pis54, pis55, pis56, pis60, pis61, pis62, pis63, pis64, pis65, pis66, pis67, pis70,
    pis71, pis72, pis73, pis74, pis75, pis98, pis99
};
enum TpcnCstCofins {
    cof01, cof02, cof03, cof04, cof05, cof06, cof07, cof08, cof09, cof49, cof50, cof51, cof52,
    cof53, cof54, cof55, cof56, cof60, cof61, cof62, cof63, cof64, cof65, cof66, cof67, cof70,
    cof71, cof72, cof73, cof74, cof75, cof98, cof99
};
enum TpcnISSQNcSitTrib {
    ISSQNcSitTribVazio, ISSQNcSitTribNORMAL, ISSQNcSitTribRETIDA, ISSQNcSitTribSUBSTITUTA,
    ISSQNcSitTribISENTA
};
enum TpcnindISS {
    iiExigivel, iiNaoIncidencia, iiIsencao, iiExportacao, iiImunidade, iiExigSuspDecisaoJudicial,
    iiExigSuspProcessoAdm
};
enum TpcnindIncentivo { iiSim, iiNao };
enum TpcnRegTribISSQN {
    RTISSMicroempresaMunicipal, RTISSEstimativa, RTISSSociedadeProfissionais, RTISSCooperativa,
    RTISSMEI, RTISSMEEPP, RTISSNenhum
};
// ISSQN retention flag of an item; it has no codes.
enum TpcnindISSRet { iirSim, iirNao };

std::string OrigemMercadoriaToStr(TpcnOrigemMercadoria t);
TpcnOrigemMercadoria StrToOrigemMercadoria(bool& ok, const std::string& s);
// The writer knows more values than the reader: "SN" is written but not read,
// "91" and "92" are read but never written.
std::string CSTIcmsDFeToStr(TpcnCSTIcms t);
TpcnCSTIcms StrToCSTIcmsDFe(bool& ok, const std::string& s);
// csosnVazio writes "0" but only the empty text reads back as it.
std::string CSOSNIcmsToStr(TpcnCSOSNIcms t);
TpcnCSOSNIcms StrToCSOSNIcms(bool& ok, const std::string& s);
std::string DeterminacaoBaseIcmsToStr(TpcnDeterminacaoBaseIcms t);
TpcnDeterminacaoBaseIcms StrToDeterminacaoBaseIcms(bool& ok, const std::string& s);
std::string DeterminacaoBaseIcmsSTToStr(TpcnDeterminacaoBaseIcmsST t);
TpcnDeterminacaoBaseIcmsST StrToDeterminacaoBaseIcmsST(bool& ok, const std::string& s);
std::string MotivoDesoneracaoICMSToStr(TpcnMotivoDesoneracaoICMS t);
TpcnMotivoDesoneracaoICMS StrToMotivoDesoneracaoICMS(bool& ok, const std::string& s);
std::string CstIpiDFeToStr(TpcnCstIpi t);
TpcnCstIpi StrToCstIpiDFe(bool& ok, const std::string& s);
std::string CstPisDFeToStr(TpcnCstPis t);
TpcnCstPis StrToCstPisDFe(bool& ok, const std::string& s);
std::string CstCofinsDFeToStr(TpcnCstCofins t);
TpcnCstCofins StrToCstCofinsDFe(bool& ok, const std::string& s);
std::string ISSQNcSitTribToStr(TpcnISSQNcSitTrib t);
TpcnISSQNcSitTrib StrToISSQNcSitTrib(bool& ok, const std::string& s);
std::string indISSToStr(TpcnindISS t);
TpcnindISS StrToindISS(bool& ok, const std::string& s);
std::string indIncentivoToStr(TpcnindIncentivo t);
TpcnindIncentivo StrToindIncentivo(bool& ok, const std::string& s);
std::string RegTribISSQNToStr(TpcnRegTribISSQN t);
TpcnRegTribISSQN StrToRegTribISSQN(bool& ok, const std::string& s);

// Suffix of the ICMS group's field id (the writer puts "N" before it).
std::string CSTIcmsToIdGrupo(TpcnCSTIcms t);
// Suffix of the Simples Nacional group's element name (after "ICMSSN").
std::string CSOSNToGrupoICMSSN(TpcnCSOSNIcms t);
// Suffix of the Simples Nacional group's field id (after "N").
std::string CSOSNToIdGrupo(TpcnCSOSNIcms t);

}  // namespace dfe
