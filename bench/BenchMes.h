#pragma once
// What the benchmarks of a month's file share: a data base made by the shipped tool and filled by
// the benchmark itself, each measure in a process of its own (so that its peak memory is its
// own), and the medians of the rounds.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/uLibrary.h"
#include "platform/db/SqlExpr.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/SysUtils.h"
#include "tests/support/FbTestDb.h"
#include "tests/support/QtApp.h"

namespace benchmes {

inline void Conecta(db::TSQLConnection& c, const std::string& base) {
    c.Params.SetValues("Database", base);
    c.Params.SetValues("User_Name", "SYSDBA");
    c.Params.SetValues("Password", "masterkey");
    c.Open();
}

// The start of a measure's process: the application, the data base `base` as the shared connection
// of company 1, its folder as the program's (returned).
inline std::string IniciaMedida(db::TSQLConnection& c, const std::string& base) {
    testsupport::QtApp();
    testsupport::PrepareFirebird();
    const std::string pasta = rtl::ExtractFilePath(base);
    rtl::SetApplicationPath(pasta);
    Conecta(c, base);
    ConexaoGlobal = &c;
    IdEmpresa = 1;
    return pasta;
}

// `base` made by the shipped tool, then filled by `programa --preenche base vezes`.
inline bool FazBase(const char* programa, const std::string& base, int vezes) {
    const std::string initdb = std::string(QUENDOR_BINARY_DIR) + "/db/quendor-initdb --no-sync '" + base + "' > /dev/null";
    const std::string preenche = std::string("'") + programa + "' --preenche '" + base + "' " + std::to_string(vezes);
    return std::system(initdb.c_str()) == 0 && std::system(preenche.c_str()) == 0;
}

// What one measure prints: its seconds, its peak memory, the peak before the work, and a size.
struct TMedida {
    double segundos = -1, picoMiB = 0, antesMiB = 0;
};

inline void Imprime(double segundos, double picoMiB, double antesMiB, long tamanho) {
    std::printf("%.4f %.1f %.1f %ld\n", segundos, picoMiB, antesMiB, tamanho);
}

// Runs `comando` (this program again, for one measure) and reads what it prints.
inline TMedida Processo(const std::string& comando) {
    TMedida m;
    if (std::FILE* p = popen(comando.c_str(), "r")) {
        long tamanho = 0;
        if (std::fscanf(p, "%lf %lf %lf %ld", &m.segundos, &m.picoMiB, &m.antesMiB, &tamanho) != 4) m.segundos = -1;
        pclose(p);
    }
    return m;
}

// The anchor of a month's file: every sale item of the period with its order's columns, read in
// one query as it comes; returns the characters of their descriptions.
inline long LeItensDoPeriodo(db::TSQLConnection& c, rtl::TDateTime inicio, rtl::TDateTime fim) {
    db::TSQLQuery r(&c);
    r.SQL.Add("select pedido_itens.*, pedido.* from pedido inner join pedido_itens on pedido_itens.idpedido = pedido.id");
    r.SQL.Add("where pedido.data_entrega >= :pDatai and pedido.data_entrega < :pDepois");
    r.ParamByName("pDatai").SetAsDateTime(inicio);
    r.ParamByName("pDepois").SetAsDateTime(fim + 1);
    long n = 0;
    r.ForEachRow([&](db::TSQLQuery& l) { n += static_cast<long>(l.FieldByName("DESCRICAO").AsString().size()); });
    return n;
}

inline double Mediana(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace benchmes
