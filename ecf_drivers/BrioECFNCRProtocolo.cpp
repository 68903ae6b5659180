/*
 * Turns commands into packets, received bytes into fields, and error codes into Portuguese text. A
 * command is opened with SetComando, filled with AddParam and serialised by PacoteEnvio, which
 * closes it with the sum from Soma. On the way back RespostaCompleta tells when enough bytes have
 * arrived, and SetResposta then checks them and cuts the data by the widths in LargurasResposta.
 * For a CAN reply it keeps two error bytes instead, which DescRetorno words through TextoErro. The
 * lookup tables are built on first use and stay constant.
 */
#include "ecf_drivers/BrioECFNCRProtocolo.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <utility>

#include "ecf/BrioECFErro.h"
#include "platform/rtl/SysUtils.h"

namespace ecf {

namespace ncr {

// The sum wraps at 256: bytes 0xFF and 0x02 add up to 0x101 and give 0x01.
uint8_t Soma(const std::string& Bytes) {
    unsigned s = 0;
    for (unsigned char c : Bytes) s += c;
    return static_cast<uint8_t>(s & 0xFF);
}

// The widths are the sole description of a reply's layout, as the data has no separators. A wrong
// width shifts the fields after it. For command 161 the widths 4, 6, 6, 1 put the fields at
// offsets 0, 4, 10 and 16.
const std::vector<uint8_t>& LargurasResposta(uint8_t Cmd) {
    static const std::map<uint8_t, std::vector<uint8_t>> tabela = {
        {1, {20, 1, 20, 7, 20, 19, 6, 6, 1}},
        {3, {3, 20, 20, 20, 18, 6, 6, 1}},
        {7, {3}},
        {12, {6, 6, 1}},
        {15, {4}},
        {60, {1, 6, 6, 6, 1, 4, 6, 3, 18, 6}},
        {63, {1}},
        {64, {2, 2, 4, 1, 1}},
        {65, {1, 6}},
        {66, {1, 1, 1}},
        {67, {1}},
        {68, {1}},
        {69, {18}},
        {70, {18}},
        {71, {18}},
        {72, {18, 18}},
        {74, {18, 4, 4, 4, 4}},
        {76, {6, 18}},
        {160, {2}},
        {161, {4, 6, 6, 1}},
        {162, {15, 6, 6, 1}},
        {163, {2}},
        {165, {2}},
        {166, {1, 15, 6, 6, 1}},
        {167, {2}},
        {169, {2}},
        {187, {3, 1, 1, 1, 1, 1, 1, 1, 1, 3, 1, 2, 4}},
        {189, {2, 2, 2, 6, 6, 1}},
        {216, {64}},
        {220, {6}},
        {221, {6}},
        {224, {4, 4, 4}},
        {225, {2, 2, 1, 2, 18}},
        {226, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    };
    // Static because a reference to it is returned and must stay valid after the call.
    static const std::vector<uint8_t> nenhum;
    const auto it = tabela.find(Cmd);
    return it == tabela.end() ? nenhum : it->second;
}

namespace {

// One error class: its subject, and the codes within it that are known. A single code is written
// as a range with equal ends.
struct TClasseErro {
    const char* Assunto;
    std::vector<std::pair<int, int>> Codigos;  // ranges, inclusive
};

// Fallback for codes that have no sentence of their own in TextosErro. Codes left out of the
// ranges stay unknown on purpose of the lookup: TextoErro returns an empty text for them.
const std::map<int, TClasseErro>& ClassesErro() {
    static const std::map<int, TClasseErro> t = {
        {7, {"comunicação", {{1, 7}, {9, 12}}}},
        {8, {"área da 2a via do comprovante vinculado", {{1, 1}}}},
        {9, {"dia fiscal e Redução Z", {{0, 3}, {253, 255}}}},
        {10, {"comando e seção", {{0, 1}, {3, 3}}}},
        {11, {"configuração, usuário, número de série, intervenção e faixas",
              {{0, 8}, {16, 16}, {32, 32}, {48, 51}, {53, 53}, {64, 69}, {80, 80}, {157, 159}, {179, 184},
               {186, 191}, {204, 207}, {222, 222}, {238, 238}, {246, 249}, {251, 255}}}},
        {12, {"documento aberto",
              {{4, 4}, {7, 7}, {9, 9}, {13, 15}, {227, 231}, {233, 235}, {238, 240}, {243, 243}, {245, 255}}}},
        {13, {"fase do documento", {{0, 11}}}},
        {16, {"relógio e horário de verão", {{0, 5}, {8, 10}}}},
        {17, {"registradores de alíquotas, não fiscais, pagamentos, unidades e relatórios",
              {{0, 4}, {6, 8}, {10, 11}, {13, 21}}}},
        {18, {"valores de itens, descontos, acréscimos e pagamentos", {{0, 3}, {5, 13}, {17, 27}}}},
        {19, {"NVRAM", {{1, 1}}}},
        {20, {"leituras manuais", {{4, 4}, {7, 7}, {9, 9}, {13, 14}, {255, 255}}}},
        {21, {"memória fiscal, papel, cheque, autenticação, mecanismo, CMC-7 ou MFD",
              {{18, 21}, {27, 31}, {34, 37}, {39, 44}, {47, 47}, {64, 65}, {80, 82}, {95, 98}, {111, 111},
               {131, 133}, {136, 138}, {144, 146}, {161, 164}}}},
        {22, {"estouro", {{0, 1}, {3, 9}}}},
        {23, {"erro fatal ou checksum", {{0, 2}, {17, 17}, {33, 33}}}},
        {24, {"inicialização do hardware", {{1, 1}, {3, 3}, {8, 9}, {17, 18}, {64, 67}, {70, 70}, {86, 88},
                                            {160, 160}, {181, 181}}}},
        {25, {"modelos e buffers da MFD", {{145, 146}, {149, 156}}}},
        {26, {"registros da memória fiscal", {{1, 2}, {16, 29}, {31, 35}}}},
        {27, {"chaves DIP", {{1, 1}}}},
        {29, {"mecanismo de impressão", {{1, 5}}}},
        {31, {"formato do cheque", {{1, 18}}}},
        {32, {"velocidade da porta serial", {{1, 1}}}},
    };
    return t;
}

// Exact sentences keyed by class and code. TextoErro looks here before the ranges, so an entry
// added here replaces the general wording for that code.
const std::map<std::pair<int, int>, const char*>& TextosErro() {
    static const std::map<std::pair<int, int>, const char*> t = {
        {{7, 3}, "O pacote de comando recebido pelo ECF contém erro de protocolo ou checksum."},
        {{7, 12}, "A porta serial não foi iniciada."},
        {{8, 1}, "A área destinada a armazenar as linhas para impressão da 2a via do Comprovante de Crédito ou "
                 "Débito esgotou-se. O Comprovante de Crédito ou Débito deverá ser encerrado."},
        {{9, 1}, "Sem a realização do comando Início do Dia, é permitida apenas a emissão de Leitura X e Leitura "
                 "da Memória Fiscal."},
        {{9, 253}, "Já passam de 2:00 hs da manhã do dia seguinte ao dia do movimento corrente. O início de um "
                   "novo Cupom Fiscal, Comprovante Não Fiscal e Relatório Gerencial somente será permitido após "
                   "a abertura de uma nova data de movimento."},
        {{9, 255}, "Já foi realizada uma Redução Z na data corrente."},
        {{10, 0}, "Comando inválido recebido pelo firmware."},
        {{11, 0}, "É mandatório realizar o acerto do relógio interno do ECF."},
        {{11, 254}, "O comando enviado somente pode ser submetido ao ECF em Modo de Intervenção Técnica."},
        {{12, 4}, "O comando enviado não pode ser executado pois existe um Cupom Fiscal aberto."},
        {{12, 7}, "O comando enviado não pode ser executado pois existe um Comprovante Não Fiscal aberto."},
        {{12, 9}, "O comando enviado não pode ser executado pois existe um Comprovante de Crédito ou Débito "
                  "aberto."},
        {{12, 13}, "O comando enviado não pode ser executado pois existe um Estorno de Comprovante de Crédito ou "
                   "Débito aberto."},
        {{12, 14}, "O comando enviado não pode ser executado pois existe um Relatório Gerencial aberto."},
        {{12, 15}, "O comando enviado não pode ser executado pois o ECF está em repouso."},
        {{12, 250}, "O limite máximo de 30 pagamentos por documento já foi atingido."},
        {{13, 0}, "Comando não pode ser executado antes da impressão do clichê."},
        {{13, 4}, "Comando não pode ser executado em documento sem pagamentos."},
        {{13, 6}, "Comando não pode ser executado em documentos totalmente pagos."},
        {{16, 9}, "A alteração do horário de verão somente é permitida imediatamente após a Redução Z."},
        {{17, 1}, "A quantidade máxima de parciais foi excedida."},
        {{18, 2}, "Desconto maior ou igual a venda líquida."},
        {{18, 27}, "O valor total do registro deve ser igual ao produto da quantidade pelo preço unitário."},
        {{20, 255}, "As leituras manuais não podem ser executadas com a iniciação do ECF incompleta."},
        {{21, 64}, "Fim de bobina."},
        {{21, 65}, "Bobina acabando."},
        {{21, 131}, "Tampa aberta."},
        {{23, 1}, "Checksum inválido no pacote recebido no ECF."},
        {{23, 2}, "ECF encontra-se em erro fatal."},
        {{26, 35}, "Erro de integridade no MD5."},
        {{32, 1}, "Velocidade da porta serial inválida."},
    };
    return t;
}

}  // namespace

// Looks from the specific to the general. Class 18 code 27 has its own sentence; class 18 code 5
// falls in the range 5 to 13 and gets the subject plus "(código 5)"; class 18 code 4 lies between
// two ranges and gives an empty text.
std::string TextoErro(uint8_t Classe, uint8_t Codigo) {
    static const char* const simples[] = {
        "Tamanho do parâmetro menor que o mínimo permitido.", "Tamanho do parâmetro maior que o máximo permitido.",
        "Conteúdo do parâmetro inválido.",                    "Falta parâmetro.",
        "Excesso de parâmetros.",                             "Caractere inválido no parâmetro.",
    };
    // In classes 1 to 6 the class alone decides the text and the code is ignored.
    if (Classe >= 1 && Classe <= 6) return simples[Classe - 1];
    const auto& textos = TextosErro();
    const auto t = textos.find({Classe, Codigo});
    if (t != textos.end()) return t->second;
    const auto& classes = ClassesErro();
    const auto c = classes.find(Classe);
    if (c == classes.end()) return {};
    for (const auto& [de, ate] : c->second.Codigos)
        if (Codigo >= de && Codigo <= ate)
            return std::string("Erro de ") + c->second.Assunto + " (código " + std::to_string(Codigo) + ").";
    return {};
}

// Called on a growing buffer, so a false answer means that more bytes are needed, not that the
// reply is bad. Content is checked later, by SetResposta.
bool RespostaCompleta(const std::string& Bytes) {
    if (Bytes.empty()) return false;
    if (Bytes[0] == DC1) return true;
    // Five bytes are enough for both kinds: a CAN reply has its error pair at offsets 3 and 4, and
    // a SOH reply has its length there.
    if (Bytes.size() < 5) return false;
    if (Bytes[0] != SOH) return true;
    // The length is two bytes, low byte first: 0x2C and 0x01 mean 44 + 256 = 300. The uint8_t
    // casts keep bytes above 127 from turning negative where char is signed.
    const size_t n = static_cast<uint8_t>(Bytes[3]) + 256u * static_cast<uint8_t>(Bytes[4]);
    // The 6 covers SOH, sequence, command, two length bytes and the check byte, so 300 data bytes
    // make a reply of 306.
    return Bytes.size() >= n + 6;
}

std::string Numero(double Valor) {
    char buf[64];
    // Fifteen significant digits hide binary noise: 0.1 + 0.2 prints as 0.3, not
    // 0.30000000000000004.
    std::snprintf(buf, sizeof buf, "%.15g", Valor);
    std::string s = buf;
    for (char& c : s)
        if (c == '.') c = ',';
    return s == "-0" ? "0" : s;
}

std::string Numero2(double Valor) { return rtl::FormatFloat("#,##0.00", Valor); }

}  // namespace ncr

using namespace ncr;

// Must come before AddParam, since it empties the parameter list.
void TBrioECFNCRComando::SetComando(const std::string& Value) {
    // The wrap goes from 255 to 1, so 0 is skipped. With the initial value of 1, the first command
    // goes out as 2.
    fsSeq = fsSeq < 255 ? static_cast<uint8_t>(fsSeq + 1) : 1;
    fsParams.clear();
    fsTimeOut = 0;
    fsComando = Value;
}

// Worked example: sequence 2, command "7" and no parameters give the bytes 01 02 07 00 09.
std::string TBrioECFNCRComando::PacoteEnvio() const {
    std::string bloco;
    for (const auto& p : fsParams) bloco += p + '\\';
    std::string corpo;
    corpo += static_cast<char>(fsSeq);
    // The command is held as decimal text and sent as one byte; text that is not a number is sent
    // as 0.
    corpo += static_cast<char>(static_cast<uint8_t>(rtl::StrToIntDef(fsComando, 0)));
    // Counts the separators too: "AB" and "C" become a block of 5 bytes. The count travels in a
    // single byte, so the block has to fit in 255.
    corpo += static_cast<char>(static_cast<uint8_t>(bloco.size()));
    corpo += bloco;
    // SOH is outside the sum; the sequence, command, length and parameters are inside it.
    return std::string(1, SOH) + corpo + static_cast<char>(Soma(corpo));
}

// Everything is cleared first, so a reply that is rejected with an exception cannot leave fields
// of the former reply behind.
void TBrioECFNCRResposta::SetResposta(const std::string& Value) {
    fsParams.clear();
    fsSeq = 0;
    fsCmd = 0;
    fsRetorno.clear();
    fsChkSum.clear();
    fsResposta.clear();
    fsPosParam.clear();
    // An empty reply is accepted and simply leaves the object blank.
    if (Value.empty()) return;
    fsResposta = Value;
    if (Value[0] != SOH && Value[0] != CAN)
        throw EBrioECFErro("Resposta inválida. Não inicia com SOH (01) ou CAN (24) ");
    // A refusal carries no fields: just the class and code are kept, while Seq and Cmd stay 0. It
    // returns before the check-byte test, which applies to SOH replies.
    if (Value[0] == CAN) {
        fsRetorno = Value.size() >= 5 ? Value.substr(3, 2) : std::string();
        return;
    }
    fsChkSum = Value.substr(Value.size() - 1);
    // What the sum covers: the bytes between SOH and the check byte, both excluded.
    const std::string meio = Value.size() >= 2 ? Value.substr(1, Value.size() - 2) : std::string();
    // Six bytes is a SOH reply without data, the shortest possible. The size test comes first, so
    // the fixed offsets read below exist.
    if (Value.size() < 6 || static_cast<uint8_t>(fsChkSum[0]) != Soma(meio))
        throw EBrioECFErro(meio + " | " + Value + "Resposta inválida. CheckSum da Resposta não está correto.");
    fsSeq = static_cast<uint8_t>(Value[1]);
    fsCmd = static_cast<uint8_t>(Value[2]);
    const size_t n = static_cast<uint8_t>(Value[3]) + 256u * static_cast<uint8_t>(Value[4]);
    const std::string dados = Value.substr(5, n);
    fsPosParam = LargurasResposta(fsCmd);
    size_t pos = 0;
    for (uint8_t w : fsPosParam) {
        // A field that the data does not reach is stored empty, so the number of parameters
        // follows the width table and later fields keep their numbers.
        fsParams.push_back(pos < dados.size() ? dados.substr(pos, w) : std::string());
        pos += w;
    }
}

std::string TBrioECFNCRResposta::DescRetorno() const {
    // A SOH reply leaves fsRetorno empty and so has no description. An unknown error pair also
    // gives an empty text, so emptiness alone is no proof of success.
    if (fsRetorno.size() < 2) return {};
    return TextoErro(static_cast<uint8_t>(fsRetorno[0]), static_cast<uint8_t>(fsRetorno[1]));
}

}  // namespace ecf
