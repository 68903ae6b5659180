#pragma once
// Opening and closing registers of block G.
#include "sped/BrioEFDBlocos.h"

namespace sped {

class TRegistroG001 : public TOpenBlocos {
public:
    TRegistroG001() { IND_MOV = TBrioIndMov::imSemDados; }
};

class TRegistroG990 {
public:
    int QTD_LIN_G = 0;
};

}  // namespace sped
