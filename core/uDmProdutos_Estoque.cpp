// The stock side of the products data module: the company's stock rows, the
// log of stock movements, the day's snapshot and the NCM table import.
#include <memory>

#include "core/uDmProdutos.h"
#include "core/uLibrary.h"
#include "paf/BrioIBPTax.h"
#include "paf/uDmBrio.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/StrUtils.h"
#include "platform/ui/Dialogs.h"

namespace {

// Transaction of the NCM import (outside the range of IniciaTransacao's ids).
const uint32_t kTransacaoNCM = 0x4E434D00;

}  // namespace

// The statements given here only give each chain a starting shape: Dados_Estoque and
// Dados_MovimentoEst pass their own SQL whenever they open. The handlers have to be attached
// before the first opening, or that opening is neither counted nor followed by the stock row.
void TDmProdutos::CriaEstoque() {
    LigaCadeia(QryEstoque, DspEstoque, CdsEstoque, "ESTOQUE", {"select * from estoque where idproduto = :pIDProd"});
    LigaCadeia(QryMovimentoEst, DspMovimentoEst, CdsMovimentoEst, "MOVIMENTO_EST",
               {"select * from movimento_est where idproduto = :pID"});
    LigaCadeia(QryFechamentoEst, DspFechamentoEst, CdsFechamentoEst, "FECHAMENTO_EST", {"select * from fechamento_est"});
    // Stock openings count in the same FAberturas as product openings, so a reading kept in
    // FLeituraProduto stops matching as soon as anything reopens CdsEstoque.
    CdsEstoque.AfterOpen = [this](db::TDataSet&) { ++FAberturas; };
    CdsEstoque.OnNewRecord = [](db::TDataSet& ds) {
        ds.FieldByName("ID").SetAsInteger(GeraID("ESTOQUE"));
        ds.FieldByName("IDEMPRESA").SetAsInteger(IdEmpresa);
    };
    // The stock row of the current product follows it.
    CdsProdutos.AfterScroll = [this](db::TDataSet& ds) {
        // With no product row the stock is opened for id 0, so the rows of the previous product do
        // not stay on view.
        Dados_Estoque(ds.IsEmpty() ? 0 : ds.FieldByName("ID").AsInteger(), IdEmpresa);
    };
    // These defaults are why Anota_TabMovEst sets neither the id nor the date and time of a
    // movement.
    CdsMovimentoEst.OnNewRecord = [](db::TDataSet& ds) {
        ds.FieldByName("ID").SetAsInteger(GeraID("MOVIMENTO_EST"));
        ds.FieldByName("IDEMPRESA").SetAsInteger(IdEmpresa);
        ds.FieldByName("DATA").SetAsDateTime(DataAtual());
        ds.FieldByName("HORA").SetAsDateTime(HoraAtual());
    };
}

bool TDmProdutos::Dados_Estoque(int pIDProduto, int pIDEmpresa) {
    return ReabreDataSet(CdsEstoque,
                         {"select * from estoque", "where estoque.idproduto = :pIDProd",
                          "and estoque.idempresa = :pIDEmpresa"},
                         [&](db::TSQLQuery& q) {
                             q.ParamByName("pIDProd").SetAsInteger(pIDProduto);
                             q.ParamByName("pIDEmpresa").SetAsInteger(pIDEmpresa);
                         });
}

bool TDmProdutos::Dados_MovimentoEst(int fID) {
    return ReabreDataSet(CdsMovimentoEst, {"select * from movimento_est", "where movimento_est.idproduto = :pID"},
                         [&](db::TSQLQuery& q) { q.ParamByName("pID").SetAsInteger(fID); });
}

// Dados_MovimentoEst(0) serves just to have an open set to append to; a set that is already open
// takes the new row beside the ones it holds. The row stays pending until the caller applies
// CdsMovimentoEst.
void TDmProdutos::Anota_TabMovEst(int fTipoMov, int fIdProduto, double fQuant, int fIdPedido) {
    if (!CdsMovimentoEst.Active()) Dados_MovimentoEst(0);
    CdsMovimentoEst.Append();
    CdsMovimentoEst.FieldByName("IDPRODUTO").SetAsInteger(fIdProduto);
    // FindField gives null where the table has no IDPEDIDO column, and the movement is then
    // recorded without its order instead of failing.
    if (db::TField* pedido = CdsMovimentoEst.FindField("IDPEDIDO"); pedido && fIdPedido != 0)
        pedido->SetAsInteger(fIdPedido);
    CdsMovimentoEst.FieldByName("IDEMPRESA").SetAsInteger(IdEmpresa);
    // The sign carries the direction: a quantity of 3 is stored as -3 with fTipoMov 0 and as 3
    // with fTipoMov 1. Callers pass it positive, because a negative exit would turn into an entry.
    CdsMovimentoEst.FieldByName("QUANTIDADE").SetAsFloat(fTipoMov == 0 ? -fQuant : fQuant);
    CdsMovimentoEst.Post();
}

void TDmProdutos::Grava_TabMovEst(int fTipoMov, int fIdProduto, double fQuant) {
    Anota_TabMovEst(fTipoMov, fIdProduto, fQuant);
    // A refused movement is dropped, or the next one would be refused with it.
    if (!GravaDataSet(CdsMovimentoEst)) CdsMovimentoEst.CancelUpdates();
}

// The update goes straight to the table, so an open CdsEstoque still shows the old snapshot until
// it is read again. Date and time are the database server's, and a product without a stock row for
// the company changes nothing.
void TDmProdutos::Grava_EstoqueDia(int pIDProd) {
    TConsulta c({"update estoque x set", "x.estoque_dia = x.quantidade,", "x.data_estoque = current_date,",
                 "x.hora_estoque = current_time", "where x.idproduto = :pIDProd", "and x.idempresa = :pIDEmpresa"});
    c.P("pIDProd").SetAsInteger(pIDProd);
    c.P("pIDEmpresa").SetAsInteger(IdEmpresa);
    c.q.ExecSQL();
}

void TDmProdutos::ImportaDadosTabelaNCM() {
    // Besides testing for rows, this call leaves CdsNCM open and empty for the appends below.
    if (Dados_NCM()) return;
    std::string arquivo = rtl::ApplicationPath() + "tabela" + rtl::PathDelim();
    // A cancelled choice imports nothing (the reader would otherwise try its download address).
    if (!ui::Dialogs().OpenFile("Abrir tabela IBPTax", "Tabela IBPTax|*.csv", arquivo) || rtl::Trim(arquivo).empty())
        return;

    // propria owns a reader only when this method had to create one; ibpt merely points at it or
    // at the shared reader, which must outlive the import.
    std::unique_ptr<paf::TBrioIBPTax> propria;
    paf::TBrioIBPTax* ibpt = paf::DmBrio && paf::DmBrio->BrioIBPTax1 ? paf::DmBrio->BrioIBPTax1.get() : nullptr;
    if (!ibpt) {
        propria = std::make_unique<paf::TBrioIBPTax>();
        ibpt = propria.get();
    }
    // The first line that the reader could not take stops the import.
    std::string erroLeitura;
    // The temporary handler refers to local variables, so the previous one is put back on both the
    // normal and the failing path before this method returns.
    const paf::TBrioIBPTaxErroImportacao anterior = ibpt->OnErroImportacao;
    ibpt->OnErroImportacao = [&](const std::string& linha, const std::string& erro) {
        // Only the first error is kept, and errors on blank lines are ignored, so an empty line
        // does not stop the import.
        if (erroLeitura.empty() && !rtl::Trim(linha).empty()) erroLeitura = erro;
    };

    db::TTransactionDesc td;
    td.TransactionID = kTransacaoNCM;
    bool iniciada = false;
    int linha = 0;
    try {
        const bool aberta = ibpt->AbrirTabela(arquivo);
        ibpt->OnErroImportacao = anterior;
        if (!erroLeitura.empty()) throw rtl::Exception(erroLeitura);
        if (aberta) {
            // All rows or none: one transaction for the whole table.
            ConexaoGlobal->StartTransaction(td);
            // Set only after the transaction has really started, so the handler below never rolls
            // back one that failed to start.
            iniciada = true;
            for (int i = 0; i < ibpt->Itens().Count(); ++i) {
                linha = i + 1;
                const paf::TBrioIBPTaxRegistro& r = ibpt->Itens().Items(i);
                const std::string excecao = rtl::Trim(r.Excecao);
                int numeroExcecao = 0;
                // A blank exception becomes 0, "2" becomes 2, and text that is no number ends the
                // whole import.
                if (!excecao.empty() && !rtl::TryStrToInt(excecao, numeroExcecao))
                    throw rtl::Exception("a exceção \"" + excecao + "\" do NCM " + r.NCM + " não é um número");
                CdsNCM.Append();
                CdsNCM.FieldByName("CODIGO").SetAsString(r.NCM);
                CdsNCM.FieldByName("EXCECAO").SetAsInteger(numeroExcecao);
                CdsNCM.FieldByName("TABELA").SetAsInteger(static_cast<int>(r.Tabela));
                CdsNCM.FieldByName("ALIQ_NACIONAL").SetAsFloat(r.FederalNacional);
                CdsNCM.FieldByName("ALIQ_IMPORTACAO").SetAsFloat(r.FederalImportado);
                CdsNCM.FieldByName("ALIQ_ESTADUAL").SetAsFloat(r.Estadual);
                CdsNCM.FieldByName("ALIQ_MUNICIPAL").SetAsFloat(r.Municipal);
                CdsNCM.FieldByName("DESCRICAO").SetAsString(rtl::Copy(r.Descricao, 1, 512));
                CdsNCM.Post();
            }
            // From here an error belongs to no single record, and 0 keeps a record number out of
            // the message.
            linha = 0;
            CdsNCM.ApplyUpdates(0);
            ConexaoGlobal->Commit(td);
        }
    } catch (const std::exception& e) {
        ibpt->OnErroImportacao = anterior;
        if (iniciada && ConexaoGlobal->InTransaction()) {
            // A failing rollback is swallowed so that the user sees the error that caused it.
            try {
                ConexaoGlobal->Rollback(td);
            } catch (const std::exception&) {
            }
        }
        // Without this the appended rows would stay pending in CdsNCM and go out with its next
        // save.
        if (CdsNCM.Active()) CdsNCM.CancelUpdates();
        const std::string onde = linha > 0 ? " no registro " + std::to_string(linha) : std::string();
        ui::MessageDlg("Erro ao importar a tabela NCM" + onde + ": " + e.what() +
                           "\nNenhum registro da tabela foi importado.",
                       ui::TMsgDlgType::mtError, ui::mbOK);
    }
}
