#pragma once
// The message of the exception E that f raises, or a note when another one or none comes.
#include <exception>
#include <string>

namespace testsupport {

template <class E, class F>
std::string Erro(F&& f) {
    try {
        f();
    } catch (const E& e) {
        return e.what();
    } catch (const std::exception& e) {
        return std::string("outra exceção: ") + e.what();
    }
    return "nenhuma exceção";
}

}  // namespace testsupport
