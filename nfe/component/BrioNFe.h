#pragma once
// The NF-e component as far as the web services need it: the NF-e configuration with its
// folders, the document collection (generate, sign, name and save each document), the
// status reported while a service runs, the services-table lookups by service and the
// status-code sets.
#include <iosfwd>
#include <memory>
#include <string>

#include "dfe/BrioDFe.h"
#include "dfe/BrioDFeException.h"
#include "dfe/pcnConversaoNFe.h"
#include "nfe/model/NFeCollection.h"
#include "nfe/component/BrioNFeDANFEClass.h"
#include "nfe/model/pcnNFe.h"

namespace nfe {

class EBrioNFeException : public dfe::EBrioDFeException {
public:
    using dfe::EBrioDFeException::EBrioDFeException;
};

class TBrioNFe;
class TEventoNFe;
class TinutNFe;
class TDownloadNFe;
class TRetDownloadNFe;
namespace distdfe {
class TRetDistDFeInt;
}
namespace cce {
class TCCeNFe;
}

// The request of correction letters.
class TCartaCorrecao {
public:
    TCartaCorrecao();
    ~TCartaCorrecao();
    cce::TCCeNFe& CCe() { return *FCCe; }

private:
    std::unique_ptr<cce::TCCeNFe> FCCe;
};
// The request of document downloads: the CNPJ and keys that the download service sends.
class TDownload {
public:
    TDownload();
    ~TDownload();
    TDownload(const TDownload&) = delete;
    TDownload& operator=(const TDownload&) = delete;
    TDownloadNFe& Download() { return *FDownload; }

private:
    std::unique_ptr<TDownloadNFe> FDownload;
};

class TWebServices;
class TConfiguracoesNFe;

class TGeralConfNFe : public dfe::TGeralConf {
public:
    using dfe::TGeralConf::TGeralConf;
    dfe::TpcnModeloDF ModeloDF = dfe::moNFe;
    dfe::TpcnVersaoDF VersaoDF = dfe::ve310;
    bool AtualizarXMLCancelado = false;
    // When on, signing an NFC-e puts the QR code (and from 4.00 the consultation page) in infNFeSupl.
    bool IncluirQRCodeXMLNFCe = true;
    int ModeloDFCodigo() const { return ModeloDF == dfe::moNFCe ? 65 : 55; }
    const std::string& IdCSC() const { return FIdCSC; }
    void SetIdCSC(const std::string& valor);  // kept as 6 digits; not a number gives "000000"
    const std::string& CSC() const { return FCSC; }
    void SetCSC(const std::string& valor);  // kept trimmed
    void Assign(const dfe::TGeralConf& De) override;

private:
    std::string FIdCSC;
    std::string FCSC;
};

// Where downloaded and distributed documents go.
class TDownloadConfNFe {
public:
    std::string PathDownload;  // filled with PathSalvar the first time a download folder is asked for
    bool SepararPorNome = false;
    void Assign(const TDownloadConfNFe& Source) {
        PathDownload = Source.PathDownload;
        SepararPorNome = Source.SepararPorNome;
    }
};

class TArquivosConfNFe : public dfe::TArquivosConf {
public:
    using dfe::TArquivosConf::TArquivosConf;
    bool SalvarApenasNFeProcessadas = false;
    bool EmissaoPathNFe = false;
    std::string PathNFe;
    std::string PathInu;
    std::string PathEvento;
    bool SalvarEvento = false;
    TDownloadConfNFe DownloadNFe;
    void Assign(dfe::TArquivosConf& De) override;
    std::string GetPathNFe(rtl::TDateTime Data = 0, const std::string& CNPJ = {}, int Modelo = 0);
    std::string GetPathInu(const std::string& CNPJ = {});
    std::string GetPathEvento(dfe::TpcnTpEvento tipoEvento, const std::string& CNPJ = {}, rtl::TDateTime Data = 0);
    // With SepararPorNome, a sub-folder named after the issuer, reduced to letters, digits,
    // blanks, '-' and '_' (a peer's name never reaches outside the download folder).
    std::string GetPathDownload(const std::string& xNome = {}, const std::string& CNPJ = {}, rtl::TDateTime Data = 0);
};

class TConfiguracoesNFe : public dfe::TConfiguracoes {
public:
    explicit TConfiguracoesNFe(TBrioNFe* AOwner);
    TGeralConfNFe& Geral() { return static_cast<TGeralConfNFe&>(dfe::TConfiguracoes::Geral()); }
    TArquivosConfNFe& Arquivos() { return static_cast<TArquivosConfNFe&>(dfe::TConfiguracoes::Arquivos()); }

protected:
    void CriarGeralConf() override;
    void CriarWebServicesConf() override;
    void CriarArquivosConf() override;
};

class NotaFiscal {
public:
    explicit NotaFiscal(TBrioNFe* AOwner);
    ~NotaFiscal();
    NotaFiscal(const NotaFiscal&) = delete;
    NotaFiscal& operator=(const NotaFiscal&) = delete;

    TNFe& NFe() { return *FNFe; }
    const std::string& XMLOriginal() const { return FXMLOriginal; }
    // Brought to UTF-8 with its declaration; a signed text is also the signed XML.
    void SetXMLOriginal(std::string valor);
    const std::string& XMLAssinado();  // signs first when empty
    void SetXMLAssinado(const std::string& valor) { FXMLAssinado = valor; }
    std::string NomeArq;
    const std::string& Alertas() const { return FAlertas; }
    const std::string& XML() const { return FXMLOriginal; }
    void SetXML(const std::string& valor) { LerXML(valor); }
    const std::string& ErroValidacao() const { return FErroValidacao; }
    const std::string& ErroValidacaoCompleto() const { return FErroValidacaoCompleto; }
    const std::string& ErroRegrasdeNegocios() const { return FErroRegrasdeNegocios; }
    bool Confirmada() const;
    bool Processada() const;
    bool Cancelada() const;
    std::string Msg() const { return FNFe->procNFe.xMotivo; }
    std::string NumID() const;

    std::string GerarXML();
    std::string GerarTXT();
    void Assinar();
    // Against the official schema of the document's version; EBrioNFeException on failure.
    void Validar();
    bool VerificarAssinatura();
    // The authority's rejection rules checked before sending; the messages in ErroRegrasdeNegocios.
    bool ValidarRegrasdeNegocios();
    bool GravarTXT(const std::string& NomeArquivo = {}, const std::string& PathArquivo = {});
    bool GravarStream(std::ostream& AStream);
    void Imprimir();
    void ImprimirPDF();
    void EnviarEmail(const std::string& sPara, const std::string& sAssunto, const rtl::TStringList* sMensagem = nullptr,
                     bool EnviaPDF = true, const rtl::TStringList* sCC = nullptr,
                     const rtl::TStringList* Anexos = nullptr);
    // Loads a document (or its authorised envelope) into the model.
    bool LerXML(const std::string& AXML);
    std::string CalcularNomeArquivoCompleto(std::string NomeArquivo = {}, std::string PathArquivo = {});
    bool GravarXML(const std::string& NomeArquivo = {}, const std::string& PathArquivo = {});

private:
    const std::string& Gerar(bool comTXT, std::string* txt);
    bool ValidarConcatChave() const;

    TBrioNFe* FOwner;
    std::unique_ptr<TNFe> FNFe;
    std::string FXMLOriginal;
    std::string FXMLAssinado;
    std::string FAlertas;
    std::string FErroValidacao;
    std::string FErroValidacaoCompleto;
    std::string FErroRegrasdeNegocios;
};

class TNotasFiscais {
public:
    explicit TNotasFiscais(TBrioNFe* AOwner) : FOwner(AOwner) {}
    NotaFiscal& Add();
    NotaFiscal& Insert(int Index);
    TBrioNFe* BrioNFe() const { return FOwner; }
    std::string GetNamePath() const { return "NotaFiscal"; }
    void GerarNFe();
    void Assinar();
    void Validar();  // the first invalid document raises
    bool VerificarAssinatura(std::string& Erros);
    bool ValidarRegrasdeNegocios(std::string& Erros);
    // Every NFe of the text (or of its authorised envelopes); true when the collection holds any.
    bool LoadFromString(const std::string& AXMLString, bool AGerarNFe = false);
    bool LoadFromFile(const std::string& CaminhoArquivo, bool AGerarNFe = false);
    bool LoadFromStream(std::istream& AStream, bool AGerarNFe = false);
    bool GravarXML(const std::string& PathNomeArquivo = {});
    bool GravarTXT(const std::string& PathNomeArquivo = {});
    void Imprimir();
    void ImprimirResumido();
    void ImprimirPDF();
    void ImprimirResumidoPDF();
    int Count() const { return FItems.Count(); }
    NotaFiscal& Items(int i) { return *FItems.Items(i).p; }
    NotaFiscal& operator[](int i) { return Items(i); }
    void Clear() { FItems.Clear(); }
    // The first document whose key is `chave` (digits compared), or null.
    NotaFiscal* PorChave(const std::string& chave);

private:
    struct Item {
        std::unique_ptr<NotaFiscal> p;
        Item() = default;
        Item& operator=(const Item&) { return *this; }
    };
    TBrioNFe* FOwner;
    TNFeCollection<Item> FItems;
};

// Makes the built-in services table known to the program under "BrioNFeServicos".
void RegistrarServicosNFe();

class TBrioNFe : public dfe::TBrioDFe {
public:
    TBrioNFe();
    ~TBrioNFe() override;

    TConfiguracoesNFe& Configuracoes() { return static_cast<TConfiguracoesNFe&>(dfe::TBrioDFe::Configuracoes()); }
    TNotasFiscais& NotasFiscais() { return *FNotasFiscais; }
    TEventoNFe& EventoNFe() { return *FEventoNFe; }
    // The number-voiding request and its reply, for printing the voiding.
    TinutNFe& InutNFe() { return *FInutNFe; }
    TCartaCorrecao& CartaCorrecao();
    // Filled by the caller before Download.
    TDownload& DownloadNFe() { return *FDownloadNFe; }
    // Replies of the distribution and download services, for a reply the caller reads itself
    // (a saved file, for instance); each service keeps the reply it received in its own object.
    distdfe::TRetDistDFeInt& RetDistDFeInt() { return *FRetDistDFeInt; }
    TRetDownloadNFe& RetDownloadNFe() { return *FRetDownloadNFe; }
    TWebServices& WebServices();

    dfe::TStatusBrioNFe Status() const { return FStatus; }
    void SetStatus(dfe::TStatusBrioNFe stNewStatus);

    std::string GetAbout() override { return "BrioNFe Ver: 2.0.0a"; }
    std::string GetNomeModeloDFe() override;
    std::string GetNameSpaceURI() override;
    std::string NomeServicoToNomeSchema(const std::string& NomeServico) override;

    using dfe::TBrioDFe::LerServicoDeParams;
    using dfe::TBrioDFe::LerVersaoDeParams;
    // By the configuration: model, state (the contingency authority for SVC-AN and SVC-RS),
    // environment and layout version.
    void LerServicoDeParams(dfe::TLayOut LayOutServico, double& Versao, std::string& URL);
    std::string LerVersaoDeParams(dfe::TLayOut LayOutServico);
    // The schema file of a service or document for a version; empty when none fits.
    std::string GerarNomeArqSchema(dfe::TLayOut layOut, double VersaoServico);

    // Completes the events of EventoNFe from the loaded documents and sends them; raises the
    // service's message when the batch is refused.
    bool EnviarEvento(int idLote);

    // Signs, validates and sends the collection (at most 50 documents); prints the confirmed
    // ones when asked and a DANFE printer is linked.
    bool Enviar(int ALote, bool Imprimir = true, bool Sincrono = false);
    bool Enviar(const std::string& ALote, bool Imprimir = true, bool Sincrono = false);
    bool Cancelamento(const std::string& AJustificativa, int ALote = 0);
    // The letters of CartaCorrecao sent as an event batch.
    bool EnviarCartaCorrecao(int idLote);
    bool Consultar(const std::string& AChave = {});
    bool Inutilizar(const std::string& ACNPJ, const std::string& AJustificativa, int AAno, int ASerie,
                    int ANumInicial, int ANumFinal);
    // The services of the national authority and the CSC administration: each fills its
    // service's request and runs it; a refusal raises the authority's reason.
    bool ConsultaNFeDest(const std::string& CNPJ, dfe::TpcnIndicadorNFe IndNFe, dfe::TpcnIndicadorEmissor IndEmi,
                         const std::string& ultNSU);
    // The keys of DownloadNFe().Download().
    bool Download();
    bool AdministrarCSC(const std::string& ARaizCNPJ, dfe::TpcnIndOperacao AIndOP, int AIdCSC,
                        const std::string& ACodigoCSC);
    bool DistribuicaoDFe(int AcUFAutor, const std::string& ACNPJCPF, const std::string& AultNSU,
                         const std::string& ANSU);
    bool DistribuicaoDFePorUltNSU(int AcUFAutor, const std::string& ACNPJCPF, const std::string& AultNSU);
    bool DistribuicaoDFePorNSU(int AcUFAutor, const std::string& ACNPJCPF, const std::string& ANSU);
    bool DistribuicaoDFePorChaveNFe(int AcUFAutor, const std::string& ACNPJCPF, const std::string& AchNFe);
    // Mails through the linked mail component, the status showing it meanwhile.
    void EnviarEmail(const std::string& sPara, const std::string& sAssunto, const rtl::TStringList* sMensagem,
                     const rtl::TStringList* sCC, const rtl::TStringList* Anexos, std::istream* StreamNFe,
                     const std::string& NomeArq) override;
    // The first event's PDF (made by the linked printer) and `Anexos`, mailed without a stream.
    void EnviarEmailEvento(const std::string& sPara, const std::string& sAssunto, const rtl::TStringList* sMensagem,
                           const rtl::TStringList* sCC, const rtl::TStringList* Anexos);
    void ImprimirEvento();
    void ImprimirEventoPDF();
    void ImprimirInutilizacao();
    void ImprimirInutilizacaoPDF();

    // NFC-e QR code (version 100 of the national rules), consultation page and the key of a
    // contingency DANFE on security paper.
    std::string GetURLQRCode(int CUF, dfe::TpcnTipoAmbiente TipoAmbiente, const std::string& AChaveNFe,
                             const std::string& Destinatario, rtl::TDateTime DataHoraEmissao, rtl::Currency ValorTotalNF,
                             rtl::Currency ValorTotalICMS, const std::string& DigestValue);
    std::string GetURLConsultaNFCe(int CUF, dfe::TpcnTipoAmbiente TipoAmbiente);
    std::string GerarChaveContingencia(const TNFe& FNFe);
    dfe::TSchemaNFe IdentificaSchema(const std::string& AXML) const;

    TBrioNFeDANFEClass* DANFE() const { return FDANFE; }
    void SetDANFE(TBrioNFeDANFEClass* valor);  // not owned; clear it before the printer goes

    bool CstatConfirmada(int AValue) const;
    bool CstatProcessado(int AValue) const;
    bool CstatCancelada(int AValue) const;
    bool EhAutorizacao(dfe::TpcnVersaoDF AVersao, dfe::TpcnModeloDF AModelo, int AUFCodigo) const;

protected:
    std::unique_ptr<dfe::TConfiguracoes> CriarConfiguracoes() override;

private:
    std::unique_ptr<TNotasFiscais> FNotasFiscais;
    std::unique_ptr<TEventoNFe> FEventoNFe;
    std::unique_ptr<TinutNFe> FInutNFe;
    std::unique_ptr<TDownload> FDownloadNFe;  // before the services, which use its request
    std::unique_ptr<distdfe::TRetDistDFeInt> FRetDistDFeInt;
    std::unique_ptr<TWebServices> FWebServices;
    std::unique_ptr<TRetDownloadNFe> FRetDownloadNFe;
    dfe::TStatusBrioNFe FStatus = dfe::stIdle;
    TBrioNFeDANFEClass* FDANFE = nullptr;
    std::unique_ptr<TCartaCorrecao> FCartaCorrecao;
};

// "UF" text of a service: the contingency authority for SVC-AN and SVC-RS, else `uf`.
std::string UFDoServico(dfe::TpcnTipoEmissao forma, const std::string& uf);

}  // namespace nfe
