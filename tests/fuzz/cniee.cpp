// The state treasury's table of printer models (CNIEE) as downloaded: read, searched and exported.
#include <fstream>

#include "FuzzComum.h"
#include "paf/BrioCNIEE.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
    static const std::string pasta = fuzz::PastaPropria("cniee");
    // The temporary stream closes at the end of this statement, so the table is complete on disk
    // before it is opened; truncation drops the previous input's bytes.
    std::ofstream(pasta + "Tabela.bin", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(dados), static_cast<std::streamsize>(tamanho));
    fuzz::Recusavel([&] {
        paf::TBrioCNIEE cniee;
        cniee.Arquivo = pasta + "Tabela.bin";
        // Returns from the lambda only: a table that does not open skips the search and the
        // exports.
        if (!cniee.AbrirTabela()) return;
        cniee.BuscarECF("BEMATECH", "MP-4200 TH FI II", "01.00.02", true);
        cniee.Exportar(pasta + "t.csv", paf::TBrioCNIEEExporta::exCSV);
        cniee.Exportar(pasta + "t.xml", paf::TBrioCNIEEExporta::exXML);
        cniee.Exportar(pasta + "t.html", paf::TBrioCNIEEExporta::exHTML);
    });
    return 0;
}
