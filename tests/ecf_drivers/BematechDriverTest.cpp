// The Bematech driver against the simulated printer over a pseudo-terminal.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "ecf/BrioECFErro.h"
#include "ecf_drivers/BrioECFBematechProtocolo.h"
#include "platform/device/BrioDevice.h"
#include "platform/rtl/SysUtils.h"
#include "sim/EcfSession.h"
#include "tests/ecf_drivers/BematechTestSupport.h"

using bematechtest::Componente;
using bematechtest::ESC;
using bematechtest::Erro;

namespace {


// Compares whole commands, so a match also proves that nothing stands before or after the expected
// bytes.
bool Contem(const std::vector<std::string>& v, const std::string& s) {
    for (const auto& x : v)
        if (x == s) return true;
    return false;
}

}  // namespace

TEST(BematechDriver, ActivationDetectsTheGeneration) {
    // The default configuration speaks the FS protocol, and `ESC()` below gives the older one. The
    // driver finds out which by asking; the test does not tell it. The version has six digits in
    // the first case and four in the second.
    Componente fs;
    EXPECT_TRUE(fs.Driver().FS25MFD());
    EXPECT_TRUE(fs.Driver().MFD());
    EXPECT_TRUE(fs.Driver().Termica());
    EXPECT_EQ(fs.Driver().NumVersao(), "010100");
    EXPECT_EQ(fs->NumSerie(), "BE091010100011200042");
    EXPECT_EQ(fs.Driver().Prop(), "1");
    EXPECT_EQ(fs.Driver().Colunas(), 48);
    EXPECT_EQ(fs->Estado(), ecf::estLivre);
    EXPECT_NE(fs.Log().find("RX <- ACK = 6"), std::string::npos);

    auto cfg = ESC();
    cfg.NumSerie = "5708123456789";
    Componente esc(cfg);
    EXPECT_FALSE(esc.Driver().FS25MFD());
    EXPECT_FALSE(esc.Driver().MFD());
    EXPECT_EQ(esc.Driver().NumVersao(), "0100");
    EXPECT_EQ(esc.Driver().Colunas(), 40);
    EXPECT_EQ(esc->Estado(), ecf::estLivre);
}

TEST(BematechDriver, ActivationFailures) {
    // The second argument keeps the component from activating, so the bad answer is in place
    // before the first command.
    Componente c({}, false);
    c.Impressora.SetAck(21);
    EXPECT_EQ(Erro<ecf::EBrioECFSemResposta>([&] { c->Ativar(); }),
              "Impressora Bematech não reconheceu o Comando\r\n (ACK = 21)");
    EXPECT_FALSE(c.Driver().Ativo());
    // Three tries on the FS protocol, then three on the ESC protocol.
    const auto frames = c.Impressora.Frames();
    // The second argument of `MontaFrame` selects the protocol, true for FS, so the first and last
    // frames show both being tried with the same status request.
    ASSERT_EQ(frames.size(), 6u);
    EXPECT_EQ(frames[0], ecf::bematech::MontaFrame("\x13", true));
    EXPECT_EQ(frames[5], ecf::bematech::MontaFrame("\x13", false));

    c->Desativar();
    // A file is not a serial port, so activation stops with a message. The component is first
    // deactivated before its port is changed.
    c->SetPorta("FILE:" + c.Pasta.File("saida.txt"));
    EXPECT_EQ(Erro<ecf::EBrioECFErro>([&] { c->Ativar(); }),
              "A impressora: Bematech requer\r\nPorta Serial:  (COM1, COM2, COM3, ...)");
}

TEST(BematechDriver, CouponOnTheFSProtocol) {
    Componente c;
    c->AbreCupom();
    EXPECT_TRUE(c.Impressora.CupomAberto());
    EXPECT_EQ(c->Estado(), ecf::estVenda);
    c.Impressora.LimpaRegistro();
    // The component takes the rate, "18", whereas the tests that call the driver directly give the
    // index, "01".
    c->VendeItem("789", "ARROZ", "18", 2, 1.5);
    // A 10 % discount on 3 x 8.33 on a rounding printer: Round(24.99 x 10) = 250.
    c->VendeItem("123", "FEIJAO", "18", 3, 8.33, 10, "KG", "%", "D");
    c->SubtotalizaCupom(-1);
    EXPECT_EQ(c->Estado(), ecf::estPagamento);
    // From here the record holds the payment and the close, which are the commands checked below.
    c.Impressora.LimpaRegistro();
    c->EfetuaPagamento("01", 30);
    c.Driver().FechaCupom("Volte sempre", 0);

    const auto cmds = c.Impressora.Comandos();
    EXPECT_TRUE(Contem(cmds, "H01" "00000000003000")) << sim::Printable(cmds.front());
    EXPECT_TRUE(Contem(cmds, "\"Volte sempre\n"));
    EXPECT_FALSE(c.Impressora.CupomAberto());
    // In cents: 2 x 1.50, plus 3 x 8.33, less the item's discount and the 1.00 of the subtotal,
    // which makes 2449. The payment of 3000 is more than that, and the coupon still closes.
    EXPECT_EQ(c.Impressora.TotalCentavos(), 300 + 2499 - 250 - 100);
    EXPECT_EQ(c.Impressora.PagoCentavos(), 3000);
    EXPECT_EQ(c->Estado(), ecf::estLivre);
}

TEST(BematechDriver, ExactItemAndSubtotalBytes) {
    Componente c;
    auto& d = c.Driver();
    d.AbreCupom();
    c.Impressora.LimpaRegistro();
    d.VendeItem("123", "FEIJAO", "01", 3, 8.33, 10, "KG", "%", "D", -1);
    d.SubtotalizaCupom(-1, "");
    const auto cmds = c.Impressora.Comandos();
    // The "?" form in order: rate, price with three decimals in 9 digits, quantity with three
    // decimals in 7, discount and surcharge in cents in 10 each, then the fixed part, the unit,
    // and code and description, each ended by NUL. The 10 % has already been turned into the value
    // 250.
    const std::string item = std::string("?01") + "000008330" + "0003000" + "0000000250" + "0000000000" + "01" +
                             std::string(20, '0') + "KG" + "123" + '\0' + "FEIJAO" + '\0';
    EXPECT_TRUE(Contem(cmds, item));
    const auto frames = c.Impressora.Frames();
    EXPECT_EQ(frames.back(), ecf::bematech::MontaFrame(" d00000000000100", true));
    // The second and third bytes are the length, low byte first: the protocol byte, 16 characters
    // of command and 2 check bytes make 19, or 13 in hex.
    EXPECT_EQ(frames.back().substr(0, 4), std::string("\x02\x13\x00\x1c", 4));
}

TEST(BematechDriver, ItemFormsOnTheESCProtocol) {
    Componente c(ESC("010310"));  // firmware 0310: the unit goes ahead of the item
    auto& d = c.Driver();
    d.AbreCupom();
    c.Impressora.LimpaRegistro();
    // A whole quantity and a price with two decimals fit the short form, which has 4 digits for
    // the quantity.
    d.VendeItem("1", "CAFE", "01", 2, 1.5, 0, "UN", "%", "D", -1);
    // 1.5 units at 1.234 need three decimals, so the form changes to "8", with 7 digits of
    // quantity. Without a unit there is no ">3" command ahead, hence four commands for three
    // items.
    d.VendeItem("2", "ACUCAR", "02", 1.5, 1.234, 0, "", "%", "D", -1);
    d.VendeItem("3", "LEITE", "01", 1, 4, 1, "", "$", "A", -1);  // a surcharge takes the "?" form
    const auto cmds = c.Impressora.Comandos();
    ASSERT_EQ(cmds.size(), 4u);
    EXPECT_EQ(cmds[0], ">3UN");
    EXPECT_EQ(cmds[1], std::string("\x09") + "1            " + "CAFE" + std::string(25, ' ') + "01" + "0002" +
                           "00000150" + "0000");
    EXPECT_EQ(cmds[2], std::string("8") + "2            " + "ACUCAR" + std::string(23, ' ') + "02" + "0001500" +
                           "00001234" + "0000");
    // The discount's ten digits stay zero, and the surcharge of 1.00 goes into the next ten.
    EXPECT_EQ(cmds[3].substr(0, 41), std::string("?01") + "000004000" + "0001000" + std::string(10, '0') +
                                         "0000000100" + "01");
    EXPECT_EQ(c.Impressora.Itens(), 3);

    c.Impressora.LimpaRegistro();
    d.SubtotalizaCupom(0, "");
    d.EfetuaPagamento("01", 20, "", false, 0);
    d.FechaCupom("", 0);
    // The frames are compared here because they show the 1B prefix as it is sent.
    const auto frames = c.Impressora.Frames();
    // With no observation and no operator the close is 22 0A behind the prefix.
    EXPECT_TRUE(Contem(frames, ecf::bematech::MontaFrame(std::string("\x1b\x22\x0a"), false)));
    EXPECT_FALSE(c.Impressora.CupomAberto());

    // The limit is checked in the driver, so the exception is the one for an invalid command, not
    // the one for a printer's refusal.
    EXPECT_EQ(Erro<ecf::EBrioECFCMDInvalido>([&] { d.VendeItem("1", "X", "01", 10000, 1, 0, "", "%", "D", -1); }),
              "Quantidade deve ser inferior a 9999.");
}

TEST(BematechDriver, BuyerAndCloseMessage) {
    Componente esc(ESC());
    esc->AbreCupom("12345678909", "FULANO", "RUA A");
    auto cmds = esc.Impressora.Comandos();
    // The opening carries the document padded to 29 characters behind a NUL command byte. That
    // byte is built with a count because a literal would end at it.
    EXPECT_TRUE(Contem(cmds, std::string(1, '\0') + "12345678909" + std::string(18, ' ')));
    // Once the opening has taken the buyer, the flag keeps the data from being sent again at the
    // close.
    EXPECT_TRUE(esc.Driver().Consumidor().Enviado());

    Componente fs;
    auto& d = fs.Driver();
    d.Consumidor().AtribuiConsumidor("12345678909", "FULANO", "");
    d.SetOperador("MARIA");
    d.AbreCupom();
    // With the flag off, the close has to carry the buyer's data in its message.
    d.Consumidor().SetEnviado(false);  // as if the opening had not taken it
    d.VendeItem("1", "CAFE", "01", 1, 30, 0, "UN", "%", "D", -1);
    d.SubtotalizaCupom(0, "");
    d.EfetuaPagamento("01", 30, "", false, 0);
    fs.Impressora.LimpaRegistro();
    d.FechaCupom(std::string(600, 'x'), 0);
    cmds = fs.Impressora.Comandos();
    ASSERT_FALSE(cmds.empty());
    const std::string esperado = "\"CNPJ/CPF: 12345678909\nNome: FULANO\n" + std::string(600, 'x');
    // The buyer's lines come first and the end is what gets cut. The quote and the buyer's lines
    // take 36 characters of the 493, which leaves 457 of the 600 "x".
    EXPECT_EQ(cmds.front(), esperado.substr(0, 493));
}

TEST(BematechDriver, StateReadingAndZReduction) {
    auto cfg = sim::TBematechSim::TConfig{};
    cfg.Movimento = "010120";  // movement of another day
    Componente c(cfg);
    // The printer still holds the movement of an earlier day, so a Z reduction is due before any
    // sale.
    EXPECT_EQ(c->Estado(), ecf::estRequerZ);
    c.Impressora.LimpaRegistro();
    const rtl::TDateTime quando = rtl::EncodeDateTime(2026, 12, 17, 1, 2, 3, 0);
    c.Driver().ReducaoZ(quando);
    // Date and time go as ddmmyyhhmmss: 17/12/2026 01:02:03 becomes 171226010203.
    EXPECT_EQ(c.Impressora.Comandos().front(), "\x05" "171226010203");
    EXPECT_EQ(c.Impressora.Reducoes(), 1);
    // That Z closed another day: today's is still open to sales.
    EXPECT_EQ(c->Estado(), ecf::estLivre);
    // Today's own Z closes today: the printer refuses a coupon.
    c.Driver().ReducaoZ(0);
    // The reduction is sent again with 0 in place of a moment, and the printer counts it as well.
    EXPECT_EQ(c.Impressora.Reducoes(), 2);
    EXPECT_EQ(c->Estado(), ecf::estBloqueada);
    // The refusal comes from the printer: its error word is turned into text and put behind the
    // driver's heading.
    EXPECT_EQ(Erro<ecf::EBrioECFSemResposta>([&] { c.Driver().AbreCupom(); }),
              "Erro retornado pela Impressora: Bematech\r\n\r\nBloqueio por RZ\r\n");

    Componente x;
    x->LeituraX();
    EXPECT_EQ(x.Impressora.LeiturasX(), 1);
    // The driver gives the number with leading zeros. The expected text puts exactly three in
    // front, so it holds while the simulated COO keeps its number of digits.
    EXPECT_EQ(x.Driver().NumCupom(), std::to_string(x.Impressora.CupomCOO()).insert(0, 3, '0'));
}

TEST(BematechDriver, TablesFromThePrinter) {
    Componente c;
    // The table is read from the printer, and each position gets its index in order: entry 0 is
    // "01" and entry 2 is "03". The type tells T rates from S rates.
    auto& a = c.Driver().Aliquotas();
    ASSERT_EQ(a.Count(), 3);
    EXPECT_EQ(a[0]->Indice, "01");
    EXPECT_DOUBLE_EQ(a[0]->Aliquota, 18);
    EXPECT_EQ(a[0]->Tipo(), 'T');
    EXPECT_EQ(a[2]->Indice, "03");
    EXPECT_EQ(a[2]->Tipo(), 'S');
    auto& f = c.Driver().FormasPagamento();
    ASSERT_EQ(f.Count(), 3);
    EXPECT_EQ(f[1]->Descricao, "Cartao Credito");
    // This permission is what a linked receipt needs, and here the card has it while the first
    // form does not.
    EXPECT_TRUE(f[1]->PermiteVinculado);
    EXPECT_FALSE(f[0]->PermiteVinculado);
}

TEST(BematechDriver, PrinterErrorsAndPaper) {
    Componente fs;
    // An item with no coupon open: the error word's text.
    EXPECT_EQ(Erro<ecf::EBrioECFSemResposta>([&] { fs.Driver().VendeItem("1", "X", "01", 1, 1, 0, "", "%", "D", -1); }),
              "Erro retornado pela Impressora: Bematech\r\n\r\nCupom fiscal fechado\r\n");
    // Error word 11 is paper out even with bit 7 clear.
    fs.Impressora.ProximoStatus(0x01, 0x00, 11);
    EXPECT_EQ(Erro<ecf::EBrioECFSemPapel>([&] { fs.Driver().LeituraX(); }), "FIM DE PAPEL");
    // A non-zero word with both status bytes 0 is no error.
    fs.Impressora.ProximoStatus(0x00, 0x00, 8);
    EXPECT_NO_THROW(fs.Driver().AbreGaveta());

    Componente esc(ESC());
    // The same mistake as on the FS printer above, but this protocol's reply has no error word, so
    // the text can say no more than that the command was not carried out.
    EXPECT_EQ(Erro<ecf::EBrioECFSemResposta>([&] { esc.Driver().VendeItem("1", "X", "01", 1, 1, 0, "", "%", "D", -1); }),
              "Erro retornado pela Impressora: Bematech\r\n\r\nComando não executado\r\n");
    // Here paper out is told by bit 7 of the first status byte.
    esc.Impressora.ProximoStatus(0x80, 0x00);
    EXPECT_EQ(Erro<ecf::EBrioECFSemPapel>([&] { esc.Driver().LeituraX(); }), "FIM DE PAPEL");
    int avisos = 0;
    // Low paper is a warning: the command succeeds and the handler is called once, where the end
    // of the paper raises an exception.
    esc.Driver().OnMsgPoucoPapel = [&](ecf::TBrioECFComponenteBase*) { ++avisos; };
    esc.Impressora.SetPoucoPapel(true);
    EXPECT_NO_THROW(esc.Driver().AbreGaveta());
    EXPECT_EQ(avisos, 1);
}

TEST(BematechDriver, BadAcknowledgesAndSilence) {
    Componente c;
    auto& d = c.Driver();
    std::vector<std::string> situacoes;
    // The handler answers no, so the driver gives up after its own tries and raises the error.
    d.OnMsgRetentar = [&](const std::string& msg, const std::string& sit, bool& r) {
        situacoes.push_back(sit);
        EXPECT_NE(msg.find("Se o problema persistir"), std::string::npos);
        r = false;
    };
    c.Impressora.SetAck(21);
    EXPECT_EQ(Erro<ecf::EBrioECFSemResposta>([&] { d.AbreGaveta(); }),
              "Impressora Bematech não reconheceu o Comando\r\n (ACK = 21)");
    // The same frame went out three times before the handler was asked, and it was asked once.
    EXPECT_EQ(c.Impressora.Frames().size(), 3u);
    EXPECT_EQ(situacoes, std::vector<std::string>{"LerACK"});

    // A byte that is neither an acceptance nor a refusal gets a message of its own, with its
    // value: 'x' is 120.
    c.Impressora.SetAck('x');
    EXPECT_EQ(Erro<ecf::EBrioECFSemResposta>([&] { d.AbreGaveta(); }),
              "Erro. Resposta da Impressora Bematech inválida\r\n (ACK = 120)");

    // -1 makes the printer send no byte at all, which the driver reports as 0.
    c.Impressora.SetAck(-1);
    EXPECT_EQ(Erro<ecf::EBrioECFSemResposta>([&] { d.AbreGaveta(); }),
              "Impressora Bematech não responde (ACK = 0)");

    // Acknowledged, then nothing: the read times out.
    c.Impressora.SetAck(6);
    c.Impressora.SetSemResposta(true);
    // Turned off, the driver does not ask the handler. Silence after the acknowledge is a time-out
    // and has its own exception class, different from the three cases above.
    d.SetRetentar(false);
    EXPECT_EQ(Erro<ecf::EBrioECFTimeOut>([&] { d.AbreGaveta(); }), "Impressora Bematech não está respondendo");
    c.Impressora.SetSemResposta(false);
    // After the failures the driver works again without a new activation, so no leftover of the
    // earlier exchanges disturbs the next one.
    EXPECT_NO_THROW(d.AbreGaveta());
    EXPECT_NE(c.Log().find("----------------- ERRO -----------------"), std::string::npos);
}

TEST(BematechDriver, SimulatorRefusesBadCheckBytes) {
    Componente c;
    std::string frame = ecf::bematech::MontaFrame("\x13", true);
    // Flips one bit in the first of the two check bytes at the end, leaving the rest of the frame
    // correct.
    frame[frame.size() - 2] ^= 0x01;
    c.Driver().Device()->EnviaString(frame);
    // The refused frame is answered with 21 and is not recorded as a command. The driver's next
    // command then goes through.
    EXPECT_EQ(c.Driver().Device()->LeByte(1000), 21);
    EXPECT_TRUE(c.Impressora.Comandos().empty());
    EXPECT_NO_THROW(c.Driver().AbreGaveta());
}

// The recorded conversations played by the peer: the driver's frame of each
// recorded command is the recorded one, and the data it takes from each reply
// are the reply's bytes between ACK and status.
TEST(BematechDriver, RecordedSessionsOverThePty) {
    const std::string pasta = std::string(QUENDOR_SHARED_DIR) + "/oracles/ecf-sessions/";
    for (const char* nome : {"bematech-MP20-add-item.txt", "bematech-MP25-add-item.txt", "bematech-MP2100-totalize.txt"}) {
        const sim::TSession s = sim::LoadSession(pasta + nome);
        // The fourth byte tells the protocol: 1C marks the FS one. The driver has to be activated
        // on the same protocol as the recording.
        const bool fs25 = s.Steps.size() > 0 && s.Steps[0].Bytes.size() > 3 && s.Steps[0].Bytes[3] == '\x1c';
        auto cfg = fs25 ? sim::TBematechSim::TConfig{} : ESC();
        Componente c(cfg);
        auto& d = c.Driver();
        // From here the peer answers from the recording instead of the simulator. It comes after
        // the activation, whose commands are not part of the recording.
        sim::ScriptSession(c.Peer, s);
        // The steps go in pairs, the driver's frame and the printer's reply. A last step without a
        // partner is left out.
        for (size_t i = 0; i + 1 < s.Steps.size(); i += 2) {
            const std::string& w = s.Steps[i].Bytes;
            const std::string& r = s.Steps[i + 1].Bytes;
            // Takes off the start byte and the two length bytes in front and the two check bytes
            // at the end. The protocol's prefix stays in the command, so the comparison of the
            // sent frame also shows that the driver does not add a second one.
            const std::string cmd = w.substr(3, w.size() - 5);
            // A reply is the ACK, the data and the status, which takes 4 bytes on the FS protocol
            // and 2 on the other. A reply of 10 bytes thus has 5 of data on FS and 7 on ESC.
            const int dados = static_cast<int>(r.size()) - 1 - (fs25 ? 4 : 2);
            // The driver needs the number before it sends, since it uses it to know when the reply
            // is complete.
            d.SetBytesResp(dados);
            std::string recebido;
            try {
                recebido = d.EnviaComando(cmd);
            } catch (const ecf::EBrioECFSemResposta&) {
                // The exception brings no data, so the recorded bytes are put in and what is
                // really checked in this case is the frame sent.
                recebido = r.substr(1, static_cast<size_t>(dados));  // a recorded refusal
            }
            EXPECT_EQ(recebido, r.substr(1, static_cast<size_t>(dados))) << nome << " step " << i;
            EXPECT_EQ(d.ComandoEnviado(), w) << nome << " step " << i;
        }
        // The peer must have gone through its whole script, and below it must have found no
        // difference.
        EXPECT_TRUE(c.Peer.WaitIdle(1000)) << nome;
        EXPECT_TRUE(c.Peer.Errors().empty()) << nome << ": " << (c.Peer.Errors().empty() ? "" : c.Peer.Errors()[0]);
    }
}

TEST(BematechDriver, CancelsAndRoundingItem) {
    sim::TBematechSim::TConfig cfg;
    Componente fs(cfg);
    auto& d = fs.Driver();
    d.AbreCupom();
    d.VendeItem("1", "CAFE", "01", 1, 10, 0, "UN", "%", "D", -1);
    d.VendeItem("2", "PAO", "01", 1, 2, 0, "UN", "%", "D", -1);
    fs.Impressora.LimpaRegistro();
    d.CancelaItemVendido(2);
    // The item's number goes with four digits. The total falls from 12.00 to 10.00, but the item
    // keeps its number.
    EXPECT_EQ(fs.Impressora.Comandos().back(), "\x1f" "0002");
    EXPECT_EQ(fs.Impressora.TotalCentavos(), 1000);
    // The driver does not keep track of cancelled items; the printer refuses the second attempt.
    EXPECT_EQ(Erro<ecf::EBrioECFSemResposta>([&] { d.CancelaItemVendido(2); }),
              "Erro retornado pela Impressora: Bematech\r\n\r\nItem não existe ou já cancelado\r\n");

    // The rounding item on an MFD printer; a printer that does not know it gets the "?" form.
    d.SetArredondaItemMFD(true);
    fs.Impressora.LimpaRegistro();
    d.VendeItem("3", "LEITE", "01", 2, 3.5, 0, "LT", "%", "D", -1);
    // The zeros are split into two literals because "\0" followed by zeros would be read as one
    // octal escape. The length is given because of the NUL bytes.
    EXPECT_EQ(fs.Impressora.Comandos().back(), std::string(">I3             01LT" "0002000" "00003500") +
                                                   std::string("0000\0" "0000\0", 10) + "LEITE" + '\0');
    EXPECT_TRUE(d.ArredondaItemMFD());
    fs.Impressora.SetItemArredondado(false);  // answers "Comando inexistente" to it
    d.VendeItem("4", "OVO", "01", 1, 1, 0, "UN", "%", "D", -1);
    // The refusal switches the option off, so later items go straight to the "?" form.
    EXPECT_FALSE(d.ArredondaItemMFD());
    EXPECT_EQ(fs.Impressora.Comandos().back().substr(0, 3), "?01");
    // The cancelled item still counts, and the one sent in two forms counts once.
    EXPECT_EQ(fs.Impressora.Itens(), 4);

    // Item 0 stands for the last one sold. The driver asks the printer for its number, 4, and
    // sends it with three digits.
    d.DescontoAcrescimoItemAnterior(1.5, "D", "$", 0);  // the last item, from register 12
    EXPECT_EQ(fs.Impressora.Comandos().back(), "]D004" "00000150");
    d.CancelaCupom(0);
    EXPECT_EQ(fs.Impressora.Comandos().back().substr(0, 1), "#");  // the state read after the cancel
    EXPECT_FALSE(fs.Impressora.CupomAberto());

    Componente esc(ESC());
    auto& e = esc.Driver();
    e.AbreCupom();
    esc.Impressora.LimpaRegistro();
    e.DescontoAcrescimoItemAnterior(1, "D", "%", 1);  // not on the ESC protocol
    EXPECT_TRUE(esc.Impressora.Comandos().empty());
    // A coupon open without items gets one before the cancel; then the report close, whose refusal is ignored.
    e.CancelaCupom(0);
    const auto cmds = esc.Impressora.Comandos();
    // First the state reading, which tells that a coupon is open, then the item, the cancel and
    // the report close.
    ASSERT_EQ(cmds.size(), 4u);
    EXPECT_EQ(cmds[0], "#\x11");
    // Code and description fill their usual 13 and 29 characters, which with the command byte
    // makes 43.
    EXPECT_EQ(cmds[1].substr(0, 43), "\x09" "00000        CUPOM SERA CANCELADO         ");
    EXPECT_EQ(cmds[2], "\x0e");
    EXPECT_EQ(cmds[3], "\x15");
    EXPECT_FALSE(esc.Impressora.CupomAberto());
    // The ESC partial totals are the one-byte command 1B, which gets no prefix.
    esc.Impressora.LimpaRegistro();
    EXPECT_DOUBLE_EQ(e.TotalIsencao(), 0);
    // The length 3 counts the one byte of command and the two check bytes. A prefix would have
    // shown as a second 1B behind the length.
    EXPECT_EQ(esc.Impressora.Frames().back(), std::string("\x02\x03\x00\x1b\x1b\x00", 6));
}

// The coupon is cancelled; the state read that follows on an MFD printer is refused. The cancel stands.
TEST(BematechDriver, CancelStandsWhenTheStateReadAfterItFails) {
    // Works in two passes. The first coupon is cancelled normally to count the frames, and the
    // second repeats the same steps with the failure placed right behind them.
    Componente c;
    auto& d = c.Driver();
    // Where the cancel's frames end: the cancel (0E) and the status polls of its printing.
    d.AbreCupom();
    c.Impressora.LimpaRegistro();
    d.CancelaCupom(0);
    const auto frames = c.Impressora.Frames();
    // Takes four bytes off the front, the protocol byte included, and the two check bytes off the
    // end, so it suits frames of the FS protocol.
    auto corpo = [](const std::string& f) { return f.substr(4, f.size() - 6); };
    size_t fim = 0;
    while (fim < frames.size() && corpo(frames[fim]) != "\x0e") ++fim;
    // Stops the test if the cancel was never sent; the next steps would otherwise read beyond the
    // list.
    ASSERT_LT(fim, frames.size());
    ++fim;
    while (fim < frames.size() && corpo(frames[fim]) == "\x13") ++fim;
    ASSERT_LT(fim, frames.size()) << "no state read after the cancel";

    d.AbreCupom();
    c.Impressora.LimpaRegistro();
    // The first `fim` frames are answered as usual, so the cancel and its polls succeed and the
    // refusal meets the state reading.
    c.Impressora.SetAckApos(static_cast<int>(fim), 21);  // NAK from the state read on
    EXPECT_NO_THROW(d.CancelaCupom(0));
    EXPECT_FALSE(c.Impressora.CupomAberto());
    const auto cmds = c.Impressora.Comandos();
    // The printer has recorded the cancel as accepted, so the coupon was not closed in some other
    // way.
    EXPECT_NE(std::find(cmds.begin(), cmds.end(), "\x0e"), cmds.end());
}

TEST(BematechDriver, ItemWithTaxData) {
    Componente c;
    auto& d = c.Driver();
    d.AbreCupom();
    c.Impressora.LimpaRegistro();
    // The quantity has three decimals and the price too, so the total has to be rounded: 74.057655
    // becomes 74.06.
    d.VendeItemEx("789", "GASOLINA", "01", 12.345, 5.999, 0, "LT", "%", "D", -1, "7891234567890", 3, 3, 'A',
                  "27101259", "5656", "", 1.23, 0, "60", 3, 0, "", 0, 0, 0, 0, "", "", "", 0, "3550308", 4, 0, 0, 0,
                  0, 0, 0, 0, "04", 0, 0, 0, 0, 0, "04", 0, 0, 0, 0, 0, "06.001.00");
    const auto cmds = c.Impressora.Comandos();
    ASSERT_GE(cmds.size(), 3u);  // the item, the last item's number, the CEST
    const std::string& item = cmds[0];
    ASSERT_EQ(item.size(), 523u);
    EXPECT_EQ(item.substr(0, 28), "\x0a" "789           7891234567890");
    // These fields follow one another without separators. Their widths add up to 29, so the next
    // group starts at 148 + 29 = 177, as checked below.
    EXPECT_EQ(item.substr(148, 2 + 2 + 7 + 8 + 1 + 1 + 8), "01LT" "0012345" "00005999" "A" "%" "00000000");
    EXPECT_EQ(item.substr(177, 8 + 4 + 2 + 1), "27101259" "5656" "60" "0");
    // The code goes in a command of its own after the item, without its dots and tied to item 001.
    EXPECT_EQ(cmds.back(), ">_C001" "0600100");
    EXPECT_EQ(c.Impressora.Itens(), 1);
    EXPECT_EQ(c.Impressora.TotalCentavos(), 7406);  // 12.345 x 5.999
}

TEST(BematechDriver, ComponentCouponAndRecovery) {
    Componente c;
    c->AbreCupom();
    c->VendeItem("1", "CAFE", "18", 1, 5);
    EXPECT_EQ(c->Estado(), ecf::estVenda);
    // Recovery from a coupon left open: back to a free printer.
    c->CorrigeEstadoErro(false);
    EXPECT_FALSE(c.Impressora.CupomAberto());
    EXPECT_EQ(c->Estado(), ecf::estLivre);

    // A normal sale right after the recovery shows that nothing of the abandoned coupon is left in
    // the component.
    c->AbreCupom();
    c->VendeItem("2", "PAO", "18", 2, 0.75);
    c->SubtotalizaCupom(0);
    c->EfetuaPagamento("01", 1.5);
    EXPECT_DOUBLE_EQ(c->TotalPago(), 1.5);
    c->FechaCupom("Obrigado");
    EXPECT_FALSE(c.Impressora.CupomAberto());
    EXPECT_EQ(c.Impressora.TotalCentavos(), 150);
    EXPECT_NE(c.Log().find("TX -> "), std::string::npos);
}

TEST(BematechDriver, RetryAfterTheThirdBadAcknowledge) {
    Componente c;
    auto& d = c.Driver();
    int perguntas = 0;
    // Repairs the printer from within the question and then asks for a retry, so the driver's next
    // attempt finds it answering.
    d.OnMsgRetentar = [&](const std::string& msg, const std::string& sit, bool& r) {
        ++perguntas;
        EXPECT_EQ(sit, "LerACK");
        EXPECT_EQ(msg.rfind("Impressora Bematech não reconheceu o Comando", 0), 0u);
        c.Impressora.SetAck(6);  // the printer is back
        r = true;
    };
    c.Impressora.SetAck(21);
    EXPECT_NO_THROW(d.AbreGaveta());
    EXPECT_EQ(perguntas, 1);
    EXPECT_EQ(c.Impressora.Frames().size(), 4u);  // three refused, the fourth taken
    // The refused frames are not recorded as commands, so the drawer was opened once in spite of
    // four attempts.
    EXPECT_EQ(c.Impressora.Comandos(), std::vector<std::string>{"\x16" "d"});
}

// A printer that takes a printing command and then stops answering the status polls:
// the wait for the end of printing ends in a time-out, not a hang.
TEST(BematechDriver, SilenceWhileWaitingForTheEndOfPrinting) {
    Componente c;
    auto& d = c.Driver();
    d.SetRetentar(false);
    // Counted in frames: the first is answered and the printer is silent from the second on.
    c.Impressora.SetSilencioApos(1);  // the command is answered, the polls are not
    d.SetAguardaImpressao(true);       // as the printing commands do (they also raise the time-out)
    EXPECT_EQ(Erro<ecf::EBrioECFTimeOut>([&] { d.AbreGaveta(); }), "Impressora Bematech não está respondendo");
    EXPECT_EQ(c.Impressora.Comandos().front(), "\x16" "d");
    // The command itself and at least one status poll.
    EXPECT_GE(c.Impressora.Frames().size(), 2u);
    EXPECT_NE(c.Log().find("VerificaFimImpressao: Pedindo o Status (19)"), std::string::npos);
    // A failed poll logs the exception's class and its message.
    EXPECT_NE(c.Log().find("VerificaFimImpressao: ACK = 0 - Falhas = 0 - Erro: EBrioDeviceTimeOut "),
              std::string::npos);
}
