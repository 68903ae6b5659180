// Restaurant tables over the non-fiscal stand-in printer on a pseudo-terminal:
// tables opened, an item moved from one to another, the conference, a table
// closed into an order and issued from the sale screen for the consumer
// identified, the tables left open issued at the turn of the day, and the
// consumer identification window.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QTableView>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "ecf/BrioECF.h"
#include "platform/rtl/Files.h"
#include "pos/uFrmEmiCupom.h"
#include "pos/uFrmFechaMesa.h"
#include "pos/uFrmFecharCupom.h"
#include "pos/uFrmIdenticaCliente.h"
#include "sim/PtyPeer.h"
#include "tests/pos/JanelaModal.h"
#include "tests/pos/PosTeste.h"
#include "tests/support/ImpressoraPty.h"
#include "tests/support/TextoImpresso.h"

namespace {

using testsupport::EmOrdem;

class Mesa : public testing::Test {
protected:
    void SetUp() override {
        m.dialogs->AcknowledgeMessages();
        postest::GravaNaoFiscal(m, peer.SlavePath());
        {
            ini::TIniFile ini(paf::ArquivoArqVerifica());
            ini.WriteBool("GERAL", "RESTAURANTE", true);
        }
        m.Exec("insert into ncm (codigo, excecao, aliq_nacional, aliq_estadual, aliq_municipal) "
               "values ('22011000', 0, 10, 18, 0)");
        m.Exec("insert into ncm (codigo, excecao, aliq_nacional, aliq_estadual, aliq_municipal) "
               "values ('27101932', 0, 10, 18, 0)");
        postest::AbreCaixa(m);
        ASSERT_TRUE(postest::AtivaImpressora(m));
        PAF().CapturaDadosECF();
        m.brio->BrioECF1->ProgramaAliquota(18, 'T');
        for (std::string fpg : {"DINHEIRO", "CARTAO"}) m.brio->BrioECF1->ProgramaFormaPagamento(fpg);
        Impresso();
        DataDocumentoECF = DataAtual();
        HoraDocumentoECF = rtl::Now();
        ClienteCupom = TClienteCupom{};
    }
    paf::TFuncoesPAF& PAF() { return *m.quendor->PAFECF; }
    std::string V(const std::string& sql) { return m.Valor(sql); }

    struct TItem {
        int produto;
        const char* descricao;
        double quant, preco;
        bool cancelado = false;
    };
    // A table opened as the waiters' terminals open one, through the module's
    // data sets, dated some days ago; its value is the total of the items not
    // cancelled. Returns the open table's id.
    int AbreMesa(const std::string& numero, const std::vector<TItem>& itens, int diasAtras = 0) {
        TDmQuendor& q = *m.quendor;
        q.Dados_MesasAbertas(0);
        q.CdsMesasAbertas.Append();
        q.CdsMesasAbertas.FieldByName("ID_MESA").SetAsInteger(std::stoi(numero));
        q.CdsMesasAbertas.FieldByName("NUMERO_MESA").SetAsString(numero);
        double valor = 0;
        for (const TItem& i : itens)
            if (!i.cancelado) valor += i.quant * i.preco;
        q.CdsMesasAbertas.FieldByName("VALOR").SetAsFloat(valor);
        const int id = q.CdsMesasAbertas.FieldByName("ID").AsInteger();
        EXPECT_TRUE(GravaDataSet(q.CdsMesasAbertas));
        q.Dados_MesasItens(id);
        for (const TItem& i : itens) {
            q.CdsMesasItens.Append();
            q.CdsMesasItens.FieldByName("ID_PRODUTO").SetAsInteger(i.produto);
            q.CdsMesasItens.FieldByName("DESCRICAO").SetAsString(i.descricao);
            q.CdsMesasItens.FieldByName("QUANT").SetAsFloat(i.quant);
            q.CdsMesasItens.FieldByName("PRECO_UNIT").SetAsFloat(i.preco);
            q.CdsMesasItens.FieldByName("PRECO_TOTAL").SetAsFloat(i.quant * i.preco);
            if (i.cancelado) q.CdsMesasItens.FieldByName("CANCELADO").SetAsString("S");
            EXPECT_TRUE(GravaDataSet(q.CdsMesasItens));
        }
        if (diasAtras > 0)
            m.Exec("update mesas_abertas set data = current_date - " + std::to_string(diasAtras) +
                   " where id = " + std::to_string(id));
        return id;
    }
    int Item(int mesa, int produto) {
        return std::stoi(V("select id from mesas_itens where id_mesa = " + std::to_string(mesa) +
                           " and id_produto = " + std::to_string(produto)));
    }
    // What the printer printed since the last call.
    std::string Impresso() { return testsupport::Impresso(peer, vistos); }
    // The row of the table window's grid that shows the table number.
    static int Linha(TFrmFechaMesa& janela, const std::string& numero) {
        const QAbstractItemModel* modelo = janela.GridMesas->model();
        const int coluna = DmQuendor->CdsMesasAbertas.FieldByName("NUMERO_MESA").Index();
        for (int r = 0; r < modelo->rowCount(); ++r)
            if (modelo->index(r, coluna).data().toString().trimmed().toStdString() == numero) return r;
        return -1;
    }
    bool Mostrou(const std::string& texto) {
        for (const auto& t : m.dialogs->Texts())
            if (t == texto) return true;
        return false;
    }

    sim::TPtyPeer peer;
    postest::Modulos m;
    size_t vistos = 0;
};

// Two tables, a drink moved from one to the other, the conference and the
// closing of the second in the table window, its order issued as the coupon
// of the consumer identified; the reports of the moves and of the tables
// still open.
TEST_F(Mesa, TransferenciaConferenciaFechamentoECupomComOCPFDoConsumidor) {
    const int m10 = AbreMesa("10", {{3, "OLEO LUBRIFICANTE 20W50 1L", 1, 29.9}, {4, "AGUA MINERAL 500ML", 2, 2.5}});
    const int m12 = AbreMesa("12", {{4, "AGUA MINERAL 500ML", 1, 2.5}});
    const int agua10 = Item(m10, 4);
    ASSERT_TRUE(m.quendor->TransfereItemMesa(agua10, m12));
    EXPECT_EQ(V("select valor from mesas_abertas where id = " + std::to_string(m10)), "29,9");
    EXPECT_EQ(V("select valor from mesas_abertas where id = " + std::to_string(m12)), "7,5");
    EXPECT_EQ(V("select id_mesa || '/' || id_mesa_origem || '/' || numero_mesa_orig from mesas_itens where id = " +
                std::to_string(agua10)),
              std::to_string(m12) + "/" + std::to_string(m10) + "/10");

    PAF().MesasTransferidas();
    // The stand-in prints 48 columns to the line.
    EXPECT_TRUE(EmOrdem(Impresso(), {"TRANSFERENCIAS ENTRE MESAS\n", "\n",
                                     "Orig.: 10 Dest.: 12 Prod.: AGUA MINERAL 500ML Qt\n", "de: 2,000 Valor: 5,00"}));

    int pedido = 0;
    std::string cooConferencia;
    {
        TFrmFechaMesa janela;
        janela.FormShow();
        ASSERT_EQ(janela.GridMesas->model()->rowCount(), 2);
        const int linha = Linha(janela, "12");
        ASSERT_GE(linha, 0);
        janela.GridMesas->selectRow(linha);
        EXPECT_EQ(m.quendor->CdsMesasItens.RecordCount(), 2);  // the items follow the row
        EXPECT_EQ(m.quendor->CdsMesasItens.FieldByName("TRANSFERIDA").AsString(), "Mesa Transf. 10");
        m.quendor->CdsMesasItens.Last();
        EXPECT_EQ(m.quendor->CdsMesasItens.FieldByName("TRANSFERIDA").AsString(), "");
        janela.ActConferirExecute();
        const std::string conferencia = Impresso();
        EXPECT_TRUE(EmOrdem(conferencia, {"* * * Conferencia de Mesa * * *", "Mesa No.: 12\n", "Codigo   Descricao\n",
                                          "00004 - AGUA MINERAL 500ML\n", "2,000   x   2,500   =   5,000\n",
                                          "Produto 00004 - Transf.da mesa: 10\n", "00004 - AGUA MINERAL 500ML\n",
                                          "1,000   x   2,500   =   2,500\n", "Total da Mesa: 7,50\n",
                                          "AGUARDE A EMISS"}))
            << conferencia;
        EXPECT_EQ(V("select cer_conferencia from mesas_abertas where id = " + std::to_string(m12)), "1");
        cooConferencia = V("select coo from mesas_abertas where id = " + std::to_string(m12));
        EXPECT_EQ(cooConferencia, std::to_string(std::stoi(m.brio->BrioECF1->NumCupom())));
        if (const char* pasta = std::getenv("QUENDOR_CAPTURA")) {  // a look at the window as shown
            janela.show();
            janela.grab().save(QString::fromStdString(std::string(pasta) + "/fecha_mesa.png"));
        }
        janela.GridMesas->selectRow(Linha(janela, "12"));
        janela.ActFecharExecute();
        pedido = janela.sIDPedido;
        ASSERT_GT(pedido, 0) << testing::PrintToString(m.dialogs->Texts());
        EXPECT_EQ(janela.ModalResult(), ui::mrOk);
        EXPECT_EQ(V("select id_mesa || '/' || cer || '/' || coo_conf_mesa || '/' || cast(valor_total as numeric(9, 2)) from pedido where id = " +
                    std::to_string(pedido)),
                  std::to_string(m12) + "/1/" + cooConferencia + "/7.50");
    }
    EXPECT_EQ(V("select count(*) from pedido_itens where idpedido = " + std::to_string(pedido)), "2");

    // The sale screen issues the order: the consumer is identified by the CPF typed in.
    TFrmEmiCupom tela;
    tela.PausaEntreItens = 0;
    tela.FormShow(nullptr);
    tela.TimerItens->stop();
    tela.IdentificacaoCliente = [] { return TFrmIdenticaCliente::Executa(); };
    postest::QuandoAbrir<TFrmIdenticaCliente>([](TFrmIdenticaCliente& j) {
        j.EdtNome->setText("JOAO DA MESA");
        j.EdtCPF->setText("529.982.247-25");
        j.ActConfirmarExecute();
    });
    TDmQuendor& q = *m.quendor;
    q.Dados_Pedido(pedido, 0);
    q.Dados_PedidoItens(pedido);
    tela.sMesa = true;
    tela.ActIncluirCupomExecute();
    ASSERT_EQ(m.brio->BrioECF1->Estado(), ecf::estVenda) << testing::PrintToString(m.dialogs->Texts());
    EXPECT_EQ(ClienteCupom.CPF, "52998224725");
    q.Dados_PedidoItens(pedido);
    for (q.CdsPedidoItens.First(); !q.CdsPedidoItens.Eof(); q.CdsPedidoItens.Next()) {
        m.produtos->Dados_Produto(q.CdsPedidoItens.FieldByName("IDPRODUTO").AsInteger());
        ASSERT_TRUE(q.RegistraItemECF(q.CdsPedidoItens.FieldByName("QUANTIDADE").AsString()));
    }
    tela.MostraFechamento = [](TFrmFecharCupom& f) {
        f.FormShow(nullptr);
        f.PerguntaValor = [](const std::string&, double& x) {
            x = 10;
            return true;
        };
        f.IncluiForma(0);
        if (!f.sOK) f.ActConfirmarExecute();
        return f.sOK;
    };
    tela.ActFechamentoCupomExecute();
    const std::string cupom = Impresso();
    // The closing lines name the conference (48 columns to the line).
    EXPECT_TRUE(EmOrdem(cupom, {"CPF/CNPJ consumidor: 52998224725", "AGUA MINERAL", "AGUA MINERAL",
                                "TOTAL  R$           7,50", "ECF: 001 - Conferencia de Mesa - CER no 0001 - C\nOO no " +
                                                               ZerosEsquerda(cooConferencia, 6) + "\n"}))
        << cupom;
    EXPECT_EQ(V("select confirmada || '/' || cnpjcpf || '/' || cliente from pedido where id = " + std::to_string(pedido)),
              "S/52998224725/JOAO DA MESA");
    EXPECT_EQ(V("select status from mesas_abertas where id = " + std::to_string(m12)), "3");

    // At the turn of the day only the tables opened two days ago or before are issued;
    // the one still open is reported.
    EXPECT_FALSE(q.LocalizaEmiteMesaAberta(DataAtual() - 2));
    const std::string abertas = Impresso();
    EXPECT_TRUE(EmOrdem(abertas, {"MESAS ABERTAS\n", "\n", "Numero: 10 Data: " + rtl::FormatDateTime("dd/mm/yyyy", DataAtual()) +
                                                               " Hora: "}))
        << abertas;
    EXPECT_EQ(abertas.find("Numero: 12"), std::string::npos);
    EXPECT_EQ(V("select status from mesas_abertas where id = " + std::to_string(m10)), "0");
    PAF().MesasTransferidas();  // the moved item's table is closed: nothing to report
    EXPECT_EQ(Impresso(), "");
}

// The tables left open since the limit each become a coupon paid in cash,
// whose closing lines say whether a conference was printed; a table with
// nothing to charge gets its coupon cancelled.
TEST_F(Mesa, AsDeixadasAbertasViramCuponsEAVaziaECancelada) {
    const int semConferencia =
        AbreMesa("20", {{4, "AGUA MINERAL 500ML", 2, 2.5}, {3, "OLEO", 1, 29.9, true}}, 3);
    const int conferida = AbreMesa("21", {{3, "OLEO", 1, 29.9}}, 2);
    m.Exec("update mesas_abertas set cer_conferencia = 3, coo = 45 where id = " + std::to_string(conferida));
    const int vazia = AbreMesa("22", {{4, "AGUA MINERAL 500ML", 1, 2.5, true}}, 5);
    const int hoje = AbreMesa("23", {{4, "AGUA MINERAL 500ML", 1, 2.5}});

    EXPECT_FALSE(m.quendor->LocalizaEmiteMesaAberta(DataAtual() - 2));
    const std::string impresso = Impresso();
    // The stand-in prints 48 columns to the line and without accents.
    EXPECT_TRUE(EmOrdem(impresso, {"AGUA MINERAL", "OLEO", "CANCELADO ITEM: 002", "TOTAL  R$           5,00",
                                   "DINHEIRO                                    5,00",
                                   "Consumo da Mesa 20 - SEM EMISSAO DE CONFERENCIA \nDE MESA\n",
                                   "Val Aprox trib. Fed. R$0,50 Est. R$0,90\nMun. R$0,00 Fonte IBPT"}))
        << impresso;
    EXPECT_TRUE(EmOrdem(impresso, {"ECF: 001 - Conferencia de Mesa - CER no 0003 - C\nOO no 000045\n",
                                   "Val Aprox trib. Fed. R$2,99"}));
    EXPECT_TRUE(EmOrdem(impresso, {"CANCELADO ITEM: 001", "TOTAL  R$           0,00", "*** CUPOM CANCELADO ***"}));
    EXPECT_TRUE(EmOrdem(impresso, {"MESAS ABERTAS\n", "Numero: 23 "}));
    auto pedido = [&](int mesa, const std::string& colunas) {
        return V("select " + colunas + " from pedido where id_mesa = " + std::to_string(mesa));
    };
    EXPECT_EQ(pedido(semConferencia, "confirmada || cancelado || cast(valor_total as numeric(9, 2))"), "SN5.00");
    // 10 % of 5.00: the cancelled oil owes no tax.
    EXPECT_EQ(pedido(semConferencia, "cast(valor_carga_trib as numeric(9, 2)) || '/' || cast(val_carga_est as numeric(9, 2))"),
              "0.50/0.90");
    EXPECT_NE(pedido(semConferencia, "coo"), "0");
    EXPECT_EQ(V("select sum(p.valor) from pedido_formapag p join pedido o on o.id = p.idpedido where o.id_mesa = " +
                std::to_string(semConferencia)),
              "5");
    EXPECT_EQ(V("select i.cancelado from pedido_itens i join pedido o on o.id = i.idpedido where o.id_mesa = " +
                std::to_string(semConferencia) + " and i.idproduto = 3"),
              "S");
    EXPECT_EQ(pedido(conferida, "confirmada || cer || coo_conf_mesa"), "S345");
    EXPECT_EQ(pedido(vazia, "cancelado || confirmada"), "SN");
    EXPECT_EQ(V("select list(status, ',') from (select status from mesas_abertas where id in (" +
                std::to_string(semConferencia) + "," + std::to_string(conferida) + "," + std::to_string(vazia) + "," +
                std::to_string(hoje) + ") order by id)"),
              "3,3,2,0");
    EXPECT_EQ(m.brio->BrioECF1->Estado(), ecf::estLivre);
}

// The conference with a cancelled item and a moved one, on the fiscal printer
// and as raw text on the receipt printer; a table that does not exist gets no
// conference and no order; an order that cannot be made leaves nothing.
TEST_F(Mesa, ConferenciaNosDoisModosEMesaInexistente) {
    const int m30 = AbreMesa("30", {{4, "AGUA MINERAL 500ML", 1, 2.5}, {3, "OLEO LUBRIFICANTE", 1, 29.9, true}});
    const int m31 = AbreMesa("31", {{4, "SUCO DE LARANJA NATURAL COM GELO E ACUCAR", 1, 6}});
    ASSERT_TRUE(m.quendor->TransfereItemMesa(Item(m31, 4), m30));
    const std::vector<std::string> corpo = {
        "Mesa No.: 30\n",
        "----------------------------------------\n",
        "Codigo   Descricao\n",
        "Quant.  x  Preco    =     Total\n",
        "----------------------------------------\n",
        "00004 - AGUA MINERAL 500ML\n",
        "1,000   x   2,500   =   2,500\n",
        "00003 - OLEO LUBRIFICANTE\n",
        "1,000   x   29,900   =   29,900\n",
        "Produto 00003 - Cancelado\n",
        "00004 - SUCO DE LARANJA NATURAL COM GELO\n",  // 32 characters of the description
        "1,000   x   6,000   =   6,000\n",
        "Produto 00004 - Transf.da mesa: 31\n",
        "----------------------------------------\n",
        "Total da Mesa: 8,50\n",
        "----------------------------------------\n",
    };
    m.quendor->EmitirConferenciaMesa(m30);
    const std::string fiscal = Impresso();
    EXPECT_TRUE(EmOrdem(fiscal, corpo)) << fiscal;
    EXPECT_EQ(PAF().sContaCER, 1);

    const std::string arquivo = m.pasta.File("conferencia.prn");
    PAF().gImpressoraNFCe = arquivo;
    m.quendor->EmitirConferenciaMesaNFCe(m30);
    const std::string bruto = rtl::ReadFileBytes(arquivo);
    ASSERT_FALSE(bruto.empty());
    EXPECT_EQ(bruto.substr(0, 2), "\x1b@");
    EXPECT_EQ(bruto.back(), '\x0c');
    const std::string texto = testsupport::ComoTexto(bruto);
    EXPECT_TRUE(EmOrdem(texto, {"* * * Conferencia de Mesa * * *      \nData: " +
                                rtl::FormatDateTime("dd/mm/yyyy", DataAtual()) + " - Hora: "}));
    EXPECT_TRUE(EmOrdem(texto, corpo)) << texto;
    EXPECT_EQ(PAF().sContaCER, 1);  // no CER on the receipt printer
    EXPECT_EQ(Impresso(), "");

    m.quendor->EmitirConferenciaMesa(999);
    EXPECT_EQ(Impresso(), "");
    EXPECT_EQ(m.quendor->RegistraFechamentoMesa(999), 0);

    // A product the register no longer has: the order made so far goes away again.
    m.Exec("update mesas_itens set id_produto = 777 where id_mesa = " + std::to_string(m30) + " and id_produto = 3");
    EXPECT_THROW(m.quendor->RegistraFechamentoMesa(m30), std::exception);
    EXPECT_EQ(V("select count(*) from pedido"), "0");
    EXPECT_EQ(V("select count(*) from pedido_itens"), "0");
    EXPECT_EQ(V("select status from mesas_abertas where id = " + std::to_string(m30)), "0");
}

TEST_F(Mesa, TransferenciaRecusadaNaoMexeEmNada) {
    const int a = AbreMesa("40", {{4, "AGUA MINERAL 500ML", 1, 2.5}});
    const int b = AbreMesa("41", {{3, "OLEO", 1, 29.9}});
    m.Exec("update mesas_abertas set status = 3 where id = " + std::to_string(b));
    struct Caso {
        int item, destino;
        const char* mensagem;
    } casos[] = {
        {Item(a, 4), b, "A mesa de destino não está aberta!"},
        {Item(a, 4), a, "O item já está nesta mesa!"},
        {Item(b, 3), a, "O item não pertence a uma mesa aberta!"},
        {999, a, "O item não pertence a uma mesa aberta!"},
    };
    for (const Caso& c : casos) {
        EXPECT_FALSE(m.quendor->TransfereItemMesa(c.item, c.destino));
        EXPECT_EQ(m.dialogs->Last().text, c.mensagem);
    }
    EXPECT_EQ(V("select list(id_mesa || ':' || coalesce(id_mesa_origem, 0)) from mesas_itens"),
              std::to_string(a) + ":0," + std::to_string(b) + ":0");
    EXPECT_EQ(V("select list(cast(valor as numeric(9, 2))) from mesas_abertas"), "2.50,29.90");
}

TEST_F(Mesa, JanelaSemMesaOuSemItensNaoConfereNemFecha) {
    TFrmFechaMesa vazia;
    vazia.FormShow();
    vazia.ActConferirExecute();
    EXPECT_EQ(m.dialogs->Last().text, "Não itens para conferencia!!!");
    vazia.ActFecharExecute();
    EXPECT_EQ(m.dialogs->Last().text, "Não itens para conferencia!!!");
    EXPECT_EQ(vazia.sIDPedido, 0);

    AbreMesa("50", {});
    TFrmFechaMesa janela;
    janela.FormShow();
    ASSERT_EQ(janela.GridMesas->model()->rowCount(), 1);
    janela.ActConferirExecute();
    janela.ActFecharExecute();
    EXPECT_EQ(m.dialogs->Texts().size(), 4u);
    EXPECT_EQ(janela.sIDPedido, 0);
    EXPECT_EQ(V("select count(*) from pedido"), "0");
    EXPECT_EQ(Impresso(), "");
}

// ---------------------------------------------------------------- the consumer identification

class Identifica : public Mesa {};

TEST_F(Identifica, DocumentoAoSairDaCaixa) {
    TFrmIdenticaCliente janela;
    janela.FormShow();
    struct Caso {
        int emissor;
        const char* digitado;
        bool valido;
        const char* fica;
    } casos[] = {
        {0, "529.982.247-25", true, "52998224725"}, {0, "52998224720", false, "52998224720"},
        {0, "11.444.777/0001-61", true, "11444777000161"}, {0, "123", false, "123"},
        {0, "", false, ""}, {1, "", true, ""},
    };
    for (const Caso& c : casos) {
        TipoEmissor = c.emissor;
        m.dialogs->Clear();
        m.dialogs->AcknowledgeMessages();
        janela.EdtCPF->setText(QString::fromUtf8(c.digitado));
        EXPECT_EQ(janela.EdtCPFExit(), c.valido) << c.digitado;
        EXPECT_EQ(janela.EdtCPF->text().toStdString(), c.fica);
        EXPECT_EQ(m.dialogs->Calls().size(), c.valido ? 0u : 1u) << c.digitado;
        if (!c.valido) {
            EXPECT_EQ(m.dialogs->Last().text, "O Documento informado é inválido. Verifique!!!");
        }
    }
    TipoEmissor = 0;
}

TEST_F(Identifica, ConsumidorPadraoEscolhidoECancelado) {
    TFrmIdenticaCliente janela;
    janela.FormShow();
    // The default customer's CPF "11111111111": empty name and CPF boxes.
    EXPECT_EQ(janela.IDCLiente, 1);
    EXPECT_EQ(janela.EdtNome->text().toStdString(), "");
    EXPECT_EQ(janela.EdtCPF->text().toStdString(), "");
    EXPECT_EQ(janela.EdtEndereco->text().toStdString(), "AV. BRASIL");
    EXPECT_EQ(janela.CbxUF->currentText().toStdString(), "SP");
    if (const char* pasta = std::getenv("QUENDOR_CAPTURA")) {  // a look at the window as shown
        janela.show();
        janela.grab().save(QString::fromStdString(std::string(pasta) + "/identifica_cliente.png"));
    }
    // A contact chosen from the register fills the boxes; plate and odometer stay.
    janela.EdtPlaca->setText("ABC1D23");
    janela.SelecionaCliente = [] { return 2; };
    janela.ActSelecionarExecute();
    EXPECT_EQ(janela.IDCLiente, 2);
    EXPECT_EQ(janela.EdtNome->text().toStdString(), "MARIA APARECIDA SOUZA");
    EXPECT_EQ(janela.EdtCPF->text().toStdString(), "52998224725");
    EXPECT_EQ(janela.EdtPlaca->text().toStdString(), "ABC1D23");
    // Cancelling gives the default customer back.
    janela.ActCancelarExecute();
    EXPECT_FALSE(janela.sOK);
    EXPECT_EQ(ClienteCupom.ID, 1);
    EXPECT_EQ(ClienteCupom.Cliente, "CONSUMIDOR FINAL");

    // Confirmed empty in coupon mode: the default customer.
    TFrmIdenticaCliente outra;
    outra.FormShow();
    ClienteCupom.Cliente = "outro";
    outra.ActConfirmarExecute();
    EXPECT_TRUE(outra.sOK);
    EXPECT_EQ(ClienteCupom.Cliente, "CONSUMIDOR FINAL");
    EXPECT_EQ(ClienteCupom.CPF, "11111111111");
}

TEST_F(Identifica, ConfirmacaoPorModo) {
    // NFC-e mode: a CNPJ passes the box but only a CPF identifies the consumer.
    TipoEmissor = 1;
    {
        TFrmIdenticaCliente janela;
        janela.FormShow();
        janela.EdtNome->setText("EMPRESA");
        janela.EdtCPF->setText("11444777000161");
        janela.ActConfirmarExecute();
        EXPECT_FALSE(janela.sOK);
        EXPECT_EQ(m.dialogs->Last().text, "O CPF informado é inválido!");
        janela.EdtCPF->setText("52998224725");
        janela.EdtPlaca->setText("abc1d23");
        janela.ActConfirmarExecute();
        EXPECT_TRUE(janela.sOK);
        EXPECT_EQ(ClienteCupom.CPF, "52998224725");
        EXPECT_EQ(ClienteCupom.Cliente, "EMPRESA");
        EXPECT_EQ(ClienteCupom.ID, 1);
        EXPECT_EQ(ClienteCupom.UF, "SP");
    }
    TipoEmissor = 0;
    // Coupon mode: a wrong document typed and confirmed at once is refused as on leaving the box.
    {
        TFrmIdenticaCliente janela;
        janela.FormShow();
        janela.EdtNome->setText("JOSE");
        janela.EdtCPF->setText("52998224720");
        janela.ActConfirmarExecute();
        EXPECT_FALSE(janela.sOK);
        EXPECT_EQ(m.dialogs->Last().text, "O Documento informado é inválido. Verifique!!!");
    }
    // No default customer configured: the register is offered at once.
    m.Exec("update config set cliente_padrao = 0");
    m.quendor->Dados_Config(1);
    TFrmIdenticaCliente janela;
    janela.FormShow();
    bool perguntou = false;
    janela.SelecionaCliente = [&] {
        perguntou = true;
        return 0;
    };
    janela.ActConfirmarExecute();
    EXPECT_TRUE(perguntou);
    EXPECT_FALSE(janela.sOK);
    EXPECT_EQ(m.dialogs->Last().text, "É necessário selecionar o cliente padrão!");
}

}  // namespace
