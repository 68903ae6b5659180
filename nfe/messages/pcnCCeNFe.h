#pragma once
// A batch of correction letters as a message of its own (envEvento restricted to the
// correction letter), for callers that want that XML by itself. Sending goes through the
// general event batch.
#include <memory>
#include <string>

#include "dfe/pcnConversao.h"
#include "dfe/pcnGerador.h"
#include "nfe/model/NFeCollection.h"
#include "platform/rtl/SysUtils.h"

namespace nfe::cce {

class TDetEvento {
public:
    std::string versao;
    std::string descEvento;
    std::string xCorrecao;
    const std::string& xCondUso() const { return FxCondUso; }
    // An empty value puts in the conditions of use.
    void SetxCondUso(const std::string& valor);

private:
    std::string FxCondUso;
};

class TInfEvento {
public:
    std::string id;
    int cOrgao = 0;
    dfe::TpcnTipoAmbiente tpAmb = dfe::taProducao;
    std::string CNPJ;
    std::string chNFe;
    rtl::TDateTime dhEvento = 0;
    int tpEvento = 0;  // the six-digit code as a number, 110110
    int nSeqEvento = 0;
    std::string versaoEvento;
    TDetEvento detEvento;
};

class TInfEventoCollectionItem {
public:
    TInfEvento InfEvento;
};
using TInfEventoCollection = TNFeCollection<TInfEventoCollectionItem>;

class TCCeNFe {
public:
    TCCeNFe();
    ~TCCeNFe();
    TCCeNFe(const TCCeNFe&) = delete;
    TCCeNFe& operator=(const TCCeNFe&) = delete;

    dfe::TGerador& Gerador() { return *FGerador; }
    int idLote = 0;
    TInfEventoCollection& Evento() { return FEvento; }
    void SetEvento(const TInfEventoCollection& valor) { FEvento.Assign(valor); }
    std::string Versao;

    bool GerarXML();
    std::string ObterNomeArquivo() const { return std::to_string(idLote) + "-cce.xml"; }

private:
    std::unique_ptr<dfe::TGerador> FGerador;
    TInfEventoCollection FEvento;
};

}  // namespace nfe::cce
