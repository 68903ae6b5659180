// Frame, reply layout and status texts of the Bematech protocol, also against
// sessions recorded with real Bematech printers.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "ecf_drivers/BrioECFBematechProtocolo.h"
#include "sim/EcfSession.h"

namespace bt = ecf::bematech;

namespace {

std::string H(std::initializer_list<int> b) {
    std::string s;
    for (int c : b) s += static_cast<char>(c);
    return s;
}

}  // namespace

TEST(BematechProtocolo, FrameOfBothGenerations) {
    EXPECT_EQ(bt::MontaFrame("\x13", false), H({0x02, 0x04, 0x00, 0x1B, 0x13, 0x2E, 0x00}));
    EXPECT_EQ(bt::MontaFrame("\x13", true), H({0x02, 0x04, 0x00, 0x1C, 0x13, 0x2F, 0x00}));
    EXPECT_EQ(bt::MontaFrame("#\x17", false), H({0x02, 0x05, 0x00, 0x1B, 0x23, 0x17, 0x55, 0x00}));
    EXPECT_EQ(bt::MontaFrame("#\x17", true), H({0x02, 0x05, 0x00, 0x1C, 0x23, 0x17, 0x56, 0x00}));
    // A command that already starts with the prefix byte gets none.
    EXPECT_EQ(bt::MontaFrame("\x1b", false), H({0x02, 0x03, 0x00, 0x1B, 0x1B, 0x00}));
    // Length and sum are two bytes, low first: 299 bytes + prefix = 300, N = 302.
    const std::string frame = bt::MontaFrame(std::string(299, 'A'), true);
    ASSERT_EQ(frame.size(), 305u);
    EXPECT_EQ(frame.substr(1, 2), H({0x2E, 0x01}));
    const unsigned soma = 0x1C + 299 * 'A';
    EXPECT_EQ(static_cast<unsigned char>(frame[303]), soma & 0xFF);
    EXPECT_EQ(static_cast<unsigned char>(frame[304]), soma >> 8);
}

TEST(BematechProtocolo, ReplySplitAndEndOfReply) {
    // Fixed length: data, then ST1 ST2 (and the error word low, high on FS).
    auto r = bt::DivideResposta(H({0x12, 0x34, 0x56, 0x40, 0x01, 0x0B, 0x00}), 3, true);
    EXPECT_EQ(r.Dados, H({0x12, 0x34, 0x56}));
    EXPECT_EQ(r.ST1, 0x40);
    EXPECT_EQ(r.ST2, 0x01);
    EXPECT_EQ(r.ST3, 11);
    r = bt::DivideResposta(H({'A', 'B', 0x80, 0x02}), 2, false);
    EXPECT_EQ(r.Dados, "AB");
    EXPECT_EQ(r.ST1, 0x80);
    EXPECT_EQ(r.ST3, 0);
    // Variable length: status first, data to the last byte.
    r = bt::DivideResposta(H({0x00, 0x00, 0x01, 0x02, 'L', '1', 0x03}), -1, true);
    EXPECT_EQ(r.Dados, "L1");
    EXPECT_EQ(r.ST3, 0x0201);
    // A short reply keeps what it holds.
    r = bt::DivideResposta(H({0x05}), 2, false);
    EXPECT_EQ(r.ST1, 0);
    EXPECT_EQ(r.Dados, H({0x05}));

    EXPECT_FALSE(bt::RespostaFixaCompleta(std::string(5, '\0'), 2, true));
    EXPECT_TRUE(bt::RespostaFixaCompleta(std::string(6, '\0'), 2, true));
    EXPECT_TRUE(bt::RespostaFixaCompleta(std::string(4, '\0'), 2, false));
    // Variable: an error status (not 00 00) ends the reply at once.
    EXPECT_TRUE(bt::RespostaFixaCompleta(H({0x04, 0x00}), -1, true));
    EXPECT_FALSE(bt::RespostaFixaCompleta(H({0x00, 0x00, 'x'}), -1, true));
    EXPECT_TRUE(bt::TemETXNoFim("abcdefghij\x03xyz"));
    EXPECT_FALSE(bt::TemETXNoFim("\x03" "abcdefghij"));
}

TEST(BematechProtocolo, StatusTexts) {
    struct Caso {
        int st1, st2, st3;
        bool fs, pedidoStatus;
        std::string texto;
    };
    const Caso casos[] = {
        {0x40, 0, 0, false, false, ""},  // low paper: a warning only
        {0x02, 0, 0, false, true, ""},   // "Cupom aberto" answering the status request
        {0x02, 0, 0, false, false, "Cupom aberto\r\n"},
        {0x05, 0x10, 0, false, false,
         "Número de parâmetros de CMD inválido\r\nComando inexistente\r\nAlíquota não programada\r\n"},
        {0x80, 0x80, 0, false, false, "Fim de papel\r\nTipo de parâmetro de CMD inválido\r\n"},
        {0x00, 0x01, 8, true, false, "Cupom fiscal fechado\r\n"},
        {0x00, 0x00, 8, true, false, ""},   // error word with both status bytes 0
        {0x04, 0x00, 219, true, false, ""},  // beyond the list
        {0x01, 0x00, 218, true, false, "Cancelamento de Acréscimo/Desconto não permitido\r\n"},
        {0x01, 0x00, 165, true, false, "Descrição do primeiro item do Bilhete de passagem diferente de “TARIFA”\r\n"},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(bt::TextoErroStatus(c.st1, c.st2, c.st3, c.fs, c.pedidoStatus), c.texto)
            << c.st1 << "/" << c.st2 << "/" << c.st3;
    EXPECT_EQ(bt::TextoST3(1), "Comando inválido");
    EXPECT_EQ(bt::TextoST3(100), "Data e hora inválida");
    EXPECT_EQ(bt::TextoST3(0), "");
    EXPECT_EQ(bt::BCDParaTexto(H({0x01, 0x23, 0x45})), "012345");
    EXPECT_EQ(bt::TamanhoRegistrador(32), 1925);
    EXPECT_EQ(bt::TamanhoRegistrador(99), 2);
    EXPECT_TRUE(bt::RegistradorBCD(99));
    EXPECT_FALSE(bt::RegistradorBCD(60));
}

// Every frame the recorded programs wrote rebuilds from its command with our
// frame, and every reply splits into ACK, data and a clean status.
TEST(BematechProtocolo, RecordedSessionsFrameAndReplyShape) {
    namespace fs = std::filesystem;
    const fs::path pasta = fs::path(QUENDOR_SHARED_DIR) / "oracles" / "ecf-sessions";
    int frames = 0, sessoes = 0;
    std::set<std::string> erros;
    for (const auto& e : fs::directory_iterator(pasta)) {
        const std::string nome = e.path().filename().string();
        if (nome.rfind("bematech-MP", 0) != 0 || nome.find("TH-") != std::string::npos) continue;
        ++sessoes;
        const sim::TSession s = sim::LoadSession(e.path().string());
        for (size_t i = 0; i + 1 < s.Steps.size(); ++i) {
            const std::string& w = s.Steps[i].Bytes;
            if (!s.Steps[i].Write || w.size() < 6 || w[0] != bt::STX || s.Steps[i + 1].Write) continue;
            const size_t n = static_cast<unsigned char>(w[1]) + 256u * static_cast<unsigned char>(w[2]);
            ASSERT_EQ(w.size(), n + 3) << nome << " step " << i;
            const std::string cmd = w.substr(3, n - 2);
            const bool fs25 = cmd[0] == bt::FS;
            EXPECT_EQ(bt::MontaFrame(cmd, fs25), w) << nome << " step " << i;
            const std::string& r = s.Steps[i + 1].Bytes;
            ASSERT_FALSE(r.empty()) << nome;
            EXPECT_EQ(static_cast<unsigned char>(r[0]), bt::ACK) << nome << " step " << i;
            const int tamStatus = fs25 ? 4 : 2;
            const int dados = static_cast<int>(r.size()) - 1 - tamStatus;
            ASSERT_GE(dados, 0) << nome;
            const std::string resto = r.substr(1);
            EXPECT_TRUE(bt::RespostaFixaCompleta(resto, dados, fs25));
            EXPECT_FALSE(bt::RespostaFixaCompleta(resto.substr(0, resto.size() - 1), dados, fs25));
            const auto resp = bt::DivideResposta(resto, dados, fs25);
            EXPECT_EQ(resp.Dados, resto.substr(0, static_cast<size_t>(dados)));
            const std::string erro =
                bt::TextoErroStatus(resp.ST1, resp.ST2, resp.ST3, fs25, cmd.size() == 2 && cmd[1] == 0x13);
            if (!erro.empty()) erros.insert(erro);
            ++frames;
        }
    }
    // The sessions hold a few refusals of the printers; they read as these texts.
    const std::set<std::string> esperados = {
        "Comando não executado\r\nCancelamento não permitido\r\n",  // ESC: cancelling a missing item
        "Comando não executado\r\nCupom aberto\r\n",                // ESC: memory reading with a coupon open
        "Cupom fiscal aberto\r\n",
        "Item não existe ou já cancelado\r\n",
    };
    EXPECT_EQ(erros, esperados);
    EXPECT_GE(sessoes, 40);
    EXPECT_GT(frames, 200);
}
