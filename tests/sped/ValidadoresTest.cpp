#include <gtest/gtest.h>

#include "sped/BrioTXTUtils.h"

using namespace sped;

TEST(Validadores, DocumentosFederais) {
    EXPECT_TRUE(ValidarCNPJ(""));
    EXPECT_TRUE(ValidarCNPJ("11222333000181"));
    EXPECT_TRUE(ValidarCNPJ("11.222.333/0001-81"));
    EXPECT_TRUE(ValidarCNPJ("33000167000101"));
    EXPECT_FALSE(ValidarCNPJ("11222333000182"));
    EXPECT_FALSE(ValidarCNPJ("00000000000000"));
    EXPECT_FALSE(ValidarCNPJ("1122233300018"));
    EXPECT_TRUE(ValidarCPF(""));
    EXPECT_TRUE(ValidarCPF("11144477735"));
    EXPECT_TRUE(ValidarCPF("111.444.777-35"));
    EXPECT_FALSE(ValidarCPF("11144477736"));
    EXPECT_FALSE(ValidarCPF("11111111111"));
    EXPECT_FALSE(ValidarCPF("1114447773A"));
}

TEST(Validadores, UFeCEP) {
    EXPECT_TRUE(ValidarUF("SP"));
    EXPECT_TRUE(ValidarUF("TO"));
    EXPECT_FALSE(ValidarUF(""));
    EXPECT_FALSE(ValidarUF("sp"));
    EXPECT_FALSE(ValidarUF("XX"));
    EXPECT_TRUE(ValidarCEP("01310100", "SP"));
    EXPECT_TRUE(ValidarCEP("01310-100", "SP"));
    EXPECT_TRUE(ValidarCEP("20040020", "RJ"));
    EXPECT_TRUE(ValidarCEP("70040010", "DF"));
    EXPECT_TRUE(ValidarCEP("74000000", "GO"));
    EXPECT_FALSE(ValidarCEP("01310100", "RJ"));
    EXPECT_FALSE(ValidarCEP("1310100", "SP"));
    EXPECT_FALSE(ValidarCEP("", "SP"));
}

TEST(Validadores, InscricaoEstadual) {
    const struct {
        const char* ie;
        const char* uf;
        bool valida;
    } casos[] = {
        {"110042490114", "SP", true},  {"110.042.490.114", "SP", true}, {"110042490115", "SP", false},
        {"P011004243002", "SP", true}, {"ISENTO", "SP", true},          {"isento", "MG", true},
        {"", "SP", false},             {"0623079040081", "MG", true},   {"0623079040082", "MG", false},
        {"0100482300112", "AC", true}, {"240000048", "AL", true},       {"030123459", "AP", true},
        {"100000306", "BA", true},     {"61234557", "BA", true},        {"1000003", "BA", false},
        {"060000015", "CE", true},     {"0730000100109", "DF", true},   {"999999990", "ES", true},
        {"109876547", "GO", true},     {"120000385", "MA", true},       {"00130000019", "MT", true},
        {"283456787", "MS", true},     {"159999995", "PA", true},       {"060000015", "PB", true},
        {"1234567850", "PR", true},    {"032141840", "PE", true},       {"18100100000049", "PE", true},
        {"012345679", "PI", false},    {"193016567", "PI", true},       {"99999993", "RJ", true},
        {"200400401", "RN", true},     {"2000400400", "RN", true},      {"2243658792", "RS", true},
        {"00000000625213", "RO", true}, {"240066281", "RR", true},      {"251040852", "SC", true},
        {"271234563", "SE", true},     {"29010227836", "TO", true},     {"110042490114", "XX", false},
    };
    for (const auto& c : casos) EXPECT_EQ(ValidarIE(c.ie, c.uf), c.valida) << c.uf << " " << c.ie;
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
    EXPECT_FALSE(ValidarCodCons("29", "08"));
    EXPECT_FALSE(ValidarCodCons("29", "98"));
    EXPECT_FALSE(ValidarCodCons("55", "01"));
    EXPECT_EQ(PreencherZerosEsquerda("7", 2), "07");
    EXPECT_EQ(PreencherZerosEsquerda("987", 2), "987");
    EXPECT_EQ(PreencherZerosEsquerda("", 3), "000");
}
