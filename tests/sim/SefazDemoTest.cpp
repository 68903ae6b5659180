// The demo's simulated tax authority as its own program: started again, it answers at the same
// address with the same certificates, so a till that kept running reaches it.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/SefazPrograma.h"
#include "tests/support/TempDir.h"

namespace {

std::string Le(const std::string& arquivo) {
    std::ifstream f(arquivo, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

TEST(SefazDemo, ReiniciadaAtendeNoMesmoEnderecoComOsMesmosCertificados) {
    testsupport::TempDir pasta, config;
    const std::string prefixo = "SEFAZ simulada em ";
    std::string url, ac, servicos;
    int porta = 0;
    {
        testsupport::SefazPrograma a(QUENDOR_SEFAZ, pasta.Path(), config.Path());
        ASSERT_EQ(a.PrimeiraLinha().rfind(prefixo + "https://127.0.0.1:", 0), 0u) << a.PrimeiraLinha();
        url = a.Url();
        porta = a.Porta();
        ac = Le(pasta.File("sefaz-ac.pem"));
        servicos = Le(pasta.File("BrioNFeServicos.ini"));
        ASSERT_NE(ac.find("BEGIN CERTIFICATE"), std::string::npos);
        ASSERT_NE(servicos.find("NfeAutorizacao=" + url), std::string::npos) << servicos;
        EXPECT_TRUE(testsupport::AtendeNaPorta(porta));
    }
    EXPECT_FALSE(testsupport::AtendeNaPorta(porta));

    testsupport::SefazPrograma b(QUENDOR_SEFAZ, pasta.Path(), config.Path());
    EXPECT_EQ(b.PrimeiraLinha(), prefixo + url + "\n");
    EXPECT_EQ(Le(pasta.File("sefaz-ac.pem")), ac);
    EXPECT_EQ(Le(pasta.File("BrioNFeServicos.ini")), servicos);
    EXPECT_TRUE(testsupport::AtendeNaPorta(b.Porta()));
}

}  // namespace
