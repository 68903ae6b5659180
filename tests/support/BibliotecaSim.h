#pragma once
// A stand-in of a maker's library (sim/dll), loaded by the test as the driver loads it, to script
// it and read the calls it got. With a folder, the stand-in is first copied there, so that its
// settings file and its state belong to this test alone (a copy is another library image).
#include <string>

#include "platform/dll/Dll.h"
#include "platform/rtl/Files.h"

namespace testsupport {

class TBibliotecaSim {
public:
    // Prefixo: the stand-in's scripting names ("Bemafi32Sim" for Bemafi32Sim_Chamadas, ...).
    TBibliotecaSim(const std::string& Nome, const std::string& Prefixo, const std::string& Pasta = {})
        : FPrefixo(Prefixo), FPasta(Pasta.empty() ? Origem() : Pasta) {
        if (!Pasta.empty()) rtl::CopyFile(Origem() + Nome, Pasta + Nome);
        FLib.Carregar(Nome, FPasta);
        Funcao<void (*)()>("LimpaChamadas")();
    }
    static std::string Origem() { return std::string(QUENDOR_BINARY_DIR) + "/sim/dll/"; }
    // Where the driver must look for it (its PathDLL).
    const std::string& Pasta() const { return FPasta; }
    std::string Chamadas() { return Funcao<const char* (*)()>("Chamadas")(); }
    void Memoria(const std::string& linhas) { Funcao<void (*)(const char*)>("Memoria")(linhas.c_str()); }
    void Arquivos(int resultado, bool gera) { Funcao<void (*)(int, int)>("Arquivos")(resultado, gera ? 1 : 0); }
    template <class F>
    F Funcao(const std::string& nome) {
        return FLib.Funcao<F>(FPrefixo + "_" + nome);
    }

private:
    std::string FPrefixo, FPasta;
    dll::TBiblioteca FLib;
};

}  // namespace testsupport
