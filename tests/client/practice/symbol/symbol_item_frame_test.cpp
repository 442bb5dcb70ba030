// The phonetic-symbol item window on small papers in the built database, the manual clock
// driving its timers: the item list and the challenge, the step player, the recording routes and
// the scoring replies.
#include "client/practice/symbol/symbol_item_frame.h"

#include <cJSON.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "client/core/app_paths.h"
#include "client/core/program_config.h"
#include "client/core/scoring_settings_record.h"
#include "client/core/file_util.h"
#include "client/core/job_services.h"
#include "client/core/main_wnd_records.h"
#include "client/core/media_player.h"
#include "client/core/message_payload.h"
#include "client/core/message_window.h"
#include "client/core/product_texts.h"
#include "client/core/vek_global.h"
#include "client/core/video_frame.h"
#include "client/core/window_messages.h"
#include "client/db/base_opr.h"
#include "client/db/resource_tables.h"
#include "client/db/score_tables.h"
#include "client/db/tbl_opr.h"
#include "client/db/user_tables.h"
#include "client/db/resource_rows.h"
#include "client/exam/score_reply.h"
#include "tests/client/exam/testutil/scripted_host.h"
#include "tests/client/exam/testutil/step_window_fixture.h"
#include "tests/client/exam/testutil/wrongbook_service.h"
#include "client/paper/paper_util.h"
#include "client/scoring/file_score_engine.h"
#include "client/scoring/score_error_text.h"
#include "client/scoring/task_resource.h"
#include "tests/client/scoring/testutil/stream_loopback.h"
#include "client/server/package_check.h"
#include "tests/client/server/testutil/signed_requests.h"
#include "client/server/srv_interface.h"
#include "tests/client/server/testutil/upload_store.h"
#include "client/ui/common_control_ui.h"
#include "client/ui/frame_makers.h"
#include "livegrade/livegrade.h"
#include "livegrade/stream_settings.h"
#include "platform/win/file.h"
#include "tests/platform/win/testutil/scratch.h"
#include "tools/espeakset/testutil/espeak_fixtures.h"
#include "tools/fakeservice/online_score.h"
#include "tools/fakeservice/signed_service.h"
#include "tools/paperfixture/package_zip.h"
#include "tools/paperfixture/symbol_paper.h"
#include "tools/streamserver/fake_stream_server.h"

namespace {

using TestSymbolWnd = itemtest::PageRecordingWnd<CSymbolItemFrameWnd>;

class SymbolItemTest : public itemtest::StepWindowFixture<TestSymbolWnd> {
 protected:
  void SetUp() override {
    StepWindowFixture::SetUp();
    // The windows read the run's main window (the fixture's stand-in) through their openers.
    mainWindow_.Set(main_);
    openers_ = WindowOpeners(openers_.Factory(), &mainWindow_);
    scoreRoute_.SetStreamScoreOn(false);
    scoreRoute_.SetEngineRoute(0);
    // The window asks the wrongbook when it opens: I12 is not yet a mistake.
    wrongbook_ = std::make_unique<itemtest::WrongbookService>(
        R"({"entity":[{"id":"I11","is_mistake":1},{"id":"I12","is_mistake":0}]})");
    wrongbook_->Fill(services_.requests);
  }
  void TearDown() override {
    CloseWindow();
    wrongbook_.reset();
    scoreRoute_.SetStreamScoreOn(false);
    scoreRoute_.SetEngineRoute(0);
    StepWindowFixture::TearDown();
  }
  TestSymbolWnd* OpenSymbol(bool fromLearning, const char* homework = "") {
    return OpenWindow(CSymbolItemFrameWnd::WindowTitle(), "Y1", "Symbols", [=](TestSymbolWnd& w) {
      ItemWindowOpening open = w.Opening();
      open.homeworkId = homework;
      w.SetOpening(open);
      w.SetFromLearning(fromLearning);
    });
  }
  void Click(const char* name) {
    WithClockMoving([&] { StepWindowFixture::Click(name); });
  }
  // Three items of one section: two scored word items and an unscored one, or as asked.
  void AddPaperOfThree(const std::vector<itemtest::StepRow>& steps = {{"wait", 0}}) {
    AddPaper("Y1");
    AddSection(1);
    for (int n = 1; n <= 3; ++n) AddItem(1, n, "read_word", steps);
  }
  static void StoreScore(int itemId, double score) {
    CString sql;
    sql.Format("insert into historyscore(PaperID, SecID, ItemID, Score) values (1, 1, %d, %f)", itemId, score);
    CBaseOpr::execSql(sql);
  }
  LRESULT Reply(const std::string& id, int code, const char* fs, const char* task = "resultmark") {
    cJSON* root = cJSON_CreateObject();
    cJSON_AddStringToObject(root, "id", id.c_str());
    cJSON_AddStringToObject(root, "sender", "RidiruVI");
    cJSON_AddStringToObject(root, "task", task);
    cJSON* content = cJSON_AddObjectToObject(root, "content");
    cJSON_AddStringToObject(content, "msgcode", std::to_string(code).c_str());
    cJSON_AddStringToObject(content, "msgstr", "m");
    cJSON_AddStringToObject(content, "category", "read_word");
    cJSON_AddStringToObject(content, "resultxml", "");
    cJSON_AddStringToObject(content, "resultfs", fs);
    char* text = cJSON_PrintUnformatted(root);
    const std::string json(text);
    cJSON_free(text);
    cJSON_Delete(root);
    const LRESULT r = SendCopyData(wnd_->GetHWND(), json);
    Pump();
    return r;
  }
  bool CurrentStepIs(const char* type) const { return wnd_->CurrentStep().PlayType == type; }
  static std::string Sql(const char* sql) { return DbFixture::Text(sql); }
  // Shows the current item's stored result and lets its page load; the scripts it ran.
  std::vector<std::string> StoredResultScripts() {
    wnd_->scripts.clear();
    wnd_->ShowResult(0);
    WithClockMoving([this] { harness_->Advance(400, 100); });
    Pump();
    return wnd_->scripts;
  }
  static std::string Starting(const std::vector<std::string>& scripts, const std::string& prefix) {
    for (const std::string& s : scripts) {
      if (s.rfind(prefix, 0) == 0) return s;
    }
    return std::string();
  }
  // The arguments of a page call "f(<JSON literals>)".
  static std::vector<std::string> CallArguments(const std::string& call) {
    std::vector<std::string> out;
    const size_t open = call.find('(');
    if (open == std::string::npos || call.back() != ')') return out;
    cJSON* args = cJSON_Parse(("[" + call.substr(open + 1, call.size() - open - 2) + "]").c_str());
    for (int i = 0; args != nullptr && i < cJSON_GetArraySize(args); ++i) {
      const cJSON* a = cJSON_GetArrayItem(args, i);
      out.push_back(cJSON_IsString(a) ? a->valuestring : "<not text>");
    }
    cJSON_Delete(args);
    return out;
  }
  std::unique_ptr<itemtest::WrongbookService> wrongbook_;
  // The run's main window's handle the windows read through their openers (the stand-in's).
  MainWindowRecord mainWindow_;
  std::vector<itemtest::Got> Navi() const { return MainGot(WM_OPEN_SYMBOL_NAVI); }
  // 1190 came: "练习结束", and the last result stays for the student to read however long they
  // take; 下一题 asks for the answer card, which comes with the completion flag.
  void ExpectTheChallengeCompleted() {
    ASSERT_TRUE(PumpUntil([this] { return Text("StatusTxt") == "练习结束"; })) << Text("StatusTxt");
    for (int i = 0; i < 5; ++i) Second();
    EXPECT_TRUE(Navi().empty()) << "the card waits for the student";
    EXPECT_TRUE(C("NextItemBtn")->IsEnabled());
    Click("NextItemBtn");
    ASSERT_TRUE(PumpUntil([this] { return !Navi().empty(); }));
    EXPECT_TRUE(Navi().back().request.option1) << "the challenge is complete";
  }
  std::string Text(const char* name) { return C(name) != nullptr ? C(name)->GetText() : "<none>"; }
  // Closes the window and ends the stream scoring of a test on the stream server.
  void EndStreamScoring(streamserver::FakeStreamServer& server) {
    CloseWindow();
    lgr::LogoutStreamScore();
    scoreRoute_.SetStreamScoreOn(false);
    scoreRoute_.SetStreamEngineOn(false);
    server.Stop();
    livegrade::SetStreamSettings(livegrade::StreamSettings{});
  }
  void ExpectTheLastItemScoredCompletesTheChallenge(int trailingWait);
  int Warnings(const std::string& text) const {
    int n = 0;
    for (const auto& c : factory_.calls) n += c.name == "ShowWarning" && c.text == text ? 1 : 0;
    return n;
  }
};

TEST_F(SymbolItemTest, RegisteredUnderItsClassWithTheOpenersValues) {
  for (const char* file : {"Layout/Symbol/SymbolBottomControlPanel.xml", "Layout/Symbol/SymbolUnderBrowserLayout.xml"}) {
    EXPECT_TRUE(std::filesystem::exists(std::string(VEK_SOURCE_DIR "/data/Skin/") + file)) << file;
  }
  FrameMakers makers;
  CSymbolItemFrameWnd::RegisterMaker(makers, services_, homeworkTime_, run_, openers_);
  MadeFrame made = makers.Make("CSymbolItemFrameWnd", FrameArgs::Of(CString("H9"), CString("Y1"), true));
  ASSERT_NE(made.window, nullptr);
  auto* symbol = dynamic_cast<CSymbolItemFrameWnd*>(made.window);
  ASSERT_NE(symbol, nullptr);
  EXPECT_STREQ(symbol->GetWindowClassName(), "NorvVekSymbolItemWnd");
  delete made.window;
  EXPECT_EQ(std::string(CSymbolItemFrameWnd::WindowTitle().GetString()),
            std::string(ProductTexts::Name().GetString()) + "-音标练习-练习页");
}

// The one-time guide to the 译 button is for windows that have one: this window's bar has none,
// so no guide opens over it and the guide stays unseen for the next window that offers it.
TEST_F(SymbolItemTest, NoTranslationGuideOverAWindowWithoutTheTranslateButton) {
  AddPaperOfThree();
  ASSERT_NE(OpenSymbol(true), nullptr);
  EXPECT_FALSE(Shown("RemarkBtn"));
  // A task due after the guide's half second: once it has run, a guide asked for would have too.
  bool later = false;
  CMessageWindow::PostDelayed(wnd_->GetHWND(), 1000, [&later] { later = true; });
  WithClockMoving([this] { harness_->Advance(1500, 100); });
  ASSERT_TRUE(PumpUntil([&later] { return later; }));
  for (const auto& c : factory_.calls) EXPECT_NE(c.name, "ShowTranslationGuide");
  EXPECT_FALSE(CConfigTable::IsGuideShown("Translate"));
}

// The window's edge cases: the start item, completion at open, the item buttons at the ends of
// the list, closing from the learning page and during scoring, an exam homework.
TEST_F(SymbolItemTest, ItemListStartItemNavigationAndClosing) {
  const struct {
    const char* name;
    std::vector<int> scored;  // item ids with a stored score
    bool fromLearning;
    bool examHomework;
  } cases[] = {
      {"first unscored item starts", {11}, true, false},
      {"all scored: item 1, complete at open", {11, 12, 13}, true, false},
      {"from the symbol tab", {}, false, false},
      {"exam homework", {11, 12, 13}, true, true},
  };
  AddPaperOfThree();
  CBaseOpr::execSql("insert into homeworklist(HomeworkID, Exam) values ('HX', 1)");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CBaseOpr::execSql("delete from historyscore");
    CBaseOpr::execSql("delete from lastaccess");
    for (int id : c.scored) StoreScore(id, 3);
    const char* homework = c.examHomework ? "HX" : "";
    ASSERT_NE(OpenSymbol(c.fromLearning, homework), nullptr);
    ASSERT_EQ(wnd_->ItemCount(), 3);
    const bool allScored = c.scored.size() == 3;
    EXPECT_EQ(wnd_->CompletedAtOpen(), allScored);
    EXPECT_FALSE(wnd_->CompletionCheck()) << "no completion message again";
    EXPECT_EQ(wnd_->CurrentIndex(), allScored || c.scored.empty() ? 1 : 2);
    if (c.examHomework) {
      EXPECT_FALSE(Shown("CheckHistoryScoreBtn"));
      EXPECT_FALSE(Shown("ReturnToFrameBtn"));
      EXPECT_GE(wnd_->ResultShows(), 1) << "the stored result shows at once";
    }
    if (!c.fromLearning) {
      EXPECT_TRUE(wnd_->Playing()) << "1176 starts the item by itself";
    } else {
      EXPECT_FALSE(wnd_->Playing());
      // From item 1 the previous-item button is off; next past the last asks for the card.
      EXPECT_FALSE(C("PrevItemBtn")->IsEnabled() && wnd_->CurrentIndex() == 1);
      for (int i = 0; i < 3; ++i) Click("NextItemBtn");
      EXPECT_EQ(wnd_->CurrentIndex(), 3);
      ASSERT_FALSE(Navi().empty());
      EXPECT_EQ(std::string(Navi().back().request.id.GetString()), "Y1");
      mainGot_.clear();
      // Close with the from-learning flag: no question, the card in place of this window.
      Click("Common_CloseBtn");
      ASSERT_EQ(Navi().size(), 1u);
      EXPECT_TRUE(Navi()[0].request.closeCurrent);
      EXPECT_FALSE(Navi()[0].request.recreate);
      EXPECT_EQ(Navi()[0].lParam, 1);
    }
    CloseWindow();
    mainGot_.clear();
    factory_.calls.clear();
  }
}

TEST_F(SymbolItemTest, CloseDuringScoringWarnsAndStays) {
  AddPaperOfThree({{"action.record", 0, "r"}});
  StartEngineWindow();
  ASSERT_NE(OpenSymbol(false), nullptr);
  ASSERT_TRUE(PumpUntil([this] { return CurrentStepIs("action.record"); }));
  Click("RecordStopBtn");
  // The bottom panel's scoring animation.
  DuiLib::CPaintManagerUI& pm = wnd_->PaintManager();
  DuiLib::CControlUI* scoring = pm.FindSubControlByName(pm.FindControl("BottomControlPanel"), "ScoreLoadingGif");
  ASSERT_TRUE(scoring != nullptr && scoring->IsVisible());
  Click("Common_CloseBtn");
  EXPECT_EQ(Warnings("评分中, 请稍候"), 1);
  EXPECT_TRUE(MainGot(WM_OPEN_SYMBOL_LEARN).empty());
  EXPECT_TRUE(::IsWindow(wnd_->GetHWND()));
}

TEST_F(SymbolItemTest, CountDownPauseResumeAndScriptSteps) {
  AddPaper("Y1");
  AddSection(1);
  AddItem(1, 1, "read_word",
          {{"view.html", 0, "a.html"},
           {"wait", 3, "", "听"},
           {"changetext", 0, "swap", "", "", "", "[a,b,c]"},
           {"script", 0, "viewpng('bg.png')"},
           {"wait", 5, "", "读"},
           {"wait", 0}});
  ASSERT_NE(OpenSymbol(true), nullptr);
  Click("PlayBtn");
  // The page without play time moved on at once.
  EXPECT_EQ(wnd_->StepIndex(), 1);
  EXPECT_EQ(Text("StatusTxt"), "听 00:03");
  for (const char* want : {"听 00:02", "听 00:01", "听 00:00"}) {
    Second();
    EXPECT_EQ(Text("StatusTxt"), want);
  }
  Second();
  // changetext of three parts runs nothing; viewpng sets the background; the last wait counts.
  EXPECT_EQ(wnd_->StepIndex(), 4);
  EXPECT_FALSE(wnd_->Ran("swap("));
  EXPECT_TRUE(wnd_->Ran("setBackgroundColor("));
  EXPECT_NE(wnd_->scripts.back().find("bg.png"), std::string::npos);
  Second();
  EXPECT_EQ(wnd_->Remaining(), 4);
  Click("StopBtn");
  EXPECT_EQ(Text("StatusTxt"), "暂停中");
  Second();
  Second();
  EXPECT_EQ(wnd_->Remaining(), 4);
  Click("PlayBtn");
  EXPECT_EQ(Text("StatusTxt"), "读") << "the hint shown when paused comes back";
  Second();
  EXPECT_EQ(wnd_->Remaining(), 3);
}

TEST_F(SymbolItemTest, PreviousQuestionOnTheFirstStepPlaysItAgainAndPauseStepsWait) {
  AddPaper("Y1");
  AddSection(1);
  AddItem(1, 1, "read_word", {{"wait", 2, "", "看"}, {"pause", 0, "", "", "", "", "record"}, {"wait", 4}});
  ASSERT_NE(OpenSymbol(true), nullptr);
  Click("PlayBtn");
  Second();
  EXPECT_EQ(wnd_->Remaining(), 1);
  Second();  // the step buttons are back
  Click("PrevQuestionItemBtn");
  EXPECT_EQ(wnd_->StepIndex(), 0);
  EXPECT_EQ(wnd_->Remaining(), 2) << "played again from its start";
  for (int i = 0; i < 3; ++i) Second();
  EXPECT_EQ(wnd_->StepIndex(), 1);
  EXPECT_TRUE(Shown("btnStartRecord"));
  Second();
  EXPECT_EQ(wnd_->StepIndex(), 1) << "a pause step waits for its button";
  Click("btnStartRecord");
  EXPECT_EQ(wnd_->StepIndex(), 2);
}

TEST_F(SymbolItemTest, RecordLevelOfABuffer) {
  const struct {
    std::vector<std::int16_t> samples;
    unsigned level;
  } cases[] = {{{0, 0, 0}, 0}, {{}, 0}, {{100, 32767, -5}, 499}, {{-32768}, 500}, {{2000, -6554}, 100}};
  for (const auto& c : cases) {
    EXPECT_EQ(CSymbolItemFrameWnd::RecordLevel(c.samples.data(), static_cast<int>(c.samples.size())), c.level);
  }
}

// The reply judgement: reject codes at the threshold count; other codes are engine errors.
TEST_F(SymbolItemTest, ReplyJudgement) {
  const struct {
    int code;
    const char* fs;
    const char* task;
    bool engineError;
    bool handled;
    double score;
  } cases[] = {
      {0, "4", "resultmark", false, true, 4.0},
      {28678, "3", "resultmark", false, true, 3.0},  // at the threshold 3
      {28676, "2.5", "resultmark", true, true, 0.0},
      {28673, "1", "resultmark", true, true, 0.0},
      {0, "4", "callback", false, false, 0.0},
      {17, "4", "resultmark", true, true, 0.0},
  };
  for (const auto& c : cases) {
    ScoreReply r;
    r.msgCode = c.code;
    r.resultFs = c.fs;
    r.task = c.task;
    const ScoreVerdict v = CSymbolItemFrameWnd::JudgeSymbolReply(r, 3.0, "read_chapter", JobServices::Scores());
    EXPECT_EQ(v.engineError, c.engineError) << c.code;
    EXPECT_EQ(v.handled, c.handled) << c.code;
    EXPECT_DOUBLE_EQ(v.score, c.score) << c.code;
  }
}

// Results of an item with three recordings: the task score, the chapter warning, a callback, a
// repeated id, and the result shown once when the last is in.
TEST_F(SymbolItemTest, RepliesStoreEachTaskOnceAndShowTheResultOnce) {
  AddPaper("Y1");
  AddSection(1);
  AddItem(1, 1, "read_chapter", {{"action.record", 0, "r"}}, 10);
  AddItem(1, 2, "read_word", {{"wait", 0}});
  StartEngineWindow();
  ASSERT_NE(OpenSymbol(false), nullptr);
  ASSERT_TRUE(PumpUntil([this] { return CurrentStepIs("action.record"); }));
  const std::string id = wnd_->CurrentTaskId().GetString();
  ASSERT_FALSE(id.empty());
  Click("RecordStopBtn");
  ASSERT_EQ(Domarks().size(), 1u);
  EXPECT_EQ(Domarks()[0].id, id);
  EXPECT_TRUE(wnd_->Waiting());
  // A callback stores nothing.
  EXPECT_EQ(Reply(id, 0, "4", "callback"), 0);
  EXPECT_EQ(Int("select count(*) from historyscore"), 0);
  // resultfs 4 of maximum 10: 8.00; the result shows once.
  EXPECT_EQ(Reply(id, 0, "4"), 0);
  EXPECT_EQ(Sql("select Score from historyscore where ItemID = 11"), "8.0");
  ASSERT_TRUE(PumpUntil([this] { return Shown("CompleteLbl"); }));
  EXPECT_EQ(wnd_->ResultShows(), 1);
  EXPECT_EQ(Text("StatusTxt"), "本题结束") << "item 1 of 2 ends the item, not the practice";
  // The same id again is dropped.
  Reply(id, 0, "2");
  EXPECT_EQ(Int("select count(*) from historyscore"), 1);
  EXPECT_EQ(wnd_->ResultShows(), 1);
  EXPECT_EQ(wnd_->CompletedItems(), 1u);
  // Not JSON: a box and -1.
  EXPECT_EQ(SendCopyData(wnd_->GetHWND(), "not json"), -1);
  EXPECT_EQ(boxes_.back(), "评分失败");
}

// Answers the engine could not judge (busy, its model unavailable, its host ended with the task)
// and a score the database refused (another process holds VEK.db), each coming while the item's
// last step (a wait) still plays: nothing stored or queued, the message, and the item ends
// without a score at once (no time-out warning) and plays again for another recording; the
// answer judged and stored at last is stored once and the item done.
TEST_F(SymbolItemTest, AnAnswerTheEngineCouldNotJudgeIsNotStoredAndTheItemPlaysAgain) {
  AddPaper("Y1");
  AddSection(1);
  AddItem(1, 1, "read_word", {{"action.record", 0, "r"}, {"wait", 2}}, 5);
  AddItem(1, 2, "read_word", {{"wait", 0}});
  StartEngineWindow();
  ASSERT_NE(OpenSymbol(false), nullptr);
  VekGlobal::GetSqlite()->setBusyTimeout(20);
  const struct {
    int code;
    const char* fs;
    bool refused;  // the database refuses the score row
  } answers[] = {{8207, "4", false}, {1282, "4", false}, {-5, "4", false}, {0, "4", true}, {0, "4", false}};
  for (const auto& a : answers) {
    SCOPED_TRACE(testing::Message() << a.code << (a.refused ? " refused" : ""));
    ASSERT_TRUE(PumpUntil([this] { return CurrentStepIs("action.record"); }));
    const std::string id = wnd_->CurrentTaskId().GetString();
    Click("RecordStopBtn");
    ASSERT_FALSE(Domarks().empty());
    EXPECT_EQ(Domarks().back().id, id);
    if (a.refused) {
      ExclusiveHolder other;
      Reply(id, a.code, a.fs);
    } else {
      Reply(id, a.code, a.fs);
    }
    if (a.code != 0 || a.refused) {
      EXPECT_EQ(Warnings(a.refused ? kScoreNotStoredText : ScoreErrorText(a.code).GetString()), 1);
      EXPECT_EQ(Int("select count(*) from historyscore"), 0);
      EXPECT_EQ(Int("select count(*) from RecDataForUpload"), 0);
    }
    for (int i = 0; i < 3; ++i) Second();  // the trailing wait ends the item's steps
    if (a.code != 0 || a.refused) {
      EXPECT_FALSE(wnd_->Waiting()) << "the wait ends at once";
      EXPECT_FALSE(Shown("CompleteLbl"));
    }
  }
  ASSERT_TRUE(PumpUntil([this] { return Shown("CompleteLbl"); }));
  EXPECT_EQ(Sql("select Score from historyscore where ItemID = 11"), "4.0");
  EXPECT_EQ(Int("select count(*) from historyscore"), 1);
  EXPECT_EQ(wnd_->CompletedItems(), 1u);
  EXPECT_EQ(Warnings("评分失败, 请检查评分服务及网络"), 0);
}

TEST_F(SymbolItemTest, ChapterRejectedBelowThresholdWarnsAndStoresZero) {
  // The threshold of the client settings of the run's configuration the window's requests carry.
  services_.requests.config->clientSettings.Update([](ClientSettingValues& v) { v.pc_accept_reject_score = 3; });
  AddPaper("Y1");
  AddSection(1);
  AddItem(1, 1, "read_chapter", {{"action.record", 0, "r"}}, 10);
  StartEngineWindow();
  ASSERT_NE(OpenSymbol(false), nullptr);
  ASSERT_TRUE(PumpUntil([this] { return CurrentStepIs("action.record"); }));
  const std::string id = wnd_->CurrentTaskId().GetString();
  Click("RecordStopBtn");
  Reply(id, 28676, "2");
  EXPECT_EQ(Warnings("请正常朗读!"), 1);
  EXPECT_EQ(Sql("select Score from historyscore where ItemID = 11"), "0.0");
  EXPECT_EQ(Int("select ResultStatus from MarkLog order by rowid desc limit 1"), -1);
}

// The last item scored completes the challenge: 1190, "练习结束", and the answer card with the
// completion flag when the student asks for it (答题卡 here); so too when its score comes while
// its last step (a wait of trailingWait seconds after the recording) still plays.
void SymbolItemTest::ExpectTheLastItemScoredCompletesTheChallenge(int trailingWait) {
  AddPaper("Y1");
  AddSection(1);
  AddItem(1, 1, "read_word", {{"wait", 0}});
  std::vector<itemtest::StepRow> steps{{"action.record", 0, "r"}};
  if (trailingWait > 0) steps.push_back({"wait", trailingWait});
  AddItem(1, 2, "read_word", steps, 5);
  StoreScore(11, 2);
  StartEngineWindow();
  ASSERT_NE(OpenSymbol(false), nullptr);
  ASSERT_EQ(wnd_->CurrentIndex(), 2);
  ASSERT_TRUE(PumpUntil([this] { return CurrentStepIs("action.record"); }));
  const std::string id = wnd_->CurrentTaskId().GetString();
  Click("RecordStopBtn");
  Reply(id, 0, "5");
  for (int i = 0; i < trailingWait; ++i) {
    ASSERT_FALSE(wnd_->Waiting()) << "the last wait still plays";
    Second();
  }
  // The count-down shows its last second, then the item ends.
  if (trailingWait > 0) Second();
  ASSERT_TRUE(PumpUntil([this] { return Text("StatusTxt") == "练习结束"; })) << Text("StatusTxt");
  for (int i = 0; i < 5; ++i) Second();
  EXPECT_TRUE(Navi().empty()) << "the last result stays until the student asks for the card";
  ASSERT_TRUE(C("btnNavi")->IsEnabled());
  Click("btnNavi");
  ASSERT_TRUE(PumpUntil([this] { return !Navi().empty(); }));
  EXPECT_TRUE(Navi().back().request.option1) << "the completion travels with the card's request";
  ASSERT_EQ(Navi().back().request.idList.size(), 1u) << "the wrongbook's candidates travel with it";
  EXPECT_EQ(std::string(Navi().back().request.idList[0].GetString()), "I12");
  EXPECT_TRUE(C("btnNavi")->IsEnabled());
}

TEST_F(SymbolItemTest, LastItemScoredCompletesTheChallenge) { ExpectTheLastItemScoredCompletesTheChallenge(0); }

TEST_F(SymbolItemTest, LastItemScoredDuringItsLastWaitCompletesTheChallengeWhenTheWaitEnds) {
  ExpectTheLastItemScoredCompletesTheChallenge(3);
}

// Stream scoring off and no engine host: nothing is sent; the scoring wait switches stream
// scoring on for the run.
TEST_F(SymbolItemTest, NoEngineHostSendsNothingAndTheWaitTurnsStreamScoringOn) {
  AddPaper("Y1");
  AddSection(1);
  AddItem(1, 1, "read_word", {{"action.record", 0, "r"}});
  ASSERT_NE(OpenSymbol(false), nullptr);
  ASSERT_TRUE(PumpUntil([this] { return CurrentStepIs("action.record"); }));
  Click("RecordStopBtn");
  EXPECT_TRUE(Domarks().empty());
  EXPECT_TRUE(wnd_->Waiting());
  WithClockMoving([this] {
    harness_->Advance(30000, 100);
    Pump();
  });
  EXPECT_TRUE(scoreRoute_.StreamScoreOn());
}

// The stored result's page scripts by category: a choice item shows its section's total, not its
// own score; a chapter shows three detail values while its standard score is 0, and its words with
// the dictionary's fields (empty for a word the dictionary lacks; the line marks are the essay
// view's, tests/client/exam/essay_view_test.cpp, a paragraph break in the text comes as "<br>", "<tab>"); a
// sentence shows its words as a phrase, quotes intact; an item whose maximum stays 0 shows 0.
TEST_F(SymbolItemTest, StoredResultScriptsByCategory) {
  services_.requests.config->clientSettings.Update([](ClientSettingValues& v) { v.show_standard_score = true; });
  CBaseOpr::execSql("replace into WordDict(Word, Spell_EN, Spell_US, AudioUrl_EN, AudioUrl_US, Trans) values "
                    "('cat', 'kaet', 'kat', 'en.mp3', 'us.mp3', 'mao')");
  AddPaper("Y1");
  AddSection(1);
  AddItem(1, 1, "choose", {{"wait", 0}});
  AddItem(1, 2, "choose", {{"wait", 0}});
  AddSection(2, "read_chapter", {{"wait", 0}});
  AddSection(3, "read_sentence", {{"wait", 0}});
  AddSection(4, "read_word", {{"wait", 0}}, 0);
  CBaseOpr::execSql("insert into historyscore(PaperID, SecID, ItemID, Score) values (1, 1, 11, 2), (1, 1, 12, 3), "
                    "(1, 4, 41, 3)");
  CBaseOpr::execSql("insert into historyscore(PaperID, SecID, ItemID, Score, Integrity, Fluency, Accuracy, "
                    "StandardScore, WordList) values (1, 2, 21, 4, 5, 4, 3, 0, 'cat' || char(1) || '4' || "
                    "char(2) || 'dog' || char(1) || '3'), (1, 3, 31, 4, 5, 4, 3, 2, 'it''s' || char(1) || '5' || "
                    "char(2) || 'hi' || char(1) || '4')");
  CBaseOpr::execSql("insert into Word(ItemID, PaperID, SecID, Content) values (21, 1, 2, 'Cat </p><p> dog'), "
                    "(31, 1, 3, 'it''s \"hi\"')");
  ASSERT_NE(OpenSymbol(true), nullptr);

  // Item 11: the section's 5 of 5, not the item's 2.
  std::vector<std::string> got = StoredResultScripts();
  EXPECT_EQ(Starting(got, "showScore_1("), "showScore_1( 100, 100.000000, 1)");
  EXPECT_FALSE(Starting(got, "setPCChoose(").empty());
  EXPECT_TRUE(Shown("NextItemBtn")) << "the item buttons once the page has loaded";

  Click("NextItemBtn");
  Click("NextItemBtn");
  ASSERT_EQ(wnd_->CurrentItem()->Category, "read_chapter");
  got = StoredResultScripts();
  EXPECT_EQ(Starting(got, "showScore_1("), "showScore_1( 100, 80.000000, 1)");
  EXPECT_EQ(Starting(got, "showScoreDetail_1("), "showScoreDetail_1(60, 80, 100)");
  // The paragraph break before "dog" reaches the page as the two arguments "<br>", "<tab>" first.
  const std::vector<std::string> essay = CallArguments(Starting(got, "showEssay_2("));
  ASSERT_EQ(essay.size(), 4u) << Starting(got, "showEssay_2(");
  EXPECT_EQ(essay[0], "Cat\x01kaet\x01kat\x01" "en.mp3\x01us.mp3\x01" "80\x01" "100\x01mao");
  EXPECT_EQ(essay[1], "<br>");
  EXPECT_EQ(essay[2], "<tab>");
  EXPECT_EQ(essay[3], "dog\x01\x01\x01\x01\x01" "60\x01" "100\x01");

  Click("NextItemBtn");
  got = StoredResultScripts();
  EXPECT_EQ(Starting(got, "showScoreDetail_1("), "showScoreDetail_1(60, 80, 100, 40)");
  EXPECT_FALSE(Starting(got, "set3q5aScore(").empty());
  const std::vector<std::string> phrase = CallArguments(Starting(got, "showPhrase_2("));
  ASSERT_EQ(phrase.size(), 2u) << Starting(got, "showPhrase_2(");
  EXPECT_EQ(phrase[0].substr(0, 5), "it's\x01");
  EXPECT_EQ(phrase[1].substr(0, 5), "\"hi\"\x01");

  Click("NextItemBtn");
  got = StoredResultScripts();
  EXPECT_EQ(Starting(got, "showScore_1("), "showScore_1( 100, 0.000000, 1)");
  EXPECT_TRUE(Starting(got, "showEssay_2(").empty());
}

// Listening and replaying at the result, and the recordings the page asks for: replay while the
// model audio plays stops it and gives its buttons back; a recording name that is not plain plays
// nothing; a page request for an item without a recording plays the material of its publish id
// with "-" read as ".".
TEST_F(SymbolItemTest, ListenReplayAndThePagesRecordings) {
  AddPaperOfThree();
  CBaseOpr::execSql("update item set PublishID = 'a-b-mp3' where ItemID = 12");
  CBaseOpr::execSql("insert into historyscore(PaperID, SecID, ItemID, Score, RecordFile) values (1, 1, 11, 3, 'r11.wav')");
  StoreScore(12, 2);
  StoreScore(13, 2);
  std::filesystem::create_directories(dir_ + "/Paper/Y1/material");
  std::filesystem::create_directories(dir_ + "/userdata/record");
  std::ofstream(dir_ + "/Paper/Y1/material/I11.mp3", std::ios::binary) << itemtest::SilentWav(3000);
  std::ofstream(dir_ + "/Paper/Y1/material/a.b.mp3", std::ios::binary) << itemtest::SilentWav(3000);
  std::ofstream(dir_ + "/userdata/record/r11.wav", std::ios::binary) << itemtest::SilentWav(3000);
  ASSERT_NE(OpenSymbol(true), nullptr);
  EXPECT_FALSE(Shown("ListenBtn"));
  StoredResultScripts();
  ASSERT_TRUE(Shown("ListenBtn"));
  ASSERT_TRUE(Shown("ReplayBtn"));
  CMediaPlayer* player = wnd_->MediaPlayer();

  Click("ListenBtn");
  EXPECT_TRUE(Shown("ListenGif"));
  EXPECT_NE(std::string(player->OpenedFile().GetString()).find("I11.mp3"), std::string::npos);
  ASSERT_TRUE(PumpUntil([&] { return player->IsPlaying(); }));
  Click("ReplayBtn");
  EXPECT_TRUE(Shown("ListenBtn"));
  EXPECT_FALSE(Shown("ListenGif"));
  EXPECT_TRUE(Shown("ReplayGif"));
  EXPECT_NE(std::string(player->OpenedFile().GetString()).find("r11.wav"), std::string::npos);
  Click("ReplayDescBtn");
  EXPECT_TRUE(Shown("ReplayBtn"));

  CBaseOpr::execSql("update historyscore set RecordFile = '../r11.wav' where ItemID = 11");
  player->Stop();
  const std::string before = player->OpenedFile().GetString();
  Click("ReplayBtn");
  EXPECT_EQ(std::string(player->OpenedFile().GetString()), before) << "a name that is not plain plays nothing";

  ::SendMessage(wnd_->GetHWND(), WM_RECORD_COMMAND,
                reinterpret_cast<WPARAM>(new std::vector<CString>{"Y1", "a-b-mp3", "img2"}), 1);
  Pump();
  EXPECT_NE(std::string(player->OpenedFile().GetString()).find("a.b.mp3"), std::string::npos)
      << player->OpenedFile().GetString();
  EXPECT_EQ(std::string(player->GetMediaPath().GetString()), "img2");
  EXPECT_TRUE(wnd_->IsWordAudioPlaying());
}

// A synchronised video before a recording: the recording shows "录音中" without a count-down, and
// the video's end stops it and sends it to the engine host.
TEST_F(SymbolItemTest, SynchronisedVideoCarriesTheRecording) {
  AddPaper("Y1");
  AddSection(1);
  AddItem(1, 1, "read_word", {{"file.video", 0, "v.mp4", "", "1"}, {"action.record", 5, "r"}});
  std::filesystem::create_directories(dir_ + "/Paper/Y1/material");
  // Two seconds: a loaded machine's player must not reach the end before the status is read.
  std::ofstream(dir_ + "/Paper/Y1/material/v.mp4", std::ios::binary) << itemtest::SilentWav(2000);
  StartEngineWindow();
  ASSERT_NE(OpenSymbol(true), nullptr);
  Click("PlayBtn");
  ASSERT_EQ(wnd_->StepIndex(), 1);
  EXPECT_EQ(Text("StatusTxt"), "录音中");
  EXPECT_EQ(wnd_->Remaining(), 0) << "no count-down";
  ASSERT_TRUE(PumpUntil([this] {
    WithClockMoving([this] { harness_->Advance(10); });
    return wnd_->Waiting();
  }));
  ASSERT_EQ(Domarks().size(), 1u);
  EXPECT_EQ(Domarks()[0].id, std::string(wnd_->CurrentTaskId().GetString()));
  EXPECT_EQ(Text("StatusTxt"), "正在评分中...");
}

// The page fills the item's area: the area under it (the video's) shows only while a video plays,
// in place of the page, and the video's pictures are painted there. After a synchronised video the
// item's own page comes back (its result is shown there), not the window's empty page.
TEST_F(SymbolItemTest, TheVideoTakesThePagesPlaceOnlyWhileItPlays) {
  AddPaper("Y1");
  AddSection(1);
  AddItem(1, 1, "read_word",
          {{"view.html", 0, "view.html"}, {"file.video", 0, "v.mp4", "", "1"}, {"action.record", 5, "r"}});
  std::filesystem::create_directories(dir_ + "/Paper/Y1/material");
  // Two seconds of pictures with a silent track.
  const std::string video = dir_ + "/Paper/Y1/material/v.mp4";
  ASSERT_EQ(std::system(("ffmpeg -loglevel error -nostdin -y -f lavfi -i testsrc=s=160x90:r=12:d=2 -f lavfi -i "
                         "anullsrc=r=16000:cl=mono -t 2 -c:v mpeg4 -pix_fmt yuv420p -c:a aac '" + video + "'")
                            .c_str()),
            0)
      << "ffmpeg (scripts/packages.txt)";
  StartEngineWindow();
  ASSERT_NE(OpenSymbol(true), nullptr);
  DuiLib::CPaintManagerUI& pm = wnd_->PaintManager();
  auto visible = [&](const char* name) {
    DuiLib::CControlUI* c = pm.FindControl(name);
    return c != nullptr && c->IsVisible();
  };
  EXPECT_FALSE(visible("UnderBrowserLayout")) << "an empty area under the page";
  EXPECT_TRUE(visible("MainFrame"));
  Click("PlayBtn");
  ASSERT_TRUE(CurrentStepIs("action.record"));
  EXPECT_TRUE(visible("UnderBrowserLayout")) << "the video is not shown";
  EXPECT_FALSE(visible("MainFrame"));
  auto* surface = dynamic_cast<CPlayerWnd*>(pm.FindControl("VedioPlayer"));
  ASSERT_NE(surface, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return surface->VideoFrame()->Stored() > 0; })) << "no picture reached the video";
  std::vector<std::uint32_t> pixels;
  int width = 0, height = 0;
  ASSERT_TRUE(surface->VideoFrame()->Copy(pixels, width, height));
  EXPECT_EQ(width, 160);
  EXPECT_EQ(height, 90);
  const std::string page = wnd_->loads.empty() ? std::string() : wnd_->loads.front();
  ASSERT_NE(page.find("view.html"), std::string::npos) << page;
  wnd_->loads.clear();
  ASSERT_TRUE(PumpUntil([this] {
    WithClockMoving([this] { harness_->Advance(10); });
    return wnd_->Waiting();
  }));
  EXPECT_FALSE(visible("UnderBrowserLayout"));
  EXPECT_TRUE(visible("MainFrame"));
  ASSERT_FALSE(wnd_->loads.empty());
  EXPECT_EQ(wnd_->loads.back(), page) << "the item's own page comes back";
  // The scoring wait shows the bottom panel's own animation; the page's column keeps its size.
  DuiLib::CControlUI* panel = pm.FindControl("BottomControlPanel");
  ASSERT_NE(panel, nullptr);
  DuiLib::CControlUI* own = pm.FindSubControlByName(panel, "ScoreLoadingGif");
  ASSERT_NE(own, nullptr);
  EXPECT_TRUE(own->IsVisible());
  DuiLib::CControlUI* column = pm.FindControl("ScoreLoadingGif");
  if (column != own) EXPECT_FALSE(column->IsVisible()) << "a box under the page while scoring";
}

// Three failing tries a second apart on the window's clock, then the warning and the item again.
TEST_F(SymbolItemTest, AVideoThatNeverOpensWarnsAfterThreeTries) {
  AddPaper("Y1");
  AddSection(1);
  AddItem(1, 1, "read_word", {{"file.video", 5, "missing.mp4"}, {"wait", 5}});
  ASSERT_NE(OpenSymbol(true), nullptr);
  Click("PlayBtn");
  EXPECT_EQ(Warnings("视频播放失败"), 0);
  const std::uint64_t start = harness_->Clock().NowMs();
  ASSERT_TRUE(PumpUntil([this] {
    WithClockMoving([this] { harness_->Advance(100); });
    return Warnings("视频播放失败") == 1;
  }));
  EXPECT_GE(harness_->Clock().NowMs() - start, 2000u) << "two pauses of a second between the tries";
  EXPECT_EQ(wnd_->StepIndex(), 0);
  EXPECT_FALSE(wnd_->Playing()) << "the item is shown again from its start";
}

// Two recording steps of one item share the item's one task, filled again by the second: its id
// then is the one expected, a result for the first fill's id is dropped, and the item is scored
// once and its result shows once.
TEST_F(SymbolItemTest, TwoRecordingStepsShareTheItemsTask) {
  AddPaper("Y1");
  AddSection(1);
  AddItem(1, 1, "read_word", {{"action.record", 0, "r1"}, {"action.record", 0, "r2"}}, 5);
  AddItem(1, 2, "read_word", {{"wait", 0}});
  StartEngineWindow();
  ASSERT_NE(OpenSymbol(false), nullptr);
  ASSERT_TRUE(PumpUntil([this] { return CurrentStepIs("action.record"); }));
  const std::string first = wnd_->CurrentTaskId().GetString();
  Click("RecordStopBtn");
  ASSERT_EQ(wnd_->StepIndex(), 1);
  const std::string second = wnd_->CurrentTaskId().GetString();
  Click("RecordStopBtn");
  ASSERT_EQ(Domarks().size(), 2u);
  EXPECT_EQ(Domarks()[0].id, first);
  EXPECT_EQ(Domarks()[1].id, second);
  ASSERT_EQ(wnd_->CurrentItem()->Tasks.size(), 1u);
  EXPECT_EQ(std::string(wnd_->CurrentItem()->Tasks.begin()->second->id.GetString()), second);
  if (first != second) {
    Reply(first, 0, "3");
    EXPECT_EQ(Int("select count(*) from historyscore where ItemID = 11"), 0) << "not the task's id now";
  }
  Reply(second, 0, "5");
  ASSERT_TRUE(PumpUntil([this] { return Shown("CompleteLbl"); }));
  EXPECT_EQ(Int("select count(*) from historyscore where ItemID = 11"), 1);
  EXPECT_EQ(Sql("select Score from historyscore where ItemID = 11"), "5.0");
  EXPECT_EQ(wnd_->ResultShows(), 1);
}

// Every task goes to the engine of its item's category: the account's choice for the category,
// which the engine route of config.ini overrides (1 "RidiruVI", 2 "EnginePEXA"), with that
// engine's region (the account's engine area for "EnginePEXA"), whatever an earlier recording
// left in the task; the window's entries carry its own source name.
TEST_F(SymbolItemTest, TheEngineOfTheCategoryScoresAndTheWindowLogsUnderItsName) {
  const struct {
    int route;
    const char* accountEngines;
    const char* engine;
    const char* region;
  } cases[] = {
      {0, R"([{"score_category":"read_word","engine_type":2}])", "EnginePEXA", "guangdong"},
      {0, "", "RidiruVI", ""},
      {1, R"([{"score_category":"read_word","engine_type":2}])", "RidiruVI", ""},
      {2, "", "EnginePEXA", "guangdong"},
  };
  AddPaper("Y1");
  AddSection(1);
  AddItem(1, 1, "read_word", {{"action.record", 0, "r"}, {"wait", 9}});
  StartEngineWindow();
  // The account's active item in the rows the window's services carry.
  SignedInSessionRecord session;
  ResourceRows rows(&session);
  services_.accounts.rows = &rows;
  services_.requests.rows = &rows;
  services_.scores.requests.rows = &rows;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.route) + " " + c.accountEngines);
    scoreRoute_.SetEngineRoute(c.route);
    ResourceRow account;
    account.ID = "item1";
    account.EngineArea = "guangdong";
    account.EngineType = c.accountEngines;
    rows.SetCurrentUserInfo(account);
    engineGot_.clear();
    ASSERT_NE(OpenSymbol(false), nullptr);
    ASSERT_TRUE(PumpUntil([this] { return CurrentStepIs("action.record"); }));
    TaskResource& task = *wnd_->CurrentItem()->Tasks.begin()->second;
    task.region = "cn-x";
    task.engineType = "EnginePEXA";
    Click("RecordStopBtn");
    ASSERT_EQ(Domarks().size(), 1u);
    EXPECT_EQ(Domarks()[0].region, c.region);
    EXPECT_NE(Log().find(std::string("Send task to engine[") + c.engine + "]"), std::string::npos);
    CloseWindow();
  }
  services_.accounts.rows = &resourceRows_;
  services_.requests.rows = &resourceRows_;
  services_.scores.requests.rows = &resourceRows_;
  EXPECT_NE(Log().find("symbol\\SymbolItemFrameWnd["), std::string::npos);
  EXPECT_EQ(Log().find("symbol_item_frame.cpp["), std::string::npos);
}

// The symbol paper of the fixture, imported as a download leaves it, played item by item on the
// manual clock against the scripted engine host: the model audio (espeak-ng, MP3) and the wait,
// the pause for the record button and the timed recording; the page scripts, the pause and a
// synchronised video (the model audio under its ".mp4" name) whose end ends the recording; the
// sentence, its pause and its recording. Every spoken item waits for the record button. Each item
// is scored once, stored with its attempt and upload rows, and shows its result.
TEST_F(SymbolItemTest, TheFixturePaperPlaysItsStepsAgainstTheScriptedHost) {
  const std::filesystem::path media = espeak_fixture::list_dir("symbol_paper");
  paperfix::SymbolMedia model;
  model.catMp3 = espeak_fixture::read_bytes(media / "symbol_cat.mp3");
  model.seeMp3 = espeak_fixture::read_bytes(media / "symbol_see.mp3");
  model.sentenceMp3 = espeak_fixture::read_bytes(media / "symbol_sentence.mp3");
  ASSERT_FALSE(model.catMp3.empty() || model.seeMp3.empty() || model.sentenceMp3.empty()) << "not encoded";
  ASSERT_TRUE(paperfix::Write(paperfix::SymbolPaper("10001"), dir_ + "/pkg", dir_ + "/data"));
  config_.Update([&](ProgramConfig& c) { c.dataFolder = (dir_ + "/data").c_str(); });
  wrongbook_->UseDataFolder(dir_ + "/data");  // the configuration the window's requests carry
  ASSERT_EQ(CPaperUtil::ImportAPaper((dir_ + "/data").c_str(), (dir_ + "/pkg").c_str(), "Paper", "L1", "L2", ""), 0)
      << Log().substr(Log().size() > 3000 ? Log().size() - 3000 : 0);
  ASSERT_TRUE(paperfix::WriteSymbolPaperFiles(dir_ + "/data/10001", dir_ + "/data/10001", "10001", model));
  testutil::ScratchDir records("/tmp/vek-symbol-marks-XXXXXX");
  const DWORD pid = itemtest::StartScriptedHost(records.path(), "0\t4.0\n0\t3.0\n0\t5.0\n");
  ASSERT_NE(pid, 0u);

  // The window's services: the choice table and the score history its choice item grades into.
  services_.tables.getChoiceRow = [this](const CString& pubNo, const CString& entity, const CString& order, ChoiceRow& out) {
    return CScoreForChoose::getRow(pubNo, entity, order, &out, homeworkTables_.load()) != 0;
  };
  services_.tables.updateChoice = [this](const ChoiceRow& row) { CScoreForChoose::updateChoose(row, homeworkTables_.load()); };
  services_.tables.syncChooseToHistory = [this](const CString& homeworkId) { CTblOpr::syncChooseToHistory(homeworkId, homeworkTables_.load()); };
  ASSERT_NE(OpenWindow(CSymbolItemFrameWnd::WindowTitle(), "10001", "Symbols", [](TestSymbolWnd& w) {
              w.SetFromLearning(true);
            }),
            nullptr);
  ASSERT_EQ(wnd_->ItemCount(), 4);
  auto scored = [this] { return Shown("CompleteLbl"); };

  // /æ/ "cat": the page, the model audio to its end, three seconds of waiting, the record button.
  Click("PlayBtn");
  ASSERT_TRUE(PumpUntil([this] {
    WithClockMoving([this] { harness_->Advance(10); });
    return CurrentStepIs("wait");
  }))
      << wnd_->CurrentStep().PlayType.GetString() << Log().substr(Log().size() > 3000 ? Log().size() - 3000 : 0);
  EXPECT_EQ(Text("StatusTxt"), "准备 00:03");
  for (int i = 0; i < 4; ++i) Second();
  ASSERT_TRUE(CurrentStepIs("pause"));
  EXPECT_TRUE(Shown("btnStartRecord"));
  Click("btnStartRecord");
  ASSERT_TRUE(CurrentStepIs("action.record"));
  for (int i = 0; i < 4 && !wnd_->Waiting(); ++i) {
    ASSERT_TRUE(WaitForMicContent(kMicContent));
    Second();
  }
  ASSERT_TRUE(PumpUntil(scored));

  // /iː/ "see": the background script, a "changetext" of three parts that runs nothing, the
  // synchronised video whose end ends the recording.
  Click("NextItemBtn");
  ASSERT_EQ(wnd_->CurrentIndex(), 2);
  wnd_->scripts.clear();
  Click("PlayBtn");
  EXPECT_TRUE(wnd_->Ran("setBackgroundColor("));
  EXPECT_FALSE(wnd_->Ran("setWord("));
  ASSERT_TRUE(PumpUntil([this] {
    WithClockMoving([this] { harness_->Advance(10); });
    return CurrentStepIs("pause");
  })) << "the video starts before the record button";
  EXPECT_TRUE(Shown("btnStartRecord"));
  Click("btnStartRecord");
  ASSERT_TRUE(PumpUntil([&] {
    WithClockMoving([this] { harness_->Advance(10); });
    return scored();
  }));
  EXPECT_TRUE(CurrentStepIs("action.record"));
  EXPECT_EQ(Int("select count(*) from historyscore where ItemID = 2"), 1);

  // The sentence: the model audio, then four seconds of recording.
  Click("NextItemBtn");
  ASSERT_EQ(wnd_->CurrentIndex(), 3);
  Click("PlayBtn");
  ASSERT_TRUE(PumpUntil([this] {
    WithClockMoving([this] { harness_->Advance(10); });
    return CurrentStepIs("pause");
  })) << "the sentence records before the record button";
  EXPECT_TRUE(Shown("btnStartRecord"));
  Click("btnStartRecord");
  ASSERT_TRUE(PumpUntil([this] {
    WithClockMoving([this] { harness_->Advance(10); });
    return CurrentStepIs("action.record");
  }));
  // (The video's end cut the last recording short: the microphone's content is not awaited.)
  for (int i = 0; i < 6 && !wnd_->Waiting() && !scored(); ++i) Second();
  ASSERT_TRUE(PumpUntil(scored));
  itemtest::StopScriptedHost(pid);

  EXPECT_EQ(Sql("select group_concat(Score, ' ') from (select Score from historyscore order by ItemID)"),
            "4.0 3.0 5.0");
  EXPECT_EQ(Int("select count(*) from MarkLog where ResultStatus = 1"), 3);
  EXPECT_EQ(Int("select count(*) from RecDataForUpload"), 3);
  EXPECT_EQ(wnd_->CompletedItems(), 3u) << "the choice item has no score yet";

  // The choice: its page hands option A over ("C_1_1", 1149) while the item waits for it; the
  // answer stored and graded, the item's steps end at once with the section's 5 and no engine
  // wait; every item has a score now: 1190, and two seconds later the card with completion.
  Click("NextItemBtn");
  ASSERT_EQ(wnd_->CurrentIndex(), 4);
  wnd_->scripts.clear();
  Click("PlayBtn");
  ASSERT_TRUE(CurrentStepIs("wait"));
  EXPECT_EQ(Text("StatusTxt"), "请作答 00:15");
  msgpayload::SendText<WM_CHOICE_ANSWER>(wnd_->GetHWND(), "C_1_1", 1);
  ASSERT_TRUE(PumpUntil(scored)) << Log().substr(Log().size() > 3000 ? Log().size() - 3000 : 0);
  EXPECT_EQ(Sql("select Choose || ' ' || Score from ScoreForChoose"), "A 5.0");
  EXPECT_EQ(Sql("select group_concat(Score, ' ') from (select Score from historyscore order by ItemID)"),
            "4.0 3.0 5.0 5.0");
  EXPECT_EQ(wnd_->CompletedItems(), 4u);
  EXPECT_FALSE(scoreRoute_.StreamScoreOn()) << "no scoring wait ran out";
  WithClockMoving([this] { harness_->Advance(400, 100); });
  Pump();
  EXPECT_EQ(Starting(wnd_->scripts, "showScore_1("), "showScore_1( 100, 100.000000, 1)");
  // The choice's section's answer page (its fourth item is the third section's): on disk, with
  // the question and its options, which the choices' script marks.
  ASSERT_FALSE(wnd_->loads.empty());
  const std::string answerPage = win::NormalizePath(wnd_->loads.back());
  EXPECT_EQ(std::filesystem::path(answerPage).filename(), "answer_3.html") << answerPage;
  const std::string answerText = testutil::ReadText(answerPage);
  EXPECT_NE(answerText.find("Which word has the sound /æ/?"), std::string::npos) << answerPage;
  EXPECT_NE(answerText.find("function setPCChoose("), std::string::npos);
  EXPECT_EQ(Starting(wnd_->scripts, "setPCChoose("), "setPCChoose(\"C_1_1\\u00011\")")
      << "the chosen option, then the right one";
  ASSERT_NO_FATAL_FAILURE(ExpectTheChallengeCompleted());
  CloseWindow();
}

// A choice item whose wait runs out unanswered: its result at once (nothing to show: no score),
// no engine wait that would flip the run to the stream routes, and it does not count as scored.
TEST_F(SymbolItemTest, AnUnansweredChoiceItemEndsWithoutAnEngineWait) {
  AddPaper("Y1");
  AddSection(1);
  AddItem(1, 1, "choose", {{"wait", 2}});
  ASSERT_NE(OpenSymbol(false), nullptr);
  ASSERT_TRUE(PumpUntil([this] { return CurrentStepIs("wait") && wnd_->Playing(); }));
  for (int i = 0; i < 3; ++i) Second();
  ASSERT_TRUE(PumpUntil([this] { return Shown("CompleteLbl"); }));
  EXPECT_FALSE(wnd_->Waiting());
  EXPECT_EQ(wnd_->CompletedItems(), 0u);
  for (int i = 0; i < 35; ++i) Second();
  EXPECT_FALSE(scoreRoute_.StreamScoreOn());
  EXPECT_TRUE(Shown("CompleteLbl")) << "the item did not start again";
  EXPECT_EQ(Warnings("评分失败, 请检查评分服务及网络"), 0);
}

// The demo school's symbol paper as the symbol tab gets it: its set-list row (type 6, a link to
// the first package format), the archive unpacked and imported by the download window's job,
// every file the window and the learning page read in the paper folder, the four items in the
// window; the common package's map page names the paper by its publish number.
TEST_F(SymbolItemTest, TheDemoSchoolsSymbolPaperUnpacksAndOpens) {
  const std::string demo = VEK_DEMO_DIR;
  std::unique_ptr<cJSON, decltype(&cJSON_Delete)> school(cJSON_Parse(testutil::ReadText(demo + "/school.json").c_str()),
                                                          &cJSON_Delete);
  ASSERT_NE(school, nullptr);
  const cJSON* rows = cJSON_GetObjectItem(cJSON_GetObjectItem(school.get(), "sets"), "data");
  std::string pubNo, link, name;
  const cJSON* row = nullptr;
  cJSON_ArrayForEach(row, rows) {
    if (std::string(cJSON_GetStringValue(cJSON_GetObjectItem(row, "type"))) != "6") continue;
    ASSERT_TRUE(pubNo.empty()) << "one symbol paper";
    pubNo = cJSON_GetStringValue(cJSON_GetObjectItem(row, "id"));
    link = cJSON_GetStringValue(cJSON_GetObjectItem(row, "link"));
    name = cJSON_GetStringValue(cJSON_GetObjectItem(row, "name"));
  }
  ASSERT_FALSE(pubNo.empty());
  EXPECT_EQ(pubNo.find_first_not_of("0123456789"), std::string::npos) << "the next paper is the number plus one";
  ASSERT_EQ(link.rfind("{{base}}/", 0), 0u) << link;
  const std::string archive = testutil::ReadText(demo + "/" + link.substr(std::string("{{base}}/").size()));
  ASSERT_FALSE(archive.empty()) << link;
  EXPECT_EQ(link.substr(link.rfind('/') + 1), paperfix::Md5Hex(archive) + ".zip") << "the download checks the digest";

  config_.Update([&](ProgramConfig& c) { c.dataFolder = (dir_ + "/data").c_str(); });
  wrongbook_->UseDataFolder(dir_ + "/data");  // the configuration the window's requests carry
  CString sql;
  sql.Format("insert into ResourceDetail(ResID, PaperPubNo, Type, PaperName, AvgPoint, CompleteRate, IsPaperNew) "
             "values ('', '%s', '6', '%s', 0, 0, 0)",
             pubNo.c_str(), name.c_str());
  CBaseOpr::execSql(sql);
  // The download leaves the archive in the program folder's "load" folder.
  AppPaths::SetAppDirectoryForTest(dir_.c_str());
  const std::string zip = win::NormalizePath(AppPaths::GetPaperZipPath(pubNo.c_str()).str());
  ASSERT_TRUE(win::CreateDirectories(zip.substr(0, zip.rfind('/'))));
  ASSERT_TRUE(win::WriteFileBytes(zip, archive));
  struct Unpacker : CPaperUtil {
    explicit Unpacker(CString dataFolder) : CPaperUtil(nullptr, std::move(dataFolder)) {}  // failures not reported
    using CPaperUtil::Unpack;
  };
  ASSERT_EQ(Unpacker(config_.Get().dataFolder).Unpack(pubNo.c_str(), (dir_ + "/data/" + pubNo).c_str()), 0)
      << Log().substr(Log().size() > 3000 ? Log().size() - 3000 : 0);
  EXPECT_EQ(PaperPackages::IsPaperUnpacked(config_.Get().dataFolder, pubNo.c_str()), 0);
  EXPECT_EQ(Int("select count(*) from ScoreForChoose"), 1) << "the choice item's answers";
  const std::string folder = dir_ + "/data/" + pubNo + "/";
  for (const std::string& file : std::vector<std::string>{"S_1/view/view.html", "Answer/Answer/answer_2.html", "material/cat.mp3",
                                  "material/see.mp4", "intro/1.html", "ppr/" + pubNo + "_S_1.ppr",
                                  "ppr/" + pubNo + "_S_3.ppr"}) {
    EXPECT_GT(std::filesystem::file_size(folder + file), 0u) << file;
  }
  const std::string mp3 = testutil::ReadText(folder + "material/cat.mp3");
  ASSERT_GE(mp3.size(), 2u);
  EXPECT_TRUE(mp3.rfind("ID3", 0) == 0 || (static_cast<unsigned char>(mp3[0]) == 0xFF && (mp3[1] & 0xE0) == 0xE0))
      << "an MP3 stream";

  ASSERT_NE(OpenWindow(CSymbolItemFrameWnd::WindowTitle(), pubNo.c_str(), "", [](TestSymbolWnd& w) {
              w.SetFromLearning(true);
            }),
            nullptr);
  EXPECT_EQ(wnd_->ItemCount(), 4);
  CloseWindow();

  // The map page of the common package.
  std::string common;
  const cJSON* file = nullptr;
  cJSON_ArrayForEach(file, cJSON_GetObjectItem(school.get(), "files")) {
    if (std::string(file->string).rfind("/files/common/", 0) == 0) common = demo + "/" + file->valuestring;
  }
  ASSERT_FALSE(common.empty());
  ASSERT_EQ(CZipUnzipUtil::Unzip(common.c_str(), (dir_ + "/common").c_str(), ""), 0);
  EXPECT_NE(testutil::ReadText(dir_ + "/common/phonogramMap.html").find("'" + pubNo + "'"), std::string::npos);
  AppPaths::SetAppDirectoryForTest("");
}

// Livegrade chosen: an item's first recording streams to the scoring server; its end stops the
// stream, whose final answer has not come when the item's second recording starts and suspends
// it: the suspended recording goes to the online file route, and nothing to the engine host.
TEST_F(SymbolItemTest, ASuspendedStreamSendsTheNextRecordingToTheOnlineFileRoute) {
  streamserver::FakeStreamServer server;
  ASSERT_TRUE(server.Start());
  route_test::UseLoopbackStream(server.port());
  server.SetFinal(streamserver::Reply::Silent);
  config_.Update([&](ProgramConfig& c) { c.dataFolder = (dir_ + "/data").c_str(); });
  wrongbook_->UseDataFolder(dir_ + "/data");  // the configuration the window's requests carry
  AddPaper("Y1");
  AddSection(1);
  AddItem(1, 1, "read_word", {{"action.record", 0, "r1"}, {"action.record", 0, "r2"}});
  const std::string ppr =
      win::ResolvePath(AppPaths::GetPprPath(config_.Get().dataFolder, "Y1", 11, services_.tables).str());
  std::filesystem::create_directories(std::filesystem::path(ppr).parent_path());
  std::ofstream(ppr, std::ios::binary) << "paper";
  scoreRoute_.SetStreamScoreOn(true);
  scoreRoute_.SetStreamEngineOn(true);
  ASSERT_EQ(lgr::LoginStreamScore(true, "u1", "6.5", "mac", false), 1);
  ASSERT_NE(OpenSymbol(true), nullptr);
  Click("PlayBtn");
  ASSERT_TRUE(CurrentStepIs("action.record"));
  ASSERT_TRUE(server.WaitUntil([] { return lgr::IsStreamScoreBusy() == 1; }, 20000));
  ASSERT_TRUE(WaitForMicContent(kMicContent));
  EXPECT_EQ(Log().find("Send task to engine(online file)"), std::string::npos);
  Click("RecordStopBtn");
  ASSERT_EQ(wnd_->StepIndex(), 1);
  ASSERT_TRUE(server.WaitUntil([this] { return Log().find("Send task to engine(online file)") != std::string::npos; },
                               20000))
      << Log().substr(Log().size() > 3000 ? Log().size() - 3000 : 0);
  EXPECT_NE(Log().find("turn to online file score"), std::string::npos);
  EXPECT_TRUE(WaitScoringJobs());
  EXPECT_TRUE(Domarks().empty());
  EndStreamScoring(server);
}

// Livegrade chosen and its scoring running: each item's recording streams to the scoring server,
// whose final answer (4 of 5) comes back through the stream listener as the item's result: stored
// with its mark and upload rows, nothing to the engine host or the online file route; the last
// item scored completes the challenge (1190, then the card with the completion flag).
TEST_F(SymbolItemTest, TheStreamServersAnswersScoreTheItemsAndCompleteTheChallenge) {
  streamserver::FakeStreamServer server;
  ASSERT_TRUE(server.Start());
  route_test::UseLoopbackStream(server.port());
  streamserver::FinalResult final;
  final.score = 4.0f;
  final.xml = "<?xml version=\"1.0\"?><xml_result><read_word version=\"7.1\"><rec_paper><read_word "
              "total_score=\"4\"/></rec_paper></read_word></xml_result>";
  server.SetFinalResult(final);
  config_.Update([&](ProgramConfig& c) { c.dataFolder = (dir_ + "/data").c_str(); });
  wrongbook_->UseDataFolder(dir_ + "/data");  // the configuration the window's requests carry
  AddPaper("Y1");
  AddSection(1);
  AddItem(1, 1, "read_word", {{"action.record", 0, "r1"}});
  AddItem(1, 2, "read_word", {{"action.record", 0, "r2"}});
  // The items' engine papers: without one the stream start is refused.
  for (int item : {11, 12}) {
    const std::string ppr =
        win::ResolvePath(AppPaths::GetPprPath(config_.Get().dataFolder, "Y1", item, services_.tables).str());
    std::filesystem::create_directories(std::filesystem::path(ppr).parent_path());
    std::ofstream(ppr, std::ios::binary) << "paper";
  }
  scoreRoute_.SetStreamScoreOn(true);
  scoreRoute_.SetStreamEngineOn(true);
  ASSERT_EQ(lgr::LoginStreamScore(true, "u1", "6.5", "mac", false), 1);
  ASSERT_NE(OpenSymbol(false), nullptr);
  for (int item = 1; item <= 2; ++item) {
    if (item == 2) Click("NextItemBtn");
    ASSERT_TRUE(PumpUntil([this] { return CurrentStepIs("action.record"); })) << item;
    ASSERT_TRUE(server.WaitUntil([] { return lgr::IsStreamScoreBusy() == 1; }, 20000)) << item;
    ASSERT_TRUE(WaitForMicContent(kMicContent)) << item;
    Click("RecordStopBtn");
    ASSERT_TRUE(PumpUntil([this] { return Shown("CompleteLbl"); }))
        << item << Log().substr(Log().size() > 3000 ? Log().size() - 3000 : 0);
  }
  EXPECT_EQ(Sql("select group_concat(Score, ' ') from (select Score from historyscore order by ItemID)"), "4.0 4.0");
  // Each stream under the paper and its item's publish id, with the account's score pattern, on
  // the engine of the category (the study engine here: no region). A start the library sent again
  // on a new connection (an answer late under load) is the same stream.
  const auto starts = server.StreamStarts();
  ASSERT_EQ(starts.size(), 2u) << "frames (connection:command): " << server.Summary();
  for (std::size_t i = 0; i < starts.size(); ++i) {
    vekfake::AudioStreamScore start;
    ASSERT_TRUE(start.ParseFromString(starts[i].body));
    EXPECT_EQ(start.set_id(), "Y1");
    EXPECT_EQ(start.entity_id(), "I1" + std::to_string(i + 1));
    EXPECT_EQ(start.other(), ScoringSettingsRecord::ScorePattern(nullptr, CString()).str());
    EXPECT_EQ(start.type(), "read_word");
    EXPECT_EQ(start.region(), "");
  }
  EXPECT_EQ(Int("select count(*) from MarkLog where ResultStatus = 1"), 2);
  EXPECT_EQ(Int("select count(*) from RecDataForUpload"), 2);
  EXPECT_EQ(Log().find("Send task to engine(online file)"), std::string::npos);
  EXPECT_TRUE(Domarks().empty());
  ASSERT_NO_FATAL_FAILURE(ExpectTheChallengeCompleted());
  EndStreamScoring(server);
}

// Stream scoring off with Livegrade as the stream engine, and no engine host: the recording is
// sent nowhere; the scoring wait switches stream scoring on and, no stream having started, sends
// the recording to the online file route: encoded, uploaded to the object store, "audio/mark" of
// the online scoring service, polled until it has finished (4 of 5), and the result is the item's.
// The one item scored completes the challenge.
TEST_F(SymbolItemTest, AfterTheScoringWaitTheOnlineFileServiceScoresTheRecording) {
  fake::HttpServer http;
  ASSERT_TRUE(http.Start());
  fake::SignedService service(http);
  config_.requestBase.Set(service.BaseUrl().c_str());  // the requests' network test is the wrongbook's, up
  uploadtest::UploadStore upload;
  ASSERT_TRUE(upload.Start(http));
  upload.ServeStorePolicy();
  upload.store->Script({fake::Reply::Json(200, R"({"upload_file_id":"U7","cdn":"http://cdn.test/r/a.wav.ogg"})")});
  fake::OnlineScoreService online(service, http);
  const CString poll = online.PollHost().c_str();  // the run's poll hosts, the fake service's
  config_.Update([&poll](ProgramConfig& c) { c.hosts.onlineScorePollTestHost = c.hosts.onlineScorePollHost = poll; });
  online.ScriptPolls({R"({"code":1,"data":""})", fake::OnlineScoreService::FinishedReply(0, 4.0, "")});
  services_.requests.sendRequest = servertest::SignedSendOf(services_.requests);
  upload.FillConfig(config_);  // the run's configuration: the object store's policy address
  services_.requests.config = &config_;
  services_.scores.requests = services_.requests;  // the file scoring's "audio/mark"

  config_.Update([&](ProgramConfig& c) { c.dataFolder = (dir_ + "/data").c_str(); });
  wrongbook_->UseDataFolder(dir_ + "/data");  // the configuration the window's requests carry
  AddPaper("Y1");
  AddSection(1);
  AddItem(1, 1, "read_word", {{"action.record", 0, "r"}});
  scoreRoute_.SetStreamEngineOn(true);
  ASSERT_NE(OpenSymbol(false), nullptr);
  ASSERT_TRUE(PumpUntil([this] { return CurrentStepIs("action.record"); }));
  ASSERT_TRUE(WaitForMicContent(kMicContent));
  Click("RecordStopBtn");
  EXPECT_TRUE(Domarks().empty());
  EXPECT_TRUE(online.Marks().empty());
  WithClockMoving([this] {
    harness_->Advance(30000, 100);
    Pump();
  });
  EXPECT_TRUE(scoreRoute_.StreamScoreOn());
  ASSERT_TRUE(PumpUntil([&] {
    WithClockMoving([this] { harness_->Advance(100, 100); });
    return Shown("CompleteLbl");
  })) << Log().substr(Log().size() > 4000 ? Log().size() - 4000 : 0);
  EXPECT_EQ(online.Marks().size(), 1u);
  EXPECT_NE(Log().find("Send task to engine(online file)"), std::string::npos);
  EXPECT_EQ(Sql("select Score from historyscore where ItemID = 11"), "4.0");
  EXPECT_EQ(Int("select count(*) from MarkLog where ResultStatus = 1"), 1);
  ASSERT_NO_FATAL_FAILURE(ExpectTheChallengeCompleted());
  CloseWindow();
  EXPECT_TRUE(WaitScoringJobs());
  scoreRoute_.SetStreamEngineOn(false);
  scoreRoute_.SetStreamScoreOn(false);
  upload.Stop();
}

}  // namespace
