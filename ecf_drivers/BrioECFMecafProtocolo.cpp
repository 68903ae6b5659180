/*
 * Wraps command texts for the wire, unwraps replies and reads their fixed-position characters as
 * numbers, hexadecimal pairs, money and error texts. Nothing is kept between calls except one
 * constant table of messages. ComandoDoFrame undoes MontaFrame, and NumeroErro and Par count from
 * 1 in the text that TextoResposta returns, where STX is already gone. Parsers answer malformed
 * input with an empty string or 0 instead of an exception, so a caller cannot tell that 0 from a
 * real one.
 */
#include "ecf_drivers/BrioECFMecafProtocolo.h"

#include <map>

#include "platform/rtl/Encoding.h"
#include "platform/rtl/Math.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"

namespace ecf::mecaf {

std::string MontaFrame(const std::string& Comando) { return std::string{STX, ESC, '$'} + Comando + ETX; }

// An envelope holds four fixed bytes, so a six-byte frame carrying "30" gives substr(3, 2). A
// four-byte frame is valid but yields the same empty string as a malformed one.
std::string ComandoDoFrame(const std::string& Frame) {
    if (Frame.size() < 4 || Frame[0] != STX || Frame[1] != ESC || Frame[2] != '$' || Frame.back() != ETX) return {};
    return Frame.substr(3, Frame.size() - 4);
}

// The two dropped bytes are not checked. The length test keeps size() - 2 from wrapping round to a
// huge unsigned value on an empty or one-byte reply.
std::string TextoResposta(const std::string& Resposta) {
    return Resposta.size() < 2 ? std::string() : Resposta.substr(1, Resposta.size() - 2);
}

int NumeroErro(const std::string& Texto) { return rtl::StrToIntDef(Campo(Texto, 6, 7), 0); }

// The first four must match whole, while "34M" is only a prefix, looked for at position 0.
bool Consulta(const std::string& Comando) {
    return Comando == "30" || Comando == "31" || Comando == "32" || Comando == "33" || Comando.rfind("34M", 0) == 0;
}

std::string MensagemErro(int Numero) {
    // Built once, on the first call. Numbers missing from the table get the generic text: 8 gives
    // "Erro retornado pelo ECF: 8".
    static const std::map<int, std::string> textos = {
        {1, "Cabeçalho contém caracteres inválidos"},
        {2, "Comando inexistente"},
        {3, "Valor não numérico em campo numérico"},
        {4, "Caracteres inválidos no Comando"},
        {5, "Campo deve iniciar com `@´, `&´ ou `%´"},
        {6, "Campo deve iniciar com `$´, `#´ ou `?´"},
        {7, "O intervalo é inconsistente"},
        {9, "A palavra TOTAL não é aceita"},
        {10, "A sintaxe do comando está errada"},
        {11, "Excedeu o nº máximo de linhas permitidas pelo comando"},
        {12, "O terminador enviado não está obedecendo o protocolo de comunicação"},
        {13, "O checksum enviado está incorreto"},
        {14, "A situação tributária deve iniciar com `T´, `F´,`I´ ou ´N´"},
        {16, "Data Inválida"},
        {17, "Hora Inválida"},
        {18, "Aliquota não programada ou fora do Intervalo"},
        {20, "Comando só aceito em Intervenção Fiscal"},
        {21, "Comando só aceito em Modo Normal"},
        {22, "Necessário abrir cupom"},
        {23, "Comando não aceito durante Cupom Fiscal"},
        {26, "O relógio já está em horário de verão"},
        {27, "O relógio não está em horário de verão"},
        {28, "Necessário realizar Redução Z"},
        {29, "Fechamento diário (Redução Z) já realizada"},
        {31, "Item inexistente ou já cancelado"},
        {32, "Cupom anterior não pode ser cancelado"},
        {33, "Detectado falta de papel"},
        {37, "Necessário realizar intervenção fiscal"},
        {38, "Memória fiscal não permite mais realizar vendas. Só é possível efetuar Leitura X ou da Mem.Fiscal."},
        {39, "OCORREU ALGUM PROBLEMA NA MEMORIA FISCAL. Será necessário realizar uma Intervenção Técnica Só é "
             "possível efetuar Leitura X ou da Mem.Fiscal."},
        {40, "Necessário programar a Data do Relógio"},
        {41, "Número máximo de itens por cupom ultrapassado"},
        {44, "Impressora em Estado de impressão de cheque"},
        {46, "Necessário inserir o cheque"},
        {47, "Necessário inserir nova bobina"},
        {48, "Necessário executar uma Leitura X"},
        {49, "Detectado algum problema na Impressora. Papel encravado, sobretensão, etc..."},
        {50, "Cupom já foi totalizado"},
        {53, "Ocorreu erro de gravação na memória fiscal"},
        {58, "Falta completar valor do pagamento"},
        {61, "Troco não realizado"},
        {63, "Impressora não está respondendo"},
    };
    const auto it = textos.find(Numero);
    return it != textos.end() ? it->second : "Erro retornado pelo ECF: " + std::to_string(Numero);
}

// "1F" gives 1 * 16 + 15 = 31. One bad character makes the whole pair 0, not just its own digit.
int Par(const std::string& Texto, size_t Pos) {
    const std::string p = Campo(Texto, Pos, Pos + 1);
    if (p.size() != 2) return 0;
    int v = 0;
    for (char c : p) {
        int d = 0;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else return 0;
        v = v * 16 + d;
    }
    return v;
}

std::string Plain(const std::string& s) {
    // The loop below judges one byte at a time, so UTF-8 must first become a single-byte text.
    // Anything that is not valid UTF-8 is taken as single-byte already.
    std::string r = rtl::IsValidUtf8(s) ? rtl::Utf8ToAnsi(s) : s;
    for (char& ch : r) {
        const unsigned char c = static_cast<unsigned char>(ch);
        // Lets one set of ranges serve both cases: E7h becomes C7h, is mapped to 'C', and 32 is
        // added back to give 'c'.
        const unsigned char base = c >= 0xE0 ? c - 0x20 : c;  // the small letters follow the capitals
        const bool pequena = c >= 0xE0;
        char plano = 0;
        if (base >= 0xC0 && base <= 0xC4) plano = 'A';
        else if (base == 0xC7) plano = 'C';
        else if (base >= 0xC8 && base <= 0xCB) plano = 'E';
        else if (base >= 0xCC && base <= 0xCF) plano = 'I';
        else if (base == 0xD1) plano = 'N';
        else if (base >= 0xD2 && base <= 0xD6) plano = 'O';
        else if (base >= 0xD9 && base <= 0xDC) plano = 'U';
        // High bytes with no plain letter, such as C5h or D7h, go to the second branch and become
        // spaces. Each byte is replaced by one byte, so column positions hold.
        if (plano && c >= 0xC0) ch = pequena ? static_cast<char>(plano + 32) : plano;
        else if (!((c >= 0x20 && c <= 0x7E) || c == 0x08 || c == '\n' || c == '\r')) ch = ' ';
    }
    return r;
}

// The field carries whole cents: "0001234" gives 12.34.
double Dinheiro(const std::string& Campo) {
    return rtl::RoundTo(rtl::StrToFloatDef(rtl::Trim(Campo), 0) / 100.0, -2);
}

}  // namespace ecf::mecaf
