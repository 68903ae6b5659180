/*
 * Holds the byte-level rules of the protocol as pure functions, with no port and no state, so they
 * can be exercised without a printer. EmpacotaComando frames outgoing commands, and AnalisaLeitura
 * reuses it to check incoming answers. Once an answer is complete, Dados takes out its data, and
 * the remaining functions turn the status letters into messages or a driver state.
 */
#include "ecf_drivers/BrioECFICashProtocolo.h"

namespace ecf::icash {

// Wraps a command as STX, text, ETX and a two-byte sum, high byte first. For "10" the sum is 2 +
// 49 + 48 + 3 = 102, so the last bytes are 0 and 102. An empty command gives an empty string, not
// an empty frame.
std::string EmpacotaComando(const std::string& Comando) {
    if (Comando.empty()) return {};
    std::string f = std::string(1, STX) + Comando + ETX;
    unsigned soma = 0;
    // The sum includes STX and ETX. The cast matters for accented letters, which would count as
    // negative where char is signed.
    for (char c : f) soma += static_cast<unsigned char>(c);
    f += static_cast<char>((soma / 256) % 256);
    f += static_cast<char>(soma % 256);
    return f;
}

// Each NUL becomes one blank, so the length and the column alignment of the text stay the same.
std::string TrocaNulos(std::string Texto) {
    for (char& c : Texto)
        if (c == '\0') c = ' ';
    return Texto;
}

// Builds an answer the way AnalisaLeitura expects it: status pair, then a frame whose data follows
// "00". With data "A" it has 9 bytes, passes the checksum, and Dados gives back "A".
std::string MontaResposta(char ST1, char ST2, const std::string& Dados) {
    return std::string(1, ST1) + ST2 + EmpacotaComando("00" + Dados);
}

// The text form has no checksum; a form feed and a second status pair close it. It also adds eight
// bytes around the text, which is why Dados can serve both forms.
std::string MontaLeitura(char ST1, char ST2, const std::string& Texto) {
    return std::string(1, ST1) + ST2 + STX + "00" + Texto + FF + ST1 + ST2;
}

TLeitura AnalisaLeitura(const std::string& R, bool Texto) {
    const size_t L = R.size();
    // A bare status pair is a full answer in either mode, so this test comes before the layouts.
    if (L == 2) return TLeitura::Completa;
    // The form feed counts only when exactly two bytes follow it, so page breaks inside the text
    // do not end the reading unless the data stops there.
    if (Texto) return L > 3 && R[L - 3] == FF ? TLeitura::Completa : TLeitura::Incompleta;
    if (L > 8 && R[L - 3] == ETX) {
        const std::string frame = R.substr(2);
        // Frames the text between STX and ETX again and compares the whole result, which checks
        // the STX and both sum bytes in one step.
        return EmpacotaComando(R.substr(3, L - 6)) == frame ? TLeitura::Confirma : TLeitura::Rejeita;
    }
    return TLeitura::Incompleta;
}

// Skips five leading bytes (status pair, STX and "00") and drops the last three, whichever form
// they take. Shorter answers give an empty string.
std::string Dados(const std::string& R) { return R.size() > 8 ? R.substr(5, R.size() - 8) : std::string(); }

// Used to add context to an error text; it does not decide whether a command failed.
std::string MensagemST1(char ST1, const std::string& Modelo) {
    switch (ST1) {
        case '0': return "Em período de vendas";
        case '1': return "Cupom Fiscal Aberto (Cabeçalho Impresso)";
        case '2': return "Cupom Fiscal em Posição de Efetuar Venda";
        case '3': return "Cupom Fiscal Totalizando Venda";
        case '4': return "Cupom Fiscal Finalizando a Totalização (Formas de Pagamento)";
        case '5': return "Cupom Fiscal com Totalização Finalizada";
        case '6': return "Cupom Não Fiscal Aberto";
        case '7': return "Cupom Não Fiscal em Posição de Efetuar Venda";
        case '8': return "Cupom Não Fiscal Totalizando Venda";
        case '9': return "Cupom Não Fiscal Finalizando a Totalização";
        case 'A': return "Cupom Não Fiscal com Totalização Finalizada";
        case 'B': return "Emitindo Relatório Gerencial";
        case 'C': return "Em Intervenção Técnica";
        case 'D': return "Dia já Encerrado";
        case 'E': return "Obrigatório Fechar Dia";
        case 'F': return "Comprovante de Crédito/Débito Aberto";
        case 'G': return "Comprovante de Estorno Crédito/Débito Aberto";
        case 'H': return "Fora de Período de Vendas";
        case '\0': return {};
        default: return "Status retornado pelo ECF " + Modelo + ": " + std::to_string(static_cast<unsigned char>(ST1));
    }
}

// The empty result for a blank is the success signal that EnviaComando_ECF tests. Unknown codes
// must therefore keep giving some text, or new errors would pass as success.
std::string MensagemST2(char ST2, const std::string& Modelo) {
    switch (ST2) {
        case ' ': return {};
        case '#': return "Tamanho do Comando Inválido";
        case '$': return "Comando Inválido";
        case '%': return "O Comando deve ser executado após zerar toda a memória";
        case '&': return "Não é após Redução Z";
        case '\'': return "Erro de Cupom Aberto";
        case '(': return "Dados Numéricos Inválidos";
        case ')': return "Data e Hora Inválida";
        case '*': return "Comando já executado ou proibido";
        case '+': return "Erro de Texto Inválido";
        case ',': return "Erro de Sequencia de Operação";
        case '-': return "Erro de Parametro Inválido";
        case '/': return "Necessário Programação Prévia";
        case '@': return "Jumper de Intervenção na Posição Errada";
        case 'C': return "Redução Z do Dia já Realizada";
        case 'D': return "Efetuar Redução Z";
        case 'O': return "Erro não Definido!";
        default: return "Erro retornado pelo ECF " + Modelo + ": " + std::to_string(static_cast<unsigned char>(ST2));
    }
}

TBrioECFEstado EstadoDoST1(char ST1) {
    switch (ST1) {
        // Both letters count as free, inside or outside the sales period, so CancelaCupom treats
        // them alike.
        case '0': case 'H': return estLivre;
        case '1': case '2': return estVenda;
        case '3': case '4': case '5': return estPagamento;
        case '6': case '7': case '8': case '9': case 'A': return estNaoFiscal;
        case 'B': case 'F': return estRelatorio;
        case 'D': return estBloqueada;
        case 'E': return estRequerZ;
        default: return estDesconhecido;
    }
}

}  // namespace ecf::icash
