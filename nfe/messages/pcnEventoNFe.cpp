/*
 * Supplies the derived values of an event: its code, its two descriptions, its authority and the
 * standard conditions of use. The descriptions come from one table indexed by the numeric value of
 * tpEvento, so table and enumeration have to stay in step. Getters that cannot give a usable value
 * throw EventoException, which reaches the caller of TEventoNFe::GerarXML.
 */
#include "nfe/messages/pcnEventoNFe.h"

#include <iterator>

#include "platform/rtl/StrUtils.h"

namespace nfe {

namespace {

const char* const kCondicaoDeUso =
    "A Carta de Correcao e disciplinada pelo paragrafo 1o-A do art. 7o do Convenio S/N, de 15 de dezembro de "
    "1970 e pode ser utilizada para regularizacao de erro ocorrido na emissao de documento fiscal, desde que o "
    "erro nao esteja relacionado com: I - as variaveis que determinam o valor do imposto tais como: base de "
    "calculo, aliquota, diferenca de preco, quantidade, valor da operacao ou da prestacao; II - a correcao de "
    "dados cadastrais que implique mudanca do remetente ou do destinatario; III - a data de emissao ou de saida.";

// One row for each kind of event. impressa is filled in every row, while desc may be null.
struct Descricao {
    const char* desc;      // written as descEvento; null: none
    const char* impressa;  // the printed name
};
// In the order of TpcnTpEvento.
constexpr Descricao kDescricoes[] = {
    {"Carta de Correcao", "CARTA DE CORREÇÃO ELETRÔNICA"},
    {"Cancelamento", "CANCELAMENTO DE NF-e"},
    {"Confirmacao da Operacao", "CONFIRMAÇÃO DA OPERAÇÃO"},
    {"Ciencia da Operacao", "CIÊNCIA DA OPERAÇÃO"},
    {"Desconhecimento da Operacao", "DESCONHECIMENTO DA OPERAÇÃO"},
    {"Operacao nao Realizada", "OPERAÇÃO NÃO REALIZADA"},
    {"Encerramento", "ENCERRAMENTO"},
    {"EPEC", "EPEC"},
    {"Inclusao Condutor", "INCLUSAO CONDUTOR"},
    {"Registro Multimodal", "REGISTRO MULTIMODAL"},
    {"Registro de Passagem", "REGISTRO DE PASSAGEM"},
    {"Registro de Passagem BRId", "REGISTRO DE PASSAGEM BRId"},
    {"EPEC", "EPEC"},
    {"CT-e Autorizado para NF-e", "CT-e Autorizado para NF-e"},
    {"Registro de Passagem para NF-e Cancelado", "Registro de Passagem para NF-e Cancelado"},
    {"Registro de Passagem para NF-e RFID", "Registro de Passagem para NF-e RFID"},
    {"CT-e Cancelado", "CT-e Cancelado"},
    {"MDF-e Cancelado", "MDF-e Cancelado"},
    {"Vistoria SUFRAMA", "Vistoria SUFRAMA"},
    {"Pedido de Prorrogacao", "Pedido de Prorrogacao"},
    {"Pedido de Prorrogacao", "Pedido de Prorrogacao"},
    {"Cancelamento de Pedido de Prorrogacao", "Cancelamento de Pedido de Prorrogacao"},
    {"Cancelamento de Pedido de Prorrogacao", "Cancelamento de Pedido de Prorrogacao"},
    {"Evento Fisco", "Evento Fisco"},
    {"Evento Fisco", "Evento Fisco"},
    {"Evento Fisco", "Evento Fisco"},
    {"Evento Fisco", "Evento Fisco"},
    {"Registro de Passagem NF-e", "REGISTRO DE PASSAGEM NF-e"},
    {"Confirmacao de Internalizacao da Mercadoria na SUFRAMA",
     "Confirmacao de Internalizacao da Mercadoria na SUFRAMA"},
    {"CT-e Autorizado", "CT-e Autorizado"},
    {"MDF-e Autorizado", "MDF-e Autorizado"},
    {nullptr, "Não Definido"},
    {nullptr, "Não Definido"},
};
// Stops the build when a kind is inserted before teGTV without its row. It compares just the
// count, so two swapped rows would pass and give events the wrong description.
static_assert(std::size(kDescricoes) == dfe::teGTV + 1);

}  // namespace

std::string TInfEvento::DescEvento() const {
    const auto i = static_cast<std::size_t>(tpEvento);
    // A negative value turns into a huge index through the cast and fails the range test too. The
    // null test has to come before the return, as a std::string cannot be built from a null
    // pointer.
    if (i >= std::size(kDescricoes) || !kDescricoes[i].desc)
        throw EventoException("Descrição do Evento não Implementado!");
    return kDescricoes[i].desc;
}

std::string TInfEvento::DescricaoTipoEvento(dfe::TpcnTpEvento TipoEvento) {
    const auto i = static_cast<std::size_t>(TipoEvento);
    // No null test is needed, since each row has a printed name.
    return i < std::size(kDescricoes) ? kDescricoes[i].impressa : "Não Definido";
}

// FxCondUso starts empty and the standard text gets in through this call, so a new correction
// letter needs SetxCondUso, with an empty string for the standard text, before GerarXML.
void TDetEvento::SetxCondUso(const std::string& valor) { FxCondUso = valor.empty() ? kCondicaoDeUso : valor; }

int TInfEvento::cOrgao() const {
    int r = FcOrgao;
    // Copy counts from 1, so this takes the first two characters of the key, its state code:
    // "35..." gives 35. An empty or non-numeric start falls back to 0 and leads to the exception.
    if (r == 0) r = rtl::StrToIntDef(rtl::Copy(chNFe, 1, 2), 0);
    if (r == 0) throw EventoException("Campo cOrgao não informado");
    return r;
}

std::string TInfEvento::TipoEvento() const {
    const std::string r = dfe::TpEventoToStr(tpEvento);
    // The code is part of the event id, so a kind without one is stopped before an id is formed.
    if (r.empty()) throw EventoException("Tipo do Evento não Implementado!");
    return r;
}

}  // namespace nfe
