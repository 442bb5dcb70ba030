#include "client/db/base_opr.h"

#include <sqlite3.h>

#include <chrono>
#include <thread>

#include "client/core/log.h"
#include "client/core/string_util.h"
#include "client/core/vek_global.h"
#include "platform/base/mutex.h"
#include "client/db/vek_global_db.h"

namespace {

constexpr int kMaxAttempts = 5;

vek::Mutex g_openLock;  // one opening of the database at a time
std::string g_appDirForTest;

// The transaction gate: which thread owns the open transaction and how deep it is nested.
struct TxnGate {
  vek::Mutex m;
  vek::CondVar cv;
  std::thread::id owner;
  int depth = 0;
  int running = 0;  // statements of other threads in progress
};
TxnGate g_gate;

// Holds a statement of a thread that does not own the transaction out of it: waits until no
// transaction is open, then counts itself as running so that no transaction begins under it.
class StatementGuard {
 public:
  explicit StatementGuard(int timeoutMs) {
    vek::MutexLock lock(g_gate.m);
    if (g_gate.depth > 0 && g_gate.owner == std::this_thread::get_id()) {
      inside_ = true;
      return;
    }
    ok_ = g_gate.cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), []() REQUIRES(g_gate.m) { return g_gate.depth == 0; });
    if (ok_) ++g_gate.running;
  }
  ~StatementGuard() {
    if (inside_ || !ok_) return;
    vek::MutexLock lock(g_gate.m);
    --g_gate.running;
    g_gate.cv.notify_all();
  }
  bool ok() const { return inside_ || ok_; }

 private:
  bool inside_ = false;
  bool ok_ = false;
};

void EnsureOpen(CppSQLite3DB* db, const char* openLine) EXCLUDES(g_openLock) {
  vek::MutexLock lock(g_openLock);
  if (db->isOpen()) return;
  if (openLine != nullptr) VEK_LOG(LOG_DEBUG, "%s", openLine);
  db->open(CBaseOpr::GetDBPath().c_str());
}

void LogRetry(int* attempt) {
  ++*attempt;
  VEK_LOG(LOG_ERROR, "Retry in DB, retry=%d", *attempt);
}

std::string SafeSql(const char* sql) { return RedactSql(sql != nullptr ? sql : ""); }

const CppSQLite3Exception BusyError() {
  return CppSQLite3Exception(5, "database is locked by a transaction of another thread", false);
}

// The run's database; null, logged, when there is none.
CppSQLite3DB* Database() {
  CppSQLite3DB* db = VekGlobal::GetSqlite();
  if (db == nullptr) VEK_LOG(LOG_ERROR, "Database is NULL");
  return db;
}

// Ready for a statement under the guard: the busy error when the guard timed out waiting for
// another thread's transaction, else the database opened when it is closed.
void ReadyUnder(const StatementGuard& guard, CppSQLite3DB* db, const char* openLine) {
  if (!guard.ok()) throw BusyError();
  EnsureOpen(db, openLine);
}

}  // namespace

void CBaseOpr::SetAppDirectoryForTest(const std::string& folder) { g_appDirForTest = folder; }

std::string CBaseOpr::GetDBPath() {
  std::string dir = g_appDirForTest.empty() ? CPathUtil::GetAppDirectory().str() : g_appDirForTest;
  return dir + "\\localdata\\VEK.db";
}

int CBaseOpr::getFirstFieldAsInt(const char* sql) {
  CppSQLite3DB* db = Database();
  if (db == nullptr) return 0;
  int attempt = 1;
  while (true) {
    if (attempt > kMaxAttempts) return 0;
    try {
      StatementGuard guard(db->busyTimeout());
      ReadyUnder(guard, db, nullptr);
      CppSQLite3Query q = db->execQuery(sql);
      int value = 0;
      if (!q.eof()) value = q.getIntField(0, 0);
      q.finalize();
      return value;
    } catch (const CppSQLite3Exception& e) {
      VEK_LOG(LOG_ERROR, "ERR in DB getFirstFieldAsInt, %s, sql=%s", e.errorMessage(), SafeSql(sql).c_str());
      LogRetry(&attempt);
    }
  }
}

std::string CBaseOpr::getFirstFieldAsString(const char* sql) {
  CppSQLite3DB* db = Database();
  if (db == nullptr) return std::string();
  int attempt = 1;
  while (true) {
    if (attempt > kMaxAttempts) return std::string();
    try {
      StatementGuard guard(db->busyTimeout());
      ReadyUnder(guard, db, nullptr);
      CppSQLite3Query q = db->execQuery(sql);
      std::string value;
      if (!q.eof()) {
        const char* text = q.fieldValue(0);
        if (text != nullptr) value = text;
      }
      q.finalize();
      return value;
    } catch (const CppSQLite3Exception& e) {
      VEK_LOG(LOG_ERROR, "ERR in DB getFirstFieldAsString, %s, sql=%s", e.errorMessage(), SafeSql(sql).c_str());
      LogRetry(&attempt);
    }
  }
}

int CBaseOpr::execSql(const char* sql) {
  CppSQLite3DB* db = Database();
  if (db == nullptr) return 0;
  int attempt = 1;
  try {
    StatementGuard guard(db->busyTimeout());
    ReadyUnder(guard, db, "******Open database in DB execSql******");
    return db->execDML(sql);
  } catch (const CppSQLite3Exception& e) {
    VEK_LOG(LOG_ERROR, "ERR in DB execSql, %s, sql=%s", e.errorMessage(), SafeSql(sql).c_str());
    LogRetry(&attempt);
    return kFailed;
  }
}

int CBaseOpr::execSqlWithTexts(const char* sql, const std::vector<std::string>& texts) {
  CppSQLite3DB* db = Database();
  if (db == nullptr) return 0;
  try {
    StatementGuard guard(db->busyTimeout());
    ReadyUnder(guard, db, "******Open database in DB execSql******");
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db->handle(), sql, -1, &stmt, nullptr) != SQLITE_OK) {
      throw CppSQLite3Exception(sqlite3_errcode(db->handle()), sqlite3_errmsg(db->handle()), false);
    }
    int rc = SQLITE_OK;
    for (std::size_t i = 0; i < texts.size() && rc == SQLITE_OK; ++i) {
      rc = sqlite3_bind_text(stmt, static_cast<int>(i + 1), texts[i].c_str(), static_cast<int>(texts[i].size()),
                             SQLITE_TRANSIENT);
    }
    if (rc == SQLITE_OK) rc = sqlite3_step(stmt);
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
      throw CppSQLite3Exception(sqlite3_errcode(db->handle()), sqlite3_errmsg(db->handle()), false);
    }
    return sqlite3_changes(db->handle());
  } catch (const CppSQLite3Exception& e) {
    VEK_LOG(LOG_ERROR, "ERR in DB execSql, %s, sql=%s", e.errorMessage(), SafeSql(sql).c_str());
    return kFailed;
  }
}

CppSQLite3Query CBaseOpr::execQuery(const char* sql) {
  CppSQLite3DB* db = Database();
  if (db == nullptr) return CppSQLite3Query();
  int attempt = 1;
  while (true) {
    if (attempt > kMaxAttempts) return CppSQLite3Query();
    try {
      StatementGuard guard(db->busyTimeout());
      ReadyUnder(guard, db, "******Open database in DB execQuery******");
      return db->execQuery(sql);
    } catch (const CppSQLite3Exception& e) {
      VEK_LOG(LOG_ERROR, "ERR in DB execQuery, %s, sql=%s", e.errorMessage(), SafeSql(sql).c_str());
      LogRetry(&attempt);
    }
  }
}

void CBaseOpr::beginTrans() {
  CppSQLite3DB* db = Database();
  if (db == nullptr) return;
  int attempt = 1;
  while (true) {
    if (attempt > kMaxAttempts) return;
    try {
      {
        vek::MutexLock lock(g_gate.m);
        if (g_gate.depth > 0 && g_gate.owner == std::this_thread::get_id()) {
          ++g_gate.depth;  // nested begin on the owning thread
          return;
        }
        bool free = g_gate.cv.wait_for(lock, std::chrono::milliseconds(db->busyTimeout()),
                                       []() REQUIRES(g_gate.m) { return g_gate.depth == 0 && g_gate.running == 0; });
        if (!free) throw BusyError();
        g_gate.owner = std::this_thread::get_id();
        g_gate.depth = 1;
      }
      try {
        EnsureOpen(db, "******Open database in DB beginTrans******");
        db->beginTransaction();
      } catch (...) {
        vek::MutexLock lock(g_gate.m);
        g_gate.depth = 0;
        g_gate.owner = std::thread::id();
        g_gate.cv.notify_all();
        throw;
      }
      return;
    } catch (const CppSQLite3Exception& e) {
      VEK_LOG(LOG_ERROR, "ERR in DB beginTrans, %s", e.errorMessage());
      LogRetry(&attempt);
    }
  }
}

namespace {
// Ends the owning thread's transaction level; true when the outermost level ended.
bool LeaveTransaction() {
  vek::MutexLock lock(g_gate.m);
  if (g_gate.depth == 0 || g_gate.owner != std::this_thread::get_id()) return false;
  if (--g_gate.depth > 0) return false;
  g_gate.owner = std::thread::id();
  g_gate.cv.notify_all();
  return true;
}
}  // namespace

bool CBaseOpr::commitTrans() {
  CppSQLite3DB* db = Database();
  if (db == nullptr) return false;
  {
    vek::MutexLock lock(g_gate.m);
    if (g_gate.depth == 0 || g_gate.owner != std::this_thread::get_id()) return false;  // none of this thread's
    if (g_gate.depth > 1) {
      --g_gate.depth;  // an inner level: the outermost commit ends the transaction
      return true;
    }
  }
  // One attempt: a commit that waited out the busy time-out is not tried again, its changes are
  // undone rather than left open for other threads' statements to fall into.
  bool committed = false;
  try {
    if (!db->isOpen() || sqlite3_get_autocommit(db->handle()) != 0) {
      // SQLite ended the transaction itself (it rolls back on some I/O errors and a full disk):
      // nothing of it is in the database.
      VEK_LOG(LOG_ERROR, "ERR in DB commitTrans, %s", "no transaction is open: its changes were rolled back");
    } else if (db->commitTransaction() == SQLITE_OK) {
      committed = true;
    } else {
      VEK_LOG(LOG_ERROR, "ERR in DB commitTrans, %s", sqlite3_errmsg(db->handle()));
      if (sqlite3_get_autocommit(db->handle()) == 0) db->rollback();
    }
  } catch (const CppSQLite3Exception& e) {
    VEK_LOG(LOG_ERROR, "ERR in DB commitTrans, %s", e.errorMessage());
  }
  LeaveTransaction();
  return committed;
}

void CBaseOpr::rollbackTrans() {
  CppSQLite3DB* db = Database();
  if (db == nullptr) return;
  {
    vek::MutexLock lock(g_gate.m);
    if (g_gate.depth > 0 && g_gate.owner != std::this_thread::get_id()) return;  // not this thread's
  }
  int attempt = 1;
  while (attempt <= kMaxAttempts) {
    try {
      EnsureOpen(db, "******Open database in DB rollbackTrans******");
      db->rollback();
      break;
    } catch (const CppSQLite3Exception& e) {
      VEK_LOG(LOG_ERROR, "ERR in DB rollbackTrans, %s", e.errorMessage());
      LogRetry(&attempt);
    }
  }
  // A rollback undoes every level of this thread's transaction.
  vek::MutexLock lock(g_gate.m);
  if (g_gate.depth > 0 && g_gate.owner == std::this_thread::get_id()) {
    g_gate.depth = 0;
    g_gate.owner = std::thread::id();
    g_gate.cv.notify_all();
  }
}
