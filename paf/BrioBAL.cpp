/*
 * Asks a scale for its weight over a serial device and turns the framed reply into a number.
 * Ativar must succeed before LePeso, which sends ENQ, gathers bytes until an STX...ETX frame is
 * complete or time runs out, and passes the text to InterpretaResposta. A reply that gives no
 * weight leaves the last one read in place, and LePeso returns that.
 */
#include "paf/BrioBAL.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <system_error>

#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"

namespace paf {

namespace {
constexpr char ENQ = '\x05';
constexpr char STX = '\x02';
constexpr char ETX = '\x03';
}  // namespace

TBrioBAL::TBrioBAL() : fsDevice(std::make_unique<device::TBrioDevice>()) {
    fsDevice->Name = "BrioBAL";
    fsDevice->SetPorta("COM1");
}

TBrioBAL::~TBrioBAL() { Desativar(); }

void TBrioBAL::SetModelo(TBrioBALModelo AValue) {
    if (AValue == fsModelo) return;
    // Setting the same model again is accepted even while active, since the equality test comes
    // first.
    if (fsAtivo) throw rtl::Exception("Não é possível mudar o Modelo da balança com ela ativa");
    fsModelo = AValue;
}

void TBrioBAL::Ativar() {
    if (fsAtivo) return;
    if (fsModelo == balNenhum) throw rtl::Exception("Modelo de balança não definido");
    fsDevice->Ativar();
    // Set only after the device has opened, so an exception there leaves the object inactive and
    // Ativar can be tried again.
    fsAtivo = true;
}

void TBrioBAL::Desativar() {
    if (!fsAtivo) return;
    fsDevice->Desativar();
    fsAtivo = false;
}

// Peso is written only when the result is true; false means no usable weight, while a number out
// of range throws.
bool TBrioBAL::InterpretaResposta(TBrioBALModelo Modelo, const std::string& Resposta, double& Peso) {
    // The search starts from the last STX, so of two complete frames the later one counts, and an
    // unfinished last frame gives false even if a full one precedes it.
    const size_t ini = Resposta.rfind(STX);
    if (ini == std::string::npos) return false;
    const size_t fim = Resposta.find(ETX, ini);
    if (fim == std::string::npos) return false;
    const std::string campo = rtl::Trim(Resposta.substr(ini + 1, fim - ini - 1));
    if (campo.empty()) return false;
    int digitos = 0;
    int pontos = 0;
    for (char c : campo) {
        if (c >= '0' && c <= '9') ++digitos;
        else if (c == '.' || c == ',') ++pontos;
        else return false;  // IIIII, NNNNN, SSSSS and anything else
    }
    if (digitos == 0 || pontos > 1) return false;
    // A weight no number can hold is a reply the component refuses with its own error.
    const auto foraDaFaixa = [] { return rtl::Exception("Peso da balança fora da faixa"); };
    if (pontos == 1) {
        std::string t = campo;
        for (char& c : t)
            if (c == ',') c = '.';
        double valor = 0;
        const auto [fimValor, erro] = std::from_chars(t.data(), t.data() + t.size(), valor);
        if (erro == std::errc::result_out_of_range) {
            // Too small to hold is no weight at all; too large has a digit before the point.
            if (t.find_first_of("123456789") < t.find('.')) throw foraDaFaixa();
            // A field such as "0.00...01" has its first nonzero digit after the point, so it ends
            // up here as zero.
            valor = 0;
        } else if (!std::isfinite(valor)) {
            throw foraDaFaixa();
        }
        if (erro != std::errc() && erro != std::errc::result_out_of_range) return false;
        if (fimValor != t.data() + t.size()) return false;
        Peso = valor;
        return true;
    }
    // Without a point the weight is in grams (three decimals of a kilogram).
    (void)Modelo;
    long long gramas = 0;
    const auto [fimValor, erro] = std::from_chars(campo.data(), campo.data() + campo.size(), gramas);
    if (erro == std::errc::result_out_of_range) throw foraDaFaixa();
    if (erro != std::errc() || fimValor != campo.data() + campo.size()) return false;
    // "01250" becomes 1250 grams and so 1.25, the same weight as "1,250" in the branch above.
    Peso = static_cast<double>(gramas) / 1000.0;
    return true;
}

double TBrioBAL::LePeso(int MillisecTimeOut) {
    if (!fsAtivo) throw rtl::Exception("Balança não está ativa");
    using Clock = std::chrono::steady_clock;
    // One deadline covers all the reads, so a reply arriving in pieces cannot extend the wait;
    // zero or negative timeouts become 1 ms.
    const auto limite = Clock::now() + std::chrono::milliseconds(std::max(1, MillisecTimeOut));
    fsUltimaResposta.clear();
    try {
        fsDevice->Limpar();
        fsDevice->EnviaByte(static_cast<uint8_t>(ENQ));
        for (;;) {
            const auto resta = std::chrono::duration_cast<std::chrono::milliseconds>(limite - Clock::now()).count();
            if (resta <= 0) break;
            fsUltimaResposta += fsDevice->LeString(static_cast<int>(resta));
            const size_t ini = fsUltimaResposta.rfind(STX);
            if (ini != std::string::npos && fsUltimaResposta.find(ETX, ini) != std::string::npos) break;
        }
    } catch (const device::EBrioDeviceTimeOut&) {
        // silence: the last weight stays
    }
    double peso = 0;
    // This runs outside the try, so the out-of-range exception reaches the caller and
    // fsUltimoPesoLido keeps its earlier value.
    if (InterpretaResposta(fsModelo, fsUltimaResposta, peso)) fsUltimoPesoLido = peso;
    return fsUltimoPesoLido;
}

}  // namespace paf
