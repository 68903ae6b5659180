/*
 * Converts between the program's values and the bytes of the printer: command frames, status and
 * state characters, numeric and text fields, money registers and report pages. The helpers build
 * on each other: text is converted to the printer's character set before it is measured, and
 * report pages are assembled from such fixed-width lines. No state is kept between calls, so they
 * need no order; the money parser does depend on the program's decimal separator.
 */
#include "ecf_drivers/BrioECFUranoProtocolo.h"

#include <algorithm>

#include "ecf/BrioECF.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/Math.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"

namespace ecf::urano {

// The braces build a two-character string from the list. Nothing is appended after the command, so
// an ending such as Fim must already be part of Comando.
std::string MontaFrame(const std::string& Comando) { return std::string{ESC, 'f'} + Comando; }

// The size test comes first so that both index reads are valid. A frame of just the two prefix
// bytes also gives an empty text, so empty does not prove a bad prefix.
std::string ComandoDoFrame(const std::string& Frame) {
    if (Frame.size() < 2 || Frame[0] != ESC || Frame[1] != 'f') return {};
    return Frame.substr(2);
}

// The first test needs the whole text to match, while rfind from position 0 accepts whatever
// follows "27". Comando must come without its ESC "f" prefix.
bool SemStatus(const std::string& Comando) { return Comando == "23XXXXX" || Comando.rfind("27", 0) == 0; }

std::string MensagemStatus(char Status) {
    switch (Status) {
    // Empty text is the success signal, so the other cases must return some text.
    case '!': return {};
    case '\0': return "Nenhuma resposta do ECF";
    case '"': return "Cancelamento inválido";
    case '#': return "Abertura do Dia inválida";
    case '$': return "Aliquota inexistente";
    // Three codes share one text, so the message alone does not tell which of them arrived.
    case '%':
    case '\'':
    case ')': return "Erro na gravação da Memoria Fiscal";
    case '(': return "Impressora em intervenção técnica";
    case '*': return "Indice de Aliquota inválido";
    case ',':
    case '=': return "Desconto Inválido";
    case '/': return "Violaçao da memoria RAM";
    case '0': return "Comando aceito apenas durante Interveção Técnica";
    case '2': return "Fechamendo do dia (Redução Z) não realizada";
    case '3': return "Fechamendo do dia (Redução Z) já realizada";
    case '4': return "Comando fora da sequência";
    case '5': return "Venda não iniciada (Abra o Cupom)";
    case '6': return "Não houve pagamento";
    case '7': return "Cupom já totalizado";
    case '8': return "Comando inexistente";
    case '9': return "TimeOut de transmissão de Comando";
    case '?': return "Cancelamento de Cupom Inválido";
    case 'A': return "Alteração do Horário de Verão não permitida nesse momento";
    case 'B': return "Aliquota já programada";
    case 'E': return "Memória fiscal cheia";
    case 'G': return "Código de Produto inválido";
    case 'H': return "Limite do Valor Total por Item ultrapassado";
    case 'I': return "Cabeçalho já impresso";
    case 'J': return "Alteração do Horário de Verão, somente após Redução Z";
    case 'K': return "Alteração do Horário de Verão, permitida apenas 1 vez ao dia";
    case 'L': return "Relógio Inconsistente";
    case 'R': return "Falta Papel para autenticar documento";
    case 'S': return "Não há item a descontar";
    case 'T': return "Item a cancelar inexistente";
    case 'U': return "Item já cancelado";
    case 'W': return "Falta de Papel";
    case 'X': return "Acrescimo no SubTotal inválido";
    case 'Y': return "Desconto no SubTotal inválido";
    case '[': return "Total do Item Vendido resulta em Zero";
    case ']': return "Indice de Forma de Pagamento inválido";
    case '^': return "Indice de Forma de Pagamento já programado";
    case '`': return "Limite de autenticação alcançado";
    case 'a': return "Indice de Forma de Pagamento não programado";
    case 'b': return "Valor Unitário inválido";
    case 'c': return "Quantidade inválida";
    case 'd': return "Aliquota inválida";
    case 'i': return "Vinculado não encontrado";
    case 'j': return "Valor da Aliquota inválido";
    case 'm': return "Número de Vinculados por cupom, excedido";
    case 'n': return "Vinculado cheio";
    case 'o': return "Acrescimo financeiro não habilitado";
    default: return "Erro retornado pelo ECF: " + Numero(static_cast<unsigned char>(Status), 2);
    }
}

// A separate table from MensagemStatus, since the same byte can occur in both kinds of reply, as
// '2' does. NUL and unlisted characters give estDesconhecido.
TBrioECFEstado EstadoDoCaractere(char C) {
    switch (C) {
    case '2': return estRequerZ;
    case 'v': return estLivre;
    case 'w': return estVenda;
    case 'x':
    case 'y': return estPagamento;
    case '|': return estBloqueada;
    case '}':
    case '~':
    case '\x7f': return estRelatorio;
    default: return estDesconhecido;
    }
}

// A negative value becomes 0 because the field has no room for a sign. Numero(42, 5) gives
// "00042". n must not be negative, as it is cast to an unsigned width.
std::string Numero(int64_t v, int n) {
    std::string s = std::to_string(v < 0 ? 0 : v);
    const size_t w = static_cast<size_t>(n);
    return s.size() >= w ? s.substr(0, w) : std::string(w - s.size(), '0') + s;
}

// Bytes that are not valid UTF-8 are taken as already converted and pass through unchanged.
std::string Ansi(const std::string& s) { return rtl::IsValidUtf8(s) ? rtl::Utf8ToAnsi(s) : s; }

// Conversion precedes the cut so that n counts printer characters and no multi-byte letter is
// split. "ação" takes 6 bytes in UTF-8 but 4 here, so a width of 6 adds two spaces.
std::string Texto(const std::string& s, int n) {
    std::string r = Ansi(s).substr(0, static_cast<size_t>(n));
    r.resize(static_cast<size_t>(n), ' ');
    return r;
}

// Rounding matters because 1.15 * 100 is slightly below 115 in binary; truncation would give 114.
int64_t Centavos(double Valor) { return rtl::Round(Valor * 100); }

double ValorRegistro(const std::string& Registro) {
    std::string t = rtl::Trim(Registro);
    const size_t p = t.find('.');
    // StrToFloatDef expects the program's separator. With a comma configured, "123.45" becomes
    // "123,45" and reads as 123.45; left alone it would not parse and would yield 0.
    if (p != std::string::npos) t[p] = rtl::FormatSettings().DecimalSeparator;
    return rtl::RoundTo(rtl::StrToFloatDef(t, 0), -2);
}

std::vector<std::string> BlocosRelatorio(const std::string& Conteudo, int Colunas) {
    // A width of zero or less falls back to 48, at which ten lines fill the 480 characters
    // exactly.
    const size_t col = static_cast<size_t>(Colunas > 0 ? Colunas : 48);
    std::vector<std::string> linhas;
    const std::string ajustado = TBrioECF::AjustaLinhas(Conteudo, static_cast<int>(col));
    size_t ini = 0;
    while (ini < ajustado.size()) {
        size_t lf = ajustado.find('\n', ini);
        if (lf == std::string::npos) lf = ajustado.size();
        std::string l = ajustado.substr(ini, lf - ini);
        // A carriage return left from a CR LF pair would take up a column.
        if (!l.empty() && l.back() == '\r') l.pop_back();
        linhas.push_back(Texto(l, static_cast<int>(col)));
        // When the last line has no line feed, lf is the text size, so this steps past the end and
        // stops the loop. A final line feed adds no blank line.
        ini = lf + 1;
    }
    std::vector<std::string> blocos;
    // Twelve lines make two blocks: the first holds ten and the second two.
    for (size_t i = 0; i < linhas.size(); i += 10) {
        std::string b;
        for (size_t j = i; j < std::min(linhas.size(), i + 10); ++j) b += linhas[j];
        // At 48 columns a block of two lines has 96 characters and gets 384 NULs; at 40 columns
        // even a full block of 400 gets 80.
        b.resize(480, '\0');
        blocos.push_back(b);
    }
    return blocos;
}

}  // namespace ecf::urano
