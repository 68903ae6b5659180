// The Sintegra file: a golden file, the independent checker, the field table
// of the oracle folder, field forms, the 90 totals and the failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BrioSintegraTestSupport.h"
#include "platform/rtl/DecimalText.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"
#include "sped/BrioSintegra.h"
#include "tests/support/ProcessoFilho.h"

using namespace sintegra_teste;

namespace {

// Days fall in March 2024, the period that PreencheCabecalho puts in register 10.
rtl::TDateTime Dia(int d) { return rtl::EncodeDate(2024, 3, d); }

std::string Brancos(int n) { return std::string(static_cast<size_t>(n), ' '); }

// What PreencheCabecalho must turn into, in the bytes of the file: the CNPJ and the inscription
// without punctuation, texts padded with blanks on the right, and each accented letter as one
// CP1252 byte. The widths are 2+14+14+35+30+2+10+8+8+1+1+1 = 126.
const std::string Linha10 =
    "10"
    "12345678000195"
    "123456789110  "
    "Posto S\xE3o Jo\xE3o Ltda                "
    "Ribeir\xE3o Preto                "
    "SP"
    "1633334444"
    "20240301"
    "20240331"
    "3"
    "3"
    "1";

// The house number "1.234" loses its point and is zero-filled to five digits, and the telephone is
// zero-filled to twelve. The widths are 2+34+5+22+15+8+28+12 = 126.
const std::string Linha11 =
    "11"
    "Rua das Flores                    "
    "01234"
    "Sala 2                "
    "Centro         "
    "14010000"
    "Maria Souza                 "
    "001633334444";

// The start of every 90 line of the files below.
const std::string Inicio90 = "90" "12345678000195" "123456789110  ";

// A 60M master whose printer number is the same in each call. Analitico uses that number too, so a
// master and a 60A made for the same day belong together without further setup. Tests that need a
// second printer overwrite NumSerie afterwards.
std::unique_ptr<TRegistro60M> Mestre(int dia, int crz, double venda, double gt, int cooIni, int cooFim) {
    auto m = std::make_unique<TRegistro60M>();
    m->Emissao = Dia(dia);
    m->NumSerie = "BE091010100011223344";
    m->NumOrdem = 1;
    m->ModeloDoc = "2D";
    m->CooInicial = cooIni;
    m->CooFinal = cooFim;
    m->CRZ = crz;
    m->CRO = 2;
    m->VendaBruta = venda;
    m->ValorGT = gt;
    return m;
}

// The rate is a text, because it can be a letter code as well as a number: "I" is written as "I
// " and "18,00" as "1800". The day and the printer number are what tie this record to its 60M.
std::unique_ptr<TRegistro60A> Analitico(int dia, const std::string& st, double valor) {
    auto a = std::make_unique<TRegistro60A>();
    a->Emissao = Dia(dia);
    a->NumSerie = "BE091010100011223344";
    a->StAliquota = st;
    a->Valor = valor;
    return a;
}

// Registers 10, 11, 50, 54, 60M, 60A, 61 and 75 of a small station.
void PreencheMovimento(TBrioSintegra& s) {
    // The header has to come first: the 75 records below copy their period from Registro10().
    PreencheCabecalho(s);

    auto n = std::make_unique<TRegistro50>();
    n->CPFCNPJ = "98.765.432/0001-10";
    n->Inscricao = "ISENTO";
    n->DataDocumento = Dia(5);
    n->UF = "MG";
    n->Modelo = "55";
    n->Serie = "1";
    // Seven digits for a column of six. The file shows the last six, 234567, here and in the items
    // and the 61 record that use the same number.
    n->Numero = "1234567";
    n->Cfop = "5.102";
    n->EmissorDocumento = "P";
    n->ValorContabil = 1500.5;
    n->BasedeCalculo = 1500.5;
    n->Icms = 270.09;
    // Negative on purpose: the column has no place for a sign, so the file shows the digits of
    // 12.50 as 0000000001250.
    n->Outras = -12.5;
    n->Aliquota = 18;
    n->Situacao = "N";
    s.Registros50().Add(std::move(n));

    auto i1 = std::make_unique<TRegistro54>();
    i1->CPFCNPJ = "98.765.432/0001-10";
    i1->Modelo = "55";
    i1->Serie = "1";
    i1->Numero = "1234567";
    i1->CFOP = "5102";
    i1->CST = "000";
    i1->NumeroItem = 1;
    i1->Codigo = "7891234567895";
    // Quantities have three implied decimals and amounts two: 10.5 becomes 00000010500, while
    // 1500.5 becomes 000000150050.
    i1->Quantidade = 10.5;
    i1->Valor = 1500.5;
    i1->BasedeCalculo = 1500.5;
    i1->Aliquota = 18;
    s.Registros54().Add(std::move(i1));
    auto i2 = std::make_unique<TRegistro54>();
    i2->CPFCNPJ = "98.765.432/0001-10";
    i2->Modelo = "55";
    i2->Serie = "1";
    i2->Numero = "1234567";
    i2->CFOP = "5102";
    i2->CST = "060";
    i2->NumeroItem = 2;
    i2->Codigo = "GASOLINA C";
    i2->Quantidade = 20.123;
    i2->Valor = 119.9;
    s.Registros54().Add(std::move(i2));

    // Added out of order: the file is sorted by day, then CRZ.
    s.Registros60M().Add(Mestre(5, 45, 12345.67, 987654.32, 100, 250));
    // Day 4 is added after day 5 but leads the 60 block of the expected file. Tests that index
    // Registros60M() before generating rely on the order of adding, in which index 0 is the master
    // of day 5.
    s.Registros60M().Add(Mestre(4, 44, 100, 975308.65, 50, 99));
    s.Registros60A().Add(Analitico(5, "18,00", 1000));
    s.Registros60A().Add(Analitico(4, "I", 100));
    s.Registros60A().Add(Analitico(5, "F", 2345.67));

    auto r61 = std::make_unique<TRegistro61>();
    // The 61 record leaves its remaining fields at their defaults, so the expected line also shows
    // the forms of unset values: blanks for the two texts after the type, zeros for amounts. The
    // model "2" is zero-filled to "02".
    r61->Emissao = Dia(10);
    r61->Modelo = "2";
    r61->Serie = "D";
    r61->NumOrdemInicial = 1;
    r61->NumOrdemFinal = 1234567;
    r61->Valor = 50;
    r61->BaseDeCalculo = 50;
    r61->ValorIcms = 9;
    r61->Aliquota = 18;
    s.Registros61().Add(std::move(r61));

    auto p1 = std::make_unique<TRegistro75>();
    p1->DataInicial = s.Registro10().DataInicial;
    p1->DataFinal = s.Registro10().DataFinal;
    p1->Codigo = "GASOLINA C";
    p1->NCM = "27101259";
    p1->Descricao = "Gasolina Comum";
    p1->Unidade = "LT";
    p1->AliquotaICMS = 25;
    s.Registros75().Add(std::move(p1));
    auto p2 = std::make_unique<TRegistro75>();
    p2->DataInicial = s.Registro10().DataInicial;
    p2->DataFinal = s.Registro10().DataFinal;
    p2->Codigo = "7891234567895";
    p2->NCM = "22021000";
    // The outer blanks are there to be trimmed: the description starts at the first letter and is
    // padded on the right, 20 characters and 33 blanks for a column of 53.
    p2->Descricao = "  Refrigerante Cola 2L  ";
    p2->Unidade = "UN";
    p2->AliquotaICMS = 18;
    p2->Reducao = 33.33;
    s.Registros75().Add(std::move(p2));
    // The code is already in the list, so this record does not enter it: the list counts two
    // records afterwards, and the file keeps the description given first.
    auto repetido = std::make_unique<TRegistro75>();
    repetido->Codigo = "GASOLINA C";
    repetido->Descricao = "Outra descricao";
    s.Registros75().Add(std::move(repetido));
}

// Built from Linha10, Linha11 and Inicio90, which must stay above it in this file: namespace
// constants of one source file are initialised in the order they are written. The text holds 15
// lines. The 90 totals count lines, not records of one kind: 60 has 5, for two 60M and three 60A.
// The 99 total takes in registers 10 and 11 and both 90 lines, 2+1+2+5+1+2+2 = 15, and the last
// character is the number of 90 lines.
const std::string ArquivoEsperado =
    Linha10 + "\r\n" + Linha11 + "\r\n" +
    // 50
    "50" "98765432000110" "ISENTO        " "20240305" "MG" "55" "1  " "234567" "5102" "P"
    "0000000150050" "0000000150050" "0000000027009" "0000000000000" "0000000001250" "1800" "N" "\r\n"
    // 54, item 1 and item 2
    "54" "98765432000110" "55" "1  " "234567" "5102" "000" "001" "7891234567895 "
    "00000010500" "000000150050" "000000000000" "000000150050" "000000000000" "000000000000" "1800" "\r\n"
    "54" "98765432000110" "55" "1  " "234567" "5102" "060" "002" "GASOLINA C    "
    "00000020123" "000000011990" "000000000000" "000000000000" "000000000000" "000000000000" "0000" "\r\n"
    // 60M of the 4th with its 60A, then the 5th with its two
    "60M" "20240304" "BE091010100011223344" "001" "2D" "000050" "000099" "000044" "002"
    "0000000000010000" "0000000097530865" + Brancos(37) + "\r\n" +
    "60A" "20240304" "BE091010100011223344" "I   " "000000010000" + Brancos(79) + "\r\n" +
    "60M" "20240305" "BE091010100011223344" "001" "2D" "000100" "000250" "000045" "002"
    "0000000001234567" "0000000098765432" + Brancos(37) + "\r\n" +
    "60A" "20240305" "BE091010100011223344" "1800" "000000100000" + Brancos(79) + "\r\n" +
    "60A" "20240305" "BE091010100011223344" "F   " "000000234567" + Brancos(79) + "\r\n" +
    // 61
    "61" + Brancos(28) + "20240310" "02" "D  " "  " "000001" "234567" "0000000005000" "0000000005000"
    "000000000900" "0000000000000" "0000000000000" "1800" " " "\r\n"
    // 75, sorted by code
    "75" "20240301" "20240331" "7891234567895 " "22021000" "Refrigerante Cola 2L" + Brancos(33) +
    "UN    " "00000" "1800" "03333" "0000000000000" "\r\n"
    "75" "20240301" "20240331" "GASOLINA C    " "27101259" "Gasolina Comum" + Brancos(39) +
    "LT    " "00000" "2500" "00000" "0000000000000" "\r\n" +
    // 90: totals, then the grand total
    Inicio90 + "50" "00000001" "54" "00000002" "60" "00000005" "61" "00000001" "75" "00000002" +
    Brancos(45) + "2" "\r\n" +
    Inicio90 + "99" "00000015" + Brancos(85) + "2" "\r\n";

// Gives each test a new folder, a new generator and a file name inside that folder. GoogleTest
// builds a fixture object per test, so no records or files pass from one test to the next. Within
// a test the generator S is reused, and its lists start the next generation empty because
// GeraArquivo clears them.
class SintegraArquivo : public ::testing::Test {
protected:
    // Must be declared before Nome, whose initialiser asks it for a path: members are built in the
    // order of declaration. It is also destroyed after S, so the folder goes when the generator is
    // already gone.
    PastaTemporaria Pasta;
    TBrioSintegra S;
    std::string Nome = Pasta.Caminho("SINTEGRA.TXT");

    void SetUp() override { S.FileName = Nome; }

    // Generates, then reads the file back from disk, so the tests see what was really written.
    // Index 0 is register 10, index 1 register 11, the records start at index 2, and the last line
    // is the grand total.
    std::vector<std::string> Gera() {
        S.GeraArquivo();
        return Linhas(LeBytes(Nome));
    }
    void EsperaVerificadorOk() {
        std::string saida;
        EXPECT_EQ(RodaVerificador(Nome, saida), 0) << saida;
        // The status alone is not enough. RodaVerificador merges the error stream into the output,
        // so a warning printed by a checker that still ends with 0 fails here.
        EXPECT_EQ(saida, "OK\n");
    }
    // The message of the exception raised by GeraArquivo.
    std::string ErroDeGeracao() {
        try {
            S.GeraArquivo();
        } catch (const rtl::Exception& e) {
            return e.Message();
        }
        // A text no expected message equals, so a generation that wrongly succeeds fails the
        // comparison. Exceptions of other types are not caught and end the test with an error.
        return "(nenhum erro)";
    }
};

TEST_F(SintegraArquivo, GoldenFileByteForByte) {
    PreencheMovimento(S);
    S.GeraArquivo();
    const std::string bytes = LeBytes(Nome);
    EXPECT_EQ(bytes, ArquivoEsperado);
    // The 126 excludes the CR LF, which Linhas has taken off. It is a count of bytes, which equals
    // the count of characters because CP1252 has one byte for each.
    for (const auto& l : Linhas(bytes)) EXPECT_EQ(l.size(), 126u) << l;
    EsperaVerificadorOk();
    // Nothing but the final file stays in the folder.
    EXPECT_EQ(Pasta.Arquivos(), std::vector<std::string>{"SINTEGRA.TXT"});
}

TEST_F(SintegraArquivo, GoldenFileFieldsSitWhereTheOracleTableSays) {
    PreencheMovimento(S);
    const auto linhas = Gera();
    ASSERT_EQ(linhas.size(), 15u);
    // The two 90 lines at the end are left out of the table check. The subtraction cannot wrap
    // below zero, since the assertion above has fixed the size at 15.
    for (size_t i = 0; i < linhas.size() - 2; ++i) {
        const auto c = CamposPelaTabela(linhas[i]);
        ASSERT_FALSE(c.Elemento.empty()) << linhas[i];
        EXPECT_EQ(c.Soma, 126) << c.Elemento;
    }
    // Not const, because Campos is read with operator[]. A name the table does not have gives an
    // empty text, which fails against the expected value instead of crashing.
    auto c = CamposPelaTabela(linhas[0]);
    EXPECT_EQ(c.Campos["CNPJ"], "12345678000195");
    EXPECT_EQ(c.Campos["IE"], "123456789110  ");
    EXPECT_EQ(c.Campos["NOME_CONTRIBUINTE"], "Posto S\xE3o Jo\xE3o Ltda                ");
    EXPECT_EQ(c.Campos["MUNICIPIO"], "Ribeir\xE3o Preto                ");
    EXPECT_EQ(c.Campos["FAX"], "1633334444");
    EXPECT_EQ(c.Campos["DT_FIM"], "20240331");
    // The key has to be spelled as the table file spells it, so correcting the letters here would
    // look up a field that does not exist.
    EXPECT_EQ(c.Campos["COGIGO_FINALIDADE"], "1");
    c = CamposPelaTabela(linhas[1]);
    EXPECT_EQ(c.Campos["NUMERO"], "01234");
    EXPECT_EQ(c.Campos["CEP"], "14010000");
    EXPECT_EQ(c.Campos["TELEFONE"], "001633334444");
    // Indexes in the golden file: 2 is the 50, 3 and 4 the items, 5 and 7 the masters, 6, 8 and 9
    // their 60A lines, 10 the 61, 11 and 12 the products, 13 and 14 the 90 lines.
    c = CamposPelaTabela(linhas[2]);
    EXPECT_EQ(c.Campos["NUM_DOC"], "234567");
    EXPECT_EQ(c.Campos["VL_ICMS"], "0000000027009");
    EXPECT_EQ(c.Campos["OUTRAS"], "0000000001250");
    EXPECT_EQ(c.Campos["ALIQUOTA"], "1800");
    EXPECT_EQ(c.Campos["SITUACAO"], "N");
    c = CamposPelaTabela(linhas[4]);
    EXPECT_EQ(c.Campos["NUMERO_ITEM"], "002");
    EXPECT_EQ(c.Campos["CODIGO_PRODUTO"], "GASOLINA C    ");
    EXPECT_EQ(c.Campos["QUANTIDADE"], "00000020123");
    EXPECT_EQ(c.Campos["VL_PRODUTO"], "000000011990");
    c = CamposPelaTabela(linhas[5]);
    EXPECT_EQ(c.Elemento, "Z60M");
    EXPECT_EQ(c.Campos["NUMERO_CONTADOR_REDUCAO_Z"], "000044");
    EXPECT_EQ(c.Campos["VL_TOTAL_GERAL"], "0000000097530865");
    c = CamposPelaTabela(linhas[8]);
    EXPECT_EQ(c.Elemento, "Z60A");
    EXPECT_EQ(c.Campos["ALIQUOTA"], "1800");
    EXPECT_EQ(c.Campos["VL_TOTAL"], "000000100000");
    // The row must be Z61 and not Z61R. Both start with "61", and CamposPelaTabela tells them
    // apart by the third character, here a blank.
    c = CamposPelaTabela(linhas[10]);
    EXPECT_EQ(c.Elemento, "Z61");
    EXPECT_EQ(c.Campos["NUM_FINAL"], "234567");
    EXPECT_EQ(c.Campos["VL_ICMS"], "000000000900");
    c = CamposPelaTabela(linhas[11]);
    EXPECT_EQ(c.Campos["DESCRICAO"], "Refrigerante Cola 2L" + Brancos(33));
    EXPECT_EQ(c.Campos["REDUCAO_BASE_ICMS"], "03333");
    EXPECT_EQ(c.Campos["ALIQUOTA_ICMS"], "1800");
}

TEST_F(SintegraArquivo, ListsAreEmptyAfterwardsAndTheHeaderStays) {
    PreencheMovimento(S);
    S.GeraArquivo();
    EXPECT_EQ(S.Registros50().Count(), 0);
    EXPECT_EQ(S.Registros54().Count(), 0);
    EXPECT_EQ(S.Registros60M().Count(), 0);
    EXPECT_EQ(S.Registros60A().Count(), 0);
    EXPECT_EQ(S.Registros61().Count(), 0);
    EXPECT_EQ(S.Registros75().Count(), 0);
    // The generator hands back the text as it was given, in UTF-8. The change to CP1252 shows in
    // the file and does not alter the stored header.
    EXPECT_EQ(S.Registro10().RazaoSocial, "Posto São João Ltda");
    EXPECT_EQ(S.Registro11().Responsavel, "Maria Souza");
    // A second file starts from the empty lists with the same header.
    const auto linhas = Gera();
    // Registers 10 and 11 and the grand total, since no list has anything left to write.
    ASSERT_EQ(linhas.size(), 3u);
    EXPECT_EQ(linhas[0], Linha10);
}

TEST_F(SintegraArquivo, EmptyListsGiveThreeLines) {
    PreencheCabecalho(S);
    const auto linhas = Gera();
    ASSERT_EQ(linhas.size(), 3u);
    EXPECT_EQ(linhas[0], Linha10);
    EXPECT_EQ(linhas[1], Linha11);
    // With no records there are no totals by type, so a single 90 line remains. It counts itself:
    // registers 10 and 11 plus this line give 3, and the closing "1" is the number of 90 lines.
    EXPECT_EQ(linhas[2], Inicio90 + "99" "00000003" + Brancos(85) + "1");
    EsperaVerificadorOk();
}

TEST_F(SintegraArquivo, NoInboundMovementAlone) {
    PreencheCabecalho(S);
    // The option alone produces a line, with no record added to a list. Five lines follow: 10, 11,
    // 88SME, the total of type 88 and the grand total.
    S.Informa88SME = true;
    const auto linhas = Gera();
    ASSERT_EQ(linhas.size(), 5u);
    // The widths are 5 for the type, 14 for the CNPJ, 34 for the sentence and 73 blanks, 126
    // together. The CNPJ is the one of register 10.
    EXPECT_EQ(linhas[2], "88SME" "12345678000195" "Sem Movimento de Entradas         " + Brancos(73));
    EXPECT_EQ(linhas[3], Inicio90 + "88" "00000001" + Brancos(85) + "2");
    EXPECT_EQ(linhas[4], Inicio90 + "99" "00000005" + Brancos(85) + "2");
    EsperaVerificadorOk();
}

TEST_F(SintegraArquivo, NoOutboundMovementIsOneBytePerCharacter) {
    PreencheCabecalho(S);
    S.Informa88SMS = true;
    const auto linhas = Gera();
    ASSERT_EQ(linhas.size(), 5u);
    // The literal is cut after \xED because a hexadecimal escape takes in all the hex digits that
    // follow, and the "da" of the word would be read as part of it. The other split literals with
    // an accent in these tests have the same reason.
    EXPECT_EQ(linhas[2], "88SMS" "12345678000195" "Sem Movimento de Sa\xED" "das           " + Brancos(73));
    EXPECT_EQ(linhas[2].size(), 126u);
    EsperaVerificadorOk();
}

// A record field by its positions (1-based, inclusive) in its line.
struct CasoCampo {
    const char* Descricao;
    // Runs on a generator that already has its header and file name, and changes or adds what the
    // case is about.
    std::function<void(TBrioSintegra&)> Preenche;
    int Linha;  // index of the line in the file
    int De, Ate;
    std::string Esperado;
};

// An item with its number and code and the rest at defaults, so a case sets just the field it
// looks at. The note fields are unset too, which makes two such items belong to the same empty
// note.
std::unique_ptr<TRegistro54> Item(int numero, const std::string& codigo) {
    auto r = std::make_unique<TRegistro54>();
    r->NumeroItem = numero;
    r->Codigo = codigo;
    return r;
}

// Each case checks one stretch of one line. A Linha of 0 looks at register 10; a Linha of 2 looks
// at the first record after the header, which is why most cases add a single record.
TEST_F(SintegraArquivo, FieldForms) {
    const std::vector<CasoCampo> casos = {
        {"negative amount: digits of its absolute value",
         [](TBrioSintegra& s) { auto r = std::make_unique<TRegistro50>(); r->ValorContabil = -1234.56;
             s.Registros50().Add(std::move(r)); }, 2, 57, 69, "0000000123456"},
        {"zero amount: zeros of the width",
         [](TBrioSintegra& s) { s.Registros50().Add(std::make_unique<TRegistro50>()); }, 2, 70, 82,
         "0000000000000"},
        {"halves round away from zero",
         [](TBrioSintegra& s) { auto r = std::make_unique<TRegistro50>(); r->Icms = 0.125; r->Outras = -0.125;
             // 0.125 has an exact binary form, so it is a true half at two decimals: 12.5
             // hundredths go up to 13. The negative value gives the same digits, which shows the
             // rounding goes away from zero and not upwards. The zeros between the two are the
             // field left unset.
             s.Registros50().Add(std::move(r)); }, 2, 83, 121, "0000000000013" "0000000000000" "0000000000013"},
        {"three decimals", [](TBrioSintegra& s) { auto r = Item(1, "X"); r->Quantidade = 0.5;
             s.Registros54().Add(std::move(r)); }, 2, 52, 62, "00000000500"},
        {"54 amounts, zeros among them, each at its width",
         [](TBrioSintegra& s) { auto r = Item(1, "X"); r->Quantidade = 1.5; r->Valor = 0; r->ValorDescontoDespesa = 2.25;
             // From position 52 the item holds the quantity in 11 digits, five amounts of 12 and
             // the rate in 4: 11+60+4 = 75, which ends at 126. Zeros stand between filled amounts
             // so that a shifted column would show.
             r->BasedeCalculo = 0; r->BaseST = 123456.78; r->ValorIpi = 0.01; r->Aliquota = 7;
             s.Registros54().Add(std::move(r)); }, 2, 52, 126,
         "00000001500" "000000000000" "000000000225" "000000000000" "000012345678" "000000000001" "0700"},
        {"54 amounts of six digits and of seven",
         [](TBrioSintegra& s) { auto r = Item(1, "X"); r->Quantidade = 999.999; r->Valor = 9999.99;
             // 9999.99 gives six digits and 10000 gives seven, the two sides of a change of
             // length: 000000999999 and 000001000000.
             r->ValorDescontoDespesa = 10000; r->BasedeCalculo = 123.45; s.Registros54().Add(std::move(r)); }, 2, 52, 98,
         "00000999999" "000000999999" "000001000000" "000000012345"},
        {"date never set", [](TBrioSintegra& s) { s.Registros50().Add(std::make_unique<TRegistro50>()); }, 2,
         31, 38, "18991230"},
        {"date with a time of day",
         [](TBrioSintegra& s) { auto r = std::make_unique<TRegistro50>(); r->DataDocumento = Dia(7) + 0.75;
             // A TDateTime counts days, with the time as the fraction, so 0.75 is 18:00. The file
             // takes the day and drops the fraction. The unset date of the case before is day
             // zero, 30 December 1899.
             s.Registros50().Add(std::move(r)); }, 2, 31, 38, "20240307"},
        {"CPF gets three leading zeros",
         [](TBrioSintegra& s) { auto r = std::make_unique<TRegistro50>(); r->CPFCNPJ = "123.456.789-09";
             // Eleven digits remain once the punctuation is gone, and the column has 14, so three
             // zeros go in front.
             s.Registros50().Add(std::move(r)); }, 2, 3, 16, "00012345678909"},
        {"document number keeps its last six digits",
         [](TBrioSintegra& s) { auto r = std::make_unique<TRegistro50>(); r->Numero = "987654321";
             // Numbers are cut on the left and texts on the right: 987654321 keeps 654321, while
             // the long product code further down keeps its first 14 characters.
             s.Registros50().Add(std::move(r)); }, 2, 46, 51, "654321"},
        {"short document number is zero-filled",
         [](TBrioSintegra& s) { auto r = std::make_unique<TRegistro50>(); r->Numero = "42";
             s.Registros50().Add(std::move(r)); }, 2, 46, 51, "000042"},
        {"item above 990 has no product code",
         [](TBrioSintegra& s) { s.Registros54().Add(Item(991, "7891234567895")); }, 2, 35, 51,
         "991" + Brancos(14)},
        {"item 990 keeps its product code",
         [](TBrioSintegra& s) { s.Registros54().Add(Item(990, "7891234567895")); }, 2, 35, 51,
         "990" "7891234567895 "},
        {"long product code is cut",
         [](TBrioSintegra& s) { s.Registros54().Add(Item(1, "ABCDEFGHIJKLMNOPQ")); }, 2, 38, 51,
         "ABCDEFGHIJKLMN"},
        {"description of 60 characters keeps its first 53",
         [](TBrioSintegra& s) { auto r = std::make_unique<TRegistro75>();
             // Fifty letters a and ten more make 60 characters. The column of 53 takes the fifty
             // and "bcd".
             r->Descricao = std::string(50, 'a') + "bcdefghijk"; s.Registros75().Add(std::move(r)); }, 2, 41, 93,
         std::string(50, 'a') + "bcd"},
        {"accented description counts characters",
         [](TBrioSintegra& s) { auto r = std::make_unique<TRegistro75>(); r->Descricao = "Pão de açúcar";
             // The text has 13 characters but 16 bytes in UTF-8, as three of its letters take two
             // bytes. Padding counted in bytes would add 37 blanks; the right count is 53-13 = 40.
             s.Registros75().Add(std::move(r)); }, 2, 41, 93, "P\xE3o de a\xE7\xFA" "car" + Brancos(40)},
        {"long telephone of register 10 is cut",
         [](TBrioSintegra& s) { s.Registro10().Telefone = "(016) 3333-44445"; }, 0, 98, 107, "0163333444"},
        {"state registration loses punctuation and blanks",
         [](TBrioSintegra& s) { s.Registro10().Inscricao = " 123.456/78-9 "; }, 0, 17, 30, "123456789     "},
        {"61 order number keeps its last six digits",
         [](TBrioSintegra& s) { auto r = std::make_unique<TRegistro61>(); r->NumOrdemInicial = 7;
             // Positions 46 to 57 hold both order numbers, six digits each: 7 becomes 000007 and
             // 12345678 becomes 345678.
             r->NumOrdemFinal = 12345678; s.Registros61().Add(std::move(r)); }, 2, 46, 57, "000007345678"},
        {"76 revenue type is its position plus one",
         [](TBrioSintegra& s) { auto r = std::make_unique<TRegistro76>(); r->TipoReceita = trRessarcimento;
             // The enumeration starts at zero while the file counts from one, so trRessarcimento
             // is written as "3". Reordering the enumeration would change the file.
             s.Registros76().Add(std::move(r)); }, 2, 51, 51, "3"},
        {"60R month is zero-filled", [](TBrioSintegra& s) { auto r = std::make_unique<TRegistro60R>();
             // The month and year come as one text. Five characters, "32024", are filled to six
             // with a zero, giving 032024.
             r->MesAno = "32024"; r->Aliquota = "17,00"; s.Registros60R().Add(std::move(r)); }, 2, 1, 9,
         "60R032024"},
        {"60R rate loses its comma", [](TBrioSintegra& s) { auto r = std::make_unique<TRegistro60R>();
             r->Aliquota = "17,00"; s.Registros60R().Add(std::move(r)); }, 2, 69, 72, "1700"},
        // The item and note lines are built field after field: their forms on odd values.
        {"54 CNPJ with an accent counts characters",
         [](TBrioSintegra& s) { auto r = Item(1, "X"); r->CPFCNPJ = "Ç1.2"; s.Registros54().Add(std::move(r)); },
         2, 3, 16, "00000000000" "\xC7" "12"},
        {"54 accented document number keeps its last six characters",
         [](TBrioSintegra& s) { auto r = Item(1, "X"); r->Numero = "NºA12345"; s.Registros54().Add(std::move(r)); },
         2, 22, 27, "A12345"},
        {"54 short accented document number is zero-filled",
         [](TBrioSintegra& s) { auto r = Item(1, "X"); r->Numero = "Nº1"; s.Registros54().Add(std::move(r)); },
         2, 22, 27, "000N\xBA" "1"},
        {"54 CFOP loses its point, accented or not",
         [](TBrioSintegra& s) { auto r = Item(1, "X"); r->CFOP = "5.102"; s.Registros54().Add(std::move(r));
             // Linha 2 looks at the first of the two items, so the accented one beside it must not
             // disturb the plain one. The next case looks at an accented CFOP itself.
             r = Item(2, "X"); r->CFOP = "Ç.1"; s.Registros54().Add(std::move(r)); }, 2, 28, 31, "5102"},
        {"54 accented CFOP", [](TBrioSintegra& s) { auto r = Item(2, "X"); r->CFOP = "Ç.1/0";
             // The point and the slash go and three characters stay, so the column of four is
             // filled with a blank on the right and not with a zero.
             s.Registros54().Add(std::move(r)); }, 2, 28, 31, "\xC7" "10 "},
        {"54 item of four digits keeps its first three",
         [](TBrioSintegra& s) { s.Registros54().Add(Item(1234, "X")); }, 2, 35, 51, "123" + Brancos(14)},
        {"54 negative item", [](TBrioSintegra& s) { s.Registros54().Add(Item(-5, "X")); }, 2, 35, 37, "0-5"},
        {"54 quantity half of the last place goes up",
         [](TBrioSintegra& s) { auto r = Item(1, "X"); r->Quantidade = 1.0625; s.Registros54().Add(std::move(r)); },
         2, 52, 62, "00000001063"},
        {"54 amount of twelve digits",
         [](TBrioSintegra& s) { auto r = Item(1, "X"); r->Valor = -9999999999.99; s.Registros54().Add(std::move(r)); },
         2, 63, 74, "999999999999"},
        {"50 inscription with an accent loses its punctuation",
         [](TBrioSintegra& s) { auto r = std::make_unique<TRegistro50>(); r->Inscricao = "Ç-12.345 678.901.234";
             // Punctuation and the blank inside go, which leaves the accented letter and 14
             // digits, 15 characters in all. The column has 14, so the last digit is cut.
             s.Registros50().Add(std::move(r)); }, 2, 17, 30, "\xC7" "1234567890123"},
        {"50 rate half of the last place goes up", [](TBrioSintegra& s) {
             // 17.125 is exact in binary, a true half at two decimals, and becomes 17.13. The rate
             // has four digits without a point.
             auto r = std::make_unique<TRegistro50>(); r->Aliquota = 17.125; s.Registros50().Add(std::move(r)); },
         2, 122, 125, "1713"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.Descricao);
        // A generator per case, so records and header changes of one case do not reach the next.
        // The cases share the file name, and each generation replaces the file of the one before.
        TBrioSintegra s;
        PreencheCabecalho(s);
        s.FileName = Nome;
        caso.Preenche(s);
        s.GeraArquivo();
        const auto linhas = Linhas(LeBytes(Nome));
        // An assertion, not an expectation: the index below would read outside the vector if the
        // record had not been written.
        ASSERT_LT(static_cast<size_t>(caso.Linha), linhas.size());
        const std::string& l = linhas[static_cast<size_t>(caso.Linha)];
        EXPECT_EQ(l.size(), 126u);
        // Turns positions counted from 1, both ends included, into a start and a length: 57 to 69
        // becomes substr(56, 13).
        EXPECT_EQ(l.substr(static_cast<size_t>(caso.De - 1), static_cast<size_t>(caso.Ate - caso.De + 1)),
                  caso.Esperado);
    }
}

// The amounts of the busiest records go into the line without a text of their own: at each of
// their widths and decimals, values of every count of digits, zeros, halves and values too large
// for binary rounding to decide come out as the decimal text gives them.
TEST_F(SintegraArquivo, AmountsOfEveryLengthAsTheirDecimalText) {
    // De is a position counted from 1, as in CasoCampo. Tipo is the key under which the line is
    // found again in the generated file.
    struct Campo {
        const char* Tipo;
        int De, Decimais, Largura;
    };
    // The order is a contract with the code below: index i here is the field that receives
    // postos[i]. The first two go to the 50, the next three to the 54 and the last two to the 75.
    // A new field needs its assignment there as well.
    const Campo campos[] = {{"50", 57, 2, 13}, {"50", 122, 2, 4}, {"54", 52, 3, 11}, {"54", 63, 2, 12},
                            {"54", 123, 2, 4}, {"75", 100, 2, 5}, {"75", 114, 2, 13}};
    // Several kinds of value stand here side by side: 1.0625 is an exact half at three decimals,
    // 0.005 and 9999999.995 have no exact binary form, and 1e-300 is not zero yet must be written
    // as zeros. The expected digits are computed by texto instead of typed.
    const double valores[] = {0,       -0.0,      1e-9,     0.004,     0.005,      0.01,        0.07,
                              0.125,   0.5,       1,        1.0625,    9.99,       12.34,       99.99,
                              123.45,  999.999,   1234.5,   -4115.22,  12345.67,   123456.78,   1234567.89,
                              9999999.99, 9999999.995, 12345678.9, 99999999.99, 999999999.99, 1e-300};
    // The decimal text of a value in a field; a value wider than its place is left at zero.
    auto texto = [](const Campo& c, double& v) {
        // Takes the value by reference because it may have to change it. 123.45 needs five digits
        // at two decimals and a rate column has four, so the text comes out too long; the value is
        // then set to zero in the record too. Left as it was, it would make the line too long and
        // GeraArquivo would refuse the whole file.
        std::string t;
        rtl::AppendImpliedDecimals(t, v, c.Decimais, false, c.Largura);
        if (t.size() == static_cast<size_t>(c.Largura)) return t;
        v = 0;
        return std::string(static_cast<size_t>(c.Largura), '0');
    };
    for (const double v : valores) {
        SCOPED_TRACE(v);
        // One copy of the value per field, since the same number can fit one column and be set to
        // zero for another.
        double postos[std::size(campos)];
        std::string esperados[std::size(campos)];
        for (size_t i = 0; i < std::size(campos); ++i) {
            postos[i] = v;
            esperados[i] = texto(campos[i], postos[i]);
        }
        // The 50, the 54 and the 75 go into one file, so each value is tried in seven columns with
        // a single generation.
        TBrioSintegra s;
        PreencheCabecalho(s);
        s.FileName = Nome;
        auto r50 = std::make_unique<TRegistro50>();
        r50->ValorContabil = postos[0];
        r50->Aliquota = postos[1];
        s.Registros50().Add(std::move(r50));
        auto r54 = Item(1, "X");
        r54->Quantidade = postos[2];
        r54->Valor = postos[3];
        r54->Aliquota = postos[4];
        s.Registros54().Add(std::move(r54));
        auto r75 = std::make_unique<TRegistro75>();
        r75->AliquotaIpi = postos[5];
        r75->BaseST = postos[6];
        s.Registros75().Add(std::move(r75));
        s.GeraArquivo();
        std::map<std::string, std::string> porTipo;
        // One record of each type makes the first two characters a unique key. The 90 lines do
        // share one, and the last of them stays, but no field here looks at them.
        for (const std::string& l : Linhas(LeBytes(Nome))) porTipo[l.substr(0, 2)] = l;
        for (size_t i = 0; i < std::size(campos); ++i) {
            const Campo& c = campos[i];
            SCOPED_TRACE(std::string(c.Tipo) + " at " + std::to_string(c.De));
            // Stops before the substr below: a type with no line would give an empty text, and a
            // start beyond its end throws.
            ASSERT_EQ(porTipo[c.Tipo].size(), 126u);
            EXPECT_EQ(porTipo[c.Tipo].substr(static_cast<size_t>(c.De - 1), static_cast<size_t>(c.Largura)),
                      esperados[i]);
        }
    }
}

// One record of each register whose row in the oracle table is right: the
// line splits into the table's fields, which add up to 126.
TEST_F(SintegraArquivo, EveryRegisterAgreesWithTheOracleTable) {
    // The options first, then one block per group of registers. Fields left out keep their
    // defaults, and the values set are short or carry punctuation so that filling and cleaning
    // show in the checks at the end.
    PreencheCabecalho(S);
    S.Informa88EAN = true;
    S.Informa88SME = true;
    S.Informa88SMS = true;
    {
        auto r = std::make_unique<TRegistro51>();
        r->CPFCNPJ = "11222333000181";
        r->Numero = "77";
        r->ValorIpi = 1.23;
        r->ValorIsentas = 4.56;
        r->ValorOutras = 7.89;
        r->Situacao = "S";
        S.Registros51().Add(std::move(r));
    }
    {
        auto r = std::make_unique<TRegistro53>();
        r->CPFCNPJ = "11222333000181";
        // Blanks on both sides: the series is trimmed and then padded on the right, so the check
        // below expects "1  ".
        r->Serie = " 1 ";
        r->BaseST = 10;
        r->IcmsRetido = 2;
        r->Despesas = 3;
        r->Situacao = "N";
        r->CodigoAntecipacao = "1";
        S.Registros53().Add(std::move(r));
    }
    {
        // The 56 below repeats the model, series, number, CFOP and item number given here. A
        // vehicle record is written after its item, and one that finds no item is left out, so a
        // value changed on one side would make the 56 line disappear.
        auto r = Item(3, "P1");
        r->Modelo = "01";
        r->Serie = "2";
        r->Numero = "88";
        r->CFOP = "6.403";
        S.Registros54().Add(std::move(r));
        auto v = std::make_unique<TRegistro56>();
        v->Cnpj = "11222333000181";
        v->Modelo = "01";
        v->Serie = "2";
        v->Numero = "88";
        v->Cfop = "6.403";
        v->NumeroItem = 3;
        v->TipoOperacao = "2";
        v->CnpjConcessionaria = "44555666000199";
        v->Ipi = 12.5;
        v->Chassi = "9BWZZZ377VT004251";
        S.Registros56().Add(std::move(v));
    }
    // The 60D and 60I that follow are of day 5 and of this printer. Without this master the
    // generation would stop with an error. The 60R is a total of the month and needs none.
    S.Registros60M().Add(Mestre(5, 45, 1, 2, 3, 4));
    {
        auto d = std::make_unique<TRegistro60D>();
        d->Emissao = Dia(5);
        d->NumSerie = "BE091010100011223344";
        d->Codigo = "P1";
        d->Quantidade = 2.5;
        d->Valor = 30;
        d->BaseDeCalculo = 30;
        d->StAliquota = "1800";
        d->ValorIcms = 5.4;
        S.Registros60D().Add(std::move(d));
        auto i = std::make_unique<TRegistro60I>();
        i->Emissao = Dia(5);
        i->NumSerie = "BE091010100011223344";
        i->ModeloDoc = "2D";
        // Cupom is a text that ends up in a column of digits: "123" is written as 000123.
        i->Cupom = "123";
        i->Item = 4;
        i->Codigo = "P1";
        i->Quantidade = 1;
        i->Valor = 15;
        i->BaseDeCalculo = 15;
        i->StAliquota = "1800";
        i->ValorIcms = 2.7;
        S.Registros60I().Add(std::move(i));
        auto r = std::make_unique<TRegistro60R>();
        r->MesAno = "032024";
        r->Codigo = "P1";
        r->Qtd = 2.5;
        r->Valor = 30;
        r->BaseDeCalculo = 30;
        r->Aliquota = "1800";
        S.Registros60R().Add(std::move(r));
    }
    {
        auto r = std::make_unique<TRegistro61R>();
        r->MesAno = "032024";
        r->Codigo = "P2";
        r->Qtd = 1;
        r->Valor = 9.99;
        r->BaseDeCalculo = 9.99;
        // The 61R takes its rate as a number, 7, and writes 0700. The 60R above takes a text, so
        // its "1800" is already in the form of the file.
        r->Aliquota = 7;
        S.Registros61R().Add(std::move(r));
    }
    {
        auto r = std::make_unique<TRegistro70>();
        r->CPFCNPJ = "11222333000181";
        r->Modelo = "8";
        r->Serie = "U";
        r->Numero = "5";
        r->Cfop = "1353";
        r->ValorContabil = 100;
        r->Outras = 100;
        r->CifFobOutros = "1";
        r->Situacao = "N";
        S.Registros70().Add(std::move(r));
        auto t = std::make_unique<TRegistro71>();
        t->CPFCNPJ = "11222333000181";
        t->Numero = "5";
        t->UFNF = "PR";
        t->CPFCNPJNF = "44555666000199";
        t->NumeroNF = "321";
        t->ValorNF = 1000;
        S.Registros71().Add(std::move(t));
    }
    {
        auto r = std::make_unique<TRegistro74>();
        r->Data = Dia(31);
        r->Codigo = "P1";
        r->Quantidade = 1500.25;
        r->ValorProduto = 7000;
        r->CodigoPosse = "1";
        r->CNPJPossuidor = "12345678000195";
        r->InscricaoPossuidor = "123456789110";
        r->UFPossuidor = "SP";
        S.Registros74().Add(std::move(r));
    }
    {
        auto r = std::make_unique<TRegistro76>();
        r->CPFCNPJ = "11222333000181";
        r->Modelo = 22;
        r->Numero = 1234;
        r->Cfop = "5303";
        // The 76 has a rate of two digits without decimals: 25 is written as "25", where a 50
        // would show 2500.
        r->ValorTotal = 89.9;
        r->Aliquota = 25;
        r->Situacao = "N";
        S.Registros76().Add(std::move(r));
    }
    {
        auto r = std::make_unique<TRegistro88Ean>();
        // The version is left unset. With 13 digits in the bar code the line gets version 13, and
        // the numeric code is zero-filled to 14 digits.
        r->Codigo = 1234;
        r->Descricao = "Refrigerante";
        r->Unidade = "UN";
        r->CodigoBarras = "7891234567895";
        S.Registros88Ean().Add(std::move(r));
    }
    const auto linhas = Gera();
    std::map<std::string, CamposOraculo> porElemento;
    for (const auto& l : linhas) {
        EXPECT_EQ(l.size(), 126u) << l;
        // The 90 lines are checked for length and no further, so the element count below leaves
        // them out.
        if (l.compare(0, 2, "90") == 0) continue;
        auto c = CamposPelaTabela(l);
        ASSERT_FALSE(c.Elemento.empty()) << l;
        EXPECT_EQ(c.Soma, 126) << c.Elemento;
        porElemento[c.Elemento] = c;
    }
    // Registers 10, 11, 51, 53, 54, 56, 60M, 60D, 60I, 60R, 61R, 70, 71, 74 and 76 with the three
    // 88 groups EAN, SME and SMS give 18. This count has to come before the lookups that follow,
    // because campo inserts an empty entry for an element that is not there.
    EXPECT_EQ(porElemento.size(), 18u);
    auto campo = [&](const char* elemento, const char* nome) { return porElemento[elemento].Campos[nome]; };
    EXPECT_EQ(campo("Z51", "NUM_DOC"), "000077");
    EXPECT_EQ(campo("Z51", "VL_TOTAL_IPI"), "0000000000123");
    EXPECT_EQ(campo("Z51", "ISENTA_NTRIBUTADA"), "0000000000456");
    EXPECT_EQ(campo("Z51", "OUTRAS"), "0000000000789");
    EXPECT_EQ(campo("Z51", "SITUACAO"), "S");
    // From here on, the expected texts also show the column widths. The same amount name can
    // differ between registers: OUTRAS has 13 digits in the 51 and 14 in the 70.
    EXPECT_EQ(campo("Z53", "SERIE"), "1  ");
    EXPECT_EQ(campo("Z53", "DESPESAS"), "0000000000300");
    EXPECT_EQ(campo("Z53", "CODIGO_ANTECIPACAO"), "1");
    EXPECT_EQ(campo("Z56", "CNPJ_CONCESSIONARIA"), "44555666000199");
    // The field is called Ipi but holds a rate with two decimals: 12.5 gives 1250.
    EXPECT_EQ(campo("Z56", "ALIQUOTA_IPI"), "1250");
    EXPECT_EQ(campo("Z56", "CHASSI"), "9BWZZZ377VT004251");
    EXPECT_EQ(campo("Z60D", "QUANTIDADE"), "0000000002500");
    EXPECT_EQ(campo("Z60D", "VL_ICMS"), "0000000000540");
    EXPECT_EQ(campo("Z60I", "NUM_DOC"), "000123");
    EXPECT_EQ(campo("Z60I", "NUMERO_ITEM"), "004");
    EXPECT_EQ(campo("Z60I", "VL_ICMS"), "000000000270");
    EXPECT_EQ(campo("Z60R", "PERIODO_EMISSAO"), "032024");
    EXPECT_EQ(campo("Z60R", "ALIQUOTA"), "1800");
    EXPECT_EQ(campo("Z61R", "MESTRE"), "R");
    EXPECT_EQ(campo("Z61R", "ALIQUOTA"), "0700");
    EXPECT_EQ(campo("Z70", "OUTRAS"), "00000000010000");
    EXPECT_EQ(campo("Z70", "MOD_FRETE"), "1");
    EXPECT_EQ(campo("Z71", "UF_REM_DEST"), "PR");
    EXPECT_EQ(campo("Z71", "CNPJ_REM_DEST"), "44555666000199");
    EXPECT_EQ(campo("Z71", "NUM_DOC_NF"), "000321");
    EXPECT_EQ(campo("Z71", "VL_TOTAL"), "00000000100000");
    // Three decimals in 13 digits: 1500.25 becomes 1500250 and six zeros go in front.
    EXPECT_EQ(campo("Z74", "QUANTIDADE"), "0000001500250");
    EXPECT_EQ(campo("Z74", "CODIGO_POSSE"), "1");
    EXPECT_EQ(campo("Z74", "UF"), "SP");
    EXPECT_EQ(campo("Z76", "COD_MOD"), "22");
    EXPECT_EQ(campo("Z76", "NUM_DOC"), "0000001234");
    EXPECT_EQ(campo("Z76", "TIPO_RECEITA"), "1");
    EXPECT_EQ(campo("Z76", "ALIQUOTA"), "25");
    EXPECT_EQ(campo("Z88EAN", "VERSAO_EAN"), "13");
    EXPECT_EQ(campo("Z88EAN", "CODIGO_PRODUTO"), "00000000001234");
    EXPECT_EQ(campo("Z88EAN", "CODIGO_BARRAS"), "7891234567895 ");
    EXPECT_EQ(campo("Z88SMS", "CNPJ"), "12345678000195");
    EsperaVerificadorOk();
}

// Registers the oracle table lacks or has wrong: positions straight from the
// layout.
TEST_F(SintegraArquivo, RegistersOutsideTheOracleTable) {
    PreencheCabecalho(S);
    // Needed for the 88C record added below. Without this option the record is not written, as
    // OptionalEightyEightGroups shows.
    S.Informa88C = true;
    {
        auto r = std::make_unique<TRegistro55>();
        r->CNPJ = "11222333000181";
        r->UF = "SP";
        r->UFFavorecida = "MG";
        // Numbers are zero-filled to their columns, three digits for the bank and four for the
        // branch. Positions 39 to 49 then read SP, MG, 001 and 1234.
        r->Banco = 1;
        r->Agencia = 1234;
        r->Numero = "GNRE-0001";
        r->Valor = 150.75;
        r->Vencimento = Dia(20);
        r->MesAno = "32024";
        r->NumeroConvenio = "CONV 81/93";
        S.Registros55().Add(std::move(r));
    }
    {
        auto r = std::make_unique<TRegistro77>();
        r->CPFCNPJ = "11222333000181";
        r->Modelo = 22;
        r->Numero = 1234;
        r->TipoReceita = trTerceiros;
        r->NumeroItem = 1;
        r->Codigo = "SRV01";
        r->Quantidade = 1;
        r->ValorServico = 89.9;
        r->Aliquota = 25;
        r->CNPJMF = "11222333000181";
        r->NumeroTerminal = 7;
        S.Registros77().Add(std::move(r));
    }
    {
        auto r = std::make_unique<TRegistro85>();
        // The hyphen goes and eleven digits stay, right after the register type.
        r->Declaracao = "2401234567-8";
        r->NaturezaExportacao = "1";
        r->Pais = "249";
        r->NumeroNotaFiscal = "55";
        r->Modelo = "1";
        r->Serie = "1";
        S.Registros85().Add(std::move(r));
        auto i = std::make_unique<TRegistro86>();
        i->RegistroExportacao = "240012345678";
        i->Codigo = "P1";
        i->Quantidade = 3;
        i->ValorUnitario = 10;
        i->ValorTotalProduto = 30;
        i->Relacionamento = "1";
        S.Registros86().Add(std::move(i));
    }
    // The 88EC and 88SF are single records of the generator, filled in place instead of added to a
    // list. The name matters most: an 88EC with a blank name gives no line.
    S.Registro88EC().NomeContabilista = "Joana Contadora";
    S.Registro88EC().CPFContabilista = "123.456.789-09";
    S.Registro88EC().AlteraContabilista = 1;
    S.Registro88SF().NomeEmpresa = "Software House";
    S.Registro88SF().CNPJEmpresa = "44.555.666/0001-99";
    S.Registro88SF().CPFTecnico = "987.654.321-00";
    {
        auto c = std::make_unique<TRegistro88C>();
        c->Numero = "1";
        c->NumeroItem = 2;
        c->ValorParcelaImpostoRetido = 1.5;
        S.Registros88C().Add(std::move(c));
        auto d = std::make_unique<TRegistro88D>();
        d->IeLocalEntrega = "110.042.490.114";
        S.Registros88D().Add(std::move(d));
        auto e = std::make_unique<TRegistro88E>();
        e->CodigoInformate = "C001";
        e->CodigoSefaz = "S001";
        S.Registros88E().Add(std::move(e));
        auto t = std::make_unique<TRegistro88T>();
        t->Modal = 1;
        t->Placa3 = "ABC1D23";
        t->UFPlaca3 = "SP";
        S.Registros88T().Add(std::move(t));
    }
    const auto linhas = Gera();
    // Two header lines, the 55, 77, 85 and 86, six lines of type 88 and two 90 lines. The indexes
    // used below follow this order: 2 to 5 for the first four, 6 to 11 for the 88 lines, 12 and 13
    // for the totals.
    ASSERT_EQ(linhas.size(), 14u);
    for (const auto& l : linhas) EXPECT_EQ(l.size(), 126u) << l;
    // Positions are counted from 1 with both ends included: pos(2, 39, 49) is substr(38, 11) of
    // the third line.
    auto pos = [&](size_t linha, int de, int ate) {
        return linhas[linha].substr(static_cast<size_t>(de - 1), static_cast<size_t>(ate - de + 1));
    };
    EXPECT_EQ(pos(2, 1, 2), "55");
    EXPECT_EQ(pos(2, 39, 49), "SP" "MG" "001" "1234");
    EXPECT_EQ(pos(2, 50, 69), "GNRE-0001" + Brancos(11));
    EXPECT_EQ(pos(2, 70, 96), "0000000015075" "20240320" "032024");
    EXPECT_EQ(pos(2, 97, 126), "CONV 81/93" + Brancos(20));
    EXPECT_EQ(pos(3, 1, 2), "77");
    EXPECT_EQ(pos(3, 17, 18), "22");
    EXPECT_EQ(pos(3, 23, 32), "0000001234");
    // "2" is trTerceiros, the enumeration value plus one as in the 76. The item number follows in
    // three digits and the service code in eleven characters, padded with blanks.
    EXPECT_EQ(pos(3, 37, 51), "2" "001" "SRV01      ");
    EXPECT_EQ(pos(3, 65, 76), "000000008990");
    EXPECT_EQ(pos(3, 101, 126), "25" "11222333000181" "0000000007");
    EXPECT_EQ(pos(4, 1, 13), "85" "24012345678");
    EXPECT_EQ(pos(4, 22, 22), "1");
    // The country "249" is filled to four digits, and the date between positions 73 and 80 is
    // shown as zeros, unlike the unset date of a 50, which comes out as 18991230.
    EXPECT_EQ(pos(4, 67, 80), "00" "0249" "00000000");
    EXPECT_EQ(pos(4, 89, 94), "000055");
    EXPECT_EQ(pos(4, 103, 126), "01" "1  " + Brancos(19));
    EXPECT_EQ(pos(5, 1, 14), "86" "240012345678");
    // The widths are 11+12+12+1+5 = 41, positions 86 to 126. The quantity has three decimals and
    // the two amounts have two.
    EXPECT_EQ(pos(5, 86, 126), "00000003000" "000000001000" "000000003000" "1" + Brancos(5));
    EXPECT_EQ(pos(6, 1, 54), "88EC" "Joana Contadora" + Brancos(24) + "12345678909");
    EXPECT_EQ(pos(6, 126, 126), "1");
    EXPECT_EQ(pos(7, 1, 64), "88SF" "Software House" + Brancos(21) + "44555666000199" "98765432100");
    // The change flag of the 88SF was not set and is written as "0", while the one of the 88EC was
    // set to 1 above.
    EXPECT_EQ(pos(7, 126, 126), "0");
    EXPECT_EQ(pos(8, 1, 3), "88C");
    EXPECT_EQ(pos(8, 23, 35), "000001" "    " "002");
    EXPECT_EQ(pos(8, 109, 126), "000000000150" + Brancos(6));
    EXPECT_EQ(pos(9, 1, 3), "88D");
    EXPECT_EQ(pos(9, 108, 126), "110042490114  " + Brancos(5));
    EXPECT_EQ(pos(10, 1, 3), "88E");
    EXPECT_EQ(pos(10, 32, 59), "C001" + Brancos(10) + "S001" + Brancos(10));
    EXPECT_EQ(pos(11, 1, 3), "88T");
    EXPECT_EQ(pos(11, 71, 71), "1");
    EXPECT_EQ(pos(11, 90, 98), "ABC1D23" "SP");
    // A total takes ten characters, two for the type and eight for the count. Five of them use 50
    // of the 95 characters between the start and the final digit, which leaves 45 blanks. The six
    // 88 lines count as one type, whatever letters follow.
    EXPECT_EQ(linhas[12], Inicio90 + "55" "00000001" "77" "00000001" "85" "00000001" "86" "00000001" "88"
                                     "00000006" + Brancos(45) + "2");
    EXPECT_EQ(linhas[13], Inicio90 + "99" "00000014" + Brancos(85) + "2");
    EsperaVerificadorOk();
}

TEST_F(SintegraArquivo, ItemsAreFollowedByTheirVehicleLines) {
    PreencheCabecalho(S);
    // Items of one note that differ in their number and code.
    auto doc = [](int item) {
        auto r = Item(item, "P" + std::to_string(item));
        r->Modelo = "55";
        r->Serie = "1";
        r->Numero = "10";
        r->CFOP = "5102";
        return r;
    };
    // Repeats the note of doc except for the number and the item, the two things the cases below
    // vary to make a vehicle match or miss.
    auto veiculo = [](int item, const std::string& numero, const std::string& chassi) {
        auto v = std::make_unique<TRegistro56>();
        v->Modelo = "55";
        v->Serie = "1";
        v->Numero = numero;
        v->Cfop = "5102";
        v->NumeroItem = item;
        v->Chassi = chassi;
        return v;
    };
    S.Registros54().Add(doc(1));
    S.Registros54().Add(doc(2));
    S.Registros54().Add(doc(2));  // the same item twice
    S.Registros56().Add(veiculo(2, "10", "CHASSI2"));
    S.Registros56().Add(veiculo(3, "10", "SEMITEM"));   // no such item
    S.Registros56().Add(veiculo(1, "11", "OUTRODOC"));  // another document
    const auto linhas = Gera();
    std::vector<std::string> tipos;
    for (const auto& l : linhas) tipos.push_back(l.substr(0, 2));
    // The vehicle of item 2 appears twice, once after each of the two equal items. The vehicles of
    // item 3 and of note 11 do not appear and raise no error.
    EXPECT_EQ(tipos, (std::vector<std::string>{"10", "11", "54", "54", "56", "54", "56", "90", "90"}));
    // The chassis takes 17 characters and is filled with zeros on the left, ten of them before the
    // seven of this one.
    EXPECT_EQ(linhas[4].substr(70, 17), "0000000000CHASSI2");
    // Totals count the lines written: 56 has 2, although the list held three vehicles and just one
    // of them matched.
    EXPECT_EQ(linhas[7], Inicio90 + "54" "00000003" "56" "00000002" + Brancos(75) + "2");
    EXPECT_EQ(linhas[8], Inicio90 + "99" "00000009" + Brancos(85) + "2");
    EsperaVerificadorOk();
}

// Items of one note come one after another and repeat its fields: an item that differs from the
// one before in any of them (or only in its text's punctuation, or an accent) gets its own fields,
// as when it stands alone; and an item of the same note with fields of its own out of the usual
// gets the line it gets alone.
TEST_F(SintegraArquivo, EachItemLineHasItsOwnNoteFields) {
    struct Mudanca {
        const char* Campo;
        std::function<void(TRegistro54&)> Muda;
    };
    // The first entries change the fields the items of a note share, the later ones the fields of
    // the item itself. Some leave both ends of a text as they were: 98.765.433/0001-10 differs
    // from the usual CNPJ in one inner digit, so a comparison of the ends alone would take it for
    // the same note. Others change the text but not the written column, such as the CNPJ without
    // punctuation.
    const std::vector<Mudanca> mudancas = {
        {"CNPJ", [](TRegistro54& r) { r.CPFCNPJ = "98.765.432/0001-11"; }},
        {"CNPJ without punctuation", [](TRegistro54& r) { r.CPFCNPJ = "98765432000110"; }},
        {"CNPJ only in its middle", [](TRegistro54& r) { r.CPFCNPJ = "98.765.433/0001-10"; }},
        {"number only in its middle", [](TRegistro54& r) { r.Numero = "100100"; }},
        {"model", [](TRegistro54& r) { r.Modelo = "1"; }},
        {"series", [](TRegistro54& r) { r.Serie = "2"; }},
        {"series only in its middle", [](TRegistro54& r) { r.Serie = "1B1"; }},
        {"number", [](TRegistro54& r) { r.Numero = "100001"; }},
        {"accented number", [](TRegistro54& r) { r.Numero = "Nº100000"; }},
        {"CFOP", [](TRegistro54& r) { r.CFOP = "5.405"; }},
        {"nothing", [](TRegistro54&) {}},
        // The item's own fields, after the note's first item.
        {"CST of four", [](TRegistro54& r) { r.CST = "0000"; }},
        {"no CST", [](TRegistro54& r) { r.CST = ""; }},
        {"accented CST", [](TRegistro54& r) { r.CST = "Ç0"; }},
        {"item 990", [](TRegistro54& r) { r.NumeroItem = 990; }},
        {"item 991", [](TRegistro54& r) { r.NumeroItem = 991; }},
        {"negative item", [](TRegistro54& r) { r.NumeroItem = -5; }},
        {"code of fourteen", [](TRegistro54& r) { r.Codigo = "ABCDEFGHIJKLMN"; }},
        {"code of fifteen", [](TRegistro54& r) { r.Codigo = "ABCDEFGHIJKLMNO"; }},
        {"no code", [](TRegistro54& r) { r.Codigo = ""; }},
        {"accented code", [](TRegistro54& r) { r.Codigo = "P\xC3\xA3o"; }},
        {"code with a tab", [](TRegistro54& r) { r.Codigo = "78\t9"; }},
        {"series with a tab", [](TRegistro54& r) { r.Serie = "1\t1"; }},
    };
    // The usual item, the same for each n except for its number. Its values leave room for the
    // changes above: "1A1" can change in its middle character, and 100000 in its middle or at its
    // end.
    auto item = [](int n) {
        auto r = Item(n, "7891000101000");
        r->CPFCNPJ = "98.765.432/0001-10";
        r->Modelo = "55";
        r->Serie = "1A1";
        r->Numero = "100000";
        r->CFOP = "1.102";
        r->CST = "000";
        r->Valor = 166.72;
        return r;
    };
    // The line of an item written alone.
    auto sozinho = [&](const TRegistro54& r) {
        // A generator of its own and a second file name, so the state and the file of S stay out
        // of it. The record is copied, which leaves the caller's item intact to be added to S
        // later. Index 2 is the item, the first line after the header.
        TBrioSintegra s;
        PreencheCabecalho(s);
        s.FileName = Pasta.Caminho("SOZINHO.TXT");
        s.Registros54().Add(std::make_unique<TRegistro54>(r));
        s.GeraArquivo();
        return Linhas(LeBytes(s.FileName))[2];
    };
    // The change made to the second item, then to all three.
    for (const auto& m : mudancas) {
        // With the change in the second item alone, the line has to take the new fields and the
        // third has to return to the usual ones. With the change in all three, the unusual fields
        // themselves repeat from one line to the next.
        for (const bool todos : {false, true}) {
            SCOPED_TRACE(std::string(m.Campo) + (todos ? ", all three" : ""));
            PreencheCabecalho(S);
            auto primeiro = item(1), segundo = item(2), terceiro = item(3);
            m.Muda(*segundo);
            if (todos) {
                m.Muda(*primeiro);
                m.Muda(*terceiro);
            }
            // Must be computed before the records are moved into S, since afterwards the three
            // pointers are empty.
            const std::vector<std::string> esperadas = {sozinho(*primeiro), sozinho(*segundo), sozinho(*terceiro)};
            S.Registros54().Add(std::move(primeiro));
            S.Registros54().Add(std::move(segundo));
            S.Registros54().Add(std::move(terceiro));
            const auto linhas = Gera();
            ASSERT_GE(linhas.size(), 5u);
            EXPECT_EQ((std::vector<std::string>(linhas.begin() + 2, linhas.begin() + 5)), esperadas);
        }
    }
}

TEST_F(SintegraArquivo, MonthTotalsAreCountedWithoutTheirDayRecords) {
    PreencheCabecalho(S);
    auto r60 = std::make_unique<TRegistro60R>();
    r60->MesAno = "032024";
    S.Registros60R().Add(std::move(r60));
    S.Registros61R().Add(std::make_unique<TRegistro61R>());
    S.Registros61R().Add(std::make_unique<TRegistro61R>());
    const auto linhas = Gera();
    // The header, one 60R, two 61R and two 90 lines. No 60M or 61 is needed for the month totals
    // to be written.
    ASSERT_EQ(linhas.size(), 7u);
    EXPECT_EQ(linhas[5], Inicio90 + "60" "00000001" "61" "00000002" + Brancos(75) + "2");
    EXPECT_EQ(linhas[6], Inicio90 + "99" "00000007" + Brancos(85) + "2");
    EsperaVerificadorOk();
}

TEST_F(SintegraArquivo, TenOrMoreTypeTotalsGoOnFurther90Lines) {
    PreencheCabecalho(S);
    S.VersaoValidador = vv523;
    S.Registros50().Add(std::make_unique<TRegistro50>());
    S.Registros51().Add(std::make_unique<TRegistro51>());
    S.Registros53().Add(std::make_unique<TRegistro53>());
    S.Registros54().Add(Item(1, "P1"));
    S.Registros60M().Add(Mestre(5, 1, 0, 0, 0, 0));
    S.Registros61().Add(std::make_unique<TRegistro61>());
    S.Registros70().Add(std::make_unique<TRegistro70>());
    S.Registros71().Add(std::make_unique<TRegistro71>());
    auto inventario = std::make_unique<TRegistro74>();
    inventario->CodigoPosse = "1";
    S.Registros74().Add(std::move(inventario));
    S.Registros75().Add(std::make_unique<TRegistro75>());
    S.Registros76().Add(std::make_unique<TRegistro76>());
    S.Informa88SMS = true;
    const auto linhas = Gera();
    // Header, one line for each of twelve types, and three 90 lines: two for the totals by type
    // and one for the grand total.
    ASSERT_EQ(linhas.size(), 2u + 12u + 3u);
    const std::string um = "00000001";
    // Nine totals of ten characters use 90 of the 95 characters and leave five blanks; a tenth
    // would not fit. The remaining three types go to the next line, and all three lines end in
    // "3", the number of 90 lines.
    EXPECT_EQ(linhas[14], Inicio90 + "50" + um + "51" + um + "53" + um + "54" + um + "60" + um + "61" + um + "70" +
                              um + "71" + um + "74" + um + Brancos(5) + "3");
    EXPECT_EQ(linhas[15], Inicio90 + "75" + um + "76" + um + "88" + um + Brancos(65) + "3");
    EXPECT_EQ(linhas[16], Inicio90 + "99" "00000017" + Brancos(85) + "3");
    EsperaVerificadorOk();
}

TEST_F(SintegraArquivo, Validator523WritesTheDayRecordsAfterAllMasters) {
    PreencheCabecalho(S);
    // Under this version the day records come after the last master, where the default order puts
    // them under their own.
    S.VersaoValidador = vv523;
    S.Registros60M().Add(Mestre(5, 45, 1, 1, 1, 1));
    // The masters are still sorted, day 4 before day 5, but the 60A lines come in the order of
    // adding: 5, 4 and then 9.
    S.Registros60M().Add(Mestre(4, 44, 1, 1, 1, 1));
    S.Registros60A().Add(Analitico(5, "F", 1));
    S.Registros60A().Add(Analitico(4, "I", 1));
    // A 60A of a day without its master is written all the same.
    S.Registros60A().Add(Analitico(9, "N", 1));
    // The master's own list is not written under this version.
    S.Registros60M()[0]->Regs60A.Add(Analitico(5, "1800", 1));
    const auto linhas = Gera();
    std::vector<std::string> inicio;
    for (size_t i = 2; i < 7; ++i)
        inicio.push_back(linhas[i].substr(0, 11) + (linhas[i][2] == 'A' ? linhas[i].substr(31, 1) : ""));
    EXPECT_EQ(inicio, (std::vector<std::string>{"60M20240304", "60M20240305", "60A20240305F", "60A20240304I",
                                                "60A20240309N"}));
    ASSERT_EQ(linhas.size(), 9u);
    // The first total starts at index 30, after the type, CNPJ and inscription. The five lines
    // leave out the 60A added to the master's own list.
    EXPECT_EQ(linhas[7].substr(30, 10), "60" "00000005");
    EsperaVerificadorOk();
}

TEST_F(SintegraArquivo, Validator524SortsMastersByDayThenCrz) {
    PreencheCabecalho(S);
    // Both masters are of day 5, so the CRZ decides: 45 goes before 46 although it was added
    // later.
    S.Registros60M().Add(Mestre(5, 46, 1, 1, 1, 1));
    S.Registros60M().Add(Mestre(5, 45, 1, 1, 1, 1));
    // Index 1 is the master with CRZ 45, the second one added. With a printer of its own it shares
    // the day with the other master but not the day records.
    S.Registros60M()[1]->NumSerie = "OUTRA";
    S.Registros60A().Add(Analitico(5, "F", 1));  // the master of this printer
    auto a = Analitico(5, "I", 1);
    a->NumSerie = "OUTRA";
    S.Registros60A().Add(std::move(a));
    const auto linhas = Gera();
    ASSERT_EQ(linhas.size(), 2u + 4u + 2u);
    EXPECT_EQ(linhas[2].substr(0, 17), "60M20240305OUTRA ");
    EXPECT_EQ(linhas[3].substr(0, 17), "60A20240305OUTRA ");
    // The CRZ starts at index 48, after 3+8+20+3+2+6+6 characters. This is the master of the usual
    // printer, followed by its own 60A with rate "F".
    EXPECT_EQ(linhas[4].substr(48, 6), "000046");
    EXPECT_EQ(linhas[5].substr(31, 1), "F");
}

TEST_F(SintegraArquivo, ListsAreSortedByTheirKeys) {
    PreencheCabecalho(S);
    // The days are added as 9, 3, 6, neither rising nor falling, so neither the order of adding
    // nor its reverse passes for sorted.
    for (int dia : {9, 3, 6}) {
        auto r51 = std::make_unique<TRegistro51>();
        r51->DataDocumento = Dia(dia);
        S.Registros51().Add(std::move(r51));
        auto r70 = std::make_unique<TRegistro70>();
        r70->DataDocumento = Dia(dia);
        S.Registros70().Add(std::move(r70));
        auto r71 = std::make_unique<TRegistro71>();
        r71->DataDocumento = Dia(dia);
        S.Registros71().Add(std::move(r71));
        auto r86 = std::make_unique<TRegistro86>();
        r86->DataRegistro = Dia(dia);
        S.Registros86().Add(std::move(r86));
    }
    // Codes are compared byte by byte: digits come before capitals, capitals before small letters,
    // and a code before a longer one that starts with it. The result is 10, AB, ABC, B, b.
    for (const char* codigo : {"b", "ABC", "B", "AB", "10"}) {
        auto r = std::make_unique<TRegistro75>();
        r->Codigo = codigo;
        S.Registros75().Add(std::move(r));
    }
    const auto linhas = Gera();
    std::vector<std::string> chaves;
    for (const auto& l : linhas) {
        const std::string t = l.substr(0, 2);
        // The day of the month lies at index 36 for these types: 2+14+14 characters, then the year
        // and the month. In the 86 the date follows a 12-character number, which puts the day at
        // index 20.
        if (t == "51" || t == "70" || t == "71") chaves.push_back(t + l.substr(36, 2));
        if (t == "86") chaves.push_back(t + l.substr(20, 2));
        if (t == "75") chaves.push_back(t + rtl::Trim(l.substr(18, 14)));
    }
    EXPECT_EQ(chaves, (std::vector<std::string>{"5103", "5106", "5109", "7003", "7006", "7009", "7103", "7106",
                                                "7109", "7510", "75AB", "75ABC", "75B", "75b", "8603", "8606",
                                                "8609"}));
}

TEST_F(SintegraArquivo, OptionalEightyEightGroups) {
    PreencheCabecalho(S);
    auto ean = [](TVersaoEan versao, const std::string& barras, int64_t codigo) {
        auto r = std::make_unique<TRegistro88Ean>();
        r->VersaoEan = versao;
        r->CodigoBarras = barras;
        r->Codigo = codigo;
        return r;
    };
    // A function because it is needed twice: the first generation empties the list even though the
    // option is off and nothing of it is written.
    auto adicionaEans = [&] {
        // With an undefined version the length of the bar code decides: 8, 12 and 14 digits give
        // their own number, and the three digits of "123" fall back to 13. The last record states
        // its version, which wins over the length.
        S.Registros88Ean().Add(ean(eanIndefinido, "12345678", 1));
        S.Registros88Ean().Add(ean(eanIndefinido, "123456789012", 2));
        S.Registros88Ean().Add(ean(eanIndefinido, "12345678901234", 3));
        S.Registros88Ean().Add(ean(eanIndefinido, "123", 4));
        S.Registros88Ean().Add(ean(ean14, "123", 5));
    };
    adicionaEans();
    S.Registro88EC().NomeContabilista = "   ";  // blank name: no line
    S.Registros88C().Add(std::make_unique<TRegistro88C>());  // Informa88C not set
    S.Registros88STES().Add(std::make_unique<TRegistro88STES>());
    {
        // Without the option the EAN lines are neither written nor counted.
        const auto linhas = Gera();
        ASSERT_EQ(linhas.size(), 5u);
        EXPECT_EQ(linhas[2].substr(0, 6), "88STES");
        // This line has 79 characters. The rule of 126 does not hold for some of the 88 groups, so
        // those lines have their own lengths here.
        EXPECT_EQ(linhas[2].size(), 79u);
        EXPECT_EQ(linhas[3].substr(30, 10), "88" "00000001");
    }
    S.Informa88EAN = true;
    S.InformaSapiMG = true;
    adicionaEans();
    S.Registros88SP02().Add(std::make_unique<TRegistro88SP02>());
    S.Registros88SP03().Add(std::make_unique<TRegistro88SP03>());
    S.Registros88STITNF().Add(std::make_unique<TRegistro88STITNF>());
    const auto linhas = Gera();
    // The header, five EAN lines, the SP02, SP03 and STITNF lines and two 90 lines. The 88STES of
    // the first generation is gone with the lists.
    ASSERT_EQ(linhas.size(), 2u + 5u + 3u + 2u);
    std::vector<std::string> versoes;
    // The version is the two digits right after "88EAN".
    for (size_t i = 2; i < 7; ++i) versoes.push_back(linhas[i].substr(5, 2));
    EXPECT_EQ(versoes, (std::vector<std::string>{"08", "12", "14", "13", "14"}));
    EXPECT_EQ(linhas[7].size(), 157u);
    EXPECT_EQ(linhas[8].size(), 144u);
    EXPECT_EQ(linhas[9].size(), 144u);
    EXPECT_EQ(linhas[9].substr(0, 8), "88STITNF");
    // Five EAN lines and the three others, counted together under type 88.
    EXPECT_EQ(linhas[10].substr(30, 10), "88" "00000008");
    EXPECT_EQ(linhas[11].substr(30, 10), "99" "00000012");
}

TEST_F(SintegraArquivo, EanCodesUseTheirWholeSixtyFourBits) {
    PreencheCabecalho(S);
    S.Informa88EAN = true;
    auto r = std::make_unique<TRegistro88Ean>();
    // Fourteen digits, far above the 2147483647 that fits in a signed 32-bit integer. A conversion
    // to int on the way to the file would change the digits.
    r->Codigo = 12345678901234LL;
    r->CodigoBarras = "7891234567895";
    S.Registros88Ean().Add(std::move(r));
    const auto linhas = Gera();
    // The code starts at index 7, after the five letters of the type and the two digits of the
    // version.
    EXPECT_EQ(linhas[2].substr(7, 14), "12345678901234");
}

TEST_F(SintegraArquivo, ControlCharactersInsideAFieldBecomeBlanks) {
    PreencheCabecalho(S);
    // A CR LF let through would cut the line in two for every reader of the file. Each control
    // character becomes one blank, so the width holds: 16 characters and 19 blanks make 35.
    S.Registro10().RazaoSocial = "Posto\r\nNovo\tLtda";
    // Lines built in place among plain ones: an item's code, a product's description with an
    // accent as well.
    S.Registros54().Add(Item(1, "789"));
    // The item with the tab stands between two plain ones, so the checks also show that the lines
    // next to it are unchanged.
    S.Registros54().Add(Item(2, "7891\t234"));
    S.Registros54().Add(Item(3, "790"));
    auto produto = std::make_unique<TRegistro75>();
    produto->Codigo = "789";
    // The letter with the accent takes two bytes here and one in the file. The result has 14
    // characters, with two blanks for the CR LF, and 39 more fill the 53.
    produto->Descricao = "P\xC3\xA3o\r\nde queijo";
    S.Registros75().Add(std::move(produto));
    const auto linhas = Gera();
    ASSERT_EQ(linhas.size(), 8u);
    EXPECT_EQ(linhas[0].substr(30, 35), "Posto  Novo Ltda" + Brancos(19));
    for (size_t i = 2; i < 6; ++i) EXPECT_EQ(linhas[i].size(), 126u);
    // The product code starts at index 37, after 2+14+2+3+6+4+3+3 characters.
    EXPECT_EQ(linhas[2].substr(37, 14), "789" + Brancos(11));
    EXPECT_EQ(linhas[3].substr(37, 14), "7891 234" + Brancos(6));
    EXPECT_EQ(linhas[4].substr(37, 14), "790" + Brancos(11));
    EXPECT_EQ(linhas[5].substr(40, 53), "P\xE3o  de queijo" + Brancos(39));
    EsperaVerificadorOk();
}

// Each text goes to the file in CP1252, wherever its accents fall among the plain bytes: the
// letters and signs of U+00A0 to U+00FF as their own byte, the other characters of the page as
// theirs, anything else (and broken UTF-8) as '?', control characters as blanks. In a product's
// description (built in place) and in the company name (built apart).
TEST_F(SintegraArquivo, TextsGoInCp1252WhereverTheirAccentsFall) {
    // Texto is UTF-8 as a program would set it, with some broken sequences, and Esperado is the
    // bytes of the file without the padding.
    struct Caso {
        std::string Texto, Esperado;
    };
    // The euro sign takes three bytes and becomes \x80, and the letter U+0101 is not in the page
    // and becomes one '?'. In the broken texts just the bad byte is replaced: after a lone \xC3
    // the "(" is kept, and an accent cut off at the end of the text gives one '?' as well.
    const std::vector<Caso> casos = {
        {"\xC3\xA3", "\xE3"},
        {"ABCDEFG\xC3\xA7", "ABCDEFG\xE7"},
        {"ABCDEFGH\xC3\x87IJ", "ABCDEFGH\xC7IJ"},
        {"ABCDEF\xC3\x89\xC3\x8A\xC3\x8B", "ABCDEF\xC9\xCA\xCB"},
        {"\xC2\xA0\xC2\xBF\xC3\x80\xC3\xBF", "\xA0\xBF\xC0\xFF"},
        {"N\xC2\xBA 12\t\xC3\xA9\r\n", "N\xBA 12 \xE9  "},
        {"Pre\xC3\xA7o \xE2\x82\xAC 10", "Pre\xE7o \x80 10"},
        {"\xC2\x81 e \xC5\x93", "\x81 e \x9C"},
        {"a\xC4\x81" "b", "a?b"},
        {"quebrado \xC3( e \xA3", "quebrado ?( e ?"},
        {"fim \xC3", "fim ?"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.Texto);
        PreencheCabecalho(S);
        S.Registro10().RazaoSocial = c.Texto;
        auto produto = std::make_unique<TRegistro75>();
        produto->Codigo = "789";
        produto->Descricao = c.Texto;
        S.Registros75().Add(std::move(produto));
        const auto linhas = Gera();
        ASSERT_EQ(linhas.size(), 5u);
        EXPECT_EQ(linhas[0].size(), 126u);
        // The padding comes from the length of the expected bytes, so a character written as two
        // bytes, or a broken one dropped instead of replaced, shifts the field and fails.
        EXPECT_EQ(linhas[0].substr(30, 35), c.Esperado + Brancos(35 - static_cast<int>(c.Esperado.size())));
        EXPECT_EQ(linhas[2].size(), 126u);
        EXPECT_EQ(linhas[2].substr(40, 53), c.Esperado + Brancos(53 - static_cast<int>(c.Esperado.size())));
    }
}

// ---- failures ---------------------------------------------------------------

TEST_F(SintegraArquivo, MissingFileNameTouchesNothing) {
    // A name of blanks counts as missing, like an empty one. The check comes before anything is
    // written or cleared, so the records survive and the caller can set a name and generate again.
    for (const char* nome : {"", "   "}) {
        PreencheMovimento(S);
        S.FileName = nome;
        EXPECT_EQ(ErroDeGeracao(), "Informe um nome de arquivo!");
        EXPECT_EQ(S.Registros50().Count(), 1);
        EXPECT_EQ(S.Registros60A().Count(), 3);
        EXPECT_TRUE(Pasta.Arquivos().empty());
        // The records are still there after the refusal. Without this the second round would add
        // to them, and the count of one would fail.
        S.LimparRegistros();
    }
}

TEST_F(SintegraArquivo, AFileThatCannotBeCreatedKeepsTheRecords) {
    PreencheMovimento(S);
    // The folder does not exist, so opening fails before a record is written. This is the case in
    // which the lists are kept; once writing has begun, a failure empties them.
    S.FileName = Pasta.Caminho("nao_existe/SINTEGRA.TXT");
    EXPECT_THROW(S.GeraArquivo(), rtl::EInOutError);
    EXPECT_EQ(S.Registros54().Count(), 2);
    EXPECT_EQ(S.Registros75().Count(), 2);
}

TEST_F(SintegraArquivo, AWrongLengthLineStopsTheFileAndLeavesNoPartialFile) {
    {
        // The block closes the stream, so the older file is complete on disk before the generation
        // starts.
        std::ofstream antigo(Nome, std::ios::binary);
        antigo << "arquivo anterior";
    }
    PreencheMovimento(S);
    S.Registros60M()[0]->ModeloDoc = "2";
    const std::string esperado =
        "Registro inválido!\rDeve conter 126 posições. \rRegistro: "
        "60M" "20240305" "BE091010100011223344" "001" "2" "000100" "000250" "000045" "002"
        "0000000001234567" "0000000098765432" + Brancos(37) + "\rpossui 125 posições.";
    // The message quotes the whole bad line between its parts, separated by a bare CR.
    EXPECT_EQ(ErroDeGeracao(), esperado);
    EXPECT_EQ(S.Registros50().Count(), 0);
    EXPECT_EQ(S.Registros60M().Count(), 0);
    EXPECT_EQ(S.Registros60A().Count(), 0);
    // The file of that name is the one from before, and no temporary is left.
    EXPECT_EQ(LeBytes(Nome), "arquivo anterior");
    EXPECT_EQ(Pasta.Arquivos(), std::vector<std::string>{"SINTEGRA.TXT"});
}

// Descriptors of this process on files of the folder that lost their name.
int AbertosSemNome(const std::string& pasta) {
    int n = 0;
    // On Linux, /proc/self/fd has a link for each open descriptor, and the link of a file that has
    // lost its name ends in " (deleted)".
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code erro;
        // A descriptor can be closed between the listing and this call, so a link that cannot be
        // read is passed over instead of failing the test.
        const std::string alvo = std::filesystem::read_symlink(e.path(), erro).string();
        if (!erro && alvo.starts_with(pasta) && alvo.ends_with(" (deleted)")) ++n;
    }
    return n;
}

// An older file of the name, small or large, stays whole while the new one is written and after a
// generation that fails; once the new one takes its name, the older one's data is let go (no
// descriptor of this process left on it).
TEST_F(SintegraArquivo, TheOlderFileStaysUntilTheNewOneTakesItsName) {
    // The sizes are 100 bytes and 3 MiB. The failing round goes first for each size, and both
    // outcomes leave the lists empty, so PreencheMovimento starts clean each time.
    for (const size_t tamanho : {size_t{100}, size_t{3} << 20}) {
        for (const bool falha : {true, false}) {
            const std::string antigo(tamanho, 'V');
            {
                std::ofstream f(Nome, std::ios::binary | std::ios::trunc);
                f << antigo;
            }
            PreencheMovimento(S);
            if (falha) S.Registros60M()[0]->ModeloDoc = "2";
            if (falha) {
                EXPECT_NE(ErroDeGeracao(), "(nenhum erro)");
                // A plain true or false, because a failed comparison of two texts would print up
                // to 3 MiB of the letter V.
                EXPECT_TRUE(LeBytes(Nome) == antigo) << tamanho;
            } else {
                S.GeraArquivo();
                EXPECT_EQ(LeBytes(Nome), ArquivoEsperado) << tamanho;
            }
            EXPECT_EQ(Pasta.Arquivos(), std::vector<std::string>{"SINTEGRA.TXT"}) << tamanho;
            // The older file's data goes off the generating thread: a moment for it.
            const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            // Polls for at most five seconds instead of sleeping a fixed time. The loop itself
            // decides nothing; the check after it fails if a descriptor is still there.
            // Caminho("") gives the folder with its closing separator, so a folder whose name
            // merely starts the same does not count.
            while (AbertosSemNome(Pasta.Caminho("")) > 0 && std::chrono::steady_clock::now() < limite)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            EXPECT_EQ(AbertosSemNome(Pasta.Caminho("")), 0) << tamanho << (falha ? " com falha" : "");
        }
    }
}

TEST_F(SintegraArquivo, AnotherFileWithTheTemporaryNameIsLeftAlone) {
    {
        // The name a temporary of this generation might take is in use already. The new file must
        // still come out complete, and the other one must keep its content.
        std::ofstream alheio(Nome + ".tmp", std::ios::binary);
        alheio << "de outro programa";
    }
    PreencheMovimento(S);
    S.GeraArquivo();
    EXPECT_EQ(LeBytes(Nome), ArquivoEsperado);
    EXPECT_EQ(LeBytes(Nome + ".tmp"), "de outro programa");
    auto arquivos = Pasta.Arquivos();
    // A directory listing has no fixed order, so the names are sorted before the comparison.
    std::sort(arquivos.begin(), arquivos.end());
    EXPECT_EQ(arquivos, (std::vector<std::string>{"SINTEGRA.TXT", "SINTEGRA.TXT.tmp"}));
}

TEST_F(SintegraArquivo, OverlongNumbersAreRefused) {
    const std::vector<std::pair<const char*, std::function<void(TBrioSintegra&)>>> casos = {
        {"CNPJ with 15 digits", [](TBrioSintegra& s) { s.Registro10().CNPJ = "123456789012345"; }},
        {"amount with more digits than its column",
         [](TBrioSintegra& s) { auto r = std::make_unique<TRegistro50>(); r->ValorContabil = 1e11;
             s.Registros50().Add(std::move(r)); }},
        {"printer counter with more digits", [](TBrioSintegra& s) { auto m = Mestre(5, 1234567, 0, 0, 0, 0);
             s.Registros60M().Add(std::move(m)); }},
        {"possession code of two characters", [](TBrioSintegra& s) { auto r = std::make_unique<TRegistro74>();
             r->CodigoPosse = "12"; s.Registros74().Add(std::move(r)); }},
        {"accountant change flag of two digits",
         [](TBrioSintegra& s) { s.Registro88EC().NomeContabilista = "X"; s.Registro88EC().AlteraContabilista = 10; }},
    };
    for (const auto& [descricao, preenche] : casos) {
        SCOPED_TRACE(descricao);
        TBrioSintegra s;
        PreencheCabecalho(s);
        s.FileName = Nome;
        preenche(s);
        std::string mensagem;
        try {
            s.GeraArquivo();
        } catch (const rtl::Exception& e) {
            mensagem = e.Message();
        }
        // A result of 0 from rfind with start 0 means the message begins with this text. The
        // middle holds the bad line, which differs from case to case, so it is left out of the
        // comparison.
        EXPECT_EQ(mensagem.rfind("Registro inválido!\rDeve conter 126 posições. \rRegistro: ", 0), 0u) << mensagem;
        EXPECT_NE(mensagem.find("\rpossui 127 posições."), std::string::npos) << mensagem;
        // Neither the file nor a temporary is left from the case.
        EXPECT_TRUE(Pasta.Arquivos().empty());
    }
}

TEST_F(SintegraArquivo, DayRecordWithoutItsMasterStopsTheFile) {
    PreencheMovimento(S);
    // The same day at another time of day is another day for the match.
    S.Registros60A()[2]->Emissao = Dia(5) + 0.5;
    EXPECT_EQ(ErroDeGeracao(), "Registro 60A sem registro 60M correspondente!\r05/03/2024 - BE091010100011223344");
    EXPECT_TRUE(Pasta.Arquivos().empty());
    EXPECT_EQ(S.Registros60M().Count(), 0);
    EXPECT_EQ(S.Registros60A().Count(), 0);

    // The failure has emptied the lists, so the movement is filled in again with a good 60A before
    // the next bad record is added.
    PreencheMovimento(S);
    auto d = std::make_unique<TRegistro60D>();
    d->Emissao = Dia(6);
    d->NumSerie = "XYZ";
    S.Registros60D().Add(std::move(d));
    EXPECT_EQ(ErroDeGeracao(), "Registro 60D sem registro 60M correspondente!\r06/03/2024 - XYZ");

    PreencheMovimento(S);
    auto i = std::make_unique<TRegistro60I>();
    i->Emissao = Dia(4);
    // One character shorter than the printer number of the master of that day. The match takes the
    // whole number, so the common beginning does not help.
    i->NumSerie = "BE09101010001122334";
    S.Registros60I().Add(std::move(i));
    EXPECT_EQ(ErroDeGeracao(), "Registro 60I sem registro 60M correspondente!\r04/03/2024 - BE09101010001122334");
}

// ---------------------------------------------------------------- a generation killed part-way

// The child: a large Sintegra file (the day's movement and many products) into QUENDOR_SINTEGRA_ARQUIVO.
TEST(SintegraInterrompidaFilho, Gera) {
    // Works as a test and as a program: the test further down starts it in a child process with
    // this variable set, and a normal run of the suite skips it.
    const char* arquivo = std::getenv("QUENDOR_SINTEGRA_ARQUIVO");
    if (!arquivo) GTEST_SKIP() << "só no processo filho";
    TBrioSintegra s;
    s.FileName = arquivo;
    PreencheMovimento(s);
    // At 128 bytes a line, 126 and the CR LF, these products give about 18 MiB. That keeps the
    // writing going long enough to be killed at several points, and the parent asserts that the
    // result is over 10 MiB.
    for (int p = 0; p < 150000; ++p) {
        auto r = std::make_unique<TRegistro75>();
        r->DataInicial = rtl::EncodeDate(2024, 3, 1);
        r->DataFinal = rtl::EncodeDate(2024, 3, 31);
        // Runs from 7891000100000 to 7891000249999. The codes must differ, since a product with a
        // repeated code does not enter the list.
        r->Codigo = "7891000" + std::to_string(100000 + p);
        r->NCM = "27101259";
        r->Descricao = "Produto de conveniência " + std::to_string(p);
        r->Unidade = "UN";
        r->AliquotaICMS = 18;
        s.Registros75().Add(std::move(r));
    }
    s.GeraArquivo();
}

// The generation killed (SIGKILL) over an older file of the same name while its temporary file
// stands, at points through its writing and at its rename: each time the name holds the older
// file whole; a generation not killed leaves the complete new one.
TEST_F(SintegraArquivo, MortaEmQualquerPontoDeixaOAntigoOuONovo) {
    // About 2 MiB, so an older file that is partly overwritten or cut short differs from this text
    // in length or content.
    const std::string antigo = "arquivo anterior\r\n" + std::string(size_t{2} << 20, 'V');
    // Puts the older file back in place. It is also handed to the helper below, because a run that
    // completes replaces the file.
    const auto prepara = [&] {
        std::ofstream f(Nome, std::ios::binary | std::ios::trunc);
        f << antigo;
    };
    const std::vector<std::pair<std::string, std::string>> ambiente = {{"QUENDOR_SINTEGRA_ARQUIVO", Nome}};
    prepara();
    // A first run that nobody kills. It shows that the child works, and its size tells the helper
    // how much there is to write.
    ASSERT_EQ(testsupport::RodaTesteFilho("SintegraInterrompidaFilho.Gera", ambiente), 0);
    const std::string novo = LeBytes(Nome);
    ASSERT_GT(novo.size(), size_t{10} << 20);
    int mortes = 0;
    testsupport::MataNaJanelaDoTemporario(
        "SintegraInterrompidaFilho.Gera", ambiente, Nome + ".tmp", Nome, novo.size(), 8, prepara,
        [&](const std::string& onde) {
            const std::string ficou = LeBytes(Nome);
            // The older file has to be there whole. The message gives the point of the kill and
            // the size found, and not the content.
            EXPECT_TRUE(ficou == antigo) << "morta " << onde << ": " << ficou.size() << " bytes";
            ++mortes;
        });
    // Guards against checks that did not run: with the argument 8 above the callback has to come
    // nine times, and a helper that killed nothing would leave the counter at 0.
    EXPECT_EQ(mortes, 9);
}

// The growing lists written ahead as they fill give the file they give held in memory, byte for
// byte: the notes and items in their order (the items before their vehicles), a day's printer
// records under the first master of their day and printer (days added out of order, a second
// master of a day), with either validator; a bad record or a day without master stops the file
// with the message it stops it with in memory.
TEST_F(SintegraArquivo, ListsWrittenAheadGiveTheSameFile) {
    // Must give the same records on each call, because the files compared below come from separate
    // generators filled by it.
    const auto preenche = [](TBrioSintegra& s) {
        PreencheMovimento(s);
        // The same day and printer as the master with CRZ 44. Day records go under the first of
        // the two, so this one stands without any.
        s.Registros60M().Add(Mestre(4, 46, 50, 975408.65, 100, 100));  // a second master of day 4
        // Each round adds one 50, one 54, one 60D and one 60I, so the growing lists fill side by
        // side and not one after the other. The days of the 50 records run from 1 to 9 and start
        // again, which leaves that list unsorted by date.
        for (int k = 0; k < 23; ++k) {
            auto n = std::make_unique<TRegistro50>();
            n->CPFCNPJ = "98.765.432/0001-10";
            n->DataDocumento = Dia(1 + k % 9);
            n->UF = "MG";
            n->Modelo = "55";
            n->Serie = "1";
            n->Numero = std::to_string(2000 + k / 2);
            n->Cfop = k % 2 ? "1.102" : "1.403";
            n->EmissorDocumento = "T";
            n->ValorContabil = 10.25 * k;
            n->Situacao = "N";
            s.Registros50().Add(std::move(n));
            auto i = std::make_unique<TRegistro54>();
            i->CPFCNPJ = "98.765.432/0001-10";
            i->Modelo = "55";
            i->Serie = "1";
            // Three items share a note number, with the item numbers 1, 2 and 3. The 50 records
            // change their number after two, so the two lists do not move in step.
            i->Numero = std::to_string(2000 + k / 3);
            i->CFOP = "1102";
            i->CST = k % 4 ? "000" : "060";
            i->NumeroItem = 1 + k % 3;
            i->Codigo = k % 5 ? "7891234567895" : "Ã‡ÚCAR CRISTAL";
            i->Quantidade = 1 + k;
            i->Valor = 3.5 * k;
            s.Registros54().Add(std::move(i));
            // Days 5, 4, 5, 4 ... in runs of three.
            const int dia = (k / 3) % 2 ? 4 : 5;
            auto d = std::make_unique<TRegistro60D>();
            d->Emissao = Dia(dia);
            d->NumSerie = "BE091010100011223344";
            d->Codigo = "P" + std::to_string(k);
            d->Quantidade = k;
            d->Valor = 2.5 * k;
            d->StAliquota = "1800";
            s.Registros60D().Add(std::move(d));
            auto c = std::make_unique<TRegistro60I>();
            c->Emissao = Dia(dia);
            c->NumSerie = "BE091010100011223344";
            c->ModeloDoc = "2D";
            c->Cupom = std::to_string(300 + k / 4);
            c->Item = 1 + k % 4;
            c->Codigo = "P" + std::to_string(k % 7);
            c->Quantidade = 1;
            c->Valor = 1.99 * k;
            c->StAliquota = k % 2 ? "F" : "1800";
            s.Registros60I().Add(std::move(c));
        }
        // Belongs to item 2 of note 2001, the one added at k = 4: 2000+4/3 is 2001 and 1+4%3 is 2.
        // It is added last, when its item may already have been written ahead.
        auto v = std::make_unique<TRegistro56>();
        v->Modelo = "55";
        v->Serie = "1";
        v->Numero = "2001";
        v->Cfop = "1102";
        v->NumeroItem = 2;
        v->Chassi = "9BWZZZ377VT004251";
        s.Registros56().Add(std::move(v));
    };
    for (TVersaoValidador versao : {vv524, vv523}) {
        std::vector<std::string> arquivos;
        // The first limit is far above the number of records, so that file is the one made in
        // memory and the reference for the other two. A limit of 1 writes ahead at once, and 4
        // leaves part of a list in memory.
        for (size_t emMemoria : {size_t{100000}, size_t{1}, size_t{4}}) {
            TBrioSintegra s;
            // Set before the records are added, since the limit acts while the lists fill.
            s.SetRegistrosEmMemoria(emMemoria);
            s.VersaoValidador = versao;
            s.FileName = Pasta.Caminho("S" + std::to_string(emMemoria) + ".TXT");
            preenche(s);
            if (emMemoria == 1) {
                EXPECT_EQ(s.Registros60I().Count(), 0);  // all of them written ahead
            }
            s.GeraArquivo();
            arquivos.push_back(LeBytes(s.FileName));
        }
        // A line takes 128 bytes with its CR LF, so the file has more than 80 lines. Three files
        // that were equal because they were empty would not pass.
        ASSERT_GT(arquivos[0].size(), 80u * 128);
        EXPECT_EQ(arquivos[1], arquivos[0]) << versao;
        EXPECT_EQ(arquivos[2], arquivos[0]) << versao;
    }
    EXPECT_EQ(Linhas(LeBytes(Pasta.Caminho("S1.TXT")))[0], Linha10);

    // A bad item written ahead, and a printer's record of a day without master.
    const auto erro = [&](const std::function<void(TBrioSintegra&)>& estraga) {
        std::vector<std::string> mensagens;
        for (size_t emMemoria : {size_t{100000}, size_t{1}}) {
            TBrioSintegra s;
            s.SetRegistrosEmMemoria(emMemoria);
            s.FileName = Pasta.Caminho("ERRO" + std::to_string(emMemoria) + "_" + std::to_string(mensagens.size()) + ".TXT");
            // A failed generation keeps an older file of the same name, so the check for no file
            // below needs the name to be free.
            std::filesystem::remove(s.FileName);
            preenche(s);
            estraga(s);
            try {
                s.GeraArquivo();
                mensagens.push_back("(nenhum erro)");
            } catch (const rtl::Exception& e) {
                mensagens.push_back(e.Message());
            }
            EXPECT_FALSE(std::filesystem::exists(s.FileName));
            EXPECT_EQ(s.Registros54().Count(), 0);
        }
        EXPECT_EQ(mensagens[1], mensagens[0]);
        return mensagens[0];
    };
    // 1e12 with two decimals has 15 digits for a column of 12. The 60I added after it is of day 5
    // and has a master, so the error has to be the one of the item.
    EXPECT_NE(erro([](TBrioSintegra& s) {
                  auto i = std::make_unique<TRegistro54>();
                  i->CPFCNPJ = "98.765.432/0001-10";
                  i->Valor = 1e12;  // more digits than its column
                  s.Registros54().Add(std::move(i));
                  auto c = std::make_unique<TRegistro60I>();
                  c->Emissao = Dia(5);
                  c->NumSerie = "BE091010100011223344";
                  s.Registros60I().Add(std::move(c));
              }).find("Registro inválido!"),
              std::string::npos);
    // Day 7 has no master in the movement. The record may be written ahead before that is known,
    // yet the message must still name the day and the printer.
    EXPECT_EQ(erro([](TBrioSintegra& s) {
                  auto c = std::make_unique<TRegistro60I>();
                  c->Emissao = Dia(7);
                  c->NumSerie = "BE091010100011223344";
                  s.Registros60I().Add(std::move(c));
              }),
              "Registro 60I sem registro 60M correspondente!\r07/03/2024 - BE091010100011223344");
}

}  // namespace
