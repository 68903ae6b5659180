/*
 * Builds and parses the byte blocks exchanged with the printer, and turns its codes into texts.
 * Commands and replies share one envelope, from STX to ETX plus a check byte summed over
 * everything before it, so the builders and the readers must agree on the same offsets. The
 * functions that clean up a captured reply walk from block to block and step over the check byte,
 * which may hold any value, even that of STX or ETX. Nothing here keeps state between calls: the
 * caller holds the sequence number and the bytes received so far.
 */
#include "ecf_drivers/BrioECFSwedaSTXProtocolo.h"

#include <algorithm>
#include <initializer_list>
#include <map>
#include <utility>

namespace ecf::swedastx {

namespace {

// Accepts exactly four digits: 0012 gives 12, while 12, 012A and an empty text give -1. The -1
// lets a caller tell a bad text from a real 0000.
int Numero4(const std::string& s) {
    if (s.size() != 4) return -1;
    int v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return -1;
        v = v * 10 + (c - '0');
    }
    return v;
}

// Both ends of a range are included, so the pair 24, 24 matches just 24.
bool Faixa(int c, std::initializer_list<std::pair<int, int>> faixas) {
    return std::any_of(faixas.begin(), faixas.end(), [c](auto f) { return c >= f.first && c <= f.second; });
}

}  // namespace

uint8_t SomaBytes(const std::string& Bytes) {
    unsigned soma = 0;
    for (unsigned char c : Bytes) soma += c;
    // Keeps the low byte of the sum: 300 becomes 44.
    return static_cast<uint8_t>(soma & 0xFF);
}

// After 254 comes 43, and a Seq of 255 also leads to 43. Staying at 43 or above keeps the sequence
// byte apart from STX, ETX and ESC, which matters because LeBloco looks for ETX from the sequence
// byte onwards.
uint8_t ProximaSequencia(uint8_t Seq) {
    const unsigned s = Seq + 1u;
    return s >= 255 ? 43 : static_cast<uint8_t>(s);
}

std::string MontaFrame(const std::string& Comando, uint8_t Seq) {
    if (Comando.empty()) return {};
    std::string f;
    f += STX;
    f += static_cast<char>(Seq);
    f += Comando;
    f += ETX;
    // The sum is taken once ETX is in place, so it covers STX to ETX. Command "A" with sequence 43
    // gives 2 + 43 + 65 + 3 = 113 as the check byte.
    f += static_cast<char>(SomaBytes(f));
    return f;
}

// Returns a TFrame with Completo false while bytes are missing, so the caller can collect more and
// try again. A whole frame with a wrong sum still has Completo set and its fields filled; CheckOk
// has to be tested separately.
TFrame LeFrame(const std::string& Bytes) {
    TFrame r;
    // Four bytes are the least a frame can have: STX, sequence, ETX and check byte around an empty
    // command.
    if (Bytes.size() < 4 || Bytes[0] != STX) return r;
    // Starts at index 2 so that the sequence byte is not examined as a possible ETX.
    const size_t etx = Bytes.find(ETX, 2);
    if (etx == std::string::npos || etx + 1 >= Bytes.size()) return r;
    r.Completo = true;
    // etx is an index, so 2 is added to count the ETX itself and the check byte. Bytes beyond this
    // length belong to whatever follows.
    r.Tamanho = etx + 2;
    r.Seq = static_cast<uint8_t>(Bytes[1]);
    r.Comando = Bytes.substr(2, etx - 2);
    r.CheckOk = SomaBytes(Bytes.substr(0, etx + 1)) == static_cast<uint8_t>(Bytes[etx + 1]);
    return r;
}

// Fields sit at fixed offsets: STX at 0, sequence at 1, task at 2 and 3, type at 4, code at 5 to
// 8, then the data. As in LeFrame, Completo and CheckOk answer different questions, and a block
// that fails its sum still has its fields filled.
TBloco LeBloco(const std::string& Bytes) {
    TBloco b;
    if (Bytes.empty() || Bytes[0] != STX) return b;
    const size_t etx = Bytes.find(ETX, 1);
    if (etx == std::string::npos || etx + 1 >= Bytes.size()) return b;
    b.Completo = true;
    b.Tamanho = etx + 2;
    // Cuts off anything after the first block, so that the sum and bloco.back() refer to this
    // block alone.
    const std::string bloco = Bytes.substr(0, b.Tamanho);
    b.Seq = bloco.size() > 1 ? static_cast<uint8_t>(bloco[1]) : 0;
    // A malformed block can be as short as three bytes, so each field is taken only as far as the
    // length allows.
    b.Tarefa = bloco.substr(2, std::min<size_t>(2, bloco.size() > 2 ? bloco.size() - 2 : 0));
    b.Tipo = bloco.size() > 4 ? bloco[4] : ' ';
    b.CodigoTexto = bloco.size() > 5 ? bloco.substr(5, 4) : std::string();
    // Turns the -1 of Numero4 into 0; CodigoTexto still shows whether the printer really sent
    // 0000.
    b.Codigo = std::max(0, Numero4(b.CodigoTexto));
    b.CheckOk = SomaBytes(bloco.substr(0, b.Tamanho - 1)) == static_cast<uint8_t>(bloco.back());
    return b;
}

// Tarefa must have two characters: a longer one is cut, but a shorter one is not padded and would
// move the type away from index 4, where LeBloco reads it.
std::string MontaBloco(uint8_t Seq, const std::string& Tarefa, char Tipo, int Codigo, const std::string& Dados) {
    std::string b;
    b += STX;
    b += static_cast<char>(Seq);
    b += Tarefa.substr(0, 2);
    b += Tipo;
    // The remainder holds codes from zero up to at most four digits, as a fifth would make the
    // padding length below wrap around. Code 110 becomes 0110.
    std::string cod = std::to_string(Codigo % 10000);
    b += std::string(4 - cod.size(), '0') + cod;
    b += Dados;
    b += ETX;
    b += static_cast<char>(SomaBytes(b));
    return b;
}

// Code 0 is in the list, and LeBloco also reports 0 for a code text that is not a number, so such
// a block counts as progress too.
bool CodigoProgresso(int Codigo) {
    static const int progresso[] = {0,   40,  54,  74,  98,  99,  103, 104, 105, 109,
                                    127, 159, 172, 198, 200, 207, 217, 220, 228};
    return std::find(std::begin(progresso), std::end(progresso), Codigo) != std::end(progresso);
}

std::string RemoveBlocosStatus(const std::string& Resposta) {
    // Fewer than five bytes cannot reach the type at index 4, so there is no block to judge.
    if (Resposta.size() < 5) return Resposta;
    const size_t ini = Resposta.find(STX);
    if (ini == std::string::npos) return {};
    std::string r;
    size_t p = ini;
    while (p < Resposta.size()) {
        const size_t stx = Resposta.find(STX, p);
        if (stx == std::string::npos) {
            r += Resposta.substr(p);
            break;
        }
        // Bytes between two blocks are not part of a status message and are kept.
        r += Resposta.substr(p, stx - p);
        const size_t etx = Resposta.find(ETX, stx + 1);
        // A last block without ETX is still arriving. It is kept whole, whatever its type, so that
        // later bytes can complete it.
        if (etx == std::string::npos) {
            r += Resposta.substr(stx);
            break;
        }
        // The check byte may not have arrived yet, in which case the block ends with the data at
        // hand.
        const size_t fim = std::min(etx + 2, Resposta.size());
        const std::string bloco = Resposta.substr(stx, fim - stx);
        // Code 0110 is the result of a MICR-CMC7 reading, so its block carries an answer and not
        // just a status.
        const bool status = bloco.size() > 4 && bloco[4] == '!' && bloco.substr(5, 4) != "0110";
        if (!status) r += bloco;
        p = fim;
    }
    return r;
}

std::string ExtraiDadosLeitura(const std::string& Resposta) {
    std::string r;
    size_t p = 0;
    while ((p = Resposta.find(STX, p)) != std::string::npos) {
        const size_t etx = Resposta.find(ETX, p + 1);
        // A block without its ETX adds nothing, so a reply cut short yields the data of the blocks
        // before it.
        if (etx == std::string::npos) break;
        // Positions 7 to L-2 of the block: from the byte after the type up to the ETX.
        if (etx > p + 4 && Resposta[p + 4] == '>' && etx > p + 6) r += Resposta.substr(p + 6, etx - (p + 6));
        // Passes the ETX and the check byte; a check byte equal to STX would otherwise be taken
        // for the start of a block.
        p = etx + 2;
    }
    std::replace(r.begin(), r.end(), static_cast<char>(151), '-');
    return r;
}

std::string ExpandeRepeticoes(const std::string& Resposta) {
    std::string r;
    r.reserve(Resposta.size());
    for (size_t i = 0; i < Resposta.size(); ++i) {
        const char c = Resposta[i];
        // An ESC is copied as an ordinary byte when nothing precedes it to repeat, when it is the
        // last byte and has no count, or when it follows an ETX.
        if (c == ESC && !r.empty() && r.back() != ETX && i + 1 < Resposta.size()) {
            // A count byte of 35 gives 4 copies, so A, ESC, # expands to five letters A. Adding
            // 256 before the remainder keeps count bytes below 31 from going negative: 30 gives
            // 255 copies.
            const int copias = (static_cast<unsigned char>(Resposta[i + 1]) - 31 + 256) % 256;
            r.append(static_cast<size_t>(copias), r.back());
            // Skips the count byte, which must not reach the output as text.
            ++i;
            continue;
        }
        r += c;
    }
    return r;
}

std::string LimpaDadosInfo(const std::string& Dados) {
    std::string r = Dados;
    // Each NUL is replaced and not removed, so the fields after it keep their positions.
    std::replace(r.begin(), r.end(), '\0', ' ');
    const size_t etx = r.find(ETX);
    return etx == std::string::npos ? r : r.substr(0, etx);
}

// Looks in three places in turn: the exact texts, the ranges of codes that call for technical
// service, and a general answer for the rest. A code with a text of its own never reaches the
// ranges.
std::string DescricaoErro(int Codigo) {
    static const std::map<int, const char*> textos = {
        {-1, "Erro na Interpretação da Resposta do ECF"},
        {2, "Documento já Cancelado"},
        {3, "Documento já foi Totalmente Pago"},
        {4, "Documento ainda não foi Totalmente Pago"},
        {5, "Documento já foi Totalizado"},
        {6, "Item Inválido"},
        {7, "Item Cancelado"},
        {8, "Total apurado igual a Zero"},
        {9, "Acréscimo já aplicado sobre este Item"},
        {10, "Não há Acréscimo sobre este Item"},
        {11, "Desconto já aplicado sobre este Item"},
        {12, "Não há Desconto sobre este Item"},
        {13, "Valor de Desconto superior ao Total do Item"},
        {14, "Acréscimo já aplicado em Subtotal"},
        {15, "Não há Acréscimo aplicado no Subtotal"},
        {16, "Desconto já aplicado em Subtotal"},
        {17, "Não há Desconto aplicado no Subtotal"},
        {18, "Valor de Desconto superior ao Total do Documento"},
        {19, "Meio de Pagamento não programado"},
        {20, "Atingido Limite de Itens por Cupom"},
        {21, "Alíquota de Imposto não programada"},
        {22, "Alteração de Estilo de Fonte não permitida nesse comando"},
        {23, "Erro na Sintaxe do Comando Enviado"},
        {25, "Informado Valor Nulo"},
        {27, "Data com formato inválido"},
        {28, "Hora com formato inválido"},
        {29, "Comando não reconhecido"},
        {30, "Tabela Cheia"},
        {31, "Faixa Informada é Inválida"},
        {32, "Tentativa de registro em um mesmo comprovante de operações não fiscais cadastradas com sinais "
             "distintos"},
        {33, "Informado Sinal Inválido"},
        {34, "Excedida capacidade de pagamento por meio de CCD"},
        {35, "Operação de TEF informada pelo comando de abertura do comprovante não encontrada"},
        {36, "Classificação do meio de pagamento inválida"},
        {37, "Título informado na abertura de Relatório Gerencial não encontrado"},
        {40, "Mensagem: Abertura do Movimento"},
        {41, "Denominação informada no Registro de Operação não fiscal não encontrada "},
        {42, "Valor total do Item excedido"},
        {43, "Valor do estorno excede a soma dos pagamentos registrados no meio indicado"},
        {44, "Valor efetivado é insuficiente para o pagamento!"},
        {50, "Campo de Descrição não informado"},
        {54, "Emitindo Leitura de Memória Fiscal, aguarde..."},
        {58, "Comando ou operação inválida!"},
        {59, "As operação de circulação de mercadoria e operações não fiscais na data atual já estão encerradas!"},
        {60, "É necessária a emissão do documento de Redução Z!"},
        {61, "O ECF está em Modo de Intervenção Técnica!"},
        {62, "O ECF está inativo!"},
        {67, "Permitida uma única reimpressão!"},
        {68, "Erro físico de gravação na memória fiscal!"},
        {74, "Ejetando folha solta..."},
        {80, "Esgotamento de Dispositivo: Memória Fiscal"},
        {87, "Leiaute de cheque não programado!"},
        {92, "Já emitida a 2ª via!"},
        {93, "Excede o limite de 24 parcelas!"},
        {94, "Informado número incorreto da parcela!"},
        {95, "Informado valor unitário inválido!"},
        {96, "Não foram estornados os Comprovantes de Crédito ou Débito emitidos!"},
        {98, "Processando..."},
        {99, "Confirme"},
        {103, "Inserir a frente do cheque para preenchimento!"},
        {104, "Inserir o verso para preenchimento!"},
        {105, "Inserir o cheque para preenchimento!"},
        {109, "Inserir cheque."},
        {110, "Resultado de leitura MICR-CMC7"},
        {111, "Resultado de leitura MICR-E13B"},
        {112, "Não foi detectado nenhum caracter!"},
        {113, "Um dos caracteres não foi reconhecido!"},
        {114, "As dimensões do cheque estão fora das especificações! "},
        {115, "Erro na impressora durante o processamento!"},
        {116, "A tampa foi aberta durante a leitura!"},
        {117, "Fonte inválida!"},
        {120, "Erro de gravação no dispositivo de memória de fita-detalhe!"},
        {121, "Erro mecânico na impressora!"},
        {122, "Erro na guilhotina!"},
        {123, "Erro recuperável!"},
        {124, "Tampa Aberta"},
        {125, "Sem Papel"},
        {126, "Avançando Papel"},
        {127, "Substituir Bobina"},
        {128, "Falha de comunicação com o mecanismo de impressão!"},
        {130, "Não emitida redução Z!"},
        {131, "Totalizador desabilitado!"},
        {132, "Esgotamento de Dispositivo: Memória de Fita-Detalhe"},
        {133, "O ECF está emitindo a Redução Z para entrada em Intervenção Técnica..."},
        {134, "Transmissão de leitura via porta de comunicação serial abortada"},
        {135, "Já emitido o Cupom Adicional!"},
        {136, "Indicado CDC Inválido"},
        {139, "A cabeça de impressão térmica está levantada!"},
        {140, "Status da cabeça de impressão térmica: Temperatura elevada!"},
        {141, "Status da cabeça de impressão térmica: Tensão inadequada!"},
        {142, "Informado código de barras Inválido!"},
        {148, "Quantidade inválida!"},
        {149, "Desconto sobre serviço desabilitado"},
        {151, "Divergência de relógio!"},
        {156, "Função MICR não disponível!"},
        {157, "Função de preenchimento de cheques não disponível!"},
        {159, "Preenchendo..."},
        {160, "Não há acréscimo ou desconto aplicado sobre o item"},
        {161, "Não há acréscimo ou desconto aplicado sobre o subtotal"},
        {162, "Não cancelado a operação de acréscimo aplicada sobre o item após o desconto"},
        {163, "Não cancelado a operação de desconto aplicada sobre o item após o acréscimo"},
        {164, "Não cancelado a operação de acréscimo aplicada sobre o subotal após o desconto"},
        {165, "Não cancelado a operação de desconto aplicada sobre o subotal após o acréscimo"},
        {166, "O mecanismo de impressão detectado não pertence a este modelo de ECF"},
        {170, "Código de barras não disponível!"},
        {171, "Erro MICR: Falha de acionamento do leitor!"},
        {172, "Mensagem: preenchimento de cheque concluído!"},
        {187, "Identificar-se!"},
        {193, "Falha de comunicação na transmissão das informações"},
        {195, "Enviar imagem"},
        {196, "Dimensões inválidas!"},
        {197, "Falha no envio da imagem!"},
        {198, "Processando...."},
        {200, "Efetuando leitura MICR..."},
        {201, "Preço unitário inválido!"},
        {202, "Já foi impressa a identificação do consumidor!"},
        {203, "Erro no formato do logotipo!"},
        {204, "Função de autenticação não disponível!"},
        {205, "Autenticação cancelada!"},
        {206, "Inserir documento!"},
        {207, "Autenticando..."},
        {208, "Limitado a 5 autenticações!"},
        {209, "Erro nos parâmetros do comando de repetição"},
        {215, "Centavos não habilitados!"},
        {216, "A data está avançada em mais de 30 dias em relação ao último documento emitido pelo ECF. Envie o "
              "comando de programação do relógio para verificação."},
        {217, "Preparando a impressão da fita-detalhe..."},
        {220, "Mensagem de progressão durante a emissão da Redução Z!"},
        {228, "Iniciando transmissão da leitura."},
        {243, "Redução não encontrada!"},
        {249, "Totalizadores de ISSQN desabilitados, Inscrição Municipal não programada!"},
        {250, "Totalizadores de ICMS desabilitados, CNPJ não programado!"},
    };
    if (Codigo == 0) return {};
    if (const auto it = textos.find(Codigo); it != textos.end()) return it->second;
    if (Faixa(Codigo, {{24, 24},   {38, 39},   {45, 47},   {65, 66},   {69, 73},   {75, 79},   {81, 86},
                       {88, 91},   {97, 97},   {100, 102}, {106, 106}, {118, 119}, {129, 129}, {137, 138},
                       {145, 147}, {150, 150}, {152, 155}, {158, 158}, {173, 183}, {185, 186}, {188, 191},
                       {199, 199}, {210, 210}, {219, 219}, {221, 221}, {225, 225}, {230, 230}, {235, 237},
                       {241, 242}, {244, 248}}))
        return "Chamar Assistência Técnica";
    // Reached by codes in neither table, such as 26.
    return "Consulte o manual";
}

}  // namespace ecf::swedastx
