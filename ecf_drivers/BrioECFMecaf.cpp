/*
 * Turns generic fiscal printer operations into Mecaf command strings and the reply texts back into
 * numbers, dates, tables and states. An operation joins a command code with fixed-width fields and
 * hands it to EnviaComando; EnviaComando_ECF below does the framing, the error mapping and the
 * low-paper warning. Getters read numbered registers through Registro and cut the text by 1-based
 * character positions, with data starting at character 6. Version, serial-independent
 * identification and tax numbers are cached until the next Ativar, while totals are asked of the
 * printer again. Field widths are part of the protocol: a changed padding shifts whatever follows
 * it.
 */
#include "ecf_drivers/BrioECFMecaf.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>

#include "ecf/BrioECF.h"
#include "ecf/BrioECFErro.h"
#include "ecf/BrioECFTabelas.h"
#include "ecf_drivers/BrioECFMecafProtocolo.h"
#include "platform/device/BrioDevice.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/Math.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"

namespace ecf {

using namespace mecaf;

namespace {

void Dorme(int ms) {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// An empty text counts as not accepted, so callers fall back to 0 or an empty string instead of
// cutting fields out of it.
bool Aceito(const std::string& r) { return !r.empty() && r[0] == '+'; }

std::string Ddmmyy(rtl::TDateTime d) { return rtl::FormatDateTime("ddmmyy", d); }

// Day, month and year at 6-7, 9-10 and 12-13 of a reply text ("dd/mm/yy"); 0 when no date.
rtl::TDateTime DataDaResposta(const std::string& r) {
    // The converted date is used when DataCurta reports success; a malformed or missing date ends
    // as 0.
    rtl::TDateTime d = 0;
    return comando::DataCurta(Campo(r, 6, 7), Campo(r, 9, 10), Campo(r, 12, 13), d) ? d : 0;
}

}  // namespace

// The device may be absent at this point, hence the test. The 40 columns hold until Ativar has
// read the firmware version.
TBrioECFMecaf::TBrioECFMecaf(TBrioECFComponenteBase* AOwner) : TBrioECFClass(AOwner) {
    if (fpDevice) fpDevice->SetHandShake(device::TBrioHandShake::hsRTS_CTS);
    fpModeloStr = "Mecaf";
    fpColunas = 40;
}

// The version text selects the command layouts in AbreCupom, VendeItem and EfetuaPagamento as well
// as the column count. One of the four marks anywhere in the text is enough; an empty version
// matches none and gives false.
bool TBrioECFMecaf::ModeloNovo() {
    const std::string v = NumVersao();
    for (const char* g : {"201", "301", "400", "302"})
        if (v.find(g) != std::string::npos) return true;
    return false;
}

// ---- Activation and transport ---------------------------------------------------------------

void TBrioECFMecaf::Ativar() {
    // Checked before anything is sent or opened, because the driver depends on RTS/CTS, which a
    // non-serial device does not offer.
    if (!fpDevice || !fpDevice->IsSerialPort())
        throw EBrioECFErro("A impressora: " + ModeloStr() + " requer\nPorta Serial:  (COM1, COM2, COM3, ...)");
    fpDevice->SetHandShake(device::TBrioHandShake::hsRTS_CTS);
    TBrioECFClass::Ativar();
    // The caches are emptied so that a different printer on the same port is not described by the
    // values of the previous one.
    fsNumVersao.clear();
    fsNumECF.clear();
    fsNumCRO.clear();
    fsCNPJ.clear();
    fsIE.clear();
    fsArredonda = ' ';
    try {
        // This is the first query after the port is active, so it doubles as the test that a
        // printer answers: a refused register 47 gives an empty version.
        if (NumVersao().empty()) throw EBrioECFNaoInicializado("Erro inicializando a impressora " + ModeloStr());
        if (ModeloNovo()) fpColunas = 48;
    } catch (...) {
        // Without this the port would stay active after a failed initialization; the original
        // exception still reaches the caller.
        Desativar();
        throw;
    }
    // A version holding "302" counts as new in ModeloNovo, and so takes the new command layouts,
    // yet prints 40 columns. This line must therefore follow the one that sets 48.
    if (fsNumVersao.find("302") != std::string::npos) fpColunas = 40;
}

// The number in the reply serves both outcomes: after '-' it selects the error message, and after
// '+' a 1 means low paper. Queries are left out of the warning, so polling registers or status
// does not raise it.
std::string TBrioECFMecaf::EnviaComando_ECF(const std::string& cmd) {
    EnviaFrame(*this, MontaFrame(cmd));
    const std::string texto = TextoResposta(fpRespostaComando);
    const int numero = NumeroErro(texto);
    std::string erro;
    if (!texto.empty() && texto[0] == '-')
        erro = MensagemErro(numero);
    else if (Aceito(texto) && numero == 1 && !Consulta(cmd))
        AvisaPoucoPapel();
    // Runs for accepted commands too, with an empty error text; number 33 is passed on as a
    // separate flag.
    TerminaComando(*this, erro, numero == 33);
    return texto;
}

// Reading goes on until the last byte received is ETX. The time limit parameter is left unchanged,
// so long replies get no extension here.
bool TBrioECFMecaf::VerificaFimLeitura(std::string& Retorno, rtl::TDateTime&) {
    return !Retorno.empty() && Retorno.back() == ETX;
}

// The number is zero-filled to two digits: register 7 is asked as "34M07".
std::string TBrioECFMecaf::Registro(int n) { return EnviaComando("34M" + Zeros(n, 2)); }

double TBrioECFMecaf::RegistroDinheiro(int n, size_t a, size_t b) {
    const std::string r = Registro(n);
    return Aceito(r) ? Dinheiro(Campo(r, a, b)) : 0;
}

// Each call sends a new "32" query, so two flags taken through two calls may come from different
// moments.
int TBrioECFMecaf::StatusPar(size_t Pos) { return Par(EnviaComando("32"), Pos); }

int TBrioECFMecaf::RegistroRelatorio() { return Par(Registro(84), 6); }

// ---- State and status -----------------------------------------------------------------------

TBrioECFEstado TBrioECFMecaf::Estado() {
    if (!fpAtivo) {
        fpEstado = estNaoInicializada;
        return fpEstado;
    }
    // One reply supplies all three values, so the tests below see a single consistent snapshot.
    const std::string s = EnviaComando("32");
    const int A = Par(s, 6), B = Par(s, 12), C = Par(s, 14);
    std::string ultimaZ;
    // Register 83 is read just when bit 2 is set, which saves a query otherwise. Removing the
    // slashes makes "05/03/24" into "050324", the form that Ddmmyy gives for today.
    if (Bit(A, 2)) ultimaZ = rtl::StringReplace(Campo(Registro(83), 6, 13), "/", "", rtl::rfReplaceAll);
    // The order is the priority: a pending Z wins over a pending X, and both win over an open
    // coupon. Bit 2 of A blocks the printer just when the last Z carries today's date; with an
    // older date the tests go on to the coupon and report bits.
    if (Bit(A, 5))
        fpEstado = estRequerZ;
    else if (Bit(B, 7))
        fpEstado = estRequerX;
    else if (Bit(A, 2) && ultimaZ == Ddmmyy(rtl::Now()))
        fpEstado = estBloqueada;
    else if (Bit(A, 0))
        fpEstado = Bit(C, 1) || Bit(C, 4) || Bit(C, 5) ? estPagamento : estVenda;
    else
        fpEstado = (RegistroRelatorio() & 0x07) != 0 ? estRelatorio : estLivre;
    return fpEstado;
}

bool TBrioECFMecaf::GavetaAberta() { return Bit(StatusPar(10), 1); }
bool TBrioECFMecaf::PoucoPapel() { return Bit(StatusPar(10), 6); }
bool TBrioECFMecaf::HorarioVerao() { return Bit(StatusPar(6), 6); }
bool TBrioECFMecaf::ChequePronto() { return Bit(StatusPar(12), 2); }

// The blank means not read yet. The first call takes bit 6 of the same register 84 value whose low
// three bits tell that a report is open.
bool TBrioECFMecaf::Arredonda() {
    if (fsArredonda == ' ') fsArredonda = Bit(RegistroRelatorio(), 6) ? 'S' : 'N';
    return fsArredonda == 'S';
}

// ---- Getters --------------------------------------------------------------------------------

namespace {
// Characters a-b of an accepted reply as a counter of n digits; empty when not accepted.
std::string Contador(const std::string& r, size_t a, size_t b, int n) {
    // Goes through an integer to change the width: "000012" with n = 4 becomes 12 and then "0012".
    // Text that is no number becomes zeros, which differs from the empty result of a refused
    // query.
    return Aceito(r) ? Zeros(rtl::StrToIntDef(rtl::Trim(Campo(r, a, b)), 0), n) : std::string();
}
std::string Texto(const std::string& r, size_t a, size_t b) {
    return Aceito(r) ? rtl::Trim(Campo(r, a, b)) : std::string();
}
}  // namespace

rtl::TDateTime TBrioECFMecaf::DataHora() {
    const std::string r = EnviaComando("33");
    rtl::TDateTime d = DataDaResposta(r);
    rtl::TDateTime t = 0;
    // The time fields follow the date at 15-16, 18-19 and 21-22. A field that is no number reads
    // as 0, and an impossible time such as hour 25 leaves the date alone as the result.
    if (rtl::TryEncodeTime(rtl::StrToIntDef(Campo(r, 15, 16), 0), rtl::StrToIntDef(Campo(r, 18, 19), 0),
                           rtl::StrToIntDef(Campo(r, 21, 22), 0), 0, t))
        d += t;
    return d;
}

// Register 83 holds the date of the last Z reduction as "dd/mm/yy" from character 6.
rtl::TDateTime TBrioECFMecaf::DataMovimento() {
    const std::string r = Registro(83);
    return Aceito(r) ? DataDaResposta(r) : 0;
}

std::string TBrioECFMecaf::NumCupom() { return Contador(Registro(41), 6, 11, 6); }
std::string TBrioECFMecaf::NumCRZ() { return Texto(Registro(42), 6, 9); }
std::string TBrioECFMecaf::NumSerie() { return Texto(Registro(49), 6, 15); }
std::string TBrioECFMecaf::NumCCF() { return Texto(Registro(82), 6, 11); }
std::string TBrioECFMecaf::NumCOOInicial() { return Texto(Registro(82), 12, 17); }
// The count sits far into the long reply of "31", not in a register of its own.
std::string TBrioECFMecaf::NumGNF() { return Contador(EnviaComando("31"), 352, 355, 4); }

std::string TBrioECFMecaf::NumCRO() {
    // A refused query leaves the cache empty, so the next call asks again instead of keeping the
    // failure. The version, ECF number and CNPJ getters follow the same pattern.
    if (fsNumCRO.empty()) fsNumCRO = Contador(Registro(43), 6, 9, 4);
    return fsNumCRO;
}
std::string TBrioECFMecaf::NumVersao() {
    if (fsNumVersao.empty()) fsNumVersao = Texto(Registro(47), 6, 12);
    return fsNumVersao;
}
std::string TBrioECFMecaf::NumECF() {
    if (fsNumECF.empty()) fsNumECF = Contador(Registro(48), 6, 11, 4);
    return fsNumECF;
}
std::string TBrioECFMecaf::CNPJ() {
    if (fsCNPJ.empty()) {
        const std::string r = Registro(88);
        fsCNPJ = Texto(r, 6, 23);
        // Register 88 carries both tax numbers, so one query fills both caches.
        fsIE = Texto(r, 24, 38);
    }
    return fsCNPJ;
}
std::string TBrioECFMecaf::IE() {
    // Called for its side effect of filling fsIE. An empty result is therefore possible when the
    // printer holds a CNPJ but no IE.
    CNPJ();
    return fsIE;
}

double TBrioECFMecaf::Subtotal() { return RegistroDinheiro(96, 6, 20); }
double TBrioECFMecaf::GrandeTotal() { return RegistroDinheiro(39, 6, 24); }
double TBrioECFMecaf::VendaBruta() { return RegistroDinheiro(40, 6, 24); }
double TBrioECFMecaf::TotalIsencao() { return RegistroDinheiro(32, 6, 20); }
double TBrioECFMecaf::TotalNaoTributado() { return RegistroDinheiro(33, 6, 20); }
double TBrioECFMecaf::TotalSubstituicaoTributaria() { return RegistroDinheiro(34, 6, 20); }
double TBrioECFMecaf::TotalDescontos() { return RegistroDinheiro(36, 6, 20); }
double TBrioECFMecaf::TotalAcrescimos() { return RegistroDinheiro(37, 6, 20); }
double TBrioECFMecaf::TotalCancelamentos() { return RegistroDinheiro(38, 6, 20); }
// The three ISSQN totals lie side by side in register 87 as fields of 15 characters: 6-20, 21-35
// and 36-50.
double TBrioECFMecaf::TotalDescontosISSQN() { return RegistroDinheiro(87, 6, 20); }
double TBrioECFMecaf::TotalAcrescimosISSQN() { return RegistroDinheiro(87, 21, 35); }
double TBrioECFMecaf::TotalCancelamentosISSQN() { return RegistroDinheiro(87, 36, 50); }

// The printer gives the difference to the subtotal, not the paid sum. With a subtotal of 10.00, a
// difference of 4.00 ending in '-' means 6.00 paid, and 2.50 without the sign means 12.50 paid.
double TBrioECFMecaf::TotalPago() {
    const std::string r = Registro(97);
    if (!Aceito(r)) return 0;
    const double falta = Dinheiro(Campo(r, 6, 20));
    const double sub = Subtotal();
    // Rounding to two decimals removes the binary residue of the subtraction, which matters to
    // EfetuaPagamento, where the result is compared with the subtotal.
    return rtl::RoundTo(r.back() == '-' ? sub - falta : sub + falta, -2);
}

// ---- Tables ---------------------------------------------------------------------------------

void TBrioECFMecaf::CarregaAliquotas() {
    // Both queries are made before the base call, so an exception from either leaves fpAliquotas
    // as it was.
    const std::string r86 = Registro(86);
    // H holds the service flags of rates 8 to 15 and L those of rates 0 to 7.
    const int H = Par(r86, 8), L = Par(r86, 10);
    const std::string r = EnviaComando("30");
    TBrioECFClass::CarregaAliquotas();
    for (int n = 0; n <= 15; ++n) {
        const size_t ini = static_cast<size_t>(6 + 4 * n);
        // The rates follow each other in four digits from character 6. Rate 3 stands at 18-21, and
        // "1800" there gives 18.00.
        const double aliq = rtl::RoundTo(rtl::StrToIntDef(Campo(r, ini, ini + 3), 0) / 100.0, -2);
        // An unprogrammed slot reads as zero and is skipped, so positions in the list need not
        // match slot numbers; Indice keeps the slot.
        if (aliq <= 0) continue;
        auto a = std::make_unique<TBrioECFAliquota>();
        a->Indice = "T" + Zeros(n, 2);
        a->Aliquota = aliq;
        if (n >= 8 ? Bit(H, n - 8) : Bit(L, n)) a->SetTipo('S');
        fpAliquotas->Add(std::move(a));
    }
}

void TBrioECFMecaf::LerTotaisAliquota() {
    for (TBrioECFAliquota* a : Aliquotas()) {
        // Registers 0 to 15 match the rate slots, so "T07" leads to register 7. A refused read
        // leaves the previous total in place.
        const int n = rtl::StrToIntDef(Campo(a->Indice, 2, 3), -1);
        if (n < 0) continue;
        const std::string r = Registro(n);
        if (Aceito(r)) a->Total = Dinheiro(Campo(r, 6, 20));
    }
}

// Rewrites the caller's text into the code that the sale command carries. "T5" and "TT5" both
// become "TT05" before the base search, while a text of another form, such as "18", goes to the
// base as given.
TBrioECFAliquota* TBrioECFMecaf::AchaICMSAliquota(std::string& AliquotaICMS) {
    std::string t = rtl::UpperCase(rtl::Trim(AliquotaICMS));
    if (t.rfind("TT", 0) == 0) t.erase(0, 1);
    if (!t.empty() && (t[0] == 'F' || t[0] == 'I' || t[0] == 'N')) {
        // Exempt, substituted and untaxed items have no entry in the rate table, so the code is
        // normalized, for example "F1" to "F00", and null is returned. Null here does not mean an
        // error.
        AliquotaICMS = std::string(1, t[0]) + "00";
        return nullptr;
    }
    if (!t.empty() && t[0] == 'T') {
        std::string d = Campo(t, 2, 3);
        while (d.size() < 2) d = "0" + d;
        AliquotaICMS = "TT" + d;
    }
    return TBrioECFClass::AchaICMSAliquota(AliquotaICMS);
}

void TBrioECFMecaf::ProgramaAliquota(double Aliquota, char Tipo, const std::string& Posicao) {
    const bool servico = std::toupper(static_cast<unsigned char>(Tipo)) == 'S';
    // The table is reloaded so that the search for a free slot works on what the printer holds
    // now.
    CarregaAliquotas();
    int pos = rtl::StrToIntDef(rtl::Trim(Posicao), -1);
    // An absent, unreadable or out-of-range position selects the first free slot from 1 on. With
    // slots 1 to 15 taken, the search passes 15 and the check below throws before anything is
    // sent.
    if (pos < 1 || pos > 15) {
        pos = 1;
        while (pos <= 16 && AchaICMSIndice("T" + Zeros(pos, 2))) ++pos;
    }
    if (pos > 15) throw EBrioECFErro("Não há espaço para programar novas Aliquotas");
    // A rate of 18% without the service flag in slot 3 goes out as "46", "03", "1800", "000".
    EnviaComando("46" + Zeros(pos, 2) + Zeros(Cents(Aliquota), 4) + (servico ? "001" : "000"));
    auto a = std::make_unique<TBrioECFAliquota>();
    a->Indice = "T" + Zeros(pos, 2);
    a->Aliquota = Aliquota;
    if (servico) a->SetTipo('S');
    fpAliquotas->Add(std::move(a));
}

void TBrioECFMecaf::CarregaFormasPagamento() {
    TBrioECFClass::CarregaFormasPagamento();
    try {
        for (int n = 0; n <= 15; ++n) {
            // Registers 50 to 65 are payment forms 0 to 15. The description takes characters 6-21
            // and the total 22-36.
            const std::string r = Registro(50 + n);
            const std::string desc = Texto(r, 6, 21);
            if (desc.empty()) continue;
            auto f = std::make_unique<TBrioECFFormaPagamento>();
            f->Indice = Zeros(n, 2);
            f->Descricao = desc;
            f->Total = Dinheiro(Campo(r, 22, 36));
            fpFormasPagamentos->Add(std::move(f));
        }
    } catch (...) {
        // A half-read table would look complete to later searches and could offer an occupied slot
        // as free, so it is dropped as a whole.
        fpFormasPagamentos.reset();
        throw;
    }
}

// Description and total share a register, so refreshing the totals rebuilds the table; entry
// pointers must not be kept across this call.
void TBrioECFMecaf::LerTotaisFormaPagamento() { CarregaFormasPagamento(); }

void TBrioECFMecaf::ProgramaFormaPagamento(std::string& Descricao, bool, const std::string& Posicao) {
    // The caller's string is changed: it comes back padded with blanks, while the table entry
    // stores it trimmed.
    Descricao = PadRight(Descricao, 16);
    CarregaFormasPagamento();
    int pos = rtl::StrToIntDef(rtl::Trim(Posicao), -1);
    // The automatic search starts at slot 0, although an explicit position is honoured from 1 on;
    // a requested "0" thus also means the first free slot.
    if (pos < 1 || pos > 15) {
        pos = 0;
        while (pos <= 16 && AchaFPGIndice(Zeros(pos, 2))) ++pos;
    }
    if (pos > 15) throw EBrioECFErro("Não há espaço para programar novas Formas de Pagamento");
    EnviaComando("29" + Zeros(pos, 2) + Descricao);
    auto f = std::make_unique<TBrioECFFormaPagamento>();
    f->Indice = Zeros(pos, 2);
    f->Descricao = rtl::TrimRight(Descricao);
    fpFormasPagamentos->Add(std::move(f));
}

void TBrioECFMecaf::CarregaComprovantesNaoFiscais() {
    TBrioECFClass::CarregaComprovantesNaoFiscais();
    try {
        for (int n = 16; n <= 31; ++n) {
            // Slots 16 to 31 continue the payment form numbering in registers 66 to 81. That is
            // why command "29" programs both tables and the slot number alone tells them apart.
            const std::string r = Registro(50 + n);
            const std::string desc = Texto(r, 6, 21);
            if (desc.empty()) continue;
            auto c = std::make_unique<TBrioECFComprovanteNaoFiscal>();
            c->Indice = Zeros(n, 2);
            c->Descricao = desc;
            c->Total = Dinheiro(Campo(r, 22, 36));
            fpComprovantesNaoFiscais->Add(std::move(c));
        }
    } catch (...) {
        fpComprovantesNaoFiscais.reset();
        throw;
    }
}

void TBrioECFMecaf::LerTotaisComprovanteNaoFiscal() { CarregaComprovantesNaoFiscais(); }

void TBrioECFMecaf::ProgramaComprovanteNaoFiscal(std::string& Descricao, const std::string&,
                                                 const std::string& Posicao) {
    Descricao = PadRight(Descricao, 16);
    CarregaComprovantesNaoFiscais();
    int pos = rtl::StrToIntDef(rtl::Trim(Posicao), -1);
    // A position below 16 would name a payment form, so it is replaced by a search among the
    // receipt slots.
    if (pos < 16 || pos > 31) {
        pos = 16;
        while (pos <= 32 && AchaCNFIndice(Zeros(pos, 2))) ++pos;
    }
    if (pos >= 32) throw EBrioECFErro("Não há espaço para programar novos Comprovantes não Fiscais");
    EnviaComando("29" + Zeros(pos, 2) + Descricao);
    auto c = std::make_unique<TBrioECFComprovanteNaoFiscal>();
    c->Indice = Zeros(pos, 2);
    c->Descricao = rtl::TrimRight(Descricao);
    fpComprovantesNaoFiscais->Add(std::move(c));
}

// ---- Fiscal coupon --------------------------------------------------------------------------

void TBrioECFMecaf::AbreCupom() {
    fpUltimaMsgPoucoPapel = 0;
    const std::string doc = rtl::Trim(Consumidor().Documento());
    // The document travels inside the opening command just on the older models, in a field of 28
    // characters.
    const std::string campo = !ModeloNovo() && !doc.empty() ? PadRight(doc, 28) : std::string();
    EnviaComando("10" + campo, 8);
    // The consumer is marked as sent when the document went out and there is no name or address,
    // since those two are not part of this command.
    Consumidor().SetEnviado(!campo.empty() && rtl::Trim(Consumidor().Nome()).empty() &&
                            rtl::Trim(Consumidor().Endereco()).empty());
}

void TBrioECFMecaf::VendeItem(const std::string& Codigo, const std::string& Descricao, const std::string& AliquotaECF,
                              double Qtd, double ValorUnitario, double ValorDescontoAcrescimo,
                              const std::string& Unidade, const std::string& TipoDescontoAcrescimo,
                              const std::string& DescontoAcrescimo, int) {
    if (Qtd > 9999) throw EBrioECFCMDInvalido("Quantidade deve ser inferior a 9999.");
    if (ValorDescontoAcrescimo > 0 && DescontoAcrescimo == "A")
        throw EBrioECFCMDInvalido("ECF " + ModeloStr() + " não permite Acréscimo por Item");
    std::string marca, qtd, preco;
    if (ModeloNovo()) {
        marca = fsDescricaoGrande ? "" : "-";
        qtd = Zeros(rtl::Round(Qtd * 1000), 6);
        preco = Zeros(Cents(ValorUnitario), 11);
    } else {
        qtd = Zeros(rtl::Round(Qtd * 1000), 7);
        // The older layout marks the price scale: a price with more than two decimals, such as
        // 2.345, goes as "H" and thousandths, 00000002345, while 2.34 goes as "G" and cents,
        // 00000000234.
        if (rtl::RoundTo(ValorUnitario, -2) != ValorUnitario) {
            marca = "H";
            preco = Zeros(rtl::Round(ValorUnitario * 1000), 11);
        } else {
            marca = "G";
            preco = Zeros(Cents(ValorUnitario), 11);
        }
    }
    // The first character tells how to read the digits: 10% becomes "%1000", while a value of 1.50
    // becomes "&" and 150 in 15 digits.
    const std::string desconto = TipoDescontoAcrescimo == "%" ? "%" + Zeros(Cents(ValorDescontoAcrescimo), 4)
                                                              : "&" + Zeros(Cents(ValorDescontoAcrescimo), 15);
    // The cut at 190 characters matches five lines of 38, which keeps the line count below to one
    // digit.
    std::string desc = Plain(rtl::Copy(rtl::TrimRight(Descricao), 1, 190));
    int linhas = 0;
    if (desc.size() <= 20 || !fsDescricaoGrande) {
        desc = PadRight(desc, 20);
    } else {
        // Rounds up to full lines: 45 characters give (45 + 37) / 38 = 2 lines, filled to 76. A
        // count of 0 announces the 20-character form instead.
        linhas = static_cast<int>((desc.size() + 37) / 38);
        desc.resize(static_cast<size_t>(linhas) * 38, ' ');
    }
    EnviaComando("11" + marca + qtd + preco + AliquotaECF + desconto + PadRight(Unidade, 2) + PadRight(Codigo, 13) +
                     std::to_string(linhas) + desc,
                 2);
}

void TBrioECFMecaf::CancelaItemVendido(int NumItem) { EnviaComando("12" + Zeros(NumItem, 3), 1); }

void TBrioECFMecaf::SubtotalizaCupom(double DescontoAcrescimo, const std::string&) {
    // The digits carry no sign; the "@" marks a surcharge. Thus 5.00 sends "06@&" and -5.00 sends
    // "06&", both followed by 500 in 15 digits.
    EnviaComando(std::string("06") + (DescontoAcrescimo > 0 ? "@" : "") + "&" +
                     Zeros(Cents(std::fabs(DescontoAcrescimo)), 15),
                 2);
    fsVinculado = false;
}

void TBrioECFMecaf::EfetuaPagamento(const std::string& CodFormaPagto, double Valor, const std::string& Observacao,
                                    bool ImprimeVinculado, int) {
    if (ImprimeVinculado) {
        // Refused before the payment is sent, so the coupon stays as it was.
        if (fsVinculado)
            throw EBrioECFErro("Já existe Forma de Pagamento com \ncomprovante NAO fiscal vinculado pendente. \n"
                               "Impressora: " +
                               ModeloStr() + " aceita apenas um \nComprovante não Fiscal Viculado por Cupom.");
        fsVinculado = true;
    }
    std::string obs = ModeloNovo() ? std::string() : Plain(Observacao);
    std::string marca;
    // The mark gives the length of the note: "2" for a field of 40 and "4" for one of 80. Newer
    // models get an empty note, hence no mark.
    if (obs.size() < 42) {
        if (obs.size() > 1) {
            marca = "2";
            obs = PadRight(obs, 40);
        }
    } else {
        marca = "4";
        obs = PadRight(obs, 80);
    }
    EnviaComando("07" + CodFormaPagto + Zeros(Cents(Valor), 15) + marca + obs, 5);
    // When the payments exceed the subtotal, a payment of zero value follows in the form named
    // "Dinheiro", or in slot 00 when the table has none. Both totals are read back from the
    // printer, so this must come after the first payment.
    if (TotalPago() > Subtotal()) {
        TBrioECFFormaPagamento* dinheiro = AchaFPGDescricao("Dinheiro", false, true);
        EnviaComando("07" + (dinheiro ? dinheiro->Indice : std::string("00")) + std::string(15, '0'), 5);
    }
}

void TBrioECFMecaf::FechaCupom(const std::string& Observacao, int) {
    std::string texto;
    const std::string linhas = TBrioECF::AjustaLinhas(Plain(Observacao), fpColunas, 8);
    size_t ini = 0;
    while (ini < linhas.size()) {
        size_t lf = linhas.find('\n', ini);
        if (lf == std::string::npos) lf = linhas.size();
        std::string l = linhas.substr(ini, lf - ini);
        if (!l.empty() && l.back() == '\r') l.pop_back();
        // Lines are filled to the full width. A blank line in the middle is kept as a row of
        // blanks, while a last piece holding nothing but a CR is dropped.
        if (!(lf == linhas.size() && l.empty())) texto += PadRight(l, fpColunas) + "\n";
        ini = lf + 1;
    }
    const int lfs = static_cast<int>(std::count(texto.begin(), texto.end(), '\n'));
    // The length counts the line feeds too: two lines of 40 columns give 82, sent as "082". The
    // timeout grows by one for each line.
    EnviaComando("08S" + Zeros(static_cast<int64_t>(texto.size()), 3) + texto, lfs + 7);
    fsVinculado = false;
}

void TBrioECFMecaf::CancelaCupom(int) {
    try {
        EnviaComando("14", 18);
    } catch (const std::exception& e) {
        // The case is recognized by the digits 51 in the exception text, so the error messages
        // must keep showing the number. Other errors go on to the caller.
        if (std::string(e.what()).find("51") == std::string::npos) throw;
        // After that refusal, an item of 0.01 is sold and the cancellation is sent a second time;
        // a failure now is not caught.
        VendeItem("00000", "CUPOM SERA CANCELADO", "NN", 1, 0.01, 0, "", "%", "D", -1);
        EnviaComando("14", 18);
    }
    // Leaves no report or receipt open behind the cancelled coupon.
    FechaRelatorio();
}

// ---- Non-fiscal receipt, reports, drawer, cheque --------------------------------------------

void TBrioECFMecaf::AbreNaoFiscal(const std::string&, const std::string&, const std::string&) {
    EnviaComando("22", 10);
}

void TBrioECFMecaf::RegistraItemNaoFiscal(const std::string& CodCNF, double Valor, const std::string& Obs) {
    EnviaComando("23" + CodCNF + Zeros(Cents(Valor), 15) + "&" + std::string(15, '0'), 5);
    // The note has no field in command "23", so it is printed as free text lines, limited to two
    // full rows.
    if (!rtl::Trim(Obs).empty()) LinhaRelatorioGerencial(rtl::Copy(Obs, 1, 2 * fpColunas));
}

void TBrioECFMecaf::FechaNaoFiscal(const std::string&, int) { EnviaComando("21", 12); }
void TBrioECFMecaf::CancelaNaoFiscal() { EnviaComando("25", 10); }

// The same command 15 as LeituraX, which ends in 0 instead of 1.
void TBrioECFMecaf::AbreRelatorioGerencial(int) { EnviaComando("151", 40); }
void TBrioECFMecaf::LinhaRelatorioGerencial(const std::string& Linha, int) {
    EnviaTextoLinhaPorLinha(Plain(Linha), "260");
}
void TBrioECFMecaf::LinhaCupomVinculado(const std::string& Linha) { EnviaTextoLinhaPorLinha(Plain(Linha), "260"); }

void TBrioECFMecaf::AbreCupomVinculado(const std::string&, const std::string&, const std::string&, double) {
    EnviaComando("20", 8);
}

void TBrioECFMecaf::FechaRelatorio() {
    // Register 84 is asked first, so with no report open nothing is closed and the call does no
    // harm when repeated.
    if ((RegistroRelatorio() & 0x07) != 0) EnviaComando("21", 12);
}

void TBrioECFMecaf::AbreGaveta() {
    Dorme(300);
    // The hex escape ends before the P, which is no hexadecimal digit; a following letter from A
    // to F would be absorbed into it.
    EnviaComando("240\x14P");
}

void TBrioECFMecaf::ImprimeCheque(const std::string&, double Valor, const std::string& Favorecido,
                                  const std::string& Cidade, rtl::TDateTime Data, const std::string& Observacao) {
    const std::string obs = Plain(rtl::Copy(Observacao, 1, 160));
    EnviaComando("011");
    // The fields before the note have fixed widths, so the note can go last without padding, cut
    // to 160 characters.
    EnviaComando("02" + std::string("\x24\x4b\x48\x0a\x24\x0a\x24\x24\x28\x24\x24\x4b", 12) +
                     Zeros(Cents(Valor), 15) + PadRight(Favorecido, 80) + PadRight(Cidade, 20) + "1" +
                     rtl::FormatDateTime("ddmmyy", Data) + obs,
                 10);
}

void TBrioECFMecaf::CancelaImpressaoCheque() { EnviaComando("04"); }

// ---- Readings -------------------------------------------------------------------------------

void TBrioECFMecaf::LeituraX() { EnviaComando("150", 40); }
void TBrioECFMecaf::ReducaoZ(rtl::TDateTime) { EnviaComando("160", 40); }

void TBrioECFMecaf::MudaHorarioVerao() { MudaHorarioVerao(!HorarioVerao()); }
void TBrioECFMecaf::MudaHorarioVerao(bool EHorarioVerao) { EnviaComando(EHorarioVerao ? "27+" : "27-", 3); }
void TBrioECFMecaf::MudaArredondamento(bool Arredondar) { EnviaComando(Arredondar ? "501" : "500"); }

void TBrioECFMecaf::LeituraMemoriaFiscal(int ReducaoInicial, int ReducaoFinal, bool) {
    // The timeout grows with the range: reductions 1 to 50 give 449. The reading by date adds the
    // number of days in the same way.
    EnviaComando("18" + Zeros(ReducaoInicial, 4) + Zeros(ReducaoFinal, 4), ReducaoFinal - ReducaoInicial + 400);
}

void TBrioECFMecaf::LeituraMemoriaFiscal(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal, bool) {
    EnviaComando("17" + Ddmmyy(DataInicial) + Ddmmyy(DataFinal), rtl::DaysBetween(DataInicial, DataFinal) + 400);
}

void TBrioECFMecaf::LeituraSerial(const std::string& cmd, int TimeOutMin, rtl::TStringList& Linhas) {
    // Cleared before the command, so a failed reading leaves an empty list and not the lines of an
    // earlier one.
    Linhas.Clear();
    std::string r = EnviaComando(cmd, TimeOutMin);
    // NUL bytes become blanks so that the text can be split into lines whole and the columns keep
    // their places.
    for (char& c : r)
        if (c == '\0') c = ' ';
    Linhas.SetText(r);
}

void TBrioECFMecaf::LeituraMemoriaFiscalSerial(int ReducaoInicial, int ReducaoFinal, rtl::TStringList& Linhas, bool) {
    LeituraSerial("37" + Zeros(ReducaoInicial, 4) + Zeros(ReducaoFinal, 4), ReducaoFinal - ReducaoInicial + 60,
                  Linhas);
}

void TBrioECFMecaf::LeituraMemoriaFiscalSerial(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal,
                                               rtl::TStringList& Linhas, bool) {
    LeituraSerial("36" + Ddmmyy(DataInicial) + Ddmmyy(DataFinal), rtl::DaysBetween(DataInicial, DataFinal) + 60,
                  Linhas);
}

// The driver can be created by the component after this has run; the factory makes a new instance
// for the owner it receives.
void RegistraDriverMecaf() {
    TBrioECF::RegistraDriver(ecfMecaf, [](TBrioECF* AOwner) -> std::unique_ptr<TBrioECFClass> {
        return std::make_unique<TBrioECFMecaf>(AOwner);
    });
}

}  // namespace ecf
