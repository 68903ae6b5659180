// Operations of the printer component beyond the fiscal coupon: non-fiscal
// receipts, withdrawals and supplies, the drawer, readings and memory files,
// the printer's tables, management reports, linked receipts, formatting tags,
// the port search, the operator and program identification and file signing.
#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "ecf/BrioECF.h"
#include "ecf/BrioTagProcessor.h"
#include "platform/device/BrioDevice.h"
#include "ecf/BrioECFErro.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Math.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"

namespace ecf {

namespace {

std::string Int(int v) { return rtl::IntToStr(v); }
std::string Data(rtl::TDateTime v) { return rtl::DateToStr(v); }
// Rounds to two decimals, so 10.456 becomes 10.46. The methods below round before logging, so that
// the log, the events and the printer share one amount.
double Money(double v) { return rtl::RoundTo(v, -2); }

// The lines of a re-flowed text (each ended by LF), without their LF.
std::vector<std::string> LinhasDe(const std::string& ajustado) {
    // "a\n\nb\n" gives "a", "" and "b": an empty line in the middle is kept, while the LF at the
    // very end adds no further line. An empty text gives an empty list.
    std::vector<std::string> linhas;
    size_t ini = 0;
    while (ini < ajustado.size()) {
        size_t fim = ajustado.find('\n', ini);
        if (fim == std::string::npos) fim = ajustado.size();
        linhas.push_back(ajustado.substr(ini, fim - ini));
        // Steps over the LF. When the last line has none, fim is the text's size, ini goes one
        // past it and the loop ends.
        ini = fim + 1;
    }
    return linhas;
}

// A withdrawal or supply with its defaults: the value to two decimals, the
// receipt kind and the payment form by description.
struct Movimento {
    double Valor;
    std::string Obs, CNF, FPG;
};

// Defaults replace empty strings and nothing else: a description made of blanks is passed on as it
// came. Only the note is trimmed, and on the right side alone, so its indentation survives.
Movimento NormalizaMovimento(double valor, const std::string& obs, const std::string& cnf, const std::string& fpg,
                             const char* cnfPadrao) {
    return {Money(valor), rtl::TrimRight(obs), cnf.empty() ? cnfPadrao : cnf, fpg.empty() ? "DINHEIRO" : fpg};
}

// Supplies the closing parenthesis as well, so callers put just the method name and the opening
// one in front.
std::string LogMovimento(const Movimento& m) {
    return rtl::FloatToStr(m.Valor) + ", " + m.Obs + ", " + m.CNF + ", " + m.FPG + " )";
}

// Report lines as the printer sent them, back into native text.
void DecodificaLinhas(TBrioECF& ecf, rtl::TStringList& linhas) {
    linhas.SetText(ecf.DecodificarPaginaDeCodigoECF(linhas.Text()));
}

}  // namespace

// ---------------------------------------------------------------- non-fiscal receipts

void TBrioECF::AbreNaoFiscal(const std::string& CPF_CNPJ, const std::string& Nome, const std::string& Endereco) {
    // The command line for the log is set before the operation starts, so it is already in place
    // if a handler or the printer fails. The same order is kept by the operations that follow.
    SetComandoLOG("AbreNaoFiscal( " + CPF_CNPJ + "," + Nome + "," + Endereco + " )");
    ExecutaOperacao([&] { Dispara(OnAntesAbreNaoFiscal, CPF_CNPJ, Nome, Endereco); },
                    [&] { ECF()->AbreNaoFiscal(CPF_CNPJ, Nome, Endereco); }, OnErrorAbreNaoFiscal, {},
                    [&] { Dispara(OnDepoisAbreNaoFiscal, CPF_CNPJ, Nome, Endereco); });
}

// Looks the receipt kind up by its trimmed code and refuses an unknown one with an exception
// before anything is sent to the printer. Unlike opening and closing the receipt, registering an
// item raises no before, after or error event here.
void TBrioECF::RegistraItemNaoFiscal(const std::string& CodCNF, double Valor, const std::string& Obs) {
    const std::string cod = rtl::Trim(CodCNF);
    const double valor = Money(Valor);
    const std::string obs = rtl::TrimRight(Obs);
    SetComandoLOG("RegistraItemNaoFiscal( " + cod + " , " + LogNum(valor) + " , " + obs + " )");
    if (!AchaCNFIndice(cod)) throw EBrioECFErro(rtl::Format("Comprovante não fiscal: %s inválido", {cod}));
    ECF()->RegistraItemNaoFiscal(cod, valor, obs);
}

void TBrioECF::SubtotalizaNaoFiscal(double DescontoAcrescimo, const std::string& MensagemRodape) {
    const double valor = Money(DescontoAcrescimo);
    // The footer is kept in the component as well as sent, because FechaNaoFiscal falls back on it
    // when it is called without a text of its own. The events receive the message as the caller
    // wrote it, the printer the normalised one.
    fsMensagemRodape = NormalizaMensagemRodape(MensagemRodape);
    SetComandoLOG("SubtotalizaNaoFiscal( " + LogNum(valor) + " , " + fsMensagemRodape + " )");
    ExecutaOperacao([&] { Dispara(OnAntesSubtotalizaNaoFiscal, valor, MensagemRodape); },
                    [&] { ECF()->SubtotalizaNaoFiscal(valor, fsMensagemRodape); }, OnErrorSubtotalizaNaoFiscal, {},
                    [&] { Dispara(OnDepoisSubtotalizaNaoFiscal, valor, MensagemRodape); });
}

void TBrioECF::EfetuaPagamentoNaoFiscal(const std::string& CodFormaPagto, double Valor, const std::string& Observacao,
                                        bool ImprimeVinculado) {
    const std::string cod = rtl::Trim(CodFormaPagto);
    std::string obs = rtl::TrimRight(Observacao);
    // Drops line breaks so the note stays on one line. Nothing is put in their place: "a\r\nb"
    // becomes "ab".
    obs.erase(std::remove_if(obs.begin(), obs.end(), [](char c) { return c == '\r' || c == '\n'; }), obs.end());
    const double valor = Money(Valor);
    SetComandoLOG("EfetuaPagamentoNaoFiscal( " + cod + " , " + LogNum(valor) + " , " + obs + ", " +
                  LogBool(ImprimeVinculado) + " )");
    // Checked outside ExecutaOperacao, so a refused payment form throws before the before-event is
    // raised and without passing through the error event.
    TestaFormaPagamento(cod, ImprimeVinculado);
    ExecutaOperacao([&] { Dispara(OnAntesEfetuaPagamentoNaoFiscal, cod, valor, obs, ImprimeVinculado); },
                    [&] { ECF()->EfetuaPagamentoNaoFiscal(cod, valor, obs, ImprimeVinculado); },
                    OnErrorEfetuaPagamentoNaoFiscal, {},
                    [&] { Dispara(OnDepoisEfetuaPagamentoNaoFiscal, cod, valor, obs, ImprimeVinculado); });
}

void TBrioECF::FechaNaoFiscal(const std::string& Observacao, int IndiceBMP) {
    // The text given wins over the footer stored by SubtotalizaNaoFiscal. The test is made before
    // trimming, so a text of blanks counts as given and does not bring the stored footer back.
    std::string obs = Observacao.empty() ? fsMensagemRodape : Observacao;
    obs = NormalizaMensagemRodape(rtl::TrimRight(obs));
    SetComandoLOG("FechaNaoFiscal( " + obs + " )");
    ExecutaOperacao([&] { Dispara(OnAntesFechaNaoFiscal, obs, IndiceBMP); },
                    [&] { ECF()->FechaNaoFiscal(DecodificarTagsFormatacao(obs, true), IndiceBMP); },
                    OnErrorFechaNaoFiscal,
                    [&] {
                        // Footer and consumer belong to the receipt being closed. Left in place,
                        // they would carry over into the next one, whose closing falls back on the
                        // stored footer.
                        fsMensagemRodape.clear();
                        ECF()->Consumidor().Zera();
                    },
                    [&] { Dispara(OnDepoisFechaNaoFiscal, DecodificarPaginaDeCodigoECF(obs), IndiceBMP); });
}

void TBrioECF::CancelaNaoFiscal() {
    SetComandoLOG("CancelaNaoFiscal");
    ExecutaOperacao([&] { Dispara(OnAntesCancelaNaoFiscal, this); }, [&] { ECF()->CancelaNaoFiscal(); },
                    OnErrorCancelaNaoFiscal, {}, [&] { Dispara(OnDepoisCancelaNaoFiscal, this); });
}

// Rounding and defaults are applied once, up front, so the log, both events and the printer see
// the same values. With the descriptions left empty, the receipt kind is "SANGRIA" and the payment
// form "DINHEIRO". IndiceBMP goes to the printer but not to the events.
void TBrioECF::Sangria(double Valor, const std::string& Obs, const std::string& DescricaoCNF,
                       const std::string& DescricaoFPG, int IndiceBMP) {
    const Movimento m = NormalizaMovimento(Valor, Obs, DescricaoCNF, DescricaoFPG, "SANGRIA");
    SetComandoLOG("Sangria( " + LogMovimento(m));
    ExecutaOperacao([&] { Dispara(OnAntesSangria, m.Valor, m.Obs, m.CNF, m.FPG); },
                    [&] { ECF()->Sangria(m.Valor, m.Obs, m.CNF, m.FPG, IndiceBMP); }, OnErrorSangria, {},
                    [&] { Dispara(OnDepoisSangria, m.Valor, m.Obs, m.CNF, m.FPG); });
}

// The counterpart of Sangria, with the same steps; it differs in its events, in the driver call
// and in the default receipt kind, "SUPRIMENTO".
void TBrioECF::Suprimento(double Valor, const std::string& Obs, const std::string& DescricaoCNF,
                          const std::string& DescricaoFPG, int IndiceBMP) {
    const Movimento m = NormalizaMovimento(Valor, Obs, DescricaoCNF, DescricaoFPG, "SUPRIMENTO");
    SetComandoLOG("Suprimento( " + LogMovimento(m));
    ExecutaOperacao([&] { Dispara(OnAntesSuprimento, m.Valor, m.Obs, m.CNF, m.FPG); },
                    [&] { ECF()->Suprimento(m.Valor, m.Obs, m.CNF, m.FPG, IndiceBMP); }, OnErrorSuprimento, {},
                    [&] { Dispara(OnDepoisSuprimento, m.Valor, m.Obs, m.CNF, m.FPG); });
}

// Raises the events of CancelaNaoFiscal, so handlers attached there run for this reversal too. The
// count comes out of the operation through the captured variable and remains 0 if the driver call
// does not take place.
int TBrioECF::EstornaCCD(bool Todos) {
    SetComandoLOG("EstornaCCD( " + LogBool(Todos) + " )");
    int estornados = 0;
    ExecutaOperacao([&] { Dispara(OnAntesCancelaNaoFiscal, this); }, [&] { estornados = ECF()->EstornaCCD(Todos); },
                    OnErrorCancelaNaoFiscal, {}, [&] { Dispara(OnDepoisCancelaNaoFiscal, this); });
    return estornados;
}

void TBrioECF::AbreGaveta() {
    SetComandoLOG("AbreGaveta");
    ECF()->AbreGaveta();
}

bool TBrioECF::GavetaAberta() {
    SetComandoLOG("GavetaAberta");
    // Comparing two booleans with != flips the sensor's answer when GavetaSinalInvertido is set: a
    // reading of true with the inverted signal is reported as a closed drawer.
    return ECF()->GavetaAberta() != GavetaSinalInvertido;
}

// ---------------------------------------------------------------- readings and memory files

void TBrioECF::LeituraX() {
    SetComandoLOG("LeituraX");
    ExecutaOperacao([&] { Dispara(OnAntesLeituraX, this); }, [&] { ECF()->LeituraX(); }, OnErrorLeituraX, {},
                    [&] { Dispara(OnDepoisLeituraX, this); });
}

// Fills the caller's list and then converts it in place to native text. The overload that writes a
// file goes through here, so its lines are already converted when they are saved as CP1252.
void TBrioECF::LeituraXSerial(rtl::TStringList& Linhas) {
    SetComandoLOG("LeituraXSerial( Linhas )");
    ECF()->LeituraXSerial(Linhas);
    DecodificaLinhas(*this, Linhas);
}

void TBrioECF::LeituraXSerial(const std::string& NomeArquivo) {
    SetComandoLOG("LeituraXSerial( " + NomeArquivo + " )");
    rtl::TStringList linhas;
    LeituraXSerial(linhas);
    linhas.SaveToFile(NomeArquivo, rtl::TCodePage::CP1252);
}

// Brackets the reduction with readings of the printer's state. The after-event is raised here
// rather than handed to ExecutaOperacao, so that its handlers run once the new state has been
// read; on failure it is not raised at all.
void TBrioECF::ReducaoZ(rtl::TDateTime DataHora) {
    const auto& fs = rtl::FormatSettings();
    const std::string log =
        "ReducaoZ( " + rtl::FormatDateTime(fs.ShortDateFormat + " " + fs.LongTimeFormat, DataHora) + " )";
    SetComandoLOG(log);
    Estado();
    // Set a second time because the state is read in between, and that reading may leave a command
    // line of its own. The log should name the reduction while it runs.
    SetComandoLOG(log);
    try {
        ExecutaOperacao([&] { Dispara(OnAntesReducaoZ, this); }, [&] { ECF()->ReducaoZ(DataHora); }, OnErrorReducaoZ);
    } catch (...) {
        // The state is read again before the failure goes on; a failure of
        // that reading must not hide the first one.
        try {
            Estado();
        } catch (...) {
        }
        // Rethrows the exception of the reduction itself. The inner handler has finished by then,
        // so this refers to the outer one, with its type and message intact.
        throw;
    }
    Estado();
    Dispara(OnDepoisReducaoZ, this);
}

// Selects by reduction number; the overload below selects by date. Both print on the device, while
// the Serial variants bring the report back as lines. The range is passed on unchecked, as the
// driver is the one to judge it.
void TBrioECF::LeituraMemoriaFiscal(int ReducaoInicial, int ReducaoFinal, bool Simplificada) {
    SetComandoLOG("LeituraMemoriaFiscal( " + Int(ReducaoInicial) + " , " + Int(ReducaoFinal) + " ," +
                  LogBool(Simplificada) + " )");
    ECF()->LeituraMemoriaFiscal(ReducaoInicial, ReducaoFinal, Simplificada);
}

void TBrioECF::LeituraMemoriaFiscal(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal, bool Simplificada) {
    SetComandoLOG("LeituraMemoriaFiscal( " + Data(DataInicial) + " , " + Data(DataFinal) + " ," +
                  LogBool(Simplificada) + " )");
    ECF()->LeituraMemoriaFiscal(DataInicial, DataFinal, Simplificada);
}

void TBrioECF::LeituraMemoriaFiscalSerial(int ReducaoInicial, int ReducaoFinal, rtl::TStringList& Linhas,
                                          bool Simplificada) {
    // The variant that writes a file sets its own command line before calling this method, hence
    // the SeVazio form here instead of a plain SetComandoLOG, so that the outer call with its file
    // name can stay in the log.
    SetComandoLOGSeVazio("LeituraMemoriaFiscalSerial( " + Int(ReducaoInicial) + " , " + Int(ReducaoFinal) +
                         " , Linhas ," + LogBool(Simplificada) + " )");
    ECF()->LeituraMemoriaFiscalSerial(ReducaoInicial, ReducaoFinal, Linhas, Simplificada);
    DecodificaLinhas(*this, Linhas);
}

void TBrioECF::LeituraMemoriaFiscalSerial(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal,
                                          rtl::TStringList& Linhas, bool Simplificada) {
    SetComandoLOGSeVazio("LeituraMemoriaFiscalSerial( " + Data(DataInicial) + " , " + Data(DataFinal) + " , Linhas ," +
                         LogBool(Simplificada) + " )");
    ECF()->LeituraMemoriaFiscalSerial(DataInicial, DataFinal, Linhas, Simplificada);
    DecodificaLinhas(*this, Linhas);
}

// Reads into a local list through the overload above, which also converts the text, and saves it
// afterwards. If the reading throws, the file is not touched.
void TBrioECF::LeituraMemoriaFiscalSerial(int ReducaoInicial, int ReducaoFinal, const std::string& NomeArquivo,
                                          bool Simplificada) {
    SetComandoLOG("LeituraMemoriaFiscalSerial( " + Int(ReducaoInicial) + " , " + Int(ReducaoFinal) + " , " +
                  NomeArquivo + " ," + LogBool(Simplificada) + " )");
    rtl::TStringList linhas;
    LeituraMemoriaFiscalSerial(ReducaoInicial, ReducaoFinal, linhas, Simplificada);
    linhas.SaveToFile(NomeArquivo, rtl::TCodePage::CP1252);
}

void TBrioECF::LeituraMemoriaFiscalSerial(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal,
                                          const std::string& NomeArquivo, bool Simplificada) {
    SetComandoLOG("LeituraMemoriaFiscalSerial( " + Data(DataInicial) + " , " + Data(DataFinal) + " , " + NomeArquivo +
                  " ," + LogBool(Simplificada) + " )");
    rtl::TStringList linhas;
    LeituraMemoriaFiscalSerial(DataInicial, DataFinal, linhas, Simplificada);
    linhas.SaveToFile(NomeArquivo, rtl::TCodePage::CP1252);
}

// Guard for the methods that need an MFD printer. It throws with the model's name and is called
// first in them, before the command line is set or the driver is asked for anything.
void TBrioECF::TestaSeE_MFD() {
    if (!ECF()->MFD()) throw EBrioECFErro("ECF " + ECF()->ModeloStr() + " não é MFD");
}

// Documentos narrows the reading to certain document kinds and is passed to the driver as it is.
// Like the fiscal memory readings, the lines are converted in place after they arrive.
void TBrioECF::LeituraMFDSerial(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal, rtl::TStringList& Linhas,
                                TBrioECFTipoDocumentoSet Documentos) {
    TestaSeE_MFD();
    SetComandoLOGSeVazio("LeituraMFDSerial( " + Data(DataInicial) + " , " + Data(DataFinal) + " , Linhas) ");
    ECF()->LeituraMFDSerial(DataInicial, DataFinal, Linhas, Documentos);
    DecodificaLinhas(*this, Linhas);
}

void TBrioECF::LeituraMFDSerial(int COOInicial, int COOFinal, rtl::TStringList& Linhas,
                                TBrioECFTipoDocumentoSet Documentos) {
    TestaSeE_MFD();
    SetComandoLOGSeVazio("LeituraMFDSerial( " + Int(COOInicial) + " , " + Int(COOFinal) + " , Linhas) ");
    ECF()->LeituraMFDSerial(COOInicial, COOFinal, Linhas, Documentos);
    DecodificaLinhas(*this, Linhas);
}

// The guard runs here and again in the overload that does the reading. This first call makes an
// unsuitable printer fail before the command line is changed.
void TBrioECF::LeituraMFDSerial(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal, const std::string& NomeArquivo,
                                TBrioECFTipoDocumentoSet Documentos) {
    TestaSeE_MFD();
    SetComandoLOG("LeituraMFDSerial( " + Data(DataInicial) + " , " + Data(DataFinal) + " , " + NomeArquivo + " ) ");
    rtl::TStringList linhas;
    LeituraMFDSerial(DataInicial, DataFinal, linhas, Documentos);
    linhas.SaveToFile(NomeArquivo, rtl::TCodePage::CP1252);
}

void TBrioECF::LeituraMFDSerial(int COOInicial, int COOFinal, const std::string& NomeArquivo,
                                TBrioECFTipoDocumentoSet Documentos) {
    TestaSeE_MFD();
    SetComandoLOG("LeituraMFDSerial( " + Int(COOInicial) + " , " + Int(COOFinal) + " , " + NomeArquivo + " ) ");
    rtl::TStringList linhas;
    LeituraMFDSerial(COOInicial, COOFinal, linhas, Documentos);
    linhas.SaveToFile(NomeArquivo, rtl::TCodePage::CP1252);
}

// The driver writes the file itself, so there are no lines to convert here, in contrast to
// LeituraMFDSerial. The file is left unsigned; PafMF_MFD_Espelho adds the signature.
void TBrioECF::EspelhoMFD_DLL(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal, const std::string& NomeArquivo,
                              TBrioECFTipoDocumentoSet Documentos) {
    TestaSeE_MFD();
    SetComandoLOG("EspelhoMFD_DLL( " + Data(DataInicial) + " , " + Data(DataFinal) + " , " + NomeArquivo + " ) ");
    ECF()->EspelhoMFD_DLL(DataInicial, DataFinal, NomeArquivo, Documentos);
}

void TBrioECF::EspelhoMFD_DLL(int COOInicial, int COOFinal, const std::string& NomeArquivo,
                              TBrioECFTipoDocumentoSet Documentos) {
    TestaSeE_MFD();
    SetComandoLOG("EspelhoMFD_DLL( " + Int(COOInicial) + " , " + Int(COOFinal) + " , " + NomeArquivo + " ) ");
    ECF()->EspelhoMFD_DLL(COOInicial, COOFinal, NomeArquivo, Documentos);
}

void TBrioECF::ArquivoMFD_DLL(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal, const std::string& NomeArquivo,
                              TBrioECFTipoDocumentoSet Documentos, TBrioECFFinalizaArqMFD Finalidade) {
    TestaSeE_MFD();
    SetComandoLOG("ArquivoMFD_DLL( " + Data(DataInicial) + " , " + Data(DataFinal) + " , " + NomeArquivo + " ) ");
    ECF()->ArquivoMFD_DLL(DataInicial, DataFinal, NomeArquivo, Documentos, Finalidade);
}

// What the two numbers mean depends on TipoContador: document counters with tpcCOO, reduction
// counters with tpcCRZ. The overload by date has no such argument.
void TBrioECF::ArquivoMFD_DLL(int ContInicial, int ContFinal, const std::string& NomeArquivo,
                              TBrioECFTipoDocumentoSet Documentos, TBrioECFFinalizaArqMFD Finalidade,
                              TBrioECFTipoContador TipoContador) {
    TestaSeE_MFD();
    SetComandoLOG("ArquivoMFD_DLL( " + Int(ContInicial) + " , " + Int(ContFinal) + " , " + NomeArquivo + " ) ");
    ECF()->ArquivoMFD_DLL(ContInicial, ContFinal, NomeArquivo, Documentos, Finalidade, TipoContador);
}

void TBrioECF::ArquivoMFD_Binario_DLL(const std::string& NomeArquivo, rtl::TDateTime DataInicial,
                                      rtl::TDateTime DataFinal) {
    TestaSeE_MFD();
    // The driver takes the dates as text of eight digits, day first: 5 March 2024 becomes
    // "05032024".
    const std::string ini = rtl::FormatDateTime("ddmmyyyy", DataInicial);
    const std::string fim = rtl::FormatDateTime("ddmmyyyy", DataFinal);
    SetComandoLOG("ArquivoMFD_Binario_DLL( " + NomeArquivo + ", " + ini + ", " + fim + " ) ");
    // No dates (both 0) ask for the whole memory: by the dates of 30/12/1899 the printer
    // would give an empty file.
    const TBrioECFTipoDownloadMFD tipo = DataInicial == 0 && DataFinal == 0 ? tdmfdTotal : tdmfdData;
    ECF()->ArquivoMFD_Binario_DLL(tipo, NomeArquivo, ini, fim);
}

// ---------------------------------------------------------------- PAF-ECF files

void TBrioECF::PafMF_MFD_Espelho(int COOInicial, int COOFinal, const std::string& PathArquivo) {
    EspelhoMFD_DLL(COOInicial, COOFinal, PathArquivo, TBrioECFTipoDocumentoSet{docTodos});
    AssinaArquivoComEAD(PathArquivo);
}

void TBrioECF::PafMF_MFD_Espelho(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal, const std::string& PathArquivo) {
    EspelhoMFD_DLL(DataInicial, DataFinal, PathArquivo, TBrioECFTipoDocumentoSet{docTodos});
    AssinaArquivoComEAD(PathArquivo);
}

void TBrioECF::PafMF_MFD_Cotepe1704(int COOInicial, int COOFinal, const std::string& PathArquivo) {
    // The limits are COO numbers, so tpcCOO is named explicitly. finMFD tells the driver the
    // purpose of the file, and the finished file is signed in place afterwards.
    ArquivoMFD_DLL(COOInicial, COOFinal, PathArquivo, TBrioECFTipoDocumentoSet{docTodos}, finMFD, tpcCOO);
    AssinaArquivoComEAD(PathArquivo);
}

void TBrioECF::PafMF_MFD_Cotepe1704(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal,
                                    const std::string& PathArquivo) {
    ArquivoMFD_DLL(DataInicial, DataFinal, PathArquivo, TBrioECFTipoDocumentoSet{docTodos}, finMFD);
    AssinaArquivoComEAD(PathArquivo);
}

// Downloads the binary memory and, on request, writes its signature to a separate file. Each
// requirement has its own exception: an inactive component, a file that did not appear, a signer
// that could not be had.
void TBrioECF::PafMF_ArqMFD_Binario(const std::string& APathArquivo, rtl::TDateTime DataInicial,
                                    rtl::TDateTime DataFinal, bool Assinar) {
    if (!Ativo()) throw EBrioECFNaoInicializado("Componente BrioECF não está Ativo");
    ArquivoMFD_Binario_DLL(APathArquivo, DataInicial, DataFinal);
    // The driver call may return without having produced the file, so its presence is tested
    // before success is reported or a signature is calculated.
    if (!rtl::FileExists(APathArquivo))
        throw EBrioEADException("Arquivo MFD: \"" + APathArquivo + "\" não foi gerado");
    if (!Assinar) return;
    TBrioEADAssinador* assinador = AssinadorEAD();
    if (!assinador) throw EBrioECFErro("Assinador EAD não atribuído");
    const std::string ead = assinador->CalcularEADArquivo(APathArquivo);
    // The signature goes beside the binary instead of into it, which leaves the downloaded bytes
    // unchanged. For "mfd.bin" the signature file is "mfd.TXT", holding "EAD", the signature and a
    // line end.
    rtl::WriteFileBytes(rtl::ChangeFileExt(APathArquivo, ".TXT"), "EAD" + ead + "\r\n");
}

// ---------------------------------------------------------------- printer tables

TBrioECFAliquotas& TBrioECF::Aliquotas() {
    SetComandoLOG("Aliquotas");
    return ECF()->Aliquotas();
}

void TBrioECF::CarregaAliquotas() {
    SetComandoLOG("CarregaAliquotas");
    ECF()->CarregaAliquotas();
}

void TBrioECF::LerTotaisAliquota() {
    SetComandoLOG("LerTotaisAliquota");
    ECF()->LerTotaisAliquota();
}

void TBrioECF::ProgramaAliquota(double Aliquota, char Tipo, const std::string& Posicao) {
    SetComandoLOG("ProgramaAliquota( " + LogNum(Aliquota) + " , " + std::string(1, Tipo) + " , " + Posicao + " )");
    ECF()->ProgramaAliquota(Aliquota, Tipo, Posicao);
}

void TBrioECF::CarregaTotalizadoresNaoTributados() {
    SetComandoLOG("CarregaTotalizadoresNaoTributados");
    ECF()->CarregaTotalizadoresNaoTributados();
}

void TBrioECF::LerTotaisTotalizadoresNaoTributados() {
    SetComandoLOG("LerTotaisTotalizadoresNaoTributados");
    ECF()->LerTotaisTotalizadoresNaoTributados();
}

TBrioECFFormasPagamento& TBrioECF::FormasPagamento() {
    SetComandoLOG("FormasPagamento");
    return ECF()->FormasPagamento();
}

// Loads the table and then turns the descriptions into native text, in place. The conversion has
// to follow a load: run again over the same entries, it would convert text that is already native.
void TBrioECF::CarregaFormasPagamento() {
    SetComandoLOG("CarregaFormasPagamento");
    ECF()->CarregaFormasPagamento();
    // Taken from ECF() and not from the component's own FormasPagamento(), which would replace the
    // command line just set for the log. The other Carrega methods with descriptions do likewise.
    auto& lista = ECF()->FormasPagamento();
    for (int i = 0; i < lista.Count(); ++i) lista[i]->Descricao = DecodificarPaginaDeCodigoECF(lista[i]->Descricao);
}

void TBrioECF::LerTotaisFormaPagamento() {
    SetComandoLOG("LerTotaisFormaPagamento");
    ECF()->LerTotaisFormaPagamento();
}

// Descricao is an in-out argument: after the call the caller's string holds the text in the
// printer's code page, or whatever the driver has made of it. Passing the same variable again
// would encode it twice.
void TBrioECF::ProgramaFormaPagamento(std::string& Descricao, bool PermiteVinculado, const std::string& Posicao) {
    // Logged before the conversion, so the log holds the description as the caller wrote it.
    SetComandoLOG("ProgramaFormaPagamento( " + Descricao + " , " + LogBool(PermiteVinculado) + " , " + Posicao + " )");
    Descricao = CodificarPaginaDeCodigoECF(Descricao);
    ECF()->ProgramaFormaPagamento(Descricao, PermiteVinculado, Posicao);
}

TBrioECFRelatoriosGerenciais& TBrioECF::RelatoriosGerenciais() {
    SetComandoLOG("RelatoriosGerenciais");
    return ECF()->RelatoriosGerenciais();
}

void TBrioECF::CarregaRelatoriosGerenciais() {
    SetComandoLOG("CarregaRelatoriosGerenciais");
    ECF()->CarregaRelatoriosGerenciais();
    auto& lista = ECF()->RelatoriosGerenciais();
    for (int i = 0; i < lista.Count(); ++i) lista[i]->Descricao = DecodificarPaginaDeCodigoECF(lista[i]->Descricao);
}

// Same contract as ProgramaFormaPagamento: the description is encoded in the caller's own string
// and then handed to the driver, which may change it if it takes a reference.
void TBrioECF::ProgramaRelatoriosGerenciais(std::string& Descricao, const std::string& Posicao) {
    SetComandoLOG("ProgramaRelatoriosGerenciais( " + Descricao + " , " + Posicao + " )");
    Descricao = CodificarPaginaDeCodigoECF(Descricao);
    ECF()->ProgramaRelatorioGerencial(Descricao, Posicao);
}

TBrioECFComprovantesNaoFiscais& TBrioECF::ComprovantesNaoFiscais() {
    SetComandoLOG("ComprovantesNaoFiscais");
    return ECF()->ComprovantesNaoFiscais();
}

void TBrioECF::CarregaComprovantesNaoFiscais() {
    SetComandoLOG("CarregaComprovantesNaoFiscais");
    ECF()->CarregaComprovantesNaoFiscais();
    auto& lista = ECF()->ComprovantesNaoFiscais();
    for (int i = 0; i < lista.Count(); ++i) lista[i]->Descricao = DecodificarPaginaDeCodigoECF(lista[i]->Descricao);
}

void TBrioECF::LerTotaisComprovanteNaoFiscal() {
    SetComandoLOG("LerTotaisComprovanteNaoFiscal");
    ECF()->LerTotaisComprovanteNaoFiscal();
}

// Returns the driver's pointer, which is null for an unknown code; RegistraItemNaoFiscal relies on
// that. As it is also called from there, it uses the SeVazio form for its command line.
TBrioECFComprovanteNaoFiscal* TBrioECF::AchaCNFIndice(const std::string& Indice) {
    const std::string indice = rtl::Trim(Indice);
    SetComandoLOGSeVazio("AchaCNFIndice( " + indice + " )");
    return ECF()->AchaCNFIndice(indice);
}

TBrioECFUnidadesMedida& TBrioECF::UnidadesMedida() {
    SetComandoLOG("UnidadesMedida");
    return ECF()->UnidadesMedida();
}

void TBrioECF::CarregaUnidadesMedida() {
    SetComandoLOG("CarregaUnidadesMedida");
    ECF()->CarregaUnidadesMedida();
    auto& lista = ECF()->UnidadesMedida();
    for (int i = 0; i < lista.Count(); ++i) lista[i]->Descricao = DecodificarPaginaDeCodigoECF(lista[i]->Descricao);
}

// ---------------------------------------------------------------- management reports and linked receipts

void TBrioECF::RelatorioGerencial(rtl::TStringList& Relatorio, int Vias, int Indice) {
    SetComandoLOG("RelatorioGerencial( " + Relatorio.Text() + " , " + Int(Vias) + " , " + Int(Indice) + " )");
    ECF()->RelatorioGerencial(Relatorio, Vias, Indice);
}

void TBrioECF::AbreRelatorioGerencial(int Indice) {
    SetComandoLOG("AbreRelatorioGerencial");
    // Remembered before the printer is asked to open, because LinhaRelatorioGerencial needs the
    // index to reopen the same report if the printer has closed it in the meantime.
    fsIndiceGerencial = Indice;
    // This error event also receives the report's index.
    const TBrioECFEventoOnError onError = [&](bool& Tratado) {
        Dispara(OnErrorAbreRelatorioGerencial, Tratado, Indice);
    };
    ExecutaOperacao([&] { Dispara(OnAntesAbreRelatorioGerencial, Indice); },
                    [&] { ECF()->AbreRelatorioGerencial(Indice); }, onError, {},
                    [&] { Dispara(OnDepoisAbreRelatorioGerencial, Indice); });
}

// Translates tags, then sends the text whole or in blocks, depending on the line limit of the
// driver. When a block fails, the printer's state decides between reopening the report for one
// more try and passing the error on.
void TBrioECF::LinhaRelatorioGerencial(const std::string& Linha, int IndiceBMP) {
    auto log = [&](const std::string& texto) {
        SetComandoLOG("LinhaRelatorioGerencial( \"" + texto + "\", " + Int(IndiceBMP) + " )");
    };
    const int maxLinhas = ECF()->MaxLinhasBuffer();
    // Zero or less means that no limit applies: the text goes out in one piece, without being
    // re-flowed to the column width and without the recovery used for blocks.
    if (maxLinhas <= 0) {
        log(Linha);
        ECF()->LinhaRelatorioGerencial(DecodificarTagsFormatacao(Linha, true), IndiceBMP);
        return;
    }
    // Tags are translated before the text is fitted to the columns, so lines produced by a tag are
    // counted in the blocks as well.
    std::string resto = AjustaLinhas(DecodificarTagsFormatacao(Linha, true), ECF()->Colunas(), 0);
    while (!resto.empty()) {
        size_t corte = std::string::npos;
        size_t pos = 0;
        // Looks for the end of the maxLinhas-th line. With a limit of 2 and "a\nb\nc\n", pos goes
        // to 2 and then 4, and the block is "a\nb\n". In the next round the second search finds
        // nothing, so the rest, "c\n", is taken whole.
        for (int n = 0; n < maxLinhas; ++n) {
            pos = resto.find('\n', pos);
            if (pos == std::string::npos) break;
            corte = ++pos;
        }
        std::string bloco = (corte == std::string::npos || pos == std::string::npos) ? resto : resto.substr(0, corte);
        // The block is removed before it is sent, and the loop shrinks resto until nothing is
        // left. A retry below works from bloco, so blocks already printed are not repeated.
        resto.erase(0, bloco.size());
        if (bloco.empty()) continue;
        log(bloco);
        try {
            ECF()->LinhaRelatorioGerencial(bloco, IndiceBMP);
        } catch (const std::exception& e) {
            // The printer may have closed the report by itself: reopen it and
            // send the block once more.
            const std::string mensagem = e.what();
            const int timeOut = TimeOut();
            // Raises the timeout to at least 5 for the state reading and the retry; a longer one
            // is kept. Each way out of this handler puts the former value back.
            SetTimeOut(std::max(timeOut, 5));
            bool livre = false;
            try {
                // A free printer means the report is no longer open, which is the case that can be
                // mended. Any other state, or a state that cannot be read, leaves livre false and
                // the first error is reported.
                livre = Estado() == estLivre;
            } catch (...) {
            }
            if (!livre) {
                SetTimeOut(timeOut);
                // Carries the message of the failed line, not that of the state reading. The
                // exception type becomes EBrioECFErro, whatever it was before.
                throw EBrioECFErro(mensagem);
            }
            try {
                // Uses the public method, so the opening events are raised again and handlers see
                // a second opening. A failure here or in the resend goes to the caller; there is
                // no third attempt.
                AbreRelatorioGerencial(fsIndiceGerencial);
                ECF()->LinhaRelatorioGerencial(bloco, IndiceBMP);
            } catch (...) {
                SetTimeOut(timeOut);
                throw;
            }
            SetTimeOut(timeOut);
        }
    }
}

void TBrioECF::AbreCupomVinculado(const std::string& COO, const std::string& CodFormaPagto, double Valor) {
    const std::string fpg = rtl::Trim(CodFormaPagto);
    const double valor = Money(Valor);
    SetComandoLOG("AbreCupomVinculado( " + COO + " , " + fpg + " , " + LogNum(valor) + " )");
    ExecutaOperacao([&] { Dispara(OnAntesAbreCupomVinculado, this); },
                    [&] { ECF()->AbreCupomVinculado(COO, fpg, "", valor); }, OnErrorAbreCupomVinculado, {},
                    [&] { Dispara(OnDepoisAbreCupomVinculado, this); });
}

// Takes the receipt code as well and calls the driver directly. The events raised by the shorter
// overload are not raised here, and errors go straight to the caller.
void TBrioECF::AbreCupomVinculado(const std::string& COO, const std::string& CodFormaPagto,
                                  const std::string& CodComprovanteNaoFiscal, double Valor) {
    const std::string fpg = rtl::Trim(CodFormaPagto);
    const std::string cnf = rtl::Trim(CodComprovanteNaoFiscal);
    const double valor = Money(Valor);
    SetComandoLOG("AbreCupomVinculado( " + COO + " , " + fpg + " , " + cnf + " , " + LogNum(valor) + " )");
    ECF()->AbreCupomVinculado(COO, fpg, cnf, valor);
}

// Like LinhaRelatorioGerencial, it sends the text whole if the driver sets no line limit and
// otherwise re-flows it and sends it through a buffer. There is no reopening here: an error ends
// the call, with the earlier lines already sent.
void TBrioECF::LinhaCupomVinculado(const std::string& Linha) {
    const int maxLinhas = ECF()->MaxLinhasBuffer();
    if (maxLinhas <= 0) {
        SetComandoLOG("LinhaCupomVinculado( " + Linha + " )");
        ECF()->LinhaCupomVinculado(DecodificarTagsFormatacao(Linha, true));
        return;
    }
    const auto linhas = LinhasDe(AjustaLinhas(DecodificarTagsFormatacao(Linha, true), ECF()->Colunas(), 0));
    std::string buffer;
    // Logs and sends what has gathered, then empties the buffer so that no line is sent twice.
    // Each send gets its own command line.
    auto envia = [&] {
        SetComandoLOG("LinhaCupomVinculado( " + buffer + " )");
        ECF()->LinhaCupomVinculado(buffer);
        buffer.clear();
    };
    for (size_t i = 0; i < linhas.size(); ++i) {
        buffer += linhas[i] + "\r\n";
        if (i % static_cast<size_t>(maxLinhas) == 0) envia();
    }
    // Sends the lines still gathered when the loop ends; without this the end of the text could be
    // lost. An empty text sends nothing.
    if (!buffer.empty()) envia();
}

void TBrioECF::FechaRelatorio() {
    SetComandoLOG("FechaRelatorio");
    ExecutaOperacao([&] { Dispara(OnAntesFechaRelatorio, this); }, [&] { ECF()->FechaRelatorio(); },
                    OnErrorFechaRelatorio, {}, [&] { Dispara(OnDepoisFechaRelatorio, this); });
}

void TBrioECF::PulaLinhas(int NumLinhas) {
    SetComandoLOG("PulaLinhas( " + Int(NumLinhas) + " ) ");
    ECF()->PulaLinhas(NumLinhas);
}

void TBrioECF::CortaPapel(bool CorteParcial) {
    SetComandoLOG("CortaPapel");
    ECF()->CortaPapel(CorteParcial);
}

// ---------------------------------------------------------------- formatting tags and code page

std::string TBrioECF::DecodificarTagsFormatacao(const std::string& AString, bool CodificarPaginaDeCodigo) {
    // The code page is changed first and the tags are translated afterwards, so the codes that
    // tags turn into do not pass through this conversion and cannot be altered by it.
    const std::string texto = CodificarPaginaDeCodigo ? CodificarPaginaDeCodigoECF(AString) : AString;
    return fsTagProcessor->DecodificarTagsFormatacao(texto);
}

// The driver's own translation comes first. If it has none, three tags get a plain-text
// substitute, and for other tags the result stays empty. On a printer of 48 columns
// "</linha_simples>" becomes 48 hyphens.
void TBrioECF::TraduzirTag(const std::string& ATag, std::string& TagTraduzida) {
    TagTraduzida = ECF()->TraduzirTag(ATag);
    if (!TagTraduzida.empty()) return;
    const int colunas = ECF()->Colunas();
    if (ATag == "</linha_simples>")
        TagTraduzida = std::string(static_cast<size_t>(std::max(colunas, 0)), '-');
    else if (ATag == "</linha_dupla>")
        TagTraduzida = std::string(static_cast<size_t>(std::max(colunas, 0)), '=');
    else if (ATag == "</pular_linhas>")
        TagTraduzida = std::string(static_cast<size_t>(std::max(ECF()->LinhasEntreCupons(), 0)), '\n');
}

// A result equal to the content is read as the driver having done nothing with the tag. The three
// alignment tags are then imitated with spaces; other blocks keep their content unchanged.
void TBrioECF::TraduzirTagBloco(const std::string& ATag, const std::string& ConteudoBloco,
                                std::string& BlocoTraduzido) {
    BlocoTraduzido = ECF()->TraduzirTagBloco(ATag, ConteudoBloco);
    if (BlocoTraduzido != ConteudoBloco) return;
    if (ATag != "<ad>" && ATag != "<ae>" && ATag != "<ce>") return;
    const size_t colunas = static_cast<size_t>(std::max(ECF()->Colunas(), 0));
    // Cuts the content to the width, so the subtraction below cannot go under zero. Text beyond
    // the last column is dropped, not wrapped.
    std::string conteudo = ConteudoBloco.substr(0, std::min(ConteudoBloco.size(), colunas));
    const size_t faltam = colunas - conteudo.size();
    if (ATag == "<ad>")
        BlocoTraduzido = std::string(faltam, ' ') + conteudo;
    else if (ATag == "<ae>")
        BlocoTraduzido = conteudo + std::string(faltam, ' ');
    else
        BlocoTraduzido = std::string(faltam / 2, ' ') + conteudo + std::string(faltam - faltam / 2, ' ');
}

// ---------------------------------------------------------------- port search, identification, signing

bool TBrioECF::AcharPorta(int ATimeOut) {
    // A search begun while another is running, for instance from code reached through Ativar, ends
    // here at once instead of nesting.
    if (fsProcurandoPorta) return false;
    ECF()->GravaLog("AcharPorta( " + Int(ATimeOut) + " )");
    if (Modelo() == ecfNenhum) throw EBrioECFErro("Modelo não definido");
    if (Modelo() == ecfNaoFiscal)
        throw EBrioECFErro(
            rtl::Format("Modelo: %s não consegue efetuar busca automática de Porta\r\n"
                        "Favor definir a Porta Ex: (COM1, LPT1, /dev/lp0, etc)",
                        {ModeloStr()}));

    const std::string portaAnterior = Porta();
    const int timeOutAnterior = TimeOut();
    const bool reTentarAnterior = ReTentar();
    fsProcurandoPorta = true;
    bool achou = false;
    // Shared by the normal and the failing exit, and steered by achou. Without a find, the
    // component is deactivated before the old port returns, and an error in deactivating is
    // swallowed so that the port is still put back.
    auto restaura = [&] {
        ECF()->SetFormMsgControla(true);
        fsProcurandoPorta = false;
        SetTimeOut(timeOutAnterior);
        SetReTentar(reTentarAnterior);
        if (!achou) {
            try {
                Desativar();
            } catch (...) {
            }
            SetPorta(portaAnterior);
        }
    };
    try {
        // Retrying is switched off for the search, so a silent port is given up and the next one
        // tried. A timeout argument of 0 keeps the present timeout.
        SetReTentar(false);
        if (ATimeOut != 0) SetTimeOut(ATimeOut);
        ECF()->SetFormMsgControla(false);
        ECF()->FormMsgDoProcedure(
            [this] {
                const std::vector<std::string> portas = device::TBrioDevice::AcharPortasSeriais(64);
                bool respondeu = false;
                for (size_t i = 0; i < portas.size() && !respondeu; ++i) {
                    // The state is checked at the top of each round and again just before
                    // activating, so a cancelled search does not go on to open another port.
                    if (ECF()->FormMsgEstado() != fmsProcessando) break;
                    SetPorta(portas[i]);
                    Desativar();
                    try {
                        // Errors in clearing are ignored: a port that cannot be used shows itself
                        // in Ativar below.
                        Device()->Limpar();
                    } catch (...) {
                    }
                    std::string msg = rtl::Format("Procurando por ECF: %s na porta: %s ", {ModeloStr(), portas[i]});
                    if (ExibeMensagem() || BloqueiaMouseTeclado()) msg += " Pressione <C> para cancelar";
                    ECF()->FormMsgPinta(msg);
                    if (ECF()->FormMsgEstado() == fmsProcessando) {
                        try {
                            // Activation is the test itself. Returning without an exception counts
                            // as an answer and ends the loop with this port still set; an
                            // exception means going on to the next one.
                            Ativar();
                            respondeu = true;
                        } catch (...) {
                        }
                    }
                }
                if (!respondeu) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(200));
                    // The port name doubles as the result of the search: "abortado" for a
                    // cancelled one, empty for no answer. The mark is wiped after the message
                    // window ends, so that a name which is not a port cannot pass as a find.
                    SetPorta(ECF()->FormMsgEstado() == fmsAbortado ? "abortado" : "");
                }
            },
            67);
        if (rtl::SameText(Porta(), "abortado")) SetPorta("");
        achou = !Porta().empty();
    } catch (...) {
        achou = false;
        restaura();
        throw;
    }
    restaura();
    return achou;
}

void TBrioECF::IdentificaPAF(const std::string& NomeVersao, const std::string& MD5) {
    SetComandoLOG("IdentificaPAF(" + NomeVersao + " , " + MD5 + ")");
    std::string linha;
    if (!rtl::Trim(MD5).empty()) {
        std::string md5 = MD5;
        // The longer prefixes come first. With "MD5" tested before "MD5:", the text "MD5:abc"
        // would leave ":abc"; in this order it leaves "abc", and the line becomes "MD-5:abc". The
        // break keeps a second prefix from being cut.
        for (const char* prefixo : {"MD-5:", "MD5:", "MD5"}) {
            if (rtl::StartsText(prefixo, md5)) {
                md5 = md5.substr(std::char_traits<char>::length(prefixo));
                break;
            }
        }
        linha = "MD-5:" + md5;
    }
    try {
        ECF()->IdentificaPAF(NomeVersao, linha);
    } catch (...) {
        // The model keeps no program identification: the MD5 goes to every coupon's footer.
        InfoRodapeCupom().SetMD5(MD5);
    }
}

// A signer already assigned is used as it is. Otherwise the component creates its own on first
// use, keeps ownership in fsEADProprio and assigns the bare pointer, so callers must not delete
// it. The result can still be null, and callers test for that.
TBrioEADAssinador* TBrioECF::AssinadorEAD() {
    if (!EAD()) {
        if (!fsEADProprio) fsEADProprio = CriaAssinadorEAD();
        SetEAD(fsEADProprio.get());
    }
    return EAD();
}

// Signs the file at its own path. True is the sole return value; a missing signer is reported by
// an exception, so a caller has to catch rather than test the result.
bool TBrioECF::AssinaArquivoComEAD(const std::string& Arquivo) {
    TBrioEADAssinador* assinador = AssinadorEAD();
    if (!assinador) throw EBrioECFErro("Assinador EAD não atribuído");
    assinador->AssinarArquivoComEAD(Arquivo, true);
    return true;
}

std::string TBrioECF::RetornaInfoECF(const std::string& Registrador) {
    SetComandoLOG("RetornaInfoECF(" + Registrador + ")");
    return ECF()->RetornaInfoECF(Registrador);
}

}  // namespace ecf
