// The Z-reduction text and its derived totals, and the coupon footer.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ecf/BrioECF.h"
#include "ecf/BrioECFDadosRZ.h"
#include "platform/rtl/SysUtils.h"
#include "tests/ecf/RecordingECF.h"

using namespace ecf;

namespace {

// Checks the text of a Z reduction, the totals derived for it and the data of the coupon footer.
// Most of the reduction tests fill a TBrioECFDadosRZ by hand, call CalculaValoresVirtuais when
// derived figures matter, and compare what MontaDadosReducaoZ renders; the derivation has to run
// before the rendering, since the text shows the sums it left in the fields. The last test gets
// the same text from a component whose driver is a recorder. Rates made by the helper share the
// index "01", so the different positions expected in the text must come from the set they are
// added to.
std::unique_ptr<TBrioECFAliquota> Aliquota(double valor, char tipo, double total) {
    auto a = std::make_unique<TBrioECFAliquota>();
    a->Indice = "01";
    a->Aliquota = valor;
    a->SetTipo(tipo);
    a->Total = total;
    return a;
}

bool Contem(const std::string& texto, const std::string& trecho) { return texto.find(trecho) != std::string::npos; }

// A cleared field counts as not informed and gets no line, so neither the 7 nor the 3 may show up;
// only the headings of the three fixed sections remain.
TEST(BrioECFDadosRZ, AClearedSetRendersOnlyTheFixedSections) {
    TBrioECFDadosRZ rz;
    rz.COO = 7;
    rz.ValorVendaBruta = 3;
    rz.Clear();
    EXPECT_EQ(rz.MontaDadosReducaoZ(), "[ECF]\r\n\r\n[Totalizadores]\r\n\r\n[OutrasICMS]\r\n\r\n");
}

// Zero is a reading and gets a line, while a negative amount means not informed: CRZ 0 gives
// "000000" and TotalTroco 0 gives "0,00", but CancelamentoISSQN at -1 leaves nothing.
TEST(BrioECFDadosRZ, CountersDatesAndAmounts) {
    TBrioECFDadosRZ rz;
    rz.COO = 1234;
    // One counter feeds two lines: the 5 is expected under NumNFC and again under NumGNFC.
    rz.GNFC = 5;
    rz.CRZ = 0;
    rz.NumeroDeSerie = "BE0001";
    rz.DataDaImpressora = rtl::EncodeDateTime(2016, 3, 1, 10, 20, 30, 0);
    rz.SetDataDoMovimento(rtl::EncodeDateTime(2016, 2, 29, 23, 0, 0, 0));
    rz.DataHoraEmissao = rtl::EncodeDateTime(2016, 3, 1, 0, 5, 6, 0);
    rz.ValorGrandeTotal = 1234.5;
    rz.TotalTroco = 0;
    rz.CancelamentoISSQN = -1;
    const std::string t = rz.MontaDadosReducaoZ();
    EXPECT_EQ(t,
              "[ECF]\r\n"
              "DataECF = 01/03/16\r\n"
              "DataMovimento = 29/02/16\r\n"
              "DataHoraEmissao = 01/03/16 00:05:06\r\n"
              "NumSerie = BE0001\r\n"
              "NumCOO = 001234\r\n"
              "NumCRZ = 000000\r\n"
              "NumNFC = 000005\r\n"
              "NumGNFC = 000005\r\n"
              "\r\n[Totalizadores]\r\n"
              "GrandeTotal = 1234,50\r\n"
              "TotalTroco = 0,00\r\n"
              "\r\n[OutrasICMS]\r\n"
              "\r\n");
}

TEST(BrioECFDadosRZ, RatesRenderTheirHundredthsTiesToEven) {
    TBrioECFDadosRZ rz;
    // The rate is written in hundredths, a tie going to the even neighbour: 7.005 is 700.5 and
    // gives 0700, 7.015 is 701.5 and gives 0702. The leading position runs across both kinds of
    // rate, so T, S, T come out as 01, 02, 03.
    rz.AdicionaAliquota(Aliquota(7.005, 'T', 10));
    rz.AdicionaAliquota(Aliquota(7.015, 'S', 150));
    rz.AdicionaAliquota(Aliquota(18, 'T', 0.004));
    EXPECT_EQ(rz.ICMS().Count(), 2);
    EXPECT_EQ(rz.ISSQN().Count(), 1);
    const std::string t = rz.MontaDadosReducaoZ();
    EXPECT_TRUE(Contem(t, "\r\n\r\n[Aliquotas]\r\n01T0700 = 10,00\r\n02S0702 = 150,00\r\n03T1800 = 0,00\r\n"
                          "\r\n[OutrasICMS]\r\n"))
        << t;
}

TEST(BrioECFDadosRZ, DerivedTotals) {
    TBrioECFDadosRZ rz;
    rz.AdicionaAliquota(Aliquota(18, 'T', 10));
    rz.AdicionaAliquota(Aliquota(12, 'T', 20));
    rz.AdicionaAliquota(Aliquota(5, 'S', 30));
    rz.DescontoICMS = 5;
    rz.CalculaValoresVirtuais();
    EXPECT_DOUBLE_EQ(rz.ValorVendaBruta, 65);  // 10 + 20 + 30 + 5
    EXPECT_DOUBLE_EQ(rz.TotalICMS, 30);
    EXPECT_DOUBLE_EQ(rz.TotalISSQN, 30);
    EXPECT_DOUBLE_EQ(rz.VendaLiquida, 65 - 5 - 30);  // less the discount and the ISS sales
    EXPECT_DOUBLE_EQ(rz.TotalOperacaoNaoFiscal, -1);  // no receipts

    // A figure the printer gave is kept.
    TBrioECFDadosRZ lido;
    lido.AdicionaAliquota(Aliquota(18, 'T', 10));
    lido.ValorVendaBruta = 100;
    // The rate adds up to only 10, but the gross sale of 100 was already informed and is not
    // replaced; with nothing to deduct, the net sale equals it.
    lido.CalculaValoresVirtuais();
    EXPECT_DOUBLE_EQ(lido.ValorVendaBruta, 100);
    EXPECT_DOUBLE_EQ(lido.VendaLiquida, 100);

    // All figures zero: the gross sale stays not informed and has no line.
    TBrioECFDadosRZ zero;
    zero.AdicionaAliquota(Aliquota(18, 'T', 0));
    zero.DescontoICMS = 0;
    zero.CalculaValoresVirtuais();
    EXPECT_DOUBLE_EQ(zero.ValorVendaBruta, -1);
    EXPECT_FALSE(Contem(zero.MontaDadosReducaoZ(), "VendaBruta"));
}

TEST(BrioECFDadosRZ, ReceiptsReportsAndPaymentForms) {
    TBrioECFDadosRZ rz;
    auto* cnf = rz.TotalizadoresNaoFiscais().New();
    cnf->Indice = "1";
    cnf->Descricao = "SANGRIA";
    cnf->Total = 10;
    cnf->Contador = 3;
    auto* cnf2 = rz.TotalizadoresNaoFiscais().New();
    // Only the first two characters of the index reach the text, so "123" is printed as "12". The
    // total and counter left unset here come out as 0,00 and 0000.
    cnf2->Indice = "123";
    cnf2->Descricao = "A=B";
    auto rg = std::make_unique<TBrioECFRelatorioGerencial>();
    rg->Indice = "01";
    rg->Descricao = "TEF";
    rg->Contador = 12;
    rz.RelatorioGerencial().Add(std::move(rg));
    auto* fpg = rz.MeiosDePagamento().New();
    fpg->Indice = "02";
    fpg->Descricao = "DINHEIRO";
    fpg->Total = 99.5;
    rz.CalculaValoresVirtuais();
    const std::string t = rz.MontaDadosReducaoZ();
    EXPECT_TRUE(Contem(t, "TotalNaoFiscal = 10,00\r\n"));
    EXPECT_TRUE(Contem(t,
                       "\r\n[NaoFiscais]\r\n1 _SANGRIA = 10,00\r\n12_A=B = 0,00\r\nCON_SANGRIA = 0003\r\n"
                       "CON_A=B = 0000\r\n\r\n"
                       "\r\n[RelatoriosGerenciais]\r\n01_TEF = 0012\r\n"
                       "\r\n[MeiosDePagamento]\r\n02_DINHEIRO = 99,50\r\n"))
        << t;
    EXPECT_EQ(t.substr(t.size() - 2), "\r\n");
}

TEST(BrioECFRodape, MD5PrefixesAndTheCouponClearing) {
    TBrioECFRodape r;
    // The prefix counts only at the very start, in either case, with an optional hyphen and colon.
    // What follows is kept as it is, so "MD-5: abc" keeps its space, and " MD5:x" is stored whole
    // because of the leading space.
    struct Caso {
        const char *entrada, *guardado;
    } casos[] = {{"md5:abc", "abc"}, {"MD-5: abc", " abc"}, {"Md5abc", "abc"}, {"abc", "abc"}, {" MD5:x", " MD5:x"}};
    for (const auto& k : casos) {
        r.SetMD5(k.entrada);
        EXPECT_EQ(r.MD5(), k.guardado) << k.entrada;
    }

    r.SetMD5("abc");
    r.Placa = "ABC1234";
    r.PreVenda = "1";
    r.Dav = "2";
    r.Restaurante.Imprimir = true;
    r.Restaurante.Mesa = "5";
    r.Imposto.ValorAproximado = 3;
    r.Imposto.Texto = "Trib.";
    r.Imposto.ModoCompacto = true;
    r.NotaLegalDF.Imprimir = true;
    r.PostoCombustivel.New();
    // Clear is partial: it drops what belongs to one coupon, and keeps the MD5, the plate, the
    // table, the tax text, the NotaLegalDF flag and the fuel entries. A caller that needs those
    // empty must reset them itself.
    r.Clear();
    EXPECT_EQ(r.PreVenda, "");
    EXPECT_EQ(r.Dav, "");
    EXPECT_FALSE(r.Restaurante.Imprimir);
    EXPECT_EQ(r.Imposto.ValorAproximado, 0);
    EXPECT_FALSE(r.Imposto.ModoCompacto);
    EXPECT_EQ(r.MD5(), "abc");
    EXPECT_EQ(r.Placa, "ABC1234");
    EXPECT_EQ(r.Restaurante.Mesa, "5");
    EXPECT_EQ(r.Imposto.Texto, "Trib.");
    EXPECT_TRUE(r.NotaLegalDF.Imprimir);
    EXPECT_EQ(r.PostoCombustivel.Count(), 1);
}

// The base driver builds the day's figures from the component's readings.
TEST(BrioECFDadosRZ, TheDaysFiguresThroughTheComponent) {
    TBrioECF ecf;
    auto& rec = teste::UsaGravador(ecf);
    rec.TabelaAliquotas = {{"01", 18, 'T', 100}, {"02", 5, 'S', 50}};
    rec.TabelaCNF = {{"01", "SANGRIA", "", 20, 2}};
    rec.TabelaFormas = {{"01", "DINHEIRO", true, 170}};
    rec.vGrandeTotal = 5000.006;
    rec.vNumCupom = "000321";
    rec.Falhar.insert("VendaBruta");  // one failing reading leaves only its own figure out
    ecf.SetPorta("COM1");
    ecf.Ativar();
    const std::string t = ecf.DadosReducaoZ();
    EXPECT_TRUE(Contem(t, "NumSerie = GRV0000000001\r\n")) << t;
    EXPECT_TRUE(Contem(t, "NumCOO = 000321\r\n")) << t;
    EXPECT_TRUE(Contem(t, "GrandeTotal = 5000,01\r\n")) << t;
    EXPECT_TRUE(Contem(t, "[Aliquotas]\r\n01T1800 = 100,00\r\n02S0500 = 50,00\r\n")) << t;
    EXPECT_TRUE(Contem(t, "TotalICMS = 100,00\r\nTotalISSQN = 50,00\r\n")) << t;
    EXPECT_TRUE(Contem(t, "01_SANGRIA = 20,00\r\nCON_SANGRIA = 0002\r\n")) << t;
    EXPECT_TRUE(Contem(t, "[MeiosDePagamento]\r\n01_DINHEIRO = 170,00\r\n")) << t;
    ecf.Desativar();
    // The driver registration belongs to the class and not to this component, so it would outlast
    // the test; the model is let go first, then the entry is emptied.
    ecf.SetModelo(ecfNenhum);
    TBrioECF::RegistraDriver(ecfBematech, {});
}

}  // namespace
