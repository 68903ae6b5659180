// The certificate-store back ends: an ICP-style certificate (CNPJ in the alternative subject
// name) as a PKCS#12 file of the store folder (A1) and imported with its key into a SoftHSM2
// token initialised in a temporary folder (A3); signatures checked by the xmlsec1 program,
// exchanges against the local HTTPS server that demands a client certificate.
#include <dlfcn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <p11-kit/pkcs11.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>

#include "dfe/BrioDFeCapicom.h"
#include "dfe/BrioDFeCapicomDelphiSoap.h"
#include "dfe/BrioDFeException.h"
#include "dfe/BrioDFeSSL.h"
#include "dfe/BrioHTTPReqResp.h"
#include "platform/certstore/CertStore.h"
#include "platform/crypto/Digest.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/StrUtils.h"
#include "tests/dfe/DFeTestSupport.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TempDir.h"

using namespace dfe;
using dfeteste::Cred;
using dfeteste::Mensagem;

namespace {

const char* const kModulo = "/usr/lib/softhsm/libsofthsm2.so";
// The login in Sessao passes a fixed length of 4, so a longer or shorter PIN needs a change there
// too.
const char* const kPIN = "4321";
const char* const kSenhaArquivo = "senha-do-arquivo";
// The serial number 0x5A6B7C that Cert() issues, written as the certificate properties report it.
// The two have to change together.
const char* const kSerie = "5A6B7C";

// An end-user certificate of the test authority with the CNPJ where ICP-Brasil puts it.
struct CertICP {
    // The private key and the certificate as PEM, with the same certificate also as DER, the form
    // that goes into the token and the signed XML.
    std::string chavePem, der, pem;
    // Rebuilds OpenSSL objects from the stored texts and packs key and certificate into one
    // PKCS#12 blob under the given password. The zero arguments leave algorithms and iteration
    // counts to the library defaults. The result is copied into a string before the buffer is
    // released.
    std::string PFX(const std::string& senha) const {
        BIO* b = BIO_new_mem_buf(chavePem.data(), static_cast<int>(chavePem.size()));
        EVP_PKEY* k = PEM_read_bio_PrivateKey(b, nullptr, nullptr, nullptr);
        BIO_free(b);
        // d2i_X509 moves the pointer it is given past the parsed bytes, so it works on a separate
        // pointer variable.
        const unsigned char* p = reinterpret_cast<const unsigned char*>(der.data());
        X509* c = d2i_X509(nullptr, &p, static_cast<long>(der.size()));
        PKCS12* p12 = PKCS12_create(senha.c_str(), "posto", k, c, nullptr, 0, 0, 0, 0, 0);
        unsigned char* out = nullptr;
        const int n = i2d_PKCS12(p12, &out);
        std::string r(reinterpret_cast<char*>(out), static_cast<size_t>(n));
        OPENSSL_free(out);
        PKCS12_free(p12);
        X509_free(c);
        EVP_PKEY_free(k);
        return r;
    }
};

// Built once on first use and shared by the tests, so the key and certificate in the store file,
// in the token and in the comparisons are the same. The certificate is issued by the test
// authority, gets its extension added, and is then signed a second time.
const CertICP& Cert() {
    static const CertICP c = [] {
        const sim::TCertificadoTeste base =
            sim::TCertificadoTeste::Gerar(Cred().ac, "POSTO TESTE LTDA:58716523000119", false, 30, 0x5A6B7C);
        BIO* b = BIO_new_mem_buf(base.CertificadoPem.data(), -1);
        X509* x = PEM_read_bio_X509(b, nullptr, nullptr, nullptr);
        BIO_free(b);
        b = BIO_new_mem_buf(Cred().ac.ChavePem.data(), -1);
        EVP_PKEY* chaveAC = PEM_read_bio_PrivateKey(b, nullptr, nullptr, nullptr);
        BIO_free(b);
        X509V3_CTX ctx;
        X509V3_set_ctx_nodb(&ctx);
        // The certificate itself is given as the subject and no issuer is needed, since the
        // extension is built from literal text alone.
        X509V3_set_ctx(&ctx, nullptr, x, nullptr, nullptr, 0);
        // Two otherName entries are added. The one under 2.16.76.1.3.3 holds the CNPJ that the
        // back end should find; the one under 2.16.76.1.3.4 holds other digits and must not be
        // taken for it.
        X509_EXTENSION* ext = X509V3_EXT_conf_nid(
            nullptr, &ctx, NID_subject_alt_name,
            "email:posto@teste.com.br,otherName:2.16.76.1.3.4;OCTETSTRING:0101197012345678909,"
            "otherName:2.16.76.1.3.3;OCTETSTRING:58716523000119");
        // The certificate keeps a copy of the extension, so the original is freed right after.
        X509_add_ext(x, ext, -1);
        X509_EXTENSION_free(ext);
        // Adding an extension changes the signed content, so the authority's first signature no
        // longer matches. Without this second signing the chain check by xmlsec1 or the HTTPS
        // server would fail.
        X509_sign(x, chaveAC, EVP_sha256());
        CertICP r;
        r.chavePem = base.ChavePem;
        unsigned char* der = nullptr;
        const int n = i2d_X509(x, &der);
        r.der.assign(reinterpret_cast<char*>(der), static_cast<size_t>(n));
        OPENSSL_free(der);
        b = BIO_new(BIO_s_mem());
        PEM_write_bio_X509(b, x);
        char* d = nullptr;
        // The pointer refers to memory owned by the BIO, so the text is copied before BIO_free.
        const long tam = BIO_get_mem_data(b, &d);
        r.pem.assign(d, static_cast<size_t>(tam));
        BIO_free(b);
        X509_free(x);
        EVP_PKEY_free(chaveAC);
        return r;
    }();
    return c;
}

// A SoftHSM2 token in a folder of its own, reached through the raw PKCS#11 interface.
class TokenSoftHSM {
public:
    // Writes a configuration that points SoftHSM2 at this folder and, when comToken is true,
    // initialises a token there with the user PIN. With false the module loads but offers no
    // initialised token, the case of a reader without a card.
    TokenSoftHSM(const std::string& pasta, bool comToken) {
        rtl::ForceDirectories(pasta + "tokens");
        const std::string conf = pasta + "softhsm2.conf";
        rtl::WriteFileBytes(conf, "directories.tokendir = " + pasta + "tokens\nobjectstore.backend = file\nlog.level = ERROR\n");
        // The module reads this variable when it initialises, so it is set before softhsm2-util
        // runs or the module is loaded.
        setenv("SOFTHSM2_CONF", conf.c_str(), 1);
        if (comToken) {
            const std::string cmd = "softhsm2-util --init-token --free --label 'TOKEN TESTE' --pin " + std::string(kPIN) +
                                    " --so-pin 87654321 >/dev/null 2>&1";
            EXPECT_EQ(0, std::system(cmd.c_str()));
        }
    }

    // Key (sensitive, not extractable, as on a real token) and certificate under one id.
    void Importar(const CertICP& c) {
        Sessao([&](CK_FUNCTION_LIST_PTR f, CK_SESSION_HANDLE s) {
            BIO* b = BIO_new_mem_buf(c.chavePem.data(), static_cast<int>(c.chavePem.size()));
            EVP_PKEY* k = PEM_read_bio_PrivateKey(b, nullptr, nullptr, nullptr);
            BIO_free(b);
            // The order matters: entry i here supplies the value for entry i of partes further
            // down. A swapped pair would store a wrong key.
            const char* nomes[] = {OSSL_PKEY_PARAM_RSA_N, OSSL_PKEY_PARAM_RSA_E, OSSL_PKEY_PARAM_RSA_D,
                                   OSSL_PKEY_PARAM_RSA_FACTOR1, OSSL_PKEY_PARAM_RSA_FACTOR2,
                                   OSSL_PKEY_PARAM_RSA_EXPONENT1, OSSL_PKEY_PARAM_RSA_EXPONENT2,
                                   OSSL_PKEY_PARAM_RSA_COEFFICIENT1};
            std::vector<std::string> v;
            for (const char* n : nomes) {
                BIGNUM* bn = nullptr;
                EVP_PKEY_get_bn_param(k, n, &bn);
                // Sized to the exact byte length, since BN_bn2bin writes the big-endian form
                // without padding, which is how PKCS#11 expects its big integers.
                std::string bytes(static_cast<size_t>(BN_num_bytes(bn)), '\0');
                BN_bn2bin(bn, reinterpret_cast<unsigned char*>(bytes.data()));
                BN_free(bn);
                v.push_back(bytes);
            }
            EVP_PKEY_free(k);
            CK_OBJECT_CLASS classe = CKO_PRIVATE_KEY;
            CK_KEY_TYPE tipo = CKK_RSA;
            CK_BBOOL sim = CK_TRUE, nao = CK_FALSE;
            // Key and certificate carry the same id, which is how software pairs the two objects
            // on a token.
            unsigned char id = 7;
            char rotulo[] = "posto";
            // An attribute holds only a pointer and a length, so the variables behind it must stay
            // alive until C_CreateObject returns.
            auto A = [](CK_ATTRIBUTE_TYPE t, const void* p, size_t n) {
                return CK_ATTRIBUTE{t, const_cast<void*>(p), static_cast<CK_ULONG>(n)};
            };
            std::vector<CK_ATTRIBUTE> chave = {
                A(CKA_CLASS, &classe, sizeof classe), A(CKA_KEY_TYPE, &tipo, sizeof tipo), A(CKA_TOKEN, &sim, 1),
                A(CKA_PRIVATE, &sim, 1), A(CKA_SENSITIVE, &sim, 1), A(CKA_EXTRACTABLE, &nao, 1),
                A(CKA_SIGN, &sim, 1), A(CKA_ID, &id, 1), A(CKA_LABEL, rotulo, 5)};
            const CK_ATTRIBUTE_TYPE partes[] = {CKA_MODULUS, CKA_PUBLIC_EXPONENT, CKA_PRIVATE_EXPONENT, CKA_PRIME_1,
                                                CKA_PRIME_2, CKA_EXPONENT_1, CKA_EXPONENT_2, CKA_COEFFICIENT};
            for (size_t i = 0; i < 8; ++i) chave.push_back(A(partes[i], v[i].data(), v[i].size()));
            CK_OBJECT_HANDLE h;
            ASSERT_EQ(CKR_OK, f->C_CreateObject(s, chave.data(), static_cast<CK_ULONG>(chave.size()), &h));
            const unsigned char* pc = reinterpret_cast<const unsigned char*>(c.der.data());
            X509* x = d2i_X509(nullptr, &pc, static_cast<long>(c.der.size()));
            unsigned char* sujeito = nullptr;
            const int nSujeito = i2d_X509_NAME(X509_get_subject_name(x), &sujeito);
            X509_free(x);
            CK_OBJECT_CLASS cc = CKO_CERTIFICATE;
            CK_CERTIFICATE_TYPE ct = CKC_X_509;
            // The certificate is not marked private, so it can be listed without a login; the key
            // is private and needs the PIN.
            std::vector<CK_ATTRIBUTE> cert = {A(CKA_CLASS, &cc, sizeof cc), A(CKA_CERTIFICATE_TYPE, &ct, sizeof ct),
                                              A(CKA_TOKEN, &sim, 1), A(CKA_PRIVATE, &nao, 1),
                                              A(CKA_ID, &id, 1), A(CKA_LABEL, rotulo, 5),
                                              A(CKA_SUBJECT, sujeito, static_cast<size_t>(nSujeito)),
                                              A(CKA_VALUE, c.der.data(), c.der.size())};
            const CK_RV rv = f->C_CreateObject(s, cert.data(), static_cast<CK_ULONG>(cert.size()), &h);
            // Released before the assertion, because a failed ASSERT_EQ returns from the callback
            // at once and would leave the buffer behind.
            OPENSSL_free(sujeito);
            ASSERT_EQ(CKR_OK, rv);
        });
    }

    // What the token answers when asked for the private exponent of its key.
    CK_RV LerExpoentePrivado() {
        CK_RV rv = CKR_GENERAL_ERROR;
        Sessao([&](CK_FUNCTION_LIST_PTR f, CK_SESSION_HANDLE s) {
            CK_OBJECT_CLASS classe = CKO_PRIVATE_KEY;
            CK_ATTRIBUTE t = {CKA_CLASS, &classe, sizeof classe};
            CK_OBJECT_HANDLE o = 0;
            CK_ULONG n = 0;
            f->C_FindObjectsInit(s, &t, 1);
            f->C_FindObjects(s, &o, 1, &n);
            f->C_FindObjectsFinal(s);
            ASSERT_EQ(1u, n);
            unsigned char buf[1024];
            CK_ATTRIBUTE d = {CKA_PRIVATE_EXPONENT, buf, sizeof buf};
            rv = f->C_GetAttributeValue(s, o, &d, 1);
        });
        return rv;
    }

private:
    // Loads the module, opens a logged-in read-write session on the first slot with a token, runs
    // the callback and undoes the steps in reverse. It undoes only what it did itself, because the
    // certificate store may be using the same module in this process.
    template <class F>
    void Sessao(F corpo) {
        void* lib = dlopen(kModulo, RTLD_NOW);
        ASSERT_NE(nullptr, lib);
        auto lista = reinterpret_cast<CK_C_GetFunctionList>(dlsym(lib, "C_GetFunctionList"));
        CK_FUNCTION_LIST_PTR f = nullptr;
        lista(&f);
        const CK_RV init = f->C_Initialize(nullptr);  // the store may hold the module already
        CK_SLOT_ID slots[4];
        CK_ULONG n = 4;
        f->C_GetSlotList(CK_TRUE, slots, &n);
        CK_SESSION_HANDLE s = 0;
        ASSERT_EQ(CKR_OK, f->C_OpenSession(slots[0], CKF_SERIAL_SESSION | CKF_RW_SESSION, nullptr, nullptr, &s));
        const CK_RV login = f->C_Login(s, CKU_USER, reinterpret_cast<CK_UTF8CHAR_PTR>(const_cast<char*>(kPIN)), 4);
        // Login state in PKCS#11 belongs to the whole application, so the store may already have
        // logged in. Logging out in that case would also end the login for its sessions, hence the
        // condition on C_Logout below.
        ASSERT_TRUE(login == CKR_OK || login == CKR_USER_ALREADY_LOGGED_IN);
        corpo(f, s);
        if (login == CKR_OK) f->C_Logout(s);
        f->C_CloseSession(s);
        // Finalising a module that someone else initialised would invalidate their sessions, so
        // this runs only when the C_Initialize above succeeded.
        if (init == CKR_OK) f->C_Finalize(nullptr);
        dlclose(lib);
    }
};

// Loads a sample NFC-e, removes the whitespace between tags and cuts out an existing signature, so
// the tests sign an unsigned document. The folder comes from an environment variable, with a fixed
// path when it is not set.
std::string NFCe() {
    const std::string bruto = rtl::ReadFileBytes(std::string(std::getenv("QUENDOR_SHARED_DIR") ? std::getenv("QUENDOR_SHARED_DIR") : "/work/shared") +
                                                 "/oracles/nfe-samples/nfce_sem_qrcode.xml");
    std::string xml = std::regex_replace(bruto, std::regex(">\\s+<"), "><");
    const size_t sig = xml.find("<Signature");
    // The 12 is the length of "</Signature>", so the closing tag goes too.
    if (sig != std::string::npos) xml.erase(sig, xml.find("</Signature>") + 12 - sig);
    return xml;
}

// Gives each test an empty certificate folder and a forgotten PIN list, with helpers that put the
// certificate in a file or a token and build a configured TDFeSSL. The certificate store is one
// object per process, so its folder and PINs would otherwise carry over between tests.
class Loja : public ::testing::Test {
protected:
    void SetUp() override {
        pasta = tmp.Path() + "certificados/";
        rtl::ForceDirectories(pasta);
        certstore::TLojaCertificados::Usuario().DefinirPasta(pasta);
        // A PIN remembered from an earlier test would keep the dialog from appearing and change
        // what the PIN tests count.
        LimparPINCertificadosA3();
        rtl::WriteFileBytes(tmp.File("ac.pem"), Cred().ac.CertificadoPem);
    }
    void TearDown() override {
        // The SSL object goes first, as it may still hold a key that lives on the token that the
        // next line closes.
        ssl.reset();
        certstore::TLojaCertificados::Usuario().DefinirPasta(tmp.Path() + "vazia/");  // closes the token
    }
    // Puts the certificate in the store as an A1 file and registers its password; without that the
    // store could not open the file.
    void ArquivoNaLoja() {
        rtl::WriteFileBytes(pasta + "posto.pfx", Cert().PFX(kSenhaArquivo));
        certstore::TLojaCertificados::Usuario().DefinirSenhaArquivo("posto.pfx", kSenhaArquivo);
    }
    // Creates the token folder and then tells the store which module to load, in that order so
    // that the configuration exists before the module is used. The token starts without a
    // certificate; Importar adds it.
    TokenSoftHSM& Token(bool comToken = true) {
        token = std::make_unique<TokenSoftHSM>(tmp.Path() + "hsm/", comToken);
        certstore::TLojaCertificados::Usuario().DefinirModulos({kModulo});
        return *token;
    }
    // Each call replaces the previous object, so a reference returned earlier is no longer valid
    // afterwards.
    TDFeSSL& SSL(TSSLLib lib = libCapicomDelphiSoap, const std::string& senha = {}) {
        ssl = std::make_unique<TDFeSSL>();
        ssl->SetSSLLib(lib);
        // The serial number is given in lower case with spaces, while the tests expect "5A6B7C";
        // the lookup must therefore ignore case and spacing.
        ssl->SetNumeroSerie("5a 6b 7c");
        ssl->SetSenha(senha);
        ssl->ArquivoCA = tmp.File("ac.pem");
        ssl->TimeOut = 3000;
        return *ssl;
    }
    // xmlsec1's own verdict on a signed NFC-e, the certificate trusted through the test authority.
    int Xmlsec1(const std::string& xml) {
        const std::string arq = tmp.Write("assinado.xml", xml);
        // The Id attribute of infNFe has to be declared by hand, because without a DTD xmlsec1
        // does not know it as an identifier and could not resolve the "#NFe..." reference. An exit
        // status of 0 means the signature verified.
        const std::string cmd = "xmlsec1 --verify --trusted-pem " + tmp.File("ac.pem") +
                                " --id-attr:Id infNFe " + arq + " >/dev/null 2>&1";
        return std::system(cmd.c_str());
    }
    testsupport::TempDir tmp;
    std::string pasta;
    std::unique_ptr<TokenSoftHSM> token;
    std::unique_ptr<TDFeSSL> ssl;
};

TEST_F(Loja, A1FileOfTheStoreFoundBySerialNumberSignsAnNfce) {
    ArquivoNaLoja();
    TDFeSSL& s = SSL();
    EXPECT_EQ(kSerie, s.CertNumeroSerie());
    EXPECT_EQ("58716523000119", s.CertCNPJ());
    // The common name joins company name and CNPJ with a colon; only the part before it is the
    // company name.
    EXPECT_EQ("POSTO TESTE LTDA", s.CertRazaoSocial());
    EXPECT_EQ("AC TESTE", s.CertCertificadora());
    EXPECT_EQ(tpcA1, s.CertTipo());
    // The certificate is issued for 30 days. TDateTime counts in days, so the tolerance is one
    // day.
    EXPECT_NEAR(rtl::Now() + 30, s.CertDataVenc(), 1.0);
    EXPECT_EQ(0u, s.CertSubjectName().find("CN=POSTO TESTE LTDA:58716523000119"));

    const std::string assinado = s.Assinar(NFCe(), "NFe", "infNFe");
    EXPECT_NE(std::string::npos, assinado.find("<Reference URI=\"#NFe29181033657677000156650010001654399001654399\">"));
    EXPECT_NE(std::string::npos, assinado.find("<X509Certificate>" + crypto::Base64Encode(Cert().der) + "</X509Certificate>"));
    EXPECT_EQ(0, Xmlsec1(assinado));
    std::string msg;
    EXPECT_TRUE(s.VerificarAssinatura(assinado, msg)) << msg;

    // signed again in its own signature element, still one certificate
    const std::string deNovo = s.Assinar(assinado, "NFe", "infNFe");
    // First and last position are equal when the text occurs at most once, and the successful
    // xmlsec1 run below shows that a signature is there. Together they prove that signing again
    // replaced the old signature instead of adding one.
    EXPECT_EQ(deNovo.find("<Signature "), deNovo.rfind("<Signature "));
    EXPECT_EQ(deNovo.find("<X509Certificate>"), deNovo.rfind("<X509Certificate>"));
    EXPECT_EQ(0, Xmlsec1(deNovo));

    std::string adulterado = assinado;
    // Changes one digit of the signed number and keeps the XML well-formed, so the digest is what
    // fails. The 12 covers "<nNF>", six digits and "<".
    adulterado.replace(adulterado.find("<nNF>165439<"), 12, "<nNF>165438<");
    EXPECT_FALSE(s.VerificarAssinatura(adulterado, msg));
    EXPECT_EQ("Erro ao verificar assinatura do arquivo: assinatura inválida", msg);
    EXPECT_NE(0, Xmlsec1(adulterado));
}

TEST_F(Loja, ValidationAndSignatureMessages) {
    ArquivoNaLoja();
    TDFeSSL& s = SSL(libCapicom);
    const std::string assinado = s.Assinar(dfeteste::kInut, "inutNFe", "infInut");
    std::string msg;
    EXPECT_TRUE(s.Validar(assinado, dfeteste::PastaSchemas() + "inutNFe_v3.10.xsd", msg)) << msg;
    EXPECT_FALSE(s.Validar(rtl::StringReplace(assinado, "<ano>17</ano>", "<ano>x</ano>", rtl::rfReplaceAll),
                           dfeteste::PastaSchemas() + "inutNFe_v3.10.xsd", msg));
    EXPECT_NE(std::string::npos, msg.find("ano")) << msg;
    EXPECT_FALSE(s.Validar("<inutNFe><a></inutNFe>", dfeteste::PastaSchemas() + "inutNFe_v3.10.xsd", msg));
    EXPECT_EQ(0u, msg.find("Não foi possível carregar o arquivo.\r\nErr: ")) << msg;
    EXPECT_NE(std::string::npos, msg.find(", Lin: 1, Pos: ")) << msg;

    // The rows fail one step later each time, except the last: XML that does not parse, a document
    // without a signature, and key data without X509Data. The last renames the closing tags only,
    // which breaks the XML and brings back the first message.
    const struct {
        std::string xml, no, mensagem;
    } casos[] = {
        {"<a>", "", "Não foi possível carregar o arquivo."},
        {dfeteste::kInut, "", "Não foi possível carregar ou ler a assinatura (.//ds:Signature)"},
        {rtl::StringReplace(assinado, "X509Data>", "X509Dados>", rtl::rfReplaceAll), "", "Erro ao ler KeyInfo."},
        {rtl::StringReplace(assinado, "</X509Data>", "</X509DataX>", rtl::rfReplaceAll), "", "Não foi possível carregar o arquivo."},
    };
    for (const auto& c : casos) {
        EXPECT_FALSE(s.VerificarAssinatura(c.xml, msg, "", c.no));
        EXPECT_EQ(c.mensagem, msg);
    }
    // The 17 is the length of "<X509Certificate>", so only the content between the tags is
    // replaced. The element is still found, and the failure comes from reading the certificate in
    // it.
    const size_t ini = assinado.find("<X509Certificate>") + 17;
    std::string semCert = assinado;
    semCert.replace(ini, assinado.find("</X509Certificate>") - ini, "QUJD");
    EXPECT_FALSE(s.VerificarAssinatura(semCert, msg));
    EXPECT_EQ("Erro criar a Chave de KeyInfo.", msg);

    // The last argument points at a signature element that the document does not have, so signing
    // stops before it looks for anything to fill in.
    EXPECT_EQ("É preciso carregar o template antes de assinar.",
              Mensagem([&] { s.Assinar(dfeteste::kInut, "inutNFe", "infInut", ".//ds:Outro"); }));
    EXPECT_EQ("Digest dgstRMD160 não suportado em TDFeCapicom",
              Mensagem([&] { s.CalcHash(std::string("abc"), dgstRMD160); }));
    EXPECT_EQ(crypto::SHA256Hex("abc"), s.CalcHash(std::string("abc"), dgstSHA256));
}

TEST_F(Loja, StoreSettingsAndUnknownSerial) {
    ArquivoNaLoja();
    const std::string conf = pasta + "certificados.ini";
    struct stat st {};
    ASSERT_EQ(0, stat(conf.c_str(), &st));
    // The settings file holds the password of the certificate file, so the store must create it
    // for its owner alone.
    EXPECT_EQ(0600u, st.st_mode & 0777);

    TDFeSSL& s = SSL();
    s.SetNumeroSerie("0A0B");
    EXPECT_EQ("Certificado Digital não encontrado!", Mensagem([&] { s.CarregarCertificado(); }));
    EXPECT_FALSE(s.CertificadoLido());

    // passwords in a file others can read are not used
    chmod(conf.c_str(), 0644);
    // The serial number is the right one again, so the error that follows comes from the file
    // mode: the password is ignored, the PKCS#12 file stays closed and its certificate is not
    // listed.
    s.SetNumeroSerie(kSerie);
    EXPECT_EQ("Certificado Digital não encontrado!", Mensagem([&] { s.CarregarCertificado(); }));
    const auto& avisos = certstore::TLojaCertificados::Usuario().Avisos();
    ASSERT_FALSE(avisos.empty());
    // The warnings may explain why the file was skipped but must not show its password.
    for (const auto& a : avisos) EXPECT_EQ(std::string::npos, a.find(kSenhaArquivo));
    chmod(conf.c_str(), 0600);
    // Restoring the mode is enough for the same object to find the certificate, so a failed lookup
    // must not be remembered.
    EXPECT_EQ(kSerie, s.CertNumeroSerie());
}

TEST_F(Loja, ExtensionCnpjAsTheStorePrintsIt) {
    // The store prints the value as hexadecimal bytes. The leading 04 0e is an OCTET STRING header
    // with length 14 and must not reach the result; the bytes after it are the ASCII digits, 35
    // being "5".
    EXPECT_EQ("58716523000119",
              TDFeCapicom::CNPJDasExtensoes({"Nome RFC822=a@b\r\nOutro Nome:\r\n     2.16.76.1.3.3=04 0e 35 38 37 31 36 35 "
                                             "32 33 30 30 30 31 31 39"}));
    EXPECT_EQ("", TDFeCapicom::CNPJDasExtensoes({"Outro Nome:\r\n     2.16.76.1.3.4=04 02 31 32"}));
    // The search goes on past a text without the identifier, accepts a value that has no header
    // and skips the pair that is not hexadecimal.
    EXPECT_EQ("1234", TDFeCapicom::CNPJDasExtensoes({"x", "2.16.76.1.3.3=31 zz 32 33 34"}));
}

TEST_F(Loja, A3TokenKeySignsOnTheTokenAndThePinIsAskedOnce) {
    Token().Importar(Cert());
    testsupport::DialogsScript dialogs;
    // Exactly one answer is prepared. Reading properties and signing twice must lead to a single
    // request, which is counted after both signatures.
    dialogs->Input(kPIN);
    TDFeSSL& s = SSL();
    EXPECT_EQ(kSerie, s.CertNumeroSerie());
    EXPECT_EQ(tpcA3, s.CertTipo());
    EXPECT_EQ("58716523000119", s.CertCNPJ());
    const std::string a1 = s.Assinar(NFCe(), "NFe", "infNFe");
    const std::string a2 = s.Assinar(dfeteste::kInut, "inutNFe", "infInut");
    ASSERT_EQ(1u, dialogs->Calls().size());
    EXPECT_TRUE(dialogs->Calls()[0].password);
    EXPECT_NE(std::string::npos, dialogs->Calls()[0].text.find(kSerie));
    EXPECT_EQ(0, Xmlsec1(a1));
    std::string msg;
    EXPECT_TRUE(s.VerificarAssinatura(a2, msg)) << msg;

    // a digest signed by the token verifies with the certificate
    const std::string sig = s.CalcHash(std::string("abc"), dgstSHA1, outBinary, true);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(Cert().der.data());
    X509* x = d2i_X509(nullptr, &p, static_cast<long>(Cert().der.size()));
    EVP_MD_CTX* v = EVP_MD_CTX_new();
    EVP_DigestVerifyInit(v, nullptr, EVP_sha1(), nullptr, X509_get0_pubkey(x));
    EVP_DigestVerifyUpdate(v, "abc", 3);
    EXPECT_EQ(1, EVP_DigestVerifyFinal(v, reinterpret_cast<const unsigned char*>(sig.data()), sig.size()));
    EVP_MD_CTX_free(v);
    X509_free(x);

    // the key never leaves the token: the handle holds no private part, the token refuses it
    auto* backEnd = dynamic_cast<TDFeCapicom*>(&s.SSLClass());
    ASSERT_NE(nullptr, backEnd);
    BIGNUM* d = nullptr;
    // The call returns 1 only when it can supply the number. After a failure d is still null,
    // which BN_free accepts.
    EXPECT_NE(1, EVP_PKEY_get_bn_param(backEnd->ChavePrivada(), OSSL_PKEY_PARAM_RSA_D, &d));
    BN_free(d);
    EXPECT_EQ(CKR_ATTRIBUTE_SENSITIVE, token->LerExpoentePrivado());
}

TEST_F(Loja, A3PinFromTheSettingsIsHandedOnceAndAWrongOneOnlyOnce) {
    Token().Importar(Cert());
    {
        TDFeSSL& s = SSL(libCapicomDelphiSoap, "errado");
        const std::string esperado = std::string("Erro ao ler Chave do certificado: ") + kSerie + "\r\nPIN incorreto";
        EXPECT_EQ(esperado, Mensagem([&] { s.CarregarCertificado(); }));
        EXPECT_FALSE(s.CertificadoLido());
        // the same wrong PIN is not tried on the token again (a token locks after a few)
        const std::string m = Mensagem([&] { s.Assinar(dfeteste::kInut, "inutNFe", "infInut"); });
        EXPECT_EQ(0u, m.find("Erro ao ler Chave do certificado: ")) << m;
        EXPECT_NE(std::string::npos, m.find("não foi enviado novamente")) << m;
        EXPECT_EQ(std::string::npos, m.find("errado"));
    }
    testsupport::DialogsScript dialogs;  // no box may show up
    TDFeSSL& s = SSL(libCapicom, kPIN);
    s.Assinar(dfeteste::kInut, "inutNFe", "infInut");
    // Unloading the certificate does not discard the accepted PIN, so the next signature needs
    // neither a dialog nor a new setting. The list below shows one serial number followed by a
    // comma.
    s.DescarregarCertificado();
    s.Assinar(dfeteste::kInut, "inutNFe", "infInut");
    EXPECT_EQ(std::string(kSerie) + ",", PINCertificadosA3Definidos());
    EXPECT_TRUE(dialogs->Calls().empty());
}

// Adds a local HTTPS server to the certificate fixture. Given the authority's certificate it
// demands a client certificate issued by it; given an empty text it asks for none.
class LojaHttps : public Loja {
protected:
    std::unique_ptr<sim::TSoapHttpsServer> Servidor(bool exigeCliente = true) {
        auto srv = std::make_unique<sim::TSoapHttpsServer>(Cred().servidor,
                                                           exigeCliente ? Cred().ac.CertificadoPem : std::string{});
        srv->Corpo = "<soap12:Envelope>ok</soap12:Envelope>";
        srv->Iniciar();
        return srv;
    }
};

TEST_F(LojaHttps, TokenCertificateIsTheClientCertificateOfBothTransports) {
    Token().Importar(Cert());
    auto srv = Servidor();
    // Runs the same exchange through both transports with the token key, so the TLS client
    // signature is made on the token each time.
    for (TSSLLib lib : {libCapicom, libCapicomDelphiSoap}) {
        SCOPED_TRACE(lib);
        TDFeSSL& s = SSL(lib, kPIN);
        std::string env = "<soap12:Envelope>pedido</soap12:Envelope>";
        EXPECT_EQ("<soap12:Envelope>ok</soap12:Envelope>", s.Enviar(env, srv->Url("/ws/Servico.asmx?wsdl"), "urn:acao"));
        const auto reqs = srv->Requisicoes();
        ASSERT_FALSE(reqs.empty());
        const auto& r = reqs.back();
        EXPECT_NE(std::string::npos, r.SujeitoCliente.find("POSTO TESTE LTDA")) << r.SujeitoCliente;
        // Only the first 16 characters, the length of "/ws/Servico.asmx", are compared, because
        // the transports differ on the query: libCapicom drops it, as checked below.
        EXPECT_EQ("/ws/Servico.asmx", r.Caminho.substr(0, 16));
        EXPECT_EQ("application/soap+xml; charset=utf-8", r.Cabecalhos.at("content-type"));
        EXPECT_EQ("\"urn:acao\"", r.Cabecalhos.at("soapaction"));
        EXPECT_EQ("<soap12:Envelope>pedido</soap12:Envelope>", r.Corpo);
        if (lib == libCapicom) {
            EXPECT_EQ("/ws/Servico.asmx", r.Caminho);  // the query is not sent
            EXPECT_EQ("utf-8", r.Cabecalhos.at("accept-charset"));
            EXPECT_EQ("127.0.0.1:" + std::to_string(srv->Porta()), r.Cabecalhos.at("host"));
            EXPECT_EQ(200, s.HTTPResultCode());
        } else {
            // This transport does not report the HTTP status, so a caller cannot tell success by
            // testing for 200; a failure arrives as an exception.
            EXPECT_EQ(0, s.HTTPResultCode());
        }
    }
}

TEST_F(LojaHttps, FailuresSendNothingAndAnEmptyReplyIsAnError) {
    auto srv = Servidor();
    std::string env = "<e/>";
    // a token module without a token, then a token without the serial number
    Token(false);
    for (TSSLLib lib : {libCapicom, libCapicomDelphiSoap}) {
        TDFeSSL& s = SSL(lib, kPIN);
        EXPECT_EQ("Certificado Digital não encontrado!", Mensagem([&] { s.Enviar(env, srv->Url(), ""); }));
    }
    // Moving the store to another folder and back makes it let go of the module that was loaded
    // without a token, so the new token below is seen.
    certstore::TLojaCertificados::Usuario().DefinirPasta(tmp.Path() + "outra/");
    certstore::TLojaCertificados::Usuario().DefinirPasta(pasta);
    Token().Importar(Cert());
    TDFeSSL& s = SSL(libCapicomDelphiSoap, "errado");
    EXPECT_EQ(0u, Mensagem([&] { s.Enviar(env, srv->Url(), ""); }).find("Erro ao ler Chave do certificado: 5A6B7C"));
    s.SetNumeroSerie("0A0B");
    EXPECT_EQ("Certificado Digital não encontrado!", Mensagem([&] { s.Enviar(env, srv->Url(), ""); }));
    // No request and no refused handshake: the certificate and its key are settled before a
    // connection is opened, and nothing leaves the machine when that fails.
    EXPECT_TRUE(srv->Requisicoes().empty());
    EXPECT_EQ(0, srv->HandshakesRecusados());

    // an empty reply
    srv->Corpo.clear();
    TDFeSSL& c = SSL(libCapicom, kPIN);
    const std::string m = Mensagem([&] { c.Enviar(env, srv->Url(), ""); });
    EXPECT_EQ(0u, m.find("Erro Interno: 0\r\nErro HTTP: 200\r\nErro: Requisição não enviada.\r\n0 - ")) << m;
    TDFeSSL& d = SSL(libCapicomDelphiSoap, kPIN);
    EXPECT_EQ("O servidor não enviou resposta (HTTP 200)", Mensagem([&] { d.Enviar(env, srv->Url(), ""); }));
    // The two requests are the ones with the empty reply, one for each transport; the earlier
    // attempts added none.
    EXPECT_EQ(2u, srv->Requisicoes().size());
}

TEST_F(LojaHttps, WithoutUseCertificateHttpNoClientCertificateGoes) {
    ArquivoNaLoja();
    // This server must not demand a client certificate, or the handshake would fail before the
    // test could see that none was sent.
    auto srv = Servidor(false);
    for (TSSLLib lib : {libCapicom, libCapicomDelphiSoap}) {
        TDFeSSL& s = SSL(lib);
        s.UseCertificateHTTP = false;
        std::string env = "<e/>";
        s.Enviar(env, srv->Url(), "");
        EXPECT_EQ("", srv->Requisicoes().back().SujeitoCliente);
    }
}

TEST_F(LojaHttps, PlainTransportHeadersAndTheCertificateBySerialNumber) {
    ArquivoNaLoja();
    auto srv = Servidor();
    TBrioHTTPReqResp t;
    t.Url = srv->Url("/ws/a");
    t.ArquivoCA = tmp.File("ac.pem");
    t.TimeOut = 3000;
    t.Charsets = "iso-8859-1";
    // Only the serial number is given, so a certificate missing from the store would show up in
    // Execute and not here.
    t.SetCertificate(std::string(kSerie));  // looked up in the store when sending
    std::string resp;
    t.Execute("<e/>", resp);
    EXPECT_EQ("<soap12:Envelope>ok</soap12:Envelope>", resp);
    const auto r = srv->Requisicoes().back();
    // No SOAP action was set, so the header must be absent, not empty.
    EXPECT_EQ(0u, r.Cabecalhos.count("soapaction"));
    EXPECT_EQ("application/soap+xml; charset=iso-8859-1", r.Cabecalhos.at("content-type"));
    EXPECT_EQ("iso-8859-1", r.Cabecalhos.at("accept-charset"));
    EXPECT_NE(std::string::npos, r.SujeitoCliente.find("POSTO TESTE LTDA"));
    // nobody listening: the transport's own message with the code of the failure
    const int porta = srv->Porta();
    srv->Parar();
    t.Url = "https://127.0.0.1:" + std::to_string(porta) + "/ws/a";
    try {
        t.Execute("<e/>", resp);
        ADD_FAILURE() << "sem exceção";
    } catch (const EBrioHTTPReqResp& e) {
        EXPECT_EQ(0u, e.Message().find("Erro: Requisição não enviada.\r\n7 - ")) << e.Message();
    }
    // The code in the message is also available by itself. The HTTP status is 0, not the one of
    // the earlier successful call, because no reply was received this time.
    EXPECT_EQ(7, t.InternalErrorCode());
    EXPECT_EQ(0, t.HTTPResultCode());
}

TEST_F(Loja, SelectionDialogChoosesAndLoads) {
    ArquivoNaLoja();
    Token().Importar(Cert());
    testsupport::DialogsScript dialogs;
    TDFeSSL& s = SSL(libCapicomDelphiSoap, kPIN);
    s.SetNumeroSerie("");
    // Row 1 is the second one, counted from zero. The cancellation is used up by the second
    // selection further down, which must return an empty text.
    dialogs->Choose(1).CancelChoice();
    EXPECT_EQ(kSerie, s.SelecionarCertificado());
    EXPECT_TRUE(s.CertificadoLido());
    EXPECT_EQ(kSerie, s.NumeroSerie());
    // the token's row was chosen, but the certificate is found by its serial number, and the
    // file with the same certificate comes first in the store
    EXPECT_EQ(tpcA1, s.CertTipo());
    const auto& call = dialogs->Calls()[0];
    EXPECT_EQ("Certificado(s) Digital(is) disponível(is)", call.caption);
    EXPECT_EQ("Selecione o Certificado Digital para uso no aplicativo", call.text);
    // The same certificate is listed twice, once from the file and once from the token, and the
    // last column tells them apart.
    ASSERT_EQ(2u, call.rows.size());
    EXPECT_EQ("POSTO TESTE LTDA", call.rows[0][0]);
    EXPECT_EQ("A1", call.rows[0][4]);
    EXPECT_EQ("A3 (TOKEN TESTE)", call.rows[1][4]);
    EXPECT_EQ("", s.SelecionarCertificado());
    // The PIN was set on the object, so the lists shown to the user are searched cell by cell to
    // make sure that it does not appear.
    for (const auto& c : dialogs->Calls())
        for (const auto& linha : c.rows)
            for (const auto& cel : linha) EXPECT_EQ(std::string::npos, cel.find(kPIN));
}

}  // namespace
