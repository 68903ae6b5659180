/*
 * Binds two pump controller libraries by entry-point name and turns what they fill into typed
 * values. Loading resolves the whole list of names and unloads the library if one is missing.
 * After that each wrapper checks that the library is loaded, looks its function up by name, casts
 * it to a signature declared here and calls it, converting text on the way in and out. The
 * COMPANYTEC.DLL wrappers return decoded records, while the ControlTech32.dll ones return the raw
 * text and the library's integer, and the caller passes that text to the matching decoder.
 */
#include "fuel/uConcentradores.h"

#include <QString>
#include <cmath>
#include <cstring>

#include "platform/rtl/DateUtils.h"
#include "platform/rtl/Encoding.h"

namespace {

// Copies the code units, so the result does not point into the temporary QString. The length
// counts UTF-16 units, not characters.
std::u16string Utf16(const std::string& texto) {
    const QString s = QString::fromStdString(texto);
    return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), static_cast<size_t>(s.size()));
}

// Stops at the first zero or at max, so a buffer filled without a terminator is not read past its
// end. Callers pass the buffer size less one.
std::string DeUtf16(const char16_t* texto, size_t max) {
    size_t n = 0;
    while (n < max && texto[n] != 0) ++n;
    return QString::fromUtf16(texto, static_cast<qsizetype>(n)).toStdString();
}

// A length-prefixed 8-bit string of at most `max` characters.
std::string TextoCurto(const uint8_t* p, int max) {
    // The first byte is the length. Capping it keeps a bad length out of the next field: a byte of
    // 7 in a two-character field still gives two characters.
    const int n = std::min<int>(p[0], max);
    return std::string(reinterpret_cast<const char*>(p + 1), static_cast<size_t>(n));
}

// A 64-bit integer in ten-thousandths: 58990 becomes 5.899. The memcpy avoids reading through a
// misaligned pointer.
double Moeda(const uint8_t* p) {
    int64_t v;
    std::memcpy(&v, p, sizeof v);
    return static_cast<double>(v) / 10000.0;
}

double Duplo(const uint8_t* p) {
    double v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Digits only, as an integer (rtl::EConvertError otherwise).
int64_t Digitos(const std::string& texto, size_t pos, size_t n) {
    if (texto.size() < pos + n) throw rtl::EConvertError("Registro de abastecimento incompleto");
    int64_t v = 0;
    for (size_t i = pos; i < pos + n; ++i) {
        const char c = texto[i];
        // Signs and blanks are refused too, so a blank-padded field raises an error instead of
        // counting as zero.
        if (c < '0' || c > '9')
            throw rtl::EConvertError("Registro de abastecimento inválido: \"" + texto.substr(pos, n) + "\"");
        v = v * 10 + (c - '0');
    }
    return v;
}

// A digit character is the number of decimal places itself; anything else, such as a blank, means
// three.
int Casas(char c) { return c >= '0' && c <= '9' ? c - '0' : 3; }

using FBoolInt = uint8_t (*)(int32_t);
using FBoolTexto8 = uint8_t (*)(const char*);
using FBool = uint8_t (*)();
using FRegistro = void (*)(uint8_t*);
using FLeST = void (*)(const char16_t*, const char16_t*, uint8_t*);
using FAlteraPrecoCBC = void (*)(const char16_t*, double, int32_t);
using FVazio = void (*)();

using FInicializaCom = int32_t (*)(int32_t, const char16_t*, int32_t);
using FInt = int32_t (*)();
using FIntInt = int32_t (*)(int32_t);
using FIntBuffer = int32_t (*)(char16_t*);
using FGetConfig = int32_t (*)(int32_t, int32_t, char16_t*);
using FIntIntBuffer = int32_t (*)(int32_t, char16_t*);
using FAlteraPrecoCT = int32_t (*)(int32_t, const char16_t*);

// A wrapper's entry point must also be listed here, or its absence would show only at the first
// call instead of at loading.
const char* const kFuncoesCBC[] = {"InicializaSerial", "InicializaSocket", "Comunica",     "SocketOpen",
                                   "LeAbastecimento",  "LeAbastecimentoFid2", "LeSTEncerrante", "AlteraPreco",
                                   "FechaSerial",      "FechaSocket"};
const char* const kFuncoesCT[] = {"InicializaCom", "FinalizaCom",      "StatusCom",  "CommBusy",
                                  "SetLog",        "GetConfig",        "GetTensoes", "GetDisplay",
                                  "GetStatusBico", "GetAbastecimento", "ApagaAbastecimento",
                                  "AutorizaAbastecimento", "AlteraPreco"};

template <size_t N>
void CarregaBiblioteca(dll::TBiblioteca& lib, const char* nome, const char* const (&funcoes)[N]) {
    lib.Carregar(nome);
    try {
        for (const char* f : funcoes) lib.Funcao<void*>(f);  // all of them, or none
    } catch (...) {
        // Undoes the load, so that Carregada() does not vouch for a half-bound library, then
        // passes the original error on.
        lib.Descarregar();
        throw;
    }
}

}  // namespace

// Reads fixed offsets, so the buffer must have the full size of its kind. The fields are decoded
// even when the flag byte is zero; callers check Valido before using them.
TDadosAbastecimentoCBC DecodificaRegistroAbastecimento(const uint8_t* r, bool fid) {
    TDadosAbastecimentoCBC d;
    d.Valido = r[0] != 0;
    d.ValorTotal = Moeda(r + 8);
    d.Litros = Duplo(r + 16);
    d.PrecoUnit = Moeda(r + 24);
    d.Bico = TextoCurto(r + 41, 2);
    d.Data = TextoCurto(r + 44, 10);
    d.Hora = TextoCurto(r + 55, 8);
    // The last field differs by record kind: 128 + 8 ends at 136 bytes, 160 + 8 at 168.
    d.Encerrante = Duplo(r + (fid ? 160 : 128));
    return d;
}

// ---------------------------------------------------------------- COMPANYTEC.DLL

void TCompanytec::Carregar() { CarregaBiblioteca(FLib, kNomeBiblioteca, kFuncoesCBC); }

void TCompanytec::ExigeCarregada() const {
    if (!FLib.Carregada()) throw dll::EDllErro(std::string("Biblioteca ") + kNomeBiblioteca + " não carregada");
}

bool TCompanytec::InicializaSerial(int porta) {
    ExigeCarregada();
    return FLib.Funcao<FBoolInt>("InicializaSerial")(porta) != 0;
}

bool TCompanytec::InicializaSocket(const std::string& endereco) {
    ExigeCarregada();
    // This entry point takes 8-bit text, unlike LeSTEncerrante and AlteraPreco, which take UTF-16.
    // The local keeps the pointer valid during the call.
    const std::string ansi = rtl::Utf8ToAnsi(endereco);
    return FLib.Funcao<FBoolTexto8>("InicializaSocket")(ansi.c_str()) != 0;
}

bool TCompanytec::Comunica() {
    ExigeCarregada();
    return FLib.Funcao<FBool>("Comunica")() != 0;
}

bool TCompanytec::SocketOpen() {
    ExigeCarregada();
    return FLib.Funcao<FBool>("SocketOpen")() != 0;
}

TDadosAbastecimentoCBC TCompanytec::LeAbastecimento() {
    ExigeCarregada();
    // Zeroed first, so a call that writes nothing decodes as Valido false.
    uint8_t r[kTamRegistroAbastecimento] = {};
    FLib.Funcao<FRegistro>("LeAbastecimento")(r);
    return DecodificaRegistroAbastecimento(r, false);
}

TDadosAbastecimentoCBC TCompanytec::LeAbastecimentoFid2() {
    ExigeCarregada();
    uint8_t r[kTamRegistroAbastecimentoFid] = {};
    FLib.Funcao<FRegistro>("LeAbastecimentoFid2")(r);
    return DecodificaRegistroAbastecimento(r, true);
}

std::string TCompanytec::LeSTEncerrante(const std::string& modo, const std::string& bico) {
    ExigeCarregada();
    // One length byte plus up to 255 characters.
    uint8_t resposta[256] = {};
    const std::u16string m = Utf16(modo), b = Utf16(bico);
    FLib.Funcao<FLeST>("LeSTEncerrante")(m.c_str(), b.c_str(), resposta);
    return rtl::AnsiToUtf8(TextoCurto(resposta, 255));
}

void TCompanytec::AlteraPreco(const std::string& bico, double preco, int casas) {
    ExigeCarregada();
    const std::u16string b = Utf16(bico);
    FLib.Funcao<FAlteraPrecoCBC>("AlteraPreco")(b.c_str(), preco, casas);
}

void TCompanytec::FechaSerial() {
    ExigeCarregada();
    FLib.Funcao<FVazio>("FechaSerial")();
}

void TCompanytec::FechaSocket() {
    ExigeCarregada();
    FLib.Funcao<FVazio>("FechaSocket")();
}

// ---------------------------------------------------------------- ControlTech32.dll

TDadosAbastecimentoCT DecodificaAbastecimentoCT(const std::string& t) {
    TDadosAbastecimentoCT d;
    // The last field starts at 46 and takes 8 characters, hence 54. Longer texts are accepted and
    // the rest is ignored.
    if (t.size() < 54) throw rtl::EConvertError("Registro de abastecimento incompleto");
    d.Abastecimento = t[0] == 'o';
    d.Pendente = t[5] == 'A';
    d.Registro = static_cast<int>(Digitos(t, 6, 4));
    // The order in the text is hour, minute, second, day, month, year: "143005120324" from
    // position 12 is 12/03/2024 14:30:05.
    int ano = static_cast<int>(Digitos(t, 22, 2));
    d.DataHora = rtl::EncodeDateTime(2000 + ano, static_cast<int>(Digitos(t, 20, 2)), static_cast<int>(Digitos(t, 18, 2)),
                                     static_cast<int>(Digitos(t, 12, 2)), static_cast<int>(Digitos(t, 14, 2)),
                                     static_cast<int>(Digitos(t, 16, 2)), 0);
    // Position 24 gives the decimals of the price and 25 those of the litres: "5899" with '3' is
    // 5.899, "00012345" with '2' is 123.45. The two totals below have two fixed decimals.
    d.PrecoUnit = static_cast<double>(Digitos(t, 26, 4)) / std::pow(10.0, Casas(t[24]));
    d.Litros = static_cast<double>(Digitos(t, 30, 8)) / std::pow(10.0, Casas(t[25]));
    d.ValorTotal = static_cast<double>(Digitos(t, 38, 8)) / 100.0;
    d.Encerrante = static_cast<double>(Digitos(t, 46, 8)) / 100.0;
    return d;
}

std::vector<std::string> DecodificaConfigPosicao(const std::string& t) {
    static const size_t kInicio[] = {7, 9, 11, 13, 16, 18, 20, 22};
    std::vector<std::string> bicos;
    // A text too short for a code yields "00", so the result has eight entries whatever the
    // length.
    for (size_t i : kInicio) bicos.push_back(t.size() >= i + 2 ? t.substr(i, 2) : "00");
    return bicos;
}

// Does not fail on short text: "A0003" gives 'A' and 3, "A" alone gives 'A' and 0, and an empty
// text keeps the defaults.
TStatusBicoCT DecodificaStatusBico(const std::string& t) {
    TStatusBicoCT s;
    if (!t.empty()) s.Estado = t[0];
    if (t.size() >= 5) s.Abastecimentos = rtl::StrToIntDef(t.substr(1, 4), 0);
    return s;
}

void TControlTech32::Carregar() { CarregaBiblioteca(FLib, kNomeBiblioteca, kFuncoesCT); }

void TControlTech32::ExigeCarregada() const {
    if (!FLib.Carregada()) throw dll::EDllErro(std::string("Biblioteca ") + kNomeBiblioteca + " não carregada");
}

int TControlTech32::InicializaCom(int serial, const std::string& host, int ip) {
    ExigeCarregada();
    const std::u16string h = Utf16(host);
    return FLib.Funcao<FInicializaCom>("InicializaCom")(serial, h.c_str(), ip);
}

int TControlTech32::FinalizaCom() {
    ExigeCarregada();
    return FLib.Funcao<FInt>("FinalizaCom")();
}

int TControlTech32::StatusCom() {
    ExigeCarregada();
    return FLib.Funcao<FInt>("StatusCom")();
}

int TControlTech32::CommBusy() {
    ExigeCarregada();
    return FLib.Funcao<FInt>("CommBusy")();
}

int TControlTech32::SetLog(int nivel) {
    ExigeCarregada();
    return FLib.Funcao<FIntInt>("SetLog")(nivel);
}

int TControlTech32::GetTensoes(std::string& tensoes) {
    ExigeCarregada();
    char16_t b[64] = {};
    const int r = FLib.Funcao<FIntBuffer>("GetTensoes")(b);
    tensoes = DeUtf16(b, 63);
    return r;
}

int TControlTech32::GetConfig(int posicao, int lado, std::string& config) {
    ExigeCarregada();
    char16_t b[64] = {};
    const int r = FLib.Funcao<FGetConfig>("GetConfig")(posicao, lado, b);
    config = DeUtf16(b, 63);
    return r;
}

int TControlTech32::GetStatusBico(int bico, std::string& status) {
    ExigeCarregada();
    // Five characters and a terminator, the letter and four digits that DecodificaStatusBico
    // expects.
    char16_t b[5 + 1] = {};
    const int r = FLib.Funcao<FIntIntBuffer>("GetStatusBico")(bico, b);
    status = DeUtf16(b, 5);
    return r;
}

int TControlTech32::GetDisplay(int bico, std::string& display) {
    ExigeCarregada();
    char16_t b[20 + 1] = {};
    const int r = FLib.Funcao<FIntIntBuffer>("GetDisplay")(bico, b);
    display = DeUtf16(b, 20);
    return r;
}

int TControlTech32::GetAbastecimento(std::string& abastecimento) {
    ExigeCarregada();
    char16_t b[91 + 1] = {};
    const int r = FLib.Funcao<FIntBuffer>("GetAbastecimento")(b);
    abastecimento = DeUtf16(b, 91);
    return r;
}

int TControlTech32::ApagaAbastecimento(int registro) {
    ExigeCarregada();
    return FLib.Funcao<FIntInt>("ApagaAbastecimento")(registro);
}

int TControlTech32::AutorizaAbastecimento(int bico) {
    ExigeCarregada();
    return FLib.Funcao<FIntInt>("AutorizaAbastecimento")(bico);
}

// The price travels as text exactly as given, so the caller must already have formatted it.
int TControlTech32::AlteraPreco(int bico, const std::string& preco) {
    ExigeCarregada();
    const std::u16string p = Utf16(preco);
    return FLib.Funcao<FAlteraPrecoCT>("AlteraPreco")(bico, p.c_str());
}
