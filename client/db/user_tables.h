#pragma once
// Tables of the installation and its accounts: User (accounts that logged in here), Config
// (settings and one-time flags), AdvertSetting (the day an advert was shown), UserOper (the
// journal of application events) and WordDict (pronunciations and translations).
#include <vector>

#include "client/core/user_row.h"
#include "client/db/cpp_sqlite3.h"
#include "platform/mfc/cstring.h"

// ---------------------------------------------------------------------------------------------
// User
// ---------------------------------------------------------------------------------------------

// UserRow (client/core/user_row.h): only the sixteen stored columns are written and read; the
// names of the ids and the profile fields belong to the account pages and the service.

// Token and Password are stored protected (per-user secret protection); rows written before in
// plain text, and scrambled passwords, read back unchanged. Neither is ever logged.
class CUserTable {
 public:
  // Inserts the account's sixteen columns, or updates the fourteen other than Account and
  // PrivacyVersion when the account has a row. The change result.
  static int saveUser(const UserRow& row);
  static UserRow getActiveUser();
  static void setActiveUser(const CString& account);
  static UserRow getUser(const CString& account);
  static CString getPrivacyVersion(const CString& account);
  static int setPrivacyVersion(const CString& account, const CString& version);
  static int deleteUser(const CString& account);
  static std::vector<UserRow> getAllUsers();
  static UserRow readRow(CppSQLite3Query& q);
};

// ---------------------------------------------------------------------------------------------
// Config
// ---------------------------------------------------------------------------------------------

struct ConfigItem {
  CString Section;
  CString Entry;
  CString Value;
  CString UpdateTime;
};

class CConfigTable {
 public:
  // Stamps UpdateTime with the current time, then updates the setting's rows or inserts one.
  static int SetValue(ConfigItem item);
  // SetValue of the three; 1 whatever the write gave.
  static int SetValueNow(const CString& section, const CString& entry, const CString& value);
  // The value of the setting's last row (empty when absent); returns the rows read.
  static int GetValue(const CString& section, const CString& entry, CString& value);
  static bool Exists(const CString& section, const CString& entry);
  // True only for a stored value of exactly "1".
  static bool IsGuideShown(const CString& guide);
  static void SetGuideShown(const CString& guide);
  // Every setting except the four version entries of "System".
  static std::vector<ConfigItem> GetAllValues();
};

// The environment type: Config "System"/"EnvType", 3 when absent.
int GetEnvType();

// ---------------------------------------------------------------------------------------------
// AdvertSetting, UserOper, WordDict
// ---------------------------------------------------------------------------------------------

class CAdvertSettingTable {
 public:
  // Records the advert as shown (or not) today; one row per ID and Type keeps the latest day.
  static int SetShown(const CString& id, const CString& type, bool shown, const CString& date);
  static bool IsShown(const CString& id, const CString& type, const CString& date);
};

class CUserOperTable {
 public:
  // An empty record time becomes the current time; the description is stored as UTF-8.
  static int insert(const CString& action, const CString& description, const CString& recordTime);
  static CString getLastRecordTime(const CString& action);
};

struct WordDictRow {
  CString Word;
  CString AudioUrl_US;
  CString AudioUrl_EN;
  CString Spell_US;
  CString Spell_EN;
  CString Trans;
};

class CWordDictTable {
 public:
  static int SaveWord(const WordDictRow& row);
  static int ClearAudioUrls();
  // Lower-cases the word in place; 1 and the record filled when the word is stored.
  static int GetWordInfo(CString& word, WordDictRow& out);
};
