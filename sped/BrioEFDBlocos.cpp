/*
 * Shared support for the blocks: it turns enumeration values into the codes used in the text,
 * counts lines per register, checks the file period and raises the common errors. The code
 * functions all index a table by the ordinal of the value, so each table must keep the order of
 * its enumeration. The counter is built with a block's register codes, raised while lines are
 * written, and read at the end as 9900 rows.
 */
#include "sped/BrioEFDBlocos.h"

#include "platform/rtl/DateUtils.h"

namespace sped {

namespace {

// N comes from the array itself, so the limit follows the table when entries are added. An ordinal
// outside the table gives an empty string; a negative one becomes a huge size_t and ends the same
// way.
template <size_t N>
std::string Codigo(const char* const (&Codigos)[N], size_t Indice) {
    return Indice < N ? Codigos[Indice] : std::string();
}

}  // namespace

std::string IndPerfilToStr(TBrioIndPerfil Value) {
    static const char* const kCodigos[] = {"A", "B", "C"};
    return Codigo(kCodigos, static_cast<size_t>(Value));
}

// Codes run one ahead of the ordinals: 0 gives "001" and 10 gives "011".
std::string CodVerToStr(TBrioCodVer Value) {
    static const char* const kCodigos[] = {"001", "002", "003", "004", "005", "006", "007", "008", "009", "010", "011"};
    return Codigo(kCodigos, static_cast<size_t>(Value));
}

// The last entry breaks the sequence: ordinal 11 gives "99", so a new value must not simply be
// appended after it without matching the enumeration.
std::string TipoItemToStr(TBrioTipoItem Value) {
    static const char* const kCodigos[] = {"00", "01", "02", "03", "04", "05", "06", "07", "08", "09", "10", "99"};
    return Codigo(kCodigos, static_cast<size_t>(Value));
}

std::string IndFrtToStr(TBrioIndFrt Value) {
    // Ordinal 3 gives "9", and ordinal 4 gives an empty field on purpose-made entry, the same text
    // an out-of-range value would give.
    static const char* const kCodigos[] = {"0", "1", "2", "9", ""};
    return Codigo(kCodigos, static_cast<size_t>(Value));
}

std::string TipoFreteRedespachoToStr(TBrioTipoFreteRedespacho Value) {
    static const char* const kCodigos[] = {"0", "1", "2", "9", ""};
    return Codigo(kCodigos, static_cast<size_t>(Value));
}

std::string IndOperSTToStr(TBrioIndOperST Value) {
    static const char* const kCodigos[] = {"0", "1"};
    return Codigo(kCodigos, static_cast<size_t>(Value));
}

std::string TipoTransporteToStr(TBrioTipoTransporte Value) {
    // Position and code agree up to "5"; ordinal 6 gives "9".
    static const char* const kCodigos[] = {"0", "1", "2", "3", "4", "5", "9"};
    return Codigo(kCodigos, static_cast<size_t>(Value));
}

std::string TipoTituloToStr(TBrioTipoTitulo Value) {
    static const char* const kCodigos[] = {"00", "01", "02", "03", "99"};
    return Codigo(kCodigos, static_cast<size_t>(Value));
}

std::string IndVeicOperToStr(TBrioIndVeicOper Value) {
    static const char* const kCodigos[] = {"0", "1", "2", "3", "9"};
    return Codigo(kCodigos, static_cast<size_t>(Value));
}

std::string CodSitToStr(TBrioCodSit Value) {
    static const char* const kCodigos[] = {"00", "01", "02", "03", "04", "05", "06", "07", "08"};
    return Codigo(kCodigos, static_cast<size_t>(Value));
}

std::string TipoTarifaToStr(TBrioTipoTarifa Value) {
    static const char* const kCodigos[] = {"0", "1", "2", "9"};
    return Codigo(kCodigos, static_cast<size_t>(Value));
}

std::string OrigemDoctoToStr(TBrioOrigemDocto Value) {
    static const char* const kCodigos[] = {"0", "1", "2", "9"};
    return Codigo(kCodigos, static_cast<size_t>(Value));
}

std::string ConhecEmbarqueToStr(TBrioConhecEmbarque Value) {
    // The codes have gaps, so they cannot be computed from the ordinal: 3 gives "04", 4 gives
    // "06", 13 gives "16" and 18 gives "91".
    static const char* const kCodigos[] = {"01", "02", "03", "04", "06", "07", "08", "09", "10", "11", "12", "13", "14", "16", "17", "18", "19", "20", "91", "92", "93", "99"};
    return Codigo(kCodigos, static_cast<size_t>(Value));
}

std::string MovimentoBensToStr(TBrioMovimentoBens Value) {
    // Letter codes, matched by position alone; reordering the enumeration would silently change
    // the movement that is written.
    static const char* const kCodigos[] = {"SI", "IM", "IA", "CI", "MC", "BA", "AT", "PE", "OT"};
    return Codigo(kCodigos, static_cast<size_t>(Value));
}

std::string ClasseConsumoToStr(TBrioClasseConsumo Value) {
    static const char* const kCodigos[] = {"01", "02", "03", "04", "05", "06", "07", "08"};
    return Codigo(kCodigos, static_cast<size_t>(Value));
}

std::string DispositivoToStr(TBrioDispositivo Value) {
    static const char* const kCodigos[] = {"00", "01", "02", "03", "04", "05"};
    return Codigo(kCodigos, static_cast<size_t>(Value));
}

std::string MotInvToStr(TBrioMotInv Value) {
    // Starts at "01" for ordinal 0. Block H uses it for the optional last field of H005.
    static const char* const kCodigos[] = {"01", "02", "03", "04", "05"};
    return Codigo(kCodigos, static_cast<size_t>(Value));
}

// Does not return: it throws EListError with the index in the text, as in "(5)" for index 5.
void ErroIndice(int Index) {
    throw rtl::EListError("Índice da lista fora dos limites (" + std::to_string(Index) + ")");
}

TContadorRegistros::TContadorRegistros(std::initializer_list<const char*> Ordem) {
    for (const char* reg : Ordem) {
        // The position is taken before the push_back, so it is the index the new item is about to
        // get. With a repeated code, emplace keeps the first position, and lookups go there.
        FIndice.emplace(Chave(reg), FItens.size());
        FItens.push_back({reg, 0});
    }
}

// Packs four characters into one integer, first character highest: "K100" becomes 0x4B313030. The
// step through unsigned char keeps characters above 127 from spreading their sign bit over the
// others. 0 means that the text has no usable key.
uint32_t TContadorRegistros::Chave(std::string_view REG) {
    if (REG.size() != 4) return 0;
    return static_cast<uint32_t>(static_cast<unsigned char>(REG[0])) << 24 |
           static_cast<uint32_t>(static_cast<unsigned char>(REG[1])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(REG[2])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(REG[3]));
}

size_t TContadorRegistros::Posicao(std::string_view REG) const {
    // Four-character codes are settled by the index alone, found or not. Codes of another length
    // have key 0 and fall through to the text comparison below.
    if (const uint32_t chave = Chave(REG); chave != 0) {
        const auto it = FIndice.find(chave);
        return it == FIndice.end() ? std::string_view::npos : it->second;
    }
    for (size_t i = 0; i < FItens.size(); ++i)
        if (FItens[i].REG_BLC == REG) return i;
    return std::string_view::npos;
}

// Returns a reference so that callers can increment in place. An unknown code throws instead of
// creating an entry, which keeps the set of registers fixed.
int& TContadorRegistros::operator[](std::string_view REG) {
    const size_t i = Posicao(REG);
    if (i == std::string_view::npos)
        throw EBrioSPEDFiscalException("Registro \"" + std::string(REG) + "\" não pertence a este bloco!");
    return FItens[i].QTD_REG_BLC;
}

// The tolerant counterpart of operator[]: an unknown code reads as 0.
int TContadorRegistros::Valor(std::string_view REG) const {
    const size_t i = Posicao(REG);
    return i == std::string_view::npos ? 0 : FItens[i].QTD_REG_BLC;
}

void TContadorRegistros::Zera() {
    // Codes and positions stay, so the index remains correct and the object can be reused.
    for (TContagemRegistro& c : FItens) c.QTD_REG_BLC = 0;
}

void TContadorRegistros::Soma(const TContadorRegistros& Outro) {
    // Adds by position without comparing codes, so both counters must be built from the same list
    // in the same order. If the lengths differ, the extra entries are left alone.
    for (size_t i = 0; i < FItens.size() && i < Outro.FItens.size(); ++i) FItens[i].QTD_REG_BLC += Outro.FItens[i].QTD_REG_BLC;
}

// Registers without lines are dropped unless named in Sempre. With K100 at 1, K200 at 5 and K210
// at 0, the result has two rows; naming K210 in Sempre adds a third with 0. A name that the
// counter lacks adds nothing.
TContagemRegistros TContadorRegistros::Linhas(std::initializer_list<const char*> Sempre) const {
    TContagemRegistros linhas;
    for (const TContagemRegistro& c : FItens) {
        bool sempre = false;
        for (const char* s : Sempre) sempre = sempre || c.REG_BLC == s;
        if (c.QTD_REG_BLC > 0 || sempre) linhas.push_back(c);
    }
    return linhas;
}

// Requires whole months but not a single one: 1 January to 31 March satisfies the day rules. The
// comparisons between dates drop the time of day, so a time in either value does not affect them.
void ChecaPeriodo(const TBrioTXTClass& Txt, rtl::TDateTime DT_INI, rtl::TDateTime DT_FIN) {
    Txt.Check(rtl::DayOf(DT_INI) == 1,
              "CHECAGEM INICIAL: A data inicial deve corresponder ao primeiro dia do mês informado!");
    Txt.Check(rtl::DateOf(DT_FIN) >= rtl::DateOf(DT_INI),
              "CHECAGEM INICIAL: A data final deve se maior que a data inicial!");
    // Today is accepted, so the current month passes only once its last day has arrived.
    Txt.Check(rtl::DateOf(DT_FIN) <= rtl::Date(),
              "CHECAGEM INICIAL: A data final \"%s\" não pode ser superior a data atual \"%s\"!",
              {rtl::DateToStr(DT_FIN), rtl::DateToStr(rtl::Date())});
    // The month length comes from DT_FIN itself, which covers leap years: 28 February 2024 is not
    // accepted, 29 February is.
    Txt.Check(rtl::DayOf(DT_FIN) == rtl::DaysInMonth(DT_FIN),
              "CHECAGEM INICIAL: A data final deve corresponder ao último dia do mês informado!");
}

// Always throws; the child code comes first and the parent second, the same order in which the
// blocks pass them to UltimoPai.
void ErroSemPai(const char* Registro, const char* Pai) {
    throw rtl::Exception(std::string("O registro ") + Registro + " deve ser filho do registro " + Pai +
                         ", e não existe nenhum " + Pai + " pai!");
}

}  // namespace sped
