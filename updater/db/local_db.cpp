#include "updater/db/local_db.h"

#include <sqlite3.h>

#include <cstdio>
#include <filesystem>

#include "client/db/cpp_sqlite3.h"
#include "platform/win/file.h"
#include "updater/infra/logging.h"
#include "updater/infra/text.h"
#include "updater/infra/work_dirs.h"

namespace fs = std::filesystem;

namespace vekupdate {

namespace {

bool FileExists(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(win::ResolvePath(path), ec);
}

// A prepared statement of the wrapper's connection with bound texts, finalised on every path.
class Bound {
 public:
  Bound(CppSQLite3DB& db, const char* sql, std::initializer_list<const std::string*> values)
      : db_(db), stmt_(db.compile(sql)) {
    int i = 1;
    for (const std::string* v : values) sqlite3_bind_text(stmt_, i++, v->c_str(), -1, SQLITE_TRANSIENT);
  }
  ~Bound() { sqlite3_finalize(stmt_); }
  Bound(const Bound&) = delete;
  Bound& operator=(const Bound&) = delete;
  // SQLITE_ROW or SQLITE_DONE; an error throws as the wrapper does.
  int Step() {
    int rc = sqlite3_step(stmt_);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) throw CppSQLite3Exception(rc, sqlite3_errmsg(db_.handle()), false);
    return rc;
  }
  std::string Text(int column) {
    const unsigned char* text = sqlite3_column_text(stmt_, column);
    return text != nullptr ? reinterpret_cast<const char*>(text) : "";
  }

 private:
  CppSQLite3DB& db_;
  sqlite3_stmt* stmt_;
};

}  // namespace

std::string InstalledDbPath() { return JoinPath(AppDir(), "localdata/VEK.db"); }
std::string StagedDbPath() { return JoinPath(StagingDir(), "localdata/VEK.db"); }

int ReadUpdateVersion() {
  const std::string path = InstalledDbPath();
  if (!FileExists(path)) return 0;
  try {
    CppSQLite3DB db;
    db.open(path.c_str());
    int id = 0;
    for (CppSQLite3Query q = db.execQuery("SELECT [Value] FROM [Config] WHERE [Entry]='Update_Version'"); !q.eof();
         q.nextRow())
      id = q.getIntField("Value", 0);
    return id;
  } catch (const CppSQLite3Exception& e) {
    ULOG_WARNING << "[读取版本号出错]" << e.errorMessage();
    return 0;
  }
}

bool ReadConfigEntry(const std::string& section, const std::string& entry, std::string* value) {
  const std::string path = InstalledDbPath();
  if (!FileExists(path)) return false;
  try {
    CppSQLite3DB db;
    db.open(path.c_str());
    Bound q(db, "select Value from Config where Section=? and Entry=?", {&section, &entry});
    std::string found;
    while (q.Step() == SQLITE_ROW) found = q.Text(0);
    if (value != nullptr) *value = found;
    return true;
  } catch (const CppSQLite3Exception& e) {
    ULOG_WARNING << "[读取配置出错]" << e.errorMessage();
    return false;
  }
}

bool WriteConfigEntry(const std::string& section, const std::string& entry, const std::string& value) {
  const std::string path = InstalledDbPath();
  if (!FileExists(path)) return false;
  try {
    CppSQLite3DB db;
    db.open(path.c_str());
    db.execDML("BEGIN TRANSACTION");
    Bound(db, "delete from Config where Section=? and Entry=?", {&section, &entry}).Step();
    Bound(db, "insert into Config (Section, Entry, Value, UpdateTime) values (?, ?, ?, '')", {&section, &entry, &value})
        .Step();
    db.execDML("COMMIT TRANSACTION");
    return true;
  } catch (const CppSQLite3Exception& e) {
    ULOG_WARNING << "[写入配置出错]" << e.errorMessage();
    return false;  // closing the connection rolls the open transaction back
  }
}

bool IsSkipSet() {
  std::string value;
  return ReadConfigEntry("UpdatePop", "Skip", &value) && value == "1";
}

bool StageLocalDb(std::string* error) {
  const std::string source = InstalledDbPath();
  const std::string target = StagedDbPath();
  CreateDirectoryTree(fs::path(target).parent_path().string());
  std::error_code ec;
  fs::remove(target, ec);
  fs::remove(target + "-journal", ec);
  if (!FileExists(source)) {
    ULOG_ERROR << "[数据库文件不存在] " << source;
    if (error != nullptr) *error = "数据库文件不存在";
    return false;
  }
  try {
    CppSQLite3DB from;
    from.open(source.c_str());
    CppSQLite3DB to;
    to.open(target.c_str());
    sqlite3_backup* backup = sqlite3_backup_init(to.handle(), "main", from.handle(), "main");
    if (backup == nullptr) throw CppSQLite3Exception(sqlite3_errcode(to.handle()), sqlite3_errmsg(to.handle()), false);
    int rc = SQLITE_OK;
    // A lock of the running client is waited for (the busy time-out of the source connection);
    // a copy that still cannot proceed fails.
    do {
      rc = sqlite3_backup_step(backup, -1);
    } while (rc == SQLITE_OK);
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE) throw CppSQLite3Exception(rc, sqlite3_errstr(rc), false);
    return true;
  } catch (const CppSQLite3Exception& e) {
    ULOG_ERROR << "[复制数据库出错]" << e.errorMessage();
    fs::remove(target, ec);
    return false;
  }
}

bool WriteStagedVersions(int latestUpdateId, const std::string& latestVersionName) {
  const std::string path = StagedDbPath();
  try {
    if (!FileExists(path)) throw CppSQLite3Exception(SQLITE_CANTOPEN, "staged database missing", false);
    CppSQLite3DB db;
    db.open(path.c_str());
    db.execDML("BEGIN TRANSACTION");
    const std::string id = std::to_string(latestUpdateId);
    Bound(db, "update Config set Value=? where Entry='Update_Version'", {&id}).Step();
    Bound(db, "update Config set Value=? where Entry='C_Version'", {&latestVersionName}).Step();
    db.execDML("COMMIT TRANSACTION");
    return true;
  } catch (const CppSQLite3Exception& e) {
    ULOG_ERROR << "[更新版本号出错]" << e.errorMessage();
    return false;
  }
}

bool ReadSqlStatements(const std::string& scriptPath, std::vector<std::string>* statements) {
  std::FILE* f = std::fopen(win::ResolvePath(scriptPath).c_str(), "rb");
  if (f == nullptr) return false;
  std::string current;
  auto flush = [&](bool always) {
    if (always || sqlite3_complete(current.c_str())) {
      if (current.find_first_not_of(" \t\r\n") != std::string::npos) statements->push_back(AnsiToUtf8(current));
      current.clear();
    }
  };
  for (int c = std::fgetc(f); c != EOF && c != 0xFF; c = std::fgetc(f)) {
    if (c == 0) {
      flush(true);
      continue;
    }
    current.push_back(static_cast<char>(c));
    if (c == ';') flush(false);
  }
  std::fclose(f);
  if (current.find_first_not_of(" \t\r\n") != std::string::npos)
    ULOG_WARNING << "[SQL脚本结尾缺少分号，未执行] " << current;
  return true;
}

int ExecSqlScript(const std::string& dbPath, const std::string& scriptPath) {
  std::vector<std::string> statements;
  if (!ReadSqlStatements(scriptPath, &statements)) {
    ULOG_ERROR << "Error Msg:" << "读取sql数据失败";
    return 16;
  }
  try {
    CppSQLite3DB db;
    db.open(dbPath.c_str());
    for (const std::string& sql : statements) db.execDML(sql.c_str());
    // A transaction the script began and never ended (its "COMMIT" cut off, say) would be rolled
    // back by the close: that is a failed upgrade, not a done one.
    if (sqlite3_get_autocommit(db.handle()) == 0) {
      ULOG_ERROR << "Error Msg:" << "the script leaves its transaction open: nothing of it is committed";
      return SQLITE_ERROR;
    }
    return 0;
  } catch (const CppSQLite3Exception& e) {
    ULOG_ERROR << "Error Msg:" << e.errorMessage();
    return e.errorCode();
  }
}

}  // namespace vekupdate
