// The sale in coupon mode through the sale screen, the payment window and the
// closing, over the non-fiscal stand-in printer on a pseudo-terminal and a
// fresh data base: item entry and its refusals, the closing with its
// bookkeeping, the retry of refused payments, item and coupon cancelling.
#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QKeyEvent>
#include <QPalette>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QPlainTextEdit>
#include <chrono>
#include <thread>

#include "ecf/BrioECF.h"
#include "ecf/BrioECFNaoFiscal.h"
#include "platform/ui/EntradaRoteiro.h"
#include "pos/uFrmEmiCupom.h"
#include "pos/uFrmFecharCupom.h"
#include "pos/uFrmRegistraDescAcres.h"
#include "sim/PtyPeer.h"
#include "sim/TefSim.h"
#include "tests/pos/JanelaModal.h"
#include "tests/pos/PosTeste.h"
#include "tests/support/ImpressoraPty.h"
#include "tests/support/TextoImpresso.h"
#include "tests/support/caixa/TelaDeVenda.h"

namespace {

// The stand-in printer refusing one payment command of the coupon, once
// (the count starts at 1 with each subtotal).
class NaoFiscalQueRecusa : public ecf::TBrioECFNaoFiscal {
public:
    using TBrioECFNaoFiscal::TBrioECFNaoFiscal;
    static inline int recusar = 0;
    void SubtotalizaCupom(double desconto, const std::string& mensagem) override {
        ++subtotais;
        pagamentos = 0;
        TBrioECFNaoFiscal::SubtotalizaCupom(desconto, mensagem);
    }
    void EfetuaPagamento(const std::string& cod, double valor, const std::string& obs, bool vinculado,
                         int meio) override {
        if (++pagamentos == recusar) {
            recusar = 0;
            throw ecf::EBrioECFErro("Comando não executado");
        }
        TBrioECFNaoFiscal::EfetuaPagamento(cod, valor, obs, vinculado, meio);
    }
    static inline int subtotais = 0;
    int pagamentos = 0;
};

class Venda : public testing::Test {
protected:
    void SetUp() override {
        m.dialogs->AcknowledgeMessages();
        postest::GravaNaoFiscal(m, peer.SlavePath(), Modelo());
        {
            ini::TIniFile ini(paf::ArquivoArqVerifica());
            ini.WriteString("BALANCA", "DIGITOVERIFICADOR", "2");
            ini.WriteInteger("BALANCA", "NUMDIGITOSCODIGO", 5);
        }
        // Prices that make the worked sale total 50.00; a product by id and one weighed.
        m.Exec("update produtos set preco_venda = 10, preco_compra = 5 where id = 3");
        const char* colunas = "insert into produtos (ID, DESCRICAO, EAN13, UNIDADE, QUANT_CAIXA, ALIQUOTA_ICMS, ESTOQUE, PRECO_COMPRA, PRECO_VENDA, TIPOPROD, ATIVO, TIPO_PRODUTO, MARGEM_LUCRO, CONTROLAR_ESTOQUE, TRIBUTACAO, FRACIONADO, CODIGO_NCM, EDITA_DESC_PED, COMBUSTIVEL, IPPT, IAT, SINCRONIZADO, CST_INTERNO, CFOP_INTERNO, CSOSN_INTERNO, BENS_CONSUMO, PROD_COMPONENTE, PESAVEL, CST_PIS, CST_COFINS) values ";
        m.Exec(std::string(colunas) + "(57, 'QUEIJO MINAS', '7890000000057', 'KG', 1, 18, 100, 5, 15, 0, 'T', 0, 30, "
               "'S', 2, 'S', '04069090', 'N', 'N', 'T', 'A', 'N', '000', '5102', '102', 'N', 'N', 'S', '01', '01')");
        m.Exec(std::string(colunas) + "(1234, 'PICANHA', '0000000001234', 'KG', 1, 18, 100, 10, 25, 0, 'T', 0, 30, "
               "'S', 2, 'S', '02013000', 'N', 'N', 'T', 'A', 'N', '000', '5102', '102', 'N', 'N', 'S', '01', '01')");
        m.Exec("insert into ncm (codigo, excecao, aliq_nacional, aliq_estadual, aliq_municipal) "
               "values ('27101932', 0, 10, 18, 0)");
        m.Exec("insert into estoque (id, idempresa, idprodutO, quantidade) values (57, 1, 57, 100)");
        m.Exec("insert into estoque (id, idempresa, idproduto, quantidade) values (1234, 1, 1234, 100)");
        postest::AbreCaixa(m);
        ASSERT_TRUE(postest::AtivaImpressora(m));
        PAF().CapturaDadosECF();
        m.brio->BrioECF1->ProgramaAliquota(18, 'T');
        for (std::string fpg : {"DINHEIRO", "CARTAO", "CHEQUE"}) m.brio->BrioECF1->ProgramaFormaPagamento(fpg);
        Impresso();
        DataDocumentoECF = DataAtual();
        HoraDocumentoECF = rtl::Now();
        tela = testsupport::NovaTelaDeVenda(1);
    }
    void TearDown() override { tela.reset(); }
    virtual int Modelo() { return ecf::ecfNaoFiscal; }

    paf::TFuncoesPAF& PAF() { return *m.quendor->PAFECF; }
    // What the printer printed since the last call.
    std::string Impresso() { return testsupport::Impresso(peer, vistos); }
    // Types the codes and works the queue until it is empty.
    void Vende(const std::vector<std::string>& codigos) {
        for (const auto& c : codigos) tela->EnfileiraCodigo(c, false);
        while (!tela->CdsListaProd.empty()) tela->TimerItensTimer();
        tela->TimerItens->stop();
    }
    // The payment window: each (kind, value) is added as the operator would.
    void Paga(std::vector<std::pair<int, double>> linhas) {
        tela->MostraFechamento = [linhas](TFrmFecharCupom& f) {
            f.FormShow(nullptr);
            for (const auto& [tipo, valor] : linhas) {
                const double v = valor;
                f.PerguntaValor = [v](const std::string&, double& x) {
                    x = v;
                    return true;
                };
                f.IncluiForma(tipo);
                if (f.sOK) break;
            }
            if (!f.sOK) f.ActConfirmarExecute();
            return f.sOK;
        };
    }
    std::string V(const std::string& sql) { return m.Valor(sql); }
    ecf::TBrioECFEstado Estado() { return m.brio->BrioECF1->Estado(); }
    bool Mostrou(const std::string& texto) {
        for (const auto& t : m.dialogs->Texts())
            if (t == texto) return true;
        return false;
    }

    sim::TPtyPeer peer;
    postest::Modulos m;
    std::unique_ptr<TFrmEmiCupom> tela;
    size_t vistos = 0;
};

using testsupport::EmOrdem;

TEST_F(Venda, TresItensPagosEmDinheiroComTrocoFechamELancamTudo) {
    Vende({"3X7891234567895", "0,5X57", "2012340012508"});
    ASSERT_EQ(V("select count(*) from pedido_itens"), "3") << testing::PrintToString(m.dialogs->Texts());
    EXPECT_EQ(V("select quantidade from pedido_itens where idproduto = 1234"), "0,5");
    EXPECT_EQ(V("select quantidade from pedido_itens where idproduto = 57"), "0,5");
    EXPECT_EQ(tela->PnInforma->text().toStdString(), "Caixa Ocupado!");
    const std::string memo = tela->Memo->toPlainText().toStdString();
    EXPECT_TRUE(EmOrdem(memo, {"001  7891234567895  ÓLEO LUBRIFICANTE", "3,000  UN  10,00  30,00   T 18,00",
                               "003  0000000001234  PICANHA", "0,500  KG  25,00  12,50"}));
    // A change of the grand total alone waits in the settings file for the end of the coupon.
    auto gtDoArquivo = [] {
        ini::TMemIniFile ini(paf::ArquivoArqVerifica());
        return CodificaTexto(ini.ReadString("PAFECF", "GTECF", ""), paf::ChaveArqVerifica);
    };
    EXPECT_EQ(gtDoArquivo(), "30,00");  // the first item's rewrite brought the file's other keys
    Paga({{0, 100.0}});
    tela->ActFechamentoCupomExecute();
    EXPECT_EQ(gtDoArquivo(), "50,00");
    const std::string cupom = Impresso();
    EXPECT_TRUE(EmOrdem(cupom, {"OLEO LUBRIFICANTE", "QUEIJO MINAS", "PICANHA", "TOTAL  R$          50,00",
                                "DINHEIRO                                  100,00", "TROCO  R$          50,00",
                                // broken between the amounts, never inside one
                                "Val Aprox trib. Fed. R$3,00 Est. R$5,40\nMun. R$0,00 Fonte IBPT",
                                "Obrigado! Volte sempre!!!"}));
    const std::string coo = V("select coo from pedido");
    EXPECT_EQ(V("select confirmada from pedido"), "S");
    EXPECT_EQ(V("select valor_total from pedido"), "50");
    EXPECT_EQ(V("select valor_troco from pedido"), "50");
    EXPECT_EQ(V("select troco from pedido_formapag"), "50");
    EXPECT_EQ(V("select historico from caixa_mov where dc = 'C'"), "EMISSAO DE CUPOM FISCAL No: " + coo);
    EXPECT_EQ(V("select valor from caixa_mov where dc = 'C'"), "50");
    EXPECT_EQ(V("select valor from paf_registro_a2 where descricao = 'Dinheiro' and cod_tipo = 1"), "50");
    EXPECT_EQ(V("select quantidade from estoque where idproduto = 3"), "45");
    const int id = std::stoi(V("select id from pedido"));
    EXPECT_TRUE(m.quendor->VerificaMD5Registro(0, id, 0));
    EXPECT_TRUE(m.quendor->VerificaMD5Registro(10, std::stoi(V("select id from paf_registro_a2")), 0));
    EXPECT_EQ(tela->PnInforma->text().toStdString(), "Caixa Livre");
    // The change stays on the screen until the next sale begins.
    EXPECT_EQ(tela->LbTroco->text().toStdString(), "Valor do troco: R$50,00");
    // The next code typed and Enter.
    tela->EdtProduto->setText("57");
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(tela->EdtProduto, &enter);
    Vende({});
    EXPECT_EQ(tela->PnInforma->text().toStdString(), "Caixa Ocupado!");
    EXPECT_EQ(tela->LbTroco->text().toStdString(), "");
}

// Another session (the back office, another till) holding the product's stock row locked
// while the coupon closes: the sale is booked and confirmed with no box, its stock noted; the
// lock gone, the next sale moves both.
TEST_F(Venda, EstoquePresoPorOutraSessaoSaiNaVendaSeguinte) {
    auto outra = m.base.Connect();
    db::TTransactionDesc td;
    td.TransactionID = 77;
    outra->StartTransaction(td);
    outra->ExecuteDirect("update estoque set quantidade = quantidade where idproduto = 3");
    Vende({"3X7891234567895"});
    Paga({{0, 30.0}});
    tela->ActFechamentoCupomExecute();
    EXPECT_EQ(V("select confirmada from pedido"), "S");
    EXPECT_EQ(V("select count(*) from caixa_mov where dc = 'C'"), "1");
    EXPECT_EQ(V("select quantidade from estoque where idproduto = 3"), "48");
    EXPECT_EQ(V("select count(*) from estoque_pendente"), "1");
    for (const auto& t : m.dialogs->Texts()) EXPECT_EQ(t.find("estoque"), std::string::npos) << t;
    EXPECT_FALSE(ConexaoGlobal->InTransaction());
    ASSERT_TRUE(m.produtos->Dados_Produto(3));
    ASSERT_TRUE(m.produtos->Dados_Produto(4));
    outra->Commit(td);

    Vende({"7891234567895"});
    Paga({{0, 10.0}});
    tela->ActFechamentoCupomExecute();
    EXPECT_EQ(V("select count(*) from pedido where confirmada = 'S'"), "2");
    EXPECT_EQ(V("select quantidade from estoque where idproduto = 3"), "44");
    EXPECT_EQ(V("select estoque from produtos where id = 3"), "44");
    EXPECT_EQ(V("select count(*) from movimento_est where idproduto = 3"), "2");
    EXPECT_EQ(V("select count(*) from estoque_pendente"), "0");
}

TEST_F(Venda, TextoLongoNoPainelQuebraENaoAlargaATela) {
    tela->resize(1024, 700);
    tela->show();
    // The texts of the NFC-e steps and a long product, as the sale shows them.
    PAF().Painel = tela->PnInforma;
    PAF().ExibeMensagem(0, "Validando novamente a NFCe. Aguarde...");
    tela->PnProduto->setText("KIT TROCA DE ÓLEO COMPLETO COM FILTRO DE AR, FILTRO DE ÓLEO E ADITIVO 1L");
    tela->Panels[4]->setText(QString::fromUtf8("Emissão em contingência off-line da NFC-e (tpEmis 9) - pendentes de envio"));
    QApplication::processEvents();
    EXPECT_LE(tela->minimumSizeHint().width(), 1024);
    EXPECT_LE(tela->width(), 1024);
    EXPECT_EQ(tela->PnInforma->text().toStdString(), "Validando novamente a NFCe. Aguarde...");
    EXPECT_TRUE(tela->PnInforma->wordWrap());
    // The values column stays inside the window.
    EXPECT_LE(tela->EdtTotalCupom->mapTo(tela.get(), QPoint(tela->EdtTotalCupom->width(), 0)).x(), tela->width());
}

// The window destroyed with a code typed in its focused product box: the box losing its focus
// as the window goes runs nothing of the window (a write into the freed item queue before,
// seen under the asan preset), and the code is not sold.
TEST_F(Venda, JanelaDestruidaComCodigoDigitadoNaoRodaNadaDela) {
    tela->show();
    tela->activateWindow();
    tela->EdtProduto->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(tela->EdtProduto->hasFocus());
    tela->EdtProduto->setText("7891234567895");
    tela.reset();
    QApplication::processEvents();
    EXPECT_EQ(V("select count(*) from pedido_itens"), "0");
    EXPECT_TRUE(m.dialogs->Texts().empty()) << testing::PrintToString(m.dialogs->Texts());
}

TEST_F(Venda, EntradasRuinsSaoRecusadasEAFilaSegue) {
    m.Exec("update produtos set fracionado = 'N' where id = 3");
    struct Caso {
        std::string codigo, aviso;
    } casos[] = {
        {"X57", "Código informado de forma incorreta. Verifique!"},
        {"0X57", "A quantidade não pode ser zero ou negativa!"},
        {"-1X57", "A quantidade não pode ser zero ou negativa!"},
        {"abcX57", "Q quantidade informada para o produto é inválida!"},
        {"99999", "Produto não cadastrado!"},
        {"1,5X3", "Este produto não pode ser vendido com quantidade fracionada!"},
        {"1", "Não é permitido vender combustível desta forma!"},
    };
    Vende({"2X3"});  // the coupon is open
    for (const Caso& c : casos) {
        m.dialogs->Clear();
        m.dialogs->AcknowledgeMessages();
        Vende({c.codigo, "57"});
        EXPECT_TRUE(Mostrou(c.aviso)) << c.codigo;
    }
    EXPECT_EQ(V("select count(*) from pedido_itens"), std::to_string(1 + std::size(casos)));
    EXPECT_EQ(V("select count(*) from pedido_itens where idproduto = 57"), std::to_string(std::size(casos)));
    // An empty code.
    m.dialogs->Clear();
    m.dialogs->AcknowledgeMessages();
    tela->EnfileiraCodigo("  ", false);
    tela->TimerItensTimer();
    EXPECT_TRUE(Mostrou("É necessário informar o código do produto!!!"));
    EXPECT_TRUE(tela->CdsListaProd.empty());
    // Fuel queued by the dispensing import is not refused for being fuel.
    m.dialogs->Clear();
    m.dialogs->AcknowledgeMessages();
    tela->EnfileiraCodigo("1", true);
    tela->TimerItensTimer();
    EXPECT_FALSE(Mostrou("Não é permitido vender combustível desta forma!"));
}

TEST_F(Venda, FalhaDoBancoNoItemApareceAoOperadorEAFilaSegue) {
    Vende({"3"});
    // The product's tax row cannot be read: the item is not booked, the operator is told why (not
    // left wondering where the item went), and the next code in the queue still goes through.
    m.Exec("alter table ncm add falha computed by (1 / 0)");
    m.Exec("update ncm set aliq_nacional = aliq_nacional");  // changed meanwhile: the item reads it again
    m.dialogs->Clear();
    m.dialogs->AcknowledgeMessages();
    tela->EnfileiraCodigo("3", false);
    tela->TimerItensTimer();
    tela->TimerItens->stop();
    EXPECT_TRUE(tela->CdsListaProd.empty());
    ASSERT_EQ(m.dialogs->Texts().size(), 1u);
    EXPECT_NE(m.dialogs->Texts()[0].find("divide by zero"), std::string::npos) << m.dialogs->Texts()[0];
    EXPECT_EQ(V("select count(*) from pedido_itens"), "1");
    EXPECT_EQ(m.quendor->sNumItem, 1);
    m.Exec("alter table ncm drop falha");
    Vende({"3"});
    EXPECT_EQ(V("select count(*) from pedido_itens"), "2");
    EXPECT_EQ(m.quendor->sNumItem, 2);
}

TEST_F(Venda, ItemRecusadoPelaImpressoraNaoDeixaLinhaNemMudaOContador) {
    // The order's approximate taxes, as the data base and the screen's order row hold them.
    const char* const carga =
        "select valor_carga_trib || ' ' || val_carga_fed || ' ' || val_carga_est || ' ' || val_carga_mun from pedido";
    auto cargaNaTela = [&] {
        db::TClientDataSet& p = m.quendor->CdsPedidos;
        return std::to_string(p.FieldByName("VALOR_CARGA_TRIB").AsFloat()) + " " +
               std::to_string(p.FieldByName("VAL_CARGA_EST").AsFloat());
    };
    Vende({"3"});  // 10.00 with the federal 10 % and the state 18 %
    ASSERT_EQ(m.quendor->sNumItem, 1);
    const std::string cargaAntes = V(carga);
    const std::string telaAntes = cargaNaTela();
    EXPECT_EQ(telaAntes, std::to_string(1.0) + " " + std::to_string(1.8));
    // A product whose tax the printer does not know: its row and its taxes, saved before the
    // printer refused it, are both taken back.
    m.Exec("update produtos set aliquota_icms = 7 where id = 3");
    m.dialogs->Clear();
    m.dialogs->AcknowledgeMessages();
    Vende({"3"});
    EXPECT_TRUE(Mostrou("Erro ao incluir item. Verifique!"));
    EXPECT_EQ(V("select count(*) from pedido_itens"), "1");
    EXPECT_EQ(m.quendor->sNumItem, 1);
    EXPECT_EQ(V(carga), cargaAntes);
    EXPECT_EQ(cargaNaTela(), telaAntes);
    EXPECT_EQ(tela->EdtTotalCupom->text().toStdString(), "10,00");
    Vende({"57"});
    EXPECT_EQ(V("select max(num_item) from pedido_itens"), "2");
    EXPECT_EQ(V(carga), cargaAntes);  // no tax row for its NCM
    EXPECT_EQ(tela->EdtTotalCupom->text().toStdString(), "25,00");
}

TEST_F(Venda, TrocoSoEmDinheiroEFormaSemParcelasRecusada) {
    Vende({"5X57"});  // 75.00
    m.Exec("update forma_pagto set quant_pagtos = 0 where id = 4");
    TFrmFecharCupom f;
    f.FormShow(nullptr);
    f.PerguntaValor = [](const std::string&, double& v) {
        v = 80;
        return true;
    };
    f.IncluiForma(2);
    EXPECT_TRUE(Mostrou("Apenas é permitido troco em dinheiro!"));
    EXPECT_EQ(V("select count(*) from pedido_formapag"), "0");
    // The payment terms "A PRAZO" create receivables and have no instalments now.
    for (int i = 0; i < f.ComboFormaPag->count(); ++i)
        if (f.ComboFormaPag->itemData(i).toInt() == 4) f.ComboFormaPag->setCurrentIndex(i);
    f.ComboFormaPagChange();
    f.IncluiForma(0);
    EXPECT_TRUE(Mostrou("A forma de pagamento A PRAZO não tem quantidade de parcelas. Verifique!"));
    EXPECT_EQ(V("select count(*) from pedido_formapag"), "0");
    EXPECT_FALSE(f.sOK);
}

// The picture "imagens/fechamento.jpg" beside the program is the window's background when present.
TEST_F(Venda, FechamentoComAFiguraDeFundoQuandoExiste) {
    Vende({"57"});
    {
        TFrmFecharCupom f;
        f.Show();
        EXPECT_TRUE(f.palette().brush(QPalette::Window).texture().isNull());
    }
    rtl::ForceDirectories(m.pasta.File("imagens"));
    QImage figura(64, 48, QImage::Format_RGB32);
    figura.fill(QColor(10, 120, 200));
    ASSERT_TRUE(figura.save(QString::fromStdString(m.pasta.File("imagens/fechamento.jpg")), "JPG"));
    TFrmFecharCupom f;
    f.Show();
    const QImage fundo = f.palette().brush(QPalette::Window).texture().toImage();
    ASSERT_FALSE(fundo.isNull());
    EXPECT_TRUE(f.autoFillBackground());
    EXPECT_EQ(fundo.size(), f.size());
    EXPECT_NEAR(qBlue(fundo.pixel(fundo.width() / 2, fundo.height() / 2)), 200, 8);
    // Laid out, each amount is shown whole over the picture.
    QApplication::processEvents();
    for (QLabel* valor : {f.LbValorProdutos, f.LbValorTotal, f.LbValorPago, f.LbValorRestante, f.LbValorTroco})
        EXPECT_GE(valor->contentsRect().width(), valor->fontMetrics().horizontalAdvance(valor->text()))
            << valor->objectName().toStdString() << " " << valor->text().toStdString();
    EXPECT_EQ(f.LbValorRestante->text().toStdString(), "15,00");
    postest::Captura(f, "fechamento_fundo");
    f.Close();
}

TEST_F(Venda, DinheiroSomaNaMesmaLinhaEDescontoNegativoRecusado) {
    Vende({"5X57"});  // 75.00
    TFrmFecharCupom f;
    f.FormShow(nullptr);
    f.DbDesc->setText("-1");
    f.DbDescExit();
    EXPECT_TRUE(Mostrou("Não é permitido desconto negativo!!!"));
    EXPECT_EQ(V("select desconto from pedido"), "0");
    for (double v : {20.0, 10.0}) {
        f.PerguntaValor = [v](const std::string&, double& x) {
            x = v;
            return true;
        };
        f.IncluiForma(0);
    }
    EXPECT_EQ(V("select count(*) || ' ' || max(valor) from pedido_formapag"), "1 30.00000000000000");
    EXPECT_DOUBLE_EQ(f.RESTANTE, 45.0);
    f.ActConfirmarExecute();
    EXPECT_TRUE(Mostrou("O total de pagamento informado não pode ser menor que o total a pagar"));
    EXPECT_FALSE(f.sOK);
}

size_t Vezes(const std::string& texto, const std::string& parte) {
    size_t n = 0;
    for (size_t p = texto.find(parte); p != std::string::npos; p = texto.find(parte, p + parte.size())) ++n;
    return n;
}

TEST_F(Venda, TresPagamentosRegistradosUmaVezCadaComUmSubtotal) {
    Vende({"4X57"});  // 60.00
    Impresso();
    PAF().gCHEQUE = "VALE";
    Paga({{2, 20.0}, {1, 20.0}, {0, 20.0}});
    m.dialogs->Clear();
    m.dialogs->AcknowledgeMessages();
    m.dialogs->Answer(ui::mrNo);  // "Deseja realizar consulta do cheque?"
    tela->ActFechamentoCupomExecute();
    const std::string cupom = Impresso();
    EXPECT_EQ(V("select confirmada from pedido"), "S");
    EXPECT_TRUE(EmOrdem(cupom, {"TOTAL  R$          60,00", "DINHEIRO", "20,00", "VALE", "20,00", "CARTAO", "20,00",
                                "SOMA  R$                                   60,00"}));
    for (const char* parte : {"TOTAL  R$", "DINHEIRO", "VALE", "CARTAO", "Obrigado! Volte sempre!!!"})
        EXPECT_EQ(Vezes(cupom, parte), 1u) << parte << "\n" << cupom;
    EXPECT_EQ(V("select count(*) || ' ' || sum(valor) from paf_registro_a2"), "3 60.00");
}

class VendaComRecusa : public Venda {
protected:
    void SetUp() override {
        ecf::TBrioECF::RegistraDriver(ecf::ecfQuattro, [](ecf::TBrioECF* o) -> std::unique_ptr<ecf::TBrioECFClass> {
            return std::make_unique<NaoFiscalQueRecusa>(o);
        });
        NaoFiscalQueRecusa::subtotais = 0;
        Venda::SetUp();
    }
    int Modelo() override { return ecf::ecfQuattro; }
};

TEST_F(VendaComRecusa, ImpressoraQueRecusaOSegundoDeTresPagamentosRepeteSoOSegundoEOTerceiro) {
    Vende({"4X57"});  // 60.00
    Impresso();
    NaoFiscalQueRecusa::recusar = 2;
    Paga({{2, 20.0}, {1, 20.0}, {0, 20.0}});
    m.dialogs->Clear();
    m.dialogs->AcknowledgeMessages();
    m.dialogs->Answer(ui::mrNo);   // "Deseja realizar consulta do cheque?"
    m.dialogs->Answer(ui::mrYes);  // "Impressora não responde, deseja tentar novamente"
    tela->ActFechamentoCupomExecute();
    const std::string cupom = Impresso();
    EXPECT_TRUE(Mostrou("Impressora não responde, deseja tentar novamente")) << cupom;
    EXPECT_EQ(NaoFiscalQueRecusa::subtotais, 1);
    EXPECT_EQ(V("select confirmada from pedido"), "S");
    EXPECT_TRUE(EmOrdem(cupom, {"TOTAL  R$          60,00", "DINHEIRO", "CHEQUE", "CARTAO", "SOMA  R$"})) << cupom;
    for (const char* parte : {"TOTAL  R$", "DINHEIRO", "CHEQUE", "CARTAO", "Obrigado! Volte sempre!!!"})
        EXPECT_EQ(Vezes(cupom, parte), 1u) << parte << "\n" << cupom;
    EXPECT_EQ(V("select count(*) || ' ' || sum(valor) from paf_registro_a2"), "3 60.00");
}

TEST_F(Venda, CancelaItemECupomComLiberacao) {
    Vende({"2X3", "57"});
    ASSERT_EQ(V("select count(*) from pedido_itens"), "2");
    m.dialogs->Clear();
    m.dialogs->AcknowledgeMessages();
    m.dialogs->Input("1");
    tela->ActCancelarItemExecute();
    EXPECT_EQ(V("select cancelado from pedido_itens where num_item = 1"), "S");
    EXPECT_EQ(V("select valor_carga_trib from pedido"), "0");
    EXPECT_TRUE(tela->Memo->toPlainText().contains("Item cancelado: 001"));
    EXPECT_TRUE(EmOrdem(Impresso(), {"CANCELADO ITEM: 001"})) << "item cancelado no diário";
    Paga({{0, 15.0}});
    tela->ActFechamentoCupomExecute();
    EXPECT_EQ(V("select confirmada from pedido"), "S");
    EXPECT_EQ(V("select quantidade from estoque where idproduto = 57"), "99");
    EXPECT_EQ(V("select quantidade from estoque where idproduto = 3"), "48");
    Impresso();
    // F5 with no sale on the screen cancels the last coupon of the till.
    m.dialogs->Clear();
    m.dialogs->AcknowledgeMessages();
    m.dialogs->Answer(ui::mrYes);
    tela->ActCancelarCupomExecute();
    EXPECT_EQ(V("select cancelado || idusuariocanc from pedido"), "S1");
    EXPECT_EQ(V("select quantidade from estoque where idproduto = 57"), "100");
    EXPECT_EQ(V("select sum(case dc when 'C' then valor else -valor end) from caixa_mov"), "0");
    EXPECT_EQ(V("select valor from paf_registro_a2"), "0");
    EXPECT_FALSE(Impresso().empty());
    // Once more: already cancelled.
    m.dialogs->Clear();
    m.dialogs->AcknowledgeMessages();
    tela->ActCancelarCupomExecute();
    EXPECT_TRUE(Mostrou("Ultimo cupom já esta cancelado!!!"));
}

TEST_F(Venda, DescontoNoItemAcimaDoValorRecusado) {
    Vende({"57"});
    tela->ActAtivarDescontoExecute();
    tela->DescontoAcrescimo = [](double& d, double& a, bool& p) {
        d = 20;
        a = 0;
        p = false;
        return true;
    };
    m.dialogs->Clear();
    m.dialogs->AcknowledgeMessages();
    Vende({"57"});
    EXPECT_TRUE(Mostrou("O desconto deve ser menor que o preço total!"));
    EXPECT_EQ(V("select count(*) from pedido_itens"), "1");
    EXPECT_FALSE(tela->xAtivaDesconto);
    // A 10 % discount on the next item only.
    tela->ActAtivarDescontoExecute();
    tela->DescontoAcrescimo = [](double& d, double& a, bool& p) {
        d = 10;
        a = 0;
        p = true;
        return true;
    };
    Vende({"57", "57"});
    EXPECT_EQ(V("select desconto from pedido_itens where num_item = 2"), "1,5");
    EXPECT_EQ(V("select desconto from pedido_itens where num_item = 3"), "0");
}

// Ctrl+Alt+D, then the next item: the discount window shows each of its boxes whole (the value
// box as tall as its text needs) and takes the value typed, Enter confirming it.
TEST_F(Venda, DescontoPorCtrlAltDMostraCadaCaixaInteira) {
    Vende({"57"});
    ui::PressionaTecla(tela.get(), "<CTRL+ALT+D>");
    std::vector<std::string> apertados;
    postest::QuandoAbrir<TFrmRegistraDescAcres>([&apertados](TFrmRegistraDescAcres& d) {
        postest::Captura(d, "desconto-no-item");
        for (QWidget* w : d.findChildren<QWidget*>())
            if (w->isVisible() && w->height() < w->minimumSizeHint().height())
                apertados.push_back(w->metaObject()->className() + (" " + w->objectName().toStdString()));
        d.EdtValor->setText("1,00");
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(d.EdtValor, &enter);
    });
    Vende({"57"});
    EXPECT_EQ(apertados, std::vector<std::string>{});
    EXPECT_EQ(V("select desconto from pedido_itens where num_item = 2"), "1");
}

TEST_F(Venda, TelaReabertaComCupomAbertoRecuperaOPedido) {
    Vende({"2X3", "57"});
    tela->TimerItens->stop();
    tela.reset();  // the screen died with the coupon open
    m.quendor->Dados_Pedido(0, 0);
    tela = testsupport::NovaTelaDeVenda();
    EXPECT_EQ(tela->PnInforma->text().toStdString(), "Caixa Ocupado!");
    EXPECT_TRUE(tela->Memo->toPlainText().contains("QUEIJO MINAS"));
    Vende({"57"});
    EXPECT_EQ(V("select max(num_item) from pedido_itens"), "3");
    EXPECT_EQ(V("select count(distinct idpedido) from pedido_itens"), "1");
}

// The card lines through the simulated TEF manager on its folders beside the program.
class VendaTEF : public Venda {
protected:
    void SetUp() override {
        Venda::SetUp();
        {
            ini::TIniFile ini(paf::ArquivoArqVerifica());
            ini.WriteInteger("TEF", "NumCartoes", 2);
            ini.WriteInteger("TEF", "TIPOTEF", 0);
            ini.WriteBool("TEF", "VIAS", true);
        }
        paf::TFuncoesPAF& p = PAF();
        p.LeArquivoINI();
        p.gEscalaEsperaTEF = 0.05;
        p.gLimiteRespostaTEF = 60;
        p.ArqTemp = m.pasta.File("INTPOS.001");
        p.gNOME_APLICACAO = "QUENDOR PDV";
        p.gVERSAO = "1.0";
        p.gRazao_social = "QUENDOR";
        gp = std::make_unique<sim::TTefSim>(rtl::IncludeTrailingPathDelimiter(m.pasta.Path()) + "Tef_Dial/", 0);
    }
    std::vector<std::string> Tipos() const {
        std::vector<std::string> r;
        for (const std::string& pedido : gp->Pedidos()) r.push_back(pedido.substr(10, 3));
        return r;
    }
    std::unique_ptr<sim::TTefSim> gp;
};

TEST_F(VendaTEF, CartaoAprovadoComprovanteDepoisDoCupomEConfirmacao) {
    Vende({"4X57"});  // 60.00
    Impresso();
    Paga({{2, 60.0}});
    tela->ActFechamentoCupomExecute();
    const std::string impresso = Impresso();
    EXPECT_EQ(V("select confirmada from pedido"), "S") << testing::PrintToString(m.dialogs->Texts()) << V("select tipo_documento || vincular || confirmado from pedido_formapag") << testing::PrintToString(Tipos());
    EXPECT_TRUE(EmOrdem(impresso, {"CARTAO", "60,00", "Obrigado! Volte sempre!!!", "COMPROVANTE DE CREDITO"}))
        << impresso;
    EXPECT_EQ(V("select nsu_doc || ' ' || nome_rede || ' ' || tipo_tef from pedido_formapag"),
              "000101 REDECARD CREDITO");
    ASSERT_EQ(gp->Transacoes().size(), 1u);
    EXPECT_EQ(gp->Transacoes()[0].estado, "confirmada");
    EXPECT_EQ(Tipos().back(), "CNF");
}

TEST_F(VendaTEF, CartaoRecusadoDeixaEscolherOutroPagamentoENadaConfirma) {
    Vende({"4X57"});  // 60.00
    gp->Proxima({sim::TTefSim::kRecusa, "CARTAO VENCIDO", 0});
    Paga({{2, 60.0}});
    m.dialogs->Clear();
    m.dialogs->AcknowledgeMessages();
    m.dialogs->Answer(ui::mrNo);  // "Erro ao realizar TEF. Tentar novamente?"
    tela->ActFechamentoCupomExecute();
    EXPECT_TRUE(Mostrou("Erro ao realizar TEF. Tentar novamente?"));
    EXPECT_EQ(V("select confirmada from pedido"), "N");
    EXPECT_EQ(Estado(), ecf::estVenda);
    EXPECT_FALSE(tela->xFechamento);
    // The operator takes the card line away and pays cash.
    m.dialogs->Answer(ui::mrYes);  // "Confirma a exclusão desta forma de pagamento?"
    tela->MostraFechamento = [](TFrmFecharCupom& f) {
        f.FormShow(nullptr);
        f.ExcluiFormaPagamento();
        f.PerguntaValor = [](const std::string&, double& x) {
            x = 60;
            return true;
        };
        f.IncluiForma(0);
        return f.sOK;
    };
    tela->ActFechamentoCupomExecute();
    EXPECT_EQ(V("select confirmada from pedido"), "S");
    EXPECT_EQ(V("select count(*) || ' ' || min(tipo_documento) from pedido_formapag"), "1 0");
    for (const auto& t : gp->Transacoes()) EXPECT_NE(t.estado, "confirmada") << t.nsu;
    for (const std::string& t : Tipos()) EXPECT_NE(t, "CNF");
}

}  // namespace
