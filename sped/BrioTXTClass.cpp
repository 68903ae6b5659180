#include "sped/BrioTXTClass.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/file.h>

#include "platform/rtl/Encoding.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Math.h"
#include "platform/rtl/StrUtils.h"

namespace sped {

namespace {

bool MascaraSimples(const std::string& mask) {
    for (char c : mask)
        if (c != '0' && c != '#' && c != '.') return false;
    return !mask.empty();
}

int64_t Pow10(int n) {
    int64_t r = 1;
    while (n-- > 0) r *= 10;
    return r;
}

}  // namespace

std::string FormatMascara(const std::string& Mascara, double Value) {
    const int64_t quatro = rtl::Round(Value * 10000.0);
    if (!MascaraSimples(Mascara))
        return rtl::FormatFloat(Mascara, static_cast<double>(quatro) / 10000.0);

    const size_t ponto = Mascara.find('.');
    const std::string inteira = Mascara.substr(0, ponto);
    const std::string decimal = ponto == std::string::npos ? std::string() : Mascara.substr(ponto + 1);
    int casas = 0, obrigatorias = 0;
    for (char c : decimal) {
        if (c == '.') continue;
        ++casas;
        if (c == '0') obrigatorias = casas;
    }
    int digitosInteiros = 0;
    for (char c : inteira)
        if (c == '0') ++digitosInteiros;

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
    uint64_t parteDecimal = n % escala;

    std::string texto;
    if (parteInteira != 0 || digitosInteiros > 0) {
        texto = std::to_string(parteInteira);
        if (parteInteira == 0 && digitosInteiros == 0) texto.clear();
        if (static_cast<int>(texto.size()) < digitosInteiros)
            texto.insert(0, digitosInteiros - texto.size(), '0');
    }
    if (casas > 0) {
        std::string frac = std::to_string(parteDecimal);
        frac.insert(0, casas - frac.size(), '0');
        while (static_cast<int>(frac.size()) > obrigatorias && frac.back() == '0') frac.pop_back();
        if (!frac.empty()) {
            texto += rtl::FormatSettings().DecimalSeparator;
            texto += frac;
        }
    }
    if (negativo && n != 0) texto.insert(0, 1, '-');
    return texto;
}

std::string FormatDecimaisImplicitos(double Value, int Decimal) {
    if (Decimal <= 0) return rtl::FormatFloat("0", Value);
    std::string s = rtl::FormatFloat("0." + std::string(Decimal, '0'), Value);
    const char sep = rtl::FormatSettings().DecimalSeparator;
    std::string r;
    r.reserve(s.size());
    for (char c : s)
        if (c != sep) r += c;
    return r;
}

void AppendLinhasAnsi(const std::string& Arquivo, const rtl::TStringList& Linhas) {
    std::string bytes;
    for (const std::string& linha : Linhas.Items()) {
        bytes += rtl::FromUtf8(linha, rtl::TCodePage::CP1252);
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
    if (!TrimString) return s;
    return rtl::Trim(s);
}

int TBrioTXTClass::Add(const std::string& AString, bool AddDelimiter) {
    std::string linha = Trimmed(AString);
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
std::string TBrioTXTClass::TextoDoCampo(const std::string& Value) const {
    const bool temQuebra = Value.find_first_of("\r\n") != std::string::npos;
    const bool temDelimitador = !Delimitador.empty() && Value.find(Delimitador) != std::string::npos;
    if (!temQuebra && !temDelimitador) return Value;
    std::string texto = temDelimitador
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
    const std::string Value = TextoDoCampo(AValue);
    std::string campo = Delimitador;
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
    if (!mascara.empty() && mascara != "#") return Delimitador + FormatMascara(mascara, Value);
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

std::string TBrioTXTClass::RFill(const std::string& AValue, int Size, char Caracter) const {
    const std::string Value = TextoDoCampo(AValue);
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
