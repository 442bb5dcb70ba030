// The database side of the process-wide values: the one connection object.
#include "client/db/vek_global_db.h"

#include <sqlite3.h>

#include <atomic>

#include "client/core/log.h"
#include "client/core/vek_global.h"
#include "client/db/cpp_sqlite3.h"
#include "platform/base/mutex.h"

namespace {
vek::Mutex g_sqliteLock;  // the making and the freeing of the connection
std::atomic<CppSQLite3DB*> g_Sqlite{nullptr};
}  // namespace

CppSQLite3DB* VekGlobal::GetSqlite() EXCLUDES(g_sqliteLock) {
  CppSQLite3DB* db = g_Sqlite.load();
  if (db != nullptr) return db;
  vek::MutexLock lock(g_sqliteLock);
  db = g_Sqlite.load();
  if (db == nullptr) {
    db = new CppSQLite3DB();
    g_Sqlite.store(db);
  }
  return db;
}

void VekGlobal::InitCore() EXCLUDES(g_sqliteLock) {
  bool created = false;
  {
    vek::MutexLock lock(g_sqliteLock);
    if (g_Sqlite.load() == nullptr) {
      g_Sqlite.store(new CppSQLite3DB());
      created = true;
    }
  }
  if (created) VEK_LOG(LOG_INFO, "Init CppSQLite3DB completed");
  GetNativeLogger();
}

void VekGlobal::ReleaseDatabase() EXCLUDES(g_sqliteLock) {
  vek::MutexLock lock(g_sqliteLock);
  CppSQLite3DB* db = g_Sqlite.load();
  if (db == nullptr) return;
  try {
    db->close();
  } catch (const CppSQLite3Exception& e) {
    // A statement of another thread is still open: release the handle once it ends and go on
    // with the shutdown.
    VEK_LOG(LOG_ERROR, "%s", e.errorMessage());
    if (db->handle() != nullptr) sqlite3_close_v2(db->handle());
  }
  // The destructor must not close a handle given to sqlite3_close_v2 again.
  db->forgetHandle();
  delete db;
  g_Sqlite.store(nullptr);
  VEK_LOG(LOG_DEBUG, "g_Sqlite delete completely");
}

void VekGlobal::ResetDatabaseForTest() { ReleaseDatabase(); }
