// Block C of the EFD-Contribuições generator: the invoices of purchases and
// sales with their items, the sales and purchases consolidated per product
// and the fiscal-printer sales consolidated per item.
#include <QLabel>
#include <QProgressBar>

#include "fiscal_files/uRotinas_PisCofins.h"
#include "fiscal_files/uRotinas_PisCofins_Util.h"
#include "platform/db/DBClient.h"
#include "sped/BrioEPCBloco_C.h"
#include "sped/BrioSPEDPisCofins.h"

using namespace rotinas_pc;

namespace {

// The select list of a PIS or COFINS line query: its grouping columns and
// the sums of both taxes' rows.
void Linhas(TConsulta& q, const std::string& Colunas) {
    // Writes the opening part of the statement, up to the select list; the caller appends from,
    // where and a group by that must name the same columns as Colunas. The unit discount comes off
    // the price before the quantity is applied: a price of 10 with a discount of 1 and a quantity
    // of 3 gives val_prod 27.
    q.q.SQL.Add("select " + Colunas + ",");
    // Without coalesce an item whose discount is null would give a null product, and sum would
    // leave its whole value out.
    q.q.SQL.Add("sum((i.valor - coalesce(i.desconto, 0)) * i.quantidade) as val_prod,");
    // Both taxes are summed whichever one the caller groups by, so a single select list serves the
    // PIS and the COFINS lines; the caller picks val_pis or val_cofins by name.
    q.q.SQL.Add("sum(i.desconto) as val_desc, sum(i.valor_pis) as val_pis, sum(i.valor_cofins) as val_cofins");
}

}  // namespace

// Opens the block, then goes through the companies of CdsEmpresa and hands each ID to the fillers
// below, which query and write on their own. The records are created without naming a parent, so
// the calls run parent first: C001, then C010, then the documents and consolidations of that
// company.
void TSPED_PC::DadosBlocoPC_C(db::TDataSet& CdsEmpresa, TDateTime pDatai, TDateTime pDataf, int /*CodEmp*/,
                              int pEscrApur, bool VerificaSTIPI) {
    TBloco_C& b = *Sped().Bloco_C();
    // Must come before ConsolidaVendas, which uses CdsConsolidacao as its working set and does not
    // create it.
    CriaConsolidacao();
    // The host may leave the bar unset, hence the test. With its minimum at 0, a maximum of 0
    // makes Qt show a busy indicator until a stage sets a real maximum.
    if (sProgressBar1) {
        sProgressBar1->setMaximum(0);
        sProgressBar1->setValue(0);
    }
    TRegistroC001& a = *b.RegistroC001New();
    // With a value other than 2 the block consists of its opening record marked as having no data:
    // no company record is created and no query runs.
    if (pEscrApur != 2) {
        a.IND_MOV = sped::TBrioIndMov::imSemDados;
        return;
    }
    a.IND_MOV = sped::TBrioIndMov::imComDados;
    CadaLinha(CdsEmpresa, [&] {
        // This is the key of the company in the data base, which the queries bind as pEmpresa; the
        // CNPJ goes to the record alone.
        const int empresa = I(CdsEmpresa, "ID");
        TRegistroC010& e = *b.RegistroC010New();
        e.CNPJ = SomenteNumeros(S(CdsEmpresa, "CNPJ_CPF"));
        e.IND_ESCRI = TBrioIndEscrituracao::IndEscriConsolidado;
        // Purchases take part when the host sets sNotasEntrada, and the same flag governs
        // ConsolidaCompras below, so documents and consolidation of purchases appear or stay out
        // together. Sales and coupons do not depend on it.
        if (sNotasEntrada) NotasC(true, empresa, pDatai, pDataf, VerificaSTIPI);
        NotasC(false, empresa, pDatai, pDataf, VerificaSTIPI);
        ConsolidaVendas(empresa, pDatai, pDataf);
        if (sNotasEntrada) ConsolidaCompras(empresa, pDatai, pDataf);
        ConsolidaECF(empresa, pDatai, pDataf);
    });
}

// Writes the documents of one side, purchases or sales, as C100 records with their items as C170.
// Compra picks the query, the participant, the column names and the default tax situations; the
// rest is shared, so a column read without testing Compra has to be present in both select lists.
void TSPED_PC::NotasC(bool Compra, int Empresa, TDateTime Datai, TDateTime Dataf, bool VerificaSTIPI) {
    TBloco_C& b = *Sped().Bloco_C();
    std::unique_ptr<TConsulta> docs;
    // In both queries the classification is joined with a left join but tested in the where
    // clause, so a document without a classification drops out just like one whose
    // apropriar_icms_ap is not 'N'. The date limits are inclusive, and cancelled or unnumbered
    // documents stay out.
    if (Compra)
        docs = std::make_unique<TConsulta>(std::initializer_list<const char*>{
            "select distinct c.id, c.idfornecedor, c.nota, c.data_compra, c.tipo_frete, c.status_nfe,",
            "c.valor_total, c.desconto, c.valor, c.base_icms, c.valor_icms, c.base_icms_st, c.devolucao,",
            "c.valor_icms_st, c.valor_ipi, c.valor_pis, c.valor_cofins, c.chave_nfe, c.valor_frete,",
            "c.valor_outros, c.valor_seguro from compras c",
            "left outer join classificacao cf on c.id_classificacao = cf.id",
            "where c.data_compra between :pDatai and :pDataf", "and c.cancelado = 'N'", "and c.nota is not null",
            "and c.idempresa = :pEmpresa", "and cf.apropriar_icms_ap = 'N'"});
    else
        docs = std::make_unique<TConsulta>(std::initializer_list<const char*>{
            "select distinct p.id, p.idcliente, p.status_nfe, p.numero_doc, p.data_entrega, p.tipo_frete,",
            "p.valor_total, p.desconto, p.valor, p.base_icms, p.valor_icms, p.base_icms_st, p.valor_icms_st,",
            "p.valor_ipi, p.valor_pis, p.valor_cofins, p.chave_nfe, p.valor_frete, p.valor_seguro,",
            "p.valor_outros from pedido p", "left outer join classificacao x on p.id_classificacao = x.id",
            "where p.data_entrega between :pDatai and :pDataf", "and p.cancelado = 'N'",
            "and p.numero_doc is not null", "and p.idempresa = :pEmpresa", "and x.apropriar_icms_ap = 'N'"});
    db::TSQLQuery& q = docs->q;
    // Kept as a function because the same binding is used twice: on the document query itself and,
    // through ContaLinhas, for the count that sizes the progress bar. A new parameter in the
    // queries has to be bound here.
    const auto parametros = [&](TConsulta& c) {
        Periodo(c, Datai, Dataf);
        c.P("pEmpresa").SetAsInteger(Empresa);
    };
    parametros(*docs);
    // The documents of the month read as they come, each written ahead with its items as they
    // pile up.
    IniciaEtapa(Compra ? "Registros de Entrada" : "Registros de Saidas", ContaLinhas(*docs, parametros));
    // The item checks VerificaItensST and VerificaItensIPI get the document id together with this
    // code, 0 for a purchase and 1 for a sale, since ids of the two tables can coincide.
    const int tipo = Compra ? 0 : 1;
    CadaLinhaLida(*docs, [&] {
        const std::string status = T(q, "STATUS_NFE");
        // A purchase may have no status at all and still be reported, while a sale needs status
        // 100. A sale with an empty status is therefore left out.
        const bool reportado = Compra ? (status.empty() || status == "100") : status == "100";
        if (reportado) {
            const int id = I(q, "ID");
            TRegistroC100& d = *b.RegistroC100New();
            d.IND_OPER = Compra ? sped::TBrioIndOper::tpEntradaAquisicao : sped::TBrioIndOper::tpSaidaPrestacao;
            // DEVOLUCAO is selected for purchases only, so Compra has to be tested first; the
            // short circuit keeps the sales query from being asked for a column it lacks. A
            // purchase with 'N' was issued by the third party; other purchases, and sales, count
            // as own issue.
            d.IND_EMIT = Compra && T(q, "DEVOLUCAO") == "N" ? sped::TBrioIndEmit::edTerceiros
                                                            : sped::TBrioIndEmit::edEmissaoPropria;
            d.COD_PART = Compra ? CodigoParticipante('F', I(q, "IDFORNECEDOR"))
                                : CodigoParticipante('C', I(q, "IDCLIENTE"));
            // The presence of an access key decides the model: with a key the document is 55,
            // without one it is 01.
            d.COD_MOD = T(q, "CHAVE_NFE").empty() ? "01" : "55";
            d.COD_SIT = TBrioSituacaoDF::sdfRegular;
            // Passing through an integer drops leading zeros, so a stored 000123 is reported as
            // 123.
            d.NUM_DOC = Num(Inteiro(S(q, Compra ? "NOTA" : "NUMERO_DOC")));
            d.CHV_NFE = S(q, "CHAVE_NFE");
            d.DT_DOC = q.FieldByName(Compra ? "DATA_COMPRA" : "DATA_ENTREGA").AsDateTime();
            d.DT_E_S = d.DT_DOC;
            const double total = D(q, "VALOR_TOTAL");
            // When the check is asked for and finds no ST items, the ST amount leaves the document
            // value and the ST fields are zeroed, so the record agrees with itself. IPI leaves the
            // value in both branches. With a total of 1000, ST of 50 and IPI of 30, VL_DOC is 920
            // here and 970 in the other branch.
            if (VerificaSTIPI && !VerificaItensST(id, tipo)) {
                d.VL_DOC = total - D(q, "VALOR_ICMS_ST") - D(q, "VALOR_IPI");
                d.VL_BC_ICMS_ST = 0;
                d.VL_ICMS_ST = 0;
            } else {
                d.VL_DOC = total - D(q, "VALOR_IPI");
                d.VL_BC_ICMS_ST = D(q, "BASE_ICMS_ST");
                d.VL_ICMS_ST = D(q, "VALOR_ICMS_ST");
            }
            // Without a total the ratio cannot be taken: the item values stand.
            const double razao = D(q, "VALOR_OUTROS") > 0 && total != 0 ? D(q, "BASE_ICMS") / total : 1.0;
            // IPI has its own item check, independent of the ST one. It changes this field alone,
            // as VL_DOC has already had IPI taken off above.
            d.VL_IPI = VerificaSTIPI && !VerificaItensIPI(id, tipo) ? 0 : D(q, "VALOR_IPI");
            d.IND_PGTO = sped::TBrioIndPgto::tpPrazo;
            d.VL_DESC = D(q, "DESCONTO");
            d.VL_ABAT_NT = 0;
            // The merchandise value keeps the stored total, without the ST and IPI deductions made
            // for VL_DOC.
            d.VL_MERC = total;
            d.IND_FRT = sped::TBrioIndFrt::tfSemCobrancaFrete;
            d.VL_SEG = D(q, "VALOR_SEGURO");
            d.VL_OUT_DA = D(q, "VALOR_OUTROS");
            d.VL_BC_ICMS = D(q, "BASE_ICMS");
            d.VL_ICMS = D(q, "VALOR_ICMS");
            d.VL_PIS = D(q, "VALOR_PIS");
            d.VL_COFINS = D(q, "VALOR_COFINS");
            d.VL_PIS_ST = 0;
            d.VL_COFINS_ST = 0;

            // Items are grouped by product, unit, rates, CFOP and tax situations, so a C170 stands
            // for a group and not for a row of the item table. Two rows of a product that agree in
            // all of these become one record, with quantities and taxes summed and the unit price
            // averaged. A column added to the select list without an aggregate must join the group
            // by as well.
            std::unique_ptr<TConsulta> itens;
            if (Compra)
                itens = std::make_unique<TConsulta>(std::initializer_list<const char*>{
                    "select i.idproduto, pr.unidade, i.aliq_icms, i.aliq_icms_st, i.aliq_ipi, i.aliq_pis,",
                    "i.aliq_cofins, i.cst, i.cfop, i.cst_ipi, i.cst_pis, i.cst_cofins,",
                    "sum(i.quantidade) as qtd_produto, avg(i.valor) as val_custo,",
                    "sum(i.valor_total) as total_produto, sum(i.desconto) as val_desc,",
                    "sum(i.base_icms) as val_base_icms, sum(i.valor_icms) as val_icms,",
                    "sum(i.base_icms_st) as val_base_icms_sub, sum(i.valor_icms_st) as val_icms_sub,",
                    "sum(i.base_ipi) as val_base_ipi, sum(i.valor_ipi) as val_ipi,",
                    "sum(i.base_pis) as val_base_pis, sum(i.valor_pis) as val_pis,",
                    "sum(i.base_cofins) as val_base_cofins, sum(i.valor_cofins) as val_cofins from compras c",
                    "left outer join compras_itens i on i.idcompra = c.id",
                    "left outer join produtos pr on pr.id = i.idproduto", "where c.id = :pCD_Entrada",
                    "group by i.idproduto, pr.unidade, i.aliq_icms, i.aliq_icms_st, i.aliq_ipi, i.aliq_pis,",
                    "i.aliq_cofins, i.cst, i.cfop, i.cst_ipi, i.cst_pis, i.cst_cofins"});
            else
                itens = std::make_unique<TConsulta>(std::initializer_list<const char*>{
                    "select i.idproduto, pr.unidade, i.aliq_icms, i.aliq_icms_st, i.aliq_ipi, i.aliq_pis,",
                    "i.aliq_cofins, i.cst, i.cfop, i.cst_ipi, i.cst_pis, i.cst_cofins,",
                    "sum(i.quantidade) as qtd_produto, avg(i.valor) as val_venda,",
                    "sum(i.valor_total) as total_produto, sum(i.desconto) as val_desc,",
                    "sum(i.base_icms) as val_base_icms, sum(i.valor_icms) as val_icms,",
                    "sum(i.base_icms_st) as val_base_icms_sub, sum(i.valor_icms_st) as val_icms_sub,",
                    "sum(i.base_ipi) as val_base_ipi, sum(i.valor_ipi) as val_ipi,",
                    "sum(i.base_pis) as val_base_pis, sum(i.valor_pis) as val_pis,",
                    "sum(i.base_cofins) as val_base_cofins, sum(i.valor_cofins) as val_cofins from pedido p",
                    "left outer join pedido_itens i on i.idpedido = p.id",
                    "left outer join produtos pr on pr.id = i.idproduto", "where p.id = :pCD_Saida",
                    "group by i.idproduto, pr.unidade, i.aliq_icms, i.aliq_icms_st, i.aliq_ipi, i.aliq_pis,",
                    "i.aliq_cofins, i.cst, i.cfop, i.cst_ipi, i.cst_pis, i.cst_cofins"});
            itens->P(Compra ? "pCD_Entrada" : "pCD_Saida").SetAsInteger(id);
            db::TSQLQuery& qi = itens->q;
            qi.Open();
            // Numbering starts again for each document. The counter moves on after the null test
            // below, so the numbers run 001, 002, 003 without gaps.
            int n = 0;
            CadaLinha(qi, [&] {
                // The left join from the document returns one row of nulls when there are no
                // items. The return leaves this row's function, not NotasC, so the document keeps
                // its C100 without any C170.
                if (qi.FieldByName("IDPRODUTO").IsNull()) return;  // a document without items
                TRegistroC170& i = *b.RegistroC170New();
                i.NUM_ITEM = ZerosEsquerda(Num(++n), 3);
                i.COD_ITEM = Num(I(qi, "IDPRODUTO"));
                const double qtd = D(qi, "QTD_PRODUTO");
                i.QTD = qtd;
                i.UNID = S(qi, "UNIDADE");
                i.VL_ITEM = qtd * (D(qi, Compra ? "VAL_CUSTO" : "VAL_VENDA") - D(qi, "VAL_DESC"));
                i.VL_DESC = D(qi, "VAL_DESC");
                i.IND_MOV = sped::TBrioIndMovFisica::mfNao;
                // A CST left empty names no situation.
                const std::string cst = T(qi, "CST");
                if (!cst.empty()) i.CST_ICMS = CstIcms(Inteiro(cst));
                i.CFOP = SomenteNumeros(S(qi, "CFOP"));
                // razao is 1 unless the document has other charges and a total different from
                // zero; then it is the document's ICMS base divided by its total. With a base of
                // 900 and a total of 1000 it is 0.9, and an item base of 200 is written as 180.
                // The ICMS value is scaled alike, while the ST, IPI, PIS and COFINS figures stay
                // as summed.
                i.VL_BC_ICMS = D(qi, "VAL_BASE_ICMS") * razao;
                i.ALIQ_ICMS = D(qi, "ALIQ_ICMS");
                i.VL_ICMS = D(qi, "VAL_ICMS") * razao;
                i.VL_BC_ICMS_ST = D(qi, "VAL_BASE_ICMS_SUB");
                i.ALIQ_ST = D(qi, "ALIQ_ICMS_ST");
                i.VL_ICMS_ST = D(qi, "VAL_ICMS_SUB");
                i.IND_APUR = sped::TBrioApuracaoIPI::iaMensal;
                const std::string ipi = T(qi, "CST_IPI");
                // An empty IPI situation is replaced before the conversion to a number, with 49
                // for an entry and 99 for an exit. ICMS above differs: there an empty situation
                // leaves the field untouched.
                i.CST_IPI = CstIpi(Inteiro(ipi.empty() ? (Compra ? "49" : "99") : ipi));
                i.VL_BC_IPI = D(qi, "VAL_BASE_IPI");
                i.ALIQ_IPI = D(qi, "ALIQ_IPI");
                i.VL_IPI = D(qi, "VAL_IPI");
                // The second argument is the situation used when the item has none: 99 for
                // purchases and 49 for sales, the reverse of the IPI defaults above. COFINS below
                // follows the same pair.
                i.CST_PIS = CstPis(Situacao(S(qi, "CST_PIS")), Compra ? 99 : 49);
                i.VL_BC_PIS = D(qi, "VAL_BASE_PIS");
                i.ALIQ_PIS_PERC = D(qi, "ALIQ_PIS");
                // The tax is stated by percentage, so the base in quantity and the rate per unit
                // are set to zero, here and for COFINS.
                i.QUANT_BC_PIS = 0.0;
                i.ALIQ_PIS_R = 0.0;
                i.VL_PIS = D(qi, "VAL_PIS");
                i.CST_COFINS = CstCofins(Situacao(S(qi, "CST_COFINS")), Compra ? 99 : 49);
                i.VL_BC_COFINS = D(qi, "VAL_BASE_COFINS");
                i.ALIQ_COFINS_PERC = D(qi, "ALIQ_COFINS");
                i.QUANT_BC_COFINS = 0.0;
                i.ALIQ_COFINS_R = 0.0;
                i.VL_COFINS = D(qi, "VAL_COFINS");
            });
        }
        // Stands outside the status test on purpose of the count: the bar's maximum covers the
        // documents read, so skipped ones must advance it too.
        Passo();
    });
}

// Writes a C180 per product sold, with C181 lines for PIS and C185 lines for COFINS. A first query
// yields the products and their totals, added up in memory; then two further queries per product
// supply the tax lines, which pass through CdsConsolidacao before they are written.
void TSPED_PC::ConsolidaVendas(int Empresa, TDateTime Datai, TDateTime Dataf) {
    TBloco_C& b = *Sped().Bloco_C();
    // The month's items summed per product as they are read.
    TConsulta itens({"select i.idproduto, pr.codigo_ncm,",
                     "(i.valor - coalesce(i.desconto, 0)) * i.quantidade as val_prod from pedido p",
                     "left outer join classificacao cf on p.id_classificacao = cf.id",
                     "inner join pedido_itens i on i.idpedido = p.id", "inner join produtos pr on pr.id = i.idproduto",
                     "where p.data_entrega between :pDatai and :pDataf", "and p.cancelado = 'N'",
                     "and p.numero_doc is not null", "and p.idempresa = :pEmpresa", "and cf.apropriar_icms_ap = 'N'"});
    Periodo(itens, Datai, Dataf);
    itens.P("pEmpresa").SetAsInteger(Empresa);
    // The positions in these lists are the indexes used further down: key 0 is the product, key 1
    // the NCM and sum 0 the net value. Reordering them would put the wrong figure in the C180
    // fields.
    TGrupos produtos({"IDPRODUTO", "CODIGO_NCM"}, {"VAL_PROD"});
    CadaLinhaLida(itens, [&] { produtos.Soma(itens.q); });
    // The number of products is known only after the reading above has finished, so the stage
    // cannot be announced earlier.
    IniciaEtapa("Consolidação de saídas", produtos.Count());
    db::TClientDataSet& cons = *CdsConsolidacao;
    // The PIS (or COFINS) lines of the product summed per CST and CFOP.
    const auto consolida = [&](int produto, const char* cst, const char* aliq, const char* valor) {
        // cst and aliq are column names that become part of the SQL text, while valor is one of
        // the aliases made by Linhas (val_pis or val_cofins). The company, period and product go
        // in as parameters.
        TConsulta q({});
        Linhas(q, std::string("i.") + cst + ", i.cfop, i." + aliq);
        for (const char* l : {"from pedido p", "inner join pedido_itens i on i.idpedido = p.id",
                              "left outer join classificacao cf on p.id_classificacao = cf.id",
                              "where p.data_entrega between :pDatai and :pDataf", "and p.cancelado = 'N'",
                              "and p.numero_doc is not null", "and p.idempresa = :pEmpresa",
                              "and cf.apropriar_icms_ap = 'N'", "and i.idproduto = :pCd_Prod"})
            q.q.SQL.Add(l);
        q.q.SQL.Add(std::string("group by i.") + cst + ", i.cfop, i." + aliq);
        Periodo(q, Datai, Dataf);
        q.P("pEmpresa").SetAsInteger(Empresa);
        q.P("pCd_Prod").SetAsInteger(produto);
        q.q.Open();
        // The set is shared by both taxes and by successive products, so it starts empty on each
        // call. The caller has to write out its lines before calling consolida again.
        cons.EmptyDataSet();
        CadaLinha(q.q, [&] {
            const std::string chaveCst = T(q.q, cst);
            const std::string chaveCfop = SomenteNumeros(S(q.q, "CFOP"));
            // The query groups by the CFOP as stored, the set by its digits. Rows with CST 01 and
            // CFOP 5.102 and 5102, worth 100 and 50, therefore meet in one line of 150. Locate
            // also moves to the line found, which is the one Edit then changes.
            if (cons.Locate("CST;CFOP", {db::TValue(chaveCst), db::TValue(chaveCfop)})) {
                cons.Edit();
            } else {
                cons.Append();
                cons.FieldByName("CST").SetAsString(chaveCst);
                cons.FieldByName("CFOP").SetAsString(chaveCfop);
                cons.FieldByName("ALIQ").SetAsFloat(D(q.q, aliq));
                // The sums start at zero because the additions below read the field before writing
                // it, for a new line as well as for one found.
                for (const char* f : {"VL_ITEM", "VL_DESC", "VL_BC", "VL"}) cons.FieldByName(f).SetAsFloat(0);
            }
            const double prodValor = D(q.q, "VAL_PROD");
            cons.FieldByName("VL_ITEM").SetAsFloat(D(cons, "VL_ITEM") + prodValor);
            cons.FieldByName("VL_DESC").SetAsFloat(D(cons, "VL_DESC") + D(q.q, "VAL_DESC"));
            cons.FieldByName("VL_BC").SetAsFloat(D(cons, "VL_BC") + prodValor);
            cons.FieldByName("VL").SetAsFloat(D(cons, "VL") + D(q.q, valor));
            // Stores the line, so that Locate can find it when a later row has the same key.
            cons.Post();
        });
    };
    produtos.Cada([&](const TGrupos::TGrupo& g) {
        const int produto = static_cast<int>(g.Chaves[0].N);
        TRegistroC180& c = *b.RegistroC180New();
        c.COD_MOD = "55";
        c.DT_DOC_INI = Datai;
        c.DT_DOC_FIN = Dataf;
        c.COD_ITEM = Num(produto);
        c.COD_NCM = rtl::Trim(g.Texto(1));
        c.VL_TOT_ITEM = g.Soma(0);

        // Fills the set with the PIS lines, which the loop below turns into C181 records before
        // the COFINS call empties it.
        consolida(produto, "cst_pis", "aliq_pis", "val_pis");
        CadaLinha(cons, [&] {
            TRegistroC181& r = *b.RegistroC181New();
            r.CST_PIS = CstPis(Situacao(S(cons, "CST")), 50);
            r.CFOP = CFOP(S(cons, "CFOP"));
            r.VL_ITEM = D(cons, "VL_ITEM");
            r.VL_DESC = D(cons, "VL_DESC");
            r.VL_BC_PIS = D(cons, "VL_BC");
            r.ALIQ_PIS = D(cons, "ALIQ");
            r.VL_PIS = D(cons, "VL");
        });
        consolida(produto, "cst_cofins", "aliq_cofins", "val_cofins");
        CadaLinha(cons, [&] {
            TRegistroC185& r = *b.RegistroC185New();
            r.CST_COFINS = CstCofins(Situacao(S(cons, "CST")), 50);
            r.CFOP = CFOP(S(cons, "CFOP"));
            r.VL_ITEM = D(cons, "VL_ITEM");
            r.VL_DESC = D(cons, "VL_DESC");
            // Equals the figure in VL_BC, since consolida adds the same net value to VL_ITEM and
            // VL_BC.
            r.VL_BC_COFINS = D(cons, "VL_ITEM");
            r.ALIQ_COFINS = D(cons, "ALIQ");
            r.VL_COFINS = D(cons, "VL");
        });
        Passo();
    });
}

// Writes a C190 per product bought, with C191 lines for PIS and C195 lines for COFINS. Unlike the
// sales side, the data base does the grouping and the rows go straight into the records without
// CdsConsolidacao, so lines stay separate per supplier and rate. The product query stays open
// while the line queries run.
void TSPED_PC::ConsolidaCompras(int Empresa, TDateTime Datai, TDateTime Dataf) {
    TBloco_C& b = *Sped().Bloco_C();
    TConsulta prod({"select i.idproduto, pr.codigo_ncm,",
                    "sum((i.valor - coalesce(i.desconto, 0)) * i.quantidade) as val_prod from compras c",
                    "left outer join classificacao cf on c.id_classificacao = cf.id",
                    "inner join compras_itens i on i.idcompra = c.id", "inner join produtos pr on i.idproduto = pr.id",
                    "where c.data_compra between :pDatai and :pDataf", "and c.cancelado = 'N'",
                    "and c.nota is not null", "and c.idempresa = :pEmpresa", "and cf.apropriar_icms_ap = 'N'",
                    "group by i.idproduto, pr.codigo_ncm"});
    Periodo(prod, Datai, Dataf);
    prod.P("pEmpresa").SetAsInteger(Empresa);
    prod.q.Open();
    IniciaEtapa("Consolidação de entradas", ContaRegistros(prod.q));
    // The PIS (or COFINS) lines of the product per supplier, CST, CFOP and rate.
    const auto linhas = [&](int produto, const char* cst, const char* aliq, auto&& Acao) {
        // The supplier is joined with a left join and not tested afterwards, so purchases without
        // a matching contact still count, under an empty CNPJ/CPF. The product total in C190 does
        // not involve the contact at all.
        TConsulta q({});
        Linhas(q, std::string("f.cnpj_cpf, i.") + cst + ", i.cfop, i." + aliq);
        for (const char* l : {"from compras c", "inner join compras_itens i on i.idcompra = c.id",
                              "left outer join contato f on c.idfornecedor = f.id",
                              "left outer join classificacao cf on c.id_classificacao = cf.id",
                              "where c.data_compra between :pDatai and :pDataf", "and c.cancelado = 'N'",
                              "and c.nota is not null", "and c.idempresa = :pEmpresa",
                              "and cf.apropriar_icms_ap = 'N'", "and i.idproduto = :pCd_Prod"})
            q.q.SQL.Add(l);
        q.q.SQL.Add(std::string("group by f.cnpj_cpf, i.") + cst + ", i.cfop, i." + aliq);
        Periodo(q, Datai, Dataf);
        q.P("pEmpresa").SetAsInteger(Empresa);
        q.P("pCd_Prod").SetAsInteger(produto);
        q.q.Open();
        // Acao receives the open query placed on a row and reads it by column name, including the
        // cst and aliq columns given in the call.
        CadaLinha(q.q, [&] { Acao(q.q); });
    };
    CadaLinha(prod.q, [&] {
        const int produto = I(prod.q, "IDPRODUTO");
        TRegistroC190& c = *b.RegistroC190New();
        c.COD_MOD = "55";
        c.DT_REF_INI = Datai;
        c.DT_REF_FIN = Dataf;
        c.COD_ITEM = Num(produto);
        c.COD_NCM = T(prod.q, "CODIGO_NCM");
        c.VL_TOT_ITEM = D(prod.q, "VAL_PROD");
        linhas(produto, "cst_pis", "aliq_pis", [&](db::TDataSet& q) {
            TRegistroC191& r = *b.RegistroC191New();
            r.CNPJ_CPF_PART = SomenteNumeros(S(q, "CNPJ_CPF"));
            r.CST_PIS = CstPis(Situacao(S(q, "CST_PIS")), 50);
            r.CFOP = CFOP(S(q, "CFOP"));
            r.VL_ITEM = D(q, "VAL_PROD");
            r.VL_DESC = D(q, "VAL_DESC");
            // The base is the net product value from Linhas, the same amount as VL_ITEM, and not
            // the base_pis stored with the items that NotasC reports. C195 does the same for
            // COFINS.
            r.VL_BC_PIS = D(q, "VAL_PROD");
            r.ALIQ_PIS = D(q, "ALIQ_PIS");
            r.VL_PIS = D(q, "VAL_PIS");
        });
        linhas(produto, "cst_cofins", "aliq_cofins", [&](db::TDataSet& q) {
            TRegistroC195& r = *b.RegistroC195New();
            r.CNPJ_CPF_PART = SomenteNumeros(S(q, "CNPJ_CPF"));
            r.CST_COFINS = CstCofins(Situacao(S(q, "CST_COFINS")), 50);
            r.CFOP = CFOP(S(q, "CFOP"));
            r.VL_ITEM = D(q, "VAL_PROD");
            r.VL_DESC = D(q, "VAL_DESC");
            r.VL_BC_COFINS = D(q, "VAL_PROD");
            r.ALIQ_COFINS = D(q, "ALIQ_COFINS");
            r.VL_COFINS = D(q, "VAL_COFINS");
        });
        Passo();
    });
}

// Writes one C490 for the period with the coupon sales, recognised by a coo above zero, and below
// it C491 lines for PIS and C495 lines for COFINS.
void TSPED_PC::ConsolidaECF(int Empresa, TDateTime Datai, TDateTime Dataf) {
    TBloco_C& b = *Sped().Bloco_C();
    {
        TConsulta ex({"select count(*) as n from pedido p", "left outer join pedido_itens i on i.idpedido = p.id",
                      "where p.data_entrega between :pDatai and :pDataf", "and p.cancelado = 'N'", "and p.coo > 0",
                      "and p.idempresa = :pEmpresa"});
        Periodo(ex, Datai, Dataf);
        ex.P("pEmpresa").SetAsInteger(Empresa);
        ex.q.Open();
        // A count without group by returns one row even when nothing matches, so N can be read
        // directly. Leaving here avoids a C490 for a company that had no coupons in the period.
        if (I(ex.q, "N") == 0) return;
    }
    TRegistroC490& c = *b.RegistroC490New();
    c.DT_DOC_INI = Datai;
    c.DT_DOC_FIN = Dataf;
    c.COD_MOD = "2D";
    Marco(25);
    // The PIS lines by the order date, the COFINS lines by the delivery date.
    // The coupons' items of the month summed per product, situation, CFOP and rate as they are read.
    const auto linhas = [&](const char* data, const char* cst, const char* aliq, const char* valor, int Posicao,
                            auto&& Acao) {
        // Here the SQL has no group by: item rows are read singly and added up in TGrupos. data,
        // cst, aliq and valor are all real column names placed in the text, so valor is valor_pis
        // here, not the alias val_pis used for the consolidation of sales.
        TConsulta q({});
        q.q.SQL.Add(std::string("select i.idproduto, i.") + cst + ", i.cfop, i." + aliq + ",");
        q.q.SQL.Add(std::string("(i.valor - coalesce(i.desconto, 0)) * i.quantidade as val_prod, i.") + valor);
        for (const char* l : {"from pedido p", "inner join pedido_itens i on i.idpedido = p.id",
                              "left outer join classificacao cf on p.id_classificacao = cf.id"})
            q.q.SQL.Add(l);
        q.q.SQL.Add(std::string("where p.") + data + " between :pDatai and :pDataf");
        for (const char* l : {"and p.cancelado = 'N'", "and p.coo > 0", "and p.idempresa = :pEmpresa",
                              "and cf.apropriar_icms_ap = 'N'"})
            q.q.SQL.Add(l);
        Periodo(q, Datai, Dataf);
        q.P("pEmpresa").SetAsInteger(Empresa);
        // The names are upper-cased to match the column names used for reading. Both callbacks
        // below fetch keys and sums by position, so a change in the order of these lists has to be
        // carried into them.
        TGrupos grupos({"IDPRODUTO", rtl::UpperCase(cst), "CFOP", rtl::UpperCase(aliq)},
                       {"VAL_PROD", rtl::UpperCase(valor)});
        CadaLinhaLida(q, [&] { grupos.Soma(q.q); });
        // Runs after the reading has ended, when the sums are final; a group handed over earlier
        // could still be lacking later rows.
        grupos.Cada([&](const TGrupos::TGrupo& g) {
            Acao(g);
            Marco(Posicao);
        });
    };
    // A coupon item without a PIS or COFINS situation takes the default; a
    // text that is no number stops the generation.
    // Columns of a group: product, situation, CFOP, rate; sums: value, tax.
    linhas("data_pedido", "cst_pis", "aliq_pis", "valor_pis", 29, [&](const TGrupos::TGrupo& g) {
        TRegistroC491& r = *b.RegistroC491New();
        r.COD_ITEM = g.Texto(0);
        r.CST_PIS = CstPis(Inteiro(g.Texto(1)), 99);
        r.CFOP = CFOP(g.Texto(2));
        r.VL_ITEM = g.Soma(0);
        r.VL_BC_PIS = g.Soma(0);
        // The rate is taken from the numeric side of the key, whereas product, situation and CFOP
        // are taken as text.
        r.ALIQ_PIS = g.Chaves[3].N;
        // The tax is the sum of the amounts stored on the items and is not recalculated from base
        // and rate, so roundings made per item are kept.
        r.VL_PIS = g.Soma(1);
    });
    linhas("data_entrega", "cst_cofins", "aliq_cofins", "valor_cofins", 30, [&](const TGrupos::TGrupo& g) {
        TRegistroC495& r = *b.RegistroC495New();
        r.COD_ITEM = g.Texto(0);
        r.CST_COFINS = CstCofins(Inteiro(g.Texto(1)), 50);
        r.CFOP = CFOP(g.Texto(2));
        r.VL_ITEM = g.Soma(0);
        r.VL_BC_COFINS = g.Soma(0);
        r.ALIQ_COFINS = g.Chaves[3].N;
        r.VL_COFINS = g.Soma(1);
    });
}
