#pragma once
// Shared by the code units: defines the writer and reader of one pair over the
// tables k<Name>Codigos and k<Name>Valores of the including file.
#include "dfe/pcnConversao.h"

#define BRIO_PAR_CODIGOS(Nome, Tipo)                                          \
    std::string Nome##ToStr(Tipo t) {                                         \
        return EnumeradoToStr(t, k##Nome##Codigos, k##Nome##Valores);         \
    }                                                                         \
    Tipo StrTo##Nome(bool& ok, const std::string& s) {                        \
        return StrToEnumerado(ok, s, k##Nome##Codigos, k##Nome##Valores);     \
    }
