/*
 * Signs and verifies files, strings and streams with an RSA key, and handles the signature line
 * that closes a signed file. Hashing, signing and verifying all pass through Digerir, which loads
 * the key it needs, feeds the data in blocks and releases the key on the way out. LeEAD finds the
 * line at the end of a stream; signing, removal and verification use the size of its result to
 * know where the signed data stops. The key tools load a key, derive text from it and release it.
 * The loaded key is state of the object, so one object cannot serve two calls at the same time.
 */
#include "paf/BrioEAD.h"

#include <fcntl.h>
#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "platform/crypto/Digest.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/StrUtils.h"

namespace paf {

// Owns the OpenSSL key; LiberarChave frees the key and then this holder.
struct TBrioEAD::Chave {
    EVP_PKEY* pkey = nullptr;
};

namespace {

const char* const kMsgNaoVerificou =
    "Não foi possível verificar a assinatura do arquivo:\r\n\r\nVerifique se a chave informada é mesmo a chave "
    "correta antes de continuar.\r\n\r\nVerifique também se o arquivo foi assinado com a DLL de algum fabricante "
    "de impressoras fiscais, os fabricantes de impressoras fiscais criptografam o MD5 do arquivo antes de efetuar "
    "a criptografia para a assinatura EAD o que torna possível a verificação da assinatura somente utilizando o "
    "aplicativo eECFc, somente este aplicativo possui as rotinas de descriptografia para cada fabricante.";

// A 1024-bit RSA signature has 128 bytes, hence the 256 digits; VerificarEAD takes no other
// length.
constexpr size_t kTamLinhaEAD = 259;  // "EAD" + 256 hex digits

// These deleters tie OpenSSL objects to unique_ptr, so an exception between creation and use does
// not leak them.
struct BioFree {
    void operator()(BIO* b) const { BIO_free_all(b); }
};
using BioPtr = std::unique_ptr<BIO, BioFree>;
struct MdCtxFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
struct MdFree {
    void operator()(EVP_MD* m) const { EVP_MD_free(m); }
};
struct BnFree {
    void operator()(BIGNUM* b) const { BN_free(b); }
};
using BnPtr = std::unique_ptr<BIGNUM, BnFree>;

const char* NomeDigest(TBrioEADDgst d) {
    // Indexed by the enum's numeric value, so this order has to follow the order of the
    // enumerators.
    static const char* const nomes[] = {"md2", "md4", "md5", "rmd160", "sha", "sha1", "sha256", "sha512"};
    return nomes[static_cast<int>(d)];
}

std::string TextoDoBio(BIO* bio) {
    char* dados = nullptr;
    // The pointer leads into the BIO's own buffer, so the text is copied out before the BIO is
    // freed.
    long n = BIO_get_mem_data(bio, &dados);
    return n > 0 ? std::string(dados, static_cast<size_t>(n)) : std::string();
}

std::string Saida(const std::string& bytes, TBrioEADDgstOutput tipo) {
    switch (tipo) {
        case TBrioEADDgstOutput::outHexa: return crypto::HexOf(bytes);
        case TBrioEADDgstOutput::outBase64: return rtl::Trim(crypto::Base64Encode(bytes));
        case TBrioEADDgstOutput::outBinary: break;
    }
    return bytes;
}

int64_t TamanhoStream(std::istream& s) {
    // An earlier read up to the end leaves error flags that would make the seek fail. The position
    // stays at the end afterwards, so callers seek before they read; an unknown size counts as 0.
    s.clear();
    s.seekg(0, std::ios::end);
    auto fim = static_cast<int64_t>(s.tellg());
    return fim < 0 ? 0 : fim;
}

std::string LinhasComCRLF(const rtl::TStringList& lista) {
    std::string texto;
    // The last line gets its CRLF too. Signing and verifying a list both build their bytes here,
    // which is what makes the two agree.
    for (const auto& l : lista.Items()) texto += l + "\r\n";
    return texto;
}

void ConfereNomeArquivo(const std::string& nome) {
    if (rtl::Trim(nome).empty()) throw EBrioEADException("Nome do arquivo não informado!");
    if (!rtl::FileExists(nome)) throw EBrioEADException("Arquivo: " + nome + " não encontrado!");
}

std::ifstream AbreLeitura(const std::string& nome) {
    std::ifstream f(nome, std::ios::binary);
    if (!f) throw rtl::EInOutError("Não foi possível abrir o arquivo \"" + nome + "\"");
    return f;
}

// Contents of the first <tag> element, the tag matched without regard to case.
bool ConteudoTag(const std::string& xml, const std::string& tag, std::string& valor) {
    // The search runs on a lower-cased copy and the value is cut from the original, so this relies
    // on LowerCase keeping byte positions. The tag has to be passed in lower case.
    std::string baixo = rtl::LowerCase(xml);
    auto ini = baixo.find("<" + tag + ">");
    if (ini == std::string::npos) return false;
    // Skips the tag name and its two angle brackets: 8 characters for "modulo".
    ini += tag.size() + 2;
    auto fim = baixo.find("</" + tag + ">", ini);
    if (fim == std::string::npos) return false;
    valor = rtl::Trim(std::string_view(xml).substr(ini, fim - ini));
    return true;
}

BnPtr HexParaBN(const std::string& hex) {
    BIGNUM* bn = nullptr;
    // BN_hex2bn stops at the first character that is not a hex digit and returns how many it used,
    // so a count below the length exposes stray text: "10001G" gives 5, not 6.
    if (hex.empty() || BN_hex2bn(&bn, hex.c_str()) != static_cast<int>(hex.size())) {
        BN_free(bn);
        return nullptr;
    }
    return BnPtr(bn);
}

std::string BNParaHex(const BIGNUM* bn) {
    char* h = BN_bn2hex(bn);
    std::string s = h ? h : "";
    OPENSSL_free(h);
    // BN_bn2hex writes whole bytes, so 65537 comes out as "010001" and is stripped to "10001". The
    // last digit is kept, which leaves zero as "0".
    size_t i = 0;
    while (i + 1 < s.size() && s[i] == '0') ++i;
    return s.substr(i);
}

bool HexParaBytes(const std::string& hex, std::string& bytes) {
    auto v = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    bytes.clear();
    // Works in pairs and ignores an odd last digit; VerificarEAD has already insisted on 256
    // digits.
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        int a = v(hex[i]), b = v(hex[i + 1]);
        if (a < 0 || b < 0) return false;
        bytes.push_back(static_cast<char>(a * 16 + b));
    }
    return true;
}

// Without a callback OpenSSL would ask for the passphrase on the terminal. Giving back an empty
// one makes an encrypted PEM fail to load instead of holding up the program.
int SemSenha(char*, int, int, void*) { return 0; }

// A file held for reading and writing with other writers kept out.
class ArquivoTravado {
public:
    explicit ArquivoTravado(const std::string& nome) {
        // Opened without O_CREAT, so a missing file is an error and not a new empty file.
        fd = ::open(nome.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0) throw rtl::EInOutError("Não foi possível abrir o arquivo \"" + nome + "\": " + std::strerror(errno));
        // Fails at once instead of waiting. The lock is advisory: it holds back those programs
        // that take flock as well.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            throw rtl::EInOutError("O arquivo \"" + nome + "\" está em uso por outro processo");
        }
    }
    // Closing the descriptor also drops the lock.
    ~ArquivoTravado() { ::close(fd); }
    ArquivoTravado(const ArquivoTravado&) = delete;
    ArquivoTravado& operator=(const ArquivoTravado&) = delete;

    int64_t Tamanho() const {
        struct stat st {};
        return ::fstat(fd, &st) == 0 ? st.st_size : 0;
    }
    std::string Le(int64_t pos, size_t n) const {
        std::string b(n, '\0');
        // The result is cut to the bytes actually read, so a caller finds a short or failed read
        // by comparing sizes.
        ssize_t r = ::pread(fd, b.data(), n, pos);
        b.resize(r > 0 ? static_cast<size_t>(r) : 0);
        return b;
    }
    // Success also means that the new length was flushed to disk.
    bool Trunca(int64_t tam) { return ::ftruncate(fd, tam) == 0 && ::fsync(fd) == 0; }

private:
    int fd = -1;
};

}  // namespace

TBrioEAD::TBrioEAD() : ArquivoChavePrivada(rtl::ApplicationPath() + "BrioEAD.pem") {}

TBrioEAD::~TBrioEAD() { LiberarChave(); }

std::string TBrioEAD::OpenSSL_Version() { return ::OpenSSL_version(OPENSSL_VERSION); }

void TBrioEAD::LiberarChave() {
    // The pointer goes back to null, so a repeated call does nothing.
    if (fsKey) {
        EVP_PKEY_free(fsKey->pkey);
        delete fsKey;
        fsKey = nullptr;
    }
}

// Replaces the key held so far, picking the format by content: text with "<modulo>" is read as XML
// and gives a public key whatever Privada says, and anything else is read as PEM. The old key is
// released first, so after an exception no key is loaded.
void TBrioEAD::LerChave(const std::string& Texto, bool Privada) {
    LiberarChave();
    EVP_PKEY* pkey = nullptr;
    if (Texto.find("<modulo>") != std::string::npos) {
        std::string mod, exp;
        if (!ConteudoTag(Texto, "modulo", mod)) throw EBrioEADException("Erro: Modulo não informada");
        if (!ConteudoTag(Texto, "expoente_publico", exp)) throw EBrioEADException("Erro: Expoente não informado");
        BnPtr e = HexParaBN(exp);
        if (!e) throw EBrioEADException("Erro: Expoente inválido");
        BnPtr n = HexParaBN(mod);
        if (!n) throw EBrioEADException("Erro: Modulo inválido");
        OSSL_PARAM_BLD* bld = OSSL_PARAM_BLD_new();
        OSSL_PARAM* params = nullptr;
        EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr);
        // The chain stops at the first failing step. The builder keeps pointers to n and e, so
        // both numbers must live until OSSL_PARAM_BLD_to_param has run.
        bool ok = bld && ctx && OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_N, n.get()) &&
                  OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_E, e.get()) &&
                  (params = OSSL_PARAM_BLD_to_param(bld)) != nullptr && EVP_PKEY_fromdata_init(ctx) == 1 &&
                  EVP_PKEY_fromdata(ctx, &pkey, EVP_PKEY_PUBLIC_KEY, params) == 1;
        // Reached after success and failure alike; these calls accept null for whatever was not
        // created.
        OSSL_PARAM_free(params);
        OSSL_PARAM_BLD_free(bld);
        EVP_PKEY_CTX_free(ctx);
        if (!ok) {
            EVP_PKEY_free(pkey);
            throw EBrioEADException("Erro ao atribuir Chave lida");
        }
        fsIsXMLeECFc = true;
    } else {
        std::string pem = rtl::StringReplace(rtl::Trim(Texto), "\r\n", "\n", rtl::rfReplaceAll);
        // The BIO reads straight from pem without copying it, so the string has to outlive the
        // BIO.
        BioPtr bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
        pkey = Privada ? PEM_read_bio_PrivateKey(bio.get(), nullptr, SemSenha, nullptr)
                       : PEM_read_bio_PUBKEY(bio.get(), nullptr, SemSenha, nullptr);
        // Empties the thread's OpenSSL error queue, so that a failed parse is not reported by some
        // later call.
        ERR_clear_error();
        if (!pkey) throw EBrioEADException("Erro ao ler a Chave");
        fsIsXMLeECFc = false;
    }
    // Set as the last step, so a non-null fsKey means a usable key.
    fsKey = new Chave{pkey};
}

// Sources are tried in order while the text is still empty: the event, then ChavePrivadaPadrao,
// then the key file.
void TBrioEAD::LerChavePrivada() {
    std::string chave;
    if (OnGetChavePrivada) OnGetChavePrivada(chave);
    if (chave.empty()) chave = ChavePrivadaPadrao;
    if (chave.empty()) {
        if (!rtl::FileExists(ArquivoChavePrivada))
            throw EBrioEADException("Chave RSA Privada não especificada no evento: \"OnGetChavePrivada\" nem no arquivo: " +
                                    ArquivoChavePrivada);
        chave = rtl::ReadFileBytes(ArquivoChavePrivada);
    }
    LerChave(chave, true);
}

// Unlike the private key there is no fallback: the event has to supply the text, as PEM or as XML.
void TBrioEAD::LerChavePublica() {
    std::string chave;
    if (OnGetChavePublica) OnGetChavePublica(chave);
    if (chave.empty()) throw EBrioEADException("Chave RSA Publica não especificada no evento: \"OnGetChavePublica\"");
    LerChave(chave, false);
}

// Processes the first Limite bytes of the stream, counted from its start, followed by Sufixo, as
// one message; a negative Limite means the whole stream. Hashing and signing return the result in
// the requested form. Verifying returns an empty string on a match and throws otherwise.
std::string TBrioEAD::Digerir(std::istream& AStream, TBrioEADDgst Digest, TModo Modo, TBrioEADDgstOutput OutputType,
                              int64_t Limite, const std::string& Sufixo, const std::string& Assinatura) {
    // Declared before the key is loaded, so every exit, exceptions included, releases it and no
    // private key stays in the object.
    struct Libera {
        TBrioEAD* ead;
        ~Libera() { ead->LiberarChave(); }
    } libera{this};
    if (Modo == mdAssinar) LerChavePrivada();
    if (Modo == mdVerificar) LerChavePublica();
    // Old digests such as md2 may be absent from the loaded OpenSSL providers, so the fetch can
    // fail even for a proper enum value.
    std::unique_ptr<EVP_MD, MdFree> md(EVP_MD_fetch(nullptr, NomeDigest(Digest), nullptr));
    if (!md) {
        ERR_clear_error();
        throw EBrioEADException(std::string("Digest \"") + NomeDigest(Digest) + "\" não disponível na biblioteca OpenSSL");
    }
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    // The update call has to belong to the same family as the init call chosen below.
    auto atualiza = [&](const char* d, size_t n) {
        switch (Modo) {
            case mdAssinar: return EVP_DigestSignUpdate(ctx.get(), d, n) == 1;
            case mdVerificar: return EVP_DigestVerifyUpdate(ctx.get(), d, n) == 1;
            case mdHash: break;
        }
        return EVP_DigestUpdate(ctx.get(), d, n) == 1;
    };
    bool ok = false;
    switch (Modo) {
        // No padding is chosen, so an RSA key signs with OpenSSL's default, PKCS#1 v1.5; the
        // verifying branch relies on the same default.
        case mdAssinar: ok = EVP_DigestSignInit(ctx.get(), nullptr, md.get(), nullptr, fsKey->pkey) == 1; break;
        case mdVerificar: ok = EVP_DigestVerifyInit(ctx.get(), nullptr, md.get(), nullptr, fsKey->pkey) == 1; break;
        case mdHash: ok = EVP_DigestInit_ex(ctx.get(), md.get(), nullptr) == 1; break;
    }
    int64_t dados = TamanhoStream(AStream);
    if (Limite >= 0 && Limite < dados) dados = Limite;
    const int64_t total = dados + static_cast<int64_t>(Sufixo.size());
    // Measuring the size left the stream at its end.
    AStream.clear();
    AStream.seekg(0);
    std::vector<char> buffer(static_cast<size_t>(fsBufferSize));
    if (OnProgress) OnProgress(0, total);
    int64_t pos = 0;
    while (ok && pos < dados) {
        // The last block is cut to what remains, so bytes beyond the limit stay out: with a buffer
        // of 1000, 2500 bytes are read as 1000, 1000 and 500.
        AStream.read(buffer.data(), static_cast<std::streamsize>(std::min<int64_t>(fsBufferSize, dados - pos)));
        auto lidos = AStream.gcount();
        if (lidos <= 0) break;
        ok = atualiza(buffer.data(), static_cast<size_t>(lidos));
        pos += lidos;
        if (OnProgress) OnProgress(pos, total);
    }
    // Lets a caller sign bytes that are not in the stream yet; AssinarArquivoComEAD passes its
    // missing line break this way.
    if (ok && !Sufixo.empty()) {
        ok = atualiza(Sufixo.data(), Sufixo.size());
        if (OnProgress) OnProgress(total, total);
    }
    std::string saida;
    if (ok && Modo == mdAssinar) {
        size_t n = 0;
        // The call without a buffer reports the largest possible size; the second call writes the
        // signature and sets n to its real length, hence the two resizes.
        ok = EVP_DigestSignFinal(ctx.get(), nullptr, &n) == 1;
        saida.resize(n);
        ok = ok && EVP_DigestSignFinal(ctx.get(), reinterpret_cast<unsigned char*>(saida.data()), &n) == 1;
        saida.resize(n);
    } else if (ok && Modo == mdVerificar) {
        // OpenSSL returns 1 for a match, 0 for a mismatch and may return a negative value on
        // errors, so only 1 is accepted.
        ok = EVP_DigestVerifyFinal(ctx.get(), reinterpret_cast<const unsigned char*>(Assinatura.data()),
                                   Assinatura.size()) == 1;
        ERR_clear_error();
        if (!ok) throw EBrioEADException(kMsgNaoVerificou);
        return {};
    } else if (ok) {
        unsigned int n = 0;
        // Room for the largest digest, then cut to the real one: 16 bytes for MD5.
        saida.resize(EVP_MAX_MD_SIZE);
        ok = EVP_DigestFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(saida.data()), &n) == 1;
        saida.resize(n);
    }
    ERR_clear_error();
    if (!ok) {
        if (Modo == mdVerificar) throw EBrioEADException(kMsgNaoVerificou);
        throw EBrioEADException(Modo == mdAssinar ? "Erro ao calcular a assinatura" : "Erro ao calcular o Hash");
    }
    return Saida(saida, OutputType);
}

// --- EAD line ---------------------------------------------------------------

std::string TBrioEAD::AssinarArquivoComEAD(const std::string& NomeArquivo, bool RemoveEADSeExistir) {
    // Locked before the size is measured, so that the hashed bytes and the copied bytes describe
    // the same content as far as other programs honour the lock.
    ArquivoTravado arq(NomeArquivo);
    const int64_t tamOriginal = arq.Tamanho();
    std::ifstream f = AbreLeitura(NomeArquivo);
    int64_t pos = tamOriginal;
    // LeEAD includes the breaks after the line, so its size is the whole tail to drop: a 1000-byte
    // file ending in the line plus CRLF gives 1000 - 261 = 739.
    if (RemoveEADSeExistir) pos -= static_cast<int64_t>(LeEAD(f).size());
    // The line must start on a row of its own. An added break is signed with the data, because
    // verification hashes everything in front of "EAD", that break included.
    const bool poeQuebra = pos == 0 || arq.Le(pos - 1, 1) != "\n";
    const std::string quebra = poeQuebra ? "\r\n" : "";
    // Signing comes before any write, so a missing key or a failed signature throws with the file
    // untouched.
    std::string linha = "EAD" + Digerir(f, TBrioEADDgst::dgstMD5, mdAssinar, TBrioEADDgstOutput::outHexa, pos, quebra);
    // The signed file is written beside the old one and put in its place: a failure or a crash
    // leaves the file as it was, never half a line.
    std::string conteudo = arq.Le(0, static_cast<size_t>(pos));
    try {
        // A short read would put a cut-off file in place of the full one, so it is treated as an
        // error before anything is written.
        if (static_cast<int64_t>(conteudo.size()) != pos) throw rtl::EInOutError("leitura incompleta");
        conteudo += quebra + linha;
        rtl::WriteFileBytes(NomeArquivo, conteudo);
    } catch (const std::exception&) {
        if (poeQuebra) throw EBrioEADException("Erro ao gravar LineBreak");
        throw rtl::EInOutError("Erro ao gravar o EAD no arquivo \"" + NomeArquivo + "\"");
    }
    return linha;
}

std::string TBrioEAD::CalcularEADArquivo(const std::string& NomeArquivo) {
    ConfereNomeArquivo(NomeArquivo);
    std::ifstream f = AbreLeitura(NomeArquivo);
    return CalcularEAD(f);
}

std::string TBrioEAD::CalcularEAD(const std::string& AString) {
    std::istringstream s(AString);
    return CalcularEAD(s);
}

std::string TBrioEAD::CalcularEAD(const rtl::TStringList& AStringList) { return CalcularEAD(LinhasComCRLF(AStringList)); }

std::string TBrioEAD::CalcularEAD(std::istream& AStream) {
    // Returns the bare hex signature; the "EAD" prefix is added by AssinarArquivoComEAD.
    return Digerir(AStream, TBrioEADDgst::dgstMD5, mdAssinar, TBrioEADDgstOutput::outHexa);
}

std::string TBrioEAD::LeEADArquivo(const std::string& NomeArquivo) {
    ConfereNomeArquivo(NomeArquivo);
    std::ifstream f = AbreLeitura(NomeArquivo);
    return LeEAD(f);
}

// Walks back over the closing line breaks and examines the 259 bytes before them. The result is
// the line in upper case followed by those breaks, so that callers can subtract its size from the
// stream's. It is empty when the stream is too short or the window does not start with "EAD".
std::string TBrioEAD::LeEAD(std::istream& AStream) {
    const int64_t tamanho = TamanhoStream(AStream);
    std::string quebras;
    int64_t fim = tamanho;  // one past the last byte that is neither CR nor LF
    char c = 0;
    while (fim > 0) {
        AStream.seekg(fim - 1);
        if (!AStream.get(c) || (c != '\r' && c != '\n')) break;
        // Bytes arrive backwards, so each goes to the front: LF and then CR are put back as CRLF.
        quebras.insert(quebras.begin(), c);
        --fim;
    }
    if (fim < static_cast<int64_t>(kTamLinhaEAD)) return {};
    std::string janela(kTamLinhaEAD, '\0');
    AStream.clear();
    AStream.seekg(fim - static_cast<int64_t>(kTamLinhaEAD));
    AStream.read(janela.data(), static_cast<std::streamsize>(kTamLinhaEAD));
    janela.resize(std::strlen(janela.c_str()));
    std::string linha = rtl::UpperCase(rtl::Trim(janela));
    if (linha.rfind("EAD", 0) != 0) return {};
    return linha + quebras;
}

std::string TBrioEAD::RemoveEADArquivo(const std::string& NomeArquivo) {
    ConfereNomeArquivo(NomeArquivo);
    ArquivoTravado arq(NomeArquivo);
    std::ifstream f = AbreLeitura(NomeArquivo);
    std::string ead = LeEAD(f);
    // Cuts the line and the breaks after it; the break before it stays, being part of the signed
    // data. Without a line the file is left as it is and the result is empty.
    if (!ead.empty() && !arq.Trunca(arq.Tamanho() - static_cast<int64_t>(ead.size())))
        throw rtl::EInOutError("Erro ao remover o EAD do arquivo \"" + NomeArquivo + "\"");
    return ead;
}

bool TBrioEAD::VerificarEADArquivo(const std::string& NomeArquivo) {
    ConfereNomeArquivo(NomeArquivo);
    std::ifstream f = AbreLeitura(NomeArquivo);
    return VerificarEAD(f, "");
}

bool TBrioEAD::VerificarEAD(const std::string& AString) {
    std::istringstream s(AString);
    return VerificarEAD(s, "");
}

bool TBrioEAD::VerificarEAD(rtl::TStringList& AStringList) {
    if (AStringList.Count() == 0) throw EBrioEADException("Conteudo Informado é vazio");
    // The last entry is taken as the signature and deleted from the caller's own list. The
    // remaining lines are joined in the same way as for signing a list.
    std::string ead = AStringList[AStringList.Count() - 1];
    AStringList.Delete(AStringList.Count() - 1);
    std::istringstream s(LinhasComCRLF(AStringList));
    return VerificarEAD(s, ead);
}

// With EAD given, the whole stream is the signed data; with it blank, the line is looked up at the
// end of the stream and left out of the data. The method returns true or throws, so callers must
// handle a bad signature as an exception.
bool TBrioEAD::VerificarEAD(std::istream& AStream, const std::string& EAD) {
    std::string ead = rtl::Trim(EAD);
    int64_t tamanho = TamanhoStream(AStream);
    if (ead.empty()) {
        std::string lido = LeEAD(AStream);
        ead = rtl::Trim(lido);
        // The untrimmed size is subtracted, breaks included, which gives the same limit that
        // signing used.
        tamanho -= static_cast<int64_t>(lido.size());
    }
    // The prefix is optional and may be in either case; 256 digits must remain without it.
    if (rtl::UpperCase(ead.substr(0, 3)) == "EAD") ead = ead.substr(3);
    if (ead.empty()) throw EBrioEADException("Registro EAD não informado ou não existe no final do Arquivo");
    if (ead.size() != 256) throw EBrioEADException("EAD deve conter 256 caracteres");
    std::string assinatura;
    if (!HexParaBytes(ead, assinatura)) throw EBrioEADException(kMsgNaoVerificou);
    Digerir(AStream, TBrioEADDgst::dgstMD5, mdVerificar, TBrioEADDgstOutput::outBinary, tamanho, {}, assinatura);
    return true;
}

// --- Digests and signatures ---------------------------------------------------

std::string TBrioEAD::CalcularHashArquivo(const std::string& NomeArquivo, TBrioEADDgst Digest,
                                          TBrioEADDgstOutput OutputType) {
    ConfereNomeArquivo(NomeArquivo);
    std::ifstream f = AbreLeitura(NomeArquivo);
    return Digerir(f, Digest, mdHash, OutputType);
}

std::string TBrioEAD::CalcularHash(const std::string& AString, TBrioEADDgst Digest, TBrioEADDgstOutput OutputType) {
    std::istringstream s(AString);
    return Digerir(s, Digest, mdHash, OutputType);
}

std::string TBrioEAD::CalcularHash(const rtl::TStringList& AStringList, TBrioEADDgst Digest,
                                   TBrioEADDgstOutput OutputType) {
    return CalcularHash(LinhasComCRLF(AStringList), Digest, OutputType);
}

std::string TBrioEAD::CalcularHash(std::istream& AStream, TBrioEADDgst Digest, TBrioEADDgstOutput OutputType) {
    return Digerir(AStream, Digest, mdHash, OutputType);
}

std::string TBrioEAD::CalcularAssinaturaArquivo(const std::string& NomeArquivo, TBrioEADDgst Digest,
                                                TBrioEADDgstOutput OutputType) {
    ConfereNomeArquivo(NomeArquivo);
    std::ifstream f = AbreLeitura(NomeArquivo);
    // The digest is free here, whereas VerificarEAD checks MD5 signatures alone.
    return Digerir(f, Digest, mdAssinar, OutputType);
}

std::string TBrioEAD::CalcularAssinatura(const std::string& AString, TBrioEADDgst Digest,
                                         TBrioEADDgstOutput OutputType) {
    std::istringstream s(AString);
    return Digerir(s, Digest, mdAssinar, OutputType);
}

std::string TBrioEAD::CalcularAssinatura(const rtl::TStringList& AStringList, TBrioEADDgst Digest,
                                         TBrioEADDgstOutput OutputType) {
    return CalcularAssinatura(LinhasComCRLF(AStringList), Digest, OutputType);
}

std::string TBrioEAD::CalcularAssinatura(std::istream& AStream, TBrioEADDgst Digest, TBrioEADDgstOutput OutputType) {
    return Digerir(AStream, Digest, mdAssinar, OutputType);
}

std::string TBrioEAD::MD5FromFile(const std::string& APathArquivo) {
    return CalcularHashArquivo(APathArquivo, TBrioEADDgst::dgstMD5, TBrioEADDgstOutput::outHexa);
}

std::string TBrioEAD::MD5FromString(const std::string& AString) {
    return CalcularHash(AString, TBrioEADDgst::dgstMD5, TBrioEADDgstOutput::outHexa);
}

// --- Key tools ------------------------------------------------------------------

void TBrioEAD::GerarChaves(std::string& AChavePublica, std::string& AChavePrivada) {
    // The new key passes through fsKey further down, so a key already loaded is given up.
    LiberarChave();
    // Extra seed from a local file, bounded (the library seeds itself from the system).
    std::error_code ec;
    for (const std::string& pasta : {std::string(getenv("TEMP") ? getenv("TEMP") : ""), rtl::ApplicationPath()}) {
        if (pasta.empty()) continue;
        // The program's folder is tried only when TEMP is unset or holds no regular file; the
        // error code makes a folder that cannot be opened count as empty.
        bool semeou = false;
        for (const auto& ent : std::filesystem::directory_iterator(pasta, ec)) {
            if (ent.is_regular_file(ec)) {
                RAND_load_file(ent.path().c_str(), 1024);
                semeou = true;
                break;
            }
        }
        if (semeou) break;
    }
    EVP_PKEY* pkey = nullptr;
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr);
    // 1024 bits give the 256 hex digits that the signature line is built around; another size
    // would not fit kTamLinhaEAD or the length check in VerificarEAD.
    bool ok = ctx && EVP_PKEY_keygen_init(ctx) == 1 && EVP_PKEY_CTX_set_rsa_keygen_bits(ctx, 1024) == 1 &&
              EVP_PKEY_keygen(ctx, &pkey) == 1;
    EVP_PKEY_CTX_free(ctx);
    BioPtr bio(BIO_new(BIO_s_mem()));
    // Writes the PKCS#1 form, "BEGIN RSA PRIVATE KEY", without encryption, since no cipher is
    // passed.
    ok = ok && PEM_write_bio_PrivateKey_traditional(bio.get(), pkey, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    EVP_PKEY_free(pkey);
    ERR_clear_error();
    if (!ok) throw EBrioEADException("Erro ao gerar par de Chaves RSA");
    AChavePrivada = TextoDoBio(bio.get());
    // The public text is derived from the private PEM read back, so both strings belong to the
    // same pair and the PEM is known to load.
    LerChave(AChavePrivada, true);
    AChavePublica = ChavePublicaPEM();
    LiberarChave();
}

// Also works with a private key loaded, as that contains the public half. With no key, or when
// writing fails, the result is an empty string and not an exception.
std::string TBrioEAD::ChavePublicaPEM() {
    BioPtr bio(BIO_new(BIO_s_mem()));
    std::string pem;
    if (fsKey && PEM_write_bio_PUBKEY(bio.get(), fsKey->pkey) == 1) pem = TextoDoBio(bio.get());
    ERR_clear_error();
    return pem;
}

std::string TBrioEAD::CalcularChavePublica() {
    LerChavePrivada();
    std::string pem = ChavePublicaPEM();
    LiberarChave();
    return pem;
}

void TBrioEAD::CalcularModuloeExpoente(std::string& Modulo, std::string& Expoente) {
    LerChavePublica();
    BIGNUM* n = nullptr;
    BIGNUM* e = nullptr;
    // Each call allocates the number into a null pointer, so both are freed below. The caller's
    // strings are set only when both reads succeed.
    bool ok = EVP_PKEY_get_bn_param(fsKey->pkey, OSSL_PKEY_PARAM_RSA_N, &n) == 1 &&
              EVP_PKEY_get_bn_param(fsKey->pkey, OSSL_PKEY_PARAM_RSA_E, &e) == 1;
    if (ok) {
        Modulo = BNParaHex(n);
        Expoente = BNParaHex(e);
    }
    BN_free(n);
    BN_free(e);
    ERR_clear_error();
    LiberarChave();
    // Thrown last, after the numbers and the key have been released.
    if (!ok) throw EBrioEADException("Erro ao ler a Chave");
}

// Writes the modulus and exponent in hex under the tags that LerChave looks for, so the result can
// be read back as a public key.
std::string TBrioEAD::GerarXMLeECFc(const std::string& NomeSwHouse) {
    std::string mod, exp;
    CalcularModuloeExpoente(mod, exp);
    return "<?xml version=\"1.0\"?>\r\n"
           "\r\n"
           "<empresa_desenvolvedora>\r\n"
           "  <nome>" + NomeSwHouse + "</nome>\r\n"
           "  <chave>\r\n"
           "    <modulo>" + mod + "</modulo>\r\n"
           "    <expoente_publico>" + exp + "</expoente_publico>\r\n"
           "  </chave>\r\n"
           "</empresa_desenvolvedora>\r\n";
}

bool TBrioEAD::GerarXMLeECFc(const std::string& NomeSwHouse, const std::string& Diretorio) {
    std::string pasta = rtl::Trim(Diretorio);
    // An empty folder adds no delimiter, so the file lands in the current directory.
    if (!pasta.empty()) pasta = rtl::IncludeTrailingPathDelimiter(pasta);
    std::string texto = GerarXMLeECFc(NomeSwHouse) + "\r\n";
    rtl::WriteFileBytes(pasta + NomeSwHouse + ".xml", texto);
    return true;
}

std::string TBrioEAD::ConverteXMLeECFcParaOpenSSL(const std::string& ArquivoXML) {
    if (!rtl::FileExists(ArquivoXML)) throw EBrioEADException("Arquivo: " + ArquivoXML + " não encontrado!");
    // LerChave goes by content, so a file holding a public PEM is accepted too and comes back as
    // PEM.
    LerChave(rtl::ReadFileBytes(ArquivoXML), false);
    std::string pem = ChavePublicaPEM();
    LiberarChave();
    return pem;
}

// Has to run before TBrioECF needs a signer. The factory builds a new object on each call, so
// signers do not share a loaded key.
void RegistraAssinadorEAD() {
    ecf::TBrioECF::RegistraFabricaEAD([]() -> std::unique_ptr<ecf::TBrioEADAssinador> {
        return std::make_unique<TBrioEAD>();
    });
}

}  // namespace paf
