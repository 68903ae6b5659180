// The Z data read back from an EFD file ("Ler redução Arq. SPED"): the file's C400, C405 and
// C420 lines stored as reductions of the connected printer, whole or not at all.
#include "BancoFuzz.h"
#include "FuzzComum.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
    static fuzz::TBanco banco("BE091010100011250431");
    const std::string arquivo = banco.pasta + "efd.txt";
    rtl::WriteFileBytes(arquivo, fuzz::Texto(dados, tamanho));
    fuzz::Recusavel([&] { banco.quendor->GravaDadosReducaoArqSPED(arquivo); });
    // Each input on the same empty tables.
    banco.conn.ExecuteDirect("delete from registro60a");
    banco.conn.ExecuteDirect("delete from registro60m");
    return 0;
}
