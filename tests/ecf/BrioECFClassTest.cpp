// The driver base class: construction, defaults, lookups and the operations
// with a default of their own.
#include <gtest/gtest.h>

#include "ecf/BrioECFClass.h"
#include "ecf/BrioECFFormMsg.h"
#include "platform/device/BrioDevice.h"
#include "platform/rtl/StrUtils.h"
#include "tests/ecf/BrioECFTestDriver.h"
#include "tests/support/QtApp.h"
#include "tests/support/ScriptedDialogs.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>
#include <algorithm>
#include <chrono>

using namespace ecf;
using ecftest::Mensagem;
using ecftest::TesteComponente;
using ecftest::TesteDriver;

namespace {

// A component whose driver is the base class itself (model ecfNenhum).
class ComponenteBase : public TesteComponente {
public:
    // TesteComponente is complete before Base is built, so the driver receives a pointer to a
    // finished component. On destruction the order reverses and the driver goes first, while its
    // owner still exists.
    ComponenteBase() : Base(this) {}
    TBrioECFClass Base;
};

// The wait window on screen, if any.
QWidget* JanelaDeEspera() {
    // A form that exists but is hidden is passed over and gives nullptr, so callers assert on the
    // result before sending it keys.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (dynamic_cast<TBrioECFFormMsg*>(w) && w->isVisible()) return w;
    return nullptr;
}

}  // namespace

TEST(BrioECFClass, ConstrucaoComValoresIniciais) {
    TesteComponente comp;
    // The port is first set to values the driver does not want. The 9600, 8, none, one stop bit
    // read back below can then come only from the driver's constructor, not from defaults of the
    // device.
    comp.Dispositivo().SetBaud(115200);
    comp.Dispositivo().SetParity(device::TBrioSerialParity::pEven);
    TBrioECFClass drv(&comp);
    EXPECT_EQ(drv.Estado(), estNaoInicializada);
    EXPECT_EQ(drv.ModeloStr(), "Não Definido");
    EXPECT_EQ(drv.Colunas(), 48);
    EXPECT_EQ(drv.DecimaisPreco(), 3);
    EXPECT_EQ(drv.DecimaisQtd(), 3);
    EXPECT_TRUE(drv.Retentar());
    EXPECT_EQ(drv.TempoInicioMsg(), 3);
    EXPECT_EQ(drv.MsgPoucoPapel(), 30);
    EXPECT_EQ(drv.TimeOut(), 3);
    EXPECT_FALSE(drv.Ativo());
    EXPECT_EQ(drv.NumCRZ(), "00000");
    EXPECT_EQ(drv.NumECF(), "001");
    EXPECT_EQ(comp.Dispositivo().Baud(), 9600);
    EXPECT_EQ(comp.Dispositivo().Data(), 8);
    EXPECT_EQ(comp.Dispositivo().Parity(), device::TBrioSerialParity::pNone);
    EXPECT_EQ(comp.Dispositivo().Stop(), device::TBrioSerialStop::s1);

    // A driver cannot exist without its component: a null owner is refused in the constructor
    // itself, so no half-built driver is left behind.
    EXPECT_EQ(Mensagem([] { TBrioECFClass sem(nullptr); }), "Essa Classe deve ser instanciada por TBrioECF");
}

TEST(BrioECFClass, DesativarInativoSoLimpaOsIndicadores) {
    TesteComponente comp;
    TesteDriver& drv = comp.Driver();
    // Both indicators are moved off their starting values first; otherwise the checks after
    // Desativar would pass even if it did nothing. The driver was never activated, so this is the
    // path with no device to close.
    drv.SetAguardaImpressao(true);
    drv.SetEstado(estLivre);
    drv.Desativar();
    EXPECT_FALSE(drv.AguardaImpressao());
    EXPECT_EQ(drv.Estado(), estNaoInicializada);
    EXPECT_FALSE(drv.Ativo());
}

TEST(BrioECFClass, OperacoesNaoImplementadasNomeiamOperacaoEModelo) {
    ComponenteBase comp;
    const std::string m = Mensagem([&] { comp.Base.AbreCupom(); });
    // rfind with position 0 matches at the start of the string or not at all, so this is a
    // starts-with check. Text that follows the blank line is left open, and the full message is
    // printed on failure.
    EXPECT_EQ(m.rfind("Procedure: AbreCupom \r\n não implementada para a Impressora: Não Definido\r\n\r\n", 0), 0u) << m;
    EXPECT_THROW(comp.Base.AbreCupom(), EBrioECFCMDInvalido);
    EXPECT_NE(Mensagem([&] { comp.Base.CancelaItemNaoFiscal(1); }).find("Procedure: CancelaItemNaoFiscal "),
              std::string::npos);
    EXPECT_NE(Mensagem([&] { comp.Base.DadosUltimaReducaoZ(); }).find("Procedure: DadosUltimaReducaoZ "),
              std::string::npos);
    EXPECT_EQ(Mensagem([&] { comp.Base.AbreGaveta(); }), "A Impressora Não Definido não manipula Gavetas");
    EXPECT_EQ(Mensagem([&] { comp.Base.LeituraCMC7(); }),
              "Rotina de Leitura de CMC7 de Cheques não implementada para Impressora Não Definido ");
    std::string r;
    rtl::TDateTime limite = 0;
    EXPECT_EQ(Mensagem([&] { comp.Base.VerificaFimLeitura(r, limite); }),
              "Erro Function VerificaFimLeitura não implementada em Não Definido ");
    // Unlike the operations above, this one is optional: the base accepts the operator's name and
    // does nothing visible, so callers need not guard the call for models without it.
    EXPECT_NO_THROW(comp.Base.IdentificaOperador("Maria"));
}

TEST(BrioECFClass, TabelaLidaUmaVezPeloComponente) {
    TesteComponente comp;
    TesteDriver& drv = comp.Driver();
    drv.AliquotasProgramadas = {{"01", 18, 'T'}};
    // The first access finds no table and loads it through the component, which records the call.
    // The second is served from the table already held, so the recorded count stays at 1.
    EXPECT_EQ(drv.Aliquotas().Count(), 1);
    EXPECT_EQ(drv.Aliquotas().Count(), 1);
    EXPECT_EQ(std::count(comp.Chamadas.begin(), comp.Chamadas.end(), "CarregaAliquotas"), 1);

    // A load on first need keeps the label of the operation under way.
    drv.SetComandoLOG("VendeItem( 1 )");
    // The hook overwrites the label during the load, as a real table read would. AchaFPGIndice is
    // the first use of the payment table, so it triggers that load, and the driver has to put back
    // the label it had before.
    comp.AoCarregar = [&] { drv.SetComandoLOG("FormasPagamento"); };
    drv.AchaFPGIndice("01");
    EXPECT_EQ(drv.ComandoLOG(), "VendeItem( 1 )");
    // A table the driver does not read comes empty from the base loader.
    EXPECT_EQ(drv.UnidadesMedida().Count(), 0);
}

TEST(BrioECFClass, TotalizadoresNaoTributadosPorMFD) {
    TesteComponente comp;
    TesteDriver& drv = comp.Driver();
    // This first access already loads the three plain totalisers. Turning MFD on comes later, so
    // the table is loaded again explicitly; the new load replaces the old rows, giving 6 entries
    // with FS1 at position 3, after the plain ones.
    EXPECT_EQ(drv.TotalizadoresNaoTributados().Count(), 3);
    drv.SetMFD(true);
    drv.CarregaTotalizadoresNaoTributados();
    ASSERT_EQ(drv.TotalizadoresNaoTributados().Count(), 6);
    EXPECT_EQ(drv.TotalizadoresNaoTributados()[3]->Indice, "FS1");
    EXPECT_EQ(drv.TotalizadoresNaoTributados()[3]->Tipo(), 'S');
}

// The tax text of an item, resolved against the non-taxed totalisers (the
// base ones plus F2, F3 and N3) and a table with 18 % ICMS at 01 and 18 % ISS at 02.
TEST(BrioECFClass, AchaICMSAliquotaPorTexto) {
    struct Caso {
        const char* texto;
        bool mfd;
        const char* resultado;  // rewritten text
        const char* indice;     // rate found, "" for none
        const char* erro;       // message raised, "" for none
    };
    // Letters may come in either order (SI gives IS1) and in lower case. A bare letter means
    // number 1, while F7 ends at F3 and N9 at N3; I3 is refused because the table holds no such
    // row. Numbers are rates: 17,999 and 18.004 both reach 18, with comma or point, and a trailing
    // S or T picks the type. A leading T or S means an index instead, so S05 becomes 05 even
    // though no rate has it, and the result is null.
    const Caso casos[] = {
        {"I", true, "I1", "", ""},
        {"FS", true, "FS1", "", ""},
        {"SI", true, "IS1", "", ""},
        {"SF", true, "FS1", "", ""},
        {"F7", true, "F3", "", ""},
        {"N9", false, "N3", "", ""},
        {"nx", false, "N1", "", ""},
        {"FS1", false, "", "", "Aliquota inválida: FS1"},
        {"I3", false, "", "", "Aliquota inválida: I3"},
        {"18", false, "01", "01", ""},
        {"18S", false, "02", "02", ""},
        {"18T", false, "01", "01", ""},
        {"17,999", false, "01", "01", ""},
        {"18.004", false, "01", "01", ""},
        {"T01", false, "01", "01", ""},
        {"S02", false, "02", "02", ""},
        {"S05", false, "05", "", ""},
        {"25", false, "", "", "Aliquota não encontrada: 25"},
        {"abc", false, "", "", "Aliquota inválida: abc"},
        {"", false, "", "", "Aliquota inválida: "},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto);
        TesteComponente comp;
        TesteDriver& drv = comp.Driver();
        // MFD has to be set before the totalisers are first touched two lines below, because that
        // access loads the table and the FS1 and IS1 rows exist only with MFD on. The extra rows
        // are then appended to the loaded table.
        drv.SetMFD(c.mfd);
        drv.AliquotasProgramadas = {{"01", 18, 'T'}, {"02", 18, 'S'}};
        for (const char* extra : {"F2", "F3", "N3"}) drv.TotalizadoresNaoTributados().New()->Indice = extra;
        // AchaICMSAliquota rewrites its argument into the index to send to the printer, so it gets
        // a copy and the case table stays intact.
        std::string texto = c.texto;
        if (*c.erro) {
            EXPECT_EQ(Mensagem([&] { drv.AchaICMSAliquota(texto); }), c.erro);
            continue;
        }
        TBrioECFAliquota* a = drv.AchaICMSAliquota(texto);
        EXPECT_EQ(texto, c.resultado);
        // Null is a valid answer here: totalisers such as I1, and an index missing from the table,
        // resolve the text without yielding a rate. It is compared as an empty string.
        EXPECT_EQ(a ? a->Indice : std::string(), c.indice);
    }
}

TEST(BrioECFClass, AchaICMSAliquotaPorValorETipo) {
    TesteComponente comp;
    TesteDriver& drv = comp.Driver();
    drv.AliquotasProgramadas = {{"01", 7, 'T'}, {"02", 12, 'S'}, {"03", 12, 'T'}};
    EXPECT_EQ(drv.AchaICMSAliquota(12.0, 'T')->Indice, "03");
    EXPECT_EQ(drv.AchaICMSAliquota(12.0, 'S')->Indice, "02");
    // A type that is neither T nor S does not filter, so the first 12 % row in table order wins,
    // which is 02. With 'T' the search passes over that row and reaches 03.
    EXPECT_EQ(drv.AchaICMSAliquota(12.0, 'x')->Indice, "02");
    EXPECT_EQ(drv.AchaICMSAliquota(6.995, ' ')->Indice, "01");
    // A 7 % rate exists, but as type T. A type that is given must match too, and a miss returns
    // null instead of raising an error.
    EXPECT_EQ(drv.AchaICMSAliquota(7.0, 'S'), nullptr);
    EXPECT_EQ(drv.AchaICMSIndice("03")->Aliquota, 12);
    EXPECT_EQ(drv.AchaTotalizadorNaoTributadoIndice("n1")->Indice, "N1");
}

TEST(BrioECFClass, BuscasPorDescricaoEIndice) {
    TesteComponente comp;
    TesteDriver& drv = comp.Driver();
    // The trailing blanks in DINHEIRO imitate a printer's fixed-width field; an exact search still
    // has to match the name without them.
    drv.FormasProgramadas = {{"01", "DINHEIRO  "}, {"02", "Cartão Crédito"}, {"03", "CHEQUE"}};
    drv.CNFProgramados = {{"01", "SANGRIA"}, {"02", "SUPRIMENTO"}};
    drv.RGProgramados = {{"01", "GERAL"}};

    EXPECT_EQ(drv.AchaFPGDescricao("DIN")->Indice, "01");
    // The optional arguments are, in order: whole description instead of its beginning, ignore
    // case, ignore accents. DIN is found as a beginning but not as a whole name; dinheiro is lost
    // once case counts; CARTAO CREDITO finds Cartão Crédito only when accents are ignored.
    EXPECT_EQ(drv.AchaFPGDescricao("DIN", true), nullptr);
    EXPECT_EQ(drv.AchaFPGDescricao("dinheiro", true)->Indice, "01");
    EXPECT_EQ(drv.AchaFPGDescricao("dinheiro", true, false), nullptr);
    EXPECT_EQ(drv.AchaFPGDescricao("CARTAO CREDITO", true, true, false), nullptr);
    EXPECT_EQ(drv.AchaFPGDescricao("CARTAO CREDITO", true, true, true)->Indice, "02");
    EXPECT_EQ(drv.AchaFPGDescricao("cartão", false, true)->Indice, "02");
    EXPECT_EQ(drv.AchaFPGIndice("03")->Descricao, "CHEQUE");
    // Indexes are compared as text, not as numbers: 3 does not find 03, so callers must keep the
    // leading zero.
    EXPECT_EQ(drv.AchaFPGIndice("3"), nullptr);

    EXPECT_EQ(drv.AchaCNFDescricao("suprimento", true, true)->Indice, "02");
    EXPECT_EQ(drv.AchaCNFIndice("01")->Descricao, "SANGRIA");
    EXPECT_EQ(drv.AchaRGDescricao("GER")->Indice, "01");
    EXPECT_EQ(drv.AchaRGIndice("02"), nullptr);

    drv.CarregaComprovantesNaoFiscais();
    // Position 1 holds the receipt with index 02, which is now tied to payment form 03. The search
    // goes by that form but returns the receipt, hence 02 below.
    drv.ComprovantesNaoFiscais()[1]->FormaPagamento = "03";
    EXPECT_EQ(drv.AchaCNFFormaPagamento("03")->Indice, "02");
    EXPECT_EQ(drv.AchaCNFFormaPagamento("3"), nullptr);
}

TEST(BrioECFClass, SomaDeTotalizadoresNaoTributados) {
    TesteComponente comp;
    TesteDriver& drv = comp.Driver();
    drv.SetMFD(true);
    drv.CarregaTotalizadoresNaoTributados();
    auto& t = drv.TotalizadoresNaoTributados();
    auto* f2 = t.New();
    f2->Indice = "F2";
    t[0]->Total = 1.111;  // F1
    f2->Total = 2.222;
    t[3]->Total = 50;  // FS1
    // The lower-case f takes F1 and F2 but not FS1: 1.111 + 2.222 is 3.333, given with two
    // decimals as 3.33. Had FS1 been counted as well, its 50 would show in the sum.
    EXPECT_DOUBLE_EQ(drv.SomaTotalizadorNaoTributadoIndice("f"), 3.33);
    EXPECT_DOUBLE_EQ(drv.SomaTotalizadorNaoTributadoIndice("FS"), 50);
}

TEST(BrioECFClass, TestaPodeAbrirCupomPorEstado) {
    struct Caso {
        TBrioECFEstado estado;
        const char* mensagem;
    };
    // The first five states have a message of their own that tells the operator what to do. The
    // last two share the general text, built from the model name and the state's name.
    const Caso casos[] = {
        {estNaoInicializada, "Impressora nao foi Inicializada (Ativo = false)"},
        {estVenda, "Cupom Fiscal aberto"},
        {estBloqueada, "Reduçao Z de hoje já emitida, ECF bloqueado até as 00:00"},
        {estRequerZ, "Redução Z de dia anterior não emitida.\n Imprima uma Redução Z para poder vender"},
        {estRequerX, "A impressora TesteECF requer Leitura X todo inicio de dia.\n Imprima uma Leitura X para poder vender"},
        {estPagamento, "Estado da impressora TesteECF  é \r\n estPagamento (não é Livre) "},
        {estNaoFiscal, "Estado da impressora TesteECF  é \r\n estNaoFiscal (não é Livre) "},
    };
    TesteComponente comp;
    TesteDriver& drv = comp.Driver();
    for (const Caso& c : casos) {
        drv.SetEstado(c.estado);
        EXPECT_EQ(Mensagem([&] { drv.TestaPodeAbrirCupom(); }), c.mensagem);
        // Mensagem hands back just the text, so a second call is needed to check the exception
        // class. A refusal leaves the state as it was, which lets the same call be repeated.
        EXPECT_THROW(drv.TestaPodeAbrirCupom(), EBrioECFCMDInvalido);
    }
    drv.SetEstado(estLivre);
    EXPECT_TRUE(drv.TestaPodeAbrirCupom());
}

// The name is the brand id cut or filled with 1 to three characters, then the last five of the
// trimmed serial, filled with zeros on the left. The extension is day, month and year, one
// character each, with letters from 10 on: 31/12/2016 gives V, C and G, since 31 is V, 12 is C and
// 16 is G. An empty id becomes 111, and 2035 reaches Z.
TEST(BrioECFClass, MontaNomeArquivoRFD) {
    const rtl::TDateTime d = rtl::EncodeDate(2016, 12, 31);
    EXPECT_EQ(MontaNomeArquivoRFD("BE", "BE0123456789012345", d), "BE112345.VCG");
    EXPECT_EQ(MontaNomeArquivoRFD("EPSON", " 42 ", rtl::EncodeDate(2009, 1, 5)), "EPS00042.519");
    EXPECT_EQ(MontaNomeArquivoRFD("", "ABCDEFG", rtl::EncodeDate(2035, 10, 9)), "111CDEFG.9AZ");
}

TEST(BrioECFClass, CorrigeEstadoErro) {
    TesteComponente comp;
    TesteDriver& drv = comp.Driver();
    // Without a Z reduction allowed, only the clean-up steps run (their errors swallowed).
    drv.SetEstado(estRequerZ);
    drv.Falhar = {"FechaNaoFiscal"};
    drv.CorrigeEstadoErro(false);
    // The three steps do not depend on each other: the receipt is cancelled and the report closed
    // even though FechaNaoFiscal failed just before.
    EXPECT_EQ(drv.Chamadas, (std::vector<std::string>{"FechaNaoFiscal", "CancelaNaoFiscal", "FechaRelatorio"}));

    // A failed Z reduction cancels the coupon and tries once more, ignoring that error.
    drv.Chamadas.clear();
    drv.Falhar = {"ReducaoZ"};
    drv.CorrigeEstadoErro(true);
    EXPECT_EQ(drv.Chamadas, (std::vector<std::string>{"ReducaoZ", "CancelaCupom", "ReducaoZ", "FechaNaoFiscal",
                                                      "CancelaNaoFiscal", "FechaRelatorio"}));

    drv.Chamadas.clear();
    drv.Falhar.clear();
    drv.SetEstado(estBloqueada);
    // A blocked printer cannot be brought back by any clean-up. Falhar is empty at this point, so
    // the exception is the routine's own refusal and not a scripted failure.
    EXPECT_THROW(drv.CorrigeEstadoErro(true), EBrioECFCMDInvalido);
    drv.SetEstado(estVenda);
    drv.Falhar = {"CancelaCupom"};
    EXPECT_THROW(drv.CorrigeEstadoErro(true), EBrioECFErro);  // the first step's error passes on
}

TEST(BrioECFClass, SangriaPeloComponente) {
    TesteComponente comp;
    TesteDriver& drv = comp.Driver();
    drv.CNFProgramados = {{"05", "SANGRIA"}};
    drv.FormasProgramadas = {{"01", "DINHEIRO"}, {"02", "Cartão"}};

    EXPECT_EQ(Mensagem([&] { drv.Sangria(10, "", "RETIRADA", "DINHEIRO"); }),
              "Não existe nenhum Comprovante Não Fiscal cadastrado como: \"RETIRADA\" ");
    // The receipt name is looked up first and matches in any case, so the error here is about the
    // payment form. Accents do count: CARTAO does not find Cartão.
    EXPECT_EQ(Mensagem([&] { drv.Suprimento(10, "", "sangria", "CARTAO"); }),
              "Não existe nenhuma Forma de Pagamento cadastrada como: \"CARTAO\" ");
    // Table loads happen on first need and print nothing, so they are filtered out to leave the
    // commands that matter. The list comes in by value, which keeps the driver's own record
    // untouched.
    auto semCargas = [](std::vector<std::string> v) {
        std::erase_if(v, [](const std::string& s) { return s.rfind("Carrega", 0) == 0; });
        return v;
    };
    // Both names are resolved before the receipt is opened. A wrong name therefore cannot leave an
    // open receipt on the printer.
    EXPECT_TRUE(semCargas(drv.Chamadas).empty());  // nothing printed

    drv.Sangria(10, "obs", "sangria", "dinheiro");
    EXPECT_EQ(semCargas(drv.Chamadas),
              (std::vector<std::string>{"AbreNaoFiscal", "RegistraItemNaoFiscal 05", "SubtotalizaCupom",
                                        "EfetuaPagamento 01", "FechaNaoFiscal"}));

    // A failing step cancels the receipt and passes the first error on.
    drv.Chamadas.clear();
    // The cancellation is made to fail too. Its error must be swallowed, since otherwise it would
    // hide the payment failure that explains what went wrong.
    drv.Falhar = {"EfetuaPagamento", "CancelaNaoFiscal"};
    EXPECT_EQ(Mensagem([&] { drv.NaoFiscalCompleto("05", 1, "01"); }), "Falha de teste em EfetuaPagamento");
    EXPECT_EQ(drv.Chamadas.back(), "CancelaNaoFiscal");
}

TEST(BrioECFClass, RelatorioGerencialEmViasSemJanela) {
    TesteComponente comp;
    TesteDriver& drv = comp.Driver();
    // With the window off, progress reaches the caller through OnMsgAguarde alone, and no Qt
    // application has to exist. A pause of 0 lets the three copies follow each other without a
    // wait.
    drv.SetExibeMensagem(false);
    drv.SetPausaRelatorio(0);
    drv.SetLinhasEntreCupons(2);
    std::vector<std::string> mensagens;
    drv.OnMsgAguarde = [&](const std::string& m) { mensagens.push_back(m); };
    rtl::TStringList texto;
    texto.Add("LINHA");
    drv.RelatorioGerencial(texto, 3, 4);
    // A report left open is closed before the new one starts. The two feeds come between copies,
    // so three copies have them twice, and the last copy goes straight to the closing call.
    EXPECT_EQ(drv.Chamadas,
              (std::vector<std::string>{"FechaRelatorio", "AbreRelatorioGerencial 4", "LinhaRelatorioGerencial LINHA\r\n",
                                        "LinhaRelatorioGerencial \n\n", "LinhaRelatorioGerencial \n\n\n",
                                        "LinhaRelatorioGerencial LINHA\r\n", "LinhaRelatorioGerencial \n\n",
                                        "LinhaRelatorioGerencial \n\n\n", "LinhaRelatorioGerencial LINHA\r\n",
                                        "FechaRelatorio"}));
    EXPECT_EQ(mensagens.front(), "Imprimindo Relatório Gerencial  1ª Via ");
    EXPECT_EQ(mensagens.back(), "Fechando Relatório Gerencial");
    // The settings must read the same after the report as before it, or the commands that follow
    // would run with the report's wait message and retry behaviour.
    EXPECT_TRUE(drv.Retentar());
    EXPECT_TRUE(drv.FormMsgControla());
    EXPECT_EQ(drv.MsgAguarde(), "Aguardando a resposta da Impressora: %d segundos");

    // A message that does not format is shown as it stands.
    mensagens.clear();
    drv.Chamadas.clear();
    drv.SetMsgRelatorio("Via %d de %s");
    drv.RelatorioGerencial(texto, 1, 4);
    EXPECT_EQ(mensagens.front(), "Via %d de %s");

    // A report that cannot be opened prints nothing and keeps the settings.
    drv.Chamadas.clear();
    drv.Falhar = {"AbreRelatorioGerencial"};
    EXPECT_THROW(drv.RelatorioGerencial(texto, 2, 1), EBrioECFErro);
    // The two calls are the preliminary FechaRelatorio and the failed opening; no line is sent and
    // no second closing follows.
    EXPECT_EQ(drv.Chamadas.size(), 2u);
    EXPECT_EQ(drv.MsgAguarde(), "Aguardando a resposta da Impressora: %d segundos");
}

TEST(BrioECFClass, CupomVinculadoEnterEncurtaAPausa) {
    testsupport::QtApp();
    TesteComponente comp;
    TesteDriver& drv = comp.Driver();
    // Two full pauses would take 40 seconds. The limit of 10 seconds checked below can be met only
    // if ENTER really ends each of them early.
    drv.SetPausaRelatorio(20);
    drv.SetBloqueiaMouseTeclado(false);  // window shown without modality; the pause pumps messages
    int pausas = 0;
    drv.OnMsgAguarde = [&](const std::string& m) {
        // The handler receives the printing messages as well; this prefix picks out the ones shown
        // while waiting for the operator to tear off a copy.
        if (m.rfind("Destaque a ", 0) == 0) {
            ++pausas;
            // The whole seconds left: 20 at the start (19 on a slow machine).
            const std::string inicio = "Destaque a " + std::to_string(pausas) + "ª via, <ENTER> proxima, ";
            EXPECT_TRUE(m == inicio + "20 seg." || m == inicio + "19 seg.") << m;
            // The operator presses ENTER on the wait window.
            QWidget* janela = JanelaDeEspera();
            // A failed ASSERT returns from this handler alone, not from the whole test, so
            // printing would go on and the pause would last its full time.
            ASSERT_NE(janela, nullptr);
            QKeyEvent tecla(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            // sendEvent delivers the key directly, before it returns, so the window has already
            // handled it when the pause goes on.
            QCoreApplication::sendEvent(janela, &tecla);
        }
    };
    rtl::TStringList texto;
    texto.Add("TEF");
    const auto inicio = std::chrono::steady_clock::now();
    drv.CupomVinculado("123", "01", "", 10, texto, 3);
    EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::seconds(10));
    // Three copies need two pauses, as there is nothing to tear off before the first and no wait
    // after the last.
    EXPECT_EQ(pausas, 2);
    EXPECT_EQ(std::count(drv.Chamadas.begin(), drv.Chamadas.end(), "LinhaCupomVinculado TEF\r\n"), 3);
    EXPECT_EQ(drv.Chamadas.front(), "AbreCupomVinculado 123");
    EXPECT_EQ(drv.Chamadas.back(), "FechaRelatorio");
    EXPECT_EQ(drv.FormMsgEstado(), fmsConcluido);
}

TEST(BrioECFClass, LeiturasDeTextoDoBase) {
    TesteComponente comp;
    TesteDriver& drv = comp.Driver();
    drv.LinhasLeituraX = {"REDUÇÕES RESTANTES:          0123 (fim)    ", "outra linha",
                          "Reduções restantes:          1 574          ", "TOTAL"};
    // The answer comes from the third line, with the blank inside the number dropped: 1 574
    // becomes 1574. The first line, whose number is followed by other text, does not decide the
    // result.
    EXPECT_EQ(drv.NumReducoesZRestantes(), "1574");
    drv.LinhasLeituraX = {"nada"};
    EXPECT_EQ(drv.NumReducoesZRestantes(), "");

    drv.LinhasMemoriaFiscal = {"CABECALHO",       "SOFTWARE BASICO:", "",
                               "01.00.01 BEMATECH 01/02/2010 10:20:30", "01.00.02 BEMATECH 15/06/2012 08:09:10",
                               "",                "03.00.00 BEMATECH 01/01/2020 00:00:00"};
    // The version rows are read from the heading on. The blank line right under it is skipped, the
    // next blank one ends the list, and the last row before that wins: 15/06/2012, not the 2020
    // row further down.
    EXPECT_DOUBLE_EQ(drv.DataHoraSB(), rtl::EncodeDateTime(2012, 6, 15, 8, 9, 10, 0));
    EXPECT_EQ(drv.Chamadas.back(), "LeituraMemoriaFiscalSerial(0,0)");  // the base NumCRZ is "00000"
    drv.LinhasMemoriaFiscal = {"SOFTWARE BASICO:", "sem versao", "01.00.01 X 01/02/2010 10:20:30"};
    // A line under the heading that is not a version row gives 0, meaning no date, even though a
    // well-formed row comes after it.
    EXPECT_DOUBLE_EQ(drv.DataHoraSB(), 0);
}

TEST(BrioECFClass, PafMFGerarCAT52UmArquivoPorDia) {
    TesteComponente comp;
    TesteDriver& drv = comp.Driver();
    drv.SetRFDID("BE");
    // Both ends of the period count, and the date is stepped across the year: 30/12, 31/12 and
    // 01/01 give UCG, VCG and 11H, where H stands for 17. The missing slash after the folder is
    // added, and the serial contributes its last five characters.
    drv.PafMF_GerarCAT52(rtl::EncodeDate(2016, 12, 30), rtl::EncodeDate(2017, 1, 1), "/tmp/cat52", "XX12345");
    EXPECT_EQ(drv.Chamadas, (std::vector<std::string>{"ArquivoMFD_DLL /tmp/cat52/BE112345.UCG",
                                                      "ArquivoMFD_DLL /tmp/cat52/BE112345.VCG",
                                                      "ArquivoMFD_DLL /tmp/cat52/BE112345.11H"}));
    drv.Chamadas.clear();
    // With the start after the end, one file is still produced, named for the start day: 2 January
    // 2017 gives 21H. A folder that already ends in a slash does not get a second one.
    drv.PafMF_GerarCAT52(rtl::EncodeDate(2017, 1, 2), rtl::EncodeDate(2017, 1, 1), "/tmp/", "1");
    EXPECT_EQ(drv.Chamadas, (std::vector<std::string>{"ArquivoMFD_DLL /tmp/BE100001.21H"}));
}

TEST(BrioECFClass, TagsEPaginaDeCodigo) {
    TesteComponente comp;
    TesteDriver& drv = comp.Driver();
    EXPECT_TRUE(drv.PossuiTagCodBarra("Cupom <ean13>789100000001</ean13>"));
    EXPECT_TRUE(drv.PossuiTagCodBarra("<qrcode>x</qrcode>"));
    // Barcode tags are recognised in lower case only, and ordinary formatting tags do not count as
    // barcodes.
    EXPECT_FALSE(drv.PossuiTagCodBarra("<EAN13>789100000001</EAN13>"));
    EXPECT_FALSE(drv.PossuiTagCodBarra("<ce>texto</ce>"));
    // The base driver has no printer commands to offer, so a single tag vanishes and a block keeps
    // just its inner text. The marks themselves never reach the paper.
    EXPECT_EQ(drv.TraduzirTag("<n>"), "");
    EXPECT_EQ(drv.TraduzirTagBloco("<CE>", "meio"), "meio");
    EXPECT_EQ(BrioECFTagsCodBarra().size(), 16u);
    EXPECT_EQ(BrioECFTags().size(), 33u);

    // With no code page chosen, accents are stripped so that plain ASCII goes out. This loses
    // information, and decoding cannot bring the accents back.
    EXPECT_EQ(drv.CodificarPaginaDeCodigoECF("Ação é ótima"), "Acao e otima");
    EXPECT_EQ(drv.DecodificarPaginaDeCodigoECF("Acao"), "Acao");
    drv.SetPaginaDeCodigo(850);
    // In page 850 ç is 87 and ã is C6, one byte each, while the source text takes two bytes for
    // either letter in UTF-8. Decoding reverses the mapping.
    EXPECT_EQ(drv.CodificarPaginaDeCodigoECF("Ação"), std::string("A\x87\xC6o"));
    EXPECT_EQ(drv.DecodificarPaginaDeCodigoECF(std::string("A\x87\xC6o")), "Ação");
    // signs the page lacks print in their plain form; a page that has them keeps them
    EXPECT_EQ(drv.CodificarPaginaDeCodigoECF("Mesa 20 – “ok”…"), "Mesa 20 - \"ok\"...");
    drv.SetPaginaDeCodigo(1252);
    // Page 1252 has the long dash, at 96, so it is kept. The blank after the escape matters: a
    // hexadecimal escape swallows every hex digit that follows, and the letter a is one.
    EXPECT_EQ(drv.CodificarPaginaDeCodigoECF("20 – a"), std::string("20 \x96 a"));
    drv.SetPaginaDeCodigo(0);
    EXPECT_EQ(drv.CodificarPaginaDeCodigoECF("Consumo da Mesa 20 – SEM EMISSÃO"), "Consumo da Mesa 20 - SEM EMISSAO");
}

TEST(BrioECFClass, PoucoPapelUmaVezPorIntervalo) {
    TesteComponente comp;
    TesteDriver& drv = comp.Driver();
    {
        testsupport::DialogsScript dialogs;
        dialogs->Answer(ui::mrOk);
        drv.AvisaPoucoPapel("");
        // The second warning falls within the starting interval of 30, so it is dropped and a
        // single dialog is recorded. The empty text passed in is replaced by the default wording.
        drv.AvisaPoucoPapel("");
        ASSERT_EQ(dialogs->Calls().size(), 1u);
        EXPECT_EQ(dialogs->Last().text, "Detectado pouco papel");
        EXPECT_EQ(dialogs->Last().type, ui::TMsgDlgType::mtError);
    }
    {
        // A fresh component starts with no earlier warning on record, so the interval cannot
        // explain the silence. With -1 nothing is shown; with 0 and a handler assigned, the event
        // takes the place of the dialog.
        TesteComponente outro;
        testsupport::DialogsScript dialogs;
        outro.Driver().SetMsgPoucoPapel(-1);
        outro.Driver().AvisaPoucoPapel("Pouco papel!");
        EXPECT_TRUE(dialogs->Calls().empty());
        outro.Driver().SetMsgPoucoPapel(0);
        int eventos = 0;
        outro.Driver().OnMsgPoucoPapel = [&](TBrioECFComponenteBase*) { ++eventos; };
        outro.Driver().AvisaPoucoPapel("Pouco papel!");
        EXPECT_EQ(eventos, 1);
        EXPECT_TRUE(dialogs->Calls().empty());
    }
}

TEST(BrioECFClass, FimDePapelERetentar) {
    TesteComponente comp;
    TesteDriver& drv = comp.Driver();
    EXPECT_EQ(Mensagem([&] { drv.TrataFimDePapel(); }), "FIM DE PAPEL");
    EXPECT_THROW(drv.TrataFimDePapel(), EBrioECFSemPapel);
    drv.SetIgnorarErroSemPapel(true);
    EXPECT_NO_THROW(drv.TrataFimDePapel());
    // The ignore flag is cleared again so that the handler alone keeps the next call from
    // throwing. The handler is given the component, not the driver, as sender.
    drv.SetIgnorarErroSemPapel(false);
    int semPapel = 0;
    drv.OnErrorSemPapel = [&](TBrioECFComponenteBase* s) {
        EXPECT_EQ(s, &comp);
        ++semPapel;
    };
    drv.TrataFimDePapel();
    EXPECT_EQ(semPapel, 1);

    testsupport::DialogsScript dialogs;
    dialogs->Answer(ui::mrNo);
    EXPECT_FALSE(drv.ConfirmaRetentar("A impressora X não está pronta.", "VerEmLinha"));
    EXPECT_EQ(dialogs->Last().text, "A impressora X não está pronta.\r\n\r\nDeseja tentar novamente ?");
    EXPECT_EQ(dialogs->Last().buttons, ui::mbYes | ui::mbNo);
    drv.SetRetentar(false);
    EXPECT_FALSE(drv.ConfirmaRetentar("m", "s"));  // no question without Retentar
    // The handler decides even while Retentar is off, and its answer is final: no dialog opens,
    // which is why the count below stays at the one question asked earlier.
    drv.OnMsgRetentar = [](const std::string&, const std::string& situacao, bool& r) { r = situacao == "LerResposta"; };
    EXPECT_TRUE(drv.ConfirmaRetentar("m", "LerResposta"));
    EXPECT_EQ(dialogs->Calls().size(), 1u);
}

TEST(BrioECFClass, JanelaDeEsperaRecusaChamadaAninhada) {
    testsupport::QtApp();
    TesteComponente comp;
    TesteDriver& drv = comp.Driver();
    std::string interna;
    EXPECT_TRUE(drv.FormMsgDoProcedure([&] {
        // The inner refusal is caught inside the procedure, so it does not end the outer call. The
        // outer state must still be fmsProcessando afterwards: the refused call may not touch the
        // window already in use.
        interna = Mensagem([&] { drv.FormMsgDoProcedure([] {}); });
        EXPECT_EQ(drv.FormMsgEstado(), fmsProcessando);
    }));
    EXPECT_EQ(interna, "Erro. Chamada recurssiva de FormMsgDoProcedure");
    EXPECT_EQ(drv.FormMsgEstado(), fmsConcluido);

    // An error inside comes out after the window closed; a printer error keeps its class.
    EXPECT_THROW(drv.FormMsgDoProcedure([] { throw EBrioECFSemPapel("FIM DE PAPEL"); }), EBrioECFSemPapel);
    EXPECT_EQ(Mensagem([&] { drv.FormMsgDoProcedure([] { throw rtl::Exception("falhou"); }); }), "falhou");
    // An exception from outside the printer classes is turned into EBrioECFErro with its text
    // kept, so callers can catch one family of errors.
    EXPECT_THROW(drv.FormMsgDoProcedure([] { throw rtl::Exception("falhou"); }), EBrioECFErro);
}

TEST(BrioECFClass, TeclaDeFechamentoMarcaAbortado) {
    testsupport::QtApp();
    TesteComponente comp;
    TesteDriver& drv = comp.Driver();
    bool terminou = false;
    drv.FormMsgDoProcedure(
        [&] {
            // The window exists only while the procedure runs, so the keys have to be sent from
            // inside it. If the window were not found, the ASSERT would leave terminou false and
            // the check at the end would fail too.
            QWidget* janela = JanelaDeEspera();
            ASSERT_NE(janela, nullptr);
            QKeyEvent x(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x");
            QCoreApplication::sendEvent(janela, &x);
            EXPECT_EQ(drv.FormMsgEstado(), fmsProcessando);
            QKeyEvent a(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
            QCoreApplication::sendEvent(janela, &a);
            // The closing key was given as A and a lower-case a is accepted, while x before it had
            // no effect. The key just marks the state; a procedure that should stop early has to
            // look at it.
            EXPECT_EQ(drv.FormMsgEstado(), fmsAbortado);
            terminou = true;  // the procedure still runs to its end
        },
        'A');
    EXPECT_TRUE(terminou);
    // Normal completion must not overwrite the mark with fmsConcluido, or the caller could no
    // longer tell that the operator asked to stop.
    EXPECT_EQ(drv.FormMsgEstado(), fmsAbortado);
}

TEST(BrioECFClass, DadosReducaoZLidosPeloComponente) {
    TesteComponente comp;
    TesteDriver& drv = comp.Driver();
    drv.NumCupomTeste = "001234";
    drv.NumSerieTeste = "BE0101";
    drv.GrandeTotalTeste = 1500.25;
    drv.TotalSubstituicaoTributariaTeste = 7;
    drv.Falhar = {"TotalDescontos"};
    // Of the two rates at 0 %, FF is dropped and 03 is kept, so the filter goes by index as well
    // as by value. That leaves 01 and 03 as ICMS and 02 as ISSQN, three in all.
    drv.AliquotasProgramadas = {{"01", 18, 'T'}, {"02", 5, 'S'}, {"FF", 0, 'T'}, {"03", 0, 'T'}};
    drv.CNFProgramados = {{"01", "SANGRIA"}};
    drv.RGProgramados = {{"01", "GERAL"}};
    drv.FormasProgramadas = {{"01", "DINHEIRO"}};
    drv.SetEstado(estLivre);
    drv.DadosReducaoZ();

    // The object belongs to the driver and was filled by the call above; this reference just reads
    // it.
    TBrioECFDadosRZ& rz = drv.DadosReducaoZClass();
    EXPECT_EQ(rz.COO, 1234);
    EXPECT_EQ(rz.GNF, 0);  // an empty counter reads as 0
    EXPECT_EQ(rz.CRZ, 0);
    EXPECT_EQ(rz.NumeroDeSerie, "BE0101");
    EXPECT_EQ(rz.NumeroDoECF, "001");
    EXPECT_DOUBLE_EQ(rz.ValorGrandeTotal, 1500.25);
    EXPECT_DOUBLE_EQ(rz.DescontoICMS, -1);  // its reading failed: not informed
    EXPECT_DOUBLE_EQ(rz.SubstituicaoTributariaICMS, 7);
    ASSERT_EQ(rz.TodasAliquotas().Count(), 3);  // "FF" at 0 % left out
    EXPECT_EQ(rz.ICMS().Count(), 2);
    EXPECT_EQ(rz.ISSQN().Count(), 1);
    EXPECT_EQ(rz.TotalizadoresNaoFiscais().Count(), 1);
    EXPECT_EQ(rz.RelatorioGerencial().Count(), 1);
    EXPECT_EQ(rz.MeiosDePagamento()[0]->Descricao, "DINHEIRO");
    EXPECT_DOUBLE_EQ(rz.TotalOperacaoNaoFiscal, 0);  // the base total of receipts fails quietly: 0
    // Each table was read through the component.
    for (const char* op : {"CarregaAliquotas", "LerTotaisAliquota", "CarregaComprovantesNaoFiscais",
                           "LerTotaisComprovanteNaoFiscal", "CarregaRelatoriosGerenciais", "CarregaFormasPagamento",
                           "LerTotaisFormaPagamento"})
        EXPECT_NE(std::find(comp.Chamadas.begin(), comp.Chamadas.end(), op), comp.Chamadas.end()) << op;
}

TEST(BrioECFClass, TotaisDosTotalizadoresPelosGetters) {
    TesteComponente comp;
    TesteDriver& drv = comp.Driver();
    drv.TotalSubstituicaoTributariaTeste = 12.5;
    drv.TotalizadoresNaoTributados().New()->Indice = "F2";
    drv.LerTotaisTotalizadoresNaoTributados();
    // The tax substitution total goes to F1. F2 gets 0 instead of the same 12.5, which would count
    // the amount twice in a sum over the F rows. F2 is still found, so reading totals does not
    // reload the table.
    EXPECT_DOUBLE_EQ(drv.AchaTotalizadorNaoTributadoIndice("F1")->Total, 12.5);
    EXPECT_DOUBLE_EQ(drv.AchaTotalizadorNaoTributadoIndice("F2")->Total, 0);
    EXPECT_DOUBLE_EQ(drv.TotalNaoFiscal(), 0);
    EXPECT_FALSE(drv.ParamDescontoISSQN());
}
