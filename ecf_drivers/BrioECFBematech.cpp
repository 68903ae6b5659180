/*
 * Drives Bematech fiscal printers over a serial line. An operation builds its command bytes, sets
 * fsBytesResp to the length of the expected reply, often sets fsAguardaImpressao when paper is
 * printed, and calls EnviaComando; EnviaComando_ECF frames the bytes, waits for the ACK and splits
 * the reply into status and data. Ativar finds out which protocol the printer speaks, and the
 * flags fs25MFD, fpMFD and fpTermica set there and in NumVersao choose command forms and reply
 * offsets everywhere else. fsBytesResp falls back to 0 after each exchange, so it must be set
 * after any other register read and right before its own command.
 */
#include "ecf_drivers/BrioECFBematech.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>

#include "ecf/BrioECF.h"
#include "ecf/BrioECFErro.h"
#include "ecf/BrioECFEscECF.h"
#include "ecf/BrioECFTabelas.h"
#include "ecf_drivers/BrioECFBematechProtocolo.h"
#include "platform/device/BrioDevice.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/Math.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"

namespace ecf {

namespace {

void Dorme(int ms) {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Byte texts padded with blanks or cut to n.
std::string Pad(const std::string& s, size_t n) {
    // Works on bytes, for the fixed-width fields of the commands: "AB" with n = 5 gives "AB" and
    // three blanks, "ABCDEFG" gives "ABCDE".
    std::string r = s.substr(0, n);
    r.resize(n, ' ');
    return r;
}

std::string Zeros(int64_t v, int n) { return rtl::IntToStrZero(v, n); }

// The shift binds tighter than the mask: for 34 and bit 5, 34 >> 5 is 1, so the bit is set.
bool Bit(int valor, int bit) { return (valor >> bit & 1) != 0; }

// A digit string as a number (0 when empty or not a number).
double NumeroDe(const std::string& digitos) {
    // One character that is not a digit makes the whole result 0, not the number read so far.
    double v = 0;
    for (char c : digitos) {
        if (c < '0' || c > '9') return 0;
        v = v * 10 + (c - '0');
    }
    return v;
}

// "ddmmyy" or "ddmmyyhhnnss" as a date and time (0 when the digits make none).
rtl::TDateTime DataDe(const std::string& d) {
    // Reads two digits at a position, or -1 when they are not a number, which makes the date or
    // time encoding fail. It is first used after the length test below, so substr stays in range.
    auto n = [&](size_t de) { return rtl::StrToIntDef(d.substr(de, 2), -1); };
    if (d.size() < 6) return 0;
    rtl::TDateTime data = 0, hora = 0;
    // Two-digit years count from 2000: "150324" is 15/03/2024.
    if (!rtl::TryEncodeDate(2000 + n(4), n(2), n(0), data)) return 0;
    // A bad time costs only the time; the date is still returned, at midnight.
    if (d.size() >= 12 && !rtl::TryEncodeTime(n(6), n(8), n(10), 0, hora)) hora = 0;
    return data + hora;
}

// Restores a value when the scope ends.
template <class T>
class Guarda {
public:
    // The old value is copied before the new one is written. As the destructor puts it back,
    // fsRetentar is also restored when a probe throws.
    Guarda(T& ref, T novo) : fRef(ref), fVelho(ref) { fRef = novo; }
    ~Guarda() { fRef = fVelho; }
    Guarda(const Guarda&) = delete;
    Guarda& operator=(const Guarda&) = delete;

private:
    // A reference to the guarded variable itself, which must outlive the guard.
    T& fRef;
    T fVelho;
};

}  // namespace

// Sets what holds for any model of this driver; what depends on the printer at hand is settled in
// Ativar, once it answers.
TBrioECFBematech::TBrioECFBematech(TBrioECFComponenteBase* AOwner) : TBrioECFClass(AOwner) {
    if (fpDevice) fpDevice->SetHandShake(device::TBrioHandShake::hsRTS_CTS);
    fpModeloStr = "Bematech";
    fpRFDID = "BE";
    fpPaginaDeCodigo = 850;
    fpIdentificaConsumidorRodape = true;
    LeChavesDLL();
}

void TBrioECFBematech::Loga(const std::string& Texto) {
    GravaLog("   " + rtl::FormatDateTime("hh:nn:ss:zzz", rtl::Now()) + " " + Texto);
}

// ---- Activation ---------------------------------------------------------------------------------

void TBrioECFBematech::Ativar() {
    // Activating twice is harmless: the caches and the detected model stay as they are.
    if (fpAtivo) return;
    if (!fpDevice || !fpDevice->IsSerialPort())
        throw EBrioECFErro("A impressora: " + ModeloStr() + " requer\r\nPorta Serial:  (COM1, COM2, COM3, ...)");
    TBrioECFClass::Ativar();
    // The cached registers are emptied after the base class activates and before the first
    // command, so no value read from an earlier printer survives into this session.
    fsNumVersao.clear();
    fsNumECF.clear();
    fsNumLoja.clear();
    fsNumCRO.clear();
    fsSubModeloECF.clear();
    fsTotalizadoresParciais.clear();
    fsNumCOOInicial.clear();
    fsNFCodCNF.clear();
    fsNFCodFPG.clear();
    fsProp.clear();
    fpMFD = false;
    fpTermica = false;
    fsArredonda = ' ';
    fsNFValor = 0;
    try {
        // The protocol is found by trying. A status request goes out in the fs25MFD frame first;
        // if that fails in any way, the same request is sent in the other frame, and an error
        // there ends the activation.
        fs25MFD = true;
        try {
            // No retrying during the first try, since a failure here is an expected answer. The
            // second try runs with the normal setting.
            Guarda<bool> semRetentar(fsRetentar, false);
            fsBytesResp = 0;
            EnviaComando(std::string(1, bematech::CMD_STATUS));
        } catch (...) {
            fs25MFD = false;
            fsBytesResp = 0;
            EnviaComando(std::string(1, bematech::CMD_STATUS));
        }
        // fsACK still holds the answer byte of the last status request.
        if (fsACK != bematech::ACK) throw EBrioECFNaoInicializado("Erro inicializando a impressora " + ModeloStr());
        // Comes before the serial number because it may set fs25MFD again, and NumSerie picks its
        // register by that flag.
        NumVersao();
        Prop();
        if (NumSerie().substr(0, 4) == "5708") fpColunas = 40;
    } catch (...) {
        // A failed activation leaves the driver deactivated, and the caller still receives the
        // original error.
        Desativar();
        throw;
    }
}

std::string TBrioECFBematech::NumVersao() {
    // Read once per activation. Register 41 is tried first, with no retry and a one-second
    // timeout; if it answers, fs25MFD is set and register 60 tells the model. If not, the version
    // comes from register 1 under the normal timeout.
    if (fsNumVersao.empty()) {
        bool ok = false;
        {
            Guarda<bool> semRetentar(fsRetentar, false);
            const int tempo = TimeOut();
            SetTimeOut(1);
            try {
                fsNumVersao = rtl::Trim(RetornaInfoECF("41"));
                ok = true;
                fs25MFD = true;
                try {
                    const std::string sub = rtl::Trim(RetornaInfoECF("60"));
                    // The submodel is the part from the 16th character on, at most 20 long. A
                    // shorter text leaves it empty, and SubModeloECF then reads the register again
                    // when asked.
                    fsSubModeloECF = sub.size() > 15 ? sub.substr(15, 20) : std::string();
                    // Both flags come from the same test, so they are equal here. If register 60
                    // can't be read they keep the false given by Ativar, while the version already
                    // read stays valid.
                    fpMFD = fpTermica =
                        sub.find("TH ") != std::string::npos || sub.find("VIRTUAL ") != std::string::npos;
                } catch (const std::exception&) {
                }
            } catch (const std::exception&) {
            }
            // Reached on success and on failure alike, as the errors of the probe are caught
            // above; otherwise the one-second timeout would stay for later commands.
            SetTimeOut(tempo);
        }
        if (!ok) {
            fpMFD = false;
            fsNumVersao = rtl::Trim(RetornaInfoECF("1"));
        }
    }
    return fsNumVersao;
}

std::string TBrioECFBematech::NumSerie() {
    // Register 40 is tried once, and any failure falls back to register 0, which is also what
    // printers without fs25MFD are asked.
    if (fs25MFD) {
        try {
            Guarda<bool> semRetentar(fsRetentar, false);
            return rtl::Trim(RetornaInfoECF("40"));
        } catch (const std::exception&) {
        }
    }
    return rtl::Trim(RetornaInfoECF("0"));
}

std::string TBrioECFBematech::Prop() {
    // While inactive the answer is "1" without asking the printer. Ativar clears fsProp, so this
    // value does not hide the real user later. The number form drops leading zeros: "0003" becomes
    // "3", and a text that is no number becomes "1".
    if (!fpAtivo)
        fsProp = "1";
    else if (fsProp.empty())
        fsProp = std::to_string(rtl::StrToIntDef(rtl::Trim(UsuarioAtual()), 1));
    return fsProp;
}

std::string TBrioECFBematech::UsuarioAtual() { return RetornaInfoECF("11"); }

std::string TBrioECFBematech::RetornaInfoECF(const std::string& Registrador) {
    // The register travels as one byte, so the number is brought into 0 to 255: "23" stays 23,
    // "-1" becomes 255, and a text that is no number reads register 0.
    const int r = rtl::StrToIntDef(rtl::Trim(Registrador), 0) % 256;
    const int reg = r < 0 ? r + 256 : r;
    // Sets the expected length itself, overwriting whatever the caller had put in fsBytesResp.
    // Callers that mix register reads with a command of their own must therefore read the
    // registers first.
    fsBytesResp = bematech::TamanhoRegistrador(reg);
    const std::string dados = EnviaComando(std::string("#") + static_cast<char>(reg));
    if (bematech::RegistradorBCD(reg)) return rtl::Trim(bematech::BCDParaTexto(dados));
    return dados;
}

int TBrioECFBematech::FlagRegistrador(int Registrador) {
    const std::string r = RetornaInfoECF(std::to_string(Registrador));
    // Goes through unsigned char so that bit 7 doesn't turn the value negative. An empty reply
    // counts as no flag set.
    return r.empty() ? 0 : static_cast<unsigned char>(r[0]);
}

// ---- Exchange -----------------------------------------------------------------------------------

void TBrioECFBematech::VerificaACK() {
    // 0 stands for no byte read at all, so it is told apart from a NAK and from any other byte,
    // each with its own message.
    if (fsACK == 0) throw EBrioECFSemResposta("Impressora " + ModeloStr() + " não responde (ACK = 0)");
    if (fsACK == bematech::NAK)
        throw EBrioECFSemResposta("Impressora " + ModeloStr() + " não reconheceu o Comando\r\n (ACK = 21)");
    if (fsACK != bematech::ACK)
        throw EBrioECFSemResposta("Erro. Resposta da Impressora " + ModeloStr() + " inválida\r\n (ACK = " +
                                  std::to_string(fsACK) + ")");
}

// Carries out one full exchange: send until acknowledged, read the reply, split it, then turn the
// status bytes into a warning, an exception or a normal return. The data part is returned without
// the status bytes, which stay in fsST1 to fsST3 for the caller.
std::string TBrioECFBematech::EnviaComando_ECF(const std::string& cmd) {
    // Its destructor zeroes fsBytesResp on every way out, exceptions included, so a length meant
    // for this command can't leak into the next one.
    struct ZeraBytesResp {
        int& b;
        ~ZeraBytesResp() { b = 0; }
    } zera{fsBytesResp};

    // Cleared first, because VendeItem and CortaPapel look at fsST1 in their handlers and must not
    // see the status of an earlier command.
    fsACK = fsST1 = fsST2 = fsST3 = 0;
    fpComandoEnviado.clear();
    fpRespostaComando.clear();
    fsFalhasFimImpressao = 0;
    const bool pedidoStatus = cmd.size() == 1 && cmd[0] == bematech::CMD_STATUS;

    // The frame is built once and resent unchanged on every attempt.
    const std::string frame = bematech::MontaFrame(cmd, fs25MFD);
    device::TBlockSerial& serial = fpDevice->Serial();
    serial.SetDeadlockTimeout(2000);
    int falhas = 0;
    while (fsACK != bematech::ACK) {
        fsACK = 0;
        // Drops bytes left over from before, so the next byte received belongs to this frame.
        serial.Purge();
        // A failed transmission starts the loop again without counting as a failure; only a
        // missing or wrong answer raises falhas.
        if (!TransmitirComando(frame)) continue;
        try {
            fsACK = serial.RecvByte(TimeOut() * 1000);
        } catch (const std::exception&) {
            // A timeout becomes 0, which VerificaACK reports as no answer.
            fsACK = 0;
        }
        Loga("RX <- ACK = " + std::to_string(fsACK) + " Falha: " + std::to_string(falhas));
        try {
            VerificaACK();
        } catch (const EBrioECFSemResposta& e) {
            serial.Purge();
            // The first two failures are retried silently after 100 ms. From the third on
            // ConfirmaRetentar decides each time, because falhas is not reset; a refusal lets the
            // exception out.
            ++falhas;
            if (falhas < 3) {
                Dorme(100);
                continue;
            }
            if (ConfirmaRetentar(std::string(e.what()) +
                                     "\r\n\r\nSe o problema persistir, verifique os cabos, ou\r\n"
                                     "experimente desligar a impressora durante 5 seg,\r\n"
                                     "liga-la novamente, e repetir a operação...",
                                 "LerACK"))
                continue;
            throw;
        }
    }

    fpComandoEnviado = frame;
    LeRespostaComando();

    // fsBytesResp still holds the expected length here and tells how much of the reply is data.
    const bematech::TRespostaBematech resp = bematech::DivideResposta(fpRespostaComando, fsBytesResp, fs25MFD);
    fsST1 = resp.ST1;
    fsST2 = resp.ST2;
    fsST3 = resp.ST3;

    // Little paper is only a warning, so it is given before the error test and the command goes
    // on.
    if (Bit(fsST1, 6)) AvisaPoucoPapel({});

    std::string erro = bematech::TextoErroStatus(fsST1, fsST2, fsST3, fs25MFD, pedidoStatus);
    if (!erro.empty()) {
        erro = "Erro retornado pela Impressora: " + ModeloStr() + "\r\n\r\n" + erro;
        // End of paper goes to TrataFimDePapel instead of being thrown here. If that returns, the
        // reply data is still handed to the caller.
        if (Bit(fsST1, 7) || fsST3 == 11)
            TrataFimDePapel();
        else
            throw EBrioECFSemResposta(erro);
    } else {
        Dorme(fsIntervaloAposComando);
    }
    return resp.Dados;
}

bool TBrioECFBematech::VerificaFimLeitura(std::string& Retorno, rtl::TDateTime& TempoLimite) {
    // Zero or more means a reply of known length, which is judged by its size alone. A negative
    // fsBytesResp marks a text of unknown length that ends with ETX.
    if (fsBytesResp >= 0) return bematech::RespostaFixaCompleta(Retorno, fsBytesResp, fs25MFD);
    if (bematech::RespostaFixaCompleta(Retorno, fsBytesResp, fs25MFD)) return true;
    if (!bematech::TemETXNoFim(Retorno)) return false;
    // An ETX at the end of what has arrived may still lie inside the text, so up to a second is
    // given for more. Silence or an error means the reply is complete; more bytes are appended and
    // extend the deadline.
    try {
        const std::string mais = fpDevice->Serial().RecvPacket(1000);
        if (mais.empty()) return true;
        Retorno += mais;
        TempoLimite = rtl::IncSecond(rtl::Now(), TimeOut());
        return false;
    } catch (const std::exception&) {
        return true;
    }
}

bool TBrioECFBematech::VerificaFimImpressao(rtl::TDateTime& TempoLimite) {
    // Asks for the status until the printer answers fully: the result is true only after an ACK
    // and exactly two status bytes. An offline printer is waited for in steps of 100 ms and not
    // counted as a failure.
    bool result = false;
    if (!EmLinha(1)) {
        Dorme(100);
        Loga("VerificaFimImpressao: ECF fora de linha");
    } else {
        int ack = 0;
        try {
            Loga("VerificaFimImpressao: Pedindo o Status (19)");
            // Writes to the port directly and keeps the answer in a local ack, since EnviaComando
            // would overwrite fsACK and fsBytesResp of the command still running.
            device::TBlockSerial& serial = fpDevice->Serial();
            serial.Purge();
            fpDevice->EnviaString(bematech::MontaFrame(std::string(1, bematech::CMD_STATUS), fs25MFD));
            ack = serial.RecvByte(1500);
            if (ack != bematech::ACK) throw EBrioECFErro("ACK <> 6");
            Loga("VerificaFimImpressao: ACK = 6, OK... Aguardando ST1 e ST2");
            // An ACK proves that the printer is alive, so the deadline starts again and earlier
            // failures are forgotten.
            TempoLimite = rtl::IncSecond(rtl::Now(), TimeOut());
            fsFalhasFimImpressao = 0;
            result = serial.RecvBufferStr(2, 2000).size() == 2;
        } catch (const std::exception& e) {
            // Counts only a missing ACK while a reply of unknown length is awaited. More than ten
            // in a row, the eleventh, give up below.
            if (ack != bematech::ACK && fsBytesResp < 0) ++fsFalhasFimImpressao;
            Loga("VerificaFimImpressao: ACK = " + std::to_string(ack) +
                 " - Falhas = " + std::to_string(fsFalhasFimImpressao) + " - Erro: " + rtl::ClassName(e) + " " +
                 e.what());
            result = false;
        }
    }
    if (fsFalhasFimImpressao > 10)
        throw EBrioECFSemResposta("VerificaFimImpressao: Impressora " + ModeloStr() + " não está em linha");
    return result;
}

// ---- Fiscal coupon ------------------------------------------------------------------------------

TBrioECFEstado TBrioECFBematech::Estado() {
    // The tests run from the most specific state to the least, and the first that fits wins. The
    // open documents come first; only when none is found are the block and the date looked at.
    fpEstado = estNaoInicializada;
    if (!fpAtivo) return fpEstado;
    fpEstado = estDesconhecido;
    const int f = FlagRegistrador(17);
    // Bit 1 goes before bit 0, so with both set (value 3) the state is payment and not sale.
    if (Bit(f, 1))
        fpEstado = estPagamento;
    else if (Bit(f, 0))
        fpEstado = estVenda;
    else if (fpMFD && fpTermica) {
        // Stays 0 if register 65 can't be read, which leaves the state to the tests further down.
        int g = 0;
        try {
            g = FlagRegistrador(65);
        } catch (const std::exception&) {
        }
        if (Bit(g, 0))
            fpEstado = estNaoFiscal;
        else if (Bit(g, 1) || Bit(g, 2))
            fpEstado = estRelatorio;
    }
    if (fpEstado == estDesconhecido) {
        if (Bit(f, 3))
            fpEstado = estBloqueada;
        else {
            fpEstado = estLivre;
            const std::string movimento = RetornaInfoECF("27");
            // The movement date is compared with the first six digits of the printer's clock:
            // "140324" against "150324103000" means that a day is still open and a Z is required.
            // "000000" is no open movement and leaves the printer free.
            if (movimento != "000000" && movimento != RetornaInfoECF("23").substr(0, 6)) fpEstado = estRequerZ;
        }
    }
    return fpEstado;
}

void TBrioECFBematech::AbreCupom() {
    std::string t;
    const TBrioECFConsumidor& c = Consumidor();
    if (!rtl::Trim(c.Documento()).empty()) {
        // The fields have fixed widths and no separators, so each can be sent only if the one
        // before it is: the name needs the document and the address needs the name. Without
        // fs25MFD only the document goes.
        t = Pad(c.Documento(), 29);
        if (fs25MFD && !rtl::Trim(c.Nome()).empty()) {
            t += Pad(c.Nome(), 30);
            if (!rtl::Trim(c.Endereco()).empty()) t += Pad(c.Endereco(), 80);
        }
    }
    fpUltimaMsgPoucoPapel = 0;
    fsBytesResp = 0;
    fsAguardaImpressao = true;
    // The command byte is 0, so it is built with a count; written as a plain literal it would end
    // the string before its first character.
    EnviaComando(std::string(1, '\0') + t, 10);
    // Tells FechaCupom whether the consumer has already gone out with the opening, so that it is
    // not printed twice.
    Consumidor().SetEnviado(!t.empty());
    fsTotalPago = 0;
}

void TBrioECFBematech::VendeItem(const std::string& Codigo, const std::string& DescricaoArg,
                                 const std::string& AliquotaECF, double Qtd, double ValorUnitario,
                                 double ValorDescontoAcrescimo, const std::string& UnidadeArg,
                                 const std::string& TipoDescontoAcrescimo, const std::string& DescontoAcrescimo,
                                 int CodDepartamento) {
    (void)CodDepartamento;
    // The quantity travels in thousandths in seven digits: 9999 becomes "9999000", which still
    // fits.
    if (Qtd > 9999) throw EBrioECFCMDInvalido("Quantidade deve ser inferior a 9999.");
    const std::string Descricao = rtl::Trim(DescricaoArg);
    const std::string Unidade = Pad(UnidadeArg, 2);
    const bool desconto = DescontoAcrescimo != "A";
    const bool percentual = TipoDescontoAcrescimo == "%";

    // Three forms of sale follow: ">I" where item rounding is available, "?" for fs25MFD printers
    // and for increases, and the short commands for the rest. The first can fall back to the
    // others at run time.
    if (fpMFD && fpArredondaItemMFD) {
        // Discount and increase are two neighbouring fields of which at most one is filled; the
        // other gets "0000". A 5% discount is "0500", a discount of 1.50 is "00000150", and each
        // field ends with a zero byte.
        auto campo = [&](bool usar) {
            if (ValorDescontoAcrescimo == 0 || !usar) return std::string("0000") + '\0';
            return Zeros(rtl::Round(ValorDescontoAcrescimo * 100), percentual ? 4 : 8) + '\0';
        };
        const std::string cmd = std::string(">I") + Pad(Codigo, 14) + AliquotaECF + Unidade +
                                Zeros(rtl::Round(Qtd * 1000), 7) + Zeros(rtl::Round(ValorUnitario * 1000), 8) +
                                campo(desconto) + campo(!desconto) + Descricao + '\0';
        fsBytesResp = 0;
        try {
            EnviaComando(cmd);
        } catch (const EBrioECFSemResposta&) {
            // With bit 2 of ST1 set the ">I" form is given up: the flag is cleared and the same
            // item is sold again by the recursive call, which then takes one of the other
            // branches. Any other error goes to the caller, so an item is not sold twice.
            if (!Bit(fsST1, 2)) throw;
            fpArredondaItemMFD = false;
            VendeItem(Codigo, DescricaoArg, AliquotaECF, Qtd, ValorUnitario, ValorDescontoAcrescimo, UnidadeArg,
                      TipoDescontoAcrescimo, DescontoAcrescimo, -1);
            return;
        }
    } else if (fs25MFD || (DescontoAcrescimo != "D" && ValorDescontoAcrescimo > 0)) {
        fpArredondaItemMFD = false;
        int64_t a;
        if (percentual) {
            if (Arredonda()) {
                // Value times percentage is already the amount in cents: 2 x 10.00 at 5% gives
                // 20.00 * 5 = 100, that is 1.00.
                a = rtl::Round(rtl::RoundABNT(ValorUnitario * Qtd, 2) * ValorDescontoAcrescimo);
            } else {
                const double r2 = rtl::RoundTo(ValorUnitario * Qtd, -2);
                // The printer that truncates gets a truncated amount. Rounding to nine decimals
                // first removes binary noise, so that 99.9999999999 counts as 100 and not as 99.
                a = rtl::Trunc(rtl::SimpleRoundTo(r2 * ValorDescontoAcrescimo, -9));
            }
        } else {
            a = rtl::Round(ValorDescontoAcrescimo * 100);
        }
        const bool d = DescontoAcrescimo == "D";
        // Both amounts are always present, ten digits each, the discount first and the unused one
        // all zeros. The unit price goes in thousandths in nine digits: 1.234 is "000001234". Code
        // and description are ended by zero bytes, so they vary in length.
        const std::string cmd = std::string("?") + AliquotaECF + Zeros(rtl::Round(ValorUnitario * 1000), 9) +
                                Zeros(rtl::Round(Qtd * 1000), 7) + (d ? Zeros(a, 10) : std::string(10, '0')) +
                                (d ? std::string(10, '0') : Zeros(a, 10)) + "01" + std::string(20, '0') + Unidade +
                                rtl::Trim(Codigo) + '\0' + Descricao.substr(0, 200) + '\0';
        fsBytesResp = 0;
        EnviaComando(cmd);
    } else {
        fpArredondaItemMFD = false;
        // A whole quantity takes four digits and a fractional one seven, in thousandths: 2 is
        // "0002" and 1.5 is "0001500".
        const std::string qtd = rtl::Frac(Qtd) != 0 ? Zeros(rtl::Round(Qtd * 1000), 7) : Zeros(rtl::Round(Qtd), 4);
        std::string preco;
        char comando;
        // The command byte tells the scale of the price. 1.239 needs command "8" and goes as
        // "00001239" in thousandths; 12.30 goes with byte 9 as "00001230" in cents.
        if (ValorUnitario != rtl::RoundTo(ValorUnitario, -2)) {
            preco = Zeros(rtl::Round(ValorUnitario * 1000), 8);
            comando = '8';
        } else {
            preco = Zeros(rtl::Round(ValorUnitario * 100), 8);
            comando = '\x09';
        }
        const std::string desc = Zeros(rtl::Round(ValorDescontoAcrescimo * 100), percentual ? 4 : 8);
        // Unit and long description have no room in the short command, so from version 300 on they
        // are sent in commands of their own ahead of the sale. Each is a full exchange, hence the
        // repeated fsBytesResp.
        if (rtl::StrToIntDef(NumVersao(), 0) >= 300) {
            if (!rtl::Trim(Unidade).empty()) {
                fsBytesResp = 0;
                EnviaComando(">3" + Unidade);
            }
            if (fsDescricaoGrande && Descricao.size() >= 30) {
                fsBytesResp = 0;
                EnviaComando(">4" + Descricao.substr(0, 200));
            }
        }
        fsBytesResp = 0;
        EnviaComando(std::string(1, comando) + Pad(Codigo, 13) + Pad(Descricao, 29) + AliquotaECF + qtd + preco +
                     desc);
    }
    fsTotalPago = 0;
    // The partial totals cached from the printer are out of date after a sale;
    // TotalizadoresParciais reads them again when next needed.
    fsTotalizadoresParciais.clear();
}

void TBrioECFBematech::VendeItemEx(
    const std::string& Codigo, const std::string& Descricao, const std::string& AliquotaICMS, double Qtd,
    double ValorUnitario, double ValorDescontoAcrescimo, const std::string& Unidade,
    const std::string& TipoDescontoAcrescimo, const std::string& DescontoAcrescimo, int,
    const std::string& EAN13, int CasasDecimaisQtde, int CasasDecimaisValor, char ArredondaTrunca,
    const std::string& NCM, const std::string& CFOP, const std::string& InformacaoAdicional,
    double TotalDosTributos, int OrigemProduto, const std::string& CST_ICMS, int ModalidadeBCICMS,
    double PercentualReducaoBCICMS, const std::string& CSOSN, double ValorBaseCalculoSN,
    double ValorICMSRetidoSN, double AliquotaCalculoCreditoSN, double ValorCreditoICMSSN,
    const std::string&, const std::string&, const std::string&, int, const std::string& CodigoIBGE, int ModalidadeBCICMSST,
    double PercentualMargemICMSST, double PercentualReducaoBCICMSST, double ValorReducaoBCICMSST,
    double AliquotaICMSST, double ValorICMSST, double ValorICMSDesonerado, int MotivoDesoneracaoICMS,
    const std::string& CST_PIS, double BaseCalculoPIS, double AliquotaPIS, double ValorPIS,
    double QuantidadeVendidaPIS, double ValorAliquotaPIS, const std::string& CST_COFINS,
    double BaseCalculoCOFINS, double AliquotaCOFINS, double ValorCOFINS, double QuantidadeVendidaCOFINS,
    double ValorAliquotaCOFINS, const std::string& CEST) {
    if (Qtd > 9999) throw EBrioECFCMDInvalido("Quantidade deve ser inferior a 9999.");
    // Money, percentages and tax bases all go in hundredths with leading zeros: 18.5 with n = 4 is
    // "1850".
    auto z = [](double v, int n) { return Zeros(rtl::Round(v * 100), n); };
    auto primeiro = [](const std::string& t) { return t.substr(0, 1); };
    std::string ibge = rtl::Trim(CodigoIBGE);
    if (ibge.size() < 7) ibge.insert(0, 7 - ibge.size(), '0');
    // One long record without separators, in which position gives a value its meaning; order and
    // widths must stay exactly as they are. Quantity and price are scaled by their own number of
    // decimals: 1.5 with three decimals is "0001500".
    const std::string cmd =
        std::string(1, '\x0a') + Pad(Codigo, 14) + Pad(EAN13, 13) + Pad(Descricao, 120) + Pad(AliquotaICMS, 2) +
        Pad(Unidade, 2) + Zeros(rtl::Round(Qtd * std::pow(10.0, CasasDecimaisQtde)), 7) +
        Zeros(rtl::Round(ValorUnitario * std::pow(10.0, CasasDecimaisValor)), 8) + std::string(1, ArredondaTrunca) +
        primeiro(TipoDescontoAcrescimo) + z(ValorDescontoAcrescimo, 8) + Pad(NCM, 8) + Pad(CFOP, 4) +
        Pad(CST_ICMS, 2) + std::to_string(OrigemProduto) + Pad(CSOSN, 3) + z(ValorBaseCalculoSN, 8) +
        z(ValorICMSRetidoSN, 8) + Pad(InformacaoAdicional, 80) + primeiro(DescontoAcrescimo) + ibge +
        std::to_string(ModalidadeBCICMS) + z(PercentualReducaoBCICMS, 4) + std::to_string(ModalidadeBCICMSST) +
        z(PercentualMargemICMSST, 4) + z(PercentualReducaoBCICMSST, 4) + z(ValorReducaoBCICMSST, 15) +
        z(AliquotaICMSST, 4) + z(ValorICMSST, 15) + z(ValorICMSDesonerado, 15) + Zeros(MotivoDesoneracaoICMS, 2) +
        z(AliquotaCalculoCreditoSN, 4) + z(ValorCreditoICMSSN, 15) + z(TotalDosTributos, 8) + Pad(CST_PIS, 2) +
        z(BaseCalculoPIS, 15) + z(AliquotaPIS, 4) + z(ValorPIS, 15) + z(QuantidadeVendidaPIS, 15) +
        z(ValorAliquotaPIS, 15) + Pad(CST_COFINS, 2) + z(BaseCalculoCOFINS, 15) + z(AliquotaCOFINS, 4) +
        z(ValorCOFINS, 15) + z(QuantidadeVendidaCOFINS, 15) + z(ValorAliquotaCOFINS, 15);
    fsBytesResp = 0;
    EnviaComando(cmd);
    fsTotalPago = 0;
    fsTotalizadoresParciais.clear();
    std::string cest = rtl::OnlyNumber(CEST);
    // The CEST is sent after the sale because it refers to the item by number, which NumUltItem
    // can give only once the item exists. It is brought to seven digits, cut on the right or
    // filled with zeros on the left.
    if (!cest.empty()) {
        cest = cest.size() >= 7 ? cest.substr(0, 7) : std::string(7 - cest.size(), '0') + cest;
        const std::string item = Zeros(NumUltItem(), 3);
        fsBytesResp = 0;
        EnviaComando(">_C" + item + cest);
    }
}

void TBrioECFBematech::DescontoAcrescimoItemAnterior(double ValorDescontoAcrescimo,
                                                     const std::string& DescontoAcrescimo,
                                                     const std::string& TipoDescontoAcrescimo, int NumItem) {
    // Printers without fs25MFD are left alone, without an error.
    if (!fs25MFD) return;
    // Item 0 stands for the last one sold, which costs an extra register read. That read must come
    // before fsBytesResp is set.
    const int item = NumItem != 0 ? NumItem : NumUltItem();
    // The width depends on the kind: 10% is "1000" and 10.00 is "00001000".
    const std::string valor =
        Zeros(rtl::Round(ValorDescontoAcrescimo * 100), TipoDescontoAcrescimo == "%" ? 4 : 8);
    fsBytesResp = 0;
    EnviaComando(std::string("]") + (DescontoAcrescimo == "A" ? "A" : "D") + Zeros(item, 3) + valor);
}

void TBrioECFBematech::CancelaDescontoAcrescimoItem(int NumItem, const std::string& TipoAcrescimoDesconto) {
    if (!fs25MFD) return;
    const int item = NumItem != 0 ? NumItem : NumUltItem();
    fsBytesResp = 0;
    EnviaComando(std::string("r") + (TipoAcrescimoDesconto == "A" ? "A" : "D") + Zeros(item, 3));
}

void TBrioECFBematech::CancelaItemVendido(int NumItem) {
    fsBytesResp = 0;
    // Four digits here, unlike the three of the discount commands, and 0 is not replaced by the
    // last item.
    EnviaComando(std::string(1, '\x1f') + Zeros(NumItem, 4));
}

void TBrioECFBematech::SubtotalizaCupom(double DescontoAcrescimo, const std::string&) {
    fsBytesResp = 0;
    // The sign chooses the letter and the amount goes without it: -2.50 becomes "d" and 250 in
    // fourteen digits. Zero is sent as an increase of nothing.
    EnviaComando(std::string(" ") + (DescontoAcrescimo < 0 ? "d" : "a") +
                 Zeros(rtl::Round(std::abs(DescontoAcrescimo) * 100), 14));
    fsTotalPago = 0;
    fsTotalizadoresParciais.clear();
}

void TBrioECFBematech::EfetuaPagamento(const std::string& CodFormaPagto, double Valor, const std::string& Observacao,
                                       bool, int) {
    fsBytesResp = 0;
    EnviaComando("H" + CodFormaPagto + Zeros(rtl::Round(Valor * 100), 14) + rtl::LeftStr(Observacao, 80));
    // Kept as a running sum for TotalPago, which falls back on it when register 22 gives no
    // number.
    fsTotalPago += rtl::RoundTo(Valor, -2);
}

void TBrioECFBematech::FechaCupom(const std::string& Observacao, int) {
    std::string m;
    const TBrioECFConsumidor& c = Consumidor();
    // The consumer is printed at the foot only if AbreCupom did not send it. The same chain holds
    // as there: no name without a document, no address without a name.
    if (!c.Enviado() && !c.Documento().empty()) {
        m = "CNPJ/CPF: " + c.Documento() + "\n";
        if (!c.Nome().empty()) {
            m += "Nome: " + c.Nome() + "\n";
            if (!c.Endereco().empty()) m += "Endereco: " + c.Endereco() + "\n";
        }
    }
    m += Observacao;
    if (!fsOperador.empty()) {
        if (!m.empty()) m += "\n";
        m += "Operador: " + fsOperador;
    }
    if (m.empty() || m.back() != '\n') m += "\n";
    // The cut comes last, so the limit of 492 bytes covers consumer, note and operator together.
    m = m.substr(0, 492);
    fsBytesResp = 0;
    fsAguardaImpressao = true;
    EnviaComando("\"" + m, 15);
    fsTotalPago = 0;
}

void TBrioECFBematech::CancelaCupom(int) {
    // If the flags can't be read, f stays 0 and the cancellation goes ahead as if bit 5 were
    // clear.
    int f = 0;
    try {
        f = FlagRegistrador(17);
    } catch (const std::exception&) {
    }
    if (!Bit(f, 5)) {
        if (!fs25MFD) {
            // With bit 5 clear and a coupon open, a printer without fs25MFD first gets an item of
            // 0.01 that announces the cancellation. With fs25MFD a set bit 6 of register 65 leads
            // to the command "f" instead.
            if (Bit(f, 0)) VendeItem("00000", "CUPOM SERA CANCELADO", "NN", 1, 0.01, 0, "", "%", "D", -1);
        } else {
            int g = 0;
            try {
                g = FlagRegistrador(65);
            } catch (const std::exception&) {
            }
            if (Bit(g, 6)) {
                try {
                    fsBytesResp = 0;
                    fsAguardaImpressao = true;
                    EnviaComando("f", 5);
                } catch (const std::exception&) {
                }
            }
        }
    }
    fsBytesResp = 0;
    fsAguardaImpressao = true;
    EnviaComando(std::string(1, '\x0e'), 15);
    fsTotalPago = 0;
    fsTotalizadoresParciais.clear();
    // The coupon is cancelled: the state read and the report close may fail without undoing that.
    try {
        // Without fpMFD the close is sent whatever the state, as the test stops before calling
        // Estado; with it, only when a report is really open.
        if (!fpMFD || Estado() == estRelatorio) FechaRelatorio();
    } catch (const std::exception&) {
    }
}

void TBrioECFBematech::CorrigeEstadoErro(bool Reducao) {
    // Each step is tried even if the one before failed, so the recovery goes as far as the printer
    // allows. The caller gets no error from the steps wrapped here.
    try {
        fsBytesResp = 0;
        EnviaComando("F");
        Dorme(200);
    } catch (const std::exception&) {
    }
    TBrioECFClass::CorrigeEstadoErro(Reducao);
    const TBrioECFEstado e = Estado();
    if (e == estVenda || e == estPagamento) {
        // If a coupon is still open after the base recovery, an opening is tried first and the
        // cancellation follows whether or not it worked.
        try {
            AbreCupom();
        } catch (const std::exception&) {
        }
        try {
            CancelaCupom(0);
        } catch (const std::exception&) {
        }
    }
}

// ---- Reports and printer commands ---------------------------------------------------------------

void TBrioECFBematech::AbreRelatorioGerencial(int Indice) {
    const std::string indice = Zeros(Indice, 2);
    fsBytesResp = 0;
    fsAguardaImpressao = true;
    // A numbered report needs fpMFD and an index above 0 that exists in the table. Everything else
    // opens the plain report, without an index.
    if (fpMFD && Indice > 0) {
        if (!AchaRGIndice(indice)) {
            // No command will consume the flag that was set above, so it is taken back before
            // throwing; otherwise the next command would wait for a print.
            fsAguardaImpressao = false;
            throw EBrioECFErro("Relatório Gerencial: " + indice + " não foi cadastrado.");
        }
        EnviaComando("S" + indice, 10);
    } else {
        EnviaComando(std::string(1, '\x14'), 30);
    }
}

void TBrioECFBematech::LinhaRelatorioGerencial(const std::string& Linha, int) {
    // The byte that opens the plain report also carries its lines, so text is sent the same way
    // whichever report was opened.
    EnviaLinhas(Linha, std::string(1, '\x14'), false);
}

void TBrioECFBematech::LinhaCupomVinculado(const std::string& Linha) { EnviaLinhas(Linha, "C", true); }

void TBrioECFBematech::EnviaLinhas(const std::string& Linha, const std::string& Prefixo, bool Vinculado) {
    // Falls back to 48 when no width is set, since a width of 0 would keep the wrapping loop below
    // from ever ending.
    const size_t colunas = static_cast<size_t>(fpColunas > 0 ? fpColunas : 48);
    const std::string texto = rtl::StringReplace(Linha, "\r\n", "\n", rtl::rfReplaceAll);
    std::string ajustado;
    size_t ini = 0;
    while (true) {
        const size_t fim = texto.find('\n', ini);
        std::string l = texto.substr(ini, fim == std::string::npos ? std::string::npos : fim - ini);
        // Lines are wrapped here, byte by byte and without regard to words: 100 bytes at 48
        // columns become 48, 48 and 4.
        while (l.size() > colunas) {
            ajustado += l.substr(0, colunas) + '\n';
            l.erase(0, colunas);
        }
        ajustado += l;
        if (fim == std::string::npos) break;
        ajustado += '\n';
        ini = fim + 1;
    }
    // Only thermal printers take several lines in one command.
    if (!fpTermica) {
        EnviaTextoLinhaPorLinha(ajustado, Prefixo);
        return;
    }
    std::string resto = ajustado;
    while (!resto.empty()) {
        size_t n = resto.size();
        // Longer texts are sent in pieces of at most 620 bytes, cut just after the last line feed
        // that fits so that no line is split. Without one, the cut falls at 620 for a linked
        // coupon and at one line's width otherwise.
        if (n > 620) {
            const size_t lf = resto.substr(0, 620).rfind('\n');
            if (lf != std::string::npos)
                n = lf + 1;
            else
                n = Vinculado ? 620 : colunas;
        }
        const std::string pedaco = resto.substr(0, n);
        int linhas = 0;
        for (char ch : pedaco) linhas += ch == '\n';
        // The time allowed grows by one for every four lines, so 40 lines give 10. The end of
        // printing is awaited only from 16 lines on, where t exceeds 3.
        const int t = linhas / 4;
        fsBytesResp = 0;
        fsAguardaImpressao = t > 3;
        EnviaComando(Prefixo + pedaco, t);
        // When a piece fills its line exactly and a line feed follows, that byte is skipped, so
        // the next piece does not begin with an empty line.
        if (!Vinculado && n == colunas && pedaco.back() != '\n' && resto.size() > n && resto[n] == '\n') ++n;
        resto.erase(0, n);
    }
}

void TBrioECFBematech::FechaRelatorio() {
    fsBytesResp = 0;
    fsAguardaImpressao = true;
    EnviaComando(std::string(1, '\x15'), 10);
}

void TBrioECFBematech::AbreCupomVinculado(const std::string& COO, const std::string& CodFormaPagto,
                                          const std::string&, double Valor) {
    const TBrioECFFormaPagamento* fpg = AchaFPGIndice(CodFormaPagto);
    if (!fpg) throw EBrioECFErro("Forma de Pagamento: " + CodFormaPagto + " não foi cadastrada.");
    std::string coo = rtl::Trim(COO);
    // Six digits in any case: "123" becomes "000123", and anything longer keeps its first six
    // characters.
    coo = coo.size() >= 6 ? coo.substr(0, 6) : std::string(6 - coo.size(), '0') + coo;
    const std::string descricao = Pad(CodificarPaginaDeCodigoECF(fpg->Descricao), 16);
    const std::string valor = Zeros(rtl::Round(Valor * 100), 14);
    fsBytesResp = 0;
    // The full form names value and coupon. If the printer refuses it, the error is dropped and
    // the short form with only the description is tried, whose error does reach the caller.
    if (Valor > 0 && (fs25MFD || rtl::StrToIntDef(NumVersao(), 0) >= 310)) {
        try {
            fsAguardaImpressao = true;
            EnviaComando("B" + descricao + valor + coo, 10);
            return;
        } catch (const std::exception&) {
        }
    }
    // Set again because the failed attempt has used up both settings.
    fsBytesResp = 0;
    fsAguardaImpressao = true;
    EnviaComando("B" + descricao, 10);
}

// ---- Non-fiscal receipts ------------------------------------------------------------------------

void TBrioECFBematech::NaoFiscalCompleto(const std::string& CodCNF, double Valor, const std::string& CodFormaPagto,
                                         const std::string& Obs, int IndiceBMP) {
    // With fs25MFD the base class does the receipt. Otherwise one command prints it complete, and
    // it names the payment by its description, so the index must be found in the table first.
    if (fs25MFD) {
        TBrioECFClass::NaoFiscalCompleto(CodCNF, Valor, CodFormaPagto, Obs, IndiceBMP);
        return;
    }
    const TBrioECFFormaPagamento* fpg = AchaFPGIndice(CodFormaPagto);
    if (!fpg) throw EBrioECFErro("Forma de pagamento: " + CodFormaPagto + " não encontrada");
    fsBytesResp = 0;
    fsAguardaImpressao = true;
    EnviaComando(std::string(1, '\x19') + CodCNF + Zeros(rtl::Round(Valor * 100), 14) + Pad(fpg->Descricao, 16),
                 13);
}

void TBrioECFBematech::AbreNaoFiscal(const std::string& CPF_CNPJ, const std::string& Nome,
                                     const std::string& Endereco) {
    // Printers without fs25MFD get nothing at this point. Item, value and payment are collected in
    // the fsNF fields by the calls that follow, and FechaNaoFiscal prints them in one go.
    fsNFValor = 0;
    fsNFCodCNF.clear();
    fsTotalizadoresParciais.clear();
    if (!fs25MFD) return;
    std::string campos;
    if (!rtl::TrimRight(CPF_CNPJ).empty()) {
        // The widths and the rule that each field needs the one before it are those of AbreCupom.
        campos = Pad(rtl::TrimRight(CPF_CNPJ), 29);
        if (!Nome.empty()) {
            campos += Pad(Nome, 30);
            if (!Endereco.empty()) campos += Pad(Endereco, 80);
        }
    }
    fsBytesResp = 0;
    fsAguardaImpressao = true;
    EnviaComando("M" + campos, 5);
}

void TBrioECFBematech::RegistraItemNaoFiscal(const std::string& CodCNF, double Valor, const std::string&) {
    fsTotalizadoresParciais.clear();
    if (!fs25MFD) {
        // The stored receipt has room for one item; a second one is refused until AbreNaoFiscal
        // empties the field.
        if (!fsNFCodCNF.empty())
            throw EBrioECFErro("Essa versão de ECF apenas permite o registro de 1 Item não Fiscal");
        fsNFCodCNF = CodCNF;
        fsNFValor = Valor;
        return;
    }
    fsNFValor = 0;
    fsNFCodCNF.clear();
    // The two special entries that CarregaComprovantesNaoFiscais puts in the table carry letters
    // as index; the command wants their numbers, 29 and 30.
    const std::string codigo = CodCNF == "SA" ? "29" : CodCNF == "SU" ? "30" : CodCNF;
    fsBytesResp = 0;
    EnviaComando("N" + codigo + Zeros(rtl::Round(Valor * 100), 14));
}

void TBrioECFBematech::SubtotalizaNaoFiscal(double DescontoAcrescimo, const std::string&) {
    if (!fs25MFD) {
        // Stops at zero: a discount of 15 on 10 leaves 0, and FechaNaoFiscal then prints nothing.
        fsNFValor = std::max(0.0, fsNFValor + DescontoAcrescimo);
        return;
    }
    fsBytesResp = 0;
    EnviaComando(std::string("O") + (DescontoAcrescimo < 0 ? "d" : "a") +
                 Zeros(rtl::Round(std::abs(DescontoAcrescimo) * 100), 14));
}

void TBrioECFBematech::EfetuaPagamentoNaoFiscal(const std::string& CodFormaPagto, double Valor,
                                                const std::string& Observacao, bool ImprimeVinculado) {
    if (!fs25MFD) {
        // Only the payment code is stored, and a later call replaces it. The amount printed at the
        // close is fsNFValor, not the Valor given here.
        fsNFCodFPG = CodFormaPagto;
        return;
    }
    EfetuaPagamento(CodFormaPagto, Valor, Observacao, ImprimeVinculado, 0);
}

void TBrioECFBematech::FechaNaoFiscal(const std::string& Observacao, int IndiceBMP) {
    fsTotalizadoresParciais.clear();
    if (fs25MFD) {
        FechaCupom(Observacao, IndiceBMP);
        return;
    }
    // All three parts are needed; if one is missing the receipt ends without a print and without
    // an error.
    if (!fsNFCodFPG.empty() && !fsNFCodCNF.empty() && fsNFValor > 0)
        NaoFiscalCompleto(fsNFCodCNF, fsNFValor, fsNFCodFPG, Observacao, IndiceBMP);
}

void TBrioECFBematech::CancelaNaoFiscal() {
    // Without fs25MFD nothing has reached the printer before the close, so there is nothing to
    // cancel there.
    if (!fs25MFD) return;
    fsBytesResp = 0;
    EnviaComando("Q");
}

// ---- Printer commands ---------------------------------------------------------------------------

void TBrioECFBematech::AbreGaveta() {
    fsBytesResp = 0;
    // The literal is split on purpose: joined, the "d" would be read as another digit of the
    // hexadecimal escape.
    EnviaComando("\x16" "d");
    Dorme(100);
}

void TBrioECFBematech::CortaPapel(bool CorteParcial) {
    if (!fpMFD) {
        TBrioECFClass::CortaPapel(CorteParcial);
        return;
    }
    // The cut travels as a line of an open report, so in any other state the call does nothing.
    if (Estado() != estRelatorio) return;
    try {
        LinhaRelatorioGerencial(CorteParcial ? "\x1bm" : "\x1bw", 0);
        Dorme(100);
    } catch (const EBrioECFSemResposta&) {
        // Bit 2 of ST1 leads to the base class's way of cutting; other errors are passed on. As
        // every exchange clears the status first, the bit belongs to this line.
        if (!Bit(fsST1, 2)) throw;
        TBrioECFClass::CortaPapel(CorteParcial);
    }
}

void TBrioECFBematech::IdentificaPAF(const std::string& NomeVersao, const std::string& MD5) {
    // Two fields of 42 bytes, the hash first, kept in fsPAF as sent.
    fsPAF = Pad(MD5, 42) + Pad(NomeVersao, 42);
    fsBytesResp = 0;
    EnviaComando(">@" + fsPAF);
}

void TBrioECFBematech::MudaHorarioVerao() {
    fsBytesResp = 0;
    EnviaComando(std::string(1, '\x12'));
}

void TBrioECFBematech::MudaHorarioVerao(bool EHorarioVerao) {
    // The command has no argument and switches from one setting to the other, so it is sent only
    // when the printer's flag differs from what is wanted.
    if (HorarioVerao() != EHorarioVerao) MudaHorarioVerao();
}

bool TBrioECFBematech::HorarioVerao() { return Bit(FlagRegistrador(17), 2); }

void TBrioECFBematech::MudaArredondamento(bool Arredondar) {
    fsBytesResp = 0;
    // The second byte is 1 or 0. Adding it as a single character keeps the 0, which a literal
    // would lose.
    EnviaComando(std::string("'") + (Arredondar ? '\x01' : '\0'));
}

void TBrioECFBematech::ImpactoAgulhas(int NivelForca) {
    // Offered only without fs25MFD and from version 310 on. The force is then held between 1 and
    // 3, so 9 is sent as 3.
    if (fs25MFD || rtl::StrToIntDef(NumVersao(), 0) < 310)
        throw EBrioECFErro("Comando para aumentar o impacto das agulhas não disponível neste modelo de ECF.");
    const int nivel = std::clamp(NivelForca, 1, 3);
    fsBytesResp = 0;
    EnviaComando("|" + std::to_string(nivel));
}

void TBrioECFBematech::LeituraX() {
    fsBytesResp = 0;
    fsAguardaImpressao = true;
    EnviaComando(std::string(1, '\x06'), fpMFD ? 20 : 40);
}

void TBrioECFBematech::ReducaoZ(rtl::TDateTime DataHora) {
    std::string cmd(1, '\x05');
    // A date of 0 sends the bare command. Otherwise twelve digits follow: 15/03/2024 10:30:00 is
    // "150324103000".
    if (DataHora != 0) cmd += rtl::FormatDateTime("ddmmyyhhnnss", DataHora);
    fsBytesResp = 0;
    fsAguardaImpressao = true;
    EnviaComando(cmd, fpMFD ? 30 : 40);
}

// ---- Tables and readings ------------------------------------------------------------------------

void TBrioECFBematech::CarregaAliquotas() {
    TBrioECFClass::CarregaAliquotas();
    // The type flags are read before fsBytesResp is set, because the register read changes that
    // field.
    const std::string flags = RetornaInfoECF("29");
    fsBytesResp = 33;
    const std::string r = EnviaComando(std::string(1, '\x1a'));
    // The first of the 33 bytes is skipped. The other 32 hold 64 digits, four for each of 16
    // rates.
    const std::string dig = bematech::BCDParaTexto(r.size() > 1 ? r.substr(1) : std::string());
    int conta = 0;
    // Looks for the last position with a rate above zero. Empty positions before it are still
    // added, so that place in the list and printer index stay in step, on which LerTotaisAliquota
    // relies.
    for (int p = 1; p <= 16; ++p)
        if (static_cast<size_t>(p * 4) <= dig.size() && rtl::StrToIntDef(dig.substr((p - 1) * 4, 4), 0) > 0)
            conta = p;
    for (int p = 1; p <= conta; ++p) {
        auto a = std::make_unique<TBrioECFAliquota>();
        a->Indice = Zeros(p, 2);
        a->Aliquota = rtl::RoundTo(rtl::StrToIntDef(dig.substr((p - 1) * 4, 4), 0) / 100.0, -2);
        const int byte = p <= 8 ? (flags.size() > 0 ? static_cast<unsigned char>(flags[0]) : 0)
                                : (flags.size() > 1 ? static_cast<unsigned char>(flags[1]) : 0);
        // The flags run from the highest bit down: rate 1 is bit 7 of the first byte, rate 8 its
        // bit 0, and rate 9 bit 7 of the second. A set bit marks type S.
        if (Bit(byte, p <= 8 ? 8 - p : 16 - p)) a->SetTipo('S');
        fpAliquotas->Add(std::move(a));
    }
}

void TBrioECFBematech::CarregaFormasPagamento() {
    TBrioECFClass::CarregaFormasPagamento();
    auto bcd = [](const std::string& s, size_t de, size_t n) {
        // The guard keeps substr from throwing when a short reply ends before the field.
        return de < s.size() ? bematech::BCDParaTexto(s.substr(de, n)) : std::string();
    };
    if (fs25MFD) {
        const std::string r = RetornaInfoECF("49");
        for (size_t i = 1; i <= 20; ++i) {
            // Descriptions of 16 bytes come first, then the totals of 7 bytes from offset 320, and
            // one letter per form from offset 600. Empty names are skipped, but the index still
            // follows the position.
            const std::string d = rtl::Trim(r.size() >= 16 * i ? r.substr(16 * i - 16, 16) : "");
            if (d.empty()) continue;
            auto f = std::make_unique<TBrioECFFormaPagamento>();
            f->Indice = Zeros(static_cast<int64_t>(i), 2);
            f->Descricao = d;
            // The first form never allows a linked coupon; the others do where their letter is
            // "U".
            f->PermiteVinculado = i >= 2 && r.size() >= 600 + i && r[600 + i - 1] == 'U';
            f->Total = rtl::RoundTo(NumeroDe(bcd(r, 7 * i + 313, 7)) / 100.0, -4);
            fpFormasPagamentos->Add(std::move(f));
        }
    } else {
        const std::string r = RetornaInfoECF("32");
        for (size_t i = 1; i <= 50; ++i) {
            // In this layout the names start after one leading byte and the totals of 10 bytes
            // begin at offset 833. They have four decimals, hence the division by 10000.
            const std::string d = rtl::Trim(r.size() >= 16 * i + 1 ? r.substr(16 * i - 15, 16) : "");
            if (d.empty()) continue;
            auto f = std::make_unique<TBrioECFFormaPagamento>();
            f->Indice = Zeros(static_cast<int64_t>(i), 2);
            f->Descricao = d;
            f->PermiteVinculado = i > 1;
            f->Total = rtl::RoundTo(NumeroDe(bcd(r, 10 * i + 823, 10)) / 10000.0, -4);
            fpFormasPagamentos->Add(std::move(f));
        }
    }
}

std::string TBrioECFBematech::NumCupom() {
    fsBytesResp = 3;
    // Three packed bytes give six digits.
    return rtl::Trim(bematech::BCDParaTexto(EnviaComando(std::string(1, '\x1e'))));
}

int TBrioECFBematech::NumUltItem() { return rtl::StrToIntDef(RetornaInfoECF("12"), 0); }

double TBrioECFBematech::ValorRegistrador(const std::string& Registrador) {
    const std::string r = RetornaInfoECF(Registrador);
    // The registers read through here hold cents: "0000012345" is 123.45, and a reply that is no
    // number gives 0.
    return rtl::RoundTo(NumeroDe(r) / 100.0, -2);
}

double TBrioECFBematech::GrandeTotal() { return ValorRegistrador("3"); }
double TBrioECFBematech::TotalAcrescimos() { return ValorRegistrador("30"); }
double TBrioECFBematech::TotalCancelamentos() { return ValorRegistrador("4"); }
double TBrioECFBematech::TotalDescontos() { return ValorRegistrador("5"); }

double TBrioECFBematech::TotalPago() {
    const std::string r = RetornaInfoECF("22");
    // Without a usable register the sum kept by EfetuaPagamento answers instead.
    if (!rtl::StrIsNumber(r)) return fsTotalPago;
    return rtl::RoundTo(NumeroDe(r) / 100.0, -2);
}

double TBrioECFBematech::Subtotal() {
    std::string digitos;
    // Bit 0 of register 65 means an open non-fiscal receipt, as in Estado, and its subtotal has a
    // register of its own. Otherwise the coupon's subtotal comes back as seven packed bytes.
    if (fpMFD && Bit(FlagRegistrador(65), 0)) {
        digitos = RetornaInfoECF("66");
    } else {
        fsBytesResp = 7;
        digitos = bematech::BCDParaTexto(EnviaComando(std::string(1, '\x1d')));
    }
    return NumeroDe(digitos) / 100.0;
}

bool TBrioECFBematech::GavetaAberta() {
    fsBytesResp = 1;
    const std::string r = EnviaComando(std::string(1, '\x17'));
    return !r.empty() && r[0] != '\0';
}

double TBrioECFBematech::TotalTroco() {
    fsBytesResp = 1925;
    // The blank is byte 32, so this reads the register that CarregaFormasPagamento uses without
    // fs25MFD, but keeps the raw bytes, as the change lies at a byte offset. The 1353 checked
    // below is 1343 plus the ten bytes of the field.
    const std::string r = EnviaComando("# ", 8);
    if (r.size() < 1353) return 0;
    return rtl::RoundTo(NumeroDe(bematech::BCDParaTexto(r.substr(1343, 10))) / 10000.0, -4);
}

bool TBrioECFBematech::ParamDescontoISSQN() { return fpMFD && Bit(FlagRegistrador(76), 4); }

std::string TBrioECFBematech::RegistradorMFD(const std::string& Registrador) {
    // Gives an empty text both for a printer without fpMFD and for a failed read, so callers need
    // no handler of their own.
    if (!fpMFD) return {};
    try {
        return RetornaInfoECF(Registrador);
    } catch (const std::exception&) {
        return {};
    }
}

std::string TBrioECFBematech::NumCDC() { return RegistradorMFD("52"); }

std::string TBrioECFBematech::NumGRG() { return RegistradorMFD("54"); }

// The clock is asked only while the printer is free; in any other state the answer is 0, no date.
rtl::TDateTime TBrioECFBematech::DataHoraSB() { return Estado() == estLivre ? TBrioECFClass::DataHoraSB() : 0; }

bool TBrioECFBematech::ChequePronto() {
    fsBytesResp = 1;
    return bematech::EstacaoChequePronta(EnviaComando(">0"));
}

void TBrioECFBematech::CancelaImpressaoCheque() {
    fsBytesResp = 0;
    EnviaComando(">1");
}

rtl::TDateTime TBrioECFBematech::DataHora() { return DataDe(RetornaInfoECF("23")); }

rtl::TDateTime TBrioECFBematech::DataMovimento() {
    const std::string r = RetornaInfoECF("27");
    // Six zeros are the printer's way to say there is no date, and become 0 without being decoded.
    return r == "000000" ? 0 : DataDe(r);
}

rtl::TDateTime TBrioECFBematech::DataHoraUltimaReducaoZ() {
    const std::string r = RetornaInfoECF("26");
    return r.substr(0, 6) == "000000" ? 0 : DataDe(r);
}

std::string TBrioECFBematech::NumCRO() {
    // Kept until the next Ativar, like the two numbers below; the counters further down are read
    // anew on every call.
    if (fsNumCRO.empty()) fsNumCRO = RetornaInfoECF("10");
    return fsNumCRO;
}

std::string TBrioECFBematech::NumECF() {
    if (fsNumECF.empty()) fsNumECF = RetornaInfoECF("14");
    return fsNumECF;
}

std::string TBrioECFBematech::NumLoja() {
    if (fsNumLoja.empty()) fsNumLoja = RetornaInfoECF("15");
    return fsNumLoja;
}

std::string TBrioECFBematech::NumCRZ() { return RetornaInfoECF("9"); }
std::string TBrioECFBematech::NumGNF() { return RetornaInfoECF("7"); }
std::string TBrioECFBematech::NumCFC() { return RetornaInfoECF("8"); }
std::string TBrioECFBematech::NumNCN() { return RetornaInfoECF("57"); }

std::string TBrioECFBematech::NumCCF() { return RegistradorMFD("55"); }

std::string TBrioECFBematech::NumSerieMFD() { return fpMFD ? RetornaInfoECF("58") : std::string(); }

std::string TBrioECFBematech::CNPJ() {
    // Without fs25MFD register 2 holds three texts of 18 characters in a row: this one at 0, IE at
    // 18 and IM at 36.
    return fs25MFD ? RetornaInfoECF("42") : rtl::Trim(RetornaInfoECF("2")).substr(0, 18);
}

std::string TBrioECFBematech::IE() {
    if (fs25MFD) return RetornaInfoECF("43");
    const std::string r = rtl::Trim(RetornaInfoECF("2"));
    return r.size() > 18 ? r.substr(18, 18) : std::string();
}

std::string TBrioECFBematech::IM() {
    if (fs25MFD) return RetornaInfoECF("44");
    const std::string r = rtl::Trim(RetornaInfoECF("2"));
    return r.size() > 36 ? r.substr(36, 18) : std::string();
}

std::string TBrioECFBematech::SubModeloECF() {
    if (!fs25MFD) return {};
    // If NumVersao left the field empty, the whole register is taken here, not just the part after
    // the 15th character.
    if (fsSubModeloECF.empty()) fsSubModeloECF = rtl::Trim(RetornaInfoECF("60"));
    return fsSubModeloECF;
}

const std::string& TBrioECFBematech::TotalizadoresParciais() {
    // Read once and kept, because TotalParcial takes one total at a time from it. Sales,
    // cancellations and receipts empty it, and so does LerTotaisAliquota. The length, 436 or 219
    // bytes, depends on the command the printer knows.
    if (fsTotalizadoresParciais.empty()) {
        if (fpMFD || fs25MFD) {
            fsBytesResp = 436;
            fsTotalizadoresParciais = EnviaComando("W", 5);
        } else {
            fsBytesResp = 219;
            fsTotalizadoresParciais = EnviaComando(std::string(1, '\x1b'), 15);
        }
    }
    return fsTotalizadoresParciais;
}

double TBrioECFBematech::TotalParcial(int p) {
    const std::string& t = TotalizadoresParciais();
    // p is a byte position counted from 1. Seven packed bytes make fourteen digits in cents, and a
    // field beyond the end of the reply counts as 0.
    const size_t de = static_cast<size_t>(p - 1);
    if (de + 7 > t.size()) return 0;
    return NumeroDe(bematech::BCDParaTexto(t.substr(de, 7))) / 100.0;
}

TBrioECFAliquota* TBrioECFBematech::AchaICMSAliquota(std::string& AliquotaICMS) {
    // A rate named by position gets two digits before the search: "T5" becomes "T05" and "t12"
    // becomes "T12".
    if (!AliquotaICMS.empty() && (AliquotaICMS[0] == 'T' || AliquotaICMS[0] == 't')) {
        std::string resto = AliquotaICMS.substr(1, 2);
        if (resto.size() < 2) resto.insert(0, 2 - resto.size(), '0');
        AliquotaICMS = "T" + resto;
    }
    // The base class receives the same string by name and may change it, so the letters below are
    // judged only afterwards.
    TBrioECFAliquota* result = TBrioECFClass::AchaICMSAliquota(AliquotaICMS);
    if (!AliquotaICMS.empty()) {
        const char c = AliquotaICMS[0];
        // The caller's text is rewritten to the two letters the sale commands take: "F" or "F1"
        // becomes "FF", "FS" becomes "SF".
        if (c == 'F' || c == 'I' || c == 'N')
            AliquotaICMS = AliquotaICMS.size() > 1 && AliquotaICMS[1] == 'S' ? std::string("S") + c
                                                                                : std::string(2, c);
    }
    return result;
}

void TBrioECFBematech::LerTotaisAliquota() {
    TBrioECFAliquotas& lista = Aliquotas();
    // Emptied after the table is loaded and before the first total is taken, so all of them come
    // from one fresh reading. The third rate, k = 2, starts at byte 15.
    fsTotalizadoresParciais.clear();
    for (int k = 0; k < lista.Count(); ++k) lista[k]->Total = rtl::RoundTo(TotalParcial(1 + 7 * k), -2);
}

void TBrioECFBematech::ProgramaAliquota(double Aliquota, char Tipo, const std::string&) {
    fsBytesResp = 0;
    EnviaComando(std::string(1, '\x07') + Zeros(rtl::Round(Aliquota * 100), 4) +
                 (Tipo == 'S' || Tipo == 's' ? "1" : "0"));
    // The table is read again, so the new rate shows up at the position the printer gave it.
    CarregaAliquotas();
}

void TBrioECFBematech::CarregaComprovantesNaoFiscais() {
    TBrioECFClass::CarregaComprovantesNaoFiscais();
    try {
        const std::string r = RetornaInfoECF("33");
        // Each record has 31 bytes: a counter of 2, a total of 10 with four decimals, and a name
        // of 19. Nameless records are skipped while the index keeps counting, and an incomplete
        // last record is not read.
        for (size_t a = 1; 31 * a <= r.size() && a <= 50; ++a) {
            const std::string reg = r.substr(31 * (a - 1), 31);
            const std::string nome = rtl::Trim(reg.substr(12, 19));
            if (nome.empty()) continue;
            auto c = std::make_unique<TBrioECFComprovanteNaoFiscal>();
            c->Indice = Zeros(static_cast<int64_t>(a), 2);
            c->Descricao = nome;
            c->Total = rtl::RoundTo(NumeroDe(bematech::BCDParaTexto(reg.substr(2, 10))) / 10000.0, -4);
            c->Contador = rtl::StrToIntDef(bematech::BCDParaTexto(reg.substr(0, 2)), 0);
            fpComprovantesNaoFiscais->Add(std::move(c));
        }
        std::string contadores;
        if (fs25MFD) contadores = RetornaInfoECF("47");
        auto contador = [&](size_t de) {
            // Positions count from 1 and each counter has four digits. Without fs25MFD the text is
            // empty, so both counters are 0.
            return contadores.size() >= de + 3 ? rtl::StrToIntDef(contadores.substr(de - 1, 4), 0) : 0;
        };
        auto sangria = std::make_unique<TBrioECFComprovanteNaoFiscal>();
        sangria->Indice = "SA";
        sangria->Descricao = "Sangria";
        sangria->Total = TotalParcial(fs25MFD ? 393 : 197);
        sangria->Contador = contador(113);
        auto suprimento = std::make_unique<TBrioECFComprovanteNaoFiscal>();
        suprimento->Indice = "SU";
        suprimento->Descricao = "Suprimento";
        suprimento->Total = TotalParcial(fs25MFD ? 400 : 204);
        suprimento->Contador = contador(117);
        // These two go to the front once the others are in, so printer entry 1 normally stands at
        // place 2 of the list. DadosUltimaReducaoZ lays out its figures to match.
        fpComprovantesNaoFiscais->Insert(0, std::move(sangria));
        fpComprovantesNaoFiscais->Insert(1, std::move(suprimento));
    } catch (...) {
        // A table read only in part is thrown away, so that it can't pass for a complete one.
        fpComprovantesNaoFiscais.reset();
        throw;
    }
}

void TBrioECFBematech::CarregaRelatoriosGerenciais() {
    TBrioECFClass::CarregaRelatoriosGerenciais();
    if (!fpMFD) return;
    try {
        const std::string r = RetornaInfoECF("51");
        for (size_t i = 1; 19 * i <= r.size() && i <= 30; ++i) {
            const std::string reg = r.substr(19 * (i - 1), 19);
            const std::string nome = rtl::Trim(reg.substr(2, 17));
            // A record whose name is blank or has 0xFF as its second byte is not taken as a
            // report.
            if (nome.empty() || (nome.size() > 1 && static_cast<unsigned char>(nome[1]) == 0xFF)) continue;
            auto g = std::make_unique<TBrioECFRelatorioGerencial>();
            g->Indice = Zeros(static_cast<int64_t>(i), 2);
            g->Descricao = nome;
            g->Contador = rtl::StrToIntDef(bematech::BCDParaTexto(reg.substr(0, 2)), 0);
            fpRelatoriosGerenciais->Add(std::move(g));
        }
    } catch (...) {
        fpRelatoriosGerenciais.reset();
        throw;
    }
}

void TBrioECFBematech::LeituraMemoriaFiscal(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal,
                                            bool Simplificada) {
    fsAguardaImpressao = true;
    EnviaComando(std::string(1, '\x08') + rtl::FormatDateTime("ddmmyy", DataInicial) +
                     rtl::FormatDateTime("ddmmyy", DataFinal) + (Simplificada ? "i" : "I"),
                 rtl::DaysBetween(DataInicial, DataFinal) + 80);
}

void TBrioECFBematech::LeituraMemoriaFiscal(int ReducaoInicial, int ReducaoFinal, bool Simplificada) {
    fsAguardaImpressao = true;
    EnviaComando(std::string(1, '\x08') + Zeros(ReducaoInicial, 6) + Zeros(ReducaoFinal, 6) +
                     (Simplificada ? "i" : "I"),
                 ReducaoFinal - ReducaoInicial + 80);
}

void TBrioECFBematech::LeituraMemoriaFiscalSerial(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal,
                                                  rtl::TStringList& Linhas, bool Simplificada) {
    Linhas.Clear();
    // The reading has no known length, so -1 makes VerificaFimLeitura wait for the closing ETX.
    // The three serial readings that follow do the same.
    fsBytesResp = -1;
    Linhas.SetText(EnviaComando(std::string(1, '\x08') + rtl::FormatDateTime("ddmmyy", DataInicial) +
                                    rtl::FormatDateTime("ddmmyy", DataFinal) + (Simplificada ? "r" : "R"),
                                rtl::DaysBetween(DataInicial, DataFinal) / 2 + 30));
}

void TBrioECFBematech::LeituraMemoriaFiscalSerial(int ReducaoInicial, int ReducaoFinal, rtl::TStringList& Linhas,
                                                  bool Simplificada) {
    Linhas.Clear();
    fsBytesResp = -1;
    Linhas.SetText(EnviaComando(std::string(1, '\x08') + Zeros(ReducaoInicial, 6) + Zeros(ReducaoFinal, 6) +
                                    (Simplificada ? "r" : "R"),
                                static_cast<int>((ReducaoFinal - ReducaoInicial) / 2.0 + 30)));
}

void TBrioECFBematech::LeituraMFDSerial(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal,
                                        rtl::TStringList& Linhas, TBrioECFTipoDocumentoSet) {
    Linhas.Clear();
    fsBytesResp = -1;
    Linhas.SetText(EnviaComando(">ED" + rtl::FormatDateTime("ddmmyy", DataInicial) +
                                    rtl::FormatDateTime("ddmmyy", DataFinal),
                                rtl::DaysBetween(DataInicial, DataFinal) / 2 + 30));
}

void TBrioECFBematech::LeituraMFDSerial(int COOInicial, int COOFinal, rtl::TStringList& Linhas,
                                        TBrioECFTipoDocumentoSet) {
    Linhas.Clear();
    // Must come before fsBytesResp is set: if the user isn't cached yet, Prop reads a register,
    // and that would wipe the -1.
    const std::string prop = Prop();
    fsBytesResp = -1;
    Linhas.SetText(EnviaComando(">EC" + Zeros(COOInicial, 6) + Zeros(COOFinal, 6) + prop,
                                2 * (COOFinal - COOInicial) + 30));
}

std::string TBrioECFBematech::DadosUltimaReducaoZ() {
    // Gathers the last Z from one large reply, turned into a digit string in which each figure has
    // a fixed place. The rate and receipt tables supply names and order, the reply supplies the
    // amounts. They are loaded first, since loading them exchanges commands of its own.
    PreencheIdentificacaoDadosRZ();
    TBrioECFDadosRZ& rz = *fpDadosReducaoZClass;
    TBrioECFAliquotas& aliquotas = Aliquotas();
    TBrioECFComprovantesNaoFiscais& cnfs = ComprovantesNaoFiscais();
    auto valor = [](const std::string& d, size_t de, size_t n) {  // 1-based digits /100
        // Positions count from 1. A field that lies beyond the reply gives 0, so a short reply
        // fills only what has arrived.
        return d.size() >= de + n - 1 ? rtl::RoundTo(NumeroDe(d.substr(de - 1, n)) / 100.0, -2) : 0.0;
    };
    auto inteiro = [](const std::string& d, size_t de, size_t n) {
        return d.size() >= de + n - 1 ? rtl::StrToIntDef(d.substr(de - 1, n), 0) : 0;
    };
    auto aliquotasDe = [&](const std::string& d, size_t inicio) {
        for (int q = 0; q < aliquotas.Count(); ++q) {
            auto a = std::make_unique<TBrioECFAliquota>();
            // Works on a copy, so the totals of the Z do not overwrite those in the driver's own
            // table. Rates follow one another in steps of 14 digits.
            a->Assign(*aliquotas[q]);
            a->Total = valor(d, inicio + 14 * static_cast<size_t>(q), 14);
            rz.AdicionaAliquota(std::move(a));
        }
    };
    auto adicionaCNF = [&](int q, double total, int contador) {
        auto c = std::make_unique<TBrioECFComprovanteNaoFiscal>();
        c->Assign(*cnfs[q]);
        c->Total = total;
        c->Contador = contador;
        rz.TotalizadoresNaoFiscais().Add(std::move(c));
    };
    std::string d;
    if (fpMFD) {
        TBrioECFRelatoriosGerenciais& rgs = RelatoriosGerenciais();
        // Read before fsBytesResp is set, like the tables, as it is a register read.
        rz.DataHoraEmissao = DataHoraUltimaReducaoZ();
        fpComandoLOG = "GetDadosUltimaReducaoZ_MFD";
        fsBytesResp = 621;
        // 621 packed bytes give 1242 digits, so the movement date taken below is the last six.
        d = bematech::BCDParaTexto(EnviaComando("X", 5));
        rz.CRO = inteiro(d, 3, 4);
        rz.CRZ = inteiro(d, 7, 4);
        rz.COO = inteiro(d, 11, 6);
        rz.GNF = inteiro(d, 17, 6);
        rz.CCF = inteiro(d, 23, 6);
        rz.GRG = inteiro(d, 29, 6);
        rz.CFD = inteiro(d, 35, 6);
        rz.GNFC = inteiro(d, 41, 4);
        rz.CFC = inteiro(d, 45, 4);
        rz.CDC = inteiro(d, 289, 4);
        rz.NCN = inteiro(d, 293, 4);
        rz.CCDC = inteiro(d, 297, 4);
        rz.ValorGrandeTotal = valor(d, 301, 18);
        // Room for 16 rates of 14 digits runs from 319 to 542, so the next figure starts at 543
        // however many rates are in use.
        aliquotasDe(d, 319);
        rz.IsentoICMS = valor(d, 543, 14);
        rz.NaoTributadoICMS = valor(d, 557, 14);
        rz.SubstituicaoTributariaICMS = valor(d, 571, 14);
        rz.IsentoISSQN = valor(d, 585, 14);
        rz.NaoTributadoISSQN = valor(d, 599, 14);
        rz.SubstituicaoTributariaISSQN = valor(d, 613, 14);
        rz.DescontoICMS = valor(d, 627, 14);
        rz.DescontoISSQN = valor(d, 641, 14);
        rz.AcrescimoICMS = valor(d, 655, 14);
        rz.AcrescimoISSQN = valor(d, 669, 14);
        rz.CancelamentoICMS = valor(d, 683, 14);
        rz.CancelamentoISSQN = valor(d, 697, 14);
        rz.DescontoOPNF = valor(d, 1131, 14);
        rz.AcrescimoOPNF = valor(d, 1145, 14);
        rz.CancelamentoOPNF = valor(d, 1159, 14);
        if (d.size() >= 1242) rz.SetDataDoMovimento(DataDe(d.substr(1236, 6)));
        // The last two of these totals are moved to the front, ahead of the 28 numbered ones, and
        // the counters likewise. That gives the order of the receipt table, which has Sangria and
        // Suprimento first.
        const std::string totais = d.size() >= 1172 ? d.substr(1102, 28) + d.substr(710, 392) : std::string();
        const std::string contadores = d.size() >= 288 ? d.substr(160, 8) + d.substr(48, 112) : std::string();
        for (int q = 0; q < cnfs.Count(); ++q) {
            // The letters "SA" and "SU" give 0 and keep their place, 0 or 1. A numbered entry sits
            // two places further on, counted from 0: "05" gives k = 6 and its total starts at
            // digit 85.
            int k = rtl::StrToIntDef(cnfs[q]->Indice, 0);
            k = k == 0 ? q : k + 1;
            adicionaCNF(q, valor(totais, 14 * static_cast<size_t>(k) + 1, 14),
                        inteiro(contadores, 4 * static_cast<size_t>(k) + 1, 4));
        }
        for (int q = 0; q < rgs.Count(); ++q) {
            auto g = std::make_unique<TBrioECFRelatorioGerencial>();
            g->Assign(*rgs[q]);
            g->Contador = inteiro(d, 169 + 4 * static_cast<size_t>(q), 4);
            rz.RelatorioGerencial().Add(std::move(g));
        }
    } else {
        // The reply read below serves no counters for these two, so they are read first from their
        // registers.
        rz.CRZ = rtl::StrToIntDef(NumCRZ(), 0);
        rz.CRO = rtl::StrToIntDef(NumCRO(), 0);
        fpComandoLOG = "GetDadosUltimaReducaoZ";
        fsBytesResp = 308;
        // 308 bytes make 616 digits. The 16 rates fill 113 to 336, right before the next figure at
        // 337.
        d = bematech::BCDParaTexto(EnviaComando(">7", 5));
        rz.ValorGrandeTotal = valor(d, 3, 18);
        rz.CancelamentoICMS = valor(d, 21, 14);
        rz.DescontoICMS = valor(d, 35, 14);
        aliquotasDe(d, 113);
        rz.IsentoICMS = valor(d, 337, 14);
        rz.NaoTributadoICMS = valor(d, 351, 14);
        rz.SubstituicaoTributariaICMS = valor(d, 365, 14);
        for (int q = 0; q < cnfs.Count(); ++q) {
            // Only the total is taken from the reply; the counter is the one in the table.
            adicionaCNF(q, valor(d, 379 + 14 * static_cast<size_t>(q), 14), cnfs[q]->Contador);
        }
        rz.COO = inteiro(d, 569, 6);
        if (d.size() >= 588) rz.SetDataDoMovimento(DataDe(d.substr(582, 6)));
        rz.AcrescimoICMS = valor(d, 589, 14);
    }
    // Runs once every figure is in place and before the text is built, because it works on the
    // filled record.
    rz.CalculaValoresVirtuais();
    return rz.MontaDadosReducaoZ();
}

void TBrioECFBematech::ProgramaFormaPagamento(std::string& Descricao, bool PermiteVinculado,
                                               const std::string&) {
    // Without fs25MFD the command has no field for this, so the form is always registered as
    // allowing it.
    const bool vinculado = fs25MFD ? PermiteVinculado : true;
    const std::string descricao = Pad(Descricao, 16);
    fsBytesResp = 2;
    const std::string r = EnviaComando("G" + descricao + (fs25MFD ? (vinculado ? "1" : "2") : ""));
    // Both bytes count by their low half only, so "12" in ASCII and the bare values 1 and 2 both
    // give 12. A short reply gives 0, and nothing is entered.
    const int indice = r.size() >= 2 ? (r[0] & 0x0F) * 10 + (r[1] & 0x0F) : 0;
    // The new form is entered only in a table that is already loaded. Descricao then comes back as
    // the table holds it under that index.
    if (indice > 0 && fpFormasPagamentos) {
        const std::string codigo = Zeros(indice, 2);
        TBrioECFFormaPagamento* f = AchaFPGIndice(codigo);
        if (!f) {
            auto nova = std::make_unique<TBrioECFFormaPagamento>();
            nova->Indice = codigo;
            nova->Descricao = rtl::Trim(Descricao);
            nova->PermiteVinculado = vinculado;
            // The pointer is taken before the object moves into the table; the object itself stays
            // where it is.
            f = nova.get();
            fpFormasPagamentos->Add(std::move(nova));
        }
        Descricao = f->Descricao;
    }
}

TBrioECFFormaPagamento* TBrioECFBematech::AchaFPGDescricao(const std::string& Descricao, bool BuscaExata,
                                                          bool IgnorarCase, bool IgnorarAcentos) {
    // Without fs25MFD the search also programs the description, so a missing form gets its index
    // from the printer and, if the table is loaded, is there for the search below. It works on a
    // copy, which leaves the caller's text alone.
    if (!fs25MFD) {
        std::string d = Descricao;
        ProgramaFormaPagamento(d, true, {});
    }
    return TBrioECFClass::AchaFPGDescricao(Descricao, BuscaExata, IgnorarCase, IgnorarAcentos);
}

void TBrioECFBematech::ProgramaRelatorioGerencial(std::string& Descricao, const std::string& Posicao) {
    TBrioECFRelatoriosGerenciais& tabela = RelatoriosGerenciais();
    Descricao = rtl::Trim(Descricao);
    int n = rtl::StrToIntDef(rtl::Trim(Posicao), -1);
    if (!fpMFD) throw EBrioECFErro("Impressoras sem MFD não suportam Programação de Relatórios Gerenciais");
    // The description must be new, compared after trimming.
    if (AchaRGDescricao(Descricao, true, true)) throw EBrioECFErro("Relatório Gerencial (" + Descricao + ") já existe.");
    (void)tabela;
    // A position outside 2 to 30 asks for the first free one; the search stops as soon as n is
    // set. Position 1 can't be programmed through here.
    if (n < 2 || n > 30) {
        n = -1;
        for (int i = 2; i <= 30 && n < 0; ++i)
            if (!AchaRGIndice(Zeros(i, 2))) n = i;
        if (n < 0) throw EBrioECFErro("Não há espaço para programar novos RGs");
    }
    fsBytesResp = 0;
    EnviaComando("R" + Zeros(n, 2) + Pad(Descricao, 17));
    CarregaRelatoriosGerenciais();
}

void TBrioECFBematech::ProgramaComprovanteNaoFiscal(std::string& Descricao, const std::string&,
                                                    const std::string& Posicao) {
    // Descricao is a reference, so the caller's text is also brought to 19 bytes.
    Descricao = Pad(Descricao, 19);
    TBrioECFComprovantesNaoFiscais& tabela = ComprovantesNaoFiscais();
    int n = rtl::StrToIntDef(rtl::Trim(Posicao), 0);
    // A position outside 1 to 50 asks for the next one, counted from the size of the table.
    if (n < 1 || n > 50) n = tabela.Count() + 1;
    if (n > 50) throw EBrioECFErro("Não há espaço para programar novos Comprovantes não Fiscais");
    fsBytesResp = 0;
    EnviaComando("(" + Zeros(n, 2) + Descricao);
    auto c = std::make_unique<TBrioECFComprovanteNaoFiscal>();
    c->Indice = Zeros(n, 2);
    c->Descricao = Descricao;
    tabela.Add(std::move(c));
}

double TBrioECFBematech::VendaBruta() {
    double g = 0;
    try {
        fsBytesResp = 308;
        const std::string dig = bematech::BCDParaTexto(EnviaComando(">7", 5));
        // The sales since the last Z are the grand total now less the one it printed: 1500.00 less
        // 1200.00 is 300.00. If the reply fails, g is 0 and the whole grand total comes back.
        g = NumeroDe(dig.substr(2, 18)) / 100.0;
        // As a side effect the first coupon number of the day is noted, one more than the number
        // printed on that Z. NumCOOInicial calls this method just for that.
        if (dig.size() >= 574) fsNumCOOInicial = std::to_string(rtl::StrToIntDef(dig.substr(568, 6), 0) + 1);
    } catch (const std::exception&) {
        g = 0;
    }
    return rtl::RoundTo(GrandeTotal() - g, -2);
}

std::string TBrioECFBematech::NumCOOInicial() {
    bool falhou = false;
    if (fpMFD) {
        try {
            const std::string r = RetornaInfoECF("72");
            int v = r.size() >= 12 ? rtl::StrToIntDef(r.substr(6, 6), 0) : 0;
            // The number is moved on by two, but not past the current coupon: 100 gives 102, or
            // 101 when the printer is only at 101.
            if (v > 0) v = std::min(v + 2, rtl::StrToIntDef(NumCupom(), 0));
            if (v > 0) fsNumCOOInicial = Zeros(v, 6);
        } catch (const std::exception&) {
            falhou = true;
        }
    }
    // Without fpMFD, or when the register gave nothing, the number comes from the last Z through
    // VendaBruta.
    if (falhou || fsNumCOOInicial.empty()) VendaBruta();
    return fsNumCOOInicial;
}

void TBrioECFBematech::LeituraXSerial(rtl::TStringList& Linhas) {
    Linhas.Clear();
    fsBytesResp = -1;
    Linhas.SetText(EnviaComando("E", 10));
}

bool TBrioECFBematech::Arredonda() {
    // The blank means not asked yet; the answer is then kept until the next Ativar.
    if (fsArredonda == ' ') {
        const std::string r = RetornaInfoECF("28");
        fsArredonda = !r.empty() && r[0] != '\0' ? 'S' : 'N';
    }
    return fsArredonda == 'S';
}

// ---- Formatting and bar-code tags --------------------------------------------------------------

std::string TBrioECFBematech::TraduzirTag(const std::string& ATag) { return TraduzirTagBematech(ATag); }

std::string TBrioECFBematech::TraduzirTagBloco(const std::string& ATag, const std::string& Conteudo) {
    return TraduzirTagBlocoBematech(ATag, Conteudo, this);
}

std::string TraduzirTagBematech(const std::string& ATag) {
    static const struct {
        const char* Tag;
        const char* Bytes;
        // The length is stored because the sequence for "</s>" ends in a zero byte, which a plain
        // C string would cut off. A tag not listed gives an empty text.
        size_t Tamanho;
    } kTags[] = {{"<e>", "\x0e", 1},      {"</e>", "\x14", 1},     {"<n>", "\x1b\x45", 2},
                 {"</n>", "\x1b\x46", 2}, {"<s>", "\x1b\x2d\x01", 3}, {"</s>", "\x1b\x2d\x00", 3},
                 {"<c>", "\x1b\x0f", 2},  {"</c>", "\x12", 1},     {"<i>", "\x1b\x34", 2},
                 {"</i>", "\x1b\x35", 2}};
    for (const auto& t : kTags)
        if (ATag == t.Tag) return std::string(t.Bytes, t.Tamanho);
    return {};
}

std::string AdicionaAsteriscos(const std::string& Codigo) {
    std::string c = rtl::Trim(Codigo);
    if (c.empty() || c.front() != '*') c.insert(c.begin(), '*');
    // Asterisks already there are not doubled: "123" and "*123*" both give "*123*". The size test
    // makes a lone "*" or an empty code come out as "**", with separate start and end.
    if (c.size() < 2 || c.back() != '*') c += '*';
    return c;
}

std::string MontaCodBarras(char Simbologia, const std::string& Codigo, int Tamanho,
                           const TBrioECFConfigBarras* Config) {
    const TBrioECFConfigBarras padrao;
    const TBrioECFConfigBarras& cfg = Config ? *Config : padrao;
    // 0 means not configured and takes the default; other values are held within the range, so a
    // width of 7 becomes 4.
    const int w = cfg.LarguraLinha == 0 ? 2 : std::clamp(cfg.LarguraLinha, 2, 4);
    const int h = cfg.Altura == 0 ? 50 : std::clamp(cfg.Altura, 1, 255);
    std::string codigo = rtl::Trim(Codigo);
    if (Tamanho > 0) {
        const size_t n = static_cast<size_t>(Tamanho);
        // A fixed length keeps the first digits or fills with zeros on the left: "12345" with 7
        // gives "0012345".
        codigo = codigo.size() >= n ? codigo.substr(0, n) : std::string(n - codigo.size(), '0') + codigo;
    }
    const char gs = '\x1d';
    std::string r;
    r += gs + std::string("w") + static_cast<char>(w);
    r += gs + std::string("h") + static_cast<char>(h);
    // The margin goes low byte first: 300 is 0x2C and then 0x01.
    r += gs + std::string("k") + '\x84' + static_cast<char>(cfg.Margem & 0xFF) +
         static_cast<char>((cfg.Margem >> 8) & 0xFF);
    r += gs + std::string("H") + (cfg.MostrarCodigo ? '\x02' : '\0');
    // The length byte tells the printer where the code ends. The settings before it are sent with
    // every bar code, so none depends on what was printed earlier.
    r += gs + std::string("k") + Simbologia + static_cast<char>(codigo.size()) + codigo;
    return r;
}

std::string TraduzirTagBlocoBematech(const std::string& ATag, const std::string& Conteudo, TBrioECFClass* ECF) {
    // The cast sorts out three callers: no driver at all, this driver, or another one that borrows
    // these tags. Only this driver has its version checked, and only for another one does the
    // content go without added asterisks.
    auto* bematech = dynamic_cast<TBrioECFBematech*>(ECF);
    const bool escECF = ECF != nullptr && bematech == nullptr;
    const bool antigo = bematech != nullptr && rtl::StrToIntDef(bematech->NumVersao(), 0) <= 10000;
    const TBrioECFConfigBarras* cfg = ECF ? ECF->ConfigBarras() : nullptr;
    auto asteriscos = [&](char simbologia) {
        // Up to version 10000 these two kinds print nothing at all, not even the digits.
        if (antigo) return std::string();
        return MontaCodBarras(simbologia, escECF ? Conteudo : AdicionaAsteriscos(Conteudo), 0, cfg);
    };
    // EAN and UPC-A codes are cut to the digits before the check digit: a 13-digit EAN sends its
    // first 12.
    if (ATag == "<ean8>") return MontaCodBarras('\x44', Conteudo, 7, cfg);
    if (ATag == "<ean13>") return MontaCodBarras('\x43', Conteudo, 12, cfg);
    if (ATag == "<inter>") return MontaCodBarras('\x46', Conteudo, 0, cfg);
    if (ATag == "<code39>") return asteriscos('\x45');
    if (ATag == "<code93>") return MontaCodBarras('\x48', Conteudo, 0, cfg);
    if (ATag == "<code128>") return MontaCodBarras('\x49', Conteudo, 0, cfg);
    if (ATag == "<upca>") return MontaCodBarras('\x41', Conteudo, 11, cfg);
    if (ATag == "<codabar>") return asteriscos('\x47');
    if (ATag == "<msi>") return MontaCodBarras('\x82', Conteudo, 0, cfg);
    // Blocks not listed here, alignment among them, keep their text and lose only the tags.
    return Conteudo;
}

// ---- Registration -------------------------------------------------------------------------------

void RegistraDriverBematech() {
    // Makes the driver available under its model key. The tag functions stand outside the class so
    // that TBrioECFEscECF can use them with a driver of its own.
    TBrioECF::RegistraDriver(ecfBematech, [](TBrioECF* AOwner) -> std::unique_ptr<TBrioECFClass> {
        return std::make_unique<TBrioECFBematech>(AOwner);
    });
    TBrioECFEscECF::RegistraTagsFabricante(
        ecfBematech, {[](const std::string& ATag, TBrioECFClass*) { return TraduzirTagBematech(ATag); },
                      [](const std::string& ATag, const std::string& Conteudo, TBrioECFClass* ECF) {
                          return TraduzirTagBlocoBematech(ATag, Conteudo, ECF);
                      }});
}

}  // namespace ecf
