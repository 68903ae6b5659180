// The main window's start-up sequence over the stand-in printer and a fresh
// data base, with the login typed into the real login window.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <algorithm>
#include <fstream>
#include <QKeyEvent>
#include <QLabel>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

#include "ecf/BrioECF.h"
#include "fuel/uFrmEstoqueFisico.h"
#include "platform/rtl/DateUtils.h"
#include "platform/ui/EntradaRoteiro.h"
#include "pos/uFrmPrincipalECF.h"
#include "sim/PtyPeer.h"
#include "tests/pos/JanelaModal.h"
#include "tests/pos/PosTeste.h"
#include "tests/support/ImpressoraPty.h"

namespace {

class Inicio : public testing::Test {
protected:
    void SetUp() override {
        m.InsereUsuario(10, "OPERADOR", "s3nh4", 1);
        m.dialogs->AcknowledgeMessages();
        // The stand-in printer's legal notice was answered before.
        ini::TIniFile impressora(m.pasta.File("BrioECF001.INI"));
        impressora.WriteString("Variaveis", "Aviso_Legal", "NAO");
        impressora.WriteString("Variaveis", "NumSerie", "NAOFISCAL0000001");  // the till's row of dados_pdv
    }
    void Configura(const std::string& porta) {
        ini::TIniFile ini(paf::ArquivoArqVerifica());
        ini.WriteString("PAFECF", "CAIXA", "001");
        ini.WriteInteger("PAFECF", "Modelo", ecf::ecfNaoFiscal);
        ini.WriteString("PAFECF", "Porta", porta);
        ini.WriteString("PAFECF", "PATHMENUFISCAL", m.pasta.Path());
        // The printer this till knows, with its grand total.
        ini.WriteString("PAFECF", "Serial", CodificaTexto("NAOFISCAL0000001", paf::ChaveArqVerifica));
        ini.WriteString("PAFECF", "GTECF", CodificaTexto("0", paf::ChaveArqVerifica));
    }
    // A fuel station whose nozzles are in the settings; no controller answers here.
    void Posto() {
        ini::TIniFile(paf::ArquivoArqVerifica()).WriteBool("GERAL", "POSTO", true);
        m.posto->GravaArquivoConfigPosto();
        m.Exec("delete from config_posto");
    }
    // Creates the main window and runs its start-up with the operator's login typed in.
    void Inicia(std::deque<std::string> roteiro = {"@Login", "operador", "s3nh4"}) {
        janela = std::make_unique<TFrmPrincipalECF>();
        janela->Timer1->stop();
        janela->Show();
        ui::TEntradaRoteiro digitacao(std::move(roteiro));
        janela->Timer1Timer();
        login = digitacao.Terminado();
    }
    std::vector<std::string> Textos() const { return m.dialogs->Texts(); }
    bool Contem(const std::string& texto) const {
        for (const auto& t : Textos())
            if (t == texto) return true;
        return false;
    }
    bool Terminado() const { return ui::Application()->Terminated(); }
    paf::TFuncoesPAF& PAF() { return *m.quendor->PAFECF; }

    postest::Modulos m;
    std::unique_ptr<TFrmPrincipalECF> janela;
    bool login = false;
};

TEST_F(Inicio, ImpressoraQueNaoRespondeDeixaApenasConsultaEOLoginRoda) {
    Configura("/dev/nao-existe-impressora");
    m.dialogs->CancelFile();  // the NCM table to import
    Inicia();
    EXPECT_TRUE(login);
    EXPECT_FALSE(Terminado());
    EXPECT_EQ(PAF().sControleECFAtivo, 1);
    EXPECT_EQ(PAF().gOperador, "OPERADOR");
    EXPECT_EQ(janela->Panels[2]->text().toStdString(), "NOME OPERADOR");
    EXPECT_EQ(janela->Panels[3]->text().toStdString(), "AUTO POSTO QUENDOR LTDA");
    EXPECT_EQ(janela->Panels[5]->text().toStdString(), "Ctrl+Alt+M - Menu Fiscal ");

    m.dialogs->Clear();
    m.dialogs->AcknowledgeMessages();
    janela->SpeedButtons[0]->click();  // "Abrir o Caixa"
    janela->ActVendaNFCe->trigger();
    EXPECT_EQ(Textos(), (std::vector<std::string>{"Sistema habilitado apenas para consultas!",
                                                  "Sistema habilitado apenas para consultas!"}));
    // Refused, the NFC-e entry has set the mode all the same: the till's commands follow it.
    EXPECT_EQ(TipoEmissor, 1);
}

TEST_F(Inicio, SemDadosDoCaixaParaASerieDaImpressoraTerminaSemLogin) {
    sim::TPtyPeer peer;
    Configura(peer.SlavePath());
    m.Exec("update dados_pdv set serial_ecf = 'OUTRA SERIE'");
    Inicia();
    EXPECT_FALSE(login);
    EXPECT_TRUE(Terminado());
    EXPECT_TRUE(Contem("É necessário vincular o caixa a empresa. Entre em contato com o suporte técnico!"));
}

TEST_F(Inicio, TresSenhasErradasTerminam) {
    Configura("/dev/nao-existe-impressora");
    Inicia({"@Login", "OPERADOR", "x", "OPERADOR", "y", "OPERADOR", "z"});
    EXPECT_TRUE(login);
    EXPECT_TRUE(Terminado());
    EXPECT_EQ(PAF().gOperador, "");
}

TEST_F(Inicio, ZPendenteDeOntemComArquivoDeMovimentoDaDataDoMovimentoAssinado) {
    sim::TPtyPeer peer;
    Configura(peer.SlavePath());
    // The printer's movement day is yesterday (or the day before, should yesterday end a month): it asks for a Z.
    rtl::TDateTime ontem = DataAtual() - 1;
    if (rtl::DateOf(ontem) == rtl::DateOf(UltimoDiaMes(ontem))) ontem -= 1;
    ini::TIniFile(m.pasta.File("BrioECF001.INI")).WriteDate("Variaveis", "DiaMovimento", ontem);
    std::string publica, privada;
    m.brio->BrioEAD1->GerarChaves(publica, privada);
    m.brio->BrioEAD1->ChavePrivadaPadrao = privada;
    m.dialogs->CancelFile();
    janela = std::make_unique<TFrmPrincipalECF>();
    janela->Timer1->stop();
    std::vector<std::string> etapas;
    rtl::TDateTime dataDoArquivo = 0;
    janela->Etapas.GravaDadosUltimaReducaoZ = [&](bool automatica) {
        etapas.push_back(automatica ? "Z automatica" : "Z gravada");
        return true;
    };
    janela->Etapas.RegistrosMovimento = [&](const std::string& arquivo, rtl::TDateTime data) {
        etapas.push_back("movimento " + rtl::ExtractFileName(arquivo));
        dataDoArquivo = data;
        std::ofstream(arquivo) << "U1" << std::string(20, ' ') << "\r\n";
        return true;
    };
    janela->Etapas.ReducaoZGravada = [&](int, const std::string&) { return true; };
    janela->Etapas.XMLReducao = [&](const std::string& arquivo, rtl::TDateTime inicio, rtl::TDateTime fim) {
        EXPECT_EQ(inicio, rtl::DateOf(ontem));
        EXPECT_EQ(fim, rtl::DateOf(ontem));
        etapas.push_back("bloco x " + rtl::ExtractFileName(arquivo));
    };
    janela->Show();
    ui::TEntradaRoteiro digitacao({"@Login", "operador", "s3nh4"});
    janela->Timer1Timer();
    ASSERT_TRUE(digitacao.Terminado());
    EXPECT_TRUE(Contem("Há redução Z pendente e será Emitida agora!"));
    // After yesterday's Z the day is opened: its Leitura X, the supply of 0,01 and the till.
    EXPECT_FALSE(janela->ZEmitida());
    size_t vistos = 0;
    const std::string impresso = testsupport::Impresso(peer, vistos);
    EXPECT_TRUE(testsupport::EmOrdem(impresso, {"REDUCAO Z", "LEITURA X", "SUPRIMENTO"})) << impresso;
    EXPECT_EQ(m.Valor("select count(*) from caixa_mov where historico = 'ABERTURA AUTOMATICA'"), "1");
    EXPECT_TRUE(PAF().VerificaJornadaFiscal());
    const std::string arquivo = TFrmPrincipalECF::NomeArquivoMovimento(m.pasta.Path(), PAF().gCodNacional,
                                                                      "NAOFISCAL0000001", ontem);
    // The Bloco X file is named by today, the movement file by the reduction's day (built under a
    // temporary name beside it, and renamed once signed).
    EXPECT_EQ(etapas, (std::vector<std::string>{"Z gravada",
                                                "bloco x REDUCAO_" + rtl::FormatDateTime("ddmmyyyy", DataAtual()) +
                                                    ".xml",
                                                "movimento " + rtl::ExtractFileName(arquivo) + ".tmp"}));
    EXPECT_FALSE(rtl::FileExists(arquivo + ".tmp"));
    EXPECT_EQ(dataDoArquivo, rtl::DateOf(ontem));
    EXPECT_TRUE(Contem("Arquivo de movimento criado em: " + arquivo));
    m.brio->BrioEAD1->OnGetChavePublica = [publica](std::string& chave) { chave = publica; };
    EXPECT_TRUE(m.brio->BrioEAD1->VerificarEADArquivo(arquivo));
}

// A power cut left a document open on the printer: the start ends it before anything else
// reaches the printer (a report closed as it stands and recorded, a non-fiscal receipt, whose
// money nothing booked, cancelled); a report left open the day before is closed before that
// day's Z, and the day opened after it.
TEST_F(Inicio, DocumentoDeixadoAbertoNaImpressoraTerminaNaPartida) {
    const struct {
        ecf::TBrioECFEstado estado;
        bool ontem;
        std::vector<std::string> impresso;
        const char* registro;
    } casos[] = {{ecf::estRelatorio, false, {"N.Serie"}, "1"},
                 {ecf::estNaoFiscal, false, {"*** CUPOM CANCELADO ***"}, "0"},
                 {ecf::estRelatorio, true, {"N.Serie", "REDUCAO Z", "LEITURA X", "SUPRIMENTO"}, "1"}};
    for (const auto& caso : casos) {
        SCOPED_TRACE(testing::PrintToString(caso.impresso));
        m.Exec("delete from controledocecf");
        sim::TPtyPeer peer;
        Configura(peer.SlavePath());
        ini::TIniFile impressora(m.pasta.File("BrioECF001.INI"));
        impressora.WriteInteger("Variaveis", "Estado", static_cast<int>(caso.estado));
        rtl::TDateTime ontem = DataAtual() - 1;
        if (rtl::DateOf(ontem) == rtl::DateOf(UltimoDiaMes(ontem))) ontem -= 1;
        impressora.WriteDate("Variaveis", "DiaMovimento", caso.ontem ? ontem : DataAtual());
        impressora.UpdateFile();
        m.dialogs->CancelFile();
        Inicia();
        ASSERT_TRUE(login) << testing::PrintToString(Textos());
        EXPECT_EQ(PAF().sControleECFAtivo, 0) << testing::PrintToString(Textos());
        EXPECT_EQ(m.brio->BrioECF1->Estado(), ecf::estLivre);
        size_t vistos = 0;
        const std::string impresso = testsupport::Impresso(peer, vistos);
        EXPECT_TRUE(testsupport::EmOrdem(impresso, caso.impresso)) << impresso;
        EXPECT_EQ(m.Valor("select count(*) from controledocecf where sigla = 'RG'"), caso.registro);
        janela.reset();
        m.brio->BrioECF1->Desativar();
    }
}

TEST_F(Inicio, DiaFechadoAbreComLeituraXESuprimentoEFechaEAbreOCaixaAutomaticamente) {
    sim::TPtyPeer peer;
    Configura(peer.SlavePath());
    // The printer waits for the day's opening.
    ini::TIniFile(m.pasta.File("BrioECF001.INI"))
        .WriteInteger("Variaveis", "Estado", static_cast<int>(ecf::estRequerX));
    const std::string ontem = rtl::FormatDateTime("yyyy-mm-dd", DataAtual() - 1);
    m.Exec("insert into caixa (id, data_abertura, hora_abertura, valor_abertura, idfunc, fechado, idempresa, caixa, "
           "idoperador) values (900, '" + ontem + "', '" + ontem + " 08:00:00', 10, 1, 'N', 1, '001', 10)");
    m.Exec("insert into caixa_mov (id, id_caixa, data_mov, historico, origem, dc, valor, idfunc) values "
           "(900, 900, '" + ontem + "', 'VENDA', 'MOVIMENTO', 'C', 25, 1)");
    m.dialogs->CancelFile();
    Inicia();
    ASSERT_TRUE(login) << testing::PrintToString(Textos());
    EXPECT_FALSE(Terminado());
    EXPECT_EQ(PAF().sControleECFAtivo, 0) << testing::PrintToString(Textos());
    EXPECT_EQ(m.Valor("select historico || '/' || dc || '/' || cast(valor as numeric(9,2)) from caixa_mov "
                      "where id_caixa = 900 and id <> 900"),
              "FECHAMENTO AUTOMATICO/D/0.00");
    EXPECT_EQ(m.Valor("select fechado || '/' || cast(valor_fechamento as numeric(9,2)) from caixa where id = 900"),
              "S/25.00");
    EXPECT_EQ(m.Valor("select count(*) from caixa where fechado = 'N' and cast(data_abertura as date) = current_date "
                      "and valor_abertura = 0.01 and idoperador = 10 and caixa = '001'"),
              "1");
    EXPECT_EQ(m.Valor("select historico || '/' || dc || '/' || cast(valor as numeric(9,2)) from caixa_mov m "
                      "join caixa c on c.id = m.id_caixa where c.fechado = 'N'"),
              "ABERTURA AUTOMATICA/C/0.01");
    // The day opened with the supply of 0.01 on the printer, before the till rows.
    EXPECT_EQ(m.Valor("select count(*) from controledocecf where sigla = 'CN'"), "1");
    EXPECT_LT(std::stoi(m.Valor("select id from controledocecf where sigla = 'CN'")), 1000);
    EXPECT_TRUE(PAF().VerificaJornadaFiscal());
}

TEST_F(Inicio, SemOsSchemasDaNFCeAvisaNaPartidaEComElesNao) {
    sim::TPtyPeer peer;
    Configura(peer.SlavePath());
    const std::string aviso = "Os schemas oficiais da NF-e não foram encontrados na pasta " + m.pasta.Path() +
                              "Schemas/. A NFC-e não poderá ser emitida até que o pacote de schemas seja instalado "
                              "nessa pasta.";
    m.dialogs->CancelFile();
    Inicia();
    ASSERT_TRUE(login);
    EXPECT_TRUE(Contem(aviso)) << testing::PrintToString(Textos());

    // The package installed: nothing said.
    m.pasta.Write("Schemas/nfe_v3.10.xsd", "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"/>");
    janela.reset();
    m.dialogs->Clear();
    m.dialogs->AcknowledgeMessages();
    m.dialogs->CancelFile();
    Inicia();
    ASSERT_TRUE(login);
    EXPECT_FALSE(Contem(aviso)) << testing::PrintToString(Textos());
}

TEST_F(Inicio, EntradaDeVendaPedeCaixaAbertoDoOperadorDeHojeEODireito) {
    sim::TPtyPeer peer;
    Configura(peer.SlavePath());
    m.InsereUsuario(11, "OUTRO", "0utr0", 2);
    m.dialogs->CancelFile();
    Inicia();
    ASSERT_TRUE(login);
    ASSERT_EQ(PAF().sControleECFAtivo, 0) << testing::PrintToString(Textos());
    int telas = 0, menus = 0, modoDaTela = -1;
    janela->Etapas.TelaVenda = [&] {
        ++telas;
        modoDaTela = TipoEmissor;
    };
    janela->Etapas.MenuFiscal = [&] { ++menus; };
    const auto Entrada = [&](QAction* acao) {
        m.dialogs->Clear();
        m.dialogs->AcknowledgeMessages();
        acao->trigger();
        return m.dialogs->Texts().empty() ? std::string() : m.dialogs->Texts().back();
    };
    const std::string hoje = rtl::FormatDateTime("yyyy-mm-dd", DataAtual());
    const std::string ontem = rtl::FormatDateTime("yyyy-mm-dd", DataAtual() - 1);

    EXPECT_EQ(Entrada(janela->ActCupomFiscal), "Não há caixa aberto para realização do procedimento!");
    m.Exec("insert into caixa (id, data_abertura, hora_abertura, valor_abertura, idfunc, fechado, idempresa, caixa, "
           "idoperador) values (900, '" + hoje + "', '" + hoje + " 08:00:00', 10, 1, 'N', 1, '001', 11)");
    EXPECT_EQ(Entrada(janela->ActCupomFiscal), "Operador atual difere do operador do caixa aberto!");
    m.Exec("update caixa set idoperador = 10, data_abertura = '" + ontem + "'");
    EXPECT_EQ(Entrada(janela->ActVendaNFCe),
              "A Data do caixa aberto não conhecide com a data atual do sistema. Verfique!");
    EXPECT_EQ(TipoEmissor, 1);
    m.Exec("update caixa set data_abertura = '" + hoje + "'");
    EXPECT_EQ(Entrada(janela->ActCupomFiscal), "");
    EXPECT_EQ(TipoEmissor, 0);
    EXPECT_EQ(telas, 1);
    // The NFC-e sale screen runs in the NFC-e mode, which stays until the next sale entry.
    EXPECT_EQ(Entrada(janela->ActVendaNFCe), "");
    EXPECT_EQ(telas, 2);
    EXPECT_EQ(modoDaTela, 1);
    EXPECT_EQ(TipoEmissor, 1);

    // The rights of the profile guard the coupon sale and the Menu Fiscal.
    m.Exec("update usuarios_permissoes set permite = 'N' where menuitem = 'PDV1'");
    EXPECT_EQ(Entrada(janela->ActCupomFiscal), "Usuário não tem permissão nesse ponto do aplicativo. Verifique!!!");
    EXPECT_EQ(telas, 2);
    EXPECT_EQ(Entrada(janela->ActMenuFiscal), "");
    EXPECT_EQ(menus, 1);

    // The dialogs' Menu Fiscal tests the printer even in consultation-only mode, and opens all the same.
    PAF().sControleECFAtivo = 3;
    ActMenuFiscalDialogoExecute();
    EXPECT_EQ(menus, 2);
    m.brio->BrioECF1->Desativar();
    m.brio->BrioECF1->SetPorta("/dev/nao-existe-impressora");
    ActMenuFiscalDialogoExecute();
    EXPECT_EQ(PAF().sControleECFAtivo, 1);
    EXPECT_EQ(menus, 3);
}

// A cashier of a profile just created sells and opens the Menu Fiscal at its first login:
// the till has no permission editor.
TEST_F(Inicio, PerfilNovoDeCaixaVendeEAbreOMenuFiscal) {
    sim::TPtyPeer peer;
    Configura(peer.SlavePath());
    m.Exec("insert into usuarios_perfil (id, descricao, ativo) values (50, 'CAIXA', 'T')");
    m.Exec("update usuarios set id_perfil = 50 where id = 10");
    const std::string hoje = rtl::FormatDateTime("yyyy-mm-dd", DataAtual());
    m.Exec("insert into caixa (id, data_abertura, hora_abertura, valor_abertura, idfunc, fechado, idempresa, caixa, "
           "idoperador) values (900, '" + hoje + "', '" + hoje + " 08:00:00', 10, 1, 'N', 1, '001', 10)");
    m.dialogs->CancelFile();
    Inicia();
    ASSERT_TRUE(login);
    ASSERT_EQ(PAF().sControleECFAtivo, 0) << testing::PrintToString(Textos());
    EXPECT_NE(m.Valor("select count(*) from usuarios_permissoes where id_perfil = 50"), "0");
    EXPECT_EQ(m.Valor("select count(*) from usuarios_permissoes where id_perfil = 50 and permite <> 'S'"), "0");
    int telas = 0, menus = 0;
    janela->Etapas.TelaVenda = [&] { ++telas; };
    janela->Etapas.MenuFiscal = [&] { ++menus; };
    m.dialogs->Clear();
    m.dialogs->AcknowledgeMessages();
    janela->ActCupomFiscal->trigger();
    janela->ActMenuFiscal->trigger();
    EXPECT_TRUE(Textos().empty()) << testing::PrintToString(Textos());
    EXPECT_EQ(telas, 1);
    EXPECT_EQ(menus, 1);
}

// At a fuel station, a Z pending from the last day of a month: the month's tank stock is taken
// in its window before the Z, and the Bloco X files are named by today and filled for the
// movement day's month.
TEST_F(Inicio, ZPendenteDoFimDoMesNoPostoTiraOEstoqueAntesDaZ) {
    sim::TPtyPeer peer;
    Configura(peer.SlavePath());
    Posto();
    const rtl::TDateTime fimMes = rtl::DateOf(PrimeiroDiaMes(DataAtual()) - 1);
    ini::TIniFile(m.pasta.File("BrioECF001.INI")).WriteDate("Variaveis", "DiaMovimento", fimMes);
    m.Exec("update tanques_abastec set est_fisico = 777");
    m.dialogs->CancelFile();
    janela = std::make_unique<TFrmPrincipalECF>();
    janela->Timer1->stop();
    std::vector<std::string> etapas;
    // Each tank's stock typed in: Enter on its row, the quantity in the box.
    postest::QuandoAbrir<TFrmEstoqueFisico>(
        [&](TFrmEstoqueFisico& e) {
            etapas.push_back("estoque " + m.Valor("select count(*) from tanques_abastec where est_fisico > 0"));
            for (int linha = 0; linha < e.GridTanques->model()->rowCount(); ++linha) {
                e.GridTanques->selectRow(linha);
                m.dialogs->Input("1500,5");
                QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                QApplication::sendEvent(e.GridTanques, &enter);
            }
            e.Close();
        },
        60);
    janela->Etapas.XMLEstoque = [&](const std::string& arquivo, rtl::TDateTime inicio, rtl::TDateTime fim) {
        EXPECT_EQ(inicio, PrimeiroDiaMes(fimMes));
        EXPECT_EQ(fim, fimMes);
        etapas.push_back("bloco x " + rtl::ExtractFileName(arquivo));
    };
    janela->Etapas.GravaDadosUltimaReducaoZ = [&](bool) {
        etapas.push_back("Z gravada");
        return true;
    };
    janela->Etapas.XMLReducao = [&](const std::string& arquivo, rtl::TDateTime, rtl::TDateTime) {
        etapas.push_back("bloco x " + rtl::ExtractFileName(arquivo));
    };
    janela->Etapas.ReducaoZGravada = [&](int, const std::string&) { return true; };
    janela->Show();
    ui::TEntradaRoteiro digitacao({"@Login", "operador", "s3nh4"});
    janela->Timer1Timer();
    ASSERT_TRUE(digitacao.Terminado());
    const std::string hoje = rtl::FormatDateTime("ddmmyyyy", DataAtual());
    EXPECT_EQ(etapas, (std::vector<std::string>{"estoque 0", "bloco x ESTOQUE_" + hoje + ".xml", "Z gravada",
                                                "bloco x REDUCAO_" + hoje + ".xml"}))
        << testing::PrintToString(Textos());
    EXPECT_EQ(m.Valor("select count(*) from tanques_abastec where est_fisico <> 1500.5"), "0");
    // The month's last Z, then the new day opened with the month's tank stock report.
    size_t vistos = 0;
    const std::string impresso = testsupport::Impresso(peer, vistos);
    EXPECT_TRUE(testsupport::EmOrdem(impresso, {"REDUCAO Z", "LEITURA X", "SUPRIMENTO", "ESTOQUE FISICO DE COMBUST"}))
        << impresso;
    EXPECT_EQ(m.Valor("select count(*) from caixa_mov where historico = 'ABERTURA AUTOMATICA'"), "1");
}

// A printer left on an earlier day after its Z opens the new day at start-up; the fuel steps
// that follow are those of the movement day the printer was on: a nozzle that lost
// communication that day is reported.
TEST_F(Inicio, AberturaDoDiaNoPostoRelataOsBicosSemComunicacaoDoDiaDoMovimento) {
    sim::TPtyPeer peer;
    Configura(peer.SlavePath());
    Posto();
    rtl::TDateTime ontem = DataAtual() - 1;
    if (rtl::DateOf(ontem) == rtl::DateOf(UltimoDiaMes(ontem))) ontem -= 1;
    {
        ini::TIniFile impressora(m.pasta.File("BrioECF001.INI"));
        impressora.WriteDate("Variaveis", "DiaMovimento", ontem);
        impressora.WriteInteger("Variaveis", "Estado", static_cast<int>(ecf::estBloqueada));
    }
    m.Exec("insert into bico_comunica (id, id_bico, num_bico, inicio, comunicacao, data_movimento, impresso) values "
           "(50, 2, '02', '21:00:00', 1, '" + rtl::FormatDateTime("yyyy-mm-dd", ontem) + "', 0)");
    m.dialogs->CancelFile();
    Inicia();
    ASSERT_TRUE(login);
    EXPECT_FALSE(janela->ZEmitida());
    size_t vistos = 0;
    const std::string impresso = testsupport::Impresso(peer, vistos);
    EXPECT_TRUE(testsupport::EmOrdem(impresso, {"LEITURA X", "SUPRIMENTO", "ALERTA: SEM COMUNICACAO",
                                                "CONTROLE DE ENCERRANTES"}))
        << impresso << testing::PrintToString(Textos());
}

// With the fiscal checks failed the day is not opened at start-up: the Leitura X is printed and,
// at a fuel station, the totalizer control after it; a TEF answer marked "FF" is gone.
TEST_F(Inicio, LeituraXDaPartidaNoPostoComControleDeEncerrantesERespostaFFApagada) {
    sim::TPtyPeer peer;
    Configura(peer.SlavePath());
    Posto();
    ini::TIniFile(paf::ArquivoArqVerifica())
        .WriteString("PAFECF", "Serial", CodificaTexto("OUTRA0000000001", paf::ChaveArqVerifica));
    ini::TIniFile(m.pasta.File("BrioECF001.INI"))
        .WriteInteger("Variaveis", "Estado", static_cast<int>(ecf::estRequerX));
    rtl::ForceDirectories(m.pasta.File("Tef_Dial/Resp"));
    const std::string resposta = m.pasta.File("Tef_Dial/Resp/INTPOS.001");
    rtl::WriteFileBytes(resposta, "000-000 = CRT\r\n009-000 = FF\r\n999-999 = 0\r\n");
    m.dialogs->CancelFile();
    Inicia();
    ASSERT_TRUE(login);
    EXPECT_EQ(PAF().sControleECFAtivo, 2);
    EXPECT_TRUE(Contem("Serial do ECF não confere. Verifique!"));
    EXPECT_FALSE(rtl::FileExists(resposta));
    size_t vistos = 0;
    const std::string impresso = testsupport::Impresso(peer, vistos);
    EXPECT_TRUE(testsupport::EmOrdem(impresso, {"LEITURA X", "CONTROLE DE ENCERRANTES"})) << impresso;
}

TEST(MovimentoZ, NomeDoArquivoDoCodigoNacionalSerieEDataDoMovimento) {
    EXPECT_EQ(TFrmPrincipalECF::NomeArquivoMovimento("/saida/", "12", "XX10100011250431",
                                                     rtl::EncodeDate(2016, 3, 5)),
              "/saida/0000121010001125043105032016.TXT");
}

}  // namespace

namespace {

TEST(Versao, DaConstrucaoQuandoOProgramaNaoDizOutra) {
    testsupport::QtApp();
    const QString antes = QCoreApplication::applicationVersion();
    QCoreApplication::setApplicationVersion("");
    const std::string versao = RetornaVersaoExe();
    EXPECT_NE(versao, "0.0.0.0");
    EXPECT_EQ(std::count(versao.begin(), versao.end(), '.'), 3) << versao;
    QCoreApplication::setApplicationVersion("2.5");
    EXPECT_EQ(RetornaVersaoExe(), "2.5.0.0");
    QCoreApplication::setApplicationVersion(antes);
}

}  // namespace
