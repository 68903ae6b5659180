#pragma once
// The reply of the documents issued to a recipient (retConsNFeDest): one summary of an
// authorised document, of a cancelled one or of a correction letter per ret.
#include <memory>
#include <string>

#include "dfe/pcnConversaoNFe.h"
#include "dfe/pcnLeitor.h"
#include "nfe/model/NFeCollection.h"
#include "platform/rtl/SysUtils.h"

namespace nfe {

class TresNFe {
public:
    std::string NSU;
    std::string chNFe;
    std::string CNPJCPF;
    std::string xNome;
    std::string IE;
    rtl::TDateTime dEmi = 0;
    dfe::TpcnTipoNFe tpNF = dfe::tnEntrada;
    double vNF = 0;
    std::string digVal;
    rtl::TDateTime dhRecbto = 0;
    dfe::TSituacaoDFe cSitNFe = dfe::snAutorizado;
    dfe::TpcnSituacaoManifDest cSitConf = dfe::smdSemManifestacao;
};
using TresCanc = TresNFe;

class TresCCe {
public:
    std::string NSU;
    std::string chNFe;
    rtl::TDateTime dhEvento = 0;
    dfe::TpcnTpEvento tpEvento = dfe::teCCe;
    int nSeqEvento = 0;
    std::string descEvento;
    std::string xCorrecao;
    dfe::TpcnTipoNFe tpNF = dfe::tnEntrada;
    rtl::TDateTime dhRecbto = 0;
};

class TRetCollectionItem {
public:
    TresNFe resNFe;
    TresCanc resCanc;
    TresCCe resCCe;
};
using TRetCollection = TNFeCollection<TRetCollectionItem>;

class TRetConsNFeDest {
public:
    TRetConsNFeDest();
    ~TRetConsNFeDest();
    TRetConsNFeDest(const TRetConsNFeDest&) = delete;
    TRetConsNFeDest& operator=(const TRetConsNFeDest&) = delete;

    std::string versao;
    dfe::TLeitor& Leitor() { return *FLeitor; }
    dfe::TpcnTipoAmbiente tpAmb = dfe::taHomologacao;
    std::string verAplic;
    int cStat = 0;
    std::string xMotivo;
    rtl::TDateTime dhResp = 0;
    dfe::TpcnIndicadorContinuacao indCont = dfe::icNaoPossuiMaisDocumentos;
    std::string ultNSU;
    TRetCollection& ret() { return FRet; }
    void Setret(const TRetCollection& valor) { FRet.Assign(valor); }
    std::string XML;

    // After a successful read ret holds at least one item.
    bool LerXml();

private:
    std::unique_ptr<dfe::TLeitor> FLeitor;
    TRetCollection FRet;
};

}  // namespace nfe
