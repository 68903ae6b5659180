// The report of the DAVs issued, printed by the component as a management report on a
// simulated ESC/ECF printer: the lines the printer receives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ecf/BrioECFErro.h"
#include "paf/BrioPAFClass.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"
#include "tests/ecf/EscECFTestSupport.h"

namespace {

// Appends one entry to the list and fills it in place. `dia` is a day of December 2026, and the
// two COO values may be 0, which the report prints as "000000".
paf::TBrioECFDAV& DAV(paf::TBrioECFDAVs& l, const std::string& numero, int dia, const std::string& titulo, int cooDav,
                      int cooCupom, double valor) {
    paf::TBrioECFDAV& d = l.New();
    d.Numero = numero;
    d.DtEmissao = rtl::EncodeDate(2026, 12, dia);
    d.Titulo = titulo;
    d.COO_Dav = cooDav;
    d.COO_Cupom = cooCupom;
    d.Valor = valor;
    return d;
}

// What the printer got: the index of each report opened and the text of its lines.
struct Impresso {
    std::vector<std::string> aberturas;
    std::string texto;
};

// Sorts the printer's log by command code: 12 opens a report and 9 carries text, and other
// commands are passed over. The openings keep their closing "|", which is why the tests compare
// with "1|" and "3|".
Impresso Recebido(const sim::TEscECFSim& s) {
    Impresso r;
    for (const auto& k : s.Comandos()) {
        if (k.CMD == 12) r.aberturas.push_back(k.BRC);
        if (k.CMD == 9) r.texto += k.BRC.substr(0, k.BRC.size() - 1);  // without the parameter's "|"
    }
    return r;
}

// The lines of `texto` without blanks at their ends, the empty ones dropped.
std::vector<std::string> Linhas(const std::string& texto) {
    std::vector<std::string> r;
    size_t i = 0;
    while (i < texto.size()) {
        size_t f = texto.find('\n', i);
        // A last line without LF still counts: it runs to the end of the text, and `i` then goes
        // past the size and ends the loop.
        if (f == std::string::npos) f = texto.size();
        std::string l = rtl::Trim(texto.substr(i, f - i));
        if (!l.empty()) r.push_back(l);
        i = f + 1;
    }
    return r;
}

bool Contem(const std::vector<std::string>& l, const std::string& s) {
    for (const std::string& x : l)
        if (x.find(s) != std::string::npos) return true;
    return false;
}

TEST(RelatorioDAVEmitidos, ListsTheDAVsByDayThenNumberWithTheirTotal) {
    escecftest::Componente c;
    // The spacing expected below depends on this width. The quantity line, for instance, is 17
    // letters and blanks, 30 blanks and one digit, which makes 48.
    ASSERT_EQ(48, c->Colunas());
    paf::TBrioECFDAVs davs;
    DAV(davs, "9", 10, "ORCAMENTO", 0, 0, 1234.5);
    DAV(davs, "10", 10, "PEDIDO", 15, 16, 20);
    // Added last but dated first, so it must move to the front. Its number prints without the
    // outer blanks, and the title is cut to what fits: number and date take 25 columns, leaving 23
    // for "ORDEM DE SERVICO COM UM".
    DAV(davs, " 0000000003 ", 9, "ORDEM DE SERVICO COM UM TITULO LONGO DEMAIS", 12, 0, 0.1);
    c.Impressora.LimpaRegistro();
    c->PafMF_RelDAVEmitidos(&davs);

    const Impresso p = Recebido(c.Impressora);
    EXPECT_EQ(std::vector<std::string>{"1|"}, p.aberturas);
    const std::vector<std::string> l = Linhas(p.texto);
    // the list itself is left sorted
    ASSERT_EQ(3, davs.Count());
    // Sorting moves the caller's own entries but leaves their text alone, so the blanks are still
    // here.
    EXPECT_EQ(" 0000000003 ", davs.Items(0).Numero);
    EXPECT_EQ("10", davs.Items(1).Numero);  // "10" before "9" as texts
    const std::vector<std::string> esperado = {
        "0000000003    09/12/2026 ORDEM DE SERVICO COM UM",
        "000012   000000" + std::string(27, ' ') + "0,10",
        "10            10/12/2026 PEDIDO",
        "000015   000016" + std::string(26, ' ') + "20,00",
        "9             10/12/2026 ORCAMENTO",
        "000000   000000" + std::string(23, ' ') + "1.234,50",
        "QUANTIDADE DE DAV" + std::string(30, ' ') + "3",
    };
    // Finds the expected lines as an ordered subsequence: each search starts behind the previous
    // match, so headers may stand between them but a wrong order fails.
    size_t pos = 0;
    for (const std::string& e : esperado) {
        size_t i = pos;
        while (i < l.size() && l[i] != e) ++i;
        ASSERT_LT(i, l.size()) << "sem a linha, na ordem: [" << e << "]\n" << p.texto;
        pos = i + 1;
    }
    EXPECT_TRUE(Contem(l, "DAV EMITIDOS"));
    // 1234.50 + 20.00 + 0.10 = 1254.60.
    EXPECT_TRUE(Contem(l, "VALOR TOTAL ACUMULADO" + std::string(19, ' ') + "1.254,60")) << p.texto;
    for (const std::string& x : l) EXPECT_LE(rtl::Length(x), 48u) << x;
}

TEST(RelatorioDAVEmitidos, AReportOfItsOwnHasNoTitleAndAnEmptyListSaysSo) {
    escecftest::Componente c;
    paf::TBrioECFDAVs davs;
    c.Impressora.LimpaRegistro();
    // With index 3 the printer opens its report 3 and the component leaves out the title that it
    // printed under index 1.
    c->PafMF_RelDAVEmitidos(&davs, 3);
    const Impresso p = Recebido(c.Impressora);
    EXPECT_EQ(std::vector<std::string>{"3|"}, p.aberturas);
    const std::vector<std::string> l = Linhas(p.texto);
    EXPECT_FALSE(Contem(l, "DAV EMITIDOS"));
    EXPECT_TRUE(Contem(l, "NENHUM DAV EMITIDO"));
    EXPECT_TRUE(Contem(l, "QUANTIDADE DE DAV" + std::string(30, ' ') + "0"));
    EXPECT_TRUE(Contem(l, "0,00"));

    // A null list is an error, unlike an empty one, which prints a report with zero totals.
    EXPECT_EQ("DAVsEmitidos não informado",
              escecftest::Erro<ecf::EBrioECFErro>([&] { c->PafMF_RelDAVEmitidos(nullptr); }));
}

}  // namespace
