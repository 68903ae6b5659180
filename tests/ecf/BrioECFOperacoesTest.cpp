// The component's operations beyond the fiscal coupon, over the test driver on
// a pty printer: the arguments as the driver and the events get them, the log
// labels, the checks that stop before any event, and the error events.
#include <gtest/gtest.h>

#include <memory>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "ecf/BrioECF.h"
#include "platform/crypto/Digest.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/SysUtils.h"
#include "tests/ecf/BrioECFOperacoesDriver.h"
#include "tests/ecf/BrioECFTestDriver.h"

using namespace ecf;
using ecftest::Mensagem;

namespace {

using Args = std::vector<std::string>;

// Gives every test a fresh component already activated on a pty printer, with a recording driver
// behind it. A test calls an operation through ecf, then reads what the driver received from drv
// (arguments as text and the log label in force), while the event handlers it binds append to
// eventos in firing order. Comparing the two shows what the component changes before the driver,
// what it shows the events, and which checks stop a call before either. Tests that count driver
// calls clear drv.Chamadas first, because the record keeps growing across calls.
class Operacoes : public ::testing::Test {
protected:
    ecftest::ComponenteNoPty ecf;
    // Has to stay below ecf: members are initialized in declaration order, and Driver() reaches
    // into the active component for the driver it created.
    ecftest::DriverOperacoes& drv = ecf.Driver();
    std::vector<std::string> eventos;
};

}  // namespace

// ---------------------------------------------------------------- withdrawals and supplies

TEST_F(Operacoes, SangriaArredondaEGravaALinhaNoLog) {
    // The event before the operation already sees the final values: the rounded amount and the
    // default names, not the empty strings the caller passed.
    ecf->OnAntesSangria = [&](double v, const std::string& obs, const std::string& cnf, const std::string& fpg) {
        eventos.push_back("antes " + rtl::FloatToStr(v) + "|" + obs + "|" + cnf + "|" + fpg);
    };
    ecf->OnDepoisSangria = [&](double v, const std::string&, const std::string&, const std::string&) {
        eventos.push_back("depois " + rtl::FloatToStr(v));
    };
    // 10.004 is rounded to two decimals, 10.00, which FloatToStr writes as "10". The empty receipt
    // and payment names become SANGRIA and DINHEIRO, while the empty observation stays empty.
    ecf->Sangria(10.004, "", "", "", 0);

    const auto c = drv.Ultima("Sangria");
    // The fifth argument, the bitmap number, reaches the driver but is left out of the label
    // checked next.
    EXPECT_EQ(c.Args, (Args{"10", "", "SANGRIA", "DINHEIRO", "0"}));
    EXPECT_EQ(c.ComandoLOG, "Sangria( 10, , SANGRIA, DINHEIRO )");
    EXPECT_EQ(eventos, (std::vector<std::string>{"antes 10||SANGRIA|DINHEIRO", "depois 10"}));
    // The label goes into the printer log ahead of the command that carries it out.
    const std::string log = ecf.Log();
    // The leading space and the CRLF pin the label as the whole tail of its log line, so a longer
    // label that merely contains this text would not match.
    const size_t rotulo = log.find(" Sangria( 10, , SANGRIA, DINHEIRO )\r\n");
    ASSERT_NE(rotulo, std::string::npos) << log;
    // The search starts at the label's position, so it only passes when the command comes after
    // it. The test driver builds the command from the rounded value, hence "SANGRIA 10", and the
    // log shows its final CR as [CR].
    EXPECT_NE(log.find("TX -> SANGRIA 10[CR]", rotulo), std::string::npos) << log;
}

TEST_F(Operacoes, SuprimentoComSeusPadroesEArredondamentoParaOPar) {
    // A half cent goes to the even digit: 2.345 becomes 2,34 because 4 is even, while 2.355 below
    // becomes 2,36 because 5 is odd. Text uses the decimal comma, and the observation loses its
    // trailing spaces.
    ecf->Suprimento(2.345, "troco  ", "", "", 1);
    EXPECT_EQ(drv.Ultima("Suprimento").Args, (Args{"2,34", "troco", "SUPRIMENTO", "DINHEIRO", "1"}));
    EXPECT_EQ(drv.Ultima("Suprimento").ComandoLOG, "Suprimento( 2,34, troco, SUPRIMENTO, DINHEIRO )");
    // Names given by the caller replace the defaults, and the omitted last argument reaches the
    // driver as 0.
    ecf->Suprimento(2.355, "", "TROCO", "CHEQUE");
    EXPECT_EQ(drv.Ultima("Suprimento").Args, (Args{"2,36", "", "TROCO", "CHEQUE", "0"}));
}

// ---------------------------------------------------------------- non-fiscal receipt steps

TEST_F(Operacoes, ItemNaoFiscalProcuraOCodigoAparado) {
    // The code is trimmed before the lookup and is passed on trimmed. 5.005 is 500.5 cents, which
    // goes to the even 500 and so prints as "5".
    ecf->RegistraItemNaoFiscal(" 01 ", 5.005, "x  ");
    const auto c = drv.Ultima("RegistraItemNaoFiscal");
    EXPECT_EQ(c.Args, (Args{"01", "5", "x"}));
    EXPECT_EQ(c.ComandoLOG, "RegistraItemNaoFiscal( 01 , 5 , x )");

    // Emptying the record here lets the final check prove that the unknown code never reached the
    // driver; the error text also shows the code trimmed.
    drv.Chamadas.clear();
    EXPECT_EQ(Mensagem([&] { ecf->RegistraItemNaoFiscal(" 09 ", 1); }), "Comprovante não fiscal: 09 inválido");
    EXPECT_TRUE(drv.Chamadas.empty());
}

TEST_F(Operacoes, SubtotalGuardaAMensagemQueOFechamentoUsa) {
    // The event receives the message as the caller wrote it, with the pipe, whereas the driver
    // receives the pipe turned into a line feed.
    ecf->OnDepoisSubtotalizaNaoFiscal = [&](double, const std::string& msg) { eventos.push_back(msg); };
    ecf->SubtotalizaNaoFiscal(0, "A|B");
    EXPECT_EQ(drv.Ultima("SubtotalizaNaoFiscal").Args, (Args{"0", "A\nB"}));
    EXPECT_EQ(eventos, (std::vector<std::string>{"A|B"}));

    // This second message replaces "A|B" as the one kept for closing. The rounding is also to even
    // for negative amounts: -100.5 cents becomes -100, written "-1".
    ecf->SubtotalizaNaoFiscal(-1.005, "Obrigado");
    EXPECT_EQ(drv.Ultima("SubtotalizaNaoFiscal").ComandoLOG, "SubtotalizaNaoFiscal( -1 , Obrigado )");
    ecf->OnDepoisFechaNaoFiscal = [&](const std::string& obs, int) { eventos.push_back("fechou " + obs); };
    // With an empty observation the closing takes the kept message, and the driver, the label and
    // the event after closing all get it as if the caller had passed it.
    ecf->FechaNaoFiscal("", 0);
    EXPECT_EQ(drv.Ultima("FechaNaoFiscal").Args, (Args{"Obrigado", "0"}));
    EXPECT_EQ(drv.Ultima("FechaNaoFiscal").ComandoLOG, "FechaNaoFiscal( Obrigado )");
    EXPECT_EQ(eventos.back(), "fechou Obrigado");
    // The kept message is gone: the next receipt closes without it.
    ecf->FechaNaoFiscal("", 0);
    EXPECT_EQ(drv.Ultima("FechaNaoFiscal").Args, (Args{"", "0"}));
    // An observation of its own: lines unified, tags translated, accents stripped for the printer.
    ecf->FechaNaoFiscal("Volte|Sempre\r\n<n>Ação</n>  ", 2);
    EXPECT_EQ(drv.Ultima("FechaNaoFiscal").Args, (Args{"Volte\nSempre\nAcao", "2"}));
    // The event gets the text halfway through the conversion: pipe and CRLF already unified to
    // line feeds and trailing spaces gone, but tags and accents still there. Only the driver's
    // copy goes on to be translated and stripped.
    EXPECT_EQ(eventos.back(), "fechou Volte\nSempre\n<n>Ação</n>");
}

TEST_F(Operacoes, PagamentoNaoFiscalConfereAForma) {
    ecf->FormasPagamento();  // 02 CHEQUE takes no linked receipt
    ecf->OnAntesEfetuaPagamentoNaoFiscal = [&](const std::string& cod, double v, const std::string& obs, bool) {
        eventos.push_back(cod + "|" + rtl::FloatToStr(v) + "|" + obs);
    };
    // Line breaks in a payment observation are removed, not unified, so "a\r\nb  " becomes "ab",
    // unlike the closing text, which keeps its lines. 10.005 is 1000.5 cents and goes to the even
    // 1000, giving "10".
    ecf->EfetuaPagamentoNaoFiscal(" 01 ", 10.005, "a\r\nb  ", false);
    EXPECT_EQ(drv.Ultima("EfetuaPagamentoNaoFiscal").Args, (Args{"01", "10", "ab", "0"}));
    EXPECT_EQ(drv.Ultima("EfetuaPagamentoNaoFiscal").ComandoLOG, "EfetuaPagamentoNaoFiscal( 01 , 10 , ab, 0 )");
    EXPECT_EQ(eventos, (std::vector<std::string>{"01|10|ab"}));

    drv.Chamadas.clear();
    EXPECT_EQ(Mensagem([&] { ecf->EfetuaPagamentoNaoFiscal("07", 1); }), "Forma de Pagamento: 07 inválida");
    // Code 02 exists, so this passes the first check and fails only because the last argument asks
    // for a linked receipt, which that payment form does not allow.
    EXPECT_EQ(Mensagem([&] { ecf->EfetuaPagamentoNaoFiscal("02", 1, "", true); }),
              "Forma de Pagamento: 02 \nnão permite Cupom Vinculado");
    EXPECT_TRUE(drv.Chamadas.empty());
    // The handler is still bound, so a count still at one shows that both refusals happened before
    // the event as well as before the driver.
    EXPECT_EQ(eventos.size(), 1u);
}

TEST_F(Operacoes, AberturaNaoFiscalPassaOsTextosComoVieram) {
    // Nothing is trimmed here, unlike the item and payment codes: " 123 " keeps its spaces, which
    // is why the label shows two spaces after the parenthesis.
    ecf->AbreNaoFiscal(" 123 ", "Ana", "");
    EXPECT_EQ(drv.Ultima("AbreNaoFiscal").Args, (Args{" 123 ", "Ana", ""}));
    EXPECT_EQ(drv.Ultima("AbreNaoFiscal").ComandoLOG, "AbreNaoFiscal(  123 ,Ana, )");
}

// Every operation with an error event: a driver failure reaches OnError<Op>;
// handled, the operation ends normally and fires OnDepois<Op>; not handled,
// the driver's own exception goes on and OnDepois<Op> stays silent.
struct OperacaoComEventos {
    const char* Nome;                     // the driver operation that fails
    std::function<void(TBrioECF&)> Liga;  // binds OnError<Op> and OnDepois<Op>
    std::function<void(TBrioECF&)> Executa;
};

TEST_F(Operacoes, FalhaDoDriverPassaPeloEventoDeErro) {
    // Captured by reference in the error handler, so changing this flag switches the same bound
    // handler between refusing and handling the failure.
    bool tratar = false;
    auto erro = [&](bool& Tratado) {
        eventos.push_back("erro");
        Tratado = tratar;
    };
    // Serves the events whose only parameter is the component. Those with other signatures need a
    // lambda of their own in the table, but each records the same "depois".
    auto depois = [&](TBrioECFComponenteBase*) { eventos.push_back("depois"); };
    const std::vector<OperacaoComEventos> casos = {
        {"Sangria",
         [&](TBrioECF& e) {
             e.OnErrorSangria = erro;
             e.OnDepoisSangria = [&](double, const std::string&, const std::string&, const std::string&) {
                 eventos.push_back("depois");
             };
         },
         [](TBrioECF& e) { e.Sangria(1); }},
        {"Suprimento",
         [&](TBrioECF& e) {
             e.OnErrorSuprimento = erro;
             e.OnDepoisSuprimento = [&](double, const std::string&, const std::string&, const std::string&) {
                 eventos.push_back("depois");
             };
         },
         [](TBrioECF& e) { e.Suprimento(1); }},
        {"AbreNaoFiscal",
         [&](TBrioECF& e) {
             e.OnErrorAbreNaoFiscal = erro;
             e.OnDepoisAbreNaoFiscal = [&](const std::string&, const std::string&, const std::string&) {
                 eventos.push_back("depois");
             };
         },
         [](TBrioECF& e) { e.AbreNaoFiscal(); }},
        {"SubtotalizaNaoFiscal",
         [&](TBrioECF& e) {
             e.OnErrorSubtotalizaNaoFiscal = erro;
             e.OnDepoisSubtotalizaNaoFiscal = [&](double, const std::string&) { eventos.push_back("depois"); };
         },
         [](TBrioECF& e) { e.SubtotalizaNaoFiscal(0, "x"); }},
        {"FechaNaoFiscal",
         [&](TBrioECF& e) {
             e.OnErrorFechaNaoFiscal = erro;
             e.OnDepoisFechaNaoFiscal = [&](const std::string&, int) { eventos.push_back("depois"); };
         },
         [](TBrioECF& e) { e.FechaNaoFiscal("x"); }},
        {"CancelaNaoFiscal",
         [&](TBrioECF& e) {
             e.OnErrorCancelaNaoFiscal = erro;
             e.OnDepoisCancelaNaoFiscal = depois;
         },
         [](TBrioECF& e) { e.CancelaNaoFiscal(); }},
        {"LeituraX",
         [&](TBrioECF& e) {
             e.OnErrorLeituraX = erro;
             e.OnDepoisLeituraX = depois;
         },
         [](TBrioECF& e) { e.LeituraX(); }},
        {"AbreRelatorioGerencial",
         [&](TBrioECF& e) {
             // This error event also carries the report index, so it is wrapped to check that the
             // 4 given to the operation arrives, before handing over to the common handler.
             e.OnErrorAbreRelatorioGerencial = [&](bool& T, int i) {
                 EXPECT_EQ(i, 4);
                 erro(T);
             };
             e.OnDepoisAbreRelatorioGerencial = [&](int) { eventos.push_back("depois"); };
         },
         [](TBrioECF& e) { e.AbreRelatorioGerencial(4); }},
        {"AbreCupomVinculado",
         [&](TBrioECF& e) {
             e.OnErrorAbreCupomVinculado = erro;
             e.OnDepoisAbreCupomVinculado = depois;
         },
         [](TBrioECF& e) { e.AbreCupomVinculado("12", "01", 5); }},
        {"FechaRelatorio",
         [&](TBrioECF& e) {
             e.OnErrorFechaRelatorio = erro;
             e.OnDepoisFechaRelatorio = depois;
         },
         [](TBrioECF& e) { e.FechaRelatorio(); }},
    };
    // Each operation runs twice against the same failure: first unhandled, where the exception
    // must come out, then handled, where the call must return normally.
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.Nome);
        // Assigning a one-name list drops the previous case's name, so only this operation fails.
        // The name must be the one the driver records, since it also forms the expected message.
        drv.Falhar = {caso.Nome};
        caso.Liga(ecf.Ecf);
        tratar = false;
        eventos.clear();
        // Catching by hand checks both the exception type and its message. ADD_FAILURE records a
        // failure without leaving the loop, so the remaining cases still run.
        try {
            caso.Executa(ecf.Ecf);
            ADD_FAILURE() << "sem exceção";
        } catch (const EBrioECFErro& e) {
            EXPECT_EQ(e.Message(), std::string("Falha simulada: ") + caso.Nome);
        }
        EXPECT_EQ(eventos, (std::vector<std::string>{"erro"}));
        tratar = true;
        eventos.clear();
        // The driver is still set to fail here; what keeps the call from throwing is only the
        // handler setting Tratado to true.
        EXPECT_NO_THROW(caso.Executa(ecf.Ecf));
        EXPECT_EQ(eventos, (std::vector<std::string>{"erro", "depois"}));
    }
}

TEST_F(Operacoes, EstornoDeVinculadosUsaOsEventosDoCancelamento) {
    ecf->OnAntesCancelaNaoFiscal = [&](TBrioECFComponenteBase*) { eventos.push_back("antes"); };
    ecf->OnDepoisCancelaNaoFiscal = [&](TBrioECFComponenteBase*) { eventos.push_back("depois"); };
    // This is the count the driver returns, and the component must hand it back unchanged when
    // nothing fails.
    drv.vEstornaCCD = 2;
    EXPECT_EQ(ecf->EstornaCCD(false), 2);
    EXPECT_EQ(drv.Ultima("EstornaCCD").ComandoLOG, "EstornaCCD( 0 )");
    drv.Falhar = {"EstornaCCD"};
    ecf->OnErrorCancelaNaoFiscal = [](bool& Tratado) { Tratado = true; };
    // A handled failure returns 0 instead of the driver's 2. In labels a boolean is written as a
    // number: true is -1, false is 0.
    EXPECT_EQ(ecf->EstornaCCD(true), 0);
    EXPECT_EQ(drv.Ultima("EstornaCCD").ComandoLOG, "EstornaCCD( -1 )");
    // The second pair comes from the failing call: once the failure is handled, the event after
    // the operation fires as on success.
    EXPECT_EQ(eventos, (std::vector<std::string>{"antes", "depois", "antes", "depois"}));
}

TEST_F(Operacoes, GavetaComSinalInvertido) {
    drv.vGavetaAberta = false;
    EXPECT_FALSE(ecf->GavetaAberta());
    EXPECT_EQ(ecf->ComandoLOG(), "GavetaAberta");
    // From here the component returns the opposite of what the driver reads: a driver reading of
    // false gives true, and true gives false.
    ecf->GavetaSinalInvertido = true;
    EXPECT_TRUE(ecf->GavetaAberta());
    drv.vGavetaAberta = true;
    EXPECT_FALSE(ecf->GavetaAberta());
    ecf->AbreGaveta();
    EXPECT_EQ(drv.Ultima("AbreGaveta").ComandoLOG, "AbreGaveta");
}

// ---------------------------------------------------------------- readings and memory files

TEST_F(Operacoes, MemoriaFiscalEmArquivoGuardaORotuloEGravaEmAnsi) {
    drv.vLinhasLeitura = {"LEITURA DA MEMÓRIA FISCAL", "Redução 1"};
    const std::string arq = ecf.Pasta.File("mf.txt");
    // The file overload sets a label with the path and then obtains the lines through the driver's
    // lines method. The label must survive that step, so the driver still sees the path and not
    // the word "Linhas".
    ecf->LeituraMemoriaFiscalSerial(1, 10, arq, false);
    EXPECT_EQ(drv.Ultima("LeituraMemoriaFiscalSerial").ComandoLOG,
              "LeituraMemoriaFiscalSerial( 1 , 10 , " + arq + " ,0 )");
    // The text is UTF-8 in memory but single-byte in the file: Ó is written as D3, ç as E7 and ã
    // as E3, and each line ends with CRLF.
    EXPECT_EQ(rtl::ReadFileBytes(arq), "LEITURA DA MEM\xD3RIA FISCAL\r\nRedu\xE7\xE3o 1\r\n");

    // Called directly, the lines overload writes its own label.
    rtl::TStringList linhas;
    ecf->LeituraMemoriaFiscalSerial(2, 3, linhas, true);
    EXPECT_EQ(drv.Ultima("LeituraMemoriaFiscalSerial").ComandoLOG, "LeituraMemoriaFiscalSerial( 2 , 3 , Linhas ,-1 )");
    EXPECT_EQ(linhas.Count(), 2);

    ecf->LeituraMemoriaFiscal(1, 10, true);
    EXPECT_EQ(drv.Ultima("LeituraMemoriaFiscal").ComandoLOG, "LeituraMemoriaFiscal( 1 , 10 ,-1 )");
}

TEST_F(Operacoes, LeituraXEmArquivoFicaComORotuloDasLinhas) {
    drv.vLinhasLeitura = {"LEITURA X"};
    const std::string arq = ecf.Pasta.File("x.txt");
    // Unlike the fiscal memory reading, the file overload here leaves the driver with the label of
    // the lines overload, so the path does not appear in it.
    ecf->LeituraXSerial(arq);
    EXPECT_EQ(drv.Ultima("LeituraXSerial").ComandoLOG, "LeituraXSerial( Linhas )");
    EXPECT_EQ(rtl::ReadFileBytes(arq), "LEITURA X\r\n");
}

TEST_F(Operacoes, MemoriaDeFitaDetalheSoEmModeloMFD) {
    const std::string arq = ecf.Pasta.File("mfd.txt");
    // The driver starts as a non-MFD model, and the name in the message is the one it was
    // constructed with.
    EXPECT_EQ(Mensagem([&] { ecf->LeituraMFDSerial(1, 5, arq); }), "ECF TesteECF não é MFD");
    EXPECT_EQ(Mensagem([&] { ecf->ArquivoMFD_Binario_DLL("mfd.bin", 0, 0); }), "ECF TesteECF não é MFD");
    // The model check comes before any output, so a refused reading leaves neither a file nor a
    // recorded driver call behind.
    EXPECT_FALSE(rtl::FileExists(arq));
    EXPECT_TRUE(drv.Chamadas.empty());

    drv.SetMFD(true);
    drv.vLinhasLeitura = {"COO 1"};
    ecf->LeituraMFDSerial(1, 5, arq);
    // The space after the closing parenthesis is part of the label; the comparison is exact, so it
    // must be kept.
    EXPECT_EQ(drv.Ultima("LeituraMFDSerial").ComandoLOG, "LeituraMFDSerial( 1 , 5 , " + arq + " ) ");
    EXPECT_EQ(rtl::ReadFileBytes(arq), "COO 1\r\n");
    // Real dates select the by-date kind of download, and the dates go to the driver as day, month
    // and year without separators.
    ecf->ArquivoMFD_Binario_DLL("mfd.bin", rtl::EncodeDate(2016, 3, 1), rtl::EncodeDate(2016, 3, 31));
    const auto c = drv.Ultima("ArquivoMFD_Binario_DLL");
    EXPECT_EQ(c.Args, (Args{std::to_string(static_cast<int>(tdmfdData)), "mfd.bin", "01032016", "31032016"}));
    EXPECT_EQ(c.ComandoLOG, "ArquivoMFD_Binario_DLL( mfd.bin, 01032016, 31032016 ) ");
    // Without dates, the whole memory.
    ecf->ArquivoMFD_Binario_DLL("mfd.bin", 0, 0);
    // A zero date still goes through the same formatting, and day zero of TDateTime is 30/12/1899,
    // hence "30121899". The kind of download, not this text, tells the driver to take everything.
    EXPECT_EQ(drv.Ultima("ArquivoMFD_Binario_DLL").Args,
              (Args{std::to_string(static_cast<int>(tdmfdTotal)), "mfd.bin", "30121899", "30121899"}));
}

TEST_F(Operacoes, ReducaoZLeOEstadoDepoisTambemQuandoFalha) {
    ecf->OnAntesReducaoZ = [&](TBrioECFComponenteBase*) { eventos.push_back("antes"); };
    ecf->OnDepoisReducaoZ = [&](TBrioECFComponenteBase*) { eventos.push_back("depois"); };
    const rtl::TDateTime quando = rtl::EncodeDateTime(2026, 12, 16, 23, 5, 9, 0);
    // Cleared so that the size counts the state readings of this one call only.
    drv.TimeOutAoLerEstado.clear();
    ecf->ReducaoZ(quando);
    EXPECT_EQ(drv.Ultima("ReducaoZ").ComandoLOG, "ReducaoZ( 16/12/2026 23:05:09 )");
    EXPECT_EQ(drv.TimeOutAoLerEstado.size(), 2u);
    EXPECT_EQ(eventos, (std::vector<std::string>{"antes", "depois"}));

    drv.Falhar = {"ReducaoZ"};
    drv.TimeOutAoLerEstado.clear();
    eventos.clear();
    EXPECT_EQ(Mensagem([&] { ecf->ReducaoZ(quando); }), "Falha simulada: ReducaoZ");
    // Two readings, the same as on success, so an exception from the driver does not skip any of
    // them.
    EXPECT_EQ(drv.TimeOutAoLerEstado.size(), 2u);
    // With no error handler bound the failure goes on to the caller, and the event after the
    // operation does not fire.
    EXPECT_EQ(eventos, (std::vector<std::string>{"antes"}));
}

// ---------------------------------------------------------------- tables

TEST_F(Operacoes, TabelasProcuramAparadoEGravamNaPaginaDaImpressora) {
    ecf->CarregaComprovantesNaoFiscais();
    // Blanking the label first makes sure the one checked below was set by the lookup itself and
    // not left by loading the table.
    ecf->SetComandoLOG("");
    const TBrioECFComprovanteNaoFiscal* cnf = ecf->AchaCNFIndice(" 02 ");
    ASSERT_NE(cnf, nullptr);
    EXPECT_EQ(cnf->Descricao, "SUPRIMENTO");
    EXPECT_EQ(ecf->ComandoLOG(), "AchaCNFIndice( 02 )");
    // An unknown index gives null here, not an exception, so callers must test the pointer;
    // registering an item with an unknown code throws instead.
    EXPECT_EQ(ecf->AchaCNFIndice("09"), nullptr);

    std::string descricao = "Cartão Crédito";
    // The description is passed by reference and comes back as the printer takes it, here without
    // accents. The label keeps the accents, since it holds the text as it was before the
    // conversion.
    ecf->ProgramaFormaPagamento(descricao, true, "05");
    EXPECT_EQ(descricao, "Cartao Credito");
    EXPECT_EQ(drv.Ultima("ProgramaFormaPagamento").Args, (Args{"Cartao Credito", "-1", "05"}));
    EXPECT_EQ(drv.Ultima("ProgramaFormaPagamento").ComandoLOG, "ProgramaFormaPagamento( Cartão Crédito , -1 , 05 )");
}

TEST_F(Operacoes, TabelasELeiturasNaPaginaDeCodigo850) {
    // With this page set, accents are converted both ways instead of being stripped: table and
    // reading text comes in as UTF-8, and descriptions go out as page 850 bytes.
    ecf->SetPaginaDeCodigo(850);
    drv.TabelaFormas.push_back({"04",
                                "CART\xC7"
                                "O"});  // "CARTÃO" as the printer keeps it
    drv.TabelaRG = {{"01",
                     "CONFER\xD2"
                     "NCIA"}};  // "CONFERÊNCIA"
    ecf->CarregaFormasPagamento();
    // The added form is the fourth entry, after the three the driver's table already holds.
    EXPECT_EQ(ecf->FormasPagamento()[3]->Descricao, "CARTÃO");
    ecf->CarregaRelatoriosGerenciais();
    EXPECT_EQ(ecf->RelatoriosGerenciais()[0]->Descricao, "CONFERÊNCIA");

    std::string descricao = "Cartão";
    ecf->ProgramaRelatoriosGerenciais(descricao, "02");
    // The caller's variable now holds printer bytes, ã as C6, so it should no longer be treated as
    // UTF-8 text after the call.
    EXPECT_EQ(descricao,
              "Cart\xC6"
              "o");
    EXPECT_EQ(drv.Ultima("ProgramaRelatorioGerencial").Args, (Args{"Cart\xC6"
                                                                   "o",
                                                                   "02"}));
    // The label uses the component's operation name, in the plural, while the driver records the
    // call under its own singular name, used for the lookup here.
    EXPECT_EQ(drv.Ultima("ProgramaRelatorioGerencial").ComandoLOG, "ProgramaRelatoriosGerenciais( Cartão , 02 )");

    drv.vLinhasLeitura = {
        "REDU\x80\xC7"
        "O"};  // "REDUÇÃO"
    rtl::TStringList linhas;
    ecf->LeituraXSerial(linhas);
    EXPECT_EQ(linhas.Text(), "REDUÇÃO\r\n");
}

// The operations without events: their label, then the driver.
TEST_F(Operacoes, RotulosDasOperacoesSemEventos) {
    // The table below includes operations on the detail tape memory, whose siblings refuse a model
    // that is not MFD.
    drv.SetMFD(true);
    const rtl::TDateTime ini = rtl::EncodeDate(2016, 3, 1), fim = rtl::EncodeDate(2016, 3, 31);
    // Labels are compared character by character, so uneven spacing and trailing spaces count.
    // CortaPapel leaves its argument out, and ProgramaAliquota writes 17.5 with a decimal comma.
    const struct {
        const char* Nome;
        std::function<void()> Executa;
        const char* Rotulo;
    } casos[] = {
        {"PulaLinhas", [&] { ecf->PulaLinhas(3); }, "PulaLinhas( 3 ) "},
        {"CortaPapel", [&] { ecf->CortaPapel(true); }, "CortaPapel"},
        {"ProgramaAliquota", [&] { ecf->ProgramaAliquota(17.5, 'S', "05"); }, "ProgramaAliquota( 17,5 , S , 05 )"},
        {"LerTotaisAliquota", [&] { ecf->LerTotaisAliquota(); }, "LerTotaisAliquota"},
        {"LerTotaisFormaPagamento", [&] { ecf->LerTotaisFormaPagamento(); }, "LerTotaisFormaPagamento"},
        {"LerTotaisComprovanteNaoFiscal", [&] { ecf->LerTotaisComprovanteNaoFiscal(); },
         "LerTotaisComprovanteNaoFiscal"},
        {"CarregaUnidadesMedida", [&] { ecf->CarregaUnidadesMedida(); }, "CarregaUnidadesMedida"},
        {"LeituraMemoriaFiscal", [&] { ecf->LeituraMemoriaFiscal(ini, fim); },
         "LeituraMemoriaFiscal( 01/03/2016 , 31/03/2016 ,0 )"},
        {"EspelhoMFD_DLL", [&] { ecf->EspelhoMFD_DLL(1, 5, "esp.txt"); }, "EspelhoMFD_DLL( 1 , 5 , esp.txt ) "},
        {"ArquivoMFD_DLL", [&] { ecf->ArquivoMFD_DLL(ini, fim, "arq.txt"); },
         "ArquivoMFD_DLL( 01/03/2016 , 31/03/2016 , arq.txt ) "},
        {"AbreGaveta", [&] { ecf->AbreGaveta(); }, "AbreGaveta"},
    };
    for (const auto& c : casos) {
        c.Executa();
        EXPECT_EQ(drv.Ultima(c.Nome).ComandoLOG, c.Rotulo) << c.Nome;
    }
}

TEST_F(Operacoes, RelatorioGerencialCompletoPelasOperacoesDoComponente) {
    rtl::TStringList relatorio;
    relatorio.Add("A");
    relatorio.Add("B");
    ecf->OnDepoisAbreRelatorioGerencial = [&](int i) { eventos.push_back("aberto " + std::to_string(i)); };
    // The report is closed first, in case one is open, then opened, printed and closed again. The
    // last argument is the index that reaches the opening event.
    ecf->RelatorioGerencial(relatorio, 1, 2);
    EXPECT_EQ(drv.Nomes(), (std::vector<std::string>{"FechaRelatorio", "AbreRelatorioGerencial",
                                                     "LinhaRelatorioGerencial", "FechaRelatorio"}));
    // The lines are joined with CRLF and sent in a single call, because no buffer limit is set.
    EXPECT_EQ(drv.Ultima("LinhaRelatorioGerencial").Args, (Args{"A\r\nB\r\n", "0"}));
    EXPECT_EQ(eventos, (std::vector<std::string>{"aberto 2"}));
}

// ---------------------------------------------------------------- formatting tags

TEST_F(Operacoes, TagsSemCodigoDoModeloGanhamOPadrao) {
    // The separator fills the width of the paper, 48 columns on this driver until SetColunas
    // changes it below.
    EXPECT_EQ(ecf->DecodificarTagsFormatacao("</linha_dupla>"), std::string(48, '='));
    EXPECT_EQ(ecf->DecodificarTagsFormatacao("</linha_simples>"), std::string(48, '-'));
    EXPECT_EQ(ecf->DecodificarTagsFormatacao("a</pular_linhas>b"), "a" + std::string(7, '\n') + "b");
    EXPECT_EQ(ecf->DecodificarTagsFormatacao("<n>x</n>"), "x");  // no code: the tag disappears

    // A narrow width makes alignment easy to follow: centring "ABC" in 10 columns leaves 7 spaces,
    // 3 before and 4 after, the odd one going to the right. Text longer than the width keeps its
    // first 10 characters, even when aligned right.
    drv.SetColunas(10);
    const struct {
        const char* Texto;
        const char* Esperado;
    } casos[] = {
        {"<ce>ABC</ce>", "   ABC    "},          {"<ad>ABC</ad>", "       ABC"},
        {"<ae>ABC</ae>", "ABC       "},          {"<ce>ABCDEFGHIJKL</ce>", "ABCDEFGHIJ"},
        {"<ad>ABCDEFGHIJKL</ad>", "ABCDEFGHIJ"}, {"</linha_dupla>", "=========="},
    };
    for (const auto& c : casos) EXPECT_EQ(ecf->DecodificarTagsFormatacao(c.Texto), c.Esperado) << c.Texto;
}

// ---------------------------------------------------------------- reports and linked receipts

namespace {

// Every line, the last included, ends with a line feed, so counting line feeds gives back exactly
// n.
std::string Linhas(int n) {
    std::string s;
    for (int i = 1; i <= n; ++i) s += "linha " + std::to_string(i) + "\n";
    return s;
}

// CRLF counts once as well, but text without a final line feed counts one line short.
int ContaLinhas(const std::string& bloco) { return static_cast<int>(std::count(bloco.begin(), bloco.end(), '\n')); }

}  // namespace

TEST_F(Operacoes, RelatorioEmBlocosDeMaxLinhasBuffer) {
    ecf->SetMaxLinhasBuffer(5);
    ecf->LinhaRelatorioGerencial(Linhas(12), 0);
    std::vector<int> blocos;
    for (const auto& c : drv.Chamadas)
        if (c.Nome == "LinhaRelatorioGerencial") blocos.push_back(ContaLinhas(c.Args[0]));
    EXPECT_EQ(blocos, (std::vector<int>{5, 5, 2}));
    EXPECT_EQ(drv.Ultima("LinhaRelatorioGerencial").ComandoLOG,
              "LinhaRelatorioGerencial( \"linha 11\nlinha 12\n\", 0 )");

    // A line longer than the columns is cut into two.
    drv.Chamadas.clear();
    ecf->LinhaRelatorioGerencial(std::string(50, 'x'), 0);
    // At 48 columns the 50 characters become lines of 48 and 2, both within the limit of five, so
    // they travel in one block.
    EXPECT_EQ(drv.Ultima("LinhaRelatorioGerencial").Args[0], std::string(48, 'x') + "\nxx\n");

    drv.Chamadas.clear();
    // A linked receipt sends its first line alone, ended with CRLF, and only then blocks of up to
    // five: 1 + 5 + 5 + 1 makes the twelve lines.
    ecf->LinhaCupomVinculado(Linhas(12));
    blocos.clear();
    for (const auto& c : drv.Chamadas) {
        blocos.push_back(ContaLinhas(c.Args[0]));
        EXPECT_EQ(c.ComandoLOG, "LinhaCupomVinculado( " + c.Args[0] + " )");
    }
    EXPECT_EQ(blocos, (std::vector<int>{1, 5, 5, 1}));
    EXPECT_EQ(drv.Chamadas[0].Args[0], "linha 1\r\n");
}

TEST_F(Operacoes, RelatorioSemLimiteVaiInteiroTraduzido) {
    ecf->LinhaRelatorioGerencial("<ce>Fim</ce>\nAção", 3);
    const auto c = drv.Ultima("LinhaRelatorioGerencial");
    // Centring takes 3 of 48 columns and splits the other 45 into 22 before and 23 after. The
    // driver gets translated, unaccented text, while the label keeps tags and accents as written.
    EXPECT_EQ(c.Args, (Args{std::string(22, ' ') + "Fim" + std::string(23, ' ') + "\nAcao", "3"}));
    EXPECT_EQ(c.ComandoLOG, "LinhaRelatorioGerencial( \"<ce>Fim</ce>\nAção\", 3 )");
    ecf->LinhaCupomVinculado("<e>Via</e>");
    EXPECT_EQ(drv.Ultima("LinhaCupomVinculado").Args, (Args{"Via"}));
}

TEST_F(Operacoes, BlocoQueFalhaComRelatorioFechadoEReabertoEReenviado) {
    ecf->SetMaxLinhasBuffer(5);
    ecf->SetTimeOut(3);
    // Opened with index 4 so there is an index to reuse: when the report has to be reopened later,
    // it must be this same one.
    ecf->AbreRelatorioGerencial(4);
    drv.vEstado = estRelatorio;
    // The printer closes the report by itself while it takes the second block.
    int blocos = 0;
    bool fechaSozinho = true;
    // Runs on each driver call but counts only the report blocks. The second one fails, and the
    // reported state changes to free, which is how the component can tell that the report was
    // closed.
    drv.AoChamar = [&](const ecf::teste::TChamada& c) {
        if (c.Nome == "LinhaRelatorioGerencial" && ++blocos == 2) {
            if (fechaSozinho) drv.vEstado = estLivre;
            throw EBrioECFErro("Relatório fechado");
        }
    };
    drv.Chamadas.clear();
    drv.TimeOutAoLerEstado.clear();
    ecf->LinhaRelatorioGerencial(Linhas(12), 0);
    EXPECT_EQ(drv.Nomes(),
              (std::vector<std::string>{"LinhaRelatorioGerencial", "LinhaRelatorioGerencial", "AbreRelatorioGerencial",
                                        "LinhaRelatorioGerencial", "LinhaRelatorioGerencial"}));
    EXPECT_EQ(drv.Ultima("AbreRelatorioGerencial").Args, (Args{"4"}));
    // Call 1 is the block that failed and call 3 follows the reopening; equal arguments show that
    // the whole block is sent again, so none of its lines is lost.
    EXPECT_EQ(drv.Chamadas[3].Args, drv.Chamadas[1].Args);
    // The state is read once after the failure, with the timeout raised from 3 to 5 for that
    // reading; the next check shows the caller's 3 put back.
    EXPECT_EQ(drv.TimeOutAoLerEstado, (std::vector<int>{5}));
    EXPECT_EQ(ecf->TimeOut(), 3);

    // With the report still open the failure is the printer's, with its message.
    drv.vEstado = estRelatorio;
    fechaSozinho = false;
    // Starting the count at one makes the first block of the next call the second counted, so it
    // fails at once.
    blocos = 1;
    EXPECT_EQ(Mensagem([&] { ecf->LinhaRelatorioGerencial(Linhas(6), 0); }), "Relatório fechado");
    // The timeout is put back on the path that throws too, not only when the report recovers.
    EXPECT_EQ(ecf->TimeOut(), 3);
}

TEST_F(Operacoes, VinculadoDeTresArgumentosTemEventosEOdeQuatroNao) {
    ecf->OnAntesAbreCupomVinculado = [&](TBrioECFComponenteBase*) { eventos.push_back("antes"); };
    // The driver method takes four arguments, so the shorter form fills the third with an empty
    // string. The payment code is trimmed, and 12.345 goes to the even 12,34.
    ecf->AbreCupomVinculado("000123", " 02 ", 12.345);
    EXPECT_EQ(drv.Ultima("AbreCupomVinculado").Args, (Args{"000123", "02", "", "12,34"}));
    EXPECT_EQ(drv.Ultima("AbreCupomVinculado").ComandoLOG, "AbreCupomVinculado( 000123 , 02 , 12,34 )");
    ecf->AbreCupomVinculado("000123", "02", " 05 ", 1);
    EXPECT_EQ(drv.Ultima("AbreCupomVinculado").ComandoLOG, "AbreCupomVinculado( 000123 , 02 , 05 , 1 )");
    // One entry after two calls: only the three-argument form fired the event.
    EXPECT_EQ(eventos, (std::vector<std::string>{"antes"}));
}

// ---------------------------------------------------------------- identification and signing

TEST_F(Operacoes, IdentificaPAFMandaALinhaMD5) {
    const struct {
        const char* MD5;
        const char* Linha;
    } casos[] = {
        {"md5:abc", "MD-5:abc"}, {"abc", "MD-5:abc"}, {"MD-5:abc", "MD-5:abc"}, {"Md5abc", "MD-5:abc"}, {"  ", ""}};
    // Whatever the prefix and its case, the driver gets exactly one "MD-5:" before the hash, as in
    // "Md5abc" giving "MD-5:abc". A blank value stays empty and gets no prefix. The label keeps
    // the caller's text untouched.
    for (const auto& c : casos) {
        ecf->IdentificaPAF("Quendor 1.0", c.MD5);
        EXPECT_EQ(drv.Ultima("IdentificaPAF").Args, (Args{"Quendor 1.0", c.Linha})) << c.MD5;
        EXPECT_EQ(drv.Ultima("IdentificaPAF").ComandoLOG, std::string("IdentificaPAF(Quendor 1.0 , ") + c.MD5 + ")");
    }
    // The driver took the identification itself, so nothing is left over for the receipt footer.
    EXPECT_EQ(ecf->GetRodapePaf(), "");
}

TEST_F(Operacoes, ModeloSemIdentificacaoDoPAFLevaOMD5AoRodape) {
    drv.UsarBase.insert("IdentificaPAF");  // the base refuses it as not implemented
    EXPECT_NO_THROW(ecf->IdentificaPAF("Quendor 1.0", "md5:abc"));
    // The hash is kept bare; the "MD-5:" prefix is added when the footer is built.
    EXPECT_EQ(ecf->InfoRodapeCupom().MD5(), "abc");
    EXPECT_EQ(ecf->GetRodapePaf(), "MD-5:abc");
}

TEST_F(Operacoes, RetornaInfoECFRepassaAoDriver) {
    EXPECT_EQ(ecf->RetornaInfoECF("12"), "INFO:12");
    EXPECT_EQ(drv.Ultima("RetornaInfoECF").ComandoLOG, "RetornaInfoECF(12)");
}

namespace {

// A signer that appends a line of its own at the end of the file, as the till's EAD signer does.
class AssinadorTeste : public TBrioEADAssinador {
public:
    // Keeps the path and the flag of each request. The flag is only recorded, not acted on, so
    // signing the same file again adds a second line.
    std::vector<std::pair<std::string, bool>> Pedidos;
    std::string AssinarArquivoComEAD(const std::string& NomeArquivo, bool RemoveEADSeExistir) override {
        Pedidos.emplace_back(NomeArquivo, RemoveEADSeExistir);
        // The hash is taken before the file is rewritten, so it covers the contents without the
        // new line.
        const std::string linha = "EAD" + crypto::MD5FileHex(NomeArquivo);
        rtl::WriteFileBytes(NomeArquivo, rtl::ReadFileBytes(NomeArquivo) + linha + "\r\n");
        return linha;
    }
};

}  // namespace

TEST_F(Operacoes, AssinaArquivoPeloAssinadorDoComponente) {
    const std::string arq = ecf.Pasta.Write("registros.txt", "E2|1\r\n");
    // With neither a signer nor a factory the call throws, and the file must remain as it was.
    EXPECT_EQ(Mensagem([&] { ecf->AssinaArquivoComEAD(arq); }), "Assinador EAD não atribuído");
    EXPECT_EQ(rtl::ReadFileBytes(arq), "E2|1\r\n");
    {
        AssinadorTeste assinador;
        ecf->SetEAD(&assinador);
        EXPECT_TRUE(ecf->AssinaArquivoComEAD(arq));
        // The component asks for any existing signature line to be removed, without the caller
        // having to say so.
        EXPECT_EQ(assinador.Pedidos, (std::vector<std::pair<std::string, bool>>{{arq, true}}));
        EXPECT_EQ(rtl::ReadFileBytes(arq), "E2|1\r\nEAD" + crypto::MD5Hex("E2|1\r\n") + "\r\n");
    }
    // The signer is gone: the component no longer refers to it.
    EXPECT_EQ(ecf->EAD(), nullptr);
}

TEST_F(Operacoes, SemAssinadorUsaAFabricaRegistrada) {
    const std::string arq = ecf.Pasta.Write("registros.txt", "E2|1\r\n");
    int criados = 0;
    // The factory belongs to the class, not to this component, so it would outlive the test, along
    // with its reference to the local counter.
    TBrioECF::RegistraFabricaEAD([&]() -> std::unique_ptr<TBrioEADAssinador> {
        ++criados;
        return std::make_unique<AssinadorTeste>();
    });
    // A destructor does the unregistering so that it also happens when an ASSERT returns early.
    struct Desfaz {
        ~Desfaz() { TBrioECF::RegistraFabricaEAD(nullptr); }
    } desfaz;
    // Made on first need, and kept for the next file.
    EXPECT_EQ(criados, 0);
    EXPECT_TRUE(ecf->AssinaArquivoComEAD(arq));
    EXPECT_TRUE(ecf->AssinaArquivoComEAD(arq));
    EXPECT_EQ(criados, 1);
    ASSERT_NE(dynamic_cast<AssinadorTeste*>(ecf->EAD()), nullptr);
    // Both requests are on the same object, which confirms that the signer was kept and not made
    // again.
    EXPECT_EQ(dynamic_cast<AssinadorTeste*>(ecf->EAD())->Pedidos.size(), 2u);
    // An assigned signer still wins over the component's own.
    AssinadorTeste atribuido;
    ecf->SetEAD(&atribuido);
    EXPECT_TRUE(ecf->AssinaArquivoComEAD(arq));
    EXPECT_EQ(atribuido.Pedidos.size(), 1u);
    EXPECT_EQ(criados, 1);
    // Detaches the local signer while it is still alive.
    ecf->SetEAD(nullptr);
}
