/*
 * Builds a SQLite database from schema text under a temporary name and renames it over the target
 * once the checks have passed. BuildFromFile reads the text and hands it to BuildFromText, which
 * runs CheckText, then Build, then the rename. Inside Build the schema and the version rows share
 * one transaction. Each step reports failure by returning false with a message, and the caller's
 * error string is set on failure only.
 */
#include "tools/dbbuild/dbbuild.h"

#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <utility>

namespace dbbuild {
namespace {

// Lets a caller store the message and return false in one expression; a null error just drops the
// message.
bool Fail(std::string* error, const std::string& message) {
  if (error != nullptr) *error = message;
  return false;
}

// Runs one statement text; on failure fills the message with SQLite's.
bool Exec(sqlite3* db, const char* sql, std::string* message) {
  char* text = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &text) == SQLITE_OK) return true;
  *message = text != nullptr ? text : sqlite3_errmsg(db);
  // SQLite allocated this text, so it is freed only after the copy into the string; freeing null
  // does nothing.
  sqlite3_free(text);
  return false;
}

// The schema must create at least one table and must not be cut off mid-statement.
bool CheckText(const std::string& sql, std::string* message) {
  if (sql.find_first_not_of(" \t\r\n") == std::string::npos) {
    *message = "the schema is empty";
    return false;
  }
  // Looks at tokens, not grammar: the text has to end with a semicolon, while "create tabel C(y);"
  // passes here and fails later in Exec.
  if (!sqlite3_complete(sql.c_str())) {
    *message = "the schema ends inside a statement";
    return false;
  }
  return true;
}

// The version rows, bound (the name is the build's text).
bool WriteVersion(sqlite3* db, const VersionRows& version, std::string* message) {
  if (version.name.empty()) return true;
  const std::string id = std::to_string(version.updateId);
  const std::pair<const char*, const std::string*> rows[] = {{"C_Version", &version.name}, {"Update_Version", &id}};
  for (const auto& [entry, value] : rows) {
    sqlite3_stmt* stmt = nullptr;
    // Needs a Config table with these four columns in the schema; without it a named version fails
    // the whole build.
    bool ok = sqlite3_prepare_v2(db, "insert into Config (Section, Entry, Value, UpdateTime) values ('System', ?, ?, '')",
                                 -1, &stmt, nullptr) == SQLITE_OK;
    if (ok) {
      sqlite3_bind_text(stmt, 1, entry, -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(stmt, 2, value->c_str(), -1, SQLITE_TRANSIENT);
      ok = sqlite3_step(stmt) == SQLITE_DONE;
    }
    // The error text describes the connection's latest failed call, so it is read before the
    // statement is finalized.
    if (!ok) *message = std::string("cannot write the version rows: ") + sqlite3_errmsg(db);
    sqlite3_finalize(stmt);
    if (!ok) return false;
  }
  return true;
}

bool Build(const std::string& sql, const std::string& tmpPath, const VersionRows& version, std::string* message) {
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(tmpPath.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) {
    *message = std::string("cannot create the database: ") + (db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    sqlite3_close(db);
    return false;
  }
  bool ok = Exec(db, "BEGIN", message);
  if (ok && (!Exec(db, sql.c_str(), message) || !WriteVersion(db, version, message))) {
    // The rollback's own error goes to a throwaway string, so the message keeps the first cause.
    std::string ignored;
    Exec(db, "ROLLBACK", &ignored);
    ok = false;
  }
  if (ok) ok = Exec(db, "COMMIT", message);
  if (ok) {
    sqlite3_stmt* stmt = nullptr;
    ok = sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr) == SQLITE_OK &&
         sqlite3_step(stmt) == SQLITE_ROW;
    std::string answer = ok ? reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)) : sqlite3_errmsg(db);
    sqlite3_finalize(stmt);
    if (!ok || answer != "ok") {
      *message = "integrity check failed: " + answer;
      ok = false;
    }
  }
  if (ok) {
    sqlite3_stmt* stmt = nullptr;
    // Stays 0 when the query itself fails, so that case is rejected along with a schema such as
    // "select 1;".
    int tables = 0;
    if (sqlite3_prepare_v2(db, "select count(*) from sqlite_master where type='table'", -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW) {
      tables = sqlite3_column_int(stmt, 0);
    }
    sqlite3_finalize(stmt);
    if (tables == 0) {
      *message = "the schema creates no table";
      ok = false;
    }
  }
  if (sqlite3_close(db) != SQLITE_OK && ok) {
    *message = "cannot close the database";
    ok = false;
  }
  return ok;
}

}  // namespace

int UpdateIdOf(const std::string& versionName) {
  int major = 0, minor = 0, patch = 0;
  char end = 0;
  if (std::sscanf(versionName.c_str(), "%d.%d.%d%c", &major, &minor, &patch, &end) != 3) return -1;
  // The limit of 99 keeps ids distinct: 6.100.0 would give 70000, the id of 7.0.0. With major at
  // most 20000 the result stays within a 32-bit int.
  if (major < 0 || minor < 0 || minor > 99 || patch < 0 || patch > 99 || major > 20000) return -1;
  return major * 10000 + minor * 100 + patch;
}

bool BuildFromText(const std::string& schemaSql, const std::string& dbPath, std::string* error,
                   const VersionRows& version) {
  std::string message;
  if (!CheckText(schemaSql, &message)) return Fail(error, message);
  // Sits in the target's own folder, because rename replaces a file in one step only within a
  // filesystem.
  std::string tmpPath = dbPath + ".building-" + std::to_string(getpid());
  // A leftover file of this name would bring its old tables into the new build.
  std::remove(tmpPath.c_str());
  bool ok = Build(schemaSql, tmpPath, version, &message);
  if (ok && std::rename(tmpPath.c_str(), dbPath.c_str()) != 0) {
    message = "cannot move the new database to " + dbPath;
    ok = false;
  }
  if (!ok) {
    std::remove(tmpPath.c_str());
    std::remove((tmpPath + "-journal").c_str());
    return Fail(error, message);
  }
  return true;
}

bool BuildFromFile(const std::string& schemaPath, const std::string& dbPath, std::string* error,
                   const VersionRows& version) {
  std::ifstream in(schemaPath, std::ios::binary);
  if (!in) return Fail(error, "cannot read the schema " + schemaPath);
  std::stringstream text;
  // An empty file leaves the text empty, which CheckText then reports.
  text << in.rdbuf();
  std::string message;
  if (!BuildFromText(text.str(), dbPath, &message, version)) return Fail(error, schemaPath + ": " + message);
  return true;
}

}  // namespace dbbuild
