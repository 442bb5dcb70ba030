/*
 * Turns SQLite's result codes into exceptions and its raw handles into objects that release them.
 * A connection compiles a query and takes the first step itself, so the cursor it hands out
 * already stands on a row or at the end; the reader tests eof, reads fields and then calls
 * nextRow. The cursor keeps its statement alive until finalize or its destructor, and a live
 * statement makes close fail. The transaction calls differ: they return SQLite's code and throw
 * just when the connection is not open.
 */
#include "client/db/cpp_sqlite3.h"

#include <sqlite3.h>

#include <cstdarg>
#include <cstring>

#include "platform/win/file.h"

namespace {
const char* const kInvalidIndex = "Invalid field index requested";
const char* const kInvalidName = "Invalid field name requested";
const char* const kNotOpen = "Database not open";
const char* const kUnableToClose = "Unable to close database";
}  // namespace

// The text is built from name, number and detail: code 5 with "database is locked" gives
// "SQLITE_BUSY[5]: database is locked". A literal or a text from sqlite3_errmsg must come with
// freeText false, because sqlite3_free may only be given memory that SQLite allocated.
CppSQLite3Exception::CppSQLite3Exception(int code, const char* text, bool freeText) : code_(code) {
  message_ = sqlite3_mprintf("%s[%d]: %s", errorCodeAsString(code), code, text != nullptr ? text : "");
  if (freeText && text != nullptr) sqlite3_free(const_cast<char*>(text));
}

// Each object needs its own copy, since each destructor frees one. The "%s" keeps percent signs
// inside the message from being read as a format.
CppSQLite3Exception::CppSQLite3Exception(const CppSQLite3Exception& other) : code_(other.code_) {
  if (other.message_ != nullptr) message_ = sqlite3_mprintf("%s", other.message_);
}

CppSQLite3Exception& CppSQLite3Exception::operator=(const CppSQLite3Exception& other) {
  // Without this test a self-assignment would free the text and then have nothing left to copy.
  if (this != &other) {
    sqlite3_free(message_);
    message_ = nullptr;
    code_ = other.code_;
    if (other.message_ != nullptr) message_ = sqlite3_mprintf("%s", other.message_);
  }
  return *this;
}

CppSQLite3Exception::~CppSQLite3Exception() { sqlite3_free(message_); }

const char* CppSQLite3Exception::errorCodeAsString(int code) {
  // The position in this table is the SQLite result code, so the order must not change.
  static const char* const kNames[] = {
      "SQLITE_OK",       "SQLITE_ERROR",    "SQLITE_INTERNAL", "SQLITE_PERM",   "SQLITE_ABORT",
      "SQLITE_BUSY",     "SQLITE_LOCKED",   "SQLITE_NOMEM",    "SQLITE_READONLY", "SQLITE_INTERRUPT",
      "SQLITE_IOERR",    "SQLITE_CORRUPT",  "SQLITE_NOTFOUND", "SQLITE_FULL",   "SQLITE_CANTOPEN",
      "SQLITE_PROTOCOL", "SQLITE_EMPTY",    "SQLITE_SCHEMA",   "SQLITE_TOOBIG", "SQLITE_CONSTRAINT",
      "SQLITE_MISMATCH", "SQLITE_MISUSE",   "SQLITE_NOLFS",    "SQLITE_AUTH",   "SQLITE_FORMAT",
      "SQLITE_RANGE"};
  // Codes outside the table need their own line; an extended code such as 261 ends as
  // UNKNOWN_ERROR.
  if (code >= 0 && code <= 25) return kNames[code];
  if (code == 100) return "SQLITE_ROW";
  if (code == 101) return "SQLITE_DONE";
  if (code == CPPSQLITE_ERROR) return "CPPSQLITE_ERROR";
  return "UNKNOWN_ERROR";
}

CppSQLite3Buffer::~CppSQLite3Buffer() { clear(); }

const char* CppSQLite3Buffer::format(const char* fmt, ...) {
  // The previous text is freed before formatting, so a pointer from an earlier call ends here and
  // no argument may point to that text.
  clear();
  va_list args;
  va_start(args, fmt);
  text_ = sqlite3_vmprintf(fmt, args);
  va_end(args);
  return text_;
}

void CppSQLite3Buffer::clear() {
  if (text_ != nullptr) {
    sqlite3_free(text_);
    text_ = nullptr;
  }
}

CppSQLite3Query::CppSQLite3Query() = default;

// The column count is read once; a null statement gives 0 columns, which makes checkIndex refuse
// any index.
CppSQLite3Query::CppSQLite3Query(sqlite3* db, sqlite3_stmt* stmt, bool eof, bool owns)
    : db_(db), stmt_(stmt), eof_(eof), columns_(stmt != nullptr ? sqlite3_column_count(stmt) : 0), owns_(owns) {}

CppSQLite3Query::CppSQLite3Query(CppSQLite3Query&& other) noexcept
    : db_(other.db_), stmt_(other.stmt_), eof_(other.eof_), columns_(other.columns_), owns_(other.owns_) {
  // The source gives up the statement, otherwise both destructors would finalize it.
  other.stmt_ = nullptr;
  other.owns_ = false;
}

CppSQLite3Query& CppSQLite3Query::operator=(CppSQLite3Query&& other) noexcept {
  if (this != &other) {
    if (stmt_ != nullptr && owns_) sqlite3_finalize(stmt_);
    db_ = other.db_;
    stmt_ = other.stmt_;
    eof_ = other.eof_;
    columns_ = other.columns_;
    owns_ = other.owns_;
    other.stmt_ = nullptr;
    other.owns_ = false;
  }
  return *this;
}

CppSQLite3Query::~CppSQLite3Query() {
  if (stmt_ != nullptr && owns_) sqlite3_finalize(stmt_);
}

void CppSQLite3Query::nextRow() {
  // A cursor without a statement goes to its end, so a loop on eof stops instead of stepping a
  // null handle.
  if (stmt_ == nullptr) {
    eof_ = true;
    return;
  }
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_DONE) {
    eof_ = true;
  } else if (rc == SQLITE_ROW) {
    // next row is current
  } else {
    // sqlite3_finalize returns the error of the failed step again, so rc still holds the cause.
    // The pointer is cleared before the throw to keep the destructor from finalizing a second
    // time.
    rc = sqlite3_finalize(stmt_);
    stmt_ = nullptr;
    throw CppSQLite3Exception(rc, db_ != nullptr ? sqlite3_errmsg(db_) : "", false);
  }
}

void CppSQLite3Query::finalize() {
  // A second call does nothing. As in nextRow, the pointer is cleared before a possible throw.
  if (stmt_ != nullptr && owns_) {
    int rc = sqlite3_finalize(stmt_);
    stmt_ = nullptr;
    if (rc != SQLITE_OK) throw CppSQLite3Exception(rc, db_ != nullptr ? sqlite3_errmsg(db_) : "", false);
  }
}

void CppSQLite3Query::checkIndex(int index) const {
  // With 3 columns the valid indexes are 0 to 2. The end of the cursor is not tested here, so
  // callers check eof before they read a field.
  if (index < 0 || index > columns_ - 1 || stmt_ == nullptr) {
    throw CppSQLite3Exception(CPPSQLITE_ERROR, kInvalidIndex, false);
  }
}

// The comparison is case-sensitive and the first match wins: "ID" does not find a column that the
// result calls "id", and the call then throws.
int CppSQLite3Query::fieldIndex(const char* name) const {
  if (name != nullptr && stmt_ != nullptr) {
    for (int i = 0; i < columns_; ++i) {
      const char* column = sqlite3_column_name(stmt_, i);
      if (column != nullptr && std::strcmp(name, column) == 0) return i;
    }
  }
  throw CppSQLite3Exception(CPPSQLITE_ERROR, kInvalidName, false);
}

int CppSQLite3Query::fieldDataType(int index) const {
  checkIndex(index);
  return sqlite3_column_type(stmt_, index);
}

// A NULL column gives a null pointer here, unlike getStringField. The text belongs to the
// statement and ends with the next step or finalize, so it must be copied to outlive the row.
const char* CppSQLite3Query::fieldValue(int index) const {
  checkIndex(index);
  return reinterpret_cast<const char*>(sqlite3_column_text(stmt_, index));
}

const char* CppSQLite3Query::fieldValue(const char* name) const { return fieldValue(fieldIndex(name)); }

int CppSQLite3Query::getIntField(int index, int nullValue) const {
  // The type is tested before the value is read, because SQLite converts NULL to 0 and the
  // caller's nullValue would be lost.
  if (fieldDataType(index) == SQLITE_NULL) return nullValue;
  return sqlite3_column_int(stmt_, index);
}
int CppSQLite3Query::getIntField(const char* name, int nullValue) const {
  return getIntField(fieldIndex(name), nullValue);
}
std::int64_t CppSQLite3Query::getInt64Field(int index, std::int64_t nullValue) const {
  if (fieldDataType(index) == SQLITE_NULL) return nullValue;
  return sqlite3_column_int64(stmt_, index);
}
std::int64_t CppSQLite3Query::getInt64Field(const char* name, std::int64_t nullValue) const {
  return getInt64Field(fieldIndex(name), nullValue);
}
double CppSQLite3Query::getFloatField(int index, double nullValue) const {
  if (fieldDataType(index) == SQLITE_NULL) return nullValue;
  return sqlite3_column_double(stmt_, index);
}
double CppSQLite3Query::getFloatField(const char* name, double nullValue) const {
  return getFloatField(fieldIndex(name), nullValue);
}
const char* CppSQLite3Query::getStringField(int index, const char* nullValue) const {
  if (fieldDataType(index) == SQLITE_NULL) return nullValue;
  return reinterpret_cast<const char*>(sqlite3_column_text(stmt_, index));
}
const char* CppSQLite3Query::getStringField(const char* name, const char* nullValue) const {
  return getStringField(fieldIndex(name), nullValue);
}

CppSQLite3DB::CppSQLite3DB() = default;

CppSQLite3DB::~CppSQLite3DB() {
  // close throws while a statement is still live, and an exception that leaves a destructor ends
  // the program.
  try {
    close();
  } catch (...) {
    // A refused close at destruction is swallowed; the handle is released when the last
    // statement is finalized.
    if (db_ != nullptr) sqlite3_close_v2(db_);
  }
}

void CppSQLite3DB::open(const char* path) {
  // Several threads share the one connection: the library must serialise every call.
  if (sqlite3_threadsafe() == 0) throw CppSQLite3Exception(CPPSQLITE_ERROR, "SQLite is not thread-safe", false);
  // The client's narrow code page is UTF-8, so the path goes to SQLite as it is, after the
  // separators and letter case are resolved against the disk.
  std::string real = win::ResolvePath(path != nullptr ? path : "");
  // The handle stays in a local until the open has succeeded, so isOpen remains false after a
  // failure.
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(real.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                           nullptr);
  if (rc != SQLITE_OK) {
    // A failed open leaves nothing held: the next operation opens again.
    std::string message = db != nullptr ? sqlite3_errmsg(db) : "out of memory";
    // SQLite can return a handle even when the open fails. Its error text goes with it, hence the
    // copy taken before this close.
    if (db != nullptr) sqlite3_close_v2(db);
    throw CppSQLite3Exception(rc, message.c_str(), false);
  }
  db_ = db;
  // The time-out belongs to the SQLite handle, so the remembered value is set again on each new
  // one.
  setBusyTimeout(busyTimeoutMs_);
}

void CppSQLite3DB::close() {
  if (db_ == nullptr) return;
  // sqlite3_close refuses while statements are unfinalized. The handle is then kept, so the close
  // can be repeated later.
  if (sqlite3_close(db_) == SQLITE_OK) {
    db_ = nullptr;
  } else {
    throw CppSQLite3Exception(CPPSQLITE_ERROR, kUnableToClose, false);
  }
}

void CppSQLite3DB::setBusyTimeout(int ms) {
  busyTimeoutMs_ = ms;
  if (db_ != nullptr) sqlite3_busy_timeout(db_, ms);
}

void CppSQLite3DB::checkDB() const {
  if (db_ == nullptr) throw CppSQLite3Exception(CPPSQLITE_ERROR, kNotOpen, false);
}

int CppSQLite3DB::execDML(const char* sql) {
  checkDB();
  char* error = nullptr;
  // sqlite3_exec runs each statement in the text. The count returned below is that of the last
  // insert, update or delete, so a "create table" after a delete of 3 rows still reports 3.
  int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &error);
  if (rc == SQLITE_OK) {
    if (error != nullptr) sqlite3_free(error);
    return sqlite3_changes(db_);
  }
  // The error text was allocated by sqlite3_exec; the exception frees it.
  throw CppSQLite3Exception(rc, error, true);
}

sqlite3_stmt* CppSQLite3DB::compile(const char* sql) {
  checkDB();
  sqlite3_stmt* stmt = nullptr;
  // Just the first statement of the text is compiled. An empty text or a lone comment succeeds
  // with a null statement, which callers must expect; a real one is theirs to finalize.
  int rc = sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr);
  if (rc != SQLITE_OK) throw CppSQLite3Exception(rc, sqlite3_errmsg(db_), false);
  return stmt;
}

CppSQLite3Query CppSQLite3DB::execQuery(const char* sql) {
  checkDB();
  sqlite3_stmt* stmt = compile(sql);
  if (stmt == nullptr) return CppSQLite3Query(db_, nullptr, true, true);  // empty statement text
  // This step already runs an insert or update completely, and for a select it fetches row one.
  int rc = sqlite3_step(stmt);
  if (rc == SQLITE_DONE) return CppSQLite3Query(db_, stmt, true, true);
  if (rc == SQLITE_ROW) return CppSQLite3Query(db_, stmt, false, true);
  // Finalizing returns the step's error and frees the statement, which would otherwise block
  // close.
  rc = sqlite3_finalize(stmt);
  throw CppSQLite3Exception(rc, sqlite3_errmsg(db_), false);
}

// A plain "begin" is deferred: SQLite takes no lock until the first statement reads or writes.
int CppSQLite3DB::beginTransaction() {
  checkDB();
  return sqlite3_exec(db_, "begin;", nullptr, nullptr, nullptr);
}

// When the answer is SQLITE_BUSY the transaction stays open, so the caller has to commit again or
// roll back.
int CppSQLite3DB::commitTransaction() {
  checkDB();
  return sqlite3_exec(db_, "commit;", nullptr, nullptr, nullptr);
}

int CppSQLite3DB::rollback() {
  checkDB();
  return sqlite3_exec(db_, "rollback;", nullptr, nullptr, nullptr);
}
