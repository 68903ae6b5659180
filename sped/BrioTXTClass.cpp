#include "sped/BrioTXTClass.h"
#include "sped/BrioTXTLinha.h"

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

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

// The first and the last four characters of a text of four to eight: together they are all of
// it, read in two loads.
struct TPontas {
    uint32_t Inicio = 0, Fim = 0;
};

TPontas Pontas(const std::string& s) {
    TPontas p;
    std::memcpy(&p.Inicio, s.data(), 4);
    std::memcpy(&p.Fim, s.data() + s.size() - 4, 4);
    return p;
}

// A picture mask of "0", "#" and "." read once: the writers use a handful of masks for
// millions of values.
struct TMascara {
    std::string Texto;
    TPontas Chave;  // of Texto, when it has four to eight characters
    TFormaMascara Forma;
};

TMascara LeMascara(const std::string& mask) {
    TMascara r;
    r.Texto = mask;
    if (mask.size() >= 4 && mask.size() <= 8) r.Chave = Pontas(mask);
    TFormaMascara& m = r.Forma;
    m.Simples = !mask.empty();
    for (char c : mask)
        if (c != '0' && c != '#' && c != '.') m.Simples = false;
    if (!m.Simples) return r;
    const size_t ponto = mask.find('.');
    for (size_t i = 0; i < mask.size() && i < ponto; ++i)
        if (mask[i] == '0') ++m.DigitosInteiros;
    if (ponto != std::string::npos)
        for (size_t i = ponto + 1; i < mask.size(); ++i) {
            if (mask[i] == '.') continue;
            ++m.Casas;
            if (mask[i] == '0') m.Obrigatorias = m.Casas;
        }
    return r;
}

// Masks are a few characters long: compared in place, without a library call (the usual ones,
// of four to eight characters, in two comparisons).
bool MesmaMascara(const TMascara& m, const std::string& b, const TPontas& pontas) {
    const std::string& a = m.Texto;
    if (a.size() != b.size()) return false;
    if (a.size() >= 4 && a.size() <= 8) return m.Chave.Inicio == pontas.Inicio && m.Chave.Fim == pontas.Fim;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return false;
    return true;
}

const TFormaMascara& Mascara(const std::string& mask) {
    thread_local std::vector<TMascara> lidas;
    const TPontas pontas = mask.size() >= 4 && mask.size() <= 8 ? Pontas(mask) : TPontas{};
    for (const TMascara& m : lidas)
        if (MesmaMascara(m, mask, pontas)) return m.Forma;
    if (lidas.size() >= 16) lidas.erase(lidas.begin());
    lidas.push_back(LeMascara(mask));
    return lidas.back().Forma;
}

// Decimal digits of `n`, at least `minimo` of them (zeros in front), into the end of `buf`;
// returns where they start.
char* Digitos(uint64_t n, int minimo, char* fim) { return rtl::detail::DecimalDigitsBefore(fim, n, minimo); }

// The number's text written forward from `p`: the sign, the integer part, the separator and the
// decimals the mask keeps; returns its end. `n` is the absolute value in ten-thousandths, taken to
// the mask's decimals with ties to the even neighbour. With `Casas` given (not negative) the
// divisors are constants and no division instruction is left. The digits go straight to their
// place: a number is never copied after it is written.
template <int Casas>
char* TextoQuatroCasas(const TFormaMascara& m, uint64_t n, bool negativo, char separador, char* p) {
    const int casas = Casas >= 0 ? Casas : m.Casas;
    if (casas <= 4) {
        const uint64_t div = static_cast<uint64_t>(kPotencias10[4 - casas]);
        if (div > 1) {
            uint64_t q = n / div;
            const uint64_t r = n - q * div;
            if (r * 2 > div || (r * 2 == div && (q & 1))) ++q;
            n = q;
        }
    } else {
        n *= static_cast<uint64_t>(kPotencias10[casas - 4]);
    }
    const uint64_t escala = static_cast<uint64_t>(kPotencias10[casas]);
    const uint64_t parteInteira = n / escala;
    if (negativo && n != 0) *p++ = '-';
    if (parteInteira != 0 || m.DigitosInteiros > 0) {
        int digitos = 1;
        for (uint64_t t = parteInteira; t >= 10; t /= 10) ++digitos;
        p += std::max(digitos, m.DigitosInteiros);
        Digitos(parteInteira, m.DigitosInteiros, p);
    }
    if (casas > 0) {
        // The decimals, less the trailing zeros the mask does not require.
        char* const ini = p + 1;
        Digitos(n - parteInteira * escala, casas, ini + casas);
        char* ultimo = ini + casas;
        while (ultimo - ini > m.Obrigatorias && ultimo[-1] == '0') --ultimo;
        if (ultimo > ini) {
            *p = separador;
            p = ultimo;
        }
    }
    return p;
}

bool Formatavel(const TFormaMascara& m) { return m.Simples && m.Casas <= 18 && m.DigitosInteiros <= 40; }

// FormatMascara's text of the value held at four decimals (`quatro` ten-thousandths) under a
// plain picture mask, written forward from `p` (room for 64 characters); its end. The mask must
// be Formatavel.
char* TextoMascara(const TFormaMascara& m, int64_t quatro, char separador, char* p) {
    const bool negativo = quatro < 0;
    const uint64_t n = negativo ? static_cast<uint64_t>(-(quatro + 1)) + 1 : static_cast<uint64_t>(quatro);
    switch (m.Casas) {
        case 0: return TextoQuatroCasas<0>(m, n, negativo, separador, p);
        case 1: return TextoQuatroCasas<1>(m, n, negativo, separador, p);
        case 2: return TextoQuatroCasas<2>(m, n, negativo, separador, p);
        case 3: return TextoQuatroCasas<3>(m, n, negativo, separador, p);
        case 4: return TextoQuatroCasas<4>(m, n, negativo, separador, p);
        case 5: return TextoQuatroCasas<5>(m, n, negativo, separador, p);
        case 6: return TextoQuatroCasas<6>(m, n, negativo, separador, p);
        default: return TextoQuatroCasas<-1>(m, n, negativo, separador, p);
    }
}

// The same appended to `out`, after `Prefixo` (the field's delimiter), in one append.
void AppendQuatroCasas(std::string& out, const std::string& Mascara_, int64_t quatro,
                       std::string_view Prefixo = {}) {
    const TFormaMascara& m = Mascara(Mascara_);
    if (!Formatavel(m) || Prefixo.size() > 16) {
        out += Prefixo;
        out += rtl::FormatFloat(Mascara_, static_cast<double>(quatro) / 10000.0);
        return;
    }
    char buf[96];
    std::memcpy(buf, Prefixo.data(), Prefixo.size());
    const char* fim = TextoMascara(m, quatro, rtl::FormatSettings().DecimalSeparator, buf + Prefixo.size());
    out.append(buf, static_cast<size_t>(fim - buf));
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

namespace {

// Writes all of `bytes` to `fd`; false with errno set when the disk refuses them.
bool GravaTudo(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) {
            errno = EIO;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

}  // namespace

void AppendLinhasAnsi(const std::string& Arquivo, const rtl::TStringList& Linhas) {
    const int fd = ::open(Arquivo.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0)
        throw rtl::EInOutError("Não foi possível abrir o arquivo \"" + Arquivo + "\": " + std::strerror(errno));
    // Nobody else writes the file while a slice is appended.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int erro = errno;
        ::close(fd);
        throw rtl::EInOutError("O arquivo \"" + Arquivo + "\" está em uso por outro processo: " + std::strerror(erro));
    }
    // The lines go out through one buffer of the thread, kept between calls: its memory is warm
    // and no allocation follows the size of the slice.
    constexpr size_t kBloco = size_t{1} << 20;
    thread_local std::string bytes;
    bytes.clear();
    bytes.reserve(kBloco + 4096);
    bool ok = true;
    for (const std::string& linha : Linhas.Items()) {
        rtl::AppendFromUtf8(bytes, linha, rtl::TCodePage::CP1252);
        bytes += "\r\n";
        if (bytes.size() >= kBloco) {
            ok = GravaTudo(fd, bytes);
            bytes.clear();
            if (!ok) break;
        }
    }
    if (ok && !bytes.empty()) ok = GravaTudo(fd, bytes);
    const int erroGravacao = ok ? 0 : errno;
    // A slice of a huge line does not keep its memory.
    if (bytes.capacity() > 4 * kBloco) std::string().swap(bytes);
    bytes.clear();
    const bool fechou = ::close(fd) == 0;
    if (!ok || !fechou)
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
    if (Delimitador.size() == 1) {
        const char d = Delimitador[0];
        if (static_cast<unsigned char>(d) <= ' ') return false;
        for (char c : Value)
            if (c == d || c == '\r' || c == '\n') return false;
        return true;
    }
    if (Delimitador.empty()) return false;
    for (char c : Delimitador)
        if (static_cast<unsigned char>(c) <= ' ') return false;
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
    if (Delimitador.size() == 1) Linha.push_back(Delimitador[0]);
    else Linha += Delimitador;
    if (Size > 0) Linha.append(static_cast<size_t>(Size) - tamanho, Caracter);
    Linha += Value;
    // Trimming the field: the delimiter in front stops it on the left.
    if (TrimString && static_cast<unsigned char>(Linha.back()) <= ' ')
        while (Linha.size() > inicio && static_cast<unsigned char>(Linha.back()) <= ' ') Linha.pop_back();
}

void TBrioTXTClass::AnexaLFill(std::string& Linha, double Value, int Size, int Decimal, bool Nulo, char Caracter,
                               const std::string& Mascara) const {
    const std::string& mascara = Mascara.empty() ? CurMascara : Mascara;
    if (Nulo && Value == 0) {
        Linha += Delimitador;
        return;
    }
    if (!mascara.empty() && !(mascara.size() == 1 && mascara[0] == '#')) {
        AppendQuatroCasas(Linha, mascara, rtl::Round(Value * 10000.0), Delimitador);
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
    if (!mascara.empty() && !(mascara.size() == 1 && mascara[0] == '#')) {
        AppendQuatroCasas(Linha, mascara, QuatroCasas(Value), Delimitador);
        return;
    }
    Linha += LFill(Value.ToDouble(), Size, Decimal, Nulo, Caracter, Mascara);
}

void TBrioTXTClass::AnexaLFill(std::string& Linha, int64_t Value, int Size, bool Nulo, char Caracter) const {
    if (Nulo && Value == 0) {
        Linha += Delimitador;
        return;
    }
    // The delimiter and the digits in one append.
    char buf[40];
    char* const digitos = buf + 16;
    char* const fim = std::to_chars(digitos, buf + sizeof buf, Value).ptr;
    const bool delimitadorSimples = Delimitador.size() == 1 && static_cast<unsigned char>(Delimitador[0]) > ' ' &&
                                    Delimitador[0] != '-' && (Delimitador[0] < '0' || Delimitador[0] > '9');
    if (Size == 0 && delimitadorSimples) {
        digitos[-1] = Delimitador[0];
        Linha.append(digitos - 1, static_cast<size_t>(fim - digitos + 1));
        return;
    }
    const std::string texto(digitos, fim);
    if (Size > 0 || !CampoDireto(texto)) {
        Linha += LFill(texto, Size, false, Caracter);
        return;
    }
    Linha += Delimitador;
    Linha += texto;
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

// --- Line builder -----------------------------------------------------------

namespace {

bool MascaraDeNumero(const std::string& m) { return !m.empty() && !(m.size() == 1 && m[0] == '#'); }

}  // namespace

TLinhaTXT::TLinhaTXT(const TBrioTXTClass& Txt, std::string& Linha) : FTxt(Txt), FLinha(Linha), FP(FBuf) {
    LeConfiguracao();
}

void TLinhaTXT::LeConfiguracao() {
    const std::string& d = FTxt.Delimitador;
    FDelimitador = d.size() == 1 && static_cast<unsigned char>(d[0]) > ' ' ? d[0] : '\0';
    FSeparador = rtl::FormatSettings().DecimalSeparator;
    FCurNumero = MascaraDeNumero(FTxt.CurMascara);
    if (FCurNumero) {
        FCur = Mascara(FTxt.CurMascara);
        FCurNumero = Formatavel(FCur);
    }
}

void TLinhaTXT::Descarrega() {
    if (FP == FBuf) return;
    FLinha.append(FBuf, static_cast<size_t>(FP - FBuf));
    FP = FBuf;
}

void TLinhaTXT::Texto(const std::string& V, int Size, bool Nulo) {
    const char d = FDelimitador;
    constexpr size_t kCampo = kTamanho / 2;
    if (d == '\0' || V.size() > kCampo || Size > static_cast<int>(kCampo)) {
        Descarrega();
        FTxt.AnexaLFill(FLinha, V, Size, Nulo);
        LeConfiguracao();
        return;
    }
    Espaco(V.size() + static_cast<size_t>(std::max(Size, 0)) + 1);
    if (Nulo && V.empty()) {
        *FP++ = d;
        return;
    }
    char* const inicio = FP;
    char* p = inicio;
    *p++ = d;
    if (Size > 0) {
        const size_t tamanho = rtl::Length(V);
        if (tamanho > static_cast<size_t>(Size)) {
            // Cut to its width: the engine's form.
            Descarrega();
            FTxt.AnexaLFill(FLinha, V, Size, Nulo);
            LeConfiguracao();
            return;
        }
        for (size_t i = tamanho; i < static_cast<size_t>(Size); ++i) *p++ = '0';
    }
    for (char c : V) {
        if (c == d || c == '\r' || c == '\n') {
            // A delimiter or a line break inside: the engine blanks it and says so.
            Descarrega();
            FTxt.AnexaLFill(FLinha, V, Size, Nulo);
            LeConfiguracao();
            return;
        }
        *p++ = c;
    }
    // Trimming the field: the delimiter in front stops it on the left.
    if (FTxt.TrimString)
        while (static_cast<unsigned char>(p[-1]) <= ' ') --p;
    FP = p;
}

namespace {

// The number's text with its delimiter at `destino` (room for 64 characters); its length, or 0
// when the mask is not a plain picture.
size_t EscreveNumero(char* destino, char d, const TFormaMascara& mascara, int64_t quatro, char separador) {
    if (!Formatavel(mascara)) return 0;
    *destino = d;
    return static_cast<size_t>(TextoMascara(mascara, quatro, separador, destino + 1) - destino);
}

}  // namespace

void TLinhaTXT::Valor(rtl::Currency V, bool Nulo) {
    if (FDelimitador != '\0' && FCurNumero) {
        Espaco(64);
        if (Nulo && V.Raw() == 0) {
            *FP++ = FDelimitador;
            return;
        }
        FP += EscreveNumero(FP, FDelimitador, FCur, QuatroCasas(V), FSeparador);
        return;
    }
    Descarrega();
    FTxt.AnexaLFill(FLinha, V, 0, 2, Nulo);
    LeConfiguracao();
}

void TLinhaTXT::Numero(double V, const std::string& Mascara_, bool Nulo) {
    const std::string& mascara = Mascara_.empty() ? FTxt.CurMascara : Mascara_;
    if (FDelimitador != '\0' && MascaraDeNumero(mascara)) {
        Espaco(64);
        if (Nulo && V == 0) {
            *FP++ = FDelimitador;
            return;
        }
        if (const size_t n = EscreveNumero(FP, FDelimitador, Mascara(mascara), rtl::Round(V * 10000.0), FSeparador)) {
            FP += n;
            return;
        }
    }
    Descarrega();
    FTxt.AnexaLFill(FLinha, V, 0, 2, Nulo, '0', Mascara_);
    LeConfiguracao();
}

void TLinhaTXT::Inteiro(int64_t V) {
    const char d = FDelimitador;
    // A delimiter that may stand in the digits goes through the engine.
    if (d == '\0' || d == '-' || (d >= '0' && d <= '9')) {
        Descarrega();
        FTxt.AnexaLFill(FLinha, V, 0);
        LeConfiguracao();
        return;
    }
    Espaco(32);
    *FP++ = d;
    FP = std::to_chars(FP, FP + 24, V).ptr;
}

}  // namespace sped
