// The DANFE printer base (settings, link, column helpers, operations a printer lacks) and
// the NFC-e receipt as PDF, read back with pdftotext and zbarimg.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "nfe/component/BrioNFe.h"
#include "nfe/danfe/BrioNFeDANFCeFortes.h"
#include "platform/report/Relatorio.h"
#include "platform/rtl/Files.h"
#include "dfe/pcnAuxiliar.h"
#include "tests/nfe/NFeTestSupport.h"
#include "tests/support/PdfTools.h"
#include "tests/support/QtApp.h"
#include "tests/support/TempDir.h"

namespace {

using namespace nfe;
using namespace dfe;

// Turns a failure into text that EXPECT_EQ can compare. A call that returns normally gives
// "(nada)", so a missing exception shows up as a mismatch and does not pass unnoticed.
std::string Mensagem(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(nada)";
}

TEST(DANFEBase, CasasDecimaisFormatosEAjudantesDasColunas) {
    TBrioNFeDANFEClass d;
    auto& c = d.CasasDecimais();
    // A count of decimals outside the accepted range falls back to 2, not to the value held
    // before: the unit price takes 10, yet 11 after it reads back as 2.
    c.Set_qCom(5);
    EXPECT_EQ(2, c._qCom());
    c.Set_vUnCom(10);
    EXPECT_EQ(10, c._vUnCom());
    c.Set_vUnCom(11);
    EXPECT_EQ(2, c._vUnCom());
    // The flag matters only for whole quantities: 3 prints as "3" without it and "3,00" with it,
    // while 1234.5 keeps its two decimals even when the flag is off.
    c.Set_qCom(2);
    EXPECT_EQ("3", d.FormatQuantidade(3, false));
    EXPECT_EQ("3,00", d.FormatQuantidade(3, true));
    EXPECT_EQ("1.234,50", d.FormatQuantidade(1234.5, false));
    c.Set_qCom(0);
    EXPECT_EQ("1235", d.FormatQuantidade(1234.5, true));  // mask "0": no decimals
    // Under the mask format the written mask decides, not the count, which is 2 by now: 4.399
    // keeps three places. The mask uses "." for decimals, the output a comma.
    c.Formato = tdetMascara;
    c._Mask_vUnCom = ",0.000";
    EXPECT_EQ("4,399", d.FormatValorUnitario(4.399));
    // Only the first five characters are compared, so this says nothing about what follows the
    // first quantity when the second is zero.
    EXPECT_EQ("10,50", d.ManterQuantidades(10.5, 0).substr(0, 5));
    EXPECT_EQ("10,50\r\n24,00", d.ManterQuantidades(10.5, 24));
    EXPECT_EQ("L", d.ManterUnidades("L  ", "   "));
    EXPECT_EQ("L\r\nKG", d.ManterUnidades("L", " KG"));
    // With this switch on, a filled EAN wins over the product's own code, and an empty one falls
    // back to that code. Both come out trimmed.
    d.UsaCodigoEanImpressao = true;
    EXPECT_EQ("12", d.ManterCodigo("", " 12 "));
    EXPECT_EQ("7894900011517", d.ManterCodigo(" 7894900011517", "12"));
    EXPECT_EQ("RAZAO", d.ManterNomeImpresso("RAZAO", "FANTASIA"));
    d.ImprimeNomeFantasia = true;
    EXPECT_EQ("FANTASIA", d.ManterNomeImpresso("RAZAO", "FANTASIA"));

    // The folder gets its closing slash here, so callers can append a file name directly. A blank
    // path is ignored and the earlier folder stays.
    d.SetPathPDF("/tmp/pdf");
    EXPECT_EQ("/tmp/pdf/", d.PathPDF());
    d.SetPathPDF("   ");
    EXPECT_EQ("/tmp/pdf/", d.PathPDF());

    EXPECT_EQ("ImprimirDANFEResumidoPDF não implementado em: TBrioNFeDANFEClass",
              Mensagem([&] { d.ImprimirDANFEResumidoPDF(); }));
    TBrioNFeDANFCeFortes r;
    EXPECT_EQ("ImprimirPDF não implementado em: TBrioNFeDANFCeFortes", Mensagem([&] { r.ImprimirEVENTOPDF(); }));
}

TEST(DANFEBase, LigacaoNosDoisSentidos) {
    TBrioNFe a, b;
    {
        TBrioNFeDANFCeFortes p;
        p.SetBrioNFe(&a);
        EXPECT_EQ(&p, a.DANFE());
        // Linking to b has to clear a's pointer as well, or a would go on holding a printer that
        // now serves another component.
        p.SetBrioNFe(&b);
        EXPECT_EQ(nullptr, a.DANFE());
        EXPECT_EQ(&p, b.DANFE());
        EXPECT_EQ(&b, p.BrioNFe);
    }
    EXPECT_EQ(nullptr, b.DANFE());  // a printer that goes unlinks itself
    TBrioNFeDANFCeFortes p;
    EXPECT_EQ("Componente BrioNFe não atribuído", Mensagem([&] { p.ImprimirDANFEPDF(); }));
}

// Members are destroyed in reverse order, so the printer goes first and can unlink itself while
// the component still exists. Keep danfce declared after nfe.
class Recibo : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::QtApp();
        auto& cfg = nfe.Configuracoes();
        cfg.Geral().ModeloDF = moNFCe;
        cfg.Geral().VersaoDF = ve310;
        // The QR code address of an NFC-e carries a hash made with the CSC, so both the id and the
        // code must be in place before an address is calculated.
        cfg.Geral().SetIdCSC("1");
        cfg.Geral().SetCSC("0123456789ABCDEF0123456789ABCDEF");
        cfg.WebServices().SetUF("SP");
        cfg.WebServices().SetAmbiente(taHomologacao);
        danfce.SetBrioNFe(&nfe);
        danfce.SetPathPDF(tmp.Path());
        danfce.Sistema = "Quendor";
    }
    TNFe& Nota(int itens = 1) {
        NotaFiscal& n = nfe.NotasFiscais().Add();
        nfetest::PreencherNFCe(n.NFe());
        for (int i = 1; i < itens; ++i) {
            TDetCollectionItem& d = n.NFe().Det.Add();
            // The copy also brings item 1's number, so nItem has to be set after it. Totals are
            // not recalculated: Nota(3) has three items but the totals of the filled document.
            d = n.NFe().Det[0];
            d.Prod.nItem = i + 1;
        }
        n.GerarXML();  // the key
        return n.NFe();
    }
    std::string PDF(TNFe& n) {
        danfce.ImprimirDANFEPDF(&n);
        return danfce.ArquivoPDF(n);
    }
    testsupport::TempDir tmp;
    TBrioNFe nfe;
    TBrioNFeDANFCeFortes danfce;
};

TEST_F(Recibo, NaoEnviadaEmVermelhoQRCodeCalculadoERoloDeTrezentos) {
    TNFe& n = Nota(3);
    const std::string arq = PDF(n);
    const std::string t = testsupport::TextoCorridoPDF(arq);
    for (const char* s : {"DOCUMENTO AUXILIAR DA NOTA FISCAL", "DE CONSUMIDOR ELETRÔNICA", "POSTO QUENDOR LTDA 58.716.523/0001-19",
                          "RUA DOS PATRIOTAS, 7 - IPIRANGA - SAO PAULO - SP - 04207-040 - FONE: (11) 2067-7300",
                          "003 1 GASOLINA COMUM", "QTD. TOTAL DE ITENS", "Dinheiro", "Número 000000042 - Série 001",
                          "EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL", "NFC-E NÃO ENVIADA PARA SEFAZ",
                          "CONSUMIDOR NÃO IDENTIFICADO", "Tributos Incidentes Lei Federal 12.741/12 - Total R$ 14,32",
                          "Quendor", "Via Consumidor", "Consulte pela Chave de Acesso em"})
        EXPECT_NE(std::string::npos, t.find(s)) << s << "\n" << t;
    // The consultation page of the services table, as the authority's own page gives it.
    std::string corrido = t;
    // The long address is broken over lines on the narrow paper, so blanks and line breaks are
    // taken out before looking for it whole.
    corrido.erase(std::remove_if(corrido.begin(), corrido.end(), [](char c) { return c == ' ' || c == '\n'; }),
                  corrido.end());
    EXPECT_NE(std::string::npos,
              corrido.find("https://www.homologacao.nfce.fazenda.sp.gov.br/NFCeConsultaPublica/Paginas/ConsultaPublica.aspx"))
        << t;
    // Three items do not fill the roll, so the page keeps its least height of 300.
    EXPECT_EQ(std::vector<std::string>{"74 x 300"}, testsupport::PaginasPDF(arq));
    EXPECT_EQ(std::vector<std::string>{danfce.URLQRCode(n)}, testsupport::QRCodesPDF(arq));
    EXPECT_NE(std::string::npos, danfce.URLQRCode(n).find("chNFe=" + n.infNFe.ID.substr(3)));
}

TEST_F(Recibo, ContingenciaConsumidorIdentificadoResumoEReciboLongo) {
    TNFe& n = Nota();
    n.Ide.tpEmis = teOffLine;
    n.Dest.CNPJCPF = "12345678909";
    n.Dest.xNome = "JOSE";
    // An address already in the document is printed as it stands; the code read back must equal it
    // and not a calculated one.
    n.infNFeSupl.qrCode = "https://exemplo/qr?p=1";
    danfce.vTroco = 3.81;
    std::string t = testsupport::TextoCorridoPDF(PDF(n));
    for (const char* s : {"EMITIDA EM CONTINGÊNCIA - AMB. HOMOLOG. SEM VALOR FISCAL", "CONSUMIDOR CPF: 123.456.789-09 JOSE",
                          "Troco R$", "3,81"})
        EXPECT_NE(std::string::npos, t.find(s)) << s << "\n" << t;
    EXPECT_NE(std::string::npos, t.find(FormatarChaveAcesso(n.infNFe.ID))) << t;
    EXPECT_EQ(std::vector<std::string>{"https://exemplo/qr?p=1"}, testsupport::QRCodesPDF(danfce.ArquivoPDF(n)));
    // Fourteen digits are labelled and punctuated as a CNPJ, where the eleven above came out as a
    // CPF.
    n.Dest.CNPJCPF = "11222333000181";
    danfce.ImprimirDANFEResumidoPDF(&n);
    t = testsupport::TextoCorridoPDF(danfce.ArquivoPDF(n));
    EXPECT_NE(std::string::npos, t.find("CONSUMIDOR CNPJ: 11.222.333/0001-81 JOSE")) << t;
    EXPECT_EQ(std::string::npos, t.find("GASOLINA")) << t;

    // a long receipt grows with its items
    nfe.NotasFiscais().Clear();
    // The collection that held n has been cleared, so n must not be used from here on. It also
    // makes longa the first document, which the print without an argument relies on.
    TNFe& longa = Nota(60);
    report::TRelatorio r;
    danfce.MontarVenda(r, longa, false);
    EXPECT_GT(r.AlturaPagina, 300);
    // Beyond the least height, the page is the content plus both margins, cut to a whole number,
    // plus 20: a sum of 412.6 would give 432.
    EXPECT_DOUBLE_EQ(std::trunc(r.AlturaConteudo() + r.MargemSuperior + r.MargemInferior) + 20, r.AlturaPagina);
    // without a document: the first of the collection
    danfce.ImprimirDANFEPDF();
    EXPECT_TRUE(rtl::FileExists(danfce.ArquivoPDF(longa)));
}

// The receipt's folder is made when it is missing; one that cannot be made is reported.
TEST_F(Recibo, PastaQueNaoExisteECriadaOuAFalhaAvisada) {
    TNFe& n = Nota();
    danfce.SetPathPDF(tmp.Path() + "recibos/2026/");
    ASSERT_FALSE(rtl::DirectoryExists(tmp.Path() + "recibos"));
    EXPECT_FALSE(testsupport::TextoCorridoPDF(PDF(n)).empty());
    EXPECT_TRUE(rtl::FileExists(tmp.Path() + "recibos/2026/" + n.infNFe.ID.substr(3) + "-nfe.pdf"));
    // A plain file stands where a folder would be needed, so creating the path below it fails
    // whatever the user's permissions are.
    tmp.Write("arquivo", "x");
    danfce.SetPathPDF(tmp.Path() + "arquivo/sub/");
    EXPECT_EQ("Não foi possível criar a pasta " + tmp.Path() + "arquivo/sub/",
              Mensagem([&] { danfce.ImprimirDANFEPDF(&n); }));
}

}  // namespace
