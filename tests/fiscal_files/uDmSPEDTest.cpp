// The SPED settings in config.ini and the state-registration check.
#include "fiscal_files/uDmSPED.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/uLibrary.h"
#include "paf/uDmBrio.h"
#include "platform/ini/IniFiles.h"
#include "platform/rtl/Files.h"
#include "tests/fiscal_files/FiscalTeste.h"
#include "tests/support/QtApp.h"
#include "tests/support/TempDir.h"

namespace {

// Tests how the SPED settings travel between TDmSPED's members and config.ini, and the queries and
// checks the module offers. LeIni fills the members from the file or with defaults, and GravaIni
// writes them back. Each test has its own folder, so a test that needs a file writes it first. The
// module is created after the base fixture has set the connection and the path, and is released
// before they are cleared.
class DmSPEDTeste : public FiscalTeste {
protected:
    void SetUp() override {
        FiscalTeste::SetUp();
        dm = std::make_unique<TDmSPED>();
    }
    void TearDown() override {
        dm.reset();
        FiscalTeste::TearDown();
    }
    std::string Ini() const { return pasta.File("config.ini"); }
    std::unique_ptr<TDmSPED> dm;
};

TEST_F(DmSPEDTeste, SemArquivoDaOsPadroesENaoCriaArquivo) {
    dm->LeIni();
    EXPECT_EQ(dm->sCOD_VER, 0);
    EXPECT_EQ(dm->sCOD_FIN, 0);
    EXPECT_EQ(dm->sPERFIL, 0);
    EXPECT_EQ(dm->sINDICADOR, 0);
    EXPECT_EQ(dm->sBUF_LINHA, "1000");
    EXPECT_EQ(dm->sBUF_NOTA, "1000");
    EXPECT_EQ(dm->sNOTA, "10");
    EXPECT_EQ(dm->sPATH, "C:\\");
    EXPECT_EQ(dm->sCodRec, "");
    EXPECT_FALSE(dm->sTruncado);
    EXPECT_TRUE(dm->sExibeEFD);
    EXPECT_TRUE(dm->sExibeCont);
    for (int v : {dm->sCOD_VERPC, dm->sSitEspecial, dm->sIndicadorPC, dm->sTpEscrituracao, dm->sEscrituracao,
                  dm->sNatureza, dm->sIncidencia, dm->sAproCred, dm->sContrApur, dm->sEscrApur})
        EXPECT_EQ(v, 0);
    // The default password is held scrambled, never in the clear.
    EXPECT_EQ(dm->sSenhaAcesso, CodificaTexto("864", TDmSPED::kChaveSenha));
    EXPECT_NE(dm->sSenhaAcesso, "864");
    // Reading must have no side effect on the disk: defaults are given, not saved.
    EXPECT_FALSE(rtl::FileExists(Ini()));
}

TEST_F(DmSPEDTeste, GravaELeDeVoltaSemTocarAsOutrasSecoes) {
    {
        ini::TIniFile arq(Ini());
        arq.WriteString("DADOS", "CAMINHO", "localhost:/dados/quendor.fdb");
        // The section exists but its value isn't a number, so the member must fall back to 0 like
        // a missing one.
        arq.WriteString("SPED", "PERFIL", "x");  // wrong kind: the default
    }
    dm->LeIni();
    EXPECT_EQ(dm->sPERFIL, 0);
    dm->sCOD_VER = 9;
    dm->sCOD_FIN = 1;
    dm->sPERFIL = 2;
    dm->sINDICADOR = 1;
    dm->sBUF_LINHA = "500";
    dm->sPATH = "/srv/sped/";
    dm->sCodRec = "046-2";
    dm->sTruncado = true;
    dm->sExibeEFD = false;
    dm->sSenhaAcesso = CodificaTexto("s3nh@", TDmSPED::kChaveSenha);
    dm->sNatureza = 4;
    dm->sEscrApur = 2;
    dm->GravaIni();

    // A second object starts without the values set above, so what it holds after LeIni came
    // through the file.
    TDmSPED outro;
    outro.LeIni();
    EXPECT_EQ(outro.sCOD_VER, 9);
    EXPECT_EQ(outro.sCOD_FIN, 1);
    EXPECT_EQ(outro.sPERFIL, 2);
    EXPECT_EQ(outro.sINDICADOR, 1);
    EXPECT_EQ(outro.sBUF_LINHA, "500");
    EXPECT_EQ(outro.sBUF_NOTA, "1000");
    EXPECT_EQ(outro.sPATH, "/srv/sped/");
    EXPECT_EQ(outro.sCodRec, "046-2");
    EXPECT_TRUE(outro.sTruncado);
    EXPECT_FALSE(outro.sExibeEFD);
    EXPECT_TRUE(outro.sExibeCont);
    EXPECT_EQ(outro.sSenhaAcesso, dm->sSenhaAcesso);
    // Applying CodificaTexto with the same key a second time gives the clear text back; there is
    // no separate decoding call.
    EXPECT_EQ(CodificaTexto(outro.sSenhaAcesso, TDmSPED::kChaveSenha), "s3nh@");
    EXPECT_EQ(outro.sNatureza, 4);
    EXPECT_EQ(outro.sEscrApur, 2);

    ini::TIniFile arq(Ini());
    // The settings share the file with other sections, so saving must leave the data base path as
    // it was.
    EXPECT_EQ(arq.ReadString("DADOS", "CAMINHO", ""), "localhost:/dados/quendor.fdb");
    EXPECT_EQ(arq.ReadString("SPED", "TRUNCADO", ""), "1");
    EXPECT_EQ(arq.ReadString("SENHA", "PASSWORD", ""), dm->sSenhaAcesso);
}

TEST_F(DmSPEDTeste, SenhaVaziaValeComoAusenteESenhaInicialVemDaInstalacao) {
    {
        ini::TIniFile arq(Ini());
        // An empty password counts as absent, and the initial one, kept in clear in the file,
        // takes its place. It is scrambled while being read, so the member never shows it in
        // clear.
        arq.WriteString("SENHA", "PASSWORD", "");
        arq.WriteString("SENHA", "SENHA_INICIAL", "4321");
    }
    dm->LeIni();
    EXPECT_EQ(dm->sSenhaAcesso, CodificaTexto("4321", TDmSPED::kChaveSenha));
    // Saving with an empty member must store the scrambled initial password, not an empty value.
    dm->sSenhaAcesso.clear();
    dm->GravaIni();
    EXPECT_EQ(ini::TIniFile(Ini()).ReadString("SENHA", "PASSWORD", ""), CodificaTexto("4321", TDmSPED::kChaveSenha));
}

TEST_F(DmSPEDTeste, InscricaoEstadualComOuSemPontuacao) {
    paf::TDmBrio brio;
    EXPECT_TRUE(dm->Inscricao("110042490114", "SP"));
    EXPECT_TRUE(dm->Inscricao("110.042.490.114", "SP"));
    // Differs from the valid number in the last digit alone, so the check digit has to catch it;
    // stripping the punctuation is not enough.
    EXPECT_FALSE(dm->Inscricao("110.042.490.115", "SP"));
    EXPECT_FALSE(dm->Inscricao("110042490114", "XX"));
}

TEST_F(DmSPEDTeste, DadosDoPeriodo) {
    ASSERT_TRUE(dm->Dados_Empresa(1));
    EXPECT_EQ(dm->CdsEmpresa.FieldByName("RAZAO_SOCIAL").AsString(), "AUTO POSTO QUENDOR LTDA");
    // The return value tells whether a row was found; an unknown company gives false, not an
    // exception.
    EXPECT_FALSE(dm->Dados_Empresa(99));
    ASSERT_TRUE(dm->Dados_Contador(1));
    EXPECT_EQ(dm->CdsContabil.FieldByName("CRC_CONTADOR").AsString(), "SP123456");
    // The seed's November purchases come from one supplier; its NFC-e name no customer row of their own.
    ASSERT_TRUE(dm->Dados_Fornecedores(rtl::EncodeDate(2026, 11, 1), rtl::EncodeDate(2026, 11, 30), 1));
    EXPECT_EQ(dm->CdsFornecedor.RecordCount(), 1);
    EXPECT_EQ(dm->CdsFornecedor.FieldByName("ID").AsInteger(), 3);
    // October has no purchases, so the result is false, which callers must tell apart from a
    // filled data set.
    EXPECT_FALSE(dm->Dados_Fornecedores(rtl::EncodeDate(2026, 10, 1), rtl::EncodeDate(2026, 10, 31), 1));
}

}  // namespace
