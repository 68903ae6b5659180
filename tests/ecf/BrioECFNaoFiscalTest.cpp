// The non-fiscal printer driver on the pseudo-terminal printer peer, through
// the printer component: its settings file, journal, state rules and layout.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

#include "ecf/BrioECF.h"
#include "ecf/BrioECFNaoFiscal.h"
#include "platform/device/BrioDevice.h"
#include "platform/ini/IniFiles.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"
#include "sim/PtyPeer.h"
#include "tests/support/ImpressoraPty.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TempDir.h"
#include "tests/support/TextoImpresso.h"

namespace {

using namespace ecf;

// Drives the non-fiscal driver through the printer component against a pseudo-terminal peer, and
// compares the printed text, the settings file that doubles as the driver's memory, and the state
// and counters. The fixture gives every test its own folder, a clock set by hand and scripted
// dialog answers. Tests that call Ativa do so before their first command, which gets the legal
// notice out of the way. FVistos holds how many received bytes were already accounted for, so each
// reading of the paper begins where the last one ended.
const char* const kAvisoLegal =
    "Este Emulador destina-se EXCLUSIVAMENTE para auxiliar no desenvolvimento de aplicativos para as "
    "impressoras fiscais. \r\n\r\nUsar o emulador para fins comerciais sem a devida impressão do Cupom Fiscal "
    "ou Nota Fiscal pode caracterizar crime de Sonegação Fiscal.\r\n\r\nContinua com o uso do Emulador ?";

// Binary mode keeps the carriage returns, which matter when the journal is compared byte for byte.
// A file that cannot be opened gives an empty string, not an error, so the golden-file test checks
// for that first.
std::string LeArquivo(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

using testsupport::ComoTexto;

// Golden-file text back to the bytes the printer gets.
std::string ComoBytes(const std::string& texto) {
    std::string r;
    for (size_t i = 0; i < texto.size(); ++i) {
        if (texto[i] == '\n') {
            r += "\r\n";
        } else if (texto[i] == '[') {
            // The number between the brackets is a decimal byte value: "[14]" turns into the
            // single byte 14. Text in brackets that does not begin with a number makes std::stoi
            // throw, so golden text cannot hold ordinary bracketed words.
            const size_t fim = texto.find(']', i);
            r += static_cast<char>(std::stoi(texto.substr(i + 1, fim - i - 1)));
            i = fim;
        } else {
            r += texto[i];
        }
    }
    return r;
}

// The message of the printer error `f` raises, "sem erro" when none.
std::string Mensagem(const std::function<void()>& f) {
    // Only printer errors are turned into text; an exception of another type passes through and
    // fails the test.
    try {
        f();
    } catch (const EBrioECFErro& e) {
        return e.Message();
    }
    return "sem erro";
}

// The fixed month and the default time matter: the serial number expected after the first
// activation, 171226102030, is day 17 of this month and year at 10:20:30.
rtl::TDateTime Quando(int dia, int hora = 10, int min = 20, int seg = 30) {
    return rtl::EncodeDateTime(2026, 12, dia, hora, min, seg, 0);
}

class NaoFiscal : public ::testing::Test {
protected:
    void SetUp() override {
        FPastaAntes = rtl::ApplicationPath();
        rtl::SetApplicationPath(FPasta.Path());
        // The clock reads the field at every call, so a test moves the driver to another day just
        // by assigning FAgora.
        rtl::SetClock([this] { return FAgora; });
        FECF = std::make_unique<TBrioECF>();
        FECF->SetModelo(ecfNaoFiscal);
        FECF->SetPorta(FPeer.SlavePath());
        FECF->SetIntervaloAposComando(0);
        // Without retries a printer that is off line raises an error instead of asking the
        // operator; the off-line test turns them on again for its second half.
        FECF->SetReTentar(false);
    }
    void TearDown() override {
        // The component goes first, while its clock, folder and peer are still there. The clock
        // function captures this fixture and the application path is shared by the whole process,
        // so both must be put back before the next test.
        FECF.reset();
        rtl::SetClock({});
        rtl::SetApplicationPath(FPastaAntes);
    }

    // Calls made through this reference go straight to the driver, past the component. The cast
    // relies on the model chosen in SetUp; another model would make it null.
    TBrioECFNaoFiscal& Driver() { return *dynamic_cast<TBrioECFNaoFiscal*>(FECF->ECF()); }
    // The 001 in both names is the device number the tests run with by default; a test that sets
    // the device's Tag gets another name and cannot use these two helpers.
    std::string ArqINI() const { return FPasta.File("BrioECF001.INI"); }
    std::string ArqBUF() const { return FPasta.File("BrioECF001.BUF"); }

    // Activation; the first one answers the legal notice, which is then turned
    // off in the file (while inactive: the driver writes its own value back).
    void Ativa() {
        if (!rtl::FileExists(ArqINI())) {
            FDialogs->Answer(ui::mrYes);
            FECF->Ativar();
            FECF->Desativar();
            ini::TIniFile ini(ArqINI());
            ini.WriteString("Variaveis", "Aviso_Legal", "NAO");
            // The activation that answered the notice has sent its three bytes too. They are
            // counted here, so that the wait below is for those of the second activation.
            Espera(3);
        }
        FECF->Ativar();
        Espera(3);  // reset and condensed codes
    }
    // Makes the driver read its memory from the file again, which is how tests prove that
    // something was saved. While Aviso_Legal is still "SIM", an answer has to be queued before the
    // call.
    void Reativa() {
        FECF->Desativar();
        FECF->Ativar();
        Espera(3);
    }

    // Waits until the peer has `n` more bytes than were seen by the last call.
    void Espera(size_t n) {
        // The count moves before the wait, so it holds the bytes expected even when they do not
        // come. A failed ASSERT leaves only this function: the failure is recorded, but the
        // calling test goes on.
        FVistos += n;
        ASSERT_TRUE(FPeer.WaitReceived(FVistos, 10000)) << ComoTexto(FPeer.Received());
    }
    // What the printer got since the last call, once `esperado` bytes have arrived.
    std::string Impresso(size_t esperado) {
        // The start is kept before Espera moves the count. The text runs to the end of what was
        // received, so surplus bytes that have already arrived show up as a difference instead of
        // being cut off.
        const size_t inicio = FVistos;
        Espera(esperado);
        const std::string r = FPeer.Received().substr(inicio);
        return ComoTexto(r);
    }
    // What the printer got since the last call, once nothing more arrives for a moment (and
    // nothing is left unread in the terminal).
    std::string ImpressoAteParar() { return testsupport::Impresso(FPeer, FVistos); }

    // Opens the file anew at each call, so it shows what is on disk and not what the driver holds.
    // The default "*FIM*" tells a missing key from an empty one, and tests use it to prove that a
    // table ends there.
    std::string LeINI(const std::string& secao, const std::string& chave) {
        ini::TMemIniFile ini(ArqINI());
        return ini.ReadString(secao, chave, "*FIM*");
    }

    // The coupon of the golden file: four items, no subtotal discount, 100,00 in cash.
    void VendeCupomExemplo() {
        // With item rounding on, the items come to 0.38, 5.00, 45.00 (50.00 less 10 %) and 37.12,
        // together 87.50, which leaves 12.50 of change. Tests that check these sums call
        // SetArredondaItemMFD(true) first; with it off the first item is 0.37. No coupon may be
        // open at the call.
        FECF->ProgramaAliquota(18, 'T');
        FECF->AbreCupom();
        FECF->VendeItem("0001", "PARAFUSO", "18", 3, 0.125, 0, "UN");
        FECF->VendeItem("0002", "ARRUELA", "FF", 2.5, 2.00, 0, "KG");
        FECF->VendeItem("0003", "FURADEIRA", "18", 1, 50.00, 10, "UN", "%", "D");
        FECF->VendeItem("0004", "BROCA", "II", 1, 37.12, 0, "UN");
        FECF->SubtotalizaCupom(0);
        FECF->EfetuaPagamento("01", 100);
        FECF->FechaCupom("Obrigado");
    }

    testsupport::TempDir FPasta;
    std::string FPastaAntes;
    // Starting at the 17th leaves later days of the month for tests that cross midnight.
    rtl::TDateTime FAgora = Quando(17);
    sim::TPtyPeer FPeer;
    testsupport::DialogsScript FDialogs;
    std::unique_ptr<TBrioECF> FECF;
    size_t FVistos = 0;
};

// ---------------------------------------------------------------------------
// First activation and the settings file

TEST_F(NaoFiscal, PrimeiraAtivacaoPedeOAvisoLegalECriaOArquivoDeConfiguracao) {
    FDialogs->Answer(ui::mrYes);
    FECF->Ativar();
    ASSERT_EQ(FDialogs->Calls().size(), 1u);
    const testsupport::DialogCall& aviso = FDialogs->Calls()[0];
    EXPECT_EQ(aviso.text, kAvisoLegal);
    EXPECT_EQ(aviso.type, ui::TMsgDlgType::mtWarning);
    EXPECT_EQ(aviso.buttons, ui::mbYes | ui::mbNo | ui::mbCancel);

    ASSERT_TRUE(rtl::FileExists(ArqINI()));
    const std::string texto = LeArquivo(ArqINI());
    EXPECT_NE(texto.find("NumSerie=BRIO01NF171226102030 \r\n"), std::string::npos) << texto;
    EXPECT_EQ(Driver().NumSerie(), "BRIO01NF171226102030 ");
    EXPECT_EQ(LeINI("Aliquota00", "Descricao"), "FF");
    EXPECT_EQ(LeINI("Aliquota01", "Descricao"), "NN");
    EXPECT_EQ(LeINI("Aliquota02", "Descricao"), "II");
    // A new file has just three rates, FF, NN and II, in sections numbered from 00. The first rate
    // a test programs therefore lands in Aliquota03.
    EXPECT_EQ(LeINI("Aliquota03", "Descricao"), "*FIM*");
    EXPECT_EQ(LeINI("Forma_Pagamento00", "Indice"), "01");
    EXPECT_EQ(LeINI("Forma_Pagamento00", "Descricao"), "DINHEIRO");
    EXPECT_EQ(LeINI("Forma_Pagamento01", "Descricao"), "*FIM*");
    EXPECT_EQ(LeINI("Variaveis", "Aviso_Legal"), "SIM");
    EXPECT_EQ(LeINI("Cabecalho", "LIN000"), "Nome da Empresa");
    EXPECT_EQ(LeINI("Cabecalho_Item", "LIN002"), std::string(48, '-'));
    EXPECT_EQ(LeINI("Impressora", "Colunas"), "48");
    EXPECT_EQ(LeINI("Impressora", "Comando_Incializacao"), "#27,#64");
    EXPECT_EQ(LeINI("Impressora", "Comando_Expandido_uma_Linha"), "#14");
    EXPECT_EQ(FECF->Estado(), estLivre);
    // Reset and condensed print go to the printer at every activation.
    EXPECT_EQ(Impresso(3), "[27]@[15]");

    // The notice comes back while Aviso_Legal says "SIM".
    FDialogs->Answer(ui::mrYes);
    Reativa();
    EXPECT_EQ(FDialogs->Calls().size(), 2u);
    EXPECT_EQ(Driver().NumSerie(), "BRIO01NF171226102030 ");  // the same after a restart
}

TEST_F(NaoFiscal, RecusarOAvisoLegalImpedeAAtivacao) {
    // No and Cancel count alike as a refusal. No file is left behind, so the notice must be asked
    // again on the second pass, and each pass needs its own queued answer.
    for (int resposta : {ui::mrNo, ui::mrCancel}) {
        FDialogs->Answer(resposta);
        EXPECT_EQ(Mensagem([&] { FECF->Ativar(); }), "Uso indevido do emulador");
        EXPECT_FALSE(FECF->Ativo());
        EXPECT_FALSE(rtl::FileExists(ArqINI()));
    }
}

TEST_F(NaoFiscal, ONumeroDoDispositivoNomeiaOArquivoEOECF) {
    // The device number is set before activation, because that is when the file is created. Ativa
    // is avoided here: it looks for the file of device 001 and would not find this one.
    FECF->Device()->Tag = 3;
    FDialogs->Answer(ui::mrYes);
    FECF->Ativar();
    EXPECT_TRUE(rtl::FileExists(FPasta.File("BrioECF003.INI")));
    EXPECT_EQ(Driver().NumECF(), "003");
    EXPECT_EQ(Driver().NomeArqINI(), FPasta.File("BrioECF003.INI"));
}

TEST_F(NaoFiscal, OCabecalhoEditadoNoArquivoValeNaProximaAtivacao) {
    Ativa();
    {
        // The inner block ends the life of the ini object, so it is done with the file before the
        // driver reads it again.
        ini::TIniFile ini(ArqINI());
        ini.WriteString("Cabecalho", "LIN000", "Padaria Sao Joao");
        ini.DeleteKey("Cabecalho", "LIN001");  // the header ends at the first missing line
    }
    Reativa();
    // The 16 characters are centred in 48 columns, with 16 spaces on each side.
    EXPECT_EQ(Driver().Cliche(), "                Padaria Sao Joao                \r\n");
    EXPECT_EQ(LeINI("Cabecalho", "LIN000"), "Padaria Sao Joao");
    EXPECT_EQ(LeINI("Cabecalho", "LIN002"), "Cidade  -  UF  -  99999-999");  // never rewritten
}

// ---------------------------------------------------------------------------
// The coupon and its layout

TEST_F(NaoFiscal, CupomImprimeAsLinhasDoArquivoDeReferencia) {
    FECF->SetArredondaItemMFD(true);
    Ativa();
    const std::string esperado = LeArquivo(std::string(QUENDOR_SOURCE_DIR) + "/tests/ecf/data/NaoFiscalCupom.txt");
    ASSERT_FALSE(esperado.empty());
    VendeCupomExemplo();
    // The wait needs the number of bytes on the wire, which differs from the length of the golden
    // text: a newline there is two bytes sent, and "[14]" is only one.
    EXPECT_EQ(Impresso(ComoBytes(esperado).size()), esperado);

    // The memory: net amounts per rate, gross amounts in the grand total, change off the first form.
    TBrioECFNaoFiscal& nf = Driver();
    // The grand total takes the items before their discounts: 0.38 + 5.00 + 50.00 + 37.12 = 92.50.
    // The day's figures below use the net amounts instead.
    EXPECT_DOUBLE_EQ(nf.GrandeTotal(), 92.50);
    EXPECT_DOUBLE_EQ(nf.TotalSubstituicaoTributaria(), 5.00);
    EXPECT_DOUBLE_EQ(nf.TotalIsencao(), 37.12);
    // The two items at 18 % give 0.38 + 45.00 = 45.38, with the 10 % discount already taken off.
    EXPECT_EQ(LeINI("Aliquota03", "TotalDia"), "45,38");
    EXPECT_EQ(LeINI("Forma_Pagamento00", "TotalDia"), "87,5");
    EXPECT_EQ(LeINI("Pagamento_Cupom00", "ValorPago"), "100");
    // Change is recorded as one more payment with a negative value. Its PosFPG of 0 points at the
    // first payment form, whose day total therefore ends at 100 - 12.50 = 87.50.
    EXPECT_EQ(LeINI("Pagamento_Cupom01", "ValorPago"), "-12,5");
    EXPECT_EQ(LeINI("Pagamento_Cupom01", "PosFPG"), "0");
    EXPECT_EQ(LeINI("Item_Cupom002", "BaseICMS"), "45");
    EXPECT_EQ(LeINI("Item_Cupom002", "Desconto"), "-5");
    EXPECT_EQ(FECF->Estado(), estLivre);
    EXPECT_EQ(FECF->NumCupom(), "000001");
    EXPECT_EQ(FECF->NumCCF(), "000001");

    // Nothing waits in the journal once printed.
    EXPECT_EQ(rtl::FileSize(ArqBUF()), 0);
}

TEST_F(NaoFiscal, ArredondaItemMFDDecideOCentavoDoItem) {
    struct Caso {
        bool arredonda;
        double total;
        const char* texto;
    };
    // 3 x 0.125 is 0.375, which falls just between the two rules: rounded it gives 0.38, cut it
    // gives 0.37.
    for (const Caso& caso : {Caso{true, 0.38, "0,38"}, Caso{false, 0.37, "0,37"}}) {
        SCOPED_TRACE(caso.arredonda);
        FECF->SetArredondaItemMFD(caso.arredonda);
        // Only the first pass activates; the second changes the setting on a driver already active
        // and expects the next item to follow it.
        if (!FECF->Ativo()) Ativa();
        FECF->AbreCupom();
        // Takes the coupon header off the record, so that the next reading holds only the line of
        // the item.
        ImpressoAteParar();
        FECF->VendeItem("1", "ITEM", "FF", 3, 0.125);
        EXPECT_TRUE(rtl::EndsText(caso.texto, rtl::TrimRight(ImpressoAteParar())));
        EXPECT_DOUBLE_EQ(FECF->Subtotal(), caso.total);
        // The coupon must be out of the way before the next pass can open its own.
        FECF->CancelaCupom();
        ImpressoAteParar();
    }
}

TEST_F(NaoFiscal, OConsumidorSaiNaAberturaENaoNoRodape) {
    Ativa();
    FECF->AbreCupom("12345678909", "Ana", "Rua A, 1");
    const std::string abertura = ImpressoAteParar();
    const std::string linha(48, '-');
    // The consumer's data sit between two dashed lines, each padded to the full 48 columns, and
    // come right after the line that carries the COO. The search string includes that line's end
    // to fix the position.
    const std::string esperado = linha + "\n" + rtl::PadRight("CPF/CNPJ consumidor: 12345678909", 48) + "\n" +
                                 rtl::PadRight("Nome: Ana", 48) + "\n" + rtl::PadRight("Endereco: Rua A, 1", 48) +
                                 "\n" + linha + "\n" + std::string(10, ' ') + "COMPROVANTE  * NAO FISCAL *";
    EXPECT_NE(abertura.find("COO:000001\n" + esperado), std::string::npos) << abertura;
    FECF->VendeItem("1", "ITEM", "FF", 1, 5);
    FECF->SubtotalizaCupom(0);
    FECF->EfetuaPagamento("01", 5);
    FECF->FechaCupom("Volte sempre");
    const std::string fechamento = ImpressoAteParar();
    EXPECT_NE(fechamento.find("Volte sempre\n" + linha), std::string::npos) << fechamento;
    // The document number may appear once only: having been printed at the opening, it must not be
    // repeated in the footer.
    EXPECT_EQ(fechamento.find("12345678909"), std::string::npos) << fechamento;
}

TEST_F(NaoFiscal, PagamentosSomadosETroco) {
    Ativa();
    FECF->AbreCupom();
    FECF->VendeItem("1", "ITEM", "FF", 1, 87.50);
    ImpressoAteParar();
    FECF->SubtotalizaCupom(-7.50);
    // Normal lines fill 48 columns, but the text between codes 14 and 20 fills only 24, as
    // expanded characters take twice the width: "TOTAL  R$" (9), ten spaces and "80,00" (5).
    EXPECT_EQ(ImpressoAteParar(), "SUBTOTAL   R$" + std::string(30, ' ') + "87,50\n" + "Desconto   R$" +
                                      std::string(30, ' ') + "-7,50\n" + "[14]TOTAL  R$" + std::string(10, ' ') +
                                      "80,00[20]\n");
    // The discount is shared out over the items and their rates.
    EXPECT_DOUBLE_EQ(Driver().TotalSubstituicaoTributaria(), 80);
    EXPECT_EQ(LeINI("Item_Cupom000", "BaseICMS"), "80");
    FECF->EfetuaPagamento("01", 50);
    EXPECT_EQ(ImpressoAteParar(), "DINHEIRO" + std::string(35, ' ') + "50,00\n");
    FECF->EfetuaPagamento("01", 50);
    // The sum and the change are printed only once the payments reach the total. The first 50
    // falls short of 80 and prints its own line alone; the second brings 100, and 100 - 80 gives
    // 20,00 of change.
    EXPECT_EQ(ImpressoAteParar(), "DINHEIRO" + std::string(35, ' ') + "50,00\n" + "SOMA  R$" +
                                      std::string(34, ' ') + "100,00\n" + "[14]TROCO  R$" + std::string(10, ' ') +
                                      "20,00[20]\n");
    EXPECT_DOUBLE_EQ(FECF->TotalPago(), 100);
    EXPECT_EQ(LeINI("Forma_Pagamento00", "TotalDia"), "80");
}

TEST_F(NaoFiscal, CancelarOCupomFechadoImprimeUmNovoCabecalhoComOCOOCancelado) {
    FECF->SetArredondaItemMFD(true);
    Ativa();
    VendeCupomExemplo();
    ImpressoAteParar();
    // The coupon is already closed, so its cancellation is a document of its own: it takes COO
    // 000002 and quotes 000001 as the coupon it cancels.
    FECF->CancelaCupom();
    const std::string impresso = ImpressoAteParar();
    EXPECT_NE(impresso.find("COO:000002\n"), std::string::npos) << impresso;
    EXPECT_NE(impresso.find("[14]*** CUPOM CANCELADO *** [20]\n"), std::string::npos) << impresso;
    EXPECT_NE(impresso.find("COO do Cupom Cancelado:" + std::string(19, ' ') + "000001\n"), std::string::npos)
        << impresso;
    EXPECT_NE(impresso.find("Valor da Operacao  R$:" + std::string(21, ' ') + "87,50\n"), std::string::npos)
        << impresso;
    // The day totals lose the coupon; the grand total keeps it.
    EXPECT_DOUBLE_EQ(Driver().TotalIsencao(), 0);
    EXPECT_EQ(LeINI("Forma_Pagamento00", "TotalDia"), "0");
    EXPECT_EQ(LeINI("Variaveis", "CuponsCancelados"), "1");
    EXPECT_DOUBLE_EQ(FECF->TotalCancelamentos(), 87.50);
    EXPECT_DOUBLE_EQ(Driver().GrandeTotal(), 92.50);
    EXPECT_EQ(FECF->NumCupom(), "000002");
}

// The kind of the last document stays in the memory, across activations: a coupon
// closed and one cancelled can be told apart after a restart.
TEST_F(NaoFiscal, OTipoDoUltimoDocumentoFicaNaMemoria) {
    FECF->SetArredondaItemMFD(true);
    Ativa();
    EXPECT_EQ(FECF->TipoUltimoDocumento(), docNenhum);
    // The steps share one memory and their order matters: each cancellation needs the coupon left
    // by the step before it, even across the reactivation in between, and the Z reduction comes
    // last because it blocks the printer for the rest of the day.
    const std::pair<const char*, std::function<TBrioECFTipoDocumento()>> passos[] = {
        {"cupom fechado", [&] { VendeCupomExemplo(); return docCF; }},
        {"cupom fechado e cancelado", [&] { FECF->CancelaCupom(); return docCFCancelamento; }},
        {"cupom aberto", [&] { FECF->AbreCupom(); return docCF; }},
        {"cupom aberto e cancelado", [&] { FECF->CancelaCupom(); return docCFCancelamento; }},
        {"leitura X", [&] { FECF->LeituraX(); return docLX; }},
        {"relatório gerencial", [&] { Driver().AbreRelatorioGerencial(); Driver().FechaRelatorio(); return docRG; }},
        {"comprovante não fiscal cancelado",
         [&] {
             std::string suprimento = "SUPRIMENTO";
             Driver().ProgramaComprovanteNaoFiscal(suprimento);
             FECF->AbreNaoFiscal();
             FECF->RegistraItemNaoFiscal("01", 25);
             FECF->CancelaNaoFiscal();
             return docCNFCancelamento;
         }},
        {"redução Z", [&] { FECF->ReducaoZ(); return docRZ; }},
    };
    for (const auto& [nome, passo] : passos) {
        const TBrioECFTipoDocumento esperado = passo();
        EXPECT_EQ(FECF->TipoUltimoDocumento(), esperado) << nome;
        // Checking again after a restart shows that the kind was read back from the file and not
        // merely remembered by the object.
        Reativa();
        EXPECT_EQ(FECF->TipoUltimoDocumento(), esperado) << nome << ", ativado de novo";
    }
}

// The driver keeps the memory file it read between commands; a file changed by
// another program is read again before the next save, which keeps the change.
TEST_F(NaoFiscal, AMemoriaMudadaPorOutroProgramaELidaDeNovoAntesDeGravar) {
    Ativa();
    FECF->AbreCupom();
    FECF->VendeItem("1", "ITEM", "FF", 1, 10);
    {
        ini::TIniFile outro(ArqINI());
        outro.WriteString("Anotacoes", "Quem", "outro programa");
    }
    // This sale saves the memory. Had it written out the copy held since the first item, the
    // section added in between would be lost; both the foreign key and the new item must be in the
    // file afterwards.
    FECF->VendeItem("2", "ITEM", "FF", 1, 5);
    EXPECT_EQ(LeINI("Anotacoes", "Quem"), "outro programa");
    EXPECT_EQ(LeINI("Item_Cupom001", "ValorUnit"), "5");
    EXPECT_EQ(LeINI("Variaveis", "SubTotal"), "15");
    Reativa();
    EXPECT_DOUBLE_EQ(FECF->Subtotal(), 15);
}

// ---------------------------------------------------------------------------
// Journal

TEST_F(NaoFiscal, LinhasGravadasEInterrompidasAntesDeImprimirSaemNaProximaAtivacao) {
    Ativa();
    // EXPECT_EXIT runs its statement in a child process, so the activation and the kill happen
    // there. The parent's component stays inactive and learns of them only through the files on
    // disk and the bytes the peer received.
    FECF->Desativar();
    // A real process killed between the save of the memory and the print.
    EXPECT_EXIT(
        {
            Driver().OnJornalGravado = [] { ::raise(SIGKILL); };
            FECF->Ativar();
            FECF->AbreCupom();
            ::_exit(0);
        },
        ::testing::KilledBySignal(SIGKILL), "");
    Espera(3);  // what the child sent at its activation
    // The record and the count have to be reset together; a count left at its old value would make
    // the next wait look for bytes that were just thrown away.
    FPeer.ClearReceived();
    FVistos = 0;

    const std::string jornal = LeArquivo(ArqBUF());
    EXPECT_NE(jornal.find("COO:000001\r\n"), std::string::npos) << ComoTexto(jornal);
    EXPECT_NE(jornal.find("COMPROVANTE  * NAO FISCAL *"), std::string::npos);
    EXPECT_EQ(LeINI("Variaveis", "NumCupom"), "1");  // the memory was saved first

    FECF->Ativar();
    // Activation sends its own three bytes and then the journal, unchanged. The coupon is finished
    // from those lines and not opened again, so it keeps COO 000001, the state is that of a sale
    // and the journal ends empty.
    EXPECT_EQ(Impresso(3 + jornal.size()), ComoTexto("\x1b@\x0f" + jornal));
    EXPECT_EQ(rtl::FileSize(ArqBUF()), 0);
    EXPECT_EQ(FECF->Estado(), estVenda);
    EXPECT_EQ(FECF->NumCupom(), "000001");
}

TEST_F(NaoFiscal, FalhaAoGravarAMemoriaDesfazOCupomETiraSuasLinhasDoJornal) {
    Ativa();
    // A folder in place of the file: the renamed temporary copy cannot take its place.
    const std::string guardado = LeArquivo(ArqINI());
    rtl::DeleteFile(ArqINI());
    rtl::ForceDirectories(ArqINI());
    EXPECT_THROW(FECF->AbreCupom(), EBrioECFErro);
    // Nothing of the failed opening may remain: the counters and the state go back, and the lines
    // already written to the journal are taken out, or the next activation would print a coupon
    // that does not exist.
    EXPECT_EQ(FECF->NumCupom(), "000000");
    EXPECT_EQ(FECF->NumCCF(), "000000");
    EXPECT_EQ(Driver().Estado(), estLivre);
    EXPECT_EQ(rtl::FileSize(ArqBUF()), 0);
    // A report that cannot be opened leaves its counters as they were, too.
    EXPECT_THROW(Driver().AbreRelatorioGerencial(), EBrioECFErro);
    EXPECT_EQ(FECF->NumGNF(), "000000");
    EXPECT_EQ(FECF->NumGRG(), "000000");
    ::rmdir(ArqINI().c_str());
    // The folder has to be removed before a file can take its name. The temporary stream closes at
    // the end of the statement, so the whole text is in place before the driver looks at it.
    std::ofstream(ArqINI(), std::ios::binary) << guardado;
    FECF->AbreCupom();
    // The failed attempts used up no number, so the first coupon that works is still number 1.
    EXPECT_EQ(FECF->NumCupom(), "000001");
}

// ---------------------------------------------------------------------------
// Day: Z reduction and X reading

TEST_F(NaoFiscal, SegundaReducaoZNoDiaERecomecoComLeituraX) {
    Ativa();
    FECF->ReducaoZ();
    EXPECT_EQ(FECF->Estado(), estBloqueada);
    // The driver is called directly here, and its own message for a second reduction on the same
    // day is expected.
    EXPECT_EQ(Mensagem([&] { Driver().ReducaoZ(); }), "Dia já foi fechado. Redução Z já emitida");
    EXPECT_THROW(Driver().AbreCupom(), EBrioECFCMDInvalido);

    FAgora = Quando(18, 8, 0, 0);
    EXPECT_EQ(FECF->Estado(), estRequerX);
    FECF->LeituraX();
    EXPECT_EQ(FECF->Estado(), estLivre);
    EXPECT_EQ(FECF->NumCupom(), "000002");
    // The reduction of the 17th took COO 000001, so the X reading that opens the 18th is 000002,
    // and this also becomes the first number of the new day.
    EXPECT_EQ(FECF->NumCOOInicial(), "000002");
    EXPECT_EQ(FECF->NumCRZ(), "0001");
    EXPECT_EQ(LeINI("Variaveis", "LeiturasX"), "1");
}

TEST_F(NaoFiscal, DiaComVendasSemReducaoZPedeAReducaoNoDiaSeguinte) {
    FECF->SetArredondaItemMFD(true);
    Ativa();
    VendeCupomExemplo();
    FAgora = Quando(18, 8, 0, 0);
    EXPECT_EQ(FECF->Estado(), estRequerZ);
    EXPECT_THROW(Driver().AbreCupom(), EBrioECFCMDInvalido);
    FECF->ReducaoZ();
    // A reduction of an earlier day starts the new one at once.
    EXPECT_EQ(FECF->Estado(), estLivre);
    // The day's figures go back to zero with the reduction, while the grand total keeps its 92.50:
    // it accumulates across days.
    EXPECT_DOUBLE_EQ(Driver().TotalIsencao(), 0);
    EXPECT_DOUBLE_EQ(Driver().VendaBruta(), 0);
    EXPECT_DOUBLE_EQ(Driver().GrandeTotal(), 92.50);
    EXPECT_EQ(LeINI("Variaveis", "ReducoesZ"), "1");
    // The memory survives a restart.
    Reativa();
    EXPECT_EQ(FECF->Estado(), estLivre);
    EXPECT_EQ(FECF->NumCupom(), "000002");
}

// A report still open at midnight (a power cut in its middle) stays open across the day's
// change and a restart; closed, it leaves the day's Z to be made.
TEST_F(NaoFiscal, RelatorioAbertoAMeiaNoiteFicaAbertoAteSerFechado) {
    Ativa();
    VendeCupomExemplo();
    FECF->AbreRelatorioGerencial(0);
    FECF->LinhaRelatorioGerencial("CONTROLE DE ENCERRANTES");
    FAgora = Quando(18, 8, 0, 0);
    Reativa();
    // The coupon of the 17th would call for a Z reduction by now, but an open report comes first:
    // the state must allow closing it, and only then does the pending reduction show.
    EXPECT_EQ(FECF->Estado(), estRelatorio);
    FECF->FechaRelatorio();
    EXPECT_EQ(FECF->Estado(), estRequerZ);
}

// The value printed after a label of the readings ("Reducoes Z:      0001" gives "0001").
std::string ValorDaLinha(const std::string& impresso, const std::string& rotulo) {
    // Takes the first occurrence of the label, so the label must be specific enough not to match
    // an earlier line. "(ausente)" makes a missing label look different from a label with no
    // value.
    const size_t i = impresso.find(rotulo);
    if (i == std::string::npos) return "(ausente)";
    const size_t fim = impresso.find('\n', i);
    return rtl::Trim(impresso.substr(i + rotulo.size(), fim - i - rotulo.size()));
}

TEST_F(NaoFiscal, ReducaoZDoDiaComSeusContadoresVendaBrutaEDinheiroDaGaveta) {
    Ativa();
    FECF->ProgramaAliquota(18, 'T');
    FECF->Suprimento(100, "", "SUPRIMENTO", "DINHEIRO");  // the day's first document
    const std::string primeiro = FECF->NumCupom();
    // A coupon with an item cancelled and a discount, paid with change.
    FECF->AbreCupom();
    FECF->VendeItem("1", "PARAFUSO", "18", 1, 10, 0, "UN");
    FECF->VendeItem("2", "ARRUELA", "18", 2, 5, 0, "UN");
    FECF->CancelaItemVendido(2);
    // From here the coupon is worth 9: the second item's 10 was cancelled and 1 is taken off the
    // remaining 10. The payment of 20 then gives back 11, so only 9 stays in the drawer.
    FECF->SubtotalizaCupom(-1);
    FECF->EfetuaPagamento("01", 20);
    FECF->FechaCupom("");
    // A coupon cancelled after it closed.
    FECF->AbreCupom();
    FECF->VendeItem("3", "BROCA", "18", 1, 7, 0, "UN");
    FECF->SubtotalizaCupom(0);
    FECF->EfetuaPagamento("01", 7);
    FECF->FechaCupom("");
    FECF->CancelaCupom();
    FECF->Sangria(30, "", "SANGRIA", "DINHEIRO");
    const std::string ultimo = FECF->NumCupom();
    ImpressoAteParar();

    FECF->ReducaoZ();
    const std::string z = ImpressoAteParar();
    EXPECT_EQ(ValorDaLinha(z, "Reducoes Z:"), "0001") << z;
    EXPECT_EQ(ValorDaLinha(z, "COO do Primeiro Cupom:"), primeiro) << z;
    EXPECT_EQ(ValorDaLinha(z, "COO do Ultimo Cupom:"), ultimo) << z;
    // Every item registered (the cancelled ones too, before the discount), and the net by rate.
    EXPECT_EQ(ValorDaLinha(z, "Venda Bruta Diaria:"), "27,00") << z;
    EXPECT_EQ(ValorDaLinha(z, "T O T A L   R$"), "9,00") << z;
    EXPECT_EQ(ValorDaLinha(z, "Totalizador Geral:"), "27,00") << z;
    // The drawer: the supply, the coupon net of change, less the withdrawal.
    EXPECT_EQ(ValorDaLinha(z, "01  DINHEIRO"), "79,00") << z;
    // The recorded reduction says the same.
    EXPECT_EQ(FECF->NumCRZ(), "0001");
    std::string rdz = Driver().DadosUltimaReducaoZ();
    // The recorded text ends its lines with CR LF; without the CR each expected line can be
    // matched whole by adding a plain newline.
    std::erase(rdz, '\r');
    // The figures tie up: cancellations are 10 for the item plus 7 for the coupon, 17 in all, and
    // 27 - 17 - 1 of discount gives the net sale of 9.
    for (const std::string& linha : {"NumCOOInicial = " + primeiro, std::string("NumCRZ = 000001"),
                                     std::string("VendaBruta = 27,00"), std::string("VendaLiquida = 9,00"),
                                     std::string("TotalCancelamentos = 17,00"), std::string("TotalDescontos = 1,00"),
                                     std::string("01_DINHEIRO = 79,00")})
        EXPECT_NE(rdz.find(linha + "\n"), std::string::npos) << linha << "\n" << rdz;

    // The next day begins with its own first document.
    FAgora = Quando(18, 8, 0, 0);
    FECF->LeituraX();
    ImpressoAteParar();
    FECF->Suprimento(5, "", "SUPRIMENTO", "DINHEIRO");
    const std::string seguinte = FECF->NumCOOInicial();
    FECF->ReducaoZ();
    const std::string z2 = ImpressoAteParar();
    EXPECT_EQ(ValorDaLinha(z2, "Reducoes Z:"), "0002") << z2;
    EXPECT_EQ(ValorDaLinha(z2, "COO do Primeiro Cupom:"), seguinte) << z2;
    // The number right after the last document belongs to the Z reduction itself, so the new day
    // cannot begin before the one after that.
    EXPECT_GT(std::stoi(seguinte), std::stoi(ultimo) + 1);
}

// The substitution total is its own line of the Z, never also a 0 % rate.
TEST_F(NaoFiscal, ReducaoZContaASubstituicaoSoEmFFENaoComoAliquota) {
    Ativa();
    FECF->ProgramaAliquota(18, 'T');
    FECF->AbreCupom();
    FECF->VendeItem("1", "GASOLINA COMUM", "FF", 20.5, 5.79, 0, "L");
    FECF->VendeItem("2", "OLEO", "18", 1, 29.90, 0, "UN");
    FECF->SubtotalizaCupom(0);
    FECF->EfetuaPagamento("01", 200);
    FECF->FechaCupom("");
    ImpressoAteParar();
    FECF->ReducaoZ();
    const std::string z = ImpressoAteParar();
    // 20.5 x 5.79 is 118.695. Item rounding is not turned on in this test, so the third decimal is
    // dropped and 118,69 is expected.
    EXPECT_EQ(ValorDaLinha(z, "Substituicao Tributaria (FF)"), "118,69") << z;

    TBrioECFDadosRZ& rz = Driver().DadosReducaoZClass();
    EXPECT_DOUBLE_EQ(rz.SubstituicaoTributariaICMS, 118.69);
    ASSERT_EQ(rz.TodasAliquotas().Count(), 1);
    EXPECT_DOUBLE_EQ(rz.TodasAliquotas()[0]->Aliquota, 18);
    EXPECT_DOUBLE_EQ(rz.TodasAliquotas()[0]->Total, 29.90);
    std::string rdz = Driver().DadosUltimaReducaoZ();
    EXPECT_EQ(rdz.find("T0000"), std::string::npos) << rdz;
    EXPECT_NE(rdz.find("T1800 = 29,90"), std::string::npos) << rdz;
    // A rate still finds its place for the sale.
    std::string aliquota = "18";
    // The argument is passed by reference and the rate is replaced by its position: FF, NN and II
    // hold 01 to 03, and the 18 % programmed above is 04. The reduction's own list, with a single
    // rate, has no effect on that numbering.
    FECF->AchaICMSAliquota(aliquota);
    EXPECT_EQ(aliquota, "04");
}

// ---------------------------------------------------------------------------
// Bad input

TEST_F(NaoFiscal, EntradasInvalidasTemAsMensagensDoDriver) {
    Ativa();
    TBrioECFNaoFiscal& nf = Driver();
    EXPECT_EQ(Mensagem([&] { nf.VendeItem("1", "ITEM", "01", 1, 1); }),
              "O Estado da Impressora nao é \"VENDA\" Cupom não Aberto");
    nf.AbreCupom();
    // Only positions 01 to 03 exist in a new file, so "09" points past the table and "x" is
    // neither a position nor a known rate.
    EXPECT_EQ(Mensagem([&] { nf.VendeItem("1", "ITEM", "09", 1, 1); }), "Aliquota 09 Inválida");
    EXPECT_EQ(Mensagem([&] { nf.VendeItem("1", "ITEM", "x", 1, 1); }), "Aliquota x Inválida");
    EXPECT_EQ(Mensagem([&] { nf.VendeItem("1", "ITEM", "01", 0, 1); }), "Erro. Parâmetros inválidos.");
    EXPECT_EQ(Mensagem([&] { nf.CancelaItemVendido(1); }), "Nenhum Item foi vendido ainda");
    nf.VendeItem("1", "ITEM", "01", 2, 5);
    EXPECT_EQ(Mensagem([&] { nf.CancelaItemVendido(2); }), "Item (002) fora da Faixa.");
    EXPECT_EQ(Mensagem([&] { nf.CancelaItemVendido(0); }), "Item (000) fora da Faixa.");
    nf.CancelaItemVendido(1);
    EXPECT_DOUBLE_EQ(nf.Subtotal(), 0);
    EXPECT_EQ(Mensagem([&] { nf.CancelaItemVendido(1); }), "Item (001) já foi cancelado.");
    EXPECT_EQ(Mensagem([&] { nf.EfetuaPagamento("01", 1); }), "O Estado da Impressora nao é \"PAGAMENTO\"");
    // The only item sold has been cancelled, so the coupon is treated as empty and cannot go on to
    // payment. It stays open for sales, which the next item depends on.
    EXPECT_EQ(Mensagem([&] { nf.SubtotalizaCupom(0); }), "Nenhum Item foi vendido ainda");
    nf.VendeItem("2", "ITEM", "01", 1, 10);
    nf.SubtotalizaCupom(0);
    EXPECT_EQ(Mensagem([&] { nf.EfetuaPagamento("07", 1); }), "Forma de Pagamento 07 Inválida");
    EXPECT_EQ(Mensagem([&] { nf.FechaCupom(); }), "Total Pago é inferior ao Total do Cupom");
    nf.EfetuaPagamento("01", 10);
    // The payment of 10 covers the total exactly; from then on the one way forward is to close the
    // coupon.
    EXPECT_EQ(Mensagem([&] { nf.EfetuaPagamento("01", 1); }), "Total pago já foi atingido Cupom deve ser encerrado");
    nf.FechaCupom();
    EXPECT_EQ(Mensagem([&] { nf.FechaCupom(); }), "O Estado da Impressora nao é \"PAGAMENTO\"Não houve SubTotal");
    EXPECT_EQ(Mensagem([&] { nf.AbreCupomVinculado("", "01", "", 10); }), "COO inválido");
    EXPECT_EQ(Mensagem([&] { nf.AbreCupomVinculado("1", "05", "", 10); }), "Posição de Pagamento: 05 inválida");
}

TEST_F(NaoFiscal, FalhaAoGravarAMemoriaDepoisDeImprimirDevolveOsContadores) {
    Ativa();
    FECF->AbreCupom();
    FECF->VendeItem("1", "ITEM", "FF", 1, 10);
    const std::string guardado = LeArquivo(ArqINI());
    rtl::DeleteFile(ArqINI());
    rtl::ForceDirectories(ArqINI());
    EXPECT_THROW(Driver().VendeItem("2", "OUTRO", "01", 1, 5), EBrioECFErro);
    // The 5.00 of the refused item must be in none of the three totals, or the driver would
    // disagree with the file it could not write.
    EXPECT_DOUBLE_EQ(Driver().Subtotal(), 10);
    EXPECT_DOUBLE_EQ(Driver().GrandeTotal(), 10);
    EXPECT_DOUBLE_EQ(Driver().TotalSubstituicaoTributaria(), 10);
    EXPECT_THROW(Driver().SubtotalizaCupom(0), EBrioECFErro);
    // The subtotal could not be saved, so the coupon must not move on to payment: it stays in the
    // sale state, and the item below can still be sold.
    EXPECT_EQ(Driver().Estado(), estVenda);
    ::rmdir(ArqINI().c_str());
    std::ofstream(ArqINI(), std::ios::binary) << guardado;
    // The file is whole again: the next item is number 2 and everything reaches the file.
    Driver().VendeItem("2", "OUTRO", "01", 1, 5);
    EXPECT_DOUBLE_EQ(Driver().Subtotal(), 15);
    Reativa();
    EXPECT_DOUBLE_EQ(Driver().Subtotal(), 15);
    EXPECT_EQ(LeINI("Item_Cupom001", "Descricao"), "OUTRO");
}

// ---------------------------------------------------------------------------
// Tables, linked voucher, withdrawal

TEST_F(NaoFiscal, FormasDePagamentoProgramadasEComprovanteVinculado) {
    Ativa();
    std::string cartao = "CARTAO";
    FECF->ProgramaFormaPagamento(cartao);
    // The argument comes back changed, padded to 20 characters, which is why a variable is passed
    // and not a literal. The file keeps the name without the padding.
    EXPECT_EQ(cartao, rtl::PadRight("CARTAO", 20));
    std::string outra = "cartao";
    FECF->ProgramaFormaPagamento(outra);  // the same description in other case adds nothing
    // Sections count from 00 but the index inside counts from 01, so the second payment form is
    // section 01 with index "02".
    EXPECT_EQ(LeINI("Forma_Pagamento01", "Indice"), "02");
    EXPECT_EQ(LeINI("Forma_Pagamento01", "Descricao"), "CARTAO");
    EXPECT_EQ(LeINI("Forma_Pagamento02", "Descricao"), "*FIM*");

    FECF->AbreCupom();
    FECF->VendeItem("1", "ITEM", "FF", 1, 30);
    FECF->SubtotalizaCupom(0);
    FECF->EfetuaPagamento("01", 40);
    FECF->FechaCupom();
    ImpressoAteParar();
    // The position "02" exists but coupon 1 was paid with "01" alone, so a voucher linked to the
    // card is refused. The refusal leaves the printer free for the valid voucher that follows.
    EXPECT_EQ(Mensagem([&] { Driver().AbreCupomVinculado("1", "02", "", 30); }),
              "Forma de Pagamento: " + rtl::PadRight("CARTAO", 20) + " não foi utilizada no Cupom anterior");
    FECF->AbreCupomVinculado("1", "01", 30);
    EXPECT_EQ(FECF->Estado(), estRelatorio);
    FECF->LinhaCupomVinculado("Via do cliente");
    FECF->FechaRelatorio();
    EXPECT_EQ(FECF->Estado(), estLivre);
    const std::string impresso = ImpressoAteParar();
    EXPECT_NE(impresso.find("GNF:000001         CDC:000001"), std::string::npos) << impresso;
    EXPECT_NE(impresso.find("COMPROVANTE NAO FISCAL VINCULADO"), std::string::npos);
    EXPECT_NE(impresso.find("COO do documento de compra:" + std::string(15, ' ') + "000001\n"), std::string::npos);
    EXPECT_NE(impresso.find("VALOR TOTAL DA COMPRA   R$:" + std::string(16, ' ') + "30,00\n"), std::string::npos);
    EXPECT_NE(impresso.find("Via do cliente\n"), std::string::npos);
    EXPECT_EQ(FECF->NumCDC(), "000001");
}

TEST_F(NaoFiscal, ComprovanteNaoFiscalCanceladoDevolveOTotalDoComprovante) {
    Ativa();
    std::string suprimento = "SUPRIMENTO";
    Driver().ProgramaComprovanteNaoFiscal(suprimento);
    FECF->AbreNaoFiscal();
    FECF->RegistraItemNaoFiscal("01", 25);
    // The total goes up as soon as the item is registered and does not wait for the voucher to
    // close, so the cancellation has to take the 25 off again and remove the voucher's own entry.
    EXPECT_EQ(LeINI("Comprovante_nao_Fiscal00", "TotalDia"), "25");
    FECF->CancelaNaoFiscal();
    EXPECT_EQ(FECF->Estado(), estLivre);
    EXPECT_EQ(LeINI("Comprovante_nao_Fiscal00", "TotalDia"), "0");
    EXPECT_EQ(LeINI("CNF_Cupom00", "PosCNF"), "*FIM*");
    const std::string impresso = ImpressoAteParar();
    EXPECT_NE(impresso.find("[14]*** CUPOM CANCELADO *** [20]\n"), std::string::npos) << impresso;
}

TEST_F(NaoFiscal, SangriaProgramaOComprovanteNoPrimeiroUso) {
    Ativa();
    // No voucher has been programmed before this call, so one is created from the description. The
    // single call also completes the document, which leaves the printer free afterwards.
    FECF->Sangria(10, "", "SANGRIA", "DINHEIRO");
    EXPECT_EQ(FECF->Estado(), estLivre);
    EXPECT_EQ(LeINI("Comprovante_nao_Fiscal00", "Descricao"), "SANGRIA");
    EXPECT_EQ(LeINI("Comprovante_nao_Fiscal00", "TotalDia"), "10");
    // The money leaves the drawer.
    EXPECT_EQ(LeINI("Forma_Pagamento00", "TotalDia"), "-10");
    const std::string impresso = ImpressoAteParar();
    EXPECT_NE(impresso.find("001" + std::string(10, ' ') + "SANGRIA" + std::string(23, ' ') + "10,00\n"), std::string::npos)
        << impresso;
}

// ---------------------------------------------------------------------------
// Formatting tags and blocks of lines in a management report

TEST_F(NaoFiscal, EtiquetasDeAlinhamentoLinhaDuplaEBlocosDeLinhas) {
    Ativa();
    {
        ini::TIniFile ini(ArqINI());
        // Ten columns keep the expected lines short. The value is read at activation, hence the
        // restart below; the ASSERT stops the test at once if it did not take effect, as the later
        // widths depend on it.
        ini.WriteInteger("Impressora", "Colunas", 10);
    }
    Reativa();
    ASSERT_EQ(FECF->Colunas(), 10);
    FECF->AbreRelatorioGerencial();
    ImpressoAteParar();

    FECF->LinhaRelatorioGerencial("<ce>ABC</ce>");
    // Three characters leave seven spaces in ten columns; the odd one goes to the right, giving
    // three before and four after.
    EXPECT_EQ(ImpressoAteParar(), "   ABC    \n");
    FECF->LinhaRelatorioGerencial("</linha_dupla>");
    EXPECT_EQ(ImpressoAteParar(), "==========\n");

    std::vector<int> blocos;
    FECF->SetOnGravarLog([&](const std::string& ALogLine, bool& Tratado) {
        Tratado = true;
        if (!rtl::StartsText("LinhaRelatorioGerencial(", ALogLine)) return;
        int linhas = 0;
        // A line feed appears in the log as "[LF]", so counting the marks tells how many lines one
        // command to the driver carried.
        for (size_t p = ALogLine.find("[LF]"); p != std::string::npos; p = ALogLine.find("[LF]", p + 1)) ++linhas;
        blocos.push_back(linhas);
    });
    FECF->SetMaxLinhasBuffer(5);
    std::string texto, esperado;
    for (int i = 1; i <= 12; ++i) {
        texto += "L" + rtl::IntToStrZero(i, 2) + "\n";
        esperado += "L" + rtl::IntToStrZero(i, 2) + "\n";
    }
    FECF->LinhaRelatorioGerencial(texto);
    // Twelve lines with a limit of five go out as three commands of 5, 5 and 2 lines.
    EXPECT_EQ(blocos, (std::vector<int>{5, 5, 2}));
    // Each newline of the expected text is sent as CR LF, so the twelve lines take twelve bytes
    // more than their 48 characters.
    EXPECT_EQ(Impresso(esperado.size() + 12), esperado);
    FECF->FechaRelatorio();
    EXPECT_EQ(FECF->Estado(), estLivre);
}

// ---------------------------------------------------------------------------
// A printer that stops answering does not freeze the till

TEST_F(NaoFiscal, EsperaPelaImpressoraTemLimiteEPerguntaSeTentaDeNovo) {
    Ativa();
    FECF->SetTimeOut(1);
    FPeer.SetModemLines(false, true);  // CTS down: the printer is off line
    std::string semResposta;
    try {
        FECF->AbreGaveta();
    } catch (const EBrioECFSemResposta& e) {
        semResposta = e.Message();
    }
    EXPECT_EQ(semResposta, "Impressora NaoFiscal não está em linha");
    // The failed wait must also clear the waiting flag; left set, it would show the component as
    // still busy with a command that is over.
    EXPECT_FALSE(FECF->AguardandoResposta());

    // With retries the operator is asked; the printer is back for the second look.
    FECF->SetReTentar(true);
    std::vector<std::string> perguntas;
    FECF->SetOnMsgRetentar([&](const std::string& Mensagem, const std::string& Situacao, bool& Result) {
        perguntas.push_back(Mensagem + "|" + Situacao);
        // Bringing the line back inside the question makes the second look succeed, so exactly one
        // question is expected. Result set to true is the operator's choice to try again.
        FPeer.SetModemLines(true, true);
        Result = true;
    });
    FECF->AbreGaveta();
    EXPECT_EQ(perguntas, std::vector<std::string>{"A impressora NaoFiscal não está pronta.|VerEmLinha"});
    // The drawer command went out both times; only the wait after it failed the first.
    EXPECT_EQ(Impresso(6), "[27]v[150][27]v[150]");

    // A printer off line at activation stops it.
    FECF->Desativar();
    FPeer.SetModemLines(false, true);
    // Retries are still on and the handler would bring the line back, yet activation is expected
    // to fail with a message of its own and leave the component inactive.
    EXPECT_EQ(Mensagem([&] { FECF->Ativar(); }), "Impressora: NaoFiscal não está pronta.");
    EXPECT_FALSE(FECF->Ativo());
}

}  // namespace
