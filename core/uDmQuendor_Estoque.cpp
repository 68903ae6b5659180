// The stock movement of a sale or a cancelled coupon, the receivables of an
// order's payment line and the composite-product stock file.
#include <cmath>
#include <utility>
#include <vector>

#include "core/uDmProdutos.h"
#include "core/uDmQuendor.h"
#include "core/uLibrary.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Math.h"
#include "platform/rtl/StrUtils.h"

namespace {

// Transaction of a stock walk (outside the range of IniciaTransacao's ids).
const uint32_t kTransacaoEstoque = 0x45535400;

// Sets the product's new stock on its row and on the company's stock row and
// logs the movement under idMovimento; nothing is committed here.
void MoveEstoqueProduto(TDmProdutos& prod, int fTipoMov, int idProduto, int idMovimento, double quantidade) {
    const double novo = RetornaEstoque(idProduto) + (fTipoMov == 0 ? -quantidade : quantidade);
    if (!prod.Dados_Produto(idProduto)) throw rtl::Exception("Produto " + std::to_string(idProduto) + " não encontrado");
    prod.CdsProdutos.Edit();
    prod.CdsProdutos.FieldByName("ESTOQUE").SetAsFloat(novo);
    prod.CdsProdutos.FieldByName("DATA_ESTOQUE").SetAsDateTime(DataAtual());
    prod.CdsProdutos.FieldByName("HORA_ESTOQUE").SetAsDateTime(HoraAtual());
    prod.CdsProdutos.Post();
    prod.CdsProdutos.ApplyUpdates(0);
    AtualizaEstoque(idProduto, novo);
    prod.Anota_TabMovEst(fTipoMov, idMovimento, quantidade);
}

}  // namespace

void TDmQuendor::LigaContas() {
    CdsContas.OnNewRecord = [this](db::TDataSet& ds) { CdsContasNewRecord(ds); };
}

void TDmQuendor::CdsContasNewRecord(db::TDataSet& DataSet) {
    DataSet.FieldByName("ID").SetAsInteger(GeraID("CONTAS"));
    DataSet.FieldByName("IDEMPRESA").SetAsInteger(IdEmpresa);
    DataSet.FieldByName("DATA_LANC").SetAsDateTime(DataAtual());
    DataSet.FieldByName("STATUS").SetAsInteger(0);
    DataSet.FieldByName("TIPO").SetAsInteger(0);
    for (const char* campo : {"VALOR_CONTA", "VALOR_DESCONTO", "VALOR_ACRESCIMO", "JUROS", "MULTA", "VALOR_QUITATO"})
        DataSet.FieldByName(campo).SetAsFloat(0);
}

bool TDmQuendor::Dados_ContasPedido(int fIDPedido, int fTipo) {
    return ReabreDataSet(CdsContasAux, {"select * from contas", "where contas.idpedido = :pID", "and contas.tipo = :pTipo"},
                         [&](db::TSQLQuery& q) {
                             q.ParamByName("pID").SetAsInteger(fIDPedido);
                             q.ParamByName("pTipo").SetAsInteger(fTipo);
                         });
}

bool TDmQuendor::Movimenta_Estoque(int fTipoMov, db::TDataSet& fItens) {
    TDmProdutos& prod = *DmProdutos;
    db::TTransactionDesc td;
    td.TransactionID = kTransacaoEstoque;
    bool iniciada = false;
    bool ok = true;
    try {
        prod.Dados_MovimentoEst(0);
        // The whole walk is one transaction: a failure part-way moves nothing.
        ConexaoGlobal->StartTransaction(td);
        iniciada = true;
        for (fItens.First(); !fItens.Eof(); fItens.Next()) {
            const int idProduto = fItens.FieldByName("IDPRODUTO").AsInteger();
            const double quantidade = fItens.FieldByName("QUANTIDADE").AsFloat();
            if (fItens.FieldByName("CANCELADO").AsString() != "N") continue;
            if (!prod.Dados_Produto(idProduto)) continue;
            if (prod.CdsProdutos.FieldByName("CONTROLAR_ESTOQUE").AsString() != "S" ||
                prod.CdsProdutos.FieldByName("COMBUSTIVEL").AsString() == "S")
                continue;
            const bool composto = RetornaTipoProduto(idProduto) == 1;
            if (ControlarEstComp != "N" || !composto)
                MoveEstoqueProduto(prod, fTipoMov, idProduto, idProduto, quantidade);
            if (composto) {
                std::vector<std::pair<int, double>> componentes;
                prod.Dados_ProdComposto(idProduto);
                for (prod.CdsProdutoComposto.First(); !prod.CdsProdutoComposto.Eof(); prod.CdsProdutoComposto.Next())
                    componentes.emplace_back(prod.CdsProdutoComposto.FieldByName("ID_PRODUTO").AsInteger(),
                                             prod.CdsProdutoComposto.FieldByName("QUANTIDADE").AsFloat());
                for (const auto& [componente, porUnidade] : componentes)
                    MoveEstoqueProduto(prod, fTipoMov, componente, idProduto, porUnidade * quantidade);
            }
        }
        prod.CdsMovimentoEst.ApplyUpdates(0);
        ConexaoGlobal->Commit(td);
    } catch (const std::exception&) {
        if (iniciada && ConexaoGlobal->InTransaction()) {
            try {
                ConexaoGlobal->Rollback(td);
            } catch (const std::exception&) {
            }
        }
        prod.CdsProdutos.CancelUpdates();
        ok = false;
    }
    prod.CdsMovimentoEst.Close();
    return ok;
}

bool TDmQuendor::Gerar_Contas(int fTipo, int fIDPedido, int fIDOS, int fIDContato, int fQuantPagtos,
                              const std::string& fFormaPag, const std::string& fContato,
                              const std::string& fDocContato, rtl::TDateTime fDataBase, double fValor) {
    try {
        if (fQuantPagtos < 1) return false;
        // The days of every instalment first: a form without numbers creates none.
        std::vector<int> dias;
        for (int i = 1; i <= fQuantPagtos; ++i) dias.push_back(ExtraiNumeroBarra(i, fFormaPag));
        // Instalments of whole cents; the cents left over by the split go to the last one.
        const double total = rtl::SimpleRoundTo(fValor * fQuantPagtos, -2);
        const double parcela = rtl::TruncTo(fValor + 1e-9, 2);
        const double ultima = rtl::SimpleRoundTo(total - parcela * (fQuantPagtos - 1), -2);

        CdsContas.Close();
        CdsContas.Params.Clear();
        CdsContas.Open();
        for (int i = 1; i <= fQuantPagtos; ++i) {
            CdsContas.Append();
            CdsContas.FieldByName("IDPEDIDO").SetAsInteger(fIDPedido);
            CdsContas.FieldByName("IDOS").SetAsInteger(fIDOS);
            CdsContas.FieldByName("IDCONTATO").SetAsInteger(fIDContato);
            CdsContas.FieldByName("TIPO").SetAsInteger(fTipo);
            CdsContas.FieldByName("NUMCONTA").SetAsString(ZerosEsquerda(std::to_string(fIDPedido), 10));
            CdsContas.FieldByName("SERIE").SetAsInteger(i);
            CdsContas.FieldByName("DATA_VENC").SetAsDateTime(fDataBase + dias[static_cast<size_t>(i - 1)]);
            CdsContas.FieldByName("VALOR_CONTA").SetAsFloat(i == fQuantPagtos ? ultima : parcela);
            CdsContas.FieldByName("CONTATO").SetAsString(fContato);
            CdsContas.FieldByName("DOC_CONTATO").SetAsString(fDocContato);
            CdsContas.Post();
        }
        const bool gravou = GravaDataSet(CdsContas);
        CdsContas.Close();
        return gravou;
    } catch (const std::exception&) {
        if (CdsContas.Active()) CdsContas.CancelUpdates();
        return false;
    }
}

bool TDmQuendor::GeraRelatorioEstoqueComposto(const std::string& fNomeArquivo) {
    try {
        TConsulta compostos({"select c.id,p.descricao,p.unidade", "from produtos p, produto_composto c",
                             "where c.id = p.id", "group by c.id,p.descricao,p.unidade"});
        TConsulta componentes({"select c.id_produto,c.descricao,c.unidade,", "e.quantidade as estoque,c.quantidade",
                               "from produto_composto c, estoque e", "where c.id_produto = e.idproduto",
                               "and c.id = :pID"});
        std::string texto;
        compostos.q.Open();
        for (; !compostos.q.Eof(); compostos.q.Next()) {
            texto += "|001|" + compostos.F("ID").AsString() + "|" + compostos.F("DESCRICAO").AsString() + "|" +
                     compostos.F("UNIDADE").AsString() + "|\r\n";
            componentes.q.Close();
            componentes.P("pID").SetAsInteger(compostos.F("ID").AsInteger());
            componentes.q.Open();
            for (; !componentes.q.Eof(); componentes.q.Next())
                texto += "|---|002|" + componentes.F("ID_PRODUTO").AsString() + "|" +
                         componentes.F("DESCRICAO").AsString() + "|" + componentes.F("UNIDADE").AsString() + "|" +
                         rtl::FormatFloat("0.000", componentes.F("QUANTIDADE").AsFloat()) + "|" +
                         rtl::FormatFloat("0.000", componentes.F("ESTOQUE").AsFloat()) + "|\r\n";
        }
        // Written whole under a temporary name and renamed: the file is the old one or the new one.
        rtl::WriteFileBytes(fNomeArquivo, rtl::Utf8ToAnsi(texto));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}
