#pragma once
// The back end over the current user's certificate store (platform/certstore): the certificate
// is found by its serial number (or read from a PKCS#12 file), XML is signed and checked with
// libxml2 and xmlsec1 (the key of a token signs on the token), and the exchange goes over
// TBrioHTTPReqResp with the certificate as TLS client certificate.
#include <memory>
#include <string>

#include "dfe/BrioDFeSSL.h"
#include "platform/certstore/CertStore.h"

struct evp_pkey_st;

namespace dfe {

class TBrioHTTPReqResp;

// The serial numbers (each followed by ",") of the token certificates whose PIN was handed
// over in this process; emptied at program end.
const std::string& PINCertificadosA3Definidos();
void LimparPINCertificadosA3();

// The store's selection dialog over every certificate of the current user; an empty
// certificate when nothing was chosen.
certstore::TCertificado EscolherCertificadoDaLoja(const std::string& titulo, const std::string& texto);

class TDFeCapicom : public TDFeSSLClass {
public:
    explicit TDFeCapicom(TDFeSSL* ADFeSSL);
    ~TDFeCapicom() override;

    std::string ClassName() const override { return "TDFeCapicom"; }

    rtl::TDateTime GetCertDataVenc() override;
    std::string GetCertNumeroSerie() override;
    std::string GetCertIssuerName() override;
    std::string GetCertCertificadora() override;
    std::string GetCertSubjectName() override;
    std::string GetCertRazaoSocial() override;
    std::string GetCertCNPJ() override;
    int GetHTTPResultCode() override;
    int GetInternalErrorCode() override;
    TSSLTipoCertificado GetCertTipo() override;

    std::string Assinar(const std::string& ConteudoXML, const std::string& docElement, const std::string& infElement,
                        const std::string& SignatureNode, const std::string& SelectionNamespaces,
                        const std::string& IdSignature) override;
    std::string Enviar(const std::string& ConteudoXML, const std::string& URL, const std::string& SoapAction,
                       const std::string& MimeType) override;
    bool Validar(const std::string& ConteudoXML, const std::string& ArqSchema, std::string& MsgErro) override;
    bool VerificarAssinatura(const std::string& ConteudoXML, std::string& MsgErro, const std::string& infElement,
                             const std::string& SignatureNode, const std::string& SelectionNamespaces) override;
    std::string CalcHash(std::istream& AStream, TSSLDgst Digest, bool Assinar) override;
    void CarregarCertificado() override;
    void DescarregarCertificado() override;
    std::string SelecionarCertificado() override;

    virtual void ConfigurarReqResp(const std::string& URL, const std::string& SoapAction);
    virtual void ExecutarReqResp(const std::string& DataMsg, std::string& Resp);

    // The loaded certificate (empty when none), for the transports.
    const certstore::TCertificado& Certificado() const { return FCertificado; }
    // The private key of the loaded certificate; for a token whose PIN was not handed over,
    // the PIN is asked for once. EBrioDFeException when it cannot be had.
    evp_pkey_st* ChavePrivada();

    static void AjustarParametrosAssinatura(std::string& SignatureNode, std::string& SelectionNamespaces);
    // The CNPJ of the extension 2.16.76.1.3.3 in extensions formatted as text; empty without it.
    static std::string CNPJDasExtensoes(const std::vector<std::string>& extensoes);

protected:
    void CarregarCertificadoSeNecessario();
    void LiberarCertificado();
    void DefinirPINCertificadoA3();

    int FStoreLocation = 2;  // the current user's store
    std::string FNumCertCarregado;
    std::string FRazaoSocial;
    std::string FCNPJ;
    std::string FCertificadora;
    certstore::TCertificado FCertificado;
    std::unique_ptr<TBrioHTTPReqResp> FReqResp;
    std::string FMimeType;
};

}  // namespace dfe
