// What the till keeps of a Z reduction, on an embedded data base built from
// db/ and the printer layer on a simulated ESC/ECF printer: the text file of
// the last reduction, the registro60m row and its registro60a totalisers, the
// day's stock, the EFD import; the till and printer lookups; the auxiliary
// module's staging procedures.
#include <gtest/gtest.h>

#include <memory>
#include <tuple>

#include "core/uDmAuxiliar.h"
#include "core/uDmProdutos.h"
#include "core/uDmQuendor.h"
#include "core/uLibrary.h"
#include "ecf/BrioECF.h"
#include "ecf/BrioECFEscECF.h"
#include "fuel/uDmPosto.h"
#include "paf/uDmBrio.h"
#include "paf/uFuncoesPAFECF.h"
#include "platform/ini/IniFiles.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/StrUtils.h"
#include "sim/EscECFSim.h"
#include "sim/PtyPeer.h"
#include "tests/ecf/EscECFTestSupport.h"
#include "tests/support/FbTestDb.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TempDir.h"

namespace {

// The simulated printer answers with this serial in register 15|4 and SetUp writes the same one,
// encoded, to the ini. Expected rows and hand-made inserts use it too, so the three places have to
// agree.
const char* const kSerial = "BE091010100011250431";

// Reduction 41 of the day 16/12/2026: two coupons at 18 % and 7 %, one item
// cancelled, one discount; a withdrawal and a supply.
const char* const kReducao41 =
    "41|16122026|16122026235910|3|100|120|X|15350|150|0|500|0|0|0|"
    "T|1800|10000|T|0700|4700|F1|0|300|N1|0|0|I1|0|50|";

// Every test gets its own data base, folder, simulated printer and data modules, so rows, files
// and counters start afresh each time. The tests go through the real modules and then read the
// tables directly, which shows what was stored and not just what was returned.
class ReducaoZ : public ::testing::Test {
protected:
    // The order matters: the application path moves to the temporary folder before the ini is
    // written, and the global connection is set before any data module is built. The printer's
    // registers are filled before the port is opened, since from then on the modules may talk to
    // it.
    void SetUp() override {
        pastaAntes = rtl::ApplicationPath();
        rtl::SetApplicationPath(pasta.Path());
        ConexaoGlobal = &base.Connection();
        IdEmpresa = 1;
        TipoEmissor = 0;
        dialogs->AcknowledgeMessages();
        impressora.SetRegistrador("15|0", escecftest::Identificacao("GENERICA"));
        impressora.SetRegistrador("15|4", std::string(kSerial) + "|");
        // Counter 41 here goes with the 41 in the key of register 17|41 and in the reduction's own
        // text. A test that wants another reduction has to change all of them together.
        impressora.SetRegistrador("1|4", "4|000041|");
        impressora.SetRegistrador("5|0", "01|T|1800|0|02|T|0700|0|");
        impressora.SetRegistrador("6|0", "F1|300|I1|50|");
        // The grand total comes from here, as the reduction text does not carry it: 123456789
        // hundredths is the 1234567,89 expected in registro60m.
        impressora.SetRegistrador("8|0", "16122026|0|000121|123456789|");
        impressora.SetRegistrador("12|0", "01|SANGRIA|02|SUPRIMENTO|");
        // Each entry is operation, count and amount in hundredths: one SANGRIA of 20,00 and one
        // SUPRIMENTO of 100,00, named by the same indexes in register 12|0. Their sum is the 120
        // that goes into OPNF.
        impressora.SetRegistrador("3|0", "01|1|2000|02|1|10000|");
        impressora.SetRegistrador("17|41", kReducao41);
        ecf::RegistraDriverEscECF();
        {
            // The inner block ends the ini object before the modules are built, so nothing still
            // holds the file when they read it.
            ini::TIniFile ini(paf::ArquivoArqVerifica());
            ini.WriteString("PAFECF", "Serial", CodificaTexto(kSerial, paf::ChaveArqVerifica));
            ini.WriteString("PAFECF", "GTECF", CodificaTexto("0", paf::ChaveArqVerifica));
            ini.WriteInteger("PAFECF", "Modelo", ecf::ecfEscECF);
            // The port is one end of a pseudo-terminal and the simulator answers on the other, so
            // the serial code runs without a device.
            ini.WriteString("PAFECF", "Porta", peer.SlavePath());
            ini.WriteString("PAFECF", "CAIXA", "001");
        }
        // Each module is published in its global pointer as soon as it exists, because the modules
        // built after it and the code under test may reach it through that pointer.
        brio = std::make_unique<paf::TDmBrio>();
        aux = std::make_unique<TDmAuxiliar>();
        DmAuxiliar = aux.get();
        q = std::make_unique<TDmQuendor>();
        DmQuendor = q.get();
        produtos = std::make_unique<TDmProdutos>();
        DmProdutos = produtos.get();
        // A failed ASSERT in SetUp skips the test body, but TearDown still runs. TearDown uses
        // brio without a check, so brio has to be created before the first ASSERT.
        ASSERT_TRUE(q->Dados_Empresa(1));
        q->CarregaDadosEmpresa();
        brio->BrioECF1->SetTimeOut(1);
        brio->BrioECF1->SetExibeMensagem(false);
        ASSERT_TRUE(q->PAFECF->AbrePortaSerial());
        brio->BrioECF1->SetIntervaloAposComando(0);
    }
    // Takes things down in the reverse order of SetUp. The printer is deactivated while its
    // component and the simulator are still alive, and each global pointer is cleared before its
    // object goes, so none is left dangling for the next test.
    void TearDown() override {
        brio->BrioECF1->Desativar();
        DmProdutos = nullptr;
        produtos.reset();
        DmQuendor = nullptr;
        q.reset();
        DmAuxiliar = nullptr;
        aux.reset();
        brio.reset();
        ConexaoGlobal = nullptr;
        rtl::SetApplicationPath(pastaAntes);
    }
    void Exec(const std::string& sql) { base.Connection().ExecuteDirect(sql); }
    // Gives the first column of the first row, trimmed. A query without rows gives "(nada)", which
    // cannot be mistaken for a blank field or for the "0" of a count.
    std::string Valor(const std::string& sql) {
        db::TSQLQuery c(ConexaoGlobal);
        c.SQL.Add(sql);
        c.Open();
        return c.IsEmpty() ? std::string("(nada)") : rtl::Trim(c.Fields(0).AsString());
    }
    std::vector<std::string> Linhas(const std::string& sql) { return testsupport::Rows(ConexaoGlobal, sql); }
    // Ordering by id gives the order in which the totalisers were inserted, which the tests check
    // along with the values. There is no filter by reduction, so the result is clear only while
    // the table holds a single one.
    std::vector<std::string> Totalizadores() {
        return Linhas("select aliquota_trib, totalizador from registro60a order by id");
    }

    // Members are destroyed in the reverse of this order. The simulator keeps a reference to peer
    // and the modules use the connection of base, so peer must stay above impressora, and base
    // above the modules.
    testsupport::TempDir pasta;
    std::string pastaAntes;
    testsupport::FbTestDb base;
    testsupport::DialogsScript dialogs;
    sim::TPtyPeer peer;
    sim::TEscECFSim impressora{peer};
    std::unique_ptr<paf::TDmBrio> brio;
    std::unique_ptr<TDmAuxiliar> aux;
    std::unique_ptr<TDmQuendor> q;
    std::unique_ptr<TDmProdutos> produtos;
};

TEST_F(ReducaoZ, GravaOTextoAReducaoESeusTotalizadores) {
    EXPECT_EQ(q->RetornaCOOInicialRegistro(kSerial, 41), "1");  // no reduction stored yet
    // The argument ends up in the automatica column: false stores N here, and true stores S in the
    // test that saves the same reduction twice.
    ASSERT_TRUE(q->GravaDadosUltimaReducaoZ(false));
    EXPECT_EQ(rtl::ReadFileBytes(pasta.File("DadosUltimaReducaoZ.ini")), brio->BrioECF1->DadosUltimaReducaoZ());
    // Amounts in the reduction text are in hundredths, so 15350 is read back as 153,5. Trailing
    // zeros are dropped and the decimal comma is kept, which is how the expected strings in these
    // tests are written.
    EXPECT_EQ(Linhas("select data_movimento, data_emissao, seriaecf, contador_reinicio, contador_reducao, "
                     "coo_inicial, coo_final, venda_bruta, grande_total, caixa, automatica, sincronizado "
                     "from registro60m"),
              (std::vector<std::string>{"16/12/2026 16/12/2026 23:59:10 " + std::string(kSerial) +
                                        " 3 41 100 120 153,5 1234567,89 001 N N"}));  // the first COO as the Z says
    // One row per rate, then the non-fiscal operations (receipts 120, non-taxed totalisers 3,5)
    // and the named totalisers, in order.
    EXPECT_EQ(Totalizadores(), (std::vector<std::string>{"1800 100", "0700 47", "OPNF 123,5", "CANC 5", "DESC 1,5",
                                                         "AT 0", "F 3", "N 0", "I 0,5"}));
    // Each of the nine totalisers has to carry its own MD5, not just the reduction row above them.
    EXPECT_EQ(Valor("select count(*) from registro60a where seriaecf = '" + std::string(kSerial) +
                    "' and contador_reducao = 41 and md5registro is not null"),
              "9");
    EXPECT_TRUE(q->VerificaMD5Registro(5, std::stoi(Valor("select id from registro60m")), 0));
    // The stored reduction ends at COO 120, so the next one starts at 120 + 1 = 121.
    EXPECT_EQ(q->RetornaCOOInicialRegistro(kSerial, 42), "121");
    EXPECT_EQ(q->RetornaCOOInicialRegistro("OUTRA0000000001", 42), "1");  // another printer's own
    // The counter is compared as a number: "000041", zero-filled as the printer sends it, finds
    // the 41 stored in the table.
    EXPECT_TRUE(q->VerificaReducaoZGravada("000041", kSerial));
    EXPECT_FALSE(q->VerificaReducaoZGravada("42", kSerial));
}

// A Z whose data do not give the day's first COO: it follows the printer's own previous Z,
// whatever the other tills' printers on the same data base have reached.
TEST_F(ReducaoZ, PrimeiroCOOSemODaImpressoraSegueSuaReducaoAnterior) {
    // Same text as kReducao41 except that the field after the 3, where the 100 stood, is empty.
    impressora.SetRegistrador("17|41", "41|16122026|16122026235910|3||120|X|15350|150|0|500|0|0|0|"
                                       "T|1800|10000|T|0700|4700|F1|0|300|N1|0|0|I1|0|50|");
    // Two earlier reductions, one per printer. This printer's ended at COO 99 and the other's at
    // 500, so a search that ignored the serial would give 501 instead of 100.
    for (const auto& [id, serie, crz, cooFinal, caixa] :
         {std::tuple{1, std::string(kSerial), 40, 99, "001"}, std::tuple{2, std::string("OUTRA0000000001"), 7, 500, "002"}})
        Exec("insert into registro60m (id, data_emissao, hora_emissao, data_movimento, seriaecf, contador_reinicio, "
             "contador_reducao, coo_inicial, coo_final, venda_bruta, caixa, idempresa) values (" + std::to_string(id) +
             ", '2026-12-15', '2026-12-15 23:00:00', '2026-12-15', '" + serie + "', 3, " + std::to_string(crz) +
             ", 1, " + std::to_string(cooFinal) + ", 1, '" + caixa + "', 1)");
    // Ids 1 and 2 were inserted by hand, without the generator. Moving it to 10 keeps the next
    // generated id from colliding with them.
    Exec("set generator REGISTRO60M_ID to 10");
    ASSERT_TRUE(q->GravaDadosUltimaReducaoZ(false));
    EXPECT_EQ(Valor("select coo_inicial || ' ' || coo_final from registro60m where contador_reducao = 41"), "100 120");
}

TEST_F(ReducaoZ, AMesmaReducaoDuasVezesFicaUmaSoAutomaticaNaSegunda) {
    ASSERT_TRUE(q->GravaDadosUltimaReducaoZ(false));
    ASSERT_TRUE(q->GravaDadosUltimaReducaoZ(true));
    // The second save replaces the first: one reduction row, its automatica now S, and nine
    // totalisers instead of eighteen.
    EXPECT_EQ(Valor("select count(*) from registro60m"), "1");
    EXPECT_EQ(Valor("select automatica from registro60m"), "S");
    EXPECT_EQ(Totalizadores().size(), 9u);
}

TEST_F(ReducaoZ, SemComprovantesNaoFiscaisOPNFSomaOsNaoTributados) {
    // Receipts that add up to nothing, and a Z text without non-fiscal totals: the
    // non-taxed totalisers (substitution 3, exempt 0,5) make the amount, and keep their rows.
    impressora.SetRegistrador("3|0", "01|0|0|02|0|0|");
    ASSERT_TRUE(q->GravaDadosUltimaReducaoZ(false));
    const auto t = Totalizadores();
    // The size is asserted before indexing. Positions 0 and 1 are the two rates, 2 is OPNF, 3 to 5
    // are CANC, DESC and AT, and 6 to 8 are F, N and I.
    ASSERT_EQ(t.size(), 9u);
    EXPECT_EQ(t[2], "OPNF 3,5");
    EXPECT_EQ(t[6], "F 3");
    EXPECT_EQ(t[8], "I 0,5");
}

TEST_F(ReducaoZ, ContadorQueFaltaNoTextoDaFalso) {
    // The X stands where the other texts have the 3 of contador_reinicio. A counter that is not a
    // number refuses the whole reduction, so no row is left behind.
    impressora.SetRegistrador("17|41", "41|16122026|16122026235910|X|100|120|X|0|0|0|0|0|0|0|");
    EXPECT_FALSE(q->GravaDadosUltimaReducaoZ(false));
    EXPECT_EQ(Valor("select count(*) from registro60m"), "0");
}

TEST_F(ReducaoZ, EstoqueDoDiaSoDosProdutosQueControlamEstoqueENaoSaoCombustivel) {
    // With estoque_dia at zero everywhere, any figure found afterwards was written by
    // AtualizaEstoquedoDia. A product it leaves out stays at 0.
    Exec("update estoque set quantidade = quantidade - 1, estoque_dia = 0");
    Exec("update produtos set controlar_estoque = 'N' where id = 4");
    // The date to record is not an argument: it is taken from these globals, and the last check
    // finds it in data_estoque.
    DataDocumentoECF = rtl::EncodeDate(2026, 12, 16);
    HoraDocumentoECF = rtl::EncodeTime(23, 59, 10, 0);
    q->AtualizaEstoquedoDia();
    // The water does not control its stock, but it is a component of the kit, which does.
    EXPECT_EQ(Linhas("select idproduto, estoque_dia from estoque where idproduto <= 4 order by idproduto"),
              (std::vector<std::string>{"1 0", "2 0", "3 47", "4 239"}));
    // Zeroed again, or the 239 of the first run would still be there and hide that the water is
    // now left out. Product 5 is the kit; once it stops controlling its stock, nothing brings
    // product 4 in.
    Exec("update estoque set estoque_dia = 0");
    Exec("update produtos set controlar_estoque = 'N' where id = 5");
    q->AtualizaEstoquedoDia();
    EXPECT_EQ(Linhas("select idproduto, estoque_dia from estoque where idproduto <= 4 order by idproduto"),
              (std::vector<std::string>{"1 0", "2 0", "3 47", "4 0"}));
    EXPECT_EQ(Valor("select data_estoque from dados_tecnicos"), "16/12/2026");
}

TEST_F(ReducaoZ, ImportaDoArquivoEFDSoAsReducoesDaImpressoraConectada) {
    // The C405 and C420 lines belong to the C400 printer above them. The first group has another
    // serial and is skipped whole; in the second, the C405 fields after the date are restart
    // counter, reduction counter, last COO, grand total and gross sales.
    const std::string arq = pasta.File("efd.txt");
    rtl::WriteFileBytes(arq,
                        "|0000|015|0|01122026|31122026|POSTO|\r\n"
                        "|C400|2D|OUTRA|SERIE0000000001|001|\r\n"
                        "|C405|15122026|2|40|99|1000,00|50,00|\r\n"
                        "|C420|01T1800|50,00|01||\r\n"
                        "|C400|2D|MODELO|" + std::string(kSerial) + "|001|\r\n"
                        "|C405|16122026|3|41|120|1234567,89|153,50|\r\n"
                        "|C420|01T1800|100,00|01||\r\n"
                        "|C420|F1|3,00|||\r\n");
    EXPECT_TRUE(q->GravaDadosReducaoArqSPED(arq));
    EXPECT_EQ(Linhas("select data_movimento, seriaecf, contador_reinicio, contador_reducao, coo_final, grande_total, "
                     "venda_bruta from registro60m"),
              (std::vector<std::string>{"16/12/2026 " + std::string(kSerial) + " 3 41 120 1234567,89 153,5"}));
    // The totaliser code is kept as the file writes it, 01T1800, unlike the plain 1800 stored when
    // the reduction is read from the printer.
    EXPECT_EQ(Totalizadores(), (std::vector<std::string>{"01T1800 100", "F1 3"}));
    // A file that does not exist counts as nothing to import and gives true; false is for a file
    // that was read and refused.
    EXPECT_TRUE(q->GravaDadosReducaoArqSPED(pasta.File("nao_existe.txt")));
    // The date 31132026 has month 13 and cannot be converted, so the import is refused.
    rtl::WriteFileBytes(arq, "|C400|2D|MODELO|" + std::string(kSerial) + "|001|\r\n|C405|31132026|3|42|1|1|1|\r\n");
    EXPECT_FALSE(q->GravaDadosReducaoArqSPED(arq));
}

// A file refused by a bad number in its middle stores nothing of it; the corrected file
// read next stores the reduction with all its totalisers, once.
TEST_F(ReducaoZ, ArquivoEFDComErroNoMeioNaoGuardaNadaEOCorrigidoCompleta) {
    const std::string arq = pasta.File("efd.txt");
    // Writes the same file each time with only the F1 amount changed. That line comes after a
    // valid reduction and a valid totaliser, so by the time the error is met there is already
    // something to undo.
    const auto arquivo = [&](const std::string& f1) {
        rtl::WriteFileBytes(arq, "|0000|015|0|01122026|31122026|POSTO|\r\n"
                                 "|C400|2D|MODELO|" + std::string(kSerial) + "|001|\r\n"
                                 "|C405|16122026|3|41|120|1234567,89|153,50|\r\n"
                                 "|C420|01T1800|100,00|01||\r\n"
                                 "|C420|F1|" + f1 + "|||\r\n"
                                 "|C420|I1|5,00|||\r\n");
    };
    arquivo("3,0X");
    EXPECT_FALSE(q->GravaDadosReducaoArqSPED(arq));
    EXPECT_EQ(Valor("select count(*) from registro60m"), "0");
    EXPECT_EQ(Valor("select count(*) from registro60a"), "0");
    // The refusal also has to close its transaction; one left open would take in whatever is
    // written next on this connection.
    EXPECT_FALSE(base.Connection().InTransaction());
    arquivo("3,00");
    EXPECT_TRUE(q->GravaDadosReducaoArqSPED(arq));
    EXPECT_EQ(Valor("select count(*) from registro60m"), "1");
    EXPECT_EQ(Totalizadores(), (std::vector<std::string>{"01T1800 100", "F1 3", "I1 5"}));
    // Importing the same file again succeeds and adds nothing: still three totalisers, not six.
    EXPECT_TRUE(q->GravaDadosReducaoArqSPED(arq));
    EXPECT_EQ(Totalizadores().size(), 3u);
    // No message appeared in the whole test, so the refused import reports itself only through its
    // return value.
    EXPECT_TRUE(dialogs->Texts().empty()) << testing::PrintToString(dialogs->Texts());
}

TEST_F(ReducaoZ, CampoDelimitado) {
    // Fields count from 1, and the leading delimiter makes the first one empty. In an EFD line the
    // record code is therefore field 2.
    EXPECT_EQ(TDmQuendor::RetornaCampoDelimitado("|C405|16122026|3|", "|", 1), "");
    EXPECT_EQ(TDmQuendor::RetornaCampoDelimitado("|C405|16122026|3|", "|", 2), "C405");
    EXPECT_EQ(TDmQuendor::RetornaCampoDelimitado("a;b;c", ";", 3), "c");  // the rest after the last delimiter
    // An index past the end gives the last field again and not an empty text, so a caller cannot
    // use the result to tell that a field is missing.
    EXPECT_EQ(TDmQuendor::RetornaCampoDelimitado("a;b;c", ";", 9), "c");
}

// ---------------------------------------------------------------- tills, printers and documents

TEST_F(ReducaoZ, DadosDaImpressoraDoCaixa) {
    paf::TFuncoesPAF& p = *q->PAFECF;
    ASSERT_TRUE(q->RetornaDadosImpressora("001"));
    EXPECT_EQ(p.pSerial, "NAOFISCAL0000001");
    EXPECT_EQ(p.pMarcaECF, "BRIO");
    EXPECT_EQ(p.pDataSP, "20260102");
    EXPECT_EQ(p.pHoraSP, "080000");
    // Without the installation date both stay blank, whatever the time holds.
    Exec("update dados_pdv set data_sb = null");
    ASSERT_TRUE(q->RetornaDadosImpressora("001"));
    // The blanks keep the width of the filled values, eight for the date and six for the time.
    EXPECT_EQ(p.pDataSP, "        ");
    EXPECT_EQ(p.pHoraSP, "      ");
    EXPECT_FALSE(q->RetornaDadosImpressora("999"));

    EXPECT_EQ(q->RetornaModeloECF("NAOFISCAL0000001"), "NAO FISCAL");
    p.pModeloECF = "MODELO CONFIGURADO";
    // The quotes are part of the serial being looked up. No printer has such a serial, so the
    // model set in pModeloECF comes back.
    EXPECT_EQ(q->RetornaModeloECF("x' or '1'='1"), "MODELO CONFIGURADO");

    q->GravaPDVNaoSincronizado();
    EXPECT_EQ(Valor("select sincronizado from dados_pdv"), "N");
}

TEST_F(ReducaoZ, SerialDoCupomPelaDataNotaManualEGrade) {
    paf::TFuncoesPAF& p = *q->PAFECF;
    p.gSerial = "CONFIGURADO";
    // Both orders have COO 55, on different days, so the number alone does not identify the coupon
    // and the date decides. The first order is cancelled, yet it still gives its serial.
    Exec("insert into pedido (id, idcliente, id_vendedor, id_classificacao, idempresa, coo, data_entrega, numserieecf, "
         "numero_doc, notamanual, cancelado) values (9001, 1, 1, 1, 1, 55, '2026-12-15 10:00:00', 'SERIE_A', '777', "
         "'S', 'S')");
    Exec("insert into pedido (id, idcliente, id_vendedor, id_classificacao, idempresa, coo, data_entrega, numserieecf, "
         "numero_doc, notamanual, cancelado) values (9002, 1, 1, 1, 1, 55, '2026-12-16 10:00:00', 'SERIE_B', '778', "
         "'S', 'N')");
    EXPECT_EQ(q->RetornaSerialECF(55, rtl::EncodeDate(2026, 12, 15)), "SERIE_A");
    EXPECT_EQ(q->RetornaSerialECF(55, rtl::EncodeDate(2026, 12, 16)), "SERIE_B");
    // With no coupon 55 on that day, the configured gSerial is returned.
    EXPECT_EQ(q->RetornaSerialECF(55, rtl::EncodeDate(2026, 12, 17)), "CONFIGURADO");
    EXPECT_FALSE(q->VerificaNotaManualEmitida("777"));  // only a cancelled order carries it
    EXPECT_TRUE(q->VerificaNotaManualEmitida("778"));
    EXPECT_FALSE(q->VerificaProdutoGrade(3, 1, 1));
    Exec("update produtos set id_cor = 1, id_tamanho = 2 where id = 3");
    EXPECT_TRUE(q->VerificaProdutoGrade(3, 1, 2));
}

TEST_F(ReducaoZ, ControleDeDocumentosDoPeriodoECaixa) {
    Exec("insert into controledocecf (id, coo, sigla, data, caixa, idempresa) values (1, 10, 'RV', '2026-12-15', '001', 1)");
    Exec("insert into controledocecf (id, coo, sigla, data, caixa, idempresa) values (2, 11, 'RZ', '2026-12-16', '002', 1)");
    // An empty till means all tills, and both end dates belong to the period.
    EXPECT_TRUE(q->Dados_DocECF(rtl::EncodeDate(2026, 12, 15), rtl::EncodeDate(2026, 12, 16), ""));
    EXPECT_EQ(q->CdsControleDoc.RecordCount(), 2);
    EXPECT_TRUE(q->Dados_DocECF(rtl::EncodeDate(2026, 12, 15), rtl::EncodeDate(2026, 12, 16), "002"));
    EXPECT_EQ(q->CdsControleDoc.RecordCount(), 1);
    EXPECT_FALSE(q->Dados_DocECF(rtl::EncodeDate(2026, 12, 17), rtl::EncodeDate(2026, 12, 17), ""));
    // The dates of the period count whole, whatever the time of the call.
    EXPECT_TRUE(q->Dados_DocECF(rtl::EncodeDateTime(2026, 12, 16, 18, 30, 0, 0),
                                rtl::EncodeDateTime(2026, 12, 16, 9, 0, 0, 0), ""));
    // The start, 18:30, is later than the end, 9:00, so comparing the times as well would have
    // found nothing.
    EXPECT_EQ(q->CdsControleDoc.RecordCount(), 1);
}

// Reductions by period and till, or by counter of the connected printer.
TEST_F(ReducaoZ, ReducoesDoPeriodoDoCaixaOuPeloContador) {
    const std::string serie = kSerial;
    // The three rows differ so that each filter picks out its own: counter 41 appears for two
    // printers, and till 001 on two days.
    Exec("insert into registro60m (id, idempresa, data_movimento, seriaecf, contador_reducao, caixa) values "
         "(1, 1, '2026-12-15', '" + serie + "', 40, '001')");
    Exec("insert into registro60m (id, idempresa, data_movimento, seriaecf, contador_reducao, caixa) values "
         "(2, 1, '2026-12-16', '" + serie + "', 41, '002')");
    Exec("insert into registro60m (id, idempresa, data_movimento, seriaecf, contador_reducao, caixa) values "
         "(3, 1, '2026-12-16', 'OUTRA', 41, '001')");
    EXPECT_TRUE(q->Dados_60M(rtl::EncodeDate(2026, 12, 15), rtl::EncodeDate(2026, 12, 16), "", 0));
    EXPECT_EQ(q->Cds60M.RecordCount(), 3);
    EXPECT_TRUE(q->Dados_60M(rtl::EncodeDate(2026, 12, 16), rtl::EncodeDate(2026, 12, 16), "001", 0));
    EXPECT_EQ(q->Cds60M.RecordCount(), 1);
    EXPECT_EQ(q->Cds60M.FieldByName("ID").AsInteger(), 3);
    // A counter other than zero replaces the period, so the dates may be 0. Row 3 also has counter
    // 41 but belongs to OUTRA, which leaves row 2, the connected printer's.
    EXPECT_TRUE(q->Dados_60M(0, 0, "", 41));
    EXPECT_EQ(q->Cds60M.RecordCount(), 1);
    EXPECT_EQ(q->Cds60M.FieldByName("ID").AsInteger(), 2);
    EXPECT_FALSE(q->Dados_60M(rtl::EncodeDate(2026, 12, 17), rtl::EncodeDate(2026, 12, 18), "", 0));
    // The row goes under the module's current till, gCaixa, so that it is found even if Dados_61
    // looks at that till alone.
    Exec("insert into registro61 (id, data_emissao, caixa, idempresa) values (1, '2026-12-16', '" +
         q->PAFECF->gCaixa + "', 1)");
    EXPECT_TRUE(q->Dados_61(rtl::EncodeDateTime(2026, 12, 16, 20, 0, 0, 0), rtl::EncodeDate(2026, 12, 16)));
}

// ---------------------------------------------------------------- staging procedures and manual notes

TEST_F(ReducaoZ, ProcedimentosDosRegistros60) {
    ASSERT_TRUE(q->GravaDadosUltimaReducaoZ(false));
    const rtl::TDateTime dia = rtl::EncodeDate(2026, 12, 16);
    ASSERT_TRUE(aux->AbreDadosRegistro60M(dia, dia));
    db::TClientDataSet& m = aux->CdsRegistros;
    EXPECT_EQ(m.FieldByName("NUMSERIE").AsString(), kSerial);
    EXPECT_EQ(m.FieldByName("NUMORDEM").AsInteger(), 1);
    EXPECT_EQ(m.FieldByName("MODELODOC").AsString(), "2D");
    EXPECT_EQ(m.FieldByName("COOFINAL").AsInteger(), 120);
    EXPECT_EQ(m.FieldByName("CRZ").AsInteger(), 41);
    EXPECT_DOUBLE_EQ(m.FieldByName("VENDABRUTA").AsFloat(), 153.5);
    // The key of the reduction opened in CdsRegistros leads to its totalisers, which go to another
    // data set, so both can be read side by side.
    ASSERT_TRUE(aux->AbreDadosRegistro60A(m.FieldByName("CD_REGISTRO60M").AsInteger()));
    EXPECT_EQ(aux->CdsRegAuxiliar.RecordCount(), 9);
    EXPECT_EQ(aux->CdsRegAuxiliar.FieldByName("STALIQUOTA").AsString(), "1800");
    EXPECT_FALSE(aux->AbreDadosRegistro60M(dia + 1, dia + 1));

    // The day's items sold by the printer: per product and taxation, and one by one.
    Exec("insert into pedido (id, idcliente, id_vendedor, id_classificacao, idempresa, coo, data_entrega, numserieecf, "
         "cancelado) values (9001, 1, 1, 1, 1, 101, '2026-12-16 10:00:00', '" + std::string(kSerial) + "', 'N')");
    // One item at 18 %, one with CST 060 and no rate, and one cancelled. The cancelled one must
    // not appear in any of the lists below.
    Exec("insert into pedido_itens (id, idpedido, idproduto, num_item, quantidade, valor_total, base_icms, aliq_icms, "
         "valor_icms, cst, cancelado) values (1, 9001, 3, 1, 2, 59.8, 59.8, 18, 10.76, '000', 'N')");
    Exec("insert into pedido_itens (id, idpedido, idproduto, num_item, quantidade, valor_total, base_icms, aliq_icms, "
         "valor_icms, cst, cancelado) values (2, 9001, 1, 2, 10, 57.9, 0, 0, 0, '060', 'N')");
    Exec("insert into pedido_itens (id, idpedido, idproduto, num_item, quantidade, valor_total, cst, cancelado) "
         "values (3, 9001, 4, 3, 1, 2.5, '000', 'S')");
    ASSERT_TRUE(aux->AbreDadosRegistro60D(dia));
    EXPECT_EQ(aux->CdsRegAuxiliar1.RecordCount(), 2);
    // The 60D, 60I and 60R calls all fill CdsRegAuxiliar1, so each result has to be read before
    // the next call replaces it.
    ASSERT_TRUE(aux->AbreDadosRegistro60I(dia));
    std::vector<std::string> itens;
    for (db::TClientDataSet& i = aux->CdsRegAuxiliar1; !i.Eof(); i.Next())
        itens.push_back(i.FieldByName("CUPOM").AsString() + "/" + i.FieldByName("ITEM").AsString() + " " +
                        i.FieldByName("STALIQUOTA").AsString());
    // The rate of 18 becomes 1800, in hundredths of a per cent, and CST 060 becomes F.
    EXPECT_EQ(itens, (std::vector<std::string>{"101/1 1800", "101/2 F"}));
    // The period runs from 1 December (16 - 15) to 30 December (16 + 14), and the month comes out
    // as 122026.
    ASSERT_TRUE(aux->AbreDadosRegistro60R(dia - 15, dia + 14, kSerial));
    EXPECT_EQ(aux->CdsRegAuxiliar1.FieldByName("MESANO").AsString(), "122026");
    EXPECT_FALSE(aux->AbreDadosRegistro60R(dia, dia, "OUTRA"));
}

TEST_F(ReducaoZ, NotasManuaisNoModuloEParaOsRegistros) {
    q->PAFECF->gCaixa = "001";
    // The result is not checked because the period may well be empty; the call is there to open
    // CdsReg61, which has to be open before Append.
    q->Dados_61(rtl::EncodeDate(2026, 12, 1), rtl::EncodeDate(2026, 12, 31));
    q->CdsReg61.Append();
    // The new record already has its series and model filled in, so the test sets neither.
    EXPECT_EQ(q->CdsReg61.FieldByName("SERIE").AsString(), "D");
    EXPECT_EQ(q->CdsReg61.FieldByName("MODELO").AsString(), "02");
    q->CdsReg61.FieldByName("DATA_EMISSAO").SetAsDateTime(rtl::EncodeDate(2026, 12, 16));
    q->CdsReg61.FieldByName("NUM_ORDEM").SetAsString("000123");
    q->CdsReg61.FieldByName("IDPRODUTO").SetAsInteger(3);
    q->CdsReg61.FieldByName("ID_CLIENTE").SetAsInteger(1);
    q->CdsReg61.FieldByName("QUANTIDADE").SetAsFloat(1);
    q->CdsReg61.FieldByName("VALOR").SetAsFloat(29.9);
    q->CdsReg61.FieldByName("TOTAL").SetAsFloat(29.9);
    q->CdsReg61.FieldByName("ALIQ_ICMS").SetAsFloat(18);
    ASSERT_TRUE(GravaDataSet(q->CdsReg61));
    // Reading the period again shows that the note reached the data base and not just the data set
    // in memory.
    EXPECT_TRUE(q->Dados_61(rtl::EncodeDate(2026, 12, 16), rtl::EncodeDate(2026, 12, 16)));
    const rtl::TDateTime dia = rtl::EncodeDate(2026, 12, 16);
    ASSERT_TRUE(aux->AbreDadosRegistro61(dia, dia));
    // The order number was typed as the text 000123 and comes out as the number 123.
    EXPECT_EQ(aux->CdsRegistros.FieldByName("NUMORDEMINICIAL").AsInteger(), 123);
    EXPECT_DOUBLE_EQ(aux->CdsRegistros.FieldByName("VALOR").AsFloat(), 29.9);
    EXPECT_TRUE(aux->AbreDadosReg61R4(dia, dia));
    EXPECT_TRUE(aux->AbreDadosReg61R5(dia, dia));
    // Only the first two characters are compared, so padding or a longer unit name does not
    // matter.
    EXPECT_EQ(aux->CdsGeral.FieldByName("UNIDADE").AsString().substr(0, 2), "UN");
    EXPECT_FALSE(aux->AbreDadosRegistro50(dia, dia));
    EXPECT_FALSE(aux->AbreDadosRegistro54(dia, dia));
}

TEST_F(ReducaoZ, IdDoRegistroA2EErroMostrado) {
    Exec("insert into paf_registro_a2 (id, data_movimento, descricao, cod_tipo, valor) values (7, '2026-12-16', "
         "'DINHEIRO', 1, 10)");
    // Date, description and type all have to match: the same row asked for with type 2 gives 0.
    EXPECT_EQ(aux->RetornaIDA2Movimento(rtl::EncodeDate(2026, 12, 16), "DINHEIRO", 1), 7);
    EXPECT_EQ(aux->RetornaIDA2Movimento(rtl::EncodeDate(2026, 12, 16), "DINHEIRO", 2), 0);
    EXPECT_EQ(aux->RetornaIDA2Movimento(rtl::EncodeDate(2026, 12, 16), "x' or '1'='1", 1), 0);
    // Without its table the query fails. The function then shows one message and returns 0, the
    // same value as for a row not found, so only the message tells the two apart.
    Exec("drop table paf_registro_a2");
    // Clearing first drops the calls recorded so far, so the count of 1 below belongs to this
    // failure alone. The automatic answer is then set again for the message to come.
    dialogs->Clear();
    dialogs->AcknowledgeMessages();
    EXPECT_EQ(aux->RetornaIDA2Movimento(rtl::EncodeDate(2026, 12, 16), "DINHEIRO", 1), 0);
    EXPECT_EQ(dialogs->Calls().size(), 1u);
    EXPECT_EQ(aux->CdsListaEstoque.FieldCount(), 3);
}

}  // namespace
