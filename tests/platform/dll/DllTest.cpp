// Loading a run-time library by its Windows name and binding entry points.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>

#include "platform/dll/Dll.h"
#include "platform/rtl/Files.h"
#include "tests/support/TempDir.h"

namespace {

// Turns the expected failure into its text, so one comparison checks both that EDllErro was thrown
// and what it says. An empty result means nothing was thrown; an exception of another type passes
// through and fails the test.
std::string Mensagem(const std::function<void()>& f) {
    try {
        f();
    } catch (const dll::EDllErro& e) {
        return e.what();
    }
    return "";
}

TEST(Dll, LoadsByWindowsNameIgnoringCaseAndBindsByName) {
    dll::AdicionaPasta(DLL_TESTE_DIR);
    dll::TBiblioteca lib;
    lib.Carregar("teste32.dll");
    EXPECT_TRUE(lib.Carregada());
    EXPECT_EQ(lib.Funcao<int (*)(int, int)>("Soma")(2, 3), 5);
    // Endereco answers null for a missing entry point, while Funcao throws for the same name.
    EXPECT_EQ(lib.Endereco("Subtrai"), nullptr);
    EXPECT_EQ(Mensagem([&] { lib.Funcao<void (*)()>("Subtrai"); }), "Função Subtrai não encontrada em teste32.dll");
    lib.Descarregar();
    EXPECT_FALSE(lib.Carregada());
    EXPECT_EQ(lib.Endereco("Soma"), nullptr);
    dll::LimpaPastas();
    // With the folder list emptied the name no longer resolves, so the next load can only succeed
    // through the folder passed to it.
    EXPECT_EQ(dll::LocalizaBiblioteca("TESTE32.DLL"), "");
    // A driver's own folder is searched first, without registering it.
    lib.Carregar("TESTE32.DLL", DLL_TESTE_DIR);
    EXPECT_EQ(lib.Funcao<int (*)(int, int)>("Soma")(4, 5), 9);
    EXPECT_EQ(dll::LocalizaBiblioteca("TESTE32.DLL"), "");
}

TEST(Dll, MissingOrBrokenLibrariesAndPathsAreRefused) {
    testsupport::TempDir dir;
    dll::AdicionaPasta(dir.Path());
    // The unnamed stream closes at the end of this statement, so the text is on disk before
    // Carregar opens it.
    std::ofstream(dir.Path() + "/Falsa.dll") << "not a library";
    dll::TBiblioteca lib;
    EXPECT_EQ(Mensagem([&] { lib.Carregar("Nenhuma.dll"); }), "Biblioteca Nenhuma.dll não encontrada");
    EXPECT_EQ(Mensagem([&] { lib.Carregar("Falsa.dll"); }).rfind("Biblioteca Falsa.dll não pôde ser carregada: ", 0), 0u);
    EXPECT_FALSE(lib.Carregada());
    // Only a file name: a path would load from anywhere.
    EXPECT_EQ(dll::LocalizaBiblioteca(std::string(DLL_TESTE_DIR) + "/Teste32.DLL"), "");
    EXPECT_EQ(dll::LocalizaBiblioteca("..\\Teste32.DLL"), "");
    // The folder list outlives lib and dir, so it is emptied for the tests that follow.
    dll::LimpaPastas();
}

}  // namespace
