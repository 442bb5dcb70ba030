// Crash dumps: the dumper writing a minidump and a journal record from a real fault in a fresh
// copy of the test program, and the upload of the crash folder at the next start against the
// fake object store and service.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <optional>

#include "client/app/app_context.h"
#include "client/app/install_services.h"
#include "client/app/mini_dumper.h"
#include "client/app/upload_dump_thread.h"
#include "client/core/app_paths.h"
#include "client/server/activation.h"
#include "tests/client/server/testutil/net_fixture.h"
#include "tests/client/server/testutil/tls_store.h"
#include "platform/dbghelp/crash_journal.h"
#include "tests/platform/dbghelp/testutil/minidump_reader.h"
#include "platform/win/module.h"
#include "tests/platform/win/testutil/fault.h"

namespace {

// Drives the crash pipeline end to end and judges it by what it leaves behind: files in the crash
// folder and BackUp, objects in the store, feedback calls and log text. The upload tests put files
// in the crash folder, call Execute directly and check the results after it returns. Their policy
// route answers with whatever config_ holds at that moment, so a test may change it after SetUp.
// The last test faults in a child process, and the parent reads the dump and the journal from a
// folder both know. The journal path and the app directory are process-wide, so tests that set
// them for themselves clear them at the end.
void WriteExact(const std::string& path, const std::string& bytes) {
  // The path must contain a slash: without one rfind gives npos, the whole path is kept and a
  // directory is made under the file's own name.
  std::filesystem::create_directories(path.substr(0, path.rfind('/')));
  // The temporary stream closes at the end of the statement, so the bytes are on disk before the
  // caller goes on.
  std::ofstream(path, std::ios::binary) << bytes;
}

// A missing folder and an empty one both give an empty list. Subfolders are skipped, so BackUp
// does not show up in a listing of the crash folder, and the sort is needed because directory
// iteration has no fixed order.
std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  if (!std::filesystem::is_directory(folder)) return names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(DumpNames, ExtensionsMatchExactlyAndFileNamesFollowTheLastBackslash) {
  testutil::ScratchDir dir("/tmp/vek-dumpnames-XXXXXX");
  // Only a.dmp and e.x.dmp end in exactly ".dmp"; b.DMP and d.Dmp differ in case, and c.dmp.txt
  // has its match in the middle.
  for (const char* name : {"a.dmp", "b.DMP", "c.dmp.txt", "d.Dmp", "nodot", "e.x.dmp"}) WriteExact(dir / name, "x");
  std::vector<CString> names;
  ASSERT_TRUE(ListFilesByExtension(dir.path().c_str(), ".dmp", names));
  std::vector<std::string> got;
  for (const CString& n : names) got.push_back(n.GetString());
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<std::string>{"a.dmp", "e.x.dmp"}));
  names.clear();
  // A missing folder is reported by the return value, which sets it apart from a folder without
  // matches.
  EXPECT_FALSE(ListFilesByExtension((dir / "missing").c_str(), ".dmp", names));

  const struct {
    const char* path;
    const char* name;
  } cases[] = {{"C:\\Vek\\Temp\\crash\\1_2_3.dmp", "1_2_3.dmp"}, {"plain.dmp", "plain.dmp"}, {"dir\\", ""}};
  // Without a backslash the whole text is the name; with one at the very end the name is empty.
  for (const auto& c : cases) EXPECT_EQ(GetFileNameOfPath(c.path), c.name) << c.path;
}

class DumpUploadTest : public NetFixture {
 protected:
  void SetUp() override {
    NetFixture::SetUp();
    tls_.emplace();
    ASSERT_TRUE(tls_->Started());
    // Points into tls_, so it is valid only until TearDown resets that.
    store_ = &tls_->Store();
    tls_->FillConfig(serviceConfig_);
    store_->RequireCredentials("AKID", "store-secret");
    ossName_ = server_.Url("/oss/config").c_str();
    config_ = store_->PolicyJson("dump/", tls_->UploadUrl());
    // The handler reads config_ when a request arrives and keeps each query pair as "name=value"
    // for the tests to search.
    server_.AddRoute("GET", "/oss/config", [this](const fake::Request& r) {
      for (const auto& [name, value] : r.query) queries_.push_back(name + "=" + value);
      return fake::Reply::Json(200, config_);
    });
    service_->Script("m/feedback/submit", {fake::ServiceReply::Ok("{}")});
    session_.SetToken("tok-d");  // the request services' session the job is handed
  }
  void TearDown() override {
    tls_.reset();
    NetFixture::TearDown();
  }
  std::string Crash() const { return dir_ + "/Temp/crash"; }

  std::optional<testutil::TlsObjectStore> tls_;
  fake::ObjectStore* store_ = nullptr;
  std::string config_;
  std::vector<std::string> queries_;
  const MachineFacts facts_{"Debian 12", 15.5, 64};
  CString ossName_;  // the run's configuration's object-store address (the fake's policy route)
};

TEST_F(DumpUploadTest, NoDumpsLogsOnlyCompletion) {
  UploadDumpThread job(facts_, "5.2.0", ossName_, requests_);
  EXPECT_EQ(job.Execute(), 0);
  EXPECT_EQ(Count(Log(), "UploadDumpThread completed"), 1);
  EXPECT_EQ(Count(Log(), "ERROR"), 0) << Log();
  EXPECT_EQ(store_->UploadCount(), 0);
  EXPECT_TRUE(service_->Calls("m/feedback/submit").empty());
}

// Three outcomes in one run: dump 1 is uploaded and moved, dump 2 is uploaded but finds its name
// taken in BackUp, and dump 3 is not picked up because its extension is in capitals.
TEST_F(DumpUploadTest, UploadedDumpsMoveToBackUpAClashIsDeletedCapitalsStay) {
  WriteExact(Crash() + "/1_5.2.0_100.dmp", "MDMP one");
  WriteExact(Crash() + "/2_5.2.0_200.dmp", "MDMP two");
  WriteExact(Crash() + "/3_5.2.0_300.DMP", "MDMP caps");
  WriteExact(Crash() + "/BackUp/2_5.2.0_200.dmp", "older");
  UploadDumpThread job(facts_, "5.2.0", ossName_, requests_);
  EXPECT_EQ(job.Execute(), 0);
  EXPECT_EQ(Names(Crash()), (std::vector<std::string>{"3_5.2.0_300.DMP"})) << Log();
  EXPECT_EQ(Names(Crash() + "/BackUp"), (std::vector<std::string>{"1_5.2.0_100.dmp", "2_5.2.0_200.dmp"}));
  EXPECT_EQ(testutil::ReadText(Crash() + "/BackUp/1_5.2.0_100.dmp"), "MDMP one");
  EXPECT_EQ(testutil::ReadText(Crash() + "/BackUp/2_5.2.0_200.dmp"), "older") << "the clashing dump was deleted";
  // The object key is the policy's directory followed by the file name: "dump/" and
  // "1_5.2.0_100.dmp".
  ASSERT_TRUE(store_->Object("dump/1_5.2.0_100.dmp").has_value());
  // The store has the new content while BackUp keeps "older", so a name clash does not stop the
  // upload.
  EXPECT_EQ(store_->Object("dump/2_5.2.0_200.dmp")->content, "MDMP two");
  EXPECT_FALSE(store_->Object("dump/3_5.2.0_300.DMP").has_value());
  ASSERT_FALSE(queries_.empty());
  EXPECT_NE(queries_[0].find("dir=dump"), std::string::npos);
  const auto feedback = service_->Calls("m/feedback/submit");
  // One feedback call for each uploaded dump and none for the .DMP file.
  ASSERT_EQ(feedback.size(), 2u);
  EXPECT_EQ(feedback[0].Param("token"), "tok-d");
  EXPECT_EQ(feedback[0].Param("client_version"), "5.2.0");
  EXPECT_EQ(feedback[0].Param("system_type"), "9");
  EXPECT_EQ(feedback[0].Param("system_version"), "Debian 12") << "the machine facts the job was made with";
}

// Each case breaks one link of the chain and expects the dump still in place, nothing in BackUp
// and a telling log line. The 500 reply carries a body that says ok, so the status must decide. In
// the last case the feedback is refused, so a dump may leave the folder only once the service has
// accepted it too.
TEST_F(DumpUploadTest, FailuresLeaveTheDumpForTheNextStart) {
  const std::string host = tls_->UploadUrl();
  const struct {
    const char* name;
    std::function<void()> arrange;
    const char* logged;
  } cases[] = {
      {"no host", [&] { config_ = "{\"dir\":\"dump/\",\"accessid\":\"AKID\",\"policy\":\"p\",\"signature\":\"s\","
                                  "\"callback\":\"c\"}"; },
       "UploadFile Config Json NULL"},
      {"no callback", [&] { config_ = "{\"dir\":\"dump/\",\"host\":\"" + host +
                                      "\",\"accessid\":\"AKID\",\"policy\":\"p\",\"signature\":\"s\"}"; },
       "UploadFile Config Json NULL"},
      {"plain http host, service elsewhere",
       [&] {
         // The next case uses the same upload host but leaves the service on this machine, and
         // there the upload is tried and fails. The refusal therefore depends on where the service
         // is, not on the host alone. The policy is still found, since ossName_ holds its own full
         // address.
         serviceConfig_.requestBase.Set("https://api.norvanevek.cn");
         config_ = store_->PolicyJson("dump/", "http://localhost:1/oss");
       },
       "Upload host refused"},
      {"service and a closed store on this machine", [&] { config_ = store_->PolicyJson("dump/", "http://localhost:1/oss"); },
       "Upload dumpfile Failed"},
      {"store answers 500", [&] { store_->Script({fake::Reply::Text(500, "{\"ok\":1}")}); },
       "Upload dumpfile Failed"},
      {"feedback refused", [&] { service_->Script("m/feedback/submit", {fake::ServiceReply::Error(5, "no")}); },
       "Return Code = 5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string saved = config_;
    c.arrange();
    // Every case uses the same name, so this overwrites the dump that the case before left behind.
    WriteExact(Crash() + "/9_5.2.0_9.dmp", "MDMP");
    UploadDumpThread job(facts_, "5.2.0", ossName_, requests_);
    job.Execute();
    EXPECT_EQ(Names(Crash()), (std::vector<std::string>{"9_5.2.0_9.dmp"}));
    EXPECT_NE(Log().find(c.logged), std::string::npos) << Log();
    EXPECT_TRUE(Names(Crash() + "/BackUp").empty());
    // Everything an arrange step may have touched is put back, whichever case ran, so the next one
    // starts from the SetUp state.
    config_ = saved;
    serviceConfig_.requestBase.Set(service_->BaseUrl().c_str());
    store_->Script({});
    service_->Script("m/feedback/submit", {fake::ServiceReply::Ok("{}")});
  }
}

// The name is built from the arguments alone as account, version and seconds: "S12", "5.2.0" and
// 1700000000 give S12_5.2.0_1700000000.dmp. Two dumps of one account and version within a second
// therefore share a name.
TEST_F(DumpUploadTest, DumpNamesOfTheSameSecondAreTheSame) {
  const CString first = MiniDumper::DumpFileName(1700000000, "5.2.0", "S12");
  EXPECT_EQ(first, MiniDumper::DumpFileName(1700000000, "5.2.0", "S12"));
  EXPECT_NE(first.Find("\\Temp\\crash\\S12_5.2.0_1700000000.dmp"), -1) << first.GetString();
  EXPECT_NE(MiniDumper::DumpFileName(1700000001, "5.2.0", "S12"), first);
}

// The crash handler reads nothing of the run: the activation's step prepares the dump's name with
// the active row's account of the run's rows and the configured version.
TEST_F(DumpUploadTest, TheActivationPreparesTheDumpNameFromTheRunsRows) {
  AppContext context;
  context.config.Update([](ProgramConfig& c) { c.version = "5.2.0"; });
  MiniDumper dumper(true);
  // The constructor registers the dumper as the installed one; nothing further down is handed a
  // pointer to it.
  ASSERT_EQ(MiniDumper::Installed(), &dumper);
  dumper.BuildDumpFileName();
  // Account and version are both empty and the time is 0, which leaves "__0.dmp". The context
  // already has a version, but it does not reach the name until the activation step runs.
  EXPECT_EQ(std::string(dumper.DumpPath()), Crash() + "/__0.dmp") << "installed before any account or version";
  ResourceRow row;
  row.ID = "7";
  row.Account = "S12";
  context.resourceRows.SetCurrentUserInfo(row);
  InstallActivationSteps(context);
  // The step is called by hand here, and the path is then built again from the parts it prepared.
  context.activationSteps.itemActivated();
  dumper.BuildDumpFileName();
  EXPECT_EQ(std::string(dumper.DumpPath()), Crash() + "/S12_5.2.0_0.dmp");
}

TEST_F(DumpUploadTest, CrashLastErrorIsQueuedOncePerJournalRecord) {
  SetCrashJournalPath(dir_ + "/journal.bin");
  // Nothing has been appended at this path yet, so there is nothing to queue.
  EXPECT_FALSE(QueueCrashLastError(reports_));
  AppendCrashRecord(EVENTLOG_INFORMATION_TYPE, {"Vek.exe", "APPCRASH", "signal", "11", "errno", "2"}, 1000);
  EXPECT_TRUE(QueueCrashLastError(reports_));
  EXPECT_FALSE(QueueCrashLastError(reports_)) << "the same record is not reported twice";
  ASSERT_EQ(events_.size(), 1u);
  EXPECT_EQ(events_[0].type, "Event_Crash_LastError");
  // The code 2 comes from the string after "errno", not from the signal number 11. Only the start
  // is compared, which leaves the message text open.
  EXPECT_EQ(events_[0].error.rfind("errcode->2,errmsg->", 0), 0u) << events_[0].error;
  SetCrashJournalPath("");
}

using testutil::Fault;

TEST(CrashDumperDeathTest, NullDereferenceLeavesADumpAndAJournalRecord) {
  // In this style the child starts the program afresh and runs the test body from its top, so all
  // the setup before EXPECT_EXIT happens in both processes.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The fresh copy of the program runs this case anew: it takes the folder from the environment.
  std::optional<testutil::ScratchDir> dir;
  std::optional<testutil::ScopedEnv> env;
  std::string folder;
  // The parent finds no variable, makes the folder and exports it; the child finds it set and
  // leaves dir empty, so it does not own the folder.
  if (const char* inherited = ::getenv("VEK_CRASH_TEST_DIR")) {
    folder = inherited;
  } else {
    dir.emplace("/tmp/vek-crash-XXXXXX");
    folder = dir->path();
    env.emplace("VEK_CRASH_TEST_DIR", folder);
  }
  AppPaths::SetAppDirectoryForTest(folder.c_str());
  SetCrashJournalPath(folder + "/journal.bin");
  // The child must end with exit code 0, so a death by the signal itself would fail here. The
  // empty pattern accepts any error output.
  EXPECT_EXIT(
      {
        static MiniDumper dumper(true);
        MiniDumper::PrepareDumpName("5.3.0", "");  // the configured version, after the install
        Fault();
      },
      ::testing::ExitedWithCode(0), "");
  const std::vector<std::string> dumps = Names(folder + "/Temp/crash");
  ASSERT_EQ(dumps.size(), 1u);
  // The account is empty, so the name begins with an underscore; the time that follows cannot be
  // known beforehand.
  EXPECT_EQ(dumps[0].rfind("_5.3.0_", 0), 0u) << dumps[0];
  minidump_test::Dump dump(testutil::ReadText(folder + "/Temp/crash/" + dumps[0]));
  ASSERT_TRUE(dump.valid());
  EXPECT_EQ(dump.signal(), static_cast<std::uint32_t>(SIGSEGV));
  EXPECT_GT(dump.stack_size(), 0u);
  const std::vector<std::string> modules = dump.modules();
  // Parent and child run the same program file, so the parent's own path must be among the child's
  // modules.
  EXPECT_NE(std::find(modules.begin(), modules.end(), ::GetModuleFilePath(nullptr)), modules.end());

  std::vector<std::string> strings;
  HANDLE log = OpenEventLogA(nullptr, "Application");
  char buffer[4096];
  DWORD read = 0, needed = 0;
  // Reading backwards puts the newest record first in the buffer, and only that one is decoded.
  ASSERT_TRUE(ReadEventLogA(log, EVENTLOG_SEQUENTIAL_READ | EVENTLOG_BACKWARDS_READ, 0, buffer, sizeof buffer, &read,
                            &needed));
  EVENTLOGRECORD record;
  // Copied out because a char buffer need not be aligned for the record type.
  std::memcpy(&record, buffer, sizeof record);
  // The strings lie one after another, each with its terminator, so the step is the length plus
  // one.
  for (const char* p = buffer + record.StringOffset; p < buffer + record.DataOffset; p += std::strlen(p) + 1) {
    strings.emplace_back(p);
  }
  CloseEventLog(log);
  // The errno value is unpredictable, so the sixth string is compared with itself; any other count
  // fails against the six expected.
  EXPECT_EQ(strings, (std::vector<std::string>{"Vek.exe", "APPCRASH", "signal", std::to_string(SIGSEGV), "errno",
                                               strings.size() == 6 ? strings[5] : "?"}));
  SetCrashJournalPath("");
  AppPaths::SetAppDirectoryForTest("");
}

}  // namespace
