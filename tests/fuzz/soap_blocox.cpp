// The Bloco X reception service's SOAP replies as the till reads them: the reply to a Z or
// stock file sent, to a receipt query and to a validation (each service's own reading of
// the raw reply text).
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "DialogosMudos.h"
#include "FuzzComum.h"
#include "paf/BrioBlocoX.h"
#include "paf/BrioBlocoX_WebServices.h"

namespace {

// Each service with the raw reply handed to its own reading.
template <typename S>
struct Leitor : S {
    using S::S;
    bool Le(const std::string& resposta) {
        this->FPRetornoWS = resposta;
        return this->TratarResposta();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
    // The validation keeps its replies in the current folder: one of the target's own while
    // the readings run, and the fuzzer's own again before it reads or writes its inputs (given
    // by relative names).
    static const int fuzzer = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    static const std::string propria = [] {
        fuzz::InstalaDialogosMudos();
        return fuzz::PastaPropria("blocox");
    }();
    if (fuzzer < 0 || chdir(propria.c_str()) != 0) std::abort();
    static paf::TBrioBlocoX bx;
    const std::string resposta = fuzz::Texto(dados, tamanho);
    fuzz::Recusavel([&] { Leitor<paf::TEnviarReducaoZ>(&bx).Le(resposta); });
    fuzz::Recusavel([&] { Leitor<paf::TEnviarEstoque>(&bx).Le(resposta); });
    fuzz::Recusavel([&] { Leitor<paf::TConsultarBlocoX>(&bx).Le(resposta); });
    fuzz::Recusavel([&] { Leitor<paf::TValidarReducaoZ>(&bx).Le(resposta); });
    fuzz::Recusavel([&] { Leitor<paf::TValidarEstoque>(&bx).Le(resposta); });
    if (fchdir(fuzzer) != 0) std::abort();
    return 0;
}
