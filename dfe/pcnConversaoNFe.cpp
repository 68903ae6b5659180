/*
 * Maps the enumerations of the NF-e services to service names, schemas, version numbers, event
 * codes and folder words, and reads several of them back. Two table styles are used. Layouts,
 * versions and the small code sets pair a list of values with parallel lists and search it,
 * whereas schemas and events use the enumerator itself as the index, so their tables must follow
 * the declaration order. Reading fails in different ways: through an ok flag, through
 * TSchemaNFe(-1), or not at all for versions, where a number outside the table still gives a
 * version.
 */
#include "dfe/pcnConversaoNFe.h"

#include <iterator>

#include "dfe/pcnConversaoTabela.h"

namespace dfe {

namespace {

// Each version starts at its own number and runs up to the next one's.
constexpr TpcnVersaoDF kVersaoDFValores[] = {ve200, ve300, ve310, ve400};
// The numbers must stay in ascending order, because DblToVersaoDF keeps the last one that the
// given version reaches.
constexpr double kVersaoDFNumeros[] = {2.00, 3.00, 3.10, 4.00};

// Position ties this list to kLayOutServicos and kLayOutSchemas, so a new layout needs an entry at
// the same place in all three.
constexpr TLayOut kLayOutValores[] = {
    LayNfeRecepcao, LayNfeRetRecepcao, LayNfeCancelamento, LayNfeInutilizacao, LayNfeConsulta,
    LayNfeStatusServico, LayNfeCadastro, LayNFeCCe, LayNFeEvento, LayNFeEventoAN,
    LayNFeConsNFeDest, LayNFeDownloadNFe, LayNfeAutorizacao, LayNfeRetAutorizacao,
    LayAdministrarCSCNFCe, LayDistDFeInt, LayNFCeEPEC};
constexpr std::string_view kLayOutServicos[] = {
    "NfeRecepcao", "NfeRetRecepcao", "NfeCancelamento", "NfeInutilizacao",
    "NfeConsultaProtocolo", "NfeStatusServico", "NfeConsultaCadastro", "RecepcaoEvento",
    "RecepcaoEvento", "RecepcaoEvento", "NfeConsultaDest", "NfeDownloadNF", "NfeAutorizacao",
    "NfeRetAutorizacao", "AdministrarCSCNFCe", "NFeDistribuicaoDFe", "EventoEPEC"};
// LayOutToSchema indexes this list with the bounds of kLayOutValores, so it must have as many
// entries. A schema may repeat: LayNfeRecepcao and LayNfeAutorizacao both give schNfe.
constexpr TSchemaNFe kLayOutSchemas[] = {
    schNfe, schconsReciNFe, schcancNFe, schInutNFe, schconsSitNFe, schconsStatServ, schconsCad,
    schenvEvento, schenvEvento, schenvEvento, schconsNFeDest, schdownloadNFe, schNfe,
    schretEnviNFe, schadmCscNFCe, schdistDFeInt, scheventoEPEC};

// Names of the schema values, in declaration order.
constexpr std::string_view kSchemaNFeNomes[] = {
    "schErro", "schNfe", "schcancNFe", "schInutNFe", "schEnvCCe", "schEnvEventoCancNFe",
    "schEnvConfRecebto", "schEnvEPEC", "schresNFe", "schresEvento", "schprocNFe",
    "schprocEventoNFe", "schconsReciNFe", "schconsSitNFe", "schconsStatServ", "schconsCad",
    "schenvEvento", "schconsNFeDest", "schdownloadNFe", "schretEnviNFe", "schadmCscNFCe",
    "schdistDFeInt", "scheventoEPEC"};

// Event codes and folder words, in declaration order.
constexpr std::string_view kTpEventoCodigos[] = {
    "110110", "110111", "210200", "210210", "210220", "210240", "110112", "110113", "110114",
    "110160", "310620", "510620", "110140", "610600", "610501", "610550", "610601", "610611",
    "990900", "111500", "111501", "111502", "111503", "411500", "411501", "411502", "411503",
    "610500", "990910", "000000", "610610", "610110", "110170"};
// Folder words do not identify an event: teEPEC (110113) and teEPECNFe (110140) both give "EPEC".
constexpr std::string_view kTpEventoPastas[] = {
    "CCe", "Cancelamento", "Confirmacao", "Ciencia", "Desconhecimento", "NaoRealizada",
    "Encerramento", "EPEC", "IncCondutor", "Multimodal", "RegPassagem", "RegPassagemBRId",
    "EPEC", "RegCTe", "RegPassagemNFeCancelado", "RegPassagemNFeRFID", "CTeCancelado",
    "MDFeCancelado", "VistoriaSuframa", "PedProrrog1", "PedProrrog2", "CanPedProrrog1",
    "CanPedProrrog2", "EventoFiscoPP1", "EventoFiscoPP2", "EventoFiscoCPP1", "EventoFiscoCPP2",
    "RegPassagemNFe", "ConfInternalizacao", "CTeAutorizado", "MDFeAutorizado", "PrestDesacordo",
    "GTV"};
// The count is derived from teGTV, so teGTV must remain the last enumerator.
constexpr int kTpEventoQuantidade = teGTV + 1;
// This stops the build when an event is added without its code, but it compares lengths only. Two
// entries in the wrong order would still compile and give each event the other's code.
static_assert(std::size(kTpEventoCodigos) == kTpEventoQuantidade);
static_assert(std::size(kTpEventoPastas) == kTpEventoQuantidade);

constexpr TpcnTipoAutor kTipoAutorValores[] = {
    taEmpresaEmitente, taEmpresaDestinataria, taEmpresa, taFisco, taRFB, taOutros};
// There is no "4", so from taFisco on the code is not the position plus one: taFisco is at
// position 3 and has "5".
constexpr std::string_view kTipoAutorCodigos[] = {"1", "2", "3", "5", "6", "9"};

constexpr TpcnIndicadorNFe kIndicadorNFeValores[] = {
    inTodas, inSemManifestacaoComCiencia, inSemManifestacaoSemCiencia};
constexpr std::string_view kIndicadorNFeCodigos[] = {"0", "1", "2"};

constexpr TpcnIndicadorEmissor kIndicadorEmissorValores[] = {ieTodos, ieRaizCNPJDiferente};
constexpr std::string_view kIndicadorEmissorCodigos[] = {"0", "1"};

constexpr TpcnIndicadorContinuacao kIndicadorContinuacaoValores[] = {
    icNaoPossuiMaisDocumentos, icPossuiMaisDocumentos};
constexpr std::string_view kIndicadorContinuacaoCodigos[] = {"0", "1"};

constexpr TpcnSituacaoManifDest kSituacaoManifDestValores[] = {
    smdSemManifestacao, smdConfirmada, smdDesconhecida, smdOperacaoNaoRealizada, smdCiencia};
constexpr std::string_view kSituacaoManifDestCodigos[] = {"0", "1", "2", "3", "4"};

constexpr TSituacaoDFe kSituacaoDFeValores[] = {snAutorizado, snDenegado, snCancelado, snEncerrado};
constexpr std::string_view kSituacaoDFeCodigos[] = {"1", "2", "3", "4"};

constexpr TpcteModal kModalValores[] = {
    mdRodoviario, mdAereo, mdAquaviario, mdFerroviario, mdDutoviario, mdMultimodal};
constexpr std::string_view kModalCodigos[] = {"01", "02", "03", "04", "05", "06"};

constexpr TpcnIndOperacao kIndOperacaoValores[] = {ioConsultaCSC, ioNovoCSC, ioRevogaCSC};
constexpr std::string_view kIndOperacaoCodigos[] = {"1", "2", "3"};

}  // namespace

std::string ModeloDFToPrefixo(TpcnModeloDF modelo) {
    return modelo == moNFCe ? "NFCe" : "NFe";
}

double VersaoDFToDbl(TpcnVersaoDF versao) {
    for (std::size_t i = 0; i < std::size(kVersaoDFValores); ++i)
        if (kVersaoDFValores[i] == versao) return kVersaoDFNumeros[i];
    return 0;
}

TpcnVersaoDF DblToVersaoDF(bool& ok, double versao) {
    ok = true;
    TpcnVersaoDF result = kVersaoDFValores[0];
    for (std::size_t i = 1; i < std::size(kVersaoDFValores); ++i)
        if (versao >= kVersaoDFNumeros[i]) result = kVersaoDFValores[i];
    return result;
}

std::string LayOutToServico(TLayOut layout) {
    // This overload takes both arrays with one length N, so service and layout lists of different
    // lengths do not compile.
    return EnumeradoToStr(layout, kLayOutServicos, kLayOutValores);
}

// An unknown service gives LayNfeRecepcao, the first entry, so the result means something only
// when ok is true.
TLayOut ServicoToLayOut(bool& ok, const std::string& servico) {
    return StrToEnumerado(ok, servico, kLayOutServicos, kLayOutValores);
}

TSchemaNFe LayOutToSchema(TLayOut layout) {
    TSchemaNFe result = schErro;
    for (std::size_t i = 0; i < std::size(kLayOutValores); ++i)
        if (kLayOutValores[i] == layout) result = kLayOutSchemas[i];
    return result;
}

std::string SchemaNFeToStr(TSchemaNFe schema) {
    // The lower bound matters because StrToSchemaNFe returns -1 for an unknown name; passed on to
    // here, that value gives an empty text instead of an index before the table.
    if (schema < 0 || static_cast<std::size_t>(schema) >= std::size(kSchemaNFeNomes)) return {};
    return std::string(kSchemaNFeNomes[schema].substr(3));
}

// Reduces the file name to a schema name and looks for it in the table: "resNFe_v1.00.xsd" becomes
// "resNFe", then "schresNFe", which is entry 8.
TSchemaNFe StrToSchemaNFe(const std::string& arquivo) {
    // Without an underscore, find gives npos and the whole name is kept, extension included, so
    // "resNFe.xsd" matches no schema.
    std::string nome = arquivo.substr(0, arquivo.find('_'));
    // The prefix test is case-sensitive although the comparison below is not: "nfe" becomes
    // "schnfe" and matches, while "SCHnfe" becomes "schSCHnfe" and does not.
    if (nome.compare(0, 3, "sch") != 0) nome = "sch" + nome;
    for (std::size_t i = 0; i < std::size(kSchemaNFeNomes); ++i)
        if (CodigoIgual(kSchemaNFeNomes[i], nome)) return static_cast<TSchemaNFe>(i);
    return static_cast<TSchemaNFe>(-1);
}

// The flag is not touched, so a caller learns of an unknown name only by comparing the result with
// -1.
TSchemaNFe StrToSchemaNFe(bool&, const std::string& arquivo) {
    return StrToSchemaNFe(arquivo);
}

std::string TpEventoToStr(TpcnTpEvento evento) {
    if (evento < 0 || evento >= kTpEventoQuantidade) return {};
    return std::string(kTpEventoCodigos[evento]);
}

// Returns at the first match, whereas StrToEnumerado takes the last, so the two would differ if a
// code were ever repeated.
TpcnTpEvento StrToTpEvento(bool& ok, const std::string& codigo) {
    ok = false;
    for (int i = 0; i < kTpEventoQuantidade; ++i)
        if (CodigoIgual(kTpEventoCodigos[i], codigo)) {
            ok = true;
            return static_cast<TpcnTpEvento>(i);
        }
    // teCCe is also the proper result for "110110", so only ok tells a failure from that event.
    return teCCe;
}

std::string TpEventoToNomePasta(TpcnTpEvento evento) {
    if (evento < 0 || evento >= kTpEventoQuantidade) return {};
    return std::string(kTpEventoPastas[evento]);
}

// Some sets convert one way only: the two query indicators are just written, while the
// manifestation status, the document status and the transport mode are just read.
BRIO_PAR_CODIGOS(TipoAutor, TpcnTipoAutor)
BRIO_PAR_CODIGOS(IndicadorContinuacao, TpcnIndicadorContinuacao)
BRIO_PAR_CODIGOS(IndOperacao, TpcnIndOperacao)

BRIO_ESCRITOR(IndicadorNFeToStr, TpcnIndicadorNFe, kIndicadorNFeCodigos, kIndicadorNFeValores)
BRIO_ESCRITOR(IndicadorEmissorToStr, TpcnIndicadorEmissor,
              kIndicadorEmissorCodigos, kIndicadorEmissorValores)
BRIO_LEITOR(StrToSituacaoManifDest, TpcnSituacaoManifDest,
              kSituacaoManifDestCodigos, kSituacaoManifDestValores)
BRIO_LEITOR(StrToSituacaoDFe, TSituacaoDFe, kSituacaoDFeCodigos, kSituacaoDFeValores)
BRIO_LEITOR(StrToModal, TpcteModal, kModalCodigos, kModalValores)

}  // namespace dfe
