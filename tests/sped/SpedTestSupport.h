#pragma once
// A fresh folder per test, removed afterwards; a generation killed at many points.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "platform/rtl/Files.h"
#include "tests/support/ProcessoFilho.h"

class PastaTemporaria : public testing::Test {
protected:
    void SetUp() override {
        const testing::TestInfo* t = testing::UnitTest::GetInstance()->current_test_info();
        FPasta = std::filesystem::temp_directory_path() /
                 ("quendor_sped_" + std::string(t->test_suite_name()) + "_" + t->name() + "_" +
                  std::to_string(::getpid()));
        std::filesystem::remove_all(FPasta);
        std::filesystem::create_directories(FPasta);
    }
    void TearDown() override { std::filesystem::remove_all(FPasta); }
    std::string Pasta() const { return FPasta.string() + "/"; }
    std::string Caminho(const std::string& nome) const { return (FPasta / nome).string(); }

private:
    std::filesystem::path FPasta;
};

// The child test `Filho`, which writes the file `Final` into the folder it finds in the environment
// variable `Variavel` (`Pasta`), killed (SIGKILL) at 12 points over a large older file of the same
// name: each time the name holds the older file or the complete new one, never neither or a part,
// and the child's temporary folder (one of the test's own) is left empty.
inline void MortaEmQualquerPonto(const std::string& Filho, const char* Variavel, const std::string& Pasta,
                                 const std::string& Final) {
    const std::string antigo = "|0000|ANTIGO|\r\n" + std::string(size_t{3} << 20, 'V');
    const std::string temporaria = rtl::IncludeTrailingPathDelimiter(Pasta) + "tmp";
    ASSERT_TRUE(rtl::ForceDirectories(temporaria));
    const auto roda = [&](int ms) {
        rtl::WriteFileBytes(Final, antigo);
        return testsupport::RodaTesteFilhoMorto(Filho, {{Variavel, Pasta}, {"TMPDIR", temporaria}}, ms);
    };
    const auto inicio = std::chrono::steady_clock::now();
    ASSERT_EQ(roda(-1), 0);
    const int duracao = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - inicio).count());
    const std::string novo = rtl::ReadFileBytes(Final);
    ASSERT_GT(novo.size(), size_t{1} << 20);
    ASSERT_EQ(novo.rfind("|0000|", 0), 0u);
    int antigos = 0, novos = 0;
    for (int i = 1; i <= 12; ++i) {
        const int estado = roda(duracao * i / 12);
        const std::string ficou = rtl::ReadFileBytes(Final);
        EXPECT_TRUE(ficou == antigo || ficou == novo) << "morta aos " << duracao * i / 12 << " ms: " << ficou.size()
                                                      << " bytes";
        (ficou == antigo ? antigos : novos) += 1;
        EXPECT_TRUE(testsupport::MortoPorSIGKILL(estado) || estado == 0) << estado;
        EXPECT_TRUE(std::filesystem::is_empty(temporaria)) << "morta aos " << duracao * i / 12 << " ms";
    }
    std::printf("%s morta 12 vezes em %d ms: %d vezes o antigo, %d o novo\n", Filho.c_str(), duracao, antigos,
                novos);
}
