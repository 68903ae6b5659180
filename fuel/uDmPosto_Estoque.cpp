// Tank stock against book stock, tank losses, the LMC book and the
// remaining-balance dispensings of the day's opening and closing.
#include <cmath>
#include <functional>

#include "core/uLibrary.h"
#include "ecf/BrioECF.h"
#include "fuel/uDmPosto.h"
#include "paf/uFuncoesPAFECF.h"
#include "platform/ini/IniFiles.h"
#include "platform/rtl/Math.h"
#include "platform/rtl/StrUtils.h"

namespace {

// R3 also strips the binary residue of a subtraction, so later tests such as == and > 0 work on
// clean thousandths: 10.3 - 10.1 leaves 0.2000000000000011, and R3 turns it into 0.2. Halves go
// away from zero.
double T3(double v) { return TruncaDecimais(3, v).ToDouble(); }
double R3(double v) { return std::round(v * 1000.0) / 1000.0; }
// Formatted "0.000" and read back, as the run rounds its litres.
double Arredonda3(double v) { return rtl::StrToFloat(rtl::FormatFloat("0.000", v)); }

// One row of proc_retorna_remanecente, copied out so that the query is closed before the balances
// are worked out. A quebra of "N" selects the whole-day calculation; any other value makes
// horaQuebra and tipo count as well.
struct LinhaRemanecente {
    std::string bico;
    int idBico = 0, idProduto = 0, tipo = 1;
    double ei = 0, ef = 0, valor = 0;
    std::string quebra, horaQuebra;
    rtl::TDateTime dataRedz = 0;
};

}  // namespace

// The printer's movement date wins when it can be read. An exception is swallowed on purpose and a
// zero date is ignored, so in both cases the day falls back to DataAtual.
rtl::TDateTime TDmPosto::DataMovimento() {
    if (BrioECF) {
        try {
            const rtl::TDateTime d = BrioECF->DataMovimento();
            if (d > 0) return rtl::DateOf(d);
        } catch (const std::exception&) {
        }
    }
    return DataAtual();
}

// Zero doubles as "not measured yet": after this reset VerificaInformacaoEstFisico lists each tank
// until GravaEstoqueFisico stores a reading for it.
void TDmPosto::LimpaEstoqueFisicoAnterior() {
    TConsulta c({"update tanques_abastec set est_fisico = 0 where est_fisico > 0"});
    c.q.ExecSQL();
}

void TDmPosto::GravaEstoqueFisico(int IDTanque, double Estoque) {
    TConsulta c({"update tanques_abastec set data_estoque = :pData, hora_estoque = :pHora, est_fisico = :pEst",
                 "where id = :pID"});
    c.P("pData").SetAsDateTime(DataAtual());
    c.P("pHora").SetAsDateTime(HoraAtual());
    c.P("pEst").SetAsFloat(Estoque);
    c.P("pID").SetAsInteger(IDTanque);
    c.q.ExecSQL();
}

// Returns true when readings are missing, not when they are complete. Tanques then holds the
// numbers with a trailing separator, as in "1, 3, ". A null reading and a reading of zero both
// count as missing.
bool TDmPosto::VerificaInformacaoEstFisico(std::string& Tanques) {
    Tanques.clear();
    TConsulta c({"select tanque_numero from tanques_abastec where coalesce(est_fisico, 0) = 0 order by tanque_numero"});
    for (c.q.Open(); !c.q.Eof(); c.q.Next()) Tanques += c.F("TANQUE_NUMERO").AsString() + ", ";
    return !Tanques.empty();
}

// Compares the reading of each nozzle's tank with the book stock of that nozzle and opens a loss
// where the two differ by a thousandth or more. Nozzles sharing a tank are compared one by one,
// each against the same reading.
void TDmPosto::ConfrontaEstoqueFisico() {
    struct Par {
        std::string bico;
        double fisico;
    };
    // The rows are gathered first so that this query is gone before the loop runs further queries
    // and inserts.
    std::vector<Par> bicos;
    {
        TConsulta c({"select b.bico_concentrador, coalesce(t.est_fisico, 0) as est_fisico from bicos_abastec b",
                     "inner join tanques_abastec t on t.id = b.id_tanque order by b.bico_concentrador"});
        for (c.q.Open(); !c.q.Eof(); c.q.Next())
            bicos.push_back({rtl::Trim(c.F("BICO_CONCENTRADOR").AsString()), c.F("EST_FISICO").AsFloat()});
    }
    for (const Par& p : bicos) {
        const double livro = T3(RetornaEstoqueBico(p.bico));
        const double fisico = T3(p.fisico);
        if (livro == fisico) continue;
        // The amount is stored without its sign, so a reading of 990.5 against a book of 1000 and
        // one of 1009.5 both give 9.5.
        const double perda = T3(std::fabs(R3(fisico - livro)));
        // A nozzle with an open loss gets no second one, so repeating the comparison does not pile
        // up rows.
        if (!VerificaBicoLiberadoEstoque(p.bico)) GravaPerdaCombustivel(p.bico, perda);
    }
}

// Leaves silently when the nozzle is unknown or has no tank. The product is joined with a left
// outer join, so a tank whose product is missing from the catalogue still gets its loss row.
void TDmPosto::GravaPerdaCombustivel(const std::string& NumBico, double Quantidade) {
    TConsulta b({"select t.tanque_numero, t.id_produto, p.descricao from bicos_abastec b",
                 "inner join tanques_abastec t on t.id = b.id_tanque", "left outer join produtos p on p.id = t.id_produto",
                 "where b.bico_concentrador = :pBico"});
    b.P("pBico").SetAsString(NumBico);
    b.q.Open();
    if (b.q.IsEmpty()) return;
    TConsulta c({"insert into tanque_perdas (id, data, tanque_numero, quantidade, impresso, num_bico, id_produto,",
                 "descricao, resolvido) values (:id, :data, :tanque, :quant, 0, :bico, :prod, :desc, 'N')"});
    c.P("id").SetAsInteger(GeraID("TANQUE_PERDAS"));
    c.P("data").SetAsDate(DataAtual());
    c.P("tanque").SetAsInteger(b.F("TANQUE_NUMERO").AsInteger());
    c.P("quant").SetAsFloat(Quantidade);
    c.P("bico").SetAsString(NumBico);
    c.P("prod").SetAsInteger(b.F("ID_PRODUTO").AsInteger());
    c.P("desc").SetAsString(rtl::LeftStr(b.F("DESCRICAO").AsString(), 50));
    c.q.ExecSQL();
}

// True means the nozzle still has a loss with resolvido = 'N', that is, a pending one. Both
// callers rely on this sense: ConfrontaEstoqueFisico to hold back a new loss, the item check below
// to close the old one.
bool TDmPosto::VerificaBicoLiberadoEstoque(const std::string& NumBico) {
    TConsulta c({"select first 1 id from tanque_perdas where num_bico = :pBico and resolvido = 'N'"});
    c.P("pBico").SetAsString(NumBico);
    c.q.Open();
    return !c.q.IsEmpty();
}

// Closes all losses of the nozzle in one statement; rows already at 'S' are simply written again.
void TDmPosto::ResolvePendenciaEstoqueCombustivel(const std::string& NumBico) {
    TConsulta c({"update tanque_perdas set resolvido = 'S' where num_bico = :pBico"});
    c.P("pBico").SetAsString(NumBico);
    c.q.ExecSQL();
}

// Walks the caller's own dataset and leaves it at the end, so a caller that needs its current row
// must reposition it. Items that are not fuel, or whose product is not found, are skipped, and the
// product is turned into a nozzle through BicoProduto.
void TDmPosto::VerificaResolvePennciaEstoqueCombustivel(db::TDataSet& Itens) {
    for (Itens.First(); !Itens.Eof(); Itens.Next()) {
        const int produto = Itens.FieldByName("IDPRODUTO").AsInteger();
        TConsulta c({"select combustivel from produtos where id = :pID"});
        c.P("pID").SetAsInteger(produto);
        c.q.Open();
        if (c.q.IsEmpty() || rtl::Trim(c.F("COMBUSTIVEL").AsString()) != "S") continue;
        const std::string bico = BicoProduto(produto);
        if (VerificaBicoLiberadoEstoque(bico)) ResolvePendenciaEstoqueCombustivel(bico);
    }
}

// Creates the book when Dados_LivroLMC finds none, otherwise edits the one it loaded. Number, page
// count and opening date are written on creation only, so later calls cannot change them here.
void TDmPosto::Grava_RegistroLivroLMC(int Pagina, int Livro, int IDGerente, int IDConferente, int IDResponsavel,
                                      rtl::TDateTime DataFechamento, rtl::TDateTime DataAbertura, int QuantPag) {
    if (!Dados_LivroLMC()) {
        CdsLivroLMC.Append();
        CdsLivroLMC.FieldByName("NUM_LIVRO").SetAsInteger(Livro);
        CdsLivroLMC.FieldByName("QUANT_PAG").SetAsInteger(QuantPag);
        CdsLivroLMC.FieldByName("DATA_ABERTURA").SetAsDateTime(rtl::DateOf(DataAbertura));
    } else {
        CdsLivroLMC.Edit();
    }
    CdsLivroLMC.FieldByName("PAG_ATUAL_IMPRESSA").SetAsInteger(Pagina);
    // A zero closing date means the book stays open, and the three signatory ids are then ignored.
    // This lets a call update just the current page.
    if (DataFechamento > 0) {
        CdsLivroLMC.FieldByName("DATA_FECHAMENTO").SetAsDateTime(rtl::DateOf(DataFechamento));
        CdsLivroLMC.FieldByName("ID_RESPONSAVEL").SetAsInteger(IDResponsavel);
        CdsLivroLMC.FieldByName("ID_CONFERENTE").SetAsInteger(IDConferente);
        CdsLivroLMC.FieldByName("ID_GERENTE").SetAsInteger(IDGerente);
    }
    GravaDataSet(CdsLivroLMC);
}

// Writes the day's page: one row per fuel product, all under the same page number. It returns
// false without writing when there is no book, when the day is refused or when no tank holds a
// fuel.
bool TDmPosto::GravaPaginaLivroLMC(rtl::TDateTime Data) {
    const rtl::TDateTime dia = rtl::DateOf(Data);
    // Dados_LivroLMC has to come first, because it loads the CdsLivroLMC row from which the book
    // number is read next.
    if (!Dados_LivroLMC() || !VerificaPrimeiroItemDataLivro(dia)) return false;
    const int livro = CdsLivroLMC.FieldByName("NUM_LIVRO").AsInteger();
    int pagina = 1;
    {
        // The coalesce makes the first page of an empty book 1; with pages up to 41 the next is
        // 42.
        TConsulta c({"select coalesce(max(num_pagina), 0) + 1 as n from livro_lmc_pag where num_livro = :pLivro"});
        c.P("pLivro").SetAsInteger(livro);
        c.q.Open();
        pagina = c.F("N").AsInteger();
    }
    std::vector<std::pair<int, std::string>> produtos;
    {
        // Without distinct, a fuel kept in two tanks would appear twice on the page.
        TConsulta c({"select distinct p.id, p.descricao from produtos p",
                     "inner join tanques_abastec t on t.id_produto = p.id where p.combustivel = 'S' order by p.id"});
        for (c.q.Open(); !c.q.Eof(); c.q.Next()) produtos.push_back({c.F("ID").AsInteger(), c.F("DESCRICAO").AsString()});
    }
    if (produtos.empty()) return false;
    Dados_LivroLMCPag(livro);
    for (const auto& [id, descricao] : produtos) {
        CdsLivroLMCPag.Append();
        CdsLivroLMCPag.FieldByName("NUM_LIVRO").SetAsInteger(livro);
        CdsLivroLMCPag.FieldByName("NUM_PAGINA").SetAsInteger(pagina);
        CdsLivroLMCPag.FieldByName("DATA_PAGINA").SetAsDateTime(dia);
        CdsLivroLMCPag.FieldByName("ID_PRODUTO").SetAsInteger(id);
        CdsLivroLMCPag.FieldByName("EST_FECHAMENTO").SetAsFloat(T3(RetornaEstoque(id)));
        CdsLivroLMCPag.FieldByName("DESCRICAO").SetAsString(rtl::LeftStr(descricao, 50));
        CdsLivroLMCPag.Post();
    }
    if (!GravaDataSet(CdsLivroLMCPag)) return false;
    // The book's page counter moves on only after the page rows are saved. The zero closing date
    // keeps the book open.
    Grava_RegistroLivroLMC(pagina, livro, 0, 0, 0, 0, 0, 0);
    return true;
}

// Writes one numbered trio of keys per nozzle: TANQUE_1, BOMBA_1 and BICO_1 describe the same
// nozzle. The numbers follow the nozzle order of the query, so they shift when a nozzle is added
// before others.
void TDmPosto::GravaArquivoConfigPosto() {
    ini::TIniFile ini(paf::ArquivoArqVerifica());
    TConsulta c({"select t.tanque_numero, bo.bomba_numero, b.bico_concentrador from bicos_abastec b",
                 "inner join tanques_abastec t on t.id = b.id_tanque", "inner join bombas_abastec bo on bo.id = b.id_bomba",
                 "order by b.bico_concentrador"});
    int n = 0;
    for (c.q.Open(); !c.q.Eof(); c.q.Next()) {
        const std::string s = std::to_string(++n);
        ini.WriteString("POSTO", "TANQUE_" + s,
                        CodificaTexto(ZerosEsquerda(c.F("TANQUE_NUMERO").AsString(), 5), paf::ChaveArqVerifica));
        ini.WriteString("POSTO", "BOMBA_" + s,
                        CodificaTexto(ZerosEsquerda(c.F("BOMBA_NUMERO").AsString(), 5), paf::ChaveArqVerifica));
        ini.WriteString("POSTO", "BICO_" + s,
                        CodificaTexto(ZerosEsquerda(rtl::Trim(c.F("BICO_CONCENTRADOR").AsString()), 2),
                                      paf::ChaveArqVerifica));
    }
    ini.UpdateFile();
}

// ---------------------------------------------------------------- remaining balances

bool TDmPosto::VerificaDescontinuidadeRegistrada(int IDBico, double Vespeb, rtl::TDateTime Data) {
    // The volume is matched within half a thousandth because a stored float need not equal the
    // computed one: 12.3449999 matches 12.345, while 12.346 does not.
    TConsulta c({"select first 1 id from placas_abastec where id_bico = :pID and cast(data as date) = :pData",
                 "and abs(vespeb - :pVespeb) < 0.0005"});
    c.P("pID").SetAsInteger(IDBico);
    c.P("pData").SetAsDate(rtl::DateOf(Data));
    c.P("pVespeb").SetAsFloat(Vespeb);
    c.q.Open();
    return !c.q.IsEmpty();
}

namespace {

// e takes the totalizer reading at the end of a dispensing and l its litres, so e - l is where
// that dispensing began.
struct LinhaAbast {
    double e, l;
    rtl::TDateTime data;
};

// The shared walk of both gap searches; Intervencao gives the D to drop for a
// row that starts after the previous end (0 when none applies).
double ProcuraLacuna(const std::vector<LinhaAbast>& linhas, double& Q, rtl::TDateTime& DataAbast, double Vespeb,
                     double VespebModulo, bool periodo, const std::function<bool(double, rtl::TDateTime)>& registrada) {
    Q = 0;
    DataAbast = rtl::Now();
    if (linhas.empty()) return 0;
    // Starting from the first row's own beginning means that this row cannot open a gap; anything
    // missing before it goes unnoticed here.
    double prev = R3(T3(linhas.front().e) - T3(linhas.front().l));
    for (const LinhaAbast& r : linhas) {
        DataAbast = r.data;
        const double E = T3(r.e), L = T3(r.l);
        // D is negative for a gap and positive for an overlap. With readings 100 and 130 and
        // litres 10 and 20, the second row gives 100 + 20 - 130 = -10; R becomes 110 and Q 10.
        // With 115 instead of 130, D is 5, R 95 and Q -5.
        double D = R3(T3(prev + L) - E);
        if (D < 0) {
            D = -D;
            if (periodo && registrada(D, r.data)) D = 0;
        } else if (VespebModulo < 0) {
            D = R3(D - std::fabs(VespebModulo));
        }
        if (!periodo && D == Vespeb) D = 0;
        // Differences up to 0.01 are taken as rounding noise and the walk goes on. The first
        // larger one ends it, so one call reports a single gap.
        if (D > 0.01) {
            const double R = R3(E - L);
            Q = R3(R - prev);
            return R;
        }
        prev = E;
    }
    return 0;
}

// The walk compares neighbours, so the rows must come in totalizer order, with the id settling
// ties. The date sets a lower bound only. The :pHora parameter exists only when the hour filter
// was added, hence the two matching tests.
std::vector<LinhaAbast> LinhasBico(const std::string& bico, rtl::TDateTime data, const char* filtroHora,
                                   const std::string& hora) {
    TConsulta c({"select a.encerrante, a.litros, a.data_abast from abastecimentos a",
                 "where a.num_bico = :pBico and a.data_abast >= :pData"});
    if (filtroHora) c.q.SQL.Add(filtroHora);
    c.q.SQL.Add("order by a.encerrante, a.id");
    c.P("pBico").SetAsString(bico);
    c.P("pData").SetAsDateTime(rtl::DateOf(data));
    if (filtroHora) c.P("pHora").SetAsTime(rtl::StrToTime(hora));
    std::vector<LinhaAbast> v;
    for (c.q.Open(); !c.q.Eof(); c.q.Next())
        v.push_back({c.F("ENCERRANTE").AsFloat(), c.F("LITROS").AsFloat(), c.F("DATA_ABAST").AsDateTime()});
    return v;
}

}  // namespace

// The empty callback is never called, since the walk consults it for period searches only.
double TDmPosto::GeraAbastecimentoSaldoRemanecente(double& Q, rtl::TDateTime& DataAbast, rtl::TDateTime Data,
                                                   const std::string& NumBico, double Vespeb) {
    return ProcuraLacuna(LinhasBico(NumBico, Data, nullptr, ""), Q, DataAbast, Vespeb, VESPEB, false, {});
}

// Tipo 1 searches from HoraBase onwards, any other value up to it, and both include the hour
// itself. Gaps already registered for the nozzle on that day are skipped through the callback.
double TDmPosto::GeraAbastecimentoSaldoRemanecentePeriodo(double& Q, rtl::TDateTime& DataAbast, rtl::TDateTime Data,
                                                          const std::string& NumBico, double Vespeb, int Tipo,
                                                          const std::string& HoraBase) {
    const char* filtro = Tipo == 1 ? "and cast(a.hora_abastec as time) >= :pHora"
                                   : "and cast(a.hora_abastec as time) <= :pHora";
    (void)Vespeb;
    int idBico = 0;
    if (Dados_Bicos(NumBico)) idBico = CdsBicos.FieldByName("ID").AsInteger();
    return ProcuraLacuna(LinhasBico(NumBico, Data, filtro, HoraBase), Q, DataAbast, Vespeb, VESPEB, true,
                         [&](double d, rtl::TDateTime dia) { return VerificaDescontinuidadeRegistrada(idBico, d, dia); });
}

// Works out, nozzle by nozzle, the litres the totalizer moved beyond those accounted for, then
// records them as dispensings at the gaps found. SALDO, VTACF, VTANF, AFER and VESPEB are members;
// both searches read VESPEB directly, so it must be set before they run.
void TDmPosto::GeraCupomSaldoRemanescente(bool FechamentoDia) {
    SALDO = VTACF = VTANF = AFER = VESPEB = 0;
    const rtl::TDateTime movimento = DataMovimento();
    std::vector<LinhaRemanecente> linhas;
    {
        TConsulta c({"select * from proc_retorna_remanecente(:pData)"});
        c.P("pData").SetAsDate(movimento);
        for (c.q.Open(); !c.q.Eof(); c.q.Next()) {
            LinhaRemanecente l;
            l.bico = rtl::Trim(c.F("BICO_CONCENTRADOR").AsString());
            l.idBico = c.F("ID_BICO").AsInteger();
            l.idProduto = c.F("IDPRODUTO").AsInteger();
            l.ei = c.F("EI").AsFloat();
            l.ef = c.F("EF").AsFloat();
            l.valor = c.F("VALOR").AsFloat();
            l.quebra = rtl::Trim(c.F("QUEBRA_NEGATIVA").AsString());
            l.horaQuebra = rtl::Trim(c.F("HORA_QUEBRA").AsString());
            l.tipo = c.F("TIPO").AsInteger();
            l.dataRedz = c.F("DATA_REDZ").AsDateTime();
            linhas.push_back(l);
        }
    }
    for (const LinhaRemanecente& l : linhas) {
        double EF = T3(l.ef);
        const double EI = T3(l.ei);
        const double atual = T3(RetornaEncBicoConcentrador(l.bico));
        const bool semQuebra = l.quebra == "N";
        // The live totalizer replaces the stored closing value only when both are positive and the
        // row has no break, so a failed or zero reading cannot wipe out the balance.
        if (atual != EF && atual > 0 && EF > 0 && semQuebra) EF = atual;
        const rtl::TDateTime ref = FechamentoDia ? movimento : l.dataRedz;
        const std::string modo = FechamentoDia ? "N" : "S";
        auto litros = [&](int status) {
            if (semQuebra) return Arredonda3(RetornaLitrosBico(l.bico, l.idProduto, status, modo, ref));
            return Arredonda3(RetornaLitrosBicoHora(l.bico, l.idProduto, status, modo, ref,
                                                    rtl::StrToTime(l.horaQuebra), l.tipo));
        };
        VTACF = litros(4);
        VTANF = litros(3);
        AFER = litros(2);
        VESPEB = T3(RetornaVespebBico(l.idBico, ref));
        // With EF 1500 and EI 1000, litres of 400, 50 and 20 and a VESPEB of 5, the balance goes
        // 500, 100, 50, 30 and ends at 25. A negative VESPEB is not subtracted here; the search
        // takes it off overlaps instead.
        SALDO = R3(EF - EI);
        SALDO = R3(SALDO - VTACF);
        SALDO = R3(SALDO - VTANF);
        SALDO = R3(SALDO - AFER);
        if (VESPEB > 0) SALDO = SALDO - VESPEB;
        if (SALDO > 0) {
            Dados_Abastecimentos(0, 0);
            // Every pass records a gap or ends the balance; the bound only
            // guards against a search that keeps finding the same gap.
            for (int voltas = 0; SALDO > 0 && voltas < 10000; ++voltas) {
                double Q = 0;
                rtl::TDateTime dataAbast = 0;
                const double R =
                    semQuebra ? GeraAbastecimentoSaldoRemanecente(Q, dataAbast, l.dataRedz, l.bico, VESPEB)
                              : GeraAbastecimentoSaldoRemanecentePeriodo(Q, dataAbast, l.dataRedz, l.bico, VESPEB,
                                                                          l.tipo, l.horaQuebra);
                // No gap is left to explain the balance, so the remainder is dropped without a
                // record.
                if (R <= 0) {
                    SALDO = 0;
                    break;
                }
                // The gap is recorded with its full volume even when it exceeds the balance. With
                // 25 litres left and gaps of 10 and 18, the first pass leaves 15, the second ends
                // the balance, and 10 and 18 are registered.
                if (Q >= SALDO || Q <= 0) SALDO = 0;
                else SALDO = R3(SALDO - Q);
                // A gap of no volume (an overlap of two dispensings) is not a dispensing.
                if (Q > 0)
                    RegistraAbastecimentos(l.bico, rtl::FormatDateTime("dd/mm/yyyy", dataAbast),
                                           rtl::FormatDateTime("hh:nn:ss", dataAbast), R, Q, l.valor, Q * l.valor,
                                           true, true, "");
            }
            ResolveDescontinuidade(l.bico);
        }
        // Runs for each nozzle of the list, with or without a balance, unlike the step above it.
        MoveAbastecimentosTemporarios(l.bico);
    }
}
