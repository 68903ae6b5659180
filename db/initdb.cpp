// quendor-initdb PATH: creates the till's data base from the schema scripts.
//   quendor-initdb [--scripts DIR] [--user NAME] [--no-sync] PATH
// (--no-sync: writes are not forced to disk; for throw-away data bases)
// A plain PATH is created by the embedded engine; "host:path" asks a server,
// with the password taken from the environment variable ISC_PASSWORD.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/db/SqlExpr.h"
#include "platform/rtl/Files.h"

namespace {

int Usage() {
    std::fprintf(stderr, "uso: quendor-initdb [--scripts PASTA] [--user USUARIO] [--no-sync] CAMINHO\n");
    return 2;
}

bool IsLocal(const std::string& path) {
    const size_t colon = path.find(':');
    return colon == std::string::npos || colon == 1;  // "C:\..." is a local drive
}

}  // namespace

int main(int argc, char** argv) {
    std::string scripts = QUENDOR_DB_SCRIPTS_DIR;
    std::string user = "SYSDBA";
    std::string path;
    bool forcedWrites = true;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--scripts" && i + 1 < argc) scripts = argv[++i];
        else if (arg == "--user" && i + 1 < argc) user = argv[++i];
        else if (arg == "--no-sync") forcedWrites = false;
        else if (!arg.empty() && arg[0] == '-') return Usage();
        else if (path.empty()) path = arg;
        else return Usage();
    }
    if (path.empty()) return Usage();
    const bool local = IsLocal(path);
    if (local && rtl::FileExists(path)) {
        std::fprintf(stderr, "quendor-initdb: %s já existe; nada foi alterado\n", path.c_str());
        return 1;
    }
    const char* password = std::getenv("ISC_PASSWORD");
    try {
        if (local) rtl::ForceDirectories(rtl::ExtractFilePath(path));
        db::TCreateOptions options;
        options.User = user;
        options.ForcedWrites = forcedWrites;
        if (password) options.Password = password;
        db::CreateDatabase(path, options);
        db::TSQLConnection conn;
        conn.Params.SetValues("Database", path);
        conn.Params.SetValues("User_Name", user);
        if (password) conn.Params.SetValues("Password", password);
        conn.Open();
        try {
            db::ExecuteScriptFolder(conn, scripts);
        } catch (...) {
            conn.Close();
            if (local) rtl::DeleteFile(path);  // no half-built data base is left behind
            throw;
        }
        conn.Close();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "quendor-initdb: %s\n", e.what());
        return 1;
    }
    std::printf("%s criado\n", path.c_str());
    return 0;
}
