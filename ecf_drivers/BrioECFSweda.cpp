/*
 * Drives Sweda fiscal printers over a serial line. Methods build a text command from digits and
 * fixed-width fields; EnviaComando_ECF frames and sends it, reads the reply and throws on an error
 * text. Getters cut their values out of reply pages by position. VersaoSweda has to detect the
 * model first, because layouts, positions and time-outs depend on the generation it stores.
 * Printing methods set fsAguardaImpressao before sending, so that the end of printing is awaited
 * too. fsTotalPago is shared state: -1 while no payment is known, 0 after the subtotal, then the
 * sum paid.
 */
#include "ecf_drivers/BrioECFSweda.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "ecf/BrioECF.h"
#include "ecf/BrioECFErro.h"
#include "ecf/BrioECFTabelas.h"
#include "ecf_drivers/BrioECFCampos.h"
#include "platform/device/BrioDevice.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/Math.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Dialogs.h"

namespace ecf {

using namespace sweda;

namespace {

// Zero or less returns at once, so an interval setting of 0 turns a pause off.
void Dorme(int ms) {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Makes a field of exactly n bytes: longer text loses its end, shorter text gets blanks on the
// right. The commands are read by position, so a field of another length would shift the ones
// after it.
std::string Pad(const std::string& s, size_t n) {
    std::string r = s.substr(0, n);
    r.resize(n, ' ');
    return r;
}

// A number as n digits; a longer one keeps its first digits.
std::string Zeros(int64_t v, int n) { return rtl::IntToStrZero(v, n).substr(0, static_cast<size_t>(n)); }

// Scales and rounds to a whole number, then fills with zeros: 1.5 with scale 1000 and 7 digits
// gives "0001500".
std::string Numero(double v, double escala, int n) { return Zeros(rtl::Round(v * escala), n); }

// "Enviando %s  %dª Via " and the like; the raw text when it does not format.
std::string Formata(const std::string& fmt, const std::string& s, int i) {
    try {
        return rtl::Format(fmt, {s, i});
    } catch (const std::exception&) {
        // The text can come from a setting (fsMsgRelatorio), so a pattern that does not fit must
        // not stop a report halfway.
        return fmt;
    }
}

// One packet of up to 200 ms; empty when nothing came or the read failed.
std::string Pacote(device::TBrioDevice& d) {
    try {
        return d.Serial().RecvPacket(200);
    } catch (const std::exception&) {
        // The loops that call this count an empty packet as one miss, so a read error costs a
        // retry and does not end the wait with an exception.
        return {};
    }
}

}  // namespace

// DTR/DSR is the starting handshake; Linha follows whatever mode the device has later. The 40
// columns are the width to which report lines are cut and coupon messages wrapped.
TBrioECFSweda::TBrioECFSweda(TBrioECFComponenteBase* AOwner) : TBrioECFClass(AOwner) {
    if (fpDevice) fpDevice->SetHandShake(device::TBrioHandShake::hsDTR_DSR);
    fpColunas = 40;
    fpModeloStr = "Sweda";
    fpRFDID = "SW";
}

// Amounts travel in cents without a separator: 12.34 in 12 digits is "000000001234".
std::string TBrioECFSweda::Montante(double Valor, int Digitos) const { return Numero(Valor, 100, Digitos); }

// Switches the line that belongs to the handshake in use, DTR or RTS. In other modes it does
// nothing, so callers need not check the mode.
void TBrioECFSweda::Linha(bool Ligada) {
    if (!fpDevice) return;
    if (fpDevice->HandShake() == device::TBrioHandShake::hsDTR_DSR)
        fpDevice->Serial().SetDTR(Ligada);
    else if (fpDevice->HandShake() == device::TBrioHandShake::hsRTS_CTS)
        fpDevice->Serial().SetRTS(Ligada);
}

// ---- Activation and detection --------------------------------------------------------------

void TBrioECFSweda::Ativar() {
    // Checked before the base class activates, so a wrong port is refused before anything is
    // opened or sent.
    if (!fpDevice || !fpDevice->IsSerialPort())
        throw EBrioECFErro("A impressora: " + ModeloStr() + " requer\nPorta Serial:  (COM1, COM2, COM3, ...)");
    TBrioECFClass::Ativar();
    try {
        // Whatever was learned from the printer is dropped, as another model may be connected by
        // now. The blank model letter and swdNenhum mean "not read yet" and make the next calls
        // ask again.
        fsNumVersao.clear();
        fsNumECF.clear();
        fsNumCRO.clear();
        fsSubModeloECF.clear();
        fsModeloSweda = ' ';
        fpModeloStr = "Sweda";
        fsVersaoSweda = swdNenhum;
        fsArredonda = false;
        fsEsperaMinima = 0;
        fpDevice->Serial().Purge();
        // Detection gets a second try. That works because VersaoSweda does not keep a failed
        // result.
        if (VersaoSweda() == swdNenhum) VersaoSweda();
        if (fsVersaoSweda == swdNenhum)
            throw EBrioECFNaoInicializado("Erro inicializando a impressora " + ModeloStr());
    } catch (...) {
        // Undoes the activation before the exception goes on, so a printer that was not recognised
        // does not leave the driver active.
        Desativar();
        throw;
    }
}

// Asks two things and keeps both: the model letter, position 125 of page "271", and the version,
// positions 28 to 30 of page "27G". Positions count from 1 and include both ends, here and in the
// rest of the driver.
std::string TBrioECFSweda::NumVersao() {
    if (fsModeloSweda == ' ') {
        const std::string r = EnviaComando("271");
        // Position 7 repeats the page letter of the query. Testing it keeps the reply to another
        // query from being taken for this page.
        if (r.rfind(".+C", 0) == 0 && Car(r, 7) == '1') fsModeloSweda = Car(r, 125);
    }
    if (fsNumVersao.empty()) {
        const std::string r = EnviaComando("27G");
        // A printer that does not answer with page G is given version "0.3", which DetectaGeracao
        // then gets like a real one.
        fsNumVersao = r.rfind(".+C", 0) == 0 && Car(r, 7) == 'G' ? Trecho(r, 28, 30) : std::string("0.3");
    }
    return fsNumVersao;
}

// Returns the stored generation, or detects it from the model letter and the version. A successful
// detection also sets the model name, the rounding mode and the MFD and thermal flags, so calling
// this is what makes those valid.
TBrioECFSwedaVersao TBrioECFSweda::VersaoSweda() {
    if (fsVersaoSweda != swdNenhum) return fsVersaoSweda;
    fpModeloStr = "Sweda";
    fsArredonda = false;
    fpMFD = false;
    fpTermica = false;
    const std::string versao = NumVersao();
    // Nothing is stored on this way out, so the next call tries again, and NumVersao repeats "271"
    // as long as the letter is blank.
    if (versao.empty() || fsModeloSweda == ' ') return swdNenhum;
    fsSubModeloECF = SubModelo(fsModeloSweda);
    fpModeloStr = rtl::Trim("Sweda " + fsSubModeloECF);
    const TSwedaGeracao g = DetectaGeracao(fsModeloSweda, versao);
    if (g.Versao == swdNenhum) return swdNenhum;
    // Stored before the "27H" query below, because sending a command already reads this field.
    fsVersaoSweda = g.Versao;
    fsArredonda = g.Arredonda;
    fpModeloStr += g.Sufixo;
    if (fsVersaoSweda == swdST) {
        fpMFD = true;
        fpTermica = true;
        const std::string r = EnviaComando("27H");
        // For swdST the version on page "27H" replaces the shorter one from "27G", so NumVersao
        // returns the longer text from here on.
        fsNumVersao = r.rfind(".+C", 0) == 0 && Car(r, 7) == 'H' ? Trecho(r, 28, 39) : std::string("0.3");
    }
    return fsVersaoSweda;
}

// ---- Send, read, classify -------------------------------------------------------------------

std::string TBrioECFSweda::EnviaComando_ECF(const std::string& cmd) {
    // Clears the minimum wait on every way out, exceptions included, so a wait set for one command
    // does not delay the next.
    struct ZeraEspera {
        rtl::TDateTime& v;
        ~ZeraEspera() { v = 0; }
    } zera{fsEsperaMinima};

    fpComandoEnviado.clear();
    fpRespostaComando.clear();
    // Old bytes in the buffer would be read as the reply to the new command, so they are dropped
    // before sending. "++" is the exception: it goes out with the bytes received so far left in
    // place.
    const bool purga = cmd != "++";

    // Gives a printing command a minimum wait when its caller has set none. With a time-out of 20
    // s it is 20 / 5 = 4 s; with 120 s the result of 24 is held at 10 s. A wait set by the caller,
    // such as the 30 s of ReducaoZ, is kept.
    if (fsAguardaImpressao && !fpMFD && fsEsperaMinima == 0 && TimeOut() > 5) {
        const int n = std::clamp(TimeOut() / (fsVersaoSweda == swdST ? 10 : 5), 1, 10);
        fsEsperaMinima = rtl::IncSecond(rtl::Now(), n);
    }

    const std::string frame = MontaFrame(cmd);
    fpDevice->Serial().SetDeadlockTimeout(2000);
    // The handshake line is down while the command goes out and up again before the reply is read.
    // VerificaFimImpressao follows the same order.
    Linha(false);
    // Repeats until TransmitirComando reports success; apart from that, an exception is the way
    // out. Setting fpComandoEnviado is what ends the loop.
    while (fpComandoEnviado.empty()) {
        if (purga) fpDevice->Serial().Purge();
        if (TransmitirComando(frame)) fpComandoEnviado = frame;
    }
    Linha(true);

    LeRespostaComando();

    const std::string resposta = LimpaResposta(fpRespostaComando);
    // The sequence of the last positive reply goes in with the new reply. It moves on only when
    // the reply is positive, so a refused command leaves it as it was.
    const TSwedaClassificacao c = ClassificaResposta(resposta, fsModeloSweda, fsOldSeq);
    if (c.Positiva) fsOldSeq = c.Sequencia;
    if (c.PoucoPapel) AvisaPoucoPapel("Papel acabando");
    const std::string erro = c.Mensagem();
    if (!erro.empty()) {
        // The end of paper is left to TrataFimDePapel, and when that returns, the reply goes back
        // to the caller as usual. Other texts are thrown whole: CancelaCupom searches the message
        // for the printer's own words, so they must stay in it.
        if (erro == "FIM DE PAPEL")
            TrataFimDePapel();
        else
            throw EBrioECFSemResposta("Erro retornado pela Impressora: " + ModeloStr() + "\r\n\r\n" + erro);
    } else {
        // The pause follows a command that went through, not one that failed. VendeItem raises it
        // for the time of a sale.
        Dorme(fsIntervaloAposComando);
    }
    return resposta;
}

// Ends the read once the reply is complete.
bool TBrioECFSweda::VerificaFimLeitura(std::string& Retorno, rtl::TDateTime&) {
    const bool completa = RespostaCompleta(Retorno);
    // A reply starting with ".-" is a refusal, so nothing is going to print; without this the
    // driver would wait for the end of a print-out that does not come.
    if (completa && fsAguardaImpressao && LimpaResposta(Retorno).rfind(".-", 0) == 0) fsAguardaImpressao = false;
    return completa;
}

// Makes one check of whether printing has ended and returns false when it is to be asked again. It
// sends its query straight to the device, as EnviaComando would overwrite the reply of the command
// still being processed.
bool TBrioECFSweda::VerificaFimImpressao(rtl::TDateTime& TempoLimite) {
    // No question is sent before the minimum wait is over; printers with MFD skip this wait.
    if (fsEsperaMinima != 0 && rtl::Now() < fsEsperaMinima && !fpMFD) {
        Dorme(100);
        return false;
    }
    if (!EmLinha(1)) {
        Dorme(100);
        return false;
    }
    std::string buffer;
    try {
        fpDevice->Serial().Purge();
        Linha(false);
        // swdA is asked for page "271" and the others for status "23"; the test further down has
        // to match this choice.
        fpDevice->EnviaString(MontaFrame(fsVersaoSweda == swdA ? "271" : "23"));
        Linha(true);
        int falhas = 0;
        // Six empty packets in a row of up to 200 ms, about 1.2 s of silence, give up this check.
        // A packet that arrives starts the count again.
        while (falhas < 6) {
            const std::string pacote = Pacote(*fpDevice);
            if (pacote.empty()) {
                ++falhas;
                continue;
            }
            buffer += pacote;
            falhas = 0;
            // As long as the printer sends something, the deadline moves on, so a slow but living
            // printer does not run into the time-out.
            TempoLimite = rtl::IncSecond(rtl::Now(), TimeOut());
            if (RespostaCompleta(buffer)) break;
        }
    } catch (const std::exception&) {
    }
    const std::string r = LimpaResposta(buffer);
    bool fim = false;
    // An incomplete reply counts as still printing and leads to another check.
    if (RespostaCompleta(buffer)) {
        if (fsVersaoSweda == swdA) {
            // The same field that NumCupom reads on printers without MFD. A number above zero
            // shows that the printer is giving proper pages again.
            const std::string n = rtl::Trim(Trecho(r, 14, 17));
            fim = r.rfind(".+C", 0) == 0 && rtl::StrIsNumber(n) && rtl::StrToIntDef(n, 0) > 0;
        } else {
            // A "6" anywhere in positions 4 to 6 means that the printer is not finished.
            fim = Trecho(r, 4, 6).find('6') == std::string::npos;
        }
    }
    // Late bytes of the polling must not reach the next command as its reply.
    if (fim) LimpaBufferSerial("VerificaFimImpressao");
    return fim;
}

// Reads the line until it is quiet and logs what it throws away. Three misses end it, but a packet
// takes one miss back: miss, miss, data, miss, miss counts 1, 2, 1, 2, 3.
void TBrioECFSweda::LimpaBufferSerial(const std::string& Origem) {
    std::string lido;
    int contador = 0;
    while (contador <= 2) {
        Linha(true);
        Dorme(10);
        const std::string pacote = Pacote(*fpDevice);
        if (pacote.empty()) {
            ++contador;
        } else {
            lido += pacote;
            contador = std::max(0, contador - 1);
        }
    }
    if (!lido.empty()) GravaLog("  Purge " + Origem + ": " + lido, true);
    fpDevice->Serial().Purge();
}

// ---- Status ---------------------------------------------------------------------------------

TSwedaStatus TBrioECFSweda::LeStatus() { return sweda::LeStatus(EnviaComando("28"), fsVersaoSweda); }

TBrioECFEstado TBrioECFSweda::Estado() {
    if (!fpAtivo) {
        fpEstado = estNaoInicializada;
        return fpEstado;
    }
    // Set before the query, so an exception leaves the state unknown and not at its old value.
    fpEstado = estDesconhecido;
    // The sum paid goes in as well, so the methods that change fsTotalPago also influence the
    // state reported here.
    fpEstado = EstadoDoStatus(LeStatus(), fsTotalPago);
    return fpEstado;
}

// Polls until one of the states is reached or the time is up. Running out of time is not an error:
// the caller goes on without notice, so the state afterwards is not guaranteed.
void TBrioECFSweda::AguardaEstado(std::initializer_list<TBrioECFEstado> Estados, int TempoMS) {
    const rtl::TDateTime fim = rtl::IncMilliSecond(rtl::Now(), TempoMS);
    // The clock is read between queries, so one slow query can make the wait longer than TempoMS.
    while (rtl::Now() < fim) {
        try {
            const TBrioECFEstado e = Estado();
            if (std::find(Estados.begin(), Estados.end(), e) != Estados.end()) return;
        } catch (const std::exception&) {
        }
        // A failed query ends up here as well and is tried again like a wrong state.
        GravaLog("   Esperando Estado");
        Dorme(100);
    }
}

// Reads ten digits in the order ddmmyyhhmm; the printer gives no seconds. An impossible date gives
// 0, while an impossible time still returns the date alone.
rtl::TDateTime TBrioECFSweda::DataHora() {
    const TSwedaStatus s = LeStatus();
    if (!s.Valido) return 0;
    const std::string& d = s.DataHora;
    // Text that is not a number becomes -1, which is refused as a day or month in the encoding
    // below.
    auto n = [&](size_t i) { return rtl::StrToIntDef(d.substr(i, 2), -1); };
    rtl::TDateTime data = 0, hora = 0;
    if (!rtl::TryEncodeDate(2000 + n(4), n(2), n(0), data)) return 0;
    if (!rtl::TryEncodeTime(n(6), n(8), 0, 0, hora)) return data;
    return data + hora;
}

bool TBrioECFSweda::HorarioVerao() { return LeStatus().HorarioVerao; }

double TBrioECFSweda::Subtotal() {
    const TSwedaStatus s = LeStatus();
    return s.Valido ? s.Subtotal : 0;
}

double TBrioECFSweda::TotalPago() {
    // Zero counts as known here: after the subtotal nothing is paid yet, and no query is needed. A
    // negative value means unknown and sends the question to the printer.
    if (fsTotalPago >= 0) return fsTotalPago;
    const TSwedaStatus s = LeStatus();
    // Document type 'P' is the one for which a paid sum is worked out. It is the subtotal less
    // what is still owed: 50.00 - 20.00 = 30.00.
    if (s.TipoDocumento != 'P') return 0;
    return std::max(0.0, rtl::RoundTo(s.Subtotal - s.SaldoAPagar, -2));
}

// ---- Readings -------------------------------------------------------------------------------

std::string TBrioECFSweda::Pagina(const std::string& Comando, const char* Prefixo) {
    const std::string r = EnviaComando(Comando);
    return r.rfind(Prefixo, 0) == 0 ? r : std::string();
}

// The field holds cents: "000000012345" is 123.45. A missing page, a blank field and a true zero
// all give 0, so the caller cannot tell them apart.
double TBrioECFSweda::Valor(const std::string& Pag, size_t De, size_t Ate) {
    const std::string d = rtl::Trim(Trecho(Pag, De, Ate));
    if (!rtl::StrIsNumber(d)) return 0;
    return rtl::RoundTo(static_cast<double>(std::stoll(d)) / 100.0, -2);
}

std::string TBrioECFSweda::Contador(const std::string& Comando, size_t De, size_t Ate, int Digitos) {
    std::string v;
    // Up to three tries, 100 ms apart, but just for a blank field; text that is not a number ends
    // the loop as well.
    for (int i = 0; i < 3 && v.empty(); ++i) {
        if (i > 0) Dorme(100);
        v = rtl::Trim(Trecho(Pagina(Comando, ".+C"), De, Ate));
    }
    // A number gets its width again, so "0123" with 6 digits becomes "000123". Other text is
    // returned as it was read.
    return rtl::StrIsNumber(v) ? Zeros(std::stoll(v), Digitos) : v;
}

// Printers with MFD keep the counters on page "27H" with 6 digits; the others have 4 digits on
// page "271", widened so that callers see one format.
std::string TBrioECFSweda::NumCupom() { return fpMFD ? Contador("27H", 73, 78, 6) : Contador("271", 14, 17, 6); }
std::string TBrioECFSweda::NumCCF() { return fpMFD ? Contador("27H", 61, 66, 6) : Contador("271", 121, 124, 6); }
std::string TBrioECFSweda::NumGNF() { return fpMFD ? Contador("27H", 49, 54, 6) : Contador("271", 117, 120, 6); }
// This counter and the next are read on printers with MFD; for the others the empty string says
// that there is none.
std::string TBrioECFSweda::NumGRG() { return fpMFD ? Contador("27H", 55, 60, 6) : std::string(); }
std::string TBrioECFSweda::NumCDC() { return fpMFD ? Contador("27H", 79, 82, 4) : std::string(); }

std::string TBrioECFSweda::NumCRO() {
    // Kept after the first good read until Ativar clears it. An empty result is asked for again at
    // the next call.
    if (fsNumCRO.empty())
        fsNumCRO = VersaoSweda() >= swdB ? Contador("27G", 16, 19, 4) : Contador("279", 116, 119, 4);
    return fsNumCRO;
}

std::string TBrioECFSweda::NumECF() {
    if (fsNumECF.empty()) fsNumECF = Contador("27F", 4, 6, 4);
    return fsNumECF;
}

std::string TBrioECFSweda::NumSerie() {
    // The generations are compared with < and >= in the whole driver, so their enumerators have to
    // stay in order: swdNenhum, swdA, swdB, swdC, swdD, swdST.
    const TBrioECFSwedaVersao v = VersaoSweda();
    if (v == swdST) return rtl::Trim(Trecho(Pagina("27H", ".+C"), 8, 28));
    if (v >= swdB) return rtl::Trim(Trecho(Pagina("273", ".+C"), 13, 21));
    return rtl::Trim(Trecho(Pagina("272", ".+C"), 8, 18));
}

std::string TBrioECFSweda::NumCRZ() {
    const std::string p = Pagina("271", ".+C");
    // Returned as the printer sent it, without the retries and the padding that Contador gives.
    return p.empty() ? std::string() : Trecho(p, 41, 44);
}

std::string TBrioECFSweda::NumCOOInicial() {
    const TBrioECFSwedaVersao v = VersaoSweda();
    // Each layout has its own place for this number: page "271" on swdA, "27G" from swdB to swdD,
    // and "27H" on the remaining one.
    if (v == swdA) return Trecho(Pagina("271", ".+C"), 14, 17);
    if (v >= swdB && v <= swdD) return Trecho(Pagina("27G", ".+C"), 8, 11);
    return Trecho(Pagina("27H", ".+C"), 49, 54);
}

std::string TBrioECFSweda::NumReducoesZRestantes() {
    // Counts down from 3693: with 693 reductions done it gives "3000". A blank counter is taken as
    // 0 and gives the full "3693".
    return Zeros(3693 - rtl::StrToIntDef(rtl::Trim(NumCRZ()), 0), 4);
}

int TBrioECFSweda::NumUltItem() {
    const std::string r = EnviaComando("28");
    // Reads the raw reply to "28" and not the parsed status. Without the ".+0" prefix the answer
    // is 0, the same as for no item.
    return r.rfind(".+0", 0) == 0 ? rtl::StrToIntDef(Trecho(r, 7, 9), 0) : 0;
}

// The six digits are ddmmyy. A date that cannot be encoded falls back to today's date of the
// computer, so the result need not come from the printer.
rtl::TDateTime TBrioECFSweda::DataMovimento() {
    const std::string d = Trecho(Pagina("271", ".+C"), 8, 13);
    rtl::TDateTime data = 0;
    auto n = [&](size_t i) { return rtl::StrToIntDef(d.substr(i, 2), -1); };
    if (rtl::TryEncodeDate(2000 + n(4), n(2), n(0), data)) return data;
    return rtl::Date();
}

rtl::TDateTime TBrioECFSweda::DataHoraSB() {
    // The prefix ".+T" is not tested here; an "H" anywhere in the reply is enough to accept it.
    const std::string r = EnviaComando("29H");
    if (r.find('H') == std::string::npos) return 0;
    // Printers with MFD have the field four positions further on. The time follows the six digits
    // of the date directly, as hour and minute.
    const size_t b = fpMFD ? 71 : 67;
    const std::string d = Trecho(r, b, b + 5);
    auto n = [&](size_t i) { return rtl::StrToIntDef(d.substr(i, 2), -1); };
    rtl::TDateTime data = 0, hora = 0;
    if (!rtl::TryEncodeDate(2000 + n(4), n(2), n(0), data)) return 0;
    // Unlike DataHora, a bad time gives 0 here and not the bare date.
    if (!rtl::TryEncodeTime(rtl::StrToIntDef(Trecho(r, b + 6, b + 7), -1), rtl::StrToIntDef(Trecho(r, b + 8, b + 9), -1),
                            0, 0, hora))
        return 0;
    return data + hora;
}

double TBrioECFSweda::GrandeTotal() { return Valor(Pagina("271", ".+C"), 20, 36); }
double TBrioECFSweda::VendaBruta() { return Valor(Pagina("271", ".+C"), 45, 56); }
double TBrioECFSweda::TotalCancelamentos() {
    const std::string p = Pagina("271", ".+C");
    // Adds two fields of one page, read once so that both parts belong to the same moment.
    return rtl::RoundTo(Valor(p, 61, 72) + Valor(p, 77, 88), -2);
}
double TBrioECFSweda::TotalDescontos() { return Valor(Pagina("271", ".+C"), 93, 104); }
double TBrioECFSweda::TotalAcrescimos() { return Valor(Pagina("27F", ".+C"), 12, 23); }
double TBrioECFSweda::TotalAcrescimosISSQN() { return Valor(Pagina("27F", ".+C"), 44, 55); }
double TBrioECFSweda::TotalCancelamentosISSQN() { return Valor(Pagina("272", ".+C"), 28, 39); }
double TBrioECFSweda::TotalDescontosISSQN() { return Valor(Pagina("272", ".+C"), 44, 55); }
double TBrioECFSweda::TotalTroco() { return Valor(Pagina("277", ".+C"), 56, 67); }
// Held at zero, as are the two totals after it, so a caller does not get a negative total.
double TBrioECFSweda::TotalIsencao() { return std::max(0.0, Valor(Pagina("273", ".+C"), 22, 33)); }
double TBrioECFSweda::TotalNaoTributado() { return std::max(0.0, Valor(Pagina("273", ".+C"), 34, 45)); }
double TBrioECFSweda::TotalSubstituicaoTributaria() { return std::max(0.0, Valor(Pagina("273", ".+C"), 46, 57)); }
double TBrioECFSweda::TotalSubstituicaoTributariaISSQN() { return Valor(Pagina("27J", ".+C"), 8, 19); }
double TBrioECFSweda::TotalNaoTributadoISSQN() { return Valor(Pagina("27J", ".+C"), 44, 55); }
double TBrioECFSweda::TotalIsencaoISSQN() { return Valor(Pagina("27J", ".+C"), 80, 91); }

// The user data sits on the pages "29H" to "29L", and the last one whose positions 8 to 29 are
// filled is the current user. All five are read each time, so CNPJ, IE and IM cost five queries
// apiece.
std::string TBrioECFSweda::PaginaUsuario() {
    std::string ultima;
    for (char p = 'H'; p <= 'L'; ++p) {
        const std::string r = Pagina(std::string("29") + p, ".+T");
        if (r.empty() || rtl::Trim(Trecho(r, 8, 29)).empty()) continue;
        ultima = r;
    }
    return ultima;
}

std::string TBrioECFSweda::CNPJ() { return Trecho(PaginaUsuario(), 8, 29); }
std::string TBrioECFSweda::IE() { return Trecho(PaginaUsuario(), 30, 50); }
std::string TBrioECFSweda::IM() { return Trecho(PaginaUsuario(), 51, 66); }
std::string TBrioECFSweda::UsuarioAtual() {
    const std::string p = PaginaUsuario();
    if (p.empty()) return {};
    // The page letter gives the number of the user: 'H' is "0001" and 'L' is "0005".
    const char letra = Car(p, 7);
    return letra >= 'H' && letra <= 'L' ? Zeros(letra - 'H' + 1, 4) : std::string();
}

// Joins up to five header lines of 40 characters, two on each of the first two pages and one on
// the third. The character between two lines on a page is left out, and a missing page just
// shortens the text.
std::string TBrioECFSweda::Cliche() {
    std::string r;
    if (const std::string p = Pagina("291", ".+T"); !p.empty())
        r += Trecho(p, 12, 51) + "\r\n" + Trecho(p, 53, 92) + "\r\n";
    if (const std::string p = Pagina("292", ".+T"); !p.empty())
        r += Trecho(p, 9, 48) + "\r\n" + Trecho(p, 50, 89) + "\r\n";
    if (const std::string p = Pagina("293", ".+T"); !p.empty()) r += Trecho(p, 9, 48);
    return r;
}

// Model 'B' has its own query; the reply ".+G000" is what counts as open, so a refusal reads as
// closed.
bool TBrioECFSweda::GavetaAberta() { return EnviaComando(fsModeloSweda == 'B' ? "22" : "43").rfind(".+G000", 0) == 0; }

bool TBrioECFSweda::PoucoPapel() {
    // Forgets the last sequence, so this reply is classified without reference to an earlier one.
    fsOldSeq.clear();
    return Car(EnviaComando("23"), 6) == '5';
}

// ImprimeCheque uses this twice: to refuse printing without a cheque, and afterwards to wait until
// it has been taken out.
bool TBrioECFSweda::ChequePronto() { return Car(EnviaComando("23"), 5) == '0'; }

// ---- Tables ---------------------------------------------------------------------------------

std::string TBrioECFSweda::LePaginas(std::initializer_list<TTrechoPagina> Paginas, const char* Prefixo,
                                     bool* Completo) {
    std::string r;
    if (Completo) *Completo = true;
    // Stops at the first missing page. The records are cut by offset from the joined text, so a
    // gap would give later records the wrong number.
    for (const TTrechoPagina& p : Paginas) {
        const std::string pag = Pagina(p.Comando, Prefixo);
        if (pag.empty()) {
            if (Completo) *Completo = false;
            break;
        }
        r += Trecho(pag, p.De, p.Ate);
    }
    return r;
}

void TBrioECFSweda::CarregaAliquotas() {
    TBrioECFClass::CarregaAliquotas();
    try {
        const bool novo = VersaoSweda() >= swdB;
        // Both layouts hold 15 records: 28 + 49 + 28 characters in records of 7, or 64 + 112 + 64
        // in records of 16.
        const std::string t = novo ? LePaginas({{"293", 49, 76}, {"294", 8, 56}, {"295", 8, 35}}, ".+T")
                                   : LePaginas({{"293", 49, 112}, {"294", 8, 119}, {"295", 8, 71}}, ".+T");
        const size_t tam = novo ? 7 : 16;
        for (size_t i = 0; i + tam <= t.size() && i / tam < 15; i += tam) {
            // A 7-character record is type, slot and rate: "T011800" is type T, slot 01, 18.00
            // percent. In the 16-character record the rate starts at index 8.
            const std::string reg = t.substr(i, tam);
            const char tipo = reg[0];
            // The 7-character records may carry the slot number blank-padded (" 1" or "1 ").
            const std::string slot = novo ? rtl::Trim(reg.substr(1, 2)) : reg.substr(1, 2);
            const std::string pct = novo ? reg.substr(3, 4) : reg.substr(8, 4);
            // Empty slots and unknown types are passed over, so the list can be shorter than 15
            // entries.
            if (!rtl::StrIsNumber(slot) || rtl::StrToIntDef(slot, 0) <= 0 || (tipo != 'T' && tipo != 'S')) continue;
            auto a = std::make_unique<TBrioECFAliquota>();
            a->Indice = reg.substr(0, 3);
            a->Aliquota = rtl::StrToIntDef(pct, 0) / 100.0;
            if (tipo == 'S') a->SetTipo('S');
            fpAliquotas->Add(std::move(a));
        }
    } catch (...) {
        // A half-filled list must not be taken for the whole table, so it is dropped before the
        // exception goes on.
        fpAliquotas.reset();
        throw;
    }
}

void TBrioECFSweda::LerTotaisAliquota() {
    TBrioECFAliquotas& lista = Aliquotas();
    // The stored generation is compared, after the call above has fetched the list. swdA gets no
    // totals and keeps those in the list.
    if (fsVersaoSweda <= swdA) return;
    std::string t;
    for (const TTrechoPagina& p : {TTrechoPagina{"273", 94, 108}, TTrechoPagina{"274", 8, 112},
                                   TTrechoPagina{"275", 8, 112}}) {
        const std::string pag = Pagina(p.Comando, ".+C");
        if (!pag.empty()) t += Trecho(pag, p.De, p.Ate);
    }
    // Record i belongs to entry i of the list. A record has 15 characters, and its last 12 are the
    // total in cents.
    for (int i = 0; i < lista.Count() && static_cast<size_t>(i + 1) * 15 <= t.size(); ++i)
        lista[i]->Total = Valor(t.substr(static_cast<size_t>(i) * 15, 15), 4, 15);
}

TBrioECFAliquota* TBrioECFSweda::AchaICMSAliquota(std::string& AliquotaICMS) {
    std::string txt = rtl::UpperCase(rtl::Trim(AliquotaICMS));
    const std::string dois = txt.substr(0, 2);
    // Takes one letter off a code that was already converted, so "TT01" becomes "T01", then "TT01"
    // again, and a second pass does no harm.
    if (dois == "TT" || dois == "SS") txt = rtl::Trim(Trecho(txt, 2, 6));
    std::string codigo;
    const std::string d2 = txt.substr(0, 2);
    // The pairs SF, SN and SI have to be tested before the plain S, which would otherwise take
    // them for slots.
    if (d2 == "SF") codigo = "FS1";
    else if (d2 == "SN") codigo = "NS1";
    else if (d2 == "SI") codigo = "IS1";
    else if (!txt.empty() && (txt[0] == 'F' || txt[0] == 'I' || txt[0] == 'N')) codigo = std::string(1, txt[0]) + "  ";
    else if (!txt.empty() && txt[0] == 'S') txt = "TS" + Pad(txt.substr(1, 2), 2);
    else if (!txt.empty() && txt[0] == 'T') txt = "TT" + Pad(txt.substr(1, 2), 2);
    if (!codigo.empty()) {
        AliquotaICMS = codigo;
        return nullptr;
    }
    AliquotaICMS = txt;
    return TBrioECFClass::AchaICMSAliquota(AliquotaICMS);
}

void TBrioECFSweda::ProgramaAliquota(double Aliquota, char Tipo, const std::string& Posicao) {
    // The rate goes out in hundredths of a percent: 18 becomes "1800".
    const std::string pct = Zeros(rtl::Round(Aliquota * 100), 4);
    Tipo = static_cast<char>(std::toupper(static_cast<unsigned char>(Tipo)));
    // Reads the table again, so the search for a free slot sees the present state and the list
    // exists for the entry added at the end.
    CarregaAliquotas();
    int slot = rtl::StrToIntDef(rtl::Trim(Posicao), 0);
    // A Posicao from 1 to 15 is used as given. Anything else starts a search for the first slot
    // that holds neither a T nor an S rate; when all 15 are taken it stops at 16, and the test
    // below refuses it.
    if (slot < 1 || slot > 15) {
        slot = 1;
        while (AchaICMSIndice("T" + Zeros(slot, 2)) || AchaICMSIndice("S" + Zeros(slot, 2))) ++slot;
    }
    if (slot > 15) throw EBrioECFErro("Não há espaço para programar novas Aliquotas");
    // Anything but 'S' is sent as 'T'. Slot 3 with 18 percent makes the command "33T031800".
    const char letra = Tipo == 'S' ? 'S' : 'T';
    EnviaComando(std::string("33") + letra + Zeros(slot, 2) + pct);
    auto a = std::make_unique<TBrioECFAliquota>();
    a->Indice = std::string(1, letra) + Zeros(slot, 2);
    a->Aliquota = Aliquota;
    a->SetTipo(letra);
    fpAliquotas->Add(std::move(a));
}

void TBrioECFSweda::CarregaFormasPagamento() {
    const TBrioECFSwedaVersao v = VersaoSweda();
    // The records are collected before the list is set up, so a failed read leaves the old list as
    // it was.
    std::vector<std::string> regs;
    if (v >= swdD) {
        // From swdD on there are 20 records of 16 characters, 3 + 7 + 6 + 4 on the four pages, and
        // the first character of a record is its flag.
        const std::string t =
            LePaginas({{"295", 36, 83}, {"296", 8, 119}, {"29Q", 8, 103}, {"29R", 8, 71}}, ".+T");
        for (size_t i = 0; i + 16 <= t.size() && regs.size() < 20; i += 16) regs.push_back(t.substr(i, 16));
    } else {
        const std::string p5 = Pagina("295", ".+T");
        const size_t d0 = v <= swdA ? 72 : 36;
        for (size_t i = 0; i < 3 && !p5.empty(); ++i) {
            // Before swdD the flags stand apart from the descriptions, so they are put in front
            // here to give the same record shape. A page too short to hold the flag counts as 'S'.
            const char flag = p5.size() >= 81 + i ? p5[80 + i] : 'S';
            regs.push_back(std::string(1, flag) + Trecho(p5, d0 + 15 * i, d0 + 15 * i + 14));
        }
        const std::string p6 = p5.empty() ? std::string() : Pagina("296", ".+T");
        // Seven more entries after the three of page "295", ten in all.
        for (size_t i = 0; i < 7 && !p6.empty(); ++i) {
            const char flag = p6.size() >= 113 + i ? p6[112 + i] : 'S';
            regs.push_back(std::string(1, flag) + Trecho(p6, 8 + 15 * i, 22 + 15 * i));
        }
    }
    TBrioECFClass::CarregaFormasPagamento();
    for (size_t i = 0; i < regs.size(); ++i) {
        const std::string reg = rtl::TrimRight(regs[i]);
        const std::string desc = reg.size() > 1 ? reg.substr(1, 15) : std::string();
        // The first blank description ends the table, so the index is simply the position counted
        // from 1.
        if (desc.empty()) break;
        auto f = std::make_unique<TBrioECFFormaPagamento>();
        f->Indice = Zeros(static_cast<int64_t>(i + 1), 2);
        f->Descricao = desc;
        // Only 'N' forbids a linked receipt; a blank or unknown flag allows it.
        f->PermiteVinculado = reg[0] != 'N';
        fpFormasPagamentos->Add(std::move(f));
    }
}

void TBrioECFSweda::LerTotaisFormaPagamento() {
    if (VersaoSweda() <= swdA) return;
    TBrioECFFormasPagamento& lista = FormasPagamento();
    std::string t;
    if (const std::string p = Pagina("276", ".+C"); !p.empty()) t += Trecho(p, 8, 119);
    if (const std::string p = Pagina("277", ".+C"); !p.empty()) t += Trecho(p, 8, 55);
    if (fsVersaoSweda == swdST) {
        // This page has bare totals of 12 digits. The "0000" fills the place of the count, so all
        // records have 16 characters and one loop can read them.
        if (const std::string p = Pagina("27L", ".+C"); !p.empty())
            for (size_t i = 0; i < 10; ++i) t += "0000" + Trecho(p, 8 + 12 * i, 19 + 12 * i);
    }
    // Within a record of 16, characters 5 to 16 are the total in cents. The match is by position
    // in the list.
    for (int i = 0; i < lista.Count() && static_cast<size_t>(i + 1) * 16 <= t.size(); ++i)
        lista[i]->Total = Valor(t.substr(static_cast<size_t>(i) * 16, 16), 5, 16);
}

void TBrioECFSweda::CarregaRelatoriosGerenciais() {
    TBrioECFClass::CarregaRelatoriosGerenciais();
    // Without MFD the list stays as the base class has set it up.
    if (!fpMFD) return;
    try {
        const std::string d =
            LePaginas({{"29M", 8, 127}, {"29N", 8, 127}, {"29O", 8, 127}, {"29P", 8, 97}}, ".+T");
        // The descriptions and the counters come from different pages and are joined by position:
        // the third report (i = 2) has its counter in positions 9 to 12.
        const std::string c = Trecho(Pagina("27K", ".+C"), 8, 127);
        for (size_t i = 0; i < 30 && (i + 1) * 15 <= d.size(); ++i) {
            const std::string bruto = d.substr(i * 15, 15);
            const std::string desc = rtl::Trim(bruto);
            // Blank records are passed over, and so are those whose second byte is 255. The index
            // still comes from the position, so a gap does not renumber the rest.
            if (desc.empty() || static_cast<unsigned char>(bruto[1]) == 255) continue;
            auto rg = std::make_unique<TBrioECFRelatorioGerencial>();
            rg->Indice = Zeros(static_cast<int64_t>(i + 1), 2);
            rg->Descricao = desc;
            rg->Contador = rtl::StrToIntDef(Trecho(c, i * 4 + 1, i * 4 + 4), 0);
            fpRelatoriosGerenciais->Add(std::move(rg));
        }
    } catch (...) {
        // Drops the half-filled list, as CarregaAliquotas does.
        fpRelatoriosGerenciais.reset();
        throw;
    }
}

// The counters come with the table itself, so reading the totals means loading everything again.
void TBrioECFSweda::LerTotaisRelatoriosGerenciais() { CarregaRelatoriosGerenciais(); }

void TBrioECFSweda::CarregaComprovantesNaoFiscais() {
    bool completo = false;
    const std::string t = VersaoSweda() >= swdB
                              ? LePaginas({{"297", 8, 127}, {"298", 8, 127}, {"299", 8, 127}, {"29A", 8, 127},
                                           {"29B", 8, 127}, {"29C", 8, 127}, {"29D", 8, 67}},
                                          ".+T", &completo)
                              : LePaginas({{"297", 8, 127}, {"298", 8, 127}, {"299", 8, 67}}, ".+T", &completo);
    // A partial table is not accepted: the method leaves before the list is touched, and what was
    // there stays.
    if (!completo) return;
    TBrioECFClass::CarregaComprovantesNaoFiscais();
    for (size_t i = 0; i < 50 && (i + 1) * 15 <= t.size(); ++i) {
        const std::string desc = rtl::Trim(t.substr(i * 15, 15));
        if (desc.empty()) continue;
        auto c = std::make_unique<TBrioECFComprovanteNaoFiscal>();
        // The first two records have the letters A and B, and the numbers start at the third: i =
        // 2 is "01". A blank record is passed over but keeps its number.
        c->Indice = i == 0 ? "A " : i == 1 ? "B " : Zeros(static_cast<int64_t>(i - 1), 2);
        c->Descricao = desc;
        fpComprovantesNaoFiscais->Add(std::move(c));
    }
}

void TBrioECFSweda::LerTotaisComprovanteNaoFiscal() {
    if (VersaoSweda() <= swdA) return;
    TBrioECFComprovantesNaoFiscais& lista = ComprovantesNaoFiscais();
    std::string t;
    if (const std::string p = Pagina("277", ".+C"); !p.empty()) t += Trecho(p, 88, 119);
    for (const char* c : {"278", "279", "27A", "27B", "27C", "27D"})
        if (const std::string p = Pagina(c, ".+C"); !p.empty()) t += Trecho(p, 8, 119);
    if (const std::string p = Pagina("27E", ".+C"); !p.empty()) t += Trecho(p, 8, 103);
    // Starts at the third entry, because A and B have no record on these pages; entry i reads
    // record i - 2.
    for (int i = 2; i < lista.Count() && static_cast<size_t>(i - 1) * 16 <= t.size(); ++i) {
        const std::string reg = t.substr(static_cast<size_t>(i - 2) * 16, 16);
        // A record of 16 is a counter of 4 digits and a total of 12 digits in cents.
        lista[i]->Contador = rtl::StrToIntDef(reg.substr(0, 4), 0);
        lista[i]->Total = Valor(reg, 5, 16);
    }
}

TBrioECFComprovanteNaoFiscal* TBrioECFSweda::AchaCNFDescricao(const std::string& Descricao, bool BuscaExata,
                                                              bool IgnorarCase) {
    TBrioECFComprovantesNaoFiscais& lista = ComprovantesNaoFiscais();
    std::string busca = rtl::Trim(Descricao);
    if (IgnorarCase) busca = rtl::UpperCase(busca);
    for (TBrioECFComprovanteNaoFiscal* c : lista) {
        const std::string d = IgnorarCase ? rtl::UpperCase(c->Descricao) : c->Descricao;
        // Compares from the first character and again from the second, because a description can
        // begin with its type sign: "SANGRIA" also finds "+SANGRIA".
        for (size_t ini = 0; ini <= 1 && ini < d.size(); ++ini) {
            if (d.compare(ini, busca.size(), busca) != 0) continue;
            // Without BuscaExata it is enough that the description begins with the text searched
            // for, and the first match in the list wins.
            if (!BuscaExata || d.substr(ini) == busca) return c;
        }
    }
    return nullptr;
}

void TBrioECFSweda::ProgramaFormaPagamento(std::string& Descricao, bool PermiteVinculado, const std::string& Posicao) {
    const TBrioECFSwedaVersao v = VersaoSweda();
    // Before swdD the choice of the caller is not used, and the entry is recorded as allowing a
    // linked receipt.
    const bool vinculado = v >= swdD ? PermiteVinculado : true;
    const bool comFlag = v >= swdC;
    auto registro = [&](bool permite, const std::string& desc) {
        // A record is 15 characters of description, with the flag in front from swdC on.
        return (comFlag ? std::string(permite ? "S" : "N") : std::string()) + Pad(desc, 15);
    };
    const std::string novo = registro(vinculado, Descricao);
    std::string tabela;
    std::string indice;
    // swdST takes the new entry alone. The older printers get the whole table in one command, so
    // the present entries must be read and sent along, or they would be missing from it.
    if (v == swdST) {
        tabela = novo;
        indice = Zeros(FormasPagamento().Count() + 1, 2);
    } else {
        CarregaFormasPagamento();
        std::vector<std::string> regs;
        for (TBrioECFFormaPagamento* f : *fpFormasPagamentos) regs.push_back(registro(f->PermiteVinculado, f->Descricao));
        int pos = rtl::StrToIntDef(rtl::Trim(Posicao), 0);
        if (pos < 1 || pos > 10) pos = 0;
        // Without a usable position, or with one past the end, the entry goes last; otherwise it
        // is inserted and the following ones move up by one.
        if (pos == 0 || pos > static_cast<int>(regs.size())) {
            regs.push_back(novo);
            indice = Zeros(static_cast<int64_t>(regs.size()), 2);
        } else {
            regs.insert(regs.begin() + (pos - 1), novo);
            indice = Zeros(pos, 2);
        }
        for (const std::string& r : regs) tabela += r;
        // Ten records are the limit: 10 x 16 = 160 characters with the flag, 10 x 15 = 150 without
        // it. It is checked before anything is sent.
        if (tabela.size() > (comFlag ? 160u : 150u))
            throw EBrioECFErro("Não há espaço para programar novas Formas de Pagamento");
    }
    EnviaComando("39" + tabela);
    auto f = std::make_unique<TBrioECFFormaPagamento>();
    f->Indice = indice;
    f->Descricao = Descricao;
    f->PermiteVinculado = vinculado;
    FormasPagamento().Add(std::move(f));
}

void TBrioECFSweda::ProgramaRelatorioGerencial(std::string& Descricao, const std::string& Posicao) {
    CarregaRelatoriosGerenciais();
    Descricao = rtl::Trim(Descricao);
    if (!fpMFD) throw EBrioECFErro("Impressoras sem MFD não suportam Programação de Relatórios Gerenciais");
    // Names are compared without regard to case, since AbreRelatorioGerencial picks a report by
    // its description and not by a number.
    for (TBrioECFRelatorioGerencial* rg : *fpRelatoriosGerenciais)
        if (rtl::UpperCase(rg->Descricao) == rtl::UpperCase(Descricao))
            throw EBrioECFErro("Relatório Gerencial (" + Descricao + ") já existe.");
    int pos = rtl::StrToIntDef(rtl::Trim(Posicao), 0);
    // The search for a free place starts at 2, and position 1 is not accepted either.
    if (pos < 2 || pos > 30) {
        pos = 2;
        while (AchaRGIndice(Zeros(pos, 2))) ++pos;
    }
    if (pos > 30) throw EBrioECFErro("Não há espaço para programar novos RGs");
    EnviaComando("32" + Pad(Descricao, 15));
    // The command holds just the description, so the list is read again to learn where the printer
    // has put it.
    CarregaRelatoriosGerenciais();
}

void TBrioECFSweda::ProgramaComprovanteNaoFiscal(std::string& Descricao, const std::string& Tipo,
                                                 const std::string& Posicao) {
    std::string tipo = rtl::Trim(Tipo);
    if (tipo.empty()) tipo = "+";
    // The sign is later the first character of the description. RegistraItemNaoFiscal looks for
    // '&' to find the title of a group, so a wrong sign would also upset that search.
    if (tipo != "&" && tipo != "+" && tipo != "-")
        throw EBrioECFErro("Os Tipos válidos para Sweda são:\r\n&  Criaçao de um novo Grupo (Titulo)\r\n"
                           "+  Entrada de Recursos\r\n-  Saida de Recursos\r\n\r\nDentro de um Grupo (titulo) deve ter"
                           "\r\napenas legendas de mesmo sinal");
    TBrioECFComprovantesNaoFiscais& lista = ComprovantesNaoFiscais();
    std::vector<std::string> regs;
    int pos = 0;
    // Up to swdD the full table is sent again, without the entries A and B at the start of the
    // list; swdST gets the new entry alone.
    if (VersaoSweda() <= swdD) {
        for (int i = 2; i < lista.Count(); ++i) regs.push_back(Pad(lista[i]->Descricao, 15));
        pos = rtl::StrToIntDef(rtl::Trim(Posicao), 0);
        if (pos < 1 || pos > 50) pos = 0;
    }
    // The sign takes up one of the 15 characters, which leaves 14 for the text.
    const std::string novo = Pad(tipo + Descricao, 15);
    if (pos == 0 || pos > static_cast<int>(regs.size()))
        regs.push_back(novo);
    else
        regs.insert(regs.begin() + (pos - 1), novo);
    std::string tabela;
    for (const std::string& r : regs) tabela += r;
    // 750 characters are 50 entries of 15.
    if (tabela.size() > 750) throw EBrioECFErro("Não há espaço para programar novos Comprovantes não Fiscais");
    EnviaComando("38N" + tabela);
    auto c = std::make_unique<TBrioECFComprovanteNaoFiscal>();
    c->Indice = Zeros(pos, 2);
    c->Descricao = Descricao;
    lista.Add(std::move(c));
}

// ---- X and Z, memory reports ----------------------------------------------------------------

void TBrioECFSweda::LeituraX() {
    // Has to be set before the command goes out: the send cycle looks at it to work out the
    // minimum wait and to wait for the end of printing.
    fsAguardaImpressao = true;
    EnviaComando("13N", fsVersaoSweda == swdST ? 20 : 120);
}

void TBrioECFSweda::LeituraXSerial(rtl::TStringList& Linhas) {
    Linhas.Clear();
    // Other generations leave Linhas empty and raise no error.
    if (fsVersaoSweda == swdST) LeituraSerial("13|", Linhas);
}

// The command is "14", then "N" from swdB on, then the date as ddmmyy if one was given; a DataHora
// of 0 leaves the date out.
void TBrioECFSweda::ReducaoZ(rtl::TDateTime DataHora) {
    std::string cmd = "14";
    if (fsVersaoSweda >= swdB) cmd += "N";
    if (DataHora != 0) cmd += rtl::FormatDateTime("ddmmyy", DataHora);
    fsAguardaImpressao = true;
    // This report takes long on the older printers, so 30 s replace the wait of at most 10 s that
    // the send cycle would work out.
    if (fsVersaoSweda <= swdD) fsEsperaMinima = rtl::IncSecond(rtl::Now(), 30);
    EnviaComando(cmd, 180);
    // Gives the printer up to 5 s to be ready; a state that still asks for a reading X is accepted
    // as well.
    AguardaEstado({estLivre, estRequerX}, 5000);
}

// The basic time-out of a memory report in seconds. The callers add one second for each reduction
// or day of the range: reductions 10 to 110 on swdB make 100 + 400 = 500 s.
int TBrioECFSweda::TimeOutMemoria() const {
    if (fsVersaoSweda == swdST) return 40;
    return fsVersaoSweda == swdB ? 400 : 180;
}

void TBrioECFSweda::LeituraMemoriaFiscal(int ReducaoInicial, int ReducaoFinal, bool Simplificada) {
    // The simplified form exists for swdST; on the others the wish is ignored and the full report
    // is printed.
    const std::string simp = Simplificada && fsVersaoSweda == swdST ? "NS" : "";
    fsAguardaImpressao = true;
    EnviaComando("15" + Zeros(ReducaoInicial, 4) + Zeros(ReducaoFinal, 4) + simp,
                 std::max(0, ReducaoFinal - ReducaoInicial) + TimeOutMemoria());
}

void TBrioECFSweda::LeituraMemoriaFiscal(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal, bool Simplificada) {
    const std::string simp = Simplificada && fsVersaoSweda == swdST ? "NS" : "";
    fsAguardaImpressao = true;
    EnviaComando("16" + rtl::FormatDateTime("ddmmyy", DataInicial) + rtl::FormatDateTime("ddmmyy", DataFinal) + simp,
                 rtl::DaysBetween(DataInicial, DataFinal) + TimeOutMemoria());
}

void TBrioECFSweda::LeituraMemoriaFiscalSerial(int ReducaoInicial, int ReducaoFinal, rtl::TStringList& Linhas,
                                               bool Simplificada) {
    // Same command as the printed report, but "|" follows the range, and the simplified form adds
    // "S" where the printed one has "NS".
    LeituraSerial("15" + Zeros(ReducaoInicial, 4) + Zeros(ReducaoFinal, 4) + "|" +
                      (Simplificada && fsVersaoSweda == swdST ? "S" : ""),
                  Linhas);
}

void TBrioECFSweda::LeituraMemoriaFiscalSerial(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal,
                                               rtl::TStringList& Linhas, bool Simplificada) {
    LeituraSerial("16" + rtl::FormatDateTime("ddmmyy", DataInicial) + rtl::FormatDateTime("ddmmyy", DataFinal) + "|" +
                      (Simplificada && fsVersaoSweda == swdST ? "S" : ""),
                  Linhas);
}

void TBrioECFSweda::LeituraMFDSerial(int COOInicial, int COOFinal, rtl::TStringList& Linhas,
                                     TBrioECFTipoDocumentoSet) {
    Linhas.Clear();
    try {
        // The range is two numbers of 6 digits closed by "#". Generations other than swdST return
        // an empty list.
        if (fsVersaoSweda == swdST) LeituraSerial("55" + Zeros(COOInicial, 6) + Zeros(COOFinal, 6) + "#", Linhas);
    } catch (...) {
        // The 300 ms pause is kept on both ways out, so the next command finds the printer rested
        // after a failed transfer too.
        Dorme(300);
        throw;
    }
    Dorme(300);
}

void TBrioECFSweda::LeituraMFDSerial(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal, rtl::TStringList& Linhas,
                                     TBrioECFTipoDocumentoSet) {
    Linhas.Clear();
    try {
        // The same transfer chosen by date: command "56" with two dates as ddmmyy.
        if (fsVersaoSweda == swdST)
            LeituraSerial("56" + rtl::FormatDateTime("ddmmyy", DataInicial) + rtl::FormatDateTime("ddmmyy", DataFinal) +
                              "#",
                          Linhas);
    } catch (...) {
        Dorme(300);
        throw;
    }
    Dorme(300);
}

void TBrioECFSweda::LeituraSerial(const std::string& Comando, rtl::TStringList& Linhas) {
    Linhas.Clear();
    // Both settings hold for the time of the transfer alone. Restaura puts them back when the
    // method is left, also by an exception.
    const bool retentar = fsRetentar;
    const int tempoMsg = fsTempoInicioMsg;
    fsRetentar = false;
    fsTempoInicioMsg = 10;
    struct Restaura {
        TBrioECFSweda* d;
        bool r;
        int t;
        ~Restaura() {
            d->fsRetentar = r;
            d->fsTempoInicioMsg = t;
        }
    } restaura{this, retentar, tempoMsg};
    // ColetaLeituraSerial runs the exchange and gets the sending function from here; "41" goes
    // without a time-out of its own, the other commands with 10 s.
    const auto linhas = ColetaLeituraSerial(Comando, [this](const std::string& c) {
        return c == "41" ? EnviaComando(c) : EnviaComando(c, 10);
    });
    // The lines are handed over after the transfer is complete, so an exception leaves the list
    // empty and not half filled.
    for (const std::string& l : linhas) Linhas.Add(l);
}

void TBrioECFSweda::MudaHorarioVerao(bool EHorarioVerao) { EnviaComando(std::string("36") + (EHorarioVerao ? "S" : "N"), 3); }

// Needs a status query first, because the printer is told the new setting and has no command here
// for a plain switch.
void TBrioECFSweda::MudaHorarioVerao() { MudaHorarioVerao(!HorarioVerao()); }

std::string TBrioECFSweda::LeituraCMC7() {
    if (fsVersaoSweda != swdST || !fpMFD) return {};
    const std::string r = EnviaComando("492", 13);
    Dorme(100);
    // Takes off the two characters in front and the last one: ".{123}" gives "123". Another reply
    // gives an empty string.
    return r.rfind(".{", 0) == 0 && r.size() >= 3 ? r.substr(2, r.size() - 3) : std::string();
}

void TBrioECFSweda::CancelaImpressaoCheque() { EnviaComando("25"); }

void TBrioECFSweda::ImprimeCheque(const std::string& Banco, double Valor, const std::string& Favorecido,
                                  const std::string& Cidade, rtl::TDateTime Data, const std::string& Observacao) {
    // Checked first, so nothing is sent without a cheque in place.
    if (!ChequePronto()) throw EBrioECFErro("Cheque não está posicionado");
    // A bank that is not a number becomes "001".
    const std::string banco = Zeros(rtl::StrToIntDef(rtl::Trim(Banco), 1), 3);
    // The payee, the place and the note in the printer's code page, one byte a character.
    EnviaComando("44" + campos::PadAnsi(Favorecido, 80) + campos::PadAnsi(Cidade, 30) + Pad("Real", 20) +
                 Pad("Reais", 20));
    Dorme(300);
    const std::string cmd = "24" + banco + Montante(Valor, 12) + " " + campos::PadAnsi(Observacao, 120) + "4" +
                            rtl::FormatDateTime("dd", Data) + rtl::FormatDateTime("mm", Data) +
                            rtl::FormatDateTime("yyyy", Data);
    const bool retentar = fsRetentar;
    // Retries are off while the cheque is printed, and the old setting comes back on both ways
    // out.
    fsRetentar = false;
    rtl::TDateTime inicio = 0;
    try {
        // swdB gets the command twice, the others once. The countdown below starts at the last
        // sending.
        for (int vez = 0; vez < (fsVersaoSweda == swdB ? 2 : 1); ++vez) {
            inicio = rtl::Now();
            fsAguardaImpressao = true;
            EnviaComando(cmd, 25);
        }
    } catch (...) {
        fsRetentar = retentar;
        throw;
    }
    fsRetentar = retentar;

    int limite = 25;
    for (;;) {
        // Assumes that the cheque is still there, so a failed query continues the wait and does
        // not end it.
        bool noLugar = true;
        try {
            noLugar = ChequePronto();
        } catch (const std::exception&) {
            Dorme(100);
        }
        if (!noLugar) break;
        // After 25 s the user is asked to take the cheque out. OK waits 5 s more before asking
        // again; Cancel gives up waiting, and the method returns normally.
        if (rtl::Now() > rtl::IncSecond(inicio, limite)) {
            if (ui::MessageDlg("Favor remover o cheque e pressionar OK", ui::TMsgDlgType::mtConfirmation,
                               ui::mbOK | ui::mbCancel) == ui::mrCancel)
                break;
            inicio = rtl::Now();
            limite = 5;
        }
    }
}

// ---- Fiscal coupon --------------------------------------------------------------------------

void TBrioECFSweda::AbreCupom() {
    fpUltimaMsgPoucoPapel = 0;
    std::string doc;
    TBrioECFConsumidor& c = Consumidor();
    // The document of the consumer can go out with the opening command from swdB on, in a field of
    // 20 characters.
    const bool comDocumento = fsVersaoSweda >= swdB && !c.Documento().empty();
    if (comDocumento) doc = Pad(c.Documento(), 20);
    fsAguardaImpressao = true;
    EnviaComando("17" + doc, fsVersaoSweda == swdST ? 5 : 10);
    fsTotalPago = -1;
    // Counts as sent only if there is neither a name nor an address, since just the document has
    // gone out here.
    c.SetEnviado(comDocumento && c.Nome().empty() && c.Endereco().empty());
    AguardaEstado({estVenda}, 2000);
}

void TBrioECFSweda::VendeItem(const std::string& Codigo, const std::string& Descricao,
                              const std::string& AliquotaECF, double Qtd, double ValorUnitario,
                              double ValorDescontoAcrescimo, const std::string& Unidade,
                              const std::string& TipoDescontoAcrescimo, const std::string& DescontoAcrescimo,
                              int) {
    // The quantity goes out in thousandths in 7 digits: 9999 becomes "9999000". A larger one could
    // lose its last digit, because Zeros keeps the first digits.
    if (Qtd > 9999) throw EBrioECFCMDInvalido("Quantidade deve ser inferior a 9999.");
    if (DescontoAcrescimo == "A" && ValorDescontoAcrescimo > 0)
        throw EBrioECFCMDInvalido("ECF " + ModeloStr() + " não permite Acréscimo por Item");

    const std::string codigo = Pad(Codigo, 13);
    std::string descricao = Descricao;
    if (!Unidade.empty()) descricao += " " + Pad(Unidade, 2);
    std::string longa;
    // The main field holds 23 characters. The rest goes behind the rate code, up to 209 characters
    // on swdST and a fixed 40 on the others; a rest of blanks is dropped.
    if (fsDescricaoGrande && descricao.size() > 23) {
        longa = descricao.substr(23, fsVersaoSweda == swdST ? 209 : 40);
        if (rtl::Trim(longa).empty())
            longa.clear();
        else
            longa = fsVersaoSweda == swdST ? rtl::TrimRight(longa) : Pad(longa, 40);
    }
    descricao = Pad(descricao, 23);

    // The total is worked out here and sent along, so it has to follow the printer's own rule: 3 x
    // 0.333 = 0.999 is sent as 1.00 by a rounding model and as 0.99 by a truncating one.
    const double total = fsArredonda ? rtl::RoundABNT(Qtd * ValorUnitario, 2) : rtl::TruncTo(Qtd * ValorUnitario, 2);

    const int intervalo = fsIntervaloAposComando;
    // Printers without MFD get at least 200 ms after an item. The old interval is put back on both
    // ways out, or the longer pause would stay for later commands.
    if (!fpMFD) fsIntervaloAposComando = std::max(200, intervalo);
    try {
        // Quantity and unit price have three decimals, the total two: 1.5 x 2.50 goes out as
        // "0001500", "000002500" and "000000000375".
        EnviaComando("01" + codigo + Numero(Qtd, 1000, 7) + Numero(ValorUnitario, 1000, 9) + Montante(total, 12) +
                         "~" + descricao + AliquotaECF + longa,
                     5, 5);
    } catch (...) {
        fsIntervaloAposComando = intervalo;
        throw;
    }
    fsIntervaloAposComando = intervalo;
    // A new item makes any sum paid so far out of date.
    fsTotalPago = -1;

    if (ValorDescontoAcrescimo > 0) {
        double valor = ValorDescontoAcrescimo;
        // The printer is given an amount, so a percentage is converted first: 10 percent of 20.00
        // is 2.00. The value as typed goes along for the text field of the older layout.
        if (TipoDescontoAcrescimo == "%") valor = rtl::RoundTo(total * ValorDescontoAcrescimo / 100.0, -2);
        EnviaDescontoItem(valor, ValorDescontoAcrescimo);
    }
}

void TBrioECFSweda::EnviaDescontoItem(double Valor, double ValorTexto) {
    // Before swdD the command has a text of 10 characters in front of the amount; from swdD on it
    // is the fixed "0000".
    if (fsVersaoSweda < swdD)
        EnviaComando("02" + Pad(rtl::FormatFloat("00.00", ValorTexto), 10) + Montante(Valor, 12));
    else
        EnviaComando("020000" + Montante(Valor, 12));
}

void TBrioECFSweda::DescontoAcrescimoItemAnterior(double ValorDescontoAcrescimo, const std::string&,
                                                  const std::string&, int) {
    // The value is sent as an amount in both places; there is no item total here from which to
    // work out a percentage.
    EnviaDescontoItem(ValorDescontoAcrescimo, ValorDescontoAcrescimo);
}

void TBrioECFSweda::CancelaItemVendido(int NumItem) { EnviaComando("04" + Zeros(NumItem, 3)); }

void TBrioECFSweda::SubtotalizaCupom(double DescontoAcrescimo, const std::string&) {
    // The sign decides: a negative value is a discount (command "03"), a positive one a surcharge
    // (command "11"), and 0 sends neither.
    if (DescontoAcrescimo < 0) {
        // The command carries the amount without a sign, so it is turned positive. A discount of
        // 5.00 on swdC gives "03        R$000000000500S".
        const std::string m = Montante(-DescontoAcrescimo, 12);
        std::string cmd;
        switch (fsVersaoSweda) {
            case swdA: cmd = "03        R$" + m; break;
            case swdB:
                // Version 1.1 of swdB takes the numeric layout, the other versions the text one,
                // so the version read at activation matters here.
                cmd = rtl::Trim(fsNumVersao) == "1.1" ? "030000" + m + "S" : "03        R$" + m + "S";
                break;
            case swdC: cmd = "03        R$" + m + "S"; break;
            case swdD: cmd = "030000" + m + "S"; break;
            default: cmd = "030000" + m; break;
        }
        EnviaComando(cmd, 10);
    } else if (DescontoAcrescimo > 0) {
        // 11 digits here, one less than in the discount command.
        const std::string m = Montante(DescontoAcrescimo, 11);
        if (fsVersaoSweda >= swdB)
            EnviaComando("11510000" + m + (fsVersaoSweda == swdD ? "" : "S"), 3);
        else
            EnviaComando("11530000" + m + "   N", 3);
    }
    // The payment command without a form and an amount; it goes out before the first real payment
    // from swdB on.
    if (fsVersaoSweda >= swdB) EnviaComando("10");
    fsVinculado = 0;
    // From here on TotalPago answers 0 from the field, and EfetuaPagamento adds to it.
    fsTotalPago = 0;
}

void TBrioECFSweda::CancelaDescontoAcrescimoSubTotal(char) { EnviaComando("630"); }

void TBrioECFSweda::EfetuaPagamento(const std::string& CodFormaPagto, double Valor, const std::string& Observacao,
                                    bool ImprimeVinculado, int) {
    if (ImprimeVinculado) {
        // Checked before the counter goes up and before anything is sent, so a refused second
        // linked receipt leaves the coupon as it was.
        if (fsVersaoSweda < swdD && fsVinculado > 0)
            throw EBrioECFErro("Já existe Forma de Pagamento com \r\ncomprovante NAO fiscal vinculado pendente. "
                               "\r\nImpressora: " +
                               ModeloStr() + " Modelo: " + std::string(1, fsModeloSweda) +
                               "\r\n aceita apenas 1 Compr.NAO Fiscal Viculado por Cupom.");
        ++fsVinculado;
    }
    std::string obs;
    // The note goes behind a "{" and is cut at 80 characters; swdA gets none.
    if (fsVersaoSweda >= swdB && !rtl::Trim(Observacao).empty()) obs = "{" + rtl::LeftStr(Observacao, 80);
    if (fsModeloSweda == 'B' || fsModeloSweda == 'C') fsAguardaImpressao = true;
    EnviaComando("10" + CodFormaPagto + Montante(Valor, 12) + obs);
    // Applies to the first payment of a coupon. Before swdST it waits up to 11 times 200 ms, about
    // 2.2 s, and stops early when TotalPago gives something other than 0. The sum then starts from
    // 0, which also removes the -1.
    if (fsTotalPago <= 0) {
        if (fsVersaoSweda < swdST) {
            try {
                for (int i = 0; i < 11; ++i) {
                    if (TotalPago() != 0) break;
                    Dorme(200);
                }
            } catch (const std::exception&) {
            }
        }
        fsTotalPago = 0;
    }
    // Added after the command has passed, so a refused payment does not count.
    fsTotalPago += Valor;
}

void TBrioECFSweda::FechaCupom(const std::string& Observacao, int) {
    std::string linhas;
    const std::vector<std::string> partes = rtl::WrapLines(Observacao, fpColunas);
    // At most 8 lines go out, each as "0" and the text filled up to the column width; further
    // lines are dropped without an error.
    for (size_t i = 0; i < partes.size() && i < 8; ++i) linhas += "0" + Pad(partes[i], static_cast<size_t>(fpColunas));

    std::string flags;
    if (fsVersaoSweda >= swdB) {
        // The first flag tells whether linked receipts are to follow. Version 1.1 and swdD have no
        // place for it and get the second flag alone; swdA gets no flag.
        if (rtl::Trim(fsNumVersao) != "1.1" && fsVersaoSweda != swdD) flags += fsVinculado > 0 ? "S" : "N";
        flags += "N";
    }
    // One second of rest for the printers before swdST ahead of the closing command.
    if (fsVersaoSweda < swdST) Dorme(1000);
    fsAguardaImpressao = true;
    EnviaComando("12" + flags + linhas, fsVersaoSweda == swdST ? 5 : 20);
    // Reset after the command has passed, so if closing fails, a new try still sends the right
    // flag.
    fsVinculado = 0;
    fsTotalPago = -1;
    AguardaEstado({estLivre}, 5000);
}

void TBrioECFSweda::CancelaCupom(int) {
    std::string falha;
    fsAguardaImpressao = true;
    // Set before the attempt, so that Estado and TotalPago do not work with an old sum even if it
    // fails.
    fsTotalPago = -1;
    try {
        EnviaComando("05", fsVersaoSweda == swdST ? 10 : 25);
    } catch (const std::exception& e) {
        // The text is kept and not thrown yet, because the way out depends on the generation and
        // on the words of the printer.
        falha = e.what();
    }
    if (!falha.empty()) {
        if (fsVersaoSweda < swdST) {
            // Pays the whole subtotal, closes the coupon and cancels it as the last one.
            try {
                // Payment command "10" with form "01" and the whole subtotal, so that the coupon
                // can be closed.
                EnviaComando("1001" + Montante(Subtotal(), 12));
                fsAguardaImpressao = true;
                // The number of flags follows the generation: "12N" on swdA and swdD, "12NN" on
                // swdB and swdC.
                EnviaComando(std::string("12") + (fsVersaoSweda >= swdB ? "N" : "") + (fsVersaoSweda < swdD ? "N" : ""),
                             10);
                fsAguardaImpressao = true;
                EnviaComando("05");
                falha.clear();  // the coupon is cancelled
            } catch (const std::exception& e) {
                falha = e.what();
            }
        } else {
            // swdST can ask for a reversal first. It is sent, the document is closed and the
            // cancellation tried again, as long as the same request comes back; another message
            // ends the loop and is thrown below.
            while (falha.find("ESTORNAR CCD") != std::string::npos) {
                falha.clear();
                try {
                    EnviaComando("53");
                    EnviaComando("12");
                    EnviaComando("05");
                } catch (const std::exception& e) {
                    falha = e.what();
                }
            }
        }
    }
    fsTotalPago = -1;
    if (!falha.empty()) throw EBrioECFErro(falha);
    // Closes a non-fiscal document or a reading that may still be open after the cancellation;
    // FechaRelatorio asks the printer which one it is.
    FechaRelatorio();
}

// ---- Non-fiscal receipt ---------------------------------------------------------------------

void TBrioECFSweda::AbreNaoFiscal(const std::string&, const std::string&, const std::string&) {}

void TBrioECFSweda::RegistraItemNaoFiscal(const std::string& CodCNF, double Valor, const std::string&) {
    // AbreNaoFiscal sends nothing, so the receipt is opened here, with the first item, when the
    // code and thus the group are known.
    if (Estado() != estNaoFiscal) {
        std::string grupo = CodCNF;
        try {
            // Walks down from the code to the nearest title, an entry with '&' among its first
            // three characters: for code "05" with a title at "03" the receipt opens with "1903".
            // If a number is missing on the way, or no title is found, the item's own code is
            // used.
            for (int n = rtl::StrToIntDef(CodCNF, 0) - 1; n >= 1; --n) {
                TBrioECFComprovanteNaoFiscal* cnf = AchaCNFIndice(Zeros(n, 2));
                if (!cnf) break;
                if (cnf->Descricao.substr(0, 3).find('&') != std::string::npos) {
                    grupo = cnf->Indice;
                    break;
                }
            }
        } catch (const std::exception&) {
        }
        fsAguardaImpressao = true;
        EnviaComando("19" + grupo, fsVersaoSweda == swdST ? 5 : 15);
        fsTotalPago = -1;
    }
    // From swdB on the command ends with a field of 40 blanks.
    EnviaComando("07" + CodCNF + Montante(Valor, 12) + (fsVersaoSweda >= swdB ? std::string(40, ' ') : ""));
}

void TBrioECFSweda::NaoFiscalCompleto(const std::string& CodCNF, double Valor, const std::string& CodFormaPagto,
                                      const std::string& Obs, int IndiceBMP) {
    // The calls go through the component and not straight to this class, so they pass through the
    // same entry points that an application uses.
    TBrioECFComponenteBase* c = fpOwner->ComponenteECF();
    try {
        c->AbreNaoFiscal({}, {}, {});
        c->RegistraItemNaoFiscal(CodCNF, Valor, {});
        // A refused subtotal or payment is passed over, and the receipt is closed all the same.
        try {
            c->SubtotalizaNaoFiscal(0, {});
            c->EfetuaPagamentoNaoFiscal(CodFormaPagto, Valor, {}, false);
        } catch (const std::exception&) {
        }
        c->FechaNaoFiscal(Obs, IndiceBMP);
    } catch (...) {
        // Tries to leave no open receipt behind. An error while cancelling is swallowed, so the
        // caller sees the first error, the one that tells the cause.
        try {
            c->CancelaNaoFiscal();
        } catch (const std::exception&) {
        }
        throw;
    }
}

// ---- Reports and linked receipts ------------------------------------------------------------

void TBrioECFSweda::AbreRelatorioGerencial(int Indice) {
    fsAguardaImpressao = true;
    // The printers before swdST get a fixed 30 s of waiting before the first question about the
    // end of printing.
    if (fsVersaoSweda < swdST) fsEsperaMinima = rtl::IncSecond(rtl::Now(), 30);
    std::string cmd = "13S";
    if (Indice > 0) {
        TBrioECFRelatorioGerencial* rg = AchaRGIndice(Zeros(Indice, 2));
        if (!rg) {
            // No command follows, so both settings must be taken back, or they would act on the
            // next command, whatever it is.
            fsAguardaImpressao = false;
            fsEsperaMinima = 0;
            throw EBrioECFErro("Relatório Gerencial: " + std::to_string(Indice) + " não foi cadastrado.");
        }
        // The report is chosen by its description, filled up to 15 characters, and not by its
        // number.
        cmd += Pad(rg->Descricao, 15);
    }
    EnviaComando(cmd, fsVersaoSweda == swdST ? 10 : 50);
}

// Sends the text line by line with "080" in front; the linked receipt below uses the same command.
void TBrioECFSweda::LinhaRelatorioGerencial(const std::string& Linha, int) { EnviaTextoLinhaPorLinha(Linha, "080"); }

void TBrioECFSweda::LinhaCupomVinculado(const std::string& Linha) { EnviaTextoLinhaPorLinha(Linha, "080"); }

void TBrioECFSweda::ExecutaRelatorioGerencial(const rtl::TStringList& Relatorio, int Vias, int) {
    TBrioECFComponenteBase* c = fpOwner->ComponenteECF();
    // Generations before swdC have a fixed message and no pause between the copies.
    const bool antigo = fsVersaoSweda < swdC;
    for (int i = 1; i <= Vias; ++i) {
        FormMsgPinta(Formata(antigo ? "Enviando %s  %dª Via " : fsMsgRelatorio, "Relatório Gerencial", i));
        for (int l = 0; l < Relatorio.Count(); ++l)
            c->LinhaRelatorioGerencial(Relatorio[l].substr(0, static_cast<size_t>(fpColunas)), 0);
        // Between two copies the paper is fed and cut; after the last one FechaRelatorio takes
        // over.
        if (i < Vias) {
            c->PulaLinhas(0);
            c->CortaPapel(false);
            if (!antigo) AguardaPausaRelatorio(i);
        }
    }
    FormMsgPinta(antigo ? "Imprimindo Relatório Gerencial" : "Fechando Relatório Gerencial");
    // The copies are printed within one open report, so it is closed once.
    c->FechaRelatorio();
}

void TBrioECFSweda::AbreCupomVinculado(const std::string& COO, const std::string& CodFormaPagto, const std::string&,
                                       double) {
    const std::string coo = rtl::Trim(COO);
    // Four digits of the coupon number, or four blanks if it is not a number, and the payment
    // form: "000123" with "02" gives "012302". It is kept because ExecutaCupomVinculado opens
    // further copies with it.
    fsCMDVinculado = (rtl::StrIsNumber(coo) ? Zeros(rtl::StrToIntDef(coo, 0), 4) : std::string(4, ' ')) + CodFormaPagto;
    std::string extra;
    // Three of the generations expect 20 blanks and "01" at the end.
    if (fsVersaoSweda == swdB || fsVersaoSweda == swdD || fsVersaoSweda == swdST) extra = std::string(20, ' ') + "01";
    fsAguardaImpressao = true;
    EnviaComando("1900" + fsCMDVinculado + extra, fsVersaoSweda == swdST ? 5 : 10);
    AguardaEstado({estNaoFiscal}, 2000);
    // Set after the command has passed; FechaRelatorio reads it for version 1.1 of swdB.
    fsEmVinculado = true;
}

void TBrioECFSweda::ExecutaCupomVinculado(const rtl::TStringList& Relatorio, int Vias) {
    // From swdC on the procedure of the base class is enough; the rest is for the older printers.
    if (fsVersaoSweda >= swdC) {
        TBrioECFClass::ExecutaCupomVinculado(Relatorio, Vias);
        return;
    }
    TBrioECFComponenteBase* c = fpOwner->ComponenteECF();
    for (int i = 1; i <= Vias; ++i) {
        FormMsgPinta(Formata("Enviando %s  %dª Via ", "Cupom Vinculado", i));
        for (int l = 0; l < Relatorio.Count(); ++l)
            c->LinhaCupomVinculado(Relatorio[l].substr(0, static_cast<size_t>(fpColunas)));
        // The first copy was opened by AbreCupomVinculado. Each further one is opened here with
        // the data kept from it.
        if (i < Vias) {
            c->PulaLinhas(0);
            fsAguardaImpressao = true;
            EnviaComando("1900" + fsCMDVinculado);
        }
    }
    // Closing comes after all copies have been sent, once per copy, with the pause for tearing off
    // between them.
    for (int i = 1; i <= Vias; ++i) {
        FechaRelatorio();
        if (i < Vias) AguardaPausaRelatorio(i);
    }
}

void TBrioECFSweda::FechaRelatorio() {
    bool esperar = false;
    // The status decides what is sent, so the method may be called when nothing is open: it then
    // sends no closing command.
    const TSwedaStatus s = LeStatus();
    const bool b11 = fsVersaoSweda == swdB && rtl::Trim(fsNumVersao) == "1.1";
    if (s.Valido) {
        std::string flags;
        // The closing flags differ by generation; version 1.1 of swdB, swdD and swdA get none
        // here.
        if ((fsVersaoSweda == swdB && !b11) || fsVersaoSweda == swdC)
            flags = "NN";
        else if (fsVersaoSweda == swdST)
            flags = "N";
        // Both tests stand for a document that "12" closes: a non-fiscal one, or document "08"
        // within a sale. Type 'C' is left alone in the first case.
        if ((s.TipoDocumento != 'C' && s.NomeDocumento == "N.FISCAL") ||
            (s.CodigoDocumento == "08" && s.NomeDocumento == "VENDAS")) {
            fsAguardaImpressao = true;
            EnviaComando("12" + flags, 10);
            if (fsVersaoSweda == swdD) {
                fsAguardaImpressao = true;
                // swdD gets a second closing command, this time with "N", and is then given time
                // to become free.
                EnviaComando("12N", 10);
                esperar = true;
            }
        } else if (s.TipoDocumento != 'C' && s.NomeDocumento == "LEIT. X") {
            fsAguardaImpressao = true;
            // An open reading X, which is how a management report shows in the status, is closed
            // with "08" and not with "12".
            EnviaComando("08", 10);
            esperar = true;
        }
    }
    if (b11 && fsEmVinculado) {
        // Cleared before the commands, so this extra reading runs once per linked receipt even if
        // it fails.
        fsEmVinculado = false;
        try {
            EnviaComando("13N");
            DataHora();
        } catch (const std::exception&) {
        }
    }
    if (esperar) AguardaEstado({estLivre}, 2000);
}

// ---- Printer commands -----------------------------------------------------------------------

void TBrioECFSweda::PulaLinhas(int NumLinhas) {
    if (NumLinhas == 0) NumLinhas = fsLinhasEntreCupons;
    // The command has room for one digit, so the number is held between 0 and 9. A 0 from the
    // caller has already been replaced by the setting above.
    NumLinhas = std::clamp(NumLinhas, 0, 9);
    EnviaComando((fsVersaoSweda == swdA ? "089D" : "089") + std::to_string(NumLinhas));
}

void TBrioECFSweda::CortaPapel(bool CorteParcial) {
    // Printers with MFD have one cutting command, so CorteParcial makes no difference to them.
    if (fpMFD)
        EnviaComando("087");
    else
        TBrioECFClass::CortaPapel(CorteParcial);
}

void TBrioECFSweda::AbreGaveta() {
    const char m = fsModeloSweda;
    try {
        // Four model letters open the drawer with "21", the others with "42".
        EnviaComando(m == 'B' || m == 'C' || m == 'E' || m == 'H' ? "21" : "42");
    } catch (const std::exception&) {
        // An error is not passed on, so a drawer that does not open cannot stop a sale; the
        // printer just gets a short rest.
        Dorme(300);
    }
}

void TBrioECFSweda::CorrigeEstadoErro(bool Reducao) {
    TBrioECFClass::CorrigeEstadoErro(Reducao);
    try {
        // Sets the printer's clock from the computer, time first and then date ("nn" are the
        // minutes). A refusal is ignored, because the correction by the base class has already
        // run.
        EnviaComando("35" + rtl::FormatDateTime("hhnnssddmmyy", rtl::Now()));
    } catch (const std::exception&) {
    }
}

void TBrioECFSweda::IdentificaPAF(const std::string& NomeVersao, const std::string& MD5) {
    // Two fields of 42 characters, the MD5 first although it is the second argument; longer texts
    // are cut.
    EnviaComando("57" + Pad(MD5, 42) + Pad(NomeVersao, 42));
}

// Has to run before a component is asked for the ecfSweda model. The function registered creates a
// new driver for its component and hands over the ownership.
void RegistraDriverSweda() {
    TBrioECF::RegistraDriver(ecfSweda, [](TBrioECF* AOwner) -> std::unique_ptr<TBrioECFClass> {
        return std::make_unique<TBrioECFSweda>(AOwner);
    });
}

}  // namespace ecf
