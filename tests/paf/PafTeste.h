#pragma once
#include <functional>
#include <string>

#include "platform/rtl/SysUtils.h"

namespace paftest {

// The message of the exception the call raised ("(sem erro)" when none).
inline std::string Erro(const std::function<void()>& f) {
    try {
        f();
    } catch (const rtl::Exception& e) {
        return e.what();
    }
    return "(sem erro)";
}

}  // namespace paftest
