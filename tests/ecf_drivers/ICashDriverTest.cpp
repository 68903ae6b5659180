// The ICash frame and status texts, and the ICash driver through the printer component over a
// pseudo-terminal against the simulated ICash printer.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "ecf/BrioECF.h"
#include "ecf/BrioECFErro.h"
#include "ecf/BrioECFTabelas.h"
#include "ecf_drivers/BrioECFICash.h"
#include "ecf_drivers/BrioECFICashProtocolo.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"
#include "sim/ICashSim.h"
#include "sim/PtyPeer.h"
#include "tests/support/Excecoes.h"
#include "tests/ecf_drivers/ComponenteSimulado.h"

using namespace ecf;
using testsupport::Erro;
using Cmds = std::vector<std::string>;

namespace {

class Componente : public testsupport::ComponenteSimulado<sim::TICashSim, TBrioECFICash> {
public:
    // The comma expression registers the driver before the base class receives the model, so the
    // model is known when the base starts its set-up. With ativar false the test activates the
    // component itself.
    explicit Componente(bool ativar = true) : ComponenteSimulado((RegistraDriverICash(), ecfICash), {}, ativar) {}
};

std::string Esp(size_t n) { return std::string(n, ' '); }
// Amounts are written in the expected commands as cents with leading zeros: Z(2000, 13) stands for
// 20.00 in thirteen digits.
std::string Z(int64_t v, int n) { return rtl::IntToStrZero(v, n); }

// True when some line contains s anywhere, so journal lines need not be matched whole.
bool Contem(const std::vector<std::string>& v, const std::string& s) {
    for (const std::string& x : v)
        if (x.find(s) != std::string::npos) return true;
    return false;
}

const std::string Prefixo = "Erro retornado pela Impressora: ICash\r\n\r\nErro..: ";

}  // namespace

TEST(ICashProtocolo, WorkedFramesRepliesAndTexts) {
    // The two bytes after ETX are the sum of the frame, STX and ETX included, high byte first:
    // 02+31+30+03 is 66 in hexadecimal. The explicit size 6 is needed because the sum's high byte
    // is zero and would end the literal.
    EXPECT_EQ(icash::EmpacotaComando("10"), std::string("\x02\x31\x30\x03\x00\x66", 6));
    // Here the sum passes one byte, 10B in hexadecimal, so the high byte is 01. The literal is
    // split so that the digits of the command are not read as part of the \x02 escape.
    EXPECT_EQ(icash::EmpacotaComando("67081"), std::string("\x02" "67081" "\x03\x01\x0b", 9));
    // An empty command gives no frame, not an empty one.
    EXPECT_EQ(icash::EmpacotaComando(""), "");
    const std::string r = icash::MontaResposta('0', ' ', "000123");
    // A whole reply with a correct sum is to be confirmed; the cases below change its last byte,
    // cut it short, or leave the two status characters alone.
    EXPECT_EQ(icash::AnalisaLeitura(r, false), icash::TLeitura::Confirma);
    EXPECT_EQ(icash::Dados(r), "000123");
    std::string errada = r;
    errada.back() = 'x';
    EXPECT_EQ(icash::AnalisaLeitura(errada, false), icash::TLeitura::Rejeita);
    EXPECT_EQ(icash::AnalisaLeitura(r.substr(0, 6), false), icash::TLeitura::Incompleta);
    // Two status characters with no data are complete as they stand and need no confirmation.
    EXPECT_EQ(icash::AnalisaLeitura("0 ", false), icash::TLeitura::Completa);
    const std::string t = icash::MontaLeitura('0', ' ', "LINHA");
    // With true the text is judged as a line of a serial reading, which is complete without the
    // confirmation a normal reply asks for.
    EXPECT_EQ(icash::AnalisaLeitura(t, true), icash::TLeitura::Completa);
    EXPECT_EQ(icash::Dados(t), "LINHA");
    EXPECT_EQ(icash::TrocaNulos(std::string("a\0b", 3)), "a b");
    EXPECT_EQ(icash::MensagemST2(' ', "ICash"), "");
    EXPECT_EQ(icash::MensagemST2('D', "ICash"), "Efetuar Redução Z");
    // An ST2 without a text of its own is reported by its character code; z is 122.
    EXPECT_EQ(icash::MensagemST2('z', "ICash"), "Erro retornado pelo ECF ICash: 122");
    EXPECT_EQ(icash::MensagemST1('0', "ICash"), "Em período de vendas");
    EXPECT_EQ(icash::EstadoDoST1('C'), estDesconhecido);
    EXPECT_EQ(icash::EstadoDoST1('G'), estDesconhecido);
    EXPECT_EQ(icash::EstadoDoST1('H'), estLivre);
    EXPECT_EQ(icash::EstadoDoST1('4'), estPagamento);
    EXPECT_EQ(icash::EstadoDoST1('F'), estRelatorio);
    EXPECT_EQ(icash::EstadoDoST1('E'), estRequerZ);
}

TEST(ICashDriver, ActivationAndIdentification) {
    // Built inactive so that the exchange of the activation itself can be examined below.
    Componente c(false);
    c->Ativar();
    EXPECT_EQ(c.Driver().ModeloStr(), "ICash");
    EXPECT_EQ(c.Driver().RFDID(), "IC");
    EXPECT_EQ(c->NumVersao(), "ICASH 2.01");
    EXPECT_TRUE(c.Driver().IdentificaConsumidorRodape());
    // The first frame on the wire is this query: five characters with STX, ETX and two sum bytes
    // make nine.
    EXPECT_EQ(c.Peer.Received().substr(0, 9), icash::EmpacotaComando("67089"));
    EXPECT_EQ(c->NumECF(), "0003");
    EXPECT_EQ(c->NumCRO(), "0001");
    // Both numbers are asked for again to show that they come from memory; the counts below stay
    // at one query each.
    c->NumCRO();
    c->NumECF();
    const Cmds lidos = c.Impressora.Comandos();
    EXPECT_EQ(std::count(lidos.begin(), lidos.end(), "67000"), 1);  // read once
    EXPECT_EQ(std::count(lidos.begin(), lidos.end(), "67086"), 1);
    EXPECT_EQ(c->NumSerie(), "IC0000012345");
    EXPECT_EQ(c->NumCupom(), "000200");
    // Day 40000 falls in July 2009, so this accepts a plausible present date without fixing one.
    EXPECT_GT(c->DataHora(), 40000.0);
    EXPECT_EQ(c->Estado(), estLivre);
    // The state is asked of the printer again on each of these calls, so a change in ST1 shows at
    // once.
    c.Impressora.SetST1('C');
    EXPECT_EQ(c->Estado(), estDesconhecido);
    c.Impressora.SetST1('0');
    {
        Componente f(false);
        f->SetPorta("FILE:" + f.Pasta.File("x.txt"));
        // This driver needs a serial port, so activation on a FILE: port stops with a message.
        EXPECT_EQ(Erro<EBrioECFErro>([&] { f->Ativar(); }),
                  "A impressora: ICash requer\nPorta Serial:  (COM1, COM2, COM3, ...)");
    }
}

TEST(ICashDriver, FaultsOnTheWire) {
    Componente c;
    // An error in ST2: the error and the state.
    c.Impressora.Recusa("45", 'D');
    // The message joins two sources: the text of the ST2 error and, after Status, the text of the
    // printer's ST1.
    EXPECT_EQ(Erro<EBrioECFSemResposta>([&] { c->AbreGaveta(); }),
              Prefixo + "Efetuar Redução Z\r\nStatus: Em período de vendas");
    // A reply with a wrong sum: refused with NAK, then taken again.
    c.Impressora.CorrompeProxima();
    // The caller gets the right value and does not notice the repeat; the simulator's count of one
    // NAK is the trace of it.
    EXPECT_EQ(c->NumSerie(), "IC0000012345");
    EXPECT_EQ(c.Impressora.NaksRecebidos(), 1);
    // NAK to the frame twice: sent again; a silent printer: three tries, then the retry question.
    c.Impressora.SetAck(2, icash::NAK);
    c->AbreGaveta();
    std::vector<std::string> situacoes;
    // Answering false ends the attempts. The handler also records which step failed, so the test
    // can show that the question came once, while waiting for the ACK.
    c.Driver().OnMsgRetentar = [&](const std::string&, const std::string& s, bool& r) {
        situacoes.push_back(s);
        r = false;
    };
    c.Impressora.SetMudo(true);
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(Erro<EBrioECFSemResposta>([&] { c->AbreGaveta(); }), "Impressora ICash não responde (ACK = 0)");
    // The limit guards against attempts that wait much longer than the short time-out set for
    // tests.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(8));
    EXPECT_EQ(situacoes, (std::vector<std::string>{"LerACK"}));
}

TEST(ICashDriver, CouponWithTwoRatesDiscountPaymentAndCancels) {
    Componente c;
    // The buyer is given before the opening and is sent right after it, as the second command.
    c->Consumidor().AtribuiConsumidor("12345678909", "Maria", "Rua A");
    c->AbreCupom();
    c->VendeItem("1", "Gasolina", "T01", 2.5, 1.999);
    c->VendeItem("2", "Oleo", "T2", 1, 10.5, 10, "UN", "%");
    c->VendeItem("3", "Agua", "F", 1, 2.00);
    c->CancelaItemVendido(3);
    c->SubtotalizaCupom(-0.50);
    c->EfetuaPagamento("01", 20.00);
    c->FechaCupom("Obrigado pela preferencia");
    const Cmds k = c.Impressora.ComandosSemConsulta();
    ASSERT_GE(k.size(), 10u);
    EXPECT_EQ(k[0], "200");
    EXPECT_EQ(k[1].substr(0, 2), "2C");
    // The document field is 32 wide: 18 places for the longer company number, then 14 for a
    // personal one. A personal number therefore follows 18 blanks.
    EXPECT_EQ(k[1].substr(111), Esp(18) + "123.456.789-09");
    // Code fills 14 places and description 28. The quantity 2.5 goes in thousandths as 0002500.
    // The price 1.999 needs three decimals, so it goes as 1999 followed by the digit 3, and T01 is
    // replaced by the rate itself.
    EXPECT_EQ(k[2], "21" + std::string("1") + Esp(13) + "Gasolina" + Esp(20) + "0002500" + "UN " + "00001999" + "3" +
                        "T18,00%");
    // A price with two decimals is sent in cents and marked with 2: 10.50 is 00001050.
    EXPECT_EQ(k[3], "21" + std::string("2") + Esp(13) + "Oleo" + Esp(24) + "0001000" + "UN " + "00001050" + "2" +
                        "T12,00%");
    // The item discount is a command of its own after the sale: 10% is 1000 in hundredths, the
    // value field stays at zeros, and 002 is the item's number in the coupon.
    EXPECT_EQ(k[4], "26" + std::string("1") + "1000" + std::string(12, '0') + "002");
    EXPECT_EQ(k[5].substr(k[5].size() - 7), "F1     ");
    EXPECT_EQ(k[6], "25003");
    // Here the discount is an amount, so the percentage is zeros and the 0.50 goes as 50 cents.
    EXPECT_EQ(k[7], "272" + std::string("0000") + Z(50, 12));
    EXPECT_EQ(k[8], "2201" + Z(2000, 13));
    // The closing message is a block of four lines, each a 0 and 48 columns, with unused lines
    // sent blank.
    EXPECT_EQ(k[9], "23" + ("0" + std::string("Obrigado pela preferencia") + Esp(23)) + ("0" + Esp(48)) +
                        ("0" + Esp(48)) + ("0" + Esp(48)));
    EXPECT_EQ(k.back(), "17");
    EXPECT_EQ(c.Impressora.Cupons(), 1);
    const std::vector<std::string> j = c.Impressora.Jornal();
    EXPECT_TRUE(Contem(j, "ITEM CANCELADO 003"));
    EXPECT_TRUE(Contem(j, "CUPOM FECHADO"));
    // The log spells the control characters out by name, so a frame can be searched there as text.
    EXPECT_NE(c.Log().find("TX -> [STX]2201" + Z(2000, 13) + "[ETX]"), std::string::npos);

    EXPECT_EQ(Erro<EBrioECFCMDInvalido>([&] { c->VendeItem("1", "X", "T18", 10000, 1); }),
              "Quantidade deve ser inferior a 9999.");
    // Cancel: the last coupon when free ("2A"), the open one otherwise ("29").
    c.Impressora.LimpaRegistro();
    // The first coupon is already closed, so this cancels the last one; the second call below
    // meets an open coupon and sends the other command.
    c->CancelaCupom();
    c->AbreCupom();
    c->CancelaCupom();
    EXPECT_EQ(c.Impressora.ComandosSemConsulta(), (Cmds{"2A", "200", "29"}));
    EXPECT_EQ(c.Impressora.Cancelamentos(), 2);
}

TEST(ICashDriver, ClosingMessageOfFiveLinesGoesInTwoBlocks) {
    Componente c;
    c->AbreCupom();
    c->VendeItem("1", "Gasolina", "T18", 1, 5.00);
    c->EfetuaPagamento("01", 5.00);
    c.Impressora.LimpaRegistro();
    c->FechaCupom("L1\nL2\nL3\nL4\nL5");
    const Cmds k = c.Impressora.ComandosSemConsulta();
    // Two message blocks and one further command: a block carries four lines, so the fifth opens a
    // second block.
    ASSERT_EQ(k.size(), 3u);
    // The second block is filled up with three blank lines, as its size is fixed.
    EXPECT_EQ(k[1], "23" + ("0L5" + Esp(46)) + ("0" + Esp(48)) + ("0" + Esp(48)) + ("0" + Esp(48)));
}

TEST(ICashDriver, ReadingsTablesAndCashMovements) {
    Componente c;
    c->LeituraX();
    c->ReducaoZ();
    c->LeituraMemoriaFiscal(1, 10);
    c->LeituraMemoriaFiscal(rtl::EncodeDate(2026, 12, 1), rtl::EncodeDate(2026, 12, 16), true);
    // Reduction numbers take four digits and dates eight, as day, month and year. The closing
    // digit is 1 when the last argument is true, as in the date range, and 0 in the range of
    // numbers.
    EXPECT_EQ(c.Impressora.ComandosSemConsulta(), (Cmds{"510", "7200", "54000100100", "550112202616122026" "1"}));
    rtl::TStringList linhas;
    c->LeituraXSerial(linhas);
    ASSERT_EQ(linhas.Count(), 3);
    EXPECT_EQ(linhas[1], "LINHA DOIS");
    EXPECT_EQ(linhas[2], "FIM");
    c->LeituraMemoriaFiscalSerial(1, 2, linhas);
    // The list starts again with the new reading; the lines of the X reading are not kept in front
    // of it.
    EXPECT_EQ(linhas[0], "MEMORIA FISCAL");
    EXPECT_TRUE(Contem(c.Impressora.Jornal(), "LEITURA X"));
    // Z with a moment before the printer's clock.
    c.Impressora.LimpaRegistro();
    c->ReducaoZ(rtl::IncSecond(c->DataHora(), -12));
    // A moment 12 seconds behind the clock changes the command from the plain 7200 that a call
    // without a moment sends.
    EXPECT_EQ(c.Impressora.ComandosSemConsulta(), (Cmds{"7215"}));

    c.Impressora.LimpaRegistro();
    TBrioECFAliquotas& a = c->Aliquotas();
    ASSERT_EQ(a.Count(), 3);
    EXPECT_EQ(a[0]->Indice, "T01");
    EXPECT_DOUBLE_EQ(a[1]->Aliquota, 12.00);
    EXPECT_EQ(a[2]->Indice, "S03");
    // Loading the three rates takes 17 commands, counted from the clearing just above; the reads
    // of the list after that add none.
    EXPECT_EQ(c.Impressora.Comandos().size(), 17u);
    std::string t = "S3";
    // S3 finds the third entry, and the argument is rewritten to the type and percentage the sale
    // command uses, here S05,00%.
    EXPECT_EQ(c.Driver().AchaICMSAliquota(t), a[2]);
    EXPECT_EQ(t, "S05,00%");
    // Rates cannot be programmed through this driver; the caller gets an exception that names a
    // technical intervention.
    EXPECT_NE(Erro<EBrioECFErro>([&] { c->ProgramaAliquota(18, 'T'); }).find("Intervenção técnica"), std::string::npos);
    ASSERT_EQ(c->FormasPagamento().Count(), 3);
    EXPECT_EQ(c->FormasPagamento()[1]->Descricao, "CARTAO");
    EXPECT_FALSE(c->FormasPagamento()[2]->PermiteVinculado);
    std::string nova = "VALE";
    c->ProgramaFormaPagamento(nova, true);
    EXPECT_EQ(c->FormasPagamento().Count(), 4);
    ASSERT_EQ(c->ComprovantesNaoFiscais().Count(), 3);
    c.Impressora.LimpaRegistro();
    // The receipt is found regardless of letter case and trailing blanks: "suprimento " leads to
    // receipt 02.
    c->Suprimento(50, "Troco", "suprimento ", "DINHEIRO");
    // Without a note the block of four text lines is left out, so the command ends at the amount.
    c->Sangria(20, "", "SANGRIA", "DINHEIRO");
    EXPECT_EQ(c.Impressora.ComandosSemConsulta(),
              (Cmds{"410201" + Z(5000, 13) + "0Troco" + Esp(43) + ("0" + Esp(48)) + ("0" + Esp(48)) + ("0" + Esp(48)),
                    "410101" + Z(2000, 13)}));
    // An unknown receipt name stops the call with an exception.
    EXPECT_EQ(Erro<EBrioECFErro>([&] { c->Sangria(1, "", "OUTRO", "DINHEIRO"); }),
              "Não existe nenhum Comprovante Não Fiscal cadastrado como: \"OUTRO\"");
    c.Impressora.LimpaRegistro();
    c->AbreRelatorioGerencial();
    c->LinhaRelatorioGerencial("Linha");
    c->FechaRelatorio();
    // The line count has two digits in the command, so 150 is cut to 99.
    c->PulaLinhas(150);
    c->IdentificaOperador("Joao");
    c->IdentificaOperador("JOAO ");  // the same operator: nothing sent
    EXPECT_EQ(c.Impressora.ComandosSemConsulta(), (Cmds{"5601", "570Linha" + Esp(43), "58", "4499", "70Joao      "}));
    EXPECT_DOUBLE_EQ(c->TotalSubstituicaoTributaria(), 1.50);
}

// The driver's own texts (operator, cash-movement note) go as single bytes of Windows-1252, and
// their widths count those bytes.
TEST(ICashDriver, AccentedTextsGoInTheAnsiCodePage) {
    Componente c;
    c->IdentificaOperador("JOÃO");
    c->IdentificaOperador("JOÃO ");  // the printer's answer, in its code page, is the same operator
    c->Suprimento(50, "Reforço à tarde", "SUPRIMENTO", "DINHEIRO");
    // The padding is counted after the conversion: "Reforço à tarde" is 15 bytes in this code page
    // and takes 33 blanks to reach 48. Counted in UTF-8 it would be 17 bytes and the line would
    // come out two short.
    EXPECT_EQ(c.Impressora.ComandosSemConsulta(),
              (Cmds{"70JO\xC3O      ", "410201" + Z(5000, 13) + "0Refor\xE7o \xE0 tarde" + Esp(33) + ("0" + Esp(48)) +
                                         ("0" + Esp(48)) + ("0" + Esp(48))}));
}

TEST(ICashDriver, BuyerLinkedReceiptAndClockAdjustment) {
    Componente c;
    c->Consumidor().AtribuiConsumidor("12345678000195", "Empresa", "Rua B");
    c->AbreNaoFiscal();
    c->RegistraItemNaoFiscal("03", 10);
    c->EfetuaPagamentoNaoFiscal("01", 10);
    c->FechaNaoFiscal();
    const Cmds nf = c.Impressora.ComandosSemConsulta();
    ASSERT_EQ(nf.size(), 5u);
    // A company number fills the first 18 places of the same field and leaves the 14 for a
    // personal number blank, the reverse of the coupon test.
    EXPECT_EQ(nf[1].substr(111), "12.345.678/0001-95" + Esp(14));
    // The amount comes before the receipt number here, 10.00 as 1000 cents in twelve digits.
    EXPECT_EQ(nf[2], "31" + Z(1000, 12) + "03");
    EXPECT_EQ(nf[3], "3201" + Z(1000, 13));
    EXPECT_EQ(nf.back(), "18");
    c.Impressora.LimpaRegistro();
    c->AbreCupomVinculado("000201", "01", "", 10);
    c->LinhaCupomVinculado("Via");
    c->FechaRelatorio();
    // The receipt is already closed at this point, and the cancel command is still sent.
    c->CancelaNaoFiscal();
    EXPECT_EQ(c.Impressora.ComandosSemConsulta(),
              (Cmds{"4701" + std::string("01") + Z(1000, 13) + "000201", "420Via" + Esp(45), "43", "39"}));
    c.Impressora.LimpaRegistro();
    c->ReducaoZ(rtl::IncSecond(c->DataHora(), 3));
    // Three seconds ahead of the printer's clock, which may tick once between
    // its reading and the reduction.
    const Cmds z = c.Impressora.ComandosSemConsulta();
    // The exact value depends on that tick, so 3 and 2 seconds are both accepted; PrintToString
    // shows the commands if neither matches.
    EXPECT_TRUE(z == Cmds{"7203"} || z == Cmds{"7202"}) << testing::PrintToString(z);
}

