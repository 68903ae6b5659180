#pragma once
// The exception of the DF-e family; document families derive their own from it.
#include <string>

#include "platform/rtl/SysUtils.h"

namespace dfe {

class EBrioDFeException : public rtl::Exception {
public:
    explicit EBrioDFeException(std::string message) : rtl::Exception(std::move(message)) {}
    static EBrioDFeException Create(std::string message) { return EBrioDFeException(std::move(message)); }
    static EBrioDFeException CreateDef(std::string message) { return EBrioDFeException(std::move(message)); }
};

}  // namespace dfe
