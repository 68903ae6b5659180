/*
 * Drives a Urano fiscal printer over a serial port, turning each operation into a numbered text
 * command. EnviaComando_ECF frames and sends a command, collects the reply and checks its leading
 * status byte, while VerificaFimLeitura decides when the reply is whole. The two share
 * fsBytesResp, the reply length expected for the next command, which has to be set just before
 * sending because it returns to 0 afterwards. Most values and tables come from numbered registers
 * read through RetornaInfoECF; sales, receipts and reports send commands of fixed-width fields.
 */
#include "ecf_drivers/BrioECFUrano.h"

#include <cctype>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>

#include "ecf/BrioECF.h"
#include "ecf/BrioECFErro.h"
#include "ecf/BrioECFTabelas.h"
#include "ecf_drivers/BrioECFUranoProtocolo.h"
#include "platform/device/BrioDevice.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/Math.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"

namespace ecf {

using namespace urano;

namespace {

// Zero or a negative time returns at once, so an interval setting of 0 means no pause.
void Dorme(int ms) {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// A captured reading of any length ends after this long without new bytes.
constexpr int kSilencioFimLeitura = 500;

std::string Reg(int n) { return Numero(n, 2); }

std::string Ddmmyy(rtl::TDateTime d) { return rtl::FormatDateTime("ddmmyy", d); }

}  // namespace

TBrioECFUrano::TBrioECFUrano(TBrioECFComponenteBase* AOwner) : TBrioECFClass(AOwner) {
    if (fpDevice) fpDevice->SetHandShake(device::TBrioHandShake::hsRTS_CTS);
    fpModeloStr = "Urano";
    fpRFDID = "UR";
}

// ---- Activation and transport ---------------------------------------------------------------

void TBrioECFUrano::Ativar() {
    // Checked first because the handshake and the serial calls below need a serial device.
    if (!fpDevice || !fpDevice->IsSerialPort())
        throw EBrioECFErro("A impressora: " + ModeloStr() + " requer\r\nPorta Serial:  (COM1, COM2, COM3, ...)");
    fpDevice->SetHandShake(device::TBrioHandShake::hsRTS_CTS);
    TBrioECFClass::Ativar();
    // The cached values may belong to the printer of an earlier activation. Without clearing them,
    // NumVersao() below would answer from the cache and prove nothing about the printer now
    // connected.
    fsNumVersao.clear();
    fsNumECF.clear();
    fsNumCRO.clear();
    fsArredonda = ' ';
    fpIdentificaConsumidorRodape = true;
    try {
        // Reading the version is the test that the printer answers. If it fails, the catch block
        // closes the connection, so a failed activation does not leave the driver active.
        if (NumVersao().empty()) throw EBrioECFNaoInicializado("Erro inicializando a impressora " + ModeloStr());
    } catch (...) {
        Desativar();
        throw;
    }
}

std::string TBrioECFUrano::EnviaComando_ECF(const std::string& cmd) {
    // Its destructor puts fsBytesResp back to 0 on every way out, exceptions included, so a length
    // set for one command cannot make the next one wait for bytes that will not come.
    struct ZeraBytes {
        int& v;
        ~ZeraBytes() { v = 0; }
    } zera{fsBytesResp};

    fpComandoEnviado.clear();
    fpRespostaComando.clear();
    const bool semStatus = SemStatus(cmd);
    const std::string frame = MontaFrame(cmd);
    fpDevice->Serial().SetDeadlockTimeout(2000);
    fpDevice->Serial().Purge();
    // Repeats until the transmission is accepted; otherwise only an exception leaves the loop.
    // Purging before each attempt drops old bytes that would be read as the start of the reply.
    while (fpComandoEnviado.empty()) {
        fpDevice->Serial().Purge();
        if (TransmitirComando(frame)) fpComandoEnviado = frame;
    }
    Dorme(300);
    // Restarts the silence measurement of VerificaFimLeitura, which would otherwise compare with
    // the size and time of the previous reading.
    fsTamanhoLido = 0;
    fsUltimoByte = rtl::Now();
    LeRespostaComando();

    // These replies have no status byte in front, so the text is returned whole; cutting the first
    // character would lose data.
    if (semStatus) {
        Dorme(fsIntervaloAposComando);
        return fpRespostaComando;
    }
    // The first byte is the status and the rest is data. An empty reply is passed on as a NUL
    // status for MensagemStatus to judge.
    const char status = fpRespostaComando.empty() ? '\0' : fpRespostaComando[0];
    const std::string dados = fpRespostaComando.empty() ? std::string() : fpRespostaComando.substr(1);
    const std::string erro = MensagemStatus(status);
    if (!erro.empty()) {
        // Status W is handled through TrataFimDePapel and the data is still returned, while other
        // statuses with a message throw.
        if (status == 'W') {
            TrataFimDePapel();
            return dados;
        }
        throw EBrioECFSemResposta("Erro retornado pela Impressora: " + ModeloStr() + "\n\n" + erro);
    }
    Dorme(fsIntervaloAposComando);
    return dados;
}

bool TBrioECFUrano::VerificaFimLeitura(std::string& Retorno, rtl::TDateTime&) {
    // The extra byte is the status. With the 21 that RetornaInfoECF sets, reading ends at 22
    // bytes; with the usual 0 it ends at the status byte alone.
    if (fsBytesResp >= 0) return static_cast<int>(Retorno.size()) >= fsBytesResp + 1;
    // Any length: the reading is over once the printer stops sending for a while.
    const rtl::TDateTime agora = rtl::Now();
    // Any growth restarts the wait, so the limit measures silence and not the length of the whole
    // transfer.
    if (static_cast<int>(Retorno.size()) != fsTamanhoLido) {
        fsTamanhoLido = static_cast<int>(Retorno.size());
        fsUltimoByte = agora;
        return false;
    }
    // An empty reply is not taken as finished, however long the silence, so a printer slow to
    // start is not cut off here.
    return !Retorno.empty() && rtl::MilliSecondsBetween(agora, fsUltimoByte) >= kSilencioFimLeitura;
}

std::string TBrioECFUrano::RetornaInfoECF(const std::string& Registrador) {
    // Has to be set for every call, since EnviaComando_ECF resets it after each command.
    fsBytesResp = 21;
    return rtl::Trim(EnviaComando("24" + Registrador + Fim));
}

double TBrioECFUrano::Registro(int Numero) { return ValorRegistro(RetornaInfoECF(Reg(Numero))); }

// ---- Getters --------------------------------------------------------------------------------

TBrioECFEstado TBrioECFUrano::Estado() {
    // Answers without sending anything, since an inactive driver has no open connection to ask.
    if (!fpAtivo) {
        fpEstado = estNaoInicializada;
        return fpEstado;
    }
    const std::string r = EnviaComando("23XXXXX");
    fpEstado = EstadoDoCaractere(r.empty() ? '\0' : r[0]);
    return fpEstado;
}

// Date and time come from two registers, 27 and 28, and are added together, the date being whole
// days and the time a fraction of a day.
rtl::TDateTime TBrioECFUrano::DataHora() {
    std::string data = RetornaInfoECF("27").substr(0, 8);
    rtl::TFormatSettings fs = rtl::FormatSettings();
    // StrToDate expects the separator of the current settings, so the printer's slashes are
    // exchanged for it.
    for (char& c : data)
        if (c == '/') c = fs.DateSeparator;
    fs.ShortDateFormat = "dd/mm/yy";
    rtl::TDateTime d = 0;
    {
        // Limits the changed date format to this block, so that other code does not parse dates
        // with it.
        rtl::FormatSettingsScope escopo(fs);
        d = rtl::StrToDate(data);
    }
    const std::string hora = RetornaInfoECF("28");
    // Reads two digits at a position, or 0 when the text is too short. From 14:05:30 positions 0,
    // 3 and 6 give 14, 5 and 30.
    auto n = [&](size_t pos) { return rtl::StrToIntDef(hora.size() >= pos + 2 ? hora.substr(pos, 2) : "0", 0); };
    rtl::TDateTime t = 0;
    // An invalid time is left out, and the result is the date at midnight.
    if (rtl::TryEncodeTime(n(0), n(3), n(6), 0, t)) d += t;
    return d;
}

std::string TBrioECFUrano::NumCupom() { return RetornaInfoECF("18"); }
std::string TBrioECFUrano::NumSerie() { return RetornaInfoECF("25"); }
std::string TBrioECFUrano::CNPJ() { return RetornaInfoECF("30"); }
std::string TBrioECFUrano::IE() { return RetornaInfoECF("31"); }
std::string TBrioECFUrano::NumCRZ() { return RetornaInfoECF("24"); }
std::string TBrioECFUrano::NumGNF() { return RetornaInfoECF("20"); }
std::string TBrioECFUrano::NumCOOInicial() { return RetornaInfoECF("17"); }

// Version, printer number and CRO are kept after the first reading until the next activation. An
// empty answer is not remembered, so the next call asks again.
std::string TBrioECFUrano::NumVersao() {
    if (fsNumVersao.empty()) fsNumVersao = RetornaInfoECF("97");
    return fsNumVersao;
}
std::string TBrioECFUrano::NumECF() {
    if (fsNumECF.empty()) fsNumECF = RetornaInfoECF("26");
    return fsNumECF;
}
std::string TBrioECFUrano::NumCRO() {
    if (fsNumCRO.empty()) fsNumCRO = RetornaInfoECF("23");
    return fsNumCRO;
}

double TBrioECFUrano::Subtotal() { return Registro(0); }
double TBrioECFUrano::GrandeTotal() { return Registro(1); }
// Rounds to cents, because subtracting two doubles can leave a tiny remainder.
double TBrioECFUrano::VendaBruta() { return rtl::RoundTo(GrandeTotal() - Registro(32), -2); }
double TBrioECFUrano::TotalCancelamentos() { return Registro(2); }
double TBrioECFUrano::TotalDescontos() { return Registro(4); }
double TBrioECFUrano::TotalAcrescimos() { return Registro(5); }
double TBrioECFUrano::TotalIsencao() { return Registro(13); }
double TBrioECFUrano::TotalNaoTributado() { return Registro(14); }
double TBrioECFUrano::TotalSubstituicaoTributaria() { return Registro(15); }

bool TBrioECFUrano::PoucoPapel() { return EnviaComando("271XXXXX") == "1"; }

// ---- Tables ---------------------------------------------------------------------------------

void TBrioECFUrano::CarregaAliquotas() {
    TBrioECFClass::CarregaAliquotas();
    try {
        // Registers 34 to 40 hold the seven rates. Indice comes from the register's position, so
        // skipping an empty one does not renumber those after it.
        for (int i = 0; i <= 6; ++i) {
            const std::string t = RetornaInfoECF(Reg(34 + i));
            // An S at the fourth position marks a service rate: 05,S00 is read as 05,00 and gets
            // type S.
            const bool iss = t.size() >= 4 && t[3] == 'S';
            // The type letter stands inside the rate text; the number is read without it.
            std::string num = rtl::Trim(iss ? t.substr(0, 3) + t.substr(4) : t);
            for (char& c : num)
                if (c == ',') c = rtl::FormatSettings().DecimalSeparator;
            const double aliq = rtl::StrToFloatDef(num, 0);
            if (aliq <= 0) continue;
            auto a = std::make_unique<TBrioECFAliquota>();
            a->Indice = Reg(i);
            a->Aliquota = aliq;
            if (iss) a->SetTipo('S');
            fpAliquotas->Add(std::move(a));
        }
    } catch (...) {
        // Drops the half-filled table, so that a failed reading cannot pass for a complete one.
        fpAliquotas.reset();
        throw;
    }
}

TBrioECFAliquota* TBrioECFUrano::AchaICMSAliquota(std::string& AliquotaICMS) {
    const std::string t = rtl::UpperCase(rtl::Trim(AliquotaICMS));
    if (!t.empty() && (t[0] == 'F' || t[0] == 'I' || t[0] == 'N')) {
        AliquotaICMS = t[0] == 'F' ? "16" : t[0] == 'I' ? "17" : "18";
        return nullptr;
    }
    // Brings an index to the two digits used in Indice, so T5 becomes T05, and T12 stays as it is.
    if (t.size() > 1 && t[0] == 'T' && std::isdigit(static_cast<unsigned char>(t[1]))) {
        std::string d = t.substr(1, 2);
        if (d.size() < 2) d = "0" + d;
        AliquotaICMS = "T" + d;
    }
    return TBrioECFClass::AchaICMSAliquota(AliquotaICMS);
}

void TBrioECFUrano::LerTotaisAliquota() {
    TBrioECFAliquotas& lista = Aliquotas();
    for (int i = 0; i < lista.Count(); ++i) lista[i]->Total = Registro(6 + i);
}

void TBrioECFUrano::CarregaFormasPagamento() {
    TBrioECFClass::CarregaFormasPagamento();
    try {
        // Names come from registers 42 to 51. Blank ones are skipped, but Indice still follows the
        // register, so it can be sent back to the printer unchanged.
        for (int i = 0; i <= 9; ++i) {
            const std::string nome = rtl::Trim(RetornaInfoECF(Reg(42 + i)).substr(0, 22));
            if (nome.empty()) continue;
            auto f = std::make_unique<TBrioECFFormaPagamento>();
            f->Indice = Reg(i);
            f->Descricao = nome;
            fpFormasPagamentos->Add(std::move(f));
        }
    } catch (...) {
        fpFormasPagamentos.reset();
        throw;
    }
}

void TBrioECFUrano::LerTotaisFormaPagamento() {
    TBrioECFFormasPagamento& lista = FormasPagamento();
    for (int i = 0; i < lista.Count(); ++i) lista[i]->Total = Registro(52 + i);
}

void TBrioECFUrano::CarregaComprovantesNaoFiscais() {
    TBrioECFClass::CarregaComprovantesNaoFiscais();
    try {
        // Works like the payment table, over registers 62 to 76.
        for (int i = 0; i <= 14; ++i) {
            const std::string nome = rtl::Trim(RetornaInfoECF(Reg(62 + i)).substr(0, 22));
            if (nome.empty()) continue;
            auto c = std::make_unique<TBrioECFComprovanteNaoFiscal>();
            c->Indice = Reg(i);
            c->Descricao = nome;
            fpComprovantesNaoFiscais->Add(std::move(c));
        }
    } catch (...) {
        fpComprovantesNaoFiscais.reset();
        throw;
    }
}

// ---- Fiscal coupon --------------------------------------------------------------------------

void TBrioECFUrano::AbreCupom() {
    // A complaint that something is already printed is accepted as an open coupon, and other
    // errors go on to the caller. The test is on the wording, so a change to the text of that
    // status message would alter what happens here.
    try {
        EnviaComando("00XXXXX");
    } catch (const EBrioECFErro& e) {
        if (std::string(e.what()).find("já impresso") == std::string::npos) throw;
    }
}

void TBrioECFUrano::VendeItem(const std::string& Codigo, const std::string& Descricao, const std::string& AliquotaECF,
                              double Qtd, double ValorUnitario, double ValorDescontoAcrescimo,
                              const std::string& Unidade, const std::string& TipoDescontoAcrescimo,
                              const std::string& DescontoAcrescimo, int) {
    if (Qtd > 9999) throw EBrioECFCMDInvalido("Quantidade deve ser inferior a 9999.");
    // Both refusals come before the first command, so a rejected item leaves the coupon untouched.
    if (DescontoAcrescimo == "A" && ValorDescontoAcrescimo > 0)
        throw EBrioECFCMDInvalido("ECF " + ModeloStr() + " não permite Acréscimo por Item");
    std::string qtd, preco;
    char flag = '0';
    // Whole quantities go out as an integer with the price in cents; fractional ones switch to
    // flag 2, with a decimal comma and the price in thousandths.
    if (static_cast<double>(rtl::Round(Qtd)) != Qtd) {
        flag = '2';
        const std::string q = Numero(rtl::Round(Qtd * 1000), 7);
        // A quantity of 1.5 becomes 1500 thousandths; the last six of the seven positions are
        // split around the comma, giving 001,500, and the field stays seven wide.
        qtd = q.substr(1, 3) + "," + q.substr(4, 3);
        preco = Numero(rtl::Round(ValorUnitario * 1000), 9);
    } else {
        qtd = Numero(rtl::Round(Qtd), 7);
        preco = Numero(Centavos(ValorUnitario), 9);
    }
    EnviaComando("01" + Texto(Codigo, 13) + Texto(rtl::Copy(Descricao, 1, 66), 66) + qtd + preco +
                     Texto(AliquotaECF, 2) + Texto(Unidade, 2) + flag + Fim,
                 20);

    // The discount is a second command for the item just sold, so if it fails the item has already
    // been registered.
    if (ValorDescontoAcrescimo > 0) {
        // Price times quantity times percentage is already in cents: 10.00 x 2 x 5 gives 100,
        // which is 5% of 20.00.
        const std::string valor = TipoDescontoAcrescimo == "%"
                                      ? Numero(rtl::Round(ValorUnitario * Qtd * ValorDescontoAcrescimo), 11)
                                      : Numero(Centavos(ValorDescontoAcrescimo), 9);
        EnviaComando("030" + Texto("Desconto Aplicado", 26) + valor + Fim);
    }
}

void TBrioECFUrano::SubtotalizaCupom(double DescontoAcrescimo, const std::string&) {
    // Nothing to adjust, so no command is sent.
    if (DescontoAcrescimo == 0) return;
    const std::string valor = Numero(Centavos(std::fabs(DescontoAcrescimo)), 10);
    // The sign picks the command and the amount is sent without it: 2.50 goes as 250 with 090, and
    // -2.50 as 250 with 100.
    EnviaComando(std::string(DescontoAcrescimo > 0 ? "090" : "100") + std::string(10, ' ') + valor + Fim);
}

void TBrioECFUrano::EfetuaPagamento(const std::string& CodFormaPagto, double Valor, const std::string& Observacao,
                                    bool ImprimeVinculado, int) {
    EnviaComando("04" + CodFormaPagto + Texto(Observacao, 17) + Numero(Centavos(Valor), 11) +
                 (ImprimeVinculado ? "1" : "0") + Fim);
}

void TBrioECFUrano::FechaCupom(const std::string& Observacao, int) {
    // The consumer's document and the message must be sent before command 05, which closes the
    // coupon. A document of exactly 11 characters, the length of a CPF, is marked 0 and any other
    // 1.
    const std::string doc = rtl::Trim(Consumidor().Documento());
    if (!doc.empty())
        EnviaComando("34" + Texto("IDENTIFICACAO DO CONSUMIDOR", 42) + (doc.size() == 11 ? "0" : "1") +
                     Texto(doc, 18) + std::string(42, ' ') + std::string(42, ' ') + Fim);
    if (!rtl::Trim(Observacao).empty()) EnviaComando("170" + Texto(Observacao, 192) + Fim, 10);
    EnviaComando("050" + Texto(fsOperador, 8) + Fim, 10);
}

void TBrioECFUrano::CancelaCupom(int) {
    // The state chooses the command: 081 when the printer is free, with no coupon open, and 07
    // during a sale or payment. Other states send neither.
    const TBrioECFEstado e = Estado();
    if (e == estLivre)
        EnviaComando("081" + Texto(fsOperador, 8) + Fim, 20);
    else if (e == estVenda || e == estPagamento)
        EnviaComando("07" + Texto(fsOperador, 8) + Fim, 20);
    // Asks for the state again and closes a report if one is open, so it can be called whatever
    // happened above.
    FechaRelatorio();
}

void TBrioECFUrano::CancelaItemVendido(int NumItem) {
    EnviaComando("02" + Texto("Item Cancelado", 22) + Numero(NumItem, 3) + Fim);
}

// ---- Non-fiscal receipt, reports ------------------------------------------------------------

void TBrioECFUrano::RegistraItemNaoFiscal(const std::string& CodCNF, double Valor, const std::string&) {
    EnviaComando("41" + CodCNF + std::string(20, ' ') + Numero(Centavos(Valor), 9) + Fim);
}

void TBrioECFUrano::NaoFiscalCompleto(const std::string& CodCNF, double Valor, const std::string& CodFormaPagto,
                                      const std::string& Obs, int IndiceBMP) {
    TBrioECFComponenteBase* c = fpOwner->ComponenteECF();
    // Stands outside the try block: if the first item is refused, no cancellation is attempted.
    c->RegistraItemNaoFiscal(CodCNF, Valor, {});
    try {
        c->EfetuaPagamentoNaoFiscal(CodFormaPagto, Valor, {}, false);
        c->FechaNaoFiscal(Obs, IndiceBMP);
    } catch (...) {
        // A failed cancellation is ignored so that the caller gets the original error, which the
        // throw after this inner block raises again.
        try {
            c->CancelaNaoFiscal();
        } catch (const std::exception&) {
        }
        throw;
    }
}

void TBrioECFUrano::EnviaBlocos(const std::string& Linha) {
    // Each block is a command of its own, so an error midway leaves the earlier blocks already
    // sent.
    for (const std::string& b : BlocosRelatorio(Linha, fpColunas)) EnviaComando("06" + b + Fim, 35);
}

void TBrioECFUrano::LinhaRelatorioGerencial(const std::string& Linha, int) { EnviaBlocos(Linha); }
void TBrioECFUrano::LinhaCupomVinculado(const std::string& Linha) { EnviaBlocos(Linha); }

void TBrioECFUrano::AbreCupomVinculado(const std::string&, const std::string& CodFormaPagto, const std::string&,
                                       double) {
    // An unknown payment index is refused before anything is sent.
    if (!AchaFPGIndice(CodFormaPagto))
        throw EBrioECFErro("Forma de Pagamento: " + CodFormaPagto + " não foi cadastrada.");
    EnviaComando("4400000001XXXXX");
}

void TBrioECFUrano::FechaRelatorio() {
    if (Estado() == estRelatorio) EnviaComando("12" + Texto(fsOperador, 8) + Fim, 5);
}

void TBrioECFUrano::PulaLinhas(int NumLinhas) {
    // Zero asks for the configured number of lines between coupons.
    if (NumLinhas == 0) NumLinhas = fsLinhasEntreCupons;
    EnviaComando("200" + Numero(NumLinhas, 2) + Fim);
}

void TBrioECFUrano::AbreGaveta() { EnviaComando("19XXXXX", 5); }

// ---- Readings -------------------------------------------------------------------------------

void TBrioECFUrano::LeituraX() { EnviaComando("110XXXXX", 35); }
void TBrioECFUrano::ReducaoZ(rtl::TDateTime) { EnviaComando("111XXXXX", 35); }

void TBrioECFUrano::MudaHorarioVerao(bool EHorarioVerao) {
    // MudaHorarioVerao() takes no target state, so it is called only when the current setting
    // differs from the one wanted.
    if (EHorarioVerao != HorarioVerao()) MudaHorarioVerao();
}

void TBrioECFUrano::LeituraMemoriaFiscal(int ReducaoInicial, int ReducaoFinal, bool) {
    // Command 161 selects by reduction number and leaves the twelve date positions blank; 160
    // below fills the dates and blanks the eight number positions, so both have the same length.
    // The time limit grows with the range: reductions 10 to 12 give 3 x 30 = 90.
    EnviaComando("161" + std::string(12, ' ') + Numero(ReducaoInicial, 4) + Numero(ReducaoFinal, 4) + Fim,
                 (ReducaoFinal - ReducaoInicial + 1) * 30);
}

void TBrioECFUrano::LeituraMemoriaFiscal(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal, bool) {
    EnviaComando("160" + Ddmmyy(DataInicial) + Ddmmyy(DataFinal) + std::string(8, ' ') + Fim,
                 rtl::DaysBetween(DataInicial, DataFinal) * 30);
}

void TBrioECFUrano::LeituraMemoriaFiscalSerial(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal,
                                               rtl::TStringList& Linhas, bool) {
    // Cleared before sending, so a failed reading leaves an empty list and not the lines of an
    // earlier one.
    Linhas.Clear();
    // The length of the report is not known beforehand, so a negative value makes
    // VerificaFimLeitura wait for silence instead of counting bytes.
    fsBytesResp = -1;
    const std::string r = EnviaComando("16" + Ddmmyy(DataInicial) + Ddmmyy(DataFinal) + "00000000" + Fim,
                                       TimeOut() + rtl::DaysBetween(DataInicial, DataFinal) / 5);
    Linhas.SetText(r);
}

void RegistraDriverUrano() {
    // Ties the ecfUrano model to a function that builds the driver for its owner, who receives
    // sole ownership. It must run before that model can be created through this registration.
    TBrioECF::RegistraDriver(ecfUrano, [](TBrioECF* AOwner) -> std::unique_ptr<TBrioECFClass> {
        return std::make_unique<TBrioECFUrano>(AOwner);
    });
}

}  // namespace ecf
