/*
 * Loads three related certificates from a folder or, if one cannot be read, generates and saves a
 * new set; separately, it exports a station certificate as a password-protected PFX into the
 * user's store. CertificadosDemo comes first, as its Estacao is what InstalaCertificadoDemo is
 * meant to receive. File errors are turned into empty strings or false.
 */
#include "sim/CertificadoDemo.h"

#include <sys/stat.h>

#include <exception>
#include <filesystem>

#include "platform/certstore/CertStore.h"
#include "platform/rtl/Files.h"

namespace sim {

namespace {

bool Grava(const std::string& arquivo, const std::string& bytes, bool soDono = false) {
    try {
        rtl::WriteFileBytes(arquivo, bytes);
    } catch (const std::exception&) {
        return false;
    }
    // Used for the private keys and the PFX, which holds a key too: only the owner may read them.
    if (soDono) ::chmod(arquivo.c_str(), 0600);
    return true;
}

std::string LeArquivo(const std::string& arquivo) {
    try {
        return rtl::ReadFileBytes(arquivo);
    } catch (const std::exception&) {
        return {};
    }
}

// A certificate kept in the folder as NAME.key, NAME.pem and NAME.der.
bool Le(const std::string& pasta, const std::string& nome, TCertificadoTeste& c) {
    c.ChavePem = LeArquivo(pasta + nome + ".key");
    c.CertificadoPem = LeArquivo(pasta + nome + ".pem");
    c.CertificadoDER = LeArquivo(pasta + nome + ".der");
    // An unreadable file and an empty one both give an empty string, so either counts as missing.
    return !c.ChavePem.empty() && !c.CertificadoPem.empty() && !c.CertificadoDER.empty();
}

bool Guarda(const std::string& pasta, const std::string& nome, const TCertificadoTeste& c) {
    return Grava(pasta + nome + ".key", c.ChavePem, true) && Grava(pasta + nome + ".pem", c.CertificadoPem) &&
           Grava(pasta + nome + ".der", c.CertificadoDER);
}

}  // namespace

TCertificadosDemo CertificadosDemo(const std::string& pasta, const std::string& cnpj, bool* guardados) {
    std::error_code erro;
    // The error is ignored here: if the folder cannot be made, Guarda fails and ok reports it.
    std::filesystem::create_directories(pasta, erro);
    ::chmod(pasta.c_str(), 0700);
    TCertificadosDemo c;
    const std::string nomeEstacao = "estacao-" + cnpj;
    bool ok = true;
    // The set is remade as a whole, because the server's and the station's certificates are signed
    // by the authority and would not match a new one. A new cnpj changes the station's file name
    // and so also leads here.
    if (!Le(pasta, "ac", c.AC) || !Le(pasta, "servidor", c.Servidor) || !Le(pasta, nomeEstacao, c.Estacao)) {
        c.AC = TCertificadoTeste::GerarAC("AC SEFAZ DEMONSTRACAO");
        c.Servidor = TCertificadoTeste::Gerar(c.AC, "localhost", true, 365);
        c.Estacao = TCertificadoTeste::Gerar(c.AC, "AUTO POSTO QUENDOR LTDA:" + cnpj, false, 365, 0x0DE40001);
        ok = Guarda(pasta, "ac", c.AC) && Guarda(pasta, "servidor", c.Servidor) && Guarda(pasta, nomeEstacao, c.Estacao);
    }
    // The certificates are returned and can be used even when saving failed.
    if (guardados) *guardados = ok;
    return c;
}

bool InstalaCertificadoDemo(const TCertificadoTeste& estacao, bool substituir) {
    auto& loja = certstore::TLojaCertificados::Usuario();
    std::error_code erro;
    std::filesystem::create_directories(loja.Pasta(), erro);
    ::chmod(loja.Pasta().c_str(), 0700);
    const std::string arquivo = loja.Pasta() + kArquivoCertificadoDemo;
    if (!substituir && std::filesystem::exists(arquivo)) return true;
    if (!Grava(arquivo, estacao.PFX(kSenhaCertificadoDemo), true)) return false;
    // The password is registered only once the file is written.
    loja.DefinirSenhaArquivo(kArquivoCertificadoDemo, kSenhaCertificadoDemo);
    return true;
}

}  // namespace sim
