// The stock movement of a sale or a cancelled coupon, the receivables of an
// order's payment line and the composite-product stock file.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/uDmProdutos.h"
#include "core/uDmQuendor.h"
#include "core/uLibrary.h"
#include "paf/uFuncoesPAFECF.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Math.h"
#include "platform/rtl/StrUtils.h"
#include "platform/ui/Dialogs.h"

namespace {

// Transaction of a stock walk (outside the range of IniciaTransacao's ids).
const uint32_t kTransacaoEstoque = 0x45535400;
// How long a walk goes on meeting other tills' locks before it is left for later, and how
// long one attempt waits for a lock (another till's walk holds it for milliseconds; a lock
// held longer is someone else's long transaction).
const auto kPrazoEstoque = std::chrono::seconds(6);
const uint32_t kEsperaTravaSegundos = 2;
// The walks run at the closing of a sale hold the sale screen: all of them together, the
// sale's own first, start within this time, each attempt waiting at most a second for a
// lock, and a lock that held one walk for long ends them, so that a closing spends at most
// about two seconds on them; the notes not walked stay for the next sale (or the Z).
const auto kPrazoFechamento = std::chrono::seconds(1);
const uint32_t kEsperaTravaFechamento = 1;

// One movement of a walk: the product whose stock moves, the product its log row names
// (the composite for a component), the quantity and the order it comes from (0: none).
struct TMovimentoEstoque {
    int idProduto;
    int idMovimento;
    double quantidade;
    int idPedido;
};

// How long a walk may go on, and how long each of its attempts waits for a lock.
struct TPrazo {
    std::chrono::steady_clock::time_point fim;
    uint32_t esperaTrava;
};

// The product's row, read again when it comes back empty: a read-committed read of a row
// that another till is updating at that instant can miss it. A product that still cannot
// be read is an error, never a movement left out.
void LeProduto(TDmProdutos& prod, int idProduto) {
    for (int tentativa = 0; tentativa < 3; ++tentativa)
        if (prod.Dados_Produto(idProduto)) return;
    throw rtl::Exception("Produto " + std::to_string(idProduto) + " não encontrado");
}

// The movements of the item rows, in the walk's order; reads only.
std::vector<TMovimentoEstoque> MovimentosDosItens(TDmProdutos& prod, db::TDataSet& fItens) {
    std::vector<TMovimentoEstoque> movimentos;
    const db::TField* campoPedido = fItens.FindField("IDPEDIDO");
    for (fItens.First(); !fItens.Eof(); fItens.Next()) {
        const int idProduto = fItens.FieldByName("IDPRODUTO").AsInteger();
        const double quantidade = fItens.FieldByName("QUANTIDADE").AsFloat();
        const int idPedido = campoPedido ? campoPedido->AsInteger() : 0;
        if (fItens.FieldByName("CANCELADO").AsString() != "N") continue;
        LeProduto(prod, idProduto);
        if (prod.CdsProdutos.FieldByName("CONTROLAR_ESTOQUE").AsString() != "S" ||
            prod.CdsProdutos.FieldByName("COMBUSTIVEL").AsString() == "S")
            continue;
        // The kind from the row just read (what RetornaTipoProduto would read again).
        const bool composto = prod.CdsProdutos.FieldByName("TIPOPROD").AsInteger() == 1;
        if (ControlarEstComp != "N" || !composto) movimentos.push_back({idProduto, idProduto, quantidade, idPedido});
        if (composto) {
            prod.Dados_ProdComposto(idProduto);
            for (prod.CdsProdutoComposto.First(); !prod.CdsProdutoComposto.Eof(); prod.CdsProdutoComposto.Next())
                movimentos.push_back({prod.CdsProdutoComposto.FieldByName("ID_PRODUTO").AsInteger(), idProduto,
                                      prod.CdsProdutoComposto.FieldByName("QUANTIDADE").AsFloat() * quantidade,
                                      idPedido});
        }
    }
    return movimentos;
}

// The stock of the products a walk moves, each product once and every walk in the same order
// (by product id), so that two tills selling the same products wait for each other instead of
// locking each other out. These are the rows every till's walk takes: they are taken last and
// held only until the walk commits, and while they are held every message to the server keeps
// all the other tills waiting, so the walk sends as few as it can.
//
// The company stock row of a product is taken, moved and written by one block on the server
// (one statement, its new quantity its one row):
// its read locks the row, waiting for another till's walk and then reading the row that walk
// left (a write would wait and then fail on the other's change, and the whole walk would be
// done again). Each movement is added to what the one before left, in the walk's order, with
// the same arithmetic as the program's; without the stock row the stock reads 0 at each
// movement, and the product row keeps the last one's. The block's variables are written
// ": name", the query's own parameters being only in its heading.
std::string BlocoDoEstoque(size_t movimentos) {
    std::string entrada = "pid integer = :pIDProd, pemp integer = :pIDEmpresa";
    std::string soma, ultima;
    for (size_t i = 1; i <= movimentos; ++i) {
        const std::string d = "d" + std::to_string(i);
        entrada += ", " + d + " double precision = :pD" + std::to_string(i);
        soma += "    quantidade = quantidade + " + d + ";\n";
        ultima = d;
    }
    return "execute block (" + entrada +
           ")\nreturns (quantidade double precision, linhas integer)\nas\n"
           "declare q double precision;\nbegin\n"
           "  linhas = 0;\n  quantidade = 0;\n"
           "  for select e.quantidade from estoque e\n"
           "      where e.idproduto = : pid and e.idempresa = : pemp with lock into q do\n"
           "  begin\n    if (linhas = 0) then quantidade = coalesce(q, 0);\n    linhas = linhas + 1;\n  end\n"
           "  if (linhas > 0) then\n  begin\n" +
           soma +
           "    update estoque e set e.quantidade = : quantidade\n"
           "      where e.idproduto = : pid and e.idempresa = : pemp;\n"
           "  end\n  else\n    quantidade = 0e0 + " +
           ultima + ";\n  suspend;\nend";
}

// A read that locks its row. The data base can still answer a conflict when the till it waited
// for commits (the row it had fetched is no longer the newest); the read alone is done again
// then, in the same transaction, and finds the other's row committed. A lock that held for the
// whole wait is no such case and ends the walk as before.
void AbreComTrava(db::TSQLQuery& consulta, uint32_t esperaTrava) {
    for (int vez = 1;; ++vez) {
        const auto inicio = std::chrono::steady_clock::now();
        try {
            consulta.Open();
            return;
        } catch (const std::exception& e) {
            const auto esperou = std::chrono::steady_clock::now() - inicio;
            if (vez >= 3 || !ConflitoDeTrava(e.what()) ||
                esperou >= std::chrono::seconds(esperaTrava) - std::chrono::milliseconds(100))
                throw;
            consulta.Close();
        }
    }
}

// The product row is saved through the product's data set rules (its digest).
void MoveEstoques(TDmProdutos& prod, int fTipoMov, const std::vector<TMovimentoEstoque>& movimentos,
                  uint32_t esperaTrava) {
    std::vector<int> ids;
    for (const TMovimentoEstoque& m : movimentos) ids.push_back(m.idProduto);
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    db::TSQLQuery qryProduto(ConexaoGlobal);
    db::TDataSetProvider dspProduto;
    db::TClientDataSet produto;
    LigaCadeia(qryProduto, dspProduto, produto, "PRODUTOS", {});
    produto.BeforePost = prod.CdsProdutos.BeforePost;
    for (int id : ids) {
        std::vector<double> quantidades;
        for (const TMovimentoEstoque& m : movimentos)
            if (m.idProduto == id) quantidades.push_back(fTipoMov == 0 ? -m.quantidade : m.quantidade);
        db::TSQLQuery estoque(ConexaoGlobal);
        estoque.SQL.Add(BlocoDoEstoque(quantidades.size()));
        estoque.ParamByName("pIDProd").SetAsInteger(id);
        estoque.ParamByName("pIDEmpresa").SetAsInteger(IdEmpresa);
        for (size_t i = 0; i < quantidades.size(); ++i)
            estoque.ParamByName("pD" + std::to_string(i + 1)).SetAsFloat(quantidades[i]);
        AbreComTrava(estoque, esperaTrava);
        const double novo = estoque.Fields(0).AsFloat();
        estoque.Close();
        bool lido = false;
        for (int tentativa = 0; tentativa < 3 && !lido; ++tentativa)
            lido = ReabreDataSet(produto, {"select * from produtos", "where produtos.id = :pID", "with lock"},
                                 [&](db::TSQLQuery& q) { q.ParamByName("pID").SetAsInteger(id); });
        if (!lido) throw rtl::Exception("Produto " + std::to_string(id) + " não encontrado");
        produto.Edit();
        produto.FieldByName("ESTOQUE").SetAsFloat(novo);
        produto.FieldByName("DATA_ESTOQUE").SetAsDateTime(DataAtual());
        produto.FieldByName("HORA_ESTOQUE").SetAsDateTime(HoraAtual());
        produto.Post();
        produto.ApplyUpdates(0);
        produto.Close();
    }
}

// The movements of a walk, worked out inside its transaction.
using TListaMovimentos = std::function<std::vector<TMovimentoEstoque>()>;

// The walk in one short transaction: antes runs first (false from it means there is nothing
// to do), then the movements are worked out and logged, and last their stock rows are taken
// in their fixed order and moved. False with the error when anything failed; nothing moved
// then, and whatever antes did is undone with the rest.
bool ExecutaPercurso(int fTipoMov, const TListaMovimentos& lista, const std::function<bool()>& antes,
                     uint32_t esperaTrava, std::string& erro) {
    TDmProdutos& prod = *DmProdutos;
    db::TTransactionDesc td;
    td.TransactionID = kTransacaoEstoque;
    td.LockTimeout = esperaTrava;
    bool iniciada = false;
    bool ok = true;
    try {
        prod.Dados_MovimentoEst(0);
        ConexaoGlobal->StartTransaction(td);
        iniciada = true;
        if (!antes || antes()) {
            const std::vector<TMovimentoEstoque> movimentos = lista();
            // The log of the movements first: no other till waits for its new rows.
            for (const TMovimentoEstoque& m : movimentos)
                prod.Anota_TabMovEst(fTipoMov, m.idMovimento, m.quantidade, m.idPedido);
            prod.CdsMovimentoEst.ApplyUpdates(0);
            MoveEstoques(prod, fTipoMov, movimentos, esperaTrava);
        }
        ConexaoGlobal->Commit(td);
    } catch (const std::exception& e) {
        erro = e.what();
        if (iniciada && ConexaoGlobal->InTransaction()) {
            try {
                ConexaoGlobal->Rollback(td);
            } catch (const std::exception&) {
            }
        }
        ok = false;
    }
    prod.CdsMovimentoEst.Close();
    return ok;
}

// Runs the walk again while it meets other tills' locks, until the time given; false with
// the error that remained.
bool PercursoComEspera(int fTipoMov, const TListaMovimentos& lista, const std::function<bool()>& antes,
                       const TPrazo& prazo, std::string& erro) {
    for (int tentativa = 1;; ++tentativa) {
        const auto inicio = std::chrono::steady_clock::now();
        if (ExecutaPercurso(fTipoMov, lista, antes, prazo.esperaTrava, erro)) return true;
        const auto agora = std::chrono::steady_clock::now();
        if (!ConflitoDeTrava(erro) || agora >= prazo.fim) return false;
        // An attempt that waited out a lock wait (the data base ends it at one of its own
        // second ticks, so a little early at times) met a lock that is no other till's walk:
        // another wait only if a whole one fits in the time left.
        const auto espera = std::chrono::seconds(prazo.esperaTrava);
        if (agora - inicio >= espera - std::chrono::milliseconds(100) && agora + espera > prazo.fim) return false;
        // The till that held the lock has committed by now (that is what ended the wait): a
        // short pause, growing a little, lets the waiting tills take their turns.
        std::this_thread::sleep_for(std::chrono::milliseconds(1 + std::rand() % (2 + std::min(tentativa, 20) * 2)));
    }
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
    std::string erro;
    const TPrazo prazo{std::chrono::steady_clock::now() + kPrazoEstoque, kEsperaTravaSegundos};
    if (PercursoComEspera(fTipoMov, [&]() { return MovimentosDosItens(*DmProdutos, fItens); }, nullptr, prazo, erro))
        return true;
    ui::MessageDlg("Não foi possível movimentar o estoque do pedido:\r\n" + erro, ui::TMsgDlgType::mtError,
                   ui::mbOK);
    return false;
}

void TDmQuendor::AgendaEstoquePedido(int idPedido, int fTipoMov) {
    db::TSQLQuery q(ConexaoGlobal);
    q.SQL.Add("insert into estoque_pendente (id, idpedido, tipo_mov, caixa, idempresa, data)");
    q.SQL.Add("values (:pID, :pIDPedido, :pTipoMov, :pCaixa, :pIDEmpresa, current_timestamp)");
    q.ParamByName("pID").SetAsInteger(GeraID("ESTOQUE_PENDENTE"));
    q.ParamByName("pIDPedido").SetAsInteger(idPedido);
    q.ParamByName("pTipoMov").SetAsInteger(fTipoMov);
    q.ParamByName("pCaixa").SetAsString(PAFECF ? PAFECF->gCaixa : std::string());
    q.ParamByName("pIDEmpresa").SetAsInteger(IdEmpresa);
    q.ExecSQL();
}

bool TDmQuendor::MovimentaEstoquePendente(int idPedidoAtual) {
    struct TPendente {
        int id, idPedido, tipoMov;
    };
    std::vector<TPendente> pendentes;
    {
        db::TSQLQuery q(ConexaoGlobal);
        q.SQL.Add("select e.id, e.idpedido, e.tipo_mov from estoque_pendente e");
        q.SQL.Add("where e.caixa = :pCaixa and e.idempresa = :pIDEmpresa");
        q.SQL.Add("order by e.id");
        q.ParamByName("pCaixa").SetAsString(PAFECF ? PAFECF->gCaixa : std::string());
        q.ParamByName("pIDEmpresa").SetAsInteger(IdEmpresa);
        q.Open();
        for (; !q.Eof(); q.Next())
            pendentes.push_back({q.FieldByName("ID").AsInteger(), q.FieldByName("IDPEDIDO").AsInteger(),
                                 q.FieldByName("TIPO_MOV").AsInteger()});
    }
    // At the closing of a sale its own walk comes first and all of them share one short time;
    // otherwise (the Z, the end of a run) each note has its own, longer one.
    const bool fechamento = idPedidoAtual != 0;
    if (fechamento)
        std::stable_partition(pendentes.begin(), pendentes.end(),
                              [idPedidoAtual](const TPendente& p) { return p.idPedido == idPedidoAtual; });
    const auto fimFechamento = std::chrono::steady_clock::now() + kPrazoFechamento;
    bool todos = true;
    for (const TPendente& p : pendentes) {
        if (fechamento && std::chrono::steady_clock::now() >= fimFechamento) {
            todos = false;  // left for the next sale
            break;
        }
        const TPrazo prazo = fechamento ? TPrazo{fimFechamento, kEsperaTravaFechamento}
                                        : TPrazo{std::chrono::steady_clock::now() + kPrazoEstoque, kEsperaTravaSegundos};
        // The note goes in the walk's own transaction, before anything moves: a walk done is
        // never done again, by this till or another, and a walk cut short (or that found a
        // product it cannot read) leaves the note for the next time.
        const auto tiraNota = [&p]() {
            db::TSQLQuery nota(ConexaoGlobal);
            nota.SQL.Add("delete from estoque_pendente where id = :pID");
            nota.ParamByName("pID").SetAsInteger(p.id);
            nota.ExecSQL();
            return nota.RowsAffected() == 1;
        };
        const auto movimentos = [&p]() {
            db::TSQLQuery itens(ConexaoGlobal);
            itens.SQL.Add("select i.idpedido, i.idproduto, i.quantidade, i.cancelado from pedido_itens i");
            itens.SQL.Add("where i.idpedido = :pID order by i.id");
            itens.ParamByName("pID").SetAsInteger(p.idPedido);
            itens.Open();
            if (itens.IsEmpty())
                throw rtl::Exception("Itens do pedido " + std::to_string(p.idPedido) + " não encontrados");
            std::vector<TMovimentoEstoque> lista = MovimentosDosItens(*DmProdutos, itens);
            itens.Close();
            return lista;
        };
        std::string erro;
        const auto inicio = std::chrono::steady_clock::now();
        if (PercursoComEspera(p.tipoMov, movimentos, tiraNota, prazo, erro)) continue;
        todos = false;
        // At a closing, a lock that held the walk for long holds the others too: they wait for
        // the next sale.
        const bool paraAqui = fechamento && ConflitoDeTrava(erro) &&
                              std::chrono::steady_clock::now() - inicio >= std::chrono::milliseconds(500);
        // A lasting refusal of the data (not another till's lock) is told once, for the sale just
        // closed; the note stays, and the walk is tried again after the next sale.
        if (p.idPedido == idPedidoAtual && !ConflitoDeTrava(erro))
            ui::MessageDlg("O estoque do pedido " + std::to_string(p.idPedido) +
                               " ficou pendente e será movimentado na próxima venda:\r\n" + erro,
                           ui::TMsgDlgType::mtError, ui::mbOK);
        if (paraAqui) break;
    }
    return todos;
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
