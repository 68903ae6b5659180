#pragma once
// Opening and closing registers of block C.
#include "sped/BrioEFDBlocos.h"

namespace sped {

class TRegistroC001 : public TOpenBlocos {
public:
    TRegistroC001() { IND_MOV = TBrioIndMov::imSemDados; }
};

class TRegistroC990 {
public:
    int QTD_LIN_C = 0;
};

}  // namespace sped
