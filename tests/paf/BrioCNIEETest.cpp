#include "paf/BrioCNIEE.h"

#include <gtest/gtest.h>

#include "platform/rtl/Files.h"
#include "tests/paf/HttpServidor.h"
#include "tests/support/TempDir.h"

namespace {

using namespace paf;

// One 192-byte record as the table file packs it (texts in CP1252).
std::string Registro(std::vector<std::string> t, int32_t sl, int32_t fab) {
    static const int tam[] = {3, 3, 3, 11, 31, 31, 21, 4, 4, 26, 26, 21};
    std::string r;
    for (int i = 0; i < 12; ++i) {
        if (i == 7) {
            for (int32_t v : {sl, fab})
                for (int b = 0; b < 4; ++b) r.push_back(static_cast<char>((static_cast<uint32_t>(v) >> (8 * b)) & 0xFF));
        }
        std::string campo(static_cast<size_t>(tam[i]), '#');  // unused bytes are not read
        campo[0] = static_cast<char>(t[i].size());
        campo.replace(1, t[i].size(), t[i]);
        r += campo;
    }
    return r;
}

class CNIEE : public ::testing::Test {
protected:
    CNIEE() {
        std::string bin = Registro({"01", "02", "03", "ECF-IF", "BEMATECH  ", "MP-4000 TH FI", "01.00.02", "SIM",
                                    "NAO", "Ato 1/2010", "Reg 7", "BE######"},
                                   2, 12) +
                          Registro({"05", "06", "07", "ECF-PDV", "DARUMA", "FS 700", "1.2", "S", "N", "A", "R", "DR"},
                                   10, 3) +
                          Registro({"09", "10", "11", "ECF-IF", "Elgin", "FIT", "2.0", "", "", "", "", "\xc7"}, 0, 0);
        tabela.Arquivo = dir.Write("Tabela_CNIEE.bin", bin);
        dir.Write("versao.txt", "Tabela de modelos\r\n  20240115 Tabela_CNIEE.bin\r\n19990101 Tabela_CNIEE.bin\r\n");
    }
    testsupport::TempDir dir;
    TBrioCNIEE tabela;
};

TEST_F(CNIEE, ReadsTheRecordsAndTheVersion) {
    ASSERT_TRUE(tabela.AbrirTabela());
    ASSERT_EQ(tabela.Cadastros().Count(), 3);
    const auto& r = tabela.Cadastros().Items(0);
    EXPECT_EQ(r.DescrMarca, "BEMATECH");
    EXPECT_EQ(r.DescrModelo, "MP-4000 TH FI");
    EXPECT_EQ(r.QtLacresSL, 2);
    EXPECT_EQ(r.QtLacresFab, 12);
    EXPECT_EQ(r.FormatoNumFabricacao, "BE######");
    EXPECT_EQ(tabela.Cadastros().Items(2).FormatoNumFabricacao, "Ç");
    EXPECT_EQ(tabela.VersaoArquivo(), "20240115");

    rtl::WriteFileBytes(tabela.Arquivo, rtl::ReadFileBytes(tabela.Arquivo) + "x");
    EXPECT_THROW(tabela.AbrirTabela(), rtl::EInOutError);
    tabela.Arquivo = dir.File("nao.bin");
    EXPECT_STREQ(([&] { try { tabela.AbrirTabela(); } catch (const rtl::Exception& e) { return std::string(e.what()); } return std::string(); })().c_str(),
                 ("Arquivo não encontrado:\r\n" + dir.File("nao.bin")).c_str());
}

TEST_F(CNIEE, FindsByBrandModelAndVersionDigits) {
    struct Caso {
        std::string marca, modelo, versao;
        bool remove;
        std::string achado;
    } casos[] = {
        {"bematech", "mp-4000 th fi", "010002", false, "01"},
        {"BEMATECH", "MP-4000 TH FI", "01-00-02", false, "01"},
        {"DARUMA", "FS700", "1.2", true, "05"},
        {"DARUMA", "FS700", "1.2", false, ""},
        {"DARUMA", "FS 700", "1.3", false, ""},
    };
    for (const auto& c : casos) {
        TBrioCNIEERegistro* r = tabela.BuscarECF(c.marca, c.modelo, c.versao, c.remove);
        EXPECT_EQ(r ? r->CodMarca : "", c.achado) << c.marca << "/" << c.modelo << "/" << c.versao;
    }
}

TEST_F(CNIEE, ExportsEachForm) {
    tabela.Exportar(dir.File("t.txt"), TBrioCNIEEExporta::exTXT);
    std::string txt = rtl::ReadFileBytes(dir.File("t.txt"));
    std::string linha1 = txt.substr(0, txt.find("\r\n"));
    EXPECT_EQ(linha1.size(), 174u);
    EXPECT_EQ(linha1.substr(0, 46), "010203ECF-IF    BEMATECH                      ");
    EXPECT_EQ(linha1.substr(96, 8), "002012SN");  // "%3.3d" of 2 and 12, then one letter each

    tabela.Exportar(dir.File("t.csv"), TBrioCNIEEExporta::exCSV);
    EXPECT_EQ(rtl::ReadFileBytes(dir.File("t.csv")).substr(0, 80),
              std::string("01,02,03,ECF-IF,BEMATECH,MP-4000 TH FI,01.00.02,2,12,SIM,NAO,Ato 1/2010,Reg 7,BE######\r\n").substr(0, 80));
    tabela.Exportar(dir.File("t.dsv"), TBrioCNIEEExporta::exDSV);
    EXPECT_EQ(rtl::ReadFileBytes(dir.File("t.dsv")).substr(0, 15), "\"01\",\"02\",\"03\",");
    tabela.Exportar(dir.File("t.psv"), "|");
    std::string psv = rtl::ReadFileBytes(dir.File("t.psv"));
    EXPECT_EQ(psv.substr(psv.rfind("|") - 1), "||\xc7\r\n");  // ANSI file

    tabela.Exportar(dir.File("t.xml"), TBrioCNIEEExporta::exXML);
    std::string xml = rtl::ReadFileBytes(dir.File("t.xml"));
    EXPECT_EQ(xml.substr(0, 100), std::string("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><tabelacniee><ecf><CodMarca>01</CodMarca>"
                                              "<CodCodModelo>02</CodCodModelo>").substr(0, 100));
    EXPECT_EQ(xml.substr(xml.size() - 16), "</tabelacniee>\r\n");

    // An empty table: no text-like file, but the XML and HTML frames.
    rtl::WriteFileBytes(tabela.Arquivo, "");
    TBrioCNIEE vazia;
    vazia.Arquivo = tabela.Arquivo;
    vazia.AbrirTabela();
    vazia.Exportar(dir.File("v.csv"), TBrioCNIEEExporta::exCSV);
    vazia.Exportar(dir.File("v.txt"), TBrioCNIEEExporta::exTXT);
    vazia.Exportar(dir.File("v.xml"), TBrioCNIEEExporta::exXML);
    vazia.Exportar(dir.File("v.html"), TBrioCNIEEExporta::exHTML);
    EXPECT_FALSE(rtl::FileExists(dir.File("v.csv")));
    EXPECT_FALSE(rtl::FileExists(dir.File("v.txt")));
    EXPECT_EQ(rtl::ReadFileBytes(dir.File("v.xml")),
              "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><tabelacniee></tabelacniee>\r\n");
    std::string html = rtl::ReadFileBytes(dir.File("v.html"));
    EXPECT_NE(html.find("<title>Tabela CNIEE</title>"), std::string::npos);
    EXPECT_NE(html.find("<th>Descri\xe7\xe3o Marca</th>"), std::string::npos);
    EXPECT_EQ(html.substr(html.size() - 34), "    </table>\r\n</body>\r\n</html>\r\n\r\n");
}

TEST_F(CNIEE, DownloadsTheTableAndItsVersion) {
    const std::string bin = rtl::ReadFileBytes(tabela.Arquivo);
    paftest::HttpServidor http({{"/empresas/ecf/files/Tabela_CNIEE.bin", bin},
                                {"/empresas/ecf/files/versao.txt", "20250101 Tabela_CNIEE.bin\r\n"}});
    TBrioCNIEE t;
    EXPECT_THROW(t.DownloadTabela(), EBrioCNIEE);  // no URL
    t.URLDownload = http.URL("/empresas/ecf/files/Tabela_CNIEE.bin");
    EXPECT_THROW(t.DownloadTabela(), EBrioCNIEE);  // no file name
    testsupport::TempDir destino;
    t.Arquivo = destino.File("Tabela_CNIEE.bin");
    ASSERT_TRUE(t.DownloadTabela());
    EXPECT_EQ(rtl::ReadFileBytes(t.Arquivo), bin);
    ASSERT_TRUE(t.AbrirTabela());
    EXPECT_EQ(t.VersaoArquivo(), "20250101");
    EXPECT_EQ(t.Cadastros().Count(), 3);

    t.URLDownload = http.URL("/outro/Tabela_CNIEE.bin");  // 404: false, nothing raised
    EXPECT_FALSE(t.DownloadTabela());
}

}  // namespace
