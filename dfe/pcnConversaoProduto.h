#pragma once
// Codes of an item's vehicle, weapon and import details, and the texts with
// which the DANFE prints the vehicle and weapon details.
#include <string>

namespace dfe {

enum TpcnTipoOperacao { toVendaConcessionaria, toFaturamentoDireto, toVendaDireta, toOutros };
enum TpcnCondicaoVeiculo { cvAcabado, cvInacabado, cvSemiAcabado };
enum TpcnTipoArma { taUsoPermitido, taUsoRestrito };
enum TpcnTipoViaTransp {
    tvMaritima, tvFluvial, tvLacustre, tvAerea, tvPostal, tvFerroviaria, tvRodoviaria, tvConduto,
    tvMeiosProprios, tvEntradaSaidaFicta, tvCourier, tvHandcarry
};
enum TpcnTipoIntermedio { tiContaPropria, tiContaOrdem, tiEncomenda };

std::string TipoOperacaoToStr(TpcnTipoOperacao t);
TpcnTipoOperacao StrToTipoOperacao(bool& ok, const std::string& s);
std::string CondicaoVeiculoToStr(TpcnCondicaoVeiculo t);
TpcnCondicaoVeiculo StrToCondicaoVeiculo(bool& ok, const std::string& s);
std::string TipoArmaToStr(TpcnTipoArma t);
TpcnTipoArma StrToTipoArma(bool& ok, const std::string& s);
std::string TipoViaTranspToStr(TpcnTipoViaTransp t);
TpcnTipoViaTransp StrToTipoViaTransp(bool& ok, const std::string& s);
std::string TipoIntermedioToStr(TpcnTipoIntermedio t);
TpcnTipoIntermedio StrToTipoIntermedio(bool& ok, const std::string& s);

std::string VeiculoTipoOperacaoToDescricao(TpcnTipoOperacao t);
std::string VeiculoCondicaoToDescricao(TpcnCondicaoVeiculo t);
std::string ArmaTipoToDescricao(TpcnTipoArma t);
// A code outside its table gives the code followed by "NÃO DEFINIDO" or
// "NÃO DEFINIDA"; the VIN flag gives "NÃO DEFINIDA" alone.
std::string VeiculoRestricaoToDescricao(int restricao);
std::string VeiculoCorToDescricao(const std::string& cor);
std::string VeiculoVINToDescricao(const std::string& vin);
std::string VeiculoTipoToDescricao(int tipo);
std::string VeiculoEspecieToDescricao(int especie);
std::string VeiculoCombustivelToDescricao(const std::string& combustivel);

}  // namespace dfe
