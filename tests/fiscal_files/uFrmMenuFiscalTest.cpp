// The Menu Fiscal under the offscreen platform: range and restricted modes,
// the SPED EFD file of a period signed in the output folder, and a
// generation cancelled halfway.
#include "fiscal_files/uFrmMenuFiscal.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDateEdit>
#include <QApplication>
#include <QFontMetrics>
#include <QGroupBox>
#include <QGuiApplication>
#include <QInputDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <chrono>
#include <thread>

#include "core/uDmAuxiliar.h"
#include "core/uDmProdutos.h"
#include "core/uDmQuendor.h"
#include "fuel/uDmPosto.h"
#include "core/uLibrary.h"
#include "fiscal_files/uDmSPED.h"
#include "paf/BrioEAD.h"
#include "paf/uDmBrio.h"
#include "paf/uFuncoesPAFECF.h"
#include "ecf/BrioECF.h"
#include "platform/ini/IniFiles.h"
#include "platform/ui/QtDialogs.h"
#include "platform/rtl/Files.h"
#include "sim/PtyPeer.h"
#include "tests/fiscal_files/FiscalTeste.h"
#include "tests/support/QtApp.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/OraculoSped.h"
#include "tests/support/TempDir.h"

namespace {

class MenuFiscalTeste : public FiscalTeste {
protected:
    void SetUp() override {
        FiscalTeste::SetUp();
        MesDeVendas();
        AntesDosModulos();
        auxiliar = std::make_unique<TDmAuxiliar>();
        DmAuxiliar = auxiliar.get();
        brio = std::make_unique<paf::TDmBrio>();
        std::string publica, privada;
        brio->BrioEAD1->GerarChaves(publica, privada);
        brio->BrioEAD1->ChavePrivadaPadrao = privada;
        brio->BrioEAD1->OnGetChavePublica = [publica](std::string& c) { c = publica; };
        q = std::make_unique<TDmQuendor>();
        DmQuendor = q.get();
        posto = std::make_unique<TDmPosto>();
        DmPosto = posto.get();
        produtos = std::make_unique<TDmProdutos>();
        DmProdutos = produtos.get();
        sped = std::make_unique<TDmSPED>();
        saida = pasta.Path() + "menu/";
        std::filesystem::create_directories(saida);
        q->PAFECF->gPathArqMenu = saida;
        dialogs->AcknowledgeMessages();
        frm = std::make_unique<TFrmMenuFiscal>();
        frm->FormShow();
    }
    virtual void AntesDosModulos() {}
    void TearDown() override {
        if (brio) brio->BrioECF1->Desativar();
        frm.reset();
        sped.reset();
        DmProdutos = nullptr;
        produtos.reset();
        DmPosto = nullptr;
        posto.reset();
        DmQuendor = nullptr;
        q.reset();
        brio.reset();
        DmAuxiliar = nullptr;
        auxiliar.reset();
        FiscalTeste::TearDown();
    }
    static std::string Oraculo(const std::string& script, const std::string& arquivo) {
        return testsupport::OraculoSped(script, arquivo);
    }
    std::vector<std::string> Arquivos() const {
        std::vector<std::string> a;
        for (const auto& e : std::filesystem::directory_iterator(saida)) a.push_back(e.path().filename().string());
        return a;
    }
    void Novembro() {
        frm->Datai->setDate(QDate(2026, 11, 1));
        frm->Dataf->setDate(QDate(2026, 11, 30));
    }
    // The sales of November in the format answered: one file, named by the report number,
    // the start date and the time of the generation, signed; its text.
    std::string ArquivoDoPeriodo(const std::string& resposta) {
        Novembro();
        dialogs->Input(resposta);
        frm->BtnVendas->click();
        const std::vector<std::string> a = Arquivos();
        if (a.size() != 1u) {
            ADD_FAILURE() << a.size() << " arquivos; " << dialogs->Last().text;
            return {};
        }
        EXPECT_EQ(a[0].substr(0, 18), "QND001202601112026");
        EXPECT_EQ(a[0].size(), 18u + 6u + 4u);
        EXPECT_EQ(frm->NomeArquivo, saida + a[0]);
        EXPECT_EQ(dialogs->Last().text, "Arquios gerados em: " + frm->NomeArquivo);
        EXPECT_TRUE(brio->BrioEAD1->VerificarEADArquivo(frm->NomeArquivo));
        return rtl::ReadFileBytes(frm->NomeArquivo);
    }

    testsupport::DialogsScript dialogs;
    std::unique_ptr<paf::TDmBrio> brio;
    std::unique_ptr<TDmQuendor> q;
    std::unique_ptr<TDmPosto> posto;
    std::unique_ptr<TDmAuxiliar> auxiliar;
    std::unique_ptr<TDmProdutos> produtos;
    std::unique_ptr<TDmSPED> sped;
    std::unique_ptr<TFrmMenuFiscal> frm;
    std::string saida;
};

TEST_F(MenuFiscalTeste, ModosDeFaixa) {
    if (const char* png = std::getenv("MENU_FISCAL_PNG")) {  // a look at the window, on request
        frm->show();
        frm->grab().save(png);
    }
    EXPECT_EQ(frm->GrpFaixa->title().toStdString(), " Faixa de Dados - Data ");
    EXPECT_FALSE(frm->ChCOO->isEnabled());
    EXPECT_TRUE(frm->EdInicio->isHidden());
    frm->ChData->setChecked(false);
    frm->ChDataClick();
    EXPECT_EQ(frm->GrpFaixa->title().toStdString(), " Faixa de Dados - CRZ ");
    EXPECT_EQ(frm->EdInicio->maxLength(), 4);
    EXPECT_TRUE(frm->Datai->isHidden());
    frm->ChCOO->setChecked(true);
    frm->ChCOOClick();
    EXPECT_EQ(frm->GrpFaixa->title().toStdString(), " Faixa de Dados - COO ");
    EXPECT_EQ(frm->EdFim->maxLength(), 6);
    EXPECT_EQ(frm->StatusBar1->text().toStdString(), "Pasta de gravação de arquivos: " + saida);
}

TEST_F(MenuFiscalTeste, ModoRestritoDesligaOQueAImpressoraNaoDa) {
    const auto desligados = [&] {
        std::set<std::string> d;
        for (QPushButton* b : frm->findChildren<QPushButton*>())
            if (!b->isEnabled() && b != frm->BtnCancelar) d.insert(b->objectName().toStdString());
        return d;
    };
    const std::set<std::string> semImpressora{"BtnLeituraX",   "BtnLMF",         "BtnIdentifica", "BtnParamentros",
                                              "BtnTransfMesa", "BtnEncerrantes", "BtnAbastecPend"};
    const std::set<std::string> diaFechado{"BtnIdentifica", "BtnParamentros", "BtnTransfMesa", "BtnEncerrantes",
                                           "BtnAbastecPend"};
    const std::pair<int, std::set<std::string>> casos[] = {
        {0, {}}, {1, semImpressora}, {2, diaFechado}, {3, diaFechado}, {0, {}}};
    for (const auto& [valor, esperado] : casos) {
        q->PAFECF->sControleECFAtivo = valor;
        frm->FormShow();
        EXPECT_EQ(desligados(), esperado) << valor;
    }
}

TEST_F(MenuFiscalTeste, VendasDoPeriodoRecusaSemDataOuTipoInvalido) {
    frm->ChData->setChecked(false);
    frm->ChDataClick();
    frm->BtnVendas->click();
    EXPECT_EQ(dialogs->Texts(), std::vector<std::string>{"Apenas por intervado de data!"});
    dialogs->Clear();
    dialogs->AcknowledgeMessages();
    frm->ChData->setChecked(true);
    frm->ChDataClick();
    dialogs->CancelInput();
    frm->BtnVendas->click();
    dialogs->Input("x");
    frm->BtnVendas->click();
    EXPECT_EQ(dialogs->Texts(), (std::vector<std::string>{"S - Sintegra / E - SPED EFD", "S - Sintegra / E - SPED EFD",
                                                          "O tipo de relatório selecionado é inválido!"}));
    EXPECT_TRUE(Arquivos().empty());
}

// "Vendas do Período" asks for the file's kind in a box whose title is read whole on its bar,
// the program's name after it: the real box, closed with Cancelar, writes nothing.
TEST_F(MenuFiscalTeste, VendasDoPeriodoPerguntaOTipoNumaCaixaDeTituloInteiro) {
    const QString programa = QGuiApplication::applicationDisplayName();
    QGuiApplication::setApplicationDisplayName("Emissor de Documento Fiscal");
    auto antes = ui::SetDialogs(std::make_unique<ui::TQtDialogs>());
    QString titulo;
    int largura = 0, precisa = 0;
    QTimer::singleShot(0, [&] {
        auto* caixa = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(caixa, nullptr);
        titulo = caixa->windowTitle();
        largura = caixa->width();
        QFont negrito = caixa->font();
        negrito.setBold(true);
        precisa = QFontMetrics(negrito).horizontalAdvance(titulo + " \u2014 Emissor de Documento Fiscal");
        caixa->reject();
    });
    frm->BtnVendas->click();
    ui::SetDialogs(std::move(antes));
    QGuiApplication::setApplicationDisplayName(programa);
    EXPECT_EQ(titulo, "Selecione o Tipo de Relatorio");
    EXPECT_GT(largura, precisa);
    EXPECT_TRUE(Arquivos().empty());
}

TEST_F(MenuFiscalTeste, VendasDoPeriodoGravaOArquivoEFDAssinado) {
    const std::string texto = ArquivoDoPeriodo(" e ");
    EXPECT_EQ(texto.rfind("|0000|", 0), 0u);
    // Without its signature line the file is an EFD file the checker takes.
    size_t ead = 0;
    const std::string semEad = pasta.Path() + "efd.txt";
    rtl::WriteFileBytes(semEad, testsupport::SemLinhaEAD(texto, &ead));
    ASSERT_NE(ead, std::string::npos);
    EXPECT_EQ(Oraculo("check_efd_block9.py", semEad), "0");
    EXPECT_TRUE(frm->BtnVendas->isEnabled());
    EXPECT_TRUE(frm->BtnCancelar->isHidden());
}

// By keyboard: Space on a button runs it and leaves the focus on it; Esc closes the window.
TEST_F(MenuFiscalTeste, PeloTecladoOFocoFicaNoBotaoEEscFechaAJanela) {
    const auto tecla = [](QWidget* w, int k) {
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, k == Qt::Key_Space ? " " : "");
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier, k == Qt::Key_Space ? " " : "");
        QApplication::sendEvent(w, &release);
    };
    frm->show();
    frm->activateWindow();
    QApplication::processEvents();
    Novembro();
    for (QPushButton* b : {frm->BtnVendas, frm->BtnTabIndTec}) {
        dialogs->Clear();
        dialogs->AcknowledgeMessages();
        if (b == frm->BtnVendas) dialogs->Input("s");
        b->setFocus();
        QApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), b);
        tecla(b, Qt::Key_Space);
        QApplication::processEvents();
        EXPECT_FALSE(dialogs->Texts().empty()) << b->text().toStdString();
        EXPECT_EQ(QApplication::focusWidget(), b) << b->text().toStdString();
    }
    // The same with the real message box, closed by its OK button.
    auto antes = ui::SetDialogs(std::make_unique<ui::TQtDialogs>());
    QTimer::singleShot(0, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) box->buttons().front()->click();
    });
    frm->BtnTabIndTec->setFocus();
    tecla(frm->BtnTabIndTec, Qt::Key_Space);
    QApplication::processEvents();
    ui::SetDialogs(std::move(antes));
    EXPECT_EQ(QApplication::focusWidget(), frm->BtnTabIndTec);
    ASSERT_TRUE(frm->isVisible());
    tecla(QApplication::focusWidget(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_FALSE(frm->isVisible());
}

TEST_F(MenuFiscalTeste, VendasDoPeriodoGravaOArquivoSintegraAssinado) {
    const std::string texto = ArquivoDoPeriodo(" s ");
    // Without its signature line the file is a Sintegra file the validator takes
    // (the line starts the last line: its hex digits may hold "EAD" too).
    size_t ead = 0;
    const std::string semEad = pasta.Path() + "sintegra.txt";
    rtl::WriteFileBytes(semEad, testsupport::SemLinhaEAD(texto, &ead));
    ASSERT_NE(ead, std::string::npos);
    EXPECT_EQ(Oraculo("check_sintegra.py", semEad), "0");
    EXPECT_EQ(texto.rfind("10", 0), 0u);
    // One 60M per Z of the month, with its totalizers.
    size_t z = 0;
    for (size_t p = texto.find("\r\n60M"); p != std::string::npos; p = texto.find("\r\n60M", p + 1)) ++z;
    EXPECT_GE(z, 28u);
    EXPECT_NE(texto.find("\r\n60A"), std::string::npos);
    EXPECT_NE(texto.find("\r\n75"), std::string::npos);
    // The writer is empty again: a second generation does not repeat the registers.
    dialogs->Input("S");
    frm->BtnVendas->click();
    EXPECT_EQ(rtl::ReadFileBytes(frm->NomeArquivo).size(), texto.size()) << dialogs->Last().text;
}

TEST_F(MenuFiscalTeste, GeracaoCanceladaNaMetadeNaoDeixaArquivo) {
    Novembro();
    int passos = 0;
    QObject::connect(frm->ProgressBar1, &QProgressBar::valueChanged, [&](int) {
        if (++passos == 15) {
            EXPECT_FALSE(frm->BtnCancelar->isHidden());
            EXPECT_FALSE(frm->BtnVendas->isEnabled());
            frm->BtnCancelar->click();
        }
    });
    dialogs->Input("E");
    frm->BtnVendas->click();
    EXPECT_GE(passos, 15);
    EXPECT_EQ(dialogs->Last().text, "Geração do arquivo cancelada. Nenhum arquivo foi gravado.");
    EXPECT_TRUE(Arquivos().empty());
    // The window stays usable: the next generation writes its file.
    EXPECT_TRUE(frm->BtnVendas->isEnabled());
    EXPECT_TRUE(frm->BtnCancelar->isHidden());
    dialogs->Input("E");
    passos = 100;
    frm->BtnVendas->click();
    EXPECT_EQ(Arquivos().size(), 1u);
}

TEST_F(MenuFiscalTeste, TabelaDeIndiceTecnicoEArquivosDoBlocoXPendentes) {
    frm->BtnTabIndTec->click();
    const std::string tabela = saida + "TAB.IND.TEC.PRODUCAO.TXT";
    ASSERT_TRUE(rtl::FileExists(tabela));
    EXPECT_TRUE(brio->BrioEAD1->VerificarEADArquivo(tabela));
    EXPECT_EQ(rtl::ReadFileBytes(tabela).rfind("|001|", 0), 0u);
    EXPECT_EQ(dialogs->Last().text, "Arquivo \"" + tabela + "\",\r\ngerado com sucesso!!!");
    // Nothing waiting: no message; two Z files waiting: their count.
    dialogs->Clear();
    dialogs->AcknowledgeMessages();
    frm->BtnFiscoRedZ->click();
    EXPECT_TRUE(dialogs->Calls().empty());
    rtl::WriteFileBytes(saida + "REDUCAO_1.xml", "<x/>");
    rtl::WriteFileBytes(saida + "REDUCAO_2.xml", "<x/>");
    rtl::WriteFileBytes(saida + "ESTOQUE_1.xml", "<x/>");
    frm->BtnFiscoRedZ->click();
    frm->BtnFiscoEst->click();
    EXPECT_EQ(dialogs->Texts(),
              (std::vector<std::string>{"Arquivo pendentes de envio: 2", "Arquivo pendentes de envio: 1"}));
}

// The same window with the non-fiscal stand-in printer on a pseudo-terminal.
class MenuFiscalImpressora : public MenuFiscalTeste {
protected:
    void AntesDosModulos() override {
        ini::TIniFile ini(paf::ArquivoArqVerifica());
        ini.WriteString("PAFECF", "Serial", CodificaTexto("0000000001", paf::ChaveArqVerifica));
        ini.WriteString("PAFECF", "GTECF", CodificaTexto("0", paf::ChaveArqVerifica));
        ini.WriteInteger("PAFECF", "Modelo", ecf::ecfNaoFiscal);
        ini.WriteString("PAFECF", "Porta", peer.SlavePath());
        ini.WriteString("PAFECF", "CAIXA", "001");
    }
    void Ativa() {
        dialogs->Answer(ui::mrYes);
        ASSERT_TRUE(q->PAFECF->AbrePortaSerial());
        brio->BrioECF1->SetIntervaloAposComando(0);
        dialogs->Clear();
        dialogs->AcknowledgeMessages();
    }
    // Whether the printer got a text, waiting for it at most 10 s (a loaded machine may read the
    // terminal late), or the seconds given (a text that must not come).
    bool Imprimiu(const std::string& texto, int segundos = 10) {
        for (int i = 0; i < segundos * 50 && peer.Received().find(texto) == std::string::npos; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return peer.Received().find(texto) != std::string::npos;
    }
    sim::TPtyPeer peer;
};

TEST_F(MenuFiscalImpressora, LeituraXImpressaEArquivoMFSemBibliotecaDoFabricante) {
    Ativa();
    q->PAFECF->gPosto = false;
    frm->BtnLeituraX->click();
    EXPECT_TRUE(Imprimiu("LEITURA X"));
    EXPECT_EQ(frm->NomeArquivo, saida + "LeituraX.txt");
    ASSERT_FALSE(dialogs->Texts().empty());
    EXPECT_EQ(dialogs->Texts().back(), "Existe dados incoerentes na configuração do sistema!");
    // The stand-in has no maker's library: no memory file, and the window says so.
    dialogs->Clear();
    dialogs->AcknowledgeMessages();
    frm->BtnArqMF->click();
    ASSERT_FALSE(dialogs->Texts().empty());
    EXPECT_EQ(dialogs->Texts().back(), "Erro ao gerar o arquivo. Verifique a DLL.");
    EXPECT_TRUE(Arquivos().empty());
    // No mirror and no AC 17/04 file from the stand-in: the window says so in one message, no
    // missing file is signed and no success is claimed.
    for (QPushButton* botao : {frm->BtnEspelho, frm->BtnArq1704}) {
        dialogs->Clear();
        dialogs->AcknowledgeMessages();
        botao->click();
        ASSERT_EQ(dialogs->Texts().size(), 1u) << botao->text().toStdString();
        const std::string t = dialogs->Texts().front();
        EXPECT_EQ(t.find("gerado com sucesso"), std::string::npos) << t;
        EXPECT_EQ(t.find("No such file"), std::string::npos) << t;
        if (botao == frm->BtnEspelho) {
            EXPECT_EQ(t, "Erro ao gerar o arquivo. Verifique a DLL.");
        }
    }
    EXPECT_TRUE(Arquivos().empty());
}

}  // namespace

// The PAF-ECF registers of the period and the sales of a month by buyer, each signed.
TEST_F(MenuFiscalImpressora, RegistrosDoPAFEVendasIdentificadas) {
    Ativa();
    Novembro();
    frm->ChData->setChecked(false);
    frm->ChDataClick();
    frm->BtnMovimento->click();
    EXPECT_EQ(dialogs->Last().text, "Apenas por intervado de data!");
    frm->ChData->setChecked(true);
    frm->ChDataClick();
    frm->BtnMovimento->click();
    const std::string registros = dialogs->Last().text;
    ASSERT_EQ(registros.rfind("Arquivo gerado em: " + saida, 0), 0u) << registros;
    const std::string arquivo = registros.substr(std::string("Arquivo gerado em: ").size());
    EXPECT_EQ(arquivo.substr(arquivo.size() - 4), ".TXT");
    EXPECT_TRUE(brio->BrioEAD1->VerificarEADArquivo(arquivo));
    EXPECT_NE(rtl::ReadFileBytes(arquivo).find("\r\nR01"), std::string::npos);

    frm->BtnVendasIdent->click();
    const std::string vendas = saida + "Vendas_Identifidacadas.txt";
    EXPECT_EQ(dialogs->Last().text, "Arquivo gerado em: " + vendas);
    EXPECT_TRUE(brio->BrioEAD1->VerificarEADArquivo(vendas));
    EXPECT_EQ(rtl::ReadFileBytes(vendas).rfind("Z1", 0), 0u);
}

namespace {

std::string Md5Linha(const std::string& nome, const std::string& md5) {
    std::string l = "N3" + nome;
    l.resize(52, ' ');
    return l + md5 + "\r\n";
}

// The identification of the program and the parameters of the state, printed
// as management reports; the identification recorded as a document "RG".
TEST_F(MenuFiscalImpressora, IdentificacaoDoPAFEParametrosDeConfiguracao) {
    Ativa();
    rtl::WriteFileBytes(pasta.Path() + "ArqMD5.txt",
                        "N1...\r\n" + Md5Linha("quendor", "0123456789ABCDEF0123456789ABCDEF") +
                            Md5Linha("libbrio.so", "FEDCBA9876543210FEDCBA9876543210") + "N9...\r\n");
    q->PAFECF->gMD5 = "11112222333344445555666677778888";
    const auto rgs = [&] {
        return testsupport::Rows(&base.Connection(), "select count(*) from controledocecf where sigla = 'RG'");
    };
    const std::vector<std::string> antes = rgs();
    frm->BtnIdentifica->click();
    EXPECT_TRUE(Imprimiu("IDENTIFICACAO DO PAF-ECF"));
    for (const char* t : {"QND0012026", "11444777000161", "QUENDOR SISTEMAS LTDA", "QUENDOR PDV", "1.0.0",
                          "0123456789ABCDEF0123456789ABCDEF", "libbrio.so", "FEDCBA9876543210FEDCBA9876543210",
                          "ArqMD5.txt", "11112222333344445555666677778888", "ER-PAF-ECF..: 02.06"})
        EXPECT_TRUE(Imprimiu(t)) << t;
    EXPECT_TRUE(Imprimiu(brio->BrioECF1->NumSerie()));
    EXPECT_NE(rgs(), antes);
    EXPECT_TRUE(dialogs->Texts().empty()) << dialogs->Texts().front();

    frm->BtnParamentros->click();
    EXPECT_TRUE(Imprimiu("UF: SP"));
    EXPECT_TRUE(Imprimiu("PERFIL DE REQUISITO CONFIGURADO: ND"));
    // Another state, another profile.
    base.Connection().ExecuteDirect("update empresa set uf = 'MS' where id = 1");
    frm->BtnParamentros->click();
    EXPECT_TRUE(Imprimiu("PERFIL DE REQUISITO CONFIGURADO: V"));
    EXPECT_TRUE(dialogs->Texts().empty());
}

// The fuel station's reports: the totalizer control after the X reading and
// from its own button, and the dispensings not yet on a coupon.
TEST_F(MenuFiscalImpressora, EncerrantesEAbastecimentosPendentesDoPosto) {
    // No controller is connected here: the totalizers come from the data base alone.
    base.Connection().ExecuteDirect("delete from config_posto");
    Ativa();
    q->PAFECF->gPosto = true;
    q->PAFECF->sControleECFAtivo = 0;
    frm->FormShow();
    EXPECT_FALSE(frm->BtnEncerrantes->isHidden());
    EXPECT_FALSE(frm->BtnAbastecPend->isHidden());

    frm->BtnAbastecPend->click();
    EXPECT_EQ(dialogs->Texts(), std::vector<std::string>{"Não há abastecimentos pendentes!!"});
    EXPECT_FALSE(Imprimiu("ABASTECIMENTOS PENDENTES", 2));
    dialogs->Clear();
    dialogs->AcknowledgeMessages();
    base.Connection().ExecuteDirect(
        "insert into abastecimentos (id, num_bico, data, hora, encerrante, litros, preco_unit, valor_total, "
        "status_abastec, remanecente) values (9001, '01', current_date, current_time, 123500.250, 20.5, 5.79, "
        "118.70, 1, 'N')");
    frm->BtnAbastecPend->click();
    EXPECT_TRUE(Imprimiu("ABASTECIMENTOS PENDENTES"));
    EXPECT_TRUE(Imprimiu("#AP:B01 EI0123479,750 EF0123500,250 V20,500 "));
    EXPECT_TRUE(dialogs->Texts().empty());

    frm->ChData->setChecked(false);
    frm->ChDataClick();
    frm->BtnEncerrantes->click();
    EXPECT_EQ(dialogs->Texts(), std::vector<std::string>{"Apenas por intervado de data!"});
    EXPECT_FALSE(Imprimiu("CONTROLE DE ENCERRANTES", 2));
    dialogs->Clear();
    dialogs->AcknowledgeMessages();
    frm->ChData->setChecked(true);
    frm->ChDataClick();
    frm->BtnEncerrantes->click();
    EXPECT_TRUE(Imprimiu("CONTROLE DE ENCERRANTES"));
    // One line for each nozzle of the station, whatever its movement.
    EXPECT_TRUE(Imprimiu("#CE:B01  EI"));
    EXPECT_TRUE(Imprimiu("#CE:B02  EI"));
    EXPECT_TRUE(dialogs->Texts().empty()) << dialogs->Texts().front();

    // The X reading of a station in normal mode ends with the same report.
    peer.ClearReceived();
    frm->BtnLeituraX->click();
    EXPECT_TRUE(Imprimiu("LEITURA X"));
    EXPECT_TRUE(Imprimiu("CONTROLE DE ENCERRANTES"));
    EXPECT_TRUE(dialogs->Texts().empty());
}

}  // namespace
