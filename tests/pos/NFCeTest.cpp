// The sale in NFC-e mode through the sale screen, the payment window and the
// closing, against the simulated tax authority, with the non-fiscal stand-in
// printer on a pseudo-terminal for the receipt as a management report; the
// pending, issued and contingency lists over orders of the data base.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QGroupBox>
#include <QTableView>
#include <QTimer>
#include <QBrush>
#include <QColor>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <filesystem>
#include <thread>

#include "core/uEmissaoNFCe.h"
#include "core/unitVidaLink.h"
#include "dfe/pcnConversao.h"
#include "dfe/pcnConversaoNFe.h"
#include "ecf/BrioECF.h"
#include "nfe/component/BrioNFe.h"
#include "nfe/messages/pcnEnvEventoNFe.h"
#include "nfe/services/NFeWebServices.h"
#include "platform/rtl/StrUtils.h"
#include "platform/ui/EntradaRoteiro.h"
#include "pos/uFrmCupomDAVPV.h"
#include "pos/uFrmEmiCupom.h"
#include "pos/uFrmFecharCupom.h"
#include "pos/uFrmNFCeListas.h"
#include "pos/uJanela.h"
#include "sim/PtyPeer.h"
#include "sim/SefazSimulada.h"
#include "tests/nfe/SefazTestSupport.h"
#include "tests/pos/JanelaModal.h"
#include "tests/pos/PosTeste.h"
#include "tests/pos/VendaPorTeclas.h"
#include "tests/support/TextoImpresso.h"
#include "tests/support/ImpressoraPty.h"
#include "tests/support/caixa/TelaDeVenda.h"

namespace {

// The station of the test certificate.
const char* const kCNPJ = "58716523000119";

std::string SchemasPL008() { return nfetest::SchemasNFe("PL_008i2"); }

void Tecla(QWidget* w, int tecla) {
    QKeyEvent e(QEvent::KeyPress, tecla, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

class VendaNFCe : public testing::Test {
protected:
    void SetUp() override {
        m.dialogs->AcknowledgeMessages();
        postest::GravaNaoFiscal(m, peer.SlavePath(), ecf::ecfNaoFiscal, false);
        m.Exec("update produtos set preco_venda = 10, preco_compra = 5 where id = 3");
        m.Exec(std::string("update empresa set cnpj_cpf = '") + kCNPJ + "' where id = 1");
        m.Exec("update config set nfe_path_arquivo = '" + m.pasta.Path() + "nfe', nfe_idtoken = '1', "
               "nfe_token = '0123456789ABCDEF0123456789ABCDEF', nfe_forma_emiss = 1, gerencial_nfce = ''");
        postest::AbreCaixa(m);
        TipoEmissor = 1;
        ASSERT_TRUE(postest::AtivaImpressora(m));
        PAF().CapturaDadosECF();
        PAF().gNomeOperador = "MARIA";
        sefaz.Iniciar();
        tela = testsupport::NovaTelaDeVenda();
        Configura();
    }
    void TearDown() override {
        tela.reset();
        TipoEmissor = 0;
    }
    paf::TFuncoesPAF& PAF() { return *m.quendor->PAFECF; }
    nfe::TBrioNFe& Comp() { return *m.brio->BrioNFe1; }

    // The till's settings (copied by the screen), then what a test station adds: the
    // certificate file, the schemas of the configured layout, the simulated authority.
    void Configura() {
        m.quendor->AtualizaConfigBrio();
        sefaz.Processando = 0;
        nfetest::ConfigurarTill(Comp(), m.pasta, sefaz.Url(), nfetest::Credenciais().cliente.PFX(nfetest::kSenhaCliente),
                                m.pasta.Write("ac.pem", nfetest::Credenciais().ac.CertificadoPem));
    }
    // Two items (2 × water and oil) paid with 50.00 cash; the closing run.
    int VendeEFecha() {
        for (const char* c : {"2X4", "3"}) tela->EnfileiraCodigo(c, false);
        while (!tela->CdsListaProd.empty()) tela->TimerItensTimer();
        tela->TimerItens->stop();
        const int id = m.quendor->CdsPedidos.FieldByName("ID").AsInteger();
        Fecha();
        return id;
    }
    void Fecha() {
        tela->MostraFechamento = [](TFrmFecharCupom& f) {
            f.FormShow(nullptr);
            f.PerguntaValor = [](const std::string&, double& v) {
                v = 50;
                return true;
            };
            f.IncluiForma(0);
            if (!f.sOK) f.ActConfirmarExecute();
            return f.sOK;
        };
        tela->ActFechamentoCupomExecute();
    }
    std::string V(const std::string& sql) { return rtl::Trim(m.Valor(sql)); }
    std::string P(int id, const char* coluna) {
        return V(std::string("select ") + coluna + " from pedido where id = " + std::to_string(id));
    }
    bool Mostrou(const std::string& texto) {
        for (const auto& t : m.dialogs->Texts())
            if (t.find(texto) != std::string::npos) return true;
        return false;
    }
    // Everything the printer printed, once it stops.
    std::string Impresso() {
        size_t desdeOInicio = 0;
        return testsupport::Impresso(peer, desdeOInicio);
    }

    sim::TPtyPeer peer;
    postest::Modulos m;
    sim::TSefazSimulada sefaz{nfetest::Credenciais().servidor, nfetest::Credenciais().ac.CertificadoPem,
                              SchemasPL008() + ";" + nfetest::SchemasNFe("PL_009_V4")};
    std::unique_ptr<TFrmEmiCupom> tela;
};

// "Opções de NFCe": the service status shown with the authority's reply, and a
// range of numbers voided for the company's CNPJ.
TEST_F(VendaNFCe, OpcoesDeNFCeConsultamOStatusEInutilizamNaSefaz) {
    // In NFC-e mode the window's menu has the NFC-e options and no Menu Fiscal.
    EXPECT_FALSE(ui::EscolheMenu(tela.get(), "Opções>Menu Fiscal"));
    std::vector<std::string> opcoes;
    for (QAction* topo : tela->MenuPrincipal->actions())
        if (topo->isVisible() && topo->menu() && topo->text().remove('&') == QString::fromUtf8("Opções de NFCe"))
            for (QAction* a : topo->menu()->actions())
                if (a->isVisible() && a->isEnabled()) opcoes.push_back(a->text().toStdString());
    EXPECT_EQ(opcoes, (std::vector<std::string>{"Reenviar NFCe com pendentes", "Emitir NFCe em contingência",
                                                "Gerar Arquivo PDF", "Verificar o status do serviço",
                                                "Inutilizar numeração"}));
    const bool visualizar = Comp().Configuracoes().WebServices().Visualizar;
    ASSERT_TRUE(ui::EscolheMenu(tela.get(), "Opções de NFCe>Verificar o status do serviço"));
    EXPECT_EQ(visualizar, Comp().Configuracoes().WebServices().Visualizar);
    ASSERT_FALSE(sefaz.Log().empty());
    EXPECT_EQ(sefaz.Ultima().Raiz, "consStatServ");
    EXPECT_EQ(sefaz.Ultima().cStat, 107);
    EXPECT_TRUE(Mostrou("107")) << testing::PrintToString(m.dialogs->Texts());

    nfetest::UsarTabela(Comp(), m.pasta, sefaz.Url(), {"NFCe_SP_H"}, {"NfeStatusServico", "NfeInutilizacao"});
    m.dialogs->Clear();
    m.dialogs->AcknowledgeMessages();
    for (const char* v : {"26", "65", "1", "5", "7", "Numeracao pulada por falha do sistema"}) m.dialogs->Input(v);
    ASSERT_TRUE(ui::EscolheMenu(tela.get(), "Opções de NFCe>Inutilizar numeração"));
    EXPECT_EQ(sefaz.Ultima().Raiz, "inutNFe") << testing::PrintToString(m.dialogs->Texts());
    EXPECT_EQ(sefaz.Ultima().cStat, 102);
    EXPECT_NE(sefaz.Ultima().Mensagem.find(kCNPJ), std::string::npos);
    // A number that is not one stops before the authority is asked.
    const size_t pedidos = sefaz.Log().size();
    m.dialogs->Clear();
    m.dialogs->AcknowledgeMessages();
    m.dialogs->Input("vinte");
    ASSERT_TRUE(ui::EscolheMenu(tela.get(), "Opções de NFCe>Inutilizar numeração"));
    EXPECT_EQ(sefaz.Log().size(), pedidos);
    EXPECT_EQ(m.dialogs->Calls().size(), 2u);
}

TEST_F(VendaNFCe, FechamentoAutorizaConfirmaEGuardaOResultado) {
    const int id = VendaNFCe::VendeEFecha();
    const std::string chave = P(id, "chave_nfe");
    ASSERT_EQ(44u, chave.size()) << chave << " / " << (m.dialogs->Texts().empty() ? "" : m.dialogs->Texts().back());
    EXPECT_EQ("S", P(id, "confirmada"));
    EXPECT_EQ("65", P(id, "modelo"));
    EXPECT_EQ("100", P(id, "status_nfe"));
    EXPECT_EQ(sefaz.Protocolo(chave), P(id, "protocolo_nfe"));
    EXPECT_EQ("1", P(id, "nfe_tipoemiss"));
    EXPECT_FALSE(P(id, "recibo_nfe").empty());
    EXPECT_EQ(sefaz.Log().at(0).idLote, P(id, "num_lote"));
    EXPECT_EQ(4u, P(id, "num_lote").size());
    EXPECT_NE("", P(id, "data_autoriza"));
    // the authorised text is kept, and the sale is booked: the till's movement of the cash
    std::string xml;
    ASSERT_TRUE(m.quendor->LocalizaXMLBanco(xml, chave));
    EXPECT_NE(std::string::npos, xml.find("<nProt>" + sefaz.Protocolo(chave) + "</nProt>"));
    EXPECT_EQ("1", V("select count(*) from caixa_mov where idpedido = " + std::to_string(id)));
    // the day's payment means of NF-e/NFC-e (kind 3), once
    EXPECT_EQ(P(id, "valor_total"), V("select valor from paf_registro_a2 where cod_tipo = 3"));
    EXPECT_EQ("0", V("select count(*) from paf_registro_a2 where cod_tipo = 1"));
    EXPECT_EQ("Caixa Livre", tela->PnInforma->text().toStdString());
    // no receipt asked for (GERENCIAL_NFCE empty): the stand-in printer printed nothing
    EXPECT_EQ(std::string::npos, Impresso().find("RELATORIO GERENCIAL"));
}

// A VidaLink order in NFC-e mode, from Ctrl+Alt+V to F4: the NFC-e authorised, the sale confirmed
// to the programme and its voucher printed on the receipt printer; a confirmation the programme
// refuses is warned of and prints no voucher.
TEST_F(VendaNFCe, VidaLinkConfirmadoAoProgramaComOComprovanteNaImpressoraDaNFCe) {
    TPBMVidaLink& vl = *m.quendor->PBMVidaLink1;
    vl.IntervaloMs = 20;
    sim::TVidaLinkSim programa(vl.PastaEnvio(), vl.PastaResposta());
    postest::AutorizacoesDeTeste(programa);
    const std::string recibo = m.pasta.File("recibo.prn");
    // Ctrl+Alt+V: the order of the authorisation, with its one item.
    const auto Autoriza = [&](const std::string& autorizacao) {
        postest::AutorizaVidaLink(*tela, autorizacao);
        const std::string pedido = V("select id from pedido where nautoriza_vidalink = '" + autorizacao + "'");
        if (pedido.empty()) {
            ADD_FAILURE() << "no order for " << autorizacao << testing::PrintToString(m.dialogs->Texts());
            return 0;
        }
        EXPECT_EQ(V("select count(*) from pedido_itens where idpedido = " + pedido), "1");
        return std::stoi(pedido);
    };
    // The receipt printer of the till's settings (read again by the command's checks).
    ini::TIniFile(paf::ArquivoArqVerifica()).WriteString("GERAL", "IMPRESSORA_NFCE", recibo);
    const int id = Autoriza("000000000777");
    ASSERT_GT(id, 0);
    postest::FechaEmDinheiro(*tela, 7.5);
    EXPECT_EQ(P(id, "confirmada") + P(id, "modelo"), "S65") << testing::PrintToString(m.dialogs->Texts());
    EXPECT_EQ(P(id, "chave_nfe").size(), 44u);
    EXPECT_TRUE(postest::PediuConfirmacaoVidaLink(programa, "000000000777")) << testing::PrintToString(programa.Pedidos());
    ASSERT_TRUE(rtl::FileExists(recibo));
    const std::string impresso = rtl::ReadFileBytes(recibo);
    EXPECT_NE(impresso.find("CUPOM VIDALINK"), std::string::npos) << impresso;
    EXPECT_NE(impresso.find("COMPROVANTE DO CONVENIO"), std::string::npos) << impresso;
    EXPECT_FALSE(Mostrou("Erro ao confirmar a autorização!"));
    EXPECT_EQ(tela->PnInforma->text().toStdString(), "Caixa Livre");

    rtl::DeleteFile(recibo);
    m.dialogs->Clear();
    m.dialogs->AcknowledgeMessages();
    const int recusado = Autoriza("000000000778");
    ASSERT_GT(recusado, 0);
    programa.SetRecusa("VENDA NAO AUTORIZADA");
    postest::FechaEmDinheiro(*tela, 2.5);
    EXPECT_TRUE(Mostrou("Erro ao confirmar a autorização!")) << testing::PrintToString(m.dialogs->Texts());
    EXPECT_TRUE(Mostrou("Erro ao emitir a NFCe. Use a opção de pendentes!"));
    EXPECT_FALSE(rtl::FileExists(recibo));
}

// The receipt written as a PDF: the sale screen's caption names the file, and it fits the
// caption's line on a screen of 1024 pixels.
TEST_F(VendaNFCe, ReciboEmPDFNomeadoPeloArquivoNaLegendaDaTela) {
    m.quendor->sGerencal_NFCe = "N";
    ini::TIniFile(paf::ArquivoArqVerifica()).WriteString("NFCE", "IMPRESSORA", "PDF");
    Configura();
    // The caption, as the screen's status panel holds it: each text it shows, as painted.
    struct Legenda : QObject {
        QLabel rotulo;
        std::vector<QString> textos;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint && (textos.empty() || textos.back() != rotulo.text()))
                textos.push_back(rotulo.text());
            return false;
        }
    } legenda;
    legenda.rotulo.installEventFilter(&legenda);
    legenda.rotulo.show();
    PAF().Painel = &legenda.rotulo;
    const int id = VendeEFecha();
    PAF().Painel = tela->PnInforma;
    const std::string chave = P(id, "chave_nfe");
    ASSERT_EQ(44u, chave.size());
    const QString esperado = QString::fromStdString("DANFE da NFCe gravado em " + chave + "-nfe.pdf");
    EXPECT_NE(std::find(legenda.textos.begin(), legenda.textos.end(), esperado), legenda.textos.end())
        << testing::PrintToString(legenda.textos.size());
    EXPECT_TRUE(rtl::FileExists(m.pasta.Path() + "nfe/" + chave + "-nfe.pdf"));
    // On the screen at 1024 x 768 the file's name is drawn whole.
    tela->resize(1024, 768);
    tela->show();
    QApplication::processEvents();
    tela->PnInforma->setText(esperado);
    auto* painel = dynamic_cast<janela::TPainelAjustado*>(tela->PnInforma);
    ASSERT_NE(painel, nullptr);
    EXPECT_LE(QFontMetrics(painel->FonteAjustada()).horizontalAdvance(QString::fromStdString(chave + "-nfe.pdf")),
              painel->contentsRect().width());
    EXPECT_GE(painel->FonteAjustada().pointSize(), 10);
    tela->hide();
}

TEST_F(VendaNFCe, ReciboComoGerencialNaImpressoraEOCOODoRelatorioNoPedido) {
    m.quendor->sGerencal_NFCe = "S";
    const int id = VendeEFecha();
    const std::string chave = P(id, "chave_nfe");
    ASSERT_EQ(44u, chave.size());
    const std::string impresso = Impresso();
    EXPECT_NE(std::string::npos, impresso.find("RELATORIO GERENCIAL")) << impresso;
    EXPECT_NE(std::string::npos, impresso.find(chave)) << impresso;
    EXPECT_NE("0", P(id, "coo"));
    EXPECT_EQ(std::to_string(std::stoi(m.brio->BrioECF1->NumCupom())), P(id, "coo"));
}

TEST_F(VendaNFCe, AutoridadeForaDoArVendaEmContingenciaEAListaEnviaDepois) {
    sefaz.Parar();
    const int id = VendeEFecha();
    const std::string chave = P(id, "chave_nfe");
    ASSERT_EQ(47u, chave.size()) << chave;
    EXPECT_EQ('9', chave[37]);
    EXPECT_EQ("S", P(id, "confirmada"));
    EXPECT_EQ("CONT.OFFLINE", P(id, "protocolo_nfe"));
    EXPECT_EQ("CONT.OFFLINE", P(id, "recibo_nfe"));
    EXPECT_EQ("9", P(id, "nfe_tipoemiss"));
    // the screen reminds the operator after the closing
    EXPECT_TRUE(Mostrou("Existe notas emitidas em contingência pendente de envio!"));

    // the authority back: the contingency list sends it
    sefaz.Iniciar();
    Configura();
    TFrmListaContigencia lista;
    lista.OnShow(nullptr);
    ASSERT_EQ(1, lista.CdsLista.RecordCount());
    EXPECT_EQ(chave, rtl::Trim(lista.CdsLista.FieldByName("CHAVE_NFE").AsString()));
    EXPECT_FALSE(lista.GridDados->isColumnHidden(lista.CdsLista.FieldByName("ID").Index()));
    EXPECT_TRUE(lista.GridDados->isColumnHidden(lista.CdsLista.FieldByName("CLIENTE").Index()));
    EXPECT_EQ("Código", lista.GridDados->model()->headerData(0, Qt::Horizontal).toString().toStdString());
    Tecla(lista.GridDados, Qt::Key_Return);
    EXPECT_EQ(chave.substr(3), P(id, "chave_nfe"));
    EXPECT_EQ("100", P(id, "status_nfe"));
    EXPECT_EQ(sefaz.Protocolo(chave.substr(3)), P(id, "protocolo_nfe"));
    EXPECT_EQ("1", P(id, "nfe_tipoemiss"));
    EXPECT_EQ(0, lista.CdsLista.RecordCount());  // read again after the send
    // what was sent is the document issued and printed in contingency, as it was signed
    std::string xml;
    ASSERT_TRUE(m.quendor->LocalizaXMLBanco(xml, chave));
    EXPECT_NE(std::string::npos, xml.find("<nProt>"));
}

TEST_F(VendaNFCe, RejeicaoDeixaOPedidoPendenteEAListaDePendentesOReabre) {
    // a sale under the number of an authorised one: the authority answers 539 (duplicity)
    const int primeira = VendeEFecha();
    ASSERT_EQ("100", P(primeira, "status_nfe"));
    for (const char* c : {"2X4"}) tela->EnfileiraCodigo(c, false);
    while (!tela->CdsListaProd.empty()) tela->TimerItensTimer();
    const int id = m.quendor->CdsPedidos.FieldByName("ID").AsInteger();
    m.Exec("update pedido set numero_doc = '" + P(primeira, "numero_doc") + "' where id = " + std::to_string(id));
    m.dialogs->Clear();
    m.dialogs->AcknowledgeMessages();
    Fecha();
    EXPECT_TRUE(Mostrou("Erro ao emitir a NFCe. Use a opção de pendentes!"));
    EXPECT_EQ("N", P(id, "confirmada"));
    EXPECT_EQ("", V("select coalesce(chave_nfe, '') from pedido where id = " + std::to_string(id)));
    EXPECT_EQ("0", V("select coalesce(nfe_tipoemiss, 0) from pedido where id = " + std::to_string(id)));
    EXPECT_EQ("0", V("select count(*) from caixa_mov where idpedido = " + std::to_string(id)));

    // the pending list offers it; chosen, it comes back to the screen and F4 issues it
    m.Exec("update pedido set numero_doc = null where id = " + std::to_string(id));
    TFrmNFCePendente pendente;
    pendente.OnShow(nullptr);
    ASSERT_EQ(1, pendente.CdsLista.RecordCount());
    Tecla(pendente.GridDados, Qt::Key_Return);
    EXPECT_EQ(id, pendente.sIDPedido);
    tela->EscolhePendente = [id] { return id; };
    ASSERT_TRUE(ui::EscolheMenu(tela.get(), "Opções de NFCe>Reenviar NFCe com pendentes"));
    EXPECT_EQ("Caixa Ocupado!", tela->PnInforma->text().toStdString());
    Fecha();
    EXPECT_EQ("S", P(id, "confirmada"));
    EXPECT_EQ("100", P(id, "status_nfe"));
    pendente.OnShow(nullptr);
    EXPECT_EQ(0, pendente.CdsLista.RecordCount());
}

// Orders of the three lists, as a till leaves them.
class ListasNFCe : public VendaNFCe {
protected:
    void Pedido(int id, const std::string& confirmada, const std::string& cancelado, const std::string& chave,
                const std::string& status, const std::string& tipo, const std::string& entrega = "current_timestamp") {
        m.Exec("insert into pedido (id, idcliente, id_vendedor, id_classificacao, idempresa, data_pedido, hora_pedido, "
               "data_entrega, hora_entrega, confirmada, cancelado, valor_total, cliente, coo, chave_nfe, status_nfe, "
               "nfe_tipoemiss, protocolo_nfe, recibo_nfe) values (" +
               std::to_string(id) + ", 1, 1, 3, 1, current_timestamp, current_timestamp, " + entrega +
               ", current_timestamp, '" + confirmada + "', '" + cancelado + "', 12.5, 'CONSUMIDOR', 0, " +
               (chave.empty() ? "null" : "'" + chave + "'") + ", " + (status.empty() ? "null" : "'" + status + "'") +
               ", " + (tipo.empty() ? "null" : tipo) + ", " + (tipo == "9" ? "'CONT.OFFLINE', 'CONT.OFFLINE'" : "null, null") +
               ")");
    }
};

TEST_F(ListasNFCe, PendentesEmitidasEContingenciaComSuasAcoes) {
    Pedido(901, "N", "N", "", "", "");                                      // pending
    Pedido(902, "N", "N", "", "", "9");                                     // not pending: has an emission type
    Pedido(903, "S", "N", "", "", "");                                      // confirmed: not pending
    Pedido(904, "S", "N", std::string(44, '1'), "100", "1");                // issued today
    Pedido(905, "S", "S", std::string(44, '2'), "135", "1");                // issued, cancelled
    Pedido(906, "S", "N", std::string(44, '3'), "100", "1", "current_timestamp - 2");  // another day
    Pedido(907, "S", "N", "NFe" + std::string(44, '4'), "", "9");           // contingency

    TFrmNFCePendente pendente;
    pendente.OnShow(nullptr);
    ASSERT_EQ(1, pendente.CdsLista.RecordCount());
    EXPECT_EQ(901, pendente.CdsLista.FieldByName("ID").AsInteger());
    Tecla(pendente.GridDados, Qt::Key_Escape);
    EXPECT_EQ(0, pendente.sIDPedido);

    TFrmNFCeEmitida emitida;
    emitida.OnShow(nullptr);
    ASSERT_EQ(3, emitida.CdsLista.RecordCount());  // the contingency one too
    std::map<int, int> linhas;
    for (int r = 0; r < 3; ++r) {
        emitida.GridDados->selectRow(r);
        emitida.LinhaAtual();
        linhas[emitida.CdsLista.FieldByName("ID").AsInteger()] = r;
    }
    ASSERT_EQ(1u, linhas.count(904));
    ASSERT_EQ(1u, linhas.count(905));
    ASSERT_EQ(1u, linhas.count(907));
    auto cor = [&](int id) {
        return emitida.GridDados->model()->data(emitida.GridDados->model()->index(linhas[id], 0), Qt::ForegroundRole)
            .value<QBrush>()
            .color();
    };
    EXPECT_EQ(QColor(0, 128, 0), cor(904));
    EXPECT_EQ(QColor(255, 0, 0), cor(905));
    EXPECT_EQ(QColor(0, 0, 0), cor(907));
    // a cancelled one is refused, the other chosen
    m.dialogs->Clear();
    m.dialogs->AcknowledgeMessages();
    emitida.GridDados->selectRow(linhas[905]);
    Tecla(emitida.GridDados, Qt::Key_Return);
    EXPECT_EQ(0, emitida.sIDPedido);
    EXPECT_TRUE(Mostrou("A NFCe selecionada já esta cancelada!"));
    emitida.GridDados->selectRow(linhas[904]);
    Tecla(emitida.GridDados, Qt::Key_Return);
    EXPECT_EQ(904, emitida.sIDPedido);

    // the contingency list and its manual adjustment
    TFrmListaContigencia lista;
    lista.OnShow(nullptr);
    ASSERT_EQ(1, lista.CdsLista.RecordCount());
    lista.ActAjustarExecute();
    EXPECT_FALSE(lista.PnAjuste->isHidden());
    EXPECT_EQ("CONT.OFFLINE", lista.EdtProtocolo->text().toStdString());
    EXPECT_EQ(8, lista.TipoEmissaoEscolhido());
    if (const char* pasta = std::getenv("QUENDOR_CAPTURA")) {  // a look at the windows as shown
        for (ui::TForm* j : {static_cast<ui::TForm*>(&emitida), static_cast<ui::TForm*>(&lista)}) {
            j->Show();
            QApplication::processEvents();
            j->grab().save(QString::fromStdString(std::string(pasta) + "/" +
                                                  (j == &lista ? "contingencia" : "emitidas") + ".png"));
        }
    }
    lista.EdtRecibo->clear();
    m.dialogs->Clear();
    m.dialogs->AcknowledgeMessages();
    lista.BtnConfirmarClick();
    EXPECT_TRUE(Mostrou("É necessário informar o protocolo e número do recibo."));
    EXPECT_EQ("CONT.OFFLINE", P(907, "recibo_nfe"));
    lista.EdtProtocolo->setText("135200000000001");
    lista.EdtRecibo->setText("351000000000001");
    lista.TiposEmissao[0]->setChecked(true);
    m.dialogs->Answer(ui::mrYes);
    lista.BtnConfirmarClick();
    EXPECT_TRUE(Mostrou("Confira novamente os dados para evitar problemas na geração do SPED Fiscal!"));
    EXPECT_EQ("100", P(907, "status_nfe"));
    EXPECT_EQ("135200000000001", P(907, "protocolo_nfe"));
    EXPECT_EQ("351000000000001", P(907, "recibo_nfe"));
    EXPECT_EQ("1", P(907, "nfe_tipoemiss"));
    EXPECT_TRUE(lista.PnAjuste->isHidden());
    EXPECT_EQ(0, lista.CdsLista.RecordCount());  // left the list with its new type
}

TEST_F(VendaNFCe, XMLPerdidoDaContingenciaRefeitoComAMesmaChaveEEnviado) {
    sefaz.Parar();
    const int id = VendeEFecha();
    const std::string chave = P(id, "chave_nfe");
    ASSERT_EQ(47u, chave.size());
    m.Exec("delete from nfe_xml");
    sefaz.Iniciar();
    Configura();
    TFrmListaContigencia lista;
    lista.OnShow(nullptr);
    ASSERT_EQ(1, lista.CdsLista.RecordCount());
    m.dialogs->Clear();
    m.dialogs->AcknowledgeMessages();
    m.dialogs->Answer(ui::mrYes);  // "Gerar um novo XML?"
    lista.ActEnviarExecute();
    EXPECT_TRUE(Mostrou("XML gerado e salvo com sucesso. Tente enviar novamente!"))
        << (m.dialogs->Texts().empty() ? "" : m.dialogs->Texts().back());
    std::string xml;
    ASSERT_TRUE(m.quendor->LocalizaXMLBanco(xml, chave));
    EXPECT_EQ("9", P(id, "nfe_tipoemiss"));
    lista.ActEnviarExecute();
    EXPECT_EQ("100", P(id, "status_nfe"));
    EXPECT_EQ(sefaz.Protocolo(chave.substr(3)), P(id, "protocolo_nfe"));
}

// The files under the folder of the till's XML files, by path, with their contents.
std::map<std::string, std::string> ArquivosNFe(const std::string& pasta) {
    std::map<std::string, std::string> r;
    for (const auto& f : std::filesystem::recursive_directory_iterator(pasta))
        if (f.is_regular_file()) r[f.path().string()] = rtl::ReadFileBytes(f.path().string());
    return r;
}

// The authority stopped and started again between two sales: it goes on with its numbers, and
// the first sale's files stay as they were. An authority that lost its numbering and answers
// the third sale with the first one's protocol: the till says so and stores that answer nowhere.
TEST_F(VendaNFCe, AutoridadeReiniciadaSegueANumeracaoEUmProtocoloRepetidoNaoSeGrava) {
    const std::string numeracao = m.pasta.File("sefaz-numeracao");
    sefaz.GuardarNumeracaoEm(numeracao);
    const int primeira = VendeEFecha();
    ASSERT_EQ("100", P(primeira, "status_nfe")) << testing::PrintToString(m.dialogs->Texts());
    const std::map<std::string, std::string> antes = ArquivosNFe(m.pasta.File("nfe"));
    ASSERT_EQ(std::count_if(antes.begin(), antes.end(), [](const auto& a) { return a.first.ends_with("-pro-rec.xml"); }),
              1);
    const std::string url = sefaz.Url();
    const int porta = std::atoi(url.c_str() + url.rfind(':') + 1);
    const auto Outra = [] {
        return std::make_unique<sim::TSefazSimulada>(nfetest::Credenciais().servidor,
                                                     nfetest::Credenciais().ac.CertificadoPem,
                                                     SchemasPL008() + ";" + nfetest::SchemasNFe("PL_009_V4"));
    };
    sefaz.Parar();
    {
        auto reiniciada = Outra();
        reiniciada->GuardarNumeracaoEm(numeracao);
        reiniciada->Processando = 0;
        reiniciada->Iniciar(porta);
        const int segunda = VendeEFecha();
        ASSERT_EQ("100", P(segunda, "status_nfe")) << testing::PrintToString(m.dialogs->Texts());
        EXPECT_NE(P(segunda, "protocolo_nfe"), P(primeira, "protocolo_nfe"));
        EXPECT_NE(P(segunda, "recibo_nfe"), P(primeira, "recibo_nfe"));
        EXPECT_EQ(reiniciada->Protocolo(P(segunda, "chave_nfe")), P(segunda, "protocolo_nfe"));
        const std::map<std::string, std::string> depois = ArquivosNFe(m.pasta.File("nfe"));
        // (the batch's files are named by its "hhmm", which two sales of a minute share)
        const std::string lote = "/" + P(primeira, "num_lote") + "-";
        for (const auto& [arquivo, texto] : antes) {
            if (arquivo.find(lote) != std::string::npos) continue;
            ASSERT_TRUE(depois.count(arquivo)) << arquivo;
            EXPECT_EQ(depois.at(arquivo), texto) << arquivo;
        }
    }

    const std::string chave = P(primeira, "chave_nfe"), protocolo = P(primeira, "protocolo_nfe");
    std::string xmlPrimeira;
    ASSERT_TRUE(m.quendor->LocalizaXMLBanco(xmlPrimeira, chave));
    auto esquecida = Outra();
    esquecida->Processando = 0;
    esquecida->Iniciar(porta);
    m.dialogs->Clear();
    m.dialogs->AcknowledgeMessages();
    const int terceira = VendeEFecha();
    // the key of the document the authority received
    ASSERT_FALSE(esquecida->Log().empty());
    const std::string enviada = esquecida->Log().front().Mensagem;
    const size_t id = enviada.find("Id=\"NFe");
    ASSERT_NE(id, std::string::npos) << enviada;
    const std::string chaveTerceira = enviada.substr(id + 7, 44);
    ASSERT_EQ(esquecida->Protocolo(chaveTerceira), protocolo);
    EXPECT_TRUE(Mostrou("o protocolo de autorização " + protocolo + ", que já pertence à NFCe " + chave))
        << testing::PrintToString(m.dialogs->Texts());
    EXPECT_EQ("N", P(terceira, "confirmada"));
    EXPECT_EQ("", V("select coalesce(protocolo_nfe, '') from pedido where id = " + std::to_string(terceira)));
    EXPECT_EQ("", V("select coalesce(chave_nfe, '') from pedido where id = " + std::to_string(terceira)));
    EXPECT_EQ("1", V("select count(*) from pedido where protocolo_nfe = '" + protocolo + "'"));
    EXPECT_EQ(chave, P(primeira, "chave_nfe"));
    std::string xml;
    ASSERT_TRUE(m.quendor->LocalizaXMLBanco(xml, chave));
    EXPECT_EQ(xml, xmlPrimeira);
    // the third document's own file keeps no authorisation either
    std::string xmlTerceira;
    ASSERT_TRUE(m.quendor->LocalizaXMLBanco(xmlTerceira, chaveTerceira));
    EXPECT_EQ(xmlTerceira.find("<nProt>"), std::string::npos);
    for (const auto& [arquivo, texto] : ArquivosNFe(m.pasta.File("nfe"))) {
        if (arquivo.find(chaveTerceira + "-nfe.xml") != std::string::npos) {
            EXPECT_EQ(texto.find("<nProt>"), std::string::npos) << arquivo;
        }
    }
}

// ---------------------------------------------------------------- F5 in NFC-e mode

class CancelaNFCe : public VendaNFCe {
protected:
    void SetUp() override {
        VendaNFCe::SetUp();
        tela->Liberacao = [](int& usuario) {
            usuario = 1;
            return true;
        };
        // The station's schema folder holds the layout's package and the cancellation
        // event's, as a shop installs them.
        namespace fs = std::filesystem;
        const fs::path pasta = m.pasta.Path() + "schemas";
        fs::create_directories(pasta);
        for (const auto& e : fs::directory_iterator(SchemasPL008())) fs::copy(e.path(), pasta / e.path().filename());
        for (const auto& e : fs::directory_iterator(nfetest::SchemasNFe("PL_009_V4"))) {
            const std::string nome = e.path().filename().string();
            if (nome.find("Evento_v") != std::string::npos || nome.find("EventoCancNFe_v") != std::string::npos ||
                nome == "tiposBasico_v1.03.xsd")
                fs::copy(e.path(), pasta / nome, fs::copy_options::skip_existing);
        }
        Comp().Configuracoes().Arquivos().SetPathSchemas(pasta.string() + "/");
    }
    // F5 choosing the first NFC-e issued today (none: the list is left with Esc).
    void F5EscolhendoAEmitida(bool escolhe = true) {
        postest::QuandoAbrir<TFrmNFCeEmitida>([escolhe](TFrmNFCeEmitida& lista) {
            if (escolhe) lista.Escolhe();
            else lista.Close();
        });
        tela->ActCancelarCupomExecute();
    }
    int Eventos() const {
        int n = 0;
        for (const auto& e : sefaz.Log()) n += e.Raiz == "envEvento";
        return n;
    }
};

TEST_F(CancelaNFCe, NFCeEmitidaCanceladaPeloEventoNaAutoridade) {
    const int id = VendeEFecha();
    const std::string chave = P(id, "chave_nfe");
    ASSERT_EQ(44u, chave.size());
    m.dialogs->Clear();
    m.dialogs->AcknowledgeMessages();
    m.dialogs->Answer(ui::mrYes);
    F5EscolhendoAEmitida();
    EXPECT_TRUE(Mostrou("Confirma o cancelamento da NFCe Chave Nº: \r\n" + chave));
    EXPECT_EQ("S", P(id, "cancelado")) << testing::PrintToString(m.dialogs->Texts());
    EXPECT_EQ("135", P(id, "status_nfe"));
    ASSERT_EQ(1, Eventos());
    const sim::TEntradaSefaz evento = sefaz.Ultima();
    for (const std::string& parte :
         {std::string("<tpEvento>110111</tpEvento>"), std::string("<chNFe>") + chave + "</chNFe>",
          std::string("<CNPJ>") + kCNPJ + "</CNPJ>", std::string("<cOrgao>35</cOrgao>"),
          std::string("<tpAmb>2</tpAmb>"), std::string("<xJust>DESISTENCIA DO CLIENTE</xJust>"),
          "<nProt>" + sefaz.Protocolo(chave) + "</nProt>"})
        EXPECT_NE(std::string::npos, evento.Mensagem.find(parte)) << parte;
    EXPECT_LT(std::stoi(evento.idLote), 6000);  // minutes and seconds
    EXPECT_EQ("Caixa Livre", tela->PnInforma->text().toStdString());
    EXPECT_TRUE(m.quendor->CdsPedidos.IsEmpty());

    // Cancelled, it cannot be chosen again: nothing more goes to the authority.
    m.dialogs->Clear();
    m.dialogs->AcknowledgeMessages();
    postest::QuandoAbrir<TFrmNFCeEmitida>([](TFrmNFCeEmitida& lista) {
        lista.Escolhe();
        lista.Close();
    });
    tela->ActCancelarCupomExecute();
    EXPECT_TRUE(Mostrou("A NFCe selecionada já esta cancelada!"));
    EXPECT_EQ(1, Eventos());
}

TEST_F(CancelaNFCe, RecusaOuFalhaDaAutoridadeDeixaOPedidoComoEstava) {
    const int id = VendeEFecha();
    const std::string chave = P(id, "chave_nfe");
    ASSERT_EQ(44u, chave.size());
    // Answered No, or the list left without a choice: nothing is sent.
    m.dialogs->AcknowledgeMessages();
    m.dialogs->Answer(ui::mrNo);
    F5EscolhendoAEmitida();
    F5EscolhendoAEmitida(false);
    EXPECT_EQ(0, Eventos());
    // The authority refuses the event (a cancellation it already holds, made elsewhere).
    m.brio->BrioNFe1->NotasFiscais().Clear();
    std::string xml;
    ASSERT_TRUE(m.quendor->LocalizaXMLBanco(xml, chave));
    m.brio->BrioNFe1->NotasFiscais().LoadFromString(xml);
    m.brio->BrioNFe1->EventoNFe().Evento().Clear();
    auto& ev = m.brio->BrioNFe1->EventoNFe().Evento().Add().InfEvento;
    ev.chNFe = chave;
    ev.dhEvento = rtl::Now();
    ev.tpEvento = dfe::teCancelamento;
    ev.nSeqEvento = 1;
    ev.tpAmb = dfe::taHomologacao;
    ev.detEvento.xJust = "Cancelada pela retaguarda";
    ASSERT_TRUE(m.brio->BrioNFe1->EnviarEvento(1));
    m.dialogs->Clear();
    m.dialogs->AcknowledgeMessages();
    m.dialogs->Answer(ui::mrYes);
    F5EscolhendoAEmitida();
    EXPECT_TRUE(Mostrou("Não foi possível cancelar a NFCe: 573 - Rejeicao: Duplicidade de evento"));
    EXPECT_EQ("N", P(id, "cancelado"));
    EXPECT_EQ("100", P(id, "status_nfe"));
    // The authority out of reach: its error is shown, the order stays.
    sefaz.Parar();
    m.dialogs->Clear();
    m.dialogs->AcknowledgeMessages();
    m.dialogs->Answer(ui::mrYes);
    F5EscolhendoAEmitida();
    EXPECT_GE(m.dialogs->Texts().size(), 2u);
    EXPECT_EQ("N", P(id, "cancelado"));
    EXPECT_EQ("Caixa Livre", tela->PnInforma->text().toStdString());
}

TEST_F(CancelaNFCe, PedidoAbertoNaTelaSoMarcadoCanceladoSemEvento) {
    for (const char* c : {"2X4", "3"}) tela->EnfileiraCodigo(c, false);
    while (!tela->CdsListaProd.empty()) tela->TimerItensTimer();
    tela->TimerItens->stop();
    const int id = m.quendor->CdsPedidos.FieldByName("ID").AsInteger();
    m.dialogs->Clear();
    m.dialogs->AcknowledgeMessages();
    tela->ActCancelarCupomExecute();
    EXPECT_EQ("S", P(id, "cancelado"));
    EXPECT_EQ("1", P(id, "idusuariocanc"));
    EXPECT_EQ("", P(id, "chave_nfe"));
    EXPECT_EQ(0, Eventos());
    EXPECT_FALSE(Mostrou("use a opção de NFCe"));
    EXPECT_TRUE(m.quendor->CdsPedidos.IsEmpty());
    EXPECT_EQ("Caixa Livre", tela->PnInforma->text().toStdString());
}

// With TXT_AUTOMATICO, the DAV list comes back by itself after F5 cancels an order on the screen
// or an issued NFC-e, as after a sale.
TEST_F(CancelaNFCe, CancelamentoSegueParaOProximoDAV) {
    PAF().gDAVPV = true;
    PAF().gRestaurante = false;
    int listas = 0;
    const auto F5 = [&] {
        postest::QuandoAbrir<TFrmCupomDAVPV>([&listas](TFrmCupomDAVPV& j) {
            ++listas;
            j.ActEncerrar->trigger();
        });
        PAF().gTXTAutomatico = true;
        QKeyEvent f5(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
        QApplication::sendEvent(tela->EdtProduto, &f5);
        PAF().gTXTAutomatico = false;
    };
    for (const char* c : {"2X4", "3"}) tela->EnfileiraCodigo(c, false);
    while (!tela->CdsListaProd.empty()) tela->TimerItensTimer();
    tela->TimerItens->stop();
    m.dialogs->Clear();
    m.dialogs->AcknowledgeMessages();
    F5();
    EXPECT_EQ(listas, 1);

    const int id = VendeEFecha();
    listas = 0;
    m.dialogs->Clear();
    m.dialogs->AcknowledgeMessages();
    m.dialogs->Answer(ui::mrYes);
    postest::QuandoAbrir<TFrmNFCeEmitida>([](TFrmNFCeEmitida& lista) { lista.Escolhe(); });
    F5();
    EXPECT_EQ("S", P(id, "cancelado")) << testing::PrintToString(m.dialogs->Texts());
    EXPECT_EQ(listas, 1);
}

}  // namespace
