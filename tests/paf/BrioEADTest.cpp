#include "paf/BrioEAD.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <sys/resource.h>

#include <csignal>
#include <fstream>
#include <sstream>

#include "platform/rtl/Files.h"
#include "platform/rtl/StrUtils.h"
#include "tests/paf/PafTeste.h"
#include "tests/support/TempDir.h"

namespace {

using paf::EBrioEADException;
using paf::TBrioEAD;
using paf::TBrioEADDgst;
using paf::TBrioEADDgstOutput;

// One 1024-bit key pair for the whole program, made by OpenSSL directly.
struct ChavesTeste {
    std::string privada, publica;
    ChavesTeste() {
        EVP_PKEY* k = EVP_RSA_gen(1024);
        BIO* b = BIO_new(BIO_s_mem());
        PEM_write_bio_PrivateKey(b, k, nullptr, nullptr, 0, nullptr, nullptr);
        privada = Texto(b);
        BIO_free(b);
        b = BIO_new(BIO_s_mem());
        PEM_write_bio_PUBKEY(b, k);
        publica = Texto(b);
        BIO_free(b);
        EVP_PKEY_free(k);
    }
    static std::string Texto(BIO* b) {
        char* d = nullptr;
        long n = BIO_get_mem_data(b, &d);
        return std::string(d, static_cast<size_t>(n));
    }
};
const ChavesTeste& Chaves() {
    static ChavesTeste c;
    return c;
}

// Independent check: the signature decrypts, with PKCS #1 v1.5 padding, to the
// DigestInfo of the MD5 of the signed bytes.
bool ConfereComOpenSSL(const std::string& dados, const std::string& hex, const std::string& pemPublica) {
    BIO* b = BIO_new_mem_buf(pemPublica.data(), static_cast<int>(pemPublica.size()));
    EVP_PKEY* k = PEM_read_bio_PUBKEY(b, nullptr, nullptr, nullptr);
    BIO_free(b);
    std::string sig;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) sig.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(k, nullptr);
    unsigned char out[256];
    size_t n = sizeof out;
    bool ok = EVP_PKEY_verify_recover_init(ctx) == 1 && EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING) == 1 &&
              EVP_PKEY_verify_recover(ctx, out, &n, reinterpret_cast<const unsigned char*>(sig.data()), sig.size()) == 1;
    EVP_PKEY_CTX_free(ctx);
    EVP_PKEY_free(k);
    unsigned char md5[16];
    unsigned int m = 0;
    EVP_Digest(dados.data(), dados.size(), md5, &m, EVP_md5(), nullptr);
    const std::string prefixo("\x30\x20\x30\x0c\x06\x08\x2a\x86\x48\x86\xf7\x0d\x02\x05\x05\x00\x04\x10", 18);
    return ok && std::string(reinterpret_cast<char*>(out), n) == prefixo + std::string(reinterpret_cast<char*>(md5), 16);
}

std::string Le(const std::string& p) { return rtl::ReadFileBytes(p); }

using paftest::Erro;

class BrioEAD : public ::testing::Test {
protected:
    BrioEAD() {
        ead.ChavePrivadaPadrao = Chaves().privada;
        ead.OnGetChavePublica = [](std::string& c) { c = Chaves().publica; };
    }
    testsupport::TempDir dir;
    TBrioEAD ead;
};

TEST_F(BrioEAD, SignsInPlaceWithTheLineFormatAndVerifiesWithOpenSSL) {
    struct Caso {
        std::string conteudo, dadosAssinados;
    } casos[] = {
        {"L1\r\nL2\r\n", "L1\r\nL2\r\n"},
        {"L1\r\nL2", "L1\r\nL2\r\n"},  // CR LF added and covered by the signature
        {"", "\r\n"},
        {"L1\n", "L1\n"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.conteudo);
        std::string arq = dir.Write("a.txt", c.conteudo);
        std::string linha = ead.AssinarArquivoComEAD(arq, false);
        ASSERT_EQ(linha.size(), 259u);
        EXPECT_EQ(linha.substr(0, 3), "EAD");
        EXPECT_EQ(linha.find_first_not_of("0123456789ABCDEF", 3), std::string::npos);
        EXPECT_EQ(Le(arq), c.dadosAssinados + linha);
        EXPECT_TRUE(ConfereComOpenSSL(c.dadosAssinados, linha.substr(3), Chaves().publica));
        EXPECT_TRUE(ead.VerificarEADArquivo(arq));
        EXPECT_EQ(ead.CalcularEAD(c.dadosAssinados), linha.substr(3));
    }
}

TEST_F(BrioEAD, ResigningReplacesTheOldLineOnlyWhenAsked) {
    std::string limpo = dir.Write("limpo.txt", "A|1\r\nB|2\r\n");
    std::string assinado = ead.AssinarArquivoComEAD(limpo, false);
    const std::string umaVez = Le(limpo);

    EXPECT_EQ(ead.AssinarArquivoComEAD(limpo, true), assinado);
    EXPECT_EQ(Le(limpo), umaVez);

    std::string segunda = ead.AssinarArquivoComEAD(limpo, false);
    EXPECT_EQ(Le(limpo), umaVez + "\r\n" + segunda);
    EXPECT_TRUE(ConfereComOpenSSL(umaVez + "\r\n", segunda.substr(3), Chaves().publica));
}

TEST_F(BrioEAD, ReadsAndRemovesTheLineWithTrailingBreaks) {
    std::string dados = "X\r\n";
    std::string linha = "EAD" + ead.CalcularEAD(dados);
    std::string arq = dir.Write("b.txt", dados + linha + "\r\n\r\n");
    EXPECT_EQ(ead.LeEADArquivo(arq), linha + "\r\n\r\n");
    EXPECT_TRUE(ead.VerificarEADArquivo(arq));
    EXPECT_EQ(ead.RemoveEADArquivo(arq), linha + "\r\n\r\n");
    EXPECT_EQ(Le(arq), dados);
    EXPECT_EQ(ead.RemoveEADArquivo(arq), "");
    EXPECT_EQ(Le(arq), dados);

    // A lower-case line is found upper-cased and verifies.
    std::string minusculo = "ead" + rtl::LowerCase(linha.substr(3));
    EXPECT_EQ(ead.LeEADArquivo(dir.Write("c.txt", dados + minusculo)), linha);
    EXPECT_TRUE(ead.VerificarEAD(dados + minusculo));

    // Fewer than 259 bytes before the breaks: no EAD line.
    std::istringstream curto("EAD1234\r\n");
    EXPECT_EQ(ead.LeEAD(curto), "");
}

TEST_F(BrioEAD, VerificationFailuresRaiseTheirMessages) {
    std::string dados = "LINHA\r\n";
    std::string hex = ead.CalcularEAD(dados);
    struct Caso {
        std::string texto, mensagem;
    } casos[] = {
        {dados + std::string(300, 'Z'), "Registro EAD não informado ou não existe no final do Arquivo"},
        {dados + "EAD" + hex.substr(0, 255), "EAD deve conter 256 caracteres"},
        {"LINHA!\r\n" + ("EAD" + hex), "Não foi possível verificar a assinatura do arquivo:"},
        {dados + "EAD" + std::string(256, 'G'), "Não foi possível verificar a assinatura do arquivo:"},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(Erro([&] { ead.VerificarEAD(c.texto); }).substr(0, c.mensagem.size()), c.mensagem) << c.texto;
    }
    std::istringstream corpo(dados);
    EXPECT_EQ(Erro([&] { ead.VerificarEAD(corpo, "EAD" + hex + "0"); }), "EAD deve conter 256 caracteres");
    corpo.clear();
    EXPECT_TRUE(ead.VerificarEAD(corpo, " ead" + hex + " "));
    std::string arq = dir.Write("s.txt", dados + std::string(300, 'Z'));
    EXPECT_EQ(Erro([&] { ead.VerificarEADArquivo(arq); }),
              "Registro EAD não informado ou não existe no final do Arquivo");
    EXPECT_EQ(Erro([&] { ead.VerificarEADArquivo(" "); }), "Nome do arquivo não informado!");
    EXPECT_EQ(Erro([&] { ead.LeEADArquivo(dir.File("nao.txt")); }), "Arquivo: " + dir.File("nao.txt") + " não encontrado!");

    ead.OnGetChavePublica = nullptr;
    EXPECT_EQ(Erro([&] { ead.VerificarEAD(dados + "EAD" + hex); }),
              "Chave RSA Publica não especificada no evento: \"OnGetChavePublica\"");
    rtl::TStringList vazia;
    EXPECT_EQ(Erro([&] { ead.VerificarEAD(vazia); }), "Conteudo Informado é vazio");
}

TEST_F(BrioEAD, StringListFormsUseCRLFLines) {
    rtl::TStringList l;
    l.Add("A");
    l.Add("B");
    std::string hex = ead.CalcularEAD(l);
    EXPECT_EQ(hex, ead.CalcularEAD(std::string("A\r\nB\r\n")));
    l.Add("EAD" + hex);
    EXPECT_TRUE(ead.VerificarEAD(l));
    EXPECT_EQ(l.Count(), 2);  // the EAD line is taken out of the caller's list
}

TEST_F(BrioEAD, AFailedSigningLeavesTheFileAsItWas) {
    const std::string original = "A\r\nB";
    std::string arq = dir.Write("f.txt", original);

    // No private key anywhere: nothing is touched.
    TBrioEAD semChave;
    semChave.ArquivoChavePrivada = dir.File("nao-existe.pem");
    EXPECT_NE(Erro([&] { semChave.AssinarArquivoComEAD(arq, false); }).find("Chave RSA Privada não especificada"),
              std::string::npos);
    EXPECT_EQ(Le(arq), original);

    // The EAD line cannot be written (file size limit): CR LF and the old line come back.
    ead.AssinarArquivoComEAD(arq, false);
    const std::string assinado = Le(arq);
    auto antigo = std::signal(SIGXFSZ, SIG_IGN);
    rlimit velho{};
    getrlimit(RLIMIT_FSIZE, &velho);
    rlimit lim = velho;
    lim.rlim_cur = assinado.size() - 259 + 2 + 10;  // room for CR LF, not for the line
    setrlimit(RLIMIT_FSIZE, &lim);
    std::string arqLivre = dir.Write("g.txt", original);
    std::string e1 = Erro([&] { ead.AssinarArquivoComEAD(arq, true); });
    std::string e2 = Erro([&] { ead.AssinarArquivoComEAD(arqLivre, false); });
    setrlimit(RLIMIT_FSIZE, &velho);
    std::signal(SIGXFSZ, antigo);
    EXPECT_NE(e1, "(sem erro)");
    EXPECT_NE(e2, "(sem erro)");
    EXPECT_EQ(Le(arq), assinado);
    EXPECT_EQ(Le(arqLivre), original);

    EXPECT_THROW(ead.AssinarArquivoComEAD(dir.File("sumiu.txt"), false), rtl::EInOutError);
}

TEST_F(BrioEAD, KeySourcesAndKeyTools) {
    // The event wins over the installation setting; the PEM file is the last source.
    std::string outraPub, outraPriv;
    ead.GerarChaves(outraPub, outraPriv);
    EXPECT_EQ(outraPriv.rfind("-----BEGIN RSA PRIVATE KEY-----", 0), 0u);
    EXPECT_EQ(outraPub.rfind("-----BEGIN PUBLIC KEY-----", 0), 0u);
    EXPECT_EQ(ead.CalcularChavePublica(), Chaves().publica);
    ead.OnGetChavePrivada = [&](std::string& c) { c = outraPriv; };
    EXPECT_EQ(ead.CalcularChavePublica(), outraPub);

    TBrioEAD doArquivo;
    doArquivo.ArquivoChavePrivada = dir.Write("chave.pem", "\r\n" + rtl::StringReplace(outraPriv, "\n", "\r\n", rtl::rfReplaceAll) + "  ");
    EXPECT_EQ(doArquivo.CalcularChavePublica(), outraPub);
    doArquivo.ChavePrivadaPadrao = "lixo";
    EXPECT_EQ(Erro([&] { doArquivo.CalcularChavePublica(); }), "Erro ao ler a Chave");

    // "eECFc" key file: modulus and exponent, and back to PEM; usable as the public key.
    std::string mod, exp;
    ead.CalcularModuloeExpoente(mod, exp);
    EXPECT_EQ(exp, "10001");
    EXPECT_EQ(mod.size(), 256u);
    ASSERT_TRUE(ead.GerarXMLeECFc("SwHouse", " " + rtl::ExcludeTrailingPathDelimiter(dir.Path())));
    std::string xml = Le(dir.File("SwHouse.xml"));
    EXPECT_EQ(xml, "<?xml version=\"1.0\"?>\r\n\r\n<empresa_desenvolvedora>\r\n  <nome>SwHouse</nome>\r\n  <chave>\r\n"
                   "    <modulo>" + mod + "</modulo>\r\n    <expoente_publico>10001</expoente_publico>\r\n"
                   "  </chave>\r\n</empresa_desenvolvedora>\r\n\r\n");
    EXPECT_EQ(ead.ConverteXMLeECFcParaOpenSSL(dir.File("SwHouse.xml")), Chaves().publica);
    ead.OnGetChavePrivada = nullptr;
    std::string dados = "Z\r\n" + ("EAD" + ead.CalcularEAD(std::string("Z\r\n")));
    ead.OnGetChavePublica = [&](std::string& c) { c = xml; };
    EXPECT_TRUE(ead.VerificarEAD(dados));
    EXPECT_TRUE(ead.IsXMLeECFc());
    ead.OnGetChavePublica = [](std::string& c) { c = "<chave><modulo>XYZ</modulo><expoente_publico>3</expoente_publico>"; };
    EXPECT_EQ(Erro([&] { ead.VerificarEAD(dados); }), "Erro: Modulo inválido");
    ead.OnGetChavePublica = [](std::string& c) { c = "<modulo>AB</modulo>"; };
    EXPECT_EQ(Erro([&] { ead.VerificarEAD(dados); }), "Erro: Expoente não informado");

    ead.SetBufferSize(100);
    EXPECT_EQ(ead.BufferSize(), 1024);
    std::vector<std::pair<int64_t, int64_t>> passos;
    ead.OnProgress = [&](int64_t p, int64_t t) { passos.emplace_back(p, t); };
    ead.CalcularHash(std::string(2500, 'x'), TBrioEADDgst::dgstMD5, TBrioEADDgstOutput::outHexa);
    EXPECT_EQ(passos, (std::vector<std::pair<int64_t, int64_t>>{{0, 2500}, {1024, 2500}, {2048, 2500}, {2500, 2500}}));
}

TEST_F(BrioEAD, DigestsInEachOutputForm) {
    EXPECT_EQ(ead.MD5FromString("abc"), "900150983CD24FB0D6963F7D28E17F72");
    EXPECT_EQ(ead.CalcularHash(std::string("abc"), TBrioEADDgst::dgstMD5, TBrioEADDgstOutput::outBase64),
              "kAFQmDzST7DWlj99KOF/cg==");
    EXPECT_EQ(ead.CalcularHash(std::string("abc"), TBrioEADDgst::dgstSHA1, TBrioEADDgstOutput::outBinary).size(), 20u);
    EXPECT_EQ(ead.CalcularHash(std::string("abc"), TBrioEADDgst::dgstSHA256, TBrioEADDgstOutput::outHexa),
              "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD");
    EXPECT_EQ(ead.MD5FromFile(dir.Write("m.txt", "abc")), "900150983CD24FB0D6963F7D28E17F72");
    EXPECT_EQ(ead.CalcularAssinatura(std::string("L\r\n"), TBrioEADDgst::dgstMD5, TBrioEADDgstOutput::outHexa),
              ead.CalcularEAD(std::string("L\r\n")));
}

}  // namespace
