#pragma once
// Opening and closing registers of block H.
#include "sped/BrioEFDBlocos.h"

namespace sped {

class TRegistroH001 : public TOpenBlocos {
public:
    TRegistroH001() { IND_MOV = TBrioIndMov::imSemDados; }
};

class TRegistroH990 {
public:
    int QTD_LIN_H = 0;
};

}  // namespace sped
