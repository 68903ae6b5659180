#include "sped/BrioEPCBlocos.h"

#include <string_view>

namespace sped::epc {

namespace {

template <size_t N>
std::string Codigo(const char* const (&Codigos)[N], size_t Indice) {
    return Indice < N ? Codigos[Indice] : std::string();
}
template <size_t N, typename E>
std::string Codigo(const char* const (&Codigos)[N], E Valor) {
    return Codigo(Codigos, static_cast<size_t>(Valor));
}

bool CodigoDeSituacao(int n) {
    return (n >= 1 && n <= 9) || (n >= 49 && n <= 56) || (n >= 60 && n <= 67) || (n >= 70 && n <= 75) || n == 98 ||
           n == 99;
}

std::string DoisDigitos(int n) { return n == 0 ? std::string() : (n < 10 ? "0" : "") + std::to_string(n); }

}  // namespace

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
    static const char* const k[] = {"01", "02", "03", "04", "05", "99"};
    return Codigo(k, Value);
}
std::string IndPgtoToStr(TBrioIndPgto Value) {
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
    static const char* const k[] = {"",   "00", "01", "02", "03", "04", "05", "49",
                                    "50", "51", "52", "53", "54", "55", "99"};
    return Codigo(k, Value);
}

TBlocoEPC::TBlocoEPC(const char* Abertura, const char* Fechamento, std::initializer_list<const char*> Registros,
                     const char* Inicial)
    : FInicial(Inicial),
      FAbertura(Abertura), FFechamento(Fechamento), FContador(Registros) {}

void TBlocoEPC::LimpaRegistros() {
    NovosRegistros();
    FContador.Zera();
    FLinhas = 0;
    LimpaConteudo();
}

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
    const std::string_view reg(REG);
    if (reg != FAbertura && reg != FFechamento && !(FInicial && reg == FInicial)) ++FContador[reg];
}

std::string TBlocoEPC::VarNulo(const TVariant& V, int Decimais) const {
    if (V.IsNumeric() && V.AsNumber() == 0) return Delimitador;
    return Var(V, Decimais);
}

void TBlocoEPC::WriteBloco() {
    FLinhas = 0;
    FContador.Zera();
    WriteRegistroInicial();
    const TOpenBlocos& a = Abertura();
    AddLinha(FAbertura, Inteiro(Ord(a.IND_MOV)));
    if (a.IND_MOV == TBrioIndMov::imComDados) WriteRegistros();
    AddLinha(FFechamento, Inteiro(FLinhas + 1));
}

}  // namespace sped::epc
