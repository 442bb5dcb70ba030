#pragma once
// The client's own small wrapper over the SQLite C interface: one connection, a forward-only
// cursor, the database error and an SQL text buffer filled with SQLite's printf ("%Q" quotes).
#include <cstdint>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

constexpr int CPPSQLITE_ERROR = 1000;

class CppSQLite3Exception {
 public:
  // freeText: the text was allocated by SQLite (as sqlite3_exec's error text) and is freed here.
  CppSQLite3Exception(int code, const char* text, bool freeText = true);
  CppSQLite3Exception(const CppSQLite3Exception& other);
  CppSQLite3Exception& operator=(const CppSQLite3Exception& other);
  virtual ~CppSQLite3Exception();

  int errorCode() const { return code_; }
  const char* errorMessage() const { return message_ != nullptr ? message_ : ""; }
  static const char* errorCodeAsString(int code);

 private:
  int code_;
  char* message_ = nullptr;
};

class CppSQLite3Buffer {
 public:
  CppSQLite3Buffer() = default;
  ~CppSQLite3Buffer();
  CppSQLite3Buffer(const CppSQLite3Buffer&) = delete;
  CppSQLite3Buffer& operator=(const CppSQLite3Buffer&) = delete;

  const char* format(const char* fmt, ...);
  void clear();
  operator const char*() const { return text_; }

 private:
  char* text_ = nullptr;
};

class CppSQLite3Query {
 public:
  CppSQLite3Query();
  CppSQLite3Query(sqlite3* db, sqlite3_stmt* stmt, bool eof, bool owns = true);
  CppSQLite3Query(CppSQLite3Query&& other) noexcept;
  CppSQLite3Query& operator=(CppSQLite3Query&& other) noexcept;
  CppSQLite3Query(const CppSQLite3Query&) = delete;
  CppSQLite3Query& operator=(const CppSQLite3Query&) = delete;
  virtual ~CppSQLite3Query();

  bool eof() const { return eof_; }
  void nextRow();
  void finalize();
  int numFields() const { return columns_; }

  int fieldIndex(const char* name) const;
  int fieldDataType(int index) const;
  const char* fieldValue(int index) const;
  const char* fieldValue(const char* name) const;

  int getIntField(int index, int nullValue = 0) const;
  int getIntField(const char* name, int nullValue = 0) const;
  std::int64_t getInt64Field(int index, std::int64_t nullValue = 0) const;
  std::int64_t getInt64Field(const char* name, std::int64_t nullValue = 0) const;
  double getFloatField(int index, double nullValue = 0.0) const;
  double getFloatField(const char* name, double nullValue = 0.0) const;
  const char* getStringField(int index, const char* nullValue = "") const;
  const char* getStringField(const char* name, const char* nullValue = "") const;

 private:
  void checkIndex(int index) const;

  sqlite3* db_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
  bool eof_ = true;
  int columns_ = 0;
  bool owns_ = false;
};

class CppSQLite3DB {
 public:
  CppSQLite3DB();
  virtual ~CppSQLite3DB();
  CppSQLite3DB(const CppSQLite3DB&) = delete;
  CppSQLite3DB& operator=(const CppSQLite3DB&) = delete;

  // path in the client's narrow code page, '\' or '/' separators.
  void open(const char* path);
  void close();
  bool isOpen() const { return db_ != nullptr; }
  void setBusyTimeout(int ms);
  int busyTimeout() const { return busyTimeoutMs_; }
  void checkDB() const;

  int execDML(const char* sql);
  sqlite3_stmt* compile(const char* sql);
  CppSQLite3Query execQuery(const char* sql);
  int beginTransaction();
  int commitTransaction();
  int rollback();

  sqlite3* handle() const { return db_; }
  // Drops the handle without closing it (it was handed to sqlite3_close_v2).
  void forgetHandle() { db_ = nullptr; }

 private:
  sqlite3* db_ = nullptr;
  int busyTimeoutMs_ = 60000;
};
