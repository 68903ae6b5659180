#pragma once
// One SOAP 1.2 exchange of a DF-e service: the fixed order of the steps, the envelope,
// the saved request and reply files, the certificate-validity check, the component's
// retry hook and the log and error path. A service derives from it and fills the
// address, the action, the message and the reading of the reply.
#include <exception>
#include <string>

namespace dfe {

class TBrioDFe;
class TConfiguracoes;
class TGeradorOpcoes;

class TDFeWebService {
public:
    explicit TDFeWebService(TBrioDFe* AOwner);
    virtual ~TDFeWebService();
    TDFeWebService(const TDFeWebService&) = delete;
    TDFeWebService& operator=(const TDFeWebService&) = delete;

    virtual std::string ClassName() const { return "TDFeWebService"; }

    virtual void Clear();
    virtual bool Executar();

    const std::string& SoapVersion() const { return FPSoapVersion; }
    const std::string& SoapEnvelopeAtributtes() const { return FPSoapEnvelopeAtributtes; }
    const std::string& HeaderElement() const { return FPHeaderElement; }
    const std::string& BodyElement() const { return FPBodyElement; }
    const std::string& CabMsg() const { return FPCabMsg; }
    const std::string& DadosMsg() const { return FPDadosMsg; }
    const std::string& EnvelopeSoap() const { return FPEnvelopeSoap; }
    const std::string& RetornoWS() const { return FPRetornoWS; }
    const std::string& RetWS() const { return FPRetWS; }
    const std::string& Msg() const { return FPMsg; }
    const std::string& URL() const { return FPURL; }
    const std::string& VersaoServico() const { return FPVersaoServico; }
    const std::string& ArqEnv() const { return FPArqEnv; }
    const std::string& ArqResp() const { return FPArqResp; }
    const std::string& Servico() const { return FPServico; }
    const std::string& SoapAction() const { return FPSoapAction; }
    const std::string& MimeType() const { return FPMimeType; }

    // Copies the alert format and the accent and blank options into a writer's options, and
    // the web-service time zone into the process-wide setting.
    void AjustarOpcoes(TGeradorOpcoes& Opcoes);

protected:
    virtual void RegistrarLog(const std::string& Msg, bool Exibir = false);
    virtual void GerarExcecao(const std::string& Msg, const std::exception* E = nullptr);
    virtual void PrepararServico();
    virtual void DefinirServicoEAction();
    virtual void DefinirURL();
    virtual void DefinirDadosMsg();
    virtual void MontarEnvelopeSoap();
    virtual void SalvarRequisicao();
    virtual void EnviarEnvelope();
    virtual bool TratarResposta();
    virtual void SalvarRetorno();
    virtual void FinalizarServico();
    virtual std::string GerarNameSpaceServico();
    virtual void AssinarMensagem(const std::string& ConteudoXML, const std::string& docElement,
                                 const std::string& infElement, const std::string& MsgErro = {},
                                 const std::string& SignatureNode = {}, const std::string& SelectionNamespaces = {},
                                 const std::string& IdSignature = {});
    virtual std::string MontarMensagemRetorno();
    virtual std::string MontarMensagemErro(const std::exception& E);
    virtual std::string MontarCabecalhoMsg();
    virtual std::string GerarVersaoDadosSoap();
    virtual std::string GerarUFSoap();
    virtual std::string GerarPrefixoNomeArquivo();

    std::string FPSoapVersion = "soap12";
    std::string FPSoapEnvelopeAtributtes;
    std::string FPHeaderElement = "nfeCabecMsg";
    std::string FPBodyElement = "nfeDadosMsg";
    std::string FPCabMsg;
    std::string FPDadosMsg;
    std::string FPEnvelopeSoap;
    std::string FPRetornoWS;
    std::string FPRetWS;
    std::string FPMsg;
    std::string FPURL;
    std::string FPVersaoServico;
    TConfiguracoes* FPConfiguracoes;
    TBrioDFe* FPDFeOwner;
    std::string FPArqEnv;
    std::string FPArqResp;
    std::string FPServico;
    std::string FPSoapAction;
    std::string FPMimeType;

private:
    void Salvar(const std::string& nome, const std::string& conteudo, bool utf8);
};

}  // namespace dfe
