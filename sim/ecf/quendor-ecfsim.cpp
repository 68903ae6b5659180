// quendor-ecfsim PASTA: a simulated Bematech fiscal printer (MP-4000 TH FI, with MFD) on a
// pseudo-terminal, for the demo till. In PASTA it keeps:
//   ECF-BEMATECH           a link to the terminal, the till's serial port (made at each start)
//   ecf-contadores.txt     its counters and totals, so that a restarted printer goes on with the
//                          same COO, reductions and grand total, as a printer's memory does
//   MemoriaSimulada.txt    its journal, one finished document a line, which the stand-in of the
//                          maker's library (Bemafi32.dll beside the till) reads as the printer's
//                          memory for the Menu Fiscal's files
//   certificado-demo/      the demo station's certificate (made once), which it puts in the
//                          user's certificate store when none is there, for the till's Z to sign
//                          its Bloco X file with
// It ends on SIGINT or SIGTERM, or when its folder goes away.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "sim/BematechSim.h"
#include "sim/CertificadoDemo.h"
#include "sim/PtyPeer.h"

namespace {

std::atomic<bool> gFim{false};
void Termina(int) { gFim = true; }

std::string Le(const std::string& arquivo) {
    std::ifstream f(arquivo);
    std::string linha;
    std::getline(f, linha);
    return linha;
}

// Replaced whole, so that a stop in the middle leaves the older counters.
void Grava(const std::string& arquivo, const std::string& linha) {
    const std::string temporario = arquivo + ".novo";
    {
        std::ofstream f(temporario, std::ios::trunc);
        f << linha << '\n';
        if (!f.flush()) return;
    }
    std::filesystem::rename(temporario, arquivo);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "uso: quendor-ecfsim PASTA\n");
        return 2;
    }
    const std::filesystem::path pasta = argv[1];
    if (!std::filesystem::is_directory(pasta)) {
        std::fprintf(stderr, "quendor-ecfsim: a pasta '%s' não existe\n", argv[1]);
        return 2;
    }
    struct sigaction sa {};
    sa.sa_handler = Termina;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);

    const std::string contadores = (pasta / "ecf-contadores.txt").string();
    const std::string diario = (pasta / "MemoriaSimulada.txt").string();
    const std::filesystem::path porta = pasta / "ECF-BEMATECH";

    // The demo company's certificate, as the demo's simulated tax authority makes it.
    const sim::TCertificadosDemo certificados = sim::CertificadosDemo((pasta / "certificado-demo").string() + "/",
                                                                      "11222333000181");
    if (!sim::InstalaCertificadoDemo(certificados.Estacao, false))
        std::fprintf(stderr, "quendor-ecfsim: não foi possível pôr o certificado da estação na loja do usuário\n");

    sim::TPtyPeer peer;
    sim::TBematechSim impressora(peer);
    if (const std::string linha = Le(contadores); !linha.empty()) impressora.RestauraContadores(linha);
    impressora.SetDiario([diario](const sim::TBematechSim::TDocumento& d) {
        std::ofstream f(diario, std::ios::app);
        f << d.COO << '|' << d.Data << '|' << d.CRZ << '|' << d.Tipo << '|' << d.Texto << '\n';
    });

    std::error_code ec;
    std::filesystem::remove(porta, ec);
    std::filesystem::create_symlink(peer.SlavePath(), porta, ec);
    if (ec) {
        std::fprintf(stderr, "quendor-ecfsim: não foi possível criar '%s': %s\n", porta.c_str(), ec.message().c_str());
        return 1;
    }
    std::printf("Impressora fiscal simulada (Bematech) em %s -> %s\n", porta.c_str(), peer.SlavePath().c_str());
    std::fflush(stdout);

    std::string gravados = impressora.Contadores();
    while (!gFim && std::filesystem::exists(pasta)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        if (const std::string agora = impressora.Contadores(); agora != gravados) {
            Grava(contadores, agora);
            gravados = agora;
        }
    }
    if (std::filesystem::exists(pasta)) {
        Grava(contadores, impressora.Contadores());
        std::filesystem::remove(porta, ec);
    }
    return 0;
}
