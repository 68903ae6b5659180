/*
 * Builds and checks the frames of the Schalter protocol and turns its error codes and number
 * fields into text and values. PreparaComando is the one place where a frame is laid out:
 * ComandoDoFrame checks a received frame by building it again and comparing, so a change of layout
 * there changes both directions. The functions keep no state between calls, apart from the
 * constant table of texts in MensagemErro.
 */
#include "ecf_drivers/BrioECFSchalterProtocolo.h"

#include <map>

#include "ecf_drivers/BrioECFCampos.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/Math.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"

namespace ecf::schalter {

// The sum stays between 0 and 256 and the result is what is missing to 256. For ESC "f" "A" it is
// 27 + 102 + 65 = 194, so the check byte is 62.
uint8_t CheckByte(const std::string& Bytes) {
    int soma = 0;
    for (unsigned char c : Bytes) {
        soma += c;
        while (soma > 256) soma -= 256;
    }
    // Sums of 0 and of 256 both give 0: the first yields 256, which wraps to 0 in the cast to one
    // byte.
    return static_cast<uint8_t>(soma == 256 ? 0 : 256 - soma);
}

std::string PreparaComando(const std::string& Comando) {
    // The free-text line must be told apart before the "f" is added, as it has neither the "f" nor
    // a check byte.
    if (!Comando.empty() && Comando[0] == 'n') return std::string(1, ESC) + Comando + '\r';
    std::string f = std::string{ESC, 'f'} + Comando;
    f += static_cast<char>(CheckByte(f));
    return f;
}

std::string ComandoDoFrame(const std::string& Frame) {
    // Three bytes are the least a frame can have: ESC, "f" and the check byte. The test also keeps
    // the length computed below from wrapping around.
    if (Frame.size() < 3 || Frame[0] != ESC || Frame[1] != 'f') return {};
    const std::string cmd = Frame.substr(2, Frame.size() - 3);
    // A command starting with "n" does not pass here, because PreparaComando builds the unchecked
    // line for it and the comparison fails.
    return PreparaComando(cmd) == Frame ? cmd : std::string();
}

std::string MensagemErro(int Codigo, const std::string& Modelo) {
    static const std::map<int, std::string> textos = {
        {2, "Impressora não responde."},
        {65, "Comando não permitido com a Impressora EM VENDA."},
        {68, "Cabeçalho de Venda já impresso"},
        {69, "Cabeçalho de Venda ainda não foi impresso"},
        {70, "Valor da venda do Item é inválido"},
        {73, "Valor Total de Pagamentos‚ inferior ao Total da Venda  Erro:("},
        {118, "Valor Total de Pagamentos‚ inferior ao Total da Venda  Erro:("},
        {79, "Checksum errado. Comando inválido"},
        {80, "A palavra \"TOTAL\" não pode ser enviada para a Impressora"},
        {81, "Papel próximo do fim."},
        {86, "Nao houve nenhum pagamento. Impossível fechar o cupom."},
        {87, "Cupom já totalizado"},
        {88, "Não é possível cancelar VENDA, pois ainda não foi iniciada."},
        {89, "Comando incompleto"},
        {90, "Cupom ainda está aberto. Termine a venda primeiro, ou cancele-a."},
        {91, "Impossivel cancelar. Ultimo documento não é um Cupom Fiscal."},
        {92, "Aliquota nao programada  Erro:("},
        {94, "Aliquota nao programada  Erro:("},
        {112, "Aliquota nao programada  Erro:("},
        {99, "Impressora em Intervenção Técnica"},
        {100, "Impressora em periodo de Venda. É necessário a impressão de uma REDUÇAO Z"},
        {101, "Comando permitido somente sob Intervenção Técnica"},
        {102, "Desconto Inválido, Item já possui desconto"},
        {103, "Número de linhas comerciais excedido (8)"},
        {107, "Comando inexistente"},
        {108, "Não houve fechamento do dia Efetue uma Redução Z"},
        {110, "Data/Hora Inválida ("},
        {133, "Data/Hora Inválida ("},
        {111, "Somente é permitida a alteração da hora para mais ou menos uma hora, uma vez por dia e após a "
              "Redução Z. (Horario de verão) Erro: ("},
        {113, "Fechamento do dia anterior não foi realizado. Efetue uma REDUÇÃO Z para imprimir as Vendas de HOJE."},
        {114, "Dia já foi fechado (REDUÇÃO Z). Impossível vender hoje Impressora bloqueada até amanha"},
        {115, "Dia já foi fechado REDUÇÃO Z já foi efetuada"},
        {126, "Comando fora da sequencia"},
        {132, "Houve uma queda de energia"},
        {136, "Parâmetros de Venda de Produtos errados ("},
        {141, "Parâmetros de Venda de Produtos errados ("},
        {137, "Valor da Venda muito alto"},
        {144, "Cupom Vinculado Pendente. Utilize a rotina CorrigeEstadoErro"},
        {146, "Não há Cupom Vinculado pendente"},
        {149, "Nenhuma forma de pagamento foi programada"},
    };
    if (Codigo == 0 || Codigo == 27) return {};
    const std::string cod = std::to_string(Codigo);
    if (Codigo == 138 || Codigo == 148)
        return "Relógio fora de operação (" + cod + "). Será necessária uma Intervenção Técnica.";
    // Codes 116 and 147 borrow the text of 111 but still show their own number.
    const auto it = textos.find(Codigo == 116 || Codigo == 147 ? 111 : Codigo);
    if (it == textos.end()) return "Erro na impressora " + Modelo + " (" + cod + ")";
    const std::string& t = it->second;
    // An open bracket at the end of a text is the sign to append the code: 110 gives "Data/Hora
    // Inválida (110)".
    if (!t.empty() && t.back() == '(') return t + cod + ")";
    return t;
}

double Numero(const std::string& Campo) {
    std::string t;
    // Dots are thousands marks here: "1.234,56" gives 1234.56, and "12.50" would give 1250. Use
    // Decimal for a field whose dot is the decimal mark.
    for (char c : rtl::Trim(Campo))
        if (c != '.') t += c == ',' ? rtl::FormatSettings().DecimalSeparator : c;
    return rtl::RoundTo(campos::Decimal(t, 0), -2);
}

double Decimal(const std::string& Campo) {
    std::string t = rtl::Trim(Campo);
    // Dot and comma both become the decimal separator, so "12.5" and "12,5" give 12.5. A field
    // with thousands marks belongs to Numero.
    for (char& c : t)
        if (c == ',' || c == '.') c = rtl::FormatSettings().DecimalSeparator;
    return campos::Decimal(t, 0);
}

}  // namespace ecf::schalter
