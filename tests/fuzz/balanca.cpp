// A scale's reply as the component reads the weight from it: the first byte picks the model.
#include "FuzzComum.h"
#include "paf/BrioBAL.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
    if (tamanho == 0) return 0;
    const auto modelo = static_cast<paf::TBrioBALModelo>(1 + dados[0] % paf::balDigitron);
    fuzz::Recusavel([&] {
        double peso = 0;
        paf::TBrioBAL::InterpretaResposta(modelo, fuzz::Texto(dados + 1, tamanho - 1), peso);
    });
    return 0;
}
