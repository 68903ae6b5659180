/*
 * Checks blocks G, H, K and 1 of the SPED EFD file: asset credits, inventory, production control
 * and other information. A builder for each block fills its tree with one coherent set of values,
 * which is written as a whole file and compared with a reference, or written alone and compared
 * line by line. Separate tests vary the layout version and the period, remove parents, or spoil
 * one field to see how the writer reacts. Blocks G and 1 report wrong data through OnError and go
 * on writing, while the checks of block K throw and end the generation. Builders must create
 * parents before children.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "platform/rtl/Files.h"
#include "sped/BrioEFDBloco_0.h"
#include "sped/BrioEFDBloco_1.h"
#include "sped/BrioEFDBloco_G.h"
#include "sped/BrioEFDBloco_H.h"
#include "sped/BrioEFDBloco_K.h"
#include "tests/sped/EFDTestSupport.h"

using namespace sped;
using namespace efdteste;

namespace {

// A CIAP month: one asset with its other credits and one document of two items.
void Ciap(TBloco_G& g) {
    // G110 gets no dates here, yet its written line carries 01012024 and 31012024: they come from
    // the period of the block, not from the record.
    g.RegistroG001New()->IND_MOV = TBrioIndMov::imComDados;
    TRegistroG110* g110 = g.RegistroG110New();
    g110->MODO_CIAP = "C";
    g110->SALDO_IN_ICMS = 1200;
    g110->SALDO_FN_ICMS = 1180;
    // 80000 of 100000 gives the share 0.8, and 25 x 0.8 gives the 20 of ICMS_APROP. The share is
    // written with eight decimals, as 0,80000000.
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
    // The instalment of 10 at the G110 share of 0.8 gives the 8 appropriated.
    g125->VL_PARC_PASS = 10;
    g125->VL_PARC_APROP = 8;
    TRegistroG126* g126 = g.RegistroG126New();
    g126->DT_INI = rtl::EncodeDate(2024, 1, 1);
    g126->DT_FIN = rtl::EncodeDate(2024, 1, 31);
    g126->NUM_PARC = 7;
    g126->VL_PARC_PASS = 10;
    g126->VL_TRIB_OC = 80000;
    g126->VL_TOTAL = 100000;
    // Another share than in the G110, so here the instalment of 10 gives 5.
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
    // The code must be in the 0200 list of block 0. If it is not, the line is still written but an
    // error is reported, so each caller registers BOMBA first.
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
    // Sum of the two items: 14977.99 + 22.51 = 15000.50.
    h005->VL_INV = 15000.5;
    h005->MOT_INV = TBrioMotInv::miFinalPeriodo;
    TRegistroH010* gas = h.RegistroH010New();
    gas->COD_ITEM = "1";
    gas->UNID = "L";
    // 2500.5 x 5.99 is 14977.995, held here as 14977.99, without rounding up.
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
    // The goods belong to a third party, so COD_PART names the owner; the first item leaves both
    // fields unset.
    acucar->IND_PROP = TBrioIndProp::piTerceiroNoInformante;
    acucar->COD_PART = "F001";
    acucar->TXT_COMPL = "EM CONSIGNAÇÃO";
    // Goes under the item created last, the one of 22.51; 18 percent of that is 4.0518, held as
    // 4.05.
    TRegistroH020* h020 = h.RegistroH020New();
    h020->CST_ICMS = "000";
    h020->BC_ICMS = 22.51;
    h020->VL_ICMS = 4.05;
}

// Block G alone, already filled. The item is registered in block 0 as well, so that a test sees no
// item error unless it adds an unknown code itself.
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
    // The period is set on the block because it decides, together with the version, whether
    // MOT_INV, VL_ITEM_IR and the H020 are written. The inventory date plays no part in that and
    // may lie before the period.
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

// Month first, then day, then year: Dia(12, 31, 2023) is the last day of December 2023.
rtl::TDateTime Dia(int Mes, int D, int Ano = 2024) { return rtl::EncodeDate(Ano, Mes, D); }

// A month of production control with one record of every kind, all within January 2024.
void Producao(TBloco_K& k) {
    // The dates satisfy the checks that the writer makes, and the failure test spoils them one at
    // a time. Changing a date or adding a record here also changes the line counts expected there.
    k.RegistroK001New()->IND_MOV = TBrioIndMov::imComDados;
    TRegistroK100* k100 = k.RegistroK100New();
    k100->DT_INI = Dia(1, 1);
    k100->DT_FIN = Dia(1, 31);
    // DT_EST has to equal the DT_FIN of the K100, here 31 January.
    TRegistroK200* proprio = k.RegistroK200New();
    proprio->DT_EST = Dia(1, 31);
    proprio->COD_ITEM = "1";
    proprio->QTD = 1234.5;
    TRegistroK200* terceiro = k.RegistroK200New();
    terceiro->DT_EST = Dia(1, 31);
    terceiro->COD_ITEM = "2";
    // Stock of a third party makes COD_PART mandatory; for own stock it may stay blank.
    terceiro->IND_EST = TBrioIndEstoque::estPropTerceirosInformante;
    terceiro->COD_PART = "F001";
    TRegistroK210* k210 = k.RegistroK210New();  // an order still open
    // With a document code given, the start date is mandatory, and the other way round. The end
    // date may be missing.
    k210->DT_INI_OS = Dia(1, 2);
    k210->COD_DOC_OS = "OS1";
    k210->COD_ITEM_ORI = "KIT";
    k210->QTD_ORI = 2;
    TRegistroK215* k215 = k.RegistroK215New();
    k215->COD_ITEM_DES = "1";
    k215->QTD_DES = 1.5;
    TRegistroK220* k220 = k.RegistroK220New();
    k220->DT_MOV = Dia(1, 15);
    k220->COD_ITEM_ORI = "1";
    k220->COD_ITEM_DEST = "2";
    k220->QTD = 3;
    TRegistroK230* k230 = k.RegistroK230New();
    k230->DT_INI_OP = Dia(1, 3);
    k230->DT_FIN_OP = Dia(1, 5);
    k230->COD_DOC_OP = "OP1";
    k230->COD_ITEM = "2";
    k230->QTD_ENC = 100;
    TRegistroK235* k235 = k.RegistroK235New();
    // The same day as DT_INI_OP, the earliest date accepted; 2 January would be refused.
    k235->DT_SAIDA = Dia(1, 3);
    k235->COD_ITEM = "1";
    k235->QTD = 50.25;
    TRegistroK250* k250 = k.RegistroK250New();
    k250->DT_PROD = Dia(1, 10);
    k250->COD_ITEM = "2";
    k250->QTD = 10;
    TRegistroK255* k255 = k.RegistroK255New();
    k255->DT_CONS = Dia(1, 10);
    k255->COD_ITEM = "1";
    k255->QTD = 5;
    TRegistroK260* k260 = k.RegistroK260New();
    k260->COD_OP_OS = "R1";
    k260->COD_ITEM = "2";
    k260->DT_SAIDA = Dia(1, 20);
    k260->QTD_SAIDA = 1;
    TRegistroK265* k265 = k.RegistroK265New();
    k265->COD_ITEM = "1";
    k265->QTD_CONS = 0.5;
    // K270 and K280 correct an earlier period, so their dates lie in December 2023, outside the
    // K100.
    TRegistroK270* k270 = k.RegistroK270New();
    k270->DT_INI_AP = Dia(12, 1, 2023);
    k270->DT_FIN_AP = Dia(12, 31, 2023);
    k270->COD_OP_OS = "OP0";
    k270->COD_ITEM = "2";
    k270->QTD_COR_POS = 1;
    k270->ORIGEM = "1";
    TRegistroK275* k275 = k.RegistroK275New();
    k275->COD_ITEM = "1";
    k275->QTD_COR_NEG = 0.75;
    TRegistroK280* k280 = k.RegistroK280New();
    // Must be before the DT_INI of the K100; even the first day of the period is refused.
    k280->DT_EST = Dia(12, 31, 2023);
    k280->COD_ITEM = "1";
    k280->QTD_COR_NEG = 2;
}

// A fuel station's block 1 with one record of every kind.
void OutrasInformacoes(TBloco_1& b) {
    b.Registro1001New()->IND_MOV = TBrioIndMov::imComDados;
    TRegistro1010* ind = b.Registro1010New();
    // These flags do not decide what is written: tests below get 1300 and 1500 lines without any
    // 1010.
    ind->IND_EXP = ind->IND_CCRF = ind->IND_USINA = ind->IND_VA = ind->IND_EE = ind->IND_FORM = ind->IND_AER = "N";
    ind->IND_COMB = ind->IND_CART = "S";
    TRegistro1100* exp = b.Registro1100New();
    exp->IND_DOC = TBrioTipoDocto::docDeclaracaoSimplesExportacao;
    exp->NRO_DE = "2400000001";
    exp->DT_DE = Dia(1, 5);
    exp->NAT_EXP = TBrioExportacao::exIndireta;
    exp->CHC_EMB = "CHC1";
    exp->DT_CHC = Dia(1, 6);
    exp->DT_AVB = Dia(1, 8);
    exp->TP_CHC = TBrioConhecEmbarque::ceRExpressas;
    exp->PAIS = "249";
    TRegistro1105* r1105 = b.Registro1105New();
    r1105->COD_MOD = "55";
    r1105->SERIE = "1";
    r1105->NUM_DOC = "500";
    r1105->CHV_NFE = "CHV";
    r1105->DT_DOC = Dia(1, 4);
    r1105->COD_ITEM = "1";
    TRegistro1110* r1110 = b.Registro1110New();
    r1110->COD_PART = "F001";
    r1110->COD_MOD = "55";
    r1110->SER = "2";
    r1110->NUM_DOC = "600";
    r1110->DT_DOC = Dia(1, 2);
    r1110->CHV_NFE = "CHV2";
    r1110->NR_MEMO = "M1";
    r1110->QTD = 1000;
    r1110->UNID = "L";
    // 100 of credit less 40 used leaves 60, and the single 1210 below accounts for those 40.
    TRegistro1200* cred = b.Registro1200New();
    cred->COD_AJ_APUR = "SP099999";
    cred->SLD_CRED = 100;
    cred->CRED_UTIL = 40;
    cred->SLD_CRED_FIM = 60;
    TRegistro1210* uso = b.Registro1210New();
    uso->TIPO_UTIL = "SP01";
    uso->VL_CRED_UTIL = 40;
    TRegistro1300* gas = b.Registro1300New();
    gas->COD_ITEM = "1";
    gas->DT_FECH = Dia(1, 2);
    TRegistro1310* tanque = b.Registro1310New();
    tanque->NUM_TANQUE = "01";
    // Product and tank share a base class with the volumes, so one loop fills both. The casts are
    // needed because a braced list must have elements of one type.
    for (TMovimentoCombustivel* m : {static_cast<TMovimentoCombustivel*>(gas), static_cast<TMovimentoCombustivel*>(tanque)}) {
        // The volumes add up: 1234.5 + 5000 = 6234.5 available, less 3000 sold = 3234.5 on the
        // books, plus a gain of 1.25 = 3235.75 measured.
        m->ESTQ_ABERT = 1234.5;
        m->VOL_ENTR = 5000;
        m->VOL_DISP = 6234.5;
        m->VOL_SAIDAS = 3000;
        m->ESTQ_ESCR = 3234.5;
        m->VAL_AJ_GANHO = 1.25;
        m->FECH_FISICO = 3235.75;
    }
    TRegistro1320* bico = b.Registro1320New();
    bico->NUM_BICO = "1";
    // The meter moved by 3000, from 151000.123 to 154000.123; less the 20 of VOL_AFERI that leaves
    // 2980 sold.
    bico->VAL_FECHA = 154000.123;
    bico->VAL_ABERT = 151000.123;
    bico->VOL_AFERI = 20;
    bico->VOL_VENDAS = 2980;
    TRegistro1350* bomba = b.Registro1350New();
    bomba->SERIE = "BOMBA01";
    bomba->FABRICANTE = "WAYNE";
    bomba->MODELO = "W1";
    bomba->TIPO_MEDICAO = TBrioMedicao::medDigital;
    TRegistro1360* lacre = b.Registro1360New();
    lacre->NUM_LACRE = "L123";
    lacre->DT_APLICACAO = Dia(1, 1);
    TRegistro1370* r1370 = b.Registro1370New();
    r1370->NUM_BICO = "1";
    r1370->COD_ITEM = "1";
    r1370->NUM_TANQUE = "01";
    b.Registro1390New()->COD_PROD = "01";
    TRegistro1391* r1391 = b.Registro1391New();
    r1391->DT_REGISTRO = Dia(1, 31);
    r1391->QTD_MOID = 10;
    TRegistro1400* r1400 = b.Registro1400New();
    r1400->COD_ITEM = "1";
    r1400->MUN = "3550308";
    r1400->VALOR = 999.99;
    TRegistro1500* luz = b.Registro1500New();
    luz->IND_OPER = "0";
    luz->IND_EMIT = "1";
    luz->COD_PART = "F002";
    luz->COD_MOD = "06";
    luz->NUM_DOC = "777";
    luz->DT_DOC = Dia(1, 10);
    luz->DT_E_S = Dia(1, 11);
    // One value for three fields, and the 54 of tax is 18 percent of the 300, as in the item
    // below.
    luz->VL_DOC = luz->VL_FORN = luz->VL_BC_ICMS = 300;
    luz->VL_ICMS = 54;
    luz->TP_LIGACAO = TBrioTpLigacao::tlTrifasico;
    luz->COD_GRUPO_TENSAO = TBrioGrupoTensao::gtB3;
    TRegistro1510* r1510 = b.Registro1510New();
    r1510->NUM_ITEM = "1";
    r1510->COD_ITEM = "EE";
    r1510->COD_CLASS = "0101";
    r1510->QTD = 1500;
    r1510->UNID = "KWH";
    r1510->VL_ITEM = r1510->VL_BC_ICMS = 300;
    r1510->CST_ICMS = "00";
    r1510->CFOP = "1253";
    r1510->ALIQ_ICMS = 18;
    r1510->VL_ICMS = 54;
    r1510->IND_REC = TBrioIndRec::trTerceiro;
    TRegistro1600* cartao = b.Registro1600New();
    cartao->COD_PART = "ADM01";
    cartao->TOT_CREDITO = 12000;
    cartao->TOT_DEBITO = 3000.5;
    TRegistro1700* form = b.Registro1700New();
    form->COD_DISP = TBrioDispositivo::cdaBlocos;
    form->COD_MOD = "2";
    form->SER = "1";
    form->NUM_DOC_INI = "1";
    form->NUM_DOC_FIN = "50";
    form->NUM_AUT = "123";
    // Belongs to the 1700 just created, and its numbers 5 to 6 lie within the 1 to 50 of that
    // form.
    TRegistro1710* canc = b.Registro1710New();
    canc->NUM_DOC_INI = "5";
    canc->NUM_DOC_FIN = "6";
    TRegistro1800* aereo = b.Registro1800New();
    aereo->VL_PASS = aereo->VL_FAT = 100;
    aereo->IND_RAT = 0.5;
    TRegistro1900* sub = b.Registro1900New();
    sub->IND_APUR_ICMS = "3";
    sub->DESCR_COMPL_OUT_APUR = "OUTRA APURAÇÃO";
    // From here down each record needs the one above it in the hierarchy: a 1910 needs its 1900,
    // and a 1920 without them throws.
    TRegistro1910* per = b.Registro1910New();
    per->DT_INI = Dia(1, 1);
    per->DT_FIN = Dia(1, 31);
    TRegistro1920* apu = b.Registro1920New();
    apu->VL_TOT_TRANSF_DEBITOS_OA = apu->VL_SLD_APURADO_OA = apu->VL_ICMS_RECOLHER_OA = 50;
    TRegistro1921* aj = b.Registro1921New();
    aj->COD_AJ_APUR = "SP029999";
    aj->DESCR_COMPL_AJ = "AJ";
    aj->VL_AJ_APUR = 1;
    TRegistro1922* r1922 = b.Registro1922New();
    r1922->NUM_DA = "DA9";
    r1922->NUM_PROC = "P9";
    // Plain text here, while the IND_PROC of block E takes an enumeration.
    r1922->IND_PROC = "1";
    TRegistro1923* r1923 = b.Registro1923New();
    r1923->COD_PART = "F001";
    r1923->COD_MOD = "55";
    r1923->SER = "1";
    r1923->NUM_DOC = "9";
    r1923->DT_DOC = Dia(1, 9);
    r1923->COD_ITEM = "1";
    r1923->VL_AJ_ITEM = 1;
    TRegistro1925* r1925 = b.Registro1925New();
    r1925->COD_INF_ADIC = "SP03";
    r1925->VL_INF_ADIC = 2;
    r1925->DESCR_COMPL_AJ = "INF";
    TRegistro1926* r1926 = b.Registro1926New();
    r1926->COD_OR = "000";
    r1926->VL_OR = 50;
    r1926->DT_VCTO = Dia(2, 9);
    r1926->COD_REC = "063-2";
    r1926->MES_REF = "012024";
}

struct Bloco1 : BlocoSozinho<TBloco_1> {
    Bloco1() { b.Registro1001New()->IND_MOV = TBrioIndMov::imComDados; }
    std::vector<std::string> Escreve() {
        b.WriteRegistro1001();
        b.WriteRegistro1990();
        return Conteudo();
    }
};

// Empty on purpose of naming: TEST_F uses the class name as the suite name for the file tests of
// these four blocks.
class BlocosGHK1Arquivo : public ArquivoEFD {};

}  // namespace

TEST_F(BlocosGHK1Arquivo, CiapEInventarioIgualAoArquivoDeReferencia) {
    sped.Bloco_0()->Registro0200New()->COD_ITEM = "BOMBA";  // in the list, though block 0 is written without data
    Ciap(*sped.Bloco_G());
    // The inventory is dated before the January period, which the writer accepts; both blocks go
    // into one file and share one reference.
    Inventario(*sped.Bloco_H());
    const std::vector<std::string> linhas = Grava();
    EXPECT_EQ(rtl::ReadFileBytes(Final()), rtl::ReadFileBytes(kDados + "efd_blocos_gh_jan2024.txt"));
    EXPECT_TRUE(erros.empty()) << erros.front();
    EXPECT_EQ(ForaDoLayout(linhas, CamposDoGuia("2.0.20"), "GH"), std::vector<std::string>{});
    EXPECT_EQ(ForaDoLayout(linhas, CamposPythonSped(), "GH"), std::vector<std::string>{});
    EXPECT_EQ(TallyErrado(linhas, "GH"), std::vector<std::string>{});
}

TEST(TBloco_G, CamposPorVersao) {
    // From the newest layout to the oldest: 1.0.3 has the G126 and shorter G110 and G125 lines,
    // 1.0.2 has no G126. In 1.0.1 the G110 and G125 lines are gone too, but the G130 and G140
    // below them are still written.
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
            // emplace keeps the first entry, so of the two G140 lines the first one gives the
            // count.
            campos.emplace(l.substr(1, 4), Campos(l).size());
        }
        const std::string v = CodVerToStr(c.versao);
        EXPECT_EQ(registros, c.registros) << v;
        // A register that was not written has no entry in the map, and the lookup then creates one
        // with 0, the value the table gives for 1.0.1.
        EXPECT_EQ(campos["G110"], c.g110) << v;
        EXPECT_EQ(campos["G125"], c.g125) << v;
        EXPECT_EQ(linhas.back(), "|G990|" + std::to_string(linhas.size()) + "|") << v;
        EXPECT_EQ(g.b.RegistroG126Count(), c.versao == TBrioCodVer::vlVersao103 ? 1 : 0) << v;
        if (c.versao == TBrioCodVer::vlVersao102) {
            // The last field, 0,00, is one that the builder leaves unset.
            EXPECT_EQ(linhas[1], "|G110|01012024|31012024|C|1200,00|1180,00|25,00|80000,00|100000,00|0,80000000|20,00|0,00|");
        }
    }
}

TEST(TBloco_G, ItemForaDoBloco0ReportadoEEscrito) {
    BlocoG g(TBrioCodVer::vlVersao110);
    // Both join the G130 that the constructor created, which makes four G140 in all.
    g.b.RegistroG140New()->COD_ITEM = "FALTA";
    g.b.RegistroG140New()->COD_ITEM = "FALTA";
    std::vector<std::string> erros;
    // The codes are looked up during writing, not on creation, so it is enough to set the handler
    // before Escreve.
    g.b.OnError = [&](const std::string& m) { erros.push_back(m); };
    const std::vector<std::string> linhas = g.Escreve();
    // Two identical messages: the error is reported for each record, not once for each code.
    EXPECT_EQ(erros, std::vector<std::string>(2, "(G-G140) ITENS: O código do item \"FALTA\" não existe no registro 0200!"));
    // The unknown item does not stop the line, and the unset NUM_ITEM is written as 000.
    EXPECT_EQ(std::count(linhas.begin(), linhas.end(), "|G140|000|FALTA|"), 2);
    EXPECT_EQ(g.b.RegistroG140Count(), 4);
}

TEST(TBloco_G, SemDadosEFilhosSemPai) {
    BlocoG g(TBrioCodVer::vlVersao110);
    // The constructor has filled the tree, so this shows that the indicator alone keeps the
    // children out of the output.
    g.b.RegistroG001()->IND_MOV = TBrioIndMov::imSemDados;
    EXPECT_EQ(g.Escreve(), (std::vector<std::string>{"|G001|1|", "|G990|2|"}));
    EXPECT_EQ(g.b.RegistroG110Count(), 0);
    // The tree must be emptied before the parent checks, or the records of the constructor would
    // serve as parents.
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
    // The second case starts in June and ends in July 2012: H005 already has four fields, but
    // there is no H020 yet. The fourth repeats the July of the third under 1.0.3 and loses both,
    // so the version counts as well as the period.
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
    // The search goes by COD_ITEM among the items of one H005; the builder put in "1" and "2". It
    // has to come before LimpaRegistros, which removes them.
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
    // The period is what removes block G here, although its tree is filled below just as in the
    // other tests.
    sped.SetDT_INI(rtl::EncodeDate(2010, 12, 1));
    sped.SetDT_FIN(rtl::EncodeDate(2010, 12, 31));
    sped.Bloco_0()->Registro0200New()->COD_ITEM = "BOMBA";
    Ciap(*sped.Bloco_G());
    Inventario(*sped.Bloco_H());
    const std::vector<std::string> linhas = Grava();
    // Character 1 is the first letter of the register, after the leading bar.
    for (const std::string& l : linhas) EXPECT_NE(l[1], 'G') << l;
    EXPECT_EQ(Tally9900(linhas).count("G001"), 0u);
    // at() throws if the register is not in the tally, so a missing H010 fails the test as well.
    EXPECT_EQ(Tally9900(linhas).at("H010"), 2);
}

TEST_F(BlocosGHK1Arquivo, ProducaoIgualAoArquivoDeReferencia) {
    Producao(*sped.Bloco_K());
    // Grava also runs the checks of block K, so a builder date out of place would end this test
    // with an exception.
    const std::vector<std::string> linhas = Grava();
    EXPECT_EQ(rtl::ReadFileBytes(Final()), rtl::ReadFileBytes(kDados + "efd_bloco_k_jan2024.txt"));
    EXPECT_TRUE(erros.empty()) << erros.front();
    // The guide's rows of K235, K260 and K270 are parser faults (1, 3 and 7 fields).
    EXPECT_EQ(ForaDoLayout(linhas, CamposDoGuia("2.0.20"), "K", {"K235", "K260", "K270"}), std::vector<std::string>{});
    EXPECT_EQ(ForaDoLayout(linhas, CamposPythonSped(), "K"), std::vector<std::string>{});
    EXPECT_EQ(TallyErrado(linhas, "K"), std::vector<std::string>{});
}

// Each check stops the block at its record; the lines before it stay in the buffer.
TEST(TBloco_K, ConferenciasInterrompemOBloco) {
    const struct {
        // Spoils one field of a tree that is otherwise accepted, so that just one check can fail.
        // A DT_FIN_OS of 1 January, for example, is still within the period but lies before the
        // DT_INI_OS of 2 January, which leaves the check of their order to fail.
        std::function<void(TRegistroK100&)> muda;
        const char* mensagem;
        // Shows how far the writer got, as a record is checked before its line is added. For the
        // second K200 there are 3 lines: K001, K100 and the first K200. For the K280 there are 15,
        // since the other records come before it.
        int linhas;  // lines in the buffer when the check fails
    } casos[] = {
        {[](TRegistroK100& r) { r.DT_INI = Dia(12, 31, 2023); }, "A data inicial está fora do periodo do EFD!", 1},
        {[](TRegistroK100& r) { r.DT_FIN = Dia(2, 1); }, "A data final está fora do periodo do EFD!", 1},
        {[](TRegistroK100& r) { r.RegistroK200.Items(1)->DT_EST = Dia(1, 30); },
         "A data do estoque deve ser igual à data final do período de apuração – campo DT_FIN do Registro K100", 3},
        {[](TRegistroK100& r) { r.RegistroK200.Items(1)->COD_PART = "   "; },
         "O campo COD_PART será obrigatório conforme informação do campo IND_EST", 3},
        {[](TRegistroK100& r) { r.RegistroK210.Items(0)->DT_FIN_OS = Dia(2, 1); },
         "A data deve estar compreendida no período informado nos campos DT_INI e DT_FIN do Registro K100", 4},
        {[](TRegistroK100& r) { r.RegistroK210.Items(0)->DT_FIN_OS = Dia(1, 1); },
         "O campo DT_INI_OS não pode ser maior do que o campo DT_FIN_OS", 4},
        {[](TRegistroK100& r) { r.RegistroK210.Items(0)->DT_INI_OS = 0; },
         "O campo DT_INI_OS será obrigatório conforme informação do campo COD_DOC_OS ou DT_FIN_OS", 4},
        {[](TRegistroK100& r) { r.RegistroK210.Items(0)->COD_DOC_OS.clear(); },
         "O campo COD_DOC_OS será obrigatório conforme informação do campo DT_INI_OS ou DT_FIN_OS", 4},
        {[](TRegistroK100& r) { r.RegistroK220.Items(0)->DT_MOV = Dia(12, 31, 2023); },
         "A data deve estar compreendida no período informado nos campos DT_INI e DT_FIN do Registro K100", 6},
        {[](TRegistroK100& r) { r.RegistroK230.Items(0)->DT_INI_OP = 0; },
         "O campo DT_INI_OP será obrigatório conforme informação do campo COD_DOC_OP ou DT_FIN_OP", 7},
        {[](TRegistroK100& r) { r.RegistroK230.Items(0)->COD_DOC_OP.clear(); },
         "O campo COD_DOC_OP será obrigatório conforme informação do campo DT_INI_OP ou DT_FIN_OP", 7},
        {[](TRegistroK100& r) { r.RegistroK230.Items(0)->RegistroK235.Items(0)->DT_SAIDA = Dia(1, 2); },
         "A data de saída deve ser igual ou posterior ao início da produção, informado em DT_INI_OP do Registro "
         "K230",
         8},
        {[](TRegistroK100& r) { r.RegistroK250.Items(0)->DT_PROD = Dia(2, 1); },
         "A data deve estar compreendida no período informado nos campos DT_INI e DT_FIN do Registro K100", 9},
        {[](TRegistroK100& r) { r.RegistroK260.Items(0)->DT_SAIDA = Dia(2, 1); },
         "A data de saída deve estar compreendida no período informado nos campos DT_INI e DT_FIN do Registro K100",
         11},
        {[](TRegistroK100& r) { r.RegistroK280.Items(0)->DT_EST = r.DT_INI; },
         "A data do estoque que está sendo corrigido deve ser anterior à data informada no campo DT_INI do Registro "
         "K100",
         15},
    };
    for (const auto& c : casos) {
        // A new block for each case, so that neither the spoiled field nor the lines already
        // written pass on to the next.
        BlocoSozinho<TBloco_K> k;
        Producao(k.b);
        c.muda(*k.b.RegistroK001()->RegistroK100.Items(0));
        EXPECT_EQ(Mensagem([&] { k.b.WriteRegistroK001(); }), c.mensagem);
        EXPECT_EQ(k.b.Conteudo().Count(), c.linhas) << c.mensagem;
    }
    BlocoSozinho<TBloco_K> bom;  // the tree itself passes every check
    Producao(bom.b);
    bom.b.RegistroK001()->RegistroK100.Items(0)->RegistroK200.Items(0)->COD_PART = "   ";  // own stock: no party
    // The text that Mensagem returns when the call throws nothing.
    EXPECT_EQ(Mensagem([&] { bom.b.WriteRegistroK001(); }), "nenhuma exceção");
}

TEST(TBloco_K, SemDadosEFilhosSemPai) {
    BlocoSozinho<TBloco_K> k;
    Producao(k.b);
    k.b.RegistroK001()->IND_MOV = TBrioIndMov::imSemDados;
    k.b.WriteRegistroK001();
    // With imSemDados the filled tree is ignored, and K990 counts K001 and itself.
    k.b.WriteRegistroK990();
    EXPECT_EQ(k.Conteudo(), (std::vector<std::string>{"|K001|1|", "|K990|2|"}));
    EXPECT_EQ(k.b.RegistroK200Count(), 0);
    k.b.LimpaRegistros();
    EXPECT_EQ(Mensagem([&] { k.b.RegistroK280New(); }),
              "O registro K280 deve ser filho do registro K100, e não existe nenhum K100 pai!");
    // There is no K100 either at this point; the test asks just for the exception. After the K100
    // is created below, the message names the K210.
    EXPECT_THROW(k.b.RegistroK215New(), rtl::EListError);
    k.b.RegistroK100New();
    EXPECT_EQ(Mensagem([&] { k.b.RegistroK215New(); }),
              "O registro K215 deve ser filho do registro K210, e não existe nenhum K210 pai!");
    EXPECT_EQ(Mensagem([&] { k.b.RegistroK275New(); }),
              "O registro K275 deve ser filho do registro K270, e não existe nenhum K270 pai!");
}

// A failing check ends the generation: no file, and the registers cleared.
TEST_F(BlocosGHK1Arquivo, ConferenciaDoBlocoKEncerraAGeracao) {
    Producao(*sped.Bloco_K());
    // A valid date, as 2024 is a leap year, but past the end of January, so the check of DT_FIN
    // fails.
    sped.Bloco_K()->RegistroK001()->RegistroK100.Items(0)->DT_FIN = Dia(2, 29);
    // SaveFileTXT lets the exception out to the caller with the message of the check unchanged.
    EXPECT_EQ(Mensagem([&] { sped.SaveFileTXT(); }), "A data final está fora do periodo do EFD!");
    EXPECT_FALSE(rtl::FileExists(Final()));
    // The tree is fetched again through the component, because the failed generation has cleared
    // the registers filled above.
    EXPECT_EQ(sped.Bloco_K()->RegistroK001()->RegistroK100.Count(), 0);
}

TEST_F(BlocosGHK1Arquivo, OutrasInformacoesIgualAoArquivoDeReferencia) {
    OutrasInformacoes(*sped.Bloco_1());
    const std::vector<std::string> linhas = Grava();
    EXPECT_EQ(rtl::ReadFileBytes(Final()), rtl::ReadFileBytes(kDados + "efd_bloco_1_jan2024.txt"));
    EXPECT_TRUE(erros.empty()) << erros.front();
    // Rows cut short by the parsers: the guide's 1210, 1391 and 1800 (the 2019 guide
    // gives 1210 its VL_CRED_UTIL), the python table's 1210 and 1921; the python
    // 1010 has the indicators added in 2019.
    EXPECT_EQ(ForaDoLayout(linhas, CamposDoGuia("2.0.20"), "1", {"1210", "1391", "1800"}), std::vector<std::string>{});
    EXPECT_EQ(ForaDoLayout(linhas, CamposPythonSped(), "1", {"1010", "1210", "1921"}), std::vector<std::string>{});
    // The three comparisons complete each other: 1010 is checked against guide 2.0.20, 1210
    // against this one, 1391 and 1800 against the python table, and 1921 against both guides.
    // Another exclusion could leave a register with no check at all.
    EXPECT_EQ(ForaDoLayout(linhas, CamposDoGuia("3.0.3"), "1", {"1010", "1391", "1800"}), std::vector<std::string>{});
    EXPECT_EQ(TallyErrado(linhas, "1"), std::vector<std::string>{});
}

TEST(TBloco_1, SemDadosEListasVazias) {
    Bloco1 sem;
    // The builder calls Registro1001New a second time after the constructor. That is harmless to
    // the tree, as the call returns the existing 1001, which the last line of this test confirms.
    OutrasInformacoes(sem.b);
    sem.b.Registro1001()->IND_MOV = TBrioIndMov::imSemDados;
    EXPECT_EQ(sem.Escreve(), (std::vector<std::string>{"|1001|1|", "|1990|2|"}));
    // Unlike block E, which lists E100 and E110 with zero, block 1 adds no rows here.
    EXPECT_TRUE(sem.b.Contagem9900().empty());
    Bloco1 vazio;
    EXPECT_EQ(vazio.Escreve(), (std::vector<std::string>{"|1001|0|", "|1990|2|"}));
    EXPECT_EQ(vazio.b.Registro1001New(), vazio.b.Registro1001New());
}

// Each 1300 is filled with its tanks and nozzles before the next one is created.
TEST(TBloco_1, CombustivelPorProdutoTanqueEBico) {
    Bloco1 b;
    b.b.Registro1300New()->COD_ITEM = "A";
    // From here on B is the newest product, so both tanks go to B, and A is written without any.
    b.b.Registro1300New()->COD_ITEM = "B";
    b.b.Registro1310New()->NUM_TANQUE = "T1";
    for (const char* bico : {"1", "2", "3"}) b.b.Registro1320New()->NUM_BICO = bico;
    b.b.Registro1310New()->NUM_TANQUE = "T2";
    b.b.Registro1350New();
    b.b.Registro1370New()->NUM_BICO = "1";
    // Created between the two 1370, but written before both: the writer goes through one kind of
    // child at a time, not in order of creation.
    b.b.Registro1360New()->NUM_LACRE = "L1";
    b.b.Registro1370New()->NUM_BICO = "2";
    std::vector<std::string> ordem;
    // Shortens each line to its register and first field, such as "1310:T1"; the 1350 has no
    // series and gives "1350:".
    for (const std::string& l : b.Escreve()) ordem.push_back(Campos(l)[0] + (Campos(l).size() > 1 ? ":" + Campos(l)[1] : ""));
    EXPECT_EQ(ordem, (std::vector<std::string>{"1001:0", "1300:A", "1300:B", "1310:T1",
                                               "1320:1", "1320:2", "1320:3", "1310:T2", "1350:", "1360:L1", "1370:1",
                                               "1370:2", "1990:13"}));
    EXPECT_EQ(b.b.Registro1300Count(), 2);
    EXPECT_EQ(b.b.Registro1310Count(), 2);
    EXPECT_EQ(b.b.Registro1320Count(), 3);
    // The thirteen lines of the list above, with 1001 and 1990 included.
    EXPECT_EQ(b.b.Registro1990()->QTD_LIN_1, 13);

    b.b.Registro1300New();  // a 1320 goes only under the newest 1300's tanks
    EXPECT_EQ(Mensagem([&] { b.b.Registro1320New(); }),
              "O registro 1320 deve ser filho do registro 1310, e não existe nenhum 1310 pai!");
    EXPECT_THROW(b.b.Registro1920New(), rtl::EListError);
    // Without this the 1300 records already created would accept the 1310, and no exception would
    // come.
    b.b.LimpaRegistros();
    EXPECT_EQ(Mensagem([&] { b.b.Registro1310New(); }),
              "O registro 1310 deve ser filho do registro 1300, e não existe nenhum 1300 pai!");
    EXPECT_EQ(Mensagem([&] { b.b.Registro1910New(); }),
              "O registro 1910 deve ser filho do registro 1900, e não existe nenhum 1900 pai!");
}

TEST(TBloco_1, CodigosDaEnergiaEletrica) {
    Bloco1 b;
    // The three records differ in one field each: nothing set, the connection type set, the
    // voltage group set.
    b.b.Registro1500New();  // tlNenhum and gtNenhum
    b.b.Registro1500New()->TP_LIGACAO = TBrioTpLigacao::tlMonofasico;
    b.b.Registro1500New()->COD_GRUPO_TENSAO = TBrioGrupoTensao::gtA1;
    const std::vector<std::string> linhas = b.Escreve();
    const auto fim = [&](int i) {
        const std::vector<std::string> c = Campos(linhas[static_cast<size_t>(i)]);
        return c[c.size() - 2] + "/" + c.back();
    };
    // An unset connection type is written as 1, the same as tlMonofasico in the next line, while
    // an unset voltage group stays empty.
    EXPECT_EQ(fim(1), "1/");
    EXPECT_EQ(fim(2), "1/");
    EXPECT_EQ(fim(3), "1/01");
}

TEST(TBloco_1, NumeracaoDosFormularios) {
    Bloco1 b;
    std::vector<std::string> erros;
    b.b.OnError = [&](const std::string& m) { erros.push_back(m); };
    TRegistro1700* f = b.b.Registro1700New();
    f->SER = "1";
    // A letter makes the number wrong, and so does the final number left unset. Both are reported,
    // yet the line is written.
    f->NUM_DOC_INI = "12A";
    f->NUM_AUT = std::string(70, '7');
    TRegistro1710* c = b.b.Registro1710New();
    // Blanks around a number are accepted, but the blank inside "1 6" is reported.
    c->NUM_DOC_INI = " 15 ";
    c->NUM_DOC_FIN = "1 6";
    const std::vector<std::string> linhas = b.Escreve();
    EXPECT_EQ(erros, (std::vector<std::string>{
                         "(1-1700) Documento Fiscal: Numeração incorreta \"12A\" para Documento Inicial",
                         "(1-1700) Documento Fiscal: Numeração incorreta \"\" para Documento Final",
                         "(1-1710) Documento Fiscal Cancelado: Numeração incorreta \"1 6\" para Documento Final"}));
    // Short values are filled with zeros, so "1" becomes 0001 and "12A" twelve characters, while
    // the 70 digits of NUM_AUT are cut to 60.
    EXPECT_EQ(linhas[1], "|1700|00|00|0001|000|00000000012A|000000000000|" + std::string(60, '7') + "|");
    // The blanks count towards the twelve characters: eight zeros and " 15 " fill them, and the
    // blank at the end does not appear in the line.
    EXPECT_EQ(linhas[2], "|1710|00000000 15|0000000001 6|");
}

TEST(TBloco_1, AviacaoSemMascara) {
    Bloco1 b;
    // With this mask amounts lose their decimal comma: 100.00 becomes 10000, and 0.50 becomes 50,
    // filled to the six digits 000050. Unset amounts come out as empty fields instead of zeros.
    b.b.CurMascara = "#";
    TRegistro1800* r = b.b.Registro1800New();
    r->VL_PASS = 100;
    r->IND_RAT = 0.5;
    EXPECT_EQ(b.Escreve()[1], "|1800||10000||000050||||||");
}
