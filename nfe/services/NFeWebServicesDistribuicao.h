#pragma once
// The NF-e services outside the road of a sale: the recipient consult, the download by key
// and the DF-e distribution at the national authority, the CSC administration of NFC-e,
// and the free send of a message the caller built.
#include <memory>
#include <string>

#include "dfe/pcnConversaoNFe.h"
#include "nfe/services/NFeWebServices.h"

namespace nfe {

class TDownloadNFe;
class TRetConsNFeDest;
class TRetDownloadNFe;
class TRetAdmCSCNFCe;
namespace distdfe {
class TRetDistDFeInt;
}

// A service of the national authority ("AN" section of the services table).
class TNFeWebServiceAN : public TNFeWebService {
public:
    using TNFeWebService::TNFeWebService;

protected:
    void DefinirURL() override;
};

class TNFeConsNFeDest : public TNFeWebServiceAN {
public:
    explicit TNFeConsNFeDest(TBrioNFe* AOwner);
    ~TNFeConsNFeDest() override;
    std::string ClassName() const override { return "TNFeConsNFeDest"; }
    void Clear() override;

    std::string CNPJ;
    dfe::TpcnIndicadorNFe indNFe = dfe::inTodas;
    dfe::TpcnIndicadorEmissor indEmi = dfe::ieTodos;
    std::string ultNSU;
    TRetConsNFeDest& retConsNFeDest() { return *FretConsNFeDest; }

protected:
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    bool TratarResposta() override;
    std::string MontarMensagemRetorno() override;
    std::string MontarMensagemErro(const std::exception& E) override;

private:
    std::unique_ptr<TRetConsNFeDest> FretConsNFeDest;
};

class TNFeDownloadNFe : public TNFeWebServiceAN {
public:
    // Uses `ADownload` (CNPJ and keys) without owning it.
    TNFeDownloadNFe(TBrioNFe* AOwner, TDownloadNFe& ADownload);
    ~TNFeDownloadNFe() override;
    std::string ClassName() const override { return "TNFeDownloadNFe"; }
    void Clear() override;

    TRetDownloadNFe& retDownloadNFe() { return *FretDownloadNFe; }

protected:
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    bool TratarResposta() override;
    std::string MontarMensagemRetorno() override;
    std::string MontarMensagemErro(const std::exception& E) override;

private:
    TDownloadNFe& FDownload;
    std::unique_ptr<TRetDownloadNFe> FretDownloadNFe;
};

class TAdministrarCSCNFCe : public TNFeWebService {
public:
    explicit TAdministrarCSCNFCe(TBrioNFe* AOwner);
    ~TAdministrarCSCNFCe() override;
    std::string ClassName() const override { return "TAdministrarCSCNFCe"; }
    void Clear() override;

    std::string RaizCNPJ;
    dfe::TpcnIndOperacao indOP = dfe::ioConsultaCSC;
    int idCsc = 0;
    std::string codigoCsc;
    TRetAdmCSCNFCe& retAdmCSCNFCe() { return *FretAdmCSCNFCe; }

protected:
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    // The saved request and reply carry the codes masked.
    void SalvarRequisicao() override;
    bool TratarResposta() override;
    void SalvarRetorno() override;
    std::string MontarMensagemRetorno() override;
    std::string MontarMensagemErro(const std::exception& E) override;

private:
    std::unique_ptr<TRetAdmCSCNFCe> FretAdmCSCNFCe;
};

class TDistribuicaoDFe : public TNFeWebServiceAN {
public:
    explicit TDistribuicaoDFe(TBrioNFe* AOwner);
    ~TDistribuicaoDFe() override;
    std::string ClassName() const override { return "TDistribuicaoDFe"; }
    void Clear() override;

    int cUFAutor = 0;
    std::string CNPJCPF;
    std::string ultNSU;
    std::string NSU;
    std::string chNFe;
    distdfe::TRetDistDFeInt& retDistDFeInt() { return *FretDistDFeInt; }

protected:
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    bool TratarResposta() override;
    std::string MontarMensagemRetorno() override;
    std::string MontarMensagemErro(const std::exception& E) override;

private:
    std::unique_ptr<distdfe::TRetDistDFeInt> FretDistDFeInt;
};

class TNFeEnvioWebService : public TNFeWebService {
public:
    explicit TNFeEnvioWebService(TBrioNFe* AOwner);
    std::string ClassName() const override { return "TNFeEnvioWebService"; }
    void Clear() override;

    std::string XMLEnvio;
    std::string URLEnvio;
    std::string SoapActionEnvio;
    const std::string& Versao() const { return FVersao; }

protected:
    void DefinirURL() override;
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    std::string GerarVersaoDadosSoap() override;
    bool TratarResposta() override;
    std::string MontarMensagemErro(const std::exception& E) override;

private:
    std::string FVersao;
};

// Whether a key of a peer's reply may name a saved file: 44 digits with a valid check digit.
bool ChaveSeguraParaArquivo(const std::string& chave);

}  // namespace nfe
