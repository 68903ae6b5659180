// The printer utilities of the main window on the simulated ESC/ECF printer:
// programming a tax rate, a payment form and a management report title (the
// command sent and the printer's table read back), cancelling the document
// left open, and reading the Z reductions of a SPED EFD file written by the
// EFD writer into the data base.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <utility>

#include "ecf/BrioECF.h"
#include "ecf/BrioECFEscECF.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/Files.h"
#include "platform/ui/EntradaRoteiro.h"
#include "pos/uFrmPrincipalECF.h"
#include "sim/EscECFSim.h"
#include "sim/PtyPeer.h"
#include "sped/BrioEFDBloco_0.h"
#include "sped/BrioEFDBloco_C.h"
#include "sped/BrioSpedFiscal.h"
#include "tests/ecf/EscECFTestSupport.h"
#include "tests/pos/JanelaModal.h"
#include "tests/pos/PosTeste.h"

namespace {

// Ties the two sides of the SPED test: SetUp stores it in the printer's register 15|4, and
// ArquivoEFD writes it as the ECF_FAB of the one reduction that must be imported.
const char* const kSerie = "EP0123456789";

// Each test gets a fresh simulated printer on a pseudo-terminal, with the real driver and the main
// window over it. A test scripts the answer of the next box, triggers a menu action, then compares
// the texts shown (Textos), the commands received (Enviados) and the tables read back.
class Utilitarios : public testing::Test {
protected:
    void SetUp() override {
        impressora.SetRegistrador("15|0", escecftest::Identificacao("GENERICA"));
        impressora.SetRegistrador("15|4", std::string(kSerie) + "|");
        // Rates are kept in hundredths: 0700 reads back as 7,00 and 1200 as 12,00. Two entries
        // here make 3 the index of the next rate programmed.
        impressora.SetRegistrador("5|0", "01|T|0700|0|02|T|1200|0|");
        impressora.SetRegistrador("14|0", "01|DINHEIRO|0|");
        impressora.SetRegistrador("13|0", "");
        ecf::RegistraDriverEscECF();
        ecf::TBrioECF& e = ECF();
        e.SetModelo(ecf::ecfEscECF);
        e.SetPorta(peer.SlavePath());
        e.SetTimeOut(1);
        e.SetReTentar(false);
        e.SetExibeMensagem(false);
        e.SetBloqueiaMouseTeclado(false);
        e.SetIntervaloAposComando(0);
        e.Ativar();
        // Comes before the window is built, so that a message shown from then on is already
        // answered.
        m.dialogs->AcknowledgeMessages();
        janela = std::make_unique<TFrmPrincipalECF>();
        // The SPED test lets Qt events run, and a tick of this timer must not add its own work to
        // the steps being checked.
        janela->Timer1->stop();
        // Drops what the activation and the window's construction sent, so the first Enviados of a
        // test holds that test's commands alone.
        impressora.LimpaRegistro();
    }
    void TearDown() override { janela.reset(); }

    ecf::TBrioECF& ECF() { return *m.brio->BrioECF1; }
    // The commands sent since the last call, but the register queries.
    std::vector<std::pair<int, std::string>> Enviados() {
        std::vector<std::pair<int, std::string>> r;
        for (const auto& c : impressora.Comandos())
            if (c.CMD != 26) r.emplace_back(c.CMD, c.BRC);
        // Empties the log, queries included, so one call can vouch for a whole run of attempts
        // since the previous one.
        impressora.LimpaRegistro();
        return r;
    }
    // Takes the texts and starts afresh. Clear also empties Calls, so a caption or filter must be
    // read before this call, and the acknowledgement has to be set again after it.
    std::vector<std::string> Textos() {
        std::vector<std::string> t = m.dialogs->Texts();
        m.dialogs->Clear();
        m.dialogs->AcknowledgeMessages();
        return t;
    }
    // Reloads the table from the printer first, so the result shows what the printer holds. Each
    // entry ends in a space, the last one too, as in "T01=7,00 T02=12,00 ".
    std::string Aliquotas() {
        ECF().CarregaAliquotas();
        std::string r;
        for (const auto* a : ECF().Aliquotas()) r += a->Indice + "=" + rtl::FormatFloat("0.00", a->Aliquota) + " ";
        return r;
    }
    std::vector<std::string> Linhas(const std::string& sql) { return testsupport::Rows(ConexaoGlobal, sql); }

    postest::Modulos m;
    // Declared before the simulator, which is built on it. The window comes last of all, since
    // members are destroyed in reverse order and it uses the others.
    sim::TPtyPeer peer;
    sim::TEscECFSim impressora{peer};
    std::unique_ptr<TFrmPrincipalECF> janela;
};

using Enviado = std::vector<std::pair<int, std::string>>;

TEST_F(Utilitarios, AliquotaProgramadaUmaVez) {
    m.dialogs->Input("18");
    janela->CadastrarAliquotasnoECF1Click();
    EXPECT_EQ(m.dialogs->Calls().at(0).caption, "Cadastrar aliquota");
    EXPECT_EQ(m.dialogs->Calls().at(0).text, "Aliquota");
    EXPECT_EQ(Textos(), (std::vector<std::string>{"Aliquota"}));
    // The typed 18 goes out as 1800 hundredths at index 3, the first after the two rates of
    // register 5|0.
    EXPECT_EQ(Enviados(), (Enviado{{81, "3|T|1800|"}}));
    EXPECT_EQ(Aliquotas(), "T01=7,00 T02=12,00 T03=18,00 ");

    // A rate the printer has, typed either way, is not programmed again.
    for (const char* texto : {"18,00", "7"}) {
        m.dialogs->Input(texto);
        janela->CadastrarAliquotasnoECF1Click();
        // Brings both spellings to the form the message uses: "7" becomes "7,00" and "18,00" stays
        // as it is.
        const std::string valor = rtl::FormatFloat("0.00", rtl::StrToFloat(texto));
        EXPECT_EQ(Textos(), (std::vector<std::string>{"Aliquota", "Aliquota " + valor + " já cadastrada no ECF!"}));
    }
    // Not a rate, or cancelled: nothing sent.
    for (const char* texto : {"abc", "", "-3", "100"}) {
        // -3 and 100 are valid numbers outside the accepted range; the empty text is a confirmed
        // box with nothing in it, unlike the cancelled one below.
        m.dialogs->Input(texto);
        janela->CadastrarAliquotasnoECF1Click();
        EXPECT_EQ(Textos(), (std::vector<std::string>{"Aliquota", "Erro ao cadastrar aliquota!!!"})) << texto;
    }
    m.dialogs->CancelInput();
    janela->CadastrarAliquotasnoECF1Click();
    Textos();
    // Covers every attempt since the first rate: the two repeats, the four bad entries and the
    // cancelled box.
    EXPECT_EQ(Enviados(), Enviado{});

    // A printer that refuses the command.
    impressora.SetErroComando(81, 2, 5);
    // 7,5 is not in the table, so the attempt gets past the duplicate check and reaches the
    // printer's refusal.
    m.dialogs->Input("7,5");
    janela->CadastrarAliquotasnoECF1Click();
    EXPECT_EQ(Textos(), (std::vector<std::string>{"Aliquota", "Erro ao cadastrar aliquota!!!"}));
    impressora.SetErroComando(81, 0, 0);
    EXPECT_EQ(Aliquotas(), "T01=7,00 T02=12,00 T03=18,00 ");
}

TEST_F(Utilitarios, FormaDePagamentoERelatorioGerencial) {
    m.dialogs->Input("CARTAO");
    janela->FormasdePagamentonoECF1Click();
    EXPECT_EQ(m.dialogs->Calls().at(0).caption, "Cadastrar Forma de Pagamento");
    // Besides dropping the texts, this empties Calls, so at(0) below is the report's box and not
    // this one.
    Textos();
    m.dialogs->Input("CONFERENCIA");
    janela->CadastrarIndiceGerencial1Click();
    EXPECT_EQ(m.dialogs->Calls().at(0).caption, "Cadastrar Relatório Gerencial");
    EXPECT_EQ(Textos(), (std::vector<std::string>{"Descricao"}));
    // The payment form takes index 2, after DINHEIRO in register 14|0; the report takes 1, as
    // register 13|0 starts empty.
    EXPECT_EQ(Enviados(), (Enviado{{84, "2|CARTAO|1|"}, {86, "1|CONFERENCIA|"}}));
    ECF().CarregaFormasPagamento();
    EXPECT_NE(ECF().AchaFPGDescricao("CARTAO", true, true, false), nullptr);
    ECF().CarregaRelatoriosGerenciais();
    EXPECT_NE(ECF().AchaRGDescricao("CONFERENCIA", true, true), nullptr);

    // Nothing typed sends nothing; a refusal is shown.
    m.dialogs->Input("  ");
    // Two blanks count as nothing typed.
    janela->FormasdePagamentonoECF1Click();
    Textos();
    EXPECT_EQ(Enviados(), Enviado{});
    impressora.SetErroComando(84, 2, 5);
    m.dialogs->Input("CHEQUE");
    janela->FormasdePagamentonoECF1Click();
    EXPECT_EQ(Textos(), (std::vector<std::string>{"Descricao", "Erro ao cadastrar forma de pagamento!!!"}));
}

TEST_F(Utilitarios, CancelaODocumentoEmAberto) {
    struct Caso {
        const char* estado;
        int resposta;
        Enviado enviados;
    };
    // Each row gives the content of register 16|5, the operator's answer and the commands
    // expected. Only an open document together with a yes sends command 31.
    const std::vector<Caso> casos = {
        {"10|", ui::mrYes, {{31, ""}}},  // a coupon being sold
        {"12|", ui::mrYes, {{31, ""}}},  // a coupon being paid
        {"20|", ui::mrYes, {{31, ""}}},   // a non-fiscal receipt
        {"10|", ui::mrNo, {}},
        {"0|", ui::mrYes, {}},  // a free printer
    };
    for (const Caso& c : casos) {
        // Set again for each row, so that no case depends on the state the previous cancellation
        // left.
        impressora.SetRegistrador("16|5", c.estado);
        impressora.LimpaRegistro();
        m.dialogs->Answer(c.resposta);
        janela->CancelarCupomPendente1Click();
        // The question comes up in every row, even with the printer free.
        EXPECT_EQ(Textos(), (std::vector<std::string>{"Confirma o cancelamento do documento em aberto?"})) << c.estado;
        EXPECT_EQ(Enviados(), c.enviados) << c.estado;
    }
}

// A small EFD file of the EFD writer: the reductions of two printers, this one's with two
// totalisers.
std::string ArquivoEFD(const std::string& arquivo) {
    sped::TBrioSPEDFiscal efd;
    efd.SetDT_INI(rtl::EncodeDate(2026, 12, 1));
    efd.SetDT_FIN(rtl::EncodeDate(2026, 12, 31));
    efd.Bloco_0()->Registro0000New()->IND_PERFIL = sped::TBrioIndPerfil::pfPerfilA;
    sped::TBloco_C& c = *efd.Bloco_C();
    c.RegistroC001New()->IND_MOV = sped::TBrioIndMov::imComDados;
    // No parent is passed to the New calls, so their order makes the tree: a C400 for the printer,
    // its C405 reduction, then a C420 for each totaliser.
    const auto reducao = [&c](const char* serie, int dia, int crz, int coo, double gt, double vb,
                              std::vector<std::pair<const char*, double>> totais) {
        sped::TRegistroC400* ecf = c.RegistroC400New();
        ecf->COD_MOD = "2D";
        ecf->ECF_MOD = "MODELO X";
        ecf->ECF_FAB = serie;
        ecf->ECF_CX = "1";
        sped::TRegistroC405* z = c.RegistroC405New();
        z->DT_DOC = rtl::EncodeDate(2026, 12, dia);
        z->CRO = 2;
        z->CRZ = crz;
        z->NUM_COO_FIN = coo;
        z->GT_FIN = gt;
        z->VL_BRT = vb;
        for (const auto& [codigo, valor] : totais) {
            sped::TRegistroC420* t = c.RegistroC420New();
            t->COD_TOT_PAR = codigo;
            t->VLR_ACUM_TOT = valor;
        }
    };
    // The other printer comes first, so the reader has to skip its records and still pick up the
    // ones that follow.
    reducao("OUTRA0000000001", 15, 40, 99, 1000, 50, {{"01T1800", 50}});
    // The totalisers add up to the gross sale: 150.5 + 3 = 153.5.
    reducao(kSerie, 16, 41, 120, 1234567.89, 153.5, {{"01T1800", 150.5}, {"F1", 3}});
    c.WriteRegistroC001();
    std::string texto;
    // Only block C goes to the file; what was set in block 0 is not written.
    for (int i = 0; i < c.Conteudo().Count(); ++i) texto += c.Conteudo()[i] + "\r\n";
    rtl::WriteFileBytes(arquivo, texto);
    return arquivo;
}

TEST_F(Utilitarios, LeAsReducoesDoArquivoSPEDDestaImpressora) {
    const std::string arquivo = ArquivoEFD(m.pasta.File("efd.txt"));
    const std::string texto = rtl::ReadFileBytes(arquivo);
    // Checks the writer's layout before the import, so that a fault there is not taken for one of
    // the reader: CRZ 41 is padded to 000041 and 153.5 written as 153,50.
    ASSERT_NE(texto.find("|C405|16122026|002|000041|000000120|1234567,89|153,50|"), std::string::npos) << texto;
    m.dialogs->File(arquivo);
    // Chosen from the Utilities menu; the wait window, seen while it is up (its first repaint lets
    // this timer run).
    int largura = 0;
    {
        // Context of the timer: if the timer has not fired by the end of this block, it dies with
        // this object and its lambda cannot run later on dead references.
        QObject contexto;
        QTimer::singleShot(0, &contexto, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                for (QLabel* l : w->findChildren<QLabel*>())
                    if (w->isVisible() &&
                        l->text() == QString::fromUtf8("Aguarde... enquanto e realizado o processo de importação!")) {
                        largura = w->width();
                        postest::Captura(*w, "espera_sped");
                    }
        });
        ASSERT_TRUE(ui::EscolheMenu(janela.get(), "Utilitários>Ler redução Arq. SPED"));
    }
    EXPECT_EQ(largura, 650);
    EXPECT_EQ(m.dialogs->Calls().at(0).filter, "Arquivos TXT|*.txt|Todos os arquivos|*.*");
    // The empty first text is the file box itself, which is recorded along with the messages.
    EXPECT_EQ(Textos(), (std::vector<std::string>{"",
                                                  "Este procedimento irá importar apenas as reduções da ECF "
                                                  "vinculada ao caixa!",
                                                  "Procedimento concluído com sucesso!"}));
    // A single row shows that the other printer's reduction was left out.
    EXPECT_EQ(Linhas("select data_movimento, seriaecf, contador_reinicio, contador_reducao, coo_final, grande_total, "
                     "venda_bruta from registro60m"),
              (std::vector<std::string>{"16/12/2026 " + std::string(kSerie) + " 2 41 120 1234567,89 153,5"}));
    EXPECT_EQ(Linhas("select a.aliquota_trib, a.totalizador from registro60a a "
                     "join registro60m m on m.id = a.id_reg60m order by a.id"),
              (std::vector<std::string>{"01T1800 150,5", "F1 3"}));
    // Read again: the reduction already stored is not stored twice.
    m.dialogs->File(arquivo);
    janela->LerreduoArqSPED1Click();
    Textos();
    // Still one reduction and two totalisers, as after the first reading.
    EXPECT_EQ(m.Valor("select count(*) from registro60m"), "1");
    EXPECT_EQ(m.Valor("select count(*) from registro60a"), "2");

    // A file that is not there reads nothing and succeeds; cancelling the box does nothing.
    m.dialogs->File(m.pasta.File("nao_existe.txt"));
    janela->LerreduoArqSPED1Click();
    EXPECT_EQ(Textos().back(), "Procedimento concluído com sucesso!");
    m.dialogs->CancelFile();
    janela->LerreduoArqSPED1Click();
    // The one text is the file box, so neither the warning nor the closing message was shown.
    EXPECT_EQ(Textos().size(), 1u);
    // A broken reduction line.
    rtl::WriteFileBytes(arquivo, "|C400|2D|MODELO|" + std::string(kSerie) + "|001|\r\n|C405|31132026|3|42|1|1|1|\r\n");
    // The serial is this printer's, so the C405 line is not skipped, and its date 31132026 has a
    // month 13.
    m.dialogs->File(arquivo);
    janela->LerreduoArqSPED1Click();
    EXPECT_EQ(Textos().back(), "Erro ao processar os dados do arquivo!");
}

}  // namespace
