// Two tills on one data base served by a real Firebird server on loopback.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/db/SqlExpr.h"
#include "tests/support/FbServer.h"
#include "tests/support/FbTestDb.h"

namespace {

using testsupport::SpawnProcess;
using testsupport::WaitForFile;
using testsupport::WaitProcess;

const std::string kClient = std::string(QUENDOR_BINARY_DIR) + "/tests/core/core_server_client";

// Starts a server on a fresh test data base for each test and leaves one order in it, id 1, for
// client processes to compete over. The tests act only through those processes and read the
// outcome back over short connections.
class ServidorFirebird : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::PrepareFirebird();
        try {
            server = std::make_unique<testsupport::FbServer>();
        } catch (const std::exception& e) {
            // FAIL returns from SetUp at once, and gtest then skips the test body.
            FAIL() << "the Firebird server could not be started: " << e.what();
        }
        database = server->Database(base.Path());
        env = {"ISC_USER=" + server->User(), "ISC_PASSWORD=" + server->Password()};
        db::TSQLConnection conn;
        conn.Params.SetValues("Database", database);
        conn.Params.SetValues("User_Name", server->User());
        conn.Params.SetValues("Password", server->Password());
        conn.Open();
        // 'INICIAL' differs from both "A" and "B", so a row that no till changed can't pass for a
        // result.
        conn.ExecuteDirect("insert into pedido (id, idcliente, id_vendedor, id_classificacao, idempresa, cliente) "
                           "values (1, 1, 1, 1, 1, 'INICIAL')");
        conn.Close();
    }
    // Each call opens its own connection, so it reads what is committed at that moment.
    std::string Cliente() {
        db::TSQLConnection conn;
        conn.Params.SetValues("Database", database);
        conn.Params.SetValues("User_Name", server->User());
        conn.Params.SetValues("Password", server->Password());
        conn.Open();
        db::TSQLQuery q(&conn);
        q.SQL.Add("select cliente from pedido where id = 1");
        q.Open();
        return q.Fields(0).AsString();
    }
    // Declared before the server and so destroyed after it, since members go in reverse order.
    testsupport::FbTestDb base;  // the server opens this file; this process never does
    std::unique_ptr<testsupport::FbServer> server;
    std::string database;
    std::vector<std::string> env;
};

TEST_F(ServidorFirebird, IdsOfTwoTillsNeverCollide) {
    const std::string a = server->Dir().File("a.txt"), b = server->Dir().File("b.txt");
    const pid_t pa = SpawnProcess({kClient, "ids", database, "300"}, env, a);
    // Started before the first is waited for, so that both ask for ids at the same time.
    const pid_t pb = SpawnProcess({kClient, "ids", database, "300"}, env, b);
    ASSERT_EQ(WaitProcess(pa, 180000), 0) << std::ifstream(a).rdbuf();
    ASSERT_EQ(WaitProcess(pb, 180000), 0) << std::ifstream(b).rdbuf();
    std::set<int> ids;
    size_t total = 0;
    for (const std::string& file : {a, b}) {
        std::ifstream in(file);
        // total counts every id read and the set only distinct ones: one id shared by both files
        // would give 600 and 599, while lost output lowers total itself.
        for (int id; in >> id; ++total) ids.insert(id);
    }
    EXPECT_EQ(total, 600u);
    EXPECT_EQ(ids.size(), 600u) << "an id was handed out twice";
}

// The second till's update of a locked row: it waits until the first till ends
// its transaction; then it goes on when that one rolled back, and gets the
// update conflict when that one committed its own change (Firebird 3).
TEST_F(ServidorFirebird, AReadCommittedTransactionWaitsForTheOthersLock) {
    struct Case {
        const char* end;
        int code;
        const char* cliente;
    };
    // After a rollback the waiting update succeeds and "B" stays; after a commit it exits with 3
    // and the holder's "A" stays. In this order the second case starts from "B", so "A" can only
    // come from its own holder.
    for (const Case& c : {Case{"rollback", 0, "B"}, Case{"commit", 3, "A"}}) {
        SCOPED_TRACE(c.end);
        // A folder per case keeps the first case's marker files from satisfying the second case's
        // waits.
        const std::string dir = server->Dir().Path() + c.end + "/";
        std::filesystem::create_directories(dir);
        const pid_t holder = SpawnProcess({kClient, "hold", database, dir, c.end}, env, dir + "hold.log");
        // The waiter may start only once the lock is held, or it could reach the row first and
        // have nothing to wait for.
        ASSERT_TRUE(WaitForFile(dir + "locked", 20000)) << "the first till did not take its lock";
        const pid_t waiter = SpawnProcess({kClient, "update", database, dir}, env, dir + "update.log");
        ASSERT_TRUE(WaitForFile(dir + "started", 20000));
        // Long enough for the second update to have run had it not waited.
        EXPECT_FALSE(WaitForFile(dir + "updated", 500)) << "the second till did not wait for the lock";
        int code = 0;
        // A client that had died would also leave no "updated" file, so the process must still be
        // alive to count as waiting.
        EXPECT_TRUE(testsupport::ProcessRunning(waiter, code)) << std::ifstream(dir + "update.log").rdbuf();
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the waits below.
        std::ofstream(dir + "release") << "x";
        EXPECT_EQ(WaitProcess(holder, 20000), 0) << std::ifstream(dir + "hold.log").rdbuf();
        EXPECT_EQ(WaitProcess(waiter, 20000), c.code) << std::ifstream(dir + "update.log").rdbuf();
        // The exit code alone doesn't name the cause; the log text ties it to the update conflict.
        if (c.code != 0) {
            std::ifstream log(dir + "update.log");
            const std::string text((std::istreambuf_iterator<char>(log)), {});
            EXPECT_NE(text.find("update conflicts with concurrent update"), std::string::npos) << text;
        }
        EXPECT_EQ(Cliente(), c.cliente);
    }
}

}  // namespace
