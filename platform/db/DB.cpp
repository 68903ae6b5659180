/*
 * Holds a table's rows in memory and works on them through a cursor: browsing, editing, filtering,
 * sorting and searching. FRecords owns the rows in stored order, FView points to those that pass
 * the filter, in index order, and FCursor is a position in FView. A TField stores no value of its
 * own; it reads through TDataSet::FieldValue and writes through SetFieldValue. Edits gather in
 * FBuffer after Edit, Insert or Append, and reach a row only when Post copies them and ReloadView
 * rebuilds the view. Listeners learn of changes through Notify.
 */
#include "platform/db/DB.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "platform/rtl/StrUtils.h"

namespace db {

namespace {

// FieldValue returns a reference, so "no value" needs an object that outlives the call.
const TValue kNull{};

// The cases are positions in the TValue variant: 1 integer, 2 double, 3 text, 4 boolean, and null
// falls to the default. The index tests across this code rely on that order, so reordering the
// alternatives breaks them.
std::string TypeText(const TValue& v) {
    switch (v.index()) {
        case 1: return rtl::IntToStr(std::get<int64_t>(v));
        case 2: return rtl::FloatToStr(std::get<double>(v));
        case 3: return std::get<std::string>(v);
        case 4: return std::get<bool>(v) ? "True" : "False";
        default: return {};
    }
}

// Null and blank text count as 0. Dates are held as doubles, so they pass through here unchanged.
double NumberOf(const TValue& v) {
    switch (v.index()) {
        case 1: return static_cast<double>(std::get<int64_t>(v));
        case 2: return std::get<double>(v);
        case 3: {
            const std::string t = rtl::Trim(std::get<std::string>(v));
            return t.empty() ? 0.0 : rtl::StrToFloat(t);
        }
        case 4: return std::get<bool>(v) ? 1.0 : 0.0;
        default: return 0.0;
    }
}

int64_t IntegerOf(const TValue& v) {
    switch (v.index()) {
        // Taken directly and not by way of NumberOf, since a double cannot hold every integer
        // above 2^53 exactly.
        case 1: return std::get<int64_t>(v);
        case 2: return rtl::Round(std::get<double>(v));
        case 3: {
            const std::string t = rtl::Trim(std::get<std::string>(v));
            return t.empty() ? 0 : rtl::StrToInt64(t);
        }
        case 4: return std::get<bool>(v) ? 1 : 0;
        default: return 0;
    }
}

// Blank parts are skipped and the others trimmed: "A; B;;" gives "A" and "B".
std::vector<std::string> SplitNames(const std::string& names) {
    std::vector<std::string> out;
    for (const std::string& part : rtl::SplitString(names, ";"))
        if (!rtl::Trim(part).empty()) out.push_back(rtl::Trim(part));
    return out;
}

// Order of two values of one field: nulls first, then by kind.
int CompareValues(const TValue& a, const TValue& b) {
    // Two nulls are equal, so for CheckUnique two rows that are null in the same key field hold
    // the same value there.
    if (IsNull(a) || IsNull(b)) return IsNull(a) == IsNull(b) ? 0 : (IsNull(a) ? -1 : 1);
    // Text is ordered byte by byte and case matters: "Z" comes before "a".
    if (a.index() == 3 && b.index() == 3) {
        const int c = std::get<std::string>(a).compare(std::get<std::string>(b));
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    if (a.index() == 1 && b.index() == 1) {
        const int64_t x = std::get<int64_t>(a), y = std::get<int64_t>(b);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    // Kinds that differ are compared as numbers, so the text "10" is greater than the integer 9.
    // This can happen because AddRecord stores its values without converting them.
    const double x = NumberOf(a), y = NumberOf(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

}  // namespace

// Blobs count as text here, which is why SetAsString keeps a blank value in them instead of
// clearing the field.
bool IsStringType(TFieldType t) {
    return t == TFieldType::ftString || t == TFieldType::ftFixedChar || t == TFieldType::ftMemo ||
           t == TFieldType::ftBlob;
}
bool IsDateType(TFieldType t) {
    return t == TFieldType::ftDate || t == TFieldType::ftTime || t == TFieldType::ftTimeStamp ||
           t == TFieldType::ftDateTime;
}
bool IsNumericType(TFieldType t) {
    return t == TFieldType::ftSmallint || t == TFieldType::ftInteger || t == TFieldType::ftLargeint ||
           t == TFieldType::ftBCD || t == TFieldType::ftFloat || t == TFieldType::ftCurrency;
}

// The first character must be a letter, so "x_1" passes while "_x" and "1x" do not; 63 bytes is
// the longest name accepted.
bool IsValidIdentifier(const std::string& name) {
    if (name.empty() || name.size() > 63) return false;
    // The character functions are undefined for negative values, so bytes are taken as unsigned.
    const unsigned char first = static_cast<unsigned char>(name[0]);
    if (!std::isalpha(first)) return false;
    for (unsigned char c : name)
        if (!std::isalnum(c) && c != '_' && c != '$') return false;
    return true;
}

// ---------------------------------------------------------------- TField

TField::TField(TDataSet& dataSet, int index, std::string name, TFieldType type, int size)
    : FDataSet(dataSet), FIndex(index), FFieldName(std::move(name)), FDataType(type), FSize(size) {}

bool TField::IsNull() const { return db::IsNull(Value()); }
// The reference leads into the current row or the edit buffer. Copy the value before moving the
// cursor or changing the field.
const TValue& TField::Value() const { return FDataSet.FieldValue(FIndex); }

// Brings a value to the one kind the field stores: text, int64_t, double or bool, with dates as
// doubles. Null passes unchanged. SetValue and Locate both use it, so stored values and search
// keys take the same form.
TValue TField::Convert(const TValue& v) const {
    if (db::IsNull(v)) return v;
    switch (FDataType) {
        case TFieldType::ftString:
        case TFieldType::ftFixedChar: {
            std::string s = TypeText(v);
            // Text that is too long is cut without an error: with a size of 3, "ABCDE" is stored
            // as "ABC". A size of zero or less means no limit.
            if (FSize > 0 && rtl::Length(s) > static_cast<size_t>(FSize)) s = rtl::LeftStr(s, FSize);
            return s;
        }
        case TFieldType::ftMemo:
        case TFieldType::ftBlob:
        case TFieldType::ftUnknown: return TypeText(v);
        case TFieldType::ftSmallint:
        case TFieldType::ftInteger:
        case TFieldType::ftLargeint: return IntegerOf(v);
        // BCD and currency values are held as doubles too; AsCurrency makes the rtl::Currency on
        // reading.
        case TFieldType::ftBCD:
        case TFieldType::ftFloat:
        case TFieldType::ftCurrency: return NumberOf(v);
        case TFieldType::ftBoolean:
            if (v.index() == 3) return rtl::StrToBool(std::get<std::string>(v));
            return NumberOf(v) != 0;
        case TFieldType::ftDate:
        case TFieldType::ftTime:
        case TFieldType::ftTimeStamp:
        case TFieldType::ftDateTime: {
            double d = 0;
            if (v.index() == 3) {
                const std::string& s = std::get<std::string>(v);
                d = FDataType == TFieldType::ftDate   ? rtl::StrToDate(s)
                    : FDataType == TFieldType::ftTime ? rtl::StrToTime(s)
                                                      : rtl::StrToDateTime(s);
            } else {
                d = NumberOf(v);
            }
            // A number or a date-time text may carry both parts. Dropping the unwanted one lets
            // two values of the same day, or of the same time, compare equal.
            if (FDataType == TFieldType::ftDate) d = rtl::DateOf(d);
            if (FDataType == TFieldType::ftTime) d = rtl::TimeOf(d);
            return d;
        }
    }
    return v;
}

namespace {
// A date is just a double in TValue, so the field type is needed to write it as a date and not as
// a number.
std::string ValueText(TFieldType type, const TValue& v) {
    if (db::IsNull(v)) return {};
    switch (type) {
        case TFieldType::ftDate: return rtl::DateToStr(NumberOf(v));
        case TFieldType::ftTime: return rtl::TimeToStr(NumberOf(v));
        case TFieldType::ftTimeStamp:
        case TFieldType::ftDateTime: return rtl::DateTimeToStr(NumberOf(v));
        default: return TypeText(v);
    }
}
}  // namespace

std::string TField::AsString() const { return ValueText(FDataType, Value()); }

// Narrowed to int; values beyond that range have to be read with AsLargeInt.
int TField::AsInteger() const { return static_cast<int>(AsLargeInt()); }
int64_t TField::AsLargeInt() const { return IntegerOf(Value()); }
double TField::AsFloat() const { return NumberOf(Value()); }
rtl::Currency TField::AsCurrency() const { return rtl::Currency(AsFloat()); }
rtl::TDateTime TField::AsDateTime() const {
    const TValue& v = Value();
    // The row may hold a date as text. Convert parses it by the field's own type; when the field
    // is not one that yields a double, such as ftString, the whole text is parsed as a date and
    // time.
    if (v.index() == 3) {
        const TValue c = Convert(v);
        return c.index() == 2 ? std::get<double>(c) : rtl::StrToDateTime(std::get<std::string>(v));
    }
    return NumberOf(v);
}
bool TField::AsBoolean() const {
    const TValue& v = Value();
    if (v.index() == 3) return rtl::StrToBool(std::get<std::string>(v));
    return NumberOf(v) != 0;
}

std::string TField::DisplayText() const { return DisplayTextOf(Value()); }

std::string TField::DisplayTextOf(const TValue& value) const {
    if (db::IsNull(value)) return {};
    // DisplayFormat applies only to date and numeric fields whose value is not held as text. In
    // the other cases the plain text of the value is shown.
    if (!DisplayFormat.empty() && value.index() != 3) {
        if (IsDateType(FDataType)) return rtl::FormatDateTime(DisplayFormat, NumberOf(value));
        if (IsNumericType(FDataType)) return rtl::FormatFloat(DisplayFormat, NumberOf(value));
    }
    return ValueText(FDataType, value);
}

// The typed setters end here, so a value is converted before the dataset sees it, and a failed
// conversion leaves the buffer untouched.
void TField::SetValue(const TValue& value) { FDataSet.SetFieldValue(*this, Convert(value)); }
void TField::SetAsString(const std::string& value) {
    // Blank input in a number, date or boolean field means null, not zero: "" clears an ftInteger
    // field but is stored as "" in an ftString one.
    if (!IsStringType(FDataType) && rtl::Trim(value).empty()) {
        Clear();
        return;
    }
    SetValue(value);
}
void TField::SetAsLargeInt(int64_t value) { SetValue(value); }
void TField::SetAsFloat(double value) { SetValue(value); }
void TField::SetAsDateTime(rtl::TDateTime value) { SetValue(value); }
void TField::SetAsBoolean(bool value) { SetValue(value); }
void TField::Clear() { FDataSet.SetFieldValue(*this, TValue{}); }

// ---------------------------------------------------------------- definitions and parameters

void TFieldDefs::Add(const std::string& name, TFieldType type, int size, bool required) {
    // Only ftString and ftFixedChar get the default size of 20. Memo and blob fields keep a size
    // of zero, which Convert reads as no limit.
    if (IsStringType(type) && type != TFieldType::ftMemo && type != TFieldType::ftBlob && size <= 0) size = 20;
    FItems.push_back(TFieldDef{name, type, size, required, TFieldKind::fkData});
}
void TFieldDefs::AddCalculated(const std::string& name, TFieldType type, int size) {
    FItems.push_back(TFieldDef{name, type, size, false, TFieldKind::fkCalculated});
}

std::string TParam::AsString() const { return TypeText(FValue); }
int TParam::AsInteger() const { return static_cast<int>(IntegerOf(FValue)); }
double TParam::AsFloat() const { return NumberOf(FValue); }
rtl::TDateTime TParam::AsDateTime() const { return NumberOf(FValue); }
void TParam::SetValue(const TValue& v, TFieldType type) {
    FValue = v;
    DataType = type;
}

TParams::TParams(const TParams& other) { *this = other; }
// The parameters are owned through unique_ptr, so each one is cloned. References obtained earlier
// from this list no longer hold after an assignment.
TParams& TParams::operator=(const TParams& other) {
    if (this == &other) return *this;
    FItems.clear();
    for (const auto& p : other.FItems) FItems.push_back(std::make_unique<TParam>(*p));
    return *this;
}
// A name already present, ignoring case, returns the existing parameter with its value. Each
// parameter has its own allocation, so returned references survive later additions.
TParam& TParams::Add(const std::string& name) {
    if (TParam* p = FindParam(name)) return *p;
    FItems.push_back(std::make_unique<TParam>(name));
    return *FItems.back();
}
TParam* TParams::FindParam(const std::string& name) {
    for (auto& p : FItems)
        if (rtl::SameText(p->Name(), name)) return p.get();
    return nullptr;
}
const TParam* TParams::FindParam(const std::string& name) const {
    // The cast is acceptable only while the search changes nothing in the list; keep it that way.
    return const_cast<TParams*>(this)->FindParam(name);
}
TParam& TParams::ParamByName(const std::string& name) {
    if (TParam* p = FindParam(name)) return *p;
    throw EDatabaseError("Parameter '" + name + "' not found");
}
const TParam& TParams::ParamByName(const std::string& name) const {
    return const_cast<TParams*>(this)->ParamByName(name);
}
// Matches by name: parameters missing from the source keep their values, and extra ones in the
// source are ignored.
void TParams::AssignValues(const TParams& source) {
    for (auto& p : FItems)
        if (const TParam* s = source.FindParam(p->Name())) p->SetValue(s->Value(), s->DataType);
}

// ---------------------------------------------------------------- TDataSet

TDataSet::TDataSet() = default;
TDataSet::~TDataSet() = default;

void TDataSet::CheckActive() const {
    if (!Active()) throw EDatabaseError("Cannot perform this operation on a closed dataset");
}

// Sends deStateChange only on a real change. Open, Close, Post and Cancel set FState themselves
// and send deDataSetChange instead.
void TDataSet::SetState(TDataSetState state) {
    if (FState == state) return;
    FState = state;
    Notify(TDataEvent::deStateChange);
}

void TDataSet::Open() {
    if (Active()) return;
    if (BeforeOpen) BeforeOpen(*this);
    ClearRecords();
    InternalOpen();
    FState = TDataSetState::dsBrowse;
    // Done before the view is built, because the filter handler and the index may read calculated
    // fields.
    for (auto& r : FRecords) CalcRecord(*r);
    // With no earlier position, ReloadView puts the cursor on the first row, or leaves it at -1
    // when there are none.
    FCursor = -1;
    ReloadView(nullptr);
    Notify(TDataEvent::deDataSetChange);
    if (AfterOpen) AfterOpen(*this);
    if (!IsEmpty() && AfterScroll) AfterScroll(*this);
}

// An edit in progress is dropped, not posted. FEditing and FView point into FRecords, so they are
// reset together with it.
void TDataSet::Close() {
    if (!Active()) return;
    if (BeforeClose) BeforeClose(*this);
    InternalClose();
    FState = TDataSetState::dsInactive;
    FEditing = nullptr;
    ClearRecords();
    FView.clear();
    FCursor = -1;
    FEof = FBof = true;
    Notify(TDataEvent::deDataSetChange);
    if (AfterClose) AfterClose(*this);
}

void TDataSet::SetActive(bool active) { active ? Open() : Close(); }

void TDataSet::ClearRecords() {
    FRecords.clear();
    FDeleted.clear();
    FModified = false;
}

namespace {

// Hashes the name with ASCII letters folded to upper case, so "Codigo" and "CODIGO" share a key.
// If two names that SameText calls equal had different keys, FindField would miss the field.
uint32_t NameKey(std::string_view name) {
    uint32_t h = 2166136261u;
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 32 : c);  // as SameText folds
        h = (h ^ u) * 16777619u;
    }
    return h;
}

}  // namespace

// FFields and FFieldKeys must grow together, since FindField uses a position in one to reach the
// other. A field's index is its position here and also its position in each row's values.
TField& TDataSet::AddField(const TFieldDef& def) {
    auto f = std::make_unique<TField>(*this, static_cast<int>(FFields.size()), def.Name, def.DataType, def.Size);
    f->Required = def.Required;
    f->FieldKind = def.Kind;
    if (def.Kind != TFieldKind::fkData) f->ProviderFlags = 0;
    FFields.push_back(std::move(f));
    FFieldKeys.push_back(NameKey(def.Name));
    return *FFields.back();
}

void TDataSet::CreateFields(const std::vector<TFieldDef>& defs) {
    // Fields outlive a close: formats and handlers set on them stay for the next open.
    const bool same = FFields.size() == defs.size() &&
                      std::equal(defs.begin(), defs.end(), FFields.begin(), [](const TFieldDef& d, const auto& f) {
                          // Names must match exactly here. A mere change of case takes the
                          // rebuilding path below, where SameText still finds the old field.
                          return f->FieldName() == d.Name && f->DataType() == d.DataType && f->Size() == d.Size;
                      });
    if (same) {
        // The same columns again: the fields stay, with what a fresh one would have of its own.
        for (size_t i = 0; i < defs.size(); ++i) {
            TField& f = *FFields[i];
            f.OriginTable.clear();
            f.OriginField.clear();
            f.Required = defs[i].Required;
            f.FieldKind = defs[i].Kind;
            f.ProviderFlags = defs[i].Kind == TFieldKind::fkData ? pfInUpdate | pfInWhere : 0;
        }
        // Index and unique key names may have been given before any field existed; their positions
        // are resolved here.
        if (!FIndexFieldNames.empty()) FIndexFields = FieldIndexes(FIndexFieldNames);
        for (auto& u : FUnique) u.Fields = FieldIndexes(u.FieldNames);
        return;
    }
    // The old fields are destroyed when this function ends, so TField pointers kept elsewhere do
    // not survive a change of columns. Only the label, formats, mask and OnChange pass to the new
    // field of the same name.
    std::vector<std::unique_ptr<TField>> old = std::move(FFields);
    FFields.clear();
    FFieldKeys.clear();
    for (const TFieldDef& d : defs) {
        TField& f = AddField(d);
        for (auto& o : old) {
            if (o && rtl::SameText(o->FieldName(), d.Name)) {
                f.DisplayLabel = o->DisplayLabel;
                f.DisplayFormat = o->DisplayFormat;
                f.EditFormat = o->EditFormat;
                f.EditMask = o->EditMask;
                f.OnChange = o->OnChange;
                break;
            }
        }
    }
    // Columns may have moved, so positions are looked up again. An index field that is gone raises
    // EDatabaseError.
    if (!FIndexFieldNames.empty()) FIndexFields = FieldIndexes(FIndexFieldNames);
    for (auto& u : FUnique) u.Fields = FieldIndexes(u.FieldNames);
}

// Missing values become null and surplus ones are cut, so each row has one value per field and can
// be indexed by field position. The row stays out of the view until the next ReloadView.
void TDataSet::AddRecord(std::vector<TValue> values) {
    auto r = std::make_unique<TRecordData>();
    r->Values = std::move(values);
    r->Values.resize(FFields.size());
    FRecords.push_back(std::move(r));
}

// Makes the given values the only row and puts the cursor on it, reusing the existing record when
// there is just one. The filter and index are bypassed, and no scroll event or notice is sent.
void TDataSet::ShowOnly(std::vector<TValue> values) {
    if (FRecords.size() != 1) {
        ClearRecords();
        FRecords.push_back(std::make_unique<TRecordData>());
    }
    TRecordData& r = *FRecords.front();
    r.Values = std::move(values);
    r.Values.resize(FFields.size());
    CalcRecord(r);
    FView.assign(1, &r);
    FCursor = 0;
    FBof = FEof = false;
}

TField& TDataSet::Fields(int i) const {
    if (i < 0 || i >= FieldCount()) throw EDatabaseError("Field index out of range");
    return *FFields[static_cast<size_t>(i)];
}

TField* TDataSet::FindField(std::string_view name) const {
    const uint32_t key = NameKey(name);
    // Comparing the keys first avoids most text comparisons; SameText still decides, since
    // different names can share a key.
    for (size_t i = 0; i < FFieldKeys.size(); ++i)
        if (FFieldKeys[i] == key && rtl::SameText(FFields[i]->FieldName(), name)) return FFields[i].get();
    return nullptr;
}

TField& TDataSet::FieldByName(std::string_view name) const {
    if (TField* f = FindField(name)) return *f;
    const std::string n(name);
    throw EDatabaseError(Name.empty() ? "Field '" + n + "' not found" : Name + ": Field '" + n + "' not found");
}

std::vector<int> TDataSet::FieldIndexes(const std::string& names) const {
    std::vector<int> out;
    for (const std::string& n : SplitNames(names)) out.push_back(FieldByName(n).Index());
    return out;
}

// Picks the row by priority: the one being calculated or filtered, then the edit buffer, then the
// row under the cursor. The first must win, or a handler running during an edit would read the
// wrong row. No row or a bad index gives null.
const TValue& TDataSet::FieldValue(int index) const {
    const TRecordData* r = nullptr;
    if (FCalcTarget) r = FCalcTarget;
    else if (FState == TDataSetState::dsEdit || FState == TDataSetState::dsInsert) r = &FBuffer;
    else if (FCursor >= 0 && FCursor < static_cast<int>(FView.size())) r = FView[static_cast<size_t>(FCursor)];
    if (!r || index < 0 || index >= static_cast<int>(r->Values.size())) return kNull;
    return r->Values[static_cast<size_t>(index)];
}

void TDataSet::SetFieldValue(TField& field, TValue value) {
    const size_t i = static_cast<size_t>(field.Index());
    // Calculated fields can be written only while OnCalcFields runs, and data fields only outside
    // it.
    if (FState == TDataSetState::dsCalcFields && FCalcTarget) {
        if (field.FieldKind == TFieldKind::fkData)
            throw EDatabaseError("Field '" + field.FieldName() + "' cannot be modified");
        FCalcTarget->Values[i] = std::move(value);
        return;
    }
    if (field.FieldKind != TFieldKind::fkData)
        throw EDatabaseError("Field '" + field.FieldName() + "' cannot be modified");
    if (FState != TDataSetState::dsEdit && FState != TDataSetState::dsInsert)
        throw EDatabaseError("Dataset not in edit or insert mode");
    // The order matters: OnChange already reads the new value and may set other fields, which
    // comes back through here. Calculated fields follow, so they include those changes, and
    // listeners are told last.
    FBuffer.Values[i] = std::move(value);
    FModified = true;
    if (field.OnChange) field.OnChange(field);
    CalcRecord(FBuffer);
    Notify(TDataEvent::deRecordChange);
}

void TDataSet::CalcRecord(TRecordData& record) {
    if (!OnCalcFields) return;
    bool any = false;
    for (const auto& f : FFields)
        if (f->FieldKind != TFieldKind::fkData) {
            // Cleared first, so a field the handler leaves alone becomes null instead of keeping
            // an outdated result.
            record.Values[static_cast<size_t>(f->Index())] = TValue{};
            any = true;
        }
    if (!any) return;
    // Calculation can start in the middle of an edit or inside another calculation, so the state
    // and target are put back afterwards, also when the handler throws. Otherwise the dataset
    // would stay in dsCalcFields.
    const TDataSetState saved = FState;
    TRecordData* savedTarget = FCalcTarget;
    FState = TDataSetState::dsCalcFields;
    FCalcTarget = &record;
    try {
        OnCalcFields(*this);
    } catch (...) {
        FState = saved;
        FCalcTarget = savedTarget;
        throw;
    }
    FState = saved;
    FCalcTarget = savedTarget;
}

// Points FCalcTarget at the candidate row, so the filter handler reads that row through the
// ordinary fields without moving the cursor. A row is accepted unless the handler says otherwise.
bool TDataSet::Accepts(TRecordData& record) {
    if (!FFiltered || !OnFilterRecord) return true;
    TRecordData* saved = FCalcTarget;
    FCalcTarget = &record;
    bool accept = true;
    try {
        OnFilterRecord(*this, accept);
    } catch (...) {
        FCalcTarget = saved;
        throw;
    }
    FCalcTarget = saved;
    return accept;
}

// The first index field that differs decides, in ascending order.
int TDataSet::CompareRecords(const TRecordData& a, const TRecordData& b) const {
    for (int i : FIndexFields) {
        const int c = CompareValues(a.Values[static_cast<size_t>(i)], b.Values[static_cast<size_t>(i)]);
        if (c != 0) return c;
    }
    return 0;
}

// Rebuilds FView from FRecords and finds the cursor's place again: on `keep` when given, otherwise
// on the row that was current. It sends no notice; that is left to the caller.
void TDataSet::ReloadView(TRecordData* keep) {
    // Read before FView is cleared, because FCursor only has meaning in the old view.
    const TRecordData* current =
        keep ? keep : (FCursor >= 0 && FCursor < static_cast<int>(FView.size()) ? FView[static_cast<size_t>(FCursor)] : nullptr);
    const int oldCursor = FCursor;
    FView.clear();
    FView.reserve(FRecords.size());
    for (auto& r : FRecords)
        if (Accepts(*r)) FView.push_back(r.get());
    // The stable sort keeps rows with equal keys in their FRecords order.
    if (!FIndexFields.empty())
        std::stable_sort(FView.begin(), FView.end(),
                         [this](const TRecordData* a, const TRecordData* b) { return CompareRecords(*a, *b) < 0; });
    FCursor = -1;
    if (current) {
        auto it = std::find(FView.begin(), FView.end(), current);
        if (it != FView.end()) FCursor = static_cast<int>(it - FView.begin());
    }
    // The row has left the view, so the cursor stays as near as it can: position 4 in a view that
    // shrank to 3 rows becomes 2. A cursor of -1 becomes 0.
    if (FCursor < 0 && !FView.empty()) FCursor = std::clamp(oldCursor, 0, static_cast<int>(FView.size()) - 1);
    FBof = FEof = FView.empty();
}

void TDataSet::Resync() {
    CheckActive();
    ReloadView(nullptr);
    Notify(TDataEvent::deDataSetChange);
}

// During an insert the dataset is not empty even without rows, as the new record is being edited.
// RecordCount does not count that record.
bool TDataSet::IsEmpty() const { return FView.empty() && FState != TDataSetState::dsInsert; }
int TDataSet::RecordCount() const { return static_cast<int>(FView.size()); }
int TDataSet::RecNo() const { return FView.empty() ? 0 : FCursor + 1; }

// The record still belongs to the dataset; the pointer holds only until that row is deleted or the
// records are cleared.
const TRecordData* TDataSet::VisibleRecord(int index) const {
    if (index < 0 || index >= static_cast<int>(FView.size())) return nullptr;
    return FView[static_cast<size_t>(index)];
}

// The cursor has not moved yet when BeforeScroll runs, so an exception there cancels the move.
void TDataSet::DoScroll(int target) {
    if (BeforeScroll) BeforeScroll(*this);
    FCursor = target;
    Notify(TDataEvent::deDataSetScroll);
    if (AfterScroll) AfterScroll(*this);
}

// Moving away saves an edit that changed something and cancels one that did not. Navigation can
// therefore raise the errors of Post, such as a missing required field, and the cursor then stays
// put.
void TDataSet::CheckBrowseMode() {
    CheckActive();
    if (FState == TDataSetState::dsEdit || FState == TDataSetState::dsInsert) {
        if (FModified) Post();
        else Cancel();
    }
}

void TDataSet::First() {
    CheckBrowseMode();
    if (!FView.empty()) DoScroll(0);
    FBof = true;
    FEof = FView.empty();
}

void TDataSet::Last() {
    CheckBrowseMode();
    if (!FView.empty()) DoScroll(static_cast<int>(FView.size()) - 1);
    FEof = true;
    FBof = FView.empty();
}

void TDataSet::Next() {
    CheckBrowseMode();
    if (FCursor + 1 < static_cast<int>(FView.size())) {
        DoScroll(FCursor + 1);
        FBof = false;
    } else {
        // On the last row the cursor stays and only FEof is set, so a loop that runs until FEof
        // still handles that row.
        FEof = true;
    }
}

void TDataSet::Prior() {
    CheckBrowseMode();
    if (FCursor > 0) {
        DoScroll(FCursor - 1);
        FEof = false;
    } else {
        FBof = true;
    }
}

// Returns how many rows the cursor really moved, negative when going back. A step that only sets
// FEof or FBof is not counted: from the fourth of five rows, MoveBy(3) returns 1.
int TDataSet::MoveBy(int distance) {
    int moved = 0;
    for (; distance > 0 && !FEof; --distance) {
        Next();
        if (!FEof) ++moved;
    }
    for (; distance < 0 && !FBof; ++distance) {
        Prior();
        if (!FBof) --moved;
    }
    return moved;
}

void TDataSet::SetRecNo(int recNo) {
    CheckBrowseMode();
    // A number out of range is ignored, but a pending edit has already been posted or cancelled by
    // then.
    if (recNo < 1 || recNo > static_cast<int>(FView.size())) return;
    DoScroll(recNo - 1);
    FBof = FEof = false;
}

void TDataSet::BeginInsert(bool append) {
    CheckActive();
    if (!CanModify()) throw EDatabaseError("Cannot modify a read-only dataset");
    // Must come before FInsertAt is taken, since posting a pending edit rebuilds the view and may
    // move the cursor.
    CheckBrowseMode();
    if (BeforeInsert) BeforeInsert(*this);
    FBuffer = TRecordData{};
    FBuffer.Values.assign(FFields.size(), TValue{});
    FEditing = nullptr;
    // -1 means the end of FRecords; otherwise the new row goes before the one now under the
    // cursor.
    FInsertAt = append || FView.empty() ? -1 : FCursor;
    SetState(TDataSetState::dsInsert);
    try {
        if (OnNewRecord) OnNewRecord(*this);
    } catch (...) {
        // When OnNewRecord fails, the insert is undone and the dataset returns to browsing.
        SetState(TDataSetState::dsBrowse);
        FModified = false;
        throw;
    }
    // Values set by OnNewRecord do not count as changes, so moving away from an untouched new
    // record cancels it instead of posting it.
    FModified = false;
    CalcRecord(FBuffer);
    if (AfterInsert) AfterInsert(*this);
}

void TDataSet::Append() { BeginInsert(true); }
void TDataSet::Insert() { BeginInsert(false); }

void TDataSet::Edit() {
    CheckActive();
    if (FState == TDataSetState::dsEdit || FState == TDataSetState::dsInsert) return;
    if (!CanModify()) throw EDatabaseError("Cannot modify a read-only dataset");
    // There is no row to edit, so a new one is started.
    if (FView.empty()) {
        Append();
        return;
    }
    if (BeforeEdit) BeforeEdit(*this);
    // FEditing remembers the row and FBuffer takes a copy, so the row itself stays unchanged until
    // Post.
    FEditing = FView[static_cast<size_t>(FCursor)];
    FBuffer = *FEditing;
    FModified = false;
    SetState(TDataSetState::dsEdit);
    if (AfterEdit) AfterEdit(*this);
}

// Only null counts as missing; an empty string in a text field passes. Calculated fields are not
// checked.
void TDataSet::CheckRequired() {
    for (const auto& f : FFields)
        if (f->FieldKind == TFieldKind::fkData && f->Required && IsNull(FBuffer.Values[static_cast<size_t>(f->Index())]))
            throw EDatabaseError("Field '" + f->FieldName() + "' must have a value");
}

void TDataSet::AddUniqueIndex(const std::string& name, const std::string& fields) {
    UniqueIndex u{name, {}, fields};
    // Before the fields exist only the names are kept. CreateFields resolves them later, and
    // CheckUnique skips an index without positions.
    if (!FFields.empty()) u.Fields = FieldIndexes(fields);
    FUnique.push_back(std::move(u));
}

// Looks through all of FRecords, so rows hidden by the filter clash too. `self` is the row being
// edited, which must not clash with itself; it is null for an insert.
void TDataSet::CheckUnique(const TRecordData* self, const std::vector<TValue>& values) {
    for (const UniqueIndex& u : FUnique) {
        if (u.Fields.empty()) continue;
        for (const auto& r : FRecords) {
            if (r.get() == self) continue;
            bool same = true;
            for (int i : u.Fields)
                if (CompareValues(r->Values[static_cast<size_t>(i)], values[static_cast<size_t>(i)]) != 0) {
                    same = false;
                    break;
                }
            if (same) throw EDatabaseError("Key violation.");
        }
    }
}

void TDataSet::Post() {
    CheckActive();
    if (FState != TDataSetState::dsEdit && FState != TDataSetState::dsInsert) return;
    // BeforePost can still fill in fields, so the checks come after it. If the handler or a check
    // throws, the dataset stays in its edit state with the buffer intact.
    if (BeforePost) BeforePost(*this);
    CheckRequired();
    TRecordData* target = nullptr;
    if (FState == TDataSetState::dsInsert) {
        CheckUnique(nullptr, FBuffer.Values);
        auto r = std::make_unique<TRecordData>();
        r->Values = FBuffer.Values;
        if (LogsChanges()) {
            r->UpdateStatus = TRecordData::usInserted;
            r->ChangeSeq = ++FChangeSeq;
        }
        target = r.get();
        auto pos = FRecords.end();
        // FInsertAt is a position in the view, which filtering and sorting can make differ from
        // FRecords. It is therefore translated through the record's pointer.
        if (FInsertAt >= 0 && FInsertAt < static_cast<int>(FView.size())) {
            const TRecordData* before = FView[static_cast<size_t>(FInsertAt)];
            pos = std::find_if(FRecords.begin(), FRecords.end(), [before](const auto& p) { return p.get() == before; });
        }
        FRecords.insert(pos, std::move(r));
    } else {
        target = FEditing;
        CheckUnique(target, FBuffer.Values);
        if (target->Values != FBuffer.Values) {
            // Only the first change of an unmodified row saves Original, so later edits do not
            // overwrite the values it started with. An inserted row stays marked as inserted.
            if (LogsChanges() && target->UpdateStatus == TRecordData::usUnmodified) {
                target->Original = target->Values;
                target->UpdateStatus = TRecordData::usModified;
                target->ChangeSeq = ++FChangeSeq;
            }
            target->Values = FBuffer.Values;
        }
    }
    CalcRecord(*target);
    FEditing = nullptr;
    FModified = false;
    FState = TDataSetState::dsBrowse;
    // The cursor follows the posted row to wherever the index puts it. If the filter now rejects
    // that row, the cursor stays near its old position.
    ReloadView(target);
    Notify(TDataEvent::deDataSetChange);
    if (AfterPost) AfterPost(*this);
}

// Nothing has to be undone in the row, because the changes were only in FBuffer.
void TDataSet::Cancel() {
    CheckActive();
    if (FState != TDataSetState::dsEdit && FState != TDataSetState::dsInsert) return;
    if (BeforeCancel) BeforeCancel(*this);
    FEditing = nullptr;
    FModified = false;
    FState = TDataSetState::dsBrowse;
    FBof = FEof = FView.empty();
    Notify(TDataEvent::deDataSetChange);
    if (AfterCancel) AfterCancel(*this);
}

void TDataSet::Delete() {
    CheckActive();
    // The new record is not in FRecords yet, so deleting it just means cancelling. During an edit,
    // the changes are dropped and the row itself is then deleted.
    if (FState == TDataSetState::dsInsert) {
        Cancel();
        return;
    }
    if (FState == TDataSetState::dsEdit) Cancel();
    if (FView.empty()) throw EDatabaseError("Cannot perform this operation on an empty dataset");
    if (!CanModify()) throw EDatabaseError("Cannot modify a read-only dataset");
    if (BeforeDelete) BeforeDelete(*this);
    TRecordData* victim = FView[static_cast<size_t>(FCursor)];
    auto it = std::find_if(FRecords.begin(), FRecords.end(), [victim](const auto& p) { return p.get() == victim; });
    // Ownership is taken out first, so the record survives the erase and can move to FDeleted.
    std::unique_ptr<TRecordData> owned = std::move(*it);
    FRecords.erase(it);
    // A row inserted and deleted within the same log leaves no trace. A modified row keeps the
    // Original saved at its first change, while an unmodified one saves its values now.
    if (LogsChanges() && owned->UpdateStatus != TRecordData::usInserted) {
        if (owned->UpdateStatus == TRecordData::usUnmodified) owned->Original = owned->Values;
        owned->ChangeSeq = ++FChangeSeq;
        FDeleted.push_back(std::move(owned));
    }
    FView.erase(FView.begin() + FCursor);
    // The cursor now stands on the row after the deleted one. If the last row was deleted it steps
    // back, and it becomes -1 when none remain.
    if (FCursor >= static_cast<int>(FView.size())) FCursor = static_cast<int>(FView.size()) - 1;
    FBof = FEof = FView.empty();
    Notify(TDataEvent::deDataSetChange);
    if (AfterDelete) AfterDelete(*this);
    if (AfterScroll) AfterScroll(*this);
}

bool TDataSet::Locate(const std::string& keyFields, const std::vector<TValue>& keyValues, TLocateOptions options) {
    CheckBrowseMode();
    const std::vector<int> idx = FieldIndexes(keyFields);
    if (idx.size() != keyValues.size()) throw EDatabaseError("Locate: wrong number of key values");
    std::vector<TValue> wanted;
    // Keys are brought to each field's stored kind, so the text "7" finds 7 in an integer field.
    for (size_t k = 0; k < idx.size(); ++k) wanted.push_back(FFields[static_cast<size_t>(idx[k])]->Convert(keyValues[k]));
    // Searches the view from its first row, not from the cursor, so hidden rows are not found.
    // Without a match the cursor stays where it was.
    for (size_t r = 0; r < FView.size(); ++r) {
        bool match = true;
        for (size_t k = 0; k < idx.size() && match; ++k) {
            const TValue& have = FView[r]->Values[static_cast<size_t>(idx[k])];
            const TValue& want = wanted[k];
            if (have.index() == 3 && want.index() == 3) {
                std::string a = std::get<std::string>(have), b = std::get<std::string>(want);
                if (options & loCaseInsensitive) {
                    a = rtl::AnsiUpperCase(a);
                    b = rtl::AnsiUpperCase(b);
                }
                // A partial key matches the start of the text: "MAR" finds "MARIA".
                match = (options & loPartialKey) ? a.compare(0, b.size(), b) == 0 : a == b;
            } else {
                match = CompareValues(have, want) == 0;
            }
        }
        if (match) {
            DoScroll(static_cast<int>(r));
            FBof = FEof = false;
            return true;
        }
    }
    return false;
}

void TDataSet::SetIndexFieldNames(const std::string& names) {
    if (Active()) CheckBrowseMode();
    std::vector<int> idx;
    // Resolved before anything is stored, so an unknown field name raises an error and leaves the
    // old order in force. Empty names bring back the order of FRecords.
    if (!FFields.empty()) idx = FieldIndexes(names);
    FIndexFieldNames = names;
    FIndexFields = std::move(idx);
    if (Active()) {
        ReloadView(nullptr);
        Notify(TDataEvent::deDataSetChange);
    }
}

void TDataSet::SetFiltered(bool filtered) {
    // Setting the same value again does nothing, so after a change in what the filter handler
    // accepts, Resync is the call that rebuilds the view.
    if (FFiltered == filtered) return;
    if (Active()) CheckBrowseMode();
    FFiltered = filtered;
    if (Active()) {
        ReloadView(nullptr);
        // Unlike a change of index, which stays on the current row, switching the filter goes to
        // the first row.
        if (!FView.empty()) FCursor = 0;
        Notify(TDataEvent::deDataSetChange);
    }
}

// The number returned is what RemoveListener takes. Numbers only go up, so an old one does not
// remove a newer listener.
int TDataSet::AddListener(std::function<void(TDataEvent)> listener) {
    FListeners.emplace_back(FNextListener, std::move(listener));
    return FNextListener++;
}

void TDataSet::RemoveListener(int id) {
    FListeners.erase(std::remove_if(FListeners.begin(), FListeners.end(), [id](const auto& l) { return l.first == id; }),
                     FListeners.end());
}

void TDataSet::EnableControls() {
    // Disabling can be nested, and only the last matching call sends a notice. Whatever was held
    // back meanwhile arrives as a single deDataSetChange; surplus calls are ignored.
    if (FDisableCount > 0 && --FDisableCount == 0 && FPendingNotice) {
        FPendingNotice = false;
        Notify(TDataEvent::deDataSetChange);
    }
}

void TDataSet::Notify(TDataEvent event) {
    if (FDisableCount > 0) {
        FPendingNotice = true;
        return;
    }
    for (auto& l : FListeners)
        if (l.second) l.second(event);
}

}  // namespace db
