#pragma once
// Opening and closing registers of block D.
#include "sped/BrioEFDBlocos.h"

namespace sped {

class TRegistroD001 : public TOpenBlocos {
public:
    TRegistroD001() { IND_MOV = TBrioIndMov::imSemDados; }
};

class TRegistroD990 {
public:
    int QTD_LIN_D = 0;
};

}  // namespace sped
