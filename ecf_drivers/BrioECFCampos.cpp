#include "ecf_drivers/BrioECFCampos.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "ecf/BrioECFErro.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/Files.h"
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

void CarregaModelosCheque(rtl::TStringList& Lista, const std::string& Escolhido, const std::string& Padrao,
                          const char* const* Linhas, int NumLinhas) {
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
