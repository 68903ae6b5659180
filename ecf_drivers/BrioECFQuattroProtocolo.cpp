/*
 * Interprets the reply frames of the printer and does no input or output itself. A caller first
 * uses RespostaCompleta to see whether the closing brace has arrived. ClassificaResposta then
 * sorts the frame by its prefix and takes refusal texts from MensagemRecusa, while ValorRegistro
 * cuts the value out of a register reply. The functions keep no state, so the previous sequence
 * has to be passed in. A table of default cheque layouts closes the code.
 */
#include "ecf_drivers/BrioECFQuattroProtocolo.h"

#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"

namespace ecf::quattro {

// A ready-made refusal frame that can stand for silence from the printer. It takes the ordinary
// path: the three characters before the brace are " 98", which trim to 98, and MensagemRecusa(98)
// gives the text saying that the printer does not respond.
const char* const RespostaVazia = ".-0001ERRO:         98}";

// The size is tested first because back() on an empty string is undefined. The minimum of three
// also rejects a lone brace, which has no room for the two-character prefix.
bool RespostaCompleta(const std::string& R) { return R.size() >= 3 && R.back() == '}'; }

// Maps a refusal code to the message shown to the user. The numbering has gaps, such as 21, 22, 24
// and 30, and those codes give an empty string. ClassificaResposta relies on that empty result to
// fall back to the printer's own text, so a new default text here would hide it.
std::string MensagemRecusa(int Codigo) {
    switch (Codigo) {
        case 2: return "O parâmetro de código enviado no comando não pode ser zero.";
        case 3: return "O parâmetro de valor enviado no comando possui caracteres não numéricos.";
        case 4: return "O parâmetro de quantidade enviado no comando não pode ser zero.";
        case 5: return "O primeiro dígito do parâmetro deve ser obrigatoriamente zero.";
        case 6: return "O valor informado no comando não pode ser zero.";
        case 7: return "Foi detectado um byte não alfanumérico.";
        case 8: return "O parâmetro informado só possui espaços ou zeros";
        case 9: return "O código de tributação não é válido.";
        case 10: return "O código de tributação não foi programado.";
        case 11: return "No há documento para autenticar.";
        case 12: return "O comando não foi terminado corretamente";
        case 13: return "O preço total do item não pode ser zero.";
        case 14: return "O cabeçalho não foi programado";
        case 15: return "O relógio não foi programado.";
        case 16: return "O número do caixa não foi programado.";
        case 17: return "O cupom está aberto.";
        case 18: return "O desconto não pode ser maior ou igual ao total.";
        case 19: return "A operação comandada não é permitida.";
        case 20: return "Código do par Contador/Totalizador é inválido.";
        case 23: return "Código de indicador inválido";
        case 25: return "Número de linhas maior que 10.";
        case 26: return "Parâmetro diferente de “S”ou “N”.";
        case 27: return "A porcentagem não confere.";
        case 28: return "O cupom não está aberto.";
        case 29: return "Não está em intervenção técnica.";
        case 31: return "Taxa não pode ser zero ou espaços.";
        case 32: return "O comando deve ser terminado com 4 zeros.";
        case 33: return "A Tabela está completa.";
        case 34: return "Primeiro caracter diferente de “T” ou “S”";
        case 35: return "Código de tributação inválido.";
        case 36: return "O valor não é válido.";
        case 37: return "A legenda não é válida.";
        case 38: return "O número da redução não é válido.";
        case 39: return "Registro não encontrado.";
        case 40: return "Não pode autenticar.";
        case 42: return "Comando não pode ser realizado neste modo de operação.";
        case 43: return "É preciso tirar leitura X.";
        case 44: return "É preciso executar redução Z.";
        case 45: return "Não é possível executar duas reduções no mesmo dia.";
        case 49: return "Comando permitido somente antes da primeira venda.";
        case 50: return "Não é permitido entrar no horário de verão das 23 às 24h.";
        case 51: return "Não é permitido sair do horário de verão das 24h à 1h.";
        case 52: return "Venda Bruta diária excederia 12 dígitos após o comando ou o valor total do item tem mais de 11 dígitos.";
        case 53: return "Número de caracteres ímpar.";
        case 54: return "Caracteres inválidos.";
        case 55: return "Modalidade de pagamento não ativa.";
        case 56: return "Acréscimo maior que o total.";
        case 57: return "Contador/Totalizador não fiscal desativado ou Tentativa de acumular em totalizadores não fiscais positivos e negativos no mesmo comprovante não fiscal.";
        case 58: return "Número de modalidades de pagamento maior que 10.";
        case 59: return "Cupom já foi totalizado. Falta fechar.";
        case 60: return "Não pode executar cancelamento.";
        case 61: return "O dia já foi encerrado.";
        case 62: return "O cupom está sendo totalizado.";
        case 63: return "A data é inválida.";
        case 64: return "Cupom com acumulador negativo não pode ser totalizado.";
        case 65: return "Comando válido apenas em cupom não fiscal.";
        case 66: return "Comando válido apenas em cupom fiscal.";
        case 67: return "Só é permitido um lançamento (ESC.07) em um comprovante não-fiscal";
        case 68: return "Impressora sem papel.";
        case 69: return "Ocorreu falta de energia durante execução de comando.";
        case 70: return "A palavra TOTAL não é permitida.";
        case 71: return "Acerto de relógio no modo venda só pode ser feita com data igual.";
        case 72: return "Acerto de relógio em venda só até 5 minutos.";
        case 73: return "Acerto de relógio em venda só uma vez após a redução.";
        case 75: return "Já se encontra no horário de verão";
        case 76: return "Já saiu do horário de verão";
        case 77: return "Comando não-definido";
        case 78: return "COO informado não consta na tabela";
        // This code has a second effect: ClassificaResposta compares the number with 68 to set
        // FimDePapel, so the two places must stay in step.
        case 79: return "Mais de 2 minutos dentro do Comprovante Vinculado";
        case 80: return "<esc>.08 não é aceito neste modo";
        case 81: return "Mais de 10 minutos dentro do relatório gerencial";
        case 83: return "Item a cancelar não existe";
        case 84: return "Item já foi cancelado";
        case 85: return "Comando com tamanho errado";
        case 86: return "Tabela de Vinculados vazia";
        case 87: return "Cancelamento de item em cupom com acréscimo / Apenas um acréscimo por cupom / Apenas um desconto no subtotal por cupom / Nenhum item após acréscimo ou desconto no subtotal.";
        case 88: return "Comando não aceito em cupom vinculado";
        case 89: return "Comando não aceito em relatório gerencial";
        case 90: return "Não há Segunda via para imprimir";
        case 91: return "Tipo de modalidade de pagamento não existe/ Tipo de parâmetro do comando não existe.";
        case 92: return "Valor do cheque não pode ser nulo ou valor não cabe no extenso.";
        case 93: return "Layout do cheque é inválido ou mecanismo de impressão do cheque não está disponível.";
        case 94: return "Não pode sair do horário de verão : existe uma redução com menos de uma hora de diferença.";
        case 95: return "Segunda via do comprovante não fiscal vinculado já foi impressa.";
        case 96: return "Erro na gravação de modelo com cheque";
        case 97: return "Desconto em ISS desabilitado / Desconto maior que o valor tributado.";
        // The code carried by RespostaVazia; without this case, silence would be reported with the
        // raw text of that frame.
        case 98: return "Impressora não está respondendo.";
        default: return {};
    }
}

// Sorts a reply from the most specific prefix to the least: ".-P00" in a 7-character frame, ".-P",
// ".-" and then ".+". The order matters, since every ".-P" frame also begins with ".-" and would
// otherwise be parsed as a numbered refusal. A reply with none of these prefixes, an empty one
// included, returns the result as constructed.
TQuattroClassificacao ClassificaResposta(const std::string& R, const std::string& SeqAnterior) {
    TQuattroClassificacao c;
    // The exact size guarantees that R[5] exists. In ".-P002}" that character is '2', so the
    // message says that the command was not sent. A longer frame with the same beginning goes to
    // the next branch.
    if (R.rfind(".-P00", 0) == 0 && R.size() == 7) {
        // Set before the switch, so a character with no message of its own still asks for a check,
        // with Erro left untouched.
        c.Verifique = true;
        switch (R[5]) {
            case '2': c.Erro = "Comando não foi enviado a Impressora."; break;
            case '3': c.Erro = "Impressora fora de linha ou sem papel."; break;
            case '4':
            case '6': c.Erro = "Não foi recebida a resposta da Impressora."; break;
            default: break;
        }
    } else if (R.rfind(".-P", 0) == 0) {
        if (Car(R, 6) == '1') {
            c.Erro = "Impressora fora de linha\r\n";
            c.Verifique = true;
        } else if (Car(R, 6) == '5') {
            // The same '5' has two meanings, told apart by the sequence inside the frame. If it
            // equals SeqAnterior, the paper has ended and this is an error. If it differs, paper
            // is only running low and no error text is set, so the caller must pass the right
            // previous sequence.
            if (Trecho(R, 9, 12) == SeqAnterior) {
                c.Erro = "FIM DE PAPEL";
                c.FimDePapel = true;
            } else {
                c.PoucoPapel = true;
            }
        }
    } else if (R.rfind(".-", 0) == 0) {
        // The code sits in the three characters before the closing brace: ".-0001ERRO: 21}" yields
        // " 21", and Trim leaves "21". The size test keeps the subtraction from wrapping around on
        // frames shorter than four characters.
        const std::string campo = R.size() >= 4 ? R.substr(R.size() - 4, 3) : R;
        const int codigo = rtl::StrToInt(rtl::Trim(campo));
        c.Erro = MensagemRecusa(codigo);
        // For a code without a message, keeps what lies between the first six characters and the
        // brace: ".-0001ERRO: 21}" gives "ERRO: 21". With seven characters or fewer there is no
        // such text, and size() - 7 could wrap around.
        if (c.Erro.empty()) c.Erro = R.size() > 7 ? R.substr(6, R.size() - 7) : std::string();
        // A refusal must never pass for a success, however short its text.
        if (rtl::Trim(c.Erro).empty()) c.Erro = R;
        // Lets a numbered refusal raise the same flag as the '5' report above, so callers need to
        // test only one field for the end of paper.
        c.FimDePapel = codigo == 68;
    } else if (R.rfind(".+", 0) == 0) {
        // The only branch that sets Positiva. A low paper warning sets neither this nor Erro, so
        // an empty Erro alone does not prove that the command was accepted.
        c.Positiva = true;
        // Takes the four characters right after ".+", the same width as the sequence compared in
        // the '5' case.
        c.Sequencia = Trecho(R, 3, 6);
    }
    return c;
}

// Returns the value of a register reply without its prefix and closing brace. For Numero "17", the
// reply ".+17000123}" gives "000123", leading zeros kept. The start position is fixed, so Numero
// must have exactly two characters.
std::string ValorRegistro(const std::string& R, const std::string& Numero) {
    // Rejects refusals and replies to another register. The caller gets the same empty string as
    // for a reply without a value, so it cannot tell the two apart.
    if (R.rfind(".+" + Numero, 0) != 0) return {};
    // The value begins at character 5, after a 2-digit number; a reply cut before it has none.
    std::string v = Trecho(R, 5, R.size());
    // Removes the brace only when it is there, so a value that arrived without its terminator
    // keeps its last digit. The empty test must come first because back() needs at least one
    // character.
    if (!v.empty() && v.back() == '}') v.pop_back();
    return v;
}

// Each entry has 17 digits, three for the bank and 14 for the layout: "00108080607071005" is bank
// 001 with "08080607071005". They are strings because the leading zeros count. Entries run in
// ascending order of bank code, and a new one must keep the same width.
const char* const ModelosChequePadrao[] = {
    "00108080607071005",
    "00308080707061005",
    "00408080707071005",
    "00808080607061005",
    "02108080706071005",
    "02208080607071005",
    "02408080607071005",
    "02708080707061005",
    "02908120607081005",
    "03108080706071005",
    "03208070607081005",
    "03308080608071005",
    "03408070607071005",
    "03608070707061005",
    "03708080706071005",
    "03808110707061005",
    "04108070708071005",
    "04808080606061005",
    "07008080707071005",
    "10408080708091005",
    "15110070607071005",
    "15308080608061005",
    "18408080707071005",
    "20108090706061005",
    "21408080808081005",
    "23008080805091005",
    "23108080706081005",
    "23308080707061005",
    "23709090706071005",
    "24408080607071005",
    "25808100607061005",
    "26708080808061005",
    "29108060706071005",
    "29408080607071005",
    "30808080607071005",
    "32008080707081005",
    "34108100808081005",
    "34708090607081005",
    "35108080606081005",
    "35308080606061005",
    "35608110506061005",
    "35609100605071005",
    "36608090607061005",
    "36908090607061005",
    "37008070707061005",
    "37208080706081005",
    "37608100808081005",
    "38908100807081005",
    "39208070807071005",
    "39408060707091005",
    "39908080707071005",
    "40909090706061005",
    "42008070706071005",
    "42208080707071005",
    "42408100706071005",
    "47208060707081005",
    "47908100607061005",
    "48708080607071005",
    "48908070707071005",
    "49908070707071005",
    "61108080707061005",
    "74514070706071005",
    "90005050505050505",
};
// Computed from the array itself, so adding or removing an entry needs no change here. It has to
// stay after the definition, where the compiler knows the full size of the array.
const int NumModelosChequePadrao = static_cast<int>(sizeof(ModelosChequePadrao) / sizeof(ModelosChequePadrao[0]));

}  // namespace ecf::quattro
