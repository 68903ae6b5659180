/*
 * Gives the stock and Z-reduction documents their shared value types: a product with its code, a
 * service that reuses it, and lists that create their items and hand back references to fill in.
 */
#pragma once
// What both Bloco X documents share: the codes and the product and service items.
#include <memory>
#include <string>

#include "paf/BrioPAFLista.h"
#include "platform/rtl/SysUtils.h"

namespace paf {

class EBrioBlocoXException : public rtl::Exception {
    using rtl::Exception::Exception;
};

enum TBrioBlocoX_TipoCodigo { tpcGTIN, tpcEAN, tpcProprio };
enum TBrioBlocoX_SitTributaria { stIsento, stNaoTributado, stSubstTributaria, stTributado, stISSQN };
enum TBrioBlocoX_Ippt { ipptProprio, ipptTerceiros };

// The texts the documents carry for the codes.
std::string TipoCodigoToStr(TBrioBlocoX_TipoCodigo Tipo);
std::string SitTributariaToStr(TBrioBlocoX_SitTributaria Situacao);
std::string IpptToStr(TBrioBlocoX_Ippt Ippt);

class TBrioBlocoX_Codigo {
public:
    TBrioBlocoX_TipoCodigo Tipo = tpcGTIN;
    std::string Numero;
};

class TBrioBlocoX_Produto {
public:
    // The code object is created with the product, so Codigo() can dereference it without a check.
    TBrioBlocoX_Produto() : FCodigo(std::make_unique<TBrioBlocoX_Codigo>()) {}
    virtual ~TBrioBlocoX_Produto() = default;
    TBrioBlocoX_Codigo& Codigo() { return *FCodigo; }
    const TBrioBlocoX_Codigo& Codigo() const { return *FCodigo; }
    std::string Descricao;
    double Quantidade = 0;
    std::string Unidade;
    double ValorUnitario = 0;
    TBrioBlocoX_SitTributaria SituacaoTributaria = stIsento;
    double Aliquota = 0;
    bool IndicadorArredondamento = false;
    TBrioBlocoX_Ippt Ippt = ipptProprio;

private:
    std::unique_ptr<TBrioBlocoX_Codigo> FCodigo;
};

// Adds no fields; the separate type keeps services in a list of their own while product code still
// accepts them.
class TBrioBlocoX_Servico : public TBrioBlocoX_Produto {};

template <class T>
class TBrioBlocoX_Lista : public TBrioPAFLista<T> {
public:
    T& Add() { return this->New(); }
    // The reference is taken before the pointer is moved into the list. The item itself stays
    // where it was allocated, so the reference remains good for the caller.
    T& Insert(int Index) {
        auto item = std::make_unique<T>();
        T& r = *item;
        TBrioPAFLista<T>::Insert(Index, std::move(item));
        return r;
    }
};

using TBrioBlocoX_Produtos = TBrioBlocoX_Lista<TBrioBlocoX_Produto>;
using TBrioBlocoX_Servicos = TBrioBlocoX_Lista<TBrioBlocoX_Servico>;

}  // namespace paf
