#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "platform/rtl/Files.h"
#include "sped/BrioEFDBloco_0.h"
#include "sped/BrioEFDBloco_G.h"
#include "sped/BrioEFDBloco_H.h"
#include "tests/sped/EFDTestSupport.h"

using namespace sped;
using namespace efdteste;

namespace {

// A CIAP month: one asset with its other credits and one document of two items.
void Ciap(TBloco_G& g) {
    g.RegistroG001New()->IND_MOV = TBrioIndMov::imComDados;
    TRegistroG110* g110 = g.RegistroG110New();
    g110->MODO_CIAP = "C";
    g110->SALDO_IN_ICMS = 1200;
    g110->SALDO_FN_ICMS = 1180;
    g110->SOM_PARC = 25;
    g110->VL_TRIB_EXP = 80000;
    g110->VL_TOTAL = 100000;
    g110->IND_PER_SAI = 0.8L;
    g110->ICMS_APROP = 20;
    TRegistroG125* g125 = g.RegistroG125New();
    g125->COD_IND_BEM = "BEM01";
    g125->DT_MOV = rtl::EncodeDate(2024, 1, 10);
    g125->TIPO_MOV = TBrioMovimentoBens::mbcIM;
    g125->VL_IMOB_ICMS_OP = 480;
    g125->NUM_PARC = 7;
    g125->VL_PARC_PASS = 10;
    g125->VL_PARC_APROP = 8;
    TRegistroG126* g126 = g.RegistroG126New();
    g126->DT_INI = rtl::EncodeDate(2024, 1, 1);
    g126->DT_FIN = rtl::EncodeDate(2024, 1, 31);
    g126->NUM_PARC = 7;
    g126->VL_PARC_PASS = 10;
    g126->VL_TRIB_OC = 80000;
    g126->VL_TOTAL = 100000;
    g126->IND_PER_SAI = 0.5L;
    g126->VL_PARC_APROP = 5;
    TRegistroG130* g130 = g.RegistroG130New();
    g130->IND_EMIT = TBrioIndEmit::edTerceiros;
    g130->COD_PART = "F001";
    g130->COD_MOD = "55";
    g130->SERIE = "1";
    g130->NUM_DOC = "321";
    g130->CHV_NFE_CTE = "CHAVE55";
    g130->DT_DOC = rtl::EncodeDate(2024, 1, 10);
    TRegistroG140* g140 = g.RegistroG140New();
    g140->NUM_ITEM = "1";
    g140->COD_ITEM = "BOMBA";
    TRegistroG140* longo = g.RegistroG140New();
    longo->NUM_ITEM = "1234";  // cut to three
    longo->COD_ITEM = "BOMBA";
}

// The inventory at the end of December 2023: an own item and one held by a third party.
void Inventario(TBloco_H& h) {
    h.RegistroH001New()->IND_MOV = TBrioIndMov::imComDados;
    TRegistroH005* h005 = h.RegistroH005New();
    h005->DT_INV = rtl::EncodeDate(2023, 12, 31);
    h005->VL_INV = 15000.5;
    h005->MOT_INV = TBrioMotInv::miFinalPeriodo;
    TRegistroH010* gas = h.RegistroH010New();
    gas->COD_ITEM = "1";
    gas->UNID = "L";
    gas->QTD = 2500.5;
    gas->VL_UNIT = 5.99;
    gas->VL_ITEM = 14977.99;
    gas->COD_CTA = "1.1.04";
    gas->VL_ITEM_IR = 14977.99;
    TRegistroH010* acucar = h.RegistroH010New();
    acucar->COD_ITEM = "2";
    acucar->UNID = "UN";
    acucar->QTD = 10;
    acucar->VL_UNIT = 2.251;
    acucar->VL_ITEM = 22.51;
    acucar->IND_PROP = TBrioIndProp::piTerceiroNoInformante;
    acucar->COD_PART = "F001";
    acucar->TXT_COMPL = "EM CONSIGNAÇÃO";
    TRegistroH020* h020 = h.RegistroH020New();
    h020->CST_ICMS = "000";
    h020->BC_ICMS = 22.51;
    h020->VL_ICMS = 4.05;
}

struct BlocoG : BlocoSozinho<TBloco_G> {
    explicit BlocoG(TBrioCodVer Versao) {
        b0.Registro0000New()->COD_VER = Versao;
        b0.Registro0200New()->COD_ITEM = "BOMBA";
        Ciap(b);
    }
    std::vector<std::string> Escreve() {
        b.WriteRegistroG001();
        b.WriteRegistroG990();
        return Conteudo();
    }
};

// Block H for a period of the given start and end, under the layout version given.
struct BlocoH : BlocoSozinho<TBloco_H> {
    BlocoH(TBrioCodVer Versao, rtl::TDateTime Inicio, rtl::TDateTime Fim) {
        b0.Registro0000New()->COD_VER = Versao;
        b.DT_INI = Inicio;
        b.DT_FIN = Fim;
        Inventario(b);
    }
    std::vector<std::string> Escreve() {
        b.WriteRegistroH001();
        b.WriteRegistroH990();
        return Conteudo();
    }
};

class BlocosGHK1Arquivo : public ArquivoEFD {};

}  // namespace

TEST_F(BlocosGHK1Arquivo, CiapEInventarioIgualAoArquivoDeReferencia) {
    sped.Bloco_0()->Registro0200New()->COD_ITEM = "BOMBA";  // in the list, though block 0 is written without data
    Ciap(*sped.Bloco_G());
    Inventario(*sped.Bloco_H());
    const std::vector<std::string> linhas = Grava();
    EXPECT_EQ(rtl::ReadFileBytes(Final()), rtl::ReadFileBytes(kDados + "efd_blocos_gh_jan2024.txt"));
    EXPECT_TRUE(erros.empty()) << erros.front();
    EXPECT_EQ(ForaDoLayout(linhas, CamposDoGuia("2.0.20"), "GH"), std::vector<std::string>{});
    EXPECT_EQ(ForaDoLayout(linhas, CamposPythonSped(), "GH"), std::vector<std::string>{});
    EXPECT_EQ(TallyErrado(linhas, "GH"), std::vector<std::string>{});
}

TEST(TBloco_G, CamposPorVersao) {
    const struct {
        TBrioCodVer versao;
        std::vector<std::string> registros;
        size_t g110, g125;  // fields, REG included
    } casos[] = {
        {TBrioCodVer::vlVersao103, {"G001", "G110", "G125", "G126", "G130", "G140", "G140", "G990"}, 10, 10},
        {TBrioCodVer::vlVersao102, {"G001", "G110", "G125", "G130", "G140", "G140", "G990"}, 12, 11},
        {TBrioCodVer::vlVersao101, {"G001", "G130", "G140", "G140", "G990"}, 0, 0},
    };
    for (const auto& c : casos) {
        BlocoG g(c.versao);
        const std::vector<std::string> linhas = g.Escreve();
        std::vector<std::string> registros;
        std::map<std::string, size_t> campos;
        for (const std::string& l : linhas) {
            registros.push_back(l.substr(1, 4));
            campos.emplace(l.substr(1, 4), Campos(l).size());
        }
        const std::string v = CodVerToStr(c.versao);
        EXPECT_EQ(registros, c.registros) << v;
        EXPECT_EQ(campos["G110"], c.g110) << v;
        EXPECT_EQ(campos["G125"], c.g125) << v;
        EXPECT_EQ(linhas.back(), "|G990|" + std::to_string(linhas.size()) + "|") << v;
        EXPECT_EQ(g.b.RegistroG126Count(), c.versao == TBrioCodVer::vlVersao103 ? 1 : 0) << v;
        if (c.versao == TBrioCodVer::vlVersao102) {
            EXPECT_EQ(linhas[1], "|G110|01012024|31012024|C|1200,00|1180,00|25,00|80000,00|100000,00|0,80000000|20,00|0,00|");
        }
    }
}

TEST(TBloco_G, ItemForaDoBloco0ReportadoEEscrito) {
    BlocoG g(TBrioCodVer::vlVersao110);
    g.b.RegistroG140New()->COD_ITEM = "FALTA";
    g.b.RegistroG140New()->COD_ITEM = "FALTA";
    std::vector<std::string> erros;
    g.b.OnError = [&](const std::string& m) { erros.push_back(m); };
    const std::vector<std::string> linhas = g.Escreve();
    EXPECT_EQ(erros, std::vector<std::string>(2, "(G-G140) ITENS: O código do item \"FALTA\" não existe no registro 0200!"));
    EXPECT_EQ(std::count(linhas.begin(), linhas.end(), "|G140|000|FALTA|"), 2);
    EXPECT_EQ(g.b.RegistroG140Count(), 4);
}

TEST(TBloco_G, SemDadosEFilhosSemPai) {
    BlocoG g(TBrioCodVer::vlVersao110);
    g.b.RegistroG001()->IND_MOV = TBrioIndMov::imSemDados;
    EXPECT_EQ(g.Escreve(), (std::vector<std::string>{"|G001|1|", "|G990|2|"}));
    EXPECT_EQ(g.b.RegistroG110Count(), 0);
    g.b.LimpaRegistros();
    EXPECT_EQ(Mensagem([&] { g.b.RegistroG125New(); }),
              "O registro G125 deve ser filho do registro G110, e não existe nenhum G110 pai!");
    EXPECT_THROW(g.b.RegistroG140New(), rtl::EListError);
    g.b.RegistroG110New();
    EXPECT_EQ(Mensagem([&] { g.b.RegistroG126New(); }),
              "O registro G126 deve ser filho do registro G125, e não existe nenhum G125 pai!");
    g.b.RegistroG125New();
    EXPECT_EQ(Mensagem([&] { g.b.RegistroG140New(); }),
              "O registro G140 deve ser filho do registro G130, e não existe nenhum G130 pai!");
}

// MOT_INV follows the end of the period; VL_ITEM_IR and H020 follow its start.
TEST(TBloco_H, CamposPorVersaoEPeriodo) {
    const struct {
        TBrioCodVer versao;
        rtl::TDateTime inicio, fim;
        size_t h005, h010;  // fields, REG included
        int h020;
    } casos[] = {
        {TBrioCodVer::vlVersao104, rtl::EncodeDate(2012, 6, 1), rtl::EncodeDate(2012, 6, 30), 3, 10, 0},
        {TBrioCodVer::vlVersao104, rtl::EncodeDate(2012, 6, 1), rtl::EncodeDate(2012, 7, 31), 4, 10, 0},
        {TBrioCodVer::vlVersao104, rtl::EncodeDate(2012, 7, 1), rtl::EncodeDate(2012, 7, 31), 4, 10, 1},
        {TBrioCodVer::vlVersao103, rtl::EncodeDate(2012, 7, 1), rtl::EncodeDate(2012, 7, 31), 3, 10, 0},
        {TBrioCodVer::vlVersao107, rtl::EncodeDate(2014, 12, 1), rtl::EncodeDate(2014, 12, 31), 4, 10, 1},
        {TBrioCodVer::vlVersao108, rtl::EncodeDate(2015, 1, 1), rtl::EncodeDate(2015, 1, 31), 4, 11, 1},
    };
    for (const auto& c : casos) {
        BlocoH h(c.versao, c.inicio, c.fim);
        const std::vector<std::string> linhas = h.Escreve();
        const std::string caso = CodVerToStr(c.versao) + " " + rtl::DateToStr(c.inicio) + "-" + rtl::DateToStr(c.fim);
        EXPECT_EQ(Campos(linhas[1]).size(), c.h005) << caso;
        EXPECT_EQ(Campos(linhas[2]).size(), c.h010) << caso;
        EXPECT_EQ(h.b.RegistroH020Count(), c.h020) << caso;
        EXPECT_EQ(linhas.back(), "|H990|" + std::to_string(linhas.size()) + "|") << caso;
    }
}

TEST(TBloco_H, SemDadosFilhosSemPaiELocaliza) {
    BlocoH h(TBrioCodVer::vlVersao110, rtl::EncodeDate(2024, 1, 1), rtl::EncodeDate(2024, 1, 31));
    EXPECT_TRUE(h.b.RegistroH001()->RegistroH005.Items(0)->RegistroH010.LocalizaRegistro("2"));
    EXPECT_FALSE(h.b.RegistroH001()->RegistroH005.Items(0)->RegistroH010.LocalizaRegistro("3"));
    h.b.RegistroH001()->IND_MOV = TBrioIndMov::imSemDados;
    EXPECT_EQ(h.Escreve(), (std::vector<std::string>{"|H001|1|", "|H990|2|"}));
    h.b.LimpaRegistros();
    EXPECT_EQ(Mensagem([&] { h.b.RegistroH010New(); }),
              "O registro H010 deve ser filho do registro H005, e não existe nenhum H005 pai!");
    EXPECT_THROW(h.b.RegistroH020New(), rtl::EListError);
    h.b.RegistroH005New();
    EXPECT_EQ(Mensagem([&] { h.b.RegistroH020New(); }),
              "O registro H020 deve ser filho do registro H010, e não existe nenhum H010 pai!");
}

// Before 2011 the file has no block G at all; block H is always there.
TEST_F(BlocosGHK1Arquivo, SemBlocoGAntesDe2011) {
    sped.SetDT_INI(rtl::EncodeDate(2010, 12, 1));
    sped.SetDT_FIN(rtl::EncodeDate(2010, 12, 31));
    sped.Bloco_0()->Registro0200New()->COD_ITEM = "BOMBA";
    Ciap(*sped.Bloco_G());
    Inventario(*sped.Bloco_H());
    const std::vector<std::string> linhas = Grava();
    for (const std::string& l : linhas) EXPECT_NE(l[1], 'G') << l;
    EXPECT_EQ(Tally9900(linhas).count("G001"), 0u);
    EXPECT_EQ(Tally9900(linhas).at("H010"), 2);
}
