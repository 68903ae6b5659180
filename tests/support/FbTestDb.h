#pragma once
// Firebird data bases for tests: a fresh embedded data base in a temporary
// folder, empty or built from the schema scripts of db/ (with the demo data).
//
//   testsupport::FbTestDb base;                 // schema and seed data
//   db::TSQLConnection& conn = base.Connection();
//   testsupport::FbTestDb bare(testsupport::FbTestDb::kEmpty);
#include <memory>
#include <string>
#include <vector>

#include "platform/db/DBClient.h"
#include "platform/db/SqlExpr.h"
#include "tests/support/TempDir.h"

namespace testsupport {

// Points the embedded engine of this process at a lock folder of its own
// (test programs run side by side); call before the first connection. Idempotent.
void PrepareFirebird();

// Folder of the schema scripts.
std::string SchemaFolder();

class FbTestDb {
public:
    enum Contents { kSchema, kEmpty };
    explicit FbTestDb(Contents contents = kSchema);
    ~FbTestDb();
    FbTestDb(const FbTestDb&) = delete;
    FbTestDb& operator=(const FbTestDb&) = delete;

    const std::string& Path() const { return FPath; }
    const TempDir& Dir() const { return FDir; }
    // The fixture's own open connection.
    db::TSQLConnection& Connection();
    // A new connection of its own (for a second session).
    std::unique_ptr<db::TSQLConnection> Connect() const;

private:
    TempDir FDir;
    std::string FPath;
    std::unique_ptr<db::TSQLConnection> FConnection;
};

// The edit chain of one table, as the data modules declare them: a query, a
// provider answering `table` as its table name, and the client data set.
struct TableChain {
    TableChain(db::TSQLConnection* connection, const std::string& sql, const std::string& table);
    db::TSQLQuery qry;
    db::TDataSetProvider dsp;
    db::TClientDataSet cds;
};

// The rows of a query, each its columns as text (trimmed) joined by one blank.
std::vector<std::string> Rows(db::TSQLConnection* connection, const std::string& sql);

}  // namespace testsupport
