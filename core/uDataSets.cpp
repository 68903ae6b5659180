/*
 * Joins a query, a provider and a client data set into one chain by plain pointers, so the three
 * objects must outlive every use of it.
 */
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
        // Copied into the handler, which may run long after the caller's text is gone.
        const std::string nome = tabela;
        dsp.OnGetTableName = [nome](db::TDataSetProvider&, db::TDataSet&, std::string& t) { t = nome; };
    }
    cds.Provider = &dsp;
}
