#pragma once
// The shared SPED and Sintegra layout checkers, run on a file.
#include <cstdio>
#include <string>

namespace testsupport {

// The checker `script` of the shared folder run on `arquivo`: "0" when it takes the file, else
// its exit status and what it said.
inline std::string OraculoSped(const std::string& script, const std::string& arquivo) {
    const std::string comando =
        std::string("python3 '") + QUENDOR_SHARED_DIR + "/oracles/sped/" + script + "' '" + arquivo + "' 2>&1";
    std::string saida;
    std::FILE* p = popen(comando.c_str(), "r");
    if (!p) return "popen";
    char buf[512];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) saida.append(buf, n);
    const int r = pclose(p);
    return r == 0 ? "0" : std::to_string(r) + ": " + saida;
}

// A fiscal file's text without its last line, the EAD signature, which is no record of the
// layout the checkers know; npos in `*fim` when the text has no such line.
inline std::string SemLinhaEAD(const std::string& texto, size_t* fim = nullptr) {
    const size_t ead = texto.rfind("\r\nEAD");
    if (fim) *fim = ead;
    return ead == std::string::npos ? texto : texto.substr(0, ead + 2);
}

}  // namespace testsupport
