// A sale killed (SIGKILL) at each step from the first item to the closing
// text, in a child process running the real sale path on its own data base
// file and the stand-in printer on a pseudo-terminal; the till opened again
// on the same data base and printer must find the order consistent: resumed
// while the coupon is still open on the printer, cancelled when it was left
// in its payment phase, never confirmed by half.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QLabel>
#include <QTimer>
#include <csignal>
#include <cstdlib>
#include <fstream>

#include "core/uDMClientes.h"
#include "core/uDmProdutos.h"
#include "core/uDmQuendor.h"
#include "core/uLibrary.h"
#include "ecf/BrioECF.h"
#include "ecf/BrioECFNaoFiscal.h"
#include "fuel/uDmPosto.h"
#include "paf/uDmBrio.h"
#include "paf/uFuncoesPAFECF.h"
#include "platform/ini/IniFiles.h"
#include "platform/rtl/Files.h"
#include "pos/uFrmEmiCupom.h"
#include "pos/uFrmFecharCupom.h"
#include "sim/PtyPeer.h"
#include "tests/support/FbTestDb.h"
#include "tests/support/QtApp.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TempDir.h"
#include "tests/support/TextoImpresso.h"

namespace {

// The stand-in printer that kills its own process at one command of the closing.
class NaoFiscalQueMorre : public ecf::TBrioECFNaoFiscal {
public:
    using TBrioECFNaoFiscal::TBrioECFNaoFiscal;
    static inline std::string morreEm;  // "subtotal", "pagamento", "fechado"
    void SubtotalizaCupom(double desconto, const std::string& mensagem) override {
        if (morreEm == "subtotal") raise(SIGKILL);
        TBrioECFNaoFiscal::SubtotalizaCupom(desconto, mensagem);
    }
    void EfetuaPagamento(const std::string& cod, double valor, const std::string& obs, bool vinculado,
                         int meio) override {
        if (morreEm == "pagamento") raise(SIGKILL);
        TBrioECFNaoFiscal::EfetuaPagamento(cod, valor, obs, vinculado, meio);
    }
    void FechaCupom(const std::string& mensagem, int linhas) override {
        TBrioECFNaoFiscal::FechaCupom(mensagem, linhas);
        if (morreEm == "fechado") raise(SIGKILL);
    }
};

void RegistraImpressora() {
    ecf::TBrioECF::RegistraDriver(ecf::ecfQuattro, [](ecf::TBrioECF* o) -> std::unique_ptr<ecf::TBrioECFClass> {
        return std::make_unique<NaoFiscalQueMorre>(o);
    });
}

// The till's data modules over a data base file and a folder, as the program makes them.
struct Till {
    Till(const std::string& pasta, const std::string& banco) {
        testsupport::QtApp();
        testsupport::PrepareFirebird();
        rtl::SetApplicationPath(pasta);
        conn.Params.SetValues("Database", banco);
        conn.Params.SetValues("User_Name", "SYSDBA");
        conn.Params.SetValues("Password", "masterkey");
        conn.Open();
        ConexaoGlobal = &conn;
        IdEmpresa = 1;
        TipoEmissor = 0;
        dialogs->AcknowledgeMessages();
        dialogs.AllowLeftovers();
        quendor = std::make_unique<TDmQuendor>();
        posto = std::make_unique<TDmPosto>();
        clientes = std::make_unique<TDmClientes>();
        produtos = std::make_unique<TDmProdutos>();
        brio = std::make_unique<paf::TDmBrio>();
        posto->BrioECF = brio->BrioECF1.get();
        quendor->Dados_Empresa(1);
        quendor->CarregaDadosEmpresa();
        paf::TFuncoesPAF& p = *quendor->PAFECF;
        p.LeArquivoINI();
        ok = p.AbrePortaSerial();
        if (!ok) return;
        brio->BrioECF1->SetIntervaloAposComando(0);
        p.CapturaDadosECF();
        DataDocumentoECF = DataAtual();
        HoraDocumentoECF = rtl::Now();
    }
    ~Till() {
        tela.reset();
        brio->BrioECF1->Desativar();
        brio.reset();
        produtos.reset();
        clientes.reset();
        posto.reset();
        quendor.reset();
        conn.Close();
        ConexaoGlobal = nullptr;
    }
    TFrmEmiCupom& Tela() {
        tela = std::make_unique<TFrmEmiCupom>();
        tela->PausaEntreItens = 0;
        tela->IdentificacaoCliente = [] { return true; };
        tela->FormShow(nullptr);
        tela->TimerItens->stop();
        return *tela;
    }
    std::string Valor(const std::string& sql) {
        db::TSQLQuery q(&conn);
        q.SQL.Add(sql);
        q.Open();
        return q.IsEmpty() ? std::string() : q.Fields(0).AsString();
    }

    db::TSQLConnection conn;
    testsupport::DialogsScript dialogs;
    std::unique_ptr<TDmQuendor> quendor;
    std::unique_ptr<TDmPosto> posto;
    std::unique_ptr<TDmClientes> clientes;
    std::unique_ptr<TDmProdutos> produtos;
    std::unique_ptr<paf::TDmBrio> brio;
    std::unique_ptr<TFrmEmiCupom> tela;
    bool ok = false;
};

// The child: sells two items and pays cash, killed at the step of QUENDOR_VENDA_PASSO.
TEST(VendaInterrompidaFilho, Vende) {
    const char* pasta = std::getenv("QUENDOR_VENDA_PASTA");
    if (!pasta) GTEST_SKIP() << "só no processo filho";
    const std::string passo = std::getenv("QUENDOR_VENDA_PASSO");
    RegistraImpressora();
    NaoFiscalQueMorre::morreEm = passo;
    Till t(pasta, std::string(pasta) + "/DADOS.FDB");
    ASSERT_TRUE(t.ok);
    t.brio->BrioECF1->ProgramaAliquota(18, 'T');
    TFrmEmiCupom& tela = t.Tela();
    for (const char* codigo : {"2X4", "3"}) {
        tela.EnfileiraCodigo(codigo, false);
        tela.TimerItensTimer();
        tela.TimerItens->stop();
        if (passo == std::string("item") + (codigo[0] == '2' ? "1" : "2")) raise(SIGKILL);
    }
    tela.MostraFechamento = [](TFrmFecharCupom& f) {
        f.FormShow(nullptr);
        f.PerguntaValor = [](const std::string&, double& v) {
            v = 50;
            return true;
        };
        f.IncluiForma(0);
        return f.sOK;
    };
    tela.ActFechamentoCupomExecute();
    raise(SIGKILL);  // after the closing: nothing left to interrupt
}

class VendaInterrompida : public testing::TestWithParam<const char*> {};

TEST_P(VendaInterrompida, BancoEImpressoraConcordamAoReabrir) {
    const std::string passo = GetParam();
    testsupport::TempDir pasta;
    sim::TPtyPeer peer;
    const std::string banco = pasta.File("DADOS.FDB");
    {
        const std::string initdb = std::string(QUENDOR_BINARY_DIR) + "/db/quendor-initdb";
        ASSERT_EQ(std::system((initdb + " " + banco + " > /dev/null").c_str()), 0);
        ini::TIniFile impressora(pasta.File("BrioECF001.INI"));
        impressora.WriteString("Variaveis", "Aviso_Legal", "NAO");
        impressora.WriteString("Variaveis", "NumSerie", "NAOFISCAL0000001");
        ini::TIniFile ini(pasta.File("ArqVerifica.ini"));
        ini.WriteString("PAFECF", "CAIXA", "001");
        ini.WriteInteger("PAFECF", "Modelo", ecf::ecfQuattro);
        ini.WriteString("PAFECF", "Porta", peer.SlavePath());
        ini.WriteString("PAFECF", "Serial", CodificaTexto("NAOFISCAL0000001", paf::ChaveArqVerifica));
        ini.WriteString("PAFECF", "GTECF", CodificaTexto("0", paf::ChaveArqVerifica));
    }
    const pid_t filho = fork();
    ASSERT_GE(filho, 0);
    if (filho == 0) {
        setenv("QUENDOR_VENDA_PASTA", pasta.Path().c_str(), 1);
        setenv("QUENDOR_VENDA_PASSO", passo.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        execl("/proc/self/exe", "test_pos", "--gtest_filter=VendaInterrompidaFilho.Vende", nullptr);
        _exit(127);
    }
    int estado = 0;
    ASSERT_EQ(waitpid(filho, &estado, 0), filho);
    ASSERT_TRUE(WIFSIGNALED(estado) && WTERMSIG(estado) == SIGKILL) << "passo " << passo << ", estado " << estado;
    const std::string antes = testsupport::ComoTexto(peer.Received());

    RegistraImpressora();
    NaoFiscalQueMorre::morreEm.clear();
    const std::string antesPasta = rtl::ApplicationPath();
    {
        Till t(pasta.Path(), banco);
        ASSERT_TRUE(t.ok);
        TFrmEmiCupom& tela = t.Tela();
        const std::string confirmada = t.Valor("select confirmada from pedido");
        const std::string cancelado = t.Valor("select cancelado from pedido");
        const int itens = std::stoi(t.Valor("select count(*) from pedido_itens"));
        // Never confirmed by half: a confirmed order has its till movement and stock.
        if (confirmada == "S") {
            EXPECT_EQ(t.Valor("select count(*) from caixa_mov"), "0") << "sem caixa aberto no banco de demonstração";
        }
        const ecf::TBrioECFEstado e = t.brio->BrioECF1->Estado();
        if (passo == "item1" || passo == "item2" || passo == "subtotal") {
            // The coupon is still open: the order is taken up again with its items on the screen.
            EXPECT_EQ(e, ecf::estVenda) << passo;
            EXPECT_EQ(confirmada, "N");
            EXPECT_EQ(cancelado, "N");
            EXPECT_EQ(tela.PnInforma->text().toStdString(), "Caixa Ocupado!");
            EXPECT_EQ(itens, passo == "item1" ? 1 : 2);
            // What the printer printed is what the data base holds.
            EXPECT_NE(antes.find("AGUA MINERAL"), std::string::npos) << antes;
            EXPECT_EQ(antes.find("OLEO LUBRIFICANTE") != std::string::npos, itens == 2) << antes;
            // The sale goes on and closes.
            tela.EnfileiraCodigo("4", false);
            tela.TimerItensTimer();
            tela.TimerItens->stop();
            EXPECT_EQ(t.Valor("select max(num_item) from pedido_itens"), std::to_string(itens + 1));
        } else if (passo == "fechado") {
            // Closed on the printer, killed before the bookkeeping: nothing of it was written
            // and the order keeps what the coupon printed.
            EXPECT_EQ(e, ecf::estLivre);
            EXPECT_EQ(confirmada, "N");
            EXPECT_EQ(cancelado, "N");
            EXPECT_EQ(itens, 2);
            EXPECT_NE(antes.find("Obrigado! Volte sempre!!!"), std::string::npos) << antes;
            EXPECT_EQ(t.Valor("select sum(valor) from pedido_formapag"), "50");
            EXPECT_EQ(t.Valor("select quantidade from estoque where idproduto = 4"), "240");
        } else {
            // Left in its payment phase: the coupon and the order are cancelled.
            EXPECT_EQ(e, ecf::estLivre) << passo;
            EXPECT_EQ(confirmada, "N");
            EXPECT_EQ(t.Valor("select cancelado from pedido"), "S");
            EXPECT_EQ(tela.PnInforma->text().toStdString(), "Caixa Livre");
        }
    }
    rtl::SetApplicationPath(antesPasta);
}

INSTANTIATE_TEST_SUITE_P(Passos, VendaInterrompida, testing::Values("item1", "item2", "subtotal", "pagamento", "fechado"));

}  // namespace
