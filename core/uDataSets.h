#pragma once
// The chain of query, provider and client data set that the data modules
// declare for each table (its opener is ReabreDataSet of uLibrary).

#include "platform/db/DBClient.h"
#include "platform/db/SqlExpr.h"

// Binds the chain over ConexaoGlobal: the query with its first SQL text, the
// provider locating rows by key alone and answering `tabela` as its table
// (none: the table of the first column).
void LigaCadeia(db::TSQLQuery& qry, db::TDataSetProvider& dsp, db::TClientDataSet& cds, const char* tabela,
                const char* sql);
