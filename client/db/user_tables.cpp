/*
 * Reads and writes the local tables for accounts, settings, adverts, events and words through
 * static methods that keep no state of their own. Statements that carry values are built by Sql,
 * where %Q turns a text into a quoted SQL literal, so a quote inside a name cannot end it early,
 * and then go to CBaseOpr. Saving an account, a setting or an advert first counts the matching
 * rows and then chooses between update and insert. The active account is itself a Config setting,
 * so the User part depends on the Config part.
 */
#include "client/db/user_tables.h"

#include <cstdlib>

#include "client/core/log.h"
#include "client/core/string_util.h"
#include "client/db/base_opr.h"
#include "client/db/db_util.h"
#include "client/db/tbl_opr.h"
#include "platform/crypt/protect.h"

using dbutil::Sql;

namespace {

// The stored form of a secret: protected, or empty. A secret that cannot be protected is not
// stored in plain text.
CString ProtectSecret(const CString& plain, const char* what) {
  // An empty secret stays empty without being protected, which lets an empty result below stand
  // for a failure alone.
  if (plain.IsEmpty()) return CString();
  std::string error;
  std::string sealed = secret::ProtectText(plain.str(), &error);
  // The caller gets an empty text and still writes its row, so the account is saved without this
  // secret.
  if (sealed.empty()) {
    VEK_LOG(LOG_ERROR, "Fail to protect the %s of the account: %s", what, error.c_str());
    return CString();
  }
  return CString(sealed);
}

// A null column is opened as an empty text. An error is only logged, naming the kind of secret and
// not its content, and the text that came back is still returned, so the rest of the account row
// loads.
CString OpenSecret(const char* stored, const char* what) {
  std::string error;
  std::string plain = secret::UnprotectOrPlain(stored != nullptr ? stored : "", &error);
  if (!error.empty()) VEK_LOG(LOG_ERROR, "Fail to open the stored %s of the account: %s", what, error.c_str());
  return CString(plain);
}

// Looks at the first row only; no match gives a default UserRow rather than an error.
UserRow FirstUser(const std::string& sql) {
  CppSQLite3Query q = CBaseOpr::execQuery(sql.c_str());
  if (q.eof()) return UserRow();
  return CUserTable::readRow(q);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// User
// ---------------------------------------------------------------------------------------------

int CUserTable::saveUser(const UserRow& row) {
  int count = CBaseOpr::getFirstFieldAsInt(Sql("select count(*) from User where Account=%Q;", row.Account).c_str());
  // Name is stored as UTF-8 and readRow converts it back, so the two conversions must change
  // together or non-ASCII names come back garbled.
  CString name = CStringUtil::AnsiToUtf8String(row.Name);
  CString token = ProtectSecret(row.Token, "token");
  CString password = ProtectSecret(row.Password, "password");
  std::string sql;
  if (count != 0) {
    // PrivacyVersion is not in this list: for an account that already has a row,
    // row.PrivacyVersion is ignored and setPrivacyVersion is the way to change it.
    sql = Sql(
        "update User set Name=%Q, Cover=%Q, CoverID=%Q, Token=%Q, AutoLogin=%d, CurResItemID=%Q, Password=%Q, "
        "SavePwd=%d, Mail=%Q, School_year_id=%d, Grade_id=%d ,Province_id=%d, City_id=%d, UserType=%d where "
        "Account=%Q;",
        name, row.Cover, row.CoverID, token, row.AutoLogin, row.CurResItemID, password, row.SavePwd, row.Mail,
        row.School_year_id, row.Grade_id, row.Province_id, row.City_id, row.UserType, row.Account);
  } else {
    // No column names are given, so the sixteen values must follow the column order of the User
    // table; a column added to or moved in the table needs the same change here.
    sql = Sql("insert into User values(%Q, %Q, %Q, %Q, %Q, %d, %Q, %Q, %d, %Q ,%d,%d,%d,%d,%Q, %d) ;", row.Account,
              name, row.Cover, row.CoverID, token, row.AutoLogin, row.CurResItemID, password, row.SavePwd, row.Mail,
              row.School_year_id, row.Grade_id, row.Province_id, row.City_id, row.PrivacyVersion, row.UserType);
  }
  return CBaseOpr::execSql(sql.c_str());
}

// Resolves the setting and the account in one query. The result is a default row when the setting
// is absent, and also when it names an account without a row, as after deleteUser, which leaves
// the setting alone.
UserRow CUserTable::getActiveUser() {
  return FirstUser(
      "select * from User where Account in (select Value from Config where Section='System' and "
      "Entry='ActiveUser');");
}

void CUserTable::setActiveUser(const CString& account) { CConfigTable::SetValueNow("System", "ActiveUser", account); }

UserRow CUserTable::getUser(const CString& account) {
  return FirstUser(Sql("select * from User where Account = %Q;", account));
}

CString CUserTable::getPrivacyVersion(const CString& account) {
  return CBaseOpr::getFirstFieldAsString(Sql("select PrivacyVersion from User where Account=%Q;", account).c_str());
}

int CUserTable::setPrivacyVersion(const CString& account, const CString& version) {
  return CBaseOpr::execSql(Sql("update User set PrivacyVersion=%Q where Account=%Q", version, account).c_str());
}

int CUserTable::deleteUser(const CString& account) {
  return CBaseOpr::execSql(Sql("delete from User where Account=%Q", account).c_str());
}

std::vector<UserRow> CUserTable::getAllUsers() {
  std::vector<UserRow> users;
  CppSQLite3Query q = CBaseOpr::execQuery("select * from User");
  for (; !q.eof(); q.nextRow()) users.push_back(readRow(q));
  return users;
}

// The query must stand on a row and carry all the User columns. Fields are read by name, so unlike
// the insert in saveUser this does not depend on column order.
UserRow CUserTable::readRow(CppSQLite3Query& q) {
  UserRow row;
  row.Account = q.getStringField("Account");
  row.Name = CStringUtil::Utf8ToAnsiString(q.getStringField("Name"));
  row.Cover = q.getStringField("Cover");
  row.CoverID = q.getStringField("CoverID");
  row.Token = OpenSecret(q.getStringField("Token"), "token");
  row.AutoLogin = q.getIntField("AutoLogin");
  row.CurResItemID = q.getStringField("CurResItemID");
  row.Password = OpenSecret(q.getStringField("Password"), "password");
  row.SavePwd = q.getIntField("SavePwd");
  row.Mail = q.getStringField("Mail");
  // These four ids are read as text and parsed; a text that does not start with a number becomes
  // 0.
  row.School_year_id = std::atoi(q.getStringField("School_year_id"));
  row.Grade_id = std::atoi(q.getStringField("Grade_id"));
  row.Province_id = std::atoi(q.getStringField("Province_id"));
  row.City_id = std::atoi(q.getStringField("City_id"));
  row.PrivacyVersion = q.getStringField("PrivacyVersion");
  row.UserType = q.getIntField("UserType");
  return row;
}

// ---------------------------------------------------------------------------------------------
// Config
// ---------------------------------------------------------------------------------------------

int CConfigTable::SetValue(ConfigItem item) {
  // Any UpdateTime the caller filled in is overwritten; item is a copy, so the caller's own object
  // keeps its value.
  item.UpdateTime = dbutil::NowText();
  int count = CBaseOpr::getFirstFieldAsInt(
      Sql("select count(*) from Config where Section=%Q and Entry=%Q ;", item.Section, item.Entry).c_str());
  std::string sql;
  if (count != 0) {
    sql = Sql("update Config set Value=%Q, UpdateTime=%Q where Section=%Q and Entry=%Q;", item.Value, item.UpdateTime,
              item.Section, item.Entry);
  } else {
    sql = Sql("insert into Config(Section, Entry, Value, UpdateTime) values(%Q, %Q, %Q, %Q) ;", item.Section,
              item.Entry, item.Value, item.UpdateTime);
  }
  return CBaseOpr::execSql(sql.c_str());
}

int CConfigTable::SetValueNow(const CString& section, const CString& entry, const CString& value) {
  SetValue(ConfigItem{section, entry, value, CString()});
  return 1;
}

// The returned row count lets a caller tell an absent setting (0) from one stored with an empty
// value (1 or more); value is empty in both cases. It is cleared first so that a miss does not
// leave the caller's old text in it.
int CConfigTable::GetValue(const CString& section, const CString& entry, CString& value) {
  value.Empty();
  CppSQLite3Query q =
      CBaseOpr::execQuery(Sql("select Value from Config where Section=%Q and Entry=%Q ;", section, entry).c_str());
  int rows = 0;
  for (; !q.eof(); q.nextRow()) {
    value = q.getStringField("Value");
    ++rows;
  }
  return rows;
}

bool CConfigTable::Exists(const CString& section, const CString& entry) {
  return CBaseOpr::getFirstFieldAsInt(
             Sql("select count(*) from Config where Section=%Q and Entry=%Q ;", section, entry).c_str()) != 0;
}

bool CConfigTable::IsGuideShown(const CString& guide) {
  CString value;
  // The row count can be ignored here: an absent flag leaves value empty, which is not "1".
  GetValue("Guide", guide, value);
  return value == "1";
}

void CConfigTable::SetGuideShown(const CString& guide) { SetValueNow("Guide", guide, "1"); }

std::vector<ConfigItem> CConfigTable::GetAllValues() {
  std::vector<ConfigItem> items;
  CppSQLite3Query q = CBaseOpr::execQuery("select * from Config");
  for (; !q.eof(); q.nextRow()) {
    ConfigItem item{q.getStringField("Section"), q.getStringField("Entry"), q.getStringField("Value"),
                    q.getStringField("UpdateTime")};
    // Both parts must match for an entry to be left out: "C_Version" under "System" is skipped,
    // while the same entry name under "Guide" is returned.
    if (item.Section == "System" && (item.Entry == "C_Version" || item.Entry == "Update_Version" ||
                                     item.Entry == "UpdateFileVersion" || item.Entry == "IsTestVersion")) {
      continue;
    }
    items.push_back(item);
  }
  return items;
}

int GetEnvType() {
  CString value;
  // The default depends on the row being absent, not on its text: without a row the result is 3, a
  // stored "2" gives 2, and a stored empty text gives 0 through atoi.
  if (CConfigTable::GetValue("System", "EnvType", value) == 0) return 3;
  return std::atoi(value);
}

// ---------------------------------------------------------------------------------------------
// AdvertSetting
// ---------------------------------------------------------------------------------------------

int CAdvertSettingTable::SetShown(const CString& id, const CString& type, bool shown, const CString& /*date*/) {
  // The day stored is the current one by this computer's clock, in the text form of TodayText.
  CString today = dbutil::TodayText();
  int isShow = shown ? 1 : 0;
  int count = CBaseOpr::getFirstFieldAsInt(
      Sql("select count(*) from AdvertSetting where ID=%Q and Type=%Q ;", id, type).c_str());
  std::string sql;
  if (count != 0) {
    sql = Sql(" update AdvertSetting set IsShow=%d, ShowDate=%Q where ID=%Q and Type=%Q ;", isShow, today, id, type);
  } else {
    sql = Sql("insert into AdvertSetting(ID, Type, IsShow, ShowDate) values(%Q, %Q, %d, %Q) ;", id, type, isShow,
              today);
  }
  return CBaseOpr::execSql(sql.c_str());
}

// The day is part of the match, and it is compared as text, so date must have the form TodayText
// writes. An advert recorded as shown today gives true for today's date and false for tomorrow's,
// because no row matches; a row of the same day with IsShow 0 also gives false.
bool CAdvertSettingTable::IsShown(const CString& id, const CString& type, const CString& date) {
  CppSQLite3Query q = CBaseOpr::execQuery(
      Sql("Select IsShow from AdvertSetting where ID=%Q and Type=%Q And ShowDate = %Q ;", id, type, date).c_str());
  if (q.eof()) return false;
  return q.getIntField("IsShow") == 1;
}

// ---------------------------------------------------------------------------------------------
// UserOper
// ---------------------------------------------------------------------------------------------

int CUserOperTable::insert(const CString& action, const CString& description, const CString& recordTime) {
  // A time passed in is stored exactly as given, without a check of its format.
  CString time = recordTime.IsEmpty() ? dbutil::NowText() : recordTime;
  CString desc = CStringUtil::AnsiToUtf8String(description);
  return CBaseOpr::execSql(
      Sql("insert into UserOper(Action, ActionDesc, RecordTime) values(%Q, %Q, %Q) ;", action, desc, time).c_str());
}

CString CUserOperTable::getLastRecordTime(const CString& action) { return CTblOpr::getLastOperTime(action); }

// ---------------------------------------------------------------------------------------------
// WordDict
// ---------------------------------------------------------------------------------------------

int CWordDictTable::SaveWord(const WordDictRow& row) {
  // On a conflict with a unique key, replace removes the old row before inserting, so the stored
  // entry is replaced whole: empty texts in row overwrite earlier ones instead of being merged.
  return CBaseOpr::execSql(Sql("replace into WordDict(word, audioUrl_EN, audioUrl_US, trans, spell_EN, spell_US) "
                               "values(%Q, %Q, %Q, %Q, %Q, %Q) ;",
                               row.Word, row.AudioUrl_EN, row.AudioUrl_US, row.Trans, row.Spell_EN, row.Spell_US)
                               .c_str());
}

// Keeps the words with their spellings and translations. The lower-case names reach the same table
// and columns because SQLite ignores case in identifiers.
int CWordDictTable::ClearAudioUrls() { return CBaseOpr::execSql("update worddict set audiourl_en='', audiourl_us='';"); }

int CWordDictTable::GetWordInfo(CString& word, WordDictRow& out) {
  // The caller's text changes even when the word is not found: "Apple" is looked up as "apple" and
  // stays "apple".
  word.MakeLower();
  // Reset before the query so that a miss leaves a default record and not the data of an earlier
  // word.
  out = WordDictRow();
  CppSQLite3Query q = CBaseOpr::execQuery(
      Sql(" select AudioUrl_US, AudioUrl_EN, Spell_US, Spell_EN, Trans from WordDict where Word=%Q", word).c_str());
  if (q.eof()) return 0;
  // The query does not select Word, so it is taken from the lower-cased key.
  out.Word = word;
  out.AudioUrl_US = q.getStringField("AudioUrl_US");
  out.AudioUrl_EN = q.getStringField("AudioUrl_EN");
  out.Spell_US = q.getStringField("Spell_US");
  out.Spell_EN = q.getStringField("Spell_EN");
  out.Trans = q.getStringField("Trans");
  return 1;
}
