/*
 * Drives reports, paper and drawer commands, sensors, formatting tags, bar codes and error
 * recovery of the FiscNET driver against a simulated printer. A test sets up the simulator's
 * answers, calls the driver and then compares the commands the simulator recorded, by name and
 * parameter. LimpaRegistro empties that record between steps, so what earlier calls sent does not
 * count. Refusals are queued on the simulator before the call that should meet them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ecf/BrioECFErro.h"
#include "ecf/BrioECFTabelas.h"
#include "tests/ecf_drivers/FiscNETTestSupport.h"

using namespace ecf;
using fiscnettest::Componente;
using fiscnettest::Erro;
using Cmds = std::vector<std::string>;

namespace {

sim::TFiscNETSim::TConfig Config(const std::string& modelo = "ELGIN FIT", const std::string& versao = "01.01.01") {
    sim::TFiscNETSim::TConfig c;
    c.Modelo = modelo;
    c.Versao = versao;
    return c;
}

// Reduces recorded commands to their names, so that a test can compare the order of a whole
// exchange in one expectation.
std::vector<std::string> Nomes(const std::vector<sim::TFiscNETSim::TComando>& c) {
    std::vector<std::string> r;
    for (const auto& k : c) r.push_back(k.Nome);
    return r;
}

}  // namespace

TEST(FiscNETRelatorios, ReportZeroIsDefinedWhenMissing) {
    Componente ecf;
    auto& d = ecf.Driver();
    d.AbreRelatorioGerencial(0);
    auto c = ecf.Impressora.Comandos();
    // The driver first asks whether report 0 exists; the simulator has none, so it is defined with
    // a default name before it is opened.
    EXPECT_EQ(Nomes(c), (Cmds{"LeGerencial", "DefineGerencial", "AbreGerencial"}));
    EXPECT_EQ(c[1].Param("DescricaoGerencial"), "Relatorio Gerencial");
    EXPECT_EQ(c[1].Param("NomeGerencial"), "Relatorio Gerencial");
    EXPECT_EQ(c[2].Param("CodGerencial"), "0");
    EXPECT_EQ(d.Estado(), estRelatorio);
    ecf.Impressora.LimpaRegistro();
    d.FechaRelatorio();
    EXPECT_EQ(ecf.Impressora.Documento(), (Cmds{"EncerraDocumento"}));

    // Another index: only the opening.
    sim::TFiscNETSim::TConfig cfg = Config();
    // Report 2 is registered beforehand, and for an index other than 0 the driver neither looks it
    // up nor defines it.
    cfg.Gerenciais = {2};
    Componente outra(cfg);
    outra.Driver().AbreRelatorioGerencial(2);
    EXPECT_EQ(Nomes(outra.Impressora.Comandos()), (Cmds{"AbreGerencial"}));
    EXPECT_EQ(outra.Ultimo().Param("CodGerencial"), "2");
}

TEST(FiscNETRelatorios, ClosingWhileFreeSendsNothing) {
    Componente ecf;
    ecf.Driver().FechaRelatorio();
    // With no document open the driver leaves the closing out, so the call can be made in the free
    // state.
    EXPECT_TRUE(ecf.Impressora.Documento().empty());
}

TEST(FiscNETRelatorios, LongTextGoesInBlocksEndingAtALineBreak) {
    Componente ecf;  // 48 columns
    auto& d = ecf.Driver();
    d.AbreRelatorioGerencial(0);
    std::string texto;
    // Twelve lines of 47 letters plus a break make 576 characters, and the 24 letters added below
    // bring the text to 600 without a final break.
    for (int i = 0; i < 12; ++i) texto += std::string(47, static_cast<char>('A' + i)) + "\n";
    texto += std::string(24, 'Z');
    ASSERT_EQ(texto.size(), 600u);
    ecf.Impressora.LimpaRegistro();
    d.LinhaRelatorioGerencial(texto, 0);
    const auto c = ecf.Impressora.Comandos();
    ASSERT_EQ(Nomes(c), (Cmds{"ImprimeTexto", "ImprimeTexto"}));
    // The first block holds ten whole lines of 48 characters, 480 in all. The second takes the
    // other 120 and gains the line break that the text lacked.
    EXPECT_EQ(c[0].Param("TextoLivre"), texto.substr(0, 480));
    EXPECT_EQ(c[1].Param("TextoLivre"), texto.substr(480) + "\n");
    EXPECT_FALSE(d.AguardaImpressao());
}

TEST(FiscNETRelatorios, BlockTimeOutFollowsItsLineBreaks) {
    Componente ecf;
    auto& d = ecf.Driver();
    d.AbreRelatorioGerencial(0);
    std::string quinze, dezesseis;
    for (int i = 0; i < 15; ++i) quinze += "L\n";
    dezesseis = quinze + "L\n";
    d.LinhaCupomVinculado(dezesseis);
    // The wait belongs to the command and grows with the breaks in its block: 16 give 4 seconds
    // and 15 give 3, while the component's own time-out stays at 1.
    EXPECT_EQ(d.FiscNETComando().TimeOut(), 4);
    d.LinhaCupomVinculado(quinze);
    EXPECT_EQ(d.FiscNETComando().TimeOut(), 3);
    EXPECT_EQ(ecf->TimeOut(), 1);
}

TEST(FiscNETRelatorios, PaperDrawerAndDaylightSaving) {
    Componente ecf;
    auto& d = ecf.Driver();
    d.PulaLinhas(3);
    // The feed is sent in steps of 30 for a line, so three lines become 90.
    EXPECT_EQ(ecf.Ultimo().Param("Avanco"), "90");
    d.SetLinhasEntreCupons(7);
    // Zero lines means the configured gap between coupons: 7 lines of 30 give 210.
    d.PulaLinhas(0);
    EXPECT_EQ(ecf.Ultimo().Param("Avanco"), "210");
    d.CortaPapel(true);
    EXPECT_EQ(ecf.Ultimo().Param("TipoCorte"), "1");
    d.CortaPapel(false);
    EXPECT_EQ(ecf.Ultimo().Param("TipoCorte"), "0");
    d.AbreGaveta();
    // The sequence number depends on how many commands went before, so the comparison starts at
    // the first semicolon. Its position plus 12 is the expected length: with a one-digit number
    // the semicolon is at 2 and the length is 14.
    EXPECT_EQ(ecf.Ultimo().Frame.substr(ecf.Ultimo().Frame.find(';')), ";AbreGaveta;;" +
              std::to_string(ecf.Ultimo().Frame.find(';') + 12) + "}");

    EXPECT_FALSE(d.HorarioVerao());
    // Called without an argument while daylight saving is off, it switches it on.
    d.MudaHorarioVerao();
    EXPECT_EQ(ecf.Ultimo().Param("EntradaHV"), "1");
    EXPECT_TRUE(d.HorarioVerao());
    d.MudaHorarioVerao(false);
    EXPECT_EQ(ecf.Ultimo().Param("EntradaHV"), "0");

    d.CancelaImpressaoCheque();
    EXPECT_EQ(ecf.Ultimo().Nome, "ChancelaCheque");
    ecf.Impressora.LimpaRegistro();
    d.ImprimeCheque("001", 10, "X", "Y", 0, "");
    // This driver sends nothing to print a cheque, although it does send a command to cancel one.
    EXPECT_TRUE(ecf.Impressora.Comandos().empty());
}

TEST(FiscNETRelatorios, SensorsAndTheOldFirmwareFallback) {
    sim::TFiscNETSim::TConfig cfg = Config();
    cfg.Indicadores["SensorGaveta"] = 1;
    cfg.Indicadores["SensorCheque"] = 1;
    Componente ecf(cfg);
    auto& d = ecf.Driver();
    EXPECT_TRUE(d.GavetaAberta());
    EXPECT_TRUE(d.ChequePronto());
    EXPECT_FALSE(d.PoucoPapel());
    // The firmware here is 01.01.01, where a refused sensor reading reaches the caller as an
    // exception.
    ecf.Impressora.Recusa("LeIndicador", 1002, "ErroProtNomeRegistrador");
    EXPECT_THROW(d.PoucoPapel(), EBrioECFSemResposta);

    Componente antiga(Config("ELGIN FIT", "01.00.01"));
    // On firmware 01.00.01 the same refusal of the paper and daylight-saving indicators reads as
    // false. The final 2 makes the refusal last for both readings below.
    antiga.Impressora.Recusa("LeIndicador", 1002, "ErroProtNomeRegistrador", 2);
    EXPECT_FALSE(antiga.Driver().PoucoPapel());
    EXPECT_FALSE(antiga.Driver().HorarioVerao());
    antiga.Impressora.Recusa("LeIndicador", 1002, "ErroProtNomeRegistrador");
    // The fallback does not extend to the drawer sensor, whose refusal still raises on the old
    // firmware.
    EXPECT_THROW(antiga.Driver().GavetaAberta(), EBrioECFSemResposta);
}

TEST(FiscNETRelatorios, FormattingTagsByModel) {
    const std::string esc = "\x1b";
    Componente x5(Config("X5"));
    EXPECT_EQ(x5.Driver().TraduzirTag("<n>"), esc + "!\x08");
    // The zero byte is appended as a counted string, because a literal would end at it. On this
    // model bold is a bit of the ESC ! mode byte, so closing the tag sends that byte as zero.
    EXPECT_EQ(x5.Driver().TraduzirTag("</n>"), esc + "!" + std::string(1, '\0'));
    EXPECT_EQ(x5.Driver().TraduzirTag("<e>"), esc + "! ");
    EXPECT_EQ(x5.Driver().TraduzirTag("<xx>"), "");

    Componente tpf(Config("TPF2001"));
    EXPECT_EQ(tpf.Driver().TraduzirTag("<n>"), esc + "E");
    EXPECT_EQ(tpf.Driver().TraduzirTag("</n>"), esc + "F");
    EXPECT_EQ(tpf.Driver().TraduzirTag("<e>"), "\x0e");
    // The closing tag yields no bytes here, unlike the bold pair above, which has a command for
    // each end.
    EXPECT_EQ(tpf.Driver().TraduzirTag("</e>"), "");
}

TEST(FiscNETRelatorios, BarCodes) {
    Componente ecf;
    TBrioECFConfigBarras* cfg = ecf->ConfigBarras();
    ASSERT_NE(cfg, nullptr);
    cfg->MostrarCodigo = true;
    cfg->Altura = 300;
    cfg->LarguraLinha = 1;
    const std::string nul(1, '\0');
    // Height 300 is cut to 255, the largest value one byte holds, and width 1 is raised to 2.
    // Showing the digits adds the position and font commands in front.
    EXPECT_EQ(ecf.Driver().TraduzirTagBloco("<ean13>", "7891234567895"),
              "\x1dH\x02\x1d" "f" + nul + "\x1dh\xff\x1dw\x02\x1dk\x02" "7891234567895" + nul);
    cfg->MostrarCodigo = false;
    cfg->Altura = 0;
    cfg->LarguraLinha = 9;
    // Width 9 is lowered to 6, height 0 leaves the height command out, and with the digits hidden
    // the font command is missing too.
    EXPECT_EQ(ecf.Driver().TraduzirTagBloco("<code39>", "ABC"), "\x1dH" + nul + "\x1dw\x06\x1dk\x04" "ABC" + nul);
    // A type the driver has no command for returns its content as plain text.
    EXPECT_EQ(ecf.Driver().TraduzirTagBloco("<code128>", "ABC"), "ABC");
}

TEST(FiscNETRelatorios, CMC7AndErrorStateRestart) {
    sim::TFiscNETSim::TConfig cfg = Config();
    cfg.Textos["CMC7Documento"] = "<00100011<0180000025>123456789012:";
    Componente ecf(cfg);
    auto& d = ecf.Driver();
    EXPECT_EQ(d.LeituraCMC7(), "<00100011<0180000025>123456789012:");
    EXPECT_EQ(ecf.Ultimo().Param("NomeTexto"), "CMC7Documento");
    d.SetAguardaImpressao(false);

    // A state that the closing and cancelling of the base correction do not clear.
    ecf.Impressora.SetEstadoFiscal(0);
    // Five refusals of each command keep the ordinary ways out closed, so the correction has to
    // reach its last resort, the restart.
    ecf.Impressora.Recusa("EncerraDocumento", 8007, "ErroCMDEstadoInvalido", 5);
    ecf.Impressora.Recusa("CancelaCupom", 8007, "ErroCMDEstadoInvalido", 5);
    ecf.Impressora.LimpaRegistro();
    d.CorrigeEstadoErro(false);
    EXPECT_EQ(ecf.Impressora.Documento().back(), "ReinicializaEquipamento");
    // The restart brought the simulator from state 0 to state 1.
    EXPECT_EQ(ecf.Impressora.EstadoFiscal(), 1);
}

TEST(FiscNETRelatorios, LinkedReceiptNeedsARegisteredPaymentForm) {
    Componente ecf;
    // Code 9 is not among the printer's payment forms, so the call ends with this message instead
    // of opening a receipt.
    EXPECT_EQ(Erro<EBrioECFErro>([&] { ecf.Driver().AbreCupomVinculado("123", "9", "", 10); }),
              "Forma de Pagamento: 9 não foi cadastrada.");
}
