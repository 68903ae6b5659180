/*
 * Checks the validator of Brazilian document numbers through its public surface: the
 * TBrioValidador object, the Validar functions that return a message, and the bare check digit
 * functions. The two helpers build a new object for each call, so table-driven cases share no
 * state; tests about messages, exceptions or ignored characters keep one object and change its
 * properties between calls. Good numbers are mostly paired with a near miss, such as a changed
 * last digit, a wrong length or another state. No test needs another to run before it.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/validador/BrioValidador.h"

using namespace validador;

namespace {

// Gives only the verdict. The object keeps its default settings, so punctuated text is accepted
// here, and the message is lost; tests that need the reason use the Validar functions or their own
// object.
bool Valido(TBrioValTipoDocto tipo, const std::string& documento, const std::string& complemento = "") {
    TBrioValidador v;
    v.TipoDocto = tipo;
    v.Documento = documento;
    v.Complemento = complemento;
    return v.Validar();
}

// Formats without validating first, so an expected text here says nothing about whether the number
// is good.
std::string Formatado(TBrioValTipoDocto tipo, const std::string& documento, const std::string& complemento = "") {
    TBrioValidador v;
    v.TipoDocto = tipo;
    v.Documento = documento;
    v.Complemento = complemento;
    return v.Formatar();
}

// The same text with its last digit moved on by one.
std::string UltimoDigitoTrocado(std::string s) {
    // The digit 9 wraps to 0, so 12345678909 becomes 12345678900 and the length stays the same.
    // The text must not be empty and must end in a digit, which punctuated numbers do as well.
    s.back() = static_cast<char>('0' + (s.back() - '0' + 1) % 10);
    return s;
}

TEST(BrioValidador, CPFAndCNPJCheckDigits) {
    for (const char* cpf : {"11144477735", "111.444.777-35", "52998224725", "12345678909"}) {
        EXPECT_TRUE(Valido(docCPF, cpf)) << cpf;
        EXPECT_FALSE(Valido(docCPF, UltimoDigitoTrocado(cpf))) << cpf;
    }
    for (const char* cnpj : {"11222333000181", "11.222.333/0001-81", "33000167000101", "00000000000191",
                             "60701190000104"}) {
        EXPECT_TRUE(Valido(docCNPJ, cnpj)) << cnpj;
        EXPECT_FALSE(Valido(docCNPJ, UltimoDigitoTrocado(cnpj))) << cnpj;
    }
    // A wrong first check digit with a second one worked out from it is still wrong.
    EXPECT_FALSE(Valido(docCPF, "11144477745"));
    EXPECT_FALSE(Valido(docCNPJ, "11222333000191"));
    // Repeated digits pass the arithmetic but are no document.
    EXPECT_FALSE(Valido(docCPF, "11111111111"));
    // With zeros alone the weighted sum is 0 and remainder 0 gives check digit 0, so both digits
    // match and only a separate rule can refuse it.
    EXPECT_FALSE(Valido(docCNPJ, "00000000000000"));
    // Eleven characters, so counting them is not enough: the letter in the last place has to be
    // noticed.
    EXPECT_FALSE(Valido(docCPF, "1114447773A"));
    EXPECT_FALSE(Valido(docCNPJ, "1122233300018"));
    EXPECT_FALSE(Valido(docCPF, "11222333000181"));  // a CNPJ is no CPF
}

TEST(BrioValidador, MessagesEmptyDocumentsAndExceptions) {
    EXPECT_EQ(ValidarCPF("11144477735"), "");
    EXPECT_EQ(ValidarCPF(""), "CPF não informado");
    // Ten digits: the wrong length has its own message and is not reported as an invalid number.
    EXPECT_EQ(ValidarCPF("1114447773"), "CPF deve ter 11 dígitos");
    EXPECT_EQ(ValidarCPF("11144477736"), "CPF inválido");
    // Blanks alone count as an empty document, not as one of the wrong length.
    EXPECT_EQ(ValidarCNPJ("   "), "CNPJ não informado");
    EXPECT_EQ(ValidarCNPJ("11222333000182"), "CNPJ inválido");
    EXPECT_EQ(ValidarCNPJ("112223330001"), "CNPJ deve ter 14 dígitos");
    EXPECT_EQ(ValidarUF("XX"), "UF inválida");
    EXPECT_EQ(ValidarIE("110042490115", "SP"), "Inscrição Estadual inválida para SP");
    // The number is good for SP; without a state there are no rules to check it by, so the message
    // blames the state.
    EXPECT_EQ(ValidarIE("110042490114", ""), "UF da Inscrição Estadual inválida");
    EXPECT_EQ(ValidarIE("", "SP"), "Inscrição Estadual não informada");
    EXPECT_EQ(ValidarCEP("01310100", "RJ"), "CEP inválido para RJ");
    EXPECT_EQ(ValidarCEP("0131010", "SP"), "CEP deve ter 8 dígitos");
    EXPECT_EQ(ValidarGTIN("4006381333932"), "Dígito verificador do GTIN inválido");

    TBrioValidador v;
    v.TipoDocto = docCNPJ;
    // Documento was not set, so it is empty here and PermiteVazio alone decides the result.
    EXPECT_FALSE(v.Validar());
    v.PermiteVazio = true;
    EXPECT_TRUE(v.Validar());
    // The failed call before must leave no message behind once a later call succeeds.
    EXPECT_EQ(v.MsgErro(), "");

    v.Documento = "11222333000182";
    v.RaiseExcept = true;
    try {
        v.Validar();
        // Reached only if Validar returns instead of throwing; without it a missing exception
        // would pass unnoticed.
        FAIL() << "no exception";
    } catch (const EBrioValidadorException& e) {
        EXPECT_STREQ(e.what(), "CNPJ inválido");
    }
    // The object stays usable after throwing. RaiseExcept is still on, so a refusal here would
    // escape the test as an exception.
    v.Documento = "11222333000181";
    EXPECT_TRUE(v.Validar());
    EXPECT_EQ(v.MsgErro(), "");
}

TEST(BrioValidador, CharactersToIgnore) {
    TBrioValidador v;
    v.TipoDocto = docCPF;
    v.Documento = " 111.444.777-35 ";
    EXPECT_TRUE(v.Validar());
    // With nothing to ignore, the dots, the hyphen and the outer blanks count as characters, so
    // the text is refused for its length although its digits are good.
    v.IgnorarChar.clear();
    EXPECT_FALSE(v.Validar());
    EXPECT_EQ(v.MsgErro(), "CPF deve ter 11 dígitos");
    v.Documento = "11144477735";
    EXPECT_TRUE(v.Validar());
    v.TipoDocto = docCNPJ;
    // The set cleared above stays empty until replaced. The blank has to be in it, because this
    // number is grouped with blanks.
    v.IgnorarChar = "./- ";
    v.Documento = "11 222 333 0001 81";
    EXPECT_TRUE(v.Validar());
}

TEST(BrioValidador, StateCodes) {
    for (const char* uf : {"AC", "AL", "AM", "AP", "BA", "CE", "DF", "ES", "GO", "MA", "MG", "MS", "MT", "PA",
                           "PB", "PE", "PI", "PR", "RJ", "RN", "RO", "RR", "RS", "SC", "SE", "SP", "TO"})
        EXPECT_TRUE(Valido(docUF, uf)) << uf;
    // State codes are case sensitive, unlike the word ISENTO, which is accepted in lower case.
    EXPECT_FALSE(Valido(docUF, "sp"));
    EXPECT_FALSE(Valido(docUF, "EX"));
    EXPECT_FALSE(Valido(docUF, "SPA"));
    EXPECT_EQ(ValidarUF(""), "UF não informada");
}

// One published example per form of each state's registration; the last digit
// of each is a check digit.
const struct {
    const char* ie;
    const char* uf;
    // The exact text Formatar must give for the bare number; it must also validate when fed back
    // in.
    const char* formatada;
} kExemplosIE[] = {
    {"0100482300112", "AC", "01.004.823/001-12"}, {"240000048", "AL", "240000048"},
    {"030123459", "AP", "030123459"},             {"999999990", "AM", "99.999.999-0"},
    {"12345663", "BA", "123456-63"},              {"100000306", "BA", "1000003-06"},
    {"060000015", "CE", "06000001-5"},            {"0730000100109", "DF", "07300001001-09"},
    {"999999990", "ES", "999.999.99-0"},          {"109876547", "GO", "10.987.654-7"},
    {"120000385", "MA", "120000385"},             {"00130000019", "MT", "0013000001-9"},
    {"283456787", "MS", "28345678-7"},            {"0623079040081", "MG", "062.307.904/0081"},
    {"159999995", "PA", "15-999999-5"},           {"060000015", "PB", "06000001-5"},
    {"1234567850", "PR", "12345678-50"},          {"032141840", "PE", "0321418-40"},
    {"18100100000049", "PE", "18.1.001.0000004-9"}, {"193016567", "PI", "193016567"},
    {"99999993", "RJ", "99.999.99-3"},            {"200400401", "RN", "20.040.040-1"},
    {"2000400400", "RN", "20.0.040.040-0"},       {"2243658792", "RS", "224/3658792"},
    {"00000000625213", "RO", "0000000062521-3"},  {"101625213", "RO", "101.62521-3"},
    {"240066281", "RR", "24006628-1"},            {"251040852", "SC", "251.040.852"},
    {"110042490114", "SP", "110.042.490.114"},    {"271234563", "SE", "27123456-3"},
    {"29010227836", "TO", "29.01.022783-6"},
};

TEST(BrioValidador, StateRegistrationExamplesOfEveryState) {
    for (const auto& c : kExemplosIE) {
        EXPECT_TRUE(Valido(docInscEst, c.ie, c.uf)) << c.uf << " " << c.ie;
        EXPECT_FALSE(Valido(docInscEst, UltimoDigitoTrocado(c.ie), c.uf)) << c.uf << " " << c.ie;
        EXPECT_EQ(Formatado(docInscEst, c.ie, c.uf), c.formatada) << c.uf;
        EXPECT_TRUE(Valido(docInscEst, c.formatada, c.uf)) << c.uf << " " << c.formatada;
    }
}

// Rows are chosen around the exceptions. In Bahia 61234557 and 061234557 both hold, since the
// leading zero moves the deciding digit 6 from first to second place. In Goiás 110944020 and
// 110944021 both hold, the one number with two accepted check digits. In Mato Grosso 130000019
// stands for 00130000019.
TEST(BrioValidador, StateRegistrationRulesOfEachState) {
    const struct {
        const char* ie;
        const char* uf;
        bool valida;
    } casos[] = {
        // São Paulo: rural producers carry a P and one check digit, in the ninth place.
        {"P011004243002", "SP", true}, {"P-01100424.3/002", "SP", true}, {"P011004244002", "SP", false},
        {"110042490124", "SP", false},  // first check digit wrong
        {"11004249011", "SP", false}, {"1100424901140", "SP", false},
        // Exempt, with any case, but only for a state.
        {"ISENTO", "SP", true}, {"isento", "MG", true}, {" ISENTO ", "RS", true}, {"ISENTO", "XX", false},
        {"110042490114", "XX", false}, {"110042490114", "sp", false}, {"110042490114", "RJ", false},
        // Bahia: the first digit (8 digits) or the second (9 digits) picks modulus 10 or 11.
        {"61234557", "BA", true}, {"061234557", "BA", true}, {"1000003", "BA", false},
        // Amapá: the ranges of numbers add 5 or 9 to the sum; a result of 11 gives 0 or 1.
        {"030170071", "AP", true}, {"030190290", "AP", true}, {"040123459", "AP", false},
        // Goiás: one number takes 0 or 1; remainder 1 gives 1 only inside a range.
        {"110944020", "GO", true}, {"110944021", "GO", true}, {"101031051", "GO", true},
        {"101031050", "GO", false}, {"101200030", "GO", true}, {"201234564", "GO", true},
        {"301234567", "GO", false},
        {"501234560", "MS", true}, {"383456787", "MS", false},
        {"000000000", "AM", false},  // a sum below 2 leaves no check digit
        {"130000019", "MT", true},   // short numbers take zeros in front
        {"18100100000031", "PE", true}, {"00000000625001", "RO", true},
        // Tocantins, former form: digits 3-4 name the kind of company (01, 02, 03 or 99).
        {"29990227836", "TO", true}, {"29040227836", "TO", false},
        {"012345679", "PI", false},  // registrations of Piauí begin with 19
        {"24000004A", "AL", false}, {"250000048", "AL", false}, {"340066281", "RR", false},
        {"0200482300112", "AC", false}, {"0830000100109", "DF", false},
        {"120000385", "PA", false}, {"150000385", "MA", false}, {"300400401", "RN", false},
        {"22436587920", "RS", false}, {"123456785", "PR", false},
    };
    for (const auto& c : casos) EXPECT_EQ(Valido(docInscEst, c.ie, c.uf), c.valida) << c.uf << " " << c.ie;
}

TEST(BrioValidador, StateRegistrationFormattedFirstThenChecked) {
    // The settings screen formats what was typed and then checks it ignoring "./-".
    TBrioValidador v;
    v.TipoDocto = docInscEst;
    v.Complemento = "SP";
    v.Documento = "P011004243002";
    // The punctuated text replaces the typed one, so the check below proves that Formatar's output
    // is valid input for Validar.
    v.Documento = v.Formatar();
    EXPECT_EQ(v.Documento, "P-01100424.3/002");
    EXPECT_TRUE(v.Validar());
    v.Documento = "ISENTO";
    EXPECT_EQ(v.Formatar(), "ISENTO");
    v.Documento = "1234";
    EXPECT_EQ(v.Formatar(), "1234");  // no form of its state: left as typed
    // Formatar does not report a number it cannot format, so only Validar tells the caller that it
    // is bad.
    EXPECT_FALSE(v.Validar());
}

// The rows sit on the edges of the ranges: SP takes 01000000 and 19999999 but not 00999999 or
// 20000000. DF and GO interleave (70040010 DF, 72800000 GO, 73000000 DF, 74000000 GO), so one
// lower and one upper bound for each would not separate them. With no state given, the number is
// still checked, and zeros alone are refused.
TEST(BrioValidador, PostalCodesByState) {
    const struct {
        const char* cep;
        const char* uf;
        bool valido;
    } casos[] = {
        {"01310100", "SP", true}, {"01310-100", "SP", true}, {"01000000", "SP", true}, {"19999999", "SP", true},
        {"00999999", "SP", false}, {"20000000", "SP", false}, {"20040020", "RJ", true}, {"70040010", "DF", true},
        {"73000000", "DF", true},  {"72800000", "GO", true},  {"74000000", "GO", true}, {"69300000", "RR", true},
        {"69300000", "AM", false}, {"69400000", "AM", true},  {"69900000", "AC", true}, {"99999999", "RS", true},
        {"01310100", "", true},    {"00000000", "", false},   {"1310100", "SP", false}, {"013101000", "SP", false},
        {"0131010A", "SP", false}, {"01310100", "XX", false}, {"", "SP", false},
    };
    for (const auto& c : casos) EXPECT_EQ(Valido(docCEP, c.cep, c.uf), c.valido) << c.uf << " " << c.cep;
    EXPECT_EQ(ValidarCEP("01310100", "XX"), "UF do CEP inválida");
    EXPECT_EQ(ValidarCEP("00000000"), "CEP inválido");
    EXPECT_EQ(Formatado(docCEP, "01310100"), "01310-100");
}

TEST(BrioValidador, GTINCheckDigit) {
    // EAN-8, UPC-A (GTIN-12), EAN-13 and GTIN-14.
    for (const char* gtin : {"73513537", "96385074", "036000291452", "4006381333931", "6291041500213",
                             "7891000315507", "10614141000415", "00614141000418"}) {
        EXPECT_TRUE(Valido(docGTIN, gtin)) << gtin;
        EXPECT_FALSE(Valido(docGTIN, UltimoDigitoTrocado(gtin))) << gtin;
    }
    // The first three have 7, 11 and 15 digits. The last two are 14 characters long, an accepted
    // length, but hold a letter or a blank, and get the same message.
    for (const char* gtin : {"7351353", "40063813339", "400638133393100", "4006381333931X", "4006381 333931"})
        EXPECT_EQ(ValidarGTIN(gtin), "GTIN deve ter 8, 12, 13 ou 14 dígitos") << gtin;
    EXPECT_TRUE(Valido(docGTIN, "400638-1333931"));  // with the default characters to ignore
    EXPECT_EQ(ValidarGTIN(""), "GTIN não informado");
    // Takes the number without its check digit. Weights 3 and 1 alternate from the right: the sum
    // is 57, and 3 more reach 60.
    EXPECT_EQ(DigitoGTIN("629104150021"), 3);
    // No check digit can be -1, so it marks input that is not all digits.
    EXPECT_EQ(DigitoGTIN("62910415002A"), -1);
}

TEST(BrioValidador, MunicipalityCodes) {
    for (const char* codigo : {"5300108", "3550308", "1100015", "4314902", "9999999"})
        EXPECT_TRUE(Valido(docCodMunicipio, codigo)) << codigo;
    // In turn: a changed last digit, six digits, eight digits, zeros alone and another changed
    // last digit.
    for (const char* codigo : {"3550309", "355030", "35503080", "0000000", "1100016"})
        EXPECT_FALSE(Valido(docCodMunicipio, codigo)) << codigo;
}

TEST(BrioValidador, Modulo11) {
    // Weights run from 2 up to 9 from the right and then start again: the sum is 102, remainder 3,
    // and 11 - 3 = 8.
    EXPECT_EQ(Modulo11("112223330001"), 8);        // first check digit of a CNPJ
    EXPECT_EQ(Modulo11("1122233300018"), 1);       // and the second
    // The sum is 162, remainder 8, giving 3. The upper weight must be raised to 11, as the default
    // would start again at 2 after 9.
    EXPECT_EQ(Modulo11("111444777", 2, 11), 3);    // CPF weights 10 down to 2
    EXPECT_EQ(Modulo11("1114447773", 2, 11), 5);
    EXPECT_EQ(Modulo11("0"), 0);                   // remainder 0
    // 6 x 2 = 12 leaves 1, and 11 - 1 = 10 does not fit in one digit.
    EXPECT_EQ(Modulo11("6"), 0);                   // remainder 1 gives 0 too
    EXPECT_EQ(Modulo11("12a"), -1);
}

TEST(BrioValidador, DocumentFormats) {
    EXPECT_EQ(Formatado(docCPF, "11144477735"), "111.444.777-35");
    EXPECT_EQ(Formatado(docCNPJ, "11222333000181"), "11.222.333/0001-81");
    EXPECT_EQ(Formatado(docCNPJ, "11.222.333/0001-81"), "11.222.333/0001-81");
    // One digit short, so it comes back as typed instead of being punctuated in the wrong places.
    EXPECT_EQ(Formatado(docCNPJ, "1122233300018"), "1122233300018");
    EXPECT_EQ(Formatado(docGTIN, "7891000315507"), "7891000315507");
}

}  // namespace
