/*
 * Drives a serial fiscal printer with short text commands and reads its answers by fixed character
 * positions, counted from 1. EnviaComando_ECF is the transport step: it frames and sends a
 * command, reads the reply, and turns an error reply into an exception or into the out-of-paper
 * handling. Ativar has to succeed first; it empties the cached version, ECF number and CRO and
 * tests the link. The table loaders join slices of several reply pages and cut the result into
 * records of fixed size. fsFechando is shared state: coupon operations raise or lower it, and
 * Estado uses it to recognise the payment phase.
 */
#include "ecf_drivers/BrioECFQuattro.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "ecf/BrioECF.h"
#include "ecf/BrioECFErro.h"
#include "ecf/BrioECFTabelas.h"
#include "ecf_drivers/BrioECFCampos.h"
#include "ecf_drivers/BrioECFQuattroProtocolo.h"
#include "platform/device/BrioDevice.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Math.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"

namespace ecf {

using namespace quattro;

namespace {

using campos::Dorme;
using campos::Montante;
using campos::Pad;
using campos::Zeros;
// Three implied decimals: 1.5 in 7 digits is "0001500".
std::string Milesimos(double v, int n) { return Zeros(rtl::Round(v * 1000), n); }
double Valor(const std::string& campo) { return campos::Centesimos(campo); }

// A counter as n digits; the text as read when it is not a number.
std::string Digitos(const std::string& campo, int n) {
    // "0012" widened to 6 digits becomes "000012", while a field that is not a number comes back
    // trimmed instead of raising an error.
    const std::string d = rtl::Trim(campo);
    return rtl::StrIsNumber(d) ? Zeros(campos::Inteiro(d), n) : d;
}

std::string Ddmmyy(rtl::TDateTime d) { return rtl::FormatDateTime("ddmmyy", d); }

// "ddmmyy" as a date; 0 when it does not read as one.
rtl::TDateTime LeData(const std::string& s) {
    rtl::TDateTime d = 0;
    // The digit test comes before std::stoi, which would throw on other text.
    if (s.size() < 6 || !rtl::StrIsNumber(s.substr(0, 6))) return 0;
    // The two-digit year is placed in 2000 to 2099: "050324" is 5 March 2024. An impossible day
    // such as "310224" fails here and gives 0.
    if (!rtl::TryEncodeDate(2000 + std::stoi(s.substr(4, 2)), std::stoi(s.substr(2, 2)), std::stoi(s.substr(0, 2)), d))
        return 0;
    return d;
}

// Searching backwards from position 0 compares just the start of the text.
bool Comeca(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }

}  // namespace

TBrioECFQuattro::TBrioECFQuattro(TBrioECFComponenteBase* AOwner) : TBrioECFClass(AOwner) {
    // The handshake set here is tested again in EnviaComando_ECF, which raises DTR for this mode.
    if (fpDevice) fpDevice->SetHandShake(device::TBrioHandShake::hsDTR_DSR);
    // The paper width in characters; FechaCupom wraps and pads its message to it.
    fpColunas = 40;
    fpModeloStr = "Quattro";
    fpRFDID = "QT";
}

// ---- Activation and transport ------------------------------------------------------------------

void TBrioECFQuattro::Ativar() {
    // The transport talks straight to Serial(), so other kinds of port are refused before anything
    // is opened.
    if (!fpDevice || !fpDevice->IsSerialPort())
        throw EBrioECFErro("A impressora: " + ModeloStr() + " requer\nPorta Serial:  (COM1, COM2, COM3, ...)");
    TBrioECFClass::Ativar();
    try {
        // Emptied so that a printer swapped since the last activation is asked again instead of
        // answering with the former one's identity.
        fsNumVersao.clear();
        fsNumECF.clear();
        fsNumCRO.clear();
        fpModeloStr = "Quattro";
        fpDevice->Serial().Purge();
        Dorme(100);
        // This query doubles as the link test: without a ".+04" reply the version stays empty and
        // the activation fails.
        if (NumVersao().empty()) throw EBrioECFNaoInicializado("Erro inicializando a impressora " + ModeloStr());
    } catch (...) {
        // Undoes the base activation, so a failed start does not leave the driver active; the
        // original exception then goes on to the caller.
        Desativar();
        throw;
    }
}

// Sends one command and returns its raw reply. The last command and reply are cleared first, so a
// failure cannot be read as the answer to an earlier command.
std::string TBrioECFQuattro::EnviaComando_ECF(const std::string& cmd) {
    fpComandoEnviado.clear();
    fpRespostaComando.clear();
    // Before "++" the port is not purged, which keeps bytes that are already waiting to be read.
    const bool purga = cmd != "++";
    const std::string frame = MontaFrame(cmd);
    fpDevice->Serial().SetDeadlockTimeout(2000);
    // Repeats while TransmitirComando answers false; the loop ends on success or through an
    // exception.
    while (fpComandoEnviado.empty()) {
        if (purga) fpDevice->Serial().Purge();
        if (TransmitirComando(frame)) fpComandoEnviado = frame;
    }
    if (fpDevice->HandShake() == device::TBrioHandShake::hsDTR_DSR) fpDevice->Serial().SetDTR(true);
    if (!fpDevice->Serial().CTS()) fpDevice->Serial().SetRTS(false);

    LeRespostaComando();
    std::string resposta = fpRespostaComando;
    // Silence is replaced by a fixed reply, so it passes through the same classification as the
    // rest.
    if (resposta.empty()) resposta = RespostaVazia;

    // The last accepted sequence goes into the classification, and just a positive reply moves it
    // on.
    const TQuattroClassificacao c = ClassificaResposta(resposta, fsOldSeq);
    if (c.Positiva) fsOldSeq = c.Sequencia;
    if (c.PoucoPapel) AvisaPoucoPapel("Papel acabando");
    const std::string erro = c.Mensagem();
    if (!erro.empty()) {
        // Out of paper is not thrown from here: it is handled on the spot and the reply is still
        // returned. Other errors become EBrioECFSemResposta, the type that CancelaCupom catches.
        if (c.FimDePapel)
            TrataFimDePapel();
        else
            throw EBrioECFSemResposta("Erro retornado pela Impressora: " + ModeloStr() + "\r\n\r\n" + erro);
    } else {
        Dorme(fsIntervaloAposComando);
    }
    return resposta;
}

// The decision rests on the text alone; the deadline is left as it is.
bool TBrioECFQuattro::VerificaFimLeitura(std::string& Retorno, rtl::TDateTime&) { return RespostaCompleta(Retorno); }

// Asks for the printer's condition with command "23" written directly to the port. Going through
// EnviaComando_ECF would clear the stored command and reply of the operation being waited for.
bool TBrioECFQuattro::VerificaFimImpressao(rtl::TDateTime& TempoLimite) {
    if (!EmLinha(1)) {
        Dorme(100);
        return false;
    }
    std::string lido;
    try {
        // Purging first keeps leftover bytes from being taken for the answer to "23".
        fpDevice->Serial().Purge();
        fpDevice->EnviaString(MontaFrame("23"));
        Dorme(20);
    } catch (const std::exception&) {
    }
    bool completa = false;
    // Makes up to ten reads. A read that fails is swallowed, because silence here is an answer
    // too: the result is simply false.
    for (int i = 0; i < 10 && !(completa = VerificaFimLeitura(lido, TempoLimite)); ++i) {
        try {
            lido += fpDevice->Serial().RecvPacket(100);
        } catch (const std::exception&) {
        }
    }
    return completa && Car(lido, 6) == '0';
}

// For commands that print. The flag has to be up before the command is sent, as the wait belongs
// to that same exchange.
std::string TBrioECFQuattro::Aguarda(const std::string& cmd, int TimeOutMinimo) {
    fsAguardaImpressao = true;
    return EnviaComando(cmd, TimeOutMinimo);
}

std::string TBrioECFQuattro::Registro(const char* Numero) {
    return ValorRegistro(EnviaComando(std::string("56") + Numero), Numero);
}

// Callers look for a '!' in this reply before they trust its positions.
std::string TBrioECFQuattro::Status() { return EnviaComando("28"); }

// ---- State and getters -------------------------------------------------------------------------

TBrioECFEstado TBrioECFQuattro::Estado() {
    if (!fpAtivo) {
        fpEstado = estNaoInicializada;
        return fpEstado;
    }
    const std::string r = Status();
    // Without the '!' mark the reply cannot be read, so the last known state is kept.
    if (r.find('!') == std::string::npos) return fpEstado;
    TBrioECFEstado e = estDesconhecido;
    const char dia = Car(r, 18), x = Car(r, 124);
    // The order matters: 'F' and a missing X are tested before 'S', and the three of them before
    // the local payment flag.
    if (dia == 'F')
        e = estRequerZ;
    else if (x == 'N')
        e = estRequerX;
    else if (dia == 'S')
        e = estBloqueada;
    else if (fsFechando)
        e = estPagamento;
    if (e == estDesconhecido) {
        // Asks the printer itself for the payment phase, which also works when this driver object
        // did not start the payments, for instance after a restart.
        const std::string r8 = EnviaComando("5608");
        if (Car(r8, 5) == 'S' || Car(r8, 6) == 'S') e = estPagamento;
    }
    if (e == estDesconhecido) {
        const std::string r6 = EnviaComando("5606");
        if (Comeca(r6, ".+06S")) {
            // Position 5 says that a document is open; positions 6 and 7 tell a sale from a
            // report. If neither is 'S' the search goes on to register 05.
            if (Car(r6, 6) == 'S')
                e = estVenda;
            else if (Car(r6, 7) == 'S')
                e = estRelatorio;
        }
    }
    if (e == estDesconhecido && Comeca(EnviaComando("5605"), ".+05S")) e = estRelatorio;
    // Reached when none of the registers showed an open document.
    if (e == estDesconhecido) e = estLivre;
    fpEstado = e;
    return e;
}

rtl::TDateTime TBrioECFQuattro::DataHora() {
    const std::string r = Status();
    const size_t bang = r.find('!');
    if (bang == std::string::npos) return 0;
    // find counts from 0 and Trecho from 1, so P is the position of '!' itself and the date starts
    // at P + 1. "!0503241430" reads as 5 March 2024, 14:30.
    const size_t P = bang + 1;
    const std::string d = Trecho(r, P + 1, P + 10);
    const rtl::TDateTime data = LeData(d);
    rtl::TDateTime t = 0;
    // An unreadable date gives 0 and its time is dropped; an unreadable time leaves the date at
    // midnight. Seconds are not sent, so they are 0.
    if (data != 0 && d.size() == 10 && rtl::StrIsNumber(d.substr(6, 4)))
        rtl::TryEncodeTime(std::stoi(d.substr(6, 2)), std::stoi(d.substr(8, 2)), 0, 0, t);
    return data + t;
}

std::string TBrioECFQuattro::NumCupom() {
    const std::string r = EnviaComando("5609");
    const std::string v = rtl::Trim(Trecho(r, 5, 8));
    // "0123" becomes "000123". Failure gives six spaces, not an empty text, so callers must not
    // test the result with empty().
    return Comeca(r, ".+09") && rtl::StrIsNumber(v) ? Zeros(campos::Inteiro(v), 6) : std::string(6, ' ');
}

std::string TBrioECFQuattro::NumCCF() { return Digitos(Trecho(EnviaComando("271"), 121, 124), 6); }

std::string TBrioECFQuattro::NumCRO() {
    // Read once and kept until the next Ativar. A failed read stores nothing, so the next call
    // asks again.
    if (fsNumCRO.empty()) {
        const std::string r = EnviaComando("5602");
        if (Comeca(r, ".+02")) fsNumCRO = Digitos(Trecho(r, 5, 8), 4);
    }
    return fsNumCRO;
}

std::string TBrioECFQuattro::NumECF() {
    if (fsNumECF.empty()) {
        const std::string r = EnviaComando("27");
        // The printer gives three digits here, widened to four.
        if (Comeca(r, ".+C")) fsNumECF = Digitos(Trecho(r, 4, 6), 4);
    }
    return fsNumECF;
}

std::string TBrioECFQuattro::NumSerie() {
    const std::string r = EnviaComando("5603");
    return Comeca(r, ".+03") ? rtl::Trim(Trecho(r, 5, 10)) : std::string();
}

std::string TBrioECFQuattro::NumVersao() {
    if (fsNumVersao.empty()) {
        const std::string r = EnviaComando("5604");
        if (Comeca(r, ".+04")) fsNumVersao = Trecho(r, 5, 9);
    }
    return fsNumVersao;
}

std::string TBrioECFQuattro::NumCRZ() {
    const std::string r = EnviaComando("5601");
    return Comeca(r, ".+01") ? Digitos(Trecho(r, 5, 8), 4) : std::string();
}

std::string TBrioECFQuattro::NumCOOInicial() { return Trecho(EnviaComando("271"), 14, 17); }

int TBrioECFQuattro::NumUltItem() {
    const std::string r = Status();
    // The number starts at position 3, so the '0' in the tested prefix is already its first digit:
    // ".+0012" means item 12.
    return Comeca(r, ".+0") ? rtl::StrToInt(rtl::Trim(Trecho(r, 3, 6))) : 0;
}

rtl::TDateTime TBrioECFQuattro::DataMovimento() {
    const rtl::TDateTime d = LeData(Trecho(EnviaComando("271"), 8, 13));
    // An unreadable date falls back to the computer's current date.
    return d != 0 ? d : rtl::Date();
}

double TBrioECFQuattro::GrandeTotal() { return Valor(Trecho(EnviaComando("271"), 20, 36)); }
double TBrioECFQuattro::VendaBruta() { return Valor(Trecho(EnviaComando("271"), 45, 56)); }
double TBrioECFQuattro::TotalCancelamentos() {
    const std::string r = EnviaComando("271");
    // The reply holds cancellations in two separate amounts. The sum is rounded to cents to remove
    // binary noise.
    return rtl::RoundTo(Valor(Trecho(r, 61, 72)) + Valor(Trecho(r, 77, 88)), -2);
}
double TBrioECFQuattro::TotalDescontos() { return Valor(Trecho(EnviaComando("271"), 93, 104)); }
double TBrioECFQuattro::TotalAcrescimos() { return Valor(Trecho(EnviaComando("279"), 76, 87)); }
double TBrioECFQuattro::TotalIsencao() { return Valor(Trecho(EnviaComando("272"), 19, 30)); }
double TBrioECFQuattro::TotalNaoTributado() { return Valor(Trecho(EnviaComando("272"), 31, 42)); }
double TBrioECFQuattro::TotalSubstituicaoTributaria() { return Valor(Trecho(EnviaComando("272"), 43, 54)); }

double TBrioECFQuattro::Subtotal() {
    const std::string r = Status();
    // A status reply without the '!' mark counts as a subtotal of 0.
    return r.find('!') == std::string::npos ? 0 : Valor(Trecho(r, 19, 30));
}

// Worked out by difference, since the amount paid is not read as such: with 50,00 at positions 19
// to 30 and 20,00 at 100 to 111 the result is 30,00. Outside the payment phase it is 0.
double TBrioECFQuattro::TotalPago() {
    const std::string r8 = EnviaComando("5608");
    if (Car(r8, 5) != 'S' && Car(r8, 6) != 'S') return 0;
    const std::string r = Status();
    return std::max(0.0, rtl::RoundTo(Valor(Trecho(r, 19, 30)) - Valor(Trecho(r, 100, 111)), -2));
}

// Walks up to five pages of two registrations and returns the last one in use. The first record
// made of dashes marks the end of the used ones, so the record before it is the current one.
std::string TBrioECFQuattro::CNPJ() {
    std::string ultimo;
    for (const char* pagina : {"29A", "29B", "29C", "29D", "29E"}) {
        const std::string r = EnviaComando(pagina);
        // A page without the expected prefix is skipped and the search goes on with the next.
        if (!Comeca(r, ".+T")) continue;
        for (size_t de : {size_t(8), size_t(61)}) {
            const std::string reg = Trecho(r, de, de + 21);
            // Blank text is not an end mark; the record must hold at least one character and
            // nothing but dashes. If the very first record is dashes, the result is empty.
            if (rtl::Trim(reg).find_first_not_of('-') == std::string::npos && !rtl::Trim(reg).empty())
                return rtl::Trim(ultimo);
            ultimo = reg;
        }
    }
    return rtl::Trim(ultimo);
}

std::string TBrioECFQuattro::IE() {
    std::string ultimo;
    for (const char* pagina : {"29A", "29B", "29C", "29D", "29E"}) {
        const std::string r = EnviaComando(pagina);
        if (!Comeca(r, ".+T")) continue;
        // The same walk as in CNPJ, one field further on: that field takes 22 characters from 8
        // and from 61, so this one starts at 30 and 83.
        for (size_t de : {size_t(30), size_t(83)}) {
            const std::string reg = Trecho(r, de, de + 20);
            if (rtl::Trim(reg).find_first_not_of('-') == std::string::npos && !rtl::Trim(reg).empty())
                return rtl::Trim(ultimo);
            ultimo = reg;
        }
    }
    return rtl::Trim(ultimo);
}

// Just the exact reply ".+G000" counts as closed; another reply is reported as open.
bool TBrioECFQuattro::GavetaAberta() { return Trecho(EnviaComando("22"), 1, 6) != ".+G000"; }
bool TBrioECFQuattro::PoucoPapel() { return Car(EnviaComando("23"), 6) == '5'; }

bool TBrioECFQuattro::HorarioVerao() {
    const std::string r = Status();
    return r.find('!') != std::string::npos && Car(r, 54) == 'S';
}

bool TBrioECFQuattro::Arredonda() {
    // A blank means not yet known. An unexpected reply leaves it blank, so this call answers false
    // and the next one asks again.
    if (fsArredonda == ' ') {
        const std::string r = EnviaComando("5610", 6);
        if (Comeca(r, ".+10")) fsArredonda = Car(r, 5);
    }
    return fsArredonda == 'S';
}

// ---- Fiscal coupon -----------------------------------------------------------------------------

void TBrioECFQuattro::AbreCupom() {
    fpUltimaMsgPoucoPapel = 0;
    std::string cmd = "17";
    TBrioECFConsumidor& c = Consumidor();
    const bool documento = !rtl::Trim(c.Documento()).empty();
    // The document travels inside the opening command, in a field of 20 characters.
    if (documento) cmd += Pad(c.Documento(), 20);
    Aguarda(cmd, 10);
    fsFechando = false;
    // Marked as sent just when there is no name or address, because the opening command carried
    // neither and they still have to be printed.
    if (documento && c.Nome().empty() && c.Endereco().empty()) c.SetEnviado(true);
}

void TBrioECFQuattro::VendeItem(const std::string& Codigo, const std::string& Descricao,
                                const std::string& AliquotaECF, double Qtd, double ValorUnitario,
                                double ValorDescontoAcrescimo, const std::string& Unidade,
                                const std::string& TipoDescontoAcrescimo, const std::string& DescontoAcrescimo, int) {
    // Exactly 9999 is accepted: in thousandths it is 9999000, which fills the 7 digits of the
    // field.
    if (Qtd > 9999) throw EBrioECFCMDInvalido("Quantidade deve ser inferior a 9999.");
    if (DescontoAcrescimo == "A" && ValorDescontoAcrescimo > 0)
        throw EBrioECFCMDInvalido("ECF " + ModeloStr() + " não permite Acréscimo por Item");
    std::string descricao = Descricao;
    // The command has no field for the unit, so it is joined to the description and uses up part
    // of its 23 characters.
    if (!rtl::Trim(Unidade).empty()) descricao += " " + Pad(Unidade, 2);
    std::string longa;
    if (fsDescricaoGrande && descricao.size() > 23) {
        longa = rtl::Trim(descricao.substr(23));
        // The text beyond character 23 is padded to whole blocks of 40, at most four: 50
        // characters give 50 / 40 + 1 = 2 blocks, or 80. An exact 40 also gives 2 blocks.
        if (!longa.empty()) longa = Pad(longa, static_cast<size_t>(std::min<size_t>(longa.size() / 40 + 1, 4) * 40));
    }
    double total;
    // The item total is needed just for a percentage discount, and it has to follow the printer's
    // own mode. For 0.267 x 7.00 = 1.869, rounding gives 1.87 and truncation 1.86.
    if (Arredonda())
        total = rtl::RoundABNT(Qtd * ValorUnitario, 2);
    else
        total = rtl::TruncTo(rtl::RoundTo(Qtd * ValorUnitario * 100, -9), 0) / 100;
    // Fields are told apart by width, so the padding is part of the format. Quantity 2 goes as
    // "0002000" and price 1.25 as "000001250".
    EnviaComando("01" + Pad(Codigo, 13) + Milesimos(Qtd, 7) + Milesimos(ValorUnitario, 9) + std::string(12, ' ') + "~" +
                 Pad(descricao, 23) + AliquotaECF + longa);
    fsFechando = false;
    // The discount is a second command, sent after the item has been accepted. If it fails, the
    // item is already registered.
    if (ValorDescontoAcrescimo > 0) {
        // With "%" the amount is computed here: 10% of 1.87 is 0.187, sent as 0.19. Other types
        // are taken as an amount.
        const double valor = TipoDescontoAcrescimo == "%" ? rtl::RoundTo(total * ValorDescontoAcrescimo / 100, -2)
                                                          : ValorDescontoAcrescimo;
        EnviaComando("02" + std::string(10, ' ') + Montante(valor, 12));
    }
}

void TBrioECFQuattro::CancelaItemVendido(int NumItem) { EnviaComando("04" + Zeros(NumItem, 3)); }

// The sign selects the command: negative is a discount sent as a positive amount, positive is an
// addition with a different layout. Zero sends nothing and just enters the payment phase.
void TBrioECFQuattro::SubtotalizaCupom(double DescontoAcrescimo, const std::string&) {
    if (DescontoAcrescimo < 0)
        EnviaComando("03" + std::string(10, ' ') + Montante(std::fabs(DescontoAcrescimo), 12), 3);
    else if (DescontoAcrescimo > 0)
        EnviaComando("11  0000" + Montante(DescontoAcrescimo, 11), 3);
    fsFechando = true;
}

void TBrioECFQuattro::EfetuaPagamento(const std::string& CodFormaPagto, double Valor, const std::string& Observacao,
                                      bool, int) {
    EnviaComando("10" + CodFormaPagto + Montante(Valor, 12) + "{" + campos::CortaAnsi(Observacao, 80),
                 5, 5);
    // Set after the command, so a payment refused with an exception does not change the phase.
    fsFechando = true;
}

void TBrioECFQuattro::FechaCupom(const std::string& Observacao, int) {
    std::string linhas;
    int n = 0;
    if (!rtl::Trim(Observacao).empty())
        for (const std::string& l : rtl::WrapLines(Observacao, fpColunas)) {
            // The closing message is limited to eight lines; from a text of ten, the last two are
            // dropped without an error.
            if (++n > 8) break;
            linhas += "0" + Pad(l, static_cast<size_t>(fpColunas));
        }
    Aguarda("12" + linhas, 10);
    // Lowered after the printer has accepted the closing; if it refuses, the coupon still counts
    // as being paid.
    fsFechando = false;
}

void TBrioECFQuattro::CancelaCupom(int) {
    // A coupon in its payments may refuse the cancel: it is paid in full, closed and then
    // cancelled. The refusal arrives as an exception, so it is caught to reach that path.
    bool recusado = false;
    // A refusal is recognised in two ways: a reply that does not begin with ".+", or the exception
    // from the transport.
    try {
        recusado = !Comeca(Aguarda("05", 25), ".+");
    } catch (const EBrioECFSemResposta&) {
        // In another state the error has a different cause, so it goes on to the caller.
        if (Estado() != estPagamento) throw;
        recusado = true;
    }
    if (recusado && Estado() == estPagamento) {
        // Pays the whole subtotal with payment form "01", so that the closing which follows can be
        // accepted.
        EnviaComando("1001" + Montante(Subtotal(), 12));
        EnviaComando("12", 10);
        Aguarda("05", 25);
    }
    // Also closes a report or another document that the registers still show as open.
    FechaRelatorio();
}

void TBrioECFQuattro::AbreNaoFiscal(const std::string&, const std::string&, const std::string&) { EnviaComando("19", 5); }

void TBrioECFQuattro::RegistraItemNaoFiscal(const std::string& CodCNF, double Valor, const std::string&) {
    EnviaComando("07" + CodCNF + Montante(Valor, 12), 3);
}

void TBrioECFQuattro::EfetuaPagamentoNaoFiscal(const std::string& CodFormaPagto, double Valor,
                                               const std::string& Observacao, bool) {
    EfetuaPagamento(CodFormaPagto, Valor, Observacao, false, 0);
}

void TBrioECFQuattro::FechaNaoFiscal(const std::string&, int) { EnviaComando("12", 10); }

// The same command as LeituraX with 'S' in place of 'N'; the report's lines follow through
// LinhaRelatorioGerencial and it is ended by FechaRelatorio.
void TBrioECFQuattro::AbreRelatorioGerencial(int) { Aguarda("13S", 50); }
void TBrioECFQuattro::LinhaRelatorioGerencial(const std::string& Linha, int) { EnviaTextoLinhaPorLinha(Linha, "080"); }
void TBrioECFQuattro::LinhaCupomVinculado(const std::string& Linha) { EnviaTextoLinhaPorLinha(Linha, "080"); }

void TBrioECFQuattro::AbreCupomVinculado(const std::string& COO, const std::string& CodFormaPagto, const std::string&,
                                         double) {
    // COO "000123" with payment form "01" gives the command "1900012301".
    Aguarda("1900" + Zeros(rtl::StrToInt(rtl::Trim(COO)), 4) + CodFormaPagto, 10);
}

// Asks before closing, so a call with nothing open sends no closing command. Register 06 is read
// after the first closing, and so sees its effect.
void TBrioECFQuattro::FechaRelatorio() {
    if (Comeca(EnviaComando("5605"), ".+05S")) Aguarda("08", 10);
    if (Comeca(EnviaComando("5606"), ".+06S")) Aguarda("12", 10);
}

void TBrioECFQuattro::PulaLinhas(int NumLinhas) {
    // Zero stands for the configured distance between coupons. The command has one digit for the
    // count, so 25 becomes 9.
    if (NumLinhas == 0) NumLinhas = fsLinhasEntreCupons;
    EnviaComando("089" + std::to_string(std::clamp(NumLinhas, 0, 9)));
}

void TBrioECFQuattro::AbreGaveta() { EnviaComando("21", 7); }

// ---- Readings ----------------------------------------------------------------------------------

void TBrioECFQuattro::LeituraSerial(const std::string& Comando, rtl::TStringList& Linhas) {
    Linhas.Clear();
    // Restores the two settings in a destructor, so they come back also when the collection ends
    // with an exception.
    struct Restaura {
        TBrioECFQuattro* d;
        bool r;
        int t;
        ~Restaura() {
            d->fsRetentar = r;
            d->fsTempoInicioMsg = t;
        }
    } restaura{this, fsRetentar, fsTempoInicioMsg};
    fsRetentar = false;
    fsTempoInicioMsg = 10;
    // The collector decides which commands to send and gets each reply through this lambda. The
    // request "41" keeps the default time-out, while the others ask for at least 10.
    for (const std::string& l : sweda::ColetaLeituraSerial(Comando, [this](const std::string& c) {
             return c == "41" ? EnviaComando(c) : EnviaComando(c, 10);
         }))
        Linhas.Add(l);
}

void TBrioECFQuattro::LeituraX() { Aguarda("13N", 45); }
// The "|" at the end is what sets the serial readings apart from the printed ones.
void TBrioECFQuattro::LeituraXSerial(rtl::TStringList& Linhas) { LeituraSerial("13|", Linhas); }

// The clock is adjusted after the reduction, and a zero date skips the adjustment.
void TBrioECFQuattro::ReducaoZ(rtl::TDateTime DataHora) {
    Aguarda("14N", 50);
    if (DataHora == 0) return;
    try {
        // In this mask "nn" is the minutes. 5 March 2024 at 14:30:00 gives "143000050324". An
        // error here is swallowed, because the reduction is already done and must not be reported
        // as failed.
        EnviaComando("35" + rtl::FormatDateTime("hhnnssddmmyy", DataHora));
    } catch (const std::exception&) {
    }
}

void TBrioECFQuattro::LeituraMemoriaFiscal(int ReducaoInicial, int ReducaoFinal, bool) {
    // The time allowed grows with the interval: reductions 10 to 60 get 60 - 10 + 20 = 70.
    Aguarda("15" + Zeros(ReducaoInicial, 4) + Zeros(ReducaoFinal, 4), ReducaoFinal - ReducaoInicial + 20);
}

void TBrioECFQuattro::LeituraMemoriaFiscal(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal, bool) {
    Aguarda("16" + Ddmmyy(DataInicial) + Ddmmyy(DataFinal), rtl::DaysBetween(DataInicial, DataFinal) + 20);
}

void TBrioECFQuattro::LeituraMemoriaFiscalSerial(int ReducaoInicial, int ReducaoFinal, rtl::TStringList& Linhas, bool) {
    LeituraSerial("15" + Zeros(ReducaoInicial, 4) + Zeros(ReducaoFinal, 4) + "|", Linhas);
}

void TBrioECFQuattro::LeituraMemoriaFiscalSerial(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal,
                                                 rtl::TStringList& Linhas, bool) {
    LeituraSerial("16" + Ddmmyy(DataInicial) + Ddmmyy(DataFinal) + "|", Linhas);
}

void TBrioECFQuattro::MudaHorarioVerao(bool EHorarioVerao) { EnviaComando(std::string("36") + (EHorarioVerao ? "S" : "N"), 3); }
// Toggles by reading the current setting from the printer first.
void TBrioECFQuattro::MudaHorarioVerao() { MudaHorarioVerao(!HorarioVerao()); }

void TBrioECFQuattro::MudaArredondamento(bool Arredondar) {
    EnviaComando(std::string("5701") + (Arredondar ? "S" : "N"), 3);
    // Forgets the cached mode, so Arredonda asks the printer again and VendeItem computes totals
    // in the mode really in force.
    fsArredonda = ' ';
}

// ---- Tables ------------------------------------------------------------------------------------

std::string TBrioECFQuattro::LePaginas(std::initializer_list<TTrecho> Paginas, const char* Prefixo, bool* Todas) {
    std::string r;
    bool todas = true;
    for (const TTrecho& p : Paginas) {
        const std::string pag = EnviaComando(p.Comando);
        if (!Comeca(pag, Prefixo)) {
            todas = false;
            break;
        }
        r += Trecho(pag, p.De, p.Ate);
    }
    if (Todas) *Todas = todas;
    return r;
}

void TBrioECFQuattro::CarregaAliquotas() {
    // The slices have 64, 112 and 64 characters: 240 in total, or 15 records of 16. Records may
    // cross from one page to the next, which is why the pages are joined before cutting.
    const std::string dados = LePaginas({{"293", 49, 112}, {"294", 8, 119}, {"295", 8, 71}}, ".+T");
    // Comes after the pages were read, so an exception during the reading leaves the former list
    // in place.
    TBrioECFClass::CarregaAliquotas();
    for (size_t i = 0; i < 15; ++i) {
        const std::string reg = Trecho(dados, i * 16 + 1, i * 16 + 16);
        const char tipo = Car(reg, 1);
        const std::string slot = Trecho(reg, 2, 3);
        // Unused slots lack a valid letter or a positive number and are left out.
        if ((tipo != 'T' && tipo != 'S') || !rtl::StrIsNumber(slot) || std::stoi(slot) <= 0) continue;
        auto a = std::make_unique<TBrioECFAliquota>();
        a->Indice = Trecho(reg, 1, 3);
        // The rate is in hundredths of a percent: "1800" is 18.00.
        a->Aliquota = rtl::StrToIntDef(Trecho(reg, 9, 12), 0) / 100.0;
        a->SetTipo(tipo == 'S' ? 'S' : 'T');
        fpAliquotas->Add(std::move(a));
    }
}

void TBrioECFQuattro::LerTotaisAliquota() {
    TBrioECFAliquotas& lista = Aliquotas();
    const std::string d =
        LePaginas({{"272", 95, 109}, {"273", 8, 122}, {"274", 8, 122}, {"275", 8, 122}}, ".+C");
    // Totals are matched by order, not by index. The second entry has its record at positions 16
    // to 30: three characters of prefix, then the amount at 19 to 30.
    for (int i = 0; i < lista.Count(); ++i)
        lista[i]->Total = Valor(Trecho(d, static_cast<size_t>(i) * 15 + 4, static_cast<size_t>(i) * 15 + 15));
}

void TBrioECFQuattro::ProgramaAliquota(double Aliquota, char Tipo, const std::string& Posicao) {
    const std::string percentual = Zeros(rtl::Round(Aliquota * 100), 4);
    const char tipo = static_cast<char>(std::toupper(static_cast<unsigned char>(Tipo)));
    // Reloads the table, so the search for a free slot sees what the printer holds now.
    CarregaAliquotas();
    int slot = rtl::StrToIntDef(rtl::Trim(Posicao), 0);
    // Without a position from 1 to 15, the first free slot is searched for. Both letters are
    // tested because T and S share one numbering: "S03" also occupies slot 3.
    if (slot < 1 || slot > 15) {
        slot = 1;
        while (slot <= 15 && (AchaICMSIndice("T" + Zeros(slot, 2)) || AchaICMSIndice("S" + Zeros(slot, 2)))) ++slot;
    }
    if (slot > 15) throw EBrioECFErro("Não há espaço para programar novas Aliquotas");
    const std::string letra = tipo == 'S' ? "S" : "T";
    // A rate of 18% of type T in slot 5 is sent as "33T051800".
    EnviaComando("33" + letra + Zeros(slot, 2) + percentual);
    auto a = std::make_unique<TBrioECFAliquota>();
    a->Indice = letra + Zeros(slot, 2);
    a->Aliquota = Aliquota;
    a->SetTipo(letra[0]);
    fpAliquotas->Add(std::move(a));
}

// Rewrites the caller's text to one form before the base class searches: "T5" and "TT05" both
// become "TT05", and "S5" becomes "TS05". Text that starts otherwise, such as "18", goes on
// unchanged.
TBrioECFAliquota* TBrioECFQuattro::AchaICMSAliquota(std::string& AliquotaICMS) {
    std::string t = rtl::UpperCase(rtl::Trim(AliquotaICMS));
    if (t.size() >= 2 && std::string("TT,SS").find(t.substr(0, 2)) != std::string::npos) t = rtl::Trim(Trecho(t, 2, 6));
    const char c0 = t.empty() ? ' ' : t[0];
    if (c0 == 'F' || c0 == 'I' || c0 == 'N') {
        // These three kinds have no entry in the rate table. The result is null, but the text,
        // padded to three characters, is still what the sale has to use.
        AliquotaICMS = std::string(1, c0) + "  ";
        return nullptr;
    }
    if (c0 == 'S')
        t = "TS" + rtl::PadLeft(rtl::Trim(Trecho(t, 2, 3)), 2, '0');
    else if (c0 == 'T')
        t = "TT" + rtl::PadLeft(rtl::Trim(Trecho(t, 2, 3)), 2, '0');
    AliquotaICMS = t;
    return TBrioECFClass::AchaICMSAliquota(AliquotaICMS);
}

void TBrioECFQuattro::CarregaFormasPagamento() {
    // The slices of 45 and 105 characters make 150, or 10 records of 15.
    const std::string d = LePaginas({{"295", 72, 116}, {"296", 8, 112}}, ".+T");
    TBrioECFClass::CarregaFormasPagamento();
    for (size_t i = 0; i < 10; ++i) {
        const std::string reg = rtl::TrimRight(Trecho(d, i * 15 + 1, i * 15 + 15));
        if (reg.empty()) continue;
        auto f = std::make_unique<TBrioECFFormaPagamento>();
        // The index comes from the slot, not from the number of entries loaded: if slot 2 is
        // blank, slot 3 is still "03".
        f->Indice = Zeros(static_cast<int64_t>(i + 1), 2);
        f->Descricao = reg;
        // A leading '$' marks the forms that allow a linked coupon; ProgramaFormaPagamento writes
        // the same mark.
        f->PermiteVinculado = reg[0] == '$';
        fpFormasPagamentos->Add(std::move(f));
    }
}

void TBrioECFQuattro::LerTotaisFormaPagamento() {
    TBrioECFFormasPagamento& lista = FormasPagamento();
    const std::string d = LePaginas({{"275", 8, 126}, {"276", 8, 55}}, ".+C");
    // Records have 16 characters, of which the first four are skipped and the other twelve are the
    // amount.
    for (int i = 0; i < lista.Count(); ++i)
        lista[i]->Total = Valor(Trecho(d, static_cast<size_t>(i) * 16 + 5, static_cast<size_t>(i) * 16 + 16));
}

void TBrioECFQuattro::ProgramaFormaPagamento(std::string& Descricao, bool PermiteVinculado, const std::string&) {
    // Descricao is the caller's variable, so the caller also sees the added '$'.
    if (PermiteVinculado) Descricao = "$" + Descricao;
    const std::string desc = Pad(Descricao, 15);
    EnviaComando("37" + desc);
    TBrioECFFormasPagamento& lista = FormasPagamento();
    auto f = std::make_unique<TBrioECFFormaPagamento>();
    f->Indice = Zeros(lista.Count(), 2);
    f->Descricao = desc;
    f->PermiteVinculado = PermiteVinculado;
    lista.Add(std::move(f));
}

void TBrioECFQuattro::CarregaComprovantesNaoFiscais() {
    bool todas = false;
    const std::string d = LePaginas({{"297", 8, 127}, {"298", 8, 127}, {"299", 8, 67}}, ".+T", &todas);
    // All or nothing: with a page missing, the list loaded earlier is kept instead of being
    // replaced by a partial one.
    if (!todas) return;
    TBrioECFClass::CarregaComprovantesNaoFiscais();
    for (size_t i = 0; i < 20; ++i) {
        const std::string reg = rtl::Trim(Trecho(d, i * 15 + 1, i * 15 + 15));
        if (reg.empty() || reg == std::string(15, '-')) continue;
        auto c = std::make_unique<TBrioECFComprovanteNaoFiscal>();
        // Numbering starts at 11, so the twenty slots are "11" to "30".
        c->Indice = Zeros(static_cast<int64_t>(i + 11), 2);
        c->Descricao = reg;
        fpComprovantesNaoFiscais->Add(std::move(c));
    }
}

void TBrioECFQuattro::LerTotaisComprovanteNaoFiscal() {
    TBrioECFComprovantesNaoFiscais& lista = ComprovantesNaoFiscais();
    const std::string d = LePaginas({{"276", 56, 119}, {"277", 8, 119}, {"278", 8, 119}, {"279", 8, 67}}, ".+C");
    for (int i = 0; i < lista.Count(); ++i) {
        // The record is a counter of four digits followed by an amount of twelve; a counter that
        // is not a number is read as 0.
        const std::string reg = Trecho(d, static_cast<size_t>(i) * 16 + 1, static_cast<size_t>(i) * 16 + 16);
        lista[i]->Contador = rtl::StrToIntDef(rtl::Trim(Trecho(reg, 1, 4)), 0);
        lista[i]->Total = Valor(Trecho(reg, 5, 16));
    }
}

void TBrioECFQuattro::ProgramaComprovanteNaoFiscal(std::string& Descricao, const std::string& Tipo,
                                                   const std::string&) {
    std::string tipo = rtl::Trim(Tipo);
    // An empty type means "+".
    if (tipo.empty()) tipo = "+";
    if (tipo != "&" && tipo != "+" && tipo != "-")
        throw EBrioECFErro("Os Tipos válidos para Quattro são:\r\n&  Criaçao de um novo Grupo (Titulo)\r\n"
                           "+  Entrada de Recursos\r\n-  Saida de Recursos");
    // The type is the first of the 15 characters, which leaves 14 for the description.
    EnviaComando("38N" + Pad(tipo + Descricao, 15));
    TBrioECFComprovantesNaoFiscais& lista = ComprovantesNaoFiscais();
    auto c = std::make_unique<TBrioECFComprovanteNaoFiscal>();
    c->Indice = Zeros(lista.Count(), 2);
    c->Descricao = Descricao;
    lista.Add(std::move(c));
}

// ---- Cheques -----------------------------------------------------------------------------------

void TBrioECFQuattro::SetArqFormato_ChequeTXT(const std::string& Value) {
    fsArqFormato_ChequeTXT = Value;
    // Reloads at once, so models from the former file are not used after the change.
    CarregaModelosCheque();
}

rtl::TStringList& TBrioECFQuattro::ModelosCheque() {
    // Loaded on first use, and again whenever the list is found empty.
    if (fsModelosCheque.Count() == 0) CarregaModelosCheque();
    return fsModelosCheque;
}

void TBrioECFQuattro::CarregaModelosCheque() {
    campos::CarregaModelosCheque(fsModelosCheque, fsArqFormato_ChequeTXT, rtl::ApplicationPath() + "Formato_cheque.txt",
                                 ModelosChequePadrao, NumModelosChequePadrao);
}

std::string TBrioECFQuattro::AchaModeloBanco(const std::string& Banco) {
    const std::string* linha = campos::LinhaDoBanco(ModelosCheque(), Banco);
    // The first three characters of a line are the bank's number and are cut off, leaving the
    // layout. An unknown bank gives an empty layout.
    return linha ? linha->substr(3) : std::string();
}

void TBrioECFQuattro::ImprimeCheque(const std::string& Banco, double Valor, const std::string& Favorecido,
                                    const std::string& Cidade, rtl::TDateTime Data, const std::string& Observacao) {
    // Called for its side effect: the models are loaded before the first field is sent to the
    // printer.
    ModelosCheque();
    // The note goes in the printer's code page, 60 characters per line.
    const std::string obs = campos::CortaAnsi(Observacao, 120);
    EnviaComando("5901" + campos::CortaAnsi(Favorecido, 65));
    EnviaComando("5902" + campos::CortaAnsi(Cidade, 30));
    EnviaComando("5903" + rtl::FormatDateTime("ddmmyy", Data));
    EnviaComando("5904" + Montante(Valor, 12));
    // Both note commands are sent for each cheque, even when empty. The size tests are needed
    // because substr throws when it starts beyond the end; 70 characters are split into 60 and 10.
    EnviaComando("5905" + (obs.size() > 0 ? obs.substr(0, 60) : std::string()));
    EnviaComando("5906" + (obs.size() > 60 ? obs.substr(60, 60) : std::string()));
    EnviaComando("5907Real");
    EnviaComando("5908Reais");
    // A bank that is not a number is sent as 001, while the layout is still looked up with the
    // text as given.
    const int banco = rtl::StrToIntDef(rtl::Trim(Banco), 1);
    // Has to come last: it prints with the fields stored by the commands above, and is the one
    // that waits for the printing.
    Aguarda("5909" + Zeros(banco, 3) + "S" + AchaModeloBanco(Banco), 30);
}

void TBrioECFQuattro::CancelaImpressaoCheque() { campos::ErroCancelaCheque(ModeloStr()); }

void RegistraDriverQuattro() {
    // The factory creates a new driver on each call and hands its ownership to the caller through
    // the unique_ptr.
    TBrioECF::RegistraDriver(ecfQuattro, [](TBrioECF* AOwner) -> std::unique_ptr<TBrioECFClass> {
        return std::make_unique<TBrioECFQuattro>(AOwner);
    });
}

}  // namespace ecf
