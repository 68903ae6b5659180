#pragma once
// A data set as the source of the data-aware controls: grids follow its rows
// and its cursor, and hold no copy of the data.
#include "platform/db/DB.h"
#include "platform/ui/DataAware.h"

namespace db {

class TDataSource : public ui::IDataSource {
public:
    explicit TDataSource(TDataSet& dataSet);
    ~TDataSource() override;
    TDataSource(const TDataSource&) = delete;
    TDataSource& operator=(const TDataSource&) = delete;

    TDataSet& DataSet() const { return FDataSet; }
    int RecordCount() const override;
    int FieldCount() const override;
    std::string FieldCaption(int field) const override;
    std::string DisplayText(int record, int field) const override;
    int CurrentRecord() const override;
    void MoveTo(int record) override;

private:
    TDataSet& FDataSet;
    int FListener;
};

}  // namespace db
