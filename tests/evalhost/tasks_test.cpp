// Scoring tasks on the scripted engine interface, the reply timer on the manual clock: the road of
// one task, one task at a time, repeated ids, file and engine failures, silence, cancel and
// terminate, the bound of the wait for the engine, and closing while a task runs (and while one
// is stuck past the closing's wait).
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "audio/format/wav_file.h"
#include "evalhost/eval_host_app.h"
#include "evalhost/eval_host_dlg.h"
#include "evalhost/host_settings.h"
#include "evalhost/mark_thread_info.h"
#include "evalhost/task_execute.h"
#include "tests/evalhost/testutil/host_fixture.h"

namespace {

using namespace evalhost_test;

using Tasks = HostFixture;

std::string Last(const std::vector<std::string>& v) { return v.empty() ? "" : v.back(); }

// A path that exists but cannot be opened as a file (a socket), even for the superuser.
std::string Unopenable(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
  EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0) << path;
  ::close(fd);
  return path;
}

TEST_F(Tasks, OneTaskDrivesTheEngineAndRepliesOnTheNextTick) {
  engine_->result(87.25f, 0);
  engine_->xml("<xml_result><read_sentence total_score=\"87.25\"/></xml_result>");
  StartHost();
  Send(Domark("1"));
  ASSERT_TRUE(WaitForQueued(1));
  EXPECT_TRUE(Results().empty());  // not before the tick
  Tick();
  ASSERT_EQ(Results().size(), 1u);
  const Received r = Results()[0];
  EXPECT_EQ(r.text,
            "{\n\t\"id\":\t\"1\",\n\t\"task\":\t\"resultmark\",\n\t\"sender\":\t\"RidiruVI\",\n\t\"receiver\":\t"
            "\"VekMain\",\n\t\"cancancel\":\t\"0\",\n\t\"content\":\t{\n\t\t\"resultxml\":\t\"<xml_result><read_sentence "
            "total_score=\\\"87.25\\\"/></xml_result>\",\n\t\t\"resultfs\":\t\"87.2500\",\n\t\t\"category\":\t"
            "\"read_sentence\",\n\t\t\"region\":\t\"\",\n\t\t\"msgcode\":\t\"0\",\n\t\t\"msgstr\":\t\"\"\n\t}\n}");
  EXPECT_EQ(r.size, 2 * r.text.size() + 1);
  EXPECT_TRUE(caller_->of("resultmark").empty());  // results go to the task's sender
  ASSERT_TRUE(WaitForWorkers());
  EXPECT_EQ(engine_->calls(), (std::vector<std::string>{
                                  "pxeInitialize 0",
                                  "pxeCreateInstance 0 0",
                                  "pxeSetParam 1 category read_sentence 13",
                                  "pxeSetParam 1 network_windows 4 1",  // HostSettings::NetworkWindows
                                  "pxeInputBegin 1 41 1 80",  // the whole paper, the id as user data
                                  "pxeInputAppend 1 100 82",    // the whole recording, header included
                                  "pxeInputFinish 1 0",
                                  "pxeSetParam 1 result_type score 5",
                                  "pxeGetResult 1 -1,-1,-1,-1,-1",
                                  "pxeGetResultXMLSize 1",
                                  "pxeGetResultXML 1 61 0",
                                  "pxeDestroyInstance 1",
                              }));
  ASSERT_TRUE(WaitForLog("TaskExecute Execute Finished"));
  const std::string log = Log();
  for (const char* line : {"doMarkTask New Thread Info: TaskID=1, TaskName=domark, TaskSender=VekMain, "
                           "TaskReceiver=RidiruVI, TaskContent={",
                           " pprname = ", "Thread: 1 Execute Finished", "TaskExecute Execute Finished",
                           "TaskID: 1, TaskName: resultmark, TaskSender: RidiruVI, TaskReceiver: VekMain, CanCancel: 0, "
                           "content: {",
                           " erase MarkThreadList Count = 0 "})
    EXPECT_NE(log.find(line), std::string::npos) << line;
}

TEST_F(Tasks, ARegionIsSetOnlyWhenGiven) {
  StartHost();
  Send(Domark("1", "1", "cn"));
  NextResult();
  ASSERT_TRUE(WaitForWorkers());
  EXPECT_EQ(engine_->calls_of("pxeSetParam"),
            (std::vector<std::string>{"pxeSetParam 1 category read_sentence 13", "pxeSetParam 1 region cn 2",
                                      "pxeSetParam 1 network_windows 4 1", "pxeSetParam 1 result_type score 5"}));
  EXPECT_EQ(Results()[0].c("region"), "cn");
}

// The host's bound on the speech network's windows run at once goes to every task's instance
// (HostSettings::NetworkWindows): none with 0 (the engine's own), a count past the largest as it.
TEST_F(Tasks, TheNetworksWindowsAtOnceAreTheHostsSetting) {
  const struct {
    unsigned setting;
    std::vector<std::string> sets;
  } cases[] = {
      {0, {"pxeSetParam 1 category read_sentence 13", "pxeSetParam 1 result_type score 5"}},
      {2, {"pxeSetParam 1 category read_sentence 13", "pxeSetParam 1 network_windows 2 1", "pxeSetParam 1 result_type score 5"}},
      {99, {"pxeSetParam 1 category read_sentence 13", "pxeSetParam 1 network_windows 16 2", "pxeSetParam 1 result_type score 5"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting);
    engine_->reset();
    sender_->received.clear();
    settings_.NetworkWindows = c.setting;
    StartHost();
    Send(Domark("1"));
    NextResult();
    ASSERT_TRUE(WaitForWorkers());
    EXPECT_EQ(engine_->calls_of("pxeSetParam"), c.sets);
    EXPECT_EQ(Results()[0].c("msgcode"), "0");
    dlg_.reset();
  }
}

TEST_F(Tasks, TheNextTaskStartsWhenTheReplyIsSent) {
  StartHost();
  Send(Domark("1"));
  Send(Domark("2"));
  ASSERT_TRUE(WaitForQueued(1));
  EXPECT_EQ(engine_->calls_of("pxeCreateInstance").size(), 1u);
  EXPECT_EQ(dlg_->Tasks().Find("2")->Thread, nullptr);
  Tick();  // the first reply, then the second task starts
  ASSERT_EQ(Results().size(), 1u);
  EXPECT_EQ(Results()[0]["id"], "1");
  ASSERT_TRUE(WaitForQueued(1));
  EXPECT_EQ(Results().size(), 1u);
  Tick();
  ASSERT_EQ(Results().size(), 2u);
  EXPECT_EQ(Results()[1]["id"], "2");
  EXPECT_NE(Log().find("SendQueueTask New Thread Info: TaskID=2, "), std::string::npos);
}

TEST_F(Tasks, TasksRunInArrivalOrderAndARepeatedIdGetsNoResult) {
  engine_->finish(-1);
  StartHost();
  // The client's ids: a prefix and a running number, so neither byte nor number order is theirs.
  for (const char* id : {"_2", "_10", "_1", "_10"}) Send(Domark(id));  // the last repeats a listed id
  EXPECT_EQ(caller_->of("taskparse").size(), 4u);
  EXPECT_EQ(dlg_->Tasks().Size(), 3u);
  ASSERT_TRUE(engine_->wait_for("pxeInputFinish 1"));
  engine_->finish(0);
  // The first task ends by its cancel; the others then run in the order they came.
  Send(Request("_2", "docancel"));
  for (int i = 0; i < 3; ++i) NextResult();
  ASSERT_EQ(Results().size(), 3u);
  EXPECT_EQ(Results()[0]["id"], "_2");
  EXPECT_EQ(Results()[0].c("msgcode"), "-1");
  EXPECT_EQ(Results()[1]["id"], "_10");
  EXPECT_EQ(Results()[2]["id"], "_1");
  ASSERT_TRUE(WaitForWorkers());
  Tick();
  EXPECT_EQ(Results().size(), 3u);
  EXPECT_EQ(engine_->calls_of("pxeCreateInstance").size(), 3u);
}

TEST_F(Tasks, FailuresReplyWithTheirCodesAndReleaseTheInstance) {
  auto Sparse = [this](const std::string& name) {
    const std::string path = File(name, "");
    std::filesystem::resize_file(path, 1ull << 31);
    return path;
  };
  struct Case {
    const char* what;
    std::function<void(FakeEngine&)> script;
    std::function<std::string()> content;
    const char* code;
    const char* message;
    std::size_t created, destroyed;  // instances
    const char* fs;
  };
  const Case cases[] = {
      {"content without region", nullptr,
       [this] { return R"({"pprfile":")" + Paper() + R"(","wavefile":")" + Wave() + R"(","category":"c"})"; },
       "-1001", "Content cJSON_Parse raise exception: the content has no string \"region\"", 0, 0, ""},
      {"content without a paper", nullptr,
       [this] { return R"({"wavefile":")" + Wave() + R"(","category":"c","region":""})"; }, "-1001",
       "Content cJSON_Parse raise exception: the content has no string \"pprfile\"", 0, 0, ""},
      {"content not an object", nullptr, [] { return std::string("\"text\""); }, "-1001",
       "Content cJSON_Parse raise exception: the content is not an object", 0, 0, ""},
      {"missing paper", nullptr, [this] { return MarkContent("/no/such.ppr", Wave()); },
       "-1404", "_access raise exception", 0, 0, ""},
      {"missing recording", nullptr, [this] { return MarkContent(Paper(), "/no/such.wav"); }, "-1404",
       "_access raise exception", 0, 0, ""},
      {"paper cannot be opened", nullptr,
       [this] { return MarkContent(Unopenable(dir_.path() + "/sock.ppr"), Wave()); }, "-3",
       "pprFile Open raise exception", 1, 1, ""},
      {"recording cannot be opened", nullptr,
       [this] { return MarkContent(Paper(), Unopenable(dir_.path() + "/sock.wav")); }, "-4",
       "WavFile open raise exception", 1, 1, ""},
      // A file larger than the exports' int length can carry (sparse: no disk is used).
      {"paper too large", nullptr, [this, Sparse] { return MarkContent(Sparse("big.ppr"), Wave()); }, "-1405",
       "ORVO_UNDEFINED: pprFile is larger than 2147483647 bytes", 1, 1, ""},
      {"recording too large", nullptr, [this, Sparse] { return MarkContent(Paper(), Sparse("big.wav")); }, "-1406",
       "ORVO_UNDEFINED: WavFile is larger than 25165824 bytes", 1, 1, ""},
      // A recording the engine could take but no answer is as long as: refused unread.
      {"recording over the recording limit", nullptr,
       [this] {
         const std::string path = File("long.wav", "");
         std::filesystem::resize_file(path, kMaxRecordingBytes + 1);
         return MarkContent(Paper(), path);
       },
       "-1406", "ORVO_UNDEFINED: WavFile is larger than 25165824 bytes", 1, 1, ""},
      // A recording that is not a WAV file (another format, a text) is not handed to the engine,
      // which would take it as raw samples and judge their noise: the format code.
      {"recording not a WAV file", nullptr,
       [this] { return MarkContent(Paper(), File("answer.mp3", "ID3\x03" + std::string(200, 'm'))); }, "28683",
       "ORVO_EXCEP_NOTMONO: WavFile is not a WAV file", 1, 1, ""},
      // A recording the engine refuses for its format: the code's name says what it means.
      {"append refuses the format", [](FakeEngine& e) { e.code("pxeInputAppend", 28683); }, nullptr, "28683",
       "ORVO_EXCEP_NOTMONO: the recording is not 16 kHz 16-bit mono PCM", 1, 1, ""},
      {"create", [](FakeEngine& e) { e.code("pxeCreateInstance", 32); }, nullptr, "32", "ORVO_CREATEINSTANCE", 1, 0,
       ""},
      {"set category", [](FakeEngine& e) { e.code("pxeSetParam", 50); }, nullptr, "50", "ORVO_CATEGORYNOTSUPP", 1, 1,
       ""},
      {"begin", [](FakeEngine& e) { e.code("pxeInputBegin", 28693); }, nullptr, "28693", "ORVO_EXCEP_PAPERFMT", 1, 1,
       ""},
      {"append throws", [](FakeEngine& e) { e.throws("pxeInputAppend"); }, nullptr, "-1", "ORVO_UNDEFINED", 1, 1, ""},
      {"finish", [](FakeEngine& e) { e.code("pxeInputFinish", 38); }, nullptr, "38", "ORVO_NOEVALAUDIO", 1, 1, ""},
      {"result", [](FakeEngine& e) { e.code("pxeGetResult", 2055); }, nullptr, "2055", "ORVO_NOTFOUND ", 1, 1, ""},
      {"XML size", [](FakeEngine& e) { e.code("pxeGetResultXMLSize", 19); }, nullptr, "19", "ORVO_NOMOREDATA", 1, 1,
       "12.5000"},
      {"XML", [](FakeEngine& e) { e.code("pxeGetResultXML", 36); }, nullptr, "36", "ORVO_NOENOUGHBUFFER", 1, 1,
       "12.5000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine_->reset();
    engine_->result(12.5f, 0);
    if (c.script) c.script(*engine_);
    sender_->received.clear();
    StartHost();
    Send(c.content ? Request("1", "domark", c.content()) : Domark("1"));
    NextResult();
    ASSERT_EQ(Results().size(), 1u);
    const Received r = Results()[0];
    EXPECT_EQ(r.c("msgcode"), c.code);
    EXPECT_EQ(r.c("msgstr"), c.message);
    EXPECT_EQ(r.c("resultfs"), c.fs);
    EXPECT_EQ(r.c("resultxml"), "");
    ASSERT_TRUE(WaitForWorkers());
    EXPECT_EQ(engine_->calls_of("pxeCreateInstance").size(), c.created);
    EXPECT_EQ(engine_->calls_of("pxeDestroyInstance").size(), c.destroyed);
    EXPECT_TRUE(engine_->calls_of("pxeCancel").empty());
    dlg_.reset();
  }
  EXPECT_NE(Log().find("TaskExecute pxeSetParamEx[category] raise exception, ErrorCode = 50 "), std::string::npos);
  EXPECT_NE(Log().find("TaskExecute _access raise exception, ErrorCode = -1404 "), std::string::npos);
  EXPECT_NE(Log().find("TaskExecute pxeInputBeginEx raise exception, ErrorCode = -1405 "), std::string::npos);
}

// A recording that is no regular file (a pipe nobody writes, a device that never ends), is
// larger than any answer, or lasts longer than the host scores (by its head's data chunk and byte
// rate, whatever its format) is answered at once, unread by the engine, and the next task runs;
// one of the longest length, or whose head claims more than the file holds, is scored.
TEST_F(Tasks, ARecordingThatIsNoRegularFileTooLargeOrTooLongFailsItsTaskAndTheNextRuns) {
  const std::string fifo = dir_.path() + "/pipe.wav";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string huge = File("huge.wav", "");
  std::filesystem::resize_file(huge, 1ull << 30);  // sparse: no disk is used
  settings_.MaxAnswerSeconds = 3;
  auto recording = [this](const char* name, const audio::PcmFormat& format, double seconds, std::uint32_t declared = 0) {
    const std::uint32_t bytes = static_cast<std::uint32_t>(seconds * format.ByteRate());
    const audio::PcmHead head = audio::MakePcmHead(format, declared ? declared : bytes);
    return File(name, std::string(head.begin(), head.end()) + std::string(bytes, '\x01'));
  };
  const audio::PcmFormat eight_khz{1, 8000, 16};
  const std::string too_long = "TaskExecute WavFile lasts 4.0 s, longer than the 3 s an answer is scored for: ";
  struct Case {
    const char* what;
    std::string recording;
    const char* code;
    const char* message;
    std::string line;
    std::size_t appended;  // the recording handed to the engine
  } cases[] = {
      {"a pipe", fifo, "-4", "WavFile open raise exception", "TaskExecute WavFile is not a regular file: ", 0},
      {"a paper that is a pipe", "", "-3", "pprFile Open raise exception",
       "TaskExecute pprFile is not a regular file: ", 0},
      {"a device", "/dev/zero", "-4", "WavFile open raise exception", "TaskExecute WavFile is not a regular file: ", 0},
      {"a huge sparse file", huge, "-1406", "ORVO_UNDEFINED: WavFile is larger than 25165824 bytes",
       "TaskExecute WavFile is larger than 25165824 bytes: ", 0},
      {"four seconds of the suite's format", recording("long.wav", audio::kSpeechFormat, 4.0), "28674",
       "ORVO_EXCEP_AUDIOSIZE", too_long, 0},
      {"four seconds at 8 kHz", recording("long8k.wav", eight_khz, 4.0), "28674", "ORVO_EXCEP_AUDIOSIZE", too_long, 0},
      {"the longest scored", recording("three.wav", audio::kSpeechFormat, 3.0), "0", "", "", 1},
      {"a head that claims more than the file holds", recording("claims.wav", audio::kSpeechFormat, 1.0, 1u << 30), "0",
       "", "", 1},
  };
  StartHost();
  int id = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sender_->received.clear();
    const std::string paper = c.recording.empty() ? fifo : Paper();
    const std::string recording = c.recording.empty() ? Wave() : c.recording;
    Send(Request(std::to_string(++id), "domark", MarkContent(paper, recording)));
    Send(Domark(std::to_string(++id)));  // the next task
    NextResult();
    NextResult();
    ASSERT_EQ(Results().size(), 2u);
    EXPECT_EQ(Results()[0].c("msgcode"), c.code);
    EXPECT_EQ(Results()[0].c("msgstr"), c.message);
    EXPECT_EQ(Results()[1].c("msgcode"), "0");
    ASSERT_TRUE(WaitForWorkers());
    EXPECT_NE(Log().find(c.line), std::string::npos);
    EXPECT_EQ(engine_->calls_of("pxeInputAppend").size(), c.appended + 1);  // and the next task's
    engine_->reset();
  }
}

// The engine's verdict on a scored answer as the reply's code, with the score and the XML: no
// input and no speech as the silence code, the other verdicts the client's windows take as they
// are, any other exception a plain result.
TEST_F(Tasks, TheEnginesVerdictIsTheOutcomeWithScoreAndXml) {
  const struct {
    int exception;
    const char* code;
    const char* text;
  } cases[] = {
      {28673, "28673", "ORVO_EXCEP_SILENCE"},     {28689, "28673", "ORVO_EXCEP_SILENCE"},
      {28676, "28676", "ORVO_EXCEP_IDLECHATTER"}, {28678, "28678", "ORVO_EXCEP_DISORDER"},
      {28680, "28680", "ORVO_EXCEP_SNRATIO"},     {28690, "28690", "ORVO_EXCEP_CUTRATE"},
      {28674, "0", ""},                           {0, "0", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.exception);
    engine_->reset();
    engine_->result(3.0f, c.exception);
    engine_->xml("<xml_result/>");
    sender_->received.clear();
    StartHost();
    Send(Domark("1"));
    NextResult();
    ASSERT_EQ(Results().size(), 1u);
    const Received r = Results()[0];
    EXPECT_EQ(r.c("msgcode"), c.code);
    EXPECT_EQ(r.c("msgstr"), c.text);
    EXPECT_EQ(r.c("resultfs"), "3.0000");
    EXPECT_EQ(r.c("resultxml"), "<xml_result/>");
    ASSERT_TRUE(WaitForWorkers());
    dlg_.reset();
  }
}

TEST_F(Tasks, CancelAllSparesTheRunningTaskThatMayNotBeCancelled) {
  engine_->finish(300);
  StartHost();
  Send(Domark("1", "0"));
  Send(Domark("2", "1"));
  Send(Domark("3", "0"));
  Send(Domark("4", "1"));
  Send(Request("all", "docancel"));
  NextResult();
  ASSERT_EQ(Results().size(), 1u);
  EXPECT_EQ(Results()[0]["id"], "1");
  EXPECT_EQ(Results()[0].c("msgcode"), "0");
  // Tasks 2 and 4 went without a reply; 3 runs.
  EXPECT_EQ(dlg_->Tasks().Size(), 1u);
  EXPECT_NE(dlg_->Tasks().Find("3"), nullptr);
  NextResult();
  ASSERT_EQ(Results().size(), 2u);
  EXPECT_EQ(Results()[1]["id"], "3");
  EXPECT_EQ(Results()[1].c("msgcode"), "0");
  EXPECT_NE(Log().find("Some Task Has been Canceled by Caller, MarkThreadList Count = 1 "), std::string::npos);
}

TEST_F(Tasks, TerminateAllEndsTheRunningTaskAndDropsTheWaiting) {
  engine_->finish(-1);
  StartHost();
  Send(Domark("1", "0"));
  Send(Domark("2", "0"));
  Send(Domark("3", "1"));
  ASSERT_TRUE(engine_->wait_for("pxeInputFinish 1"));
  Send(Request("all", "doterminal"));
  NextResult();
  ASSERT_EQ(Results().size(), 1u);
  EXPECT_EQ(Results()[0]["id"], "1");
  EXPECT_EQ(Results()[0].c("msgcode"), "-1");
  EXPECT_EQ(Results()[0].c("msgstr"), "TaskExecute ThreadTerminated");
  EXPECT_TRUE(dlg_->Tasks().Empty());
  ASSERT_TRUE(WaitForWorkers());
  // The running instance was cancelled, then destroyed.
  const std::vector<std::string> calls = engine_->calls();
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[calls.size() - 2], "pxeCancel 1 0");
  EXPECT_EQ(calls.back(), "pxeDestroyInstance 1");
  Tick();
  EXPECT_EQ(Results().size(), 1u);
  EXPECT_NE(Log().find("All Task Has been Terminated by Caller, MarkThreadList Count = 0 "), std::string::npos);
}

TEST_F(Tasks, ACancelledWaitingTaskRepliesAtItsTurn) {
  engine_->finish(-1);
  StartHost();
  Send(Domark("1", "0"));
  Send(Domark("2", "0"));
  Send(Request("3", "domark", MarkContent(Paper(), "/no/such.wav"), "0"));
  ASSERT_TRUE(engine_->wait_for("pxeInputFinish 1"));
  Send(Request("2", "docancel"));
  Send(Request("3", "doterminal"));
  engine_->finish(0);
  Send(Request("1", "doterminal"));
  for (int i = 0; i < 3; ++i) NextResult();
  ASSERT_EQ(Results().size(), 3u);
  EXPECT_EQ(Results()[0].c("msgcode"), "-1");
  EXPECT_EQ(Results()[1]["id"], "2");
  EXPECT_EQ(Results()[1].c("msgcode"), "-1");
  EXPECT_EQ(Results()[1].c("msgstr"), "TaskExecute ThreadTerminated");
  EXPECT_EQ(Results()[2]["id"], "3");
  EXPECT_EQ(Results()[2].c("msgcode"), "-1404");  // its files are checked first
  ASSERT_TRUE(WaitForWorkers());
  // The waiting tasks never reached the engine.
  EXPECT_EQ(engine_->calls_of("pxeCreateInstance").size(), 1u);
}

TEST_F(Tasks, TheWaitForTheEngineIsBounded) {
  for (int status : {2, 3}) {
    SCOPED_TRACE(status);
    engine_->reset();
    // Status 2 never comes; any other status is not the end.
    if (status == 2) {
      engine_->finish(-1);
    } else {
      engine_->finish(0, status);
    }
    settings_.EngineWaitSeconds = 0;
    sender_->received.clear();
    StartHost();
    Send(Domark("1"));
    NextResult();
    ASSERT_EQ(Results().size(), 1u);
    EXPECT_EQ(Results()[0].c("msgcode"), "-1");
    EXPECT_EQ(Results()[0].c("msgstr"), "TaskExecute ThreadTerminated");
    ASSERT_TRUE(WaitForWorkers());
    EXPECT_EQ(Last(engine_->calls_of("pxeCancel")), "pxeCancel 1 0");
    dlg_.reset();
  }
  EXPECT_NE(Log().find("TaskExecute engine has not finished within 0 s, ErrorCode = -1 "), std::string::npos);
}

TEST_F(Tasks, ClosingJoinsTheRunningTaskBeforeTheEngineGoesDown) {
  engine_->finish(-1);
  StartHost();
  Send(Domark("1"));
  Send(Domark("2"));
  ASSERT_TRUE(engine_->wait_for("pxeInputFinish 1"));
  SendMessage(host(), WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(dlg_->GetSafeHwnd()));
  EXPECT_EQ(dlg_->WorkerCount(), 0u);
  const std::vector<std::string> calls = engine_->calls();
  ASSERT_GE(calls.size(), 3u);
  EXPECT_EQ(calls[calls.size() - 3], "pxeCancel 1 0");
  EXPECT_EQ(calls[calls.size() - 2], "pxeDestroyInstance 1");
  EXPECT_EQ(calls.back(), "pxeUninitialize");
  EXPECT_EQ(engine_->calls_of("pxeCreateInstance").size(), 1u);
  EXPECT_NE(Log().find("[BN]pxeUninitialize success"), std::string::npos);
}

std::atomic<int> g_endedWith{-1};

TEST_F(Tasks, ATaskStuckPastTheClosingWaitEndsTheHostAtOnceWithTheEngineLeftUp) {
  CEvalHostDlg::SetEndAtOnceForTest([](int code) { g_endedWith = code; });
  settings_.ShutdownWaitMs = 100;
  engine_->finish(-1);
  engine_->hold("pxeCancel", 1500);  // the stopped task is slow to leave the engine
  StartHost();
  Send(Domark("1"));
  ASSERT_TRUE(engine_->wait_for("pxeInputFinish 1"));
  SendMessage(host(), WM_CLOSE, 0, 0);
  EXPECT_EQ(g_endedWith.load(), CEvalHostApp::kExitClosed);
  EXPECT_TRUE(engine_->calls_of("pxeUninitialize").empty()) << "not under the running task";
  EXPECT_NE(Log().find("OnDestroy a task thread has not ended within 100 ms: the host ends at once"),
            std::string::npos);
  // The test goes on where the host would have ended: it waits for the task before the window goes.
  for (int waited = 0; waited < 10000 && (engine_->live() != 0 || dlg_->WorkerCount() != 0); waited += 5)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(dlg_->WorkerCount(), 0u);
  CEvalHostDlg::SetEndAtOnceForTest(nullptr);
}

class NoEngineTasks : public HostFixture {
 protected:
  NoEngineTasks() : HostFixture(EngineLib::None) {}
};

TEST_F(NoEngineTasks, EveryTaskFailsAtInstanceCreation) {
  StartHost();
  Send(Domark("1"));
  NextResult();
  ASSERT_EQ(Results().size(), 1u);
  EXPECT_EQ(Results()[0].c("msgcode"), "-1");
  EXPECT_EQ(Results()[0].c("msgstr"), "ORVO_UNDEFINED");
  EXPECT_NE(Log().find("TaskExecute pxeCreateInstanceEX raise exception, ErrorCode = -1 "), std::string::npos);
}

// The worker's wait for the engine's end: set before the wait, set while it waits (from another
// thread, as the engine's callback and a cancel do), and cleared at a bound already passed.
TEST(MarkThreadInfoWait, TheWorkerWakesAtTheEndAndNotBefore) {
  using clock = std::chrono::steady_clock;
  MarkThreadInfo info{EvalHostTask{}};
  EXPECT_FALSE(info.WaitFinished(clock::now())) << "nothing reported yet";
  info.SetFinished();
  EXPECT_TRUE(info.WaitFinished(clock::now())) << "reported before the wait";
  info.ClearFinished();
  EXPECT_FALSE(info.WaitFinished(clock::now() + std::chrono::milliseconds(20))) << "cleared at the worker's start";
  std::thread engine([&info] { info.SetFinished(); });
  EXPECT_TRUE(info.WaitFinished(clock::now() + std::chrono::seconds(60))) << "reported while the worker waits";
  engine.join();
}

}  // namespace
