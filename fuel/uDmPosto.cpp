/*
 * Holds the data sets of a fuel station and the rules for reading and changing its dispensings.
 * Construction chains queries, providers and client data sets and installs defaults for new rows;
 * the Dados_ methods then swap in their own SQL, reopen the set and report whether rows came back.
 * Single values are read through short-lived queries on the shared connection, which leave those
 * sets alone. Status changes instead go through CdsAbastecimentos and replace whatever it was
 * showing. The controller methods depend on the settings row in CdsConfigPosto, which connecting
 * reloads and disconnecting takes as it finds it.
 */
#include "fuel/uDmPosto.h"

#include <cmath>
#include <functional>
#include <initializer_list>

#include "core/uLibrary.h"
#include "ecf/BrioECF.h"
#include "platform/rtl/StrUtils.h"
#include "platform/ui/Dialogs.h"

// The constructor does not assign this pointer, so it stays null until the code that creates the
// module sets it.
TDmPosto* DmPosto = nullptr;

namespace {

// A one-off query on the shared connection, freed after use.
struct Leitura {
    // Each piece becomes its own SQL line, so the pieces need no trailing blanks. Parameters are
    // set through P before opening or executing, and columns are read through F afterwards.
    explicit Leitura(std::initializer_list<const char*> linhas) : q(ConexaoGlobal) {
        for (const char* l : linhas) q.SQL.Add(l);
    }
    db::TParam& P(const char* nome) { return q.ParamByName(nome); }
    db::TField& F(const char* nome) { return q.FieldByName(nome); }
    db::TSQLQuery q;
};

// Rebuilds the query of a client data set and opens it; true when rows came back.
bool Reabre(db::TClientDataSet& cds, const std::vector<std::string>& linhas,
            const std::function<void(db::TSQLQuery&)>& parametros = {}) {
    return ReabreDataSet(cds, linhas, parametros);
}

// "hh:mm:ss" as a time of day.
rtl::TDateTime HoraDoTexto(const std::string& hora) {
    const std::vector<std::string> partes = rtl::SplitString(hora, ":");
    // Missing or non-numeric parts count as zero: "14:30" is 14:30:00 and an empty text is
    // midnight. Only out-of-range values, such as "25:00", reach the exception.
    auto parte = [&](size_t i) { return i < partes.size() ? rtl::StrToIntDef(rtl::Trim(partes[i]), 0) : 0; };
    rtl::TDateTime t = 0;
    if (!rtl::TryEncodeTime(parte(0), parte(1), parte(2), 0, t))
        throw rtl::EConvertError("Hora inválida: \"" + hora + "\"");
    return t;
}

// The comparison is case-sensitive, so ConfiguraFormatos upper-cases the field name first.
bool Entre(const std::string& nome, std::initializer_list<const char*> nomes) {
    for (const char* n : nomes)
        if (nome == n) return true;
    return false;
}

// The first column of a query on one nozzle and one date (0 without rows).
double ValorBicoData(std::initializer_list<const char*> linhas, const std::string& bico, rtl::TDateTime data,
                     bool* achou = nullptr) {
    // The SQL must contain both :pBico and :pData, since both are set unconditionally.
    Leitura l(linhas);
    l.P("pBico").SetAsString(bico);
    l.P("pData").SetAsDate(data);
    l.q.Open();
    // Tells "no row" from a row whose value is null or zero, which the return value alone cannot.
    // It means something only for plain selects: an aggregate such as max() yields a row even when
    // nothing matched.
    if (achou) *achou = !l.q.IsEmpty();
    return l.q.IsEmpty() || l.q.Fields(0).IsNull() ? 0.0 : l.q.Fields(0).AsFloat();
}

// Needs a non-aggregate select for that reason; the queries passed here fetch one id at most.
bool ExisteBicoData(std::initializer_list<const char*> linhas, const std::string& bico, rtl::TDateTime data) {
    bool achou = false;
    ValorBicoData(linhas, bico, data, &achou);
    return achou;
}

// The conditions appended to this text rely on the alias a.
const char* const kAbastecimentosBase = "select a.* from abastecimentos a";

}  // namespace

TDmPosto::TDmPosto() { DataModuleCreate(); }
TDmPosto::~TDmPosto() = default;

void TDmPosto::Liga(db::TSQLQuery& qry, db::TDataSetProvider& dsp, db::TClientDataSet& cds, const char* tabela,
                    const char* sql) {
    LigaCadeia(qry, dsp, cds, tabela, {sql});
    // Runs after each opening, so the formats are put back whenever a set is reopened with a
    // different query.
    cds.AfterOpen = [this](db::TDataSet& ds) { ConfiguraFormatos(ds); };
}

// The generator is a parameter because pending dispensings take their ids from another sequence
// than the final ones. Status 1 makes a new row one of those Dados_Abastecimentos lists.
void TDmPosto::NovoAbastecimento(db::TDataSet& ds, const char* gerador) {
    ds.FieldByName("ID").SetAsInteger(GeraID(gerador));
    ds.FieldByName("DATA").SetAsDateTime(DataAtual());
    ds.FieldByName("HORA").SetAsDateTime(HoraAtual());
    ds.FieldByName("STATUS_ABASTEC").SetAsInteger(1);
    ds.FieldByName("REMANECENTE").SetAsString("N");
    ds.FieldByName("AUTOMATICO").SetAsString("N");
}

void TDmPosto::DataModuleCreate() {
    // For sets that have a Dados_ method, the SQL given here is only the starting text and is
    // replaced at reopening.
    Liga(QryAbastecimentos, DspAbastecimentos, CdsAbastecimentos, "ABASTECIMENTOS",
         "select * from abastecimentos where status_abastec = 1");
    // Both client sets rest on one provider and thus one query, so reopening either of them
    // rewrites the SQL the other was opened with.
    CdsAbastecimentos1.Provider = &DspAbastecimentos;
    // Copies the handler that Liga has just installed; placed before that call, it would copy an
    // empty one. The same order matters for OnNewRecord below.
    CdsAbastecimentos1.AfterOpen = CdsAbastecimentos.AfterOpen;
    Liga(QryAbastTemp, DspAbastTemp, CdsAbastTemp, "ABAST_PENDENTE", "select * from abast_pendente");
    Liga(QryBicos, DspBicos, CdsBicos, "BICOS_ABASTEC",
         "select * from bicos_abastec where bico_concentrador = :pBico");
    Liga(QryBombas, DspBombas, CdsBombas, "BOMBAS_ABASTEC", "select * from bombas_abastec where id = :pID");
    Liga(QryBombasLacre, DspBombasLacre, CdsBombasLacre, "BOMBAS_LACRES",
         "select * from bombas_lacres where id_bomba = :pIDBomba");
    Liga(QryTanques, DspTanques, CdsTanques, "TANQUES_ABASTEC", "select * from tanques_abastec where id = :pID");
    Liga(QryTanquePerda, DspTanquePerda, CdsTanquePerda, nullptr,
         "select * from tanque_perdas where impresso = 0 and data = current_date");
    Liga(QryBicoPerda, DspBicoPerda, CdsBicoPerda, "BICO_PERDAS",
         "select * from bico_perdas where pendente = 'S' and numbico = :pNumBico");
    Liga(QryBicoComunica, DspBicoComunica, CdsBicoComunica, nullptr, "select * from bico_comunica");
    Liga(QryConfigPosto, DspConfigPosto, CdsConfigPosto, "CONFIG_POSTO", "select * from config_posto");
    Liga(QryLivroLMC, DspLivroLMC, CdsLivroLMC, "LIVRO_LMC", "select * from livro_lmc where data_fechamento is null");
    Liga(QryLivroLMCPag, DspLivroLMCPag, CdsLivroLMCPag, "LIVRO_LMC_PAG",
         "select * from livro_lmc_pag where num_livro = :pNumLivro");
    Liga(QryPlacasAbastec, DspPlacasAbastec, CdsPlacasAbastec, "PLACAS_ABASTEC", "select * from placas_abastec");

    CdsAbastecimentos.OnNewRecord = [this](db::TDataSet& ds) { NovoAbastecimento(ds, "ABASTECIMENTOS"); };
    CdsAbastecimentos1.OnNewRecord = CdsAbastecimentos.OnNewRecord;
    CdsAbastTemp.OnNewRecord = [this](db::TDataSet& ds) { NovoAbastecimento(ds, "ABAST_PENDENTE"); };
    CdsBicos.OnNewRecord = [](db::TDataSet& ds) { ds.FieldByName("ID").SetAsInteger(GeraID("BICOS_ABASTEC")); };
    CdsBombas.OnNewRecord = [](db::TDataSet& ds) { ds.FieldByName("ID").SetAsInteger(GeraID("BOMBAS_ABASTEC")); };
    CdsTanques.OnNewRecord = [](db::TDataSet& ds) { ds.FieldByName("ID").SetAsInteger(GeraID("TANQUES_ABASTEC")); };
    CdsBombasLacre.OnNewRecord = [this](db::TDataSet& ds) {
        ds.FieldByName("ID").SetAsInteger(GeraID("BOMBAS_LACRES"));
        // A new seal belongs to the pump current in CdsBombas. With no pump loaded ID_BOMBA is
        // left unset, and the caller has to fill it.
        if (CdsBombas.Active() && !CdsBombas.IsEmpty())
            ds.FieldByName("ID_BOMBA").SetAsInteger(CdsBombas.FieldByName("ID").AsInteger());
    };
    CdsBicoPerda.OnNewRecord = [](db::TDataSet& ds) {
        ds.FieldByName("ID").SetAsInteger(GeraID("BICO_PERDAS"));
        ds.FieldByName("PENDENTE").SetAsString("S");
        // One clock reading serves both fields, so date and hour cannot fall on different sides of
        // midnight.
        const rtl::TDateTime agora = rtl::Now();
        ds.FieldByName("DATA_MOVTO").SetAsDateTime(agora);
        ds.FieldByName("HORA_MOVTO").SetAsDateTime(agora);
    };
    CdsPlacasAbastec.OnNewRecord = [](db::TDataSet& ds) {
        ds.FieldByName("ID").SetAsInteger(GeraID("PLACAS_ABASTEC"));
        ds.FieldByName("DATA").SetAsDateTime(DataAtual());
        ds.FieldByName("HORA").SetAsDateTime(HoraAtual());
    };
    CdsConfigPosto.OnNewRecord = [](db::TDataSet& ds) {
        ds.FieldByName("ID").SetAsInteger(GeraID("CONFIG_POSTO"));
        // Port 0 makes ConectaConcentrador use the socket at IP_CBC. TIPO_CBC 0 keeps the
        // connection off until it is set to 1.
        ds.FieldByName("PORTA_CBC").SetAsInteger(0);
        ds.FieldByName("IP_CBC").SetAsString("localhost");
        ds.FieldByName("TIPO_CBC").SetAsInteger(0);
        ds.FieldByName("PORTA_IP_CBC").SetAsInteger(2001);
        ds.FieldByName("CBC_IDENTIFICADOR").SetAsString("N");
    };
    // Renews MD5REGISTRO on inserts and edits alike, so a changed row does not keep the value
    // computed for its former contents.
    CdsAbastecimentos.BeforePost = [](db::TDataSet& ds) {
        ds.FieldByName("MD5REGISTRO").SetAsString(GeraMD5Registro(ds));
    };
}

void TDmPosto::ConfiguraFormatos(db::TDataSet& ds) {
    // Compares addresses, not names: litres, totalizer and amounts get three decimals only in
    // these three sets, while EST_FISICO gets them in any set.
    const bool abastecimentos = &ds == &CdsAbastecimentos || &ds == &CdsAbastecimentos1 || &ds == &CdsAbastTemp;
    for (int i = 0; i < ds.FieldCount(); ++i) {
        db::TField& f = ds.Fields(i);
        const std::string nome = rtl::UpperCase(f.FieldName());
        if (Entre(nome, {"DATA_APLIC", "DATA_ABERTURA", "DATA_FECHAMENTO", "DATA_PAGINA", "DATA", "DATA_ESTOQUE"})) {
            f.DisplayFormat = "dd/mm/yyyy";
            f.EditMask = "!99/99/0000;1; ";
        } else if (Entre(nome, {"HORA", "HORA_EMISSAO", "HORA_ABASTEC"})) {
            f.DisplayFormat = "hh:mm";
            f.EditMask = "!90:00;1;";
        } else if (nome == "EST_FISICO" ||
                   (abastecimentos && Entre(nome, {"LITROS", "ENCERRANTE", "PRECO_UNIT", "VALOR_TOTAL"}))) {
            f.DisplayFormat = "###,###,###0.000";
            f.EditFormat = "###,###,###0,000";
        }
    }
}

// ---------------------------------------------------------------- opening

bool TDmPosto::Dados_Abastecimentos(int pNumBomba, int pID) {
    std::vector<std::string> sql = {kAbastecimentosBase};
    // An id takes precedence over everything else: (3, 57) returns row 57 whatever its pump or
    // status, (3, 0) the rows of pump 3 in status 1 or 3, and (0, 0) those of all pumps.
    if (pID > 0) {
        sql.push_back("where a.id = :pID");
    } else {
        // The left joins keep dispensings whose nozzle is not registered. Once the pump filter is
        // added they drop out, because their bomba_numero is null.
        sql.push_back("left outer join bicos_abastec b on b.bico_concentrador = a.num_bico");
        sql.push_back("left outer join bombas_abastec bb on bb.id = b.id_bomba");
        sql.push_back("where a.status_abastec in (1, 3)");
        if (pNumBomba > 0) sql.push_back("and bb.bomba_numero = :pNumBomba");
        sql.push_back("order by a.id");
    }
    return Reabre(CdsAbastecimentos, sql, [&](db::TSQLQuery& q) {
        // These tests must mirror the ones that built the text, so that each parameter named in
        // the SQL gets a value and no absent one is asked for.
        if (pID > 0) q.ParamByName("pID").SetAsInteger(pID);
        else if (pNumBomba > 0) q.ParamByName("pNumBomba").SetAsInteger(pNumBomba);
    });
}

bool TDmPosto::Dados_Abastecimentos1(int pNumBomba, int pID) {
    std::vector<std::string> sql = {kAbastecimentosBase};
    if (pID > 0) {
        sql.push_back("where a.id = :pID");
    } else {
        sql.push_back("left outer join bicos_abastec b on b.bico_concentrador = a.num_bico");
        sql.push_back("left outer join bombas_abastec bb on bb.id = b.id_bomba");
        sql.push_back("where a.status_abastec in (1, 3)");
        if (pNumBomba > 0) sql.push_back("and bb.bomba_numero = :pNumBomba");
    }
    // Added after both branches, so here even a lookup by id comes back empty for a dispensing
    // that already has a coupon. Both branches end in a where clause, which lets these lines begin
    // with "and".
    sql.push_back("and coalesce(a.coo_cupom, 0) = 0");
    // Leaves out a dispensing that is already an item of an order not cancelled. Items with cfop
    // 5929 do not count as such a use. The coalesce matters: a null cfop compared directly would
    // give null, and the item would go unnoticed.
    sql.push_back("and not exists (select i.id from pedido_itens i join pedido p on p.id = i.idpedido");
    sql.push_back("  where i.id_abastecimento = a.id and p.cancelado = 'N' and coalesce(i.cfop, '') <> '5929')");
    sql.push_back("order by a.id");
    return Reabre(CdsAbastecimentos1, sql, [&](db::TSQLQuery& q) {
        if (pID > 0) q.ParamByName("pID").SetAsInteger(pID);
        else if (pNumBomba > 0) q.ParamByName("pNumBomba").SetAsInteger(pNumBomba);
    });
}

bool TDmPosto::Dados_AbastTemp() { return Reabre(CdsAbastTemp, {"select * from abast_pendente order by id"}); }

bool TDmPosto::Dados_Bicos() { return Reabre(CdsBicos, {"select * from bicos_abastec order by bico_concentrador"}); }

bool TDmPosto::Dados_Bicos(int IDBomba, int IDTanque) {
    // The constant condition lets either filter be added with "and". A value below 1 drops its
    // filter, so (0, 0) lists all nozzles.
    std::vector<std::string> sql = {"select * from bicos_abastec where 1 = 1"};
    if (IDTanque >= 1) sql.push_back("and id_tanque = :pIDTanque");
    if (IDBomba >= 1) sql.push_back("and id_bomba = :pIDBomba");
    sql.push_back("order by bico_concentrador");
    return Reabre(CdsBicos, sql, [&](db::TSQLQuery& q) {
        if (IDTanque >= 1) q.ParamByName("pIDTanque").SetAsInteger(IDTanque);
        if (IDBomba >= 1) q.ParamByName("pIDBomba").SetAsInteger(IDBomba);
    });
}

bool TDmPosto::Dados_Bicos(const std::string& NumBico) {
    return Reabre(CdsBicos, {"select * from bicos_abastec where bico_concentrador = :pBico"},
                  [&](db::TSQLQuery& q) { q.ParamByName("pBico").SetAsString(NumBico); });
}

bool TDmPosto::Dados_Bicos_Perda(const std::string& NumBico, const std::string& Pendente, int Tipo) {
    std::vector<std::string> sql = {"select * from bico_perdas where numbico = :pNumBico"};
    // An empty Pendente lists both settled and pending losses. Tipo 1 and 2 select by trava_abast,
    // and any other value leaves that column unfiltered.
    if (!Pendente.empty()) sql.push_back("and pendente = :pPendente");
    if (Tipo == 1) sql.push_back("and trava_abast = 'N'");
    if (Tipo == 2) sql.push_back("and trava_abast = 'S'");
    sql.push_back("order by id");
    return Reabre(CdsBicoPerda, sql, [&](db::TSQLQuery& q) {
        q.ParamByName("pNumBico").SetAsString(NumBico);
        if (!Pendente.empty()) q.ParamByName("pPendente").SetAsString(Pendente);
    });
}

bool TDmPosto::Dados_Bicos_Perda(int ID) {
    return Reabre(CdsBicoPerda, {"select * from bico_perdas where id = :pID"},
                  [&](db::TSQLQuery& q) { q.ParamByName("pID").SetAsInteger(ID); });
}

bool TDmPosto::Dados_Bomba() { return Reabre(CdsBombas, {"select * from bombas_abastec order by bomba_numero"}); }

bool TDmPosto::Dados_Bomba(int ID) {
    return Reabre(CdsBombas, {"select * from bombas_abastec where id = :pID"},
                  [&](db::TSQLQuery& q) { q.ParamByName("pID").SetAsInteger(ID); });
}

bool TDmPosto::Dados_Bomba_Lacre(int IDBomba) {
    return Reabre(CdsBombasLacre, {"select * from bombas_lacres where id_bomba = :pIDBomba order by id"},
                  [&](db::TSQLQuery& q) { q.ParamByName("pIDBomba").SetAsInteger(IDBomba); });
}

bool TDmPosto::Dados_Tanque(int ID) {
    return Reabre(CdsTanques, {"select * from tanques_abastec where id = :pID"},
                  [&](db::TSQLQuery& q) { q.ParamByName("pID").SetAsInteger(ID); });
}

bool TDmPosto::Dados_Tanque() { return Reabre(CdsTanques, {"select * from tanques_abastec order by tanque_numero"}); }

bool TDmPosto::Dados_TanquePerda() {
    // Today comes from DataAtual() as a parameter, whereas the starting SQL used the server's
    // current_date.
    return Reabre(CdsTanquePerda, {"select * from tanque_perdas where impresso = 0 and data = :pData order by id"},
                  [&](db::TSQLQuery& q) { q.ParamByName("pData").SetAsDate(DataAtual()); });
}

bool TDmPosto::Dados_ConfigPosto() { return Reabre(CdsConfigPosto, {"select * from config_posto"}); }

bool TDmPosto::Dados_LivroLMC() {
    return Reabre(CdsLivroLMC, {"select * from livro_lmc where data_fechamento is null"});
}

bool TDmPosto::Dados_LivroLMCPag(int NumLivro) {
    return Reabre(CdsLivroLMCPag, {"select * from livro_lmc_pag where num_livro = :pNumLivro order by num_pagina"},
                  [&](db::TSQLQuery& q) { q.ParamByName("pNumLivro").SetAsInteger(NumLivro); });
}

bool TDmPosto::Dados_PlacaAbastec() { return Reabre(CdsPlacasAbastec, {"select * from placas_abastec order by id"}); }

// ---------------------------------------------------------------- reading

double TDmPosto::RetornaEncerranteFim(const std::string& NumBico, rtl::TDateTime Data) {
    // The highest reading of the day, taken as the closing one because a totalizer only grows. A
    // day without dispensings gives 0.
    return ValorBicoData({"select coalesce(max(a.encerrante), 0) as v from abastecimentos a",
                          "where a.num_bico = :pBico and cast(a.data_abast as date) = :pData"},
                         NumBico, Data);
}

double TDmPosto::RetornaEncerranteIni(const std::string& NumBico, rtl::TDateTime Data) {
    // Each row stores the reading after the dispensing, so subtracting its litres gives the one
    // before. With 1050 after 50 litres and 1080 after 30, the day starts at 1000 and ends at
    // 1080, and the difference is the 80 litres sold.
    return ValorBicoData({"select coalesce(min(a.encerrante - a.litros), 0) as v from abastecimentos a",
                          "where a.num_bico = :pBico and cast(a.data_abast as date) = :pData"},
                         NumBico, Data);
}

double TDmPosto::RetornaEncerranteUltZ(const std::string& NumBico, rtl::TDateTime Data) {
    // The latest row up to and including the date. The hour orders rows of one day and the higher
    // reading settles equal hours. Rows whose remanecente is not 'N' are passed over, and 0 means
    // there was none.
    return ValorBicoData({"select first 1 a.encerrante from abastecimentos a",
                          "where a.num_bico = :pBico and a.remanecente = 'N' and cast(a.data_abast as date) <= :pData",
                          "order by a.data_abast desc, a.hora_abastec desc, a.encerrante desc"},
                         NumBico, Data);
}

bool TDmPosto::RetornaEncerranteSemZ(const std::string& NumBico, rtl::TDateTime Data, double& Encerrante) {
    // Applies only where RetornaEncerranteUltZ has no row to go on; otherwise it returns false and
    // leaves Encerrante as it was.
    if (ExisteBicoData({"select first 1 a.id from abastecimentos a",
                        "where a.num_bico = :pBico and a.remanecente = 'N' and cast(a.data_abast as date) <= :pData"},
                       NumBico, Data))
        return false;
    Leitura l({"select min(a.encerrante - a.litros) from abastecimentos a",
               "where a.num_bico = :pBico and a.remanecente = 'N' and cast(a.data_abast as date) > :pData"});
    l.P("pBico").SetAsString(NumBico);
    l.P("pData").SetAsDate(Data);
    l.q.Open();
    // min() yields one row even without matches, so null is the test for "nothing later either".
    // Encerrante then keeps the caller's value although the result is true, so callers should set
    // it beforehand.
    if (!l.q.Fields(0).IsNull()) Encerrante = l.q.Fields(0).AsFloat();
    return true;
}

double TDmPosto::RetornaQuantVendida(const std::string& NumBico, rtl::TDateTime Data) {
    // Counts litres strictly after the date, choosing the date by status: the emission date for
    // status 4, the dispensing date for status 3 without a coupon. The date itself is excluded.
    return ValorBicoData(
        {"select coalesce(sum(a.litros), 0) as v from abastecimentos a where a.num_bico = :pBico and (",
         " (a.status_abastec = 4 and cast(a.data_emissao as date) > :pData) or",
         " (a.status_abastec = 3 and coalesce(a.coo_cupom, 0) = 0 and cast(a.data_abast as date) > :pData))"},
        NumBico, Data);
}

double TDmPosto::RetornaQuantVendidaPeriodo(const std::string& NumBico, int Tipo, const std::string& HoraBase,
                                            rtl::TDateTime Data) {
    // Converted before the query is built, so an invalid hour raises its error without touching
    // the data base.
    const rtl::TDateTime hora = HoraDoTexto(HoraBase);
    // Tipo 1 counts from the base hour to the end of that day, any other value from its start to
    // the base hour. Both comparisons include the base hour itself, and the choice must stay the
    // same in the two branches of the SQL.
    const bool depois = Tipo == 1;
    Leitura l({"select coalesce(sum(a.litros), 0) as v from abastecimentos a where a.num_bico = :pBico and (",
               " (a.status_abastec = 4 and cast(a.data_emissao as date) = :pData and",
               depois ? "  cast(a.hora_emissao as time) >= :pHora) or" : "  cast(a.hora_emissao as time) <= :pHora) or",
               " (a.status_abastec = 3 and coalesce(a.coo_cupom, 0) = 0 and cast(a.data_abast as date) = :pData and",
               depois ? "  cast(a.hora_abastec as time) >= :pHora))" : "  cast(a.hora_abastec as time) <= :pHora))"});
    l.P("pBico").SetAsString(NumBico);
    l.P("pData").SetAsDate(Data);
    l.P("pHora").SetAsTime(hora);
    l.q.Open();
    return l.F("V").AsFloat();
}

int TDmPosto::RetornaTotalAfericoesBico(const std::string& NumBico) {
    // Counts status 2 rows of the nozzle over all dates.
    Leitura l({"select count(*) as v from abastecimentos a where a.num_bico = :pBico and a.status_abastec = 2"});
    l.P("pBico").SetAsString(NumBico);
    l.q.Open();
    return l.F("V").AsInteger();
}

double TDmPosto::RetornaVolAbastPendente(const std::string& NumBico) {
    // Looks only at the pending table; litres already in abastecimentos are not part of this sum.
    Leitura l({"select coalesce(sum(a.litros), 0) as v from abast_pendente a where a.num_bico = :pBico"});
    l.P("pBico").SetAsString(NumBico);
    l.q.Open();
    return l.F("V").AsFloat();
}

bool TDmPosto::RetornaDadosBicoPerda(int IDPerda, std::string& NumBico, double& EF, double& EA, rtl::TDateTime& Data,
                                     rtl::TDateTime& Hora) {
    Leitura l({"select p.numbico, p.ef, p.ea, p.data_movto, p.hora_movto from bico_perdas p where p.id = :pID"});
    l.P("pID").SetAsInteger(IDPerda);
    l.q.Open();
    if (l.q.IsEmpty()) {
        // An unknown id still gives the outputs defined values: empty, zeros and the present
        // moment. Callers must go by the result, since that date looks like a real one.
        NumBico.clear();
        EF = EA = 0;
        Data = Hora = rtl::Now();
        return false;
    }
    NumBico = rtl::Trim(l.F("NUMBICO").AsString());
    EF = l.F("EF").AsFloat();
    EA = l.F("EA").AsFloat();
    Data = l.F("DATA_MOVTO").AsDateTime();
    Hora = l.F("HORA_MOVTO").AsDateTime();
    return true;
}

bool TDmPosto::RetornaDadosDescontinuidade(double& EncIn, double& EncOut, rtl::TDateTime Data, int IDBico,
                                           rtl::TDateTime& Hora) {
    // Takes only the earliest record of the day by hour, with the id deciding between equal hours.
    Leitura l({"select first 1 p.encerrante_in, p.encerrante_out, p.hora from placas_abastec p",
               "where p.id_bico = :pIDBico and cast(p.data as date) = :pData order by p.hora, p.id"});
    l.P("pIDBico").SetAsInteger(IDBico);
    l.P("pData").SetAsDate(Data);
    l.q.Open();
    // Leaves the three outputs untouched, unlike RetornaDadosBicoPerda, which resets them.
    if (l.q.IsEmpty()) return false;
    EncIn = l.F("ENCERRANTE_IN").AsFloat();
    EncOut = l.F("ENCERRANTE_OUT").AsFloat();
    Hora = l.F("HORA").AsDateTime();
    return true;
}

void TDmPosto::RetornaDadosVespeb(double& Vespeb, double& EncOut, rtl::TDateTime Data, int IDBico, double& EncIn) {
    // The aggregates return one row even for a day without records, so no test for emptiness is
    // needed and all outputs become 0. The two maxima are independent and may come from different
    // rows.
    Leitura l({"select coalesce(sum(p.vespeb), 0) as vespeb, coalesce(max(p.encerrante_out), 0) as enc_out,",
               "coalesce(max(p.encerrante_in), 0) as enc_in from placas_abastec p",
               "where p.id_bico = :pIDBico and cast(p.data as date) = :pData"});
    l.P("pIDBico").SetAsInteger(IDBico);
    l.P("pData").SetAsDate(Data);
    l.q.Open();
    Vespeb = l.F("VESPEB").AsFloat();
    EncOut = l.F("ENC_OUT").AsFloat();
    EncIn = l.F("ENC_IN").AsFloat();
}

double TDmPosto::RetornaEncerranteBico(int IDBico) {
    // Takes the highest reading from the order items, not from the nozzle's own row or its
    // dispensings.
    Leitura l({"select coalesce(max(i.ef), 0) as v from pedido_itens i where i.id_bico = :pIDBico"});
    l.P("pIDBico").SetAsInteger(IDBico);
    l.q.Open();
    return l.F("V").AsFloat();
}

// The lowest id wins when several nozzles match, and 0 means none. The pump and tank lookups below
// follow the same rule.
int TDmPosto::RetornaIDBico(int IDTanque, int IDBomba) {
    Leitura l({"select first 1 b.id from bicos_abastec b where b.id_tanque = :pIDTanque and b.id_bomba = :pIDBomba",
               "order by b.id"});
    l.P("pIDTanque").SetAsInteger(IDTanque);
    l.P("pIDBomba").SetAsInteger(IDBomba);
    l.q.Open();
    return l.q.IsEmpty() ? 0 : l.F("ID").AsInteger();
}

int TDmPosto::retornaIDBomba(int Numero) {
    Leitura l({"select first 1 b.id from bombas_abastec b where b.bomba_numero = :pNumero order by b.id"});
    l.P("pNumero").SetAsInteger(Numero);
    l.q.Open();
    return l.q.IsEmpty() ? 0 : l.F("ID").AsInteger();
}

int TDmPosto::RetornaIDTanque(int Numero) {
    Leitura l({"select first 1 t.id from tanques_abastec t where t.tanque_numero = :pNumero order by t.id"});
    l.P("pNumero").SetAsInteger(Numero);
    l.q.Open();
    return l.q.IsEmpty() ? 0 : l.F("ID").AsInteger();
}

// The capacity of the product's first tank, not a sum: with tanks of 15000 and 30000 in id order
// the result is 15000.
double TDmPosto::RetornaCapacidadeTanque(int IDProduto) {
    Leitura l({"select first 1 t.capacidade from tanques_abastec t where t.id_produto = :pIDProduto order by t.id"});
    l.P("pIDProduto").SetAsInteger(IDProduto);
    l.q.Open();
    return l.q.IsEmpty() ? 0.0 : l.F("CAPACIDADE").AsFloat();
}

// Rows without an emission date cannot match, because a comparison with null is not true.
// VerificaMovimentoBicoNF goes by the dispensing date and so finds status 3 rows without a coupon.
bool TDmPosto::VerificaMovimentoBico(const std::string& NumBico, rtl::TDateTime Data) {
    return ExisteBicoData({"select first 1 a.id from abastecimentos a",
                           "where a.num_bico = :pBico and cast(a.data_emissao as date) > :pData"},
                          NumBico, Data);
}

bool TDmPosto::VerificaMovtoBicoAbast(const std::string& NumBico, rtl::TDateTime Data) {
    return ExisteBicoData({"select first 1 a.id from abastecimentos a",
                           "where a.num_bico = :pBico and cast(a.data_abast as date) = :pData"},
                          NumBico, Data);
}

bool TDmPosto::VerificaMovimentoBicoNF(const std::string& NumBico, rtl::TDateTime Data) {
    return ExisteBicoData({"select first 1 a.id from abastecimentos a where a.num_bico = :pBico",
                           "and a.status_abastec = 3 and coalesce(a.coo_cupom, 0) = 0",
                           "and cast(a.data_abast as date) > :pData"},
                          NumBico, Data);
}

bool TDmPosto::VerificaPrimeiroItemDataLivro(rtl::TDateTime Data) {
    Leitura l({"select first 1 p.num_livro from livro_lmc_pag p where p.data_pagina = :pData"});
    l.P("pData").SetAsDate(Data);
    l.q.Open();
    // True when the date has no page yet, the opposite sense of the other checks.
    return l.q.IsEmpty();
}

// ---------------------------------------------------------------- writing

void TDmPosto::AlteraStatusAbastecimento(int ID, int Status, int COO, const std::string& NotaFiscal,
                                         rtl::TDateTime DataEmissao, rtl::TDateTime HoraEmissao) {
    // Loads the single row into CdsAbastecimentos, so a list shown from that set has to be
    // reopened afterwards. An unknown id ends here silently, because Edit needs a current row.
    if (!Dados_Abastecimentos(0, ID)) return;
    // Without a fiscal printer object the serial number is stored as empty text.
    const std::string serie = BrioECF ? BrioECF->NumSerie() : std::string();
    CdsAbastecimentos.Edit();
    CdsAbastecimentos.FieldByName("NOTAFISCAL_NUM").SetAsString(NotaFiscal);
    CdsAbastecimentos.FieldByName("COO_CUPOM").SetAsInteger(COO);
    CdsAbastecimentos.FieldByName("STATUS_ABASTEC").SetAsInteger(Status);
    CdsAbastecimentos.FieldByName("NUMSERIEECF").SetAsString(serie);
    // A zero date keeps the emission date and hour already stored; the hour argument is then
    // ignored as well.
    if (DataEmissao > 0) {
        CdsAbastecimentos.FieldByName("DATA_EMISSAO").SetAsDateTime(DataEmissao);
        CdsAbastecimentos.FieldByName("HORA_EMISSAO").SetAsDateTime(HoraEmissao);
    }
    GravaDataSet(CdsAbastecimentos);
}

void TDmPosto::RetornaStatusAbastecCupom(int IDPedido) {
    // The ids are gathered first and the inner block frees its query before the updates begin, so
    // no cursor stays open on the shared connection while rows are saved.
    std::vector<int> ids;
    {
        Leitura l({"select i.id_abastecimento from pedido_itens i where i.idpedido = :pID",
                   "and coalesce(i.id_bico, 0) > 0 and coalesce(i.id_abastecimento, 0) > 0"});
        l.P("pID").SetAsInteger(IDPedido);
        for (l.q.Open(); !l.q.Eof(); l.q.Next()) ids.push_back(l.F("ID_ABASTECIMENTO").AsInteger());
    }
    for (int id : ids) {
        // A dispensing that no longer exists is skipped and the others are still reset.
        if (!Dados_Abastecimentos(0, id)) continue;
        CdsAbastecimentos.Edit();
        // Together with the cleared coupon and note this undoes AlteraStatusAbastecimento. The row
        // shows again in Dados_Abastecimentos1 once no order that is not cancelled holds it.
        CdsAbastecimentos.FieldByName("STATUS_ABASTEC").SetAsInteger(1);
        CdsAbastecimentos.FieldByName("COO_CUPOM").SetAsInteger(0);
        CdsAbastecimentos.FieldByName("NOTAFISCAL_NUM").Clear();
        CdsAbastecimentos.FieldByName("DATA_EMISSAO").Clear();
        CdsAbastecimentos.FieldByName("HORA_EMISSAO").Clear();
        GravaDataSet(CdsAbastecimentos);
    }
}

// Updates the table directly, so an open CdsBicos shows the old totalizer until it is reopened.
void TDmPosto::GravaEncerranteBico(const std::string& NumBico, double Encerrante) {
    Leitura l({"update bicos_abastec set encerrante = :pEncerrante where bico_concentrador = :pBico"});
    l.P("pEncerrante").SetAsFloat(Encerrante);
    l.P("pBico").SetAsString(NumBico);
    l.q.ExecSQL();
}

void TDmPosto::AtivaDesativaBicos(const std::string& Ativo) {
    // No where clause: the flag is set on all nozzles at once.
    Leitura l({"update bicos_abastec set ativo = :pAtivo"});
    l.P("pAtivo").SetAsString(Ativo);
    l.q.ExecSQL();
}

// ---------------------------------------------------------------- first controller

bool TDmPosto::ConectaConcentrador() {
    try {
        Dados_ConfigPosto();
        // Returns false without a message when there is no settings row or another controller type
        // is chosen; only exceptions are reported to the user.
        if (CdsConfigPosto.IsEmpty() || CdsConfigPosto.FieldByName("TIPO_CBC").AsInteger() != 1) return false;
        // The library is loaded on first need, after the settings ask for it, so a station without
        // this controller does not need the DLL.
        if (!Concentrador.Carregada()) Concentrador.Carregar();
        const int porta = CdsConfigPosto.FieldByName("PORTA_CBC").AsInteger();
        // The port alone decides the channel: 0 opens the socket at IP_CBC, 3 opens serial port 3.
        if (porta < 1) return Concentrador.InicializaSocket(CdsConfigPosto.FieldByName("IP_CBC").AsString());
        return Concentrador.InicializaSerial(porta);
    } catch (const std::exception&) {
        ui::MessageDlg("Erro ao executar comando de conexão com o concentrador!", ui::TMsgDlgType::mtWarning, ui::mbOK);
        return false;
    }
}

void TDmPosto::DesconectaConcentrador() {
    try {
        // Uses the settings already in memory and does not open them, so calling this before any
        // connection attempt does nothing.
        if (!CdsConfigPosto.Active() || CdsConfigPosto.IsEmpty() ||
            CdsConfigPosto.FieldByName("TIPO_CBC").AsInteger() != 1)
            return;
        if (!Concentrador.Carregada()) Concentrador.Carregar();
        // Must use the same test as ConectaConcentrador, or the channel left open would not be the
        // one closed.
        if (CdsConfigPosto.FieldByName("PORTA_CBC").AsInteger() < 1) Concentrador.FechaSocket();
        else Concentrador.FechaSerial();
    } catch (const std::exception&) {
        ui::MessageDlg("Erro ao executar comando de desconexão com o concentrador!", ui::TMsgDlgType::mtWarning,
                       ui::mbOK);
    }
}

// Returns the divisor, not the number of places: "1234,567" gives 1000, while "1234" and "12,"
// give 1. Counting starts at the first comma or point, so the text must not carry thousands
// separators.
int TDmPosto::RetornaCasasDecimais(const std::string& Valor) {
    const size_t sep = Valor.find_first_of(",.");
    if (sep == std::string::npos) return 1;
    int digitos = 0;
    for (size_t i = sep + 1; i < Valor.size(); ++i)
        if (Valor[i] >= '0' && Valor[i] <= '9') ++digitos;
    int fator = 1;
    // The bound keeps the product within an int: at 100000000 one more step gives 1000000000 and
    // the loop ends, so nine or more decimals all give that factor.
    for (int i = 0; i < digitos && fator <= 100000000; ++i) fator *= 10;
    return fator;
}

double TDmPosto::RetornaEncBicoConcentrador(const std::string& NumBico) {
    // Connects on each call and leaves the channel open; closing it is up to the caller. A failed
    // connection gives 0, which cannot be told from a totalizer at zero.
    if (!ConectaConcentrador()) return 0;
    const std::string resposta = Concentrador.LeSTEncerrante("L", NumBico);
    const std::string limpa = rtl::Trim(resposta);
    if (limpa == "FALHA") return 0;
    std::string digitos = SomenteNumeros(limpa);
    if (digitos.empty()) digitos = "0";
    int64_t valor = 0;
    // Digits too many for 64 bits also end as 0 instead of an exception.
    if (!rtl::TryStrToInt64(digitos, valor)) return 0;
    // The factor comes from the original reply because digitos has lost its separator: "1234,56"
    // becomes 123456, divided by 100 gives 1234.56.
    return static_cast<double>(valor) / RetornaCasasDecimais(resposta);
}
