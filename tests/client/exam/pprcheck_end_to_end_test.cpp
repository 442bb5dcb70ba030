// The paper check mode from its window to the cloud task file: the program's window factory in
// check mode opens the window; two generated second-format papers are served by the fake file
// host, one of them without a ppr file its recording steps need; the numbers are typed with a
// carriage return and a line feed between them. The run initialises the program against the fake
// service, restarts the engine host (the scripted dummy staged as "EvalHost"), downloads both
// papers through the paper acquisition, sends one "domark" per recording step, and the window
// tallies the scripted answers. A second run with passing answers writes the cloud task file with
// the regions of both papers and opens the engine batch test with its auto-start.
#include <gtest/gtest.h>

#include <cjson/cJSON.h>

#include <algorithm>
#include <cstdlib>
#include <set>

#include "client/core/message_window.h"
#include "client/core/window_openers_front.h"
#include "client/app/app_context.h"
#include "client/app/frame_factory.h"
#include "client/core/program_config.h"
#include "client/core/study_context.h"
#include "client/db/resource_util.h"
#include "client/db/set_column_table.h"
#include "client/db/tbl_opr.h"
#include "client/exam/pprcheck_handler.h"
#include "tests/client/exam/testutil/pprcheck_fixture.h"
#include "client/paper/paper_v2_acquire.h"
#include "tests/client/paper/testutil/v2_paper.h"
#include "client/scoring/engine_test_wnd.h"
#include "client/server/set_list.h"
#include "client/ui/frame_makers.h"
#include "tools/fakeservice/file_host.h"

namespace {

namespace fs = std::filesystem;
using fake::ServiceReply;

// The test paper with its own template and content ids, the reading step scored in region "sz",
// and, with dropPpr, content r17 shipped without its first ppr file.
paperfix::V2Paper SecondPaper(bool dropPpr) {
  paperfix::V2Paper paper = v2test::Paper();
  const std::pair<const char*, const char*> ids[] = {{"T1", "T3"}, {"T2", "T4"}};
  for (auto& t : paper.templates) {
    for (const auto& [from, to] : ids) {
      if (t.id == from) t.id = to;
    }
    for (auto& [name, bytes] : t.files) {
      if (name != "res.json") continue;
      const std::string from = R"("evaluation_type":"read_sentence","engine_area":"gd")";
      const std::size_t at = bytes.find(from);
      if (at != std::string::npos) bytes.replace(at, from.size(), R"("evaluation_type":"read_sentence","engine_area":"sz")");
    }
    for (auto& c : t.contents) {
      c.realId = "r1" + c.realId.substr(1);
      if (dropPpr && c.codeId == "c1") c.pprFiles.erase(c.pprFiles.begin());
    }
  }
  return paper;
}

// The test paper with ids of its own ("T5", "T6", r27...) and no recording step.
paperfix::V2Paper PaperWithoutRecording() {
  paperfix::V2Paper paper = v2test::Paper();
  for (auto& t : paper.templates) {
    t.id = t.id == "T1" ? "T5" : "T6";
    for (auto& [name, bytes] : t.files) {
      if (name != "ctrl.json") continue;
      const std::size_t from = bytes.find(R"({"order":"2")");
      const std::size_t to = bytes.find(R"("Extendedfield1":"1"},)", from);
      if (from != std::string::npos && to != std::string::npos) {
        bytes.erase(from, to + std::string(R"("Extendedfield1":"1"},)").size() - from);
      }
    }
    for (auto& c : t.contents) c.realId = "r2" + c.realId.substr(1);
  }
  return paper;
}

class PPRCheckEndToEndTest : public pprtest::PPRCheckFixture {
 protected:
  void SetUp() override {
    PPRCheckFixture::SetUp();
    InstallFrameMakers(context_);
    CMessageWindow::Instance();  // the UI thread's task window
    factory_ = &frameFactory_;
    factory_->UseFrameMakers(&context_.frameMakers);  // the makers the test's context registered
    context_.openers = WindowOpeners(factory_);
    CEngineTest::endProcess = nullptr;
    context_.config.Update([this](ProgramConfig& c) { c.dataFolder = (dir_ + "/data").c_str(); });
    context_.paperStates.Clear();
    fs::create_directories(dir_ + "/data/common");
    testutil::WriteText(dir_ + "/data/common/pc-listen.html", "<html></html>");
  }
  void TearDown() override {
    if (HWND batch = ::FindWindow(nullptr, "Vek中学")) ::DestroyWindow(batch);
    PPRCheckFixture::TearDown();
    // The program's hooks and the makers keep this test's context by reference: none outlives it.
    factory_->UsePaperCheckMode(0);
  }
  CFrameFactory frameFactory_;  // the test's own window factory
  CFrameFactory* factory_ = nullptr;
  struct Served {
    std::string pubNo, name;
    paperfix::V2Paper paper;
  };
  // The papers' packages on the file host and their rows from the service's set list.
  void ServePapers(fake::FileHost& host, const std::vector<Served>& papers) {
    ResourceRow resource;
    resource.ID = "e1";
    resource.ResID = "r-e2e";
    context_.resourceRows.SetCurrentUserInfo(resource);  // the run's rows, which its services carry
    SetColumnRow column;
    column.L1_id = "1";
    column.L2_id = "4";
    column.ResID = "r-e2e";
    CSetColumnTable::insertRow(column);
    std::string data;
    for (const Served& p : papers) {
      const paperfix::V2Served served = paperfix::BuildV2(p.paper);
      for (const auto& [path, bytes] : served.files) host.AddFile(path, bytes);
      if (!data.empty()) data += ",";
      data += R"({"id":")" + p.pubNo + R"(","type":"4","column":"Unit 2","name":")" + p.name +
              R"(","new_struct":1,"structs":)" + served.structs + "}";
    }
    service_->Script("g/set/list", {ServiceReply::Ok(R"({"engine_area":"gd","base_url":")" + server_.BaseUrl() +
                                                     R"(","data":[)" + data + "]}")});
    ASSERT_EQ(CResourceUtil::GetSetListFromServer(requests_, "", "4", 0, 0, 1), 0);
  }
  // The check mode's window as the factory opens it.
  void OpenInCheckMode() {
    factory_->UsePaperCheckMode(1);
    EXPECT_EQ(WindowOpeners(factory_).OpenStartup(), nullptr);
    harness_->PumpUntilIdle();
    HWND window = ::FindWindow(nullptr, "PPRCheck");
    ASSERT_NE(window, nullptr);
    frame_ = dynamic_cast<CPPRCheckFrame*>(reinterpret_cast<DuiLib::CWindowWnd*>(::GetWindowLongPtr(window, GWLP_USERDATA)));
    ASSERT_NE(frame_, nullptr);
    hwnd_ = window;
  }
  // The "domark" texts the scripted engine hosts received, in order. The files are
  // "EvalHost.<pid>.copydata.<n>": process ids wrap around and n is not zero-padded, so the
  // order is the time each file was written, then n as a number.
  std::vector<std::string> Domarks() const {
    struct Received {
      fs::file_time_type written;
      long n;
      std::string text;
    };
    std::vector<Received> files;
    for (const auto& e : fs::directory_iterator(dir_)) {
      const std::string name = e.path().filename().string();
      const std::size_t at = name.find(".copydata.");
      if (name.rfind("EvalHost.", 0) == 0 && at != std::string::npos) {
        files.push_back({e.last_write_time(), std::strtol(name.c_str() + at + 10, nullptr, 10),
                         testutil::ReadText(e.path().string())});
      }
    }
    std::sort(files.begin(), files.end(), [](const Received& a, const Received& b) {
      return a.written != b.written ? a.written < b.written : a.n < b.n;
    });
    std::vector<std::string> out;
    for (const Received& f : files) {
      if (f.text.find("\"domark\"") != std::string::npos) out.push_back(f.text);
    }
    return out;
  }
};

TEST_F(PPRCheckEndToEndTest, TwoPapersAreCheckedThenTheCloudBatchTestStarts) {
  // The service lists three papers; their packages are on the file host.
  fake::FileHost host(server_);
  ServePapers(host, {{"881", "Paper One", v2test::Paper()},
                     {"882", "Paper Two", SecondPaper(true)},
                     {"883", "Paper Three", PaperWithoutRecording()}});

  // Check mode: the factory opens only the check window.
  OpenInCheckMode();
  ASSERT_FALSE(HasFatalFailure());

  // First run: the first answer is 28684, the others pass.
  std::string marks = "28684\t0\n";
  for (int i = 0; i < 30; ++i) marks += "0\t4.0\n";
  StageScriptedEvalHost(marks);
  StartRun("881\r\n882");
  EXPECT_FALSE(Control("check")->IsEnabled());
  ASSERT_TRUE(RunUntil([&] { return !boxes_.empty(); }, 20000, 10)) << Text("msg");
  EXPECT_EQ(boxes_[0], "以下试题需要重新检测\n881\n");
  EXPECT_TRUE(Control("check")->IsEnabled());
  EXPECT_EQ(Text("msg"), "[2/2] 检测完成!!");

  const std::vector<std::string> domarks = Domarks();
  std::vector<std::string> firstPaper, secondPaper;
  for (const std::string& d : domarks) {
    cJSON* task = cJSON_Parse(d.c_str());
    ASSERT_NE(task, nullptr) << d;
    const int itemId = CPPRCheckFrame::ItemIdOfTask(cJSON_GetObjectItem(task, "id")->valuestring);
    EXPECT_STREQ(cJSON_GetObjectItem(task, "sender")->valuestring, "PPRCheck");
    EXPECT_NE(std::string(cJSON_GetObjectItem(cJSON_GetObjectItem(task, "content"), "wavefile")->valuestring).find("test.wav"),
              std::string::npos);
    cJSON_Delete(task);
    (CTblOpr::getPaperPubNoByItemID(itemId) == "882" ? secondPaper : firstPaper).push_back(d);
  }
  ASSERT_FALSE(firstPaper.empty());
  EXPECT_EQ(secondPaper.size(), firstPaper.size()) << "one per recording step of each paper";
  EXPECT_EQ(frame_->Failures(), 1);
  EXPECT_EQ(frame_->Successes(), static_cast<int>(domarks.size()) - 1);
  EXPECT_EQ(frame_->MissingFiles(), static_cast<int>(secondPaper.size())) << "the second paper's ppr file";
  EXPECT_EQ(frame_->TaskDescriptions().size(), domarks.size());
  const std::string log = Log();
  EXPECT_NE(log.find("PPRcheck Fail[file not exists]"), std::string::npos);
  EXPECT_NE(log.find("err code 28684"), std::string::npos);
  EXPECT_TRUE(frames_.engineTests.empty());

  // The recording steps' keys, for the service's scoring resources.
  std::vector<std::string> keys;
  {
    CppSQLite3Query q = CBaseOpr::execQuery("select distinct PublishID from ItemCtrl where Playtype='action.record'");
    for (; !q.eof(); q.nextRow()) keys.emplace_back(q.getStringField("PublishID"));
  }
  ASSERT_FALSE(keys.empty());
  auto resources = [&keys](const std::string& prefix) {
    std::string batch;
    for (const std::string& key : keys) {
      if (key.rfind(prefix, 0) != 0) continue;
      const std::size_t cut = key.rfind('_');
      if (!batch.empty()) batch += ",";
      batch += R"({"entity_id":")" + key.substr(0, cut) + R"(","order":)" + key.substr(cut + 1) +
               R"(,"res_id":"R-)" + key + R"(","mark_type":""})";
    }
    return ServiceReply::Ok(R"({"batch":[)" + batch + "]}");
  };
  service_->Script("g/set/ppr-res", {resources("r7"), resources("r17"), ServiceReply::Ok(R"({"batch":[]})")});
  testutil::WriteText(dir_ + "/test.ini", "[AICloud]\nbatch_test_engine_list=v1\n");

  // Second run, with a third paper that has no recording step: it is only checked for its files
  // and the run does not wait for answers to it. Every answer passes; the cloud task file and
  // the batch test follow.
  boxes_.clear();
  marks.clear();
  for (int i = 0; i < 30; ++i) marks += "0\t4.0\n";
  StageScriptedEvalHost(marks);
  StartRun("881\r\n882\r\n883", false);
  ASSERT_TRUE(RunUntil([&] { return ::FindWindow(nullptr, "Vek中学") != nullptr; }, 20000, 10)) << Text("msg");
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(Text("msg"), "[3/3] 检测完成!!");
  EXPECT_FALSE(Control("check")->IsEnabled()) << "stays off after the batch test started";
  EXPECT_EQ(Count(Log(), "Engine return timeout"), 0) << "no wait was left to the time-out";
  EXPECT_GT(Count(Log(), "pprcheck step checked: 883"), 0);
  EXPECT_EQ(frame_->Failures(), 0);
  const std::vector<std::string> all = Domarks();
  EXPECT_EQ(all.size(), 2 * domarks.size());
  for (std::size_t i = domarks.size(); i < all.size(); ++i) {
    EXPECT_NE(all[i].find("test_2.wav"), std::string::npos) << "the second recording was chosen";
  }

  const std::string text = testutil::ReadText(dir_ + "/temp/AICloud_data_file.txt");
  cJSON* tasks = cJSON_Parse(text.c_str());
  ASSERT_TRUE(cJSON_IsArray(tasks)) << text;
  std::set<std::string> regions;
  int count = 0;
  const cJSON* task = nullptr;
  cJSON_ArrayForEach(task, tasks) {
    ++count;
    const std::string account = cJSON_GetObjectItem(task, "account")->valuestring;
    const std::string region = cJSON_GetObjectItem(task, "region")->valuestring;
    EXPECT_EQ(region, account.rfind("882_", 0) == 0 ? "sz" : "gd") << account;
    regions.insert(region);
    EXPECT_EQ(std::string(cJSON_GetObjectItem(task, "wav")->valuestring), dir_ + "\\load\\test.wav");
    EXPECT_EQ(std::string(cJSON_GetObjectItem(task, "category")->valuestring), "read_sentence");
  }
  cJSON_Delete(tasks);
  EXPECT_EQ(count, static_cast<int>(keys.size()));
  EXPECT_EQ(regions, (std::set<std::string>{"gd", "sz"}));
  HWND batch = ::FindWindow(nullptr, "Vek中学");
  char cls[64] = {};
  ::GetClassName(batch, cls, sizeof cls);
  EXPECT_STREQ(cls, "EngineTest");
}

}  // namespace

namespace {

// The engine host gone when a recording step is due: the run ends at once without its end
// message, so the window stays in the running state and its timer goes on releasing nothing.
TEST_F(PPRCheckEndToEndTest, EngineCrashEndsTheRunWithoutItsEndMessage) {
  fake::FileHost host(server_);
  ServePapers(host, {{"881", "Paper One", v2test::Paper()}});
  OpenInCheckMode();
  ASSERT_FALSE(HasFatalFailure());
  StageScriptedEvalHost("0\t4.0\n");
  StartRun("881");
  // The download is under way: the engine host goes.
  ASSERT_TRUE(RunUntil([&] { return Text("msg") == "[1/1] Paper One (881) 评分中..."; }, 20000, 10)) << Text("msg");
  ASSERT_EQ(testutil::EndOwnProcesses([&](const std::string& exePath) { return exePath == dir_ + "/EvalHost"; }), 1);
  ASSERT_TRUE(RunUntil([&] { return Text("msg").rfind("引擎崩溃 setid:881, entityid:", 0) == 0; }, 20000, 10))
      << Text("msg");
  EXPECT_TRUE(Domarks().empty());
  EXPECT_NE(Log().find("PPRcheck Fail: engine crashed, setid:881"), std::string::npos);
  // No end message: no box, no batch test, "check" stays off and the timer keeps running.
  harness_->Advance(70000, 1000);
  harness_->PumpUntilIdle();
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(::FindWindow(nullptr, "Vek中学"), nullptr);
  EXPECT_FALSE(Control("check")->IsEnabled());
  EXPECT_GE(Count(Log(), "pprcheck fail Engine return timeout, paperpubno: 881"), 1);
}

}  // namespace
