#pragma once
// Codes of the NF-e services: model word, layout versions, services and their
// schemas, event types, and the codes of the recipient-document query, the
// distribution reply and the CSC administration.
#include <string>

#include "dfe/pcnConversao.h"

namespace dfe {

enum TpcnVersaoDF { ve200, ve300, ve310, ve400 };
enum TLayOut {
    LayNfeRecepcao, LayNfeRetRecepcao, LayNfeCancelamento, LayNfeInutilizacao, LayNfeConsulta,
    LayNfeStatusServico, LayNfeCadastro, LayNFeCCe, LayNFeEvento, LayNFeEventoAN,
    LayNFeConsNFeDest, LayNFeDownloadNFe, LayNfeAutorizacao, LayNfeRetAutorizacao,
    LayAdministrarCSCNFCe, LayDistDFeInt, LayNFCeEPEC
};
// StrToSchemaNFe gives TSchemaNFe(-1) for a name that is no schema.
enum TSchemaNFe : int {
    schErro, schNfe, schcancNFe, schInutNFe, schEnvCCe, schEnvEventoCancNFe, schEnvConfRecebto,
    schEnvEPEC, schresNFe, schresEvento, schprocNFe, schprocEventoNFe, schconsReciNFe,
    schconsSitNFe, schconsStatServ, schconsCad, schenvEvento, schconsNFeDest, schdownloadNFe,
    schretEnviNFe, schadmCscNFCe, schdistDFeInt, scheventoEPEC
};
// The NF-e component's current operation.
enum TStatusBrioNFe {
    stIdle, stNFeStatusServico, stNFeRecepcao, stNFeRetRecepcao, stNFeConsulta,
    stNFeCancelamento, stNFeInutilizacao, stNFeRecibo, stNFeCadastro, stNFeEmail, stNFeCCe,
    stNFeEvento, stConsNFeDest, stDownloadNFe, stAdmCSCNFCe, stDistDFeInt, stEnvioWebService
};
enum TpcnTpEvento {
    teCCe, teCancelamento, teManifDestConfirmacao, teManifDestCiencia, teManifDestDesconhecimento,
    teManifDestOperNaoRealizada, teEncerramento, teEPEC, teInclusaoCondutor, teMultiModal,
    teRegistroPassagem, teRegistroPassagemBRId, teEPECNFe, teRegistroCTe,
    teRegistroPassagemNFeCancelado, teRegistroPassagemNFeRFID, teCTeCancelado, teMDFeCancelado,
    teVistoriaSuframa, tePedProrrog1, tePedProrrog2, teCanPedProrrog1, teCanPedProrrog2,
    teEventoFiscoPP1, teEventoFiscoPP2, teEventoFiscoCPP1, teEventoFiscoCPP2,
    teRegistroPassagemNFe, teConfInternalizacao, teCTeAutorizado, teMDFeAutorizado,
    tePrestDesacordo, teGTV
};
enum TpcnTipoAutor {
    taEmpresaEmitente, taEmpresaDestinataria, taEmpresa, taFisco, taRFB, taOutros
};
enum TpcnIndicadorNFe { inTodas, inSemManifestacaoComCiencia, inSemManifestacaoSemCiencia };
enum TpcnIndicadorEmissor { ieTodos, ieRaizCNPJDiferente };
enum TpcnIndicadorContinuacao { icNaoPossuiMaisDocumentos, icPossuiMaisDocumentos };
enum TpcnSituacaoManifDest {
    smdSemManifestacao, smdConfirmada, smdDesconhecida, smdOperacaoNaoRealizada, smdCiencia
};
enum TSituacaoDFe { snAutorizado, snDenegado, snCancelado, snEncerrado };
enum TpcteModal {
    mdRodoviario, mdAereo, mdAquaviario, mdFerroviario, mdDutoviario, mdMultimodal
};
enum TpcnIndOperacao { ioConsultaCSC, ioNovoCSC, ioRevogaCSC };

// "NFCe" for moNFCe, "NFe" for any other value.
std::string ModeloDFToPrefixo(TpcnModeloDF modelo);
// 2.00, 3.00, 3.10 or 4.00; 0 for a value outside the four.
double VersaoDFToDbl(TpcnVersaoDF versao);
// By half-open ranges from 3.00, 3.10 and 4.00; ok is always true.
TpcnVersaoDF DblToVersaoDF(bool& ok, double versao);

std::string LayOutToServico(TLayOut layout);
// The three event services share "RecepcaoEvento", which reads as LayNFeEventoAN.
TLayOut ServicoToLayOut(bool& ok, const std::string& servico);
// schErro for a value outside the table.
TSchemaNFe LayOutToSchema(TLayOut layout);
// The value's name without "sch": schNfe gives "Nfe".
std::string SchemaNFeToStr(TSchemaNFe schema);
// The schema named by a file name such as "resNFe_v1.00.xsd"; TSchemaNFe(-1) when none is.
TSchemaNFe StrToSchemaNFe(const std::string& arquivo);
// The same for callers that pass an ok flag, which it leaves as it was.
TSchemaNFe StrToSchemaNFe(bool& ok, const std::string& arquivo);

std::string TpEventoToStr(TpcnTpEvento evento);
// The first code equal to the text wins; teCCe with ok false when none is.
TpcnTpEvento StrToTpEvento(bool& ok, const std::string& codigo);
std::string TpEventoToNomePasta(TpcnTpEvento evento);

std::string TipoAutorToStr(TpcnTipoAutor t);
TpcnTipoAutor StrToTipoAutor(bool& ok, const std::string& s);
std::string IndicadorNFeToStr(TpcnIndicadorNFe t);
std::string IndicadorEmissorToStr(TpcnIndicadorEmissor t);
std::string IndicadorContinuacaoToStr(TpcnIndicadorContinuacao t);
TpcnIndicadorContinuacao StrToIndicadorContinuacao(bool& ok, const std::string& s);
TpcnSituacaoManifDest StrToSituacaoManifDest(bool& ok, const std::string& s);
TSituacaoDFe StrToSituacaoDFe(bool& ok, const std::string& s);
TpcteModal StrToModal(bool& ok, const std::string& s);
std::string IndOperacaoToStr(TpcnIndOperacao t);
TpcnIndOperacao StrToIndOperacao(bool& ok, const std::string& s);

}  // namespace dfe
