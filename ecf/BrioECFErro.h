#pragma once
// Errors of the fiscal printer family; each carries its Portuguese message.
#include "platform/rtl/SysUtils.h"

namespace ecf {

// Invalid arguments and settings, and any printer refusal a driver reports.
class EBrioECFErro : public rtl::Exception {
public:
    using rtl::Exception::Exception;
};
// An operation the model does not support, or a document the state does not allow.
class EBrioECFCMDInvalido : public EBrioECFErro {
public:
    using EBrioECFErro::EBrioECFErro;
};
// The printer is not on line, or a command did not reach it.
class EBrioECFSemResposta : public EBrioECFErro {
public:
    using EBrioECFErro::EBrioECFErro;
};
class EBrioECFSemPapel : public EBrioECFErro {
public:
    using EBrioECFErro::EBrioECFErro;
};
// No complete reply within the time-out.
class EBrioECFTimeOut : public EBrioECFErro {
public:
    using EBrioECFErro::EBrioECFErro;
};
// A command while the component is inactive.
class EBrioECFNaoInicializado : public EBrioECFErro {
public:
    using EBrioECFErro::EBrioECFErro;
};
// A command while the reply to the previous one is still awaited.
class EBrioECFOcupado : public EBrioECFErro {
public:
    using EBrioECFErro::EBrioECFErro;
};

// Errors of the EAD signer and of the signed files (the till's signer raises it too).
class EBrioEADException : public rtl::Exception {
public:
    using rtl::Exception::Exception;
};

}  // namespace ecf
