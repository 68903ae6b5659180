// The DataRegis driver through the printer component, over a pseudo-terminal, against the
// simulated DataRegis printer.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "ecf/BrioECFErro.h"
#include "ecf/BrioECFTabelas.h"
#include "platform/ini/IniFiles.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"
#include "sim/EcfSession.h"
#include "tests/ecf_drivers/DataRegisTestSupport.h"

using namespace ecf;
using dataregistest::Componente;
using dataregistest::Erro;
using dataregistest::Familia;
using Cmds = std::vector<std::string>;

namespace {

// Opens the message of refusals that come from the printer. Errors the driver raises by itself,
// such as "Item (004) não encontrado", are compared without it.
const std::string Prefixo = "Erro retornado pela Impressora: DataRegis\n\n";

// Pads the fixed-width text fields, so the counts passed here document their widths: "Obrigado" is
// 8 characters and Esp(32) completes a 40-character line.
std::string Esp(size_t n) { return std::string(n, ' '); }

// The item text of the n-th item of a coupon: code, number, description, 36 characters.
std::string Texto(const std::string& codigo, int n, const std::string& desc) {
    // The caller passes the code already filled to six digits; a longer one goes whole. "000058
    // 001 Leite" takes 16 characters and resize adds 20 blanks. A text beyond 36 would be cut, so
    // the fields after it keep their positions.
    std::string t = codigo + " " + rtl::IntToStrZero(n, 3) + " " + desc;
    t.resize(36, ' ');
    return t;
}

// The commands that print or change the coupon, without the queries.
Cmds Acoes(const sim::TDataRegisSim& i) {
    Cmds r;
    // Only the first letter decides, and case matters: "A" and "a" are both item records, while
    // lower-case "k" or "j" of the reports is dropped.
    for (const std::string& c : i.ComandosSemConsulta())
        if (std::string("AvawbDcFS").find(c[0]) != std::string::npos) r.push_back(c);
    return r;
}

// Matches a part of a line, not the whole of it, so a journal line may carry more text around the
// words looked for.
bool Contem(const std::vector<std::string>& v, const std::string& s) {
    for (const std::string& x : v)
        if (x.find(s) != std::string::npos) return true;
    return false;
}

}  // namespace

// Follows activation on the default printer, then on three other versions. The component is built
// without being activated, so that the commands recorded are those of this one Ativar.
TEST(DataRegisDriver, ActivationFindsTheFamilyAndTheStateFile) {
    Componente c({}, false);
    c->Ativar();
    EXPECT_EQ(c.Driver().ModeloStr(), "DataRegis");
    EXPECT_EQ(c.Driver().RFDID(), "DT");
    EXPECT_EQ(c.Driver().Colunas(), 40);
    EXPECT_EQ(c.Driver().NumVersao(), "01.05");
    EXPECT_EQ(c.Driver().Familia(), dataregis::drVersao05ou06);
    EXPECT_EQ(c.Driver().ArqINI(), c.Pasta.File("estado.ini"));
    // "PS" is refused by this family (06h, then the status with "I"); "l" gives the version.
    const Cmds cmds = c.Impressora.Comandos();
    // Stops the test here if too few commands came, since the indexes below would read past the
    // end.
    ASSERT_GE(cmds.size(), 3u);
    EXPECT_EQ(cmds[0], "PS");
    EXPECT_EQ(cmds[1], "R");
    EXPECT_EQ(cmds[2], "l");
    EXPECT_EQ(c.Impressora.Sequencias()[0], 1);
    EXPECT_EQ(c.Impressora.Sequencias()[1], 3);  // two framings of "R" after the 06h
    // Compares the raw bytes at the pseudo-terminal, not the command as the simulator parsed it,
    // so a wrong frame around "PS" shows up here.
    EXPECT_EQ(c.Peer.Received().substr(0, 6), dataregis::MontaFrame(1, "PS"));

    // The serial number depends on the version: 01.02 gives all of "DR12345", while 01.03 and
    // 01.04 give one character less.
    for (const char* v : {"01.03", "01.04", "01.02"}) {
        Componente o(Familia(v));
        EXPECT_EQ(o.Driver().NumVersao(), v);
        EXPECT_EQ(o.Driver().NumECF(), "001");
        EXPECT_EQ(o->NumSerie(), std::string(v) == "01.02" ? "DR12345" : "DR1234");
        EXPECT_EQ(rtl::Trim(o->CNPJ()), "12345678000195");
    }
}

// Only digits of the printer number reach the file name, filled to three: "7" gives "007", and
// "../" has none and gives "000", so the file stays in the program's folder.
TEST(DataRegisDriver, StateFileBesideTheProgramNamedByThePrinterNumberDigits) {
    testsupport::TempDir pasta;
    rtl::SetApplicationPath(pasta.File(""));
    // The path set above outlives this test. The destructor clears it on every way out, also when
    // an exception ends the test early; otherwise later tests would look in a deleted folder.
    struct Volta {
        ~Volta() { rtl::SetApplicationPath({}); }
    } volta;
    for (const char* numero : {"7", "../"}) {
        sim::TDataRegisSim::TConfig cfg;
        cfg.NumECF = numero;
        Componente c(cfg, false);
        // The empty name drops the one the fixture supplies, which leaves the driver to build its
        // own from the printer number during Ativar.
        c.Driver().SetNomeArqINI({});
        c->Ativar();
        const std::string esperado = std::string("BrioECFDataRegis") + (numero[0] == '7' ? "007" : "000") + ".ini";
        EXPECT_EQ(c.Driver().ArqINI(), pasta.File(esperado));
        c->VendeItem("1", "Arroz", "T03", 1, 10.00);
        EXPECT_TRUE(rtl::FileExists(c.Driver().ArqINI()));
    }
}

TEST(DataRegisDriver, ActivationFailures) {
    {
        Componente c({}, false);
        c.Impressora.SetMudo(true);
        // The time limit matters as much as the error: a printer that never answers must make
        // activation give up, and not repeat its attempts without end.
        const auto t0 = std::chrono::steady_clock::now();
        EXPECT_EQ(Erro<EBrioECFNaoInicializado>([&] { c->Ativar(); }), "Erro inicializando a impressora DataRegis");
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(10));
        // A failed activation must not leave the driver marked active, or callers would go on
        // sending commands to it.
        EXPECT_FALSE(c.Driver().Ativo());
    }
    {
        Componente c({}, false);
        c->SetPorta("FILE:" + c.Pasta.File("saida.txt"));
        EXPECT_EQ(Erro<EBrioECFErro>([&] { c->Ativar(); }),
                  "Esse modelo de impressora requer\nPorta Serial:  (COM1, COM2, COM3, ...)");
    }
}

TEST(DataRegisDriver, RepliesOnTheWire) {
    Componente c;
    // 06h: the driver asks the status with a sequence two above the command's.
    c.Impressora.SetAckStatus(true);
    c->AbreGaveta();
    c.Impressora.SetAckStatus(false);
    // The whole record is compared, so this also requires that nothing from the activation is left
    // in it.
    ASSERT_EQ(c.Impressora.Comandos(), (Cmds{"N", "R"}));
    EXPECT_EQ(c.Impressora.Sequencias()[1], c.Impressora.Sequencias()[0] + 2);
    EXPECT_TRUE(c.Impressora.GavetaAberta());
    EXPECT_TRUE(c->GavetaAberta());

    // The recorded refusal of a real printer: 06h, then the status carrying the error letter "b".
    c->VendeItem("1", "Leite", "T01", 1, 2.5);
    // Canned replies are used up in order: this 06h answers the cancel command and makes the
    // driver ask the status, and the next one answers that query. Swapped, the error letter would
    // never be read as a status.
    c.Impressora.ProximaResposta("\x06\r");
    c.Impressora.ProximaResposta(sim::DecodeEscaped("\\x08\\r\\xfe\\xf0R\\x06VSNNNbM\\x1a\\r"));
    EXPECT_EQ(Erro<EBrioECFSemResposta>([&] { c->CancelaItemVendido(1); }),
              Prefixo + "Item de Cancelamento não encontrado");

    // Data of another command: "Resposta do ECF inválida".
    c.Impressora.ProximaResposta(std::string("\x08\r") + dataregis::MontaBloco(7, 'C', "S00000000000100", true));
    EXPECT_EQ(Erro<EBrioECFSemResposta>([&] { c.Driver().GetOperador(); }), Prefixo + "Resposta do ECF inválida");
    // A first byte of no meaning: no data and no error.
    c.Impressora.ProximaResposta("\x15\r");
    EXPECT_EQ(c.Driver().EnviaComando("d"), "");
    // EnviaComando returned an empty string without an exception, so UltimoACK is the place where
    // the caller can still see what the printer answered.
    EXPECT_EQ(c.Driver().UltimoACK(), 0x15);

    // Paper out goes to the component's paper handling.
    c.Impressora.Recusa("N", 'P');
    // Error letter "P" has its own exception type and a text without Prefixo, unlike the refusals
    // above that raise EBrioECFSemResposta.
    EXPECT_EQ(Erro<EBrioECFSemPapel>([&] { c->AbreGaveta(); }), "FIM DE PAPEL");

    // A silent printer: the time-out, within the component's limit.
    c.Impressora.SetMudo(true);
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_NE(Erro<EBrioECFTimeOut>([&] { c->AbreGaveta(); }).find("não está respondendo"), std::string::npos);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
    c.Impressora.SetMudo(false);

    // Each block of a long reply is acknowledged with EOT.
    const int antes = c.Impressora.Confirmacoes();
    // Counted as a difference because the earlier commands of this test may have been acknowledged
    // too. At least two more means that the table came in more than one block.
    c->LerTotaisFormaPagamento();
    EXPECT_GE(c.Impressora.Confirmacoes() - antes, 2);
    EXPECT_EQ(c->FormasPagamento().Count(), 3);
    // The log writes a control byte as its decimal value in brackets, so FEh appears as [254].
    EXPECT_NE(c.Log().find("TX -> [254]"), std::string::npos);
}

TEST(DataRegisDriver, CouponWithTwoRatesDiscountPaymentAndCancels) {
    Componente c;
    c->AbreCupom();
    c->VendeItem("58", "Leite", "T03", 2, 1.50);                       // 18 %
    c->VendeItem("7891234", "Pao", "T04", 0.5, 8.00, 10, "KG", "%");   // 12 %, 10 % discount
    c->VendeItem("3", "Queijo", "F", 1.25, 2.505);                      // three decimals, substitution
    const Cmds vendas = Acoes(c.Impressora);
    ASSERT_EQ(vendas.size(), 3u);
    // The items, as the printer takes them (family 05: the unit index ends the record).
    EXPECT_EQ(vendas[0], "A" + Texto("000058", 1, "Leite") + "03" + "002000" + "000000150" + "0000" + "01");
    // After the text come the rate index, the quantity in thousandths (0.5 is 000500), the price
    // in cents (8.00 is 000000800), the discount in hundredths of a percent (10 % is 1000) and the
    // unit index, 02 for KG.
    EXPECT_EQ(vendas[1], "A" + Texto("7891234", 2, "Pao") + "04" + "000500" + "000000800" + "1000" + "02");
    // A price with three decimals changes the record to "a", where the price is in thousandths:
    // 2.505 goes as 000002505. Rate "F" goes as index 00.
    EXPECT_EQ(vendas[2],
                        "a" + Texto("000003", 3, "Queijo") + "00" + "001250" + "000002505" + "0000" + "A01");
    EXPECT_EQ(c->NumUltItem(), 3);
    // The driver's own sum takes each item before its discount: 2 x 1.50 = 3.00, 0.5 x 8.00 = 4.00
    // and not 3.60, and 1.25 x 2.505 = 3.13125 rounded to 3.13.
    EXPECT_DOUBLE_EQ(c.Driver().TotalAcumulado(), 3.00 + 4.00 + 3.13);

    c->CancelaItemVendido(2);
    EXPECT_EQ(Acoes(c.Impressora).back().substr(0, 1), "b");
    // Three items were sold, so 4 lies just above the valid range and 0 just below it. Both are
    // refused by number, written with three digits.
    EXPECT_EQ(Erro<EBrioECFErro>([&] { c->CancelaItemVendido(4); }), "Item (004) não encontrado");
    EXPECT_EQ(Erro<EBrioECFErro>([&] { c->CancelaItemVendido(0); }), "Item (000) não encontrado");
    EXPECT_EQ(c.Impressora.SubtotalCentavos(), 300 + 313);

    c.Impressora.LimpaRegistro();
    c->SubtotalizaCupom(-0.13, "Obrigado");
    c->EfetuaPagamento("00", 6.00);
    const Cmds pag = Acoes(c.Impressora);
    ASSERT_EQ(pag.size(), 2u);
    // Six message lines of 40 characters, each after a one-letter mark: "S" for the line in use,
    // "N" for the five blank ones. The discount is not in this command.
    EXPECT_EQ(pag[0], "SS" + std::string("Obrigado") + Esp(32) + [] {
        std::string s;
        for (int i = 0; i < 5; ++i) s += "N" + Esp(40);
        return s;
    }());
    // The discount kept from SubtotalizaCupom travels with the payment: 600 cents paid, then 13
    // cents of discount, each in 14 digits. 613 - 13 = 600, so this payment settles the coupon.
    EXPECT_EQ(pag[1], "c00" + rtl::IntToStrZero(600, 14) + rtl::IntToStrZero(13, 14) + "D");
    EXPECT_EQ(Erro<EBrioECFErro>([&] { c->SubtotalizaCupom(0); }), "SubTotalizaCupom já efetuado");
    c->FechaCupom();
    EXPECT_EQ(c.Impressora.Cupons(), 1);
    EXPECT_EQ(c->Estado(), estLivre);
    const std::vector<std::string> j = c.Impressora.Jornal();
    EXPECT_TRUE(Contem(j, "ITEM CANCELADO 002"));
    EXPECT_TRUE(Contem(j, "DESCONTO 13"));
    EXPECT_TRUE(Contem(j, "CUPOM FECHADO 600"));
    EXPECT_NE(c.Log().find("EfetuaPagamento"), std::string::npos);

    // Quantity limits of the 6-digit field.
    c->VendeItem("1", "Agua", "T03", 999.999, 0.01);
    EXPECT_NE(Acoes(c.Impressora).back().find("999999"), std::string::npos);
    // "nenhuma exceção" is what Erro returns when nothing was thrown, so a different text proves
    // the refusal. The quantity goes in thousandths: 999.999 is 999999 and just fits, 1000 would
    // need seven digits.
    EXPECT_NE(Erro<EBrioECFCMDInvalido>([&] { c->VendeItem("1", "Agua", "T03", 1000, 0.01); }), "nenhuma exceção");
    // Coupon cancel while selling: pays the subtotal with form 00, then "F".
    c.Impressora.LimpaRegistro();
    c->CancelaCupom();
    const Cmds canc = Acoes(c.Impressora);
    ASSERT_EQ(canc.size(), 2u);
    // The amount comes from the printer's subtotal: 999.999 x 0.01 = 9.99999, cut to 9.99 and not
    // rounded to 10.00. The refused item of 1000 adds nothing.
    EXPECT_EQ(canc[0], "D00" + rtl::IntToStrZero(999, 14));
    EXPECT_EQ(canc.back(), "F");
    EXPECT_EQ(c.Impressora.Cancelamentos(), 1);
    EXPECT_EQ(c->NumUltItem(), 0);
}

TEST(DataRegisDriver, OpenCouponSurvivesARestartThroughTheStateFile) {
    testsupport::TempDir pasta;
    // Peer and simulator live outside the components, so the printer keeps its open coupon while
    // one component is destroyed and another takes its place. The simulator refers to the peer,
    // which therefore has to be declared first.
    sim::TPtyPeer peer;
    sim::TDataRegisSim impressora(peer);
    auto novo = [&] {
        auto e = std::make_unique<TBrioECF>();
        RegistraDriverDataRegis();
        e->SetModelo(ecfDataRegis);
        e->SetPorta(peer.SlavePath());
        e->SetTimeOut(1);
        e->SetReTentar(false);
        e->SetExibeMensagem(false);
        e->SetIntervaloAposComando(0);
        // The file name must be set before Ativar: right after activation the component already
        // has to know the items saved by the previous one.
        dynamic_cast<TBrioECFDataRegis&>(*e->ECF()).SetNomeArqINI(pasta.File("dr.ini"));
        e->Ativar();
        return e;
    };
    {
        // The block ends without payment or closing, which stands for a program that stops in the
        // middle of a sale.
        auto e = novo();
        e->VendeItem("1", "Arroz", "T03", 1, 10.00);
        e->VendeItem("2", "Feijao", "T04", 2, 5.00);
    }
    ini::TMemIniFile ini(pasta.File("dr.ini"));
    EXPECT_EQ(ini.ReadString("ECF", "NumECF", ""), "001");
    EXPECT_EQ(ini.ReadString("ECF", "NumSerie", ""), "DR12345");
    EXPECT_DOUBLE_EQ(ini.ReadFloat("Variaveis", "TotalAcumulado", 0), 20.00);
    // Keys count from zero while the item number in the text counts from one, so item 002 is
    // stored under "001".
    EXPECT_EQ(ini.ReadString("Itens", "001", "").substr(0, 15), "000002 002 Feij");
    {
        auto e = novo();
        auto& d = dynamic_cast<TBrioECFDataRegis&>(*e->ECF());
        EXPECT_EQ(e->NumUltItem(), 2);
        EXPECT_DOUBLE_EQ(d.TotalAcumulado(), 20.00);
        e->CancelaItemVendido(1);
        e->EfetuaPagamento("00", 10.00);
        // The printer counts the coupon as soon as the payment covers it: 20.00 less the cancelled
        // 10.00 leaves 10.00. FechaCupom comes only afterwards.
        EXPECT_EQ(impressora.Cupons(), 1);
        e->FechaCupom();
    }
    {
        // A file of another printer is ignored.
        ini::TMemIniFile outro(pasta.File("dr.ini"));
        // Only the serial number stops matching. The printer is put back into the selling state
        // below, so the items are dropped because of the file and not because no coupon is open.
        outro.WriteString("ECF", "NumSerie", "OUTRA");
        outro.WriteString("Itens", "000", "lixo");
        // TMemIniFile holds its changes in memory; without UpdateFile the new component would
        // still read the old serial number.
        outro.UpdateFile();
        impressora.SetEstado('V');
        auto e = novo();
        EXPECT_EQ(e->NumUltItem(), 0);
        impressora.SetEstado('L');
    }
}

TEST(DataRegisDriver, ReadingsCountersAndDaylightSaving) {
    Componente c;
    c->VendeItem("1", "Arroz", "T03", 1, 10.00);
    c->EfetuaPagamento("00", 10.00);
    c->FechaCupom();
    c.Impressora.LimpaRegistro();
    c.Impressora.SetOcupado(2);  // the X reading prints while the status answers "X"
    c->LeituraX();
    const Cmds x = c.Impressora.Comandos();
    ASSERT_GE(x.size(), 4u);
    EXPECT_EQ(x[0], "G");
    // Everything besides "G" is a status query: LeituraX waits until the printer is no longer
    // busy, so the ReducaoZ that follows does not meet a reading still printing.
    EXPECT_EQ(std::count(x.begin(), x.end(), "R"), static_cast<long>(x.size() - 1));
    c->ReducaoZ();
    EXPECT_EQ(c.Impressora.ComandosSemConsulta(), (Cmds{"G", "H"}));
    EXPECT_TRUE(Contem(c.Impressora.Jornal(), "LEITURA X"));
    EXPECT_TRUE(Contem(c.Impressora.Jornal(), "REDUCAO Z 1"));
    EXPECT_EQ(c->NumCRZ(), "0001");
    EXPECT_EQ(c->NumCRO(), "001");
    EXPECT_EQ(c->NumCCF(), "000041");
    EXPECT_DOUBLE_EQ(c->GrandeTotal(), 10.00);
    EXPECT_DOUBLE_EQ(c->VendaBruta(), 10.00);
    EXPECT_EQ(c->NumCupom(), "000103");
    // TDateTime counts days from the end of 1899; 40000 falls in 2009, so a zero or unparsed date
    // fails here.
    EXPECT_GT(c->DataHora(), 40000.0);

    c.Impressora.LimpaRegistro();
    c->LeituraMemoriaFiscal(1, 100);
    c->LeituraMemoriaFiscal(rtl::EncodeDate(2026, 12, 1), rtl::EncodeDate(2026, 12, 16), "");
    rtl::TStringList linhas;
    c->LeituraMemoriaFiscalSerial(rtl::EncodeDate(2026, 12, 1), rtl::EncodeDate(2026, 12, 16), linhas);
    // A range by number takes four digits for each end, a range by date DDMMYY twice. The second
    // letter tells printing ("N") from sending the lines back ("S").
    EXPECT_EQ(c.Impressora.ComandosSemConsulta(), (Cmds{"iN00010100", "IN011226161226", "IS011226161226"}));
    EXPECT_EQ(linhas.Count(), 3);
    EXPECT_EQ(Erro<EBrioECFErro>([&] { c->LeituraMemoriaFiscalSerial(1, 2, linhas); }),
              "Impressora fiscal não possui este recurso");

    // Without an argument the call switches to the opposite setting, and each direction has its
    // own hours: turning it off is refused at 22:00 and accepted at 23:30, turning it on is
    // refused at 00:30.
    c.Impressora.SetHorarioVerao(true);
    c.Impressora.SetHora(22, 0);
    EXPECT_NE(Erro<rtl::Exception>([&] { c->MudaHorarioVerao(); }).find("Aguarde ate as 00:00"), std::string::npos);
    c.Impressora.SetHora(23, 30);
    c->MudaHorarioVerao();
    EXPECT_FALSE(c.Impressora.HorarioVerao());
    c.Impressora.SetHora(0, 30);
    EXPECT_NE(Erro<rtl::Exception>([&] { c->MudaHorarioVerao(); }).find("Aguarde ate a hora 01:00"), std::string::npos);
    // The clock still stands at 00:30, where the switch was just refused; asking for the setting
    // already in force raises nothing.
    c->MudaHorarioVerao(false);  // already off: nothing sent
    EXPECT_FALSE(c.Impressora.HorarioVerao());

    // The operator: the digits of the name; more than the field holds is refused.
    c.Impressora.LimpaRegistro();
    c->IdentificaOperador("Joao 42");
    EXPECT_EQ(c.Impressora.ComandosSemConsulta(), (Cmds{"O0000000042"}));
    EXPECT_EQ(c.Driver().GetOperador(), 42);
    // 21 digits exceed both the ten-digit field and a 64-bit integer.
    EXPECT_EQ(Erro<EBrioECFErro>([&] { c->IdentificaOperador("Caixa 123456789012345678901"); }),
              "Valor Inválido para o Operador");
}

TEST(DataRegisDriver, TablesOfBothFamilies) {
    for (const char* v : {"01.05", "01.03"}) {
        SCOPED_TRACE(v);
        Componente c(Familia(v));
        TBrioECFAliquotas& a = c->Aliquotas();
        ASSERT_EQ(a.Count(), 6);
        EXPECT_EQ(a[0]->Indice, "00");
        EXPECT_EQ(a[0]->Tipo(), 'T');
        EXPECT_DOUBLE_EQ(a[3]->Aliquota, 18.00);
        EXPECT_EQ(a[5]->Tipo(), 'S');
        std::string t = "I";
        // The argument is also a result: "I" or "T3" goes in, and the two-digit index the item
        // record needs comes out.
        EXPECT_EQ(c.Driver().AchaICMSAliquota(t), a[1]);
        EXPECT_EQ(t, "01");
        t = "T3";
        EXPECT_EQ(c.Driver().AchaICMSAliquota(t), a[3]);
        EXPECT_EQ(t, "03");
        ASSERT_EQ(c->FormasPagamento().Count(), 3);
        EXPECT_EQ(rtl::Trim(c->FormasPagamento()[1]->Descricao), "Cartao");
        std::string nova = "cartao";
        // The search ignores case, so "cartao" finds the registered "Cartao" and no second entry
        // is made.
        EXPECT_EQ(Erro<EBrioECFErro>([&] { c->ProgramaFormaPagamento(nova); }), "Forma de Pagamento já cadastrada");
        nova = "Vale";
        c->ProgramaFormaPagamento(nova, false);
        EXPECT_EQ(c.Impressora.ComandosSemConsulta().back(),
                  std::string(v) == "01.03" ? "t01Vale          /" : "t01NVale          01");
        c->ProgramaAliquota(7, 't');
        const Cmds prg = c.Impressora.ComandosSemConsulta();
        // The rate goes in hundredths of a percent, 7 as 0700, and the type in upper case. It is
        // the last command but one because the table is read again, which brings the count to 7.
        EXPECT_EQ(prg[prg.size() - 2], "Z01T0700");  // then the table again
        EXPECT_EQ(c->Aliquotas().Count(), 7);
    }
    Componente c;
    ASSERT_EQ(c->ComprovantesNaoFiscais().Count(), 4);
    EXPECT_EQ(c->ComprovantesNaoFiscais()[0]->Indice, "01");
    // Position and index differ in this table: the third entry has index 90, so code must look at
    // Indice and not count rows.
    EXPECT_EQ(c->ComprovantesNaoFiscais()[2]->Indice, "90");
    EXPECT_EQ(c->ComprovantesNaoFiscais()[2]->Descricao, "RECEBIMENTO");
    ASSERT_EQ(c->UnidadesMedida().Count(), 3);
    EXPECT_EQ(c->UnidadesMedida()[1]->Descricao, "KG");
    std::string u = "CX";
    c.Driver().ProgramaUnidadeMedida(u);
    EXPECT_EQ(c.Impressora.ComandosSemConsulta().back(), "m");
    EXPECT_EQ(c->UnidadesMedida().Count(), 4);

    // A non-fiscal receipt: the index must be 90 to 99.
    c.Impressora.LimpaRegistro();
    EXPECT_EQ(Erro<EBrioECFErro>([&] { c->NaoFiscalCompleto("01", 5, "00"); }),
              "CodCnf fora da faixa permitida de 90 a 99");
    c->NaoFiscalCompleto("90", 5, "00", "Recebido");
    const Cmds nf = c.Impressora.ComandosSemConsulta();
    ASSERT_GE(nf.size(), 2u);
    // The receipt goes as an ordinary "A" item: 36 characters of text, 90 in place of the rate
    // index, quantity 001000, price 000000500, discount 0000 and 00 for the unit.
    EXPECT_EQ(nf[0], "A" + std::string("Recebido") + Esp(28) + "90001000000000500000000");
    EXPECT_EQ(nf[1], "D00" + rtl::IntToStrZero(500, 14));
    EXPECT_TRUE(Contem(c.Impressora.Jornal(), "NAO FISCAL FECHADO"));
    EXPECT_EQ(Erro<EBrioECFErro>([&] { c->CancelaNaoFiscal(); }), "Impressora Dataregis não possui esse recurso");
}

TEST(DataRegisDriver, ReportsLinkedReceiptsAndCheques) {
    Componente c;
    c->AbreRelatorioGerencial();
    c->LinhaRelatorioGerencial("Linha um");
    c->FechaRelatorio();
    c->AbreCupomVinculado("000100", "01", "", 10);
    c->LinhaCupomVinculado("Via do cliente");
    c->FechaRelatorio();
    // Opening either report already prints one blank 40-character line. Only the linked receipt
    // sends "L" first, and both end with the same "k".
    EXPECT_EQ(c.Impressora.ComandosSemConsulta(),
              (Cmds{"j00" + Esp(40), "j00Linha um" + Esp(32), "k", "L", "J00" + Esp(40), "J00Via do cliente" + Esp(26), "k"}));
    EXPECT_EQ(Erro<EBrioECFErro>([&] { c->AbreCupomVinculado("1", "09", "", 1); }),
              "Forma de Pagamento: 09 não foi cadastrada.");
    // "k" refused: "K" once.
    c->AbreRelatorioGerencial();
    c.Impressora.Recusa("k", 'N');
    c->FechaRelatorio();
    EXPECT_EQ(c.Impressora.ComandosSemConsulta().back(), "K");

    // Cheques by bank, from the built-in layouts.
    EXPECT_EQ(c.Driver().AchaModeloBanco("1"), "02750412070010001325");
    EXPECT_EQ(c.Driver().AchaModeloBanco("999"), "02750400060009001232");
    EXPECT_EQ(c.Driver().ModelosCheque()[c.Driver().ModelosCheque().Count() - 3].substr(0, 3), "999");
    EXPECT_EQ(c.Driver().AchaModeloBanco("998"), "");
    EXPECT_EQ(c.Driver().ModelosCheque().Count(), 83);
    c.Impressora.LimpaRegistro();
    // The negative amount is printed without its sign: -123.45 goes as 12345 cents.
    c.Driver().ImprimeCheque("341", -123.45, "Posto Quendor", "Curitiba", rtl::EncodeDate(2026, 12, 16), "");
    ASSERT_EQ(c.Impressora.ComandosSemConsulta().size(), 1u);
    EXPECT_EQ(c.Impressora.ComandosSemConsulta()[0], "UA02800512070010001334" + rtl::IntToStrZero(12345, 14) +
                                                         "Posto Quendor" + Esp(37) + "Curitiba" + Esp(12) + "161226");
    EXPECT_TRUE(Contem(c.Impressora.Jornal(), "CHEQUE 02800512070010001334"));
    // The payee and the place in Windows-1252, their widths counted in its bytes.
    c.Impressora.LimpaRegistro();
    c.Driver().ImprimeCheque("341", 1, "José", "São Paulo", rtl::EncodeDate(2026, 12, 16), "");
    // The first 36 bytes are "UA", the 20-character layout and the 14-digit amount. The payee
    // fills 50 bytes and the place 20; counted in UTF-8, "José" would have five bytes and shift
    // all that follows.
    EXPECT_EQ(c.Impressora.ComandosSemConsulta().at(0).substr(36), "Jos\xE9" + Esp(46) + "S\xE3o Paulo" + Esp(11) + "161226");
    EXPECT_EQ(Erro<EBrioECFErro>([&] { c.Driver().ImprimeCheque("998", 1, "x", "y", 0, ""); }),
              "Modelo de cheque do Banco: 998 não encontrado");
    EXPECT_EQ(Erro<EBrioECFErro>([&] { c.Driver().CancelaImpressaoCheque(); }),
              "Impressora DataRegis não possui comando para cancelar a impressão de cheques. \r\n"
              "Por favor desligue e ligue a impressora ou insira um documento.");
    EXPECT_TRUE(c.Driver().ChequePronto());

    // A layout file replaces the built-in rows; a missing one is refused.
    const std::string arq = c.Pasta.File("prgbco.txt");
    // The stream is a temporary, closed at the end of this statement, so the row is on disk before
    // the driver reads it: 3 characters of bank, 24 of name, 20 of layout.
    std::ofstream(arq) << "777" + std::string("BANCO DE TESTE") + Esp(10) + "12345678901234567890\n";
    c.Driver().SetArqPrgBcoTXT(arq);
    EXPECT_EQ(c.Driver().ModelosCheque().Count(), 1);
    EXPECT_EQ(c.Driver().AchaModeloBanco("777"), "12345678901234567890");
    EXPECT_EQ(c.Driver().AchaModeloBanco("001"), "");
    EXPECT_EQ(Erro<EBrioECFErro>([&] { c.Driver().SetArqPrgBcoTXT(c.Pasta.File("nao.txt")); }),
              "Arquivo " + c.Pasta.File("nao.txt") + " não encontrado. Valores padrões serão utilizados.");
}

TEST(DataRegisDriver, Family03CouponAndSubtotalFaults) {
    Componente c(Familia("01.03"));
    c->VendeItem("1", "Arroz", "T03", 2, 5.00);
    // This family's record stops after the discount; the unit index of family 05 is absent.
    EXPECT_EQ(Acoes(c.Impressora).back(), "A" + Texto("000001", 1, "Arroz") + "03" + "002000" + "000000500" + "0000");
    EXPECT_DOUBLE_EQ(c->Subtotal(), 10.00);
    c->EfetuaPagamento("01", 10.00, "Obs");
    // Family 03 puts an 18-character text between the payment form and the amount, blank when
    // there is none, as in the cancel at the end of this test.
    EXPECT_EQ(Acoes(c.Impressora).back(), "D01" + std::string("Obs") + Esp(15) + rtl::IntToStrZero(1000, 14));
    c->FechaCupom();
    EXPECT_EQ(c.Impressora.Cupons(), 1);
    EXPECT_DOUBLE_EQ(c->GrandeTotal(), 10.00);
    EXPECT_EQ(c->NumCRO(), "");  // family 03 has no CRO
    const rtl::TDateTime d1 = rtl::EncodeDate(2026, 1, 1), d2 = rtl::EncodeDate(2026, 1, 2);
    EXPECT_EQ(Erro<EBrioECFErro>([&] { c->LeituraMemoriaFiscal(d1, d2); }),
              "Essa Impressora Fiscal não possui este recurso");
    EXPECT_DOUBLE_EQ(c->TotalSubstituicaoTributaria(), 0);
    // A refused subtotal query answers 0.
    c.Impressora.Recusa("C", 'I');
    EXPECT_DOUBLE_EQ(c->Subtotal(), 0);
    // Cancel while selling with a subtotal of 0: the payment goes, the cancel does not.
    c.Impressora.SetEstado('V');
    c.Impressora.LimpaRegistro();
    c->CancelaCupom();
    EXPECT_EQ(Acoes(c.Impressora), (Cmds{"D00" + Esp(18) + rtl::IntToStrZero(0, 14)}));
}

