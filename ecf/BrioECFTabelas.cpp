/*
 * Turns the records of the printer's tables into one line of text with fields parted by "|", and
 * reads them back. Reading splits the line, converts the fields into a temporary record and copies
 * that over the target through Assign. A line with too few fields is ignored, and a field that
 * fails to convert raises before the copy, so either way the target keeps its old values. The code
 * also sorts payment forms and checks the buyer's data before storing it.
 */
#include "ecf/BrioECFTabelas.h"

#include <algorithm>

#include "ecf/BrioECFErro.h"
#include "platform/rtl/Math.h"
#include "platform/rtl/StrUtils.h"

namespace ecf {

namespace {

const char* const kMsgTipo = "Valores válidos para TBrioECFAliquota.Tipo: \"T\" - ICMS ou \"S\" - ISS";

// Empty fields are kept, and text after the last "|" counts as a field even when empty: "F1|T|0|"
// gives "F1", "T", "0" and "". Empty text gives one empty field, so callers can index only after
// checking the count.
std::vector<std::string> Campos(const std::string& texto) {
    std::vector<std::string> campos;
    size_t inicio = 0;
    while (true) {
        const size_t p = texto.find('|', inicio);
        campos.push_back(texto.substr(inicio, p == std::string::npos ? std::string::npos : p - inicio));
        if (p == std::string::npos) break;
        inicio = p + 1;
    }
    return campos;
}

std::string Numero(double v) { return rtl::FloatToStr(v); }
// Totals are rounded to cents on the way out, so 10.239 is written as 10.24 and reads back as
// that; rates go through Numero, without this rounding.
std::string Total(double v) { return rtl::FloatToStr(rtl::SimpleRoundTo(v, -2)); }

bool LeBooleano(const std::string& s) {
    if (rtl::SameText(s, "True")) return true;
    if (rtl::SameText(s, "False")) return false;
    // Text that is neither word must be an integer, where nonzero means true: "-1" and "1" are
    // true, "0" is false.
    return rtl::StrToInt(rtl::Trim(s)) != 0;
}

// The type of a text form: its first character through the setter's rules.
char PrimeiroCaractere(const std::string& s) {
    // An empty field fails with the same message as a wrong letter, instead of reading past the
    // text.
    if (s.empty()) throw EBrioECFErro(kMsgTipo);
    return s[0];
}

}  // namespace

// ---- TBrioECFAliquota ------------------------------------------------------

void TBrioECFAliquota::SetTipo(char Value) {
    if (Value >= 'a' && Value <= 'z') Value = static_cast<char>(Value - 'a' + 'A');
    if (Value == ' ') Value = 'T';
    // Tested after upper-casing and the blank rule, so "s" and " " pass; a rejected letter leaves
    // the old type in place.
    if (Value != 'T' && Value != 'S') throw EBrioECFErro(kMsgTipo);
    fsTipo = Value;
}

void TBrioECFAliquota::Assign(const TBrioECFAliquota& AAliquota) {
    Sequencia = AAliquota.Sequencia;
    Indice = AAliquota.Indice;
    Aliquota = AAliquota.Aliquota;
    // Copied without the setter, since the source's type has already passed its check.
    fsTipo = AAliquota.fsTipo;
    Total = AAliquota.Total;
}

std::string TBrioECFAliquota::AsString() const {
    // The total's helper needs its namespace here because the member Total hides it.
    return std::to_string(Sequencia) + "|" + Indice + "|" + Numero(Aliquota) + "|" + std::string(1, fsTipo) + "|" +
           ecf::Total(Total) + "|";
}

void TBrioECFAliquota::SetAsString(const std::string& Value) {
    const auto c = Campos(Value);
    // Five fields are enough: the closing "|" that AsString writes adds a sixth, empty one, which
    // is not read.
    if (c.size() < 5) return;
    TBrioECFAliquota novo;
    novo.Sequencia = static_cast<uint8_t>(rtl::StrToInt(rtl::Trim(c[0])));
    novo.Indice = c[1];
    novo.Aliquota = rtl::StrToFloat(c[2]);
    novo.SetTipo(PrimeiroCaractere(c[3]));
    novo.Total = rtl::StrToFloat(c[4]);
    Assign(novo);
}

// ---- TBrioECFTotalizadorNaoTributado -----------------------------------------

void TBrioECFTotalizadorNaoTributado::SetTipo(char Value) {
    // Stricter than the rate's setter: "t" and a blank are refused here.
    if (Value != 'T' && Value != 'S') throw EBrioECFErro(kMsgTipo);
    fsTipo = Value;
}

void TBrioECFTotalizadorNaoTributado::Assign(const TBrioECFTotalizadorNaoTributado& ATotalizador) {
    Indice = ATotalizador.Indice;
    fsTipo = ATotalizador.fsTipo;
    Total = ATotalizador.Total;
}

std::string TBrioECFTotalizadorNaoTributado::AsString() const {
    return Indice + "|" + std::string(1, fsTipo) + "|" + ecf::Total(Total) + "|";
}

void TBrioECFTotalizadorNaoTributado::SetAsString(const std::string& Value) {
    const auto c = Campos(Value);
    if (c.size() < 3) return;
    TBrioECFTotalizadorNaoTributado novo;
    novo.Indice = c[0];
    novo.SetTipo(PrimeiroCaractere(c[1]));
    novo.Total = rtl::StrToFloat(c[2]);
    Assign(novo);
}

// ---- TBrioECFFormaPagamento --------------------------------------------------

void TBrioECFFormaPagamento::Assign(const TBrioECFFormaPagamento& AFormaPagamento) {
    Indice = AFormaPagamento.Indice;
    Descricao = AFormaPagamento.Descricao;
    PermiteVinculado = AFormaPagamento.PermiteVinculado;
    Total = AFormaPagamento.Total;
    Data = AFormaPagamento.Data;
}

std::string TBrioECFFormaPagamento::AsString() const {
    return Indice + "|" + Descricao + "|" + rtl::BoolToStr(PermiteVinculado) + "|" + ecf::Total(Total) + "|" +
           rtl::DateTimeToStr(Data) + "|" + TipoDoc + "|";
}

void TBrioECFFormaPagamento::SetAsString(const std::string& Value) {
    const auto c = Campos(Value);
    if (c.size() < 6) return;
    TBrioECFFormaPagamento novo;
    novo.Indice = c[0];
    novo.Descricao = c[1];
    novo.PermiteVinculado = LeBooleano(c[2]);
    novo.Total = rtl::StrToFloat(c[3]);
    novo.Data = rtl::StrToDateTime(c[4]);
    Assign(novo);
    // Assign leaves TipoDoc out, so it is set apart, and last, once the conversions above have
    // succeeded.
    TipoDoc = c[5];
}

void TBrioECFFormasPagamento::Ordenar() {
    auto chave = [](const TBrioECFFormaPagamento* f) {
        // The date takes eight digits, year first, so comparing text compares dates: 5 March 2024
        // with " Dinheiro" gives "20240305DINHEIRO". The time of day plays no part.
        return rtl::FormatDateTime("yyyymmdd", f->Data) + rtl::AnsiUpperCase(rtl::Trim(f->Descricao));
    };
    auto& v = Itens();
    std::stable_sort(v.begin(), v.end(), [&](const TBrioECFFormaPagamento* a, const TBrioECFFormaPagamento* b) {
        const std::string ka = chave(a), kb = chave(b);
        // Accented letters sort with their base letter, as the locale's collation does.
        const std::string sa = rtl::RemoveAccents(ka), sb = rtl::RemoveAccents(kb);
        if (sa != sb) return sa < sb;
        // Decides only between keys that differ just in accents, giving them a fixed order; fully
        // equal keys keep their places through the stable sort.
        return ka < kb;
    });
}

// ---- TBrioECFRelatorioGerencial ----------------------------------------------

void TBrioECFRelatorioGerencial::Assign(const TBrioECFRelatorioGerencial& ARelatorio) {
    Indice = ARelatorio.Indice;
    Descricao = ARelatorio.Descricao;
    Contador = ARelatorio.Contador;
}

std::string TBrioECFRelatorioGerencial::AsString() const {
    return Indice + "|" + Descricao + "|" + std::to_string(Contador);
}

void TBrioECFRelatorioGerencial::SetAsString(const std::string& Value) {
    const auto c = Campos(Value);
    // With no closing "|" in this format, a written record splits into exactly three fields.
    if (c.size() < 3) return;
    TBrioECFRelatorioGerencial novo;
    novo.Indice = c[0];
    novo.Descricao = c[1];
    novo.Contador = rtl::StrToInt(rtl::Trim(c[2]));
    Assign(novo);
}

// ---- TBrioECFComprovanteNaoFiscal --------------------------------------------

void TBrioECFComprovanteNaoFiscal::Assign(const TBrioECFComprovanteNaoFiscal& AComprovante) {
    Indice = AComprovante.Indice;
    Descricao = AComprovante.Descricao;
    PermiteVinculado = AComprovante.PermiteVinculado;
    FormaPagamento = AComprovante.FormaPagamento;
    Total = AComprovante.Total;
    Contador = AComprovante.Contador;
}

std::string TBrioECFComprovanteNaoFiscal::AsString() const {
    return Indice + "|" + Descricao + "|" + rtl::BoolToStr(PermiteVinculado) + "|" + FormaPagamento + "|" +
           ecf::Total(Total) + "|" + std::to_string(Contador) + "|";
}

void TBrioECFComprovanteNaoFiscal::SetAsString(const std::string& Value) {
    const auto c = Campos(Value);
    if (c.size() < 6) return;
    TBrioECFComprovanteNaoFiscal novo;
    novo.Indice = c[0];
    novo.Descricao = c[1];
    novo.PermiteVinculado = LeBooleano(c[2]);
    novo.FormaPagamento = c[3];
    novo.Total = rtl::StrToFloat(c[4]);
    novo.Contador = rtl::StrToInt(rtl::Trim(c[5]));
    Assign(novo);
}

// ---- TBrioECFConsumidor --------------------------------------------------------

void TBrioECFConsumidor::AtribuiConsumidor(const std::string& CPF_CNPJ, const std::string& Nome,
                                           const std::string& Endereco) {
    // Trimming first makes a field of blanks count as not given. A name without an address is
    // accepted, but not the reverse.
    const std::string doc = rtl::Trim(CPF_CNPJ), nome = rtl::Trim(Nome), endereco = rtl::Trim(Endereco);
    if (doc.empty()) throw EBrioECFErro("CPF/CNPJ Não informado");
    if (!endereco.empty() && nome.empty())
        throw EBrioECFErro("Para informar o Endereço é necessário informar o Nome");
    fsDocumento = doc;
    fsNome = nome;
    fsEndereco = endereco;
    // A new buyer is pending again, even if the previous one was already sent.
    fsEnviado = false;
}

void TBrioECFConsumidor::Zera() {
    fsNome.clear();
    fsEndereco.clear();
    fsDocumento.clear();
    // With the three texts empty, Enviado() still answers true, because nothing is left to send.
    fsEnviado = false;
}

}  // namespace ecf
