/*
 * Presents a data set to data-aware controls: its scroll events become cursor notices, its other
 * events become data notices, and the controls' zero-based rows are translated to its one-based
 * record numbers.
 */
#include "platform/db/ui/DataSource.h"

namespace db {

TDataSource::TDataSource(TDataSet& dataSet) : FDataSet(dataSet) {
    FListener = FDataSet.AddListener([this](TDataEvent event) {
        if (event == TDataEvent::deDataSetScroll) NotifyCursorMove();
        else NotifyDataChange();
    });
}

// The listener holds a pointer to this object, so it must go before the object does; the data set
// has to outlive the source.
TDataSource::~TDataSource() { FDataSet.RemoveListener(FListener); }

int TDataSource::RecordCount() const { return FDataSet.Active() ? FDataSet.RecordCount() : 0; }
int TDataSource::FieldCount() const { return FDataSet.FieldCount(); }

std::string TDataSource::FieldCaption(int field) const {
    const TField& f = FDataSet.Fields(field);
    return f.DisplayLabel.empty() ? f.FieldName() : f.DisplayLabel;
}

std::string TDataSource::DisplayText(int record, int field) const {
    const TField& f = FDataSet.Fields(field);
    // The row under edit shows what is being typed.
    if (record == CurrentRecord() && FDataSet.State() != TDataSetState::dsBrowse) return f.DisplayText();
    const TRecordData* r = FDataSet.VisibleRecord(record);
    // A row that is not there, or that holds fewer values than the field index asks for, shows as
    // blank.
    if (!r || field >= static_cast<int>(r->Values.size())) return {};
    return f.DisplayTextOf(r->Values[static_cast<size_t>(field)]);
}

int TDataSource::CurrentRecord() const { return FDataSet.Active() ? FDataSet.RecNo() - 1 : -1; }

void TDataSource::MoveTo(int record) {
    if (FDataSet.Active()) FDataSet.SetRecNo(record + 1);
}

}  // namespace db
