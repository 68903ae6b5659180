// The IBPT tax table and NCM import as the till reads it: the CSV text, its search and its export.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "FuzzComum.h"
#include "paf/BrioIBPTax.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
    static const std::string pasta = fuzz::PastaPropria("ibpt");
    fuzz::Recusavel([&] {
        paf::TBrioIBPTax ibpt;
        ibpt.OnErroImportacao = [](const std::string&, const std::string&) {};
        std::istringstream s(fuzz::Texto(dados, tamanho));
        if (!ibpt.AbrirTabela(s)) return;
        std::string ex, descricao;
        paf::TBrioIBPTaxTabela tabela{};
        double fed = 0, est = 0, mun = 0, imp = 0;
        ibpt.Procurar("22021000", ex, descricao, tabela, fed, est, mun, imp);
        ibpt.Exportar(pasta + "t.csv", "|", false);
        ibpt.Exportar(pasta + "t.xml", paf::TBrioIBPTaxExporta::exXML);
    });
    return 0;
}
