/*
 * Every kind of exchange is an object that holds its inputs and, later, the parsed reply as
 * members. TNFeWebService adapts dfe::TDFeWebService to the component: a concrete service
 * overrides the Definir hooks to supply address, SOAP names and message, then TratarResposta to
 * turn the reply into fields and a yes or no. Services on the document batch share
 * TNFeLoteWebService, and the two receipt services share TNFeReciboWebService on top of it.
 * TWebServices owns the service objects and hands out references to them. The component, its
 * documents and its events are held by pointer or reference, so they must outlive the services.
 */
#pragma once
// The NF-e web services: the base of every exchange with an authority (status announced,
// endpoint and data version from the services table, the versaoDados header) and the
// services of status, batch authorisation with receipt polling, receipt query, consult,
// number voiding, registry query and events, bundled in TWebServices.
#include <memory>
#include <string>

#include "dfe/BrioDFeWebService.h"
#include "dfe/pcnConversaoNFe.h"
#include "nfe/messages/pcnRetConsSitNFe.h"
#include "nfe/model/pcnProcNFe.h"

namespace nfe {

// Forward declarations are enough because this header only points or refers to these types. In
// return, a class that owns one of them through unique_ptr needs its destructor defined where the
// type is complete, so those destructors have no body here.
class TBrioNFe;
class TConfiguracoesNFe;
class TNotasFiscais;
class NotaFiscal;
class TEventoNFe;
class TRetConsReciNFe;
class TretEnvNFe;
class TRetConsCad;
class TRetCancNFe;
class TRetEventoNFe;
class TDownloadNFe;
class TNFeConsNFeDest;
class TNFeDownloadNFe;
class TAdministrarCSCNFCe;
class TDistribuicaoDFe;
class TNFeEnvioWebService;

// The overrides here are the defaults for NF-e services. A service that leaves one alone inherits
// it: TNFeStatusServico declares no DefinirURL, so its address comes from this class.
class TNFeWebService : public dfe::TDFeWebService {
public:
    explicit TNFeWebService(TBrioNFe* AOwner);
    std::string ClassName() const override { return "TNFeWebService"; }
    // The distribution services run this first and call Definir afterwards, so that the status,
    // layout and file name parts they choose are the last values written.
    void Clear() override;

    dfe::TStatusBrioNFe Status() const { return FPStatus; }
    dfe::TLayOut Layout() const { return FPLayout; }

protected:
    void PrepararServico() override;
    void DefinirURL() override;
    void FinalizarServico() override;
    // Virtual because the version in the header need not come from the configuration:
    // TNFeEnvioWebService answers with the one it read from the caller's own XML.
    std::string GerarVersaoDadosSoap() override;

    // The services-table lookup with explicit model word, UF text, environment and version.
    void LerServico(const std::string& modelo, const std::string& uf, dfe::TpcnTipoAmbiente ambiente, double versao);
    // The content of the reply element `nomes` (the first found, any case, also "NS2:"), entities
    // decoded unless `decodificar` is false.
    std::string CortarResposta(std::initializer_list<const char*> nomes, bool decodificar = true) const;
    // Builds the nfeProc of `nota` from the protocol text and saves it as configured.
    void GravarAutorizada(NotaFiscal& nota, const std::string& XMLprot);
    // Rewrites the file the document came from, and writes it under its full name when that differs.
    void SalvarNota(NotaFiscal& nota);
    std::string Ambiente(dfe::TpcnTipoAmbiente tpAmb) const;
    // Status, service and the name parts of the saved files, set by each service's Clear.
    void Definir(dfe::TStatusBrioNFe status, dfe::TLayOut layout, const char* arqEnv, const char* arqResp);

    // Neither pointer is owned. The hooks read through both during an exchange, so the component
    // and its configuration must stay alive as long as the service does.
    TBrioNFe* FPOwnerNFe;
    TConfiguracoesNFe* FPConfiguracoesNFe;
    dfe::TStatusBrioNFe FPStatus = dfe::stIdle;
    dfe::TLayOut FPLayout = dfe::LayNfeStatusServico;
};

class TNFeStatusServico : public TNFeWebService {
public:
    explicit TNFeStatusServico(TBrioNFe* AOwner);
    std::string ClassName() const override { return "TNFeStatusServico"; }
    void Clear() override;

    std::string versao;
    // Result fields have a defined value before any reply is read. Finding taHomologacao here, or
    // 0 in cStat, does not by itself mean that an authority answered so.
    dfe::TpcnTipoAmbiente tpAmb = dfe::taHomologacao;
    std::string verAplic;
    int cStat = 0;
    std::string xMotivo;
    int cUF = 0;
    rtl::TDateTime dhRecbto = 0;
    int TMed = 0;
    rtl::TDateTime dhRetorno = 0;
    std::string xObs;

protected:
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    bool TratarResposta() override;
    std::string MontarMensagemRetorno() override;
    std::string MontarMensagemErro(const std::exception& E) override;
};

// A service on the batch of the component's documents: model, state and version come from
// the first document (the configuration's when there is none).
class TNFeLoteWebService : public TNFeWebService {
public:
    TNFeLoteWebService(TBrioNFe* AOwner, TNotasFiscais& ANotasFiscais);

protected:
    // `autorizacao` where the state uses the authorisation services, else `antigo`.
    void DefinirURLDoLote(dfe::TLayOut autorizacao, dfe::TLayOut antigo);
    // A reference and not a copy: the service sees the batch as it stands at the moment a hook
    // runs, so changes made to the collection between two hooks are visible to the second.
    TNotasFiscais& FNotasFiscais;
};

class TNFeRecepcao : public TNFeLoteWebService {
public:
    TNFeRecepcao(TBrioNFe* AOwner, TNotasFiscais& ANotasFiscais);
    ~TNFeRecepcao() override;
    std::string ClassName() const override { return "TNFeRecepcao"; }
    void Clear() override;

    std::string Lote() const;
    // Stores the text as given, without a check or padding at this point.
    void SetLote(const std::string& valor) { FLote = valor; }
    bool Sincrono = false;
    std::string Recibo() const;
    std::string versao;
    dfe::TpcnTipoAmbiente TpAmb = dfe::taHomologacao;
    std::string verAplic;
    int cStat = 0;
    int cUF = 0;
    std::string xMotivo;
    rtl::TDateTime dhRecbto = 0;
    int TMed = 0;

protected:
    void DefinirURL() override;
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    bool TratarResposta() override;
    std::string MontarMensagemRetorno() override;
    std::string GerarPrefixoNomeArquivo() override;

private:
    bool LeituraSincrona() const;
    std::string FLote;
    std::string FRecibo;
    // Two reply objects stand side by side, one for the synchronous reading and one for the other.
    // A change to the result fields above has to consider both.
    std::unique_ptr<TRetConsSitNFe> FNFeRetornoSincrono;
    std::unique_ptr<TretEnvNFe> FNFeRetorno;
};

// What the receipt polling and the single receipt query share: the consReciNFe request
// and the reading of its reply.
class TNFeReciboWebService : public TNFeLoteWebService {
public:
    TNFeReciboWebService(TBrioNFe* AOwner, TNotasFiscais& ANotasFiscais);
    ~TNFeReciboWebService() override;
    void Clear() override;

    // Refers into the object FNFeRetorno owns, so the reference is good only while that same
    // object is held. Fetch it again rather than keeping it across exchanges.
    TRetConsReciNFe& NFeRetorno() { return *FNFeRetorno; }
    std::string versao;
    dfe::TpcnTipoAmbiente TpAmb = dfe::taHomologacao;
    std::string verAplic;
    int cStat = 0;
    int cUF = 0;
    std::string xMotivo;
    int cMsg = 0;
    std::string xMsg;

protected:
    // What the shared request needs from each descendant. The polling service answers with its
    // Recibo method and the single query with its Recibo field, which lets DefinirDadosMsg stay in
    // this class.
    virtual std::string NumeroRecibo() const = 0;
    void DefinirURL() override;
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    // Reads the reply into NFeRetorno and the result fields; its cStat.
    int LerResposta();
    // The polling service passes true and the single query false; that argument is all that
    // separates their two MontarMensagemRetorno overrides.
    std::string MontarMensagemRecibo(bool comMensagem);
    std::unique_ptr<TRetConsReciNFe> FNFeRetorno;
};

// Replaces Executar as a whole because one run may take several exchanges, counted in FTentativas.
// Its TratarResposta is also its own, not the plain comparison with 104 that TNFeRecibo makes.
class TNFeRetRecepcao : public TNFeReciboWebService {
public:
    TNFeRetRecepcao(TBrioNFe* AOwner, TNotasFiscais& ANotasFiscais);
    std::string ClassName() const override { return "TNFeRetRecepcao"; }
    void Clear() override;
    bool Executar() override;

    std::string Recibo() const;
    void SetRecibo(const std::string& valor) { FRecibo = valor; }
    std::string Protocolo;
    std::string ChaveNFe;
    int Tentativas() const { return FTentativas; }  // exchanges made by the last Executar

protected:
    std::string NumeroRecibo() const override { return Recibo(); }
    bool TratarResposta() override;
    std::string MontarMensagemRetorno() override { return MontarMensagemRecibo(true); }
    // Saved files are named after the receipt, so repeated exchanges about one receipt share the
    // same prefix.
    std::string GerarPrefixoNomeArquivo() override { return Recibo(); }
    // Empty, so the closing step of TNFeWebService does not run through this hook. Anything the
    // polling needs at its end has to be done in Executar.
    void FinalizarServico() override {}

private:
    bool TratarProtocolos();
    std::string FRecibo;
    int FTentativas = 0;
};

class TNFeRecibo : public TNFeReciboWebService {
public:
    TNFeRecibo(TBrioNFe* AOwner, TNotasFiscais& ANotasFiscais);
    std::string ClassName() const override { return "TNFeRecibo"; }
    void Clear() override;

    std::string Recibo;

protected:
    std::string NumeroRecibo() const override { return Recibo; }
    // The reply is read before the comparison, so the result fields are filled in either case:
    // cStat 104 gives true, while 105 gives false with its code and reason still there to inspect.
    bool TratarResposta() override { return LerResposta() == 104; }
    std::string MontarMensagemRetorno() override { return MontarMensagemRecibo(false); }
};

// Asks about one access key, not a batch, so it derives from TNFeWebService directly. It still
// keeps its own reference to the document collection.
class TNFeConsulta : public TNFeWebService {
public:
    TNFeConsulta(TBrioNFe* AOwner, TNotasFiscais& ANotasFiscais);
    ~TNFeConsulta() override;
    std::string ClassName() const override { return "TNFeConsulta"; }
    void Clear() override;

    const std::string& NFeChave() const { return FNFeChave; }
    // Digits only; EBrioNFeException "Chave "..." inválida." for an invalid access key.
    void SetNFeChave(const std::string& valor);
    std::string Protocolo;
    rtl::TDateTime DhRecbto = 0;
    std::string XMotivo;
    std::string versao;
    dfe::TpcnTipoAmbiente TpAmb = dfe::taHomologacao;
    std::string verAplic;
    int cStat = 0;
    int cUF = 0;
    std::string RetNFeDFe;
    // Protocol, cancellation and events are three separate objects owned by the service. These
    // accessors dereference without a test, so the pointers must be set from construction on.
    TProcNFe& protNFe() { return *FprotNFe; }
    TRetCancNFe& retCancNFe() { return *FretCancNFe; }
    TRetEventoNFeCollection& procEventoNFe() { return *FprocEventoNFe; }

protected:
    void DefinirURL() override;
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    bool TratarResposta() override;
    std::string MontarMensagemRetorno() override;
    std::string GerarUFSoap() override;
    std::string GerarPrefixoNomeArquivo() override;

private:
    TNotasFiscais& FNotasFiscais;
    std::string FNFeChave;
    std::unique_ptr<TProcNFe> FprotNFe;
    std::unique_ptr<TRetCancNFe> FretCancNFe;
    std::unique_ptr<TRetEventoNFeCollection> FprocEventoNFe;
};

// Has its own SalvarRequisicao and SalvarRetorno, as TNFeEnvEvento does. When changing how
// requests or replies are saved in the base, check these two classes as well.
class TNFeInutilizacao : public TNFeWebService {
public:
    explicit TNFeInutilizacao(TBrioNFe* AOwner);
    std::string ClassName() const override { return "TNFeInutilizacao"; }
    void Clear() override;

    std::string CNPJ;
    int Modelo = 0;
    int Serie = 0;
    int Ano = 0;
    int NumeroInicial = 0;
    int NumeroFinal = 0;
    const std::string& Justificativa() const { return FJustificativa; }
    void SetJustificativa(const std::string& valor);
    std::string ID;
    std::string Protocolo;
    std::string versao;
    dfe::TpcnTipoAmbiente TpAmb = dfe::taHomologacao;
    std::string verAplic;
    int cStat = 0;
    std::string xMotivo;
    int cUF = 0;
    rtl::TDateTime dhRecbto = 0;
    const std::string& XML_ProcInutNFe() const { return FXML_ProcInutNFe; }
    std::string NomeArquivo;

protected:
    void DefinirURL() override;
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    void SalvarRequisicao() override;
    bool TratarResposta() override;
    void SalvarRetorno() override;
    std::string MontarMensagemRetorno() override;
    std::string GerarPrefixoNomeArquivo() override;

private:
    std::string PastaInutilizacao();
    std::string FJustificativa;
    std::string FXML_ProcInutNFe;
};

class TNFeConsultaCadastro : public TNFeWebService {
public:
    explicit TNFeConsultaCadastro(TBrioNFe* AOwner);
    ~TNFeConsultaCadastro() override;
    std::string ClassName() const override { return "TNFeConsultaCadastro"; }
    void Clear() override;

    std::string UF;
    const std::string& IE() const { return FIE; }
    // Callers can change IE, CNPJ and CPF only through setters, whereas UF is a plain field that
    // takes any text.
    void SetIE(const std::string& valor);
    const std::string& CNPJ() const { return FCNPJ; }
    void SetCNPJ(const std::string& valor);
    const std::string& CPF() const { return FCPF; }
    void SetCPF(const std::string& valor);
    std::string versao;
    std::string verAplic;
    int cStat = 0;
    std::string xMotivo;
    rtl::TDateTime DhCons = 0;
    int cUF = 0;
    TRetConsCad& RetConsCad() { return *FRetConsCad; }

protected:
    void DefinirURL() override;
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    bool TratarResposta() override;
    std::string MontarMensagemRetorno() override;
    std::string GerarUFSoap() override;

private:
    std::string FIE, FCNPJ, FCPF;
    std::unique_ptr<TRetConsCad> FRetConsCad;
};

class TNFeEnvEvento : public TNFeWebService {
public:
    TNFeEnvEvento(TBrioNFe* AOwner, TEventoNFe& AEvento);
    ~TNFeEnvEvento() override;
    std::string ClassName() const override { return "TNFeEnvEvento"; }
    void Clear() override;

    int idLote = 0;
    int cStat = 0;
    std::string xMotivo;
    dfe::TpcnTipoAmbiente TpAmb = dfe::taHomologacao;
    TRetEventoNFe& EventoRetorno() { return *FEventoRetorno; }

protected:
    void DefinirURL() override;
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    void SalvarRequisicao() override;
    bool TratarResposta() override;
    void SalvarRetorno() override;
    std::string MontarMensagemRetorno() override;
    // The batch number becomes the file name prefix: idLote 7 gives "7", and the untouched default
    // gives "0". Batches sent under the same number therefore share a prefix.
    std::string GerarPrefixoNomeArquivo() override { return std::to_string(idLote); }

private:
    std::string PastaEvento(const std::string& cnpj);
    void Salvar(const std::string& ArqMsg, const std::string& Msg, const std::string& Soap);
    TEventoNFe& FEvento;
    std::string FCNPJ;
    std::unique_ptr<TRetEventoNFe> FEventoRetorno;
};

// Copying is deleted because each service belongs to one bundle and points back to one component.
// The accessors dereference unconditionally, so the constructor must create all the services.
class TWebServices {
public:
    explicit TWebServices(TBrioNFe* AOwner);
    ~TWebServices();
    TWebServices(const TWebServices&) = delete;
    TWebServices& operator=(const TWebServices&) = delete;

    TBrioNFe* BrioNFe() const { return FBrioNFe; }
    TNFeStatusServico& StatusServico() { return *FStatusServico; }
    TNFeRecepcao& Enviar() { return *FEnviar; }
    TNFeRetRecepcao& Retorno() { return *FRetorno; }
    TNFeRecibo& Recibo() { return *FRecibo; }
    TNFeConsulta& Consulta() { return *FConsulta; }
    TNFeInutilizacao& Inutilizacao() { return *FInutilizacao; }
    TNFeConsultaCadastro& ConsultaCadastro() { return *FConsultaCadastro; }
    TNFeEnvEvento& EnvEvento() { return *FEnvEvento; }
    // From here to EnvioWebService the returned types are only declared in this header. Code that
    // uses their members must also include the header that defines them.
    TNFeConsNFeDest& ConsNFeDest() { return *FConsNFeDest; }
    TNFeDownloadNFe& DownloadNFe() { return *FDownloadNFe; }
    TAdministrarCSCNFCe& AdministrarCSCNFCe() { return *FAdministrarCSCNFCe; }
    TDistribuicaoDFe& DistribuicaoDFe() { return *FDistribuicaoDFe; }
    TNFeEnvioWebService& EnvioWebService() { return *FEnvioWebService; }

    // The overloads differ only in the type of the batch number. Leaving out ASincrono asks for
    // asynchronous sending.
    bool Envia(int ALote, bool ASincrono = false);
    bool Envia(const std::string& ALote, bool ASincrono = false);
    // Five int parameters follow one another, so the compiler cannot notice two swapped values.
    // The order is year, model, series, first and last number, while TNFeInutilizacao declares its
    // fields with model and series before the year.
    void Inutiliza(const std::string& CNPJ, const std::string& AJustificativa, int Ano, int Modelo, int Serie,
                   int NumeroInicial, int NumeroFinal);

private:
    TBrioNFe* FBrioNFe;
    std::unique_ptr<TNFeStatusServico> FStatusServico;
    std::unique_ptr<TNFeRecepcao> FEnviar;
    std::unique_ptr<TNFeRetRecepcao> FRetorno;
    std::unique_ptr<TNFeRecibo> FRecibo;
    std::unique_ptr<TNFeConsulta> FConsulta;
    std::unique_ptr<TNFeInutilizacao> FInutilizacao;
    std::unique_ptr<TNFeConsultaCadastro> FConsultaCadastro;
    std::unique_ptr<TNFeEnvEvento> FEnvEvento;
    std::unique_ptr<TNFeConsNFeDest> FConsNFeDest;
    std::unique_ptr<TNFeDownloadNFe> FDownloadNFe;
    std::unique_ptr<TAdministrarCSCNFCe> FAdministrarCSCNFCe;
    std::unique_ptr<TDistribuicaoDFe> FDistribuicaoDFe;
    std::unique_ptr<TNFeEnvioWebService> FEnvioWebService;
};

}  // namespace nfe
