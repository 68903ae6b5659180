#pragma once
// Opening and closing registers of block K.
#include "sped/BrioEFDBlocos.h"

namespace sped {

class TRegistroK001 : public TOpenBlocos {
public:
    TRegistroK001() { IND_MOV = TBrioIndMov::imSemDados; }
};

class TRegistroK990 {
public:
    int QTD_LIN_K = 0;
};

}  // namespace sped
