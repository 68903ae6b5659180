/*
 * Each operation here builds a short text command, sends it over the serial line and cuts fixed
 * 1-based columns out of the reply. EnviaComando_ECF does the framing, sending and error check,
 * with VerificaFimLeitura deciding when a reply is complete. The firmware version found on
 * activation picks the printer family, and with it the commands and column positions, so it must
 * be known before nearly everything else. Sold items, payments and the pending adjustment live in
 * memory and are mirrored to an INI file, from which LeArqINI restores a sale after a restart.
 * Tables of rates, payment methods, receipts and units are read from the printer, and the item,
 * payment and receipt methods work with their indexes.
 */
#include "ecf_drivers/BrioECFDataRegis.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <iterator>
#include <memory>
#include <thread>
#include <vector>

#include "ecf/BrioECF.h"
#include "ecf/BrioECFErro.h"
#include "ecf/BrioECFTabelas.h"
#include "ecf_drivers/BrioECFCampos.h"
#include "platform/device/BrioDevice.h"
#include "platform/ini/IniFiles.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Math.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"

namespace ecf {

using namespace dataregis;

namespace {

using campos::Dorme;
using campos::Pad;
using campos::Trecho;
using campos::Zeros;
// Rounds to whole hundredths. It serves percentages as well as money: a rate of 18 becomes 1800,
// the four digits ProgramaAliquota sends.
int64_t Centavos(double v) { return rtl::Round(v * 100); }
double Dinheiro(const std::string& campo) { return campos::Centesimos(campo); }

// Position is 1-based, as in Trecho. A place outside the text reads as a blank, so a short or
// empty reply compares unequal to every status letter instead of reading past the end.
char Car(const std::string& s, size_t Pos) { return Pos >= 1 && Pos <= s.size() ? s[Pos - 1] : ' '; }

// The payment tables are cut by column, so a line feed left in the reply would shift every record
// after it.
std::string SemLF(std::string s) {
    s.erase(std::remove(s.begin(), s.end(), '\n'), s.end());
    return s;
}

// Each entry is a three-character bank code, a name padded to 24 characters and 20 layout digits.
// AchaModeloBanco takes columns 28 to 47 by position, so the blanks that pad a name must stay.
const char* const BancosPadrao[] = {
    "001BANCO DO BRASIL S/A     02750412070010001325",
    "003BANCO DA AMAZONIA S/A   01650400060009001121",
    "004BANCO DO NORDESTE DO BRA02650500070009001122",
    "006BANCO NACIONAL DE CREDIT02650500070009001122",
    "008BANCO MERIDIONAL DO BRAS01750500070010001230",
    "022BANCO DE CREDITO REAL DE00760300050008001123",
    "027BANCO DO ESTADO DE SANTA01650401060008001026",
    "028BANCO DO ESTADO DA BAHIA02650500070010001222",
    "029BANCO DO ESTADO DO RIO D01750500090011001424",
    "031BANCO DO ESTADO DE GOIAS02650500070009001122",
    "033BANCO DO ESTADO DE SAO P01690500080010001237",
    "034BANCO DO ESTADO DO AMAZO01650400060008001021",
    "037BANCO DO ESTADO DO PARA 01650400060009001121",
    "038BANCO DO ESTADO DO PARAN02750610080011001425",
    "039BANCO DO ESTADO DO PIAUI01650410060008001021",
    "041BANCO DO ESTADO DO RIO G02760500080011001331",
    "048BANCO DO ESTADO DE MINAS01740300060009001120",
    "070BANCO REGIONAL  DE BRASI01650400060009001121",
    "104CAIXA ECONOMICA FEDERAL 01750410060009001537",
    "106BANCO CREFISUL S/A      01780500080010001227",
    "150CAIXA ECONOMICA DO ESTAD02650500070009001122",
    "151CAIXA ECONOMICA DO ESTAD01750400070009001219",
    "152CAIXA ECONOMICA DO ESTAD01650400060009001121",
    "153CAIXA ECONOMICA DO ESTAD01650500070009001122",
    "168BANCO DE MONTREAL S/A - 01650400070009001125",
    "207BANCO GERAL DO COMERCIO 01730400070010001227",
    "215BANCO AMERICA DO SUL S/A01730400060009001136",
    "219BANCO DE CREDITO DE SAO 01650400070009001125",
    "220BANCO ANTONIO DE QUEIROZ01650400060009001121",
    "230BANCO BANDEIRANTES S/A  01700400060009001228",
    "231BANCO BOAVISTA S/A      01740400060009001229",
    "237BANCO BRASILEIRO DE DESC03720600090012001534",
    "244BANCO CIDADE DE SAO PAUL01650500070009001223",
    "254PARANA BANCO S/A        01650400070010001325",
    "275BANCO REAL              01720500070009001232",
    "282BANCO BRASILEIRO COMERCI01650400060009001121",
    "291BANCO DE CREDITO NACIONA02720400070009001222",
    "294BANCO DE CREDITO REAL DO01650400070009001125",
    "302BANCO DO PROGRESSO S/A  01650400060009001121",
    "320BANCO INDUSTRIAL E COMER02650500070009001122",
    "334BANCO ECONOMICO S/A     01750400070009001128",
    "341BANCO ITAU S/A          02800512070010001334",
    "344BANCO MERCANTIL DE PERNA01650400070009001125",
    "346BANCO FRANCES E BRASILEI01760400070009001231",
    "347BANCO SUDAMERIS BRASIL S00710400070010001326",
    "353BANCO GERAL DO COMERCIO 01750300050008001132",
    "366BANCO SOGERAL S/A       02650502080010001223",
    "369BANCO DIGITAL S/A       01650500070009001122",
    "370BANCO EUROPEU           01650400060009001121",
    "372BANCO ITAMARATI S/A     01750400070010001323",
    "376BANCO CHASE MANHATAN S/A01650400070009001125",
    "388BANCO MERCANTIL DE DESCO02650500070010001222",
    "389BANCO MERCANTIL DO BRASI01650500070009001223",
    "392BANCO MERCANTIL DE SAO P02760600090011001338",
    "394BANCO DE CREDITO REAL DE00740300050008001223",
    "399BANCO BAMERINDUS DO BRAS02750510080011001425",
    "409UNIBANCO - UNIAO DE BANC02700500080011001334",
    "415BANCO NACIONAL S/A      02730502080211021323",
    "420BANCO NACIONAL DO NORTE 01650400070009001125",
    "422BANCO SAFRA             01750400060009001226",
    "424BANCO NOROESTE S/A      01750500070009001222",
    "434BANCO POPULAR DE FORTALE01650400060009001121",
    "453BANCO RURAL S/A         01650400060009001128",
    "466BANCO MITSUBISHI BRASILE01650400060009001126",
    "472LLOYDS BANK             02650500070010001222",
    "473BANCO FINANCIAL PORTUGUE01650400060009001121",
    "477CITYBANK N.A.           02760600080011001325",
    "479THE FIRST NATIONAL BANK 00750400070009001225",
    "480BANCO ROYAL DO CANADA   02650500070009001125",
    "487DEUTSCHE BANK           02650500070009001122",
    "493BANCO UNION, C.A.       01650500070009001122",
    "494BANCO DE LA REPUBLICA OR01650400070009001121",
    "495BANCO DE LA PROVINCIA DE01650400070009001121",
    "498BANCO EXTERIOR DE SPANA 01650400060008001021",
    "602BANCO PATENTE S/A       02650500070009001125",
    "605BANCO PAO DE ACUCAR S/A 01650400060008001124",
    "606BANCO GRANDE RIO S/A    01650500070009001122",
    "611BANCO PAULISTA S/A      01650400070009001125",
    "642BANCO GERAL DO COMERCIO 01740500080011001338",
    "748SICREDI                 02750410070010001325",
    "999BAGGIO                  02750400060009001232",
    "756SICOOB NORTE DO PR      02700509080011001435",
    "356BANCO REAL              02670512080511051445",
};

// These section names are used by GravaArqINI, LeArqINI and the item write at the end of
// VendeItem. Changing one makes coupons already saved on disk unreadable.
constexpr const char* SecaoECF = "ECF";
constexpr const char* SecaoVariaveis = "Variaveis";
constexpr const char* SecaoItens = "Itens";

}  // namespace

// The device may still be null here, which is why Ativar sets the handshake again. The 40 columns
// set the width of footer lines and of the blank line that opens a management report.
TBrioECFDataRegis::TBrioECFDataRegis(TBrioECFComponenteBase* AOwner) : TBrioECFClass(AOwner) {
    if (fpDevice) fpDevice->SetHandShake(device::TBrioHandShake::hsDTR_DSR);
    fsEXEName = rtl::ApplicationExeName();
    fpColunas = 40;
    fpModeloStr = "DataRegis";
    fpRFDID = "DT";
}

TBrioECFDataRegis::~TBrioECFDataRegis() = default;

// The program's folder (the one the program may have been told to use in place of its own).
std::string TBrioECFDataRegis::PastaPrograma() const { return rtl::ApplicationPath(); }

// ---- Activation, state file --------------------------------------------------------------------

void TBrioECFDataRegis::Ativar() {
    if (!fpDevice || !fpDevice->IsSerialPort())
        throw EBrioECFErro("Esse modelo de impressora requer\nPorta Serial:  (COM1, COM2, COM3, ...)");
    fpDevice->SetHandShake(device::TBrioHandShake::hsDTR_DSR);
    TBrioECFClass::Ativar();
    // Version and ECF number are cached and returned without asking the printer. They must be
    // cleared before talking to what may be another printer, or the old family and the old state
    // file would be used.
    fsNumVersao.clear();
    fsNumSerie.clear();
    fsNumECF.clear();
    fsACK = 0;
    try {
        // NumVersao turns printer errors into an empty text, so this is where a silent printer
        // becomes a failed activation.
        if (NumVersao().empty()) throw EBrioECFNaoInicializado("Erro inicializando a impressora " + ModeloStr());
        // A printer number of "12" gives BrioECFDataRegis012.ini. A file named by the user is
        // taken as it is, and LeArqINI then checks whose data it holds.
        fsArqINI = !fsNomeArqINI.empty()
                       ? fsNomeArqINI
                       // The printer's number names the file: only its digits, so that what
                       // the printer sends cannot lead the file elsewhere.
                       : PastaPrograma() + "BrioECFDataRegis" + rtl::PadLeft(rtl::OnlyNumber(NumECF()), 3, '0') +
                             ".ini";
        LeArqINI();
    } catch (...) {
        // Activation is all or nothing: a failure while reading the version or the state file
        // closes the driver again before the error goes on to the caller.
        Desativar();
        throw;
    }
}

// Writes the whole coupon state. Without a file name, as before the first activation, it does
// nothing.
void TBrioECFDataRegis::GravaArqINI() {
    if (fsArqINI.empty()) return;
    if (fsNumSerie.empty()) NumSerie();
    // The number identifies the printer when the file is read back: without it no coupon would
    // ever be restored from a file named by the user.
    if (fsNumECF.empty()) NumECF();
    // The memory INI reaches the disk at UpdateFile, so an error before that call leaves the
    // previous file as it was.
    ini::TMemIniFile ini(fsArqINI);
    ini.WriteString(SecaoECF, "NumECF", fsNumECF);
    ini.WriteString(SecaoECF, "NumSerie", fsNumSerie);
    ini.WriteFloat(SecaoVariaveis, "TotalPago", fsTotalPago);
    ini.WriteFloat(SecaoVariaveis, "DescontoAcrescimo", fsDescontoAcrescimo);
    ini.WriteFloat(SecaoVariaveis, "TotalAcumulado", fsTotalAcumulado);
    // LeArqINI reads items until the first absent key, so leftovers of a longer earlier coupon
    // would be taken as items of this one.
    ini.EraseSection(SecaoItens);
    // Once something is paid the item list is dropped from memory as well as from the file, and
    // CancelaItemVendido then rejects every item number.
    if (fsTotalPago != 0)
        fsItensCupom.Clear();
    else
        for (int i = 0; i < fsItensCupom.Count(); ++i) ini.WriteString(SecaoItens, Zeros(i, 3), fsItensCupom[i]);
    ini.UpdateFile();
}

// Brings a coupon back after a restart. The fields are zeroed first because Subtotal adds the paid
// total and the pending adjustment to what the printer answers.
void TBrioECFDataRegis::LeArqINI() {
    fsItensCupom.Clear();
    fsDescontoAcrescimo = 0;
    fsTotalPago = 0;
    fsTotalAcumulado = 0;
    const TBrioECFEstado estado = Estado();
    if (fsArqINI.empty()) return;
    if (!rtl::FileExists(fsArqINI)) {
        // With no file the printer can still give the running total, but not the item records, so
        // items sold earlier cannot be cancelled by number.
        if (estado == estVenda) fsTotalAcumulado = Subtotal();
        return;
    }
    // Both identifiers are compared below. NumECF may come from its cache, while NumSerie asks the
    // printer each time.
    NumECF();
    NumSerie();
    ini::TMemIniFile ini(fsArqINI);
    if (rtl::Trim(ini.ReadString(SecaoECF, "NumECF", "")) != rtl::Trim(fsNumECF) ||
        rtl::Trim(ini.ReadString(SecaoECF, "NumSerie", "")) != rtl::Trim(fsNumSerie))
        return;  // the file of another printer: the next write replaces it
    // The paid total and the adjustment must be loaded before Subtotal is called below, since it
    // uses both.
    fsTotalPago = ini.ReadFloat(SecaoVariaveis, "TotalPago", 0);
    fsDescontoAcrescimo = ini.ReadFloat(SecaoVariaveis, "DescontoAcrescimo", 0);
    fsTotalAcumulado = ini.ReadFloat(SecaoVariaveis, "TotalAcumulado", 0);
    // The printer's figure wins over the stored one when they differ. A stored total of zero is
    // kept without asking.
    if (fsTotalAcumulado > 0) {
        const double sub = Subtotal();
        if (sub != fsTotalAcumulado) fsTotalAcumulado = sub;
    }
    if (estado == estVenda) {
        for (int i = 0;; ++i) {
            // Items are numbered 000, 001 and so on without gaps. The marker is the default for an
            // absent key and so ends the loop.
            const std::string item = ini.ReadString(SecaoItens, Zeros(i, 3), "*FIM*");
            if (item == "*FIM*") break;
            fsItensCupom.Add(item);
        }
    } else {
        // No sale is open, so items and running total are discarded. The paid total and the
        // adjustment stay as read, for a coupon that is already in payment.
        ini.EraseSection(SecaoItens);
        ini.WriteFloat(SecaoVariaveis, "TotalAcumulado", 0);
        fsTotalAcumulado = 0;
        ini.UpdateFile();
    }
}

// ---- Send and read -----------------------------------------------------------------------------

std::string TBrioECFDataRegis::EnviaComando_ECF(const std::string& cmd) {
    // Sends one command and returns the data part of its reply. An error code that has a text
    // becomes an exception, apart from paper end, which is handled on the spot.
    std::string resultado;
    fpComandoEnviado.clear();
    fpRespostaComando.clear();
    fsACK = 0;
    // Puts fsRetentar back on every way out, including exceptions, so that switching it off lasts
    // for this one command.
    struct Retentativa {
        bool& v;
        bool antes;
        ~Retentativa() { v = antes; }
    } retentar{fsRetentar, fsRetentar};
    if (cmd == "R") fsRetentar = false;

    fsSEQ = ProximaSequencia(fsSEQ);
    const std::string frame = MontaFrame(fsSEQ, cmd);
    fpDevice->Serial().SetDeadlockTimeout(2000);
    // Bytes left from an earlier exchange would otherwise be taken for the start of this reply.
    fpDevice->Serial().Purge();
    TransmitirComando(frame);
    // VerificaFimLeitura compares against this frame during the read below, so it has to be set
    // before LeRespostaComando.
    fpComandoEnviado = frame;
    if (!fpDevice->Serial().CTS()) fpDevice->Serial().SetRTS(false);

    LeRespostaComando();

    // This value remains when a data block passes its check, since that branch changes it on a
    // mismatch alone.
    char erro = 'K';
    const std::string& r = fpRespostaComando;
    if (r.size() > 1) {
        fsACK = static_cast<uint8_t>(r[0]);
        if (r[0] == ACK) {
            resultado = ExtraiResposta(r);
            // In an acknowledged reply the sixth extracted byte is the printer's own error code. A
            // shorter one gets the driver's code \x02 instead.
            erro = resultado.size() >= 6 ? resultado[5] : '\x02';
        } else if (r[0] == DADOS) {
            resultado = ExtraiResposta(r);
            // A data block must repeat the third byte of the frame just sent as its fifth byte. A
            // mismatch or a block too short to hold it gives code \x01.
            if (r.size() < 5 || r[4] != frame[2]) erro = '\x01';
        }
    }
    const std::string texto = MensagemErro(erro);
    if (!texto.empty()) {
        // Paper end goes to TrataFimDePapel and the data read so far is returned, without the
        // exception and without the closing pause.
        if (erro == 'P') {
            TrataFimDePapel();
            return resultado;
        }
        throw EBrioECFSemResposta("Erro retornado pela Impressora: " + ModeloStr() + "\n\n" + texto);
    }
    // The pause is the larger of the configured interval and the family's minimum: a setting of
    // 200 gives 300 on version 03 and 200 elsewhere. It reads the cached version text, which is
    // still empty while NumVersao is probing.
    Dorme(std::max(fsIntervaloAposComando, dataregis::Familia(fsNumVersao) == drVersao03 ? 300 : 100));
    return resultado;
}

// Tells the read loop whether the bytes so far form a whole reply. It also talks back to the
// printer, asking for status or acknowledging a block, so it has to run between packets.
bool TBrioECFDataRegis::VerificaFimLeitura(std::string& Retorno, rtl::TDateTime&) {
    const TFimLeitura f = AnalisaLeitura(Retorno);
    switch (f.Tipo) {
        case TLeitura::Incompleta: return false;
        case TLeitura::Completa: return true;
        case TLeitura::PedeStatus: {
            fsSEQ = ProximaSequencia(fsSEQ);
            if (MontaFrame(fsSEQ, "R") == fpComandoEnviado) return true;
            // The printer wants a status request before it answers. The request goes out under a
            // new sequence number, and returning false keeps the loop reading for its answer.
            fpDevice->Serial().Purge();
            fsSEQ = ProximaSequencia(fsSEQ);
            fpDevice->EnviaString(MontaFrame(fsSEQ, "R"));
            return false;
        }
        case TLeitura::Bloco:
            // Each block is acknowledged with EOT, and f.Fim then tells whether more blocks are to
            // follow.
            fpDevice->Serial().SendByte(static_cast<uint8_t>(EOT));
            return f.Fim;
    }
    return false;
}

// Asks for the status once and reports whether printing has ended. False means not yet known or
// still printing, so the caller is expected to ask again. It writes the frame directly instead of
// going through EnviaComando, whose error handling would turn a busy printer into an exception.
bool TBrioECFDataRegis::VerificaFimImpressao(rtl::TDateTime& TempoLimite) {
    if (!EmLinha(1)) {
        Dorme(100);
        return false;
    }
    std::string lido;
    try {
        fsSEQ = ProximaSequencia(fsSEQ);
        const std::string frame = MontaFrame(fsSEQ, "R");
        fpDevice->Serial().Purge();
        fpDevice->EnviaString(frame);
    } catch (const std::exception&) {
    }
    bool completa = false;
    // The count bounds the wait for one answer. A read that fails or times out just uses up one
    // round.
    for (int i = 0; i < 10 && !(completa = VerificaFimLeitura(lido, TempoLimite)); ++i) {
        try {
            lido += fpDevice->Serial().RecvPacket(100);
        } catch (const std::exception&) {
        }
    }
    if (!completa) return false;
    const std::string dados = ExtraiResposta(lido);
    // A first letter of X means the printer is still busy. A complete answer without data counts
    // as finished.
    return dados.empty() || dados[0] != 'X';
}

// The waiting flag must be raised before the command goes out. A minimum of 0 selects the
// EnviaComando overload with the default timeout, as RegistraItemNaoFiscal does.
std::string TBrioECFDataRegis::Envia(const std::string& cmd, int TimeOutMinimo, bool Aguarda) {
    if (Aguarda) fsAguardaImpressao = true;
    return TimeOutMinimo > 0 ? EnviaComando(cmd, TimeOutMinimo) : EnviaComando(cmd);
}

// ---- Status and identification -----------------------------------------------------------------

TBrioECFEstado TBrioECFDataRegis::Estado() {
    // An inactive driver answers without touching the port. Once active, an empty reply keeps the
    // last known state.
    if (!fpAtivo) {
        fpEstado = estNaoInicializada;
        return fpEstado;
    }
    const std::string r = EnviaComando("R");
    if (!r.empty()) fpEstado = EstadoDaLetra(r[0]);
    return fpEstado;
}

bool TBrioECFDataRegis::PoucoPapel() { return Car(EnviaComando("R"), 2) == 'N'; }
// Anything but N in column 4 counts as open, so a reply too short to have that column reads as an
// open drawer. PoucoPapel works the other way round and needs an explicit N.
bool TBrioECFDataRegis::GavetaAberta() { return Car(EnviaComando("R"), 4) != 'N'; }

// Finds the version by trying commands in turn, because the right one depends on the family, which
// is not known yet. The first text found is cached; if all fail the result is empty and the next
// call probes again.
std::string TBrioECFDataRegis::NumVersao() {
    if (!fsNumVersao.empty()) return fsNumVersao;
    struct Retentativa {
        bool& v;
        bool antes;
        ~Retentativa() { v = antes; }
    } retentar{fsRetentar, fsRetentar};
    // A refused probe is an expected outcome here, so it should not cost repeated attempts.
    fsRetentar = false;
    // An EBrioECFErro means "not this command" and lets the next probe run. Exceptions of other
    // kinds go through to the caller.
    auto tenta = [&](const char* cmd, size_t de, size_t ate) {
        try {
            fsNumVersao = Trecho(EnviaComando(cmd), de, ate);
        } catch (const EBrioECFErro&) {
            fsNumVersao.clear();
        }
        return !fsNumVersao.empty();
    };
    // Short-circuiting gives the order PS, l, PA and stops at the first that yields a text. In the
    // l reply the version sits in columns 39 to 43, in the others at the start.
    if (!tenta("PS", 1, 5) && !tenta("l", 39, 43)) tenta("PA", 1, 5);
    return fsNumVersao;
}

// The methods below cut their columns from this record. PS and PA share one layout and l has
// another, which is why they ask Familia0304 for the positions.
std::string TBrioECFDataRegis::Identificacao() {
    switch (Familia()) {
        case drVersao03: return EnviaComando("PS");
        case drVersao04: return EnviaComando("PA");
        default: return EnviaComando("l");
    }
}

// Cached after the first reading because it names and identifies the state file; Ativar clears it.
std::string TBrioECFDataRegis::NumECF() {
    if (fsNumECF.empty()) fsNumECF = Familia0304() ? Trecho(Identificacao(), 7, 9) : Trecho(Identificacao(), 15, 17);
    return fsNumECF;
}

std::string TBrioECFDataRegis::NumSerie() {
    // Unlike NumECF this is read from the printer on each call. It is trimmed because the value
    // goes to the INI file and is compared when read back.
    fsNumSerie = rtl::Trim(Familia0304() ? Trecho(Identificacao(), 14, 19) : Trecho(Identificacao(), 32, 38));
    return fsNumSerie;
}

std::string TBrioECFDataRegis::CNPJ() {
    return Familia0304() ? Trecho(Identificacao(), 141, 160) : Trecho(Identificacao(), 195, 214);
}

std::string TBrioECFDataRegis::IE() {
    return Familia0304() ? Trecho(Identificacao(), 161, 180) : Trecho(Identificacao(), 214, 233);
}

// A reply starting "25/12/03 14:30" gives the date from columns 1 to 8, hour 14 from columns 10
// and 11 and minute 30 from 13 and 14. Seconds are set to zero.
rtl::TDateTime TBrioECFDataRegis::DataHora() {
    const std::string r = EnviaComando("d");
    std::string data = Trecho(r, 1, 8);
    rtl::TFormatSettings fs = rtl::FormatSettings();
    // StrToDate expects the program's own separator, so the printer's slashes are swapped for it.
    for (char& c : data)
        if (c == '/') c = fs.DateSeparator;
    // The printer sends the day first whatever the program's settings are. The scope object limits
    // this format to the one conversion.
    fs.ShortDateFormat = "dd/mm/yy";
    rtl::TDateTime d = 0;
    {
        rtl::FormatSettingsScope escopo(fs);
        d = rtl::StrToDate(data);
    }
    rtl::TDateTime t = 0;
    // An impossible time is ignored and the result is the date at midnight.
    if (rtl::TryEncodeTime(rtl::StrToIntDef(Trecho(r, 10, 11), 0), rtl::StrToIntDef(Trecho(r, 13, 14), 0), 0, 0, t))
        d += t;
    return d;
}

// The summer-time mark is a V that shares the reply with date and time, in column 15 or 9
// depending on the family.
bool TBrioECFDataRegis::HorarioVerao() { return Car(EnviaComando("d"), Familia0304() ? 15 : 9) == 'V'; }

std::string TBrioECFDataRegis::NumCupom() {
    return Familia0304() ? Trecho(EnviaComando("d"), 16, 21) : Trecho(EnviaComando("d"), 15, 20);
}

std::string TBrioECFDataRegis::NumCRZ() {
    return Familia0304() ? Trecho(EnviaComando("gSN"), 88, 93) : Trecho(EnviaComando("o"), 4, 7);
}

std::string TBrioECFDataRegis::NumCOOInicial() {
    return Familia0304() ? Trecho(EnviaComando("gSN"), 94, 99) : Trecho(EnviaComando("o"), 38, 43);
}

// Families other than 04 and 05/06 get an empty text, which callers must take as "not available".
// NumCCF follows the same rule.
std::string TBrioECFDataRegis::NumCRO() {
    const auto f = Familia();
    return f == drVersao04 || f == drVersao05ou06 ? Trecho(EnviaComando("o"), 1, 3) : std::string();
}

std::string TBrioECFDataRegis::NumCCF() {
    const auto f = Familia();
    return f == drVersao04 || f == drVersao05ou06 ? Trecho(EnviaComando("o"), 8, 13) : std::string();
}

double TBrioECFDataRegis::GrandeTotal() {
    return Familia0304() ? Dinheiro(Trecho(EnviaComando("gSN"), 118, 133)) : Dinheiro(Trecho(EnviaComando("d"), 21, 36));
}

double TBrioECFDataRegis::VendaBruta() {
    return Familia0304() ? Dinheiro(Trecho(EnviaComando("gSN"), 150, 163)) : Dinheiro(Trecho(EnviaComando("V"), 33, 48));
}

double TBrioECFDataRegis::TotalCancelamentos() {
    if (Familia0304()) return Dinheiro(Trecho(EnviaComando("gSN"), 164, 177));
    const std::string r = EnviaComando("V");
    // This reply holds two groups of totals whose matching fields lie 42 columns apart, here 49
    // and 91. They are added, and rounding removes the binary noise of the sum. Surcharges and
    // discounts below work alike.
    return rtl::RoundTo(Dinheiro(Trecho(r, 49, 62)) + Dinheiro(Trecho(r, 91, 104)), -2);
}

double TBrioECFDataRegis::TotalAcrescimos() {
    if (Familia0304()) return Dinheiro(Trecho(EnviaComando("gSN"), 178, 191));
    const std::string r = EnviaComando("V");
    return rtl::RoundTo(Dinheiro(Trecho(r, 63, 76)) + Dinheiro(Trecho(r, 105, 118)), -2);
}

double TBrioECFDataRegis::TotalDescontos() {
    if (Familia0304()) return Dinheiro(Trecho(EnviaComando("gSN"), 192, 205));
    const std::string r = EnviaComando("V");
    return rtl::RoundTo(Dinheiro(Trecho(r, 77, 90)) + Dinheiro(Trecho(r, 119, 132)), -2);
}

// Gives the coupon total by combining the printer's balance with what the driver knows was paid.
// With 30.00 paid and S plus 70.00 the result is 100.00; with 130.00 paid and T plus 30.00 it is
// also 100.00. Any other letter gives 0.
double TBrioECFDataRegis::Subtotal() {
    try {
        const std::string r = EnviaComando("C");
        // The pending adjustment is added because it has not been sent yet: it travels with the
        // first payment.
        const double valor = Dinheiro(Trecho(r, 2, 15)) + fsDescontoAcrescimo;
        double s = 0;
        if (Car(r, 1) == 'S')
            s = fsTotalPago + valor;
        else if (Car(r, 1) == 'T')
            s = fsTotalPago - valor;
        return rtl::RoundTo(s, -2);
    } catch (const std::exception&) {
        // Zero also stands for a query that failed, so this method does not throw standard
        // exceptions.
        return 0;
    }
}

double TBrioECFDataRegis::TotalSubstituicaoTributaria() {
    // Reading the totals reloads the rate table, which is what sets fsIndFF, so it must come
    // before the index is tested. An empty index means the printer has no such entry and gives 0.
    // The next two methods follow the same pattern.
    LerTotaisAliquota();
    TBrioECFAliquota* a = fsIndFF.empty() ? nullptr : AchaICMSIndice(fsIndFF);
    return a ? a->Total : 0;
}

double TBrioECFDataRegis::TotalIsencao() {
    LerTotaisAliquota();
    TBrioECFAliquota* a = fsIndII.empty() ? nullptr : AchaICMSIndice(fsIndII);
    return a ? a->Total : 0;
}

double TBrioECFDataRegis::TotalNaoTributado() {
    LerTotaisAliquota();
    TBrioECFAliquota* a = fsIndNN.empty() ? nullptr : AchaICMSIndice(fsIndNN);
    return a ? a->Total : 0;
}

int TBrioECFDataRegis::GetOperador() {
    return Familia0304() ? rtl::StrToIntDef(rtl::Trim(Trecho(EnviaComando("gSN"), 8, 13)), 0)
                         : rtl::StrToIntDef(rtl::Trim(Trecho(EnviaComando("l"), 22, 31)), 0);
}

// The field takes six digits on the older families and ten on the others, which is why the code is
// 64-bit. Values outside the six-digit range are refused rather than cut.
void TBrioECFDataRegis::SetOperador(int64_t Codigo) {
    if (Familia0304()) {
        if (Codigo < 0 || Codigo > 999999) throw EBrioECFErro("Valor Inválido para o Operador");
        EnviaComando("O" + Zeros(Codigo, 6));
    } else {
        if (Codigo < 0) throw EBrioECFErro("Valor Inválido para o Operador");
        EnviaComando("O" + Zeros(Codigo, 10));
    }
}

void TBrioECFDataRegis::IdentificaOperador(const std::string& Nome) {
    // Only the digits of the name count: "Caixa 12" selects operator 12, sent as 000012 or
    // 0000000012. A name without digits changes nothing.
    const std::string d = rtl::OnlyNumber(Nome);
    if (d.empty()) return;
    // More digits than the widest field takes cannot be a code of this printer.
    if (d.size() > 10) throw EBrioECFErro("Valor Inválido para o Operador");
    SetOperador(std::stoll(d));
}

// ---- Tables ------------------------------------------------------------------------------------

void TBrioECFDataRegis::CarregaAliquotas() {
    // Rebuilds the table from the printer. The base call comes first because the entries below are
    // appended to fpAliquotas, and the three special indexes are cleared so that none survives
    // from an earlier table.
    TBrioECFClass::CarregaAliquotas();
    fsIndFF.clear();
    fsIndNN.clear();
    fsIndII.clear();
    try {
        auto adiciona = [&](const std::string& indice, char tipo, double aliquota, double total) {
            auto a = std::make_unique<TBrioECFAliquota>();
            a->Indice = indice;
            a->Aliquota = aliquota;
            a->Total = total;
            tipo = static_cast<char>(std::toupper(static_cast<unsigned char>(tipo)));
            if (tipo == 'F') fsIndFF = indice;
            else if (tipo == 'I') fsIndII = indice;
            else if (tipo == 'N') fsIndNN = indice;
            a->SetTipo(tipo == 'F' || tipo == 'I' || tipo == 'N' ? 'T' : tipo);
            fpAliquotas->Add(std::move(a));
        };
        if (Familia0304()) {
            const std::string r = EnviaComando("Q");
            // Two digits of count, then five characters per entry. "02T1800F0000" gives index 00
            // as type T at 18.00, and index 01, which becomes fsIndFF. This reply has no totals,
            // so LerTotaisAliquota fills them in later.
            const int n = rtl::StrToIntDef(Trecho(r, 1, 2), 0);
            for (int i = 0; i < n; ++i) {
                const std::string e = Trecho(r, 3 + 5 * static_cast<size_t>(i), 7 + 5 * static_cast<size_t>(i));
                // Guards against a count larger than the entries actually received.
                if (e.empty()) break;
                adiciona(Zeros(i, 2), e[0], rtl::StrToIntDef(Trecho(e, 2, 5), 0) / 100.0, 0);
            }
        } else {
            std::string r = EnviaComando("p");
            // The last 14 characters do not belong to the entries. A reply no longer than that
            // yields an empty table.
            r = r.size() > 14 ? r.substr(0, r.size() - 14) : std::string();
            for (int n = 0; !r.empty(); ++n) {
                // Records vary in length: each starts with its type letter and runs up to the next
                // letter. Starting at 1 skips the record's own letter and makes each pass consume
                // at least one character, so the loop ends.
                size_t fim = 1;
                while (fim < r.size() && !std::isalpha(static_cast<unsigned char>(r[fim]))) ++fim;
                std::string reg = r.substr(0, fim);
                r.erase(0, fim);
                // Short records are filled with zeros so that the rate and total columns exist;
                // longer ones are not cut.
                reg.resize(std::max<size_t>(reg.size(), 33), '0');
                adiciona(Zeros(n, 2), reg[0], rtl::RoundTo(rtl::StrToIntDef(Trecho(reg, 2, 5), 0) / 100.0, -2),
                         Dinheiro(Trecho(reg, 6, 19)));
            }
        }
    } catch (...) {
        // A half-filled table must not stay behind, because a non-null fpAliquotas is taken as
        // loaded by AchaICMSAliquota.
        fpAliquotas.reset();
        throw;
    }
}

// On the newer families the totals already came with the table. On the older ones they come from a
// second reply, matched to the entries purely by order, so the list must not be reordered in
// between.
void TBrioECFDataRegis::LerTotaisAliquota() {
    CarregaAliquotas();
    if (!Familia0304()) return;
    std::string r = EnviaComando("GSN");
    // The rate records start after the first 229 characters and take 33 each. When the reply runs
    // out, the remaining entries are given the value of an empty field.
    r = r.size() > 229 ? r.substr(229) : std::string();
    for (TBrioECFAliquota* a : *fpAliquotas) {
        a->Total = Dinheiro(Trecho(r, 6, 19));
        r = r.size() > 33 ? r.substr(33) : std::string();
    }
}

void TBrioECFDataRegis::ProgramaAliquota(double Aliquota, char Tipo, const std::string&) {
    const char t = static_cast<char>(std::toupper(static_cast<unsigned char>(Tipo)));
    // A rate of 18 of type T is sent as Z01T1800. The position argument is not used, so the table
    // is read again to learn where the printer put the rate.
    EnviaComando("Z01" + std::string(1, t) + Zeros(Centavos(Aliquota), 4), 20);
    CarregaAliquotas();
}

// The parameter is also an output: when a special entry is found, the letter the caller passed is
// replaced by the table index that item commands need.
TBrioECFAliquota* TBrioECFDataRegis::AchaICMSAliquota(std::string& AliquotaICMS) {
    const std::string t = rtl::UpperCase(rtl::Trim(AliquotaICMS));
    const char c0 = t.empty() ? ' ' : t[0];
    if (c0 == 'F' || c0 == 'I' || c0 == 'N') {
        // The remembered indexes are empty until the table has been loaded, so this must precede
        // reading them.
        if (!fpAliquotas) Aliquotas();
        const std::string& ind = c0 == 'F' ? fsIndFF : c0 == 'I' ? fsIndII : fsIndNN;
        TBrioECFAliquota* a = ind.empty() ? nullptr : AchaICMSIndice(ind);
        if (a) {
            AliquotaICMS = a->Indice;
            return a;
        }
        return TBrioECFClass::AchaICMSAliquota(AliquotaICMS);
    }
    if (c0 == 'S' || c0 == 'T') {
        // S and T are treated alike and the number is brought to two digits: "T3" and "S03" both
        // become "T03" for the base search.
        AliquotaICMS = "T" + rtl::PadLeft(Trecho(t, 2, 3), 2, '0');
        return TBrioECFClass::AchaICMSAliquota(AliquotaICMS);
    }
    return TBrioECFClass::AchaICMSAliquota(AliquotaICMS);
}

void TBrioECFDataRegis::CarregaFormasPagamento() {
    TBrioECFClass::CarregaFormasPagamento();
    try {
        if (Familia0304()) {
            const std::string r = SemLF(EnviaComando("f"));
            // The reply has 32 slots of 30 characters. The index comes from the slot and not from
            // the methods found, so a method in the third slot is 02 even if the second is blank.
            for (size_t n = 1; n <= 32; ++n) {
                const std::string reg = rtl::Trim(Trecho(r, 30 * n - 29, 30 * n));
                if (reg.empty()) continue;
                auto f = std::make_unique<TBrioECFFormaPagamento>();
                f->Indice = Zeros(static_cast<int64_t>(n - 1), 2);
                f->Descricao = Trecho(reg, 3, 16);
                f->Total = Dinheiro(Trecho(reg, 18, 31));
                f->PermiteVinculado = true;
                fpFormasPagamentos->Add(std::move(f));
            }
        } else {
            // Records of 29 characters: 14 of description, one flag, 14 of total. The loop runs
            // until the text is used up, so a cut last record still becomes an entry.
            std::string r = SemLF(EnviaComando("L"));
            for (int k = 0; !r.empty(); ++k) {
                auto f = std::make_unique<TBrioECFFormaPagamento>();
                f->Indice = Zeros(k, 2);
                f->Descricao = rtl::Trim(Trecho(r, 1, 14));
                f->PermiteVinculado = Car(r, 15) == 'T';
                f->Total = Dinheiro(Trecho(r, 16, 29));
                fpFormasPagamentos->Add(std::move(f));
                r = r.size() > 29 ? r.substr(29) : std::string();
            }
        }
    } catch (...) {
        fpFormasPagamentos.reset();
        throw;
    }
}

void TBrioECFDataRegis::ProgramaFormaPagamento(std::string& Descricao, bool PermiteVinculado, const std::string&) {
    // Duplicates are refused regardless of case and outer blanks. Calling FormasPagamento also
    // makes sure the list is loaded before the append below.
    for (TBrioECFFormaPagamento* f : FormasPagamento())
        if (rtl::SameText(rtl::Trim(f->Descricao), rtl::Trim(Descricao)))
            throw EBrioECFErro("Forma de Pagamento já cadastrada");
    const std::string desc = Pad(rtl::Trim(Descricao), 14);
    // The older command has no place for PermiteVinculado, so there it is kept in the list entry
    // alone.
    if (Familia0304())
        EnviaComando("t01" + desc + "/");
    else
        EnviaComando("t01" + std::string(PermiteVinculado ? "T" : "N") + desc + "01");
    auto f = std::make_unique<TBrioECFFormaPagamento>();
    // The new entry is added locally instead of reading the table again. Its index is the count
    // before the append, so with three methods present it becomes 03.
    f->Indice = Zeros(fpFormasPagamentos->Count(), 2);
    f->Descricao = rtl::Trim(Descricao);
    f->PermiteVinculado = PermiteVinculado;
    fpFormasPagamentos->Add(std::move(f));
}

void TBrioECFDataRegis::CarregaComprovantesNaoFiscais() {
    TBrioECFClass::CarregaComprovantesNaoFiscais();
    // The older families are not asked for these tables, and the list stays as the base call left
    // it.
    if (Familia0304()) return;
    try {
        // Two tables feed one list: 24-character records numbered from 01, then 30-character
        // records numbered from 90. The second range is the one RegistraItemNaoFiscal accepts.
        std::string r = EnviaComando("q", 5);
        for (int k = 1; !r.empty(); ++k) {
            auto c = std::make_unique<TBrioECFComprovanteNaoFiscal>();
            c->Indice = Zeros(k, 2);
            c->Descricao = rtl::Trim(Trecho(r, 1, 20));
            fpComprovantesNaoFiscais->Add(std::move(c));
            r = r.size() > 24 ? r.substr(24) : std::string();
        }
        r = EnviaComando("W", 5);
        for (int k = 90; !r.empty(); ++k) {
            auto c = std::make_unique<TBrioECFComprovanteNaoFiscal>();
            c->Indice = std::to_string(k);
            c->Descricao = rtl::Trim(Trecho(r, 1, 12));
            c->Total = Dinheiro(Trecho(r, 13, 26));
            fpComprovantesNaoFiscais->Add(std::move(c));
            r = r.size() > 30 ? r.substr(30) : std::string();
        }
    } catch (...) {
        fpComprovantesNaoFiscais.reset();
        throw;
    }
}

void TBrioECFDataRegis::ProgramaComprovanteNaoFiscal(std::string& Descricao, const std::string&, const std::string&) {
    EnviaComando("e01" + Pad(Descricao, 20) + "01");
    CarregaComprovantesNaoFiscais();
}

void TBrioECFDataRegis::CarregaUnidadesMedida() {
    TBrioECFClass::CarregaUnidadesMedida();
    // Units exist on family 05/06 alone, and VendeItem looks them up just there.
    if (Familia() != drVersao05ou06) return;
    try {
        // Records are a two-digit index and a two-character text: "01UN02KG" gives 01 for UN and
        // 02 for KG.
        std::string r = EnviaComando("m", 5);
        while (!r.empty()) {
            auto u = std::make_unique<TBrioECFUnidadeMedida>();
            u->Indice = Zeros(rtl::StrToIntDef(Trecho(r, 1, 2), 0), 2);
            u->Descricao = rtl::Trim(Trecho(r, 3, 4));
            fpUnidadesMedida->Add(std::move(u));
            r = r.size() > 4 ? r.substr(4) : std::string();
        }
    } catch (...) {
        fpUnidadesMedida.reset();
        throw;
    }
}

void TBrioECFDataRegis::ProgramaUnidadeMedida(std::string& Descricao) {
    // Other families ignore the request without an error. Otherwise the caller's text comes back
    // padded or cut to two characters, and a unit already registered is not sent again.
    if (Familia() != drVersao05ou06) return;
    Descricao = Pad(Descricao, 2);
    if (AchaUMDDescricao(rtl::Trim(Descricao))) return;
    EnviaComando("s01" + Descricao);
    CarregaUnidadesMedida();
}

// ---- Fiscal coupon -----------------------------------------------------------------------------

void TBrioECFDataRegis::ZeraCupom() {
    // Sends nothing to the printer. Writing the cleared state matters as much as clearing it:
    // otherwise a restart could bring back a coupon that has ended.
    fsItensCupom.Clear();
    fsTotalPago = 0;
    fsDescontoAcrescimo = 0;
    fsTotalAcumulado = 0;
    fsNumCupom.clear();
    GravaArqINI();
}

void TBrioECFDataRegis::AbreCupom() {
    // No opening command exists here: the first item opens the coupon. The state is cleared when
    // the printer is free, so calling this during a sale keeps its items.
    if (Estado() == estLivre) FechaCupom({}, 0);
}

// Builds the fixed-width item record, sends it and then records it. The record is kept word for
// word because CancelaItemVendido has to send the same text back.
void TBrioECFDataRegis::VendeItem(const std::string& Codigo, const std::string& Descricao,
                                  const std::string& AliquotaECF, double Qtd, double ValorUnitario,
                                  double ValorDescontoAcrescimo, const std::string& Unidade,
                                  const std::string& TipoDescontoAcrescimo, const std::string& DescontoAcrescimo,
                                  int) {
    // The quantity field has six digits with three decimals, so 999.999 is the largest value that
    // fits.
    if (rtl::Round(Qtd * 1000) > 999999)
        throw EBrioECFCMDInvalido("Quantidade deve ser no máximo 999,999 na impressora " + ModeloStr());
    const std::string unidade = Pad(Unidade, 2);
    std::string codigo = rtl::Trim(Codigo);
    if (codigo.size() < 6) codigo = rtl::PadLeft(codigo, 6, '0');
    // The item number comes from the list, so it goes on counting across a restart. Code "123" as
    // first item starts the text with "000123 001 ".
    std::string texto = codigo + " " + Zeros(fsItensCupom.Count() + 1, 3) + " " + rtl::Trim(Descricao);
    // The fields that follow are found by position, so the text must be exactly 36 or 76
    // characters. The longer form is used when it is enabled and the text does not fit the shorter
    // one.
    texto = Pad(texto, fsDescricaoGrande && texto.size() > 36 ? 76 : 36);
    const std::string qtd = Zeros(rtl::Round(Qtd * 1000), 6);

    std::string desconto;
    // The printer takes a percentage in hundredths, so an amount is converted: 5.00 on 2 x 50.00
    // is 0.05 and is sent as 0500. A zero item value would divide by zero and is sent as 0000.
    if (TipoDescontoAcrescimo == "%")
        desconto = Zeros(Centavos(ValorDescontoAcrescimo), 4);
    else
        desconto = ValorUnitario * Qtd == 0 ? Zeros(0, 4)
                                            : Zeros(rtl::Round(ValorDescontoAcrescimo / (ValorUnitario * Qtd) * 10000), 4);

    const bool acrescimo = DescontoAcrescimo == "A";
    // A price that two decimals cannot hold uses another command letter and the suffix A, with the
    // price in thousandths: 1.999 is sent as 000001999.
    const bool tresCasas = ValorUnitario != rtl::RoundTo(ValorUnitario, -2);
    std::string letra, sufixo, preco;
    if (tresCasas) {
        letra = acrescimo ? "w" : "a";
        sufixo = "A";
        preco = Zeros(rtl::Round(ValorUnitario * 1000), 9);
    } else {
        letra = acrescimo ? "v" : "A";
        preco = Zeros(Centavos(ValorUnitario), 9);
    }
    // The saved record leaves out the letter and the suffix, which belong to the sale command;
    // cancelling puts its own letter in front. The unit index below goes into both.
    std::string registro = texto + AliquotaECF + qtd + preco + desconto;
    std::string comando = letra + registro + sufixo;
    if (Familia() == drVersao05ou06) {
        TBrioECFUnidadeMedida* u = AchaUMDDescricao(rtl::Trim(unidade));
        // An unknown unit falls back to UN. If that is missing too, the sale is refused before
        // anything is sent.
        if (!u) u = AchaUMDDescricao("UN");
        if (!u) throw EBrioECFErro("Unidade de Medida não cadastrada");
        comando += u->Indice;
        registro += u->Indice;
    }
    // The first item also opens the coupon, so it gets a longer timeout and waits for the
    // printing.
    const bool primeiro = fsItensCupom.Count() == 0;
    if (primeiro)
        Envia(comando, 10, true);
    else
        EnviaComando(comando);

    // Reached only after the printer accepted the item, so a refused sale leaves the state
    // untouched. Clearing these two stops values of an earlier coupon from distorting Subtotal.
    fsDescontoAcrescimo = 0;
    fsTotalPago = 0;
    fsItensCupom.Add(registro);
    // Prices with three decimals are rounded and the others truncated to cents. Rounding to nine
    // places first keeps binary noise from costing a cent: 100 x 0.29 computes as
    // 28.999999999999996, which would be cut to 28.99.
    if (tresCasas)
        fsTotalAcumulado += rtl::RoundABNT(Qtd * ValorUnitario, 2);
    else
        fsTotalAcumulado += rtl::TruncTo(rtl::RoundTo(Qtd * ValorUnitario, -9), 2);
    fsTotalAcumulado = rtl::RoundTo(fsTotalAcumulado, -2);

    // The first item rewrites the whole file and so removes the previous coupon's items. Later
    // ones add just their own line, the third item under key 002.
    if (primeiro) {
        GravaArqINI();
    } else if (!fsArqINI.empty()) {
        ini::TMemIniFile ini(fsArqINI);
        ini.WriteFloat(SecaoVariaveis, "TotalAcumulado", fsTotalAcumulado);
        ini.WriteString(SecaoItens, Zeros(fsItensCupom.Count() - 1, 3), registro);
        ini.UpdateFile();
    }
}

void TBrioECFDataRegis::CancelaItemVendido(int NumItem) {
    // Items are numbered from 1 as printed, while the list starts at 0.
    if (NumItem < 1 || NumItem > fsItensCupom.Count())
        throw EBrioECFErro("Item (" + Zeros(NumItem, 3) + ") não encontrado");
    EnviaComando("b" + fsItensCupom[NumItem - 1]);
    // The total is asked from the printer instead of calculated. The cancelled record stays in the
    // list, so the numbers of the other items do not shift.
    fsTotalAcumulado = Subtotal();
}

void TBrioECFDataRegis::SubtotalizaCupom(double DescontoAcrescimo, const std::string& MensagemRodape) {
    // The adjustment is not sent here. It is held, and saved, until EfetuaPagamento sends it with
    // the first payment; negative means discount. After a payment it could no longer be applied,
    // hence the refusal.
    if (fsTotalPago != 0) throw EBrioECFErro("SubTotalizaCupom já efetuado");
    EnviaMensagemRodape(MensagemRodape);
    fsDescontoAcrescimo = DescontoAcrescimo;
    fsTotalPago = 0;
    GravaArqINI();
}

void TBrioECFDataRegis::EfetuaPagamento(const std::string& CodFormaPagto, double Valor,
                                        const std::string& Observacao, bool, int) {
    // Only the older families have a note field, with a fixed 18 characters. For the others the
    // note is dropped.
    const std::string obs = Familia0304() ? campos::PadAnsi(Observacao, 18) : std::string();
    if (fsDescontoAcrescimo != 0) {
        // The amount goes without sign and the final letter D or A tells discount from surcharge.
        const int64_t ajuste = Centavos(rtl::RoundTo(std::fabs(fsDescontoAcrescimo), -4));
        Envia("c" + CodFormaPagto + obs + Zeros(Centavos(Valor), 14) + Zeros(ajuste, 14) +
                  (fsDescontoAcrescimo < 0 ? "D" : "A"),
              15, true);
    } else {
        Envia("D" + CodFormaPagto + obs + Zeros(Centavos(Valor), 14), 15, true);
    }
    fsTotalAcumulado = 0;
    // The adjustment is counted so that the sum is on the coupon's gross value: paying 90.00 with
    // a discount of 10.00 gives 0 + 90 - (-10) = 100.00. It is then cleared so that a second
    // payment does not send it again.
    fsTotalPago = rtl::RoundTo(fsTotalPago + Valor - fsDescontoAcrescimo, -2);
    fsDescontoAcrescimo = 0;
    GravaArqINI();
}

// The printer gets no closing command; this ends the coupon in the driver's own state. Message and
// index are ignored.
void TBrioECFDataRegis::FechaCupom(const std::string&, int) { ZeraCupom(); }

// A coupon still in sale or in payment is first settled with payment method 00 for the amount
// Subtotal gives, and F follows. In any other state F is sent directly.
void TBrioECFDataRegis::CancelaCupom(int) {
    const TBrioECFEstado e = Estado();
    if (e == estVenda) {
        const double sub = Subtotal();
        // This does not trip the "already done" check, because VendeItem leaves the paid total at
        // zero during a sale.
        SubtotalizaCupom(0, {});
        EfetuaPagamento("00", sub, {}, false, 0);
        // A sale worth nothing is settled without F being sent afterwards.
        if (sub != 0) Envia("F", 20, true);
    } else if (e == estPagamento) {
        EfetuaPagamento("00", Subtotal(), {}, false, 0);
        Envia("F", 20, true);
    } else {
        Envia("F", 20, true);
    }
    ZeraCupom();
}

// Lays the text out in at most six lines of fpColunas characters and drops the rest. A blank text
// sends nothing.
void TBrioECFDataRegis::EnviaMensagemRodape(const std::string& Texto) {
    if (rtl::Trim(Texto).empty()) return;
    std::vector<std::string> linhas;
    std::string t = rtl::StringReplace(Texto, "\r\n", "\n", rtl::rfReplaceAll);
    size_t ini = 0;
    while (ini <= t.size() && linhas.size() < 6) {
        const size_t lf = t.find('\n', ini);
        std::string l = t.substr(ini, lf == std::string::npos ? std::string::npos : lf - ini);
        // The body runs at least once, so an empty line keeps its place on paper. A line of 100
        // characters takes three of the six slots: 40, 40 and 20.
        do {
            linhas.push_back(l.substr(0, static_cast<size_t>(fpColunas)));
            l = l.size() > static_cast<size_t>(fpColunas) ? l.substr(static_cast<size_t>(fpColunas)) : std::string();
        } while (!l.empty() && linhas.size() < 6);
        if (lf == std::string::npos) break;
        ini = lf + 1;
    }
    std::string cmd = "S";
    // All six slots are sent, unused ones marked N and filled with blanks, so with 40 columns the
    // command is 1 + 6 x 41 = 247 characters long.
    for (size_t i = 0; i < 6; ++i)
        cmd += i < linhas.size() ? "S" + Pad(linhas[i], static_cast<size_t>(fpColunas))
                                 : "N" + Pad(" ", static_cast<size_t>(fpColunas));
    EnviaComando(cmd);
}

// ---- Non-fiscal receipt, reports ---------------------------------------------------------------

void TBrioECFDataRegis::AbreNaoFiscal(const std::string&, const std::string&, const std::string&) {
    // Nothing is sent: the item opens the receipt. The totals are cleared so that
    // SubtotalizaNaoFiscal does not refuse because of an earlier payment.
    fsTotalPago = 0;
    fsDescontoAcrescimo = 0;
}

void TBrioECFDataRegis::RegistraItemNaoFiscal(const std::string& CodCNF, double Valor, const std::string& Obs) {
    std::string obs = rtl::Trim(Obs);
    if (obs.empty()) obs = std::string(36, '_');
    // Uses the same two widths as the item text in VendeItem, since the command letter is the
    // same.
    obs = Pad(obs, obs.size() > 36 ? 76 : 36);
    const int indice = rtl::StrToIntDef(rtl::Trim(CodCNF), -1);
    // Accepts the indexes that CarregaComprovantesNaoFiscais gives to its second table. A text
    // that is not a number becomes -1 and is refused here too.
    if (indice < 90 || indice > 99) throw EBrioECFErro("CodCnf fora da faixa permitida de 90 a 99");
    // The receipt code takes the place of the tax rate in an item sale, and 001000 is a quantity
    // of 1.000.
    Envia("A" + obs + CodCNF + "001000" + Zeros(Centavos(Valor), 9) + "000000", 0, true);
}

void TBrioECFDataRegis::SubtotalizaNaoFiscal(double, const std::string& MensagemRodape) {
    EnviaMensagemRodape(MensagemRodape);
    if (fsTotalPago != 0) throw EBrioECFErro("SubTotalizaCupom já efetuado");
    fsTotalPago = 0;
}

// Mirrors the fiscal payment but has no branch for an adjustment, and the state file is not
// written.
void TBrioECFDataRegis::EfetuaPagamentoNaoFiscal(const std::string& CodFormaPagto, double Valor,
                                                 const std::string& Observacao, bool) {
    const std::string obs = Familia0304() ? campos::PadAnsi(Observacao, 18) : std::string();
    Envia("D" + CodFormaPagto + obs + Zeros(Centavos(Valor), 14), 15, true);
    fsTotalAcumulado = 0;
    fsTotalPago = rtl::RoundTo(fsTotalPago + Valor - fsDescontoAcrescimo, -2);
    fsDescontoAcrescimo = 0;
}

void TBrioECFDataRegis::FechaNaoFiscal(const std::string& Observacao, int) { EnviaMensagemRodape(Observacao); }

void TBrioECFDataRegis::CancelaNaoFiscal() { throw EBrioECFErro("Impressora Dataregis não possui esse recurso"); }

// Runs the receipt steps in the order they require. The note is printed twice by design of the
// steps: as the item text and again as the footer on closing.
void TBrioECFDataRegis::NaoFiscalCompleto(const std::string& CodCNF, double Valor, const std::string& CodFormaPagto,
                                          const std::string& Obs, int IndiceBMP) {
    AbreNaoFiscal({}, {}, {});
    RegistraItemNaoFiscal(CodCNF, Valor, Obs);
    SubtotalizaNaoFiscal(0, {});
    EfetuaPagamentoNaoFiscal(CodFormaPagto, Valor, {}, false);
    FechaNaoFiscal(Obs, IndiceBMP);
}

// A blank line opens the report. The prefix must match the one LinhaRelatorioGerencial uses for
// the same family.
void TBrioECFDataRegis::AbreRelatorioGerencial(int) {
    const std::string espacos(static_cast<size_t>(fpColunas), ' ');
    if (Familia0304())
        Envia("j" + espacos, 75, true);
    else
        Envia("j00" + espacos, 15, true);
}

void TBrioECFDataRegis::LinhaRelatorioGerencial(const std::string& Linha, int) {
    EnviaTextoLinhaPorLinha(Linha, Familia0304() ? "j" : "j00");
}

void TBrioECFDataRegis::AbreCupomVinculado(const std::string&, const std::string& CodFormaPagto,
                                           const std::string& CodComprovanteNaoFiscal, double) {
    // Refuses an unknown payment method before anything is printed.
    if (!AchaFPGIndice(CodFormaPagto))
        throw EBrioECFErro("Forma de Pagamento: " + CodFormaPagto + " não foi cadastrada.");
    // The older families tie the receipt to the payment method, the others to a receipt index,
    // where a blank one becomes 00.
    if (Familia0304())
        Envia("J" + CodFormaPagto + std::string(38, ' '), 15, true);
    else
        Envia("J" + (rtl::Trim(CodComprovanteNaoFiscal).empty() ? std::string("00") : CodComprovanteNaoFiscal) +
                  std::string(40, ' '),
              15, true);
}

void TBrioECFDataRegis::LinhaCupomVinculado(const std::string& Linha) {
    EnviaTextoLinhaPorLinha(Linha, Familia0304() ? "J" : "J00");
}

void TBrioECFDataRegis::FechaRelatorio() {
    // With no report open the call does nothing, so it can be made without checking first.
    if (Estado() != estRelatorio) return;
    // One state covers both kinds of report, so it does not tell which is open. k is tried first
    // and K follows if the printer refuses it; an error from K reaches the caller.
    try {
        Envia("k", 15, true);
    } catch (const EBrioECFErro&) {
        Envia("K", 15, true);
    }
}

void TBrioECFDataRegis::AbreGaveta() { EnviaComando("N"); }

// ---- Readings ----------------------------------------------------------------------------------

void TBrioECFDataRegis::LeituraX() {
    // The older families need a different command and a far longer minimum timeout.
    if (Familia0304())
        Envia("GNS", 75, true);
    else
        Envia("G", 33, true);
    // Clears the coupon kept by the driver, on disk as well.
    ZeraCupom();
}

void TBrioECFDataRegis::LeituraXSerial(rtl::TStringList& Linhas) { Linhas.SetText(EnviaComando("GSN", 15)); }

// The date argument is not used.
void TBrioECFDataRegis::ReducaoZ(rtl::TDateTime) {
    if (Familia0304())
        Envia("HN", 145, true);
    else
        Envia("H", 35, true);
    ZeraCupom();
}

// Switches to the opposite of the printer's current setting, within the hours allowed for each
// direction.
void TBrioECFDataRegis::MudaHorarioVerao() {
    const rtl::TDateTime agora = DataHora();
    // The hour as a fraction: 23:30 is 23.5, so leaving summer time is allowed, while 22:30 is
    // refused.
    const double hora = rtl::Frac(agora) * 24;
    if (HorarioVerao()) {
        if (hora < 23)
            throw rtl::Exception("Não é possível retornar do horário de verão.\rAguarde ate as 00:00 para poder alterar.");
        Envia("TD", 10, true);
    } else {
        // Entering is refused strictly between 0 and 1, so 00:30 is refused while exactly 00:00
        // passes.
        if (hora > 0 && hora < 1)
            throw rtl::Exception("Não é possível mudar para o horário de verão.\rAguarde ate a hora 01:00 para poder alterar");
        Envia("TA", 10, true);
    }
}

void TBrioECFDataRegis::MudaHorarioVerao(bool EHorarioVerao) {
    // The version without parameter toggles, so it must be called only when the wanted setting
    // differs from the current one.
    if (EHorarioVerao != HorarioVerao()) MudaHorarioVerao();
}

void TBrioECFDataRegis::LeituraMemoriaFiscal(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal, bool) {
    if (Familia0304()) throw EBrioECFErro("Essa Impressora Fiscal não possui este recurso");
    // The timeout grows with the period: 1 to 31 January is 30 days and gives 50.
    Envia("IN" + rtl::FormatDateTime("ddmmyy", DataInicial) + rtl::FormatDateTime("ddmmyy", DataFinal),
          rtl::DaysBetween(DataInicial, DataFinal) + 20, true);
}

void TBrioECFDataRegis::LeituraMemoriaFiscal(int ReducaoInicial, int ReducaoFinal, bool) {
    // Half a unit of timeout per reduction plus ten: reductions 1 to 41 give 30 and are sent as
    // iN00010041.
    EnviaComando("iN" + Zeros(ReducaoInicial, 4) + Zeros(ReducaoFinal, 4), (ReducaoFinal - ReducaoInicial) / 2 + 10);
}

void TBrioECFDataRegis::LeituraMemoriaFiscalSerial(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal,
                                                   rtl::TStringList& Linhas, bool) {
    if (Familia0304()) throw EBrioECFErro("Essa Impressora Fiscal não possui este recurso");
    // The S in place of N asks for the data on the serial line instead of on paper, and the time
    // allowed per day is halved.
    const std::string r =
        EnviaComando("IS" + rtl::FormatDateTime("ddmmyy", DataInicial) + rtl::FormatDateTime("ddmmyy", DataFinal),
                     rtl::DaysBetween(DataInicial, DataFinal) / 2 + 10);
    Linhas.Clear();
    Linhas.SetText(r);
}

void TBrioECFDataRegis::LeituraMemoriaFiscalSerial(int, int, rtl::TStringList&, bool) {
    throw EBrioECFErro("Impressora fiscal não possui este recurso");
}

// ---- Cheques -----------------------------------------------------------------------------------

void TBrioECFDataRegis::SetArqPrgBcoTXT(const std::string& Value) {
    fsArqPrgBcoTXT = Value;
    // Reloads at once, so models from the previous file do not linger in the list.
    CarregaModelosCheque();
}

rtl::TStringList& TBrioECFDataRegis::ModelosCheque() {
    // Loads on first use; an empty list means not loaded yet.
    if (fsModelosCheque.Count() == 0) CarregaModelosCheque();
    return fsModelosCheque;
}

void TBrioECFDataRegis::CarregaModelosCheque() {
    campos::CarregaModelosCheque(fsModelosCheque, fsArqPrgBcoTXT, PastaPrograma() + "prgbco.txt", BancosPadrao,
                                 static_cast<int>(std::size(BancosPadrao)));
}

std::string TBrioECFDataRegis::AchaModeloBanco(const std::string& Banco) {
    const std::string* linha = campos::LinhaDoBanco(ModelosCheque(), Banco);
    // Columns 28 to 47 are the layout digits of the line found. Empty means the bank is unknown,
    // which ImprimeCheque turns into an error.
    return linha ? Trecho(*linha, 28, 47) : std::string();
}

void TBrioECFDataRegis::ImprimeCheque(const std::string& Banco, double Valor, const std::string& Favorecido,
                                      const std::string& Cidade, rtl::TDateTime Data, const std::string&) {
    const std::string modelo = AchaModeloBanco(Banco);
    if (modelo.empty()) throw EBrioECFErro("Modelo de cheque do Banco: " + Banco + " não encontrado");
    // All fields have fixed widths and follow one another without separators. The amount goes
    // without sign in cents, so 150.75 becomes 00000000015075.
    Envia("UA" + modelo + Zeros(rtl::Round(std::fabs(Valor) * 100), 14) + campos::PadAnsi(Favorecido, 50) + campos::PadAnsi(Cidade, 20) +
              rtl::FormatDateTime("ddmmyy", Data),
          30, true);
}

void TBrioECFDataRegis::CancelaImpressaoCheque() { campos::ErroCancelaCheque(ModeloStr()); }

// Links the model ecfDataRegis to a factory for this driver; it has to be called before a TBrioECF
// can create one through that model.
void RegistraDriverDataRegis() {
    TBrioECF::RegistraDriver(ecfDataRegis, [](TBrioECF* AOwner) -> std::unique_ptr<TBrioECFClass> {
        return std::make_unique<TBrioECFDataRegis>(AOwner);
    });
}

}  // namespace ecf
