// The DataRegis frame, reply blocks, error and status letters, without I/O, and the recorded
// sessions of real DataRegis printers read by the same functions.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ecf_drivers/BrioECFDataRegisProtocolo.h"
#include "sim/EcfSession.h"
#include "sim/PtyPeer.h"

using namespace ecf;
using namespace ecf::dataregis;

namespace {
std::string B(std::initializer_list<int> bytes) {
    std::string s;
    for (int b : bytes) s += static_cast<char>(b);
    return s;
}
}  // namespace

TEST(DataRegisProtocolo, WorkedFramesAndSequence) {
    EXPECT_EQ(MontaFrame(1, "R"), B({0xFE, 0x01, 0x52, 0x00, 0x52}));
    EXPECT_EQ(MontaFrame(2, "PS"), B({0xFE, 0x02, 0x50, 0x01, 0x53, 0xA4}));
    EXPECT_EQ(MontaFrame(3, "d"), B({0xFE, 0x03, 0x64, 0x00, 0x64}));
    EXPECT_EQ(ProximaSequencia(0), 1);
    EXPECT_EQ(ProximaSequencia(249), 250);
    EXPECT_EQ(ProximaSequencia(250), 1);
    const TFrame f = LeFrame(MontaFrame(250, "D000000000000010000") + "resto");
    EXPECT_TRUE(f.Valido);
    EXPECT_EQ(f.Seq, 250);
    EXPECT_EQ(f.Comando, "D000000000000010000");
    EXPECT_EQ(f.Tamanho, 5u + 18u);
    std::string errado = MontaFrame(4, "C");
    errado.back() = 'x';
    EXPECT_FALSE(LeFrame(errado).Valido);
    EXPECT_EQ(LeFrame(MontaFrame(4, "CABC").substr(0, 5)).Tamanho, 0u);  // not whole yet
}

TEST(DataRegisProtocolo, ReplyBlocksAndTheirEnd) {
    const std::string ultimo = MontaBloco(0xCC, 'R', "LSNNNK", true);
    EXPECT_EQ(ultimo, B({0xFE, 0xCC, 'R', 6, 'L', 'S', 'N', 'N', 'N', 'K', ',', 0x1A, 0x0D}));
    const std::string r = std::string("\x08\r") + MontaBloco(1, 'o', "001", false) + MontaBloco(2, 'o', "0039", true);
    EXPECT_EQ(ExtraiResposta(r), "0010039");
    EXPECT_TRUE(BlocosValidos(r));
    // A check byte or a data byte that happens to be CR or SUB does not cut the block.
    const std::string cr = MontaBloco(5, 'd', std::string("\x0d\x1a" "AB", 4), true);
    EXPECT_EQ(ExtraiResposta(std::string("\x08\r") + cr), std::string("\x0d\x1a" "AB", 4));
    // Without a usable length the block runs to the CR, less check byte and SUB.
    EXPECT_EQ(ExtraiResposta(B({0xFE, 1, 'X', 0xF0, 'a', 'b', 'c', 0x99, 0x1A, 0x0D})), "abc");

    struct Caso {
        std::string bytes;
        TLeitura tipo;
        bool fim;
    } casos[] = {
        {"\x04\r", TLeitura::Completa, false},
        {"\x08\r", TLeitura::Incompleta, false},
        {"\x06\r", TLeitura::PedeStatus, false},
        {"\x15\r", TLeitura::Completa, false},
        {"\x04", TLeitura::Incompleta, false},
        {std::string("\x08\r") + MontaBloco(1, 'o', "001", false), TLeitura::Bloco, false},
        {r, TLeitura::Bloco, true},
        {r.substr(0, r.size() - 1), TLeitura::Incompleta, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.bytes);
        const TFimLeitura f = AnalisaLeitura(c.bytes);
        EXPECT_EQ(f.Tipo, c.tipo);
        EXPECT_EQ(f.Fim, c.fim);
    }
}

TEST(DataRegisProtocolo, ErrorAndStatusLettersAndFamilies) {
    EXPECT_EQ(MensagemErro('K'), "");
    EXPECT_EQ(MensagemErro('\x01'), "Resposta do ECF inválida");
    EXPECT_EQ(MensagemErro('\x02'), "Não foi possivel detectar o Erro");
    EXPECT_EQ(MensagemErro('P'), "FIM DE PAPEL");
    EXPECT_EQ(MensagemErro('R'), "Redução Z Obrigatória");
    EXPECT_EQ(MensagemErro('z'), "Esgotamento da Capacidade de Gravação de dados na MF");
    EXPECT_EQ(MensagemErro('q'), "Erro Código (q)");
    const struct {
        char l;
        TBrioECFEstado e;
    } estados[] = {{'X', estBloqueada}, {'O', estRequerZ},   {'A', estRequerX}, {'F', estPagamento}, {'V', estVenda},
                   {'R', estRelatorio}, {'L', estLivre},     {'I', estNaoFiscal}, {'?', estDesconhecido}};
    for (const auto& e : estados) EXPECT_EQ(EstadoDaLetra(e.l), e.e) << e.l;
    EXPECT_EQ(Familia("01.03"), drVersao03);
    EXPECT_EQ(Familia("01.04"), drVersao04);
    EXPECT_EQ(Familia("01.05"), drVersao05ou06);
    EXPECT_EQ(Familia("01.06"), drVersao05ou06);
    EXPECT_EQ(Familia("01.02"), drOutra);
    EXPECT_EQ(Familia(""), drOutra);
}

// Every frame a real printer was sent, and every reply it gave, in the recorded sessions: the
// frames carry their check byte, the replies end where the driver ends them, each block's check
// byte is right and the status replies read as states.
TEST(DataRegisProtocolo, RecordedSessionsOfRealPrinters) {
    namespace fs = std::filesystem;
    const fs::path pasta = fs::path(QUENDOR_SHARED_DIR) / "oracles" / "ecf-sessions";
    int sessoes = 0, frames = 0, blocos = 0, status = 0;
    std::vector<std::string> erros;
    for (const auto& e : fs::directory_iterator(pasta)) {
        const std::string nome = e.path().filename().string();
        if (nome.rfind("dataregis-", 0) != 0) continue;
        SCOPED_TRACE(nome);
        ++sessoes;
        const sim::TSession s = sim::LoadSession(e.path().string());
        std::string ultimoComando;
        bool pedeStatus = false;
        for (const sim::TSessionStep& p : s.Steps) {
            if (p.Write) {
                if (p.Bytes == "\x04") continue;  // the acknowledgement of a block
                const TFrame f = LeFrame(p.Bytes);
                EXPECT_EQ(f.Tamanho, p.Bytes.size()) << sim::Printable(p.Bytes);
                EXPECT_TRUE(f.Valido) << sim::Printable(p.Bytes);
                ultimoComando = f.Comando;
                ++frames;
                continue;
            }
            const TFimLeitura fim = AnalisaLeitura(p.Bytes);
            if (p.Bytes.size() == 2) {
                // 06h: done or refused; the outcome is the error letter of the status asked next.
                EXPECT_EQ(fim.Tipo, p.Bytes[0] == ACK ? TLeitura::PedeStatus : TLeitura::Completa)
                    << sim::Printable(p.Bytes);
                pedeStatus = p.Bytes[0] == ACK;
                continue;
            }
            EXPECT_EQ(fim.Tipo, TLeitura::Bloco);
            EXPECT_TRUE(fim.Fim) << sim::Printable(p.Bytes);
            EXPECT_EQ(p.Bytes[0], DADOS);
            EXPECT_EQ(p.Bytes[4], ultimoComando[0]);  // the reply of the command asked
            EXPECT_TRUE(BlocosValidos(p.Bytes)) << sim::Printable(p.Bytes);
            ++blocos;
            if (ultimoComando == "R") {
                const std::string d = ExtraiResposta(p.Bytes);
                ASSERT_EQ(d.size(), 6u);
                EXPECT_NE(EstadoDaLetra(d[0]), estDesconhecido) << d;
                if (pedeStatus) erros.push_back(MensagemErro(d[5]));
                else EXPECT_EQ(MensagemErro(d[5]), "") << d;
                pedeStatus = false;
                ++status;
            }
        }
    }
    EXPECT_GE(sessoes, 9);
    EXPECT_GT(frames, 20);
    EXPECT_GT(blocos, 5);
    EXPECT_GT(status, 2);
    // The second cancel of the same item was refused, and only that.
    EXPECT_EQ(erros, std::vector<std::string>{"Item de Cancelamento não encontrado"});
}

TEST(DataRegisProtocolo, RecordedMultiBlockReplyJoinsItsData) {
    const sim::TSession s =
        sim::LoadSession(std::string(QUENDOR_SHARED_DIR) + "/oracles/ecf-sessions/dataregis-EP375-add-item.txt");
    std::string subtotal, contadores;
    for (size_t i = 1; i < s.Steps.size(); ++i) {
        if (s.Steps[i].Write || !s.Steps[i - 1].Write) continue;
        const TFrame f = LeFrame(s.Steps[i - 1].Bytes);
        if (f.Comando == "C" && subtotal.empty()) subtotal = ExtraiResposta(s.Steps[i].Bytes);
        if (f.Comando == "o") contadores = ExtraiResposta(s.Steps[i].Bytes);
    }
    EXPECT_EQ(subtotal, "S00000000005010004");
    EXPECT_EQ(contadores.substr(0, 7), "0010039");
    EXPECT_EQ(contadores.size(), 3u + 4 + 6 + 4 + 6 + 6 + 4 + 4 + 6 + 6 + 4);
}
