// The Bloco X reception service's SOAP replies as the till reads them: the reply to a Z or
// stock file sent, to a receipt query and to a validation (each service's own reading of
// the raw reply text).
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
    static const bool pronto = [] {
        // The validation keeps its replies in the current folder: one of the target's own.
        if (chdir(fuzz::PastaPropria("blocox").c_str()) != 0) std::abort();
        fuzz::InstalaDialogosMudos();
        return true;
    }();
    (void)pronto;
    static paf::TBrioBlocoX bx;
    const std::string resposta = fuzz::Texto(dados, tamanho);
    fuzz::Recusavel([&] { Leitor<paf::TEnviarReducaoZ>(&bx).Le(resposta); });
    fuzz::Recusavel([&] { Leitor<paf::TEnviarEstoque>(&bx).Le(resposta); });
    fuzz::Recusavel([&] { Leitor<paf::TConsultarBlocoX>(&bx).Le(resposta); });
    fuzz::Recusavel([&] { Leitor<paf::TValidarReducaoZ>(&bx).Le(resposta); });
    fuzz::Recusavel([&] { Leitor<paf::TValidarEstoque>(&bx).Le(resposta); });
    return 0;
}
