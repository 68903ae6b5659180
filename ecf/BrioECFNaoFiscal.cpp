/*
 * Emulates a fiscal printer on a plain one: documents are laid out here as text, while counters,
 * totals and tables live in fs and are saved to an INI file. Ativar loads that memory and opens
 * the print journal before documents can be issued. Opening, reading and cancelling documents go
 * through RegistraDocumento, which journals, saves and then prints. Items, payments and closings
 * print first and save through AlteraMemoria. Both put back a snapshot when saving fails. Estado
 * works out the state from the saved one and the date, and the document methods check it first.
 */
#include "ecf/BrioECFNaoFiscal.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "platform/device/BrioDevice.h"
#include "platform/ini/IniFiles.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Math.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Dialogs.h"

namespace ecf {

namespace {

const char* const kVersao = "0.9.0a";
// Passed as the default when reading a key, so getting it back means the key is absent. It marks
// the end of the numbered lines and sections in LeArqINI.
const char* const kFim = "*FIM*";
const std::string kPrefixoSerie = "BRIO01NF";
const char* const kVariaveis = "Variaveis";
const char* const kImpressora = "Impressora";
// The table's places 1 to 3: the substitution (FF), non-taxed (NN) and exempt (II) totals.
constexpr size_t kTotalizadoresEspeciais = 3;
template <class Tabela>
void PoeTotalizadoresEspeciais(Tabela& aliquotas) {
    for (const char* d : {"FF", "NN", "II"}) {
        aliquotas.emplace_back();
        aliquotas.back().fsDescricao = d;
    }
}

// The side file that keeps the memory's last saves on disk (".MEM" beside the settings file).
std::string ArquivoDuravel(const std::string& ini) {
    // A settings file that itself ends in ".MEM" would get its own name back, so the extension is
    // added a second time to keep the two files apart.
    const std::string lado = rtl::ChangeFileExt(ini, ".MEM");
    return lado == ini ? ini + ".MEM" : lado;
}

const char* const kAvisoLegal =
    "Este Emulador destina-se EXCLUSIVAMENTE para auxiliar no desenvolvimento de aplicativos para as "
    "impressoras fiscais. \r\n\r\nUsar o emulador para fins comerciais sem a devida impressão do Cupom Fiscal "
    "ou Nota Fiscal pode caracterizar crime de Sonegação Fiscal.\r\n\r\nContinua com o uso do Emulador ?";

// Every amount kept in the memory: two decimals, halves to the even cent.
double Arredonda2(double v) { return rtl::RoundTo(v, -2); }

std::string Zeros(int64_t v, int n) { return rtl::IntToStrZero(v, n); }

std::string Fmt(const char* mascara, double v) { return rtl::FormatFloat(mascara, v); }

bool TemFracao(double v, int casas) {
    const double escala = std::pow(10.0, casas);
    const double x = v * escala;
    return std::fabs(x - std::round(x)) > 1e-6;
}

// "#27,#64" <-> the characters 27 and 64.
std::string CodigosParaTexto(const std::string& codigos) {
    std::string r;
    for (unsigned char c : codigos) {
        if (!r.empty()) r += ',';
        r += '#' + std::to_string(static_cast<int>(c));
    }
    return r;
}

// Parts that are not a "#" with a number from 0 to 255 are taken literally: "#27,v,#150" gives
// byte 27, the letter v and byte 150. As commas separate the parts, a comma in a command has to be
// written as "#44", which is how CodigosParaTexto writes it.
std::string TextoParaCodigos(const std::string& texto) {
    std::string r;
    if (texto.empty()) return r;
    for (const std::string& parte : rtl::SplitString(texto, ",")) {
        if (parte.size() > 1 && parte[0] == '#') {
            int codigo = 0;
            if (rtl::TryStrToInt(parte.substr(1), codigo) && codigo >= 0 && codigo <= 255) {
                r += static_cast<char>(codigo);
                continue;
            }
        }
        r += parte;
    }
    return r;
}

const char* const kGaveta = "#27,v,#150";
const char* const kCorteCompleto = "#27,w";
const char* const kCorteParcial = "#27,m";

// A drawer or cut command of the settings file; the file is created with them
// empty, and an empty one takes the printer's usual command.
std::string ComandoDoArquivo(const ini::TCustomIniFile& ini, const std::string& chave, const char* padrao) {
    const std::string v = ini.ReadString("Impressora", chave, "");
    return TextoParaCodigos(v.empty() ? padrao : v);
}

// The numbered sections of a list (prefix + 000, 001, ...) until `le` finds one missing.
template <class T, class Le>
void LeSecoes(std::vector<T>& lista, const std::string& prefixo, int digitos, Le le) {
    lista.clear();
    for (int i = 0;; ++i) {
        T item;
        if (!le(prefixo + rtl::IntToStrZero(i, digitos), item)) break;
        lista.push_back(std::move(item));
    }
}

std::vector<std::string> QuebraLinhas(const std::string& texto) {
    // Lines at LF (a CR before it dropped); a final line break adds no empty line.
    std::vector<std::string> linhas;
    // For example "a", CR LF, CR LF, "b", LF gives three lines: "a", an empty one and "b". Empty
    // lines inside the text are kept, since they are blank lines on paper.
    std::string atual;
    for (char c : texto) {
        if (c == '\n') {
            if (!atual.empty() && atual.back() == '\r') atual.pop_back();
            linhas.push_back(atual);
            atual.clear();
        } else {
            atual += c;
        }
    }
    if (!atual.empty()) {
        if (atual.back() == '\r') atual.pop_back();
        linhas.push_back(atual);
    }
    return linhas;
}

}  // namespace

TBrioECFNaoFiscal::TBrioECFNaoFiscal(TBrioECFComponenteBase* AOwner) : TBrioECFClass(AOwner) {
    // The base constructor may leave no device, hence the test. Hardware flow control lets the
    // printer hold back the text while its buffer is full.
    if (Device()) Device()->SetHandShake(device::TBrioHandShake::hsRTS_CTS);
    // Starting values for a memory that does not exist yet. LeArqINI passes them as defaults for
    // missing keys, and GravaArqINI writes them out when the file is created.
    fsIE = "012.345.678.90";
    fsCNPJ = "01.234.567/0001-22";
    fsPAF = "DUZeVorevaz";
    fsIM = "1234-0";
    fsCRO = 1;
    fpModeloStr = "NaoFiscal";
    fsCabecalho = {"Nome da Empresa", "Nome da Rua , 1234  -  Bairro", "Cidade  -  UF  -  99999-999",
                   "CNPJ: 01.234.567/0001-22    IE: 012.345.678.90"};
    fsCabecalhoItem = {"ITEM   CODIGO             DESCRICAO", ".             QTDxUNITARIO   Aliq    VALOR (R$)",
                       LinhaSimples()};
    fsMascaraItem =
        "III CCCCCCCCCCCCC DDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDD QQQQQQQQ UUxVVVVVVVVV AAAAAAA TTTTTTTTTTT";
    fs.fsVERAO = false;
    // Today is the default movement date; a saved DiaMovimento replaces it on activation.
    fs.fsDia = rtl::Now();
    // These four commands are starting values too: the settings file is created with them and may
    // give others, in the notation of CodigosParaTexto.
    fsCmdImpCondensado = std::string(1, static_cast<char>(15));
    fsCmdImpExpandidoUmaLinha = std::string(1, static_cast<char>(14));
    fsCmdImpFimExpandido = std::string(1, static_cast<char>(20));
    fsCmdImpZera = std::string{static_cast<char>(27), static_cast<char>(64)};
    fsEXEName = rtl::ApplicationExeName();
    SetArredondaItemMFD(true);
    // Gives fsw a valid copy from the start, so that a restore never brings back an unset memory.
    TiraSnapshot();
}

TBrioECFNaoFiscal::~TBrioECFNaoFiscal() {
    // Nothing may be thrown out of a destructor, so a failure while closing is dropped.
    try {
        Desativar();
    } catch (...) {
    }
}

// ---------------------------------------------------------------------------
// Properties

std::string TBrioECFNaoFiscal::NomeArqINI() const {
    // The name set by the caller comes first, then the one in use since the last activation.
    // Before any activation the name is put together the way Ativar does it, with "001" when no
    // number is known.
    if (!fsNomeArqINI.empty()) return fsNomeArqINI;
    if (!fsArqINI.empty()) return fsArqINI;
    return rtl::ApplicationPath() + "BrioECF" + (fsNumECF.empty() ? std::string("001") : fsNumECF) + ".INI";
}

std::string TBrioECFNaoFiscal::NumCupom() { return Zeros(fs.fsNumCupom, 6); }
std::string TBrioECFNaoFiscal::NumECF() { return fsNumECF; }
std::string TBrioECFNaoFiscal::NumSerie() { return fsNumSerie; }
std::string TBrioECFNaoFiscal::NumVersao() { return kVersao; }
double TBrioECFNaoFiscal::Subtotal() { return Arredonda2(fs.fsSubTotal); }
double TBrioECFNaoFiscal::TotalPago() { return Arredonda2(fs.fsTotalPago); }
std::string TBrioECFNaoFiscal::CNPJ() { return fsCNPJ; }
std::string TBrioECFNaoFiscal::IE() { return fsIE; }
std::string TBrioECFNaoFiscal::IM() { return fsIM; }

std::string TBrioECFNaoFiscal::Cliche() {
    std::string r;
    // Each line carries the blanks of its centring, so the text has the width of the paper.
    for (const std::string& linha : fsCabecalho) r += Centraliza(linha) + "\r\n";
    return r;
}

std::string TBrioECFNaoFiscal::UsuarioAtual() { return "0001"; }
rtl::TDateTime TBrioECFNaoFiscal::DataHoraSB() { return rtl::EncodeDateTime(2004, 7, 19, 8, 7, 0, 0); }
std::string TBrioECFNaoFiscal::SubModeloECF() { return "BETA"; }
std::string TBrioECFNaoFiscal::PAF() { return fsPAF; }
rtl::TDateTime TBrioECFNaoFiscal::DataMovimento() { return fs.fsDia; }
double TBrioECFNaoFiscal::GrandeTotal() { return Arredonda2(fs.fsGrandeTotal); }
std::string TBrioECFNaoFiscal::NumCRO() { return Zeros(fsCRO, 3); }
std::string TBrioECFNaoFiscal::NumCCF() { return Zeros(fs.fsNumCCF, 6); }
std::string TBrioECFNaoFiscal::NumGNF() { return Zeros(fs.fsNumGNF, 6); }
std::string TBrioECFNaoFiscal::NumGRG() { return Zeros(fs.fsNumGRG, 6); }
std::string TBrioECFNaoFiscal::NumCDC() { return Zeros(fs.fsNumCDC, 6); }
double TBrioECFNaoFiscal::VendaBruta() { return Arredonda2(fs.fsVendaBruta); }
std::string TBrioECFNaoFiscal::NumCRZ() { return Zeros(fs.fsReducoesZ, 4); }
std::string TBrioECFNaoFiscal::NumCOOInicial() { return Zeros(fs.fsCOOInicial, 6); }
double TBrioECFNaoFiscal::TotalCancelamentos() { return Arredonda2(fs.fsCuponsCanceladosTotal); }
double TBrioECFNaoFiscal::TotalDescontos() { return Arredonda2(fs.fsDescontosTotal); }
double TBrioECFNaoFiscal::TotalAcrescimos() { return Arredonda2(fs.fsAcrescimosTotal); }

double TBrioECFNaoFiscal::TotalSubstituicaoTributaria() {
    // The table's first place holds substitution, the second non-taxed and the third exempt;
    // PoeTotalizadoresEspeciais sets that order. The size tests in these three methods give 0 for
    // a shorter table.
    return fs.fsAliquotas.size() > 0 ? Arredonda2(fs.fsAliquotas[0].fsTotalDia) : 0;
}
double TBrioECFNaoFiscal::TotalNaoTributado() {
    return fs.fsAliquotas.size() > 1 ? Arredonda2(fs.fsAliquotas[1].fsTotalDia) : 0;
}
double TBrioECFNaoFiscal::TotalIsencao() {
    return fs.fsAliquotas.size() > 2 ? Arredonda2(fs.fsAliquotas[2].fsTotalDia) : 0;
}

bool TBrioECFNaoFiscal::HorarioVerao() { return fs.fsVERAO; }
bool TBrioECFNaoFiscal::Arredonda() { return ArredondaItemMFD(); }

TBrioECFEstado TBrioECFNaoFiscal::Estado() {
    // Reading the state can change it. With a memory of day 1 read on day 2, a free printer
    // becomes estRequerZ, and one blocked by that day's reduction becomes estRequerX. Because it
    // depends on the clock, callers ask again for each operation instead of keeping an old answer.
    const TBrioECFEstado antes = fpEstado;
    if (Ativo()) {
        const bool diaSeguinte = rtl::DateOf(rtl::Now()) > rtl::DateOf(fs.fsDia);
        // A report still open at midnight stays open until it is closed; the day's Z comes after.
        if (fpEstado >= TBrioECFEstado::estLivre && diaSeguinte && fpEstado != TBrioECFEstado::estBloqueada &&
            fpEstado != TBrioECFEstado::estRequerX && fpEstado != TBrioECFEstado::estRelatorio)
            fpEstado = TBrioECFEstado::estRequerZ;
        if (fpEstado == TBrioECFEstado::estBloqueada && diaSeguinte) fpEstado = TBrioECFEstado::estRequerX;
        // Anything below free, such as the unknown state LeArqINI gives for a bad value, becomes
        // free once the driver is active.
        if (fpEstado < TBrioECFEstado::estLivre) fpEstado = TBrioECFEstado::estLivre;
        // The file is written only when the state has changed, so repeated reads cost no disk
        // access.
        if (fpEstado != antes) {
            // The rules give the same state again at the next read when the save fails.
            try {
                GravaArqINI();
            } catch (const std::exception& e) {
                GravaLog(std::string("Estado: ") + e.what(), false);
            }
        }
    }
    return fpEstado;
}

// ---------------------------------------------------------------------------
// Sending

std::string TBrioECFNaoFiscal::EnviaComando_ECF(const std::string& cmd) {
    // Both are emptied first, so a failing send leaves no trace of the command before it. This
    // printer returns no data: the text sent doubles as the reply.
    fpComandoEnviado.clear();
    fpRespostaComando.clear();
    const std::string texto = AjustaLinhas(cmd);
    EnviaTexto(texto);
    fpComandoEnviado = texto;
    fpRespostaComando = texto;
    return texto;
}

void TBrioECFNaoFiscal::EnviaTexto(const std::string& texto) {
    if (texto.empty() || !Device()) return;
    // The former value is put back on both ways out, so a call made while a reply was already
    // awaited does not clear the caller's flag.
    const bool antes = AguardandoResposta();
    SetAguardandoResposta(true);
    try {
        // The port is opened on first use, which also reopens one that was closed in between.
        if (!Device()->Ativo()) Device()->Ativar();
        Device()->EnviaString(texto);
        // The printer takes the text at its own pace: wait for it to come back
        // on line, within the time-out and with the retry question.
        if (IntervaloAposComando() > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(IntervaloAposComando()));
        // At least 1 is passed, so a time-out of zero still gives the printer one chance to
        // answer.
        VerEmLinha(std::max(1, TimeOut()));
    } catch (...) {
        SetAguardandoResposta(antes);
        throw;
    }
    SetAguardandoResposta(antes);
}

std::string TBrioECFNaoFiscal::AjustaLinhas(const std::string& texto) const {
    std::string r;
    // A width of zero would keep the cutting loop below from advancing, hence the minimum of 1.
    const size_t colunas = static_cast<size_t>(std::max(1, Colunas()));
    for (const std::string& linha : QuebraLinhas(texto)) {
        if (linha.empty()) {
            r += "\r\n";
            continue;
        }
        // A line of 100 characters on 48 columns goes out as 48, 48 and 4. The cut is by position
        // and takes no notice of words.
        for (size_t i = 0; i < linha.size(); i += colunas) r += linha.substr(i, colunas) + "\r\n";
    }
    return r;
}

// ---------------------------------------------------------------------------
// Print journal

void TBrioECFNaoFiscal::AbreJornal() {
    // The journal stands beside the settings file and holds lines not yet known to be printed.
    // Whatever an earlier run left in it is loaded into fsJornal, so that Ativar can print it.
    fsNomeArqBuf = rtl::ChangeFileExt(fsArqINI, ".BUF");
    fsJornal.clear();
    if (rtl::FileExists(fsNomeArqBuf)) {
        std::string conteudo;
        try {
            conteudo = rtl::ReadFileBytes(fsNomeArqBuf);
        } catch (const std::exception&) {
            throw EBrioECFErro("Erro ao posicionar em EOF no arquivo: " + fsNomeArqBuf);
        }
        size_t inicio = 0;
        while (inicio < conteudo.size()) {
            size_t fim = conteudo.find("\r\n", inicio);
            if (fim == std::string::npos) {
                // A last line without its line end is kept as well, as it may be all that reached
                // the disk of that line.
                fsJornal.push_back(conteudo.substr(inicio));
                break;
            }
            fsJornal.push_back(conteudo.substr(inicio, fim - inicio));
            inicio = fim + 2;
        }
    }
    // Asked before fopen, which creates the file. A new file also needs its folder entry synced,
    // or the file itself could be missing after a power cut.
    const bool novo = !rtl::FileExists(fsNomeArqBuf);
    // In append mode each write goes to the current end of the file. That is why the journal can
    // be cut to zero elsewhere and written again without moving the position.
    fsArqBuf = std::fopen(fsNomeArqBuf.c_str(), "ab");
    if (!fsArqBuf) throw EBrioECFErro("Erro ao posicionar em EOF no arquivo: " + fsNomeArqBuf);
    if (novo) rtl::SyncParentFolder(fsNomeArqBuf);
}

// The journal reaches the disk before the document counts as done (and before lines taken back
// or printed are dropped), so that a power cut cannot lose or resurrect a document.
bool TBrioECFNaoFiscal::SincronizaJornal() {
    // fflush hands the C library's buffer to the system and fdatasync makes the system write it to
    // disk; either alone leaves data that a power cut can take. The file must be open, which the
    // callers check.
    return std::fflush(fsArqBuf) == 0 && ::fdatasync(fileno(fsArqBuf)) == 0;
}

void TBrioECFNaoFiscal::FechaJornal() {
    if (fsArqBuf) std::fclose(fsArqBuf);
    // Cleared so that a second call does nothing: Desativar may run after a failed activation and
    // again from the destructor.
    fsArqBuf = nullptr;
}

void TBrioECFNaoFiscal::GravaBufferNoJornal() {
    if (fsBuffer.empty()) return;
    std::string texto;
    for (const std::string& linha : fsBuffer) texto += linha + "\r\n";
    // Without an open file the lines still move to fsJornal, so the document can be printed
    // although nothing protects it on disk.
    if (fsArqBuf) {
        if (std::fwrite(texto.data(), 1, texto.size(), fsArqBuf) != texto.size() || !SincronizaJornal())
            throw EBrioECFErro("Erro ao gravar o arquivo: " + fsNomeArqBuf);
    }
    // The lines change lists only after the write and sync have succeeded. A failure leaves
    // fsBuffer whole for the caller to discard.
    fsJornal.insert(fsJornal.end(), fsBuffer.begin(), fsBuffer.end());
    fsBuffer.clear();
}

void TBrioECFNaoFiscal::DescartaJornalDesde(size_t linhas) {
    // Takes back lines journalled for a document that did not happen.
    if (fsJornal.size() <= linhas) return;
    // The argument is the line count from before the document. If 3 lines were waiting and the
    // document added 12, the list goes back to those 3.
    fsJornal.resize(linhas);
    if (!fsArqBuf) return;
    std::string texto;
    for (const std::string& linha : fsJornal) texto += linha + "\r\n";
    // The file is emptied and the kept lines are written anew, since their byte positions are not
    // recorded.
    if (::ftruncate(fileno(fsArqBuf), 0) == 0 && !texto.empty()) {
        std::fwrite(texto.data(), 1, texto.size(), fsArqBuf);
    }
    SincronizaJornal();
}

void TBrioECFNaoFiscal::ImprimeBuffer() {
    // Lines still in the journal (from a print that failed) go out first.
    std::string texto;
    for (const std::string& linha : fsJornal) texto += linha + "\r\n";
    for (const std::string& linha : fsBuffer) texto += linha + "\r\n";
    if (texto.empty()) return;
    // Waiting lines and new ones go out as one text. Both lists are cleared only after the send
    // returns, so when it throws the journal still holds its lines for the next print.
    EnviaTexto(texto);
    fsJornal.clear();
    fsBuffer.clear();
    if (fsArqBuf) {
        std::fflush(fsArqBuf);
        // Lines printed straight (an item, a payment) never went to the journal:
        // an empty journal file needs no emptying.
        struct stat st {};
        if (::fstat(fileno(fsArqBuf), &st) == 0 && st.st_size == 0) return;
        // The lines are already on paper by now, so a failure to empty the file is logged and not
        // reported as a failed print.
        if (::ftruncate(fileno(fsArqBuf), 0) != 0 || ::fdatasync(fileno(fsArqBuf)) != 0)
            GravaLog("Erro ao esvaziar o arquivo: " + fsNomeArqBuf, false);
    }
}

// ---------------------------------------------------------------------------
// Activation

void TBrioECFNaoFiscal::Ativar() {
    // A second call changes nothing, so the memory is not read again while the driver is in use.
    if (Ativo()) return;
    TBrioECFClass::Ativar();
    try {
        fsCRO = 1;
        fpIdentificaConsumidorRodape = true;
        if (!fsNomeArqINI.empty()) {
            fsArqINI = fsNomeArqINI;
        } else {
            // A device tag above 1 numbers the printer and so picks its file: tag 12 gives "012"
            // and BrioECF012.INI. Without a device, or with a smaller tag, it is "001".
            const int tag = Device() ? Device()->Tag : 0;
            fsNumECF = tag < 2 ? std::string("001") : Zeros(tag, 3);
            fsArqINI = rtl::ApplicationPath() + "BrioECF" + fsNumECF + ".INI";
        }
        fsMemoria = std::make_unique<rtl::TDurableFile>(fsArqINI, ArquivoDuravel(fsArqINI));
        // Recovery has to come before LeArqINI, so that the settings file is read with the last
        // durable saves in it.
        fsMemoria->Recupera();
        LeArqINI();
        if (Device() && Device()->IsSerialPort()) Device()->Limpar();
        // Checked before the journal is opened, so a printer that is off does not get as far as
        // the leftover lines.
        if (!EmLinha(1)) throw EBrioECFErro("Impressora: " + ModeloStr() + " não está pronta.");
        AbreJornal();
        // Reset first and condensed print after it, because the reset would undo the other. The
        // leftover lines below depend on this setting for their width.
        EnviaTexto(fsCmdImpZera + fsCmdImpCondensado);
        if (!fsJornal.empty()) ImprimeBuffer();
    } catch (...) {
        try {
            // Undoes a half-made activation. Its own failure is dropped so that the caller sees
            // the error that started it.
            Desativar();
        } catch (...) {
        }
        throw;
    }
}

void TBrioECFNaoFiscal::Desativar() {
    try {
        // A failure here must not keep the durable file and the base class from being closed.
        FechaJornal();
    } catch (...) {
    }
    if (fsMemoria) fsMemoria->Encerra();
    TBrioECFClass::Desativar();
}

void TBrioECFNaoFiscal::AvisoLegal() {
    const int r = ui::MessageDlg(kAvisoLegal, ui::TMsgDlgType::mtWarning, ui::mbYes | ui::mbNo | ui::mbCancel);
    // Any answer but yes throws. As LeArqINI calls this during activation, refusing the notice
    // keeps the driver inactive.
    if (r != ui::mrYes) throw EBrioECFErro("Uso indevido do emulador");
}

// ---------------------------------------------------------------------------
// Settings file

void TBrioECFNaoFiscal::LeArqINI() {
    if (!rtl::FileExists(fsArqINI)) {
        AvisoLegal();
        // The prefix has 8 characters and the date and time 12, so with the closing blank the
        // serial number has 21, the width AdicionaRodape reserves for it.
        fsNumSerie = kPrefixoSerie + rtl::FormatDateTime("ddmmyyhhnnss", rtl::Now()) + " ";
        fs.fsAliquotas.clear();
        PoeTotalizadoresEspeciais(fs.fsAliquotas);
        fs.fsFormasPagamento.clear();
        // Cash takes the first place of the table, and EfetuaPagamento takes change out of
        // whatever stands there.
        TBrioECFNaoFiscalFormaPagamento fpg;
        fpg.fsIndice = "01";
        fpg.fsDescricao = "DINHEIRO";
        fs.fsFormasPagamento.push_back(fpg);
        DescarregaTabelas();
        // A count no list can have: it makes EscreveListas write the item list whatever its size.
        fsItensCount = -1;
        GravaArqINI(true);
        return;
    }

    fsArquivo.reset();  // activation reads the file as it stands
    const ini::TCustomIniFile& ini = ArquivoMemoria();
    fsAvisoLegal = ini.ReadString(kVariaveis, "Aviso_Legal", "SIM");
    if (fsAvisoLegal == "SIM") AvisoLegal();
    // A number taken from the device tag wins over the file. The file's number is used when the
    // file name was set by hand and no number is known yet.
    if (fsNumECF.empty()) fsNumECF = ini.ReadString(kVariaveis, "NumECF", fsNumECF);
    const int estado = ini.ReadInteger(kVariaveis, "Estado", static_cast<int>(fpEstado));
    // A value that is no state counts as unknown, which the state rules make free.
    fpEstado = estado >= estNaoInicializada && estado <= estNaoFiscal ? static_cast<TBrioECFEstado>(estado)
                                                                       : estDesconhecido;
    auto texto = [&](const std::string& secao, const std::string& chave, const std::string& padrao) {
        // The file holds text in another code page than the memory. The default is converted the
        // same way as a stored value, so that the conversion back returns it unchanged.
        return CodificarPaginaDeCodigoECF(ini.ReadString(secao, chave, DecodificarPaginaDeCodigoECF(padrao)));
    };
    fsIE = texto(kVariaveis, "IE", fsIE);
    fsCNPJ = texto(kVariaveis, "CNPJ", fsCNPJ);
    fsPAF = texto(kVariaveis, "PAF", fsPAF);
    fsIM = texto(kVariaveis, "IM", fsIM);
    fsNumSerie = texto(kVariaveis, "NumSerie", fsNumSerie);
    // The file keeps no trailing blank: give the created serial number its own back.
    if (fsNumSerie.size() == 20 && fsNumSerie.rfind(kPrefixoSerie, 0) == 0) fsNumSerie += ' ';
    fsCRO = ini.ReadInteger(kVariaveis, "CRO", fsCRO);
    fs.fsNumCupom = ini.ReadInteger(kVariaveis, "NumCupom", fs.fsNumCupom);
    fs.fsNumGNF = ini.ReadInteger(kVariaveis, "NumGNF", fs.fsNumGNF);
    fs.fsNumGRG = ini.ReadInteger(kVariaveis, "NumGRG", fs.fsNumGRG);
    fs.fsNumCDC = ini.ReadInteger(kVariaveis, "NumCDC", fs.fsNumCDC);
    fs.fsNumCER = ini.ReadInteger(kVariaveis, "NumCER", fs.fsNumCER);
    fs.fsGrandeTotal = ini.ReadFloat(kVariaveis, "GrandeTotal", fs.fsGrandeTotal);
    fs.fsVendaBruta = ini.ReadFloat(kVariaveis, "VendaBruta", fs.fsVendaBruta);
    fs.fsNumCCF = ini.ReadInteger(kVariaveis, "NumCCF", fs.fsNumCCF);
    fs.fsDia = ini.ReadDate(kVariaveis, "DiaMovimento", fs.fsDia);
    fs.fsVERAO = ini.ReadBool(kVariaveis, "HorarioVerao", fs.fsVERAO);
    fs.fsReducoesZ = ini.ReadInteger(kVariaveis, "ReducoesZ", fs.fsReducoesZ);
    fs.fsLeiturasX = ini.ReadInteger(kVariaveis, "LeiturasX", fs.fsLeiturasX);
    fs.fsCOOInicial = ini.ReadInteger(kVariaveis, "COOInicial", fs.fsCOOInicial);
    fs.fsCOOFinal = ini.ReadInteger(kVariaveis, "COOFinal", fs.fsCOOFinal);
    fs.fsSubTotal = ini.ReadFloat(kVariaveis, "SubTotal", fs.fsSubTotal);
    fs.fsTotalPago = ini.ReadFloat(kVariaveis, "TotalPago", fs.fsTotalPago);
    fs.fsCuponsCancelados = ini.ReadInteger(kVariaveis, "CuponsCancelados", fs.fsCuponsCancelados);
    fs.fsCuponsCanceladosTotal = ini.ReadFloat(kVariaveis, "CuponsCanceladosTotal", fs.fsCuponsCanceladosTotal);
    fs.fsDescontosTotal = ini.ReadFloat(kVariaveis, "DescontosTotal", fs.fsDescontosTotal);
    fs.fsAcrescimosTotal = ini.ReadFloat(kVariaveis, "AcrescimosTotal", fs.fsAcrescimosTotal);
    const int ultimo = ini.ReadInteger(kVariaveis, "UltimoDocumento", static_cast<int>(docNenhum));
    // The kinds are stored as numbers; one outside docRZ to docNenhum counts as no document at
    // all.
    fs.fsUltimoDocumento =
        ultimo >= docRZ && ultimo <= docNenhum ? static_cast<TBrioECFTipoDocumento>(ultimo) : docNenhum;
    SetOperador(ini.ReadString(kVariaveis, "Operador", Operador()));

    // Reads LIN000, LIN001 and so on up to the first missing key. A section without lines leaves
    // the destination alone, so the built-in header stays.
    auto linhas = [&](const std::string& secao, std::vector<std::string>& destino) {
        std::vector<std::string> lidas;
        for (int i = 0;; ++i) {
            const std::string v = ini.ReadString(secao, "LIN" + Zeros(i, 3), kFim);
            if (v == kFim) break;
            lidas.push_back(CodificarPaginaDeCodigoECF(v));
        }
        if (!lidas.empty()) destino = lidas;
    };
    linhas("Cabecalho", fsCabecalho);
    linhas("Cabecalho_Item", fsCabecalhoItem);
    fsMascaraItem = texto("Cabecalho_Item", "MascaraItem", fsMascaraItem);
    const int colunas = ini.ReadInteger(kImpressora, "Colunas", fpColunas);
    // A width of zero or less is ignored and the model's own is kept.
    if (colunas > 0) fpColunas = colunas;
    // A command set before activation has precedence over the file; the same holds for the two
    // cutting commands.
    if (fsGavetaCmd.empty()) fsGavetaCmd = ComandoDoArquivo(ini, "Comando_Abrir_Gaveta", kGaveta);
    if (fsCortaPapelCompletoCmd.empty())
        fsCortaPapelCompletoCmd = ComandoDoArquivo(ini, "Comando_Corta_Papel_Completo", kCorteCompleto);
    if (fsCortaPapelParcialCmd.empty())
        fsCortaPapelParcialCmd = ComandoDoArquivo(ini, "Comando_Corta_Papel_Parcial", kCorteParcial);
    // This key must be spelled exactly as GravaArqINI writes it, or the stored command would no
    // longer be found and the built-in one would be used.
    fsCmdImpZera =
        TextoParaCodigos(ini.ReadString(kImpressora, "Comando_Incializacao", CodigosParaTexto(fsCmdImpZera)));
    fsCmdImpCondensado = TextoParaCodigos(
        ini.ReadString(kImpressora, "Comando_Ativar_Condensado", CodigosParaTexto(fsCmdImpCondensado)));
    fsCmdImpExpandidoUmaLinha = TextoParaCodigos(
        ini.ReadString(kImpressora, "Comando_Expandido_uma_Linha", CodigosParaTexto(fsCmdImpExpandidoUmaLinha)));
    fsCmdImpFimExpandido = TextoParaCodigos(
        ini.ReadString(kImpressora, "Comando_Fim_Expandido", CodigosParaTexto(fsCmdImpFimExpandido)));

    // A section counts as present when it has a description. The lists without one use position -1
    // as their mark instead.
    auto semDescricao = [&](const std::string& secao) { return ini.ReadString(secao, "Descricao", kFim) == kFim; };
    LeSecoes(fs.fsItensCupom, "Item_Cupom", 3, [&](const std::string& s, TBrioECFNaoFiscalItemCupom& it) {
        // Returning false ends the list in LeSecoes; the item begun is thrown away.
        if (semDescricao(s)) return false;
        it.fsDescricao = texto(s, "Descricao", "");
        it.fsCodigo = texto(s, "Codigo", "");
        it.fsQtd = ini.ReadFloat(s, "Qtd", 0);
        it.fsValorUnit = ini.ReadFloat(s, "ValorUnit", 0);
        it.fsPosAliq = ini.ReadInteger(s, "PosAliq", 0);
        it.fsBaseICMS = ini.ReadFloat(s, "BaseICMS", 0);
        it.fsDesconto = ini.ReadFloat(s, "Desconto", 0);
        return true;
    });
    LeSecoes(fs.fsPagamentosCupom, "Pagamento_Cupom", 2, [&](const std::string& s, TBrioECFNaoFiscalPagamentoCupom& p) {
        p.fsPosFPG = ini.ReadInteger(s, "PosFPG", -1);
        p.fsValorPago = ini.ReadFloat(s, "ValorPago", 0);
        return p.fsPosFPG != -1;
    });
    LeSecoes(fs.fsCNFCupom, "CNF_Cupom", 2, [&](const std::string& s, TBrioECFNaoFiscalCNFCupom& c) {
        c.fsPosCNF = ini.ReadInteger(s, "PosCNF", -1);
        c.fsValor = ini.ReadFloat(s, "Valor", 0);
        return c.fsPosCNF != -1;
    });
    LeSecoes(fs.fsAliquotas, "Aliquota", 2, [&](const std::string& s, TBrioECFNaoFiscalAliquota& a) {
        if (semDescricao(s)) return false;
        a.fsDescricao = texto(s, "Descricao", "");
        a.fsAliquota = ini.ReadFloat(s, "Aliquota", 0);
        a.fsISS = ini.ReadBool(s, "ISS", false);
        a.fsTotalDia = ini.ReadFloat(s, "TotalDia", 0);
        return true;
    });
    // A memory with no table yet starts with the three totals, so that its first rate takes the fourth place.
    if (fs.fsAliquotas.empty()) PoeTotalizadoresEspeciais(fs.fsAliquotas);
    LeSecoes(fs.fsFormasPagamento, "Forma_Pagamento", 2, [&](const std::string& s, TBrioECFNaoFiscalFormaPagamento& f) {
        if (semDescricao(s)) return false;
        f.fsIndice = ini.ReadString(s, "Indice", "");
        f.fsDescricao = texto(s, "Descricao", "");
        f.fsTotalDia = ini.ReadFloat(s, "TotalDia", 0);
        return true;
    });
    LeSecoes(fs.fsComprovantesNaoFiscais, "Comprovante_nao_Fiscal", 2,
             [&](const std::string& s, TBrioECFNaoFiscalComprovanteNaoFiscal& c) {
                 if (semDescricao(s)) return false;
                 c.fsIndice = ini.ReadString(s, "Indice", "");
                 c.fsDescricao = texto(s, "Descricao", "");
                 c.fsTotalDia = ini.ReadFloat(s, "TotalDia", 0);
                 return true;
             });
    // The file and the list now hold the same items, which EscreveListas relies on to skip them.
    fsItensCount = static_cast<int>(fs.fsItensCupom.size());
}

// Each key here has its reader in LeArqINI, and the two must be changed together. State and last
// document are written as the number of their enumerator, so reordering those types would give
// existing files another meaning.
void TBrioECFNaoFiscal::EscreveVariaveis(ini::TCustomIniFile& ini) {
    auto texto = [&](const std::string& chave, const std::string& v) {
        ini.WriteString(kVariaveis, chave, DecodificarPaginaDeCodigoECF(v));
    };
    ini.WriteInteger(kVariaveis, "Estado", static_cast<int>(fpEstado));
    ini.WriteString(kVariaveis, "Aviso_Legal", fsAvisoLegal);
    texto("NumECF", fsNumECF);
    texto("IE", fsIE);
    texto("CNPJ", fsCNPJ);
    texto("PAF", fsPAF);
    texto("IM", fsIM);
    texto("NumSerie", fsNumSerie);
    ini.WriteInteger(kVariaveis, "CRO", fsCRO);
    ini.WriteInteger(kVariaveis, "NumCupom", fs.fsNumCupom);
    ini.WriteInteger(kVariaveis, "NumGNF", fs.fsNumGNF);
    ini.WriteInteger(kVariaveis, "NumGRG", fs.fsNumGRG);
    ini.WriteInteger(kVariaveis, "NumCDC", fs.fsNumCDC);
    ini.WriteInteger(kVariaveis, "NumCER", fs.fsNumCER);
    ini.WriteFloat(kVariaveis, "GrandeTotal", fs.fsGrandeTotal);
    ini.WriteFloat(kVariaveis, "VendaBruta", fs.fsVendaBruta);
    ini.WriteInteger(kVariaveis, "NumCCF", fs.fsNumCCF);
    ini.WriteDate(kVariaveis, "DiaMovimento", fs.fsDia);
    ini.WriteBool(kVariaveis, "HorarioVerao", fs.fsVERAO);
    ini.WriteInteger(kVariaveis, "ReducoesZ", fs.fsReducoesZ);
    ini.WriteInteger(kVariaveis, "LeiturasX", fs.fsLeiturasX);
    ini.WriteInteger(kVariaveis, "COOInicial", fs.fsCOOInicial);
    ini.WriteInteger(kVariaveis, "COOFinal", fs.fsCOOFinal);
    ini.WriteFloat(kVariaveis, "SubTotal", fs.fsSubTotal);
    ini.WriteFloat(kVariaveis, "TotalPago", fs.fsTotalPago);
    ini.WriteInteger(kVariaveis, "CuponsCancelados", fs.fsCuponsCancelados);
    ini.WriteFloat(kVariaveis, "CuponsCanceladosTotal", fs.fsCuponsCanceladosTotal);
    ini.WriteFloat(kVariaveis, "DescontosTotal", fs.fsDescontosTotal);
    ini.WriteFloat(kVariaveis, "AcrescimosTotal", fs.fsAcrescimosTotal);
    ini.WriteInteger(kVariaveis, "UltimoDocumento", static_cast<int>(fs.fsUltimoDocumento));
    ini.WriteString(kVariaveis, "Operador", DecodificarPaginaDeCodigoECF(Operador()));
}

namespace {

// Erases the sections numbered from `desde` upwards until the first missing one.
void ApagaSecoes(ini::TCustomIniFile& ini, const std::string& prefixo, int digitos, int desde) {
    for (int i = desde;; ++i) {
        const std::string s = prefixo + rtl::IntToStrZero(i, digitos);
        // Numbering without holes makes the first missing section a sure end.
        if (!ini.SectionExists(s)) break;
        ini.EraseSection(s);
    }
}

}  // namespace

void TBrioECFNaoFiscal::EscreveListas(ini::TCustomIniFile& ini) {
    auto texto = [&](const std::string& secao, const std::string& chave, const std::string& v) {
        ini.WriteString(secao, chave, DecodificarPaginaDeCodigoECF(v));
    };
    const int nItens = static_cast<int>(fs.fsItensCupom.size());
    // Items are written only when their number differs from what the file is known to hold: with
    // 50 in both, a payment does not rewrite them. Whoever changes an item without changing the
    // count must save it itself or set fsItensCount to -1.
    if (nItens != fsItensCount) {
        for (int i = 0; i < nItens; ++i) {
            const auto& it = fs.fsItensCupom[i];
            const std::string s = "Item_Cupom" + Zeros(i, 3);
            texto(s, "Descricao", it.fsDescricao);
            texto(s, "Codigo", it.fsCodigo);
            ini.WriteFloat(s, "Qtd", it.fsQtd);
            ini.WriteFloat(s, "ValorUnit", it.fsValorUnit);
            ini.WriteInteger(s, "PosAliq", it.fsPosAliq);
            ini.WriteFloat(s, "BaseICMS", it.fsBaseICMS);
            ini.WriteFloat(s, "Desconto", it.fsDesconto);
        }
        // Drops what a longer coupon left: after one of 5 items, a coupon with 2 erases sections
        // 002 to 004.
        ApagaSecoes(ini, "Item_Cupom", 3, nItens);
    }
    // This list and those below are written on each call, so changes made in place need no mark.
    for (size_t i = 0; i < fs.fsPagamentosCupom.size(); ++i) {
        const std::string s = "Pagamento_Cupom" + Zeros(static_cast<int64_t>(i), 2);
        ini.WriteInteger(s, "PosFPG", fs.fsPagamentosCupom[i].fsPosFPG);
        ini.WriteFloat(s, "ValorPago", fs.fsPagamentosCupom[i].fsValorPago);
    }
    ApagaSecoes(ini, "Pagamento_Cupom", 2, static_cast<int>(fs.fsPagamentosCupom.size()));
    for (size_t i = 0; i < fs.fsCNFCupom.size(); ++i) {
        const std::string s = "CNF_Cupom" + Zeros(static_cast<int64_t>(i), 2);
        ini.WriteInteger(s, "PosCNF", fs.fsCNFCupom[i].fsPosCNF);
        ini.WriteFloat(s, "Valor", fs.fsCNFCupom[i].fsValor);
    }
    ApagaSecoes(ini, "CNF_Cupom", 2, static_cast<int>(fs.fsCNFCupom.size()));
    for (size_t i = 0; i < fs.fsFormasPagamento.size(); ++i) {
        const std::string s = "Forma_Pagamento" + Zeros(static_cast<int64_t>(i), 2);
        ini.WriteString(s, "Indice", fs.fsFormasPagamento[i].fsIndice);
        texto(s, "Descricao", fs.fsFormasPagamento[i].fsDescricao);
        ini.WriteFloat(s, "TotalDia", fs.fsFormasPagamento[i].fsTotalDia);
    }
    ApagaSecoes(ini, "Forma_Pagamento", 2, static_cast<int>(fs.fsFormasPagamento.size()));
    for (size_t i = 0; i < fs.fsComprovantesNaoFiscais.size(); ++i) {
        const std::string s = "Comprovante_nao_Fiscal" + Zeros(static_cast<int64_t>(i), 2);
        ini.WriteString(s, "Indice", fs.fsComprovantesNaoFiscais[i].fsIndice);
        texto(s, "Descricao", fs.fsComprovantesNaoFiscais[i].fsDescricao);
        ini.WriteFloat(s, "TotalDia", fs.fsComprovantesNaoFiscais[i].fsTotalDia);
    }
    ApagaSecoes(ini, "Comprovante_nao_Fiscal", 2, static_cast<int>(fs.fsComprovantesNaoFiscais.size()));
    for (size_t i = 0; i < fs.fsAliquotas.size(); ++i) {
        const std::string s = "Aliquota" + Zeros(static_cast<int64_t>(i), 2);
        texto(s, "Descricao", fs.fsAliquotas[i].fsDescricao);
        ini.WriteFloat(s, "Aliquota", fs.fsAliquotas[i].fsAliquota);
        ini.WriteBool(s, "ISS", fs.fsAliquotas[i].fsISS);
        ini.WriteFloat(s, "TotalDia", fs.fsAliquotas[i].fsTotalDia);
    }
    ApagaSecoes(ini, "Aliquota", 2, static_cast<int>(fs.fsAliquotas.size()));
}

void TBrioECFNaoFiscal::GravaArqINI(bool criar) {
    GravaParcial([&](ini::TCustomIniFile& ini) {
        EscreveVariaveis(ini);
        // Headers, item mask and printer commands are written only at creation. Later saves leave
        // them alone, so that what the user edits in the file is not overwritten.
        if (criar) {
            for (size_t i = 0; i < fsCabecalho.size(); ++i)
                ini.WriteString("Cabecalho", "LIN" + Zeros(static_cast<int64_t>(i), 3),
                                DecodificarPaginaDeCodigoECF(fsCabecalho[i]));
            for (size_t i = 0; i < fsCabecalhoItem.size(); ++i)
                ini.WriteString("Cabecalho_Item", "LIN" + Zeros(static_cast<int64_t>(i), 3),
                                DecodificarPaginaDeCodigoECF(fsCabecalhoItem[i]));
            ini.WriteString("Cabecalho_Item", "MascaraItem", DecodificarPaginaDeCodigoECF(fsMascaraItem));
            ini.WriteInteger(kImpressora, "Colunas", Colunas());
            ini.WriteString(kImpressora, "Comando_Abrir_Gaveta", CodigosParaTexto(fsGavetaCmd));
            ini.WriteString(kImpressora, "Comando_Corta_Papel_Completo", CodigosParaTexto(fsCortaPapelCompletoCmd));
            ini.WriteString(kImpressora, "Comando_Corta_Papel_Parcial", CodigosParaTexto(fsCortaPapelParcialCmd));
            ini.WriteString(kImpressora, "Comando_Incializacao", CodigosParaTexto(fsCmdImpZera));
            ini.WriteString(kImpressora, "Comando_Ativar_Condensado", CodigosParaTexto(fsCmdImpCondensado));
            ini.WriteString(kImpressora, "Comando_Expandido_uma_Linha", CodigosParaTexto(fsCmdImpExpandidoUmaLinha));
            ini.WriteString(kImpressora, "Comando_Fim_Expandido", CodigosParaTexto(fsCmdImpFimExpandido));
        }
        EscreveListas(ini);
    });
    fsItensCount = static_cast<int>(fs.fsItensCupom.size());
}

void TBrioECFNaoFiscal::GravaParcial(const std::function<void(ini::TCustomIniFile&)>& escreve) {
    // The whole file is written under a temporary name and renamed over the
    // old one, so a failure leaves the file as it was.
    try {
        // Starts from the file as it is on disk, so keys that this save does not touch keep their
        // present value.
        ini::TCustomIniFile& ini = ArquivoMemoria();
        escreve(ini);
        // The durable file is used when it belongs to the current name; otherwise the INI object
        // writes the file itself.
        if (fsMemoria && fsMemoria->Path() == fsArqINI)
            fsMemoria->Write(ini.FileBytes());
        else
            ini.UpdateFile();
        // Our own save changes the time and perhaps the inode. Without taking the identity again,
        // the next access would see a foreign change and read the whole file anew.
        GuardaIdentidadeArquivo();
    } catch (const EBrioECFErro&) {
        // After a failure neither the cached file nor the item count can be relied on: the next
        // access reads the disk again and the next full save writes the items.
        fsItensCount = -1;
        fsArquivo.reset();  // what was written in memory may not be on disk
        throw;
    } catch (const std::exception& e) {
        fsItensCount = -1;
        fsArquivo.reset();
        throw EBrioECFErro("Erro ao gravar a memória do emulador no arquivo: " + fsArqINI + "\r\n" + e.what());
    }
}

namespace {

// Device and inode reveal a file that was replaced by another, size and modification time one that
// was written in place. False means that stat failed, for instance because the file is missing.
bool IdentidadeDoArquivo(const std::string& nome, unsigned long long& dispositivo, unsigned long long& inode,
                         long long& tamanho, long long& segundos, long long& nanos) {
    struct stat st {};
    if (::stat(nome.c_str(), &st) != 0) return false;
    dispositivo = static_cast<unsigned long long>(st.st_dev);
    inode = static_cast<unsigned long long>(st.st_ino);
    tamanho = static_cast<long long>(st.st_size);
    segundos = static_cast<long long>(st.st_mtim.tv_sec);
    nanos = static_cast<long long>(st.st_mtim.tv_nsec);
    return true;
}

}  // namespace

void TBrioECFNaoFiscal::GuardaIdentidadeArquivo() {
    TIdentidadeArquivo& i = fsIdentidade;
    // When the file cannot be examined the identity goes back to its blank value, which will not
    // match a real file later.
    if (!IdentidadeDoArquivo(fsArqINI, i.dispositivo, i.inode, i.tamanho, i.segundos, i.nanos)) i = {};
}

ini::TCustomIniFile& TBrioECFNaoFiscal::ArquivoMemoria() {
    if (fsArquivo) {
        // The identity is taken after each save: another one (a file put in its
        // place, or written since) means someone else changed the file.
        TIdentidadeArquivo agora;
        if (!IdentidadeDoArquivo(fsArqINI, agora.dispositivo, agora.inode, agora.tamanho, agora.segundos,
                                 agora.nanos) ||
            !(agora == fsIdentidade))
            fsArquivo.reset();
    }
    // Keeping the parsed file saves a full read for each operation. The reference returned ends
    // with the cached object, so it should be fetched anew for each use and not stored.
    if (!fsArquivo) {
        fsArquivo = std::make_unique<ini::TMemIniFile>(fsArqINI);
        GuardaIdentidadeArquivo();
    }
    return *fsArquivo;
}

// ---------------------------------------------------------------------------
// Snapshot

void TBrioECFNaoFiscal::TiraSnapshot() {
    // There is one snapshot only: taking another before the first is settled would lose the older
    // one. So RegistraDocumento and AlteraMemoria must not be nested.
    fsw = fs;
    // The state is not part of fs and needs its own copy.
    fswEstado = fpEstado;
}

void TBrioECFNaoFiscal::RestauraSnapshot() {
    fs = fsw;
    fpEstado = fswEstado;
    fsItensCount = -1;  // the file may hold items of the failed operation
}

// ---------------------------------------------------------------------------
// Layout

std::string TBrioECFNaoFiscal::Centraliza(const std::string& texto, char preenche) const {
    // The width is measured in bytes of the printer's code page, and a longer text is cut. An odd
    // blank goes to the right: 13 characters on 48 columns get 17 before and 18 after.
    const size_t largura = static_cast<size_t>(std::max(0, Colunas()));
    if (texto.size() >= largura) return texto.substr(0, largura);
    const size_t antes = (largura - texto.size()) / 2;
    std::string r(antes, preenche);
    r += texto;
    r.append(largura - r.size(), preenche);
    return r;
}

// Left-aligned counterpart of Centraliza: cuts a long text and fills a short one up to the width
// of the paper.
std::string TBrioECFNaoFiscal::Preenche(const std::string& texto, char preenche) const {
    const size_t largura = static_cast<size_t>(std::max(0, Colunas()));
    if (texto.size() >= largura) return texto.substr(0, largura);
    return texto + std::string(largura - texto.size(), preenche);
}

namespace {

// Works like the member Centraliza but for any width, as needed by the half-width expanded lines
// and the 7-character rate column.
std::string Centra(const std::string& texto, size_t largura, char preenche) {
    if (texto.size() >= largura) return texto.substr(0, largura);
    std::string r((largura - texto.size()) / 2, preenche);
    r += texto;
    r.append(largura - r.size(), preenche);
    return r;
}

// Spreads text over the width by turning each "|" into blanks. "A|B|C" on 20 columns has 3
// characters and 17 blanks for 2 separators: 8 each with 1 over, so 8 and 9. As the text is cut to
// the width first, every separator gets at least one blank.
std::string Justifica(const std::string& texto, size_t largura) {
    const std::string t = rtl::Trim(texto.substr(0, largura));
    size_t separadores = 0;
    for (char c : t)
        if (c == '|') ++separadores;
    // Without separators the text is left-aligned; returning here also avoids dividing by zero
    // below.
    if (separadores == 0) return t + std::string(largura - t.size(), ' ');
    const size_t brancos = largura - (t.size() - separadores);
    const size_t cada = brancos / separadores;
    const size_t resto = brancos % separadores;
    std::string r;
    size_t n = 0;
    for (char c : t) {
        if (c != '|') {
            r += c;
            continue;
        }
        ++n;
        // The last (resto) separators get one blank more.
        r.append(cada + (n > separadores - resto ? 1 : 0), ' ');
    }
    return r;
}

}  // namespace

std::string TBrioECFNaoFiscal::Justifica(const std::string& texto) const {
    // The namespace is spelled out because the plain name would find this member again instead of
    // the free function.
    return ecf::Justifica(texto, static_cast<size_t>(std::max(0, Colunas())));
}

std::string TBrioECFNaoFiscal::Expandido(const std::string& texto, bool centralizado) const {
    size_t largura = static_cast<size_t>(std::max(0, Colunas()));
    // Double-width characters take two columns, so 48 columns hold 24 of them. With no expansion
    // command set the text prints in normal width and may use the whole line.
    if (!fsCmdImpExpandidoUmaLinha.empty()) largura = static_cast<size_t>(rtl::Round(Colunas() / 2.0));
    const std::string linha = centralizado ? Centra(texto, largura, ' ') : ecf::Justifica(texto, largura);
    return fsCmdImpExpandidoUmaLinha + linha + fsCmdImpFimExpandido;
}

std::string TBrioECFNaoFiscal::LinhaSimples() const { return std::string(std::max(0, Colunas()), '-'); }

std::vector<std::string> TBrioECFNaoFiscal::CabecalhoDocumento() const {
    std::vector<std::string> r;
    // The first line starts with the condensed command, so each document sets its own width
    // whatever was printed before it.
    for (size_t i = 0; i < fsCabecalho.size(); ++i)
        r.push_back((i == 0 ? fsCmdImpCondensado : std::string()) + Centraliza(fsCabecalho[i]));
    const rtl::TDateTime agora = rtl::Now();
    // The number printed is the present fsNumCupom, so the counter has to be raised before this is
    // called. The letter V marks daylight saving time.
    r.push_back(Justifica(rtl::DateToStr(agora) + " " + rtl::TimeToStr(agora) + (fs.fsVERAO ? "V" : " ") +
                          "|COO:" + Zeros(fs.fsNumCupom, 6)));
    return r;
}

// Ends a document in fsBuffer; it neither prints nor saves. The text is fixed when it is called,
// so changes to operator or daylight saving time must be made before.
void TBrioECFNaoFiscal::AdicionaRodape() {
    fsBuffer.push_back(LinhaSimples());
    fsBuffer.push_back(Justifica("N.Serie " + rtl::PadRight(fsNumSerie, 21) + "|Maq " + rtl::PadRight(fsNumECF, 3) +
                                 "|" + "v" + kVersao));
    fsBuffer.push_back(Justifica("Oper. " + rtl::PadRight(Operador(), 15) + "|" +
                                 rtl::FormatDateTime("dd/mm/yy hh:nn:ss", rtl::Now()) + (fs.fsVERAO ? "V" : " ")));
    fsBuffer.push_back(Centraliza("** N A O   E   C U P O M   F I S C A L **"));
    fsBuffer.push_back(std::string(std::max(0, Colunas()), '='));
    for (int i = 0; i < LinhasEntreCupons(); ++i) fsBuffer.push_back(std::string());
}

// Same cutting as AjustaLinhas, but the pieces go into fsBuffer without line ends, which are added
// when the journal is written or the text is sent.
void TBrioECFNaoFiscal::AdicionaLinhasCortadas(const std::string& texto) {
    if (texto.empty()) return;
    const size_t colunas = static_cast<size_t>(std::max(1, Colunas()));
    for (const std::string& linha : QuebraLinhas(texto)) {
        if (linha.empty()) {
            fsBuffer.push_back(std::string());
            continue;
        }
        for (size_t i = 0; i < linha.size(); i += colunas) fsBuffer.push_back(linha.substr(i, colunas));
    }
}

double TBrioECFNaoFiscal::TotalItem(double Qtd, double ValorUnitario) const {
    const double total = Qtd * ValorUnitario;
    // The setting decides what happens to the third decimal: 3 x 0.333 = 0.999 gives 1.00 when
    // rounding and 0.99 when cutting. CancelaItemVendido calls this again for the same item, so
    // the setting must not change in an open coupon.
    if (ArredondaItemMFD()) return rtl::RoundABNT(total, 2);
    return rtl::TruncTo(total, 2);
}

bool TBrioECFNaoFiscal::Retirada() const {
    // An empty receipt is no withdrawal. One line of another kind, or a position outside the
    // table, makes the whole receipt an ordinary one, so mixed receipts add to the payment form.
    if (fs.fsCNFCupom.empty()) return false;
    for (const auto& c : fs.fsCNFCupom) {
        if (c.fsPosCNF < 0 || c.fsPosCNF >= static_cast<int>(fs.fsComprovantesNaoFiscais.size())) return false;
        if (rtl::AnsiUpperCase(rtl::Trim(fs.fsComprovantesNaoFiscais[c.fsPosCNF].fsDescricao)) != "SANGRIA")
            return false;
    }
    return true;
}

double TBrioECFNaoFiscal::SomaTotaisAliquotas() const {
    double soma = 0;
    for (const auto& a : fs.fsAliquotas) soma += a.fsTotalDia;
    // Rounded once more after adding, since sums of binary fractions drift even when each part has
    // two decimals.
    return Arredonda2(soma);
}

// Appends the whole body of a reading or reduction to fsBuffer, footer included. It runs before
// the document is registered, so the figures are those standing before the document's own changes.
void TBrioECFNaoFiscal::AdicionaContadores(bool Reducao) {
    const char* const m = "###,###,##0.00";
    auto j = [&](const std::string& t) { fsBuffer.push_back(Justifica(t)); };
    fsBuffer.push_back(LinhaSimples());
    fsBuffer.push_back(Centraliza(" Contadores ", '-'));
    // A reduction prints its own counter, the one it is about to record.
    j("Reducoes Z:|" + Zeros(fs.fsReducoesZ + (Reducao ? 1 : 0), 4));
    j("Leitura  X:|" + Zeros(fs.fsLeiturasX, 6));
    j("Cancelamentos de Cupom:|" + Zeros(fs.fsCuponsCancelados, 6));
    j("COO do Primeiro Cupom:|" + Zeros(fs.fsCOOInicial, 6));
    j("COO do Ultimo Cupom:|" + Zeros(fs.fsCOOFinal, 6));
    fsBuffer.push_back(Centraliza(" Totalizadores ", '-'));
    j("Totalizador Geral:|" + Fmt(m, fs.fsGrandeTotal));
    // Gross sales: every item registered, also those cancelled and before discounts; the
    // totals by rate below are the net sales.
    j("Venda Bruta Diaria:|" + Fmt(m, fs.fsVendaBruta));
    fsBuffer.push_back(Centraliza("Total Vendido por Aliquota", '-'));
    // Gives 0 for a missing place, so a table shorter than the three special totals still prints.
    auto total = [&](size_t i) { return i < fs.fsAliquotas.size() ? fs.fsAliquotas[i].fsTotalDia : 0.0; };
    j("Substituicao Tributaria (FF)|" + Fmt(m, total(0)));
    j("Isencao (II)|" + Fmt(m, total(2)));
    j("Nao Incidencia (NN)|" + Fmt(m, total(1)));
    for (size_t i = 3; i < fs.fsAliquotas.size(); ++i) {
        const auto& a = fs.fsAliquotas[i];
        j(Zeros(static_cast<int64_t>(i), 2) + "|" + (a.fsISS ? "S" : "T") + Fmt("#0.00", a.fsAliquota) + "%|" +
          Fmt(m, a.fsTotalDia));
    }
    j("Total Cancelado R$|" + Fmt(m, fs.fsCuponsCanceladosTotal));
    // The discounts (DT) and surcharges (AT) of the day, so that the gross sales less the
    // cancellations and discounts, plus the surcharges, come to the total below.
    j("Total Desconto (DT) R$|" + Fmt(m, TotalDescontos()));
    j("Total Acrescimo (AT) R$|" + Fmt(m, TotalAcrescimos()));
    j("T O T A L   R$|" + Fmt(m, SomaTotaisAliquotas()));
    fsBuffer.push_back(Centraliza(" Relatorio Gerencial ", '-'));
    j(" Relatorio Geral:|" + Zeros(fs.fsNumCER, 6));
    fsBuffer.push_back(Centraliza("Formas de Pagamento", '-'));
    for (const auto& f : fs.fsFormasPagamento)
        j(f.fsIndice + "  " + rtl::PadRight(f.fsDescricao, 20) + "|" + Fmt(m, f.fsTotalDia));
    fsBuffer.push_back(Centraliza("Comprovantes nao Fiscal", '-'));
    for (const auto& c : fs.fsComprovantesNaoFiscais)
        j(c.fsIndice + "  " + rtl::PadRight(c.fsDescricao, 20) + "|" + Fmt(m, c.fsTotalDia));
    AdicionaRodape();
}

// Fills the positions where the mask has the given letter, which need not be adjacent, and leaves
// the other columns of the line alone. "1234567" in five places becomes "12345" when left-aligned
// and "34567" when right-aligned; "9.90" right-aligned gets one blank in front.
std::string TBrioECFNaoFiscal::PreencheMascaraItem(const std::string& linha, const std::string& mascara, char letra,
                                                   bool direita, const std::string& valor) {
    std::string r = linha;
    // Makes the line at least as long as the mask, so that the writes below stay inside it.
    if (r.size() < mascara.size()) r.append(mascara.size() - r.size(), ' ');
    size_t posicoes = 0;
    for (char c : mascara)
        if (c == letra) ++posicoes;
    // Left-aligned: the value from its start; right-aligned: its last characters.
    size_t k = 0;
    size_t inicio = 0;
    if (direita && valor.size() < posicoes) {
        // Right-aligned and shorter: leading positions blank.
        inicio = posicoes - valor.size();
    }
    const std::string v = (direita && valor.size() > posicoes) ? valor.substr(valor.size() - posicoes) : valor;
    for (size_t i = 0; i < mascara.size(); ++i) {
        if (mascara[i] != letra) continue;
        if (k < inicio) {
            r[i] = ' ';
        } else {
            // k counts the letter's positions from the left; taking off the leading blanks gives
            // the character's place in the value.
            const size_t idx = k - inicio;
            r[i] = idx < v.size() ? v[idx] : ' ';
        }
        ++k;
    }
    return r;
}

// ---------------------------------------------------------------------------
// Documents: common steps

void TBrioECFNaoFiscal::DescarregaTabelas() {
    // Drops the base class's loaded tables, so that they are filled from fs again when next
    // needed.
    fpAliquotas.reset();
    fpFormasPagamentos.reset();
}

void TBrioECFNaoFiscal::LimpaDocumento() {
    // Clears what belongs to one document only; the day's totals and the counters stay. It runs
    // when the next document opens, not when one closes, because a closed coupon can still be
    // cancelled or get a voucher.
    fs.fsItensCupom.clear();
    fs.fsPagamentosCupom.clear();
    fs.fsCNFCupom.clear();
    fs.fsTotalPago = 0;
    fs.fsSubTotal = 0;
}

// Must run inside the change passed to RegistraDocumento: it moves counters that have to be undone
// if the document fails. fsBuffer already holds the body, and the header is put in front of it.
void TBrioECFNaoFiscal::AbreDocumento(bool novoDia) {
    const rtl::TDateTime agora = rtl::Now();
    // A clock set back would place documents before the day already in the memory, so nothing is
    // opened until it catches up.
    if (rtl::DateOf(agora) < rtl::DateOf(fs.fsDia))
        throw EBrioECFErro("Erro ! A Data da Impressora: " + rtl::DateToStr(fs.fsDia) +
                           "‚ maior do que a Data atual: " + rtl::DateToStr(agora));
    if (!EmLinha(1)) throw EBrioECFErro("Impressora: " + ModeloStr() + " não está pronta.");
    // Raised before CabecalhoDocumento is called below, which prints this number.
    ++fs.fsNumCupom;
    fs.fsCOOFinal = fs.fsNumCupom;
    if (novoDia) fs.fsDia = agora;
    // The day's first document: the one opening a new day, or the first after a reduction (or
    // of a new memory), which left no first document.
    if (novoDia || fs.fsCOOInicial == 0) fs.fsCOOInicial = fs.fsNumCupom;
    // The header goes with the document's lines, so that the journal holds the whole document.
    const std::vector<std::string> cabecalho = CabecalhoDocumento();
    fsBuffer.insert(fsBuffer.begin(), cabecalho.begin(), cabecalho.end());
}

// Journals the document, saves the memory and prints; the memory changes made
// by `altera` are undone when anything before the print fails. Once saved the
// document stands: a failing print leaves its lines in the journal.
void TBrioECFNaoFiscal::RegistraDocumento(const std::function<void()>& altera) {
    TiraSnapshot();
    // Marks where this document's lines begin, so that a failure removes them and keeps older
    // lines that are still waiting for print.
    const size_t noJornal = fsJornal.size();
    try {
        // The change comes first because it may still add lines, such as the header. The journal
        // follows, then the memory; if that last save fails the journalled lines are taken back.
        altera();
        GravaBufferNoJornal();
        GravaArqINI();
    } catch (...) {
        RestauraSnapshot();
        DescartaJornalDesde(noJornal);
        // Emptied so that lines of the failed document cannot go out with the next print.
        fsBuffer.clear();
        throw;
    }
    // Called when the document is on disk and not yet on paper. An exception from here no longer
    // undoes the document.
    if (OnJornalGravado) OnJornalGravado();
    ImprimeBuffer();
}

// Saves a change of the memory made after the lines printed; a failed save puts the memory back.
void TBrioECFNaoFiscal::AlteraMemoria(const std::function<void()>& altera,
                                      const std::function<void(ini::TCustomIniFile&)>& grava) {
    TiraSnapshot();
    try {
        altera();
        // With a writer of its own, only the keys it names are changed in the file, which keeps a
        // sale from rewriting every list. Such a writer must cover each field the change touches;
        // anything left out stays old in the file until a full save.
        if (grava) {
            GravaParcial(grava);
        } else {
            GravaArqINI();
        }
    } catch (...) {
        RestauraSnapshot();
        throw;
    }
}

// ---------------------------------------------------------------------------
// Coupon

void TBrioECFNaoFiscal::AbreCupom() {
    TestaPodeAbrirCupom();
    fsBuffer.clear();
    TBrioECFConsumidor& c = Consumidor();
    // The buyer's block is printed only with a document number; a name or address alone is not
    // enough.
    if (!c.Documento().empty()) {
        fsBuffer.push_back(LinhaSimples());
        fsBuffer.push_back(Preenche("CPF/CNPJ consumidor: " + c.Documento()));
        if (!c.Nome().empty()) fsBuffer.push_back(Preenche("Nome: " + c.Nome()));
        if (!c.Endereco().empty()) fsBuffer.push_back(Preenche("Endereco: " + c.Endereco()));
        fsBuffer.push_back(LinhaSimples());
    }
    fsBuffer.push_back(Centraliza("COMPROVANTE  * NAO FISCAL *"));
    fsBuffer.insert(fsBuffer.end(), fsCabecalhoItem.begin(), fsCabecalhoItem.end());
    RegistraDocumento([&] {
        LimpaDocumento();
        fpEstado = TBrioECFEstado::estVenda;
        fs.fsUltimoDocumento = docCF;
        // Counts coupons only. The general document number goes up in AbreDocumento, which
        // receipts and reports use as well.
        ++fs.fsNumCCF;
        AbreDocumento(false);
    });
    // Reached only when the coupon is registered and printed, so after a failure the buyer's data
    // still count as not sent.
    c.SetEnviado(true);
}

void TBrioECFNaoFiscal::VendeItem(const std::string& Codigo, const std::string& Descricao,
                                  const std::string& AliquotaECF, double Qtd, double ValorUnitario,
                                  double ValorDescontoAcrescimo, const std::string& Unidade,
                                  const std::string& TipoDescontoAcrescimo, const std::string& DescontoAcrescimo,
                                  int CodDepartamento) {
    (void)CodDepartamento;
    if (Estado() != TBrioECFEstado::estVenda)
        throw EBrioECFErro("O Estado da Impressora nao é \"VENDA\" Cupom não Aberto");
    if (Qtd <= 0 || ValorUnitario <= 0 || Descricao.empty() || Codigo.empty())
        throw EBrioECFErro("Erro. Parâmetros inválidos.");
    // The rate comes as its place in the table counted from 1, as CarregaAliquotas and
    // AchaICMSAliquota give it: "04" is the first real rate. Blanks around it are allowed.
    int posAliq = 0;
    if (!rtl::TryStrToInt(rtl::Trim(AliquotaECF), posAliq) || posAliq < 1 ||
        posAliq > static_cast<int>(fs.fsAliquotas.size()))
        throw EBrioECFErro("Aliquota " + AliquotaECF + " Inválida");
    const TBrioECFNaoFiscalAliquota& aliq = fs.fsAliquotas[posAliq - 1];

    std::string aliqTexto;
    // Real rates print as kind and percentage, such as T18.00%; the first three places print their
    // letters FF, NN or II.
    if (posAliq >= 4)
        aliqTexto = std::string(aliq.fsISS ? "S" : "T") + Fmt("#0.00", aliq.fsAliquota) + "%";
    else
        aliqTexto = aliq.fsDescricao;
    aliqTexto = Centra(aliqTexto, 7, ' ');
    // Whole quantities print without decimals and others with three: 2 and 1.500. The unit price
    // likewise gets a third decimal only when it has one.
    const std::string qtdTexto = TemFracao(Qtd, 0) ? Fmt("###0.000", Qtd) : Fmt("#######0", Qtd);
    const std::string unitTexto = TemFracao(ValorUnitario, 2) ? Fmt("####0.000", ValorUnitario)
                                                              : Fmt("#####0.00", ValorUnitario);

    const double total = TotalItem(Qtd, ValorUnitario);
    double valorDesc = 0, porcDesc = 0;
    std::string rotulo;
    // Works out both forms of the adjustment, as the printed line shows the two. On a total of
    // 50.00, 10 % gives 5.00, and an amount of 5.00 gives 10 %. Zero or less means no adjustment.
    if (ValorDescontoAcrescimo > 0) {
        if (TipoDescontoAcrescimo == "%") {
            porcDesc = ValorDescontoAcrescimo;
            valorDesc = rtl::RoundTo(total * ValorDescontoAcrescimo / 100.0, -3);
        } else {
            valorDesc = ValorDescontoAcrescimo;
            porcDesc = rtl::RoundTo(valorDesc / total * 100.0, -2);
        }
        rotulo = DescontoAcrescimo == "D" ? "DESCONTO" : "ACRESCIMO";
        // The limit applies to surcharges as well, and whether the percentage was given or derived
        // from an amount.
        if (porcDesc >= 100) throw EBrioECFErro(rotulo + " maior do que 99,99%");
        // From here on the sign carries the kind: negative for a discount, positive for a
        // surcharge. It is stored that way in fsDesconto.
        if (DescontoAcrescimo == "D") {
            valorDesc = -valorDesc;
            porcDesc = -porcDesc;
        }
    }
    const double liquido = Arredonda2(total + valorDesc);

    fsBuffer.clear();
    std::string linha = fsMascaraItem;
    const int numItem = static_cast<int>(fs.fsItensCupom.size()) + 1;
    // Positions are looked up in the original mask and not in the line being filled. A code such
    // as "DAC" already placed there would otherwise be taken for the columns of other fields.
    linha = PreencheMascaraItem(linha, fsMascaraItem, 'I', false, Zeros(numItem, 3));
    linha = PreencheMascaraItem(linha, fsMascaraItem, 'C', false, Codigo);
    linha = PreencheMascaraItem(linha, fsMascaraItem, 'D', false, Descricao);
    linha = PreencheMascaraItem(linha, fsMascaraItem, 'Q', false, qtdTexto);
    linha = PreencheMascaraItem(linha, fsMascaraItem, 'U', false, Unidade);
    linha = PreencheMascaraItem(linha, fsMascaraItem, 'V', false, unitTexto);
    linha = PreencheMascaraItem(linha, fsMascaraItem, 'A', false, aliqTexto);
    // The line shows the gross total; the net amount follows on the line below when there is an
    // adjustment.
    linha = PreencheMascaraItem(linha, fsMascaraItem, 'T', true, Fmt("###,##0.00", total));
    AdicionaLinhasCortadas(rtl::Trim(linha));
    if (valorDesc != 0)
        fsBuffer.push_back(Justifica("|" + rotulo + "|" + Fmt("#0.00", porcDesc) + "%|R$ " +
                                     Fmt("##,##0.00", valorDesc) + "|" + Fmt("###,##0.00", liquido)));
    // Paper first, memory after: if the print throws, the item is not registered and the coupon
    // stands as before.
    ImprimeBuffer();

    const int indiceItem = numItem - 1;
    AlteraMemoria(
        [&] {
            TBrioECFNaoFiscalItemCupom it;
            it.fsDescricao = Descricao;
            it.fsCodigo = Codigo;
            it.fsQtd = Qtd;
            it.fsValorUnit = ValorUnitario;
            it.fsPosAliq = posAliq - 1;
            // The net amount is kept with the item, so that a cancellation can take exactly this
            // out of the rate's total.
            it.fsBaseICMS = liquido;
            it.fsDesconto = valorDesc;
            fs.fsItensCupom.push_back(it);
            // Gross amounts go to the grand total and the gross sales, net ones to the rate and
            // the subtotal. An item of 50.00 with 5.00 off adds 50.00 to the first two and 45.00
            // to the others.
            fs.fsGrandeTotal = Arredonda2(fs.fsGrandeTotal + Qtd * ValorUnitario);
            fs.fsVendaBruta = Arredonda2(fs.fsVendaBruta + Qtd * ValorUnitario);
            auto& a = fs.fsAliquotas[posAliq - 1];
            a.fsTotalDia = Arredonda2(a.fsTotalDia + liquido);
            fs.fsSubTotal = Arredonda2(fs.fsSubTotal + liquido);
            // The day's discounts are kept as a positive sum, hence the subtraction of a negative
            // value.
            if (valorDesc < 0) fs.fsDescontosTotal = Arredonda2(fs.fsDescontosTotal - valorDesc);
            if (valorDesc > 0) fs.fsAcrescimosTotal = Arredonda2(fs.fsAcrescimosTotal + valorDesc);
        },
        [&](ini::TCustomIniFile& ini) {
            // Writes just the fields changed above. A field added to the change needs its line
            // here as well.
            const auto& it = fs.fsItensCupom[indiceItem];
            ini.WriteFloat(kVariaveis, "DescontosTotal", fs.fsDescontosTotal);
            ini.WriteFloat(kVariaveis, "AcrescimosTotal", fs.fsAcrescimosTotal);
            const std::string s = "Item_Cupom" + Zeros(indiceItem, 3);
            ini.WriteString(s, "Descricao", DecodificarPaginaDeCodigoECF(it.fsDescricao));
            ini.WriteString(s, "Codigo", DecodificarPaginaDeCodigoECF(it.fsCodigo));
            ini.WriteFloat(s, "Qtd", it.fsQtd);
            ini.WriteFloat(s, "ValorUnit", it.fsValorUnit);
            ini.WriteInteger(s, "PosAliq", it.fsPosAliq);
            ini.WriteFloat(s, "BaseICMS", it.fsBaseICMS);
            ini.WriteFloat(s, "Desconto", it.fsDesconto);
            ini.WriteFloat(kVariaveis, "SubTotal", fs.fsSubTotal);
            ini.WriteFloat(kVariaveis, "GrandeTotal", fs.fsGrandeTotal);
            ini.WriteFloat(kVariaveis, "VendaBruta", fs.fsVendaBruta);
            ini.WriteFloat("Aliquota" + Zeros(posAliq - 1, 2), "TotalDia", fs.fsAliquotas[posAliq - 1].fsTotalDia);
        });
    // The item is now in the file, so the count moves along and the next full save can skip the
    // items. If the count was already out of step it stays so, and that save writes them.
    if (fsItensCount == indiceItem) fsItensCount = indiceItem + 1;
}

void TBrioECFNaoFiscal::CancelaItemVendido(int NumItem) {
    if (Estado() != TBrioECFEstado::estVenda) throw EBrioECFErro("O Estado da Impressora nao é \"VENDA\"");
    if (fs.fsItensCupom.empty()) throw EBrioECFErro("Nenhum Item foi vendido ainda");
    if (NumItem < 1 || NumItem > static_cast<int>(fs.fsItensCupom.size()))
        throw EBrioECFErro("Item (" + Zeros(NumItem, 3) + ") fora da Faixa.");
    // A quantity of 0 marks a cancelled item. VendeItem refuses such a quantity, so the mark is
    // unambiguous, and the item keeps its place so that later item numbers do not shift.
    if (fs.fsItensCupom[NumItem - 1].fsQtd == 0)
        throw EBrioECFErro("Item (" + Zeros(NumItem, 3) + ") já foi cancelado.");
    fsBuffer.clear();
    fsBuffer.push_back("CANCELADO ITEM: " + Zeros(NumItem, 3));
    ImprimeBuffer();

    const int i = NumItem - 1;
    AlteraMemoria(
        [&] {
            auto& it = fs.fsItensCupom[i];
            // The stored adjustment has its sign: a total of 50.00 with -5.00 cancels 45.00. The
            // discount itself stays in the day's sum, and the report balances: 50.00 gross less
            // 45.00 cancelled less 5.00 discount is 0.
            const double cancelado = TotalItem(it.fsQtd, it.fsValorUnit) + it.fsDesconto;
            fs.fsSubTotal = Arredonda2(fs.fsSubTotal - cancelado);
            fs.fsCuponsCanceladosTotal = Arredonda2(fs.fsCuponsCanceladosTotal + cancelado);
            it.fsQtd = 0;
            if (it.fsPosAliq >= 0 && it.fsPosAliq < static_cast<int>(fs.fsAliquotas.size())) {
                auto& a = fs.fsAliquotas[it.fsPosAliq];
                // Never below zero, whatever small difference rounding has left.
                a.fsTotalDia = std::max(0.0, Arredonda2(a.fsTotalDia - it.fsBaseICMS));
            }
            // Zeroed so that cancelling the whole coupon later does not take this item out of the
            // rate a second time.
            it.fsBaseICMS = 0;
        },
        [&](ini::TCustomIniFile& ini) {
            // The number of items is unchanged, so a full save would skip them; the item has to be
            // written here.
            const auto& it = fs.fsItensCupom[i];
            const std::string s = "Item_Cupom" + Zeros(i, 3);
            ini.WriteFloat(s, "Qtd", it.fsQtd);
            ini.WriteFloat(s, "BaseICMS", it.fsBaseICMS);
            ini.WriteFloat(kVariaveis, "SubTotal", fs.fsSubTotal);
            ini.WriteFloat(kVariaveis, "CuponsCanceladosTotal", fs.fsCuponsCanceladosTotal);
            if (it.fsPosAliq >= 0 && it.fsPosAliq < static_cast<int>(fs.fsAliquotas.size()))
                ini.WriteFloat("Aliquota" + Zeros(it.fsPosAliq, 2), "TotalDia",
                               fs.fsAliquotas[it.fsPosAliq].fsTotalDia);
        });
}

// Closes the list of items and opens payment, for coupons and non-fiscal receipts alike. A
// negative argument is a discount and a positive one a surcharge on the whole document.
void TBrioECFNaoFiscal::SubtotalizaCupom(double DescontoAcrescimo, const std::string& MensagemRodape) {
    (void)MensagemRodape;
    const TBrioECFEstado estado = Estado();
    if (estado != TBrioECFEstado::estVenda && estado != TBrioECFEstado::estNaoFiscal)
        throw EBrioECFErro("O Estado da Impressora nao é \"VENDA\" Cupom não Aberto");
    // Also keeps the division by the subtotal further down away from zero.
    if (fs.fsSubTotal <= 0) throw EBrioECFErro("Nenhum Item foi vendido ainda");
    const char* const m = "#,###,##0.00";
    fsBuffer.clear();
    if (DescontoAcrescimo != 0) {
        fsBuffer.push_back(Justifica("SUBTOTAL   R$|" + Fmt(m, fs.fsSubTotal)));
        fsBuffer.push_back(Justifica(std::string(DescontoAcrescimo < 0 ? "Desconto " : "Acrescimo") + "  R$|" +
                                     Fmt(m, DescontoAcrescimo)));
    }
    fsBuffer.push_back(Expandido("TOTAL  R$|" + Fmt(m, fs.fsSubTotal + DescontoAcrescimo), false));
    ImprimeBuffer();

    AlteraMemoria([&] {
        if (DescontoAcrescimo != 0) {
            const double subtotal = fs.fsSubTotal;
            for (auto& it : fs.fsItensCupom) {
                if (it.fsQtd == 0) continue;
                // Each item bears its share by gross value. With -10.00 on a subtotal of 100.00,
                // an item of 2 x 30.00 takes 6.00 less and one of 40.00 takes 4.00 less, and the
                // rates' day totals follow. Cancelled items are passed over; a non-fiscal receipt
                // has no items to adjust.
                double parte = std::fabs(DescontoAcrescimo) / subtotal * it.fsQtd * it.fsValorUnit;
                if (DescontoAcrescimo < 0) parte = -parte;
                it.fsBaseICMS = Arredonda2(it.fsBaseICMS + parte);
                if (it.fsPosAliq >= 0 && it.fsPosAliq < static_cast<int>(fs.fsAliquotas.size())) {
                    auto& a = fs.fsAliquotas[it.fsPosAliq];
                    a.fsTotalDia = Arredonda2(a.fsTotalDia + parte);
                }
            }
            // The bases changed but the number of items did not, so the save has to be told to
            // write them.
            fsItensCount = -1;
        }
        fs.fsSubTotal = Arredonda2(fs.fsSubTotal + DescontoAcrescimo);
        // Only coupons count in the day's discounts and surcharges; a non-fiscal receipt changes
        // its own subtotal alone.
        if (estado == TBrioECFEstado::estVenda && DescontoAcrescimo < 0)
            fs.fsDescontosTotal = Arredonda2(fs.fsDescontosTotal - DescontoAcrescimo);
        if (estado == TBrioECFEstado::estVenda && DescontoAcrescimo > 0)
            fs.fsAcrescimosTotal = Arredonda2(fs.fsAcrescimosTotal + DescontoAcrescimo);
        fpEstado = TBrioECFEstado::estPagamento;
        fs.fsTotalPago = 0;
    }, nullptr);
}

void TBrioECFNaoFiscal::EfetuaPagamento(const std::string& CodFormaPagto, double Valor,
                                        const std::string& Observacao, bool ImprimeVinculado,
                                        int CodMeioPagamento) {
    (void)ImprimeVinculado;
    (void)CodMeioPagamento;
    if (Estado() != TBrioECFEstado::estPagamento)
        throw EBrioECFErro("O Estado da Impressora nao é \"PAGAMENTO\"");
    // Payments are accepted until the total is reached; the one that reaches it may exceed it and
    // gives change.
    if (!(Arredonda2(fs.fsSubTotal) > Arredonda2(fs.fsTotalPago)))
        throw EBrioECFErro("Total pago já foi atingido Cupom deve ser encerrado");
    int pos = -1;
    for (size_t i = 0; i < fs.fsFormasPagamento.size(); ++i)
        if (fs.fsFormasPagamento[i].fsIndice == CodFormaPagto) {
            pos = static_cast<int>(i);
            break;
        }
    if (pos < 0) throw EBrioECFErro("Forma de Pagamento " + CodFormaPagto + " Inválida");
    const char* const m = "#,###,##0.00";
    fsBuffer.clear();
    fsBuffer.push_back(Justifica(fs.fsFormasPagamento[pos].fsDescricao + "|" + Fmt(m, Valor)));
    AdicionaLinhasCortadas(Observacao);
    // Worked out before printing, so that the paper and the memory change below use the same
    // figures.
    const double pago = Arredonda2(fs.fsTotalPago + Valor);
    const double troco = Arredonda2(pago - fs.fsSubTotal);
    if (pago >= Arredonda2(fs.fsSubTotal)) {
        // The sum is printed only when earlier payments exist, since a single payment already
        // shows it.
        if (!fs.fsPagamentosCupom.empty()) fsBuffer.push_back(Justifica("SOMA  R$|" + Fmt(m, pago)));
        if (troco > 0) fsBuffer.push_back(Expandido("TROCO  R$|" + Fmt(m, troco), false));
    }
    ImprimeBuffer();

    // A withdrawal takes its money out of the drawer: it lowers the form's total.
    const double lancado = Retirada() ? -Valor : Valor;
    AlteraMemoria([&] {
        fs.fsTotalPago = pago;
        auto& f = fs.fsFormasPagamento[pos];
        f.fsTotalDia = Arredonda2(f.fsTotalDia + lancado);
        // The value comes first and the position in the table second. A withdrawal is stored
        // negative here too, so that subtracting it on cancellation gives the money back to the
        // form.
        fs.fsPagamentosCupom.push_back({lancado, pos});
        if (troco > 0) {
            // Change leaves the drawer as cash, from the first form. Paying 45.00 with 50.00 on
            // another form records +50.00 there and -5.00 here, so the day's totals still add up
            // to 45.00.
            auto& primeira = fs.fsFormasPagamento[0];
            primeira.fsTotalDia = Arredonda2(primeira.fsTotalDia - troco);
            fs.fsPagamentosCupom.push_back({-troco, 0});
        }
    }, nullptr);
}

void TBrioECFNaoFiscal::FechaCupom(const std::string& Observacao, int IndiceBMP) {
    (void)IndiceBMP;
    if (Estado() != TBrioECFEstado::estPagamento)
        throw EBrioECFErro("O Estado da Impressora nao é \"PAGAMENTO\"Não houve SubTotal");
    // Both sides are rounded to cents, so that a binary remainder does not keep a fully paid
    // coupon open.
    if (Arredonda2(fs.fsTotalPago) < Arredonda2(fs.fsSubTotal))
        throw EBrioECFErro("Total Pago é inferior ao Total do Cupom");
    fsBuffer.clear();
    AdicionaLinhasCortadas(Observacao);
    AdicionaRodape();
    ImprimeBuffer();
    Consumidor().SetEnviado(true);
    AlteraMemoria([&] {
        fpEstado = TBrioECFEstado::estLivre;
        // The subtotal, items and payments stay after closing: CancelaCupom reverses them and
        // AbreCupomVinculado reads them. The next document clears them.
        fs.fsTotalPago = 0;
    }, nullptr);
}

void TBrioECFNaoFiscal::CancelaCupom(int NumCOOCancelar) {
    (void)NumCOOCancelar;
    const TBrioECFEstado estado = Estado();
    // Something to cancel is either an open document or the lists left by the last one. A report
    // or reading clears those lists, so after it this throws.
    if (fs.fsItensCupom.empty() && estado != TBrioECFEstado::estVenda && fs.fsCNFCupom.empty() &&
        estado != TBrioECFEstado::estNaoFiscal)
        throw EBrioECFErro("Último Documento não é Cupom");
    fsBuffer.clear();
    fsBuffer.push_back(Expandido("*** CUPOM CANCELADO ***", false));
    RegistraDocumento([&] {
        const char* const m = "#,###,##0.00";
        // The state read at the start picks the layout. During the sale the total goes in front of
        // the notice and the footer after it; in payment or on an open receipt only the footer is
        // added.
        if (estado == TBrioECFEstado::estVenda) {
            fsBuffer.insert(fsBuffer.begin(), Expandido("TOTAL  R$|" + Fmt(m, fs.fsSubTotal), false));
            AdicionaRodape();
        } else if (estado == TBrioECFEstado::estPagamento || estado == TBrioECFEstado::estNaoFiscal) {
            AdicionaRodape();
        } else {
            // A closed coupon is cancelled by a document of its own with the next number: coupon
            // 000123 is cancelled by 000124, which names 000123 in its text.
            const int cooCancelado = fs.fsNumCupom;
            ++fs.fsNumCupom;
            fs.fsCOOFinal = fs.fsNumCupom;
            const std::vector<std::string> cabecalho = CabecalhoDocumento();
            fsBuffer.insert(fsBuffer.begin(), cabecalho.begin(), cabecalho.end());
            fsBuffer.push_back(Justifica("COO do Cupom Cancelado:|" + Zeros(cooCancelado, 6)));
            fsBuffer.push_back(Justifica("Valor da Operacao  R$:|" + Fmt(m, fs.fsSubTotal)));
            fsBuffer.push_back(std::string());
            fsBuffer.push_back("Nome do Consumidor:");
            fsBuffer.push_back(std::string());
            fsBuffer.push_back("Telefone do Cosumidor:");
            fsBuffer.push_back(std::string());
            AdicionaRodape();
        }
        // A receipt of non-fiscal items cancelled is no coupon cancelled.
        fs.fsUltimoDocumento = fs.fsItensCupom.empty() && (!fs.fsCNFCupom.empty() || estado == estNaoFiscal)
                                   ? docCNFCancelamento
                                   : docCFCancelamento;
        ++fs.fsCuponsCancelados;
        // The subtotal no longer contains items cancelled one by one, so these are not counted
        // twice.
        fs.fsCuponsCanceladosTotal = Arredonda2(fs.fsCuponsCanceladosTotal + fs.fsSubTotal);
        // Works with the stored base, which includes the item's share of a subtotal adjustment and
        // is 0 for cancelled items.
        for (const auto& it : fs.fsItensCupom)
            if (it.fsPosAliq >= 0 && it.fsPosAliq < static_cast<int>(fs.fsAliquotas.size())) {
                auto& a = fs.fsAliquotas[it.fsPosAliq];
                a.fsTotalDia = Arredonda2(a.fsTotalDia - it.fsBaseICMS);
            }
        // Entries are taken back with their sign, so +50.00 paid and -5.00 change both cancel out.
        for (const auto& p : fs.fsPagamentosCupom)
            if (p.fsPosFPG >= 0 && p.fsPosFPG < static_cast<int>(fs.fsFormasPagamento.size())) {
                auto& f = fs.fsFormasPagamento[p.fsPosFPG];
                f.fsTotalDia = Arredonda2(f.fsTotalDia - p.fsValorPago);
            }
        for (const auto& c : fs.fsCNFCupom)
            if (c.fsPosCNF >= 0 && c.fsPosCNF < static_cast<int>(fs.fsComprovantesNaoFiscais.size())) {
                auto& cnf = fs.fsComprovantesNaoFiscais[c.fsPosCNF];
                cnf.fsTotalDia = Arredonda2(cnf.fsTotalDia - c.fsValor);
            }
        // With the lists empty and the state free, a second cancellation finds nothing and is
        // refused.
        fs.fsItensCupom.clear();
        fs.fsPagamentosCupom.clear();
        fs.fsCNFCupom.clear();
        fpEstado = TBrioECFEstado::estLivre;
        fs.fsSubTotal = 0;
    });
}

// ---------------------------------------------------------------------------
// Non-fiscal receipt

void TBrioECFNaoFiscal::AbreNaoFiscal(const std::string& CPF_CNPJ, const std::string& Nome,
                                      const std::string& Endereco) {
    TestaPodeAbrirCupom();
    fsBuffer.clear();
    const std::string documento = rtl::Trim(CPF_CNPJ);
    if (!documento.empty()) {
        fsBuffer.push_back(LinhaSimples());
        fsBuffer.push_back("CPF/CNPJ Consumidor: " + documento);
        if (!rtl::Trim(Nome).empty()) fsBuffer.push_back("Nome: " + Nome);
        if (!rtl::Trim(Endereco).empty()) fsBuffer.push_back("Endereco: " + Endereco);
        fsBuffer.push_back(LinhaSimples());
    }
    // Runs like AbreCupom but leaves the coupon counter alone, as a receipt only takes a general
    // document number.
    RegistraDocumento([&] {
        LimpaDocumento();
        fpEstado = TBrioECFEstado::estNaoFiscal;
        fs.fsUltimoDocumento = docCNF;
        AbreDocumento(false);
    });
}

void TBrioECFNaoFiscal::RegistraItemNaoFiscal(const std::string& CodCNF, double Valor, const std::string& Obs) {
    if (Estado() != TBrioECFEstado::estNaoFiscal) throw EBrioECFErro("Comprovante Não Fiscal não foi aberto");
    if (Valor <= 0) throw EBrioECFErro("Erro. Parâmetros inválidos.");
    int pos = -1;
    for (size_t i = 0; i < fs.fsComprovantesNaoFiscais.size(); ++i)
        if (fs.fsComprovantesNaoFiscais[i].fsIndice == CodCNF) {
            pos = static_cast<int>(i);
            break;
        }
    if (pos < 0) throw EBrioECFErro("Comprovante Não Fiscal " + CodCNF + " Inválido");
    fsBuffer.clear();
    // The line number is the count of lines so far plus one: the first item prints 001.
    fsBuffer.push_back(Justifica(Zeros(static_cast<int64_t>(fs.fsCNFCupom.size()) + 1, 3) + "|" +
                                 fs.fsComprovantesNaoFiscais[pos].fsDescricao + "|" + Fmt("#,###,##0.00", Valor)));
    AdicionaLinhasCortadas(Obs);
    ImprimeBuffer();
    AlteraMemoria([&] {
        // Raises the receipt's subtotal and the day's total of this kind. The grand total, gross
        // sales and rates belong to coupons and stay untouched.
        fs.fsSubTotal = Arredonda2(fs.fsSubTotal + Valor);
        auto& c = fs.fsComprovantesNaoFiscais[pos];
        c.fsTotalDia = Arredonda2(c.fsTotalDia + Valor);
        // Value first, position second. Retirada looks at these entries to recognise a withdrawal
        // when the receipt is paid.
        fs.fsCNFCupom.push_back({Valor, pos});
    }, nullptr);
}

// ---------------------------------------------------------------------------
// Reports and linked vouchers

void TBrioECFNaoFiscal::AbreRelatorioGerencial(int Indice) {
    (void)Indice;
    // A report may also be opened while a reduction or reading is due, since it registers no sale.
    const TBrioECFEstado estado = Estado();
    if (estado != TBrioECFEstado::estLivre && estado != TBrioECFEstado::estRequerZ &&
        estado != TBrioECFEstado::estRequerX)
        throw EBrioECFErro("O Estado da Impressora não é \"LIVRE\"");
    RegistraDocumento([&] {
        // The counters are raised inside the change because the lines below print them, and a
        // failed save puts them back.
        ++fs.fsNumGNF;
        ++fs.fsNumGRG;
        ++fs.fsNumCER;
        fsBuffer.clear();
        fsBuffer.push_back(Centraliza("GNF:" + Zeros(fs.fsNumGNF, 6) + std::string(9, ' ') + "GRG:" +
                                      Zeros(fs.fsNumGRG, 6)));
        fsBuffer.push_back(LinhaSimples());
        fsBuffer.push_back(Centraliza("NAO E DOCUMENTO FISCAL"));
        fsBuffer.push_back(Expandido("RELATORIO GERENCIAL", true));
        fsBuffer.push_back(std::string());
        LimpaDocumento();
        fpEstado = TBrioECFEstado::estRelatorio;
        fs.fsUltimoDocumento = docRG;
        AbreDocumento(false);
    });
}

void TBrioECFNaoFiscal::AbreCupomVinculado(const std::string& COO, const std::string& CodFormaPagto,
                                           const std::string& CodComprovanteNaoFiscal, double Valor) {
    (void)CodComprovanteNaoFiscal;
    if (rtl::Trim(COO).empty()) throw EBrioECFErro("COO inválido");
    if (Estado() != TBrioECFEstado::estLivre) throw EBrioECFErro("O Estado da Impressora não é \"LIVRE\"");
    // The payments are those of the last coupon, which stay in the memory after it is closed. Any
    // document in between has cleared them.
    if (fs.fsPagamentosCupom.empty()) throw EBrioECFErro("Ultimo Documento não é Cupom");
    int pos = -1;
    for (size_t i = 0; i < fs.fsFormasPagamento.size(); ++i)
        if (fs.fsFormasPagamento[i].fsIndice == CodFormaPagto) {
            pos = static_cast<int>(i);
            break;
        }
    if (pos < 0) throw EBrioECFErro("Posição de Pagamento: " + CodFormaPagto + " inválida");
    bool usada = false;
    for (const auto& p : fs.fsPagamentosCupom)
        if (p.fsPosFPG == pos && p.fsValorPago > 0) usada = true;  // the change line is no payment
    const std::string descricao = fs.fsFormasPagamento[pos].fsDescricao;
    if (!usada)
        throw EBrioECFErro("Forma de Pagamento: " + descricao + " não foi utilizada no Cupom anterior");
    // Given as 123 it prints as 000123, the width used for document numbers elsewhere.
    const std::string coo = rtl::PadLeft(rtl::Trim(COO), 6, '0');
    const double subtotal = fs.fsSubTotal;
    RegistraDocumento([&] {
        ++fs.fsNumGNF;
        ++fs.fsNumCDC;
        const char* const m = "##,###,##0.00";
        fsBuffer.clear();
        fsBuffer.push_back(Centraliza("GNF:" + Zeros(fs.fsNumGNF, 6) + std::string(9, ' ') + "CDC:" +
                                      Zeros(fs.fsNumCDC, 6)));
        fsBuffer.push_back(std::string());
        fsBuffer.push_back(Centraliza("COMPROVANTE NAO FISCAL VINCULADO"));
        fsBuffer.push_back(std::string());
        fsBuffer.push_back(Justifica("COO do documento de compra:|" + coo));
        fsBuffer.push_back(Justifica("VALOR TOTAL DA COMPRA   R$:|" + Fmt(m, subtotal)));
        fsBuffer.push_back(Justifica(rtl::PadRight(descricao, 23) + " R$:|" + Fmt(m, Valor)));
        fsBuffer.push_back(std::string());
        // This also clears the payments tested above, so the coupon they came from cannot open
        // another voucher.
        LimpaDocumento();
        fpEstado = TBrioECFEstado::estRelatorio;
        fs.fsUltimoDocumento = docCCD;
        AbreDocumento(false);
    });
}

void TBrioECFNaoFiscal::LinhaRelatorioGerencial(const std::string& Linha, int IndiceBMP) {
    (void)IndiceBMP;
    // The line goes straight to the printer. It passes neither through fsBuffer nor through the
    // journal, so a failed line is not printed again later.
    EnviaComando(Linha);
}

void TBrioECFNaoFiscal::LinhaCupomVinculado(const std::string& Linha) { EnviaComando(Linha); }

void TBrioECFNaoFiscal::FechaRelatorio() {
    // Linked vouchers use the same state, so this closes them as well. With nothing open it
    // returns quietly and can be called as a precaution.
    if (Estado() != TBrioECFEstado::estRelatorio) return;
    fsBuffer.clear();
    AdicionaRodape();
    ImprimeBuffer();
    // Saved as free; the next Estado call turns that into estRequerZ if the day has changed
    // meanwhile.
    AlteraMemoria([&] { fpEstado = TBrioECFEstado::estLivre; }, nullptr);
}

// ---------------------------------------------------------------------------
// Readings

void TBrioECFNaoFiscal::LeituraX() {
    const TBrioECFEstado estado = Estado();
    // A reading is no sale: the day its Z closed still gets one, and stays closed.
    const bool bloqueada = estado == TBrioECFEstado::estBloqueada;
    if (estado != TBrioECFEstado::estRequerX && !bloqueada) TestaPodeAbrirCupom();
    fsBuffer.clear();
    fsBuffer.push_back(Expandido("LEITURA X", true));
    AdicionaContadores(false);
    // When a reading is due it opens the new day: AbreDocumento moves the date to today, and with
    // that Estado stops asking for the reading.
    const bool novoDia = estado == TBrioECFEstado::estRequerZ || estado == TBrioECFEstado::estRequerX;
    RegistraDocumento([&] {
        LimpaDocumento();
        ++fs.fsLeiturasX;
        fpEstado = bloqueada ? TBrioECFEstado::estBloqueada : TBrioECFEstado::estLivre;
        fs.fsUltimoDocumento = docLX;
        AbreDocumento(novoDia);
    });
}

void TBrioECFNaoFiscal::ReducaoZ(rtl::TDateTime DataHora) {
    (void)DataHora;
    const TBrioECFEstado estado = Estado();
    // A day is closed once. The block lasts until the date changes, when Estado asks for a reading
    // first.
    if (estado == TBrioECFEstado::estBloqueada) throw EBrioECFErro("Dia já foi fechado. Redução Z já emitida");
    if (estado != TBrioECFEstado::estLivre && estado != TBrioECFEstado::estRequerZ)
        throw EBrioECFErro("O Estado da Impressora não é \"LIVRE\" Cancele o último Documento");
    fsBuffer.clear();
    fsBuffer.push_back(Expandido("REDUCAO Z", true));
    // Laid out here, while the day's totals are still in place; the change below sets them to
    // zero.
    AdicionaContadores(true);
    RegistraDocumento([&] {
        LimpaDocumento();
        ++fs.fsReducoesZ;
        fs.fsUltimoDocumento = docRZ;
        // Must come after the counter is raised and before the totals and date change, because the
        // saved data carry the new number, the closed day's sums and its date.
        GuardaDadosReducaoZ();
        // A reduction that was due closes an earlier day, so today is open for sales at once. One
        // taken on the current day blocks the printer until tomorrow.
        if (estado == TBrioECFEstado::estRequerZ) {
            fpEstado = TBrioECFEstado::estLivre;
            fs.fsDia = rtl::Now();
        } else {
            fpEstado = TBrioECFEstado::estBloqueada;
        }
        fs.fsCuponsCancelados = 0;
        fs.fsCuponsCanceladosTotal = 0;
        fs.fsDescontosTotal = 0;
        fs.fsAcrescimosTotal = 0;
        fs.fsVendaBruta = 0;
        fs.fsNumCER = 0;
        // The rates, payment forms and receipt kinds themselves remain; only their sums for the
        // day go. The grand total is not reset.
        for (auto& a : fs.fsAliquotas) a.fsTotalDia = 0;
        for (auto& f : fs.fsFormasPagamento) f.fsTotalDia = 0;
        for (auto& c : fs.fsComprovantesNaoFiscais) c.fsTotalDia = 0;
        AbreDocumento(true);
        // The next day begins with the next document.
        fs.fsCOOInicial = 0;
    });
}

void TBrioECFNaoFiscal::GuardaDadosReducaoZ() {
    // The day's totals as they stand, with the new reduction's counter and time.
    DadosReducaoZ();
    TBrioECFDadosRZ& rz = *fpDadosReducaoZClass;
    rz.DataHoraEmissao = rtl::Now();
    rz.SetDataDoMovimento(fs.fsDia);
    // One file beside the settings, replaced by each reduction. A failed write throws and so
    // undoes the document that RegistraDocumento is making.
    rtl::WriteFileBytes(rtl::ChangeFileExt(fsArqINI, ".RDZ"), rz.MontaDadosReducaoZ());
}

std::string TBrioECFNaoFiscal::DadosUltimaReducaoZ() {
    const std::string arquivo = rtl::ChangeFileExt(fsArqINI, ".RDZ");
    // An empty text means that no reduction has been stored yet for this settings file.
    return rtl::FileExists(arquivo) ? rtl::ReadFileBytes(arquivo) : std::string();
}

// ---------------------------------------------------------------------------
// Drawer and paper

void TBrioECFNaoFiscal::LeComandosGaveta() {
    // A command already set or read is kept, so the file is consulted once. This also serves a
    // drawer opened before activation has read it.
    if (!fsGavetaCmd.empty()) return;
    const ini::TCustomIniFile& ini = ArquivoMemoria();
    fsGavetaCmd = ComandoDoArquivo(ini, "Comando_Abrir_Gaveta", kGaveta);
}

void TBrioECFNaoFiscal::LeComandosCorte() {
    if (!fsCortaPapelCompletoCmd.empty() && !fsCortaPapelParcialCmd.empty()) return;
    const ini::TCustomIniFile& ini = ArquivoMemoria();
    fsCortaPapelCompletoCmd = ComandoDoArquivo(ini, "Comando_Corta_Papel_Completo", kCorteCompleto);
    fsCortaPapelParcialCmd = ComandoDoArquivo(ini, "Comando_Corta_Papel_Parcial", kCorteParcial);
}

void TBrioECFNaoFiscal::AbreGaveta() {
    LeComandosGaveta();
    EnviaTexto(fsGavetaCmd);
}

void TBrioECFNaoFiscal::CortaPapel(bool CorteParcial) {
    LeComandosCorte();
    EnviaTexto(CorteParcial ? fsCortaPapelParcialCmd : fsCortaPapelCompletoCmd);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

void TBrioECFNaoFiscal::MudaHorarioVerao() {
    fs.fsVERAO = !fs.fsVERAO;
    try {
        // A failed save turns the flag back, so that the memory and the file agree. No snapshot is
        // needed for a single value.
        GravaArqINI();
    } catch (...) {
        fs.fsVERAO = !fs.fsVERAO;
        throw;
    }
}

void TBrioECFNaoFiscal::MudaHorarioVerao(bool EHorarioVerao) {
    // Asking for the setting already in force does nothing and writes nothing.
    if (EHorarioVerao != fs.fsVERAO) MudaHorarioVerao();
}

// ---------------------------------------------------------------------------
// Tables

void TBrioECFNaoFiscal::CarregaAliquotas() {
    TBrioECFClass::CarregaAliquotas();
    // The first three places hold the substitution, non-taxed and exempt totals (read through
    // their own totals), not rates: the table lists the rates from the fourth place on.
    for (size_t i = kTotalizadoresEspeciais; i < fs.fsAliquotas.size(); ++i) {
        TBrioECFAliquota* a = fpAliquotas->New();
        // The index counts all places from 1, the special ones included, so the first rate is
        // "04". VendeItem reads the same number back as a table place, so both must count alike.
        a->Indice = Zeros(static_cast<int64_t>(i) + 1, 2);
        a->Aliquota = fs.fsAliquotas[i].fsAliquota;
        a->Total = fs.fsAliquotas[i].fsTotalDia;
        if (fs.fsAliquotas[i].fsISS) a->SetTipo('S');
    }
}

// The day's totals are part of the same records, so reading them means filling the table anew from
// the memory.
void TBrioECFNaoFiscal::LerTotaisAliquota() { CarregaAliquotas(); }

TBrioECFAliquota* TBrioECFNaoFiscal::AchaICMSAliquota(std::string& AliquotaICMS) {
    const std::string t = rtl::UpperCase(rtl::Trim(AliquotaICMS));
    if (!t.empty()) {
        switch (t[0]) {
            case 'F': AliquotaICMS = "01"; return nullptr;
            case 'I': AliquotaICMS = "03"; return nullptr;
            case 'N': AliquotaICMS = "02"; return nullptr;
            // Fills a one-digit place: "T4" becomes "T04". The base class then does the search
            // with the rewritten text.
            case 'T': AliquotaICMS = "T" + rtl::PadLeft(t.substr(1, 2), 2, '0'); break;
            default: break;
        }
    }
    return TBrioECFClass::AchaICMSAliquota(AliquotaICMS);
}

void TBrioECFNaoFiscal::ProgramaAliquota(double Aliquota, char Tipo, const std::string& Posicao) {
    (void)Posicao;
    if (Tipo >= 'a' && Tipo <= 'z') Tipo = static_cast<char>(Tipo - 'a' + 'A');
    const bool iss = Tipo == 'S';
    for (const auto& a : fs.fsAliquotas)
        if (a.fsISS == iss && Arredonda2(a.fsAliquota) == Arredonda2(Aliquota)) return;
    AlteraMemoria([&] {
        TBrioECFNaoFiscalAliquota a;
        a.fsAliquota = Aliquota;
        a.fsDescricao = rtl::FloatToStr(Aliquota);
        a.fsISS = iss;
        fs.fsAliquotas.push_back(a);
    }, nullptr);
    // A table already loaded is extended to match the memory. One not loaded yet will pick the
    // rate up when it is filled.
    if (fpAliquotas) {
        TBrioECFAliquota* a = fpAliquotas->New();
        // The rate has been added by now, so the size is its place counted from 1.
        a->Indice = Zeros(static_cast<int64_t>(fs.fsAliquotas.size()), 2);
        a->Aliquota = Aliquota;
        if (iss) a->SetTipo('S');
    }
}

void TBrioECFNaoFiscal::CarregaFormasPagamento() {
    TBrioECFClass::CarregaFormasPagamento();
    for (const auto& f : fs.fsFormasPagamento) {
        TBrioECFFormaPagamento* p = fpFormasPagamentos->New();
        p->Indice = f.fsIndice;
        p->Descricao = f.fsDescricao;
        p->Total = f.fsTotalDia;
        p->PermiteVinculado = true;
    }
}

void TBrioECFNaoFiscal::LerTotaisFormaPagamento() { CarregaFormasPagamento(); }

TBrioECFFormaPagamento* TBrioECFNaoFiscal::AchaFPGDescricao(const std::string& Descricao, bool BuscaExata,
                                                            bool IgnorarCase, bool IgnorarAcentos) {
    TBrioECFFormaPagamento* r = TBrioECFClass::AchaFPGDescricao(Descricao, BuscaExata, IgnorarCase, IgnorarAcentos);
    if (r) return r;
    // Searching for an unknown form creates it, which also writes the file. A copy is passed
    // because programming pads its argument, and the second search needs the caller's text.
    std::string d = Descricao;
    ProgramaFormaPagamento(d, true, "");
    return TBrioECFClass::AchaFPGDescricao(Descricao, BuscaExata, IgnorarCase, IgnorarAcentos);
}

namespace {

bool MesmaDescricao(const std::string& a, const std::string& b) {
    // Descriptions are stored padded to 20 characters, so blanks at the ends must not make two of
    // them differ; neither does the case.
    return rtl::SameText(rtl::Trim(a), rtl::Trim(b));
}

}  // namespace

void TBrioECFNaoFiscal::ProgramaFormaPagamento(std::string& Descricao, bool PermiteVinculado,
                                               const std::string& Posicao) {
    (void)Posicao;
    for (const auto& f : fs.fsFormasPagamento)
        if (MesmaDescricao(f.fsDescricao, Descricao)) return;
    Descricao = rtl::PadRight(Descricao, 20);
    // Entries are only ever appended here, so the size plus one is a free index: with three forms
    // the new one is "04".
    const std::string indice = Zeros(static_cast<int64_t>(fs.fsFormasPagamento.size()) + 1, 2);
    // The memory is saved first. If that throws, the loaded table below is not extended with a
    // form that does not exist.
    AlteraMemoria([&] {
        TBrioECFNaoFiscalFormaPagamento f;
        f.fsIndice = indice;
        f.fsDescricao = Descricao;
        fs.fsFormasPagamento.push_back(f);
    }, nullptr);
    if (fpFormasPagamentos) {
        TBrioECFFormaPagamento* p = fpFormasPagamentos->New();
        p->Indice = indice;
        p->Descricao = Descricao;
        p->PermiteVinculado = PermiteVinculado;
    }
}

void TBrioECFNaoFiscal::CarregaComprovantesNaoFiscais() {
    // The base class prepares the list that the loop then fills from the memory.
    TBrioECFClass::CarregaComprovantesNaoFiscais();
    for (const auto& c : fs.fsComprovantesNaoFiscais) {
        auto* p = fpComprovantesNaoFiscais->New();
        p->Indice = c.fsIndice;
        p->Descricao = c.fsDescricao;
        p->Total = c.fsTotalDia;
        p->PermiteVinculado = true;
    }
}

void TBrioECFNaoFiscal::LerTotaisComprovanteNaoFiscal() { CarregaComprovantesNaoFiscais(); }

TBrioECFComprovanteNaoFiscal* TBrioECFNaoFiscal::AchaCNFDescricao(const std::string& Descricao, bool BuscaExata,
                                                                  bool IgnorarCase) {
    TBrioECFComprovanteNaoFiscal* r = TBrioECFClass::AchaCNFDescricao(Descricao, BuscaExata, IgnorarCase);
    if (r) return r;
    std::string d = Descricao;
    // As with payment forms, an unknown description is created by the search, here with the
    // default kind "V".
    ProgramaComprovanteNaoFiscal(d, "V", "");
    return TBrioECFClass::AchaCNFDescricao(Descricao, BuscaExata, IgnorarCase);
}

void TBrioECFNaoFiscal::ProgramaComprovanteNaoFiscal(std::string& Descricao, const std::string& Tipo,
                                                     const std::string& Posicao) {
    (void)Posicao;
    for (const auto& c : fs.fsComprovantesNaoFiscais)
        if (MesmaDescricao(c.fsDescricao, Descricao)) return;
    std::string tipo = rtl::UpperCase(rtl::Trim(Tipo));
    // The kind only decides whether the loaded table allows a linked voucher. It is not kept in
    // the memory, and a table filled again allows it for every kind.
    if (tipo.empty()) tipo = "V";
    Descricao = rtl::PadRight(Descricao, 20);
    const std::string indice = Zeros(static_cast<int64_t>(fs.fsComprovantesNaoFiscais.size()) + 1, 2);
    AlteraMemoria([&] {
        TBrioECFNaoFiscalComprovanteNaoFiscal c;
        c.fsIndice = indice;
        c.fsDescricao = Descricao;
        fs.fsComprovantesNaoFiscais.push_back(c);
    }, nullptr);
    if (fpComprovantesNaoFiscais) {
        auto* p = fpComprovantesNaoFiscais->New();
        p->Indice = indice;
        p->Descricao = Descricao;
        p->PermiteVinculado = tipo == "V";
    }
}

}  // namespace ecf
