#pragma once
// Opening and closing registers of block 1.
#include "sped/BrioEFDBlocos.h"

namespace sped {

class TRegistro1001 : public TOpenBlocos {
public:
    TRegistro1001() { IND_MOV = TBrioIndMov::imSemDados; }
};

class TRegistro1990 {
public:
    int QTD_LIN_1 = 0;
};

}  // namespace sped
