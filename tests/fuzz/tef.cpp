// The TEF manager's answer file as the till reads it: the answer analysis, the
// stored answer it may keep, the network number and the receipt printed from it.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "FuzzComum.h"
#include "paf/uFuncoesPAFECF.h"
#include "platform/rtl/Files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
    // Runs once, at the first input; later inputs share the folder.
    static const std::string pasta = [] {
        char modelo[] = "/tmp/quendor-fuzz-tef-XXXXXX";
        // mkdtemp writes the final name over the six X, so modelo has to be a writable array.
        const char* p = mkdtemp(modelo);
        if (!p) std::abort();
        const std::string r = rtl::IncludeTrailingPathDelimiter(p);
        // The exit handler cannot capture, so it needs a static copy. Being built before atexit is
        // called, the copy is destroyed only after the handler has run.
        static const std::string apagar = r;
        std::atexit([] {
            std::error_code e;
            std::filesystem::remove_all(apagar, e);
        });
        rtl::SetApplicationPath(r);
        rtl::ForceDirectories(r + "Tef_Dial/Resp");
        rtl::ForceDirectories(r + "Tef_Dial/Req");
        return r;
    }();
    fuzz::Recusavel([&] {
        paf::TFuncoesPAF paf;
        paf.gEscalaEsperaTEF = 0;
        paf.gLimiteRespostaTEF = 0;
        paf.gCartoes = 1;
        paf.gIdentifica = "101010";
        paf.gImpressoraNFCe = "/dev/null";
        // The length picks the settings: 7 bytes give sTipoTef 1 and sTEFViaUnica 1.
        paf.sTipoTef = tamanho % 3;
        paf.sTEFViaUnica = tamanho % 2;
        // Both files are written again for each input, whatever the last analysis did to them.
        rtl::WriteFileBytes(pasta + "Tef_Dial/Resp/INTPOS.STS", "x");
        rtl::WriteFileBytes(pasta + "Tef_Dial/Resp/INTPOS.001", fuzz::Texto(dados, tamanho));
        bool aprovado = false, cheque = false;
        std::string mensagem;
        paf.AnalizaArquivoRetorno(aprovado, mensagem, cheque, 1, "");
        // A copy of its own, independent of what the analysis did to INTPOS.001.
        rtl::WriteFileBytes(pasta + "INTPOS1.001", fuzz::Texto(dados, tamanho));
        paf.RetornaNumeroBandeira(pasta + "INTPOS1.001");
        paf.ImprimeTransacaoTEFNFCe(0, 2, 1, "", "", 0);
        paf.ApagaArquivosTemporariosTEF();
    });
    return 0;
}
