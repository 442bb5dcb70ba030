// The engine-host route: task ids, record paths, the "domark" message, regions, wait times,
// switches, the health check and the stream re-login.
#include "client/scoring/engine_util.h"

#include <ctime>
#include <cjson/cJSON.h>
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "client/core/client_config.h"
#include "client/core/scoring_settings_record.h"
#include "client/core/job_services.h"
#include "client/scoring/stream_login.h"
#include "tests/client/scoring/testutil/scoring_fixture.h"
#include "tests/client/scoring/testutil/stream_loopback.h"
#include "tests/evalhost/testutil/peer.h"
#include "livegrade/livegrade.h"
#include "livegrade/stream_settings.h"
#include "tools/streamserver/fake_stream_server.h"

namespace {

using scoring_test::ScoringTest;

// The member names of an object in their order.
std::vector<std::string> Names(const cJSON* object) {
  // A null object gives an empty list, so a reply without its "content" member shows up as a list
  // mismatch in the comparison and not as a crash.
  std::vector<std::string> out;
  for (const cJSON* m = object ? object->child : nullptr; m; m = m->next) out.push_back(m->string);
  return out;
}

// Nested objects are walked by recursion, so the members of "content" are checked along with the
// outer ones. A number, a boolean or an array makes the result false; an object without members
// passes. The argument must not be null, because its child is read at once.
bool AllStrings(const cJSON* object) {
  for (const cJSON* m = object->child; m; m = m->next) {
    if (cJSON_IsObject(m)) {
      if (!AllStrings(m)) return false;
    } else if (!cJSON_IsString(m)) {
      return false;
    }
  }
  return true;
}

// The active item of the rows gets the engine area and configuration.
void SetAccount(ResourceRows& rows, const char* area, const char* engineConfig) {
  // The tests with an engine area use it as the fallback region, and the configuration text is
  // what IsEvalKitSdk parses. Calling this again with the same "item-1" replaces what the next
  // check sees.
  ResourceRow row;
  row.ID = "item-1";
  row.EngineArea = area;
  row.engine_config = engineConfig;
  rows.SetCurrentUserInfo(row);
}

TEST(TaskIdsTest, TaskIndexOfIds) {
  // The index is the number that starts after the second underscore. "SCORE_x_17abc_4" gives 17,
  // since reading stops at the first character that is not a digit and the later "_4" is ignored.
  // Without a second underscore the result is -1, while a second underscore with no digits behind
  // it gives 0.
  struct Case {
    const char* id;
    int index;
  } cases[] = {{"SCORE_20240305080910045_2", 2}, {"SCORE_20240305080910045", -1}, {"SCORE_x_abc", 0},
               {"SCORE_x_17abc_4", 17},           {"", -1},                       {"SCORE__", 0}};
  for (const Case& c : cases) EXPECT_EQ(EngineUtil::GetTaskIndex(c.id), c.index) << c.id;
}

TEST(TaskIdsTest, IdsMadeBackToBackDifferAndMatchTheFormat) {
  // Both ids are made for the same index, so they can differ in the time digits alone. Two calls
  // can fall within one clock tick, which means the clock reading by itself is not enough to keep
  // them apart.
  const CString a = EngineUtil::MakeTaskId("SCORE", 2);
  const CString b = EngineUtil::MakeTaskId("SCORE", 2);
  EXPECT_NE(a, b);
  EXPECT_TRUE(std::regex_match(a.GetString(), std::regex("SCORE_20[0-9]{15}_2"))) << a.GetString();
  // A negative index leaves the suffix out altogether. That matches GetTaskIndex, which answers -1
  // for an id without a second underscore, so both forms survive the round trip.
  const CString none = EngineUtil::MakeTaskId("SCORE", -1);
  EXPECT_TRUE(std::regex_match(none.GetString(), std::regex("SCORE_20[0-9]{15}"))) << none.GetString();
  EXPECT_EQ(EngineUtil::GetTaskIndex(a), 2);
}

TEST_F(ScoringTest, RecordPathIsTheBaseNameAndSecondsUnderTheRecordFolder) {
  CString name;
  // The name comes back through the second argument and the full path as the result. The ten
  // digits are the present count of seconds, so two recordings of one item made in the same second
  // would match this pattern with the same name.
  const CString path = EngineUtil::MakeRecordPath("item_7", name);
  EXPECT_TRUE(std::regex_match(name.GetString(), std::regex("item_7_[0-9]{10}\\.wav"))) << name.GetString();
  EXPECT_EQ(std::string(path.GetString()), app_.path() + "\\userdata\\record\\" + name.GetString());
}

TEST_F(ScoringTest, DomarkLeavesWithAMadeIdInMemberOrderAllStrings) {
  evalhost_test::Peer engine("RidiruVI");
  // The title of the asking window becomes the message's "sender", which is why the peer is
  // created with a title outside ASCII: the text has to arrive unchanged.
  evalhost_test::Peer asking("Vek-模考模式");
  auto task = std::make_shared<TaskResource>();
  task->index = 3;
  task->wavPath = "C:\\a\\rec.wav";
  task->pprPath = "C:\\a\\p.ppr";
  task->category = "read_sentence";
  EXPECT_EQ(EngineUtil::SendMarkTask(asking.hwnd(), "RidiruVI", task, scores_), 1);

  ASSERT_EQ(engine.received.size(), 1u);
  const evalhost_test::Received& r = engine.received[0];
  EXPECT_TRUE(std::regex_match(r["id"], std::regex("SCORE_[0-9]{17}_3"))) << r["id"];
  // The id that was made is written back into the caller's task. The caller needs it there to
  // match a later reply to this task.
  EXPECT_EQ(std::string(task->id.GetString()), r["id"]);
  EXPECT_EQ(r["task"], "domark");
  EXPECT_EQ(r["sender"], "Vek-模考模式");
  EXPECT_EQ(r["cancancel"], "1");
  EXPECT_EQ(r.c("wavefile"), "C:\\a\\rec.wav");
  EXPECT_EQ(r.c("pprfile"), "C:\\a\\p.ppr");
  EXPECT_EQ(r.c("category"), "read_sentence");
  EXPECT_EQ(r.c("region"), "");
  // The size handed over is twice the text length plus one, not the text length. A text of 300
  // bytes would be sent as 601.
  EXPECT_EQ(r.size, 2 * r.text.size() + 1);

  cJSON* root = cJSON_Parse(r.text.c_str());
  ASSERT_NE(root, nullptr);
  // Names are compared as a list, so a member that is added, dropped or moved fails here even when
  // its value is right. "region" stays in the message although its value is empty.
  EXPECT_EQ(Names(root), (std::vector<std::string>{"id", "task", "sender", "cancancel", "content"}));
  EXPECT_EQ(Names(cJSON_GetObjectItem(root, "content")),
            (std::vector<std::string>{"wavefile", "pprfile", "category", "region"}));
  EXPECT_TRUE(AllStrings(root));
  EXPECT_NE(r.text.find("\n"), std::string::npos);  // the formatted printer
  cJSON_Delete(root);
  // Seconds since the epoch, as the item windows subtract it from the reply's time.
  const auto sent = scoreRoute_.LastTaskTime();
  const auto now = static_cast<std::int64_t>(::time(nullptr));
  EXPECT_GE(sent, now - 60);
  // The clock is read after the send, so the stored time cannot be later than now. A value in
  // milliseconds would break this bound.
  EXPECT_LE(sent, now);

  // A task that has an id keeps it.
  task->id = "SCORE_own_1";
  // The task still has index 3, yet the id goes out with its own "_1": an id that is present is
  // neither rebuilt nor corrected.
  EngineUtil::SendMarkTask(asking.hwnd(), "RidiruVI", task, scores_);
  ASSERT_EQ(engine.received.size(), 2u);
  EXPECT_EQ(engine.received[1]["id"], "SCORE_own_1");
}

TEST_F(ScoringTest, RegionOverRouteEngineTypeAndEmptyRegion) {
  // The account area "sh" differs from the task region "gd", so each expected value tells its
  // source: "gd" is the task's, "sh" is the account's and an empty one means neither was used.
  SetAccount(rows_, "sh", "");
  struct Case {
    int route;
    const char* argType;
    const char* taskRegion;
    const char* taskType;
    const char* region;
  } cases[] = {
      {1, "EnginePEXA", "gd", "EnginePEXA", ""},   // route 1 sends "" even for an "EnginePEXA" task
      {1, "EnginePEXA", "", "EnginePEXA", "sh"},   // ... unless the region is empty
      {1, "EnginePEXA", "gd", "", "sh"},           // ... or the engine type is
      {2, "EnginePEXA", "gd", "study", "gd"},      // route 2: the task's region
      {2, "EnginePEXA", "", "study", "sh"},
      {0, "EnginePEXA", "gd", "EnginePEXA", "gd"},  // per task: the region of a PEXA task
      {0, "study", "gd", "study", ""},
      {0, "study", "", "study", ""},                // empty region, not PEXA: empty area
      {0, "EnginePEXA", "", "study", "sh"},
  };
  for (const Case& c : cases) {
    TaskResource t;
    t.region = c.taskRegion;
    t.engineType = c.taskType;
    EXPECT_EQ(std::string(EngineUtil::DomarkRegion(c.route, c.argType, t, scores_).GetString()), c.region)
        << c.route << " " << c.argType << " '" << c.taskRegion << "' '" << c.taskType << "'";
  }

  // The route replaces the engine type argument before the region is chosen.
  evalhost_test::Peer engine("RidiruVI");
  evalhost_test::Peer asking("Vek-练习模式");
  scoreRoute_.SetEngineRoute(2);
  auto task = std::make_shared<TaskResource>();
  // The argument is deliberately at odds with the route in both sends. With route 2, "study" still
  // yields the account area; with route 1, "EnginePEXA" still yields an empty region, where the
  // table above gives "sh" for that argument and an empty task region. Both messages carry the
  // same id, because the task keeps the one made by the first send.
  EngineUtil::SendMarkTask(asking.hwnd(), "study", task, scores_);
  scoreRoute_.SetEngineRoute(1);
  EngineUtil::SendMarkTask(asking.hwnd(), "EnginePEXA", task, scores_);
  ASSERT_EQ(engine.received.size(), 2u);
  EXPECT_EQ(engine.received[0].c("region"), "sh");
  EXPECT_EQ(engine.received[1].c("region"), "");
}

TEST_F(ScoringTest, AHundredByteTextTravelsWithCbData201AndZerosAfterIt) {
  evalhost_test::Peer target("Peer");
  const std::string text(100, 'x');
  EngineUtil::SendTaskText(target.hwnd(), CString(text.c_str()), nullptr);
  ASSERT_EQ(target.received.size(), 1u);
  const evalhost_test::Received& r = target.received[0];
  EXPECT_EQ(r.size, 201u);
  EXPECT_EQ(r.text, text);
  // The size must be certain before the tail is cut out, since substr throws when its start lies
  // beyond the end. Bytes 0 to 99 are the text and bytes 100 to 200 are the 101 zeros.
  ASSERT_EQ(r.bytes.size(), 201u);
  EXPECT_EQ(r.bytes.substr(100), std::string(101, '\0'));
}

TEST_F(ScoringTest, NoEngineWindowSendsNothing) {
  evalhost_test::Peer asking("Vek-模考模式");
  auto task = std::make_shared<TaskResource>();
  // The result is 1 here just as after a delivered message, so it does not tell whether an engine
  // was there. The empty id and the time of 0 do: the task is left untouched when no window is
  // found.
  EXPECT_EQ(EngineUtil::SendMarkTask(asking.hwnd(), "RidiruVI", task, scores_), 1);
  EXPECT_TRUE(task->id.IsEmpty());
  EXPECT_EQ(scoreRoute_.LastTaskTime(), 0);
  EXPECT_EQ(EngineUtil::FindEngineWindow(), nullptr);
}

TEST_F(ScoringTest, HealthCheckGoesAsTheMainWindowWithTheLoadFiles) {
  evalhost_test::Peer engine("RidiruVI");
  evalhost_test::Peer main("Vek");
  // The id is a fixed word instead of a made one, and the sender is the title of the window handed
  // in. Both files are expected under the program's own folder.
  EngineUtil::SendHealthCheck(scores_, main.hwnd());
  ASSERT_EQ(engine.received.size(), 1u);
  const evalhost_test::Received& r = engine.received[0];
  EXPECT_EQ(r["id"], "health_check");
  EXPECT_EQ(r["sender"], "Vek");
  EXPECT_EQ(r.c("wavefile"), app_.path() + "\\load\\correct.wav");
  EXPECT_EQ(r.c("pprfile"), app_.path() + "\\load\\test.ppr");
  EXPECT_EQ(r.c("category"), "read_word");
}

TEST_F(ScoringTest, WaitTimesByNameAndTheStreamValues) {
  EXPECT_EQ(scoreRoute_.ActiveWaits(), ScoreWaitTimes{});
  // The settings' order: read_word, read_sentence, read_chapter, follow, session, listen, topic,
  // simple_expression, exam.
  const int limits[9] = {1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000};
  EngineUtil::SetServerScoreTimeouts(limits, false, &scoreRoute_);
  ScoreWaitTimes server;
  server.read_word = 1000;
  server.read_sentence = 2000;
  server.read_chapter = 3000;
  server.follow = 4000;
  server.session = 5000;
  server.listen = 6000;
  server.topic = 7000;
  server.simple_expression = 8000;
  server.exam = 9000;
  EXPECT_EQ(scoreRoute_.ActiveWaits(), server);

  EngineUtil::ApplyScoreTimeouts(true, &scoreRoute_);
  // Stream scoring replaces four of the nine waits. The other five keep the server's values, so
  // read_chapter stays at 3000 while read_word goes from 1000 to 20000.
  ScoreWaitTimes stream = server;
  stream.read_word = 20000;
  stream.read_sentence = 40000;
  stream.listen = 60000;
  stream.follow = 60000;
  EXPECT_EQ(scoreRoute_.ActiveWaits(), stream);
  EngineUtil::SetServerScoreTimeouts(limits, true, &scoreRoute_);  // the server's values do not win while on
  EXPECT_EQ(scoreRoute_.ActiveWaits().read_word, 20000);

  EngineUtil::ApplyScoreTimeouts(false, &scoreRoute_);
  // The server's values come back without being set again, so they have to be kept apart from the
  // stream values and not be overwritten by them.
  EXPECT_EQ(scoreRoute_.ActiveWaits(), server);

  // The engine choice sets the run's switch in the record handed and the wait times follow it.
  EngineUtil::UseEngineChoice(true, &scoreRoute_);
  EXPECT_TRUE(scoreRoute_.StreamScoreOn());
  EXPECT_EQ(scoreRoute_.ActiveWaits(), stream);
  EngineUtil::UseEngineChoice(false, &scoreRoute_);
  EXPECT_FALSE(scoreRoute_.StreamScoreOn());
  EXPECT_EQ(scoreRoute_.ActiveWaits(), server);
  EngineUtil::UseEngineChoice(true, nullptr);  // no record handed: nothing changes
  EXPECT_EQ(scoreRoute_.ActiveWaits(), server);
}

TEST_F(ScoringTest, TheSettingsSlotReachesTheWaitTimesByName) {
  JobServices s;
  // The request is answered on the spot with seconds written as strings. The names come in another
  // order than the slots of the limits array: topic stands fourth in the reply but belongs in
  // limitsMs[6], where its "4" arrives as 4000. Filling the array by position would mix up the
  // waits.
  s.requests.sendRequest = [](const CString&, std::vector<CString>, CString& out, int& code, CString&) {
    out = R"({"pc_timeout_read_word":"1","pc_timeout_read_sentence":"2","pc_timeout_read_chapter":"3",
              "pc_timeout_topic":"4","pc_timeout_simple_expression":"5","pc_timeout_exam":"6",
              "pc_timeout_listen":"7","pc_timeout_session":"8","pc_timeout_follow":"9"})";
    code = 0;
    return true;
  };
  s.settings.applyScoreTimeouts = [this](const int limitsMs[9]) {
    EngineUtil::SetServerScoreTimeouts(limitsMs, false, &scoreRoute_);
  };
  ClientConfig::GetSystemConfig(s);
  const ScoreWaitTimes t = scoreRoute_.ActiveWaits();
  EXPECT_EQ(t.read_word, 1000);
  EXPECT_EQ(t.read_sentence, 2000);
  EXPECT_EQ(t.read_chapter, 3000);
  EXPECT_EQ(t.topic, 4000);
  EXPECT_EQ(t.simple_expression, 5000);
  EXPECT_EQ(t.exam, 6000);
  EXPECT_EQ(t.listen, 7000);
  EXPECT_EQ(t.session, 8000);
  EXPECT_EQ(t.follow, 9000);
}

TEST_F(ScoringTest, ResetWithStreamScoreOnDoesNothing) {
  scoreRoute_.SetStreamScoreOn(true);
  EngineUtil::ResetEngineHost(scores_);  // would otherwise wait 8000 ms on the clock
  SUCCEED();
}

TEST_F(ScoringTest, EvalKitSdkOfTheAccountsEngineConfiguration) {
  SignedInSessionRecord session;  // the run's session handed to the check
  // At this point there is neither a token nor an active item; the cases below set the token
  // first, so that they depend on the configuration alone.
  EXPECT_FALSE(EngineUtil::IsEvalKitSdk(session, rows_));  // nobody logged in
  session.SetToken("token-1");
  struct Case {
    const char* config;
    bool evalKit;
  } cases[] = {{R"({"engine_sdk":"EvalKit"})", true},
               {R"({"engine_sdk":"Other"})", false},
               {R"({"engine_sdk":1})", false},
               {R"({})", false},
               {"not json", false},
               {"", false}};
  // A configuration that is not JSON, lacks the member or holds a number in its place counts as
  // another kit, with no error raised.
  for (const Case& c : cases) {
    SetAccount(rows_, "", c.config);
    EXPECT_EQ(EngineUtil::IsEvalKitSdk(session, rows_), c.evalKit) << c.config;
  }
  session.SetToken("");
  // This is the configuration that gave true above, so the missing token alone turns the answer to
  // false.
  SetAccount(rows_, "", R"({"engine_sdk":"EvalKit"})");  // the session has no token now
  EXPECT_FALSE(EngineUtil::IsEvalKitSdk(session, rows_));
}

// The alternate server is asked when the resource id of the account's active item, looked up in
// the rows handed, is on the loose-mode list.
TEST_F(ScoringTest, StreamLoginAlternateFollowsTheActiveItemOfTheRowsHanded) {
  ResourceRow row;
  row.ID = "item-1";
  row.ResID = "R-loose";
  rows_.PutResourceRow(row.ID, row);
  ScoringSettingsRecord settings;
  // The list holds resource ids and not item ids. The lookup goes from the account's CurResItemID
  // "item-1" to the row of that ID and then to its ResID "R-loose". "item-2" has no row, so the
  // chain ends there with false.
  settings.SetLooseModeList({"R-loose"});
  struct Case {
    const char* activeItem;
    bool alternate;
  } cases[] = {{"item-1", true}, {"item-2", false}, {"", false}};
  for (const Case& c : cases) {
    UserRow account;
    account.Account = "stu1";
    account.CurResItemID = c.activeItem;
    const StreamLoginValues v = CurrentStreamLoginValues("mac-1", account, rows_, true, "9.1", &settings);
    EXPECT_EQ(v.alternate, c.alternate) << c.activeItem;
    EXPECT_EQ(v.account, "stu1");
    EXPECT_EQ(v.mac, "mac-1");
    EXPECT_EQ(v.version, "9.1");
    EXPECT_TRUE(v.test);
  }
  SignedInSessionRecord otherSession;
  // The rows keep a pointer to the session, so the session is declared first and is destroyed
  // after them.
  ResourceRows otherRun(&otherSession);  // another run's rows: the entry is not there
  UserRow account;
  account.CurResItemID = "item-1";
  EXPECT_FALSE(CurrentStreamLoginValues("", account, otherRun, false, "", &settings).alternate);
  // No settings handed: no list, so not the alternate server.
  account.CurResItemID = "item-1";
  EXPECT_FALSE(CurrentStreamLoginValues("", account, rows_, false, "", nullptr).alternate);
}

TEST_F(ScoringTest, ReloginOnlyWithTheStreamEngine) {
  streamserver::FakeStreamServer server;
  ASSERT_TRUE(server.Start());
  // The port is known once the server has started, so the stream is pointed at it after Start.
  route_test::UseLoopbackStream(server.port());

  scoreRoute_.SetStreamEngineOn(false);
  EngineUtil::ReloginStreamEngine(scores_);
  // The login call serves as a probe: 1 means it had to log in, 0 means a login was already there.
  // When it returns 1 the probe has itself logged in, so the logout after it is needed; otherwise
  // the second half would find that login and prove nothing.
  EXPECT_EQ(lgr::LoginStreamScore(true, "probe", "1", "mac", false), 1);  // was not logged in
  lgr::LogoutStreamScore();

  scoreRoute_.SetStreamEngineOn(true);
  EngineUtil::ReloginStreamEngine(scores_);
  EXPECT_EQ(lgr::LoginStreamScore(true, "probe", "1", "mac", false), 0);  // logged in again
  EngineUtil::ReloginStreamEngine(scores_);  // logged in: out, then in once more
  EXPECT_EQ(lgr::LoginStreamScore(true, "probe", "1", "mac", false), 0);
  // The login lives behind free functions and not in the fixture, so it is ended here and not left
  // for a later test to find.
  lgr::LogoutStreamScore();
  scoreRoute_.SetStreamEngineOn(false);
}

}  // namespace
