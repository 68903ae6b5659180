// The DANFE on A4: the eighteen data sets of five documents against files written by hand,
// the PDF read back (text, bar code, properties, continuation page), the event and voiding
// prints, and the errors that leave no file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "dfe/pcnAuxiliar.h"
#include "nfe/component/BrioNFe.h"
#include "nfe/danfe/BrioNFeDANFEFR.h"
#include "nfe/messages/pcnEnvEventoNFe.h"
#include "nfe/messages/pcnInutNFe.h"
#include "platform/db/DBClient.h"
#include "platform/report/Relatorio.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/Files.h"
#include "tests/nfe/NFeTestSupport.h"
#include "tests/support/PdfTools.h"
#include "tests/support/QtApp.h"
#include "tests/support/TempDir.h"

namespace {

using namespace nfe;
using namespace dfe;

// The 44 digits are state 35, year and month 2612, the issuer's CNPJ, model 55, series 001, number
// 000001234, emission type 1, code 12345678 and check digit 6. PreencherNFe, the bar code checks
// and the event ids all depend on these pieces.
const char* const kChave = "35261258716523000119550010000012341123456786";

// Reduces a call to its error text. "(nada)" stands for a call that raised nothing, so an expected
// error that never comes fails the comparison.
std::string Mensagem(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(nada)";
}

std::string Golden(const std::string& nome) {
    std::ifstream in(std::string(QUENDOR_SOURCE_DIR) + "/tests/nfe/danfe/" + nome);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// One value in a line of the dump: line breaks written as \r and \n, a ";" as \;.
std::string Campo(const std::string& v) {
    // The dump uses ";" between fields and a line break between rows, so a value holding either
    // must be escaped to keep one record on one line. A correction "A;B" is written as "A\;B".
    std::string r;
    for (char c : v) {
        if (c == '\r') r += "\\r";
        else if (c == '\n') r += "\\n";
        else if (c == ';') r += "\\;";
        else r += c;
    }
    return r;
}

// Every data set in the report's order: its name, its field names and its rows.
std::string Dump(TBrioNFeFRClass& dm) {
    std::string r;
    for (const std::string& nome : TBrioNFeFRClass::NomesDataSets()) {
        db::TClientDataSet& ds = *dm.DataSet(nome);
        r += "[" + nome + "]\n";
        // A data set that was never opened leaves just its name in brackets, which tells it apart
        // from one that is open but has no rows, where the field names follow.
        if (!ds.Active()) continue;
        for (int i = 0; i < ds.FieldCount(); ++i) r += (i ? ";" : "") + ds.Fields(i).FieldName();
        r += "\n";
        // The walk moves the data set's own cursor and leaves it at the end, so code that reads a
        // row after a dump must go back to the first one.
        for (ds.First(); !ds.Eof(); ds.Next()) {
            for (int i = 0; i < ds.FieldCount(); ++i) r += (i ? ";" : "") + Campo(ds.Fields(i).AsString());
            r += "\n";
        }
    }
    return r;
}

// The first line where two texts differ, for a readable failure.
std::string Diferenca(const std::string& esperado, const std::string& obtido) {
    std::istringstream a(esperado), b(obtido);
    std::string la, lb;
    for (int n = 1;; ++n) {
        // Both texts are read on each turn to stay in step. If one ends before the other, that
        // counts as a difference; a missing line break at the very end does not.
        const bool fa = static_cast<bool>(std::getline(a, la)), fb = static_cast<bool>(std::getline(b, lb));
        if (!fa && !fb) return {};
        if (!fa || !fb || la != lb) return "linha " + std::to_string(n) + "\nesperado: " + la + "\nobtido:   " + lb;
    }
}

// The figures agree with each other: 2 x 10.50 = 21.00, and 18 per cent of that is 3.78. Code and
// name carry the number, so item 7 is "007" and "PRODUTO 7".
void Item(TNFe& n, int i) {
    TDetCollectionItem& d = n.Det.Add();
    TProd& p = d.Prod;
    p.nItem = i;
    p.cProd = rtl::IntToStrZero(i, 3);
    p.xProd = "PRODUTO " + std::to_string(i);
    p.NCM = "27101259";
    p.CFOP = "5102";
    p.uCom = "UN";
    p.qCom = 2;
    p.vUnCom = 10.5;
    p.vProd = 21;
    p.uTrib = "UN";
    p.qTrib = 2;
    p.vUnTrib = 10.5;
    d.Imposto.ICMS.orig = oeNacional;
    d.Imposto.ICMS.CST = cst00;
    d.Imposto.ICMS.vBC = 21;
    d.Imposto.ICMS.pICMS = 18;
    d.Imposto.ICMS.vICMS = 3.78;
}

// An authorised NF-e of `itens` items of 21,00 each, paid in cash, without freight.
void PreencherNFe(TNFe& n, int itens) {
    n.infNFe.SetVersao(4.00);
    // The key is set by hand and not generated, so the fields below have to repeat its pieces:
    // state, month of issue, CNPJ, model, series, number, emission type, code and check digit.
    // Change one and kChave must follow.
    n.infNFe.ID = std::string("NFe") + kChave;
    TIde& ide = n.Ide;
    ide.cUF = 35;
    ide.cNF = 12345678;
    ide.natOp = "VENDA DE MERCADORIA";
    ide.indPag = ipVista;
    ide.modelo = 55;
    ide.serie = 1;
    ide.nNF = 1234;
    ide.dEmi = rtl::EncodeDateTime(2026, 12, 10, 14, 30, 0, 0);
    ide.dSaiEnt = rtl::EncodeDateTime(2026, 12, 10, 15, 45, 0, 0);
    ide.tpNF = tnSaida;
    ide.cMunFG = 3550308;
    ide.tpImp = tiRetrato;
    ide.tpEmis = teNormal;
    ide.cDV = 6;
    ide.tpAmb = taProducao;
    ide.finNFe = fnNormal;
    ide.procEmi = peAplicativoContribuinte;
    ide.verProc = "Q 1.0";
    TEmit& e = n.Emit;
    e.CNPJCPF = "58716523000119";
    e.xNome = "POSTO QUENDOR LTDA";
    e.xFant = "POSTO QUENDOR";
    e.EnderEmit.xLgr = "RUA DOS PATRIOTAS";
    e.EnderEmit.nro = "7";
    e.EnderEmit.xBairro = "IPIRANGA";
    e.EnderEmit.cMun = 3550308;
    e.EnderEmit.xMun = "SÃO PAULO";
    e.EnderEmit.UF = "SP";
    // Held as a number, the postal code 04207-040 loses its leading zero. Writing that zero here
    // would make C++ read the literal as octal.
    e.EnderEmit.CEP = 4207040;
    e.EnderEmit.cPais = 1058;
    e.EnderEmit.xPais = "BRASIL";
    e.EnderEmit.fone = "1120677300";
    e.IE = "112006603110";
    e.CRT = crtRegimeNormal;
    TDest& d = n.Dest;
    d.CNPJCPF = "11222333000181";
    d.xNome = "TRANSPORTES ALFA LTDA";
    d.EnderDest.xLgr = "AV BRASIL";
    d.EnderDest.nro = "100";
    d.EnderDest.xCpl = "SALA 2";
    d.EnderDest.xBairro = "CENTRO";
    d.EnderDest.cMun = 3509502;
    d.EnderDest.xMun = "CAMPINAS";
    d.EnderDest.UF = "SP";
    d.EnderDest.CEP = 13010000;
    d.EnderDest.cPais = 1058;
    d.EnderDest.xPais = "BRASIL";
    d.EnderDest.fone = "19987654321";
    d.IE = "244123456119";
    for (int i = 1; i <= itens; ++i) Item(n, i);
    // Totals and payment are multiples of one item: 50 items give 1050.00 of products and 189.00
    // of ICMS. A test that alters an item afterwards must set the totals itself if it needs them
    // to agree.
    TICMSTot& t = n.Total.ICMSTot;
    t.vBC = 21.0 * itens;
    t.vICMS = 3.78 * itens;
    t.vProd = 21.0 * itens;
    t.vNF = 21.0 * itens;
    n.Transp.modFrete = mfSemFrete;
    TpagCollectionItem& pg = n.pag.Add();
    pg.tPag = fpDinheiro;
    pg.vPag = 21.0 * itens;
    // Protocol, time and status together make the document an authorised one. The contingency and
    // cancellation tests overwrite them after this function has run.
    n.procNFe.nProt = "135260000012345";
    n.procNFe.dhRecbto = rtl::EncodeDateTime(2026, 12, 10, 14, 31, 5, 0);
    n.procNFe.cStat = 100;
}

// Holds one component with one A4 printer linked to it. The printer is declared last and so
// destroyed first, while the component and the temporary folder still exist.
class DANFEFR : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::QtApp();
        nfe.Configuracoes().Geral().ModeloDF = moNFe;
        nfe.Configuracoes().WebServices().SetUF("SP");
        danfe.SetBrioNFe(&nfe);
        // These templates are empty shells: the printer wants a file that exists, yet the pages
        // read back are complete, so their layout does not come from here.
        danfe.FastFile = tmp.Write("Relatorios/DANFeRetrato.fr3", "<TfrxReport/>");
        danfe.FastFileEvento = tmp.Write("Relatorios/EVENTOS.fr3", "<TfrxReport/>");
        danfe.FastFileInutilizacao = tmp.Write("Relatorios/INUTILIZACAO.fr3", "<TfrxReport/>");
        // Only the path is set; the folder is not made here. The test of an empty collection
        // relies on that when it checks that printing nothing creates no folder.
        danfe.SetPathPDF(tmp.File("pdf"));
        danfe.Sistema = "Quendor";
        danfe.MostrarPreview = false;
    }
    // No XML is generated, so each document made here keeps kChave as its key and leads to the
    // same PDF name.
    TNFe& Nota(int itens) {
        TNFe& n = nfe.NotasFiscais().Add().NFe();
        PreencherNFe(n, itens);
        return n;
    }
    // Loads the data sets as a DANFE preparation does and compares their dump.
    void Comparar(TNFe& n, const std::string& golden) {
        // The settings are read while the report is prepared, so a test must finish changing the
        // printer and the document before calling this. A failed ASSERT leaves this helper only,
        // not the calling test.
        ASSERT_TRUE(danfe.PrepareReport(&n));
        const std::string esperado = Golden(golden), obtido = Dump(danfe.dmDanfe());
        EXPECT_EQ("", Diferenca(esperado, obtido)) << golden;
    }
    // PathPDF already ends with a separator, so the key can follow it directly.
    std::string PDF() { return danfe.PathPDF() + kChave + "-nfe.pdf"; }
    testsupport::TempDir tmp;
    TBrioNFe nfe;
    TBrioNFeDANFEFR danfe;
};

// ---------------------------------------------------------------- the data sets

TEST_F(DANFEFR, CinquentaItensNormalAutorizada) { Comparar(Nota(50), "normal50.txt"); }

TEST_F(DANFEFR, FaturaTransportadorEDescontoEmPercentual) {
    TNFe& n = Nota(3);
    n.Ide.indPag = ipPrazo;
    // The discount works out to a round figure: 5 on 5 x 10.00 = 50.00 is 10 per cent.
    TProd& p1 = n.Det[0].Prod;
    p1.qCom = 5;
    p1.vUnCom = 10;
    p1.vProd = 50;
    p1.vDesc = 5;
    TProd& p2 = n.Det[1].Prod;  // sold by the unit, taxed by the box
    // Both descriptions give the same value: 0.2 of a box at 105.00 is 21.00, as are 2 units at
    // 10.50. With the commercial and taxable units both asked for, this is the item whose units
    // differ.
    p2.uTrib = "CX";
    p2.qTrib = 0.2;
    p2.vUnTrib = 105;
    TProd& p3 = n.Det[2].Prod;  // a discount on no quantity
    // Quantity times price is zero here, so a percentage worked out on that product has no base to
    // divide by.
    p3.qCom = 0;
    p3.vDesc = 1;
    n.Cobr.Fat.nFat = "FAT-1234";
    n.Cobr.Fat.vOrig = 100;
    n.Cobr.Fat.vLiq = 100;
    // Two instalments of 50.00, due on 10 January and 10 February 2027, add up to the invoice's
    // 100.00.
    for (auto [num, mes] : {std::pair{"001", 1}, std::pair{"002", 2}}) {
        TDupCollectionItem& d = n.Cobr.Dup.Add();
        d.nDup = num;
        d.dVenc = rtl::EncodeDate(2027, mes, 10);
        d.vDup = 50;
    }
    n.Transp.modFrete = mfContaEmitente;
    n.Transp.Transporta.CNPJCPF = "12345678909";
    n.Transp.Transporta.xNome = "JOAO CARRETEIRO";
    n.Transp.Transporta.IE = "ISENTO";
    n.Transp.Transporta.xEnder = "RUA DAS FLORES 10";
    n.Transp.Transporta.xMun = "JUNDIAÍ";
    n.Transp.Transporta.UF = "SP";
    n.Transp.veicTransp.placa = "ABC1D23";
    n.Transp.veicTransp.UF = "SP";
    n.Transp.veicTransp.RNTC = "12345678";
    TVolCollectionItem& v = n.Transp.Vol.Add();
    v.qVol = 3;
    v.esp = "CAIXA";
    v.marca = "QUENDOR";
    v.nVol = "1-3";
    v.pesoL = 30.5;
    v.pesoB = 32;
    TobsFiscoCollectionItem& of = n.InfAdic.obsFisco.Add();
    of.xCampo = "LEI";
    of.xTexto = "12345";
    TobsContCollectionItem& oc = n.InfAdic.obsCont.Add();
    oc.xCampo = "PEDIDO";
    oc.xTexto = "987";
    n.InfAdic.infCpl = "ENTREGAR PELA MANHA";
    danfe.ImprimirDescPorc = true;
    danfe.ImprimirUnQtVlComercial = iuComercialETributavel;
    danfe.Fax = "1133334444";
    danfe.Site = "www.posto.com.br";
    danfe.Usuario = "MARIA";
    danfe.vTroco = 2;
    Comparar(n, "fatura.txt");
}

TEST_F(DANFEFR, CanceladaSemCampoFaturaUnidadeTributavel) {
    TNFe& n = Nota(2);
    n.procNFe.cStat = 101;
    // The taxable side is 4 KG at 5.25, again 21.00, so unit, quantity and price change with the
    // setting while the item's value stays. The second item keeps UN on both sides.
    TProd& p = n.Det[0].Prod;
    p.uTrib = "KG";
    p.qTrib = 4;
    p.vUnTrib = 5.25;
    TDupCollectionItem& d = n.Cobr.Dup.Add();
    d.nDup = "001";
    d.dVenc = rtl::EncodeDate(2027, 1, 10);
    d.vDup = 42;
    // The document does have an instalment, so this switch has something to act on; without one
    // the setting could not be told from an empty invoice.
    danfe.ExibeCampoFatura = false;
    danfe.ImprimirUnQtVlComercial = iuTributavel;
    danfe.ViaConsumidor = false;
    Comparar(n, "cancelada.txt");
}

TEST_F(DANFEFR, ContingenciaComChaveDeContingencia) {
    TNFe& n = Nota(1);
    // Only the field changes. The key set by PreencherNFe still carries emission type 1, because
    // nothing generates it again.
    n.Ide.tpEmis = teContingencia;
    // Takes back the authorisation that PreencherNFe filled in: a document issued in contingency
    // has no protocol, status or time of receipt yet.
    n.procNFe.nProt.clear();
    n.procNFe.cStat = 0;
    n.procNFe.dhRecbto = 0;
    n.InfAdic.infCpl = "PEDIDO 55";
    danfe.ImprimirUnQtVlComercial = iuComercialETributavel;  // same units: one line
    Comparar(n, "contingencia.txt");
}

TEST_F(DANFEFR, HomologacaoEmContingenciaCanceladaComMarcaDagua) {
    TNFe& n = Nota(1);
    // Test environment, contingency, a status other than authorised and a custom watermark all
    // apply at once; the golden file settles which messages come out of the combination.
    n.Ide.tpAmb = taHomologacao;
    n.Ide.tpEmis = teSCAN;
    n.procNFe.cStat = 135;
    danfe.MarcaDaguaMSG = "SEM VALOR";
    Comparar(n, "homologacao.txt");
}

// ---------------------------------------------------------------- the PDF

TEST_F(DANFEFR, PDFDeDuasFolhasComCodigoDeBarrasEPropriedades) {
    Nota(50);
    danfe.ImprimirDANFEPDF();
    const std::string arq = PDF();
    ASSERT_TRUE(rtl::FileExists(arq));
    // The two sheets are read separately, because what matters is which sheet a text is on and not
    // merely that it is in the file.
    const std::string p1 = testsupport::TextoPaginaPDF(arq, 1), p2 = testsupport::TextoPaginaPDF(arq, 2);
    // The blank after "PRODUTO 1 " is needed: without it the search would also match PRODUTO 10 to
    // PRODUTO 19, and the check that item 1 is missing from sheet 2 would lose its meaning. The
    // key is printed in eleven groups of four digits.
    for (const char* s : {"3526 1258 7165 2300 0119 5500 1000 0012 3411 2345 6786", "PROTOCOLO DE AUTORIZAÇÃO DE USO",
                          "135260000012345 10/12/2026 14:31:05", "POSTO QUENDOR LTDA", "TRANSPORTES ALFA LTDA",
                          "PRODUTO 1 ", "FOLHA 1/2", "DADOS ADICIONAIS"})
        EXPECT_NE(std::string::npos, p1.find(s)) << s << "\n" << p1;
    for (const char* s : {"FOLHA 2/2", "PRODUTO 50", "3526 1258 7165 2300 0119 5500 1000 0012 3411 2345 6786"})
        EXPECT_NE(std::string::npos, p2.find(s)) << s << "\n" << p2;
    EXPECT_EQ(std::string::npos, p2.find("PRODUTO 1 ")) << p2;
    EXPECT_EQ(std::string::npos, p2.find("DADOS ADICIONAIS")) << p2;
    EXPECT_EQ((std::vector<std::string>{"210 x 297", "210 x 297"}), testsupport::PaginasPDF(arq));
    // The continuation sheet repeats the bar code, and each sheet must have exactly this one and
    // no other.
    EXPECT_EQ(std::vector<std::string>{std::string("CODE-128:") + kChave}, testsupport::CodigosPDF(arq, 1));
    EXPECT_EQ(std::vector<std::string>{std::string("CODE-128:") + kChave}, testsupport::CodigosPDF(arq, 2));
    const std::string info = testsupport::InfoPDF(arq);
    // The runs of blanks are the column layout of the information listing and part of the match,
    // so they must not be tidied up.
    for (const char* s : {"Title:           Nota Fiscal Eletrônica", "Subject:         Nota Fiscal Eletrônica",
                          "Keywords:        Nota Fiscal Eletrônica", "Author:          Quendor",
                          "Creator:         Quendor", "Producer:        Quendor", "Pages:           2"})
        EXPECT_NE(std::string::npos, info.find(s)) << s << "\n" << info;
}

TEST_F(DANFEFR, ColecaoInteiraNumSoRelatorioOuNada) {
    danfe.ImprimirDANFEPDF();  // an empty collection: nothing prepared, no file, no error
    EXPECT_FALSE(rtl::DirectoryExists(danfe.PathPDF()));
    Nota(1);
    // Both documents share one key, so the file name does not tell them apart; the recipient's
    // name does. The two come out as two pages of a single file, in collection order.
    TNFe& segunda = Nota(1);
    segunda.Dest.xNome = "SEGUNDO CLIENTE";
    danfe.ImprimirDANFEPDF();
    const std::string arq = PDF();
    EXPECT_EQ((std::vector<std::string>{"210 x 297", "210 x 297"}), testsupport::PaginasPDF(arq));
    EXPECT_NE(std::string::npos, testsupport::TextoPaginaPDF(arq, 1).find("TRANSPORTES ALFA LTDA"));
    EXPECT_NE(std::string::npos, testsupport::TextoPaginaPDF(arq, 2).find("SEGUNDO CLIENTE"));
    EXPECT_EQ("Via Consumidor", danfe.DescricaoViaEstabelec);
}

TEST_F(DANFEFR, MensagemDeStatusEContingenciaNaPagina) {
    TNFe& n = Nota(1);
    n.Ide.tpEmis = teContingencia;
    n.procNFe.nProt.clear();
    n.procNFe.cStat = 0;
    danfe.NFeCancelada = false;
    danfe.ImprimirDANFEPDF(&n);
    std::string t = testsupport::TextoCorridoPDF(PDF());
    // The second key has 36 digits: state 35, emission type 2, recipient 11222333000181, value
    // 00000000002100 in cents, 1 for ICMS present, 2 for no ICMS by substitution, day 10 and a
    // modulo 11 check digit, 6. A change to the recipient, the total or the day of issue changes
    // it.
    for (const char* s : {"DADOS DA NF-E", "3521 1222 3330 0018 1000 0000 0002 1001 2106",
                          "DANFE EM CONTINGÊNCIA, IMPRESSO EM DECORRÊNCIA DE PROBLEMAS TÉCNICOS"})
        EXPECT_NE(std::string::npos, t.find(s)) << s << "\n" << t;
    const auto codigos = testsupport::CodigosPDF(PDF());
    // The list is searched and not compared whole, so other bar codes on the page do not disturb
    // the check.
    EXPECT_NE(codigos.end(), std::find(codigos.begin(), codigos.end(), "CODE-128:352112223330001810000000000210012106"));
    // The same document is printed again under the same key and so into the same file, which is
    // why its text has to be read anew afterwards.
    n.Ide.tpEmis = teNormal;
    n.procNFe.nProt = "135260000012345";
    n.procNFe.cStat = 101;
    danfe.ImprimirDANFEPDF(&n);
    t = testsupport::TextoCorridoPDF(PDF());
    EXPECT_NE(std::string::npos, t.find("NFe Cancelada")) << t;
    EXPECT_NE(std::string::npos, t.find("PROTOCOLO DE HOMOLOGAÇÃO DO CANCELAMENTO")) << t;
}

TEST_F(DANFEFR, NFCeResumidaSemItensEQRCodeCalculado) {
    nfe.Configuracoes().Geral().SetIdCSC("1");
    nfe.Configuracoes().Geral().SetCSC("0123456789ABCDEF0123456789ABCDEF");
    TNFe& n = nfe.NotasFiscais().Add().NFe();
    nfetest::PreencherNFCe(n);
    // This document does not use kChave: generating the XML gives it its own key, which names the
    // PDF and goes into the QR code.
    nfe.NotasFiscais()[0].GerarXML();  // the key
    danfe.Detalhado = false;  // as the summary print has it
    ASSERT_TRUE(danfe.PrepareReport(&n));
    TBrioNFeFRClass& dm = danfe.dmDanfe();
    // The summary leaves the items out while the data sets are loaded, not while the page is
    // drawn. Detalhado must therefore be set before the report is prepared.
    EXPECT_TRUE(dm.DataSet("DadosProdutos")->IsEmpty());
    EXPECT_EQ("CONSUMIDOR NÃO IDENTIFICADO", dm.DataSet("Destinatario")->FieldByName("Consumidor").AsString());
    EXPECT_EQ("EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL",
              dm.DataSet("Identificacao")->FieldByName("MensagemFiscal").AsString());
    EXPECT_EQ(nfe.GetURLConsultaNFCe(35, taHomologacao), dm.DataSet("Identificacao")->FieldByName("URL").AsString());
    danfe.Detalhado = true;
    danfe.ImprimirDANFEPDF(&n);
    EXPECT_EQ(1, dm.DataSet("DadosProdutos")->RecordCount());
    const std::string arq = danfe.PathPDF() + ExtrairDigitos(n.infNFe.ID) + "-nfe.pdf";
    // The expected address is built from the document's own key, date, totals and digest, so the
    // test does not depend on a long address typed by hand.
    const std::string esperado = nfe.GetURLQRCode(n.Ide.cUF, n.Ide.tpAmb, ExtrairDigitos(n.infNFe.ID), "", n.Ide.dEmi,
                                                  n.Total.ICMSTot.vNF, n.Total.ICMSTot.vICMS, n.signature.DigestValue);
    EXPECT_EQ(std::vector<std::string>{esperado}, testsupport::QRCodesPDF(arq));
    // the margins of the settings are an NF-e's only
    EXPECT_EQ(5, dm.frxReport().Prepared->MargemSuperior);
}

// ---------------------------------------------------------------- events and voidings

TEST_F(DANFEFR, CartaDeCorrecaoECancelamento) {
    // The events are printed with a document in the collection; the check of PossuiNFe further
    // down goes with it.
    Nota(1);
    TInfEventoCollectionItem& cce = nfe.EventoNFe().Evento().Add();
    // The id is "ID", the event type 110110, the 44 digits of the key and the sequence 01. The
    // cancellation below differs by its type, 110111.
    cce.InfEvento.id = "ID1101103526125871652300011955001000001234112345678601";
    cce.InfEvento.chNFe = kChave;
    cce.InfEvento.tpEvento = teCCe;
    cce.InfEvento.tpAmb = taHomologacao;
    cce.InfEvento.SetcOrgao(35);
    cce.InfEvento.nSeqEvento = 1;
    cce.InfEvento.dhEvento = rtl::EncodeDateTime(2026, 12, 11, 9, 0, 0, 0);
    cce.InfEvento.detEvento.SetxCondUso("");
    cce.InfEvento.detEvento.xCorrecao = "ONDE SE LE CFOP 5102;LEIA-SE CFOP 5405";
    cce.RetInfEvento.cStat = 135;
    cce.RetInfEvento.xMotivo = "Evento registrado e vinculado a NF-e";
    cce.RetInfEvento.nProt = "135260000099999";
    cce.RetInfEvento.dhRegEvento = rtl::EncodeDateTime(2026, 12, 11, 9, 0, 5, 0);
    TInfEventoCollectionItem& canc = nfe.EventoNFe().Evento().Add();
    canc.InfEvento.id = "ID1101113526125871652300011955001000001234112345678601";
    canc.InfEvento.chNFe = kChave;
    canc.InfEvento.tpEvento = teCancelamento;
    canc.InfEvento.nSeqEvento = 1;
    canc.InfEvento.detEvento.xJust = "DESISTENCIA DO COMPRADOR";
    ASSERT_TRUE(danfe.PrepareReportEvento());
    db::TClientDataSet& ev = *danfe.dmDanfe().DataSet("Eventos");
    ASSERT_EQ(2, ev.RecordCount());
    ev.First();
    // The conditions of use are broken with a lone \r before each numbered part, so that "I -" and
    // "II -" open lines of their own.
    const std::string cond = ev.FieldByName("xCondUso").AsString();
    EXPECT_NE(std::string::npos, cond.find("relacionado com:\r I - as variaveis")) << cond;
    EXPECT_NE(std::string::npos, cond.find("da prestacao;\r II - a correcao")) << cond;
    // A ";" in the correction marks a line break: it becomes \r in the data set, and the two
    // halves read back from the page with a space between them.
    EXPECT_EQ("ONDE SE LE CFOP 5102\rLEIA-SE CFOP 5405", ev.FieldByName("xCorrecao").AsString());
    EXPECT_EQ("", ev.FieldByName("xJust").AsString());
    // The list type is spelled out because C++ cannot deduce it from nested braces in a range for.
    // Modelo, Serie and Numero match their places in the key: 55, 001 and 000001234.
    for (auto [campo, valor] : std::initializer_list<std::pair<const char*, const char*>>{
             {"DescricaoTipoEvento", "CARTA DE CORREÇÃO ELETRÔNICA"}, {"Modelo", "55"}, {"Serie", "001"},
             {"Numero", "000001234"}, {"MesAno", "12/26"}, {"tpAmb", "HOMOLOGAÇÃO - SEM VALOR FISCAL"},
             {"TipoEvento", "110110"}, {"cOrgao", "35"}})
        EXPECT_EQ(valor, ev.FieldByName(campo).AsString()) << campo;
    ev.Next();
    // Each row fills only the texts of its own event type: the reason belongs to the cancellation,
    // the correction and conditions of use to the correction letter.
    EXPECT_EQ("DESISTENCIA DO COMPRADOR", ev.FieldByName("xJust").AsString());
    EXPECT_EQ("", ev.FieldByName("xCondUso").AsString());
    EXPECT_EQ("", ev.FieldByName("xCorrecao").AsString());
    // The inner quotes are part of the value, since a report variable holds an expression and not
    // plain text.
    EXPECT_EQ("'S'", danfe.dmDanfe().frxReport().Variables["PossuiNFe"]);

    // Called on the component, which reaches the printer through the link made in SetUp. Both
    // events go into one file, named after the first one's id without its "ID".
    nfe.ImprimirEventoPDF();
    const std::string arq = danfe.PathPDF() + "1101103526125871652300011955001000001234112345678601-procEventoNFe.pdf";
    ASSERT_TRUE(rtl::FileExists(arq));
    const std::string t = testsupport::TextoCorridoPDF(arq);
    for (const char* s : {"CARTA DE CORREÇÃO ELETRÔNICA", "ONDE SE LE CFOP 5102 LEIA-SE CFOP 5405", "CONDIÇÕES DE USO",
                          "relacionado com:", "CANCELAMENTO DE NF-e", "DESISTENCIA DO COMPRADOR", "135260000099999"})
        EXPECT_NE(std::string::npos, t.find(s)) << s << "\n" << t;
    EXPECT_NE(std::string::npos, testsupport::InfoPDF(arq).find("Title:           Eventos Nota Fiscal Eletrônica"));
}

TEST_F(DANFEFR, InutilizacaoDeSaoPaulo) {
    // A voiding record as the voiding service saves it, read back into the component.
    const std::string id = "35265871652300011955001000000010000000020";
    // Request and reply are both needed: the reason stands only in the request, the protocol and
    // status only in the reply, and the print shows them together.
    ASSERT_TRUE(nfe.InutNFe().LerXMLFromString(
        "<ProcInutNFe versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><inutNFe versao=\"4.00\">"
        "<infInut Id=\"ID" + id + "\"><tpAmb>1</tpAmb><xServ>INUTILIZAR</xServ><cUF>35</cUF><ano>26</ano>"
        "<CNPJ>58716523000119</CNPJ><mod>55</mod><serie>1</serie><nNFIni>10</nNFIni><nNFFin>20</nNFFin>"
        "<xJust>NUMERACAO PULADA POR FALHA DO SISTEMA</xJust></infInut></inutNFe>"
        "<retInutNFe versao=\"4.00\"><infInut><tpAmb>1</tpAmb><verAplic>SP_NFE_PL</verAplic><cStat>102</cStat>"
        "<xMotivo>Inutilizacao de numero homologado</xMotivo><cUF>35</cUF><ano>26</ano>"
        "<CNPJ>58716523000119</CNPJ><mod>55</mod><serie>1</serie><nNFIni>10</nNFIni><nNFFin>20</nNFFin>"
        "<dhRecbto>2026-12-12T08:00:00-03:00</dhRecbto><nProt>135260000077777</nProt></infInut></retInutNFe>"
        "</ProcInutNFe>"));
    // Refers to the component's live reply, so the change made to it at the end of the test is
    // seen by the next preparation.
    TRetInutNFe& r = nfe.InutNFe().RetInutNFe();
    danfe.ImprimirINUTILIZACAOPDF();
    db::TClientDataSet& ds = *danfe.dmDanfe().DataSet("Inutilizacao");
    EXPECT_EQ("SP", ds.FieldByName("cUF").AsString());
    EXPECT_EQ("58.716.523/0001-19", ds.FieldByName("CNPJ").AsString());
    EXPECT_EQ("PRODUÇÃO", ds.FieldByName("TpAmb").AsString());
    EXPECT_EQ(id, ds.FieldByName("ID").AsString());
    EXPECT_EQ("NUMERACAO PULADA POR FALHA DO SISTEMA", ds.FieldByName("xJust").AsString());
    EXPECT_EQ("102", ds.FieldByName("cStat").AsString());
    const std::string arq = danfe.PathPDF() + id + "-ped-inu.pdf";
    ASSERT_TRUE(rtl::FileExists(arq));
    const std::string t = testsupport::TextoPaginaPDF(arq, 1);
    for (const char* s : {"INUTILIZAÇÃO DE NUMERAÇÃO", "NUMERACAO PULADA POR FALHA DO SISTEMA", "135260000077777"})
        EXPECT_NE(std::string::npos, t.find(s)) << s << "\n" << t;
    // the state's letters in their box, after its caption
    const size_t uf = t.find("UF");
    ASSERT_NE(std::string::npos, uf) << t;
    // Searching from the caption onwards, with a blank on each side, keeps an "SP" inside a longer
    // word such as SP_NFE_PL from passing for the state.
    EXPECT_NE(std::string::npos, t.find(" SP ", uf)) << t;
    EXPECT_NE(std::string::npos, testsupport::InfoPDF(arq).find("Keywords:        Inutilização de Numeração"));
    // A state code that is not in the table gives an empty field and no error. ds still points to
    // the same data set after the second preparation, so it can simply be read again.
    r.cUF = 99;  // outside the table
    danfe.PrepareReportInutilizacao();
    EXPECT_EQ("", ds.FieldByName("cUF").AsString());
}

// ---------------------------------------------------------------- bad input

TEST_F(DANFEFR, ErrosNaoDeixamArquivo) {
    TNFe& n = Nota(1);
    // This printer has its templates and its folder, so the link to a component is the one thing
    // missing, and the three messages must name it.
    TBrioNFeDANFEFR solto;
    solto.FastFile = danfe.FastFile;
    solto.FastFileEvento = danfe.FastFileEvento;
    solto.FastFileInutilizacao = danfe.FastFileInutilizacao;
    solto.SetPathPDF(tmp.File("solto"));
    EXPECT_EQ("Propriedade BrioNFe não assinalada.", Mensagem([&] { solto.ImprimirDANFEPDF(); }));
    EXPECT_EQ("Propriedade BrioNFe não assinalada.", Mensagem([&] { solto.ImprimirEVENTOPDF(); }));
    EXPECT_EQ("Propriedade BrioNFe não assinalada.", Mensagem([&] { solto.ImprimirINUTILIZACAOPDF(); }));
    // Here the component is linked but holds no event and no voiding, which gives a different
    // message from the missing link.
    EXPECT_EQ("Evento não foi assinalado.", Mensagem([&] { danfe.ImprimirEVENTOPDF(); }));
    EXPECT_EQ("INUTILIZAÇÃO não foi assinalada.", Mensagem([&] { danfe.ImprimirINUTILIZACAOPDF(); }));
    EXPECT_FALSE(rtl::DirectoryExists(tmp.File("solto")));

    const std::string fr3 = danfe.FastFile;
    // A path made only of blanks counts as not assigned, not as a file that does not exist.
    danfe.FastFile = "   ";
    EXPECT_EQ("Caminho do arquivo de impressão do DANFE não assinalado.", Mensagem([&] { danfe.ImprimirDANFEPDF(&n); }));
    // The ending is recognised in any mix of case, so this is taken for a missing file and not for
    // the text of a template.
    danfe.FastFile = tmp.File("Relatorios/Falta.Fr3");
    EXPECT_EQ("Caminho do arquivo de impressão do DANFE \"" + danfe.FastFile + "\" inválido.",
              Mensagem([&] { danfe.ImprimirDANFEPDF(&n); }));
    // There is still no event, yet the message is now about the template: its path is checked
    // before the data. The voiding print below behaves the same way.
    danfe.FastFileEvento = tmp.File("x.FR3");
    EXPECT_EQ("Caminho do arquivo de impressão do EVENTO \"" + danfe.FastFileEvento + "\" inválido.",
              Mensagem([&] { danfe.ImprimirEVENTOPDF(); }));
    danfe.FastFileInutilizacao = "";
    EXPECT_EQ("Caminho do arquivo de impressão de INUTILIZAÇÃO não assinalado.",
              Mensagem([&] { danfe.ImprimirINUTILIZACAOPDF(); }));
    EXPECT_FALSE(rtl::FileExists(PDF()));
    EXPECT_EQ(nullptr, danfe.PreparedReportInutilizacao());

    // a template given as its text opens no file
    danfe.FastFile = "<TfrxReport Version=\"5\"/>";
    EXPECT_TRUE(danfe.PrepareReport(&n));
    EXPECT_EQ("", danfe.dmDanfe().frxReport().FileName);
    danfe.FastFile = fr3;

    // no PDF folder: no file in the working folder either
    TBrioNFeDANFEFR semPasta;
    semPasta.FastFile = fr3;
    // The component keeps one printer, so this link takes it away from danfe. That is why danfe is
    // linked again after the check.
    semPasta.SetBrioNFe(&nfe);
    EXPECT_EQ("Pasta dos arquivos PDF (PathPDF) não informada.", Mensagem([&] { semPasta.ImprimirDANFEPDF(&n); }));
    // A bare file name means the working folder, where an empty PathPDF would otherwise have put
    // the PDF.
    EXPECT_FALSE(rtl::FileExists(std::string(kChave) + "-nfe.pdf"));
    danfe.SetBrioNFe(&nfe);

    EXPECT_EQ("ImprimirDANFEResumidoPDF não implementado em: TBrioNFeDANFEFR",
              Mensagem([&] { danfe.ImprimirDANFEResumidoPDF(); }));
}

TEST_F(DANFEFR, PercentualDeTributosSemBaseNaoDivide) {
    TNFe& n = Nota(1);
    // Both possible bases, the value of the products and the total of the document, are set to
    // zero while 3.00 of tax remains. The percentage must come out as 0,00 and not as the result
    // of a division by zero.
    n.Det[0].Prod.vProd = 0;
    n.Det[0].Imposto.vTotTrib = 3;
    n.Total.ICMSTot.vProd = 0;
    n.Total.ICMSTot.vNF = 0;
    n.Total.ICMSTot.vTotTrib = 3;
    danfe.ExibirTotalTributosItem = true;
    for (TpcnPercentualTributos base : {ptValorProdutos, ptValorNF}) {
        danfe.SetTributosPercentual(base);
        ASSERT_TRUE(danfe.PrepareReport(&n));
        db::TClientDataSet& it = *danfe.dmDanfe().DataSet("DadosProdutos");
        // The item has no note of its own, so the text starts directly with the \r that comes
        // before the tax line.
        EXPECT_EQ("\rVal Aprox Tributos: R$ 3,00 (0,00%)", it.FieldByName("infAdProd").AsString());
        EXPECT_EQ(0, danfe.dmDanfe().DataSet("CalculoImposto")->FieldByName("VTribPerc").AsFloat());
    }
    danfe.SetTributosPercentualPersonalizado(5);  // only kept under the custom base
    EXPECT_EQ(0, danfe.TributosPercentualPersonalizado());
    danfe.SetTributosPercentual(ptPersonalizado);
    danfe.SetTributosPercentualPersonalizado(5);
    EXPECT_EQ(5, danfe.TributosPercentualPersonalizado());
    // Going back to a standard base drops the custom percentage: the 5 just accepted reads as 0
    // again.
    danfe.SetTributosPercentual(ptValorProdutos);
    EXPECT_EQ(0, danfe.TributosPercentualPersonalizado());
}

}  // namespace
