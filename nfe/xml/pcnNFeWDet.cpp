// The items of the writer: product, its specific groups and the item taxes.
#include "dfe/pcnAuxiliar.h"
#include "nfe/xml/pcnNFeW.h"
#include "nfe/xml/pcnNFeWUtil.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"

namespace nfe {

using namespace dfe;
using escrita::MaximoOcorrencias;
using escrita::Vazio;

namespace {

// Has 65 characters and so fits the 120 allowed for xProd, the field it takes over in
// GerarDetProd.
const char* const kHomologacaoProd = "NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL";

}  // namespace

// Writes the items in collection order. The nItem attribute comes from the product and not from
// the loop index, so the numbering must be set in the document beforehand.
void TNFeW::GerarDet() {
    TGerador& g = *FGerador;
    for (int i = 0; i < FNFe.Det.Count(); ++i) {
        const TDetCollectionItem& det = FNFe.Det[i];
        g.wGrupo("det nItem=\"" + rtl::IntToStr(det.Prod.nItem) + "\"", "H01");
        GerarDetProd(i);
        GerarDetImposto(i);
        // The percentage alone decides: an item with vIPIDevol filled but pDevol at zero gets no
        // returned-goods group.
        if (det.pDevol > 0) GerarDetImpostoDevol(i);
        // The groups written above used ids of their own, so the level goes back to that of det
        // before infAdProd, which is a direct child of det.
        g.IDNivel = "H01";
        g.wCampo(tcStr, "V01", "infAdProd", 1, 500, 0, det.infAdProd, "Informações adicionais do Produto");
        g.wGrupo("/det");
    }
    // Tested once after the loop, when the items are already in the XML: 990 items raise nothing,
    // 991 raise one alert and are still all written.
    if (FNFe.Det.Count() > 990) g.wAlerta("H02", "nItem", "Numero do item", MaximoOcorrencias(990));
}

// Field order here is the order of the tags in the prod group, which is why the calls to the
// helper methods stand between the fields and not at the end.
void TNFeW::GerarDetProd(int i) {
    TGerador& g = *FGerador;
    const TProd& p = FNFe.Det[i].Prod;
    const double v = VersaoDF();
    // Unit prices carry ten decimals from layout 2.00 and four before it. Both vUnCom and vUnTrib
    // use this kind, so the two prices keep the same precision.
    const TpcnTipoCampo unitario = v >= 2.00 ? tcDe10 : tcDe4;
    g.wGrupo("prod", "I01");
    g.wCampo(tcStr, "I02", "cProd", 1, 60, 1, p.cProd, "Código do produto ou serviço");
    g.wCampo(tcStr, "I03", "cEAN", 0, 14, 1, p.cEAN, "Código de Barra do Item");
    // Applies to the item numbered 1 of a model 65 document in the homologation environment. It
    // looks at nItem, not at the index, and only the written text changes: xProd in the document
    // stays as it was.
    const bool homologacao = p.nItem == 1 && FNFe.Ide.tpAmb == taHomologacao && FNFe.Ide.modelo == 65;
    g.wCampo(tcStr, "I04", "xProd", 1, 120, 1, homologacao ? std::string(kHomologacaoProd) : p.xProd,
             "Descrição do Produto ou Serviço");
    // Required from layout 2.00 and optional before it.
    g.wCampo(tcStr, "I05", "NCM", 2, 8, v >= 2.00 ? 1 : 0, p.NCM, "Código NCM");
    GerarDetProdNVE(i);
    // Punctuation is dropped before the size of 7 applies: "01.001.00" has nine characters and
    // becomes "0100100".
    g.wCampo(tcStr, "I05w", "CEST", 7, 7, 0, ExtrairDigitos(p.CEST), "Código Identificador da Substitução Tributária");
    g.wCampo(tcStr, "I06", "EXTIPI", 2, 3, 0, p.EXTIPI, "EX_TIPI");
    g.wCampo(tcEsp, "I08", "CFOP", 4, 4, 1, ExtrairDigitos(p.CFOP), "CFOP");
    g.wCampo(tcStr, "I09", "uCom", 1, 6, 1, p.uCom, "Unidade Comercial");
    g.wCampo(tcDe4, "I10", "qCom", 0, 15, 1, p.qCom, "Quantidade Comercial");
    g.wCampo(unitario, "I10a", "vUnCom", 0, 21, 1, p.vUnCom, "Valor Unitário de Comercialização");
    g.wCampo(tcDe2, "I11", "vProd", 0, 15, 1, p.vProd, "Valor Total Bruto dos Produtos ou Serviços");
    g.wCampo(tcStr, "I12", "cEANTrib", 0, 14, 1, p.cEANTrib, "Código de Barra do Item Tributação");
    g.wCampo(tcStr, "I13", "uTrib", 1, 6, 1, p.uTrib, "Unidade Tributável");
    g.wCampo(tcDe4, "I14", "qTrib", 0, 15, 1, p.qTrib, "Quantidade Tributável");
    g.wCampo(unitario, "I14a", "vUnTrib", 0, 21, 1, p.vUnTrib, "Valor unitário de Tributação");
    g.wCampo(tcDe2, "I15", "vFrete", 0, 15, 0, p.vFrete, "Valor Total do Frete");
    g.wCampo(tcDe2, "I16", "vSeg", 0, 15, 0, p.vSeg, "Valor Total do Seguro");
    g.wCampo(tcDe2, "I17", "vDesc", 0, 15, 0, p.vDesc, "Valor do desconto");
    g.wCampo(tcDe2, "I17a", "vOutro", 0, 15, 0, p.vOutro, "Outras Despesas Acessórias");
    if (v >= 2.00)
        g.wCampo(tcStr, "I17b", "indTot", 1, 1, 1, IndicadorTotalToStr(p.IndTot), "Indicador de soma no total da NFe");
    GerarDetProdDI(i);
    GerarDetProddetExport(i);
    g.wCampo(tcStr, "I30", "xPed", 1, 15, 0, p.xPed, "Pedido");
    g.wCampo(tcStr, "I31", "nItemPed", 6, 6, 0, ExtrairDigitos(p.nItemPed), "Item do Pedido de Compra da DI – adição");
    g.wCampo(tcStr, "I70", "nFCI", 36, 36, 0, p.nFCI, "Número de Controle da FCI");
    // Lots have their own group from 4.00. In older layouts the lot fields go out inside med,
    // through GerarDetProdMed.
    if (v >= 4.00) GerarDetProdRastro(i);
    // The four specific groups decide for themselves whether to write: no chassi, an empty med or
    // arma list, or a cProdANP that is not above zero leaves the group out, so no test is needed
    // here.
    GerarDetProdVeicProd(i);
    GerarDetProdMed(i);
    GerarDetProdArma(i);
    GerarDetProdComb(i);
    g.wCampo(tcStr, "L109", "nRECOPI", 20, 20, 0, p.nRECOPI, "Número do RECOPI");
    // Being optional, the number is checked only when filled. The alert comes after the write, so
    // an invalid number is reported but stays in the XML.
    if (!Vazio(p.nRECOPI) && !ValidarNumeroRECOPI(p.nRECOPI))
        g.wAlerta("L109", "nRECOPI", "Número do RECOPI", ERR_MSG_INVALIDO);
    g.wGrupo("/prod");
}

// Repeats the NVE tag directly inside prod, with no group around it; an empty list writes nothing.
void TNFeW::GerarDetProdNVE(int i) {
    const TNVECollection& n = FNFe.Det[i].Prod.NVE;
    for (int j = 0; j < n.Count(); ++j)
        FGerador->wCampo(tcStr, "I05a", "NVE", 6, 6, 0, n[j].NVE, "Nomenclatura de Valor Aduaneiro e Estatística");
    // Nine codes give nine tags and one alert, since the limit is tested after the loop and cuts
    // nothing off.
    if (n.Count() > 8) FGerador->wAlerta("I05a", "NVE", "Numero do item", MaximoOcorrencias(8));
}

// Writes one DI group per import declaration, with its additions nested inside. An item without
// declarations leaves no trace in the XML.
void TNFeW::GerarDetProdDI(int i) {
    TGerador& g = *FGerador;
    const TDICollection& di = FNFe.Det[i].Prod.DI;
    const bool v300 = VersaoDF() >= 3.00;
    for (int j = 0; j < di.Count(); ++j) {
        const TDICollectionItem& d = di[j];
        g.wGrupo("DI", "I18");
        g.wCampo(tcStr, "I19", "nDI", 1, 12, 1, d.nDi, "Numero do Documento de Importação DI/DSI/DA");
        // Two number formats are accepted, so the alert needs both checks to fail.
        if (!ValidarNumeroDIAno(d.nDi) && !ValidarNumeroDI(d.nDi))
            g.wAlerta("I19", "nDI", "Numero do Documento de Importação DI/DSI/DA", ERR_MSG_INVALIDO);
        g.wCampo(tcDat, "I20", "dDI", 10, 10, 1, d.dDi, "Data de registro da DI/DSI/DA");
        g.wCampo(tcStr, "I21", "xLocDesemb", 1, 60, 1, d.xLocDesemb, "Local de Desembaraço");
        g.wCampo(tcStr, "I22", "UFDesemb", 2, 2, 1, d.UFDesemb, "Sigla da UF onde ocorreu o Desembaraço Aduaneiro");
        // Checked without a test for blank because the field is required; UFTerceiro below is
        // optional and is checked only when filled.
        AlertaUF("I22", "UFDesemb", "Sigla da UF onde ocorreu o Desembaraço Aduaneiro", d.UFDesemb);
        g.wCampo(tcDat, "I23", "dDesemb", 10, 10, 1, d.dDesemb, "Data do Desembaraço Aduaneiro");
        // These fields exist from layout 3.00 on and must stay between dDesemb and cExportador to
        // keep the tag order.
        if (v300) {
            g.wCampo(tcStr, "I23a", "tpViaTransp", 2, 2, 1, TipoViaTranspToStr(d.tpViaTransp),
                     "Via de Transporte Internacional");
            // The amount is required for sea transport and optional for the other routes, so a
            // maritime declaration passes occurrence 1 even when the amount is zero.
            g.wCampo(tcDe2, "I23b", "vAFRMM", 0, 15, d.tpViaTransp == tvMaritima ? 1 : 0, d.vAFRMM, "Valor da AFRMM");
            g.wCampo(tcStr, "I23c", "tpIntermedio", 1, 1, 1, TipoIntermedioToStr(d.tpIntermedio),
                     "Forma de Importação");
            g.wCampo(tcStr, "I23d", "CNPJ", 14, 14, 0, d.CNPJ, "CNPJ(MF)");
            g.wCampo(tcStr, "I23e", "UFTerceiro", 2, 2, 0, d.UFTerceiro, "Sigla da UF");
            if (!Vazio(d.UFTerceiro)) AlertaUF("I23e", "UFTerceiro", "Sigla da UF", d.UFTerceiro);
        }
        g.wCampo(tcStr, "I24", "cExportador", 1, 60, 1, d.cExportador, "Código do exportador");
        // Must run before the DI group is closed, because the additions are its children.
        GerarDetProdDIadi(i, j);
        g.wGrupo("/DI");
    }
    if (di.Count() > 100) g.wAlerta("I18", "DI", "Numero do item", MaximoOcorrencias(100));
}

// Takes the item index and the declaration index; both must be valid, as the list is reached
// through Det[i] and then DI[j] without a range check here.
void TNFeW::GerarDetProdDIadi(int i, int j) {
    TGerador& g = *FGerador;
    const TAdiCollection& adi = FNFe.Det[i].Prod.DI[j].adi;
    for (int k = 0; k < adi.Count(); ++k) {
        const TAdiCollectionItem& a = adi[k];
        g.wGrupo("adi", "I25");
        g.wCampo(tcInt, "I26", "nAdicao", 1, 3, 1, a.nAdicao, "Numero da Adição");
        g.wCampo(tcInt, "I27", "nSeqAdic", 1, 3, 1, a.nSeqAdi, "Numero seqüencial do item dentro da adição");
        g.wCampo(tcStr, "I28", "cFabricante", 1, 60, 1, a.cFabricante, "Fabricante");
        g.wCampo(tcDe2, "I29", "vDescDI", 0, 15, 0, a.vDescDI, "Valor do desconto do item da DI – adição");
        g.wCampo(tcStr, "I29a", "nDraw", 9, 11, 0, a.nDraw, "Número do Drawback");
        if (!Vazio(a.nDraw) && !ValidarNumeroDrawback(a.nDraw))
            g.wAlerta("I29a", "nDraw", "Número do Drawback", ERR_MSG_INVALIDO);
        g.wGrupo("/adi");
    }
    // The limit of 100 counts the additions of this one declaration, not those of the whole item.
    if (adi.Count() > 100) g.wAlerta("I25", "adi", "Numero do item", MaximoOcorrencias(100));
}

// Writes one detExport group per entry. The drawback number is optional, while the indirect export
// data form an inner group that appears only when there is something to put in it.
void TNFeW::GerarDetProddetExport(int i) {
    TGerador& g = *FGerador;
    const TdetExportCollection& ex = FNFe.Det[i].Prod.detExport;
    for (int j = 0; j < ex.Count(); ++j) {
        const TdetExportCollectionItem& e = ex[j];
        g.wGrupo("detExport", "I50");
        g.wCampo(tcStr, "I51", "nDraw", 9, 11, 0, e.nDraw, "Número do Drawback");
        if (!Vazio(e.nDraw) && !ValidarNumeroDrawback(e.nDraw))
            g.wAlerta("I51", "nDraw", "Número do Drawback", ERR_MSG_INVALIDO);
        // Either value opens the group, but both are then written as required and both are
        // checked. An entry with only nRE filled therefore still sends its empty key to the tag
        // writer and to ValidarChave.
        if (!e.nRE.empty() || !e.chNFe.empty()) {
            g.wGrupo("exportInd", "I52");
            g.wCampo(tcStr, "I53", "nRE", 12, 12, 1, e.nRE, "Número do Registro de Exportação");
            if (!ValidarNumeroRE(e.nRE)) g.wAlerta("I53", "nRE", "Número do Registro de Exportação", ERR_MSG_INVALIDO);
            // Kept in a variable so that the key written and the key checked are the same digits,
            // whatever separators the document holds.
            const std::string chave = ExtrairDigitos(e.chNFe);
            g.wCampo(tcEsp, "I54", "chNFe", 44, 44, 1, chave, "Chave de acesso das NF-e referenciadas");
            if (!ValidarChave(chave))
                g.wAlerta("I54", "chNFe", "Chave de acesso das NF-e referenciadas", ERR_MSG_INVALIDO);
            g.wCampo(tcDe4, "I55", "qExport", 0, 15, 1, e.qExport, "Qtde Exportada");
            g.wGrupo("/exportInd");
        }
        g.wGrupo("/detExport");
    }
    if (ex.Count() > 500) g.wAlerta("I50", "detExport", "Numero do item", MaximoOcorrencias(500));
}

// Has no version test of its own and relies on GerarDetProd to call it from layout 4.00 on.
void TNFeW::GerarDetProdRastro(int i) {
    TGerador& g = *FGerador;
    const TrastroCollection& r = FNFe.Det[i].Prod.rastro;
    for (int j = 0; j < r.Count(); ++j) {
        g.wGrupo("rastro", "I80");
        g.wCampo(tcStr, "I81", "nLote", 1, 20, 1, r[j].nLote, "Número do Lote do medicamento");
        g.wCampo(tcDe3, "I82", "qLote", 0, 11, 1, r[j].qLote, "Quantidade de produto no Lote do medicamento");
        g.wCampo(tcDat, "I83", "dFab", 10, 10, 1, r[j].dFab, "Data de fabricação");
        g.wCampo(tcDat, "I84", "dVal", 10, 10, 1, r[j].dVal, "Data de validade");
        g.wGrupo("/rastro");
    }
    if (r.Count() > 500) g.wAlerta("I80", "rastro", "Numero do item", MaximoOcorrencias(500));
}

void TNFeW::GerarDetProdVeicProd(int i) {
    const TveicProd& v = FNFe.Det[i].Prod.veicProd;
    // The chassis number stands for the whole group: with it blank, the other vehicle fields are
    // ignored even if they are filled.
    if (Vazio(v.chassi)) return;
    TGerador& g = *FGerador;
    const bool v200 = VersaoDF() >= 2.00;
    g.wGrupo("veicProd", "J01");
    g.wCampo(tcStr, "J02", "tpOp", 1, 1, 1, TipoOperacaoToStr(v.tpOP), "Tipo da operação");
    g.wCampo(tcStr, "J03", "chassi", 17, 17, 1, v.chassi, "Número do chassi");
    g.wCampo(tcStr, "J04", "cCor", 4, 4, 1, v.cCor, "Cor do Veículo");
    g.wCampo(tcStr, "J05", "xCor", 1, 40, 1, v.xCor, "Descrição da Cor");
    g.wCampo(tcStr, "J06", "pot", 4, 4, 1, v.pot, "Potência Motor");
    // The same value goes out under a different tag by layout: CM3 before 2.00 and cilin from then
    // on. CMKG and CMT follow the same rule below.
    g.wCampo(tcStr, "J07", v200 ? "cilin" : "CM3", 4, 4, 1, v.Cilin, "Cilindradas");
    g.wCampo(tcStr, "J08", "pesoL", 0, 9, 1, v.pesoL, "Peso Líquido (em kg)");
    g.wCampo(tcStr, "J09", "pesoB", 0, 9, 1, v.pesoB, "Peso Bruto (em kg)");
    g.wCampo(tcStr, "J10", "nSerie", 0, 9, 1, v.nSerie, "Número de série");
    g.wCampo(tcStr, "J11", "tpComb", 2, 2, 1, v.tpComb, "Tipo de combustível");
    g.wCampo(tcStr, "J12", "nMotor", 0, 21, 1, v.nMotor, "Número de Motor");
    g.wCampo(tcStr, "J13", v200 ? "CMT" : "CMKG", 9, 9, 1, v.CMT, "Capacidade Máxima de Tração");
    g.wCampo(tcStr, "J14", "dist", 0, 4, 1, v.dist, "Distância entre os eixos");
    g.wCampo(tcInt, "J16", "anoMod", 0, 4, 1, v.anoMod, "Ano do Modelo de Fabricação");
    g.wCampo(tcInt, "J17", "anoFab", 0, 4, 1, v.anoFab, "Ano de Fabricação");
    g.wCampo(tcStr, "J18", "tpPint", 0, 1, 1, v.tpPint, "Tipo de Pintura");
    g.wCampo(tcInt, "J19", "tpVeic", 0, 2, 1, v.tpVeic, "Tipo de Veículo");
    g.wCampo(tcInt, "J20", "espVeic", 0, 1, 1, v.espVeic, "Espécie de veículo");
    g.wCampo(tcStr, "J21", "VIN", 0, 1, 1, v.VIN, "Condição do VIN");
    g.wCampo(tcStr, "J22", "condVeic", 0, 1, 1, CondicaoVeiculoToStr(v.condVeic), "Condições do Veículo");
    g.wCampo(tcStr, "J23", "cMod", 0, 6, 1, v.cMod, "Modelo do Veículo");
    // Closing fields that were added with layout 2.00; an older document ends the group at cMod.
    if (v200) {
        g.wCampo(tcStr, "J24", "cCorDENATRAN", 0, 2, 1, v.cCorDENATRAN, "Código da Cor DENATRAN");
        g.wCampo(tcInt, "J25", "lota", 1, 3, 1, v.lota, "Indicador de lotação");
        g.wCampo(tcInt, "J26", "tpRest", 1, 1, 1, v.tpRest, "Restrição");
    }
    g.wGrupo("/veicProd");
}

// Writes one med group per medicine, with vPMC in both layouts and the fields before it chosen by
// version.
void TNFeW::GerarDetProdMed(int i) {
    TGerador& g = *FGerador;
    const TmedCollection& m = FNFe.Det[i].Prod.med;
    const bool v400 = VersaoDF() >= 4.00;
    for (int j = 0; j < m.Count(); ++j) {
        g.wGrupo("med", "K01");
        // From 4.00 the medicine is identified by cProdANVISA and its lots move to the rastro
        // group. Writing the lot fields here as well would give the same data in two places.
        if (v400) {
            g.wCampo(tcStr, "K01a", "cProdANVISA", 13, 13, 1, m[j].cProdANVISA);
        } else {
            g.wCampo(tcStr, "K02", "nLote", 1, 20, 1, m[j].nLote, "Número do Lote do medicamento");
            g.wCampo(tcDe3, "K03", "qLote", 0, 11, 1, m[j].qLote, "Quantidade de produto no Lote do medicamento");
            g.wCampo(tcDat, "K04", "dFab", 10, 10, 1, m[j].dFab, "Data de fabricação");
            g.wCampo(tcDat, "K05", "dVal", 10, 10, 1, m[j].dVal, "Data de validade");
        }
        g.wCampo(tcDe2, "K06", "vPMC", 0, 15, 1, m[j].vPMC, "Preço Máximo ao Consumidor");
        g.wGrupo("/med");
    }
    if (m.Count() > 500) g.wAlerta("K01", "med", "Numero do item", MaximoOcorrencias(500));
}

void TNFeW::GerarDetProdArma(int i) {
    TGerador& g = *FGerador;
    const TarmaCollection& a = FNFe.Det[i].Prod.arma;
    // The loop also serves as the test for presence, so an item without weapons writes nothing.
    // Its group id L01 is the one comb uses too, so the tag name is what tells the two apart.
    for (int j = 0; j < a.Count(); ++j) {
        g.wGrupo("arma", "L01");
        g.wCampo(tcStr, "L02", "tpArma", 1, 1, 1, TipoArmaToStr(a[j].tpArma), "Indicador do tipo de arma de fogo");
        g.wCampo(tcStr, "L03", "nSerie", 1, 15, 1, a[j].nSerie, "Número de série");
        g.wCampo(tcStr, "L04", "nCano", 1, 15, 1, a[j].nCano, "Numero de série do cano");
        g.wCampo(tcStr, "L05", "descr", 1, 256, 1, a[j].descr, "Descrição completa");
        g.wGrupo("/arma");
    }
    if (a.Count() > 500) g.wAlerta("L01", "arma", "Numero do item", MaximoOcorrencias(500));
}

// Writes the fuel group, whose content depends on the layout and, before 2.00, on whether any of
// the older ICMS amounts is set.
void TNFeW::GerarDetProdComb(int i) {
    const TComb& c = FNFe.Det[i].Prod.comb;
    // Without a positive product code the item is not treated as fuel, and the other fields of
    // comb are ignored.
    if (!(c.cProdANP > 0)) return;
    TGerador& g = *FGerador;
    const double v = VersaoDF();
    g.wGrupo("comb", "L01");
    g.wCampo(tcInt, "L102", "cProdANP", 9, 9, 1, c.cProdANP, "Código do produto ANP");
    // Layout 4.00 replaces the single natural gas percentage pMixGN with a description, three
    // shares and vPart; the two sets are never written together.
    if (v >= 4.00) {
        g.wCampo(tcStr, "LA03", "descANP", 2, 95, 1, c.descANP, "Descrição do produto conforme ANP");
        g.wCampo(tcDe4, "LA03a", "pGLP", 1, 5, 0, c.pGLP, "Percentual do GLP derivado do petróleo no produto GLP");
        g.wCampo(tcDe4, "LA03b", "pGNn", 1, 5, 0, c.pGNn,
                 "Percentual de Gás Natural Nacional – GLGNn para o produto GLP");
        g.wCampo(tcDe4, "LA03c", "pGNi", 1, 5, 0, c.pGNi,
                 "Percentual de Gás Natural Importado – GLGNi para o produto GLP");
        g.wCampo(tcDe2, "LA03d", "vPart", 1, 15, 0, c.vPart, "Valor de partida");
    } else {
        g.wCampo(tcDe4, "L102a", "pMixGN", 0, 6, 0, c.pMixGN, "Percentual de Gás Natural");
    }
    // The test outside decides on presence, so the field itself can be passed as required.
    if (!Vazio(c.CODIF))
        g.wCampo(tcEsp, "L103", "CODIF", 0, 21, 1, c.CODIF, "Código de autorização / registro do CODIF");
    // Compared with != and not with >, so a negative quantity is written too.
    if (c.qTemp != 0)
        g.wCampo(tcDe4, "L104", "qTemp", 1, 16, 1, c.qTemp,
                 "Quantidade de combustível faturada à temperatura ambiente.");
    // True when at least one of eight ICMS amounts is above zero. CIDE has no part in it, nor has
    // the state held in ICMSCons.
    const bool valoresAntigos = c.ICMS.vBCICMS > 0 || c.ICMS.vICMS > 0 || c.ICMS.vBCICMSST > 0 ||
                                c.ICMS.vICMSST > 0 || c.ICMSInter.vBCICMSSTDest > 0 ||
                                c.ICMSInter.vICMSSTDest > 0 || c.ICMSCons.vBCICMSSTCons > 0 ||
                                c.ICMSCons.vICMSSTCons > 0;
    // From 2.00 the ICMS amounts are not written at all. Before that they choose the form: layout
    // 1.10 with vBCICMS at 100.00 goes to the other branch, while the same document with all eight
    // at zero writes UFCons here.
    if (v >= 2.00 || !valoresAntigos) {
        g.wCampo(tcStr, "L120", "UFCons", 2, 2, 1, c.UFcons, "Sigla da UF de consumo");
        AlertaUF("L120", "UFcons", "Sigla da UF de consumo", c.UFcons);
        GerarDetProdCombCIDE(i);
        if (c.encerrante.nBico > 0) GerarDetProdCombencerrante(i);
    } else {
        // In this form the state of consumption is written inside ICMSCons instead of directly
        // under comb.
        GerarDetProdCombCIDE(i);
        GerarDetProdCombICMS(i);
        GerarDetProdCombICMSInter(i);
        GerarDetProdCombICMSCons(i);
    }
    g.wGrupo("/comb");
}

void TNFeW::GerarDetProdCombCIDE(int i) {
    const TCIDE& c = FNFe.Det[i].Prod.comb.CIDE;
    // One positive value is enough to open the group, and its three fields are then all required,
    // zeros included.
    if (!(c.qBCProd > 0 || c.vAliqProd > 0 || c.vCIDE > 0)) return;
    TGerador& g = *FGerador;
    g.wGrupo("CIDE", "L105");
    g.wCampo(tcDe4, "L106", "qBCProd", 1, 16, 1, c.qBCProd, "BC da CIDE");
    g.wCampo(tcDe4, "L107", "vAliqProd", 1, 15, 1, c.vAliqProd, "Valor da alíquota (em reais)");
    g.wCampo(tcDe2, "L108", "vCIDE", 1, 15, 1, c.vCIDE, "Valor da CIDE");
    g.wGrupo("/CIDE");
}

// Relies on GerarDetProdComb, which calls it only with a nozzle number above zero; the readings
// are written with three decimals.
void TNFeW::GerarDetProdCombencerrante(int i) {
    TGerador& g = *FGerador;
    const Tencerrante& e = FNFe.Det[i].Prod.comb.encerrante;
    g.wGrupo("encerrante", "LA11");
    g.wCampo(tcInt, "LA12", "nBico", 1, 3, 1, e.nBico, "Número de identificação do bico");
    g.wCampo(tcInt, "LA13", "nBomba", 1, 3, 0, e.nBomba, "Número de identificação da bomba");
    g.wCampo(tcInt, "LA14", "nTanque", 1, 3, 1, e.nTanque, "Número de identificação do tanque");
    g.wCampo(tcDe3, "LA15", "vEncIni", 1, 15, 1, e.vEncIni, "Valor do Encerrante no início do abastecimento");
    g.wCampo(tcDe3, "LA16", "vEncFin", 1, 15, 1, e.vEncFin, "Valor do Encerrante no final do abastecimento");
    g.wGrupo("/encerrante");
}

// Has no test for values: the older form includes this group whenever any of the eight amounts is
// set, so it may hold four zeros when only ICMSInter or ICMSCons has data.
void TNFeW::GerarDetProdCombICMS(int i) {
    TGerador& g = *FGerador;
    const TICMSComb& c = FNFe.Det[i].Prod.comb.ICMS;
    g.wGrupo("ICMSComb", "L109");
    g.wCampo(tcDe2, "L110", "vBCICMS", 1, 15, 1, c.vBCICMS, "BC do ICMS");
    g.wCampo(tcDe2, "L111", "vICMS", 1, 15, 1, c.vICMS, "Valor do ICMS");
    g.wCampo(tcDe2, "L112", "vBCICMSST", 1, 15, 1, c.vBCICMSST, "BC do ICMS ST retido");
    g.wCampo(tcDe2, "L113", "vICMSST", 1, 15, 1, c.vICMSST, "Valor do ICMS Substituição Tributaria");
    g.wGrupo("/ICMSComb");
}

void TNFeW::GerarDetProdCombICMSInter(int i) {
    const TICMSInter& c = FNFe.Det[i].Prod.comb.ICMSInter;
    // Left out when neither amount for the destination state is positive, even though the older
    // form was chosen.
    if (!(c.vBCICMSSTDest > 0 || c.vICMSSTDest > 0)) return;
    TGerador& g = *FGerador;
    g.wGrupo("ICMSInter", "L114");
    g.wCampo(tcDe2, "L115", "vBCICMSSTDest", 1, 15, 1, c.vBCICMSSTDest, "BC do ICMS ST da UF de destino");
    g.wCampo(tcDe2, "L116", "vICMSSTDest", 1, 15, 1, c.vICMSSTDest,
             "Valor do ICMS Substituição Tributaria da UF de Destino");
    g.wGrupo("/ICMSInter");
}

void TNFeW::GerarDetProdCombICMSCons(int i) {
    const TICMSCons& c = FNFe.Det[i].Prod.comb.ICMSCons;
    // A filled state is enough to open this group, so UFCons is not lost when both amounts are
    // zero.
    if (!(c.vBCICMSSTCons > 0 || c.vICMSSTCons > 0 || !Vazio(c.UFcons))) return;
    TGerador& g = *FGerador;
    g.wGrupo("ICMSCons", "L117");
    g.wCampo(tcDe2, "L118", "vBCICMSSTCons", 1, 15, 1, c.vBCICMSSTCons, "Valor do ICMS ST da UF de consumo");
    g.wCampo(tcDe2, "L119", "vICMSSTCons", 1, 15, 1, c.vICMSSTCons,
             "Valor do ICMS Substituição Tributaria da UF de Consumo");
    g.wCampo(tcStr, "L120", "UFCons", 2, 2, 1, c.UFcons, "Sigla da UF de consumo");
    AlertaUF("L120", "UFcons", "Sigla da UF de consumo", c.UFcons);
    g.wGrupo("/ICMSCons");
}

}  // namespace nfe
