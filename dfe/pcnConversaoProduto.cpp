/*
 * Converts by searching constant tables, so nothing here changes at run time. Enum values go
 * through parallel arrays: the position of a value in its Valores array picks the code or text at
 * the same position, and reading a code goes the other way. Numeric vehicle codes without an enum
 * are searched by number in CodigoTexto tables, with a fallback text for a code that has no row.
 * The array names matter, because BRIO_PAR_CODIGOS builds them from the name it is given.
 */
#include "dfe/pcnConversaoProduto.h"

#include <iterator>
#include <string_view>

#include "dfe/pcnConversaoTabela.h"
#include "platform/rtl/SysUtils.h"

namespace dfe {

namespace {

// toOutros comes last but its code is "0", so a code can't be derived from the enum's ordinal:
// toVendaConcessionaria has ordinal 0 and code "1".
constexpr TpcnTipoOperacao kTipoOperacaoValores[] = {
    toVendaConcessionaria, toFaturamentoDireto, toVendaDireta, toOutros};
constexpr std::string_view kTipoOperacaoCodigos[] = {"1", "2", "3", "0"};
// Each text repeats its code by hand, so a changed code has to be changed here as well.
constexpr std::string_view kTipoOperacaoDescricoes[] = {
    "1-VENDA CONCESSIONÁRIA", "2-FAT. DIRETO CONS. FINAL", "3-VENDA DIRETA", "0-OUTROS"};

constexpr TpcnCondicaoVeiculo kCondicaoVeiculoValores[] = {cvAcabado, cvInacabado, cvSemiAcabado};
constexpr std::string_view kCondicaoVeiculoCodigos[] = {"1", "2", "3"};
constexpr std::string_view kCondicaoVeiculoDescricoes[] = {
    "1-ACABADO", "2-INACABADO", "3-SEMI-ACABADO"};

// These codes start at "0", while those of the vehicle condition start at "1".
constexpr TpcnTipoArma kTipoArmaValores[] = {taUsoPermitido, taUsoRestrito};
constexpr std::string_view kTipoArmaCodigos[] = {"0", "1"};
constexpr std::string_view kTipoArmaDescricoes[] = {"0-USO PERMITIDO", "1-USO RESTRITO"};

constexpr TpcnTipoViaTransp kTipoViaTranspValores[] = {
    tvMaritima, tvFluvial, tvLacustre, tvAerea, tvPostal, tvFerroviaria, tvRodoviaria, tvConduto,
    tvMeiosProprios, tvEntradaSaidaFicta, tvCourier, tvHandcarry};
// Same order and length as the values: tvHandcarry is the twelfth value and gets "12". A new value
// needs an entry at the same place in both arrays.
constexpr std::string_view kTipoViaTranspCodigos[] = {
    "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"};

constexpr TpcnTipoIntermedio kTipoIntermedioValores[] = {tiContaPropria, tiContaOrdem, tiEncomenda};
constexpr std::string_view kTipoIntermedioCodigos[] = {"1", "2", "3"};

// Texts of the vehicle codes, by code.
struct CodigoTexto {
    // Held as a number, so "4" and "04" lead to the same row; the two-digit form, where there is
    // one, is part of Texto.
    int Codigo;
    std::string_view Texto;
};

// The codes jump from 4 to 9, which is why a row is found by its Codigo and not by its position.
// Here 0 is a real code with its own text.
constexpr CodigoTexto kRestricoes[] = {
    {0, "0-NÃO HÁ"}, {1, "1-ALIENAÇÃO FIDUCIÁRIA"}, {2, "2-RESERVA DE DOMICÍLIO"},
    {3, "3-RESERVA DE DOMÍNIO"}, {4, "4-PENHOR DE VEÍCULOS"}, {9, "9-OUTRAS"}};

constexpr CodigoTexto kTiposVeiculo[] = {
    {1, "01-PASSAGEIRO"}, {2, "02-CARGA"}, {3, "03-MISTO"}, {4, "04-CORRIDA"},
    {5, "05-TRAÇÃO"}, {6, "06-ESPECIAL"}, {7, "07-COLEÇÃO"}};

// There must be no row 0: VeiculoCorToDescricao turns unreadable text into 0 and relies on that
// finding nothing.
constexpr CodigoTexto kCores[] = {
    {1, "01-AMARELO"}, {2, "02-AZUL"}, {3, "03-BEGE"}, {4, "04-BRANCA"},
    {5, "05-CINZA"}, {6, "06-DOURADA"}, {7, "07-GRENÁ"}, {8, "08-LARANJA"},
    {9, "09-MARROM"}, {10, "10-PRATA"}, {11, "11-PRETA"}, {12, "12-ROSA"},
    {13, "13-ROXA"}, {14, "14-VERDE"}, {15, "15-VERMELHA"}, {16, "16-FANTASIA"}};

constexpr CodigoTexto kEspecies[] = {
    {1, "01-BICICLETA"}, {2, "02-CICLOMOTOR"}, {3, "03-MOTONETA"},
    {4, "04-MOTOCICLETA"}, {5, "05-TRICICLO"}, {6, "06-AUTOMÓVEL"},
    {7, "07-MICROONIBUS"}, {8, "08-ONIBUS"}, {9, "09-BONDE"},
    {10, "10-REBOQUE"}, {11, "11-SEMI-REBOQUE"}, {12, "12-CHARRETE"},
    {13, "13-CAMIONETA"}, {14, "14-CAMINHÃO"}, {15, "15-CARROÇA"},
    {16, "16-CARRO DE MÃO"}, {17, "17-CAMINHÃO TRATOR"}, {18, "18-TRATOR DE RODAS"},
    {19, "19-TRATOR DE ESTEIRAS"}, {20, "20-TRATOR MISTO"}, {21, "21-QUADRICICLO"},
    {22, "22-CHASSI/PLATAFORMA"}, {23, "23-CAMINHONETE"}, {24, "24-SIDE-CAR"},
    {25, "25-UTILITÁRIO"}, {26, "26-MOTOR-CASA"}};

// Row 0 has to stay absent here too, for the same reason as in the colours.
constexpr CodigoTexto kCombustiveis[] = {
    {1, "01-ÁLCOOL"}, {2, "02-GASOLINA"}, {3, "03-DIESEL"},
    {4, "04-GASOGÊNIO"}, {5, "05-GÁS METANO"}, {6, "06-ELETRICO/F INTERNA"},
    {7, "07-ELETRICO/F EXTERNA"}, {8, "08-GASOLINA/GNC"}, {9, "09-ÁLCOOL/GNC"},
    {10, "10-DIESEL / GNC"}, {11, "11-VIDE CAMPO OBSERVAÇÃO"}, {12, "12-ÁLCOOL/GNV"},
    {13, "13-GASOLINA/GNV"}, {14, "14-DIESEL/GNV"}, {15, "15-GÁS NATURAL VEICULAR"},
    {16, "16-ÁLCOOL/GASOLINA"}, {17, "17-GASOLINA/ÁLCOOL/GNV"}, {18, "18-GASOLINA/ELÉTRICO"}};

// The masculine form serves restriction, species and fuel; the feminine one serves colour, type
// and the VIN flag.
constexpr std::string_view kNaoDefinido = "NÃO DEFINIDO";
constexpr std::string_view kNaoDefinida = "NÃO DEFINIDA";

// The text of `codigo` in `tabela`; else `original` followed by `falta`.
template <std::size_t N>
std::string TextoDoCodigo(const CodigoTexto (&tabela)[N], int codigo, const std::string& original,
                          std::string_view falta) {
    for (const auto& linha : tabela)
        if (linha.Codigo == codigo) return std::string(linha.Texto);
    // Nothing is put between the two parts: restriction 5 gives "5NÃO DEFINIDO".
    return original + std::string(falta);
}

constexpr std::string_view kVINCodigos[] = {"R", "N"};
constexpr std::string_view kVINDescricoes[] = {"R-REMARCADO", "N-NORMAL"};

}  // namespace

// Each line defines a writer and a reader, and compiles only if both arrays with the pasted name
// are declared above.
BRIO_PAR_CODIGOS(TipoOperacao, TpcnTipoOperacao)
BRIO_PAR_CODIGOS(CondicaoVeiculo, TpcnCondicaoVeiculo)
BRIO_PAR_CODIGOS(TipoArma, TpcnTipoArma)
BRIO_PAR_CODIGOS(TipoViaTransp, TpcnTipoViaTransp)
BRIO_PAR_CODIGOS(TipoIntermedio, TpcnTipoIntermedio)

BRIO_ESCRITOR(VeiculoTipoOperacaoToDescricao, TpcnTipoOperacao,
              kTipoOperacaoDescricoes, kTipoOperacaoValores)
BRIO_ESCRITOR(VeiculoCondicaoToDescricao, TpcnCondicaoVeiculo,
              kCondicaoVeiculoDescricoes, kCondicaoVeiculoValores)
BRIO_ESCRITOR(ArmaTipoToDescricao, TpcnTipoArma, kTipoArmaDescricoes, kTipoArmaValores)

std::string VeiculoRestricaoToDescricao(int restricao) {
    return TextoDoCodigo(kRestricoes, restricao, rtl::IntToStr(restricao), kNaoDefinido);
}

std::string VeiculoCorToDescricao(const std::string& cor) {
    // The number is used for the search and the text as received for the fallback: "4" gives
    // "04-BRANCA", "99" gives "99NÃO DEFINIDA" and "abc" gives "abcNÃO DEFINIDA".
    return TextoDoCodigo(kCores, rtl::StrToIntDef(cor, 0), cor, kNaoDefinida);
}

std::string VeiculoVINToDescricao(const std::string& vin) {
    // The comparison is exact, so "r" or "R " does not count as "R".
    for (std::size_t i = 0; i < std::size(kVINCodigos); ++i)
        if (kVINCodigos[i] == vin) return std::string(kVINDescricoes[i]);
    return std::string(kNaoDefinida);
}

std::string VeiculoTipoToDescricao(int tipo) {
    return TextoDoCodigo(kTiposVeiculo, tipo, rtl::IntToStr(tipo), kNaoDefinida);
}

std::string VeiculoEspecieToDescricao(int especie) {
    return TextoDoCodigo(kEspecies, especie, rtl::IntToStr(especie), kNaoDefinido);
}

std::string VeiculoCombustivelToDescricao(const std::string& combustivel) {
    return TextoDoCodigo(kCombustiveis, rtl::StrToIntDef(combustivel, 0), combustivel,
                         kNaoDefinido);
}

}  // namespace dfe
