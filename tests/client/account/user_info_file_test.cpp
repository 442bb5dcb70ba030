// The stored user list on a copy of the shipped database: the form of the files written, the
// import of ".require" files (keys, types, secrets, damage), and a round trip into a fresh
// database.
#include "client/account/user_info_file.h"

#include <cjson/cJSON.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

#include <string>
#include <vector>

#include "client/core/program_config.h"
#include "tests/client/db/testutil/db_fixture.h"
#include "client/db/user_tables.h"
#include "client/db/vek_global_db.h"
#include "platform/crypt/protect.h"
#include "platform/win/file.h"

namespace {

const char* const kUserKeys[] = {"Account",  "Name",           "Cover",    "CoverID",       "Token",    "AutoLogin",
                                 "CurResItemID", "Password",   "SavePwd",  "Mail",          "School_year_id",
                                 "Grade_id", "Province_id",    "City_id",  "PrivacyVersion", "UserType"};

UserRow Account(const char* account, const char* token, const char* password) {
  UserRow row;
  row.Account = account;
  row.Name = "李雷";
  row.Cover = "https://img.example/a.png";
  row.CoverID = "c1";
  row.Token = token;
  row.Password = password;
  row.AutoLogin = 1;
  row.SavePwd = 0;
  row.Mail = "li@example.org";
  row.School_year_id = 2024;
  row.Grade_id = 8;
  row.Province_id = 44;
  row.City_id = 4403;
  row.PrivacyVersion = "v3";
  row.UserType = 2;
  return row;
}

std::string Decoded(const std::string& base64) {
  std::string json;
  EXPECT_TRUE(secret::Base64Decode(base64, &json)) << base64;
  return json;
}

class UserInfoFileTest : public DbFixture {
 protected:
  void SetUp() override {
    DbFixture::SetUp();
    data_ = dir_ + "/data";
    win::CreateDirectories(data_);
  }
  std::string Read(const char* name) {
    std::string text;
    win::ReadFileBytes(data_ + "/" + name, &text);
    return text;
  }
  void Put(const char* name, const std::string& text) { ASSERT_TRUE(win::WriteFileBytes(data_ + "/" + name, text)); }
  bool Exists(const char* name) { return win::PathExists(data_ + "/" + name); }
  // A ".require" file of the given JSON text.
  void Require(const char* name, const std::string& json) { Put(name, secret::Base64Encode(json)); }
  static int Users() { return Int("select count(*) from User"); }

  // The data folder the operations are handed (the run's configuration's in the program).
  CString Folder() const { return CString(data_); }

  std::string data_;
  CUserInfoFile file_;
};

TEST_F(UserInfoFileTest, UserListHoldsEveryAccountCompactWithItsKeysInOrder) {
  CUserTable::saveUser(Account("13800000001", "tok-secret-1", "scrambled-1"));
  CUserTable::saveUser(Account("13800000002", "tok-secret-2", ""));
  file_.WriteUserInfo(Folder());
  const std::string text = Read("userinfo");
  EXPECT_EQ(text.find_first_of(" \r\n"), std::string::npos) << "one line of base64";
  const std::string json = Decoded(text);
  EXPECT_EQ(json.find("tok-secret"), std::string::npos) << "no plain token in the file";
  EXPECT_EQ(json.find("scrambled-1"), std::string::npos) << "no plain password in the file";

  cJSON* root = cJSON_Parse(json.c_str());
  ASSERT_NE(root, nullptr);
  char* printed = cJSON_PrintUnformatted(root);
  EXPECT_EQ(json, printed) << "compact: no white space between tokens";
  cJSON_free(printed);
  ASSERT_EQ(cJSON_GetArraySize(root), 2);
  const cJSON* user = nullptr;
  int index = 0;
  cJSON_ArrayForEach(user, root) {
    std::vector<std::string> keys;
    for (const cJSON* item = user->child; item != nullptr; item = item->next) keys.push_back(item->string);
    EXPECT_EQ(keys, std::vector<std::string>(std::begin(kUserKeys), std::end(kUserKeys)));
    for (const char* number : {"AutoLogin", "SavePwd", "School_year_id", "Grade_id", "Province_id", "City_id", "UserType"})
      EXPECT_TRUE(cJSON_IsNumber(cJSON_GetObjectItemCaseSensitive(user, number))) << number;
    EXPECT_EQ(cJSON_GetObjectItemCaseSensitive(user, "Grade_id")->valueint, 8);
    const std::string token = cJSON_GetObjectItemCaseSensitive(user, "Token")->valuestring;
    EXPECT_EQ(token.rfind(secret::kTextPrefix, 0), 0u) << "the token protected for this user";
    EXPECT_EQ(secret::UnprotectOrPlain(token), index == 0 ? "tok-secret-1" : "tok-secret-2");
    const std::string password = cJSON_GetObjectItemCaseSensitive(user, "Password")->valuestring;
    if (index == 1) EXPECT_EQ(password, "") << "an empty password stays empty";
    ++index;
  }
  cJSON_Delete(root);
}

TEST_F(UserInfoFileTest, EmptyTablesGiveAnEmptyArray) {
  file_.WriteUserInfo(Folder());
  EXPECT_EQ(Read("userinfo"), "W10=");
}

TEST_F(UserInfoFileTest, SettingsListLeavesOutTheVersionEntries) {
  CConfigTable::SetValueNow("System", "C_Version", "4.4.0");
  CUserTable::setActiveUser("13800000001");
  file_.WriteConfigInfo(Folder());
  const std::string json = Decoded(Read("configinfo"));
  EXPECT_EQ(json.find("C_Version"), std::string::npos);
  EXPECT_NE(json.find(R"({"Section":"System","Entry":"ActiveUser","Value":"13800000001","UpdateTime":")"),
            std::string::npos)
      << json;
}

TEST_F(UserInfoFileTest, ACopyThatCannotBeWrittenLeavesThePreviousOne) {
  CUserTable::saveUser(Account("13800000001", "t", "p"));
  file_.WriteUserInfo(Folder());
  const std::string before = Read("userinfo");
  ASSERT_FALSE(before.empty());
  CUserTable::saveUser(Account("13800000002", "t", "p"));
  {
    // Files may not grow past 16 bytes (root may write anywhere, so a size limit makes the write
    // fail).
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur = 16;
    ::setrlimit(RLIMIT_FSIZE, &small);
    file_.WriteUserInfo(Folder());
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, SIG_DFL);
  }
  EXPECT_EQ(Read("userinfo"), before);
  EXPECT_EQ(win::ListFolder(data_).size(), 1u) << "nothing left beside it";
}

TEST_F(UserInfoFileTest, ImportTakesEachElementAsItCan) {
  const std::string foreignToken = [] {
    // A token protected under another user's key cannot be opened here.
    testutil::ScratchDir other("/tmp/vek-otherkey-XXXXXX");
    secret::SetKeyFolder(other.path());
    std::string sealed = secret::ProtectText("someone-elses");
    return sealed;
  }();
  secret::SetKeyFolder(dir_ + "/keys");
  const std::string ownToken = secret::ProtectText("mine");

  struct Case {
    const char* what;
    std::string json;
    const char* account;
    int autoLogin, savePwd, grade;
    const char* token;
  } cases[] = {
      {"no AutoLogin or SavePwd", R"([{"Account":"a1","Token":"plain-token"}])", "a1", 0, 0, 0, "plain-token"},
      {"a number as text", R"([{"Account":"a2","Grade_id":"7","AutoLogin":1}])", "a2", 1, 0, 7, ""},
      {"keys in another case", R"([{"account":"a3","grade_id":7,"TOKEN":"x"}])", "a3", 0, 0, 7, "x"},
      {"a protected token", R"([{"Account":"a4","Token":")" + ownToken + R"("}])", "a4", 0, 0, 0, "mine"},
      {"another user's token", R"([{"Account":"a5","Token":")" + foreignToken + R"("}])", "a5", 0, 0, 0, ""},
      {"the later element wins", R"([{"Account":"a6","Grade_id":1},{"Account":"a6","Grade_id":9,"SavePwd":1}])",
       "a6", 0, 1, 9, ""},
  };
  for (const Case& c : cases) {
    Require("userinfo.require", c.json);
    file_.ImportUserInfo(Folder());
    EXPECT_FALSE(Exists("userinfo.require")) << c.what;
    UserRow row = CUserTable::getUser(c.account);
    EXPECT_EQ(row.Account, c.account) << c.what;
    EXPECT_EQ(row.AutoLogin, c.autoLogin) << c.what;
    EXPECT_EQ(row.SavePwd, c.savePwd) << c.what;
    EXPECT_EQ(row.Grade_id, c.grade) << c.what;
    EXPECT_EQ(row.Token, c.token) << c.what;
  }
  EXPECT_EQ(Int("select count(*) from User where Account='a6'"), 1);
}

TEST_F(UserInfoFileTest, AnExistingAccountKeepsItsPrivacyVersion) {
  CUserTable::saveUser(Account("a1", "t", "p"));
  Require("userinfo.require", R"([{"Account":"a1","PrivacyVersion":"v9","Name":"韩梅梅"},
                                 {"Account":"b1","PrivacyVersion":"v9"}])");
  file_.ImportUserInfo(Folder());
  EXPECT_EQ(CUserTable::getPrivacyVersion("a1"), "v3");
  EXPECT_EQ(CUserTable::getUser("a1").Name, "韩梅梅");
  EXPECT_EQ(CUserTable::getPrivacyVersion("b1"), "v9") << "a new row takes the file's";
}

TEST_F(UserInfoFileTest, DamagedFilesAreDeletedAndChangeNothing) {
  CUserTable::saveUser(Account("a1", "t", "p"));
  CConfigTable::SetValueNow("Engine", "Online", "1");
  struct Case {
    const char* what;
    const char* file;
    std::string text;
  } cases[] = {
      {"not base64", "userinfo.require", "not base64!"},
      {"a byte above the alphabet", "configinfo.require", "W1\xC3\xA9"},
      {"a length that does not fit", "userinfo.require", "W10"},
      {"base64 of no JSON", "userinfo.require", secret::Base64Encode("[{\"Account\":")},
      {"base64 of no JSON", "configinfo.require", secret::Base64Encode("Section=Engine")},
      {"empty", "configinfo.require", ""},
  };
  for (const Case& c : cases) {
    Put(c.file, c.text);
    file_.ImportUserInfo(Folder());
    file_.ImportConfigInfo(Folder());
    EXPECT_FALSE(Exists(c.file)) << c.what;
    EXPECT_EQ(Users(), 1) << c.what;
    CString value;
    CConfigTable::GetValue("Engine", "Online", value);
    EXPECT_EQ(value, "1") << c.what;
  }
  // White space around the text is no damage.
  Put("userinfo.require", "\n  " + secret::Base64Encode(R"([{"Account":"a2"}])") + "\r\n");
  file_.ImportUserInfo(Folder());
  EXPECT_EQ(Users(), 2);
}

TEST_F(UserInfoFileTest, ARequireFileThatCannotBeOpenedStays) {
  win::CreateDirectories(data_ + "/userinfo.require");
  file_.ImportUserInfo(Folder());
  EXPECT_TRUE(Exists("userinfo.require"));
  file_.ImportConfigInfo(Folder());  // none there: nothing happens
  EXPECT_EQ(Users(), 0);
}

TEST_F(UserInfoFileTest, WrittenFilesBroughtBackRestoreTheAccountsInAFreshDatabase) {
  CUserTable::saveUser(Account("13800000001", "tok-1", "pwd-1"));
  CUserTable::saveUser(Account("13800000002", "", ""));
  CUserTable::setActiveUser("13800000002");
  CConfigTable::SetValueNow("Translate", "Switch", "0");
  const std::vector<UserRow> before = CUserTable::getAllUsers();
  file_.WriteUserInfo(Folder());
  file_.WriteConfigInfo(Folder());

  // A fresh copy of the shipped database, as after a new installation.
  VekGlobal::ResetDatabaseForTest();
  std::string shipped;
  ASSERT_TRUE(win::ReadFileBytes(VEK_STAGED_DB, &shipped));
  ASSERT_TRUE(win::WriteFileBytes(dir_ + "/localdata/VEK.db", shipped));
  VekGlobal::InitCore();
  ASSERT_EQ(Users(), 0);

  Put("userinfo.require", Read("userinfo"));
  Put("configinfo.require", Read("configinfo"));
  file_.ImportUserInfo(Folder());
  file_.ImportConfigInfo(Folder());
  EXPECT_FALSE(Exists("userinfo.require"));
  EXPECT_FALSE(Exists("configinfo.require"));

  const std::vector<UserRow> after = CUserTable::getAllUsers();
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < after.size(); ++i) {
    EXPECT_EQ(after[i].Account, before[i].Account);
    EXPECT_EQ(after[i].Name, before[i].Name);
    EXPECT_EQ(after[i].Token, before[i].Token);
    EXPECT_EQ(after[i].Password, before[i].Password);
    EXPECT_EQ(after[i].Grade_id, before[i].Grade_id);
    EXPECT_EQ(after[i].SavePwd, before[i].SavePwd);
    EXPECT_EQ(after[i].PrivacyVersion, before[i].PrivacyVersion);
    EXPECT_EQ(after[i].UserType, before[i].UserType);
  }
  EXPECT_EQ(CUserTable::getActiveUser().Account, "13800000002");
  EXPECT_EQ(CUserTable::getUser("13800000001").Token, "tok-1");
  CString value;
  CConfigTable::GetValue("Translate", "Switch", value);
  EXPECT_EQ(value, "0");
}

}  // namespace
