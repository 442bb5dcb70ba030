#pragma once
// VekGlobal's database connection and the core's start-up steps that make it (vek_global_db.cpp).
#include "client/core/vek_global.h"

namespace VekGlobal {

// The one database connection: created (not opened) on first use with a busy time-out of
// 60000 ms. Creation happens once even when two threads call this together.
CppSQLite3DB* GetSqlite();

// Start-up steps of the core: the native logger and the connection object (not opened),
// each logged at INFO.
void InitCore();
// Release step of the database: closes and deletes the connection. A close that SQLite
// refuses is logged at ERROR and the handle is released once its statements end.
void ReleaseDatabase();

// Test hook: drop the connection object (after closing it) so a test starts afresh.
void ResetDatabaseForTest();

}  // namespace VekGlobal
