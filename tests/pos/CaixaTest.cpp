// Opening the till from the main window, on the stand-in printer and a fresh
// data base: the till row and its opening supply, the refusals, and the
// dialog's checks, with the dialog driven as the operator would.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <chrono>
#include <thread>

#include "ecf/BrioECF.h"
#include "platform/rtl/DateUtils.h"
#include "pos/uFrmAbreCaixa.h"
#include "pos/uFrmPrincipalECF.h"
#include "pos/uFrmValSupSangria.h"
#include "sim/PtyPeer.h"
#include "tests/pos/JanelaModal.h"
#include "tests/pos/PosTeste.h"

namespace {

class Caixa : public testing::Test {
protected:
    void SetUp() override {
        m.InsereUsuario(20, "MARIA", "s3nh4", 2);
        m.InsereUsuario(21, "JOAO", "s3nh4", 2);
        m.Exec("insert into funcionario (id, nome, ativo) values (7, 'ANA CAIXA', 'S')");
        m.dialogs->AcknowledgeMessages();
        {
            ini::TIniFile impressora(m.pasta.File("BrioECF001.INI"));
            impressora.WriteString("Variaveis", "Aviso_Legal", "NAO");
            impressora.WriteString("Variaveis", "NumSerie", "NAOFISCAL0000001");
            ini::TIniFile ini(paf::ArquivoArqVerifica());
            ini.WriteString("PAFECF", "CAIXA", "001");
            ini.WriteInteger("PAFECF", "Modelo", ecf::ecfNaoFiscal);
            ini.WriteString("PAFECF", "Porta", peer.SlavePath());
            ini.WriteString("PAFECF", "PATHMENUFISCAL", m.pasta.Path());
            ini.WriteString("PAFECF", "Serial", CodificaTexto("NAOFISCAL0000001", paf::ChaveArqVerifica));
            ini.WriteString("PAFECF", "GTECF", CodificaTexto("0", paf::ChaveArqVerifica));
        }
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
    std::vector<std::string> Linhas(const std::string& sql) { return testsupport::Rows(ConexaoGlobal, sql); }

    postest::Modulos m;
    sim::TPtyPeer peer;
    std::unique_ptr<TFrmPrincipalECF> janela;
    std::vector<std::string> suprimentos, sangrias;
    std::string captionAberta;
    bool ficouAberta = false;
};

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

TEST_F(Caixa, NoModoNFCeNadaSeImprime) {
    TipoEmissor = 1;
    EXPECT_EQ(Abre(7, "30,00"), std::vector<std::string>{});
    TipoEmissor = 0;
    EXPECT_EQ(Linhas("select historico, valor from caixa_mov"), (std::vector<std::string>{"SUPRIMENTO DE CAIXA 30"}));
    EXPECT_TRUE(suprimentos.empty());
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
    for (int i = 0; i < 100 && !relatorio; ++i) {
        relatorio = peer.Received().find("SANGRIA DE CAIXA") != std::string::npos;
        if (!relatorio) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(relatorio);
    // Above the till's balance (100 + 10 - 12.35), not a number, nothing or negative: nothing happens.
    struct Caso {
        const char* valor;
        std::vector<std::string> textos;
    };
    const std::vector<Caso> casos = {{"97,66", {"Valor da sangria maior que o saldo do caixa!"}},
                                     {"abc", {"Valor inválido!"}},
                                     {"0", {}},
                                     {"-5", {}}};
    for (const Caso& c : casos) EXPECT_EQ(Movimento(janela->ActSangria, c.valor), c.textos) << c.valor;
    EXPECT_EQ(Movimento(janela->ActSuprimento, "-5"), std::vector<std::string>{});
    EXPECT_EQ(suprimentos.size(), 1u);
    EXPECT_EQ(sangrias.size(), 1u);
    EXPECT_EQ(Linhas("select historico, dc, valor from caixa_mov order by id"),
              (std::vector<std::string>{"SUPRIMENTO DE CAIXA C 100", "SUPRIMENTO DE CAIXA C 10",
                                        "SANGRIA DE CAIXA D 12,35"}));
    // The whole balance may be withdrawn.
    EXPECT_EQ(Movimento(janela->ActSangria, "97,65"), std::vector<std::string>{});
    EXPECT_EQ(m.Valor("select count(*) from caixa_mov"), "4");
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

}  // namespace
