// The connection data module against a data base made by quendor-initdb.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "core/uDmConexao.h"
#include "core/uLibrary.h"
#include "platform/ini/IniFiles.h"
#include "platform/rtl/Files.h"
#include "platform/ui/Application.h"
#include "tests/support/FbTestDb.h"
#include "tests/support/QtApp.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TempDir.h"

namespace {

// Constructing TDmConexao finds or creates config.ini in the application folder, opens the main
// data base and publishes the connection in ConexaoGlobal. Each test gives it a temporary folder,
// so the folder must be prepared before the module is built. One test follows a successful start
// from no config at all, the other a start whose data base is missing. Both then check the global
// pointer, the dialogs and the config file's content and permissions.
class Conexao : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::PrepareFirebird();
        testsupport::QtApp();
        rtl::SetApplicationPath(dir.Path());
    }
    // The application path is global, so it is cleared before the temporary folder goes away.
    void TearDown() override { rtl::SetApplicationPath(""); }
    testsupport::TempDir dir;
};

TEST_F(Conexao, AnEmptyFolderGetsItsConfigAndConnects) {
    // The data base is created exactly where the generated config will point, so the default path
    // alone must be enough to connect.
    rtl::ForceDirectories(dir.File("Dados"));
    const std::string tool = std::string(QUENDOR_BINARY_DIR) + "/db/quendor-initdb --no-sync " + dir.File("Dados/DADOS.GDB") +
                             " > /dev/null";
    ASSERT_EQ(std::system(tool.c_str()), 0);
    testsupport::DialogsScript dialogs;
    {
        // The inner block ends the module's life, so the check after it can see the destructor
        // clear ConexaoGlobal.
        TDmConexao dm;
        // A failure must stop here, because the query below runs through this pointer.
        ASSERT_EQ(ConexaoGlobal, &dm.ConexaoDBX);
        EXPECT_TRUE(dm.ConexaoDBX.Connected());
        EXPECT_FALSE(dm.ConexaoTARVOM.Connected());
        db::TSQLQuery q(ConexaoGlobal);
        q.SQL.Add("select razao_social from empresa where id = 1");
        q.Open();
        EXPECT_EQ(q.Fields(0).AsString(), "AUTO POSTO QUENDOR LTDA");
    }
    EXPECT_EQ(ConexaoGlobal, nullptr);
    EXPECT_TRUE(dialogs->Calls().empty());

    const std::string config = dir.File("config.ini");
    ini::TMemIniFile ini(config);
    // The empty default makes a missing key fail the comparison.
    EXPECT_EQ(ini.ReadString("DADOS", "PATH", ""), dir.Path() + "Dados/DADOS.GDB");
    EXPECT_EQ(ini.ReadString("DADOS", "PATHV15", ""), dir.Path() + "Dados/BASE.GDB");
    EXPECT_EQ(ini.ReadString("DADOS", "USUARIO", ""), "SYSDBA");
    EXPECT_EQ(ini.ReadString("DADOS", "SENHA", ""), "pondwater");
    struct stat st {};
    ASSERT_EQ(stat(config.c_str(), &st), 0);
    // The mask drops the file type bits, leaving read and write for the owner only.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(Conexao, AMissingDataBaseShowsTheErrorAndEnds) {
    // A config without PATHV15 and with another data base, readable by all: the file is read,
    // not rewritten, and closed to others, since it holds the password.
    const std::string text = "[DADOS]\r\nPATH=" + dir.File("nada/NADA.GDB") + "\r\nUSUARIO=SYSDBA\r\nSENHA=segredo\r\n";
    dir.Write("config.ini", text);
    // Set explicitly, so the starting mode does not depend on the umask.
    ASSERT_EQ(chmod(dir.File("config.ini").c_str(), 0644), 0);
    testsupport::DialogsScript dialogs;
    dialogs->AcknowledgeMessages();
    {
        TDmConexao dm;
        // After a failed connection the pointer stays null even while the module exists.
        EXPECT_EQ(ConexaoGlobal, nullptr);
        EXPECT_FALSE(dm.ConexaoDBX.Connected());
    }
    ASSERT_EQ(dialogs->Calls().size(), 1u);
    const std::string shown = dialogs->Texts()[0];
    // rfind with position 0 tests for a prefix.
    EXPECT_EQ(shown.rfind("Erro: ", 0), 0u) << shown;
    EXPECT_NE(shown.find("NADA.GDB"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("segredo"), std::string::npos) << "the password is never shown";
    EXPECT_EQ(dialogs->Last().type, ui::TMsgDlgType::mtWarning);
    // The failure marks the application as terminated instead of throwing out of the constructor.
    EXPECT_TRUE(ui::Application()->Terminated());
    // The byte comparison also proves that the absent PATHV15 was not filled in.
    EXPECT_EQ(rtl::ReadFileBytes(dir.File("config.ini")), text);
    struct stat st {};
    ASSERT_EQ(stat(dir.File("config.ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

}  // namespace
