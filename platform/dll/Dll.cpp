/*
 * Finds a shared library by file name without regard to case, loads it with dlopen and hands out
 * its entry points. Carregar gets the path from LocalizaBiblioteca, which tries one folder after
 * another through ProcuraEm until the first hit. The list of added folders is shared by the whole
 * process, and entry points can be had only after a successful Carregar.
 */
#include "platform/dll/Dll.h"

#include <dlfcn.h>
#include <strings.h>

#include <filesystem>
#include <system_error>

#include "platform/rtl/Files.h"

namespace dll {

namespace {
std::vector<std::string>& Pastas() {
    static std::vector<std::string> pastas;
    return pastas;
}

std::string ProcuraEm(const std::string& pasta, const std::string& nome) {
    std::error_code ec;
    // With the error code form, a missing or unreadable folder just ends this search, and the next
    // folder gets its turn.
    std::filesystem::directory_iterator it(pasta, ec), fim;
    for (; !ec && it != fim; it.increment(ec)) {
        const std::string arquivo = it->path().filename().string();
        if (strcasecmp(arquivo.c_str(), nome.c_str()) == 0) return it->path().string();
    }
    return {};
}
}  // namespace

void AdicionaPasta(const std::string& pasta) { Pastas().push_back(pasta); }
void LimpaPastas() { Pastas().clear(); }

std::string LocalizaBiblioteca(const std::string& nomeWindows, const std::string& pasta) {
    // Only a bare file name: a path in the name would load from anywhere.
    if (nomeWindows.empty() || nomeWindows.find('/') != std::string::npos ||
        nomeWindows.find('\\') != std::string::npos)
        return {};
    std::vector<std::string> pastas;
    if (!pasta.empty()) pastas.push_back(pasta);
    pastas.insert(pastas.end(), Pastas().begin(), Pastas().end());
    pastas.push_back(rtl::ApplicationPath());
    for (const std::string& p : pastas) {
        std::string achado = ProcuraEm(p, nomeWindows);
        if (!achado.empty()) return achado;
    }
    return {};
}

TBiblioteca::~TBiblioteca() { Descarregar(); }

void TBiblioteca::Carregar(const std::string& nomeWindows, const std::string& pasta) {
    // The old library goes first, so a failed load leaves the object empty; pointers taken from it
    // must not be called any more.
    Descarregar();
    const std::string caminho = LocalizaBiblioteca(nomeWindows, pasta);
    if (caminho.empty()) throw EDllErro("Biblioteca " + nomeWindows + " não encontrada");
    // RTLD_NOW makes an unresolved function fail here instead of in a later call; RTLD_LOCAL keeps
    // same-named exports of two libraries apart.
    FHandle = dlopen(caminho.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!FHandle) {
        const char* erro = dlerror();
        throw EDllErro("Biblioteca " + nomeWindows + " não pôde ser carregada: " + (erro ? erro : ""));
    }
    FNome = nomeWindows;
}

void TBiblioteca::Descarregar() {
    if (FHandle) dlclose(FHandle);
    FHandle = nullptr;
    FNome.clear();
}

void* TBiblioteca::Endereco(const std::string& funcao) const {
    // On Linux dlsym takes a null handle as RTLD_DEFAULT and would search the whole program, hence
    // the test.
    return FHandle ? dlsym(FHandle, funcao.c_str()) : nullptr;
}

void* TBiblioteca::EnderecoObrigatorio(const std::string& funcao) const {
    void* p = Endereco(funcao);
    if (!p) throw EDllErro("Função " + funcao + " não encontrada em " + (FNome.empty() ? "(nenhuma)" : FNome));
    return p;
}

}  // namespace dll
