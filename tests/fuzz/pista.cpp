// The forecourt: the command file of the controller's stand-in ("pista.txt") and the records
// the till decodes from the controller's library. An input whose first byte is even is a
// command file, read by the stand-in at the till's next call, whose dispensings are then read
// and decoded as the till does; an odd one is a raw record (both layouts) and a ControlTech32
// dispensing text, decoded straight.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "FuzzComum.h"
#include "fuel/uConcentradores.h"
#include "platform/rtl/Files.h"

extern "C" uint8_t InicializaSerial(int32_t porta);
extern "C" void LeAbastecimento(uint8_t* registro);
extern "C" void LeAbastecimentoFid2(uint8_t* registro);
extern "C" void LeSTEncerrante(const char16_t* modo, const char16_t* bico, uint8_t* resposta);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
    static const std::string arquivo = [] {
        const std::string a = fuzz::PastaPropria("pista") + "pista.txt";
        setenv("QUENDOR_PISTA", a.c_str(), 1);
        return a;
    }();
    if (tamanho == 0) return 0;
    fuzz::Recusavel([&] {
        if (dados[0] % 2 == 0) {
            rtl::WriteFileBytes(arquivo, fuzz::Texto(dados + 1, tamanho - 1));
            InicializaSerial(1);
            for (int i = 0; i < 4; ++i) {
                uint8_t r[kTamRegistroAbastecimentoFid] = {};
                if (i % 2) LeAbastecimentoFid2(r);
                else LeAbastecimento(r);
                const TDadosAbastecimentoCBC d = DecodificaRegistroAbastecimento(r, i % 2 == 1);
                if (!d.Valido) break;
            }
            uint8_t resposta[256] = {};
            LeSTEncerrante(u"L", u"01", resposta);
        } else {
            uint8_t r[kTamRegistroAbastecimentoFid] = {};
            std::memcpy(r, dados + 1, std::min<size_t>(tamanho - 1, sizeof r));
            DecodificaRegistroAbastecimento(r, false);
            DecodificaRegistroAbastecimento(r, true);
            DecodificaAbastecimentoCT(fuzz::Texto(dados + 1, tamanho - 1));
            DecodificaStatusBico(fuzz::Texto(dados + 1, tamanho - 1));
            DecodificaConfigPosicao(fuzz::Texto(dados + 1, tamanho - 1));
        }
    });
    return 0;
}
