/*
 * Drives Daruma fiscal printers of three families: those with a memory tape (fpMFD), which take FS
 * commands and numbered registers, the FS2000, and the older ESC models. Ativar clears what was
 * remembered and NumVersao finds the family, which nearly every later method branches on. Commands
 * go through EnviaComando_ECF, which repeats ExecutaComando while the printer is busy;
 * ExecutaComando frames, sends, reads and decodes the error codes. Replies are cut by 1-based
 * positions. Payment state, the last coupon's numbers and some replies are kept in fields that the
 * document methods must reset.
 */
#include "ecf_drivers/BrioECFDaruma.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "ecf/BrioECF.h"
#include "ecf/BrioECFErro.h"
#include "ecf/BrioECFEscECF.h"
#include "ecf/BrioInformacoes.h"
#include "ecf/BrioECFTabelas.h"
#include "ecf_drivers/BrioECFDarumaProtocolo.h"
#include "platform/device/BrioDevice.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/Math.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"

namespace ecf {

using namespace daruma;

namespace {

// Stands in fsTotalAPagar while no payment is under way. TotalPago compares it with ==, so it must
// be stored exactly as it is, without any arithmetic or rounding.
constexpr double kSemSubtotal = -987654;

void Dorme(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Program text as the printer's 8-bit text.
std::string Ansi(const std::string& s) { return rtl::IsValidUtf8(s) ? rtl::Utf8ToAnsi(s) : s; }

// An amount as twelve digits of cents: 12.34 gives "000000001234".
std::string Valor12(double v) { return Zn(rtl::Round(v * 100), 12); }

// An entry of a fixed-width table block holds nothing when it is blank or the printer left FFh in
// its second byte (an unprogrammed slot).
bool EntradaVazia(const std::string& e) { return rtl::Trim(e).empty() || Sub(e, 2, 1) == "\xff"; }

// A date and time DDMMYYYYhhmmss (or DDMMYYhhmmss with the century of today).
rtl::TDateTime LeDataHora(const std::string& t, bool ano4) {
    // Reads l digits from 1-based position p.
    auto n = [&](int p, int l) { return rtl::StrToInt(Sub(t, p, l)); };
    int ano = ano4 ? n(5, 4) : n(5, 2);
    // A four-digit year pushes the time two places on: the hour stands at 9 instead of 7, and
    // minutes and seconds follow.
    int off = ano4 ? 2 : 0;
    // The two-digit year is placed in the current century: 24 read in any year 20xx gives 2024.
    if (!ano4) {
        int y, m, d;
        rtl::DecodeDate(rtl::Date(), y, m, d);
        ano += (y / 100) * 100;
    }
    return rtl::EncodeDateTime(ano, n(3, 2), n(1, 2), n(7 + off, 2), n(9 + off, 2), n(11 + off, 2), 0);
}

// Saves the retry setting and the time-out, and puts them back on every exit.
class Guarda {
public:
    // The driver is held by reference, so it must outlive the guard; the values to put back are
    // taken before the caller changes them.
    explicit Guarda(TBrioECFClass& d) : FD(d), FRetentar(d.Retentar()), FTimeOut(d.TimeOut()) {}
    // Runs during the unwinding of a failed command too, where an exception leaving a destructor
    // would end the program; hence the catch around the setters.
    ~Guarda() {
        try {
            FD.SetRetentar(FRetentar);
            FD.SetTimeOut(FTimeOut);
        } catch (...) {
        }
    }
    // A copy would put the settings back a second time, possibly after the driver had been given
    // new ones.
    Guarda(const Guarda&) = delete;
    Guarda& operator=(const Guarda&) = delete;

private:
    TBrioECFClass& FD;
    bool FRetentar;
    int FTimeOut;
};

}  // namespace

TBrioECFDaruma::TBrioECFDaruma(TBrioECFComponenteBase* AOwner) : TBrioECFClass(AOwner) {
    // The device may still be null at construction; Ativar refuses to start without one.
    if (fpDevice) fpDevice->SetHandShake(device::TBrioHandShake::hsRTS_CTS);
    fpIdentificaConsumidorRodape = true;
    LimpaPagamento();
    fpModeloStr = "Daruma";
    fpRFDID = "DR";
    fpPaginaDeCodigo = 28591;
    // Print controls that RemoveComandosImpressao takes out of serial reports. Entries holding a
    // NUL carry an explicit length, because a plain literal would end at it. "E" is a separate
    // literal since it is a hex digit and would be read as part of the escape before it. The order
    // is free: the entries are sorted by length before use.
    fsComandosImpressao = {std::string(1, '\0'), "\x03", "\x0e", "\x0f", "\x12", "\x14", "\x16",
                           "\x1b\x0e", "\x1b\x0f", "\x1bW0", "\x1bW1", "\x1bG0", "\x1bG1",
                           std::string("\x1b" "E\x00", 3), "\x1b" "E\x01", std::string("\x1b-\x00", 3), "\x1b-\x01",
                           std::string("\x1b.\x00", 3), "\x1b.\x01", std::string("\x1b*\x00", 3), "\x1b*\x01",
                           "\x1b@\x18", "\x1b@"};
}

TBrioECFDaruma::~TBrioECFDaruma() = default;

std::string TBrioECFDaruma::DescricaoErroEstendido(int Codigo) { return daruma::DescricaoErroEstendido(Codigo); }

// CarregaFormasPagamento is what fills this list, so the payment forms are asked for first; if
// that leaves it null, an empty list takes its place. The object owns the list and replaces it on
// every load, so a reference or an entry kept by a caller goes stale at the next
// CarregaFormasPagamento.
TBrioECFComprovantesNaoFiscais& TBrioECFDaruma::ComprovantesNaoFiscaisVinculado() {
    if (!fsCNFVinc) FormasPagamento();
    if (!fsCNFVinc) fsCNFVinc = std::make_unique<TBrioECFComprovantesNaoFiscais>();
    return *fsCNFVinc;
}

// Ends the payment phase: the total goes back to its mark, Estado stops answering "payment" from
// the flag, and the kept 1B F4 reply is dropped because its counters and totals change with the
// documents printed. Called when a coupon opens, closes or is cancelled and after an item is sold.
void TBrioECFDaruma::LimpaPagamento() {
    fsTotalAPagar = kSemSubtotal;
    fsEmPagamento = false;
    fsRet244.clear();
}

// The version text as a number: "345" gives 345, "010400" gives 10400. A text that is no number
// gives -1, which falls below every version limit tested here.
int TBrioECFDaruma::VersaoInt() const { return static_cast<int>(NumeroDef(fsNumVersao, -1)); }

// Compares models by their place in the enumeration, as VendeItem and CortaPapel do, so reordering
// TBrioModelosDaruma or inserting a model changes which printers qualify.
bool TBrioECFDaruma::UsaModoPreVenda() { return fpModoPreVenda && fsModeloDaruma > fs700M; }

// ---- Activation and model ------------------------------------------------------------------------

void TBrioECFDaruma::Ativar() {
    // A null device is refused with the same message, before the base class opens anything.
    if (!fpDevice || !fpDevice->IsSerialPort())
        throw EBrioECFErro("A impressora: " + ModeloStr() + " requer\nPorta Serial:  (COM1, COM2, COM3, ...)");
    TBrioECFClass::Ativar();
    // What is remembered may belong to a printer used before. The version in particular must go,
    // because NumVersao returns at once when it is filled and the model would not be detected
    // again.
    fsNumVersao.clear();
    fsNumECF.clear();
    fsNumLoja.clear();
    fsUsuarioAtual.clear();
    fsRet244.clear();
    fsNumCRO.clear();
    fsNumCupom.clear();
    fsNumCCF.clear();
    fsSubTotal = 0;
    fsNumUltimoItem = 0;
    // A blank means "not read yet" in both: Arredonda then asks the printer, and
    // LinhaRelatorioGerencial finds out which report is open.
    fsArredonda = ' ';
    fsTipoRel = ' ';
    // Commands that go out before NumVersao has finished take the branches for a printer without
    // memory tape.
    fpMFD = fpTermica = fsEsperaFFCR = false;
    fsModeloDaruma = fsIndefinido;
    fsSubModeloECF.clear();
    // A failure in the first conversation, including an empty version, closes the driver again
    // before the error goes on, so a failed activation does not leave it active.
    try {
        Estado();
        if (NumVersao().empty()) throw EBrioECFNaoInicializado("Erro inicializando a impressora " + ModeloStr());
        ComutaOnLine();
    } catch (...) {
        Desativar();
        throw;
    }
}

std::string TBrioECFDaruma::NumVersao() {
    // Detection runs once per activation. First an FS command is tried, which identifies the tape
    // models; if it fails, an ESC command tells the older ones apart by the start of their reply.
    // The version decides field layouts later on, so it must be known before items are sold.
    if (!fsNumVersao.empty()) return fsNumVersao;
    bool mfd = false;
    {
        Guarda g(*this);
        // A printer that does not know the command may stay silent. The short time-out and the
        // switched-off retry turn that silence into a quick exception instead of a prompt; the
        // guard puts both back when the block ends.
        SetTimeOut(1);
        SetRetentar(false);
        try {
            // The digits are a literal of their own because a hex escape takes in as many hex
            // digits as follow; written together they would become part of the byte C8. The same
            // split recurs in other commands here.
            const std::string r = EnviaComando(std::string(1, FS) + "R\xc8" "082");
            static const struct {
                const char* Codigo;
                TBrioModelosDaruma Modelo;
                const char* Nome;
            } kModelos[] = {{"010053", fs600, "FS-600"},       {"010054", fs2100T, "FS-2100T"},
                            {"010058", fs600USB, "FS-600 USB"}, {"010059", fs700L, "FS-700L"},
                            {"010060", fs700H, "FS-700H"},     {"010061", fs700M, "FS-700M"},
                            {"010063", fsMACH1, "MACH1"},      {"010064", fsMACH2, "MACH2"},
                            {"010062", fsMACH3, "MACH3"}};
            // The answer's data begins at the sixth byte, as RetornaInfoECF also assumes.
            const std::string codigo = Sub(r, 6, 6);
            fsSubModeloECF.clear();
            // A code that is not in the table leaves the model as it was and the name empty;
            // SubModeloECF then reads a name from the printer.
            for (const auto& m : kModelos)
                if (codigo == m.Codigo) {
                    fsModeloDaruma = m.Modelo;
                    fsSubModeloECF = m.Nome;
                }
            // Must be set before the register reads further down, since RetornaInfoECF returns an
            // empty text while fpMFD is false.
            fpMFD = fpTermica = mfd = true;
        } catch (const EBrioECFErro&) {
            // EBrioECFErro is taken to mean a printer of the older kind; an exception of another
            // type leaves the method and ends the activation.
            fpMFD = fpTermica = false;
        }
    }
    if (!mfd) {
        // The retry prompt is back here: only the time-out stays short.
        Guarda g(*this);
        SetTimeOut(1);
        const std::string r = EnviaComando(std::string(1, ESC) + "\xc3", 1);
        const std::string id = r.substr(0, std::min<size_t>(6, r.size()));
        if (id == ":10043") {
            // The version is a fixed text chosen by the identification, not one read from the
            // printer. The comparisons with 345 and 344 in VendeItem, Subtotal and NumSerie rest
            // on it.
            fsNumVersao = "345", fsModeloDaruma = fs345, fsSubModeloECF = "FS-345";
        } else if (id == ":10033") {
            fsNumVersao = "315", fsModeloDaruma = fs315, fsSubModeloECF = "FS-315";
        } else if (id == ":10004") {
            fsNumVersao = "2000", fsModeloDaruma = fs2000, fsSubModeloECF = "FS-2000";
        } else {
            // For an unknown identification the version is characters 2 to 5 of the reply. With a
            // reply too short for that it stays empty, and Ativar then refuses the printer.
            fsNumVersao = Sub(r, 2, 4), fsModeloDaruma = fsIndefinido, fsSubModeloECF.clear();
        }
        return fsNumVersao;
    }
    fsNumVersao = RetornaInfoECF("83");
    // Used when register 139 does not answer with digits. VendeItem scales quantity and price with
    // these two values, so they must agree with the printer's setting.
    fpDecimaisQtd = 3;
    fpDecimaisPreco = 2;
    const std::string dec = RetornaInfoECF("139");
    // The first character is the number of quantity decimals and the second that of price
    // decimals: "32" means thousandths and cents.
    if (!dec.empty() && std::isdigit(static_cast<unsigned char>(dec[0]))) fpDecimaisQtd = dec[0] - '0';
    if (dec.size() > 1 && std::isdigit(static_cast<unsigned char>(dec[1]))) fpDecimaisPreco = dec[1] - '0';
    return fsNumVersao;
}

std::string TBrioECFDaruma::SubModeloECF() {
    // The name is normally set by the detection; the printer is asked just for tape models that
    // the table does not name.
    if (fpMFD && fsSubModeloECF.empty()) fsSubModeloECF = rtl::Trim(RetornaInfoECF("81"));
    return fsSubModeloECF;
}

void TBrioECFDaruma::ComutaOnLine() {
    if (fpMFD) EnviaComando(std::string(1, GS) + '\x08');
}

std::string TBrioECFDaruma::RetornaInfoECF(const std::string& Registrador) {
    // Registers exist for tape printers; the others get an empty text without any command being
    // sent.
    if (!fpMFD) return {};
    // A register text that is no number becomes 0 and is refused by the range check below.
    const int n = static_cast<int>(NumeroDef(Registrador, 0));
    if (n < 1 || n > 578)
        throw EBrioECFErro("Não existe nenhum Informação com o Registrador: " + Registrador + "(" +
                           std::to_string(n) + ")");
    // The number travels with three digits: "83" goes out as "083".
    std::string r = EnviaComando(std::string(1, FS) + "R\xc8" + Zn(n, 3));
    // Drops five bytes in front and one at the end: a reply of 10 bytes leaves bytes 6 to 9. A
    // reply of six bytes or fewer holds no data and gives an empty text.
    r = r.size() > 6 ? r.substr(5, r.size() - 6) : std::string();
    // NULs become blanks rather than being removed, so the fields behind them keep their
    // positions; those at the ends then fall to the Trim.
    std::replace(r.begin(), r.end(), '\0', ' ');
    return rtl::Trim(r);
}

// ---- The exchange --------------------------------------------------------------------------------

std::string TBrioECFDaruma::ExecutaComando(const std::string& cmd) {
    // Takes the FF CR ending back on every way out, exceptions included. The flag thus belongs to
    // one exchange, and a method that wants the long reply sets it right before sending.
    struct FimFFCR {
        bool& f;
        ~FimFFCR() { f = false; }
    } fim{fsEsperaFFCR};
    // EnviaComando_ECF judges a failure by these codes, so an exchange that breaks before a reply
    // arrives must not show the codes of the command before it.
    fsErro = fsErroSTD = fsCodAviso = 0;
    fpComandoEnviado.clear();
    fpRespostaComando.clear();
    const std::string quadro = PreparaComando(cmd);
    fpDevice->Serial().SetDeadlockTimeout(2000);
    // The stored command doubles as the "sent" mark. A transmission that reports false is repeated
    // on a purged port; an exception from it leaves the method.
    do {
        fpDevice->Serial().Purge();
        if (TransmitirComando(quadro)) fpComandoEnviado = quadro;
    } while (fpComandoEnviado.empty());
    LeRespostaComando();
    // Bytes left behind the reply would be read as the start of the next one. A failing purge is
    // ignored, as the reply is already in hand.
    try {
        fpDevice->Serial().Purge();
    } catch (...) {
    }
    fpRespostaComando = ExtraiResposta(fpRespostaComando);
    // The decoding needs the frame that was sent as well as the reply, and must know whether the
    // printer is an FS2000.
    const TCodigosRetorno c = DecodificaRetorno(fpComandoEnviado, fpRespostaComando, FS2000());
    fsErro = c.Erro;
    fsErroSTD = c.ErroSTD;
    fsCodAviso = c.CodAviso;
    // A code for which MensagemErro has no text raises nothing by itself; the codes stay in the
    // fields for the caller.
    std::string msg = fsErro ? MensagemErro(fsErro) : std::string();
    // Bit 0 of the warning means little paper. It is reported when there is no error, and error 21
    // reports it as well, before its message is dealt with.
    if ((fsCodAviso & 1) && msg.empty()) AvisaPoucoPapel();
    if (fsErro == 21) AvisaPoucoPapel();
    // Error 50 and extended error 72 mean paper out. They go to its treatment and the reply is
    // returned, so callers see no exception from here for them.
    if (!msg.empty() || fsErro == 50 || fsErroSTD == 72) {
        if (fsErro == 50 || fsErroSTD == 72) {
            TrataFimDePapel();
            return fpRespostaComando;
        }
        msg = "Erro retornado pela Impressora: " + ModeloStr() + "\r\n\r\n" + msg;
        // The code is written with three digits, and ReducaoZ depends on that: it recognises a
        // coupon left open by finding "078" in this message. A change of the wording or the width
        // must be made in both places.
        if (fsErroSTD != 0)
            msg += "\r\nErro estendido (" + Zn(fsErroSTD, 3) + " -> " + DescricaoErroEstendido(fsErroSTD) + ")";
        throw EBrioECFSemResposta(msg);
    }
    // The pause follows a successful command; the error paths have left the method before it.
    Dorme(fsIntervaloAposComando);
    return fpRespostaComando;
}

std::string TBrioECFDaruma::EnviaComando_ECF(const std::string& cmd) {
    // Attempts are counted from 1 to 10, so a printer that stays busy costs nine pauses of 100 ms
    // besides the exchanges themselves. The loop has no other end than the return or the rethrow.
    for (int tentativa = 1;; ++tentativa) {
        try {
            return ExecutaComando(cmd);
        } catch (const std::exception&) {
            GravaLog("Daruma: Falha no Envio do CMD. Tentativa: " + std::to_string(tentativa) +
                     " - Erro: " + std::to_string(fsErro) + " - Estendido: " + std::to_string(fsErroSTD) +
                     " -> " + DescricaoErroEstendido(fsErro) + " Cod.Aviso: " + std::to_string(fsCodAviso));
            // The busy codes are sent again; after the last attempt the printer's refusal stands
            // (the command was not carried out, so it must not pass for done).
            if (!(fsCodAviso == 40 || fsErro == 35 || fsErro == 99) || tentativa >= 10) throw;
            GravaLog("        Tentando novamente");
            Dorme(100);
        }
    }
}

bool TBrioECFDaruma::VerificaFimLeitura(std::string& Retorno, rtl::TDateTime&) {
    // While bytes are waiting the reply is still growing, and judging it now could accept a part
    // of it.
    if (Retorno.empty() || fpDevice->Serial().WaitingData() > 0) return false;
    // A long report may contain what looks like a complete short reply, so it is ended by FF CR.
    // The mark is looked for in the last five bytes, which leaves room for up to three bytes
    // behind it.
    if (fsEsperaFFCR) {
        const std::string fim = Retorno.substr(Retorno.size() > 5 ? Retorno.size() - 5 : 0);
        return fim.find("\xff\r") != std::string::npos;
    }
    // A normal reply is complete as soon as ExtraiResposta finds one in the bytes received.
    return !ExtraiResposta(Retorno).empty();
}

bool TBrioECFDaruma::VerificaFimImpressao(rtl::TDateTime& TempoLimite) {
    // An offline printer is reported as still busy after a short pause. TempoLimite is left alone,
    // so time spent offline counts towards the caller's limit.
    if (!EmLinha(1)) {
        Dorme(100);
        return false;
    }
    std::string cmd;
    // The status request differs by family, and so does the digit looked at below.
    if (FS2000())
        cmd = std::string(1, GS) + '\x05';
    else if (fpMFD)
        cmd = std::string(1, GS) + '\x06';
    else
        cmd = std::string(1, GS) + FF;
    // The request is sent directly instead of through EnviaComando. The stored command, the reply
    // and the error codes therefore remain those of the command whose printing is awaited.
    const std::string quadro = PreparaComando(cmd);
    Dorme(100);
    std::string recebido;
    try {
        fpDevice->Serial().Purge();
        fpDevice->EnviaString(quadro);
    } catch (...) {
    }
    // A copy goes to VerificaFimLeitura, which takes its limit by reference; the caller's own
    // limit moves after a valid answer, further down.
    rtl::TDateTime limite = TempoLimite;
    // Bytes that keep coming without ever making a reply end the poll after the time-out too.
    const rtl::TDateTime fimPoll = rtl::IncSecond(rtl::Now(), std::max(1, TimeOut()));
    // Counts reads that failed with nothing waiting. After the sixth the printer is taken as
    // silent for this poll, and the caller may ask again.
    int vazios = 0;
    while (!VerificaFimLeitura(recebido, limite) && rtl::Now() < fimPoll) {
        try {
            recebido += fpDevice->Serial().RecvPacket(200);
        } catch (...) {
            if (fpDevice->Serial().WaitingData() == 0) {
                if (++vazios >= 6) break;
                Dorme(50);
            }
        }
    }
    const std::string r = ExtraiResposta(recebido);
    try {
        fpDevice->Serial().Purge();
    } catch (...) {
    }
    // No answer means neither finished nor alive, so the limit is not extended.
    if (r.empty()) return false;
    // A printer that answers is working, so each answer gives it a full new time-out; a long
    // report ends in a time-out only if the printer falls silent.
    TempoLimite = rtl::IncSecond(rtl::Now(), TimeOut());
    int v = 0;
    // The bit has opposite meanings: on the FS2000 printing is over when bit 0 of digit 6 is set,
    // on the others when bit 0 of digit 7 (tape) or 9 (older) is clear. A character that is no hex
    // digit counts as not finished.
    if (FS2000()) return DigitoHex(r, 6, v) && (v & 1);
    if (fpMFD) return DigitoHex(r, 7, v) && !(v & 1);
    return DigitoHex(r, 9, v) && !(v & 1);
}

// ---- State and readings --------------------------------------------------------------------------

TBrioECFEstado TBrioECFDaruma::Estado() {
    // The state is set before any command goes out: an inactive driver answers "not initialised"
    // without using the port, and an active one stays "unknown" when the reply fits no case or a
    // command raises.
    fpEstado = estNaoInicializada;
    if (!fpAtivo) return fpEstado;
    fpEstado = estDesconhecido;
    if (FS2000()) {
        // Between the subtotal and the end of the coupon the driver's own flag decides, without
        // asking the printer; hence the need to call LimpaPagamento when the coupon ends.
        if (fsEmPagamento) {
            fpEstado = estPagamento;
        } else {
            // A reply too short gives an empty text, whose c_str()[0] is NUL. That matches none of
            // the cases, so the state stays unknown.
            const char c = Sub(EnviaComando(std::string(1, ESC) + "\xeb"), 7, 1).c_str()[0];
            if (c == '0') fpEstado = estLivre;
            else if (c == '1') fpEstado = estVenda;
            else if (c >= '2' && c <= '5') fpEstado = estRelatorio;
            else if (c >= '7' && c <= '9') fpEstado = estPagamento;
            // "Free" is refined by a second request. Blocked is tested first, because a blocked
            // printer cannot be helped by an X reading.
            if (fpEstado == estLivre) {
                const std::string s = EnviaComando(std::string(1, GS) + '\x05');
                if (BitStatus(s, 5, 2)) fpEstado = estBloqueada;
                else if (!BitStatus(s, 5, 1)) fpEstado = estRequerX;
            }
        }
    } else if (fpMFD) {
        // Register 56 tells which kind of document is open. Register 57, the phase of the coupon,
        // is read just for case 1, which saves a command in the other states.
        switch (NumeroDef(RetornaInfoECF("56"), 0)) {
            case 1: {
                const int64_t f = NumeroDef(RetornaInfoECF("57"), 0);
                if (f == 1) fpEstado = estVenda;
                else if (f >= 2 && f <= 4) fpEstado = estPagamento;
                break;
            }
            case 2: fpEstado = estNaoFiscal; break;
            case 3:
            case 4: fpEstado = estRelatorio; break;
            default: {
                // Also reached when register 56 does not read as a number, as it then counts as 0.
                fpEstado = estLivre;
                const std::string s = EnviaComando(std::string(1, GS) + '\x06', 1);
                // Blocked comes before "Z required", so a printer showing both is reported as
                // blocked.
                if (BitStatus(s, 5, 3)) fpEstado = estBloqueada;
                else if (BitStatus(s, 5, 2)) fpEstado = estRequerZ;
            }
        }
    } else {
        if (fsEmPagamento) {
            fpEstado = estPagamento;
        } else {
            // Here, unlike on the FS2000, a short or unexpected reply ends in "free", and the
            // status bits read next make the final choice.
            const char c = Sub(EnviaComando(std::string(1, ESC) + "\xef"), 8, 1).c_str()[0];
            if (c == '1') fpEstado = estVenda;
            else if (c == '0' || c == '3') fpEstado = estRelatorio;
            else fpEstado = estLivre;
            if (fpEstado == estLivre) {
                // The order ranks the conditions: open sale, blocked, Z required, X required. The
                // last bit is read the other way round: being clear means that the X reading is
                // still due.
                const std::string s = EnviaComando(std::string(1, GS) + FF);
                if (BitStatus(s, 5, 2)) fpEstado = estVenda;
                else if (BitStatus(s, 7, 1)) fpEstado = estBloqueada;
                else if (BitStatus(s, 3, 1)) fpEstado = estRequerZ;
                else if (!BitStatus(s, 7, 2)) fpEstado = estRequerX;
            }
        }
    }
    return fpEstado;
}

bool TBrioECFDaruma::GavetaAberta() {
    // The tape printers and the older models share the second request; the byte and bit are the
    // same for every family.
    if (FS2000()) return BitStatus(EnviaComando(std::string(1, GS) + '\x05'), 2, 3);
    return BitStatus(EnviaComando(std::string(1, GS) + FF), 2, 3);
}

bool TBrioECFDaruma::PoucoPapel() {
    // Either of two sensor bits is enough; they sit in the same digit on the FS2000 and in two
    // digits on the others.
    if (FS2000()) {
        const std::string s = EnviaComando(std::string(1, GS) + '\x05');
        return BitStatus(s, 3, 0) || BitStatus(s, 3, 1);
    }
    const std::string s = EnviaComando(std::string(1, GS) + FF);
    return BitStatus(s, 3, 0) || BitStatus(s, 2, 0);
}

// Counters and totals of the older printers come from this one long reply, which is kept so that a
// series of readings costs a single command. A reply without the echo of the command is not kept,
// so the next call asks again. Commands that change the totals must clear fsRet244.
std::string TBrioECFDaruma::GetRet244() {
    if (fsRet244.empty()) {
        fsRet244 = EnviaComando(std::string(1, ESC) + "\xf4");
        if (fsRet244.rfind(":\x1b\xf4", 0) != 0) fsRet244.clear();
    }
    return fsRet244;
}

rtl::TDateTime TBrioECFDaruma::DataHora() {
    if (fpMFD) return LeDataHora(RetornaInfoECF("66"), true);
    // The twelve digits are counted from the end: the last 13 bytes are the date and time plus one
    // closing byte.
    const std::string r = EnviaComando(std::string(1, ESC) + "\xe6");
    const std::string t = r.size() >= 13 ? r.substr(r.size() - 13, 12) : std::string();
    return LeDataHora(t, false);
}

std::string TBrioECFDaruma::NumCupom() {
    // The number kept from AbreCupom saves a command; without it the register is read.
    if (fpMFD) return !rtl::Trim(fsNumCupom).empty() ? rtl::Trim(fsNumCupom) : RetornaInfoECF("26");
    if (FS2000()) {
        const std::string r = EnviaComando(std::string(1, ESC) + "\xeb");
        return r.rfind(':', 0) == 0 ? Zn(NumeroDef(Faixa(r, 8, 13), 0), 6) : std::string();
    }
    const std::string r = EnviaComando(std::string(1, ESC) + "\xef");
    if (r.rfind(":\x1b\xef", 0) != 0) return {};
    int64_t n = NumeroDef(Faixa(r, 9, 14), 0);
    // With "2" at position 8 the number is taken one lower: 000124 in the reply gives "000123".
    if (Sub(r, 8, 1) == "2") --n;
    return Zn(n, 6);
}

std::string TBrioECFDaruma::NumCCF() {
    if (fpMFD) return !fsNumCCF.empty() ? fsNumCCF : RetornaInfoECF("30");
    // The older families have no separate coupon counter here, so the document number stands for
    // it.
    return NumCupom();
}

std::string TBrioECFDaruma::NumECF() {
    // The number is kept until the next activation. An empty result is not remembered as such: the
    // next call asks again.
    if (fsNumECF.empty()) {
        if (fpMFD) {
            fsNumECF = RetornaInfoECF("107");
        } else if (FS2000()) {
            fsNumECF = Faixa(EnviaComando(std::string(1, ESC) + "\xe9"), 29, 32);
        } else {
            const std::string r = EnviaComando(std::string(1, ESC) + "\xef");
            if (r.rfind(":\x1b\xef", 0) == 0) fsNumECF = Faixa(r, 4, 7);
        }
    }
    return fsNumECF;
}

std::string TBrioECFDaruma::NumCRO() {
    // Read afresh on tape printers, kept from the first reading on the FS2000, and cut from the
    // shared 1B F4 reply on the older models.
    if (fpMFD) return fsNumCRO = RetornaInfoECF("23");
    if (FS2000()) {
        if (fsNumCRO.empty()) {
            const std::string r = EnviaComando(std::string(1, ESC) + "\xed");
            if (r.rfind(':', 0) == 0) fsNumCRO = Faixa(r, 49, 54);
        }
        return fsNumCRO;
    }
    return Faixa(GetRet244(), 38, 41);
}

std::string TBrioECFDaruma::NumCRZ() {
    if (fpMFD) return RetornaInfoECF("24");
    if (FS2000()) {
        const std::string r = EnviaComando(std::string(1, ESC) + "\xed");
        return r.rfind(':', 0) == 0 ? Faixa(r, 55, 60) : std::string();
    }
    return Faixa(GetRet244(), 42, 45);
}

std::string TBrioECFDaruma::NumCOOInicial() {
    // One more than register 27, written without leading zeros: "000123" gives "124".
    if (fpMFD) return std::to_string(NumeroDef(RetornaInfoECF("27"), 0) + 1);
    if (FS2000()) {
        const std::string r = EnviaComando(std::string(1, ESC) + "\xed");
        return r.rfind(':', 0) == 0 ? Faixa(r, 7, 12) : std::string();
    }
    return Faixa(GetRet244(), 4, 9);
}

std::string TBrioECFDaruma::NumSerie() {
    if (fpMFD) return RetornaInfoECF("78");
    if (FS2000()) return Faixa(EnviaComando(std::string(1, ESC) + "\xe9"), 17, 24);
    const std::string r = EnviaComando(std::string(1, ESC) + "\xec");
    if (r.rfind(":V", 0) != 0) return {};
    // Eight characters from version 345 on, six before it; the version is the one set by
    // NumVersao.
    return Sub(r, 3, VersaoInt() > 344 ? 8 : 6);
}

int TBrioECFDaruma::NumUltItem() {
    // The number of the last VendeItem is used when there is one; after AbreCupom sets it to 0 the
    // register is asked until an item is sold.
    if (fpMFD) return fsNumUltimoItem > 0 ? fsNumUltimoItem : static_cast<int>(NumeroDef(RetornaInfoECF("58"), 0));
    if (FS2000()) {
        const std::string r = EnviaComando(std::string(1, ESC) + "\xeb");
        return r.rfind(':', 0) == 0 ? static_cast<int>(NumeroDef(Faixa(r, 14, 16), 0)) : 0;
    }
    return 0;
}

double TBrioECFDaruma::Subtotal() {
    // The amount returned by SubtotalizaCupom or FechaCupom is preferred, and 0 counts as "not
    // known", which leads to the register. AbreCupom and AbreNaoFiscal must therefore reset it, or
    // a new document would show the total of the last one.
    if (fpMFD) return fsSubTotal > 0 ? fsSubTotal : Centavos(RetornaInfoECF("47"));
    if (FS2000()) {
        const std::string r = EnviaComando(std::string(1, ESC) + "\xeb");
        return r.rfind(':', 0) == 0 ? Centavos(Faixa(r, 29, 40)) : 0;
    }
    const std::string r = EnviaComando(std::string(1, ESC) + "\xef");
    if (r.rfind(":\x1b\xef", 0) != 0) return 0;
    // The field lies elsewhere in the reply from version 345 on: 29 to 42 instead of 31 to 51.
    return VersaoInt() < 345 ? Centavos(Faixa(r, 31, 51)) : Centavos(Faixa(r, 29, 42));
}

double TBrioECFDaruma::TotalPago() {
    if (fpMFD) return Centavos(RetornaInfoECF("48"));
    // Printers without tape do not tell the amount paid, so it is the subtotal less what is still
    // due: 50.00 with 20.00 due gives 30.00 paid. Before the subtotal command there is no amount
    // due and the answer is 0.
    if (fsTotalAPagar == kSemSubtotal) return 0;
    return rtl::RoundTo(Subtotal() - fsTotalAPagar, -2);
}

double TBrioECFDaruma::GrandeTotal() {
    if (fpMFD) return Centavos(RetornaInfoECF("1"));
    const std::string r = EnviaComando(std::string(1, ESC) + (FS2000() ? "\xeb" : "\xef"));
    if (FS2000()) return r.rfind(':', 0) == 0 ? Centavos(Faixa(r, 41, 58)) : 0;
    return r.rfind(":\x1b\xef", 0) == 0 ? Centavos(Faixa(r, 43, 60)) : 0;
}

double TBrioECFDaruma::VendaBruta() {
    // Gross sales are the difference of two running totals, rounded to cents to remove the binary
    // remainder of the subtraction. If the second reply lacks its expected start, 0 is subtracted
    // and the whole grand total comes back.
    const double gt = GrandeTotal();
    if (fpMFD) return rtl::RoundTo(gt - Centavos(RetornaInfoECF("2")), -2);
    if (FS2000()) {
        const std::string r = EnviaComando(std::string(1, ESC) + "\xec");
        return rtl::RoundTo(gt - (r.rfind(':', 0) == 0 ? Centavos(Faixa(r, 7, 24)) : 0), -2);
    }
    const std::string r = EnviaComando(std::string(1, ESC) + "\xf0");
    return rtl::RoundTo(gt - (r.rfind(":\x1b\xf0", 0) == 0 ? Centavos(Faixa(r, 4, 21)) : 0), -2);
}

// ---- Fiscal coupon -------------------------------------------------------------------------------

void TBrioECFDaruma::PreencheRespostas(const std::string& Resposta,
                                       std::initializer_list<std::tuple<const char*, int, int, bool>> Campos) {
    // Emptied first, so that the fields belong to the last command. The tuples give name, first
    // and last position (1-based, inclusive) and whether the text is trimmed.
    fpRespostasComando->Clear();
    for (const auto& [nome, ini, fim, apara] : Campos) {
        const std::string v = Faixa(Resposta, ini, fim);
        fpRespostasComando->AddField(nome, apara ? rtl::Trim(v) : v);
    }
}

void TBrioECFDaruma::AbreCupom() {
    // The values of the previous coupon go before the command is sent: they would otherwise answer
    // for the new coupon, even if opening it fails.
    fsSubTotal = 0;
    fsNumUltimoItem = 0;
    fpUltimaMsgPoucoPapel = 0;
    fsAguardaImpressao = true;
    if (fpMFD) {
        TBrioECFConsumidor& c = *fpConsumidor;
        // The consumer's data goes along with the opening, as three texts each ended by FF. They
        // are converted first and cut afterwards, so the limits of 20, 30 and 79 count printer
        // bytes.
        const std::string r = EnviaComando(std::string(1, FS) + "F\xc8" + Ansi(c.Documento()).substr(0, 20) + FF +
                                           Ansi(c.Nome()).substr(0, 30) + FF + Ansi(c.Endereco()).substr(0, 79) + FF);
        // Tells FechaCupom that the consumer is already on the coupon and need not be sent again.
        c.SetEnviado(true);
        PreencheRespostas(r, {{"COO", 10, 15, true}, {"CCF", 16, 21, true}});
        fsNumCupom = fpRespostasComando->Fields("COO").AsString();
        fsNumCCF = fpRespostasComando->Fields("CCF").AsString();
        if (UsaModoPreVenda()) EnviaComando(std::string(1, FS) + "C\xe2" "1");
    } else {
        EnviaComando(std::string(1, ESC) + "\xc8", 8);
    }
    // Reached when the commands went through; an exception above leaves the payment fields as they
    // were.
    LimpaPagamento();
}

void TBrioECFDaruma::LegendaInmetroProximoItem() {
    if (fpMFD) EnviaComando(std::string(1, FS) + "C\xd7" "1");
}

namespace {

// Qtd in the shortest decimal form, fitted to Largura with Separador for the decimal point.
std::string QuantidadeTexto(double Qtd, int Largura, const std::string& Separador) {
    rtl::TFormatSettings fs = rtl::FormatSettings();
    // The point is fixed here, whatever the program's settings, because the search and the
    // replacement below look for ".".
    fs.DecimalSeparator = '.';
    std::string t = rtl::FloatToStr(Qtd, fs);
    if (static_cast<int>(t.size()) > Largura) {
        const int sep = rtl::Pos(".", t);
        // Drops as many decimals as needed to fit: 1234.56 with width 6 has its point at position
        // 5, so it is rounded to 5 - 6 = -1, one decimal, and becomes 1234.6.
        t = rtl::FloatToStr(rtl::RoundTo(Qtd, sep - Largura), fs);
    }
    t = rtl::StringReplace(t, ".", Separador, true);
    // Fills from the left: 2.25 with width 6 and "," becomes "002,25".
    if (static_cast<int>(t.size()) < Largura) t.insert(0, Largura - t.size(), '0');
    return t.substr(0, Largura);
}

}  // namespace

void TBrioECFDaruma::VendeItem(const std::string& Codigo, const std::string& Descricao,
                               const std::string& AliquotaECF, double Qtd, double ValorUnitario,
                               double ValorDescontoAcrescimo, const std::string& Unidade,
                               const std::string& TipoDescontoAcrescimo, const std::string& DescontoAcrescimo,
                               int) {
    // Refused before any command goes out; 99999 itself passes.
    if (Qtd > 99999) throw EBrioECFCMDInvalido("Quantidade deve ser inferior a 99999.");
    const bool desconto = DescontoAcrescimo == "D";
    const bool porcento = TipoDescontoAcrescimo == "%";
    // Three layouts follow, one for each family. In all of them the description comes last, since
    // it is of variable length on the newer printers and ended by FF there.
    if (fpMFD) {
        const std::string cod = Ajusta(Codigo, 14);
        const std::string un = Ajusta(Unidade, 3);
        const std::string desc = rtl::TrimRight(Descricao.substr(0, std::min<size_t>(233, Descricao.size()))) + FF;
        const std::string tam = fsDescricaoGrande ? "00" : "18";
        // Quantity and price go without a decimal point, scaled by the decimals read in NumVersao:
        // with 3 and 2 decimals, 1.5 goes as "0001500" and 2.99 as "00000299".
        const std::string qtd = Zn(rtl::Round(Qtd * std::pow(10, fpDecimaisQtd)), 7);
        const std::string preco = Zn(rtl::Round(ValorUnitario * std::pow(10, fpDecimaisPreco)), 8);
        // The discount field is left at zero; a discount or surcharge follows as a command of its
        // own once the printer has given the item its number.
        const std::string descAcr(12, '0');
        std::string r;
        // Models above the FS-700L in the enumeration, and the FS-700L itself above version 10000,
        // take the rounding choice ("A" or "T") inside the item command.
        if (fsModeloDaruma > fs700L || (fsModeloDaruma == fs700L && VersaoInt() > 10000)) {
            r = EnviaComando(std::string(1, FS) + "F\xcf" + AliquotaECF + qtd + preco + descAcr + tam + cod + un +
                             (fpArredondaItemMFD ? "A" : "T") + desc);
        } else {
            // Older firmware has rounding as a separate setting, sent before each item while the
            // option is on. A refusal switches the option off and the item is sold all the same,
            // so later items do not try it again.
            if (fpArredondaItemMFD) {
                try {
                    EnviaComando(std::string(1, FS) + "C\xdb" "A");
                } catch (const std::exception&) {
                    fpArredondaItemMFD = false;
                }
            }
            r = EnviaComando(std::string(1, FS) + "F\xc9" + AliquotaECF + qtd + preco + descAcr + tam + cod + un + desc);
        }
        // Filled before the discount command below, whose own reply would otherwise be the last
        // one available.
        PreencheRespostas(r, {{"NumeroItem", 10, 12, false}, {"ValorLiquido", 14, 24, false}});
        fsNumUltimoItem = static_cast<int>(NumeroDef(fpRespostasComando->Fields("NumeroItem").AsString(), 0));
        // The item number is taken from the reply of this sale, so the adjustment reaches the
        // right item. If that command fails the item stays sold without it and the exception goes
        // to the caller.
        if (ValorDescontoAcrescimo > 0)
            DescontoAcrescimoItemAnterior(ValorDescontoAcrescimo, DescontoAcrescimo, TipoDescontoAcrescimo,
                                          static_cast<int>(NumeroDef(Faixa(r, 10, 12), 0)));
    } else if (!FS2000()) {
        fpArredondaItemMFD = false;
        std::string cod = Ajusta(Codigo, 13);
        const std::string un = Ajusta(Unidade, 2);
        // These printers take a percentage, so an amount is converted, in hundredths of a percent:
        // 1.00 on 2 x 10.00 is 1 / 20 x 10000 = 500, which is 5.00%.
        const int64_t pct = porcento ? rtl::Round(ValorDescontoAcrescimo * 100)
                                     : rtl::Round(ValorDescontoAcrescimo / (ValorUnitario * Qtd) * 100 * 100);
        // The first digit tells discount (0) from surcharge (1): a 5% discount gives "00500".
        const std::string descAcr = (desconto ? "0" : "1") + Zn(pct, 4);
        std::string byte, desc, preco, qtd;
        // Before version 345 the printer wants a fixed description of 30 characters and the price
        // in cents; from 345 on the description ends with FF and the price is in thousandths.
        if (VersaoInt() < 345) {
            byte = "\xd7";
            desc = Ajusta(Descricao, 30);
            preco = Zn(rtl::Round(ValorUnitario * 100), 9);
            cod += "000";
            qtd = QuantidadeTexto(Qtd, 5, "");
        } else {
            desc = rtl::TrimRight(Descricao.substr(0, std::min<size_t>(174, Descricao.size()))) + FF;
            // A quantity with more than two decimals needs the form in thousandths: 1.234 goes as
            // "00001234". Others use the form with a comma, where 2.25 goes as "002,25".
            if (Qtd != rtl::RoundTo(Qtd, -2)) {
                byte = "\xdf";
                preco = Zn(rtl::Round(ValorUnitario * 1000), 10);
                qtd = QuantidadeTexto(rtl::RoundTo(Qtd, -3) * 1000, 8, "");
            } else {
                byte = "\xe1";
                preco = Zn(rtl::Round(ValorUnitario * 1000), 9);
                // This form and the one for older versions want a 16-character code field; the
                // thousandths form takes the 13 characters as they are.
                cod += "000";
                qtd = QuantidadeTexto(Qtd, 6, ",");
            }
        }
        EnviaComando(std::string(1, ESC) + byte + AliquotaECF + cod + descAcr + preco + qtd + un + desc);
    } else {
        fpArredondaItemMFD = false;
        std::string descAcr(10, '0');
        // Ten characters whose first digit gives the kind: 0 and 1 are a discount in percent and
        // in value, 2 and 3 the same for a surcharge. A 5% discount is "0000000500", a surcharge
        // of 1.50 is "3000000150".
        if (ValorDescontoAcrescimo > 0)
            descAcr = porcento ? std::string(desconto ? "0" : "2") + "00000" + Zn(rtl::Round(ValorDescontoAcrescimo * 100), 4)
                               : std::string(desconto ? "1" : "3") + Zn(rtl::Round(ValorDescontoAcrescimo * 100), 9);
        const std::string desc = rtl::TrimRight(Descricao.substr(0, std::min<size_t>(200, Descricao.size()))) + FF;
        // On the FS2000 both price and quantity are in thousandths, whatever the decimals in use.
        EnviaComando(std::string(1, ESC) + "\xca" + AliquotaECF + Ajusta(Codigo, 18) + descAcr +
                     Zn(rtl::Round(ValorUnitario * 1000), 10) + Zn(rtl::Round(Qtd * 1000), 8) + Ajusta(Unidade, 2) +
                     desc);
    }
    // A new item makes any earlier subtotal and the kept totals out of date.
    LimpaPagamento();
}

void TBrioECFDaruma::DescontoAcrescimoItemAnterior(double Valor, const std::string& DescontoAcrescimo,
                                                   const std::string& TipoDescontoAcrescimo, int NumItem) {
    // The other families take the adjustment within the item command, so there is nothing to send
    // for them.
    if (!fpMFD) return;
    const bool desconto = DescontoAcrescimo == "D";
    // Twelve characters in either case: a 10% discount is "0", "1000" and seven zeros; a surcharge
    // of 2.50 is "3" and "00000000250".
    const std::string campo = TipoDescontoAcrescimo == "%"
                                  ? std::string(desconto ? "0" : "2") + Zn(rtl::Round(Valor * 100), 4) + "0000000"
                                  : std::string(desconto ? "1" : "3") + Zn(rtl::Round(Valor * 100), 11);
    EnviaComando(std::string(1, FS) + "F\xca" + Zn(NumItem, 3) + campo);
}

void TBrioECFDaruma::CancelaItemVendido(int NumItem) {
    if (fpMFD) {
        const std::string r = EnviaComando(std::string(1, FS) + "F\xcb" + Zn(NumItem, 3));
        PreencheRespostas(r, {{"ValorCancelado", 13, 23, false}});
    } else {
        EnviaComando(std::string(1, ESC) + (FS2000() ? "\xcc" : "\xcd") + Zn(NumItem, 3));
    }
}

void TBrioECFDaruma::CancelaItemVendidoParcial(int NumItem, double Quantidade) {
    // The other printers ignore the request silently; a caller that needs the cancellation must
    // check the model beforehand.
    if (!fpMFD) return;
    const std::string r = EnviaComando(std::string(1, FS) + "F\xcc" + Zn(NumItem, 3) +
                                       Zn(rtl::Round(Quantidade * std::pow(10, fpDecimaisQtd)), 7));
    PreencheRespostas(r, {{"ValorCancelado", 10, 20, false}});
}

void TBrioECFDaruma::CancelaDescontoAcrescimoItem(int NumItem, const std::string&) {
    if (fpMFD) EnviaComando(std::string(1, FS) + "F\xcd" + Zn(NumItem, 3));
}

void TBrioECFDaruma::SubtotalizaCupom(double DescontoAcrescimo, const std::string&) {
    // The sign picks the kind: above zero is a surcharge ("3"), anything else a discount ("1"). A
    // plain subtotal therefore goes out as a discount of zero.
    const std::string campo = std::string(DescontoAcrescimo > 0 ? "3" : "1") + Valor12(std::fabs(DescontoAcrescimo));
    if (fpMFD) {
        const std::string r = EnviaComando(std::string(1, FS) + "F\xce" + campo, 5);
        PreencheRespostas(r, {{"SubTotal", 10, 21, false}});
        // Must be stored before Subtotal() is called below, which then answers from the field.
        fsSubTotal = Centavos(fpRespostasComando->Fields("SubTotal").AsString());
    } else {
        EnviaComando(std::string(1, ESC) + (FS2000() ? "\xce" : "\xf1") + campo, 5);
    }
    // The coupon enters the payment phase once the printer has accepted the subtotal. The amount
    // due is read after the command, so that it includes the discount or surcharge.
    fsEmPagamento = true;
    fsTotalAPagar = Subtotal();
}

void TBrioECFDaruma::CancelaDescontoAcrescimoSubTotal(char Tipo) {
    if (!fpMFD) return;
    // 'D' and 'A' are translated to the printer's digits; another character is passed on as it is.
    const char c = Tipo == 'D' ? '0' : Tipo == 'A' ? '1' : Tipo;
    EnviaComando(std::string(1, FS) + "F\xd0" + c);
}

void TBrioECFDaruma::EfetuaPagamento(const std::string& CodFormaPagto, double Valor, const std::string& Observacao,
                                     bool, int) {
    const std::string obs = Ansi(Observacao);
    if (fpMFD) {
        const std::string r = EnviaComando(std::string(1, FS) + "F\xd1" + CodFormaPagto + Valor12(Valor) +
                                               obs.substr(0, std::min<size_t>(84, obs.size())) + FF,
                                           2);
        // Tape printers return the balance, so the amount due is taken from the reply instead of
        // being computed.
        fsTotalAPagar = rtl::RoundTo(static_cast<double>(NumeroDef(Faixa(r, 10, 22), 0)) / 100, -2);
        fpRespostasComando->Clear();
        // Position 10 is the sign and 11 to 22 the digits. "Saldo" stays in cents: a positive
        // balance keeps its zeros, another one becomes a negative number such as "-500" for 5.00.
        const std::string digitos = Faixa(r, 11, 22);
        fpRespostasComando->AddField(
            "Saldo", Sub(r, 10, 1) == "+" ? digitos
                                          : rtl::FloatToStr(-static_cast<double>(NumeroDef(digitos, 0))));
    } else {
        EnviaComando(std::string(1, ESC) + (FS2000() ? "\xcf" : "\xf2") + CodFormaPagto + Valor12(Valor) +
                         obs.substr(0, std::min<size_t>(48, obs.size())) + FF,
                     2);
        // Printers without tape get the balance by subtraction: 50.00 due less a payment of 20.00
        // leaves 30.00. A payment above the amount due makes it negative.
        fsTotalAPagar = rtl::RoundTo(fsTotalAPagar - Valor, -2);
    }
    fsEmPagamento = true;
    // The kept reply includes the totals by payment form, which this payment has changed.
    fsRet244.clear();
}

void TBrioECFDaruma::EstornaPagamento(const std::string& Estornar, const std::string& Efetivar, double Valor,
                                      const std::string& Observacao) {
    if (!fpMFD) return;
    const std::string obs = Ansi(Observacao);
    EnviaComando(std::string(1, FS) + "F\xe4" + Estornar + Efetivar + Valor12(Valor) +
                 obs.substr(0, std::min<size_t>(619, obs.size())) + FF);
}

void TBrioECFDaruma::FechaCupom(const std::string& Observacao, int IndiceBMP) {
    TBrioECFConsumidor& c = *fpConsumidor;
    // True here when AbreCupom did not send the consumer, as on printers without tape. A refusal
    // is ignored on purpose: the coupon must still be closed, and Enviado then stays false.
    if (!c.Enviado()) {
        try {
            fsAguardaImpressao = true;
            const std::string doc = Ansi(c.Documento()), nome = Ansi(c.Nome()), end = Ansi(c.Endereco());
            // Version "010400" is kept away from this command and falls through to the forms
            // below.
            if (fpMFD && fsNumVersao != "010400")
                EnviaComando(std::string(1, FS) + "F\xf0" + doc.substr(0, 20) + FF + nome.substr(0, 30) + FF +
                             end.substr(0, 79) + FF);
            else if (FS2000())
                EnviaComando(std::string(1, ESC) + "\xd0" + Ajusta(Ajusta(doc, 27) + Ajusta(nome, 42) + Ajusta(end, 42), 153));
            else
                EnviaComando(std::string(1, ESC) + "\xc9" + Ajusta(nome, 84) + Ajusta(end, 84) + Ajusta(doc, 84));
            c.SetEnviado(true);
        } catch (const std::exception&) {
        }
    }
    // The printer wants CR LF at line ends, and the FF marks the end of the message.
    std::string texto = rtl::StringReplace(Ansi(Observacao), "\n", "\r\n", true) + FF;
    // Raised again for the closing command, as the one above was for the consumer's data.
    fsAguardaImpressao = true;
    if (fpMFD) {
        // The index is checked against the text as received, before the conversion, because it
        // looks for bar code tags in it.
        const int bmp = VerificaIndiceBMP(IndiceBMP, Observacao);
        if (bmp > 0) texto = std::string(1, ESC) + "B" + Zn(bmp, 1) + texto;
        const std::string r = EnviaComando(std::string(1, FS) + "F\xd2" "0" + texto, 5);
        PreencheRespostas(r, {{"COO", 10, 15, false}, {"TotalLiquido", 16, 27, false}});
        // From here on Subtotal() answers with the net total of the closed coupon, until the next
        // document resets it.
        fsSubTotal = Centavos(fpRespostasComando->Fields("TotalLiquido").AsString());
    } else {
        EnviaComando(std::string(1, ESC) + (FS2000() ? "\xd1" : "\xf3") + texto, 10);
    }
    LimpaPagamento();
}

void TBrioECFDaruma::CancelaCupom(int) {
    fsAguardaImpressao = true;
    if (fpMFD) {
        // Data begins at position 6. Asking first gives the caller a clear message instead of the
        // printer's own refusal.
        if (Sub(EnviaComando(std::string(1, FS) + "R\xc8" "046"), 6, 1) == "0")
            throw EBrioECFCMDInvalido("Não existe documento para cancelar.");
        try {
            const int64_t ultimo = NumeroDef(Sub(EnviaComando(std::string(1, FS) + "R\xc8" "050"), 6, 6), 0);
            int64_t atual = NumeroDef(NumCupom(), 0);
            // Documents issued after the one in register 050 have to be undone first, from the
            // newest back. With 000120 in the register and 000122 as the current number, 122 and
            // 121 are treated and the loop stops at 120. A failure in these steps is ignored, and
            // the cancellation below shows whether the printer accepts it.
            while (ultimo < atual) {
                EnviaComando(std::string(1, FS) + "F\xd6", 15);
                EnviaComando(std::string(1, FS) + "F\xda" + Zn(atual, 6) + "\xff\xff\xff", 15);
                EnviaComando(std::string(1, FS) + "F\xd6", 15);
                --atual;
            }
        } catch (const std::exception&) {
        }
        fsAguardaImpressao = true;
        const std::string r = EnviaComando(std::string(1, FS) + "F\xd3", 15);
        PreencheRespostas(r, {{"COO", 10, 15, false}, {"CCF", 16, 21, false}, {"ValorCancelado", 22, 33, false}});
    } else {
        EnviaComando(std::string(1, ESC) + (FS2000() ? "\xd3" : "\xce"), 15);
    }
    // After the cancellation the payment state is dropped, and a report or receipt still open is
    // closed too, so the printer ends up free.
    LimpaPagamento();
    FechaRelatorio();
}

// ---- Readings ------------------------------------------------------------------------------------

void TBrioECFDaruma::LeituraX() {
    fsAguardaImpressao = true;
    if (fpMFD)
        EnviaComando(std::string(1, FS) + "F\xeb" "0");
    else
        EnviaComando(std::string(1, ESC) + (FS2000() ? "\xfa" : "\xcf"), 40);
}

std::string TBrioECFDaruma::RemoveComandosImpressao(const std::string& Texto) const {
    std::vector<std::string> seqs(fsComandosImpressao.begin(), fsComandosImpressao.end());
    // Longest first: taking out 0E before 1B 0E would leave a lone ESC in the text.
    std::stable_sort(seqs.begin(), seqs.end(), [](const auto& a, const auto& b) { return a.size() > b.size(); });
    std::string t = Texto;
    // The search restarts from the beginning after each removal, so a sequence that arises from
    // joining the two sides is taken out as well.
    for (const std::string& s : seqs) {
        size_t p;
        while ((p = t.find(s)) != std::string::npos) t.erase(p, s.size());
    }
    return t;
}

void TBrioECFDaruma::LeituraXSerial(rtl::TStringList& Linhas) {
    Linhas.Clear();
    if (!fpMFD) return;
    // Set directly before the command, since ExecutaComando takes it back at the end of the
    // exchange. Printers without tape have returned already, with the list emptied.
    fsEsperaFFCR = true;
    Linhas.SetText(RemoveComandosImpressao(EnviaComando(std::string(1, FS) + "F\xeb" "1", 10)));
}

void TBrioECFDaruma::ReducaoZ(rtl::TDateTime DataHora) {
    // A date of 0 means "now", as told by the component.
    if (DataHora == 0) DataHora = Owner()->DataHora();
    fsAguardaImpressao = true;
    // In this pattern "nn" is the minutes, as "mm" is the month.
    const std::string data = rtl::FormatDateTime("ddmmyyhhnnss", DataHora);
    if (fpMFD) {
        try {
            EnviaComando(std::string(1, FS) + "F\xea" + data, 15);
        } catch (const std::exception& e) {
            // A coupon left open (extended error 78): cancel it and reduce once more, only once,
            // so that a printer that keeps refusing cannot hold the program in a loop.
            if (std::string(e.what()).find("078") == std::string::npos) throw;
            CancelaCupom();
            fsAguardaImpressao = true;
            EnviaComando(std::string(1, FS) + "F\xea" + data, 15);
        }
    } else {
        // The older printers print the whole reduction before they answer, hence 180 seconds
        // against 15.
        EnviaComando(std::string(1, ESC) + (FS2000() ? "\xfc" : "\xd0") + data, 180);
    }
}

void TBrioECFDaruma::AbreGaveta() {
    // With retries off, a drawer that does not answer opens no prompt. Both commands swallow their
    // errors, so the line that puts the setting back is reached and the caller gets no report of a
    // failure.
    const bool retentar = fsRetentar;
    fsRetentar = false;
    try {
        EnviaComando(std::string(1, ESC) + "p000");
    } catch (const std::exception&) {
    }
    try {
        EnviaComando(std::string(1, ESC) + "\xe6", 5);
    } catch (const std::exception&) {
    }
    fsRetentar = retentar;
}

void TBrioECFDaruma::IdentificaOperador(const std::string& Nome) {
    if (fpMFD)
        EnviaComando(std::string(1, FS) + "C\xd1" + Ajusta(Ansi(Nome), 20));
    else
        EnviaComando(std::string(1, ESC) + "\xda" "O" + Ajusta(Ansi(Nome), 20));
}

// ---- Tables --------------------------------------------------------------------------------------

void TBrioECFDaruma::CarregaAliquotas() {
    TBrioECFClass::CarregaAliquotas();
    if (!fpMFD) {
        std::string r = EnviaComando(std::string(1, ESC) + "\xe7");
        // The block lies between two leading bytes and a tail whose length differs: three bytes on
        // the FS2000, one on the others.
        const size_t corte = FS2000() ? 3 : 1;
        r = r.size() > 2 + corte ? r.substr(2, r.size() - 2 - corte) : std::string();
        for (size_t p = 0; p < r.size(); p += 5) {
            const std::string e = r.substr(p, 5);
            // A rate that does not read as a number becomes -100 / 100 = -1 and is skipped; a rate
            // of zero is kept.
            const double taxa = static_cast<double>(NumeroDef(FS2000() ? Sub(e, 1, 4) : Sub(e, 2, 4), -100)) / 100;
            if (taxa < 0) continue;
            TBrioECFAliquota* a = fpAliquotas->New();
            // On the older models the entry begins with its letter: "A1800" gives index "TA" and
            // 18.00. A small letter marks a service (ISS) rate, so it is tested on the entry
            // itself, after the index has been put in capitals.
            a->Indice = "T" + rtl::UpperCase(e.substr(0, 1));
            a->Aliquota = rtl::RoundTo(taxa, -2);
            if (std::islower(static_cast<unsigned char>(e[0]))) a->SetTipo('S');
        }
        return;
    }
    const std::string r = RetornaInfoECF("125");
    auto entrada = [&](int i) { return Sub(r, (i - 1) * 5 + 1, 5); };
    int total = 16;
    // Looks from the end for the last slot with a rate above zero. Zero rates behind it are left
    // out, while those before it are kept; with no rate above zero the limit stays at 16.
    for (int i = 16; i >= 1; --i) {
        const std::string e = entrada(i);
        if (!EntradaVazia(e) && NumeroDef(Sub(e, 2, 4), 0) > 0) {
            total = i;
            break;
        }
    }
    for (int i = 1; i <= total; ++i) {
        const std::string e = entrada(i);
        if (EntradaVazia(e)) continue;
        TBrioECFAliquota* a = fpAliquotas->New();
        // The index is the slot number, not the place in the list, so an empty slot leaves a gap
        // in the numbering.
        a->Indice = Zn(i, 2);
        // The first character is the kind and the next four the rate: "01800" is an ICMS rate of
        // 18.00.
        a->Aliquota = Centavos(Sub(e, 2, 4));
        a->SetTipo(e[0] == '0' ? 'T' : 'S');
    }
}

namespace {

// The position asked for when it lies in Minimo..Maximo, else the first index from Minimo to
// Ultimo that Ocupado refuses; EBrioECFErro with Mensagem when none is free.
template <class F>
int PosicaoLivre(int Pos, int Minimo, int Maximo, int Ultimo, F Ocupado, const char* Mensagem) {
    // A position within the range is returned without asking Ocupado, so a caller can name a slot
    // that is already in use.
    if (Pos >= Minimo && Pos <= Maximo) return Pos;
    // The search has its own upper end, which may lie beyond the range allowed for a request:
    // payment forms may be asked for up to 15 but are searched up to 20.
    for (int i = Minimo; i <= Ultimo; ++i)
        if (!Ocupado(Zn(i, 2))) return i;
    throw EBrioECFErro(Mensagem);
}

}  // namespace

void TBrioECFDaruma::ProgramaAliquota(double Aliquota, char Tipo, const std::string& Posicao) {
    if (FS2000()) throw EBrioECFErro("ProgramaAliquota ainda não implemenado na FS2000");
    const bool iss = std::toupper(static_cast<unsigned char>(Tipo)) == 'S';
    if (fpMFD) {
        // Read again from the printer, so that the test for an existing rate does not rest on an
        // old list.
        CarregaAliquotas();
        if (AchaICMSAliquota(Aliquota, iss ? 'S' : 'T'))
            throw EBrioECFErro("Aliquota (" + rtl::FormatFloat("###,##0.00", Aliquota) + ") já existe.");
        // The position found is not sent; the call serves to raise the error when the table is
        // full, and the printer places the rate itself.
        PosicaoLivre(static_cast<int>(NumeroDef(Posicao, 0)), 1, 16, 16,
                     [&](const std::string& i) { return AchaICMSIndice(i); },
                     "Não há espaço para programar novas Aliquotas !");
    }
    // An ISS rate has an "S" in front: 5% goes as "S0500", while an ICMS rate of 18% goes as
    // "1800".
    EnviaComando(std::string(1, ESC) + "\xdc" + (iss ? "S" : "") + Zn(rtl::Round(Aliquota * 100), 4));
    CarregaAliquotas();
}

void TBrioECFDaruma::ProgramaFormaPagamento(std::string& Descricao, bool PermiteVinculado,
                                            const std::string& Posicao) {
    // The list must be loaded before the search for an equal description.
    FormasPagamento();
    if (AchaFPGDescricao(rtl::Trim(Descricao), true)) throw EBrioECFErro("Forma de Pagamento já cadastrada");
    int pos = static_cast<int>(NumeroDef(Posicao, -1));
    if (FS2000()) throw EBrioECFErro("ProgramaFormaPagamento ainda não implemenado na FS2000");
    if (fpMFD) {
        Descricao = Ajusta(Descricao, 15);
        // Slot 1 is left out of the range; CarregaFormasPagamento treats it as the form without a
        // linked receipt.
        pos = PosicaoLivre(pos, 2, 15, 20, [&](const std::string& i) { return AchaFPGIndice(i); },
                           "Não há espaço para programar novas Formas de Pagamento");
        EnviaComando(std::string(1, FS) + "C\xcb" + Zn(pos, 2) + Ansi(Descricao));
        CarregaFormasPagamento();
        return;
    }
    Descricao = Ajusta(Descricao, 17);
    // These printers name the forms by letter, 0 to 15 standing for A to P. A position outside
    // that range means the first free letter, and 16 after the search means that none is free.
    if (pos < 0 || pos > 15) {
        pos = 0;
        while (pos <= 16 && AchaFPGIndice(std::string(1, static_cast<char>(65 + pos)))) ++pos;
    }
    if (pos > 15) throw EBrioECFErro("Não há espaço para programar novas Formas de Pagamento");
    const std::string letra(1, static_cast<char>(65 + pos));
    EnviaComando(std::string(1, ESC) + "\xda" "PG" + (PermiteVinculado ? "V" : "X") + letra + Ansi(Descricao));
    // The new form is added to the list in memory rather than by loading the tables again.
    TBrioECFFormaPagamento* f = fpFormasPagamentos->New();
    f->Indice = letra;
    f->Descricao = rtl::Trim(Descricao);
    f->PermiteVinculado = PermiteVinculado;
    // AbreCupomVinculado finds the receipt by the description of the payment form, so one of the
    // same name is programmed along with it. A copy is passed because the call trims and pads its
    // argument.
    if (PermiteVinculado && !AchaCNFVincDescricao(Descricao)) {
        std::string d = Descricao;
        ProgramaComprovanteNaoFiscal(d, "V", {});
    }
}

void TBrioECFDaruma::ProgramaComprovanteNaoFiscal(std::string& Descricao, const std::string& Tipo,
                                                  const std::string& Posicao) {
    ComprovantesNaoFiscais();
    Descricao = rtl::Trim(Descricao);
    int pos = static_cast<int>(NumeroDef(Posicao, -1));
    if (FS2000()) throw EBrioECFErro("ProgramaComprovanteNaoFiscal ainda não implemenado na FS2000");
    if (fpMFD) {
        if (AchaCNFDescricao(Descricao, true))
            throw EBrioECFErro("Comprovante não fiscal (" + Descricao + ") já existe.");
        pos = PosicaoLivre(pos, 3, 20, 20, [&](const std::string& i) { return AchaCNFIndice(i); },
                           "Não há espaço para programar novas CNFs");
        EnviaComando(std::string(1, FS) + "C\xcc" + Zn(pos, 2) + Ajusta(Ansi(Descricao), 15));
    } else {
        Descricao = Ajusta(Descricao, 21);
        // The kind is checked before sending: V for a linked receipt, + for money in, - for money
        // out. An empty kind counts as V.
        std::string tipo = rtl::UpperCase(Tipo);
        if (tipo.empty()) tipo = "V";
        if (tipo.size() != 1 || std::string("V+-").find(tipo) == std::string::npos)
            throw EBrioECFErro("Os Tipos válidos para Daruma são:\r\nV  Comprovante Vinculado\r\n"
                               "+  Entrada de Recursos\r\n-  Saida de Recursos");
        // Linked receipts are kept in a list of their own, so an equal name is looked for in the
        // list that the kind belongs to.
        const bool existe = tipo == "V" ? AchaCNFVincDescricao(Descricao) != nullptr
                                        : AchaCNFDescricao(rtl::Trim(Descricao), true) != nullptr;
        if (existe)
            throw EBrioECFErro("Comprovante não fiscal (" + Descricao + ") já existe.");
        EnviaComando(std::string(1, ESC) + "\xe2" + tipo + Ansi(Descricao));
    }
    // Reloads the payment forms as well, because both tables come from the same reading.
    CarregaComprovantesNaoFiscais();
}

void TBrioECFDaruma::ProgramaRelatorioGerencial(std::string& Descricao, const std::string& Posicao) {
    // Loading the list raises an error on printers without tape, which keeps the FS command below
    // from reaching them.
    RelatoriosGerenciais();
    Descricao = rtl::Trim(Descricao);
    if (AchaRGDescricao(Descricao, true)) throw EBrioECFErro("Relatório Gerencial (" + Descricao + ") já existe.");
    const int pos = PosicaoLivre(static_cast<int>(NumeroDef(Posicao, -1)), 2, 20, 20,
                                 [&](const std::string& i) { return AchaRGIndice(i); },
                                 "Não há espaço para programar novos RGs");
    EnviaComando(std::string(1, FS) + "C\xcd" + Zn(pos, 2) + Ajusta(Ansi(Descricao), 15));
    CarregaRelatoriosGerenciais();
}

void TBrioECFDaruma::CarregaFormasPagamento() {
    // The base versions are named explicitly. They prepare the lists filled below, and a plain
    // call to CarregaComprovantesNaoFiscais would come back to this method, since the one of this
    // class calls it.
    TBrioECFClass::CarregaFormasPagamento();
    TBrioECFClass::CarregaComprovantesNaoFiscais();
    fsCNFVinc = std::make_unique<TBrioECFComprovantesNaoFiscais>();
    auto fpg = [&](const std::string& indice, const std::string& descricao, bool vinculado) {
        TBrioECFFormaPagamento* f = fpFormasPagamentos->New();
        f->Indice = indice;
        f->Descricao = descricao;
        f->PermiteVinculado = vinculado;
    };
    auto cnf = [](TBrioECFComprovantesNaoFiscais& lista, const std::string& indice, const std::string& descricao,
                  bool vinculado) {
        TBrioECFComprovanteNaoFiscal* c = lista.New();
        c->Indice = indice;
        c->Descricao = descricao;
        c->PermiteVinculado = vinculado;
    };
    try {
        if (fpMFD) {
            const std::string pg = RetornaInfoECF("126"), cn = RetornaInfoECF("127");
            // Twenty slots of 15 characters in each register. Slot 1 of the payment forms is
            // entered without permission for a linked receipt, the others with it.
            for (int i = 1; i <= 20; ++i) {
                const std::string d = Sub(pg, (i - 1) * 15 + 1, 15);
                if (!EntradaVazia(d)) fpg(Zn(i, 2), rtl::Trim(d), i != 1);
                const std::string c = Sub(cn, (i - 1) * 15 + 1, 15);
                if (!EntradaVazia(c)) cnf(*fpComprovantesNaoFiscais, Zn(i, 2), rtl::Trim(c), false);
            }
        } else if (FS2000()) {
            const std::string r = EnviaComando(std::string(1, ESC) + "\xea");
            // Entries take 22 characters: 16 of them fill positions 33 to 384, and 32 fill 721 to
            // 1424.
            const std::string blocoCNF = Faixa(r, 33, 384), blocoFPG = Faixa(r, 721, 1424);
            for (int i = 1; i <= 32; ++i) {
                const std::string e = Sub(blocoFPG, (i - 1) * 22 + 1, 22);
                const std::string d = rtl::Trim(Sub(e, 2, 17));
                // The first 16 forms keep their number and the rest continue at 51: entry 17
                // becomes 17 + 34 = 51. The first character of the entry says whether a linked
                // receipt is allowed.
                if (!EntradaVazia(e) && !d.empty()) fpg(Zn(i <= 16 ? i : i + 34, 2), d, Sub(e, 1, 1) == "V");
            }
            for (int i = 1; i <= 16; ++i) {
                const std::string e = Sub(blocoCNF, (i - 1) * 22 + 1, 22);
                if (!EntradaVazia(e))
                    cnf(*fpComprovantesNaoFiscais, std::string(1, static_cast<char>(64 + i)), rtl::Trim(e), false);
            }
        } else {
            const std::string r = EnviaComando(std::string(1, ESC) + "\xee");
            // Sixteen entries each of 22, 21 and 18 characters: receipts, linked receipts and
            // payment forms.
            const std::string blocoCNF = Faixa(r, 22, 373), blocoVinc = Faixa(r, 374, 709),
                              blocoFPG = Faixa(r, 710, 997);
            for (int i = 1; i <= 16; ++i) {
                const std::string letra(1, static_cast<char>(64 + i));
                const std::string e = Sub(blocoFPG, (i - 1) * 18 + 1, 18);
                const std::string d = rtl::Trim(Sub(e, 2, 17));
                // A form still called "PAGAMENTO TIPO " plus its own letter counts as not
                // programmed.
                if (!EntradaVazia(e) && !d.empty() && rtl::UpperCase(d) != "PAGAMENTO TIPO " + letra)
                    fpg(letra, d, Sub(e, 1, 1) == "V");
                const std::string ec = Sub(blocoCNF, (i - 1) * 22 + 1, 22);
                const std::string c = rtl::Trim(Sub(ec, 2, 21));
                if (!EntradaVazia(ec) && !c.empty()) cnf(*fpComprovantesNaoFiscais, letra, c, false);
                const std::string v = Sub(blocoVinc, (i - 1) * 21 + 1, 21);
                // Linked receipts go to their own list, where AchaCNFVincIndice and
                // AchaCNFVincDescricao search.
                if (!EntradaVazia(v)) cnf(*fsCNFVinc, letra, rtl::Trim(v), true);
            }
        }
    } catch (...) {
        // A list filled halfway would pass for the whole table. The three are dropped together, as
        // they come from one reading.
        fpFormasPagamentos.reset();
        fpComprovantesNaoFiscais.reset();
        fsCNFVinc.reset();
        throw;
    }
}

// ---- Tags ----------------------------------------------------------------------------------------

std::string TBrioECFDaruma::TraduzirTag(const std::string& ATag) { return TraduzirTagDaruma(ATag); }

std::string TBrioECFDaruma::TraduzirTagBloco(const std::string& ATag, const std::string& Conteudo) {
    // The registration below uses the same translator, with true as its last argument.
    return TraduzirTagBlocoDaruma(ATag, Conteudo, ConfigBarras(), false);
}

void RegistraDriverDaruma() {
    // Two registrations: one makes the driver for a component, the other lends the tag translation
    // to the ESC/ECF driver, whose own bar code settings are used. Neither lambda captures
    // anything.
    TBrioECF::RegistraDriver(ecfDaruma, [](TBrioECF* owner) {
        return std::unique_ptr<TBrioECFClass>(std::make_unique<TBrioECFDaruma>(owner));
    });
    TBrioECFEscECF::RegistraTagsFabricante(
        ecfDaruma, {[](const std::string& ATag, TBrioECFClass*) { return daruma::TraduzirTagDaruma(ATag); },
                    [](const std::string& ATag, const std::string& Conteudo, TBrioECFClass* ECF) {
                        return daruma::TraduzirTagBlocoDaruma(ATag, Conteudo, ECF->ConfigBarras(), true);
                    }});
}

}  // namespace ecf

// ---- More readings -------------------------------------------------------------------------------

namespace ecf {

std::string TBrioECFDaruma::LeEsc(const std::string& cmd, bool Eco) {
    const std::string r = EnviaComando(std::string(1, ESC) + cmd);
    // A valid reply starts with ":", followed by the command's echo when Eco is set. A reply that
    // does not is turned into an empty text, so the callers cut their fields from nothing instead
    // of from a wrong layout.
    const std::string prefixo = Eco ? std::string(":") + ESC + cmd : std::string(":");
    return r.rfind(prefixo, 0) == 0 ? r : std::string();
}

std::string TBrioECFDaruma::NumReducoesZRestantes() { return fpMFD ? RetornaInfoECF("25") : std::string(); }

std::string TBrioECFDaruma::NumGNF() {
    if (fpMFD) return RetornaInfoECF("28");
    if (FS2000()) return Faixa(LeEsc("\xed"), 19, 24);
    return Faixa(GetRet244(), 16, 21);
}

// The counters answer "0" on printers without tape, while descriptive readings such as NumSerieMFD
// answer an empty text.
std::string TBrioECFDaruma::NumGRG() { return fpMFD ? RetornaInfoECF("33") : "0"; }
std::string TBrioECFDaruma::NumCDC() { return fpMFD ? RetornaInfoECF("45") : "0"; }
std::string TBrioECFDaruma::NumCFC() { return fpMFD ? RetornaInfoECF("39") : "0"; }

std::string TBrioECFDaruma::NumLoja() {
    // Kept until the next activation, because the value belongs to the printer's set-up.
    if (fsNumLoja.empty()) fsNumLoja = fpMFD ? RetornaInfoECF("129") : TBrioECFClass::NumLoja();
    return fsNumLoja;
}

std::string TBrioECFDaruma::NumSerieMFD() { return fpMFD ? RetornaInfoECF("77") : std::string(); }
std::string TBrioECFDaruma::PAF() { return fpMFD ? RetornaInfoECF("131") : std::string(); }

double TBrioECFDaruma::TotalTroco() {
    // On the other printers the value comes from the kept 1B F4 reply, so it is as recent as that
    // reply.
    return fpMFD ? Centavos(RetornaInfoECF("7")) : Centavos(Faixa(GetRet244(), 274, 287));
}

double TBrioECFDaruma::TotalDescontos() {
    if (fpMFD) return Centavos(RetornaInfoECF("11"));
    // These day totals are 14-character fields of one reply, but every method asks for it anew, so
    // reading several costs as many commands. Models outside FS345Novo() answer 0, which cannot be
    // told from a true zero.
    return FS345Novo() ? Centavos(Faixa(LeEsc("\xf0"), 22, 35)) : 0;
}
double TBrioECFDaruma::TotalAcrescimos() {
    if (fpMFD) return Centavos(RetornaInfoECF("12"));
    return FS345Novo() ? Centavos(Faixa(LeEsc("\xf0"), 316, 329)) : 0;
}
double TBrioECFDaruma::TotalCancelamentos() {
    if (fpMFD) return Centavos(RetornaInfoECF("13"));
    return FS345Novo() ? Centavos(Faixa(LeEsc("\xf0"), 36, 49)) : 0;
}
double TBrioECFDaruma::TotalDescontosISSQN() { return fpMFD ? Centavos(RetornaInfoECF("14")) : 0; }
double TBrioECFDaruma::TotalAcrescimosISSQN() { return fpMFD ? Centavos(RetornaInfoECF("15")) : 0; }
double TBrioECFDaruma::TotalCancelamentosISSQN() { return fpMFD ? Centavos(RetornaInfoECF("16")) : 0; }
double TBrioECFDaruma::TotalDescontosOPNF() { return fpMFD ? Centavos(RetornaInfoECF("17")) : 0; }
double TBrioECFDaruma::TotalAcrescimosOPNF() { return fpMFD ? Centavos(RetornaInfoECF("18")) : 0; }
double TBrioECFDaruma::TotalCancelamentosOPNF() { return fpMFD ? Centavos(RetornaInfoECF("19")) : 0; }

double TBrioECFDaruma::SomaNaoTributado(const std::string& Prefixo) {
    // The totals are refreshed before the sum, so each of the six methods built on this one costs
    // a register read.
    LerTotaisTotalizadoresNaoTributados();
    return SomaTotalizadorNaoTributadoIndice(Prefixo);
}

double TBrioECFDaruma::TotalSubstituicaoTributaria() {
    if (fpMFD) return SomaNaoTributado("F");
    return FS345Novo() ? Centavos(Faixa(LeEsc("\xf0"), 78, 91)) : 0;
}
double TBrioECFDaruma::TotalIsencao() {
    if (fpMFD) return SomaNaoTributado("I");
    return FS345Novo() ? Centavos(Faixa(LeEsc("\xf0"), 50, 63)) : 0;
}
double TBrioECFDaruma::TotalNaoTributado() {
    if (fpMFD) return SomaNaoTributado("N");
    return FS345Novo() ? Centavos(Faixa(LeEsc("\xf0"), 64, 77)) : 0;
}
double TBrioECFDaruma::TotalSubstituicaoTributariaISSQN() { return fpMFD ? SomaNaoTributado("FS") : 0; }
double TBrioECFDaruma::TotalIsencaoISSQN() { return fpMFD ? SomaNaoTributado("IS") : 0; }
double TBrioECFDaruma::TotalNaoTributadoISSQN() { return fpMFD ? SomaNaoTributado("NS") : 0; }

std::string TBrioECFDaruma::CNPJ() {
    if (fpMFD) return rtl::Trim(RetornaInfoECF("90"));
    // CNPJ, IE and IM are three fields of this same reply, at 7 to 24, 30 to 44 and 56 to 70.
    return FS345Novo() ? Faixa(LeEsc("\xfb" "00"), 7, 24) : std::string();
}
std::string TBrioECFDaruma::IE() {
    if (fpMFD) return rtl::Trim(RetornaInfoECF("91"));
    return FS345Novo() ? Faixa(LeEsc("\xfb" "00"), 30, 44) : std::string();
}
std::string TBrioECFDaruma::IM() {
    if (fpMFD) return Faixa(RetornaInfoECF("92"), 6, 25);
    return FS345Novo() ? Faixa(LeEsc("\xfb" "00"), 56, 70) : std::string();
}
std::string TBrioECFDaruma::Cliche() {
    if (fpMFD) return rtl::Trim(RetornaInfoECF("132"));
    return FS345Novo() ? Faixa(LeEsc("\xe8"), 2, 145) : std::string();
}

std::string TBrioECFDaruma::UsuarioAtual() {
    if (fpMFD) return fsUsuarioAtual = rtl::Trim(RetornaInfoECF("94"));
    if (FS345Novo() && fsUsuarioAtual.empty()) {
        for (int i = 1; i <= 50; ++i) {
            const std::string r = EnviaComando(std::string(1, ESC) + "\xfb" + Zn(i, 2));
            if (r.rfind(':', 0) == 0 && Sub(r, 2, 2) == "??") {
                fsUsuarioAtual = Zn(i - 1, 2);
                break;
            }
        }
    }
    return fsUsuarioAtual;
}

rtl::TDateTime TBrioECFDaruma::DataHoraSB() {
    if (fpMFD) return LeDataHora(RetornaInfoECF("85"), true);
    const std::string r = EnviaComando(std::string(1, ESC) + "\xdd");
    return LeDataHora(r.size() >= 13 ? r.substr(r.size() - 13, 12) : std::string(), false);
}

rtl::TDateTime TBrioECFDaruma::DataMovimento() {
    if (fpMFD) {
        const std::string d = RetornaInfoECF("70");
        // This date stands for "no movement", which callers get as 0.
        if (d == "01012000") return 0;
        return rtl::EncodeDate(rtl::StrToInt(Sub(d, 5, 4)), rtl::StrToInt(Sub(d, 3, 2)), rtl::StrToInt(Sub(d, 1, 2)));
    }
    if (!FS345Novo()) return 0;
    const std::string r = LeEsc("\xfa");
    rtl::TDateTime v = 0;
    // The digits follow the ":" as day, month and two-digit year, counted from 2000. A part that
    // is no number leads to 0 instead of an exception.
    const int ano = static_cast<int>(NumeroDef(Sub(r, 6, 2), -1));
    if (ano < 0 || !rtl::TryEncodeDate(2000 + ano, static_cast<int>(NumeroDef(Sub(r, 4, 2), 0)),
                                       static_cast<int>(NumeroDef(Sub(r, 2, 2), 0)), v))
        return 0;
    return v;
}

rtl::TDateTime TBrioECFDaruma::DataHoraUltimaReducaoZ() {
    return fpMFD ? LeDataHora(RetornaInfoECF("154"), true) : 0;
}

bool TBrioECFDaruma::HorarioVerao() {
    if (fpMFD) return RetornaInfoECF("108") == "1";
    return Sub(EnviaComando(std::string(1, ESC) + "\xe5"), FS2000() ? 9 : 7, 1) == "1";
}

bool TBrioECFDaruma::Arredonda() {
    if (fpMFD || FS2000()) return false;
    // Asked once and then kept as 'S' or 'N'; MudaArredondamento sets it back to a blank so that
    // the next call reads the new setting.
    if (fsArredonda == ' ') fsArredonda = Sub(EnviaComando(std::string(1, ESC) + "\xe5"), 6, 1) == "1" ? 'S' : 'N';
    return fsArredonda == 'S';
}

bool TBrioECFDaruma::ParamDescontoISSQN() { return fpMFD && RetornaInfoECF("109") == "1"; }

void TBrioECFDaruma::MudaHorarioVerao() { MudaHorarioVerao(!HorarioVerao()); }

void TBrioECFDaruma::MudaHorarioVerao(bool EHorarioVerao) {
    const std::string v = EHorarioVerao ? "1" : "0";
    // The older models set their options with a text of 40 characters in which "X" fills the
    // places that are not being set. Summer time is the sixth: 5 + 1 + 34.
    if (fsModeloDaruma == fs315 || fsModeloDaruma == fs345 || fsModeloDaruma == fs2000)
        EnviaComando(std::string(1, ESC) + "\xe4" "XXXXX" + v + std::string(34, 'X'));
    else
        EnviaComando(std::string(1, FS) + "C\xc8" + v);
}

void TBrioECFDaruma::MudaArredondamento(bool Arredondar) {
    // Rounding is the fifth place of the same 40-character text: 4 + 1 + 35.
    EnviaComando(std::string(1, ESC) + "\xe4" "XXXX" + (Arredondar ? "1" : "0") + std::string(35, 'X'));
    fsArredonda = ' ';
}

void TBrioECFDaruma::ImpactoAgulhas(int NivelForca) {
    if (fpMFD) return;
    // The fourteenth place. Levels below 3 send "0" and the rest "2"; nothing in between can be
    // reached.
    EnviaComando(std::string(1, ESC) + "\xe4" + std::string(13, 'X') + (NivelForca < 3 ? "0" : "2") +
                 std::string(26, 'X'));
}

void TBrioECFDaruma::CortaPapel(bool CorteParcial) {
    if (!fpMFD) {
        TBrioECFClass::CortaPapel(CorteParcial);
        return;
    }
    // The values are compared as texts, so an empty answer sorts below "1" just as "0" does and
    // also ends in the base class's cut.
    if (RetornaInfoECF("113") < "1" || fsModeloDaruma == fs700L) {
        TBrioECFClass::CortaPapel(CorteParcial);
        return;
    }
    std::string cmd = std::string(1, FS) + "N\xca";
    // Models above the FS-700L take one more byte for the kind of cut. The partial cut is a NUL,
    // which has to be added as a char: added as a literal it would vanish.
    if (fsModeloDaruma > fs700L) cmd += CorteParcial ? '\0' : '\x01';
    EnviaComando(cmd);
    Dorme(100);
}

bool TBrioECFDaruma::DecodificaTexto(char Operacao, const std::string& Texto, std::string& Resposta) {
    if (!fpMFD) throw EBrioECFErro("A Impressora não suporta este comando ! ");
    const int v = VersaoInt();
    // The limits differ: the FS-600 models need a version above 10400, the FS-700 ones 10001 or
    // later. Other models are refused.
    const bool permitido = ((fsModeloDaruma == fs600 || fsModeloDaruma == fs600USB) && v > 10400) ||
                           ((fsModeloDaruma == fs700L || fsModeloDaruma == fs700H || fsModeloDaruma == fs700M) &&
                            v >= 10001);
    if (!permitido) throw EBrioECFErro("Versão do Firmeware da Impressora não suporta este comando ! ");
    const std::string r = EnviaComando(std::string(1, FS) + "F\xf4" + Operacao + Texto + FF, 10);
    // Nine bytes in front and three at the end are not data: a reply of 20 bytes leaves 8.
    Resposta = r.size() > 12 ? r.substr(9, r.size() - 12) : std::string();
    // Just the operation 'V' can give false, when the printer answers "0"; for the others the
    // result lies in Resposta.
    return !(Operacao == 'V' && Resposta == "0");
}

std::string TBrioECFDaruma::MascaraDocumentos(TBrioECFTipoDocumentoSet Documentos) {
    TBrioECFTipoDocumentoSet outros = Documentos;
    // docTodos is set aside to see whether single documents were named. If so, they decide, even
    // when docTodos is in the set too; if not, or with an empty set, every document is asked for.
    outros.Excluir(docTodos);
    std::string m;
    if (!outros.Vazio())
        for (int d = docRZ; d <= docLMF; ++d) m += Documentos.Contem(static_cast<TBrioECFTipoDocumento>(d)) ? '1' : '0';
    else
        m = std::string(18, '1');
    // The printer's field has 31 places; those beyond the known document types are filled with
    // "1".
    m.resize(31, '1');
    return m;
}

void TBrioECFDaruma::LeituraMF(const std::string& Inicial, const std::string& Final, bool Simplificada, bool Serial,
                               int TimeOutSeg, rtl::TStringList* Linhas) {
    std::string cmd;
    // The two ways need different endings: a serial reading is one long reply closed by FF CR,
    // while a printed one has its end awaited at the printer.
    if (Serial) {
        fsEsperaFFCR = true;
        cmd = fpMFD ? std::string(1, FS) + "F\xe9" + (Simplificada ? "0" : "1")
                    : std::string(1, ESC) + "\xd1" + (Simplificada ? "S" : "s");
    } else {
        fsAguardaImpressao = true;
        // The FS2000 has its own command for printing; for the serial reading it shares the one of
        // the older models.
        cmd = fpMFD      ? std::string(1, FS) + "F\xe9" + (Simplificada ? "2" : "3")
              : FS2000() ? std::string(1, ESC) + "\xfb" + (Simplificada ? "X" : "x")
                         : std::string(1, ESC) + "\xd1" + (Simplificada ? "X" : "x");
    }
    // The limits are six characters each, either reduction numbers or ddmmyy dates, and are passed
    // on as the callers wrote them.
    const std::string r = EnviaComando(cmd + Inicial + Final, TimeOutSeg);
    // Null for the printed readings, which return no text.
    if (Linhas) {
        Linhas->Clear();
        Linhas->SetText(RemoveComandosImpressao(r));
    }
}

void TBrioECFDaruma::LeituraMemoriaFiscal(int ReducaoInicial, int ReducaoFinal, bool Simplificada) {
    // The time-out grows with the range, two seconds per reduction and 20 on top: 10 to 15 gives
    // 30 seconds.
    LeituraMF(Zn(ReducaoInicial, 6), Zn(ReducaoFinal, 6), Simplificada, false,
              2 * (ReducaoFinal - ReducaoInicial) + 20, nullptr);
}

void TBrioECFDaruma::LeituraMemoriaFiscal(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal, bool Simplificada) {
    // The difference of two dates is a number of days, so a range from the 1st to the 31st waits
    // up to 80 seconds.
    LeituraMF(rtl::FormatDateTime("ddmmyy", DataInicial), rtl::FormatDateTime("ddmmyy", DataFinal), Simplificada,
              false, 2 * static_cast<int>(DataFinal - DataInicial) + 20, nullptr);
}

void TBrioECFDaruma::LeituraMemoriaFiscalSerial(int ReducaoInicial, int ReducaoFinal, rtl::TStringList& Linhas,
                                                bool Simplificada) {
    LeituraMF(Zn(ReducaoInicial, 6), Zn(ReducaoFinal, 6), Simplificada, true,
              2 * (ReducaoFinal - ReducaoInicial) + 20, &Linhas);
}

void TBrioECFDaruma::LeituraMemoriaFiscalSerial(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal,
                                                rtl::TStringList& Linhas, bool Simplificada) {
    LeituraMF(rtl::FormatDateTime("ddmmyy", DataInicial), rtl::FormatDateTime("ddmmyy", DataFinal), Simplificada,
              true, 2 * static_cast<int>(DataFinal - DataInicial) + 20, &Linhas);
}

void TBrioECFDaruma::LeituraMFDSerial(int COOInicial, int COOFinal, rtl::TStringList& Linhas,
                                      TBrioECFTipoDocumentoSet Documentos) {
    fsEsperaFFCR = true;
    // "12" goes with a range of document numbers and "11", in the overload below, with a range of
    // dates. Five seconds are allowed per document: 100 to 200 gives 520.
    const std::string r = EnviaComando(std::string(1, FS) + "R\xc9" "024" + Zn(COOInicial, 6) + Zn(COOFinal, 6) +
                                           "12" + MascaraDocumentos(Documentos),
                                       5 * (COOFinal - COOInicial) + 20);
    Linhas.Clear();
    Linhas.SetText(RemoveComandosImpressao(r));
}

void TBrioECFDaruma::LeituraMFDSerial(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal, rtl::TStringList& Linhas,
                                      TBrioECFTipoDocumentoSet Documentos) {
    fsEsperaFFCR = true;
    // A day may hold many documents, so 30 seconds are allowed for each.
    const std::string r = EnviaComando(std::string(1, FS) + "R\xc9" "024" + rtl::FormatDateTime("ddmmyy", DataInicial) +
                                           rtl::FormatDateTime("ddmmyy", DataFinal) + "11" +
                                           MascaraDocumentos(Documentos),
                                       30 * static_cast<int>(DataFinal - DataInicial) + 20);
    Linhas.Clear();
    Linhas.SetText(RemoveComandosImpressao(r));
}

// ---- More tables ---------------------------------------------------------------------------------

void TBrioECFDaruma::LerTotaisAliquota() {
    // The list is rebuilt first, so earlier totals are not mixed with new ones and the order is
    // that of the printer.
    CarregaAliquotas();
    if (fpMFD) {
        const std::string r = RetornaInfoECF("3");
        // Total k of the list is read from the k-th field of 13 characters;
        // LerTotaisTotalizadoresNaoTributados reads the same register further on.
        for (int k = 0; k < fpAliquotas->Count(); ++k) (*fpAliquotas)[k]->Total = Centavos(Sub(r, 13 * k + 1, 13));
    } else if (FS345Novo()) {
        const std::string t = LeEsc("\xf0");
        // The rates' totals begin after 91 characters. The min keeps substr from throwing on an
        // empty or short reply.
        const std::string r = t.substr(std::min<size_t>(91, t.size()));
        for (int k = 0; k < fpAliquotas->Count(); ++k) (*fpAliquotas)[k]->Total = Centavos(Sub(r, 14 * k + 1, 14));
    }
}

TBrioECFAliquota* TBrioECFDaruma::AchaICMSAliquota(std::string& AliquotaICMS) {
    // Behind the "T" the text is brought to the form of the indexes made by CarregaAliquotas: "T3"
    // becomes "T03", and "TA" becomes "TTA".
    if (!AliquotaICMS.empty() && (AliquotaICMS[0] == 'T' || AliquotaICMS[0] == 't')) {
        if (AliquotaICMS.size() > 1 && std::isalpha(static_cast<unsigned char>(AliquotaICMS[1])))
            AliquotaICMS = "T" + AliquotaICMS.substr(0, 2);
        else
            AliquotaICMS = "T" + rtl::PadLeft(Faixa(AliquotaICMS, 2, 3), 2, '0');
    }
    // The text is passed by reference, so the base class may change it; the special codes below
    // are therefore tested after the call.
    TBrioECFAliquota* a = TBrioECFClass::AchaICMSAliquota(AliquotaICMS);
    const char c = AliquotaICMS.empty() ? ' ' : AliquotaICMS[0];
    if (!fpMFD) {
        // The older printers know one total per kind, written in two characters: "F1" and "F2"
        // both become "F ".
        if (c == 'F' || c == 'I' || c == 'N') AliquotaICMS = std::string(1, c) + " ";
    } else {
        static const char* const kCodigos[] = {"F1", "F2", "I1", "I2", "N1", "N2",
                                               "FS1", "FS2", "IS1", "IS2", "NS1", "NS2"};
        // The codes follow the 16 programmable slots: "F1" becomes "17" and "NS2" becomes "28".
        // The order of the table fixes the numbers, so entries must not be moved.
        for (int i = 0; i < 12; ++i)
            if (AliquotaICMS == kCodigos[i]) {
                AliquotaICMS = std::to_string(17 + i);
                break;
            }
    }
    return a;
}

void TBrioECFDaruma::CarregaTotalizadoresNaoTributados() {
    if (!fpMFD) {
        TBrioECFClass::CarregaTotalizadoresNaoTributados();
        return;
    }
    fpTotalizadoresNaoTributados = std::make_unique<TBrioECFTotalizadoresNaoTributados>();
    // The order is that of the fields in register 3. LerTotaisTotalizadoresNaoTributados goes by
    // position alone, so moving an entry would give it the total of another.
    for (const char* i : {"F1", "F2", "I1", "I2", "N1", "N2", "FS1", "FS2", "IS1", "IS2", "NS1", "NS2"}) {
        TBrioECFTotalizadorNaoTributado* t = fpTotalizadoresNaoTributados->New();
        t->Indice = i;
        t->SetTipo(std::string(i).size() == 3 ? 'S' : 'T');
    }
}

void TBrioECFDaruma::LerTotaisTotalizadoresNaoTributados() {
    if (!fpMFD) {
        TBrioECFClass::LerTotaisTotalizadoresNaoTributados();
        return;
    }
    TBrioECFTotalizadoresNaoTributados& lista = TotalizadoresNaoTributados();
    const std::string r = RetornaInfoECF("3");
    // The first 208 characters belong to the 16 rates of 13 characters each. "I1", with k = 2, is
    // read from 235 to 247.
    for (int k = 0; k < lista.Count(); ++k) lista[k]->Total = Centavos(Faixa(r, 209 + 13 * k, 221 + 13 * k));
}

// Both tables come from one reading, so this load also replaces the payment forms and the linked
// receipts; pointers to entries of any of them become invalid.
void TBrioECFDaruma::CarregaComprovantesNaoFiscais() { CarregaFormasPagamento(); }

void TBrioECFDaruma::LerTotaisFormaPagamento() {
    // Taking the list first makes sure that it exists. The tape printers need one command per
    // form, the others give all totals in one reply.
    TBrioECFFormasPagamento& fpg = FormasPagamento();
    if (fpMFD) {
        for (int k = 1; k <= fpg.Count(); ++k)
            fpg[k - 1]->Total = Centavos(Faixa(EnviaComando(std::string(1, FS) + "R\xc9" "009" + Zn(k, 2)), 6, 18));
    } else if (FS2000()) {
        const std::string r = LeEsc("\xed");
        // The totals start at byte 163; a shorter reply leaves an empty block, and the fields are
        // then cut from nothing.
        const std::string b = r.size() > 162 ? r.substr(162) : std::string();
        for (int k = 0; k < fpg.Count(); ++k) fpg[k]->Total = Centavos(Sub(b, 14 * k + 1, 14));
    } else if (FS345Novo()) {
        const std::string b = Faixa(GetRet244(), 50, 273);
        for (int k = 0; k < fpg.Count(); ++k) fpg[k]->Total = Centavos(Sub(b, 14 * k + 1, 14));
    }
    // The receipts' totals are read in the same go, which is why the two public methods are
    // interchangeable.
    LerTotaisCNF();
}

// One reading refreshes both the payment-form and the non-fiscal receipt totals.
void TBrioECFDaruma::LerTotaisComprovanteNaoFiscal() { LerTotaisFormaPagamento(); }

void TBrioECFDaruma::LerTotaisCNF() {
    TBrioECFComprovantesNaoFiscais& cnf = ComprovantesNaoFiscais();
    if (fpMFD) {
        for (int k = 1; k <= cnf.Count(); ++k)
            cnf[k - 1]->Total = Centavos(Faixa(EnviaComando(std::string(1, FS) + "R\xc9" "010" + Zn(k, 2)), 6, 18));
        for (int k = 1; k <= cnf.Count(); ++k)
            cnf[k - 1]->Contador = static_cast<int32_t>(
                NumeroDef(Faixa(EnviaComando(std::string(1, FS) + "R\xc9" "011" + Zn(k, 2)), 6, 9), 0));
    } else if (FS345Novo()) {
        // On these printers amounts and counters come from the kept reply, so nothing is sent if
        // it is still held.
        const std::string r = GetRet244();
        // An entry has 18 characters: 14 for the amount in cents and 4 for the counter.
        auto le = [&](TBrioECFComprovanteNaoFiscal& c, const std::string& e) {
            c.Total = Centavos(Sub(e, 1, 14));
            c.Contador = static_cast<int32_t>(NumeroDef(Sub(e, 15, 4), 0));
        };
        // Ordinary and linked receipts lie in separate blocks, and the flag keeps each list to its
        // own block.
        for (int k = 0; k < cnf.Count(); ++k)
            if (!cnf[k]->PermiteVinculado) le(*cnf[k], Sub(Faixa(r, 288, 511), 18 * k + 1, 18));
        TBrioECFComprovantesNaoFiscais& vinc = ComprovantesNaoFiscaisVinculado();
        for (int k = 0; k < vinc.Count(); ++k)
            if (vinc[k]->PermiteVinculado) le(*vinc[k], Sub(Faixa(r, 618, 841), 18 * k + 1, 18));
    }
}

double TBrioECFDaruma::TotalNaoFiscal() {
    LerTotaisComprovanteNaoFiscal();
    double soma = 0;
    TBrioECFComprovantesNaoFiscais& cnf = ComprovantesNaoFiscais();
    // Ordinary receipts are taken from one list and linked ones from the other, so a receipt found
    // in both is not counted twice. Each total is rounded before it is added, which keeps the sum
    // exact to the cent.
    for (int k = 0; k < cnf.Count(); ++k)
        if (!cnf[k]->PermiteVinculado) soma += rtl::RoundTo(cnf[k]->Total, -2);
    TBrioECFComprovantesNaoFiscais& vinc = ComprovantesNaoFiscaisVinculado();
    for (int k = 0; k < vinc.Count(); ++k)
        if (vinc[k]->PermiteVinculado) soma += rtl::RoundTo(vinc[k]->Total, -2);
    return rtl::RoundTo(soma, -2);
}

// ---- Non-fiscal documents and reports -----------------------------------------------------------

int TBrioECFDaruma::VerificaIndiceBMP(int Indice, const std::string& Texto) {
    // Indexes above 5 are refused; a negative one passes but has no effect, since callers test for
    // values above zero.
    if (Indice > 5) throw EBrioECFErro("Indice do bitmap deve ser um valor entre 1 e 5, ou 0 para nenhum.");
    // A text with a bar code tag is printed without the bitmap.
    if (Indice > 0 && PossuiTagCodBarra(Texto)) return 0;
    return Indice;
}

void TBrioECFDaruma::AbreNaoFiscal(const std::string& CPF_CNPJ, const std::string& Nome, const std::string& Endereco) {
    // On the other printers nothing is sent here; the document begins with its first item.
    fsSubTotal = 0;
    if (fpMFD)
        EnviaComando(std::string(1, FS) + "F\xdb" + rtl::Trim(Ansi(CPF_CNPJ)) + FF + rtl::Trim(Ansi(Nome)) + FF +
                     rtl::Trim(Ansi(Endereco)) + FF);
}

void TBrioECFDaruma::RegistraItemNaoFiscal(const std::string& CodCNF, double Valor, const std::string& Obs) {
    if (fpMFD) {
        // The amount has 11 digits and a field of 12 zeros follows. The remark is not sent on tape
        // printers.
        EnviaComando(std::string(1, FS) + "F\xdc" + CodCNF + Zn(rtl::Round(Valor * 100), 11) + std::string(12, '0'));
    } else {
        const std::string obs = Ansi(Obs);
        EnviaComando(std::string(1, ESC) + "\xd9" + CodCNF + std::string(13, '0') + Valor12(Valor) +
                     obs.substr(0, std::min<size_t>(40, obs.size())) + FF);
    }
}

void TBrioECFDaruma::SubtotalizaNaoFiscal(double DescontoAcrescimo, const std::string&) {
    if (fpMFD)
        EnviaComando(std::string(1, FS) + "F\xdf" + (DescontoAcrescimo > 0 ? "3" : "1") +
                     Valor12(std::fabs(DescontoAcrescimo)));
}

void TBrioECFDaruma::EfetuaPagamentoNaoFiscal(const std::string& CodFormaPagto, double Valor,
                                              const std::string& Observacao, bool ImprimeVinculado) {
    if (!fpMFD) {
        // These printers use the coupon's payment command, which sets fsEmPagamento;
        // FechaNaoFiscal takes the flag back.
        EfetuaPagamento(CodFormaPagto, Valor, Observacao, ImprimeVinculado);
        return;
    }
    const std::string obs = Ansi(Observacao);
    EnviaComando(std::string(1, FS) + "F\xe1" + CodFormaPagto + Valor12(Valor) +
                 obs.substr(0, std::min<size_t>(84, obs.size())) + FF);
}

void TBrioECFDaruma::FechaNaoFiscal(const std::string& Observacao, int IndiceBMP) {
    if (fpMFD) {
        const int bmp = VerificaIndiceBMP(IndiceBMP, Observacao);
        std::string texto = rtl::StringReplace(Ansi(Observacao), "\n", "\r\n", true);
        // Cut before the bitmap prefix is put in front, so the prefix does not use up text and
        // cannot be cut off.
        texto = texto.substr(0, std::min<size_t>(619, texto.size()));
        if (bmp > 0) texto = std::string(1, ESC) + "B" + Zn(bmp, 1) + texto;
        EnviaComando(std::string(1, FS) + "F\xe2" + texto + FF);
    }
    fsEmPagamento = false;
}

void TBrioECFDaruma::CancelaNaoFiscal() {
    // The older printers have no separate cancellation for this document and use the coupon's.
    if (fpMFD)
        EnviaComando(std::string(1, FS) + "F\xe5");
    else
        CancelaCupom();
}

void TBrioECFDaruma::CancelaItemNaoFiscal(int AItem) { EnviaComando(std::string(1, FS) + "F\xdd" + Zn(AItem, 3)); }

void TBrioECFDaruma::NaoFiscalCompleto(const std::string& CodCNF, double Valor, const std::string& CodFormaPagto,
                                       const std::string& Obs, int IndiceBMP) {
    // Checked before anything is opened, so a wrong index leaves no document behind.
    const int bmp = VerificaIndiceBMP(IndiceBMP, Obs);
    TBrioECFComponenteBase* dono = Owner();
    // The steps go through the component rather than straight to this driver's methods, so
    // whatever it does around each of them takes place as if the program had called them one by
    // one.
    dono->AbreNaoFiscal({}, {}, {});
    try {
        dono->RegistraItemNaoFiscal(CodCNF, Valor, {});
        // A failed subtotal or payment does not stop the document; whether it can be closed is
        // left to the printer at the next step.
        try {
            dono->SubtotalizaNaoFiscal(0, {});
            dono->EfetuaPagamentoNaoFiscal(CodFormaPagto, Valor, {}, false);
        } catch (const std::exception&) {
        }
        dono->FechaNaoFiscal(Obs, bmp);
    } catch (...) {
        // The open document is cancelled, and a failure in that is swallowed so that the caller
        // receives the first error, the one that explains the problem.
        try {
            dono->CancelaNaoFiscal();
        } catch (...) {
        }
        throw;
    }
}

void TBrioECFDaruma::SangriaSuprimento(bool EhSangria, double Valor, const std::string& Obs,
                                       const std::string& DescricaoCNF, const std::string& DescricaoFPG,
                                       int IndiceBMP) {
    const int bmp = VerificaIndiceBMP(IndiceBMP, Obs);
    // Without tape there is no single command for it, and the base class carries out the steps.
    if (!fpMFD) {
        if (EhSangria)
            TBrioECFClass::Sangria(Valor, Obs, DescricaoCNF, DescricaoFPG, bmp);
        else
            TBrioECFClass::Suprimento(Valor, Obs, DescricaoCNF, DescricaoFPG, bmp);
        return;
    }
    // The prefix is part of the 619 characters here, so a long remark loses its end and the bitmap
    // code stays whole.
    std::string texto = (bmp > 0 ? std::string(1, ESC) + "B" + std::to_string(bmp) : std::string()) + Ansi(Obs);
    texto = texto.substr(0, std::min<size_t>(619, texto.size()));
    EnviaComando(std::string(1, FS) + (EhSangria ? "F\xe3" : "F\xec") + Zn(rtl::Round(Valor * 100), 11) + texto + FF);
}

void TBrioECFDaruma::Sangria(double Valor, const std::string& Obs, const std::string& DescricaoCNF,
                             const std::string& DescricaoFPG, int IndiceBMP) {
    SangriaSuprimento(true, Valor, Obs, DescricaoCNF, DescricaoFPG, IndiceBMP);
}

void TBrioECFDaruma::Suprimento(double Valor, const std::string& Obs, const std::string& DescricaoCNF,
                                const std::string& DescricaoFPG, int IndiceBMP) {
    SangriaSuprimento(false, Valor, Obs, DescricaoCNF, DescricaoFPG, IndiceBMP);
}

void TBrioECFDaruma::AbreRelatorioGerencial(int Indice) {
    fsAguardaImpressao = true;
    if (fpMFD) {
        // An index of 0 or less opens report 01 without looking it up.
        if (Indice <= 0) {
            EnviaComando(std::string(1, FS) + "F\xe6" "01", 5);
        } else {
            if (!AchaRGIndice(Zn(Indice, 2))) {
                // No printing command follows, so the flag is taken back before the error; left
                // set, it would apply to whatever command came next.
                fsAguardaImpressao = false;
                throw EBrioECFErro("Relatório Gerencial: " + Zn(Indice, 2) + " não foi cadastrado.");
            }
            EnviaComando(std::string(1, FS) + "F\xe6" + Zn(Indice, 2), 5);
        }
        // Remembered so that LinhaRelatorioGerencial can pick its command without asking the
        // printer.
        fsTipoRel = 'G';
    } else {
        EnviaComando(std::string(1, ESC) + (FS2000() ? "\xd6" : "\xd3"), 30);
    }
}

void TBrioECFDaruma::LinhaRelatorioGerencial(const std::string& Linha, int IndiceBMP) {
    // The text is broken to the paper width first; the splitting below counts on lines no longer
    // than fpColunas.
    const std::string texto = TBrioECF::AjustaLinhas(Ansi(Linha), fpColunas);
    if (!fpMFD) {
        const std::string cmd = std::string(1, ESC) + (FS2000() ? "\xd7" : "\xd5");
        size_t ini = 0;
        // One command per line. The LF is taken off and added again, so a last line without one is
        // sent the same way and blank lines are kept.
        while (ini < texto.size()) {
            size_t lf = texto.find('\n', ini);
            if (lf == std::string::npos) lf = texto.size();
            EnviaComando(cmd + texto.substr(ini, lf - ini) + "\n");
            ini = lf + 1;
        }
        return;
    }
    const int bmp = VerificaIndiceBMP(IndiceBMP, texto);
    // The kind is unknown when the report was opened before this activation. Register 56 then
    // tells, and without a known answer the management report command is used.
    if (fsTipoRel != 'G' && fsTipoRel != 'V') {
        const std::string r = RetornaInfoECF("56");
        fsTipoRel = r == "4" ? 'G' : r == "3" ? 'V' : ' ';
    }
    size_t pos = 0;
    while (pos < texto.size()) {
        const std::string resto = texto.substr(pos);
        size_t tam = resto.size();
        // A command carries at most 619 characters of text. A last LF at offset 600 gives a chunk
        // of 601; with no LF within reach one line of fpColunas is sent.
        if (tam > 619) {
            const size_t lf = resto.substr(0, 619).rfind('\n');
            // The chunk ends with the last LF within the first 619 characters, that LF included.
            tam = lf != std::string::npos ? lf + 1 : static_cast<size_t>(fpColunas);
        }
        std::string pedaco = resto.substr(0, tam);
        // One second of time-out for every four lines: 16 lines give 4. The division drops the
        // rest, so up to three lines give 0.
        const int espera = static_cast<int>(std::count(pedaco.begin(), pedaco.end(), '\n')) / 4;
        // A chunk of exactly one full line is already ended by the paper's edge. The LF that
        // follows it is skipped, as it would print a blank line.
        const bool pulaLF = static_cast<int>(tam) == fpColunas && (pedaco.empty() || pedaco.back() != '\n') &&
                            tam < resto.size() && resto[tam] == '\n';
        // Added after the length was fixed: pos moves on by tam, so the prefix must not count. It
        // is repeated in each chunk.
        if (bmp > 0) pedaco = std::string(1, ESC) + "B" + Zn(bmp, 1) + pedaco;
        // The end of printing is awaited for chunks of 16 lines or more.
        fsAguardaImpressao = espera > 3;
        EnviaComando(std::string(1, FS) + (fsTipoRel == 'V' ? "F\xd5" : "F\xe7") + pedaco + FF, espera);
        pos += tam + (pulaLF ? 1 : 0);
    }
}

void TBrioECFDaruma::LinhaCupomVinculado(const std::string& Linha) { LinhaRelatorioGerencial(Linha, 0); }

TBrioECFComprovanteNaoFiscal* TBrioECFDaruma::AchaCNFVincIndice(const std::string& Indice) {
    // The pointer returned by these two searches belongs to the list and is valid until the tables
    // are loaded again.
    TBrioECFComprovantesNaoFiscais& v = ComprovantesNaoFiscaisVinculado();
    for (int i = 0; i < v.Count(); ++i)
        if (v[i]->Indice == Indice) return v[i];
    return nullptr;
}

TBrioECFComprovanteNaoFiscal* TBrioECFDaruma::AchaCNFVincDescricao(const std::string& Descricao) {
    TBrioECFComprovantesNaoFiscais& v = ComprovantesNaoFiscaisVinculado();
    // Blanks at the ends and letter case are ignored, because descriptions are padded before they
    // are sent to the printer.
    const std::string procura = rtl::UpperCase(rtl::Trim(Descricao));
    for (int i = 0; i < v.Count(); ++i)
        if (rtl::UpperCase(rtl::Trim(v[i]->Descricao)) == procura) return v[i];
    return nullptr;
}

void TBrioECFDaruma::AbreCupomVinculado(const std::string& COO, const std::string& CodFormaPagto,
                                        const std::string& CodComprovanteNaoFiscal, double Valor) {
    // Six digits: "123" becomes "000123", and a longer text keeps its first six.
    const std::string coo = rtl::PadLeft(rtl::Trim(COO), 6, '0').substr(0, 6);
    const std::string valor = Valor12(Valor);
    fsAguardaImpressao = true;
    if (fpMFD) {
        std::string fpg = rtl::Trim(CodFormaPagto);
        // A form given by letter, as the older models name them, is turned into the number used
        // here: "A" gives "01" and "C" gives "03".
        if (!fpg.empty() && std::all_of(fpg.begin(), fpg.end(), [](unsigned char c) { return std::isalpha(c); }))
            fpg = Zn(std::toupper(static_cast<unsigned char>(fpg[0])) - 64, 2);
        TBrioECFConsumidor& c = *fpConsumidor;
        EnviaComando(std::string(1, FS) + "F\xd4" + fpg + "01" + coo + valor + Ansi(c.Documento()).substr(0, 20) + FF +
                     Ansi(c.Nome()).substr(0, 30) + FF + Ansi(c.Endereco()).substr(0, 79) + FF);
        c.SetEnviado(true);
        fsTipoRel = 'V';
    } else if (!FS2000()) {
        // The searches below may have to load the tables, which sends commands that print nothing;
        // the flag is lowered for them and raised again before the opening command.
        fsAguardaImpressao = false;
        TBrioECFFormaPagamento* fpg = AchaFPGIndice(CodFormaPagto);
        if (!fpg) throw EBrioECFErro("Forma de Pagamento: " + CodFormaPagto + " não foi cadastrada.");
        TBrioECFComprovanteNaoFiscal* cnf = nullptr;
        // A receipt named by the caller must exist under that index. Otherwise the one with the
        // payment form's description is used, which ProgramaFormaPagamento creates along with the
        // form.
        if (!CodComprovanteNaoFiscal.empty()) {
            cnf = AchaCNFVincIndice(CodComprovanteNaoFiscal);
            if (!cnf)
                throw EBrioECFErro("Comprovante NÃO Fiscal Vinculado: " + CodComprovanteNaoFiscal + " não cadastrado.");
        } else {
            cnf = AchaCNFVincDescricao(fpg->Descricao);
            if (!cnf)
                throw EBrioECFErro("Não existe nenhum Comprovante NÃO Fiscal Vinculado com a Descrição: " +
                                   fpg->Descricao);
        }
        fsAguardaImpressao = true;
        // The receipt's index goes before that of the payment form, both as letters.
        EnviaComando(std::string(1, ESC) + "\xdb" + cnf->Indice + fpg->Indice + coo + valor, 8);
    } else {
        EnviaComando(std::string(1, ESC) + "\xd5" + CodFormaPagto + coo + valor, 8);
    }
}

void TBrioECFDaruma::SegundaViaVinculado() { EnviaComando(std::string(1, FS) + "F\xd8"); }
void TBrioECFDaruma::ReimpressaoVinculado() { EnviaComando(std::string(1, FS) + "F\xd9"); }

void TBrioECFDaruma::FechaRelatorio() {
    // The printer is asked what is open, and a closing command is sent if there is something to
    // close. The method can therefore be called at any time, as CancelaCupom does at its end.
    if (fpMFD) {
        const std::string r = rtl::Trim(RetornaInfoECF("56"));
        if (r == "2")
            EnviaComando(std::string(1, FS) + "F\xe2", 8);
        else if (r == "3")
            EnviaComando(std::string(1, FS) + "F\xd6", 8);
        else if (r == "4")
            EnviaComando(std::string(1, FS) + "F\xe8", 8);
        // Forgotten even if nothing was open, so the next report line asks again.
        fsTipoRel = ' ';
    } else if (FS2000()) {
        const std::string c = Sub(EnviaComando(std::string(1, ESC) + "\xeb"), 7, 1);
        // The same digits that Estado reads as a report in progress.
        if (c == "2" || c == "3" || c == "4" || c == "5") {
            fsAguardaImpressao = true;
            EnviaComando(std::string(1, ESC) + "\xd8", 8);
        }
    } else {
        const std::string c = Sub(EnviaComando(std::string(1, ESC) + "\xef"), 8, 1);
        // "0" and "3" are what Estado takes for a report; "1" is a sale, which must not be ended
        // from here.
        if (c == "0" || c == "3") {
            fsAguardaImpressao = true;
            EnviaComando(std::string(1, ESC) + "\xd4", 8);
        }
    }
}

void TBrioECFDaruma::ImprimeCheque(const std::string& Banco, double Valor, const std::string& Favorecido,
                                   const std::string& Cidade, rtl::TDateTime Data, const std::string& Observacao) {
    bool continuar = true;
    NotificaChequeEstado(chqIdle, continuar);
    // The bank goes with three digits: "1" becomes "001", and a text that is no number becomes
    // "000".
    const std::string banco = Zn(NumeroDef(Banco, 0), 3);
    auto corta = [](const std::string& s, size_t n) {
        const std::string t = rtl::Trim(Ansi(s));
        return t.substr(0, std::min(n, t.size()));
    };
    const std::string fav = corta(Favorecido, 65), cid = corta(Cidade, 25), obs = corta(Observacao, 80);
    // Bank, city, date and payee are sent first, one command each; the amount, sent last, starts
    // the printing. Until then the cheque can be given up.
    EnviaComando(std::string(1, ESC) + "\xbe" "20");
    EnviaComando(std::string(1, ESC) + "b" + banco);
    EnviaComando(std::string(1, ESC) + "c" + cid + FF);
    EnviaComando(std::string(1, ESC) + "d" + rtl::FormatDateTime("ddmmyyyy", Data));
    EnviaComando(std::string(1, ESC) + "f" + fav + FF);
    // Raised before the operator is asked to insert the cheque, and lowered again if he declines,
    // so the cancelling command goes out without the wait.
    fsAguardaImpressao = true;
    NotificaChequeEstado(chqPosicione, continuar);
    // NotificaChequeEstado receives the variable by reference, so the program can stop the cheque
    // here. The answers given at the printing and removal stages are not looked at.
    if (!continuar) {
        fsAguardaImpressao = false;
        CancelaImpressaoCheque();
        return;
    }
    NotificaChequeEstado(chqImprimindo, continuar);
    EnviaComando(std::string(1, ESC) + "v" + Valor12(std::fabs(Valor)));
    NotificaChequeEstado(chqRetire, continuar);
    // The remark needs a second pass of the paper and its own consent. Refusing it leaves the
    // cheque itself printed.
    if (!obs.empty()) {
        fsAguardaImpressao = true;
        NotificaChequeEstado(chqAutenticacao, continuar);
        if (continuar) {
            EnviaComando(std::string(1, ESC) + "t" + obs + FF);
        } else {
            fsAguardaImpressao = false;
            CancelaImpressaoCheque();
        }
    }
}

void TBrioECFDaruma::CancelaImpressaoCheque() { EnviaComando(std::string(1, ESC) + "mE"); }

void TBrioECFDaruma::CarregaRelatoriosGerenciais() {
    // The base version prepares the list. The refusals below are thrown inside the try, so the
    // empty list is dropped again and does not pass for a table without reports.
    TBrioECFClass::CarregaRelatoriosGerenciais();
    try {
        if (FS2000()) throw EBrioECFErro("ProgramaRelatorioGerencial ainda não implemenado na FS2000");
        if (!fpMFD) throw EBrioECFErro("ECF FS345 não suporta RelatorioGerencial");
        const std::string d = RetornaInfoECF("128"), n = RetornaInfoECF("44");
        for (int i = 1; i <= 20; ++i) {
            const std::string e = Sub(d, (i - 1) * 15 + 1, 15);
            if (EntradaVazia(e)) continue;
            TBrioECFRelatorioGerencial* rg = fpRelatoriosGerenciais->New();
            rg->Indice = Zn(i, 2);
            rg->Descricao = rtl::Trim(e);
            // Register 44 has four digits per slot, found by the slot number, so empty slots do
            // not shift the counters.
            rg->Contador = static_cast<int32_t>(NumeroDef(Sub(n, (i - 1) * 4 + 1, 4), 0));
        }
    } catch (...) {
        fpRelatoriosGerenciais.reset();
        throw;
    }
}

// The counters arrive with the descriptions, so refreshing them means loading the list anew;
// pointers to its entries become invalid.
void TBrioECFDaruma::LerTotaisRelatoriosGerenciais() { CarregaRelatoriosGerenciais(); }

// ---- Data of the last Z reduction -----------------------------------------------------------------

std::string TBrioECFDaruma::DadosUltimaReducaoZ() {
    if (!fpMFD) return {};
    PreencheIdentificacaoDadosRZ();
    // The lists are taken before the large register is read. They supply indexes and descriptions,
    // while the figures of the reduction come from register 140 and replace the current ones.
    TBrioECFAliquotas& aliquotas = Aliquotas();
    TBrioECFComprovantesNaoFiscais& cnfs = ComprovantesNaoFiscais();
    TBrioECFRelatoriosGerenciais& rgs = RelatoriosGerenciais();
    TBrioECFDadosRZ& rz = *fpDadosReducaoZClass;
    rz.DataHoraEmissao = DataHoraUltimaReducaoZ();
    const std::string r = RetornaInfoECF("140");
    auto valor = [&](int ini, int fim) { return Centavos(Faixa(r, ini, fim)); };
    auto conta = [&](int ini, int fim) { return static_cast<int32_t>(NumeroDef(Faixa(r, ini, fim), 0)); };
    rtl::TDateTime data = 0;
    // The date is ddmmyy with years from 2000. When it is not valid, as with an empty register,
    // the movement date is left alone.
    if (rtl::TryEncodeDate(2000 + conta(7, 8), conta(3, 4), conta(1, 2), data)) rz.SetDataDoMovimento(data);
    rz.ValorGrandeTotal = valor(9, 26);
    // Gross sales are the grand total less the 18 digits that follow it.
    rz.ValorVendaBruta = rtl::RoundTo(rz.ValorGrandeTotal - valor(27, 44), -2);
    rz.DescontoICMS = valor(45, 58);
    rz.DescontoISSQN = valor(59, 72);
    rz.CancelamentoICMS = valor(73, 86);
    rz.CancelamentoISSQN = valor(87, 100);
    rz.AcrescimoICMS = valor(101, 114);
    rz.AcrescimoISSQN = valor(115, 128);
    for (int k = 0; k < aliquotas.Count() && k < 16; ++k) {
        auto a = std::make_unique<TBrioECFAliquota>();
        // A copy is made because the report owns its entries, and the driver's list must keep its
        // own totals. The loop stops at the 16 fields present: k = 1 is read from 143 to 156.
        a->Assign(*aliquotas[k]);
        a->Total = valor(129 + 14 * k, 142 + 14 * k);
        rz.AdicionaAliquota(std::move(a));
    }
    // Each kind has two totals side by side, reported as one: par(353) adds 353 to 366 and 367 to
    // 380, and the next pair starts at 381.
    auto par = [&](int ini) { return rtl::RoundTo(valor(ini, ini + 13) + valor(ini + 14, ini + 27), -2); };
    rz.SubstituicaoTributariaICMS = par(353);
    rz.IsentoICMS = par(381);
    rz.NaoTributadoICMS = par(409);
    rz.SubstituicaoTributariaISSQN = par(437);
    rz.IsentoISSQN = par(465);
    rz.NaoTributadoISSQN = par(493);
    rz.DescontoOPNF = valor(801, 814);
    rz.CancelamentoOPNF = valor(815, 828);
    rz.AcrescimoOPNF = valor(829, 842);
    rz.CRO = conta(923, 926);
    rz.CRZ = conta(927, 930);
    rz.COO = conta(935, 940);
    rz.GNF = conta(941, 946);
    rz.CCF = conta(947, 952);
    rz.GRG = conta(959, 964);
    rz.CFD = conta(965, 970);
    rz.CFC = conta(985, 988);
    rz.NCN = conta(997, 1000);
    rz.CDC = conta(1001, 1004);
    // The limit of 20 keeps the reads inside their blocks: the last amount ends at 800 and the
    // last counter at 1084, right before the fields of the next group.
    for (int k = 0; k < cnfs.Count() && k < 20; ++k) {
        TBrioECFComprovanteNaoFiscal* c = rz.TotalizadoresNaoFiscais().New();
        c->Assign(*cnfs[k]);
        c->Total = valor(521 + 14 * k, 534 + 14 * k);
        c->Contador = conta(1005 + 4 * k, 1008 + 4 * k);
    }
    for (int k = 0; k < rgs.Count() && k < 20; ++k) {
        TBrioECFRelatorioGerencial* g = rz.RelatorioGerencial().New();
        g->Assign(*rgs[k]);
        g->Contador = conta(1085 + 4 * k, 1088 + 4 * k);
    }
    // Works on the values gathered above, so it must come after the last of them and before the
    // text is put together.
    rz.CalculaValoresVirtuais();
    return rz.MontaDadosReducaoZ();
}

}  // namespace ecf
