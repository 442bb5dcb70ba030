// The cloud route: chunk cutting, the task list, the ordered jobs, the handler over the
// scriptable cloud SDK, and the facade.
#include <gtest/gtest.h>

#include <future>
#include <stdexcept>
#include <thread>

#include "client/core/program_config.h"
#include "client/core/simple_thread_pool.h"
#include "client/core/vek_global.h"
#include "tests/client/db/testutil/db_fixture.h"
#include "client/db/resource_rows.h"
#include "tests/client/scoring/testutil/route_fixture.h"
#include "platform/win/file.h"

namespace {

using route_test::WaveBytes;

// Reduces a task to the (length, status) pairs of its chunks, so one comparison covers the cut
// sizes, their order and the markers. Status 0 is on the first chunk, 1 on later ones, and 2 on
// the empty end marker.
std::vector<std::pair<int, int>> Shape(const PXETask& task) {
  std::vector<std::pair<int, int>> out;
  for (const auto& c : task.chunks) out.push_back({c->length, c->status});
  return out;
}

// ---- chunk cutting (no threads) -----------------------------------------------------------------

TEST(CloudChunks, StreamAndFileCutting) {
  using S = std::vector<std::pair<int, int>>;
  {
    PXETask t;
    std::string block(5000, 'a');
    auto* b = reinterpret_cast<const unsigned char*>(block.data());
    // Two blocks of 5000 make 10000 bytes: 6400 are cut as the first chunk and the remaining 3600
    // wait in pending. Block borders therefore leave no trace in the chunk sizes.
    TaskMgr::CutAudio(t, b, 5000, false);
    TaskMgr::CutAudio(t, b, 5000, false);
    EXPECT_EQ(Shape(t), (S{{6400, 0}})) << "after the second block";
    EXPECT_EQ(t.pending.size(), 3600u);
    // The finishing call flushes the 3600 pending bytes as an ordinary chunk with status 1.
    // CutAudio adds no status 2 marker itself; that shows up in the file cutting and stream tests
    // below.
    TaskMgr::CutAudio(t, nullptr, 0, true);
    EXPECT_EQ(Shape(t), (S{{6400, 0}, {3600, 1}}));
  }
  {
    PXETask t;
    std::string block(20000, 'b');
    // One large block is cut repeatedly: three chunks of 6400 use 19200 of the 20000 bytes and
    // leave 800 pending.
    TaskMgr::CutAudio(t, reinterpret_cast<const unsigned char*>(block.data()), 20000, false);
    EXPECT_EQ(Shape(t), (S{{6400, 0}, {6400, 1}, {6400, 1}}));
    EXPECT_EQ(t.pending.size(), 800u);
  }
  {
    PXETask t;  // finish with nothing pending and no chunk yet
    // Finishing with nothing pending still adds a chunk of length 0, and its status follows the
    // same rule: 0 when it is the first of the task, 1 when another precedes it.
    TaskMgr::CutAudio(t, nullptr, 0, true);
    EXPECT_EQ(Shape(t), (S{{0, 0}}));
    TaskMgr::CutAudio(t, nullptr, 0, true);
    EXPECT_EQ(Shape(t), (S{{0, 0}, {0, 1}}));
  }

  testutil::ScratchDir dir("/tmp/vek_cloudchunkXXXXXX");
  // Files are cut differently from streams: a short tail joins the last chunk. Of 20000 audio
  // bytes two chunks take 12800, and the other 7200 go out as one chunk instead of 6400 and 800;
  // 12000 bytes stay whole. A file of exactly 44 bytes is sent as it is, and an empty one gives
  // the end marker alone.
  struct Case {
    std::string bytes;
    S shape;
  } cases[] = {
      {WaveBytes(20000), {{6400, 0}, {6400, 1}, {7200, 1}, {0, 2}}},
      {WaveBytes(12000), {{12000, 0}, {0, 2}}},
      {std::string(44, 'h'), {{44, 0}, {0, 2}}},
      {std::string(), {{0, 2}}},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string path = dir.path() + "/f" + std::to_string(n++) + ".wav";
    ASSERT_TRUE(win::WriteFileBytes(path, c.bytes));
    PXETask t;
    t.wavPath = path.c_str();
    TaskMgr::LoadFileChunks(t);
    EXPECT_EQ(Shape(t), c.shape) << c.bytes.size() << " bytes";
    // The header is skipped just for files longer than 44 bytes, so the two shorter cases have no
    // audio start to compare.
    if (c.bytes.size() > 44) {
      EXPECT_EQ(std::string(reinterpret_cast<char*>(t.chunks[0]->data.get()), 16), c.bytes.substr(44, 16))
          << "the header is skipped";
    }
  }
  // A file that can't be read differs from an empty one: the empty file yields an end marker, this
  // one leaves the chunk list empty.
  PXETask missing;
  missing.wavPath = (dir.path() + "/none.wav").c_str();
  TaskMgr::LoadFileChunks(missing);
  EXPECT_TRUE(missing.chunks.empty()) << "no file: no chunks, no marker";
}

TEST(CloudChunks, FinishFreesDataAndRenewResends) {
  PXETask t;
  std::string block(7000, 'c');
  TaskMgr::CutAudio(t, reinterpret_cast<const unsigned char*>(block.data()), 7000, false);
  TaskMgr::CutAudio(t, nullptr, 0, true);
  // Marks the chunks as already handed out, the state after a full send, so that the flags read at
  // the end can be false only because Renew cleared them.
  for (auto& c : t.chunks) c->taken = true;
  t.Finish();
  EXPECT_TRUE(t.done.load());
  EXPECT_EQ(t.chunks[0]->data, nullptr);
  t.Renew();
  EXPECT_FALSE(t.done.load());
  EXPECT_EQ(t.retryCount.load(), 1);
  for (auto& c : t.chunks) EXPECT_FALSE(c->taken.load());
}

// Catches the pool in the middle of its destruction. The single worker is held by the first job,
// so the second stays queued until the pool is stopping; it then runs and tries to enqueue from
// inside.
TEST(SimpleThreadPoolTest, EnqueueOnStoppedPoolThrows) {
  auto pool = std::make_unique<SimpleThreadPool>(1);
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::promise<std::string> thrown;
  pool->Enqueue([released] { released.wait(); });
  // The plain pointer is needed because reset() empties the unique_ptr before it deletes the pool.
  // The object itself stays alive while its worker is still blocked on the first job.
  SimpleThreadPool* raw = pool.get();
  pool->Enqueue([raw, &thrown] {
    try {
      raw->Enqueue([] {});
      thrown.set_value("no throw");
    } catch (const std::runtime_error& e) {
      thrown.set_value(e.what());
    }
  });
  // Destruction runs on its own thread because it has to wait for the blocked worker, and this
  // thread is the one that releases it. Releasing only once Stopping() is true ensures that the
  // second job meets a stopped pool.
  std::thread closer([&pool] { pool.reset(); });
  while (!raw->Stopping()) std::this_thread::yield();
  release.set_value();
  closer.join();
  EXPECT_EQ(thrown.get_future().get(), "enqueue on stopped ThreadPool");
  std::future<void> done;
  // The counterpart: a running pool accepts the job, and the future it returns becomes ready once
  // the job has run.
  SimpleThreadPool live(2);
  done = live.Enqueue([] {});
  EXPECT_EQ(done.wait_for(std::chrono::seconds(10)), std::future_status::ready);
}

// ---- the task list ------------------------------------------------------------------------------

class TaskListTest : public ::testing::Test {
 protected:
  // The list is cleared before and after each case, so neither tasks nor queued jobs carry over.
  void SetUp() override { mgr.ResetForTest(); }
  void TearDown() override { mgr.ResetForTest(); }
  // The test's own facade over rows of its own and its list, which its cases also drive.
  SignedInSessionRecord session;
  // The order of these members matters: rows takes the session's address, the engine is built on
  // rows, and mgr refers to the list inside the engine.
  ResourceRows rows{&session};
  CAICloudEngine engine{rows};
  TaskMgr& mgr = engine.Tasks();
};

TEST_F(TaskListTest, DuplicateIdClearsTheOlderTaskWhichIsStillHandedOut) {
  auto a = std::make_shared<PXETask>();
  a->taskId = "T1";
  auto b = std::make_shared<PXETask>();
  b->taskId = "T1";
  mgr.PushTask(a);
  mgr.PushTask(b);
  // Pushes are carried out as queued jobs, so the list may be read only after WaitIdle reports
  // that they have run.
  ASSERT_TRUE(mgr.WaitIdle());
  // The newer task takes over the id and the older one's is emptied, but the older keeps its place
  // in the list: it is popped first, and b follows once a is finished.
  EXPECT_EQ(a->taskId, "");
  EXPECT_EQ(b->taskId, "T1");
  PXETaskPtr popped;
  ASSERT_TRUE(mgr.PopTask(popped));
  EXPECT_EQ(popped, a);
  a->Finish();
  ASSERT_TRUE(mgr.PopTask(popped));
  EXPECT_EQ(popped, b);
}

// A task's context is the facade's own: another run's facade never sees it, a second filing under
// the same id replaces it, and an id never filed reads empty.
TEST_F(TaskListTest, ContextsAreFiledPerFacadeAndTaskId) {
  // Both facades stand on the same rows, so different answers for "T1" can come only from each
  // one's own task list.
  CAICloudEngine other{rows};
  engine.FileTaskContext("T1", "H1");
  other.FileTaskContext("T1", "H2");
  EXPECT_EQ(mgr.ContextOf("T1"), "H1");
  EXPECT_EQ(other.Tasks().ContextOf("T1"), "H2");
  engine.FileTaskContext("T1", "H3");
  EXPECT_EQ(mgr.ContextOf("T1"), "H3");
  EXPECT_EQ(mgr.ContextOf("T2"), "");
}

TEST_F(TaskListTest, BlocksWithoutOpenStreamAndAfterFinishAreDropped) {
  unsigned char block[100] = {};
  // With no stream open, the block and the finish have no task to go to. They must neither create
  // one nor be kept for the stream started next.
  mgr.AppendAudio(block, 100);
  mgr.FinishStream();
  engine.StartStreamTask(nullptr, "R", "read_word", "S1", "/x.wav", "");
  engine.AppendAudio(block, 100, "");
  engine.FinishStreamTask();
  engine.AppendAudio(block, 100, "");
  ASSERT_TRUE(mgr.WaitIdle());
  ASSERT_EQ(mgr.Tasks().size(), 1u);
  // Just the block between start and finish counts: 100 bytes flushed as the first chunk, then the
  // end marker. The late block adds nothing, although its task is still listed.
  EXPECT_EQ(Shape(*mgr.Tasks()[0]), (std::vector<std::pair<int, int>>{{100, 0}, {0, 2}}));
  EXPECT_FALSE(mgr.Tasks()[0]->streamOpen.load());
}

// One thread starts the streams while another feeds and finishes them. A job run out of call order
// would put audio into the wrong round or lose it after a finish.
TEST_F(TaskListTest, TwoThreadsKeepCallOrderOverManyRounds) {
  constexpr int kRounds = 1000;
  std::promise<void> pushed[kRounds];
  std::thread recorder([&] {
    for (int r = 0; r < kRounds; ++r) {
      // Waits until this round's StartStreamTask has returned, so the appends below are called
      // after the push they belong to.
      pushed[r].get_future().wait();
      // Fills the block with the round number modulo 128, so a chunk can be traced to its round:
      // round 130 writes the byte 2.
      std::string block(3000, static_cast<char>(r & 0x7f));
      for (int i = 0; i < 3; ++i)
        engine.AppendAudio(reinterpret_cast<const unsigned char*>(block.data()), 3000, "");
      engine.FinishStreamTask();
    }
  });
  for (int r = 0; r < kRounds; ++r) {
    CString id;
    id.Format("R%d", r);
    engine.StartStreamTask(nullptr, "R", "read_word", id, "/x.wav", "");
    pushed[r].set_value();
    // The next push is called after this round's finish was called.
    while (r + 1 < kRounds) {
      // The last task must be closed before the next stream starts, or the recorder's remaining
      // blocks could land in the new task. The final round skips this wait and relies on the join
      // below.
      if (mgr.WaitIdle(1) && !mgr.Tasks().empty() && !mgr.Tasks().back()->streamOpen.load()) break;
      std::this_thread::yield();
    }
  }
  recorder.join();
  ASSERT_TRUE(mgr.WaitIdle());
  const auto tasks = mgr.Tasks();
  ASSERT_EQ(tasks.size(), static_cast<std::size_t>(kRounds));
  for (int r = 0; r < kRounds; ++r) {
    const PXETask& t = *tasks[static_cast<std::size_t>(r)];
    // Three blocks of 3000 give 9000 bytes: one chunk of 6400, the flushed 2600 and the end
    // marker. A lost or misplaced block would change these lengths.
    ASSERT_EQ(Shape(t), (std::vector<std::pair<int, int>>{{6400, 0}, {2600, 1}, {0, 2}})) << "round " << r;
    ASSERT_EQ(t.chunks[0]->data[0], static_cast<unsigned char>(r & 0x7f)) << "round " << r;
  }
}

TEST_F(TaskListTest, PushBetweenLookAndSleepWakesTheLoop) {
  PXETaskPtr none;
  ASSERT_FALSE(mgr.PopTask(none));  // the loop's look: nothing listed
  auto t = std::make_shared<PXETask>();
  t->taskId = "late";
  mgr.PushTask(t);
  ASSERT_TRUE(mgr.WaitIdle());
  // The push came before this wait began, so WaitTask must notice a task that is already there and
  // not just a signal sent while it sleeps. Running it on another thread lets the check bound the
  // wait.
  auto woke = std::async(std::launch::async, [this] { mgr.WaitTask(); });
  EXPECT_EQ(woke.wait_for(std::chrono::seconds(10)), std::future_status::ready);
}

TEST(TaskMgrStopped, JobRefusedByStoppedPoolIsDropped) {
  TaskMgr mgr;
  mgr.StopPoolForTest();
  unsigned char block[10] = {};
  // The stopped pool's refusal must not reach the caller as an exception. WaitIdle must still
  // succeed too, so a refused job may not stay counted as outstanding.
  EXPECT_NO_THROW(mgr.AppendAudio(block, 10));
  EXPECT_NO_THROW(mgr.FinishStream());
  EXPECT_TRUE(mgr.WaitIdle(1000));
}

// ---- the handler over the fake SDK --------------------------------------------------------------

class CloudHandlerTest : public DbFixture {
 protected:
  void SetUp() override {
    scoring_test::PrivateRuntime();
    DbFixture::SetUp();
    CMessageWindow::Instance();
    tasks_.ResetForTest();
    config_.Update([](ProgramConfig& c) { c.version = "5.2.0"; });
    sdk_.Install();
    // This window stands for the asking one: it is the tasks' caller and collects the replies in
    // received.
    target_ = std::make_unique<evalhost_test::Peer>("Vek-练习模式");
    ResourceRow user;
    user.ID = "item-1";
    user.ResID = "R9";
    // Names one engine for study and one for mock; the tests find the chosen name in the session's
    // "ent" entry.
    user.engine_config = R"({"engine_study":"ent_s","engine_mock":"ent_m"})";
    rows_.SetCurrentUserInfo(user);
  }
  void TearDown() override {
    // The loop has to end before the list is reset and the window destroyed, since it uses both.
    // Pumping in between delivers replies that are still queued for the window.
    handler_.Stop();
    EXPECT_TRUE(handler_.WaitLoopEnded());
    wintest::Pump();
    tasks_.ResetForTest();
    target_.reset();
    win::SetClock(nullptr);
    DbFixture::TearDown();
  }
  // Builds a task backed by a real wave file; bytes counts the audio after the 44-byte header. The
  // write is checked with EXPECT because ASSERT can't be used in a function that returns a value.
  PXETaskPtr FileTask(const char* id, const char* resId, const char* category, const char* region, int bytes) {
    const std::string path = dir_ + "/" + id + ".wav";
    EXPECT_TRUE(win::WriteFileBytes(path, WaveBytes(bytes)));
    auto t = std::make_shared<PXETask>();
    t->taskId = id;
    t->resourceId = resId;
    t->category = category;
    t->region = region;
    t->wavPath = path.c_str();
    t->caller = target_->hwnd();
    t->mode = 1;
    return t;
  }
  // Runs the task through the logged-in loop until it is done (bounded).
  void Run(const PXETaskPtr& t) {
    // Logs in on the first run only, so tests with several tasks send them through one login and
    // one loop.
    if (!handler_.IsLoggedIn()) {
      ASSERT_EQ(handler_.Login(), 0);
    }
    tasks_.PushTask(t);
    // The limit uses steady_clock, which win::SetClock doesn't affect, so it stays 20 real seconds
    // in the tests that install a fast clock.
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Done, and the handler has finished with it (its MarkLog row is written after it is done).
    while (!(t->done.load() && !handler_.Busy()) && std::chrono::steady_clock::now() < end) {
      wintest::Pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(t->done.load());
    // Keeps pumping for at least 50 ms after the end, so that a second or unwanted reply would
    // still arrive and fail the tests that count them.
    for (int i = 0; i < 50; ++i) {
      wintest::Pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  int Rows() { return Int("select count(*) from MarkLog"); }

  // Members are destroyed in reverse order: handler_, declared last, goes first, while the fake
  // SDK, the list, the rows and the configuration it uses still exist.
  fakevcs::FakeVcs sdk_;
  std::unique_ptr<evalhost_test::Peer> target_;
  TaskMgr tasks_;  // the route's list the handler was handed (outlives it)
  // The test's resource rows the handler was handed (outlive it), whose active item is the account's.
  SignedInSessionRecord session_;
  ResourceRows rows_{&session_};
  // The run's configuration the handler was handed: its build version begins each row's memo.
  ProgramConfigRecord config_;
  CPXEHandler handler_{tasks_, rows_, &config_};
};

TEST_F(CloudHandlerTest, SuccessSendsOneReplyAndOneRow) {
  // The first two polls find no result yet, so the handler has to keep asking before it can reply.
  sdk_.SetPollsBeforeResult(2);
  sdk_.SetResultXml("<?xml version=\"1.0\"?><xml_result><read_sentence><rec_paper><read_chapter score=\"87.5\" "
                    "total_score=\"87.5\"></read_chapter></rec_paper></read_sentence></xml_result>");
  auto t = FileTask("C1", "R1", "read_sentence", "", 20000);
  Run(t);
  ASSERT_EQ(target_->received.size(), 1u);
  const auto& r = target_->received[0];
  EXPECT_EQ(r["id"], "C1");
  EXPECT_EQ(r["task"], "resultmark");
  EXPECT_EQ(r.c("wav_url"), "https://ab.cloud-dl.norvanevek.cn/download?key=ab12wav&aue=lame");
  EXPECT_EQ(r.c("xml_url"), "https://cd.cloud-dl.norvanevek.cn/download?key=cd34xml");
  EXPECT_EQ(Rows(), 1);
  // 105 is the status of a row whose session ran without an error; the failing tests below find
  // 1001. MarkCount 1 means that no renewal took place.
  EXPECT_EQ(Int("select ResultStatus from MarkLog"), 105);
  EXPECT_EQ(Int("select AICloudErrCode from MarkLog"), 0);
  EXPECT_EQ(Int("select MarkCount from MarkLog"), 1);
  EXPECT_EQ(Text("select Memo from MarkLog").rfind("Version:5.2.0, set_id:, type:, ", 0), 0u)
      << "the build version of the configuration handed";
  EXPECT_NE(Text("select Memo from MarkLog").find(
                "sdk_task_id=session-1,session_id=sid-1,ppr_res_id=R1,aicloud_fail_code=0,engine_type=study,"
            "engine_version=ent_s"),
            std::string::npos);
  std::vector<int> statuses;
  for (const auto& c : sdk_.Calls("PutAudio")) statuses.push_back(c.status);
  // The chunk statuses are translated for the SDK: the 20000 bytes are cut with 0, 1, 1, 2 and
  // sent as 1, 2, 2, 4. The last call is the empty end marker.
  EXPECT_EQ(statuses, (std::vector<int>{1, 2, 2, 4}));
  EXPECT_EQ(sdk_.Audio("session-1"), WaveBytes(20000).substr(44));
  ASSERT_EQ(sdk_.Calls("TextPut").size(), 1u);
  EXPECT_EQ(sdk_.Calls("TextPut")[0].text, " ");
  EXPECT_EQ(sdk_.Count("SessionEnd"), 1);
  const std::string params = sdk_.Calls("SessionBegin")[0].text;
  // The whole string is compared, tabs and order included, so a changed separator or a moved entry
  // fails here.
  EXPECT_EQ(params,
            "audiostorage=1, \t\tresultstorage=1,\t\tregion=,\t\tres_id=R1,\t\tppr_from=gts,\t\tent=ent_s,\t\t"
            "vad_enable=false,\t\tsub=pxe,\t\tplev=0,\t\tcategory=read_sentence,\t\tlanguage=en_us,\t\taue=raw,\t\t"
            "auf=audio/L16;rate=16000");
  EXPECT_EQ(sdk_.Calls("Login")[0].text,
            "appid = 5f3a9c1e, server_url = https://cloud.norvanevek.cn/vcp.do");
}

TEST_F(CloudHandlerTest, RegionAndCategoryRulesChooseEngine) {
  // In these cases "beijing" selects the mock engine and passes the region on, except for
  // read_chapter_special, which stays on study and is sent as read_chapter. "qingdao" is dropped
  // from the parameters. When the configuration has no study engine or isn't JSON, the name falls
  // back to "vek".
  struct Case {
    const char* category;
    const char* region;
    const char* config;
    const char* wantParams;  // region, ent and category entries
    const char* wantType;
  } cases[] = {
      {"read_sentence", "qingdao", nullptr, "region=,\t\tres_id=R1,\t\tppr_from=gts,\t\tent=ent_s", "study"},
      {"read_chapter_special", "beijing", nullptr, "region=,\t\tres_id=R1,\t\tppr_from=gts,\t\tent=ent_s", "study"},
      {"read_sentence", "beijing", nullptr, "region=beijing,\t\tres_id=R1,\t\tppr_from=gts,\t\tent=ent_m", "mock"},
      {"read_sentence", "", R"({"engine_mock":"m"})", "region=,\t\tres_id=R1,\t\tppr_from=gts,\t\tent=vek", "study"},
      {"read_sentence", "", "not json", "region=,\t\tres_id=R1,\t\tppr_from=gts,\t\tent=vek", "study"},
  };
  int n = 0;
  for (const Case& c : cases) {
    // A replaced configuration stays for the cases after it, so those that rely on the one from
    // SetUp (nullptr) must come first.
    if (c.config) {
      ResourceRow user = rows_.GetCurrentUserInfo();
      user.engine_config = c.config;
      rows_.SetCurrentUserInfo(user);
    }
    auto t = FileTask(("K" + std::to_string(n)).c_str(), "R1", c.category, c.region, 100);
    Run(t);
    const std::string params = sdk_.Calls("SessionBegin").back().text;
    EXPECT_NE(params.find(c.wantParams), std::string::npos) << n << ": " << params;
    EXPECT_EQ(t->engineType, c.wantType) << n;
    if (std::string(c.category) == "read_chapter_special") {
      EXPECT_NE(params.find("category=read_chapter,"), std::string::npos) << params;
    }
    ++n;
  }
}

// The audio's compression follows the service's setting in the client settings of the
// configuration handed: 1 asks for speex, any other value (the default 2 among them) for raw.
TEST_F(CloudHandlerTest, TheConfigurationsCompressionSettingChoosesTheAudioEncoding) {
  const struct Case {
    int compress;
    const char* aue;
  } cases[] = {{1, "aue=speex-wb;7,"}, {2, "aue=raw,"}, {0, "aue=raw,"}};
  int n = 0;
  for (const Case& c : cases) {
    // Changed between tasks of a single login, so the setting has to be read anew for each session
    // and not kept from the login.
    config_.clientSettings.Update([&c](ClientSettingValues& v) { v.aicloud_audio_compress_type = c.compress; });
    Run(FileTask(("Z" + std::to_string(n++)).c_str(), "R1", "read_sentence", "", 100));
    const std::string params = sdk_.Calls("SessionBegin").back().text;
    EXPECT_NE(params.find(c.aue), std::string::npos) << c.compress << ": " << params;
  }
}

TEST_F(CloudHandlerTest, EmptyResourceIdRepliesWithoutResult) {
  auto t = FileTask("E1", "", "read_word", "", 100);
  Run(t);
  // Without a resource id no session is begun, yet the window still gets its one reply and a row
  // is written, with the error code -1. MarkCount 1 shows that the task isn't renewed.
  EXPECT_EQ(sdk_.Count("SessionBegin"), 0);
  ASSERT_EQ(target_->received.size(), 1u);
  EXPECT_EQ(target_->received[0].c("msgcode"), "0");
  EXPECT_EQ(Rows(), 1);
  EXPECT_EQ(Int("select ResultStatus from MarkLog"), 1001);
  EXPECT_EQ(Int("select AICloudErrCode from MarkLog"), -1);
  EXPECT_EQ(Int("select MarkCount from MarkLog"), 1);
}

TEST_F(CloudHandlerTest, OtherErrorsAreRenewedThreeTimesThenFinal) {
  // Four failures cover the first attempt and its three renewals. The window hears nothing of the
  // first three and gets one reply after the last.
  sdk_.SetCodes("SessionBegin", {7, 7, 7, 7});
  auto t = FileTask("F1", "R1", "read_word", "", 100);
  Run(t);
  ASSERT_EQ(target_->received.size(), 1u);
  EXPECT_EQ(target_->received[0].c("msgcode"), "100010114");
  EXPECT_EQ(sdk_.Count("SessionBegin"), 4);
  // Each attempt writes a row. The first three already count the renewal that follows them, giving
  // 2, 3 and 4; the fourth has no renewal after it and repeats 4.
  EXPECT_EQ(Text("select group_concat(MarkCount) from (select MarkCount from MarkLog order by LogID)"), "2,3,4,4");
  EXPECT_EQ(Int("select count(*) from MarkLog where ResultStatus=1001 and AICloudErrCode=7"), 4);
  const std::string log = Log();
  for (int i = 1; i <= 3; ++i)
    EXPECT_NE(log.find("CPXEHandler->Task renew(retry:" + std::to_string(i) + ") - F1"), std::string::npos);
  EXPECT_NE(log.find("CPXEHandler->Task final - F1"), std::string::npos);
  // The lines name their source units.
  EXPECT_NE(log.find("AICloud\\PXEHandler["), std::string::npos);
  EXPECT_NE(log.find("AICloud\\TaskMgr["), std::string::npos);
}

TEST_F(CloudHandlerTest, NamedErrorsReplyAtOnce) {
  // One code for each task: the second task meets 68673 only because the first isn't renewed and
  // leaves it unused.
  sdk_.SetCodes("SessionBegin", {10118, 68673});
  for (int code : {10118, 68673}) {
    auto t = FileTask(("N" + std::to_string(code)).c_str(), "R1", "read_word", "", 100);
    Run(t);
  }
  ASSERT_EQ(target_->received.size(), 2u);
  EXPECT_EQ(target_->received[1].c("msgcode"), "0");
  EXPECT_EQ(Int("select count(*) from MarkLog where MarkCount=1 and ResultStatus=1001"), 2);
}

TEST_F(CloudHandlerTest, RenewedTaskSendsTheSameAudioAgain) {
  // 12000 bytes go out as one chunk and an end marker, so the second code hits the marker, when
  // all the audio has already been sent. The renewed attempt must start again from the first byte.
  sdk_.SetCodes("PutAudio", {0, 9});  // the last marker of the first attempt fails
  auto t = FileTask("A1", "R1", "read_word", "", 12000);
  Run(t);
  ASSERT_EQ(sdk_.Count("SessionBegin"), 2);
  EXPECT_EQ(sdk_.Audio("session-1"), sdk_.Audio("session-2"));
  EXPECT_EQ(sdk_.Audio("session-2").size(), 12000u);
  // The failed attempt keeps its own row, 1001, before the 105 of the successful one, while the
  // window gets a single reply.
  EXPECT_EQ(Text("select group_concat(ResultStatus) from (select ResultStatus from MarkLog order by LogID)"),
            "1001,105");
  EXPECT_EQ(target_->received.size(), 1u);
}

TEST_F(CloudHandlerTest, NoAudioForFiveSecondsTimesOut) {
  route_test::FastClock clock;
  win::SetClock(&clock);
  auto t = std::make_shared<PXETask>();
  t->taskId = "S1";
  t->resourceId = "R1";
  t->category = "read_word";
  t->caller = target_->hwnd();
  // An open stream with no chunk: the handler must wait for audio that never comes. The task still
  // ends as done, which Run asserts, but with neither reply nor row.
  t->streamOpen = true;
  Run(t);
  win::SetClock(nullptr);
  EXPECT_TRUE(t->IsTimedOut());
  EXPECT_TRUE(target_->received.empty());
  EXPECT_EQ(Rows(), 0);
  EXPECT_NE(Log().find("CPXEHandler->Break SendDataToSrv due to timeout S1"), std::string::npos);
}

TEST_F(CloudHandlerTest, ResultNotCompleteInSixtySecondsRecordsARowWithoutReply) {
  route_test::FastClock clock;
  win::SetClock(&clock);
  sdk_.SetNeverComplete(true);
  auto t = FileTask("P1", "R1", "read_word", "", 100);
  Run(t);
  win::SetClock(nullptr);
  EXPECT_TRUE(target_->received.empty());
  EXPECT_EQ(Int("select count(*) from MarkLog where ResultStatus=105 and AICloudErrCode=0"), 1);
  // At least 600 polls within sixty seconds of the handler's clock means one every 100 ms or less
  // on average.
  EXPECT_GE(sdk_.Count("GetResult"), 600);
}

TEST_F(CloudHandlerTest, DownloadKeysBecomeAddressesOnlyWhenSafe) {
  // The key's first two characters become the start of the host name, so "a", "x@evil/" and "A1"
  // give no address at all. The whole key also goes into the query, escaped: "z9 k&x" becomes
  // "z9%20k%26x". Recordings alone get "&aue=lame".
  struct Case {
    const char* key;
    bool recording;
    const char* want;
  } cases[] = {
      {"ab12", true, "https://ab.cloud-dl.norvanevek.cn/download?key=ab12&aue=lame"},
      {"z9 k&x", false, "https://z9.cloud-dl.norvanevek.cn/download?key=z9%20k%26x"},
      {"a", true, ""},
      {"", true, ""},
      {"x@evil/", true, ""},
      {"A1", false, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(handler_.GetLinkByKey(c.key, c.recording), c.want) << c.key;
  EXPECT_NE(Log().find("CPXEHandler->sDLkey empty"), std::string::npos);
}

TEST_F(CloudHandlerTest, LoginFailureAndStopWakesTheLoop) {
  // One failure is scripted, so the first login returns 5 and leaves the handler logged out, and
  // the second succeeds on the same handler.
  sdk_.SetCodes("Login", {5});
  EXPECT_EQ(handler_.Login(), 5);
  EXPECT_FALSE(handler_.IsLoggedIn());
  EXPECT_NE(Log().find("CPXEHandler->VCPLogin failed error = 5"), std::string::npos);
  ASSERT_EQ(handler_.Login(), 0);
  EXPECT_FALSE(handler_.WaitLoopEnded(50)) << "the loop sleeps";
  // The loop is asleep with no task to wake it, so Logout has to do so; otherwise the wait for its
  // end would fail.
  EXPECT_EQ(handler_.Logout(), 0);
  EXPECT_TRUE(handler_.WaitLoopEnded());
  EXPECT_FALSE(handler_.IsLoggedIn());
}

TEST_F(CloudHandlerTest, ProductionBackendRefusesLogin) {
  // With no backend installed, Login must return the unavailable code as an ordinary failure,
  // logged like any other.
  vcs::SetBackend(nullptr);
  EXPECT_EQ(handler_.Login(), vcs::kUnavailable);
  EXPECT_NE(Log().find("CPXEHandler->VCPLogin failed error = 10200"), std::string::npos);
  // Puts the fake SDK back, so that the teardown runs with a backend as in the other tests.
  sdk_.Install();
}

}  // namespace
