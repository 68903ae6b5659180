/*
 * Drives a printer on a serial port by turning fiscal operations into short text commands and
 * cutting the answers apart by character position. Commands leave through the inherited
 * EnviaComando, while EnviaComando_ECF frames them, waits for the acknowledgement, reads the
 * answer and keeps its two status bytes in fsST1 and fsST2. An error status becomes an exception,
 * so the operations go straight on to use the returned data. Estado and FechaRelatorio read the
 * status left by the latest command, so nothing may be sent between the query and its use. Ativar
 * comes first, since Estado does not ask an inactive printer.
 */
#include "ecf_drivers/BrioECFICash.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>

#include "ecf/BrioECF.h"
#include "ecf/BrioECFErro.h"
#include "ecf/BrioECFTabelas.h"
#include "ecf_drivers/BrioECFCampos.h"
#include "ecf_drivers/BrioECFICashProtocolo.h"
#include "platform/device/BrioDevice.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/Math.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"

namespace ecf {

using namespace icash;

namespace {

using campos::Centesimos;
using campos::PadAnsi;
using campos::Dorme;
using campos::Montante;
using campos::Pad;
using campos::Trecho;
using campos::Zeros;

int Inteiro(const std::string& s) { return rtl::StrToInt(rtl::Trim(s)); }

// Builds a register query, command 67 plus a three-digit number: Registro(19) gives "67019". The
// table loaders use it with a running slot number, while the getters write the same kind of
// command out in full.
std::string Registro(int n) { return "67" + Zeros(n, 3); }

}  // namespace

TBrioECFICash::TBrioECFICash(TBrioECFComponenteBase* AOwner) : TBrioECFClass(AOwner) {
    // The device can be null here, so the setting is skipped; Ativar later refuses to start
    // without a device.
    if (fpDevice) fpDevice->SetHandShake(device::TBrioHandShake::hsNenhum);
    fpIdentificaConsumidorRodape = true;
    fpModeloStr = "ICash";
    fpRFDID = "IC";
}

void TBrioECFICash::Ativar() {
    // The null test has to come first, because the second test calls the device. Both cases are
    // refused before the base class starts anything.
    if (!fpDevice || !fpDevice->IsSerialPort())
        throw EBrioECFErro("A impressora: " + ModeloStr() + " requer\nPorta Serial:  (COM1, COM2, COM3, ...)");
    TBrioECFClass::Ativar();
    try {
        // The version query doubles as a proof that a printer really answers. An empty version
        // counts as a failure just like an exception from the command.
        if (NumVersao().empty()) throw EBrioECFNaoInicializado("Erro inicializando a impressora " + ModeloStr());
    } catch (...) {
        // The base class is already active at this point, so it is shut down before the error goes
        // on; otherwise a failed start would leave the driver marked as active.
        Desativar();
        throw;
    }
}

// ---- Send and read -----------------------------------------------------------------------------

std::string TBrioECFICash::EnviaComando_ECF(const std::string& cmd) {
    // The destructor clears fsLeDadosSerial on each way out, exceptions included. Without it a
    // failed text reading would make the next ordinary command parse its answer in the wrong
    // layout.
    struct Limpa {
        bool& v;
        ~Limpa() { v = false; }
    } limpa{fsLeDadosSerial};
    // Old status is wiped first, so a command that fails midway cannot leave the previous
    // command's status looking like its own.
    fsACK = 0;
    fsST1 = 0;
    fsST2 = 0;
    const std::string frame = EmpacotaComando(cmd);
    fpDevice->Serial().SetDeadlockTimeout(2000);

    int falhas = 0;
    // The same frame is sent again until ACK arrives or an exception leaves the loop. The purge
    // before each attempt drops late bytes that could be mistaken for the new acknowledgement.
    while (fsACK != ACK) {
        fsACK = 0;
        fpDevice->Serial().Purge();
        // A false result starts the next attempt without adding to falhas.
        if (!TransmitirComando(frame)) continue;
        try {
            fsACK = fpDevice->Serial().RecvByte(1500);
        } catch (const std::exception&) {
            // A timeout is folded into the value 0, so silence, NAK and a stray byte all go
            // through the one retry path below.
            fsACK = 0;
        }
        // The exceptions thrown here are caught just below; they serve to carry the message that
        // fits the failure, both to the retry question and to the caller.
        try {
            if (fsACK == 0)
                throw EBrioECFSemResposta("Impressora " + ModeloStr() + " não responde (ACK = 0)");
            if (fsACK == NAK)
                throw EBrioECFSemResposta("Impressora " + ModeloStr() + " não reconheceu o Comando\r\n (ACK = 21)");
            if (fsACK != ACK)
                throw EBrioECFSemResposta("Erro. Resposta da Impressora " + ModeloStr() + " inválida\r\n (ACK = " +
                                          std::to_string(fsACK) + ")");
        } catch (const EBrioECFSemResposta& e) {
            fpDevice->Serial().Purge();
            ++falhas;
            // The first two failures are retried silently after a short pause. From the third on
            // the user is asked each time, since falhas is not reset, and a refusal rethrows the
            // original exception.
            if (falhas < 3) {
                Dorme(100);
                continue;
            }
            if (!ConfirmaRetentar(std::string(e.what()) +
                                      "\r\n\r\nSe o problema persistir, verifique os cabos, ou\r\n"
                                      "experimente desligar a impressora durante 5 seg,\r\n"
                                      "liga-la novamente, e repetir a operação...",
                                  "LerACK"))
                throw;
        }
    }
    fpComandoEnviado = frame;
    LeRespostaComando();

    const std::string& r = fpRespostaComando;
    // A text reading repeats the status at its end, after the form feed, and that later pair is
    // the one taken. Ordinary answers have it in the first two bytes. An answer of exactly two
    // bytes gives the same result either way.
    if (fsLeDadosSerial && r.size() >= 2) {
        fsST1 = static_cast<unsigned char>(r[r.size() - 2]);
        fsST2 = static_cast<unsigned char>(r[r.size() - 1]);
    } else if (r.size() >= 2) {
        fsST1 = static_cast<unsigned char>(r[0]);
        fsST2 = static_cast<unsigned char>(r[1]);
    }
    const std::string dados = Dados(r);
    const std::string st1 = MensagemST1(static_cast<char>(fsST1), ModeloStr());
    const std::string st2 = MensagemST2(static_cast<char>(fsST2), ModeloStr());
    // Success is the one status that yields an empty text. An answer shorter than two bytes leaves
    // fsST2 at 0, which has a text, so it also ends in this exception instead of passing as empty
    // data.
    if (!st2.empty())
        throw EBrioECFSemResposta("Erro retornado pela Impressora: " + ModeloStr() + "\r\n\r\nErro..: " + st2 +
                                  "\r\nStatus: " + st1);
    Dorme(fsIntervaloAposComando);
    return dados;
}

// Decides whether the bytes gathered so far form a whole answer, and does the handshake that goes
// with the verdict. Only framed answers with a checksum are acknowledged; a bare status pair or a
// text reading ends without a reply to the printer.
bool TBrioECFICash::VerificaFimLeitura(std::string& Retorno, rtl::TDateTime&) {
    switch (AnalisaLeitura(Retorno, fsLeDadosSerial)) {
        case TLeitura::Completa: return true;
        case TLeitura::Confirma: fpDevice->Serial().SendByte(static_cast<uint8_t>(ACK)); return true;
        case TLeitura::Rejeita:
            // The buffer and the port must both be emptied before NAK goes out, so that the
            // repeated answer starts at index 0. Returning false keeps the read going for that
            // repeat.
            Retorno.clear();
            fpDevice->Serial().Purge();
            fpDevice->Serial().SendByte(static_cast<uint8_t>(NAK));
            return false;
        case TLeitura::Incompleta: return false;
    }
    return false;
}

// Sends a command whose answer is long text closed by a form feed. The flag has to be set before
// sending, because both the end-of-answer test and the status lookup depend on it;
// EnviaComando_ECF clears it again.
std::string TBrioECFICash::Leitura(const std::string& cmd, int TimeOutMinimo) {
    fsLeDadosSerial = true;
    return EnviaComando(cmd, TimeOutMinimo);
}

// ---- Getters -----------------------------------------------------------------------------------

TBrioECFEstado TBrioECFICash::Estado() {
    // An inactive driver answers from memory, without touching the port.
    if (!fpAtivo) {
        fpEstado = estNaoInicializada;
        return fpEstado;
    }
    // Command 10 is sent for its status alone: the returned data is dropped and fsST1 supplies the
    // state.
    EnviaComando("10");
    fpEstado = EstadoDoST1(static_cast<char>(fsST1));
    return fpEstado;
}

// The answer is fourteen digits: day 1-2, month 3-4, four-digit year 5-8, then hour, minute and
// second in pairs. Positions count from 1 and include both ends, as in the other Trecho calls.
rtl::TDateTime TBrioECFICash::DataHora() {
    const std::string r = EnviaComando("67081");
    return rtl::EncodeDate(Inteiro(Trecho(r, 5, 8)), Inteiro(Trecho(r, 3, 4)), Inteiro(Trecho(r, 1, 2))) +
           rtl::EncodeTime(Inteiro(Trecho(r, 9, 10)), Inteiro(Trecho(r, 11, 12)), Inteiro(Trecho(r, 13, 14)), 0);
}

rtl::TDateTime TBrioECFICash::DataMovimento() {
    const std::string r = EnviaComando("67083");
    return rtl::EncodeDate(Inteiro(Trecho(r, 5, 8)), Inteiro(Trecho(r, 3, 4)), Inteiro(Trecho(r, 1, 2)));
}

// Register 002 returns two six-digit numbers in one answer: the second half is used here and the
// first half by NumCOOInicial.
std::string TBrioECFICash::NumCupom() { return Trecho(EnviaComando("67002"), 7, 12); }
std::string TBrioECFICash::NumCOOInicial() { return Trecho(EnviaComando("67002"), 1, 6); }

std::string TBrioECFICash::NumCRO() {
    // The number is asked for once and then kept. A blank answer does not count as known, so the
    // next call asks again; NumECF and NumLoja work the same way.
    if (rtl::Trim(fsNumCRO).empty()) fsNumCRO = EnviaComando("67000");
    return fsNumCRO;
}
std::string TBrioECFICash::NumECF() {
    if (rtl::Trim(fsNumECF).empty()) fsNumECF = EnviaComando("67086");
    return fsNumECF;
}
std::string TBrioECFICash::NumLoja() {
    if (rtl::Trim(fsNumLoja).empty()) fsNumLoja = EnviaComando("67085");
    return fsNumLoja;
}
std::string TBrioECFICash::NumVersao() {
    if (fsNumVersao.empty()) fsNumVersao = EnviaComando("67089");
    return fsNumVersao;
}
std::string TBrioECFICash::NumSerie() { return EnviaComando("67091"); }
std::string TBrioECFICash::CNPJ() { return EnviaComando("67094"); }
std::string TBrioECFICash::IE() { return EnviaComando("67095"); }
std::string TBrioECFICash::NumCRZ() { return EnviaComando("67001"); }
std::string TBrioECFICash::NumGNF() { return EnviaComando("67003"); }
std::string TBrioECFICash::NumCCF() { return EnviaComando("67004"); }
std::string TBrioECFICash::NumGRG() { return EnviaComando("67005"); }
std::string TBrioECFICash::NumCDC() { return EnviaComando("67008"); }
double TBrioECFICash::GrandeTotal() { return Centesimos(EnviaComando("67009")); }
double TBrioECFICash::VendaBruta() { return Centesimos(EnviaComando("67010")); }
double TBrioECFICash::TotalCancelamentos() { return Centesimos(EnviaComando("67011")); }
double TBrioECFICash::TotalDescontos() { return Centesimos(EnviaComando("67012")); }
double TBrioECFICash::TotalAcrescimos() { return Centesimos(EnviaComando("67013")); }

// Adds the amounts of two registers, each at positions 8 to 20 of its answer. Rounding the sum to
// two decimals removes the binary residue of adding doubles, so it compares equal to a plain money
// value.
double TBrioECFICash::Soma(const char* a, const char* b) {
    return rtl::RoundTo(Centesimos(Trecho(EnviaComando(a), 8, 20)) + Centesimos(Trecho(EnviaComando(b), 8, 20)), -2);
}
double TBrioECFICash::TotalSubstituicaoTributaria() { return Soma("67036", "67037"); }
double TBrioECFICash::TotalIsencao() { return Soma("67038", "67039"); }
double TBrioECFICash::TotalNaoTributado() { return Soma("67040", "67041"); }

// Command 2E returns several amounts at once; this takes the first field, and TotalPago takes
// positions 29 to 42 of the same kind of answer.
double TBrioECFICash::Subtotal() { return Centesimos(Trecho(EnviaComando("2E"), 1, 14)); }
double TBrioECFICash::TotalPago() { return Centesimos(Trecho(EnviaComando("2E"), 29, 42)); }
bool TBrioECFICash::GavetaAberta() { return Trecho(EnviaComando("67082"), 1, 1) == "1"; }
// This flag is inverted compared with its neighbours in register 082: "0" is what reports low
// paper, while the drawer and summer time flags are true on "1".
bool TBrioECFICash::PoucoPapel() { return Trecho(EnviaComando("67082"), 2, 2) == "0"; }
bool TBrioECFICash::HorarioVerao() { return Trecho(EnviaComando("67082"), 3, 3) == "1"; }

// ---- Fiscal coupon -----------------------------------------------------------------------------

void TBrioECFICash::EnviaConsumidor() {
    TBrioECFConsumidor& c = Consumidor();
    // Without a document nothing is sent, even if a name is filled in. The sent mark lets opening
    // and closing a coupon both call this without identifying the customer twice.
    if (c.Enviado() || rtl::Trim(c.Documento()).empty()) return;
    const std::string d = rtl::Trim(rtl::OnlyNumber(c.Documento()));
    std::string doc;
    // Both layouts fill exactly 32 characters. Up to 11 digits give 18 blanks plus a 14-character
    // number, as in 123.456.789-01; longer ones give 18 characters, as in 12.345.678/0001-95, plus
    // 14 blanks.
    if (d.size() < 12)
        doc = std::string(18, ' ') + Trecho(d, 1, 3) + "." + Trecho(d, 4, 6) + "." + Trecho(d, 7, 9) + "-" +
              Trecho(d, 10, 11);
    else
        doc = Trecho(d, 1, 2) + "." + Trecho(d, 3, 5) + "." + Trecho(d, 6, 8) + "/" + Trecho(d, 9, 12) + "-" +
              Trecho(d, 13, 14) + std::string(14, ' ');
    EnviaComando("2C" + PadAnsi(c.Nome(), 30) + PadAnsi(c.Endereco(), 79) + Pad(doc, 32), 5);
    // Marked after the command returns, so an exception leaves the customer unsent and the closing
    // call can try again.
    c.SetEnviado(true);
}

std::vector<std::string> TBrioECFICash::BlocosMensagem(const std::string& Texto) const {
    std::vector<std::string> linhas;
    // Blank text gives no blocks, and the closing methods then send no message command.
    if (rtl::Trim(Texto).empty()) return linhas;
    for (const std::string& l : rtl::WrapLines(Texto, fpColunas)) {
        // Two blocks of four lines are the limit, so wrapped lines after the eighth are dropped.
        if (linhas.size() == 8) break;
        linhas.push_back("0" + Pad(l, 48));
    }
    std::vector<std::string> blocos;
    for (size_t b = 0; b < linhas.size(); b += 4) {
        std::string bloco;
        // A block always has four lines of 49 characters, 196 in all. Five lines of text make two
        // blocks, the second holding one line of text and three blank ones.
        for (size_t i = b; i < b + 4; ++i) bloco += i < linhas.size() ? linhas[i] : "0" + std::string(48, ' ');
        blocos.push_back(bloco);
    }
    return blocos;
}

void TBrioECFICash::AbreCupom() {
    fpUltimaMsgPoucoPapel = 0;
    // The coupon is opened before the customer is sent, so the identification applies to an open
    // document.
    EnviaComando("200", 10);
    EnviaConsumidor();
}

// Sells one item and, if there is a discount or surcharge, sends a second command for it. The
// fields have fixed widths, so the printer finds them by position alone; AliquotaECF is appended
// as given and should be the code that AchaICMSAliquota produces.
void TBrioECFICash::VendeItem(const std::string& Codigo, const std::string& Descricao, const std::string& AliquotaECF,
                              double Qtd, double ValorUnitario, double ValorDescontoAcrescimo,
                              const std::string& Unidade, const std::string& TipoDescontoAcrescimo,
                              const std::string& DescontoAcrescimo, int) {
    if (Qtd > 9999) throw EBrioECFCMDInvalido("Quantidade deve ser inferior a 9999.");
    // A price with more than two decimals is sent with three. 1.259 becomes "00001259" followed by
    // "3", and 12.50 becomes "00001250" followed by "2", so the digit after the price tells the
    // printer where the point goes.
    const int d = ValorUnitario != rtl::RoundTo(ValorUnitario, -2) ? 3 : 2;
    const std::string preco = Zeros(rtl::Round(ValorUnitario * std::pow(10.0, d)), 8);
    // The quantity is in thousandths: 1.5 goes out as "0001500", and the 9999 allowed above fills
    // all seven digits as "9999000". The answer is kept because its first three characters
    // identify the item for the adjustment.
    const std::string r = EnviaComando("21" + Pad(Codigo, 14) + Pad(Descricao, 28) + Zeros(rtl::Round(Qtd * 1000), 7) +
                                           Pad(Unidade, 3) + preco + std::to_string(d) + AliquotaECF,
                                       7);
    if (ValorDescontoAcrescimo <= 0) return;
    // Anything other than "A" counts as a discount, an empty string included.
    const bool desconto = DescontoAcrescimo != "A";
    std::string valores;
    // The kind digit is 1 or 2 for a discount and 3 or 4 for a surcharge, by percentage or by
    // value. A 10% discount gives "1", "1000" and twelve zeros; by value the four percentage
    // digits are zero and the amount fills the last twelve.
    if (TipoDescontoAcrescimo == "%")
        valores = std::string(desconto ? "1" : "3") + Zeros(rtl::Round(ValorDescontoAcrescimo * 100), 4) +
                  std::string(12, '0');
    else
        valores = std::string(desconto ? "2" : "4") + "0000" + Montante(ValorDescontoAcrescimo, 12);
    EnviaComando("26" + valores + Trecho(r, 1, 3), 4);
}

void TBrioECFICash::CancelaItemVendido(int NumItem) { EnviaComando("25" + Zeros(NumItem, 3), 10); }

void TBrioECFICash::CancelaCupom(int) {
    // A free printer has no open coupon, so command 2A cancels the one already closed; in other
    // states 29 cancels the one in progress. Estado asks the printer, so the choice does not rest
    // on remembered state.
    if (Estado() == estLivre)
        EnviaComando("2A", 20);
    else
        EnviaComando("29", 8);
}

void TBrioECFICash::SubtotalizaCupom(double DescontoAcrescimo, const std::string&) {
    // With nothing to adjust, no command goes out at all.
    if (DescontoAcrescimo == 0) return;
    // The sign picks the kind digit, 2 for a discount and 4 for a surcharge, as with item
    // adjustments by value. The amount itself must go without a sign, hence fabs: -5 sends "2",
    // "0000" and the amount for 5.
    EnviaComando("27" + std::string(DescontoAcrescimo < 0 ? "2" : "4") + "0000" +
                 Montante(std::fabs(DescontoAcrescimo), 12));
}

void TBrioECFICash::EfetuaPagamento(const std::string& CodFormaPagto, double Valor, const std::string&, bool, int) {
    EnviaComando("22" + CodFormaPagto + Montante(Valor, 13));
}

void TBrioECFICash::FechaCupom(const std::string& Observacao, int) {
    // The message blocks go before command 17, while the coupon can still take text.
    for (const std::string& b : BlocosMensagem(Observacao)) EnviaComando("23" + b, 6);
    // Covers a customer filled in after the coupon was opened; one already sent is skipped.
    EnviaConsumidor();
    EnviaComando("17", 5);
    fsVinculado = false;
}

// ---- Non-fiscal receipt, cash movements ---------------------------------------------------------

void TBrioECFICash::AbreNaoFiscal(const std::string& CPF_CNPJ, const std::string&, const std::string&) {
    // The document must be in place before EnviaConsumidor runs, since that method does nothing
    // without one. The name and address already held are passed back in so they are kept.
    if (!rtl::Trim(CPF_CNPJ).empty())
        Consumidor().AtribuiConsumidor(CPF_CNPJ, Consumidor().Nome(), Consumidor().Endereco());
    EnviaComando("30", 10);
    EnviaConsumidor();
}

void TBrioECFICash::RegistraItemNaoFiscal(const std::string& CodCNF, double Valor, const std::string&) {
    EnviaComando("31" + Montante(Valor, 12) + CodCNF);
}

// Follows the coding of SubtotalizaCupom, with command 37 for the non-fiscal document.
void TBrioECFICash::SubtotalizaNaoFiscal(double DescontoAcrescimo, const std::string&) {
    if (DescontoAcrescimo == 0) return;
    EnviaComando("37" + std::string(DescontoAcrescimo < 0 ? "2" : "4") + "0000" +
                 Montante(std::fabs(DescontoAcrescimo), 12));
}

void TBrioECFICash::EfetuaPagamentoNaoFiscal(const std::string& CodFormaPagto, double Valor, const std::string&,
                                             bool) {
    EnviaComando("32" + CodFormaPagto + Montante(Valor, 13));
}

void TBrioECFICash::FechaNaoFiscal(const std::string& Observacao, int) {
    for (const std::string& b : BlocosMensagem(Observacao)) EnviaComando("33" + b, 6);
    EnviaConsumidor();
    EnviaComando("18", 5);
    fsVinculado = false;
}

// Command 38 is for a receipt still open, 39 for other states, on the same pattern as
// CancelaCupom.
void TBrioECFICash::CancelaNaoFiscal() { EnviaComando(Estado() == estNaoFiscal ? "38" : "39", 16); }

void TBrioECFICash::Sangria(double Valor, const std::string& Obs, const std::string& DescricaoCNF,
                            const std::string& DescricaoFPG, int) {
    // Both names are resolved to table entries before anything is sent, so an unknown name raises
    // an error without starting a movement on the printer.
    TBrioECFComprovanteNaoFiscal* cnf = AchaCNFDescricao(DescricaoCNF, true, true);
    if (!cnf)
        throw EBrioECFErro("Não existe nenhum Comprovante Não Fiscal cadastrado como: \"" + DescricaoCNF + "\"");
    TBrioECFFormaPagamento* fpg = AchaFPGDescricao(DescricaoFPG, true, true, false);
    if (!fpg)
        throw EBrioECFErro("Não existe nenhuma Forma de Pagamento cadastrada como: \"" + DescricaoFPG + "\"");
    // The component hands the note over as the till wrote it.
    const std::vector<std::string> blocos = BlocosMensagem(rtl::Utf8ToAnsi(Obs));
    // The command has room for one block, so the note is cut after four lines. A blank note adds
    // nothing to the command.
    EnviaComando("41" + cnf->Indice + fpg->Indice + Montante(Valor, 13) + (blocos.empty() ? std::string() : blocos[0]),
                 15);
}

void TBrioECFICash::Suprimento(double Valor, const std::string& Obs, const std::string& DescricaoCNF,
                               const std::string& DescricaoFPG, int IndiceBMP) {
    // The usual word is mapped to the name under which the receipt is looked up; other
    // descriptions pass unchanged. Case and outer blanks do not matter in the comparison.
    const std::string cnf =
        rtl::UpperCase(rtl::Trim(DescricaoCNF)) == "SUPRIMENTO" ? std::string("FUNDO DE CAIXA") : DescricaoCNF;
    // Cash in and cash out share command 41; what tells them apart is the receipt index found from
    // the description.
    Sangria(Valor, Obs, cnf, DescricaoFPG, IndiceBMP);
}

// ---- Reports -----------------------------------------------------------------------------------

void TBrioECFICash::AbreRelatorioGerencial(int) { EnviaComando("5601", 50); }
void TBrioECFICash::LinhaRelatorioGerencial(const std::string& Linha, int) { EnviaTextoLinhaPorLinha(Linha, "570"); }

void TBrioECFICash::AbreCupomVinculado(const std::string& COO, const std::string& CodFormaPagto, const std::string&,
                                       double Valor) {
    EnviaComando("47" + CodFormaPagto + "01" + Montante(Valor, 13) + COO);
}

void TBrioECFICash::LinhaCupomVinculado(const std::string& Linha) { EnviaTextoLinhaPorLinha(Linha, "420"); }

void TBrioECFICash::FechaRelatorio() {
    // Estado also refreshes fsST1, which the next line depends on. No other command may come
    // between the two.
    if (Estado() != estRelatorio) return;
    // Two status letters map to estRelatorio: "B", a management report, closes with 58, and the
    // other one, "F", a credit or debit voucher, closes with 43.
    EnviaComando(static_cast<char>(fsST1) == 'B' ? "58" : "43");
}

// The clamp keeps the field at two digits: 150 becomes "99" and a negative count becomes "00".
void TBrioECFICash::PulaLinhas(int NumLinhas) { EnviaComando("44" + Zeros(std::clamp(NumLinhas, 0, 99), 2)); }

void TBrioECFICash::IdentificaOperador(const std::string& Nome) {
    const std::string atual = EnviaComando("67090");
    // The printer answers in its code page: the name is compared and sent in it.
    const std::string nome = rtl::Utf8ToAnsi(Nome);
    // The name is sent only if it differs from the current one, ignoring case and outer blanks,
    // which spares a programming command on repeated logins.
    if (rtl::UpperCase(rtl::Trim(nome)) != rtl::UpperCase(rtl::Trim(atual))) EnviaComando("70" + Pad(nome, 10));
}

void TBrioECFICash::AbreGaveta() { EnviaComando("45"); }

void TBrioECFICash::MudaHorarioVerao() { EnviaComando("71", 3); }
void TBrioECFICash::MudaHorarioVerao(bool EHorarioVerao) {
    // Command 71 carries no target value and flips the setting, so the current flag is read first.
    // Sending it without this test would turn summer time off when it was already on.
    if (EHorarioVerao != HorarioVerao()) MudaHorarioVerao();
}

// ---- Readings ----------------------------------------------------------------------------------

void TBrioECFICash::LeituraX() { EnviaComando("510", 50); }

void TBrioECFICash::LeituraXSerial(rtl::TStringList& Linhas) { Linhas.SetText(TrocaNulos(Leitura("650", 20))); }

// Closes the day and can pass along a small clock correction. A zero DataHora means no correction
// and sends "00". The parameter hides the method of the same name, so the printer clock has to be
// read through this->DataHora().
void TBrioECFICash::ReducaoZ(rtl::TDateTime DataHora) {
    std::string ajuste = "00";
    if (DataHora != 0) {
        const rtl::TDateTime relogio = this->DataHora();
        const int64_t dif = rtl::SecondsBetween(DataHora, relogio);
        // The first digit is the direction, "1" when the given time is behind the printer clock,
        // and the second is the seconds, capped at 5 to stay one digit. Three seconds behind gives
        // "13"; forty seconds ahead gives "05".
        if (dif != 0) ajuste = std::string(DataHora <= relogio ? "1" : "0") + std::to_string(std::min<int64_t>(dif, 5));
    }
    EnviaComando("72" + ajuste, 50);
}

void TBrioECFICash::LeituraMemoriaFiscal(int ReducaoInicial, int ReducaoFinal, bool Simplificada) {
    // The time allowed grows with the range, as more reductions take longer to print: 10 to 40
    // allows 30 + 60 = 90. The date version does the same with the number of days.
    EnviaComando("54" + Zeros(ReducaoInicial, 4) + Zeros(ReducaoFinal, 4) + (Simplificada ? "1" : "0"),
                 ReducaoFinal - ReducaoInicial + 60);
}

void TBrioECFICash::LeituraMemoriaFiscal(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal, bool Simplificada) {
    EnviaComando("55" + rtl::FormatDateTime("ddmmyyyy", DataInicial) + rtl::FormatDateTime("ddmmyyyy", DataFinal) +
                     (Simplificada ? "1" : "0"),
                 rtl::DaysBetween(DataInicial, DataFinal) + 60);
}

void TBrioECFICash::LeituraMemoriaFiscalSerial(rtl::TDateTime, rtl::TDateTime, rtl::TStringList& Linhas, bool) {
    // Command 660 carries no range, so the dates have no effect on the text returned; the overload
    // by reduction number can therefore pass today's date twice.
    Linhas.SetText(TrocaNulos(Leitura("660", 20)));
}

void TBrioECFICash::LeituraMemoriaFiscalSerial(int, int, rtl::TStringList& Linhas, bool) {
    LeituraMemoriaFiscalSerial(rtl::Date(), rtl::Date(), Linhas, false);
}

// ---- Tables ------------------------------------------------------------------------------------

void TBrioECFICash::CarregaAliquotas() {
    // The base call comes first because the loop adds to fpAliquotas, which the handler below may
    // have emptied on an earlier failure.
    TBrioECFClass::CarregaAliquotas();
    try {
        for (int n = 0; n <= 16; ++n) {
            const std::string r = EnviaComando(Registro(n + 19));
            // Slots that do not start with T or S hold no rate and are skipped.
            if (r.empty() || (r[0] != 'T' && r[0] != 'S')) continue;
            std::string num = rtl::Trim(Trecho(r, 2, 6));
            for (char& c : num)
                if (c == ',' || c == '.') c = rtl::FormatSettings().DecimalSeparator;
            // The separator was changed to the one in the current settings because StrToFloatDef
            // parses by it; a field it still cannot read becomes 0.
            auto a = std::make_unique<TBrioECFAliquota>();
            // The index comes from the slot, not from the count of rates found, so gaps do not
            // shift it: n = 4 reads register 023 and, for a T rate, gives "T05".
            a->Indice = std::string(1, r[0]) + Zeros(n + 1, 2);
            a->Aliquota = rtl::StrToFloatDef(num, 0);
            a->SetTipo(r[0]);
            a->Total = Centesimos(Trecho(r, 8, 20));
            fpAliquotas->Add(std::move(a));
        }
    } catch (...) {
        // A half-filled table is thrown away, so it cannot later be taken for the complete one.
        // The other two loaders do the same.
        fpAliquotas.reset();
        throw;
    }
}

// Turns a rate as the till writes it into the code the sale command takes, handing it back through
// AliquotaICMS. The returned pointer is the matching table entry, or null when there is none.
TBrioECFAliquota* TBrioECFICash::AchaICMSAliquota(std::string& AliquotaICMS) {
    std::string t = rtl::UpperCase(rtl::Trim(AliquotaICMS));
    // Drops one T of an index that is already doubled, so "TT05" and "T05" follow the same path
    // below.
    if (t.rfind("TT", 0) == 0) t = t.substr(1, 7);
    const char c0 = t.empty() ? ' ' : t[0];
    // These codes have no percentage and no table entry, so null is the normal result here and the
    // rewritten parameter carries the answer, for instance "F1" padded to seven characters.
    if (c0 == 'F' || c0 == 'I' || c0 == 'N') {
        AliquotaICMS = Pad(std::string(1, c0) + "1", 7);
        return nullptr;
    }
    // Rebuilds an index as T, the tax letter and two digits for the base class search: "T5"
    // becomes "TT05" and "S3" becomes "TS03". Text that starts otherwise, such as a bare
    // percentage, goes to the search unchanged.
    if (c0 == 'S')
        t = "TS" + rtl::PadLeft(Trecho(t, 2, 3), 2, '0');
    else if (c0 == 'T')
        t = "TT" + rtl::PadLeft(Trecho(t, 2, 3), 2, '0');
    AliquotaICMS = t;
    TBrioECFAliquota* a = TBrioECFClass::AchaICMSAliquota(AliquotaICMS);
    if (a) {
        rtl::TFormatSettings fs = rtl::FormatSettings();
        // The comma is fixed because the printer's code must not vary with the machine's settings.
        // A T rate of 7 becomes "T07,00%", seven characters like the padded codes above.
        fs.DecimalSeparator = ',';
        AliquotaICMS = std::string(1, a->Tipo()) + rtl::FormatFloat("00.00", a->Aliquota, fs) + "%";
    }
    return a;
}

void TBrioECFICash::ProgramaAliquota(double, char, const std::string&) {
    throw EBrioECFErro("ECF " + ModeloStr() + " só permite programação de Aliquotas" +
                       " em Estado de Intervenção técnica.");
}

void TBrioECFICash::CarregaFormasPagamento() {
    TBrioECFClass::CarregaFormasPagamento();
    try {
        // Ten slots sit in registers 065 to 074. The index follows the slot even when blank ones
        // are skipped, so n = 2 reads 067 and gives "03".
        for (int n = 0; n <= 9; ++n) {
            const std::string r = EnviaComando(Registro(n + 65));
            const std::string desc = rtl::Trim(Trecho(r, 16, 30));
            if (desc.empty()) continue;
            auto f = std::make_unique<TBrioECFFormaPagamento>();
            f->Indice = Zeros(n + 1, 2);
            f->Descricao = desc;
            f->Total = Centesimos(Trecho(r, 1, 14));
            f->PermiteVinculado = Trecho(r, 31, 31) == "1";
            fpFormasPagamentos->Add(std::move(f));
        }
    } catch (...) {
        fpFormasPagamentos.reset();
        throw;
    }
}

void TBrioECFICash::CarregaComprovantesNaoFiscais() {
    TBrioECFClass::CarregaComprovantesNaoFiscais();
    try {
        // Twenty slots sit in registers 045 to 064, just before the payment forms. A blank
        // description marks an unused slot, and an unreadable counter is taken as 0.
        for (int n = 0; n <= 19; ++n) {
            const std::string r = EnviaComando(Registro(n + 45));
            const std::string desc = rtl::Trim(Trecho(r, 19, 33));
            if (desc.empty()) continue;
            auto c = std::make_unique<TBrioECFComprovanteNaoFiscal>();
            c->Indice = Zeros(n + 1, 2);
            c->Descricao = desc;
            c->Total = Centesimos(Trecho(r, 1, 13));
            c->Contador = rtl::StrToIntDef(rtl::Trim(Trecho(r, 15, 18)), 0);
            fpComprovantesNaoFiscais->Add(std::move(c));
        }
    } catch (...) {
        fpComprovantesNaoFiscais.reset();
        throw;
    }
}

void TBrioECFICash::ProgramaFormaPagamento(std::string& Descricao, bool PermiteVinculado, const std::string& Posicao) {
    // Without a position the new entry goes after those loaded: four known forms give "05".
    const std::string pos = Posicao.empty() ? Zeros(FormasPagamento().Count() + 1, 2) : Posicao;
    EnviaComando("0A" + pos + Pad(Descricao, 15) + (PermiteVinculado ? "1" : "0"));
    // The table is read back, so the list holds what the printer stored, not what was asked for.
    CarregaFormasPagamento();
}

void TBrioECFICash::ProgramaComprovanteNaoFiscal(std::string& Descricao, const std::string& Tipo,
                                                 const std::string& Posicao) {
    const std::string pos = Posicao.empty() ? Zeros(ComprovantesNaoFiscais().Count() + 1, 2) : Posicao;
    const std::string tipo = Tipo.empty() ? std::string("+") : Tipo;
    // A "+" type, also the default when none is given, is sent as "1"; other types go as "2".
    EnviaComando("09" + pos + (tipo == "+" ? "1" : "2") + Pad(Descricao, 15));
}

void RegistraDriverICash() {
    // Registers a factory, not an instance: a driver is built when the component asks for this
    // model, and the unique_ptr hands ownership to it. This has to run before the model is
    // selected.
    TBrioECF::RegistraDriver(ecfICash, [](TBrioECF* AOwner) -> std::unique_ptr<TBrioECFClass> {
        return std::make_unique<TBrioECFICash>(AOwner);
    });
}

}  // namespace ecf
