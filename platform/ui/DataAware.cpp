/*
 * Shows a data source as a flat, read-only Qt table, fetching each text when a view asks for it.
 * The model occupies the source's single OnDataChange slot from construction to destruction, so
 * the source must outlive it.
 */
#include "platform/ui/DataAware.h"

namespace ui {

IDataSource::~IDataSource() = default;

TDataGridModel::TDataGridModel(IDataSource& source, QObject* parent) : QAbstractTableModel(parent), FSource(source) {
    FSource.OnDataChange = [this] { Refresh(); };
}

TDataGridModel::~TDataGridModel() { FSource.OnDataChange = nullptr; }

int TDataGridModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : FSource.RecordCount();
}

int TDataGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : FSource.FieldCount();
}

QVariant TDataGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || role != Qt::DisplayRole) return {};
    return QString::fromStdString(FSource.DisplayText(index.row(), index.column()));
}

QVariant TDataGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Horizontal) return QString::fromStdString(FSource.FieldCaption(section));
    return {};
}

void TDataGridModel::Refresh() {
    // The empty reset makes attached views drop their selection and ask for counts and texts
    // again.
    beginResetModel();
    endResetModel();
}

}  // namespace ui
