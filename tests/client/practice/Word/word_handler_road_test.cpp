// Road test: spoken words scored for real on the word handler's online-file route. A test owner
// window owns the handler; the fake microphone plays espeak-ng readings through MicTap; at the stop
// the handler encodes the recording, uploads it to the object-store fake and asks "audio/mark" of
// the online scoring fake, whose scored mode decodes the upload and scores it on the shipped
// engine's read_word chain (a read_word paper of the material's word); the client polls, downloads
// the result XML and the owner gets "resultmark". Seeded pairs measure how often the word spoken
// scores above another word (docs/performance.md). The practice window's spoken question, and a
// homework's road through the practice, result and detail windows, run on the same chain.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <regex>
#include <thread>

#include "client/core/program_config.h"
#include "tests/client/core/testutil/jobs.h"
#include "client/db/base_opr.h"
#include "client/db/word_prac_hist_table.h"
#include "tests/client/practice/Word/testutil/word_fixture.h"
#include "client/practice/Word/word_detail_frame.h"
#include "client/practice/Word/word_handler.h"
#include "client/practice/Word/word_prac_frame.h"
#include "client/practice/Word/word_result_frame.h"
#include "client/scoring/engine_util.h"
#include "tests/client/scoring/testutil/online_fixture.h"
#include "client/server/homework_struct.h"
#include "client/score_sync/score_utils.h"
#include "client/ui/dialog_builder_callback.h"
#include "client/ui/tree_navi_ui.h"
#include "tests/platform/win/testutil/scratch.h"
#include "platform/winmm/fake_device.h"
#include "tools/espeakset/testutil/espeak_speech.h"
#include "tools/fakeservice/testutil/engine_scorer.h"
#include "tools/fakeservice/word_routes.h"

namespace {

// The reply carries the engine's total with two decimals.
constexpr double k_shown = 0.005;

// A top-level window standing for a word window: the replies it receives.
class RoadOwner {
 public:
  RoadOwner() {
    fn_ = [this](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
      if (m == WM_COPYDATA) {
        replies.push_back(evalhost_test::ParseReceived(reinterpret_cast<const COPYDATASTRUCT*>(l)));
        return 1;
      }
      return DefWindowProc(h, m, w, l);
    };
    hwnd_ = wintest::MakeWindow(&fn_, "Vek-单词", nullptr, WS_OVERLAPPED);
  }
  ~RoadOwner() {
    if (IsWindow(hwnd_)) DestroyWindow(hwnd_);
  }
  HWND hwnd() const { return hwnd_; }
  std::vector<evalhost_test::Received> replies;

 private:
  wintest::Handler fn_;
  HWND hwnd_ = nullptr;
};

class WordRoadTest : public route_test::OnlineFileTest {
 protected:
  // The score services of a window the test opens: the fixture's stream engine switch, nothing else.
  JobServices::Scores RouteScores() {
    JobServices::Scores scores;
    scores.route = &scoreRoute_;
    scores.requests = services_.requests;  // the file scoring's and the word windows' requests
    return scores;
  }
  void SetUp() override {
    OnlineFileTest::SetUp();
    win::SetClock(nullptr);  // the recorder and the scoring jobs run on real time
    std::filesystem::create_symlink(VEK_STAGE_DIR "/libMicTap.so", dir_ + "/libMicTap.so");
    words_ = std::make_unique<fake::WordRoutes>(*service_);
    store_->Script({});  // the store answers the upload file id of what it stored
    store_->AnswerUploadIds();
    ASSERT_TRUE(scorer_->Ready()) << scorer_->Logs().substr(0, 4000);
    online_->UseScorer(*store_, *words_, scorer_->AsScorer());
    win::CreateDirectories(dir_ + "/temp");
    config_.Update([this](ProgramConfig& c) { c.dataFolder = (dir_ + "/temp").c_str(); });
    owner_ = std::make_unique<RoadOwner>();
    handler_ = std::make_unique<CWordBaseHandler>();
    handler_->SetOwnerWindow(owner_->hwnd());
    handler_->SetScoreServices(services_.scores);
    handler_->SetRequestServices(services_.requests);
    scoreRoute_.SetStreamEngineOn(true);
  }
  void TearDown() override {
    handler_.reset();
    EXPECT_TRUE(WaitScoringJobs());
    EXPECT_TRUE(WordJobs::WaitIdle());
    wintest::Pump();
    owner_.reset();
    cloud_.Tasks().ResetForTest();
    scoreRoute_.SetStreamEngineOn(false);
    winmm::UseSystemDevices();
    online_.reset();  // the scoring fake goes (its jobs joined) before the words it reads
    words_.reset();
    OnlineFileTest::TearDown();
  }

  int MaterialOf(const std::string& word) const {
    for (const fake::FakeWord& w : words_->Words())
      if (w.content == word) return w.materialId;
    ADD_FAILURE() << word << " is not in the word set";
    return 0;
  }

  // One take of the word window: the microphone plays wav, the handler scores it as the word of
  // material; the owner's one "resultmark" reply.
  EngineReply Take(const std::string& wav, const std::string& word) {
    const std::string path = dir_ + "/mic.wav";
    EXPECT_TRUE(win::WriteFileBytes(path, wav));
    winmm::FakeDevice mic;
    mic.wavPath = path;
    winmm::UseFakeDevice(mic);
    owner_->replies.clear();
    WordExData data;
    data.content = word.c_str();
    data.mark_type = "read_word";
    data.engine_type = "EnginePEXA";
    data.engine_area = "beijing";
    const int material = MaterialOf(word);
    handler_->StartScore(material, data);
    const std::uint64_t content = wav.size() - 44;
    for (int i = 0; i < 10000 && winmm::GetFakeStats().bytesDelivered < content; ++i) usleep(1000);
    EXPECT_GE(winmm::GetFakeStats().bytesDelivered, content);
    usleep(50000);
    handler_->StopScore(material);
    EXPECT_TRUE(KillTimer(owner_->hwnd(), CWordBaseHandler::kResultTimer)) << "timer 1004 armed at the stop";
    EngineReply reply;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (owner_->replies.empty() && std::chrono::steady_clock::now() < end) {
      wintest::Pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(owner_->replies.size(), 1u) << word;
    if (owner_->replies.empty()) return reply;
    EXPECT_EQ(owner_->replies[0]["task"], "resultmark");
    EXPECT_EQ(EngineUtil::ParseEngineReply(owner_->replies[0].text.c_str(), reply, nullptr), 0);
    EXPECT_EQ(reply.id, handler_->GetCurrentTask()->id);
    return reply;
  }

  // The engine keeps process-wide state: one scorer for the program's cases.
  static void SetUpTestSuite() { scorer_ = std::make_unique<fake_engine::EngineScorer>(); }
  static void TearDownTestSuite() { scorer_.reset(); }
  static inline std::unique_ptr<fake_engine::EngineScorer> scorer_;
  std::unique_ptr<fake::WordRoutes> words_;
  std::unique_ptr<RoadOwner> owner_;
  std::unique_ptr<CWordBaseHandler> handler_;
  // The windows' factory, openers and word stores (the jobs are done before they go).
  wordtest::WordFrames frames_{nullptr};
  MainWindowRecord mainWindow_;  // the stand-in's, while a test has one
  const WindowOpeners openers_{&frames_, &mainWindow_};
  WordStores stores_;
};

TEST_F(WordRoadTest, SpokenWordsScoreOnTheEngineBehindTheOnlineFileRoute) {
  jobs_test::LogCapture log;
  SetLogLevel(0);

  // "apple" read by espeak-ng: a read_word result of the word. The client's total is the engine's
  // as the reply shows it (two decimals). The aligner leaves the word out of the decoded upload,
  // but the read-word total is fitted on real single words over the speech network's evidence,
  // and the network hears "apple": the total is at the pass line (it was 0 with the total five
  // times the aligner's integrity; real speech decides, docs/models.md), and the result reports
  // the word read (dp_message 0; it said 16, missed, while scoring 5).
  const EngineReply apple = Take(espeak_fixture::speak_wav("apple", 0.5, 0.5), "apple");
  EXPECT_EQ(apple.msgcode, 0);
  EXPECT_EQ(apple.category, "read_word");
  ASSERT_EQ(online_->ScoredJobs().size(), 1u);
  EXPECT_NEAR(apple.resultfs, online_->ScoredJobs()[0].score.score, k_shown) << "the reply's total is the engine's";
  EXPECT_GE(apple.resultfs, 4.0) << "measured 5: the network hears the word the aligner left out";
  EXPECT_NE(apple.resultxml.Find("<word content=\"apple\" dp_message=\"0\""), -1) << apple.resultxml.GetString();
  // The recognised paper's root names the word (its attributes come in name order).
  const int root = apple.resultxml.Find("<rec_paper>");
  ASSERT_NE(root, -1) << apple.resultxml.GetString();
  const int word = apple.resultxml.Find("<read_word ", root);
  ASSERT_NE(word, -1) << apple.resultxml.GetString();
  const int end = apple.resultxml.Find(">", word);
  EXPECT_NE(apple.resultxml.Mid(word, end - word).Find("content=\"apple\""), -1) << apple.resultxml.GetString();
  EXPECT_NE(apple.xml_url.Find("/xml/seq-1.xml"), -1) << apple.xml_url.GetString();
  std::vector<fake::OnlineScoreService::ScoredJob> jobs = online_->ScoredJobs();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].job.word, "apple");
  EXPECT_EQ(jobs[0].job.audio.compare(0, 4, "OggS"), 0) << "the client uploads its Speex encoding";
  EXPECT_EQ(jobs[0].score.scoreCode, 0);
  EXPECT_EQ(log.Count("init=258"), 1u) << "the stream client refused the empty paper path";

  // A silent take scores nothing: the network ran on it and heard no word.
  const EngineReply silence = Take(espeak_fixture::wav16k(std::vector<std::int16_t>(24000, 0)), "apple");
  EXPECT_EQ(silence.msgcode, 0);
  EXPECT_EQ(silence.resultfs, 0.0);
  std::printf("read_word silence: code %d score %.3f\n", online_->ScoredJobs().back().score.scoreCode,
              silence.resultfs);

  // Seeded pairs: a word of the set read by espeak-ng, scored as itself and as another word of the
  // set: the word spoken scores above the other in at least 9 of 10 pairs (the target).
  std::vector<std::string> set;
  for (const fake::FakeWord& w : words_->Words()) set.push_back(w.content);
  std::mt19937 rng(20261218);
  std::shuffle(set.begin(), set.end(), rng);
  int above = 0, other_passed = 0;
  const int pairs = 10;
  for (int i = 0; i < pairs; ++i) {
    const std::string& spoken = set[static_cast<std::size_t>(i)];
    const std::string& other = set[static_cast<std::size_t>(pairs + i)];
    SCOPED_TRACE(spoken + " / " + other);
    const std::string wav = espeak_fixture::speak_wav(spoken, 0.5, 0.5);
    ASSERT_FALSE(wav.empty());
    const EngineReply right = Take(wav, spoken);
    const EngineReply wrong = Take(wav, other);
    EXPECT_EQ(right.msgcode, 0);
    EXPECT_EQ(wrong.msgcode, 0);
    const std::vector<fake::OnlineScoreService::ScoredJob> scored = online_->ScoredJobs();
    ASSERT_GE(scored.size(), 2u);
    EXPECT_NEAR(right.resultfs, scored[scored.size() - 2].score.score, k_shown);
    EXPECT_NEAR(wrong.resultfs, scored.back().score.score, k_shown);
    other_passed += wrong.resultfs >= 4.0;
    above += right.resultfs > wrong.resultfs;
    std::printf("read_word %-9s right %.3f other (%s) %.3f\n", spoken.c_str(), right.resultfs, other.c_str(),
                wrong.resultfs);
  }
  std::printf("read_word through the online-file route: the right word above the other in %d of %d pairs\n", above,
              pairs);
  // Reached 9 of 10 with the read-word total over the network's evidence (0 of 10 before, every
  // total 0: the aligner kept no word of the decoded upload). With the total over the words'
  // losses the pair below the target is espeak's "brother" read against "banana", 4.94 against
  // 5.00: on the decoded upload the network hears neither word and "banana"'s letters fit the span
  // as well as "brother"'s (gop -0.8 for both), so that other word passes (pinned: at most one
  // other word at or above the pass line; docs/models.md).
  EXPECT_GE(above, 9);
  EXPECT_LE(other_passed, 1) << "another word stays below the pass line";
  EXPECT_EQ(log.Count("init=258"), 2u + 2u * pairs);
  EXPECT_EQ(online_->ScoredJobs().size(), 2u + 2u * pairs);
}

// The practice window's spoken question on the same road: espeak-ng's "apple" through the fake
// microphone, scored by the engine behind the online-file fake, shown with its card, stars and
// replay; a word said wrongly twice (silence) shows the answer.
TEST_F(WordRoadTest, ThePracticeWindowShowsWhatTheEngineScored) {
  DuiLib::CPaintManagerUI::SetResourcePath(VEK_SOURCE_DIR "/data/Skin");
  std::vector<int> ids;
  for (const fake::FakeWord& w : words_->Words())
    if (w.unit == 1) ids.push_back(w.id);
  CString msg;
  ASSERT_EQ(WordUtil::RequestWordList(requests_, 1, msg, stores_.list), 0);
  ASSERT_EQ(WordUtil::RequestWordStruct(requests_, ids, msg, stores_.structure), 0);
  std::vector<WordPracHistRow> rows(2);
  rows[0].QuesID = 1014;  // apple, its spoken question
  rows[0].WordID = 101;
  rows[0].QuesType = 17;
  rows[1].QuesID = 1024;  // banana
  rows[1].WordID = 102;
  rows[1].QuesType = 17;
  CWordPracHistTable::saveQuestions(rows, 1, 2, 1);
  MainWndMsgParam request;
  request.wordContext.resume = true;
  request.wordContext.studyAll = 1;
  auto* frame = new CWordPracFrame("", request, RouteScores(), stores_, openers_, services_.requests);
  const HWND window = frame->Create(nullptr, "单词", WS_POPUP | WS_VISIBLE, 0, 0, 1000, 680);
  auto find = [frame](const char* name) { return frame->PaintManager().FindControl(name); };
  auto shown = [&find](const char* name) { return find(name) != nullptr && find(name)->IsVisible(); };
  auto note = [frame, &find](const char* name, const char* type) {
    DuiLib::TNotifyUI msg;
    msg.sType = type;
    msg.pSender = find(name);
    if (msg.pSender != nullptr) frame->Notify(msg);
  };
  auto pumpUntil = [](const std::function<bool()>& done) { return wordtest::PumpUntil(done); };
  // One take as the student makes it: record, the fake microphone plays the wave, stop.
  auto take = [&](const std::string& wav) {
    const std::string path = dir_ + "/mic.wav";
    EXPECT_TRUE(win::WriteFileBytes(path, wav));
    winmm::FakeDevice mic;
    mic.wavPath = path;
    winmm::UseFakeDevice(mic);
    if (shown("LyScore")) find("LyScore")->SetVisible(false);
    note("BtnRecord", "click");
    const std::uint64_t content = wav.size() - 44;
    pumpUntil([&] { return winmm::GetFakeStats().bytesDelivered >= content; });
    usleep(50000);
    note("GifRecord", "setfocus");
    return pumpUntil([&] { return shown("LyScore"); });
  };
  ASSERT_EQ(frame->CurrentQuestion().id, 1014);
  ASSERT_TRUE(take(espeak_fixture::speak_wav("apple", 0.5, 0.5)));
  auto apple = frame->Handler().GetAnswer(1014);
  const auto task = frame->Handler().GetCurrentTask();
  EXPECT_TRUE(task->scored);
  // Measured: 100, the full mark (the network hears the word the aligner left out of the decoded
  // upload; it was 0 with the total five times the aligner's integrity; docs/models.md).
  EXPECT_EQ(apple->score, 100.0);
  EXPECT_EQ(std::string(find("LblSpeakScore")->GetText()),
            std::string(CWordPracFrame::FormatScore(apple->score, frame->PassScore())));
  EXPECT_NE(apple->xml_url.Find("/xml/"), -1) << "the result's address, from the engine's reply";
  EXPECT_TRUE(std::filesystem::exists(dir_ + "/userdata/xml/" +
                                      std::string(task->recordFile.Left(task->recordFile.GetLength() - 4)) + ".xml"));
  std::printf("practice window: apple scored %.2f\n", apple->score);
  const bool passed = apple->score > frame->PassScore();
  EXPECT_EQ(shown("BtnReplay_Small"), !passed) << "a failed word can be heard again";
  if (passed) {
    EXPECT_TRUE(pumpUntil([&] { return frame->CurrentQuestion().id == 1024; }));
  } else {
    EXPECT_EQ(find("BtnReplay_Small")->GetUserData(), std::string(task->wavPath));
  }

  // Said wrongly twice on the question shown now: the big replay and the answer.
  const int current = frame->CurrentQuestion().id;
  const std::string silence = espeak_fixture::wav16k(std::vector<std::int16_t>(24000, 0));
  while (frame->CurrentQuestion().id == current && !shown("BtnReplay_Big")) {
    ASSERT_TRUE(take(silence));
  }
  EXPECT_TRUE(shown("BtnReplay_Big"));
  EXPECT_TRUE(pumpUntil([&] { return shown("LyDetail"); }));
  EXPECT_TRUE(shown("NextWord"));
  ::DestroyWindow(window);
  wintest::Pump();
}

// A homework's words through the homework loader (the structure reply of the fake handed to the
// word module, the score detail merged): the practice window answers the one unanswered question
// and asks for the result (1298); the result window
// shows the pass; a card cell reviews its question and comes back; the detail window on the wrong
// words scores espeak-ng's reading of the first through the engine, reports it and shows the score
// window; two favourites there come back to the result window; practising again asks only the
// wrong questions.
TEST_F(WordRoadTest, AHomeworkRunsThroughItsResultAndTheDetailWindow) {
  DuiLib::CPaintManagerUI::SetResourcePath(VEK_SOURCE_DIR "/data/Skin");
  SetOwnControlFactory("TreeNavi", [](DuiLib::CPaintManagerUI* pm) -> DuiLib::CControlUI* {
    return new DuiLib::CTreeNaviUI(pm);
  });
  wordtest::WordFrames& frames = frames_;
  wordtest::MainWindowStandIn main(&mainWindow_);
  service_->Script("g/homework/score-sync", {fake::ServiceReply::Ok("{}")});
  CBaseOpr::execSql(
      "insert into homeworklist(HomeworkID, Name, FirstColumnID) values ('HW-R', 'Unit 1 单词', '127')");
  // The homework loader's road: the structure reply handed to the word module, then the score
  // detail's attempt merged into the set's passes, as the homework page's preparation does.
  HomeworkStructFeeds feeds;  // the run's structure feeds
  const wordtest::HomeworkFeedInstalled feed(stores_, feeds);
  service_->Script("m/homework/struct",
                   {fake::ServiceReply::Ok(words_->HomeworkStructBody({101, 102, 103}, {19, 17}))});
  service_->Script("g/homework/score-detail",
                   {fake::ServiceReply::Ok(R"({"details":[{"seq_id":"SEQ-R","update_time":"2026-12-19 18:00",)"
                                           R"("use_time":95,"complete_rate":0.83,"score_rate":0.6,"word":[)"
                                           R"({"question_id":1011,"word_id":101,"score_rate":1},)"
                                           R"({"question_id":1021,"word_id":102,"score_rate":0},)"
                                           R"({"question_id":1014,"word_id":101,"score_rate":0.3},)"
                                           R"({"question_id":1024,"word_id":102,"score_rate":0.9},)"
                                           R"({"question_id":1034,"word_id":103,"score_rate":1}]}]})")});
  ASSERT_EQ(HomeworkStruct::RequestStruct(services_.requests, "HW-R", false, feeds), 0);
  WordStructStore& store = stores_.structure;
  std::vector<int> order;
  for (const WordQuestion& q : store.CopyQuestions()) order.push_back(q.id);
  ASSERT_EQ(order, (std::vector<int>{1011, 1021, 1031, 1014, 1024, 1034})) << "the homework's order, a kind at a time";
  EXPECT_EQ(store.HomeworkId(), "HW-R");
  std::vector<std::shared_ptr<QuesScoreList>> attempts;
  ASSERT_EQ(CScoreUtils(services_.requests).HomeworkScoreDetail("HW-R", attempts), 0);
  store.LoadHomeworkScores(attempts);
  ASSERT_NE(store.SelectScoreList(false), nullptr);
  EXPECT_EQ(store.SelectScoreList(false)->answers.size(), 6u);

  auto note = [](DuiLib::CWindowWnd* frame, DuiLib::CPaintManagerUI& pm, DuiLib::CControlUI* sender, const char* type) {
    ASSERT_NE(sender, nullptr) << type;
    DuiLib::TNotifyUI m;
    m.sType = type;
    m.pSender = sender;
    dynamic_cast<DuiLib::INotifyUI*>(frame)->Notify(m);
    (void)pm;
    wintest::Pump();
  };
  auto pumpUntil = [](const std::function<bool()>& done) { return wordtest::PumpUntil(done); };

  // The practice: its one unanswered question, answered right, then the result (1298).
  auto* prac = new CWordPracFrame("HW-R", MainWndMsgParam(), RouteScores(), stores_, openers_, services_.requests);
  HWND pracWindow = prac->Create(nullptr, "单词", WS_POPUP | WS_VISIBLE, 0, 0, 1000, 680);
  wintest::Pump();
  ASSERT_EQ(prac->CurrentQuestion().id, 1031);
  for (int i = 1; i <= 4; ++i) {
    DuiLib::CControlUI* c = prac->PaintManager().FindControl(("WordChoice_" + std::to_string(i)).c_str());
    if (c != nullptr && c->IsVisible() && c->GetUserData() == "A") note(prac, prac->PaintManager(), c, "click");
  }
  ASSERT_TRUE(pumpUntil([&] { return !main.Posted(WM_OPEN_WORD_RESULT).empty(); }));
  const MainWndMsgParam toResult = main.Posted(WM_OPEN_WORD_RESULT)[0];
  EXPECT_EQ(toResult.wordContext.module, "WordPrac");
  ::DestroyWindow(pracWindow);
  wintest::Pump();

  // The result: the pass, its card and the two wrong words.
  auto* result = new CWordResultFrame(toResult.name, toResult, stores_, openers_, RouteScores());
  HWND resultWindow = result->Create(nullptr, "单词", WS_POPUP | WS_VISIBLE, 0, 0, 1000, 680);
  DuiLib::CPaintManagerUI& rpm = result->PaintManager();
  ASSERT_TRUE(pumpUntil([&] { return WordJobs::WaitIdle(10); }));
  wintest::Pump();
  EXPECT_EQ(std::string(rpm.FindControl("LbScore")->GetText()), "60 / 100 分");
  EXPECT_EQ(std::string(rpm.FindControl("LbUseTime")->GetText()), "总共耗时: 01:35");
  ASSERT_EQ(result->WrongWords().size(), 2u);
  EXPECT_EQ(result->WrongWords()[0].material_id, 5101);
  EXPECT_EQ(result->WrongWords()[1].material_id, 5102);
  EXPECT_TRUE(rpm.FindControl("BtnPrac")->IsVisible());

  // A card cell: its question in review, and back to the result.
  auto* tree = static_cast<DuiLib::CTreeNaviUI*>(rpm.FindControl("TreeNavi")->GetInterface("TreeNavi"));
  DuiLib::CControlUI* cell = nullptr;
  for (int i = 0; i < tree->GetCount() && cell == nullptr; ++i) {
    auto* tile = static_cast<DuiLib::CContainerUI*>(
        rpm.FindSubControlByName(tree->GetItemAt(i), "tlNavi2MutilOption")->GetInterface("Container"));
    for (int j = 0; j < tile->GetCount() && cell == nullptr; ++j)
      if (tile->GetItemAt(j)->GetUserData() == "1021") cell = tile->GetItemAt(j);
  }
  note(result, rpm, cell, "click");
  ASSERT_EQ(main.Posted(WM_OPEN_WORD_PRAC).size(), 1u);
  const MainWndMsgParam review = main.Posted(WM_OPEN_WORD_PRAC)[0];
  prac = new CWordPracFrame(review.name, review, RouteScores(), stores_, openers_, services_.requests);
  pracWindow = prac->Create(nullptr, "单词", WS_POPUP | WS_VISIBLE, 0, 0, 1000, 680);
  wintest::Pump();
  EXPECT_EQ(prac->CurrentQuestion().id, 1021);
  note(prac, prac->PaintManager(), prac->PaintManager().FindControl("CloseBtn"), "click");
  ASSERT_TRUE(pumpUntil([&] { return main.Posted(WM_OPEN_WORD_RESULT).size() == 2u; }));
  EXPECT_TRUE(main.Posted(WM_OPEN_WORD_RESULT)[1].wordContext.review);
  EXPECT_EQ(main.Posted(WM_OPEN_WORD_RESULT)[1].wordContext.returnFlag, toResult.wordContext.returnFlag)
      << "the result's return flag, handed through the review";
  if (::IsWindow(pracWindow)) ::DestroyWindow(pracWindow);
  wintest::Pump();

  // The detail window on the wrong words: apple said, scored, reported, the score window.
  DuiLib::CContainerUI* list = static_cast<DuiLib::CContainerUI*>(rpm.FindControl("LyWordList")->GetInterface("Container"));
  note(result, rpm, rpm.FindSubControlByName(list->GetItemAt(1), "BtnItemTrans"), "click");
  ASSERT_EQ(main.Posted(WM_OPEN_WORD_DETAIL).size(), 1u);
  auto* detail = new CWordDetailFrame(main.Posted(WM_OPEN_WORD_DETAIL)[0], RouteScores(), stores_, openers_);
  HWND detailWindow = detail->Create(nullptr, "单词", WS_POPUP | WS_VISIBLE, 0, 0, 1000, 680);
  DuiLib::CPaintManagerUI& dpm = detail->PaintManager();
  wintest::Pump();
  ASSERT_EQ(detail->CurrentMaterialId(), 5101);
  const std::string wav = espeak_fixture::speak_wav("apple", 0.5, 0.5);
  const std::string path = dir_ + "/mic.wav";
  ASSERT_TRUE(win::WriteFileBytes(path, wav));
  winmm::FakeDevice mic;
  mic.wavPath = path;
  winmm::UseFakeDevice(mic);
  note(detail, dpm, dpm.FindControl("BtnRecord"), "click");
  pumpUntil([&] { return winmm::GetFakeStats().bytesDelivered >= wav.size() - 44; });
  usleep(50000);
  note(detail, dpm, dpm.FindControl("GifRecord"), "setfocus");
  ASSERT_TRUE(pumpUntil([&] { return !frames.CallsOf("ShowScoreResult").empty(); }))
      << "calls: " << frames.Calls().size();
  const std::vector<fake::ServiceCall> reports = service_->Calls("g/word/score-report");
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].Param("word_id"), "101");
  const std::string point = reports[0].Param("point");
  EXPECT_TRUE(std::regex_match(point, std::regex(R"(\d{1,3}\.\d\d)"))) << point;
  ASSERT_FALSE(online_->ScoredJobs().empty());
  EXPECT_EQ(online_->ScoredJobs().back().job.word, "apple");
  EXPECT_EQ(online_->ScoredJobs().back().score.score, 5.0) << "measured: the network hears the word (docs/models.md)";
  EXPECT_EQ(point, "100.00");
  EXPECT_DOUBLE_EQ(detail->Handler().GetEntry(5101)->point, std::atof(point.c_str()));
  std::printf("detail window: apple scored %s\n", point.c_str());
  EXPECT_TRUE(dpm.FindControl("BtnRecord")->IsVisible());

  // Two favourites, then close: the result window's switches follow.
  note(detail, dpm, dpm.FindControl("BtnAddFav"), "click");
  ::SendMessage(detailWindow, WM_KEYUP, win::VK_RIGHT, 0);
  note(detail, dpm, dpm.FindControl("BtnAddFav"), "click");
  ASSERT_TRUE(pumpUntil([&] { return WordJobs::WaitIdle(10); }));
  wintest::Pump();
  note(detail, dpm, dpm.FindControl("CloseBtn"), "click");
  EXPECT_EQ(result->FavStates(), (std::map<int, int>{{5101, 1}, {5102, 1}}));
  EXPECT_TRUE(static_cast<DuiLib::COptionUI*>(rpm.FindControl("OpFavAll")->GetInterface("Option"))->IsSelected());
  ASSERT_EQ(main.Posted(WM_OPEN_WORD_RESULT).size(), 3u);
  ::DestroyWindow(detailWindow);
  wintest::Pump();

  // Practising again: only the wrong questions are to be answered.
  note(result, rpm, rpm.FindControl("BtnPrac"), "click");
  ASSERT_EQ(main.Posted(WM_OPEN_WORD_PRAC).size(), 2u);
  const MainWndMsgParam again = main.Posted(WM_OPEN_WORD_PRAC)[1];
  EXPECT_TRUE(again.wordContext.reviewSubset);
  prac = new CWordPracFrame(again.name, again, RouteScores(), stores_, openers_, services_.requests);
  pracWindow = prac->Create(nullptr, "单词", WS_POPUP | WS_VISIBLE, 0, 0, 1000, 680);
  wintest::Pump();
  EXPECT_EQ(prac->CurrentQuestion().id, 1021) << "the first wrong question in the homework's order";
  std::vector<int> toAnswer;
  for (const auto& [id, answer] : store.SelectScoreList(false)->answers)
    if (!answer->answered) toAnswer.push_back(id);
  EXPECT_EQ(toAnswer, (std::vector<int>{1014, 1021}));
  ::DestroyWindow(pracWindow);
  ::DestroyWindow(resultWindow);
  wintest::Pump();
  SetOwnControlFactory("TreeNavi", nullptr);
}

// What the scorer reads of an upload: the client's Ogg Speex encoding decoded back to a 16 kHz wav
// of about the same length, the wav the client sends when encoding fails as it is, nothing else.
TEST(WordRoadScorerInput, UploadsBecomeWaves) {
  testutil::ScratchDir dir("/tmp/vek-word-road-XXXXXX");
  const std::string wav = espeak_fixture::speak_wav("apple", 0.25, 0.25);
  const std::string path = dir.path() + "/a.wav";
  ASSERT_TRUE(win::WriteFileBytes(path, wav));
  ASSERT_EQ(FileScoreEngine::EncodeWavToSpeex(path.c_str(), (path + ".ogg").c_str()), 0);
  std::string ogg;
  ASSERT_TRUE(win::ReadFileBytes(path + ".ogg", &ogg));

  const std::string back = fake_engine::EngineScorer::ToWave(ogg);
  ASSERT_GT(back.size(), 44u);
  EXPECT_EQ(back.compare(0, 4, "RIFF"), 0);
  EXPECT_EQ(back.substr(24, 4), std::string("\x80\x3e\0\0", 4)) << "16 kHz";
  EXPECT_NEAR(static_cast<double>(back.size()), static_cast<double>(wav.size()), 1600.0) << "within 50 ms";

  const struct {
    const char* what;
    std::string upload;
    bool same;
  } cases[] = {
      {"a wav as it is", wav, true},
      {"empty", "", false},
      {"a header alone", wav.substr(0, 44), false},
      {"not audio", "ID3 not a wave at all, nor an ogg stream", false},
      {"an ogg stream cut in its first page", ogg.substr(0, 20), false},
  };
  for (const auto& c : cases) {
    const std::string out = fake_engine::EngineScorer::ToWave(c.upload);
    EXPECT_EQ(out.empty(), !c.same) << c.what;
    if (c.same) {
      EXPECT_EQ(out, c.upload) << c.what;
    }
  }
}

// What the read_word total gives one espeak-ng "apple" scored by the route's scorer: the wave as
// it is, after the client's Speex encoding and the scorer's decoding, and with a faint noise floor
// (about -60 dBFS) under the same wave, each as the word read and as another word ("water"), and a
// silent take. Before the speech network the total was five times whether the aligner kept the
// word against its silence and filler loop, so it followed the noise floor, not the word (0 on the
// wave and the decoded upload, 5 on another word's paper under a noise floor). The read-word total
// now stands on the network's evidence, fitted on real single words (docs/models.md): on each form
// of the recording the word read scores above another word's paper, and silence scores 0. The
// levels are espeak-ng's (printed, measured 3.86 / 5.00 / 5.00 / 4.27 against 3.81 / 3.55 / 4.23 / 1.60);
// real speech decides them.
TEST(WordRoadScorerInput, TheReadWordTotalFollowsTheWordNotTheNoiseFloor) {
  fake_engine::EngineScorer scorer;
  ASSERT_TRUE(scorer.Ready()) << scorer.Logs().substr(0, 4000);
  testutil::ScratchDir dir("/tmp/vek-word-road-XXXXXX");
  const std::string wav = espeak_fixture::speak_wav("apple", 0.5, 0.5);
  ASSERT_GT(wav.size(), 44u);
  const std::string path = dir.path() + "/a.wav";
  ASSERT_TRUE(win::WriteFileBytes(path, wav));
  ASSERT_EQ(FileScoreEngine::EncodeWavToSpeex(path.c_str(), (path + ".ogg").c_str()), 0);
  std::string ogg;
  ASSERT_TRUE(win::ReadFileBytes(path + ".ogg", &ogg));
  std::vector<std::int16_t> pcm((wav.size() - 44) / 2);
  std::memcpy(pcm.data(), wav.data() + 44, pcm.size() * 2);
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> noise(-30, 30);
  for (std::int16_t& v : pcm) v = static_cast<std::int16_t>(std::clamp(v + noise(rng), -32768, 32767));
  const std::string floored = espeak_fixture::wav16k(pcm);
  const std::string flooredPath = dir.path() + "/f.wav";
  ASSERT_TRUE(win::WriteFileBytes(flooredPath, floored));
  ASSERT_EQ(FileScoreEngine::EncodeWavToSpeex(flooredPath.c_str(), (flooredPath + ".ogg").c_str()), 0);
  std::string flooredOgg;
  ASSERT_TRUE(win::ReadFileBytes(flooredPath + ".ogg", &flooredOgg));

  const struct {
    const char* what;
    std::string audio;
  } forms[] = {
      {"the wave as it is", wav},
      {"the decoded Speex upload", ogg},
      {"a noise floor under the wave", floored},
      {"the decoded Speex upload of the floored wave", flooredOgg},
  };
  auto total = [&](const std::string& audio, const char* paper, const std::string& what) {
    fake::MarkJob job;
    job.word = paper;
    job.audio = audio;
    const fake::MarkScore score = scorer.Score(job);
    EXPECT_EQ(score.scoreCode, 0) << what;
    std::printf("read_word %s, %s: %.3f\n", paper, what.c_str(), score.score);
    return score.score;
  };
  for (const auto& f : forms) {
    const double right = total(f.audio, "apple", f.what);
    const double other = total(f.audio, "water", f.what);
    EXPECT_GT(right, other) << f.what;
  }
  EXPECT_EQ(total(espeak_fixture::wav16k(std::vector<std::int16_t>(24000, 0)), "apple", "silence"), 0.0);
}

}  // namespace
