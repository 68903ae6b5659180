#pragma once
// The first column of every row of a query, as text, for comparing table contents.
#include <string>
#include <vector>

#include "platform/db/SqlExpr.h"

inline std::vector<std::string> ColunaSQL(db::TSQLConnection& conexao, const std::string& sql) {
    db::TSQLQuery q(&conexao);
    q.SQL.Add(sql);
    q.Open();
    std::vector<std::string> r;
    for (; !q.Eof(); q.Next()) r.push_back(q.Fields(0).AsString());
    return r;
}
