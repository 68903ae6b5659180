/*
 * Callers work with one TDFeSSL, which holds the settings and owns a single TDFeSSLClass object
 * that does the work. The two refer to each other: the facade forwards certificate queries to the
 * back end, and the back end is built with a pointer to the facade, where it can read the
 * settings. The state of a certificate or of the last exchange therefore belongs to the back end,
 * while what to load and how to connect belongs to the facade.
 */
#pragma once
// The signing and transport facade of a DF-e component and the interface of its back ends:
// certificate, XML signature, schema validation, signature check, digests and the HTTPS
// exchange, each handed to the back end chosen by SSLLib.
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>

#include "platform/rtl/SysUtils.h"

namespace rtl {
class TStringList;
}

namespace dfe {

enum TSSLLib { libNone, libOpenSSL, libCapicom, libCapicomDelphiSoap };
enum TSSLDgst { dgstMD2, dgstMD4, dgstMD5, dgstRMD160, dgstSHA, dgstSHA1, dgstSHA256, dgstSHA512 };
// The back end's CalcHash gives raw bytes; this picks the form the facade's overloads return. A
// SHA-256 digest of 32 bytes takes 64 characters as outHexa and 44 as outBase64.
enum TSSLHashOutput { outHexa, outBase64, outBinary };
enum TSSLTipoCertificado { tpcA1, tpcA3 };

using TDFeSSLAntesDeAssinar =
    std::function<void(std::string& ConteudoXML, const std::string& docElement, const std::string& infElement,
                       const std::string& SignatureNode, const std::string& SelectionNamespaces,
                       const std::string& IdSignature)>;

// A secret held combined with a time-of-day key ("hhnnsszzz"); a byte equal to its key byte
// is left as it is. Applying it twice with the same key gives the clear text back.
std::string CombinarComChave(const std::string& texto, const std::string& chave);
// Nine characters: 14:05:09.123 gives "140509123". The key has to be kept with the text combined
// under it, since a later call gives a different one.
std::string NovaChaveHora();

class TDFeSSL;

// None of the virtual methods is pure, so a back end may override just the operations it supports
// and the base versions answer for the rest.
class TDFeSSLClass {
public:
    // The pointer is not owned; the facade must outlive its back end.
    explicit TDFeSSLClass(TDFeSSL* ADFeSSL);
    // Virtual because the facade deletes the back end through a pointer to this base.
    virtual ~TDFeSSLClass();
    TDFeSSLClass(const TDFeSSLClass&) = delete;
    TDFeSSLClass& operator=(const TDFeSSLClass&) = delete;

    virtual std::string ClassName() const { return "TDFeSSLClass"; }

    virtual rtl::TDateTime GetCertDataVenc();
    virtual std::string GetCertNumeroSerie();
    virtual std::string GetCertIssuerName();
    virtual std::string GetCertCertificadora();
    virtual std::string GetCertSubjectName();
    virtual std::string GetCertRazaoSocial();
    virtual std::string GetCertCNPJ();
    virtual int GetHTTPResultCode();
    virtual int GetInternalErrorCode();
    virtual TSSLTipoCertificado GetCertTipo();
    virtual std::string MontarTemplateAssinatura(const std::string& URI, bool AddX509Data,
                                                 const std::string& IdSignature);
    // The optional arguments have their defaults on the facade alone: defaults on a virtual method
    // would follow the static type of the caller's pointer, not the object.
    virtual std::string Assinar(const std::string& ConteudoXML, const std::string& docElement,
                                const std::string& infElement, const std::string& SignatureNode,
                                const std::string& SelectionNamespaces, const std::string& IdSignature);
    virtual std::string Enviar(const std::string& ConteudoXML, const std::string& URL, const std::string& SoapAction,
                               const std::string& MimeType);
    virtual bool Validar(const std::string& ConteudoXML, const std::string& ArqSchema, std::string& MsgErro);
    virtual bool VerificarAssinatura(const std::string& ConteudoXML, std::string& MsgErro,
                                     const std::string& infElement, const std::string& SignatureNode,
                                     const std::string& SelectionNamespaces);
    // Raw digest of the stream from its start, or with Assinar the RSA signature of it.
    virtual std::string CalcHash(std::istream& AStream, TSSLDgst Digest, bool Assinar);
    virtual void CarregarCertificado();
    virtual void DescarregarCertificado();
    virtual std::string SelecionarCertificado();

    bool CertificadoLido() const { return FpCertificadoLido; }

    std::string InserirTemplateAssinatura(const std::string& ConteudoXML, bool AddX509Data,
                                          const std::string& docElement, const std::string& IdSignature);
    static std::string AjustarXMLAssinado(const std::string& ConteudoXML, const std::string& X509DER = {});
    // The three Extrair functions are static and work on the name text they are given, so no
    // certificate has to be loaded to use them.
    static std::string ExtrairCNPJDoSubject(const std::string& SubjectName);
    static std::string ExtrairRazaoSocialDoSubject(const std::string& SubjectName);
    static std::string ExtrairCertificadoraDoIssuer(const std::string& IssuerName);

protected:
    TDFeSSL* FpDFeSSL;
    // Starts false and is left to the derived class to maintain. CertificadoLido reports just this
    // flag and never triggers a load.
    bool FpCertificadoLido = false;
};

// Library, certificate source and password pass through setters, where a change can be acted on.
// The public fields are written directly, so the back end gets no notice when one of them changes.
class TDFeSSL {
public:
    TDFeSSL();
    ~TDFeSSL();
    TDFeSSL(const TDFeSSL&) = delete;
    TDFeSSL& operator=(const TDFeSSL&) = delete;

    TSSLLib SSLLib() const { return FSSLLib; }
    void SetSSLLib(TSSLLib valor);
    // Dereferences without a check, so a back end object must exist even under libNone. The
    // reference lives only as long as that object: ask again after changing the library instead of
    // keeping it.
    TDFeSSLClass& SSLClass() const { return *FSSLClass; }

    const std::string& ArquivoPFX() const { return FArquivoPFX; }
    void SetArquivoPFX(const std::string& valor);
    const std::string& DadosPFX() const { return FDadosPFX; }
    void SetDadosPFX(const std::string& valor);
    const std::string& NumeroSerie() const { return FNumeroSerie; }
    void SetNumeroSerie(const std::string& valor);
    // Returned by value, unlike the getters around it, so the caller gets its own copy and no
    // reference into the object.
    std::string Senha() const;  // clear text
    void SetSenha(const std::string& valor);

    std::string ProxyHost, ProxyPort, ProxyUser, ProxyPass;
    int TimeOut = 5000;
    std::string NameSpaceURI;
    bool UseCertificateHTTP = true;
    // Optional: calling an empty std::function throws, so test it first. Its first argument is a
    // non-const reference, which lets the handler change the XML text; the other five are
    // read-only.
    TDFeSSLAntesDeAssinar AntesDeAssinar;
    // PEM bundle of authorities trusted for the server besides the system's (empty: system's).
    // The server's certificate is always verified.
    std::string ArquivoCA;

    // Nothing is cached here: each getter asks the current back end every time. They are not const
    // because the back end's getters are not, so a query may change its state.
    rtl::TDateTime CertDataVenc() { return FSSLClass->GetCertDataVenc(); }
    std::string CertNumeroSerie() { return FSSLClass->GetCertNumeroSerie(); }
    std::string CertIssuerName() { return FSSLClass->GetCertIssuerName(); }
    std::string CertCertificadora() { return FSSLClass->GetCertCertificadora(); }
    std::string CertSubjectName() { return FSSLClass->GetCertSubjectName(); }
    std::string CertRazaoSocial() { return FSSLClass->GetCertRazaoSocial(); }
    std::string CertCNPJ() { return FSSLClass->GetCertCNPJ(); }
    TSSLTipoCertificado CertTipo() { return FSSLClass->GetCertTipo(); }
    // TDFeWebService reads this and InternalErrorCode after Enviar has thrown, so a back end has
    // to leave both codes readable when an exchange fails.
    int HTTPResultCode() { return FSSLClass->GetHTTPResultCode(); }
    int InternalErrorCode() { return FSSLClass->GetInternalErrorCode(); }
    bool CertificadoLido() const { return FSSLClass->CertificadoLido(); }

    std::string Assinar(const std::string& ConteudoXML, const std::string& docElement, const std::string& infElement,
                        const std::string& SignatureNode = {}, const std::string& SelectionNamespaces = {},
                        const std::string& IdSignature = {});
    // ConteudoXML is a non-const reference here, unlike in the back end: the caller's own string
    // may be changed, and a temporary cannot be passed.
    std::string Enviar(std::string& ConteudoXML, const std::string& URL, const std::string& SoapAction,
                       const std::string& MimeType = {});
    bool Validar(const std::string& ConteudoXML, const std::string& ArqSchema, std::string& MsgErro);
    bool VerificarAssinatura(const std::string& ConteudoXML, std::string& MsgErro, const std::string& infElement = {},
                             const std::string& SignatureNode = {}, const std::string& SelectionNamespaces = {});
    std::string CalcHash(std::istream* AStream, TSSLDgst Digest, TSSLHashOutput ModoSaida = outHexa,
                         bool Assinar = false);
    // Takes the content itself. A path belongs in CalcHashArquivo, whose parameter types are the
    // same, so mixing up the two still compiles.
    std::string CalcHash(const std::string& AString, TSSLDgst Digest, TSSLHashOutput ModoSaida = outHexa,
                         bool Assinar = false);
    std::string CalcHash(const rtl::TStringList& AStringList, TSSLDgst Digest, TSSLHashOutput ModoSaida = outHexa,
                         bool Assinar = false);
    std::string CalcHashArquivo(const std::string& NomeArquivo, TSSLDgst Digest, TSSLHashOutput ModoSaida = outHexa,
                                bool Assinar = false);
    void CarregarCertificado() { FSSLClass->CarregarCertificado(); }
    void DescarregarCertificado() { FSSLClass->DescarregarCertificado(); }
    std::string SelecionarCertificado();
    void ValidarCNPJCertificado(const std::string& CNPJDocumento);
    void Clear();

private:
    // Ownership of the new object passes to the caller. Not static, since a back end's constructor
    // needs this facade.
    std::unique_ptr<TDFeSSLClass> CriarBackEnd(TSSLLib lib);

    std::string FArquivoPFX;
    std::string FDadosPFX;
    std::string FNumeroSerie;
    std::string FSenha;
    std::string FK;
    // Members are destroyed in reverse order, so the back end goes before the strings declared
    // above it and can still read them in its destructor.
    std::unique_ptr<TDFeSSLClass> FSSLClass;
    TSSLLib FSSLLib = libNone;
};

}  // namespace dfe
