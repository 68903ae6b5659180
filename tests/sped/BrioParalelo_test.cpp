// Pieces made on worker threads and taken in order; and the Sintegra file made so, which must be
// the file one thread makes, byte for byte, and fail as that one fails.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "BrioSintegraTestSupport.h"
#include "PedacosDoTeste.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/SysUtils.h"
#include "sped/BrioParalelo.h"
#include "sped/BrioSintegra.h"

using namespace sintegra_teste;

namespace {

TEST(EmOrdem, EachPieceMadeOnceAndTakenInOrder) {
    for (const int trabalhadores : {1, 2, 4}) {
        for (const size_t pedacos : {size_t{0}, size_t{1}, size_t{2}, size_t{37}}) {
            SCOPED_TRACE(std::to_string(trabalhadores) + " threads, " + std::to_string(pedacos) + " pieces");
            TPedacosDoTeste ajuste(trabalhadores, 0);
            std::vector<std::atomic<int>> feitos(pedacos);
            std::vector<size_t> tomados;
            sped::EmOrdem(
                pedacos, [&](size_t i) { ++feitos[i]; },
                [&](size_t i) {
                    EXPECT_EQ(feitos[i].load(), 1);
                    tomados.push_back(i);
                });
            std::vector<size_t> esperados;
            for (size_t i = 0; i < pedacos; ++i) esperados.push_back(i);
            EXPECT_EQ(tomados, esperados);
            for (size_t i = 0; i < pedacos; ++i) EXPECT_EQ(feitos[i].load(), 1) << i;
        }
    }
}

// A failure is the caller's at its piece's turn, the pieces before it taken; a later piece that
// failed too is not the one reported.
TEST(EmOrdem, TheFirstFailureInOrderIsTheCallersAfterThePiecesBeforeIt) {
    for (const int trabalhadores : {1, 3}) {
        SCOPED_TRACE(trabalhadores);
        TPedacosDoTeste ajuste(trabalhadores, 0);
        std::vector<size_t> tomados;
        std::string mensagem;
        try {
            sped::EmOrdem(
                20,
                [](size_t i) {
                    if (i == 5 || i == 6) throw std::runtime_error("pedaço " + std::to_string(i));
                },
                [&](size_t i) { tomados.push_back(i); });
        } catch (const std::runtime_error& e) {
            mensagem = e.what();
        }
        EXPECT_EQ(mensagem, "pedaço 5");
        EXPECT_EQ(tomados, (std::vector<size_t>{0, 1, 2, 3, 4}));
    }
    // A failure of the taking stops the making: nothing runs once the call is over.
    TPedacosDoTeste ajuste(3, 0);
    std::atomic<int> emCurso{0};
    EXPECT_THROW(sped::EmOrdem(
                     1000,
                     [&](size_t) {
                         ++emCurso;
                         --emCurso;
                     },
                     [](size_t i) {
                         if (i == 3) throw std::runtime_error("disco cheio");
                     }),
                 std::runtime_error);
    EXPECT_EQ(emCurso.load(), 0);
}

rtl::TDateTime Dia(int d) { return rtl::EncodeDate(2024, 3, d); }

// A month of notes with the lines' unusual cases scattered among them: accents, control
// characters, items past 990, long codes, vehicles of some items, notes of one item.
void Preenche(TBrioSintegra& s, const std::string& nome) {
    s.FileName = nome;
    PreencheCabecalho(s);
    int item = 0;
    for (int n = 0; n < 60; ++n) {
        const std::string numero = n % 11 == 3 ? "Nº" + std::to_string(n) : std::to_string(100000 + n);
        auto r = std::make_unique<TRegistro50>();
        r->CPFCNPJ = n % 7 == 0 ? "98.765.432/0001-11" : "98.765.432/0001-10";
        r->Inscricao = n % 5 == 0 ? "ISENTO" : "123.456.789.110";
        r->DataDocumento = Dia(1 + n % 31);
        r->UF = n % 9 == 4 ? "M\tG" : "MG";
        r->Modelo = "55";
        r->Serie = "1";
        r->Numero = numero;
        r->Cfop = "1.102";
        r->EmissorDocumento = "T";
        r->ValorContabil = 1500.5 + n;
        r->Icms = 270.09;
        r->Aliquota = 18;
        r->Situacao = "N";
        s.Registros50().Add(std::move(r));
        const int itens = n % 4 == 1 ? 1 : 2 + n % 6;
        for (int k = 0; k < itens; ++k, ++item) {
            auto i = std::make_unique<TRegistro54>();
            i->CPFCNPJ = n % 7 == 0 ? "98.765.432/0001-11" : "98.765.432/0001-10";
            i->Modelo = "55";
            i->Serie = n % 13 == 2 ? "1A" : "1";
            i->Numero = numero;
            i->CFOP = "1102";
            i->CST = item % 17 == 5 ? "Ç0" : "000";
            i->NumeroItem = item % 23 == 7 ? 995 : k + 1;
            i->Codigo = item % 19 == 3 ? "Pão de queijo grande" : "789100010" + std::to_string(1000 + item);
            i->Quantidade = 10.5 + k;
            i->Valor = 166.72 + item;
            i->BasedeCalculo = 166.72;
            i->Aliquota = 18;
            s.Registros54().Add(std::move(i));
            if (item % 10 == 4) {
                auto v = std::make_unique<TRegistro56>();
                v->Modelo = "55";
                v->Serie = n % 13 == 2 ? "1A" : "1";
                v->Numero = numero;
                v->Cfop = "1102";
                v->NumeroItem = item % 23 == 7 ? 995 : k + 1;
                v->Chassi = "9BWZZZ377VT00" + std::to_string(1000 + item);
                s.Registros56().Add(std::move(v));
            }
        }
    }
}

TEST(SintegraEmPedacos, PiecesMadeApartGiveTheFileOfOneThread) {
    PastaTemporaria pasta;
    std::string umaLinha;
    {
        TPedacosDoTeste ajuste(1, 1u << 30);  // one piece: made here
        TBrioSintegra s;
        Preenche(s, pasta.Caminho("UM.TXT"));
        s.GeraArquivo();
        umaLinha = LeBytes(s.FileName);
    }
    ASSERT_GT(Linhas(umaLinha).size(), 250u);
    std::string saida;
    EXPECT_EQ(RodaVerificador(pasta.Caminho("UM.TXT"), saida), 0) << saida;
    for (const int trabalhadores : {1, 3}) {
        for (const size_t porPedaco : {size_t{1}, size_t{2}, size_t{7}, size_t{64}}) {
            SCOPED_TRACE(std::to_string(trabalhadores) + " threads, pieces of " + std::to_string(porPedaco));
            TPedacosDoTeste ajuste(trabalhadores, porPedaco);
            TBrioSintegra s;
            Preenche(s, pasta.Caminho("PEDACOS.TXT"));
            s.GeraArquivo();
            EXPECT_EQ(LeBytes(s.FileName), umaLinha);
            EXPECT_EQ(s.Registros54().Count(), 0);
            EXPECT_EQ(s.Registros50().Count(), 0);
        }
    }
}

// Amounts too large for their columns in pieces apart: the error is the first line's in the
// file, as when one thread makes it, and no file is left but the old one.
TEST(SintegraEmPedacos, TheFirstWrongLineInOrderStopsTheFile) {
    PastaTemporaria pasta;
    const std::string nome = pasta.Caminho("SINTEGRA.TXT");
    rtl::WriteFileBytes(nome, "arquivo anterior");
    auto erro = [&](bool nota, int trabalhadores, size_t porPedaco) {
        TPedacosDoTeste ajuste(trabalhadores, porPedaco);
        TBrioSintegra s;
        Preenche(s, nome);
        s.Registros54()[40]->Quantidade = 1e9;
        s.Registros54()[200]->Valor = 1e11;
        if (nota) s.Registros50()[50]->ValorContabil = 1e11;  // its line comes before every item's
        std::string mensagem = "(nenhum erro)";
        try {
            s.GeraArquivo();
        } catch (const rtl::Exception& e) {
            mensagem = e.Message();
        }
        EXPECT_EQ(s.Registros54().Count(), 0);
        return mensagem;
    };
    for (const bool nota : {false, true}) {
        SCOPED_TRACE(nota ? "a note and two items" : "two items");
        const std::string umaLinha = erro(nota, 1, 1u << 30);
        EXPECT_EQ(umaLinha.rfind(nota ? "Registro inválido!\rDeve conter 126 posições. \rRegistro: 50"
                                      : "Registro inválido!\rDeve conter 126 posições. \rRegistro: 54",
                                 0),
                  0u)
            << umaLinha;
        EXPECT_EQ(erro(nota, 3, 3), umaLinha);
        EXPECT_EQ(erro(nota, 1, 5), umaLinha);
        EXPECT_EQ(LeBytes(nome), "arquivo anterior");
        EXPECT_EQ(pasta.Arquivos(), std::vector<std::string>{"SINTEGRA.TXT"});
    }
}

}  // namespace
