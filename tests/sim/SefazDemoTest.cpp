// The demo's simulated tax authority as its own program: started again, it answers at the same
// address with the same certificates, so a till that kept running reaches it.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/TempDir.h"

namespace {

std::string Le(const std::string& arquivo) {
    std::ifstream f(arquivo, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// The program running on the folder, with its certificate store in a folder of the test's.
struct Autoridade {
    Autoridade(const std::string& pasta, const std::string& config) {
        int saida[2];
        EXPECT_EQ(::pipe(saida), 0);
        pid = ::fork();
        if (pid == 0) {
            ::dup2(saida[1], 1);
            ::close(saida[0]);
            ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
            ::execl(QUENDOR_SEFAZ, QUENDOR_SEFAZ, pasta.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(saida[1]);
        FILE* f = ::fdopen(saida[0], "r");
        char linha[512] = {};
        if (f && std::fgets(linha, sizeof linha, f)) primeira = linha;
        if (f) std::fclose(f);
    }
    ~Autoridade() {
        ::kill(pid, SIGTERM);
        int st = 0;
        ::waitpid(pid, &st, 0);
    }
    pid_t pid = -1;
    std::string primeira;
};

int Porta(const std::string& url) {
    const size_t p = url.rfind(':');
    return p == std::string::npos ? 0 : std::atoi(url.c_str() + p + 1);
}

bool Atende(int porta) {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(porta));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(s);
    return ok;
}

TEST(SefazDemo, ReiniciadaAtendeNoMesmoEnderecoComOsMesmosCertificados) {
    testsupport::TempDir pasta, config;
    const std::string prefixo = "SEFAZ simulada em ";
    std::string url, ac, servicos;
    {
        Autoridade a(pasta.Path(), config.Path());
        ASSERT_EQ(a.primeira.rfind(prefixo + "https://127.0.0.1:", 0), 0u) << a.primeira;
        url = a.primeira.substr(prefixo.size());
        if (!url.empty() && url.back() == '\n') url.pop_back();
        ac = Le(pasta.File("sefaz-ac.pem"));
        servicos = Le(pasta.File("BrioNFeServicos.ini"));
        ASSERT_NE(ac.find("BEGIN CERTIFICATE"), std::string::npos);
        ASSERT_NE(servicos.find("NfeAutorizacao=" + url), std::string::npos) << servicos;
        EXPECT_TRUE(Atende(Porta(url)));
    }
    EXPECT_FALSE(Atende(Porta(url)));

    Autoridade b(pasta.Path(), config.Path());
    EXPECT_EQ(b.primeira, prefixo + url + "\n");
    EXPECT_EQ(Le(pasta.File("sefaz-ac.pem")), ac);
    EXPECT_EQ(Le(pasta.File("BrioNFeServicos.ini")), servicos);
    EXPECT_TRUE(Atende(Porta(url)));
}

}  // namespace
