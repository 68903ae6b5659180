#pragma once
// The data-aware layer: what a grid or an edit needs of a data set. The data
// access layer implements IDataSource over its client data sets; a grid shows
// one through TDataGridModel and holds no copy of the data.
#include <QAbstractTableModel>
#include <functional>
#include <string>

namespace ui {

class IDataSource {
public:
    virtual ~IDataSource();
    virtual int RecordCount() const = 0;
    virtual int FieldCount() const = 0;
    virtual std::string FieldCaption(int field) const = 0;
    // Text of a field of a record (both counted from 0), as the field displays it.
    virtual std::string DisplayText(int record, int field) const = 0;
    // The record under the cursor (from 0; -1 when empty) and moving it.
    virtual int CurrentRecord() const = 0;
    virtual void MoveTo(int record) = 0;

    // Set by the data-aware controls; the data set calls them when its data or its cursor changes.
    std::function<void()> OnDataChange;
    std::function<void()> OnCursorMove;
    void NotifyDataChange() const {
        if (OnDataChange) OnDataChange();
    }
    void NotifyCursorMove() const {
        if (OnCursorMove) OnCursorMove();
    }
};

class TDataGridModel : public QAbstractTableModel {
public:
    explicit TDataGridModel(IDataSource& source, QObject* parent = nullptr);
    ~TDataGridModel() override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // Rereads everything from the data set.
    void Refresh();
    IDataSource& Source() const { return FSource; }

private:
    IDataSource& FSource;
};

}  // namespace ui
