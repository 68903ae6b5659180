#pragma once
// The NF-e component as far as the web services need it: the NF-e configuration with its
// folders, the document collection (generate, sign, name and save each document), the
// status reported while a service runs, the services-table lookups by service and the
// status-code sets.
#include <memory>
#include <string>

#include "dfe/BrioDFe.h"
#include "dfe/BrioDFeException.h"
#include "dfe/pcnConversaoNFe.h"
#include "nfe/model/NFeCollection.h"
#include "nfe/model/pcnNFe.h"

namespace nfe {

class EBrioNFeException : public dfe::EBrioDFeException {
public:
    using dfe::EBrioDFeException::EBrioDFeException;
};

class TBrioNFe;
class TEventoNFe;
class TWebServices;
class TConfiguracoesNFe;

class TGeralConfNFe : public dfe::TGeralConf {
public:
    using dfe::TGeralConf::TGeralConf;
    dfe::TpcnModeloDF ModeloDF = dfe::moNFe;
    dfe::TpcnVersaoDF VersaoDF = dfe::ve310;
    bool AtualizarXMLCancelado = false;
    void Assign(const dfe::TGeralConf& De) override;
};

class TArquivosConfNFe : public dfe::TArquivosConf {
public:
    using dfe::TArquivosConf::TArquivosConf;
    bool SalvarApenasNFeProcessadas = false;
    bool EmissaoPathNFe = false;
    std::string PathNFe;
    std::string PathInu;
    std::string PathEvento;
    void Assign(dfe::TArquivosConf& De) override;
    std::string GetPathNFe(rtl::TDateTime Data = 0, const std::string& CNPJ = {}, int Modelo = 0);
    std::string GetPathInu(const std::string& CNPJ = {});
    std::string GetPathEvento(dfe::TpcnTpEvento tipoEvento, const std::string& CNPJ = {}, rtl::TDateTime Data = 0);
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
    void SetXMLOriginal(const std::string& valor);
    const std::string& XMLAssinado();  // signs first when empty
    void SetXMLAssinado(const std::string& valor) { FXMLAssinado = valor; }
    std::string NomeArq;
    const std::string& Alertas() const { return FAlertas; }
    bool Confirmada() const;
    bool Processada() const;
    bool Cancelada() const;
    std::string Msg() const { return FNFe->procNFe.xMotivo; }
    std::string NumID() const;

    std::string GerarXML();
    void Assinar();
    // Loads a document (or its authorised envelope) into the model.
    bool LerXML(const std::string& AXML);
    std::string CalcularNomeArquivoCompleto(std::string NomeArquivo = {}, std::string PathArquivo = {});
    bool GravarXML(const std::string& NomeArquivo = {}, const std::string& PathArquivo = {});

private:
    TBrioNFe* FOwner;
    std::unique_ptr<TNFe> FNFe;
    std::string FXMLOriginal;
    std::string FXMLAssinado;
    std::string FAlertas;
};

class TNotasFiscais {
public:
    explicit TNotasFiscais(TBrioNFe* AOwner) : FOwner(AOwner) {}
    NotaFiscal& Add();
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
    TWebServices& WebServices();

    dfe::TStatusBrioNFe Status() const { return FStatus; }
    void SetStatus(dfe::TStatusBrioNFe stNewStatus);

    std::string GetAbout() override { return "BrioNFe"; }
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

    bool CstatConfirmada(int AValue) const;
    bool CstatProcessado(int AValue) const;
    bool CstatCancelada(int AValue) const;
    bool EhAutorizacao(dfe::TpcnVersaoDF AVersao, dfe::TpcnModeloDF AModelo, int AUFCodigo) const;

protected:
    std::unique_ptr<dfe::TConfiguracoes> CriarConfiguracoes() override;

private:
    std::unique_ptr<TNotasFiscais> FNotasFiscais;
    std::unique_ptr<TEventoNFe> FEventoNFe;
    std::unique_ptr<TWebServices> FWebServices;
    dfe::TStatusBrioNFe FStatus = dfe::stIdle;
};

// "UF" text of a service: the contingency authority for SVC-AN and SVC-RS, else `uf`.
std::string UFDoServico(dfe::TpcnTipoEmissao forma, const std::string& uf);

}  // namespace nfe
