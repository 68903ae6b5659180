#include "ecf_drivers/BrioECFBibliotecas.h"

#include <filesystem>
#include <system_error>

#include "platform/rtl/Files.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"

namespace ecf {

std::string AjustaPathDLL(const std::string& Path) {
    if (Path.find('\\') == std::string::npos || Path.find("\\\\") != std::string::npos) return Path;
    return rtl::StringReplace(Path, "\\", "\\\\", rtl::rfReplaceAll);
}

void ApagaArquivos(const std::string& Pasta, const std::string& Mascara) {
    std::error_code ec;
    std::filesystem::directory_iterator it(Pasta.empty() ? std::string(".") : Pasta, ec), fim;
    for (; !ec && it != fim; it.increment(ec)) {
        const std::string nome = it->path().filename().string();
        if (!rtl::MatchesMask(nome, Mascara)) continue;
        const std::string arquivo = it->path().string();
        if (!rtl::DeleteFile(arquivo)) throw rtl::Exception("Erro ao apagar: " + arquivo);
    }
}

}  // namespace ecf
