// The stream-score listener and the route dispatch of one recording.
#include <gtest/gtest.h>

#include "client/core/vek_global.h"
#include "client/db/paper_tables.h"
#include "client/scoring/engine_util.h"
#include "client/scoring/stream_listener.h"
#include "tests/client/scoring/testutil/online_fixture.h"
#include "tests/client/scoring/testutil/stream_loopback.h"
#include "livegrade/stream_settings.h"
#include "tools/streamserver/fake_stream_server.h"

namespace {

using route_test::OnlineFileTest;
using route_test::WaveBytes;

// Drives the stream listener and EngineUtil's start, append and finish calls against fakes, then
// checks the replies at the asking window, the marks asked of the online service, the cloud tasks
// and the log. The listener tests hand over a result or a failure code directly; the dispatch
// tests choose a route through the switches of scoreRoute_ first. A failed stream scoring is
// scored again from the wave file by a background job, whose reply reaches the window only while
// the test pumps messages. Finished() has to script the service's polls before such a scoring
// starts.
std::string Result(const std::string& attributes) {
  return "<?xml version=\"1.0\"?><xml_result><read_sentence version=\"7.1\"><rec_paper><read_chapter " + attributes +
         "></read_chapter></rec_paper></read_sentence></xml_result>";
}

class StreamRouteTest : public OnlineFileTest {
 protected:
  // The server has to be running before its port can be put into the stream settings.
  void SetUp() override {
    OnlineFileTest::SetUp();
    ASSERT_TRUE(streamServer_.Start());
    route_test::UseLoopbackStream(streamServer_.port());
  }
  // Jobs are waited for first, because they still use the window, the services and the fake
  // servers taken down below. The base class goes last, since it destroys the asking window and
  // the online service.
  void TearDown() override {
    EXPECT_TRUE(WaitScoringJobs());
    lgr::LogoutStreamScore();
    scoreRoute_.SetStreamScoreOn(false);
    scoreRoute_.SetStreamEngineOn(false);
    scoreRoute_.SetEngineRoute(0);
    streamServer_.Stop();
    livegrade::SetStreamSettings(livegrade::StreamSettings{});
    OnlineFileTest::TearDown();
  }
  // The listener gets the window's handle and not the Peer, so a test can destroy target_ while
  // the listener lives on. Call this while target_ exists.
  std::shared_ptr<CEngineStreamListenerImpl> Listener(const TaskResource& t) {
    return std::make_shared<CEngineStreamListenerImpl>(target_->hwnd(), t.setId, t, services_.scores);
  }
  // Waits for the fallback job, then for its reply.
  bool FallbackReplied() {
    // Reply() is satisfied by any reply already received, so a test that scores more than once
    // clears target_->received before the next scoring.
    EXPECT_TRUE(WaitScoringJobs());
    return Reply();
  }

  streamserver::FakeStreamServer streamServer_;
};

TEST_F(StreamRouteTest, ResultsBecomeRepliesWithNormalisedCodes) {
  // A code reaches the reply only together with is_rejected: 28676 with the attribute stays 28676,
  // 28676 without it becomes 0, and 5 becomes 0 even with it. The score is the result's own number
  // printed with six decimals, not the total_score of the XML: 87.5 gives 87.500000 although the
  // XML says 4.
  struct Case {
    int error;
    std::string xml;
    float score;
    const char* msgcode;
    const char* resultfs;
  } cases[] = {
      {28676, Result(R"(total_score="4" is_rejected="true")"), 87.5f, "28676", "87.500000"},
      {28676, Result(R"(total_score="4")"), 4.0f, "0", "4.000000"},
      {5, Result(R"(total_score="4" is_rejected="true")"), 1.25f, "0", "1.250000"},
  };
  TaskResource t = Task(WaveBytes(100));
  // The replies pile up over the rows, so row n waits for n + 1 of them and reads the one at index
  // n.
  int n = 0;
  for (const Case& c : cases) {
    auto result = std::make_shared<AudioStreamResult>();
    result->error_code = c.error;
    result->xml = c.xml;
    result->score = c.score;
    result->xml_url = "http://x/r.xml";
    result->wav_url = "http://x/r.wav";
    Listener(t)->OnStreamScoreResult(0, result);
    ASSERT_TRUE(PumpUntilReply([&] { return target_->received.size() == static_cast<std::size_t>(n + 1); }));
    const auto& r = target_->received[static_cast<std::size_t>(n)];
    EXPECT_EQ(r.c("msgcode"), c.msgcode) << n;
    EXPECT_EQ(r.c("resultfs"), c.resultfs) << n;
    EXPECT_EQ(r.c("wav_url"), "http://x/r.wav");
    EXPECT_EQ(r["sender"], "RidiruVI");
    ++n;
  }
  // A delivered result, rejected or not, must not start a scoring by the file.
  EXPECT_TRUE(online_->Marks().empty());
}

TEST_F(StreamRouteTest, FailureAfterTheWindowClosedDoesNothing) {
  TaskResource t = Task(WaveBytes(100));
  // Built before the window goes, because Listener() reads the handle from target_.
  auto listener = Listener(t);
  target_.reset();
  // The failure carries no result, so the listener has to cope with a null pointer as well as with
  // a dead window.
  listener->OnStreamScoreResult(2, nullptr);
  EXPECT_TRUE(WaitScoringJobs());
  EXPECT_TRUE(online_->Marks().empty());
  EXPECT_NE(Log().find("[lgr] score suspend! "), std::string::npos);
}

// A scoring its caller suspended is decided once the caller's thread is done: a window closing
// (its destruction suspends its scoring while its handle is still valid) has nothing scored
// again; a window still there has the recording scored by the file, as after any failure.
TEST_F(StreamRouteTest, ASuspendedScoringIsScoredByTheFileOnlyForAWindowStillThere) {
  TaskResource t = Task(WaveBytes(3200));
  auto closing = Listener(t);
  closing->OnStreamScoreResult(CEngineStreamListenerImpl::kSuspended, nullptr);
  target_.reset();  // the window's destruction goes on after its scoring was suspended
  // Runs the decision that the suspended call put off. Taken inside the call, it would have found
  // the window still there and scored the file.
  wintest::Pump();
  EXPECT_TRUE(WaitScoringJobs());
  EXPECT_TRUE(online_->Marks().empty());
  EXPECT_NE(Log().find("[lgr] score suspend! "), std::string::npos);
  EXPECT_EQ(Log().find("[lgr] score failed[code: 3]"), std::string::npos);

  // A new window with the same title takes the place of the destroyed one, so that Listener() has
  // a handle again.
  target_ = std::make_unique<evalhost_test::Peer>("Vek-练习模式");
  Finished();
  // The test drops its reference to the listener at the end of this statement, so the postponed
  // decision must not rely on the caller keeping it.
  Listener(Task(WaveBytes(3200)))->OnStreamScoreResult(CEngineStreamListenerImpl::kSuspended, nullptr);
  // Pumps instead of waiting for the jobs first: the fallback starts from the message loop, and
  // until that has run there may be no job to wait for.
  ASSERT_TRUE(PumpUntilReply([&] { return !target_->received.empty(); }));
  EXPECT_EQ(online_->Marks().size(), 1u);
  EXPECT_NE(Log().find("[lgr] score failed[code: 3], turn to online file score"), std::string::npos);
}

TEST_F(StreamRouteTest, CodeThirteenLogsInAgainThenScoresTheFile) {
  scoreRoute_.SetStreamEngineOn(true);
  Finished();
  TaskResource t = Task(WaveBytes(3200));
  // The path gives the ids of the mark: set D:\p\3, entity 15, order 2. They win over the S1 and
  // E5 that Task() filled in.
  t.pprPath = "D:\\p\\3_15_2.ppr";
  Listener(t)->OnStreamScoreResult(13, nullptr);
  ASSERT_TRUE(FallbackReplied());
  EXPECT_EQ(lgr::LoginStreamScore(true, "probe", "1", "mac", false), 0) << "logged in again";
  const std::string log = Log();
  EXPECT_EQ(DbFixture::Count(log, "Reconnect stream engine"), 1);
  EXPECT_NE(log.find("Core\\Engine\\AudioStreamScore["), std::string::npos);
  EXPECT_NE(log.find("Core\\Engine\\OnlineEngine["), std::string::npos);
  // The reconnect has to be logged before the turn to the file, not after it.
  EXPECT_LT(log.find("Reconnect stream engine"), log.find("[lgr] score failed[code: 13], turn to online file score"));
  ASSERT_EQ(online_->Marks().size(), 1u);
  const fake::ServiceCall m = online_->Marks()[0];
  EXPECT_EQ(m.Param("set_id"), "D:\\p\\3");
  EXPECT_EQ(m.Param("entity_id"), "15");
  EXPECT_EQ(m.Param("order"), "2");
  EXPECT_EQ(m.Param("practice"), "1") << "no engine type scores as practice";
}

TEST_F(StreamRouteTest, PaperFileNameParts) {
  // The name without its extension must split at the underscores into exactly three parts, and the
  // set keeps the folder in front of it. Two parts (15_2), four parts (a_b_c_d) or an empty path
  // leave all three strings empty.
  struct Case {
    const char* path;
    const char* set;
    const char* entity;
    const char* order;
  } cases[] = {
      {"D:\\p\\3_15_2.ppr", "D:\\p\\3", "15", "2"},
      {"D:\\p\\15_2.ppr", "", "", ""},
      {"a_b_c_d.ppr", "", "", ""},
      {"", "", "", ""},
  };
  for (const Case& c : cases) {
    CString set, entity, order;
    CEngineStreamListenerImpl::SplitPaperPath(c.path, set, entity, order);
    EXPECT_EQ(set, c.set) << c.path;
    EXPECT_EQ(entity, c.entity) << c.path;
    EXPECT_EQ(order, c.order) << c.path;
  }
  // Way 3 with no parts: empty ids and order 0.
  Finished();
  TaskResource t = Task(WaveBytes(3200));
  t.pprPath = "D:\\p\\15_2.ppr";
  t.engineType = "EnginePEXA";
  Listener(t)->OnStreamScoreResult(2, nullptr);
  ASSERT_TRUE(FallbackReplied());
  const fake::ServiceCall m = online_->Marks()[0];
  EXPECT_EQ(m.Param("set_id"), "");
  EXPECT_EQ(m.Param("entity_id"), "");
  // The task's own order is 2, so the 0 shows that a path without parts does not fall back to the
  // task's fields.
  EXPECT_EQ(m.Param("order"), "0");
  EXPECT_EQ(m.Param("practice"), "0");
}

TEST_F(StreamRouteTest, FallbackWithItemIdOrMaterial) {
  AddPaper(1, "P1", "Test", {"read_sentence"});
  Finished();
  TaskResource t = Task(WaveBytes(3200));
  // Item 101 belongs to the paper added above; the mark carries that item's entity, E101, and not
  // the task's E5.
  t.itemId = 101;
  Listener(t)->OnStreamScoreResult(1, nullptr);
  ASSERT_TRUE(FallbackReplied());
  ASSERT_EQ(online_->Marks().size(), 1u);
  EXPECT_EQ(online_->Marks()[0].Param("entity_id"), "E101");
  EXPECT_EQ(online_->Marks()[0].Param("practice"), "1");
  EXPECT_NE(Log().find("Send task to engine(online file)[RidiruVI]"), std::string::npos);

  // Without this, the wait below would end at once on the first scoring's reply.
  target_->received.clear();
  Finished();
  TaskResource dub = Task(WaveBytes(3200));
  dub.materialId = "M4";
  dub.engineType = "EnginePEXA";
  Listener(dub)->OnStreamScoreResult(1, nullptr);
  ASSERT_TRUE(FallbackReplied());
  ASSERT_EQ(online_->Marks().size(), 2u);
  EXPECT_EQ(online_->Marks()[1].Param("material_id"), "M4");
  // The dub way does not follow the engine type: EnginePEXA scores as practice here, while by item
  // id or paper ids it does not.
  EXPECT_EQ(online_->Marks()[1].Param("practice"), "1");
  // The area is the region that Task() set.
  EXPECT_EQ(online_->Marks()[1].Param("area"), "beijing");
  EXPECT_NE(Log().find("Send task to engine(online file) for dub"), std::string::npos);
}

// The fallback scores as practice exactly when the recording belongs to the study engine, which
// the item windows name "study"; on both ways that carry the flag (the item's id, the paper's ids).
TEST_F(StreamRouteTest, FallbackIsPracticeOnlyOnTheStudyEngine) {
  AddPaper(1, "P1", "Test", {"read_sentence"});
  struct Case {
    const char* engineType;
    const char* practice;
    const char* logged;  // the engine the item way names in the log
  } cases[] = {
      {"study", "1", "RidiruVI"},
      {"", "1", "RidiruVI"},
      {"RidiruVI", "1", "RidiruVI"},
      {"EnginePEXA", "0", "EnginePEXA"},
  };
  // Marks are never cleared between the rounds, so the expected count grows by one in each of the
  // eight (four engine types, two ways).
  std::size_t marks = 0;
  for (const Case& c : cases) {
    for (const bool byItem : {true, false}) {
      SCOPED_TRACE(std::string("engine type '") + c.engineType + (byItem ? "' by item id" : "' by paper ids"));
      target_->received.clear();
      Finished();
      TaskResource t = Task(WaveBytes(3200));
      t.engineType = c.engineType;
      if (byItem) {
        t.itemId = 101;
      } else {
        // With no item id set, the ids come from the paper's file name.
        t.pprPath = "D:\\p\\3_15_2.ppr";
      }
      Listener(t)->OnStreamScoreResult(2, nullptr);
      ASSERT_TRUE(FallbackReplied());
      ASSERT_EQ(online_->Marks().size(), ++marks);
      EXPECT_EQ(online_->Marks().back().Param("practice"), c.practice);
      if (byItem) {
        EXPECT_NE(Log().find(std::string("Send task to engine(online file)[") + c.logged + "]"), std::string::npos);
      }
    }
  }
}

// ---- route dispatch ---------------------------------------------------------------------------

TEST_F(StreamRouteTest, EngineHostRouteSendsDomarkWithTheTasksId) {
  // Stands in for the engine host, under the window title the task is sent to.
  evalhost_test::Peer engine("RidiruVI");
  auto t = std::make_shared<TaskResource>(Task(WaveBytes(100)));
  t->id = "KEEP_1";
  t->pprPath = "/p/x.ppr";
  t->engineType = "study";
  EXPECT_EQ(EngineUtil::StartStreamScoring(target_->hwnd(), t, services_.scores), 0);
  char block[64] = {};
  // On this route a recorded block goes nowhere: the stream library stays idle and no cloud task
  // appears.
  EngineUtil::AppendStreamAudio(block, 64, services_.scores);
  EXPECT_FALSE(lgr::IsStreamScoreBusy());
  EXPECT_TRUE(cloud_.Tasks().Tasks().empty());
  // The finish is what sends the task; the start alone has sent nothing to the cloud or the stream
  // library.
  EXPECT_EQ(EngineUtil::FinishScoring(target_->hwnd(), t, services_.scores), 1);
  ASSERT_TRUE(PumpUntilReply([&] { return !engine.received.empty(); }));
  EXPECT_EQ(engine.received[0]["task"], "domark");
  EXPECT_EQ(engine.received[0]["id"], "KEEP_1");
  EXPECT_EQ(engine.received[0]["sender"], "Vek-练习模式");
  // The task does have a region, beijing, but it is left out for the study engine.
  EXPECT_EQ(engine.received[0].c("region"), "") << "study engine: no region";
}

// The fallback scores the recording as practice only when the task goes to the study engine: the
// task's engine type, unless the engine route forces one.
TEST_F(StreamRouteTest, StreamRouteWithIdleLibraryFallsBackToTheFile) {
  scoreRoute_.SetStreamScoreOn(true);
  scoreRoute_.SetStreamEngineOn(true);
  // Route 0 leaves the choice to the task's engine type; another value overrides it. So study
  // under route 2 scores with practice 0, and EnginePEXA under route 1 with practice 1.
  struct Case {
    const char* engineType;
    int route;
    const char* practice;
  } cases[] = {
      {"study", 0, "1"},
      {"EnginePEXA", 0, "0"},
      {"study", 2, "0"},
      {"EnginePEXA", 1, "1"},
  };
  size_t marks = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.engineType) + " route " + std::to_string(c.route));
    scoreRoute_.SetEngineRoute(c.route);
    target_->received.clear();
    Finished();
    auto t = std::make_shared<TaskResource>(Task(WaveBytes(3200)));
    // The paper file does not exist. The start still returns 0 and the library stays idle, so the
    // finish has no stream to end and turns to the file.
    t->pprPath = (dir_ + "/missing.ppr").c_str();
    t->engineType = c.engineType;
    EXPECT_EQ(EngineUtil::StartStreamScoring(target_->hwnd(), t, services_.scores), 0);
    EXPECT_FALSE(lgr::IsStreamScoreBusy());
    EXPECT_EQ(EngineUtil::FinishScoring(target_->hwnd(), t, services_.scores), 1);
    ASSERT_TRUE(FallbackReplied());
    ASSERT_EQ(online_->Marks().size(), ++marks);
    EXPECT_EQ(online_->Marks().back().Param("practice"), c.practice);
    // Index 0 is this row's reply, because the list was cleared at the top of the loop.
    EXPECT_EQ(target_->received[0]["id"], "SCORE_1");
  }
}

TEST_F(StreamRouteTest, CloudRouteTakesMarkTypeAndResourceFromThePaper) {
  scoreRoute_.SetStreamScoreOn(true);
  scoreRoute_.SetStreamEngineOn(false);
  cloud_.Tasks().ResetForTest();
  // Matches the entity E5 and order 2 that Task() sets, so task A finds its resource by entity and
  // order.
  ASSERT_EQ(Exec("insert into pprres(entityid, ord, resid, marktype) values('E5', 2, 'RES-E', 'read_chapter')"), 1);
  // Task B is looked up by its material id instead, although it carries the same entity and order
  // as A.
  ASSERT_EQ(Exec("insert into pprresmtl(MaterialID, resid, mark_type) values('M1', 'RES-M', 'topic')"), 1);
  auto a = std::make_shared<TaskResource>(Task(WaveBytes(100)));
  a->id = "CA";
  a->context = "ctx-1";
  EngineUtil::StartStreamScoring(target_->hwnd(), a, services_.scores);
  char block[7000] = {};
  EngineUtil::AppendStreamAudio(block, 7000, services_.scores);
  EngineUtil::FinishScoring(target_->hwnd(), a, services_.scores);
  auto b = std::make_shared<TaskResource>(Task(WaveBytes(100)));
  b->id = "CB";
  b->materialId = "M1";
  // In file mode the finish pushes the recording as a task of its own, so B leaves two tasks: the
  // one its start opened and the file task.
  b->fileMode = true;
  EngineUtil::StartStreamScoring(target_->hwnd(), b, services_.scores);
  EngineUtil::FinishScoring(target_->hwnd(), b, services_.scores);
  // The queue works in the background; its tasks may be read only once it is idle.
  ASSERT_TRUE(cloud_.Tasks().WaitIdle());
  // The lookup writes into the caller's shared task: the read_sentence set by Task() is replaced
  // by the paper's mark type.
  EXPECT_EQ(a->category, "read_chapter");
  EXPECT_EQ(a->resourceId, "RES-E");
  EXPECT_EQ(b->category, "topic");
  EXPECT_EQ(b->resourceId, "RES-M");
  EXPECT_EQ(cloud_.Tasks().ContextOf("CA"), "ctx-1");
  const auto tasks = cloud_.Tasks().Tasks();
  ASSERT_EQ(tasks.size(), 3u) << "stream task of A, stream task of B (never finished), file task of B";
  EXPECT_EQ(tasks[0]->taskId, "CA");
  EXPECT_EQ(tasks[0]->chunks.size(), 3u);
  EXPECT_EQ(tasks[2]->mode, 1);
  EXPECT_EQ(tasks[1]->taskId, "") << "the file task's push cleared the older task with the same id";
  cloud_.Tasks().ResetForTest();
}

// The cloud route sends through the facade of the caller's score services: without one nothing
// is queued anywhere; the recorder's blocks go to the facade of the services its callback was
// bound to (while they score while recording), and a facade with no stream task drops them.
TEST_F(StreamRouteTest, CloudRouteSendsThroughTheCallersFacadeOnly) {
  scoreRoute_.SetStreamScoreOn(true);
  scoreRoute_.SetStreamEngineOn(false);
  cloud_.Tasks().ResetForTest();
  char block[7000] = {};
  JobServices::Scores none;  // no facade, the run's switches
  none.route = &scoreRoute_;
  auto a = std::make_shared<TaskResource>(Task(WaveBytes(100)));
  a->id = "CN";
  // The return values are the same as with a facade, 0 here and 1 from the finish, so a caller
  // cannot tell from them that nothing was queued.
  EXPECT_EQ(EngineUtil::StartStreamScoring(target_->hwnd(), a, none), 0);
  EngineUtil::AppendStreamAudio(block, 7000, none);
  EXPECT_EQ(EngineUtil::FinishScoring(target_->hwnd(), a, none), 1);

  // A second facade over the same rows, with its own task list, shows which of the two a task
  // reaches.
  auto other = std::make_unique<CAICloudEngine>(resourceRows_);
  JobServices::Scores theOther;
  // The services hold a plain pointer, so the facade has to outlive their use.
  theOther.cloud = other.get();
  theOther.route = &scoreRoute_;
  auto b = std::make_shared<TaskResource>(Task(WaveBytes(100)));
  b->id = "CO";
  EngineUtil::StartStreamScoring(target_->hwnd(), b, theOther);
  // A callback bound to services whose switch is off (none filled) drops its blocks.
  EngineUtil::StreamAudioCallback(JobServices::Scores())(block, 7000);
  EngineUtil::AppendStreamAudio(block, 7000, theOther);
  EngineUtil::FinishScoring(target_->hwnd(), b, theOther);
  ASSERT_TRUE(other->Tasks().WaitIdle());
  ASSERT_TRUE(cloud_.Tasks().WaitIdle());
  EXPECT_TRUE(cloud_.Tasks().Tasks().empty());
  const auto tasks = other->Tasks().Tasks();
  ASSERT_EQ(tasks.size(), 1u);
  EXPECT_EQ(tasks[0]->taskId, "CO");
  // One block of 7000 bytes makes three chunks, as in the test before. More would mean that the
  // unbound callback's block had arrived too.
  EXPECT_EQ(tasks[0]->chunks.size(), 3u);

  CAICloudEngine fresh(resourceRows_);
  EXPECT_FALSE(fresh.AppendToStream(reinterpret_cast<const unsigned char*>(block), 7000)) << "no stream task";
  JobServices::Scores onFresh;
  onFresh.cloud = &fresh;
  onFresh.route = &scoreRoute_;
  EngineUtil::StreamAudioCallback(onFresh)(block, 7000);  // dropped, no stream task to take it
  ASSERT_TRUE(fresh.Tasks().WaitIdle());
  EXPECT_TRUE(fresh.Tasks().Tasks().empty());
  EXPECT_TRUE(cloud_.Tasks().Tasks().empty());
  // The other facade still holds task CO and accepts a block even after the finish, where the
  // fresh one refused.
  EXPECT_TRUE(other->AppendToStream(reinterpret_cast<const unsigned char*>(block), 7000));
}

}  // namespace
