#pragma once
// The reply of the service-status query (retConsStatServ).
#include <memory>
#include <string>

#include "dfe/pcnConversao.h"
#include "dfe/pcnLeitor.h"
#include "platform/rtl/SysUtils.h"

namespace nfe {

class TRetConsStatServ {
public:
    TRetConsStatServ();
    ~TRetConsStatServ();
    TRetConsStatServ(const TRetConsStatServ&) = delete;
    TRetConsStatServ& operator=(const TRetConsStatServ&) = delete;

    dfe::TLeitor& Leitor() { return *FLeitor; }
    std::string versao;
    dfe::TpcnTipoAmbiente tpAmb = dfe::taProducao;
    std::string verAplic;
    int cStat = 0;
    std::string xMotivo;
    int cUF = 0;
    rtl::TDateTime dhRecbto = 0;
    int tMed = 0;
    rtl::TDateTime dhRetorno = 0;
    std::string xObs;

    // Reads Leitor().Arquivo; false without retConsStatServ or when a field cannot be read.
    bool LerXml();

private:
    std::unique_ptr<dfe::TLeitor> FLeitor;
};

}  // namespace nfe
