/*
 * Builds the command frames sent to an ESC/ECF printer and takes its replies apart. A command
 * object collects parameters as text and Comando joins them behind a fixed header, closed by a
 * checksum. On the way back BlocoCompleto tells whether enough bytes have arrived, and SetResposta
 * decodes a short answer or a whole block, handing the four status bytes to the return-code
 * object. Both directions write lengths in two bytes, low byte first, and leave the opening byte
 * out of the checksum. DescreveErro turns a category and reason into text.
 */
#include "ecf/BrioECFEscECFProtocolo.h"

#include <cmath>

#include "ecf/BrioECFErro.h"

namespace ecf {

namespace escecf {

// Both ends of the range count, so the sum over 1 to 3 takes three bytes. An end beyond the string
// simply stops at the last byte, which lets SetResposta ask for the sum of a truncated block
// without reading outside it.
uint8_t SomaBytes(const std::string& bytes, size_t de, size_t ate) {
    unsigned soma = 0;
    for (size_t i = de; i <= ate && i < bytes.size(); ++i) soma += static_cast<unsigned char>(bytes[i]);
    return static_cast<uint8_t>(soma & 0xFF);
}

namespace {
// Low byte first: 0x2C followed by 0x01 gives 44 + 256 = 300. There is no range check, so the
// caller must know that position i + 1 exists.
int LE16(const std::string& s, size_t i) {
    return static_cast<unsigned char>(s[i]) | static_cast<unsigned char>(s[i + 1]) << 8;
}
}  // namespace

bool BlocoCompleto(const std::string& Retorno) {
    if (Retorno.empty()) return false;
    const auto primeiro = static_cast<unsigned char>(Retorno[0]);
    // The length sits in bytes 9 and 10, so more than ten bytes must be there before LE16 may read
    // it. The 12 is the eleven header bytes plus the checksum: a block announcing 5 data bytes is
    // complete at 17.
    if (primeiro == SOH) return Retorno.size() > 10 && Retorno.size() >= static_cast<size_t>(LE16(Retorno, 9)) + 12;
    if (primeiro == DC1 || primeiro == NAK) return Retorno.size() > 5;
    return false;
}

// For example "12|AB||C" gives "12", "AB" and an empty field; the lone "C" is dropped by the
// length test after the loop. Empty fields between separators are kept, so the positions of the
// later fields do not shift.
std::vector<std::string> DivideCampos(const std::string& BRS) {
    std::vector<std::string> campos;
    size_t ini = 0;
    for (size_t p = BRS.find('|'); p != std::string::npos; p = BRS.find('|', ini)) {
        campos.push_back(BRS.substr(ini, p - ini));
        ini = p + 1;
    }
    // After a final separator ini equals the size and the difference is 0, so well-ended data adds
    // no extra empty field here.
    if (BRS.size() - ini >= 2) campos.push_back(BRS.substr(ini));
    return campos;
}

}  // namespace escecf

// ---- Command ------------------------------------------------------------------------------------

void TBrioECFEscECFComando::SetCMD(uint8_t Value) {
    // The sequence number is left alone; whoever sends the command sets it with SetSEQ. Because
    // the extension and parameters are wiped, SetCMD has to come before SetEXT and the AddParam
    // calls.
    fsCMD = Value;
    fsEXT = 0;
    fsTimeOut = 0;
    fsParams.clear();
}

void TBrioECFEscECFComando::AddParamString(const std::string& AString) {
    // Only trailing blanks go, leading ones stay. A text made of blanks alone becomes an empty
    // parameter, which still takes its place in the frame as a bare separator.
    size_t fim = AString.size();
    while (fim > 0 && AString[fim - 1] == ' ') --fim;
    fsParams.push_back(AString.substr(0, fim));
}

void TBrioECFEscECFComando::AddParamInteger(int AInteger) { fsParams.push_back(std::to_string(AInteger)); }

// The value travels as a whole number without a decimal point: 12.5 with two decimals becomes
// "1250", and 1.234 with three becomes "1234". The receiver has to know the number of decimals
// from the command.
void TBrioECFEscECFComando::AddParamDouble(double ADouble, uint8_t Decimais) {
    // llrint follows the current rounding mode: halves to even.
    fsParams.push_back(std::to_string(std::llrint(ADouble * std::pow(10.0, Decimais))));
}

void TBrioECFEscECFComando::AddParamDateTime(rtl::TDateTime ADateTime, char Tipo, const std::string& FlagHV) {
    // FlagHV is joined straight onto the digits, without a separator, so date, time and flag form
    // a single parameter.
    const char* formato = Tipo == 'D' ? "ddmmyyyy" : (Tipo == 'H' || Tipo == 'T') ? "hhnnss" : "ddmmyyyyhhnnss";
    fsParams.push_back(rtl::FormatDateTime(formato, ADateTime) + FlagHV);
}

std::string TBrioECFEscECFComando::Comando() const {
    // Command 255 is told apart by its extension, and SetCMD resets that to 0, so a forgotten
    // SetEXT is caught here before anything is sent.
    if (fsCMD == 255 && fsEXT == 0) throw EBrioECFErro("Para comandos 255, EXT deve ser especificado");
    std::string brc;
    for (const std::string& p : fsParams) brc += p + "|";
    // The cut comes before the length bytes are written, so length and checksum describe the data
    // really sent. Parameters are counted with their separators: the limit applies to the joined
    // text.
    if (brc.size() > escecf::MaxBRC) brc.resize(escecf::MaxBRC);
    std::string frame;
    frame += static_cast<char>(escecf::SOH);
    frame += static_cast<char>(fsSEQ);
    frame += static_cast<char>(fsCMD);
    frame += static_cast<char>(fsEXT);
    // Low byte, then high byte: 300 bytes of data are announced as 0x2C 0x01, the order LE16 reads
    // on the reply side.
    frame += static_cast<char>(brc.size() & 0xFF);
    frame += static_cast<char>(brc.size() >> 8 & 0xFF);
    frame += brc;
    // The sum starts at index 1 to leave SOH out. The argument is worked out before the byte is
    // appended, so the checksum does not include itself.
    frame += static_cast<char>(escecf::SomaBytes(frame, 1, frame.size() - 1));
    return frame;
}

// ---- Return code --------------------------------------------------------------------------------

void TBrioECFEscECFRET::SetRET(const std::string& Value) {
    // An unchanged code returns before the length test. That also lets an empty text through after
    // Clear, when fsRET is empty too.
    if (Value == fsRET) return;
    if (Value.size() < 4) throw EBrioECFErro("RET deve ter tamanho de 4 bytes");
    // The text is stored as received, while the four numbers come from its first four bytes only.
    // The length test above runs first, so a rejected text leaves the former code in place.
    fsRET = Value;
    fsECF = static_cast<uint8_t>(Value[0]);
    fsFisco = static_cast<uint8_t>(Value[1]);
    fsSPR = static_cast<uint8_t>(Value[2]);
    fsFabricante = static_cast<uint8_t>(Value[3]);
}

void TBrioECFEscECFRET::SetBytes(uint8_t ECF, uint8_t Fisco, uint8_t SPR, uint8_t Fabricante) {
    fsECF = ECF;
    fsFisco = Fisco;
    fsSPR = SPR;
    fsFabricante = Fabricante;
    // The text is rebuilt from the four bytes so that RET and the single getters agree, and a
    // later SetRET with the same bytes is recognised as unchanged.
    fsRET = std::string{static_cast<char>(ECF), static_cast<char>(Fisco), static_cast<char>(SPR),
                        static_cast<char>(Fabricante)};
}

void TBrioECFEscECFRET::Clear() {
    fsRET.clear();
    fsECF = fsFisco = fsSPR = fsFabricante = 0;
}

// ---- Reply --------------------------------------------------------------------------------------

void TBrioECFEscECFResposta::Clear(bool ClearParams) {
    // The decoded fields go back to their starting values, but the raw text in fsResposta stays as
    // it was. Parameters go only on request, since they may have been gathered over several
    // blocks.
    if (ClearParams) fsParams.clear();
    fsRET.Clear();
    fsSEQ = 5;
    fsCMD = fsEXT = fsCAT = fsCHK = 0;
    fsTBR = 0;
    fsBRS.clear();
}

void TBrioECFEscECFResposta::SetResposta(const std::string& Value) {
    // The parameters survive, so the fields of successive blocks pile up in one list. A caller
    // starting a new command must clear them itself.
    Clear(false);
    if (Value.empty()) return;
    const auto primeiro = static_cast<unsigned char>(Value[0]);
    // A text of exactly six bytes counts as a short answer whatever its first byte: byte 1 is the
    // category and bytes 2 to 5 are the return code. It has no checksum to verify and adds no
    // parameters.
    if (Value.size() == 6 || primeiro == escecf::DC1 || primeiro == escecf::NAK) {
        if (Value.size() < 6) throw EBrioECFSemResposta("Tamanho de Resposta muito curto: " +
                                                        std::to_string(Value.size()) + " bytes");
        fsResposta = Value;
        fsCAT = static_cast<uint8_t>(Value[1]);
        fsRET.SetRET(Value.substr(2, 4));
        return;
    }
    // Twelve is the smallest block: eleven header bytes, no data and the checksum. From here on
    // the fixed header positions can be read without further tests.
    if (Value.size() < 12)
        throw EBrioECFSemResposta("Tamanho de Resposta muito curto: " + std::to_string(Value.size()) + " bytes");
    fsResposta = Value;
    fsSEQ = static_cast<uint8_t>(Value[1]);
    fsCMD = static_cast<uint8_t>(Value[2]);
    fsEXT = static_cast<uint8_t>(Value[3]);
    fsCAT = static_cast<uint8_t>(Value[4]);
    fsRET.SetRET(Value.substr(5, 4));
    fsTBR = static_cast<unsigned char>(Value[9]) | static_cast<unsigned char>(Value[10]) << 8;
    fsBRS = Value.substr(11, static_cast<size_t>(fsTBR));
    // The checksum follows the announced data: with 5 data bytes it stands at index 16, right
    // after indexes 11 to 15.
    const size_t posCHK = 11 + static_cast<size_t>(fsTBR);
    fsCHK = posCHK < Value.size() ? static_cast<uint8_t>(Value[posCHK]) : 0;
    const uint8_t soma = escecf::SomaBytes(Value, 1, posCHK - 1);
    // The position is tested as well as the value, because a missing checksum is held as 0 and a
    // sum that happens to be 0 would otherwise pass. The header fields are already set when this
    // throws.
    if (posCHK >= Value.size() || soma != fsCHK)
        throw EBrioECFSemResposta("Erro CHK Resposta. Calculado:" + std::to_string(soma) +
                                  " Recebido:" + std::to_string(fsCHK));
    // Fields are added only after the checksum has matched, so a damaged block leaves the
    // parameter list as it was.
    for (std::string& campo : escecf::DivideCampos(fsBRS)) fsParams.push_back(std::move(campo));
}

// ---- Error texts --------------------------------------------------------------------------------

namespace escecf {

namespace {

// Reasons 1 to 14 of category 5, in order. Categories 6 and 7 borrow texts from it by number, so
// inserting or moving an entry changes their messages too.
const char* const CupomFiscal[] = {
    "Comando enviado não pode ser executado, pois existe um Cupom Fiscal aberto.",
    "Comando enviado não pode ser executado, pois existe um Comprovante Não Fiscal aberto.",
    "Comando enviado não pode ser executado, pois existe um Comprovante de Crédito ou Débito aberto.",
    "Comando enviado não pode ser executado, pois existe um Estorno de Comprovante de Crédito ou Débito aberto.",
    "Comando enviado não pode ser executado, pois existe um Relatório Gerencial aberto.",
    "Comando enviado não pode ser executado, pois o ECF está em repouso.",
    "A quantidade máxima de itens em um Cupom Fiscal foi ultrapassada.",
    "A quantidade de parcelas somente pode ser especificada para os pagamentos que envolvam meios que aceitem "
    "a emissão de CCD.",
    "Limite máximo de pagamentos por documento já foi atingido.",
    "Cancelamento de um Cupom Fiscal somente será permitido após o estorno de todos os CCDs emitidos.",
    "Comando não pode ser executado em documento não pago.",
    "Comando não pode ser executado após desconto ou acréscimo em Subtotal",
    "Comando de acréscimo/desconto já executado.",
    "Comando de consumidor já executado no clichê",
};

// Takes the reason's own number, counted from 1, and does not check it: callers must stay within 1
// to 14.
std::string C(int n) { return CupomFiscal[n - 1]; }

template <size_t N>
std::string Da(const char* const (&lista)[N], int Motivo) {
    // The array's size is deduced by the template, so a table can grow without touching the test.
    // A reason of 0, a negative one or one beyond the end gives an empty text.
    return Motivo >= 1 && static_cast<size_t>(Motivo) <= N ? lista[Motivo - 1] : "";
}

}  // namespace

std::string TextoCategoria(int CAT) {
    switch (CAT) {
        case 1: return "Comando Inválido";
        case 2: return "Erro em parâmetro do comando";
        case 3: return "Overflow de capacidade";
        case 4: return "Erro de contexto";
        case 5: return "Erro em Cupom Fiscal";
        case 6: return "Erro em Comprovante Não Fiscal";
        case 7: return "Erro em Relatório Gerencial ou CCD";
        case 8: return "Erro em Redução Z";
        case 9: return "Integridade";
        case 10: return "Cheque/CMC-7";
        case 11: return "Autenticação";
        case 12: return "Sem Papel";
        case 13: return "Relógio";
        case 14: return "Programação";
        case 15: return "Protocolo";
        case 16: return "Erro específico do Fabricante";
        default: return "";
    }
}

// Categories 12 and 16 have no table here and fall to the empty default. For 16, DescreveErro
// takes the text handed in by its caller instead.
std::string TextoMotivo(int CAT, int Motivo) {
    static const char* const cat1[] = {"O comando enviado para a impressora não existe no Software Básico"};
    static const char* const cat2[] = {"Conteúdo de parâmetro inválido no comando.", "Falta parâmetro no comando",
                                       "Excesso de parâmetros no comando", "COO inicial maior que COO final.",
                                       "CRZ inicial maior que CRZ final", "Data inicial maior que Data final"};
    static const char* const cat3[] = {"Excedeu a capacidade máxima do totalizador."};
    static const char* const cat4[] = {"Comando só pode ser executado em intervenção",
                                       "Comando não pode ser executado em intervenção",
                                       "Comando não pode ser executado localmente",
                                       "Comando não pode ser executado remotamente"};
    static const char* const cat8[] = {"Redução Z pendente ou já realizada na data"};
    static const char* const cat9[] = {
        "Memória Fiscal inicializada em outro ECF",
        "Memória de Fita Detalhe inicializada em outro de ECF.",
        "Marca do ECF, Tipo ou Modelo incompatível com o gravado na Memória Fiscal.",
        "Número de série da MF diferente do gravado na MFD.",
        "Não foi localizado o número de série na MF.",
        "Não foi localizado na MF o registro do BR.",
        "Não foi localizado na MF o Símbolo da moeda.",
        "Não foram localizados na MF os símbolos de criptografia do GT.",
        "Não foi localizado na MF o CNPJ/ IE ou IM do usuário",
        "Versão do Software básico inválida.",
        "Memória Fiscal foi desconectada.",
        "MFD foi desconectada",
        "Erro de gravação na Memória fiscal.",
        "Erro de gravação na MFD",
        "Erro na recuperação de dados da MF.",
        "Erro na recuperação de dados da MFD",
        "Checksum inválido no comando recebido pelo ECF."};
    static const char* const cat10[] = {"Documento não inserido"};
    static const char* const cat11[] = {"Excedida a quantidade permitida.", "Não permitida na condição"};
    static const char* const cat13[] = {"Qualquer alteração do relógio não permitida.",
                                        "Entrada ou saída de verão não permitida",
                                        "Relógio com data/hora anterior ao último documento gravado na MFD.",
                                        "Data/hora do relógio inválida"};
    static const char* const cat14[] = {
        "Índice de alíquota de ICMS já existente.", "Índice de alíquota de ISSQN já existente  ",
        "Índice de ISSQN não permitido.",           "Índice de Meio de pagamento já existente",
        "Índice de Não Fiscal já existente.",       "Índice de relatório gerencial já existente",
        "Excedida a quantidade máxima"};
    static const char* const cat15[] = {"Caractere de controle inválido no comando recebido pelo ECF.",
                                        "Checksum inválido no comando recebido pelo ECF"};
    switch (CAT) {
        case 1: return Da(cat1, Motivo);
        case 2: return Da(cat2, Motivo);
        case 3: return Da(cat3, Motivo);
        case 4: return Da(cat4, Motivo);
        case 5: return Motivo >= 1 && Motivo <= 14 ? C(Motivo) : "";
        case 6:
            if (Motivo >= 1 && Motivo <= 5) return C(Motivo);
            switch (Motivo) {
                case 6: return "A quantidade máxima de itens em um Comprovante Não Fiscal foi ultrapassada.";
                // The numbers run one behind from here: category 5 has an entry of its own in
                // sixth place that this category lacks, so reason 7 takes text 8, reason 8 text 9,
                // and reasons 10 to 13 texts 11 to 14.
                case 7: return C(8);
                case 8: return C(9);
                case 9:
                    return "Cancelamento de um Comprovante Não Fiscal somente será permitido após o estorno de "
                           "todos os CCDs emitidos.";
                case 10: return C(11);
                case 11: return C(12);
                case 12: return C(13);
                case 13: return C(14);
                default: return "";
            }
        case 7:
            if (Motivo >= 1 && Motivo <= 5) return C(Motivo);
            switch (Motivo) {
                case 6: return "Não existe CCD para o pagamento especificado.";
                case 7: return "CCD especificado já foi impresso.";
                case 8: return "CCD especificado já foi re-impresso";
                case 9: return "CCD especificado já foi estornado.";
                case 10: return "CDD não especificado no estorno não foi impresso";
                case 11: return "limite máximo de CCD’s por cupom foi excedido.";
                case 12: return "Comando enviado não pode ser executado dentro de CCD";
                case 13: return "Documento anterior diferente de Cupom Fiscal e Comprovante Não fiscal.";
                case 14: return "Envio de texto genérico para CCD ou Relatório Gerencial já fechado.";
                default: return "";
            }
        case 8: return Da(cat8, Motivo);
        case 9: return Da(cat9, Motivo);
        case 10: return Da(cat10, Motivo);
        case 11: return Da(cat11, Motivo);
        case 13: return Da(cat13, Motivo);
        case 14: return Da(cat14, Motivo);
        case 15: return Da(cat15, Motivo);
        default: return "";
    }
}

std::string DescreveErro(int CAT, int Motivo, const std::string& TextoFabricante) {
    const std::string motivo = CAT == 16 ? TextoFabricante : TextoMotivo(CAT, Motivo);
    // Category 4 with reason 1 reads "Categoria: 4-Erro de contexto" and, on the next line,
    // "Motivo: 1-" with its text. An unknown category keeps its number and dash with nothing after
    // them.
    std::string r = "Categoria: " + std::to_string(CAT) + "-" + TextoCategoria(CAT) + "\r\n" +
                    "Motivo: " + std::to_string(Motivo);
    if (!motivo.empty()) r += "-" + motivo;
    return r;
}

}  // namespace escecf

}  // namespace ecf
