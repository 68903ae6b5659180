// The Sintegra component's records and owning lists.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "BrioSintegraTestSupport.h"
#include "platform/rtl/SysUtils.h"
#include "sped/BrioSintegra.h"

namespace {

int Destruidos60A = 0;
struct Contado60A : TRegistro60A {
    ~Contado60A() override { ++Destruidos60A; }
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

}  // namespace
