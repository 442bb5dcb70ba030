#include "client/server/log_collect_util.h"

#include <minizip/unzip.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <regex>

#include "client/core/program_config.h"
#include "client/core/vek_global.h"
#include "client/db/resource_rows.h"
#include "tests/client/server/testutil/net_fixture.h"
#include "tests/client/server/testutil/tls_store.h"
#include "tools/fakeservice/object_store.h"

namespace {

// Entry name -> content of every entry of a zip file; "!" maps to an error text when the zip
// cannot be read.
std::map<std::string, std::string> ZipEntries(const std::string& path) {
  std::map<std::string, std::string> entries;
  unzFile zip = unzOpen64(path.c_str());
  if (zip == nullptr) return {{"!", "cannot open"}};
  for (int rc = unzGoToFirstFile(zip); rc == UNZ_OK; rc = unzGoToNextFile(zip)) {
    char name[1024] = {0};
    unz_file_info64 info{};
    unzGetCurrentFileInfo64(zip, &info, name, sizeof(name) - 1, nullptr, 0, nullptr, 0);
    std::string content(info.uncompressed_size, '\0');
    if (unzOpenCurrentFile(zip) != UNZ_OK ||
        unzReadCurrentFile(zip, content.data(), static_cast<unsigned>(content.size())) !=
            static_cast<int>(content.size())) {
      entries["!"] = std::string("cannot read ") + name;
    }
    unzCloseCurrentFile(zip);
    entries[name] = content;
  }
  unzClose(zip);
  return entries;
}

class LogCollectUtilTest : public NetFixture {
 protected:
  void SetUp() override {
    NetFixture::SetUp();
    tls_.emplace();
    ASSERT_TRUE(tls_->Started());
    store_ = &tls_->Store();
    tls_->FillConfig(serviceConfig_);
    store_->RequireCredentials("AKID", "store-secret");
    // A store on the plain service server: reachable, but not a host the client may trust.
    plain_ = std::make_unique<fake::ObjectStore>(server_);
    plain_->RequireCredentials("AKID", "store-secret");
    win::CreateDirectories(dir_ + "/config");
    ASSERT_TRUE(win::WriteFileBytes(dir_ + "/config/apprt.cfg",
                                    "{\"configname\":\"" + server_.Url("/oss/config") + "\"}"));
    config_ = Policy(tls_->UploadUrl());
    server_.AddRoute("GET", "/oss/config", [this](const fake::Request&) { return fake::Reply::Json(200, config_); });
    service_->Script("m/feedback/submit", {fake::ServiceReply::Ok("{}")});
    session_.SetAccountName("stu01");
    session_.SetToken("tok-secret");
    requests_ = RequesterRequests(requester_, &resourceRows_);
    facts_.osDescription = "Debian 12";
    facts_.deviceId = "P9";
    ResourceRow entry;
    entry.Name = "初中 英语";
    resourceRows_.SetCurrentUserInfo(entry);
  }
  void TearDown() override {
    server_.Stop();
    plain_.reset();
    tls_.reset();
    NetFixture::TearDown();
  }
  std::string Policy(const std::string& host) const {
    return "{\"dir\":\"dump/\",\"host\":\"" + host +
           "\",\"accessid\":\"AKID\",\"policy\":\"cG9saWN5\",\"signature\":\"" + store_->SignPolicy("cG9saWN5") +
           "\",\"callback\":\"Y2I=\"}";
  }
  // Writes the file under exactly that name (the platform's writes would reuse a name in
  // another letter case).
  void Write(const std::string& relative, const std::string& bytes) {
    std::string path = dir_ + "/" + relative;
    std::filesystem::create_directories(path.substr(0, path.rfind('/')));
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    ASSERT_TRUE(out.good()) << path;
  }
  std::string MakeZip() {
    Write("Log/AppLog/log_20240315.log", "a line\r\n");
    CString zip;
    EXPECT_TRUE(CLogCollectUtil::CollectLogs({"20240315"}, zip, "stu01"));
    return zip.GetString();
  }

  std::optional<testutil::TlsObjectStore> tls_;
  fake::ObjectStore* store_ = nullptr;
  std::unique_ptr<fake::ObjectStore> plain_;
  std::string config_;
  MachineFacts facts_;
  // The feedback goes through a requester over the fixture's session and run configuration (its
  // base address the fake service), as the run's does.
  SignedRequester requester_{{&session_, &serviceConfig_, WindowOpeners()}};
};

TEST_F(LogCollectUtilTest, OneDayCollectsClientAndUpdaterLogs) {
  Write("Log/AppLog/log_20240315.log", "client day\r\n");
  Write("Log/AppLog/log_20240315.LOG", "wrong case");
  Write("Log/AppLog/log_20240316.log", "other day");
  Write("Log/Other/log_20240315.log", "second folder");
  Write("Temp/update/log/update_20240315.txt", "updater");
  Write("Temp/update/log/sub/x20240315y.log", "updater sub");
  Write("Temp/update/log/update_20240316.txt", "other day");

  CString zip;
  ASSERT_TRUE(CLogCollectUtil::CollectLogs({"20240315"}, zip, "stu01"));
  std::string name = zip.GetString();
  EXPECT_EQ(name.rfind(dir_ + "\\log_stu01_", 0), 0u) << name;
  EXPECT_TRUE(std::regex_match(name.substr(name.rfind('\\') + 1), std::regex("log_stu01_\\d{8}_\\d{6}\\.zip")))
      << name;
  std::map<std::string, std::string> expected = {
      {"AppLog\\log_20240315.log", "client day\r\n"},
      {"Other\\log_20240315.log", "second folder"},
      {"\\UpdateLog\\update_20240315.txt", "updater"},
      {"\\UpdateLog\\sub\\x20240315y.log", "updater sub"},
  };
  EXPECT_EQ(ZipEntries(win::ResolvePath(name)), expected);
}

// Collections within one second each get their own zip, and a file already there under the
// name is never written over.
TEST_F(LogCollectUtilTest, EveryCollectionGetsAZipOfItsOwn) {
  Write("Log/AppLog/log_20240315.log", "a line\r\n");
  // Files already named like the zips of this second and the next few.
  std::vector<std::string> taken;
  const std::time_t now = std::time(nullptr);
  for (int ahead = 0; ahead < 5; ++ahead) {
    const std::time_t at = now + ahead;
    std::tm local{};
    localtime_r(&at, &local);
    char stamp[32];
    std::strftime(stamp, sizeof(stamp), "%Y%m%d_%H%M%S", &local);
    taken.push_back(dir_ + "/log_stu01_" + stamp + ".zip");
    Write(taken.back().substr(dir_.size() + 1), "not a zip of ours");
  }
  std::vector<std::string> zips;
  for (int i = 0; i < 3; ++i) {
    CString zip;
    ASSERT_TRUE(CLogCollectUtil::CollectLogs({"20240315"}, zip, "stu01"));
    zips.push_back(win::ResolvePath(zip.GetString()));
  }
  for (std::size_t i = 0; i < zips.size(); ++i) {
    EXPECT_TRUE(std::regex_match(zips[i].substr(zips[i].rfind('/') + 1),
                                 std::regex("log_stu01_\\d{8}_\\d{6}_\\d+\\.zip")))
        << zips[i];
    EXPECT_EQ(ZipEntries(zips[i]), (std::map<std::string, std::string>{{"AppLog\\log_20240315.log", "a line\r\n"}}))
        << zips[i];
    for (std::size_t j = 0; j < i; ++j) EXPECT_NE(zips[i], zips[j]);
  }
  for (const std::string& path : taken) {
    std::string bytes;
    ASSERT_TRUE(win::ReadFileBytes(path, &bytes));
    EXPECT_EQ(bytes, "not a zip of ours") << path;
  }
}

TEST_F(LogCollectUtilTest, NoFilesGiveAnEmptyZip) {
  CString zip;
  EXPECT_TRUE(CLogCollectUtil::CollectLogs({"20240315"}, zip, "stu01"));
  std::string bytes;
  ASSERT_TRUE(win::ReadFileBytes(win::ResolvePath(zip.GetString()), &bytes));
  // Only the end record of an archive without entries.
  EXPECT_EQ(bytes.size(), 22u);
  EXPECT_EQ(bytes.rfind("PK\x05\x06", 0), 0u);
}

TEST_F(LogCollectUtilTest, FailedAddOnDayOneFailsTheCollection) {
  // Day one's client log opens but cannot be read; its updater file is then skipped.
  std::filesystem::create_directories(dir_ + "/Log/AppLog");
  ASSERT_EQ(symlink("/proc/self/mem", (dir_ + "/Log/AppLog/log_20240315.log").c_str()), 0);
  Write("Temp/update/log/update_20240315.txt", "skipped");
  Write("Log/AppLog/log_20240316.log", "day two");

  CString zip;
  EXPECT_FALSE(CLogCollectUtil::CollectLogs({"20240315", "20240316"}, zip, "stu01"));
  std::map<std::string, std::string> entries = ZipEntries(win::ResolvePath(zip.GetString()));
  EXPECT_EQ(entries.count("AppLog\\log_20240316.log"), 1u);
  EXPECT_EQ(entries.count("\\UpdateLog\\update_20240315.txt"), 0u);
  EXPECT_NE(Log().find("log collection failed to add"), std::string::npos);
}

TEST_F(LogCollectUtilTest, UploadStoresTheZipAndFilesTheFeedback) {
  store_->Script({fake::Reply::Json(200, "{\"Status\":\"OK\"}")});
  std::string zip = MakeZip();
  ASSERT_TRUE(CLogCollectUtil::UploadLogZip(requests_, zip.c_str(), "客服系统上传日志", "", facts_, "5.1.0"));

  ASSERT_EQ(server_.Requests("GET", "/oss/config").size(), 1u);
  EXPECT_EQ(server_.Requests("GET", "/oss/config")[0].Query("dir"), "dump");
  std::string key = "dump/" + zip.substr(zip.rfind('\\') + 1);
  std::optional<fake::StoredObject> object = store_->Object(key);
  ASSERT_TRUE(object.has_value()) << key;
  std::string bytes;
  win::ReadFileBytes(win::ResolvePath(zip), &bytes);
  EXPECT_EQ(object->content, bytes);
  std::vector<std::string> names;
  for (const fake::FormField& f : object->fields) names.push_back(f.name);
  EXPECT_EQ(names, (std::vector<std::string>{"OSSAccessKeyId", "policy", "signature", "callback", "key",
                                             "success_action_status", "submit"}));
  fake::Request post = tls_->Server().Requests("POST", "/oss").at(0);
  EXPECT_EQ(post.form.at(6).name, "file");
  EXPECT_EQ(post.Header("Expect"), "");

  ASSERT_EQ(service_->CallCount("m/feedback/submit"), 1);
  fake::ServiceCall call = service_->Calls("m/feedback/submit")[0];
  std::vector<std::string> params = call.ParamNames();
  params.resize(9);
  EXPECT_EQ(params, (std::vector<std::string>{"sn", "token", "client_version", "r_code", "system_type", "m_code",
                                              "feedback_content", "system_version", "m_name"}));
  struct Expect {
    const char* name;
    const char* value;
  } values[] = {{"sn", "test"},
                {"token", "tok-secret"},
                {"client_version", "5.1.0"},
                {"r_code", "stu01"},
                {"system_type", "9"},
                {"m_code", "P9"},
                {"feedback_content", "{\"Status\":\"OK\",\"feedback\":\"客服系统上传日志\",\"contact\":\"\"}"},
                {"system_version", "Debian 12"},
                {"m_name", "初中 英语"}};
  for (const Expect& v : values) EXPECT_EQ(call.Param(v.name), v.value) << v.name;
  const std::string log = Log();
  EXPECT_EQ(log.find("tok-secret"), std::string::npos);
  // The feedback is logged by its length only, in the form's reply and in the request.
  EXPECT_EQ(log.find("客服系统上传日志"), std::string::npos);
  EXPECT_NE(log.find("feedback 24 bytes, contact 0 bytes"), std::string::npos);
  EXPECT_NE(log.find(R"("feedback_content":"()"), std::string::npos);
}

// The feedback signs with the session it is handed.
TEST_F(LogCollectUtilTest, FeedbackCarriesTheSessionHanded) {
  store_->Script({fake::Reply::Json(200, "{}")});
  ASSERT_TRUE(CLogCollectUtil::UploadLogZip(requests_, MakeZip().c_str(), "fb", "", facts_, "5.1.0"));
  fake::ServiceCall call = Last("m/feedback/submit");
  EXPECT_EQ(call.Param("token"), "tok-secret");
  EXPECT_EQ(call.Param("r_code"), "stu01");

  session_.SetToken("");
  session_.SetAccountName("");
  store_->Script({fake::Reply::Json(200, "{}")});
  ASSERT_TRUE(CLogCollectUtil::UploadLogZip(requests_, MakeZip().c_str(), "fb", "", facts_, "5.1.0"));
  call = Last("m/feedback/submit");
  EXPECT_EQ(call.Param("token"), "") << "none signed in: no token";
  EXPECT_EQ(call.Param("r_code"), "");
}

TEST_F(LogCollectUtilTest, UploadFailures) {
  std::string zip = MakeZip();
  fake::Reply cut = fake::Reply::Text(200, "{}");
  cut.breakAfter = 0;
  // The fixture's service is on this machine; a store on this machine is refused while the
  // service is elsewhere (a service on this machine may keep its store here too).
  auto serviceElsewhere = [this] { serviceConfig_.requestBase.Set("https://api.norvanevek.cn"); };
  struct Case {
    const char* name;
    std::function<void()> arrange;
    bool ok;
    const char* logText;  // nullptr: none of the failure texts
    bool refused;         // the policy's host was refused before any post
    int feedbackCalls;
    const char* content;  // the feedback content sent
  } cases[] = {
      {"zip missing", [&] { win::RemoveFile(win::ResolvePath(zip)); }, false, "Zip File Not Exist", false, 0,
       nullptr},
      {"config transfer fails", [&] { server_.Script("GET", "/oss/config", {cut}); }, false,
       "Upload Url Request Failed", false, 0, nullptr},
      {"config not JSON", [&] { config_ = "<html>"; }, false, "UploadFile Config Json NULL", false, 0, nullptr},
      {"no host", [&] { config_ = "{\"dir\":\"dump/\",\"accessid\":\"AKID\"}"; }, false, "UpLoad File Failed",
       true, 0, nullptr},
      {"plain http host",
       [&] {
         serviceElsewhere();
         config_ = Policy(plain_->UploadUrl());
       },
       false, "UpLoad File Failed", true, 0, nullptr},
      {"https on another domain",
       [&] {
         serviceElsewhere();
         config_ = Policy("https://127.0.0.1:" + std::to_string(tls_->Server().Port()) + "/oss");
       },
       false, "UpLoad File Failed", true, 0, nullptr},
      {"service and store on this machine", [&] { config_ = Policy(plain_->UploadUrl()); }, true, nullptr, false, 1,
       ""},
      {"service on this machine, store elsewhere", [&] { config_ = Policy("http://upload.example.net/oss"); }, false,
       "UpLoad File Failed", true, 0, nullptr},
      {"store refuses", [&] { store_->Script({fake::Reply::Text(403, "denied")}); }, false, "UpLoad File Failed",
       false, 0, nullptr},
      {"service refuses", [&] { service_->Script("m/feedback/submit", {fake::ServiceReply::Error(500, "no")}); },
       false, nullptr, false, 1, ""},
      {"callback not JSON", [] {}, true, nullptr, false, 1, ""},
  };
  const char* texts[] = {"Zip File Not Exist", "Upload Url Request Failed", "UploadFile Config Json NULL",
                         "UpLoad File Failed"};
  std::string zipBytes;
  win::ReadFileBytes(win::ResolvePath(zip), &zipBytes);
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    win::WriteFileBytes(win::ResolvePath(zip), zipBytes);
    server_.Script("GET", "/oss/config", {});
    store_->Script({});
    service_->Script("m/feedback/submit", {fake::ServiceReply::Ok("{}")});
    ResetLogForTest();
    std::string logFolder = dir_ + "/log-" + std::to_string(&c - cases);
    std::filesystem::create_directories(logFolder);
    SetLogFolder(logFolder);
    int before = service_->CallCount("m/feedback/submit");
    int uploadsBefore = store_->UploadCount();
    c.arrange();
    EXPECT_EQ(CLogCollectUtil::UploadLogZip(requests_, zip.c_str(), "fb", "", facts_, "5.1.0"), c.ok);
    std::string log = Log();
    for (const char* text : texts) {
      bool expected = c.logText != nullptr && std::string(c.logText) == text;
      EXPECT_EQ(log.find(text) != std::string::npos, expected) << text;
    }
    EXPECT_EQ(log.find("Upload host refused") != std::string::npos, c.refused);
    if (c.refused) EXPECT_EQ(store_->UploadCount(), uploadsBefore) << "nothing is posted to a refused host";
    EXPECT_EQ(service_->CallCount("m/feedback/submit") - before, c.feedbackCalls);
    if (c.content) EXPECT_EQ(service_->Calls("m/feedback/submit").back().Param("feedback_content"), c.content);
    config_ = Policy(tls_->UploadUrl());
    serviceConfig_.requestBase.Set(service_->BaseUrl().c_str());
  }
  EXPECT_EQ(plain_->UploadCount(), 1) << "outside the object store's domain, only the service on this machine's own store takes the zip";
}

TEST_F(LogCollectUtilTest, FormReplyIsCollectedWhole) {
  fake::Reply trickle = fake::Reply::Json(200, "{\"filename\":\"dump/x.zip\",\"size\":12}");
  trickle.bytesPerSecond = 20;  // one byte per write
  const std::string added = ",\"feedback\":\"意见 1\",\"contact\":\"13800000000\"}";
  const std::string full(65536 - 8, 'y');
  struct Case {
    const char* name;
    fake::Reply reply;
    bool ok;
    std::string content;  // after the post; "kept" when unchanged
  } cases[] = {
      {"one-byte chunks", trickle, true, "{\"filename\":\"dump/x.zip\",\"size\":12" + added},
      {"not JSON", fake::Reply::Text(200, "plain"), true, "kept"},
      {"JSON but no object", fake::Reply::Json(200, "[1,2]"), true, "kept"},
      {"status 403", fake::Reply::Json(403, "{\"a\":1}"), false, "kept"},
      {"status 201", fake::Reply::Json(201, "{\"a\":1}"), false, "kept"},
      {"longer than 64 KiB", fake::Reply::Json(200, "{\"a\":\"" + std::string(70000, 'x') + "\"}"), false, "kept"},
      {"exactly 64 KiB", fake::Reply::Json(200, "{\"a\":\"" + full + "\"}"), true, "{\"a\":\"" + full + "\"" + added},
  };
  Write("upload.bin", "zip bytes");
  std::vector<CurlFormField> fields = {{"OSSAccessKeyId", "AKID"},
                                       {"policy", "cG9saWN5"},
                                       {"signature", store_->SignPolicy("cG9saWN5").c_str()},
                                       {"key", "dump/x.zip"}};
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    store_->Script({c.reply});
    CString content = "kept";
    EXPECT_EQ(CLogCollectUtil::PostLogForm(fields, (dir_ + "/upload.bin").c_str(), tls_->UploadUrl().c_str(),
                                           "意见 1", "13800000000", content),
              c.ok);
    EXPECT_EQ(std::string(content.GetString()), c.content);
  }
  EXPECT_EQ(store_->Object("dump/x.zip")->content, "zip bytes");
  EXPECT_EQ(Log().find("意见 1"), std::string::npos) << "the feedback text is not logged";
  EXPECT_EQ(Log().find("13800000000"), std::string::npos) << "the contact is not logged";
  EXPECT_NE(Log().find("reply longer than 65536 bytes"), std::string::npos);
  EXPECT_NE(Log().find("responseCode=403"), std::string::npos);
}

}  // namespace

TEST(LogCollectFileName, TextAfterTheLastBackslash) {
  EXPECT_EQ(CLogCollectUtil::GetFileName("C:\\app\\log_a_1.zip"), "log_a_1.zip");
  EXPECT_EQ(CLogCollectUtil::GetFileName("plain.zip"), "plain.zip");
  EXPECT_EQ(CLogCollectUtil::GetFileName("dir\\"), "");
}
