/*
 * Runs one SOAP call as a fixed sequence whose variable steps come from derived classes. Executar
 * sets the address and action, has the message built in FPDadosMsg, wraps it into FPEnvelopeSoap,
 * sends that and leaves the reply in FPRetornoWS for TratarResposta. Each step reads members
 * filled by the one before, so their order matters. Steps that a derived class has to supply
 * report an error here through the owner, which also does the logging and file writing.
 */
#include "dfe/BrioDFeWebService.h"

#include "dfe/BrioDFe.h"
#include "dfe/BrioDFeException.h"
#include "dfe/BrioDFeUtil.h"
#include "dfe/pcnGerador.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/StrUtils.h"
#include "platform/ui/Dialogs.h"

namespace dfe {

namespace {
const char* const kDeclaracaoUTF8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
}

// AOwner is dereferenced at once, so it must not be null, and it is kept as a bare pointer, so it
// must outlive this object. The attributes declare the prefix soap12; FPSoapVersion has to name
// the same prefix.
TDFeWebService::TDFeWebService(TBrioDFe* AOwner)
    : FPSoapEnvelopeAtributtes("xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                               "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
                               "xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\""),
      FPConfiguracoes(&AOwner->Configuracoes()),
      FPDFeOwner(AOwner) {
    // Named with its class because a virtual call made during construction would not reach a
    // derived override anyway.
    TDFeWebService::Clear();
}

TDFeWebService::~TDFeWebService() = default;

void TDFeWebService::Clear() {
    FPDadosMsg.clear();
    FPRetornoWS.clear();
    FPRetWS.clear();
    FPMsg.clear();
}

void TDFeWebService::AjustarOpcoes(TGeradorOpcoes& Opcoes) {
    Opcoes.FormatoAlerta = FPConfiguracoes->Geral().FormatoAlerta();
    Opcoes.RetirarAcentos = FPConfiguracoes->Geral().RetirarAcentos;
    Opcoes.RetirarEspacos = FPConfiguracoes->Geral().RetirarEspacos;
    // The time zone does not travel in Opcoes: it is copied into the object TimeZoneConf()
    // returns, an effect outside the argument.
    TimeZoneConf().Assign(FPConfiguracoes->WebServices().TimeZoneConf());
}

void TDFeWebService::RegistrarLog(const std::string& Msg, bool Exibir) {
    // Lets the message builders return an empty text to mean that there is nothing to log.
    if (Msg.empty()) return;
    bool tratado = false;
    FPDFeOwner->FazerLog(Msg, tratado);
    if (!tratado && Exibir && FPConfiguracoes->WebServices().Visualizar) ui::ShowMessage(Msg);
}

void TDFeWebService::GerarExcecao(const std::string& Msg, const std::exception* E) {
    FPDFeOwner->GerarException(Msg, E);
}

void TDFeWebService::PrepararServico() {
    Clear();
    // Must assign FPURL on every call, as Clear leaves the previous address in place.
    DefinirURL();
    if (FPURL.empty()) GerarExcecao("URL não definida para: " + ClassName());
    DefinirServicoEAction();
    if (FPServico.empty()) GerarExcecao("Servico não definido para: " + ClassName());
    if (FPSoapAction.empty()) GerarExcecao("SoapAction não definido para: " + ClassName());
    // A service that needs an empty action sets "*", because an empty text is refused just above.
    // The replacement must therefore stay after that check.
    if (FPSoapAction == "*") FPSoapAction.clear();
}

void TDFeWebService::DefinirServicoEAction() {
    FPServico.clear();
    FPSoapAction.clear();
    GerarExcecao("DefinirServicoEAction não implementado para: " + ClassName());
}

void TDFeWebService::DefinirURL() { GerarExcecao("DefinirURL não implementado para: " + ClassName()); }

void TDFeWebService::DefinirDadosMsg() {
    FPDadosMsg.clear();
    GerarExcecao("DefinirDadosMsg não implementado para: " + ClassName());
}

void TDFeWebService::MontarEnvelopeSoap() {
    const std::string& P = FPSoapVersion;
    std::string s = "<" + P + ":Envelope " + FPSoapEnvelopeAtributtes + ">";
    // Without a header element the whole Header is left out, and GerarVersaoDadosSoap is then
    // never asked for, so such a service need not override it.
    if (!FPHeaderElement.empty()) {
        s += "<" + P + ":Header>";
        s += "<" + FPHeaderElement + " xmlns=\"" + FPServico + "\">";
        s += MontarCabecalhoMsg();
        s += "</" + FPHeaderElement + ">";
        s += "</" + P + ":Header>";
    }
    s += "<" + P + ":Body>";
    s += "<" + FPBodyElement + " xmlns=\"" + FPServico + "\">";
    // Inserted byte for byte, so a signature inside still covers the same text. It must be
    // well-formed and carry no XML declaration, which is illegal in mid-document.
    s += FPDadosMsg;
    s += "</" + FPBodyElement + ">";
    s += "</" + P + ":Body>";
    s += "</" + P + ":Envelope>";
    FPEnvelopeSoap = s;
}

void TDFeWebService::Salvar(const std::string& nome, const std::string& conteudo, bool utf8) {
    FPDFeOwner->Gravar(nome, conteudo, {}, utf8);
}

void TDFeWebService::SalvarRequisicao() {
    if (FPArqEnv.empty()) return;
    // Taken once so that both files share it. With FPArqEnv "env" the names end in "-env.xml" and
    // "-env-soap.xml", each under its own setting.
    const std::string prefixo = GerarPrefixoNomeArquivo();
    if (FPConfiguracoes->Geral().Salvar)
        Salvar(prefixo + "-" + FPArqEnv + ".xml", FPDadosMsg, XmlEstaAssinado(FPDadosMsg));
    if (FPConfiguracoes->WebServices().Salvar)
        Salvar(prefixo + "-" + FPArqEnv + "-soap.xml", FPEnvelopeSoap, XmlEstaAssinado(FPEnvelopeSoap));
}

void TDFeWebService::SalvarRetorno() {
    if (FPArqResp.empty()) return;
    // Computed anew, so the reply's files can bear a later time than the request's.
    const std::string prefixo = GerarPrefixoNomeArquivo();
    if (FPConfiguracoes->Geral().Salvar) Salvar(prefixo + "-" + FPArqResp + ".xml", FPRetWS, true);
    if (FPConfiguracoes->WebServices().Salvar) Salvar(prefixo + "-" + FPArqResp + "-soap.xml", FPRetornoWS, true);
}

void TDFeWebService::EnviarEnvelope() {
    FPRetWS.clear();
    FPRetornoWS.clear();
    // Done before the loop, so a retry does not add the declaration twice. It is 38 characters
    // long, hence found within the first 50, and the comparison ignores case. A signed envelope is
    // left untouched.
    if (!XmlEstaAssinado(FPEnvelopeSoap) &&
        !rtl::ContainsText(FPEnvelopeSoap.substr(0, 50), "encoding=\"utf-8\""))
        FPEnvelopeSoap = kDeclaracaoUTF8 + FPEnvelopeSoap;
    TDFeSSL& ssl = FPDFeOwner->SSL();
    for (;;) {
        auto& cert = FPConfiguracoes->Certificados();
        // Checked again before each attempt, and outside the inner try: an expired certificate
        // ends the sending without consulting OnTransmitError.
        if (!cert.NumeroSerie().empty() && cert.VerificarValidade && rtl::Now() > ssl.CertDataVenc())
            throw EBrioDFeException("Data de Validade do Certificado já expirou: " +
                                    rtl::FormatDateTime("dd/mm/yyyy", ssl.CertDataVenc()));
        try {
            FPRetornoWS = ssl.Enviar(FPEnvelopeSoap, FPURL, FPSoapAction, FPMimeType);
            return;
        } catch (const std::exception&) {
            if (!FPDFeOwner->OnTransmitError) throw;
            bool retentar = false;
            bool tratado = false;
            FPDFeOwner->OnTransmitError(ssl.HTTPResultCode(), ssl.InternalErrorCode(), FPURL, FPEnvelopeSoap,
                                        FPSoapAction, retentar, tratado);
            // A retry wins over tratado, and the handler alone decides how often to try again.
            // With tratado the method returns normally while FPRetornoWS is still empty, so
            // TratarResposta must cope with an empty reply.
            if (retentar) continue;
            if (tratado) return;
            throw;
        }
    }
}

bool TDFeWebService::TratarResposta() {
    GerarExcecao("TratarResposta não implementado para: " + ClassName());
    return false;
}

void TDFeWebService::FinalizarServico() {}

std::string TDFeWebService::GerarNameSpaceServico() { return FPDFeOwner->GetNameSpaceURI() + "/wsdl/"; }

void TDFeWebService::AssinarMensagem(const std::string& ConteudoXML, const std::string& docElement,
                                     const std::string& infElement, const std::string& MsgErro,
                                     const std::string& SignatureNode, const std::string& SelectionNamespaces,
                                     const std::string& IdSignature) {
    try {
        // FPDadosMsg is assigned only once signing has succeeded; on an error it keeps its former
        // text.
        FPDadosMsg = FPDFeOwner->SSL().Assinar(ConteudoXML, docElement, infElement, SignatureNode,
                                               SelectionNamespaces, IdSignature);
    } catch (const std::exception& e) {
        GerarExcecao((MsgErro.empty() ? std::string{} : MsgErro + "\r\n") + e.what());
    }
}

std::string TDFeWebService::MontarMensagemRetorno() { return {}; }
std::string TDFeWebService::MontarMensagemErro(const std::exception&) { return {}; }

std::string TDFeWebService::MontarCabecalhoMsg() {
    const std::string versao = GerarVersaoDadosSoap();
    return GerarUFSoap() + versao;
}

std::string TDFeWebService::GerarVersaoDadosSoap() {
    GerarExcecao("GerarVersaoDadosSoap não implementado para: " + ClassName());
    return {};
}

std::string TDFeWebService::GerarUFSoap() {
    return "<cUF>" + std::to_string(FPConfiguracoes->WebServices().UFCodigo()) + "</cUF>";
}

// In this format nn stands for minutes, as mm already means the month.
std::string TDFeWebService::GerarPrefixoNomeArquivo() { return rtl::FormatDateTime("yyyymmddhhnnss", rtl::Now()); }

bool TDFeWebService::Executar() {
    RegistrarLog("Inicio " + ClassName());
    // Outside the try: when preparation fails, FinalizarServico is not called.
    PrepararServico();
    bool resultado = false;
    try {
        DefinirDadosMsg();
        MontarEnvelopeSoap();
        SalvarRequisicao();
        // From here on errors are reworded by MontarMensagemErro, with the original passed along;
        // errors while building or saving the request go up unchanged.
        try {
            EnviarEnvelope();
            resultado = TratarResposta();
            RegistrarLog(MontarMensagemRetorno(), true);
            SalvarRetorno();
        } catch (const std::exception& e) {
            resultado = false;
            GerarExcecao(MontarMensagemErro(e), &e);
        }
    } catch (...) {
        FinalizarServico();
        throw;
    }
    // Kept outside the try, so that an exception thrown by FinalizarServico itself does not make
    // it run a second time.
    FinalizarServico();
    return resultado;
}

}  // namespace dfe
