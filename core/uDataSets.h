#pragma once
// The chain of query, provider and client data set that the data modules
// declare for each table, and the rebuilding of its query by an opener.
#include <functional>
#include <initializer_list>
#include <string>

#include "platform/db/DBClient.h"
#include "platform/db/SqlExpr.h"

// Binds the chain over ConexaoGlobal: the query with its first SQL text, the
// provider locating rows by key alone and answering `tabela` as its table
// (none: the table of the first column).
void LigaCadeia(db::TSQLQuery& qry, db::TDataSetProvider& dsp, db::TClientDataSet& cds, const char* tabela,
                const char* sql);
// Closes the data set, rewrites the SQL text of its query, lets `parametros`
// set the parameters and opens it; true when at least one row came back.
bool ReabreDataSet(db::TClientDataSet& cds, std::initializer_list<std::string> linhas,
                   const std::function<void(db::TSQLQuery&)>& parametros = {});
bool ReabreDataSet(db::TClientDataSet& cds, const std::vector<std::string>& linhas,
                   const std::function<void(db::TSQLQuery&)>& parametros = {});
