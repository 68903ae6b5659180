#include "ecf_drivers/BrioECFCampos.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/rtl/Math.h"
#include "platform/rtl/StrUtils.h"

namespace ecf::campos {

void Dorme(int ms) {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

std::string Pad(const std::string& s, size_t n) {
    std::string r = s.substr(0, std::min(n, s.size()));
    r.resize(n, ' ');
    return r;
}

std::string Zeros(int64_t v, int n) { return rtl::IntToStrZero(v, n); }

std::string Montante(double v, int n) { return Zeros(rtl::Round(v * 100), n); }

std::string Trecho(const std::string& s, size_t De, size_t Ate) {
    if (De < 1 || De > s.size() || Ate < De) return {};
    return s.substr(De - 1, std::min(Ate, s.size()) - De + 1);
}

double Centesimos(const std::string& campo) {
    const std::string d = rtl::Trim(campo);
    if (!rtl::StrIsNumber(d)) return 0;
    return rtl::RoundTo(static_cast<double>(std::stoll(d)) / 100.0, -2);
}

}  // namespace ecf::campos
