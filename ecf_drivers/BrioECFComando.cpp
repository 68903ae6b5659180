/*
 * Formats command fields, reads reply fields and gives drivers the two ends of a command. A driver
 * sends its frame with EnviaFrame, which also reads the reply into the driver, decodes the status
 * itself and then passes any error text to TerminaComando. The sent command and the reply are kept
 * in the driver object, not here.
 */
#include "ecf_drivers/BrioECFComando.h"

#include <chrono>
#include <thread>

#include "ecf/BrioECFClass.h"
#include "ecf/BrioECFErro.h"
#include "platform/device/BrioDevice.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/Math.h"

namespace ecf {

namespace comando {

std::string Zeros(int64_t v, int n) {
    std::string s = std::to_string(v < 0 ? -v : v);
    const size_t w = static_cast<size_t>(n);
    return s.size() >= w ? s.substr(0, w) : std::string(w - s.size(), '0') + s;
}

std::string PadRight(const std::string& s, int n) {
    // Text that is not valid UTF-8 is taken as already converted and is only cut and filled.
    std::string r = (rtl::IsValidUtf8(s) ? rtl::Utf8ToAnsi(s) : s).substr(0, static_cast<size_t>(n));
    r.resize(static_cast<size_t>(n), ' ');
    return r;
}

int64_t Cents(double Valor) { return rtl::Round(Valor * 100); }

std::string Campo(const std::string& Texto, size_t a, size_t b) {
    if (a < 1 || a > Texto.size() || b < a) return {};
    return Texto.substr(a - 1, b - a + 1);
}

bool DataCurta(const std::string& Dia, const std::string& Mes, const std::string& Ano, rtl::TDateTime& Data) {
    rtl::TFormatSettings fs = rtl::FormatSettings();
    const std::string texto = Dia + fs.DateSeparator + Mes + fs.DateSeparator + Ano;
    // The scope object puts this pattern in force until the return, so the parse reads day before
    // month.
    fs.ShortDateFormat = "dd/mm/yy";
    rtl::FormatSettingsScope escopo(fs);
    return rtl::TryStrToDate(texto, Data);
}

}  // namespace comando

void EnviaFrame(TBrioECFClass& Driver, const std::string& Frame) {
    Driver.SetComandoEnviado({});
    Driver.SetRespostaComando({});
    device::TBlockSerial& serial = Driver.Device()->Serial();
    serial.SetDeadlockTimeout(2000);
    // The stored command doubles as the "sent" mark: it is filled in after a successful
    // transmission, and until then the loop purges and tries again.
    while (Driver.ComandoEnviado().empty()) {
        serial.Purge();
        if (Driver.TransmitirComando(Frame)) Driver.SetComandoEnviado(Frame);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    Driver.LeRespostaComando();
}

void TerminaComando(TBrioECFClass& Driver, const std::string& Erro, bool FimDePapel) {
    if (!Erro.empty()) {
        // Paper out returns from here, without an exception and without the interval below.
        if (FimDePapel) {
            Driver.TrataFimDePapel();
            return;
        }
        throw EBrioECFSemResposta("Erro retornado pela Impressora: " + Driver.ModeloStr() + "\n\n" + Erro);
    }
    if (Driver.IntervaloAposComando() > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(Driver.IntervaloAposComando()));
}

}  // namespace ecf
