#pragma once
// A fresh folder per test, removed afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>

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
