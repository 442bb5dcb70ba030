// Adverts against the fake service: the type lists, the recommended adverts with the shown-today
// marks, the advert record, and the jump job feeding the dummy advert window "VEKBannerly".

#include <atomic>
#include <filesystem>
#include <functional>
#include <thread>

#include "client/server/advert_info.h"
#include "client/server/advert_store.h"
#include "client/app/advert_jobs.h"
#include "client/db/user_tables.h"
#include "tests/client/server/testutil/net_fixture.h"
#include "tools/fakeservice/file_host.h"
#include "platform/win/clock.h"
#include "platform/win/process.h"
#include "tests/platform/win/testutil/own_processes.h"

namespace {

namespace fs = std::filesystem;
using fake::ServiceReply;

// The run's configuration with the program's version given (the test switch off).
ProgramConfig VersionConfig(const char* version) {
  ProgramConfig config;
  config.version = version;
  return config;
}

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> fields(1);
  for (char c : text) {
    if (c == separator) {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

class AdvertTest : public NetFixture {
 protected:
  void SetUp() override {
    NetFixture::SetUp();
    ResourceRow row;
    row.ResID = "R7";
    row.Account = "S1";
    row.Grade = "7";
    row.Year = "2025";
    resourceRows_.SetCurrentUserInfo(row);
    config_.Update([](ProgramConfig& c) { c.version = "5.4.0"; });
    facts_.Update([](MachineFacts& f) { f.deviceId = "P9"; });
    adverts_.UseSources(Sources());
  }
  void TearDown() override {
    // Only what this test program started from its scratch folder, each by its id.
    testutil::EndOwnProcessesIn(dir_);
    NetFixture::TearDown();
  }
  void ScriptConfig(const std::string& entries) {
    service_->Script("m/recommend-v2/config", {ServiceReply::Ok("{\"config\":[" + entries + "]}")});
  }
  // The recommended adverts' request services, configuration and machine's facts, as the
  // start-up hands the run's.
  RecommendSources Sources() { return {requests_, &config_, &facts_}; }

  ProgramConfigRecord config_;
  MachineFactsRecord facts_;
  AdvertStore adverts_;  // the run's adverts of this test
};

TEST_F(AdvertTest, TypeListsReplacedOnlyByAnArray) {
  service_->Script("m/advertisement/list",
                   {ServiceReply::Ok("{\"advertisement\":[{\"id\":5,\"url\":\"u\",\"order\":\"3\",\"jump_type\":2,"
                                     "\"name\":\"N\"},{\"id\":\"6\"}]}"),
                    ServiceReply::Ok("{\"other\":1}"), ServiceReply::Ok("{\"advertisement\":[]}")});
  EXPECT_EQ(adverts_.FetchList(requests_, "1"), 0);
  auto lists = adverts_.Lists();
  ASSERT_EQ(lists["1"].size(), 2u);
  EXPECT_EQ(lists["1"][0]->id, "5");
  EXPECT_EQ(lists["1"][0]->order, 3);
  EXPECT_EQ(lists["1"][0]->jump_type, 2);
  EXPECT_EQ(lists["1"][0]->name, "N");
  EXPECT_EQ(service_->Calls("m/advertisement/list").back().Param("type"), "1");
  EXPECT_EQ(adverts_.FetchList(requests_, "1"), 0);
  EXPECT_EQ(adverts_.Lists()["1"].size(), 2u) << "no array keeps the list";
  EXPECT_EQ(adverts_.FetchList(requests_, "1"), 0);
  EXPECT_TRUE(adverts_.Lists()["1"].empty()) << "an empty array empties it";
  service_->Script("m/advertisement/list", {ServiceReply::Error(3, "no")});
  EXPECT_EQ(adverts_.FetchList(requests_, "5"), 3);
  EXPECT_EQ(adverts_.Lists().count("5"), 0u);
}

TEST_F(AdvertTest, ReloadSplitsByTypeAndDropsJumpAdvertsShownToday) {
  ScriptConfig(
      "{\"id\":\"j1\",\"type\":\"1\",\"url\":\"http://a\"},{\"id\":\"j2\",\"type\":\"1\"},"
      "{\"id\":\"i1\",\"type\":\"2\",\"img\":\"http://img\"},{\"id\":\"t1\",\"type\":\"3\",\"text\":\"hello\"},"
      "{\"id\":\"l1\",\"type\":\"4\"},{\"id\":\"x\",\"type\":\"12\"}");
  CAdvertSettingTable::SetShown("j1", "1", true, AdvertToday());
  CAdvertInfo info(Sources());
  ASSERT_EQ(info.JumpAd().size(), 1u);
  EXPECT_EQ(info.JumpAd()[0].id, "j2");
  EXPECT_EQ(info.JumpAdCount.load(), 1);
  EXPECT_EQ(info.IconAd().size(), 1u);
  EXPECT_EQ(info.TextAd()[0].text, "hello");
  EXPECT_EQ(info.LogoAdCount.load(), 1);
  const fake::ServiceCall call = service_->Calls("m/recommend-v2/config").back();
  std::vector<std::string> names = call.ParamNames();
  names.resize(7);
  EXPECT_EQ(names, (std::vector<std::string>{"sn", "username", "m_code", "r_code", "resource_id", "serial_id",
                                             "c_version"}));
  EXPECT_EQ(call.Param("username"), "S1");
  EXPECT_EQ(call.Param("m_code"), "P9") << "the machine's device id";
  EXPECT_EQ(call.Param("resource_id"), "R7");
  EXPECT_EQ(call.Param("c_version"), "5.4.0");

  CAdvertSettingTable::SetShown("j2", "1", true, AdvertToday());
  info.JumpAdPos = 1;
  info.Reload();
  EXPECT_TRUE(info.JumpAd().empty());
  EXPECT_EQ(info.JumpAdPos.load(), 0);

  service_->Script("m/recommend-v2/config", {ServiceReply::Ok("{}")});
  std::vector<RecommendAdRow> rows(1);
  EXPECT_EQ(CAdvertInfo::FetchRecommendConfig(requests_, "P9", "5.4.0", rows), -8888);
  EXPECT_TRUE(rows.empty());
}

// A store not given its sources (a part made without the start-up) makes adverts that stay
// empty: nothing is sent, nothing is shown.
TEST_F(AdvertTest, AStoreWithoutSourcesSendsNothing) {
  ScriptConfig("{\"id\":\"i1\",\"type\":\"2\",\"img\":\"http://img\"}");
  AdvertStore bare;
  CAdvertInfo* info = bare.Recommended();
  ASSERT_NE(info, nullptr);
  EXPECT_TRUE(info->IconAd().empty());
  EXPECT_EQ(info->IconAdCount.load(), 0);
  EXPECT_EQ(service_->CallCount("m/recommend-v2/config"), 0);
  // Given them, the next adverts made are loaded.
  bare.ReleaseRecommended();
  bare.UseSources(Sources());
  EXPECT_EQ(bare.Recommended()->IconAd().size(), 1u);
  EXPECT_EQ(service_->CallCount("m/recommend-v2/config"), 1);
}

TEST_F(AdvertTest, RecordHasTwentyOneFieldsAndKeepsThemInPlace) {
  ResourceRow row = resourceRows_.GetCurrentUserInfo();
  RecommendAdRow entry;
  entry.url = "http://ad/p?a=1;b=2";
  entry.id = "9";
  const struct {
    const char* name;
    const RecommendAdRow* entry;
    const char* grade;
    bool sent;
    std::vector<std::string> firstThree;
  } cases[] = {
      {"empty link", &entry, "7", true, {"http://ad/p?a=1%3Bb=2", "", "9"}},
      {"no entry", nullptr, "7", true, {"", "", "0"}},
      {"';' in the grade", &entry, "7;8", false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    row.Grade = c.grade;
    CString record;
    ASSERT_EQ(BuildAdvertRecord(c.entry, row, "5.4.0", record), c.sent);
    if (!c.sent) continue;
    const std::vector<std::string> fields = Split(record.GetString(), ';');
    ASSERT_EQ(fields.size(), 21u) << record.GetString();
    EXPECT_EQ(std::vector<std::string>(fields.begin(), fields.begin() + 3), c.firstThree);
    EXPECT_EQ(fields[5], "R7");
    EXPECT_EQ(fields[6], "5.4.0");
    EXPECT_EQ(fields[9], "7");
    EXPECT_EQ(fields[10], "2025");
    EXPECT_EQ(fields[20], "1");
  }
}

TEST_F(AdvertTest, JumpJobSendsOneRecordPerRunToTheAdvertWindow) {
  ScriptConfig("{\"id\":\"a\",\"type\":\"1\",\"url\":\"http://x/1\",\"link\":\"http://y/1\"},"
               "{\"id\":\"b\",\"type\":\"1\",\"url\":\"http://x/2\"},{\"id\":\"c\",\"type\":\"1\",\"url\":\"http://x/3\"}");
  fs::copy_file(std::string(VEK_TEST_BIN_DIR) + "/dummycompanion", dir_ + "/Bannerly");
  testutil::ScopedEnv title("DUMMY_TITLE", "VEKBannerly");
  testutil::ScopedEnv record("DUMMY_RECORD_DIR", dir_);
  testutil::ScopedEnv lifetime("DUMMY_LIFETIME_MS", "60000");
  CAdvertInfo* info = adverts_.Recommended();
  ASSERT_EQ(info->JumpAdCount.load(), 3);
  for (int i = 0; i < 3; ++i) (new CJumpADThread(adverts_, VersionConfig("6.0.2"), resourceRows_))->Execute();
  EXPECT_EQ(info->JumpAdPos.load(), 3);
  std::vector<std::string> payloads;
  for (const auto& entry : fs::directory_iterator(dir_)) {
    const std::string name = entry.path().filename().string();
    if (name.find(".copydata.") != std::string::npos) payloads.push_back(name);
  }
  std::sort(payloads.begin(), payloads.end());
  ASSERT_EQ(payloads.size(), 3u);
  const char* ids[] = {"a", "b", "c"};
  for (size_t i = 0; i < payloads.size(); ++i) {
    const std::string bytes = testutil::ReadText(dir_ + "/" + payloads[i]);
    ASSERT_EQ(bytes.size() % 2, 0u);
    const size_t units = bytes.size() / 2 - 1;
    EXPECT_EQ(bytes.substr(bytes.size() - 2), std::string(2, '\0')) << "the terminating zero is sent";
    std::string text;  // the record is ASCII here
    for (size_t u = 0; u < units; ++u) text += bytes[2 * u];
    EXPECT_EQ(bytes.size(), 2 * text.size() + 2);
    const std::vector<std::string> fields = Split(text, ';');
    ASSERT_EQ(fields.size(), 21u) << text;
    EXPECT_EQ(fields[2], ids[i]);
    EXPECT_EQ(fields[6], "6.0.2") << "the version the job was given";
  }
}

// The icon and logo jobs fetch their image with the transfer inputs they are handed: with their
// network test down nothing is asked of the file host; with the run's the image arrives.
TEST_F(AdvertTest, IconAndLogoImagesGoWithTheHandedTransferInputs) {
  fake::FileHost files(server_);
  const std::string icon = files.AddFile("/ad/icon.png", "icon bytes");
  const std::string logo = files.AddFile("/ad/logo.png", "logo bytes");
  ScriptConfig("{\"id\":\"i\",\"type\":\"2\",\"img\":\"" + icon + "\"},{\"id\":\"l\",\"type\":\"4\",\"img\":\"" +
               logo + "\"}");
  win::CreateDirectories(dir_ + "/Skin");
  win::CreateDirectories(dir_ + "/Temp");
  struct Case {
    const char* name;
    std::function<ThreadRequest*(TransferInputs)> make;
    const char* path;
    std::string file;
  } cases[] = {
      {"icon", [&](TransferInputs t) { return new CIconADThread(adverts_, nullptr, std::move(t)); }, "/ad/icon.png",
       dir_ + "/Skin/Icon_Top_Tab_Mobile.png"},
      {"logo", [&](TransferInputs t) { return new CLogoADThread(adverts_, nullptr, std::move(t)); }, "/ad/logo.png",
       dir_ + "/Temp/LogoAD.png"},
  };
  const NetworkTest down([] { return false; });
  for (const Case& c : cases) {
    EXPECT_EQ(c.make(TransferInputs::Of(&down, &config_, &lookups_))->Execute(), 0) << c.name;
    EXPECT_EQ(files.DownloadCount(c.path), 0) << c.name;
    EXPECT_FALSE(win::PathExists(c.file)) << c.name;
    EXPECT_EQ(c.make(requests_.Transfer())->Execute(), 0) << c.name;
    EXPECT_EQ(files.DownloadCount(c.path), 1) << c.name;
    EXPECT_EQ(testutil::ReadText(c.file), std::string(c.name) + " bytes");
  }
}

TEST_F(AdvertTest, NoAdvertWindowWithinTheRetriesSendsNothing) {
  ScriptConfig("{\"id\":\"a\",\"type\":\"1\",\"url\":\"http://x/1\"}");
  CAdvertInfo* info = adverts_.Recommended();
  win::ManualClock clock;
  win::SetClock(&clock);
  std::atomic<bool> done{false};
  std::thread job([&] {
    (new CJumpADThread(adverts_, VersionConfig("6.0.2"), resourceRows_))->Execute();
    done = true;
  });
  int advanced = 0;
  while (!done.load() && advanced < 100) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    clock.Advance(500);
    ++advanced;
  }
  job.join();
  win::SetClock(nullptr);
  EXPECT_TRUE(done.load());
  EXPECT_EQ(info->JumpAdPos.load(), 0) << "nothing sent, the position stays";
}

}  // namespace
