#pragma once
// Inside the data-access layer: one statement run on a connection.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/db/DB.h"

namespace db {

class TSQLConnection;

struct TColumnInfo {
    std::string Name;      // the column's alias in the select list
    std::string Relation;  // table it comes from, empty when computed
    std::string Field;     // column of that table
    TFieldType Type = TFieldType::ftUnknown;
    int Size = 0;
    bool NotNull = false;
};

struct TBoundParam {
    TValue Value;
    TFieldType Type = TFieldType::ftUnknown;
};

// The output columns of a prepared statement, and the fields a data set
// opened over them takes (their names made unique), worked out once.
struct TColumns {
    std::vector<TColumnInfo> Info;
    std::vector<TFieldDef> Fields;
};

struct TRunResult {
    std::shared_ptr<const TColumns> Columns;  // never null
    std::vector<std::vector<TValue>> Rows;
    int64_t Affected = 0;
};

// Takes each row of a select as it is fetched, with the statement's columns, instead of Rows.
using TEachRow = std::function<void(const TColumns& columns, std::vector<TValue>& row)>;

// `sql` holds "?" markers, one per parameter. Rows are read to the end when `fetch`; with
// `eachRow`, each goes to it as it comes and none is kept.
TRunResult RunStatement(TSQLConnection& connection, const std::string& sql, const std::vector<TBoundParam>& params,
                        bool fetch, const TEachRow* eachRow = nullptr);

// Primary key columns of a table, upper case, in key order (cached per connection).
std::vector<std::string> PrimaryKeyOf(TSQLConnection& connection, const std::string& table);

}  // namespace db
