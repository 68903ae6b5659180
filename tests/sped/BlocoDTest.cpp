/*
 * Builds registers of block D of the Brazilian EFD fiscal file in memory, writes them and checks
 * the text that comes out. Two routes are used: the file tests fill the block inside a complete
 * file and read back what was saved, while the others write block D alone and look at its lines
 * directly. In both, a test first creates registers parent before child, then sets flags, mask or
 * handlers, and writes last, because a new register attaches to the parents already there. The
 * expected lines also fix the order of output and the line total in D990.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/rtl/Files.h"
#include "sped/BrioEFDBloco_0.h"
#include "sped/BrioEFDBloco_D.h"
#include "sped/BrioEFDBloco_D_Events.h"
#include "tests/sped/EFDTestSupport.h"

using namespace sped;
using namespace efdteste;

namespace {

const rtl::TDateTime kDia31 = rtl::EncodeDate(2024, 1, 31);

// Every register of block D, one of each.
void ServicosCompletos(TBloco_D& d) {
    // The order of the New calls below is the tree itself: a child goes under the parent created
    // last. Moving a child above its parent makes the call throw, and moving it below a later
    // parent of the same kind changes the written order.
    d.RegistroD001New()->IND_MOV = TBrioIndMov::imComDados;
    TRegistroD100* d100 = d.RegistroD100New();
    d100->IND_OPER = TBrioIndOper::tpSaidaPrestacao;
    d100->COD_PART = "C002";
    d100->COD_MOD = "57";
    d100->SER = "1";
    d100->NUM_DOC = "1001";
    d100->CHV_CTE = "CHAVE57";
    d100->DT_DOC = d100->DT_A_P = rtl::EncodeDate(2024, 1, 5);
    d100->TP_CT_e = "0";
    // The amounts agree with the rate given in D190 and D197: 12% of 150 is 18. Keep that relation
    // when changing one of them, and update the reference file as well, since it is compared byte
    // for byte.
    d100->VL_DOC = d100->VL_SERV = d100->VL_BC_ICMS = 150;
    d100->VL_ICMS = 18;
    d100->COD_CTA = "3.1.01";
    TRegistroD101* d101 = d.RegistroD101New();
    d101->VL_FCP_UF_DEST = 1.5;
    d101->VL_ICMS_UF_DEST = 2;
    d101->VL_ICMS_UF_REM = 3;
    TRegistroD110* d110 = d.RegistroD110New();
    d110->NUN_ITEM = 1;
    d110->COD_ITEM = "SRV";
    d110->VL_SERV = 150;
    TRegistroD120* d120 = d.RegistroD120New();
    d120->COD_MUN_ORIG = "3550308";
    d120->COD_MUN_DEST = "3304557";
    d120->VEIC_ID = "ABC1234";
    d120->UF_ID = "SP";
    TRegistroD130* d130 = d.RegistroD130New();
    d130->COD_PART_CONSG = "C002";
    d130->IND_FRT_RED = TBrioTipoFreteRedespacho::frNenhum;
    d130->COD_MUN_ORIG = "3550308";
    d130->COD_MUN_DEST = "3304557";
    d130->VEIC_ID = "ABC1234";
    d130->VL_LIQ_FRT = d130->VL_FRT = 100;
    d130->UF_ID = "SP";
    TRegistroD140* d140 = d.RegistroD140New();
    d140->COD_PART_CONSG = "C002";
    d140->COD_MUN_ORIG = "3550308";
    d140->COD_MUN_DEST = "3304557";
    d140->IND_VEIC = TBrioTipoVeiculo::tvEmpuradorRebocador;
    d140->VEIC_ID = "BARCA1";
    d140->IND_NAV = TBrioTipoNavegacao::tnCabotagem;
    d140->VIAGEM = "V1";
    TRegistroD150* d150 = d.RegistroD150New();
    d150->COD_MUN_ORIG = "3550308";
    d150->COD_MUN_DEST = "3304557";
    d150->VEIC_ID = "PR-ABC";
    d150->VIAGEM = "V2";
    d150->IND_TFA = TBrioTipoTarifa::tipOutra;
    TRegistroD160* d160 = d.RegistroD160New();
    d160->DESPACHO = "D1";
    d160->CNPJ_CPF_REM = "11222333000181";
    d160->COD_MUN_ORI = "3550308";
    d160->COD_MUN_DEST = "3304557";
    TRegistroD161* d161 = d.RegistroD161New();
    d161->IND_CARGA = TBrioTipoTransporte::ttOutros;
    d161->COD_MUN_COL = "3550308";
    TRegistroD162* d162 = d.RegistroD162New();
    d162->COD_MOD = "55";
    d162->SER = "1";
    d162->NUM_DOC = "77";
    d162->DT_DOC = rtl::EncodeDate(2024, 1, 4);
    d162->VL_DOC = d162->VL_MERC = 1000;
    d162->QTD_VOL = 3;
    d162->PESO_BRT = 12.5;
    d162->PESO_LIQ = 12;
    TRegistroD170* d170 = d.RegistroD170New();
    d170->COD_MUN_ORIG = "3550308";
    d170->COD_MUN_DEST = "3304557";
    d170->OTM = "OTM1";
    d170->IND_NAT_FRT = TBrioNaturezaFrete::nfNaoNegociavel;
    TRegistroD180* d180 = d.RegistroD180New();
    d180->NUM_SEQ = "1";
    d180->IND_EMIT = TBrioIndEmit::edTerceiros;
    d180->CNPJ_EMIT = "33000167000101";
    d180->UF_EMIT = "RJ";
    d180->COD_MUN_ORIG = "3304557";
    d180->CNPJ_CPF_TOM = "11222333000181";
    d180->UF_TOM = "SP";
    d180->COD_MUN_DEST = "3550308";
    d180->COD_MOD = "57";
    d180->SER = "1";
    d180->NUM_DOC = "9";
    d180->DT_DOC = rtl::EncodeDate(2024, 1, 3);
    d180->VL_DOC = 50;
    TRegistroD190* d190 = d.RegistroD190New();
    d190->CST_ICMS = "000";
    // The dotted form goes through the setter, which keeps only the digits, so 5353 is stored. The
    // CFOP assignments on the other registers give the digits directly.
    d190->SetCFOP("5.353");
    d190->ALIQ_ICMS = 12;
    d190->VL_OPR = d190->VL_BC_ICMS = 150;
    d190->VL_ICMS = 18;
    TRegistroD195* d195 = d.RegistroD195New();
    d195->COD_OBS = "OBS1";
    // The accented letters matter: the byte comparison with the reference file also covers how
    // they are encoded on output.
    d195->TXT_COMPL = "OBSERVAÇÃO";
    TRegistroD197* d197 = d.RegistroD197New();
    d197->COD_AJ = "SP10090001";
    d197->COD_ITEM = "SRV";
    d197->VL_BC_ICMS = 150;
    d197->ALIQ_ICMS = 12;
    d197->VL_ICMS = 18;

    // This opens a second, independent branch under D001; D301 and D310 belong to this D300. D310
    // repeats its totals, 500 at 12% giving 60.
    TRegistroD300* d300 = d.RegistroD300New();
    d300->COD_MOD = "13";
    d300->SER = "A";
    d300->NUM_DOC_INI = "1";
    d300->NUM_DOC_FIN = "50";
    d300->CST_ICMS = "000";
    d300->CFOP = "5357";
    d300->ALIQ_ICMS = 12;
    d300->DT_DOC = kDia31;
    d300->VL_OPR = d300->VL_SERV = d300->VL_BC_ICMS = 500;
    d300->VL_ICMS = 60;
    d.RegistroD301New()->NUM_DOC_CANC = "7";
    TRegistroD310* d310 = d.RegistroD310New();
    d310->COD_MUN_ORIG = "3550308";
    d310->VL_SERV = d310->VL_BC_ICMS = 500;
    d310->VL_ICMS = 60;

    TRegistroD350* d350 = d.RegistroD350New();
    d350->COD_MOD = "2E";
    d350->ECF_MOD = "MP-4000";
    d350->ECF_FAB = "BE050910100011223344";
    d350->ECF_CX = "1";
    // From here the branch goes deeper: D360 and D365 sit under this D355, and D370 under D365.
    // D370New throws when no parent has been created, so this sequence cannot be rearranged.
    TRegistroD355* d355 = d.RegistroD355New();
    d355->DT_DOC = kDia31;
    d355->CRO = 7;
    d355->CRZ = 120;
    d355->NUM_COO_FIN = 4567;
    d355->GT_FIN = 100000;
    d355->VL_BRT = 800;
    TRegistroD360* d360 = d.RegistroD360New();
    d360->VL_PIS = 5.2;
    d360->VL_COFINS = 24;
    TRegistroD365* d365 = d.RegistroD365New();
    d365->COD_TOT_PAR = "01T1200";
    d365->VLR_ACUM_TOT = 800;
    d365->NR_TOT = "01";
    TRegistroD370* d370 = d.RegistroD370New();
    d370->COD_MUN_ORIG = "3550308";
    d370->VL_SERV = d370->VL_BC_ICMS = 800;
    d370->QTD_BILH = 20;
    d370->VL_ICMS = 96;
    TRegistroD390* d390 = d.RegistroD390New();
    d390->CST_ICMS = "000";
    d390->CFOP = "5357";
    d390->ALIQ_ICMS = 12;
    d390->VL_OPR = d390->VL_BC_ICMS = 800;
    d390->VL_ICMS = 96;

    TRegistroD400* d400 = d.RegistroD400New();
    d400->COD_PART = "C002";
    d400->COD_MOD = "18";
    d400->COD_SIT = TBrioCodSit::sdExtempRegular;
    d400->SER = "1";
    d400->NUM_DOC = "5";
    d400->DT_DOC = kDia31;
    d400->VL_DOC = d400->VL_SERV = d400->VL_BC_ICMS = 300;
    d400->VL_ICMS = 36;
    TRegistroD410* d410 = d.RegistroD410New();
    d410->COD_MOD = "13";
    d410->SER = "A";
    d410->NUM_DOC_INI = "51";
    d410->NUM_DOC_FIN = "60";
    d410->DT_DOC = kDia31;
    d410->CST_ICMS = "000";
    d410->CFOP = "5357";
    d410->ALIQ_ICMS = 12;
    d410->VL_OPR = d410->VL_SERV = d410->VL_BC_ICMS = 300;
    d410->VL_ICMS = 36;
    d.RegistroD411New()->NUM_DOC_CANC = "55";
    // D410 and D420 both repeat the D400 totals, 300 at 12% giving 36, so the three must be
    // changed together.
    TRegistroD420* d420 = d.RegistroD420New();
    d420->COD_MUN_ORIG = "3550308";
    d420->VL_SERV = d420->VL_BC_ICMS = 300;
    d420->VL_ICMS = 36;

    TRegistroD500* d500 = d.RegistroD500New();
    d500->IND_EMIT = TBrioIndEmit::edTerceiros;
    d500->COD_PART = "F001";
    d500->COD_MOD = "22";
    d500->SER = "U";
    d500->NUM_DOC = "888";
    d500->DT_DOC = rtl::EncodeDate(2024, 1, 10);
    d500->DT_A_P = rtl::EncodeDate(2024, 1, 12);
    d500->VL_DOC = d500->VL_SERV = d500->VL_BC_ICMS = 120;
    d500->VL_ICMS = 30;
    TRegistroD510* d510 = d.RegistroD510New();
    d510->NUM_ITEM = "1";
    d510->COD_ITEM = "TEL";
    d510->COD_CLASS = "0101";
    d510->QTD = 1;
    d510->UNID = "UN";
    d510->VL_ITEM = d510->VL_BC_ICMS = 120;
    d510->CST_ICMS = "00";  // filled to three
    d510->CFOP = "1303";
    d510->ALIQ_ICMS = 25;
    d510->VL_ICMS = 30;
    d510->IND_REC = TBrioIndReceita::recTerceiroOutras;
    TRegistroD530* d530 = d.RegistroD530New();
    d530->IND_SERV = TBrioServicoPrestado::spOutros;
    // The service was rendered in the month before the document date, and PER_FISCAL follows the
    // service: December 2023 gives 122023, although the file covers January 2024.
    d530->DT_INI_SERV = rtl::EncodeDate(2023, 12, 1);
    d530->DT_FIN_SERV = rtl::EncodeDate(2023, 12, 31);
    d530->PER_FISCAL = "122023";
    d530->COD_AREA = "11";
    d530->TERMINAL = "33334444";
    TRegistroD590* d590 = d.RegistroD590New();
    d590->CST_ICMS = "000";
    d590->CFOP = "1303";
    d590->ALIQ_ICMS = 25;
    d590->VL_OPR = d590->VL_BC_ICMS = 120;
    d590->VL_ICMS = 30;

    // No fields are set because these three are written as the code alone, for example |D600|.
    // Under pfPerfilA the D600 would make the write throw, so this tree needs another profile.
    d.RegistroD600New();
    d.RegistroD610New();
    d.RegistroD690New();

    TRegistroD695* d695 = d.RegistroD695New();
    d695->COD_MOD = "22";
    d695->SER = "U";
    d695->NRO_ORD_INI = 12;
    d695->NRO_ORD_FIN = 20;
    d695->DT_DOC_INI = rtl::EncodeDate(2024, 1, 1);
    d695->DT_DOC_FIN = kDia31;
    d695->NOM_MEST = "MESTRE.TXT";
    d695->CHV_COD_DIG = "ABCDEF";
    TRegistroD696* d696 = d.RegistroD696New();
    d696->CST_ICMS = "000";
    d696->CFOP = "5303";
    d696->ALIQ_ICMS = 25;
    d696->VL_OPR = d696->VL_BC_ICMS = 1000;
    d696->VL_ICMS = 250;
    TRegistroD697* d697 = d.RegistroD697New();
    d697->UF = "SPX";  // cut to two
    d697->VL_BC_ICMS = 100;
    d697->VL_ICMS = 25;
}

// Block D on its own, with data, under the profile and period start given.
struct BlocoD : BlocoSozinho<TBloco_D> {
    // The profile is set on register 0000 of block 0, while the period start goes on block D
    // itself. D001 is created here and marked as having data, so a test can add registers straight
    // away.
    explicit BlocoD(TBrioIndPerfil Perfil = TBrioIndPerfil::pfPerfilB,
                    rtl::TDateTime Inicio = rtl::EncodeDate(2024, 1, 1)) {
        b.DT_INI = Inicio;
        b0.Registro0000New()->IND_PERFIL = Perfil;
        b.RegistroD001New()->IND_MOV = TBrioIndMov::imComDados;
    }
    // WriteRegistroD001 writes the opening line and the whole tree below it. D990 has to come
    // second because its total includes the lines already written, plus itself.
    std::vector<std::string> Escreve() {
        b.WriteRegistroD001();
        b.WriteRegistroD990();
        return Conteudo();
    }
};

// Adds nothing to the fixture; GoogleTest groups tests by fixture class, so this gives the file
// tests of block D a suite of their own.
class BlocoDArquivo : public ArquivoEFD {};

}  // namespace

TEST_F(BlocoDArquivo, ServicosCompletosIgualAoArquivoDeReferencia) {
    ServicosCompletos(*sped.Bloco_D());
    const std::vector<std::string> linhas = Grava();
    // Compared as raw bytes, so line ends and encoding count as well as the fields.
    EXPECT_EQ(rtl::ReadFileBytes(Final()), rtl::ReadFileBytes(kDados + "efd_bloco_d_jan2024.txt"));
    // The streamed part is evaluated only when the check fails, that is when erros has an element,
    // so front() is not called on an empty list.
    EXPECT_TRUE(erros.empty()) << erros.front();

    // The layout of 2017 (guide 2.0.20: D100 without the municipalities of 2018).
    // D600, D610 and D690 are written as the code alone; the python table lacks
    // CHV_COD_DIG of D695 and the guide's D690 and D696 rows are parser faults.
        EXPECT_EQ(ForaDoLayout(linhas, CamposDoGuia("2.0.20"), "D", {"D600", "D610", "D690", "D696"}),
              std::vector<std::string>{});
    EXPECT_EQ(ForaDoLayout(linhas, CamposPythonSped(), "D", {"D100", "D600", "D610", "D690", "D695"}),
              std::vector<std::string>{});

    EXPECT_EQ(TallyErrado(linhas, "D"), std::vector<std::string>{});
    EXPECT_EQ(sped.Bloco_D()->RegistroD001()->IND_MOV, TBrioIndMov::imSemDados);  // cleared after the file
}

TEST(TBloco_D, SemDadosEArvorePequena) {
    BlocoD sem;
    ServicosCompletos(sem.b);
    int chamadas = 0;
    sem.b.OnBeforeWriteRegistroD100 = [&](std::string&) { ++chamadas; };
    // Must come after ServicosCompletos, which sets the flag to imComDados. With imSemDados the
    // full tree stays in memory but is skipped: only D001 and D990 are written, and the D100
    // handler does not run.
    sem.b.RegistroD001()->IND_MOV = TBrioIndMov::imSemDados;
    EXPECT_EQ(sem.Escreve(), (std::vector<std::string>{"|D001|1|", "|D990|2|"}));
    EXPECT_EQ(chamadas, 0);
    // The tally stays empty even though two lines, D001 and D990, were written.
    EXPECT_TRUE(sem.b.Contagem9900().empty());

    // Small tree with a repeated leaf. The lines are D001, D100, D101, D110, two D120 and D990,
    // seven in all, so index 4 is the first D120 and the closing line counts itself.
    BlocoD b;
    b.b.RegistroD100New();
    b.b.RegistroD101New();
    b.b.RegistroD110New();
    b.b.RegistroD120New();
    b.b.RegistroD120New();
    const std::vector<std::string> linhas = b.Escreve();
    ASSERT_EQ(linhas.size(), 7u);
    EXPECT_EQ(linhas[4].substr(0, 6), "|D120|");
    EXPECT_EQ(linhas[6], "|D990|7|");
    EXPECT_EQ(b.b.RegistroD100Count(), 1);
    EXPECT_EQ(b.b.RegistroD110Count(), 1);
    EXPECT_EQ(b.b.RegistroD120Count(), 2);
}

// Cancelled, denied and unused numbers: empty amounts; an unused number also loses its key.
TEST(TBloco_D, DocumentoCanceladoSemValores) {
    // Each case gives one status and the complete D100 and D500 lines expected for it. In D100 the
    // lone 0 that survives cancellation is the freight code, which is not an amount. Status 06
    // behaves like 00 here: zero amounts are printed as 0,00 and the key is kept.
    const struct {
        TBrioCodSit sit;
        const char* d100;
        const char* d500;
    } casos[] = {
        {TBrioCodSit::sdRegular, "|D100|0|0||57|00|||1|CHAVE|||||0,00|0,00|0|0,00|0,00|0,00|0,00|||",
         "|D500|0|0||22|00|||1|||0,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00||0,00|0,00||0|"},
        {TBrioCodSit::sdCancelado, "|D100|0|0||57|02|||1|CHAVE|||||||0|||||||",
         "|D500|0|0||22|02|||1||||||||||||||||"},
        {TBrioCodSit::sdDoctoNumInutilizada, "|D100|0|0||57|05|||1||||||||0|||||||",
         "|D500|0|0||22|05|||1||||||||||||||||"},
        {TBrioCodSit::sdFiscalCompl, "|D100|0|0||57|06|||1|CHAVE|||||0,00|0,00|0|0,00|0,00|0,00|0,00|||",
         "|D500|0|0||22|06|||1|||0,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00||0,00|0,00||0|"},
    };
    for (const auto& c : casos) {
        BlocoD b;
        TRegistroD100* d100 = b.b.RegistroD100New();
        d100->COD_MOD = "57";
        d100->NUM_DOC = "1";
        d100->CHV_CTE = "CHAVE";
        d100->COD_SIT = c.sit;
        TRegistroD500* d500 = b.b.RegistroD500New();
        d500->COD_MOD = "22";
        d500->NUM_DOC = "1";
        d500->COD_SIT = c.sit;
        // Written as the final 0 of a regular D500, but left blank together with the amounts when
        // the document is cancelled or its number unused.
        d500->TP_ASSINANTE = TBrioTpAssinante::assNenhum;
        const std::vector<std::string> linhas = b.Escreve();
        EXPECT_EQ(linhas[1], c.d100) << CodSitToStr(c.sit);
        EXPECT_EQ(linhas[2], c.d500) << CodSitToStr(c.sit);
    }
}

TEST(TBloco_D, FreteDoD100PeloInicioDoPeriodo) {
    // The code depends on DT_INI, with the change on 1 July 2012. The issuer is 1 for a period
    // starting on 30 June and 0 from the next day; third parties go from 0 to 2. The first two
    // rows hold the boundary, so keep them one day apart.
    const struct {
        rtl::TDateTime inicio;
        TBrioIndFrt frete;
        const char* codigo;
    } casos[] = {
        {rtl::EncodeDate(2012, 7, 1), TBrioIndFrt::tfPorContaEmitente, "0"},
        {rtl::EncodeDate(2012, 6, 30), TBrioIndFrt::tfPorContaEmitente, "1"},
        {rtl::EncodeDate(2012, 6, 1), TBrioIndFrt::tfPorContaDestinatario, "2"},
        {rtl::EncodeDate(2012, 6, 1), TBrioIndFrt::tfPorContaTerceiros, "0"},
        {rtl::EncodeDate(2013, 1, 1), TBrioIndFrt::tfPorContaTerceiros, "2"},
        {rtl::EncodeDate(2012, 6, 1), TBrioIndFrt::tfSemCobrancaFrete, "9"},
        {rtl::EncodeDate(2012, 6, 1), TBrioIndFrt::tfNenhum, ""},
    };
    for (const auto& c : casos) {
        BlocoD b(TBrioIndPerfil::pfPerfilB, c.inicio);
        b.b.RegistroD100New()->IND_FRT = c.frete;
        EXPECT_EQ(Campos(b.Escreve()[1])[16], c.codigo) << rtl::DateToStr(c.inicio);
    }
}

TEST_F(BlocoDArquivo, EventosDeD100D110ED510) {
    TEventsBloco_D& ev = *sped.EventsBloco_D();
    ev.SetOnBeforeWriteRegistroD110([](std::string& l) { l = "ANTES D110"; });
    // The handler may change the line before it is written. Clearing it drops the line from the
    // file, and the closing pipe is added afterwards, so appending |EXTRA ends up as |EXTRA|.
    ev.SetOnWriteRegistroD510([](std::string& l) {
        if (l.find("|APAGAR|") != std::string::npos) l.clear();
        else l += "|EXTRA";
    });
    // Runs once after the last D100 and its children, not once per D100, as the single DEPOIS line
    // in the expected list shows.
    ev.SetOnAfterWriteRegistroD100([](std::string& l) { l = "DEPOIS D100"; });
    TBloco_D& d = *sped.Bloco_D();
    d.RegistroD001New()->IND_MOV = TBrioIndMov::imComDados;
    d.RegistroD100New();  // no D110: the before-handler still runs
    d.RegistroD100New();
    d.RegistroD110New()->COD_ITEM = "X";
    d.RegistroD500New();
    d.RegistroD510New()->NUM_ITEM = "APAGAR";
    d.RegistroD510New()->NUM_ITEM = "2";
    sped.SaveFileTXT();
    std::vector<std::string> bloco;
    // Keeps the lines of block D and those without a leading pipe, which are the handlers' text.
    // Cutting at 12 characters leaves the order and first fields to compare.
    for (const std::string& l : Linhas(Final()))
        if (l[0] != '|' || l[1] == 'D') bloco.push_back(l.size() > 12 ? l.substr(0, 12) : l);
    // D990 says 8: D001, two D100, one D110, D500, two D510 and D990 itself. The lines inserted by
    // handlers are not counted, while the D510 that was emptied is.
    EXPECT_EQ(bloco, (std::vector<std::string>{"|D001|0|", "|D100|0|0|||", "ANTES D110|", "|D100|0|0|||",
                                               "ANTES D110|", "|D110|000|X|", "DEPOIS D100|", "|D500|0|0|||",
                                               "|D510|2|||0,", "|D990|8|"}));
    const std::map<std::string, int> tally = Tally9900(Linhas(Final()));
    EXPECT_EQ(tally.at("D510"), 2);  // the emptied line still counts
    const std::vector<std::string> linhas = Linhas(Final());
    EXPECT_EQ(std::count_if(linhas.begin(), linhas.end(),
                            [](const std::string& l) { return l.size() > 7 && l.substr(l.size() - 7) == "|EXTRA|"; }),
              1);
}

TEST(TBloco_D, ConsolidacaoD600SoForaDoPerfilA) {
    for (const auto perfil : {TBrioIndPerfil::pfPerfilB, TBrioIndPerfil::pfPerfilC}) {
        BlocoD b(perfil);
        b.b.RegistroD600New();
        b.b.RegistroD610New();
        b.b.RegistroD690New();
        EXPECT_EQ(b.Escreve(), (std::vector<std::string>{"|D001|0|", "|D600|", "|D610|", "|D690|", "|D990|5|"}));
    }
    BlocoD a(TBrioIndPerfil::pfPerfilA);
    a.b.RegistroD100New();
    a.b.RegistroD600New();
    // Creating the D600 was accepted; the profile is checked only during writing, after the D100
    // has gone out. FAIL() ends the test if nothing is thrown.
    try {
        a.b.WriteRegistroD001();
        FAIL();
    } catch (const EBrioSPEDFiscalException& e) {
        EXPECT_EQ(e.Message(), "O RegistroD600, não deve ser gerado em movimentações de entrada nem saída, no PerfilA");
    }
    EXPECT_EQ(a.b.Conteudo().Count(), 2);  // D001 and the D100 written before stay
    BlocoD vazio(TBrioIndPerfil::pfPerfilA);
    EXPECT_EQ(vazio.Escreve().size(), 2u);  // no D600, no test
}

TEST(TBloco_D, CriacaoECampos) {
    BlocoD b;
    try {
        b.b.RegistroD110New();
        FAIL();
    } catch (const EBrioSPEDFiscalException& e) {
        EXPECT_EQ(e.Message(), "O registro D110 deve ser filho do registro D100, e não existe nenhum D100 pai!");
    }
    // Only D110 is checked for a message naming the missing parent; these three report a missing
    // parent through the list error instead.
    EXPECT_THROW(b.b.RegistroD101New(), rtl::EListError);
    EXPECT_THROW(b.b.RegistroD370New(), rtl::EListError);
    EXPECT_THROW(b.b.RegistroD697New(), rtl::EListError);
    // The failed calls leave nothing behind: no D100 is created on the caller's behalf.
    EXPECT_EQ(b.b.RegistroD001()->RegistroD100.Count(), 0);
    TRegistroD190 r;
    for (const char* cfop : {"5.102", "5 102", "(5-1/0,2)", "5102"}) {
        r.SetCFOP(cfop);
        EXPECT_EQ(r.CFOP(), "5102") << cfop;
    }
    // The constructor had set imComDados. Clearing returns the flag to imSemDados, and D001 can
    // still be read afterwards.
    b.b.LimpaRegistros();
    EXPECT_EQ(b.b.RegistroD001()->IND_MOV, TBrioIndMov::imSemDados);
}

// Without a mask ("#") amounts go out with implied decimals, and the widths and
// decimals some fields pass come into play.
TEST(TBloco_D, SemMascaraDecimaisImplicitos) {
    BlocoD b;
    // Has to be set before Escreve, since the mask takes effect when the amounts are turned into
    // text.
    b.b.CurMascara = "#";
    b.b.RegistroD500New();
    TRegistroD510* item = b.b.RegistroD510New();
    item->QTD = 1;
    item->VL_ITEM = 120;
    b.b.RegistroD590New()->ALIQ_ICMS = 25;
    const std::vector<std::string> linhas = b.Escreve();
    const std::vector<std::string> d510 = Campos(linhas[2]), d590 = Campos(linhas[3]);
    EXPECT_EQ(d510[4], "1000");  // QTD with three decimals
    // Two implied decimals: 120 becomes 12000. The rate below works the same way, 25 giving 2500,
    // and is then padded with zeros on the left.
    EXPECT_EQ(d510[6], "12000");
    EXPECT_EQ(d590[3], "002500");  // ALIQ_ICMS in six digits
}
