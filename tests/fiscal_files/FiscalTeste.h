#pragma once
// The fixture of the fiscal-files tests: a fresh seed data base as the
// shared connection of company 1, and a temporary folder as the program's.
#include <gtest/gtest.h>

#include <string>

#include "core/uLibrary.h"
#include "platform/rtl/Files.h"
#include "tests/support/FbTestDb.h"
#include "tests/support/QtApp.h"
#include "tests/support/TempDir.h"

class FiscalTeste : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::QtApp();
        rtl::SetApplicationPath(pasta.Path());
        ConexaoGlobal = &base.Connection();
        IdEmpresa = 1;
    }
    // The month of sales of the fiscal files: November 2026 at the till.
    void MesDeVendas() {
        base.Connection().ExecuteDirect(
            rtl::ReadFileBytes(std::string(QUENDOR_SOURCE_DIR) + "/tests/fiscal_files/data/novembro_2026.sql"));
    }
    void TearDown() override {
        ConexaoGlobal = nullptr;
        rtl::SetApplicationPath("");
    }
    testsupport::TempDir pasta;
    testsupport::FbTestDb base;
};
