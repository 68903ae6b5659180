/*
 * Drives a fiscal printer through numbered commands with text parameters. An operation fills the
 * one shared command object, number first and then parameters, and EnviaComando hands it to the
 * current transport, which is either serial frames or the Epson library. The transport leaves the
 * decoded answer in the one shared reply object, so a further query overwrites it and needed
 * fields must be copied or stored first. Values of the current document go to a name and value
 * memory, mirrored in a text file that Ativar reloads when it still matches the printer. Brand
 * differences are decided by the brand text read at activation.
 */
#include "ecf/BrioECFEscECF.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <functional>
#include <map>
#include <thread>

#include "ecf/BrioECF.h"
#include "ecf/BrioECFErro.h"
#include "ecf/BrioECFTabelas.h"
#include "platform/device/BrioDevice.h"
#include "platform/dll/Dll.h"
#include "platform/retornos/RetornosFabricantes.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Math.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"

namespace ecf {

namespace {

// Zero and negative waits return at once, so a configured interval can be passed without a test.
void Dorme(int ms) {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// A TDateTime counts days, hence the division by the 86,400,000 milliseconds of a day: 1000 ms
// adds about 0.0000116.
rtl::TDateTime DaquiA(int ms) { return rtl::Now() + ms / 86400000.0; }

// Built by length, so a zero byte also gives a string of one character.
std::string Byte(unsigned char b) { return std::string(1, static_cast<char>(b)); }

// Only the brand is put in upper case, so the name passed in must already be in upper case.
bool Contem(const std::string& marca, const char* nome) {
    return rtl::UpperCase(marca).find(nome) != std::string::npos;
}

// Every trailing "|" removed.
std::string SemBarrasNoFim(std::string s) {
    while (!s.empty() && s.back() == '|') s.pop_back();
    return s;
}

// A printer amount in cents ("," and "." removed) as a value.
double Centavos(const std::string& s) {
    // The separators are dropped, not interpreted, so the text must carry two decimals: "1.234,56"
    // becomes 123456 and then 1234.56, while "12,5" would read as 1.25. Text that is not a number
    // gives 0.
    std::string d;
    for (char c : s)
        if (c != ',' && c != '.') d += c;
    return rtl::StrToInt64Def(rtl::Trim(d), 0) / 100.0;
}

// Version numbers compared one by one at the ".".
bool VersaoAoMenos(const std::string& versao, std::initializer_list<int> minima) {
    const std::vector<std::string> partes = rtl::SplitString(versao, ".");
    size_t i = 0;
    for (int m : minima) {
        // A part that is missing or not a number counts as 0, so "1.0" fails against {1, 0, 2}.
        // The comparison is numeric, so "1.0.10" passes where comparing text would rank it below
        // "1.0.2".
        const int n = i < partes.size() ? rtl::StrToIntDef(rtl::Trim(partes[i]), 0) : 0;
        if (n != m) return n > m;
        ++i;
    }
    return true;
}

}  // namespace

// ---- Serial transport ---------------------------------------------------------------------------

TBrioECFEscECFProtocolo::TBrioECFEscECFProtocolo(TBrioECFEscECF* AECFEscECF) : fpECFEscECF(AECFEscECF) {}

// Opens the port through the base class and looks for the printer with the current handshake, then
// with DTR/DSR, then falls back to none. The last fallback is not tested here, and running out of
// synchronisation tries raises nothing, so a silent printer shows up only at the first command.
void TBrioECFEscECFProtocolo::Ativar() {
    TBrioECFEscECF& d = *fpECFEscECF;
    device::TBrioDevice* dev = d.Device();
    if (!dev || !dev->IsSerialPort())
        throw EBrioECFErro("A impressora: " + d.ModeloStr() + " requer" + "\r\n" +
                           "Porta Serial:  (COM1, COM2, COM3, ...)");
    d.AtivarBase();
    if (!d.EmLinha(d.TimeOut())) {
        if (dev->HandShake() != device::TBrioHandShake::hsDTR_DSR)
            dev->SetHandShake(device::TBrioHandShake::hsDTR_DSR);
        if (!d.EmLinha(d.TimeOut()) && dev->HandShake() != device::TBrioHandShake::hsNenhum)
            dev->SetHandShake(device::TBrioHandShake::hsNenhum);
    }
    // A newly opened port needs a new sequence number; with the flag left set, SincronizaSequencia
    // would skip its loop and the old number would be used.
    fsSincronizou = false;
    fsTentouSincronizar = false;
    fsTimeOutStatus = 0;
    d.RespostasComando().Clear();
    SincronizaSequencia();
}

// The qualified call matters: the driver's own Desativar delegates to this method while active, so
// an ordinary call would come straight back here without end.
void TBrioECFEscECFProtocolo::Desativar() { fpECFEscECF->TBrioECFClass::Desativar(); }

// Agrees the command sequence number with the printer: SYN goes out and two bytes must come back,
// SYN and a number. It returns at once when already synchronised and gives up quietly after six
// failures, leaving fsSincronizou false so that the next command tries again.
void TBrioECFEscECFProtocolo::SincronizaSequencia() {
    TBrioECFEscECF& d = *fpECFEscECF;
    device::TBlockSerial& serial = d.Device()->Serial();
    fsFalhas = 0;
    while (!fsSincronizou && fsFalhas < 6) {
        d.GravaLog("    Sincronismo TX -> " + Byte(escecf::SYN), true);
        serial.SendByte(escecf::SYN);
        std::string r;
        try {
            r = serial.RecvBufferStr(2, 2000);
        } catch (const std::exception&) {
            // A read that fails counts like a wrong answer: the empty text misses the two-byte
            // test below and costs one try.
            r.clear();
        }
        d.GravaLog("    Sincronismo RX <- " + r, true);
        if (r.size() == 2 && static_cast<unsigned char>(r[0]) == escecf::SYN) {
            // The next command takes the number after the one received: 41 gives 42, and 255 wraps
            // to 0 through the cast to a byte.
            d.fsEscECFComando.SetSEQ(static_cast<uint8_t>(static_cast<unsigned char>(r[1]) + 1));
            fsSincronizou = true;
        } else {
            ++fsFalhas;
            d.GravaLog("     Falha SYN: " + std::to_string(fsFalhas));
            // Late bytes are dropped so that the next SYN is not paired with the remains of this
            // answer.
            serial.Purge();
            Dorme(100);
        }
    }
}

// Asks for the state of the command, or for reply block number fsSPR. It empties Retorno, allows
// one second for an answer and moves the overall limit forward, so a long job is not cut off while
// the printer keeps answering.
void TBrioECFEscECFProtocolo::SolicitaStatus(std::string& Retorno, rtl::TDateTime& TempoLimite) {
    TBrioECFEscECF& d = *fpECFEscECF;
    const std::string enq = Byte(escecf::ENQ) + Byte(fsSPR);
    d.GravaLog("         Status TX -> " + enq, true);
    d.Device()->Serial().SendString(enq);
    Retorno.clear();
    fsTimeOutStatus = DaquiA(1000);
    TempoLimite = rtl::IncSecond(rtl::Now(), d.TimeOut());
}

// Sends the stored frame byte for byte, thus with the same sequence number, and renews only the
// overall limit. Emptying Retorno and renewing the one-second status deadline are left to the
// callers.
void TBrioECFEscECFProtocolo::Reenvia(rtl::TDateTime& TempoLimite) {
    TBrioECFEscECF& d = *fpECFEscECF;
    d.GravaLog("        Reenvio TX -> " + d.ComandoEnviado(), true);
    d.Device()->Serial().SendString(d.ComandoEnviado());
    TempoLimite = rtl::IncSecond(rtl::Now(), d.TimeOut());
}

// Empty text, the usual case, means the command is already prepared in the shared object.
// Otherwise byte 0 is the command, byte 1 the extension and the rest holds one parameter per line;
// at least 7 bytes are required. An extension other than 0 goes with command 255 and with no
// other.
void TBrioECFEscECFProtocolo::TomaComandoBruto(const std::string& ACmd) {
    if (ACmd.empty()) return;
    if (ACmd.size() < 7) throw EBrioECFErro("Comando EscECF inválido");
    const auto cmd = static_cast<uint8_t>(ACmd[0]);
    const auto ext = static_cast<uint8_t>(ACmd[1]);
    if (cmd == 255 && ext == 0) throw EBrioECFErro("Erro ! CMD = 255 e EXT = 0");
    if (cmd != 255 && ext != 0) throw EBrioECFErro("Erro ! EXT deve ser 0 quando comando <> 255");
    TBrioECFEscECFComando& c = fpECFEscECF->fsEscECFComando;
    c.SetCMD(cmd);
    c.SetEXT(ext);
    const std::string resto = ACmd.substr(2);
    size_t ini = 0;
    while (ini < resto.size()) {
        // CR, LF and CR LF each end one parameter: "A", CR LF, CR LF, "B" gives "A", an empty
        // parameter and "B". A break at the very end adds no empty parameter.
        size_t fim = resto.find_first_of("\r\n", ini);
        if (fim == std::string::npos) fim = resto.size();
        c.Params().push_back(resto.substr(ini, fim - ini));
        ini = fim;
        if (ini < resto.size() && resto[ini] == '\r') ++ini;
        if (ini < resto.size() && resto[ini] == '\n') ++ini;
    }
}

// Decides what a decoded reply means. Category 0, or one without a description, is success and
// waits the configured interval; category 12 goes to the paper-end handling; any other is raised,
// after at most one new synchronisation when the caller allows it.
void TBrioECFEscECFProtocolo::TrataErro(bool PermiteSincronizar) {
    TBrioECFEscECF& d = *fpECFEscECF;
    TBrioECFEscECFResposta& r = d.fsEscECFResposta;
    std::string erro;
    if (r.CAT() != 0) {
        try {
            erro = d.DescreveErro();
        } catch (const std::exception& e) {
            erro = std::string("Resposta do ECF inválida\r\n") + e.what();
        }
    }
    if (erro.empty()) {
        Dorme(d.IntervaloAposComandoMs());
        return;
    }
    // Category 15 with reason 1 is handled as a lost sequence number. fsTentouSincronizar limits
    // this to one new attempt; a second refusal of the same kind falls through and is raised.
    if (PermiteSincronizar && r.CAT() == 15 && r.RET().ECF() == 1 && !fsTentouSincronizar) {
        d.GravaLog("    Falha SYN - RX <- " + r.Resposta(), true);
        fsSincronizou = false;
        fsTentouSincronizar = true;
        // The empty argument sends again the command still held in the shared object. With
        // fsSincronizou false the nested call first agrees a new number, and it handles its own
        // errors, so nothing is left to do here afterwards.
        EnviaComando_ECF({});
        return;
    }
    erro = "Erro retornado pela Impressora: " + d.ModeloStr() + "\r\n\r\n" + erro;
    // A refusal by the printer has this same class, not only a silent line. ReducaoZ catches it
    // and then tells the cases apart by the category and reason left in the reply object, so
    // changing the class would disable its retries.
    if (r.CAT() != 12) throw EBrioECFSemResposta(erro);
    d.TrataFimDePapel();
}

// Runs one exchange over the serial port: synchronise, build the frame, send it, wait for the
// final reply, advance the sequence number and judge the result. It returns empty text; callers
// take the answer from the shared reply object.
std::string TBrioECFEscECFProtocolo::EnviaComando_ECF(const std::string& ACmd) {
    TBrioECFEscECF& d = *fpECFEscECF;
    TBrioECFEscECFComando& c = d.fsEscECFComando;
    TBrioECFEscECFResposta& r = d.fsEscECFResposta;
    const int timeOutAntes = d.TimeOut();
    // Puts the time-out back and clears the retry flag on every way out, exceptions included. The
    // inner catch is needed because a destructor that throws while another exception is unwinding
    // ends the program.
    struct Final {
        TBrioECFEscECF& d;
        TBrioECFEscECFProtocolo& p;
        int t;
        ~Final() {
            try {
                d.SetTimeOut(t);
            } catch (...) {
            }
            p.fsTentouSincronizar = false;
        }
    } final{d, *this, timeOutAntes};

    fsWAKCounter = 0;
    fsTimeOutStatus = 0;
    // Must come before the frame is built, so that the sequence number just agreed is the one
    // sent.
    SincronizaSequencia();
    TomaComandoBruto(ACmd);
    r.Clear(true);
    const std::string frame = c.Comando();
    if (fsTentouSincronizar) d.GravaLog("         Status TX -> " + frame, true);
    fsACK = false;
    fsFalhas = 0;
    fsSPR = 0;
    d.SetComandoEnviado({});
    d.SetRespostaComando({});
    // A command may ask for more time than the configured time-out, never for less; the old value
    // returns when the call ends.
    d.SetTimeOut(std::max(timeOutAntes, c.TimeOut()));
    device::TBlockSerial& serial = d.Device()->Serial();
    serial.SetDeadlockTimeout(2000);
    do {
        // Old input is dropped before each attempt, so a late byte of the previous exchange is not
        // taken for the start of this reply.
        serial.Purge();
    } while (!d.TransmitirComando(frame));
    // Reenvia sends this stored copy, so it has to be in place before the reading starts.
    d.SetComandoEnviado(frame);
    d.LeRespostaComando();
    d.GravaLog("            Resposta: SEQ:" + std::to_string(r.SEQ()) + " CMD:" + std::to_string(r.CMD()) +
                   " EXT:" + std::to_string(r.EXT()) + " CAT:" + std::to_string(r.CAT()) + " RET:" + r.RET().RET() +
                   " TBR:" + std::to_string(r.TBR()) + " BRS:\"" + r.BRS() + "\" CHK:" + std::to_string(r.CHK()),
               true);
    // The number advances before the error check, because TrataErro may throw and the printer has
    // used this number even for a refused command. A reply with 255 gives 0.
    c.SetSEQ(static_cast<uint8_t>(r.SEQ() + 1));
    TrataErro(true);
    return {};
}

// Judges what has arrived so far by its first byte and answers true only when the final reply is
// in the reply object. ACK leads to a status request, DC1 means busy, SOH starts a data block and
// NAK a refusal. On the way it may empty Retorno, send again and move the time limit.
bool TBrioECFEscECFProtocolo::VerificaFimLeitura(std::string& Retorno, rtl::TDateTime& TempoLimite) {
    TBrioECFEscECF& d = *fpECFEscECF;
    TBrioECFEscECFComando& c = d.fsEscECFComando;
    TBrioECFEscECFResposta& r = d.fsEscECFResposta;
    device::TBlockSerial& serial = d.Device()->Serial();
    bool fim = false;
    unsigned char primeiro = 0;
    if (!Retorno.empty()) {
        primeiro = static_cast<unsigned char>(Retorno[0]);
        if (primeiro == escecf::SOH) {
            fim = escecf::BlocoCompleto(Retorno);
        } else if (primeiro == escecf::ACK) {
            // The command was accepted, so its reply blocks are asked for from number 0.
            fsSPR = 0;
            fsACK = true;
            d.GravaLog("                RX <- " + Retorno, true);
            SolicitaStatus(Retorno, TempoLimite);
        } else if (primeiro == escecf::DC1) {
            fim = Retorno.size() > 5;
            // Busy before any ACK means the command itself was not taken, so after a short wait
            // the whole frame goes again instead of a status request.
            if (fim && !fsACK) {
                d.GravaLog("                RX <- " + Retorno, true);
                Dorme(100);
                Reenvia(TempoLimite);
                Retorno.clear();
                fim = false;
            }
        } else if (primeiro == escecf::NAK) {
            // A complete NAK answer counts as final: it is decoded below and TrataErro reports it
            // from its category.
            fim = Retorno.size() > 5;
        }
    }
    if (fim) {
        try {
            r.SetResposta(Retorno);
            // A data block with another sequence number answers some other command and is thrown
            // away. The local exception joins the path of a block that cannot be decoded.
            if (primeiro == escecf::SOH && r.SEQ() != c.SEQ())
                throw EBrioECFCMDInvalido("Sequencia de Resposta (" + std::to_string(r.SEQ()) + ")" +
                                          "diferente da enviada (" + std::to_string(c.SEQ()) +
                                          "). Bloco Desprezado");
        } catch (const EBrioECFCMDInvalido& e) {
            d.GravaLog("              Erro <- " + std::string(e.what()) + " - " + Retorno, true);
            fim = false;
            Retorno.clear();
            ++fsFalhas;
            d.GravaLog("         Falha: " + std::to_string(fsFalhas), true);
            // Each of the first five bad replies brings a new status request. After the sixth
            // nothing more is sent, so the wait can only run out.
            if (fsFalhas <= 5) {
                serial.Purge();
                SolicitaStatus(Retorno, TempoLimite);
            }
        }
    }
    if (fim) {
        if (primeiro == escecf::DC1) {
            // Each busy answer costs a wait of 50 ms, so the count times 50 approximates the time
            // spent busy: with a time-out of 5 seconds the frame is sent again at the 100th
            // answer. This applies to commands 22 and 26 on that brand only.
            const bool loopBematech = fsWAKCounter > 0 && (c.CMD() == 22 || c.CMD() == 26) && d.MarcaBematech() &&
                                      fsWAKCounter * 50 >= d.TimeOut() * 1000;
            if (loopBematech) {
                d.GravaLog("*** Bematech em possível loop: " + std::to_string(fsWAKCounter) +
                           " respostas de Ocupada. Reenviando o último comando");
                Reenvia(TempoLimite);
                Retorno.clear();
                fsWAKCounter = 0;
            } else {
                // Being busy is not a failure: fsFalhas stays as it is and the status request
                // renews the time limit, so the wait goes on as long as the printer keeps
                // answering.
                ++fsWAKCounter;
                d.GravaLog("                RX <- " + Retorno + " (" + std::to_string(fsWAKCounter) + ")", true);
                Dorme(50);
                SolicitaStatus(Retorno, TempoLimite);
            }
            fim = false;
        } else if (primeiro == escecf::SOH && r.CAT() == 0 && (r.RET().ECF() & 1) == 0) {
            d.GravaLog("     " + rtl::IntToStrZero(r.TBR(), 4) + " bytes RX <- " + Retorno, true);
            ++fsSPR;
            SolicitaStatus(Retorno, TempoLimite);
            fim = false;
        }
    }
    // Handles silence after a status request. The deadline is 0 until the first request, so this
    // cannot run before an ACK has been seen, and five failures exhaust it.
    if (!fim && fsTimeOutStatus > 0 && rtl::Now() > fsTimeOutStatus && fsFalhas < 5) {
        ++fsFalhas;
        d.GravaLog("         Falha: " + std::to_string(fsFalhas));
        serial.Purge();
        Dorme(50);
        // The first silence on a register query only repeats the status request; later ones, and
        // other commands, repeat the whole frame.
        if (fsFalhas == 1 && c.CMD() == 26) {
            SolicitaStatus(Retorno, TempoLimite);
        } else {
            Reenvia(TempoLimite);
            // Reenvia does not touch the status deadline. Without this line the old one would
            // still be past at the next call and another failure would be counted at once.
            fsTimeOutStatus = DaquiA(1000);
        }
    }
    return fim;
}

// ---- Library transport ----------------------------------------------------------------------

namespace {
const char* const kInterfaceEpson = "InterfaceEpson.dll";
// The odd extra byte leaves room for the terminating zero that EnviaComando_ECF forces into the
// last position.
constexpr size_t kTamanhoBufferOut = 65537;
}  // namespace

TBrioECFEscECFProtocoloEpsonDLL::TBrioECFEscECFProtocoloEpsonDLL(TBrioECFEscECF* AECFEscECF)
    : TBrioECFEscECFProtocolo(AECFEscECF), fsBiblioteca(std::make_unique<dll::TBiblioteca>()),
      BufferOut(kTamanhoBufferOut, '\0') {
    // A missing library or entry point throws here, so no half-bound transport exists. The driver
    // assigns the new transport only after construction, so it keeps its previous one in that
    // case.
    CarregaFuncoesDLL();
}

TBrioECFEscECFProtocoloEpsonDLL::~TBrioECFEscECFProtocoloEpsonDLL() = default;

// Loads the library once and binds three entry points. Pointers already bound are kept, so calling
// it again does no harm.
void TBrioECFEscECFProtocoloEpsonDLL::CarregaFuncoesDLL() {
    if (!fsBiblioteca->Carregada()) {
        try {
            fsBiblioteca->Carregar(kInterfaceEpson, fpECFEscECF->PathDLL());
        } catch (const dll::EDllErro&) {
            // Reported below, by the first entry point that cannot be bound.
        }
    }
    // The pointer type comes from the member being bound; nothing checks it against the library,
    // so that declaration must match the exported function exactly.
    auto liga = [&](auto& ponteiro, const char* nome) {
        if (ponteiro) return;
        void* f = fsBiblioteca->Endereco(nome);
        if (!f)
            throw EBrioECFErro(std::string("Erro ao carregar a função:") + nome + " de: " + kInterfaceEpson);
        ponteiro = reinterpret_cast<std::remove_reference_t<decltype(ponteiro)>>(f);
    };
    liga(xEPSON_Serial_Abrir_Porta, "EPSON_Serial_Abrir_Porta");
    liga(xEPSON_Serial_Fechar_Porta, "EPSON_Serial_Fechar_Porta");
    liga(xEPSON_Send_From_FileEX, "EPSON_Send_From_FileEX");
}

// The library opens the port itself and each call returns a whole reply, so there is no handshake
// search and no sequence number to agree, unlike the serial transport.
void TBrioECFEscECFProtocoloEpsonDLL::Ativar() {
    TBrioECFEscECF& d = *fpECFEscECF;
    // Provisional value: the driver's Ativar sets 850 once the brand read from the printer turns
    // out to be Epson.
    d.SetPaginaDeCodigo(852);
    d.GravaLog("   xEPSON_Serial_Abrir_Porta( 115200, 0 )");
    const int r = xEPSON_Serial_Abrir_Porta(115200, 0);
    if (r != 0)
        throw EBrioECFErro("Erro: " + std::to_string(r) + " ao abrir a Porta: " + d.Device()->Porta() +
                           ", usando: " + kInterfaceEpson);
    d.AtivarBase();
}

void TBrioECFEscECFProtocoloEpsonDLL::Desativar() {
    TBrioECFEscECF& d = *fpECFEscECF;
    d.GravaLog("   xEPSON_Serial_Fechar_Porta");
    const int r = xEPSON_Serial_Fechar_Porta();
    if (r != 0)
        throw EBrioECFErro("Erro: " + std::to_string(r) + " ao Fechar a PortaPorta: " + d.Device()->Porta() +
                           ", usando: " + kInterfaceEpson);
    d.TBrioECFClass::Desativar();
}

// The library call returns only with its reply, so there is nothing left to wait for.
bool TBrioECFEscECFProtocoloEpsonDLL::VerificaFimLeitura(std::string&, rtl::TDateTime&) { return true; }

// Sends the prepared command as text, the number in two hexadecimal digits and then each
// parameter, all ended by "|": command 26 with the parameter "15|0" becomes "1A|15|0|". The
// extension is not sent. Unlike the serial transport it returns the raw reply, besides filling the
// reply object.
std::string TBrioECFEscECFProtocoloEpsonDLL::EnviaComando_ECF(const std::string& ACmd) {
    TBrioECFEscECF& d = *fpECFEscECF;
    TBrioECFEscECFComando& c = d.fsEscECFComando;
    TBrioECFEscECFResposta& r = d.fsEscECFResposta;
    TomaComandoBruto(ACmd);
    r.Clear(true);
    std::string texto = rtl::IntToHex(c.CMD(), 2) + "|";
    for (const std::string& p : c.Params()) texto += p + "|";
    // The library receives a C string, which a zero byte would cut short. AjustaLinhasTexto ends
    // its text with such a byte, so it travels as a word instead.
    texto = rtl::StringReplace(texto, std::string(1, '\0'), "[NULL]", rtl::rfReplaceAll);
    // An untouched buffer then reads as an empty reply, not as the one of the previous command.
    BufferOut[0] = '\0';
    d.GravaLog("   xEPSON_Send_From_FileEX -> " + texto, true);
    const int resultado = xEPSON_Send_From_FileEX(texto.c_str(), BufferOut.data());
    BufferOut.back() = '\0';
    d.SetComandoEnviado(texto);
    d.SetRespostaComando(rtl::TrimRight(std::string(BufferOut.data())));
    const std::string resposta = d.RespostaComando();
    d.GravaLog("      Resp: " + std::to_string(resultado) + "  Retorno:" + resposta, true);
    // A failing result that still brings a reply is not raised here: the category inside the reply
    // says more, and TrataErro reports it below.
    if (resultado != 0 && resposta.empty())
        throw EBrioECFErro("Erro: " + std::to_string(resultado) + " ao executar EPSON_Send_From_FileEX");
    const std::vector<std::string> campos = rtl::SplitString(resposta, "|");
    if (campos.size() < 5) throw EBrioECFCMDInvalido("Resposta Inválida de EPSON_Send_From_FileEX");
    // The category and the four return bytes, each a byte: another number (256 cut to a byte would
    // read as no error) is a reply the library garbled.
    auto byte = [&](size_t i) {
        int v = -1;
        if (!rtl::TryStrToInt(rtl::Trim(campos[i]), v) || v < 0 || v > 255)
            throw EBrioECFCMDInvalido("Resposta Inválida de EPSON_Send_From_FileEX");
        return static_cast<uint8_t>(v);
    };
    r.SetCAT(byte(0));
    r.RET().SetBytes(byte(1), byte(2), byte(3), byte(4));
    size_t pos = 0;
    // Skips five separators: in "0|0|0|0|0|ABC|" the data starts at 10. Five fields guarantee four
    // separators, so only the last search can fail; npos plus 1 is then 0, which the next line
    // takes as no data.
    for (int i = 0; i < 5; ++i) pos = resposta.find('|', pos) + 1;
    r.SetBRS(pos == 0 ? std::string() : resposta.substr(pos));
    r.Params().assign(campos.begin() + 5, campos.end());
    // No new synchronisation: this transport keeps no sequence number.
    TrataErro(false);
    return resposta;
}

// ---- Driver -------------------------------------------------------------------------------------

TBrioECFEscECF::TBrioECFEscECF(TBrioECFComponenteBase* AOwner)
    : TBrioECFClass(AOwner), fsEscECFProtocolo(std::make_unique<TBrioECFEscECFProtocolo>(this)) {
    if (fpDevice) fpDevice->SetHandShake(device::TBrioHandShake::hsDTR_DSR);
    // Ativar resets the columns and flags below but not the code page, so this value lasts until a
    // transport or brand replaces it.
    fpPaginaDeCodigo = 1252;
    fpModeloStr = "EscECF";
    fpColunas = 48;
    fpMFD = true;
    fpTermica = true;
    fpIdentificaConsumidorRodape = true;
    fpRespostasComando->Clear();
}

TBrioECFEscECF::~TBrioECFEscECF() = default;

// The brand tests search the text read by Ativar. Before the first activation that text is empty
// and all three answer false.
bool TBrioECFEscECF::MarcaBematech() const { return Contem(fsMarcaECF, "BEMATECH"); }
bool TBrioECFEscECF::MarcaDaruma() const { return Contem(fsMarcaECF, "DARUMA"); }
bool TBrioECFEscECF::MarcaEpson() const { return Contem(fsMarcaECF, "EPSON"); }

// Only an active driver lets the transport close its connection; otherwise the library would be
// asked to close a port it has not opened.
void TBrioECFEscECF::Desativar() {
    if (fpAtivo) fsEscECFProtocolo->Desativar();
    else TBrioECFClass::Desativar();
}

std::string TBrioECFEscECF::ModeloStr() { return rtl::Trim(fsMarcaECF).empty() ? "EscECF" : fsMarcaECF; }

// Category 16 carries codes of the maker's own, so the text is looked up in the table for the
// brand. A brand without a table here passes empty text on to the general description.
std::string TBrioECFEscECF::DescreveErro() {
    const TBrioECFEscECFRET& ret = fsEscECFResposta.RET();
    std::string fabricante;
    if (fsEscECFResposta.CAT() == 16) {
        if (MarcaEpson()) retornos::DescRetornoEpson(ret.SPR(), ret.ECF(), fabricante);
        else if (MarcaDaruma()) retornos::DescRetornoDaruma(ret.SPR(), ret.ECF(), fabricante);
    }
    return escecf::DescreveErro(fsEscECFResposta.CAT(), ret.ECF(), fabricante);
}

std::string TBrioECFEscECF::EnviaComando_ECF(const std::string& cmd) {
    return fsEscECFProtocolo->EnviaComando_ECF(cmd);
}

bool TBrioECFEscECF::VerificaFimLeitura(std::string& Retorno, rtl::TDateTime& TempoLimite) {
    return fsEscECFProtocolo->VerificaFimLeitura(Retorno, TempoLimite);
}

// Forgets what was known of the previous printer, picks the transport by port type, opens it,
// reads the identification register and applies the brand's differences. An error after the
// opening closes the port again and is passed on. On an active driver it does nothing.
void TBrioECFEscECF::Ativar() {
    if (fpAtivo) return;
    fsNumVersao.clear();
    fsVersaoEscECF.clear();
    // These identification values belong to one printer. NumCRO and NumLoja query only while their
    // text is empty, so without clearing them another printer would show the old values.
    fsNumECF.clear();
    fsNumCRO.clear();
    fsNumLoja.clear();
    fsMarcaECF.clear();
    fsModeloECF.clear();
    fsPAF.clear();
    fsEmPagamento = false;
    // Brand-dependent values go back to their defaults, because an earlier activation may have set
    // 57 columns for one brand or 20 footer lines for another.
    fpMFD = true;
    fpTermica = true;
    fpColunas = 48;
    fpNumMaxLinhasRodape = 8;
    fpAtivo = false;
    const bool porBiblioteca = fpDevice && fpDevice->IsDLLPort();
    // The transport is replaced only when its kind no longer fits the port. The library class
    // derives from the serial one, so the cast has to test for the derived class.
    if (porBiblioteca != (dynamic_cast<TBrioECFEscECFProtocoloEpsonDLL*>(fsEscECFProtocolo.get()) != nullptr)) {
        if (porBiblioteca)
            fsEscECFProtocolo = std::make_unique<TBrioECFEscECFProtocoloEpsonDLL>(this);
        else
            fsEscECFProtocolo = std::make_unique<TBrioECFEscECFProtocolo>(this);
    }
    fsEscECFProtocolo->Ativar();
    try {
        if (RetornaInfoECF("15|0").empty())
            throw EBrioECFNaoInicializado("Erro inicializando a impressora " + ModeloStr());
        const auto& p = fsEscECFResposta.Params();
        // Reads the live reply, so every field must be taken before anything below sends another
        // command. A missing field reads as empty text.
        auto campo = [&](size_t n) { return n < p.size() ? rtl::Trim(p[n]) : std::string(); };
        fsMarcaECF = campo(0);
        fsModeloECF = campo(1);
        fsNumECF = campo(4);
        fsNumVersao = campo(13);
        fsVersaoEscECF = campo(19);
        // Missing or unreadable decimals default to 2 for prices and 3 for quantities, and neither
        // may exceed 3.
        SetDecimaisPreco(std::min(rtl::StrToIntDef(campo(11), 2), 3));
        SetDecimaisQtd(std::min(rtl::StrToIntDef(campo(12), 3), 3));
        if (MarcaBematech()) {
            // A limit already set by the caller is kept; 0 means not set.
            if (fsMaxLinhasBuffer == 0) fsMaxLinhasBuffer = 5;
            if (VersaoAoMenos(fsNumVersao, {1, 0, 2})) fpNumMaxLinhasRodape = 20;
        } else if (MarcaEpson()) {
            fpPaginaDeCodigo = 850;
            fpColunas = 57;
        }
        fsArqMemoria = fsNomeArqMemoria;
        if (fsArqMemoria.empty()) {
            // The default file carries the printer's number in exactly three characters: "7" gives
            // "BrioECFEscECF007.txt", and a longer number keeps its first three.
            std::string n = rtl::Trim(fsNumECF);
            while (n.size() < 3) n = "0" + n;
            fsArqMemoria = rtl::IncludeTrailingPathDelimiter(rtl::ApplicationPath()) +
                           "BrioECFEscECF" + n.substr(0, 3) + ".txt";
        }
        // Last on purpose: the saved memory is accepted only after comparing its gross sales with
        // those of the printer, which must be answering by now.
        CarregaMemoria();
    } catch (...) {
        Desativar();
        throw;
    }
}

// Queries one register; "9" is completed to "9|0". The return value is the whole data text without
// trailing bars, while the separate fields stay in the reply object until the next command.
std::string TBrioECFEscECF::RetornaInfoECF(const std::string& Registrador) {
    const std::string reg = Registrador.find('|') == std::string::npos ? Registrador + "|0" : Registrador;
    fsEscECFComando.SetCMD(26);
    fsEscECFComando.AddParamString(reg);
    EnviaComando({});
    return SemBarrasNoFim(fsEscECFResposta.BRS());
}

// The reference points into the shared reply, so it is valid only until the next command. An index
// past the end raises instead of reading outside the list.
const std::string& TBrioECFEscECF::CampoResposta(size_t n) const {
    const auto& p = fsEscECFResposta.Params();
    if (n >= p.size())
        throw rtl::EListError("List index out of bounds (" + std::to_string(n) + ")");
    return p[n];
}

std::string TBrioECFEscECF::Campo(const std::string& Registrador, size_t n) {
    RetornaInfoECF(Registrador);
    return CampoResposta(n);
}

// Field 1 of the register, given in cents.
double TBrioECFEscECF::Valor(const std::string& Registrador) { return Centavos(Campo(Registrador, 1)); }

// Asked once and kept until the next activation.
std::string TBrioECFEscECF::NumCRO() {
    if (fsNumCRO.empty()) fsNumCRO = Campo("1|3", 1);
    return fsNumCRO;
}

// Each brand keeps this in another register. For an unknown brand no query is sent and the result
// stays empty.
std::string TBrioECFEscECF::NumLoja() {
    if (fsNumLoja.empty()) {
        if (MarcaBematech())
            fsNumLoja = Campo("99|5", 1);
        else if (MarcaEpson())
            fsNumLoja = Campo("99|15", 9);
        else if (MarcaDaruma())
            fsNumLoja = RetornaInfoECF("200|129");
    }
    return fsNumLoja;
}

std::string TBrioECFEscECF::Cliche() {
    return RetornaInfoECF("15|15") + "\r\n" + RetornaInfoECF("15|16") + "\r\n" + RetornaInfoECF("15|17");
}

rtl::TDateTime TBrioECFEscECF::DataHora() {
    const std::string t = RetornaInfoECF("9");
    // Cuts k characters from position de. The start is limited to the length, since substr throws
    // beyond it; a short reply yields -1, which the date and time encoders refuse.
    auto n = [&](size_t de, size_t k) { return rtl::StrToIntDef(t.substr(std::min(de, t.size()), k), -1); };
    rtl::TDateTime data = 0, hora = 0;
    // The reply holds day, month, four-digit year, hour, minute and second without separators. A
    // bad date gives 0 as a whole, whereas a bad time keeps the date at midnight.
    if (!rtl::TryEncodeDate(n(4, 4), n(2, 2), n(0, 2), data)) return 0;
    if (!rtl::TryEncodeTime(n(8, 2), n(10, 2), n(12, 2), 0, hora)) hora = 0;
    return data + hora;
}

bool TBrioECFEscECF::HorarioVerao() {
    const std::string t = RetornaInfoECF("9");
    // The clock register ends with "V" during summer time.
    return !t.empty() && t.back() == 'V';
}

rtl::TDateTime TBrioECFEscECF::DataMovimento() {
    const std::string t = Campo("8", 0);
    rtl::TDateTime data = 0;
    auto n = [&](size_t de, size_t k) { return rtl::StrToIntDef(t.substr(std::min(de, t.size()), k), -1); };
    if (!rtl::TryEncodeDate(n(4, 4), n(2, 2), n(0, 2), data)) return 0;
    return data;
}

std::string TBrioECFEscECF::NumCOOInicial() { return Campo("8", 2); }

// Asks for the document phase first and sends further queries only where that answer leaves doubt.
// The reply object is overwritten on the way, so callers must not count on an earlier reply. The
// result is also kept in fpEstado.
TBrioECFEstado TBrioECFEscECF::Estado() {
    if (!fpAtivo) return fpEstado = estNaoInicializada;
    TBrioECFEstado e = estDesconhecido;
    const int s = rtl::StrToIntDef(RetornaInfoECF("16|5"), -1);
    if (s == 0)
        e = estLivre;
    else if (s == 10)
        e = estVenda;
    else if ((s >= 11 && s <= 13) || (s >= 21 && s <= 23))
        e = estPagamento;
    else if (s == 20)
        e = estNaoFiscal;
    else if (s >= 30 && s <= 32)
        e = estRelatorio;
    // SubtotalizaCupom without a discount sends nothing, so the printer still reports a sale; the
    // local flag is what tells that payment has begun.
    if (e == estVenda && fsEmPagamento) e = estPagamento;
    // A printer reporting itself free or in an unlisted phase may in fact be blocked; value 3 of
    // this register says so.
    if ((e == estDesconhecido || e == estLivre) && rtl::StrToIntDef(RetornaInfoECF("16|4"), -1) == 3)
        e = estBloqueada;
    if (e == estLivre || e == estBloqueada) {
        const int R = rtl::StrToIntDef(Campo("8", 1), 0);
        // Value 2 means a Z reduction is due. On one brand bit 3 of a further register turns that
        // into blocked: 8 shifted right by 3 is 1, while 7 gives 0.
        if (R == 2) {
            e = estRequerZ;
            if (MarcaBematech() && (rtl::StrToIntDef(Campo("99|10", 0), 0) >> 3 & 1) != 0) e = estBloqueada;
        } else if (e == estBloqueada && R == 0 && MarcaEpson()) {
            RetornaInfoECF("99|21");
            const auto& p = fsEscECFResposta.Params();
            if (p.size() > 11 && p[11] == "S") e = estRequerZ;
        } else if (e == estBloqueada && (R == 0 || R == 1)) {
            e = estLivre;
        }
    }
    return fpEstado = e;
}

// ---- Tables -------------------------------------------------------------------------------------

namespace {

// Field i of the reply, or the list-index error.
template <class F>
void PorGrupos(const std::vector<std::string>& p, size_t tamanho, F&& f) {
    // Calls f with the first index of each complete group. An incomplete group at the end is
    // skipped, so f may read all its fields without checking: 10 fields in groups of 4 give the
    // starts 0 and 4.
    for (size_t i = 0; i + tamanho <= p.size(); i += tamanho) f(i);
}

}  // namespace

// Fills the list made by the base class from groups of four fields: number, type, rate and total.
// The number is prefixed with the type, so "T" and "01" become "T01".
void TBrioECFEscECF::CarregaAliquotas() {
    TBrioECFClass::CarregaAliquotas();
    try {
        try {
            RetornaInfoECF("5");
        } catch (const EBrioECFErro&) {
            // On Epson this particular refusal is taken as a printer without rates, which leaves
            // an empty list. Any other error goes to the outer handler.
            if (!(MarcaEpson() && fsEscECFResposta.CAT() == 2 && fsEscECFResposta.RET().ECF() == 1)) throw;
            return;
        }
        const auto& p = fsEscECFResposta.Params();
        PorGrupos(p, 4, [&](size_t i) {
            auto a = std::make_unique<TBrioECFAliquota>();
            const char tipo = p[i + 1].empty() ? 'T' : p[i + 1][0];
            a->SetTipo(tipo);
            a->Indice = std::string(1, tipo) + p[i];
            // Only the digits count, read as hundredths of a percent: "18,00" and "1800" both give
            // 18.00. The field therefore needs two decimals.
            std::string dig;
            for (char c : p[i + 2])
                if (c >= '0' && c <= '9') dig += c;
            a->Aliquota = rtl::StrToIntDef(dig, 0) / 100.0;
            a->Total = Centavos(p[i + 3]);
            fpAliquotas->Add(std::move(a));
        });
    } catch (...) {
        // A list read only in part is dropped, so that it is not mistaken for a loaded one. The
        // other table loaders do the same.
        fpAliquotas.reset();
        throw;
    }
}

TBrioECFAliquota* TBrioECFEscECF::AchaICMSAliquota(std::string& AliquotaICMS) {
    const char c = AliquotaICMS.empty() ? ' ' : static_cast<char>(std::toupper(AliquotaICMS[0]));
    if (c == 'T' || c == 'S') {
        // Rewrites the caller's text to a doubled letter and two digits: "T1" becomes "TT01" and
        // "S02" becomes "SS02". Only the two characters after the letter are used, and the letter
        // keeps its case. Other codes go to the base class untouched.
        std::string resto = AliquotaICMS.substr(1, 2);
        while (resto.size() < 2) resto = "0" + resto;
        AliquotaICMS = std::string(1, AliquotaICMS[0]) + AliquotaICMS[0] + resto;
    }
    return TBrioECFClass::AchaICMSAliquota(AliquotaICMS);
}

void TBrioECFEscECF::CarregaTotalizadoresNaoTributados() {
    // The printer lists its own totalisers: start from an empty list, not the base class's fixed one.
    fpTotalizadoresNaoTributados = std::make_unique<TBrioECFTotalizadoresNaoTributados>();
    try {
        RetornaInfoECF("6|0");
        const auto& p = fsEscECFResposta.Params();
        PorGrupos(p, 2, [&](size_t i) {
            auto t = std::make_unique<TBrioECFTotalizadorNaoTributado>();
            t->Indice = p[i];
            // A code with "S" in it is a service totaliser: "FS1" gets type S and "F1" type T.
            t->SetTipo(p[i].find('S') != std::string::npos ? 'S' : 'T');
            t->Total = Centavos(p[i + 1]);
            fpTotalizadoresNaoTributados->Add(std::move(t));
        });
    } catch (...) {
        fpTotalizadoresNaoTributados.reset();
        throw;
    }
}

double TBrioECFEscECF::SomaNT(const std::string& Indice) {
    // The totals are read again before adding, so that the sum is current and not that of an
    // earlier read.
    LerTotaisTotalizadoresNaoTributados();
    return SomaTotalizadorNaoTributadoIndice(Indice);
}

// Groups of three fields: index, description and a flag, where exactly "1" allows a linked
// receipt.
void TBrioECFEscECF::CarregaFormasPagamento() {
    TBrioECFClass::CarregaFormasPagamento();
    try {
        RetornaInfoECF("14");
        const auto& p = fsEscECFResposta.Params();
        PorGrupos(p, 3, [&](size_t i) {
            auto f = std::make_unique<TBrioECFFormaPagamento>();
            f->Indice = p[i];
            f->Descricao = p[i + 1];
            f->PermiteVinculado = p[i + 2] == "1";
            fpFormasPagamentos->Add(std::move(f));
        });
    } catch (...) {
        fpFormasPagamentos.reset();
        throw;
    }
}

void TBrioECFEscECF::LerTotaisFormaPagamento() {
    // Loads the list before the register is queried; loading it afterwards would overwrite the
    // totals in the shared reply.
    FormasPagamento();
    RetornaInfoECF("7");
    // A copy, because the search inside the loop could itself send a query and replace the reply.
    const auto p = fsEscECFResposta.Params();
    PorGrupos(p, 2, [&](size_t i) {
        // The index is compared without leading zeros, "01" as "1". Totals of an unknown index are
        // skipped.
        if (TBrioECFFormaPagamento* f = AchaFPGIndice(std::to_string(rtl::StrToIntDef(p[i], 0))))
            f->Total = Centavos(p[i + 1]);
    });
}

void TBrioECFEscECF::CarregaRelatoriosGerenciais() {
    TBrioECFClass::CarregaRelatoriosGerenciais();
    try {
        RetornaInfoECF("13");
        const auto& p = fsEscECFResposta.Params();
        PorGrupos(p, 2, [&](size_t i) {
            auto r = std::make_unique<TBrioECFRelatorioGerencial>();
            r->Indice = p[i];
            r->Descricao = p[i + 1];
            fpRelatoriosGerenciais->Add(std::move(r));
        });
    } catch (...) {
        fpRelatoriosGerenciais.reset();
        throw;
    }
}

void TBrioECFEscECF::LerTotaisRelatoriosGerenciais() {
    // The list has to be loaded before the counters are read, as in LerTotaisFormaPagamento, and
    // the reply is copied for the same reason.
    RelatoriosGerenciais();
    RetornaInfoECF("2");
    const auto p = fsEscECFResposta.Params();
    PorGrupos(p, 2, [&](size_t i) {
        if (TBrioECFRelatorioGerencial* r = AchaRGIndice(p[i])) r->Contador = rtl::StrToIntDef(p[i + 1], 0);
    });
}

void TBrioECFEscECF::CarregaComprovantesNaoFiscais() {
    TBrioECFClass::CarregaComprovantesNaoFiscais();
    try {
        RetornaInfoECF("12");
        const auto& p = fsEscECFResposta.Params();
        PorGrupos(p, 2, [&](size_t i) {
            auto c = std::make_unique<TBrioECFComprovanteNaoFiscal>();
            c->Indice = p[i];
            c->Descricao = p[i + 1];
            fpComprovantesNaoFiscais->Add(std::move(c));
        });
    } catch (...) {
        fpComprovantesNaoFiscais.reset();
        throw;
    }
}

void TBrioECFEscECF::LerTotaisComprovanteNaoFiscal() {
    // Same order as for the other totals: list first, then the register with groups of index,
    // counter and total.
    ComprovantesNaoFiscais();
    RetornaInfoECF("3");
    const auto p = fsEscECFResposta.Params();
    PorGrupos(p, 3, [&](size_t i) {
        if (TBrioECFComprovanteNaoFiscal* c = AchaCNFIndice(p[i])) {
            c->Contador = rtl::StrToIntDef(p[i + 1], 0);
            c->Total = Centavos(p[i + 2]);
        }
    });
}

// Replaces accented letters by plain ones, turns other bytes outside the printable range into
// blanks and cuts at 15 characters. It expects one byte per letter, such as 0xC7 for a capital C
// with cedilla. Programming and searching both use it, so a name is looked up in the form in which
// it was stored.
std::string TBrioECFEscECF::AjustaDescricao(const std::string& Descricao) {
    std::string r;
    for (char ch : Descricao) {
        const auto c = static_cast<unsigned char>(ch);
        char s = ' ';
        if ((c >= 32 && c <= 126) || c == '\r' || c == '\n' || c == '\b')
            s = static_cast<char>(c);
        else if (c >= 0xC0 && c <= 0xC4)
            s = 'A';
        else if (c == 0xC7)
            s = 'C';
        else if (c >= 0xC8 && c <= 0xCB)
            s = 'E';
        else if (c >= 0xCC && c <= 0xCF)
            s = 'I';
        else if (c == 0xD1)
            s = 'N';
        else if (c >= 0xD2 && c <= 0xD6)
            s = 'O';
        else if (c >= 0xD9 && c <= 0xDC)
            s = 'U';
        else if (c >= 0xE0 && c <= 0xE4)
            s = 'a';
        else if (c == 0xE7)
            s = 'c';
        else if (c >= 0xE8 && c <= 0xEB)
            s = 'e';
        else if (c >= 0xEC && c <= 0xEF)
            s = 'i';
        else if (c == 0xF1)
            s = 'n';
        else if (c >= 0xF2 && c <= 0xF6)
            s = 'o';
        else if (c >= 0xF9 && c <= 0xFC)
            s = 'u';
        r += s;
    }
    return r.substr(0, 15);
}

// ---- Programming and searches -------------------------------------------------------------------

template <class L>
int TBrioECFEscECF::ProximaPosicao(L& Lista, const std::string& Posicao) {
    // A position given as a number is used as it stands, 0 included. Otherwise it is the number
    // after the last entry's, "T04" giving 5, or 1 for an empty list, or the count plus 1 when
    // that index has no digits. The last entry is taken, not the highest.
    const int pos = rtl::StrToIntDef(rtl::Trim(Posicao), -1);
    if (pos >= 0 && !rtl::Trim(Posicao).empty()) return pos;
    if (Lista.Count() == 0) return 1;
    std::string dig;
    for (char c : Lista[Lista.Count() - 1]->Indice)
        if (c >= '0' && c <= '9') dig += c;
    const int n = rtl::StrToIntDef(dig, -1);
    return n < 0 ? Lista.Count() + 1 : n + 1;
}

void TBrioECFEscECF::ProgramaAliquota(double Aliquota, char Tipo, const std::string& Posicao) {
    // Worked out before SetCMD, because loading the list may send a query through the same command
    // object. The other programming methods keep this order too.
    const int pos = ProximaPosicao(Aliquotas(), Posicao);
    fsEscECFComando.SetCMD(81);
    fsEscECFComando.AddParamInteger(pos);
    fsEscECFComando.AddParamString(std::string(1, Tipo));
    // Sent in hundredths with four digits, so 18 becomes "1800". Rounding is needed: 0.29 times
    // 100 is slightly below 29 in floating point and would be cut to 28.
    fsEscECFComando.AddParamString(rtl::IntToStrZero(std::llround(Aliquota * 100), 4));
    EnviaComando({});
    // Reads the table back, so the list shows what the printer really stored.
    CarregaAliquotas();
}

void TBrioECFEscECF::ProgramaFormaPagamento(std::string& Descricao, bool PermiteVinculado,
                                            const std::string& Posicao) {
    const int pos = ProximaPosicao(FormasPagamento(), Posicao);
    // The caller's text is changed to the form sent to the printer.
    Descricao = AjustaDescricao(Descricao);
    fsEscECFComando.SetCMD(84);
    fsEscECFComando.AddParamInteger(pos);
    fsEscECFComando.AddParamString(Descricao);
    fsEscECFComando.AddParamInteger(PermiteVinculado ? 1 : 0);
    EnviaComando({});
    CarregaFormasPagamento();
}

void TBrioECFEscECF::ProgramaRelatorioGerencial(std::string& Descricao, const std::string& Posicao) {
    const int pos = ProximaPosicao(RelatoriosGerenciais(), Posicao);
    Descricao = AjustaDescricao(Descricao);
    fsEscECFComando.SetCMD(86);
    fsEscECFComando.AddParamInteger(pos);
    fsEscECFComando.AddParamString(Descricao);
    EnviaComando({});
    CarregaRelatoriosGerenciais();
}

void TBrioECFEscECF::ProgramaComprovanteNaoFiscal(std::string& Descricao, const std::string& Tipo,
                                                  const std::string& Posicao) {
    const int pos = ProximaPosicao(ComprovantesNaoFiscais(), Posicao);
    Descricao = AjustaDescricao(Descricao);
    fsEscECFComando.SetCMD(85);
    fsEscECFComando.AddParamInteger(pos);
    fsEscECFComando.AddParamString(Descricao);
    // "-" marks money going out and is sent as "S"; any other type is sent as "E".
    fsEscECFComando.AddParamString(Tipo == "-" ? "S" : "E");
    EnviaComando({});
    CarregaComprovantesNaoFiscais();
}

TBrioECFFormaPagamento* TBrioECFEscECF::AchaFPGDescricao(const std::string& Descricao, bool BuscaExata,
                                                         bool IgnorarCase, bool IgnorarAcentos) {
    // The search text gets the same plain, 15-character form as the programmed names. Two names
    // that differ only after the 15th character therefore find the same entry.
    return TBrioECFClass::AchaFPGDescricao(AjustaDescricao(Descricao), BuscaExata, IgnorarCase, IgnorarAcentos);
}

TBrioECFRelatorioGerencial* TBrioECFEscECF::AchaRGDescricao(const std::string& Descricao, bool BuscaExata,
                                                            bool IgnorarCase) {
    return TBrioECFClass::AchaRGDescricao(AjustaDescricao(Descricao), BuscaExata, IgnorarCase);
}

TBrioECFComprovanteNaoFiscal* TBrioECFEscECF::AchaCNFDescricao(const std::string& Descricao, bool BuscaExata,
                                                               bool IgnorarCase) {
    return TBrioECFClass::AchaCNFDescricao(AjustaDescricao(Descricao), BuscaExata, IgnorarCase);
}

// Only Epson is asked through its own register here. An unlisted or unreadable code gives
// docNenhum. CancelaCupom relies on docCCD to know that linked receipts must be reversed first.
TBrioECFTipoDocumento TBrioECFEscECF::TipoUltimoDocumento() {
    if (!MarcaEpson()) return TBrioECFClass::TipoUltimoDocumento();
    switch (rtl::StrToIntDef(Campo("99|09", 0), -1)) {
        case 1: return docCF;
        case 2: return docRZ;
        case 3: return docLX;
        case 5: return docLMF;
        case 22: return docCupomAdicional;
        case 23: return docCFCancelamento;
        case 24: return docCNF;
        case 25: return docCNFCancelamento;
        case 26: return docEstornoPagto;
        case 27: return docCCD;
        case 28: return docEstornoCCD;
        case 29: return docRG;
        default: return docNenhum;
    }
}

rtl::TDateTime TBrioECFEscECF::DataHoraSB() {
    // Zero marks a value not read yet; after a successful read it is kept.
    if (fsDataHoraSB == 0) fsDataHoraSB = TBrioECFClass::DataHoraSB();
    return fsDataHoraSB;
}

// ---- Reply memory -------------------------------------------------------------------------------

double TBrioECFEscECF::Memoria(const std::string& Nome, double Padrao) {
    // Amounts are stored as whole cents and AsFloat gives them back as values, so what
    // EfetuaPagamento stores as "1550" is read here as 15.50.
    TBrioInformacao* i = fpRespostasComando->FindField(Nome);
    return i ? i->AsFloat() : Padrao;
}

int TBrioECFEscECF::NumUltItem() {
    // Epson is asked directly; for the others the number comes from the reply to the last item
    // sold, and is 0 when none is stored.
    if (MarcaEpson()) return rtl::StrToIntDef(Campo("99|03", 0), 0);
    TBrioInformacao* i = fpRespostasComando->FindField("NumUltItem");
    return i ? rtl::StrToIntDef(rtl::Trim(i->AsString()), 0) : 0;
}

double TBrioECFEscECF::Subtotal() { return Memoria("SubTotal", 0); }

double TBrioECFEscECF::TotalPago() {
    // The default of -1 separates an absent field from a real total of 0. Without the field the
    // total is derived from what is still due: a subtotal of 50 with 20 to pay gives 30.
    const double pago = Memoria("TotalPago", -1);
    if (pago >= 0) return pago;
    const double falta = Memoria("TotalAPagar", 0);
    return falta > 0 ? Subtotal() - falta : 0;
}

// Writes the memory as name=value lines. Reading gross sales may send a query, so fields of the
// last reply must go through GuardaCampos before this call. If that read fails, the rest is still
// saved.
void TBrioECFEscECF::SalvaMemoria(bool Atualiza) {
    // Atualiza is passed as true after steps that change gross sales without returning them. A
    // stale figure here would make CarregaMemoria discard the whole memory at the next start.
    if (Atualiza || !fpRespostasComando->FindField("VendaBruta")) {
        try {
            fpRespostasComando->AddField("VendaBruta", std::to_string(std::llround(VendaBruta() * 100)));
        } catch (const std::exception&) {
        }
    }
    std::string texto;
    for (int i = 0; i < fpRespostasComando->Count(); ++i) {
        const TBrioInformacao& f = (*fpRespostasComando)[i];
        texto += f.Nome() + "=" + f.AsString() + "\r\n";
    }
    // Without waiting for the disk: read back, the memory is kept only while its gross sales are the
    // printer's, so a copy a power cut left behind is dropped then. The first copy is made whole under
    // its name; later ones overwrite it in place (a few hundred bytes, padded with blanks to the length
    // it had), so no new file and rename wait on the disk's journal after every item. A file that cannot
    // be written in place is replaced whole, as the first.
    if (!fsArqMemoria.empty() && !rtl::OverwriteFileBytes(fsArqMemoria, texto, ' '))
        rtl::ReplaceFileBytes(fsArqMemoria, texto);
}

// Restores the memory of an interrupted document. It is kept only if its gross sales equal those
// of the printer; a difference or an error on the way leaves it empty.
void TBrioECFEscECF::CarregaMemoria() {
    if (fsArqMemoria.empty() || !rtl::FileExists(fsArqMemoria)) return;
    fpRespostasComando->Clear();
    try {
        for (const std::string& linha : rtl::SplitString(rtl::ReadFileBytes(fsArqMemoria), "\r\n")) {
            const size_t igual = linha.find('=');
            // Also skips the blanks that pad a file overwritten with shorter text. Splitting at
            // the first "=" lets a value contain that sign.
            if (linha.empty() || igual == std::string::npos) continue;
            fpRespostasComando->AddField(linha.substr(0, igual), linha.substr(igual + 1));
        }
        // Compared in whole cents, so that floating-point residue does not reject a valid memory.
        if (std::llround(fpRespostasComando->Fields("VendaBruta").AsFloat() * 100) !=
            std::llround(VendaBruta() * 100))
            fpRespostasComando->Clear();
    } catch (const std::exception&) {
        fpRespostasComando->Clear();
    }
}

// ---- Fiscal coupon ------------------------------------------------------------------------------

void TBrioECFEscECF::GuardaCampos(std::initializer_list<const char*> Nomes) {
    // Pairs the names with the reply fields by position. When the reply is shorter, the remaining
    // names keep what they held. It must run before any other command replaces the reply.
    const auto& p = fsEscECFResposta.Params();
    size_t i = 0;
    for (const char* nome : Nomes) {
        if (i < p.size()) fpRespostasComando->AddField(nome, p[i]);
        ++i;
    }
}

void TBrioECFEscECF::AddConsumidor() {
    // Always adds three parameters, empty ones included, so that the positions of those after them
    // do not shift. The document keeps its digits only, at most 14.
    std::string doc;
    for (char c : fpConsumidor->Documento())
        if (c >= '0' && c <= '9') doc += c;
    fsEscECFComando.AddParamString(doc.substr(0, 14));
    fsEscECFComando.AddParamString(rtl::LeftStr(fpConsumidor->Nome(), 30));
    fsEscECFComando.AddParamString(rtl::LeftStr(fpConsumidor->Endereco(), 79));
}

void TBrioECFEscECF::EnviaConsumidor() {
    fsEscECFComando.SetCMD(149);
    AddConsumidor();
    // A refusal is ignored and the consumer stays marked as not sent; the closing command that
    // follows in the callers goes out all the same.
    try {
        EnviaComando({});
        fpConsumidor->SetEnviado(true);
    } catch (const EBrioECFErro&) {
    }
}

// Gives each bare LF a CR where the printer needs it: "A", LF, "B" becomes "A", CR LF, "B", and an
// existing CR LF is left alone. An LF after ESC is data produced by TraduzirTagBloco, so it gets
// no CR, and Bematech receives it without the ESC.
std::string TBrioECFEscECF::AjustaQuebrasLinha(const std::string& Texto) {
    if (MarcaDaruma() || (MarcaEpson() && fpDevice && fpDevice->IsSerialPort())) return Texto;
    std::string r;
    for (size_t i = 0; i < Texto.size(); ++i) {
        const char c = Texto[i];
        if (c == '\n') {
            if (!r.empty() && r.back() == '\x1b') {
                if (MarcaBematech()) r.pop_back();
            } else if (r.empty() || r.back() != '\r') {
                r += '\r';
            }
        }
        r += c;
    }
    return r;
}

void TBrioECFEscECF::AbreCupom() {
    // The memory describes one document, so it is emptied before a new one opens. It stays empty
    // if the printer refuses the command.
    fpRespostasComando->Clear();
    fsEscECFComando.SetCMD(1);
    AddConsumidor();
    EnviaComando({});
    GuardaCampos({"COO", "DataHora", "VendaBruta", "NumSerie"});
    fpConsumidor->SetEnviado(true);
    fsEmPagamento = false;
    // The reply has just brought the gross sales, so no extra query is needed.
    SalvaMemoria(false);
}

void TBrioECFEscECF::VendeItem(const std::string& Codigo, const std::string& Descricao,
                               const std::string& AliquotaECF, double Qtd, double ValorUnitario,
                               double ValorDescontoAcrescimo, const std::string& Unidade,
                               const std::string& TipoDescontoAcrescimo, const std::string& DescontoAcrescimo,
                               int) {
    // The code needs between 3 and 14 characters; shorter ones are filled with zeros on the left,
    // "7" giving "007".
    std::string codigo = Codigo.substr(0, 14);
    while (codigo.size() < 3) codigo = "0" + codigo;
    std::string unidade;
    for (char c : Unidade)
        if (std::isalnum(static_cast<unsigned char>(c))) unidade += c;
    fsEscECFComando.SetCMD(2);
    fsEscECFComando.AddParamString(codigo);
    fsEscECFComando.AddParamString(Descricao.substr(0, 233));
    fsEscECFComando.AddParamString(AliquotaECF);
    fsEscECFComando.AddParamString(rtl::Trim(unidade.substr(0, 3)));
    // Quantity and unit price are each followed by their number of decimals, so both must use the
    // same setting or the amount would be read on another scale.
    fsEscECFComando.AddParamDouble(Qtd, static_cast<uint8_t>(fpDecimaisQtd));
    fsEscECFComando.AddParamInteger(fpDecimaisQtd);
    fsEscECFComando.AddParamDouble(ValorUnitario, static_cast<uint8_t>(fpDecimaisPreco));
    fsEscECFComando.AddParamInteger(fpDecimaisPreco);
    fsEscECFComando.AddParamString(fpArredondaItemMFD ? "A" : "T");
    EnviaComando({});
    GuardaCampos({"NumUltItem", "TotalItem", "SubTotal"});
    fsEmPagamento = false;
    // The item raises gross sales and this reply does not carry them, hence the forced update.
    SalvaMemoria(true);
    // The discount or surcharge is a second command, sent once the item is sold and saved. If it
    // is refused, the item remains sold at its full value.
    if (ValorDescontoAcrescimo > 0)
        DescontoAcrescimoItemAnterior(ValorDescontoAcrescimo, DescontoAcrescimo, TipoDescontoAcrescimo, 0);
}

void TBrioECFEscECF::DescontoAcrescimoItemAnterior(double ValorDescontoAcrescimo,
                                                   const std::string& DescontoAcrescimo,
                                                   const std::string& TipoDescontoAcrescimo, int NumItem) {
    fsEscECFComando.SetCMD(27);
    // Exactly "D" selects a discount and exactly "%" a percentage; any other text means a
    // surcharge or an amount.
    fsEscECFComando.AddParamInteger(DescontoAcrescimo == "D" ? 0 : 1);
    fsEscECFComando.AddParamInteger(TipoDescontoAcrescimo == "%" ? 0 : 1);
    fsEscECFComando.AddParamDouble(ValorDescontoAcrescimo, 2);
    fsEscECFComando.AddParamInteger(NumItem);
    EnviaComando({});
    GuardaCampos({"TotalItem", "SubTotal"});
    SalvaMemoria(false);
}

void TBrioECFEscECF::SubtotalizaCupom(double DescontoAcrescimo, const std::string&) {
    // Set even without a command, because Estado uses it to report payment while the printer still
    // reports a sale.
    fsEmPagamento = true;
    if (DescontoAcrescimo == 0) return;
    fsEscECFComando.SetCMD(29);
    // The sign chooses the kind and only the size is sent: -5 goes as 0 with 5.00, and +5 as 1
    // with 5.00.
    fsEscECFComando.AddParamInteger(DescontoAcrescimo > 0 ? 1 : 0);
    fsEscECFComando.AddParamInteger(1);
    fsEscECFComando.AddParamDouble(std::fabs(DescontoAcrescimo), 2);
    EnviaComando({});
    GuardaCampos({"SubTotal"});
    SalvaMemoria(false);
}

void TBrioECFEscECF::EfetuaPagamento(const std::string& CodFormaPagto, double Valor, const std::string& Observacao,
                                     bool, int CodMeioPagamento) {
    // A means of payment outside 1 to 7 is sent as 7.
    const int meio = CodMeioPagamento < 1 || CodMeioPagamento > 7 ? 7 : CodMeioPagamento;
    fsEscECFComando.SetCMD(4);
    fsEscECFComando.AddParamString(CodFormaPagto);
    fsEscECFComando.AddParamDouble(Valor, 2);
    fsEscECFComando.AddParamInteger(1);
    fsEscECFComando.AddParamString(rtl::LeftStr(Observacao, 84));
    fsEscECFComando.AddParamInteger(meio);
    EnviaComando({});
    // Numbers the payments of the coupon as Pagto1, Pagto2 and so on, each holding form, amount
    // and means separated by "|". AbreCupomVinculado goes through these entries to find which
    // payment a receipt belongs to.
    TBrioInformacao* n = fpRespostasComando->FindField("NumPagtos");
    const int num = (n ? rtl::StrToIntDef(rtl::Trim(n->AsString()), 0) : 0) + 1;
    fpRespostasComando->AddField("NumPagtos", std::to_string(num));
    fpRespostasComando->AddField("Pagto" + std::to_string(num),
                                 CodFormaPagto + "|" + rtl::FloatToStr(Valor) + "|" + std::to_string(meio));
    const auto& p = fsEscECFResposta.Params();
    // "000" stands for zero cents when the reply has no field.
    fpRespostasComando->AddField("TotalAPagar", p.empty() ? "000" : p[0]);
    // Adds up as values and stores cents: "1000" plus a payment of 5.50 becomes "1550".
    const double pago = Memoria("TotalPago", 0) + Valor;
    fpRespostasComando->AddField("TotalPago", std::to_string(std::llround(pago * 100)));
    SalvaMemoria(false);
}

void TBrioECFEscECF::FechaCupom(const std::string& Observacao, int) {
    // A consumer not yet sent must go now, since the next command closes the coupon.
    if (!fpConsumidor->Enviado()) EnviaConsumidor();
    fsEscECFComando.SetCMD(5);
    fsEscECFComando.AddParamInteger(0);
    fsEscECFComando.AddParamInteger(1);
    fsEscECFComando.AddParamString(AjustaQuebrasLinha(Observacao));
    EnviaComando({});
    GuardaCampos({"COO", "DataHora", "VendaBruta"});
    fsEmPagamento = false;
    SalvaMemoria(false);
}

void TBrioECFEscECF::CancelaItemVendido(int NumItem) {
    fsEscECFComando.SetCMD(3);
    fsEscECFComando.AddParamInteger(NumItem);
    EnviaComando({});
    GuardaCampos({"SubTotal"});
    SalvaMemoria(false);
}

void TBrioECFEscECF::AbreGaveta() {
    fsEscECFComando.SetCMD(6);
    EnviaComando({});
}

void TBrioECFEscECF::CortaPapel(bool) {
    fsEscECFComando.SetCMD(11);
    EnviaComando({});
    Dorme(100);
}

// ---- Reports and settings -----------------------------------------------------------------------

void TBrioECFEscECF::Comando(uint8_t CMD) {
    fsEscECFComando.SetCMD(CMD);
    EnviaComando({});
}

void TBrioECFEscECF::CancelaItemVendidoParcial(int NumItem, double Quantidade) {
    fsEscECFComando.SetCMD(151);
    fsEscECFComando.AddParamInteger(NumItem);
    fsEscECFComando.AddParamDouble(Quantidade, 3);
    EnviaComando({});
    GuardaCampos({"TotalItem", "SubTotal"});
    SalvaMemoria(false);
}

void TBrioECFEscECF::CancelaDescontoAcrescimoItem(int NumItem, const std::string& TipoAcrescimoDesconto) {
    fsEscECFComando.SetCMD(28);
    fsEscECFComando.AddParamInteger(TipoAcrescimoDesconto == "D" ? 0 : 1);
    fsEscECFComando.AddParamInteger(NumItem);
    EnviaComando({});
    GuardaCampos({"TotalItem", "SubTotal"});
    SalvaMemoria(false);
}

void TBrioECFEscECF::CancelaDescontoAcrescimoSubTotal(char TipoAcrescimoDesconto) {
    fsEscECFComando.SetCMD(30);
    fsEscECFComando.AddParamInteger(TipoAcrescimoDesconto == 'D' ? 0 : 1);
    EnviaComando({});
    GuardaCampos({"SubTotal"});
    SalvaMemoria(false);
}

void TBrioECFEscECF::AbreRelatorioGerencial(int Indice) {
    fpRespostasComando->Clear();
    fsEscECFComando.SetCMD(12);
    // Indexes below 1 open report 1.
    fsEscECFComando.AddParamInteger(Indice <= 1 ? 1 : Indice);
    EnviaComando({});
    GuardaCampos({"COO", "DataHora", "VendaBruta", "NumSerie"});
    SalvaMemoria(false);
}

// Closes linked receipts as well as reports: EstornaCCD calls it after each reversal and
// CancelaCupom for an open report.
void TBrioECFEscECF::FechaRelatorio() {
    fsEscECFComando.SetCMD(10);
    fsEscECFComando.AddParamInteger(1);
    EnviaComando({});
    GuardaCampos({"COO", "DataHora", "VendaBruta"});
    fsEmPagamento = false;
    SalvaMemoria(false);
}

void TBrioECFEscECF::SegundaViaVinculado() { Comando(14); }
void TBrioECFEscECF::ReimpressaoVinculado() { Comando(15); }

void TBrioECFEscECF::LeituraX() {
    fsEscECFComando.SetCMD(20);
    fsEscECFComando.AddParamInteger(0);
    EnviaComando({});
}

void TBrioECFEscECF::LeituraXSerial(rtl::TStringList& Linhas) {
    fsEscECFComando.SetCMD(20);
    // Value 1 returns the report in the reply, where LeituraX sends 0 to print it. The pieces are
    // joined without a separator and only then split into lines.
    fsEscECFComando.AddParamInteger(1);
    EnviaComando({});
    std::string texto;
    for (const std::string& p : fsEscECFResposta.Params()) texto += p;
    Linhas.SetText(texto);
}

// Sends the reduction and handles two refusals by trying again: once without date and time, and
// once after cancelling an open coupon. The inner call does the closing steps, so those branches
// just return.
void TBrioECFEscECF::ReducaoZ(rtl::TDateTime DataHora) {
    fsEscECFComando.SetCMD(21);
    // Both 0 and -1 send empty date and time. The value -1 also marks the attempt without a date,
    // which stops it from being repeated.
    if (DataHora == 0 || DataHora == -1) {
        fsEscECFComando.AddParamString({});
        fsEscECFComando.AddParamString({});
    } else {
        fsEscECFComando.AddParamDateTime(DataHora, 'D');
        fsEscECFComando.AddParamDateTime(DataHora, 'H');
    }
    fsEscECFComando.AddParamInteger(0);
    try {
        EnviaComando({});
    } catch (const EBrioECFSemResposta&) {
        // Read before anything else is sent, because the cancellation below would replace the
        // reply.
        const int cat = fsEscECFResposta.CAT();
        const int motivo = fsEscECFResposta.RET().ECF();
        if ((cat == 13 || cat == 16) && motivo == 3 && DataHora != -1) {
            ReducaoZ(-1);
            return;
        }
        if (cat == 5 && motivo == 1 && !fsCancelouParaZ) {
            // Only once: a printer that keeps a coupon open after the cancellation gets its error.
            fsCancelouParaZ = true;
            // Clears the flag on every way out, so that a later reduction may cancel again.
            struct Limpa {
                bool& b;
                ~Limpa() { b = false; }
            } limpa{fsCancelouParaZ};
            Comando(31);
            ReducaoZ(DataHora);
            return;
        }
        throw;
    }
    Dorme(800);
    // The finished day's document data no longer applies. Saving with a forced update stores the
    // new gross sales, so the file matches the printer at the next start.
    fpRespostasComando->Clear();
    SalvaMemoria(true);
}

void TBrioECFEscECF::MudaHorarioVerao(bool EHorarioVerao) {
    fsEscECFComando.SetCMD(80);
    fsEscECFComando.AddParamInteger(EHorarioVerao ? 1 : 0);
    EnviaComando({});
}

void TBrioECFEscECF::IdentificaOperador(const std::string& Nome) {
    fsEscECFComando.SetCMD(154);
    fsEscECFComando.AddParamString(rtl::LeftStr(Nome, 20));
    EnviaComando({});
}

void TBrioECFEscECF::IdentificaPAF(const std::string& NomeVersao, const std::string& MD5) {
    std::string paf = MD5;
    // The first text is filled with blanks to a full line, so that NomeVersao starts on the next
    // one: 32 characters on 48 columns get 16 blanks. The limit of 84 then leaves 36 characters
    // for it, one less on Bematech because of the extra blank.
    if (static_cast<int>(paf.size()) < fpColunas) paf.resize(static_cast<size_t>(fpColunas), ' ');
    if (MarcaBematech()) paf += ' ';
    fsPAF = rtl::LeftStr(paf + NomeVersao, 84);
    fsEscECFComando.SetCMD(24);
    fsEscECFComando.AddParamString(fsPAF);
    EnviaComando({});
}

// ---- Report text and non-fiscal receipts --------------------------------------------------------

std::string TBrioECFEscECF::AjustaLinhasTexto(const std::string& Texto, int MaxLinhas) {
    // Breaks text at the column width and keeps at most MaxLinhas lines, 0 meaning no limit. The
    // final LF becomes a zero byte. With 4 columns, "ABCDE", LF, "F" gives the lines "ABCD", "E"
    // and "F". Empty text stays empty.
    const size_t colunas = static_cast<size_t>(std::max(fpColunas, 1));
    std::vector<std::string> linhas;
    std::string atual;
    bool cortou = false;  // the last line ended at the column limit
    for (size_t i = 0; i < Texto.size(); ++i) {
        const char c = Texto[i];
        // The CR of a CR LF pair is dropped; one standing alone stays and takes up a column.
        if (c == '\r' && i + 1 < Texto.size() && Texto[i + 1] == '\n') continue;
        if (c == '\n') {
            // An LF directly after a line cut at the limit ends that same line. Without this test
            // a text of exactly the column width would be followed by a blank line.
            if (!(cortou && atual.empty())) linhas.push_back(atual);
            atual.clear();
            cortou = false;
            continue;
        }
        atual += c;
        cortou = false;
        if (atual.size() == colunas) {
            linhas.push_back(atual);
            atual.clear();
            cortou = true;
        }
    }
    if (!atual.empty()) linhas.push_back(atual);
    if (MaxLinhas > 0 && linhas.size() > static_cast<size_t>(MaxLinhas)) linhas.resize(static_cast<size_t>(MaxLinhas));
    std::string r;
    for (std::string& l : linhas) {
        // This brand gets every line filled to the full width.
        if (MarcaBematech() && l.size() < colunas) l.resize(colunas, ' ');
        r += l + "\n";
    }
    if (!r.empty() && r.back() == '\n') r.back() = '\0';
    return r;
}

void TBrioECFEscECF::LinhaRelatorioGerencial(const std::string& Linha, int) {
    // Changes a byte only where ESC stands before it, so the same byte elsewhere in the text is
    // left alone.
    auto troca = [](std::string t, char de, char para) {
        for (size_t i = 0; i + 1 < t.size(); ++i)
            if (t[i] == '\x1b' && t[i + 1] == de) t[i + 1] = para;
        return t;
    };
    // CR and LF after ESC are data, not line ends. They are hidden behind two other bytes while
    // the text is broken into lines and put back before the line endings are adjusted.
    std::string texto = troca(troca(Linha, '\r', '\xD5'), '\n', '\xD2');
    texto = AjustaLinhasTexto(texto, 0);
    texto = AjustaQuebrasLinha(troca(troca(texto, '\xD5', '\r'), '\xD2', '\n'));
    const size_t colunas = static_cast<size_t>(std::max(fpColunas, 1));
    while (!texto.empty()) {
        size_t n = texto.size();
        if (n > 512) {
            // Sends at most 512 bytes at a time, cut after the last LF among them. Without one the
            // cut falls on a whole number of lines: 480 bytes for 48 columns and 456 for 57.
            const size_t lf = texto.rfind('\n', 511);
            n = lf != std::string::npos ? lf + 1 : 512 / colunas * colunas;
        }
        const std::string bloco = texto.substr(0, n);
        fsEscECFComando.SetCMD(9);
        fsEscECFComando.Params().push_back(bloco);
        // Allows one second for every four lines, so 40 line ends give 10 seconds. The serial
        // transport uses it only when it exceeds the configured time-out.
        fsEscECFComando.SetTimeOut(static_cast<int>(std::count(bloco.begin(), bloco.end(), '\n') / 4));
        EnviaComando({});
        if (n == colunas && bloco.back() != '\n' && n < texto.size() && texto[n] == '\n') ++n;
        texto.erase(0, n);
    }
}

void TBrioECFEscECF::AbreNaoFiscal(const std::string& CPF_CNPJ, const std::string& Nome,
                                   const std::string& Endereco) {
    // A consumer passed here replaces the stored one; a blank document number leaves the stored
    // one in use.
    if (!rtl::Trim(CPF_CNPJ).empty()) fpConsumidor->AtribuiConsumidor(CPF_CNPJ, Nome, Endereco);
    fpRespostasComando->Clear();
    fsEscECFComando.SetCMD(16);
    AddConsumidor();
    // The parameters already hold the data, so it goes with this receipt and is not carried over
    // to the next document.
    fpConsumidor->Zera();
    EnviaComando({});
    GuardaCampos({"COO", "DataHora", "VendaBruta", "NumSerie"});
    fsEmPagamento = false;
    SalvaMemoria(false);
}

void TBrioECFEscECF::RegistraItemNaoFiscal(const std::string& CodCNF, double Valor, const std::string&) {
    fsEscECFComando.SetCMD(17);
    fsEscECFComando.AddParamString(CodCNF);
    fsEscECFComando.AddParamDouble(Valor, 2);
    EnviaComando({});
    GuardaCampos({"NumUltItem", "SubTotal"});
    fsEmPagamento = false;
    SalvaMemoria(true);
}

void TBrioECFEscECF::FechaNaoFiscal(const std::string& Observacao, int) {
    // At most 8 lines of text are sent; the rest is dropped.
    const std::string obs = AjustaLinhasTexto(Observacao, 8);
    if (!fpConsumidor->Enviado()) EnviaConsumidor();
    fsEscECFComando.SetCMD(18);
    fsEscECFComando.AddParamInteger(1);
    fsEscECFComando.Params().push_back(obs);
    EnviaComando({});
    GuardaCampos({"COO", "DataHora", "VendaBruta"});
    fsEmPagamento = false;
    SalvaMemoria(false);
}

// Shared by Sangria, which passes type 2, and Suprimento, which passes 1. The printer issues a
// document of its own for it, hence the cleared memory. The text is limited to 8 lines.
void TBrioECFEscECF::SangriaSuprimento(int Tipo, double Valor, const std::string& Obs) {
    const std::string obs = AjustaLinhasTexto(Obs, 8);
    fpRespostasComando->Clear();
    fsEscECFComando.SetCMD(23);
    fsEscECFComando.AddParamInteger(Tipo);
    fsEscECFComando.AddParamDouble(Valor, 2);
    fsEscECFComando.Params().push_back(obs);
    EnviaComando({});
    GuardaCampos({"COO", "DataHora", "VendaBruta", "NumSerie"});
    SalvaMemoria(false);
}

void TBrioECFEscECF::Sangria(double Valor, const std::string& Obs, const std::string&, const std::string&, int) {
    SangriaSuprimento(2, Valor, Obs);
}

void TBrioECFEscECF::Suprimento(double Valor, const std::string& Obs, const std::string&, const std::string&,
                                int) {
    SangriaSuprimento(1, Valor, Obs);
}

// ---- Payments reversal, linked receipts, cancellation, fiscal memory ----------------------------

void TBrioECFEscECF::EstornaPagamento(const std::string& CodFormaPagtoEstornar,
                                      const std::string& CodFormaPagtoEfetivar, double Valor,
                                      const std::string& Observacao) {
    // The memory is not cleared here, so the payments noted for the coupon remain; only the
    // document fields are replaced by those of the reversal.
    fsEscECFComando.SetCMD(19);
    fsEscECFComando.AddParamString(CodFormaPagtoEstornar);
    fsEscECFComando.AddParamString(CodFormaPagtoEfetivar);
    fsEscECFComando.AddParamDouble(Valor, 2);
    fsEscECFComando.AddParamInteger(1);
    fsEscECFComando.AddParamString(rtl::LeftStr(Observacao, 84));
    EnviaComando({});
    GuardaCampos({"COO", "DataHora", "VendaBruta", "NumSerie"});
    SalvaMemoria(false);
}

void TBrioECFEscECF::AbreCupomVinculado(const std::string&, const std::string& CodFormaPagto, const std::string&,
                                        double Valor) {
    // Finds which payment of the coupon the receipt belongs to, as a sequence number from 1. The
    // payment list is searched only when it has more than one entry. This comes before SetCMD
    // because looking up a payment form may send a query.
    int seq = 1;
    std::string achado;
    try {
        TBrioInformacao* n = fpRespostasComando->FindField("NumPagtos");
        const int num = n ? rtl::StrToIntDef(rtl::Trim(n->AsString()), 0) : 0;
        if (num > 1) {
            for (int i = 1; i <= num; ++i) {
                const std::string nome = "Pagto" + std::to_string(i);
                TBrioInformacao* p = fpRespostasComando->FindField(nome);
                if (!p) continue;
                const std::vector<std::string> f = rtl::SplitString(p->AsString(), "|");
                const std::string forma = f.empty() ? std::string() : f[0];
                const double valor = f.size() > 1 ? rtl::StrToFloatDef(f[1], 0) : 0;
                // Form and amount must agree, the amount within half a cent; with no amount given
                // the form is enough. An entry already used starts with "*" and so no longer
                // equals the form, which makes a second receipt move on to the next payment.
                if (forma == CodFormaPagto && (Valor <= 0 || std::fabs(valor - Valor) < 0.005)) {
                    achado = nome;
                    break;
                }
                bool conta = true;
                // Epson counts only payments that allow a receipt, the others count all. For
                // payments 01 (not allowed), 03 and 03, the first receipt for 03 is number 1 on
                // Epson and 2 elsewhere. The form is taken after its last "*", so used entries are
                // still recognised.
                if (MarcaEpson()) {
                    TBrioECFFormaPagamento* fpg = AchaFPGIndice(forma.substr(forma.rfind('*') + 1));
                    conta = fpg && fpg->PermiteVinculado;
                }
                if (conta) ++seq;
            }
        }
    } catch (const std::exception&) {
    }
    fsEscECFComando.SetCMD(8);
    fsEscECFComando.AddParamInteger(seq);
    fsEscECFComando.AddParamString(CodFormaPagto);
    fsEscECFComando.AddParamInteger(1);
    fsEscECFComando.AddParamInteger(1);
    AddConsumidor();
    EnviaComando({});
    // Marked as used only after the printer accepted the receipt, so a refused one can be tried
    // again.
    if (!achado.empty()) {
        TBrioInformacao& p = fpRespostasComando->Fields(achado);
        p.SetAsString("*" + p.AsString());
    }
    GuardaCampos({"COO", "DataHora", "VendaBruta", "NumSerie", "SeqPagto", "NumParcela", "NumParcelaFalta"});
    fpConsumidor->SetEnviado(true);
    fsEmPagamento = false;
    SalvaMemoria(false);
}

// Reverses linked receipts one document number after another, downwards or upwards, until the
// printer refuses. A refusal at the first number is raised; a later one simply marks the end of
// the run. The result is the number reversed.
int TBrioECFEscECF::EstornaCCD(int NumCupomFiscal, bool ADiante) {
    int feitos = 0;
    for (int coo = NumCupomFiscal; coo > 0; coo += ADiante ? 1 : -1) {
        try {
            fpRespostasComando->Clear();
            fsEscECFComando.SetCMD(13);
            fsEscECFComando.AddParamInteger(coo);
            AddConsumidor();
            EnviaComando({});
        } catch (const EBrioECFErro&) {
            if (feitos == 0) throw;
            break;
        }
        GuardaCampos({"COO", "DataHora", "VendaBruta", "NumSerie", "SeqPagto", "NumParcela"});
        // Each reversal opens a document that must be closed before the next one. An error in
        // closing is not caught here and reaches the caller.
        FechaRelatorio();
        ++feitos;
    }
    return feitos;
}

int TBrioECFEscECF::EstornaCCD(bool) {
    // Starts from the last document number and goes back. The count is not passed on; the result
    // is 0 in every case.
    EstornaCCD(rtl::StrToIntDef(rtl::Trim(NumCupom()), 0), false);
    fpConsumidor->SetEnviado(true);
    fsEmPagamento = false;
    return 0;
}

// Cancels whatever the state calls for: an open coupon directly, an open report by closing it, a
// finished coupon by its number. For a finished one the linked receipts have to be reversed first,
// and the method calls itself again after each round that made progress.
void TBrioECFEscECF::CancelaCupom(int NumCOOCancelar) {
    fpRespostasComando->Clear();
    const TBrioECFEstado e = Estado();
    if (e == estVenda || e == estPagamento || e == estNaoFiscal) {
        try {
            Comando(31);
        } catch (const EBrioECFErro&) {
            // Category 11 while payment was assumed leads to one new attempt from a freshly read
            // state. The flag is cleared first, so the same refusal then is raised and the
            // recursion ends.
            if (!(fsEmPagamento && fsEscECFResposta.CAT() == 11)) throw;
            fsEmPagamento = false;
            CancelaCupom(0);
            return;
        }
    } else if (e == estRelatorio) {
        FechaRelatorio();
    } else {
        const int coo = rtl::StrToIntDef(rtl::Trim(NumCupom()), 0);
        int alvo = NumCOOCancelar;
        int estornados = 0;
        if (NumCOOCancelar == 0 || NumCOOCancelar == coo) {
            alvo = coo;
            // With coupon 100 and receipts 101 and 102 the last number is 102. Going back reverses
            // 102 and 101 and stops at 100, so the count of 2 gives 102 - 2 = 100 as the coupon to
            // cancel.
            if (TipoUltimoDocumento() == docCCD) {
                estornados = EstornaCCD(coo, false);
                alvo = coo - estornados;
            }
        }
        try {
            fsEscECFComando.SetCMD(7);
            fsEscECFComando.AddParamInteger(alvo);
            EnviaComando({});
        } catch (const EBrioECFErro&) {
            // Copied now, because the reversals below overwrite the reply.
            const int cat = fsEscECFResposta.CAT();
            const int motivo = fsEscECFResposta.RET().ECF();
            int agora = 0;
            try {
                // Here the target is the coupon and its receipts come after it, so the reversal
                // runs upwards from the next number and the target stays.
                if ((cat == 5 && motivo == 10) || (MarcaEpson() && cat == 16 && motivo == 21)) {
                    agora = EstornaCCD(alvo + 1, true);
                } else if ((MarcaBematech() && cat == 2 && motivo == 2) ||
                           (MarcaEpson() && cat == 16 && motivo == 18)) {
                    agora = EstornaCCD(alvo, false);
                    alvo -= agora;
                }
            } catch (const EBrioECFErro&) {
            }
            // The handlers above have finished, so this raises the original refusal again. Calling
            // again only after something was reversed keeps the recursion from going on for ever.
            if (agora + estornados == 0) throw;
            CancelaCupom(alvo);
            return;
        }
    }
    fsEmPagamento = false;
    SalvaMemoria(false);
}

// Common to the four public forms. Linhas decides the destination: null prints the report,
// otherwise its text comes back in the reply. De and Ate are dates as ddmmyyyy or reduction
// numbers, and PorDatas must agree with them.
void TBrioECFEscECF::LeituraMF(bool Simplificada, bool PorDatas, const std::string& De, const std::string& Ate,
                               rtl::TStringList* Linhas) {
    fsEscECFComando.SetCMD(22);
    fsEscECFComando.AddParamInteger(Linhas ? 1 : 0);
    fsEscECFComando.AddParamInteger(Simplificada ? 2 : 1);
    fsEscECFComando.AddParamInteger(PorDatas ? 1 : 2);
    fsEscECFComando.AddParamString(De);
    fsEscECFComando.AddParamString(Ate);
    EnviaComando({});
    if (!Linhas) return;
    std::string texto;
    for (const std::string& p : fsEscECFResposta.Params()) texto += p;
    Linhas->SetText(texto);
}

void TBrioECFEscECF::LeituraMemoriaFiscal(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal, bool Simplificada) {
    LeituraMF(Simplificada, true, rtl::FormatDateTime("ddmmyyyy", DataInicial),
              rtl::FormatDateTime("ddmmyyyy", DataFinal), nullptr);
}

void TBrioECFEscECF::LeituraMemoriaFiscal(int ReducaoInicial, int ReducaoFinal, bool Simplificada) {
    LeituraMF(Simplificada, false, std::to_string(ReducaoInicial), std::to_string(ReducaoFinal), nullptr);
}

void TBrioECFEscECF::LeituraMemoriaFiscalSerial(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal,
                                                rtl::TStringList& Linhas, bool Simplificada) {
    LeituraMF(Simplificada, true, rtl::FormatDateTime("ddmmyyyy", DataInicial),
              rtl::FormatDateTime("ddmmyyyy", DataFinal), &Linhas);
}

void TBrioECFEscECF::LeituraMemoriaFiscalSerial(int ReducaoInicial, int ReducaoFinal, rtl::TStringList& Linhas,
                                                bool Simplificada) {
    LeituraMF(Simplificada, false, std::to_string(ReducaoInicial), std::to_string(ReducaoFinal), &Linhas);
}

// ---- Formatting tags ---------------------------------------------------------------------------

namespace {
std::map<TBrioECFModelo, TBrioECFTagsFabricante>& TabelaTags() {
    // Created at the first call, so makers can register from static initialisers in any order.
    static std::map<TBrioECFModelo, TBrioECFTagsFabricante> tabela;
    return tabela;
}
}  // namespace

// A second registration for the same brand replaces the first.
void TBrioECFEscECF::RegistraTagsFabricante(TBrioECFModelo Marca, TBrioECFTagsFabricante Tags) {
    TabelaTags()[Marca] = std::move(Tags);
}

// Null means that nothing is registered for the brand; the translation methods then use the base
// class. Each function in the entry may also be missing on its own.
const TBrioECFTagsFabricante* TBrioECFEscECF::TagsFabricante() const {
    const TBrioECFModelo marca = MarcaBematech() ? ecfBematech
                                 : MarcaEpson()  ? ecfEpson
                                 : MarcaDaruma() ? ecfDaruma
                                                 : ecfNenhum;
    auto it = TabelaTags().find(marca);
    return it == TabelaTags().end() ? nullptr : &it->second;
}

std::string TBrioECFEscECF::TraduzirTag(const std::string& ATag) {
    const TBrioECFTagsFabricante* tags = TagsFabricante();
    return tags && tags->TraduzirTag ? tags->TraduzirTag(ATag, this) : TBrioECFClass::TraduzirTag(ATag);
}

std::string TBrioECFEscECF::TraduzirTagBloco(const std::string& ATag, const std::string& Conteudo) {
    const TBrioECFTagsFabricante* tags = TagsFabricante();
    const std::string bloco = tags && tags->TraduzirTagBloco ? tags->TraduzirTagBloco(ATag, Conteudo, this)
                                                             : TBrioECFClass::TraduzirTagBloco(ATag, Conteudo);
    if (MarcaDaruma()) return bloco;
    const bool epson = MarcaEpson();
    std::string r;
    r.reserve(bloco.size() + 8);
    for (char c : bloco) {
        // Control bytes inside a translated block, such as a length or barcode data, get an ESC in
        // front. That is how LinhaRelatorioGerencial and AjustaQuebrasLinha tell them from real
        // line ends. Daruma blocks are returned without it.
        if (c == '\0' || c == '\n' || (epson && c == '\r')) r += '\x1b';
        r += c;
    }
    return r;
}

// ---- Memory files through the maker's driver --------------------------------------------------

std::unique_ptr<TBrioECFClass> TBrioECFEscECF::CriaECFFabricante() {
    // Creates the maker's own driver on the same device. Null, for an unknown brand, an owner of
    // another type, no device or no registered driver, tells PeloFabricante to use the base class.
    auto* componente = dynamic_cast<TBrioECF*>(fpOwner);
    const TBrioECFModelo modelo = MarcaBematech() ? ecfBematech
                                  : MarcaDaruma() ? ecfDaruma
                                  : MarcaEpson()  ? ecfEpson
                                                  : ecfNenhum;
    if (modelo == ecfNenhum || !componente || !fpDevice) return nullptr;
    // Each maker's constructor puts its own defaults on the shared device: all of it is given back.
    fsDevicePorta = fpDevice->Porta();
    fsDeviceParams = fpDevice->ParamsString();
    std::unique_ptr<TBrioECFClass> fabricante = TBrioECF::CriaDriverRegistrado(modelo, componente);
    if (!fabricante) return nullptr;
    if (modelo == ecfDaruma) {
        fpDevice->SetBaud(115200);
    } else if (modelo == ecfEpson) {
        // The device is closed before its port is changed.
        fpDevice->Desativar();
        fpDevice->SetPorta("USB");
        fpDevice->SetBaud(115200);
    }
    fabricante->SetPathDLL(PathDLL());
    fabricante->SetArqLOG(ArqLOG());
    return fabricante;
}

// The maker's driver goes first, while the device still has its settings; then the saved port and
// parameters return and this driver is activated again. Empty saved parameters mean there is
// nothing to give back.
void TBrioECFEscECF::LiberaECFFabricante(std::unique_ptr<TBrioECFClass>& Fabricante) {
    Fabricante.reset();
    if (!fsDeviceParams.empty()) {
        if (fpDevice->Ativo()) fpDevice->Desativar();
        fpDevice->SetPorta(fsDevicePorta);
        fpDevice->SetParamsString(fsDeviceParams);
        fsDeviceParams.clear();
    }
    Ativar();
}

// Runs an operation on the maker's driver in place of this one. This driver lets go of the port
// first, and the device and this driver are restored whether the operation succeeds or throws.
// Identification and cached values are read anew by that activation.
void TBrioECFEscECF::PeloFabricante(const std::function<void(TBrioECFClass&)>& Operacao,
                                    const std::function<void()>& Base) {
    std::unique_ptr<TBrioECFClass> fabricante = CriaECFFabricante();
    if (!fabricante) {
        Base();
        return;
    }
    try {
        Desativar();
        Operacao(*fabricante);
    } catch (...) {
        LiberaECFFabricante(fabricante);
        throw;
    }
    LiberaECFFabricante(fabricante);
}

// Both paths receive the same arguments. The fallback names the base class explicitly, since a
// plain call would return to this override. The methods that follow use the same pattern.
void TBrioECFEscECF::EspelhoMFD_DLL(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal,
                                    const std::string& NomeArquivo, TBrioECFTipoDocumentoSet Documentos) {
    PeloFabricante([&](TBrioECFClass& f) { f.EspelhoMFD_DLL(DataInicial, DataFinal, NomeArquivo, Documentos); },
                   [&] { TBrioECFClass::EspelhoMFD_DLL(DataInicial, DataFinal, NomeArquivo, Documentos); });
}

void TBrioECFEscECF::EspelhoMFD_DLL(int COOInicial, int COOFinal, const std::string& NomeArquivo,
                                    TBrioECFTipoDocumentoSet Documentos) {
    PeloFabricante([&](TBrioECFClass& f) { f.EspelhoMFD_DLL(COOInicial, COOFinal, NomeArquivo, Documentos); },
                   [&] { TBrioECFClass::EspelhoMFD_DLL(COOInicial, COOFinal, NomeArquivo, Documentos); });
}

void TBrioECFEscECF::ArquivoMFD_DLL(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal,
                                    const std::string& NomeArquivo, TBrioECFTipoDocumentoSet Documentos,
                                    TBrioECFFinalizaArqMFD Finalidade) {
    PeloFabricante(
        [&](TBrioECFClass& f) { f.ArquivoMFD_DLL(DataInicial, DataFinal, NomeArquivo, Documentos, Finalidade); },
        [&] { TBrioECFClass::ArquivoMFD_DLL(DataInicial, DataFinal, NomeArquivo, Documentos, Finalidade); });
}

void TBrioECFEscECF::ArquivoMFD_DLL(int ContInicial, int ContFinal, const std::string& NomeArquivo,
                                    TBrioECFTipoDocumentoSet Documentos, TBrioECFFinalizaArqMFD Finalidade,
                                    TBrioECFTipoContador TipoContador) {
    PeloFabricante(
        [&](TBrioECFClass& f) {
            f.ArquivoMFD_DLL(ContInicial, ContFinal, NomeArquivo, Documentos, Finalidade, TipoContador);
        },
        [&] {
            TBrioECFClass::ArquivoMFD_DLL(ContInicial, ContFinal, NomeArquivo, Documentos, Finalidade, TipoContador);
        });
}

void TBrioECFEscECF::ArquivoMF_Binario_DLL(const std::string& NomeArquivo) {
    PeloFabricante([&](TBrioECFClass& f) { f.ArquivoMF_Binario_DLL(NomeArquivo); },
                   [&] { TBrioECFClass::ArquivoMF_Binario_DLL(NomeArquivo); });
}

void TBrioECFEscECF::ArquivoMFD_Binario_DLL(TBrioECFTipoDownloadMFD Tipo, const std::string& NomeArquivo,
                                            const std::string& StrInicial, const std::string& StrFinal) {
    PeloFabricante([&](TBrioECFClass& f) { f.ArquivoMFD_Binario_DLL(Tipo, NomeArquivo, StrInicial, StrFinal); },
                   [&] { TBrioECFClass::ArquivoMFD_Binario_DLL(Tipo, NomeArquivo, StrInicial, StrFinal); });
}

void TBrioECFEscECF::PafMF_GerarCAT52(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal,
                                      const std::string& DirArquivos, const std::string& NumeroSerie) {
    std::string serie = NumeroSerie;
    // The serial number must be read now, because PeloFabricante deactivates this driver before
    // the operation runs.
    if (serie.empty() && (MarcaBematech() || MarcaDaruma() || MarcaEpson())) serie = NumSerie();
    PeloFabricante(
        [&](TBrioECFClass& f) { f.PafMF_GerarCAT52(DataInicial, DataFinal, DirArquivos, serie); },
        [&] { TBrioECFClass::PafMF_GerarCAT52(DataInicial, DataFinal, DirArquivos, NumeroSerie); });
}

// Has to run before a component is asked for this model, since the driver is found through the
// factory registered here.
void RegistraDriverEscECF() {
    TBrioECF::RegistraDriver(ecfEscECF, [](TBrioECF* AOwner) -> std::unique_ptr<TBrioECFClass> {
        return std::make_unique<TBrioECFEscECF>(AOwner);
    });
}

}  // namespace ecf

namespace ecf {

namespace {

// A rate field of a reduction register: a decimal number when it holds "." or
// ",", else hundredths.
double TaxaRZ(const std::string& s) {
    // "18,00", "18.00" and "1800" all give 18. Unreadable text gives a negative number, which
    // matches no real rate.
    const std::string t = rtl::Trim(s);
    if (t.find_first_of(".,") != std::string::npos) return rtl::StrToFloatAnyDef(t, -1);
    return rtl::StrToIntDef(t, -1) / 100.0;
}

// Unlike Centavos it removes no separators: the field must be plain digits, and "12,34" would give
// 0.
double CentavosRZ(const std::string& s) { return rtl::RoundTo(rtl::StrToInt64Def(rtl::Trim(s), 0) / 100.0, -2); }

bool MesmoValor(double a, double b) { return std::llround(a * 100) == std::llround(b * 100); }

// The total of a named totaliser at that rate among the fields; -1 when absent.
double ValorTotalizadorRZ(const std::vector<std::string>& c, const std::string& nome, double aliquota,
                          bool daruma) {
    // Looks for name, rate and total in three consecutive fields: "T", "1800", "5000" at rate 18
    // gives 50.00. The same name with another rate is passed over and the search goes on. Daruma
    // leaves out the rate for totalisers without one, so the total follows the name directly.
    for (size_t i = 0; i < c.size(); ++i) {
        if (c[i] != nome) continue;
        if (aliquota == 0 && daruma) return i + 1 < c.size() ? CentavosRZ(c[i + 1]) : -1;
        if (i + 2 < c.size() && MesmoValor(TaxaRZ(c[i + 1]), aliquota)) return CentavosRZ(c[i + 2]);
    }
    return -1;
}

// The found totals of those names added up into Destino; nothing found leaves it.
void SomaTotais(double& Destino, std::initializer_list<const char*> nomes,
                const std::function<double(const std::string&)>& total) {
    // The value -1 means absent and is told apart from a total of 0. One name found is enough to
    // set the target, even to 0; with none found it keeps its earlier value.
    bool achou = false;
    double soma = 0;
    for (const char* n : nomes) {
        const double v = total(n);
        if (v == -1) continue;
        achou = true;
        if (v > 0) soma += v;
    }
    if (achou) Destino = rtl::RoundTo(soma, -2);
}

// A negative target means no value yet and counts as 0, so adding 10 to -1 gives 10 and not 9.
void Acumula(double& Destino, double v) { Destino = rtl::RoundTo((Destino < 0 ? 0 : Destino) + v, -2); }

// Expects day, month, year and optionally the time without separators. Text that is too short or
// an impossible date gives 0, and hour 24 is taken as hour 0 of the same day.
rtl::TDateTime DataRZ(const std::string& s, bool comHora) {
    const std::string t = rtl::Trim(s);
    if (t.size() < (comHora ? 14u : 8u)) return 0;
    auto n = [&](size_t i, size_t k) { return rtl::StrToIntDef(t.substr(i, k), -1); };
    rtl::TDateTime d = 0;
    if (!rtl::TryEncodeDate(n(4, 4), n(2, 2), n(0, 2), d)) return 0;
    if (comHora) d += rtl::EncodeTime(n(8, 2) % 24, n(10, 2) % 60, n(12, 2) % 60, 0);
    return d;
}

}  // namespace

// Collects the data of the last Z reduction and returns it as text. The main source is register 17
// for the current reduction counter; Epson adds a second register, and Bematech can fall back to
// the fiscal memory report. The sums are calculated only after every source has been read.
std::string TBrioECFEscECF::DadosUltimaReducaoZ() {
    PreencheIdentificacaoDadosRZ();
    // Loaded before register 17 is read, because loading may send a query of its own.
    TBrioECFAliquotas& aliquotas = Aliquotas();
    TBrioECFDadosRZ& rz = *fpDadosReducaoZClass;
    int crz = 0;
    if (!rtl::TryStrToInt(rtl::Trim(NumCRZ()), crz)) throw EBrioECFErro("Erro ao obter CRZ atual");
    const std::string texto = RetornaInfoECF("17|" + std::to_string(crz));
    if (rtl::UpperCase(texto).rfind("ERRO:", 0) == 0) throw EBrioECFErro(texto);
    // A copy, since the queries further down replace the reply. The helper below counts fields
    // from 1 and gives empty text outside the range.
    const std::vector<std::string> c = fsEscECFResposta.Params();
    auto campo = [&](size_t n) { return n >= 1 && n <= c.size() ? c[n - 1] : std::string(); };

    // This brand may answer with the data of another reduction. The counter in the first field
    // shows it, and the figures are then taken from the fiscal memory report.
    if (MarcaBematech() && rtl::StrToIntDef(rtl::Trim(campo(1)), -1) != crz) {
        DadosRZPorLeituraMF(crz);
        rz.ValorGrandeTotal = CentavosRZ(Campo("8", 3));
    } else {
        rz.CRZ = rtl::StrToIntDef(rtl::Trim(campo(1)), -1);
        rz.SetDataDoMovimento(DataRZ(campo(2), false));
        rz.DataHoraEmissao = DataRZ(campo(3), true);
        rz.CRO = rtl::StrToIntDef(rtl::Trim(campo(4)), -1);
        rz.NumeroCOOInicial = campo(5);
        rz.COO = rtl::StrToIntDef(rtl::Trim(campo(6)), -1);
        double* valores[] = {&rz.ValorVendaBruta, &rz.DescontoICMS,  &rz.AcrescimoICMS,    &rz.CancelamentoICMS,
                             &rz.DescontoISSQN,   &rz.AcrescimoISSQN, &rz.CancelamentoISSQN};
        // Fields 8 to 14, in the order of the table above.
        for (size_t k = 0; k < 7; ++k) *valores[k] = CentavosRZ(campo(8 + k));

        const bool daruma = MarcaDaruma();
        auto total = [&](const std::string& nome) { return ValorTotalizadorRZ(c, nome, 0, daruma); };
        for (int k = 0; k < aliquotas.Count(); ++k) {
            auto a = std::make_unique<TBrioECFAliquota>();
            // Works on a copy, so the driver's own rate list keeps its totals. A rate not found in
            // the reply keeps the copied total.
            a->Assign(*aliquotas[k]);
            const double t = ValorTotalizadorRZ(c, std::string(1, a->Tipo()), a->Aliquota, daruma);
            if (t != -1) a->Total = t;
            rz.AdicionaAliquota(std::move(a));
        }
        SomaTotais(rz.SubstituicaoTributariaICMS, {"F1", "F2", "F3"}, total);
        SomaTotais(rz.NaoTributadoICMS, {"N1", "N2", "N3"}, total);
        SomaTotais(rz.IsentoICMS, {"I1", "I2", "I3"}, total);
        SomaTotais(rz.SubstituicaoTributariaISSQN, {"FS1", "FS2", "FS3"}, total);
        SomaTotais(rz.NaoTributadoISSQN, {"NS1", "NS2", "NS3"}, total);
        SomaTotais(rz.IsentoISSQN, {"IS1", "IS2", "IS3"}, total);

        if (MarcaEpson()) {
            RetornaInfoECF("99|30&" + std::to_string(crz));
            const std::vector<std::string> e = fsEscECFResposta.Params();
            // Positions outside the reply read as 0 or as empty text, so a short reply does not
            // fail while the position is being advanced.
            auto I = [&](int p) { return p >= 0 && p < static_cast<int>(e.size()) ? rtl::StrToIntDef(rtl::Trim(e[p]), 0) : 0; };
            auto S = [&](int p) { return p >= 0 && p < static_cast<int>(e.size()) ? e[p] : std::string(); };
            // The register is a chain of lists of variable length, so each position depends on the
            // counts before it. With 2 in field 4 the first list takes 6 fields and p becomes 11;
            // if field 11 then holds 1, the next step gives 11 + 3 + 2 = 16.
            int p = 5 + 3 * I(4);
            for (int k : {3, 3, 2}) p = p + k * I(p) + 2;
            rz.GNF = I(p);
            rz.CCF = I(p + 3);
            rz.CFD = I(p + 4);
            rz.CCDC = I(p + 5);
            rz.GRG = I(p + 6);
            rz.CFC = I(p + 8);
            rz.ValorGrandeTotal = CentavosRZ(S(p + 11));
            // Jumps over the block of fixed length, then over two more lists of three fields per
            // entry.
            p += 25;
            p = p + 3 * I(p) + 2;
            p = p + 3 * I(p) + 3;
            // A list is a count m, then m codes, then m totals: with m = 2 the codes are at p + 1
            // and p + 2, their totals at p + 3 and p + 4, and the next list at p + 5. The position
            // must advance even if no entry is used.
            auto lista = [&](bool issqn) {
                const int m = I(p);
                for (int k = 1; k <= m; ++k) {
                    const std::string cod = rtl::UpperCase(rtl::Trim(S(p + k)));
                    const double v = CentavosRZ(S(p + m + k));
                    // "S" as second letter marks a service totaliser, "FS1" against "F1"; codes of
                    // the other kind are skipped.
                    const bool s = cod.size() > 1 && cod[1] == 'S';
                    if (s != issqn || cod.empty()) continue;
                    if (cod[0] == 'F') Acumula(issqn ? rz.SubstituicaoTributariaISSQN : rz.SubstituicaoTributariaICMS, v);
                    if (cod[0] == 'N') Acumula(issqn ? rz.NaoTributadoISSQN : rz.NaoTributadoICMS, v);
                    if (cod[0] == 'I') Acumula(issqn ? rz.IsentoISSQN : rz.IsentoICMS, v);
                }
                p = p + 2 * m + 1;
            };
            lista(false);
            lista(true);
        } else {
            rz.ValorGrandeTotal = CentavosRZ(Campo("8", 3));
        }
    }
    rz.CalculaValoresVirtuais();
    return rz.MontaDadosReducaoZ();
}

// Takes the same figures from the fiscal memory report of a single reduction, by line and column.
// If the dashed line or the heading is missing it returns quietly and leaves the fields as they
// were.
void TBrioECFEscECF::DadosRZPorLeituraMF(int CRZ) {
    TBrioECFDadosRZ& rz = *fpDadosReducaoZClass;
    rtl::TStringList linhas;
    LeituraMemoriaFiscalSerial(CRZ, CRZ, linhas, false);
    const std::string tracos(40, '-');
    auto acha = [&](int de, const std::string& t) {
        for (int i = de; i < linhas.Count(); ++i)
            if (linhas[i].find(t) != std::string::npos) return i;
        return -1;
    };
    const int inicio = acha(0, tracos);
    if (inicio < 0) return;
    // The search starts after the dashed line, so the same letters earlier in the report are not
    // taken for the heading.
    const int cab = acha(inicio + 1, "CRZ");
    if (cab < 0 || cab + 1 >= linhas.Count()) return;
    // Columns count from 1 and both ends are included, as on the printed line. A line that is too
    // short gives empty text, and the number then falls back to -1.
    auto trecho = [](const std::string& l, size_t de, size_t ate) {
        return de <= l.size() ? l.substr(de - 1, ate - de + 1) : std::string();
    };
    const std::string l1 = linhas[cab + 1];
    rz.CRZ = rtl::StrToIntDef(rtl::Trim(trecho(l1, 1, 4)), -1);
    rz.CRO = rtl::StrToIntDef(rtl::Trim(trecho(l1, 12, 14)), -1);
    rz.COO = rtl::StrToIntDef(rtl::Trim(trecho(l1, 17, 25)), -1);
    rtl::TDateTime data = 0;
    const std::string d = trecho(l1, 28, 37);
    if (d.size() == 10 && rtl::TryEncodeDate(rtl::StrToIntDef(d.substr(6, 4), 0), rtl::StrToIntDef(d.substr(3, 2), 0),
                                             rtl::StrToIntDef(d.substr(0, 2), 0), data))
        rz.SetDataDoMovimento(data);
    else
        rz.SetDataDoMovimento(0);
    // Points are thousands separators here and are removed first: "1.234,56" becomes "1234,56" and
    // then 1234.56.
    auto numero = [](std::string v) {
        v = rtl::StringReplace(rtl::Trim(v), ".", "", rtl::rfReplaceAll);
        return rtl::StrToFloatAnyDef(v, 0);
    };
    std::vector<std::pair<std::string, std::string>> pares;
    int i = cab + 3;
    if (i < linhas.Count()) {
        rz.CFC = rtl::StrToIntDef(rtl::Trim(trecho(linhas[i], 1, 6)), -1);
        rz.ValorVendaBruta = numero(linhas[i].size() >= 8 ? linhas[i].substr(7) : std::string());
    }
    for (++i; i < linhas.Count() && linhas[i].find(tracos) == std::string::npos; ++i) {
        // Each line carries up to two entries of the form "name = value", one in each 24-character
        // half. Halves without the sign are skipped, and the next dashed line ends the list.
        for (size_t meio : {size_t{0}, size_t{24}}) {
            const std::string parte = meio < linhas[i].size() ? linhas[i].substr(meio, 24) : std::string();
            const size_t igual = parte.find(" = ");
            if (igual == std::string::npos) continue;
            pares.emplace_back(rtl::Trim(parte.substr(0, igual)), parte.substr(igual + 3));
        }
    }
    // An entry is removed when it is read, so a second request for the same name gets the next
    // one; two rates with the same percentage therefore do not share one total. The value -1 means
    // absent.
    auto valor = [&](const std::string& nome) -> double {
        for (auto it = pares.begin(); it != pares.end(); ++it)
            if (it->first == nome) {
                const double v = numero(it->second);
                pares.erase(it);
                return v;
            }
        return -1;
    };
    auto poe = [&](double& destino, const char* nome) {
        const double v = valor(nome);
        if (v != -1) destino = v;
    };
    poe(rz.DescontoICMS, "DT");
    poe(rz.DescontoISSQN, "DS");
    poe(rz.AcrescimoICMS, "AT");
    poe(rz.AcrescimoISSQN, "AS");
    poe(rz.CancelamentoICMS, "CT");
    poe(rz.CancelamentoISSQN, "CS");
    TBrioECFAliquotas& aliquotas = Aliquotas();
    for (int k = 0; k < aliquotas.Count(); ++k) {
        auto a = std::make_unique<TBrioECFAliquota>();
        a->Assign(*aliquotas[k]);
        // The name is built as it is printed, with type, two-digit rate and percent sign, so 7 is
        // looked up with "07" before the decimals.
        const double t = valor(std::string(1, a->Tipo()) + rtl::FormatFloat("00.00", a->Aliquota) + "%");
        if (t != -1) a->Total = t;
        rz.AdicionaAliquota(std::move(a));
    }
    SomaTotais(rz.SubstituicaoTributariaICMS, {"F1", "F2", "F3"}, valor);
    SomaTotais(rz.NaoTributadoICMS, {"N1", "N2", "N3"}, valor);
    SomaTotais(rz.IsentoICMS, {"I1", "I2", "I3"}, valor);
    SomaTotais(rz.SubstituicaoTributariaISSQN, {"FS1", "FS2", "FS3"}, valor);
    SomaTotais(rz.NaoTributadoISSQN, {"NS1", "NS2", "NS3"}, valor);
    SomaTotais(rz.IsentoISSQN, {"IS1", "IS2", "IS3"}, valor);
}

}  // namespace ecf
