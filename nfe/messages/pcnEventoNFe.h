#pragma once
// An event on an authorised document (cancellation, correction letter,
// recipient's manifestation, EPEC, ...) and the authority's answer to it.
#include <string>

#include "dfe/pcnConversao.h"
#include "dfe/pcnConversaoNFe.h"
#include "nfe/model/NFeCollection.h"
#include "platform/rtl/Math.h"
#include "platform/rtl/SysUtils.h"

namespace nfe {

class EventoException : public rtl::Exception {
public:
    using rtl::Exception::Exception;
};

class TDestinatario {
public:
    std::string UF;
    std::string CNPJCPF;
    std::string idEstrangeiro;
    std::string IE;
};

class TitemPedidoCollectionItem {
public:
    int numItem = 0;
    rtl::Currency qtdeItem;
};
using TitemPedidoCollection = TNFeCollection<TitemPedidoCollectionItem>;

class TDetEvento {
public:
    std::string versao;
    std::string descEvento;
    std::string xCorrecao;
    const std::string& xCondUso() const { return FxCondUso; }
    // An empty value puts in the conditions of use of the correction letter.
    void SetxCondUso(const std::string& valor);
    std::string nProt;
    std::string xJust;
    int cOrgaoAutor = 0;
    dfe::TpcnTipoAutor tpAutor = dfe::taEmpresaEmitente;
    std::string verAplic;
    rtl::TDateTime dhEmi = 0;
    dfe::TpcnTipoNFe tpNF = dfe::tnEntrada;
    std::string IE;
    TDestinatario dest;
    rtl::Currency vNF;
    rtl::Currency vICMS;
    rtl::Currency vST;
    TitemPedidoCollection itemPedido;
    std::string idPedidoCancelado;

private:
    std::string FxCondUso;
};

class TInfEvento {
public:
    std::string id;
    // The stored code, else the state of the key; EventoException when neither gives one.
    int cOrgao() const;
    void SetcOrgao(int valor) { FcOrgao = valor; }
    dfe::TpcnTipoAmbiente tpAmb = dfe::taProducao;
    std::string CNPJ;
    std::string chNFe;
    rtl::TDateTime dhEvento = 0;
    dfe::TpcnTpEvento tpEvento = dfe::teCCe;
    int nSeqEvento = 0;
    std::string versaoEvento() const { return "1.00"; }
    void SetversaoEvento(const std::string& valor) { FversaoEvento = valor; }
    TDetEvento detEvento;
    // The six-digit code of tpEvento.
    std::string TipoEvento() const;
    // The description written as descEvento; EventoException for a kind without one.
    std::string DescEvento() const;
    // The printed name of a kind; "Não Definido" for one without.
    static std::string DescricaoTipoEvento(dfe::TpcnTpEvento TipoEvento);

private:
    int FcOrgao = 0;
    std::string FversaoEvento;
};

class TRetchNFePendCollectionItem {
public:
    std::string ChavePend;
};
using TRetchNFePendCollection = TNFeCollection<TRetchNFePendCollectionItem>;

class TRetInfEvento {
public:
    std::string Id;
    dfe::TpcnTipoAmbiente tpAmb = dfe::taProducao;
    std::string verAplic;
    int cOrgao = 0;
    int cStat = 0;
    std::string xMotivo;
    std::string chNFe;
    dfe::TpcnTpEvento tpEvento = dfe::teCCe;
    std::string xEvento;
    int nSeqEvento = 0;
    std::string CNPJDest;
    std::string emailDest;
    int cOrgaoAutor = 0;
    rtl::TDateTime dhRegEvento = 0;
    std::string nProt;
    TRetchNFePendCollection chNFePend;
    std::string XML;
    std::string NomeArquivo;
};

}  // namespace nfe
