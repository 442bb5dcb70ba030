/*
 * Drives the static table classes against a real database file that the fixture supplies, and
 * checks both what the calls answer and what lands in the tables. Most checks write through a
 * table class and then look twice: once through the class's own reader, once with raw SQL through
 * Exec, Int and Text, which shows the stored form the reader would hide. Raw SQL also sets up
 * states the classes do not produce themselves, such as duplicate settings, old plain-text rows
 * and dropped tables. Return values count rows, so 1 means one row written or found and 0 means
 * none.
 */
#include "client/db/user_tables.h"

#include "tests/client/db/testutil/db_fixture.h"
#include "client/db/tbl_opr.h"

namespace {

using UserTablesTest = DbFixture;

// Fills one row whose token and password are long, distinctive strings, so the tests can search
// the database file and the log for them. AutoLogin and SavePwd are not set here and keep the
// defaults of UserRow.
UserRow Account(const char* account) {
  UserRow u;
  u.Account = account;
  // The space between the two characters is deliberate test data: it must survive storage and
  // shows up as the 20 in the hex dump E5BCA0 20 E4B889.
  u.Name = "张 三";
  u.Cover = "c.png";
  u.CoverID = "7";
  u.Token = "tok-SECRET-123";
  u.Password = "YFgES393scrambled";
  u.Mail = "a@b.c";
  u.Grade_id = 8;
  u.City_id = 12;
  u.UserType = 2;
  u.PrivacyVersion = "v1";
  return u;
}

// The same account saved twice must leave one row. The second save changes Name and AutoLogin but
// its "v9" is dropped: an update leaves PrivacyVersion at the "v1" of the insert, and
// setPrivacyVersion is the call that moves it to "v2".
TEST_F(UserTablesTest, NewAccountInsertsExistingOneUpdatesAndKeepsPrivacyVersion) {
  ASSERT_EQ(CUserTable::saveUser(Account("a1")), 1);
  EXPECT_EQ(CUserTable::getPrivacyVersion("a1"), "v1");
  UserRow changed = Account("a1");
  changed.Name = "李四";
  changed.PrivacyVersion = "v9";
  // 0 differs from the default of 1, so reading 0 back proves that the column was written and
  // read.
  changed.AutoLogin = 0;
  ASSERT_EQ(CUserTable::saveUser(changed), 1);
  EXPECT_EQ(Int("select count(*) from User"), 1);
  UserRow back = CUserTable::getUser("a1");
  EXPECT_EQ(back.Name, "李四");
  EXPECT_EQ(back.AutoLogin, 0);
  EXPECT_EQ(back.PrivacyVersion, "v1");
  EXPECT_EQ(CUserTable::setPrivacyVersion("a1", "v2"), 1);
  EXPECT_EQ(CUserTable::getPrivacyVersion("a1"), "v2");
  EXPECT_EQ(CUserTable::getPrivacyVersion("none"), "");
}

TEST_F(UserTablesTest, RowsReadBackAsWritten) {
  // The quote in the account would end an SQL string literal early, so both the write and the
  // lookup have to carry it as data.
  UserRow u = Account("a'1");
  ASSERT_EQ(CUserTable::saveUser(u), 1);
  EXPECT_EQ(Text("select hex(Name) from User"), "E5BCA020E4B889");  // stored as UTF-8
  UserRow back = CUserTable::getUser("a'1");
  EXPECT_EQ(back.Account, "a'1");
  EXPECT_EQ(back.Name, "张 三");
  EXPECT_EQ(back.Token, "tok-SECRET-123");
  EXPECT_EQ(back.Password, "YFgES393scrambled");
  EXPECT_EQ(back.CoverID, "7");
  EXPECT_EQ(back.Grade_id, 8);
  EXPECT_EQ(back.City_id, 12);
  EXPECT_EQ(back.UserType, 2);
  EXPECT_EQ(back.Mail, "a@b.c");

  // Ids stored as NULL or text read as 0.
  Exec("update User set Grade_id=NULL, City_id='x'");
  // Neither stored value is a number: NULL and 'x' both have to come back as 0 instead of failing
  // the whole row.
  back = CUserTable::getUser("a'1");
  EXPECT_EQ(back.Grade_id, 0);
  EXPECT_EQ(back.City_id, 0);

  // A missing account: a fresh record.
  UserRow none = CUserTable::getUser("none");
  EXPECT_EQ(none.Account, "");
  EXPECT_EQ(none.AutoLogin, 1);
  EXPECT_EQ(none.SavePwd, 1);
}

TEST_F(UserTablesTest, SecretsAreProtectedAtRestAndLegacyValuesStillRead) {
  ASSERT_EQ(CUserTable::saveUser(Account("a1")), 1);
  std::string bytes;
  // The raw file is read because getUser hands the secrets back in clear and so cannot show how
  // they are stored.
  ASSERT_TRUE(win::ReadFileBytes(dir_ + "/localdata/VEK.db", &bytes));
  EXPECT_EQ(bytes.find("tok-SECRET-123"), std::string::npos);
  EXPECT_EQ(bytes.find("YFgES393scrambled"), std::string::npos);
  // The comparison takes the first eight characters, so it holds while kTextPrefix is eight
  // characters long; a longer prefix needs the substr changed with it.
  EXPECT_EQ(Text("select substr(Token, 1, 8) from User"), secret::kTextPrefix);
  EXPECT_EQ(Text("select substr(Password, 1, 8) from User"), secret::kTextPrefix);

  // Rows written before in plain text (token, scrambled password) read back unchanged.
  Exec("insert into User(Account, Token, Password) values('old', 'plain-token', 'YFgES393abc')");
  // These values lack the prefix, which is how a reader can tell them from protected ones and
  // return them untouched.
  UserRow old = CUserTable::getUser("old");
  EXPECT_EQ(old.Token, "plain-token");
  EXPECT_EQ(old.Password, "YFgES393abc");

  // A failing statement is logged without the secret.
  Exec("drop table User");
  // With the table gone the save cannot succeed, and the answer is kFailed, not a row count. The
  // log must still name the database error, while the values of the failed statement stay out of
  // it.
  EXPECT_EQ(CUserTable::saveUser(Account("a2")), CBaseOpr::kFailed);
  std::string log = Log();
  EXPECT_NE(log.find("ERR in DB"), std::string::npos);
  EXPECT_EQ(log.find("tok-SECRET-123"), std::string::npos);
  // Looks for the tail of the password only, so a partly printed password is caught too.
  EXPECT_EQ(log.find("scrambled"), std::string::npos);
}

// Without a usable key the secrets are not stored at all (never in plain text); the rest of
// the account is.
TEST_F(UserTablesTest, SecretsThatCannotBeProtectedAreNotStored) {
  // The key file has to be in place before the first save, which is when the secrets need
  // protecting.
  win::CreateDirectories(dir_ + "/keys");
  ASSERT_TRUE(win::WriteFileBytes(dir_ + "/keys/protect.key", std::string(32, 'k')));
  ASSERT_EQ(std::system(("chmod 0644 " + dir_ + "/keys/protect.key").c_str()), 0);  // refused: others may read
  ASSERT_EQ(CUserTable::saveUser(Account("a1")), 1);
  // In SQL, joining with NULL gives NULL, so a result of "/" shows that both columns hold empty
  // strings and not NULL.
  EXPECT_EQ(Text("select Token || '/' || Password from User"), "/");
  EXPECT_EQ(CUserTable::getUser("a1").Name, "张 三");
  std::string log = Log();
  EXPECT_NE(log.find("Fail to protect the token"), std::string::npos);
  EXPECT_EQ(log.find("tok-SECRET-123"), std::string::npos);
}

// Before setActiveUser the answer is a blank record, even with two accounts stored. Deleting the
// active account brings the blank record back; the remaining "a1" does not take its place.
TEST_F(UserTablesTest, ActiveUserAndListing) {
  CUserTable::saveUser(Account("a1"));
  CUserTable::saveUser(Account("a2"));
  EXPECT_EQ(CUserTable::getActiveUser().Account, "");
  CUserTable::setActiveUser("a2");
  EXPECT_EQ(CUserTable::getActiveUser().Account, "a2");
  EXPECT_EQ(CUserTable::getAllUsers().size(), 2u);
  EXPECT_EQ(CUserTable::deleteUser("a2"), 1);
  EXPECT_EQ(CUserTable::getActiveUser().Account, "");
}

TEST_F(UserTablesTest, ConfigValues) {
  // Starts with a leftover text so the test can see that a setting not found empties the output
  // argument as well as answering 0.
  CString value = "stale";
  EXPECT_EQ(CConfigTable::GetValue("S", "E", value), 0);
  EXPECT_EQ(value, "");
  EXPECT_FALSE(CConfigTable::Exists("S", "E"));
  EXPECT_EQ(CConfigTable::SetValue({"S", "E", "v1", ""}), 1);
  EXPECT_EQ(CConfigTable::SetValue({"S", "E", "v2", ""}), 1);  // updates the row
  EXPECT_EQ(CConfigTable::GetValue("S", "E", value), 1);
  EXPECT_EQ(value, "v2");
  // The items were given an empty time, yet the row holds 19 characters, the length of "2026-01-02
  // 03:04:05": the write fills in the time itself.
  EXPECT_EQ(Text("select length(UpdateTime) from Config where Section='S'"), "19");

  // Two rows of one setting: the count and the second row's value.
  Exec("insert into Config values('D', 'E', 'first', ''), ('D', 'E', 'second', '')");
  // The rows come from raw SQL because SetValue updates an existing setting and would not create
  // the second one.
  EXPECT_EQ(CConfigTable::GetValue("D", "E", value), 2);
  EXPECT_EQ(value, "second");

  // SetValueNow answers 1 even when the write fails.
  Exec("drop table Config");
  EXPECT_EQ(CConfigTable::SetValueNow("S", "E", "x"), 1);
}

// A guide counts as shown when the stored text is exactly "1". A numeric reading would wrongly
// accept " 1", and a test of the first character would accept "11".
TEST_F(UserTablesTest, GuidesAndListingLeaveOutVersions) {
  const struct {
    const char* stored;
    bool shown;
  } guides[] = {{"1", true}, {" 1", false}, {"true", false}, {"11", false}};
  for (const auto& g : guides) {
    // Leaves one row per case, so an earlier case's value cannot answer for the next.
    Exec("delete from Config");
    Exec(std::string("insert into Config values('Guide', 'Translate', '") + g.stored + "', '')");
    EXPECT_EQ(CConfigTable::IsGuideShown("Translate"), g.shown) << g.stored;
  }
  Exec("delete from Config");
  EXPECT_FALSE(CConfigTable::IsGuideShown("Translate"));
  CConfigTable::SetGuideShown("Translate");
  EXPECT_TRUE(CConfigTable::IsGuideShown("Translate"));

  for (const char* entry : {"C_Version", "Update_Version", "UpdateFileVersion", "IsTestVersion", "ActiveUser"}) {
    CConfigTable::SetValueNow("System", entry, "x");
  }
  // The same entry name under another section stays in the listing: the version entries are left
  // out for section System, not by entry name alone.
  CConfigTable::SetValueNow("Other", "C_Version", "x");
  std::vector<ConfigItem> all = CConfigTable::GetAllValues();
  std::vector<std::string> names;
  for (const ConfigItem& item : all) names.push_back((item.Section + "/" + item.Entry).str());
  // The expected order is the order of writing, not alphabetical, which would put Other before
  // System.
  EXPECT_EQ(names, (std::vector<std::string>{"Guide/Translate", "System/ActiveUser", "Other/C_Version"}));
}

// With no row stored the answer is 3; a stored text "1" is read as the number 1.
TEST_F(UserTablesTest, EnvType) {
  EXPECT_EQ(GetEnvType(), 3);
  CConfigTable::SetValueNow("System", "EnvType", "1");
  EXPECT_EQ(GetEnvType(), 1);
}

// An advert counts as shown for a given day when its row has the flag set and carries that day.
// Writing again moves the one row to today, so the question for 2020-01-01 turns from true to
// false.
TEST_F(UserTablesTest, AdvertShownOneRowPerAdvertWithTheLatestDay) {
  Exec("insert into AdvertSetting values('ad1', 'popup', 1, '2020-01-01')");
  EXPECT_TRUE(CAdvertSettingTable::IsShown("ad1", "popup", "2020-01-01"));
  // The date given is replaced by today.
  EXPECT_EQ(CAdvertSettingTable::SetShown("ad1", "popup", true, "1999-09-09"), 1);
  EXPECT_EQ(Int("select count(*) from AdvertSetting"), 1);
  std::string today = Text("select date('now', 'localtime')");
  EXPECT_TRUE(CAdvertSettingTable::IsShown("ad1", "popup", today.c_str()));
  EXPECT_FALSE(CAdvertSettingTable::IsShown("ad1", "popup", "2020-01-01"));
  // The row now has today's date but a cleared flag, so the date alone is not enough.
  CAdvertSettingTable::SetShown("ad1", "popup", false, "");
  EXPECT_FALSE(CAdvertSettingTable::IsShown("ad1", "popup", today.c_str()));
  EXPECT_FALSE(CAdvertSettingTable::IsShown("ad2", "popup", today.c_str()));
}

TEST_F(UserTablesTest, JournalAndLastTime) {
  EXPECT_EQ(CTblOpr::getLastOperTime("Crash"), "");
  EXPECT_EQ(CUserOperTable::insert("Crash", "崩溃", "2026-01-02 03:04:05"), 1);
  EXPECT_EQ(CUserOperTable::insert("Crash", "", "2026-03-01 00:00:00"), 1);
  // An empty time is replaced at the insert by a full 19-character one, whereas a time that is
  // given, as in the rows above, is stored unchanged.
  EXPECT_EQ(CUserOperTable::insert("Startup", "", ""), 1);
  EXPECT_EQ(CUserOperTable::getLastRecordTime("Crash"), "2026-03-01 00:00:00");
  EXPECT_EQ(Text("select length(RecordTime) from UserOper where Action='Startup'"), "19");
  EXPECT_EQ(Text("select ActionDesc from UserOper where RecordTime='2026-01-02 03:04:05'"), "崩溃");
}

TEST_F(UserTablesTest, WordDictionary) {
  WordDictRow row{"apple", "us.mp3", "en.mp3", "ˈæpl", "ˈæpəl", "苹果"};
  EXPECT_EQ(CWordDictTable::SaveWord(row), 1);
  row.Trans = "苹果树";
  EXPECT_EQ(CWordDictTable::SaveWord(row), 1);  // replaces the word's row
  EXPECT_EQ(Int("select count(*) from WordDict"), 1);
  // The word is passed in and out: the lookup ignores case and hands back the stored spelling, so
  // "APPLE" becomes "apple".
  CString word = "APPLE";
  WordDictRow out;
  // Filled beforehand so that a successful read is seen to overwrite it; the miss further down has
  // to clear it.
  out.Trans = "stale";
  ASSERT_EQ(CWordDictTable::GetWordInfo(word, out), 1);
  EXPECT_EQ(word, "apple");
  EXPECT_EQ(out.Word, "apple");
  EXPECT_EQ(out.Trans, "苹果树");
  EXPECT_EQ(out.AudioUrl_US, "us.mp3");
  EXPECT_EQ(CWordDictTable::ClearAudioUrls(), 1);
  CWordDictTable::GetWordInfo(word, out);
  EXPECT_EQ(out.AudioUrl_US, "");
  CString missing = "Pear";
  EXPECT_EQ(CWordDictTable::GetWordInfo(missing, out), 0);
  EXPECT_EQ(out.Trans, "");  // cleared
}

}  // namespace
