#include "core/uDataSets.h"

#include "core/uLibrary.h"

void LigaCadeia(db::TSQLQuery& qry, db::TDataSetProvider& dsp, db::TClientDataSet& cds, const char* tabela,
                const char* sql) {
    qry.SQLConnection = ConexaoGlobal;
    qry.SQL.Clear();
    qry.SQL.Add(sql);
    dsp.DataSet = &qry;
    dsp.UpdateMode = db::TUpdateMode::upWhereKeyOnly;
    if (tabela) {
        const std::string nome = tabela;
        dsp.OnGetTableName = [nome](db::TDataSetProvider&, db::TDataSet&, std::string& t) { t = nome; };
    }
    cds.Provider = &dsp;
}

bool ReabreDataSet(db::TClientDataSet& cds, const std::vector<std::string>& linhas,
                   const std::function<void(db::TSQLQuery&)>& parametros) {
    cds.Close();
    db::TSQLQuery& q = *cds.Provider->DataSet;
    q.Close();
    q.SQL.Clear();
    for (const std::string& l : linhas) q.SQL.Add(l);
    cds.Params.Clear();
    if (parametros) parametros(q);
    cds.Open();
    return !cds.IsEmpty();
}

bool ReabreDataSet(db::TClientDataSet& cds, std::initializer_list<std::string> linhas,
                   const std::function<void(db::TSQLQuery&)>& parametros) {
    return ReabreDataSet(cds, std::vector<std::string>(linhas), parametros);
}
