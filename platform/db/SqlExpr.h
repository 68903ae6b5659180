#pragma once
// The Firebird connection, transactions, queries with :NAME parameters and
// stored procedures. A plain file path opens the data base in embedded mode;
// "host:path" or "host/port:path" goes to a Firebird server. The connection
// speaks UTF8; statements run in the connection's open transaction, or else in
// one of their own that commits at once.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/db/DB.h"
#include "platform/rtl/Classes.h"

namespace db {

// What a refused write ran into, as far as the program can tell the user what to do.
enum class TFirebirdRecusa {
    frOutra,       // anything else
    frDuplicada,   // a primary or unique key already taken
    frReferencia,  // a foreign key: a row that other rows name, or a name of no row
    frObrigatorio, // a column that cannot be empty, or a check of its domain
    frTamanho,     // a value too long or too large for its column
    frBloqueio,    // a row being changed by another connection
    frRegra        // an exception a trigger or procedure of the data base raised with its own text
};

// A Firebird error: the client's message, and its first error code.
class EFirebirdError : public EDatabaseError {
public:
    EFirebirdError(std::string message, intptr_t code) : EDatabaseError(std::move(message)), FErrorCode(code) {}
    intptr_t ErrorCode() const { return FErrorCode; }
    TFirebirdRecusa Recusa() const;
    // The text of the data base's own exception (frRegra), without its name and position.
    std::string TextoDaRegra() const;

private:
    intptr_t FErrorCode;
};

enum TTransIsolationLevel : uint8_t { xilREADCOMMITTED, xilREPEATABLEREAD, xilDIRTYREAD, xilCUSTOM };

struct TTransactionDesc {
    uint32_t TransactionID = 0;
    uint32_t GlobalID = 0;
    uint8_t IsolationLevel = xilREADCOMMITTED;
    uint32_t CustomIsolation = 0;
    // Seconds a statement waits for another transaction's lock before it fails (0: as long
    // as the connection's WaitOnLocks says). Not applied inside a unit of work.
    uint32_t LockTimeout = 0;
};

class TSQLConnection {
public:
    TSQLConnection();
    ~TSQLConnection();
    TSQLConnection(const TSQLConnection&) = delete;
    TSQLConnection& operator=(const TSQLConnection&) = delete;

    std::string ConnectionName = "FBConnection";
    std::string DriverName = "Firebird";
    bool LoginPrompt = false;
    // Driver parameters: Database, User_Name, Password, SQLDialect, IsolationLevel
    // (ReadCommitted or RepeatableRead), WaitOnLocks, ServerCharSet (UTF8 when empty), ...
    rtl::TStringList Params;

    bool Connected() const;
    // A number for the current attachment, never the same for two attachments of the process
    // (0 while closed): what was learnt of one data base is not taken for another's.
    uint64_t Attachment() const;
    void SetConnected(bool connected);
    void Open() { SetConnected(true); }
    void Close() { SetConnected(false); }

    void StartTransaction(const TTransactionDesc& desc);
    void Commit(const TTransactionDesc& desc);
    void Rollback(const TTransactionDesc& desc);
    bool InTransaction() const;

    // One unit of work over several saves: from BeginUnit to EndUnit the
    // transactions started on the connection are savepoints of one transaction,
    // so what they commit stands or falls together (a crash in between leaves
    // none of it). Begins outside any transaction.
    void BeginUnit();
    void EndUnit(bool commit);
    bool InUnit() const;

    // Runs one statement as it stands (no parameters); returns the rows it changed.
    int64_t ExecuteDirect(const std::string& sql);

    struct Impl;
    Impl& Internal() const;

private:
    std::unique_ptr<Impl> FImpl;
};

// A unit of work for a scope: rolled back unless committed.
class TWorkUnit {
public:
    explicit TWorkUnit(TSQLConnection& connection) : FConnection(connection) { FConnection.BeginUnit(); }
    ~TWorkUnit() {
        if (!FEnded) {
            try {
                FConnection.EndUnit(false);
            } catch (...) {
            }
        }
    }
    void Commit() {
        FEnded = true;
        FConnection.EndUnit(true);
    }
    TWorkUnit(const TWorkUnit&) = delete;
    TWorkUnit& operator=(const TWorkUnit&) = delete;

private:
    TSQLConnection& FConnection;
    bool FEnded = false;
};

// Creates an empty data base file (default charset WIN1252, dialect 3).
struct TCreateOptions {
    std::string User = "SYSDBA";
    std::string Password;
    int PageSize = 8192;
    bool ForcedWrites = true;
    std::string CharSet = "WIN1252";
};
void CreateDatabase(const std::string& path, const TCreateOptions& options = {});

// A statement text with its :NAME parameters replaced by "?", and the names in
// order (quoted text, quoted names and comments are left alone).
struct TParsedSQL {
    std::string Text;
    std::vector<std::string> Names;
};
TParsedSQL ParseParams(const std::string& sql);

class TSQLQuery : public TDataSet {
public:
    explicit TSQLQuery(TSQLConnection* connection = nullptr);
    ~TSQLQuery() override;

    TSQLConnection* SQLConnection = nullptr;
    rtl::TStringList SQL;
    // The parameters of the SQL text, refreshed when the text changed.
    TParams& Params();
    TParam& ParamByName(const std::string& name) { return Params().ParamByName(name); }

    void ExecSQL();
    int64_t RowsAffected() const { return FRowsAffected; }
    // Runs the select and passes each row to `row` as it is fetched, the query's one record
    // (read its fields as usual); no row is kept, so memory does not grow with them. The query
    // is closed afterwards.
    void ForEachRow(const std::function<void(TSQLQuery&)>& row);

protected:
    void InternalOpen() override;
    bool CanModify() const override { return false; }

private:
    void SyncParams();
    TParams FParams;
    std::string FParsedFor;
    TParsedSQL FParsed;
    int64_t FRowsAffected = 0;
    const struct TColumns* FColumnsOnly = nullptr;  // ForEachRow opening on the columns alone
};

// Selectable procedures open as a data set ("select * from NAME(...)");
// executable ones run with ExecProc and leave their outputs in Params.
class TSQLStoredProc : public TDataSet {
public:
    explicit TSQLStoredProc(TSQLConnection* connection = nullptr);
    ~TSQLStoredProc() override;

    TSQLConnection* SQLConnection = nullptr;
    const std::string& StoredProcName() const { return FName; }
    void SetStoredProcName(const std::string& name);
    // Input and output parameters, read from the data base's catalogue.
    TParams& Params();
    TParam& ParamByName(const std::string& name) { return Params().ParamByName(name); }
    void ExecProc();

protected:
    void InternalOpen() override;
    bool CanModify() const override { return false; }

private:
    std::string CallText(const char* verb);
    std::string FName;
    TParams FParams;
    bool FParamsRead = false;
    std::vector<std::string> FInputs;
};

// Runs a schema script: statements ended by the terminator (";" until a
// "SET TERM x ;" changes it), each committed; "COMMIT" and the isql settings
// (SET SQL DIALECT, SET NAMES, SET AUTODDL) are taken as read.
std::vector<std::string> SplitScript(const std::string& text);
void ExecuteScript(TSQLConnection& connection, const std::string& text);
// The "*.sql" files of a folder in file-name order, and running them all.
std::vector<std::string> ScriptFiles(const std::string& folder);
void ExecuteScriptFolder(TSQLConnection& connection, const std::string& folder);

}  // namespace db
