// The printer component over the recording driver: argument rules, log labels,
// events, the error event with Tratado, the coupon's state, the model switch
// and activation.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ecf/BrioECF.h"
#include "ecf/BrioECFNaoFiscal.h"
#include "platform/device/BrioDevice.h"
#include "tests/ecf/RecordingECF.h"

using namespace ecf;
using ecf::teste::TRecordingECF;

namespace {

// Gives each test an active component whose driver records its calls. Tests inject failures
// through Falhar and set the driver's readings beforehand.
class BrioECFComponente : public ::testing::Test {
protected:
    void SetUp() override {
        rec = &teste::UsaGravador(ecf, ecfBematech);
        ecf.SetPorta("COM2");
        ecf.Ativar();
        // Activation is recorded too, so the record is cleared to leave a test with just the calls
        // it causes.
        rec->Limpar();
    }
    void TearDown() override {
        // The component must be inactive before its model can change, hence this order.
        // Registrations belong to the class rather than to this object, so leaving them filled
        // would carry the recording driver into later tests.
        ecf.Desativar();
        ecf.SetModelo(ecfNenhum);
        TBrioECF::RegistraDriver(ecfBematech, {});
        TBrioECF::RegistraDriver(ecfDaruma, {});
    }

    // Runs `f` and returns the message it raised (empty when it raised nothing).
    template <class E = EBrioECFErro, class F>
    static std::string Erro(F&& f) {
        // Only E and types derived from it are turned into text. Another kind of error escapes and
        // fails the test, so naming a subclass as E also checks the kind of the error.
        try {
            f();
        } catch (const E& e) {
            return e.Message();
        }
        return {};
    }

    TBrioECF ecf;
    // Refers to the driver that ecf is using, without owning it. Tests that switch to another
    // model do not use it after the switch.
    TRecordingECF* rec = nullptr;
};

// ---- VendeItem -------------------------------------------------------------------

TEST_F(BrioECFComponente, VendeItemNormalizaRoundsAndResolvesTheRate) {
    std::vector<std::string> antes, depois;
    ecf.OnAntesVendeItem = [&](const std::string&, const std::string&, const std::string& aliq, double qtd, double,
                               double, const std::string& un, const std::string& tipo, const std::string& da) {
        antes = {aliq, rtl::FloatToStr(qtd), un, tipo, da};
    };
    ecf.OnDepoisVendeItem = [&](const std::string&, const std::string&, const std::string& aliq, double qtd, double,
                                double, const std::string& un, const std::string& tipo, const std::string& da) {
        depois = {aliq, rtl::FloatToStr(qtd), un, tipo, da};
    };

    // The arguments exercise the defaults and conversions: 1.23456 becomes 1,235 at three
    // decimals, the blank unit becomes UN, the empty type becomes % and "a" becomes A.
    ecf.VendeItem("789", "Café", " ff ", 1.23456, 2.5, 0, "  ", "", "a", 3);

    const auto& c = rec->Ultima("VendeItem");
    // The driver receives the printer's code of the non-taxed totaliser, the
    // rounded quantity, the default unit and the upper-cased surcharge flag.
    EXPECT_EQ(c.Args, (std::vector<std::string>{"789", "Cafe", "F1", "1,235", "2,5", "0", "UN", "%", "A", "3"}));
    // The log label keeps the accent and the code FF, so it shows the values from before the
    // code-page conversion and the rate lookup.
    EXPECT_EQ(c.ComandoLOG, "VendeItem( 789 , Café , FF , 1,235 , 2,5 , 0 , UN , % , A , 3 )");
    // The event before the sale gets the resolved code F1, while the one after it gets FF, the
    // caller's code trimmed and upper-cased. The other captured values are already normalised in
    // both.
    EXPECT_EQ(antes, (std::vector<std::string>{"F1", "1,235", "UN", "%", "A"}));
    EXPECT_EQ(depois, (std::vector<std::string>{"FF", "1,235", "UN", "%", "A"}));
}

TEST_F(BrioECFComponente, VendeItemRoundsQuantityAndPriceTiesToEven) {
    // The price drops to two decimals while the quantity stays at three. 1.2345 goes down to 1,234
    // and 1.2355 goes up to 1,236, since the last kept digit must be even. As a double, 1.015 lies
    // just below the half, so reaching 1,02 means treating it as an exact tie.
    ecf.SetDecimaisPreco(2);
    struct Caso {
        double qtd, preco;
        const char *qtdEnviada, *precoEnviado;
    } casos[] = {
        {1.2345, 1.005, "1,234", "1"},  // halves go to the even neighbour
        {1.2355, 1.015, "1,236", "1,02"},
        {2, 0.994, "2", "0,99"},
    };
    for (const auto& k : casos) {
        ecf.VendeItem("1", "X", "T01", k.qtd, k.preco);
        const auto& c = rec->Ultima("VendeItem");
        EXPECT_EQ(c.Args[3], k.qtdEnviada) << k.qtd;
        EXPECT_EQ(c.Args[4], k.precoEnviado) << k.preco;
    }
    // A rate code in lower case is upper-cased before the lookup.
    ecf.VendeItem("1", "X", "t03", 1, 1);
    EXPECT_EQ(rec->Ultima("VendeItem").Args[2], "03");
    EXPECT_NE(rec->Ultima("VendeItem").ComandoLOG.find(" , T03 , "), std::string::npos);
    // A rate given by value resolves to its code; the unit passes as given.
    ecf.VendeItem("1", "X", "12", 1, 1, 0, "KG");
    EXPECT_EQ(rec->Ultima("VendeItem").Args[2], "02");
    EXPECT_EQ(rec->Ultima("VendeItem").Args[6], "KG");
}

TEST_F(BrioECFComponente, VendeItemRefusesBadInputBeforeAnyEvent) {
    int eventos = 0;
    ecf.OnAntesVendeItem = [&](auto&&...) { ++eventos; };
    // This handler marks errors as handled, so a check that ran inside the protected part of the
    // sale would be swallowed and counted. The zero count below proves that the arguments are
    // refused before either event.
    ecf.OnErrorVendeItem = [&](bool& t) { t = true, ++eventos; };
    struct Caso {
        double qtd, preco, desconto;
        const char *aliquota, *da, *tipo, *mensagem;
    } casos[] = {
        {0, 1, 0, "T01", "D", "%", "Quantidade deve ser superior a 0."},
        {0.0001, 1, 0, "T01", "D", "%", "Quantidade deve ser superior a 0."},  // rounds to 0
        {1, 0, 0, "T01", "D", "%", "Valor Unitario deve ser superior a 0."},
        {1, 1, -1, "T01", "D", "%", "ValorDescontoAcrescimo deve ser positivo"},
        {1, 1, 0, "  ", "D", "%", "Aliquota de ICMS não pode ser vazia."},
        {1, 1, 0, "T01", "X", "%", "DescontoAcrescimo deve ser \"A\"-Acrescimo, ou \"D\"-Desconto"},
        {1, 1, 0, "T01", "D", "#", "TipoDescontoAcrescimo deve ser \"%\"-Porcentagem, ou \"$\"-Valor"},
        {1, 1, 0, "99", "D", "%", "Aliquota não encontrada: 99"},
    };
    // Each case breaks one rule and keeps the other arguments valid. The quantity is checked after
    // rounding, which is why 0.0001 gets the message for zero. A blank rate and an unknown rate
    // have separate messages.
    for (const auto& k : casos) {
        EXPECT_EQ(Erro([&] { ecf.VendeItem("1", "X", k.aliquota, k.qtd, k.preco, k.desconto, "UN", k.tipo, k.da); }),
                  k.mensagem);
    }
    EXPECT_EQ(eventos, 0);
    EXPECT_EQ(rec->Conta("VendeItem"), 0);
    // The argument errors are of the invalid-command kind.
    EXPECT_FALSE(Erro<EBrioECFCMDInvalido>([&] { ecf.VendeItem("1", "X", "T01", 0, 1); }).empty());
}

// ---- Subtotal, footer message and closing --------------------------------------

TEST_F(BrioECFComponente, SubtotalizaKeepsTheFooterMessageForTheClosing) {
    std::string antesMsg, depoisMsg;
    ecf.OnAntesSubtotalizaCupom = [&](double, const std::string& m) { antesMsg = m; };
    ecf.OnDepoisSubtotalizaCupom = [&](double, const std::string& m) { depoisMsg = m; };
    // Pre-sale mode is switched on so that the check after the subtotal can show SubtotalizaCupom
    // switching it off.
    rec->SetModoPreVenda(true);

    // The discount is rounded to two decimals, -2.504 giving -2,5. In the message the bar and the
    // CR LF pair each become one line feed, but the before event still sees the text as given.
    ecf.SubtotalizaCupom(-2.504, "A|B\r\nC");

    const auto& c = rec->Ultima("SubtotalizaCupom");
    EXPECT_EQ(c.Args, (std::vector<std::string>{"-2,5", "A\nB\nC"}));
    EXPECT_EQ(c.ComandoLOG, "SubtotalizaCupom( -2,5 , A\nB\nC )");
    EXPECT_EQ(antesMsg, "A|B\r\nC");
    EXPECT_EQ(depoisMsg, "A\nB\nC");
    EXPECT_FALSE(rec->ModoPreVenda());

    ecf.FechaCupom();
    // Closing without a text falls back on the message kept by the subtotal and ends it with a
    // line feed.
    EXPECT_EQ(rec->Ultima("FechaCupom").Args[0], "A\nB\nC\n");
    // The message lives for one coupon only.
    ecf.FechaCupom("");
    EXPECT_EQ(rec->Ultima("FechaCupom").Args[0], "");
}

TEST_F(BrioECFComponente, CancelaCupomDropsTheKeptMessageAndTheBuyer) {
    int depois = 0;
    ecf.OnDepoisCancelaCupom = [&](TBrioECFComponenteBase* s) { depois += s == &ecf; };
    ecf.AbreCupom("123.456.789-09", "Ana");
    ecf.SubtotalizaCupom(0, "Volte sempre");
    ecf.CancelaCupom();
    EXPECT_EQ(rec->Ultima("CancelaCupom").ComandoLOG, "CancelaCupom");
    EXPECT_EQ(depois, 1);
    EXPECT_FALSE(ecf.Consumidor().Atribuido());
    // Closing serves as a probe here: a message or buyer left over from the cancelled coupon would
    // show up in the driver's argument.
    ecf.FechaCupom();
    EXPECT_EQ(rec->Ultima("FechaCupom").Args[0], "");
}

TEST_F(BrioECFComponente, FechaCupomComposesMD5MessageAndBuyerInOrder) {
    // The footer is built in a fixed order: the MD5 line, the closing text, then the buyer lines,
    // with a line feed after each part.
    ecf.InfoRodapeCupom().SetMD5("abc");
    ecf.InfoRodapeCupom().PreVenda = "77";
    ecf.AbreCupom("12345678909");
    // A buyer already marked as sent would add no lines and make the expected footer below
    // impossible, hence the hard stop.
    ASSERT_FALSE(ecf.Consumidor().Enviado());
    std::string antes, depois;
    ecf.OnAntesFechaCupom = [&](const std::string& o, int) { antes = o; };
    ecf.OnDepoisFechaCupom = [&](const std::string& o, int) { depois = o; };

    ecf.FechaCupom("Obrigado", 2);

    const std::string esperado = "MD-5:abc\nObrigado\nCPF/CNPJ consumidor: 12345678909\n";
    const auto& c = rec->Ultima("FechaCupom");
    EXPECT_EQ(c.Args, (std::vector<std::string>{esperado, "2"}));
    // The log label carries the footer text alone; the second argument, 2, reaches the driver
    // without being logged.
    EXPECT_EQ(c.ComandoLOG, "FechaCupom( " + esperado + " )");
    EXPECT_EQ(antes, esperado);
    EXPECT_EQ(depois, esperado);
    // After the closing: buyer and coupon footer cleared, the MD5 kept.
    EXPECT_FALSE(ecf.Consumidor().Atribuido());
    EXPECT_EQ(ecf.InfoRodapeCupom().PreVenda, "");
    EXPECT_EQ(ecf.InfoRodapeCupom().MD5(), "abc");
}

TEST_F(BrioECFComponente, FechaCupomBuyerLinesOnlyWhenNotSentAndNotInTheModelsFooter) {
    ecf.AbreCupom("111", "Ana", "Rua A, 1");
    ecf.FechaCupom("Obs");
    EXPECT_EQ(rec->Ultima("FechaCupom").Args[0], "Obs\nCPF/CNPJ consumidor: 111\nNome: Ana\nEndereco: Rua A, 1\n");

    ecf.AbreCupom("111", "Ana");
    // Marking the buyer as sent suppresses the buyer lines. A model that identifies the buyer in
    // its own footer, as set further down, has the same effect without the mark.
    ecf.Consumidor().SetEnviado(true);
    ecf.FechaCupom("Obs");
    EXPECT_EQ(rec->Ultima("FechaCupom").Args[0], "Obs\n");

    rec->SetIdentificaConsumidorRodape(true);
    ecf.AbreCupom("111");
    ecf.FechaCupom("Obs");
    EXPECT_EQ(rec->Ultima("FechaCupom").Args[0], "Obs\n");
}

TEST_F(BrioECFComponente, FechaCupomReflowsToTheModelsLinesAndTranslatesTags) {
    rec->SetColunas(20);
    rec->SetNumMaxLinhasRodape(3);
    rec->CodigosTags["<n>"] = "[B]";
    rec->CodigosTags["</n>"] = "[/B]";
    // With 20 columns the 26-character line splits into 20 and 6 characters. Together with the
    // first line that fills the three allowed, so "linha 4" is dropped. Translating the tags last
    // keeps the printer codes out of the width count.
    ecf.FechaCupom("<n>Volte</n>\r\n0123456789ABCDEFGHIJKLMNOP|linha 4");
    // Re-flowed into at most 3 lines of 20, then the tags translated.
    EXPECT_EQ(rec->Ultima("FechaCupom").Args[0], "[B]Volte[/B]\n0123456789ABCDEFGHIJ\nKLMNOP\n");

    // Zero lines turns the re-flow off: a bare CR and a bar still become line feeds, but no final
    // line feed is added.
    rec->SetNumMaxLinhasRodape(0);
    ecf.FechaCupom("a\rb|c");
    EXPECT_EQ(rec->Ultima("FechaCupom").Args[0], "a\nb\nc");
}

// ---- Payments and the error event ------------------------------------------------

TEST_F(BrioECFComponente, EfetuaPagamentoChecksTheFormBeforeAnyEvent) {
    int eventos = 0;
    ecf.OnAntesEfetuaPagamento = [&](auto&&...) { ++eventos; };
    // The code is trimmed before the lookup, so the message names 99 without blanks. Form 02
    // exists but is refused because the last argument asks for a linked coupon.
    EXPECT_EQ(Erro([&] { ecf.EfetuaPagamento(" 99 ", 10); }), "Forma de Pagamento: 99 inválida");
    EXPECT_EQ(Erro([&] { ecf.EfetuaPagamento("02", 10, "", true); }),
              "Forma de Pagamento: 02 \nnão permite Cupom Vinculado");
    EXPECT_EQ(eventos, 0);
    EXPECT_EQ(rec->Conta("EfetuaPagamento"), 0);

    // The amount 10.005 counts as a tie at two decimals and goes to the even 10. The line break
    // and blanks in the note collapse to single blanks, and true is recorded as -1.
    ecf.EfetuaPagamento(" 01 ", 10.005, "troco\r\n 5  ", true, 4);
    const auto& c = rec->Ultima("EfetuaPagamento");
    EXPECT_EQ(c.Args, (std::vector<std::string>{"01", "10", "troco 5", "-1", "4"}));
    EXPECT_EQ(c.ComandoLOG, "EfetuaPagamento( 01 , 10 , troco 5, -1, 4 )");
    EXPECT_EQ(eventos, 1);
    // The table was read once, through the component.
    EXPECT_EQ(rec->Conta("CarregaFormasPagamento"), 1);
}

TEST_F(BrioECFComponente, TheOperationsLabelSurvivesATableLoadedOnTheWay) {
    // The first payment finds no table loaded, and loading it sets a log label of its own. The
    // payment's label has to be back in place before the driver is called, or the log would name
    // the table load instead.
    ecf.EfetuaPagamento("03", 1);
    EXPECT_EQ(rec->Nomes(), (std::vector<std::string>{"CarregaFormasPagamento", "EfetuaPagamento"}));
    EXPECT_EQ(rec->Ultima("EfetuaPagamento").ComandoLOG, "EfetuaPagamento( 03 , 1 , , 0, 0 )");
    ecf.VendeItem("1", "X", "18", 1, 1);
    EXPECT_EQ(rec->Ultima("VendeItem").ComandoLOG, "VendeItem( 1 , X , 18 , 1 , 1 , 0 , UN , % , D , -1 )");
}

TEST_F(BrioECFComponente, TratadoTurnsAFailingPaymentIntoSuccess) {
    rec->Falhar.insert("EfetuaPagamento");
    int depois = 0, erros = 0;
    ecf.OnDepoisEfetuaPagamento = [&](auto&&...) { ++depois; };

    // Without a handler the driver's error passes unchanged.
    EXPECT_EQ(Erro([&] { ecf.EfetuaPagamento("01", 5); }), "Falha simulada: EfetuaPagamento");
    // A handler that leaves Tratado false changes nothing.
    ecf.OnErrorEfetuaPagamento = [&](bool&) { ++erros; };
    EXPECT_EQ(Erro([&] { ecf.EfetuaPagamento("01", 5); }), "Falha simulada: EfetuaPagamento");
    EXPECT_EQ(depois, 0);

    ecf.OnErrorEfetuaPagamento = [&](bool& tratado) {
        ++erros;
        tratado = true;
    };
    // With Tratado set the error is swallowed and the payment carries on as done, after event
    // included. The error count is two because the first failing call ran without a handler.
    EXPECT_NO_THROW(ecf.EfetuaPagamento("01", 5));
    EXPECT_EQ(erros, 2);
    EXPECT_EQ(depois, 1);
}

TEST_F(BrioECFComponente, AFailedClosingKeepsTheCouponState) {
    ecf.AbreCupom("111");
    ecf.SubtotalizaCupom(0, "Msg");
    rec->Falhar.insert("FechaCupom");
    int depois = 0;
    ecf.OnDepoisFechaCupom = [&](auto&&...) { ++depois; };
    // The coupon's data may be cleared only once the driver has closed it. A failed closing
    // therefore keeps buyer and message, so the retry below prints the full footer.
    EXPECT_THROW(ecf.FechaCupom(), EBrioECFErro);
    EXPECT_EQ(depois, 0);
    EXPECT_TRUE(ecf.Consumidor().Atribuido());

    rec->Falhar.clear();
    ecf.FechaCupom();
    EXPECT_EQ(rec->Ultima("FechaCupom").Args[0], "Msg\nCPF/CNPJ consumidor: 111\n");
    EXPECT_EQ(depois, 1);
}

// ---- Opening: buyer and operator ---------------------------------------------------

TEST_F(BrioECFComponente, AbreCupomBuyerCheckComesAfterTheBeforeEvent) {
    // Unlike the sale and the payment, the opening raises its before event first and checks the
    // buyer afterwards. Both refused calls therefore count here, though the driver is not reached.
    int antes = 0;
    ecf.OnAntesAbreCupom = [&](auto&&...) { ++antes; };
    EXPECT_EQ(Erro([&] { ecf.AbreCupom("", "Ana"); }), "CPF/CNPJ Não informado");
    EXPECT_EQ(Erro([&] { ecf.AbreCupom("111", "", "Rua"); }),
              "Para informar o Endereço é necessário informar o Nome");
    EXPECT_EQ(antes, 2);
    EXPECT_EQ(rec->Conta("AbreCupom"), 0);
}

TEST_F(BrioECFComponente, AbreCupomIdentifiesBuyerAndOperatorOnce) {
    std::vector<std::string> depois;
    ecf.OnDepoisAbreCupom = [&](const std::string& d, const std::string& n, const std::string& e) {
        depois = {d, n, e};
    };
    ecf.SetOperador("Ana");
    rec->Limpar();
    ecf.AbreCupom("  111 ", " José ", "", true);
    EXPECT_EQ(rec->Nomes(), (std::vector<std::string>{"IdentificaOperador", "AbreCupom"}));
    EXPECT_EQ(rec->Ultima("IdentificaOperador").Args[0], "Ana");
    // The label and the after event carry the caller's blanks and accents, while the stored buyer
    // is trimmed and converted.
    EXPECT_EQ(rec->Ultima("AbreCupom").ComandoLOG, "AbreCupom(   111 ,  José ,  )");
    EXPECT_TRUE(rec->ModoPreVenda());
    // The buyer is trimmed and passes through the printer's code page.
    EXPECT_EQ(ecf.Consumidor().Documento(), "111");
    EXPECT_EQ(ecf.Consumidor().Nome(), "Jose");
    EXPECT_EQ(depois, (std::vector<std::string>{"  111 ", " José ", ""}));

    ecf.CancelaCupom();
    rec->Limpar();
    // The operator is already identified, so a second opening does not repeat it. A new name
    // triggers the identification again, and its failure must not block the sale.
    ecf.AbreCupom();
    EXPECT_EQ(rec->Nomes(), (std::vector<std::string>{"AbreCupom"}));
    // An operator that fails to be identified does not stop the coupon.
    ecf.SetOperador("Bia");
    rec->Falhar.insert("IdentificaOperador");
    EXPECT_NO_THROW(ecf.AbreCupom());
}

TEST_F(BrioECFComponente, CancelaItemVendidoFollowsThePattern) {
    // The before event pushes n and the after event pushes -n, so the vector shows their order as
    // well as the argument.
    std::vector<int> eventos;
    ecf.OnAntesCancelaItemVendido = [&](int n) { eventos.push_back(n); };
    ecf.OnDepoisCancelaItemVendido = [&](int n) { eventos.push_back(-n); };
    ecf.CancelaItemVendido(3);
    EXPECT_EQ(rec->Ultima("CancelaItemVendido").ComandoLOG, "CancelaItemVendido( 3 )");
    EXPECT_EQ(eventos, (std::vector<int>{3, -3}));
}

// ---- Settings ----------------------------------------------------------------------

TEST_F(BrioECFComponente, SettersRefuseValuesOutsideTheirRange) {
    EXPECT_EQ(Erro([&] { ecf.SetDecimaisPreco(4); }), "Valor de DecimaisPreco deve estar entre 0-3");
    EXPECT_EQ(Erro([&] { ecf.SetDecimaisPreco(-1); }), "Valor de DecimaisPreco deve estar entre 0-3");
    EXPECT_EQ(Erro([&] { ecf.SetDecimaisQtd(5); }), "Valor de DecimaisQtd deve estar entre 0-4");
    EXPECT_EQ(Erro([&] { ecf.SetDecimaisQtd(-1); }), "Valor de DecimaisQtd deve estar entre 0-4");
    EXPECT_EQ(ecf.DecimaisPreco(), 3);
    EXPECT_EQ(ecf.DecimaisQtd(), 3);
    ecf.SetDecimaisQtd(4);
    EXPECT_EQ(ecf.DecimaisQtd(), 4);

    ecf.SetTimeOut(3);
    // TempoInicioMsg is capped by the timeout: 10 is asked for with a timeout of 3, so it reads
    // back as 3.
    ecf.SetTempoInicioMsg(10);
    EXPECT_EQ(ecf.TempoInicioMsg(), 3);
}

TEST_F(BrioECFComponente, ReadingsLabelTheLogAndRoundMoney) {
    // Money readings are rounded to two decimals with ties to even: 10.005 gives 10 and 99.999
    // gives 100.
    rec->vVendaBruta = 10.005;
    rec->vGrandeTotal = 99.999;
    EXPECT_DOUBLE_EQ(ecf.VendaBruta(), 10.0);
    EXPECT_EQ(ecf.ComandoLOG(), "VendaBruta");
    EXPECT_DOUBLE_EQ(ecf.GrandeTotal(), 100.0);

    // Inside an operation some readings keep its label, others replace it.
    ecf.SetComandoLOG("Operacao");
    // NumSerie keeps a label that is already set, so reading it midway through an operation does
    // not rename the logged command. NumCRO below does replace it.
    ecf.NumSerie();
    EXPECT_EQ(ecf.ComandoLOG(), "Operacao");
    ecf.NumCRO();
    EXPECT_EQ(ecf.ComandoLOG(), "NumCRO");

    // Writing the label forgets the last command and reply.
    rec->SetComandoEnviado("cmd");
    rec->SetRespostaComando("resp");
    ecf.SetComandoLOG("Nova");
    EXPECT_EQ(ecf.ComandoEnviado(), "");
    EXPECT_EQ(ecf.RespostaComando(), "");

    rec->vCNPJ = " 01.234 ";
    // Without the explicit length the string would end at the embedded zero character. Cliche must
    // drop that character and keep the "A" behind it.
    rec->vCliche = std::string("LOJA\0A", 6);
    EXPECT_EQ(ecf.CNPJ(), "01.234");
    EXPECT_EQ(ecf.Cliche(), "LOJAA");
}

TEST_F(BrioECFComponente, EstadoFiresOnChangeOnceAndIgnoresPaperOut) {
    std::vector<std::pair<TBrioECFEstado, TBrioECFEstado>> mudancas;
    ecf.OnChangeEstado = [&](TBrioECFEstado a, TBrioECFEstado n) { mudancas.push_back({a, n}); };
    rec->vEstado = estVenda;
    // With the paper-out simulated, reading the state or a total must still succeed. These
    // readings ignore the paper-out error while they run and then restore the flag.
    rec->SemPapel = true;
    EXPECT_EQ(ecf.Estado(), estVenda);
    EXPECT_EQ(ecf.Estado(), estVenda);
    EXPECT_NO_THROW(ecf.GrandeTotal());
    EXPECT_EQ(mudancas, (std::vector<std::pair<TBrioECFEstado, TBrioECFEstado>>{{estLivre, estVenda}}));
    // The flag is back to what it was, so a command does raise the paper-out.
    EXPECT_FALSE(ecf.IgnorarErroSemPapel());
    EXPECT_EQ(Erro<EBrioECFSemPapel>([&] { rec->TrataFimDePapel(); }), "FIM DE PAPEL");

    // A failing handler still leaves the new state stored.
    ecf.OnChangeEstado = [](TBrioECFEstado, TBrioECFEstado) { throw rtl::Exception("handler"); };
    rec->vEstado = estPagamento;
    // The handler's exception reaches the caller, but the state is stored before the handler runs.
    // Otherwise the next reading would report the same change again, which the empty list below
    // rules out.
    EXPECT_THROW(ecf.Estado(), rtl::Exception);
    mudancas.clear();
    ecf.OnChangeEstado = [&](TBrioECFEstado a, TBrioECFEstado n) { mudancas.push_back({a, n}); };
    ecf.Estado();
    EXPECT_TRUE(mudancas.empty());
}

// ---- Model switch ------------------------------------------------------------------

TEST_F(BrioECFComponente, ModelSwitchKeepsTheListedSettingsAndDropsTheRest) {
    ecf.Desativar();
    int aguarde = 0;
    ecf.SetArqLOG("briolog.txt");
    ecf.SetTimeOut(7);
    ecf.SetTempoInicioMsg(5);
    ecf.SetMsgAguarde("Espere %d");
    ecf.SetDecimaisPreco(2);
    ecf.SetReTentar(false);
    ecf.SetOnMsgAguarde([&](const std::string&) { ++aguarde; });
    ecf.SetOnErrorSemPapel([](TBrioECFComponenteBase*) {});
    ecf.SetOnChequeEstado([](TBrioECFCHQEstado, bool&) {});
    ecf.SetMsgPausaRelatorio("Pausa %d %d");
    ecf.InfoRodapeCupom().SetMD5("abc");
    ecf.InfoRodapeCupom().Placa = "ABC1234";
    ecf.Device()->SetBaud(115200);
    TBrioECFClass* antigo = ecf.ECF();

    ecf.SetModelo(ecfBematech);  // the same model: nothing happens
    EXPECT_EQ(ecf.ECF(), antigo);

    teste::UsaGravador(ecf, ecfDaruma, "Outro");
    EXPECT_EQ(ecf.Modelo(), ecfDaruma);
    EXPECT_EQ(ecf.ModeloStr(), "Outro");
    EXPECT_EQ(ecf.ArqLOG(), "briolog.txt");
    EXPECT_EQ(ecf.TimeOut(), 7);
    EXPECT_EQ(ecf.TempoInicioMsg(), 5);
    EXPECT_EQ(ecf.MsgAguarde(), "Espere %d");
    EXPECT_EQ(ecf.DecimaisPreco(), 2);
    EXPECT_FALSE(ecf.ReTentar());
    ASSERT_TRUE(ecf.OnMsgAguarde());
    ecf.OnMsgAguarde()("x");
    EXPECT_EQ(aguarde, 1);
    // The wait-message handler moves to the new driver while the paper-out and cheque handlers do
    // not. A program that needs those two has to assign them again after a switch.
    EXPECT_FALSE(ecf.OnErrorSemPapel());
    EXPECT_FALSE(ecf.OnChequeEstado());
    EXPECT_EQ(ecf.MsgPausaRelatorio(), "Destaque a %dª via, <ENTER> proxima, %d seg.");
    EXPECT_EQ(ecf.InfoRodapeCupom().MD5(), "abc");
    EXPECT_EQ(ecf.InfoRodapeCupom().Placa, "");
    // The new driver reset the line settings; the port stays.
    EXPECT_EQ(ecf.Device()->Baud(), 9600);
    EXPECT_EQ(ecf.Porta(), "COM2");
}

TEST_F(BrioECFComponente, ModelSwitchRefusals) {
    EXPECT_EQ(Erro([&] { ecf.SetModelo(ecfDaruma); }), "Não é possível mudar o Modelo com o ECF Ativo");
    ecf.Desativar();
    EXPECT_EQ(Erro([&] { ecf.SetModelo(ecfECFVirtual); }), "BrioECF.ECFVirtual não foi atribuido");
    // A model whose driver is not in this build is refused and the driver stays usable.
    TBrioECFClass* antigo = ecf.ECF();
    // Availability is checked before the current driver is given up, so both the pointer and the
    // model stay as they were.
    EXPECT_EQ(Erro([&] { ecf.SetModelo(ecfSchalter); }), "Driver do modelo ecfSchalter não disponível neste sistema");
    EXPECT_EQ(ecf.ECF(), antigo);
    EXPECT_EQ(ecf.Modelo(), ecfBematech);
}

TEST_F(BrioECFComponente, AFailedSwitchLeavesABaseDriver) {
    ecf.Desativar();
    TBrioECF::RegistraDriver(ecfEpson, [](TBrioECF*) -> std::unique_ptr<TBrioECFClass> {
        throw EBrioECFErro("driver sem biblioteca");
    });
    // Here the factory itself fails, once the old driver has been given up. The component must
    // then fall back to a base driver with model ecfNenhum rather than hold a null pointer.
    EXPECT_EQ(Erro([&] { ecf.SetModelo(ecfEpson); }), "driver sem biblioteca");
    TBrioECF::RegistraDriver(ecfEpson, {});
    ASSERT_NE(ecf.ECF(), nullptr);
    EXPECT_EQ(ecf.Modelo(), ecfNenhum);
    EXPECT_EQ(ecf.ModeloStr(), "Não Definido");
    // The caller sets the model again.
    teste::UsaGravador(ecf, ecfBematech);
    EXPECT_EQ(ecf.ModeloStr(), "Gravador");
}

// A virtual printer lends its own driver, which the component never frees.
class TVirtualDeTeste : public TBrioECFVirtual {
public:
    explicit TVirtualDeTeste(TBrioECF& ecf) : Driver(&ecf, "Virtual") {}
    TBrioECFClass* ECFClass() override { return &Driver; }
    void SetDevice(device::TBrioDevice* d) override { Device = d; }
    TRecordingECF Driver;
    device::TBrioDevice* Device = nullptr;
};

TEST_F(BrioECFComponente, TheVirtualPrinterLendsItsDriver) {
    ecf.Desativar();
    // Being local, this object is destroyed before the fixture's ecf. The model has to move away
    // and the virtual printer has to be detached before the test ends, or the component would keep
    // a dangling pointer.
    TVirtualDeTeste virtual_(ecf);
    ecf.SetECFVirtual(&virtual_);
    ecf.SetPorta("");
    ecf.SetModelo(ecfECFVirtual);
    EXPECT_EQ(ecf.ECF(), &virtual_.Driver);
    EXPECT_EQ(virtual_.Device, ecf.Device());
    EXPECT_EQ(Erro([&] { ecf.Ativar(); }), "Porta não definida");
    ecf.SetPorta("COM1");
    ecf.Ativar();
    ecf.Desativar();
    ecf.SetModelo(ecfBematech);
    EXPECT_EQ(virtual_.Driver.ModeloStr(), "Virtual");  // still alive
    ecf.SetECFVirtual(nullptr);
}

TEST_F(BrioECFComponente, TheSwitchBuildsTheNonFiscalAndTheBaseDrivers) {
    ecf.Desativar();
    ecf.SetModelo(ecfNaoFiscal);
    EXPECT_NE(dynamic_cast<TBrioECFNaoFiscal*>(ecf.ECF()), nullptr);
    EXPECT_EQ(ecf.ModeloStr(), "NaoFiscal");
    ecf.SetModelo(ecfNenhum);
    EXPECT_EQ(ecf.ModeloStr(), "Não Definido");
    EXPECT_EQ(Erro([&] { ecf.Ativar(); }), "Modelo não definido");
    // The base driver implements no document.
    EXPECT_THAT(Erro<EBrioECFCMDInvalido>([&] { ecf.ECF()->AbreCupom(); }),
                ::testing::HasSubstr("AbreCupom"));
}

// ---- Activation ------------------------------------------------------------------

TEST_F(BrioECFComponente, ASearchThatFindsNoPrinterFailsTheActivation) {
    ecf.Desativar();
    // The port map is shared by the whole class, so it is restored right after the call and before
    // the expectations. Erro catches the expected error, which lets the restoring line run.
    device::TBrioDevice::LimparMapaPortas(false);  // a machine without serial ports
    ecf.SetPorta("Procurar");
    rec->Limpar();
    const std::string erro = Erro<EBrioECFSemResposta>([&] { ecf.Ativar(); });
    device::TBrioDevice::LimparMapaPortas(true);
    EXPECT_EQ(erro, "Impressora Gravador não encontrada em nenhuma porta serial");
    EXPECT_FALSE(ecf.Ativo());
    EXPECT_EQ(ecf.Porta(), "Procurar");
    // The driver is not started when the search fails, and Porta keeps the word "Procurar", so a
    // later activation searches again.
    EXPECT_EQ(rec->Conta("Ativar"), 0);
}

TEST_F(BrioECFComponente, ActivationReadsTheStateAndIdentifiesTheOperatorOnce) {
    ecf.Desativar();
    EXPECT_FALSE(ecf.Ativo());
    EXPECT_EQ(rec->Nomes(), (std::vector<std::string>{"Desativar"}));
    // Searched for rather than compared whole, because the label has other text ahead of the name.
    EXPECT_NE(rec->Ultima("Desativar").ComandoLOG.find(" Desativar"), std::string::npos);

    ecf.SetOperador("Caixa 1");
    rec->Limpar();
    ecf.Ativar();
    ecf.Ativar();  // already active: nothing
    EXPECT_TRUE(ecf.Ativo());
    EXPECT_EQ(rec->Nomes(), (std::vector<std::string>{"Ativar", "IdentificaOperador"}));
    EXPECT_EQ(rec->Leituras["Estado"], 1);
    EXPECT_EQ(ecf.Operador(), "Caixa 1");

    // A failing activation leaves the component inactive.
    ecf.Desativar();
    rec->Falhar.insert("Ativar");
    EXPECT_THROW(ecf.Ativar(), EBrioECFErro);
    EXPECT_FALSE(ecf.Ativo());
}

}  // namespace

namespace {

class TAssinadorDeTeste : public ecf::TBrioEADAssinador {
public:
    std::string AssinarArquivoComEAD(const std::string&, bool) override { return "EAD"; }
};

// The component drops its signer when the signer goes first.
TEST(BrioECFEAD, ASignerDestroyedFirstIsDropped) {
    // Two components share one signer, so it must keep track of more than one. Declared outside
    // the inner scope, they outlive it and must read null afterwards.
    TBrioECF a, b;
    {
        TAssinadorDeTeste ead;
        a.SetEAD(&ead);
        b.SetEAD(&ead);
        EXPECT_EQ(a.EAD(), &ead);
        b.SetEAD(nullptr);
        b.SetEAD(&ead);
    }
    EXPECT_EQ(a.EAD(), nullptr);
    EXPECT_EQ(b.EAD(), nullptr);
    // And a signer that outlives the component forgets it.
    TAssinadorDeTeste ead2;
    {
        // No expectation follows. The component goes first here, and the signer's destructor at
        // the end of the test would touch a dead object if it still referred to c.
        TBrioECF c;
        c.SetEAD(&ead2);
    }
}

}  // namespace
