// The till's data access in volume on an embedded data base: a client data set of 10,000 rows
// opened and walked, and 1,000 rows saved one by one with GravaDataSet, each with its record
// digest and its own commit. Reports rows per second on two data bases made by the shipped
// `quendor-initdb`: as it ships ("fw:1", forced writes on, every commit reaches the disk) and with
// its --no-sync option ("fw:0", forced writes off, the operating system writes when it likes).
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/uLibrary.h"
#include "platform/db/DBClient.h"
#include "platform/db/SqlExpr.h"

// Both benchmarks call TheBase first, which picks a data base by the "fw" argument and points
// ConexaoGlobal at it; Chain then takes that global connection, so it has to be built after the
// call. A Base prepares itself outside the timed loops: it runs quendor-initdb as a child process,
// creates the table and fills it. Reads go from query through provider to client data set, and
// GravaDataSet saves what the second benchmark appends to that data set.
extern char** environ;

namespace {

constexpr int kLinhas = 10000;
constexpr int kGravacoes = 1000;

// The insert in Base names no columns, so its eleven values follow this column order; a column
// added or moved here has to be changed there too.
const char* const kTabela = R"(
create table bench_itens (
  id integer not null primary key,
  idpedido integer not null,
  descricao varchar(50),
  quantidade double precision,
  valor double precision,
  valor_total double precision,
  cst char(3),
  data_item date,
  hora_item timestamp,
  cancelado char(1),
  md5registro varchar(32)
);
create generator bench_itens_id;
)";

// Runs the built quendor-initdb on `path`; false when it fails.
bool InitDb(const std::string& path, bool forcedWrites) {
    const std::string prog = std::string(QUENDOR_BINARY_DIR) + "/db/quendor-initdb";
    // A named string, since argv takes writable char pointers that must stay valid until the
    // spawn.
    std::string semSync = "--no-sync";
    std::vector<char*> argv = {const_cast<char*>(prog.c_str())};
    if (!forcedWrites) argv.push_back(semSync.data());
    argv.push_back(const_cast<char*>(path.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, prog.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return false;
    int estado = 0;
    // True only for a normal exit with code 0; a child ended by a signal counts as a failure.
    return waitpid(pid, &estado, 0) == pid && WIFEXITED(estado) && WEXITSTATUS(estado) == 0;
}

struct Base {
    explicit Base(bool forcedWrites) {
        // The process id keeps concurrent runs apart, and the suffix keeps the two data bases of
        // one run apart.
        folder = std::filesystem::temp_directory_path() /
                 ("quendor_bench_db_" + std::to_string(::getpid()) + (forcedWrites ? "_fw1" : "_fw0"));
        std::filesystem::create_directories(folder / "lock");
        // The final 0 keeps a value already set, so the first Base built decides the lock folder
        // for the whole process, unless the environment brought one.
        setenv("FIREBIRD_LOCK", (folder / "lock").c_str(), 0);
        const std::string path = (folder / "QUENDOR.FDB").string();
        if (!InitDb(path, forcedWrites)) {
            std::fprintf(stderr, "quendor-initdb falhou em %s\n", path.c_str());
            std::exit(1);
        }
        conn.Params.SetValues("Database", path);
        conn.Params.SetValues("User_Name", "SYSDBA");
        conn.Open();
        db::ExecuteScript(conn, kTabela);
        db::TTransactionDesc td;
        // A single transaction around the fill, so it pays for one commit and not for one per row.
        conn.StartTransaction(td);
        db::TSQLQuery ins(&conn);
        ins.SQL.Add("insert into bench_itens values (gen_id(bench_itens_id,1), :pPed, :pDesc, :pQtd, :pValor,");
        ins.SQL.Add(":pTotal, '000', current_date, current_timestamp, 'N', null)");
        for (int i = 0; i < kLinhas; ++i) {
            // Twenty rows per order: i = 0 to 19 give order 1, and i = 9999 gives order 500.
            ins.ParamByName("pPed").SetAsInteger(1 + i / 20);
            ins.ParamByName("pDesc").SetAsString("PRODUTO DE TESTE " + std::to_string(i));
            ins.ParamByName("pQtd").SetAsFloat(1 + i % 7);
            ins.ParamByName("pValor").SetAsFloat(2.5 + i % 13);
            // Quantity times price, as in the two lines above: i = 8 gives 2 * 10.5 = 21.
            ins.ParamByName("pTotal").SetAsFloat((1 + i % 7) * (2.5 + i % 13));
            ins.ExecSQL();
        }
        conn.Commit(td);
    }
    ~Base() {
        // Clears the global pointer only when it is this connection, so that it neither dangles
        // nor drops the other data base.
        if (ConexaoGlobal == &conn) ConexaoGlobal = nullptr;
        conn.Close();
        // With an error code remove_all reports a failure without throwing, which a destructor
        // must not do.
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    std::filesystem::path folder;
    db::TSQLConnection conn;
};

// The data base of the benchmark's argument, made the global connection.
Base& TheBase(bool forcedWrites) {
    // Both data bases are made on the first call, whichever is asked for, and destroyed in reverse
    // order at exit; the first one, whose lock folder both may use, goes last.
    static Base comSync(true);
    static Base semSync(false);
    Base& b = forcedWrites ? comSync : semSync;
    ConexaoGlobal = &b.conn;
    return b;
}

// The members are declared in the order they depend on each other: the provider holds the query's
// address and the data set the provider's, so destruction runs from the data set back to the
// query.
struct Chain {
    explicit Chain(const std::string& sql) : qry(ConexaoGlobal), dsp(&qry) {
        qry.SQL.SetText(sql);
        dsp.OnGetTableName = [](db::TDataSetProvider&, db::TDataSet&, std::string& name) { name = "BENCH_ITENS"; };
        cds.Provider = &dsp;
    }
    db::TSQLQuery qry;
    db::TDataSetProvider dsp;
    db::TClientDataSet cds;
};

void BM_AbreEPercorre10000Linhas(benchmark::State& state) {
    TheBase(state.range(0) != 0);
    // The fill took ids 1 to 10000 from a new generator, so this bound leaves out rows saved
    // later. The literal has to match kLinhas, which the item count uses.
    Chain c("select * from bench_itens where id <= 10000 order by id");
    double soma = 0;
    for (auto _ : state) {
        c.cds.Close();
        c.cds.Open();
        for (c.cds.First(); !c.cds.Eof(); c.cds.Next()) soma += c.cds.FieldByName("VALOR_TOTAL").AsFloat();
    }
    benchmark::DoNotOptimize(soma);
    state.SetItemsProcessed(state.iterations() * kLinhas);
    state.SetLabel("linhas lidas");
}
BENCHMARK(BM_AbreEPercorre10000Linhas)->ArgName("fw")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();

void BM_GravaDataSetComDigest(benchmark::State& state) {
    TheBase(state.range(0) != 0);
    Chain c("select * from bench_itens where idpedido = :pID");
    c.cds.FetchParams();
    // The fill uses orders 1 to 500, so -1 selects none of its rows.
    c.cds.Params.ParamByName("pID").SetAsInteger(-1);
    c.cds.OnNewRecord = [](db::TDataSet& ds) {
        ds.FieldByName("ID").SetAsInteger(GeraID("BENCH_ITENS"));
        ds.FieldByName("IDPEDIDO").SetAsInteger(-1);
        ds.FieldByName("CANCELADO").SetAsString("N");
    };
    // Worked out at post time, when the loop has set the row's fields; in OnNewRecord the digest
    // would miss them.
    c.cds.BeforePost = [](db::TDataSet& ds) { ds.FieldByName("MD5REGISTRO").SetAsString(GeraMD5Registro(ds)); };
    c.cds.Open();
    int n = 0;
    for (auto _ : state) {
        c.cds.Append();
        c.cds.FieldByName("DESCRICAO").SetAsString("ITEM GRAVADO " + std::to_string(++n));
        c.cds.FieldByName("QUANTIDADE").SetAsFloat(2);
        c.cds.FieldByName("VALOR").SetAsFloat(4.99);
        c.cds.FieldByName("VALOR_TOTAL").SetAsFloat(9.98);
        c.cds.FieldByName("DATA_ITEM").SetAsDateTime(rtl::Date());
        if (!GravaDataSet(c.cds)) state.SkipWithError("GravaDataSet falhou");
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("linhas gravadas");
}
// The count is fixed because the table grows with each save: both data bases are then timed over
// the same growth.
BENCHMARK(BM_GravaDataSetComDigest)->ArgName("fw")->Arg(1)->Arg(0)->Iterations(kGravacoes)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
