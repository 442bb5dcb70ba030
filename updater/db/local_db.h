#pragma once
// The client's local database as the updater uses it: the installed update id and single Config
// entries of the installed database (<app>/localdata/VEK.db), and the upgrade of a staged copy
// (<staging>/localdata/VEK.db) that the installation later puts in place. The installed
// database is never changed by an upgrade. Every call opens its own connection (with the
// wrapper's busy time-out, so a client holding a lock is waited for) and closes it.
//
// Config rows are read and written by their named columns Section, Entry, Value and UpdateTime,
// with bound values.
#include <string>
#include <vector>

namespace vekupdate {

std::string InstalledDbPath();  // <app>/localdata/VEK.db
std::string StagedDbPath();     // <staging>/localdata/VEK.db

// The Value of the last Config row whose Entry is "Update_Version", as a number; 0 when the
// file is missing or cannot be read.
int ReadUpdateVersion();
// False when the installed database is missing (or cannot be read); else true, with the value
// of the last matching row (empty when there is none).
bool ReadConfigEntry(const std::string& section, const std::string& entry, std::string* value);
// False when the installed database is missing (or the write fails); else the entry's rows are
// replaced by one row with the value, in one transaction.
bool WriteConfigEntry(const std::string& section, const std::string& entry, const std::string& value);
// True when Config "UpdatePop"/"Skip" reads exactly "1".
bool IsSkipSet();

// Copies the installed database into the staging folder through SQLite's backup, from a
// connection opened on it (a hot journal left by a killed client is rolled back first, so the
// copy is the last committed state). A missing source logs "[数据库文件不存在] <path>" and
// sets `error` to "数据库文件不存在".
bool StageLocalDb(std::string* error = nullptr);
// Sets the staged copy's Update_Version and C_Version values (every section; rows that do not
// exist are not made) in one transaction; "[更新版本号出错]" and false on a database error.
bool WriteStagedVersions(int latestUpdateId, const std::string& latestVersionName);

// Splits a script into its statements, each ended by the ";" that completes it as SQL (a ";"
// inside a literal, an identifier or a trigger body does not end one). Text after the last
// complete statement is not a statement: it is dropped and logged. A NUL byte ends a statement
// as well; a byte 0xFF ends the script. False when the file cannot be opened.
bool ReadSqlStatements(const std::string& scriptPath, std::vector<std::string>* statements);
// Runs a script's statements on a database in order, each by itself (the script may hold its
// own transaction): 0, 16 when the script cannot be read, else the first failing statement's
// code (the statements before it stay applied, the later ones are not run).
int ExecSqlScript(const std::string& dbPath, const std::string& scriptPath);

}  // namespace vekupdate
