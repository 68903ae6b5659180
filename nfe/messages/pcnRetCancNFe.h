/*
 * Holds the fields of a cancellation result together with the reader that supplies them. The
 * caller puts the text in Leitor().Arquivo, calls LerXml and then looks at cStat.
 */
#pragma once
// The result of a cancellation (infCanc).
#include <memory>
#include <string>

#include "dfe/pcnConversao.h"
#include "dfe/pcnLeitor.h"
#include "platform/rtl/SysUtils.h"

namespace nfe {

class TRetCancNFe {
public:
    TRetCancNFe();
    ~TRetCancNFe();
    TRetCancNFe(const TRetCancNFe&) = delete;
    TRetCancNFe& operator=(const TRetCancNFe&) = delete;

    dfe::TLeitor& Leitor() { return *FLeitor; }
    std::string versao;
    dfe::TpcnTipoAmbiente tpAmb = dfe::taProducao;
    std::string verAplic;
    int cStat = 0;
    std::string xMotivo;
    int cUF = 0;
    std::string chNFE;
    rtl::TDateTime dhRecbto = 0;
    std::string nProt;

    // False when infCanc is absent or a read throws.
    bool LerXml();

private:
    std::unique_ptr<dfe::TLeitor> FLeitor;
};

// The statuses of a cancelled document.
bool CStatCancelamento(int cStat);

}  // namespace nfe
