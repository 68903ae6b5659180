/*
 * Gives the TDFeSSL facade its libOpenSSL back end: signing, sending, schema validation, signature
 * checking and hashing behind the virtual methods of TDFeSSLClass. The facade creates the object,
 * passes itself in and from then on calls it through the base class. Certificate data, keys and
 * the HTTP client are held here, while the settings they depend on belong to the facade, which
 * asks for an unload whenever one of them changes.
 */
#pragma once
// The back end over OpenSSL, libxml2 and xmlsec1: the certificate and key come as PKCS#12
// data (a file or bytes), the exchange goes over platform/net with that certificate.
#include <memory>
#include <string>

#include "dfe/BrioDFeSSL.h"

namespace net {
class THTTPSend;
}

namespace dfe {

enum TSSLType { LT_all, LT_SSLv2, LT_SSLv3, LT_TLSv1, LT_TLSv1_1, LT_TLSv1_2, LT_SSHv2 };

// Once per process before any XML signature work; EBrioDFeException when a library fails.
void InicializarXmlSec();
void FinalizarXmlSec();

class TDFeOpenSSL : public TDFeSSLClass {
public:
    explicit TDFeOpenSSL(TDFeSSL* ADFeSSL);
    // Must be defined where THTTPSend and Chaves are complete types, because the unique_ptr
    // members below delete them and this header only forward-declares both.
    ~TDFeOpenSSL() override;

    std::string ClassName() const override { return "TDFeOpenSSL"; }

    rtl::TDateTime GetCertDataVenc() override;
    std::string GetCertNumeroSerie() override;
    std::string GetCertIssuerName() override;
    std::string GetCertCertificadora() override;
    std::string GetCertSubjectName() override;
    std::string GetCertRazaoSocial() override;
    std::string GetCertCNPJ() override;
    int GetHTTPResultCode() override;
    int GetInternalErrorCode() override;

    std::string Assinar(const std::string& ConteudoXML, const std::string& docElement, const std::string& infElement,
                        const std::string& SignatureNode, const std::string& SelectionNamespaces,
                        const std::string& IdSignature) override;
    std::string Enviar(const std::string& ConteudoXML, const std::string& URL, const std::string& SoapAction,
                       const std::string& MimeType) override;
    bool Validar(const std::string& ConteudoXML, const std::string& ArqSchema, std::string& MsgErro) override;
    bool VerificarAssinatura(const std::string& ConteudoXML, std::string& MsgErro, const std::string& infElement,
                             const std::string& SignatureNode, const std::string& SelectionNamespaces) override;
    // Returns the raw bytes, since TDFeSSL::CalcHash does the hex or Base64 encoding. The facade
    // has already rejected an empty stream and moved it back to its start.
    std::string CalcHash(std::istream& AStream, TSSLDgst Digest, bool Assinar) override;
    void CarregarCertificado() override;
    // Has to cope with no certificate being loaded: the facade calls it before each change of
    // file, data, serial number or password, and again on destruction.
    void DescarregarCertificado() override;

    bool LerPFXInfo(const std::string& pfxdata);
    bool LerX509Info(const std::string& X509Certificate);  // Base64 of the DER
    TSSLType SSLType() const { return FSSLType; }
    void SetSSLType(TSSLType valor);

private:
    void LerInfoCertificado();
    void ConfigurarHTTP(const std::string& URL, const std::string& SoapAction, const std::string& MimeType);
    std::string AssinarComXmlSec(const std::string& ConteudoXML, const std::string& SignatureNode,
                                 const std::string& SelectionNamespaces, const std::string& infElement,
                                 const std::string& dtdDoModelo);

    struct Chaves;
    std::unique_ptr<net::THTTPSend> FHTTP;
    std::unique_ptr<Chaves> FChaves;  // the OpenSSL key and certificate
    std::string FCNPJ;
    std::string FRazaoSocial;
    std::string FCertificadora;
    std::string FNumSerie;
    std::string FCertAsDER;
    TSSLType FSSLType = LT_all;
    rtl::TDateTime FValidade = 0;
    std::string FSubjectName;
    std::string FIssuerName;
};

}  // namespace dfe
