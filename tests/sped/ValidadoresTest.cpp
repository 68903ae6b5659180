/*
 * Pins the verdicts of the SPED field validators and the output of the zero-padding helper, one
 * sample per line, with near misses beside accepted values.
 */
#include <gtest/gtest.h>

#include "sped/BrioTXTUtils.h"

using namespace sped;

// The document rules themselves are the validator's; here what the writers add to them.
TEST(Validadores, PeloValidadorDeDocumentos) {
    // Being empty is judged per field: CNPJ and CPF let it pass, while UF, IE and CEP refuse it.
    EXPECT_TRUE(ValidarCNPJ(""));
    EXPECT_TRUE(ValidarCPF(""));
    EXPECT_FALSE(ValidarUF(""));
    EXPECT_TRUE(ValidarCNPJ("11.222.333/0001-81"));
    // Only the last check digit differs from the accepted number above, 82 for 81, so the refusal
    // must come from the check digits.
    EXPECT_FALSE(ValidarCNPJ("11222333000182"));
    EXPECT_TRUE(ValidarCPF("111.444.777-35"));
    EXPECT_FALSE(ValidarCPF("11144477736"));
    EXPECT_TRUE(ValidarUF("SP"));
    EXPECT_FALSE(ValidarUF("sp"));
    EXPECT_TRUE(ValidarIE("110.042.490.114", "SP"));
    EXPECT_TRUE(ValidarIE("ISENTO", "MG"));
    EXPECT_FALSE(ValidarIE("", "SP"));
    EXPECT_FALSE(ValidarIE("110042490114", "XX"));
    EXPECT_TRUE(ValidarCEP("01310-100", "SP"));
    EXPECT_FALSE(ValidarCEP("01310100", "RJ"));
    EXPECT_FALSE(ValidarCEP("", "SP"));
}

TEST(Validadores, Tabelas) {
    EXPECT_TRUE(ValidarCodMunicipio(5300108));
    EXPECT_TRUE(ValidarCodMunicipio(3550308));
    EXPECT_TRUE(ValidarCodMunicipio(1100015));
    EXPECT_TRUE(ValidarCodMunicipio(9999999));
    EXPECT_FALSE(ValidarCodMunicipio(3550309));
    EXPECT_FALSE(ValidarCodMunicipio(0));
    EXPECT_FALSE(ValidarCodMunicipio(-3550308));
    EXPECT_TRUE(ValidarCodGenero("00"));
    EXPECT_TRUE(ValidarCodGenero("99"));
    EXPECT_FALSE(ValidarCodGenero("7"));
    EXPECT_FALSE(ValidarCodGenero("A1"));
    EXPECT_TRUE(ValidarCodCons("06", "08"));
    EXPECT_FALSE(ValidarCodCons("28", "09"));
    EXPECT_TRUE(ValidarCodCons("29", "00"));
    EXPECT_TRUE(ValidarCodCons("29", "80"));
    EXPECT_TRUE(ValidarCodCons("29", "99"));
    // The second code is judged together with the first: "08" passes under "06" above and fails
    // under "29".
    EXPECT_FALSE(ValidarCodCons("29", "08"));
    EXPECT_FALSE(ValidarCodCons("29", "98"));
    EXPECT_FALSE(ValidarCodCons("55", "01"));
    EXPECT_EQ(PreencherZerosEsquerda("7", 2), "07");
    // The width is a minimum: a longer text comes back whole, never cut.
    EXPECT_EQ(PreencherZerosEsquerda("987", 2), "987");
    EXPECT_EQ(PreencherZerosEsquerda("", 3), "000");
}
