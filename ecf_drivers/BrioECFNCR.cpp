/*
 * Drives a fiscal printer on a serial line by numbered commands with text parameters, whose
 * replies are read as numbered fields. Comando fills the shared fsNCRComando; EnviaComando_ECF
 * sends its packet, waits for the acknowledgement, polls for the reply and leaves it in
 * fsNCRResposta. The next command overwrites that reply, so its fields must be taken first. Ativar
 * synchronises the line before anything else is asked. Non-fiscal receipts and reports close
 * through the same code as the fiscal coupon, and tables of rates, payment forms and receipts are
 * read entry by entry.
 */
#include "ecf_drivers/BrioECFNCR.h"

#include <cctype>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "ecf/BrioECF.h"
#include "ecf/BrioECFErro.h"
#include "ecf/BrioECFTabelas.h"
#include "platform/device/BrioDevice.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/Math.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"

namespace ecf {

using namespace ncr;

namespace {

void Dorme(int ms) {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Up to n characters from De (0-based); empty past the end.
std::string Parte(const std::string& s, size_t De, size_t n = std::string::npos) {
    // substr throws when the start lies beyond the end, so the test is what lets a short text be
    // cut at a far offset, as FechaCupom does with the address.
    return De < s.size() ? s.substr(De, n) : std::string();
}

const char* const Conselho =
    "\r\n\r\nSe o problema persistir, verifique os cabos, ou\r\n"
    "experimente desligar a impressora durante 5 seg,\r\n"
    "liga-la novamente, e repetir a operação...";

// Wraps the text to the column width, then splits it at line feeds. Empty lines in the middle are
// kept but a final line feed adds none: "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string> Linhas(const std::string& Texto, int Colunas) {
    std::vector<std::string> r;
    const std::string t = TBrioECF::AjustaLinhas(Texto, Colunas, 0);
    size_t i = 0;
    while (i < t.size()) {
        const size_t f = t.find('\n', i);
        if (f == std::string::npos) {
            r.push_back(t.substr(i));
            break;
        }
        r.push_back(t.substr(i, f - i));
        i = f + 1;
    }
    return r;
}

// "ddmmyy" as a date (the platform's conversion error when it is not one).
rtl::TDateTime Data(const std::string& ddmmyy) {
    // Two-digit years are placed in 2000-2099: "311224" is 31 December 2024.
    return rtl::EncodeDate(2000 + rtl::StrToInt(Parte(ddmmyy, 4, 2)), rtl::StrToInt(Parte(ddmmyy, 2, 2)),
                           rtl::StrToInt(Parte(ddmmyy, 0, 2)));
}

// Money fields arrive as whole cents, so "1234" is 12.34; a blank or non-numeric field counts as
// 0.
double Centavos(const std::string& Campo) { return rtl::RoundTo(rtl::StrToFloatDef(rtl::Trim(Campo), 0) / 100.0, -2); }

}  // namespace

TBrioECFNCR::TBrioECFNCR(TBrioECFComponenteBase* AOwner)
    : TBrioECFClass(AOwner),
      fsNCRComando(std::make_unique<TBrioECFNCRComando>()),
      fsNCRResposta(std::make_unique<TBrioECFNCRResposta>()) {
    // Without a device the line settings are skipped and construction still succeeds; Ativar is
    // where the missing device is refused.
    if (fpDevice) {
        fpDevice->SetBaud(115200);
        fpDevice->SetParity(device::TBrioSerialParity::pNone);
        fpDevice->SetStop(device::TBrioSerialStop::s1);
        fpDevice->SetData(8);
        fpDevice->SetHandShake(device::TBrioHandShake::hsNenhum);
    }
    fpPaginaDeCodigo = 1252;
    fpDecimaisQtd = 3;
    fpDecimaisPreco = 2;
    fpModeloStr = "NCR 7167/7197";
    fpMFD = true;
    fpTermica = true;
    fpIdentificaConsumidorRodape = true;
}

TBrioECFNCR::~TBrioECFNCR() = default;

// ---- Protocol -------------------------------------------------------------------------------

void TBrioECFNCR::Sincroniza() {
    auto& serial = fpDevice->Serial();
    serial.SetDeadlockTimeout(2000);
    // The inner loop repeats by itself while the printer answers DC1; the outer one starts again
    // after a failure that ConfirmaRetentar agrees to retry. When it declines, the exception
    // leaves the method.
    for (;;) {
        try {
            for (;;) {
                serial.Purge();
                serial.SendByte(static_cast<uint8_t>(SYN));
                const uint8_t b = serial.RecvByte(200);
                if (b == static_cast<uint8_t>(SYN)) {
                    // The byte after SYN becomes the command's sequence number, which
                    // EnviaComando_ECF compares with the one in the reply. If it does not arrive,
                    // the number stays as it was and the synchronisation still counts as done.
                    try {
                        fsNCRComando->SetSeq(serial.RecvByte(200));
                    } catch (const device::EBrioDeviceErro&) {
                    }
                    return;
                }
                if (b == static_cast<uint8_t>(DC1)) {
                    Dorme(1000);
                    continue;
                }
                throw EBrioECFSemResposta("Impressora " + ModeloStr() + " não responde ");
            }
        } catch (const EBrioECFSemResposta& e) {
            serial.Purge();
            if (!ConfirmaRetentar(e.what() + std::string(Conselho), "Sincronismo")) throw;
        }
    }
}

// The text argument is ignored: the packet comes from fsNCRComando, which Comando must have
// filled. The first loop delivers the packet until ACK and can offer a retry. The second asks for
// the reply and collects a failure in erro, which is thrown once the loop ends.
std::string TBrioECFNCR::EnviaComando_ECF(const std::string&) {
    // Built once, outside the loop, so every retransmission carries the same bytes.
    const std::string pacote = fsNCRComando->PacoteEnvio();
    fpComandoEnviado.clear();
    fpRespostaComando.clear();
    // Emptied before sending, so a command that gets no reply cannot leave the previous command's
    // fields to be read as its own.
    fsNCRResposta->SetResposta({});

    // The destructor puts the old timeout back on every way out, exceptions included. The timeout
    // is only ever raised for a command, when it asks for more than the current value.
    struct RestauraTimeOut {
        TBrioECFNCR& d;
        int v;
        ~RestauraTimeOut() { d.SetTimeOut(v); }
    } restaura{*this, TimeOut()};
    if (fsNCRComando->TimeOut() > TimeOut()) SetTimeOut(fsNCRComando->TimeOut());

    auto& serial = fpDevice->Serial();
    serial.SetDTR(false);
    serial.SetRTS(false);
    serial.SetDeadlockTimeout(2000);

    for (bool ack = false; !ack;) {
        try {
            serial.Purge();
            // A false result goes round the loop again, purging and sending the same packet
            // without asking the user.
            if (!TransmitirComando(pacote)) continue;
            uint8_t b = 0;
            try {
                b = serial.RecvByte(2000);
            } catch (const device::EBrioDeviceErro&) {
                // Turns a device error into the zero-byte case, so a silent printer reaches the
                // retry prompt instead of leaving the method as a device exception.
                b = 0;
            }
            switch (b) {
                case 0:
                    throw EBrioECFSemResposta("Impressora " + ModeloStr() + " não responde (ACK = 0)");
                case static_cast<uint8_t>(NAK):
                    throw EBrioECFSemResposta("Impressora " + ModeloStr() + " não reconheceu o Comando\r\n (NAK)");
                case static_cast<uint8_t>(DC1):
                    // This break leaves only the switch; ack is still false, so the packet is sent
                    // again after the pause.
                    Dorme(1000);
                    break;
                case static_cast<uint8_t>(ACK):
                    ack = true;
                    break;
                default:
                    throw EBrioECFSemResposta("Erro. Resposta da Impressora " + ModeloStr() + " inválida\r\n (ACK = " +
                                              std::to_string(b) + ")");
            }
        } catch (const EBrioECFSemResposta& e) {
            serial.Purge();
            if (!ConfirmaRetentar(e.what() + std::string(Conselho), "LerACK")) throw;
        }
    }

    // Set only after ACK, so it stays empty when the packet was never acknowledged.
    fpComandoEnviado = pacote;
    Dorme(100);

    std::string erro;
    for (bool fim = false; !fim;) {
        // Each turn needs a new ENQ, also after DC1. Both calls stand outside the try, so their
        // exceptions go straight to the caller without the text added below.
        serial.SendByte(static_cast<uint8_t>(ENQ));
        LeRespostaComando();
        try {
            // An empty reply is treated like a zero first byte, which also avoids indexing an
            // empty string.
            const uint8_t b = fpRespostaComando.empty() ? 0 : static_cast<uint8_t>(fpRespostaComando[0]);
            if (b == 0) throw EBrioECFSemResposta("Impressora " + ModeloStr() + " não responde (SOH = 0)");
            if (b == static_cast<uint8_t>(NAK))
                throw EBrioECFSemResposta("Impressora " + ModeloStr() + " não reconheceu o Comando\r\n (NAK)");
            if (b == static_cast<uint8_t>(DC1)) {
                Dorme(1000);
                continue;
            }
            // A refusal carries two bytes, printed as three digits each: 12 and 15 give "012/015".
            // DinheiroEmRepouso and FechaRelatorio search the message for exactly that text, so
            // its format must not change alone.
            if (b == static_cast<uint8_t>(CAN)) {
                fsNCRResposta->SetResposta(fpRespostaComando);
                const std::string& ret = fsNCRResposta->Retorno();
                const int classe = ret.size() > 0 ? static_cast<uint8_t>(ret[0]) : 0;
                const int codigo = ret.size() > 1 ? static_cast<uint8_t>(ret[1]) : 0;
                erro = "Erro: " + rtl::IntToStrZero(classe, 3) + "/" + rtl::IntToStrZero(codigo, 3) + " - " +
                       fsNCRResposta->DescRetorno();
                fim = true;
            } else if (b != static_cast<uint8_t>(SOH)) {
                throw EBrioECFSemResposta("Erro. Resposta da Impressora " + ModeloStr() + " inválida\r\n (SOH = " +
                                          std::to_string(b) + ")");
            } else {
                fsNCRResposta->SetResposta(fpRespostaComando);
                // A different number means the reply does not belong to this command. The
                // exception is caught just below and becomes part of the final error text.
                if (fsNCRResposta->Seq() != fsNCRComando->Seq())
                    throw EBrioECFErro("Sequencia de Resposta diferente da enviada");
                fim = true;
            }
        } catch (const rtl::Exception& e) {
            // Any failure in this phase ends the loop: the printer has already acknowledged the
            // command, so it is not sent a second time from here.
            erro = e.Message();
            fim = true;
        } catch (const std::exception& e) {
            erro = e.what();
            fim = true;
        }
    }

    // Every error collected above leaves as the same exception type, so callers can tell a refusal
    // from silence only by the message.
    if (!erro.empty()) throw EBrioECFSemResposta("Erro retornado pela Impressora: " + ModeloStr() + "\n\n" + erro);
    Dorme(fsIntervaloAposComando);
    return fpRespostaComando;
}

// The end of a reply is decided from the bytes received so far; the time argument is left
// untouched.
bool TBrioECFNCR::VerificaFimLeitura(std::string& Retorno, rtl::TDateTime&) { return RespostaCompleta(Retorno); }

// The one command object is reused, so SetComando opens each command and the parameters are then
// added in the order given. EnviaComando receives an empty text because EnviaComando_ECF takes the
// packet from that object.
void TBrioECFNCR::Comando(const std::string& Cmd, std::initializer_list<std::string> Params, int TimeOut) {
    fsNCRComando->SetComando(Cmd);
    for (const auto& p : Params) fsNCRComando->AddParam(p);
    fsNCRComando->SetTimeOut(TimeOut);
    EnviaComando({});
}

// Returns one field of the reply; the others can still be read from fsNCRResposta until the next
// command.
std::string TBrioECFNCR::Campo(const std::string& Cmd, std::initializer_list<std::string> Params, size_t N) {
    Comando(Cmd, Params);
    return fsNCRResposta->Param(N);
}

double TBrioECFNCR::Dinheiro(const std::string& Cmd, const std::string& Param) {
    return Centavos(Campo(Cmd, {Param}, 1));
}

// Treats the refusal "012/015" as an amount of 0, which lets Subtotal and TotalPago be asked when
// the printer has none to give. Other errors pass through unchanged.
double TBrioECFNCR::DinheiroEmRepouso(const std::string& Cmd, const std::string& Param) {
    try {
        return Dinheiro(Cmd, Param);
    } catch (const std::exception& e) {
        if (std::string(e.what()).find("012/015") != std::string::npos) return 0;
        throw;
    }
}

// ---- Activation -----------------------------------------------------------------------------

void TBrioECFNCR::Ativar() {
    // Tested before the base class activates, so a wrong port is refused with its own message
    // rather than the general one below.
    if (!fpDevice || !fpDevice->IsSerialPort())
        throw EBrioECFErro("A impressora: " + ModeloStr() + " requer\r\nPorta Serial:  (COM1, COM2, COM3, ...)");
    TBrioECFClass::Ativar();
    // An empty string means "not read yet" to the getters, so clearing these makes them ask the
    // printer again after each activation.
    fsNumLoja.clear();
    fsCNPJ.clear();
    fsIE.clear();
    fsHorarioVerao.clear();
    fsImprimeCheque = false;
    fsLeituraCMC7 = false;
    // Whatever fails in here, the "63" check included, the driver is deactivated and the caller
    // sees only the general initialisation error.
    try {
        Sincroniza();
        if (Campo("63", {}, 1) != "0") throw EBrioECFErro("Impressora em intervenção técnica");
        Comando("187");
        // Falls back to 48 columns when the field is not a number. The width later wraps report
        // lines, and the two flags decide whether ImprimeCheque and LeituraCMC7 do anything.
        fpColunas = rtl::StrToIntDef(rtl::Trim(fsNCRResposta->Param(12)), 48);
        fsImprimeCheque = fsNCRResposta->Param(3) == "1";
        fsLeituraCMC7 = fsNCRResposta->Param(6) == "1";
    } catch (const std::exception&) {
        Desativar();
        throw EBrioECFNaoInicializado("Erro inicializando a impressora " + ModeloStr());
    }
}

// ---- Readings -------------------------------------------------------------------------------

rtl::TDateTime TBrioECFNCR::DataHora() {
    // One reply gives date, time and the daylight-saving flag; the flag is stored because
    // HorarioVerao depends on it. The date counts whole days and the time is a fraction added to
    // it: "143005" adds 14:30:05. Non-numeric fields raise a conversion error.
    Comando("12");
    const std::string d = fsNCRResposta->Param(1);
    const std::string h = fsNCRResposta->Param(2);
    fsHorarioVerao = fsNCRResposta->Param(3);
    const rtl::TDateTime data = Data(d);
    return data + rtl::EncodeTime(rtl::StrToInt(Parte(h, 0, 2)), rtl::StrToInt(Parte(h, 2, 2)),
                                  rtl::StrToInt(Parte(h, 4, 2)), 0);
}

std::string TBrioECFNCR::NumCupom() { return Campo("220", {"02"}, 1); }
std::string TBrioECFNCR::NumCRO() { return Campo("220", {"01"}, 1); }
std::string TBrioECFNCR::NumCRZ() { return Campo("220", {"03"}, 1); }
std::string TBrioECFNCR::NumCCF() { return Campo("220", {"05"}, 1); }
std::string TBrioECFNCR::NumCOOInicial() { return Campo("221", {"02"}, 1); }
std::string TBrioECFNCR::NumECF() { return Campo("7", {}, 1); }
std::string TBrioECFNCR::NumSerie() { return Campo("1", {}, 1); }

// One command fills all three fields, so after any of NumLoja, CNPJ or IE has asked, the others
// normally answer from memory. A field that came back empty is asked for again on its next use.
void TBrioECFNCR::LeIdentificacao() {
    Comando("3", {"0"});
    fsNumLoja = fsNCRResposta->Param(1);
    fsCNPJ = fsNCRResposta->Param(2);
    fsIE = fsNCRResposta->Param(3);
}

std::string TBrioECFNCR::NumLoja() {
    if (fsNumLoja.empty()) LeIdentificacao();
    return fsNumLoja;
}

std::string TBrioECFNCR::CNPJ() {
    if (fsCNPJ.empty()) LeIdentificacao();
    return fsCNPJ;
}

std::string TBrioECFNCR::IE() {
    if (fsIE.empty()) LeIdentificacao();
    return fsIE;
}

std::string TBrioECFNCR::NumVersao() {
    // The three fields are joined by dots: 1, 2 and 3 give "1.2.3".
    Comando("189", {"0"});
    return fsNCRResposta->Param(1) + "." + fsNCRResposta->Param(2) + "." + fsNCRResposta->Param(3);
}

double TBrioECFNCR::Subtotal() { return DinheiroEmRepouso("70", "95"); }
double TBrioECFNCR::TotalPago() { return DinheiroEmRepouso("70", "98"); }
double TBrioECFNCR::GrandeTotal() { return Dinheiro("69", "10"); }
double TBrioECFNCR::TotalIsencao() { return Dinheiro("69", "01"); }
double TBrioECFNCR::TotalSubstituicaoTributaria() { return Dinheiro("69", "02"); }
double TBrioECFNCR::TotalNaoTributado() { return Dinheiro("69", "03"); }
double TBrioECFNCR::TotalDescontos() { return Dinheiro("69", "07"); }
double TBrioECFNCR::TotalAcrescimos() { return Dinheiro("69", "08"); }
double TBrioECFNCR::TotalCancelamentos() { return Dinheiro("69", "09"); }

// The day's sales are the distance between two accumulated totals: 1500.00 and 1200.00 give
// 300.00. The absolute value makes their order irrelevant, and rounding removes the binary residue
// of the subtraction.
double TBrioECFNCR::VendaBruta() {
    const double v = Dinheiro("71", "10");
    return rtl::RoundTo(std::fabs(GrandeTotal() - v), -2);
}

// "000000" stands for no date and becomes 0; passed to Data it would ask for day 0 of month 0 and
// raise an error.
rtl::TDateTime TBrioECFNCR::DataMovimento() {
    const std::string d = Campo("65", {}, 2);
    return d == "000000" ? 0 : Data(d);
}

bool TBrioECFNCR::GavetaAberta() { return Campo("67", {}, 1) == "1"; }
bool TBrioECFNCR::PoucoPapel() { return Campo("66", {}, 1) == "1"; }
bool TBrioECFNCR::ChequePronto() { return Campo("66", {}, 3) == "1"; }

bool TBrioECFNCR::HorarioVerao() {
    // DataHora is called only for its side effect of filling the flag.
    if (fsHorarioVerao.empty()) DataHora();
    return fsHorarioVerao == "1";
}

// Asks the printer in steps and stops at the first answer that settles the state. An inactive
// driver is answered without any traffic.
TBrioECFEstado TBrioECFNCR::Estado() {
    if (!fpAtivo) return fpEstado = estNaoInicializada;
    // Set before the first command, so a communication error or an unlisted combination leaves
    // "unknown" and not the previous state.
    fpEstado = estDesconhecido;
    Comando("65");
    const std::string f1 = fsNCRResposta->Param(1);
    const std::string f2 = fsNCRResposta->Param(2);
    if (f1 == "9") return fpEstado = estRequerZ;
    if (f1 == "1" && f2 == "000000") {
        const std::string z = Campo("60", {}, 2);
        rtl::TDateTime limite = 0;
        // The limit is 02:00 on the day after the date in z: "100524" gives 11 May 2024 at 02:00.
        // A printer clock beyond it means a Leitura X is required, otherwise the state is blocked.
        // With "000000" the limit stays 0, so any present-day clock is beyond it.
        if (z != "000000") limite = Data(z) + 1 + rtl::EncodeTime(2, 0, 0, 0);
        fpEstado = DataHora() > limite ? estRequerX : estBloqueada;
        return fpEstado;
    }
    Comando("64");
    const std::string doc = fsNCRResposta->Param(1);
    const std::string fase = fsNCRResposta->Param(2);
    // The order decides: "15" is free whatever the phase, and the phase is tested before the
    // document, so document "04" at phase "04" or later is payment and not sale. The text
    // comparison works as a numeric one while the field has two digits.
    if (doc == "15")
        fpEstado = estLivre;
    else if (fase >= "04")
        fpEstado = estPagamento;
    else if (doc == "04")
        fpEstado = estVenda;
    else if (doc == "14")
        fpEstado = estRelatorio;
    else if (doc == "07" || doc == "09")
        fpEstado = estNaoFiscal;
    return fpEstado;
}

// ---- Fiscal coupon --------------------------------------------------------------------------

void TBrioECFNCR::AbreCupom() { Comando("21", {"4"}); }

void TBrioECFNCR::VendeItem(const std::string& Codigo, const std::string& Descricao, const std::string& AliquotaECF,
                            double Qtd, double ValorUnitario, double ValorDescontoAcrescimo,
                            const std::string& Unidade, const std::string& TipoDescontoAcrescimo,
                            const std::string& DescontoAcrescimo, int) {
    // The total is cut, not rounded: 1.5 x 0.33 = 0.495 becomes 0.49. The small addition saves
    // exact cents that binary arithmetic leaves just short: 0.29 * 100 comes out as
    // 28.999999999999996 and must still count as 29.
    const double total = static_cast<double>(rtl::Trunc(Qtd * ValorUnitario * 100 + 1e-9)) / 100;
    std::string grupo, valor = "0,00";
    // A number is a 1-based position in the rate table and sends that entry's percentage in group
    // "1". A letter picks a group with rate "0,00": F is "3", N is "4", and anything else, an
    // empty text included, is "2".
    if (rtl::StrIsNumber(AliquotaECF)) {
        const int n = rtl::StrToIntDef(AliquotaECF, 0);
        TBrioECFAliquotas& aliquotas = Aliquotas();
        // Must come before the n - 1 index below, which would otherwise leave the table for 0 or a
        // number past its end.
        if (n < 1 || n > aliquotas.Count()) throw EBrioECFErro("Alíquota " + AliquotaECF + " inválida");
        grupo = "1";
        valor = Numero2(aliquotas[n - 1]->Aliquota);
    } else {
        const char c = AliquotaECF.empty() ? ' ' : AliquotaECF[0];
        grupo = c == 'F' ? "3" : c == 'N' ? "4" : "2";
    }
    Comando("30", {Parte(Texto(Codigo), 0, 14), Parte(Descricao, 0, 233), Numero(Qtd),
                   Parte(Texto(Unidade), 0, 3), Numero(ValorUnitario), Numero(total), grupo, valor});
    // The adjustment is a command of its own and follows the item it applies to. A percentage is
    // turned into money on the truncated total: 10% of 25.90 sends 2.59. Zero or a negative value
    // sends nothing.
    if (ValorDescontoAcrescimo > 0) {
        double v = ValorDescontoAcrescimo;
        if (TipoDescontoAcrescimo == "%") v = rtl::RoundTo(total * v / 100, -2);
        Comando(DescontoAcrescimo == "D" ? "31" : "33", {"0", Numero(v)});
    }
}

void TBrioECFNCR::CancelaItemVendido(int NumItem) { Comando("35", {std::to_string(NumItem)}); }

void TBrioECFNCR::SubtotalizaCupom(double DescontoAcrescimo, const std::string&) {
    // The sign chooses the command and the amount goes out positive: -5 sends "38" with 5, and +5
    // sends "40". Zero goes straight to the subtotal.
    if (DescontoAcrescimo != 0)
        Comando(DescontoAcrescimo < 0 ? "38" : "40", {Numero(std::fabs(DescontoAcrescimo))});
    Comando("36");
}

void TBrioECFNCR::EfetuaPagamento(const std::string& CodFormaPagto, double Valor, const std::string& Observacao,
                                  bool, int) {
    Comando("42", {CodFormaPagto, "1", Numero(Valor), Texto(Observacao)});
}

void TBrioECFNCR::FechaCupom(const std::string& Observacao, int) {
    // The buyer's data must go out before the closing command. The address is split in two, 40
    // characters and then up to 39, so the rest of a longer one is dropped. The sent mark is set
    // only after the command succeeds, so a failed attempt is repeated at the next close.
    if (fpConsumidor && !fpConsumidor->Enviado()) {
        const std::string doc = Texto(fpConsumidor->Documento());
        const std::string nome = Texto(fpConsumidor->Nome());
        const std::string end = Texto(fpConsumidor->Endereco());
        Comando("207", {Parte(doc, 0, 20), Parte(nome, 0, 30), Parte(end, 0, 40), Parte(end, 40, 39)});
        fpConsumidor->SetEnviado(true);
    }
    if (!rtl::Trim(Observacao).empty()) {
        // Only the first two wrapped lines of 42 columns are sent; later ones are dropped.
        const std::vector<std::string> l = Linhas(Observacao, 42);
        if (l.size() >= 2)
            Comando("233", {l[0], l[1]});
        else if (!l.empty())
            Comando("233", {l[0]});
    }
    Comando("22");
}

// Looks through the payments of the last document by position, from 1. With a code it returns the
// first whose field 4 equals it; without one, the first whose field 3 is "2". The count comes from
// field 3 or field 1 of "224" accordingly. An empty result means none matched.
std::string TBrioECFNCR::AchaSeqPagamento(const std::string& CodFormaPagto) {
    Comando("224");
    const int n = rtl::StrToIntDef(rtl::Trim(fsNCRResposta->Param(CodFormaPagto.empty() ? 1 : 3)), 0);
    for (int i = 1; i <= n; ++i) {
        Comando("225", {std::to_string(i)});
        if (CodFormaPagto.empty() ? fsNCRResposta->Param(3) == "2" : fsNCRResposta->Param(4) == CodFormaPagto)
            return fsNCRResposta->Param(1);
    }
    return {};
}

void TBrioECFNCR::CancelaCupom(int) {
    if (Campo("68", {}, 1) == "0") throw EBrioECFErro("Não existe documento para ser cancelado.");
    // A payment found by the search without a code has to be dealt with first: "211" is sent for
    // it, then "22", the command that also ends FechaCupom, and only then "37" for the
    // cancellation itself.
    const std::string seq = AchaSeqPagamento({});
    if (!seq.empty()) {
        Comando("211", {seq, "1", "0"});
        Comando("22");
    }
    Comando("37");
}

// ---- Non-fiscal receipt ---------------------------------------------------------------------

void TBrioECFNCR::NaoFiscalCompleto(const std::string& CodCNF, double Valor, const std::string& CodFormaPagto,
                                    const std::string& Obs, int IndiceBMP) {
    // The steps go through the owning component, not directly through this driver's own methods.
    TBrioECFComponenteBase* c = fpOwner->ComponenteECF();
    c->AbreNaoFiscal({}, {}, {});
    try {
        c->RegistraItemNaoFiscal(CodCNF, Valor, {});
        // A failure in the subtotal or the payment is swallowed and the close is tried all the
        // same; if the close fails too, the outer handler cancels the receipt.
        try {
            c->SubtotalizaNaoFiscal(0, {});
            c->EfetuaPagamentoNaoFiscal(CodFormaPagto, Valor, {}, false);
        } catch (const std::exception&) {
        }
        c->FechaNaoFiscal(Obs, IndiceBMP);
    } catch (...) {
        // An error while cancelling is dropped so that the caller receives the exception that
        // caused the cancellation.
        try {
            c->CancelaNaoFiscal();
        } catch (const std::exception&) {
        }
        throw;
    }
}

void TBrioECFNCR::AbreNaoFiscal(const std::string& CPF_CNPJ, const std::string&, const std::string&) {
    // Only stores the buyer here; FechaCupom is what sends the data to the printer.
    if (!rtl::Trim(CPF_CNPJ).empty() && fpConsumidor) fpConsumidor->AtribuiConsumidor(CPF_CNPJ, {}, {});
    Comando("21", {"07"});
}

void TBrioECFNCR::RegistraItemNaoFiscal(const std::string& CodCNF, double Valor, const std::string&) {
    Comando("201", {CodCNF, "", Numero(Valor)});
}

void TBrioECFNCR::SubtotalizaNaoFiscal(double DescontoAcrescimo, const std::string& MensagemRodape) {
    SubtotalizaCupom(DescontoAcrescimo, MensagemRodape);
}

void TBrioECFNCR::EfetuaPagamentoNaoFiscal(const std::string& CodFormaPagto, double Valor,
                                           const std::string& Observacao, bool ImprimeVinculado) {
    EfetuaPagamento(CodFormaPagto, Valor, Observacao, ImprimeVinculado, 0);
}

void TBrioECFNCR::FechaNaoFiscal(const std::string& Observacao, int IndiceBMP) { FechaCupom(Observacao, IndiceBMP); }

void TBrioECFNCR::CancelaNaoFiscal() { CancelaCupom(0); }

// ---- Reports, drawer, cheque ----------------------------------------------------------------

void TBrioECFNCR::AbreRelatorioGerencial(int) { Comando("28", {"1"}); }

void TBrioECFNCR::LinhaRelatorioGerencial(const std::string& Linha, int) {
    for (const std::string& l : Linhas(Linha, fpColunas)) Comando("204", {l});
}

void TBrioECFNCR::AbreCupomVinculado(const std::string&, const std::string& CodFormaPagto, const std::string&,
                                     double) {
    // The linked receipt needs the sequence number the printer gave to a payment made with this
    // code, so the payment must be registered before this call.
    const std::string seq = AchaSeqPagamento(CodFormaPagto);
    if (seq.empty()) throw EBrioECFErro("Não registrado nenhum pagamento para comprovante vinculado.");
    Comando("210", {seq, "1", "0"});
}

void TBrioECFNCR::LinhaCupomVinculado(const std::string& Linha) { LinhaRelatorioGerencial(Linha, 0); }

void TBrioECFNCR::FechaRelatorio() {
    // The refusal "012/015" is ignored, so a close that the printer turns down for that reason is
    // not an error to the caller. Other failures are rethrown.
    try {
        FechaCupom({}, 0);
    } catch (const std::exception& e) {
        if (std::string(e.what()).find("012/015") == std::string::npos) throw;
    }
}

void TBrioECFNCR::PulaLinhas(int NumLinhas) {
    // 0 asks for the configured spacing between coupons, not for no lines.
    Comando("205", {std::to_string(NumLinhas == 0 ? fsLinhasEntreCupons : NumLinhas)});
}

void TBrioECFNCR::AbreGaveta() { Comando("206"); }

void TBrioECFNCR::CorrigeEstadoErro(bool Reducao) {
    TBrioECFClass::CorrigeEstadoErro(Reducao);
    // Command "20" is sent only when the base class's attempt has not left the printer free.
    // Errors are swallowed, so a normal return does not prove the state was corrected; call Estado
    // to find out.
    try {
        if (Estado() != estLivre) {
            Comando("20");
            Dorme(500);
        }
    } catch (const std::exception&) {
    }
}

void TBrioECFNCR::ImprimeCheque(const std::string&, double Valor, const std::string& Favorecido,
                                const std::string& Cidade, rtl::TDateTime, const std::string& Observacao) {
    // Returns without an error when Ativar found no cheque support, so the caller gets no sign
    // that nothing was printed.
    if (!fsImprimeCheque) return;
    Comando("232", {Numero(Valor), Parte(Texto(Favorecido), 0, 40), Parte(Texto(Cidade), 0, 30), Texto(Observacao)});
}

std::string TBrioECFNCR::LeituraCMC7() {
    if (!fsLeituraCMC7) return {};
    return rtl::Trim(Campo("216", {"0", ""}, 1));
}

// ---- Tables ---------------------------------------------------------------------------------

void TBrioECFNCR::CarregaAliquotas() {
    // The base method runs first, because the loop adds to the list in fpAliquotas.
    TBrioECFClass::CarregaAliquotas();
    const int n = rtl::StrToIntDef(rtl::Trim(Campo("160", {"1"}, 1)), 0);
    for (int i = 1; i <= n; ++i) {
        // The index is padded to two digits, so 1 becomes "01". The rate comes in hundredths of a
        // percent, so "1800" is 18.00, and that rate, not the index, is the key for asking its
        // total.
        const std::string indice = rtl::IntToStrZero(i, 2);
        const double aliquota = rtl::RoundTo(rtl::StrToIntDef(rtl::Trim(Campo("161", {"1", indice}, 1)), 0) / 100.0, -2);
        const double total = rtl::StrToFloatDef(rtl::Trim(Campo("72", {"1", Numero(aliquota)}, 2)), 0);
        auto a = std::make_unique<TBrioECFAliquota>();
        a->Indice = indice;
        a->SetTipo('T');
        a->Aliquota = aliquota;
        a->Total = total;
        fpAliquotas->Add(std::move(a));
    }
}

// Totals are read together with the rates, so refreshing them means loading the whole table again.
void TBrioECFNCR::LerTotaisAliquota() { CarregaAliquotas(); }

void TBrioECFNCR::ProgramaAliquota(double Aliquota, char Tipo, const std::string&) {
    // The cast is needed because toupper is undefined for negative char values. Either case of T
    // sends "1", and any other type sends "0".
    Comando("100", {std::toupper(static_cast<unsigned char>(Tipo)) == 'T' ? "1" : "0", Numero(Aliquota)});
    CarregaAliquotas();
}

void TBrioECFNCR::CarregaFormasPagamento() {
    TBrioECFClass::CarregaFormasPagamento();
    try {
        // "167" gives the count and "168" must come before the loop, because each "169" takes no
        // position and returns the next index. Sending another "168" or "169" inside the loop
        // would disturb that walk.
        const int n = rtl::StrToIntDef(rtl::Trim(Campo("167", {}, 1)), 0);
        Comando("168");
        for (int i = 0; i < n; ++i) {
            const std::string indice = rtl::Trim(Campo("169", {}, 1));
            Comando("166", {indice});
            auto f = std::make_unique<TBrioECFFormaPagamento>();
            f->Indice = indice;
            f->Descricao = rtl::TrimRight(fsNCRResposta->Param(2));
            f->PermiteVinculado = fsNCRResposta->Param(1) == "1";
            fpFormasPagamentos->Add(std::move(f));
        }
    } catch (...) {
        // Drops a half-filled list, so a null pointer keeps meaning "not loaded", which
        // ProgramaFormaPagamento tests.
        fpFormasPagamentos.reset();
        throw;
    }
}

void TBrioECFNCR::LerTotaisFormaPagamento() {
    TBrioECFFormasPagamento& lista = FormasPagamento();
    // One command for each form; the list is the loaded one, so its indexes are those the printer
    // gave.
    for (int i = 0; i < lista.Count(); ++i) lista[i]->Total = Dinheiro("74", lista[i]->Indice);
}

void TBrioECFNCR::ProgramaFormaPagamento(std::string& Descricao, bool PermiteVinculado, const std::string& Posicao) {
    int pos = rtl::StrToIntDef(rtl::Trim(Posicao), 0);
    // A position from 1 to 20 is used as given. Otherwise the first free one from 2 on is taken,
    // so position 1 is programmed only when asked for by number.
    if (pos < 1 || pos > 20) {
        pos = 0;
        for (int p = 2; p <= 20 && pos == 0; ++p)
            if (!AchaFPGIndice(std::to_string(p))) pos = p;
    }
    if (pos == 0) throw EBrioECFErro("Não há espaço para programar novas Formas de Pagamento");
    const std::string desc = Parte(Descricao, 0, 15);
    Comando("109", {std::to_string(pos), PermiteVinculado ? "1" : "0", desc});
    // The new form is added by hand to a list already in memory. With no list there is nothing to
    // update, and the next load will read it from the printer.
    if (fpFormasPagamentos) {
        auto f = std::make_unique<TBrioECFFormaPagamento>();
        f->Indice = std::to_string(pos);
        f->Descricao = desc;
        f->PermiteVinculado = PermiteVinculado;
        fpFormasPagamentos->Add(std::move(f));
    }
}

void TBrioECFNCR::CarregaComprovantesNaoFiscais() {
    TBrioECFClass::CarregaComprovantesNaoFiscais();
    try {
        // The same walk as for payment forms: a count, a start command, then one "165" for each
        // next index, whose description is asked for separately.
        const int n = rtl::StrToIntDef(rtl::Trim(Campo("163", {}, 1)), 0);
        Comando("164");
        for (int i = 0; i < n; ++i) {
            const std::string indice = rtl::Trim(Campo("165", {}, 1));
            auto c = std::make_unique<TBrioECFComprovanteNaoFiscal>();
            c->Indice = indice;
            c->Descricao = rtl::TrimRight(Campo("162", {indice}, 1));
            fpComprovantesNaoFiscais->Add(std::move(c));
        }
    } catch (...) {
        fpComprovantesNaoFiscais.reset();
        throw;
    }
}

void TBrioECFNCR::LerTotaisComprovanteNaoFiscal() {
    TBrioECFComprovantesNaoFiscais& lista = ComprovantesNaoFiscais();
    for (int i = 0; i < lista.Count(); ++i) {
        TBrioECFComprovanteNaoFiscal* c = lista[i];
        // Counter and total come from one reply, so both belong to the same moment.
        Comando("76", {c->Indice});
        c->Contador = rtl::StrToIntDef(rtl::Trim(fsNCRResposta->Param(1)), 0);
        c->Total = Centavos(fsNCRResposta->Param(2));
    }
}

void TBrioECFNCR::ProgramaComprovanteNaoFiscal(std::string& Descricao, const std::string&, const std::string&) {
    // Takes the first free position from 1 to 20; the position argument of the caller is not used.
    // The table is loaded again afterwards so that it includes the new entry.
    int pos = 0;
    for (int p = 1; p <= 20 && pos == 0; ++p)
        if (!AchaCNFIndice(std::to_string(p))) pos = p;
    if (pos == 0) throw EBrioECFErro("Não há espaço para programar novos Comprovantes Não Fiscais");
    Comando("104", {std::to_string(pos), Descricao});
    CarregaComprovantesNaoFiscais();
}

// ---- Readings and memory --------------------------------------------------------------------

void TBrioECFNCR::LeituraX() { Comando(fpEstado == estRequerX ? "18" : "19", {}, fsTempoInicioMsg + 2); }

// Asks for a longer timeout, which EnviaComando_ECF applies to this command alone. The date
// argument is not sent.
void TBrioECFNCR::ReducaoZ(rtl::TDateTime) { Comando("17", {"0", "0"}, fsTempoInicioMsg + 2); }

// Reads the current flag and sends its opposite.
void TBrioECFNCR::MudaHorarioVerao() { MudaHorarioVerao(!HorarioVerao()); }

void TBrioECFNCR::MudaHorarioVerao(bool EHorarioVerao) { Comando("11", {EHorarioVerao ? "1" : "0"}); }

void TBrioECFNCR::LeituraMemoriaFiscal(int ReducaoInicial, int ReducaoFinal, bool Simplificada) {
    // Selects by reduction number; the overload below does the same by date, with its own pair of
    // commands.
    Comando(Simplificada ? "24" : "26", {std::to_string(ReducaoInicial), std::to_string(ReducaoFinal)});
}

void TBrioECFNCR::LeituraMemoriaFiscal(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal, bool Simplificada) {
    // Dates go out as six digits: 5 March 2024 is "050324".
    Comando(Simplificada ? "23" : "25",
            {rtl::FormatDateTime("ddmmyy", DataInicial), rtl::FormatDateTime("ddmmyy", DataFinal)});
}

void RegistraDriverNCR() {
    // Registers a factory, not a driver: each call builds a new object for the owner it receives,
    // and the unique_ptr hands ownership to the caller.
    TBrioECF::RegistraDriver(ecfNCR, [](TBrioECF* AOwner) -> std::unique_ptr<TBrioECFClass> {
        return std::make_unique<TBrioECFNCR>(AOwner);
    });
}

}  // namespace ecf
