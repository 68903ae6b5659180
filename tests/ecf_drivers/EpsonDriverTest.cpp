// The Epson driver through the printer component, over a pty against the simulated printer.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "ecf/BrioECFDadosRZ.h"
#include "ecf/BrioECFErro.h"
#include "ecf/BrioECFTabelas.h"
#include "tests/ecf_drivers/EpsonTestSupport.h"

using namespace ecf;
using epsontest::Componente;
using epsontest::Erro;

// Starts inactive so that the commands of the activation itself can be examined.
TEST(EpsonDriver, ActivationReadsTheConfiguration) {
    Componente ecf(false);
    ecf->Ativar();
    // Compared as a prefix, because the order of these first four commands is fixed while more may
    // follow.
    EXPECT_EQ(ecf.Impressora.Sequencia().rfind("0905 0585 090A 0402", 0), 0u);
    EXPECT_EQ(ecf.Driver().Colunas(), 48);
    EXPECT_EQ(ecf.Driver().DecimaisQtd(), 3);
    EXPECT_EQ(ecf.Driver().DecimaisPreco(), 2);
    EXPECT_FALSE(ecf.Driver().IsFBIII());
    // The first command after construction carries sequence 82h.
    ASSERT_FALSE(ecf.Impressora.Comandos().empty());
    EXPECT_EQ(ecf.Impressora.Comandos()[0].Seq, 0x82);
    EXPECT_EQ(ecf->Estado(), estLivre);
    // This speed answered, so the alternative that SilentPrinterFailsActivation ends on was not
    // needed.
    EXPECT_EQ(ecf.Peer.LineSettings().Baud, 38400);
}

// The submodel text the printer reports decides which item command is used: an FBIII model gets
// 0A12 with ten parameters, where the others get 0A02 with six.
TEST(EpsonDriver, FBIIIPrinterUsesItsItemCommand) {
    sim::TEpsonSim::TConfig cfg;
    cfg.SubModelo = "TM-T900F FBIII";
    Componente ecf(cfg);
    EXPECT_TRUE(ecf.Driver().IsFBIII());
    ecf->AbreCupom();
    ecf->VendeItem("1", "ITEM", "18", 1, 1.00, 10, "UN", "%", "D");
    const auto p = ecf.Params("0A12");
    ASSERT_EQ(p.size(), 10u);
    EXPECT_EQ(p[6], "3");
    EXPECT_EQ(p[7], "2");
    EXPECT_EQ(p[9], "N");
    // The item's discount is not a parameter of the sale here; it follows as a command of its own.
    const auto d = ecf.Params("0A07");
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0], "0");
    EXPECT_EQ(d[1], "1000");  // 10% in hundredths
}

// Follows a coupon from opening to closing and checks at each step both the state the driver
// reports and the parameters that reached the printer.
TEST(EpsonDriver, CouponThroughTheSimulatedPrinter) {
    Componente ecf;
    ecf->AbreCupom();
    EXPECT_EQ(ecf->Estado(), estVenda);
    // The arguments are untidy on purpose: the code has punctuation and is too long, and the unit
    // has a space and a full stop around it.
    ecf->VendeItem("789-12.34/5678901", "ARROZ", "18", 1.5, 2.99, 0, " kg.");
    const auto item = ecf.Params("0A02");
    ASSERT_EQ(item.size(), 6u);
    // The cut comes before the filter: the first 14 characters are 789-12.34/5678, of which 11
    // digits remain. Filtering first would have kept more of the code.
    EXPECT_EQ(item[0], "78912345678");  // letters and digits of the first 14 characters
    EXPECT_EQ(item[1], "ARROZ");
    // Numbers travel without a decimal point, scaled by the decimals read at activation: 1.5 with
    // three becomes 1500, and 2.99 with two becomes 299.
    EXPECT_EQ(item[2], "1500");
    EXPECT_EQ(item[3], "kg");
    EXPECT_EQ(item[4], "299");
    // The rate was given as "18", and the driver replaced it with its index in the printer's
    // table.
    EXPECT_EQ(item[5], "T01");
    EXPECT_EQ(ecf->NumUltItem(), 1);
    // 1.5 x 2.99 is 4.485, and the half cent is expected to be dropped, not rounded up.
    EXPECT_DOUBLE_EQ(ecf->Subtotal(), 4.48);

    ecf->SubtotalizaCupom(0);
    EXPECT_EQ(ecf->Estado(), estPagamento);
    ecf->EfetuaPagamento("1", 10.00, "troco");
    EXPECT_EQ(ecf.Params("0A05"), (std::vector<std::string>{"1", "1000", "troco", ""}));
    ecf->FechaCupom("linha 1\nlinha 2");
    // The eight message fields are sent whatever the number of lines, the unused ones empty.
    const auto obs = ecf.Params("0A22");
    ASSERT_EQ(obs.size(), 8u);
    EXPECT_EQ(obs[0], "linha 1");
    EXPECT_EQ(obs[1], "linha 2");
    EXPECT_EQ(obs[7], "");
    EXPECT_EQ(ecf.Impressora.Documento(), 0);
    EXPECT_EQ(ecf->Estado(), estLivre);
    // The record shows a command and, after the slash, its extension when that is not zero.
    EXPECT_NE(ecf.Impressora.Sequencia().find("0A06/0001"), std::string::npos);
    // Values from the closing reply remain readable in RespostasComando after the coupon is
    // finished.
    EXPECT_EQ(ecf.Driver().RespostasComando().Fields("NumCCF").AsString(), "51");
}

// Counts commands to show when the driver asks the printer and when it answers from what it has
// already read.
TEST(EpsonDriver, ReadingsUseTheCacheUntilAStateChange) {
    Componente ecf;
    EXPECT_DOUBLE_EQ(ecf->GrandeTotal(), 10000.00);
    EXPECT_DOUBLE_EQ(ecf->VendaBruta(), 0);
    // Two totals but a single command, as the reply to 0906 carries both and the second reading
    // finds it in the cache.
    EXPECT_EQ(ecf.Impressora.Sequencia(), "0906");
    EXPECT_EQ(ecf->NumCupom(), "100");  // the activation left the counters in the cache
    EXPECT_EQ(ecf->NumCRZ(), "10");
    EXPECT_EQ(ecf.Impressora.Sequencia(), "0906");
    ecf->AbreCupom();
    // Cleared after the opening, so the record holds just what the reading causes. The opening
    // made the cached counters stale, and 0907 must be sent again to see 101.
    ecf.Impressora.LimpaRegistro();
    EXPECT_EQ(ecf->NumCupom(), "101");
    EXPECT_EQ(ecf.Impressora.Sequencia(), "0907");

    ecf.Impressora.LimpaRegistro();
    EXPECT_EQ(ecf->NumECF(), "001");
    EXPECT_EQ(ecf->CNPJ(), "12345678000195");
    EXPECT_EQ(ecf->NumLoja(), "002");
    // One reply supplied the ECF number, the CNPJ and the store number.
    EXPECT_EQ(ecf.Impressora.Sequencia(), "0507");
    EXPECT_EQ(ecf->NumSerie(), "EP0123456789");
    EXPECT_EQ(ecf->DataHora(), rtl::EncodeDateTime(2026, 12, 25, 13, 45, 1, 0));
    EXPECT_EQ(ecf->NumCOOInicial(), "000090");
}

// The accessors fetch a table from the printer when it is first needed, so no explicit loading
// call comes before them.
TEST(EpsonDriver, TablesLoadFromThePrinter) {
    Componente ecf;
    auto& aliq = ecf.Driver().Aliquotas();
    // Fatal, as are the other count checks here, because the lines below index into the table.
    ASSERT_EQ(aliq.Count(), 3);
    EXPECT_EQ(aliq[0]->Indice, "T01");
    EXPECT_DOUBLE_EQ(aliq[0]->Aliquota, 18.00);
    EXPECT_EQ(aliq[2]->Tipo(), 'S');
    auto& fpg = ecf.Driver().FormasPagamento();
    ASSERT_EQ(fpg.Count(), 3);
    EXPECT_EQ(fpg[2]->Descricao, "Cartao");
    EXPECT_TRUE(fpg[2]->PermiteVinculado);
    EXPECT_FALSE(fpg[0]->PermiteVinculado);
    auto& cnf = ecf.Driver().ComprovantesNaoFiscais();
    ASSERT_EQ(cnf.Count(), 2);  // positions 3.. answer "0701" and are skipped
    EXPECT_EQ(cnf[1]->Descricao, "FUNDO DE TROCO");
    // The description is found although the case differs from the upper-case names of the table.
    EXPECT_NE(ecf.Driver().AchaCNFDescricao("suprimento", true, true), nullptr);

    // AchaICMSAliquota rewrites its argument in place, hence a variable and not a literal. "SF" is
    // turned round to "FS" and "F1" loses its number, while "S01" is an index and leads to the
    // table entry itself.
    std::string t = "SF";
    ecf.Driver().AchaICMSAliquota(t);
    EXPECT_EQ(t, "FS");
    t = "F1";
    ecf.Driver().AchaICMSAliquota(t);
    EXPECT_EQ(t, "F");
    t = "S01";
    EXPECT_EQ(ecf.Driver().AchaICMSAliquota(t), aliq[2]);
}

TEST(EpsonDriver, PrinterErrorsBecomeTheirTexts) {
    Componente ecf;
    ecf->AbreCupom();
    // Arms a failure: the next 0A05 is answered with the code 0A0B, and later ones succeed again.
    ecf.Impressora.FalhaComando("0A05", "0A0B");
    // The printer did answer, yet its refusal arrives as EBrioECFSemResposta, so a caller must
    // read the text to tell it from a lost reply.
    EXPECT_EQ(Erro<EBrioECFSemResposta>([&] { ecf->EfetuaPagamento("1", 1.00); }),
              "Erro retornado pela Impressora: Epson\r\n\r\nErro: 0A0B - Valor pago inválido.");
    // A code without a text counts as success.
    ecf.Impressora.FalhaComando("0701", "0B01");
    EXPECT_NO_THROW(ecf->PulaLinhas(2));
    // Paper out goes to the paper-out treatment.
    ecf.Impressora.FalhaComando("0701", "0304");
    // Has an exception type and a text of its own, without the usual prefix naming the printer.
    EXPECT_EQ(Erro<EBrioECFSemPapel>([&] { ecf->PulaLinhas(2); }), "FIM DE PAPEL");
}

// The first cancel is refused with 0A15. The driver then sends 0908 to deal with the linked
// receipt and repeats the cancel, which succeeds because the armed failure has been used up.
TEST(EpsonDriver, CancelReversesLinkedReceiptsWhenAsked) {
    Componente ecf;
    ecf->AbreCupom();
    ecf.Impressora.LimpaRegistro();
    ecf.Impressora.FalhaComando("0A18", "0A15");
    ecf->CancelaCupom();
    EXPECT_EQ(ecf.Impressora.Sequencia(), "0A18/0008 0908 0A18/0008");
    EXPECT_EQ(ecf.Impressora.Documento(), 0);
}

TEST(EpsonDriver, ReportNonFiscalAndDrawer) {
    Componente ecf;
    ecf->AbreRelatorioGerencial(0);
    // Index 0 is sent as report 1.
    EXPECT_EQ(ecf.Params("0E01"), std::vector<std::string>{"1"});
    EXPECT_EQ(ecf->Estado(), estRelatorio);
    ecf->LinhaRelatorioGerencial(std::string(60, 'x'));
    ecf->FechaRelatorio();
    EXPECT_EQ(ecf.Impressora.Documento(), 0);
    int linhas = 0;
    for (const auto& c : ecf.Impressora.Comandos()) linhas += c.Comando == "0E02";
    // The long line is split by the driver: 48 characters and then the remaining 12, each in its
    // own 0E02.
    EXPECT_EQ(linhas, 2);  // 60 characters at 48 columns

    // Loads both tables beforehand, so their reading commands do not mix with those of the receipt
    // in the sequence checked below.
    ecf.Driver().ComprovantesNaoFiscais();
    ecf.Driver().FormasPagamento();
    ecf.Impressora.LimpaRegistro();
    ecf->NaoFiscalCompleto("1", 5.00, "1", "");
    EXPECT_EQ(ecf.Impressora.Sequencia(), "0E01 0E15 0E1A 0E06/0001");
    EXPECT_EQ(ecf.Params("0E15"), (std::vector<std::string>{"1", "500"}));

    ecf.Impressora.LimpaRegistro();
    ecf->AbreGaveta();
    // The extension separates the two uses of 0707: the plain form goes first and the one with
    // 0001 follows.
    EXPECT_EQ(ecf.Impressora.Sequencia(), "0707 0707/0001");
    ecf->IdentificaPAF("Quendor 1.0", "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(ecf.Driver().PAF().size(), 85u);
}

// The state combines two sources: the day field returned by 0810 and the document that the printer
// reports as open.
TEST(EpsonDriver, StateFromStatusWordAndDayField) {
    Componente ecf;
    ecf.Impressora.SetCampo0810("4");
    EXPECT_EQ(ecf->Estado(), estRequerZ);
    ecf.Impressora.SetCampo0810("2");
    EXPECT_EQ(ecf->Estado(), estBloqueada);
    // Back to a normal day first, otherwise the blocked state would still be reported and hide the
    // open document.
    ecf.Impressora.SetCampo0810("1");
    ecf.Impressora.SetDocumento(8);
    EXPECT_EQ(ecf->Estado(), estNaoFiscal);
    ecf.Impressora.SetDocumento(0);
    // A failure while reading the state is not raised; it shows as estDesconhecido, so callers
    // must be ready for that value.
    ecf.Impressora.FalhaComando("0810", "0106");
    EXPECT_EQ(ecf->Estado(), estDesconhecido);
}

// ---- The wire under faults ------------------------------------------------------------------

TEST(EpsonDriver, RecoverableFaultsOnTheWire) {
    // The faults below are armed for one occurrence each, so the repetition or the next packet is
    // good and the command succeeds without an error.
    Componente ecf;
    ecf.Impressora.ChecksumErrado(1);
    EXPECT_NO_THROW(ecf->PulaLinhas(1));
    // The driver answers a bad packet with a NAK and the printer sends it again. The simulator's
    // count is never reset in this test, so the next fault brings it to 2.
    EXPECT_EQ(ecf.Impressora.NAKsRecebidos(), 1);
    EXPECT_NE(ecf.Log().find("Pacote Inválido, NACK enviado"), std::string::npos);

    ecf.Impressora.Lixo(1);
    EXPECT_NO_THROW(ecf->PulaLinhas(1));
    EXPECT_EQ(ecf.Impressora.NAKsRecebidos(), 2);

    ecf.Impressora.Interrupcao(1);
    EXPECT_EQ(ecf->NumCupom(), "100");

    // A reply with another command's sequence number is dropped and the driver goes on reading
    // until its own arrives. The log keeps the bytes it discarded.
    ecf.Impressora.SequenciaErrada(1);
    EXPECT_NO_THROW(ecf->PulaLinhas(1));
    // The discarded packet is on the same line, after the text.
    EXPECT_NE(ecf.Log().find("). Bloco Desprezado: [STX]"), std::string::npos);

    ecf.Impressora.StxComoACK(1);
    EXPECT_DOUBLE_EQ(ecf->GrandeTotal(), 10000.00);
}

// The byte received in place of the ACK selects the message: zero, NAK (15h) or anything else,
// shown in decimal, so that 'X' appears as 88. Total silence raises a different type,
// EBrioECFTimeOut.
TEST(EpsonDriver, HandshakeFailuresAndSilenceRaise) {
    Componente ecf;
    ecf.Impressora.RespostaACK(0, 1);
    EXPECT_EQ(Erro<EBrioECFSemResposta>([&] { ecf->PulaLinhas(1); }), "Impressora Epson não responde (ACK = 0)");
    ecf.Impressora.RespostaACK(0x15, 1);
    EXPECT_EQ(Erro<EBrioECFSemResposta>([&] { ecf->PulaLinhas(1); }),
              "Impressora Epson não reconheceu o Comando\r\n (NACK)");
    ecf.Impressora.RespostaACK('X', 1);
    EXPECT_EQ(Erro<EBrioECFSemResposta>([&] { ecf->PulaLinhas(1); }),
              "Erro. Resposta da Impressora Epson inválida\r\n (ACK = 88)");
    ecf.Impressora.Mudo(true);
    EXPECT_EQ(Erro<EBrioECFTimeOut>([&] { ecf->PulaLinhas(1); }), "Impressora Epson não está respondendo");
    ecf.Impressora.Mudo(false);
    // The earlier failures left the driver usable: once the printer answers, the next command
    // works without a new activation.
    EXPECT_NO_THROW(ecf->PulaLinhas(1));
}

TEST(EpsonDriver, SilentPrinterFailsActivation) {
    Componente ecf(false);
    // Far more bad handshakes than an activation consumes, so the attempts at both speeds fail.
    ecf.Impressora.RespostaACK(0, 100);
    const std::string msg = Erro<EBrioECFNaoInicializado>([&] { ecf->Ativar(); });
    // The activation wraps the cause: its own sentence comes first and the handshake error
    // follows, which is why the two parts are checked separately.
    EXPECT_EQ(msg.rfind("Erro inicializando a impressora Epson\r\n", 0), 0u) << msg;
    EXPECT_NE(msg.find("(ACK = 0)"), std::string::npos);
    EXPECT_FALSE(ecf->Ativo());
    EXPECT_EQ(ecf.Peer.LineSettings().Baud, 115200);  // the other speed was tried
}

TEST(EpsonDriver, FormattingAndBarCodeTags) {
    // Translating tags sends nothing, so the printer can stay inactive.
    Componente ecf(false);
    // The text mode is remembered between calls, outside this driver object, so it has to be
    // cleared before the sequence below can have known results.
    ReiniciaModoTextoEpson();
    auto& d = ecf.Driver();
    EXPECT_EQ(d.TraduzirTag("<n>"), std::string("\x1b\x01", 2));
    // The modes add up in one byte: <n> sets 1, <e> adds 4 to make 5, </n> leaves 4 and </e>
    // brings it back to 0. The four calls depend on their order.
    EXPECT_EQ(d.TraduzirTag("<e>"), std::string("\x1b\x05", 2));
    EXPECT_EQ(d.TraduzirTag("</n>"), std::string("\x1b\x04", 2));
    // Needs the explicit length, as the second byte is NUL.
    EXPECT_EQ(d.TraduzirTag("</e>"), std::string("\x1b\x00", 2));
    // The letter case matters: the capital form is not taken for <e> and yields nothing.
    EXPECT_EQ(d.TraduzirTag("<E>"), "");

    TBrioECFConfigBarras& cb = *d.ConfigBarras();
    cb.Altura = 50;
    cb.LarguraLinha = 3;
    cb.MostrarCodigo = true;
    // Height and width are single bytes at positions 3 and 4: 50 is 32h and 3 is 03h.
    EXPECT_EQ(d.TraduzirTagBloco("<ean13>", "7891234567895"), std::string("\x1b\x80\x43\x32\x03\x32\x30", 7) + "7891234567895");
    // Values that are too small are replaced: a height of 0 becomes 32 (20h) and a width of 1
    // becomes 2.
    cb.Altura = 0;
    cb.LarguraLinha = 1;
    EXPECT_EQ(d.TraduzirTagBloco("<code39>", "A").substr(3, 2), std::string("\x20\x02", 2));
    // The upper limits are 255 for the height, which has to fit one byte, and 6 for the width.
    cb.Altura = 1000;
    cb.LarguraLinha = 9;
    EXPECT_EQ(d.TraduzirTagBloco("<code39>", "A").substr(3, 2), std::string("\xff\x06", 2));
    // An unknown tag is dropped and its content kept, so the text is not lost.
    EXPECT_EQ(d.TraduzirTagBloco("<nada>", "conteudo"), "conteudo");
    // The length of the content goes in two bytes, the low one first: 300 is 012Ch, sent as 2C 01.
    // The case of 256 below, sent as 00 01, would show a length cut to one byte.
    EXPECT_EQ(d.TraduzirTagBloco("<qrcode>", std::string(300, 'q')).substr(0, 8),
              std::string("\x1b\x40\xb1\x2c\x01\x32\x03\x30", 8));
    EXPECT_EQ(d.TraduzirTagBloco("<qrcode>", std::string(256, 'q')).substr(3, 2), std::string("\x00\x01", 2));
}

// ---- X and Z, fiscal memory -----------------------------------------------------------------

TEST(EpsonDriver, XReadingPrintedAndAsLines) {
    Componente ecf;
    ecf->LeituraX();
    EXPECT_NE(ecf.Impressora.Sequencia().find("0802"), std::string::npos);
    // With this day field the driver prints the reading through 0805 instead of 0802, and it asks
    // 0810 first to find out.
    ecf.Impressora.SetCampo0810("3");
    ecf.Impressora.LimpaRegistro();
    ecf.Driver().LeituraX();
    EXPECT_EQ(ecf.Impressora.Sequencia(), "0810 0805");

    // The lines come back in the list instead of on paper.
    rtl::TStringList linhas;
    ecf.Driver().LeituraXSerial(linhas);
    ASSERT_EQ(linhas.Count(), 3);
    EXPECT_EQ(linhas[0], "LEITURA X");
    EXPECT_EQ(linhas[2], "linha 2");
}

TEST(EpsonDriver, ZReductionLimitsTheTimeAndRecovers) {
    Componente ecf;
    // The printer's clock reads 25/12/2026 13:45:01; ten minutes ahead is cut to five.
    ecf.Driver().ReducaoZ(rtl::EncodeDateTime(2026, 12, 25, 13, 55, 1, 0));
    // The limit is applied to the printer's own clock and not to the computer's: 13:45:01 plus
    // five minutes gives 135001.
    EXPECT_EQ(ecf.Params("0801"), (std::vector<std::string>{"25122026", "135001"}));

    ecf.Impressora.LimpaRegistro();
    // The attempt that carries a time is refused, and the driver repeats the reduction without
    // one, so both parameters of the last 0801 are empty. Clock differences therefore do not
    // prevent the day from being closed.
    ecf.Impressora.FalhaComando("0801", "0503");
    ecf.Driver().ReducaoZ(rtl::EncodeDateTime(2026, 12, 25, 13, 45, 1, 0));
    EXPECT_EQ(ecf.Impressora.Sequencia(), "0502 0801/0001 0801");
    EXPECT_EQ(ecf.Params("0801"), (std::vector<std::string>{"", ""}));

    ecf->AbreCupom();
    ecf.Impressora.LimpaRegistro();
    // A zero date skips the clock reading 0502. The open coupon makes the first 0801 fail; the
    // driver cancels it and tries once more.
    ecf.Driver().ReducaoZ(0);
    EXPECT_EQ(ecf.Impressora.Sequencia(), "0801 0A18/0008 0801");
    EXPECT_EQ(ecf.Impressora.Documento(), 0);

    ecf.Impressora.FalhaComando("0801", "0801", 1);
    // With no coupon to cancel, this refusal reaches the caller, and its text keeps the printer's
    // code.
    EXPECT_NE(Erro<EBrioECFSemResposta>([&] { ecf.Driver().ReducaoZ(0); }).find("Erro: 0801"), std::string::npos);
}

// The values come from the simulated printer's last reduction and stay in DadosReducaoZClass after
// the call.
TEST(EpsonDriver, LastZReductionFillsTheRecord) {
    Componente ecf;
    ecf.Driver().DadosUltimaReducaoZ();
    TBrioECFDadosRZ& rz = ecf.Driver().DadosReducaoZClass();
    EXPECT_EQ(rz.CRZ, 10);
    EXPECT_EQ(rz.COO, 100);
    EXPECT_DOUBLE_EQ(rz.ValorVendaBruta, 123.45);
    EXPECT_DOUBLE_EQ(rz.ValorGrandeTotal, 10000.00);
    // Emitted at 00:30 of the movement day: the movement is the day before.
    EXPECT_EQ(rz.DataDoMovimento(), rtl::EncodeDate(2026, 12, 24));
    EXPECT_EQ(rz.DataHoraEmissao, rtl::EncodeDateTime(2026, 12, 25, 0, 30, 0, 0));
    // Guards the indexing below. ICMS() and ISSQN() present the same rates split by tax, so S01 is
    // the first of its own list.
    ASSERT_EQ(rz.TodasAliquotas().Count(), 3);  // the 7% ISS rate is not in the table
    EXPECT_DOUBLE_EQ(rz.ICMS()[0]->Total, 20.00);
    EXPECT_EQ(rz.ISSQN()[0]->Indice, "S01");
    EXPECT_DOUBLE_EQ(rz.ISSQN()[0]->Total, 10.00);
}

TEST(EpsonDriver, FiscalMemoryReadings) {
    Componente ecf;
    // A range by number fills the first two parameters and leaves the dates empty; the range by
    // date further down does the opposite. The extension of 0910 changes with the kind of reading.
    ecf.Driver().LeituraMemoriaFiscal(1, 5, true);
    EXPECT_EQ(ecf.Impressora.Sequencia(), "0910/0002");
    EXPECT_EQ(ecf.Params("0910"), (std::vector<std::string>{"1", "5", "", ""}));
    ecf.Impressora.LimpaRegistro();
    rtl::TStringList linhas;
    ecf.Driver().LeituraMemoriaFiscalSerial(rtl::EncodeDate(2026, 12, 1), rtl::EncodeDate(2026, 12, 24), linhas, false);
    // Reading into the list takes two commands, the request and then the one that follows it with
    // extension 000D. Printing needed just one.
    EXPECT_EQ(ecf.Impressora.Sequencia(), "0910/0009 0910/000D");
    EXPECT_EQ(ecf.Params("0910"), (std::vector<std::string>{"", "", "01122026", "24122026"}));
    ASSERT_EQ(linhas.Count(), 3);
    EXPECT_EQ(linhas[2], "MF 3");
}

TEST(EpsonDriver, ProgrammingTables) {
    Componente ecf;
    // Descriptions cut to 15 characters, an accented letter counting one.
    std::string desc = "Vale refeição muito longo";
    ecf.Driver().ProgramaFormaPagamento(desc, true, "0");
    // The index asked for was "0", yet the new method gets 4, the position after the three already
    // in the table. The cut is at 15 characters and not bytes, so ç and ã are neither split nor
    // counted twice.
    EXPECT_EQ(ecf.Params("050C"), (std::vector<std::string>{"4", "Vale refeição m"}));
    EXPECT_NE(ecf.Impressora.Sequencia().find("050C/0001"), std::string::npos);
    // The new entry is found in the driver's table straight away, without a new activation.
    EXPECT_NE(ecf.Driver().AchaFPGIndice("4"), nullptr);

    ecf.Driver().ProgramaAliquota(18.0, 'S', "");
    // The rate goes in hundredths of a percent, and the tax type travels in the extension instead
    // of the parameters.
    EXPECT_EQ(ecf.Params("0540"), std::vector<std::string>{"1800"});
    EXPECT_NE(ecf.Impressora.Sequencia().find("0540/0001"), std::string::npos);

    // The blanks around the name are removed before the comparison, so a padded name still counts
    // as a duplicate; the message shows it trimmed.
    std::string rg = "  gerencial  ";
    EXPECT_EQ(Erro<EBrioECFErro>([&] { ecf.Driver().ProgramaRelatorioGerencial(rg, ""); }),
              "Relatório Gerencial (gerencial) já existe.");
    rg = "CONFERÊNCIA DE CAIXA";
    ecf.Driver().ProgramaRelatorioGerencial(rg, "");
    // Cut at 15 characters after trimming, so the blank at the end of the cut text stays.
    EXPECT_EQ(ecf.Params("0570"), std::vector<std::string>{"CONFERÊNCIA DE "});
}

TEST(EpsonDriver, RawCommandTextAndBuyer) {
    Componente ecf;
    // Raw text is split at 1Ch into command, extension and parameters. The literal is written in
    // pieces because \x1c would otherwise take in the digits after it.
    ecf.Driver().EnviaComando("0701\x1c" "0000\x1c" "3");
    EXPECT_EQ(ecf.Params("0701"), std::vector<std::string>{"3"});
    // A separator alone leaves no command, and the error explains the expected form instead of
    // sending anything.
    const std::string msg = Erro<EBrioECFErro>([&] { ecf.Driver().EnviaComando("\x1c"); });
    EXPECT_EQ(msg.rfind("Erro ao informar comando.  Use:\r\n", 0), 0u) << msg;

    // A buyer assigned before the coupon goes with its opening, once.
    ecf.Driver().Consumidor().AtribuiConsumidor("12345678909", "FULANO", std::string(50, 'e'));
    ecf.Impressora.LimpaRegistro();
    ecf->AbreCupom();
    EXPECT_EQ(ecf.Impressora.Sequencia().rfind("0A20/0001 0A01", 0), 0u);
    const auto b = ecf.Params("0A20");
    ASSERT_EQ(b.size(), 4u);
    EXPECT_EQ(b[2], std::string(40, 'e'));
    EXPECT_EQ(b[3], std::string(10, 'e'));
    ecf->VendeItem("1", "ITEM", "18", 1, 1.00);
    ecf->SubtotalizaCupom(0);
    ecf->EfetuaPagamento("1", 1.00);
    ecf.Impressora.LimpaRegistro();
    ecf->FechaCupom("");
    // The buyer was already sent at the opening and must not be sent again when the coupon closes.
    EXPECT_EQ(ecf.Impressora.Sequencia().find("0A20"), std::string::npos);
    EXPECT_EQ(ecf.Impressora.Documento(), 0);
}

// A failed load must leave nothing half switched: the component stays inactive and the driver does
// not remain in library mode.
TEST(EpsonDriver, LibraryPortWithoutTheLibraryFailsActivation) {
    Componente ecf(false);
    ecf->SetPorta("DLL");
    ecf.Driver().SetPathDLL(ecf.Pasta.Path());
    EXPECT_EQ(Erro<EBrioECFErro>([&] { ecf->Ativar(); }),
              "Erro ao carregar a função:EPSON_Obter_Dados_MF_MFD de: InterfaceEpson.dll");
    EXPECT_FALSE(ecf->Ativo());
    EXPECT_FALSE(ecf.Driver().UsarDLL());
}

TEST(EpsonDriver, CommandsThroughTheMakersLibrary) {
    const std::string pasta = std::string(QUENDOR_BINARY_DIR) + "/sim/dll/";
    // Opening the same file again gives the copy already loaded in the process, so this handle
    // sees the calls made by the driver and can set the answers it will get.
    void* lib = dlopen((pasta + "InterfaceEpson.dll").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    auto chamadas = reinterpret_cast<const char* (*)()>(dlsym(lib, "InterfaceEpsonSim_Chamadas"));
    auto responde = reinterpret_cast<void (*)(const char*, int)>(dlsym(lib, "InterfaceEpsonSim_Responde"));
    ASSERT_TRUE(chamadas && responde);
    // Other tests in the same process may have left calls behind, and the check below compares
    // from the start of the record.
    reinterpret_cast<void (*)()>(dlsym(lib, "InterfaceEpsonSim_LimpaChamadas"))();

    Componente ecf(false);
    ecf->SetPorta("DLL");
    ecf.Driver().SetPathDLL(pasta);
    ecf->Ativar();
    EXPECT_TRUE(ecf.Driver().UsarDLL());
    // These differ from what the serial simulator reports (48 columns, two decimals), which shows
    // that they came through the library.
    EXPECT_EQ(ecf.Driver().PaginaDeCodigo(), 852);
    EXPECT_EQ(ecf.Driver().Colunas(), 56);
    EXPECT_EQ(ecf.Driver().DecimaisPreco(), 3);
    EXPECT_TRUE(ecf.Driver().IsFBIII());
    // The port is opened first and the four configuration commands follow in the same order as
    // over the serial line. The record writes command, extension and parameters separated by bars.
    EXPECT_EQ(std::string(chamadas()).rfind("Abrir(38400,0);EAD(0);0905|0000;0585|0000;090A|0000;0402|0000;", 0), 0u)
        << chamadas();
    EXPECT_EQ(ecf->Estado(), estLivre);

    // Two kinds of failure are kept apart: the printer's code in the first argument and the
    // library's return value in the second. The code leads to the printer's error text; a return
    // value such as 5, further down, gives a general sending error.
    responde("0A0B", 0);
    EXPECT_EQ(Erro<EBrioECFSemResposta>([&] { ecf->PulaLinhas(3); }),
              "Erro retornado pela Impressora: Epson\r\n\r\nErro: 0A0B - Valor pago inválido.");
    EXPECT_NE(std::string(chamadas()).find("0701|0000|3;"), std::string::npos);
    responde("0000", 5);
    EXPECT_EQ(Erro<EBrioECFSemResposta>([&] { ecf->PulaLinhas(1); }),
              "Erro ao enviar comandos para a Impressora Epson ");
    // Restored before the deactivation, and also because the answers stay set in the library for
    // later users.
    responde("0000", 0);
    ecf->Desativar();
    EXPECT_NE(std::string(chamadas()).find("Fechar;"), std::string::npos);
    dlclose(lib);
}

// A reported width of 40 does not lower the driver's minimum of 48 columns.
TEST(EpsonDriver, NarrowPrinterStillGets48ColumnsAndIdentificationClamps) {
    sim::TEpsonSim::TConfig cfg;
    cfg.Colunas = 40;
    Componente ecf(cfg);
    EXPECT_EQ(ecf.Driver().Colunas(), 48);
    EXPECT_EQ(ecf.Driver().LeIdentificacao(99), "01012020");  // past the last field: the last one
    // Indices outside the range are clamped instead of raising: -1 gives the first field, just as
    // 99 gives the last.
    EXPECT_EQ(ecf.Driver().LeIdentificacao(-1), "EP0123456789");
    EXPECT_EQ(ecf->SubModeloECF(), "TM-T81 FBII");
    // Nothing has been printed since the construction; the X reading below then changes the value.
    EXPECT_EQ(ecf->TipoUltimoDocumento(), docNenhum);
    ecf->LeituraX();
    EXPECT_EQ(ecf->TipoUltimoDocumento(), docLX);
}

// The answer to the question decides whether the frame goes out again. The callback accepts just
// the first time, so a second failure would end in an exception and not in a loop.
TEST(EpsonDriver, RetryAfterMissingAckResendsTheSameFrame) {
    Componente ecf;
    std::vector<std::string> situacoes;
    ecf.Driver().OnMsgRetentar = [&](const std::string& Mensagem, const std::string& Situacao, bool& Result) {
        situacoes.push_back(Situacao);
        EXPECT_NE(Mensagem.find("Se o problema persistir"), std::string::npos);
        Result = situacoes.size() == 1;  // yes once
    };
    ecf.Impressora.RespostaACK(0x15, 1);
    ecf.Impressora.LimpaRegistro();
    EXPECT_NO_THROW(ecf->PulaLinhas(2));
    EXPECT_EQ(situacoes, std::vector<std::string>{"LerACK"});
    const auto frames = ecf.Impressora.Frames();
    ASSERT_EQ(frames.size(), 2u);
    // Resending the identical bytes matters because a new sequence number would turn the
    // repetition into another command for the printer.
    EXPECT_EQ(frames[0], frames[1]);  // same sequence number, same bytes
}

TEST(EpsonDriver, BasicSoftwareDateFallsBackToTheIdentification) {
    Componente ecf;
    // A reading that succeeds without the expected line gives 0 and does not use the fallback.
    EXPECT_EQ(ecf.Driver().DataHoraSB(), 0);  // the memory reading has no basic-software line
    // When the reading itself fails, the date comes from the identification, whose last field is
    // 01012020 as the clamping test shows.
    ecf.Impressora.FalhaComando("0910", "0914");
    EXPECT_EQ(ecf.Driver().DataHoraSB(), rtl::EncodeDate(2020, 1, 1));
}
