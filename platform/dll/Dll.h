#pragma once
// A maker's run-time library loaded by its Windows name ("COMPANYTEC.DLL") and
// its entry points bound by name. The file is looked up, ignoring case, in the
// folders added with AdicionaPasta, then in the program's folder.
#include <string>
#include <vector>

#include "platform/rtl/SysUtils.h"

namespace dll {

class EDllErro : public rtl::Exception {
    using Exception::Exception;
};

// Folders searched before the program's folder (tests add the stand-ins' folder).
void AdicionaPasta(const std::string& pasta);
void LimpaPastas();
// The full path of the library file, or "" when it is in no folder.
// `pasta`, when given, is searched before the others (a driver's configured folder).
std::string LocalizaBiblioteca(const std::string& nomeWindows, const std::string& pasta = {});

class TBiblioteca {
public:
    TBiblioteca() = default;
    ~TBiblioteca();
    TBiblioteca(const TBiblioteca&) = delete;
    TBiblioteca& operator=(const TBiblioteca&) = delete;

    // Loads the library; EDllErro "Biblioteca <nome> não encontrada" / "... não pôde ser carregada: ...".
    void Carregar(const std::string& nomeWindows, const std::string& pasta = {});
    void Descarregar();
    bool Carregada() const { return FHandle != nullptr; }
    const std::string& Nome() const { return FNome; }

    // The entry point, or nullptr when the library does not export it.
    void* Endereco(const std::string& funcao) const;
    // The entry point as a function pointer; EDllErro "Função <f> não encontrada em <nome>".
    template <class F>
    F Funcao(const std::string& funcao) const {
        return reinterpret_cast<F>(EnderecoObrigatorio(funcao));
    }

private:
    void* EnderecoObrigatorio(const std::string& funcao) const;
    void* FHandle = nullptr;
    std::string FNome;
};

}  // namespace dll
