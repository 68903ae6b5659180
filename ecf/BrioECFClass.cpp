/*
 * Base of the fiscal printer drivers: it sends commands one at a time, keeps the printer's tables
 * and supplies defaults that a driver overrides. EnviaComando opens the port, refuses a second
 * command while one waits, checks the line and calls EnviaComando_ECF; LeRespostaComando and
 * LerResposta gather a reply into fpRespostaComando, with or without the wait window. Tables load
 * on first use through the owner component, and documents of several steps go through
 * ComponenteECF(). Reports switch the shared retry and window flags and restore them afterwards,
 * and log lines are held back and written together when a command or sale item ends.
 */
#include "ecf/BrioECFClass.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string_view>
#include <thread>

#include "ecf/BrioECFFormMsg.h"
#include "platform/device/BrioDevice.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Math.h"
#include "platform/rtl/StrUtils.h"
#include "platform/ui/Application.h"
#include "platform/ui/BloqueioEntrada.h"
#include "platform/ui/Dialogs.h"

namespace ecf {

TBrioECFComponenteBase::~TBrioECFComponenteBase() = default;

namespace {

void Dorme(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Rethrows the stored exception just to learn its type. The text is returned by value, so it
// outlives the exception object; anything outside the two known families gets a fixed text.
std::string MensagemDe(std::exception_ptr e) {
    try {
        std::rethrow_exception(e);
    } catch (const rtl::Exception& ex) {
        return ex.Message();
    } catch (const std::exception& ex) {
        return ex.what();
    } catch (...) {
        return "Erro desconhecido";
    }
}

// Runs `f`, ignoring any error.
template <class F>
void Ignorando(F&& f) {
    try {
        f();
    } catch (...) {
    }
}

// "-- dd/mm hh:nn:ss:zzz ", the stamp of a log line. Written digit by digit: a few lines go to the
// log for every command.
struct TCarimboDoLog {
    // The usual stamp takes 22 characters. The rest is room for the snprintf path, whose fields
    // may be wider. No terminator is added on the digit path, so read it through Texto() and not
    // as a C string.
    char texto[32];
    size_t tamanho = 0;
    std::string_view Texto() const { return {texto, tamanho}; }
};

// Builds the stamp in a buffer inside the returned struct, without allocating. For 5 March,
// 14:07:09 and 45 ms the result is "-- 05/03 14:07:09:045 ".
TCarimboDoLog CarimboDoLog(int dia, int mes, int hora, int min, int seg, int ms) {
    TCarimboDoLog c;
    // The digit writer below can only express two digits per field, and three for the
    // milliseconds. A negative or larger value would yield characters that are not digits, so such
    // input goes to snprintf instead.
    const auto dentro = [](int v, int limite) { return v >= 0 && v < limite; };
    if (!dentro(dia, 100) || !dentro(mes, 100) || !dentro(hora, 100) || !dentro(min, 100) || !dentro(seg, 100) ||
        !dentro(ms, 1000)) {
        const int n = std::snprintf(c.texto, sizeof c.texto, "-- %02d/%02d %02d:%02d:%02d:%03d ", dia, mes, hora, min,
                                    seg, ms);
        // snprintf returns the length it wanted, which may exceed the buffer, or a negative number
        // on error. The clamp keeps tamanho between 0 and 31, inside texto.
        c.tamanho = static_cast<size_t>(std::clamp(n, 0, static_cast<int>(sizeof c.texto) - 1));
        return c;
    }
    char* p = c.texto;
    // Writes two digits and the separator that follows them, moving p along. It relies on the
    // range check above: v must be 0 to 99.
    const auto dois = [&p](int v, char depois) {
        *p++ = static_cast<char>('0' + v / 10);
        *p++ = static_cast<char>('0' + v % 10);
        *p++ = depois;
    };
    *p++ = '-';
    *p++ = '-';
    *p++ = ' ';
    dois(dia, '/');
    dois(mes, ' ');
    dois(hora, ':');
    dois(min, ':');
    dois(seg, ':');
    *p++ = static_cast<char>('0' + ms / 100);
    // The hundreds digit is already out, so the remainder goes through the two-digit writer. 45 ms
    // gives '0' and then "45", and 7 ms gives '0' and then "07".
    dois(ms % 100, ' ');
    c.tamanho = static_cast<size_t>(p - c.texto);
    return c;
}

// Control bytes as the log writes them. The printable runs between them are copied whole.
std::string TraduzBytes(const std::string& s) {
    // Indexed by the byte value, 0 to 31. A null entry means the byte has no name here and is
    // written as its decimal number.
    static const char* const nomes[32] = {"[NUL]", "[SOH]", "[STX]", "[ETX]", nullptr, "[ENQ]", "[ACK]", nullptr,
                                          "[BS]",  "[TAB]", "[LF]",  nullptr, "[FF]",  "[CR]",  nullptr, nullptr,
                                          nullptr, "[WAK]", nullptr, nullptr, nullptr, "[NAK]", nullptr, nullptr,
                                          nullptr, nullptr, nullptr, "[ESC]", "[FS]",  "[GS]",  nullptr, nullptr};
    std::string out;
    out.reserve(s.size());
    const char* p = s.data();
    const char* const fim = p + s.size();
    // Each turn copies one printable run (32 to 126) and then translates the single byte that
    // ended it. A text ending in a printable run leaves through the break, before any byte past
    // the end is read.
    while (p < fim) {
        const char* q = p;
        while (q < fim && static_cast<unsigned char>(*q) >= 32 && static_cast<unsigned char>(*q) <= 126) ++q;
        out.append(p, static_cast<size_t>(q - p));
        if (q == fim) break;
        const auto c = static_cast<unsigned char>(*q);
        if (c < 32 && nomes[c]) {
            out += nomes[c];
        } else {
            char numero[8];
            char* n = numero;
            *n++ = '[';
            // Leading zeros are left out: byte 7 gives "[7]", 127 gives "[127]" and 200 gives
            // "[200]". The longest form has five characters, so it fits in numero.
            if (c >= 100) *n++ = static_cast<char>('0' + c / 100);
            if (c >= 10) *n++ = static_cast<char>('0' + c / 10 % 10);
            *n++ = static_cast<char>('0' + c % 10);
            *n++ = ']';
            out.append(numero, static_cast<size_t>(n - numero));
        }
        p = q + 1;
    }
    return out;
}

// Lines of at most `colunas` bytes, broken at every line feed and at the column limit.
std::vector<std::string> QuebraLinhas(const std::string& texto, int colunas) {
    std::vector<std::string> linhas;
    // The column loop below advances by colunas. Zero would never advance, and a negative value
    // would turn into a huge unsigned step.
    if (colunas < 1) colunas = 1;
    size_t inicio = 0;
    while (true) {
        size_t fim = texto.find('\n', inicio);
        std::string par = texto.substr(inicio, fim == std::string::npos ? std::string::npos : fim - inicio);
        // Takes off one carriage return, so CR LF and a lone LF break the text in the same way and
        // the CR takes up no column.
        if (!par.empty() && par.back() == '\r') par.pop_back();
        // The column loop adds nothing for an empty segment, so a blank line has to be added here
        // to be kept. With 4 columns, "abcdef\n\nxy" becomes "abcd", "ef", "" and "xy".
        if (par.empty()) linhas.emplace_back();
        for (size_t p = 0; p < par.size(); p += static_cast<size_t>(colunas))
            linhas.push_back(par.substr(p, static_cast<size_t>(colunas)));
        if (fim == std::string::npos) break;
        inicio = fim + 1;
    }
    // A text ending in a line feed has no empty line after it.
    if (linhas.size() > 1 && linhas.back().empty() && !texto.empty() && texto.back() == '\n') linhas.pop_back();
    return linhas;
}

// Maps a numeric page to the library's code page. On false, cp is left as the caller set it, which
// is why callers give it a starting value.
bool PaginaConhecida(uint16_t pagina, rtl::TCodePage& cp) {
    switch (pagina) {
        case 850: cp = rtl::TCodePage::CP850; return true;
        case 852: cp = rtl::TCodePage::CP852; return true;
        case 1252: cp = rtl::TCodePage::CP1252; return true;
        case 65001: cp = rtl::TCodePage::UTF8; return true;
        default: return false;
    }
}

// The formats given here include settings such as fsMsgAguarde. One that does not fit its
// arguments is shown as it stands, so a bad message text cannot break off a print job.
std::string FormataOuCru(const std::string& formato, std::initializer_list<rtl::FormatArg> args) {
    try {
        return rtl::Format(formato, args);
    } catch (...) {
        return formato;
    }
}

// Counters arrive as text, often padded with zeros: "000123" gives 123, and an empty or
// non-numeric text gives 0.
int NumeroOuZero(const std::string& s) { return rtl::StrToIntDef(rtl::Trim(s), 0); }

// One character for a day, month or two-digit year: 0-9, then A-Z (above 35: Z).
char CaractereRFD(int v) {
    if (v < 0) v = 0;
    if (v <= 9) return static_cast<char>('0' + v);
    if (v > 35) v = 35;
    return static_cast<char>('A' + v - 10);
}

}  // namespace

// Builds an 11-character name plus the dot: three of id, five of serial, then day, month and year
// as one character each. Id "BR", serial "1234567" and 15/03/2024 give "BR134567.F3O".
std::string MontaNomeArquivoRFD(const std::string& RFDID, const std::string& NumSerie, rtl::TDateTime Data) {
    // A short id is filled with '1' on the right, and an empty one becomes "111". The length has
    // to stay at three for the parts after it to keep their positions.
    std::string id = rtl::LeftStr(RFDID, 3);
    while (rtl::Length(id) < 3) id += '1';
    std::string serie = rtl::RightStr(rtl::Trim(NumSerie), 5);
    // Together with RightStr this fixes the serial at five characters: a long one keeps its last
    // five, and a short one gets zeros on the left, so "42" becomes "00042".
    serie = rtl::PadLeft(serie, 5, '0');
    int ano = 0, mes = 0, dia = 0;
    rtl::DecodeDate(Data, ano, mes, dia);
    return id + serie + "." + CaractereRFD(dia) + CaractereRFD(mes) + CaractereRFD(ano % 100);
}

// ---- Construction ----------------------------------------------------------

TBrioECFClass::TBrioECFClass(TBrioECFComponenteBase* AOwner) {
    // The owner is dereferenced on the next lines and in most later operations, so a null one is
    // refused before anything is set. A null device is accepted, and the methods that use it test
    // for that.
    if (!AOwner) throw EBrioECFErro("Essa Classe deve ser instanciada por TBrioECF");
    fpOwner = AOwner;
    fpDevice = AOwner->Device();
    if (fpDevice) fpDevice->SetDefaultValues();
    fpDadosReducaoZClass = std::make_unique<TBrioECFDadosRZ>();
    fpConsumidor = std::make_unique<TBrioECFConsumidor>();
    fpInfoRodapeCupom = std::make_unique<TBrioECFRodape>();
    fpRespostasComando = std::make_unique<TBrioInformacoes>();
}

// The order matters: deactivation may still fire events, the window is dropped next, and the log
// goes last so that lines still pending reach the file before the descriptor closes.
TBrioECFClass::~TBrioECFClass() {
    // The qualified call runs this class's own Desativar, since the derived part of the object is
    // already gone. An error must not leave a destructor, hence Ignorando.
    Ignorando([this] { TBrioECFClass::Desativar(); });
    fpDevice = nullptr;
    fsFormMsg.reset();
    EscreveLogPendente();
    FechaLog();
}

// Setting the same name again leaves the open file alone. For a new name the pending lines must go
// out before fsArqLOG changes, because EscreveLog takes its target from that field.
void TBrioECFClass::SetArqLOG(const std::string& Value) {
    if (Value != fsArqLOG) {
        EscreveLogPendente();  // what was logged goes to the file it was logged for
        FechaLog();
    }
    fsArqLOG = Value;
}

// May be called at any time, also when nothing is open. With the descriptor at -1 and the name
// empty, the next EscreveLog opens the file afresh.
void TBrioECFClass::FechaLog() {
    if (fsLogFd >= 0) ::close(fsLogFd);
    fsLogFd = -1;
    fsLogNome.clear();
}

// ---- Settings ------------------------------------------------------------------

int TBrioECFClass::TimeOut() const { return fpDevice ? fpDevice->TimeOut() : 0; }

void TBrioECFClass::SetTimeOut(int Value) {
    if (fpDevice) fpDevice->SetTimeOut(Value);
}

// An empty setting stays empty instead of becoming a lone separator, which would point at the root
// directory.
std::string TBrioECFClass::PathDLL() const {
    const std::string p = rtl::Trim(fsPathDLL);
    return p.empty() ? p : rtl::IncludeTrailingPathDelimiter(p);
}

void TBrioECFClass::SetDecimaisPreco(int Value) { fpDecimaisPreco = Value; }
void TBrioECFClass::SetDecimaisQtd(int Value) { fpDecimaisQtd = Value; }

void TBrioECFClass::SetAtivo(bool Value) {
    if (Value)
        Ativar();
    else
        Desativar();
}

TBrioECFConfigBarras* TBrioECFClass::ConfigBarras() const { return fpOwner->ConfigBarras(); }

// The event fires on a real change only, so repeated calls with the same value are silent.
// EnviaComando also uses this flag as its guard against a second command.
void TBrioECFClass::SetAguardandoResposta(bool Value) {
    if (Value == fsAguardandoResposta) return;
    fsAguardandoResposta = Value;
    if (OnAguardandoRespostaChange) OnAguardandoRespostaChange(fpOwner);
}

// ---- Tables ----------------------------------------------------------------------

namespace {

// A table not loaded yet is loaded through the component (which runs the
// driver's loader); the base loader makes sure it exists afterwards. The label
// of the operation under way is put back, so that its own command is logged
// under it after the load's commands.
template <class Lista>
Lista& Carregada(std::unique_ptr<Lista>& campo, TBrioECFComponenteBase* owner,
                 void (TBrioECFComponenteBase::*carga)(), TBrioECFClass* driver,
                 void (TBrioECFClass::*cargaBase)()) {
    // A null pointer means not loaded. An empty table that was loaded is kept, so a printer with
    // no entries is not asked again at each access.
    if (!campo) {
        const std::string rotulo = driver->ComandoLOG();
        try {
            (owner->*carga)();
        } catch (...) {
            // The label is restored on failure too, because the caller may catch the error and go
            // on with its own command.
            driver->SetComandoLOG(rotulo);
            throw;
        }
        driver->SetComandoLOG(rotulo);
    }
    // The component's loader may return without filling this driver's field. The base loader then
    // creates the table, so the dereference below has an object to refer to.
    if (!campo) (driver->*cargaBase)();
    return *campo;
}

}  // namespace

TBrioECFAliquotas& TBrioECFClass::Aliquotas() {
    return Carregada(fpAliquotas, fpOwner, &TBrioECFComponenteBase::CarregaAliquotas, this,
                     &TBrioECFClass::CarregaBaseAliquotas);
}

TBrioECFTotalizadoresNaoTributados& TBrioECFClass::TotalizadoresNaoTributados() {
    return Carregada(fpTotalizadoresNaoTributados, fpOwner, &TBrioECFComponenteBase::CarregaTotalizadoresNaoTributados,
                     this, &TBrioECFClass::CarregaBaseTotalizadores);
}

TBrioECFFormasPagamento& TBrioECFClass::FormasPagamento() {
    return Carregada(fpFormasPagamentos, fpOwner, &TBrioECFComponenteBase::CarregaFormasPagamento, this,
                     &TBrioECFClass::CarregaBaseFormasPagamento);
}

TBrioECFRelatoriosGerenciais& TBrioECFClass::RelatoriosGerenciais() {
    return Carregada(fpRelatoriosGerenciais, fpOwner, &TBrioECFComponenteBase::CarregaRelatoriosGerenciais, this,
                     &TBrioECFClass::CarregaBaseRelatoriosGerenciais);
}

TBrioECFComprovantesNaoFiscais& TBrioECFClass::ComprovantesNaoFiscais() {
    return Carregada(fpComprovantesNaoFiscais, fpOwner, &TBrioECFComponenteBase::CarregaComprovantesNaoFiscais, this,
                     &TBrioECFClass::CarregaBaseComprovantesNaoFiscais);
}

TBrioECFUnidadesMedida& TBrioECFClass::UnidadesMedida() {
    return Carregada(fpUnidadesMedida, fpOwner, &TBrioECFComponenteBase::CarregaUnidadesMedida, this,
                     &TBrioECFClass::CarregaBaseUnidadesMedida);
}

// The qualified calls in these wrappers run this class's own loaders even where a driver has an
// override. A member pointer to a virtual function would reach the override instead.
void TBrioECFClass::CarregaBaseAliquotas() { TBrioECFClass::CarregaAliquotas(); }
void TBrioECFClass::CarregaBaseTotalizadores() { TBrioECFClass::CarregaTotalizadoresNaoTributados(); }
void TBrioECFClass::CarregaBaseFormasPagamento() { TBrioECFClass::CarregaFormasPagamento(); }
void TBrioECFClass::CarregaBaseRelatoriosGerenciais() { TBrioECFClass::CarregaRelatoriosGerenciais(); }
void TBrioECFClass::CarregaBaseComprovantesNaoFiscais() { TBrioECFClass::CarregaComprovantesNaoFiscais(); }
void TBrioECFClass::CarregaBaseUnidadesMedida() { TBrioECFClass::CarregaUnidadesMedida(); }

// The base loaders replace the table with an empty one. The previous object is destroyed, so
// pointers to its entries obtained earlier are no longer valid.
void TBrioECFClass::CarregaAliquotas() { fpAliquotas = std::make_unique<TBrioECFAliquotas>(); }
void TBrioECFClass::CarregaFormasPagamento() { fpFormasPagamentos = std::make_unique<TBrioECFFormasPagamento>(); }
void TBrioECFClass::CarregaRelatoriosGerenciais() {
    fpRelatoriosGerenciais = std::make_unique<TBrioECFRelatoriosGerenciais>();
}
void TBrioECFClass::CarregaComprovantesNaoFiscais() {
    fpComprovantesNaoFiscais = std::make_unique<TBrioECFComprovantesNaoFiscais>();
}
void TBrioECFClass::CarregaUnidadesMedida() { fpUnidadesMedida = std::make_unique<TBrioECFUnidadesMedida>(); }

void TBrioECFClass::CarregaTotalizadoresNaoTributados() {
    // The list is filled in a local and moved into the field at the end. If adding an entry fails,
    // the earlier table stays as it was.
    auto lista = std::make_unique<TBrioECFTotalizadoresNaoTributados>();
    auto novo = [&](const char* indice, char tipo) {
        TBrioECFTotalizadorNaoTributado* t = lista->New();
        t->Indice = indice;
        t->SetTipo(tipo);
    };
    novo("F1", 'T');
    novo("I1", 'T');
    novo("N1", 'T');
    // The 'S' entries exist only with fpMFD set: three totalizers without it, six with it. The
    // index texts must match the ones LerTotaisTotalizadoresNaoTributados compares.
    if (fpMFD) {
        novo("FS1", 'S');
        novo("IS1", 'S');
        novo("NS1", 'S');
    }
    fpTotalizadoresNaoTributados = std::move(lista);
}

// Fills each entry from the getter that belongs to its index. An index outside these six keeps the
// Total it had, so a driver that adds entries has to read those itself.
void TBrioECFClass::LerTotaisTotalizadoresNaoTributados() {
    for (TBrioECFTotalizadorNaoTributado* t : TotalizadoresNaoTributados()) {
        if (t->Indice == "F1")
            t->Total = TotalSubstituicaoTributaria();
        else if (t->Indice == "I1")
            t->Total = TotalIsencao();
        else if (t->Indice == "N1")
            t->Total = TotalNaoTributado();
        else if (t->Indice == "FS1")
            t->Total = TotalSubstituicaoTributariaISSQN();
        else if (t->Indice == "IS1")
            t->Total = TotalIsencaoISSQN();
        else if (t->Indice == "NS1")
            t->Total = TotalNaoTributadoISSQN();
    }
}

// Returns the first entry with the same rate, or null. Any Tipo other than 'T' or 'S' accepts both
// kinds, so with 18% registered as 'S' and then 'T', a blank type finds the 'S' one.
TBrioECFAliquota* TBrioECFClass::AchaICMSAliquota(double Aliquota, char Tipo) {
    const bool qualquer = Tipo != 'T' && Tipo != 'S';
    // Both sides are rounded to two decimals before the exact comparison. Otherwise 17.999999 from
    // a calculation would not match a registered 18.00.
    const double alvo = rtl::SimpleRoundTo(Aliquota, -2);
    for (TBrioECFAliquota* a : Aliquotas())
        if (rtl::SimpleRoundTo(a->Aliquota, -2) == alvo && (qualquer || a->Tipo() == Tipo)) return a;
    return nullptr;
}

// Accepts a totalizer code ("F1", "SI"), an index after T or S ("T01"), or a rate with an optional
// type ("18", "5S"), and rewrites the argument to the index to send. A null result has two
// meanings: the code is a valid non-taxed totalizer, or an index given after T or S is not in the
// table.
TBrioECFAliquota* TBrioECFClass::AchaICMSAliquota(std::string& AliquotaICMS) {
    const std::string recebido = AliquotaICMS;
    const std::string texto = rtl::UpperCase(rtl::Trim(AliquotaICMS));
    if (texto.empty()) throw EBrioECFCMDInvalido("Aliquota inválida: " + recebido);

    // Digit at a 1-based position, 1 when missing or not a digit, limited to 1..3.
    auto digito = [&](size_t pos) {
        // With nothing usable at that position the first totalizer is meant, so "F" leads to F1.
        // Digits outside the range are pulled in: "F0" becomes F1 and "F7" becomes F3.
        int d = 1;
        if (texto.size() >= pos && texto[pos - 1] >= '0' && texto[pos - 1] <= '9') d = texto[pos - 1] - '0';
        return std::clamp(d, 1, 3);
    };
    // The code must exist in the non-taxed table, or the call throws. It returns null on success
    // because these totalizers have no rate entry; the caller's result is the rewritten
    // AliquotaICMS.
    auto exigeTotalizador = [&](const std::string& codigo) -> TBrioECFAliquota* {
        AliquotaICMS = codigo;
        if (!AchaTotalizadorNaoTributadoIndice(codigo)) throw EBrioECFCMDInvalido("Aliquota inválida: " + codigo);
        return nullptr;
    };
    // An unknown index does not throw here: null comes back and AliquotaICMS holds the code
    // without its letter. A match replaces it with the index as spelled in the table.
    auto porCodigo = [&](const std::string& codigo) {
        AliquotaICMS = codigo;
        TBrioECFAliquota* a = AchaICMSIndice(codigo);
        if (a) AliquotaICMS = a->Indice;
        return a;
    };

    // The text is known to be non-empty at this point. A single character gets '\0' as its second,
    // which matches none of the letters tested below.
    const char c0 = texto[0];
    const char c1 = texto.size() > 1 ? texto[1] : '\0';
    // The letter S in second place selects the service totalizer and moves the digit to the third
    // place: "I2" gives I2, "IS2" gives IS2, and "NS" alone gives NS1.
    if (c0 == 'F' || c0 == 'I' || c0 == 'N') {
        if (c1 != 'S') return exigeTotalizador(std::string(1, c0) + std::to_string(digito(2)));
        return exigeTotalizador(texto.substr(0, 2) + std::to_string(digito(3)));
    }
    if (c0 == 'S') {
        if (c1 != 'I' && c1 != 'N' && c1 != 'F') return porCodigo(texto.substr(1));
        return exigeTotalizador(std::string(1, c1) + "S" + std::to_string(digito(3)));
    }
    if (c0 == 'T') return porCodigo(texto.substr(1));

    std::string valor = texto;
    char tipo = ' ';
    // A letter at the end names the type and must come off before the number is parsed: "5S"
    // searches 5% among type 'S'. Without it tipo stays blank and either type will do.
    if (valor.back() == 'T' || valor.back() == 'S') {
        tipo = valor.back();
        valor.pop_back();
    }
    double aliquota = 0;
    try {
        aliquota = rtl::StrToFloatAny(rtl::Trim(valor));
    } catch (const rtl::EConvertError&) {
        throw EBrioECFCMDInvalido("Aliquota inválida: " + recebido);
    }
    // From here the argument was a plain rate, so no match is an error, unlike the index lookup
    // above. On success the caller gets the index back in place of the rate.
    TBrioECFAliquota* a = AchaICMSAliquota(aliquota, tipo);
    if (!a) throw EBrioECFCMDInvalido("Aliquota não encontrada: " + recebido);
    AliquotaICMS = a->Indice;
    return a;
}

TBrioECFAliquota* TBrioECFClass::AchaICMSIndice(const std::string& Indice) {
    for (TBrioECFAliquota* a : Aliquotas())
        if (rtl::SameText(a->Indice, Indice)) return a;
    return nullptr;
}

TBrioECFTotalizadorNaoTributado* TBrioECFClass::AchaTotalizadorNaoTributadoIndice(const std::string& Indice) {
    for (TBrioECFTotalizadorNaoTributado* t : TotalizadoresNaoTributados())
        if (rtl::SameText(t->Indice, Indice)) return t;
    return nullptr;
}

// Adds up the totals already held in the table and does not read them from the printer, so they
// must have been loaded beforehand.
double TBrioECFClass::SomaTotalizadorNaoTributadoIndice(const std::string& Indice) {
    double soma = 0;
    const size_t n = Indice.size();
    for (TBrioECFTotalizadorNaoTributado* t : TotalizadoresNaoTributados()) {
        // The prefix must be followed directly by a digit from 1 to 9. Thus "F" sums F1, F2 and so
        // on but leaves out FS1, which belongs to the prefix "FS".
        if (t->Indice.size() > n && rtl::SameText(t->Indice.substr(0, n), Indice) && t->Indice[n] >= '1' &&
            t->Indice[n] <= '9')
            soma += t->Total;
    }
    return rtl::SimpleRoundTo(soma, -2);
}

namespace {

// The description search of the payment forms, reports and receipts.
template <class Lista>
auto AchaPorDescricao(Lista& lista, const std::string& Descricao, bool BuscaExata, bool IgnorarCase,
                      bool IgnorarAcentos) -> decltype(lista.Objects(0)) {
    // Applied to both sides of the comparison, so the options act alike on the searched text and
    // on the registered one.
    auto trata = [&](std::string s) {
        if (IgnorarAcentos) s = rtl::RemoveAccents(s);
        if (IgnorarCase) s = rtl::AnsiUpperCase(s);
        return s;
    };
    const std::string alvo = trata(rtl::TrimRight(Descricao));
    // For a search that is not exact, each description is cut to this length and then compared, so
    // "CART" finds "CARTAO CREDITO". An empty search text then matches the first item.
    const int tamanho = static_cast<int>(rtl::Length(alvo));
    for (auto* item : lista) {
        std::string d = rtl::TrimRight(item->Descricao);
        if (!BuscaExata) d = rtl::LeftStr(d, tamanho);
        if (trata(d) == alvo) return item;
    }
    return nullptr;
}

// Compares the index exactly, including case and padding: "1" does not find "01". The pointer
// returned belongs to the list and lasts as long as that table does.
template <class Lista>
auto AchaPorIndice(Lista& lista, const std::string& Indice) -> decltype(lista.Objects(0)) {
    for (auto* item : lista)
        if (item->Indice == Indice) return item;
    return nullptr;
}

}  // namespace

TBrioECFFormaPagamento* TBrioECFClass::AchaFPGDescricao(const std::string& Descricao, bool BuscaExata,
                                                        bool IgnorarCase, bool IgnorarAcentos) {
    return AchaPorDescricao(FormasPagamento(), Descricao, BuscaExata, IgnorarCase, IgnorarAcentos);
}

TBrioECFFormaPagamento* TBrioECFClass::AchaFPGIndice(const std::string& Indice) {
    return AchaPorIndice(FormasPagamento(), Indice);
}

// Passes false for accents, so "Relatorio" does not find "Relatório". Only the payment form search
// leaves that choice to its caller.
TBrioECFRelatorioGerencial* TBrioECFClass::AchaRGDescricao(const std::string& Descricao, bool BuscaExata,
                                                           bool IgnorarCase) {
    return AchaPorDescricao(RelatoriosGerenciais(), Descricao, BuscaExata, IgnorarCase, false);
}

TBrioECFRelatorioGerencial* TBrioECFClass::AchaRGIndice(const std::string& Indice) {
    return AchaPorIndice(RelatoriosGerenciais(), Indice);
}

TBrioECFComprovanteNaoFiscal* TBrioECFClass::AchaCNFDescricao(const std::string& Descricao, bool BuscaExata,
                                                              bool IgnorarCase) {
    return AchaPorDescricao(ComprovantesNaoFiscais(), Descricao, BuscaExata, IgnorarCase, false);
}

TBrioECFComprovanteNaoFiscal* TBrioECFClass::AchaCNFIndice(const std::string& Indice) {
    return AchaPorIndice(ComprovantesNaoFiscais(), Indice);
}

// Finds the first receipt whose FormaPagamento holds this payment code, compared exactly. Null
// means no receipt is linked to it.
TBrioECFComprovanteNaoFiscal* TBrioECFClass::AchaCNFFormaPagamento(const std::string& CodFPG) {
    for (TBrioECFComprovanteNaoFiscal* c : ComprovantesNaoFiscais())
        if (c->FormaPagamento == CodFPG) return c;
    return nullptr;
}

// Ignores case and blanks on both ends of both texts, so " kg" finds "KG ". Accents still count.
TBrioECFUnidadeMedida* TBrioECFClass::AchaUMDDescricao(const std::string& Descricao) {
    const std::string alvo = rtl::AnsiUpperCase(rtl::Trim(Descricao));
    for (TBrioECFUnidadeMedida* u : UnidadesMedida())
        if (rtl::AnsiUpperCase(rtl::Trim(u->Descricao)) == alvo) return u;
    return nullptr;
}

TBrioECFUnidadeMedida* TBrioECFClass::AchaUMDIndice(const std::string& Indice) {
    return AchaPorIndice(UnidadesMedida(), Indice);
}

// ---- Getters with a default of their own --------------------------------------------

std::string TBrioECFClass::ModeloStr() { return fpModeloStr; }
// These getters answer without asking the printer: the computer's clock, a fixed number, an empty
// text or zero. A driver overrides those its printer can supply, so a caller cannot tell a default
// from a value really read.
rtl::TDateTime TBrioECFClass::DataHora() { return rtl::Now(); }
std::string TBrioECFClass::NumCupom() { return {}; }
std::string TBrioECFClass::NumECF() { return "001"; }
std::string TBrioECFClass::NumLoja() { return "001"; }
std::string TBrioECFClass::NumSerie() { return {}; }
std::string TBrioECFClass::NumSerieMFD() { return {}; }
std::string TBrioECFClass::NumVersao() { return {}; }
double TBrioECFClass::Subtotal() { return 0; }
double TBrioECFClass::TotalPago() { return 0; }
std::string TBrioECFClass::CNPJ() { return {}; }
std::string TBrioECFClass::IE() { return {}; }
std::string TBrioECFClass::IM() { return {}; }
std::string TBrioECFClass::Cliche() { return {}; }
std::string TBrioECFClass::UsuarioAtual() { return {}; }
std::string TBrioECFClass::SubModeloECF() { return {}; }
std::string TBrioECFClass::PAF() { return {}; }
rtl::TDateTime TBrioECFClass::DataMovimento() { return rtl::Now(); }
rtl::TDateTime TBrioECFClass::DataHoraUltimaReducaoZ() { return 0; }
double TBrioECFClass::GrandeTotal() { return 0; }
std::string TBrioECFClass::NumCRO() { return "001"; }
std::string TBrioECFClass::NumCCF() { return {}; }
std::string TBrioECFClass::NumGNF() { return {}; }
std::string TBrioECFClass::NumGRG() { return {}; }
std::string TBrioECFClass::NumCDC() { return {}; }
std::string TBrioECFClass::NumCFC() { return {}; }
std::string TBrioECFClass::NumGNFC() { return {}; }
std::string TBrioECFClass::NumCRZ() { return "00000"; }
std::string TBrioECFClass::NumCFD() { return {}; }
std::string TBrioECFClass::NumNCN() { return {}; }
std::string TBrioECFClass::NumCCDC() { return {}; }
double TBrioECFClass::VendaBruta() { return 0; }
double TBrioECFClass::TotalTroco() { return 0; }
double TBrioECFClass::TotalAcrescimos() { return 0; }
double TBrioECFClass::TotalCancelamentos() { return 0; }
double TBrioECFClass::TotalCancelamentosEmAberto() { return 0; }
double TBrioECFClass::TotalDescontos() { return 0; }
double TBrioECFClass::TotalSubstituicaoTributaria() { return 0; }
double TBrioECFClass::TotalNaoTributado() { return 0; }
double TBrioECFClass::TotalIsencao() { return 0; }
double TBrioECFClass::TotalAcrescimosISSQN() { return 0; }
double TBrioECFClass::TotalCancelamentosISSQN() { return 0; }
double TBrioECFClass::TotalDescontosISSQN() { return 0; }
double TBrioECFClass::TotalIsencaoISSQN() { return 0; }
double TBrioECFClass::TotalNaoTributadoISSQN() { return 0; }
double TBrioECFClass::TotalSubstituicaoTributariaISSQN() { return 0; }
double TBrioECFClass::TotalAcrescimosOPNF() { return 0; }
double TBrioECFClass::TotalCancelamentosOPNF() { return 0; }
double TBrioECFClass::TotalDescontosOPNF() { return 0; }
std::string TBrioECFClass::NumCOOInicial() { return {}; }
int TBrioECFClass::NumUltItem() { return 0; }
// Returns the state last stored. Here that is estDesconhecido after Ativar and estNaoInicializada
// after Desativar; a driver that can ask the printer overrides this.
TBrioECFEstado TBrioECFClass::Estado() { return fpEstado; }
bool TBrioECFClass::GavetaAberta() { return false; }
bool TBrioECFClass::PoucoPapel() { return false; }
bool TBrioECFClass::HorarioVerao() { return false; }
bool TBrioECFClass::Arredonda() { return false; }
bool TBrioECFClass::ChequePronto() { return true; }
// Derived from IM(): a text that is not blank means true. With the base IM(), which is empty, the
// answer is false.
bool TBrioECFClass::ParamDescontoISSQN() { return !rtl::Trim(IM()).empty(); }
TBrioECFTipoDocumento TBrioECFClass::TipoUltimoDocumento() { return docNenhum; }

// Reads the receipts' totals anew and adds them up. Any failure gives 0, which includes a driver
// that keeps the base LerTotaisComprovanteNaoFiscal, since that one throws.
double TBrioECFClass::TotalNaoFiscal() {
    try {
        LerTotaisComprovanteNaoFiscal();
        double soma = 0;
        for (TBrioECFComprovanteNaoFiscal* c : ComprovantesNaoFiscais()) soma += c->Total;
        return soma;
    } catch (...) {
        return 0;
    }
}

// Takes the number from the text of an X reading, so each call costs a full reading. Errors from
// LeituraXSerial go to the caller, and an empty result means the line was not found.
std::string TBrioECFClass::NumReducoesZRestantes() {
    rtl::TStringList linhas;
    LeituraXSerial(linhas);
    // Searches from the bottom up, so with several matching lines the last one counts. The value
    // is then cut from column 30 and reduced to its digits.
    for (int i = linhas.Count() - 1; i >= 0; --i) {
        const std::string& linha = linhas[i];
        if (rtl::AnsiUpperCase(linha).find("REDUÇÕES RESTANTES:") != std::string::npos)
            return rtl::Trim(rtl::OnlyNumber(rtl::Trim(rtl::Copy(linha, 30, 40))));
    }
    return {};
}

// Gets the date of the latest software version from the fiscal memory report of the current
// reduction. A result of 0 means that some part of the expected text was not there.
rtl::TDateTime TBrioECFClass::DataHoraSB() {
    int crz = 1;
    // An unreadable counter falls back to 1, whatever TryStrToInt left in the variable. The same
    // number serves as first and last, which keeps the report to a single reduction.
    if (!rtl::TryStrToInt(rtl::Trim(NumCRZ()), crz)) crz = 1;
    rtl::TStringList linhas;
    LeituraMemoriaFiscalSerial(crz, crz, linhas, false);

    // Recognises a line that begins with nn.nn.nn, such as "01.00.03". The length is checked
    // first, so the fixed positions can be read.
    auto ehVersao = [](const std::string& s) {
        if (s.size() < 8) return false;
        auto dig = [&](size_t i) { return s[i] >= '0' && s[i] <= '9'; };
        return dig(0) && dig(1) && s[2] == '.' && dig(3) && dig(4) && s[5] == '.' && dig(6) && dig(7);
    };
    // Walks the report in three steps with the same counter: to the heading, past the blank lines
    // under it, then through the unbroken run of version lines.
    int i = 0;
    while (i < linhas.Count() && linhas[i].find("SOFTWARE B") == std::string::npos) ++i;
    if (i >= linhas.Count()) return 0;
    ++i;
    while (i < linhas.Count() && rtl::Trim(linhas[i]).empty()) ++i;
    // Each version line overwrites the one before, so the last of the run remains. The first line
    // of another shape ends the list.
    std::string ultima;
    while (i < linhas.Count() && ehVersao(linhas[i])) ultima = linhas[i++];
    if (ultima.empty()) return 0;

    // Date and time are found by their first separator, two characters back from it. In "01.00.00
    // 15/03/2024 10:20:30" the slash is at 11 and the colon at 22, giving the pieces from 9 and
    // from 20. The check for at least 2 keeps the subtraction from wrapping.
    const size_t barra = ultima.find('/');
    const size_t doisPontos = ultima.find(':');
    if (barra == std::string::npos || doisPontos == std::string::npos || barra < 2 || doisPontos < 2) return 0;
    const std::string data = ultima.substr(barra - 2, 10);
    const std::string hora = ultima.substr(doisPontos - 2, 8);
    int d = 0, m = 0, a = 0, h = 0, n = 0, s = 0;
    if (std::sscanf(data.c_str(), "%2d/%2d/%4d", &d, &m, &a) != 3) return 0;
    if (std::sscanf(hora.c_str(), "%2d:%2d:%2d", &h, &n, &s) != 3) return 0;
    rtl::TDateTime dt = 0, t = 0;
    if (!rtl::TryEncodeDate(a, m, d, dt) || !rtl::TryEncodeTime(h, n, s, 0, t)) return 0;
    return dt + t;
}

// Starts the Z data afresh. Each field is read on its own, so one getter that fails leaves just
// its field at the cleared value and the reads after it still run.
void TBrioECFClass::PreencheIdentificacaoDadosRZ() {
    TBrioECFDadosRZ& rz = *fpDadosReducaoZClass;
    TBrioECFComponenteBase* c = fpOwner->ComponenteECF();
    rz.Clear();
    Ignorando([&] { rz.DataDaImpressora = c->DataHora(); });
    Ignorando([&] { rz.NumeroDeSerie = c->NumSerie(); });
    Ignorando([&] { rz.NumeroDeSerieMFD = c->NumSerieMFD(); });
    Ignorando([&] { rz.NumeroDoECF = c->NumECF(); });
    Ignorando([&] { rz.NumeroDaLoja = c->NumLoja(); });
}

// Collects the day's figures through the component and returns them as text. Nearly every read is
// wrapped separately, so a driver with few getters still gets a report, with cleared values where
// a read failed.
std::string TBrioECFClass::DadosReducaoZ() {
    PreencheIdentificacaoDadosRZ();
    TBrioECFDadosRZ& rz = *fpDadosReducaoZClass;
    TBrioECFComponenteBase* c = fpOwner->ComponenteECF();

    Ignorando([&] { rz.SetDataDoMovimento(c->DataMovimento()); });
    Ignorando([&] { rz.NumeroCOOInicial = c->NumCOOInicial(); });
    Ignorando([&] { rz.COO = NumeroOuZero(c->NumCupom()); });
    Ignorando([&] { rz.GNF = NumeroOuZero(c->NumGNF()); });
    Ignorando([&] { rz.CRO = NumeroOuZero(c->NumCRO()); });
    Ignorando([&] { rz.CRZ = NumeroOuZero(c->NumCRZ()); });
    Ignorando([&] { rz.CCF = NumeroOuZero(c->NumCCF()); });
    Ignorando([&] { rz.CDC = NumeroOuZero(c->NumCDC()); });
    Ignorando([&] { rz.CFC = NumeroOuZero(c->NumCFC()); });
    Ignorando([&] { rz.GRG = NumeroOuZero(c->NumGRG()); });
    Ignorando([&] { rz.GNFC = NumeroOuZero(c->NumGNFC()); });
    Ignorando([&] { rz.CFD = NumeroOuZero(c->NumCFD()); });
    Ignorando([&] { rz.NCN = NumeroOuZero(c->NumNCN()); });
    Ignorando([&] { rz.CCDC = NumeroOuZero(c->NumCCDC()); });

    Ignorando([&] { rz.ValorGrandeTotal = c->GrandeTotal(); });
    Ignorando([&] { rz.ValorVendaBruta = c->VendaBruta(); });
    // Both getters sit in one expression: if either throws, the field keeps its cleared value and
    // not a partial sum.
    Ignorando([&] { rz.CancelamentoICMS = c->TotalCancelamentos() + c->TotalCancelamentosEmAberto(); });
    Ignorando([&] { rz.DescontoICMS = c->TotalDescontos(); });
    Ignorando([&] { rz.AcrescimoICMS = c->TotalAcrescimos(); });
    Ignorando([&] { rz.CancelamentoISSQN = c->TotalCancelamentosISSQN(); });
    Ignorando([&] { rz.DescontoISSQN = c->TotalDescontosISSQN(); });
    Ignorando([&] { rz.AcrescimoISSQN = c->TotalAcrescimosISSQN(); });
    Ignorando([&] { rz.CancelamentoOPNF = c->TotalCancelamentosOPNF(); });
    Ignorando([&] { rz.DescontoOPNF = c->TotalDescontosOPNF(); });
    Ignorando([&] { rz.AcrescimoOPNF = c->TotalAcrescimosOPNF(); });

    // Table, totals and copies form one step. If LerTotaisAliquota throws, as the base version
    // does, no rate goes into the data at all, not even with a zero total.
    Ignorando([&] {
        c->CarregaAliquotas();
        c->LerTotaisAliquota();
        for (TBrioECFAliquota* a : Aliquotas()) {
            // Leaves out entries with no positive rate whose index is not a number. A 0% rate at
            // index "05" stays, while one with index "F1" is skipped.
            if (a->Aliquota <= 0 && !rtl::StrIsNumber(rtl::Trim(a->Indice))) continue;
            // The Z data takes ownership of what is added, so it gets a copy. The driver's table
            // keeps its own entries, and a later reload does not touch the copies.
            auto copia = std::make_unique<TBrioECFAliquota>();
            copia->Assign(*a);
            rz.AdicionaAliquota(std::move(copia));
        }
    });

    Ignorando([&] { rz.SubstituicaoTributariaICMS = c->TotalSubstituicaoTributaria(); });
    Ignorando([&] { rz.IsentoICMS = c->TotalIsencao(); });
    Ignorando([&] { rz.NaoTributadoICMS = c->TotalNaoTributado(); });
    Ignorando([&] { rz.SubstituicaoTributariaISSQN = c->TotalSubstituicaoTributariaISSQN(); });
    Ignorando([&] { rz.IsentoISSQN = c->TotalIsencaoISSQN(); });
    Ignorando([&] { rz.NaoTributadoISSQN = c->TotalNaoTributadoISSQN(); });

    // The load comes before the totals so that they land in the fresh table, and the loop then
    // reads that same table through this driver.
    Ignorando([&] {
        c->CarregaComprovantesNaoFiscais();
        c->LerTotaisComprovanteNaoFiscal();
        for (TBrioECFComprovanteNaoFiscal* cnf : ComprovantesNaoFiscais()) {
            auto copia = std::make_unique<TBrioECFComprovanteNaoFiscal>();
            copia->Assign(*cnf);
            rz.TotalizadoresNaoFiscais().Add(std::move(copia));
        }
    });
    Ignorando([&] { rz.TotalOperacaoNaoFiscal = c->TotalNaoFiscal(); });

    // Reports are copied with whatever the loader filled in; no totals are requested for them
    // here, unlike the rates, receipts and payment forms.
    Ignorando([&] {
        c->CarregaRelatoriosGerenciais();
        for (TBrioECFRelatorioGerencial* rg : RelatoriosGerenciais()) {
            auto copia = std::make_unique<TBrioECFRelatorioGerencial>();
            copia->Assign(*rg);
            rz.RelatorioGerencial().Add(std::move(copia));
        }
    });

    Ignorando([&] {
        c->CarregaFormasPagamento();
        c->LerTotaisFormaPagamento();
        for (TBrioECFFormaPagamento* fpg : FormasPagamento()) {
            auto copia = std::make_unique<TBrioECFFormaPagamento>();
            copia->Assign(*fpg);
            rz.MeiosDePagamento().Add(std::move(copia));
        }
    });
    Ignorando([&] { rz.TotalTroco = c->TotalTroco(); });

    // Has to run after the reads above, since it derives values from the fields they filled. The
    // text is assembled last, from the complete data.
    rz.CalculaValoresVirtuais();
    return rz.MontaDadosReducaoZ();
}

// ---- Activation ------------------------------------------------------------------------

void TBrioECFClass::Ativar() {
    // A second call has no effect: no log entry, no reopening of the port and no reset of the
    // state.
    if (fpAtivo) return;
    ++fsMovimentos;
    if (fpDevice) {
        const std::string linha(80, '-');
        // Logged before the port opens, so a failed activation still leaves a record of port,
        // timeout and device.
        GravaLog("\r\n" + linha + "\r\n" + "ATIVAR - " + rtl::FormatDateTime("dd/mm/yy hh:nn:ss:zzz", rtl::Now()) +
                 " - Modelo: " + ModeloStr() + " - Porta: " + fpDevice->Porta() +
                 " - TimeOut: " + std::to_string(TimeOut()) + "\r\n" + "         Device: " +
                 fpDevice->DeviceToString() + "\r\n" + linha + "\r\n");
        fpDevice->Ativar();
    }
    // Reached only if the device opened without an exception; otherwise fpAtivo stays false. The
    // state starts as unknown because nothing has been asked of the printer yet.
    fpEstado = estDesconhecido;
    fpAtivo = true;
}

// Clears the waiting flags even when the driver is not active. Otherwise a command broken off
// earlier would leave the busy flag set and the next one would be refused.
void TBrioECFClass::Desativar() {
    ++fsMovimentos;
    SetAguardandoResposta(false);
    fsAguardaImpressao = false;
    fpEstado = estNaoInicializada;
    if (fpAtivo) {
        // An error while closing goes to the caller and leaves fpAtivo true, though the waiting
        // flags and fpEstado have already been reset.
        if (fpDevice) fpDevice->Desativar();
        fpAtivo = false;
    }
}

// ---- Not implemented by the base ----------------------------------------------------------

void TBrioECFClass::ErroNaoImplementado(const std::string& NomeProcedure) {
    // Always throws, which is why the stubs below that have a result type contain no return
    // statement. ModeloStr() puts the printer's model in the message.
    throw EBrioECFCMDInvalido(rtl::Format("Procedure: %s \r\n não implementada para a Impressora: %s",
                                          {NomeProcedure, ModeloStr()}) +
                              "\r\n\r\n" +
                              "Ajude no desenvolvimento do componente BrioECF: relate o que falta\r\n"
                              "no fórum de suporte do projeto Quendor.");
}

// From here on, each operation the base cannot perform reports its own name as an error. A driver
// overrides those its printer supports, and calling any other ends in EBrioECFCMDInvalido.
std::string TBrioECFClass::DadosUltimaReducaoZ() { ErroNaoImplementado("DadosUltimaReducaoZ"); }
std::string TBrioECFClass::EnviaComando_ECF(const std::string&) { ErroNaoImplementado("EnviaComando_ECF"); }
void TBrioECFClass::LerTotaisAliquota() { ErroNaoImplementado("LerTotaisAliquota"); }
void TBrioECFClass::ProgramaAliquota(double, char, const std::string&) { ErroNaoImplementado("ProgramaAliquota"); }
void TBrioECFClass::LerTotaisFormaPagamento() { ErroNaoImplementado("LerTotaisFormaPagamento"); }
void TBrioECFClass::ProgramaFormaPagamento(std::string&, bool, const std::string&) {
    ErroNaoImplementado("ProgramaFormaPagamento");
}
void TBrioECFClass::LerTotaisRelatoriosGerenciais() { ErroNaoImplementado("LerTotaisRelatoriosGerenciais"); }
void TBrioECFClass::ProgramaRelatorioGerencial(std::string&, const std::string&) {
    ErroNaoImplementado("ProgramaRelatóriosGerenciais");
}
void TBrioECFClass::LerTotaisComprovanteNaoFiscal() { ErroNaoImplementado("LerTotaisComprovanteNaoFiscal"); }
void TBrioECFClass::ProgramaComprovanteNaoFiscal(std::string&, const std::string&, const std::string&) {
    ErroNaoImplementado("ProgramaComprovanteNaoFiscal");
}
void TBrioECFClass::ProgramaUnidadeMedida(std::string&) { ErroNaoImplementado("ProgramaUnidadeMedida"); }
void TBrioECFClass::AbreCupom() { ErroNaoImplementado("AbreCupom"); }
void TBrioECFClass::LegendaInmetroProximoItem() { ErroNaoImplementado("LegendaInmetroProximoItem"); }
void TBrioECFClass::VendeItem(const std::string&, const std::string&, const std::string&, double, double, double,
                              const std::string&, const std::string&, const std::string&, int) {
    ErroNaoImplementado("VendeItem");
}
void TBrioECFClass::VendeItemEx(const std::string&, const std::string&, const std::string&, double, double, double,
                                const std::string&, const std::string&, const std::string&, int, const std::string&,
                                int, int, char, const std::string&, const std::string&, const std::string&, double,
                                int, const std::string&, int, double, const std::string&, double, double, double,
                                double, const std::string&, const std::string&, const std::string&, int,
                                const std::string&, int, double, double, double, double, double, double, int,
                                const std::string&, double, double, double, double, double, const std::string&,
                                double, double, double, double, double, const std::string&) {
    ErroNaoImplementado("VendeItemEx");
}
void TBrioECFClass::DescontoAcrescimoItemAnterior(double, const std::string&, const std::string&, int) {
    ErroNaoImplementado("DescontoAcrescimoItemAnterior");
}
void TBrioECFClass::SubtotalizaCupom(double, const std::string&) { ErroNaoImplementado("SubtotalizaCupom"); }
void TBrioECFClass::CancelaDescontoAcrescimoSubTotal(char) {
    ErroNaoImplementado("CancelaDescontoAcrescimoSubTotal");
}
void TBrioECFClass::EfetuaPagamento(const std::string&, double, const std::string&, bool, int) {
    ErroNaoImplementado("EfetuaPagamento");
}
void TBrioECFClass::EstornaPagamento(const std::string&, const std::string&, double, const std::string&) {
    ErroNaoImplementado("EstornaPagamento");
}
void TBrioECFClass::FechaCupom(const std::string&, int) { ErroNaoImplementado("FechaCupom"); }
void TBrioECFClass::CancelaCupom(int) { ErroNaoImplementado("CancelaCupom"); }
void TBrioECFClass::CancelaItemVendido(int) { ErroNaoImplementado("CancelaItemVendido"); }
void TBrioECFClass::CancelaItemVendidoParcial(int, double) { ErroNaoImplementado("CancelaItemVendidoParcial"); }
void TBrioECFClass::CancelaDescontoAcrescimoItem(int, const std::string&) {
    ErroNaoImplementado("CancelaDescontoAcrescimoItem");
}
void TBrioECFClass::AbreNaoFiscal(const std::string&, const std::string&, const std::string&) {
    ErroNaoImplementado("AbreNaoFiscal");
}
void TBrioECFClass::RegistraItemNaoFiscal(const std::string&, double, const std::string&) {
    ErroNaoImplementado("RegistraItemNaoFiscal");
}
void TBrioECFClass::CancelaItemNaoFiscal(int) { ErroNaoImplementado("CancelaItemNaoFiscal"); }
int TBrioECFClass::EstornaCCD(bool) { ErroNaoImplementado("EstornaCCD"); }
void TBrioECFClass::LeituraX() { ErroNaoImplementado("LeituraX"); }
void TBrioECFClass::LeituraXSerial(rtl::TStringList&) { ErroNaoImplementado("LeituraXSerial"); }
void TBrioECFClass::ReducaoZ(rtl::TDateTime) { ErroNaoImplementado("ReducaoZ"); }
void TBrioECFClass::AbreRelatorioGerencial(int) { ErroNaoImplementado("AbreRelatorioGerencial"); }
void TBrioECFClass::LinhaRelatorioGerencial(const std::string&, int) {
    ErroNaoImplementado("LinhaRelatorioGerencial");
}
void TBrioECFClass::AbreCupomVinculado(const std::string&, const std::string&, const std::string&, double) {
    ErroNaoImplementado("AbreCupomVinculado");
}
void TBrioECFClass::LinhaCupomVinculado(const std::string&) { ErroNaoImplementado("LinhaCupomVinculado"); }
void TBrioECFClass::SegundaViaVinculado() { ErroNaoImplementado("SegundaViaVinculado"); }
void TBrioECFClass::ReimpressaoVinculado() { ErroNaoImplementado("ReimpressãoVinculado"); }
void TBrioECFClass::FechaRelatorio() { ErroNaoImplementado("FechaRelatorio"); }
void TBrioECFClass::CancelaImpressaoCheque() { ErroNaoImplementado("CancelaImpressaoCheque"); }
void TBrioECFClass::MudaHorarioVerao() { ErroNaoImplementado("MudaHorarioVerao"); }
void TBrioECFClass::MudaHorarioVerao(bool) { ErroNaoImplementado("MudaHorarioVerao(EHorarioVerao: Boolean)"); }
void TBrioECFClass::MudaArredondamento(bool) { ErroNaoImplementado("MudaArredondamento"); }
void TBrioECFClass::LeituraMemoriaFiscal(rtl::TDateTime, rtl::TDateTime, bool) {
    ErroNaoImplementado("LeituraMemoriaFiscal");
}
void TBrioECFClass::LeituraMemoriaFiscal(int, int, bool) { ErroNaoImplementado("LeituraMemoriaFiscal"); }
void TBrioECFClass::LeituraMemoriaFiscalSerial(rtl::TDateTime, rtl::TDateTime, rtl::TStringList&, bool) {
    ErroNaoImplementado("LeituraMemoriaFiscalSerial");
}
void TBrioECFClass::LeituraMemoriaFiscalSerial(int, int, rtl::TStringList&, bool) {
    ErroNaoImplementado("LeituraMemoriaFiscalSerial");
}
void TBrioECFClass::LeituraMFDSerial(rtl::TDateTime, rtl::TDateTime, rtl::TStringList&, TBrioECFTipoDocumentoSet) {
    ErroNaoImplementado("LeituraMFDSerial");
}
void TBrioECFClass::LeituraMFDSerial(int, int, rtl::TStringList&, TBrioECFTipoDocumentoSet) {
    ErroNaoImplementado("LeituraMFDSerial");
}
void TBrioECFClass::EspelhoMFD_DLL(rtl::TDateTime, rtl::TDateTime, const std::string&, TBrioECFTipoDocumentoSet) {
    ErroNaoImplementado("EspelhoMFD_DLL");
}
void TBrioECFClass::EspelhoMFD_DLL(int, int, const std::string&, TBrioECFTipoDocumentoSet) {
    ErroNaoImplementado("EspelhoMFD_DLL");
}
void TBrioECFClass::ArquivoMFD_DLL(rtl::TDateTime, rtl::TDateTime, const std::string&, TBrioECFTipoDocumentoSet,
                                   TBrioECFFinalizaArqMFD) {
    ErroNaoImplementado("ArquivoMFD_DLL");
}
void TBrioECFClass::ArquivoMFD_DLL(int, int, const std::string&, TBrioECFTipoDocumentoSet, TBrioECFFinalizaArqMFD,
                                   TBrioECFTipoContador) {
    ErroNaoImplementado("ArquivoMFD_DLL");
}
void TBrioECFClass::ArquivoMF_Binario_DLL(const std::string&) { ErroNaoImplementado("ArquivoMF_Binario_DLL"); }
void TBrioECFClass::ArquivoMFD_Binario_DLL(TBrioECFTipoDownloadMFD, const std::string&, const std::string&,
                                           const std::string&) {
    ErroNaoImplementado("ArquivoMFD_Binario_DLL");
}
void TBrioECFClass::IdentificaPAF(const std::string&, const std::string&) { ErroNaoImplementado("IdentificaPAF"); }
std::string TBrioECFClass::RetornaInfoECF(const std::string&) { ErroNaoImplementado("RetornaInfoECF"); }
bool TBrioECFClass::DecodificaTexto(char, const std::string&, std::string&) {
    ErroNaoImplementado("DecodificaTexto");
}
void TBrioECFClass::ProgramarBitmapPromocional(int, const std::string&, TBrioAlinhamento) {
    ErroNaoImplementado("ProgramarBitmapPromocional");
}

void TBrioECFClass::AbreGaveta() {
    throw EBrioECFCMDInvalido(rtl::Format("A Impressora %s não manipula Gavetas", {ModeloStr()}));
}
void TBrioECFClass::ImprimeCheque(const std::string&, double, const std::string&, const std::string&,
                                  rtl::TDateTime, const std::string&) {
    throw EBrioECFCMDInvalido(
        rtl::Format("Rotina de Impressão de Cheques não implementada para Impressora %s ", {ModeloStr()}));
}
std::string TBrioECFClass::LeituraCMC7() {
    throw EBrioECFCMDInvalido(
        rtl::Format("Rotina de Leitura de CMC7 de Cheques não implementada para Impressora %s ", {ModeloStr()}));
}
void TBrioECFClass::ImpactoAgulhas(int) {
    throw EBrioECFCMDInvalido(rtl::Format("A Impressora %s não permite ajustar o Impacto das Agulhas", {ModeloStr()}));
}

// ---- Defaults that do work ------------------------------------------------------------------

void TBrioECFClass::IdentificaOperador(const std::string&) {}

// A non-fiscal document is subtotalled, paid, closed and cancelled with the fiscal coupon's
// commands. A driver overrides these four only if its printer has separate commands for them.
void TBrioECFClass::SubtotalizaNaoFiscal(double DescontoAcrescimo, const std::string& MensagemRodape) {
    SubtotalizaCupom(DescontoAcrescimo, MensagemRodape);
}
void TBrioECFClass::EfetuaPagamentoNaoFiscal(const std::string& CodFormaPagto, double Valor,
                                             const std::string& Observacao, bool ImprimeVinculado) {
    EfetuaPagamento(CodFormaPagto, Valor, Observacao, ImprimeVinculado, 0);
}
void TBrioECFClass::FechaNaoFiscal(const std::string& Observacao, int IndiceBMP) { FechaCupom(Observacao, IndiceBMP); }
void TBrioECFClass::CancelaNaoFiscal() { CancelaCupom(0); }

// Prints a whole non-fiscal receipt with one item. Item and payment carry the same Valor, so the
// document is paid in full when it is closed.
void TBrioECFClass::NaoFiscalCompleto(const std::string& CodCNF, double Valor, const std::string& CodFormaPagto,
                                      const std::string& Obs, int IndiceBMP) {
    TBrioECFComponenteBase* c = fpOwner->ComponenteECF();
    // Stands outside the try: if opening fails there is no document of this call to cancel, and
    // another one already open must not be touched.
    c->AbreNaoFiscal({}, {}, {});
    try {
        c->RegistraItemNaoFiscal(CodCNF, Valor, {});
        c->SubtotalizaNaoFiscal(0, {});
        c->EfetuaPagamentoNaoFiscal(CodFormaPagto, Valor, {}, false);
        c->FechaNaoFiscal(Obs, IndiceBMP);
    } catch (...) {
        // The cancellation may fail as well, for instance on a lost connection. Its error is
        // dropped so that the caller sees the one that caused it.
        Ignorando([c] { c->CancelaNaoFiscal(); });
        throw;
    }
}

void TBrioECFClass::Sangria(double Valor, const std::string& Obs, const std::string& DescricaoCNF,
                            const std::string& DescricaoFPG, int IndiceBMP) {
    // Both lookups come before any printing, so a wrong description ends in an error with no
    // document opened. The whole description must match; case is ignored but accents count.
    TBrioECFComprovanteNaoFiscal* cnf = AchaCNFDescricao(DescricaoCNF, true, true);
    if (!cnf)
        throw EBrioECFErro(
            rtl::Format("Não existe nenhum Comprovante Não Fiscal cadastrado como: \"%s\" ", {DescricaoCNF}));
    TBrioECFFormaPagamento* fpg = AchaFPGDescricao(DescricaoFPG, true, true, false);
    if (!fpg)
        throw EBrioECFErro(
            rtl::Format("Não existe nenhuma Forma de Pagamento cadastrada como: \"%s\" ", {DescricaoFPG}));
    NaoFiscalCompleto(cnf->Indice, Valor, fpg->Indice, Obs, IndiceBMP);
}

// Prints by the same path as Sangria. The two differ only in the receipt and payment descriptions
// that the caller passes.
void TBrioECFClass::Suprimento(double Valor, const std::string& Obs, const std::string& DescricaoCNF,
                               const std::string& DescricaoFPG, int IndiceBMP) {
    Sangria(Valor, Obs, DescricaoCNF, DescricaoFPG, IndiceBMP);
}

// Zero stands for the configured number of lines between coupons, not for none. A negative number
// ends up as an empty text.
void TBrioECFClass::PulaLinhas(int NumLinhas) {
    if (NumLinhas == 0) NumLinhas = fsLinhasEntreCupons;
    // max() comes before the conversion, because a negative count turned into size_t would ask for
    // an enormous string.
    LinhaRelatorioGerencial(std::string(static_cast<size_t>(std::max(NumLinhas, 0)), '\n'), 0);
}

// With no cutter command in the base, three line feeds move the paper forward. The argument is not
// used, and a driver with a cutter overrides this.
void TBrioECFClass::CortaPapel(bool) { LinhaRelatorioGerencial(std::string(3, '\n'), 0); }

// Leaves the printer ready for a linked receipt: a report that was left open is closed, and having
// none open is no error.
void TBrioECFClass::PreparaTEF() {
    TBrioECFComponenteBase* c = fpOwner->ComponenteECF();
    Ignorando([c] { c->FechaRelatorio(); });
    // Calls the loaders directly, so the tables are read again even if they were loaded before. An
    // error here does reach the caller.
    c->CarregaAliquotas();
    c->CarregaFormasPagamento();
    c->CarregaComprovantesNaoFiscais();
}

// Returns true or throws and never gives false. Each state that prevents a sale has its own
// message for the operator.
bool TBrioECFClass::TestaPodeAbrirCupom() {
    // Read once, since a driver may ask the printer each time. The message then names the same
    // state that was tested.
    const TBrioECFEstado e = Estado();
    switch (e) {
        case estLivre: return true;
        case estNaoInicializada: throw EBrioECFCMDInvalido("Impressora nao foi Inicializada (Ativo = false)");
        case estVenda: throw EBrioECFCMDInvalido("Cupom Fiscal aberto");
        case estBloqueada: throw EBrioECFCMDInvalido("Reduçao Z de hoje já emitida, ECF bloqueado até as 00:00");
        case estRequerZ:
            throw EBrioECFCMDInvalido("Redução Z de dia anterior não emitida.\n Imprima uma Redução Z para poder vender");
        case estRequerX:
            throw EBrioECFCMDInvalido(rtl::Format(
                "A impressora %s requer Leitura X todo inicio de dia.\n Imprima uma Leitura X para poder vender",
                {ModeloStr()}));
        default:
            throw EBrioECFCMDInvalido(
                rtl::Format("Estado da impressora %s  é \r\n %s (não é Livre) ", {ModeloStr(), EstadoToStr(e)}));
    }
}

// Tries to bring the printer back to estLivre: first the step that suits the current state, then
// three general attempts. It reports no result, so a caller that needs the free state must ask
// Estado() afterwards.
void TBrioECFClass::CorrigeEstadoErro(bool Reducao) {
    switch (Estado()) {
        case estVenda:
        case estPagamento: CancelaCupom(0); break;
        case estRelatorio: FechaRelatorio(); break;
        case estBloqueada: throw EBrioECFCMDInvalido("Reduçao Z de hoje já emitida, ECF bloqueado até as 00:00");
        case estRequerZ:
            // Without Reducao the pending Z is left alone. With it, a first failure is answered by
            // cancelling an open coupon and trying once more; if the cancellation fails, the
            // second Z is not attempted.
            if (Reducao) {
                try {
                    ReducaoZ(rtl::Now());
                } catch (...) {
                    Ignorando([this] {
                        CancelaCupom(0);
                        ReducaoZ(rtl::Now());
                    });
                }
            }
            break;
        case estRequerX: LeituraX(); break;
        case estNaoFiscal: CancelaNaoFiscal(); break;
        default: break;
    }
    // From here errors are ignored, because each attempt suits just one kind of open document. The
    // state is asked again between them, so nothing more is sent once the printer is free.
    if (Estado() == estLivre) return;
    Ignorando([this] { FechaNaoFiscal({}, 0); });
    if (Estado() == estLivre) return;
    Ignorando([this] { CancelaNaoFiscal(); });
    if (Estado() == estLivre) return;
    Ignorando([this] { FechaRelatorio(); });
}

// Writes one file per day into the folder, each named after the serial and its day. From the 1st
// to the 3rd this makes three files.
void TBrioECFClass::PafMF_GerarCAT52(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal,
                                     const std::string& DirArquivos, const std::string& NumeroSerie) {
    const std::string serie = NumeroSerie.empty() ? NumSerie() : NumeroSerie;
    const std::string pasta = rtl::IncludeTrailingPathDelimiter(DirArquivos);
    rtl::TDateTime dia = DataInicial;
    // The test is at the end, so the first day is exported even if DataFinal comes before it.
    // Adding 1 to a TDateTime moves it forward by one day.
    do {
        ArquivoMFD_DLL(dia, dia, pasta + MontaNomeArquivoRFD(fpRFDID, serie, dia), {docTodos}, finNFPTDM);
        dia += 1;
    } while (dia <= DataFinal);
}

// The base has no printer codes for tags, so each one becomes nothing and only the text inside a
// block remains.
std::string TBrioECFClass::TraduzirTag(const std::string&) { return {}; }

std::string TBrioECFClass::TraduzirTagBloco(const std::string& ATag, const std::string& Conteudo) {
    const std::string tag = rtl::LowerCase(ATag);
    // The closing tag is built from the opening one by replacing its first character: "<b>"
    // becomes "</b>". For an empty tag the position must stay 0, as substr(1) would throw.
    return TraduzirTag(tag) + Conteudo + TraduzirTag("</" + tag.substr(tag.empty() ? 0 : 1));
}

// Looks for the known bar code tags anywhere in the text. The comparison is case sensitive.
bool TBrioECFClass::PossuiTagCodBarra(const std::string& ATexto) {
    for (const std::string& t : BrioECFTagsCodBarra())
        if (ATexto.find(t) != std::string::npos) return true;
    return false;
}

namespace {
// Typographic signs a printer's page may lack, and the plain form a printer always has.
struct SinalTipografico {
    const char* utf8;
    const char* simples;
};
// Some plain forms are longer than one character, so replacing a sign can lengthen a line. The
// text has to be divided into columns after this step, not before.
const SinalTipografico kSinais[] = {
    {"\u2013", "-"},  {"\u2014", "-"},   {"\u2012", "-"}, {"\u2212", "-"}, {"\u2018", "'"}, {"\u2019", "'"},
    {"\u201A", ","},  {"\u201C", "\""}, {"\u201D", "\""}, {"\u201E", "\""}, {"\u2026", "..."}, {"\u2022", "*"},
    {"\u00A0", " "}, {"\u2122", "TM"},
};

// The signs of kSinais that the page `cp` has no byte for (every one with `soAscii`) in their plain form.
std::string SinaisImprimiveis(std::string texto, rtl::TCodePage cp, bool soAscii) {
    for (const SinalTipografico& s : kSinais) {
        if (texto.find(s.utf8) == std::string::npos) continue;
        // Converts the sign alone, with byte 1 as the substitute. If just that byte comes back,
        // the page lacks the sign and it is replaced; otherwise it stays. On page 1252 an en dash
        // is kept, on 850 it turns into "-".
        if (!soAscii && rtl::FromUtf8(s.utf8, cp, '\x01') != "\x01") continue;
        texto = rtl::StringReplace(texto, s.utf8, s.simples, rtl::rfReplaceAll);
    }
    return texto;
}
}  // namespace

// Turns UTF-8 text into the bytes the printer expects. The signs are replaced while the text is
// still UTF-8, because after the conversion their sequences can no longer be found.
std::string TBrioECFClass::CodificarPaginaDeCodigoECF(const std::string& ATexto) {
    rtl::TCodePage cp = rtl::TCodePage::CP1252;
    if (fpPaginaDeCodigo != 0 && PaginaConhecida(fpPaginaDeCodigo, cp)) {
        if (cp == rtl::TCodePage::UTF8) return ATexto;
        return rtl::FromUtf8(SinaisImprimiveis(ATexto, cp, false), cp);
    }
    // With no page, or one not known here, nothing can be assumed about the printer's characters.
    // Accents are removed and each listed sign takes its plain form, so "Ação – 1" becomes "Acao -
    // 1".
    return rtl::FromUtf8(SinaisImprimiveis(rtl::RemoveAccents(ATexto), cp, true), rtl::TCodePage::CP1252);
}

// The reverse conversion for text read from the printer. Without a known page the bytes go back
// unchanged, and accents removed on sending do not return.
std::string TBrioECFClass::DecodificarPaginaDeCodigoECF(const std::string& ATexto) {
    rtl::TCodePage cp = rtl::TCodePage::CP1252;
    if (fpPaginaDeCodigo == 0 || !PaginaConhecida(fpPaginaDeCodigo, cp) || cp == rtl::TCodePage::UTF8) return ATexto;
    return rtl::ToUtf8(ATexto, cp);
}

// ---- Reports of several copies --------------------------------------------------------------

void TBrioECFClass::RelatorioGerencial(const rtl::TStringList& Relatorio, int Vias, int Indice) {
    // Opens the report, prints the copies and closes it. A report still open from before is closed
    // first, and any error from that is ignored.
    TBrioECFComponenteBase* c = fpOwner->ComponenteECF();
    Ignorando([c] { c->FechaRelatorio(); });
    {
        const std::string msgAnterior = fsMsgAguarde;
        // The opening command gets a wait message of its own; LerResposta fills %d with the
        // seconds left. The old text returns on both paths, or later commands would show this one.
        fsMsgAguarde = "Abrindo Relatório Gerencial, aguarde %d seg";
        try {
            c->AbreRelatorioGerencial(Indice);
        } catch (...) {
            fsMsgAguarde = msgAnterior;
            throw;
        }
        fsMsgAguarde = msgAnterior;
    }
    // Retry questions are off while the copies print, so a command without an answer fails instead
    // of being offered again. The opening above still ran with the user's setting.
    const bool retentarAnterior = fsRetentar;
    fsRetentar = false;
    // The content is copied into members, and the procedure handed to the window reads it from
    // there rather than from the parameters.
    fsRelatorio.Clear();
    fsRelatorio.AddStrings(Relatorio);
    fsVias = static_cast<uint16_t>(Vias);
    fsIndiceRG = Indice;
    // Runs after success and after an error. Without it, later commands would show no window of
    // their own and ask no retry question.
    auto restaura = [&] {
        fsFormMsgControla = true;
        fsRetentar = retentarAnterior;
    };
    try {
        if (fsExibeMensagem) {
            // One window covers the whole report. With this flag off, LeRespostaComando opens none
            // for the single commands; a nested FormMsgDoProcedure would throw.
            fsFormMsgControla = false;
            FormMsgDoProcedure([this] { ExecutaRelatorioGerencial(fsRelatorio, fsVias, fsIndiceRG); }, 0);
        } else {
            ExecutaRelatorioGerencial(fsRelatorio, fsVias, fsIndiceRG);
        }
    } catch (...) {
        restaura();
        throw;
    }
    restaura();
}

void TBrioECFClass::CupomVinculado(const std::string& COO, const std::string& CodFormaPagto,
                                   const std::string& CodComprovanteNaoFiscal, double Valor,
                                   const rtl::TStringList& Relatorio, int Vias) {
    TBrioECFComponenteBase* c = fpOwner->ComponenteECF();
    // Opens the linked receipt while the retry setting is still the user's own. No earlier report
    // is closed here, unlike in RelatorioGerencial.
    c->AbreCupomVinculado(COO, CodFormaPagto, CodComprovanteNaoFiscal, Valor);
    const bool retentarAnterior = fsRetentar;
    fsRetentar = false;
    fsRelatorio.Clear();
    fsRelatorio.AddStrings(Relatorio);
    fsVias = static_cast<uint16_t>(Vias);
    auto restaura = [&] {
        fsFormMsgControla = true;
        fsRetentar = retentarAnterior;
    };
    try {
        if (fsExibeMensagem) {
            // As with the management report, the single commands must not open windows inside the
            // one that covers the whole receipt.
            fsFormMsgControla = false;
            FormMsgDoProcedure([this] { ExecutaCupomVinculado(fsRelatorio, fsVias); }, 0);
        } else {
            ExecutaCupomVinculado(fsRelatorio, fsVias);
        }
    } catch (...) {
        restaura();
        throw;
    }
    restaura();
}

// Sends the whole text once per copy, all within one open report. With two copies the sequence is
// text, feed, cut, pause, text, close; with none, the report is just closed.
void TBrioECFClass::ExecutaRelatorioGerencial(const rtl::TStringList& Relatorio, int Vias, int) {
    TBrioECFComponenteBase* c = fpOwner->ComponenteECF();
    for (int i = 1; i <= Vias; ++i) {
        FormMsgPinta(FormataOuCru(fsMsgRelatorio, {"Relatório Gerencial", i}));
        c->LinhaRelatorioGerencial(Relatorio.Text(), 0);
        // Feed, cut and pause belong between copies. After the last one the closing of the report
        // finishes the paper.
        if (i < Vias) {
            c->PulaLinhas(0);
            c->CortaPapel(false);
            AguardaPausaRelatorio(i);
        }
    }
    FormMsgPinta("Fechando Relatório Gerencial");
    c->FechaRelatorio();
}

void TBrioECFClass::ExecutaCupomVinculado(const rtl::TStringList& Relatorio, int Vias) {
    TBrioECFComponenteBase* c = fpOwner->ComponenteECF();
    for (int i = 1; i <= Vias; ++i) {
        FormMsgPinta(FormataOuCru(fsMsgRelatorio, {"Cupom Vinculado", i}));
        c->LinhaCupomVinculado(Relatorio.Text());
        if (i < Vias) {
            c->PulaLinhas(0);
            c->CortaPapel(false);
            AguardaPausaRelatorio(i);
        }
    }
    FormMsgPinta("Fechando Cupom Vinculado");
    // FechaRelatorio serves linked receipts as well as reports.
    c->FechaRelatorio();
}

// Gives the operator time to tear off a copy, for fsPausaRelatorio seconds or until the closing
// key. Errors while painting or handling events end the pause and not the report.
void TBrioECFClass::AguardaPausaRelatorio(int Via) {
    // Without a window there is no state to watch: the pause runs its full length.
    const bool comJanela = fsFormMsg != nullptr;
    const rtl::TDateTime fim = rtl::IncSecond(rtl::Now(), fsPausaRelatorio);
    // Starts at a value the remaining seconds cannot have, so the first turn paints. After that
    // the message is painted only when the number of seconds changes, not every 10 ms.
    int64_t ultimo = -1;
    // Lets key code 13 end the pause: FormMsgTecla sets the state to fmsAbortado and the loop sees
    // it. The key is disabled again afterwards, so it has no effect during printing.
    fsFormMsgTeclaParaFechar = 13;
    try {
        while (rtl::Now() < fim && (!comJanela || fsFormMsgEstado == fmsProcessando)) {
            const int64_t restam = rtl::SecondsBetween(rtl::Now(), fim);
            if (restam != ultimo) {
                FormMsgPinta(FormataOuCru(fsMsgPausaRelatorio, {Via, static_cast<int>(restam)}));
                ultimo = restam;
            }
            ui::ProcessMessages();
            Dorme(10);
        }
    } catch (...) {
    }
    fsFormMsgTeclaParaFechar = 0;
    // The key ended the pause alone. Left at fmsAbortado, the state would skip the next pauses and
    // mark the whole procedure as aborted.
    if (comJanela) fsFormMsgEstado = fmsProcessando;
}

// ---- Services around the commands ------------------------------------------------------------

bool TBrioECFClass::EmLinha(int lTimeOut) { return fpDevice ? fpDevice->EmLinha(lTimeOut) : true; }

// Asks whether to try again. A handler in OnMsgRetentar decides alone, even with fsRetentar off;
// without handler and setting the answer is no.
bool TBrioECFClass::ConfirmaRetentar(const std::string& Mensagem, const std::string& Situacao) {
    bool result = false;
    // The user must be able to answer, so a block on mouse and keyboard is lifted for the
    // question. The local copy is needed because BloquearMouseTeclado(false) clears the flag it
    // came from.
    const bool bloqueado = fsUsandoBlockInput;
    if (bloqueado) BloquearMouseTeclado(false);
    try {
        if (OnMsgRetentar)
            OnMsgRetentar(Mensagem, Situacao, result);
        else if (fsRetentar)
            result = ui::MessageDlg(Mensagem + "\r\n\r\n" + "Deseja tentar novamente ?", ui::TMsgDlgType::mtConfirmation,
                                    ui::mbYes | ui::mbNo) == ui::mrYes;
    } catch (...) {
        // The block returns on the error path too, since the caller still counts on it and will
        // remove it itself.
        if (bloqueado) BloquearMouseTeclado(true);
        throw;
    }
    if (bloqueado) BloquearMouseTeclado(true);
    return result;
}

// A negative fsMsgPoucoPapel turns the warning off. Otherwise it is the least number of seconds
// between two warnings, so a printer reporting low paper with each reply does not flood the
// operator.
void TBrioECFClass::AvisaPoucoPapel(const std::string& Mensagem) {
    if (fsMsgPoucoPapel < 0) return;
    if (!(rtl::Now() > rtl::IncSecond(fpUltimaMsgPoucoPapel, fsMsgPoucoPapel))) return;
    if (OnMsgPoucoPapel)
        OnMsgPoucoPapel(fpOwner);
    else
        ui::MessageDlg(Mensagem.empty() ? "Detectado pouco papel" : Mensagem, ui::TMsgDlgType::mtError, ui::mbOK);
    // Taken after the dialog or handler returns, so the interval runs from the moment the operator
    // dismissed the warning.
    fpUltimaMsgPoucoPapel = rtl::Now();
}

// The counters go up even when the error is ignored. With a handler, no exception is raised and
// the command under way continues.
void TBrioECFClass::TrataFimDePapel() {
    ++fsMovimentos;
    ++fsAvisosSemPapel;
    // Holds for a single command: EnviaComando clears this flag once EnviaComando_ECF has returned
    // or thrown.
    if (fpIgnorarErroSemPapel) return;
    if (OnErrorSemPapel)
        OnErrorSemPapel(fpOwner);
    else
        throw EBrioECFSemPapel("FIM DE PAPEL");
}

// Continuar keeps the caller's value if there is no handler, so the caller must set it beforehand.
void TBrioECFClass::NotificaChequeEstado(TBrioECFCHQEstado EstadoAtual, bool& Continuar) {
    if (OnChequeEstado) OnChequeEstado(EstadoAtual, Continuar);
}

// Sends one command per printed line. An empty text becomes one line of blanks, so it still moves
// the paper.
void TBrioECFClass::EnviaTextoLinhaPorLinha(const std::string& Texto, const std::string& PrefixoComando) {
    const std::string texto = Texto.empty() ? std::string(static_cast<size_t>(std::max(fpColunas, 0)), ' ') : Texto;
    for (std::string linha : QuebraLinhas(texto, fpColunas)) {
        // Each line is filled up to the full width. With 40 columns, 100 characters go out as 40,
        // 40 and 20 plus 20 blanks. The loop takes a copy of each line because it is changed here.
        if (static_cast<int>(linha.size()) < fpColunas) linha.resize(static_cast<size_t>(fpColunas), ' ');
        // Asks for a timeout of at least 6 seconds, since printing a line can take longer than
        // answering a query.
        EnviaComando(PrefixoComando + linha, 6);
        // A printer that is not thermal gets 100 ms between lines before the next command goes.
        if (!fpTermica) Dorme(100);
    }
    // A last look at the printer after the lines. Its answer and any error are ignored, as the
    // text has already been sent.
    Ignorando([this] { EmLinha(1); });
}

// Hands the line to the handler first and then to the file, or to the buffer while a command is
// under way. Traduz makes control bytes readable, for example "[STX]".
void TBrioECFClass::GravaLog(const std::string& AString, bool Traduz) {
    const std::string texto = Traduz ? TraduzBytes(AString) : AString;
    if (OnGravarLog) {
        bool tratado = false;
        OnGravarLog(texto, tratado);
        // A handler that sets tratado takes the line over completely: it goes neither to the
        // buffer nor to the file.
        if (tratado) return;
    }
    if (fsArqLOG.empty()) return;
    int ano = 0, mes = 0, dia = 0, hora = 0, min = 0, seg = 0, ms = 0;
    rtl::DecodeDateTime(rtl::Now(), ano, mes, dia, hora, min, seg, ms);
    const TCarimboDoLog carimbo = CarimboDoLog(dia, mes, hora, min, seg, ms);
    // The stamp was taken above, when the event happened. Lines written later in one go therefore
    // keep their real times.
    if (fsLogAgrupando > 0) {
        fsLogPendente.append(carimbo.Texto()).append(texto).append("\r\n");
        return;
    }
    std::string linha;
    linha.reserve(texto.size() + 26);
    linha.append(carimbo.Texto()).append(texto).append("\r\n");
    EscreveLog(linha);
}

void TBrioECFClass::EscreveLogPendente() {
    if (fsLogPendente.empty()) return;
    std::string bytes;
    // Empties the buffer before writing. If the write fails these lines are lost, but they are not
    // written again with the next ones.
    bytes.swap(fsLogPendente);
    EscreveLog(bytes);
}

// Logging must not disturb printing, so no failure leaves this method: the lines are dropped and
// the next call tries to open the file again.
void TBrioECFClass::EscreveLog(const std::string& bytes) {
    if (fsArqLOG.empty()) return;
    try {
        std::string arquivo = fsArqLOG;
        // A name without a folder goes beside the program, not into the current directory, which
        // may change while the program runs.
        if (rtl::ExtractFilePath(arquivo).empty()) arquivo = rtl::ApplicationPath() + arquivo;
        // Still the file that is open? Deleted, moved away or replaced: open it again.
        struct stat st {};
        // An open descriptor keeps following its file after a rename or deletion. Comparing device
        // and inode with what the path leads to now detects that. The name is compared first, and
        // stat fills st before the two comparisons that read it.
        if (fsLogFd >= 0 && (arquivo != fsLogNome || ::stat(arquivo.c_str(), &st) != 0 ||
                             static_cast<uint64_t>(st.st_dev) != fsLogDispositivo ||
                             static_cast<uint64_t>(st.st_ino) != fsLogInode))
            FechaLog();
        if (fsLogFd < 0) {
            fsLogFd = ::open(arquivo.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
            if (fsLogFd < 0) return;
            // Asks the descriptor and not the path, so the identity kept is that of the file
            // really opened, even if the path was replaced in between.
            if (::fstat(fsLogFd, &st) != 0) {
                FechaLog();
                return;
            }
            fsLogNome = arquivo;
            fsLogDispositivo = static_cast<uint64_t>(st.st_dev);
            fsLogInode = static_cast<uint64_t>(st.st_ino);
        }
        // One write: what was logged has reached the system when the next command goes.
        size_t feito = 0;
        while (feito < bytes.size()) {
            const ssize_t n = ::write(fsLogFd, bytes.data() + feito, bytes.size() - feito);
            // A signal interrupted the write before any byte went out, so the same part is tried
            // again. Any other error closes the file and drops the rest.
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                FechaLog();
                return;
            }
            // write may accept only part of the bytes. The loop goes on from where it stopped
            // until the whole block is out.
            feito += static_cast<size_t>(n);
        }
    } catch (...) {
    }
}

void TBrioECFClass::BloquearMouseTeclado(bool Bloquear) {
    // The block covers the till's own windows: the application swallows user input meanwhile.
    GravaLog(Bloquear ? "BlockInput(True)" : "BlockInput(False)");
    ui::BlockInput(Bloquear);
    // ConfirmaRetentar reads this flag to know whether it has to lift the block for a question.
    fsUsandoBlockInput = Bloquear;
}

// ---- The command pipeline ----------------------------------------------------------------------

void TBrioECFClass::AtivarPortaSeFechada() {
    // Opens the port when a command needs it, which also brings back one that
    // DesativarPortaSeControlada closed after the previous command.
    if (fpDevice && !fpDevice->Ativo()) {
        GravaLog("-- Ativando a porta: " + fpDevice->Porta());
        fpDevice->Ativar();
    }
}

// With fsControlePorta on, the port is open only during each command, leaving it free in between.
// With it off, the port stays open until Desativar.
void TBrioECFClass::DesativarPortaSeControlada() {
    if (fsControlePorta && fpDevice && fpDevice->Ativo()) {
        GravaLog("-- Desativando a porta: " + fpDevice->Porta());
        fpDevice->Desativar();
    }
}

// Groups the log of several commands for as long as this object lives. fsLogAgrupando sends lines
// to the buffer, and fsLogItem keeps the single commands from emptying it at their end.
TBrioECFClass::TLogDoItem::TLogDoItem(TBrioECFClass& ECF) : FECF(ECF) {
    FECF.EscreveLogPendente();  // nothing of what came before waits for the item
    ++FECF.fsLogAgrupando;
    ++FECF.fsLogItem;
}

TBrioECFClass::TLogDoItem::~TLogDoItem() {
    --FECF.fsLogAgrupando;
    --FECF.fsLogItem;
    // Only the outermost item writes, so nested ones are allowed. The counters must return to
    // their old values on every exit, which is why this is done in a destructor.
    if (FECF.fsLogItem == 0) FECF.EscreveLogPendente();
}

std::string TBrioECFClass::EnviaComando(const std::string& cmd) {
    // The command's log lines go to the file together when it ends, however it ends; what an outer
    // command logged so far goes before this one is sent. Within a sale item they wait for the item's end.
    if (fsLogItem == 0) EscreveLogPendente();
    // Counts the grouping up and down by scope, so that an exception cannot leave the log
    // buffering for good. It is declared before the work starts, so it ends last and the error
    // text is included.
    struct Agrupa {
        TBrioECFClass& d;
        explicit Agrupa(TBrioECFClass& e) : d(e) { ++d.fsLogAgrupando; }
        ~Agrupa() {
            --d.fsLogAgrupando;
            if (d.fsLogItem == 0) d.EscreveLogPendente();
        }
        Agrupa(const Agrupa&) = delete;
        Agrupa& operator=(const Agrupa&) = delete;
    } agrupa(*this);
    std::string resultado;
    bool aguardou = false;     // got past the busy check: the port is this command's
    bool finalizado = false;   // the after-steps ran
    // The steps after an exchange, needed whether EnviaComando_ECF returned or threw. They clear
    // the busy flag and log what was received, even an incomplete reply.
    auto depois = [&] {
        finalizado = true;
        SetAguardandoResposta(false);
        // The permission to ignore an end of paper is spent with this command; the next one has to
        // set it again.
        fpIgnorarErroSemPapel = false;
        GravaLog("    RX <- " + fpRespostaComando, true);
        Ignorando([this] { DesativarPortaSeControlada(); });  // a port that fails to close keeps the result
    };
    ++fsMovimentos;
    try {
        AtivarPortaSeFechada();
        // The label is text of the program; the log shows it as the 8-bit text it stands for.
        GravaLog(rtl::IsValidUtf8(fpComandoLOG) ? rtl::Utf8ToAnsi(fpComandoLOG) : fpComandoLOG, true);
        // Reached with a closed device only if the activation just above raised no error and still
        // did not open it.
        if (fpDevice && !fpDevice->Ativo()) throw EBrioECFNaoInicializado("Componente BrioECF não está Ativo");
        // While a reply is awaited, LerResposta lets the window system run, and an event there may
        // send another command. It is refused here, before it can mix with the first one.
        if (fsAguardandoResposta)
            throw EBrioECFOcupado("Componente BrioECF ocupado\r\nAguardando resposta do comando anterior");
        aguardou = true;
        // Waits for the printer before the busy flag is set. If this fails nothing has been sent,
        // and the outer handler closes the port.
        VerEmLinha(3);
        try {
            fsBytesRec = 0;
            SetAguardandoResposta(true);
            // The driver's part: it transmits the command, reads the reply and returns the result.
            // The busy flag is on during this call only.
            resultado = EnviaComando_ECF(cmd);
        } catch (...) {
            depois();
            throw;
        }
        depois();
    } catch (...) {
        const std::exception_ptr erro = std::current_exception();
        // For errors after the busy check and before the exchange. A command refused as busy must
        // not close the port, which the first command is still using.
        if (aguardou && !finalizado) Ignorando([this] { DesativarPortaSeControlada(); });
        GravaLog("\r\n----------------- ERRO -----------------\r\n" + MensagemDe(erro) + "\r\n" +
                 std::string(40, '-') + "\r\n");
        // The label belongs to one command. Left in place, it would appear in the log of the next
        // command that sets none.
        fpComandoLOG.clear();
        throw;
    }
    fpComandoLOG.clear();
    return resultado;
}

namespace {

// Raises a setting for one command and puts it back on every exit.
class ValorTemporario {
public:
    ValorTemporario(std::function<int()> ler, std::function<void(int)> gravar, int minimo)
        : FGravar(std::move(gravar)), FAnterior(ler()) {
        // Works as a lower limit: with 3 set, a minimum of 6 gives 6 during the command, while
        // with 10 set it stays at 10.
        if (minimo > FAnterior) FGravar(minimo);
    }
    ~ValorTemporario() {
        try {
            // Restores the value found at the start, even if it was not raised. An error here is
            // swallowed because a destructor must not throw.
            FGravar(FAnterior);
        } catch (...) {
        }
    }
    ValorTemporario(const ValorTemporario&) = delete;
    ValorTemporario& operator=(const ValorTemporario&) = delete;

private:
    std::function<void(int)> FGravar;
    int FAnterior;
};

}  // namespace

std::string TBrioECFClass::EnviaComando(const std::string& cmd, int lTimeOut) {
    ValorTemporario t([this] { return TimeOut(); }, [this](int v) { SetTimeOut(v); }, lTimeOut);
    return EnviaComando(cmd);
}

std::string TBrioECFClass::EnviaComando(const std::string& cmd, int lTimeOut, int lTempoInicioMsg) {
    // Raises the delay before the wait message for this command, while the call below raises the
    // timeout. Both return to their values in reverse order.
    ValorTemporario m([this] { return fsTempoInicioMsg; }, [this](int v) { fsTempoInicioMsg = v; }, lTempoInicioMsg);
    return EnviaComando(cmd, lTimeOut);
}

// A false result means the command did not go out and the user asked to try again, so the caller
// has to repeat it. True means it was handed to the device, or that there is no device.
bool TBrioECFClass::TransmitirComando(const std::string& cmd) {
    if (!fpDevice) return true;
    AtivarPortaSeFechada();
    GravaLog("                TX -> " + cmd, true);
    try {
        fpDevice->EnviaString(cmd);
        return true;
    } catch (const std::exception&) {
        if (ConfirmaRetentar(rtl::Format("Comandos não estão sendo enviados para Impressora %s ", {ModeloStr()}),
                             "TransmitirComando"))
            return false;
        throw EBrioECFSemResposta(rtl::Format("Erro ao enviar comandos para a Impressora %s ", {ModeloStr()}));
    }
}

// Returns only when the printer is on line and throws otherwise. Each yes from the user starts
// another attempt, with no upper limit.
void TBrioECFClass::VerEmLinha(int lTimeOut) {
    while (true) {
        if (EmLinha(lTimeOut)) return;
        // With fsRetentar off there is one attempt and no question, so an OnMsgRetentar handler is
        // not asked here either.
        if (!fsRetentar) break;
        if (!ConfirmaRetentar(rtl::Format("A impressora %s não está pronta.", {ModeloStr()}), "VerEmLinha")) break;
    }
    throw EBrioECFSemResposta(rtl::Format("Impressora %s não está em linha", {ModeloStr()}));
}

// Tells LerResposta when a reply is complete, which depends on the printer's protocol. A driver
// that reads through LerResposta must override it; both arguments are references, so it may also
// change the text and extend the limit.
bool TBrioECFClass::VerificaFimLeitura(std::string&, rtl::TDateTime&) {
    throw EBrioECFErro(rtl::Format("Erro Function VerificaFimLeitura não implementada em %s ", {ModeloStr()}));
}

// By default, printing counts as finished once the printer answers as on line. It may also move
// the limit through its argument.
bool TBrioECFClass::VerificaFimImpressao(rtl::TDateTime&) { return EmLinha(1); }

void TBrioECFClass::LeRespostaComando() {
    const ui::TComandoEmCurso emCurso;
    // A window is worth showing only for a wait of some length: with a timeout of 5 and a message
    // after 3 seconds the difference is 2 and it opens, with 3 and 2 it does not. During a report
    // fsFormMsgControla is off and the reading runs directly.
    const bool usaJanela = (fsExibeMensagem || fsBloqueiaMouseTeclado) &&
                           (fsAguardaImpressao || TimeOut() - fsTempoInicioMsg >= 2) && fsFormMsgControla &&
                           TBrioECFFormMsg::AplicacaoMostraJanelaPrincipal();
    if (usaJanela) {
        if (fsExibeMensagem) {
            FormMsgDoProcedure([this] { LerResposta(); }, 0);
        } else {
            // With messages off, only the input is blocked. Both exits must release it, or mouse
            // and keyboard would stay dead after an error.
            BloquearMouseTeclado(true);
            try {
                LerResposta();
            } catch (...) {
                BloquearMouseTeclado(false);
                throw;
            }
            BloquearMouseTeclado(false);
        }
    } else {
        LerResposta();
    }
    // LerResposta reports a timeout by a prefix and not by an exception. The ten characters of
    // "BrioErro: " come off, what did arrive is logged, and the error is raised here.
    if (fpRespostaComando.rfind("BrioErro:", 0) == 0) {
        fpRespostaComando = fpRespostaComando.substr(std::min<size_t>(10, fpRespostaComando.size()));
        GravaLog("RespostaComando: " + fpRespostaComando, true);
        throw EBrioECFTimeOut(rtl::Format("Impressora %s não está respondendo", {ModeloStr()}));
    }
}

// Reads until VerificaFimLeitura accepts the reply and, if fsAguardaImpressao is set, until
// printing has ended. The limit measures silence and not total time, because each arrival of bytes
// moves it.
void TBrioECFClass::LerResposta() {
    auto fim = [this] {
        // Belongs to one command and must be cleared on both exits; the next command would
        // otherwise wait for printing too. The empty text tells the handler that the message can
        // go.
        fsAguardaImpressao = false;
        if (OnMsgAguarde) OnMsgAguarde({});
    };
    try {
        if (fpDevice) {
            fpRespostaComando.clear();
            // During a report the window is there but belongs to the report, so the countdown must
            // not overwrite its text.
            const bool pintar = fsFormMsg != nullptr && fsFormMsgControla;
            rtl::TDateTime tempoLimite = rtl::IncSecond(rtl::Now(), TimeOut());
            const rtl::TDateTime inicioMsg = rtl::IncSecond(rtl::Now(), fsTempoInicioMsg);
            bool terminada = false;
            while (true) {
                const rtl::TDateTime agora = rtl::Now();
                if (pintar && agora >= inicioMsg) {
                    const int restam = static_cast<int>(rtl::SecondsBetween(agora, tempoLimite));
                    // TimeOut() - restam is the time since the last sign of life. Under 2 seconds
                    // the general text appears, after that the seconds left: with a timeout of 10
                    // and 7 left, the countdown shows 7.
                    FormMsgPinta(TimeOut() - restam < 2 ? fsMsgTrabalhando : FormataOuCru(fsMsgAguarde, {restam}));
                }
                if (agora > tempoLimite) {
                    if (fsRetentar) {
                        // Makes the wait window smaller before the question is asked, since both
                        // are on the screen together.
                        if (pintar) fsFormMsg->Encolher();
                        if (ConfirmaRetentar(rtl::Format("A impressora %s não está repondendo.", {ModeloStr()}),
                                             "LerResposta"))
                            tempoLimite = rtl::IncSecond(rtl::Now(), TimeOut());
                    }
                    // The time is checked again because a yes above moved the limit forward. After
                    // a no, or with retries off, it is still past and the loop ends with the error
                    // prefix before the partial reply.
                    if (rtl::Now() > tempoLimite) {
                        fpRespostaComando = "BrioErro: " + fpRespostaComando;
                        break;
                    }
                }
                // Second stage: the reply is complete and only the printing is awaited, checked
                // every 200 ms. The time limit above applies to this stage as well.
                if (terminada) {
                    if (!fsAguardaImpressao || VerificaFimImpressao(tempoLimite)) break;
                    Dorme(200);
                } else {
                    try {
                        // Reads in short steps so that the countdown and the window keep moving.
                        // An exception here just means nothing was read in this step, and the
                        // limit decides when to give up.
                        fpRespostaComando += fpDevice->LeString(100);
                    } catch (...) {
                        Dorme(10);
                    }
                    // New bytes show that the printer is alive, so the limit starts over: with a
                    // timeout of 5, data in second 4 moves it to second 9.
                    if (static_cast<int>(fpRespostaComando.size()) != fsBytesRec) {
                        fsBytesRec = static_cast<int>(fpRespostaComando.size());
                        tempoLimite = rtl::IncSecond(rtl::Now(), TimeOut());
                    }
                    terminada = VerificaFimLeitura(fpRespostaComando, tempoLimite);
                }
                // The window system runs while the reply is awaited; a complete reply with no printing
                // to wait for leaves at once.
                if (fpDevice->ProcessMessages()) ui::ProcessMessages();
            }
        }
    } catch (...) {
        fim();
        throw;
    }
    fim();
}

// ---- The wait window ----------------------------------------------------------------------------

bool TBrioECFClass::FormMsgDoProcedure(const std::function<void()>& AProcedure, uint16_t TeclaParaFechar) {
    // There is one window and one set of fsFormMsg fields, so a call inside another would
    // overwrite the first one's procedure and state.
    if (fsEmFormMsg) throw EBrioECFErro("Erro. Chamada recurssiva de FormMsgDoProcedure");
    fsEmFormMsg = true;
    // Without a window system (a program with no Qt application) the procedure runs without a window.
    if (TBrioECFFormMsg::HaSistemaDeJanelas()) fsFormMsg = std::make_unique<TBrioECFFormMsg>(*this);
    fsFormMsgEstado = fmsProcessando;
    fsFormMsgException.clear();
    fsFormMsgErro = nullptr;
    fsFormMsgProcedureAExecutar = AProcedure;
    fsFormMsgTeclaParaFechar = TeclaParaFechar;

    // Runs the procedure and keeps its error instead of letting it pass through the window's event
    // loop. The error is raised again below, when the window is gone and the fields are reset.
    auto executa = [this] {
        try {
            fsFormMsgProcedureAExecutar();
        } catch (...) {
            fsFormMsgErro = std::current_exception();
            fsFormMsgException = MensagemDe(fsFormMsgErro);
            // The code below recognises a failure by this text not being empty, so an exception
            // without a message needs one or it would go unnoticed.
            if (fsFormMsgException.empty()) fsFormMsgException = "Erro desconhecido";
        }
        Ignorando([this] {
            if (OnMsgAguarde) OnMsgAguarde({});
        });
        // A state changed during the run, by the closing key for instance, ends as fmsAborted
        // would not suffice: only an untouched fmsProcessando counts as concluded, anything else
        // as fmsAbortado.
        fsFormMsgEstado = fsFormMsgEstado == fmsProcessando ? fmsConcluido : fmsAbortado;
        if (fsFormMsg) fsFormMsg->Fechar();
    };
    if (fsFormMsg)
        fsFormMsg->Executar(executa, fsBloqueiaMouseTeclado);
    else
        executa();

    // Everything is reset before the error goes on, so that the caller can open another window at
    // once, even from its own error handling.
    fsFormMsg.reset();
    fsEmFormMsg = false;
    fsFormMsgProcedureAExecutar = nullptr;
    fsFormMsgTeclaParaFechar = 0;
    if (!fsFormMsgException.empty()) {
        const std::exception_ptr erro = fsFormMsgErro;
        fsFormMsgErro = nullptr;
        // A printer error keeps its own class; any other error becomes EBrioECFErro.
        try {
            std::rethrow_exception(erro);
        } catch (const EBrioECFErro&) {
            throw;
        } catch (...) {
            throw EBrioECFErro(fsFormMsgException);
        }
    }
    return true;
}

// The handler receives each text, with or without a window. The window is painted only while it is
// visible and messages are on.
void TBrioECFClass::FormMsgPinta(const std::string& Texto) {
    if (OnMsgAguarde) OnMsgAguarde(Texto);
    if (fsFormMsg && fsFormMsg->isVisible() && fsExibeMensagem) {
        fsFormMsg->Pinta(Texto);
        // Lets the new text appear on the screen during long work. A device that has
        // ProcessMessages off prevents this, so no events run in the middle of its exchange.
        if (!fpDevice || fpDevice->ProcessMessages()) ui::ProcessMessages();
    }
}

void TBrioECFClass::FormMsgTecla(int Tecla) {
    // Zero means that no key closes the window. The key only changes the state; the running
    // procedure is not interrupted, and a loop such as the one in AguardaPausaRelatorio has to
    // watch for it.
    if (fsFormMsgTeclaParaFechar != 0 && Tecla == fsFormMsgTeclaParaFechar) fsFormMsgEstado = fmsAbortado;
}

}  // namespace ecf
