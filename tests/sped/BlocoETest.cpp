/*
 * Builds block E of the SPED EFD file from known values and checks what comes out, both as a whole
 * file compared byte by byte with a reference and as the lines of the block alone. One builder
 * fills the tree of registers; the tests then write it through the file fixture, or through a
 * small wrapper that sets the layout version and returns the lines. A parent has to be created
 * before its children, and the counters speak of lines written, not of registers in the tree. Two
 * tests replace the machine's clock, which outlives them, so they must set it back before they
 * end.
 */
#include <gtest/gtest.h>

#include "platform/rtl/Files.h"
#include "sped/BrioEFDBloco_0.h"
#include "sped/BrioEFDBloco_E.h"
#include "sped/BrioEFDBloco_E_Events.h"
#include "tests/sped/EFDTestSupport.h"

using namespace sped;
using namespace efdteste;

namespace {

// Every register of block E, one of each (two E510).
void ApuracaoCompleta(TBloco_E& e) {
    // IND_MOV must say imComDados, as with imSemDados the writer skips the whole tree below. The
    // calls that follow are in order of descent: a register whose immediate parent has not been
    // created yet is refused with an exception.
    e.RegistroE001New()->IND_MOV = TBrioIndMov::imComDados;
    TRegistroE100* e100 = e.RegistroE100New();
    e100->DT_INI = rtl::EncodeDate(2024, 1, 1);
    e100->DT_FIN = rtl::EncodeDate(2024, 1, 31);
    TRegistroE110* e110 = e.RegistroE110New();
    // The amounts agree with one another: 1800 of debits less 500.50 of credits less 10.25 of
    // credit adjustments leaves 1289.25, the balance, the tax due and the VL_OR of the E116. The
    // 10.25 is also the value of the E111 and the E113.
    e110->VL_TOT_DEBITOS = 1800;
    e110->VL_TOT_CREDITOS = 500.5;
    e110->VL_TOT_AJ_CREDITOS = 10.25;
    e110->VL_SLD_APURADO = 1289.25;
    e110->VL_ICMS_RECOLHER = 1289.25;
    TRegistroE111* e111 = e.RegistroE111New();
    e111->COD_AJ_APUR = "SP020002";
    e111->DESCR_COMPL_AJ = "CRÉDITO OUTORGADO";
    e111->VL_AJ_APUR = 10.25;
    TRegistroE112* e112 = e.RegistroE112New();
    e112->NUM_DA = "DA1";
    e112->NUM_PROC = "P1";
    e112->IND_PROC = TBrioOrigemProcesso::opNenhum;
    TRegistroE113* e113 = e.RegistroE113New();
    e113->COD_PART = "F001";
    e113->COD_MOD = "55";
    e113->SER = "1";
    e113->NUM_DOC = "123";
    e113->DT_DOC = rtl::EncodeDate(2024, 1, 15);
    // Written under layout 1.0.2, where the E113 has ten fields, and dropped from 1.0.3 on, where
    // it has nine. The text makes the field easy to spot in a line that should not carry it.
    e113->CHV_NFE = "NAO SAI NESTA VERSAO";
    e113->COD_ITEM = "1";
    e113->VL_AJ_ITEM = 10.25;
    TRegistroE115* e115 = e.RegistroE115New();
    e115->COD_INF_ADIC = "SP01";
    e115->VL_INF_ADIC = 3;
    e115->DESCR_COMPL_AJ = "INFORMACAO ADICIONAL";
    TRegistroE116* e116 = e.RegistroE116New();
    e116->COD_OR = "000";
    e116->VL_OR = 1289.25;
    e116->DT_VCTO = rtl::EncodeDate(2024, 2, 9);
    e116->COD_REC = "046-2";
    e116->IND_PROC = TBrioOrigemProcesso::opNenhum;
    e116->MES_REF = "012024";

    TRegistroE200* e200 = e.RegistroE200New();
    e200->UF = "MG";
    e200->DT_INI = rtl::EncodeDate(2024, 1, 1);
    e200->DT_FIN = rtl::EncodeDate(2024, 1, 31);
    TRegistroE210* e210 = e.RegistroE210New();
    e210->IND_MOV_ST = TBrioMovimentoST::mstComOperacaoST;
    // 100 withheld plus 5.50 of debit adjustments gives the 105.50 due, which the E250 repeats;
    // the 5.50 comes back in the E220 and the E240.
    e210->VL_RETENCAO_ST = 100;
    e210->VL_AJ_DEBITOS_ST = 5.5;
    e210->VL_SLD_DEV_ANT_ST = 105.5;
    e210->VL_ICMS_RECOL_ST = 105.5;
    TRegistroE220* e220 = e.RegistroE220New();
    e220->COD_AJ_APUR = "MG100001";
    e220->DESCR_COMPL_AJ = "AJUSTE ST";
    e220->VL_AJ_APUR = 5.5;
    TRegistroE230* e230 = e.RegistroE230New();
    e230->NUM_DA = "DA2";
    e230->NUM_PROC = "PROC2";
    e230->IND_PROC = TBrioOrigemProcesso::opSecexRFB;
    e230->PROC = "PROCESSO";
    e230->TXT_COMPL = "TEXTO";
    TRegistroE240* e240 = e.RegistroE240New();
    e240->COD_PART = "F001";
    e240->COD_MOD = "55";
    e240->SER = "1";
    e240->NUM_DOC = "124";
    e240->DT_DOC = rtl::EncodeDate(2024, 1, 16);
    e240->CHV_NFE = "NAO SAI NESTA VERSAO";
    e240->COD_ITEM = "1";
    e240->VL_AJ_ITEM = 5.5;
    TRegistroE250* e250 = e.RegistroE250New();
    e250->COD_OR = "001";
    e250->VL_OR = 105.5;
    e250->DT_VCTO = rtl::EncodeDate(2024, 2, 9);
    e250->COD_REC = "123-4";
    e250->IND_PROC = TBrioOrigemProcesso::opOutros;
    e250->MES_REF = "012024";

    TRegistroE300* e300 = e.RegistroE300New();
    e300->UF = "RJ";
    e300->DT_INI = rtl::EncodeDate(2024, 1, 1);
    e300->DT_FIN = rtl::EncodeDate(2024, 1, 31);
    TRegistroE310* e310 = e.RegistroE310New();
    e310->IND_MOV_DIFAL = TBrioMovimentoDIFAL::mDifalComOperacaoICMS;
    e310->VL_TOT_DEBITOS_DIFAL = 50;
    e310->VL_SLD_DEV_ANT_DIFAL = 50;
    e310->VL_RECOL_DIFAL = 50;
    e310->VL_TOT_DEB_FCP = 10;
    e310->VL_SLD_DEV_ANT_FCP = 10;
    e310->VL_RECOL_FCP = 10;
    // 99 equals no other amount of this E310, so finding 99,00 in a line proves that the old form
    // was written.
    e310->VL_RECOL = 99;  // a field of the form before 2017
    TRegistroE311* e311 = e.RegistroE311New();
    e311->COD_AJ_APUR = "RJ020001";
    e311->DESCR_COMPL_AJ = "AJUSTE DIFAL";
    e311->VL_AJ_APUR = 2;
    TRegistroE312* e312 = e.RegistroE312New();
    e312->NUM_DA = "DA3";
    e312->NUM_PROC = "PROC3";
    e312->IND_PROC = TBrioOrigemProcesso::opJusticaFederal;
    TRegistroE313* e313 = e.RegistroE313New();
    e313->COD_PART = "F001";
    e313->COD_MOD = "55";
    e313->SER = "1";
    e313->NUM_DOC = "125";
    e313->CHV_DOCe = "CHAVE44";
    e313->DT_DOC = rtl::EncodeDate(2024, 1, 17);
    e313->COD_ITEM = "1";
    e313->VL_AJ_ITEM = 2;
    TRegistroE316* e316 = e.RegistroE316New();
    e316->COD_OR = "000";
    e316->VL_OR = 50;
    e316->DT_VCTO = rtl::EncodeDate(2024, 2, 10);
    e316->COD_REC = "0123";
    e316->IND_PROC = TBrioOrigemProcesso::opNenhum;
    e316->MES_REF = "012024";

    TRegistroE500* e500 = e.RegistroE500New();
    e500->IND_APUR = TBrioApuracaoIPI::iaMensal;
    e500->DT_INI = rtl::EncodeDate(2024, 1, 1);
    e500->DT_FIN = rtl::EncodeDate(2024, 1, 31);
    TRegistroE510* e510 = e.RegistroE510New();
    e510->CFOP = "51020";  // cut to four characters
    e510->CST_IPI = "50";
    e510->VL_CONT_IPI = 1000;
    e510->VL_BC_IPI = 1000;
    e510->VL_IPI = 100;
    TRegistroE510* curto = e.RegistroE510New();
    curto->CFOP = "102";  // filled to four
    curto->CST_IPI = "99";
    TRegistroE520* e520 = e.RegistroE520New();
    // 100 of debits less 20 of credits less 1 of other credits leaves 79; that 1 is the credit
    // adjustment detailed in the E530.
    e520->VL_DEB_IPI = 100;
    e520->VL_CRED_IPI = 20;
    e520->VL_OC_IPI = 1;
    e520->VL_SD_IPI = 79;
    TRegistroE530* e530 = e.RegistroE530New();
    e530->IND_AJ = TBrioTipoAjuste::ajCredito;
    e530->VL_AJ = 1;
    e530->COD_AJ = "001";
    e530->IND_DOC = TBrioOrigemDocto::odOutros;
    e530->DESCR_AJ = "ESTORNO";
}

// Block E on its own, under the layout version given.
struct BlocoE : BlocoSozinho<TBloco_E> {
    // The version goes into the 0000 record of block 0, the one input that tells block E which
    // registers and fields to write. It is set here so that it stands before any writing starts.
    explicit BlocoE(TBrioCodVer Versao) { b0.Registro0000New()->COD_VER = Versao; }
    // The two calls give the whole block, with the children between the opening and the closing
    // record. E990 has to come last, since it holds the number of lines and counts itself.
    std::vector<std::string> Escreve() {
        b.WriteRegistroE001();
        b.WriteRegistroE990();
        return Conteudo();
    }
};

// Compares the four characters after the leading bar. A register that was not written gives an
// empty string, which the tests read as a line of zero fields. No line may be empty itself,
// because compare throws when the start position lies past the end.
std::string Primeira(const std::vector<std::string>& Linhas, const std::string& Registro) {
    for (const std::string& l : Linhas)
        if (l.compare(1, 4, Registro) == 0) return l;
    return {};
}

// Adds nothing to the fixture; it gives the file tests a suite name of their own, as TEST_F takes
// the name from the class.
class BlocoEArquivo : public ArquivoEFD {};

}  // namespace

TEST_F(BlocoEArquivo, ApuracaoCompletaIgualAoArquivoDeReferencia) {
    ApuracaoCompleta(*sped.Bloco_E());
    const std::vector<std::string> linhas = Grava();
    // Comparing bytes also covers line ends, the encoding of accented letters and the blocks
    // around block E, which field counts would not show.
    EXPECT_EQ(rtl::ReadFileBytes(Final()), rtl::ReadFileBytes(kDados + "efd_bloco_e_jan2024.txt"));
    // The message is evaluated just when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(erros.empty()) << erros.front();

    // Field counts of the official layout. The python-sped table has no E311 to E313;
    // the guide's rows of E210, E310 and E313 are wrapped-name faults of the parser
    // (7, 10 and 6 fields), so those come from the python table or are left out.
    EXPECT_EQ(ForaDoLayout(linhas, CamposPythonSped(), "E"), std::vector<std::string>{});
    // The result is compared with an empty list, not tested with empty(), so that a failure prints
    // the registers that differ.
    EXPECT_EQ(ForaDoLayout(linhas, CamposDoGuia("3.1.8"), "E", {"E210", "E310", "E313"}),
              std::vector<std::string>{});
    // E313 is missing from one table and excluded from the other, so without this line its field
    // count would go unchecked.
    EXPECT_EQ(Campos(Primeira(linhas, "E313")).size(), 10u);  // the guide's E313: REG and nine fields

    // The 9900 tally against the lines actually written.
    EXPECT_EQ(TallyErrado(linhas, "E"), std::vector<std::string>{});
}

TEST(TBloco_E, SemDadosOuSemRegistros) {
    BlocoE sem(TBrioCodVer::vlVersao110);
    ApuracaoCompleta(sem.b);
    // The tree stays full and just the indicator changes, which shows that the indicator alone
    // suppresses the children. The counts stay at zero because they rise when a line is written.
    sem.b.RegistroE001()->IND_MOV = TBrioIndMov::imSemDados;
    EXPECT_EQ(sem.Escreve(), (std::vector<std::string>{"|E001|1|", "|E990|2|"}));
    EXPECT_EQ(sem.b.RegistroE100Count(), 0);
    EXPECT_EQ(sem.b.RegistroE510Count(), 0);

    BlocoE vazio(TBrioCodVer::vlVersao110);
    vazio.b.RegistroE001New()->IND_MOV = TBrioIndMov::imComDados;
    EXPECT_EQ(vazio.Escreve(), (std::vector<std::string>{"|E001|0|", "|E990|2|"}));
    // E100 and E110 are listed in block 9 even when there is none.
    const TContagemRegistros rows = vazio.b.Contagem9900();
    // An assertion, not an expectation: with fewer than two rows the test must stop before it
    // indexes them.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].REG_BLC, "E100");
    EXPECT_EQ(rows[1].REG_BLC, "E110");
    EXPECT_EQ(rows[1].QTD_REG_BLC, 0);

    BlocoE um(TBrioCodVer::vlVersao110);
    um.b.RegistroE001New()->IND_MOV = TBrioIndMov::imComDados;
    // No E110 is created, yet one is written with fourteen zero amounts, because E110 is a member
    // of E100 and exists along with it. The unset dates come out as empty fields, and the four
    // lines are E001, E100, E110 and E990.
    um.b.RegistroE100New();
    EXPECT_EQ(um.Escreve(), (std::vector<std::string>{"|E001|0|", "|E100|||",
                                                      "|E110|0,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00|"
                                                      "0,00|0,00|0,00|",
                                                      "|E990|4|"}));
    // A fresh tree after LimpaRegistros.
    um.b.LimpaRegistros();
    // Clearing resets the tree, the line counts and the text buffer together, and leaves a new
    // E001 at imSemDados.
    EXPECT_EQ(um.b.RegistroE001()->IND_MOV, TBrioIndMov::imSemDados);
    EXPECT_EQ(um.b.RegistroE001()->RegistroE100.Count(), 0);
    EXPECT_EQ(um.b.RegistroE110Count(), 0);
    EXPECT_EQ(um.b.RegistroE990()->QTD_LIN_E, 0);
    EXPECT_EQ(um.b.Conteudo().Count(), 0);
}

// The layout version decides E113, E116, E240, E250 and the E300 group.
TEST(TBloco_E, RegistrosPorVersao) {
    const struct {
        TBrioCodVer versao;
        size_t e113, e116, e240, e250;  // fields written, REG included; 0 for no line
        bool e300;
    } casos[] = {
        {TBrioCodVer::vlVersao100, 0, 0, 10, 0, false}, {TBrioCodVer::vlVersao101, 0, 0, 10, 0, false},
        {TBrioCodVer::vlVersao102, 10, 9, 10, 9, false}, {TBrioCodVer::vlVersao103, 9, 10, 9, 10, false},
        {TBrioCodVer::vlVersao108, 9, 10, 9, 10, false}, {TBrioCodVer::vlVersao109, 9, 10, 9, 10, true},
    };
    // The form of the E310 depends on the machine's date, so a set date keeps the result the same
    // on whatever day the test runs.
    rtl::SetClock([] { return rtl::EncodeDate(2024, 2, 10); });
    for (const auto& c : casos) {
        BlocoE b(c.versao);
        ApuracaoCompleta(b.b);
        const std::vector<std::string> linhas = b.Escreve();
        const std::string v = CodVerToStr(c.versao);
        EXPECT_EQ(Campos(Primeira(linhas, "E113")).size(), c.e113) << v;
        EXPECT_EQ(Campos(Primeira(linhas, "E116")).size(), c.e116) << v;
        EXPECT_EQ(Campos(Primeira(linhas, "E240")).size(), c.e240) << v;
        EXPECT_EQ(Campos(Primeira(linhas, "E250")).size(), c.e250) << v;
        // A register that the version leaves out must not be counted either, or the totals in
        // block 9 would not match the lines.
        EXPECT_EQ(b.b.RegistroE113Count(), c.e113 ? 1 : 0) << v;
        EXPECT_EQ(b.b.RegistroE116Count(), c.e116 ? 1 : 0) << v;
        EXPECT_EQ(b.b.RegistroE250Count(), c.e250 ? 1 : 0) << v;
        EXPECT_EQ(b.b.RegistroE310Count(), c.e300 ? 1 : 0) << v;
        EXPECT_EQ(Primeira(linhas, "E300").empty(), !c.e300) << v;
        // The total in E990 includes the E990 line, so it equals the number of lines in the block.
        EXPECT_EQ(Campos(linhas.back()), (std::vector<std::string>{"E990", std::to_string(linhas.size())})) << v;
        // In 1.0.2 the E113 still has its key and the E116 has no reference month; from 1.0.3 on
        // it is the other way round, hence 10 and 9 fields becoming 9 and 10.
        if (c.versao == TBrioCodVer::vlVersao102) {
            EXPECT_EQ(Primeira(linhas, "E113"), "|E113|F001|55|1||123|15012024|NAO SAI NESTA VERSAO|1|10,25|");
            EXPECT_EQ(Primeira(linhas, "E116"), "|E116|000|1289,25|09022024|046-2|||||");
        }
        if (c.e300) {  // between the E250 and the E500
            // Position of the first line of a register. For an absent one Primeira returns an
            // empty string, and the position is then the number of lines.
            const auto pos = [&](const char* r) {
                return std::find(linhas.begin(), linhas.end(), Primeira(linhas, r)) - linhas.begin();
            };
            EXPECT_LT(pos("E250"), pos("E300"));
            EXPECT_LT(pos("E316"), pos("E500"));
        }
    }
    // The clock is global, so the set date has to be taken off before other tests run. A failed
    // EXPECT does not leave the test, so this line is still reached.
    rtl::SetClock({});
}

// Both cases use the same January 2024 period and layout 1.1.0; just the clock moves, by one
// minute over the New Year of 2017. The E310 grows from 14 to 22 fields, and the 99,00 of VL_RECOL
// disappears.
TEST(TBloco_E, FormaDoE310SegueADataDaMaquina) {
    const struct {
        rtl::TDateTime hoje;
        const char* linha;
    } casos[] = {
        {rtl::EncodeDateTime(2016, 12, 31, 23, 59, 0, 0), "|E310|1|0,00|50,00|0,00|10,00|0,00|0,00|0,00|50,00|0,00|99,00|0,00|0,00|"},
        {rtl::EncodeDate(2017, 1, 1), "|E310|1|0,00|50,00|0,00|0,00|0,00|50,00|0,00|50,00|0,00|0,00|0,00|10,00|0,00|"
                                      "0,00|0,00|10,00|0,00|10,00|0,00|0,00|"},
    };
    for (const auto& c : casos) {
        rtl::SetClock([&] { return c.hoje; });
        BlocoE b(TBrioCodVer::vlVersao110);
        ApuracaoCompleta(b.b);
        EXPECT_EQ(Primeira(b.Escreve(), "E310"), c.linha);
    }
    // The clock function above refers to an entry of the local table, so it must be replaced
    // before the table goes out of scope.
    rtl::SetClock({});
}

TEST(TBloco_E, FilhosSemPai) {
    BlocoE b(TBrioCodVer::vlVersao110);
    TBloco_E& e = b.b;
    EXPECT_EQ(Mensagem([&] { e.RegistroE111New(); }),
              "O registro E111 deve ser filho do registro E110, e não existe nenhum E110 pai!");
    EXPECT_THROW(e.RegistroE110New(), rtl::EListError);
    EXPECT_THROW(e.RegistroE112New(), rtl::EListError);  // only the immediate parent is named
    e.RegistroE100New();
    // The E100 brings its E110 with it, so the parent now missing is the E111.
    EXPECT_EQ(Mensagem([&] { e.RegistroE113New(); }),
              "O registro E113 deve ser filho do registro E111, e não existe nenhum E111 pai!");
    EXPECT_EQ(Mensagem([&] { e.RegistroE210New(); }),
              "O registro E210 deve ser filho do registro E200, e não existe nenhum E200 pai!");
    e.RegistroE200New();
    EXPECT_THROW(e.RegistroE240New(), rtl::EListError);
    e.RegistroE210New();
    EXPECT_EQ(Mensagem([&] { e.RegistroE240New(); }),
              "O registro E240 deve ser filho do registro E220, e não existe nenhum E220 pai!");
    e.RegistroE300New();
    e.RegistroE310New();
    EXPECT_EQ(Mensagem([&] { e.RegistroE312New(); }),
              "O registro E312 deve ser filho do registro E311, e não existe nenhum E311 pai!");
    e.RegistroE500New();
    EXPECT_EQ(Mensagem([&] { e.RegistroE530New(); }),
              "O registro E530 deve ser filho do registro E520, e não existe nenhum E520 pai!");
    // A second call returns the same object instead of adding another E110, as each E100 holds
    // exactly one.
    EXPECT_EQ(e.RegistroE110New(), e.RegistroE110New());
    // The refused E113 must not have created the missing E111 on the way.
    EXPECT_EQ(e.RegistroE001()->RegistroE100.Items(0)->RegistroE110.RegistroE111.Count(), 0);
}

TEST_F(BlocoEArquivo, EventosDoE990) {
    std::vector<std::string> vistos;
    sped.EventsBloco_E()->SetOnBeforeWriteRegistroE990([](std::string& l) { l = " ANTES "; });
    // The handler gets the line without its closing bar and may change it: "|E990|2" plus "|X" is
    // written as "|E990|2|X|".
    sped.EventsBloco_E()->SetOnWriteRegistroE990([&](std::string& l) {
        vistos.push_back(l);
        l += "|X";
    });
    // The text left empty here gives no line at all, which is why G001 comes directly after E990
    // below.
    sped.EventsBloco_E()->SetOnAfterWriteRegistroE990([](std::string& l) { EXPECT_TRUE(l.empty()); });
    sped.Bloco_E()->RegistroE001New()->IND_MOV = TBrioIndMov::imComDados;
    sped.SaveFileTXT();
    const std::vector<std::string> linhas = Linhas(Final());
    const auto e990 = std::find(linhas.begin(), linhas.end(), "|E990|2|X|");
    // Stops the test if the line is not found, since the checks below read the lines before and
    // after it.
    ASSERT_NE(e990, linhas.end());
    EXPECT_EQ(*(e990 - 1), "ANTES|");  // trimmed, and not counted
    EXPECT_EQ(vistos, std::vector<std::string>{"|E990|2"});
    EXPECT_EQ(*(e990 + 1), "|G001|1|");
    EXPECT_TRUE(sped.EventsBloco_E()->OnWriteRegistroE990());
}
