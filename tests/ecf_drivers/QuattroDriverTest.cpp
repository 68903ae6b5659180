// The Quattro reply classification, and the Quattro driver through the printer component over a
// pseudo-terminal against the simulated Quattro printer.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "ecf/BrioECF.h"
#include "ecf/BrioECFErro.h"
#include "ecf/BrioECFTabelas.h"
#include "ecf_drivers/BrioECFQuattro.h"
#include "ecf_drivers/BrioECFQuattroProtocolo.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"
#include "sim/PtyPeer.h"
#include "sim/QuattroSim.h"
#include "tests/support/Excecoes.h"
#include "tests/ecf_drivers/ComponenteSimulado.h"

using namespace ecf;
using testsupport::Erro;
using Cmds = std::vector<std::string>;

namespace {

// Tests the Quattro reply classification on literal replies, then runs the driver through the
// printer component against a simulated printer. Driver tests call the component, then compare the
// commands the simulator recorded, the state and values read back, and sometimes its journal or
// log. Commands are plain text: a leading code, then fixed-width fields padded with blanks or
// zeros. The register of commands grows during a test, so it is cleared wherever a later
// comparison must start from nothing. Refusals, cut replies and silence are armed on the simulator
// before the call meant to meet them.
class Componente : public testsupport::ComponenteSimulado<sim::TQuattroSim, TBrioECFQuattro> {
public:
    // The comma expression registers the driver while the base's arguments are being evaluated.
    // Registering in this constructor's body would come too late, after the base had already been
    // given the model.
    explicit Componente(sim::TQuattroSim::TConfig cfg = {}, bool ativar = true)
        : ComponenteSimulado((RegistraDriverQuattro(), ecfQuattro), std::move(cfg), ativar) {}
};

std::string Esp(size_t n) { return std::string(n, ' '); }
// Builds the zero-padded number fields; amounts are passed in cents, so Z(2000, 12) stands for
// 20.00.
std::string Z(int64_t v, int n) { return rtl::IntToStrZero(v, n); }
// Matches a part of a line, since journal lines may hold more than the text looked for.
bool Contem(const std::vector<std::string>& v, const std::string& s) {
    for (const std::string& x : v)
        if (x.find(s) != std::string::npos) return true;
    return false;
}

const std::string Prefixo = "Erro retornado pela Impressora: Quattro\r\n\r\n";

}  // namespace

TEST(QuattroProtocolo, FrameAndClassificationOfReplies) {
    // A frame is ESC, a point, the command and a closing brace. The length is given so that the
    // comparison covers exactly those seven bytes.
    EXPECT_EQ(quattro::MontaFrame("5609"), std::string("\x1b\x2e\x35\x36\x30\x39\x7d", 7));
    EXPECT_TRUE(quattro::RespostaCompleta(".+0001}"));
    // The closing brace must be the last byte and something must come before it; a line end after
    // the brace or a brace alone does not count.
    EXPECT_FALSE(quattro::RespostaCompleta(".+0001}\r\n"));
    EXPECT_FALSE(quattro::RespostaCompleta("}"));
    // Code 17 is read despite the blank before it, and 68 keeps its message while also marking the
    // paper as ended. A refusal without the ERRO mark keeps the printer's own words, digits
    // included. For P005 the second argument decides: when it equals the number in the reply the
    // paper is out, otherwise it is just low and there is no error.
    struct Caso {
        const char* resposta;
        const char* seq;
        std::string erro;
        bool verifique, pouco, papel;
    } casos[] = {
        {quattro::RespostaVazia, "", "Impressora não está respondendo.", false, false, false},
        {".-0001ERRO: 17}", "", "O cupom está aberto.", false, false, false},
        {".-0001Texto proprio046}", "", "Texto proprio046", false, false, false},
        {".-0001ERRO:068}", "", "Impressora sem papel.", false, false, true},
        {".-P003}", "", "Impressora fora de linha ou sem papel.", true, false, false},
        {".-P004}", "", "Não foi recebida a resposta da Impressora.", true, false, false},
        {".-P00100}", "", "Impressora fora de linha\r\n", true, false, false},
        {".-P00500ABCD}", "0012", "", false, true, false},
        {".-P00500ABCD}", "ABCD", "FIM DE PAPEL", false, false, true},
        {".+0042}", "", "", false, false, false},
    };
    for (const Caso& c : casos) {
        // Names the reply in the output, since each row fails at the same lines.
        SCOPED_TRACE(c.resposta);
        const quattro::TQuattroClassificacao r = quattro::ClassificaResposta(c.resposta, c.seq);
        EXPECT_EQ(r.Erro, c.erro);
        EXPECT_EQ(r.Verifique, c.verifique);
        EXPECT_EQ(r.PoucoPapel, c.pouco);
        EXPECT_EQ(r.FimDePapel, c.papel);
    }
    // An accepted reply hands back its four digits as the sequence, the kind of value the P005
    // rows are compared with.
    EXPECT_EQ(quattro::ClassificaResposta(".+0042}", "").Sequencia, "0042");
    // After the ERRO mark a number is required, and letters there raise a conversion error instead
    // of giving a classification.
    EXPECT_THROW(quattro::ClassificaResposta(".-0001ERRO:ABC}", ""), rtl::EConvertError);
    EXPECT_EQ(quattro::MensagemRecusa(46), "");
    EXPECT_EQ(quattro::MensagemRecusa(98), "Impressora não está respondendo.");
    // The register number after ".+" is checked and removed. An answer for register 05 when 04 was
    // asked gives an empty value, so the two cannot be mixed up.
    EXPECT_EQ(quattro::ValorRegistro(".+04Q2.05}", "04"), "Q2.05");
    EXPECT_EQ(quattro::ValorRegistro(".+05S}", "04"), "");
    EXPECT_EQ(quattro::NumModelosChequePadrao, 63);
}

TEST(QuattroDriver, ActivationAndIdentification) {
    Componente c({}, false);
    c->Ativar();
    EXPECT_EQ(c.Driver().ModeloStr(), "Quattro");
    EXPECT_EQ(c.Driver().RFDID(), "QT");
    EXPECT_EQ(c.Driver().Colunas(), 40);
    EXPECT_EQ(c->NumVersao(), "Q2.05");
    // The first command of activation reads register 04, the one that holds the version.
    EXPECT_EQ(c.Impressora.Comandos()[0], "5604");
    EXPECT_EQ(c.Peer.Received().substr(0, 7), quattro::MontaFrame("5604"));
    EXPECT_EQ(c->NumSerie(), "QT1234");
    EXPECT_EQ(c->NumECF(), "0003");
    EXPECT_EQ(c->NumCRO(), "0002");
    EXPECT_EQ(c->NumCupom(), "000300");
    EXPECT_EQ(c->CNPJ(), "12.345.678/0001-95");
    EXPECT_EQ(c->IE(), "110.042.490.114");
    // Dates are counted in days, and 40000 falls in 2009; a lower bound is enough to show that a
    // real date was decoded.
    EXPECT_GT(c->DataHora(), 40000.0);
    EXPECT_FALSE(c->GavetaAberta());
    c->AbreGaveta();
    EXPECT_TRUE(c->GavetaAberta());
    EXPECT_FALSE(c->Arredonda());
    {
        Componente f({}, false);
        // The printer is silenced before activation, so the very first command gets no answer.
        f.Impressora.SetMudo(true);
        const auto t0 = std::chrono::steady_clock::now();
        EXPECT_NE(Erro<EBrioECFTimeOut>([&] { f->Ativar(); }).find("não está respondendo"), std::string::npos);
        // The component's time-out is short, and this limit catches waits that pile up one after
        // another.
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
        EXPECT_FALSE(f.Driver().Ativo());
        // A file can't answer commands, so a port of this kind is refused with a message asking
        // for a serial one.
        f->SetPorta("FILE:" + f.Pasta.File("x.txt"));
        EXPECT_EQ(Erro<EBrioECFErro>([&] { f->Ativar(); }),
                  "A impressora: Quattro requer\nPorta Serial:  (COM1, COM2, COM3, ...)");
    }
}

TEST(QuattroDriver, StateFromStatusAndRegisters) {
    Componente c;
    EXPECT_EQ(c->Estado(), estLivre);
    c.Impressora.SetFlags('F', ' ');
    c.Impressora.LimpaRegistro();
    EXPECT_EQ(c->Estado(), estRequerZ);
    // The status flag settles the state by itself, so the registers are not read in this case.
    EXPECT_EQ(c.Impressora.Comandos(), (Cmds{"28"}));  // no register asked
    c.Impressora.SetFlags(' ', 'N');
    EXPECT_EQ(c->Estado(), estRequerX);
    c.Impressora.SetFlags('S', ' ');
    EXPECT_EQ(c->Estado(), estBloqueada);
    // Both flags are cleared because they take precedence; the states that follow come from what
    // the printer is doing.
    c.Impressora.SetFlags(' ', ' ');
    c->AbreCupom();
    EXPECT_EQ(c->Estado(), estVenda);
    c->VendeItem("1", "Gasolina", "T01", 1, 5.00);
    // The subtotal is what moves the coupon from sale to payment, before any money is entered.
    c->SubtotalizaCupom(0);
    EXPECT_EQ(c->Estado(), estPagamento);
    c->EfetuaPagamento("01", 5.00);
    c->FechaCupom();
    c->AbreRelatorioGerencial();
    EXPECT_EQ(c->Estado(), estRelatorio);
    c->FechaRelatorio();
    EXPECT_EQ(c->Estado(), estLivre);

    // Refusals on the wire.
    c.Impressora.Recusa("21", 17);
    EXPECT_EQ(Erro<EBrioECFSemResposta>([&] { c->AbreGaveta(); }), Prefixo + "O cupom está aberto.");
    // The same command with code 68 raises another exception type, with a fixed text and without
    // the usual prefix, so callers can treat lack of paper apart.
    c.Impressora.Recusa("21", 68);
    EXPECT_EQ(Erro<EBrioECFSemPapel>([&] { c->AbreGaveta(); }), "FIM DE PAPEL");
    c.Impressora.ProximaResposta(".-P003}");
    // This reply carries the flag that asks the user to check the printer, which adds the list
    // beginning with "Verifique:" to the message.
    EXPECT_NE(Erro<EBrioECFSemResposta>([&] { c->AbreGaveta(); }).find("sem papel.\r\nVerifique:"), std::string::npos);
    // A reply cut short never completes: the time-out; the next one is read whole.
    const std::string coo = c->NumCupom();
    // Five bytes arrive without the closing brace. The number read beforehand must come back
    // unchanged on the next call, which proves the leftover piece is not taken as part of the new
    // reply.
    c.Impressora.CortaProxima(5);
    EXPECT_NE(Erro<EBrioECFTimeOut>([&] { c->NumCupom(); }).find("não está respondendo"), std::string::npos);
    EXPECT_EQ(c->NumCupom(), coo);
    c.Impressora.SetMudo(true);
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_NE(Erro<EBrioECFTimeOut>([&] { c->NumSerie(); }).find("não está respondendo"), std::string::npos);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
}

TEST(QuattroDriver, CouponWithTwoRatesDiscountPaymentAndCancels) {
    Componente c;
    // Set before the coupon opens, because the document travels inside the opening command; once
    // sent, the customer is marked as such.
    c->Consumidor().AtribuiConsumidor("12345678909", "", "");
    c->AbreCupom();
    c->VendeItem("1", "Gasolina", "T01", 2, 1.50, 10, "LT", "%");
    c->VendeItem("2", "Oleo", "T02", 1, 10.00);
    c->VendeItem("3", "Agua", "F", 1, 2.00);
    c->CancelaItemVendido(3);
    c->SubtotalizaCupom(-1.50);
    c->EfetuaPagamento("01", 20.00);
    c->FechaCupom("Volte sempre");
    // Leaves out the queries the driver makes along the way. Nine remain: opening, three items,
    // the discount of the first, the cancellation, the coupon discount, payment and closing.
    const Cmds k = c.Impressora.ComandosSemConsulta();
    ASSERT_EQ(k.size(), 9u);
    // The document fills a field of 20: eleven digits and nine blanks.
    EXPECT_EQ(k[0], "1712345678909" + Esp(9));
    // The code is padded to 13. Quantity and price have three decimals, so 2 is 0002000 and 1.50
    // is 000001500. The description takes the unit after it and is padded, and the rate ends the
    // command at 70 characters.
    EXPECT_EQ(k[1], "01" + std::string("1") + Esp(12) + "0002000" + "000001500" + Esp(12) + "~" + "Gasolina LT" + Esp(12) +
                        "T01");
    // The discount goes as an amount, not a percentage: 10% of 2 x 1.50 is 0.30, sent as 30 cents.
    EXPECT_EQ(k[2], "02" + Esp(10) + Z(30, 12));
    EXPECT_EQ(k[4].substr(k[4].size() - 3), "F  ");
    EXPECT_EQ(k[5], "04003");
    EXPECT_EQ(k[6], "03" + Esp(10) + Z(150, 12));
    // The sign of -1.50 is not sent: the command code says it is a discount and the amount is
    // positive.
    EXPECT_EQ(k[7], "1001" + Z(2000, 12) + "{");
    // The brace closes the command even with no note; a note would follow it.
    EXPECT_EQ(k[8].substr(0, 43), "120Volte sempre" + Esp(28));
    EXPECT_TRUE(c->Consumidor().Enviado());
    EXPECT_EQ(c.Impressora.Cupons(), 1);
    const std::vector<std::string> j = c.Impressora.Jornal();
    EXPECT_TRUE(Contem(j, "ITEM CANCELADO 003"));
    EXPECT_TRUE(Contem(j, "DESCONTO 150"));
    EXPECT_TRUE(Contem(j, "CUPOM FECHADO"));
    // The search begins at the point of the frame, leaving out the ESC before it, and ends with
    // the frame's own closing brace.
    EXPECT_NE(c.Log().find(".1001" + Z(2000, 12) + "{}"), std::string::npos);

    EXPECT_EQ(Erro<EBrioECFCMDInvalido>([&] { c->VendeItem("1", "X", "T01", 1, 1, 1, "UN", "$", "A"); }),
              "ECF Quattro não permite Acréscimo por Item");
    // The quantity field has seven digits, three of them decimals, so 10000 would not fit.
    EXPECT_EQ(Erro<EBrioECFCMDInvalido>([&] { c->VendeItem("1", "X", "T01", 10000, 1); }),
              "Quantidade deve ser inferior a 9999.");
    // Cancel: the last coupon when free.
    c.Impressora.LimpaRegistro();
    c->CancelaCupom();
    EXPECT_EQ(c.Impressora.ComandosSemConsulta(), (Cmds{"05"}));
    EXPECT_EQ(c.Impressora.Cancelamentos(), 1);
    // A coupon in payment that refuses "05": pays the subtotal, closes, cancels.
    c->AbreCupom();
    c->VendeItem("1", "Gasolina", "T01", 1, 4.00);
    c->EfetuaPagamento("01", 1.00);
    c.Impressora.LimpaRegistro();
    c->CancelaCupom();
    // The first 05 is refused because 1.00 has been paid. The driver then pays the full subtotal
    // of 4.00, not the 3.00 still owed, closes the coupon and cancels it as the last one.
    EXPECT_EQ(c.Impressora.ComandosSemConsulta(), (Cmds{"05", "1001" + Z(400, 12), "12", "05"}));
}

// The payment note and the cheque's payee, place and note go as single bytes of Windows-1252, cut
// by those bytes (so by characters).
TEST(QuattroDriver, NotesAndChequeNamesInTheAnsiCodePage) {
    Componente c;
    c->AbreCupom();
    c->VendeItem("2", "Oleo", "T02", 1, 10.00);
    // Cleared so that the payment is at index 0, with the opening and the item out of the way.
    c.Impressora.LimpaRegistro();
    c->EfetuaPagamento("01", 10.00, "Cartão");
    EXPECT_EQ(c.Impressora.ComandosSemConsulta().at(0), "1001" + Z(1000, 12) + "{Cart\xE3o");
    c->FechaCupom("");
    c.Impressora.LimpaRegistro();
    // The note: 122 characters, of which the 59th to the 62nd are accented; 60 characters a line.
    const std::string obs = std::string(58, 'a') + "çãoé" + std::string(60, 'b');
    // The first line takes 58 plain letters and two accented ones, the second the other two and 58
    // more. Cutting by UTF-8 bytes would fill the first line after a single accented letter, as
    // each takes two bytes there.
    c.Driver().ImprimeCheque("1", 1, "José Conceição", "São João del-Rei", rtl::EncodeDate(2026, 12, 16), obs);
    const Cmds ch = c.Impressora.ComandosSemConsulta();
    ASSERT_GE(ch.size(), 6u);
    EXPECT_EQ(ch[0], "5901Jos\xE9 Concei\xE7\xE3o");
    EXPECT_EQ(ch[1], "5902S\xE3o Jo\xE3o del-Rei");
    EXPECT_EQ(ch[4], "5905" + std::string(58, 'a') + "\xE7\xE3");
    EXPECT_EQ(ch[5], "5906o\xE9" + std::string(58, 'b'));
}

TEST(QuattroDriver, LongDescriptionNonFiscalAndLinkedReceipt) {
    Componente c;
    c->SetDescricaoGrande(true);
    c->AbreCupom();
    c->VendeItem("1", "Descricao longa " + std::string(57, 'x'), "T01", 1, 1.00, 0, "");
    const std::string item = c.Impressora.ComandosSemConsulta().back();
    // The description has 73 characters and is padded to 80, two rows of 40, added to the usual 70
    // of the item command.
    EXPECT_EQ(item.size(), 70u + 80u);
    c->EfetuaPagamento("01", 1);
    c->FechaCupom();
    c.Impressora.LimpaRegistro();
    c->AbreNaoFiscal();
    c->RegistraItemNaoFiscal("12", 50);
    c->EfetuaPagamentoNaoFiscal("01", 50);
    c->FechaNaoFiscal();
    c->AbreCupomVinculado("301", "01", "", 10);
    c->LinhaCupomVinculado("Via");
    c->FechaRelatorio();
    c->PulaLinhas(12);
    // "19" alone opens a non-fiscal document; with a coupon number in six digits and the payment
    // in two it opens the linked receipt. The text line is padded to 40, "12" closes both
    // documents, and the jump of 12 lines is one command.
    EXPECT_EQ(c.Impressora.ComandosSemConsulta(),
              (Cmds{"19", "0712" + Z(5000, 12), "1001" + Z(5000, 12) + "{", "12", "1900030101", "080Via" + Esp(37), "12",
                    "0899"}));
    // The coupon number has to be numeric to fill its six digits, so letters end in a conversion
    // error.
    EXPECT_EQ(Erro<rtl::EConvertError>([&] { c->AbreCupomVinculado("abc", "01", "", 1); }).empty(), false);
}

TEST(QuattroDriver, ReadingsTablesAndCheques) {
    Componente c;
    c.Impressora.SetOcupado(2);  // the X reading prints while "23" answers busy
    c->LeituraX();
    const Cmds x = c.Impressora.Comandos();
    // Two busy answers and the free one make three polls; LeituraX returns once the printer is
    // free, so the next command does not run into the printing.
    EXPECT_EQ(x, (Cmds{"13N", "23", "23", "23"}));
    c->ReducaoZ();
    c->ReducaoZ(rtl::EncodeDateTime(2026, 12, 16, 10, 20, 30, 0));
    c->LeituraMemoriaFiscal(1, 10);
    c->LeituraMemoriaFiscal(rtl::EncodeDate(2026, 12, 1), rtl::EncodeDate(2026, 12, 16));
    c->MudaHorarioVerao(true);
    c->MudaArredondamento(true);
    // The reduction with a date sends its 14N first and the clock setting after it, time before
    // date. A range of reductions has four digits for each end, and dates go as ddmmyy.
    EXPECT_EQ(c.Impressora.ComandosSemConsulta(), (Cmds{"13N", "14N", "14N", "35102030161226", "1500010010",
                                                         "16011226161226", "36S", "5701S"}));
    EXPECT_TRUE(c->HorarioVerao());
    EXPECT_TRUE(c->Arredonda());
    EXPECT_EQ(c->NumCRZ(), "0002");
    rtl::TStringList linhas;
    c.Impressora.LimpaRegistro();
    c->LeituraXSerial(linhas);
    ASSERT_EQ(linhas.Count(), 3);
    EXPECT_EQ(linhas[0], "LEITURA X");
    // The serial reading ends in a bar instead of N, and its text is then fetched with "++"
    // requests.
    EXPECT_EQ(c.Impressora.Comandos(), (Cmds{"13|", "++", "++", "++"}));
    c->LeituraMemoriaFiscalSerial(1, 2, linhas);
    EXPECT_EQ(linhas[0], "MEMORIA FISCAL");

    TBrioECFAliquotas& a = c->Aliquotas();
    ASSERT_EQ(a.Count(), 3);
    EXPECT_EQ(a[0]->Indice, "T01");
    EXPECT_DOUBLE_EQ(a[1]->Aliquota, 12.00);
    EXPECT_EQ(a[2]->Tipo(), 'S');
    std::string t = "S3";
    // The argument is changed as well as searched: "S3" is filled out to the table's form "S03",
    // so the caller goes on with an index the printer knows.
    EXPECT_EQ(c.Driver().AchaICMSAliquota(t), a[2]);
    EXPECT_EQ(t, "S03");
    c->ProgramaAliquota(7, 't');
    // The new rate gets position 04, after the three loaded, and 7% is written in hundredths as
    // 0700.
    EXPECT_EQ(c.Impressora.ComandosSemConsulta().back(), "33T040700");
    ASSERT_EQ(c->FormasPagamento().Count(), 3);
    EXPECT_TRUE(c->FormasPagamento()[0]->PermiteVinculado);
    EXPECT_FALSE(c->FormasPagamento()[2]->PermiteVinculado);
    std::string f = "Vale";
    c->ProgramaFormaPagamento(f, true);
    // The caller's string is changed: the dollar sign marks a payment form that allows a linked
    // receipt, and it counts within the 15 characters of the field.
    EXPECT_EQ(f, "$Vale");
    EXPECT_EQ(c.Impressora.ComandosSemConsulta().back(), "37$Vale" + Esp(10));
    ASSERT_EQ(c->ComprovantesNaoFiscais().Count(), 2);
    EXPECT_EQ(c->ComprovantesNaoFiscais()[0]->Indice, "12");
    std::string n = "TROCO";
    // The type must be one of the accepted signs; with "+" the same call works, and the sign is
    // sent in front of the description.
    EXPECT_NE(Erro<EBrioECFErro>([&] { c.Driver().ProgramaComprovanteNaoFiscal(n, "x", ""); }).find("Os Tipos válidos"),
              std::string::npos);
    c.Driver().ProgramaComprovanteNaoFiscal(n, "+", "");
    EXPECT_EQ(c.Impressora.ComandosSemConsulta().back(), "38N+TROCO" + Esp(9));
    // The totals are filled by these three readings, so they come before the check of a total.
    c->LerTotaisAliquota();
    c->LerTotaisFormaPagamento();
    c->LerTotaisComprovanteNaoFiscal();
    EXPECT_DOUBLE_EQ(c->TotalSubstituicaoTributaria(), 1.50);

    // Cheques by bank.
    EXPECT_EQ(c.Driver().AchaModeloBanco("1"), "08080607071005");
    EXPECT_EQ(c.Driver().AchaModeloBanco("356"), "08110506061005");  // the first line of the bank wins
    c.Impressora.LimpaRegistro();
    c.Driver().ImprimeCheque("1", 123.45, "Posto Quendor", "Curitiba", rtl::EncodeDate(2026, 12, 16), "Obs");
    c.Driver().ImprimeCheque("998", 1, "X", "Y", rtl::EncodeDate(2026, 12, 16), "");
    const Cmds ch = c.Impressora.ComandosSemConsulta();
    // Each cheque takes nine commands, even with an empty note, so the second one starts at index
    // 9.
    ASSERT_EQ(ch.size(), 18u);
    EXPECT_EQ(ch[0], "5901Posto Quendor");
    EXPECT_EQ(ch[2], "5903161226");
    EXPECT_EQ(ch[3], "5904" + Z(12345, 12));
    EXPECT_EQ(ch[8], "5909001S08080607071005");
    // Bank 998 has no layout in the table. The cheque is still printed, with the bank number and
    // nothing after the S.
    EXPECT_EQ(ch[17], "5909998S");
    EXPECT_TRUE(Contem(c.Impressora.Jornal(), "CHEQUE 5909001S08080607071005") ||
                Contem(c.Impressora.Jornal(), "CHEQUE 001S08080607071005"));
    EXPECT_NE(Erro<EBrioECFErro>([&] { c.Driver().CancelaImpressaoCheque(); }).find("Impressora Quattro não possui"),
              std::string::npos);
    const std::string arq = c.Pasta.File("cheques.txt");
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // driver reads it. The first three digits are the bank and the rest is the layout.
    std::ofstream(arq) << "77712345\n";
    c.Driver().SetArqFormato_ChequeTXT(arq);
    EXPECT_EQ(c.Driver().AchaModeloBanco("777"), "12345");
    // The file replaces the built-in table instead of adding to it, so bank 1 is no longer found.
    EXPECT_EQ(c.Driver().AchaModeloBanco("1"), "");
}

TEST(QuattroDriver, PaidTotalLongestDescriptionAndIdleReportClose) {
    Componente c;
    c.Impressora.LimpaRegistro();
    c->FechaRelatorio();
    // With no report open just two registers are read and the closing command "12" is not sent, so
    // the call does no harm when repeated.
    EXPECT_EQ(c.Impressora.Comandos(), (Cmds{"5605", "5606"}));
    c->SetDescricaoGrande(true);
    c->AbreCupom();
    c->VendeItem("1", "Item " + std::string(200, 'y'), "T01", 1, 10.00, 0, "");
    // The text has 205 characters and is cut to 160, four rows of 40, on top of the usual 70.
    EXPECT_EQ(c.Impressora.ComandosSemConsulta().back().size(), 70u + 160u);
    c->EfetuaPagamento("01", 4.00);
    EXPECT_DOUBLE_EQ(c->TotalPago(), 4.00);
    // The subtotal stays at the full 10.00 after a payment; what is still owed is the difference
    // from TotalPago.
    EXPECT_DOUBLE_EQ(c->Subtotal(), 10.00);
    EXPECT_EQ(c->NumUltItem(), 1);
    c->EfetuaPagamento("02", 6.00, "Obs");
    EXPECT_EQ(c.Impressora.ComandosSemConsulta().back(), "1002" + Z(600, 12) + "{Obs");
    c->FechaCupom();
    // The paid total belongs to the open coupon and goes back to 0 once it is closed.
    EXPECT_DOUBLE_EQ(c->TotalPago(), 0);
    EXPECT_EQ(c.Impressora.Cupons(), 1);
}

