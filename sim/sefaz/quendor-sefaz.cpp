// quendor-sefaz FOLDER [CNPJ]: a simulated state tax authority for the demo till whose
// program folder is FOLDER, on 127.0.0.1. Its first start makes a certification authority,
// its own server certificate and the station's certificate (the company's CNPJ, serial
// 0DE40001), kept with its port in FOLDER/sefaz-demo/ for the next starts. Each start puts
// the station's certificate in the certificate store of the current user, writes the
// authority's certificate to FOLDER/sefaz-ac.pem and the till's services table
// FOLDER/BrioNFeServicos.ini (every NFC-e service of SP, homologation, at its address). It
// checks each message against its own schema packages of both layouts (Schemas/PL_008i2 and
// Schemas/PL_009_V4 beside the program, then FOLDER/Schemas/), and keeps the numbering of its
// receipts and protocols in FOLDER/sefaz-demo/numeracao, so that a start goes on from the last
// numbers. It runs until stopped.
#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "platform/certstore/CertStore.h"
#include "platform/rtl/Files.h"
#include "sim/CertificadoDemo.h"
#include "sim/SefazSimulada.h"

namespace {

volatile std::sig_atomic_t parar = 0;
void Parar(int) { parar = 1; }

bool Grava(const std::string& arquivo, const std::string& bytes, bool soDono = false) {
    std::ofstream f(arquivo, std::ios::binary | std::ios::trunc);
    f << bytes;
    f.close();
    if (soDono) ::chmod(arquivo.c_str(), 0600);
    return static_cast<bool>(f);
}

std::string LeArquivo(const std::string& arquivo) {
    std::ifstream f(arquivo, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "uso: quendor-sefaz PASTA_DO_PROGRAMA [CNPJ]\n");
        return 2;
    }
    std::string pasta = argv[1];
    if (pasta.back() != '/') pasta += '/';
    const std::string cnpj = argc > 2 ? argv[2] : "11222333000181";  // the demo company's

    // The authority keeps its certificates and its address from one start to the next, as a
    // real one does: a till already running reaches it again after a restart.
    const std::string estado = pasta + "sefaz-demo/";
    bool guardados = true;
    const sim::TCertificadosDemo certificados = sim::CertificadosDemo(estado, cnpj, &guardados);
    if (!guardados) std::fprintf(stderr, "aviso: não foi possível guardar os certificados em %s\n", estado.c_str());
    const sim::TCertificadoTeste& ac = certificados.AC;
    const sim::TCertificadoTeste& servidor = certificados.Servidor;
    auto& loja = certstore::TLojaCertificados::Usuario();
    if (!sim::InstalaCertificadoDemo(certificados.Estacao, true)) {
        std::fprintf(stderr, "não foi possível gravar o certificado em %s\n", loja.Pasta().c_str());
        return 1;
    }
    Grava(pasta + "sefaz-ac.pem", ac.CertificadoPem);

    const std::string programa = rtl::ApplicationPath();
    sim::TSefazSimulada sefaz(servidor, ac.CertificadoPem,
                              programa + "Schemas/PL_008i2/;" + programa + "Schemas/PL_009_V4/;" + pasta + "Schemas/");
    sefaz.Processando = 0;
    sefaz.GuardarNumeracaoEm(estado + "numeracao");
    const int portaAnterior = std::atoi(LeArquivo(estado + "porta").c_str());
    int porta = 0;
    try {
        porta = sefaz.Iniciar(portaAnterior);
    } catch (const std::exception&) {
        // The former port is taken: another one, and the services table below says which.
        try {
            porta = portaAnterior > 0 ? sefaz.Iniciar(0) : 0;
        } catch (const std::exception&) {
            porta = 0;
        }
    }
    if (porta <= 0) {
        std::fprintf(stderr, "não foi possível abrir o servidor\n");
        return 1;
    }
    Grava(estado + "porta", std::to_string(porta) + "\n");
    const std::string url = sefaz.Url();
    std::string tabela = "[NFCe_SP_H]\r\n";
    for (const char* servico : {"NfeAutorizacao", "NfeRetAutorizacao", "NfeConsultaProtocolo", "NfeStatusServico",
                                "NfeInutilizacao", "RecepcaoEvento", "NfeConsultaCadastro"})
        tabela += std::string(servico) + "=" + url + "\r\n";
    tabela += "URL-QRCode=https://www.homologacao.nfce.fazenda.sp.gov.br/NFCeConsultaPublica/Paginas/"
              "ConsultaQRCode.aspx\r\nURL-ConsultaNFCe=https://www.homologacao.nfce.fazenda.sp.gov.br/"
              "NFCeConsultaPublica\r\n";
    Grava(pasta + "BrioNFeServicos.ini", tabela);
    std::printf("SEFAZ simulada em %s\ncertificado da estação: %squendor-demo.pfx (série 0DE40001)\n", url.c_str(),
                loja.Pasta().c_str());
    std::fflush(stdout);

    std::signal(SIGINT, Parar);
    std::signal(SIGTERM, Parar);
    while (!parar) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    sefaz.Parar();
    return 0;
}
