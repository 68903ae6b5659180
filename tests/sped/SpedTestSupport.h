#pragma once
// A fresh folder per test, removed afterwards; a generation killed at many points.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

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
// variable `Variavel` (`Pasta`), killed (SIGKILL) over a large older file of the same name while
// its temporary file stands, at points through its writing and at its rename: each time the name
// holds the older file whole and the child's temporary folder (one of the test's own) is left
// empty; a generation not killed leaves the complete new one.
inline void MortaEmQualquerPonto(const std::string& Filho, const char* Variavel, const std::string& Pasta,
                                 const std::string& Final) {
    const std::string antigo = "|0000|ANTIGO|\r\n" + std::string(size_t{3} << 20, 'V');
    const std::string temporaria = rtl::IncludeTrailingPathDelimiter(Pasta) + "tmp";
    ASSERT_TRUE(rtl::ForceDirectories(temporaria));
    const std::vector<std::pair<std::string, std::string>> ambiente = {{Variavel, Pasta}, {"TMPDIR", temporaria}};
    const auto prepara = [&] { rtl::WriteFileBytes(Final, antigo); };
    prepara();
    ASSERT_EQ(testsupport::RodaTesteFilho(Filho, ambiente), 0);
    const std::string novo = rtl::ReadFileBytes(Final);
    ASSERT_GT(novo.size(), size_t{1} << 20);
    ASSERT_EQ(novo.rfind("|0000|", 0), 0u);
    int mortes = 0;
    testsupport::MataNaJanelaDoTemporario(
        Filho, ambiente, Final + ".parcial", Final, novo.size(), 8, prepara, [&](const std::string& onde) {
            const std::string ficou = rtl::ReadFileBytes(Final);
            EXPECT_TRUE(ficou == antigo) << "morta " << onde << ": " << ficou.size() << " bytes";
            EXPECT_TRUE(std::filesystem::is_empty(temporaria)) << "morta " << onde;
            ++mortes;
        });
    EXPECT_EQ(mortes, 9);
}
