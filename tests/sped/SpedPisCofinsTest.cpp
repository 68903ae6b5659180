// The EFD-Contribuições writer: a small file checked by the independent
// block-9 checker with the public field table, the empty file, the parent
// checks and a failure while writing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/rtl/Files.h"
#include "platform/rtl/SysUtils.h"
#include "sped/BrioEFDBloco_9.h"
#include "sped/BrioEPCBloco_0.h"
#include "sped/BrioEPCBloco_1.h"
#include "sped/BrioEPCBloco_A.h"
#include "sped/BrioEPCBloco_C.h"
#include "sped/BrioEPCBloco_D.h"
#include "sped/BrioEPCBloco_F.h"
#include "sped/BrioEPCBloco_M.h"
#include "sped/BrioSPEDPisCofins.h"
#include "tests/sped/EFDTestSupport.h"
#include "tests/sped/SpedTestSupport.h"

using namespace sped::epc;

namespace {

using efdteste::Campos;
using efdteste::kOraculos;
using efdteste::Linhas;
using efdteste::Mensagem;
using efdteste::Verificador;

const std::string kTabela = "'" + kOraculos + "efd_contribuicoes_fields_python-sped.tsv'";

// Block 0 of a small file: the company, its accountant, one participant, unit and item.
void PreencheBloco0(TBrioSPEDPisCofins& sped) {
    TBloco_0& b0 = *sped.Bloco_0();
    TRegistro0000& r = *b0.Registro0000New();
    r.COD_VER = TBrioVersaoLeiaute::vlVersao201;
    r.IND_SIT_ESP = TBrioIndSitEsp::indNenhum;
    r.DT_INI = sped.DT_INI();
    r.DT_FIN = sped.DT_FIN();
    r.NOME = "POSTO QUENDOR LTDA";
    r.CNPJ = "11222333000181";
    r.UF = "SP";
    r.COD_MUN = 3550308;
    b0.Registro0001New()->IND_MOV = sped::TBrioIndMov::imComDados;
    b0.Registro0100New()->NOME = "JOSÉ DA SILVA CONTABILIDADE";
    b0.Registro0100New()->CPF = "11144477735";
    b0.Registro0110New()->COD_INC_TRIB = TBrioCodIncTrib::codEscrOpIncNaoCumulativo;
    TRegistro0140& e = *b0.Registro0140New();
    e.COD_EST = "000001";
    e.NOME = "POSTO QUENDOR LTDA";
    e.CNPJ = "11222333000181";
    e.UF = "SP";
    e.COD_MUN = 3550308;
    b0.Registro0150New()->COD_PART = "C00001";
    b0.Registro0190New()->UNID = "UN";
    TRegistro0200& i = *b0.Registro0200New();
    i.COD_ITEM = "3";
    i.DESCR_ITEM = "ÓLEO LUBRIFICANTE";
    i.ALIQ_ICMS = 18;
}

// A month of many documents written as the generator writes it: each block once filled; in each
// of blocks A, C and F two companies of `Documentos` documents (or details) with `Itens` items;
// documents above `Limite` records written ahead (0: none). Returns the most documents (or details)
// a list held at once.
int MesDeDocumentos(TBrioSPEDPisCofins& sped, int Documentos, int Itens, int Limite) {
    for (TBlocoEPC* b : {static_cast<TBlocoEPC*>(sped.Bloco_A()), static_cast<TBlocoEPC*>(sped.Bloco_C()),
                         static_cast<TBlocoEPC*>(sped.Bloco_F())})
        b->SetLimiteAdiantamento(Limite);
    int maior = 0;
    const char* const cnpj[] = {"11222333000181", "11222333000262"};
    sped.IniciaGeracao();
    PreencheBloco0(sped);
    sped.WriteBloco_0();

    TBloco_A& ba = *sped.Bloco_A();
    ba.RegistroA001New()->IND_MOV = sped::TBrioIndMov::imComDados;
    for (const char* c : cnpj) {
        TRegistroA010& e = *ba.RegistroA010New();
        e.CNPJ = c;
        for (int d = 0; d < Documentos; ++d) {
            TRegistroA100& a = *ba.RegistroA100New();
            a.COD_PART = "C00001";
            a.NUM_DOC = std::to_string(d + 1);
            a.VL_DOC = 10.25 + d;
            for (int i = 0; i < Itens; ++i) {
                TRegistroA170& it = *ba.RegistroA170New();
                it.NUM_ITEM = i + 1;
                it.COD_ITEM = "3";
                it.VL_ITEM = 1.25 * (i + 1);
                it.CST_PIS = TBrioCstPis::stpis01;
            }
            a.VL_ISS = 0.5 * d;  // after its items, as the generator sets it
            maior = std::max(maior, e.RegistroA100.Count());
        }
    }
    sped.WriteBloco_A();

    TBloco_C& bc = *sped.Bloco_C();
    bc.RegistroC001New()->IND_MOV = sped::TBrioIndMov::imComDados;
    for (const char* c : cnpj) {
        TRegistroC010& e = *bc.RegistroC010New();
        e.CNPJ = c;
        for (int d = 0; d < Documentos; ++d) {
            TRegistroC100& n = *bc.RegistroC100New();
            n.COD_MOD = "55";
            // One note without its key: the check reports it in its place among the others.
            if (d != Documentos / 2) n.CHV_NFE = "3524011122233300018155001" + std::to_string(100000000 + d) + "1000000010";
            n.NUM_DOC = std::to_string(d + 1);
            n.VL_DOC = 100.07 + d;
            for (int i = 0; i < Itens; ++i) {
                TRegistroC170& it = *bc.RegistroC170New();
                it.NUM_ITEM = std::to_string(i + 1);
                it.COD_ITEM = "3";
                it.QTD = 1.5 + i;
                it.VL_PIS = 0.04125 * (i + 1);
            }
            maior = std::max(maior, e.RegistroC100.Count());
        }
        bc.RegistroC180New()->COD_ITEM = "3";
        bc.RegistroC181New()->ALIQ_PIS = 1.65;
        bc.RegistroC185New()->ALIQ_COFINS = 7.6;
        bc.RegistroC490New()->COD_MOD = "2D";
        bc.RegistroC491New()->COD_ITEM = "1";
    }
    sped.WriteBloco_C();
    sped.Bloco_D()->RegistroD001New()->IND_MOV = sped::TBrioIndMov::imSemDados;
    sped.WriteBloco_D();

    TBloco_F& bf = *sped.Bloco_F();
    bf.RegistroF001New()->IND_MOV = sped::TBrioIndMov::imComDados;
    for (const char* c : cnpj) {
        TRegistroF010& e = *bf.RegistroF010New();
        e.CNPJ = c;
        for (int d = 0; d < Documentos * Itens; ++d) {
            TRegistroF525& r = *bf.RegistroF525New();
            r.VL_REC = 3.5 + d;
            r.NUM_DOC = std::to_string(d / Itens + 1);
            r.COD_ITEM = std::to_string(d % Itens + 1);
            maior = std::max(maior, e.RegistroF525.Count());
        }
        // Made after the details, written before them.
        bf.RegistroF500New()->CFOP = 5102;
    }
    sped.WriteBloco_F();
    sped.Bloco_M()->RegistroM001New()->IND_MOV = sped::TBrioIndMov::imSemDados;
    TBloco_1& b1 = *sped.Bloco_1();
    b1.Registro1001New()->IND_MOV = sped::TBrioIndMov::imComDados;
    b1.Registro1900New()->COD_SIT = TBrioCodSitF::csffRegular;
    sped.WriteBloco_9();
    return maior;
}

// Open descriptors of this process.
int Descritores() {
    int n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

class PisCofinsTeste : public PastaTemporaria {
protected:
    void SetUp() override {
        PastaTemporaria::SetUp();
        sped.SetOnError([this](const std::string& m) { erros.push_back(m); });
        sped.SetDT_INI(rtl::EncodeDate(2024, 1, 1));
        sped.SetDT_FIN(rtl::EncodeDate(2024, 1, 31));
        sped.SetPath(Pasta());
        sped.SetArquivo("PISCOFINS.txt");
    }
    std::string Final() const { return Caminho("PISCOFINS.txt"); }
    // Every register that the generator fills, once or twice.
    void Preenche() {
        PreencheBloco0(sped);
        TBloco_A& ba = *sped.Bloco_A();
        ba.RegistroA001New()->IND_MOV = sped::TBrioIndMov::imComDados;
        ba.RegistroA010New()->CNPJ = "11222333000181";
        ba.RegistroA100New()->VL_DOC = 100;
        ba.RegistroA170New()->CST_PIS = TBrioCstPis::stpis01;

        TBloco_C& bc = *sped.Bloco_C();
        bc.RegistroC001New()->IND_MOV = sped::TBrioIndMov::imComDados;
        bc.RegistroC010New()->CNPJ = "11222333000181";
        TRegistroC100& d = *bc.RegistroC100New();
        d.COD_MOD = "55";
        d.CHV_NFE = "35240111222333000181550010000000011000000010";
        d.VL_PIS = 0.0825;
        for (int n = 1; n <= 2; ++n) {
            TRegistroC170& it = *bc.RegistroC170New();
            it.NUM_ITEM = "00" + std::to_string(n);
            it.QTD = 1.5;
            it.VL_PIS = 0.04125;
            it.ALIQ_PIS_PERC = 1.65;
            it.QUANT_BC_PIS = 0.0;
        }
        bc.RegistroC180New()->COD_ITEM = "3";
        bc.RegistroC181New()->ALIQ_PIS = 1.65;
        bc.RegistroC185New()->ALIQ_COFINS = 7.6;
        bc.RegistroC190New()->COD_ITEM = "3";
        bc.RegistroC191New()->CNPJ_CPF_PART = "11444777000161";
        bc.RegistroC195New()->CNPJ_CPF_PART = "11444777000161";
        bc.RegistroC490New()->COD_MOD = "2D";
        bc.RegistroC491New()->COD_ITEM = "1";
        bc.RegistroC495New()->COD_ITEM = "1";

        sped.Bloco_D()->RegistroD001New()->IND_MOV = sped::TBrioIndMov::imSemDados;
        TBloco_F& bf = *sped.Bloco_F();
        bf.RegistroF001New()->IND_MOV = sped::TBrioIndMov::imComDados;
        bf.RegistroF010New()->CNPJ = "11222333000181";
        bf.RegistroF500New()->CFOP = 5102;
        bf.RegistroF525New()->IND_REC = TBrioIndRec::crItemVendido;
        bf.RegistroF550New()->CFOP = 5102;
        sped.Bloco_M()->RegistroM001New()->IND_MOV = sped::TBrioIndMov::imSemDados;
        TBloco_1& b1 = *sped.Bloco_1();
        b1.Registro1001New()->IND_MOV = sped::TBrioIndMov::imComDados;
        b1.Registro1900New()->COD_SIT = TBrioCodSitF::csffRegular;
    }
    std::vector<std::string> Registros(const std::vector<std::string>& l, const std::string& reg) {
        std::vector<std::string> r;
        for (const std::string& x : l)
            if (x.rfind("|" + reg + "|", 0) == 0) r.push_back(x);
        return r;
    }

    TBrioSPEDPisCofins sped;
    std::vector<std::string> erros;
};

TEST_F(PisCofinsTeste, ArquivoPassaNoVerificadorComOsCamposDaTabelaPublica) {
    Preenche();
    sped.SaveFileTXT();
    ASSERT_TRUE(rtl::FileExists(Final()));
    EXPECT_FALSE(rtl::FileExists(Final() + ".parcial"));
    int codigo = -1;
    EXPECT_EQ(Verificador(Final(), kTabela, codigo), "OK\n");
    EXPECT_EQ(codigo, 0);

    const std::string bytes = rtl::ReadFileBytes(Final());
    EXPECT_NE(bytes.find("|\xD3LEO LUBRIFICANTE|"), std::string::npos) << "Windows-1252";
    const std::vector<std::string> l = Linhas(Final());
    EXPECT_EQ(l.front(), "|0000|004|0|||01012024|31012024|POSTO QUENDOR LTDA|11222333000181|SP|3550308||00|0|");
    EXPECT_EQ(Registros(l, "0001"), std::vector<std::string>{"|0001|0|"});
    // The order of the file: 0140 heads its participants, units and items.
    const std::vector<std::string> ordem = {"0000", "0001", "0100", "0110", "0140", "0150", "0190", "0200", "0990",
                                            "A001", "A010", "A100", "A170", "A990", "C001", "C010", "C100", "C170",
                                            "C170", "C180", "C181", "C185", "C190", "C191", "C195", "C490", "C491",
                                            "C495", "C990", "D001", "D990", "F001", "F010", "F500", "F525", "F550",
                                            "F990", "M001", "M990", "1001", "1900", "1990", "9001"};
    for (size_t n = 0; n < ordem.size(); ++n) EXPECT_EQ(Campos(l[n])[0], ordem[n]) << n;
    // Rates with four decimals, quantities and the PIS of an item as given, zero quantity bases empty.
    const std::vector<std::string> c170 = Campos(Registros(l, "C170")[0]);
    EXPECT_EQ(c170[4], "1,50000");
    EXPECT_EQ(c170[26], "1,6500");
    EXPECT_EQ(c170[27], "");
    EXPECT_EQ(c170[29], "0,04");
    EXPECT_EQ(Campos(Registros(l, "C100")[0])[25], "0,08");
    EXPECT_EQ(Registros(l, "C990"), std::vector<std::string>{"|C990|15|"});
    EXPECT_EQ(Registros(l, "D001"), std::vector<std::string>{"|D001|1|"});
    EXPECT_EQ(Registros(l, "D990"), std::vector<std::string>{"|D990|2|"});
    EXPECT_EQ(Campos(l.back()), (std::vector<std::string>{"9999", std::to_string(l.size())}));
    // The registers go with the file.
    EXPECT_EQ(sped.Bloco_0()->Registro0001()->Registro0140.Count(), 0);
    EXPECT_EQ(sped.Bloco_C()->RegistroC001()->RegistroC010.Count(), 0);
}

TEST_F(PisCofinsTeste, ArquivoSemMovimentoTrazSoAberturasEFechamentos) {
    TRegistro0000& r = *sped.Bloco_0()->Registro0000New();
    r.COD_VER = TBrioVersaoLeiaute::vlVersao201;
    r.CNPJ = "11222333000181";
    r.UF = "SP";
    r.COD_MUN = 3550308;
    sped.SaveFileTXT();
    int codigo = -1;
    EXPECT_EQ(Verificador(Final(), kTabela, codigo), "OK\n");
    const std::vector<std::string> l = Linhas(Final());
    for (const char* bloco : {"0", "A", "C", "D", "F", "M", "1"}) {
        EXPECT_EQ(Registros(l, std::string(bloco) + "001"), std::vector<std::string>{"|" + std::string(bloco) + "001|1|"});
        EXPECT_EQ(Registros(l, std::string(bloco) + "990"),
                  std::vector<std::string>{"|" + std::string(bloco) + "990|" + (bloco[0] == '0' ? "3" : "2") + "|"});
    }
    EXPECT_TRUE(erros.empty()) << erros.front();
}

TEST_F(PisCofinsTeste, RegistroSemPaiERecusado) {
    EXPECT_EQ(Mensagem([&] { sped.Bloco_0()->Registro0150New(); }),
              "O registro 0150 deve ser filho do registro 0140, e não existe nenhum 0140 pai!");
    EXPECT_EQ(Mensagem([&] { sped.Bloco_0()->Registro0200New(); }),
              "O registro 0200 deve ser filho do registro 0140, e não existe nenhum 0140 pai!");
    EXPECT_EQ(Mensagem([&] { sped.Bloco_C()->RegistroC181New(); }),
              "O registro C181 deve ser filho do registro C010, e não existe nenhum C010 pai!");
    sped.Bloco_C()->RegistroC010New();
    EXPECT_EQ(Mensagem([&] { sped.Bloco_C()->RegistroC170New(); }),
              "O registro C170 deve ser filho do registro C100, e não existe nenhum C100 pai!");
    // Block 9 before the start.
    EXPECT_EQ(Mensagem([&] { sped.WriteBloco_9(); }), "Métodos \"IniciaGeracao\" não foi executado");
}

TEST_F(PisCofinsTeste, FalhaAoGravarDeixaOArquivoAntigoInteiro) {
    rtl::WriteFileBytes(Final(), "arquivo antigo\r\n");
    Preenche();
    sped.IniciaGeracao();
    EXPECT_EQ(rtl::ReadFileBytes(Final()), "arquivo antigo\r\n") << "the old file stays until the new one is whole";
    // The temporary name taken by a folder: the first slice cannot be written.
    std::filesystem::create_directory(Final() + ".parcial");
    EXPECT_THROW(sped.WriteBloco_9(), rtl::Exception);
    EXPECT_EQ(rtl::ReadFileBytes(Final()), "arquivo antigo\r\n");
    EXPECT_EQ(sped.Bloco_0()->Registro0001()->Registro0140.Count(), 0);
    // A new file after the failure.
    std::filesystem::remove(Final() + ".parcial");
    Preenche();
    sped.SaveFileTXT();
    int codigo = -1;
    EXPECT_EQ(Verificador(Final(), kTabela, codigo), "OK\n");
}

// Documents of blocks A, C and F written ahead while the blocks are filled: the file is the one
// written with every document in memory, byte for byte (the counts of block 9 and the line totals
// with it), the check of a note reports in the same place, and the lists hold a few documents at a
// time instead of the month.
TEST_F(PisCofinsTeste, DocumentosEscritosAdianteSaemComoEmMemoria) {
    const int emMemoria = MesDeDocumentos(sped, 40, 4, 0);
    const std::string todos = rtl::ReadFileBytes(Final());
    const std::vector<std::string> errosTodos = erros;
    erros.clear();
    const int adiantados = MesDeDocumentos(sped, 40, 4, 7);
    EXPECT_EQ(rtl::ReadFileBytes(Final()), todos);
    EXPECT_EQ(erros, errosTodos);
    ASSERT_EQ(erros.size(), 2u);  // the note without its key, in each company
    EXPECT_EQ(emMemoria, 160);
    EXPECT_LE(adiantados, 8);
    int codigo = -1;
    EXPECT_EQ(Verificador(Final(), kTabela, codigo), "OK\n");
    const std::vector<std::string> l = Linhas(Final());
    EXPECT_EQ(Registros(l, "C100").size(), 80u);
    EXPECT_EQ(Registros(l, "F525").size(), 320u);
    EXPECT_NE(std::find(l.begin(), l.end(), "|9900|C170|320|"), l.end());
    EXPECT_NE(std::find(l.begin(), l.end(), "|9900|A170|320|"), l.end());
}

// A generation that fails once documents were written ahead leaves nothing: the older file whole,
// no partial file, the written-ahead file closed (it has no name in any folder), no records; the
// next one writes the whole file.
TEST_F(PisCofinsTeste, FalhaComDocumentosAdiantadosNaoDeixaNada) {
    rtl::WriteFileBytes(Final(), "arquivo antigo\r\n");
    const int descritores = Descritores();
    sped.Bloco_C()->SetLimiteAdiantamento(3);
    sped.IniciaGeracao();
    PreencheBloco0(sped);
    sped.WriteBloco_0();
    sped.WriteBloco_A();
    TBloco_C& bc = *sped.Bloco_C();
    bc.RegistroC001New()->IND_MOV = sped::TBrioIndMov::imComDados;
    bc.RegistroC010New()->CNPJ = "11222333000181";
    for (int d = 0; d < 30; ++d) {
        bc.RegistroC100New()->NUM_DOC = std::to_string(d + 1);
        bc.RegistroC170New()->NUM_ITEM = "1";
    }
    ASSERT_LT(bc.RegistroC001()->RegistroC010.Items(0)->RegistroC100.Count(), 30) << "written ahead";
    EXPECT_GT(Descritores(), descritores);
    // The host's filling fails here (a data-base error): it cancels the generation.
    sped.CancelaGeracao();
    EXPECT_EQ(Descritores(), descritores);
    EXPECT_EQ(rtl::ReadFileBytes(Final()), "arquivo antigo\r\n");
    EXPECT_FALSE(rtl::FileExists(Final() + ".parcial"));
    EXPECT_EQ(bc.RegistroC001()->RegistroC010.Count(), 0);
    MesDeDocumentos(sped, 5, 2, 3);
    const std::vector<std::string> l = Linhas(Final());
    EXPECT_EQ(Registros(l, "C100").size(), 10u) << "nothing of the failed generation";
    int codigo = -1;
    EXPECT_EQ(Verificador(Final(), kTabela, codigo), "OK\n");
}

// The child: a large EFD-Contribuições file written into QUENDOR_EPC_PASTA.
TEST(EPCInterrompidaFilho, Gera) {
    const char* pasta = std::getenv("QUENDOR_EPC_PASTA");
    if (!pasta) GTEST_SKIP() << "só no processo filho";
    TBrioSPEDPisCofins sped;
    sped.SetDT_INI(rtl::EncodeDate(2024, 1, 1));
    sped.SetDT_FIN(rtl::EncodeDate(2024, 1, 31));
    sped.SetPath(rtl::IncludeTrailingPathDelimiter(pasta));
    sped.SetArquivo("PISCOFINS.txt");
    sped.SetOnError([](const std::string&) {});
    sped.SetLinhasBuffer(5000);
    MesDeDocumentos(sped, 2500, 6, 1000);
}

// Killed at any point while its documents are written ahead (or at the rename), the file's name
// holds the older file and the temporary folder is left empty.
TEST_F(PisCofinsTeste, MortaEmQualquerPontoDeixaOAntigoOuONovo) {
    MortaEmQualquerPonto("EPCInterrompidaFilho.Gera", "QUENDOR_EPC_PASTA", Pasta(), Final());
}

TEST(PisCofinsCodigos, SituacoesDePisECofins) {
    struct Caso {
        int codigo;
        bool valido;
        std::string texto;
    };
    for (const Caso& c : std::vector<Caso>{{1, true, "01"}, {9, true, "09"}, {49, true, "49"}, {56, true, "56"},
                                           {67, true, "67"}, {75, true, "75"}, {98, true, "98"}, {99, true, "99"},
                                           {0, false, ""}, {10, false, ""}, {48, false, ""}, {57, false, ""},
                                           {68, false, ""}, {76, false, ""}}) {
        TBrioCstPis pis = TBrioCstPis::stpisNenhum;
        TBrioCstCofins cofins = TBrioCstCofins::stcofinsNenhum;
        EXPECT_EQ(CstPisDeCodigo(c.codigo, pis), c.valido) << c.codigo;
        EXPECT_EQ(CstCofinsDeCodigo(c.codigo, cofins), c.valido) << c.codigo;
        EXPECT_EQ(CstPisToStr(pis), c.texto) << c.codigo;
        EXPECT_EQ(CstCofinsToStr(cofins), c.texto) << c.codigo;
    }
}

}  // namespace
