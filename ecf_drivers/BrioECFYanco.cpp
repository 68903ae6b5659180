/*
 * Drives a serial receipt printer by turning each operation into a short command text and reading
 * values back from fixed positions of the reply. EnviaComando_ECF frames the text with a sequence
 * number, waits for the acknowledgement, reads the reply and checks it. Sale and payment flags,
 * the item counter and the paid total are kept beside the printer's own status; the paid total
 * also goes to an ini file, so it outlives the program. Commands are sent before that state is
 * updated, so an exception leaves the earlier state. Activation must come first, as it checks the
 * port and probes the printer.
 */
#include "ecf_drivers/BrioECFYanco.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>

#include "ecf/BrioECF.h"
#include "ecf/BrioECFErro.h"
#include "ecf/BrioECFTabelas.h"
#include "ecf_drivers/BrioECFYancoProtocolo.h"
#include "platform/device/BrioDevice.h"
#include "platform/ini/IniFiles.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Math.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"

namespace ecf {

using namespace yanco;

namespace {

// Zero or a negative time returns at once.
void Dorme(int ms) {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// The character at a 1-based position; NUL past the end.
char Car(const std::string& s, size_t pos) { return pos >= 1 && pos <= s.size() ? s[pos - 1] : '\0'; }
// Positions start at 1, as in the reply layouts used below, so pos must not be 0. A position past
// the end gives an empty text where substr could throw, and a short tail comes back short.
std::string Trecho(const std::string& s, size_t pos, size_t n) { return pos <= s.size() ? s.substr(pos - 1, n) : ""; }

// Six digits without separators, the form the fiscal memory command takes.
std::string Ddmmyy(rtl::TDateTime d) { return rtl::FormatDateTime("ddmmyy", d); }

// "dd/mm/yy" read with that pattern and the program's date separator; 0 when invalid.
rtl::TDateTime DataCurta(const std::string& texto) {
    rtl::TDateTime d = 0;
    // For "25/12/24" the pieces are "25", "12" and "24"; the characters at positions 3 and 6 are
    // skipped without a check.
    return comando::DataCurta(Trecho(texto, 1, 2), Trecho(texto, 4, 2), Trecho(texto, 7, 2), d) ? d : 0;
}

// Renaming the section or key orphans the saved total, and the constructor would then start from
// 0.
const char* const kSecao = "Variaveis";
const char* const kChave = "TotalPago";

}  // namespace

TBrioECFYanco::TBrioECFYanco(TBrioECFComponenteBase* AOwner) : TBrioECFClass(AOwner) {
    // A driver can be built without a device; Ativar then refuses to run.
    if (fpDevice) {
        fpDevice->SetHandShake(device::TBrioHandShake::hsRTS_CTS);
        fpDevice->SetHardFlow(true);
    }
    fsSEQ = 0;
    fpModeloStr = "Yanco";
    fpRFDID = "YA";
    fsEXEName = rtl::ApplicationExeName();
    fsININame = rtl::ApplicationPath() + "BrioECFYanco.ini";
    ini::TIniFile ini(fsININame);
    // Brings back the total last saved, so a restart in the middle of a payment keeps it. A
    // missing entry counts as 0.
    fsTotalPago = ini.ReadFloat(kSecao, kChave, 0);
}

// Zero is the reset signal, not an amount to add. Values 10.50 and then 5.25 leave 15.75, and a
// following 0 clears it. Rounding at each step keeps binary remainders from building up over many
// payments.
void TBrioECFYanco::AtualizaTotalPago(double Valor) {
    fsTotalPago = Valor != 0 ? rtl::RoundTo(fsTotalPago + Valor, -2) : 0;
    ini::TIniFile ini(fsININame);
    ini.WriteFloat(kSecao, kChave, fsTotalPago);
}

// ---- Activation and transport ---------------------------------------------------------------

void TBrioECFYanco::Ativar() {
    // Checked before the port is touched, with the null test first because the second test uses
    // the pointer.
    if (!fpDevice || !fpDevice->IsSerialPort())
        throw EBrioECFErro("Esse modelo de impressora requer\nPorta Serial:  (COM1, COM2, COM3, ...)");
    // Applied again ahead of the base activation, so this flow control holds whatever was set on
    // the device after construction.
    fpDevice->SetHandShake(device::TBrioHandShake::hsRTS_CTS);
    fpDevice->SetHardFlow(true);
    TBrioECFClass::Ativar();
    fsNumCRZ.clear();  // a reduction made while the program was away moves the counter
    try {
        // A probe: the printer must answer with "BRIO". Four characters cannot be mistaken for an
        // error code, which has two.
        if (EnviaComando("1FBRIO") != "BRIO")
            throw EBrioECFNaoInicializado("Erro inicializando a impressora " + ModeloStr());
    } catch (...) {
        // The base activation has already run, so it is undone before the same exception goes on.
        // This covers communication errors as well as a wrong answer.
        Desativar();
        throw;
    }
}

std::string TBrioECFYanco::EnviaComando_ECF(const std::string& cmd) {
    // Stays "00" when the reply matches the frame and its data is not two characters long.
    std::string erro = "00";
    // Advanced once per command. The frame is built outside the loop, so retries repeat the same
    // sequence number and the reply can still be matched to it.
    fsSEQ = ProximaSequencia(fsSEQ);
    const std::string frame = MontaFrame(fsSEQ, cmd);
    fpComandoEnviado.clear();
    fpRespostaComando.clear();
    device::TBlockSerial& serial = fpDevice->Serial();
    serial.SetDeadlockTimeout(2000);
    // Drops bytes left by an earlier exchange, which would otherwise be taken for the
    // acknowledgement.
    serial.Purge();

    for (;;) {
        if (!TransmitirComando(frame)) continue;
        try {
            // The wait for the acknowledgement is capped at 5 seconds even when TimeOut() is
            // longer.
            const rtl::TDateTime limite = rtl::IncSecond(rtl::Now(), std::min(TimeOut(), 5));
            uint8_t b = 0;
            // A zero byte counts as nothing received. The limit is tested between reads, so a read
            // begun just before it can overrun by up to its own 1500 ms.
            while (b == 0 && rtl::Now() < limite) {
                try {
                    // An exception here leaves b at 0 and the loop tries again; silence becomes an
                    // error once the limit has passed.
                    b = serial.RecvByte(1500);
                } catch (const std::exception&) {
                }
            }
            if (b == 0) throw EBrioECFSemResposta("Impressora " + ModeloStr() + " não responde (ACK = 0)");
            if (b == static_cast<uint8_t>(NAK))
                throw EBrioECFSemResposta("Impressora " + ModeloStr() + " não reconheceu o Comando");
            if (b != static_cast<uint8_t>(DC4))
                throw EBrioECFSemResposta("Erro. Resposta da Impressora " + ModeloStr() + " inválida");
            // DC4 is the one byte that accepts the command and leaves the loop.
            break;
        } catch (const EBrioECFSemResposta& e) {
            // Clears leftovers before a possible retransmission. If the user declines to retry,
            // the exception goes on and fpComandoEnviado stays empty.
            serial.Purge();
            if (!ConfirmaRetentar(std::string(e.what()) +
                                      "\r\n\r\nSe o problema persistir, verifique os cabos, ou\r\n"
                                      "experimente desligar a impressora durante 5 seg,\r\n"
                                      "liga-la novamente, e repetir a operação...",
                                  "LerACK"))
                throw;
        }
    }

    // Recorded after the acknowledgement, so a non-empty value means the printer accepted the
    // frame.
    fpComandoEnviado = frame;
    LeRespostaComando();
    const std::string dados = DadosResposta(fpRespostaComando);
    // The reply must begin with the same five bytes as the frame; a mismatch gives "EE" and takes
    // precedence over any code in the data. Otherwise data of exactly two characters is read as
    // the error code.
    if (fpRespostaComando.substr(0, 5) != frame.substr(0, 5))
        erro = "EE";
    else if (dados.size() == 2)
        erro = dados;
    const std::string texto = MensagemErro(erro);
    TerminaComando(*this, texto, erro == "10");
    return dados;
}

// The content alone decides when the reply is complete; the deadline argument is neither read nor
// moved.
bool TBrioECFYanco::VerificaFimLeitura(std::string& Retorno, rtl::TDateTime&) { return RespostaCompleta(Retorno); }

// Each call is a new exchange. Callers pick characters by 1-based position, such as 3 and 11 for
// the state, 7 for the drawer and 9 for paper.
std::string TBrioECFYanco::Status() { return EnviaComando("25"); }

// Registro(72) sends "34072". The yanco:: qualifier is needed because the parameter has the same
// name as the function.
double TBrioECFYanco::Registro(int Numero) { return ValorRegistro(EnviaComando("34" + yanco::Numero(Numero, 3))); }

// ---- Getters --------------------------------------------------------------------------------

TBrioECFEstado TBrioECFYanco::Estado() {
    // Answers without any traffic while the driver is inactive.
    if (!fpAtivo) {
        fpEstado = estNaoInicializada;
        return fpEstado;
    }
    fpEstado = estDesconhecido;
    const std::string s = Status();
    // A reply too short to have position 3 yields NUL and leaves the state unknown.
    switch (Car(s, 3)) {
    case '3': fpEstado = estRequerX; break;
    case '4': fpEstado = estBloqueada; break;
    case '2': fpEstado = estLivre; break;
    default: break;
    }
    // Later tests override earlier ones. With '2' at both positions the result is estVenda, and
    // the driver's own payment flag then turns it into estPagamento.
    if (Car(s, 11) == '2') fpEstado = estVenda;
    if (Car(s, 11) == '4') fpEstado = estPagamento;
    if (fsEmPagamento) fpEstado = estPagamento;
    return fpEstado;
}

rtl::TDateTime TBrioECFYanco::DataHora() {
    const std::string data = EnviaComando("34071");
    const size_t barra = data.find('/');
    // Finds the date by its first slash and steps back two characters, so leading text is skipped:
    // a slash at index 5 gives a start of 3. With no slash, or one before index 3, reading starts
    // at 0.
    const size_t ini = barra == std::string::npos || barra < 3 ? 0 : barra - 2;
    rtl::TDateTime d = DataCurta(data.substr(std::min(ini, data.size()), 8));
    const std::string hora = EnviaComando("34070");
    const size_t p = hora.find(':');
    const int h = rtl::StrToIntDef(rtl::Trim(hora.substr(0, p == std::string::npos ? 0 : p)), 0);
    // Just two characters are taken after the colon, so a trailing letter does no harm: "14:35V"
    // gives 14 and 35.
    const int m = p == std::string::npos ? 0 : rtl::StrToIntDef(hora.substr(p + 1, 2), 0);
    rtl::TDateTime t = 0;
    // An invalid time leaves the date at midnight; an invalid date leaves the time alone on day 0.
    if (rtl::TryEncodeTime(h, m, 0, 0, t)) d += t;
    return d;
}

rtl::TDateTime TBrioECFYanco::DataMovimento() {
    const std::string s = Status();
    rtl::TDateTime d = 0;
    // Here the day, month and year are packed side by side in the status reply, without
    // separators.
    return comando::DataCurta(Trecho(s, 45, 2), Trecho(s, 47, 2), Trecho(s, 49, 2), d) ? d : 0;
}

bool TBrioECFYanco::HorarioVerao() {
    const std::string h = EnviaComando("34070");
    // The time register marks summer time with a final 'V'. The empty test must come first, since
    // back() on an empty string is undefined.
    return !h.empty() && h.back() == 'V';
}

std::string TBrioECFYanco::NumCupom() { return EnviaComando("34077"); }

std::string TBrioECFYanco::NumECF() {
    // Asked once and then kept; an empty answer is not kept, so the next call asks again.
    if (fsNumECF.empty()) fsNumECF = EnviaComando("34076");
    return fsNumECF;
}

std::string TBrioECFYanco::NumSerie() { return rtl::Trim(Trecho(EnviaComando("2D0"), 8, 10)); }

std::string TBrioECFYanco::NumVersao() {
    if (fsNumVersao.empty()) fsNumVersao = Trecho(EnviaComando("2D0"), 18, 2);
    return fsNumVersao;
}

std::string TBrioECFYanco::NumCRO() {
    if (fsNumCRO.empty()) fsNumCRO = Trecho(EnviaComando("2E"), 750, 4);
    return fsNumCRO;
}

std::string TBrioECFYanco::NumCRZ() {
    // Unlike the other kept numbers, this one is dropped by Ativar and ReducaoZ, because a
    // reduction changes it.
    if (fsNumCRZ.empty()) fsNumCRZ = Trecho(EnviaComando("2E"), 755, 4);
    return fsNumCRZ;
}

// Drops the first two characters of the trimmed reply; the large count simply means up to the end.
std::string TBrioECFYanco::CNPJ() { return rtl::Trim(rtl::Copy(rtl::Trim(EnviaComando("34073")), 3, 1 << 20)); }
std::string TBrioECFYanco::IE() { return rtl::Trim(rtl::Copy(rtl::Trim(EnviaComando("34074")), 3, 1 << 20)); }

double TBrioECFYanco::Subtotal() { return Registro(72); }
double TBrioECFYanco::GrandeTotal() { return Registro(1); }
double TBrioECFYanco::VendaBruta() { return Registro(3); }
double TBrioECFYanco::TotalSubstituicaoTributaria() { return Registro(67); }
double TBrioECFYanco::TotalIsencao() { return Registro(68); }
double TBrioECFYanco::TotalNaoTributado() { return Registro(69); }
// Two registers mean two exchanges; the sum is rounded back to cents.
double TBrioECFYanco::TotalAcrescimos() { return rtl::RoundTo(Registro(4) + Registro(5), -2); }
double TBrioECFYanco::TotalDescontos() { return rtl::RoundTo(Registro(6) + Registro(7), -2); }
double TBrioECFYanco::TotalCancelamentos() {
    const std::string r = EnviaComando("34008");
    // The first three characters of this reply are not part of the amount, so Registro cannot be
    // used. A shorter reply is parsed as empty text.
    return ValorRegistro(r.size() > 3 ? r.substr(3) : std::string());
}

// The drawer is open on '0', whereas low paper is flagged by '1'. A short reply gives false for
// both.
bool TBrioECFYanco::GavetaAberta() { return Car(Status(), 7) == '0'; }
bool TBrioECFYanco::PoucoPapel() { return Car(Status(), 9) == '1'; }

// ---- Tables ---------------------------------------------------------------------------------

void TBrioECFYanco::CarregaAliquotas() {
    TBrioECFClass::CarregaAliquotas();
    const std::string t = EnviaComando("2E");
    for (size_t i = 1; i <= 13; ++i) {
        // Slots are five characters apart: slot 1 starts at position 2, slot 2 at 7 and slot 13 at
        // 62. "1800" is hundredths of a percent and gives 18.00.
        const double aliq = rtl::RoundTo(rtl::StrToIntDef(Trecho(t, 5 * i - 3, 4), 0) / 100.0, -2);
        if (aliq <= 0) continue;
        auto a = std::make_unique<TBrioECFAliquota>();
        // The index comes from the slot, not from the list position, so skipped empty slots do not
        // shift later rates.
        a->Indice = Numero(static_cast<int64_t>(i), 2);
        a->Aliquota = aliq;
        fpAliquotas->Add(std::move(a));
    }
}

TBrioECFAliquota* TBrioECFYanco::AchaICMSAliquota(std::string& AliquotaICMS) {
    const std::string t = rtl::UpperCase(rtl::Trim(AliquotaICMS));
    if (!t.empty() && (t[0] == 'F' || t[0] == 'I' || t[0] == 'N')) {
        AliquotaICMS = t[0] == 'F' ? "14" : t[0] == 'I' ? "15" : "16";
        return nullptr;
    }
    if (t.size() > 1 && t[0] == 'T' && std::isdigit(static_cast<unsigned char>(t[1]))) {
        // "T1" becomes "01" and "T07" becomes "07", again with null as the result because the
        // index is already known.
        std::string d = t.substr(1, 2);
        if (d.size() < 2) d = "0" + d;
        AliquotaICMS = d;
        return nullptr;
    }
    return TBrioECFClass::AchaICMSAliquota(AliquotaICMS);
}

void TBrioECFYanco::LerTotaisAliquota() {
    TBrioECFAliquotas& lista = Aliquotas();
    // Each slot has its register (053 + slot), so a rate after an empty slot reads its own total.
    for (int i = 0; i < lista.Count(); ++i) lista[i]->Total = Registro(53 + rtl::StrToIntDef(lista[i]->Indice, i + 1));
}

void TBrioECFYanco::CarregaFormasPagamento() {
    // The table is read before the base method runs, so a failed command stops the reload before
    // it starts.
    const std::string t = EnviaComando("2E");
    TBrioECFClass::CarregaFormasPagamento();
    for (size_t i = 1; i <= 30; ++i) {
        // Names are 15 characters each: the first starts at position 98, the second at 113 and the
        // thirtieth at 533.
        const std::string nome = rtl::Trim(Trecho(t, 98 + 15 * (i - 1), 15));
        if (nome.empty() || nome == "---") continue;
        auto f = std::make_unique<TBrioECFFormaPagamento>();
        // Keeps the slot number even when unused slots before it were skipped.
        f->Indice = Numero(static_cast<int64_t>(i), 2);
        f->Descricao = rtl::IsValidUtf8(nome) ? nome : rtl::AnsiToUtf8(nome);
        fpFormasPagamentos->Add(std::move(f));
    }
}

// ---- Fiscal coupon --------------------------------------------------------------------------

void TBrioECFYanco::AbreCupom() {
    // The second argument is a longer wait in seconds, as printing takes time.
    EnviaComando("130", 40);
    fsNumItem = 1;
    fsEmVenda = true;
}

void TBrioECFYanco::VendeItem(const std::string& Codigo, const std::string& Descricao, const std::string& AliquotaECF,
                              double Qtd, double ValorUnitario, double ValorDescontoAcrescimo, const std::string&,
                              const std::string& TipoDescontoAcrescimo, const std::string& DescontoAcrescimo, int) {
    // The quantity travels in thousandths in seven digits: 9999 gives 9999000, while 10000 would
    // need eight.
    if (Qtd > 9999) throw EBrioECFCMDInvalido("Quantidade deve ser inferior a 9999.");
    if (!fsEmVenda) fsNumItem = 1;
    // Three digits of item number, a space and up to 26 characters of description fill the
    // 30-character field.
    const std::string desc = Texto(Numero(fsNumItem, 3) + " " + rtl::Copy(Descricao, 1, 26), 30);
    // Price, quantity and total all go in thousandths. A price of 2.50 and quantity 3 give
    // "000002500", "0003000" and "000000007500".
    EnviaComando("14" + Texto(Codigo, 13) + desc + Numero(rtl::Round(ValorUnitario * 1000), 9) +
                     Numero(rtl::Round(Qtd * 1000), 7) + Numero(rtl::Round(ValorUnitario * Qtd * 1000), 12) +
                     Texto(AliquotaECF, 2) + "0",
                 12);
    // Counted after the command, so a refused item does not use up a number.
    ++fsNumItem;
    fsEmVenda = true;

    if (ValorDescontoAcrescimo > 0) {
        // Anything other than "A" is treated as a discount.
        const bool desconto = DescontoAcrescimo != "A";
        // The adjustment is a second command after the item. A percentage fills the four-digit
        // field in hundredths, so 10% is "1000"; an amount fills the twelve-digit field, so 1.50
        // is "000000001500". The last digit combines kind and direction: 0 and 1 are discounts, 2
        // and 3 surcharges, and the odd ones are percentages.
        if (TipoDescontoAcrescimo == "%")
            EnviaComando("18" + std::string(12, '0') + Numero(rtl::Round(ValorDescontoAcrescimo * 100), 4) +
                         (desconto ? "1" : "3"));
        else
            EnviaComando("18" + Numero(rtl::Round(ValorDescontoAcrescimo * 1000), 12) + "0000" +
                         (desconto ? "0" : "2"));
    }
}

void TBrioECFYanco::SubtotalizaCupom(double DescontoAcrescimo, const std::string&) {
    // Once payment has begun, a repeated call returns without sending anything, and its adjustment
    // is ignored.
    if (fsEmPagamento) return;
    // The amount goes unsigned and the last digit carries the direction: -5.00 sends
    // "0000000005000", then "0000" and "0".
    if (DescontoAcrescimo != 0)
        EnviaComando("1B" + Numero(rtl::Round(std::fabs(DescontoAcrescimo) * 1000), 13) + "0000" +
                     (DescontoAcrescimo < 0 ? "0" : "2"));
    fsEmPagamento = true;
    // A new payment phase starts from a paid total of zero.
    AtualizaTotalPago(0);
}

void TBrioECFYanco::EfetuaPagamento(const std::string& CodFormaPagto, double Valor, const std::string&, bool, int) {
    // The form code is inserted as given, so the caller must supply it in the width the command
    // expects. A value of 25.00 becomes "0000000025000".
    EnviaComando("15" + CodFormaPagto + Numero(rtl::Round(Valor * 1000), 13), 10);
    AtualizaTotalPago(Valor);
    fsEmPagamento = true;
}

void TBrioECFYanco::FechaCupom(const std::string& Observacao, int) {
    std::string msg;
    // Line breaks are removed, not replaced by spaces, before the message goes into its
    // 168-character field.
    for (char c : Observacao)
        if (c != '\n' && c != '\r') msg += c;
    EnviaComando("1600" + Texto(msg, 168), 40);
    fsEmVenda = false;
    fsEmPagamento = false;
    AtualizaTotalPago(0);
    fpDevice->Serial().Purge();
}

void TBrioECFYanco::CancelaCupom(int) {
    // The status is read before cancelling, because the state at that moment decides which command
    // applies.
    EnviaComando(Car(Status(), 11) == '1' ? "1E" : "1D", 40);
    fsEmVenda = Estado() == estVenda;
    // The payment phase stays only while the printer still holds a subtotal.
    fsEmPagamento = Subtotal() > 0;
    // While a subtotal remains, the payments already counted are kept.
    if (!fsEmPagamento) AtualizaTotalPago(0);
}

void TBrioECFYanco::CancelaItemVendido(int NumItem) { EnviaComando("35" + Numero(NumItem, 3) + std::string(20, ' ')); }

void TBrioECFYanco::AbreGaveta() {
    EnviaComando("26");
    // Holds the caller for 100 ms after the drawer command.
    Dorme(100);
}

// ---- Reports and linked receipt -------------------------------------------------------------

void TBrioECFYanco::AbreRelatorioGerencial(int) {
    // Position 3 equal to '3' is what Estado reports as estRequerX. The report then opens through
    // the "24" command, with the operator field of 13 characters left blank.
    EnviaComando(Car(Status(), 3) == '3' ? "240" + std::string(13, ' ') : std::string("120"), 40);
}

void TBrioECFYanco::LinhaRelatorioGerencial(const std::string& Linha, int) { EnviaComando("2A0" + Texto(Linha, 46)); }
void TBrioECFYanco::LinhaCupomVinculado(const std::string& Linha) { EnviaComando("2B0" + Texto(Linha, 46)); }

void TBrioECFYanco::AbreCupomVinculado(const std::string&, const std::string& CodFormaPagto, const std::string&,
                                       double) {
    // An unknown payment form is refused before anything is sent to the printer. The receipt
    // number and the value play no part.
    if (!AchaFPGIndice(CodFormaPagto))
        throw EBrioECFErro("Forma de Pagamento: " + CodFormaPagto + " não foi cadastrada.");
    EnviaComando("132", 40);
}

void TBrioECFYanco::FechaRelatorio() {
    // Position 11 equal to '2' is the sale state, so the document is closed with the coupon
    // closing command and a blank message.
    if (Car(Status(), 11) == '2')
        EnviaComando("1600" + std::string(168, ' '), 40);
    else
        EnviaComando("2C", 40);
}

void TBrioECFYanco::IdentificaOperador(const std::string& Nome) { EnviaComando("11" + Texto(Nome, 13)); }

// ---- Readings -------------------------------------------------------------------------------

void TBrioECFYanco::LeituraX() {
    // The same test as for the management report, but this form carries the operator's name.
    EnviaComando(Car(Status(), 3) == '3' ? "241" + Texto(fsOperador, 13) : std::string("121"), 40);
}

void TBrioECFYanco::ReducaoZ(rtl::TDateTime) {
    // The date argument is not used. The stored counter is cleared once the command has succeeded.
    EnviaComando("221" + Texto(fsOperador, 13), 40);
    fsNumCRZ.clear();  // the reduction moved the counter
}

// Toggles the setting: it reads the current one and sends the opposite.
void TBrioECFYanco::MudaHorarioVerao() { EnviaComando(HorarioVerao() ? "080" : "081"); }

void TBrioECFYanco::MudaHorarioVerao(bool EHorarioVerao) {
    // Toggling only on a difference makes repeated calls with the same value harmless.
    if (EHorarioVerao != HorarioVerao()) MudaHorarioVerao();
}

void TBrioECFYanco::LeituraMemoriaFiscal(int ReducaoInicial, int ReducaoFinal, bool) {
    // The twelve zeros fill the two date fields and the final "1" selects the range by reduction.
    // The wait grows with the range: 100 to 130 allows 40 seconds.
    EnviaComando("28000000000000" + Numero(ReducaoInicial, 4) + Numero(ReducaoFinal, 4) + "1",
                 ReducaoFinal - ReducaoInicial + 10);
}

void TBrioECFYanco::LeituraMemoriaFiscal(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal, bool) {
    // The reverse layout: dates filled, reduction numbers zeroed and a final "0". January 1 to 31
    // allows 40 seconds.
    EnviaComando("28" + Ddmmyy(DataInicial) + Ddmmyy(DataFinal) + "00000000" + "0",
                 rtl::DaysBetween(DataInicial, DataFinal) + 10);
}

void TBrioECFYanco::LeituraMemoriaFiscalSerial(int ReducaoInicial, int ReducaoFinal, rtl::TStringList& Linhas, bool) {
    // Cleared first, so a failed command leaves an empty list rather than old lines.
    Linhas.Clear();
    // Adds one second of waiting for every five reductions in the range.
    Linhas.SetText(EnviaComando("2F", TimeOut() + (ReducaoFinal - ReducaoInicial) / 5));
}

void RegistraDriverYanco() {
    // Registers a factory rather than an instance: each call builds a new driver, and the
    // unique_ptr hands its ownership to the caller.
    TBrioECF::RegistraDriver(ecfYanco, [](TBrioECF* AOwner) -> std::unique_ptr<TBrioECFClass> {
        return std::make_unique<TBrioECFYanco>(AOwner);
    });
}

}  // namespace ecf
