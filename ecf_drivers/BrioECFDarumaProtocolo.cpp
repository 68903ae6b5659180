/*
 * Builds the byte sequences sent to a Daruma fiscal printer and interprets what comes back. On the
 * way out, PreparaComando closes a command with either a checksum or CR, and the two tag
 * translators turn markup into printer control bytes. On the way in, ExtraiResposta cuts a
 * complete reply out of the received buffer, DecodificaRetorno picks the error and warning codes
 * out of fixed positions, and the message functions turn codes into Portuguese text. Positions in
 * replies are 1-based, with the leading colon at position 1. The functions keep no state between
 * calls and share only constant tables.
 */
#include "ecf_drivers/BrioECFDarumaProtocolo.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "ecf/BrioECFTabelas.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"

namespace ecf::daruma {

namespace {

// Pairs a numeric code with its text. Tables of this type are searched by Codigo, so their entries
// need not be contiguous.
struct TTexto {
    int Codigo;
    const char* Texto;
};

// Texts for DescricaoErroEstendido. The numbering has gaps (179 is followed by 184, and 199 by
// 301), so a code must not be used as an array index.
const TTexto kErroEstendido[] = {
    {1, "ECF com falha mecânica"},
    {2, "MF não conectada"},
    {3, "MFD não conectada"},
    {4, "MFD esgotada"},
    {5, "Erro na comunicação com a MF"},
    {6, "Erro na comunicação com a MFD"},
    {7, "MF não inicializada"},
    {8, "MFD não inicializada"},
    {9, "MFD já inicializada"},
    {10, "MFD foi substituída"},
    {11, "MFD já cadastrada"},
    {12, "Erro na inicialização da MFD"},
    {13, "Faltam parâmetros de inicialização na MF"},
    {14, "Comando não suportado"},
    {15, "Superaquecimento da cabeça de impressão"},
    {16, "Perda de dados da MT"},
    {17, "Operação habilitada apenas em MIT"},
    {18, "Operação habilitada apenas em modo fiscal"},
    {19, "Data inexistente"},
    {20, "Data inferior ao do último documento"},
    {21, "Intervalo inconsistente"},
    {22, "Não existem dados"},
    {23, "Clichê de formato inválido"},
    {24, "Erro no verificador da comunicação"},
    {25, "Senha incorreta"},
    {26, "Número de decimais para quantidade inválido"},
    {27, "Número de decimais para valor unitário inválido"},
    {28, "Tipo de impressão de FD inválido"},
    {29, "Caracter não estampável"},
    {30, "Caracter não estampável ou em branco"},
    {31, "Caracteres não podem ser repetidos"},
    {32, "Limite de itens atingido"},
    {33, "Todos os totalizadores fiscais já estão programados"},
    {34, "Totalizador fiscal já programado"},
    {35, "Todos os totalizadores não fiscais já estão programados"},
    {36, "Totalizador não fiscal já programado"},
    {37, "Todos os relatórios gerenciais já estão programados"},
    {38, "Relatório gerencial já programado"},
    {39, "Meio de pagamento já programado"},
    {40, "Índice inválido"},
    {41, "Índice do meio de pagamento inválido"},
    {42, "Erro gravando número de decimais na MF"},
    {43, "Erro gravando moeda na MF"},
    {44, "Erro gravando símbolos de decodificação do GT na MF"},
    {45, "Erro gravando número de fabricação da MFD na MF"},
    {46, "Erro gravando usuário na MF"},
    {47, "Erro gravando GT do usuário anterior na MF"},
    {48, "Erro gravando registro de marcação na MF"},
    {49, "Erro gravando CRO na MF"},
    {50, "Erro gravando impressão de FD na MF"},
    {51, "Campo em branco ou zero não permitido"},
    {52, "Campo reservado a gravação da moeda na MF esgotado"},
    {53, "Campo reservado a gravação da tabela de GT na MF esgo"},
    {54, "Campo reservado a gravação do NS da MFD na MF esgo"},
    {55, "Campo reservado a gravação de usuário na MF esgotado"},
    {56, "CNPJ inválido"},
    {57, "CRZ e CRO em zero"},
    {58, "Intervalo invertido"},
    {59, "Utilize apenas 0 ou 1"},
    {60, "Configuração permitida apenas imediatamente a RZ"},
    {61, "Símbolo gráfico inválido"},
    {62, "Falta pelo menos 1 campo no nome da moeda para chequ"},
    {63, "Código supera o valor 255"},
    {64, "Utilize valores entre 25 e 80"},
    {65, "Utilize valores entre 1 e 15"},
    {66, "Utilize valores entre 0 e 7250"},
    {67, "Data informada não coincide com a data do ECF"},
    {68, "Deve ajustar o relógio ( utilize o comando [FS] M <200> )"},
    {69, "Erro ao ajustar o relógio"},
    {70, "Capacidade da MF esgotada"},
    {71, "Versão do SB gravado na MF incorreta"},
    {72, "Fim do papel"},
    {73, "Nenhum usuário programado"},
    {74, "Utilize apenas dígitos numéricos"},
    {75, "Campo não pode estar em zero"},
    {76, "Campo não pode estar em branco"},
    {77, "Valor da operação não pode ser zero"},
    {78, "CF aberto"},
    {79, "CNF aberto"},
    {80, "CCD aberto"},
    {81, "RG aberto"},
    {82, "CF não aberto"},
    {83, "CNF não aberto"},
    {84, "CCD não aberto"},
    {85, "RG não aberto"},
    {86, "CCD ou RG não aberto"},
    {87, "Documento já totalizado"},
    {88, "RZ do movimento anterior pendente"},
    {89, "Já emitiu RZ de hoje"},
    {90, "Totalizador sem alíquota programada"},
    {91, "Campo de código ausente"},
    {92, "Campo de descrição ausente"},
    {93, "VU ou quantidade em zero"},
    {94, "Item ainda não vendido"},
    {95, "Desconto ou acréscimo não pode ser zero"},
    {96, "Item já possui desconto ou acréscimo"},
    {97, "Ítem cancelado"},
    {98, "Operação inibida por configuração"},
    {99, "Opção não suportada"},
    {100, "Desconto ou acréscimo supera valor bruto"},
    {101, "Desconto ou acréscimo final de valor zero"},
    {102, "Valor bruto zero"},
    {103, "Overflow no valor do item"},
    {104, "Overflou no valor do desconto ou acréscimo"},
    {105, "Overflow na capacidade do documento"},
    {106, "Overflow na capacidade do totalizador"},
    {107, "Item não possui desconto"},
    {108, "Item já possui desconto"},
    {109, "Quantidade possui mais de 2 decimais"},
    {110, "Valor unitário possui mais de 2 decimais"},
    {111, "Quantidade a cancelar deve ser inferior a total"},
    {112, "Campo de descrição deste item não mais presente na MT"},
    {113, "Subtotal não possui desconto ou acréscimo"},
    {114, "Não em fase de totalização"},
    {115, "Não em fase de venda ou totalização"},
    {116, "Mais de 1 desconto ou acréscimo não permitido"},
    {117, "Valor do desconto ou acréscimo supera subtotal"},
    {118, "Meio de pagamento não programado"},
    {119, "Não em fase de pagamento ou totalização"},
    {120, "Não em fase de finalização de documento"},
    {121, "Já emitiu mais CCDs que poderia estornar"},
    {122, "Último documento não é cancelável"},
    {123, "Estorne CCDs"},
    {124, "Último documento não foi CF"},
    {125, "Último documento não foi CNF"},
    {126, "Não pode cancelar"},
    {127, "Pagamento não mais na MT"},
    {128, "Já emitiu CCD deste pagamento"},
    {129, "RG não programado"},
    {130, "CNF não programado"},
    {131, "Cópia não disponível"},
    {132, "Já emitiu segunda via"},
    {133, "Já emitiu reimpressão"},
    {134, "Informações sobre o pagamento não disponíveis"},
    {135, "Já emitiu todas as parcelas"},
    {136, "Parcelamento somente na sequência"},
    {137, "CCD não encontrado"},
    {138, "Não pode utilizar SANGRIA ou SUPRIMENTO"},
    {139, "Pagamento não admite CCD"},
    {140, "Relógio inoperante"},
    {141, "Usuário sem CNPJ"},
    {142, "Usuário sem IM"},
    {143, "Não se passou 1 hora após o fechamento do último documen"},
    {144, "ECF OFF LINE"},
    {145, "Documento em emissão"},
    {146, "COO não coincide"},
    {147, "Erro na autenticação"},
    {148, "Erro na impressão de cheque"},
    {149, "Data não pertence ao século XXI"},
    {150, "Usuário já programado"},
    {151, "Descrição do pagamento já utilizada"},
    {152, "Descrição do totalizador já utilizada"},
    {153, "Descrição do RG já utilizada"},
    {154, "Já tem desconto após acréscimo ( ou vice versa )"},
    {155, "Já programou 15 totalizadores para ICMS"},
    {156, "Já programou 15 totalizadores para ISS"},
    {157, "MFD com problemas"},
    {158, "Razão social excede 48 caracteres"},
    {159, "Nome fantasia excede 48 caracteres"},
    {160, "Endereço excede 120 caracteres"},
    {161, "Identificação do programa aplicativo ausente"},
    {162, "Valor de desconto supera valor acumulado em totalizador"},
    {163, "Número de parcelas no pagamento não pode exceder 24"},
    {164, "MFD não cadastrada"},
    {165, "Excedeu limite de impressão de FD ( capacidade na MF esgotada )"},
    {166, "Efetivado é igual ao estornado"},
    {167, "Símbolo da moeda já programado"},
    {168, "UF inválida"},
    {169, "UF já programada"},
    {170, "Erro gravando UF"},
    {171, "Leitor CMC-7 não instalado"},
    {172, "Erro de leitura do código CMC-7"},
    {173, "Autenticação não permitida"},
    {174, "Operação somente com mecanismo matricial de impacto"},
    {175, "Coordenadas de cheque inválidas"},
    {176, "O verso do cheque só pode ser impresso depois da frente"},
    {177, "Indice do bitmap inválido"},
    {178, "Bitmap de tamanho inválido"},
    {179, "Última RZ a mais de 30 dias. Comando de RZ deve informar data correta"},
    {184, "Parâmetro só pode ser \"A\" ou \"T\""},
    {185, "Falta unidade do produto"},
    {186, "Velocidade não permitida"},
    {187, "Código repetido"},
    {188, "Fora dos limites"},
    {189, "Já identificou o consumidor"},
    {190, "Número de Fabricação incorreto"},
    {191, "Informação disponível não corresponde a MF informada"},
    {192, "MF já em uso"},
    {193, "Falha não recuperável durante a operação"},
    {194, "Opção inválida"},
    {195, "Parâmetros inválidos"},
    {196, "Caracter HEXA inválido"},
    {197, "Valor insuficiente de pagamento"},
    {198, "IE inválido"},
    {199, "IM inválido"},
    {301, "CFBP Inibido"},
};

// Linear search that returns the first entry with the given code, or nullptr when there is none. N
// is deduced from the array argument, so entries can be added to a table without updating a count.
// The returned pointer refers to a string literal and stays valid for the whole run.
template <size_t N>
const char* Procura(const TTexto (&tabela)[N], int codigo) {
    for (const TTexto& t : tabela)
        if (t.Codigo == codigo) return t.Texto;
    return nullptr;
}

// Texts for MensagemErro. These codes are numbered separately from kErroEstendido: 5 is a
// mechanical failure here but a fiscal memory communication error there, so the two lookups cannot
// be swapped.
const TTexto kMensagens[] = {
    {1, "Comando disponível somente em modo de Intervenção Técnica"},
    {2, "Erro gravando memória fiscal"},
    {3, "Memória fiscal esgotada"},
    {4, "Erro no relógio interno"},
    {5, "Falha mecânica"},
    {6, "Erro lendo memória fiscal"},
    {10, "Documento sendo emitido"},
    {11, "Documento não foi aberto"},
    {12, "Não existe documento a cancelar"},
    {13, "Erro nos parâmetros: Não numérico"},
    {14, "Não há memória disponível para esta operação"},
    {15, "Item a cancelar não encontrado"},
    {16, "Erro de sintaxe no comando"},
    {17, "Numeric overflow"},
    {18, "Totalizador Tributário selecionado não possui aliquota definida"},
    {19, "Memória fiscal vazia"},
    {22, "Redução Z já foi emitida. ECF Bloqueado ate 00:00"},
    {23, "Redução Z do dia anterior ainda pendente Efetue uma Redução Z."},
    {24, "Valor de desconto ou acrescimo inválido"},
    {25, "Caracter inválido nos Parâmetros"},
    {30, "Comprovante NÃO Fiscal inválido ou não programado"},
    {38, "Forma de pagamento selecionada não é‚ válida"},
    {39, "Erro na sequência de fechamento do cupom fiscal"},
    {41, "Data inválida. Data fornecida é inferior à última gravada na Memória Fiscal"},
    {42, "Leitura X inicial ainda não foi emitida"},
    {43, "Não pode mais emitir CNF Vinculado solicitado"},
    {61, "Queda de energia durante a emissão do Cupom Fiscal"},
    {84, "Impressora não está respondendo"},
};

}  // namespace

// Formats a number to exactly n characters for fixed-width command fields. Short values get zeros
// on the left, so Zn(7, 3) gives 007. Longer values keep only their leading characters, so
// Zn(12345, 3) gives 123; callers must choose a width that fits the value.
std::string Zn(int64_t v, int n) {
    std::string s = std::to_string(v);
    if (static_cast<int>(s.size()) < n) s.insert(0, n - s.size(), '0');
    return s.substr(0, n);
}

// Substring with a 1-based start. A start outside the text or a length of zero or less gives an
// empty string instead of the exception substr could throw, and a length past the end is clipped:
// Sub("ABC", 2, 5) gives BC. The reply parsers rely on this for short replies.
std::string Sub(const std::string& s, int pos, int len) {
    if (pos < 1 || len <= 0 || pos > static_cast<int>(s.size())) return {};
    return s.substr(pos - 1, len);
}

// Takes an inclusive end position rather than a length: positions 3 to 5 yield three characters.
// An end before the start gives an empty string through the length check in Sub.
std::string Faixa(const std::string& s, int pos, int fim) { return Sub(s, pos, fim - pos + 1); }

// Converts trimmed decimal text with an optional sign, and returns Def for blank text, a sign
// alone or any other character. Thus " 0042 " gives 42, while "12,5" and "1A" give Def.
int64_t NumeroDef(const std::string& s, int64_t Def) {
    const std::string t = rtl::Trim(s);
    if (t.empty()) return Def;
    // Skips one leading sign; the size test that follows rejects text made of the sign alone,
    // which the digit loop would otherwise let through.
    size_t i = (t[0] == '-' || t[0] == '+') ? 1 : 0;
    if (i >= t.size()) return Def;
    for (size_t k = i; k < t.size(); ++k)
        if (t[k] < '0' || t[k] > '9') return Def;
    return rtl::StrToInt64Def(t, Def);
}

// Reads a number whose last two digits are cents: "1234" becomes 12.34. Blank or non-numeric text
// counts as 0.
double Centavos(const std::string& s) { return std::round(static_cast<double>(NumeroDef(s, 0))) / 100.0; }

// Makes a text field exactly n bytes long, cutting the excess or padding with spaces on the right.
// The width counts bytes, not characters, and must not be negative because it is converted to an
// unsigned size.
std::string Ajusta(const std::string& s, int n) {
    std::string r = s.substr(0, std::min<size_t>(s.size(), n));
    r.resize(n, ' ');
    return r;
}

// XOR of all bytes, so 0x41 followed by 0x42 gives 0x03. Empty input gives 0.
char Verificador(const std::string& bytes) {
    unsigned char x = 0;
    for (unsigned char c : bytes) x ^= c;
    return static_cast<char>(x);
}

// Adds the terminator that matches the command family. Commands starting with FS, or with GS
// followed by 0x06, get a checksum computed over the whole command, prefix included; the others
// get a CR. An empty command is returned as is, since otherwise it would become a lone CR.
std::string PreparaComando(const std::string& cmd) {
    if (cmd.empty()) return cmd;
    if (cmd[0] == FS || (cmd.size() >= 2 && cmd[0] == GS && cmd[1] == '\x06')) {
        const char v = Verificador(cmd);
        std::string r = cmd + v;
        // An FS command whose checksum equals ESC, FS or GS gets an extra zero byte after it. For
        // example, FS followed by "AA" has checksum FS, because the two equal letters cancel out.
        // The zero byte is not part of the checksum.
        if (cmd[0] == FS && (v == ESC || v == FS || v == GS)) r += '\0';
        return r;
    }
    return cmd + CR;
}

// Returns the reply from its colon onwards, or an empty string while no complete reply is in the
// buffer. In a run of colons the last one is used, so "xx::E05" plus CR yields ":E05" plus CR,
// which keeps the fixed positions read by DecodificaRetorno aligned.
std::string ExtraiResposta(const std::string& recebido) {
    size_t p = recebido.find(':');
    if (p == std::string::npos) return {};
    while (p + 1 < recebido.size() && recebido[p + 1] == ':') ++p;
    // The CR must come after the chosen colon; one left over from earlier bytes does not complete
    // the reply. The CR and anything following it stay in the result.
    if (recebido.find(CR, p + 1) == std::string::npos) return {};
    return recebido.substr(p);
}

// Applies the reply layouts in sequence, each able to overwrite Erro from the one before, so their
// order matters. Which layouts apply depends on the command that was sent as well as on the reply,
// so both must belong to the same exchange.
TCodigosRetorno DecodificaRetorno(const std::string& ComandoEnviado, const std::string& Resposta, bool FS2000) {
    TCodigosRetorno r;
    // Missing or non-numeric positions read as 0, so a truncated reply produces zero codes rather
    // than an exception.
    auto num = [&](int pos, int len) { return static_cast<int>(NumeroDef(Sub(Resposta, pos, len), 0)); };
    if (Resposta.rfind(":E", 0) == 0) r.Erro = num(3, 2);
    if (FS2000 && Sub(Resposta, 3, 2) != "00") r.Erro = num(3, 2);
    // For FS commands whose second byte is not 'R', the codes sit right after the colon: two
    // digits of error, three of extended error, two of warning. A reply ":0102403" gives Erro 1,
    // ErroSTD 24 and CodAviso 3.
    if (ComandoEnviado.size() > 2 && ComandoEnviado[0] == FS && ComandoEnviado[1] != 'R') {
        r.Erro = num(2, 2);
        r.ErroSTD = num(4, 3);
        r.CodAviso = num(7, 2);
    }
    // On the FS2000, code 8 is treated as success. This has to come after all the layouts above,
    // since any of them may have set Erro.
    if (FS2000 && r.Erro == 8) r.Erro = 0;
    return r;
}

// Codes 0, 21 and 50 give an empty string. Other codes take their text from kMensagens, and one
// without an entry gets a generic sentence carrying the number: 7 ends in "07".
std::string MensagemErro(int Erro) {
    if (Erro == 0 || Erro == 21 || Erro == 50) return {};
    if (const char* t = Procura(kMensagens, Erro)) return t;
    return "Erro retornado pelo ECF: " + Zn(Erro, 2);
}

// Unlike MensagemErro, there is no special case for 0: it has no entry and gets the fallback text,
// so the caller should check for zero first.
std::string DescricaoErroEstendido(int Codigo) {
    if (const char* t = Procura(kErroEstendido, Codigo)) return t;
    return "Erro não documentado";
}

// Reads one hexadecimal digit at a 1-based position, so 'B' gives 11. Returns false and leaves
// Valor untouched when the position is out of range or holds another character; that test also
// keeps stoi from throwing.
bool DigitoHex(const std::string& Resposta, int Pos, int& Valor) {
    const std::string c = Sub(Resposta, Pos, 1);
    if (c.empty() || !std::isxdigit(static_cast<unsigned char>(c[0]))) return false;
    Valor = std::stoi(c, nullptr, 16);
    return true;
}

// Tests one bit of a status digit, bit 0 being the lowest. The digit 'A' is binary 1010, so bits 1
// and 3 are set. A position without a hex digit throws EConvertError, so callers should use
// DigitoHex when the reply may be short.
bool BitStatus(const std::string& Resposta, int Pos, int Bit) {
    int v = 0;
    if (!DigitoHex(Resposta, Pos, v))
        throw rtl::EConvertError("'" + Sub(Resposta, Pos, 1) + "' is not a valid integer value");
    return (v >> Bit) & 1;
}

// Maps a formatting tag to its control bytes. The match is exact and case-sensitive, and an
// unknown tag gives an empty string.
std::string TraduzirTagDaruma(const std::string& ATag) {
    static const struct {
        const char* Tag;
        const char* Bytes;
        // Explicit length, needed because several closing sequences end in a zero byte that a
        // C-string constructor would drop.
        size_t Tam;
    } kTags[] = {
        {"<e>", "\x1bW\x01", 3}, {"</e>", "\x1bW\x00", 3}, {"<n>", "\x1bG\x01", 3}, {"</n>", "\x1bG\x00", 3},
        {"<s>", "\x1b-\x01", 3}, {"</s>", "\x1b-\x00", 3}, {"<c>", "\x1b\x0f", 2},  {"</c>", "\x12", 1},
    };
    for (const auto& t : kTags)
        if (ATag == t.Tag) return std::string(t.Bytes, t.Tam);
    return {};
}

// Wraps the content of a barcode tag in the printer's barcode command. A tag that is not in the
// list returns the content unchanged. Config may be null, in which case the defaults apply.
std::string TraduzirTagBlocoDaruma(const std::string& ATag, const std::string& Conteudo,
                                   const TBrioECFConfigBarras* Config, bool EscECF) {
    // The position in this list, counted from 1, is the barcode type number sent to the printer,
    // so entries must not be reordered. The loop bound below has to match the number of entries.
    static const char* const kBlocos[] = {"<ean13>", "<ean8>",   "<std>", "<inter>", "<code128>", "<code39>",
                                          "<code93>", "<upca>", "<codabar>", "<msi>", "<code11>"};
    int numero = 0;
    for (int i = 0; i < 11; ++i)
        if (ATag == kBlocos[i]) numero = i + 1;
    if (numero == 0) return Conteudo;
    // Width is forced into 2 to 5, so a null Config or a width of 0 gives 2, and 9 gives 5.
    const int largura = std::clamp(Config ? Config->LarguraLinha : 0, 2, 5);
    const int alturaCfg = Config ? Config->Altura : 0;
    // A height of 0 selects the default, 50 in EscECF mode and 5 otherwise. Other values are held
    // between 5 and 99, which also keeps them within the two digits used by the text form below.
    const int altura = alturaCfg == 0 ? (EscECF ? 50 : 5) : std::clamp(alturaCfg, 5, 99);
    const int mostra = (Config && Config->MostrarCodigo) ? 1 : 0;
    // In EscECF mode each parameter travels as a single raw byte, and two more control bytes
    // follow the zero terminator. The prefix literal is split because 'b' is a hex digit and would
    // otherwise be absorbed into the escape.
    if (EscECF)
        return std::string("\x1b" "b") + static_cast<char>(numero) + static_cast<char>(largura) +
               static_cast<char>(altura) + static_cast<char>(mostra) + Conteudo + '\0' + "\x16\x12";
    // Here the parameters travel as decimal digits: two for type, one for width, two for height,
    // two for the show-code flag. With a null Config, "<code39>" produces ESC, 'b' and "0620500"
    // before the content. The terminating zero is appended as a char so that it is kept in the
    // string.
    return std::string("\x1b" "b") + Zn(numero, 2) + Zn(largura, 1) + Zn(altura, 2) + Zn(mostra, 2) + Conteudo +
           '\0';
}

}  // namespace ecf::daruma
