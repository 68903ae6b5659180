// quendor-sefaz FOLDER [CNPJ]: a simulated state tax authority for the demo till whose
// program folder is FOLDER, on 127.0.0.1. At each start it makes a certification authority,
// its own server certificate and the station's certificate (the company's CNPJ, serial
// 0DE40001), puts the station's certificate in the certificate store of the current user,
// writes the authority's certificate to FOLDER/sefaz-ac.pem and the till's services table
// FOLDER/BrioNFeServicos.ini (every NFC-e service of SP, homologation, at its address). It
// checks each message against the schemas of FOLDER/Schemas/. It runs until stopped.
#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/certstore/CertStore.h"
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

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "uso: quendor-sefaz PASTA_DO_PROGRAMA [CNPJ]\n");
        return 2;
    }
    std::string pasta = argv[1];
    if (pasta.back() != '/') pasta += '/';
    const std::string cnpj = argc > 2 ? argv[2] : "11222333000181";  // the demo company's
    const std::string senha = "quendor-demo";

    const auto ac = sim::TCertificadoTeste::GerarAC("AC SEFAZ DEMONSTRACAO");
    const auto servidor = sim::TCertificadoTeste::Gerar(ac, "localhost", true, 365);
    const auto estacao = sim::TCertificadoTeste::Gerar(ac, "AUTO POSTO QUENDOR LTDA:" + cnpj, false, 365, 0x0DE40001);

    auto& loja = certstore::TLojaCertificados::Usuario();
    std::error_code erro;
    std::filesystem::create_directories(loja.Pasta(), erro);
    ::chmod(loja.Pasta().c_str(), 0700);
    if (!Grava(loja.Pasta() + "quendor-demo.pfx", estacao.PFX(senha), true)) {
        std::fprintf(stderr, "não foi possível gravar o certificado em %s\n", loja.Pasta().c_str());
        return 1;
    }
    loja.DefinirSenhaArquivo("quendor-demo.pfx", senha);
    Grava(pasta + "sefaz-ac.pem", ac.CertificadoPem);

    sim::TSefazSimulada sefaz(servidor, ac.CertificadoPem, pasta + "Schemas/");
    sefaz.Processando = 0;
    if (sefaz.Iniciar() <= 0) {
        std::fprintf(stderr, "não foi possível abrir o servidor\n");
        return 1;
    }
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
