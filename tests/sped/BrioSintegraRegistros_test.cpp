// The Sintegra component's records and owning lists.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "BrioSintegraTestSupport.h"
#include "platform/rtl/SysUtils.h"
#include "sped/BrioSintegra.h"

namespace {

int Destruidos60A = 0;
struct Contado60A : TRegistro60A {
    ~Contado60A() override { ++Destruidos60A; }
};
int Destruidos54 = 0;
struct Contado54 : TRegistro54 {
    ~Contado54() override { ++Destruidos54; }
};
int Destruidos75 = 0;
struct Contado75 : TRegistro75 {
    ~Contado75() override { ++Destruidos75; }
};

std::unique_ptr<TRegistro75> Produto(const std::string& codigo, const std::string& descricao) {
    auto r = std::make_unique<Contado75>();
    r->Codigo = codigo;
    r->Descricao = descricao;
    return r;
}

TEST(SintegraComponente, StartsWithItsDefaults) {
    TBrioSintegra s;
    EXPECT_TRUE(s.Ativo());
    EXPECT_EQ(s.VersaoValidador, vv524);
    EXPECT_EQ(s.Versao(), "0.9.0a");
    EXPECT_TRUE(s.FileName.empty());
    EXPECT_FALSE(s.Informa88SME || s.Informa88SMS || s.Informa88EAN || s.Informa88C || s.InformaSapiMG);
    EXPECT_EQ(TRegistro88Ean().VersaoEan, eanIndefinido);
    EXPECT_EQ(TRegistro76().TipoReceita, trPropria);
    EXPECT_EQ(TRegistro60M().Regs60A.Count(), 0);
    EXPECT_EQ(TRegistro50().Registros54.Count(), 0);
}

TEST(SintegraComponente, ProductAndInventoryCodesAreKeptOnce) {
    TBrioSintegra s;
    Destruidos75 = 0;
    EXPECT_EQ(s.Registros75().Add(Produto("P1", "Primeiro")), 0);
    EXPECT_EQ(s.Registros75().Add(Produto("P2", "Segundo")), 1);
    EXPECT_EQ(s.Registros75().Add(Produto("P1", "Repetido")), 0);
    EXPECT_EQ(Destruidos75, 1);  // the repeated record is gone at once
    EXPECT_EQ(s.Registros75().Add(Produto("p1", "Caixa baixa")), 2);
    ASSERT_EQ(s.Registros75().Count(), 3);
    EXPECT_EQ(s.Registros75()[0]->Descricao, "Primeiro");

    auto inventario = [](const std::string& codigo, double quantidade) {
        auto r = std::make_unique<TRegistro74>();
        r->Codigo = codigo;
        r->Quantidade = quantidade;
        return r;
    };
    EXPECT_EQ(s.Registros74().Add(inventario("A", 10)), 0);
    EXPECT_EQ(s.Registros74().Add(inventario("A", 99)), 0);
    ASSERT_EQ(s.Registros74().Count(), 1);
    EXPECT_EQ(s.Registros74()[0]->Quantidade, 10);

    auto ean = [](int64_t codigo) {
        auto r = std::make_unique<TRegistro88Ean>();
        r->Codigo = codigo;
        return r;
    };
    const int64_t baixo = 0x12345678;
    EXPECT_EQ(s.Registros88Ean().Add(ean(baixo)), 0);
    EXPECT_EQ(s.Registros88Ean().Add(ean(baixo + (int64_t{1} << 32))), 1);
    EXPECT_EQ(s.Registros88Ean().Add(ean(baixo)), 0);
    EXPECT_EQ(s.Registros88Ean().Count(), 2);
}

TEST(SintegraComponente, ObjectsByIndex) {
    TBrioSintegra s;
    Destruidos75 = 0;
    s.Registros75().Add(Produto("P1", "Primeiro"));
    EXPECT_THROW(s.Registros75().Objects(1), rtl::EListError);
    EXPECT_THROW(s.Registros75().GetObject(-1), rtl::EListError);
    s.Registros75().SetObject(0, Produto("P9", "Novo"));
    EXPECT_EQ(Destruidos75, 1);
    EXPECT_EQ(s.Registros75().Objects(0)->Codigo, "P9");
    EXPECT_THROW(s.Registros75().SetObject(3, Produto("X", "")), rtl::EListError);
}

TEST(SintegraComponente, ClearingKeepsTheSingleRecords) {
    TBrioSintegra s;
    s.Registro10().CNPJ = "12345678000195";
    s.Registro11().Cep = "14010000";
    s.Registro88EC().NomeContabilista = "Joana";
    s.Registro88SF().NomeEmpresa = "Software House";
    s.Registros50().Add(std::make_unique<TRegistro50>());
    s.Registros60M().Add(std::make_unique<TRegistro60M>());
    s.Registros88STITNF().Add(std::make_unique<TRegistro88STITNF>());
    s.LimparRegistros();
    EXPECT_EQ(s.Registros50().Count(), 0);
    EXPECT_EQ(s.Registros60M().Count(), 0);
    EXPECT_EQ(s.Registros88STITNF().Count(), 0);
    EXPECT_EQ(s.Registro10().CNPJ, "12345678000195");
    EXPECT_EQ(s.Registro11().Cep, "14010000");
    EXPECT_EQ(s.Registro88EC().NomeContabilista, "Joana");
    EXPECT_EQ(s.Registro88SF().NomeEmpresa, "Software House");
}

// A day record handed to its master is destroyed once, with the master; one
// that was never handed over (the file stopped first) once, with the list.
TEST(SintegraComponente, DayRecordsAreDestroyedExactlyOnce) {
    sintegra_teste::PastaTemporaria pasta;
    Destruidos60A = 0;
    {
        TBrioSintegra s;
        s.FileName = pasta.Caminho("S.TXT");
        auto m = std::make_unique<TRegistro60M>();
        m->Emissao = rtl::EncodeDate(2024, 3, 5);
        m->NumSerie = "ECF1";
        m->ModeloDoc = "2D";
        s.Registros60M().Add(std::move(m));
        for (int dia : {5, 5, 6, 7}) {
            auto a = std::make_unique<Contado60A>();
            a->Emissao = rtl::EncodeDate(2024, 3, dia);
            a->NumSerie = "ECF1";
            s.Registros60A().Add(std::move(a));
        }
        EXPECT_THROW(s.GeraArquivo(), rtl::Exception);
        EXPECT_EQ(Destruidos60A, 4);
        EXPECT_EQ(s.Registros60A().Count(), 0);
    }
    EXPECT_EQ(Destruidos60A, 4);

    Destruidos60A = 0;
    {
        TBrioSintegra s;
        s.Registros60A().Add(std::make_unique<Contado60A>());
        s.Registros60M().Add(std::make_unique<TRegistro60M>());
        s.Registros60M()[0]->Regs60A.Add(std::make_unique<Contado60A>());
    }
    EXPECT_EQ(Destruidos60A, 2);
}

// The items go as their lines are written: each one the list owns once, also when the file stops
// at one of them; one handed to another owner is written and stays with it.
TEST(SintegraComponente, ItemsAreDestroyedOnceAsTheFileIsWritten) {
    sintegra_teste::PastaTemporaria pasta;
    Destruidos54 = 0;
    {
        TBrioSintegra s;
        s.FileName = pasta.Caminho("S.TXT");
        for (double valor : {1.0, 1e12, 2.0}) {  // the second line is too long
            auto r = std::make_unique<Contado54>();
            r->Valor = valor;
            s.Registros54().Add(std::move(r));
        }
        EXPECT_THROW(s.GeraArquivo(), rtl::Exception);
        EXPECT_EQ(Destruidos54, 3);
        EXPECT_EQ(s.Registros54().Count(), 0);
    }
    EXPECT_EQ(Destruidos54, 3);

    Destruidos54 = 0;
    std::unique_ptr<TRegistro54> entregue;
    {
        TBrioSintegra s;
        s.FileName = pasta.Caminho("S.TXT");
        s.Registros54().Add(std::make_unique<Contado54>());
        auto r = std::make_unique<Contado54>();
        r->Codigo = "ENTREGUE";
        s.Registros54().Add(std::move(r));
        entregue = s.Registros54().Entregar(1);
        s.GeraArquivo();
        EXPECT_EQ(Destruidos54, 1);
        EXPECT_EQ(s.Registros54().Count(), 0);
        EXPECT_NE(sintegra_teste::LeBytes(s.FileName).find("ENTREGUE"), std::string::npos);
    }
    EXPECT_EQ(entregue->Codigo, "ENTREGUE");
    entregue.reset();
    EXPECT_EQ(Destruidos54, 2);
}

// Records carved on threads that have ended, large ones among them, stay whole until their list
// destroys them, each once, while the memory around is used again.
TEST(SintegraComponente, RecordsOutliveTheThreadsThatMadeThem) {
    struct Grande : TRegistro60A {
        char Carga[20000];
        ~Grande() override { ++Destruidos60A; }
    };
    constexpr int kPorThread = 5000;
    std::vector<std::unique_ptr<TRegistro60A>> feitos[4];
    {
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([t, &feitos] {
                for (int i = 0; i < kPorThread; ++i) {
                    std::unique_ptr<TRegistro60A> r =
                        i % 1000 == 0 ? std::unique_ptr<TRegistro60A>(std::make_unique<Grande>())
                                      : std::unique_ptr<TRegistro60A>(std::make_unique<Contado60A>());
                    r->NumSerie = "ECF-" + std::to_string(t) + "-" + std::to_string(i) + std::string(20, 'x');
                    r->Valor = t * 1e6 + i;
                    feitos[t].push_back(std::move(r));
                }
            });
        for (auto& th : threads) th.join();
    }
    // Memory of every size taken and given back while the records wait.
    for (int i = 0; i < 2000; ++i) std::make_unique<char[]>(static_cast<size_t>(16 + 97 * i));
    Destruidos60A = 0;
    {
        TBrioSintegra s;
        for (auto& v : feitos)
            for (auto& r : v) s.Registros60A().Add(std::move(r));
        ASSERT_EQ(s.Registros60A().Count(), 4 * kPorThread);
        for (int t = 0; t < 4; ++t)
            for (int i = 0; i < kPorThread; ++i) {
                const TRegistro60A* r = s.Registros60A()[t * kPorThread + i];
                ASSERT_EQ(r->NumSerie, "ECF-" + std::to_string(t) + "-" + std::to_string(i) + std::string(20, 'x'));
                ASSERT_EQ(r->Valor, t * 1e6 + i);
            }
    }
    EXPECT_EQ(Destruidos60A, 4 * kPorThread);
}

// A record's text field holds any text, whether it fits inside the field (up to 31 bytes) or
// needs memory of its own, through every way of giving it one and taking it back.
TEST(SintegraComponente, TextFieldsKeepAnyText) {
    const std::vector<std::string> textos = {"",
                                             "1",
                                             "98.765.432/0001-10",
                                             std::string(30, 'a'),
                                             std::string(31, 'b'),
                                             std::string(32, 'c'),
                                             "Produto de pista e conveniência 1",
                                             std::string(300, 'd') + "Ç",
                                             std::string("com\0zero", 9)};
    for (const std::string& t : textos) {
        SCOPED_TRACE(t.size());
        TRegistro54 r;
        r.Codigo = t;
        EXPECT_EQ(r.Codigo, t);
        EXPECT_EQ(r.Codigo.size(), t.size());
        EXPECT_EQ(r.Codigo.empty(), t.empty());
        EXPECT_EQ(std::string(r.Codigo), t);
        EXPECT_EQ(r.Codigo.c_str()[t.size()], '\0');
        r.Descricao = std::string_view(t);
        EXPECT_EQ(r.Descricao, r.Codigo);
        r.Serie = t.c_str();
        EXPECT_EQ(std::string_view(r.Serie), std::string_view(t.c_str()));

        // Copies, moves and the record's own copy keep the text; the moved-from field is empty.
        TRegistro54 copia(r);
        EXPECT_EQ(copia.Codigo, t);
        copia = r;
        EXPECT_EQ(copia.Descricao, t);
        TRegistro54 movida(std::move(copia));
        EXPECT_EQ(movida.Codigo, t);
        EXPECT_TRUE(copia.Codigo.empty());
        copia.Codigo = std::move(movida.Codigo);
        EXPECT_EQ(copia.Codigo, t);
        EXPECT_TRUE(movida.Codigo.empty());

        // Assigned itself, or a piece of itself, whatever room either needs.
        const TTextoSintegra& mesmo = r.Codigo;
        r.Codigo = mesmo;
        EXPECT_EQ(r.Codigo, t);
        for (const std::string& outro : textos) {
            r.Codigo = outro;
            r.Codigo = r.Codigo.Vista().substr(outro.size() / 3);
            EXPECT_EQ(r.Codigo, outro.substr(outro.size() / 3));
            r.Codigo = t;
            // Over a text of any size, a copy of any other.
            const TTextoSintegra deOutro(outro);
            r.Numero = r.Codigo;
            r.Numero = deOutro;
            EXPECT_EQ(r.Numero, outro);
            r.Numero = outro;
            // Equal and in order exactly as the texts are.
            EXPECT_EQ(r.Codigo == r.Numero, t == outro);
            EXPECT_EQ(r.Codigo < r.Numero, t < outro);
            EXPECT_EQ(r.Codigo == outro, t == outro);
            EXPECT_EQ(outro == r.Codigo, t == outro);
            EXPECT_EQ(r.Codigo + r.Numero, t + outro);
            EXPECT_EQ(std::hash<TTextoSintegra>()(r.Numero), std::hash<std::string_view>()(outro));
        }
        r.Codigo.clear();
        EXPECT_EQ(r.Codigo, "");
        r.Codigo = t;
        r.Codigo = std::string_view();
        EXPECT_TRUE(r.Codigo.empty());
        r.Codigo += t;
        r.Codigo += "!";
        EXPECT_EQ(r.Codigo, t + "!");
        EXPECT_EQ("<" + r.Codigo, "<" + t + "!");
    }
}

// A long code repeated is found, and dropped, as a short one is.
TEST(SintegraComponente, LongCodesAreKeptOnceToo) {
    TBrioSintegra s;
    const std::string longo(40, '7');
    EXPECT_EQ(s.Registros75().Add(Produto(longo, "Primeiro")), 0);
    EXPECT_EQ(s.Registros75().Add(Produto(longo + "8", "Outro")), 1);
    EXPECT_EQ(s.Registros75().Add(Produto(longo, "Repetido")), 0);
    ASSERT_EQ(s.Registros75().Count(), 2);
    EXPECT_EQ(s.Registros75()[0]->Descricao, "Primeiro");
}

#if !defined(__SANITIZE_ADDRESS__)
// A product whose code is listed already is dropped at once: the same room serves the next one,
// however many repeat.
TEST(SintegraComponente, RepeatedCodesGiveTheirRoomBack) {
    TBrioSintegra s;
    s.Registros75().Add(Produto("1", "Gasolina"));
    std::set<const void*> lugares;
    for (int i = 0; i < 10000; ++i) {
        auto r = std::make_unique<TRegistro75>();
        r->Codigo = "1";
        lugares.insert(r.get());
        EXPECT_EQ(s.Registros75().Add(std::move(r)), 0);
    }
    EXPECT_EQ(lugares.size(), 1u);
    EXPECT_EQ(s.Registros75()[0]->Descricao, "Gasolina");
}
#endif

}  // namespace
