/*
 * Tests the SPED EFD generator from filled registers to the file on disk. Most tests fill block 0
 * through EmpresaPequena, save, and then read the file back as lines, comparing them with fixed
 * text, a reference file or the independent checker. Others compare two ways of writing the same
 * data, whole, in slices or on several threads, which must agree byte for byte. The rest break the
 * generation off by bad data, a throwing handler, a cancel, a write error or a kill, and check
 * that the final name never holds a partial file and that no temporary one remains.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>

#include "platform/rtl/Files.h"
#include "platform/rtl/SysUtils.h"
#include "sped/BrioEFDBloco_0.h"
#include "sped/BrioEFDBloco_0_Events.h"
#include "sped/BrioEFDBloco_1.h"
#include "sped/BrioEFDBloco_9.h"
#include "sped/BrioEFDBloco_C.h"
#include "sped/BrioEFDBloco_C_Events.h"
#include "sped/BrioEFDBloco_D.h"
#include "sped/BrioEFDBloco_E.h"
#include "sped/BrioEFDBloco_E_Events.h"
#include "sped/BrioEFDBloco_G.h"
#include "sped/BrioEFDBloco_H.h"
#include "sped/BrioEFDBloco_K.h"
#include "sped/BrioSpedFiscal.h"
#include "tests/sped/EFDTestSupport.h"
#include "tests/sped/PedacosDoTeste.h"
#include "tests/sped/SpedTestSupport.h"
#include "tests/support/ProcessoFilho.h"

using namespace sped;

namespace {

using efdteste::Campos;
using efdteste::CamposDoGuia;
using efdteste::kDados;
using efdteste::kOraculos;
using efdteste::Linhas;
using efdteste::Verificador;

// A small company for January 2024: every register kind of block 0 that
// the till fills for a period.
void EmpresaPequena(TBrioSPEDFiscal& sped) {
    TBloco_0& b = *sped.Bloco_0();
    TRegistro0000* r0000 = b.Registro0000New();
    r0000->COD_VER = TBrioCodVer::vlVersao110;
    r0000->COD_FIN = TBrioCodFin::raOriginal;
    r0000->NOME = "POSTO QUENDOR LTDA";
    r0000->CNPJ = "11222333000181";
    r0000->UF = "SP";
    r0000->IE = "110042490114";
    r0000->COD_MUN = 3550308;
    r0000->IND_PERFIL = TBrioIndPerfil::pfPerfilA;
    r0000->IND_ATIV = TBrioIndAtiv::atOutros;
    b.Registro0001New()->IND_MOV = TBrioIndMov::imComDados;

    TRegistro0005* r0005 = b.Registro0005New();
    r0005->FANTASIA = "POSTO QUENDOR";
    r0005->CEP = "01310100";
    r0005->ENDERECO = "AVENIDA PAULISTA";
    r0005->NUM = "1000";
    r0005->BAIRRO = "BELA VISTA";
    r0005->FONE = "1133334444";
    r0005->EMAIL = "fiscal@quendor.com.br";

    TRegistro0100* r0100 = b.Registro0100New();
    r0100->NOME = "MARIA CONTADORA";
    r0100->CPF = "11144477735";
    r0100->CRC = "1SP123456O5";
    r0100->CEP = "01311000";
    r0100->ENDERECO = "RUA AUGUSTA";
    r0100->NUM = "500";
    r0100->COMPL = "SALA 12";
    r0100->BAIRRO = "CONSOLAÇÃO";
    r0100->FONE = "1122223333";
    r0100->EMAIL = "maria@contab.com.br";
    r0100->COD_MUN = 3550308;

    TRegistro0150* f = b.Registro0150New();
    f->COD_PART = "F001";
    f->NOME = "DISTRIBUIDORA DE COMBUSTÍVEIS SA";
    f->COD_PAIS = "01058";
    f->CNPJ = "33000167000101";
    f->COD_MUN = 3304557;
    f->ENDERECO = "AVENIDA CHILE";
    f->NUM = "65";
    f->BAIRRO = "CENTRO";
    TRegistro0150* c = b.Registro0150New();
    c->COD_PART = "C002";
    c->NOME = "JOHN SMITH ";
    c->COD_PAIS = "02496";
    c->COD_MUN = 1234567;  // not written for a foreign participant
    c->ENDERECO = "MAIN STREET";
    c->NUM = "10";

    TRegistro0190* un = b.Registro0190New();
    un->UNID = "UN";
    un->DESCR = "UNIDADE";
    TRegistro0190* l = b.Registro0190New();
    l->UNID = "L";
    l->DESCR = "LITRO";

    TRegistro0200* gas = b.Registro0200New();
    gas->COD_ITEM = "1";
    gas->DESCR_ITEM = "GASOLINA COMUM";
    gas->UNID_INV = "L";
    gas->TIPO_ITEM = TBrioTipoItem::tiMercadoriaRevenda;
    gas->COD_NCM = "27101259";
    gas->COD_GEN = "27";
    gas->ALIQ_ICMS = 18.0;
    gas->CEST = "0600200";
    TRegistro0200* acucar = b.Registro0200New();
    acucar->COD_ITEM = "2";
    acucar->DESCR_ITEM = "AÇÚCAR CRISTAL 1KG";
    acucar->COD_BARRA = "7891000100103";
    acucar->UNID_INV = "UN";
    acucar->TIPO_ITEM = TBrioTipoItem::tiOutras;
    acucar->COD_NCM = "17019900";
    acucar->COD_GEN = "17";
    // Null means no rate at all, which is a different input from a rate of zero.
    acucar->ALIQ_ICMS = TVariant::Null();
}

// Gives each test a component of its own, set to write SPED.txt for January 2024 into the
// temporary folder. Messages of the error event gather in erros, so a test can compare both their
// text and their order.
class TBrioSPEDFiscalTest : public PastaTemporaria {
protected:
    void SetUp() override {
        PastaTemporaria::SetUp();
        sped.SetOnError([this](const std::string& m) { erros.push_back(m); });
        Periodo(2024, 1);
        sped.SetPath(Pasta());
        sped.SetArquivo("SPED.txt");
    }
    void Periodo(int ano, int mes) {
        sped.SetDT_INI(rtl::EncodeDate(ano, mes, 1));
        // The last day comes from the calendar, so February 2024 ends on the 29th. An end date
        // that is not the last of its month brings an error message, as
        // ConferenciasVaoAoOnErrorEOArquivoSegue shows.
        sped.SetDT_FIN(rtl::EncodeDate(ano, mes, rtl::DaysInAMonth(ano, mes)));
    }
    std::string Final() const { return Caminho("SPED.txt"); }
    std::vector<std::string> Registros() const {
        std::vector<std::string> regs;
        // The register code is the four characters after the leading bar, so "|C001|1|" gives
        // "C001". The file is read again on each call, so the result belongs to the latest save.
        for (const std::string& l : Linhas(Final())) regs.push_back(l.substr(1, 4));
        return regs;
    }

    TBrioSPEDFiscal sped;
    std::vector<std::string> erros;
};

}  // namespace

TEST_F(TBrioSPEDFiscalTest, Bloco0PequenoIgualAoArquivoDeReferencia) {
    EmpresaPequena(sped);
    sped.SaveFileTXT();
    EXPECT_EQ(rtl::ReadFileBytes(Final()), rtl::ReadFileBytes(kDados + "efd_bloco0_jan2024.txt"));
    // The text after << is evaluated only when the check fails, so front() is not called on an
    // empty vector.
    EXPECT_TRUE(erros.empty()) << erros.front();
    EXPECT_FALSE(rtl::FileExists(NomeTemporario(Final())));
    // Everything cleared for the next file; a second WriteBloco_9 does nothing.
    EXPECT_EQ(sped.Bloco_0()->Registro0001()->Registro0200.Count(), 0);
    EXPECT_EQ(sped.Bloco_0()->Registro0001()->IND_MOV, TBrioIndMov::imSemDados);
    EXPECT_EQ(sped.Bloco_9()->Registro9900()->Count(), 0);
    sped.WriteBloco_9();
    // The 54 lines are 11 of block 0, 14 of the empty blocks C to 1, the 9001, 26 rows of 9900,
    // the 9990 and the 9999. The 26 rows stand for 8 register kinds of block 0, 14 of the empty
    // blocks and 4 of block 9 itself.
    EXPECT_EQ(Linhas(Final()).size(), 54u);
}

TEST_F(TBrioSPEDFiscalTest, VerificadorIndependenteConfereContagens) {
    EmpresaPequena(sped);
    sped.SaveFileTXT();
    int codigo = -1;
    // The table's path carries its own quotes because Verificador passes this argument to the
    // shell unchanged. This table holds several guide editions, so the edition follows it; the
    // python-sped table below has no such column and needs none.
    std::string saida = Verificador(Final(), "'" + kOraculos + "efd_icms_ipi_fields_by_guia_version.tsv' 3.1.8", codigo);
    EXPECT_EQ(codigo, 0) << saida;
    EXPECT_EQ(saida, "OK\n");
    saida = Verificador(Final(), "'" + kOraculos + "efd_icms_ipi_fields_python-sped.tsv'", codigo);
    EXPECT_EQ(codigo, 0) << saida;
    const std::vector<std::string> linhas = Linhas(Final());
    EXPECT_EQ(Campos(linhas.back()), (std::vector<std::string>{"9999", std::to_string(linhas.size())}));
}

// Every register of block 0, written in slices of 3 lines.
TEST_F(TBrioSPEDFiscalTest, Bloco0CompletoEmFatias) {
    EmpresaPequena(sped);
    TBloco_0& b = *sped.Bloco_0();
    TRegistro0015* st = b.Registro0015New();
    st->UF_ST = "SP";
    st->IE_ST = "110042490114";
    // A child record joins the parent added last, so this change belongs to C002, the foreign
    // participant, and the 0205 to 0220 records below belong to item 3. Adding another parent in
    // between would move the children.
    TRegistro0175* alt = b.Registro0175New();
    alt->DT_ALT = rtl::EncodeDate(2024, 1, 15);
    // One digit on purpose of the expected text below, which has "03": the writer pads short codes
    // with zeros, as it also does for COD_GEN "7" and COD_NAT_CC "1".
    alt->NR_CAMPO = "3";
    alt->CONT_ANT = "JOHN SMYTH";
    TRegistro0200* item = b.Registro0200New();
    item->COD_ITEM = "3";
    item->DESCR_ITEM = "OLEO DIESEL S10";
    item->UNID_INV = "L";
    item->COD_GEN = "7";
    item->ALIQ_ICMS = 12.0;
    TRegistro0205* ant = b.Registro0205New();
    ant->DESCR_ANT_ITEM = "DIESEL";
    ant->DT_INI = rtl::EncodeDate(2023, 1, 1);
    ant->DT_FIN = rtl::EncodeDate(2023, 12, 31);
    b.Registro0206New()->COD_COMB = "820101034";
    TRegistro0210* comp = b.Registro0210New();
    comp->COD_ITEM_COMP = "1";
    comp->QTD_COMP = 0.85;
    comp->PERDA = 0.5;
    TRegistro0220* conv = b.Registro0220New();
    conv->UNID_CONV = "M3";
    conv->FAT_CONV = 1000;
    TRegistro0300* bem = b.Registro0300New();
    bem->COD_IND_BEM = "BEM01";
    bem->IDENT_MERC = 1;
    bem->DESCR_ITEM = "BOMBA";
    bem->NR_PARC = 48;
    TRegistro0305* uso = b.Registro0305New();
    uso->COD_CCUS = "CC1";
    uso->FUNC = "ABASTECIMENTO";
    uso->VIDA_UTIL = 10;
    TRegistro0400* nat = b.Registro0400New();
    nat->COD_NAT = "5102";
    nat->DESCR_NAT = "VENDA";
    TRegistro0450* inf = b.Registro0450New();
    inf->COD_INF = "1";
    inf->TXT = "INFORMACAO";
    TRegistro0460* obs = b.Registro0460New();
    obs->COD_OBS = "1";
    obs->TXT = "OBSERVACAO";
    TRegistro0500* conta = b.Registro0500New();
    conta->DT_ALT = rtl::EncodeDate(2024, 1, 1);
    conta->COD_NAT_CC = "1";
    conta->IND_CTA = "A";
    conta->NIVEL = "5";
    conta->COD_CTA = "1.1.01";
    conta->NOME_CTA = "CAIXA";
    TRegistro0600* cc = b.Registro0600New();
    cc->DT_ALT = rtl::EncodeDate(2024, 1, 1);
    cc->COD_CCUS = "CC1";
    cc->CCUS = "PISTA";
    // Three lines are far fewer than block 0 has here, so the block goes out in several slices,
    // and the counts and line positions checked below have to hold across their borders.
    sped.SetLinhasBuffer(3);
    sped.SaveFileTXT();
    EXPECT_TRUE(erros.empty()) << erros.front();

    int codigo = -1;
    const std::string saida = Verificador(Final(), "'" + kOraculos + "efd_icms_ipi_fields_python-sped.tsv'", codigo);
    EXPECT_EQ(codigo, 0) << saida;

    // The guide's own counts; its 0500 row is a wrapped-name fault of the table
    // (6 fields plus REG, as the python table gives), and 0220 gained COD_BARRA
    // in the later guides, which this layout does not write.
    std::map<std::string, int> guia = CamposDoGuia("3.0.3");
    const std::set<std::string> naoConfiaveis{"0500"};
    const std::vector<std::string> linhas = Linhas(Final());
    for (const std::string& l : linhas) {
        const std::vector<std::string> c = Campos(l);
        // Registers absent from the guide's table are passed over, which also keeps guia[c[0]]
        // below from adding a zero entry for them.
        if (naoConfiaveis.count(c[0]) || !guia.count(c[0])) continue;
        EXPECT_EQ(static_cast<int>(c.size()), guia[c[0]]) << l;
    }

    std::map<std::string, std::string> primeira;
    // emplace does not overwrite, so the map keeps the first line of each register. A later one,
    // such as the third 0200, has to be reached by its index.
    for (const std::string& l : linhas) primeira.emplace(l.substr(1, 4), l);
    EXPECT_EQ(primeira["0175"], "|0175|15012024|03|JOHN SMYTH|");
    EXPECT_EQ(primeira["0206"], "|0206|820101034|");
    EXPECT_EQ(primeira["0210"], "|0210|1|0,850000|0,5000|");
    EXPECT_EQ(primeira["0220"], "|0220|M3|1000,000000|");
    EXPECT_EQ(primeira["0300"], "|0300|BEM01|1|BOMBA|||48|");
    EXPECT_EQ(primeira["0305"], "|0305|CC1|ABASTECIMENTO|10|");
    EXPECT_EQ(primeira["0500"], "|0500|01012024|01|A|5|1.1.01|CAIXA|");
    EXPECT_EQ(primeira["0600"], "|0600|01012024|CC1|PISTA|");
    // Index 12 follows from the fill: 0000, 0001, 0005, 0015, 0100, two 0150, the 0175, two 0190
    // and two 0200 take 0 to 11. The 0205 comes right after its own item, ahead of the other
    // children.
    EXPECT_EQ(linhas[12], "|0200|3|OLEO DIESEL S10|||L|00|||07||12,00||");
    EXPECT_EQ(linhas[13].substr(0, 6), "|0205|");
}

TEST_F(TBrioSPEDFiscalTest, BlocosVaziosETotais) {
    sped.SaveFileTXT();
    const std::vector<std::string> regs = Registros();
    const std::vector<std::string> esperado{"0000", "0001", "0990", "C001", "C990", "D001", "D990", "E001", "E990",
                                            "G001", "G990", "H001", "H990", "K001", "K990", "1001", "1990", "9001"};
    // Must stop the test when it fails, since the next line takes a range of esperado.size()
    // elements from regs and would run past the end of a shorter vector.
    ASSERT_GE(regs.size(), esperado.size());
    EXPECT_EQ(std::vector<std::string>(regs.begin(), regs.begin() + esperado.size()), esperado);
    const std::vector<std::string> linhas = Linhas(Final());
    EXPECT_EQ(linhas[1], "|0001|1|");
    EXPECT_EQ(linhas[2], "|0990|3|");
    EXPECT_EQ(linhas[3], "|C001|1|");
    EXPECT_EQ(linhas[4], "|C990|2|");
    EXPECT_EQ(linhas[17], "|9001|0|");
    // 0000, 0001, 0990 and the 14 lines of C to 1, then 9001: 18 rows before 9900.
    EXPECT_EQ(linhas[18 + 18], "|9900|9900|21|");
    int codigo = -1;
    EXPECT_EQ(Verificador(Final(), "", codigo), "OK\n");
    // A fresh 0000 writes the first value of each coded field.
    EXPECT_EQ(linhas[0], "|0000|001|0|01012024|31012024||||||0000000|||A|0|");
}

// Fills the same registers for a series of years and checks which of them reach the file. The
// start date decides: G001, 0300, 0305 and 0500 appear from 2011, 0210 from 2015, K001 from 2016
// and the thirteenth field of 0200 in 2017. What the period does not admit is left out without an
// exception, while 0600 is written in every case.
TEST_F(TBrioSPEDFiscalTest, RegrasDoPeriodo) {
    struct Caso {
        int ano;
        bool blocoG, blocoK, bens, componentes, cest;
    };
    const Caso casos[] = {{2010, false, false, false, false, false},
                          {2011, true, false, true, false, false},
                          {2014, true, false, true, false, false},
                          {2015, true, false, true, true, false},
                          {2016, true, true, true, true, false},
                          {2017, true, true, true, true, true}};
    for (const Caso& c : casos) {
        EmpresaPequena(sped);
        Periodo(c.ano, 1);
        TBloco_0& b = *sped.Bloco_0();
        b.Registro0210New()->COD_ITEM_COMP = "1";
        b.Registro0300New()->COD_IND_BEM = "B1";
        TRegistro0305* f = b.Registro0305New();
        f->COD_CCUS = "CC";
        f->FUNC = "USO";
        TRegistro0500* conta = b.Registro0500New();
        conta->COD_NAT_CC = "01";
        conta->IND_CTA = "S";
        b.Registro0600New()->COD_CCUS = "CC";
        sped.SaveFileTXT();
        const std::vector<std::string> regs = Registros();
        auto tem = [&](const char* r) { return std::count(regs.begin(), regs.end(), r) > 0; };
        EXPECT_EQ(tem("G001"), c.blocoG) << c.ano;
        EXPECT_EQ(tem("K001"), c.blocoK) << c.ano;
        EXPECT_EQ(tem("0300"), c.bens) << c.ano;
        EXPECT_EQ(tem("0305"), c.bens) << c.ano;
        EXPECT_EQ(tem("0500"), c.bens) << c.ano;
        EXPECT_TRUE(tem("0600")) << c.ano;
        EXPECT_EQ(tem("0210"), c.componentes) << c.ano;
        const std::vector<std::string> linhas = Linhas(Final());
        EXPECT_EQ(Campos(linhas[8]).size(), c.cest ? 13u : 12u) << linhas[8];
        // The checker runs on two shapes of file: 2010, which has neither block G nor block K, and
        // 2016, the first case with both.
        if (c.ano == 2010 || c.ano == 2016) {
            int codigo = -1;
            EXPECT_EQ(Verificador(Final(), "", codigo), "OK\n") << c.ano;
        }
    }
}

// Bad data of this kind is reported and does not stop the generation. The messages come in the
// order of checking, the period first and then the registers as they are written, and the file
// still appears with the faulty values in it, padded where the field has a fixed width.
TEST_F(TBrioSPEDFiscalTest, ConferenciasVaoAoOnErrorEOArquivoSegue) {
    EmpresaPequena(sped);
    Periodo(2024, 1);
    sped.SetDT_FIN(rtl::EncodeDate(2024, 1, 15));
    TBloco_0& b = *sped.Bloco_0();
    b.Registro0000()->CNPJ = "11222333000182";
    b.Registro0005New()->CEP = "1310100";
    b.Registro0001()->Registro0200.Items(1)->COD_GEN = "7";
    TRegistro0500* conta = b.Registro0500New();
    conta->COD_NAT_CC = "06";
    conta->IND_CTA = "s";
    sped.SaveFileTXT();
    const std::vector<std::string> esperado{
        "CHECAGEM INICIAL: A data final deve corresponder ao último dia do mês informado!",
        "(0-0000) ENTIDADE: O CNPJ \"11222333000182\" digitado é inválido!",
        "(0-0005) COMPLEMENTO DA ENTIDADE \"POSTO QUENDOR\": O CEP \"1310100\" digitada é inválido para a unidade "
        "de federação \"SP\"!",
        "(0-0500) O código da natureza da conta/grupo de contas \"06\" digitado é inválido!",
        "(0-0500) O indicador \"s\" do tipo de conta, deve ser informado  S ou A!"};
    EXPECT_EQ(erros, esperado);
    const std::vector<std::string> linhas = Linhas(Final());
    EXPECT_EQ(linhas[2], "|0005|POSTO QUENDOR|01310100|AVENIDA PAULISTA|1000||BELA VISTA|1133334444||fiscal@quendor.com.br|");
    EXPECT_EQ(Campos(linhas[9])[9], "07");
    EXPECT_EQ(Campos(linhas[0])[4], "15012024");
}

TEST_F(TBrioSPEDFiscalTest, ChecagemInicialDoPeriodo) {
    // Fixes today at 10/03/2024, so that the last case, which ends on 31/03/2024, lies in the
    // future on whatever day the test runs.
    rtl::SetClock([] { return rtl::EncodeDateTime(2024, 3, 10, 9, 30, 0, 0); });
    const struct {
        rtl::TDateTime ini, fim;
        std::vector<std::string> erros;
    } casos[] = {
        {rtl::EncodeDate(2024, 2, 1), rtl::EncodeDate(2024, 2, 29), {}},
        {rtl::EncodeDate(2024, 2, 2), rtl::EncodeDate(2024, 2, 29),
         {"CHECAGEM INICIAL: A data inicial deve corresponder ao primeiro dia do mês informado!"}},
        {rtl::EncodeDate(2024, 2, 1), rtl::EncodeDate(2024, 1, 31),
         {"CHECAGEM INICIAL: A data final deve se maior que a data inicial!"}},
        {rtl::EncodeDate(2024, 3, 1), rtl::EncodeDate(2024, 3, 31),
         {"CHECAGEM INICIAL: A data final \"31/03/2024\" não pode ser superior a data atual \"10/03/2024\"!"}},
    };
    for (const auto& c : casos) {
        erros.clear();
        sped.SetDT_INI(c.ini);
        sped.SetDT_FIN(c.fim);
        // Starting is enough to run the period checks, so no block needs writing. The cancel ends
        // that generation before the next case starts another on the same component.
        sped.IniciaGeracao();
        sped.CancelaGeracao();
        EXPECT_EQ(erros, c.erros) << rtl::DateToStr(c.ini);
    }
    // This fixture has no TearDown of its own, so the test puts the clock back itself; the fixed
    // date would otherwise stay for later tests in the same process.
    rtl::SetClock({});
}

// A missing date or file name raises an exception, unlike the faults that only go to the error
// event. It comes before the file of that name is touched, yet the registers are cleared all the
// same, so a caller that mends the date must fill them again before it saves.
TEST_F(TBrioSPEDFiscalTest, SemDataInicialNadaMudaMasRegistrosSaoLimpos) {
    rtl::WriteFileBytes(Final(), "antigo\r\n");
    EmpresaPequena(sped);
    sped.SetDT_INI(0);
    try {
        sped.SaveFileTXT();
        FAIL();
    } catch (const EBrioSPEDFiscalException& e) {
        EXPECT_EQ(e.Message(), "Informe a data inicial das informações contidas no arquivo!");
    }
    EXPECT_EQ(rtl::ReadFileBytes(Final()), "antigo\r\n");
    EXPECT_EQ(sped.Bloco_0()->Registro0001()->Registro0150.Count(), 0);

    Periodo(2024, 1);
    sped.SetDT_FIN(0);
    EXPECT_THROW(sped.SaveFileTXT(), EBrioSPEDFiscalException);
    Periodo(2024, 1);
    // A name made only of blanks counts as no name.
    sped.SetArquivo(" ");
    try {
        sped.SaveFileTXT();
        FAIL();
    } catch (const EBrioSPEDFiscalException& e) {
        EXPECT_EQ(e.Message(), "Caminho ou nome do arquivo não informado!");
    }
}

TEST_F(TBrioSPEDFiscalTest, FalhaNoMeioNaoDeixaArquivoParcial) {
    rtl::WriteFileBytes(Final(), "antigo\r\n");
    EmpresaPequena(sped);
    // Slices of two lines let the start of block 0 go out before the writer reaches the bad rate
    // in the second 0200, the tenth line of the file, so the failure falls in the middle of the
    // writing.
    sped.SetLinhasBuffer(2);
    sped.Bloco_0()->Registro0001()->Registro0200.Items(1)->ALIQ_ICMS = "dezoito";
    EXPECT_THROW(sped.SaveFileTXT(), EBrioTXTClassErro);
    EXPECT_EQ(rtl::ReadFileBytes(Final()), "antigo\r\n");  // the older file, whole
    EXPECT_FALSE(rtl::FileExists(NomeTemporario(Final())));
    EXPECT_EQ(sped.Bloco_0()->Registro0001()->Registro0200.Count(), 0);
    EXPECT_EQ(sped.Bloco_0()->Conteudo().Count(), 0);

    // The component is ready for the next file.
    EmpresaPequena(sped);
    Periodo(2024, 1);
    sped.SaveFileTXT();
    EXPECT_EQ(rtl::ReadFileBytes(Final()), rtl::ReadFileBytes(kDados + "efd_bloco0_jan2024.txt"));
}

TEST_F(TBrioSPEDFiscalTest, HandlerQueLevantaEncerraAGeracao) {
    EmpresaPequena(sped);
    // The E990 comes after blocks 0, C and D, so the handler throws with much of the file already
    // generated. The exception reaches the caller of SaveFileTXT, and as no older file stood here,
    // the final name must not exist at all.
    sped.EventsBloco_E()->SetOnBeforeWriteRegistroE990([](std::string&) { throw rtl::Exception("falhou"); });
    EXPECT_THROW(sped.SaveFileTXT(), rtl::Exception);
    EXPECT_FALSE(rtl::FileExists(Final()));
    EXPECT_FALSE(rtl::FileExists(NomeTemporario(Final())));
}

TEST_F(TBrioSPEDFiscalTest, CancelaGeracaoNaoDeixaArquivo) {
    EmpresaPequena(sped);
    sped.SetLinhasBuffer(2);
    sped.IniciaGeracao();
    sped.WriteBloco_E();
    // Until block 9 closes the file, its text stands only under the temporary name; the final name
    // appears when the generation is complete.
    EXPECT_TRUE(rtl::FileExists(NomeTemporario(Final())));
    EXPECT_FALSE(rtl::FileExists(Final()));
    sped.CancelaGeracao();
    EXPECT_FALSE(rtl::FileExists(NomeTemporario(Final())));
    EXPECT_FALSE(rtl::FileExists(Final()));
    EXPECT_EQ(sped.Bloco_0()->Registro0001()->Registro0150.Count(), 0);
    // Ended: block 0 may not be written again without a new start.
    sped.Bloco_0()->Gravado = false;
    try {
        sped.WriteBloco_0();
        FAIL();
    } catch (const EBrioSPEDFiscalException& e) {
        EXPECT_EQ(e.Message(), "Métodos \"IniciaGeracao\" não foi executado");
    }
}

TEST_F(TBrioSPEDFiscalTest, WriteBloco9SozinhoEscreveOArquivoInteiro) {
    EmpresaPequena(sped);
    sped.IniciaGeracao();
    // Block 9 needs the counts of the blocks before it, so the call first writes those still
    // pending and then closes the file. The second call finds the work done and changes nothing,
    // hence the same bytes as SaveFileTXT gives.
    sped.WriteBloco_9();
    sped.WriteBloco_9();
    EXPECT_EQ(rtl::ReadFileBytes(Final()), rtl::ReadFileBytes(kDados + "efd_bloco0_jan2024.txt"));
}

TEST_F(TBrioSPEDFiscalTest, BlocoCEmVariasPassagens) {
    sped.Bloco_C()->RegistroC001New()->IND_MOV = TBrioIndMov::imComDados;
    sped.IniciaGeracao();
    // False leaves the block open for more passes, and only the call with true closes it and sets
    // Gravado. However many passes there are, the file gets one C001 and one C990, whose count of
    // 2 covers just those two lines.
    sped.WriteBloco_C(false);
    sped.WriteBloco_C(false);
    EXPECT_FALSE(sped.Bloco_C()->Gravado);
    sped.WriteBloco_C(true);
    EXPECT_TRUE(sped.Bloco_C()->Gravado);
    sped.WriteBloco_9();
    const std::vector<std::string> linhas = Linhas(Final());
    EXPECT_EQ(linhas[3], "|C001|0|");
    EXPECT_EQ(linhas[4], "|C990|2|");
    int codigo = -1;
    EXPECT_EQ(Verificador(Final(), "", codigo), "OK\n");
}

namespace {

// Purchase notes of three items each, with a fiscal-printer day filled between them.
void Notas(TBrioSPEDFiscal& sped, int notas, int itens = 3) {
    TBloco_C& c = *sped.Bloco_C();
    c.RegistroC001New()->IND_MOV = TBrioIndMov::imComDados;
    for (int n = 0; n < notas; ++n) {
        // The printer record enters after the second note, so with three or more notes the filling
        // of C100 is interrupted by another list. Notes written ahead while filling must still
        // land in their right place.
        if (n == 2) {
            TRegistroC400* ecf = c.RegistroC400New();
            ecf->COD_MOD = "2D";
            ecf->ECF_MOD = "MP-4200 TH FI";
            ecf->ECF_FAB = "BE091210100011220123";
            ecf->ECF_CX = "1";
            TRegistroC405* z = c.RegistroC405New();
            z->DT_DOC = rtl::EncodeDate(2024, 1, 31);
            z->CRZ = 15;
            z->VL_BRT = 10;
        }
        TRegistroC100* nota = c.RegistroC100New();
        nota->IND_EMIT = TBrioIndEmit::edTerceiros;
        nota->COD_PART = "F001";
        nota->COD_MOD = "55";
        nota->NUM_DOC = std::to_string(100 + n);
        // The key has 31 + 3 + 10 = 44 characters as long as 100 + n has three digits, that is for
        // n up to 899. A larger n makes it longer.
        nota->CHV_NFE = "3524013300016700010155001000000" + std::to_string(100 + n) + "1000045211";
        // The day runs from 5 to 24 and starts over, so any number of notes stays inside January.
        nota->DT_DOC = rtl::EncodeDate(2024, 1, 5 + n % 20);
        nota->VL_DOC = 30 + n;
        for (int i = 1; i <= itens; ++i) {
            TRegistroC170* item = c.RegistroC170New();
            item->NUM_ITEM = std::to_string(i);
            item->COD_ITEM = "1";
            item->QTD = i + 0.5;
            item->UNID = "L";
            item->VL_ITEM = 10 + n;
        }
        TRegistroC190* a = c.RegistroC190New();
        a->CST_ICMS = "000";
        a->CFOP = "1102";
        a->ALIQ_ICMS = 18;
        a->VL_OPR = 30 + n;
    }
}

}  // namespace

// Notes beyond the bound go to a spool ahead of time; the file is the same byte for byte.
TEST_F(TBrioSPEDFiscalTest, BlocoCEscritoAdianteDaOMesmoArquivo) {
    auto gera = [&](const std::string& nome, int limite, bool comChecagem) {
        TBrioSPEDFiscal s;
        s.SetPath(Pasta());
        s.SetArquivo(nome);
        s.SetDT_INI(rtl::EncodeDate(2024, 1, 1));
        s.SetDT_FIN(rtl::EncodeDate(2024, 1, 31));
        // Set before the notes are filled, because notes beyond the limit are written ahead during
        // the filling itself. Zero turns that off, which makes the file the others are compared
        // with.
        s.Bloco_C()->SetLimiteFatia(limite);
        int vistos = 0;
        if (comChecagem)  // stops writing notes from the fourth on
            s.ChecksBloco_C()->SetOnCheckRegistroC100([&](TRegistroC100&, bool& abortar) { abortar = ++vistos > 3; });
        EmpresaPequena(s);
        Notas(s, 7);
        s.SaveFileTXT();
        return rtl::ReadFileBytes(Caminho(nome));
    };
    const std::string inteiro = gera("INTEIRO.txt", 0, false);
    EXPECT_EQ(gera("FATIAS.txt", 4, false), inteiro);
    EXPECT_EQ(gera("CADA.txt", 1, false), inteiro);
    int codigo = -1;
    EXPECT_EQ(Verificador(Caminho("FATIAS.txt"), "", codigo), "OK\n");
    // An aborting check holds for the whole list: no slices then.
    EXPECT_EQ(gera("CHECADO.txt", 4, true), gera("CHECADO_INTEIRO.txt", 0, true));
    // Shows that the check did cut notes out. Without this, the equality above would also hold for
    // a check that was never called.
    EXPECT_NE(gera("CHECADO.txt", 4, true), inteiro);
}

namespace {

// Notes of every kind among ordinary ones: cancelled, NFC-e, of one item and of many, items with
// accents and with children, analytic and observation records.
void NotasVariadas(TBrioSPEDFiscal& sped, int notas) {
    TBloco_C& c = *sped.Bloco_C();
    c.RegistroC001New()->IND_MOV = TBrioIndMov::imComDados;
    for (int n = 0; n < notas; ++n) {
        TRegistroC100* nota = c.RegistroC100New();
        nota->IND_EMIT = TBrioIndEmit::edTerceiros;
        nota->COD_PART = "F001";
        nota->COD_MOD = n % 9 == 4 ? "65" : "55";
        nota->COD_SIT = n % 7 == 3 ? TBrioCodSit::sdCancelado : TBrioCodSit::sdRegular;
        nota->NUM_DOC = std::to_string(100 + n);
        nota->CHV_NFE = "3524013300016700010155001000000" + std::to_string(100 + n) + "1000045211";
        nota->DT_DOC = rtl::EncodeDate(2024, 1, 1 + n % 28);
        // One day after the document, so from 2 to 29, still within January.
        nota->DT_E_S = rtl::EncodeDate(2024, 1, 2 + n % 28);
        nota->VL_DOC = 30.5 + n;
        // Gives 1 item when n % 5 is 1 and otherwise 2 to 12: n = 1 has one item, n = 3 has 5 and
        // n = 10 has 12. Notes of uneven length make pieces of equal note count differ in their
        // number of lines.
        const int itens = n % 5 == 1 ? 1 : 2 + n % 11;
        for (int i = 1; i <= itens; ++i) {
            TRegistroC170* item = c.RegistroC170New();
            item->NUM_ITEM = std::to_string(i);
            item->COD_ITEM = "1";
            item->DESCR_COMPL = (n + i) % 6 == 0 ? "ÓLEO DIESEL S10 AÇÃO" : "";
            item->QTD = i + 0.125;
            item->UNID = "L";
            item->VL_ITEM = 10.01 * i + n;
            item->CST_ICMS = "000";
            item->CFOP = "1102";
            // Puts a C171 under some items only: for n = 10 it is the third, as 10 + 3 = 13. It
            // has to be added right after its item, while that is still the last C170.
            if ((n + i) % 13 == 0) {
                TRegistroC171* tanque = c.RegistroC171New();
                tanque->NUM_TANQUE = "1";
                tanque->QTDE = 1500.5;
            }
        }
        TRegistroC190* a = c.RegistroC190New();
        a->CST_ICMS = "000";
        a->CFOP = "1102";
        a->ALIQ_ICMS = 18;
        a->VL_OPR = 30.5 + n;
        // These notes also satisfy n % 5 == 1, so the observation records always follow a note of
        // a single item. C195 is added first because C197 goes under it.
        if (n % 10 == 6) {
            c.RegistroC195New()->COD_OBS = "OBS1";
            c.RegistroC197New()->COD_AJ = "SP90090104";
        }
    }
}

}  // namespace

// Notes written in pieces on several threads give the file of one thread byte for byte, also
// with notes written ahead while filling.
TEST_F(TBrioSPEDFiscalTest, BlocoCEmPedacosDaOMesmoArquivo) {
    auto gera = [&](const std::string& nome, int trabalhadores, size_t porPedaco, int limite) {
        // The worker count and piece size belong to the process, not to the component. This object
        // holds them for one file and puts them back when the lambda returns, also after an
        // exception.
        TPedacosDoTeste ajuste(trabalhadores, porPedaco);
        TBrioSPEDFiscal s;
        s.SetPath(Pasta());
        s.SetArquivo(nome);
        s.SetDT_INI(rtl::EncodeDate(2024, 1, 1));
        s.SetDT_FIN(rtl::EncodeDate(2024, 1, 31));
        s.Bloco_C()->SetLimiteFatia(limite);
        EmpresaPequena(s);
        NotasVariadas(s, 120);
        s.SaveFileTXT();
        // The save must leave the list empty in each mode, in pieces as in a single pass.
        EXPECT_EQ(s.Bloco_C()->RegistroC001()->RegistroC100.Count(), 0);
        return rtl::ReadFileBytes(Caminho(nome));
    };
    // One worker and a piece size of over a billion records, against 120 notes, keep the list
    // undivided. This file is the measure for the others, so it goes through the checker first.
    const std::string umaLinha = gera("UMA.txt", 1, 1u << 30, 0);
    int codigo = -1;
    EXPECT_EQ(Verificador(Caminho("UMA.txt"), "", codigo), "OK\n");
    // 120 notes divide evenly by 1 and by 5, while 64 leaves a remainder of 56, so a short last
    // piece is covered too. The limit of 50 in the second comparison adds notes written ahead to
    // the pieces.
    for (const size_t porPedaco : {size_t{1}, size_t{5}, size_t{64}}) {
        SCOPED_TRACE(porPedaco);
        EXPECT_EQ(gera("PEDACOS.txt", 3, porPedaco, 0), umaLinha);
        EXPECT_EQ(gera("PEDACOS_FATIAS.txt", 2, porPedaco, 50), umaLinha);
    }
}

// A large file whose writes fail past some size (the disk full, for the generator): the save
// fails with the write's error, the older file stays whole under its name and no temporary
// one is left behind. Run in a child process, which alone has the file size bound.
TEST_F(TBrioSPEDFiscalTest, DiscoCheioNaoDeixaMeioArquivo) {
    // This style starts the test program anew for the child instead of only forking, which matters
    // when worker threads may exist, as a fork copies just the calling thread.
    testing::GTEST_FLAG(death_test_style) = "threadsafe";
    // The order counts: the round in pieces removes the error handler and does not put it back, so
    // it has to come last.
    for (const bool pedacos : {false, true}) {
        SCOPED_TRACE(pedacos ? "notes in pieces" : "notes in one pass");
        TPedacosDoTeste ajuste(pedacos ? 3 : 1, pedacos ? 500 : 0);
        if (pedacos) sped.SetOnError({});  // an error event keeps the notes in one pass
        // The older file is 3 MiB, well above the 256 KiB that the child may write. It is written
        // here, outside the lambda, so the bound does not touch it.
        rtl::WriteFileBytes(Final(), std::string(size_t{3} << 20, 'V'));
        EmpresaPequena(sped);
        Notas(sped, 100, 100);
        sped.SetLinhasBuffer(2000);
        const auto salvaLimitado = [&] {
            rlimit limite{};
            limite.rlim_cur = limite.rlim_max = size_t{256} << 10;
            // By default this signal ends the process when a write passes the bound. Ignored, it
            // lets the write fail with the error "File too large", which the generator can then
            // report as it would any other failed write.
            std::signal(SIGXFSZ, SIG_IGN);
            setrlimit(RLIMIT_FSIZE, &limite);
            std::string mensagem;
            try {
                sped.SaveFileTXT();
            } catch (const rtl::EInOutError& e) {
                mensagem = e.Message();
            }
            // Three conditions make it clean: the older file has its exact bytes, and neither the
            // temporary file nor one ending in ".antigo" remains.
            const bool limpo = rtl::ReadFileBytes(Final()) == std::string(size_t{3} << 20, 'V') &&
                               !rtl::FileExists(NomeTemporario(Final())) && !rtl::FileExists(Final() + ".antigo");
            // EXPECT_EXIT matches this stderr text against a pattern that wants the line to end
            // right after "File too large". The note on files left behind breaks that match, so
            // the reason shows in the failure output.
            std::fprintf(stderr, "%s%s\n", mensagem.c_str(), limpo ? "" : " [left files behind]");
            std::fflush(stderr);
            // The child runs the fixture again in a folder of its own, and _Exit skips its TearDown.
            std::error_code semErro;
            std::filesystem::remove_all(Pasta(), semErro);
            std::_Exit(limpo && !mensagem.empty() ? 0 : 1);
        };
        // The lambda runs in the child alone, so here the registers are still filled and nothing
        // has been saved. That is why the save below needs no new filling.
        EXPECT_EXIT(salvaLimitado(), testing::ExitedWithCode(0), "gravar o arquivo .*SPED\\.txt\\.parcial.*: File too large\n");
        // Without the bound the same file is written in full.
        sped.SaveFileTXT();
        EXPECT_GT(rtl::FileSize(Final()), int64_t{256} << 10);
        EXPECT_FALSE(rtl::FileExists(Final() + ".antigo"));
    }
}

TEST_F(TBrioSPEDFiscalTest, ArquivoExistenteEhSubstituido) {
    rtl::WriteFileBytes(Final(), "|0000|velho|\r\n");
    sped.SaveFileTXT();
    EXPECT_EQ(Linhas(Final())[0].substr(0, 10), "|0000|001|");
}

// Shows what the handlers can change and when they run. A write handler gets each line before its
// closing bar is added and may alter it or empty it to leave it out; the before and after handlers
// belong to a group of lines and may add text of their own. The counts of 0990 and 9900 follow the
// registers generated, not the lines that remain.
TEST_F(TBrioSPEDFiscalTest, Eventos) {
    EmpresaPequena(sped);
    sped.Bloco_0()->Registro0600New()->COD_CCUS = "CC1";
    sped.Bloco_0()->Registro0600New()->COD_CCUS = "CC2";
    sped.EventsBloco_0()->SetOnWriteRegistro0200([](std::string& linha) {
        if (linha.rfind("|0200|1|", 0) == 0) linha.clear();
    });
    // Called once for the group and not for each 0600: a single line comes out ahead of CC1, with
    // the blanks trimmed and a bar added, and none between CC1 and CC2.
    sped.EventsBloco_0()->SetOnBeforeWriteRegistro0600([](std::string& t) { t = "  X  "; });
    int chamadas0206 = 0;
    sped.EventsBloco_0()->SetOnAfterWriteRegistro0206([&](std::string&) { ++chamadas0206; });
    sped.EventsBloco_0()->SetOnWriteRegistro0990([](std::string& linha) { linha += "|FIM"; });
    EXPECT_TRUE(sped.EventsBloco_0()->OnWriteRegistro0200());
    EXPECT_FALSE(sped.EventsBloco_0()->OnAfterWriteRegistro0500());
    EXPECT_EQ(sped.EventsBloco_0()->Name(), "EventsBloco_0");
    sped.SaveFileTXT();
    const std::vector<std::string> linhas = Linhas(Final());
    // There is no 0206 in this file. The handler still runs once for each of the two 0200 items,
    // including the one whose line was emptied.
    EXPECT_EQ(chamadas0206, 2);
    EXPECT_EQ(linhas[8].substr(0, 8), "|0200|2|");
    EXPECT_EQ(linhas[9], "X|");
    EXPECT_EQ(linhas[10], "|0600||CC1||");
    // 0990 still counts the 0200 left out and not the line "X|".
    EXPECT_EQ(linhas[12], "|0990|13|FIM|");
    EXPECT_NE(std::find(linhas.begin(), linhas.end(), "|9900|0200|2|"), linhas.end());
    // Bindings survive the clearing of the registers.
    EXPECT_TRUE(sped.Bloco_0()->OnWriteRegistro0200);
}

TEST_F(TBrioSPEDFiscalTest, Propriedades) {
    EXPECT_EQ(sped.About(), "BrioSpedFiscal Ver: 1.02");
    TBrioSPEDFiscal novo;
    EXPECT_EQ(novo.Delimitador(), "|");
    EXPECT_TRUE(novo.TrimString());
    EXPECT_EQ(novo.CurMascara(), "#0.00");
    EXPECT_EQ(novo.LinhasBuffer(), 1000);
    EXPECT_EQ(novo.Path(), rtl::ApplicationPath());
    // The component hands each of its blocks the links and settings it needs: block C can reach
    // block 0 and its owner, and block K has the delimiter, before anything is set by the caller.
    EXPECT_EQ(novo.Bloco_C()->Bloco_0, novo.Bloco_0());
    EXPECT_EQ(novo.Bloco_C()->Owner, &novo);
    EXPECT_EQ(novo.Bloco_K()->Delimitador, "|");

    // A name with a folder in it is split, and the folder replaces the path set before.
    sped.SetArquivo(Pasta() + "sub/EFD.txt");
    EXPECT_EQ(sped.Arquivo(), "EFD.txt");
    EXPECT_EQ(sped.Path(), Pasta() + "sub/");
    sped.SetPath("  /tmp/x  ");
    EXPECT_EQ(sped.Path(), "/tmp/x/");
    try {
        sped.SetPath("");
        FAIL();
    } catch (const EBrioSPEDFiscalException& e) {
        EXPECT_EQ(e.Message(), "Campo não pode ser vazio!");
    }
    // A refused value leaves the former one in place. That former path had been trimmed and given
    // its closing slash.
    EXPECT_EQ(sped.Path(), "/tmp/x/");
    EXPECT_THROW(sped.SetDelimitador(""), EBrioSPEDFiscalException);
    try {
        sped.SetCurMascara("");
        FAIL();
    } catch (const EBrioSPEDFiscalException& e) {
        EXPECT_EQ(e.Message(), "Campo não pode ser vazio! Para deixar sem mascara digite #");
    }
    sped.SetDT_INI(rtl::EncodeDate(2020, 5, 1));
    // The date set on the component is passed on at once to the blocks and to register 0000,
    // without waiting for a generation to start.
    EXPECT_EQ(sped.Bloco_H()->DT_INI, rtl::EncodeDate(2020, 5, 1));
    EXPECT_EQ(sped.Bloco_0()->Registro0000()->DT_INI, rtl::EncodeDate(2020, 5, 1));
    sped.SetLinhasBuffer(-1);
    EXPECT_EQ(sped.LinhasBuffer(), 0);
}

// ---------------------------------------------------------------- a generation killed part-way

namespace {

// The child: a large EFD file written into QUENDOR_EFD_PASTA.
TEST(EFDInterrompidaFilho, Gera) {
    const char* pasta = std::getenv("QUENDOR_EFD_PASTA");
    // In an ordinary run the variable is not set and the test is skipped; only the process started
    // by the last test of this file does the work.
    if (!pasta) GTEST_SKIP() << "só no processo filho";
    TBrioSPEDFiscal sped;
    sped.SetDT_INI(rtl::EncodeDate(2024, 1, 1));
    sped.SetDT_FIN(rtl::EncodeDate(2024, 1, 31));
    sped.SetPath(rtl::IncludeTrailingPathDelimiter(pasta));
    sped.SetArquivo("SPED.txt");
    // An empty handler is still a handler, so by the rule noted in DiscoCheioNaoDeixaMeioArquivo
    // the notes are written in one pass here.
    sped.SetOnError([](const std::string&) {});
    EmpresaPequena(sped);
    // 20000 notes of 20 items make 400000 lines of C170 alone. Written in slices of 5000 lines,
    // they keep the temporary file open long enough to be interrupted at many points.
    Notas(sped, 20000, 20);
    sped.SetLinhasBuffer(5000);
    sped.SaveFileTXT();
}

}  // namespace

// The generation killed (SIGKILL) over a large older file of the same name while its temporary
// file stands, at points through its writing and at its rename: each time the name holds the
// older file whole and the temporary folder is left empty; a generation not killed leaves the
// complete new one.
TEST_F(TBrioSPEDFiscalTest, MortaEmQualquerPontoDeixaOAntigoOuONovo) {
    // The first two arguments must stay equal to the name of the child test and to the variable it
    // reads. The child also writes SPED.txt, the name Final() gives, so both processes mean the
    // same file.
    MortaEmQualquerPonto("EFDInterrompidaFilho.Gera", "QUENDOR_EFD_PASTA", Pasta(), Final());
}
