// Cheque printing and CMC-7 reading on Epson printers with a cheque station, the positions of
// each bank's cheque taken from the layout file (ArquivoPosCheque, "poscheque.dat").
#include <chrono>
#include <fstream>
#include <map>
#include <thread>

#include "ecf/BrioECFErro.h"
#include "ecf_drivers/BrioECFEpson.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"

namespace ecf {

namespace {

void Pausa(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
// Bits count from 0, so bit 9 is mask 0x0200. The shift binds tighter than the &, which makes
// inner brackets unnecessary.
bool Bit(int valor, int bit) { return (valor >> bit & 1) != 0; }

const char* const kLayoutPadrao = "840,290,500,330,14,19,37,840,476,240,150,840,205,840,247";

// One bank's positions: 45 characters, 15 digit fields of the widths below (3 left over).
struct TPosicaoCheque {
    // Commas are only for the reader of the layout and are dropped. The fixed length of 45 keeps
    // the substr in Campo within the text even when a bank's line is too short.
    explicit TPosicaoCheque(const std::string& Valor) {
        std::string t;
        for (char c : Valor)
            if (c != ',') t += c;
        Texto = rtl::PadRight(rtl::LeftStr(t, 45), 45);
    }
    // tox toy citx city daof moof yoff addx addy valx valy fexx fexy sex sey
    std::string Campo(int n) const {
        static const int larguras[15] = {3, 3, 3, 3, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3};
        int inicio = 0;
        // The start is the sum of the widths before field n: Campo(4) skips 4 x 3 = 12 characters
        // and takes 2, which is "14" in the default layout. n must lie in 0..14.
        for (int i = 0; i < n; ++i) inicio += larguras[i];
        return Texto.substr(static_cast<size_t>(inicio), static_cast<size_t>(larguras[n]));
    }
    std::string Texto;
};

// The layout file's lines "bank=value"; "000" always there.
std::map<std::string, std::string> LeLayouts(const std::string& Arquivo) {
    std::map<std::string, std::string> r;
    std::ifstream f(Arquivo);
    std::string linha;
    // A file that cannot be opened skips the loop, leaving just the default entry. Lines without
    // "=" are ignored, and a bank listed twice keeps its last line.
    while (f && std::getline(f, linha)) {
        const size_t igual = linha.find('=');
        if (igual == std::string::npos) continue;
        r[rtl::Trim(linha.substr(0, igual))] = rtl::Trim(linha.substr(igual + 1));
    }
    // A "000" line in the file takes precedence over the built-in layout.
    if (!r.count("000")) r["000"] = kLayoutPadrao;
    return r;
}

}  // namespace

void TBrioECFEpson::ImprimeCheque(const std::string& Banco, double Valor, const std::string& Favorecido,
                                  const std::string& Cidade, rtl::TDateTime Data, const std::string& Observacao) {
    if (!fsImprimeCheque) return;
    const std::map<std::string, std::string> layouts = LeLayouts(fsArquivoPosCheque);
    const std::string t = rtl::Trim(Banco);
    // The key has exactly three characters: "1" becomes "001", and a longer code keeps its first
    // three. A bank without a layout falls back to "000".
    const std::string banco = t.size() >= 3 ? t.substr(0, 3) : std::string(3 - t.size(), '0') + t;
    auto it = layouts.find(banco);
    const TPosicaoCheque pos(it != layouts.end() ? it->second : layouts.at("000"));

    Cmd("0502");
    Envia();
    TBrioECFEpsonComando& ee18 = Cmd("EE18");
    ee18.AddParamString("01");
    // EE18 carries the last six fields (9 to 14) and EE1A the first nine; both go out before EE10
    // sends the cheque's data.
    for (int i = 9; i < 15; ++i) ee18.AddParamString(pos.Campo(i));
    Envia();
    TBrioECFEpsonComando& ee1a = Cmd("EE1A");
    ee1a.AddParamString("01");
    for (int i = 0; i < 9; ++i) ee1a.AddParamString(pos.Campo(i));
    Envia();
    TBrioECFEpsonComando& ee10 = Cmd("EE10");
    ee10.AddParamString("01");
    ee10.AddParamDouble(Valor, fpDecimaisPreco);
    ee10.AddParamString(rtl::LeftStr(Favorecido, 40));
    ee10.AddParamString(rtl::LeftStr(Cidade, 30));
    ee10.AddParamString(Observacao);
    ee10.AddParamString("");
    ee10.AddParamDateTime(Data, 'D');
    Envia();

    Pausa(300);
    Cmd("0001");
    Envia();
    bool repetiu = false;
    // Polls while bit 9 is set and bit 10 clear. The fiscal status can end the wait only after one
    // more 0001 inside the loop, which is what repetiu ensures.
    while (Bit(fsEpsonResposta->StatusPrinter(), 9) && !Bit(fsEpsonResposta->StatusPrinter(), 10)) {
        if (repetiu && !Bit(fsEpsonResposta->StatusFiscal(), 5) && !Bit(fsEpsonResposta->StatusFiscal(), 6)) break;
        Pausa(300);
        Cmd("0001");
        Envia();
        repetiu = true;
    }
}

void TBrioECFEpson::CancelaImpressaoCheque() {
    if (!fsImprimeCheque) return;
    Cmd("EE12");
    Envia();
    LimpaCacheRetornos(true);
}

bool TBrioECFEpson::ChequePronto() {
    Cmd("0001");
    Envia();
    const int s = fsEpsonResposta->StatusPrinter();
    // Both bits must be set; either one alone means not ready.
    return Bit(s, 6) && Bit(s, 5);
}

std::string TBrioECFEpson::LeituraCMC7() {
    if (!fsLeituraCMC7) return {};
    TBrioECFEpsonComando& c = Cmd("0721");
    c.AddParamInteger(1);
    c.AddParamString("N");
    c.AddParamString("N");
    Envia();
    Cmd("0001");
    Envia();
    // Here the wait lasts while bits 9 and 10 are both set and bit 4 is clear, unlike the cheque
    // loop, which needs bit 10 clear.
    while (Bit(fsEpsonResposta->StatusPrinter(), 9) && Bit(fsEpsonResposta->StatusPrinter(), 10) &&
           !Bit(fsEpsonResposta->StatusPrinter(), 4)) {
        Cmd("0001");
        Envia();
    }
    Cmd("0724");
    Envia();
    // Copied before 0722 goes out, since the reply to that command takes the place of this one.
    const std::string r = fsEpsonResposta->Param(0);
    Cmd("0722");
    Envia();
    return r;
}

}  // namespace ecf
