#pragma once
// TBrioBAL: the scale on a serial line. The till asks for a weight with
// LePeso; the reply is read in the protocol of the configured model and the
// weight kept as UltimoPesoLido.
//
// Filizola and Toledo (and the models that speak as they do) answer the
// request ENQ (05h) with STX, the weight and ETX: Toledo sends five digits in
// grams ("01250" is 1.250 kg), Filizola five or six characters with or
// without a decimal point ("01.250" or "01250"). "IIIII" (unstable), "NNNNN"
// (negative) and "SSSSS" (overload) are no weight.
#include <memory>
#include <string>

#include "platform/device/BrioDevice.h"

namespace paf {

enum TBrioBALModelo { balNenhum, balFilizola, balToledo, balUrano, balLucasTec, balMagna, balDigitron };

class TBrioBAL {
public:
    TBrioBAL();
    ~TBrioBAL();
    TBrioBAL(const TBrioBAL&) = delete;
    TBrioBAL& operator=(const TBrioBAL&) = delete;

    TBrioBALModelo Modelo() const { return fsModelo; }
    void SetModelo(TBrioBALModelo AValue);  // refused while active
    std::string Porta() const { return fsDevice->Porta(); }
    void SetPorta(const std::string& AValue) { fsDevice->SetPorta(AValue); }
    device::TBrioDevice* Device() { return fsDevice.get(); }

    // Opens the port (EBrioDeviceErro when it cannot; raises for balNenhum).
    void Ativar();
    void Desativar();
    bool Ativo() const { return fsAtivo; }

    // Asks for a weight and waits up to MillisecTimeOut for it. A reading
    // that came replaces UltimoPesoLido; silence, or an answer that is no
    // weight, leaves the last one (0 before the first). Returns UltimoPesoLido.
    double LePeso(int MillisecTimeOut = 3000);
    double UltimoPesoLido() const { return fsUltimoPesoLido; }
    // The last reply as it came (for the log and for tests).
    const std::string& UltimaResposta() const { return fsUltimaResposta; }

    // The weight in a reply of the model; false when it holds none, rtl::Exception when it holds
    // one no number can hold.
    static bool InterpretaResposta(TBrioBALModelo Modelo, const std::string& Resposta, double& Peso);

private:
    std::unique_ptr<device::TBrioDevice> fsDevice;
    TBrioBALModelo fsModelo = balNenhum;
    bool fsAtivo = false;
    double fsUltimoPesoLido = 0;
    std::string fsUltimaResposta;
};

}  // namespace paf
