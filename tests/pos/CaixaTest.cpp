// Opening the till from the main window, on the stand-in printer and a fresh
// data base: the till row and its opening supply, the refusals, and the
// dialog's checks, with the dialog driven as the operator would.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

#include "ecf/BrioECF.h"
#include "platform/rtl/DateUtils.h"
#include "platform/ui/EntradaRoteiro.h"
#include "pos/uFrmAbreCaixa.h"
#include "pos/uFrmEmiCupom.h"
#include "pos/uFrmFechaCaixa.h"
#include "pos/uFrmFecharCupom.h"
#include "pos/uFrmLiberacao.h"
#include "pos/uFrmPrincipalECF.h"
#include "pos/uFrmValSupSangria.h"
#include "sim/PtyPeer.h"
#include "tests/pos/JanelaModal.h"
#include "tests/pos/PosTeste.h"
#include "tests/support/ImpressoraPty.h"
#include "tests/support/TextoImpresso.h"
#include "tests/support/caixa/TelaDeVenda.h"

namespace {

class Caixa : public testing::Test {
protected:
    void SetUp() override {
        m.InsereUsuario(20, "MARIA", "s3nh4", 2);
        m.InsereUsuario(21, "JOAO", "s3nh4", 2);
        m.InsereUsuario(22, "GERENTE", "g3r3nt3", 1);
        m.Exec("insert into funcionario (id, nome, ativo) values (7, 'ANA CAIXA', 'S')");
        m.dialogs->AcknowledgeMessages();
        postest::GravaNaoFiscal(m, peer.SlavePath());
        paf::TFuncoesPAF& p = PAF();
        p.LeArquivoINI();
        ASSERT_TRUE(p.AbrePortaSerial());
        ecf::TBrioECF& e = *m.brio->BrioECF1;
        e.SetIntervaloAposComando(0);
        p.CapturaDadosECF();
        std::string dinheiro = "DINHEIRO";
        e.ProgramaFormaPagamento(dinheiro);
        e.OnDepoisSuprimento = [this](double valor, const std::string&, const std::string&, const std::string& fpg) {
            suprimentos.push_back(rtl::FormatFloat("0.00", valor) + " " + fpg);
        };
        e.OnDepoisSangria = [this](double valor, const std::string&, const std::string&, const std::string& fpg) {
            sangrias.push_back(rtl::FormatFloat("0.00", valor) + " " + fpg);
        };
        p.gOperador = "MARIA";
        p.gIDOperador = 20;
        janela = std::make_unique<TFrmPrincipalECF>();
        janela->Timer1->stop();
    }
    void TearDown() override { janela.reset(); }

    paf::TFuncoesPAF& PAF() { return *m.quendor->PAFECF; }
    // "Abrir o Caixa" with the dialog filled in: the employee's ID (0 none) and the value
    // typed, then confirmed; a second confirm after a refusal, when asked, with valid data.
    std::vector<std::string> Abre(int funcionario, const std::string& valor, bool depoisCancela = false) {
        m.dialogs->Clear();
        m.dialogs->AcknowledgeMessages();
        // The watch of a refused command (no dialog shown) must not act on a later one.
        auto vivo = std::make_shared<bool>(true);
        postest::QuandoAbrir<TFrmAbreCaixa>([=, this](TFrmAbreCaixa& d) {
            if (!*vivo) return;
            captionAberta = d.windowTitle().toStdString();
            d.CbFuncionario->setCurrentIndex(d.CbFuncionario->findData(funcionario));
            d.EdtValor->setText(QString::fromStdString(valor));
            if (valor != "<ESC>") d.Confirma();
            if (d.ModalResult() == ui::mrNone) {
                ficouAberta = true;
                if (depoisCancela || valor == "<ESC>") d.Cancela();
            }
        });
        janela->ActAbrirCaixa->trigger();
        *vivo = false;
        return m.dialogs->Texts();
    }
    // A withdrawal or supply with the value typed and confirmed (cancelled when refused).
    std::vector<std::string> Movimento(QAction* acao, const std::string& valor) {
        m.dialogs->Clear();
        m.dialogs->AcknowledgeMessages();
        auto vivo = std::make_shared<bool>(true);
        postest::QuandoAbrir<TFrmValSupSangria>([=, this](TFrmValSupSangria& d) {
            if (!*vivo) return;
            captionAberta = d.windowTitle().toStdString();
            d.EdtValor->setText(QString::fromStdString(valor));
            d.Confirma();
            if (d.ModalResult() == ui::mrNone) d.Cancela();
        });
        acao->trigger();
        *vivo = false;
        return m.dialogs->Texts();
    }
    // "Fechar o Caixa": the supervisor's release (user and password; empty: closed
    // refused), then the four amounts typed and confirmed (none: the dialog cancelled).
    // Questions are answered from the dialogs' script.
    std::vector<std::string> Fecha(const std::vector<std::string>& valores, const std::string& supervisor = "GERENTE",
                                   const std::string& senha = "g3r3nt3") {
        m.dialogs->Clear();
        m.dialogs->AcknowledgeMessages();
        return FechaComRespostas(valores, supervisor, senha);
    }
    std::vector<std::string> FechaComRespostas(const std::vector<std::string>& valores,
                                               const std::string& supervisor = "GERENTE",
                                               const std::string& senha = "g3r3nt3") {
        auto vivo = std::make_shared<bool>(true);
        liberacaoAberta = fechaAberta = false;
        postest::QuandoAbrir<TFrmLiberacao>([=, this](TFrmLiberacao& l) {
            if (!*vivo) return;
            liberacaoAberta = true;
            if (supervisor.empty()) {
                l.Close();
                return;
            }
            l.EdtUsuario->setText(QString::fromStdString(supervisor));
            l.EdtSenha->setText(QString::fromStdString(senha));
            l.ConfereLiberacao();
        });
        postest::QuandoAbrir<TFrmFechaCaixa>([=, this](TFrmFechaCaixa& d) {
            if (!*vivo) return;
            fechaAberta = true;
            captionAberta = d.windowTitle().toStdString();
            if (const char* png = std::getenv("FECHA_CAIXA_PNG")) d.grab().save(png);  // a look, on request
            if (valores.empty()) {
                d.Cancela();
                return;
            }
            QLineEdit* campos[4] = {d.EdtDinheiro, d.EdtCartao, d.EdtCheque, d.EdtOutros};
            for (size_t i = 0; i < valores.size() && i < 4; ++i) campos[i]->setText(QString::fromStdString(valores[i]));
            d.Confirma();
            if (d.ModalResult() == ui::mrNone) d.Cancela();
        });
        janela->ActFecharCaixa->trigger();
        *vivo = false;
        return m.dialogs->Texts();
    }
    // A coupon of 5 x 10.00 paid with 50.00 in cash through the sale screen.
    void VendaDe50EmDinheiro() {
        m.Exec("update produtos set preco_venda = 10 where id = 3");
        m.quendor->Dados_Empresa(1);
        m.quendor->CarregaDadosEmpresa();
        m.brio->BrioECF1->ProgramaAliquota(18, 'T');
        DataDocumentoECF = DataAtual();
        HoraDocumentoECF = rtl::Now();
        auto tela = testsupport::NovaTelaDeVenda(22);
        tela->EnfileiraCodigo("5X7891234567895", false);
        while (!tela->CdsListaProd.empty()) tela->TimerItensTimer();
        tela->TimerItens->stop();
        tela->MostraFechamento = [](TFrmFecharCupom& f) {
            f.FormShow(nullptr);
            f.PerguntaValor = [](const std::string&, double& x) {
                x = 50;
                return true;
            };
            f.IncluiForma(0);
            if (!f.sOK) f.ActConfirmarExecute();
            return f.sOK;
        };
        tela->ActFechamentoCupomExecute();
    }
    // What the printer printed since the last call, as text.
    std::string Impresso() { return testsupport::Impresso(peer, vistos); }
    // The NFC-e sale entry (F11 on the main window) with the messages it shows; `tela` runs
    // where the sale screen would open.
    std::vector<std::string> F11(std::function<void()> tela = [] {}) {
        ini::TIniFile(paf::ArquivoArqVerifica()).WriteFloat("GERAL", "VALOR_SANGRIA", 100000);  // no reminder
        m.dialogs->Clear();
        m.dialogs->AcknowledgeMessages();
        janela->Etapas.TelaVenda = std::move(tela);
        ui::PressionaTecla(janela.get(), "<F11>");
        return m.dialogs->Texts();
    }
    // The printer's day left open since yesterday: its day is closed for the till.
    void JornadaDeOntem() {
        m.brio->BrioECF1->Desativar();
        {
            ini::TIniFile impressora(m.pasta.File("BrioECF001.INI"));
            impressora.WriteDate("Variaveis", "DiaMovimento", DataAtual() - 1);
        }
        ASSERT_TRUE(PAF().AbrePortaSerial());
        ASSERT_FALSE(PAF().VerificaJornadaFiscal());
    }
    std::vector<std::string> Linhas(const std::string& sql) { return testsupport::Rows(ConexaoGlobal, sql); }

    postest::Modulos m;
    sim::TPtyPeer peer;
    std::unique_ptr<TFrmPrincipalECF> janela;
    std::vector<std::string> suprimentos, sangrias;
    std::string captionAberta;
    bool ficouAberta = false;
    bool liberacaoAberta = false, fechaAberta = false;
    size_t vistos = 0;
};

using testsupport::EmOrdem;

TEST_F(Caixa, AberturaGravaOCaixaEOSuprimentoNaImpressora) {
    EXPECT_EQ(Abre(7, "100,00"), std::vector<std::string>{});
    EXPECT_EQ(captionAberta, "Abre caixa");
    EXPECT_EQ(Linhas("select caixa, numseriefab, idoperador, idfunc, valor_abertura, fechado, "
                     "iif(data_abertura = current_date, 'HOJE', 'OUTRO') from caixa"),
              (std::vector<std::string>{"001 NAOFISCAL0000001 20 7 100 N HOJE"}));
    EXPECT_EQ(Linhas("select m.historico, m.origem, m.dc, m.valor, m.idfunc from caixa_mov m "
                     "join caixa c on c.id = m.id_caixa"),
              (std::vector<std::string>{"SUPRIMENTO DE CAIXA MOVIMENTO C 100 7"}));
    EXPECT_EQ(suprimentos, (std::vector<std::string>{"100,00 DINHEIRO"}));

    // A second opening, by another operator, while this one is open.
    PAF().gOperador = "JOAO";
    PAF().gIDOperador = 21;
    captionAberta.clear();
    EXPECT_EQ(Abre(7, "50,00"), (std::vector<std::string>{"O caixa esta aberto para MARIA na data " +
                                                          rtl::DateToStr(DataAtual()) + ". Proceda o fechamento!"}));
    EXPECT_EQ(captionAberta, "");
    EXPECT_EQ(m.Valor("select count(*) from caixa"), "1");
    EXPECT_EQ(m.Valor("select count(*) from caixa_mov"), "1");
}

TEST_F(Caixa, AberturaComZeroSoGravaOCaixa) {
    EXPECT_EQ(Abre(7, "0,00"), std::vector<std::string>{});
    EXPECT_EQ(Linhas("select valor_abertura, fechado from caixa"), (std::vector<std::string>{"0 N"}));
    EXPECT_EQ(m.Valor("select count(*) from caixa_mov"), "0");
    EXPECT_TRUE(suprimentos.empty());
}

TEST_F(Caixa, DialogoRecusaEntradaRuimECancelarNaoDeixaNada) {
    struct Caso {
        int funcionario;
        const char* valor;
        std::vector<std::string> textos;
    };
    const std::vector<Caso> casos = {
        {0, "10,00", {"É necessário selefionar o funcinário!!!"}},
        {7, "abc", {"Valor de abertura inválido!"}},
        {7, "-5,00", {"Valor de abertura inválido!"}},
        {7, "<ESC>", {}},
    };
    for (const Caso& c : casos) {
        ficouAberta = false;
        EXPECT_EQ(Abre(c.funcionario, c.valor, true), c.textos) << c.valor;
        EXPECT_TRUE(ficouAberta) << c.valor;
    }
    EXPECT_EQ(m.Valor("select count(*) from caixa"), "0");
    EXPECT_EQ(m.Valor("select count(*) from caixa_mov"), "0");
    EXPECT_TRUE(suprimentos.empty());
    // The refused attempts leave the next opening clean.
    EXPECT_EQ(Abre(7, "12,50"), std::vector<std::string>{});
    EXPECT_EQ(Linhas("select valor_abertura from caixa"), (std::vector<std::string>{"12,5"}));
    EXPECT_EQ(suprimentos, (std::vector<std::string>{"12,50 DINHEIRO"}));
}

// The NFC-e sale entry (F11), refused for want of an open till, leaves the till in NFC-e mode:
// the opening, the supply, the withdrawal and the closing then write the till's rows only,
// print nothing and never ask for the fiscal day (left open since yesterday on the printer).
TEST_F(Caixa, DepoisDoF11OCaixaSoVaiAoBancoESemAJornada) {
    JornadaDeOntem();
    EXPECT_EQ(F11(), (std::vector<std::string>{"Não há caixa aberto para realização do procedimento!"}));
    Impresso();
    EXPECT_EQ(Abre(7, "30,00"), std::vector<std::string>{});
    EXPECT_EQ(Movimento(janela->ActSuprimento, "10"), std::vector<std::string>{});
    EXPECT_EQ(Movimento(janela->ActSangria, "5"), std::vector<std::string>{});
    // With the till open the sale entry reaches the sale screen, the day closed or not.
    int telas = 0;
    EXPECT_EQ(F11([&telas] { ++telas; }), std::vector<std::string>{});
    EXPECT_EQ(telas, 1);
    m.dialogs->Clear();
    m.dialogs->AcknowledgeMessages();
    m.dialogs->Answer(ui::mrYes);
    EXPECT_EQ(FechaComRespostas({"35"}),
              (std::vector<std::string>{"Confirma o fechamento do caixa aberto para MARIA"}));
    EXPECT_EQ(Linhas("select historico, dc, valor from caixa_mov order by id"),
              (std::vector<std::string>{"SUPRIMENTO DE CAIXA C 30", "SUPRIMENTO DE CAIXA C 10", "SANGRIA DE CAIXA D 5",
                                        "SANGRIA DE CAIXA D 35"}));
    EXPECT_EQ(m.Valor("select fechado from caixa"), "S");
    EXPECT_TRUE(suprimentos.empty());
    EXPECT_TRUE(sangrias.empty());
    const std::string impresso = Impresso();
    EXPECT_EQ(impresso.find("SANGRIA"), std::string::npos) << impresso;  // nor the withdrawal's slip
    EXPECT_EQ(impresso.find("SUPRIMENTO"), std::string::npos) << impresso;
}

TEST_F(Caixa, RecusasAntesDoDialogo) {
    PAF().sControleECFAtivo = 1;
    EXPECT_EQ(Abre(7, "10,00"), (std::vector<std::string>{"Sistema habilitado apenas para consultas!"}));
    PAF().sControleECFAtivo = 0;
    // The printer still on yesterday's day: the day is opened through its own command.
    m.brio->BrioECF1->Desativar();
    {
        ini::TIniFile impressora(m.pasta.File("BrioECF001.INI"));
        impressora.WriteDate("Variaveis", "DiaMovimento", DataAtual() - 1);
    }
    ASSERT_TRUE(PAF().AbrePortaSerial());
    ASSERT_FALSE(PAF().VerificaJornadaFiscal());
    EXPECT_EQ(Abre(7, "10,00"),
              (std::vector<std::string>{"A jornada fiscal esta fechada no ECF. Favor abrir caixa pela opção!"}));
    EXPECT_EQ(captionAberta, "");
    EXPECT_EQ(m.Valor("select count(*) from caixa"), "0");
}

TEST_F(Caixa, DiaFechadoPelaReducaoZNaoAbreCaixaMesmoDepoisDeReiniciar) {
    // The day's Z on the printer, then the till started again (no "consultation only" left).
    m.brio->BrioECF1->ReducaoZ();
    ASSERT_EQ(m.brio->BrioECF1->Estado(), ecf::estBloqueada);
    m.brio->BrioECF1->Desativar();
    ASSERT_TRUE(PAF().AbrePortaSerial());
    PAF().sControleECFAtivo = 0;
    EXPECT_FALSE(PAF().VerificaJornadaFiscal());
    EXPECT_EQ(Abre(7, "10,00"),
              (std::vector<std::string>{"A jornada fiscal esta fechada no ECF. Favor abrir caixa pela opção!"}));
    EXPECT_EQ(captionAberta, "");
    EXPECT_EQ(m.Valor("select count(*) from caixa"), "0");
}

TEST_F(Caixa, SangriaESuprimentoDoCaixaAberto) {
    ASSERT_EQ(Abre(7, "100,00"), std::vector<std::string>{});
    suprimentos.clear();
    EXPECT_EQ(Movimento(janela->ActSuprimento, "10"), std::vector<std::string>{});
    EXPECT_EQ(captionAberta, "Movimento Caixa");
    EXPECT_EQ(Movimento(janela->ActSangria, "12,345"), std::vector<std::string>{});
    EXPECT_EQ(suprimentos, (std::vector<std::string>{"10,00 DINHEIRO"}));
    EXPECT_EQ(sangrias, (std::vector<std::string>{"12,35 DINHEIRO"}));
    // The withdrawal's management report follows it on the paper.
    bool relatorio = false;
    for (int i = 0; i < 1000 && !relatorio; ++i) {
        relatorio = peer.Received().find("SANGRIA DE CAIXA") != std::string::npos;
        if (!relatorio) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(relatorio);
    // Not a number, nothing or negative: nothing happens.
    struct Caso {
        const char* valor;
        std::vector<std::string> textos;
    };
    const std::vector<Caso> casos = {{"abc", {"Valor inválido!"}}, {"0", {}}, {"-5", {}}};
    for (const Caso& c : casos) EXPECT_EQ(Movimento(janela->ActSangria, c.valor), c.textos) << c.valor;
    EXPECT_EQ(Movimento(janela->ActSuprimento, "-5"), std::vector<std::string>{});
    EXPECT_EQ(suprimentos.size(), 1u);
    EXPECT_EQ(sangrias.size(), 1u);
    EXPECT_EQ(Linhas("select historico, dc, valor from caixa_mov order by id"),
              (std::vector<std::string>{"SUPRIMENTO DE CAIXA C 100", "SUPRIMENTO DE CAIXA C 10",
                                        "SANGRIA DE CAIXA D 12,35"}));
    // An amount above the till's balance (100 + 10 - 12.35) is taken all the same: the printer
    // gives what its drawer holds, the data base the whole amount.
    EXPECT_EQ(Movimento(janela->ActSangria, "150"), std::vector<std::string>{});
    EXPECT_EQ(sangrias, (std::vector<std::string>{"12,35 DINHEIRO", "97,65 DINHEIRO"}));
    EXPECT_EQ(m.Valor("select cast(valor as numeric(9,2)) from caixa_mov where id = (select max(id) from caixa_mov)"),
              "150");
}

TEST_F(Caixa, MovimentoSoPeloOperadorDoCaixaAberto) {
    captionAberta.clear();
    EXPECT_EQ(Movimento(janela->ActSangria, "10"),
              (std::vector<std::string>{"Não há caixa aberto para realização do procedimento!"}));
    ASSERT_EQ(Abre(7, "100,00"), std::vector<std::string>{});
    captionAberta.clear();
    PAF().gOperador = "JOAO";
    EXPECT_EQ(Movimento(janela->ActSuprimento, "10"),
              (std::vector<std::string>{"Operador atual difere do operador do caixa aberto!"}));
    EXPECT_EQ(captionAberta, "");
    EXPECT_EQ(m.Valor("select count(*) from caixa_mov"), "1");
}

// ---------------------------------------------------------------- the day of a till

TEST_F(Caixa, DiaCompletoAteOFechamentoEORelatorio) {
    PAF().gGerFechaCaixa = true;
    ASSERT_EQ(Abre(7, "100,00"), std::vector<std::string>{});
    VendaDe50EmDinheiro();
    ASSERT_EQ(m.Valor("select confirmada from pedido"), "S") << testing::PrintToString(m.dialogs->Texts());
    Impresso();
    ASSERT_EQ(Movimento(janela->ActSangria, "30"), std::vector<std::string>{});
    // The withdrawal, then its slip.
    EXPECT_TRUE(EmOrdem(Impresso(), {"SANGRIA", "DINHEIRO", "30,00", "              SANGRIA DE CAIXA              ",
                                     "CAIXA: 001", "OPERADOR: MARIA",
                                     "DATA: " + rtl::FormatDateTime("dd/mm/yyyy", DataAtual()), "VALOR: 30,00"}));
    ASSERT_EQ(Movimento(janela->ActSuprimento, "10"), std::vector<std::string>{});
    Impresso();
    m.dialogs->Clear();
    m.dialogs->AcknowledgeMessages();
    m.dialogs->Answer(ui::mrYes);
    // The cash in the drawer (100 + 50 - 30 + 10) and card slips of 25,00 with no card sale.
    EXPECT_EQ(FechaComRespostas({"130,00", "25,00", "0", "0"}),
              (std::vector<std::string>{"Confirma o fechamento do caixa aberto para MARIA"}));
    EXPECT_EQ(captionAberta, "Fechamento de Caixa");
    EXPECT_TRUE(liberacaoAberta);
    const std::string coo = m.Valor("select coo from pedido");
    EXPECT_EQ(Linhas("select historico, origem, dc, valor from caixa_mov order by id"),
              (std::vector<std::string>{"SUPRIMENTO DE CAIXA MOVIMENTO C 100",
                                        "EMISSAO DE CUPOM FISCAL No: " + coo + " MOVIMENTO C 50",
                                        "SANGRIA DE CAIXA MOVIMENTO D 30", "SUPRIMENTO DE CAIXA MOVIMENTO C 10",
                                        "SANGRIA DE CAIXA MOVIMENTO D 130"}));
    // Closed today with what was counted; nothing left over: the card slips are no cash.
    EXPECT_EQ(Linhas("select fechado, valor_fechamento, valor_dinheiro, valor_cartao, valor_cheque, valor_outros, "
                     "iif(data_fechamento = current_date, 'HOJE', 'OUTRO') from caixa"),
              (std::vector<std::string>{"S 0 130 25 0 0 HOJE"}));
    EXPECT_EQ(Linhas("select descricao, cod_tipo, valor from paf_registro_a2"),
              (std::vector<std::string>{"Dinheiro 1 50"}));
    // The counted cash withdrawn, then the closing slip with all that was counted.
    EXPECT_EQ(sangrias, (std::vector<std::string>{"30,00 DINHEIRO", "130,00 DINHEIRO"}));
    const std::string fechamento = Impresso();
    EXPECT_TRUE(EmOrdem(fechamento, {"Relatorio de fechamento de caixa",
                                     "Data Fechamento: " + rtl::FormatDateTime("dd/mm/yyyy", DataAtual()),
                                     "Hora Fechamento: ", "Operador Atual: MARIA", "Caixa aberto para: MARIA",
                                     "Valor informado na sangria: 155,00"}));

    // The report of the day: the data base beside the printer.
    m.dialogs->Clear();
    janela->ActRelFechamento->trigger();
    const std::string relatorio = Impresso();
    // Per kind, what the cashier counted, what the data base expects (the cash: the supplies
    // and the sale less the withdrawal before the closing) and the printer's total (its drawer,
    // emptied by the closing); the difference is the count's. The supplies and the withdrawals
    // (the day's and the closing's) on both sides.
    EXPECT_TRUE(EmOrdem(relatorio, {"--------------------------------------------",
                                    "      RELATORIO DE FECHAMENTO DE CAIXA      ",
                                    "--------------------------------------------", "Descricao: DINHEIRO",
                                    "Informado: 130,00 - Sistema: 130,00", "Impressora: 0,00 - Divergente: 0,00",
                                    "Descricao: CARTAO", "Informado: 25,00 - Sistema: 0,00",
                                    "Impressora: 0,00 - Divergente: 25,00", "Descricao: SUPRIMENTO",
                                    "Sistema: 110,00 - Impressora: 110,00", "Divergente: 0,00",
                                    "Descricao: SANGRIA", "Sistema: 160,00 - Impressora: 160,00",
                                    "Divergente: 0,00", "--------------------------------------------"}))
        << relatorio;
    EXPECT_EQ(m.quendor->xCdsRelCaixa.RecordCount(), 4);
    // The printer's documents other than the coupon are in the document control: the
    // supplies and withdrawals (CN) and the management reports (RG: the withdrawal's slip,
    // the closing slip and the report).
    EXPECT_EQ(Linhas("select sigla, count(*) from controledocecf group by sigla"),
              (std::vector<std::string>{"CN 4", "RG 3", "RV 1"}));
}

TEST_F(Caixa, FechamentoDeOutroOperadorEDeOutroDia) {
    ASSERT_EQ(Abre(7, "100,00"), std::vector<std::string>{});
    m.Exec("update caixa set data_abertura = current_date - 1");
    m.Exec("update caixa_mov set data_mov = current_date - 1");
    PAF().gOperador = "JOAO";
    PAF().gIDOperador = 21;
    // Not going on with another operator's till, a release refused, nothing counted, the
    // confirmation denied: the till stays open.
    m.dialogs->Clear();
    m.dialogs->AcknowledgeMessages();
    m.dialogs->Answer(ui::mrNo);
    EXPECT_EQ(FechaComRespostas({"100,00"}),
              (std::vector<std::string>{"Operador atual difere do operador do caixa aberto. Prosseguir mesmo assim?"}));
    EXPECT_FALSE(liberacaoAberta);
    m.dialogs->Clear();
    m.dialogs->AcknowledgeMessages();
    m.dialogs->Answer(ui::mrYes);
    FechaComRespostas({"100,00"}, "");
    EXPECT_TRUE(liberacaoAberta);
    EXPECT_FALSE(fechaAberta);
    m.dialogs->Clear();
    m.dialogs->AcknowledgeMessages();
    m.dialogs->Answer(ui::mrYes);
    EXPECT_EQ(FechaComRespostas({"0", "0", "0", "0"}),
              (std::vector<std::string>{"Operador atual difere do operador do caixa aberto. Prosseguir mesmo assim?"}));
    EXPECT_TRUE(fechaAberta);
    m.dialogs->Clear();
    m.dialogs->AcknowledgeMessages();
    m.dialogs->Answer(ui::mrYes).Answer(ui::mrNo);
    FechaComRespostas({"60"});
    m.dialogs->Clear();
    m.dialogs->AcknowledgeMessages();
    m.dialogs->Answer(ui::mrYes);
    FechaComRespostas({});
    EXPECT_EQ(m.Valor("select fechado from caixa"), "N");
    EXPECT_EQ(m.Valor("select count(*) from caixa_mov"), "1");
    EXPECT_TRUE(sangrias.empty());

    // Yesterday's till closed today by another operator: its own withdrawal and amounts.
    m.dialogs->Clear();
    m.dialogs->AcknowledgeMessages();
    m.dialogs->Answer(ui::mrYes).Answer(ui::mrYes);
    EXPECT_EQ(FechaComRespostas({"60", "30,50", "", "9,5"}),
              (std::vector<std::string>{"Operador atual difere do operador do caixa aberto. Prosseguir mesmo assim?",
                                        "Confirma o fechamento do caixa aberto para MARIA"}));
    EXPECT_EQ(Linhas("select fechado, valor_fechamento, valor_dinheiro, valor_cartao, valor_cheque, valor_outros, "
                     "iif(data_fechamento = current_date, 'HOJE', 'OUTRO') from caixa"),
              (std::vector<std::string>{"S 40 60 30,5 0 9,5 HOJE"}));
    // Only the cash leaves the drawer: 40,00 of the opening's 100,00 was not counted.
    EXPECT_EQ(Linhas("select m.historico, m.dc, m.valor from caixa_mov m join caixa c on c.id = m.id_caixa "
                     "order by m.id"),
              (std::vector<std::string>{"SUPRIMENTO DE CAIXA C 100", "SANGRIA DE CAIXA D 60"}));
    EXPECT_EQ(sangrias, (std::vector<std::string>{"60,00 DINHEIRO"}));
    // Nothing open any more.
    EXPECT_EQ(Fecha({"1"}), (std::vector<std::string>{"Não há caixa aberto para o fechamento!"}));
    EXPECT_TRUE(m.quendor->VerificaUltimoCaixaAberto());
}

TEST_F(Caixa, FechamentoRecusaValorRuimENoModoNFCeNaoImprime) {
    ASSERT_EQ(Abre(7, "20,00"), std::vector<std::string>{});
    EXPECT_FALSE(m.quendor->VerificaUltimoCaixaAberto());
    EXPECT_EQ(F11(), std::vector<std::string>{});
    m.dialogs->Clear();
    m.dialogs->AcknowledgeMessages();
    EXPECT_EQ(FechaComRespostas({"abc"}), (std::vector<std::string>{"Valor inválido!"}));
    m.dialogs->Clear();
    m.dialogs->AcknowledgeMessages();
    EXPECT_EQ(FechaComRespostas({"10", "-5"}), (std::vector<std::string>{"Valor inválido!"}));
    EXPECT_EQ(m.Valor("select fechado from caixa"), "N");
    m.dialogs->Clear();
    m.dialogs->AcknowledgeMessages();
    m.dialogs->Answer(ui::mrYes);
    FechaComRespostas({"20"});
    EXPECT_EQ(m.Valor("select fechado from caixa"), "S");
    EXPECT_TRUE(sangrias.empty());
    EXPECT_EQ(m.Valor("select count(*) from caixa_mov where dc = 'D'"), "1");
}

// A day with NFC-e cash in the till, its withdrawals made after a coupon sale entry: the
// printer gives no more than its drawer holds (the opening's 100,00 and the coupon's 50,00),
// the NFC-e's 20,00 leave the till in the data base only, and the closing report shows them
// there, with the printer's cash at 0,00 and not below.
TEST_F(Caixa, SangriaNaImpressoraNaoPassaDoQueAGavetaDelaTem) {
    m.Permite("PDV1");
    ASSERT_EQ(Abre(7, "100,00"), std::vector<std::string>{});
    VendaDe50EmDinheiro();
    ASSERT_EQ(m.Valor("select confirmada from pedido"), "S") << testing::PrintToString(m.dialogs->Texts());
    // The NFC-e sale screen took 20,00 in cash.
    EXPECT_EQ(F11([this] {
                  m.Exec("insert into pedido (id, idcliente, id_vendedor, id_classificacao, idempresa, data_pedido, "
                         "hora_pedido, confirmada, cancelado, coo, valor, valor_total, caixa, modelo) values (90, 1, "
                         "1, 1, 1, current_date, current_timestamp, 'S', 'N', 0, 20, 20, '001', '65')");
                  m.Exec("insert into pedido_formapag (id, idpedido, tipo_documento, descricao, valor, troco, "
                         "id_formapag_cupom, vincular, confirmado) values (90, 90, 0, 'Dinheiro', 20, 0, 1, 'N', "
                         "'S')");
                  DmQuendor->LancaMovimentoCaixa("EMISSAO DE CUPOM FISCAL No: 0", "C", 20, 90);
              }),
              std::vector<std::string>{});
    // Back to the coupon's sale entry: "Emitir Documento Fiscal".
    janela->Etapas.TelaVenda = [] {};
    m.dialogs->Clear();
    m.dialogs->AcknowledgeMessages();
    ASSERT_TRUE(ui::EscolheMenu(janela.get(), "Menu PAF-ECF>Opções do ECF>PDV"));
    ASSERT_EQ(m.dialogs->Texts(), std::vector<std::string>{});
    Impresso();
    ASSERT_EQ(Movimento(janela->ActSangria, "160"), std::vector<std::string>{});
    EXPECT_EQ(sangrias, (std::vector<std::string>{"150,00 DINHEIRO"}));
    EXPECT_TRUE(EmOrdem(Impresso(), {"SANGRIA", "150,00", "              SANGRIA DE CAIXA              ",
                                     "VALOR: 160,00"}));
    // The closing's count: the 10,00 left, of NFC-e cash; the printer has none to give.
    m.dialogs->Clear();
    m.dialogs->AcknowledgeMessages();
    m.dialogs->Answer(ui::mrYes);
    EXPECT_EQ(FechaComRespostas({"10,00"}),
              (std::vector<std::string>{"Confirma o fechamento do caixa aberto para MARIA"}));
    EXPECT_EQ(sangrias, (std::vector<std::string>{"150,00 DINHEIRO"}));
    EXPECT_EQ(Linhas("select historico, dc, valor from caixa_mov where idpedido is null or idpedido = 0 order by id"),
              (std::vector<std::string>{"SUPRIMENTO DE CAIXA C 100", "SANGRIA DE CAIXA D 160",
                                        "SANGRIA DE CAIXA D 10"}));
    EXPECT_EQ(m.Valor("select fechado from caixa"), "S");
    Impresso();
    m.dialogs->Clear();
    janela->ActRelFechamento->trigger();
    const std::string relatorio = Impresso();
    EXPECT_TRUE(EmOrdem(relatorio, {"Descricao: DINHEIRO", "Informado: 10,00 - Sistema: 10,00",
                                    "Impressora: 0,00 - Divergente: 0,00", "Descricao: SUPRIMENTO",
                                    "Sistema: 100,00 - Impressora: 100,00", "Descricao: SANGRIA",
                                    "Sistema: 170,00 - Impressora: 150,00", "Divergente: 20,00"}))
        << relatorio;
}

}  // namespace

namespace {

TEST_F(Caixa, ParametrosDeConfiguracaoPorEstado) {
    const std::vector<std::pair<const char*, const char*>> casos = {
        {"GO", "W"}, {"RJ", "W"}, {"MS", "V"}, {"ES", "Y"}, {"SP", "ND"}};
    Impresso();
    for (const auto& [uf, perfil] : casos) {
        m.Exec(std::string("update empresa set uf = '") + uf + "' where id = 1");
        m.quendor->Imprime_ParametrosPAFECF();
        EXPECT_TRUE(EmOrdem(Impresso(), {std::string("UF: ") + uf,
                                         std::string("PERFIL DE REQUISITO CONFIGURADO: ") + perfil}))
            << uf;
    }
    EXPECT_EQ(Linhas("select sigla, count(*) from controledocecf group by sigla"), (std::vector<std::string>{"RG 5"}));
}

TEST_F(Caixa, VendaAvisaQuandoOCaixaPassaDoLimiteDeSangria) {
    ASSERT_EQ(Abre(7, "100,00"), std::vector<std::string>{});
    int telas = 0;
    janela->Etapas.TelaVenda = [&telas] { ++telas; };
    const std::vector<std::pair<double, std::vector<std::string>>> casos = {
        {100, {}}, {99.99, {"É necessário a realização de sangria no caixa!"}}};
    for (const auto& [limite, textos] : casos) {
        ini::TIniFile(paf::ArquivoArqVerifica()).WriteFloat("GERAL", "VALOR_SANGRIA", limite);
        m.dialogs->Clear();
        m.dialogs->AcknowledgeMessages();
        janela->btVendasClick();
        EXPECT_EQ(m.dialogs->Texts(), textos) << limite;
    }
    // The sale screen opens after the notice.
    EXPECT_EQ(telas, 2);
}

}  // namespace

