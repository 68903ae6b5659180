#pragma once
// Value rules shared by the fillers of the EFD-Contribuições generator.
#include <algorithm>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/uLibrary.h"
#include "platform/db/DB.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/StrUtils.h"
#include "sped/BrioEPCBlocos.h"

namespace rotinas_pc {

using namespace sped::epc;
using rtl::TDateTime;

inline std::string S(db::TDataSet& q, const char* f) { return q.FieldByName(f).AsString(); }
inline std::string T(db::TDataSet& q, const char* f) { return rtl::Trim(q.FieldByName(f).AsString()); }
inline double D(db::TDataSet& q, const char* f) { return q.FieldByName(f).IsNull() ? 0 : q.FieldByName(f).AsFloat(); }
inline int I(db::TDataSet& q, const char* f) { return q.FieldByName(f).IsNull() ? 0 : q.FieldByName(f).AsInteger(); }
inline std::string Num(int n) { return std::to_string(n); }

// A code column as an integer: empty gives 0; any other text must be a number.
inline int Inteiro(const std::string& texto) {
    const std::string t = rtl::Trim(texto);
    return t.empty() ? 0 : rtl::StrToInt(t);
}
// A situation column (CST of PIS or COFINS): empty gives 0, a text that is
// no number gives -1 (no situation).
inline int Situacao(const std::string& texto) {
    const std::string t = rtl::Trim(texto);
    return t.empty() ? 0 : rtl::StrToIntDef(t, -1);
}
inline int CFOP(const std::string& texto) { return rtl::StrToIntDef(SomenteNumeros(texto), 0); }

// The status rule: "100" or no status.
inline bool StatusValido(db::TDataSet& q) {
    const std::string s = T(q, "STATUS_NFE");
    return s.empty() || s == "100";
}

// The PIS and COFINS situation of a code; zero takes the register's default.
inline TBrioCstPis CstPis(int Codigo, int Padrao) {
    TBrioCstPis v = TBrioCstPis::stpisNenhum;
    CstPisDeCodigo(Codigo == 0 ? Padrao : Codigo, v);
    return v;
}
inline TBrioCstCofins CstCofins(int Codigo, int Padrao) {
    TBrioCstCofins v = TBrioCstCofins::stcofinsNenhum;
    CstCofinsDeCodigo(Codigo == 0 ? Padrao : Codigo, v);
    return v;
}

inline TBrioCstIcms CstIcms(int Codigo) {
    switch (Codigo) {
        case 0: return TBrioCstIcms::sticmsTributadaIntegralmente;
        case 10: return TBrioCstIcms::sticmsTributadaComCobracaPorST;
        case 20: return TBrioCstIcms::sticmsComReducao;
        case 40: return TBrioCstIcms::sticmsIsenta;
        case 41: return TBrioCstIcms::sticmsNaoTributada;
        case 60: return TBrioCstIcms::sticmsCobradoAnteriormentePorST;
        case 70: return TBrioCstIcms::sticmsComReducaoPorST;
        default: return TBrioCstIcms::sticmsNenhum;
    }
}

inline TBrioCstIpi CstIpi(int Codigo) {
    switch (Codigo) {
        case 0: return TBrioCstIpi::stipiEntradaRecuperacaoCredito;
        case 1: return TBrioCstIpi::stipiEntradaTributradaZero;
        case 2: return TBrioCstIpi::stipiEntradaIsenta;
        case 3: return TBrioCstIpi::stipiEntradaNaoTributada;
        case 4: return TBrioCstIpi::stipiEntradaImune;
        case 5: return TBrioCstIpi::stipiEntradaComSuspensao;
        case 49: return TBrioCstIpi::stipiOutrasEntradas;
        case 50: return TBrioCstIpi::stipiSaidaTributada;
        case 51: return TBrioCstIpi::stipiSaidaTributadaZero;
        case 52: return TBrioCstIpi::stipiSaidaIsenta;
        case 53: return TBrioCstIpi::stipiSaidaNaoTributada;
        case 54: return TBrioCstIpi::stipiSaidaImune;
        case 55: return TBrioCstIpi::stipiSaidaComSuspensao;
        case 99: return TBrioCstIpi::stipiOutrasSaidas;
        default: return TBrioCstIpi::stipiNenhum;
    }
}

// The period of a query: both days whole.
inline void Periodo(TConsulta& c, TDateTime Datai, TDateTime Dataf) {
    c.P("pDatai").SetAsDateTime(rtl::DateOf(Datai));
    c.P("pDataf").SetAsDateTime(rtl::EndOfTheDay(Dataf));
}

// Every row of a data set, from the first.
template <typename F>
inline void CadaLinha(db::TDataSet& q, F Acao) {
    for (q.First(); !q.Eof(); q.Next()) Acao();
}

// Every row of a query as it comes from the data base, none of them kept: the query is its one
// row while `Acao` runs. The queries whose rows grow with the month are read this way.
template <typename F>
inline void CadaLinhaLida(TConsulta& c, F Acao) {
    c.q.ForEachRow([&](db::TSQLQuery&) { Acao(); });
}

// The rows a query gives, counted by the data base (with the parameters `Parametros` sets), for
// a progress bar over a query read as it comes.
template <typename F>
inline int ContaLinhas(const TConsulta& c, F Parametros) {
    TConsulta n({"select count(*) as n from ("});
    for (const std::string& l : c.q.SQL.Items()) n.q.SQL.Add(l);
    n.q.SQL.Add(")");
    Parametros(n);
    n.q.Open();
    return I(n.q, "N");
}

// The rows of a query summed into groups by the program, as a "group by" of the data base would,
// but with each row read as it comes and only the groups kept: the data base sorts none of the
// month's rows (its sort of them held tens of MiB). The groups come in the order of such a "group
// by": column by column ascending, nulls first, numbers by value and texts by their bytes as the
// data base keeps them (Windows-1252) without their trailing blanks, a text before the longer ones
// it begins (so texts equal but for trailing blanks are one group). A sum does not depend on the
// order of its rows beyond the last digits of a double, far below the four decimals an amount
// keeps.
//
// Groups that would hold more than `MemoriaMaxima` go, in their order, to a temporary file with no
// name, and the walk merges those runs: a group found in more than one is one group, its sums
// added and its columns' texts from the row read first. Memory stays bounded however many groups
// the month has.
class TGrupos {
public:
    struct TValor {
        bool Nulo = true, Numero = false;
        double N = 0;
        std::string Texto;  // the column as text (the first row's)
        std::string Bytes;  // its bytes in the data base, when they are not those of Texto
    };
    struct TSoma {
        bool Nulo = true;
        double N = 0;
    };
    // A group as it is read: its columns and its sums by their place in the lists given.
    struct TGrupo {
        const std::vector<TValor>& Chaves;
        const std::vector<TSoma>& Somas;
        const std::string& Texto(size_t i) const { return Chaves[i].Texto; }
        double Soma(size_t i) const { return Somas[i].Nulo ? 0 : Somas[i].N; }
    };

    // The memory the groups may take before those summed so far go to the temporary file.
    static inline size_t MemoriaMaxima = size_t{4} << 20;

    TGrupos(std::initializer_list<std::string> Chaves, std::initializer_list<std::string> Somas);
    ~TGrupos();
    TGrupos(const TGrupos&) = delete;
    TGrupos& operator=(const TGrupos&) = delete;

    // The current row of `q` into its group.
    void Soma(db::TDataSet& q);
    // How many groups there are.
    int Count();
    // Every group, in order.
    template <typename F>
    void Cada(F Acao) {
        Percorre([&](const TGrupo& g) { Acao(g); });
    }
    // Runs written to the temporary file so far (0: every group in memory).
    size_t Corridas() const;

    static int Compara(const TValor& a, const TValor& b);
    struct TMenor {
        bool operator()(const std::vector<TValor>& a, const std::vector<TValor>& b) const {
            for (size_t i = 0; i < a.size(); ++i)
                if (const int c = Compara(a[i], b[i]); c != 0) return c < 0;
            return false;
        }
    };

private:
    struct TArquivo;
    void Percorre(const std::function<void(const TGrupo&)>& Acao);
    // The groups in memory, in order, to the file as one more run.
    void Descarrega();
    std::vector<std::string> FChaves, FSomas;
    std::map<std::vector<TValor>, std::vector<TSoma>, TMenor> FGrupos;
    size_t FMemoria = 0;  // what FGrupos takes, about
    std::unique_ptr<TArquivo> FArquivo;
};

}  // namespace rotinas_pc
