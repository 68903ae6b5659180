/*
 * Checks the lines, counts, error messages and look-ups of block 0 of the SPED Fiscal file, and
 * the codes its enums are written as. Most block tests create records through the New methods,
 * fill in their fields and call WriteRegistro0001, which writes the records below 0001 as well.
 * Child records need their parent created first. Results are then read from Conteudo, from the
 * record counters, or from the messages that OnError hands over in the order the checks run. The
 * look-up tests work on bare record lists without a block.
 */
#include <gtest/gtest.h>

#include "sped/BrioEFDBloco_0.h"
#include "sped/BrioEFDBlocos.h"

using namespace sped;

namespace {

// Sets the format and period that the tests share. The period matters to the 0175 check, which
// accepts changes dated from 1 to 31 January 2024.
struct Bloco0 : TBloco_0 {
    Bloco0() {
        Delimitador = "|";
        TrimString = true;
        CurMascara = "#0.00";
        DT_INI = rtl::EncodeDate(2024, 1, 1);
        DT_FIN = rtl::EncodeDate(2024, 1, 31);
    }
};

}  // namespace

// IND_MOV is left at its starting value, no data, so the 0150 and 0200 added here are not written.
// The 0990 total counts itself: 0000, 0001 and 0990 make 3.
TEST(TBloco_0, SemDadosSaoTresLinhas) {
    Bloco0 b;
    b.Registro0150New()->COD_PART = "X";
    b.Registro0200New()->COD_ITEM = "1";
    b.WriteRegistro0000();
    b.WriteRegistro0001();
    b.WriteRegistro0990();
    ASSERT_EQ(b.Conteudo().Count(), 3);
    EXPECT_EQ(b.Conteudo()[1], "|0001|1|");
    EXPECT_EQ(b.Conteudo()[2], "|0990|3|");
    EXPECT_TRUE(b.Contagem9900().empty());
}

TEST(TBloco_0, MunicipioDoParticipanteSoNoBrasil) {
    const struct {
        const char* pais;
        const char* campo;
    } casos[] = {{"01058", "3550308"}, {"1058", "3550308"}, {"02496", ""}, {"", ""}};
    for (const auto& c : casos) {
        Bloco0 b;
        b.Registro0001New()->IND_MOV = TBrioIndMov::imComDados;
        TRegistro0150* p = b.Registro0150New();
        p->COD_PART = "P";
        p->NOME = "N";
        p->ENDERECO = "E";
        p->COD_PAIS = c.pais;
        // The municipality is the same in every case, so only the country code decides whether it
        // is written. Brazil is recognised with or without the leading zero; an empty country
        // counts as foreign.
        p->COD_MUN = 3550308;
        b.WriteRegistro0001();
        // Index 3 because 0001, 0005 and 0100 come first; 0000 is not written in this test. The
        // country goes out as given, so "1058" is not padded.
        EXPECT_EQ(b.Conteudo()[3], std::string("|0150|P|N|") + c.pais + "||||" + c.campo + "||E||||") << c.pais;
    }
}

TEST(TBloco_0, GeneroPreenchidoEGuardado) {
    Bloco0 b;
    b.Registro0001New()->IND_MOV = TBrioIndMov::imComDados;
    std::vector<std::string> erros;
    b.OnError = [&](const std::string& m) { erros.push_back(m); };
    TRegistro0200* a = b.Registro0200New();
    // Writing changes the record itself: "7" is padded to two digits and stored back as "07",
    // while an empty genre stays empty and raises no message.
    a->COD_GEN = "7";
    TRegistro0200* vazio = b.Registro0200New();
    TRegistro0200* ruim = b.Registro0200New();
    ruim->COD_GEN = "A1";
    ruim->COD_BARRA = "789";
    ruim->DESCR_ITEM = "PRODUTO";
    b.WriteRegistro0001();
    EXPECT_EQ(a->COD_GEN, "07");
    EXPECT_EQ(vazio->COD_GEN, "");
    ASSERT_EQ(erros.size(), 4u);  // 0005 CEP, 0100 municipality, 0100 name, and the genre
    EXPECT_EQ(erros.back(), "(0-0200) O código do gênero \"A1\" digitado é inválido! Produto 789 PRODUTO");
    // A bad genre is reported but does not stop the record, so all three items count as written.
    EXPECT_EQ(b.Registro0200Count(), 3);
}

TEST(TBloco_0, ParticipanteSemEnderecoEAlteracaoForaDoPeriodo) {
    Bloco0 b;
    b.Registro0001New()->IND_MOV = TBrioIndMov::imComDados;
    std::vector<std::string> erros;
    b.OnError = [&](const std::string& m) { erros.push_back(m); };
    TRegistro0150* p = b.Registro0150New();
    p->COD_PART = "P1";
    // The check digits for 111444777 are 35, so ending in 36 makes this CPF invalid by its last
    // digit alone.
    p->CPF = "11144477736";
    // One day past DT_FIN is reported; the next record, dated on DT_FIN itself, is not, because
    // the limit is inclusive. Both are still written and counted.
    b.Registro0175New()->DT_ALT = rtl::EncodeDate(2024, 2, 1);
    b.Registro0175New()->DT_ALT = rtl::EncodeDate(2024, 1, 31);
    b.WriteRegistro0001();
    const std::vector<std::string> esperado{
        "(0-0150) P1-, o CPF \"11144477736\" digitado é inválido!",
        "(0-0150) O nome do participante com CPF/CNPJ 11144477736 é obrigatório!",
        "(0-150) O Endereço do participante \"P1 -  - CPF/CNPJ 11144477736\" é obrigatório!",
        "(0-0175) ALTERAÇÃO NO CADASTRO DE CLIENTES/FORNECEDORES: A data da alteração deve estar no intervalo de: "
        "01/01/2024 a 31/01/2024!"};
    // The three messages from 0005 and 0100 come first, so at least 3 + 4 = 7 are needed. This
    // must be an ASSERT, since end() - 4 on a shorter vector would be undefined.
    ASSERT_GE(erros.size(), 3u + esperado.size());
    EXPECT_EQ(std::vector<std::string>(erros.end() - 4, erros.end()), esperado);
    EXPECT_EQ(b.Registro0175Count(), 2);
}

TEST(TBloco_0, FilhosSemPai) {
    Bloco0 b;
    try {
        b.Registro0175New();
        FAIL();
    } catch (const EBrioSPEDFiscalException& e) {
        EXPECT_EQ(e.Message(), "O registro 0175 deve ser filho do registro 0150, e não existe nenhum 0150 pai!");
    }
    try {
        b.Registro0220New();
        FAIL();
    } catch (const EBrioSPEDFiscalException& e) {
        EXPECT_EQ(e.Message(), "O registro 0220 deve ser filho do registro 0200, e não existe nenhum 0200 pai!");
    }
    EXPECT_THROW(b.Registro0205New(), EBrioSPEDFiscalException);
    EXPECT_THROW(b.Registro0206New(), EBrioSPEDFiscalException);
    EXPECT_THROW(b.Registro0210New(), EBrioSPEDFiscalException);
    // Unlike the other orphans, a 0305 without a 0300 surfaces as a list error, not as the SPED
    // exception.
    EXPECT_THROW(b.Registro0305New(), rtl::EListError);
    // The refused children left no half-made 0200 behind.
    EXPECT_EQ(b.Registro0001()->Registro0200.Count(), 0);
    // 0005 occurs once per block, so a second New returns the existing record.
    EXPECT_EQ(b.Registro0005New(), b.Registro0005New());
}

TEST(TBloco_0, Servico0305SemFuncaoNaoSai) {
    Bloco0 b;
    b.Registro0001New()->IND_MOV = TBrioIndMov::imComDados;
    b.Registro0300New()->COD_IND_BEM = "B1";
    // With only the cost centre filled in, the 0305 is left out of the output and the count, while
    // its 0300 parent is still written.
    b.Registro0305New()->COD_CCUS = "CC";
    b.WriteRegistro0001();
    EXPECT_EQ(b.Registro0300Count(), 1);
    EXPECT_EQ(b.Registro0305Count(), 0);
}

TEST(TBloco_0, LocalizaRegistro) {
    TRegistro0150List part;
    TRegistro0150* p = part.New();
    p->COD_PART = "CLI1";
    p->CNPJ = "11222333000181";
    p->CPF = "11144477735";
    // One key is tried against CNPJ, CPF and COD_PART alike, and letter case matters.
    EXPECT_TRUE(part.LocalizaRegistro("11222333000181"));
    EXPECT_TRUE(part.LocalizaRegistro("11144477735"));
    EXPECT_TRUE(part.LocalizaRegistro("CLI1"));
    EXPECT_FALSE(part.LocalizaRegistro("cli1"));

    TRegistro0450List inf;
    inf.New()->COD_INF = "A";
    TRegistro0450* segundo = inf.New();
    segundo->COD_INF = "B";
    segundo->TXT = "TEXTO";
    // The flag picks the field: false searches COD_INF, true searches TXT. The result is the
    // position as text, counted from 1, and empty when nothing matches.
    EXPECT_EQ(inf.LocalizaRegistro("B", false), "2");
    EXPECT_EQ(inf.LocalizaRegistro("TEXTO", true), "2");
    EXPECT_EQ(inf.LocalizaRegistro("C", false), "");
    EXPECT_TRUE(inf.LocalizaRegistro("A"));

    TRegistro0200List itens;
    itens.New()->COD_ITEM = "1";
    EXPECT_TRUE(itens.LocalizaRegistro("1"));
    EXPECT_FALSE(itens.LocalizaRegistro("2"));
    // Items added, or an item renamed, after a look-up are found; a cleared list finds nothing.
    itens.New()->COD_ITEM = "2";
    EXPECT_TRUE(itens.LocalizaRegistro("2"));
    // The field is assigned directly, without going through the list, so a look-up cannot rely on
    // keys remembered from an earlier search.
    itens.Items(0)->COD_ITEM = "9";
    EXPECT_FALSE(itens.LocalizaRegistro("1"));
    EXPECT_TRUE(itens.LocalizaRegistro("9"));
    itens.Clear();
    itens.New()->COD_ITEM = "3";
    EXPECT_FALSE(itens.LocalizaRegistro("2"));
    EXPECT_TRUE(itens.LocalizaRegistro("3"));
}

TEST(EFDTipos, CodigosEscritos) {
    EXPECT_EQ(CodVerToStr(TBrioCodVer::vlVersao100), "001");
    EXPECT_EQ(CodVerToStr(TBrioCodVer::vlVersao110), "011");
    // A value without a written code gives empty text instead of throwing.
    EXPECT_EQ(CodVerToStr(static_cast<TBrioCodVer>(11)), "");
    EXPECT_EQ(IndFrtToStr(TBrioIndFrt::tfSemCobrancaFrete), "9");
    EXPECT_EQ(IndFrtToStr(TBrioIndFrt::tfNenhum), "");
    EXPECT_EQ(TipoItemToStr(TBrioTipoItem::tiOutrosInsumos), "10");
    EXPECT_EQ(TipoItemToStr(TBrioTipoItem::tiOutras), "99");
    EXPECT_EQ(ConhecEmbarqueToStr(TBrioConhecEmbarque::ceRExpressas), "06");
    EXPECT_EQ(ConhecEmbarqueToStr(TBrioConhecEmbarque::ceNaoIATA), "91");
    EXPECT_EQ(TipoTransporteToStr(TBrioTipoTransporte::ttOutros), "9");
    EXPECT_EQ(CodSitToStr(TBrioCodSit::sdRegimeEspecNEsp), "08");
    EXPECT_EQ(MovimentoBensToStr(TBrioMovimentoBens::mbcOT), "OT");
    // This ordinal is what the 0001 line carries, as in "|0001|1|" for a block without data.
    EXPECT_EQ(Ord(TBrioIndMov::imSemDados), 1);
    EXPECT_EQ(sizeof(TBrioConhecEmbarque), 1u);
    TOpenBlocos aberto;
    // A bare opening record starts as having data, unlike the 0001 of a new block 0.
    EXPECT_EQ(aberto.IND_MOV, TBrioIndMov::imComDados);
}
