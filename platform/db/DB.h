#pragma once
// Data sets: fields, parameters, records held in memory, states, events,
// change log, index order and lookups. The Firebird side is in SqlExpr.h and
// DBClient.h.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/rtl/Math.h"
#include "platform/rtl/SysUtils.h"

namespace db {

class EDatabaseError : public rtl::Exception {
    using Exception::Exception;
};

// Kinds of field, exact to the column types: record digests depend on them.
enum class TFieldType {
    ftUnknown,
    ftString,     // VARCHAR
    ftFixedChar,  // CHAR, kept blank-padded to its size
    ftSmallint,   // SMALLINT
    ftInteger,    // INTEGER
    ftLargeint,   // BIGINT
    ftBCD,        // NUMERIC/DECIMAL with a scale
    ftFloat,      // DOUBLE PRECISION, FLOAT
    ftCurrency,   // declared in memory only
    ftDate,       // DATE
    ftTime,       // TIME
    ftTimeStamp,  // TIMESTAMP
    ftDateTime,   // declared in memory only
    ftMemo,       // text BLOB
    ftBlob,       // binary BLOB
    ftBoolean,    // BOOLEAN
};
bool IsStringType(TFieldType t);
bool IsDateType(TFieldType t);
bool IsNumericType(TFieldType t);

// A value: null, integer, floating (also dates), text or boolean.
using TValue = std::variant<std::monostate, int64_t, double, std::string, bool>;
inline bool IsNull(const TValue& v) { return v.index() == 0; }

enum class TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert, dsCalcFields };
enum TProviderFlag { pfInUpdate = 1, pfInWhere = 2, pfInKey = 4, pfHidden = 8 };
enum class TFieldKind { fkData, fkCalculated, fkInternalCalc };
enum TLocateOption { loCaseInsensitive = 1, loPartialKey = 2 };
using TLocateOptions = int;

class TDataSet;

class TField {
public:
    TField(TDataSet& dataSet, int index, std::string name, TFieldType type, int size);
    const std::string& FieldName() const { return FFieldName; }
    TFieldType DataType() const { return FDataType; }
    int Size() const { return FSize; }  // characters of a text field, decimals of a BCD field
    int Index() const { return FIndex; }
    TDataSet& DataSet() const { return FDataSet; }

    bool IsNull() const;
    const TValue& Value() const;
    std::string AsString() const;
    int AsInteger() const;
    int64_t AsLargeInt() const;
    double AsFloat() const;
    rtl::Currency AsCurrency() const;
    rtl::TDateTime AsDateTime() const;
    bool AsBoolean() const;
    // The value as shown: DisplayFormat applied to numbers and dates.
    std::string DisplayText() const;
    // The same for a value of this field held by another record.
    std::string DisplayTextOf(const TValue& value) const;

    void SetValue(const TValue& value);  // converted to the field's kind
    void SetAsString(const std::string& value);
    void SetAsInteger(int value) { SetAsLargeInt(value); }
    void SetAsLargeInt(int64_t value);
    void SetAsFloat(double value);
    void SetAsCurrency(rtl::Currency value) { SetAsFloat(value.ToDouble()); }
    void SetAsDateTime(rtl::TDateTime value);
    void SetAsBoolean(bool value);
    void Clear();

    // Column of the table the field comes from (empty for a computed column).
    std::string OriginTable;
    std::string OriginField;
    int ProviderFlags = pfInUpdate | pfInWhere;
    bool Required = false;
    TFieldKind FieldKind = TFieldKind::fkData;
    std::string DisplayLabel;
    std::string DisplayFormat;
    std::string EditFormat;
    std::string EditMask;
    std::function<void(TField& Sender)> OnChange;

    // Conversion of a value to this field's kind (EConvertError on bad text).
    TValue Convert(const TValue& value) const;

private:
    TDataSet& FDataSet;
    int FIndex;
    std::string FFieldName;
    TFieldType FDataType;
    int FSize;
};

struct TFieldDef {
    std::string Name;
    TFieldType DataType = TFieldType::ftString;
    int Size = 0;
    bool Required = false;
    TFieldKind Kind = TFieldKind::fkData;
};

class TFieldDefs {
public:
    void Add(const std::string& name, TFieldType type, int size = 0, bool required = false);
    void AddCalculated(const std::string& name, TFieldType type, int size = 0);
    void Clear() { FItems.clear(); }
    int Count() const { return static_cast<int>(FItems.size()); }
    const TFieldDef& operator[](int i) const { return FItems.at(static_cast<size_t>(i)); }
    std::vector<TFieldDef>& Items() { return FItems; }
    const std::vector<TFieldDef>& Items() const { return FItems; }

private:
    std::vector<TFieldDef> FItems;
};

enum class TParamType { ptInput, ptOutput };

class TParam {
public:
    explicit TParam(std::string name) : FName(std::move(name)) {}
    const std::string& Name() const { return FName; }
    TFieldType DataType = TFieldType::ftUnknown;
    TParamType ParamType = TParamType::ptInput;

    bool IsNull() const { return db::IsNull(FValue); }
    const TValue& Value() const { return FValue; }
    std::string AsString() const;
    int AsInteger() const;
    double AsFloat() const;
    rtl::TDateTime AsDateTime() const;
    void SetValue(const TValue& v, TFieldType type);
    void SetAsString(const std::string& v) { SetValue(v, TFieldType::ftString); }
    void SetAsInteger(int64_t v) { SetValue(v, TFieldType::ftInteger); }
    void SetAsLargeInt(int64_t v) { SetValue(v, TFieldType::ftLargeint); }
    void SetAsFloat(double v) { SetValue(v, TFieldType::ftFloat); }
    void SetAsCurrency(rtl::Currency v) { SetValue(v.ToDouble(), TFieldType::ftCurrency); }
    void SetAsDate(rtl::TDateTime v) { SetValue(v, TFieldType::ftDate); }
    void SetAsTime(rtl::TDateTime v) { SetValue(v, TFieldType::ftTime); }
    void SetAsDateTime(rtl::TDateTime v) { SetValue(v, TFieldType::ftTimeStamp); }
    void SetAsBoolean(bool v) { SetValue(v, TFieldType::ftBoolean); }
    void SetAsMemo(const std::string& v) { SetValue(v, TFieldType::ftMemo); }
    void Clear() { FValue = TValue{}; }

private:
    std::string FName;
    TValue FValue;
};

class TParams {
public:
    TParams() = default;
    TParams(const TParams& other);
    TParams& operator=(const TParams& other);
    TParam& Add(const std::string& name);  // the existing one when the name is taken
    TParam& ParamByName(const std::string& name);  // EDatabaseError "Parameter 'X' not found"
    const TParam& ParamByName(const std::string& name) const;
    TParam* FindParam(const std::string& name);
    const TParam* FindParam(const std::string& name) const;
    int Count() const { return static_cast<int>(FItems.size()); }
    TParam& operator[](int i) { return *FItems.at(static_cast<size_t>(i)); }
    const TParam& operator[](int i) const { return *FItems.at(static_cast<size_t>(i)); }
    void Clear() { FItems.clear(); }
    // Values of the parameters of `source` with the same names.
    void AssignValues(const TParams& source);

private:
    std::vector<std::unique_ptr<TParam>> FItems;
};

// One record in memory: its values, the values last applied or read, and its
// place in the change log.
struct TRecordData {
    enum Status { usUnmodified, usModified, usInserted };
    std::vector<TValue> Values;
    std::vector<TValue> Original;
    Status UpdateStatus = usUnmodified;
    uint64_t ChangeSeq = 0;
};

enum class TDataEvent { deDataSetChange, deRecordChange, deDataSetScroll, deStateChange };

class TDataSet {
public:
    TDataSet();
    virtual ~TDataSet();
    TDataSet(const TDataSet&) = delete;
    TDataSet& operator=(const TDataSet&) = delete;

    std::string Name;

    // Opening and closing.
    bool Active() const { return FState != TDataSetState::dsInactive; }
    void Open();
    void Close();
    void SetActive(bool active);
    TDataSetState State() const { return FState; }

    // Fields, in column order.
    int FieldCount() const { return static_cast<int>(FFields.size()); }
    TField& Fields(int i) const;
    TField& FieldByName(std::string_view name) const;  // EDatabaseError "Field 'X' not found"
    TField* FindField(std::string_view name) const;
    TFieldDefs& FieldDefs() { return FFieldDefs; }
    const TFieldDefs& FieldDefs() const { return FFieldDefs; }

    // Cursor.
    void First();
    void Last();
    void Next();
    void Prior();
    int MoveBy(int distance);
    bool Eof() const { return FEof; }
    bool Bof() const { return FBof; }
    bool IsEmpty() const;
    int RecordCount() const;
    int RecNo() const;  // from 1; 0 when empty
    void SetRecNo(int recNo);

    // Editing.
    void Append();
    void Insert();
    void Edit();
    void Post();
    void Cancel();
    void Delete();
    bool Modified() const { return FModified; }
    void CheckBrowseMode();  // posts a pending edit or insert

    // Lookups and order. Key fields separated by ";".
    bool Locate(const std::string& keyFields, const std::vector<TValue>& keyValues, TLocateOptions options = 0);
    bool Locate(const std::string& keyField, const TValue& keyValue, TLocateOptions options = 0) {
        return Locate(keyField, std::vector<TValue>{keyValue}, options);
    }
    const std::string& IndexFieldNames() const { return FIndexFieldNames; }
    void SetIndexFieldNames(const std::string& names);
    bool Filtered() const { return FFiltered; }
    void SetFiltered(bool filtered);
    std::function<void(TDataSet& DataSet, bool& Accept)> OnFilterRecord;
    // Reorders and refilters after a change to what OnFilterRecord looks at.
    void Resync();

    // Unique indexes checked on every post ("Key violation.").
    void AddUniqueIndex(const std::string& name, const std::string& fields);

    // Observers for data-aware controls; DisableControls holds their notices back.
    int AddListener(std::function<void(TDataEvent)> listener);
    void RemoveListener(int id);
    void DisableControls() { ++FDisableCount; }
    void EnableControls();
    bool ControlsDisabled() const { return FDisableCount > 0; }

    using TDataSetNotifyEvent = std::function<void(TDataSet& DataSet)>;
    TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    TDataSetNotifyEvent BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
    TDataSetNotifyEvent BeforePost, AfterPost, BeforeCancel, AfterCancel;
    TDataSetNotifyEvent BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
    TDataSetNotifyEvent OnNewRecord, OnCalcFields;

    // Internal: the value of a field of the active record.
    const TValue& FieldValue(int index) const;
    void SetFieldValue(TField& field, TValue value);
    // Values of a visible record (from 0), for grids.
    const TRecordData* VisibleRecord(int index) const;

protected:
    // Builds the fields and loads the records; called by Open.
    virtual void InternalOpen() = 0;
    virtual void InternalClose() {}
    virtual bool CanModify() const { return true; }
    // A post or delete that the change log records (client data sets).
    virtual bool LogsChanges() const { return false; }

    void CreateFields(const std::vector<TFieldDef>& defs);
    TField& AddField(const TFieldDef& def);
    void AddRecord(std::vector<TValue> values);  // while loading
    // An open data set shows these values as its one record, the cursor on it.
    void ShowOnly(std::vector<TValue> values);
    void ClearRecords();
    void Notify(TDataEvent event);
    void CalcRecord(TRecordData& record);
    void ReloadView(TRecordData* keep);

    std::vector<std::unique_ptr<TField>> FFields;
    // A key of each field's name in any letter case, beside FFields, so that a
    // look-up by name compares whole names only where the keys match.
    std::vector<uint32_t> FFieldKeys;
    std::vector<std::unique_ptr<TRecordData>> FRecords;
    std::vector<std::unique_ptr<TRecordData>> FDeleted;  // change log of deletions
    uint64_t FChangeSeq = 0;

private:
    void CheckActive() const;
    void SetState(TDataSetState state);
    void DoScroll(int target);
    void BeginInsert(bool append);
    void CheckRequired();
    void CheckUnique(const TRecordData* self, const std::vector<TValue>& values);
    bool Accepts(TRecordData& record);
    int CompareRecords(const TRecordData& a, const TRecordData& b) const;
    std::vector<int> FieldIndexes(const std::string& names) const;

    TFieldDefs FFieldDefs;
    TDataSetState FState = TDataSetState::dsInactive;
    std::vector<TRecordData*> FView;  // visible records in index order
    int FCursor = -1;
    bool FEof = true;
    bool FBof = true;
    TRecordData FBuffer;  // the record being edited or inserted
    TRecordData* FEditing = nullptr;
    int FInsertAt = 0;
    bool FModified = false;
    TRecordData* FCalcTarget = nullptr;
    std::string FIndexFieldNames;
    std::vector<int> FIndexFields;
    bool FFiltered = false;
    struct UniqueIndex {
        std::string Name;
        std::vector<int> Fields;
        std::string FieldNames;
    };
    std::vector<UniqueIndex> FUnique;
    std::vector<std::pair<int, std::function<void(TDataEvent)>>> FListeners;
    int FNextListener = 1;
    int FDisableCount = 0;
    bool FPendingNotice = false;
};

// Upper-case identifier check for names that must go into SQL text.
bool IsValidIdentifier(const std::string& name);

}  // namespace db
