#pragma once
// A demo folder prepared as the build prepares one beside the program, for tests
// that run the real program on it session after session: its data base, settings,
// TEF manager and the controller's stand-in library; the simulated tax authority
// started on it when a test needs it (it also puts the station's certificate in
// the user's store).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/pos/ProgramaReal.h"
#include "tests/support/FbTestDb.h"
#include "tests/support/TempDir.h"

namespace testsupport {

class PastaDemoReal : public testing::Test {
protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        PrepareFirebird();  // the program inherits the lock folder
        const std::string bin = QUENDOR_BINARY_DIR;
        const std::string shared = QUENDOR_SHARED_DIR;
        fs::create_directories(pasta.File("Dados"));
        const std::string comando =
            "'" + bin + "/db/quendor-initdb' --no-sync '" + pasta.File("Dados/DADOS.GDB") + "' > /dev/null && cmake -DINITDB='" +
            bin + "/db/quendor-initdb' -DDEMO='" + bin + "/pos/quendor-demo' -DTEFSIM='" + bin +
            "/sim/tef/quendor-tefsim' -DPASTA='" + pasta.Path() + "' -DSCHEMAS='" + shared +
            "/schemas/nfe/PL_008i2' -DSCHEMAS_EVENTOS='" + shared + "/schemas/nfe/PL_009_V4' -P '" +
            QUENDOR_SOURCE_DIR + "/pos/demo/PreparaDemo.cmake' > /dev/null";
        ASSERT_EQ(std::system(comando.c_str()), 0);
        // The controller's library beside the program, as in the build's folder.
        fs::copy_file(bin + "/pos/COMPANYTEC.DLL", pasta.File("COMPANYTEC.DLL"));
        fs::create_directories(pasta.File("config"));
        fs::create_directories(pasta.File("trabalho"));
    }

    // The TEF manager the till started ends when its folder goes away.
    void TearDown() override {
        namespace fs = std::filesystem;
        ParaSefaz();
        for (int i = 0; i < 50 && fs::exists(pasta.File("Tef_Dial")); ++i) {
            std::error_code ec;
            fs::remove_all(pasta.File("Tef_Dial"), ec);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }

    // One session of the program; the script's lines are typed in. `ambiente` adds to the
    // environment; the program is killed as soon as `matarQuando` answers true.
    ResultadoPrograma Sessao(const std::string& nome, const std::string& roteiro,
                             std::vector<std::pair<std::string, std::string>> ambiente = {},
                             const std::function<bool()>& matarQuando = {}) {
        ambiente.insert(ambiente.begin(), {{"XDG_CONFIG_HOME", pasta.File("config")},
                                           {"QUENDOR_PISTA", pasta.File("pista.txt")},
                                           {"QUENDOR_ENTRADA_ESPERA", "90"}});
        return ExecutaQuendor(pasta, pasta.Write(nome + ".txt", roteiro), 420, ambiente, pasta.File("trabalho"),
                              matarAoParar, matarQuando);
    }

    // The simulated tax authority of the demo on the program's folder, started as its
    // README says; it puts the station's certificate in the user's store.
    void IniciaSefaz() {
        const std::string saida = pasta.File("sefaz.txt");
        // A former start's text must not be taken for this one's: the child truncates the
        // file only once it runs, so the wait below could read the old text and then an
        // empty file.
        std::filesystem::remove(saida);
        sefaz = fork();
        if (sefaz == 0) {
            setenv("XDG_CONFIG_HOME", pasta.File("config").c_str(), 1);
            if (!freopen(saida.c_str(), "w", stdout)) _exit(126);
            const std::string programa = std::string(QUENDOR_BINARY_DIR) + "/sim/sefaz/quendor-sefaz";
            execl(programa.c_str(), programa.c_str(), pasta.Path().c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        for (int i = 0; i < 600 && LeArquivo(saida).find("SEFAZ simulada em") == std::string::npos; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ASSERT_NE(LeArquivo(saida).find("SEFAZ simulada em"), std::string::npos);
    }
    void ParaSefaz() {
        if (sefaz <= 0) return;
        kill(sefaz, SIGTERM);
        waitpid(sefaz, nullptr, 0);
        sefaz = 0;
    }

    std::string Valor(const std::string& sql) { return ValorNoBanco(pasta.File("Dados/DADOS.GDB"), sql); }
    // The printer's journal, its line ends as "\n".
    std::string Diario() const {
        std::string texto = LeArquivo(pasta.File("impressora.txt"));
        std::erase(texto, '\r');
        return texto;
    }

    TempDir pasta;
    pid_t sefaz = 0;
    bool matarAoParar = false;  // the program killed as soon as its script stops
};

}  // namespace testsupport
