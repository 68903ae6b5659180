/*
 * Gives tests throwaway embedded Firebird data bases. A schema data base is built from the scripts
 * once, kept in a per-user template folder and copied into each fixture's folder; an empty one is
 * created on the spot. The fixture sets up the lock folder before it makes its file, because the
 * engine must find FIREBIRD_LOCK when it starts. Connections, table chains and row listings then
 * work on that file.
 */
#include "tests/support/FbTestDb.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <stdexcept>

#include "platform/rtl/Files.h"
#include "platform/rtl/StrUtils.h"

namespace testsupport {

namespace {

std::string& LockFolder() {
    static std::string folder;
    return folder;
}

// The scripts' contents decide the name of the prepared data base, so that a
// changed script builds a new one.
std::string SchemaKey() {
    std::string all;
    // The script's path is hashed along with its bytes, so a renamed script changes the key just
    // as an edited one does.
    for (const std::string& f : db::ScriptFiles(SchemaFolder())) all += f + '\n' + rtl::ReadFileBytes(f);
    return std::to_string(std::hash<std::string>{}(all));
}

void Build(const std::string& path, bool schema) {
    db::TCreateOptions options;
    options.ForcedWrites = false;  // test data bases need no fsync
    db::CreateDatabase(path, options);
    if (!schema) return;
    db::TSQLConnection conn;
    conn.Params.SetValues("Database", path);
    conn.Params.SetValues("User_Name", "SYSDBA");
    conn.Open();
    db::ExecuteScriptFolder(conn, SchemaFolder());
    conn.Close();
}

// A schema data base built once per set of scripts and copied for each test.
std::string Template() {
    static std::mutex mutex;
    // Covers the threads of this process only; programs running side by side are kept apart by the
    // building name below.
    std::lock_guard<std::mutex> lock(mutex);
    const std::string folder = std::filesystem::temp_directory_path().string() + "/quendor-fb-templates-" +
                               std::to_string(getuid()) + "/";
    std::filesystem::create_directories(folder);
    const std::string path = folder + SchemaKey() + ".fdb";
    if (rtl::FileExists(path)) return path;
    // Built under a name with the process id and renamed once complete, so another test program
    // finds either no template or a whole one.
    const std::string building = path + "." + std::to_string(getpid()) + ".tmp";
    std::filesystem::remove(building);
    Build(building, true);
    std::filesystem::rename(building, path);
    return path;
}

}  // namespace

void PrepareFirebird() {
    static std::once_flag once;
    std::call_once(once, [] {
        // A lock folder set from outside is kept as it is, and nothing is removed at exit.
        if (getenv("FIREBIRD_LOCK")) return;
        std::string pattern = std::filesystem::temp_directory_path().string() + "/quendor-fblock-XXXXXX";
        if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create the Firebird lock folder");
        LockFolder() = pattern;
        setenv("FIREBIRD_LOCK", pattern.c_str(), 1);
        // Registered after LockFolder() has made its static string, so at exit this runs before
        // that string is destroyed.
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(LockFolder(), ec);
        });
    });
}

std::string SchemaFolder() { return std::string(QUENDOR_SOURCE_DIR) + "/db"; }

FbTestDb::FbTestDb(Contents contents) {
    PrepareFirebird();
    FPath = FDir.File("DADOS.GDB");
    if (contents == kSchema) {
        std::filesystem::copy_file(Template(), FPath);
    } else {
        Build(FPath, false);
    }
}

FbTestDb::~FbTestDb() {
    if (FConnection) {
        // An exception must not leave a destructor, so a failed close is dropped.
        try {
            FConnection->Close();
        } catch (...) {
        }
    }
}

db::TSQLConnection& FbTestDb::Connection() {
    if (!FConnection) FConnection = Connect();
    return *FConnection;
}

std::unique_ptr<db::TSQLConnection> FbTestDb::Connect() const {
    auto conn = std::make_unique<db::TSQLConnection>();
    conn->Params.SetValues("Database", FPath);
    conn->Params.SetValues("User_Name", "SYSDBA");
    conn->Params.SetValues("Password", "masterkey");
    conn->Open();
    return conn;
}

TableChain::TableChain(db::TSQLConnection* connection, const std::string& sql, const std::string& table)
    : qry(connection), dsp(&qry) {
    qry.SQL.SetText(sql);
    // `table` is captured by value because the handler outlives the constructor's argument.
    dsp.OnGetTableName = [table](db::TDataSetProvider&, db::TDataSet&, std::string& name) { name = table; };
    cds.Provider = &dsp;
}

std::vector<std::string> Rows(db::TSQLConnection* connection, const std::string& sql) {
    db::TSQLQuery c(connection);
    c.SQL.Add(sql);
    c.Open();
    std::vector<std::string> r;
    for (; !c.Eof(); c.Next()) {
        std::string l;
        // The blank goes in even around an empty column: "A", "" and "B" give "A", two blanks,
        // "B".
        for (int i = 0; i < c.FieldCount(); ++i) l += (i ? " " : "") + rtl::Trim(c.Fields(i).AsString());
        r.push_back(l);
    }
    return r;
}

}  // namespace testsupport
