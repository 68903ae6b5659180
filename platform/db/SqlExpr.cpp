/*
 * Runs SQL on Firebird through its client interface and turns messages into rows and errors into
 * exceptions. Queries and stored procedures reach RunStatement, which picks a transaction; RunIn
 * then takes a prepared statement from the connection's cache, fills its input message, executes
 * it and decodes the output. Transactions, units of work, savepoints, cached statements and
 * primary keys share the connection's Impl, so a connection must be open before any of them is
 * used. Scripts are split here too and go statement by statement through ExecuteDirect, which
 * bypasses the cache.
 */
#include "platform/db/SqlExpr.h"

#include <firebird/Interface.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>

#include "platform/db/FbRun.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/StrUtils.h"

namespace db {

using namespace Firebird;

namespace {

constexpr int kDateOffset = 15018;  // ISC_DATE of 30/12/1899
// Firebird counts time in ten-thousandths of a second: 86400 seconds times 10000.
constexpr double kTimeUnits = 864000000.0;  // ISC_TIME units per day
// Firebird's character set id for UTF8, set on text parameters so that their bytes are read as
// UTF-8 whatever charset the column has.
constexpr unsigned kUtf8 = 4;

// The local static makes the lookup happen once per process, even when several threads make the
// first call together.
IMaster* Master() {
    static IMaster* master = fb_get_master_interface();
    return master;
}

// The status object of the calls made on this thread, made once: an error
// leaves it through the exception's own copy, and it is cleared after each call.
class ThreadStatus {
public:
    ~ThreadStatus() {
        if (FStatus) FStatus->dispose();
        FStatus = nullptr;
        FGone = true;  // a call made later on, while the thread ends, gets one of its own
    }
    // The thread's status while no other call holds it, else a new one.
    IStatus* Take() {
        // A call nested inside another finds the status busy. It must not share it, since clearing
        // the inner call's result would wipe the outer one's.
        if (FBusy || FGone) return Master()->getStatus();
        if (!FStatus) FStatus = Master()->getStatus();
        FBusy = true;
        return FStatus;
    }
    void GiveBack(IStatus* status) {
        // A status made just for one call is disposed at once. After the destructor has run
        // FStatus is null, so whatever is given back then takes this path as well.
        if (status != FStatus) {
            status->dispose();
            return;
        }
        FBusy = false;
    }

private:
    IStatus* FStatus = nullptr;
    bool FBusy = false;
    bool FGone = false;
};

// One per thread, so calls on different threads never write into the same status and no lock is
// needed.
thread_local ThreadStatus CallStatus;

// Runs `fn` with a status wrapper; a Firebird error becomes EFirebirdError.
template <typename Fn>
auto Call(Fn&& fn) {
    IStatus* raw = CallStatus.Take();
    ThrowStatusWrapper status(raw);
    // Declared after the wrapper so that it is destroyed first: the wrapper is still alive when it
    // is cleared, and only then does the raw status go back. This runs on a normal return and on a
    // throw alike.
    struct Release {
        ThrowStatusWrapper& status;
        IStatus* raw;
        ~Release() {
            status.clearException();
            CallStatus.GiveBack(raw);
        }
    } release{status, raw};
    try {
        return fn(&status);
    } catch (const FbException& e) {
        // The text is cut to this size when Firebird's message is longer.
        char buffer[2048];
        Master()->getUtilInterface()->formatStatus(buffer, sizeof buffer, e.getStatus());
        const intptr_t* errors = e.getStatus()->getErrors();
        // The status vector starts with a tag followed by its value. Only when the tag announces a
        // Firebird error code is the next element the primary code; otherwise the exception
        // carries 0.
        const intptr_t code = errors && errors[0] == isc_arg_gds ? errors[1] : 0;
        std::string message = buffer;
        while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
        throw EFirebirdError(message, code);
    }
}

}  // namespace

// Sorts on the primary error code alone, the one Call took from the head of the status vector.
// Codes without a case come out as frOutra, and so does code 0.
TFirebirdRecusa EFirebirdError::Recusa() const {
    switch (FErrorCode) {
        case isc_unique_key_violation:
        case isc_no_dup: return TFirebirdRecusa::frDuplicada;
        case isc_foreign_key: return TFirebirdRecusa::frReferencia;
        case isc_not_valid:
        case isc_check_constraint: return TFirebirdRecusa::frObrigatorio;
        // Firebird reports numeric overflow and string truncation under this same primary code, so
        // both a number and a text that do not fit end here.
        case isc_arith_except: return TFirebirdRecusa::frTamanho;
        case isc_lock_conflict:
        case isc_deadlock:
        case isc_update_conflict: return TFirebirdRecusa::frBloqueio;
        case isc_except: return TFirebirdRecusa::frRegra;
        default: return TFirebirdRecusa::frOutra;
    }
}

// Splits the message into lines without their leading dash and takes the third, where the text of
// a raised exception stands. The result is empty when there are fewer than three lines or when the
// third is already the "At ..." location.
std::string EFirebirdError::TextoDaRegra() const {
    // "exception 1" / "-E_NOME" / "-the text" / "-At trigger '...' line: 1, col: 44"
    std::vector<std::string> linhas;
    const std::string m = Message();
    // The bound includes m.size() so that the last line, which has no newline after it, is still
    // taken. An empty message gives one empty line and the loop ends.
    for (size_t i = 0; i <= m.size();) {
        const size_t fim = std::min(m.find('\n', i), m.size());
        std::string l = m.substr(i, fim - i);
        if (!l.empty() && l[0] == '-') l.erase(0, 1);
        linhas.push_back(l);
        i = fim + 1;
    }
    return linhas.size() >= 3 && linhas[2].rfind("At ", 0) != 0 ? linhas[2] : std::string();
}

namespace {

// The default serves only a name that is absent from the list. A line such as "Database=" is
// present, so it gives an empty text and callers must test for that themselves.
std::string Param(const rtl::TStringList& params, const char* name, const std::string& def = {}) {
    const int i = params.IndexOfName(name);
    return i < 0 ? def : params.ValueFromIndex(i);
}

// The shared transaction of the reads run outside any transaction of the program.
constexpr uint8_t kReadOnlyReadCommitted = 0xFF;

// Builds the transaction parameter block, a byte string whose version tag must come first. The
// shared reader has a fixed block of its own and ignores the lock timeout.
std::vector<unsigned char> Tpb(uint8_t isolation, bool wait, uint32_t lockTimeout = 0) {
    std::vector<unsigned char> tpb{isc_tpb_version3, isc_tpb_write};
    if (isolation == kReadOnlyReadCommitted) {
        // Reads only, each statement seeing what is committed when it runs.
        return {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed, isc_tpb_rec_version,
                static_cast<unsigned char>(wait ? isc_tpb_wait : isc_tpb_nowait)};
    }
    // Concurrency is Firebird's snapshot mode: the whole transaction sees the data as it stood at
    // its start. With rec_version, the other branch reads the last committed version of a row
    // instead of stumbling on a pending change.
    if (isolation == xilREPEATABLEREAD) {
        tpb.push_back(isc_tpb_concurrency);
    } else {
        tpb.push_back(isc_tpb_read_committed);
        tpb.push_back(isc_tpb_rec_version);
    }
    tpb.push_back(wait ? isc_tpb_wait : isc_tpb_nowait);
    // A timeout has meaning only for a transaction that waits, so it is left out with nowait, and
    // 0 means waiting without a limit.
    if (wait && lockTimeout > 0) {
        tpb.push_back(isc_tpb_lock_timeout);
        tpb.push_back(4);
        // The value follows its length byte with the lowest byte first: 300 is written as 44, 1,
        // 0, 0.
        for (int i = 0; i < 4; ++i) tpb.push_back(static_cast<unsigned char>((lockTimeout >> (8 * i)) & 0xFF));
    }
    return tpb;
}

// Exact numerics arrive as integers with a negative scale, so NUMERIC(9,2) is SQL_LONG with scale
// -2 and becomes ftBCD, while the same type with scale 0 stays an integer.
TFieldType ColumnType(unsigned type, int subType, int scale) {
    switch (type) {
        case SQL_TEXT: return TFieldType::ftFixedChar;
        case SQL_VARYING: return TFieldType::ftString;
        case SQL_SHORT: return scale < 0 ? TFieldType::ftBCD : TFieldType::ftSmallint;
        case SQL_LONG: return scale < 0 ? TFieldType::ftBCD : TFieldType::ftInteger;
        case SQL_INT64: return scale < 0 ? TFieldType::ftBCD : TFieldType::ftLargeint;
        case SQL_FLOAT:
        case SQL_DOUBLE:
        case SQL_D_FLOAT: return TFieldType::ftFloat;
        case SQL_TIMESTAMP: return TFieldType::ftTimeStamp;
        case SQL_TYPE_DATE: return TFieldType::ftDate;
        case SQL_TYPE_TIME: return TFieldType::ftTime;
        // Subtype 1 is Firebird's text blob; the other subtypes are handled as binary.
        case SQL_BLOB: return subType == 1 ? TFieldType::ftMemo : TFieldType::ftBlob;
        case SQL_BOOLEAN: return TFieldType::ftBoolean;
        default: return TFieldType::ftString;
    }
}

// The low byte holds the character set and the rest the collation, hence the mask. Charsets not
// listed count as one byte, so their sizes are byte counts.
unsigned BytesPerChar(unsigned charSet) {
    switch (charSet & 0xFF) {
        case 0:
        case 1: return 1;  // NONE, OCTETS
        case 3: return 3;  // UNICODE_FSS
        case 4: return 4;  // UTF8
        default: return 1;
    }
}

// The first `n` characters of a UTF-8 text (the CHAR padding beyond them dropped).
std::string FirstChars(const char* data, size_t bytes, size_t n) {
    // A CHAR(3) in UTF-8 arrives as 12 bytes. With one two-byte letter followed by spaces, three
    // characters end after 4 bytes, and the other 8 are padding that is not part of the value.
    size_t i = 0, count = 0;
    while (i < bytes && count < n) {
        const unsigned char c = static_cast<unsigned char>(data[i]);
        // The leading bits of the first byte give the length of the character: 110 is two bytes,
        // 1110 three, 11110 four. A byte that starts none of these counts as a character of its
        // own, so the loop moves on.
        size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        // A character cut off at the end of the data must not carry the index beyond it.
        i += std::min(len, bytes - i);
        ++count;
    }
    return std::string(data, i);
}

// The whole part of the value is the day, counted from 30/12/1899. For 2.75 this gives 15020, and
// ToIscTime gives 648000000, which is 18:00.
ISC_DATE ToIscDate(double dt) { return static_cast<ISC_DATE>(std::floor(dt) + kDateOffset); }
ISC_TIME ToIscTime(double dt) {
    double frac = std::fabs(dt - std::trunc(dt));
    int64_t t = std::llround(frac * kTimeUnits);
    // Rounding can reach a full day, which is no valid time. It is held at the last unit before
    // midnight, because the date part is computed separately and would not move on with it.
    if (t >= static_cast<int64_t>(kTimeUnits)) t = static_cast<int64_t>(kTimeUnits) - 1;
    return static_cast<ISC_TIME>(t);
}
// The way back from the two functions above: day 15020 with time 648000000 gives 2.75 again.
double FromIsc(ISC_DATE d, ISC_TIME t) { return static_cast<double>(d - kDateOffset) + t / kTimeUnits; }

// A scaled integer through its decimal text, so 1053 at scale -2 is the double nearest 10.53.
double Scaled(int64_t v, int scale) {
    // Adding 1 before negating keeps the smallest int64 in range, since its plain negation would
    // overflow. For -5 this is 4 + 1 = 5, and the sign returns at the end.
    std::string digits = std::to_string(v < 0 ? -(v + 1) + 1ULL : static_cast<uint64_t>(v));
    const size_t places = static_cast<size_t>(-scale);
    // There must be a digit before the point: 5 at scale -2 is padded to "005" and read as 0.05.
    // The scale has to be negative here, which ReadRow checks before it calls.
    if (digits.size() <= places) digits.insert(0, places - digits.size() + 1, '0');
    digits.insert(digits.size() - places, ".");
    const double r = std::strtod(digits.c_str(), nullptr);
    return v < 0 ? -r : r;
}

}  // namespace

// ---------------------------------------------------------------- connection

namespace fbstmt {

// A column of a statement's output message.
struct OutColumn {
    // Offset and NullOffset are byte positions in the row buffer, and Type is kept without the
    // null flag so that it can be compared directly with the SQL_ constants.
    unsigned Type, Offset, NullOffset, Length, CharSet;
    int Scale, SubType;
    TFieldType Kind;
};

// How one parameter of the input message is declared: its type (with the null
// flag), and the length, scale and charset set on it (kKeep: as described).
struct ParamShape {
    // A value that no real length, scale or charset takes. Neither 0 nor -1 would do, since both
    // are valid scales.
    static constexpr int kKeep = -0x7FFF;
    unsigned Type = 0;
    int Length = kKeep, Scale = kKeep, CharSet = kKeep;
    bool operator==(const ParamShape&) const = default;
};

// A prepared statement and what stays true of it while it lives: its kind,
// its output columns and their message, its input as described, and the
// input message last built for it (rebuilt when the parameters' kinds change).
struct Prepared {
    // The statement and the three metadata objects are owned references, released by the
    // destructor. A pointer stays null until its object has been obtained, so a half-described
    // statement can be destroyed too.
    IStatement* Stmt = nullptr;
    unsigned Type = 0;
    std::vector<OutColumn> Out;
    // Shared with the results that are handed out, so a result keeps its columns even after the
    // statement has left the cache.
    std::shared_ptr<const TColumns> Columns;
    IMessageMetadata* OutMeta = nullptr;
    unsigned OutLength = 0;
    std::vector<unsigned> InTypes;  // described, without the null flag
    IMessageMetadata* InDescribed = nullptr;
    // The shapes for which InMeta, the offsets and InLength were computed. LayInput compares
    // against them and keeps all four in step.
    std::vector<ParamShape> InShape;
    IMessageMetadata* InMeta = nullptr;
    std::vector<unsigned> InOffsets, InNullOffsets;
    unsigned InLength = 0;

    Prepared() = default;
    // A copy would release the same references a second time.
    Prepared(const Prepared&) = delete;
    Prepared& operator=(const Prepared&) = delete;
    ~Prepared() {
        if (InMeta) InMeta->release();
        if (InDescribed) InDescribed->release();
        if (OutMeta) OutMeta->release();
        if (Stmt) Stmt->release();
    }
};

std::unique_ptr<Prepared> Describe(IStatement* stmt);

}  // namespace fbstmt

struct TSQLConnection::Impl {
    // Null while the connection is closed; this is the one test for being connected.
    IAttachment* Attachment = nullptr;
    // In the order they were started. Statements run in the last one, and an id appears at most
    // once because StartTransaction refuses a repeated one.
    std::vector<std::pair<uint32_t, ITransaction*>> Transactions;
    // The transaction of an open unit of work; the transactions started within
    // it are savepoints of it (listed with it as their transaction).
    ITransaction* Unit = nullptr;
    // Reads outside any transaction share this read-only read-committed one:
    // each statement sees what was committed before it ran (the program's own
    // commits and everyone else's), and it holds back no garbage collection.
    ITransaction* Reader = nullptr;
    // Open savepoints: the transaction id each stands for, and the slot its name is drawn from.
    std::vector<std::pair<uint32_t, unsigned>> Savepoints;
    // Keyed by the exact SQL text. A statement belongs to the attachment and not to the
    // transaction it was prepared in, so one entry serves later transactions as well.
    std::map<std::string, std::unique_ptr<fbstmt::Prepared>> Statements;
    // Primary key columns by upper-case table name, kept until the connection closes.
    std::map<std::string, std::vector<std::string>> Keys;
    bool Wait = true;
    uint8_t Isolation = xilREADCOMMITTED;
    uint64_t Serial = 0;  // of the attachment

    void FreeStatements() { Statements.clear(); }

    fbstmt::Prepared& Prepare(ITransaction* tra, const std::string& sql) {
        auto it = Statements.find(sql);
        if (it != Statements.end()) return *it->second;
        // Past 200 texts the whole cache goes, not just the oldest entry, and references returned
        // by earlier calls end with it. Statements still in use are prepared again the next time
        // they run.
        if (Statements.size() > 200) FreeStatements();
        // The prefetch flag brings the metadata back together with the prepare, which spares
        // Describe separate trips to the server.
        IStatement* stmt = Call([&](ThrowStatusWrapper* st) {
            return Attachment->prepare(st, tra, static_cast<unsigned>(sql.size()), sql.c_str(), 3,
                                       IStatement::PREPARE_PREFETCH_METADATA);
        });
        std::unique_ptr<fbstmt::Prepared> p = fbstmt::Describe(stmt);  // releases the statement when it throws
        return *Statements.emplace(sql, std::move(p)).first->second;
    }

    ITransaction* Start(uint8_t isolation, uint32_t lockTimeout = 0) {
        const std::vector<unsigned char> tpb = Tpb(isolation, Wait, lockTimeout);
        return Call([&](ThrowStatusWrapper* st) {
            return Attachment->startTransaction(st, static_cast<unsigned>(tpb.size()), tpb.data());
        });
    }

    ITransaction* Reading() {
        // Started at the first read that needs it and then kept, so a run of plain selects does
        // not pay for a transaction each.
        if (!Reader) Reader = Start(kReadOnlyReadCommitted);
        return Reader;
    }

    void EndReader() {
        // The member is emptied before the commit, so a commit that fails cannot leave an ended
        // transaction to be used by the next read.
        ITransaction* tra = Reader;
        Reader = nullptr;
        if (!tra) return;
        try {
            Call([&](ThrowStatusWrapper* st) { tra->commit(st); });
        } catch (...) {
            // A commit that succeeds gives up the transaction object itself. After a failure the
            // reference is still held and has to be released here.
            tra->release();
        }
    }
};

TSQLConnection::TSQLConnection() : FImpl(std::make_unique<Impl>()) {
    // Empty entries count as present. On connecting, an empty Database is refused, an empty
    // ServerCharSet becomes UTF8, and an empty user name or password is simply not sent.
    for (const char* line : {"DriverName=Firebird", "Database=", "RoleName=RoleName", "User_Name=", "Password=",
                             "ServerCharSet=", "SQLDialect=3", "BlobSize=-1", "CommitRetain=False",
                             "WaitOnLocks=True", "IsolationLevel=ReadCommitted", "Trim Char=False",
                             "LocaleCode=0000"})
        Params.Add(line);
}

TSQLConnection::~TSQLConnection() {
    // Closing rethrows a failed detach, and an exception leaving a destructor would end the
    // program.
    try {
        SetConnected(false);
    } catch (...) {
    }
}

TSQLConnection::Impl& TSQLConnection::Internal() const { return *FImpl; }
bool TSQLConnection::Connected() const { return FImpl->Attachment != nullptr; }
// Every successful connect gets a new number, so a caller that remembers it can tell a reconnected
// attachment from the earlier one. 0 stands for closed.
uint64_t TSQLConnection::Attachment() const { return FImpl->Attachment ? FImpl->Serial : 0; }

void TSQLConnection::SetConnected(bool connected) {
    Impl& d = *FImpl;
    if (connected == Connected()) return;
    if (!connected) {
        // The newest is rolled back first. Work that was not committed before closing is lost.
        for (auto it = d.Transactions.rbegin(); it != d.Transactions.rend(); ++it) {
            // Savepoints share the unit's pointer, and rolling back gives up the object, so it
            // must happen once. BeginUnit insists on an empty list, which makes the unit the first
            // entry and the last one met here; the entries before it are skipped.
            if (d.Unit && it->second == d.Unit && it + 1 != d.Transactions.rend()) continue;  // a savepoint
            try {
                Call([&](ThrowStatusWrapper* st) { it->second->rollback(st); });
            } catch (...) {
                it->second->release();
            }
        }
        d.Transactions.clear();
        d.Unit = nullptr;
        d.Savepoints.clear();
        // The reader and the cached statements belong to the attachment and have to be let go
        // while it still exists.
        d.EndReader();
        d.FreeStatements();
        d.Keys.clear();
        IAttachment* att = d.Attachment;
        // Cleared before the detach, so the connection counts as closed even when the detach fails
        // and the error goes on to the caller.
        d.Attachment = nullptr;
        try {
            Call([&](ThrowStatusWrapper* st) { att->detach(st); });
        } catch (...) {
            att->release();
            throw;
        }
        return;
    }
    const std::string database = Param(Params, "Database");
    if (database.empty()) throw EDatabaseError("Database name is missing");
    std::string charset = Param(Params, "ServerCharSet");
    if (charset.empty()) charset = "UTF8";
    // Only the word False, in any letter case, turns waiting off; any other text waits for locks.
    d.Wait = !rtl::SameText(Param(Params, "WaitOnLocks", "True"), "False");
    // Any text other than RepeatableRead means read committed. This level serves the transactions
    // the layer starts on its own and units of work; StartTransaction takes its level from its
    // descriptor.
    d.Isolation = rtl::SameText(Param(Params, "IsolationLevel"), "RepeatableRead") ? xilREPEATABLEREAD : xilREADCOMMITTED;
    const std::string user = Param(Params, "User_Name");
    const std::string password = Param(Params, "Password");
    const int dialect = rtl::StrToIntDef(Param(Params, "SQLDialect", "3"), 3);
    // The attachment is stored only if the whole lambda succeeds, so a failed connect leaves the
    // connection closed. The provider and the parameter builder are freed on success and on
    // failure alike.
    d.Attachment = Call([&](ThrowStatusWrapper* st) {
        IXpbBuilder* dpb = Master()->getUtilInterface()->getXpbBuilder(st, IXpbBuilder::DPB, nullptr, 0);
        try {
            if (!user.empty()) dpb->insertString(st, isc_dpb_user_name, user.c_str());
            if (!password.empty()) dpb->insertString(st, isc_dpb_password, password.c_str());
            dpb->insertString(st, isc_dpb_lc_ctype, charset.c_str());
            dpb->insertInt(st, isc_dpb_sql_dialect, dialect);
            IProvider* provider = Master()->getDispatcher();
            IAttachment* att = nullptr;
            try {
                att = provider->attachDatabase(st, database.c_str(), dpb->getBufferLength(st), dpb->getBuffer(st));
            } catch (...) {
                provider->release();
                throw;
            }
            provider->release();
            dpb->dispose();
            return att;
        } catch (...) {
            dpb->dispose();
            throw;
        }
    });
    // Shared by all connections of the process and counted up before use, so the first number is 1
    // and 0 stays free to mean closed.
    static std::atomic<uint64_t> serials{0};
    d.Serial = ++serials;
}

namespace {

// Transaction of a unit of work, outside the ids the program gives its own.
constexpr uint32_t kUnitId = 0xFFFFFFF0u;

// Savepoint names come from a few slots (the lowest one no open savepoint
// holds), so that their statements are prepared once.
std::string SavepointName(unsigned slot) { return "QSP_" + std::to_string(slot); }

// With slots 0 and 2 held by open savepoints this gives 1. Reusing low numbers keeps the set of
// savepoint texts small, and so their entries in the statement cache.
unsigned FreeSlot(const TSQLConnection::Impl& d) {
    unsigned slot = 0;
    while (std::any_of(d.Savepoints.begin(), d.Savepoints.end(), [slot](const auto& s) { return s.second == slot; }))
        ++slot;
    return slot;
}

// For statements without parameters and without output. They go through the cache, so a repeated
// savepoint text is not prepared anew.
void ExecuteIn(TSQLConnection::Impl& d, ITransaction* tra, const std::string& sql) {
    IStatement* stmt = d.Prepare(tra, sql).Stmt;
    Call([&](ThrowStatusWrapper* st) { stmt->execute(st, tra, nullptr, nullptr, nullptr, nullptr); });
}

}  // namespace

void TSQLConnection::StartTransaction(const TTransactionDesc& desc) {
    Impl& d = *FImpl;
    if (!d.Attachment) throw EDatabaseError("Connection is closed");
    // Commit and Rollback find a transaction by its id alone, so two open ones may not share it.
    for (auto& t : d.Transactions)
        if (t.first == desc.TransactionID) throw EDatabaseError("Transaction is already active");
    if (d.Unit) {
        const unsigned slot = FreeSlot(d);
        // Executed before the lists are touched: when it fails, neither of them names a savepoint
        // that does not exist.
        ExecuteIn(d, d.Unit, "SAVEPOINT " + SavepointName(slot));
        d.Transactions.emplace_back(desc.TransactionID, d.Unit);
        d.Savepoints.emplace_back(desc.TransactionID, slot);
        return;
    }
    // Outside a unit this is a real transaction, even if others are already open. Being listed
    // last, it takes the statements that follow until it ends.
    ITransaction* tra =
        d.Start(desc.IsolationLevel == xilREPEATABLEREAD ? xilREPEATABLEREAD : xilREADCOMMITTED, desc.LockTimeout);
    d.Transactions.emplace_back(desc.TransactionID, tra);
}

namespace {
// Ends what the id stands for: a savepoint within a unit of work, or a transaction of its own. The
// savepoint list is what tells them apart, since entries of a unit share one transaction pointer.
void EndTransaction(TSQLConnection::Impl& d, uint32_t id, bool commit) {
    auto it = std::find_if(d.Transactions.begin(), d.Transactions.end(), [id](const auto& t) { return t.first == id; });
    if (it == d.Transactions.end()) throw EDatabaseError("Transaction is not active");
    ITransaction* tra = it->second;
    auto sp = std::find_if(d.Savepoints.begin(), d.Savepoints.end(), [id](const auto& s) { return s.first == id; });
    if (sp != d.Savepoints.end()) {
        // Within a unit of work: the savepoint is kept or undone, the unit goes on.
        const std::string name = SavepointName(sp->second);
        // The name and the transaction were copied beforehand because erasing invalidates both
        // iterators. The savepoint leaves the lists even if the statement below fails.
        d.Savepoints.erase(sp);
        d.Transactions.erase(it);
        // ONLY keeps savepoints that were set later; without it Firebird would release those as
        // well. After ROLLBACK TO the name still exists on the server, and a later SAVEPOINT with
        // the same slot replaces it.
        if (commit)
            ExecuteIn(d, tra, "RELEASE SAVEPOINT " + name + " ONLY");
        else
            ExecuteIn(d, tra, "ROLLBACK TO SAVEPOINT " + name);
        return;
    }
    if (d.Unit && tra == d.Unit) throw EDatabaseError("A unit of work ends with EndUnit");
    if (commit) {
        // Since the entry survives a failed commit, the caller can still roll the transaction back
        // under the same id.
        Call([&](ThrowStatusWrapper* st) { tra->commit(st); });  // stays listed when the commit fails
    } else {
        try {
            Call([&](ThrowStatusWrapper* st) { tra->rollback(st); });
        } catch (...) {
            // A failed rollback leaves nothing to retry, so the object is released and the entry
            // removed before the error goes on.
            tra->release();
            d.Transactions.erase(it);
            throw;
        }
    }
    d.Transactions.erase(it);
}
}  // namespace

void TSQLConnection::Commit(const TTransactionDesc& desc) { EndTransaction(*FImpl, desc.TransactionID, true); }
void TSQLConnection::Rollback(const TTransactionDesc& desc) { EndTransaction(*FImpl, desc.TransactionID, false); }
bool TSQLConnection::InTransaction() const { return !FImpl->Transactions.empty(); }

void TSQLConnection::BeginUnit() {
    Impl& d = *FImpl;
    if (!d.Attachment) throw EDatabaseError("Connection is closed");
    // The unit has to be the first entry of the list: SetConnected relies on that position to tell
    // the unit from its savepoints.
    if (d.Unit || !d.Transactions.empty()) throw EDatabaseError("A unit of work begins outside any transaction");
    // Uses the isolation level of the connection's parameters, without a lock timeout.
    d.Unit = d.Start(d.Isolation);
    d.Transactions.emplace_back(kUnitId, d.Unit);
}

// The lists and the Unit pointer are cleared before the commit or rollback is tried. Whatever its
// outcome, the connection is out of the unit afterwards and a new one can begin.
void TSQLConnection::EndUnit(bool commit) {
    Impl& d = *FImpl;
    if (!d.Unit) throw EDatabaseError("No unit of work is open");
    ITransaction* tra = d.Unit;
    // Savepoints left open end with the unit.
    d.Transactions.erase(std::remove_if(d.Transactions.begin(), d.Transactions.end(),
                                        [tra](const auto& t) { return t.second == tra; }),
                         d.Transactions.end());
    d.Savepoints.clear();
    d.Unit = nullptr;
    if (commit) {
        try {
            Call([&](ThrowStatusWrapper* st) { tra->commit(st); });
        } catch (...) {
            // A failed commit leaves the transaction open on the server, holding its locks, so it
            // is rolled back here. The bare throw below still raises the commit's error, not one
            // from the rollback.
            try {
                Call([&](ThrowStatusWrapper* st) { tra->rollback(st); });
            } catch (...) {
                tra->release();
            }
            throw;
        }
        return;
    }
    try {
        Call([&](ThrowStatusWrapper* st) { tra->rollback(st); });
    } catch (...) {
        tra->release();
        throw;
    }
}

bool TSQLConnection::InUnit() const { return FImpl->Unit != nullptr; }

int64_t TSQLConnection::ExecuteDirect(const std::string& sql) {
    Impl& d = *FImpl;
    if (!d.Attachment) throw EDatabaseError("Connection is closed");
    // Prepared statements would hold the tables a schema change alters or drops.
    d.FreeStatements();
    // The shared reader is ended for the same reason: a transaction that has used a table can
    // stand in the way of a change to it. The next plain select starts a new one.
    d.EndReader();
    // With a transaction open, the statement joins the newest one and its fate is left to the
    // caller. Otherwise it gets one that is committed or rolled back right here.
    const bool own = d.Transactions.empty();
    ITransaction* tra = own ? d.Start(d.Isolation) : d.Transactions.back().second;
    try {
        // Prepared outside the cache and released after its one run, so a schema statement leaves
        // nothing behind that refers to the table.
        IStatement* stmt = Call([&](ThrowStatusWrapper* st) {
            return d.Attachment->prepare(st, tra, static_cast<unsigned>(sql.size()), sql.c_str(), 3, 0);
        });
        int64_t affected = 0;
        try {
            Call([&](ThrowStatusWrapper* st) { stmt->execute(st, tra, nullptr, nullptr, nullptr, nullptr); });
            affected = static_cast<int64_t>(Call([&](ThrowStatusWrapper* st) { return stmt->getAffectedRecords(st); }));
        } catch (...) {
            stmt->release();
            throw;
        }
        stmt->release();
        // This commit lies inside the outer try, so when it fails the handler below still rolls
        // the transaction back.
        if (own) Call([&](ThrowStatusWrapper* st) { tra->commit(st); });
        return affected;
    } catch (...) {
        if (own) {
            try {
                Call([&](ThrowStatusWrapper* st) { tra->rollback(st); });
            } catch (...) {
                tra->release();
            }
        }
        throw;
    }
}

// Creates the database and detaches again at once; the program connects to it separately. An error
// in the creation or in the detach reaches the caller as EFirebirdError.
void CreateDatabase(const std::string& path, const TCreateOptions& options) {
    IAttachment* att = Call([&](ThrowStatusWrapper* st) {
        IXpbBuilder* dpb = Master()->getUtilInterface()->getXpbBuilder(st, IXpbBuilder::DPB, nullptr, 0);
        try {
            if (!options.User.empty()) dpb->insertString(st, isc_dpb_user_name, options.User.c_str());
            if (!options.Password.empty()) dpb->insertString(st, isc_dpb_password, options.Password.c_str());
            dpb->insertString(st, isc_dpb_lc_ctype, "UTF8");
            // This is the default charset for text columns of the new database. The setting before
            // it only concerns the texts exchanged over this one attachment.
            dpb->insertString(st, isc_dpb_set_db_charset, options.CharSet.c_str());
            dpb->insertInt(st, isc_dpb_sql_dialect, 3);
            dpb->insertInt(st, isc_dpb_page_size, options.PageSize);
            // With forced writes, pages go to disk synchronously, which is slower but loses less
            // when the machine stops abruptly.
            dpb->insertInt(st, isc_dpb_force_write, options.ForcedWrites ? 1 : 0);
            IProvider* provider = Master()->getDispatcher();
            IAttachment* a = nullptr;
            try {
                a = provider->createDatabase(st, path.c_str(), dpb->getBufferLength(st), dpb->getBuffer(st));
            } catch (...) {
                provider->release();
                throw;
            }
            provider->release();
            dpb->dispose();
            return a;
        } catch (...) {
            dpb->dispose();
            throw;
        }
    });
    try {
        Call([&](ThrowStatusWrapper* st) { att->detach(st); });
    } catch (...) {
        att->release();
        throw;
    }
}

// ---------------------------------------------------------------- running a statement

namespace {

std::string ReadBlob(IAttachment* att, ITransaction* tra, ISC_QUAD id) {
    IBlob* blob = Call([&](ThrowStatusWrapper* st) { return att->openBlob(st, tra, &id, 0, nullptr); });
    std::string out;
    try {
        char buf[32768];
        for (;;) {
            unsigned got = 0;
            // A segment larger than the buffer arrives in pieces: 40000 bytes come as 32768 and
            // then 7232. A partial piece is not the end, so only RESULT_NO_DATA stops the loop.
            const int r = Call([&](ThrowStatusWrapper* st) { return blob->getSegment(st, sizeof buf, buf, &got); });
            if (r == IStatus::RESULT_NO_DATA) break;
            out.append(buf, got);
        }
        Call([&](ThrowStatusWrapper* st) { blob->close(st); });
    } catch (...) {
        // A successful close gives up the blob object; on any failure before that, the reference
        // is released here.
        blob->release();
        throw;
    }
    return out;
}

// Stores the data as a new blob and answers its id, which the input message then carries in place
// of the content. The blob must be made in the transaction of the statement that uses it.
ISC_QUAD WriteBlob(IAttachment* att, ITransaction* tra, const std::string& data) {
    ISC_QUAD id{};
    IBlob* blob = Call([&](ThrowStatusWrapper* st) { return att->createBlob(st, tra, &id, 0, nullptr); });
    try {
        size_t pos = 0;
        while (pos < data.size()) {
            // 70000 bytes go out as 32768, 32768 and 4464. Empty data writes no segment and leaves
            // an empty blob, which is not the same as null.
            const unsigned n = static_cast<unsigned>(std::min<size_t>(32768, data.size() - pos));
            Call([&](ThrowStatusWrapper* st) { blob->putSegment(st, n, data.data() + pos); });
            pos += n;
        }
        Call([&](ThrowStatusWrapper* st) { blob->close(st); });
    } catch (...) {
        blob->release();
        throw;
    }
    return id;
}

using fbstmt::OutColumn;
using fbstmt::ParamShape;
using fbstmt::Prepared;

// How a parameter is declared in the input message: the statement's own
// description, with the type set from the value it carries so that Firebird
// does the conversion.
ParamShape ShapeOf(const TBoundParam& p, unsigned dtype) {
    // The value's index tells what it holds: 1 an int64, 2 a double, 3 a text, 4 a boolean. A
    // shape that keeps the described type with kKeep throughout leaves the parameter as the server
    // declared it.
    ParamShape s;
    s.Type = dtype;
    if (IsNull(p.Value)) {
        // A parameter that is only tested for null has no data type of its own, so it is sent as a
        // one-byte text that carries nothing but the null flag.
        if (dtype == SQL_NULL) s = ParamShape{SQL_VARYING | 1, 1, ParamShape::kKeep, static_cast<int>(kUtf8)};
    } else if (IsDateType(p.Type) && p.Value.index() != 3) {
        // A date, time or timestamp target keeps its own type. For any other target the
        // parameter's type decides, and the server converts from there.
        const unsigned type = dtype == SQL_TYPE_DATE || dtype == SQL_TYPE_TIME || dtype == SQL_TIMESTAMP ? dtype
                              : p.Type == TFieldType::ftDate                                              ? SQL_TYPE_DATE
                              : p.Type == TFieldType::ftTime                                              ? SQL_TYPE_TIME
                                                                                                          : SQL_TIMESTAMP;
        s = ParamShape{type | 1, type == SQL_TIMESTAMP ? 8 : 4, 0, ParamShape::kKeep};
    } else if (p.Value.index() == 1 || (p.Value.index() == 2 && p.Type == TFieldType::ftCurrency)) {
        // Integers travel at scale 0 and currency at scale -4, so 12.5 is sent as the exact
        // integer 125000 and not as a binary fraction.
        s = ParamShape{SQL_INT64 | 1, 8, p.Value.index() == 1 ? 0 : -4, ParamShape::kKeep};
    } else if (p.Value.index() == 2) {
        s = ParamShape{SQL_DOUBLE | 1, 8, 0, ParamShape::kKeep};
    } else if (p.Value.index() == 4) {
        s = ParamShape{SQL_BOOLEAN | 1, 1, ParamShape::kKeep, ParamShape::kKeep};
    } else if (dtype != SQL_BLOB) {
        const std::string& text = std::get<std::string>(p.Value);
        // A VARCHAR's limit in bytes, not in characters. Texts meant for a blob never get here and
        // may be longer.
        if (text.size() > 32765) throw EDatabaseError("Text parameter too long");
        // The length is the text's size in bytes, with 1 as the least so that an empty text still
        // has a valid type. It is part of the shape: "ana" followed by "maria" makes LayInput
        // build the message again.
        s = ParamShape{SQL_VARYING | 1, static_cast<int>(std::max<size_t>(1, text.size())), 0, static_cast<int>(kUtf8)};
    }
    return s;
}

// The input message of `stmt` for parameters of these shapes, built again only when they changed.
void LayInput(Prepared& stmt, const std::vector<ParamShape>& shape) {
    // Running the statement again with values of the same kinds and lengths reuses the message,
    // which spares the builder and the offset queries.
    if (stmt.InMeta && shape == stmt.InShape) return;
    if (stmt.InMeta) {
        stmt.InMeta->release();
        stmt.InMeta = nullptr;
    }
    // Forgotten before the rebuild, so a failure on the way leaves no shapes that claim to match a
    // message.
    stmt.InShape.clear();
    IMetadataBuilder* builder = Call([&](ThrowStatusWrapper* st) { return stmt.InDescribed->getBuilder(st); });
    IMessageMetadata* meta = nullptr;
    try {
        Call([&](ThrowStatusWrapper* st) {
            for (unsigned i = 0; i < shape.size(); ++i) {
                const ParamShape& p = shape[i];
                // Nulls of a known type and texts for a blob keep the server's declaration, so
                // nothing is set on the builder for them.
                if ((p.Type & ~1u) == stmt.InTypes[i] && p.Length == ParamShape::kKeep) continue;  // as described
                builder->setType(st, i, p.Type);
                if (p.Length != ParamShape::kKeep) builder->setLength(st, i, static_cast<unsigned>(p.Length));
                if (p.CharSet != ParamShape::kKeep) builder->setCharSet(st, i, static_cast<unsigned>(p.CharSet));
                if (p.Scale != ParamShape::kKeep) builder->setScale(st, i, p.Scale);
            }
        });
        meta = Call([&](ThrowStatusWrapper* st) { return builder->getMetadata(st); });
    } catch (...) {
        builder->release();
        throw;
    }
    builder->release();
    try {
        Call([&](ThrowStatusWrapper* st) {
            // The positions depend on all the types together, so they are asked for again after
            // any change of shape.
            stmt.InLength = meta->getMessageLength(st);
            stmt.InOffsets.resize(shape.size());
            stmt.InNullOffsets.resize(shape.size());
            for (unsigned i = 0; i < shape.size(); ++i) {
                stmt.InOffsets[i] = meta->getOffset(st, i);
                stmt.InNullOffsets[i] = meta->getNullOffset(st, i);
            }
        });
    } catch (...) {
        meta->release();
        throw;
    }
    // Stored only after everything before has succeeded: a non-null InMeta means that the offsets,
    // the length and InShape all belong to it.
    stmt.InMeta = meta;
    stmt.InShape = shape;
}

// Fills the input message of `stmt` with the values; `buffer` holds it.
void BuildInput(IAttachment* att, ITransaction* tra, Prepared& stmt, const std::vector<TBoundParam>& params,
                std::vector<unsigned char>& buffer) {
    const size_t count = stmt.InTypes.size();
    // Checked before anything is written, since the loops below index the parameters and the
    // described types side by side.
    if (count != params.size())
        throw EDatabaseError("The statement expects " + std::to_string(count) + " parameters, " +
                             std::to_string(params.size()) + " given");
    // The buffer stays empty, and RunIn then passes a null message to the server.
    if (count == 0) return;
    std::vector<ParamShape> shape(count);
    for (size_t i = 0; i < count; ++i) shape[i] = ShapeOf(params[i], stmt.InTypes[i]);
    LayInput(stmt, shape);
    // The buffer is sized by the new layout and zeroed, so the bytes of null parameters and the
    // gaps between fields hold nothing left over.
    buffer.assign(stmt.InLength, 0);
    for (size_t i = 0; i < count; ++i) {
        const TBoundParam& p = params[i];
        unsigned char* at = buffer.data() + stmt.InOffsets[i];
        // In a Firebird message -1 marks null and 0 a value. The flag has its own place, apart
        // from the data.
        int16_t nullFlag = IsNull(p.Value) ? -1 : 0;
        std::memcpy(buffer.data() + stmt.InNullOffsets[i], &nullFlag, sizeof nullFlag);
        if (nullFlag) continue;
        // The type comes from the shape and not from the statement's description, because the
        // buffer is laid out for the shape.
        const unsigned type = shape[i].Type & ~1u;
        double num = 0;
        if (p.Value.index() == 1) num = static_cast<double>(std::get<int64_t>(p.Value));
        if (p.Value.index() == 2) num = std::get<double>(p.Value);
        switch (type) {
            case SQL_TYPE_DATE: {
                if (p.Value.index() == 3) throw EDatabaseError("A date parameter needs a date value");
                const ISC_DATE v = ToIscDate(num);
                std::memcpy(at, &v, sizeof v);
                break;
            }
            case SQL_TYPE_TIME: {
                const ISC_TIME v = ToIscTime(num);
                std::memcpy(at, &v, sizeof v);
                break;
            }
            case SQL_TIMESTAMP: {
                ISC_TIMESTAMP v{ToIscDate(num), ToIscTime(num)};
                std::memcpy(at, &v, sizeof v);
                break;
            }
            case SQL_INT64: {
                // An integer is copied as it is, since large ones would lose digits in a double. A
                // currency amount is multiplied to match its scale of -4: 12.5 becomes 125000.
                const int64_t v = p.Value.index() == 1 ? std::get<int64_t>(p.Value) : std::llround(num * 10000.0);
                std::memcpy(at, &v, sizeof v);
                break;
            }
            case SQL_DOUBLE: std::memcpy(at, &num, sizeof num); break;
            case SQL_BOOLEAN: *at = std::get<bool>(p.Value) ? 1 : 0; break;
            case SQL_BLOB: {
                const std::string data =
                    p.Value.index() == 3 ? std::get<std::string>(p.Value) : rtl::FloatToStr(num);
                const ISC_QUAD id = WriteBlob(att, tra, data);
                std::memcpy(at, &id, sizeof id);
                break;
            }
            default: {
                const std::string& s = std::get<std::string>(p.Value);
                // A VARCHAR in a message is a two-byte length followed by the bytes. ShapeOf has
                // already refused texts too long for that.
                const uint16_t len = static_cast<uint16_t>(s.size());
                std::memcpy(at, &len, sizeof len);
                std::memcpy(at + 2, s.data(), s.size());
                break;
            }
        }
    }
}

// The fields of a data set over these columns: a repeated name (a join) gets
// "_1", "_2", ... as the grids and digests expect.
std::vector<TFieldDef> FieldsOf(const std::vector<TColumnInfo>& columns) {
    // Columns ID, NOME, ID give fields ID, NOME, ID_1. Names are compared without regard to case,
    // and the number goes up until the name is free, always starting from the column's own name.
    std::vector<TFieldDef> defs;
    defs.reserve(columns.size());
    for (const TColumnInfo& c : columns) {
        std::string name = c.Name;
        for (int k = 1; std::any_of(defs.begin(), defs.end(), [&](const TFieldDef& d) { return rtl::SameText(d.Name, name); });
             ++k)
            name = c.Name + "_" + std::to_string(k);
        defs.push_back(TFieldDef{name, c.Type, c.Size, c.NotNull, TFieldKind::fkData});
    }
    return defs;
}

// Gives two views of the columns in the same order: where each value lies in the row buffer, and,
// when `infos` is given, the names, origins and sizes that data sets use.
std::vector<OutColumn> DescribeOutput(IMessageMetadata* meta, std::vector<TColumnInfo>* infos) {
    std::vector<OutColumn> cols;
    const unsigned count = Call([&](ThrowStatusWrapper* st) { return meta->getCount(st); });
    for (unsigned i = 0; i < count; ++i) {
        OutColumn c{};
        TColumnInfo info;
        Call([&](ThrowStatusWrapper* st) {
            // The lowest bit of a type only says whether the column may be null; it is cleared so
            // that the type can be matched in a switch.
            c.Type = meta->getType(st, i) & ~1u;
            c.Offset = meta->getOffset(st, i);
            c.NullOffset = meta->getNullOffset(st, i);
            c.Length = meta->getLength(st, i);
            c.CharSet = meta->getCharSet(st, i);
            c.Scale = meta->getScale(st, i);
            c.SubType = meta->getSubType(st, i);
            info.Name = meta->getAlias(st, i);
            info.Relation = meta->getRelation(st, i);
            info.Field = meta->getField(st, i);
            info.NotNull = !meta->isNullable(st, i);
        });
        c.Kind = ColumnType(c.Type, c.SubType, c.Scale);
        info.Type = c.Kind;
        // Length is in bytes while Size counts characters: a VARCHAR(20) in UTF8 has length 80 and
        // size 20. For a decimal column Size is the number of places, so scale -2 gives 2.
        if (c.Type == SQL_TEXT || c.Type == SQL_VARYING) info.Size = static_cast<int>(c.Length / BytesPerChar(c.CharSet));
        else if (c.Kind == TFieldType::ftBCD) info.Size = -c.Scale;
        if (info.Name.empty()) info.Name = info.Field;
        cols.push_back(c);
        if (infos) infos->push_back(std::move(info));
    }
    return cols;
}

// Decodes one fetched row into values in column order. The fields are copied out with memcpy
// because a pointer into the byte buffer may not be read as another type directly.
std::vector<TValue> ReadRow(IAttachment* att, ITransaction* tra, const std::vector<OutColumn>& cols,
                            const unsigned char* buf) {
    std::vector<TValue> row;
    row.reserve(cols.size());
    for (const OutColumn& c : cols) {
        int16_t nullFlag = 0;
        std::memcpy(&nullFlag, buf + c.NullOffset, sizeof nullFlag);
        if (nullFlag) {
            row.emplace_back();
            continue;
        }
        const unsigned char* at = buf + c.Offset;
        switch (c.Type) {
            case SQL_TEXT: {
                // CHAR comes padded to its full byte length, so it is cut back to the declared
                // number of characters. Spaces within that number remain.
                const size_t chars = c.Length / BytesPerChar(c.CharSet);
                row.emplace_back(FirstChars(reinterpret_cast<const char*>(at), c.Length, chars));
                break;
            }
            case SQL_VARYING: {
                uint16_t len = 0;
                std::memcpy(&len, at, sizeof len);
                row.emplace_back(std::string(reinterpret_cast<const char*>(at + 2), len));
                break;
            }
            case SQL_SHORT: {
                int16_t v;
                std::memcpy(&v, at, sizeof v);
                // A scaled column becomes a double and an unscaled one an int64, whatever its
                // width, so callers meet a single integer type.
                row.emplace_back(c.Scale < 0 ? TValue(Scaled(v, c.Scale)) : TValue(int64_t{v}));
                break;
            }
            case SQL_LONG: {
                int32_t v;
                std::memcpy(&v, at, sizeof v);
                row.emplace_back(c.Scale < 0 ? TValue(Scaled(v, c.Scale)) : TValue(int64_t{v}));
                break;
            }
            case SQL_INT64: {
                int64_t v;
                std::memcpy(&v, at, sizeof v);
                row.emplace_back(c.Scale < 0 ? TValue(Scaled(v, c.Scale)) : TValue(v));
                break;
            }
            case SQL_FLOAT: {
                float v;
                std::memcpy(&v, at, sizeof v);
                // Through its 7-digit text, as a single-precision value is meant.
                char text[32];
                // Widening the float 0.1 directly would give 0.10000000149; by way of the text
                // "0.1" it becomes the double nearest to 0.1.
                std::snprintf(text, sizeof text, "%.7g", static_cast<double>(v));
                row.emplace_back(std::strtod(text, nullptr));
                break;
            }
            case SQL_DOUBLE:
            case SQL_D_FLOAT: {
                double v;
                std::memcpy(&v, at, sizeof v);
                row.emplace_back(v);
                break;
            }
            case SQL_TIMESTAMP: {
                ISC_TIMESTAMP v;
                std::memcpy(&v, at, sizeof v);
                row.emplace_back(FromIsc(v.timestamp_date, v.timestamp_time));
                break;
            }
            case SQL_TYPE_DATE: {
                ISC_DATE v;
                std::memcpy(&v, at, sizeof v);
                row.emplace_back(FromIsc(v, 0));
                break;
            }
            case SQL_TYPE_TIME: {
                ISC_TIME v;
                std::memcpy(&v, at, sizeof v);
                // A time alone is a fraction of a day: 06:00 is 216000000 units, which gives 0.25.
                row.emplace_back(v / kTimeUnits);
                break;
            }
            case SQL_BOOLEAN: row.emplace_back(*at != 0); break;
            case SQL_BLOB: {
                ISC_QUAD id;
                std::memcpy(&id, at, sizeof id);
                // The row holds only the blob's id, so the content is fetched now, while the
                // transaction that read the row is still open.
                row.emplace_back(ReadBlob(att, tra, id));
                break;
            }
            default: row.emplace_back(); break;
        }
    }
    return row;
}

// Runs one statement in the given transaction without ending it; committing, rolling back and
// retrying are left to RunStatement or the program.
void RunIn(TSQLConnection::Impl& d, ITransaction* tra, const std::string& sql, const std::vector<TBoundParam>& params,
           bool fetch, TRunResult& result, const TEachRow* eachRow) {
    Prepared& stmt = d.Prepare(tra, sql);
    std::vector<unsigned char> in;
    BuildInput(d.Attachment, tra, stmt, params, in);
    void* inBuf = in.empty() ? nullptr : in.data();
    IMessageMetadata* out = stmt.OutMeta;
    const std::vector<OutColumn>& cols = stmt.Out;
    result.Columns = stmt.Columns;
    // At least one byte, so that the buffer has an address even for a statement without output.
    std::vector<unsigned char> buf(std::max(1u, stmt.OutLength));
    if (stmt.Type == isc_info_sql_stmt_select || stmt.Type == isc_info_sql_stmt_select_for_upd) {
        IResultSet* rs =
            Call([&](ThrowStatusWrapper* st) { return stmt.Stmt->openCursor(st, tra, stmt.InMeta, inBuf, out, 0); });
        try {
            // Without `fetch` the cursor is opened and closed again and no row is read.
            while (fetch && Call([&](ThrowStatusWrapper* st) { return rs->fetchNext(st, buf.data()); }) ==
                                IStatus::RESULT_OK) {
                if (eachRow) {
                    std::vector<TValue> row = ReadRow(d.Attachment, tra, cols, buf.data());
                    (*eachRow)(*result.Columns, row);
                } else {
                    result.Rows.push_back(ReadRow(d.Attachment, tra, cols, buf.data()));
                }
            }
            Call([&](ThrowStatusWrapper* st) { rs->close(st); });
        } catch (...) {
            // A successful close gives up the result set itself; after an error in fetching,
            // decoding or the row's own function it is released here.
            rs->release();
            throw;
        }
    } else {
        Call([&](ThrowStatusWrapper* st) {
            stmt.Stmt->execute(st, tra, stmt.InMeta, inBuf, cols.empty() ? nullptr : out,
                               cols.empty() ? nullptr : buf.data());
        });
        // A statement that is no select but has output, such as a procedure call or a write with
        // RETURNING, answers one row in the same message.
        if (!cols.empty()) result.Rows.push_back(ReadRow(d.Attachment, tra, cols, buf.data()));
        // The rows a statement changed are asked of the server in a message of their own. One
        // that names back what it changed (a write with RETURNING) answers as a procedure does,
        // its caller reads its row instead, and the trip is spared.
        if (stmt.Type != isc_info_sql_stmt_exec_procedure)
            result.Affected =
                static_cast<int64_t>(Call([&](ThrowStatusWrapper* st) { return stmt.Stmt->getAffectedRecords(st); }));
    }
}

}  // namespace

namespace fbstmt {

std::unique_ptr<Prepared> Describe(IStatement* stmt) {
    auto p = std::make_unique<Prepared>();
    // Ownership passes first, so if any later call throws, destroying `p` releases the statement
    // and whatever metadata was already obtained.
    p->Stmt = stmt;
    p->Type = Call([&](ThrowStatusWrapper* st) { return stmt->getType(st); });
    p->OutMeta = Call([&](ThrowStatusWrapper* st) { return stmt->getOutputMetadata(st); });
    auto columns = std::make_shared<TColumns>();
    p->Out = DescribeOutput(p->OutMeta, &columns->Info);
    // Worked out once per prepared statement, so opening the same query again does not repeat the
    // search for unique names.
    columns->Fields = FieldsOf(columns->Info);
    p->Columns = std::move(columns);
    p->OutLength = Call([&](ThrowStatusWrapper* st) { return p->OutMeta->getMessageLength(st); });
    p->InDescribed = Call([&](ThrowStatusWrapper* st) { return stmt->getInputMetadata(st); });
    Call([&](ThrowStatusWrapper* st) {
        const unsigned count = p->InDescribed->getCount(st);
        // Kept without the null flag because ShapeOf and LayInput compare them with plain types.
        for (unsigned i = 0; i < count; ++i) p->InTypes.push_back(p->InDescribed->getType(st, i) & ~1u);
    });
    return p;
}

}  // namespace fbstmt

namespace {

// The kind is known only after preparing, and the prepared statement stays cached for the run that
// follows. SELECT ... FOR UPDATE has a kind of its own and does not count as plain.
bool IsPlainSelect(TSQLConnection::Impl& d, const std::string& sql) {
    return d.Prepare(d.Reading(), sql).Type == isc_info_sql_stmt_select;
}

}  // namespace

TRunResult RunStatement(TSQLConnection& connection, const std::string& sql, const std::vector<TBoundParam>& params,
                        bool fetch, const TEachRow* eachRow) {
    TSQLConnection::Impl& d = connection.Internal();
    if (!d.Attachment) throw EDatabaseError("Connection is closed");
    TRunResult result;
    // An open transaction takes the statement whatever its kind, so reads there also see the
    // program's uncommitted changes. Nothing is retried or ended here on an error.
    if (!d.Transactions.empty()) {
        RunIn(d, d.Transactions.back().second, sql, params, fetch, result, eachRow);
        return result;
    }
    // A plain select runs in the shared reading transaction; one that turns
    // out to write (a selectable procedure that changes data) runs again in a
    // transaction of its own, as every other statement does.
    if (IsPlainSelect(d, sql)) {
        try {
            RunIn(d, d.Reading(), sql, params, fetch, result, eachRow);
            return result;
        } catch (const EFirebirdError& e) {
            // Only a refused write in the read-only transaction leads to a second run; any other
            // error goes to the caller.
            if (e.ErrorCode() != isc_read_only_trans) {
                d.EndReader();  // a fresh one for the next read, whatever this one went through
                throw;
            }
            // Rows gathered before the refusal are dropped so that the second run starts from an
            // empty result.
            result = TRunResult{};
        }
    }
    // Commits on success, so the statement's changes are permanent when this returns. If the run
    // or the commit fails, the transaction is rolled back and the first error is the one raised.
    ITransaction* tra = d.Start(d.Isolation);
    try {
        RunIn(d, tra, sql, params, fetch, result, eachRow);
        Call([&](ThrowStatusWrapper* st) { tra->commit(st); });
    } catch (...) {
        try {
            Call([&](ThrowStatusWrapper* st) { tra->rollback(st); });
        } catch (...) {
            tra->release();
        }
        throw;
    }
    return result;
}

std::vector<std::string> PrimaryKeyOf(TSQLConnection& connection, const std::string& table) {
    TSQLConnection::Impl& d = connection.Internal();
    // The system tables hold unquoted names in upper case, so this form serves both the query and
    // the cache.
    const std::string key = rtl::UpperCase(table);
    auto it = d.Keys.find(key);
    if (it != d.Keys.end()) return it->second;
    const TRunResult r = RunStatement(connection,
                                      "select s.rdb$field_name from rdb$relation_constraints c "
                                      "join rdb$index_segments s on s.rdb$index_name = c.rdb$index_name "
                                      "where c.rdb$relation_name = ? and c.rdb$constraint_type = 'PRIMARY KEY' "
                                      "order by s.rdb$field_position",
                                      {TBoundParam{key, TFieldType::ftString}}, true);
    std::vector<std::string> cols;
    // System names are stored padded with spaces, which would break comparisons with field names.
    for (const auto& row : r.Rows) cols.push_back(rtl::Trim(std::get<std::string>(row[0])));
    // A table without a primary key is stored as an empty list, so it is not asked about again.
    d.Keys.emplace(key, cols);
    return cols;
}

// ---------------------------------------------------------------- parameters in the text

TParsedSQL ParseParams(const std::string& sql) {
    // Turns "A = :ID or B = :ID" into "A = ? or B = ?" with the names ID, ID. A name is listed
    // once per marker, in order of appearance, which is the order the values must be bound in.
    TParsedSQL out;
    out.Text.reserve(sql.size());
    const size_t n = sql.size();
    size_t i = 0;
    auto isName = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$'; };
    while (i < n) {
        const char c = sql[i];
        if (c == '\'' || c == '"') {
            size_t j = i + 1;
            while (j < n) {
                if (sql[j] == c) {
                    // A doubled quote is an escaped one and does not close the literal, as in
                    // 'it''s :x', where nothing is taken for a parameter.
                    if (j + 1 < n && sql[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // A literal that is never closed runs to the end of the text; the server is left to
            // reject it.
            j = std::min(j + 1, n);
            out.Text.append(sql, i, j - i);
            i = j;
        } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
            // The comment is kept in the text but skipped by the search, so a colon inside it
            // makes no parameter. The newline that ends it is copied by the next round.
            const size_t j = std::min(sql.find('\n', i), n);
            out.Text.append(sql, i, j - i);
            i = j;
        } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
            size_t j = sql.find("*/", i + 2);
            j = j == std::string::npos ? n : j + 2;
            out.Text.append(sql, i, j - i);
            i = j;
        } else if (c == ':' && i + 1 < n && (std::isalpha(static_cast<unsigned char>(sql[i + 1])) || sql[i + 1] == '_')) {
            size_t j = i + 1;
            while (j < n && isName(sql[j])) ++j;
            // The name is stored without its colon. A colon followed by a digit or a space does
            // not get here and stays ordinary text.
            out.Names.push_back(sql.substr(i + 1, j - i - 1));
            out.Text += '?';
            i = j;
        } else {
            out.Text += c;
            ++i;
        }
    }
    return out;
}

// ---------------------------------------------------------------- TSQLQuery

TSQLQuery::TSQLQuery(TSQLConnection* connection) : SQLConnection(connection) {}
TSQLQuery::~TSQLQuery() = default;

void TSQLQuery::SyncParams() {
    const std::string text = SQL.Text();
    // Parsing is repeated only when the text differs from the one last parsed, so calling this
    // before each use costs one comparison.
    if (text == FParsedFor) return;
    FParsed = ParseParams(text);
    FParsedFor = text;
    TParams fresh;
    for (const std::string& name : FParsed.Names) fresh.Add(name);
    // Values already given are carried over to the new set by AssignValues, so editing the SQL
    // does not start from blank parameters.
    fresh.AssignValues(FParams);
    FParams = fresh;
}

TParams& TSQLQuery::Params() {
    // Done on access, so that parameters can be set straight after the SQL text has changed,
    // before the query is opened.
    SyncParams();
    return FParams;
}

namespace {
// Yields one entry per marker, so a name used twice is sent twice with the same value. BuildInput
// checks the resulting count against the statement.
std::vector<TBoundParam> Bind(const TParsedSQL& parsed, const TParams& params) {
    std::vector<TBoundParam> out;
    for (const std::string& name : parsed.Names) {
        const TParam& p = params.ParamByName(name);
        out.push_back(TBoundParam{p.Value(), p.DataType});
    }
    return out;
}
}  // namespace

void TSQLQuery::InternalOpen() {
    if (!SQLConnection) throw EDatabaseError("Missing SQLConnection property");
    SyncParams();
    TRunResult r;
    if (FColumnsOnly) {
        // A pointer without an owner: it refers to the columns that ForEachRow is being given,
        // which outlive this call, and releases nothing.
        r.Columns = std::shared_ptr<const TColumns>(std::shared_ptr<const TColumns>{}, FColumnsOnly);  // ForEachRow's
    } else {
        r = RunStatement(*SQLConnection, FParsed.Text, Bind(FParsed, FParams), true);
    }
    CreateFields(r.Columns->Fields);
    const std::vector<TColumnInfo>& info = r.Columns->Info;
    for (size_t i = 0; i < info.size(); ++i) {
        // The origin of each field, empty for a computed column, tells which table and column it
        // came from even when the field itself was renamed.
        Fields(static_cast<int>(i)).OriginTable = info[i].Relation;
        Fields(static_cast<int>(i)).OriginField = info[i].Field;
    }
    for (auto& row : r.Rows) AddRecord(std::move(row));
}

void TSQLQuery::ForEachRow(const std::function<void(TSQLQuery&)>& row) {
    if (!SQLConnection) throw EDatabaseError("Missing SQLConnection property");
    Close();
    SyncParams();
    // Runs however the walk ends, also when the row's function throws, so the query is not left
    // open on its last row or pointing at columns that are gone.
    struct Closes {
        TSQLQuery& q;
        ~Closes() {
            q.FColumnsOnly = nullptr;
            q.Close();
        }
    } closes{*this};
    // At the first row the query opens on the statement's columns alone; then each row in turn
    // is its one record.
    const TEachRow each = [&](const TColumns& columns, std::vector<TValue>& values) {
        // A result without rows never gets here: the query is not opened at all and `row` is not
        // called.
        if (!Active()) {
            FColumnsOnly = &columns;
            Open();
            FColumnsOnly = nullptr;
        }
        ShowOnly(std::move(values));
        row(*this);
    };
    RunStatement(*SQLConnection, FParsed.Text, Bind(FParsed, FParams), true, &each);
}

void TSQLQuery::ExecSQL() {
    if (!SQLConnection) throw EDatabaseError("Missing SQLConnection property");
    SyncParams();
    const TRunResult r = RunStatement(*SQLConnection, FParsed.Text, Bind(FParsed, FParams), false);
    // Stays 0 for a procedure call or a write with RETURNING, for which RunIn does not ask the
    // count.
    FRowsAffected = r.Affected;
}

// ---------------------------------------------------------------- TSQLStoredProc

TSQLStoredProc::TSQLStoredProc(TSQLConnection* connection) : SQLConnection(connection) {}
TSQLStoredProc::~TSQLStoredProc() = default;

void TSQLStoredProc::SetStoredProcName(const std::string& name) {
    // The name is joined into the SQL text and cannot be sent as a parameter, so only a plain
    // identifier is accepted.
    if (!IsValidIdentifier(name)) throw EDatabaseError("Invalid procedure name: " + name);
    FName = rtl::UpperCase(name);
    FParams.Clear();
    FInputs.clear();
    // Makes the next use of Params read the new procedure's parameters from the database.
    FParamsRead = false;
}

TParams& TSQLStoredProc::Params() {
    // Read once per procedure name. Before a name is set the list is returned as it stands, with
    // no trip to the server.
    if (FParamsRead || FName.empty()) return FParams;
    if (!SQLConnection) throw EDatabaseError("Missing SQLConnection property");
    const TRunResult r = RunStatement(*SQLConnection,
                                      "select rdb$parameter_name, rdb$parameter_type from rdb$procedure_parameters "
                                      "where rdb$procedure_name = ? order by rdb$parameter_type, rdb$parameter_number",
                                      {TBoundParam{FName, TFieldType::ftString}}, true);
    // No rows can mean a procedure without parameters or one that does not exist; the second query
    // tells them apart.
    if (r.Rows.empty()) {
        const TRunResult exists = RunStatement(
            *SQLConnection, "select 1 from rdb$procedures where rdb$procedure_name = ?", {TBoundParam{FName, TFieldType::ftString}}, true);
        if (exists.Rows.empty()) throw EDatabaseError("Procedure " + FName + " not found");
    }
    TParams fresh;
    for (const auto& row : r.Rows) {
        const std::string name = rtl::Trim(std::get<std::string>(row[0]));
        TParam& p = fresh.Add(name);
        // Type 0 marks an input. The query sorts by type and then by number, so FInputs ends up in
        // the declared order, which the markers of CallText depend on.
        p.ParamType = std::get<int64_t>(row[1]) == 0 ? TParamType::ptInput : TParamType::ptOutput;
        if (p.ParamType == TParamType::ptInput) FInputs.push_back(name);
    }
    fresh.AssignValues(FParams);
    FParams = fresh;
    FParamsRead = true;
    return FParams;
}

std::string TSQLStoredProc::CallText(const char* verb) {
    if (FName.empty()) throw EDatabaseError("Missing StoredProcName");
    // Called for its effect: FInputs is filled from the database before the markers are counted.
    Params();
    std::string sql = std::string(verb) + " " + FName;
    if (!FInputs.empty()) {
        sql += "(";
        // Two inputs give "execute procedure NAME(?,?)"; with none the parentheses are left out.
        for (size_t i = 0; i < FInputs.size(); ++i) sql += i ? ",?" : "?";
        sql += ")";
    }
    return sql;
}

void TSQLStoredProc::ExecProc() {
    if (!SQLConnection) throw EDatabaseError("Missing SQLConnection property");
    const std::string sql = CallText("execute procedure");
    std::vector<TBoundParam> in;
    for (const std::string& n : FInputs) in.push_back(TBoundParam{FParams.ParamByName(n).Value(), FParams.ParamByName(n).DataType});
    const TRunResult r = RunStatement(*SQLConnection, sql, in, false);
    // Output values are matched to parameters by column name, and a column without a parameter of
    // that name is passed over.
    if (!r.Rows.empty())
        for (size_t i = 0; i < r.Columns->Info.size(); ++i)
            if (TParam* p = FParams.FindParam(r.Columns->Info[i].Name)) p->SetValue(r.Rows[0][i], r.Columns->Info[i].Type);
}

void TSQLStoredProc::InternalOpen() {
    if (!SQLConnection) throw EDatabaseError("Missing SQLConnection property");
    // Reads the procedure as a table, which needs one that returns rows with SUSPEND; ExecProc
    // serves those that answer a single row.
    const std::string sql = CallText("select * from");
    std::vector<TBoundParam> in;
    for (const std::string& n : FInputs) in.push_back(TBoundParam{FParams.ParamByName(n).Value(), FParams.ParamByName(n).DataType});
    TRunResult r = RunStatement(*SQLConnection, sql, in, true);
    CreateFields(r.Columns->Fields);
    for (auto& row : r.Rows) AddRecord(std::move(row));
}

// ---------------------------------------------------------------- scripts

std::vector<std::string> SplitScript(const std::string& text) {
    // Cuts the text at the current terminator, which a script can change: after "SET TERM ^ ;" the
    // semicolons inside a trigger body no longer split it, until "SET TERM ; ^" brings them back.
    std::vector<std::string> out;
    std::string term = ";";
    std::string current;
    const size_t n = text.size();
    size_t i = 0;
    auto flush = [&]() {
        const std::string s = rtl::Trim(current);
        current.clear();
        // Two terminators in a row, or blanks alone between them, make no statement.
        if (s.empty()) return;
        // SET TERM <new> (ended by the old terminator, already cut off)
        const std::string upper = rtl::UpperCase(s);
        if (upper.rfind("SET TERM", 0) == 0) {
            term = rtl::Trim(s.substr(8));
            if (term.empty()) throw EDatabaseError("SET TERM without a terminator");
            return;
        }
        out.push_back(s);
    };
    while (i < n) {
        const char c = text[i];
        if (c == '\'' || c == '"') {
            size_t j = i + 1;
            while (j < n && !(text[j] == c && !(j + 1 < n && text[j + 1] == c))) j += text[j] == c ? 2 : 1;
            j = std::min(j + 1, n);
            // Literals are copied whole, so a terminator or comment sign within quotes does not
            // count.
            current.append(text, i, j - i);
            i = j;
        } else if (c == '-' && i + 1 < n && text[i + 1] == '-') {
            // Unlike in ParseParams, comments are dropped here. The newline stays in the text and
            // keeps the words on either side of a line comment apart.
            const size_t j = std::min(text.find('\n', i), n);
            i = j;
        } else if (c == '/' && i + 1 < n && text[i + 1] == '*') {
            size_t j = text.find("*/", i + 2);
            i = j == std::string::npos ? n : j + 2;
        } else if (text.compare(i, term.size(), term) == 0) {
            flush();
            i += term.size();
        } else {
            current += c;
            ++i;
        }
    }
    // The last statement may come without a terminator.
    flush();
    return out;
}

void ExecuteScript(TSQLConnection& connection, const std::string& text) {
    for (const std::string& stmt : SplitScript(text)) {
        // COMMIT is skipped because ExecuteDirect commits each statement itself when no
        // transaction is open. The skipped SET commands are instructions to a script tool and not
        // SQL for the server.
        const std::string upper = rtl::UpperCase(stmt);
        if (upper == "COMMIT" || upper == "COMMIT WORK" || upper.rfind("SET SQL DIALECT", 0) == 0 ||
            upper.rfind("SET NAMES", 0) == 0 || upper.rfind("SET AUTODDL", 0) == 0)
            continue;
        try {
            connection.ExecuteDirect(stmt);
        } catch (const EFirebirdError& e) {
            // The start of the statement is added to show where the script stopped. The error code
            // is kept, so Recusa still gives the same answer. Statements after the failing one are
            // not run.
            throw EFirebirdError(e.Message() + "\nStatement: " + stmt.substr(0, 200), e.ErrorCode());
        }
    }
}

std::vector<std::string> ScriptFiles(const std::string& folder) {
    std::vector<std::string> files;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.is_regular_file() && rtl::SameText(entry.path().extension().string(), ".sql"))
            files.push_back(entry.path().string());
    // The error_code form of the iterator does not throw on a folder it cannot open, so the
    // failure is reported here instead of passing as an empty folder.
    if (ec) throw EDatabaseError("Cannot read the script folder " + folder + ": " + ec.message());
    // The order is that of the characters in the file name, so "10.sql" comes before "2.sql";
    // numbered scripts need leading zeros to run in sequence.
    std::sort(files.begin(), files.end(), [](const std::string& a, const std::string& b) {
        return std::filesystem::path(a).filename().string() < std::filesystem::path(b).filename().string();
    });
    return files;
}

void ExecuteScriptFolder(TSQLConnection& connection, const std::string& folder) {
    for (const std::string& file : ScriptFiles(folder)) {
        try {
            ExecuteScript(connection, rtl::ReadFileBytes(file));
        } catch (const EFirebirdError& e) {
            // Puts the file name ahead of the message that ExecuteScript already extended. It goes
            // on the first line, so the positions TextoDaRegra counts do not shift.
            throw EFirebirdError(rtl::ExtractFileName(file) + ": " + e.Message(), e.ErrorCode());
        }
    }
}

}  // namespace db

// The Firebird client keeps process-wide caches (big-number, iconv and ICU tables)
// that it never frees; the leak check of the sanitizer build leaves them out.
extern "C" const char* __lsan_default_suppressions() {
    // Each entry matches by library name; leaks whose call stack passes through one of these
    // libraries are left out of the report.
    return "leak:libfbclient.so\nleak:libtommath.so\nleak:libicuuc.so\n";
}
