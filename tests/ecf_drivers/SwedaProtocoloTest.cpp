// The Sweda frame, reply classification, status page and generation detection, without I/O.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "ecf_drivers/BrioECFSwedaProtocolo.h"
#include "platform/device/BrioDevice.h"
#include "sim/EcfSession.h"
#include "sim/PtyPeer.h"
#include "sim/SwedaSim.h"

using namespace ecf;
using namespace ecf::sweda;

TEST(SwedaProtocolo, FrameIsEscDotTextBrace) {
    // The length is given explicitly, so the comparison covers exactly five bytes: ESC, dot, the
    // two digits and the closing brace.
    EXPECT_EQ(MontaFrame("23"), std::string("\x1b\x2e\x32\x33\x7d", 5));
    EXPECT_EQ(MontaFrame("271"), std::string("\x1b\x2e\x32\x37\x31\x7d", 6));
    EXPECT_EQ(ComandoDoFrame(MontaFrame("1900")), "1900");
    // ESC followed by anything but a dot is no fiscal frame, and the result is an empty command
    // instead of an error. The test on recorded sessions below depends on this.
    EXPECT_EQ(ComandoDoFrame("\x1b!\x01"), "");
}

TEST(SwedaProtocolo, ReplyEndsAtBraceWithOrWithoutCrLf) {
    EXPECT_TRUE(RespostaCompleta(".+0001}"));
    EXPECT_TRUE(RespostaCompleta(".+0001}\r\n"));
    EXPECT_TRUE(RespostaCompleta(".+0001}\r"));
    EXPECT_FALSE(RespostaCompleta(".+0001"));
    // A brace alone does not complete a reply, so a stray one on the line cannot end the wait.
    EXPECT_FALSE(RespostaCompleta("}"));
    EXPECT_EQ(LimpaResposta("\r\n  .+0001}\r\n"), ".+0001}");
    // Silence is turned into a text that starts with ".-", the form of a refusal, so an empty
    // reading cannot pass for an accepted command.
    EXPECT_EQ(LimpaResposta(""), ".-0001^TIMEOUT");
}

TEST(SwedaProtocolo, ClassificationOfReplies) {
    struct Caso {
        const char* resposta;
        char modelo;
        // The sequence code handed in for comparison with the one in the reply. ".-P00500ABCD}"
        // after "0012" carries a new code and only warns of low paper. After "ABCD" the code has
        // not moved, and the same reply becomes the error "FIM DE PAPEL".
        const char* seq;
        const char* erro;
        // Independent of the error text: ".-P004}" asks for the checks with an empty Erro, while a
        // refusal with its own text, such as "^COMANDO INVALIDO", does not ask for them.
        bool verifique;
        bool pouco;
    } casos[] = {
        {".-P002}", 'C', "", "Comando não foi enviado a Impressora.", true, false},
        {".-P006}", 'C', "", "Não foi recebida a resposta da Impressora.", true, false},
        {".-P004}", 'C', "", "", true, false},
        {".-P100}", 'C', "", "Impressora fora de linha\r\n", true, false},
        {".-P020}", 'C', "", "Time-out de Transmissao\r\n", true, false},
        {".-P600}", 'C', "", "Impressora não está pronta para aceitar novo comando\r\n", true, false},
        {".-P010}", 'B', "", "", false, false},  // B: the 5th digit does not count
        {".-P010}", 'C', "", "Impressora fora de linha\r\n", true, false},
        {".-P00500ABCD}", 'C', "0012", "", false, true},
        {".-P00500ABCD}", 'C', "ABCD", "FIM DE PAPEL", false, false},
        {".-0001^COMANDO INVALIDO}", 'C', "", "^COMANDO INVALIDO", false, false},
        {".+0042}", 'C', "", "", false, false},
        {"lixo", 'C', "", "", false, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.resposta);
        const TSwedaClassificacao r = ClassificaResposta(c.resposta, c.modelo, c.seq);
        EXPECT_EQ(r.Erro, c.erro);
        EXPECT_EQ(r.Verifique, c.verifique);
        EXPECT_EQ(r.PoucoPapel, c.pouco);
    }
    EXPECT_EQ(ClassificaResposta(".+0042}", 'C', "").Sequencia, "0042");
    // When Verifique is set, Mensagem appends the checklist to the error text, so callers need not
    // build it.
    EXPECT_EQ(ClassificaResposta(".-P002}", 'C', "").Mensagem(),
              "Comando não foi enviado a Impressora.\r\nVerifique:\r\n- A impressora está ligada ? \r\n"
              "- A tampa está aberta ?\r\n- Os cabos estão conectados ?");
    // A refusal too short to carry a text is still a refusal.
    EXPECT_EQ(ClassificaResposta(".-01}", 'C', "").Erro, ".-01}");
}

TEST(SwedaProtocolo, GenerationByModelLetterAndFirmware) {
    struct Caso {
        char letra;
        // Firmware text is read as a number, but only in plain notation. For letter C, 1.0 gives
        // swdB with rounding, 1.1 gives swdB without it and 1.2 gives swdC. "1.A" still counts as
        // swdB, whereas exponents, "nan", "INF" and an empty text leave the generation undetected,
        // although a floating-point parser would accept several of them.
        const char* versao;
        TBrioECFSwedaVersao geracao;
        bool arredonda;
        const char* sufixo;
    } casos[] = {
        {'A', "0.3", swdA, true, " (A)"},  {'C', "1.A", swdB, true, " (B)"},  {'C', "1.0", swdB, true, " (B)"},
        {'C', "1.1", swdB, false, " (B)"}, {'C', "1.2", swdC, false, " (C)"}, {'E', "2.0", swdC, false, " (C)"},
        {'F', "0.1", swdD, false, " (D)"}, {'H', "1.0", swdST, false, " (ST)"}, {'J', "3.5", swdST, false, " (ST)"},
        {'C', "", swdNenhum, false, ""},   {' ', "1.0", swdNenhum, false, ""}, {'C', "x.y", swdNenhum, false, ""},
        {'C', "9E9", swdNenhum, false, ""},  {'C', "-9E9", swdNenhum, false, ""}, {'H', "1E400", swdNenhum, false, ""},
        {'C', "nan", swdNenhum, false, ""},  {'C', "INF", swdNenhum, false, ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(1, c.letra) + " " + c.versao);
        const TSwedaGeracao g = DetectaGeracao(c.letra, c.versao);
        EXPECT_EQ(g.Versao, c.geracao);
        EXPECT_EQ(g.Arredonda, c.arredonda);
        EXPECT_EQ(g.Sufixo, c.sufixo);
    }
    EXPECT_EQ(SubModelo('H'), "ST100");
    EXPECT_EQ(SubModelo('C'), "7000-II / 9000-IIE");
    EXPECT_EQ(SubModelo('Z'), "???");
}

namespace {
// A status page for later generations (document letter at 10): prefix to 20, subtotal,
// 12 fillers, "!", date, DST, 40 fillers, amount to pay, non-fiscal amount, X and Z flags.
std::string Pagina(char letra, const std::string& nome, const std::string& sub, const std::string& saldo,
                   const std::string& nf, char x, char z) {
    // Nine characters come first, so the document letter lands at position 10, counted from 1.
    std::string r = ".+0001000";
    r += std::string(1, letra) + nome;
    // Pads or cuts the name so that the "00" ends at 20 characters. The reader works by position,
    // so a longer name would shift the fields behind it.
    r.resize(18, ' ');
    r += "00";
    // The amounts passed in must have 12 digits each for the same reason. The subtotal takes
    // offsets 20 to 31, the "!" falls on 44 and the amount to pay starts at 96.
    r += sub + std::string(12, '0') + "!" + "1712261530" + "S" + std::string(40, '0') + saldo + nf;
    r += std::string(1, x) + std::string(1, z) + "}";
    return r;
}
const std::string Z12(12, '0');
}  // namespace

TEST(SwedaProtocolo, StatusPageFieldsAndState) {
    // Lower-case letter and name on purpose: the reader must return both in upper case.
    const TSwedaStatus s = LeStatus(Pagina('v', "vendas", "000000001050", "000000000300", Z12, ' ', ' '), swdC);
    ASSERT_TRUE(s.Valido);
    EXPECT_EQ(s.TipoDocumento, 'V');
    EXPECT_EQ(s.NomeDocumento, "VENDAS");
    // Amounts carry two implied decimals, so 000000001050 reads as 10.50.
    EXPECT_DOUBLE_EQ(s.Subtotal, 10.50);
    EXPECT_DOUBLE_EQ(s.SaldoAPagar, 3.00);
    EXPECT_EQ(s.DataHora, "1712261530");
    EXPECT_TRUE(s.HorarioVerao);

    struct Caso {
        std::string pagina;
        // The total paid as the driver knows it. It settles the case the page leaves open: letter
        // V with subtotal and amount to pay both at 10.00 is a payment when this is 0, and still a
        // sale when it is -1.
        double totalPago;
        TBrioECFEstado estado;
    } casos[] = {
        {Pagina('C', "CAIXA", Z12, Z12, Z12, 'F', 'F'), -1, estRequerZ},  // Z pending wins over X
        {Pagina('C', "CAIXA", Z12, Z12, Z12, ' ', 'S'), -1, estBloqueada},
        {Pagina('E', "CAIXA", Z12, Z12, Z12, 'F', ' '), -1, estRequerX},
        {Pagina('C', "CAIXA", Z12, Z12, Z12, ' ', ' '), -1, estLivre},
        {Pagina('N', "N.FISCAL", Z12, Z12, "000000000100", ' ', ' '), -1, estNaoFiscal},
        {Pagina('G', "N.FISCAL", Z12, Z12, Z12, ' ', ' '), -1, estRelatorio},
        {Pagina('X', "LEIT. X", Z12, Z12, Z12, ' ', ' '), -1, estRelatorio},
        {Pagina('V', "VENDAS", "000000001000", "000000001000", Z12, ' ', ' '), 0, estPagamento},
        {Pagina('P', "VENDAS", "000000001000", "000000000400", Z12, ' ', ' '), -1, estPagamento},
        {Pagina('V', "VENDAS", "000000001000", "000000001000", Z12, ' ', ' '), -1, estVenda},
        {Pagina('Q', "OUTRO", Z12, Z12, Z12, ' ', ' '), -1, estDesconhecido},
        {".+0001}", -1, estDesconhecido},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.pagina);
        EXPECT_EQ(EstadoDoStatus(LeStatus(c.pagina, swdC), c.totalPago), c.estado);
    }
}

TEST(SwedaProtocolo, OldGenerationReadsDocumentAtSeven) {
    // In this layout the letter stands at position 7, right after the sequence code, and the name
    // follows it. This text has 17 characters, and filling it to 20 puts the subtotal at the same
    // offset as in the later generations.
    std::string r = ".+0001VVENDAS  00";
    r.resize(20, '0');
    r += Z12 + Z12 + "!" + "1712261530N" + std::string(40, '0') + Z12 + Z12 + "  }";
    const TSwedaStatus s = LeStatus(r, swdA);
    EXPECT_EQ(s.TipoDocumento, 'V');
    EXPECT_EQ(s.NomeDocumento, "VENDAS");
    EXPECT_EQ(EstadoDoStatus(s, -1), estVenda);
}

// The recorded Sweda sessions are of the maker's non-fiscal SI300 (ESC/POS bytes, no replies):
// none of their writes is a fiscal frame, and the simulated fiscal printer takes them as line
// noise, still answering the frame that follows.
TEST(SwedaProtocolo, RecordedSwedaSessionsAreNoiseToTheFiscalFrame) {
    namespace fs = std::filesystem;
    const fs::path pasta = fs::path(QUENDOR_SHARED_DIR) / "oracles" / "ecf-sessions";
    std::string ruido;
    int arquivos = 0;
    for (const auto& e : fs::directory_iterator(pasta)) {
        // Finding the prefix at position 0 selects the recordings whose file name starts with
        // "sweda-".
        if (e.path().filename().string().rfind("sweda-", 0) != 0) continue;
        ++arquivos;
        for (const sim::TSessionStep& p : sim::LoadSession(e.path().string()).Steps) {
            if (!p.Write) continue;
            EXPECT_EQ(ComandoDoFrame(p.Bytes), "") << e.path();
            ruido += p.Bytes;
        }
    }
    // Without these two checks a folder with no matching recording would let the loop pass without
    // testing anything.
    ASSERT_GT(arquivos, 0);
    ASSERT_FALSE(ruido.empty());
    // The printer's braces inside the noise must not swallow our frame.
    std::string limpo;
    for (char c : ruido)
        if (c != '}') limpo += c;

    // The declaration order matters: the simulator is built on the peer, and since locals are
    // destroyed in reverse order it goes away first.
    sim::TPtyPeer peer;
    sim::TSwedaSim impressora(peer);
    device::TBrioDevice porta;
    porta.SetPorta(peer.SlavePath());
    porta.Ativar();
    // Noise and frame leave in a single write, so the printer has to find the start of the frame
    // inside the stream.
    porta.EnviaString(limpo + MontaFrame("23"));
    const std::string lido = porta.LeString(2000, 0, "}");
    porta.Desativar();
    EXPECT_EQ(LimpaResposta(lido), ".+0000}");
    // The log holds the one real command, which shows that no part of the noise was taken for
    // another.
    EXPECT_EQ(impressora.Comandos(), std::vector<std::string>{"23"});
}
