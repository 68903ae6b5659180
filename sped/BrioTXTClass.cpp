#include "sped/BrioTXTClass.h"

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

#include <sys/file.h>

#include "platform/rtl/DecimalText.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Math.h"
#include "platform/rtl/StrUtils.h"

namespace sped {

namespace {

constexpr int64_t kPotencias10[] = {1,
                                    10,
                                    100,
                                    1000,
                                    10000,
                                    100000,
                                    1000000,
                                    10000000,
                                    100000000,
                                    1000000000,
                                    10000000000,
                                    100000000000,
                                    1000000000000,
                                    10000000000000,
                                    100000000000000,
                                    1000000000000000,
                                    10000000000000000,
                                    100000000000000000,
                                    1000000000000000000};

int64_t Pow10(int n) {
    if (n >= 0 && n < static_cast<int>(std::size(kPotencias10))) return kPotencias10[n];
    int64_t r = 1;
    while (n-- > 0) r *= 10;
    return r;
}

// A picture mask of "0", "#" and "." read once: the writers use a handful of masks for
// millions of values.
struct TMascara {
    std::string Texto;
    bool Simples = false;
    int Casas = 0, Obrigatorias = 0, DigitosInteiros = 0;
};

TMascara LeMascara(const std::string& mask) {
    TMascara m;
    m.Texto = mask;
    m.Simples = !mask.empty();
    for (char c : mask)
        if (c != '0' && c != '#' && c != '.') m.Simples = false;
    if (!m.Simples) return m;
    const size_t ponto = mask.find('.');
    for (size_t i = 0; i < mask.size() && i < ponto; ++i)
        if (mask[i] == '0') ++m.DigitosInteiros;
    if (ponto != std::string::npos)
        for (size_t i = ponto + 1; i < mask.size(); ++i) {
            if (mask[i] == '.') continue;
            ++m.Casas;
            if (mask[i] == '0') m.Obrigatorias = m.Casas;
        }
    return m;
}

// Masks are a few characters long: compared in place, without a library call.
bool MesmaMascara(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return false;
    return true;
}

const TMascara& Mascara(const std::string& mask) {
    thread_local std::vector<TMascara> lidas;
    // A line uses the same few masks over and over: the last one found is tried first.
    thread_local size_t ultima = 0;
    if (ultima < lidas.size() && MesmaMascara(lidas[ultima].Texto, mask)) return lidas[ultima];
    for (size_t i = 0; i < lidas.size(); ++i)
        if (MesmaMascara(lidas[i].Texto, mask)) return lidas[ultima = i];
    if (lidas.size() >= 16) lidas.erase(lidas.begin());
    lidas.push_back(LeMascara(mask));
    ultima = lidas.size() - 1;
    return lidas.back();
}

// Decimal digits of `n`, at least `minimo` of them (zeros in front), into the end of `buf`;
// returns where they start.
char* Digitos(uint64_t n, int minimo, char* fim) { return rtl::detail::DecimalDigitsBefore(fim, n, minimo); }

// FormatMascara's text of the value held at four decimals (`quatro` ten-thousandths) appended to
// `out`.
void AppendQuatroCasas(std::string& out, const std::string& Mascara_, int64_t quatro) {
    const TMascara& m = Mascara(Mascara_);
    // Past 18 decimals the digits would not fit in 64 bits.
    if (!m.Simples || m.Casas > 18) {
        out += rtl::FormatFloat(Mascara_, static_cast<double>(quatro) / 10000.0);
        return;
    }

    const int casas = m.Casas;
    const bool negativo = quatro < 0;
    uint64_t n = negativo ? static_cast<uint64_t>(-(quatro + 1)) + 1 : static_cast<uint64_t>(quatro);
    if (casas <= 4) {
        const uint64_t div = static_cast<uint64_t>(Pow10(4 - casas));
        uint64_t q = n / div;
        const uint64_t r = n % div;
        if (r * 2 > div || (r * 2 == div && (q & 1))) ++q;
        n = q;
    } else {
        n *= static_cast<uint64_t>(Pow10(casas - 4));
    }
    const uint64_t escala = static_cast<uint64_t>(Pow10(casas));
    const uint64_t parteInteira = n / escala;
    const uint64_t parteDecimal = n % escala;

    // The integer part ends at `meio`, the separator and the decimals follow it: one append.
    char buf[160];
    char* const meio = buf + 32;
    char* q = meio;
    if (parteInteira != 0 || m.DigitosInteiros > 0) q = Digitos(parteInteira, m.DigitosInteiros, meio);
    if (negativo && n != 0) *--q = '-';
    char* fim = meio;
    if (casas > 0) {
        // The decimals, less the trailing zeros the mask does not require.
        char* const ini = meio + 1;
        Digitos(parteDecimal, casas, ini + casas);
        char* ultimo = ini + casas;
        while (ultimo - ini > m.Obrigatorias && ultimo[-1] == '0') --ultimo;
        if (ultimo > ini) {
            *meio = rtl::FormatSettings().DecimalSeparator;
            fim = ultimo;
        }
    }
    out.append(q, static_cast<size_t>(fim - q));
}

void AppendMascara(std::string& out, const std::string& Mascara_, double Value) {
    AppendQuatroCasas(out, Mascara_, rtl::Round(Value * 10000.0));
}

// The ten-thousandths of an amount as AppendMascara finds them from its double: the amount's own
// below 2^50, where the double's round trip cannot move them.
int64_t QuatroCasas(rtl::Currency Value) {
    constexpr int64_t kLimite = int64_t{1} << 50;
    const int64_t raw = Value.Raw();
    return raw > -kLimite && raw < kLimite ? raw : rtl::Round(Value.ToDouble() * 10000.0);
}

}  // namespace

std::string FormatMascara(const std::string& Mascara_, double Value) {
    std::string out;
    AppendMascara(out, Mascara_, Value);
    return out;
}

std::string FormatDecimaisImplicitos(double Value, int Decimal) { return rtl::ImpliedDecimals(Value, Decimal); }

void AppendLinhasAnsi(const std::string& Arquivo, const rtl::TStringList& Linhas) {
    std::string bytes;
    size_t tamanho = 0;
    for (const std::string& linha : Linhas.Items()) tamanho += linha.size() + 2;
    bytes.reserve(tamanho);
    for (const std::string& linha : Linhas.Items()) {
        rtl::AppendFromUtf8(bytes, linha, rtl::TCodePage::CP1252);
        bytes += "\r\n";
    }
    std::FILE* f = std::fopen(Arquivo.c_str(), "ab");
    if (!f)
        throw rtl::EInOutError("Não foi possível abrir o arquivo \"" + Arquivo + "\": " + std::strerror(errno));
    // Nobody else writes the file while a slice is appended.
    if (flock(fileno(f), LOCK_EX | LOCK_NB) != 0) {
        const int erro = errno;
        std::fclose(f);
        throw rtl::EInOutError("O arquivo \"" + Arquivo + "\" está em uso por outro processo: " + std::strerror(erro));
    }
    const size_t gravados = bytes.empty() ? 0 : std::fwrite(bytes.data(), 1, bytes.size(), f);
    const int erroGravacao = gravados != bytes.size() ? errno : 0;
    const bool fechou = std::fclose(f) == 0;
    if (gravados != bytes.size() || !fechou)
        throw rtl::EInOutError("Não foi possível gravar o arquivo \"" + Arquivo + "\": " +
                               std::strerror(erroGravacao ? erroGravacao : errno));
}

std::string NomeTemporario(const std::string& Arquivo) { return Arquivo + ".parcial"; }

TBrioTXTClass::TBrioTXTClass() = default;
TBrioTXTClass::~TBrioTXTClass() = default;

std::string TBrioTXTClass::Trimmed(std::string s) const {
    if (!TrimString || s.empty()) return s;
    // Most fields and lines have nothing to trim: keep the string as it is.
    if (static_cast<unsigned char>(s.front()) > ' ' && static_cast<unsigned char>(s.back()) > ' ') return s;
    return rtl::Trim(s);
}

int TBrioTXTClass::Add(std::string&& AString, bool AddDelimiter) {
    std::string linha = Trimmed(std::move(AString));
    if (linha.empty()) return -1;
    if (AddDelimiter) linha += Delimitador;
    const int indice = FConteudo.Add(std::move(linha));
    if (FLinhasBuffer > 0 && FConteudo.Count() >= FLinhasBuffer) WriteBuffer();
    return indice;
}

void TBrioTXTClass::WriteBuffer() {
    if (NomeArquivo.empty()) throw EBrioTXTClassErro("\"NomeArquivo\" não especificado");
    AppendLinhasAnsi(NomeArquivo, FConteudo);
    if (FLinhasBuffer > 0) FConteudo.Clear();
}

void TBrioTXTClass::LoadFromFile() {
    if (NomeArquivo.empty()) throw EBrioTXTClassErro("\"Nome do Arquivo\" não especificado");
    FConteudo.LoadFromFile(NomeArquivo, rtl::TCodePage::CP1252);
}

void TBrioTXTClass::Reset() {
    FConteudo.Clear();
    if (!NomeArquivo.empty() && rtl::FileExists(NomeArquivo)) rtl::DeleteFile(NomeArquivo);
}

void TBrioTXTClass::Check(bool Condicao, const std::string& Msg) const {
    if (!Condicao && OnError) OnError(Msg);
}

void TBrioTXTClass::Check(bool Condicao, const std::string& Msg,
                          std::initializer_list<rtl::FormatArg> Fmt) const {
    if (!Condicao && OnError) OnError(rtl::Format(Msg, Fmt));
}

// A delimiter or a line break inside a text would add a field or split the record: each becomes
// a blank, and the writer's error event says which text was changed.
const std::string& TBrioTXTClass::TextoDoCampo(const std::string& Value, std::string& Troca) const {
    const bool temQuebra = Value.find_first_of("\r\n") != std::string::npos;
    const bool temDelimitador = !Delimitador.empty() && Value.find(Delimitador) != std::string::npos;
    if (!temQuebra && !temDelimitador) return Value;
    std::string& texto = Troca;
    texto = temDelimitador
                            ? rtl::StringReplace(Value, Delimitador, std::string(Delimitador.size(), ' '), rtl::rfReplaceAll)
                            : Value;
    for (char& c : texto)
        if (c == '\r' || c == '\n') c = ' ';
    if (OnError)
        OnError("O conteúdo \"" + texto + "\" tinha separador de campo ou quebra de linha, trocados por espaço");
    return texto;
}

std::string TBrioTXTClass::LFill(const std::string& AValue, int Size, bool Nulo, char Caracter) const {
    if (Nulo && AValue.empty()) return Delimitador;
    std::string troca;
    const std::string& Value = TextoDoCampo(AValue, troca);
    std::string campo;
    campo.reserve(Delimitador.size() + std::max(Value.size(), static_cast<size_t>(std::max(Size, 0))));
    campo += Delimitador;
    if (Size > 0) {
        const int tamanho = static_cast<int>(rtl::Length(Value));
        if (tamanho > Size) {
            campo += rtl::LeftStr(Value, Size);
        } else {
            campo.append(static_cast<size_t>(Size - tamanho), Caracter);
            campo += Value;
        }
    } else {
        campo += Value;
    }
    return Trimmed(std::move(campo));
}

std::string TBrioTXTClass::LFill(double Value, int Size, int Decimal, bool Nulo, char Caracter,
                                 const std::string& Mascara) const {
    const std::string& mascara = Mascara.empty() ? CurMascara : Mascara;
    if (Nulo && Value == 0) return Delimitador;
    if (!mascara.empty() && mascara != "#") {
        std::string campo;
        campo.reserve(Delimitador.size() + 24);
        campo += Delimitador;
        AppendMascara(campo, mascara, Value);
        return campo;
    }
    const std::string digitos = FormatDecimaisImplicitos(Value, Decimal);
    if (Nulo) return LFill(rtl::StrToInt64(digitos), Size, Nulo, Caracter);
    return LFill(digitos, Size, false, Caracter);
}

std::string TBrioTXTClass::LFill(int64_t Value, int Size, bool Nulo, char Caracter) const {
    if (Nulo && Value == 0) return Delimitador;
    return LFill(std::to_string(Value), Size, false, Caracter);
}

std::string TBrioTXTClass::LFill(rtl::TDateTime Value, const std::string& Mask, bool Nulo) const {
    if (Nulo && Value == 0) return Delimitador;
    return Delimitador + rtl::FormatDateTime(Mask, Value);
}

bool TBrioTXTClass::CampoDireto(const std::string& Value) const {
    if (Delimitador.empty()) return false;
    for (char c : Delimitador)
        if (static_cast<unsigned char>(c) <= ' ') return false;
    if (Delimitador.size() == 1) {
        const char d = Delimitador[0];
        for (char c : Value)
            if (c == d || c == '\r' || c == '\n') return false;
        return true;
    }
    return Value.find_first_of("\r\n") == std::string::npos && Value.find(Delimitador) == std::string::npos;
}

void TBrioTXTClass::AnexaLFill(std::string& Linha, const std::string& Value, int Size, bool Nulo,
                               char Caracter) const {
    if (Nulo && Value.empty()) {
        Linha += Delimitador;
        return;
    }
    const size_t tamanho = Size > 0 ? rtl::Length(Value) : 0;
    if (!CampoDireto(Value) || tamanho > static_cast<size_t>(std::max(Size, 0))) {
        Linha += LFill(Value, Size, Nulo, Caracter);
        return;
    }
    const size_t inicio = Linha.size();
    Linha += Delimitador;
    if (Size > 0) Linha.append(static_cast<size_t>(Size) - tamanho, Caracter);
    Linha += Value;
    // Trimming the field: the delimiter in front stops it on the left.
    if (TrimString)
        while (Linha.size() > inicio && static_cast<unsigned char>(Linha.back()) <= ' ') Linha.pop_back();
}

void TBrioTXTClass::AnexaLFill(std::string& Linha, double Value, int Size, int Decimal, bool Nulo, char Caracter,
                               const std::string& Mascara) const {
    const std::string& mascara = Mascara.empty() ? CurMascara : Mascara;
    if (Nulo && Value == 0) {
        Linha += Delimitador;
        return;
    }
    if (!mascara.empty() && mascara != "#") {
        Linha += Delimitador;
        AppendMascara(Linha, mascara, Value);
        return;
    }
    Linha += LFill(Value, Size, Decimal, Nulo, Caracter, Mascara);
}

void TBrioTXTClass::AnexaLFill(std::string& Linha, rtl::Currency Value, int Size, int Decimal, bool Nulo,
                               char Caracter, const std::string& Mascara) const {
    const std::string& mascara = Mascara.empty() ? CurMascara : Mascara;
    if (Nulo && Value.Raw() == 0) {
        Linha += Delimitador;
        return;
    }
    if (!mascara.empty() && mascara != "#") {
        Linha += Delimitador;
        AppendQuatroCasas(Linha, mascara, QuatroCasas(Value));
        return;
    }
    Linha += LFill(Value.ToDouble(), Size, Decimal, Nulo, Caracter, Mascara);
}

void TBrioTXTClass::AnexaLFill(std::string& Linha, int64_t Value, int Size, bool Nulo, char Caracter) const {
    if (Nulo && Value == 0) {
        Linha += Delimitador;
        return;
    }
    char buf[24];
    const std::string digitos(buf, std::to_chars(buf, buf + sizeof buf, Value).ptr);
    if (Size > 0 || !CampoDireto(digitos)) {
        Linha += LFill(digitos, Size, false, Caracter);
        return;
    }
    Linha += Delimitador;
    Linha += digitos;
}

std::string TBrioTXTClass::RFill(const std::string& AValue, int Size, char Caracter) const {
    std::string troca;
    const std::string& Value = TextoDoCampo(AValue, troca);
    std::string valor;
    const int tamanho = static_cast<int>(rtl::Length(Value));
    if (Size > 0 && tamanho > Size) {
        valor = rtl::LeftStr(Value, Size);
    } else {
        valor = Value;
        if (Size > tamanho) valor.append(static_cast<size_t>(Size - tamanho), Caracter);
    }
    if (Caracter == '?')
        for (char& c : valor)
            if (c == ' ') c = '?';
    return Trimmed(Delimitador + valor);
}

std::string TBrioTXTClass::DFill(double Value, int Decimal, bool Nulo) const {
    if (Nulo && Value == 0) return Delimitador;
    const std::string mascara = Decimal > 0 ? "#0." + std::string(Decimal, '0') : "#0";
    return Delimitador + rtl::FormatFloat(mascara, Value);
}

std::string TBrioTXTClass::VDFill(const TVariant& Value, int Decimal) const {
    if (Value.IsNullOrEmpty()) return Delimitador;
    if (!Value.IsNumeric()) throw EBrioTXTClassErro("Parâmetro \"Value\" não possui um valor numérico.");
    return DFill(Value.AsNumber(), Decimal, false);
}

std::string TBrioTXTClass::VLFill(const TVariant& Value, int Size, int Decimal, char Caracter,
                                  const std::string& Mascara) const {
    if (Value.IsNullOrEmpty()) return Delimitador;
    if (!Value.IsNumeric()) throw EBrioTXTClassErro("Parâmetro \"Value\" não possui um valor numérico.");
    return LFill(Value.AsNumber(), Size, Decimal, false, Caracter, Mascara);
}

}  // namespace sped
