#pragma once
// The current user's certificate store. It holds two kinds of certificate:
//  - A1: PKCS#12 files (".pfx", ".p12") in the store folder, each opened with its own password
//    setting;
//  - A3: every certificate on the PKCS#11 tokens of the modules the settings name; the private
//    key stays on the token and is used there (through libp11), never read out.
// The settings live in "certificados.ini" in the store folder:
//   [PKCS11]  Modulos=<module path>;<module path>...
//   [Senhas]  <file name>=<password>
// A settings file that holds passwords must be readable by its owner only (mode 0600, as ssh
// and pgpass ask); otherwise its passwords are ignored.
#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/SysUtils.h"

struct evp_pkey_st;
struct x509_st;

namespace certstore {

class TCertificado {
public:
    TCertificado();
    ~TCertificado();
    TCertificado(const TCertificado&);
    TCertificado& operator=(const TCertificado&);

    bool Vazio() const { return !F; }
    // Serial number in upper-case hexadecimal, most significant byte first.
    std::string NumeroSerie() const;
    // Names printed most specific part first ("CN=..., O=..., C=BR").
    std::string SubjectName() const;
    std::string IssuerName() const;
    rtl::TDateTime ValidFromDate() const;
    rtl::TDateTime ValidToDate() const;
    std::string DER() const;
    // True when the private key is on a hardware device (a PKCS#11 token).
    bool Hardware() const;
    // The file name (A1) or the token label (A3).
    std::string Origem() const;
    // Each extension formatted as text over several lines (CR LF); the other names of the
    // alternative subject name as "<oid>=<value bytes in hexadecimal, blank separated>".
    std::vector<std::string> ExtensoesFormatadas() const;
    x509_st* CertX509() const;  // owned by the certificate

    // A1: always; A3: once the token has accepted a PIN in this process.
    bool ChaveDisponivel() const;
    // Hands a PIN to the token (A3). False with the reason in `erro`. A PIN the token has
    // refused is not handed to it again in this process, so a wrong setting cannot lock it.
    bool DefinirPIN(const std::string& pin, std::string& erro);
    // The private key, or null when it is not available. A3: a handle to the key on the token.
    // Owned by the certificate.
    evp_pkey_st* ChavePrivada() const;

    // A certificate and its key read from PKCS#12 bytes; false when they do not open with `senha`.
    static bool DePFX(const std::string& dados, const std::string& senha, const std::string& origem,
                      TCertificado& certificado);

    struct Impl;
    explicit TCertificado(std::shared_ptr<Impl> impl);

private:
    std::shared_ptr<Impl> F;
};

class TLojaCertificados {
public:
    explicit TLojaCertificados(const std::string& pasta);
    ~TLojaCertificados();
    TLojaCertificados(const TLojaCertificados&) = delete;
    TLojaCertificados& operator=(const TLojaCertificados&) = delete;

    // The store of the current user, in PastaPadrao() until DefinirPasta.
    static TLojaCertificados& Usuario();
    // "$XDG_CONFIG_HOME/quendor/certificados/" (or "~/.config/quendor/certificados/").
    static std::string PastaPadrao();

    const std::string& Pasta() const { return FPasta; }
    // Another folder; the tokens are closed (certificates already handed out stay usable).
    void DefinirPasta(const std::string& pasta);

    // Every certificate, files in name order first, then the tokens in module order.
    std::vector<TCertificado> Certificados();
    // The first certificate whose serial number equals `numeroSerie` exactly.
    bool Localizar(const std::string& numeroSerie, TCertificado& certificado);
    // Why files or modules were left out by the last listing (no secret in them).
    const std::vector<std::string>& Avisos() const { return FAvisos; }

    // Settings (written to the settings file, mode 0600).
    void DefinirSenhaArquivo(const std::string& nomeArquivo, const std::string& senha);
    void DefinirModulos(const std::vector<std::string>& modulos);
    std::vector<std::string> Modulos() const;

    struct Modulo;

private:
    std::string ArquivoConfiguracao() const;
    std::shared_ptr<Modulo> AbrirModulo(const std::string& caminho);
    void ListarArquivos(std::vector<TCertificado>& r);
    void ListarTokens(std::vector<TCertificado>& r);

    std::string FPasta;
    std::vector<std::pair<std::string, std::shared_ptr<Modulo>>> FModulos;
    std::vector<std::string> FAvisos;
};

}  // namespace certstore
