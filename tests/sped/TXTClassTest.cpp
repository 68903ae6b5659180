#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <functional>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/rtl/Files.h"
#include "platform/rtl/SysUtils.h"
#include "sped/BrioSped.h"
#include "sped/BrioTXTClass.h"
#include "sped/BrioTXTLinha.h"
#include "tests/sped/SpedTestSupport.h"

using namespace sped;

namespace {

// An engine set up as the EFD component sets its blocks.
struct EngineSped : TBrioTXTClass {
    EngineSped() {
        Delimitador = "|";
        TrimString = true;
        CurMascara = "#0.00";
    }
};

struct CasoCampo {
    const char* nome;
    std::string (*formata)(const TBrioTXTClass&);
    const char* esperado;
};

const CasoCampo kCasos[] = {
    // Text, C / C0:n / Cb:n and the null form.
    {"C texto", [](const TBrioTXTClass& t) { return t.LFill("ABC"); }, "|ABC"},
    {"C vazio", [](const TBrioTXTClass& t) { return t.LFill(""); }, "|"},
    {"C0:3 corta", [](const TBrioTXTClass& t) { return t.LFill("ABCDE", 3); }, "|ABC"},
    {"C0:3 preenche", [](const TBrioTXTClass& t) { return t.LFill("7", 3); }, "|007"},
    {"C0:3 vazio", [](const TBrioTXTClass& t) { return t.LFill("", 3); }, "|000"},
    {"C0:3? vazio", [](const TBrioTXTClass& t) { return t.LFill("", 3, true); }, "|"},
    {"C0:8 CEP de 7", [](const TBrioTXTClass& t) { return t.LFill("1310100", 8); }, "|01310100"},
    {"Cb:5 brancos ficam", [](const TBrioTXTClass& t) { return t.LFill("AB", 5, false, ' '); }, "|   AB"},
    {"C apara final", [](const TBrioTXTClass& t) { return t.LFill("  ABC  "); }, "|  ABC"},
    {"C0:4 conta caracteres", [](const TBrioTXTClass& t) { return t.LFill("ÇÃO", 4); }, "|0ÇÃO"},
    {"C0:2 corta acentos", [](const TBrioTXTClass& t) { return t.LFill("ÇÃO", 2); }, "|ÇÃ"},
    // R:n: fill blanks are trimmed away again.
    {"R:6", [](const TBrioTXTClass& t) { return t.RFill("AB", 6); }, "|AB"},
    {"R:2 corta", [](const TBrioTXTClass& t) { return t.RFill("ABCD", 2); }, "|AB"},
    {"R:5 com ?", [](const TBrioTXTClass& t) { return t.RFill("A B", 5, '?'); }, "|A?B??"},
    // N under CurMascara "#0.00": never filled nor cut.
    {"N 34.5", [](const TBrioTXTClass& t) { return t.LFill(34.5, 0); }, "|34,50"},
    {"N 34.5 largura 6", [](const TBrioTXTClass& t) { return t.LFill(34.5, 6); }, "|34,50"},
    {"N negativo", [](const TBrioTXTClass& t) { return t.LFill(-3.0, 0); }, "|-3,00"},
    {"N zero", [](const TBrioTXTClass& t) { return t.LFill(0.0, 0); }, "|0,00"},
    {"N? zero", [](const TBrioTXTClass& t) { return t.LFill(0.0, 0, 2, true); }, "|"},
    {"N empate par abaixo", [](const TBrioTXTClass& t) { return t.LFill(0.125, 0); }, "|0,12"},
    {"N empate par acima", [](const TBrioTXTClass& t) { return t.LFill(0.135, 0); }, "|0,14"},
    {"N sem milhar", [](const TBrioTXTClass& t) { return t.LFill(1234567.891, 0); }, "|1234567,89"},
    {"N quatro casas antes", [](const TBrioTXTClass& t) { return t.LFill(2.00499, 0); }, "|2,00"},
    {"N[#0.000]", [](const TBrioTXTClass& t) { return t.LFill(1.5, 0, 3, false, '0', "#0.000"); }, "|1,500"},
    {"N[#0.000000]", [](const TBrioTXTClass& t) { return t.LFill(1.5, 0, 6, false, '0', "#0.000000"); }, "|1,500000"},
    {"N[#0.00] cedilha", [](const TBrioTXTClass& t) { return t.LFill(-0.004, 0); }, "|0,00"},
    // Nd:k, implied decimals under "#".
    {"Nd:2 largura 3", [](const TBrioTXTClass& t) { return t.LFill(0.5, 3, 2, false, '0', "#"); }, "|050"},
    {"Nd:2? sem largura", [](const TBrioTXTClass& t) { return t.LFill(0.5, 0, 2, true, '0', "#"); }, "|50"},
    {"Nd:2 meio para longe do zero", [](const TBrioTXTClass& t) { return t.LFill(0.125, 0, 2, false, '0', "#"); }, "|013"},
    {"Nd:0", [](const TBrioTXTClass& t) { return t.LFill(12.0, 5, 0, false, '0', "#"); }, "|00012"},
    {"Nd:2 largura 13", [](const TBrioTXTClass& t) { return t.LFill(1234.56, 13, 2, false, '0', "#"); }, "|0000000123456"},
    // D:k.
    {"D:3", [](const TBrioTXTClass& t) { return t.DFill(2.5, 3); }, "|2,500"},
    {"D:0", [](const TBrioTXTClass& t) { return t.DFill(7, 0); }, "|7"},
    {"D:2? zero", [](const TBrioTXTClass& t) { return t.DFill(0, 2, true); }, "|"},
    {"D:2 zero", [](const TBrioTXTClass& t) { return t.DFill(0, 2); }, "|0,00"},
    {"D:2 empate longe do zero", [](const TBrioTXTClass& t) { return t.DFill(0.125, 2); }, "|0,13"},
    {"D:6", [](const TBrioTXTClass& t) { return t.DFill(0.0015, 6); }, "|0,001500"},
    // I, I0:n.
    {"I", [](const TBrioTXTClass& t) { return t.LFill(static_cast<int64_t>(42), 0); }, "|42"},
    {"I negativo", [](const TBrioTXTClass& t) { return t.LFill(-42, 0); }, "|-42"},
    {"I0:3", [](const TBrioTXTClass& t) { return t.LFill(5, 3); }, "|005"},
    {"I0:2 corta", [](const TBrioTXTClass& t) { return t.LFill(12345, 2); }, "|12"},
    {"I zero", [](const TBrioTXTClass& t) { return t.LFill(0, 0); }, "|0"},
    {"I? zero", [](const TBrioTXTClass& t) { return t.LFill(0, 0, true); }, "|"},
    {"I0:7 zero", [](const TBrioTXTClass& t) { return t.LFill(0, 7); }, "|0000000"},
    // DT, DT[m], DT?.
    {"DT", [](const TBrioTXTClass& t) { return t.LFill(rtl::EncodeDate(2016, 3, 1), "ddmmyyyy", false); }, "|01032016"},
    {"DT[mmyyyy]", [](const TBrioTXTClass& t) { return t.LFill(rtl::EncodeDate(2016, 3, 1), "mmyyyy", true); }, "|032016"},
    {"DT? zero", [](const TBrioTXTClass& t) { return t.LFill(rtl::TDateTime(0), "ddmmyyyy", true); }, "|"},
    {"DT zero", [](const TBrioTXTClass& t) { return t.LFill(rtl::TDateTime(0), "ddmmyyyy", false); }, "|30121899"},
    // Nv, VDFill.
    {"Nv Null", [](const TBrioTXTClass& t) { return t.VLFill(TVariant::Null()); }, "|"},
    {"Nv Empty", [](const TBrioTXTClass& t) { return t.VLFill(TVariant()); }, "|"},
    {"Nv numero", [](const TBrioTXTClass& t) { return t.VLFill(TVariant(18.0), 6, 2); }, "|18,00"},
    {"Nv zero", [](const TBrioTXTClass& t) { return t.VLFill(TVariant(0.0)); }, "|0,00"},
    {"VD Null", [](const TBrioTXTClass& t) { return t.VDFill(TVariant::Null(), 2); }, "|"},
    {"VD numero", [](const TBrioTXTClass& t) { return t.VDFill(TVariant(1.5), 3); }, "|1,500"},
};

}  // namespace

TEST(TBrioTXTClassCampos, FormasDeCampo) {
    EngineSped txt;
    for (const CasoCampo& c : kCasos) EXPECT_EQ(c.formata(txt), c.esperado) << c.nome;
}

TEST(TBrioTXTClassCampos, SemTrimStringOsBrancosFicam) {
    TBrioTXTClass txt;
    txt.Delimitador = "|";
    EXPECT_EQ(txt.LFill("AB  "), "|AB  ");
    EXPECT_EQ(txt.RFill("AB", 4), "|AB  ");
}

// A delimiter or a line break in a text keeps the line's field count and the record whole.
TEST(TBrioTXTClassCampos, SeparadorEQuebraDeLinhaNoTexto) {
    TBrioTXTClass txt;
    txt.Delimitador = "|";
    std::vector<std::string> erros;
    txt.OnError = [&](const std::string& m) { erros.push_back(m); };
    EXPECT_EQ(txt.LFill("MOUSE|USB"), "|MOUSE USB");
    EXPECT_EQ(txt.RFill("LINHA\r\nDOIS|", 14), "|LINHA  DOIS   ");
    EXPECT_EQ(txt.LFill("SEM NADA"), "|SEM NADA");
    ASSERT_EQ(erros.size(), 2u);
    EXPECT_EQ(erros[0], "O conteúdo \"MOUSE USB\" tinha separador de campo ou quebra de linha, trocados por espaço");
    // Fixed-width records have no delimiter; a line break still cannot split them.
    TBrioTXTClass fixo;
    EXPECT_EQ(fixo.RFill("A|B\nC", 6), "A|B C ");
}

// The appending forms write what LFill returns, under every setting of the engine.
TEST(TBrioTXTClassCampos, AnexarDaOMesmoQueLFill) {
    const char* const textos[] = {"", "ABC", "AB  ", "  AB", "ÇÃO", "ABCDE", "MOUSE|USB", "UM\nDOIS", " "};
    const double numeros[] = {0, 12.345, -0.004, 1.5, 100000.125, -7};
    const int64_t inteiros[] = {0, 7, -12, 1234567};
    for (const char* delimitador : {"|", "", ";|", " |", "-", "7"})
        for (bool trim : {false, true}) {
            TBrioTXTClass txt;
            txt.Delimitador = delimitador;
            txt.TrimString = trim;
            txt.CurMascara = "#0.00";
            int erros = 0, errosAnexando = 0;
            const std::string quem = std::string("delimitador \"") + delimitador + "\" trim " + (trim ? "1" : "0");
            for (const char* t : textos)
                for (int tamanho : {0, 2, 4})
                    for (bool nulo : {false, true}) {
                        txt.OnError = [&](const std::string&) { ++erros; };
                        const std::string esperado = txt.LFill(t, tamanho, nulo, '0');
                        txt.OnError = [&](const std::string&) { ++errosAnexando; };
                        std::string linha = "|C170";
                        txt.AnexaLFill(linha, t, tamanho, nulo, '0');
                        EXPECT_EQ(linha, "|C170" + esperado) << quem << " texto \"" << t << "\" " << tamanho;
                    }
            EXPECT_EQ(errosAnexando, erros) << quem;
            for (double v : numeros)
                for (const char* mascara : {"", "#0.00000", "#", "#,##0.00"})
                    for (bool nulo : {false, true}) {
                        std::string linha = "x";
                        txt.AnexaLFill(linha, v, 5, 3, nulo, '0', mascara);
                        EXPECT_EQ(linha, "x" + txt.LFill(v, 5, 3, nulo, '0', mascara)) << quem << " " << v << mascara;
                    }
            // Amounts: the text of their double, ties at the mask's last place and past 2^50
            // ten-thousandths included.
            for (int64_t raw : {int64_t{0}, int64_t{123450}, int64_t{-125}, int64_t{5}, int64_t{15}, int64_t{-999999},
                                int64_t{1} << 50, -(int64_t{1} << 51) - 7, int64_t{123456789012345678}})
                for (const char* mascara : {"", "#0.00000", "#", "#,##0.00", "#0.0000", "0.#"})
                    for (bool nulo : {false, true}) {
                        const rtl::Currency c = rtl::Currency::FromRaw(raw);
                        std::string linha = "x";
                        txt.AnexaLFill(linha, c, 5, 3, nulo, '0', mascara);
                        EXPECT_EQ(linha, "x" + txt.LFill(c.ToDouble(), 5, 3, nulo, '0', mascara))
                            << quem << " " << raw << mascara;
                    }
            for (int64_t v : inteiros)
                for (int tamanho : {0, 3})
                    for (bool nulo : {false, true}) {
                        std::string linha = "x";
                        txt.AnexaLFill(linha, v, tamanho, nulo);
                        EXPECT_EQ(linha, "x" + txt.LFill(v, tamanho, nulo)) << quem << " " << v;
                    }
        }
}

// The amounts' digits come from their ten-thousandths in integer arithmetic, a path per count of
// decimals: each agrees with the currency formatter of the run-time library, which works on the
// decimal text (ties at the mask's last place go to the even neighbour in both).
TEST(TBrioTXTClassCampos, ValoresDaMascaraComoOFormatadorDeMoeda) {
    EngineSped txt;
    const std::string zeros35(35, '0');
    const std::string mascaras[] = {"#0", "#0.0", "#0.00", "#0.000", "#0.0000", "#0.00000", "#0.000000",
                                    "#0.00000000", "#.##", "0.#", "000.00", "#0.0#", zeros35 + ".00"};
    const int64_t brutos[] = {0, 1, 4, 5, 6, 15, 25, 49, 50, 51, 125, 135, 150, 250, 349, 350, 4999, 5000,
                              5001, 15000, 25000, 99995, 99999, 123450, 1234567891, int64_t{1} << 49,
                              (int64_t{1} << 50) - 1, 922337203685477};
    for (const std::string& mascara : mascaras)
        for (int64_t bruto : brutos)
            for (int sinal : {1, -1}) {
                const rtl::Currency c = rtl::Currency::FromRaw(sinal * bruto);
                std::string linha = "|C170";
                txt.AnexaLFill(linha, c, 0, 2, false, '0', mascara);
                EXPECT_EQ(linha, "|C170|" + rtl::FormatCurr(mascara, c)) << mascara << " " << sinal * bruto;
            }
    // Many decimals on large amounts: the zeros past the fourth decimal never overflow the digits.
    for (const std::string& mascara : {std::string("#0.00000000"), std::string("#0.0000000000"),
                                       std::string("0.000000000000"), std::string("#0.") + std::string(18, '0')})
        for (int64_t bruto : {int64_t{18446744073709}, int64_t{18446744073710}, int64_t{123456789012345},
                              (int64_t{1} << 50) - 1})
            for (int sinal : {1, -1}) {
                const rtl::Currency c = rtl::Currency::FromRaw(sinal * bruto);
                std::string linha;
                txt.AnexaLFill(linha, c, 0, 2, false, '0', mascara);
                EXPECT_EQ(linha, "|" + rtl::FormatCurr(mascara, c)) << mascara << " " << sinal * bruto;
            }
    // A mask longer than the digits' own buffer goes to the general formatter.
    const std::string longa = std::string(60, '0') + ".00";
    std::string linha;
    txt.AnexaLFill(linha, rtl::Currency::FromRaw(-12345), 0, 2, false, '0', longa);
    EXPECT_EQ(linha, "|" + rtl::FormatCurr(longa, rtl::Currency::FromRaw(-12345)));
}

namespace {

// The engine under the settings of a case, its error event counting in `erros`.
void Ajusta(TBrioTXTClass& txt, const char* delimitador, bool trim, const char* mascara, int& erros) {
    txt.Delimitador = delimitador;
    txt.TrimString = trim;
    txt.CurMascara = mascara;
    txt.OnError = [&erros](const std::string&) { ++erros; };
}

}  // namespace

// The line builder gives the text of the appending forms field for field, under every setting of
// the engine, and goes through the engine (with its error event) where a field cannot stand as it is.
TEST(TBrioTXTClassCampos, ConstrutorDeLinhaDaOMesmoQueAnexar) {
    const std::string longo(700, 'L');
    const std::string textos[] = {"", "ABC", "AB  ", "  AB", "ÇÃO", "ABCDE", "MOUSE|USB", "UM\nDOIS", " ", longo};
    const double numeros[] = {0, 12.345, -0.004, 1.5, 100000.125, -7};
    const int64_t brutos[] = {0, 125, -135, 123456789, -(int64_t{1} << 51)};
    for (const char* delimitador : {"|", "", ";|", " |", "-", "7"})
        for (bool trim : {false, true})
            for (const char* mascara : {"#0.00", "#", "#,##0.00", "0.0#"}) {
                TBrioTXTClass txt;
                int erros = 0;
                Ajusta(txt, delimitador, trim, mascara, erros);
                std::string esperado = "|C170", obtido = "|C170";
                int errosEsperados = 0;
                for (int vez = 0; vez < 2; ++vez) {
                    std::string& linha = vez == 0 ? esperado : obtido;
                    erros = 0;
                    {
                        TLinhaTXT l(txt, linha);
                        for (const std::string& t : textos)
                            for (int tamanho : {0, 2, 4})
                                for (bool nulo : {false, true}) {
                                    if (vez == 0) txt.AnexaLFill(linha, t, tamanho, nulo);
                                    else l.Texto(t, tamanho, nulo);
                                }
                        for (int64_t bruto : brutos)
                            for (bool nulo : {false, true}) {
                                const rtl::Currency c = rtl::Currency::FromRaw(bruto);
                                if (vez == 0) txt.AnexaLFill(linha, c, 0, 2, nulo);
                                else l.Valor(c, nulo);
                            }
                        for (double v : numeros)
                            for (const char* m : {"", "#0.00000", "#", "#0.0000"})
                                for (bool nulo : {false, true}) {
                                    if (vez == 0) txt.AnexaLFill(linha, v, 0, 2, nulo, '0', m);
                                    else l.Numero(v, m, nulo);
                                }
                        for (int64_t v : {int64_t{0}, int64_t{7}, int64_t{-12}, int64_t{1234567}}) {
                            if (vez == 0) txt.AnexaLFill(linha, v, 0);
                            else l.Inteiro(v);
                        }
                    }
                    if (vez == 0) errosEsperados = erros;
                }
                const std::string quem = std::string("delimitador \"") + delimitador + "\" trim " + (trim ? "1" : "0") +
                                         " máscara " + mascara;
                EXPECT_EQ(obtido, esperado) << quem;
                EXPECT_EQ(erros, errosEsperados) << quem;
            }
}

// A line's fields through Campos, written straight or (when the settings or one of the fields ask
// for more) again by the builder, give the line and the errors of the builder's own fields under
// every setting of the engine; the straight way serves the plain lines of the usual settings.
TEST(TBrioTXTClassCampos, CamposDiretosDaoOMesmoQueOConstrutor) {
    struct TCaso {
        std::vector<std::string> Textos;
        int Largura;  // of every text
        int64_t Bruto;
        double Numero;
        bool Motor;  // a number under a mask that goes through the engine
        bool Direto;  // served straight under "|", "#0.00"
    };
    const std::string longo(1100, 'L'), medio(300, 'M');
    const TCaso casos[] = {
        {{"1", "1000", "", "UN", "000", "1102", "PRODUTO DE PISTA"}, 0, 37500, 1.125, false, true},
        {{"AB  ", "  AB", " ", "ABCDEFGHIJ", ""}, 0, -135, -0.004, false, true},
        {{"1", "12", "", "ABCD"}, 4, 999999999999, 99999999.9999, false, true},
        {{"A"}, 0, 5, 99999999.99995, false, false},     // a number past the short forms
        {{"A"}, 0, 5, -1e9, false, false},
        {{"MOUSE|USB"}, 0, 125, 12.345, false, false},  // a delimiter inside
        {{"ÇÃO"}, 4, 125, 12.345, false, false},        // an accent under a width
        {{"UM\nDOIS"}, 0, 0, 0, false, false},          // a line break
        {{"ABCDE"}, 4, 0, 0, false, false},             // cut to its width
        {{longo}, 0, 1, 1, false, false},               // past the room of the line
        {{medio, medio, medio, medio}, 0, 5, 5, false, false},  // the line past the buffer
        {{"A"}, 0, 1000000000000, 1, false, false},     // an amount past the short form
        {{"A"}, 0, 5, 1, true, false},
    };
    const TMascaraTXT qtd("#0.00000"), perc("#0.0000"), motor("#,##0.00");
    for (const char* delimitador : {"|", "", ";|", "-", "7"})
        for (bool trim : {false, true})
            for (const char* mascara : {"#0.00", "#", "0.0#"})
                for (const TCaso& caso : casos) {
                    TBrioTXTClass txt;
                    int erros = 0;
                    Ajusta(txt, delimitador, trim, mascara, erros);
                    auto campos = [&](auto& l) {
                        for (const std::string& t : caso.Textos) l.Texto(t, caso.Largura);
                        l.Texto("000", 3);
                        l.Texto("7", 3);
                        l.Texto("", 2);
                        l.Texto("", 2, true);
                        l.Texto("", 0, true);
                        const rtl::Currency v = rtl::Currency::FromRaw(caso.Bruto);
                        l.Valor(v);
                        l.Valor(v, true);
                        l.Valor(rtl::Currency());
                        l.Valor(rtl::Currency(), true);
                        l.Numero(caso.Numero, qtd);
                        l.Numero(caso.Numero, perc, true);
                        l.Numero(0.0, perc, true);
                        l.Numero(v, perc);
                        if (caso.Motor) l.Numero(caso.Numero, motor);
                        l.Inteiro(caso.Bruto);
                        l.Inteiro(-7);
                    };
                    std::string esperado, obtido;
                    {
                        TLinhaTXT l(txt, esperado);
                        l.Texto("C170");
                        campos(l);
                    }
                    const int errosEsperados = erros;
                    erros = 0;
                    bool direto = false;
                    {
                        TLinhaTXT l(txt, obtido);
                        l.Texto("C170");
                        direto = l.Campos(campos);
                    }
                    const std::string quem = std::string("delimitador \"") + delimitador + "\" trim " +
                                             (trim ? "1" : "0") + " máscara " + mascara + " caso " +
                                             std::to_string(&caso - casos);
                    EXPECT_EQ(obtido, esperado) << quem;
                    EXPECT_EQ(erros, errosEsperados) << quem;
                    if (std::string(delimitador) == "|" && std::string(mascara) == "#0.00")
                        EXPECT_EQ(direto, caso.Direto) << quem;
                    else
                        EXPECT_FALSE(direto) << quem;
                }
}

// The builder looks at a text's characters several at a time: a character for the engine (the
// delimiter, a line break or another control up to '\r', an accent under a width) at every place
// of texts of every length up to past two of its pieces, and the characters just beside those
// that it must copy as they stand, give the engine's line and its errors.
TEST(TBrioTXTClassCampos, ConstrutorOlhaCadaCaractereDoTexto) {
    const char especiais[] = {'|', '\n', '\r', '\t', '\x01', '\x0e', ' ', '}', '{', '\xc3', '\x7f', '0'};
    EngineSped txt;
    int erros = 0;
    txt.OnError = [&](const std::string&) { ++erros; };
    for (size_t n = 1; n <= 20; ++n)
        for (size_t pos = 0; pos < n; ++pos)
            for (char c : especiais)
                for (int tamanho : {0, 24}) {
                    std::string t(n, 'a');
                    for (size_t k = 0; k < n; ++k) t[k] = static_cast<char>('A' + k);
                    t[pos] = c;
                    std::string esperado = "|C170", obtido = "|C170";
                    erros = 0;
                    txt.AnexaLFill(esperado, t, tamanho, false);
                    const int errosEsperados = erros;
                    erros = 0;
                    {
                        TLinhaTXT l(txt, obtido);
                        l.Texto(t, tamanho);
                    }
                    const std::string quem = "tamanho " + std::to_string(n) + " lugar " + std::to_string(pos) +
                                             " caractere " + std::to_string(static_cast<unsigned char>(c)) +
                                             " largura " + std::to_string(tamanho);
                    EXPECT_EQ(obtido, esperado) << quem;
                    EXPECT_EQ(erros, errosEsperados) << quem;
                }
}

// The line builder takes a double's ten-thousandths with an integer floor: the same integer as the
// run-time library's Round over ties (even and odd neighbours, both signs), values a hair off a
// tie, the edges of the exact doubles and the values past them that go to the library.
TEST(TBrioTXTClassCampos, QuatroCasasComoORedondoDaBiblioteca) {
    std::vector<double> valores = {0.0, -0.0, 0.00005, 0.00015, 0.00025, -0.00005, -0.00015, 1.00005, 2.50005,
                                   0.125, 0.375, -0.125, 12.34565, 1e-20, -1e-20, 0.49999999999999994e-4,
                                   3.75 * 0.18, 3.75 * 0.0165, 18.0 * 0.076, 1234567.89015, -98765.43215,
                                   4503599627370495.5 / 1e4, 4503599627370496.5 / 1e4, 9007199254740993.0 / 1e4,
                                   4.6e14, -4.6e14, 4.611686018427387e14, -4.611686018427387e14, 4.7e14, 9.2e14,
                                   -9.2e14};
    for (int k = -40; k <= 40; ++k) valores.push_back((k + 0.5) / 1e4);  // every tie near zero
    for (double v : {0.1, 0.7, 1.3, 99.995, 1e8 + 0.00005})
        for (double d : {std::nextafter(v, 0.0), v, std::nextafter(v, 1e300)}) {
            valores.push_back(d);
            valores.push_back(-d);
        }
    for (double v : valores) EXPECT_EQ(QuatroCasas(v), rtl::Round(v * 10000.0)) << v;
    // Out of the integer range the library's error stands.
    EXPECT_THROW(QuatroCasas(1e300), rtl::Exception);
    EXPECT_THROW(QuatroCasas(std::nan("")), rtl::Exception);
}

// Amounts through the line builder's own paths (zero, "#0.00" below 10^12 and past it, four and
// more decimals) against the engine's appending form, at the ties of each mask's last place and
// at the edges of the fast paths.
TEST(TBrioTXTClassCampos, ValoresDoConstrutorNasBordas) {
    const int64_t brutos[] = {0,          1,           49,          50,          51,           150,
                              250,        9950,        9999,        99950,       999949,       999950,
                              1000000,    99999999,    999999999949, 999999999950, 999999999999, 1000000000000,
                              1000000000050, 123456789012345};
    for (const char* mascara : {"#0.00", "#0.000", "#0.0000", "#0.00000", "#0.0000000000", "#0.00000000000", "0.00",
                                "#.00", "#,##0.00"})
        for (int64_t bruto : brutos)
            for (int sinal : {1, -1})
                for (bool nulo : {false, true}) {
                    EngineSped txt;
                    txt.CurMascara = mascara;
                    const rtl::Currency c = rtl::Currency::FromRaw(sinal * bruto);
                    const TMascaraTXT lida(mascara);
                    std::string esperado, obtido;
                    txt.AnexaLFill(esperado, c, 0, 2, nulo);
                    txt.AnexaLFill(esperado, c, 0, 2, nulo, '0', mascara);
                    txt.AnexaLFill(esperado, c.ToDouble(), 0, 2, nulo, '0', mascara);
                    {
                        TLinhaTXT l(txt, obtido);
                        l.Valor(c, nulo);
                        l.Numero(c, lida, nulo);
                        l.Numero(c.ToDouble(), lida, nulo);
                    }
                    EXPECT_EQ(obtido, esperado) << mascara << " " << sinal * bruto << " nulo " << nulo;
                }
}

TEST(TBrioTXTClassCampos, CamposDeLarguraFixa) {
    TBrioTXTClass txt;
    EXPECT_EQ(txt.RFill("AB", 5), "AB   ");
    EXPECT_EQ(txt.RFill("ÇÃO", 4), "ÇÃO ");
    EXPECT_EQ(txt.LFill("AB", 5, false, ' '), "   AB");
    EXPECT_EQ(txt.LFill(12.34, 13, 2), "0000000001234");
    EXPECT_EQ(txt.LFill(7, 3), "007");
    EXPECT_EQ(txt.LFill(rtl::EncodeDate(2024, 1, 31), "yyyymmdd", false), "20240131");
}

TEST(TBrioTXTClassCampos, SeparadorDecimalDoProcesso) {
    EngineSped txt;
    rtl::TFormatSettings ponto = rtl::FormatSettings();
    ponto.DecimalSeparator = '.';
    rtl::FormatSettingsScope escopo(ponto);
    EXPECT_EQ(txt.LFill(34.5, 0), "|34.50");
    EXPECT_EQ(txt.DFill(2.5, 3), "|2.500");
    EXPECT_EQ(txt.LFill(0.5, 3, 2, false, '0', "#"), "|050");
}

// A builder kept for many lines follows the engine's settings changed between two of them (the
// delimiter, trimming, the mask, the process's decimal separator): each line is the one a new
// builder makes under them.
TEST(TBrioTXTClassCampos, ConstrutorSegueOsAjustesMudadosEntreLinhas) {
    EngineSped txt;
    rtl::TFormatSettings ponto = rtl::FormatSettings();
    ponto.DecimalSeparator = '.';
    const auto campos = [](auto& l) {
        l.Texto("AB ");
        l.Valor(rtl::Currency::FromRaw(12345));
        l.Numero(1.5, std::string());
        l.Inteiro(7);
    };
    const std::function<void()> mudancas[] = {
        [] {},
        [&] { txt.Delimitador = ";"; },
        [&] { txt.TrimString = false; },
        [&] { txt.CurMascara = "#0.000"; },
        [&] { txt.CurMascara = "#0.0000000"; },
        [&] { txt.CurMascara = "#0.0000001"; },  // the same size, another mask
        [&] { txt.CurMascara = ""; },
        [&] { rtl::FormatSettings() = ponto; },
        [&] { txt.CurMascara = "#0.00"; },
    };
    const rtl::FormatSettingsScope restaura(rtl::FormatSettings());  // the settings back at the end
    std::string linha;
    TLinhaTXT mantido(txt, linha);
    for (size_t i = 0; i < std::size(mudancas); ++i) {
        mudancas[i]();
        mantido.Recomeca();
        campos(mantido);
        std::string nova;
        {
            TLinhaTXT l(txt, nova);
            campos(l);
        }
        EXPECT_EQ(std::string(mantido.Linha()), nova) << "mudança " << i;
    }
}

TEST(TBrioTXTClassCampos, VariantSemNumeroLevantaErro) {
    EngineSped txt;
    try {
        txt.VLFill(TVariant("abc"));
        FAIL() << "sem exceção";
    } catch (const EBrioTXTClassErro& e) {
        EXPECT_EQ(e.Message(), "Parâmetro \"Value\" não possui um valor numérico.");
    }
    EXPECT_THROW(txt.VDFill(TVariant("1,5"), 2), EBrioTXTClassErro);
}

class TBrioTXTClassArquivo : public PastaTemporaria {};

TEST_F(TBrioTXTClassArquivo, AddApara_e_IgnoraLinhaVazia) {
    EngineSped txt;
    EXPECT_EQ(txt.Add("   "), -1);
    EXPECT_EQ(txt.Conteudo().Count(), 0);
    txt.TrimString = false;
    EXPECT_EQ(txt.Add("   "), 0);
    EXPECT_EQ(txt.Conteudo()[0], "   |");
    EXPECT_EQ(txt.Add("|X", false), 1);
    EXPECT_EQ(txt.Conteudo()[1], "|X");
}

TEST_F(TBrioTXTClassArquivo, DescarregaACadaLinhasBuffer) {
    EngineSped txt;
    txt.NomeArquivo = Caminho("a.txt");
    txt.SetLinhasBuffer(3);
    EXPECT_EQ(txt.Add("|A"), 0);
    EXPECT_EQ(txt.Add("|B"), 1);
    EXPECT_FALSE(rtl::FileExists(txt.NomeArquivo));
    EXPECT_EQ(txt.Add("|C"), 2);
    EXPECT_EQ(txt.Conteudo().Count(), 0);
    EXPECT_EQ(rtl::ReadFileBytes(txt.NomeArquivo), "|A|\r\n|B|\r\n|C|\r\n");
    txt.Add("|D");
    txt.WriteBuffer();
    EXPECT_EQ(rtl::ReadFileBytes(txt.NomeArquivo), "|A|\r\n|B|\r\n|C|\r\n|D|\r\n");
    txt.SetLinhasBuffer(-5);
    EXPECT_EQ(txt.LinhasBuffer(), 0);
}

TEST_F(TBrioTXTClassArquivo, SemLinhasBufferOBufferFicaEAcrescentaDeNovo) {
    EngineSped txt;
    txt.NomeArquivo = Caminho("b.txt");
    txt.Add("|A");
    txt.WriteBuffer();
    txt.WriteBuffer();
    EXPECT_EQ(rtl::ReadFileBytes(txt.NomeArquivo), "|A|\r\n|A|\r\n");
    EXPECT_EQ(txt.Conteudo().Count(), 1);
    txt.Reset();
    EXPECT_FALSE(rtl::FileExists(txt.NomeArquivo));
    EXPECT_EQ(txt.Conteudo().Count(), 0);
}

TEST_F(TBrioTXTClassArquivo, GravaWindows1252_e_LeDeVolta) {
    EngineSped txt;
    txt.NomeArquivo = Caminho("c.txt");
    txt.Add("|AÇÚCAR");
    txt.WriteBuffer();
    EXPECT_EQ(rtl::ReadFileBytes(txt.NomeArquivo), "|A\xC7\xDA" "CAR|\r\n");
    txt.Conteudo().Clear();
    txt.LoadFromFile();
    ASSERT_EQ(txt.Conteudo().Count(), 1);
    EXPECT_EQ(txt.Conteudo()[0], "|AÇÚCAR|");
}

TEST_F(TBrioTXTClassArquivo, SemNomeDeArquivo) {
    EngineSped txt;
    txt.Add("|A");
    try {
        txt.WriteBuffer();
        FAIL();
    } catch (const EBrioTXTClassErro& e) {
        EXPECT_EQ(e.Message(), "\"NomeArquivo\" não especificado");
    }
    EXPECT_EQ(txt.Conteudo().Count(), 1);
    try {
        txt.LoadFromFile();
        FAIL();
    } catch (const EBrioTXTClassErro& e) {
        EXPECT_EQ(e.Message(), "\"Nome do Arquivo\" não especificado");
    }
}

TEST_F(TBrioTXTClassArquivo, PastaInexistenteDeixaOBuffer) {
    EngineSped txt;
    txt.SetLinhasBuffer(1000);
    txt.NomeArquivo = Caminho("nao/existe/d.txt");
    txt.Add("|A");
    EXPECT_THROW(txt.WriteBuffer(), rtl::EInOutError);
    EXPECT_EQ(txt.Conteudo().Count(), 1);
}

TEST_F(TBrioTXTClassArquivo, ArquivoTravadoPorOutroDeixaOBuffer) {
    EngineSped txt;
    txt.SetLinhasBuffer(1000);
    txt.NomeArquivo = Caminho("e.txt");
    rtl::WriteFileBytes(txt.NomeArquivo, "");
    const int outro = ::open(txt.NomeArquivo.c_str(), O_RDONLY);
    ASSERT_GE(outro, 0);
    ASSERT_EQ(::flock(outro, LOCK_EX), 0);
    txt.Add("|A");
    EXPECT_THROW(txt.WriteBuffer(), rtl::EInOutError);
    EXPECT_EQ(txt.Conteudo().Count(), 1);
    ::close(outro);
    txt.WriteBuffer();
    EXPECT_EQ(rtl::ReadFileBytes(txt.NomeArquivo), "|A|\r\n");
}

// The lines are kept as the file's bytes until somebody asks for the list: the list then holds
// them as they were added, takes the next ones, and the file gets all of them in order.
TEST_F(TBrioTXTClassArquivo, ListaMontadaQuandoPedidaGuardaAOrdem) {
    EngineSped txt;
    txt.NomeArquivo = Caminho("f.txt");
    txt.SetLinhasBuffer(4);
    EXPECT_EQ(txt.Add("|A"), 0);
    EXPECT_EQ(txt.Add(std::string("  |ÇÃO  ")), 1);
    EXPECT_EQ(txt.Add(" \t "), -1);
    EXPECT_EQ(txt.LinhasPendentes(), 2);
    const rtl::TStringList& lista = txt.Conteudo();
    ASSERT_EQ(lista.Count(), 2);
    EXPECT_EQ(lista[0], "|A|");
    EXPECT_EQ(lista[1], "|ÇÃO|");
    txt.Conteudo().Add("|DIRETO|");
    EXPECT_EQ(txt.Add("|B"), 3);  // the fourth line: the buffer goes to the file
    EXPECT_EQ(txt.LinhasPendentes(), 0);
    txt.Add("|C", false);
    txt.WriteBuffer();
    EXPECT_EQ(rtl::ReadFileBytes(txt.NomeArquivo), "|A|\r\n|\xC7\xC3O|\r\n|DIRETO|\r\n|B|\r\n|C\r\n");

    // Without anybody asking, the same lines give the same bytes.
    EngineSped bytes;
    bytes.NomeArquivo = Caminho("g.txt");
    bytes.SetLinhasBuffer(4);
    bytes.Add("|A");
    bytes.Add(std::string("  |ÇÃO  "));
    bytes.Add(" \t ");
    bytes.Add(std::string_view("|DIRETO"));
    bytes.Add("|B");
    bytes.Add("|C", false);
    bytes.WriteBuffer();
    EXPECT_EQ(rtl::ReadFileBytes(bytes.NomeArquivo), rtl::ReadFileBytes(txt.NomeArquivo));
    // Lines built field by field reach the list through the same text.
    EngineSped campos;
    std::string linha;
    {
        TLinhaTXT l(campos, linha);
        l.Texto("C170");
        l.Valor(rtl::Currency::FromRaw(37500));
        l.Texto(" ");
        campos.Add(l.Linha());
    }
    EXPECT_EQ(campos.Conteudo()[0], "|C170|3,75||");
    campos.LimpaConteudo();
    EXPECT_EQ(campos.Conteudo().Count(), 0);
}

// The kept bytes and the list give the same file under delimiters of none, one and several
// characters, over thousands of lines that outgrow the first room of the bytes, with the file
// written in between (the bytes start again behind it).
TEST_F(TBrioTXTClassArquivo, BytesEListaDaoOMesmoArquivoComQualquerDelimitador) {
    for (const char* delimitador : {"", "|", "<->"}) {
        SCOPED_TRACE(delimitador);
        EngineSped bytes, lista;
        bytes.NomeArquivo = Caminho("bytes.txt");
        lista.NomeArquivo = Caminho("lista.txt");
        for (EngineSped* e : {&bytes, &lista}) {
            e->Delimitador = delimitador;
            e->SetLinhasBuffer(2500);
        }
        (void)lista.Conteudo();  // the list takes every line from the first
        for (int i = 0; i < 6000; ++i) {
            const std::string linha = "|C170|" + std::to_string(i) + "|AÇÚCAR " + std::string(i % 7, 'x');
            const bool delimita = i % 3 != 0;
            EXPECT_EQ(bytes.Add(std::string_view(linha), delimita), lista.Add(linha, delimita));
        }
        EXPECT_EQ(bytes.LinhasPendentes(), 1000);
        EXPECT_EQ(bytes.Conteudo()[999], lista.Conteudo()[999]);
        bytes.WriteBuffer();
        lista.WriteBuffer();
        const std::string arquivo = rtl::ReadFileBytes(bytes.NomeArquivo);
        EXPECT_EQ(arquivo, rtl::ReadFileBytes(lista.NomeArquivo));
        // The first line trimmed and without its delimiter, the second with it.
        const std::string inicio = std::string("|C170|0|A\xC7\xDA" "CAR\r\n|C170|1|A\xC7\xDA" "CAR x") + delimitador + "\r\n";
        EXPECT_EQ(arquivo.substr(0, inicio.size()), inicio);
        std::filesystem::remove(bytes.NomeArquivo);
        std::filesystem::remove(lista.NomeArquivo);
    }
}

// One open file for every writer of it: the text reaches the disk in the order it was given,
// accented or plain, small or in slices that are written as they stand; the file is locked
// against other writers while it is open, and closing it syncs it.
TEST_F(TBrioTXTClassArquivo, ArquivoAbertoUmaVezParaTodos) {
    const std::string nome = Caminho("h.txt");
    const std::string grande = std::string(200000, 'X') + "\r\n";
    {
        TArquivoTXT arquivo(nome);
        arquivo.Acrescenta("|AÇÃO|\r\n");
        arquivo.Acrescenta(grande);
        arquivo.Acrescenta("|Ê|\r\n");
        const int outro = ::open(nome.c_str(), O_RDONLY);
        ASSERT_GE(outro, 0);
        EXPECT_NE(::flock(outro, LOCK_EX | LOCK_NB), 0) << "locked while it is open";
        ::close(outro);
        EXPECT_TRUE(arquivo.Fecha(true));
    }
    EXPECT_EQ(rtl::ReadFileBytes(nome), "|A\xC7\xC3O|\r\n" + grande + "|\xCA|\r\n");

    // A large slice with one accent anywhere in it is converted, not written as it stands.
    for (size_t onde : {size_t{0}, size_t{31}, size_t{63}, size_t{64}, size_t{100001}, grande.size() - 3}) {
        std::string fatia = grande;
        fatia.replace(onde, 1, "É");
        std::string esperado = grande;
        esperado[onde] = '\xC9';
        const std::string outroNome = Caminho("acento.txt");
        {
            TArquivoTXT arquivo(outroNome);
            arquivo.Acrescenta(fatia);
            ASSERT_TRUE(arquivo.Fecha(false));
        }
        EXPECT_EQ(rtl::ReadFileBytes(outroNome), esperado) << onde;
        std::filesystem::remove(outroNome);
    }

    // Two engines that share it append in the order of their WriteBuffer calls.
    const std::string nome2 = Caminho("i.txt");
    auto arquivo = std::make_shared<TArquivoTXT>(nome2);
    EngineSped a, b;
    for (EngineSped* e : {&a, &b}) {
        e->NomeArquivo = nome2;
        e->SetArquivo(arquivo);
    }
    a.Add("|A1");
    b.Add("|B1");
    b.WriteBuffer();
    a.WriteBuffer();
    ASSERT_TRUE(arquivo->Fecha(false));
    EXPECT_EQ(rtl::ReadFileBytes(nome2), "|B1|\r\n|A1|\r\n");

    // A name the file cannot take: the error at the first text.
    std::filesystem::create_directory(Caminho("pasta"));
    TArquivoTXT pasta(Caminho("pasta"));
    EXPECT_THROW(pasta.Acrescenta("|X|\r\n"), rtl::EInOutError);
}

// Many slices of one file, plain (their buffers go to the file's writer as they are) and with
// accents anywhere (converted first), large and small, with flushes between them: the file holds
// the same bytes as an engine that opens, appends to and closes the file at each slice, and
// whatever was flushed is in the file when the flush returns, for others who read it by name.
TEST_F(TBrioTXTClassArquivo, FatiasPeloGravadorSaemComoAsGravadasNaHora) {
    const std::string nome = Caminho("gravador.txt"), direto = Caminho("direto.txt");
    auto arquivo = std::make_shared<TArquivoTXT>(nome);
    EngineSped porArquivo, naHora;
    porArquivo.NomeArquivo = nome;
    porArquivo.SetArquivo(arquivo);
    naHora.NomeArquivo = direto;
    std::string esperado;
    uint32_t semente = 12345;
    auto sorteia = [&](uint32_t n) {
        semente = semente * 1103515245u + 12345u;
        return (semente >> 8) % n;
    };
    const char* const acentos[] = {"Ç", "É", "ã", "ô", "Ü"};
    const char* const ansi[] = {"\xC7", "\xC9", "\xE3", "\xF4", "\xDC"};
    for (int fatia = 0; fatia < 120; ++fatia) {
        // 1 to 3,000 lines: slices from a few bytes to some hundreds of kilobytes.
        const int linhas = 1 + static_cast<int>(sorteia(fatia % 3 == 0 ? 3000 : 600));
        const bool comAcentos = fatia % 4 == 1;
        for (EngineSped* e : {&porArquivo, &naHora}) e->SetLinhasBuffer(linhas);
        for (int i = 0; i < linhas; ++i) {
            std::string linha = "|C170|" + std::to_string(fatia) + "|" + std::string(10 + sorteia(150), 'A' + i % 26);
            std::string emAnsi = linha;
            if (comAcentos && sorteia(40) == 0) {
                const size_t onde = 1 + sorteia(static_cast<uint32_t>(linha.size() - 1));
                const uint32_t qual = sorteia(5);
                linha.replace(onde, 1, acentos[qual]);
                emAnsi.replace(onde, 1, ansi[qual]);
            }
            esperado += emAnsi + "|\r\n";
            porArquivo.Add(linha);
            naHora.Add(linha);
        }
        ASSERT_EQ(porArquivo.LinhasPendentes(), 0) << fatia;
        if (fatia % 25 == 24) {
            porArquivo.DescarregaArquivo();
            EXPECT_EQ(rtl::ReadFileBytes(nome), esperado) << "flushed at slice " << fatia;
        }
    }
    EXPECT_TRUE(arquivo->Fecha(false));
    const std::string gravado = rtl::ReadFileBytes(nome);
    EXPECT_GT(gravado.size(), size_t{4} << 20);
    EXPECT_EQ(gravado, esperado);
    EXPECT_EQ(gravado, rtl::ReadFileBytes(direto));
}

// A write that fails on the file's writer is the caller's error at its next call, and at every
// call after it: nothing is taken for written.
TEST_F(TBrioTXTClassArquivo, ErroDoGravadorChegaAQuemGrava) {
    const std::string fatia = "|" + std::string(200000, 'X') + "|\r\n";
    struct Caso {
        const char* chamada;
        std::function<void(TArquivoTXT&, TBrioTXTClass&)> Chama;
    };
    const std::vector<Caso> casos{
        {"Descarrega", [](TArquivoTXT& a, TBrioTXTClass&) { a.Descarrega(); }},
        {"Fecha", [](TArquivoTXT& a, TBrioTXTClass&) { a.Fecha(true); }},
        // With as many buffers in flight as there may be, the next text or slice waits for the
        // first one.
        {"Acrescenta", [](TArquivoTXT& a, TBrioTXTClass&) {
             const std::string texto = std::string(100000, 'Z') + "\r\n";
             a.Acrescenta(texto);
             a.Acrescenta(texto);
         }},
        {"slices", [&](TArquivoTXT&, TBrioTXTClass& e) {
             e.Add(fatia);
             e.Add(fatia);
         }},
    };
    for (const Caso& c : casos) {
        auto arquivo = std::make_shared<TArquivoTXT>("/dev/full");
        EngineSped e;
        e.NomeArquivo = "/dev/full";
        e.SetArquivo(arquivo);
        e.SetLinhasBuffer(1);
        e.Add(fatia);  // handed to the writer, which cannot write it
        try {
            c.Chama(*arquivo, e);
            ADD_FAILURE() << c.chamada << " did not report the failure";
        } catch (const rtl::EInOutError& erro) {
            EXPECT_EQ(erro.Message(), "Não foi possível gravar o arquivo \"/dev/full\": " + std::string(std::strerror(ENOSPC)))
                << c.chamada;
        }
        // Still failed for the calls that follow, whichever they are.
        EXPECT_THROW(arquivo->Acrescenta("|Y|\r\n"), rtl::EInOutError) << c.chamada;
        EXPECT_THROW(e.Add(fatia), rtl::EInOutError) << c.chamada;
        EXPECT_THROW(arquivo->Descarrega(), rtl::EInOutError) << c.chamada;
        EXPECT_THROW(arquivo->Fecha(false), rtl::EInOutError) << c.chamada;
        e.LimpaConteudo();
    }
}

// The file to be replaced keeps its name, whole, while the new one is written, and loses it only
// to the new one; a large one's data goes after the rename, off the caller's thread. A new
// file dropped before its rename leaves the old one as it was.
TEST_F(TBrioTXTClassArquivo, ArquivoAntigoFicaAteORenomear) {
    for (const size_t tamanho : {size_t{100}, size_t{3} << 20}) {
        for (const bool fecha : {true, false}) {
            const std::string antigo = Caminho("EFD.txt"), novoNome = Caminho("EFD.txt.parcial");
            rtl::WriteFileBytes(antigo, std::string(tamanho, 'V'));
            {
                TArquivoTXT novo(novoNome);
                novo.SeguraAntigo(antigo);
                novo.Acrescenta("|N|\r\n");
                EXPECT_EQ(rtl::FileSize(antigo), static_cast<int64_t>(tamanho));
                if (fecha) {
                    EXPECT_TRUE(novo.Fecha(true));
                    ASSERT_TRUE(rtl::RenameFile(novoNome, antigo));
                    novo.SoltaAntigo();
                } else {
                    novo.Descarrega();
                }
            }
            std::vector<std::string> restam;
            for (const auto& e : std::filesystem::directory_iterator(Pasta())) restam.push_back(e.path().filename().string());
            std::sort(restam.begin(), restam.end());
            if (fecha) {
                EXPECT_EQ(restam, std::vector<std::string>{"EFD.txt"}) << tamanho;
                EXPECT_EQ(rtl::ReadFileBytes(antigo), "|N|\r\n");
            } else {
                EXPECT_EQ(restam, (std::vector<std::string>{"EFD.txt", "EFD.txt.parcial"})) << tamanho;
                EXPECT_EQ(rtl::FileSize(antigo), static_cast<int64_t>(tamanho));
                std::filesystem::remove(novoNome);
            }
            std::filesystem::remove(antigo);
        }
    }
}

TEST(TBrioTXTClassCheck, ChamaOnErrorSoQuandoFalha) {
    EngineSped txt;
    std::vector<std::string> erros;
    txt.Check(false, "sem ninguém ouvindo");
    txt.OnError = [&](const std::string& m) { erros.push_back(m); };
    txt.Check(true, "não aparece");
    txt.Check(false, "simples");
    txt.Check(false, "O CNPJ \"%s\" de %s", {"123", "FULANO"});
    ASSERT_EQ(erros.size(), 2u);
    EXPECT_EQ(erros[0], "simples");
    EXPECT_EQ(erros[1], "O CNPJ \"123\" de FULANO");
}

TEST(TBrioSPEDBase, LimpaRegistrosEsvaziaOBuffer) {
    struct Bloco : TBrioSPED {
        int criados = 0, liberados = 0;
        void CriaRegistros() override { ++criados; }
        void LiberaRegistros() override { ++liberados; }
    } b;
    b.Delimitador = "|";
    b.Add("|X");
    b.LimpaRegistros();
    EXPECT_EQ(b.Conteudo().Count(), 0);
    EXPECT_EQ(b.liberados, 1);
    EXPECT_EQ(b.criados, 1);
    EXPECT_EQ(b.DT_INI, 0);
    EXPECT_FALSE(b.Gravado);
}
