#pragma once
// Small helpers of the drivers that call a maker's run-time library for the
// memory files.
#include <string>
#include <type_traits>

#include "platform/dll/Dll.h"

namespace ecf {

// Loads the maker's library when not loaded (a missing library is reported by its first entry
// point) and binds Ponteiro when still null; EBrioECFErro "Erro ao carregar a função:" + Separador
// + Nome + " de: " + Arquivo when the entry point cannot be bound.
void* EnderecoFuncaoDLL(dll::TBiblioteca& Lib, const std::string& Arquivo, const std::string& Pasta,
                        const char* Nome, const char* Separador);
template <class F>
void LigaFuncaoDLL(dll::TBiblioteca& Lib, const std::string& Arquivo, const std::string& Pasta, F& Ponteiro,
                   const char* Nome, const char* Separador = "") {
    if (!Ponteiro) Ponteiro = reinterpret_cast<F>(EnderecoFuncaoDLL(Lib, Arquivo, Pasta, Nome, Separador));
}

// A path that holds "\" and no "\\" gets every "\" doubled; others pass unchanged.
std::string AjustaPathDLL(const std::string& Path);
// Deletes every file of the folder whose name matches the mask ("Brio_???.txt");
// a file that cannot be deleted raises rtl::Exception "Erro ao apagar: " + its path.
void ApagaArquivos(const std::string& Pasta, const std::string& Mascara);
// A date as dd/mm/yy with "/", whatever the process's date settings.
std::string DataDDMMAA(double Data);
// UTF-8 text as the UTF-16 string some libraries take.
std::u16string TextoUTF16(const std::string& Texto);
// Version texts compared part by part (numbers between "."); true when Versao >= Minima.
bool VersaoAoMenos(const std::string& Versao, const std::string& Minima);

}  // namespace ecf
