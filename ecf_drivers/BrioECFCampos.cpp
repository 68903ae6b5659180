/*
 * Builds the fixed-width fields of printer commands and reads those of the replies. Texts are
 * converted to ANSI before they are cut, and numbers are scaled and zero-filled. On the way back,
 * Trecho cuts a field and Inteiro, Centesimos and Decimal turn it into a value, raising
 * EBrioECFErro when the digits cannot be held. The cheque functions load a list of bank layouts
 * and find the line of one bank.
 */
#include "ecf_drivers/BrioECFCampos.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <thread>

#include "ecf/BrioECFErro.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Math.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"

namespace ecf::campos {

void Dorme(int ms) {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

std::string Pad(const std::string& s, size_t n) {
    std::string r = s.substr(0, std::min(n, s.size()));
    r.resize(n, ' ');
    return r;
}

// Conversion comes first, so n counts the bytes the printer receives and the cut cannot split a
// UTF-8 character.
std::string PadAnsi(const std::string& s, size_t n) { return Pad(rtl::Utf8ToAnsi(s), n); }

std::string CortaAnsi(const std::string& s, size_t n) { return rtl::Utf8ToAnsi(s).substr(0, n); }

std::string Zeros(int64_t v, int n) { return rtl::IntToStrZero(v, n); }

// 12.34 with n = 6 gives "001234".
std::string Montante(double v, int n) { return Zeros(rtl::Round(v * 100), n); }

std::string Trecho(const std::string& s, size_t De, size_t Ate) {
    // An end past the text is pulled back: 3 to 5 of "ABCD" gives "CD".
    if (De < 1 || De > s.size() || Ate < De) return {};
    return s.substr(De - 1, std::min(Ate, s.size()) - De + 1);
}

namespace {
[[noreturn]] void NumeroInvalido(const std::string& texto) {
    throw EBrioECFErro("Resposta do ECF inválida\r\nNúmero fora da faixa: " + texto);
}
}  // namespace

int64_t Inteiro(const std::string& digitos) {
    int64_t v = 0;
    const char* fim = digitos.data() + digitos.size();
    const auto [p, ec] = std::from_chars(digitos.data(), fim, v);
    if (ec == std::errc::result_out_of_range) NumeroInvalido(digitos);
    // The parse stops at the first character that is no digit, so "12A" is refused here, and so is
    // an empty text.
    if (ec != std::errc() || p != fim) throw EBrioECFErro("Resposta do ECF inválida\r\nNúmero: " + digitos);
    return v;
}

double Centesimos(const std::string& campo) {
    const std::string d = rtl::Trim(campo);
    if (!rtl::StrIsNumber(d)) return 0;
    return rtl::RoundTo(static_cast<double>(Inteiro(d)) / 100.0, -2);
}

double Decimal(const std::string& texto, double Padrao) {
    double v = 0;
    if (!rtl::TryStrToFloat(texto, v)) return Padrao;
    const char separador = rtl::FormatSettings().DecimalSeparator;
    // The conversion may accept more than a printer writes, so the characters are checked as well.
    const bool simples = std::all_of(texto.begin(), texto.end(), [&](char c) {
        return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == separador;
    });
    if (!simples || !std::isfinite(v)) NumeroInvalido(texto);
    return v;
}

void CarregaModelosCheque(rtl::TStringList& Lista, const std::string& Escolhido, const std::string& Padrao,
                          const char* const* Linhas, int NumLinhas) {
    // Checked before Clear, so that a wrong file name leaves the loaded list alone.
    if (!Escolhido.empty() && !rtl::FileExists(Escolhido))
        throw EBrioECFErro("Arquivo " + Escolhido + " não encontrado. " + "Valores padrões serão utilizados.");
    const std::string arquivo = !Escolhido.empty() ? Escolhido : Padrao;
    Lista.Clear();
    if (rtl::FileExists(arquivo)) {
        Lista.LoadFromFile(arquivo);
        return;
    }
    for (int i = 0; i < NumLinhas; ++i) Lista.Add(Linhas[i]);
}

const std::string* LinhaDoBanco(const rtl::TStringList& Lista, const std::string& Banco) {
    // "1" is looked up as "001"; a line shorter than three characters cannot match.
    const std::string codigo = rtl::PadLeft(rtl::Trim(Banco), 3, '0');
    for (int i = 0; i < Lista.Count(); ++i)
        if (Lista[i].compare(0, 3, codigo) == 0) return &Lista[i];
    return nullptr;
}

void ErroCancelaCheque(const std::string& Modelo) {
    throw EBrioECFErro("Impressora " + Modelo + " não possui comando para " + "cancelar a impressão de cheques. " +
                       "\r\n" + "Por favor desligue e ligue a impressora ou insira " + "um documento.");
}

}  // namespace ecf::campos
