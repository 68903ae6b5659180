// The Daruma framing, reply extraction, error fields, texts and tags, also
// against sessions recorded with real FS-2100T and FS-345 printers.
#include <gtest/gtest.h>

#include <string>

#include "ecf/BrioECFTabelas.h"
#include "ecf_drivers/BrioECFDaruma.h"
#include "ecf_drivers/BrioECFDarumaProtocolo.h"
#include "platform/retornos/RetornosFabricantes.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/SysUtils.h"
#include "sim/EcfSession.h"
#include "sim/PtyPeer.h"

using namespace ecf::daruma;

namespace {

std::string B(const char* s, size_t n) { return std::string(s, n); }

std::string Sessao(const std::string& nome) { return std::string(QUENDOR_SHARED_DIR) + "/oracles/ecf-sessions/" + nome; }

const char* const kSessoes2100[] = {
    "daruma-FS2100-add-item.txt",       "daruma-FS2100-add-payment.txt",   "daruma-FS2100-cancel-coupon.txt",
    "daruma-FS2100-cancel-item.txt",    "daruma-FS2100-close-coupon.txt",  "daruma-FS2100-coupon-open.txt",
    "daruma-FS2100-totalize.txt",       "daruma-FS2100-till-add-cash.txt", "daruma-FS2100-gerencial-report.txt",
    "daruma-FS2100-read-memory.txt",    "daruma-FS2100-summarize.txt",     "daruma-FS2100-payment-receipt.txt",
};
const char* const kSessoes345[] = {
    "daruma-FS345-add-item.txt",    "daruma-FS345-add-payment.txt", "daruma-FS345-cancel-coupon.txt",
    "daruma-FS345-close-coupon.txt", "daruma-FS345-coupon-open.txt", "daruma-FS345-totalize.txt",
};

}  // namespace

TEST(DarumaProtocolo, FramesAsThePrinterExpects) {
    // Register 82, the non-MFD date query and the MFD status query.
    EXPECT_EQ(PreparaComando(B("\x1cR\xc8" "082", 6)), B("\x1c\x52\xc8\x30\x38\x32\xbc", 7));
    EXPECT_EQ(PreparaComando("\x1b\xe6"), "\x1b\xe6\r");
    EXPECT_EQ(PreparaComando(B("\x1d\x06", 2)), B("\x1d\x06\x1b", 3));  // no NUL after a GS frame
    EXPECT_EQ(PreparaComando(""), "");
    EXPECT_EQ(PreparaComando(B("\x1d\x08", 2)), B("\x1d\x08\r", 3));  // other GS commands end in CR
    // An FS command whose check byte is 1Bh, 1Ch or 1Dh gets one NUL after it.
    for (char v : {'\x1b', '\x1c', '\x1d'}) {
        const std::string cmd = std::string("\x1c" "F") + static_cast<char>(v ^ '\x1c' ^ 'F');
        ASSERT_EQ(Verificador(cmd), v);
        EXPECT_EQ(PreparaComando(cmd), cmd + v + '\0');
    }
}

TEST(DarumaProtocolo, ExtractsTheReplyFromTheLastColonOfTheFirstRun) {
    EXPECT_EQ(ExtraiResposta("xx:::00\rZ"), ":00\rZ");
    EXPECT_EQ(ExtraiResposta(":0000000"), "");      // no CR yet: not a reply
    EXPECT_EQ(ExtraiResposta("garbage\r"), "");     // no colon
    EXPECT_EQ(ExtraiResposta("\x06:A0\r"), ":A0\r");
}

TEST(DarumaProtocolo, DecodesTheErrorFieldsByFamily) {
    const std::string fsItem = PreparaComando("\x1c" "F\xc9" "01");
    auto r = DecodificaRetorno(fsItem, ":16078401\xc9\r", false);
    EXPECT_EQ(r.Erro, 16);
    EXPECT_EQ(r.ErroSTD, 78);
    EXPECT_EQ(r.CodAviso, 40);
    // A register read never takes the error from its reply.
    r = DecodificaRetorno(PreparaComando("\x1cR\xc8" "056"), ":\xc8" "05699\r", false);
    EXPECT_EQ(r.Erro, 0);
    // ESC families: ":E" and the code.
    EXPECT_EQ(DecodificaRetorno("\x1b\xc8\r", ":E11\r", false).Erro, 11);
    // FS-2000: positions 3-4 not "00" are the error, but 08 is none.
    EXPECT_EQ(DecodificaRetorno("\x1b\xc8\r", ":A12\r", true).Erro, 12);
    EXPECT_EQ(DecodificaRetorno("\x1b\xc8\r", ":A08\r", true).Erro, 0);
    EXPECT_EQ(DecodificaRetorno("\x1b\xc8\r", ":A12\r", false).Erro, 0);
}

TEST(DarumaProtocolo, ErrorTexts) {
    EXPECT_EQ(MensagemErro(16), "Erro de sintaxe no comando");
    EXPECT_EQ(MensagemErro(38), "Forma de pagamento selecionada não é‚ válida");
    EXPECT_EQ(MensagemErro(84), "Impressora não está respondendo");
    EXPECT_EQ(MensagemErro(77), "Erro retornado pelo ECF: 77");
    EXPECT_EQ(MensagemErro(7), "Erro retornado pelo ECF: 07");
    EXPECT_EQ(MensagemErro(21), "");
    EXPECT_EQ(MensagemErro(50), "");
    EXPECT_EQ(ecf::TBrioECFDaruma::DescricaoErroEstendido(0), "Erro não documentado");
    EXPECT_EQ(ecf::TBrioECFDaruma::DescricaoErroEstendido(190), "Número de Fabricação incorreto");
    EXPECT_EQ(ecf::TBrioECFDaruma::DescricaoErroEstendido(250), "Erro não documentado");
    EXPECT_EQ(ecf::TBrioECFDaruma::DescricaoErroEstendido(181), "Erro não documentado");
    EXPECT_EQ(ecf::TBrioECFDaruma::DescricaoErroEstendido(78), "CF aberto");
    EXPECT_EQ(ecf::TBrioECFDaruma::DescricaoErroEstendido(184), "Parâmetro só pode ser \"A\" ou \"T\"");
    EXPECT_EQ(ecf::TBrioECFDaruma::DescricaoErroEstendido(301), "CFBP Inibido");
    EXPECT_EQ(ecf::TBrioECFDaruma::DescricaoErroEstendido(302), "Erro não documentado");
    auto texto = [](uint8_t classe, uint8_t codigo) {
        std::string t = "antes";
        retornos::DescRetornoDaruma(classe, codigo, t);
        return t;
    };
    EXPECT_EQ(texto(0, 207), "Erro não catalogado!");
    EXPECT_EQ(texto(9, 0), "Erro não catalogado!");
    EXPECT_EQ(texto(0, 206), "Inibido por comando");
    EXPECT_EQ(texto(0, 13), "Faltam parâmetros obrigató ios na MF");
}

TEST(DarumaProtocolo, PrintTags) {
    EXPECT_EQ(TraduzirTagDaruma("<e>"), B("\x1bW\x01", 3));
    EXPECT_EQ(TraduzirTagDaruma("</n>"), B("\x1bG\x00", 3));
    EXPECT_EQ(TraduzirTagDaruma("<c>"), "\x1b\x0f");
    EXPECT_EQ(TraduzirTagDaruma("</c>"), "\x12");
    EXPECT_EQ(TraduzirTagDaruma("<E>"), "");
    EXPECT_EQ(TraduzirTagDaruma("<i>"), "");
    ecf::TBrioECFConfigBarras cfg;
    cfg.LarguraLinha = 7;
    cfg.Altura = 0;
    cfg.MostrarCodigo = true;
    EXPECT_EQ(TraduzirTagBlocoDaruma("<ean13>", "789", &cfg), B("\x1b" "b" "01" "5" "05" "01" "789\x00", 13));
    EXPECT_EQ(TraduzirTagBlocoDaruma("<ean13>", "789", &cfg, true),
              B("\x1b" "b\x01\x05\x32\x01" "789\x00\x16\x12", 12));
    cfg.LarguraLinha = 1;
    cfg.Altura = 120;
    cfg.MostrarCodigo = false;
    EXPECT_EQ(TraduzirTagBlocoDaruma("<code11>", "1", &cfg), B("\x1b" "b" "11" "2" "99" "00" "1\x00", 11));
    EXPECT_EQ(TraduzirTagBlocoDaruma("<qrcode>", "abc", &cfg), "abc");
}

TEST(DarumaProtocolo, StatusDigits) {
    EXPECT_TRUE(BitStatus(":A0C00C000000\r", 2, 3));
    EXPECT_FALSE(BitStatus(":A0C00C000000\r", 3, 0));
    EXPECT_TRUE(BitStatus(":A0C00C000000\r", 7, 2));
    EXPECT_THROW(BitStatus(":Z\r", 2, 0), rtl::EConvertError);
    int v = 0;
    EXPECT_FALSE(DigitoHex(":Z\r", 2, v));
}

TEST(DarumaProtocolo, NumbersOnTheWire) {
    EXPECT_EQ(Zn(82, 3), "082");
    EXPECT_EQ(Zn(123456, 3), "123");  // cut to its first digits
    EXPECT_EQ(Centavos("000000012345"), 123.45);
    EXPECT_EQ(Centavos("12a"), 0);
}

// Every FS frame the recorded programs wrote carries the check byte our framing computes
// (and the NUL after 1Bh-1Dh), and every reply of the printers extracts to a usable reply.
TEST(DarumaProtocolo, RecordedSessionsFrameAndReplyAsOurs) {
    int quadrosFS = 0, respostas = 0;
    for (const char* nome : kSessoes2100) {
        const sim::TSession s = sim::LoadSession(Sessao(nome));
        for (const sim::TSessionStep& p : s.Steps) {
            if (p.Write && !p.Bytes.empty() && p.Bytes[0] == FS) {
                std::string cmd = p.Bytes.substr(0, p.Bytes.size() - 1);
                if (p.Bytes.back() == '\0' && cmd.size() > 1 &&
                    (cmd.back() == ESC || cmd.back() == FS || cmd.back() == GS))
                    cmd.pop_back();
                EXPECT_EQ(PreparaComando(cmd), p.Bytes) << nome << ": " << sim::Printable(p.Bytes);
                ++quadrosFS;
            }
            if (!p.Write && p.Bytes.find('\r') != std::string::npos) {
                const std::string r = ExtraiResposta(p.Bytes);
                EXPECT_EQ(r.substr(0, 1), ":") << nome << ": " << sim::Printable(p.Bytes);
                ++respostas;
            }
        }
    }
    EXPECT_GT(quadrosFS, 10);
    EXPECT_GT(respostas, 30);
}

// Register replies: ":" C8h, the number, the value, CR and the printer's own check byte.
TEST(DarumaProtocolo, RecordedRegisterReplyDecodes) {
    const sim::TSession s = sim::LoadSession(Sessao("daruma-FS2100-coupon-open.txt"));
    ASSERT_GE(s.Steps.size(), 2u);
    EXPECT_EQ(s.Steps[0].Bytes, PreparaComando(B("\x1cR\xc8" "139", 6)));
    const std::string r = ExtraiResposta(s.Steps[1].Bytes);
    EXPECT_EQ(r, B(":\xc8" "13932\r\xc5", 9));
    EXPECT_EQ(Verificador(r.substr(0, r.size() - 1)), r.back());
    EXPECT_EQ(DecodificaRetorno(s.Steps[0].Bytes, r, false).Erro, 0);
    // The item replies of the MFD printer: the command byte at 9, the item number from 10; the
    // last item came after the coupon was gone: error 11, extended 082 ("CF não aberto").
    const sim::TSession item = sim::LoadSession(Sessao("daruma-FS2100-add-item.txt"));
    int itens = 0;
    ecf::daruma::TCodigosRetorno ultimo;
    for (size_t i = 0; i + 1 < item.Steps.size(); ++i) {
        const std::string& w = item.Steps[i].Bytes;
        if (!item.Steps[i].Write || w.size() < 3 || w[0] != FS || w[2] != '\xc9') continue;
        const std::string resp = ExtraiResposta(item.Steps[i + 1].Bytes);
        ultimo = DecodificaRetorno(w, resp, false);
        EXPECT_EQ(Sub(resp, 9, 1), "\xc9");
        if (ultimo.Erro == 0) {
            EXPECT_EQ(NumeroDef(Sub(resp, 10, 3), 0), ++itens);
        }
    }
    EXPECT_EQ(itens, 4);
    EXPECT_EQ(ultimo.Erro, 11);
    EXPECT_EQ(ultimo.ErroSTD, 82);
    EXPECT_EQ(ecf::TBrioECFDaruma::DescricaoErroEstendido(ultimo.ErroSTD), "CF não aberto");
}

// The FS-345 status replies read as our status bits: free, no drawer signal.
TEST(DarumaProtocolo, RecordedFS345StatusReplies) {
    int status = 0;
    for (const char* nome : kSessoes345) {
        const sim::TSession s = sim::LoadSession(Sessao(nome));
        for (size_t i = 0; i + 1 < s.Steps.size(); ++i) {
            if (!s.Steps[i].Write || s.Steps[i].Bytes != "\x1d\xff") continue;
            const std::string r = ExtraiResposta(s.Steps[i + 1].Bytes);
            ASSERT_FALSE(r.empty()) << nome;
            int v = 0;
            for (int pos : {2, 3, 5, 7, 9}) EXPECT_TRUE(DigitoHex(r, pos, v)) << nome << " " << sim::Printable(r);
            ++status;
        }
    }
    EXPECT_GT(status, 5);
}
