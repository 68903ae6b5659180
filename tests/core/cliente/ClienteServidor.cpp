// A second till for the server tests: one process on the shared data base.
//   core_server_client ids DB N          prints N ids of GeraID("PEDIDO")
//   core_server_client hold DB FOLDER [rollback]  locks order 1, waits for FOLDER/release, commits
//                                                  (or rolls back)
//   core_server_client update DB FOLDER  updates order 1 (waiting on a lock), then FOLDER/updated
// User and password come from ISC_USER and ISC_PASSWORD.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "core/uLibrary.h"

namespace {

void Touch(const std::string& path) { std::ofstream(path) << "x"; }

bool WaitFor(const std::string& path, int ms) {
    for (int waited = 0; !std::filesystem::exists(path); waited += 10) {
        if (waited >= ms) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

void UpdateOrder(const char* cliente) {
    db::TSQLQuery q(ConexaoGlobal);
    q.SQL.Add("update pedido set pedido.cliente = :pCliente");
    q.SQL.Add("where pedido.id = 1");
    q.ParamByName("pCliente").SetAsString(cliente);
    q.ExecSQL();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) return 2;
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // every id is in the file before anything else the process writes
    const std::string mode = argv[1];
    try {
        db::TSQLConnection conn;
        conn.Params.SetValues("Database", argv[2]);
        conn.Params.SetValues("User_Name", std::getenv("ISC_USER") ? std::getenv("ISC_USER") : "SYSDBA");
        conn.Params.SetValues("Password", std::getenv("ISC_PASSWORD") ? std::getenv("ISC_PASSWORD") : "");
        conn.Open();
        ConexaoGlobal = &conn;
        const std::string folder = argv[3];
        if (mode == "ids") {
            const int n = std::atoi(argv[3]);
            for (int i = 0; i < n; ++i) std::printf("%d\n", GeraID("PEDIDO"));
        } else if (mode == "hold") {
            IniciaTransacao();
            UpdateOrder("A");
            Touch(folder + "/locked");
            if (!WaitFor(folder + "/release", 20000)) return 4;
            if (argc > 4 && std::string(argv[4]) == "rollback") conn.Rollback(TransacaoGlobal);
            else conn.Commit(TransacaoGlobal);
        } else if (mode == "update") {
            IniciaTransacao();
            Touch(folder + "/started");
            UpdateOrder("B");
            Touch(folder + "/updated");
            conn.Commit(TransacaoGlobal);
        } else {
            return 2;
        }
        ConexaoGlobal = nullptr;
        conn.Close();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 3;
    }
    return 0;
}
