#pragma once
// Registers of block 9: the line tally of the file.
#include <string>

#include "sped/BrioEFDBlocos.h"

namespace sped {

class TRegistro9001 : public TOpenBlocos {};

class TRegistro9900 {
public:
    std::string REG_BLC;
    int QTD_REG_BLC = 0;
};
using TRegistro9900List = TRegistroLista<TRegistro9900>;

class TRegistro9990 {
public:
    int QTD_LIN_9 = 0;
};

class TRegistro9999 {
public:
    int QTD_LIN = 0;
};

}  // namespace sped
