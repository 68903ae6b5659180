#pragma once
// The settings of the lists made in pieces, for one test, put back as they were after it.
#include <cstddef>

#include "sped/BrioParalelo.h"

struct TPedacosDoTeste {
    TPedacosDoTeste(int trabalhadores, size_t porPedaco) {
        sped::DefineTrabalhadores(trabalhadores);
        sped::DefineRegistrosPorPedaco(porPedaco);
    }
    ~TPedacosDoTeste() {
        sped::DefineTrabalhadores(0);
        sped::DefineRegistrosPorPedaco(0);
    }
    TPedacosDoTeste(const TPedacosDoTeste&) = delete;
    TPedacosDoTeste& operator=(const TPedacosDoTeste&) = delete;
};
