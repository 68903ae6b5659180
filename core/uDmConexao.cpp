/*
 * Reads the data-base settings from config.ini, opens the connection and publishes it through
 * ConexaoGlobal, which the other data modules copy when they are built. All of this happens in the
 * constructor, so the module has to be created before them. A failure ends in a message and a
 * request to terminate the program, not in an exception.
 */
#include "core/uDmConexao.h"

#include <sys/stat.h>

#include <memory>

#include "core/uLibrary.h"
#include "platform/ini/IniFiles.h"
#include "platform/rtl/Files.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"

TDmConexao* DmConexao = nullptr;
const char* const TDmConexao::kSenhaPadrao = "pondwater";

namespace {
const char* const kSecao = "DADOS";

std::string PathPadrao() { return rtl::ApplicationPath() + rtl::NativePath("Dados\\DADOS.GDB"); }
std::string PathV15Padrao() { return rtl::ApplicationPath() + rtl::NativePath("Dados\\BASE.GDB"); }

// A new config.ini holds the data-base password: readable by its owner only.
void EscreveConfigPadrao(const std::string& arquivo) {
    // The mask holds for the whole process, so it is put back on both the normal and the failing
    // path. With 077 a file asked for as 0666 is created as 0600. The ini object is destroyed
    // inside the try, while the mask is still in force.
    const mode_t previous = umask(077);
    try {
        auto ArqIni = std::make_unique<ini::TIniFile>(arquivo);
        ArqIni->WriteString(kSecao, "PATH", PathPadrao());
        ArqIni->WriteString(kSecao, "PATHV15", PathV15Padrao());
        ArqIni->WriteString(kSecao, "USUARIO", "SYSDBA");
        ArqIni->WriteString(kSecao, "SENHA", TDmConexao::kSenhaPadrao);
    } catch (...) {
        umask(previous);
        throw;
    }
    umask(previous);
    chmod(arquivo.c_str(), S_IRUSR | S_IWUSR);
}

// An older config.ini that others may read (copied in, or made before the program set its
// mode) is closed to them: it holds the data-base password. One of another owner is left as
// it is.
void FechaConfig(const std::string& arquivo) {
    struct stat st {};
    // Keeps the owner's bits and drops the rest: 0644 becomes 0600, and 0600 is not touched.
    if (stat(arquivo.c_str(), &st) == 0 && (st.st_mode & 077) != 0) chmod(arquivo.c_str(), st.st_mode & 0700);
}
}  // namespace

std::string TDmConexao::ArquivoConfig() { return rtl::ApplicationPath() + "config.ini"; }

void TDmConexao::Configura(db::TSQLConnection& conexao) {
    conexao.ConnectionName = "FBConnection";
    conexao.DriverName = "Firebird";
    conexao.LoginPrompt = false;
    conexao.Params.SetValues("SQLDialect", "3");
    conexao.Params.SetValues("IsolationLevel", "ReadCommitted");
    conexao.Params.SetValues("WaitOnLocks", "True");
    conexao.Params.SetValues("CommitRetain", "False");
    conexao.Params.SetValues("BlobSize", "-1");
    conexao.Params.SetValues("LocaleCode", "0000");
    conexao.Params.SetValues("Trim Char", "False");
}

TDmConexao::TDmConexao() {
    DmConexao = this;
    Configura(ConexaoDBX);
    Configura(ConexaoTARVOM);
    DataModuleCreate();
}

TDmConexao::~TDmConexao() {
    // An exception leaving a destructor would end the program, so a failing disconnect is
    // swallowed.
    try {
        DataModuleDestroy();
    } catch (...) {
    }
    // The connection is a member and dies with the module; a pointer set to another connection is
    // left alone.
    if (ConexaoGlobal == &ConexaoDBX) ConexaoGlobal = nullptr;
    if (DmConexao == this) DmConexao = nullptr;
}

void TDmConexao::DataModuleCreate() {
    try {
        const std::string arquivo = ArquivoConfig();
        if (!rtl::FileExists(arquivo)) EscreveConfigPadrao(arquivo);
        else FechaConfig(arquivo);
        {
            auto ArqIni = std::make_unique<ini::TIniFile>(arquivo);
            // A key missing from an existing file falls back to the value a new file would get.
            sPath = ArqIni->ReadString(kSecao, "PATH", PathPadrao());
            sPathV15 = ArqIni->ReadString(kSecao, "PATHV15", PathV15Padrao());
            sUser = ArqIni->ReadString(kSecao, "USUARIO", "SYSDBA");
            sPass = ArqIni->ReadString(kSecao, "SENHA", kSenhaPadrao);
        }
        // Closed first, so a repeated call connects again with the values just read.
        ConexaoDBX.SetConnected(false);
        ConexaoDBX.Params.SetValues("Database", sPath);
        ConexaoDBX.Params.SetValues("User_Name", sUser);
        ConexaoDBX.Params.SetValues("Password", sPass);
        ConexaoDBX.SetConnected(true);
        // Reached only once the connection is open; after a failure ConexaoGlobal keeps its former
        // value.
        ConexaoGlobal = &ConexaoDBX;
    } catch (const std::exception& e) {
        ui::MessageDlg(std::string("Erro: ") + e.what(), ui::TMsgDlgType::mtWarning, ui::mbOK);
        if (ui::Application()) ui::Application()->Terminate();
    }
}

void TDmConexao::DataModuleDestroy() { ConexaoDBX.SetConnected(false); }
