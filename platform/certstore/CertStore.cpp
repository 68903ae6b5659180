/*
 * Lists the X.509 certificates a user holds in PKCS#12 files and on PKCS#11 tokens, and gives
 * access to their private keys. A listing first opens the files with passwords from the settings,
 * then walks the tokens of each configured module, and wraps each result in an Impl that copies of
 * a certificate share. A token certificate also holds its module, so the slot pointer it uses
 * stays valid after the store lets go. Its key can be had only after DefinirPIN has logged in to
 * the token. Calls on a module's slots are serialized by that module's mutex, while refused PINs
 * are remembered across modules.
 */
#include "platform/certstore/CertStore.h"

#include <dirent.h>
#include <libp11.h>
#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>

#include "platform/crypto/Digest.h"
#include "platform/ini/IniFiles.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/StrUtils.h"

namespace certstore {

namespace {

const char* const kArquivoConf = "certificados.ini";
// PKCS#11 return values the messages tell apart.
constexpr unsigned long kPinIncorreto = 0xA0;
constexpr unsigned long kPinTamanho = 0xA2;
constexpr unsigned long kPinBloqueado = 0xA4;

// Copies the bytes out, since BIO_get_mem_data only lends a pointer into the BIO; callers free the
// BIO right after this call.
std::string TextoBio(BIO* bio) {
    char* d = nullptr;
    const long n = BIO_get_mem_data(bio, &d);
    return std::string(d, static_cast<size_t>(n));
}

// Leaving ASN1_STRFLGS_ESC_MSB out of the RFC 2253 flags keeps accented letters as they are
// instead of turning them into backslash escapes.
std::string NomeImpresso(const X509_NAME* nome) {
    BIO* bio = BIO_new(BIO_s_mem());
    X509_NAME_print_ex(bio, nome, 0,
                       XN_FLAG_SEP_COMMA_PLUS | XN_FLAG_DN_REV | XN_FLAG_FN_SN |
                           (ASN1_STRFLGS_RFC2253 & ~ASN1_STRFLGS_ESC_MSB));
    std::string r = TextoBio(bio);
    BIO_free(bio);
    return r;
}

// Gives 0 for a missing or unparsable time. struct tm counts years from 1900 and months from 0, so
// tm_year 125 and tm_mon 0 become January 2025.
rtl::TDateTime Data(const ASN1_TIME* t) {
    struct tm tm {};
    if (!t || ASN1_TIME_to_tm(t, &tm) != 1) return 0;
    return rtl::EncodeDateTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, 0);
}

// Lower-case digits with a blank between bytes and none at the ends: the bytes 0x0C 0x41 give "0c
// 41", and no bytes give an empty string.
std::string HexBrancos(const unsigned char* d, size_t n) {
    static const char* const dig = "0123456789abcdef";
    std::string r;
    for (size_t i = 0; i < n; ++i) {
        if (i) r += ' ';
        r += dig[d[i] >> 4];
        r += dig[d[i] & 15];
    }
    return r;
}

// The last argument 1 asks for the dotted number even when OpenSSL knows a name for the object, so
// the text does not depend on its name table.
std::string Oid(const ASN1_OBJECT* o) {
    char buf[128];
    OBJ_obj2txt(buf, sizeof buf, o, 1);
    return buf;
}

// Entries are separated by CR LF. An extension that does not decode gives an empty string.
std::string FormatarNomesAlternativos(X509_EXTENSION* ext) {
    auto* nomes = static_cast<GENERAL_NAMES*>(X509V3_EXT_d2i(ext));
    if (!nomes) return {};
    std::string r;
    for (int i = 0; i < sk_GENERAL_NAME_num(nomes); ++i) {
        const GENERAL_NAME* g = sk_GENERAL_NAME_value(nomes, i);
        if (!r.empty()) r += "\r\n";
        if (g->type == GEN_OTHERNAME) {
            unsigned char* der = nullptr;
            // The value is encoded again as DER, so the hexadecimal text starts with the tag and
            // length: a UTF8String "AB" prints as "0c 02 41 42". With der null, OpenSSL allocates
            // the buffer, which is why it is freed below.
            const int n = i2d_ASN1_TYPE(g->d.otherName->value, &der);
            r += "Outro Nome:\r\n     " + Oid(g->d.otherName->type_id) + "=" +
                 (n > 0 ? HexBrancos(der, static_cast<size_t>(n)) : std::string{});
            OPENSSL_free(der);
        } else if (g->type == GEN_EMAIL || g->type == GEN_DNS || g->type == GEN_URI) {
            const char* rotulo = g->type == GEN_EMAIL ? "Nome RFC822=" : g->type == GEN_DNS ? "Nome DNS=" : "URL=";
            const ASN1_IA5STRING* s = g->d.ia5;
            // The length is passed explicitly, so the copy does not depend on a terminating zero
            // in the ASN.1 string.
            r += rotulo + std::string(reinterpret_cast<const char*>(ASN1_STRING_get0_data(s)),
                                      static_cast<size_t>(ASN1_STRING_length(s)));
        } else {
            r += "Outro tipo de nome";
        }
    }
    GENERAL_NAMES_free(nomes);
    return r;
}

std::string FormatarExtensao(X509_EXTENSION* ext) {
    // The alternative names return here because their text already has CR LF; the replacement at
    // the end would turn each "\r\n" into "\r\r\n".
    if (OBJ_obj2nid(X509_EXTENSION_get_object(ext)) == NID_subject_alt_name) return FormatarNomesAlternativos(ext);
    BIO* bio = BIO_new(BIO_s_mem());
    // With flags 0, OpenSSL reports failure for an extension it has no printer for, and the raw
    // bytes are then written in hexadecimal.
    if (X509V3_EXT_print(bio, ext, 0, 0) != 1) {
        const ASN1_OCTET_STRING* d = X509_EXTENSION_get_data(ext);
        BIO_puts(bio, HexBrancos(ASN1_STRING_get0_data(d), static_cast<size_t>(ASN1_STRING_length(d))).c_str());
    }
    std::string r = TextoBio(bio);
    BIO_free(bio);
    return rtl::StringReplace(r, "\n", "\r\n", rtl::rfReplaceAll);
}

// Tests the group and other permission bits: mode 0600 passes, 0640 does not. A file that cannot
// be examined counts as private, so a store without settings raises no warning.
bool SomenteDono(const std::string& arquivo) {
    struct stat st {};
    if (stat(arquivo.c_str(), &st) != 0) return true;
    return (st.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

// The folder is closed to other users before the text is written, because the file gets its own
// mode 0600 only after the write.
void GravarSomenteDono(const std::string& arquivo, const std::string& texto) {
    rtl::ForceDirectories(rtl::ExtractFileDir(arquivo));
    chmod(rtl::ExtractFileDir(arquivo).c_str(), 0700);
    rtl::WriteFileBytes(arquivo, texto);
    chmod(arquivo.c_str(), 0600);
}

// SHA-256 of the PIN each token refused, by module and token; kept for the whole process, also
// when a module is opened again.
std::mutex gMutexRecusados;
std::map<std::string, std::string> gRecusados;

// Expects an error from the OpenSSL queue, where libp11 stores the PKCS#11 return value as the
// reason code.
std::string TextoPIN(unsigned long erro) {
    switch (ERR_GET_REASON(erro)) {
        case kPinIncorreto: return "PIN incorreto";
        case kPinTamanho: return "PIN com tamanho inválido";
        case kPinBloqueado: return "PIN bloqueado";
        default: break;
    }
    return "O token recusou o PIN";
}

}  // namespace

// ---- a loaded PKCS#11 module, shared by its certificates ----

struct TLojaCertificados::Modulo {
    PKCS11_CTX* Ctx = nullptr;
    PKCS11_SLOT* Slots = nullptr;
    unsigned int NSlots = 0;
    // Held by the certificate methods and the token listing while they use the slots, since all
    // certificates of a module share them.
    std::mutex Mutex;

    // The order matters: the slots belong to the context and are released while the library is
    // still loaded. AbrirModulo sets both pointers to null when opening fails, so nothing is freed
    // twice.
    ~Modulo() {
        if (Slots) PKCS11_release_all_slots(Ctx, Slots, NSlots);
        if (Ctx) {
            PKCS11_CTX_unload(Ctx);
            PKCS11_CTX_free(Ctx);
        }
    }
};

struct TCertificado::Impl {
    ::X509* Cert = nullptr;
    EVP_PKEY* Chave = nullptr;  // A1: the key read from the file; A3: the token's handle, once logged in
    std::string Origem;
    // Computed once in NovoImpl, so that searching by serial number does not convert it again.
    std::string NumeroSerie;
    // A3
    std::shared_ptr<TLojaCertificados::Modulo> Modulo;
    PKCS11_SLOT* Slot = nullptr;
    std::string Id;  // CKA_ID shared by the certificate and its key on the token
    // Key into gRecusados. It is made of text rather than pointers, so it still matches after the
    // module has been closed and opened again.
    std::string IdToken;

    // The body runs before the members are destroyed, so a token key handle is freed while the
    // Modulo reference still keeps its library loaded.
    ~Impl() {
        EVP_PKEY_free(Chave);
        X509_free(Cert);
    }
    // Asks the token each time instead of remembering the login. Callers hold the module's mutex.
    // Without a slot, as for a file certificate, the answer is false.
    bool Logado() const {
        int r = 0;
        return Slot && PKCS11_is_logged_in(Slot, 0, &r) == 0 && r == 1;
    }
};

namespace {

// Going through BIGNUM drops the zero byte DER puts before a high first bit: the content bytes 00
// 9F 01 become 9F 01, giving "9F01".
std::string SerieDe(X509* cert) {
    BIGNUM* bn = ASN1_INTEGER_to_BN(X509_get0_serialNumber(cert), nullptr);
    std::string bytes(static_cast<size_t>(BN_num_bytes(bn)), '\0');
    BN_bn2bin(bn, reinterpret_cast<unsigned char*>(bytes.data()));
    BN_free(bn);
    return crypto::HexOf(bytes);
}

// Takes over the caller's reference to `cert`, which ~Impl frees; a caller that merely borrows the
// certificate must add a reference first.
std::shared_ptr<TCertificado::Impl> NovoImpl(X509* cert, const std::string& origem) {
    auto impl = std::make_shared<TCertificado::Impl>();
    impl->Cert = cert;
    impl->Origem = origem;
    impl->NumeroSerie = SerieDe(cert);
    return impl;
}

}  // namespace

// ---- certificate ----

TCertificado::TCertificado() = default;
TCertificado::~TCertificado() = default;
// Copies share one Impl, so a key handle obtained through one copy is there for the others too.
TCertificado::TCertificado(const TCertificado&) = default;
TCertificado& TCertificado::operator=(const TCertificado&) = default;
TCertificado::TCertificado(std::shared_ptr<Impl> impl) : F(std::move(impl)) {}

// On an empty certificate these accessors give an empty string, 0, false or null instead of
// failing.
std::string TCertificado::NumeroSerie() const { return F ? F->NumeroSerie : std::string{}; }
std::string TCertificado::SubjectName() const { return F ? NomeImpresso(X509_get_subject_name(F->Cert)) : ""; }
std::string TCertificado::IssuerName() const { return F ? NomeImpresso(X509_get_issuer_name(F->Cert)) : ""; }
rtl::TDateTime TCertificado::ValidFromDate() const { return F ? Data(X509_get0_notBefore(F->Cert)) : 0; }
rtl::TDateTime TCertificado::ValidToDate() const { return F ? Data(X509_get0_notAfter(F->Cert)) : 0; }
bool TCertificado::Hardware() const { return F && F->Modulo != nullptr; }
std::string TCertificado::Origem() const { return F ? F->Origem : std::string{}; }
x509_st* TCertificado::CertX509() const { return F ? F->Cert : nullptr; }

std::string TCertificado::DER() const {
    if (!F) return {};
    unsigned char* der = nullptr;
    const int n = i2d_X509(F->Cert, &der);
    // A failed encoding returns a negative length, which becomes 0 here and so yields an empty
    // string.
    std::string r(reinterpret_cast<char*>(der), static_cast<size_t>(std::max(n, 0)));
    OPENSSL_free(der);
    return r;
}

std::vector<std::string> TCertificado::ExtensoesFormatadas() const {
    std::vector<std::string> r;
    if (!F) return r;
    for (int i = 0; i < X509_get_ext_count(F->Cert); ++i) r.push_back(FormatarExtensao(X509_get_ext(F->Cert, i)));
    return r;
}

// On failure `certificado` is left untouched. A file with a certificate but no key still succeeds;
// ChaveDisponivel then reports false. Further certificates in the file are not kept.
bool TCertificado::DePFX(const std::string& dados, const std::string& senha, const std::string& origem,
                         TCertificado& certificado) {
    // The BIO reads straight from `dados` without copying, and is freed as soon as the structure
    // has been decoded.
    BIO* bio = BIO_new_mem_buf(dados.data(), static_cast<int>(dados.size()));
    PKCS12* p12 = d2i_PKCS12_bio(bio, nullptr);
    BIO_free(bio);
    EVP_PKEY* chave = nullptr;
    ::X509* cert = nullptr;
    const bool ok = p12 && PKCS12_parse(p12, senha.c_str(), &chave, &cert, nullptr) == 1 && cert;
    PKCS12_free(p12);
    // Clears what a wrong password or malformed data left in the thread's OpenSSL error queue, so
    // later code does not take it for its own error.
    ERR_clear_error();
    if (!ok) {
        EVP_PKEY_free(chave);
        X509_free(cert);
        return false;
    }
    auto impl = NovoImpl(cert, origem);
    impl->Chave = chave;
    certificado = TCertificado(impl);
    return true;
}

bool TCertificado::ChaveDisponivel() const {
    if (!F) return false;
    if (!F->Modulo) return F->Chave != nullptr;
    std::lock_guard<std::mutex> g(F->Modulo->Mutex);
    return F->Logado();
}

// Works in order: a file certificate succeeds at once, a token already logged in succeeds without
// looking at `pin`, a PIN that matches the remembered refusal fails locally, and only then is the
// token asked.
bool TCertificado::DefinirPIN(const std::string& pin, std::string& erro) {
    erro.clear();
    if (!F) {
        erro = "Certificado não carregado";
        return false;
    }
    if (!F->Modulo) return true;  // a file's key needs no PIN
    std::lock_guard<std::mutex> g(F->Modulo->Mutex);
    if (F->Logado()) return true;
    const std::string marca = crypto::SHA256Hex(pin);
    {
        // Taken while the module's mutex is held; keep that order elsewhere, or two threads could
        // block each other. The inner block releases it before the slow login.
        std::lock_guard<std::mutex> r(gMutexRecusados);
        auto recusado = gRecusados.find(F->IdToken);
        // If "1234" was refused, a second call with "1234" stops here and uses up none of the
        // token's remaining tries.
        if (recusado != gRecusados.end() && recusado->second == marca) {
            erro = "PIN incorreto (já recusado pelo token; não foi enviado novamente)";
            return false;
        }
    }
    // Empties the queue first, so that the error read after a failed login does not come from
    // earlier work.
    ERR_clear_error();
    PKCS11_open_session(F->Slot, 0);
    if (PKCS11_login(F->Slot, 0, pin.c_str()) != 0) {
        erro = TextoPIN(ERR_peek_last_error());
        ERR_clear_error();
        std::lock_guard<std::mutex> r(gMutexRecusados);
        gRecusados[F->IdToken] = marca;
        return false;
    }
    std::lock_guard<std::mutex> r(gMutexRecusados);
    gRecusados.erase(F->IdToken);
    return true;
}

evp_pkey_st* TCertificado::ChavePrivada() const {
    if (!F) return nullptr;
    if (!F->Modulo) return F->Chave;
    std::lock_guard<std::mutex> g(F->Modulo->Mutex);
    // The key is looked up on the first call after login and then kept in the shared Impl. It is
    // matched by CKA_ID, because a token may hold several keys. The array from libp11 belongs to
    // the token and is not freed here.
    if (!F->Chave && F->Logado()) {
        PKCS11_KEY* chaves = nullptr;
        unsigned int n = 0;
        if (PKCS11_enumerate_keys(F->Slot->token, &chaves, &n) == 0) {
            for (unsigned int i = 0; i < n && !F->Chave; ++i)
                if (chaves[i].isPrivate &&
                    std::string(reinterpret_cast<const char*>(chaves[i].id), chaves[i].id_len) == F->Id)
                    F->Chave = PKCS11_get_private_key(&chaves[i]);
        }
        ERR_clear_error();
    }
    // The login is checked again, so a handle found earlier is withheld once the token is no
    // longer logged in.
    return F->Logado() ? F->Chave : nullptr;
}

// ---- store ----

TLojaCertificados::TLojaCertificados(const std::string& pasta) : FPasta(rtl::IncludeTrailingPathDelimiter(pasta)) {}
TLojaCertificados::~TLojaCertificados() = default;

TLojaCertificados& TLojaCertificados::Usuario() {
    // Built on the first call, so the environment is read once; later changes to it do not move
    // the store.
    static TLojaCertificados loja(PastaPadrao());
    return loja;
}

// A variable that is set but empty counts as unset. With neither variable usable, the temporary
// folder serves as the base.
std::string TLojaCertificados::PastaPadrao() {
    std::string base;
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x) {
        base = x;
    } else if (const char* h = std::getenv("HOME"); h && *h) {
        base = std::string(h) + "/.config";
    } else {
        base = rtl::ExcludeTrailingPathDelimiter(rtl::GetTempDir());
    }
    return rtl::IncludeTrailingPathDelimiter(base) + "quendor/certificados/";
}

void TLojaCertificados::DefinirPasta(const std::string& pasta) {
    FPasta = rtl::IncludeTrailingPathDelimiter(pasta);
    // Drops just the store's references: a module still used by a certificate stays loaded until
    // the last such certificate is gone.
    FModulos.clear();
}

std::string TLojaCertificados::ArquivoConfiguracao() const { return FPasta + kArquivoConf; }

// Reads the settings file on each call, so edits take effect at the next listing. Blank parts are
// dropped: "a.so; ;b.so" gives "a.so" and "b.so".
std::vector<std::string> TLojaCertificados::Modulos() const {
    ini::TMemIniFile conf(ArquivoConfiguracao(), rtl::TCodePage::UTF8);
    std::vector<std::string> r;
    for (const std::string& m : rtl::SplitString(conf.ReadString("PKCS11", "Modulos", ""), ";"))
        if (!rtl::Trim(m).empty()) r.push_back(rtl::Trim(m));
    return r;
}

// The current settings are loaded first, so rewriting the whole file keeps the passwords section.
// A path must not contain ";", which separates the entries.
void TLojaCertificados::DefinirModulos(const std::vector<std::string>& modulos) {
    ini::TMemIniFile conf(ArquivoConfiguracao(), rtl::TCodePage::UTF8);
    std::string v;
    for (const std::string& m : modulos) v += (v.empty() ? "" : ";") + m;
    conf.WriteString("PKCS11", "Modulos", v);
    GravarSomenteDono(ArquivoConfiguracao(), conf.GetText());
}

// `nomeArquivo` must be the bare name as it stands in the folder, because ListarArquivos looks the
// password up under that name.
void TLojaCertificados::DefinirSenhaArquivo(const std::string& nomeArquivo, const std::string& senha) {
    ini::TMemIniFile conf(ArquivoConfiguracao(), rtl::TCodePage::UTF8);
    conf.WriteString("Senhas", nomeArquivo, senha);
    GravarSomenteDono(ArquivoConfiguracao(), conf.GetText());
}

std::vector<TCertificado> TLojaCertificados::Certificados() {
    FAvisos.clear();
    std::vector<TCertificado> r;
    ListarArquivos(r);
    ListarTokens(r);
    return r;
}

// Runs a complete listing, which also replaces the warnings. The comparison is case-sensitive, and
// when a file and a token share a serial number the file wins, being listed first. Without a match
// `certificado` becomes empty.
bool TLojaCertificados::Localizar(const std::string& numeroSerie, TCertificado& certificado) {
    for (const TCertificado& c : Certificados())
        if (c.NumeroSerie() == numeroSerie) {
            certificado = c;
            return true;
        }
    certificado = TCertificado();
    return false;
}

void TLojaCertificados::ListarArquivos(std::vector<TCertificado>& r) {
    std::vector<std::string> nomes;
    if (DIR* d = opendir(FPasta.c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string nome = e->d_name;
            const std::string ext = rtl::LowerCase(rtl::ExtractFileExt(nome));
            if (ext == ".pfx" || ext == ".p12") nomes.push_back(nome);
        }
        closedir(d);
    }
    // Returning before the settings are read means that a folder without certificate files gives
    // no warning about their permissions.
    if (nomes.empty()) return;
    // readdir promises no order, so sorting keeps the listing, and thus the first match in
    // Localizar, stable.
    std::sort(nomes.begin(), nomes.end());
    const std::string arqConf = ArquivoConfiguracao();
    ini::TMemIniFile conf(arqConf, rtl::TCodePage::UTF8);
    const bool senhasValidas = SomenteDono(arqConf);
    if (!senhasValidas)
        FAvisos.push_back("O arquivo " + arqConf +
                          " pode ser lido por outros usuários: as senhas dele foram ignoradas (use chmod 600)");
    for (const std::string& nome : nomes) {
        const std::string senha = senhasValidas ? conf.ReadString("Senhas", nome, "") : std::string{};
        std::string dados;
        try {
            dados = rtl::ReadFileBytes(FPasta + nome);
        } catch (const rtl::Exception&) {
            FAvisos.push_back("Não foi possível ler o arquivo " + nome);
            // One unreadable file is reported and skipped; the rest are still listed.
            continue;
        }
        TCertificado c;
        if (!TCertificado::DePFX(dados, senha, nome, c)) {
            FAvisos.push_back("Não foi possível abrir o arquivo " + nome + " (senha ausente ou errada)");
            continue;
        }
        r.push_back(c);
    }
}

namespace {
// Locks the module's mutex itself, so the caller must not hold it: std::mutex is not recursive.
bool AlgumTokenLogado(TLojaCertificados::Modulo& m) {
    std::lock_guard<std::mutex> g(m.Mutex);
    for (unsigned int i = 0; i < m.NSlots; ++i) {
        int r = 0;
        if (m.Slots[i].token && PKCS11_is_logged_in(&m.Slots[i], 0, &r) == 0 && r == 1) return true;
    }
    return false;
}
}  // namespace

std::shared_ptr<TLojaCertificados::Modulo> TLojaCertificados::AbrirModulo(const std::string& caminho) {
    for (auto it = FModulos.begin(); it != FModulos.end(); ++it) {
        if (it->first != caminho) continue;
        // Kept while a certificate of it is in use or a token holds a PIN; otherwise opened
        // again, so that a token inserted meanwhile is seen.
        if (it->second.use_count() > 1 || AlgumTokenLogado(*it->second)) return it->second;
        // Destroys the last reference, which unloads the old module before the same path is loaded
        // below. The loop must end here, as the iterator is no longer valid.
        FModulos.erase(it);
        break;
    }
    auto m = std::make_shared<Modulo>();
    m->Ctx = PKCS11_CTX_new();
    if (!m->Ctx || PKCS11_CTX_load(m->Ctx, caminho.c_str()) != 0 ||
        PKCS11_enumerate_slots(m->Ctx, &m->Slots, &m->NSlots) != 0) {
        ERR_clear_error();
        if (m->Ctx && m->Slots) PKCS11_release_all_slots(m->Ctx, m->Slots, m->NSlots);
        m->Slots = nullptr;
        if (m->Ctx) PKCS11_CTX_free(m->Ctx);
        m->Ctx = nullptr;
        return nullptr;  // not remembered: the next listing tries again
    }
    FModulos.emplace_back(caminho, m);
    return m;
}

void TLojaCertificados::ListarTokens(std::vector<TCertificado>& r) {
    for (const std::string& caminho : Modulos()) {
        std::shared_ptr<Modulo> m = AbrirModulo(caminho);
        if (!m) {
            FAvisos.push_back("Não foi possível carregar o módulo PKCS#11 " + caminho);
            continue;
        }
        // Locked only after AbrirModulo, which may take the same mutex. As `m` is declared first,
        // the lock is released before the module reference goes.
        std::lock_guard<std::mutex> g(m->Mutex);
        for (unsigned int i = 0; i < m->NSlots; ++i) {
            PKCS11_SLOT* slot = &m->Slots[i];
            // Skips empty slots and tokens that have not been initialized.
            if (!slot->token || !slot->token->initialized) continue;
            PKCS11_CERT* certs = nullptr;
            unsigned int n = 0;
            if (PKCS11_enumerate_certs(slot->token, &certs, &n) != 0) {
                ERR_clear_error();
                continue;
            }
            for (unsigned int k = 0; k < n; ++k) {
                if (!certs[k].x509) continue;
                // libp11 keeps its own reference to the certificate, so one is added for ~Impl to
                // free.
                X509_up_ref(certs[k].x509);
                auto impl = NovoImpl(certs[k].x509, rtl::Trim(slot->token->label));
                // Keeps the module, and with it the slot array, alive as long as the certificate,
                // which makes the raw Slot pointer below valid.
                impl->Modulo = m;
                impl->Slot = slot;
                impl->Id.assign(reinterpret_cast<const char*>(certs[k].id), certs[k].id_len);
                impl->IdToken = caminho + "|" + slot->token->label + "|" + slot->token->serialnr;
                r.emplace_back(impl);
            }
        }
    }
}

}  // namespace certstore
