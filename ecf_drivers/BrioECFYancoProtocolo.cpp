/*
 * Builds and takes apart the framed messages exchanged with the printer, and turns reply data into
 * texts and amounts. MontaFrame closes a command with the value from Soma, and ComandoDoFrame
 * gives that command back. RespostaCompleta tells when a reply has arrived whole; DadosResposta
 * then cuts out the part that MensagemErro or ValorRegistro can read. No sequence number is kept
 * here: the caller holds it and moves it on with ProximaSequencia.
 */
#include "ecf_drivers/BrioECFYancoProtocolo.h"

#include <cctype>
#include <map>

#include "platform/rtl/Encoding.h"
#include "platform/rtl/Math.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"

namespace ecf::yanco {

// 0 gives 1, 9998 gives 9999, and 9999 or a negative number gives 1. 0 can be a start but is never
// a result.
int ProximaSequencia(int Seq) { return Seq >= 9999 || Seq < 0 ? 1 : Seq + 1; }

// The bytes are read as unsigned: with a signed char, 0xE7 would add -25 instead of 231 and spoil
// the sum of accented text.
uint16_t Soma(const std::string& Bytes) {
    uint32_t s = 0;
    for (unsigned char c : Bytes) s += c;
    return static_cast<uint16_t>(s & 0xFFFF);
}

// The sum covers STX to ETX inclusive, so it is taken before its own bytes are appended. Seq 1
// with command "A" gives 2 + 193 + 65 + 3 = 263, sent as 0x01 0x07.
std::string MontaFrame(int Seq, const std::string& Comando) {
    std::string f = std::string(1, STX) + Numero(Seq, 4) + Comando + ETX;
    const uint16_t s = Soma(f);
    f += static_cast<char>(s >> 8);
    f += static_cast<char>(s & 0xFF);
    return f;
}

// Eleven bytes are seven leading ones, one of data, ETX and two of sum. The size test must come
// first, since it guards the index.
bool RespostaCompleta(const std::string& Resposta) {
    return Resposta.size() >= 11 && Resposta[Resposta.size() - 3] == ETX;
}

// The 10 is seven leading bytes plus three trailing ones: a 12-byte reply yields two characters.
// Without the size test the unsigned subtraction would wrap round.
std::string DadosResposta(const std::string& Resposta) {
    if (Resposta.size() < 10) return {};
    return Resposta.substr(7, Resposta.size() - 10);
}

// An empty result can also mean a well-formed frame of exactly 8 bytes, which carries no command.
std::string ComandoDoFrame(const std::string& Frame) {
    if (Frame.size() < 8 || Frame[0] != STX || Frame[Frame.size() - 3] != ETX) return {};
    for (size_t i = 1; i <= 4; ++i)
        if (!std::isdigit(static_cast<unsigned char>(Frame[i]))) return {};
    return Frame.substr(5, Frame.size() - 8);
}

// An unknown code still gives a text, so an empty result means "00" and nothing else.
std::string MensagemErro(const std::string& Codigo) {
    static const std::map<std::string, std::string> textos = {
        {"10", "Fim de Papel"},
        {"31", "Função não permitida após totalização"},
        {"32", "Função não permitida sem totalização"},
        {"34", "Situação tributária inválida"},
        {"35", "Campo numérico inválido"},
        {"36", "Números não permitidos neste campo"},
        {"37", "Mensagem inválida"},
        {"38", "Tamanho Máximo do Valor Inválido"},
        {"39", "Campo deve conter, no mínimo, um caractere"},
        {"40", "Função inexistente"},
        {"41", "Função não permitida sem inicio de operação Fiscal"},
        {"42", "Função não permitida sem início de operação Não Fiscal"},
        {"43", "Função não permitida durante operação Fiscal ou Não Fiscal"},
        {"44", "Função não permitida sem início do Dia"},
        {"45", "Função não permitida sem status de intervenção ou durante operação Fiscal ou Não-Fiscal"},
        {"46", "Função não permitida com status de intervenção"},
        {"47", "Função não permitida após o Início do Dia"},
        {"48", "Não são permitidos mais comentários"},
        {"49", "Não é permitido o Inicio do Dia após Redução Z"},
        {"50", "Necessita Redução Z"},
        {"51", "Hora / Data inválida"},
        {"52", "Data menor que a da Memória Fiscal"},
        {"53", "Última função não permite a execução deste comando"},
        {"54", "Cupom aberto mas não finalizado"},
        {"55", "Função não permitida sem abertura de Relatório X ou Z"},
        {"56", "É permitido apenas quatro validações"},
        {"57", "Tempo esgotado para este comando"},
        {"62", "Memória Fiscal Esgotada"},
        {"63", "Memória fiscal não disponível ou erro de leitura/gravação"},
        {"64", "Equipamento necessita Intervenção Técnica"},
        {"65", "Palavra de uso exclusivo do firmware fiscal"},
        {"67", "Leitura da Memória Fiscal chegou ao fim"},
        {"68", "Memória Fiscal não está esgotada"},
        {"69", "Impressora de cheque não está pronta"},
        {"70", "Impossível cancelar item"},
        {"71", "Excedido limite de cupons não fiscais vinculados"},
        {"EE", "Retorno da Impressora inválido."},
    };
    if (Codigo == "00") return {};
    const auto it = textos.find(Codigo);
    return it != textos.end() ? it->second : "Erro Código (" + Codigo + ")";
}

// "12345" gives 123.45; blanks around the number are trimmed before it is parsed.
double ValorRegistro(const std::string& Dados) {
    return rtl::RoundTo(rtl::StrToFloatDef(rtl::Trim(Dados), 0) / 100.0, -2);
}

}  // namespace ecf::yanco
