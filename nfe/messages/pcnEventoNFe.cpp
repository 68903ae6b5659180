#include "nfe/messages/pcnEventoNFe.h"

#include "platform/rtl/StrUtils.h"

namespace nfe {

namespace {

const char* const kCondicaoDeUso =
    "A Carta de Correcao e disciplinada pelo paragrafo 1o-A do art. 7o do Convenio S/N, de 15 de dezembro de "
    "1970 e pode ser utilizada para regularizacao de erro ocorrido na emissao de documento fiscal, desde que o "
    "erro nao esteja relacionado com: I - as variaveis que determinam o valor do imposto tais como: base de "
    "calculo, aliquota, diferenca de preco, quantidade, valor da operacao ou da prestacao; II - a correcao de "
    "dados cadastrais que implique mudanca do remetente ou do destinatario; III - a data de emissao ou de saida.";

}  // namespace

void TDetEvento::SetxCondUso(const std::string& valor) { FxCondUso = valor.empty() ? kCondicaoDeUso : valor; }

int TInfEvento::cOrgao() const {
    int r = FcOrgao;
    if (r == 0) r = rtl::StrToIntDef(rtl::Copy(chNFe, 1, 2), 0);
    if (r == 0) throw EventoException("Campo cOrgao não informado");
    return r;
}

std::string TInfEvento::TipoEvento() const {
    const std::string r = dfe::TpEventoToStr(tpEvento);
    if (r.empty()) throw EventoException("Tipo do Evento não Implementado!");
    return r;
}

}  // namespace nfe
