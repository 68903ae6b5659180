#pragma once
// Base of every block writer of the SPED files.
#include "platform/rtl/SysUtils.h"
#include "sped/BrioTXTClass.h"

namespace sped {

class EBrioSPEDException : public rtl::Exception {
public:
    using rtl::Exception::Exception;
};

class TBrioSPED : public TBrioTXTClass {
public:
    TBrioSPED();
    ~TBrioSPED() override;

    rtl::TDateTime DT_INI = 0;
    rtl::TDateTime DT_FIN = 0;
    bool Gravado = false;

    virtual void CriaRegistros();
    virtual void LiberaRegistros();
    virtual void LimpaRegistros();
};

}  // namespace sped
