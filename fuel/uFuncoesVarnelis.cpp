/*
 * Holds one wait window and one list of nozzle numbers for the whole process, both in
 * function-local statics, and turns numbers into text. The list is filled on the first request and
 * served from memory until it is cleared.
 */
#include "fuel/uFuncoesVarnelis.h"

#include <cmath>
#include <memory>
#include <optional>

#include "core/uMensagem.h"
#include "fuel/uConcentradores.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"

namespace {
std::unique_ptr<TFormMensagem>& Aguarde() {
    static std::unique_ptr<TFormMensagem> a;
    return a;
}
std::optional<std::vector<int>>& Cache() {
    static std::optional<std::vector<int>> c;
    return c;
}
}  // namespace

void MostraAguarde(const std::string& Texto) {
    // Replaces, and so destroys, a window left from an earlier call.
    Aguarde() = std::make_unique<TFormMensagem>(Texto, 400, 80, ui::clBlack, ui::clSilver, false);
    Aguarde()->mostrar();
}

void FechaAguarde() {
    if (!Aguarde()) return;
    Aguarde()->destruir();
    Aguarde().reset();
}

const std::vector<int>& RetornaBicosConcentrador(TControlTech32& Concentrador) {
    // A filled cache counts even when its list is empty, so a controller that reported no nozzle
    // is not asked again.
    if (Cache()) return *Cache();
    std::vector<int> bicos;
    for (int posicao = 1; posicao <= 6; ++posicao)
        for (int lado = 1; lado <= 4; ++lado) {
            std::string config;
            // A nonzero return skips this position and side; the rest of the 24 combinations are
            // still read.
            if (Concentrador.GetConfig(posicao, lado, config) != 0) continue;
            for (const std::string& codigo : DecodificaConfigPosicao(config))
                if (codigo != "00") bicos.push_back(rtl::StrToIntDef(codigo, 0));
        }
    Cache() = bicos;
    return *Cache();
}

void LimpaBicosConcentrador() { Cache().reset(); }

std::string FormataBico(int n) { return (n <= 9 ? "0" : "") + std::to_string(n); }

std::string FormataNumero(int Largura, int Decimais, double Valor) {
    std::string t = rtl::FormatFloat(Decimais > 0 ? "0." + std::string(static_cast<size_t>(Decimais), '0') : "0", Valor);
    const size_t menos = t.find('-');
    if (menos != std::string::npos) t = t.substr(menos + 1);
    while (static_cast<int>(t.size()) < Largura) t = "0" + t;
    return rtl::Trim(t);
}

// Valor counts units of the last decimal: 123456 with 2 decimals is divided by 100 and formatted
// as 1234.56 with a thousands separator.
std::string FormataValorDecimais(int Decimais, double Valor) {
    return rtl::FormatFloat(",0." + std::string(static_cast<size_t>(std::max(Decimais, 0)), '0'),
                            Valor / std::pow(10.0, Decimais));
}
