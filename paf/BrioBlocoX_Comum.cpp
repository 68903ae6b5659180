/*
 * Turns the item codes into the texts written in the documents.
 */
#include "paf/BrioBlocoX_Comum.h"

namespace paf {

std::string TipoCodigoToStr(TBrioBlocoX_TipoCodigo Tipo) {
    switch (Tipo) {
        case tpcGTIN: return "GTIN";
        case tpcEAN: return "EAN";
        case tpcProprio: return "Proprio";
    }
    // Reached by a value outside the enumeration, which gives an empty text.
    return {};
}

std::string SitTributariaToStr(TBrioBlocoX_SitTributaria Situacao) {
    switch (Situacao) {
        case stIsento: return "Isento";
        case stNaoTributado: return "Nao tributado";
        case stSubstTributaria: return "Substituicao tributaria";
        case stTributado: return "Tributado pelo ICMS";
        case stISSQN: return "Tributado pelo ISSQN";
    }
    return {};
}

// There is no empty result here: a value other than ipptTerceiros gives Proprio.
std::string IpptToStr(TBrioBlocoX_Ippt Ippt) { return Ippt == ipptTerceiros ? "Terceiros" : "Proprio"; }

}  // namespace paf
