/*
 * Turns coded values into the text of their fields and runs the writing of a block. WriteBloco
 * puts out the opening line, has the derived class write its registers, and closes with the line
 * count; AddLinha keeps the tallies on the way. For long lists, ContaPendente decides when
 * complete records may go ahead, AdiantaComo writes them to a side file, and EmiteAdiantados
 * copies them back at their company's place. Lines written ahead have their own counters, which
 * join the block's totals only in WriteBloco.
 */
#include "sped/BrioEPCBlocos.h"

#include <string_view>

namespace sped::epc {

namespace {

// The tables below are indexed by the ordinal of their enum, so a new enum value needs its code at
// the same position.
template <size_t N>
std::string Codigo(const char* const (&Codigos)[N], size_t Indice) {
    // An ordinal beyond the table gives an empty field instead of reading past its end.
    return Indice < N ? Codigos[Indice] : std::string();
}
template <size_t N, typename E>
std::string Codigo(const char* const (&Codigos)[N], E Valor) {
    return Codigo(Codigos, static_cast<size_t>(Valor));
}

// The gaps matter: 9 and 49 are situations, 10 to 48 are not.
bool CodigoDeSituacao(int n) {
    return (n >= 1 && n <= 9) || (n >= 49 && n <= 56) || (n >= 60 && n <= 67) || (n >= 70 && n <= 75) || n == 98 ||
           n == 99;
}

// Gives "" for 0, "01" for 1 and "49" for 49, so the not-set value leaves its field empty.
std::string DoisDigitos(int n) { return n == 0 ? std::string() : (n < 10 ? "0" : "") + std::to_string(n); }

}  // namespace

// The cast is right because the enum values are the codes themselves; the test before it keeps out
// numbers without an enumerator, 0 included.
bool CstPisDeCodigo(int Codigo, TBrioCstPis& Valor) {
    if (!CodigoDeSituacao(Codigo)) return false;
    Valor = static_cast<TBrioCstPis>(Codigo);
    return true;
}

bool CstCofinsDeCodigo(int Codigo, TBrioCstCofins& Valor) {
    if (!CodigoDeSituacao(Codigo)) return false;
    Valor = static_cast<TBrioCstCofins>(Codigo);
    return true;
}

std::string VersaoLeiauteToStr(TBrioVersaoLeiaute Value) {
    static const char* const k[] = {"001", "002", "003", "004", "005", "006", ""};
    return Codigo(k, Value);
}
std::string IndSitEspToStr(TBrioIndSitEsp Value) {
    static const char* const k[] = {"0", "1", "2", "3", "4", ""};
    return Codigo(k, Value);
}
std::string IndNatPJToStr(TBrioIndNatPJ Value) {
    static const char* const k[] = {"00", "01", "02", "03", "04", "05"};
    return Codigo(k, Value);
}
std::string IndAtividadeToStr(TBrioIndAtividade Value) {
    // The codes jump at the end: indAtivoOutros has ordinal 5 but is written as 9.
    static const char* const k[] = {"0", "1", "2", "3", "4", "9"};
    return Codigo(k, Value);
}
std::string CodIncTribToStr(TBrioCodIncTrib Value) {
    static const char* const k[] = {"1", "2", "3", ""};
    return Codigo(k, Value);
}
std::string IndAproCredToStr(TBrioIndAproCred Value) {
    static const char* const k[] = {"1", "2", ""};
    return Codigo(k, Value);
}
std::string CodTipoContToStr(TBrioCodTipoCont Value) {
    static const char* const k[] = {"1", "2", ""};
    return Codigo(k, Value);
}
std::string IndRegCumToStr(TBrioIndRegCum Value) {
    static const char* const k[] = {"1", "2", "9", ""};
    return Codigo(k, Value);
}
std::string SituacaoDFToStr(TBrioSituacaoDF Value) {
    static const char* const k[] = {"00", "01", "02", "03", "04", "05", "06", "07", "08"};
    return Codigo(k, Value);
}
std::string CodSitFToStr(TBrioCodSitF Value) {
    static const char* const k[] = {"00", "01", "02", "03", "04", "05", "06", "07", "08"};
    return Codigo(k, Value);
}
std::string IndEscrituracaoToStr(TBrioIndEscrituracao Value) {
    static const char* const k[] = {"1", "2"};
    return Codigo(k, Value);
}
std::string IndRecToStr(TBrioIndRec Value) {
    // Codes start at 01 while ordinals start at 0, so crItemVendido (4) gives 05; crOutros (5)
    // gives 99.
    static const char* const k[] = {"01", "02", "03", "04", "05", "99"};
    return Codigo(k, Value);
}
std::string IndPgtoToStr(TBrioIndPgto Value) {
    // The third and fourth values share the code 9, so the text cannot be turned back into one
    // value.
    static const char* const k[] = {"0", "1", "9", "9", ""};
    return Codigo(k, Value);
}
std::string CstPisToStr(TBrioCstPis Value) { return DoisDigitos(static_cast<int>(Value)); }
std::string CstCofinsToStr(TBrioCstCofins Value) { return DoisDigitos(static_cast<int>(Value)); }
std::string CstIcmsToStr(TBrioCstIcms Value) {
    static const char* const k[] = {"", "000", "010", "020", "040", "041", "060", "070"};
    return Codigo(k, Value);
}
std::string CstIpiToStr(TBrioCstIpi Value) {
    // Ordinal 7, stipiOutrasEntradas, gives 49 and ordinal 8, stipiSaidaTributada, gives 50.
    static const char* const k[] = {"",   "00", "01", "02", "03", "04", "05", "49",
                                    "50", "51", "52", "53", "54", "55", "99"};
    return Codigo(k, Value);
}

// Both counters get the same register list, so the tally of the lines written ahead can be added
// to the block's own. The codes are kept as pointers, not copied, and must outlive the block;
// string literals do.
TBlocoEPC::TBlocoEPC(const char* Abertura, const char* Fechamento, std::initializer_list<const char*> Registros,
                     const char* Inicial)
    : FInicial(Inicial),
      FAbertura(Abertura), FFechamento(Fechamento), FContador(Registros), FContadorAdiantado(Registros) {}

// Drops records, lines and pieces written ahead. The limit stays set, but permission is withdrawn,
// so nothing goes ahead again until SetAdiantavel(true).
void TBlocoEPC::LimpaRegistros() {
    NovosRegistros();
    FContador.Zera();
    FLinhas = 0;
    LimpaConteudo();
    DescartaAdiantados();
    FAdiantavel = false;
}

bool TBlocoEPC::ContaPendente() {
    // Counts even when nothing can go ahead, and is not reset here. With a limit of 3, the fourth
    // call is the first that can return true; if a condition below fails, the next call tries
    // again.
    ++FPendentes;
    if (FLimiteAdiantamento == 0 || FPendentes <= FLimiteAdiantamento) return false;
    // Nothing may stand in the block's lines before what goes ahead, and a block without data
    // writes none of it.
    if (!FAdiantavel || Gravado || NomeArquivo.empty() || LinhasPendentes() != 0) return false;
    // The opening register starts as imSemDados, so nothing goes ahead until the caller has set
    // IND_MOV.
    return Abertura().IND_MOV == TBrioIndMov::imComDados;
}

// Lets Escreve use the ordinary AddLinha path while the file name, buffer size and counters are
// switched to the side file; volta switches them back.
void TBlocoEPC::AdiantaComo(int Pai, const std::function<void()>& Escreve) {
    // Reset before the file is opened, so after a failure the next attempt waits until the limit
    // is passed again.
    FPendentes = 0;
    if (!FAdiantado.Abre()) return;
    const std::string nome = NomeArquivo;
    const int buffer = LinhasBuffer();
    const int64_t de = FAdiantado.Tamanho();
    // The lines counted apart from those of the block's own writing.
    std::swap(FContador, FContadorAdiantado);
    // AddLinha adds to FLinhas, which now holds the ahead count. With 5 lines ahead already and 3
    // more written, the second swap leaves 8 in FLinhasAdiantadas and the block's own count as it
    // was.
    std::swap(FLinhas, FLinhasAdiantadas);
    NomeArquivo = FAdiantado.Nome();
    SetLinhasBuffer(1000);
    const auto volta = [&] {
        LimpaConteudo();
        NomeArquivo = nome;
        SetLinhasBuffer(buffer);
        std::swap(FContador, FContadorAdiantado);
        std::swap(FLinhas, FLinhasAdiantadas);
    };
    // Escreve can throw, for example from a check on a document; the block's own file name and
    // counters must be back before the exception goes on.
    try {
        Escreve();
        WriteBuffer();
    } catch (...) {
        volta();
        throw;
    }
    volta();
    // Consecutive pieces of one company become one: 0 to 500 followed by 500 to 900 is kept as 0
    // to 900.
    if (!FPedacos.empty() && FPedacos.back().Pai == Pai) FPedacos.back().Ate = FAdiantado.Tamanho();
    else FPedacos.push_back({Pai, de, FAdiantado.Tamanho()});
}

// Pieces are copied in the order they were made, which keeps the records in theirs. The lines are
// not counted here; WriteBloco adds them.
void TBlocoEPC::EmiteAdiantados(int Pai) {
    for (const TPedaco& p : FPedacos) {
        if (p.Pai != Pai) continue;
        WriteBuffer();  // what stands before them
        LimpaConteudo();
        // The copy writes to the same file by name, so what was already written has to be in it
        // first.
        DescarregaArquivo();
        FAdiantado.CopiaPara(NomeArquivo, p.De, p.Ate);
    }
}

void TBlocoEPC::DescartaAdiantados() {
    FAdiantado.Fecha();
    FPedacos.clear();
    FContadorAdiantado.Zera();
    FLinhasAdiantadas = 0;
    FPendentes = 0;
}

// The opening and closing registers, and the initial one if there is one, are reported as one line
// each without being tallied.
TContagemRegistros TBlocoEPC::Contagem9900() const {
    TContagemRegistros linhas;
    if (FInicial) linhas.push_back({FInicial, 1});
    linhas.push_back({FAbertura, 1});
    for (TContagemRegistro& c : FContador.Linhas()) linhas.push_back(std::move(c));
    linhas.push_back({FFechamento, 1});
    return linhas;
}

void TBlocoEPC::AddLinha(const char* REG, const std::string& Campos) {
    Add(LFill(REG) + Campos);
    ++FLinhas;
    // A string_view compares the text of the codes; comparing the pointers would not be reliable.
    const std::string_view reg(REG);
    // Left out of the tally because Contagem9900 adds them itself; otherwise they would appear
    // twice.
    if (reg != FAbertura && reg != FFechamento && !(FInicial && reg == FInicial)) ++FContador[reg];
}

std::string TBlocoEPC::VarNulo(const TVariant& V, int Decimais) const {
    // A lone delimiter is an empty field. A value that is not numeric goes on to Var.
    if (V.IsNumeric() && V.AsNumber() == 0) return Delimitador;
    return Var(V, Decimais);
}

void TBlocoEPC::WriteBloco() {
    // Both counts start afresh, so lines from an earlier run do not add up.
    FLinhas = 0;
    FContador.Zera();
    WriteRegistroInicial();
    const TOpenBlocos& a = Abertura();
    AddLinha(FAbertura, Inteiro(Ord(a.IND_MOV)));
    if (a.IND_MOV == TBrioIndMov::imComDados) {
        WriteRegistros();
        // The lines written ahead are in the file now.
        FContador.Soma(FContadorAdiantado);
        FLinhas += FLinhasAdiantadas;
    }
    // Has to come after the totals are added, since it clears the ahead counters.
    DescartaAdiantados();
    // The closing line counts itself, but AddLinha adds it only after the text is built, hence the
    // + 1. A block without data and without an initial register has FLinhas at 1 here and writes
    // 2.
    AddLinha(FFechamento, Inteiro(FLinhas + 1));
}

}  // namespace sped::epc
