// The till's printer layer over the non-fiscal stand-in printer on a
// pseudo-terminal and an embedded data base: coupons, cash documents and the
// document-control rows, the settings file, the PAF-ECF check, the last-Z
// text, the scale, the management reports and their NFC-e twins.
#include "paf/uFuncoesPAFECF.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <chrono>

#include <QApplication>
#include <QWidget>
#include <thread>

#include "core/uLibrary.h"
#include "ecf/BrioECF.h"
#include "ecf/BrioECFEscECF.h"
#include "paf/CharPrinter.h"
#include "paf/uDmBrio.h"
#include "platform/db/DBClient.h"
#include "platform/ini/IniFiles.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/StrUtils.h"
#include "sim/BalancaSim.h"
#include "sim/EscECFSim.h"
#include "sim/PtyPeer.h"
#include "tests/paf/FuncoesPAFTeste.h"
#include "tests/ecf/EscECFTestSupport.h"
#include "tests/support/FbTestDb.h"
#include "tests/support/QtApp.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TempDir.h"
#include "tests/support/TextoImpresso.h"

namespace {

using paftest::ControleDoc;
using paftest::EmOrdem;
using paftest::FuncoesPAF;
using paftest::Linha;
using paf::TFuncoesPAF;
using testsupport::ComoTexto;

TEST_F(FuncoesPAF, CupomAnonimoEIdentificadoComItemSubtotalPagamentoEFechamento) {
    AtivaImpressora();
    dm.BrioECF1->ProgramaAliquota(18, 'T');
    std::string fpg = "DINHEIRO";
    dm.BrioECF1->ProgramaFormaPagamento(fpg);
    // Reading the paper also empties it, so this call throws away what programming the rate and
    // the payment form printed. Without it the searches in the next slip would run over older
    // text.
    Impresso();

    // The blanks around the number are deliberate: the test for an anonymous buyer has to hold for
    // a document that was not trimmed by the caller.
    ClienteCupom.CPF = " 11111111111 ";
    ClienteCupom.Cliente = "NINGUEM";
    ASSERT_TRUE(paf.AbreCupomFiscal());
    const std::string anonimo = Impresso();
    EXPECT_EQ(anonimo.find("NINGUEM"), std::string::npos) << anonimo;
    EXPECT_EQ(anonimo.find("11111111111"), std::string::npos) << anonimo;
    ASSERT_TRUE(paf.CancelaCupomECF());
    Impresso();

    // The buyer is a shared record, not an argument of the opening call. It is built anew so that
    // no field of the cancelled coupon's buyer stays in the second one.
    ClienteCupom = TClienteCupom{};
    ClienteCupom.CPF = "52998224725";
    ClienteCupom.Cliente = "MARIA DA SILVA";
    ClienteCupom.Endereco = "RUA A";
    ClienteCupom.Numero = "10";
    ClienteCupom.Bairro = "CENTRO";
    ASSERT_TRUE(paf.AbreCupomFiscal());
    ASSERT_TRUE(paf.ImprimeItemECF("UN", "7891234567895", "PARAFUSO", "18", "", "D", 2, 30.0, 0));
    ASSERT_TRUE(paf.IniciaFechamentoCupom("D", "-6.00"));
    // The index of the payment form is asked from the printer by description, because the printer
    // assigns it. The result is used without a null check, so the form has to be programmed
    // beforehand, as is done at the top of the test.
    ASSERT_TRUE(paf.RegistraFormaPagtoCupom(dm.BrioECF1->AchaFPGDescricao("DINHEIRO")->Indice, 60));
    ASSERT_TRUE(paf.TerminaFechamentoCupom("OBRIGADO PELA PREFERENCIA"));
    const std::string cupom = Impresso();
    // The pieces are listed in the order of the slip: buyer data first, then item, discount,
    // payment and message. The address joins street, number and district, and the discount given
    // as "-6.00" with a point comes out as "-6,00" with a comma.
    EXPECT_TRUE(EmOrdem(cupom, {"CPF/CNPJ consumidor: 52998224725", "Nome: MARIA DA SILVA",
                                "Endereco: RUA A,10-CENTRO", "PARAFUSO", "Desconto   R$", "-6,00", "DINHEIRO",
                                "60,00", "OBRIGADO PELA PREFERENCIA", "N A O   E   C U P O M"}));
    EXPECT_FALSE(paf.VerificaCupomAberto());
}


// The withdrawal is recorded under its own printer time (read after it, less one second), not
// the time of the document before it (10:00:00 here) nor of none at all.
TEST_F(FuncoesPAF, SangriaRegistraCNUmSegundoAntesDaHoraDaImpressoraDepoisDela) {
    AtivaImpressora();
    // The date part stays apart from the clock, since the test later expects the date of the
    // document to equal the bare day, without the 14:30:05 in it.
    const rtl::TDateTime hoje = rtl::Date(), relogio = hoje + rtl::EncodeTime(14, 30, 5, 0);
    rtl::SetClock([relogio] { return relogio; });
    const bool ok = paf.EfetuaSangria("12,35");
    // The real clock is put back before the assertion. ASSERT_TRUE leaves the test at once when it
    // fails, and a clock still fixed at 14:30:05 would then leak into the tests that run after it.
    rtl::SetClock({});
    ASSERT_TRUE(ok);
    const std::string slip = Impresso();
    EXPECT_TRUE(EmOrdem(slip, {"SANGRIA", "12,35"})) << slip;
    std::vector<Linha> linhas = Linhas();
    ASSERT_EQ(linhas.size(), 1u);
    EXPECT_EQ(linhas[0].sigla, "CN");
    EXPECT_EQ(linhas[0].hora, "14:30:04");
    EXPECT_DOUBLE_EQ(DataDocumentoECF, hoje);
    // The stored document number has to be that of the withdrawal slip itself, so it is compared
    // with the number the printer gives once the slip is out.
    EXPECT_EQ(linhas[0].coo, rtl::StrToInt(dm.BrioECF1->NumCupom()));

    // Amounts are accepted with either decimal mark: the withdrawal above came as "12,35" and this
    // supply comes as "5.50". Both are printed with a comma.
    ASSERT_TRUE(paf.EfetuaSuprimento("5.50"));
    EXPECT_TRUE(EmOrdem(Impresso(), {"SUPRIMENTO", "5,50"}));

    // The time stored depends on the second argument. Kind 1 takes two seconds off (10:00:00 gives
    // 09:59:58), kind 0 takes one off, and kind 5 stores the time as it is. Midnight less one
    // second wraps to 23:59:59 instead of going negative.
    struct {
        rtl::TDateTime antes;
        int tipo;
        const char* gravada;
    } casos[] = {{rtl::EncodeTime(10, 0, 0, 0), 1, "09:59:58"},
                 {rtl::EncodeTime(0, 0, 0, 0), 0, "23:59:59"},
                 {rtl::EncodeTime(8, 0, 1, 0), 1, "07:59:59"},
                 {rtl::EncodeTime(12, 30, 0, 0), 5, "12:30:00"}};
    for (const auto& c : casos) {
        // The time is set again in each round because the recording call works from this shared
        // variable, and a value left by the round before would shift the expected result.
        HoraDocumentoECF = c.antes;
        ASSERT_TRUE(paf.GravaDadosDocECF("RG", c.tipo));
        EXPECT_EQ(Linhas().back().hora, c.gravada) << c.tipo;
    }
}

TEST_F(FuncoesPAF, SangriaInvalidaNaoImprimeNemGrava) {
    AtivaImpressora();
    // Two sorts of refusal are covered. "abc" and the empty text are not numbers; "0", "-5" and
    // "0,001" are numbers, but none of them amounts to a whole cent. Nothing may be printed or
    // recorded for either sort.
    for (const char* valor : {"abc", "0", "-5", "0,001", ""}) {
        dialogs->Clear();
        dialogs->AcknowledgeMessages();
        EXPECT_FALSE(paf.EfetuaSangria(valor)) << valor;
        EXPECT_FALSE(paf.EfetuaSuprimento(valor)) << valor;
        EXPECT_EQ(Impresso(), "") << valor;
        const bool texto = std::string(valor) == "abc" || std::string(valor).empty();
        // Text that is no number ends in a message, one from each of the two calls, hence the
        // pair. A number too small to be an amount is refused in silence, so the caller gets only
        // the false result.
        const std::vector<std::string> esperadas =
            texto ? std::vector<std::string>{"Falha de comunicação com ECF!", "Falha de comunicação com ECF!"}
                  : std::vector<std::string>{};
        EXPECT_EQ(dialogs->Texts(), esperadas) << valor;
    }
    EXPECT_TRUE(Linhas().empty());
}

// ---------------------------------------------------------------- ArqVerifica.ini

TEST_F(FuncoesPAF, ArquivoDeConfiguracaoIdaEVolta) {
    // Values unlike the defaults are chosen, so that a field the save or the read skips shows up.
    // The number of decimals has no check of its own: 3 is seen through the format "0.000" and the
    // mask.
    paf.gPortaECF = "/dev/ttyS0";
    paf.gDINHEIRO = "01";
    paf.gTEF = true;
    paf.gDecimais = 3;
    paf.gIndiceGerencial = 4;
    paf.gValorSangria = 500.5;
    paf.gNumDigito = 6;
    paf.gImpressoraNFCe = "recibo";
    paf.GravaArqINI("BE09 ÇÃO 1", "1234,56", "md5", 99);
    // The raw bytes are searched because reading through the class would decode them. Serial
    // number and grand total must not stand in the file as plain text.
    const std::string bruto = rtl::ReadFileBytes(paf::ArquivoArqVerifica());
    EXPECT_EQ(bruto.find("BE09"), std::string::npos);
    EXPECT_EQ(bruto.find("1234"), std::string::npos);

    // A second object does the reading, so that what it holds can only have come from the file and
    // not from the fields just set in the first one.
    TFuncoesPAF lido;
    lido.LeArquivoINI();
    EXPECT_EQ(lido.gSerial, "BE09 ÇÃO 1");
    EXPECT_EQ(lido.gGT, "1234,56");
    EXPECT_EQ(lido.gModeloECF, ecf::ecfNaoFiscal);
    EXPECT_EQ(lido.gPortaECF, "/dev/ttyS0");
    EXPECT_EQ(lido.gDINHEIRO, "01");
    EXPECT_TRUE(lido.gTEF);
    EXPECT_EQ(lido.gIndiceGerencial, 4);
    EXPECT_DOUBLE_EQ(lido.gValorSangria, 500.5);
    EXPECT_EQ(lido.gNumDigito, 6);
    EXPECT_EQ(lido.gImpressoraNFCe, "recibo");
    // Reading the settings has an effect outside the object: the port of the shared receipt
    // printer is set from the same entry.
    EXPECT_EQ(paf::Printer().Porta, "recibo");
    EXPECT_EQ(lido.gFormatoDec, "0.000");
    EXPECT_EQ(lido.gMascaraDec, "###,###,###,###0.000");

    // Unreadable numbers and flags take their defaults.
    GravaINI("PAFECF", "BaudRate", "rápido");
    GravaINI("PAFECF", "HardFlowECF", "talvez");
    GravaINI("GERAL", "ABAST_CUPOM", "dois");
    GravaINI("GERAL", "VALOR_SANGRIA", "muito");
    GravaINI("TEF", "VIAS", "");
    // The same object reads again on purpose. It still holds 500.5 as the withdrawal limit, and
    // the unreadable "muito" must turn that into 0 rather than leave the old value standing.
    lido.LeArquivoINI();
    EXPECT_EQ(lido.gBaudRateECF, 9600);
    EXPECT_TRUE(lido.gHardFlowECF);
    EXPECT_EQ(lido.gAbastCupom, 2);
    EXPECT_DOUBLE_EQ(lido.gValorSangria, 0);
    EXPECT_TRUE(lido.sTEFViaUnica);
}

// A name looked for in any letter case: the spelling found before is given
// again only while a file still has it, and the exact name always comes first.
TEST(NomeSemCaixa, SegueOArquivoQueEstaNaPasta) {
    testsupport::TempDir pasta;
    // The path is joined directly to file names below, so it has to end in a separator. The steps
    // also need a file system that tells upper from lower case, because two spellings of one name
    // stand side by side at the end.
    const std::string p = pasta.Path();
    EXPECT_EQ(paf::NomeSemCaixa(p, "ArqVerifica.INI"), p + "ArqVerifica.INI");  // none there
    pasta.Write("ArqVerifica.ini", "a");
    EXPECT_EQ(paf::NomeSemCaixa(p, "ArqVerifica.INI"), p + "ArqVerifica.ini");
    // The second call with nothing changed goes over the remembered spelling, which must give the
    // same answer as the search did.
    EXPECT_EQ(paf::NomeSemCaixa(p, "ArqVerifica.INI"), p + "ArqVerifica.ini");
    ASSERT_TRUE(rtl::RenameFile(p + "ArqVerifica.ini", p + "ARQVERIFICA.INI"));
    // The remembered spelling "ArqVerifica.ini" is no longer on disk after the renaming, so it has
    // to be dropped and the folder searched again.
    EXPECT_EQ(paf::NomeSemCaixa(p, "ArqVerifica.INI"), p + "ARQVERIFICA.INI");
    ASSERT_TRUE(rtl::DeleteFile(p + "ARQVERIFICA.INI"));
    // With no file left, the answer is the name as it was asked for, not the last spelling found.
    // A caller that creates the file thus creates it under the asked name.
    EXPECT_EQ(paf::NomeSemCaixa(p, "ArqVerifica.INI"), p + "ArqVerifica.INI");
    pasta.Write("arqverifica.ini", "b");
    EXPECT_EQ(paf::NomeSemCaixa(p, "ArqVerifica.INI"), p + "arqverifica.ini");
    pasta.Write("ArqVerifica.INI", "c");
    // Both "arqverifica.ini" and "ArqVerifica.INI" exist now. The first was the answer a moment
    // ago, yet the exact name wins over it.
    EXPECT_EQ(paf::NomeSemCaixa(p, "ArqVerifica.INI"), p + "ArqVerifica.INI");
}

// The file kept in memory between saves never hides a change made to it on
// disk: by another writer (a new file in its place), in place keeping its size,
// or taken away.
TEST_F(FuncoesPAF, ArquivoMudadoPorOutroEntreGravacoes) {
    std::string arquivo;
    // Each call opens the file anew, so it sees what is on disk and not what the settings object
    // remembers. The default "?" marks a key that is not there. The path is captured by reference,
    // because it gets its value only after the first save.
    auto le = [&](const char* secao, const char* chave) {
        ini::TMemIniFile ini(arquivo);
        return ini.ReadString(secao, chave, "?");
    };
    // The pause lets the file's time stamp grow old enough to be trusted. A save that comes right
    // after a write has to read the file again, and that would keep the path with the remembered
    // contents from being tried.
    auto espera = [] { std::this_thread::sleep_for(std::chrono::milliseconds(150)); };
    paf.gPortaECF = "/dev/ttyS0";
    paf.GravaArqINI("SERIE", "1,00", "", 0, true);
    arquivo = paf::ArquivoArqVerifica();
    espera();
    paf.GravaArqINI("SERIE", "1,00", "", 0, true);  // read again: the file was new
    paf.GravaArqINI("SERIE", "1,00", "", 0, true);  // nothing changed: nothing written
    // Another writer puts a new file in place.
    GravaINI("EXTRA", "NOTA", "um");
    GravaINI("PAFECF", "Porta", "/dev/outra");
    espera();
    paf.GravaArqINI("SERIE", "1,00", "", 0, true);
    // A save merges with what it finds. The foreign key NOTA survives, while the port, which
    // belongs to the settings object, goes back from "/dev/outra" to its own value.
    EXPECT_EQ(le("EXTRA", "NOTA"), "um");
    EXPECT_EQ(le("PAFECF", "Porta"), "/dev/ttyS0");
    espera();
    // This save has nothing to write. It brings the remembered contents level with the file, so
    // that the next step starts from a copy that is believed to be current.
    paf.GravaArqINI("SERIE", "1,00", "", 0, true);
    // The same file changed in place, its size kept.
    {
        std::string bytes = rtl::ReadFileBytes(arquivo);
        const size_t at = bytes.find("NOTA=um");
        ASSERT_NE(at, std::string::npos);
        // Seven bytes replace seven bytes, so the size of the file cannot give the change away.
        bytes.replace(at, 7, "NOTA=uu");
        // Mode "r+b" opens the existing file without cutting it or putting a new one in its place.
        // The change then differs from the one above, where the file itself was exchanged.
        std::FILE* f = std::fopen(arquivo.c_str(), "r+b");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    // A new port forces a real write. Had the save started from its remembered copy, it would have
    // put "um" back over the "uu" that is on disk.
    paf.gPortaECF = "/dev/ttyS1";
    paf.GravaArqINI("SERIE", "1,00", "", 0, true);
    EXPECT_EQ(le("EXTRA", "NOTA"), "uu");
    EXPECT_EQ(le("PAFECF", "Porta"), "/dev/ttyS1");
    // Only the grand total moved: with gtEspera the file stays as it is.
    espera();
    paf.GravaArqINI("SERIE", "1,00", "", 0, true);
    const std::string antes = rtl::ReadFileBytes(arquivo);
    paf.GravaArqINI("SERIE", "2,00", "", 0, true);
    // The last argument of the save is true in these calls. A grand total that goes from 1,00 to
    // 2,00 is then no reason to write, and the bytes have to be the same as before.
    EXPECT_EQ(rtl::ReadFileBytes(arquivo), antes);
    // Taken away: made again whole.
    rtl::DeleteFile(arquivo);
    paf.GravaArqINI("SERIE", "3,00", "", 0, true);
    arquivo = paf::ArquivoArqVerifica();
    EXPECT_EQ(le("PAFECF", "Porta"), "/dev/ttyS1");
    // The foreign key is gone for good, which shows that the file was rebuilt from the fields of
    // the object and not from the remembered contents of the deleted file.
    EXPECT_EQ(le("EXTRA", "NOTA"), "?");
    TFuncoesPAF lido;
    lido.LeArquivoINI();
    EXPECT_EQ(lido.gSerial, "SERIE");
    // Creating the file writes the grand total too, although a changed total alone did not cause a
    // write a few steps earlier.
    EXPECT_EQ(lido.gGT, "3,00");
}

// Saved again with every value as the file already holds it, the file is left as it is; any value
// changed since, however little, reaches it.
TEST_F(FuncoesPAF, ValorMudadoDepoisDeGravacaoSemMudanca) {
    paf.gValorSangria = 10;
    paf.GravaArqINI("SERIE", "1,00", "", 0, true);
    const std::string arquivo = paf::ArquivoArqVerifica();
    std::this_thread::sleep_for(std::chrono::milliseconds(150));  // the file's stamp to be trusted
    paf.GravaArqINI("SERIE", "1,00", "", 0, true);
    // One row is one field changed between two saves, with the key that must show it. The changes
    // pile up over the loop, since no field is set back, so each row has to touch a field that the
    // rows before left alone.
    struct Caso {
        const char* nome;
        std::function<void()> muda;
        const char* secao;
        const char* chave;
        std::string esperado;
    };
    // The withdrawal row moves from 10 to 10.000001, so a comparison rounded to cents would miss
    // it. Its expected text is made by the same number conversion instead of being typed, so that
    // it follows the decimal mark in use. The flag is stored as "1".
    const Caso casos[] = {
        {"porta", [&] { paf.gPortaECF = "/dev/ttyS9"; }, "PAFECF", "Porta", "/dev/ttyS9"},
        {"sangria", [&] { paf.gValorSangria = 10.000001; }, "GERAL", "VALOR_SANGRIA", rtl::FloatToStr(10.000001)},
        {"TEF", [&] { paf.gTEF = true; }, "TEF", "TEF", "1"},
        {"decimais", [&] { paf.gDecimais = 3; }, "GERAL", "DECIMAIS", "3"},
        {"caixa", [&] { paf.gCaixa = "002"; }, "PAFECF", "CAIXA", "002"},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nome);
        const std::string antes = rtl::ReadFileBytes(arquivo);
        paf.GravaArqINI("SERIE", "1,00", "", 0, true);  // nothing changed: nothing written
        EXPECT_EQ(rtl::ReadFileBytes(arquivo), antes);
        k.muda();
        paf.GravaArqINI("SERIE", "1,00", "", 0, true);
        ini::TMemIniFile ini(arquivo);
        EXPECT_EQ(ini.ReadString(k.secao, k.chave, "?"), k.esperado);
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        // The next round has to begin with the object and the file in agreement and the stamp
        // already old. Only from that state does the round show that a single changed field is
        // still noticed.
        paf.GravaArqINI("SERIE", "1,00", "", 0, true);  // found again as the file has it
    }
}

TEST_F(FuncoesPAF, DecimaisDaoFormatoEMascara) {
    // The format has as many zeros after the point as the setting says, so "3" gives "0.000". The
    // mask is known for 2 to 5 decimals only: with 6 the format still grows, but the mask keeps
    // what it had. Text that is no number counts as 2.
    struct {
        const char* decimais;
        const char* formato;
        const char* mascara;
    } casos[] = {{"2", "0.00", "###,###,###,##0.00"},
                 {"3", "0.000", "###,###,###,###0.000"},
                 {"4", "0.0000", "###,###,###,####0.0000"},
                 {"5", "0.00000", "###,###,###,#####0.00000"},
                 {"6", "0.000000", "antes"},
                 {"x", "0.00", "###,###,###,##0.00"}};
    for (const auto& c : casos) {
        GravaINI("GERAL", "DECIMAIS", c.decimais);
        TFuncoesPAF p;
        // The mask gets a marker before the reading, so that the row for 6 decimals can tell a
        // mask left alone from one that was set to something.
        p.gMascaraDec = "antes";
        p.LeArquivoINI();
        EXPECT_EQ(p.gFormatoDec, c.formato) << c.decimais;
        EXPECT_EQ(p.gMascaraDec, c.mascara) << c.decimais;
    }
}

TEST_F(FuncoesPAF, SemArquivoOsDadosDaImpressoraVemDoBanco) {
    TFuncoesPAF p;
    // The serial number is preset so that the reading has something to clear. Without a file the
    // old value must not stay, and the grand total becomes the text "0".
    p.gSerial = "X";
    p.LeArquivoINI();
    EXPECT_EQ(p.gSerial, "");
    EXPECT_EQ(p.gGT, "0");
    EXPECT_TRUE(p.gDAVPV);
    EXPECT_TRUE(p.gPosto);
    EXPECT_TRUE(p.gRestaurante);
    EXPECT_EQ(p.gPortaECF, "COM1");
    EXPECT_EQ(p.gModeloECF, 1);
    EXPECT_EQ(p.gBaudRateECF, 9600);
    EXPECT_EQ(p.gHandShakingECF, 2);
    EXPECT_TRUE(p.gHardFlowECF);
    EXPECT_FALSE(p.gSoftFlowECF);
    // Without the file the counter operations and the update do nothing.
    p.IncrementaContadorCER();
    p.AtualizaINI(false);
    // None of the calls above may bring the file into being, because its absence is what makes the
    // check below stop with its own message.
    EXPECT_FALSE(rtl::FileExists(paf::ArquivoArqVerifica()));
    std::string msg;
    EXPECT_FALSE(p.VerificacoesPAFECF(msg));
    EXPECT_EQ(msg, "Arquivo de configuração não encontrado. Verifique!");
}

TEST_F(FuncoesPAF, ContadorCERNoArquivo) {
    // The file has to exist first, since without it the counter operations do nothing. The counter
    // is then expected both in the object and in the file after every change.
    paf.GravaArqINI("", "0,00", "", 0);
    paf.IncrementaContadorCER();
    paf.IncrementaContadorCER();
    EXPECT_EQ(paf.sContaCER, 2);
    ini::TMemIniFile ini(paf::ArquivoArqVerifica());
    // The default -1 keeps a missing key apart from a stored 0, which matters for the reset below.
    EXPECT_EQ(ini.ReadInteger("TEF", "CER", -1), 2);
    paf.ZeraContadorCER();
    // A second reader is opened because the first one took the contents into memory when it was
    // made and would still answer 2.
    ini::TMemIniFile ini2(paf::ArquivoArqVerifica());
    EXPECT_EQ(ini2.ReadInteger("TEF", "CER", -1), 0);
    EXPECT_EQ(paf.sContaCER, 0);
}

// ---------------------------------------------------------------- PAF-ECF check and the last Z

std::string Ponto(double v) {
    // This text goes into an SQL statement, where a number needs a point and no grouping whatever
    // the local settings are. The settings are copied before the change, so the shared ones stay
    // as they were. 1234.56 gives "1234.56".
    rtl::TFormatSettings fs = rtl::FormatSettings();
    fs.DecimalSeparator = '.';
    fs.ThousandSeparator = '\0';
    return rtl::FormatFloat("0.00", v, fs);
}

// A printer whose readings the test sets, standing in where the stand-in
// printer has no last-Z data or where a printer must fail on cue.
class ECFRoteiro : public ecf::TBrioECFClass {
public:
    using TBrioECFClass::TBrioECFClass;
    // These values are plain public fields, so that a test can change what the printer answers
    // between two calls without any traffic on the line.
    std::string serie = "RT0000001";
    double gt = 1500.25;
    rtl::TDateTime relogio = 0;
    rtl::TDateTime movimento = 0;
    std::string ultimaZ;
    ecf::TBrioECFEstado estado = ecf::estLivre;
    bool falhaSubtotal = false;      // raises, the printer stays in the sale
    bool semPapelAoFechar = false;   // paper-out notice, the coupon stays open
    int reducoes = 0;

    // Activation only sets the base class flags and never talks to the port. Whatever happens
    // later depends on the fields above.
    void Ativar() override {
        fpAtivo = true;
        fpEstado = ecf::estLivre;
    }
    void Desativar() override { fpAtivo = false; }
    // The scripted state is also copied into the base class field, so that code reading the field
    // and code calling the method see the same state.
    ecf::TBrioECFEstado Estado() override { return fpEstado = estado; }
    rtl::TDateTime DataHora() override { return relogio; }
    rtl::TDateTime DataMovimento() override { return movimento; }
    std::string NumSerie() override { return serie; }
    double GrandeTotal() override { return gt; }
    std::string DadosUltimaReducaoZ() override { return ultimaZ; }
    std::string NumCupom() override { return "000321"; }
    // The sale methods move the state as a printer would: free, in sale, in payment, free again.
    // Tests rely on the state left behind, because it tells whether a command that failed had any
    // effect.
    void AbreCupom() override { estado = ecf::estVenda; }
    void SubtotalizaCupom(double, const std::string&) override {
        // The error is raised before the state changes, so after it the printer is still in the
        // sale and not in payment.
        if (falhaSubtotal) throw ecf::EBrioECFErro("Comando não executado");
        estado = ecf::estPagamento;
    }
    void FechaCupom(const std::string&, int) override {
        if (semPapelAoFechar) {
            // Running out of paper is told through the event and not by an exception. The method
            // then returns normally with the coupon still in payment, so the caller can learn of
            // the failure only from the notice or the state.
            if (OnErrorSemPapel) OnErrorSemPapel(Owner());
            return;
        }
        estado = ecf::estLivre;
    }
    void LeituraX() override {}
    void ReducaoZ(rtl::TDateTime) override { ++reducoes; }
};

// Runs the printer layer over the scripted driver. Setting up replaces the driver of one model,
// opens it through the normal call and fills the readings; each test then bends one reading or one
// stored value and watches the answer.
class VerificacaoPAF : public FuncoesPAF {
public:
    void SetUp() override {
        FuncoesPAF::SetUp();
        ecf::TBrioECF::RegistraDriver(ecf::ecfQuattro, [](ecf::TBrioECF* o) -> std::unique_ptr<ecf::TBrioECFClass> {
            return std::make_unique<ECFRoteiro>(o);
        });
        paf.gModeloECF = ecf::ecfQuattro;
        paf.gPortaECF = peer.SlavePath();
        ASSERT_TRUE(paf.AbrePortaSerial());
        // The object belongs to the printer component; this is a borrowed pointer to it. It has to
        // be taken again whenever another model is opened.
        ecf = dynamic_cast<ECFRoteiro*>(dm.BrioECF1->ECF());
        ASSERT_NE(ecf, nullptr);
        ecf->relogio = rtl::Now();
        ecf->movimento = DataAtual();
        ecf->ultimaZ = "[ECF]\r\nNumCRZ=000041\r\nNumCRO=000003\r\nNumCOOInicial=000100\r\n"
                       "[Totalizadores]\r\nVendaBruta=1234,56\r\n";
        // The capture has to come last, as it copies the readings into the shared printer data
        // that the tests compare with. Fields changed after it, such as the clock, do not show
        // there until the next capture.
        paf.CapturaDadosECF();
    }
    // The total is stored together with the printer's own serial number, so that the serial
    // comparison passes and only the total can decide the result.
    void GuardaGT(const std::string& gt) { paf.GravaArqINI(DadosECF.Serial, gt, "", 0); }
    // Inserts a stored last-Z row for this printer, with restart counter, reduction counter and
    // gross sale as given. The values go straight into the statement, which is why the gross sale
    // is turned into text with a decimal point.
    void Registro60M(int cro, int crz, double vb) {
        Exec("insert into registro60m (id, seriaecf, contador_reinicio, contador_reducao, venda_bruta, idempresa) "
             "values (gen_id(registro60m_id, 1), '" +
             DadosECF.Serial + "', " + std::to_string(cro) + ", " + std::to_string(crz) + ", " + Ponto(vb) + ", 1)");
    }
    ECFRoteiro* ecf = nullptr;
    // These repeat the numbers in the last-Z text of the set-up: reduction 41, restart 3, gross
    // sale 1234.56. If one side is changed, the other has to follow, or the tests that expect a
    // match will fail.
    int crzECF = 41, croECF = 3;
    double vbECF = 1234.56;
};

TEST_F(VerificacaoPAF, GTComDiferencaDeMeioCentavoPassa) {
    // Three decimals are needed here. The printer's 1500.25 plus 0.005 is 1500.255, and two
    // decimals would round away the very difference under test.
    const std::string gt = rtl::FormatFloat("0.000", DadosECF.GT + 0.005);
    GuardaGT(gt);
    std::string msg;
    EXPECT_TRUE(paf.VerificacoesPAFECF(msg));
    EXPECT_EQ(msg, "");
    EXPECT_EQ(paf.gGT, gt);  // nothing rewritten
}

TEST_F(VerificacaoPAF, GTDiferenteComAUltimaZConferidaPassaERegravaOGT) {
    // Two cents are beyond the tolerance, so the total alone would fail. The check then turns to
    // the stored last-Z row, and a match there lets it pass and puts the printer's total into the
    // file.
    GuardaGT(rtl::FormatFloat("0.00", DadosECF.GT + 0.02));
    Registro60M(croECF - 1 < 0 ? 0 : croECF - 1, crzECF, vbECF);  // a lower stored restart counter is accepted
    std::string msg;
    EXPECT_TRUE(paf.VerificacoesPAFECF(msg)) << msg;
    // A fresh object reads the file, which proves that the corrected total was saved and not
    // merely changed in memory.
    TFuncoesPAF lido;
    lido.LeArquivoINI();
    EXPECT_EQ(lido.gGT, rtl::FormatFloat("0.00", DadosECF.GT));
    EXPECT_EQ(lido.gSerial, DadosECF.Serial);
}

TEST_F(VerificacaoPAF, FalhasDaVerificacao) {
    // The first three rows have a wrong total, so that the last-Z data decide, and each then
    // spoils one value: restart 4 against 3, reduction 42 against 41, gross sale 1234.57 against
    // 1234.56. The last row has the right total under another serial number, which is refused by
    // itself.
    struct {
        const char* nome;
        std::function<void(VerificacaoPAF&)> prepara;
        const char* mensagem;
    } casos[] = {
        {"CRO guardado acima do da impressora",
         [](VerificacaoPAF& t) {
             t.GuardaGT(rtl::FormatFloat("0.00", DadosECF.GT + 0.02));
             t.Registro60M(t.croECF + 1, t.crzECF, t.vbECF);
         },
         "O GT, CRO, CRZ ou Venda bruta não confere. Verifique!"},
        {"CRZ diferente",
         [](VerificacaoPAF& t) {
             t.GuardaGT(rtl::FormatFloat("0.00", DadosECF.GT + 1));
             t.Registro60M(t.croECF, t.crzECF + 1, t.vbECF);
         },
         "O GT, CRO, CRZ ou Venda bruta não confere. Verifique!"},
        {"venda bruta diferente por um centavo",
         [](VerificacaoPAF& t) {
             t.GuardaGT(rtl::FormatFloat("0.00", DadosECF.GT + 1));
             t.Registro60M(t.croECF, t.crzECF, t.vbECF + 0.01);
         },
         "O GT, CRO, CRZ ou Venda bruta não confere. Verifique!"},
        {"serial de outra impressora",
         [](VerificacaoPAF& t) { t.paf.GravaArqINI("OUTRA", rtl::FormatFloat("0.00", DadosECF.GT), "", 0); },
         "Serial do ECF não confere. Verifique!"},
    };
    for (const auto& c : casos) {
        // Rows of the case before are removed, since a stored row that matches could let the next
        // case pass, or one that does not could fail it for the wrong reason.
        Exec("delete from registro60m");
        c.prepara(*this);
        std::string msg;
        EXPECT_FALSE(paf.VerificacoesPAFECF(msg)) << c.nome;
        EXPECT_EQ(msg, c.mensagem) << c.nome;
    }
}

TEST_F(VerificacaoPAF, DataDaImpressoraDiferenteSoAvisa) {
    GuardaGT(rtl::FormatFloat("0.00", DadosECF.GT));
    // Only the captured data are changed, not the scripted printer. The check compares the
    // captured date with today's and, when they differ, returns true while still filling the
    // message, so a caller has to look at the text as well.
    DadosECF.Data = DadosECF.Data - 1;
    std::string msg;
    EXPECT_TRUE(paf.VerificacoesPAFECF(msg));
    EXPECT_EQ(msg, "A Data ECF não confere. Verifique!");
    DadosECF.Data = DataAtual();
    // One hour is added as 1/24 of a day. Frac drops the whole day when the sum passes midnight:
    // 23:30 becomes 00:30 and stays a time of day.
    DadosECF.Hora = rtl::Frac(HoraAtual() + 1.0 / 24);
    msg.clear();
    EXPECT_TRUE(paf.VerificacoesPAFECF(msg));
    EXPECT_EQ(msg, "A hora do ECF não confere. Verifique!");
}

TEST_F(VerificacaoPAF, BicosDoPostoConferidosComOCadastro) {
    GuardaGT(rtl::FormatFloat("0.00", DadosECF.GT));
    GravaINI("GERAL", "POSTO", "1");
    // Writes one numbered entry of the station: tank, pump and nozzle. The values are encoded with
    // the key of the settings file, because the reader decodes them; plain text here would not
    // come back as written.
    auto posto = [&](int n, const std::string& tanque, const std::string& bomba, const std::string& bico) {
        const std::string k = std::to_string(n);
        GravaINI("POSTO", "TANQUE_" + k, CodificaTexto(tanque, paf::ChaveArqVerifica));
        GravaINI("POSTO", "BOMBA_" + k, CodificaTexto(bomba, paf::ChaveArqVerifica));
        GravaINI("POSTO", "BICO_" + k, CodificaTexto(bico, paf::ChaveArqVerifica));
    };
    posto(1, "00001", "00001", "01");
    posto(2, "T-2", "00001", "02");
    std::string msg;
    EXPECT_TRUE(paf.VerificacoesPAFECF(msg)) << msg;
    ASSERT_EQ(DataSetBicos->RecordCount(), 2);
    DataSetBicos->Last();
    // The tank was given as "T-2", and the number kept is 2: the digits are taken out of the text.
    // The nozzle stays a text with its leading zero.
    EXPECT_EQ(DataSetBicos->FieldByName("TANQUE").AsInteger(), 2);
    EXPECT_EQ(DataSetBicos->FieldByName("BICO").AsString(), "02");

    // An entry without digits is skipped; the others load.
    posto(2, "TANQUE", "00001", "02");
    paf.LeArquivoINI();
    EXPECT_EQ(DataSetBicos->RecordCount(), 1);

    // Two unknown pumps: the message names the last one.
    // Nozzle 03 is on the seed station.
    posto(2, "00001", "00007", "02");
    posto(3, "00001", "00008", "03");
    // The message is emptied because the same variable serves several checks, and a text left by
    // an earlier one could be taken for the result of this one.
    msg.clear();
    EXPECT_FALSE(paf.VerificacoesPAFECF(msg));
    EXPECT_EQ(msg, "Bomba número 8, Não encontrada no cadastro. Verifique!");
    posto(2, "00009", "00001", "09");
    // Entry 3 gets a known pump again, so that the tank 00009 of entry 2 is what the message is
    // about. Numbers appear in it without their leading zeros.
    posto(3, "00001", "00001", "03");
    EXPECT_FALSE(paf.VerificacoesPAFECF(msg));
    EXPECT_EQ(msg, "Tanque número 9, Não encontrada no cadastro. Verifique!");

    // No nozzle configured at all.
    Exec("delete from bicos_abastec");
    // The settings file still lists its three entries. The message therefore comes from the
    // emptied table and not from the settings.
    EXPECT_FALSE(paf.VerificacoesPAFECF(msg));
    EXPECT_EQ(msg, "Não foi detectado a configuração dos bicos. Verifique!");
}

TEST_F(VerificacaoPAF, AtualizaINISoNoModoCupomECaixaPeloSerial) {
    // The file starts with a serial number that is not the printer's, so it can be seen whether
    // the update wrote. With emitter kind 1 it must leave the file alone; with 0 it puts in the
    // printer's serial number and its total, 1500.25.
    paf.GravaArqINI("ANTIGO", "1,00", "", 0);
    TipoEmissor = 1;
    paf.AtualizaINI(false);
    TFuncoesPAF lido;
    lido.LeArquivoINI();
    EXPECT_EQ(lido.gSerial, "ANTIGO");
    TipoEmissor = 0;
    paf.AtualizaINI(false);
    lido.LeArquivoINI();
    EXPECT_EQ(lido.gSerial, "RT0000001");
    EXPECT_EQ(lido.gGT, "1500,25");

    // The till of the printer's serial; an unknown serial keeps the till from the settings.
    paf.gCaixa = "005";
    EXPECT_EQ(paf.RetornaIDEmpresa(), 0);
    EXPECT_EQ(paf.gCaixa, "005");
    // Once a till is registered under the printer's serial number, the lookup returns its company,
    // 7, and also changes the current till from "005" to "002". The lookup by till that follows
    // depends on that change.
    Exec("insert into dados_pdv (caixa, serial_ecf, ativo, idempresa) values ('002', 'RT0000001', 'T', 7)");
    EXPECT_EQ(paf.RetornaIDEmpresa(), 7);
    EXPECT_EQ(paf.gCaixa, "002");
    EXPECT_EQ(paf.RetornaIDEmpresaCaixa(), 7);
}

TEST_F(VerificacaoPAF, CupomFiscalFechadoPeloUltimoRV) {
    // The answer is true unless something speaks against it. Only an order that has the number of
    // today's RV row and is not confirmed makes it false; a missing row or a missing order counts
    // as closed.
    EXPECT_TRUE(paf.VerificaCupomFiscalFechado());  // no RV row today
    Exec("insert into controledocecf (id, coo, sigla, data, idempresa) values (90, 55, 'RV', current_date, 1)");
    EXPECT_TRUE(paf.VerificaCupomFiscalFechado());  // no order with that COO
    Exec("insert into pedido (id, idcliente, id_vendedor, id_classificacao, idempresa, coo, confirmada) "
         "values (1, 1, 1, 1, 1, 55, 'N')");
    EXPECT_FALSE(paf.VerificaCupomFiscalFechado());
    Exec("update pedido set confirmada = 'S'");
    EXPECT_TRUE(paf.VerificaCupomFiscalFechado());
}

TEST_F(VerificacaoPAF, TempECFGuardaOTextoDaUltimaZ) {
    // The outputs start at -1, so a 0 found later was written by the call and is not just an
    // untouched variable.
    int crz = -1, cro = -1;
    double vb = -1;
    paf.CapturaDadosUltimaZECF(crz, cro, vb);
    EXPECT_EQ(rtl::ReadFileBytes(paf::ArquivoTempECF()), ecf->ultimaZ);
    EXPECT_EQ(crz, 41);
    EXPECT_EQ(cro, 3);
    EXPECT_DOUBLE_EQ(vb, 1234.56);

    // A new capture replaces the file; a gross sale without digits reads 0.
    ecf->ultimaZ = "[ECF]\nNumCRZ=000042\n[Totalizadores]\nVendaBruta=--\n";
    paf.CapturaDadosUltimaZECF(crz, cro, vb);
    EXPECT_EQ(rtl::ReadFileBytes(paf::ArquivoTempECF()), ecf->ultimaZ);
    EXPECT_EQ(crz, 42);
    EXPECT_EQ(cro, 0);
    EXPECT_EQ(vb, 0);
}

TEST_F(VerificacaoPAF, JornadaFiscalEReducaoZ) {
    // The day counts as open when the printer's movement date is today or later and the printer is
    // not waiting for its X reading. A negative number of days puts the movement on tomorrow,
    // which is still open.
    struct {
        int diasAtras;
        ecf::TBrioECFEstado estado;
        bool aberta;
    } casos[] = {{0, ecf::estLivre, true}, {0, ecf::estRequerX, false}, {1, ecf::estLivre, false},
                 {-1, ecf::estLivre, true}};
    for (const auto& c : casos) {
        ecf->movimento = DataAtual() - c.diasAtras;
        ecf->estado = c.estado;
        EXPECT_EQ(paf.VerificaJornadaFiscal(), c.aberta) << c.diasAtras << " " << c.estado;
    }
    // The day still open never reaches the printer; a pending one does.
    ecf->estado = ecf::estLivre;
    ecf->movimento = DataAtual();
    // The refusal shows a message and then leaves by EAbort, so code placed after this call in a
    // caller does not run.
    EXPECT_THROW(paf.EmiteReducaoZ(), rtl::EAbort);
    EXPECT_EQ(dialogs->Texts().back(), "Para emitir a redução do dia, use a opção para fechar a Jornada Fiscal!");
    EXPECT_EQ(ecf->reducoes, 0);
    ecf->movimento = DataAtual() - 1;
    paf.EmiteReducaoZ();
    EXPECT_EQ(ecf->reducoes, 1);

    // Every part below ten has to be filled with a zero: 9:8:7 must read "09:08:07".
    ecf->relogio = rtl::EncodeDateTime(2026, 12, 17, 9, 8, 7, 0);
    std::string msg, data, hora;
    EXPECT_TRUE(paf.RetornaDataHoraECF(msg, data, hora));
    EXPECT_EQ(data, "17/12/2026");
    EXPECT_EQ(hora, "09:08:07");
}

TEST_F(VerificacaoPAF, ErroIgnoradoDoModeloSoValeQuandoAImpressoraAndou) {
    ecf::TBrioECF::RegistraDriver(ecf::ecfEpson, [](ecf::TBrioECF* o) -> std::unique_ptr<ecf::TBrioECFClass> {
        return std::make_unique<ECFRoteiro>(o);
    });
    // The printer is shut before the model is changed, so that the opening that follows builds the
    // driver for the new model instead of going on with the one from the set-up.
    dm.BrioECF1->Desativar();
    paf.gModeloECF = ecf::ecfEpson;
    ASSERT_TRUE(paf.AbrePortaSerial());
    ecf = dynamic_cast<ECFRoteiro*>(dm.BrioECF1->ECF());
    ASSERT_NE(ecf, nullptr);
    // Errors that are passed over leave no message for the operator. The log is the only place
    // where they can be found, so the test gives it a file of its own and reads it back.
    dm.BrioECF1->SetArqLOG(pasta.File("briolog.txt"));

    // An empty buyer document is an identification the printer refuses; the
    // refusal is not passed over: the printer never opened the coupon.
    // The operator is told why.
    EXPECT_FALSE(paf.AbreCupomFiscal());
    ASSERT_FALSE(dialogs->Texts().empty());
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // that the text begins with this line. The reason that follows is left free.
    EXPECT_EQ(dialogs->Texts().back().rfind("Erro ao abrir o cupom fiscal. Verifique o ECF!\r\n", 0), 0u)
        << dialogs->Texts().back();
    ClienteCupom.CPF = "11111111111";
    ASSERT_TRUE(paf.AbreCupomFiscal());
    ecf->falhaSubtotal = true;
    // The error comes while the state is still in sale, so the subtotal had no effect and the call
    // has to fail. If it passed, payments would be sent to a coupon that is not ready for them.
    EXPECT_FALSE(paf.IniciaFechamentoCupom("D", "0"));  // the printer is still in the sale
    EXPECT_EQ(dialogs->Texts().back(), "Erro ao subtotalizar o cupom fiscal. Verifique o ECF!\r\nComando não executado");
    ecf->falhaSubtotal = false;
    ASSERT_TRUE(paf.IniciaFechamentoCupom("D", "0"));
    // A refused payment with the coupon still in payment passes, and goes to the log.
    EXPECT_TRUE(paf.RegistraFormaPagtoCupom("01", 10));
    const std::string log = rtl::ReadFileBytes(pasta.File("briolog.txt"));
    // Both errors have their line in the log, named after the method that met them: the subtotal,
    // although that call returned false, and the payment, which returned true.
    EXPECT_NE(log.find("Erro ignorado em IniciaFechamentoCupom: Comando não executado"), std::string::npos) << log;
    EXPECT_NE(log.find("Erro ignorado em RegistraFormaPagtoCupom: "), std::string::npos) << log;

    // Paper out while closing: the notice, and the coupon is not taken as closed.
    ecf->semPapelAoFechar = true;
    EXPECT_FALSE(paf.TerminaFechamentoCupom("OBRIGADO"));
    EXPECT_EQ(dialogs->Texts().back(), "ECF Sem papel. Verifique!");
    ecf->semPapelAoFechar = false;
    // With paper back, the same closing call works, because the failed attempt left the coupon in
    // payment.
    EXPECT_TRUE(paf.TerminaFechamentoCupom("OBRIGADO"));

    // Any other model: the refusal is a refusal.
    ecf->falhaSubtotal = true;
    paf.gModeloECF = ecf::ecfQuattro;
    // The state is payment, in which the Epson setting would have passed over the error. Only the
    // model setting has changed, the open driver being the same, so the refusal here comes from
    // the model alone.
    ecf->estado = ecf::estPagamento;
    EXPECT_FALSE(paf.IniciaFechamentoCupom("D", "0"));
}

TEST_F(FuncoesPAF, AberturaDaJornadaComLeituraXESuprimento) {
    AtivaImpressora();
    paf.AbreJornadaFiscal(0.01);
    const std::string impresso = Impresso();
    EXPECT_TRUE(EmOrdem(impresso, {"LEITURA X", "SUPRIMENTO", "0,01"})) << impresso;
    // Opening the day prints two documents, but only the supply leaves a row. The X reading is not
    // recorded.
    ASSERT_EQ(Linhas().size(), 1u);
    EXPECT_EQ(Linhas()[0].sigla, "CN");
    // The stand-in has no X reading to a file: the failure is a message saying so, not a crash.
    dialogs->Clear();
    dialogs->AcknowledgeMessages();
    paf.LeituraX(true, pasta.File("lx.txt"));
    if (!rtl::FileExists(pasta.File("lx.txt"))) {
        ASSERT_EQ(dialogs->Texts().size(), 1u);
        EXPECT_EQ(dialogs->Texts()[0].rfind("A Leitura X não foi emitida: Procedure: LeituraXSerial", 0), 0u)
            << dialogs->Texts()[0];
    }
}

// The X reading after the day's Z is printed, the day staying closed; a refusal of the
// printer says why, in its words.
TEST_F(FuncoesPAF, LeituraXDepoisDaZEARecusaComOMotivo) {
    AtivaImpressora();
    // After the Z the printer is blocked for the rest of the day. The reading has to go through
    // all the same and must not unblock it, which the state check below confirms.
    dm.BrioECF1->ReducaoZ(0);
    Impresso();
    dialogs->Clear();
    dialogs->AcknowledgeMessages();
    paf.LeituraX(false, "");
    EXPECT_NE(Impresso().find("LEITURA X"), std::string::npos);
    EXPECT_EQ(dm.BrioECF1->Estado(), ecf::estBloqueada);
    EXPECT_TRUE(dialogs->Texts().empty()) << testing::PrintToString(dialogs->Texts());
    // Refused (a coupon open): the reason, not a line fault.
    dm.BrioECF1->Desativar();
    // An open coupon is forged through the printer's state file. The driver is shut before the
    // edit and opened after it, because the state is taken from the file on activation and an edit
    // under a running driver would go unseen.
    ini::TIniFile(pasta.File("BrioECF001.INI")).WriteInteger("Variaveis", "Estado", ecf::estVenda);
    dm.BrioECF1->Ativar();
    Impresso();
    dialogs->Clear();
    paf.LeituraX(false, "");
    EXPECT_EQ(Impresso().find("LEITURA X"), std::string::npos);
    EXPECT_EQ(dialogs->Texts(), std::vector<std::string>{"A Leitura X não foi emitida: Cupom Fiscal aberto"});
}

// ---------------------------------------------------------------- counters, tables

TEST_F(FuncoesPAF, ContadoresEAliquotas) {
    AtivaImpressora();
    paf.CapturaContadoresECF(0);
    EXPECT_EQ(paf.gCOO, rtl::StrToInt(dm.BrioECF1->NumCupom()));
    // Argument 0 reads the counters from the printer and 1 sets them to zero. The sum checks all
    // seven at once, which works as long as none of them is negative.
    paf.CapturaContadoresECF(1);
    EXPECT_EQ(paf.gCOO + paf.gCDC + paf.gGNF + paf.gGRG + paf.gCCF + paf.gCRZ + paf.gCRO, 0);

    db::TClientDataSet cds;
    cds.FieldDefs().Add("TOTALIZADOR", db::TFieldType::ftString, 2);
    cds.FieldDefs().Add("ALIQUOTA", db::TFieldType::ftFloat);
    cds.CreateDataSet();
    // With this value the list of rates is a fixed one of six and does not come from the printer.
    // With 0, further down, the rates programmed into the printer are listed.
    paf.sControleECFAtivo = 2;
    paf.RetornaIndiceAliquota(cds);
    std::string lidas;
    for (cds.First(); !cds.Eof(); cds.Next())
        lidas += cds.FieldByName("TOTALIZADOR").AsString() + "=" +
                 rtl::FormatFloat("0.00", cds.FieldByName("ALIQUOTA").AsFloat()) + " ";
    EXPECT_EQ(lidas, "01=7,00 02=12,00 03=17,00 04=18,00 05=25,00 06=7,60 ");

    paf.sControleECFAtivo = 0;
    paf.AdicionarAliquotaECF("18,00", 0);
    paf.AdicionarAliquotaECF("7.5", 0);
    // The fixed list already holds 18,00, so rows and text left from it would satisfy the search
    // below even if nothing had been read from the printer.
    cds.EmptyDataSet();
    paf.RetornaIndiceAliquota(cds);
    lidas.clear();
    for (cds.First(); !cds.Eof(); cds.Next())
        lidas += cds.FieldByName("TOTALIZADOR").AsString() + "=" +
                 rtl::FormatFloat("0.00", cds.FieldByName("ALIQUOTA").AsFloat()) + " ";
    // Only the rate is searched, not the number before it, since the printer chooses the position.
    // Rates given as "18,00" and as "7.5" both have to arrive.
    EXPECT_NE(lidas.find("=18,00"), std::string::npos) << lidas;
    EXPECT_NE(lidas.find("=7,50"), std::string::npos) << lidas;
}


// ---------------------------------------------------------------- management reports

TEST_F(FuncoesPAF, RelatoriosGerenciaisImprimemSuasLinhasEUmRegistroRG) {
    AtivaImpressora();
    rtl::SetClock([] { return rtl::EncodeDateTime(2026, 12, 17, 18, 30, 5, 0); });
    // Three items are set up for the transfer report: one moved from table 04 to the table with
    // status 0, one with no table of origin, and one moved to a table with status 3. Only the
    // first is among the expected lines.
    Exec("insert into mesas_abertas (id, id_mesa, status, numero_mesa) values (1, 1, 0, '07')");
    Exec("insert into mesas_abertas (id, id_mesa, status, numero_mesa) values (2, 2, 3, '08')");
    Exec("insert into mesas_itens (id, id_mesa, id_produto, quant, preco_total, id_mesa_origem, descricao, "
         "numero_mesa_orig) values (1, 1, 5, 1.5, 12.5, 4, 'REFRIGERANTE LATA 350ML GELADO', '04')");
    Exec("insert into mesas_itens (id, id_mesa, id_produto, quant, preco_total, id_mesa_origem, descricao, "
         "numero_mesa_orig) values (2, 1, 6, 1, 3, 0, 'PAO', '')");
    Exec("insert into mesas_itens (id, id_mesa, id_produto, quant, preco_total, id_mesa_origem, descricao, "
         "numero_mesa_orig) values (3, 2, 6, 1, 3, 4, 'SUCO', '04')");
    db::TClientDataSet mesas;
    mesas.FieldDefs().Add("NUMERO_MESA", db::TFieldType::ftString, 10);
    mesas.FieldDefs().Add("DATA", db::TFieldType::ftDate);
    mesas.FieldDefs().Add("HORA", db::TFieldType::ftTime);
    mesas.CreateDataSet();
    mesas.Append();
    // The blanks around the table number must be gone in the report, which expects "Numero: 12
    // Data" with single spaces.
    mesas.FieldByName("NUMERO_MESA").SetAsString(" 12 ");
    mesas.FieldByName("DATA").SetAsDateTime(rtl::EncodeDate(2026, 12, 16));
    mesas.FieldByName("HORA").SetAsDateTime(rtl::EncodeTime(21, 5, 9, 0));
    mesas.Post();
    const rtl::TDateTime dia = rtl::EncodeDate(2026, 12, 17);

    // Long texts are cut: the customer name keeps 33 characters, ending in "PA". The product keeps
    // 22, and since 27 characters stand before it, the paper breaks the line after 48 columns,
    // between "350" and "M".
    struct {
        const char* nome;
        std::function<void()> emite;
        std::vector<std::string> linhas;
    } casos[] = {
        {"sangria",
         [&] { paf.EmiteGerencialSangria("001", "JOAO", dia, 12.35); },
         {"SANGRIA DE CAIXA", "CAIXA: 001", "OPERADOR: JOAO", "DATA: 17/12/2026", "VALOR: 12,35"}},
        {"venda a prazo",
         [&] { paf.EmiteGerencialVendaPrazo(dia, 99.9, "CLIENTE DE NOME MUITO COMPRIDO PARA O RELATORIO"); },
         {"VENDA A PRAZO", "DATA: 17/12/2026", "VALOR DO COMPRA: 99,90", "CLIENTE: CLIENTE DE NOME MUITO COMPRIDO PA\n",
          "--------------------------------------", "ASSINATURA DO CLIENTE", "RECONHECO E PAGAREI A DIVIDA ACIMA"}},  // the stand-in prints without accents
        {"fechamento de caixa",
         [&] { paf.ImprimirFechamentoCaixa("MARIA", "JOAO", 150); },
         {"Relatorio de fechamento de caixa", "Data Fechamento: 17/12/2026", "Hora Fechamento: 18:30:05",
          "Operador Atual: MARIA", "Caixa aberto para: JOAO", "Valor informado na sangria: 150,00"}},
        {"mesas transferidas",
         [&] { paf.MesasTransferidas(); },
         {"TRANSFERENCIAS ENTRE MESAS", "Orig.: 04 Dest.: 07 Prod.: REFRIGERANTE LATA 350\n",  // 48 columns
          "M Qtde: 1,500 Valor: 12,50"}},
        {"mesas abertas",
         [&] { paf.MesasAbertas(mesas); },
         {"MESAS ABERTAS", "Numero: 12 Data: 16/12/2026 Hora: 21:05:09"}},
        {"vidalink", [&] { paf.EmiteGerencialVidaLink("AUTORIZACAO 123456 APROVADA", "000001", "99", 10); },
         {"AUTORIZACAO 123456 APROVADA"}},
    };
    for (const auto& c : casos) {
        const size_t antes = Linhas().size();
        c.emite();
        const std::string texto = Impresso();
        EXPECT_TRUE(EmOrdem(texto, c.linhas)) << c.nome;
        const std::vector<Linha> depois = Linhas();
        // Each report has to add exactly one row. This is asserted before the last row is looked
        // at, as that row would otherwise belong to the report before.
        ASSERT_EQ(depois.size(), antes + 1) << c.nome;
        EXPECT_EQ(depois.back().sigla, "RG") << c.nome;
        EXPECT_EQ(depois.back().grg, rtl::StrToInt(dm.BrioECF1->NumGRG())) << c.nome;
    }
    rtl::SetClock({});

    // Nothing to report prints nothing and records nothing.
    Exec("delete from mesas_itens");
    mesas.EmptyDataSet();
    const size_t antes = Linhas().size();
    paf.MesasTransferidas();
    paf.MesasAbertas(mesas);
    EXPECT_EQ(Impresso(), "");
    EXPECT_EQ(Linhas().size(), antes);

    // A closing kind 1 records "CM".
    ASSERT_TRUE(paf.Abre_RelatorioGerencial(-3));
    paf.ImprimeRelatorioGerencial("LINHA");
    paf.FechaRelatorioGerencial(1);
    EXPECT_EQ(Linhas().back().sigla, "CM");
}

// ---------------------------------------------------------------- NFC-e receipts on the plain receipt printer

TEST_F(FuncoesPAF, RecibosNFCeMandamExatamenteOsBytes) {
    // These receipts are compared byte by byte, so any change of width, blank line or line end
    // breaks the test. Each starts with ESC @, which resets the printer, and ends with a form
    // feed.
    const rtl::TDateTime dia = rtl::EncodeDate(2026, 12, 17);
    // A line is 44 columns wide. The title fills all of them and has no line end of its own:
    // "SANGRIA DE CAIXA" has 14 blanks, 16 characters and 14 blanks, and the next text follows
    // directly.
    const std::string b44(44, ' ');
    const std::string mov = b44 + "\r\nCAIXA: 001\r\nOPERADOR: JOAO\r\nDATA: 17/12/2026\r\nVALOR: 12,35\r\n" + b44 +
                            "\r\n" + b44 + "\r\n";
    struct {
        const char* nome;
        std::function<bool()> emite;
        std::string bytes;
    } casos[] = {
        {"sangria", [&] { return paf.EmiteGerencialSangriaNFCe("001", "JOAO", dia, 12.35); },
         "\x1b@              SANGRIA DE CAIXA              " + mov + "\x0c"},
        {"suprimento", [&] { return paf.EmiteGerencialSSuprimentoNFCe("001", "JOAO", dia, 12.35); },
         "\x1b@           SUPRIMENTO DE CAIXA              " + mov + "\x0c"},
        {"vidalink", [&] { return paf.EmiteGerencialVidaLinkNFCe("AUTORIZADO", "1", "01", 5); },
         "\x1b@              CUPOM VIDALINK                AUTORIZADO\r\n\x0c"},
        {"venda a prazo",
         [&] { return paf.EmiteGerencialVendaPrazoNFCe(dia, 7.5, "JOSE DAS COUVES E SILVA PEREIRA DA COSTA"); },
         "\x1b@              VENDA A PRAZO                 DATA: 17/12/2026\r\nVALOR DO COMPRA: 7,50\r\n"
         "CLIENTE: JOSE DAS COUVES E SILVA PEREIRA D\r\n" +
             b44 + "\r\n" + b44 + "\r\n" + b44 + "\r\n   --------------------------------------   \r\n"
             "           ASSINATURA DO CLIENTE            \r\n" + b44 +
             "\r\n     RECONHE\xC7O E PAGAREI A DIVIDA ACIMA     \r\n" + b44 + "\r\n\x0c"},
    };
    for (const auto& c : casos) {
        const std::string arq = pasta.File(std::string(c.nome) + ".prn");
        // The printer setting is a path, so an ordinary file can take the printer's place and keep
        // the bytes sent. Each case has its own file, so no receipt mixes with another.
        paf.gImpressoraNFCe = arq;
        EXPECT_TRUE(c.emite()) << c.nome;
        EXPECT_EQ(ComoTexto(rtl::ReadFileBytes(arq)), ComoTexto(c.bytes)) << c.nome;
    }
    // A printer that is not there: reported, never taken as printed.
    paf.gImpressoraNFCe = pasta.File("nao/existe/lp0");
    EXPECT_FALSE(paf.EmiteGerencialSangriaNFCe("001", "JOAO", dia, 1));
    EXPECT_FALSE(paf.EmiteGerencialVidaLinkNFCe("X", "1", "01", 5));
}

// ---------------------------------------------------------------- scale

TEST_F(FuncoesPAF, BalancaDaOPesoNoProtocoloDoModelo) {
    struct {
        paf::TBrioBALModelo modelo;
        sim::TBalancaSim::Protocolo protocolo;
    } casos[] = {{paf::balToledo, sim::TBalancaSim::kToledo}, {paf::balFilizola, sim::TBalancaSim::kFilizola}};
    for (const auto& c : casos) {
        // The scale is declared after the line it talks through, so it is destroyed first. Each
        // model gets a fresh pair, with no bytes left over from the other protocol.
        sim::TPtyPeer pino;
        sim::TBalancaSim balanca(pino, c.protocolo);
        balanca.SetPeso(1.25);
        paf.gModeloBal = c.modelo;
        paf.gPortaBal = pino.SlavePath();
        paf.gBaudRate = 9600;
        paf.gDataBits = 8;
        ASSERT_TRUE(paf.AtivarBalancaCaixa()) << c.modelo;
        EXPECT_DOUBLE_EQ(paf.CapturarPesoBalanca(), 1.25) << c.modelo;
        // Unstable or silent: the last weight stays, within the time-out.
        balanca.SetSituacao(sim::TBalancaSim::kInstavel);
        EXPECT_DOUBLE_EQ(paf.CapturarPesoBalanca(), 1.25) << c.modelo;
        balanca.SetSituacao(sim::TBalancaSim::kMuda);
        const auto t0 = std::chrono::steady_clock::now();
        // A returned weight does not prove that the scale answered just now: a silent or unstable
        // scale leaves the earlier 1.25 standing. Callers cannot tell the two apart from the
        // value.
        EXPECT_DOUBLE_EQ(paf.CapturarPesoBalanca(), 1.25) << c.modelo;
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(10));
        // Three captures must have made at least three requests. Without this count, a capture
        // that returned the old weight and never asked the scale would pass too.
        EXPECT_GE(balanca.Pedidos(), 3);
        // The reading is ended before the next round, since the component is shared and has to be
        // opened again on another port with another model.
        paf.FinalizaLeitura();
        EXPECT_FALSE(dm.BrioBAL1->Ativo());
    }
}

TEST_F(FuncoesPAF, BalancaMudaDesdeOInicioEPortaQueNaoAbre) {
    sim::TPtyPeer pino;
    sim::TBalancaSim balanca(pino, sim::TBalancaSim::kToledo);
    balanca.SetSituacao(sim::TBalancaSim::kMuda);
    paf.gModeloBal = paf::balToledo;
    paf.gPortaBal = pino.SlavePath();
    paf.gBaudRate = 9600;
    paf.gDataBits = 8;
    // Opening needs only the port, not an answer, so a silent scale still activates. As no weight
    // was ever read, the capture gives 0.
    ASSERT_TRUE(paf.AtivarBalancaCaixa());
    EXPECT_EQ(paf.CapturarPesoBalanca(), 0);
    paf.FinalizaLeitura();

    paf.gPortaBal = pasta.File("nao/existe/ttyS9");
    EXPECT_FALSE(paf.AtivarBalancaCaixa());
    // The working port is put back first, so that the last refusal can come only from having no
    // model chosen.
    paf.gPortaBal = pino.SlavePath();
    paf.gModeloBal = paf::balNenhum;
    EXPECT_FALSE(paf.AtivarBalancaCaixa());
}

// ---------------------------------------------------------------- a printer that does not answer

TEST_F(FuncoesPAF, ImpressoraQueSeCalaDaFalsoEAMensagem) {
    sim::TEscECFSim escecf(peer);
    escecf.SetRegistrador("15|0", escecftest::Identificacao("GENERICA"));
    ecf::RegistraDriverEscECF();
    paf.gModeloECF = ecf::ecfEscECF;
    // The short time-out keeps the test quick, as each call below waits for an answer that does
    // not come.
    dm.BrioECF1->SetTimeOut(1);
    dm.BrioECF1->SetExibeMensagem(false);
    // The port is opened while the printer still answers, because the case under test is a printer
    // that falls silent later, not one that cannot be opened.
    ASSERT_TRUE(paf.AbrePortaSerial());
    escecf.SetMudo(true);
    dialogs->Clear();
    dialogs->AcknowledgeMessages();
    // A document is given since an empty one would be refused for its own sake. The failure of the
    // opening then comes from the silence.
    ClienteCupom.CPF = "11111111111";
    EXPECT_FALSE(paf.AbreCupomFiscal());
    EXPECT_FALSE(paf.EfetuaSangria("10,00"));
    // False here means that nothing could be learned, not that no coupon is open. Only the message
    // tells the two apart.
    EXPECT_FALSE(paf.VerificaCupomAberto());
    EXPECT_EQ(dialogs->Texts(), (std::vector<std::string>{"Erro ao abrir cupom fiscal. Verifique o ECF!",
                                                          "Falha de comunicação com ECF!",
                                                          "Erro ao cominicar com o ECF!"}));
    EXPECT_TRUE(Linhas().empty());
}

// ---------------------------------------------------------------- till lookups and helpers

TEST_F(FuncoesPAF, CaixaEmpresaESaldo) {
    Exec("insert into caixa (id, data_abertura, idfunc, idempresa, caixa, idoperador) "
         "values (1, '2026-12-17 08:00:00', 1, 1, '001', 1)");
    Exec("insert into caixa_mov (id, id_caixa, dc, valor, idfunc) values (1, 1, 'C', 100, 1)");
    Exec("insert into caixa_mov (id, id_caixa, dc, valor, idfunc) values (2, 1, 'C', 50, 1)");
    // Credits are added and debits taken off: 100 + 50 = 150, and 129.5 after the debit of 20.5.
    // The till was opened at 08:00, yet it is found by the bare date. Another day or another till
    // gives 0.
    EXPECT_DOUBLE_EQ(paf.RetornaSaldoCaixa("001", rtl::EncodeDate(2026, 12, 17)), 150);
    Exec("insert into caixa_mov (id, id_caixa, dc, valor, idfunc) values (3, 1, 'D', 20.5, 1)");
    EXPECT_DOUBLE_EQ(paf.RetornaSaldoCaixa("001", rtl::EncodeDate(2026, 12, 17)), 129.5);
    EXPECT_DOUBLE_EQ(paf.RetornaSaldoCaixa("001", rtl::EncodeDate(2026, 12, 16)), 0);
    EXPECT_DOUBLE_EQ(paf.RetornaSaldoCaixa("002", rtl::EncodeDate(2026, 12, 17)), 0);

    paf.gCaixa = "001";
    EXPECT_EQ(paf.RetornaIDEmpresaCaixa(), 1);
    paf.gCaixa = "009";
    EXPECT_EQ(paf.RetornaIDEmpresaCaixa(), 0);

    // The application's own window comes back from minimized.
    QApplication::setApplicationDisplayName("Emissor de Documento Fiscal");
    QWidget janela;
    // The window is given the same title as the application's display name, so that it can be
    // found as the application's own. The found window is also kept in the object, as the pointer
    // comparison below checks.
    janela.setWindowTitle("Emissor de Documento Fiscal");
    janela.showMinimized();
    EXPECT_TRUE(paf.RestauraAplicativo());
    EXPECT_EQ(paf.Hwnd, &janela);
    EXPECT_FALSE(janela.isMinimized());

    // Every double quote is removed, not just an outer pair: three quotes leave an empty text, and
    // quotes inside a word go as well.
    EXPECT_EQ(paf.RemoveAspas("\"\"\""), "");
    EXPECT_EQ(paf.RemoveAspas("a\"b\"c"), "abc");
    EXPECT_FALSE(paf.VerificaCaracterString("", 'x'));
    EXPECT_TRUE(paf.VerificaCaracterString("a=b", '='));
}

}  // namespace
