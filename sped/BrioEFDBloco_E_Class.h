#pragma once
// Opening and closing registers of block E.
#include "sped/BrioEFDBlocos.h"

namespace sped {

class TRegistroE001 : public TOpenBlocos {
public:
    TRegistroE001() { IND_MOV = TBrioIndMov::imSemDados; }
};

class TRegistroE990 {
public:
    int QTD_LIN_E = 0;
};

}  // namespace sped
