/*
 * Keeps the status of a sent batch and its receipt, which LerXml fills from the text in the
 * reader. LerXml returns false without the retEnviNFe root or when reading raises an exception.
 */
#pragma once
// The reply to the sending of a batch (retEnviNFe): its status and receipt.
#include <memory>
#include <string>

#include "dfe/pcnConversao.h"
#include "dfe/pcnLeitor.h"
#include "platform/rtl/SysUtils.h"

namespace nfe {

class TInfREC {
public:
    std::string nRec;
    rtl::TDateTime dhRecbto = 0;
    int tMed = 0;
};

class TretEnvNFe {
public:
    TretEnvNFe();
    ~TretEnvNFe();
    TretEnvNFe(const TretEnvNFe&) = delete;
    TretEnvNFe& operator=(const TretEnvNFe&) = delete;

    dfe::TLeitor& Leitor() { return *FLeitor; }
    std::string versao;
    dfe::TpcnTipoAmbiente tpAmb = dfe::taProducao;
    std::string verAplic;
    int cStat = 0;
    std::string xMotivo;
    int cUF = 0;
    // The reference points into this object and is valid from construction, with an empty nRec
    // until a reply is read.
    TInfREC& infRec() { return *FinfRec; }

    bool LerXml();

private:
    std::unique_ptr<dfe::TLeitor> FLeitor;
    std::unique_ptr<TInfREC> FinfRec;
};

}  // namespace nfe
