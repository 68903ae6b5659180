// The component's operations on the services outside the road of a sale: the recipient
// consult, the download by key, the CSC administration of NFC-e and the DF-e distribution.
#include "nfe/component/BrioNFe.h"
#include "nfe/messages/pcnDownloadNFe.h"
#include "nfe/messages/pcnRetDistDFeInt.h"
#include "nfe/messages/pcnRetDownloadNFe.h"
#include "nfe/services/NFeWebServices.h"
#include "nfe/services/NFeWebServicesDistribuicao.h"

namespace nfe {

using namespace dfe;

TDownload::TDownload() : FDownload(std::make_unique<TDownloadNFe>()) {}
TDownload::~TDownload() = default;

namespace {

// Runs the service; a refusal goes through the component's error routine, which raises
// unless the log handler marks it handled (the refusal is then the result).
template <class Servico>
bool Executa(TBrioNFe& nfe, Servico& s) {
    const bool r = s.Executar();
    if (!r) nfe.GerarException(s.Msg());
    return r;
}

}  // namespace

bool TBrioNFe::ConsultaNFeDest(const std::string& CNPJ, TpcnIndicadorNFe IndNFe, TpcnIndicadorEmissor IndEmi,
                               const std::string& ultNSU) {
    TNFeConsNFeDest& s = WebServices().ConsNFeDest();
    s.CNPJ = CNPJ;
    s.indNFe = IndNFe;
    s.indEmi = IndEmi;
    s.ultNSU = ultNSU;
    return Executa(*this, s);
}

bool TBrioNFe::Download() { return Executa(*this, WebServices().DownloadNFe()); }

bool TBrioNFe::AdministrarCSC(const std::string& ARaizCNPJ, TpcnIndOperacao AIndOP, int AIdCSC,
                              const std::string& ACodigoCSC) {
    TAdministrarCSCNFCe& s = WebServices().AdministrarCSCNFCe();
    s.RaizCNPJ = ARaizCNPJ;
    s.indOP = AIndOP;
    s.idCsc = AIdCSC;
    s.codigoCsc = ACodigoCSC;
    return Executa(*this, s);
}

namespace {

bool Distribui(TBrioNFe& nfe, int cUFAutor, const std::string& CNPJCPF, const std::string& ultNSU,
               const std::string& NSU, const std::string& chNFe) {
    TDistribuicaoDFe& s = nfe.WebServices().DistribuicaoDFe();
    s.cUFAutor = cUFAutor;
    s.CNPJCPF = CNPJCPF;
    s.ultNSU = ultNSU;
    s.NSU = NSU;
    s.chNFe = chNFe;
    return Executa(nfe, s);
}

}  // namespace

bool TBrioNFe::DistribuicaoDFe(int AcUFAutor, const std::string& ACNPJCPF, const std::string& AultNSU,
                               const std::string& ANSU) {
    return Distribui(*this, AcUFAutor, ACNPJCPF, AultNSU, ANSU, {});
}

bool TBrioNFe::DistribuicaoDFePorUltNSU(int AcUFAutor, const std::string& ACNPJCPF, const std::string& AultNSU) {
    return Distribui(*this, AcUFAutor, ACNPJCPF, AultNSU, {}, {});
}

bool TBrioNFe::DistribuicaoDFePorNSU(int AcUFAutor, const std::string& ACNPJCPF, const std::string& ANSU) {
    return Distribui(*this, AcUFAutor, ACNPJCPF, {}, ANSU, {});
}

bool TBrioNFe::DistribuicaoDFePorChaveNFe(int AcUFAutor, const std::string& ACNPJCPF, const std::string& AchNFe) {
    return Distribui(*this, AcUFAutor, ACNPJCPF, {}, {}, AchNFe);
}

}  // namespace nfe
