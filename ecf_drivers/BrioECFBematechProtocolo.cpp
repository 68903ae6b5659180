/*
 * Builds the command frames for the printer and takes its replies apart, with functions that keep
 * no state between calls. A command is wrapped by MontaFrame; RespostaFixaCompleta and TemETXNoFim
 * tell whether enough of the reply has arrived, DivideResposta separates data from status, and
 * TextoErroStatus turns the status into messages from the tables. The same BytesResp and fs25MFD
 * must be used for the completeness test and for the split, because together they fix where the
 * status bytes lie. A negative BytesResp stands for a reply whose length is not known beforehand.
 * For register reads, two lookups give the size and the encoding of the data.
 */
#include "ecf_drivers/BrioECFBematechProtocolo.h"

#include <algorithm>
#include <array>

namespace ecf::bematech {

namespace {

// The index is the bit number in ST1, counted from the lowest, so the order is part of the
// protocol. TextoErroStatus refers to positions 1 and 6 by number.
const std::array<const char*, 8> kST1 = {
    "Número de parâmetros de CMD inválido", "Cupom aberto", "Comando inexistente",
    "Primeiro dado de CMD não foi ESC (27d)", "Impressora em erro", "Erro no relógio", "Pouco papel",
    "Fim de papel"};

// Indexed by bit number like kST1, but for ST2; TextoErroStatus reports each of these bits.
const std::array<const char*, 8> kST2 = {
    "Comando não executado", "CGC/IE do proprietário não programados", "Cancelamento não permitido",
    "Capacidade de alíquotas programáveis lotada", "Alíquota não programada",
    "Erro na Memória RAM CMOS não volátil", "Memória fiscal lotada", "Tipo de parâmetro de CMD inválido"};

// Code n is found at index n - 1: code 1 is "Comando inválido" and code 7 is "Cupom fiscal
// aberto". Repeated texts hold the place of their own codes, so removing or inserting a line would
// shift the messages after it. The array must be filled completely, since missing entries would be
// null pointers that TextoST3 cannot turn into a string.
const std::array<const char*, 218> kST3 = {
    "Comando inválido",
    "Erro desconhecido",
    "Número de parâmetro inválido",
    "Tipo de parâmetro inválido",
    "Todas alíquotas já programadas",
    "Totalizador não fiscal já programado",
    "Cupom fiscal aberto",
    "Cupom fiscal fechado",
    "ECF ocupado",
    "Impressora em erro",
    "Impressora sem papel",
    "Impressora com cabeça levantada",
    "Impressora off line",
    "Alíquota não programada",
    "Terminador de string faltando",
    "Acréscimo ou desconto maior que o total do cupom fiscal",
    "Cupom fiscal sem item vendido",
    "Comando não efetivado",
    "Sem espaço para novas formas de pagamento",
    "Forma de pagamento não programada",
    "Índice maior que número de forma de pagamento",
    "Formas de pagamento encerradas",
    "Cupom não totalizado",
    "Comando maior que 7f",
    "Cupom fiscal aberto e sem item",
    "Cancelamento não imediatamente após",
    "Cancelamento já efetuado",
    "Comprovante de crédito ou débito não permitido ou já emitido",
    "Meio de pagamento não permite tef",
    "Sem comprovante não fiscal aberto",
    "Comprovante de crédito ou débito já aberto",
    "Reimpressão não permitida",
    "Comprovante não fiscal já aberto",
    "Totalizador não fiscal não programado",
    "Cupom não fiscal sem item vendido",
    "Acréscimo e desconto maior que total cnf",
    "Meio de pagamento não indicado",
    "Meio de pagamento diferente do total de recebimento",
    "Não permitido mais de uma sangria ou suprimento",
    "Relatório já programado",
    "Relatório gerencial não programado",
    "Relatório gerencial não permitido",
    "Mfd não inicializada",
    "Mfd ausente",
    "Mfd sem número de série",
    "Mfd já inicializada",
    "Mfd lotada",
    "Cupom não fiscal aberto",
    "Memória fiscal desconectada",
    "Memória fiscal sem número de série da mfd",
    "Memória fiscal lotada",
    "Data inicial inválida",
    "Data final inválida",
    "Contador de redução z inicial inválido",
    "Contador de redução z final inválido",
    "Erro de alocação",
    "Dados do RTC incorretos",
    "Data anterior ao último documento emitido",
    "Fora de intervenção técnica",
    "Em intervenção técnica",
    "Erro na memória de trabalho",
    "Já houve movimento no dia",
    "Bloqueio por RZ",
    "Forma de pagamento aberta",
    "Aguardando primeiro proprietário",
    "Aguardando RZ",
    "Ecf ou loja igual a zero",
    "Cupom adicional não permitido",
    "Desconto maior que total vendido em ICMS",
    "Recebimento não fiscal nulo não permitido",
    "Acréscimo ou desconto maior que total não fiscal",
    "Memória fiscal lotada para novo cartucho",
    "Erro de gravação na MF",
    "Erro de gravação na MFD",
    "Dados do RTC anteriores ao último documento armazenado",
    "Memória fiscal sem espaço para gravar leituras da MFD",
    "Memória fiscal sem espaço para gravar versão do SB",
    "Descrição igual a default não permitido",
    "Extrapolado número de repetições permitidas",
    "Segunda via do comprovante de crédito ou débito não permitido",
    "Parcelamento fora da sequência",
    "Comprovante de crédito ou débito aberto",
    "Texto com sequência de ESC inválida",
    "Texto com sequência de ESC incompleta",
    "Venda com valor nulo",
    "Estorno de valor nulo",
    "Forma de pagamento diferente do total da sangria",
    "Redução não permitida em intervenção técnica",
    "Aguardando RZ para entrada em intervenção técnica",
    "Forma de pagamento com valor nulo não permitido",
    "Acréscimo e desconto maior que valor do item",
    "Autenticação não permitida",
    "Timeout na validação",
    "Comando não executado em impressora bilhete de passagem",
    "Comando não executado em impressora de Cupom Fiscal",
    "Cupom Não Fiscal fechado",
    "Parâmetro não ASCII em campo ASCII",
    "Parâmetro não ASCII num em campo ASCII num",
    "Tipo de transporte inválido",
    "Data e hora inválida",
    "Sem relatório gerencial",
    "Número do totalizador não fiscal inválido",
    "Parâmetro de acréscimo ou desconto inválido",
    "Acréscimo ou desconto em sangria ou suprimento não permitido",
    "Número do relatório gerencial inválido",
    "Forma de pagamento fonte não programada",
    "Forma de pagamento destino não programada",
    "Estorno maior que forma pagamento",
    "Caracter numérico na codificação GT não permitido",
    "Erro na inicialização da MF",
    "Nome do totalizador em branco não permitido",
    "Data e hora anteriores ao último doc armazenado",
    "Parâmetro de acréscimo ou desconto inválido",
    "Item anterior aos trezentos últimos",
    "Item não existe ou já cancelado",
    "Código com espaços não permitido",
    "Descrição sem caracter alfabético não permitido",
    "Acréscimo maior que valor do item",
    "Desconto maior que valor do item",
    "Desconto em iss não permitido",
    "Acréscimo em item já efetuado",
    "Desconto em item já efetuado",
    "Erro na Memória Fiscal chamar credenciado",
    "Aguardando gravação na Memória Fiscal",
    "Caracter repetido na codificação do GT",
    "Versão já gravada na memória fiscal",
    "Estouro de capacidade no cheque",
    "Timeout na leitura do cheque",
    "Mês inválido",
    "Coordenada inválida",
    "Sobreposição de texto",
    "Sobreposição de texto no valor",
    "Sobreposição de texto no extenso",
    "Sobreposição de texto no favorecido",
    "Sobreposição de texto na localidade",
    "Sobreposição de texto no opcional",
    "Sobreposição de texto no dia",
    "Sobreposição de texto no mês",
    "Sobreposição de texto no ano",
    "Usando MFD de outro ECF",
    "Primeiro dado diferente de ESC ou 1C",
    "Não permitido alterar sem intervenção técnica",
    "Dados da última RZ corrompidos",
    "Comando não permitido no modo inicialização",
    "Aguardando acerto de relógio",
    "MFD já inicializada para outra memória fiscal",
    "Aguardando acerto do relógio ou desbloqueio pelo teclado",
    "Valor forma de pagamento maior que máximo permitido",
    "Razão social em branco",
    "Nome de fantasia em branco",
    "Endereço em branco",
    "Estorno de CDC não permitido",
    "Dados do proprietário iguais ao atual",
    "Estorno de forma de pagamento não permitido",
    "Descrição forma de pagamento igual já programada",
    "Acerto de horário de verão só imediatamente após Redução Z",
    "Intervenção técnica não permitida MF reservada para Redução Z",
    "Senha CNPJ inválida",
    "Timeout na inicialização de nova MF",
    "Dados da MFD não encontrados",
    "Sangria ou Suprimento devem ser únicos no comprovante não fiscal",
    "Índice da forma de pagamento nulo não permitido",
    "UF de destino inválida",
    "Tipo de transporte incompatível com a UF de destino",
    "Descrição do primeiro item do Bilhete de passagem diferente de “TARIFA”",
    "Aguardando impressão de cheque ou autenticação",
    "Programação de CNPJ e IE preenchido com espaços em branco não permitido",
    "Número de impressões da fita detalhe nesta intervenção técnica esgotado",
    "Cupom fiscal já sub-totalizado",
    "Cupom não sub-totalizado",
    "Acréscimo em sub-total já efetuado",
    "Desconto em sub-total já efetuado",
    "Acréscimo com valor nulo não permitido",
    "Desconto com valor nulo não permitido",
    "Cancelamento de acréscimo ou desconto em sub-total não permitido",
    "Data inválida",
    "Valor do cheque nulo não permitido",
    "Valor do cheque inválido",
    "Cheque sem a informação da localidade não permitido",
    "Cancelamento de acréscimo em item não permitido",
    "Cancelamento de desconto em item não permitido",
    "Número máximo de itens atingido",
    "Número do item nulo não permitido",
    "Mais que duas alíquotas diferentes no Bilhete de Passagem não permitido",
    "Acréscimo ou Desconto em item não permitido",
    "Cancelamento de acréscimo ou desconto em item não permitido",
    "Clichê já impresso",
    "Texto opcional do cheque excedeu o máximo de linhas permitido",
    "Impressão automática no verso não disponível neste equipamento",
    "Timeout na inserção do cheque",
    "Overflow na capacidade de texto do comprovante de débito ou crédito",
    "Programação de espaços entre cupons menor que o mínimo permitido",
    "Equipamento não possui leitor de cheque",
    "Programação de alíquota com valor nulo não permitido",
    "Erro nao documentado",
    "Parâmetro Baud Rate inválido",
    "Configuração permitida somente pela porta do fisco",
    "Valor total do item excede 11 dígitos",
    "Programação da moeda com espaços em branco não permitido",
    "Casa decimais devem ser programadas com 2 ou 3",
    "Erro não documento",
    "Identificação do consumidor não permitido para sangria ou suprimento",
    "Casas decimais em quantidade maior que permitida",
    "Casas decimais do unitário maior que a permitida",
    "Posição reservada para ICMS",
    "Posição reservada para ISSQN",
    "Todas as alíquotas com a mesma vinculação não permitida",
    "Data de embarque anterior à data de emissão",
    "Alíquota para ISSQN não permitida sem inicialização da Inscrição Municipal",
    "Pacote do clichê gráfico fora da seqüência",
    "Espaço para armazenamento do clichê gráfico esgotado",
    "Clichê gráfico não disponível para confirmação",
    "CRC do clichê gráfico diferente do informado",
    "Intervalo inválido",
    "Usuário já programado",
    "Troca de MFD não danificada não permitida",
    "Detectada abertura do equipamento",
    "Cancelamento de Acréscimo/Desconto não permitido"};

// Goes through unsigned char because a plain char may be signed, and 0x80 would then come out as
// -128 and spoil the bit tests and the ST3 sum. The index is not checked, so callers compare it
// with the size first.
int Byte(const std::string& s, size_t i) { return static_cast<unsigned char>(s[i]); }

}  // namespace

// The frame is STX, length, body and checksum, with both numbers sent low byte first. For a
// command of the single byte 19 with the ESC prefix (27), the body has 2 bytes, the length is 4
// and the sum 46, which gives a frame of 7 bytes.
std::string MontaFrame(const std::string& cmd, bool fs25MFD) {
    std::string corpo = cmd;
    // A prefix already present is kept, even if it is not the one fs25MFD would choose. An empty
    // command becomes the prefix alone, so the body is never empty.
    if (corpo.empty() || (corpo[0] != ESC && corpo[0] != FS)) corpo.insert(corpo.begin(), fs25MFD ? FS : ESC);
    // The length covers the body and the two checksum bytes, but neither STX nor the length field
    // itself.
    const size_t n = corpo.size() + 2;
    unsigned soma = 0;
    // The prefix is included in the sum. Reading the bytes as unsigned matters for accented text,
    // whose bytes above 127 could otherwise be subtracted.
    for (unsigned char c : corpo) soma += c;
    std::string frame;
    frame.reserve(corpo.size() + 5);
    frame += STX;
    // A length of 300 is sent as 44 and then 1, since 1 * 256 + 44 = 300.
    frame += static_cast<char>(n & 0xFF);
    frame += static_cast<char>((n >> 8) & 0xFF);
    frame += corpo;
    frame += static_cast<char>(soma & 0xFF);
    frame += static_cast<char>((soma >> 8) & 0xFF);
    return frame;
}

// Handles two layouts. With a known length the data comes first and the status follows: for
// BytesResp 3 and fs25MFD, bytes 0 to 2 are data, 3 is ST1, 4 is ST2, and 5 and 6 form ST3. With a
// negative BytesResp the status opens the reply, then come the data and one closing byte.
TRespostaBematech DivideResposta(const std::string& r, int BytesResp, bool fs25MFD) {
    TRespostaBematech res;
    const size_t inicio = BytesResp >= 0 ? static_cast<size_t>(BytesResp) : 0;
    if (BytesResp >= 0) res.Dados = r.substr(0, std::min(r.size(), inicio));
    int baixo = 0, alto = 0;
    // Each status byte is tested separately, so a reply cut short still yields the part that
    // arrived, and the fields not reached keep their initial values.
    if (r.size() > inicio) res.ST1 = Byte(r, inicio);
    if (r.size() > inicio + 1) res.ST2 = Byte(r, inicio + 1);
    if (fs25MFD) {
        if (r.size() > inicio + 2) baixo = Byte(r, inicio + 2);
        if (r.size() > inicio + 3) alto = Byte(r, inicio + 3);
        // The low byte arrives first: 44 followed by 1 means 300. If the high byte is missing it
        // counts as 0.
        res.ST3 = alto * 256 + baixo;
    }
    if (BytesResp < 0) {
        const size_t de = fs25MFD ? 4 : 2;
        // Skips the status and drops the final byte. A 7-byte reply with fs25MFD gives 2 data
        // bytes, from index 4. The size test also prevents the unsigned subtraction from wrapping
        // around when nothing lies between status and closing byte.
        if (r.size() > de + 1) res.Dados = r.substr(de, r.size() - de - 1);
    }
    return res;
}

// With a known length, the data and 4 status bytes (2 without fs25MFD) must be there: 33 data
// bytes need 37 or 35 in all.
bool RespostaFixaCompleta(const std::string& r, int BytesResp, bool fs25MFD) {
    if (BytesResp >= 0) return r.size() >= static_cast<size_t>(BytesResp) + (fs25MFD ? 4 : 2);
    // With an unknown length, a nonzero ST1 or ST2 is enough to stop waiting. Two zero bytes
    // return false, since data may still follow and its end has to be recognised by other means,
    // such as TemETXNoFim.
    return r.size() >= 2 && (r[0] != '\0' || r[1] != '\0');
}

// Bit 5 of the first byte must be clear for the station to be ready; an empty reply counts as not
// ready.
bool EstacaoChequePronta(const std::string& Dados) {
    return !Dados.empty() && (static_cast<unsigned char>(Dados[0]) & 0x20) == 0;
}

// Accepts an ETX anywhere in the last six bytes and ignores earlier ones: in a 10-byte reply the
// search starts at index 4. Shorter replies are searched from the beginning.
bool TemETXNoFim(const std::string& r) {
    const size_t de = r.size() > 6 ? r.size() - 6 : 0;
    return r.find(ETX, de) != std::string::npos;
}

// A bit outside 0 to 7 gives an empty text and never null, so the result can be put straight into
// a string.
const char* TextoST1(int bit) { return bit >= 0 && bit < 8 ? kST1[bit] : ""; }
const char* TextoST2(int bit) { return bit >= 0 && bit < 8 ? kST2[bit] : ""; }

// Codes start at 1; 0 and codes beyond the table give an empty string.
std::string TextoST3(int erro) {
    if (erro < 1 || erro > static_cast<int>(kST3.size())) return {};
    return kST3[erro - 1];
}

// Gives the messages one per line, or an empty string when nothing is to be reported. With fs25MFD
// the text comes from ST3 alone; otherwise ST1 and ST2 are read bit by bit.
std::string TextoErroStatus(int ST1, int ST2, int ST3, bool fs25MFD, bool PedidoDeStatus) {
    std::string texto;
    if (fs25MFD) {
        // ST3 counts only if ST1 or ST2 also signals something, so a code of 63 with both at zero
        // gives no text. The limit 218 has to follow the size of kST3.
        if (ST3 >= 1 && ST3 <= 218 && ST1 + ST2 != 0) texto = TextoST3(ST3) + "\r\n";
        return texto;
    }
    for (int i = 0; i < 8; ++i) {
        // Bit 6, low paper, is left out because printing can still go on. Bit 1, an open coupon,
        // is left out when the status itself was requested, as it is then a normal state. ST1 = 66
        // sets exactly these two: it gives no text for a status request and "Cupom aberto" for
        // another command.
        if ((ST1 >> i & 1) && i != 6 && !(i == 1 && PedidoDeStatus)) texto += std::string(kST1[i]) + "\r\n";
        if (ST2 >> i & 1) texto += std::string(kST2[i]) + "\r\n";
    }
    return texto;
}

// Each byte gives two characters, high half first, so 0x12 0x34 becomes "1234" and leading zeros
// are kept. Halves above 9 appear as letters A to F, which keeps the length at twice the input.
std::string BCDParaTexto(const std::string& bcd) {
    static const char* kDig = "0123456789ABCDEF";
    std::string s;
    s.reserve(bcd.size() * 2);
    for (unsigned char c : bcd) {
        s += kDig[c >> 4];
        s += kDig[c & 0x0F];
    }
    return s;
}

// Sizes are in bytes as received, before BCDParaTexto doubles them: register 3 has 9 bytes and so
// 18 digits. A size that does not match the printer's answer would misplace the status bytes if it
// were used as BytesResp.
int TamanhoRegistrador(int r) {
    switch (r) {
    case 0: return 15;
    case 2: return 33;
    case 13: return 186;
    case 16: case 29: case 70: return 2;
    case 17: case 20: case 21: case 28: case 65: case 74: case 75: case 76: case 254: return 1;
    case 32: return 1925;
    case 33: return 1550;
    case 34: return 600;
    case 40: case 42: case 43: case 44: case 58: return 20;
    case 48: case 51: return 570;
    case 49: return 620;
    case 50: return 780;
    case 60: return 42;
    case 61: return 6;
    case 62: case 63: return 10;
    case 3: case 68: return 9;
    case 4: case 5: case 22: case 30: case 66: case 77: case 78: case 79: case 80: case 81: case 82: return 7;
    case 6: case 7: case 27: case 31: case 41: case 54: case 55: case 56: case 67: case 253: return 3;
    case 23: case 26: case 64: case 72: return 6;
    case 24: case 73: return 18;
    case 25: return 171;
    case 47: return 60;
    // An unlisted register is taken as 2 bytes. As RegistradorBCD also answers true for it, it
    // reads as four digits.
    default: return 2;
    }
}

// Lists the registers whose bytes are not packed digits; the others are BCD. Register 0 is thus 15
// bytes to be used unconverted, while register 23 is 6 bytes that expand to 12 digits. When adding
// a register, set its size above and, if it is not BCD, list it here too.
bool RegistradorBCD(int r) {
    switch (r) {
    case 0: case 2: case 13: case 16: case 29: case 70: case 17: case 20: case 21: case 28: case 65: case 74:
    case 75: case 76: case 254: case 32: case 33: case 34: case 40: case 42: case 43: case 44: case 58: case 48:
    case 51: case 49: case 50: case 60: case 61: case 62: case 63:
        return false;
    default: return true;
    }
}

}  // namespace ecf::bematech
