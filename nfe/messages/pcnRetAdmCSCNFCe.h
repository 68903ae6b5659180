#pragma once
// The reply of the CSC administration of NFC-e (retAdmCscNFCe) with the codes returned.
#include <memory>
#include <string>

#include "dfe/pcnConversaoNFe.h"
#include "dfe/pcnLeitor.h"
#include "nfe/model/NFeCollection.h"

namespace nfe {

class TRetdadosCscCollectionItem {
public:
    int idCsc = 0;
    std::string codigoCsc;
};
using TRetdadosCscCollection = TNFeCollection<TRetdadosCscCollectionItem>;

class TRetAdmCSCNFCe {
public:
    TRetAdmCSCNFCe();
    ~TRetAdmCSCNFCe();
    TRetAdmCSCNFCe(const TRetAdmCSCNFCe&) = delete;
    TRetAdmCSCNFCe& operator=(const TRetAdmCSCNFCe&) = delete;

    dfe::TLeitor& Leitor() { return *FLeitor; }
    std::string versao;
    dfe::TpcnTipoAmbiente tpAmb = dfe::taHomologacao;
    dfe::TpcnIndOperacao indOP = dfe::ioConsultaCSC;
    int cStat = 0;
    std::string xMotivo;
    TRetdadosCscCollection& dadosCsc() { return FdadosCsc; }

    // After a successful read dadosCsc holds at least one item; never raises.
    bool LerXml();

private:
    std::unique_ptr<dfe::TLeitor> FLeitor;
    TRetdadosCscCollection FdadosCsc;
};

}  // namespace nfe
