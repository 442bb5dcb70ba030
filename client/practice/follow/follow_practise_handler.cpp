/*
 * Runs the sentence rows of the study page: builds them, records the student, has the recording
 * scored and shows the result. A reading passes from StartRecordAndScore through the count-down
 * timer to StopRecord and StopRecordAndScore, which hands its task to the scoring routes. items_
 * holds the rows by sentence id and tasks_ the latest task of a sentence; most methods ignore an
 * id they cannot find. Init and BuildItems therefore have to come before any recording. Work
 * queued on the window checks alive_ first, and session_ with busy_ cancels a recorder start that
 * is still queued.
 */
#include "client/practice/follow/follow_practise_handler.h"

#include <cstdlib>
#include <ctime>
#include <utility>

#include "client/core/app_paths.h"
#include "client/core/homework_time.h"
#include "client/core/item_text.h"
#include "client/core/log.h"
#include "client/core/message_window.h"
#include "client/core/product_texts.h"
#include "client/core/score_bands.h"
#include "client/db/homework_list.h"
#include "client/db/paper_tables.h"
#include "client/db/tbl_opr.h"
#include "client/scoring/engine_util.h"
#include "client/scoring/file_score_engine.h"
#include "client/server/homework_info.h"
#include "client/ui/dialog_builder_callback.h"
#include "client/ui/sound_wave_ui.h"
#include "livegrade/livegrade.h"
#include "platform/win/file.h"

using namespace DuiLib;

namespace follow_practise {
namespace {

// Used both as the timer's period and as the divisor in CountDownSteps. The two must stay the same
// value, or the recording would run longer or shorter than CountDownMs says.
constexpr int kStepMs = 20;
// Background colours of the roles' heads, by role index.
constexpr const char* kHeadColours[] = {"#FF3A8EE6", "#FF00B860", "#FFFF8A00", "#FF9B59D0", "#FFF2517E", "#FFE6B800"};


// Cuts by the length the UTF-8 lead byte announces, so a head shows a whole character: "李雷" starts
// with 0xE6 and yields the three bytes of "李". A text cut short inside a character gives what is
// there.
CString FirstCharacter(const CString& text) {
  const std::string s = text.str();
  if (s.empty()) return CString();
  std::size_t n = 1;
  const auto lead = static_cast<unsigned char>(s[0]);
  if (lead >= 0xF0) n = 4;
  else if (lead >= 0xE0) n = 3;
  else if (lead >= 0xC0) n = 2;
  return CString(s.substr(0, std::min(n, s.size())).c_str());
}

CString Wrapped(const CString& inner) { return CString("{f 1}") + inner + "{/f}"; }

// Must be applied to the plain text before Wrapped or any colour mark is added; the other way
// round it would escape the markup itself.
CString Escaped(const CString& text) { return CString(CTextUI::EscapeMarkup(text.str()).c_str()); }

// False for an empty path and for a folder. ShowSentenceScore uses it to choose between the local
// recording and its address.
bool PathExists(const CString& path) {
  return !path.IsEmpty() && win::IsRegularFile(win::ResolvePath(path.GetString()));
}

}  // namespace
}  // namespace follow_practise

using namespace follow_practise;

CFollowPractiseHandler::CFollowPractiseHandler(const JobServices& services, CHomeworkTime& homeworkTime,
                                               const WindowOpeners& openers,
                                               std::shared_ptr<FollowScoringRoutes> routes)
    : services_(services), homeworkTime_(homeworkTime), openers_(openers), routes_(std::move(routes)) {
  if (routes_) routes_->UseScores(services_.scores);
  appFolder_ = AppPaths::GetAppDirectory();
  userFolder_.Format("%s%s", appFolder_.GetString(), "\\userdata");
}

// Clears the flag first, so that calls still queued on the window return without touching the
// handler. Then it ends a running recording and suspends a score stream that is still busy.
CFollowPractiseHandler::~CFollowPractiseHandler() {
  *alive_ = false;
  if (recording_ && stopRecorder) stopRecorder();
  if (lgr::IsStreamScoreBusy()) lgr::SuspendStreamScore();
}

// Handles the two buttons for listening and playback; other senders and events pass by. The
// sentence id comes from the button's user data.
void CFollowPractiseHandler::Notify(TNotifyUI& msg) {
  if (msg.sType != "click" || msg.pSender == nullptr) return;
  const CString name = msg.pSender->GetName().GetData();
  const bool listen = name == "BtnListen";
  if (!listen && name != "BtnPlayback") return;
  bool playing = false;
  if (auto* box = dynamic_cast<CContainerUI*>(msg.pSender)) {
    // A button built of three parts shows the first one while idle, so a hidden first part means
    // it is playing now. For a control of another shape playing stays false.
    if (box->GetCount() == 3 && box->GetItemAt(0) != nullptr) playing = !box->GetItemAt(0)->IsVisible();
  }
  const int id = std::atoi(msg.pSender->GetUserData().GetData());
  const PlayCallback& fn = listen ? listen_ : playback_;
  if (fn) fn(id, playing);
}

void CFollowPractiseHandler::Init(CPaintManagerUI* pm, const MainWndMsgParam& request) {
  pm_ = pm;
  request_ = request;
}

void CFollowPractiseHandler::SetRoles(const std::vector<WordRowPtr>& sentences) { roles_ = sentences; }

// Fills the container once: when it already has rows, the call changes nothing. A null sentence,
// or a row whose layout cannot be built, is skipped and the others still appear.
void CFollowPractiseHandler::BuildItems(CContainerUI* container, const std::vector<WordRowPtr>& sentences,
                                        int followType) {
  if (container == nullptr || container->GetCount() > 0) return;
  container_ = container;
  items_.clear();
  bool translations = false;
  if (pm_ != nullptr) {
    if (auto* option = dynamic_cast<COptionUI*>(pm_->FindControl("OpTranslate"))) translations = option->IsSelected();
  }
  std::vector<CString> roleOrder;
  for (const WordRowPtr& s : sentences) {
    if (!s) continue;
    CDialogBuilderCallbackEx cb;
    CDialogBuilder builder;
    CControlUI* row = builder.Create("Layout\\Follow\\FollowPractiseItem.xml", nullptr, &cb, pm_, nullptr);
    if (row == nullptr) continue;
    // Searches inside this row alone, since the rows share one layout and so the same control
    // names.
    auto find = [row](const char* n) -> CControlUI* {
      struct Finder {
        static CControlUI* ByName(CControlUI* c, LPVOID data) {
          return c->GetName() == static_cast<const char*>(data) ? c : nullptr;
        }
      };
      if (row->GetName() == n) return row;
      return row->FindControl(Finder::ByName, const_cast<char*>(n), UIFIND_ALL);
    };
    CString id;
    id.Format("%d", s->ItemID);
    for (const char* n : {"BtnPlay_Practise", "BtnRecord_Practise", "BtnStop_Practise", "BtnReplay_Practise",
                          "GifPlaying_Practise", "GifReplaying_Practise", "BtnPlaying_Practise", "BtnReplaying_Practise",
                          "BtnItem"}) {
      // With equal names in the rows, the id in the user data is what tells which sentence a
      // button belongs to.
      if (CControlUI* c = find(n)) c->SetUserData(id.GetString());
    }
    CControlUI* head = find("IconHead");
    CControlUI* name = find("LblName");
    // Heads and names are shown for follow type 2 and hidden for the others.
    if (followType != 2) {
      if (head != nullptr) head->SetVisible(false);
      if (name != nullptr) name->SetVisible(false);
    } else if (!s->Role.IsEmpty()) {
      // A role's index is its place of first appearance, so speakers Tom, Ann, Tom get 0, 1, 0 and
      // Tom keeps one colour. With six colours, a seventh role starts again at the first.
      std::size_t index = 0;
      while (index < roleOrder.size() && roleOrder[index] != s->Role) ++index;
      if (index == roleOrder.size()) roleOrder.push_back(s->Role);
      if (head != nullptr) {
        head->SetText(FirstCharacter(s->Role).GetString());
        head->SetAttribute("bkcolor", kHeadColours[index % std::size(kHeadColours)]);
        head->SetAttribute("borderround", "20,20");
      }
      if (name != nullptr) name->SetText(s->Role.GetString());
    }
    auto item = std::make_shared<FollowPractiseItem>();
    item->ItemID = s->ItemID;
    item->Publishid = s->Publishid;
    item->Content = s->Content;
    item->Translate = s->Translate;
    item->Role = s->Role;
    item->BeginTime = static_cast<float>(s->BeginTime);
    item->EndTime = static_cast<float>(s->EndTime);
    item->PaperID = s->PaperID;
    item->SecID = s->SecID;
    item->ScoreMax = s->Score_max;
    // The item keeps plain pointers into the row's controls. They hold as long as the row stays in
    // the container.
    item->item = find("item");
    item->tabPlay = dynamic_cast<CTabLayoutUI*>(find("TabPlay_Practise"));
    item->tabRecord = dynamic_cast<CTabLayoutUI*>(find("TabRecord_Practise"));
    item->tabReplay = dynamic_cast<CTabLayoutUI*>(find("TabReplay_Practise"));
    item->btnReplay = find("BtnReplay_Practise");
    item->wordList = find("LblWordList");
    item->translate = find("LblTranslate");
    item->ring = find("CirRecording");
    // A trimmed copy is shown while the item keeps the text as it came. ShowSentenceScore trims in
    // the same way, so the text does not shift when the score appears.
    CString content = s->Content;
    content.Trim();
    if (item->wordList != nullptr) item->wordList->SetText(Wrapped(Escaped(content)).GetString());
    if (item->translate != nullptr) {
      item->translate->SetText(Wrapped(Escaped(s->Translate)).GetString());
      item->translate->SetVisible(translations);
    }
    container->Add(row);
    // Sentence ids have to be unique: a second sentence with the same id would take over the entry
    // and leave the first row without one.
    items_[s->ItemID] = item;
  }
  const tag_HomeworkItem homework = HomeworkList::GetHomework(homeworkId_);
  // Scores are restored before the next two calls because both the button and the first selection
  // depend on which rows have a score.
  if (homework.PerSentence) RestoreScores();
  UpdateActionButton();
  SelectFirstUnscored();
}

void CFollowPractiseHandler::RestoreScores() {
  if (request_.option3) {
    // A new round: the earlier round's scores are neither shown nor kept.
    CTblOpr::clearPaperScoresByPubNo(paperId_, homeworkId_, services_.tables.HomeworkTables());
    // A real homework also gets its points for this paper set back to 0, with its total point
    // kept. The return below then leaves the rows unscored.
    if (IsNonZeroText(homeworkId_)) {
      const tag_HomeworkItem homework = HomeworkList::GetHomework(homeworkId_);
      CTblOpr::updatePaperPoints(paperId_, homeworkId_, 0, homework.TotalPoint, 0, 0, false);
    }
    return;
  }
  std::vector<HistoryScoreRow> rows;
  CTblOpr::getPaperHistoryRows(paperId_, homeworkId_, rows);
  // Each row is a copy because its Score is changed before use. History of a sentence that is not
  // on this page is skipped.
  for (HistoryScoreRow row : rows) {
    if (!Find(row.ItemID)) continue;
    // The engine scores out of 5 and the page shows percent, so 4.2 becomes 84.
    row.Score = row.EngineScore * 20;
    SetSentenceScore(row);
    ShowSentenceScore(row.ItemID, row);
  }
}

// Gives null for an unknown id; callers rely on that to ignore sentences without a row.
FollowPractiseItemPtr CFollowPractiseHandler::Find(int id) const {
  const auto it = items_.find(id);
  return it == items_.end() ? nullptr : it->second;
}

// Highlights one row and resets the others. An unknown id leaves the earlier selection in place,
// and the id is returned in both cases.
int CFollowPractiseHandler::SelectSentence(int id) {
  if (!Find(id)) return id;
  bool afterSelected = false;
  for (const auto& [itemId, item] : items_) {
    if (item->item == nullptr) continue;
    if (itemId == id) {
      item->item->SetAttribute("bkcolor", "#FFF8FFF9");
      item->item->SetAttribute("bordercolor", "#FFC7F8DF");
      item->item->SetAttribute("bordersize", "0,1,0,1");
      afterSelected = true;
      continue;
    }
    item->item->SetAttribute("bkcolor", "#FFFFFFFF");
    item->item->SetAttribute("bordercolor", "#FFF0F0F0");
    // The row after the selected one gets no top line, since the selected row already draws its
    // own bottom line. Selecting 2 of 1, 2, 3 gives row 1 a top line, row 2 both and row 3 none.
    // This relies on items_ running in the order shown.
    item->item->SetAttribute("bordersize", afterSelected ? "0,0,0,0" : "0,1,0,0");
    afterSelected = false;
  }
  selected_ = id;
  return id;
}

// Moves the list 20 pixels at a time and calls itself again after 50 ms until the row lies inside
// the container. A row whose bottom is 70 pixels too low takes four steps, and the fifth call
// finds it in view and ends.
void CFollowPractiseHandler::ScrollToSentence(int id) {
  FollowPractiseItemPtr item = Find(id);
  if (!item || item->item == nullptr || container_ == nullptr) return;
  const RECT row = item->item->GetPos();
  const RECT box = container_->GetPos();
  SIZE pos = container_->GetScrollPos();
  if (row.bottom > box.bottom) {
    pos.cy += 20;
  } else if (row.top < box.top) {
    pos.cy -= 20;
  } else {
    return;
  }
  // Compared with the position after the move. Without it, a row that cannot be brought into view
  // would keep the calls going for good.
  const SIZE before = container_->GetScrollPos();
  container_->SetScrollPos(pos);
  if (container_->GetScrollPos().cy == before.cy) return;  // at the end of the list
  container_->Invalidate();
  std::weak_ptr<bool> alive = alive_;
  CMessageWindow::PostDelayed(window_, 50, [this, alive, id] {
    if (auto a = alive.lock(); a && *a) ScrollToSentence(id);
  });
}

// The scroll is put off by 100 ms because rows just added by BuildItems get their positions with
// the next layout pass, and ScrollToSentence reads those positions.
void CFollowPractiseHandler::SelectFirstUnscored() {
  FollowPractiseItemPtr item = FindFirstUnscored();
  if (!item) return;
  SelectSentence(item->ItemID);
  std::weak_ptr<bool> alive = alive_;
  const int id = item->ItemID;
  CMessageWindow::PostDelayed(window_, 100, [this, alive, id] {
    if (auto a = alive.lock(); a && *a) ScrollToSentence(id);
  });
}

// Tests whether a score record exists, not its value, so a sentence scored 0 counts as scored.
// Null means that no row is left, or that there are none.
FollowPractiseItemPtr CFollowPractiseHandler::FindFirstUnscored() const {
  for (const auto& [id, item] : items_) {
    if (!item->score) return item;
  }
  return nullptr;
}

// The data given here comes back to the study page's OnNextOrSubmit, so the words must match the
// ones it compares with.
void CFollowPractiseHandler::SetButton(const char* text, const char* data, bool enabled) {
  CControlUI* button = pm_ != nullptr ? pm_->FindControl("BtnActionForEachOnly") : nullptr;
  if (button == nullptr) return;
  button->SetEnabled(enabled);
  button->SetText(text);
  button->SetUserData(data);
}

// With 10 rows, none scored shows a disabled "next", 1 to 9 an enabled one and 10 "submit". The
// test for 0 comes first, so a page without rows, where 0 also equals the size, does not offer to
// submit.
void CFollowPractiseHandler::UpdateActionButton() {
  std::size_t scored = 0;
  for (const auto& [id, item] : items_) scored += item->score ? 1 : 0;
  if (scored == 0) {
    SetButton("下一句", "next", false);
  } else if (scored == items_.size()) {
    SetButton("提交", "submit", true);
  } else {
    SetButton("下一句", "next", true);
  }
}

void CFollowPractiseHandler::ShowTranslations(bool shown) {
  for (const auto& [id, item] : items_) {
    if (item->translate != nullptr) item->translate->SetVisible(shown);
    if (item->item != nullptr) item->item->Invalidate();
  }
}

// Drops a recording of the selected sentence without scoring it and sets both of its players'
// buttons back to idle.
void CFollowPractiseHandler::StopSelected() {
  if (!Find(selected_)) return;
  StopRecord(selected_, false);
  SetPlayState(selected_, 'A', false);
  SetPlayState(selected_, 'B', false);
}

float CFollowPractiseHandler::CountDownMs(float beginSeconds, float endSeconds) {
  return (endSeconds - beginSeconds) * 1000.0f * 1.4f + 1000.0f;
}

// Those 5200 ms make 260 steps. The result is at least 1, even for an end time well before the
// begin time, because OnCountDownTick divides by it.
int CFollowPractiseHandler::CountDownSteps(float beginSeconds, float endSeconds) {
  const float ms = CountDownMs(beginSeconds, endSeconds);
  return ms <= 0 ? 1 : std::max(1, static_cast<int>(ms / kStepMs));
}

// Prepares the scoring task, opens the stream when streaming is on, and queues the recorder's
// start. StopRecord, called by the count-down or from outside, ends what is begun here.
void CFollowPractiseHandler::StartRecordAndScore(int id) {
  FollowPractiseItemPtr item = Find(id);
  if (!item) return;
  if (!IsConfinedFileName(item->Publishid)) {
    // The recording's file name starts with the sentence's publish id: it must stay one name.
    openers_.ShowWarning(window_, 0, "数据异常, 请重新练习", 3000, -1, 100);
    return;
  }
  busy_ = true;
  if (item->tabRecord != nullptr) item->tabRecord->SelectItem(1);
  if (auto* ring = dynamic_cast<CCircularUI*>(item->ring)) ring->SetPercent(0);

  auto task = std::make_shared<TaskResource>();
  task->index = 1;  // the pass
  task->recordFile = FollowSentenceScoring::RecordFileName(item->Publishid, std::time(nullptr));
  task->wavPath.Format("%s\\record\\%s", userFolder_.GetString(), task->recordFile.GetString());
  task->itemId = id;
  ItemRow row;
  CItemTable::getItemRowByID(id, row);
  // The item table's values win when it has this sentence. Otherwise the section, paper and full
  // score come from the row built by BuildItems.
  const bool itemRow = row.ItemID == id;
  task->sectionId = itemRow ? row.SecID : item->SecID;
  task->paperId = itemRow ? row.PaperID : item->PaperID;
  task->fullScore = itemRow ? row.Score_max : item->ScoreMax;
  task->pprPath =
      AppPaths::GetPprPath(ProgramConfigRecord::DataFolder(services_.requests.config), paperId_, id, services_.tables);
  task->category = CTblOpr::getItemCategory(id);
  task->id = EngineUtil::MakeTaskId("SCORE", -1);
  task->setId = paperId_;
  // The stream is opened before the recorder's start is posted, so it is there when recording
  // begins.
  if (services_.scores.StreamScoreOn()) {
    // The study engine whatever the category, its stream keyed by the homework.
    task->engineType = "RidiruVI";
    FollowSentenceInfo info;
    info.ItemID = id;
    info.Publishid = item->Publishid;
    routes_->StartStream(window_, paperId_, homeworkId_, homeworkId_, info, *task);
    task->context = homeworkId_;
  }
  // Replaces the task of an earlier reading of the same sentence; StopRecordAndScore picks up its
  // task from here.
  tasks_[id] = task;
  recordingId_ = id;
  // StopRecord raises session_ as well. A start queued with session 7 that finds 8 when it runs
  // therefore returns without opening the recorder.
  const std::uint64_t session = ++session_;
  const int steps = CountDownSteps(item->BeginTime, item->EndTime);
  std::weak_ptr<bool> alive = alive_;
  const CString path = task->wavPath;
  CMessageWindow::Post(window_, [this, alive, session, steps, path] {
    if (auto a = alive.lock(); !a || !*a) return;
    if (session != session_ || !busy_) return;  // stopped before the recorder started
    recording_ = startRecorder ? startRecorder(path) : false;
    countStep_ = 0;
    countSteps_ = steps;
    ::SetTimer(window_, kCountDownTimer, kStepMs, nullptr);
  });
}

void CFollowPractiseHandler::OnCountDownTick() {
  // The window is gone or the recording was stopped: the count-down ends quietly.
  if (!::IsWindow(window_) || !recording_ || !busy_) {
    ::KillTimer(window_, kCountDownTimer);
    return;
  }
  ++countStep_;
  FollowPractiseItemPtr item = Find(recordingId_);
  if (auto* ring = item ? dynamic_cast<CCircularUI*>(item->ring) : nullptr) {
    // The ring fills by steps done, so 65 of 260 shows 25 percent.
    ring->SetPercent(static_cast<float>(countStep_) / static_cast<float>(countSteps_) * 100.0f);
  }
  // When the time is up the recording is stopped and scored without a click. The timer is ended
  // first so that no further tick comes for this sentence.
  if (countStep_ >= countSteps_) {
    ::KillTimer(window_, kCountDownTimer);
    StopRecord(recordingId_, true);
  }
}

// Ends the recording and, when score is true, sends it for scoring. An id of 0 stands for the
// sentence being recorded. The state changes at once, while the recorder itself is stopped in a
// posted step.
void CFollowPractiseHandler::StopRecord(int id, bool score) {
  if (id == 0) id = recordingId_;
  FollowPractiseItemPtr item = Find(id);
  if (!item) return;
  // Has to be read before busy_ is cleared on the next line; the posted step could no longer work
  // it out.
  const bool wasRecording = busy_ && id == recordingId_;
  busy_ = false;
  ++session_;  // a recorder start still queued does not happen
  ::KillTimer(window_, kCountDownTimer);
  if (item->tabRecord != nullptr) item->tabRecord->SelectItem(0);
  std::weak_ptr<bool> alive = alive_;
  CMessageWindow::Post(window_, [this, alive, id, score, wasRecording] {
    if (auto a = alive.lock(); !a || !*a) return;
    // The recorder is stopped before the scoring below starts, so the recording has ended when its
    // task is handed over.
    if (wasRecording && recording_) {
      recording_ = false;
      if (stopRecorder) stopRecorder();
    }
    if (!score) return;
    StopRecordAndScore("RidiruVI", id);
    // Comes last, when the task is already on its way and the wait timer is set.
    if (showLoading) showLoading();
  });
}

// Hands the sentence's task to the scoring routes and returns 1, or -1 when no recording was
// prepared for this id.
int CFollowPractiseHandler::StopRecordAndScore(const CString& engineKind, int id) {
  const auto found = tasks_.find(id);
  if (found == tasks_.end() || !found->second) return -1;
  const TaskResourcePtr task = found->second;
  CString kind = engineKind;
  // Engine routes 1 and 2 fix the engine whatever the caller asked for; with any other route the
  // caller's kind stays.
  if (services_.scores.EngineRoute() == 1) kind = "RidiruVI";
  if (services_.scores.EngineRoute() == 2) kind = "EnginePEXA";
  // The awaited task and the time limit are set before the task is handed over, so that an answer
  // or a failure finds them in place.
  waitingTaskId_ = task->id;
  ::SetTimer(window_, FollowSentenceScoring::kScoreTimer, static_cast<UINT>(services_.scores.WaitTimes().follow), nullptr);
  // With streaming the stream opened in StartRecordAndScore is finished; otherwise a separate
  // scoring request is sent for the task.
  if (services_.scores.StreamScoreOn()) {
    routes_->FinishStream(window_, paperId_, *task, kind);
  } else {
    routes_->SendDomark(window_, ProductTexts::PageTitle("-课文跟读-学习页"), *task, kind);
  }
  return 1;
}

// Takes a percent score: 59 is red, 60 orange and 80 green. The limits lie slightly below 0.6 and
// 0.8 so that rounding in the division cannot push a score of exactly 60 or 80 into the lower
// colour.
const char* CFollowPractiseHandler::ScoreIcon(double score) {
  const double s = score / 100;
  if (s < 0.59999) return "Follow\\Icon_Red_Score.png";
  if (s < 0.79999) return "Follow\\Icon_Orange_Score.png";
  return "Follow\\Icon_Green_Score.png";
}

// Changes the row's display and its replay path, but does not store the score. SetSentenceScore
// does that, which is why RestoreScores calls both.
void CFollowPractiseHandler::ShowSentenceScore(int id, const HistoryScoreRow& row) {
  FollowPractiseItemPtr item = Find(id);
  if (!item) return;
  if (item->btnReplay != nullptr) {
    CString text;
    text.Format("%.0lf", row.Score);
    item->btnReplay->SetText(text.GetString());
    item->btnReplay->SetEnabled(true);
    item->btnReplay->SetAttribute("textcolor", ScoreBands::GetScoreColor(row.Score, 1).GetString());
    item->btnReplay->SetAttribute("bkimage", ScoreIcon(row.Score));
  }
  CString content = item->Content;
  content.Trim();
  CString marked;
  const std::vector<MarkedWord> words = MarkWords(content, row.WordList);
  // Without word results there is nothing to mark word by word, so the whole sentence is shown in
  // one colour.
  if (row.WordList.IsEmpty()) {
    marked = CString("{c #FA4F4F}") + Escaped(content) + "{/c}";
  } else {
    marked = MarkedText(content, words);
  }
  if (item->wordList != nullptr) item->wordList->SetText(Wrapped(marked).GetString());
  // The local recording is preferred while its file exists; otherwise the address stored with the
  // score is used.
  item->replayPath = PathExists(row.Reserved2) ? row.Reserved2 : row.RecordFileUrl;
}

// Keeps a copy of the row in the item. The first one makes the sentence count as scored for
// FindFirstUnscored and UpdateActionButton; the button itself is not refreshed here.
void CFollowPractiseHandler::SetSentenceScore(const HistoryScoreRow& row) {
  FollowPractiseItemPtr item = Find(row.ItemID);
  if (!item) return;
  if (!item->score) item->score = std::make_shared<HistoryScoreRow>();
  *item->score = row;
}

// Returns the engine's own score, not the percent shown in the row. 0 can mean an unknown
// sentence, one without a score, or a real 0.
double CFollowPractiseHandler::GetSentenceScore(int id) const {
  FollowPractiseItemPtr item = Find(id);
  return item && item->score ? item->score->EngineScore : 0;
}

// Finds tasks still held in tasks_. A result for an earlier reading that has since been replaced
// gives null.
TaskResourcePtr CFollowPractiseHandler::FindTaskById(const CString& taskId) const {
  for (const auto& [id, task] : tasks_) {
    if (task && task->id == taskId) return task;
  }
  return nullptr;
}

// A tag is the player's letter followed by the sentence id: "A125" sets the model player of
// sentence 125. A tag without anything after the letter is ignored.
void CFollowPractiseHandler::SetPlayStateByTag(const CString& tag, bool playing) {
  if (tag.GetLength() < 2) return;
  SetPlayState(std::atoi(tag.Mid(1).GetString()), tag.GetString()[0], playing);
}

// 'A' is the model sentence's player and 'B' the replay of the recording; other letters change
// nothing. Tab 1 shows playing, tab 0 idle.
void CFollowPractiseHandler::SetPlayState(int id, char letter, bool playing) {
  FollowPractiseItemPtr item = Find(id);
  if (!item) return;
  CTabLayoutUI* tab = letter == 'A' ? item->tabPlay : (letter == 'B' ? item->tabReplay : nullptr);
  if (tab != nullptr) tab->SelectItem(playing ? 1 : 0);
}

CString CFollowPractiseHandler::GetRecordPath(int id) const {
  FollowPractiseItemPtr item = Find(id);
  return item ? item->replayPath : CString();
}

// Accepts a web address or a recording in the program's own record folder. The scheme is judged on
// a lower-case copy, while the folder comparison uses the path as written and is case-sensitive.
bool CFollowPractiseHandler::IsReplayablePath(const CString& path) {
  if (path.GetLength() <= 3) return false;
  CString lower = path;
  lower.MakeLower();
  if (lower.Left(7) == "http://" || lower.Left(8) == "https://") return true;
  // Looks for "://" so that a drive path written "D:/App" is not taken for a scheme and goes on to
  // the folder check.
  if (lower.Find("://") >= 0) return false;  // ftp, file and every other scheme
  // A local recording: a file inside the program's userdata\record folder, no way out of it.
  std::string p = path.str();
  for (char& c : p) {
    if (c == '/') c = '\\';
  }
  std::string folder = AppPaths::GetAppDirectory().str() + "\\userdata\\record\\";
  for (char& c : folder) {
    if (c == '/') c = '\\';
  }
  // Slashes were unified on both sides before this. The size test also refuses the bare folder,
  // which leaves no file name; for the rest, the part after the folder must be a single name.
  if (p.size() <= folder.size() || p.compare(0, folder.size(), folder) != 0) return false;
  const std::string name = p.substr(folder.size());
  return IsConfinedFileName(CString(name.c_str()));
}

// Sends the homework's result, and runs the callback only when that worked. It returns after the
// outcome is known, which OnNextOrSubmit needs for its m_submitting flag.
void CFollowPractiseHandler::Submit(const std::function<void()>& callback, const CString& text) {
  CHomeworkTime* timer = &homeworkTime_;
  // Measured before the loading window opens, so waiting for the service does not count as
  // practice time.
  const int cost = timer->GetCostNow(homeworkId_);
  // A redo of sentences in a real homework saves its time and counts as done at once, without a
  // request.
  if (request_.option4 && IsNonZeroText(homeworkId_)) {
    HomeworkList::SaveUseTime(homeworkId_, cost, true);
    if (callback) callback();
    return;
  }
  const CString homeworkId = homeworkId_;
  // The job holds copies instead of this. The use time is saved whatever the service answered, and
  // the result reaches the code below through CloseLoading.
  RunScoringJob("FollowSubmit", [homeworkId, cost, text, openers = openers_, requests = services_.requests] {
    const int result = HomeworkList::SubmitHomework(requests, homeworkId, cost, text);
    HomeworkList::SaveUseTime(homeworkId, cost, false);
    openers.CloseLoading(result);
  });
  // Anything but 0 is a failure: the callback is left out, and the rows keep their scores so the
  // student can submit again.
  if (openers_.ShowLoading(window_, 0, 0) != 0) {
    openers_.ShowWarning(window_, 0, "提交失败, 请重试", 3000, -1, 100);
    return;
  }
  if (callback) callback();
}
