#pragma once
// Process-wide values of the main client: the worker pool, the database connection, the
// version, the logged-in account and the state flags that windows and jobs read.
#include <atomic>
#include <mutex>
#include <string>

#include "platform/win/types.h"

class ThreadPool;
class CppSQLite3DB;
class CNativeLogger;

class VekGlobal {
 public:
  // The one worker pool, created with 20 threads and no logger on first use.
  static ThreadPool& GetThreadPool();
  // The one database connection: created (not opened) on first use with a busy time-out of
  // 60000 ms. Creation happens once even when two threads call this together.
  static CppSQLite3DB* GetSqlite();
  // The process's one CNativeLogger, created on first use.
  static CNativeLogger* GetNativeLogger();

  // Start-up steps of the core: the native logger and the connection object (not opened),
  // each logged at INFO.
  static void InitCore();
  // Reads [System] "LogLevel" of config.ini (default "1") and raises the log threshold.
  static void LoadLogLevel(const std::string& configIniPath);
  // Release step of the database: closes and deletes the connection. A close that SQLite
  // refuses is logged at ERROR and the handle is released once its statements end.
  static void ReleaseDatabase();

  // Texts, each guarded by one lock.
  static std::string Version();
  static void SetVersion(const std::string& value);
  static std::string Token();
  static void SetToken(const std::string& value);
  static std::string Account();
  static void SetAccount(const std::string& value);
  static std::string ProductId();
  static void SetProductId(const std::string& value);
  static std::string OsDescription();
  static void SetOsDescription(const std::string& value);
  static std::string ItemWindowKind();
  static void SetItemWindowKind(const std::string& value);

  // Flags and numbers shared between threads.
  static std::atomic<bool> testVersion;
  static std::atomic<bool> homeworkMode;
  static std::atomic<bool> closing;
  static std::atomic<HWND> mainWindow;
  static std::atomic<double> physicalMemory;
  static std::atomic<int> osBits;

  // Test hook: drop the connection object (after closing it) so a test starts afresh.
  static void ResetDatabaseForTest();
};
