#pragma once
// A fresh data base from db/ as the shared connection, and the fuel data module over it.
#include <gtest/gtest.h>

#include <memory>

#include "core/uLibrary.h"
#include "fuel/uDmPosto.h"
#include "tests/support/FbTestDb.h"

class PostoTeste : public ::testing::Test {
protected:
    void SetUp() override {
        ConexaoGlobal = &base.Connection();
        dm = std::make_unique<TDmPosto>();
    }
    void TearDown() override {
        dm.reset();
        ConexaoGlobal = nullptr;
    }
    testsupport::FbTestDb base;
    std::unique_ptr<TDmPosto> dm;
};
