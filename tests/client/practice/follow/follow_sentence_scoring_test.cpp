// Recording and scoring a sentence of the follow-reading practice page: file names and paths,
// the "domark" text, and the reply, time-out and route rules on a copy of the built database,
// with the routes recorded (or the engine host played by a test window) and time on the
// platform's manual clock.
#include "client/practice/follow/follow_sentence_scoring.h"

#include <cjson/cJSON.h>
#include <gtest/gtest.h>

#include <ctime>
#include <regex>
#include <string>
#include <vector>

#include "client/core/program_config.h"
#include "client/scoring/engine_host_watch.h"
#include "client/scoring/score_error_text.h"
#include "tests/client/db/testutil/db_fixture.h"
#include "client/core/score_wait_times.h"
#include "tests/client/scoring/testutil/scoring_fixture.h"
#include "tests/evalhost/testutil/peer.h"
#include "platform/dui/text.h"
#include "platform/win/clock.h"
#include "platform/win/file.h"
#include "tests/platform/win/testutil/fn_window.h"

namespace {

// The record name is the publish id, an underscore and the local time down to the second; the
// result file keeps the stem and swaps the extension for xml.
TEST(FollowSentenceNames, RecordFileAndResultXml) {
  std::tm t{};
  // std::tm counts years from 1900 and months from 0, so tm_mon 2 is March and appears as "03" in
  // the expected name.
  t.tm_year = 2026 - 1900;
  t.tm_mon = 2;
  t.tm_mday = 5;
  t.tm_hour = 7;
  t.tm_min = 8;
  t.tm_sec = 9;
  // A negative value lets mktime decide whether daylight saving applies, so hour 7 stays hour 7 in
  // whatever time zone the test runs.
  t.tm_isdst = -1;
  EXPECT_EQ(FollowSentenceScoring::RecordFileName("S12-3", std::mktime(&t)), "S12-3_20260305070809.wav");
  EXPECT_EQ(FollowSentenceScoring::ResultXmlPath("a.wa"), "");  // four characters: no result file
  EXPECT_EQ(FollowSentenceScoring::ResultXmlPath(""), "");
  const CString path = FollowSentenceScoring::ResultXmlPath("ab.wav");
  // The pattern leaves the front of the path open because the folder above userdata differs from
  // run to run.
  EXPECT_TRUE(std::regex_match(path.GetString(), std::regex(".*\\\\userdata\\\\xml\\\\ab\\.xml"))) << path.GetString();
  // (end - begin) × 1000 × 1.4 + 1000, truncated.
  EXPECT_EQ(FollowSentenceScoring::RecordLimitMs(1.0f, 3.5f), 4500u);
  // A sentence of no length still gets the fixed 1000 ms, as 0 × 1.4 adds nothing.
  EXPECT_EQ(FollowSentenceScoring::RecordLimitMs(2.0f, 2.0f), 1000u);
}

// The accepted name uses ASCII letters, digits, underscore, dash and dot. Separators, blanks,
// quotes, non-ASCII text, the empty name and the two dot names are refused, since the name becomes
// one component of a path.
TEST(FollowSentenceNames, ConfinedNames) {
  struct Case {
    const char* name;
    bool ok;
  } cases[] = {{"S1_2-3.mp3", true}, {"", false},         {".", false},         {"..", false},
               {"a/b.mp3", false},   {"a\\b.mp3", false}, {"..\\x.mp3", false}, {"a b.mp3", false},
               {"课文.mp3", false},  {"a\"b", false}};
  for (const Case& c : cases) EXPECT_EQ(IsConfinedFileName(c.name), c.ok) << c.name;
  // Both the file name and the text id are checked, and a refusal of either gives an empty path
  // instead of a shortened one. Callers can therefore test for empty.
  EXPECT_EQ(FollowMaterialPath("/data", "7001", "..\\..\\secret.mp3"), "");
  EXPECT_EQ(FollowMaterialPath("/data", "..", "a.mp3"), "");
  const CString path = FollowMaterialPath("/data", "7001", "a.mp3");
  EXPECT_EQ(path, "/data\\7001\\material\\a.mp3");
  EXPECT_EQ(FollowCommonSoundPath("/data", "correct.wav"), "/data\\common\\material\\correct.wav");
}

// A result's word scores are the engine's, 0 to 5: a word is coloured by its share of 5 (80 % and
// up green, 60 % and up orange, below red).
TEST(FollowSentenceMarks, WordsInOrderWithTheirScoreColours) {
  // \x01 parts a word from its score and \x02 parts the entries. The literals are split after each
  // escape because a hex escape takes in every hex digit that follows: "\x014.50" would not begin
  // with the character 1.
  const CString list("Good\x01" "4.50\x02" "morning\x01" "3.30\x02" "missing\x01" "0.5\x02" "Tom\x01" "1.50");
  // Entries are matched against the text in list order. "missing" is skipped without stopping the
  // search, so "Tom" is still found, and the closing "good" stays unmarked because the list holds
  // no further entry for it.
  const std::vector<MarkedWord> words = MarkWords("“Good morning, Tom.” good", list);
  ASSERT_EQ(words.size(), 3u);  // "missing" is not in the text
  EXPECT_EQ(words[0].from, 1);  // after the opening quote (one UTF-16 unit, three bytes)
  // The end position is exclusive: "Good" fills units 1 to 4. The blank is unit 5, so "morning"
  // begins at 6, and after the comma and a blank "Tom" begins at 15.
  EXPECT_EQ(words[0].to, 5);
  EXPECT_EQ(words[0].byteFrom, 3u);
  // 4.50 of 5 is 90 %, so green; below, 3.30 is 66 % and orange, and 1.50 is 30 % and red.
  EXPECT_EQ(words[0].colour, 0x00B860u);
  EXPECT_EQ(words[1].from, 6);
  EXPECT_EQ(words[1].colour, 0xFF8A00u);
  EXPECT_EQ(words[2].from, 15);
  EXPECT_EQ(words[2].colour, 0xF2517Eu);
  // The bounds: 4 (80 %) is green, 3 (60 %) orange, just below 3 red.
  struct Bound {
    const char* score;
    unsigned colour;
  } bounds[] = {{"4.00", 0x00B860u}, {"3.99", 0xFF8A00u}, {"3.00", 0xFF8A00u}, {"2.99", 0xF2517Eu}, {"5", 0x00B860u}};
  // Each score is tried on a single word, so the colour can depend on nothing but the bound: 3.99
  // is 79.8 % and stays orange, 2.99 is 59.8 % and stays red.
  for (const Bound& b : bounds) {
    const std::vector<MarkedWord> one = MarkWords("Tom", CString("Tom\x01") + b.score);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].colour, b.colour) << b.score;
  }
  // Text outside a mark is escaped so that its own braces are not read as markup. The list says
  // "tom" but the text says "Tom": matching ignores case and the output keeps the text's spelling.
  EXPECT_EQ(MarkedText("a {b} Tom", MarkWords("a {b} Tom", "tom\x01" "2.5")).str(),
            DuiLib::CTextUI::EscapeMarkup("a {b} ") + "{c #F2517E}Tom{/c}");
  EXPECT_TRUE(MarkWords("text", "").empty());
  EXPECT_TRUE(MarkWords("text", "no separator").empty());
}

// The text is parsed back instead of compared as a string, so the test holds the member order and
// the values but not the spacing.
TEST(FollowDomark, MembersInOrderAndPathsStayOneString) {
  TaskResource task;
  // The quote would end a JSON string early if it were not escaped, and the doubled backslash in
  // the other path would shrink to one if it were escaped carelessly. Both must come back
  // unchanged.
  task.wavPath = "C:\\rec\\a\"b.wav";
  task.pprPath = "C:\\ppr\\x\\\\y.ppr";
  task.category = "read_sentence";
  const CString text = FollowScoringRoutes::DomarkText("SCORE_1", "Vek-课文跟读-练习页", task, "cn");
  cJSON* root = cJSON_Parse(text.GetString());
  ASSERT_NE(root, nullptr) << text.GetString();
  std::vector<std::string> names;
  // cJSON links members in the order they stand in the text, so walking from child through next
  // shows the order that was written.
  for (const cJSON* m = root->child; m; m = m->next) names.push_back(m->string);
  EXPECT_EQ(names, (std::vector<std::string>{"id", "task", "sender", "receiver", "cancancel", "content"}));
  const cJSON* content = cJSON_GetObjectItem(root, "content");
  std::vector<std::string> inner;
  for (const cJSON* m = content->child; m; m = m->next) inner.push_back(m->string);
  EXPECT_EQ(inner, (std::vector<std::string>{"wavefile", "pprfile", "category", "region"}));
  EXPECT_STREQ(cJSON_GetObjectItem(content, "wavefile")->valuestring, "C:\\rec\\a\"b.wav");
  EXPECT_STREQ(cJSON_GetObjectItem(content, "pprfile")->valuestring, "C:\\ppr\\x\\\\y.ppr");
  EXPECT_STREQ(cJSON_GetObjectItem(root, "receiver")->valuestring, "RidiruVI");
  EXPECT_STREQ(cJSON_GetObjectItem(root, "cancancel")->valuestring, "1");
  // The valuestring pointers checked above point into this tree, so it is freed last.
  cJSON_Delete(root);
}

// Members are accepted as text or as numbers: "28676" in quotes becomes the number 28676, and the
// bare 7 of wav_url becomes the text "7".
TEST(FollowReplyParse, MembersAndBadText) {
  FollowReply r;
  ASSERT_TRUE(ParseFollowReply(
      R"({"id":"SCORE_1","task":"resultmark","content":{"msgcode":"28676","resultfs":2.5,"wav_url":7,"xml_url":"x"}})", r, nullptr));
  EXPECT_EQ(r.msgCode, 28676);
  EXPECT_DOUBLE_EQ(r.resultFs, 2.5);
  EXPECT_EQ(r.wavUrl, "7");
  // A content that is no object does not fail the parse. The same reply object is used again, so
  // the 0 below also shows that the earlier 28676 was cleared.
  ASSERT_TRUE(ParseFollowReply(R"({"id":"a","content":"not an object"})", r, nullptr));
  EXPECT_EQ(r.msgCode, 0);
  // Text that is not JSON and a root that is not an object are the cases that return false.
  EXPECT_FALSE(ParseFollowReply("not json", r, nullptr));
  EXPECT_FALSE(ParseFollowReply("[1]", r, nullptr));
}

// The routes as calls.
class RecordedRoutes : public FollowScoringRoutes {
 public:
  void StartStream(HWND, const CString&, const CString&, const CString&, const FollowSentenceInfo&,
                   TaskResource& task) override {
    calls.push_back("start " + task.id.str());
  }
  void FinishStream(HWND, const CString&, const TaskResource& task, const CString&) override {
    calls.push_back("finish " + task.id.str());
  }
  // The call is noted first, so it is recorded in both modes. With real off, true stands for a
  // host that took the task, and the test itself then supplies the reply or the silence.
  bool SendDomark(HWND page, const CString& title, const TaskResource& task, const CString& kind) override {
    calls.push_back("domark " + task.id.str());
    if (real) return FollowScoringRoutes::SendDomark(page, title, task, kind);
    return true;
  }
  std::vector<std::string> calls;
  bool real = false;
};

// Drives the scoring object through a real window, with message boxes, the recorder and the
// score-done signal replaced by hooks that write to members. Tests record, send, then feed a reply
// or move the clock, and compare the row, the MarkLog table and these members.
class FollowScoringTest : public DbFixture {
 protected:
  void SetUp() override {
    scoring_test::PrivateRuntime();
    DbFixture::SetUp();
    // The manual clock is installed before the page and its timers exist, so the waits of 30 and
    // 60 seconds pass without real waiting.
    win::SetClock(&clock_);
    win::CreateDirectories(dir_ + "/userdata/xml");
    win::CreateDirectories(dir_ + "/userdata/record");
    // The starting point is the domark route with the stream engine available. The time-out tests
    // depend on it, as they expect stream scoring to be switched on later.
    scoreRoute_.SetStreamScoreOn(false);
    scoreRoute_.SetStreamEngineOn(true);
    // The threshold that the 28676 rows of the reply test work against: an engine score of 2.5 is
    // accepted and 2.49 is not.
    config_.clientSettings.Update([](ClientSettingValues& v) { v.pc_accept_reject_score = 2.5; });
    // The window passes the score timer on to the scoring object as the page would. The record
    // limit is merely counted, so a recording ends when the test stops it and not on its own.
    fn_ = [this](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
      if (m == WM_TIMER && w == FollowSentenceScoring::kScoreTimer) scoring_->OnScoreTimeout();
      if (m == WM_TIMER && w == FollowSentenceScoring::kRecordTimer) ++recordLimits_;
      return DefWindowProc(h, m, w, l);
    };
    page_ = wintest::MakeWindow(&fn_, "Vek-课文跟读-练习页", nullptr, WS_OVERLAPPED);
    routes_ = std::make_shared<RecordedRoutes>();
    FollowScoringPage page;
    page.window = page_;
    page.title = "Vek-课文跟读-练习页";
    page.textId = "7001";
    page.homeworkId = "0";
    page.requestText = "req";
    page.seqId = "SEQ1";
    FollowScoringHooks hooks;
    hooks.infoBox = [this](const CString& t) { boxes_.push_back("info " + t.str()); };
    hooks.messageBox = [this](const CString& t) { boxes_.push_back("msg " + t.str()); };
    // No wave file is written: the hook keeps the path and reports that recording started.
    hooks.startRecorder = [this](const CString& p) {
      recordings_.push_back(p.str());
      return true;
    };
    hooks.scoreDone = [this] { ++scoreDone_; };
    // The services hold plain pointers to fixture members, which must outlive the scoring object.
    // TearDown resets that object first for this reason.
    page.services.scores.route = &scoreRoute_;  // the fixture's stream engine switch
    page.services.scores.hostWatch = &hostWatch_;  // the fixture's watch of the engine host's tasks
    page.services.requests.config = &config_;      // the run's configuration: its reject threshold
    scoring_ = std::make_unique<FollowSentenceScoring>(page, hooks, routes_);
    // Two sentences, P1 with item 100 from 0 to 2.5 s and P2 with item 101 from 1 to 3.5 s. With a
    // full score of 2, an engine score of 4 out of 5 is stored as 4 × 2 / 5 = 1.6.
    for (int i = 0; i < 2; ++i) {
      auto s = std::make_shared<FollowSentenceInfo>();
      s->Publishid.Format("P%d", i + 1);
      s->ItemID = 100 + i;
      s->SecID = 10;
      s->PaperID = 5;
      s->FullScore = 2;
      s->BeginTime = 1.0f * static_cast<float>(i);
      s->EndTime = s->BeginTime + 2.5f;
      s->Category = "read_sentence";
      scoring_->Sentences().push_back(s);
    }
  }
  void TearDown() override {
    // The scoring object goes before the window it was given, and the pump then clears messages
    // still queued. The clock is unset after that, because the platform must not keep a pointer to
    // a member of a finished fixture.
    scoring_.reset();
    DestroyWindow(page_);
    wintest::Pump();
    win::SetClock(nullptr);
    scoreRoute_.SetStreamScoreOn(false);
    scoreRoute_.SetStreamEngineOn(false);
    DbFixture::TearDown();
  }
  // Records and hands the current sentence to scoring; the task id.
  CString RecordAndSend() {
    scoring_->StartSentenceRecording();
    scoring_->StopAndScore();
    return scoring_->WaitingTaskId();
  }
  // Builds a reply as the page receives it. The strings are inserted as they are, so result XML
  // passed here must already carry JSON escapes.
  static CString Reply(const CString& id, int code, const char* fs, const char* task = "resultmark",
                       const char* xml = "") {
    CString text;
    text.Format(R"({"id":"%s","sender":"RidiruVI","task":"%s","content":{"msgcode":%d,"msgstr":"m",)"
                R"("category":"read_sentence","resultxml":"%s","resultfs":"%s","wav_url":"w","xml_url":"x"}})",
                id.GetString(), task, code, xml, fs);
    return text;
  }
  // Moving the clock alone does not run the handler; the pump delivers the timers that have come
  // due. A timer armed by that handler counts from the new time, so successive waits need separate
  // calls.
  void Advance(std::uint64_t ms) {
    clock_.Advance(ms);
    wintest::Pump();
  }
  // Returns the sentence's live row and not a copy, so a later reply is seen by calling it again.
  const HistoryScoreRow& Row(int index) { return scoring_->Sentences()[static_cast<std::size_t>(index)]->Score; }

  win::ManualClock clock_{1'000'000};
  wintest::Handler fn_;
  HWND page_ = nullptr;
  std::shared_ptr<RecordedRoutes> routes_;
  // The run's stream engine switch the scoring reads through its score services.
  ScoreRouteRecord scoreRoute_;
  EngineHostWatch hostWatch_;
  // The run's configuration the scoring's services carry: its client settings' reject threshold.
  ProgramConfigRecord config_;
  std::unique_ptr<FollowSentenceScoring> scoring_;
  // Each entry starts with "info" or "msg", so a test can tell which of the two box hooks was
  // called.
  std::vector<std::string> boxes_;
  std::vector<std::string> recordings_;
  int scoreDone_ = 0;
  int recordLimits_ = 0;
};

TEST_F(FollowScoringTest, RecordingNamesTheFileAndArmsTheLimit) {
  scoring_->StartSentenceRecording();
  ASSERT_EQ(recordings_.size(), 1u);
  EXPECT_TRUE(std::regex_match(recordings_[0], std::regex(".*\\\\userdata\\\\record\\\\P1_[0-9]{14}\\.wav")))
      << recordings_[0];
  // Tasks are keyed by the sentence's ItemID, here 100, and not by its index in the list.
  const TaskResourcePtr task = scoring_->Tasks().at(100);
  EXPECT_TRUE(std::regex_match(task->id.GetString(), std::regex("SCORE_[0-9]{17}"))) << task->id.GetString();
  EXPECT_EQ(task->category, "read_sentence");
  EXPECT_EQ(task->fullScore, 2);
  // The limit is 2.5 × 1400 + 1000 = 4500 ms; stopping one millisecond short shows that the timer
  // does not fire early.
  Advance(4499);  // 2.5 s sentence: 4500 ms
  EXPECT_EQ(recordLimits_, 0);
  Advance(1);
  EXPECT_EQ(recordLimits_, 1);
}

// Both the publish id, which becomes part of the file name, and the current index are checked
// before the recorder starts, so a refusal leaves neither a recording nor a task behind.
TEST_F(FollowScoringTest, UnsafePublishIdOrIndexShowsTheDataErrorAndRecordsNothing) {
  scoring_->Sentences()[0]->Publishid = "..\\..\\x";
  scoring_->StartSentenceRecording();
  // The list holds indexes 0 and 1, so 2 is the first one past its end.
  scoring_->SetCurrent(2);  // past the list
  scoring_->StartSentenceRecording();
  EXPECT_EQ(boxes_, (std::vector<std::string>{"info 数据异常, 请重新练习", "info 数据异常, 请重新练习"}));
  EXPECT_TRUE(recordings_.empty());
  EXPECT_TRUE(scoring_->Tasks().empty());
}

// The reply rules, one case per row: what is stored, logged and released.
TEST_F(FollowScoringTest, ReplyEdgeCases) {
  struct Case {
    const char* name;
    int code;
    const char* fs;
    const char* task;
    bool unknownId;
    double score;  // the row's score, -1: the row is untouched
    int markLog;   // ResultStatus of the one MarkLog row, 99: none
    int done;      // score-done signals
  } cases[] = {
      {"success", 0, "4", "resultmark", false, 1.6, 1, 1},
      {"28676 at the threshold is a success", 28676, "2.5", "resultmark", false, 1.0, 1, 1},
      {"28676 just below is an error", 28676, "2.49", "resultmark", false, 0, -1, 1},
      {"28673 below: -5", 28673, "1", "resultmark", false, 0, -5, 1},
      {"other engine error: -3", 17, "3", "resultmark", false, 0, -3, 1},
      {"zero score logs 0", 0, "0", "resultmark", false, 0, 0, 1},
      {"unknown id stores nothing, releases the step", 0, "4", "resultmark", true, -1, 99, 1},
      {"a callback stores nothing and keeps waiting", 0, "4", "callback", false, -1, 99, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Exec("delete from MarkLog");
    scoring_->Sentences()[0]->Score = HistoryScoreRow();
    // Scoring stores 0 for engine errors, so -1 marks a row that no reply has touched.
    scoring_->Sentences()[0]->Score.Score = -1;
    scoreDone_ = 0;
    const CString id = RecordAndSend();
    ASSERT_FALSE(id.IsEmpty());
    // The return value is 1 for each of these replies, even the callback and the unknown id: it
    // says that the text was readable, not that a score was stored.
    EXPECT_EQ(scoring_->OnCopyData(Reply(c.unknownId ? CString("SCORE_none") : id, c.code, c.fs, c.task)), 1);
    EXPECT_EQ(scoreDone_, c.done);
    EXPECT_DOUBLE_EQ(Row(0).Score, c.score);
    if (c.markLog == 99) {
      EXPECT_EQ(Int("select count(*) from MarkLog"), 0);
    } else {
      EXPECT_EQ(Int("select count(*) from MarkLog"), 1);
      EXPECT_EQ(Int("select ResultStatus from MarkLog"), c.markLog);
      EXPECT_EQ(Text("select MarkType from MarkLog"), "read_sentence");
    }
    // Rows that got 0 through an engine error are checked here too: they carry the same item,
    // homework and sequence data as a success.
    if (c.score >= 0) {
      EXPECT_EQ(Row(0).ItemID, 100);
      EXPECT_EQ(Row(0).MaxScore, 2);
      EXPECT_EQ(Row(0).WindowText1, "req");
      EXPECT_EQ(Row(0).SeqID, "SEQ1");
      EXPECT_EQ(Row(0).HomeworkID, "0");
      EXPECT_EQ(Row(0).RecordFileUrl, "w");
      EXPECT_FALSE(Row(0).RecordTime.IsEmpty());
    }
    if (c.done == 0) scoring_->OnCopyData(Reply(id, 17, "0"));  // end the wait for the next case
  }
}

TEST_F(FollowScoringTest, ResultXmlGivesTheDimensionsAndIsSaved) {
  const CString id = RecordAndSend();
  // In a raw literal the backslash before each quote stays in the text. Reply puts it inside a
  // JSON string, where it becomes the escape that the parser removes again.
  const char* xml =
      R"(<?xml version=\"1.0\"?><xml_result><read_sentence version=\"7.1\"><rec_paper><read_chapter )"
      R"(accuracy_score=\"4.123\" fluency_score=\"3.2\" integrity_score=\"5\" standard_score=\"4\"><sentence>)"
      R"(<word content=\"good\" total_score=\"70\"/></sentence></read_chapter></rec_paper></read_sentence></xml_result>)";
  ASSERT_EQ(scoring_->OnCopyData(Reply(id, 0, "4", "resultmark", xml)), 1);
  // Dimensions are kept to two decimals: 4.123 is stored as 4.12.
  EXPECT_DOUBLE_EQ(Row(0).Accuracy, 4.12);
  EXPECT_DOUBLE_EQ(Row(0).Fluency, 3.2);
  EXPECT_DOUBLE_EQ(Row(0).Integrity, 5);
  EXPECT_DOUBLE_EQ(Row(0).StandardScore, 4);
  EXPECT_NE(Row(0).WordList.Find("good"), -1);
  // This stays on the engine's scale of 0 to 5, while Score holds the value scaled to the
  // sentence's full score.
  EXPECT_DOUBLE_EQ(Row(0).RawEngineScore, 4);
  EXPECT_FALSE(scoring_->Sentences()[0]->ResultXml.IsEmpty());
  // The result file is found through the recording's name, so the two stay paired.
  const CString file = scoring_->Tasks().at(100)->recordFile;
  std::string saved;
  ASSERT_TRUE(win::ReadFileBytes(win::ResolvePath(FollowSentenceScoring::ResultXmlPath(file).str()), &saved));
  EXPECT_NE(saved.find("accuracy_score"), std::string::npos);
}

TEST_F(FollowScoringTest, RecordingAgainReusesTheTaskWithANewIdAndDropsTheOldReply) {
  const CString first = RecordAndSend();
  const TaskResourcePtr task = scoring_->Tasks().at(100);
  const CString firstFile = task->recordFile;
  // The wait is real because the file name carries whole seconds; more than a second must pass for
  // the second recording to get a name of its own.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));  // a later second for the file name
  const CString second = RecordAndSend();
  EXPECT_EQ(scoring_->Tasks().size(), 1u);
  // The task object itself is kept and changed in place, so holders of the pointer see the new id
  // and file.
  EXPECT_EQ(scoring_->Tasks().at(100), task);
  EXPECT_NE(first, second);
  EXPECT_EQ(task->id, second);
  EXPECT_NE(task->recordFile, firstFile);
  // The first attempt's late answer: dropped, the wait goes on.
  EXPECT_EQ(scoring_->OnCopyData(Reply(first, 0, "5")), 1);
  EXPECT_EQ(scoreDone_, 0);
  EXPECT_EQ(scoring_->OnCopyData(Reply(second, 0, "2.5")), 1);
  EXPECT_EQ(scoreDone_, 1);
  EXPECT_DOUBLE_EQ(Row(0).Score, 1.0);
  // The stored row must name the recording that was scored, which is the second one.
  EXPECT_EQ(Row(0).RecordFile, task->recordFile);
}

TEST_F(FollowScoringTest, LateReplyOfAnotherSentenceIsDroppedAndStoredNowhere) {
  const CString first = RecordAndSend();
  // The two waits are advanced one after the other, since the second is armed while the first
  // time-out is handled.
  Advance(30000);  // the host is silent: the stream route is asked
  Advance(60000);  // and is silent too: 0
  EXPECT_EQ(scoreDone_, 1);
  scoring_->SetCurrent(1);
  const CString second = RecordAndSend();
  scoring_->Sentences()[1]->Score.Score = -1;
  EXPECT_EQ(scoring_->OnCopyData(Reply(first, 0, "5")), 1);
  EXPECT_EQ(scoreDone_, 1);
  // Sentence one keeps the 0 from its time-out; had the late 5 been taken, it would now be 5 × 2 /
  // 5 = 2.
  EXPECT_DOUBLE_EQ(Row(0).Score, 0);
  EXPECT_DOUBLE_EQ(Row(1).Score, -1);
  // This also shows that giving up after the time-outs writes no MarkLog row.
  EXPECT_EQ(Int("select count(*) from MarkLog"), 0);
  EXPECT_EQ(scoring_->OnCopyData(Reply(second, 0, "5")), 1);
  EXPECT_EQ(scoreDone_, 2);
  EXPECT_DOUBLE_EQ(Row(1).Score, 2);
}

TEST_F(FollowScoringTest, NoReplyTwiceStoresZeroAndStreamingStaysOn) {
  const CString id = RecordAndSend();
  EXPECT_EQ(routes_->calls, (std::vector<std::string>{"domark " + id.str()}));
  Advance(29999);
  EXPECT_TRUE(routes_->calls.size() == 1u && scoreDone_ == 0);
  Advance(1);  // 30 s: the stream route takes the same task
  EXPECT_TRUE(scoreRoute_.StreamScoreOn());
  // There is a finish without a start because stream scoring was off when the recording began. The
  // task keeps its id across the change of route.
  EXPECT_EQ(routes_->calls.back(), "finish " + id.str());
  // The wait follows the active route, which is why the second time-out comes after 60 seconds and
  // not after another 30.
  EXPECT_EQ(scoreRoute_.ActiveWaits().follow, 60000);
  EXPECT_EQ(scoreDone_, 0);
  Advance(59999);
  EXPECT_EQ(scoreDone_, 0);
  Advance(1);  // 60 s more: 0
  EXPECT_EQ(scoreDone_, 1);
  EXPECT_DOUBLE_EQ(Row(0).Score, 0);
  EXPECT_EQ(Row(0).ItemID, 100);
  EXPECT_EQ(Row(0).MaxScore, 2);
  EXPECT_FALSE(Row(0).RecordTime.IsEmpty());
  EXPECT_TRUE(scoreRoute_.StreamScoreOn());
  Advance(120000);  // nothing more fires
  EXPECT_EQ(scoreDone_, 1);
}

TEST_F(FollowScoringTest, ReplyAfterTheFirstTimeOutIsTaken) {
  const CString id = RecordAndSend();
  Advance(30000);
  // The id did not change when the stream route took over, so a late answer from the engine host
  // still matches the waiting task.
  EXPECT_EQ(scoring_->OnCopyData(Reply(id, 0, "5")), 1);
  EXPECT_EQ(scoreDone_, 1);
  EXPECT_DOUBLE_EQ(Row(0).Score, 2);
  Advance(120000);  // the time-out was killed
  EXPECT_EQ(scoreDone_, 1);
}

TEST_F(FollowScoringTest, BadTextShowsTheFailureAndKeepsWaiting) {
  RecordAndSend();
  // Unreadable text gives -1 and a message but no score-done signal: it names no task, so the real
  // reply may still come.
  EXPECT_EQ(scoring_->OnCopyData("{broken"), -1);
  EXPECT_EQ(boxes_, (std::vector<std::string>{"msg 评分失败"}));
  EXPECT_EQ(scoreDone_, 0);
}

TEST_F(FollowScoringTest, NoTaskMeansTheHandOverFails) {
  // Nothing was recorded, so there is no task for item 100. This call reports the failure by its
  // result alone; the one message box expected below comes with StopAndScore.
  EXPECT_EQ(scoring_->StopRecordAndScore("RidiruVI", 100), -1);
  scoring_->StopAndScore();
  EXPECT_EQ(boxes_, (std::vector<std::string>{"msg 评分失败了！"}));
  EXPECT_EQ(scoreDone_, 1);  // the step goes on: no time-out was armed
}

TEST_F(FollowScoringTest, StreamScoringStartsWithTheRecording) {
  // Set before the recording starts, because the route is chosen then: the stream opens with the
  // recording, closes at the stop, and no domark is sent.
  scoreRoute_.SetStreamScoreOn(true);
  const CString id = RecordAndSend();
  EXPECT_EQ(routes_->calls, (std::vector<std::string>{"start " + id.str(), "finish " + id.str()}));
}

TEST_F(FollowScoringTest, DomarkReachesTheEngineHostWindow) {
  // A test window with the title that the page looks for stands in for the engine host and keeps
  // what it receives.
  evalhost_test::Peer engine("RidiruVI");
  // The recorded route now also calls the base class, so the message really travels to that
  // window.
  routes_->real = true;
  const CString id = RecordAndSend();
  ASSERT_EQ(engine.received.size(), 1u);
  const evalhost_test::Received& r = engine.received[0];
  EXPECT_EQ(r["id"], id.str());
  EXPECT_EQ(r["task"], "domark");
  EXPECT_EQ(r["sender"], "Vek-课文跟读-练习页");
  EXPECT_EQ(r["receiver"], "RidiruVI");
  EXPECT_EQ(r.c("wavefile"), recordings_.at(0));
  // The size sent is twice the text's length plus one: a text of 200 bytes would arrive with a
  // size of 401.
  EXPECT_EQ(r.size, 2 * r.text.size() + 1);
}

// An answer the engine could not judge (its host ended or was stopped with the task, its network
// busy past its bound, its model unavailable): the page says what happened, the sentence keeps no
// score, not even 0, and its recording stays for the retry.
TEST_F(FollowScoringTest, AnAnswerNotJudgedStoresNoScoreAndSaysTheRecordingIsKept) {
  // These codes differ from code 17 in the reply test, which stores 0 and writes a MarkLog row:
  // here the row must keep its -1.
  for (const int code : {EngineHostWatch::kHostLostCode, 8207, 1282}) {
    SCOPED_TRACE(code);
    boxes_.clear();
    scoreDone_ = 0;
    Exec("delete from MarkLog");
    scoring_->Sentences()[0]->Score = HistoryScoreRow();
    scoring_->Sentences()[0]->Score.Score = -1;
    const CString id = RecordAndSend();
    EXPECT_EQ(scoring_->OnCopyData(Reply(id, code, "0")), 1);
    EXPECT_EQ(boxes_, std::vector<std::string>{"msg " + ScoreErrorText(code).str()});
    EXPECT_EQ(scoreDone_, 1);  // the wait ends: the student may read it again
    EXPECT_TRUE(scoring_->WaitingTaskId().IsEmpty());
    EXPECT_DOUBLE_EQ(Row(0).Score, -1);
    // The task stays in the map but is not marked as scored, so it does not pass for a finished
    // sentence.
    EXPECT_FALSE(scoring_->Tasks().at(100)->scored);
    EXPECT_EQ(Row(0).Reserved2, recordings_.back());  // the recording's path stays with the sentence
  }
}

// The engine host's task is watched until the page reads its reply: a host that ends later owes
// the page nothing for it.
TEST_F(FollowScoringTest, AReadReplyEndsTheWatchOfItsTask) {
  evalhost_test::Peer engine("RidiruVI");
  routes_->real = true;
  const CString id = RecordAndSend();
  ASSERT_EQ(engine.received.size(), 1u);
  // The count goes from 1 after sending to 0 after the reply is read; if it stayed at 1, a host
  // that ended later would still be held to owe an answer.
  EXPECT_EQ(hostWatch_.Outstanding(), 1);
  EXPECT_EQ(scoring_->OnCopyData(Reply(id, 0, "4")), 1);
  EXPECT_EQ(hostWatch_.Outstanding(), 0);
}

}  // namespace
