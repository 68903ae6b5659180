/*
 * Drives a Schalter fiscal printer over a serial port, turning coupon, table, report and reading
 * operations into command strings and cutting the answers into fields by fixed byte positions.
 * Queries go through Consulta and printing commands through Imprime; both set fsBytesResp, the
 * expected reply length, just before sending, and VerificaFimLeitura uses it to decide when the
 * reply has ended. EnviaComando_ECF then turns the first byte into an error text, verifies the
 * check byte and puts the length back to one. Between commands the object keeps the payment phase,
 * the amount paid and cached replies, so an operation that changes the printer's totals must also
 * drop the cached reading X.
 */
#include "ecf_drivers/BrioECFSchalter.h"

#include <chrono>
#include <cmath>
#include <memory>
#include <thread>

#include "ecf/BrioECF.h"
#include "ecf/BrioECFErro.h"
#include "ecf/BrioECFTabelas.h"
#include "ecf_drivers/BrioECFSchalterProtocolo.h"
#include "platform/device/BrioDevice.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/Math.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Dialogs.h"

namespace ecf {

using namespace schalter;

namespace {

void Dorme(int ms) {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Positions count from 1, as in the printer's field tables. A position outside the reply gives NUL
// instead of failing, so with a 3-byte reply Byte(s, 6) is NUL and the caller's tests simply do
// not match.
char Byte(const std::string& s, size_t pos) { return pos >= 1 && pos <= s.size() ? s[pos - 1] : '\0'; }

std::string Ddmmyy(rtl::TDateTime d) { return rtl::FormatDateTime("ddmmyy", d); }

// Silence after a lone byte of a captured reading that makes it a refusal.
constexpr int kSilencioRecusa = 1000;

const char kStatus[] = "\xDF\x20\x20";
const char kContadores[] = "\xE0\x20\x20";
const char kIdentificacao[] = "\xE4\x20\x20";
const char kAbreDocumento[] = "\x01\x92";

}  // namespace

TBrioECFSchalter::TBrioECFSchalter(TBrioECFComponenteBase* AOwner) : TBrioECFClass(AOwner) {
    // The owner may leave the driver without a device, so the line settings are applied only when
    // there is one; Ativar refuses to start in that case.
    if (fpDevice) {
        fpDevice->SetParity(device::TBrioSerialParity::pEven);
        fpDevice->SetHandShake(device::TBrioHandShake::hsRTS_CTS);
    }
    fsBytesResp = 1;
    fpColunas = 48;
    fpModeloStr = "Schalter";
    fpRFDID = "SC";
}

// ---- Activation and transport ---------------------------------------------------------------

void TBrioECFSchalter::Ativar() {
    // Checked before the base class activates, so a missing device or a port of another kind ends
    // with this message and nothing has been sent.
    if (!fpDevice || !fpDevice->IsSerialPort())
        throw EBrioECFErro("A impressora: " + ModeloStr() + " requer\nPorta Serial:  (COM1, COM2, COM3, ...)");
    // Applied on each activation as well as in the constructor, so a handshake changed on the
    // device in the meantime does not stay in force.
    fpDevice->SetHandShake(device::TBrioHandShake::hsRTS_CTS);
    TBrioECFClass::Ativar();
    // Cached replies belong to the printer that gave them. Without this clearing, activating again
    // with another printer on the port would return the old one's version, number and user data.
    fsNumVersao.clear();
    fsNumECF.clear();
    fsDadosUsuario.clear();
    fsDadosLeituraX.clear();
    fsBytesResp = 1;
    try {
        // The serial number is the first thing asked and proves that the printer answers. An empty
        // one counts as a failed start, and any exception on the way deactivates the driver again
        // before it reaches the caller.
        if (rtl::Trim(NumSerie()).empty()) throw EBrioECFNaoInicializado("Erro inicializando a impressora " + ModeloStr());
    } catch (...) {
        Desativar();
        throw;
    }
}

std::string TBrioECFSchalter::EnviaComando_ECF(const std::string& cmd) {
    // The destructor puts the expected length back to one on return and on exception alike.
    // Otherwise a plain EnviaComando after a failed 748-byte query would still wait for 748 bytes.
    struct VoltaAUm {
        int& v;
        ~VoltaAUm() { v = 1; }
    } volta{fsBytesResp};

    // Restarts the silence measurement of VerificaFimLeitura, which would otherwise compare the
    // new reply with the length and time of the previous one.
    fsTamanhoLido = 0;
    fsUltimoByte = rtl::Now();
    EnviaFrame(*this, PreparaComando(cmd));
    // An empty reply becomes a single NUL, so reading the first character below is valid and the
    // code comes out as 0.
    std::string resultado = fpRespostaComando.empty() ? std::string(1, '\0') : fpRespostaComando;

    int codigo = 0;
    // A negative fsBytesResp marks a captured reading, whose first byte is report text and not a
    // code. Only when such a reading is a single byte is that byte taken as the code.
    if (fsBytesResp >= 0 || resultado.size() == 1) codigo = static_cast<unsigned char>(resultado[0]);
    std::string erro = MensagemErro(codigo, ModeloStr());
    // The reply is verified by building it again: the two leading bytes and the final check byte
    // are cut off and PreparaComando frames the rest. For a 9-byte reply that is bytes 3 to 8. On
    // a mismatch the reply is replaced by one byte, so damaged fields are not passed on.
    if (codigo == 0x1B && resultado.size() >= 3 &&
        PreparaComando(resultado.substr(2, resultado.size() - 3)) != resultado) {
        erro = "CheckSum do Retorno não é válido.";
        resultado = std::string(1, '\x01');
    }
    TerminaComando(*this, erro, codigo == 81);
    return resultado;
}

bool TBrioECFSchalter::VerificaFimLeitura(std::string& Retorno, rtl::TDateTime&) {
    // Captured readings have no known length. They end when EOT is among the last three bytes and
    // the port has nothing more waiting; with 500 bytes read, the search starts at index 497.
    // Looking only at the tail keeps an earlier EOT from ending the reading.
    if (fsBytesResp < 0) {
        const size_t n = Retorno.size();
        const bool eot = Retorno.find(EOT, n > 3 ? n - 3 : 0) != std::string::npos;
        if (eot && fpDevice->Serial().WaitingDataEx() < 1) return true;
        // A lone byte and then silence is the printer refusing the reading with its error code.
        const rtl::TDateTime agora = rtl::Now();
        // Each change in length restarts the clock, so the silence is counted from the last byte
        // that arrived. A reading longer than one byte does not end by silence here.
        if (static_cast<int>(n) != fsTamanhoLido) {
            fsTamanhoLido = static_cast<int>(n);
            fsUltimoByte = agora;
        } else if (n == 1 && rtl::MilliSecondsBetween(agora, fsUltimoByte) >= kSilencioRecusa) {
            return true;
        }
        Dorme(100);
        return false;
    }
    if (static_cast<int>(Retorno.size()) >= fsBytesResp) return true;
    // A lone byte other than ESC, where a longer reply was expected, is a code and not the start
    // of a frame. Ending here returns a refusal at once instead of waiting for bytes that will not
    // come.
    if (fsBytesResp > 1 && Retorno.size() == 1 && Retorno[0] != ESC) {
        fsAguardaImpressao = false;
        return true;
    }
    return false;
}

// Takes printing as finished once the printer gives a complete answer to a status query. False
// means not yet, and the caller is expected to ask again.
bool TBrioECFSchalter::VerificaFimImpressao(rtl::TDateTime& TempoLimite) {
    if (!EmLinha(1)) {
        Dorme(100);
        return false;
    }
    // The same length that Status asks for. The query is written straight to the device, not
    // through EnviaComando, so this method must set and restore the length itself.
    fsBytesResp = 8;
    std::string lido;
    try {
        // Old bytes are purged first so that they cannot pass for the status reply. A failed write
        // is ignored because it only leaves the reply incomplete, which counts as still printing.
        fpDevice->Serial().Purge();
        fpDevice->EnviaString(PreparaComando(kStatus));
    } catch (const std::exception&) {
    }
    Dorme(100);
    // Makes at most ten reads and stops as soon as the reply is complete. A read that fails just
    // uses up one turn.
    for (int i = 0; i < 10 && !VerificaFimLeitura(lido, TempoLimite); ++i) {
        try {
            lido += fpDevice->Serial().RecvPacket(100);
        } catch (const std::exception&) {
        }
    }
    // Checked once more because the loop can end on its count right after the tenth read has
    // completed the reply.
    const bool fim = VerificaFimLeitura(lido, TempoLimite);
    fsBytesResp = 1;
    return fim;
}

// Bytes is the whole reply length, with the leading bytes and the check byte included; -1 selects
// a captured reading that ends at EOT. A TimeOutMin of 0 uses the EnviaComando overload without a
// time-out argument.
std::string TBrioECFSchalter::Consulta(const std::string& cmd, int Bytes, int TimeOutMin) {
    fsBytesResp = Bytes;
    return TimeOutMin > 0 ? EnviaComando(cmd, TimeOutMin) : EnviaComando(cmd);
}

// Printing commands are acknowledged with one byte, and fsAguardaImpressao marks that paper output
// follows. Use Consulta for commands that return data.
void TBrioECFSchalter::Imprime(const std::string& cmd, int TimeOutMin) {
    fsBytesResp = 1;
    fsAguardaImpressao = true;
    if (TimeOutMin > 0)
        EnviaComando(cmd, TimeOutMin);
    else
        EnviaComando(cmd);
}

std::string TBrioECFSchalter::Status() { return Consulta(kStatus, 8); }
std::string TBrioECFSchalter::DadosContadores() { return Consulta(kContadores, 73); }
std::string TBrioECFSchalter::Operador() { return PadRight(fsOperador, 8); }

// ---- State, version and status --------------------------------------------------------------

TBrioECFEstado TBrioECFSchalter::Estado() {
    if (!fpAtivo) {
        fpEstado = estNaoInicializada;
        return fpEstado;
    }
    // The payment phase is remembered here, set by SubtotalizaCupom and EfetuaPagamento, and takes
    // precedence without asking the printer. An operation that leaves the phase must clear
    // fsEmPagamento, or the state stays at payment.
    if (fsEmPagamento) {
        fpEstado = estPagamento;
        return fpEstado;
    }
    // Byte 6 of the status reply is the mode letter. A letter not listed, or the NUL from a short
    // reply, falls to the default and reports estLivre.
    switch (Byte(Status(), 6)) {
    case 'A':
    case 'Z': fpEstado = estVenda; break;
    case 'c': fpEstado = estDesconhecido; break;
    case 'q': fpEstado = estRequerZ; break;
    case 's': fpEstado = estBloqueada; break;
    case 'z': fpEstado = estRelatorio; break;
    case '{':
    case '|': fpEstado = estPagamento; break;
    default: fpEstado = estLivre; break;
    }
    // The mode letter alone does not separate a sale from a non-fiscal receipt; byte 8 of the
    // counters does. The second query is sent only when the first one gave estVenda.
    if (fpEstado == estVenda && Byte(DadosContadores(), 8) == '0') fpEstado = estNaoFiscal;
    return fpEstado;
}

std::string TBrioECFSchalter::NumVersao() {
    if (fsNumVersao.empty()) {
        std::string v;
        try {
            const std::string r = Consulta(kIdentificacao, 53);
            // The field is read only when the reply starts with ESC, "f" and the command byte it
            // answers. Otherwise the version stays empty, is not kept, and is asked again on the
            // next call.
            if (r.size() >= 3 && r[0] == ESC && r[1] == 'f' && r[2] == kIdentificacao[0]) v = Campo(r, 31, 34);
        } catch (const std::exception&) {
            // A failed query is remembered as this version, so later calls do not ask again until
            // the next Ativar.
            v = "2.04";
        }
        // The printer may write a comma or a point, while StrToFloatDef in Versao expects the
        // separator of the current settings. With a comma in use, "3.01" becomes "3,01"; text that
        // still does not parse gives version 0.
        for (char& c : v)
            if (c == ',' || c == '.') c = rtl::FormatSettings().DecimalSeparator;
        fsNumVersao = v;
    }
    return fsNumVersao;
}

double TBrioECFSchalter::Versao() { return rtl::StrToFloatDef(rtl::Trim(NumVersao()), 0); }

// Drawer and paper are two bits of status byte 7, 08h and 02h. A value of 0Ah means drawer open
// and paper low; a short reply gives NUL and so false for both.
bool TBrioECFSchalter::GavetaAberta() { return (static_cast<unsigned char>(Byte(Status(), 7)) & 0x08) != 0; }
bool TBrioECFSchalter::PoucoPapel() { return (static_cast<unsigned char>(Byte(Status(), 7)) & 0x02) != 0; }

// ---- Getters --------------------------------------------------------------------------------

std::string TBrioECFSchalter::GetDadosUsuario() {
    if (fsDadosUsuario.empty()) {
        // Status byte 4 carries the user number as a binary value, not as digits, so it is
        // converted: 05h asks for user "05". The reply is kept until the next Ativar and serves
        // NumLoja, CNPJ and IE.
        const int usuario = static_cast<unsigned char>(Byte(Status(), 4));
        fsDadosUsuario = Consulta("\xE5" + Zeros(usuario, 2), 268, 60);
    }
    return fsDadosUsuario;
}

std::string TBrioECFSchalter::GetDadosLeituraX() {
    // One 748-byte reading feeds all the getters below that cut fields from it, so a run of calls
    // costs a single exchange. The sale, payment, report and reduction methods clear it to force a
    // new one.
    if (fsDadosLeituraX.empty()) fsDadosLeituraX = Consulta("\x12\x20", 748, 5);
    return fsDadosLeituraX;
}

rtl::TDateTime TBrioECFSchalter::DataHora() {
    const std::string r = DadosContadores();
    rtl::TDateTime d = 0;
    // The date fields skip bytes 25 and 28, which lie between day, month and year, while the time
    // digits in 17 to 22 are contiguous. An invalid date counts as 0 and an invalid time adds
    // nothing, so no exception comes from bad digits.
    if (!comando::DataCurta(Campo(r, 23, 24), Campo(r, 26, 27), Campo(r, 29, 30), d)) d = 0;
    rtl::TDateTime t = 0;
    if (rtl::TryEncodeTime(rtl::StrToIntDef(Campo(r, 17, 18), 0), rtl::StrToIntDef(Campo(r, 19, 20), 0),
                           rtl::StrToIntDef(Campo(r, 21, 22), 0), 0, t))
        d += t;
    return d;
}

std::string TBrioECFSchalter::NumCupom() {
    std::string r;
    for (int tentativa = 1;; ++tentativa) {
        try {
            r = DadosContadores();
            break;
        } catch (const std::exception&) {
            // The first two failures are retried at once; the third goes to the caller.
            if (tentativa >= 3) throw;
        }
    }
    int n = rtl::StrToIntDef(Campo(r, 9, 14), 0);
    // With '2' in byte 8 and no sale open, the number reported is one less than the counter:
    // 000124 gives "000123". Estado costs another exchange and is asked only when the byte
    // matches.
    if (Byte(r, 8) == '2' && Estado() != estVenda) --n;
    return Zeros(n, 6);
}

std::string TBrioECFSchalter::NumECF() {
    if (fsNumECF.empty()) fsNumECF = Campo(DadosContadores(), 4, 7);
    return fsNumECF;
}

// The subtotal and grand total are asked anew on each call, unlike the totals further down, which
// come from the cached reading X.
double TBrioECFSchalter::Subtotal() { return Numero(Campo(DadosContadores(), 31, 51)); }
double TBrioECFSchalter::GrandeTotal() { return Numero(Campo(DadosContadores(), 55, 72)); }
std::string TBrioECFSchalter::NumSerie() { return rtl::Trim(Campo(Consulta(kIdentificacao, 53), 36, 45)); }
std::string TBrioECFSchalter::NumLoja() { return Campo(GetDadosUsuario(), 151, 154); }
std::string TBrioECFSchalter::CNPJ() { return Campo(GetDadosUsuario(), 161, 178); }
std::string TBrioECFSchalter::IE() { return Campo(GetDadosUsuario(), 180, 194); }

std::string TBrioECFSchalter::NumCRZ() {
    try {
        const int n = rtl::StrToIntDef(Campo(GetDadosLeituraX(), 4, 7), -1);
        // The result is one less than the number in the reading, so "0124" gives "0123". A missing
        // or zero number, or a failed reading, gives "0000" instead of an exception.
        if (n < 1) return "0000";
        return Zeros(n - 1, 4);
    } catch (const std::exception&) {
        return "0000";
    }
}

rtl::TDateTime TBrioECFSchalter::DataMovimento() {
    const std::string x = GetDadosLeituraX();
    rtl::TDateTime d = 0;
    if (comando::DataCurta(Campo(x, 8, 9), Campo(x, 11, 12), Campo(x, 14, 15), d)) return d;
    // When the reading has no valid movement date, the date part of the printer's clock is used.
    return rtl::DateOf(DataHora());
}

std::string TBrioECFSchalter::NumCRO() { return Campo(GetDadosLeituraX(), 16, 19); }
std::string TBrioECFSchalter::NumCOOInicial() { return Campo(GetDadosLeituraX(), 20, 25); }
// The fields are adjacent, so a wrong bound takes digits from the neighbour. The four from 38 to
// 121 are 21 characters wide and the three from 122 to 175 are 18.
double TBrioECFSchalter::TotalCancelamentos() { return Numero(Campo(GetDadosLeituraX(), 38, 58)); }
double TBrioECFSchalter::TotalDescontos() { return Numero(Campo(GetDadosLeituraX(), 59, 79)); }
double TBrioECFSchalter::TotalAcrescimos() { return Numero(Campo(GetDadosLeituraX(), 80, 100)); }
double TBrioECFSchalter::VendaBruta() { return Numero(Campo(GetDadosLeituraX(), 101, 121)); }
double TBrioECFSchalter::TotalSubstituicaoTributaria() { return Numero(Campo(GetDadosLeituraX(), 122, 139)); }
double TBrioECFSchalter::TotalIsencao() { return Numero(Campo(GetDadosLeituraX(), 140, 157)); }
double TBrioECFSchalter::TotalNaoTributado() { return Numero(Campo(GetDadosLeituraX(), 158, 175)); }

// The item counter answers ESC "f" E8h, the last item number in bytes 6-8, one more byte and its
// check byte.
int TBrioECFSchalter::NumUltItem() {
    if (Estado() != estVenda) return 0;
    return rtl::StrToIntDef(Campo(Consulta("\xE8\x20\x20", 9), 6, 8), 0);
}

// ---- Tables ---------------------------------------------------------------------------------

void TBrioECFSchalter::CarregaAliquotas() {
    TBrioECFClass::CarregaAliquotas();
    try {
        for (int n = 0; n <= 15; ++n) {
            // The 16 positions are asked one by one, and those without a positive rate are
            // skipped. Indice therefore holds the printer's position, which can differ from the
            // place in the list.
            const std::string r = Consulta("\xE1" + Zeros(n, 2), 42);
            const double aliq = Decimal(Campo(r, 5, 9));
            if (aliq <= 0) continue;
            auto a = std::make_unique<TBrioECFAliquota>();
            a->Indice = Zeros(n, 2);
            a->Aliquota = aliq;
            a->Total = Numero(Campo(r, 11, 26));
            if (Byte(r, 4) == 'S') a->SetTipo('S');
            fpAliquotas->Add(std::move(a));
        }
    } catch (...) {
        // A failure halfway drops the whole list, so a partly read table is not taken for a
        // complete one. The two other table loaders do the same.
        fpAliquotas.reset();
        throw;
    }
}

void TBrioECFSchalter::LerTotaisAliquota() { CarregaAliquotas(); }

TBrioECFAliquota* TBrioECFSchalter::AchaICMSAliquota(std::string& AliquotaICMS) {
    const std::string t = rtl::UpperCase(rtl::Trim(AliquotaICMS));
    if (!t.empty() && (t[0] == 'F' || t[0] == 'I' || t[0] == 'N')) {
        const bool tres = Versao() >= 3;
        const int base = tres ? 16 : 12;
        AliquotaICMS = std::to_string(base + (t[0] == 'F' ? 0 : t[0] == 'I' ? 1 : 2));
        return nullptr;
    }
    // The position after T is brought to two digits, so "T5" becomes "T05" before the base class
    // looks it up.
    if (!t.empty() && t[0] == 'T') {
        std::string d = Campo(t, 2, 3);
        while (d.size() < 2) d = "0" + d;
        AliquotaICMS = "T" + d;
    }
    return TBrioECFClass::AchaICMSAliquota(AliquotaICMS);
}

void TBrioECFSchalter::ProgramaAliquota(double Aliquota, char Tipo, const std::string& Posicao) {
    const char tipo = std::toupper(static_cast<unsigned char>(Tipo)) == 'S' ? 'S' : 'T';
    CarregaAliquotas();
    int pos = rtl::StrToIntDef(rtl::Trim(Posicao), -1);
    // A position from 0 to 15 is used as given. Anything else, including blank or non-numeric
    // text, means the first free one; if all 16 are taken the search stops at 16 and the check
    // below raises the error.
    if (pos < 0 || pos > 15) {
        pos = 0;
        while (pos <= 16 && AchaICMSIndice(Zeros(pos, 2))) ++pos;
    }
    if (pos > 15) throw EBrioECFErro("Não há espaço para programar novas Aliquotas");
    // The rate travels as four digits in hundredths, so 18% is sent as "1800".
    EnviaComando("\x22" + Zeros(pos, 2) + std::string(1, tipo) + Zeros(Cents(Aliquota), 4));
    auto a = std::make_unique<TBrioECFAliquota>();
    a->Indice = Zeros(pos, 2);
    a->Aliquota = Aliquota;
    a->SetTipo(tipo);
    fpAliquotas->Add(std::move(a));
}

void TBrioECFSchalter::CarregaFormasPagamento() {
    TBrioECFClass::CarregaFormasPagamento();
    try {
        // Older firmware gets no table query: one fixed cash entry with index "00" stands in, so
        // callers still find a payment form.
        if (!FirmwareNovo()) {
            auto f = std::make_unique<TBrioECFFormaPagamento>();
            f->Indice = "00";
            f->Descricao = "Dinheiro";
            f->PermiteVinculado = false;
            fpFormasPagamentos->Add(std::move(f));
            return;
        }
        for (int n = 0; n <= 19; ++n) {
            const std::string r = Consulta("\xE2" + Zeros(n, 2), 48);
            const std::string desc = rtl::Trim(Campo(r, 6, 25));
            if (Byte(r, 4) != 'S' || desc.empty()) continue;
            auto f = std::make_unique<TBrioECFFormaPagamento>();
            f->Indice = Zeros(n, 2);
            f->Descricao = rtl::AnsiToUtf8(desc);
            f->PermiteVinculado = Byte(r, 5) == 'S';
            f->Total = Numero(Campo(r, 27, 46));
            fpFormasPagamentos->Add(std::move(f));
        }
    } catch (...) {
        fpFormasPagamentos.reset();
        throw;
    }
}

void TBrioECFSchalter::LerTotaisFormaPagamento() { CarregaFormasPagamento(); }

void TBrioECFSchalter::ProgramaFormaPagamento(std::string& Descricao, bool PermiteVinculado,
                                              const std::string& Posicao) {
    // The caller's string is changed: it comes back padded for the printer's 20-character field.
    Descricao = PadRight(Descricao, 20);
    CarregaFormasPagamento();
    int pos = rtl::StrToIntDef(rtl::Trim(Posicao), -1);
    // Same rule as in ProgramaAliquota, with positions 0 to 19; a search that ends at 20 means the
    // table is full.
    if (pos < 0 || pos > 19) {
        pos = 0;
        while (pos <= 20 && AchaFPGIndice(Zeros(pos, 2))) ++pos;
    }
    if (pos > 19) throw EBrioECFErro("Não há espaço para programar novas Formas de Pagamento");
    EnviaComando("\x24" + Zeros(pos, 2) + Descricao);
    auto f = std::make_unique<TBrioECFFormaPagamento>();
    f->Indice = Zeros(pos, 2);
    f->Descricao = rtl::AnsiToUtf8(rtl::TrimRight(Descricao));
    f->PermiteVinculado = false;
    TBrioECFFormaPagamento* forma = f.get();
    fpFormasPagamentos->Add(std::move(f));
    if (PermiteVinculado) {
        // A copy is passed because ProgramaComprovanteNaoFiscal pads its argument in place, which
        // would leave trailing blanks in the stored description.
        std::string desc = forma->Descricao;
        // The link to a receipt is made by programming a receipt of type "V" plus the position,
        // "V03" for position 3. If that raises, the form has already been programmed but keeps
        // PermiteVinculado false.
        ProgramaComprovanteNaoFiscal(desc, "V" + Zeros(pos, 2));
        if (TBrioECFFormaPagamento* fp = AchaFPGIndice(Zeros(pos, 2))) fp->PermiteVinculado = true;
    }
}

void TBrioECFSchalter::CarregaComprovantesNaoFiscais() {
    TBrioECFClass::CarregaComprovantesNaoFiscais();
    try {
        for (int n = 0; n <= 19; ++n) {
            const std::string r = Consulta("\xE3" + Zeros(n, 2), 124);
            const std::string desc = rtl::Trim(Campo(r, 5, 24));
            if (Byte(r, 4) != 'S' || desc.empty()) continue;
            auto c = std::make_unique<TBrioECFComprovanteNaoFiscal>();
            c->Indice = Zeros(n, 2);
            c->Descricao = rtl::AnsiToUtf8(desc);
            // Byte 30 says whether the receipt can be linked, and bytes 31 and 32 hold the index
            // of its payment form.
            c->PermiteVinculado = Byte(r, 30) == 'S';
            c->FormaPagamento = Campo(r, 31, 32);
            c->Contador = rtl::StrToIntDef(Campo(r, 34, 39), 0);
            c->Total = Numero(Campo(r, 48, 65));
            fpComprovantesNaoFiscais->Add(std::move(c));
        }
    } catch (...) {
        fpComprovantesNaoFiscais.reset();
        throw;
    }
}

void TBrioECFSchalter::LerTotaisComprovanteNaoFiscal() { CarregaComprovantesNaoFiscais(); }

void TBrioECFSchalter::ProgramaComprovanteNaoFiscal(std::string& Descricao, const std::string& Tipo,
                                                    const std::string& Posicao) {
    std::string tipo = rtl::UpperCase(rtl::Trim(Tipo));
    Descricao = PadRight(Descricao, 20);
    int vinculo = -1;
    // Tipo has three forms. Empty means "DAC"; a number or a V followed by a number gives the
    // payment form to link to, so "3" and "V03" both yield 3; other letters go directly to the
    // flags below.
    if (tipo.empty()) {
        tipo = "DAC";
    } else if (rtl::StrToIntDef(tipo, -1) >= 0) {
        vinculo = rtl::StrToIntDef(tipo, -1);
    } else if (const size_t v = tipo.find('V'); v != std::string::npos) {
        vinculo = rtl::StrToIntDef(tipo.substr(v + 1, 2), -1);
        if (vinculo < 0)
            throw EBrioECFErro("A impressora " + ModeloStr() +
                               " necessita como \r\nparâmetro o Indice de uma Forma de Pagamento para permitir "
                               "\r\no Vinculado.\r\n\r\nExperimente passar para o parametro Tipo \r\no valor \"V01\" "
                               "onde 01 é o indice da Forma de Pagamento a \r\nser usada para o Vinculo.");
    }
    TBrioECFFormaPagamento* forma = nullptr;
    if (vinculo >= 0) {
        // A linked receipt keeps only the V flag, whatever other letters came with it. The payment
        // form must exist, except for index 99, which is not looked up.
        tipo = "V";
        if (vinculo != 99) {
            forma = AchaFPGIndice(Zeros(vinculo, 2));
            if (!forma) throw EBrioECFErro("Forma de Pagamento: " + Zeros(vinculo, 2) + " não encontrada.");
        }
    }
    std::string flags;
    // One S or N for each letter, in this fixed order: "DAC" gives "SSSNN" and "V" gives "NNNNS".
    // The fifth flag is the one PermiteVinculado is taken from.
    for (char letra : std::string("DACPV")) flags += tipo.find(letra) != std::string::npos ? 'S' : 'N';

    CarregaComprovantesNaoFiscais();
    int pos = rtl::StrToIntDef(rtl::Trim(Posicao), -1);
    if (pos < 0 || pos > 19) {
        pos = 0;
        while (pos <= 20 && AchaCNFIndice(Zeros(pos, 2))) ++pos;
    }
    if (pos >= 20) throw EBrioECFErro("Não há espaço para programar novos Comprovantes não Fiscais");

    const std::string descricao = rtl::AnsiToUtf8(rtl::TrimRight(Descricao));
    // Asked before anything is sent, so any answer but Yes leaves the printer unchanged. Links to
    // index 0 and to 99 go ahead without the question.
    if (vinculo > 0 && vinculo != 99 && forma) {
        const int r = ui::MessageDlg(
            "Atenção. Você irá criar um vinculo entre:\r\nForma de Pagamento: " + forma->Descricao + " e o \r\n" +
                "Comprovante não Fiscal: " + descricao + "\r\n\r\n" +
                "Dessa maneira, toda vez que a Forma de Pagamento for utilizada, será OBRIGATÓRIA a emissao de um "
                "Comprovante Não Fiscal Vinculado. (Consulte o manual da " +
                ModeloStr() + ")\r\n\r\nContinua com a operação ?",
            ui::TMsgDlgType::mtConfirmation, ui::mbYes | ui::mbNo | ui::mbCancel);
        if (r != ui::mrYes) throw EBrioECFErro("Programaçao de Comprovante não Fiscal cancelada");
    }
    // A receipt without a link sends "-1", which keeps the field at two characters.
    const std::string link = vinculo >= 0 ? Zeros(vinculo, 2) : std::string("-1");
    EnviaComando("\x23" + Zeros(pos, 2) + Descricao + std::string(20, ' ') + flags + link);
    auto c = std::make_unique<TBrioECFComprovanteNaoFiscal>();
    c->Indice = Zeros(pos, 2);
    c->Descricao = descricao;
    c->PermiteVinculado = flags[4] == 'S';
    c->FormaPagamento = link;
    fpComprovantesNaoFiscais->Add(std::move(c));
}

// ---- Fiscal coupon --------------------------------------------------------------------------

void TBrioECFSchalter::EnviaConsumidor(const std::string& Documento, int TimeOutMin) {
    // The command has two fields, one of 18 and one of 11 characters, and the unused one is sent
    // blank. A 14-digit document goes in the first and an 11-digit one in the second, with 29
    // characters in total either way.
    const std::string campo = Documento.size() > 11 ? PadRight(Documento, 18) + std::string(11, ' ')
                                                    : std::string(18, ' ') + PadRight(Documento, 11);
    Imprime("\x05\x20\x20" + campo, TimeOutMin);
}

void TBrioECFSchalter::LinhaLivre(const std::string& Texto) { Imprime("n" + PadRight(Texto, fpColunas)); }

void TBrioECFSchalter::AbreCupom() {
    fpUltimaMsgPoucoPapel = 0;
    const std::string doc = rtl::Trim(Consumidor().Documento());
    Imprime(kAbreDocumento, 10);
    fsTotalPago = 0;
    fsEmPagamento = false;
    bool enviado = false;
    if (FirmwareNovo() && !doc.empty()) {
        const int tempo = TimeOut();
        try {
            // The time-out is shortened so that a printer still busy with the header is noticed
            // quickly. The previous value is put back after the wait below, whether or not the
            // document went through.
            SetTimeOut(1);
            EnviaConsumidor(doc, 0);
        } catch (const std::exception&) {
            // Still printing the header: wait until the printer answers with the coupon open,
            // within the component's time-out.
            const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(std::max(tempo, 1));
            for (;;) {
                std::string num;
                TBrioECFEstado est = estDesconhecido;
                try {
                    num = NumCupom();
                    est = Estado();
                } catch (const std::exception&) {
                    Dorme(200);
                    est = estDesconhecido;
                }
                if ((!num.empty() && est != estDesconhecido) || std::chrono::steady_clock::now() > limite) break;
            }
        }
        SetTimeOut(tempo);
        // EnviaConsumidor carries only the document, so the consumer counts as sent only when
        // there is no name or address left to print.
        enviado = rtl::Trim(Consumidor().Nome()).empty() && rtl::Trim(Consumidor().Endereco()).empty();
    }
    Consumidor().SetEnviado(enviado);
    if (!FirmwareNovo() && Versao() > 2.04) {
        LinhaLivre("Item  Codigo      Descricao");
        LinhaLivre("                    Qtd            Preco");
    }
    fsDadosLeituraX.clear();
}

void TBrioECFSchalter::VendeItem(const std::string& Codigo, const std::string& Descricao,
                                 const std::string& AliquotaECF, double Qtd, double ValorUnitario,
                                 double ValorDescontoAcrescimo, const std::string& Unidade,
                                 const std::string& TipoDescontoAcrescimo, const std::string& DescontoAcrescimo, int) {
    if (Qtd > 99999) throw EBrioECFCMDInvalido("Quantidade deve ser inferior a 99999.");
    // Refused before the item is sent, so the coupon does not end up with an item whose surcharge
    // is missing.
    if (ValorDescontoAcrescimo > 0 && DescontoAcrescimo == "A")
        throw EBrioECFCMDInvalido("ECF " + ModeloStr() + " não permite Acréscimo por Item");
    const char sep = rtl::FormatSettings().DecimalSeparator;
    std::string cmd;
    if (FirmwareNovo()) {
        std::string q = rtl::FloatToStr(Qtd);
        // The quantity has seven characters. 12.34567 is too long: two digits and the separator
        // leave room for four decimals, giving "12,3457". Shorter values are filled with zeros on
        // the left, so 1.5 becomes "00001,5".
        if (q.size() > 7) {
            const size_t p = q.find(sep);
            const int casas = p == std::string::npos ? 0 : 7 - static_cast<int>(p + 1);
            q = rtl::FloatToStr(rtl::RoundTo(Qtd, -std::max(casas, 0)));
        }
        for (char& c : q)
            if (c == sep) c = ',';
        if (q.size() < 7) q = std::string(7 - q.size(), '0') + q;
        const std::string vu = rtl::FloatToStr(ValorUnitario);
        const size_t p = vu.find(sep);
        // The price is sent as an integer along with its number of decimals: 2.5 goes as 2 and
        // "000000250", 1.999 as 3 and "000001999". Beyond three decimals it is rounded to three.
        const int decimais = p == std::string::npos || vu.size() - p - 1 <= 2 ? 2 : 3;
        cmd = std::string("\xD0\x20\x20\x20\x20") + PadRight(Codigo, 13) + " " + PadRight(Descricao, 62) + q + "x" +
              PadRight(Unidade, 2) + std::string(9, ' ') + std::to_string(decimais) +
              Zeros(rtl::Round(ValorUnitario * std::pow(10.0, decimais)), 9) + AliquotaECF;
    } else {
        // The older layout takes quantity and price as formatted text and also needs the item
        // total, calculated here: 2 at 3.50 sends "0000000700".
        cmd = "\xD6" + PadRight(Codigo, 10) + PadRight(Descricao, 48) +
              rtl::PadLeft(rtl::FormatFloat("##,##0.00", Qtd), 9) +
              rtl::PadLeft(rtl::FormatFloat("###,##0.00", ValorUnitario), 10) +
              Zeros(Cents(Qtd * ValorUnitario), 10) + AliquotaECF;
    }
    Imprime(cmd);
    fsTotalPago = 0;
    fsEmPagamento = false;
    fsDadosLeituraX.clear();
    if (ValorDescontoAcrescimo > 0) {
        // For a percentage, the division by 100 and the conversion to centavos cancel out. 10% on
        // 2 at 3.50 is 7.00 times 10, which is 70 centavos.
        const int64_t centavos = TipoDescontoAcrescimo == "%"
                                     ? rtl::Round(Qtd * ValorUnitario * ValorDescontoAcrescimo)
                                     : Cents(ValorDescontoAcrescimo);
        // The length is given because the literal contains a NUL, where a plain conversion to
        // std::string would stop. The same applies to the discount and payment commands below.
        Imprime(std::string("\xD3\x03\x20\x00", 4) + std::string(65, ' ') + Zeros(centavos, 9));
    }
}

void TBrioECFSchalter::CancelaItemVendido(int NumItem) {
    Imprime("\xD4" + Zeros(NumItem, 4) + std::string(30, ' '));
    fsDadosLeituraX.clear();
}

void TBrioECFSchalter::SubtotalizaCupom(double DescontoAcrescimo, const std::string&) {
    Imprime("\xD1\x20");
    // The sign selects the operation: negative is a discount, positive a surcharge, zero sends
    // neither. The amount itself goes unsigned, and only after the subtotal command.
    if (DescontoAcrescimo < 0)
        Imprime(std::string("\xD9\x00\x00", 3) + PadRight("Desconto:", 25) + Zeros(Cents(-DescontoAcrescimo), 10));
    else if (DescontoAcrescimo > 0)
        Imprime(std::string("\xD9\x01\x00", 3) + PadRight("Acrescimo:", 25) + Zeros(Cents(DescontoAcrescimo), 10));
    fsTotalPago = 0;
    fsDadosLeituraX.clear();
    fsEmPagamento = true;
}

void TBrioECFSchalter::EfetuaPagamento(const std::string& CodFormaPagto, double Valor, const std::string& Observacao,
                                       bool, int) {
    const bool novo = FirmwareNovo();
    const std::string obs = rtl::Copy(Observacao, 1, novo ? 48 : 10);
    // The third byte announces whether a note follows, and the note is then printed by LinhaLivre
    // after the payment. The older layout has no payment form; blanks take the place of its
    // two-digit index.
    if (novo)
        Imprime(std::string("\xD5\x00", 2) + (obs.empty() ? '\x00' : '\x01') + '\x00' + std::string(10, ' ') +
                    CodFormaPagto + Zeros(Cents(Valor), 10),
                5);
    else
        Imprime(std::string("\xD5\x00\x00\x00", 4) + std::string(12, ' ') + Zeros(Cents(Valor), 10), 5);
    // Rounded at every step so that binary fractions do not pile up. CancelaCupom compares this
    // sum with the printer's subtotal to find what is still owed.
    fsTotalPago = rtl::RoundTo(fsTotalPago + Valor, -2);
    fsEmPagamento = true;
    fsDadosLeituraX.clear();
    if (novo && !obs.empty()) LinhaLivre(obs);
}

void TBrioECFSchalter::FechaCupom(const std::string& Observacao, int) {
    // The message goes out before the closing command, while the coupon still accepts free lines.
    EnviaTextoLinhaPorLinha(TBrioECF::AjustaLinhas(Observacao, fpColunas, 8), "n");
    Imprime("\x06\x20\x20" + Operador(), 10);
    fsTotalPago = 0;
    fsEmPagamento = false;
    fsDadosLeituraX.clear();
    PulaLinhas(0);
}

void TBrioECFSchalter::CancelaCupom(int) {
    // The way to cancel depends on the phase. An open sale is cancelled with one command; a coupon
    // in payment is first paid and closed, then cancelled as a finished one; any other state goes
    // directly to that last command.
    const TBrioECFEstado e = Estado();
    if (e == estVenda) {
        Imprime("\x07\x20\x20" + Operador() + std::string(4, ' '), 15);
    } else {
        if (e == estPagamento) {
            const double sub = Subtotal();
            // Pays what is missing so that the coupon can be closed: a subtotal of 50.00 with
            // 20.00 paid adds 30.00. Cash is preferred, then the first form in the table. A
            // failure is ignored and the closing is still tried.
            if (sub > 0 && sub > fsTotalPago) {
                try {
                    TBrioECFFormaPagamento* f = AchaFPGDescricao("DINHEIRO", false, true);
                    if (!f && FormasPagamento().Count() > 0) f = FormasPagamento()[0];
                    if (f) EfetuaPagamento(f->Indice, rtl::RoundTo(sub - fsTotalPago, -2), "CUPOM SERA CANCELADO");
                } catch (const std::exception&) {
                }
            }
            Imprime("\x06\x20\x20" + Operador(), 15);
        }
        Imprime("\xC7\x20\x20" + Operador(), 15);
    }
    fsDadosLeituraX.clear();
    fsEmPagamento = false;
    fsTotalPago = 0;
    PulaLinhas(0);
    // Closes a document that remains open; it prints nothing if the printer is not in one of the
    // modes tested there.
    FechaRelatorio();
}

// ---- Non-fiscal receipt, reports, paper, drawer ---------------------------------------------

void TBrioECFSchalter::AbreNaoFiscal(const std::string& CPF_CNPJ, const std::string&, const std::string&) {
    fpUltimaMsgPoucoPapel = 0;
    Imprime(kAbreDocumento, 10);
    Imprime("\xDD\x20", 5);
    const std::string doc = rtl::Trim(CPF_CNPJ);
    if (!doc.empty()) {
        fsTotalPago = 0;
        fsEmPagamento = false;
        EnviaConsumidor(doc, 5);
    }
    fsDadosLeituraX.clear();
}

void TBrioECFSchalter::RegistraItemNaoFiscal(const std::string& CodCNF, double Valor, const std::string& Obs) {
    Imprime("\xD6" + PadRight(Obs, 78) + Zeros(Cents(Valor), 9) + CodCNF, 5);
    fsDadosLeituraX.clear();
}

void TBrioECFSchalter::AbreRelatorioGerencial(int) {
    Imprime("\x10" + Operador(), 35);
    fsDadosLeituraX.clear();
}

void TBrioECFSchalter::LinhaRelatorioGerencial(const std::string& Linha, int) { EnviaTextoLinhaPorLinha(Linha, "n"); }
void TBrioECFSchalter::LinhaCupomVinculado(const std::string& Linha) { EnviaTextoLinhaPorLinha(Linha, "n"); }

void TBrioECFSchalter::AbreCupomVinculado(const std::string& COO, const std::string& CodFormaPagto,
                                          const std::string& CodComprovanteNaoFiscal, double Valor) {
    // All checks come before the first command, so a wrong payment form or receipt does not leave
    // a document open on the printer.
    if (!AchaFPGIndice(CodFormaPagto))
        throw EBrioECFErro("Forma de Pagamento: " + CodFormaPagto + " não foi cadastrada.");
    TBrioECFComprovanteNaoFiscal* cnf = nullptr;
    if (!rtl::Trim(CodComprovanteNaoFiscal).empty()) {
        cnf = AchaCNFIndice(CodComprovanteNaoFiscal);
        if (!cnf) throw EBrioECFErro("Comprovante NÃO Fiscal: " + CodComprovanteNaoFiscal + " não cadastrado.");
    } else {
        // Without a receipt code, the receipt is found through its link to the payment form, as
        // set by ProgramaComprovanteNaoFiscal.
        cnf = AchaCNFFormaPagamento(CodFormaPagto);
        if (!cnf)
            throw EBrioECFErro("Não existe nenhum Comprovante NÃO Fiscal  associado a Forma de Pagamento: " +
                               CodFormaPagto);
    }
    if (!cnf->PermiteVinculado)
        throw EBrioECFErro("O Comprovante não Fiscal: " + cnf->Descricao + " não permite Cupom NÃO Fiscal Vinculado");
    std::string coo = rtl::Trim(COO);
    if (coo.size() < 6) coo = std::string(6 - coo.size(), '0') + coo;
    Imprime(kAbreDocumento, 10);
    Imprime("\xDE" + coo + cnf->Indice + Zeros(Cents(Valor), 9), 10);
    fsDadosLeituraX.clear();
}

void TBrioECFSchalter::FechaRelatorio() {
    // The raw mode letter is used because Estado may answer from fsEmPagamento and reports 'A' and
    // 'Z' as the same state. Outside these three modes no closing command is sent.
    const char modo = Byte(Status(), 6);
    if (modo == 'Z' || modo == 'z' || modo == '|') {
        Imprime("\x06\x20\x20" + Operador(), 10);
        PulaLinhas(0);
    }
    fsDadosLeituraX.clear();
}

void TBrioECFSchalter::PulaLinhas(int NumLinhas) {
    // Zero stands for the configured spacing between coupons, not for no feed; most documents end
    // with this call.
    if (NumLinhas == 0) NumLinhas = fsLinhasEntreCupons;
    // The literal is split because the "1" is a hexadecimal digit and would otherwise be read as
    // part of the escape.
    Imprime("\xEC" "1" + Zeros(NumLinhas, 2));
}

void TBrioECFSchalter::AbreGaveta() {
    EnviaComando("\xFA\x20\x20");
    Dorme(100);
}

void TBrioECFSchalter::CorrigeEstadoErro(bool Reducao) {
    // Pending links are cleared first, but a failure here must not keep the base class from
    // running its own correction.
    try {
        CancelaVinculadosPendentes();
    } catch (const std::exception&) {
    }
    TBrioECFClass::CorrigeEstadoErro(Reducao);
}

void TBrioECFSchalter::CancelaVinculadosPendentes() {
    if (!FirmwareNovo()) return;
    for (int n = 0; n <= 29; ++n) {
        // The 30 entries are asked one at a time, and only those with 'S' in byte 4 are pending.
        // Each is settled by issuing its linked receipt with a single notice line and then
        // cancelling it.
        const std::string r = Consulta("\xE7" + Zeros(n, 2), 67);
        if (Byte(r, 4) != 'S') continue;
        const std::string fpg = Campo(r, 5, 6);
        const std::string coo = Campo(r, 50, 55);
        // Thousands points are removed before conversion, so "1.234,56" becomes "1234,56". When
        // the first amount is zero the second one is used.
        double valor = Numero(rtl::StringReplace(Campo(r, 8, 27), ".", "", rtl::rfReplaceAll));
        if (valor == 0) valor = Numero(rtl::StringReplace(Campo(r, 29, 48), ".", "", rtl::rfReplaceAll));
        rtl::TStringList linhas;
        linhas.Add("** CANCELANDO VINCULO PENDENTE **");
        CupomVinculado(coo, fpg, "", valor, linhas, 1);
        CancelaCupom();
    }
    fsDadosLeituraX.clear();
}

// ---- Readings -------------------------------------------------------------------------------

void TBrioECFSchalter::LeituraX() {
    Imprime("\x14" + Operador(), 35);
    PulaLinhas(0);
}

void TBrioECFSchalter::LeituraXSerial(rtl::TStringList& Linhas) {
    Linhas.Clear();
    // Uses the same cached text as the getters, so the printer is asked only if that cache is
    // empty.
    Linhas.SetText(GetDadosLeituraX());
}

void TBrioECFSchalter::ReducaoZ(rtl::TDateTime) {
    Imprime("\x13" + Operador(), 45);
    PulaLinhas(0);
    // The cache goes before the pending links are handled, so nothing from before the reduction is
    // reused. The date argument has no effect.
    fsDadosLeituraX.clear();
    CancelaVinculadosPendentes();
}

void TBrioECFSchalter::MudaHorarioVerao() { MudaHorarioVerao(true); }

void TBrioECFSchalter::MudaHorarioVerao(bool) {
    // The argument is ignored: the computer's clock is sent whichever way the change goes. The
    // order is seconds, minutes, hours, so 14:05:09 goes as "090514", then a blank and the date.
    const std::string hora = rtl::FormatDateTime("hh:nn:ss", rtl::Now());
    EnviaComando("\x16" + hora.substr(6, 2) + hora.substr(3, 2) + hora.substr(0, 2) + " " + Ddmmyy(rtl::Now()));
}

void TBrioECFSchalter::LeituraMemoriaFiscal(int ReducaoInicial, int ReducaoFinal, bool) {
    // Readings by reduction fill the date fields with zeros, and readings by date do the same with
    // the reduction fields. The time-out grows with the range: reductions 10 to 20 give 50.
    Imprime("\x15\x02" + std::string(12, '0') + Zeros(ReducaoInicial, 4) + Zeros(ReducaoFinal, 4),
            ReducaoFinal - ReducaoInicial + 40);
}

void TBrioECFSchalter::LeituraMemoriaFiscal(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal, bool) {
    Imprime("\x15\x01" + Ddmmyy(DataInicial) + Ddmmyy(DataFinal) + std::string(8, '0'),
            rtl::DaysBetween(DataInicial, DataFinal) + 40);
}

void TBrioECFSchalter::LeituraSerial(const std::string& cmd, int TimeOutMin, rtl::TStringList& Linhas) {
    Linhas.Clear();
    // The length -1 selects the captured mode of VerificaFimLeitura, which ends at EOT instead of
    // at a byte count.
    std::string r = Consulta(cmd, -1, TimeOutMin);
    // The reading ends at its EOT.
    const size_t eot = r.rfind(EOT);
    // Text from the last EOT on is dropped; a reply without one is kept whole.
    if (eot != std::string::npos) r.erase(eot);
    Linhas.SetText(rtl::StringReplace(r, "\n", "\r\n", rtl::rfReplaceAll));
}

void TBrioECFSchalter::LeituraMemoriaFiscalSerial(int ReducaoInicial, int ReducaoFinal, rtl::TStringList& Linhas,
                                                  bool) {
    LeituraSerial("\x15\x04" + std::string(12, '0') + Zeros(ReducaoInicial, 4) + Zeros(ReducaoFinal, 4),
                  ReducaoFinal - ReducaoInicial + 60, Linhas);
}

void TBrioECFSchalter::LeituraMemoriaFiscalSerial(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal,
                                                  rtl::TStringList& Linhas, bool) {
    LeituraSerial("\x15\x03" + Ddmmyy(DataInicial) + Ddmmyy(DataFinal) + std::string(8, '0'),
                  rtl::DaysBetween(DataInicial, DataFinal) + 60, Linhas);
}

void RegistraDriverSchalter() {
    // Until this registration runs, TBrioECF has no factory from here for ecfSchalter. Each call
    // of the factory builds a new driver, which the caller owns.
    TBrioECF::RegistraDriver(ecfSchalter, [](TBrioECF* AOwner) -> std::unique_ptr<TBrioECFClass> {
        return std::make_unique<TBrioECFSchalter>(AOwner);
    });
}

}  // namespace ecf
