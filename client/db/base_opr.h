#pragma once
// The one door of the client to its local database. Every table operation runs its statement
// through these static operations: the database file is opened on demand, wrapper errors are
// caught, logged and retried (up to five attempts, one for execSql), and fixed failure values
// come back: 0, the empty text, -9999 and an empty cursor.
//
// Transactions belong to the thread that began them: while one is open, statements of other
// threads wait for its end (at most the connection's busy time-out, then they fail like any
// other error) and never join it. A nested begin on the owning thread is counted. The commit
// tells whether the changes are in the database; a caller reports a false one as it reports a
// failed write.
#include <string>
#include <vector>

#include "client/db/cpp_sqlite3.h"

class CBaseOpr {
 public:
  static constexpr int kFailed = -9999;

  static int getFirstFieldAsInt(const char* sql);
  static std::string getFirstFieldAsString(const char* sql);
  static int execSql(const char* sql);
  // One statement whose "?" parameters are bound, in order, to the texts: the number of rows it
  // changed, kFailed when it cannot run. Outside texts never become part of the SQL text.
  static int execSqlWithTexts(const char* sql, const std::vector<std::string>& texts);
  static CppSQLite3Query execQuery(const char* sql);
  static void beginTrans();
  // Ends this thread's transaction: true when its changes are in the database (an inner level
  // leaves that to the outermost one and is true). A commit SQLite refuses (another connection's
  // lock past the busy time-out, an I/O error, a full disk) is rolled back, logged and false; so
  // is a transaction SQLite has already ended. False, quietly, when this thread has none open.
  [[nodiscard]] static bool commitTrans();
  static void rollbackTrans();
  static std::string GetDBPath();

  // Test hook: the program folder that GetDBPath uses (empty: the real one).
  static void SetAppDirectoryForTest(const std::string& folder);
};

CppSQLite3DB* GetSqliteConnection();
