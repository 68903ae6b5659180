// The document model: initial values, the version rules and deep copies.
#include <gtest/gtest.h>

#include "nfe/model/pcnNFe.h"
#include "platform/rtl/SysUtils.h"

using namespace nfe;
using namespace dfe;

// These tests use the model alone, without reader or writer. They pin what a new document holds,
// how versions and amounts are stored and shown, and what copying means: assigning a document or a
// collection duplicates the items, so later changes on one side do not reach the other. Access by
// index through GetItem and SetItem is checked against the size of the collection.
TEST(ModeloNFe, DocumentoNovoTemOsValoresIniciais) {
    TNFe nfe;
    EXPECT_EQ(nfe.Det.Count(), 0);
    EXPECT_EQ(nfe.pag.Count(), 0);
    EXPECT_EQ(nfe.Ide.NFref.Count(), 0);
    EXPECT_EQ(nfe.autXML.Count(), 0);
    EXPECT_DOUBLE_EQ(nfe.infNFe.Versao(), 2.0);
    EXPECT_EQ(nfe.infNFe.VersaoStr(), "versao=\"2.00\"");
    EXPECT_EQ(nfe.Emit.EnderEmit.cPais, 1058);
    EXPECT_EQ(nfe.Dest.EnderDest.xPais, "BRASIL");
    EXPECT_EQ(nfe.Emit.CRT, crtRegimeNormal);
    EXPECT_EQ(nfe.Ide.tpEmis, teNormal);
    EXPECT_EQ(nfe.Transp.modFrete, mfContaEmitente);
    EXPECT_EQ(nfe.procNFe.cStat, 0);

    // Add returns the stored item itself, already holding its initial values and empty inner
    // collections.
    TDetCollectionItem& item = nfe.Det.Add();
    EXPECT_EQ(item.Prod.IndTot, itSomaTotalNFe);
    EXPECT_EQ(item.Imposto.ICMS.CST, cst00);
    EXPECT_EQ(item.Imposto.ICMS.CSOSN, csosnVazio);
    EXPECT_EQ(item.Imposto.ICMS.orig, oeNacional);
    EXPECT_EQ(item.Prod.DI.Count(), 0);
    TVolCollectionItem& vol = nfe.Transp.Vol.Add();
    EXPECT_EQ(vol.Lacres.Count(), 0);
}

TEST(ModeloNFe, VersaoLidaEEscrita) {
    TInfNFe inf;
    inf.SetVersao(3.1);
    EXPECT_EQ(inf.VersaoStr(), "versao=\"3.10\"");
    // A negative version is not kept as such: it reads as 2.00, like a version that was never set.
    inf.SetVersao(-1);
    EXPECT_DOUBLE_EQ(inf.Versao(), 2.0);
    inf.SetVersao(4);
    EXPECT_EQ(inf.VersaoStr(), "versao=\"4.00\"");
}

TEST(ModeloNFe, ValoresMonetariosGuardamQuatroDecimaisEUnitariosTudo) {
    TProd p;
    p.qCom = 1.234567;
    p.vUnCom = 4.1234567891;
    // Currency counts in ten-thousandths: 1.234567 becomes 12345.67 and is rounded to 12346. The
    // unit price is not a Currency and keeps all its decimals.
    EXPECT_EQ(p.qCom.Raw(), 12346);
    EXPECT_DOUBLE_EQ(p.vUnCom, 4.1234567891);
}

TEST(ModeloNFe, DescricaoDoCombustivelDoVeiculo) {
    TveicProd v;
    // One-digit codes are padded before the lookup, so "2" and "02" give the same text. A code
    // without a description, such as "19" or "X1", comes back alone, and an empty one stays empty.
    const struct {
        const char* codigo;
        const char* texto;
    } casos[] = {{"2", "02 - GASOLINA"}, {"02", "02 - GASOLINA"}, {"18", "18 - GASOLINA/ELETRICO"},
                 {"19", "19"},           {"X1", "X1"},            {"", ""}};
    for (const auto& c : casos) {
        v.tpComb = c.codigo;
        EXPECT_EQ(v.CombDescricao(), c.texto) << c.codigo;
    }
}

TEST(ModeloNFe, CopiaEProfundaEIndependente) {
    TNFe origem;
    origem.infNFe.SetVersao(3.10);
    origem.Ide.nNF = 7;
    TDetCollectionItem& item = origem.Det.Add();
    item.Prod.cProd = "A1";
    // Three collections deep, so the copy has to go down through every level to reach nAdicao.
    item.Prod.DI.Add().adi.Add().nAdicao = 3;
    item.Imposto.ICMS.vBC = 10.5;
    origem.pag.Add().vPag = 12.34;
    origem.signature.DigestValue = "abc";
    origem.procNFe.nProt = "135";

    TNFe copia;
    copia.Assign(origem);
    EXPECT_EQ(copia.infNFe.VersaoStr(), "versao=\"3.10\"");
    ASSERT_EQ(copia.Det.Count(), 1);
    EXPECT_EQ(copia.Det[0].Prod.DI[0].adi[0].nAdicao, 3);
    EXPECT_EQ(copia.Det[0].Imposto.ICMS.vBC, 10.5);
    EXPECT_EQ(copia.pag[0].vPag, 12.34);
    EXPECT_EQ(copia.signature.DigestValue, "abc");
    EXPECT_EQ(copia.procNFe.nProt, "135");

    // Both a new item and a change deep inside an existing one are made on the copy, and the
    // source must show neither.
    copia.Det.Add();
    copia.Det[0].Prod.DI[0].adi[0].nAdicao = 9;
    EXPECT_EQ(origem.Det.Count(), 1);
    EXPECT_EQ(origem.Det[0].Prod.DI[0].adi[0].nAdicao, 3);

    // A version of 0 in the source is copied through its reading rule.
    TNFe semVersao, copia2;
    copia2.Assign(semVersao);
    EXPECT_DOUBLE_EQ(copia2.infNFe.Versao(), 2.0);
}

TEST(ModeloNFe, AtribuirColecaoCopiaOsItensNoMesmoObjeto) {
    TNFe nfe;
    TautXMLCollection outra;
    outra.Add().CNPJCPF = "111";
    outra.Add().CNPJCPF = "222";
    TautXMLCollection* propria = &nfe.autXML;
    nfe.autXML = outra;
    EXPECT_EQ(propria, &nfe.autXML);
    ASSERT_EQ(nfe.autXML.Count(), 2);
    EXPECT_EQ(nfe.autXML[1].CNPJCPF, "222");
    // The source collection still owns its own items after the assignment.
    outra[0].CNPJCPF = "999";
    EXPECT_EQ(nfe.autXML[0].CNPJCPF, "111");

    TpagCollectionItem novo;
    novo.vPag = 5;
    // SetItem replaces an existing item, so there has to be one at index 0 first.
    nfe.pag.Add();
    nfe.pag.SetItem(0, novo);
    EXPECT_EQ(nfe.pag.GetItem(0).vPag, 5);
}

TEST(ModeloNFe, IndiceForaDaColecaoEErroDeLista) {
    TNFe nfe;
    // Valid indexes run from 0 to Count-1. Index 0 of an empty collection, index 1 with one item
    // and -1 all throw.
    EXPECT_THROW(nfe.Det.GetItem(0), rtl::EListError);
    nfe.Det.Add();
    EXPECT_THROW(nfe.Det.GetItem(1), rtl::EListError);
    EXPECT_THROW(nfe.Det.SetItem(-1, TDetCollectionItem()), rtl::EListError);
}
