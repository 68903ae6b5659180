// The Bloco X files of a Z reduction and of the month's stock, filled from the data base into
// the Bloco X component and saved signed.
#include <cmath>

#include "core/uDmProdutos.h"
#include "core/uDmQuendor.h"
#include "core/uLibrary.h"
#include "paf/BrioBlocoX.h"
#include "paf/uDmBrio.h"
#include "paf/uFuncoesPAFECF.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/Math.h"
#include "platform/rtl/StrUtils.h"

namespace {

// Identification, taxation code and rate of a totaliser row at position n.
struct TTotalizadorBlocoX {
    // Seven characters in each case below, filled out with blanks where the code is shorter; it
    // goes into the file as it stands.
    std::string Identificacao;
    // Uses the codes that GerarXMLEstoque maps from the product's TRIBUTACAO (0 to 3 here), or -1
    // for a row that belongs to no taxation, such as discounts and cancellations.
    int Tributacao;
    double Aliquota;
};

TTotalizadorBlocoX Totalizador(const std::string& aliquotaTrib, int n) {
    const std::string pos = ZerosEsquerda(std::to_string(n), 2);
    const std::string maiusculo = rtl::UpperCase(aliquotaTrib);
    if (aliquotaTrib == "N") return {"N" + pos + "    ", 3, 0};
    if (aliquotaTrib == "F") return {"F" + pos + "    ", 1, 0};
    if (aliquotaTrib == "I") return {"I" + pos + "    ", 0, 0};
    if (maiusculo == "DESC") return {"DT     ", -1, 0};
    if (maiusculo == "ACRE" || maiusculo == "AT") return {"AT     ", -1, 0};
    if (maiusculo == "CANC") return {"Can-T  ", -1, 0};
    if (maiusculo == "OPNF") return {"OPNF   ", -1, 0};
    // A rate such as "1800"; a text that is no number stops the file (EConvertError).
    const double aliquota = rtl::StrToFloat(aliquotaTrib) / 100;
    // "1800" at position 1 gives "01T1800" with rate 18, because the text carries two implied
    // decimals. The rate must be on the same scale as pedido_itens.aliq_icms, which
    // GerarXMLReducao compares with it.
    return {pos + "T" + ZerosEsquerda(aliquotaTrib, 4), 2, aliquota};
}

}  // namespace

// Works on the shared component of DmBrio, not on the argument. Both datasets are loaded first,
// because the assignments below read their current rows. It has to run before a SaveToFile, as it
// sets the certificate and the issuer's identification.
void TDmQuendor::PreencherCabecalho(paf::TBrioBlocoX& /*ABrioBlocoX*/) {
    paf::TBrioBlocoX& bx = *paf::DmBrio->BrioBlocoX1;
    Dados_Empresa(IdEmpresa);
    Dados_DadosTecnicos();
    bx.Configuracoes().Certificados().SetNumeroSerie(sSerial);
    bx.Configuracoes().Certificados().SetSenha(sSenha);
    bx.Estabelecimento().Ie = SomenteNumeros(CdsEmpresa.FieldByName("INSCRICAO_RG").AsString());
    bx.Estabelecimento().Cnpj = SomenteNumeros(CdsEmpresa.FieldByName("CNPJ_CPF").AsString());
    bx.Estabelecimento().NomeEmpresarial = CdsEmpresa.FieldByName("RAZAO_SOCIAL").AsString();
    bx.PafECF().Versao = CdsDadosTecnicos.FieldByName("VERSAO").AsString();
    bx.PafECF().NumeroCredenciamento = CdsDadosTecnicos.FieldByName("NR_LAUDO_TECNICO").AsString();
    bx.PafECF().NomeComercial = CdsDadosTecnicos.FieldByName("DENOMINACAO").AsString();
    bx.PafECF().NomeEmpresarialDesenvolvedor = CdsDadosTecnicos.FieldByName("EMPRESA").AsString();
    bx.PafECF().CnpjDesenvolvedor = SomenteNumeros(CdsDadosTecnicos.FieldByName("CNPJ").AsString());
}

// One pass per 60M row of this till in the period: the row gives the counters and totals of the
// reduction, its 60A rows the partial totalisers, and a query per totaliser the products sold
// under it.
void TDmQuendor::GerarXMLReducao(rtl::TDateTime pDatai, rtl::TDateTime pDataf, const std::string& pNomeArq) {
    paf::TBrioBlocoX& bx = *paf::DmBrio->BrioBlocoX1;
    paf::TFuncoesPAF& paf = *PAFECF;
    PreencherCabecalho(bx);
    RetornaDadosImpressora(paf.gCaixa);
    Dados_60M(pDatai, pDataf, paf.gCaixa, 0);
    for (Cds60M.First(); !Cds60M.Eof(); Cds60M.Next()) {
        paf::TBrioBlocoX_ECF& ecf = bx.ECF();
        ecf.NumeroFabricacao = paf.pSerial;
        ecf.Tipo = paf.pTipoECF;
        ecf.Marca = paf.pMarcaECF;
        ecf.Modelo = paf.pModeloECF;
        ecf.Versao = paf.pVersao;
        paf::TBrioBlocoX_ReducaoZ& z = bx.ReducoesZ();
        const rtl::TDateTime movimento = Cds60M.FieldByName("DATA_MOVIMENTO").AsDateTime();
        z.DataReferencia = movimento;
        z.CRZ = Cds60M.FieldByName("CONTADOR_REDUCAO").AsInteger();
        z.COO = Cds60M.FieldByName("COO_FINAL").AsInteger();
        z.CRO = Cds60M.FieldByName("CONTADOR_REINICIO").AsInteger();
        z.VendaBrutaDiaria = Cds60M.FieldByName("VENDA_BRUTA").AsFloat();
        z.GT = Cds60M.FieldByName("GRANDE_TOTAL").AsFloat();
        // The component outlives the call and the loop, so the totalisers of an earlier reduction
        // would otherwise stay in the list and be saved with this one.
        z.TotalizadoresParciais().Clear();
        // Counts the 60A rows of this reduction from 1, whatever their kind, so a discount row
        // between two rates also uses up a number.
        int n = 1;
        Dados_60A(Cds60M.FieldByName("ID").AsInteger());
        for (Cds60A.First(); !Cds60A.Eof(); Cds60A.Next(), ++n) {
            const TTotalizadorBlocoX t = Totalizador(rtl::Trim(Cds60A.FieldByName("ALIQUOTA_TRIB").AsString()), n);
            paf::TBrioBlocoX_Totalizador& tot = z.TotalizadoresParciais().Add();
            tot.Identificacao = t.Identificacao;
            tot.Valor = Cds60A.FieldByName("TOTALIZADOR").AsFloat();
            // Groups the day's items by product for one pair of taxation and rate. Orders without
            // a coupon number (coo null or 0) stay out, and the coalesce on the cancelled marks
            // lets rows with a null mark count as not cancelled.
            TConsulta itens({"select i.idproduto,i.descricao,p.unidade,", "coalesce(sum(i.quantidade),0) as quantidade,",
                             "coalesce(sum(i.valor_total),0) as valor", "from pedido n",
                             "left outer join pedido_itens i on i.idpedido = n.id",
                             "left outer join produtos p on p.id = i.idproduto", "where n.data_entrega = :pdataemis",
                             "and p.tributacao = :pTributacao", "and i.aliq_icms = :pAliquota", "and n.coo > 0",
                             "and coalesce(n.cancelado, 'N') <> 'S'", "and coalesce(i.cancelado, 'N') <> 'S'",
                             "group by i.idproduto,i.descricao,p.unidade"});
            // The date of the 60M row, not pDatai or pDataf, so that in a period of several days
            // each reduction lists only the products of its own day.
            itens.P("pdataemis").SetAsDateTime(movimento);
            // The totaliser's amount was already taken from the 60A row, so it stands whether or
            // not this search finds products.
            itens.P("pTributacao").SetAsInteger(t.Tributacao);
            itens.P("pAliquota").SetAsFloat(t.Aliquota);
            itens.q.Open();
            for (; !itens.q.Eof(); itens.q.Next()) {
                paf::TBrioBlocoX_Produto& p = tot.Produtos().Add();
                p.Codigo().Tipo = paf::tpcProprio;
                p.Codigo().Numero = itens.F("IDPRODUTO").AsString();
                p.Descricao = itens.F("DESCRICAO").AsString();
                // What was sold of it, with the three decimals of a weighed or measured quantity (a
                // cancelled coupon or item sold nothing); the unit price is the total over it.
                const double quantidade = rtl::SimpleRoundTo(itens.F("QUANTIDADE").AsFloat(), -3);
                const double valor = itens.F("VALOR").AsFloat();
                p.Quantidade = quantidade;
                p.Unidade = itens.F("UNIDADE").AsString();
                // 1.5 sold for 14.99 gives 9.9933, written as 9.99. A quantity that rounds to
                // 0.000 would divide by zero, so the total itself is written as the price.
                p.ValorUnitario = quantidade > 0 ? rtl::SimpleRoundTo(valor / quantidade, -2) : valor;
            }
        }
        bx.ReducoesZ().SaveToFile(pNomeArq, true);
    }
}

// Lists the products that Dados_Produto2 leaves in CdsProdutos2, with a second read per product
// for the stock, and saves the file once after the loop.
void TDmQuendor::GerarXMLEstoque(rtl::TDateTime pDatai, rtl::TDateTime pDataf, const std::string& pNomeArq) {
    paf::TBrioBlocoX& bx = *paf::DmBrio->BrioBlocoX1;
    PreencherCabecalho(bx);
    paf::TBrioBlocoX_Estoque& e = bx.Estoque();
    // The period reported is the one asked for (the month), not the day the file is made.
    e.DataReferenciaInicial = rtl::DateOf(pDatai);
    e.DataReferenciaFinal = rtl::DateOf(pDataf);
    // The stock section lives in the shared component as well; without this a second run would add
    // the products to those of the first.
    e.Produtos().Clear();
    TDmProdutos& prod = *DmProdutos;
    prod.Dados_Produto2(pDatai, pDataf, false);
    for (prod.CdsProdutos2.First(); !prod.CdsProdutos2.Eof(); prod.CdsProdutos2.Next()) {
        db::TDataSet& c = prod.CdsProdutos2;
        paf::TBrioBlocoX_Produto& p = e.Produtos().Add();
        p.Codigo().Tipo = paf::tpcProprio;
        p.Codigo().Numero = c.FieldByName("ID").AsString();
        p.Descricao = c.FieldByName("DESCRICAO").AsString();
        p.ValorUnitario = c.FieldByName("PRECO_VENDA").AsFloat();
        // Only "T" marks a product made by others; an empty or unknown value counts as own
        // production.
        p.Ippt = c.FieldByName("IPPT").AsString() == "T" ? paf::ipptTerceiros : paf::ipptProprio;
        // The same numbering as in Totalizador, with 4 added for services. A code outside 0 to 4
        // leaves the field as Add() created it.
        switch (c.FieldByName("TRIBUTACAO").AsInteger()) {
            case 0: p.SituacaoTributaria = paf::stIsento; break;
            case 1: p.SituacaoTributaria = paf::stSubstTributaria; break;
            case 2: p.SituacaoTributaria = paf::stTributado; break;
            case 3: p.SituacaoTributaria = paf::stNaoTributado; break;
            case 4: p.SituacaoTributaria = paf::stISSQN; break;
            default: break;
        }
        p.Aliquota = c.FieldByName("ALIQUOTA_ICMS").AsFloat();
        p.Unidade = c.FieldByName("UNIDADE").AsString();
        const int id = c.FieldByName("ID").AsInteger();
        // Both tests are needed: the read may succeed and still find no row for this product and
        // company. In either case the quantity comes from the ESTOQUE column of the product
        // itself.
        const bool temEstoque = prod.Dados_Estoque(id, IdEmpresa) && !prod.CdsEstoque.IsEmpty();
        const double quantidade = temEstoque ? prod.CdsEstoque.FieldByName("ESTOQUE_DIA").AsFloat()
                                             : c.FieldByName("ESTOQUE").AsFloat();
        // Formatting with "0" and reading the text back brings the quantity to a whole number:
        // 12.4 becomes "12" and then 12.
        p.Quantidade = rtl::StrToFloat(rtl::FormatFloat("0", quantidade));
        p.IndicadorArredondamento = false;
    }
    e.SaveToFile(pNomeArq, true);
}
