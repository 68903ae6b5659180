/*
 * Builds the credentials and the client settings with which the web service tests talk to a
 * simulated authority. Credenciais issues the server's and the client's certificates from one CA,
 * and that CA is what a client is told to trust. ConfigurarCliente leaves the services table
 * unset, so a caller still has to run UsarTabela or CarregarTabela before sending; ConfigurarTill
 * loads a table itself. UsarTabela composes INI text and passes it to CarregarTabela, which writes
 * it to the caller's TempDir and reloads the client.
 */
#include "tests/nfe/SefazTestSupport.h"

#include "nfe/component/BrioNFe.h"
#include "tests/support/TempDir.h"

namespace nfetest {

using namespace dfe;

const CredenciaisSefaz& Credenciais() {
    // The static is initialised by the first call and shared by the later ones. Generating anew
    // would give certificates of a CA that a client set up earlier does not have in its ac.pem.
    static const CredenciaisSefaz c = [] {
        auto ac = sim::TCertificadoTeste::GerarAC("AC SEFAZ TESTE");
        auto servidor = sim::TCertificadoTeste::Gerar(ac, "localhost", true);
        auto cliente = sim::TCertificadoTeste::Gerar(ac, "POSTO QUENDOR LTDA:58716523000119", false, 30, 0x5A17);
        return CredenciaisSefaz{ac, servidor, cliente};
    }();
    return c;
}

std::string SchemasNFe(const char* pacote) {
    return std::string(QUENDOR_SHARED_DIR) + "/schemas/nfe/" + pacote + "/";
}

void ConfigurarCliente(nfe::TBrioNFe& nfe, const testsupport::TempDir& tmp) {
    auto& cfg = nfe.Configuracoes();
    cfg.Geral().SetSSLLib(libOpenSSL);
    cfg.Geral().ModeloDF = moNFCe;
    cfg.Geral().VersaoDF = ve310;
    cfg.Geral().SetIdCSC("1");  // an NFC-e is signed with its QR code
    cfg.Geral().SetCSC("0123456789ABCDEF0123456789ABCDEF");
    cfg.Certificados().SetDadosPFX(Credenciais().cliente.PFX(kSenhaCliente));
    cfg.Certificados().SetSenha(kSenhaCliente);
    cfg.WebServices().SetUF("SP");
    cfg.WebServices().SetAmbiente(taHomologacao);
    cfg.WebServices().SetTimeOut(3000);
    cfg.Arquivos().SetPathSalvar(tmp.Path() + "docs");
    cfg.Arquivos().SetPathSchemas(SchemasNFe("PL_009_V4"));
    nfe.SSL().ArquivoCA = tmp.Write("ac.pem", Credenciais().ac.CertificadoPem);
}

void UsarTabela(nfe::TBrioNFe& nfe, const testsupport::TempDir& tmp, const std::string& url,
                std::initializer_list<const char*> sessoes, std::initializer_list<const char*> servicos) {
    std::string ini;
    // Each section repeats the services and adds two NFC-e pages: two sections with seven services
    // give 2 x (1 + 7 + 2) = 20 lines.
    for (const char* sessao : sessoes) {
        ini += std::string("[") + sessao + "]\r\n";
        for (const char* chave : servicos) ini += std::string(chave) + "=" + url + "\r\n";
        ini += "URL-QRCode=https://www.homologacao.nfce.fazenda.sp.gov.br/NFCeConsultaPublica/Paginas/"
               "ConsultaQRCode.aspx\r\nURL-ConsultaNFCe=https://www.homologacao.nfce.fazenda.sp.gov.br/"
               "NFCeConsultaPublica\r\n";
    }
    CarregarTabela(nfe, tmp, ini);
}

void CarregarTabela(nfe::TBrioNFe& nfe, const testsupport::TempDir& tmp, const std::string& ini) {
    nfe.Configuracoes().Arquivos().SetIniServicos(tmp.Write("servicos.ini", ini));
    // Emptied before the reload so that addresses of a table loaded earlier in the same test do
    // not linger beside the new ones.
    nfe.Configuracoes().WebServices().Params().Clear();
    nfe.CarregarParametros(false);
}

void ConfigurarTill(nfe::TBrioNFe& nfe, const testsupport::TempDir& tmp, const std::string& url,
                    const std::string& pfx, const std::string& arquivoCA) {
    auto& cfg = nfe.Configuracoes();
    cfg.Geral().SetSSLLib(libOpenSSL);
    cfg.Certificados().SetDadosPFX(pfx);
    cfg.Certificados().SetSenha(kSenhaCliente);
    cfg.WebServices().SetTimeOut(3000);
    cfg.WebServices().SetIntervaloTentativas(1000);
    cfg.WebServices().AjustaAguardaConsultaRet = false;
    cfg.WebServices().AguardarConsultaRet = 0;  // the till's 15 s before the first receipt query
    cfg.Arquivos().SetPathSchemas(SchemasNFe("PL_008i2"));
    nfe.SSL().ArquivoCA = arquivoCA;
    UsarTabela(nfe, tmp, url, {"NFCe_SP_H"},
               {"NfeAutorizacao", "NfeRetAutorizacao", "NfeConsultaProtocolo", "NfeStatusServico", "RecepcaoEvento"});
}

}  // namespace nfetest
