// The command pipeline over a simulated printer on a pseudo-terminal: the log,
// time-outs that restart with every byte, retries, the busy guard, the port
// handling and the wait window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <cctype>
#include <chrono>

#include "ecf/BrioECFClass.h"
#include "platform/device/BrioDevice.h"
#include "platform/rtl/Files.h"
#include "platform/ui/BloqueioEntrada.h"
#include "sim/PtyPeer.h"
#include "tests/ecf/BrioECFTestDriver.h"
#include "tests/support/QtApp.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TempDir.h"

using namespace ecf;
using ecftest::Mensagem;

namespace {

// Declared as std::string so that expressions such as STX + "ABC" + ETX concatenate; two bare
// literals could not be added.
const std::string STX = "\x02", ETX = "\x03";

double Segundos(std::chrono::steady_clock::time_point inicio) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
}

// Setup leaves the port closed. A test calls Ativar itself, or sends a command straight away when
// the opening is what it checks.
class Pipeline : public ::testing::Test {
protected:
    void SetUp() override {
        comp.Dispositivo().SetPorta(peer.SlavePath());
        drv.SetArqLOG(pasta.File("briolog.txt"));
        // With retrying off a time-out throws at once. Tests about the retry question switch it
        // back on.
        drv.SetRetentar(false);
        drv.SetTermica(true);
    }

    // The log's records without their "-- dd/mm hh:nn:ss:zzz " stamp.
    std::vector<std::string> Log() const {
        // A log not yet written counts as empty text, so the result is zero records rather than a
        // read error.
        const std::string texto =
            rtl::FileExists(pasta.File("briolog.txt")) ? rtl::ReadFileBytes(pasta.File("briolog.txt")) : "";
        std::vector<size_t> inicios;  // where each record's stamp starts
        // The stamp is 22 characters: 3 for "-- ", 5 for the day and month, a space, 12 for the
        // time, a space. It counts only at the start of the file or after a CR LF. Splitting on CR
        // LF alone would break up the activation and error records, which hold line breaks
        // themselves. The p >= 2 test runs first, so p - 2 cannot wrap.
        for (size_t p = 0; p + 22 <= texto.size(); ++p)
            if ((p == 0 || (p >= 2 && texto.compare(p - 2, 2, "\r\n") == 0)) && Forma(texto.substr(p, 22), "-- 99/99 99:99:99:999 "))
                inicios.push_back(p);
        std::vector<std::string> registros;
        for (size_t i = 0; i < inicios.size(); ++i) {
            const size_t ate = i + 1 < inicios.size() ? inicios[i + 1] : texto.size();
            // For "um" followed by "dois" the stamps start at 0 and 26, so the first text has 26 -
            // 0 - 22 - 2 = 2 characters. This relies on a record ending in CR LF; a line without
            // it would lose its last two characters.
            registros.push_back(texto.substr(inicios[i] + 22, ate - inicios[i] - 22 - 2));  // less its CR LF
        }
        return registros;
    }

    // Whether `s` has the shape of `modelo`, where "9" stands for any digit.
    static bool Forma(const std::string& s, const std::string& modelo) {
        // Equal lengths are required first, because the loop indexes both strings with the same i.
        if (s.size() != modelo.size()) return false;
        // A "9" in the model accepts any digit and other characters must match exactly. The cast
        // matters because isdigit is undefined for negative char values, which bytes above 127 can
        // be.
        for (size_t i = 0; i < s.size(); ++i)
            if (modelo[i] == '9' ? !std::isdigit(static_cast<unsigned char>(s[i])) : s[i] != modelo[i]) return false;
        return true;
    }

    // Members are destroyed in reverse order, so the component goes before the log's directory and
    // the simulated printer it is using. The driver reference is bound from comp and must stay
    // declared after it.
    sim::TPtyPeer peer;
    testsupport::TempDir pasta;
    ecftest::TesteComponente comp;
    ecftest::TesteDriver& drv = comp.Driver();
};

}  // namespace

TEST_F(Pipeline, LinhasDoLogExatas) {
    drv.Ativar();
    drv.Ativar();  // once only
    peer.Expect(STX + "ABC" + ETX).Answer(STX + "OK\x04\xC8" + ETX);
    drv.SetComandoLOG("VendeItem( 1 , Ação )");
    EXPECT_EQ(drv.EnviaComando("ABC"), "OK\x04\xC8");
    // The label serves one command and is then cleared, which is why the next command logs an
    // empty label at index 4.
    EXPECT_EQ(drv.ComandoLOG(), "");

    peer.Expect(STX + "Z" + ETX).Answer(STX + "Epapel" + ETX);
    // The test driver takes a reply starting with E as an error and puts the rest, "papel", in the
    // message.
    EXPECT_EQ(Mensagem([&] { drv.EnviaComando("Z"); }), "Erro retornado pela Impressora: TesteECF papel");

    const std::string porta = peer.SlavePath();
    const auto log = Log();
    // One activation, three records for the first command (label, TX, RX) and four for the second,
    // whose error adds a block. A second activation record would make it nine.
    ASSERT_EQ(log.size(), 8u) << rtl::ReadFileBytes(pasta.File("briolog.txt"));
    const std::string traco(80, '-');
    const std::string inicio = "\r\n" + traco + "\r\nATIVAR - ";
    const std::string meio = " - Modelo: TesteECF - Porta: " + porta + " - TimeOut: 3\r\n         Device: " +
                             comp.Dispositivo().DeviceToString() + "\r\n" + traco + "\r\n";
    // 21 is the length of the date and time shape checked below. The size is asserted first so
    // that the substr calls that follow stay within the record.
    ASSERT_EQ(log[0].size(), inicio.size() + 21 + meio.size()) << log[0];
    EXPECT_EQ(log[0].substr(0, inicio.size()), inicio);
    EXPECT_TRUE(Forma(log[0].substr(inicio.size(), 21), "99/99/99 99:99:99:999")) << log[0];
    EXPECT_EQ(log[0].substr(inicio.size() + 21), meio);
    EXPECT_EQ(comp.Dispositivo().DeviceToString().rfind("BAUD=9600 DATA=8 PARITY=N STOP=1", 0), 0u);
    // The accented letters appear as one byte each, 231 and 227, their Latin-1 codes, and not as
    // the two-byte UTF-8 sequences.
    EXPECT_EQ(log[1], "VendeItem( 1 , A[231][227]o )");
    EXPECT_EQ(log[2], "                TX -> [STX]ABC[ETX]");
    EXPECT_EQ(log[3], "    RX <- [STX]OK[4][200][ETX]");
    EXPECT_EQ(log[4], "");  // an empty label still writes a line
    EXPECT_EQ(log[5], "                TX -> [STX]Z[ETX]");
    EXPECT_EQ(log[6], "    RX <- [STX]Epapel[ETX]");
    EXPECT_EQ(log[7], "\r\n----------------- ERRO -----------------\r\nErro retornado pela Impressora: TesteECF papel\r\n" +
                          std::string(40, '-') + "\r\n");
}

TEST_F(Pipeline, GancheDoLogEArquivoVazio) {
    drv.Ativar();
    std::vector<std::string> linhas;
    drv.OnGravarLog = [&](const std::string& l, bool& tratado) {
        linhas.push_back(l);
        // Setting this flag keeps the line out of the file, so the record count below stays at
        // one.
        tratado = true;
    };
    // The explicit length of 15 is needed because the first byte is NUL, which would otherwise end
    // the literal at once. The "~" is 126, the last printable code, and must pass unchanged next
    // to 127, which is written as a number.
    drv.GravaLog(std::string("\x00\x01\x05\x06\x08\x09\x0A\x0C\x0D\x11\x15\x1B\x1C\x1D\x7F", 15) + "~", true);
    EXPECT_EQ(linhas.back(), "[NUL][SOH][ENQ][ACK][BS][TAB][LF][FF][CR][WAK][NAK][ESC][FS][GS][127]~");
    EXPECT_EQ(Log().size(), 1u);  // only the activation, written before the hook was set
    drv.OnGravarLog = nullptr;
    drv.SetArqLOG("");
    drv.GravaLog("nada");
    EXPECT_EQ(Log().size(), 1u);
}

// The log file stays open between lines, each line reaching the file at once; it follows
// ArqLOG and a file that was deleted or replaced meanwhile.
TEST_F(Pipeline, LogAbertoSegueOArquivo) {
    drv.GravaLog("um");
    drv.GravaLog("dois");
    EXPECT_EQ(Log(), (std::vector<std::string>{"um", "dois"}));  // read while the driver keeps it open

    // On a POSIX system an open file survives its deletion without a name. A driver that kept
    // writing to the old handle would lose "tres", so it has to notice and create the file again.
    rtl::DeleteFile(pasta.File("briolog.txt"));
    drv.GravaLog("tres");
    EXPECT_EQ(Log(), std::vector<std::string>{"tres"});

    // Replaced by another file of the same name (as a log rotation does).
    rtl::RenameFile(pasta.File("briolog.txt"), pasta.File("briolog.1"));
    // The name exists again here but belongs to a different file, so checking for existence alone
    // would leave "quatro" going to the renamed one.
    rtl::WriteFileBytes(pasta.File("briolog.txt"), "");
    drv.GravaLog("quatro");
    EXPECT_EQ(Log(), std::vector<std::string>{"quatro"});
    EXPECT_EQ(rtl::ReadFileBytes(pasta.File("briolog.1")).find("quatro"), std::string::npos);

    drv.SetArqLOG(pasta.File("outro.txt"));
    drv.GravaLog("cinco");
    EXPECT_EQ(Log(), std::vector<std::string>{"quatro"});
    // Log() reads just briolog.txt, so the second file is searched as raw text.
    EXPECT_NE(rtl::ReadFileBytes(pasta.File("outro.txt")).find(" cinco\r\n"), std::string::npos);
}

// A command's lines reach the log together, in one write when its reply came: while the printer
// holds the command the file has nothing of it, and the next command finds its lines there.
TEST_F(Pipeline, LinhasDeUmComandoGravadasJuntasAoFimDele) {
    drv.Ativar();
    std::vector<std::string> logAoChegar;  // the file's records when each command reached the printer
    // Runs while EnviaComando is still waiting. Bytes may arrive in parts, so nothing happens
    // until an ETX completes the command, which is then removed from the pending text.
    peer.SetHandler([&](sim::TPtyPeer& p, std::string& pendente) {
        const size_t fim = pendente.find(ETX);
        if (fim == std::string::npos) return;
        pendente.erase(0, fim + 1);
        // The count must be taken before the reply is sent; afterwards the driver may already be
        // writing the command's lines.
        logAoChegar.push_back(std::to_string(Log().size()));
        p.Send(STX + "OK" + ETX);
    });
    drv.SetComandoLOG("VendeItem( 1 )");
    drv.EnviaComando("ABC");
    drv.SetComandoLOG("VendeItem( 2 )");
    drv.EnviaComando("DEF");
    const auto log = Log();
    ASSERT_EQ(log.size(), 7u) << rtl::ReadFileBytes(pasta.File("briolog.txt"));
    EXPECT_EQ(log[1], "VendeItem( 1 )");
    EXPECT_EQ(log[2], "                TX -> [STX]ABC[ETX]");
    EXPECT_EQ(log[3], "    RX <- [STX]OK[ETX]");
    EXPECT_EQ(log[4], "VendeItem( 2 )");
    // The activation alone while the first was out; its three lines while the second was.
    EXPECT_EQ(logAoChegar, (std::vector<std::string>{"1", "4"}));
}

TEST_F(Pipeline, ControlePortaAbreEFechaACadaComando) {
    drv.SetControlePorta(true);
    peer.Expect(STX + "A" + ETX).Answer(STX + ETX).Expect(STX + "B" + ETX).Answer(STX + ETX);
    drv.EnviaComando("A");
    EXPECT_FALSE(comp.Dispositivo().Ativo());
    drv.EnviaComando("B");
    const auto log = Log();
    const std::string porta = peer.SlavePath();
    // Five records per command: port opening, empty label, TX, RX and port closing. The second
    // command therefore starts at index 5.
    ASSERT_EQ(log.size(), 10u);
    EXPECT_EQ(log[0], "-- Ativando a porta: " + porta);
    EXPECT_EQ(log[3], "    RX <- [STX][ETX]");
    EXPECT_EQ(log[4], "-- Desativando a porta: " + porta);
    EXPECT_EQ(log[5], "-- Ativando a porta: " + porta);
    EXPECT_EQ(log[9], "-- Desativando a porta: " + porta);
}

// Both settings are one-shot: a single successful command switches them off again.
TEST_F(Pipeline, AguardaImpressaoValeUmComando) {
    drv.Ativar();
    drv.SetAguardaImpressao(true);
    drv.SetIgnorarErroSemPapel(true);
    peer.Expect(STX + "A" + ETX).Answer(STX + ETX);
    drv.EnviaComando("A");
    EXPECT_FALSE(drv.AguardaImpressao());
    EXPECT_FALSE(drv.IgnorarErroSemPapel());
}

TEST_F(Pipeline, UmBytePorDoisSegundosNaoEsgotaOTempo) {
    drv.Ativar();
    // The three bytes come 2 seconds apart, so the reply takes at least 4 seconds against a
    // time-out of 3. It succeeds because each gap stays under the limit.
    peer.Expect(STX + "LENTO" + ETX).AnswerInPieces(STX + "A" + ETX, 1, 2000);
    EXPECT_EQ(drv.EnviaComando("LENTO"), "A");
}

TEST_F(Pipeline, ImpressoraMudaEsgotaOTempo) {
    drv.Ativar();
    const auto inicio = std::chrono::steady_clock::now();
    EXPECT_EQ(Mensagem([&] { drv.EnviaComando("X"); }), "Impressora TesteECF não está respondendo");
    const double s = Segundos(inicio);
    // The lower bound sits just under the 3-second time-out, and the upper one leaves room for a
    // slow machine.
    EXPECT_GE(s, 2.9);
    EXPECT_LT(s, 10);
    // A flag left set after a failure would make the next command be refused as busy.
    EXPECT_FALSE(drv.AguardandoResposta());
    const auto log = Log();
    // The records are counted back from the end, where the error block is last. The size is
    // asserted so that the subtraction cannot wrap.
    ASSERT_GE(log.size(), 4u);
    EXPECT_EQ(log[log.size() - 3], "RespostaComando: ");
    EXPECT_EQ(log[log.size() - 2], "    RX <- ");
}

TEST_F(Pipeline, RespostaEmPedacosOuComLixo) {
    drv.Ativar();
    drv.SetTimeOut(1);
    // The 8 bytes of the frame arrive as four pairs and must be joined before the reply is
    // accepted.
    peer.Expect(STX + "P" + ETX).AnswerInPieces(STX + "ABCDEF" + ETX, 2, 150);
    EXPECT_EQ(drv.EnviaComando("P"), "ABCDEF");

    // Bytes without an end, then silence: the time-out, with the bytes logged readably.
    peer.Expect(STX + "L" + ETX).Answer("\xFF\xFE" "zz");
    EXPECT_THROW(drv.EnviaComando("L"), EBrioECFTimeOut);
    // What was received before the time-out stays available in RespostaComando.
    EXPECT_EQ(drv.RespostaComando(), "\xFF\xFE" "zz");
    EXPECT_EQ(Log()[Log().size() - 2], "    RX <- [255][254]zz");

    // An end without a start: the driver's refusal.
    peer.Expect(STX + "G" + ETX).Answer("lixo" + ETX);
    EXPECT_EQ(Mensagem([&] { drv.EnviaComando("G"); }), "Resposta inválida da Impressora TesteECF");
    EXPECT_FALSE(drv.AguardandoResposta());

    // Nothing at all (TimeOut 1).
    EXPECT_THROW(drv.EnviaComando("N"), EBrioECFTimeOut);
    EXPECT_EQ(drv.TimeOut(), 1);
}

TEST_F(Pipeline, TimeOutDoComandoRestauradoTambemEmErro) {
    drv.Ativar();
    int durante = 0, inicioMsg = 0;
    // Called while the reply is being read, so it captures the values in force during the command,
    // not those before or after.
    drv.AoLer = [&](const std::string&) {
        durante = drv.TimeOut();
        inicioMsg = drv.TempoInicioMsg();
    };
    peer.Expect(STX + "A" + ETX).Answer(STX + "Erecusado" + ETX);
    EXPECT_THROW(drv.EnviaComando("A", 10), EBrioECFErro);
    // The argument 10 replaced the driver's 3 during the command, and the 3 returns even though
    // the command threw.
    EXPECT_EQ(durante, 10);
    EXPECT_EQ(drv.TimeOut(), 3);

    drv.SetTimeOut(20);
    peer.Expect(STX + "B" + ETX).Answer(STX + ETX);
    drv.EnviaComando("B", 10, 8);
    // The larger value wins: with the driver at 20, an argument of 10 does not shorten the wait.
    // The third argument, by contrast, replaces the message start time outright, 3 becoming 8
    // until the command ends.
    EXPECT_EQ(durante, 20);
    EXPECT_EQ(inicioMsg, 8);
    EXPECT_EQ(drv.TimeOut(), 20);
    EXPECT_EQ(drv.TempoInicioMsg(), 3);
}

TEST_F(Pipeline, SegundoComandoDuranteAEsperaOcupado) {
    testsupport::QtApp();
    drv.Ativar();
    int mudancas = 0;
    drv.OnAguardandoRespostaChange = [&](TBrioECFComponenteBase*) { ++mudancas; };
    peer.Expect(STX + "A" + ETX).Answer(STX + "1" + ETX, 600);
    std::string erro;
    bool aguardando = false;
    // Fires 100 ms into a wait of 600 ms, so B is sent from inside A's call. This works only
    // because the wait keeps processing Qt events.
    QTimer::singleShot(100, [&] {
        try {
            drv.EnviaComando("B");
        } catch (const EBrioECFOcupado& e) {
            erro = e.Message();
        }
        // Read after the refusal: rejecting B must not clear the waiting flag that belongs to A.
        aguardando = drv.AguardandoResposta();
    });
    EXPECT_EQ(drv.EnviaComando("A"), "1");
    EXPECT_EQ(erro, "Componente BrioECF ocupado\r\nAguardando resposta do comando anterior");
    EXPECT_TRUE(aguardando);
    // One change when A starts waiting and one when it ends; the refused command adds none.
    EXPECT_EQ(mudancas, 2);
    EXPECT_EQ(peer.Received(), STX + "A" + ETX);  // the second command never went out
    const auto log = Log();
    EXPECT_NE(std::find(log.begin(), log.end(),
                        "\r\n----------------- ERRO -----------------\r\nComponente BrioECF ocupado\r\nAguardando "
                        "resposta do comando anterior\r\n" +
                            std::string(40, '-') + "\r\n"),
              log.end());
    EXPECT_EQ(log.back(), "    RX <- [STX]1[ETX]");
}

TEST_F(Pipeline, PerguntaSeTentaDeNovo) {
    drv.Ativar();
    drv.SetTimeOut(1);
    drv.SetRetentar(true);
    testsupport::DialogsScript dialogs;
    // Yes starts another wait, which times out again, and No then lets the exception through. That
    // makes two questions for one command.
    dialogs->Answer(ui::mrYes).Answer(ui::mrNo);
    EXPECT_THROW(drv.EnviaComando("X"), EBrioECFTimeOut);
    ASSERT_EQ(dialogs->Calls().size(), 2u);
    EXPECT_EQ(dialogs->Last().text, "A impressora TesteECF não está repondendo.\r\n\r\nDeseja tentar novamente ?");
    EXPECT_EQ(dialogs->Last().type, ui::TMsgDlgType::mtConfirmation);

    // The retry event answers instead of the dialog, and the command goes on after a yes.
    std::vector<std::string> situacoes;
    // The handler sends the reply itself before returning, so the wait that follows the yes finds
    // it.
    drv.OnMsgRetentar = [&](const std::string&, const std::string& situacao, bool& r) {
        situacoes.push_back(situacao);
        r = true;
        peer.Send(STX + "ok" + ETX);
    };
    EXPECT_EQ(drv.EnviaComando("Y"), "ok");
    EXPECT_EQ(situacoes, (std::vector<std::string>{"LerResposta"}));
}

TEST_F(Pipeline, ImpressoraForaDeLinha) {
    comp.Dispositivo().SetHandShake(device::TBrioHandShake::hsRTS_CTS);
    peer.SetModemLines(false, true);
    drv.Ativar();
    try {
        drv.EnviaComando("X");
        ADD_FAILURE() << "no error";
    } catch (const EBrioECFSemResposta& e) {
        EXPECT_EQ(e.Message(), "Impressora TesteECF não está em linha");
    }
    // The line state is checked before writing, so no byte of the command leaves.
    EXPECT_TRUE(peer.Received().empty());
    EXPECT_FALSE(drv.AguardandoResposta());
}

TEST_F(Pipeline, PortaQueNaoAbre) {
    comp.Dispositivo().SetPorta("/dev/nao-existe-ecf");
    // Ativar was not called: EnviaComando opens the port itself, and the failure is logged and
    // then rethrown to the caller.
    EXPECT_THROW(drv.EnviaComando("X"), rtl::Exception);
    const auto log = Log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0], "-- Ativando a porta: /dev/nao-existe-ecf");
    EXPECT_EQ(log[1].rfind("\r\n----------------- ERRO -----------------\r\n", 0), 0u);
}

TEST_F(Pipeline, TextoLinhaPorLinha) {
    drv.Ativar();
    drv.SetColunas(4);
    peer.SetHandler([](sim::TPtyPeer& p, std::string& pendente) {
        size_t fim;
        // One call may bring several commands, so the loop answers every complete one with an
        // empty frame.
        while ((fim = pendente.find('\x03')) != std::string::npos) {
            pendente.erase(0, fim + 1);
            p.Send("\x02\x03");
        }
    });
    drv.EnviaTextoLinhaPorLinha("", "P");
    // An empty text still prints one line, padded to the four columns. The "P" prefix does not
    // count towards the width.
    EXPECT_EQ(peer.Received(), STX + "P    " + ETX);
    peer.ClearReceived();
    drv.EnviaTextoLinhaPorLinha("AB\r\nCDEFGH", "P");
    // "AB" is padded to four, and "CDEFGH" is cut into "CDEF" and "GH", the latter padded in turn.
    EXPECT_EQ(peer.Received(), STX + "PAB  " + ETX + STX + "PCDEF" + ETX + STX + "PGH  " + ETX);
}

TEST_F(Pipeline, JanelaDeEsperaComMensagens) {
    testsupport::QtApp();
    QWidget principal;
    principal.resize(200, 100);
    principal.show();
    drv.Ativar();
    // Zero brings the message up from the start; the default of 3 seconds would outlast the
    // 1.2-second reply.
    drv.SetTempoInicioMsg(0);
    std::vector<std::string> mensagens;
    drv.OnMsgAguarde = [&](const std::string& m) {
        // The same message can be reported repeatedly during the wait, so consecutive repeats are
        // collapsed.
        if (mensagens.empty() || mensagens.back() != m) mensagens.push_back(m);
    };
    peer.Expect(STX + "A" + ETX).Answer(STX + "ok" + ETX, 1200);
    EXPECT_EQ(drv.EnviaComando("A"), "ok");
    ASSERT_FALSE(mensagens.empty());
    EXPECT_EQ(mensagens.front(), "Impressora está trabalhando");
    // The closing empty message tells the listener to clear what it was showing.
    EXPECT_EQ(mensagens.back(), "");
    EXPECT_EQ(drv.FormMsgEstado(), fmsConcluido);

    // With the message off, the keyboard block stands in (a logged no-op here).
    drv.SetExibeMensagem(false);
    peer.Expect(STX + "B" + ETX).Answer(STX + ETX, 100);
    drv.EnviaComando("B");
    const auto log = Log();
    EXPECT_NE(std::find(log.begin(), log.end(), "BlockInput(True)"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "BlockInput(False)"), log.end());

    // A time-out under the window still raises its own error.
    drv.SetExibeMensagem(true);
    drv.SetTimeOut(2);
    EXPECT_THROW(drv.EnviaComando("C"), EBrioECFTimeOut);
}

TEST_F(Pipeline, BloqueioDeTecladoLevantadoParaAPergunta) {
    testsupport::QtApp();
    QWidget principal;
    principal.show();
    drv.Ativar();
    drv.SetExibeMensagem(false);
    drv.SetTempoInicioMsg(0);
    drv.SetTimeOut(2);
    drv.SetRetentar(true);
    testsupport::DialogsScript dialogs;
    // The question comes with the input free again.
    bool bloqueadaNaPergunta = true;
    // Samples the input block at the moment of the question, then declines, so the time-out is
    // thrown.
    drv.OnMsgRetentar = [&](const std::string&, const std::string&, bool& result) {
        bloqueadaNaPergunta = ui::EntradaBloqueada();
        result = false;
    };
    EXPECT_THROW(drv.EnviaComando("X"), EBrioECFTimeOut);
    EXPECT_FALSE(bloqueadaNaPergunta);
    EXPECT_FALSE(ui::EntradaBloqueada());  // lifted when the command failed
    std::vector<std::string> bloqueios;
    for (const std::string& l : Log())
        if (l.rfind("BlockInput(", 0) == 0) bloqueios.push_back(l.substr(0, l.find(')') + 1));
    // Blocked for the wait, freed for the question, blocked again once it is answered, and freed
    // when the command fails. Every block needs its release, or the user would be left without
    // input.
    EXPECT_EQ(bloqueios, (std::vector<std::string>{"BlockInput(True)", "BlockInput(False)", "BlockInput(True)",
                                                   "BlockInput(False)"}));
}
