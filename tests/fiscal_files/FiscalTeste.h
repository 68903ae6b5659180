#pragma once
// The fixture of the fiscal-files tests: a fresh seed data base as the
// shared connection of company 1, and a temporary folder as the program's.
#include <gtest/gtest.h>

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
    void TearDown() override {
        ConexaoGlobal = nullptr;
        rtl::SetApplicationPath("");
    }
    testsupport::TempDir pasta;
    testsupport::FbTestDb base;
};
