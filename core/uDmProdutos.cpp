/*
 * Keeps the product catalogue in client data sets: products, groups, tax codes, rates,
 * compositions, colours, sizes and suppliers. DataModuleCreate wires each chain and its handlers
 * once, so ConexaoGlobal must be set before; the Dados_ methods then reopen a set with their own
 * SQL, and the handlers fill in new rows and complete products before they are posted. Looking up
 * one product first asks only for record versions and skips the reading when CdsProdutos still
 * holds that state. The same query leaves the NCM version for the Dados_NCM call that follows.
 */
#include "core/uDmProdutos.h"

#include <utility>

#include "core/uDmQuendor.h"
#include "core/uLibrary.h"
#include "paf/uFuncoesPAFECF.h"
#include "platform/rtl/StrUtils.h"
#include "platform/ui/Dialogs.h"

TDmProdutos* DmProdutos = nullptr;

namespace {

db::TField& Campo(db::TDataSet& ds, const char* nome) { return ds.FieldByName(nome); }
// Null counts as zero, so CdsProdutosBeforePost treats a price never filled in like a price of 0.
double Num(const db::TDataSet& ds, const char* nome) {
    const db::TField& f = ds.FieldByName(nome);
    return f.IsNull() ? 0.0 : f.AsFloat();
}
// The parent key for new detail rows and for the subgroup list. It is 0 when the set is closed,
// empty or on a row without ID.
int IdAtual(const db::TClientDataSet& ds) {
    return ds.Active() && !ds.IsEmpty() && !ds.FieldByName("ID").IsNull() ? ds.FieldByName("ID").AsInteger() : 0;
}

// The new-record handler that only draws the row's id from its generator.
std::function<void(db::TDataSet&)> NovoID(const char* gerador) {
    // Copied, since the handler outlives this call.
    const std::string g = gerador;
    return [g](db::TDataSet& ds) { Campo(ds, "ID").SetAsInteger(GeraID(g)); };
}

// Two decimals when the settings are not there, in step with the two decimals of the mask below.
int Decimais() { return DmQuendor && DmQuendor->PAFECF ? DmQuendor->PAFECF->gDecimais : 2; }
std::string Mascara() {
    return DmQuendor && DmQuendor->PAFECF ? DmQuendor->PAFECF->gMascaraDec : std::string("###,###,###,##0.00");
}

// A data set open at rest, with nothing changed in it since it was read.
bool Intacto(const db::TClientDataSet& ds) {
    // The state test rules out a row still being edited or inserted, and ChangeCount rules out
    // edits posted to the set but not yet applied to the data base.
    return ds.Active() && ds.State() == db::TDataSetState::dsBrowse && ds.ChangeCount() == 0;
}

}  // namespace

// The module is the process's instance while it lives.
TDmProdutos::TDmProdutos() {
    // The global pointer is set last, so a failure while wiring does not leave it pointing at a
    // half-built module.
    DataModuleCreate();
    DmProdutos = this;
}
TDmProdutos::~TDmProdutos() {
    if (DmProdutos == this) DmProdutos = nullptr;
}

void TDmProdutos::DataModuleCreate() {
    LigaCadeia(QryProdutos, DspProdutos, CdsProdutos, "PRODUTOS", {"select * from produtos where produtos.id = :pID"});
    // Shares provider and query with CdsProdutos, so its updates are also answered under the table
    // name PRODUTOS.
    CdsProdutos2.Provider = &DspProdutos;
    LigaCadeia(QryGrupo, DspGrupo, CdsGrupo, "GRUPO", {"select * from grupo order by descricao"});
    LigaCadeia(QrySubGrupo, DspSubGrupo, CdsSubGrupo, "SUBGRUPO", {"select * from subgrupo where idgrupo = :pID"});
    LigaCadeia(QryNCM, DspNCM, CdsNCM, "NCM", {"select * from ncm"});
    LigaCadeia(QryCest, DspCest, CdsCest, "TAB_CEST", {"select * from tab_cest c"});
    LigaCadeia(QryCSTPisCofins, DspCSTPisCofins, CdsCSTPisCofins, "CST_PIS_COFINS", {"select * from cst_pis_cofins"});
    LigaCadeia(QryProduto_Aliquota, DspProduto_Aliquota, CdsProduto_Aliquota, "PRODUTO_ALIQUOTA",
               {"select * from produto_aliquota where produto_aliquota.idproduto = :pID"});
    LigaCadeia(QryProdutoComposto, DspProdutoComposto, CdsProdutoComposto, "PRODUTO_COMPOSTO",
               {"select * from produto_composto where produto_composto.id = :pID"});
    LigaCadeia(QryProdutoCor, DspProdutoCor, CdsProdutoCor, "PRODUTO_CORES",
               {"select * from produto_cores order by nome"});
    LigaCadeia(QryProdutoTamanho, DspProdutoTamanho, CdsProdutoTamanho, "PRODUTO_TAMANHO",
               {"select * from produto_tamanho order by numero"});
    LigaCadeia(QryProdutoFornecedor, DspProdutoFornecedor, CdsProdutoFornecedor, "PRODUTO_FORNECEDOR",
               {"select * from produto_fornecedor where produto_fornecedor.idproduto = :pID"});

    // CdsProdutos is not in this list because its handler below also has to count the openings.
    for (db::TClientDataSet* cds :
         {&CdsProdutos2, &CdsProdutoComposto, &CdsProdutoTamanho, &CdsProdutoFornecedor, &CdsProduto_Aliquota})
        cds->AfterOpen = [this](db::TDataSet& ds) { ConfiguraFormatos(ds); };
    CdsProdutos.AfterOpen = [this](db::TDataSet& ds) {
        // Counts each opening, whichever code caused it. LeProduto compares the number with the
        // one it remembered to learn whether the rows were replaced since.
        ++FAberturas;
        ConfiguraFormatos(ds);
    };

    CdsProdutos.OnNewRecord = [this](db::TDataSet& ds) { CdsProdutosNewRecord(ds); };
    CdsProdutos.BeforePost = [this](db::TDataSet& ds) { CdsProdutosBeforePost(ds); };
    // These copies must come after the two assignments above, or they would copy empty handlers.
    // They work for both sets because the handler acts on the data set it is given.
    CdsProdutos2.OnNewRecord = CdsProdutos.OnNewRecord;
    CdsProdutos2.BeforePost = CdsProdutos.BeforePost;
    CdsGrupo.AfterScroll = [this](db::TDataSet& ds) { CdsGrupoAfterScroll(ds); };
    CriaEstoque();
    CdsGrupo.OnNewRecord = [](db::TDataSet& ds) {
        Campo(ds, "ID").SetAsInteger(GeraID("GRUPO"));
        Campo(ds, "ATIVO").SetAsString("T");
        Campo(ds, "ATIVO_VENDA").SetAsString("T");
    };
    CdsSubGrupo.OnNewRecord = [this](db::TDataSet& ds) {
        Campo(ds, "ID").SetAsInteger(GeraID("SUBGRUPO"));
        // The subgroup belongs to the group the cursor is on in CdsGrupo, so that cursor must not
        // move before the insert.
        Campo(ds, "IDGRUPO").SetAsInteger(IdAtual(CdsGrupo));
        Campo(ds, "ATIVO").SetAsString("T");
    };
    CdsNCM.OnNewRecord = [](db::TDataSet& ds) { Campo(ds, "EXCECAO").SetAsInteger(0); };
    // Plays the part for Dados_NCM that FAberturas plays for LeProduto.
    CdsNCM.AfterOpen = [this](db::TDataSet&) { ++FAberturasNCM; };
    CdsProduto_Aliquota.OnNewRecord = [this](db::TDataSet& ds) {
        Campo(ds, "ID").SetAsInteger(GeraID("PRODUTO_ALIQUOTA"));
        Campo(ds, "IDPRODUTO").SetAsInteger(IdAtual(CdsProdutos));
        Campo(ds, "ALIQUOTA").SetAsFloat(0);
        Campo(ds, "REDUCAO_BASE").SetAsFloat(0);
    };
    // No generator here: ID holds the key of the product being composed, which is also what
    // Dados_ProdComposto filters by.
    CdsProdutoComposto.OnNewRecord = [this](db::TDataSet& ds) { Campo(ds, "ID").SetAsInteger(IdAtual(CdsProdutos)); };
    CdsProdutoCor.OnNewRecord = NovoID("PRODUTO_CORES");
    CdsProdutoTamanho.OnNewRecord = [](db::TDataSet& ds) {
        Campo(ds, "ID").SetAsInteger(GeraID("PRODUTO_TAMANHO"));
        Campo(ds, "NUMERO").SetAsInteger(ProximoNumeroTamanho());
    };
    CdsProdutoFornecedor.OnNewRecord = [this](db::TDataSet& ds) {
        Campo(ds, "ID").SetAsInteger(GeraID("PRODUTO_FORNECEDOR"));
        Campo(ds, "IDPRODUTO").SetAsInteger(IdAtual(CdsProdutos));
    };
    CdsProdutoFornecedor.BeforePost = [](db::TDataSet& ds) {
        // The name comes from the row CdsConsulta is on at the moment of posting. When that set is
        // closed, empty or without a NOME column, the name already in the row stays.
        db::TClientDataSet* consulta = DmQuendor ? &DmQuendor->CdsConsulta : nullptr;
        if (consulta && consulta->Active() && !consulta->IsEmpty() && consulta->FindField("NOME"))
            Campo(ds, "NOME_FORNECEDOR").SetAsString(consulta->FieldByName("NOME").AsString());
    };
}

void TDmProdutos::ConfiguraFormatos(db::TDataSet& ds) {
    const std::string mascara = Mascara();
    auto formata = [&](const char* nome, const std::string& exibe, const std::string& edita) {
        // FindField gives null for a column that the opened text did not select, and such a column
        // is skipped instead of raising an error.
        db::TField* f = ds.FindField(nome);
        if (!f) return;
        f->DisplayFormat = exibe;
        if (!edita.empty()) f->EditFormat = edita;
    };
    // The set is recognised by its address, so a set not named in this chain keeps its default
    // formats even if its AfterOpen leads here.
    if (&ds == &CdsProdutos || &ds == &CdsProdutos2) {
        for (const char* n : {"PRECO_COMPRA", "PRECO_VENDA"}) formata(n, mascara, mascara);
        for (const char* n : {"ALIQUOTA_ICMS", "ALIQUOTA_IPI", "ALIQUOTA_PIS", "ALIQUOTA_COFINS", "MARGEM_LUCRO",
                              "REDUCAO_BASE", "PERC_DESC", "PERC_COM", "MVA"})
            formata(n, "##,##0.00", "");
    } else if (&ds == &CdsProdutoComposto) {
        formata("VALOR", mascara, mascara);
        formata("QUANTIDADE", "###,###,###0.000", "###,###,###0,000");
    } else if (&ds == &CdsProdutoFornecedor) {
        formata("VALOR_COMPRA", mascara, "");
        formata("DATA_ULTCOMPRA", "dd/mm/yyyy", "");
        if (db::TField* f = ds.FindField("DATA_ULTCOMPRA")) f->EditMask = "!99/99/0000;1; ";
    } else if (&ds == &CdsProdutoTamanho) {
        formata("METRAGEM", "##,##0.00", "");
    } else if (&ds == &CdsProduto_Aliquota) {
        formata("ALIQUOTA", "##,##0.00", "");
        formata("REDUCAO_BASE", "##,##0.00", "");
    }
}

// ---------------------------------------------------------------- openers

bool TDmProdutos::Dados_Produto(int fID) {
    // Serves both the version query and the full reading, so the two conditions must use the same
    // parameter name. Capturing by reference is enough because LeProduto runs it before returning.
    const auto params = [&](db::TSQLQuery& q) { q.ParamByName("pID").SetAsInteger(fID); };
    return LeProduto("I" + std::to_string(fID), "p.id = :pID", params, [&] {
        return ReabreDataSet(CdsProdutos, {"select * from produtos", "where produtos.id = :pID"}, params);
    });
}

bool TDmProdutos::Dados_Produto(const std::string& fEAN13) {
    const auto params = [&](db::TSQLQuery& q) { q.ParamByName("pEAN13").SetAsString(fEAN13); };
    // The leading letter keeps the two kinds of key apart: ID 789 is remembered under I789 and the
    // code 789 under E789.
    return LeProduto("E" + fEAN13, "p.ean13 = :pEAN13", params, [&] {
        return ReabreDataSet(CdsProdutos, {"select * from produtos", "where produtos.EAN13 = :pEAN13"}, params);
    });
}

// Describes the current state of the matching products as text, one line per product and stock
// row. Firebird's rdb$record_version changes when a row is updated, so equal texts mean unchanged
// rows. Product 10 at version 501, with stock row 4 at version 620 and NCM 22030000, exception 0,
// at version 88, gives "10|501|4|620|22030000|0|88|". The left joins keep a product that has no
// stock row or NCM row.
std::string TDmProdutos::VersoesDoProduto(const char* Onde, const std::function<void(db::TSQLQuery&)>& Params) {
    db::TSQLQuery q(ConexaoGlobal);
    q.SQL.Add("select p.id, p.rdb$record_version as vp, e.id as ide, e.rdb$record_version as ve,");
    q.SQL.Add("p.codigo_ncm as ncm, coalesce(p.excecao_ncm, 0) as excecao, n.rdb$record_version as vn");
    q.SQL.Add("from produtos p");
    q.SQL.Add("left join estoque e on e.idproduto = p.id and e.idempresa = :pIDEmpresa");
    q.SQL.Add("left join ncm n on n.codigo = p.codigo_ncm and n.excecao = coalesce(p.excecao_ncm, 0)");
    q.SQL.Add(std::string("where ") + Onde);
    // A fixed order is needed because the texts are compared whole, and because the test for a
    // second product below only looks at the previous row.
    q.SQL.Add("order by p.id, e.id");
    q.ParamByName("pIDEmpresa").SetAsInteger(IdEmpresa);
    Params(q);
    q.Open();
    std::string r;
    std::string produto;
    bool umProduto = true;
    // Cleared first, so a lookup that finds nothing leaves no NCM version behind.
    FNCMDaConsulta = {};
    for (q.First(); !q.Eof(); q.Next()) {
        for (const char* c : {"ID", "VP", "IDE", "VE", "NCM", "EXCECAO", "VN"}) r += q.FieldByName(c).AsString() + "|";
        r += "\n";
        const std::string id = q.FieldByName("ID").AsString();
        // Several stock rows of one product repeat its ID and do not count: 10, 10 is one product,
        // 10, 11 is two. With two products there is no single NCM to pass on, so the version is
        // dropped after the loop.
        if (!produto.empty() && id != produto) umProduto = false;
        produto = id;
        FNCMDaConsulta = {q.FieldByName("NCM").AsString(), q.FieldByName("EXCECAO").AsString(),
                          q.FieldByName("VN").AsString()};  // no version: the product's code has no row
    }
    if (!umProduto) FNCMDaConsulta = {};
    return r;
}

bool TDmProdutos::LeProduto(const std::string& Chave, const char* Onde,
                            const std::function<void(db::TSQLQuery&)>& Params, const std::function<bool()>& Le) {
    // Without a connection no versions can be asked for, so the reading runs directly.
    if (!ConexaoGlobal) return Le();
    // The company is part of the key because the stock row depends on it: ID 789 in company 1 is
    // "I789@1".
    const std::string chave = Chave + "@" + std::to_string(IdEmpresa);
    const std::string versoes = VersoesDoProduto(Onde, Params);
    // The rows in memory are reused only if key and versions match, CdsProdutos was not opened
    // again, and neither set has pending edits. The row counts make sure that one product and at
    // most one stock row are held. An empty text means no product was found and never counts as a
    // match.
    if (!versoes.empty() && FLeituraProduto.chave == chave && FLeituraProduto.versoes == versoes &&
        FLeituraProduto.aberturas == FAberturas && Intacto(CdsProdutos) && CdsProdutos.RecordCount() == 1 &&
        Intacto(CdsEstoque) && CdsEstoque.RecordCount() <= 1)
        return true;
    // Forgotten before the reading, so an exception in it leaves nothing remembered.
    FLeituraProduto = {};
    const bool achou = Le();
    // Versions taken before the reading: a change that came in between shows at the next lookup.
    if (achou && !versoes.empty()) FLeituraProduto = {chave, versoes, FAberturas};
    return achou;
}

bool TDmProdutos::Dados_Produto2(rtl::TDateTime pDatai, rtl::TDateTime pDataf, bool ApenasProdMovto) {
    // Both dates are ignored in this case and the whole table is loaded.
    if (!ApenasProdMovto) return ReabreDataSet(CdsProdutos2, {"select * from produtos"});
    // Each product once, however many item lines sold it.
    return ReabreDataSet(
        CdsProdutos2,
        {"select p.* from produtos p", "where p.id in (select i.idproduto from pedido n",
         "inner join pedido_itens i on n.id = i.idpedido",
         // Both days whole: from the start of the first to the end of the last.
         "where n.data_entrega >= :pDatai and n.data_entrega < :pDepois",
         "and n.idempresa = :pIDEmpresa", "and n.confirmada = 'S')", "order by p.id"},
        [&](db::TSQLQuery& q) {
            q.ParamByName("pDatai").SetAsDateTime(rtl::DateOf(pDatai));
            // A TDateTime counts in days, so +1 is the next midnight. A period from the 3rd to the
            // 5th ends before the 6th at 00:00, and a delivery at 23:59 on the 5th is included.
            q.ParamByName("pDepois").SetAsDateTime(rtl::DateOf(pDataf) + 1);
            q.ParamByName("pIDEmpresa").SetAsInteger(IdEmpresa);
        });
}

bool TDmProdutos::Dados_Grupo() { return ReabreDataSet(CdsGrupo, {"select * from grupo", "order by descricao"}); }

bool TDmProdutos::Dados_SubGrupo(int fIDGrupo) {
    return ReabreDataSet(CdsSubGrupo, {"select * from subgrupo", "where idgrupo = :pID"},
                         [&](db::TSQLQuery& q) { q.ParamByName("pID").SetAsInteger(fIDGrupo); });
}

// Opening the whole table raises FAberturasNCM, so the next lookup of a single code cannot take
// these rows for its own.
bool TDmProdutos::Dados_NCM() { return ReabreDataSet(CdsNCM, {"select * from ncm"}); }

bool TDmProdutos::Dados_NCM(const std::string& pCodigo, int pExcecao) {
    // The product lookup just before saw the row's version (or that there is none): while it is the
    // one CdsNCM was read with, and nothing opened or changed CdsNCM since, what it holds is the data
    // base's.
    const TVersaoNCM daConsulta = std::exchange(FNCMDaConsulta, {});
    const bool conhecida = !daConsulta.codigo.empty() && daConsulta.codigo == pCodigo &&
                           daConsulta.excecao == std::to_string(pExcecao);
    // An empty version means the table had no such row, so the set must hold 0 rows and the answer
    // is false; otherwise it must hold exactly 1 and the answer is true.
    if (conhecida && FLeituraNCM == daConsulta && FAberturasNCMLidas == FAberturasNCM && Intacto(CdsNCM) &&
        CdsNCM.RecordCount() == (daConsulta.versao.empty() ? 0 : 1))
        return !daConsulta.versao.empty();
    FLeituraNCM = {};
    const bool achou =
        ReabreDataSet(CdsNCM, {"select * from ncm", "where NCM.codigo = :pCodigo", "and NCM.excecao = :pExcecao"},
                      [&](db::TSQLQuery& q) {
                          q.ParamByName("pCodigo").SetAsString(pCodigo);
                          q.ParamByName("pExcecao").SetAsInteger(pExcecao);
                      });
    // True when both queries agree: a row was found and has a version, or none was found and there
    // is no version. If the row appeared or vanished between them, nothing is remembered.
    if (conhecida && achou != daConsulta.versao.empty()) {
        FLeituraNCM = daConsulta;
        FAberturasNCMLidas = FAberturasNCM;
    }
    return achou;
}

// The text "2203" finds 22030000 and every other code that begins so; an empty text finds every
// row whose ncm is not null.
bool TDmProdutos::Dados_Cest(const std::string& pNCM) {
    // A prefix parameter as long as the column: a pattern with "%" would not fit a full code.
    return ReabreDataSet(CdsCest, {"select * from tab_cest c", "where c.ncm starting with :pNCM"},
                         [&](db::TSQLQuery& q) { q.ParamByName("pNCM").SetAsString(pNCM); });
}

bool TDmProdutos::Dados_CST_Pis_Cofins() { return ReabreDataSet(CdsCSTPisCofins, {"select * from cst_pis_cofins"}); }

bool TDmProdutos::Dados_Produto_Aliquota(int pIDProd, const std::string& pUF) {
    std::vector<std::string> sql = {"select * from produto_aliquota", "where produto_aliquota.idproduto = :pID"};
    // The clause and its parameter depend on the same test and must stay together, since binding a
    // name absent from the text fails. An empty pUF loads the product's rows for every uf.
    if (!pUF.empty()) sql.push_back("and produto_aliquota.uf = :pUF");
    return ReabreDataSet(CdsProduto_Aliquota, sql, [&](db::TSQLQuery& q) {
        q.ParamByName("pID").SetAsInteger(pIDProd);
        if (!pUF.empty()) q.ParamByName("pUF").SetAsString(pUF);
    });
}

bool TDmProdutos::Dados_ProdComposto(int fID) {
    return ReabreDataSet(CdsProdutoComposto, {"select * from produto_composto", "where produto_composto.id = :pID"},
                         [&](db::TSQLQuery& q) { q.ParamByName("pID").SetAsInteger(fID); });
}

bool TDmProdutos::Dados_ProdCor() {
    return ReabreDataSet(CdsProdutoCor, {"select * from produto_cores", "order by nome"});
}

bool TDmProdutos::Dados_ProdTamanho() {
    return ReabreDataSet(CdsProdutoTamanho, {"select * from produto_tamanho", "order by numero"});
}

bool TDmProdutos::Dados_ProdFornecedor(int fIDProduto) {
    return ReabreDataSet(CdsProdutoFornecedor,
                         {"select * from produto_fornecedor", "where produto_fornecedor.idproduto = :pID"},
                         [&](db::TSQLQuery& q) { q.ParamByName("pID").SetAsInteger(fIDProduto); });
}

// ---------------------------------------------------------------- handlers

void TDmProdutos::CdsGrupoAfterScroll(db::TDataSet& DataSet) {
    // Inserting a group also fires this event, in insert state; the subgroups are reloaded only
    // when the cursor rests on a stored row.
    if (DataSet.State() != db::TDataSetState::dsBrowse) return;
    Dados_SubGrupo(IdAtual(CdsGrupo));
}

// Serves CdsProdutos and CdsProdutos2, so fields are reached through DataSet and not through
// either member. PRECO_VENDA starts at 0, which makes CdsProdutosBeforePost work out the price
// unless the user types one.
void TDmProdutos::CdsProdutosNewRecord(db::TDataSet& DataSet) {
    Campo(DataSet, "ID").SetAsInteger(GeraID("PRODUTOS"));
    Campo(DataSet, "ATIVO").SetAsString("T");
    Campo(DataSet, "CONTROLAR_ESTOQUE").SetAsString("S");
    for (const char* n :
         {"PERC_DESC", "PERC_COM", "PRECO_COMPRA", "PRECO_VENDA", "ESTOQUE", "ALIQUOTA_ICMS", "ALIQUOTA_IPI"})
        Campo(DataSet, n).SetAsFloat(0);
    Campo(DataSet, "QUANT_CAIXA").SetAsFloat(1);
    Campo(DataSet, "TIPOPROD").SetAsInteger(0);
    Campo(DataSet, "TIPO_PRODUTO").SetAsInteger(0);
    Campo(DataSet, "MARGEM_LUCRO").SetAsFloat(MargemLucro);
    Campo(DataSet, "IPPT").SetAsString("T");
    Campo(DataSet, "IAT").SetAsString("T");
    Campo(DataSet, "EDITA_DESC_PED").SetAsString("N");
    Campo(DataSet, "EXCECAO_NCM").SetAsInteger(0);
    for (const char* n : {"BENS_CONSUMO", "PROD_COMPONENTE", "FRACIONADO", "PESAVEL", "COMBUSTIVEL"})
        Campo(DataSet, n).SetAsString("N");
}

void TDmProdutos::CdsProdutosBeforePost(db::TDataSet& DataSet) {
    // A price already entered is left as it is, even when cost or margin change later.
    if (Num(DataSet, "PRECO_VENDA") == 0) {
        const double compra = Num(DataSet, "PRECO_COMPRA");
        const double margem = Num(DataSet, "MARGEM_LUCRO");
        // Stays 0 when TipoCalcPerc is neither 0 nor 1.
        double preco = 0;
        if (TipoCalcPerc == 0) {
            // Margin on the cost: 50.00 with 30% gives 50 * 130 / 100 = 65.00.
            preco = compra * (100 + margem) / 100;
        } else if (TipoCalcPerc == 1) {
            // A margin on the sale price must leave something of the price.
            if (margem >= 100) {
                ui::MessageDlg("A margem de lucro deve ser menor que 100% para calcular o preço de venda!!!",
                               ui::TMsgDlgType::mtWarning, ui::mbOK);
                // Raises the silent exception that cancels the post, so the row stays in edit with
                // its values. Going on with a margin of 100 would divide by zero.
                rtl::Abort();
            }
            // Margin on the sale price: 50.00 with 30% gives 50 / 0.70 = 71.428..., of which 30%
            // is margin. TruncaDecimais then brings it to the configured decimals.
            preco = compra / ((100 - margem) / 100);
        }
        Campo(DataSet, "PRECO_VENDA").SetAsFloat(TruncaDecimais(Decimais(), preco).ToDouble());
    }
    // A product without a barcode gets one made from its ID, so the ID must be set by now;
    // CdsProdutosNewRecord does that for new rows.
    if (rtl::Trim(DataSet.FieldByName("EAN13").AsString()).empty())
        Campo(DataSet, "EAN13").SetAsString(ZerosEsquerda(rtl::IntToStr(Campo(DataSet, "ID").AsInteger()), 13));
    // Set on each post, so an edited product is marked again as well as a new one.
    Campo(DataSet, "SINCRONIZADO").SetAsString("N");
    // Must stay last, because it is computed from the row as it stands; a field changed after it
    // would not be reflected in the stored value.
    Campo(DataSet, "MD5REGISTRO").SetAsString(GeraMD5Registro(DataSet));
}
