/*
 * Binds the entry points of a maker's library and shapes the values handed to it: paths, dates,
 * UTF-16 texts and version numbers. EnderecoFuncaoDLL loads the library at the first binding and
 * reports a failed load and an absent entry point with the same error. The other functions work on
 * their arguments alone, apart from ApagaArquivos, which deletes files.
 */
#include "ecf_drivers/BrioECFBibliotecas.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "ecf/BrioECFErro.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"

namespace ecf {

void* EnderecoFuncaoDLL(dll::TBiblioteca& Lib, const std::string& Arquivo, const std::string& Pasta,
                        const char* Nome, const char* Separador) {
    if (!Lib.Carregada()) {
        try {
            Lib.Carregar(Arquivo, Pasta);
        } catch (const dll::EDllErro&) {
            // Reported below, as the entry point that cannot be bound.
        }
    }
    void* f = Lib.Endereco(Nome);
    if (!f) throw EBrioECFErro(std::string("Erro ao carregar a função:") + Separador + Nome + " de: " + Arquivo);
    return f;
}

std::string AjustaPathDLL(const std::string& Path) {
    // One doubled backslash marks the path as already prepared, so a second call changes nothing;
    // C:\a\b becomes C:\\a\\b.
    if (Path.find('\\') == std::string::npos || Path.find("\\\\") != std::string::npos) return Path;
    return rtl::StringReplace(Path, "\\", "\\\\", rtl::rfReplaceAll);
}

void ApagaArquivos(const std::string& Pasta, const std::string& Mascara) {
    std::error_code ec;
    // An empty folder name means the current directory; a folder that cannot be opened ends the
    // loop at once, without an error.
    std::filesystem::directory_iterator it(Pasta.empty() ? std::string(".") : Pasta, ec), fim;
    for (; !ec && it != fim; it.increment(ec)) {
        const std::string nome = it->path().filename().string();
        if (!rtl::MatchesMask(nome, Mascara)) continue;
        const std::string arquivo = it->path().string();
        if (!rtl::DeleteFile(arquivo)) throw rtl::Exception("Erro ao apagar: " + arquivo);
    }
}

std::string DataDDMMAA(double Data) {
    int a = 0, m = 0, d = 0;
    rtl::DecodeDate(Data, a, m, d);
    return rtl::IntToStrZero(d, 2) + "/" + rtl::IntToStrZero(m, 2) + "/" + rtl::IntToStrZero(a % 100, 2);
}

std::u16string TextoUTF16(const std::string& Texto) {
    std::u16string r;
    for (size_t i = 0; i < Texto.size();) {
        const auto c = static_cast<unsigned char>(Texto[i]);
        const int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        char32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
        // A sequence cut off by the end of the text is decoded from the bytes that are there.
        for (int k = 1; k < n && i + k < Texto.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(Texto[i + k]) & 0x3F);
        i += n;
        // Beyond FFFFh two units are needed: U+1F600 leaves F600h, which gives D83Dh and DE00h.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            r += static_cast<char16_t>(0xD800 + (cp >> 10));
            r += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            r += static_cast<char16_t>(cp);
        }
    }
    return r;
}

bool VersaoAoMenos(const std::string& Versao, const std::string& Minima) {
    const std::vector<std::string> v = rtl::SplitString(Versao, "."), m = rtl::SplitString(Minima, ".");
    for (size_t i = 0; i < std::max(v.size(), m.size()); ++i) {
        // Parts that are absent or not numeric count as 0, so "1.2" equals "1.2.0", while "1.10"
        // is above "1.9".
        const int a = i < v.size() ? rtl::StrToIntDef(rtl::Trim(v[i]), 0) : 0;
        const int b = i < m.size() ? rtl::StrToIntDef(rtl::Trim(m[i]), 0) : 0;
        if (a != b) return a > b;
    }
    return true;
}

}  // namespace ecf
