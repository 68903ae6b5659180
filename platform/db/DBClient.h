#pragma once
// The provider and the client data set: a query's rows held in memory,
// edited there, and applied back to the provider's table from the change log.
#include <functional>
#include <string>

#include "platform/db/DB.h"
#include "platform/db/SqlExpr.h"

namespace db {

enum class TUpdateMode { upWhereAll, upWhereChanged, upWhereKeyOnly };

class TDataSetProvider {
public:
    explicit TDataSetProvider(TSQLQuery* dataSet = nullptr) : DataSet(dataSet) {}
    std::string Name;
    TSQLQuery* DataSet = nullptr;
    TUpdateMode UpdateMode = TUpdateMode::upWhereKeyOnly;
    // Answers the table that updates go to (upper case); without it, the table of the first column.
    std::function<void(TDataSetProvider& Sender, TDataSet& DataSet, std::string& TableName)> OnGetTableName;

    // The table that changes of `cds` are applied to ("PEDIDO").
    std::string TableName(const class TClientDataSet& cds);
    // Applies the change log of `cds` in the order of the changes; throws on the first failure.
    void ApplyUpdates(class TClientDataSet& cds);
};

class TClientDataSet : public TDataSet {
public:
    TClientDataSet();
    ~TClientDataSet() override;

    TDataSetProvider* Provider = nullptr;  // the ProviderName binding
    TParams Params;
    // Copies the provider's query parameters (names and values) into Params.
    void FetchParams();

    // A data set of its own, from FieldDefs (no provider).
    void CreateDataSet();
    void EmptyDataSet();

    int ChangeCount() const;
    // Applies the changes through the provider; returns the number of errors
    // (always 0: the first error is raised, and the change log is kept).
    int ApplyUpdates(int maxErrors);
    void MergeChangeLog();
    void CancelUpdates();
    // Rereads the rows through the provider.
    void Refresh();

    // The change log in order (for the provider).
    std::vector<const TRecordData*> Changes() const;
    bool IsDeleted(const TRecordData* r) const;

protected:
    void InternalOpen() override;
    bool LogsChanges() const override { return Provider != nullptr; }

private:
    bool FCreating = false;
};

}  // namespace db
