/*
 * Reads the rows of a query into records held in memory and later writes the changes made there
 * back as SQL statements. Opening runs the provider's query, copies its columns and rows, and sets
 * the provider flags that decide which columns are written and which find the row. Those flags,
 * the record status and the saved original values are what the provider later turns into insert,
 * update and delete statements. The change log is cleared only after the provider returns without
 * an exception, so a failed run leaves the changes in place to be applied again or cancelled.
 */
#include "platform/db/DBClient.h"

#include <algorithm>

#include "platform/db/FbRun.h"
#include "platform/rtl/StrUtils.h"

namespace db {

namespace {

// Whether `upper` is `name` with its ASCII letters in upper case (rtl::UpperCase), without making that text.
bool IsUpperCaseOf(std::string_view upper, std::string_view name) {
    // The test is one-sided: "ID" is the upper case of "id" or "Id", but "id" is not the upper
    // case of "ID". Letters outside ASCII must match byte for byte.
    if (upper.size() != name.size()) return false;
    for (size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if (upper[i] != (c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c)) return false;
    }
    return true;
}

// An embedded quote is doubled, so a"b becomes "a""b". Quoted names are case-sensitive in
// Firebird, so the text passed in must already have the letter case of the table or column.
std::string Quoted(const std::string& name) {
    std::string out = "\"";
    for (char c : name) {
        out += c;
        if (c == '"') out += '"';
    }
    return out + "\"";
}

// The origin name comes first because a query may show a column under an alias, which the table
// itself does not know.
std::string ColumnOf(const TField& f) { return f.OriginField.empty() ? f.FieldName() : f.OriginField; }

}  // namespace

// ---------------------------------------------------------------- provider

std::string TDataSetProvider::TableName(const TClientDataSet& cds) {
    // The event handler has the first say; without a name from it, the first field with an origin
    // table decides. Opening a data set comes through here too, so the handler runs then as well
    // as on applying.
    std::string name;
    if (OnGetTableName && DataSet) OnGetTableName(*this, *DataSet, name);
    if (name.empty())
        for (int i = 0; i < cds.FieldCount() && name.empty(); ++i) name = cds.Fields(i).OriginTable;
    if (name.empty()) throw EDatabaseError("Unable to resolve the table name of the updates");
    if (!IsValidIdentifier(name)) throw EDatabaseError("Invalid table name: " + name);
    // Upper case because the name ends up inside quotes, where "customer" and "CUSTOMER" are
    // different tables.
    return rtl::UpperCase(name);
}

// Runs one statement per change, in the order of the change log, and stops with an exception at
// the first that fails or finds no row. The records are only read here; clearing the log is left
// to the caller.
void TDataSetProvider::ApplyUpdates(TClientDataSet& cds) {
    if (!DataSet || !DataSet->SQLConnection) throw EDatabaseError("Missing data provider or data set");
    TSQLConnection& conn = *DataSet->SQLConnection;
    const std::string table = TableName(cds);
    std::vector<const TField*> keys, columns;
    for (int i = 0; i < cds.FieldCount(); ++i) {
        const TField& f = cds.Fields(i);
        if (f.FieldKind != TFieldKind::fkData) continue;
        if (f.ProviderFlags & pfInKey) keys.push_back(&f);
        if (f.ProviderFlags & pfInUpdate) columns.push_back(&f);
    }
    if (keys.empty() && UpdateMode == TUpdateMode::upWhereKeyOnly)
        throw EDatabaseError("Unable to find record. No key specified");
    const std::string target = Quoted(table);
    // Found by the table's primary key, a row is changed once at most: the statement names it
    // back (null when there was none), and the count of rows it changed, which the server
    // answers in a message of its own, is not asked.
    std::string devolve;
    if (UpdateMode == TUpdateMode::upWhereKeyOnly) {
        const std::vector<std::string> primaria = PrimaryKeyOf(conn, table);
        // Equal counts plus each key field found in the primary key. A key of two columns with
        // only one of them flagged does not pass, since such a condition could match several rows.
        const bool chave = primaria.size() == keys.size() &&
                           std::all_of(keys.begin(), keys.end(), [&](const TField* f) {
                               return std::any_of(primaria.begin(), primaria.end(), [&](const std::string& k) {
                                   return IsUpperCaseOf(k, ColumnOf(*f));
                               });
                           });
        // There is a front element here: an empty key list in this mode has already thrown.
        if (chave) devolve = " returning " + Quoted(ColumnOf(*keys.front()));
    }

    for (const TRecordData* r : cds.Changes()) {
        const bool deleted = cds.IsDeleted(r);
        // An empty Original means that the current values are also the old ones.
        const std::vector<TValue>& original = r->Original.empty() ? r->Values : r->Original;
        std::vector<TBoundParam> params;
        std::string where;
        auto addWhere = [&](const TField& f) {
            const TValue& v = original[static_cast<size_t>(f.Index())];
            where += where.empty() ? " where " : " and ";
            // In SQL a comparison with null by "=" is never true, so a null takes "is null" and
            // adds no parameter.
            if (IsNull(v)) {
                where += Quoted(ColumnOf(f)) + " is null";
            } else {
                where += Quoted(ColumnOf(f)) + " = ?";
                params.push_back(TBoundParam{v, f.DataType()});
            }
        };
        auto buildWhere = [&](const std::vector<const TField*>& changed) {
            if (UpdateMode == TUpdateMode::upWhereKeyOnly) {
                for (const TField* f : keys) addWhere(*f);
                return;
            }
            for (int i = 0; i < cds.FieldCount(); ++i) {
                const TField& f = cds.Fields(i);
                if (f.FieldKind != TFieldKind::fkData || !(f.ProviderFlags & (pfInWhere | pfInKey))) continue;
                // BLOB columns are left out of the comparison, so a change to one by another user
                // goes unnoticed here.
                if (f.DataType() == TFieldType::ftMemo || f.DataType() == TFieldType::ftBlob) continue;
                const bool inKey = (f.ProviderFlags & pfInKey) != 0;
                if (UpdateMode == TUpdateMode::upWhereAll || inKey ||
                    std::find(changed.begin(), changed.end(), &f) != changed.end())
                    addWhere(f);
            }
        };

        std::string sql;
        if (deleted) {
            buildWhere({});
            sql = "delete from " + target + where;
        } else if (r->UpdateStatus == TRecordData::usInserted) {
            std::string names, marks;
            for (const TField* f : columns) {
                const TValue& v = r->Values[static_cast<size_t>(f->Index())];
                // Null columns are not named in the insert, which lets the server put in their
                // defaults.
                if (IsNull(v)) continue;
                names += (names.empty() ? "" : ", ") + Quoted(ColumnOf(*f));
                marks += marks.empty() ? "?" : ", ?";
                params.push_back(TBoundParam{v, f->DataType()});
            }
            if (names.empty()) throw EDatabaseError("No values to insert into " + table);
            sql = "insert into " + target + " (" + names + ") values (" + marks + ")";
        } else {
            std::vector<const TField*> changed;
            std::string sets;
            for (const TField* f : columns) {
                const size_t i = static_cast<size_t>(f->Index());
                if (r->Values[i] == original[i]) continue;
                changed.push_back(f);
                sets += (sets.empty() ? "" : ", ") + Quoted(ColumnOf(*f)) + " = ?";
                params.push_back(TBoundParam{r->Values[i], f->DataType()});
            }
            // A record edited back to its old values needs no statement.
            if (changed.empty()) continue;
            // Must follow the loop above: parameters are matched by position and the "set" marks
            // come before the "where" marks. Changing NAME of row 7 gives set "NAME" = ? where
            // "ID" = ? with the new name first, then 7.
            buildWhere(changed);
            sql = "update " + target + " set " + sets + where;
        }
        const TRunResult result = RunStatement(conn, sql + devolve, params, false);
        // A primary key column cannot be null in a stored row, so a null in the returned row means
        // that nothing was found.
        const bool mudou = devolve.empty() ? result.Affected != 0
                                           : !result.Rows.empty() && !result.Rows.front().empty() &&
                                                 !IsNull(result.Rows.front().front());
        if (!mudou) throw EDatabaseError("Record not found or changed by another user");
    }
}

// ---------------------------------------------------------------- client data set

TClientDataSet::TClientDataSet() = default;
TClientDataSet::~TClientDataSet() = default;

void TClientDataSet::FetchParams() {
    if (!Provider || !Provider->DataSet) throw EDatabaseError("Missing data provider or data packet");
    Params = Provider->DataSet->Params();
}

void TClientDataSet::InternalOpen() {
    std::vector<TFieldDef> defs;
    // With a provider the data columns come from the query, so only calculated definitions are
    // kept from the field list.
    for (const TFieldDef& d : FieldDefs().Items())
        if (!Provider || d.Kind != TFieldKind::fkData) defs.push_back(d);
    if (!Provider) {
        if (!FCreating && FieldDefs().Count() == 0) throw EDatabaseError("Missing data provider or data packet");
        CreateFields(defs);
        return;
    }
    TSQLQuery* query = Provider->DataSet;
    if (!query) throw EDatabaseError("Missing data provider or data packet");
    query->Close();
    query->Params().AssignValues(Params);
    query->Open();
    std::vector<TFieldDef> all;
    for (int i = 0; i < query->FieldCount(); ++i) {
        const TField& f = query->Fields(i);
        all.push_back(TFieldDef{f.FieldName(), f.DataType(), f.Size(), f.Required, TFieldKind::fkData});
    }
    // Calculated fields go after the query's columns, so field i here is column i of the query;
    // the loops below rely on that.
    all.insert(all.end(), defs.begin(), defs.end());
    CreateFields(all);
    for (int i = 0; i < query->FieldCount(); ++i) {
        Fields(i).OriginTable = query->Fields(i).OriginTable;
        Fields(i).OriginField = query->Fields(i).OriginField;
    }
    std::string table;
    try {
        // Needs the origin tables copied just above. A failure does not stop the opening: the
        // flags then stay 0 and the rows can still be read.
        table = Provider->TableName(*this);
    } catch (const EDatabaseError&) {
        table.clear();
    }
    // Flags: where-key-only updates find the row by the table's primary key;
    // columns of other tables (a join) and computed columns are not written.
    std::vector<std::string> key;
    if (!table.empty() && query->SQLConnection) key = PrimaryKeyOf(*query->SQLConnection, table);
    for (int i = 0; i < query->FieldCount(); ++i) {
        TField& f = Fields(i);
        const bool own = !table.empty() && rtl::SameText(f.OriginTable, table);
        f.ProviderFlags = own ? (pfInUpdate | pfInWhere) : 0;
        if (own && std::any_of(key.begin(), key.end(), [&](const std::string& k) { return IsUpperCaseOf(k, f.OriginField); }))
            f.ProviderFlags |= pfInKey;
        // Only when no primary key was found does a column named ID stand in for it.
        if (own && key.empty() && rtl::SameText(f.OriginField, "ID")) f.ProviderFlags |= pfInKey;
    }
    const size_t extra = defs.size();
    for (int r = 0; r < query->RecordCount(); ++r) {
        std::vector<TValue> values = query->VisibleRecord(r)->Values;
        // The added places start as null: three query columns and two calculated fields make five
        // values, the last two null.
        values.resize(values.size() + extra);
        AddRecord(std::move(values));
    }
    query->Close();
}

void TClientDataSet::CreateDataSet() {
    if (Active()) Close();
    // Lets InternalOpen accept an empty field list. It is reset on both ways out, or a later plain
    // Open would skip that check.
    FCreating = true;
    try {
        Open();
    } catch (...) {
        FCreating = false;
        throw;
    }
    FCreating = false;
}

void TClientDataSet::EmptyDataSet() {
    if (!Active()) throw EDatabaseError("Cannot perform this operation on a closed dataset");
    Cancel();
    FRecords.clear();
    FDeleted.clear();
    // The view holds bare pointers to the records just freed, so it must be rebuilt before
    // anything reads it.
    ReloadView(nullptr);
    Notify(TDataEvent::deDataSetChange);
}

std::vector<const TRecordData*> TClientDataSet::Changes() const {
    std::vector<const TRecordData*> out;
    for (const auto& r : FRecords)
        if (r->UpdateStatus != TRecordData::usUnmodified) out.push_back(r.get());
    for (const auto& r : FDeleted) out.push_back(r.get());
    // Sorted so that changes reach the server in sequence: a row deleted at 3 frees its unique key
    // for one inserted at 4.
    std::sort(out.begin(), out.end(), [](const TRecordData* a, const TRecordData* b) { return a->ChangeSeq < b->ChangeSeq; });
    return out;
}

bool TClientDataSet::IsDeleted(const TRecordData* r) const {
    return std::any_of(FDeleted.begin(), FDeleted.end(), [r](const auto& d) { return d.get() == r; });
}

int TClientDataSet::ChangeCount() const {
    int n = static_cast<int>(FDeleted.size());
    for (const auto& r : FRecords)
        if (r->UpdateStatus != TRecordData::usUnmodified) ++n;
    return n;
}

int TClientDataSet::ApplyUpdates(int maxErrors) {
    (void)maxErrors;
    // Posts a pending edit first, so that it is counted and sent with the rest.
    CheckBrowseMode();
    if (!Provider) throw EDatabaseError("Missing data provider or data packet");
    if (ChangeCount() == 0) return 0;
    Provider->ApplyUpdates(*this);
    MergeChangeLog();
    return 0;
}

void TClientDataSet::MergeChangeLog() {
    for (auto& r : FRecords) {
        r->UpdateStatus = TRecordData::usUnmodified;
        // With Original empty, the current values become the base for the next comparison.
        r->Original.clear();
    }
    FDeleted.clear();
}

void TClientDataSet::CancelUpdates() {
    if (!Active()) return;
    Cancel();
    FRecords.erase(std::remove_if(FRecords.begin(), FRecords.end(),
                                  [](const auto& r) { return r->UpdateStatus == TRecordData::usInserted; }),
                   FRecords.end());
    for (auto& r : FRecords)
        if (r->UpdateStatus == TRecordData::usModified) {
            r->Values = r->Original;
            r->Original.clear();
            r->UpdateStatus = TRecordData::usUnmodified;
        }
    for (auto& d : FDeleted) {
        d->Values = d->Original;
        d->Original.clear();
        d->UpdateStatus = TRecordData::usUnmodified;
        // Restored rows go to the end of FRecords, not to their former place. The move leaves null
        // pointers in FDeleted, hence the clear that follows.
        FRecords.push_back(std::move(d));
    }
    FDeleted.clear();
    for (auto& r : FRecords) CalcRecord(*r);
    ReloadView(nullptr);
    Notify(TDataEvent::deDataSetChange);
}

void TClientDataSet::Refresh() {
    if (!Active()) return;
    const int recNo = RecNo();
    DisableControls();
    try {
        Close();
        Open();
        // The position is kept by number, not by key: from record 8, with five rows left, the
        // cursor goes to 5, and the same number may now be another row.
        if (recNo > 1) SetRecNo(std::min(recNo, RecordCount()));
    } catch (...) {
        // Disabling is counted, so the failing path must also undo it or the controls would stay
        // without notices.
        EnableControls();
        throw;
    }
    EnableControls();
}

}  // namespace db
