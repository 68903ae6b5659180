/*
 * Tests the writer of block C, the goods documents of a Brazilian SPED EFD file, in two ways. The
 * whole-file tests fill blocks 0 and C, save, and compare the text with a reference file,
 * field-count tables and the tally of block 9. The block tests fill records, run one writing pass
 * and read the lines and the reported messages back. Records hang on the newest parent, so the
 * order of the calls that create them decides the tree. The lines, the counters behind C990 and
 * the opened state of C001 outlive a pass, so a later pass in the same test adds to them. The last
 * test exercises the block list that stores the records.
 */
#include <gtest/gtest.h>

#include "platform/rtl/DateUtils.h"
#include "platform/rtl/Files.h"
#include "sped/BrioEFDBloco_0.h"
#include "sped/BrioEFDBloco_C.h"
#include "sped/BrioEFDBloco_C_Events.h"
#include "tests/sped/EFDTestSupport.h"
#include "tests/sped/PedacosDoTeste.h"

using namespace sped;
using namespace efdteste;

namespace {

// Day comes first here, while EncodeDate takes year, month, day. The defaults suit the usual
// period: Dia(5) is 5 January 2024 and Dia(1, 12, 2011) is 1 December 2011.
TDateTime Dia(int d, int m = 1, int a = 2024) { return rtl::EncodeDate(a, m, d); }

// Block 0 of a shop in São Paulo with one supplier and one item.
void Cadastro(TBloco_0& b) {
    // Profile A is what makes the C425 of Movimento draw a message in the reference test; under
    // profile C the same record would pass in silence.
    b.Registro0000New()->IND_PERFIL = TBrioIndPerfil::pfPerfilA;
    b.Registro0001New()->IND_MOV = TBrioIndMov::imComDados;
    TRegistro0005* r0005 = b.Registro0005New();
    r0005->FANTASIA = "MERCADO QUENDOR";
    r0005->CEP = "01310100";
    r0005->ENDERECO = "AVENIDA PAULISTA";
    r0005->NUM = "1500";
    r0005->BAIRRO = "BELA VISTA";
    TRegistro0100* r0100 = b.Registro0100New();
    r0100->NOME = "JOSE CONTADOR";
    r0100->CPF = "11144477735";
    r0100->CRC = "1SP000001O1";
    r0100->CEP = "01311000";
    r0100->ENDERECO = "RUA AUGUSTA";
    r0100->NUM = "10";
    r0100->BAIRRO = "CONSOLACAO";
    r0100->COD_MUN = 3550308;
    TRegistro0150* f = b.Registro0150New();
    // This code and the item code "10" below are the keys that the block C records point to
    // through COD_PART and COD_ITEM, so a change here must be repeated in Movimento.
    f->COD_PART = "F001";
    f->NOME = "ATACADO EXEMPLO SA";
    f->COD_PAIS = "01058";
    f->CNPJ = "33000167000101";
    f->COD_MUN = 3304557;
    f->ENDERECO = "AVENIDA CHILE";
    f->NUM = "65";
    f->BAIRRO = "CENTRO";
    TRegistro0190* un = b.Registro0190New();
    un->UNID = "UN";
    un->DESCR = "UNIDADE";
    TRegistro0200* cafe = b.Registro0200New();
    cafe->COD_ITEM = "10";
    cafe->DESCR_ITEM = "CAFÉ TORRADO 500G";
    cafe->COD_BARRA = "7891000053508";
    cafe->UNID_INV = "UN";
    cafe->COD_NCM = "09012100";
    cafe->COD_GEN = "09";
    cafe->ALIQ_ICMS = 18.0;
}

// Fills the totals of one CST, CFOP and rate combination. The three amounts are all doubles in the
// order operation, base, tax, so swapped arguments compile without complaint. Fields not listed,
// such as COD_OBS, keep what they had.
void Analitico(TRegistroC190& r, const char* cst, const char* cfop, double aliq, double opr, double bc, double icms) {
    r.CST_ICMS = cst;
    r.CFOP = cfop;
    r.ALIQ_ICMS = aliq;
    r.VL_OPR = opr;
    r.VL_BC_ICMS = bc;
    r.VL_ICMS = icms;
}

// A purchase, an NFC-e sale, a cancelled NFC-e, a day of the fiscal printer
// and a day of the SAT equipment.
void Movimento(TBloco_C& c) {
    // The order of creation below is the shape of the tree: a C170 or C190 goes to the C100
    // created last. Moving the second note above the purchase's children would hand them to the
    // wrong note. The reference file depends on this order and on every value.
    c.RegistroC001New()->IND_MOV = TBrioIndMov::imComDados;

    // IND_OPER is left alone because a new C100 is an entry: its field goes out as 0. The sales
    // below have to set it.
    TRegistroC100* compra = c.RegistroC100New();
    compra->IND_EMIT = TBrioIndEmit::edTerceiros;
    compra->COD_PART = "F001";
    compra->COD_MOD = "55";
    compra->SER = "1";
    compra->NUM_DOC = "4521";
    compra->CHV_NFE = "35240133000167000101550010000045211000045210";
    compra->DT_DOC = Dia(5);
    compra->DT_E_S = Dia(8);
    compra->VL_DOC = 1000;
    compra->IND_PGTO = TBrioIndPgto::tpPrazo;
    compra->VL_MERC = 1000;
    compra->IND_FRT = TBrioIndFrt::tfPorContaDestinatario;
    compra->VL_BC_ICMS = 1000;
    compra->VL_ICMS = 180;
    TRegistroC170* item = c.RegistroC170New();
    item->NUM_ITEM = "1";
    item->COD_ITEM = "10";
    item->QTD = 100;
    item->UNID = "UN";
    item->VL_ITEM = 1000;
    item->CST_ICMS = "0";
    item->CFOP = "1102";
    item->VL_BC_ICMS = 1000;
    item->ALIQ_ICMS = 18;
    item->VL_ICMS = 180;
    item->IND_APUR = TBrioApuracaoIPI::iaNenhum;
    item->CST_PIS = "50";
    item->VL_BC_PIS = 1000;
    item->ALIQ_PIS_PERC = 1.65;
    item->VL_PIS = 16.5;
    item->CST_COFINS = "50";
    item->VL_BC_COFINS = 1000;
    item->ALIQ_COFINS_PERC = 7.6;
    item->VL_COFINS = 76;
    // Repeats the figures of the single item above, 18% of 1000 being 180, so the analytic line
    // agrees with both the item and the note.
    Analitico(*c.RegistroC190New(), "000", "1102", 18, 1000, 1000, 180);

    TRegistroC100* nfce = c.RegistroC100New();
    nfce->IND_OPER = TBrioIndOper::tpSaidaPrestacao;
    nfce->COD_MOD = "65";
    nfce->SER = "1";
    nfce->NUM_DOC = "123";
    nfce->CHV_NFE = "35240111222333000181650010000001231000001230";
    nfce->DT_DOC = Dia(10);
    nfce->VL_DOC = 25.5;
    nfce->VL_MERC = 25.5;
    nfce->IND_FRT = TBrioIndFrt::tfSemCobrancaFrete;
    nfce->VL_BC_ICMS = 25.5;
    nfce->VL_ICMS = 4.59;
    // The tax is 18% of 25.50, which is 4.59. This sale carries an analytic line but no C170.
    Analitico(*c.RegistroC190New(), "000", "5102", 18, 25.5, 25.5, 4.59);

    // A cancelled note is entered with its identification alone, without amounts or children. It
    // still takes a line and counts as the third C100.
    TRegistroC100* cancelada = c.RegistroC100New();
    cancelada->IND_OPER = TBrioIndOper::tpSaidaPrestacao;
    cancelada->COD_MOD = "65";
    cancelada->COD_SIT = TBrioCodSit::sdCancelado;
    cancelada->SER = "1";
    cancelada->NUM_DOC = "124";
    cancelada->CHV_NFE = "35240111222333000181650010000001241000001240";
    cancelada->DT_DOC = Dia(10);

    // One printer with one daily closing. Its two totals add up to the gross sale: 1000.30 at 18%
    // plus 250.00 under ST makes the 1250.30 of VL_BRT.
    TRegistroC400* ecf = c.RegistroC400New();
    ecf->COD_MOD = "2D";
    ecf->ECF_MOD = "MP-4200 TH FI";
    ecf->ECF_FAB = "BE091210100011220123";
    ecf->ECF_CX = "1";
    TRegistroC405* z = c.RegistroC405New();
    z->DT_DOC = Dia(31);
    z->CRO = 1;
    z->CRZ = 15;
    z->NUM_COO_FIN = 4521;
    z->GT_FIN = 152340.75;
    z->VL_BRT = 1250.30;
    TRegistroC410* pis = c.RegistroC410New();
    pis->VL_PIS = 20.63;
    pis->VL_COFINS = 95.02;
    TRegistroC420* t18 = c.RegistroC420New();
    t18->COD_TOT_PAR = "01T1800";
    t18->VLR_ACUM_TOT = 1000.30;
    t18->NR_TOT = 1;
    // Belongs to the 18% total because that C420 is the newest at this point. Created after the ST
    // total below, it would hang on that one instead.
    TRegistroC425* vendido = c.RegistroC425New();
    vendido->COD_ITEM = "10";
    vendido->QTD = 40.5;
    vendido->UNID = "UN";
    vendido->VL_ITEM = 1000.30;
    vendido->VL_PIS = 16.5;
    vendido->VL_COFINS = 76.02;
    TRegistroC420* st = c.RegistroC420New();
    st->COD_TOT_PAR = "F1";
    st->VLR_ACUM_TOT = 250;
    TRegistroC460* cupom = c.RegistroC460New();
    cupom->COD_MOD = "2D";
    cupom->NUM_DOC = "4520";
    cupom->DT_DOC = Dia(31);
    cupom->VL_DOC = 12;
    cupom->CPF_CNPJ = "11144477735";
    cupom->NOM_ADQ = "JOSÉ DA SILVA";
    TRegistroC470* linha = c.registroC470New();
    linha->COD_ITEM = "10";
    linha->QTD = 1;
    linha->UNID = "UN";
    linha->VL_ITEM = 12;
    linha->CST_ICMS = "060";
    linha->CFOP = "5405";
    // Splits the day as the two totals do. The tax of 18% on 1000.30 is 180.054, entered already
    // rounded as 180.05.
    TRegistroC490* a18 = c.RegistroC490New();
    a18->CST_ICMS = "000";
    a18->CFOP = "5102";
    a18->ALIQ_ICMS = 18;
    a18->VL_OPR = 1000.30;
    a18->VL_BC_ICMS = 1000.30;
    a18->VL_ICMS = 180.05;
    TRegistroC490* aST = c.RegistroC490New();
    aST->CST_ICMS = "060";
    aST->CFOP = "5405";
    aST->VL_OPR = 250;

    // Two separate branches: a single coupon, C800 with its C850, and the daily summary of a
    // device, C860 with its C890. In both the tax is 18% of the base, 5.40 on 30 and 54 on 300.
    TRegistroC800* sat = c.RegistroC800New();
    sat->COD_MOD = "59";
    sat->NUM_CFE = "1234";
    sat->DT_DOC = Dia(15);
    sat->VL_CFE = 30;
    sat->VL_PIS = 0.5;
    sat->VL_COFINS = 2.28;
    sat->NR_SAT = "900004019";
    sat->CHV_CFE = "35240111222333000181599000040190012341234567";
    sat->VL_MERC = 30;
    sat->VL_ICMS = 5.4;
    TRegistroC850* c850 = c.RegistroC850New();
    c850->CST_ICMS = "000";
    c850->CFOP = "5102";
    c850->ALIQ_ICMS = 18;
    c850->VL_OPR = 30;
    c850->VL_BC_ICMS = 30;
    c850->VL_ICMS = 5.4;
    TRegistroC860* equip = c.RegistroC860New();
    equip->COD_MOD = "59";
    equip->NR_SAT = "900004019";
    equip->DT_DOC = Dia(15);
    equip->DOC_INI = "1234";
    equip->DOC_FIN = "1250";
    TRegistroC890* c890 = c.RegistroC890New();
    c890->CST_ICMS = "000";
    c890->CFOP = "5102";
    c890->ALIQ_ICMS = 18;
    c890->VL_OPR = 300;
    c890->VL_BC_ICMS = 300;
    c890->VL_ICMS = 54;
}

// Adds nothing to the fixture; the new type gives these whole-file tests a suite name of their
// own.
class ArquivoBlocoC : public ArquivoEFD {};

// The block writer alone, through the component that owns its events.
class BlocoC : public testing::Test {
protected:
    // Every block test starts from January 2024, profile C and a block opened with data. Profile C
    // matters: none of the messages that depend on profile A or B can then mix with the ones a
    // test expects. Messages are collected in erros instead of being lost.
    void SetUp() override {
        sped.SetOnError([this](const std::string& m) { erros.push_back(m); });
        Periodo(Dia(1), Dia(31));
        sped.Bloco_0()->Registro0000New()->IND_PERFIL = TBrioIndPerfil::pfPerfilC;
        c.RegistroC001New()->IND_MOV = TBrioIndMov::imComDados;
    }
    // Both ends of the period have to move together, since several codes, widths and checks follow
    // it. Tests with older periods pass the first day and the end of the same month.
    void Periodo(TDateTime ini, TDateTime fim) {
        sped.SetDT_INI(ini);
        sped.SetDT_FIN(fim);
    }
    // Lines written by one pass, C001 included.
    std::vector<std::string> Escreve() {
        // Writing C001 carries its children along. The lines are copied out and the list emptied,
        // so the next call returns its own lines alone, while the record counters go on adding up.
        // C001 appears just in the first pass after the block is opened or cleared.
        c.WriteRegistroC001();
        std::vector<std::string> linhas;
        for (int i = 0; i < c.Conteudo().Count(); ++i) linhas.push_back(c.Conteudo()[i]);
        c.Conteudo().Clear();
        return linhas;
    }
    // Builds the expected profile message, including a quirk of spacing: for "saída" it ends "no
    // PerfilA, conforme", but for any other operation there is a blank before the comma, "no
    // PerfilA , conforme". Comparisons are exact, so the blank counts.
    std::string Perfil(const char* reg, const char* perfil, const char* operacao = "saída") const {
        return std::string("O Registro") + reg + ", não deve ser gerado em movimentações de " + operacao + ", no " +
               perfil + (std::string(operacao) == "saída" ? "" : " ") + ", conforme ATO COTEPE 09/08";
    }

    // Must stay declared before c, which is bound to the block of this object when the members are
    // initialized in order of declaration.
    TBrioSPEDFiscal sped;
    TBloco_C& c = *sped.Bloco_C();
    std::vector<std::string> erros;
};

}  // namespace

// Saves the small shop file and compares it byte for byte with the stored one, so line ends and
// the encoding of accented text count as well. Any change to Cadastro or Movimento needs a
// matching reference file.
TEST_F(ArquivoBlocoC, PequenoIgualAoArquivoDeReferencia) {
    Cadastro(*sped.Bloco_0());
    Movimento(*sped.Bloco_C());
    const std::vector<std::string> linhas = Grava();
    EXPECT_EQ(rtl::ReadFileBytes(Final()), rtl::ReadFileBytes(kDados + "efd_blococ_jan2024.txt"));
    // Profile A files do not carry C425; the file is written all the same.
    EXPECT_EQ(erros, (std::vector<std::string>{
                         "O RegistroC425, não deve ser gerado em movimentações de saída, no PerfilA, conforme ATO "
                         "COTEPE 09/08"}));

    // Layout 011 is the one of guide 2.0.20.
    EXPECT_EQ(ForaDoLayout(linhas, CamposDoGuia("2.0.20"), "0C9"), std::vector<std::string>{});
    // The python table has the later C170 with VL_ABAT_NT (38 fields).
    EXPECT_EQ(ForaDoLayout(linhas, CamposPythonSped(), "C", {"C170"}), std::vector<std::string>{});
    // Counts the lines by register, taking the four characters after the leading delimiter:
    // "|C100|0|" gives "C100". Block 9's own totals are then held against this independent count.
    std::map<std::string, int> escritas;
    for (const std::string& l : linhas) ++escritas[l.substr(1, 4)];
    const std::map<std::string, int> tally = Tally9900(linhas);
    for (const char* reg : {"C001", "C100", "C170", "C190", "C400", "C405", "C410", "C420", "C425", "C460", "C470",
                            "C490", "C800", "C850", "C860", "C890", "C990"}) {
        // Stops before the lookup below, because at() throws on a register that block 9 does not
        // mention.
        ASSERT_TRUE(tally.count(reg)) << reg;
        EXPECT_EQ(tally.at(reg), escritas[reg]) << reg;
    }
    // Two live notes and the cancelled one.
    EXPECT_EQ(tally.at("C100"), 3);
    // The 22 lines are C001, 3 C100, 1 C170, 2 C190, 10 of the printer, 4 of the SAT and C990
    // itself. As C990 sits at index 29, C001 sits at index 8, right behind block 0.
    EXPECT_EQ(Campos(linhas[29]), (std::vector<std::string>{"C990", "22"}));
    // Cleared for the next file.
    EXPECT_EQ(sped.Bloco_C()->RegistroC100Count(), 0);
    // The opening record is back to "no data", so whoever fills the next file has to set the
    // indicator again.
    EXPECT_EQ(sped.Bloco_C()->RegistroC001()->IND_MOV, TBrioIndMov::imSemDados);
}

// An exception thrown by a check leaves SaveFileTXT as it is, no final file appears, and the block
// is emptied completely: the C400 list, the lines and the counters. The C170 counter is zero
// although the purchase ahead of the refused note has an item.
TEST_F(ArquivoBlocoC, ConferenciaQueLevantaEncerraAGeracao) {
    Cadastro(*sped.Bloco_0());
    Movimento(*sped.Bloco_C());
    sped.ChecksBloco_C()->SetOnCheckRegistroC100([](TRegistroC100& r, bool&) {
        // The boolean that would discard the note is ignored here; this handler stops the whole
        // generation by throwing.
        if (r.COD_SIT == TBrioCodSit::sdCancelado) throw EBrioSPEDFiscalException("nota recusada");
    });
    EXPECT_THROW(sped.SaveFileTXT(), EBrioSPEDFiscalException);
    EXPECT_FALSE(rtl::FileExists(Final()));
    EXPECT_EQ(sped.Bloco_C()->RegistroC001()->RegistroC400.Count(), 0);
    EXPECT_EQ(sped.Bloco_C()->Conteudo().Count(), 0);
    EXPECT_EQ(sped.Bloco_C()->RegistroC170Count(), 0);
}

namespace {

// One record of every register of block C, each of its parent's newest.
void TodosOsRegistros(TBloco_C& c) {
    // Meant to be called repeatedly on the same block, as its test does. Parents come before
    // children: C111 to C116 need the C110, C171 to C179 follow the C170, and C425 follows a C420.
    c.RegistroC001New()->IND_MOV = TBrioIndMov::imComDados;
    c.RegistroC100New()->COD_MOD = "55";
    c.RegistroC101New();
    c.RegistroC105New()->UF = "SP";
    c.RegistroC110New();
    c.RegistroC111New();
    c.RegistroC112New();
    c.RegistroC113New();
    c.RegistroC114New();
    c.RegistroC115New();
    c.RegistroC116New();
    c.RegistroC120New();
    c.RegistroC130New();
    c.RegistroC140New();
    c.RegistroC141New();
    c.RegistroC160New();
    c.RegistroC165New();
    c.RegistroC170New();
    c.RegistroC171New();
    c.RegistroC172New();
    c.RegistroC173New();
    c.RegistroC174New();
    c.RegistroC175New();
    c.RegistroC176New();
    c.RegistroC177New();
    c.RegistroC178New();
    c.RegistroC179New();
    c.RegistroC190New();
    c.RegistroC195New();
    c.RegistroC197New();
    c.RegistroC300New();
    c.RegistroC310New();
    c.RegistroC320New();
    c.RegistroC321New();
    c.RegistroC350New();
    c.RegistroC370New();
    c.RegistroC390New();
    c.RegistroC400New();
    c.RegistroC405New();
    c.RegistroC410New();
    c.RegistroC420New();
    c.RegistroC425New();
    c.RegistroC460New();
    c.registroC470New();
    c.RegistroC490New();
    c.RegistroC495New();
    TRegistroC500* luz = c.RegistroC500New();
    // A C500 is checked for a model among 06, 28 and 29 and for a class that suits it. For
    // electricity, model 06, class 01 is valid.
    luz->COD_MOD = "06";
    luz->COD_CONS = "01";
    c.RegistroC510New();
    c.RegistroC590New();
    c.RegistroC600New();
    c.RegistroC601New();
    c.RegistroC610New();
    c.RegistroC690New();
    c.RegistroC700New();
    c.RegistroC790New();
    c.registroC791New();
    c.RegistroC800New();
    c.RegistroC850New();
    c.RegistroC860New();
    c.RegistroC890New();
}

}  // namespace

// Every register of the block, in two writing passes and slices of 4 lines,
// against both field-count tables and the block 9 checker.
TEST_F(ArquivoBlocoC, TodosOsRegistrosNoLeiauteOficial) {
    // The version and profile are changed on the existing record 0000, before generation starts,
    // because the layout of the lines follows them.
    sped.Bloco_0()->Registro0000()->COD_VER = TBrioCodVer::vlVersao109;
    sped.Bloco_0()->Registro0000()->IND_PERFIL = TBrioIndPerfil::pfPerfilC;
    sped.SetLinhasBuffer(4);
    TBloco_C& c = *sped.Bloco_C();
    // Generation is opened by hand since a part of block C is written before Grava does the rest.
    sped.IniciaGeracao();
    TodosOsRegistros(c);
    // With false the block is written but left open: Gravado stays false and no C990 comes out
    // yet. The written notes have left the list, so the second filling starts from an empty one.
    sped.WriteBloco_C(false);
    EXPECT_FALSE(c.Gravado);
    EXPECT_EQ(c.RegistroC001()->RegistroC100.Count(), 0);
    TodosOsRegistros(c);
    // Writes the second set of records and closes the block, which is why C001 and C990 must
    // appear once and the other registers of the block twice.
    const std::vector<std::string> linhas = Grava();

    std::map<std::string, int> escritas;
    for (const std::string& l : linhas) ++escritas[l.substr(1, 4)];
    EXPECT_EQ(escritas["C001"], 1);
    EXPECT_EQ(escritas["C990"], 1);
    const std::map<std::string, int> tally = Tally9900(linhas);
    int registros = 0;
    for (const auto& [reg, n] : escritas) {
        if (reg[0] != 'C') continue;
        ++registros;
        EXPECT_EQ(n, reg == "C001" || reg == "C990" ? 1 : 2) << reg;
        // A register missing from block 9 counts as 0, so the test reports its name instead of
        // ending in an exception from at().
        EXPECT_EQ(tally.count(reg) ? tally.at(reg) : 0, n) << reg;
    }
    EXPECT_EQ(registros, 61);
    // The guide's C165 row lost its fields to the parser, and from guide 2.0.19
    // C176 has the widened form of later layouts; the python table has neither
    // fault but lacks C700's last field and has the later C170. Both lose
    // C350's COD_CTA, which the 3.0.6 row of the guide keeps.
    EXPECT_EQ(ForaDoLayout(linhas, CamposDoGuia("2.0.20"), "C", {"C165", "C176", "C350"}), std::vector<std::string>{});
    // The exclusions of the two tables complement each other: C165 and C176 are checked here, C170
    // and C700 against the guide above. C350, left out of both, has its own check below.
    EXPECT_EQ(ForaDoLayout(linhas, CamposPythonSped(), "C", {"C700", "C170", "C350"}), std::vector<std::string>{});
    // A table with a single row works because lines of registers that the table lacks are passed
    // over.
    EXPECT_EQ(ForaDoLayout(linhas, {{"C350", CamposDoGuia("3.0.6").at("C350")}}, "C"), std::vector<std::string>{});
}

// With "no data" the children are neither written nor counted, yet they stay in the list: the
// counter reads 0 and the list still holds the C100. C990 then says 2, for C001 and itself.
TEST_F(BlocoC, SemDadosSoAAbertura) {
    c.RegistroC001New()->IND_MOV = TBrioIndMov::imSemDados;
    c.RegistroC100New();
    EXPECT_EQ(Escreve(), std::vector<std::string>{"|C001|1|"});
    EXPECT_EQ(c.RegistroC100Count(), 0);
    EXPECT_EQ(c.RegistroC001()->RegistroC100.Count(), 1);
    c.WriteRegistroC990();
    EXPECT_EQ(c.Conteudo()[0], "|C990|2|");

    // Clearing also forgets that the block was opened. Without it the next pass would not write a
    // C001 at all.
    c.LimpaRegistros();
    c.RegistroC001New()->IND_MOV = TBrioIndMov::imComDados;
    EXPECT_EQ(Escreve(), std::vector<std::string>{"|C001|0|"});
}

// Follows a block across passes, then through clearing, and then tries children without a parent.
// Counters span the passes, while the records do not survive their own writing.
TEST_F(BlocoC, PassagensECriacao) {
    c.RegistroC100New()->NUM_DOC = "1";
    c.RegistroC170New();
    c.RegistroC190New();
    EXPECT_EQ(Escreve().size(), 4u);
    // The note was freed when written, so there is no C100 left to receive an item. Children must
    // be created before the pass that writes their parent.
    EXPECT_THROW(c.RegistroC170New(), rtl::EListError);
    c.RegistroC100New()->NUM_DOC = "2";
    const std::vector<std::string> segunda = Escreve();
    ASSERT_EQ(segunda.size(), 1u);
    // Campos drops the outer delimiters and puts the register name at index 0, so index n is field
    // n + 1 of the layout. NUM_DOC, field 8 of C100, is at 7.
    EXPECT_EQ(Campos(segunda[0])[7], "2");
    EXPECT_EQ(c.RegistroC100Count(), 2);
    EXPECT_EQ(c.RegistroC170Count(), 1);
    c.WriteRegistroC990();
    // Four lines of the first pass, one of the second and C990 itself make 6. The line is at index
    // 0 because Escreve emptied the list.
    EXPECT_EQ(c.Conteudo()[0], "|C990|6|");

    c.LimpaRegistros();
    EXPECT_EQ(c.RegistroC100Count(), 0);
    EXPECT_EQ(c.RegistroC990()->QTD_LIN_C, 0);
    // C105 and C110 name the missing C100 in an exception of their own; the registers tried
    // further down raise the list error instead. Callers that catch one type do not thereby catch
    // the other.
    for (const char* reg : {"C105", "C110"}) {
        try {
            // The two calls return pointers to different types, which a conditional expression
            // cannot combine; casting both to void makes it valid.
            reg == std::string("C105") ? static_cast<void>(c.RegistroC105New()) : static_cast<void>(c.RegistroC110New());
            FAIL() << reg;
        } catch (const EBrioSPEDFiscalException& e) {
            EXPECT_EQ(e.Message(), std::string("O registro ") + reg +
                                       " deve ser filho do registro C100, e não existe nenhum C100 pai!");
        }
    }
    EXPECT_THROW(c.RegistroC101New(), rtl::EListError);
    EXPECT_THROW(c.RegistroC405New(), rtl::EListError);
    c.RegistroC400New()->ECF_FAB = "BE0912";
    c.RegistroC405New();
    // A C405 exists by now, but C425 needs a C420 and C470 needs a C460. Having the grandparent is
    // not enough.
    EXPECT_THROW(c.RegistroC425New(), rtl::EListError);
    EXPECT_THROW(c.registroC470New(), rtl::EListError);
    EXPECT_EQ(c.RegistroC001New(), c.RegistroC001());
    // Printers are found by their ECF_FAB, with upper and lower case told apart.
    EXPECT_TRUE(c.RegistroC001()->RegistroC400.LocalizaRegistro("BE0912"));
    EXPECT_FALSE(c.RegistroC001()->RegistroC400.LocalizaRegistro("be0912"));
}

// Shows which fields of a C100 depend on the document's status and model. Model 55 keeps amounts
// up to the IPI and blanks the four of PIS and COFINS; model 65 also blanks the two ST amounts and
// the IPI. A cancelled or voided note loses dates, codes and amounts except VL_DOC.
TEST_F(BlocoC, SituacaoEModeloDoDocumento) {
    const struct {
        const char* modelo;
        TBrioCodSit situacao;
        const char* campos10a29;  // DT_DOC to VL_COFINS_ST, "|"-joined
    } casos[] = {
        {"55", TBrioCodSit::sdRegular, "05012024|06012024|10,00|0|0,00|0,00|0,00|9|0,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00||||"},
        {"65", TBrioCodSit::sdRegular, "05012024|06012024|10,00|0|0,00|0,00|0,00|9|0,00|0,00|0,00|0,00|0,00|||||||"},
        {"55", TBrioCodSit::sdCancelado, "||10,00|||||||||||||||||"},
        {"55", TBrioCodSit::sdDoctoNumInutilizada, "||10,00|||||||||||||||||"},
        {"55", TBrioCodSit::sdExtempRegular, "05012024|06012024|10,00|0|0,00|0,00|0,00|9|0,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00||||"},
    };
    for (const auto& caso : casos) {
        TRegistroC100* r = c.RegistroC100New();
        r->COD_MOD = caso.modelo;
        r->COD_SIT = caso.situacao;
        r->CHV_NFE = "CHAVE";
        r->DT_DOC = Dia(5);
        r->DT_E_S = Dia(6);
        r->VL_DOC = 10;
        r->IND_FRT = TBrioIndFrt::tfSemCobrancaFrete;
        c.RegistroC170New();
        c.RegistroC190New();
        const std::vector<std::string> linhas = Escreve();
        ASSERT_FALSE(linhas.empty());
        // Counted from the end, because the first pass starts with C001 and has four lines while
        // the later ones have three. The note is the third from last in both.
        const std::string& linha = linhas[linhas.size() - 3];
        const std::vector<std::string> campos = Campos(linha);
        ASSERT_EQ(campos.size(), 29u) << linha;
        std::string juntos;
        // Joins indexes 9 to 28, the layout's fields 10 to 29, with a delimiter between fields and
        // none after the last. An expected text of 20 fields therefore holds 19 delimiters.
        for (size_t i = 9; i < campos.size(); ++i) juntos += campos[i] + (i + 1 < campos.size() ? "|" : "");
        EXPECT_EQ(juntos, caso.campos10a29) << caso.modelo << " " << CodSitToStr(caso.situacao);
        // Cancelled and voided documents keep their children.
        EXPECT_EQ(linhas[linhas.size() - 2].substr(0, 6), "|C170|");
        EXPECT_EQ(linhas.back().substr(0, 6), "|C190|");
    }
    EXPECT_TRUE(erros.empty());

    // The writer clears the dates and codes of the record itself, before its children.
    TRegistroC100* negado = c.RegistroC100New();
    negado->COD_SIT = TBrioCodSit::sdDoctoDenegado;
    negado->DT_DOC = Dia(5);
    negado->IND_PGTO = TBrioIndPgto::tpPrazo;
    c.RegistroC170New();
    // Set by the check hook, which runs before the note's children are written. The C170 event can
    // thus look at the note while it is still alive.
    TRegistroC100* visto = nullptr;
    bool limpo = false;
    sped.ChecksBloco_C()->SetOnCheckRegistroC100([&](TRegistroC100& doc, bool&) { visto = &doc; });
    // The inspection has to happen inside this event, since the note is freed once written. It
    // also proves the order: the fields are already cleared when the first child goes out.
    sped.EventsBloco_C()->SetOnWriteRegistroC170([&](std::string&) {
        limpo = visto->DT_DOC == 0 && visto->IND_PGTO == TBrioIndPgto::tpNenhum && visto->IND_FRT == TBrioIndFrt::tfNenhum;
    });
    Escreve();
    // Compares addresses without reading through them; the record itself no longer exists after
    // the pass.
    EXPECT_EQ(visto, negado);
    EXPECT_TRUE(limpo);
}

// The note's and the analytic lines under the engine's settings of every kind: the amounts of a
// mask and of a fixed width (no mask: the rate of six digits), a delimiter inside a text
// blanked and reported, the delimiter of several characters.
TEST_F(BlocoC, NotaEAnaliticoSobQualquerConfiguracao) {
    // Mask and delimiter are set directly on the block. Without a mask the decimal separator
    // disappears: 1234.56 becomes 123456, zero becomes 000 and the rate 18 becomes 001800.
    const struct {
        const char* mascara;
        const char* delimitador;
        const char* c100;
        const char* c190;
    } casos[] = {
        {"#0.00", "|", "|C100|0|1|F 1|55|00|1|123|CHAVE|05012024|06012024|1234,56|1|0,00|0,00|1234,56|9|0,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00|||||",
         "|C190|000|1102|18,00|1234,56|0,00|0,00|0,00|0,00|0,00|0,00|O 1|"},
        {"", "|", "|C100|0|1|F 1|55|00|1|123|CHAVE|05012024|06012024|123456|1|000|000|123456|9|000|000|000|000|000|000|000|000|||||",
         "|C190|000|1102|001800|123456|000|000|000|000|000|000|O 1|"},
        {"#0.00", "<>", "<>C100<>0<>1<>F|1<>55<>00<>1<>123<>CHAVE<>05012024<>06012024<>1234,56<>1<>0,00<>0,00<>1234,56<>9<>0,00<>0,00<>0,00<>0,00<>0,00<>0,00<>0,00<>0,00<><><><><>",
         "<>C190<>000<>1102<>18,00<>1234,56<>0,00<>0,00<>0,00<>0,00<>0,00<>0,00<>O|1<>"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.delimitador + std::string(" ") + caso.mascara);
        c.Delimitador = caso.delimitador;
        c.CurMascara = caso.mascara;
        TRegistroC100* r = c.RegistroC100New();
        r->IND_EMIT = TBrioIndEmit::edTerceiros;
        // The bar is an ordinary character under "<>" and stays. Under "|" it would split the
        // field, so it goes out as "F 1".
        r->COD_PART = "F|1";
        r->COD_MOD = "55";
        r->SER = "1";
        r->NUM_DOC = "123";
        r->CHV_NFE = "CHAVE";
        r->DT_DOC = Dia(5);
        r->DT_E_S = Dia(6);
        r->IND_PGTO = TBrioIndPgto::tpPrazo;
        r->IND_FRT = TBrioIndFrt::tfSemCobrancaFrete;
        r->VL_DOC = 1234.56;
        r->VL_MERC = 1234.56;
        TRegistroC190* a = c.RegistroC190New();
        Analitico(*a, "000", "1102", 18, 1234.56, 0, 0);
        a->COD_OBS = "O|1";
        erros.clear();
        std::map<std::string, std::string> linha;
        // The register name starts after the whole delimiter, at position 1 for "|" and 2 for
        // "<>". A map is enough, as a pass holds a single line of each register.
        const size_t d = std::string(caso.delimitador).size();
        for (const std::string& l : Escreve()) linha[l.substr(d, 4)] = l;
        EXPECT_EQ(linha["C100"], caso.c100);
        EXPECT_EQ(linha["C190"], caso.c190);
        // Under "|" each text with one was changed, and said so.
        EXPECT_EQ(erros.size(), std::string(caso.delimitador) == "|" ? 2u : 0u);
    }
}

// A model 55 note is reported when its key is empty or made of blanks, even if cancelled, but not
// when its number was voided. Model 65 is not reported. The content is not judged by this message:
// "3524" passes.
TEST_F(BlocoC, ChaveDaNFeObrigatoria) {
    const struct {
        const char* modelo;
        TBrioCodSit situacao;
        const char* chave;
        bool avisa;
    } casos[] = {{"55", TBrioCodSit::sdRegular, "", true},
                 {"55", TBrioCodSit::sdRegular, "   ", true},
                 {"55", TBrioCodSit::sdDoctoNumInutilizada, "", false},
                 {"55", TBrioCodSit::sdCancelado, "", true},
                 {"65", TBrioCodSit::sdRegular, "", false},
                 {"55", TBrioCodSit::sdRegular, "3524", false}};
    for (const auto& caso : casos) {
        erros.clear();
        TRegistroC100* r = c.RegistroC100New();
        r->COD_MOD = caso.modelo;
        r->COD_SIT = caso.situacao;
        r->CHV_NFE = caso.chave;
        r->NUM_DOC = "4521";
        r->SER = "1";
        r->DT_DOC = Dia(5);
        EXPECT_EQ(Escreve().back().substr(0, 6), "|C100|");  // written all the same
        ASSERT_EQ(erros.size(), caso.avisa ? 1u : 0u) << caso.modelo << " '" << caso.chave << "'";
        if (caso.avisa) {
            // The key is quoted as it was given, so the case of three blanks expects those blanks
            // in the message.
            EXPECT_EQ(erros[0], std::string("(C-C100) Nota: 4521\r\n         Série: 1\r\n         Emitida no dia: "
                                            "05/01/2024\r\n         Modelo: 55\r\n         ChaveNF: ") +
                                    caso.chave + "\r\n");
        }
    }
}

// The codes of payment and freight follow the period. In December 2011 freight paid by the issuer
// is 1 and from January 2012 it is 0; "no payment" is 9 until June 2012 and 2 from July. The
// "none" values give an empty field.
TEST_F(BlocoC, PagamentoEFretePeloPeriodo) {
    using P = TBrioIndPgto;
    using F = TBrioIndFrt;
    const struct {
        TDateTime inicio;
        P pgto;
        F frete;
        const char* codPgto;
        const char* codFrete;
    } casos[] = {
        {Dia(1, 12, 2011), P::tpVista, F::tfPorContaEmitente, "0", "1"},
        {Dia(1, 12, 2011), P::tpSemPagamento, F::tfPorContaDestinatario, "9", "2"},
        {Dia(1, 12, 2011), P::tpOutros, F::tfPorContaTerceiros, "9", "0"},
        {Dia(1, 1, 2012), P::tpPrazo, F::tfPorContaEmitente, "1", "0"},
        {Dia(1, 6, 2012), P::tpSemPagamento, F::tfPorContaTerceiros, "9", "2"},
        {Dia(1, 7, 2012), P::tpOutros, F::tfSemCobrancaFrete, "2", "9"},
        {Dia(1, 7, 2012), P::tpSemPagamento, F::tfNenhum, "2", ""},
        {Dia(1, 7, 2012), P::tpNenhum, F::tfPorContaDestinatario, "", "1"},
    };
    for (const auto& caso : casos) {
        Periodo(caso.inicio, rtl::EndOfTheMonth(caso.inicio));
        TRegistroC100* r = c.RegistroC100New();
        r->IND_PGTO = caso.pgto;
        r->IND_FRT = caso.frete;
        // The note has no children, so the last line is the C100 even in the first pass, where
        // C001 comes ahead of it. Payment is at index 12 and freight at 16.
        const std::vector<std::string> campos = Campos(Escreve().back());
        EXPECT_EQ(campos[12], caso.codPgto) << rtl::DateToStr(caso.inicio) << " " << static_cast<int>(caso.pgto);
        EXPECT_EQ(campos[16], caso.codFrete) << rtl::DateToStr(caso.inicio) << " " << static_cast<int>(caso.frete);
    }
}

// The flag of the check carries over from note to note. Note 2 raises it; in the "volta" pass note
// 3 lowers it and is written, giving "13". In the "fica" pass nobody lowers it, so note 3 is
// dropped too, giving "1".
TEST_F(BlocoC, ConferenciaDoC100PodeDescartarDocumentos) {
    int chamadas = 0;
    sped.ChecksBloco_C()->SetOnCheckRegistroC100([&](TRegistroC100& r, bool& abortar) {
        ++chamadas;
        if (r.NUM_DOC == "2") abortar = true;
        if (r.NUM_DOC == "3" && r.SER == "volta") abortar = false;
    });
    for (const char* ser : {"volta", "fica"}) {
        for (const char* num : {"1", "2", "3"}) {
            TRegistroC100* r = c.RegistroC100New();
            r->NUM_DOC = num;
            r->SER = ser;
            c.RegistroC170New();
        }
        const std::vector<std::string> linhas = Escreve();
        std::string docs;
        for (const std::string& l : linhas)
            if (l.substr(0, 6) == "|C100|") docs += Campos(l)[7];
        EXPECT_EQ(docs, std::string(ser) == "volta" ? "13" : "1") << ser;
    }
    // The check still runs for notes under a raised flag, otherwise a handler could never lower
    // it: three calls in each of two passes.
    EXPECT_EQ(chamadas, 6);
    EXPECT_EQ(c.RegistroC100Count(), 3);
    // A dropped note takes its item with it, so the items written equal the notes written.
    EXPECT_EQ(c.RegistroC170Count(), 3);
    c.WriteRegistroC990();
    // C001, three C100 and three C170, C990.
    EXPECT_EQ(c.RegistroC990()->QTD_LIN_C, 8);
}

// Period and layout version move together. The coupon numbers of C405 and C460 have 6 digits in
// September 2013 and 9 in October. C113 has its key as a tenth field in the 2017 case. The PIS
// rate has two decimals in the 2011 case and four in the later ones.
TEST_F(BlocoC, LarguraEVersaoPeloPeriodo) {
    const struct {
        TDateTime inicio;
        TBrioCodVer versao;
        const char* coo;
        const char* cupom;
        size_t camposC113;
        const char* aliqPis;
    } casos[] = {
        {Dia(1, 12, 2011), TBrioCodVer::vlVersao104, "004521", "000987", 9, "1,65"},
        {Dia(1, 9, 2013), TBrioCodVer::vlVersao106, "004521", "000987", 9, "1,6500"},
        {Dia(1, 10, 2013), TBrioCodVer::vlVersao107, "000004521", "000000987", 9, "1,6500"},
        {Dia(1, 1, 2017), TBrioCodVer::vlVersao110, "000004521", "000000987", 10, "1,6500"},
    };
    for (const auto& caso : casos) {
        Periodo(caso.inicio, rtl::EndOfTheMonth(caso.inicio));
        sped.Bloco_0()->Registro0000()->COD_VER = caso.versao;
        c.RegistroC100New();
        c.RegistroC110New();
        // Filled in all the cases, so the shorter C113 of the earlier ones comes from the layout
        // and not from an empty value.
        c.RegistroC113New()->CHV_DOCe = "35170133000167000101550010000045211000045210";
        c.RegistroC170New()->ALIQ_PIS_PERC = 1.65;
        c.RegistroC400New();
        TRegistroC405* z = c.RegistroC405New();
        z->CRO = 1;
        z->CRZ = 15;
        z->NUM_COO_FIN = 4521;
        c.RegistroC460New()->NUM_DOC = "987";
        std::map<std::string, std::vector<std::string>> linha;
        for (const std::string& l : Escreve()) linha[l.substr(1, 4)] = Campos(l);
        const std::string quando = rtl::DateToStr(caso.inicio);
        // CRO keeps 3 digits and CRZ 6 in all four cases, unlike the coupon number beside them.
        EXPECT_EQ(linha["C405"][2], "001") << quando;
        EXPECT_EQ(linha["C405"][3], "000015") << quando;
        EXPECT_EQ(linha["C405"][4], caso.coo) << quando;
        EXPECT_EQ(linha["C460"][3], caso.cupom) << quando;
        EXPECT_EQ(linha["C113"].size(), caso.camposC113) << quando;
        EXPECT_EQ(linha["C170"][26], caso.aliqPis) << quando;
    }
}

// Checks the codes, paddings and empty forms of single fields in one pass. Most records are left
// almost blank, so the result also shows what an untouched field becomes.
TEST_F(BlocoC, CamposCodificados) {
    c.RegistroC100New();
    c.RegistroC110New();
    c.RegistroC111New()->IND_PROC = TBrioOrigemProcesso::opSecexRFB;
    c.RegistroC111New()->IND_PROC = TBrioOrigemProcesso::opJusticaEstadual;
    c.RegistroC115New()->IND_CARGA = TBrioTipoTransporte::ttOutros;
    c.RegistroC140New()->IND_TIT = TBrioTipoTitulo::tcOutros;
    TRegistroC170* i = c.RegistroC170New();
    // Chosen to reveal two roundings: to four decimals it is 2.1235, then written with five as
    // 2,12350. Rounded once to five decimals it would be 2,12346.
    i->QTD = 2.123456;
    i->IND_APUR = TBrioApuracaoIPI::iaDecendial;
    i->CST_IPI = "5";
    c.RegistroC175New()->IND_VEIC_OPER = TBrioIndVeicOper::tovVendaOutros;
    c.RegistroC177New()->QT_SELO_IPI = 5;
    c.RegistroC400New();
    c.RegistroC405New();
    c.RegistroC420New()->NR_TOT = 3;
    c.RegistroC420New();
    c.RegistroC460New();
    c.registroC470New();
    TRegistroC500* luz = c.RegistroC500New();
    luz->COD_MOD = "06";
    luz->COD_CONS = "01";
    luz->TP_LIGACAO = TBrioTpLigacao::tlTrifasico;
    luz->COD_GRUPO_TENSAO = TBrioGrupoTensao::gtB4b;
    TRegistroC500* agua = c.RegistroC500New();
    agua->COD_MOD = "29";
    agua->COD_CONS = "20";
    c.RegistroC600New();
    TRegistroC690* c690 = c.RegistroC690New();
    c690->CST_ICMS = "20";
    c690->CFOP = "5258";
    c690->ALIQ_ICMS = 18;
    // Six different amounts, so that two fields written in each other's place would show. The CST
    // "20" is expected padded to "020".
    c690->VL_OPR = 1;
    c690->VL_BC_ICMS = 2;
    c690->VL_ICMS = 3;
    c690->VL_RED_BC = 4;
    c690->VL_BC_ICMS_ST = 5;
    c690->VL_ICMS_ST = 6;
    c690->COD_OBS = "OBS";
    TRegistroC800* cfe = c.RegistroC800New();
    cfe->COD_SIT = TBrioCodSit::sdCancelado;
    cfe->VL_CFE = 3;
    c.RegistroC800New();
    // A multimap, since C111, C420, C500 and C800 appear twice. Equal keys keep their order of
    // insertion, so todas returns the lines as they were written.
    std::multimap<std::string, std::string> linhas;
    for (const std::string& l : Escreve()) linhas.emplace(l.substr(1, 4), l);
    auto todas = [&](const char* reg) {
        std::vector<std::string> v;
        for (auto [a, b] = linhas.equal_range(reg); a != b; ++a) v.push_back(a->second);
        return v;
    };
    EXPECT_EQ(todas("C111"), (std::vector<std::string>{"|C111||9|", "|C111||2|"}));
    EXPECT_EQ(Campos(todas("C115")[0])[1], "9");
    EXPECT_EQ(Campos(todas("C140")[0])[2], "99");
    const std::vector<std::string> c170 = Campos(todas("C170")[0]);
    EXPECT_EQ(c170[4], "2,12350");  // held at four decimals first
    EXPECT_EQ(c170[18], "1");
    EXPECT_EQ(c170[19], "05");
    EXPECT_EQ(Campos(todas("C175")[0])[1], "9");
    EXPECT_EQ(todas("C177")[0], "|C177||5,00|");
    // A count of totals is padded to two digits, 3 as "03", but zero leaves the field empty.
    EXPECT_EQ(todas("C420"), (std::vector<std::string>{"|C420||0,00|03||", "|C420||0,00|||"}));
    // A coupon's PIS goes empty at zero, an item's is written.
    EXPECT_EQ(todas("C460")[0], "|C460||00|000000000|||||||");
    EXPECT_EQ(Campos(todas("C470")[0])[9], "0,00");
    const std::vector<std::string> c500 = todas("C500");
    EXPECT_EQ(c500[0].substr(c500[0].size() - 6), "|3|14|");
    // The water note has neither type of connection nor voltage group, so its last two fields are
    // empty.
    EXPECT_EQ(c500[1].substr(c500[1].size() - 3), "|||");
    EXPECT_EQ(todas("C690")[0], "|C690|020|5258|18,00|1,00|2,00|3,00|4,00|5,00|6,00|OBS|");
    const std::vector<std::string> c800 = todas("C800");
    // A cancelled SAT coupon loses its date and its other amounts but keeps VL_CFE. The numbers
    // left blank are still padded with zeros, to six digits for the coupon and nine for the
    // equipment.
    EXPECT_EQ(Campos(c800[0]), (std::vector<std::string>{"C800", "00", "02", "000000", "", "3,00", "", "", "",
                                                          "000000000", "", "", "", "", "", "", ""}));
    // Without a date and a cancelled status the zero date goes out as the day 0.
    EXPECT_EQ(Campos(c800[1])[4], "30121899");
    EXPECT_EQ(Campos(c800[1])[5], "0,00");
    // The message after << is evaluated just when the check fails, so front() is not called on an
    // empty vector.
    EXPECT_TRUE(erros.empty()) << erros.front();
}

// The same 22 records are written under each profile. A message belongs to a list and not to a
// record: two C320 of one parent give one message, but the C321 below them sit in two lists and
// give two. The order expected is that of writing.
TEST_F(BlocoC, ConferenciasDePerfilEOperacao) {
    using Pf = TBrioIndPerfil;
    auto monta = [&] {
        // Opened again inside the lambda because LimpaRegistros runs before each filling and
        // returns C001 to its initial state.
        c.RegistroC001New()->IND_MOV = TBrioIndMov::imComDados;
        c.RegistroC300New();
        c.RegistroC310New();
        c.RegistroC320New();
        c.RegistroC321New();
        c.RegistroC320New();
        c.RegistroC321New();
        c.RegistroC350New();
        c.RegistroC370New();
        c.RegistroC390New();
        c.RegistroC400New();
        c.RegistroC405New();
        c.RegistroC420New();
        c.RegistroC460New();
        c.registroC470New();
        c.RegistroC460New();
        TRegistroC500* gas = c.RegistroC500New();
        gas->COD_MOD = "28";
        gas->COD_CONS = "08";
        c.RegistroC510New();
        c.RegistroC600New();
        c.RegistroC601New();
        c.RegistroC610New();
        c.RegistroC690New();
        c.RegistroC600New();
    };
    const std::string C300 = Perfil("C300", "PerfilA"), C310 = Perfil("C310", "PerfilA"),
                      C320 = Perfil("C320", "PerfilA"), C321 = Perfil("C321", "PerfilA");
    const std::string C350 = Perfil("C350", "PerfilB"), C370 = Perfil("C370", "PerfilB"),
                      C390 = Perfil("C390", "PerfilB"), C460 = Perfil("C460", "PerfilB"),
                      C470 = Perfil("C470", "PerfilB");
    const std::string C510 = Perfil("C510", "PerfilB", "entrada nem saída");
    const std::string C600 = Perfil("C600", "PerfilA", "entrada nem saída"),
                      C601 = Perfil("C601", "PerfilA", "entrada nem saída"),
                      C610 = Perfil("C610", "PerfilA", "entrada nem saída"),
                      C690 = Perfil("C690", "PerfilA", "entrada nem saída");
    const struct {
        Pf perfil;
        std::vector<std::string> erros;
    } casos[] = {
        {Pf::pfPerfilA, {C300, C310, C320, C321, C321, C600, C601, C610, C690}},
        {Pf::pfPerfilB, {C350, C370, C390, C460, C470, C510}},
        {Pf::pfPerfilC, {}},
    };
    for (const auto& caso : casos) {
        c.LimpaRegistros();
        erros.clear();
        sped.Bloco_0()->Registro0000()->IND_PERFIL = caso.perfil;
        monta();
        const size_t linhas = Escreve().size();
        EXPECT_EQ(linhas, 23u);  // C001 and the 22 records: checks never hold a line back
        std::vector<std::string> perfil;
        // Picks the profile messages by their beginning. Comparing both sizes afterwards shows
        // that no other kind of message came up.
        for (const std::string& e : erros)
            if (e.rfind("O Registro", 0) == 0) perfil.push_back(e);
        EXPECT_EQ(perfil, caso.erros) << static_cast<int>(caso.perfil);
        // Piped gas has the classes 01 to 08: a valid C500 raises nothing.
        EXPECT_EQ(erros.size(), perfil.size());
    }
}

// Collects the messages that do not depend on the profile. C120 is refused on outgoing notes,
// C130, C160 and C165 on incoming ones, each reported once per list, while an unknown item in C425
// is reported once per record.
TEST_F(BlocoC, ConferenciasDosRegistros) {
    // Makes "10" the one item known to block 0, so the two C425 with "99" are the ones reported.
    sped.Bloco_0()->Registro0001()->Registro0200.New()->COD_ITEM = "10";
    // The state of Bahia turns on the C495 message; the January 2024 period of the fixture is late
    // enough for it.
    sped.Bloco_0()->Registro0000()->UF = "BA";
    TRegistroC100* saida = c.RegistroC100New();
    saida->IND_OPER = TBrioIndOper::tpSaidaPrestacao;
    c.RegistroC105New()->UF = "XX";
    c.RegistroC105New()->UF = "BA";
    c.RegistroC120New();
    c.RegistroC120New();
    c.RegistroC130New();
    c.RegistroC100New();  // an entry
    c.RegistroC120New();
    c.RegistroC130New();
    c.RegistroC160New();
    c.RegistroC165New();
    c.RegistroC400New();
    c.RegistroC405New();
    c.RegistroC420New();
    c.RegistroC425New()->COD_ITEM = "10";
    c.RegistroC425New()->COD_ITEM = "99";
    c.RegistroC425New()->COD_ITEM = "99";
    TRegistroC500* agua = c.RegistroC500New();
    agua->COD_MOD = "29";
    agua->COD_CONS = "20";
    TRegistroC500* errado = c.RegistroC500New();
    errado->COD_MOD = "29";
    errado->COD_CONS = "08";
    // Wrong model and class together give two messages, the model first. The water note with class
    // 08 gives the class message alone, and the one with class 20 gives none.
    TRegistroC500* nfe = c.RegistroC500New();
    nfe->COD_MOD = "55";
    nfe->COD_CONS = "01";
    // Created last, yet its message is expected before those of C500, because checks run in the
    // order of writing and not of creation.
    c.RegistroC495New();
    Escreve();
    const std::string modelo = "Registro C500 : O código do modelo \"55\" não está na lista de valores válidos \"[06, 28, 29]\" !";
    const std::string classe =
        "Registro C500 : Se o modelo for 06 (energia elétrica) ou 28 (gás canalizado), os valores válidos são \"[01, 02, "
        "03, 04, 05, 06, 07, 08]\". Se o modelo for 29 (água canalizada), o valor deve constar da Tabela 4.4.2 do Ato "
        "COTEPE/ICMS nº 09, de 18 de abril de 2008. !";
    const std::string item = "(C-C425) ITENS: O código do item \"99\" não existe no registro 0200!";
    const std::vector<std::string> esperado{
        "(C-C105) UF DESTINO: A UF \"XX\" informada é inválida!",
        "O RegistroC120, não deve ser gerado em movimentações de saída, no PerfilA e no PerfilB, conforme ATO COTEPE 09/08",
        "O RegistroC130, não deve ser gerado em movimentações de entrada, no PerfilA e no PerfilB, conforme ATO COTEPE 09/08",
        "O RegistroC160, não deve ser gerado em movimentações de entrada, no PerfilA e no PerfilB, conforme ATO COTEPE 09/08",
        "O RegistroC165, não deve ser gerado em movimentações de entrada, no PerfilA e no PerfilB, conforme ATO COTEPE 09/08",
        item,
        item,
        "A partir de 01/01/2014, os contribuintes situados na Bahia obrigados a este registro devem apresentar o "
        "registro C425.",
        classe,
        modelo,
        classe};
    EXPECT_EQ(erros, esperado);

    // Bahia: only a C495 list that is not empty, and only from 2014.
    for (const auto& [inicio, quantos, avisa] :
         {std::tuple{Dia(1, 1, 2014), 0, false}, {Dia(1, 12, 2013), 1, false}, {Dia(1, 1, 2014), 2, true}}) {
        erros.clear();
        Periodo(inicio, rtl::EndOfTheMonth(inicio));
        for (int i = 0; i < quantos; ++i) c.RegistroC495New();
        // No C001 here, as the first pass above already wrote it; the C495 records are the whole
        // output. Two of them still raise a single message.
        EXPECT_EQ(Escreve().size(), static_cast<size_t>(quantos));
        EXPECT_EQ(erros.size(), avisa ? 1u : 0u) << rtl::DateToStr(inicio);
    }
}

// Before and after events run once per list, even an empty one: both notes call the C120 and C170
// handlers, and neither note has a C120. The write event runs per record and may alter or drop the
// line.
TEST_F(BlocoC, EventosDeEscrita) {
    TEventsBloco_C& ev = *sped.EventsBloco_C();
    std::map<std::string, int> chamadas;
    auto texto = [&](const char* nome, const char* valor) {
        // Counts the call and replaces the text. An empty text adds no line; any other is trimmed
        // and closed with a delimiter, so "  C111 A SEGUIR  " comes out as "C111 A SEGUIR|".
        return [&chamadas, nome, valor](std::string& t) {
            ++chamadas[nome];
            t = valor;
        };
    };
    ev.SetOnBeforeWriteRegistroC170(texto("antes170", "ANTES"));
    ev.SetOnAfterWriteRegistroC170(texto("depois170", ""));
    // Empties the line of item 2 and extends the other. The closing delimiter is added after the
    // handler, so "|X" ends up as "|X|".
    ev.SetOnWriteRegistroC170([](std::string& l) { l = l.rfind("|C170|2|", 0) == 0 ? std::string() : l + "|X"; });
    ev.SetOnBeforeWriteRegistroC111(texto("antes111", "  C111 A SEGUIR  "));
    ev.SetOnAfterWriteRegistroC120(texto("depois120", "FIM C120"));
    ev.SetOnWriteRegistroC460([](std::string& l) { l += "|MUDOU"; });
    ev.SetOnBeforeWriteRegistroC470(texto("antes470", ""));
    ev.SetOnAfterWriteRegistroC470(texto("depois470", "FIM CUPOM"));
    ev.SetOnBeforeWriteRegistroC510(texto("antes510", "CONTAS"));
    // The getter returns the handler itself, which converts to true when bound and false when not.
    EXPECT_TRUE(ev.OnWriteRegistroC460());
    EXPECT_FALSE(ev.OnWriteRegistroC510());
    EXPECT_EQ(ev.Owner(), &sped);

    c.RegistroC100New()->NUM_DOC = "1";
    c.RegistroC110New();
    c.RegistroC111New()->NUM_PROC = "P1";
    c.RegistroC170New()->NUM_ITEM = "1";
    c.RegistroC170New()->NUM_ITEM = "2";
    c.RegistroC100New()->NUM_DOC = "2";
    c.RegistroC400New();
    c.RegistroC405New();
    c.RegistroC460New()->NUM_DOC = "1";
    c.registroC470New()->COD_ITEM = "A";
    c.RegistroC460New()->NUM_DOC = "2";
    TRegistroC500* luz = c.RegistroC500New();
    luz->COD_MOD = "06";
    luz->COD_CONS = "01";
    c.RegistroC510New();
    std::vector<std::string> regs;
    for (const std::string& l : Escreve()) {
        // Keeps just the tail of the lines the handlers changed: 7 characters hold "|MUDOU|" and 5
        // hold "|||X|". Other records are cut to 9 characters, and lines made by handlers are kept
        // whole.
        if (l.rfind("|C460|", 0) == 0) regs.push_back(l.substr(l.size() - 7));
        else if (l.rfind("|C170|", 0) == 0) regs.push_back(l.substr(l.size() - 5));
        else regs.push_back(l[0] == '|' ? l.substr(0, 9) : l);
    }
    const std::vector<std::string> esperado{
        "|C001|0|", "|C100|0|0", "|C110|||", "C111 A SEGUIR|", "|C111|P1|", "FIM C120|", "ANTES|", "|||X|",
        "|C100|0|0", "FIM C120|", "ANTES|", "|C400||||", "|C405||00", "|MUDOU|", "|C470|A|0", "FIM CUPOM|",
        "|MUDOU|", "FIM CUPOM|", "|C500|0|0", "CONTAS|", "|C510|000"};
    EXPECT_EQ(regs, esperado);
    // The C111 handler runs once because note 2 has no C110, hence no C111 list at all. The C470
    // ones run twice, since the second coupon has a list, though empty.
    EXPECT_EQ((std::map<std::string, int>{{"antes111", 1}, {"antes170", 2}, {"antes470", 2}, {"antes510", 1},
                                          {"depois120", 2}, {"depois170", 2}, {"depois470", 2}}),
              chamadas);
    // The emptied C170 still counts; the handlers' own lines do not.
    EXPECT_EQ(c.RegistroC170Count(), 2);
    EXPECT_EQ(c.RegistroC460Count(), 2);
    c.WriteRegistroC990();
    // Fourteen records, the emptied item included, plus C990. The added texts are not in this
    // number, so it can differ from the lines really written.
    EXPECT_EQ(c.RegistroC990()->QTD_LIN_C, 15);
}

// Notes are freed as they are written: a failure midway leaves the list with the notes not
// written yet, every one of them whole.
TEST_F(BlocoC, FalhaNoMeioGuardaAsNotasNaoEscritas) {
    TEventsBloco_C& ev = *sped.EventsBloco_C();
    ev.SetOnWriteRegistroC170([](std::string& l) {
        if (l.rfind("|C170|2|", 0) == 0) throw rtl::Exception("falhou");
    });
    for (const char* n : {"1", "2", "3"}) {
        c.RegistroC100New()->NUM_DOC = n;
        c.RegistroC170New()->NUM_ITEM = n;
    }
    c.RegistroC001New()->IND_MOV = TBrioIndMov::imComDados;
    EXPECT_THROW(c.WriteRegistroC001(), rtl::Exception);
    const TRegistroC100List& notas = c.RegistroC001()->RegistroC100;
    // Note 1 is gone and its place closed up, so note 2, the one that failed, is at index 0. Note
    // 3 was not reached and still has its item.
    ASSERT_EQ(notas.Count(), 2);
    EXPECT_EQ(notas.Items(0)->NUM_DOC, "2");
    EXPECT_EQ(notas.Items(1)->NUM_DOC, "3");
    ASSERT_EQ(notas.Items(1)->RegistroC170.Count(), 1);
    EXPECT_EQ(notas.Items(1)->RegistroC170.Items(0)->NUM_ITEM, "3");
}

// Notes written in pieces reach a block whose lines are kept in the list as they reach it in one
// pass.
TEST_F(BlocoC, NotasEmPedacosNaListaComoNumaPassagem) {
    // Leaves the component without an error handler for this test, so nothing is collected in
    // erros.
    sped.SetOnError({});
    auto escreve = [&](int trabalhadores) {
        // Lives until the lambda returns, which is after Escreve has run, so its settings cover
        // the whole pass.
        TPedacosDoTeste ajuste(trabalhadores, 4);
        c.Conteudo();  // the lines kept in the list from now on
        for (int n = 0; n < 30; ++n) {
            c.RegistroC100New()->NUM_DOC = std::to_string(n);
            // Items per note go 0, 1, 2 and start over, so the 30 notes have 30 items in all and
            // notes without items fall among the others.
            for (int i = 0; i < n % 3; ++i) c.RegistroC170New()->NUM_ITEM = std::to_string(i + 1);
        }
        return Escreve();
    };
    const std::vector<std::string> umaPassagem = escreve(1);
    ASSERT_EQ(umaPassagem.size(), 1u + 30 + 30);
    // The second pass has no C001 of its own: the block opened once.
    EXPECT_EQ(escreve(3), std::vector<std::string>(umaPassagem.begin() + 1, umaPassagem.end()));
    // Both passes count, whichever way they were written.
    EXPECT_EQ(c.RegistroC100Count(), 60);
}

// A handler may unbind itself while it runs; the list under way keeps it.
TEST_F(BlocoC, HandlerQueSeDesliga) {
    TEventsBloco_C& ev = *sped.EventsBloco_C();
    const std::string marca = "|MARCA";
    // The text is captured by value and used after the handler has unbound itself. If unbinding
    // destroyed the running function, that text would be gone by the next statement.
    ev.SetOnWriteRegistroC170([&ev, marca](std::string& l) {
        ev.SetOnWriteRegistroC170({});
        l += marca;
    });
    for (int i = 0; i < 2; ++i) {
        c.RegistroC100New();
        c.RegistroC170New();
        c.RegistroC170New();
    }
    int marcadas = 0;
    for (const std::string& l : Escreve()) marcadas += l.find("MARCA") != std::string::npos;
    // Both items of the first note are marked, because the list being written holds on to the
    // handler. The list of the second note finds none bound.
    EXPECT_EQ(marcadas, 2);
    EXPECT_FALSE(ev.OnWriteRegistroC170());
}

namespace {

// A record that counts the live ones; its text lives on the heap, so that reading a freed record
// shows.
struct TContado {
    // Shared by all the records, so it must be back at zero after each list; a leftover would
    // spoil the next round's count.
    static inline int Vivos = 0;
    std::string Texto = std::string(40, 'x');
    int Numero = -1;
    TContado() { ++Vivos; }
    ~TContado() { --Vivos; }
    // Deleting the copy constructor also leaves no move constructor, so the list has to build each
    // record in its final place and cannot relocate it.
    TContado(const TContado&) = delete;
};

}  // namespace

// The list of items keeps its records in blocks: freeing them in any order (the first ones, the
// last ones, every other one) leaves the others whole and in their places, records added after
// some went keep coming in order, and each record is destroyed once, by Libera, Clear or the
// list's end.
TEST(ListaEmBlocos, RegistrosLiberadosEmQualquerOrdem) {
    enum TOrdem { Frente, Tras, Alternados };
    // The sizes sit on both sides of 8 and 16 to catch mistakes at the edges of a block. Each is
    // combined with three orders and with none, one, half or all of the records freed.
    for (int n : {1, 2, 3, 7, 8, 9, 15, 16, 17, 100})
        for (TOrdem ordem : {Frente, Tras, Alternados})
            for (int liberados : {0, 1, n / 2, n}) {
                {
                    TRegistroListaEmBlocos<TContado> lista;
                    for (int i = 0; i < n; ++i) lista.New()->Numero = i;
                    ASSERT_EQ(TContado::Vivos, n);
                    std::vector<bool> livre(static_cast<size_t>(n), false);
                    for (int k = 0; k < liberados; ++k) {
                        // For n = 7 there are 4 even places: k from 0 to 3 gives 0, 2, 4, 6 and k
                        // from 4 to 6 gives 1, 3, 5. Every place is visited once.
                        const int pares = (n + 1) / 2;  // every other one: the even places, then the odd
                        const int i = ordem == Frente ? k
                                      : ordem == Tras ? n - 1 - k
                                      : k < pares     ? 2 * k
                                                      : 2 * (k - pares) + 1;
                        ASSERT_FALSE(livre[static_cast<size_t>(i)]);
                        lista.Libera(i);
                        livre[static_cast<size_t>(i)] = true;
                        lista.Libera(i);  // a second time does nothing
                    }
                    int vivos = 0;
                    for (int i = 0; i < n; ++i) {
                        if (livre[static_cast<size_t>(i)]) {
                            // A freed place stays in the list as null, so the remaining records
                            // keep their indexes until RemoveLiberados is called.
                            EXPECT_EQ(lista.Items(i), nullptr);
                        } else {
                            ++vivos;
                            EXPECT_EQ(lista.Items(i)->Numero, i);
                            EXPECT_EQ(lista.Items(i)->Texto, std::string(40, 'x'));
                        }
                    }
                    EXPECT_EQ(TContado::Vivos, vivos);
                    // New records go after the old places, even the freed ones, which is why
                    // numbering goes on from n.
                    for (int i = n; i < n + 10; ++i) lista.New()->Numero = i;
                    lista.RemoveLiberados();
                    ASSERT_EQ(lista.Count(), vivos + 10);
                    // Starts below the lowest number, so record 0 passes the strict comparison.
                    // Rising numbers that end at n + 9 show that closing the gaps kept the order.
                    int anterior = -1;
                    for (int i = 0; i < lista.Count(); ++i) {
                        EXPECT_GT(lista.Items(i)->Numero, anterior);
                        anterior = lista.Items(i)->Numero;
                    }
                    EXPECT_EQ(anterior, n + 9);
                    lista.Clear();
                    EXPECT_EQ(TContado::Vivos, 0);
                    EXPECT_EQ(lista.Count(), 0);
                    // Used again after Clear, and left to its end with records in it.
                    for (int i = 0; i < n; ++i) lista.New()->Numero = i;
                    EXPECT_EQ(lista.Items(n - 1)->Numero, n - 1);
                    // An index outside the list throws, unlike a freed place, which returns null.
                    EXPECT_THROW(lista.Items(n), rtl::Exception);
                    EXPECT_THROW(lista.Items(-1), rtl::Exception);
                }
                // Checked after the inner braces have ended the list, so the n records still in it
                // must have been destroyed by its destructor.
                EXPECT_EQ(TContado::Vivos, 0) << n << " " << ordem << " " << liberados;
            }
}
