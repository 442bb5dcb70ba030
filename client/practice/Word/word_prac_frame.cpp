/*
 * Runs the practice window from loading the questions to leaving it. InitPractice prepares the
 * handler and picks the starting point, after which ShowQuestion and NextQuestion walk the
 * handler's list by m_index, with m_question and m_word holding the current entry. Homework is one
 * list that ends in an upload and the result page, while a practice goes stage by stage to a
 * completion page. Showing a question raises m_sequence, which cancels delayed tasks that belong
 * to the one before. Uploads and saves run as jobs while the loading window holds the user, and a
 * failure offers another try.
 */
#include "client/practice/Word/word_prac_frame.h"

#include <cstdlib>
#include <utility>

#include "client/core/frame_state.h"
#include "client/core/item_text.h"
#include "client/core/log.h"
#include "client/core/main_requests.h"
#include "client/core/media_player.h"
#include "client/core/message_window.h"
#include "client/core/time_util.h"
#include "client/core/vek_global.h"
#include "client/core/window_messages.h"
#include "client/db/user_tables.h"
#include "client/practice/Word/word_window_util.h"
#include "client/ui/cef_browser_ui.h"
#include "client/ui/frame_makers.h"
#include "platform/win/clock.h"

using namespace DuiLib;

namespace {

// Lies just under 80 because a point equal to the pass score counts as failed in FormatScore; a
// point of 80 is above it.
constexpr double kDefaultPassScore = 79.9999;
constexpr char kProgressDoneColour[] = "#FF00CF6B";

// Several types share a layout, and ModePage then picks the page inside it. The two functions have
// to agree: type 16 is page 1 and type 18 page 2 of the writing layout, while 20 and 6 are pages 1
// and 2 of the choice layout.
const char* ModeLayout(int questionType) {
  switch (questionType) {
    case 17: return "Layout\\Word\\WordPrac_speak.xml";
    case 16:
    case 18: return "Layout\\Word\\WordPrac_write.xml";
    default: return "Layout\\Word\\WordPrac_choose.xml";
  }
}

int ModePage(int questionType) {
  switch (questionType) {
    case 20:
    case 16: return 1;
    case 6:
    case 18: return 2;
    default: return 0;
  }
}

}  // namespace

// The configured value counts in a test version only, and a missing entry falls back to the
// default. It is read as a whole number: "75.5" gives 75, and text that does not start with a
// number gives 0.
double WordPassScore(bool testVersion) {
  if (!testVersion) return kDefaultPassScore;
  CString value;
  if (CConfigTable::GetValue("WordPrac", "SpeakPassScore", value) == 0) return kDefaultPassScore;
  return std::atoi(value.GetString());
}

// Whether this is homework is fixed here by the task id and does not change while the window
// lives; nearly every later branch depends on it.
CWordPracFrame::CWordPracFrame(const CString& taskId, const MainWndMsgParam& request,
                               const JobServices::Scores& scores, WordStores& stores, const WindowOpeners& openers,
                               const JobServices::Requests& requests)
    : m_stores(stores),
      m_openers(openers),
      m_handler(stores, openers),
      m_scores(scores),
      m_requests(requests),
      m_taskId(taskId),
      m_request(request),
      m_homework(IsNonZeroText(taskId)),
      m_passScore(WordPassScore(scores.TestVersion())) {}

CWordPracFrame::~CWordPracFrame() {
  for (UINT_PTR timer : {kRecordTimer, kResultTimer, kScorePopupTimer, kUseTimeTimer}) ::KillTimer(m_hWnd, timer);
}

void CWordPracFrame::RegisterMaker(FrameMakers& makers, const JobServices::Scores& scores, WordStores& stores,
                                   const WindowOpeners& openers, const JobServices::Requests& requests) {
  // The services are captured by reference and must outlive the registered maker. The arguments
  // are taken by position, 0 for the task id and 2 for the request, so whoever opens the window
  // must fill those places with these types.
  makers.Register("CWordPracFrame", [&scores, &stores, &openers, &requests](const FrameArgs& args) {
    auto* frame =
        new CWordPracFrame(args.Get<CString>(0), args.Get<MainWndMsgParam>(2), scores, stores, openers, requests);
    return MadeFrame{frame, &frame->PaintManager()};
  });
}

// Keeps a failed score from being rounded up into a pass. With a pass score of 79.9999, a point of
// 79.7 would print as 80; it falls in the last half point, so 78.9999 is printed instead, which
// gives 79. A point of 79.3 prints 79 and 80 prints 80 by plain rounding.
CString CWordPracFrame::FormatScore(double point, double passScore) {
  CString text;
  text.Format("%.0lf", point <= passScore && point > passScore - 0.5 ? passScore - 1 : point);
  return text;
}

void CWordPracFrame::SetVisible(const char* name, bool visible) {
  if (CControlUI* c = F(name)) c->SetVisible(visible);
}

void CWordPracFrame::SelectTab(const char* name, int page) {
  if (CTabLayoutUI* tab = FindTabLayout(name)) tab->SelectItem(page);
}

void CWordPracFrame::Later(unsigned delayMs, std::function<void()> task) {
  // Remembers which question the task belongs to. If the number has moved on by the time the delay
  // ends, for example from 7 to 8 because the student went back, the task is dropped instead of
  // acting on the wrong question.
  const int sequence = m_sequence;
  CMessageWindow::PostDelayed(m_hWnd, delayMs, [this, sequence, task = std::move(task)] {
    // The guard window exists, so this frame does too; the question must still be the one.
    if (sequence == m_sequence) task();
  });
}

// ---- creation and messages ------------------------------------------------------------------------

void CWordPracFrame::InitWindow() {
  FrameState::SetCurrentWindow(m_hWnd);
  InitPractice();
}

void CWordPracFrame::Notify(TNotifyUI& msg) {
  if (msg.sType == DUI_MSGTYPE_TEXTCHANGED) {
    // Letter boxes are recognised by a part of their name, so controls with "EditWord" in their
    // name are treated as spelling input. Text changes elsewhere end here without effect.
    if (msg.pSender != nullptr && std::string(msg.pSender->GetName()).find("EditWord") != std::string::npos) {
      OnLetterChanged(msg);
    }
    return;
  }
  if (msg.sType == DUI_MSGTYPE_SETFOCUS) {
    OnSetFocus(msg);
    return;
  }
  if (msg.sType == DUI_MSGTYPE_CLICK) OnClick(msg);
}

void CWordPracFrame::OnClick(TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  const std::string name = msg.pSender->GetName();
  if (name == "CloseBtn") {
    ConfirmExit();
  } else if (name == "MaxBtn") {
    ::SendMessage(m_hWnd, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  } else if (name == "RestoreBtn") {
    ::SendMessage(m_hWnd, WM_SYSCOMMAND, SC_RESTORE, 0);
  } else if (name == "PrevWord") {
    PrevQuestion();
  } else if (name == "NextWord") {
    NextQuestion();
  } else if (name == "BtnListen") {
    PlayListening();
  } else if (name.find("WordChoice") != std::string::npos) {
    // Matching a part of the name lets one branch serve WordChoice_1 to WordChoice_4; the handler
    // tells them apart by the sender's user data.
    OnChoiceClicked(msg);
  } else if (name == "BtnRecord") {
    StartRecording();
  } else if (name.find("BtnReplay_") != std::string::npos) {
    OnReplay(msg.pSender, name == "BtnReplay_Big");
  } else if (name == "PrevWordPopup") {
    m_openers.ShowWordTip(m_hWnd, std::make_shared<WordExData>(m_handler.GetWord(m_prevWordId)));
  } else if (name == "BtnKnow" || name == "BtnDoNotKnow") {
    OnKnowOrNot(name == "BtnKnow");
  } else if (name == "BtnPrac") {
    SelectTab("TabMain", 0);
    // The stage has to be set before RestartStage, which reads the question list of the stage then
    // in force.
    m_handler.SetStage(CWordPracHandler::kStageMeaning);
    SelectTab("TabProgress", 1);
    RestartStage();
  } else if (name == "BtnTip") {
    if (m_tipTab != nullptr) m_tipTab->SelectItem(1);
  } else if (name == "BtnPracCompAction") {
    // The button carries "continue" or "done" in its user data, set by ShowCompletion.
    OnCompletionAction(msg.pSender->GetUserData());
  } else if (name == "Word_Fav") {
    OnFavouriteClicked(msg);
  }
}

LRESULT CWordPracFrame::OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  bHandled = TRUE;
  return WordWindow::SysCommand(
      m_hWnd, wParam, [&] { return CWindowWnd::HandleMessage(uMsg, wParam, lParam); },
      [this] { Close(kSysCloseCode); }, m_maxBtn, m_restoreBtn);
}

LRESULT CWordPracFrame::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  if (uMsg == WM_KEYDOWN && CWordPracHandler::IsSpellType(m_question.question_type)) {
    // Spelling questions see keys before the controls do. With bHandled left FALSE the message
    // goes on to its normal handling, so ordinary typing still reaches the edit box.
    bHandled = OnSpellingKey(wParam) ? TRUE : FALSE;
    return 0;
  }
  if ((uMsg == WM_LBUTTONDOWN || uMsg == WM_LBUTTONDBLCLK) && CWordPracHandler::IsSpellType(m_question.question_type)) {
    // GET_X_LPARAM and GET_Y_LPARAM keep the sign of the coordinates, which LOWORD and HIWORD
    // would lose.
    bHandled = OnSpellingClick(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}) ? TRUE : FALSE;
    return 0;
  }
  if (uMsg == WM_COPYDATA) {
    bHandled = TRUE;
    return OnCopyData(wParam, lParam);
  }
  if (uMsg == WM_MEDIA_END) {
    OnMediaEnd(wParam);
    bHandled = TRUE;
    return 0;
  }
  bHandled = FALSE;
  return 0;
}

LRESULT CWordPracFrame::OnTimer(UINT, WPARAM wParam, LPARAM, BOOL& bHandled) {
  bHandled = FALSE;  // every timer goes on to the paint manager's own
  // A window timer repeats until it is killed, so the cases meant to fire once kill theirs before
  // doing their work.
  switch (wParam) {
    case kUseTimeTimer:
      SetControlText("UseTime", m_handler.GetUseTimeText().GetString());
      break;
    case kScorePopupTimer:
      ::KillTimer(m_hWnd, kScorePopupTimer);
      SetVisible("LyScore", false);
      SetControlText("UseTime", m_handler.GetUseTimeText().GetString());
      break;
    case kRecordTimer:
      ::KillTimer(m_hWnd, kRecordTimer);
      if (CControlUI* gif = F("GifRecord"); gif != nullptr && gif->IsVisible()) gif->SetFocus();
      break;
    case kResultTimer:
      ::KillTimer(m_hWnd, kResultTimer);
      // No result came in time: the pending task is forgotten first, then the student is told and
      // the record button goes back to idle for another try.
      m_handler.ClearTaskId();
      m_openers.ShowWarning(m_hWnd, 0, "评分开小差请重试", 3000, 0, 100);
      SetRecordState(kIdle, "", 0);
      break;
    default: break;
  }
  return 0;
}

void CWordPracFrame::OnMediaEnd(WPARAM wParam) {
  auto* player = reinterpret_cast<CMediaPlayer*>(wParam);
  if (player == nullptr) return;
  // The value compared is the tag given when the playback began, such as "prac_listener" from
  // PlayListening. An unknown tag changes nothing.
  const CString tag = player->GetMediaPath();
  if (tag == "prac_listener") {
    SetListenState(0);
  } else if (tag == "prac_replay_listener_small") {
    SetSmallReplayState(1);
  } else if (tag == "prac_replay_listener_big") {
    if (CControlUI* big = F("BtnReplay_Big")) {
      auto answer = m_handler.GetAnswer(m_question.id);
      // The replay button goes back to ready with the score of the stored answer, or 0 when the
      // question has no record yet.
      SetRecordState(kReplayReady, big->GetUserData().c_str(), answer ? answer->score : 0);
    }
  }
}

// ---- the practice ------------------------------------------------------------------------------------

int CWordPracFrame::PreparePractice() {
  // LoadPractice takes no arguments and works from what these setters leave in the handler, so
  // they must come first. The method runs again for each further round, with the request as
  // changed by OnCompletionAction.
  m_handler.SetTaskId(m_taskId);
  m_handler.SetOwnerWindow(m_hWnd);
  m_handler.SetScoreServices(m_scores);
  m_handler.SetRequestServices(m_requests);
  m_handler.SetRequest(m_request);
  WordStructStore& store = m_stores.structure;
  // Brings the grasp values of the list store into the word structure before loading. Words marked
  // as mastered at the end of the last round would otherwise still look open when the next one is
  // put together.
  std::vector<WordExData> words = store.CopyWords();
  store.ApplyGrasp(words, m_stores.list);
  store.SetWords(std::move(words));
  return m_handler.LoadPractice();
}

void CWordPracFrame::BindControls() {
  CControlUI* area = F("LyPrac");
  // The controls are looked up once per round and kept as plain pointers. A missing control, or
  // one that is not a container, leaves null, which the users of these pointers test for.
  m_practiceArea = area != nullptr ? static_cast<CContainerUI*>(area->GetInterface("Container")) : nullptr;
  m_maxBtn = F("MaxBtn");
  m_restoreBtn = F("RestoreBtn");
  m_detailPhonics = F("Phonics_detail");
  m_prevBtn = F("PrevWord");
  m_nextBtn = F("NextWord");
  m_prevPopup = F("PrevWordPopup");
  CControlUI* list = F("HorProgList");
  m_progList = list != nullptr ? static_cast<CContainerUI*>(list->GetInterface("Container")) : nullptr;
}

void CWordPracFrame::InitPractice() {
  // On failure no controls are bound and no question is shown; the window goes straight to
  // leaving.
  if (PreparePractice() != 0) {
    m_openers.ShowWarning(m_hWnd, 0, "网络异常, 请重试", 3000, 0, 100);
    ConfirmExit();
    return;
  }
  BindControls();
  SetControlText("ItemName", m_handler.GetTitle().GetString());
  if (m_nextBtn != nullptr) m_nextBtn->SetVisible(IsReview());
  if (m_prevBtn != nullptr) m_prevBtn->SetVisible(IsReview());
  // The clock runs for homework being done, not for a review or a practice.
  ShowUseTime(m_homework && !IsReview());
  SelectTab("TabMain", 0);
  if (m_homework) {
    if (IsReview()) {
      // A question id that is not found gives a negative index, which is raised to 0 so that the
      // review starts at the first question.
      m_index = std::max(0, m_handler.FindQuestionIndex(m_request.wordContext.startQuestionId));
    } else {
      // Continues at the first question without an answer: with 10 questions and the first 3
      // answered, the start is index 3. If none is open the index stays 0, and ShowQuestion then
      // skips through to the end, where the homework is uploaded.
      m_index = 0;
      for (int i = 0; i < m_handler.GetQuestionCount(); ++i) {
        auto answer = m_handler.GetAnswer(m_handler.GetQuestion(i).id);
        if (!answer || !answer->answered) {
          m_index = i;
          break;
        }
      }
    }
    ShowQuestion();
    return;
  }
  // The stage bars must exist before the first question is shown, because UpdateProgress looks
  // them up by name.
  if (m_handler.IsFullFlow()) BuildProgressList();
  RestartStage();
}

void CWordPracFrame::BuildProgressList() {
  // The handler's pointers to the old bars are dropped before RemoveAll takes the bars away, so it
  // is not left pointing at removed controls. This matters in a second round, when the list is
  // already filled.
  m_handler.ClearStageItems();
  if (m_progList == nullptr) return;
  m_progList->RemoveAll();
  for (int stage = CWordPracHandler::kStageMeaning; stage <= CWordPracHandler::kStageSpelling; ++stage) {
    auto* bar = new CProgressUI;
    CString name;
    // UpdateProgress builds the same name from the stage number to find the bar again, so both
    // formats must stay alike.
    name.Format("WordIdx_%d", stage);
    bar->SetName(name.GetString());
    bar->SetFixedHeight(40);
    bar->SetAttribute("bkcolor", "#FFF8FBFF");
    bar->SetAttribute("foreimage", "Word\\Bg_Progress.png");
    bar->SetAttribute("valign", "vcenter");
    bar->SetAttribute("align", "center");
    bar->SetAttribute("textcolor", "#FF7C828B");
    bar->SetAttribute("borderround", "6,6");
    // From here on the list owns the bar; the handler only gets a pointer to it.
    m_progList->Add(bar);
    m_handler.RegisterStageItem(stage, bar);
    const WordQuestionTypeCount info = m_handler.GetStageInfo(stage);
    CString text;
    text.Format("%s (0/%d)", CWordPracHandler::StageName(stage), info.count);
    bar->SetText(text.GetString());
  }
}

void CWordPracFrame::RestartStage() {
  // Starting at -1 lets NextQuestion step to index 0, and it also keeps the last question of the
  // stage before from being queued into this one. A stage without questions passes straight
  // through: -1 < 0 - 1 is false, so NextQuestion goes on to the end of the stage.
  m_index = -1;
  NextQuestion();
}

void CWordPracFrame::ShowQuestion() {
  // Cancels what Later still holds for the question shown before, including when this one is about
  // to be skipped.
  ++m_sequence;
  const int shownWordId = m_word.id;
  m_question = m_handler.GetQuestion(m_index);
  m_word = m_handler.GetWord(m_question.word_id);
  // Changes only when the word changes, so two questions in a row on one word do not make it its
  // own predecessor. For the words 7, 7, 9 the previous word becomes 7 when 9 is shown.
  if (m_word.id != shownWordId) m_prevWordId = shownWordId;

  auto answer = m_handler.GetAnswer(m_question.id);
  // Homework in progress skips questions already answered; the other modes go by the finish mark,
  // which a saved practice carries for its completed questions.
  const bool skip = m_homework && !IsReview() ? answer && answer->answered : m_question.finish == 1;
  if (skip) {
    // The bar is updated before moving on, so skipped questions count as progress even when the
    // last one of the stage is among them.
    UpdateProgress();
    NextQuestion();
    return;
  }
  const int stage = m_handler.GetStageIndex();
  // Homework uses the layout of the question type whatever the stage index says; the page asking
  // whether the word is known belongs to the recognition stage of a practice.
  if (stage != CWordPracHandler::kStageRecognition || m_homework) {
    BuildModeLayout(m_question.question_type);
  } else {
    ::KillTimer(m_hWnd, kScorePopupTimer);
    CControlUI* page = CWordBaseHandler::CreateControl("Layout\\Word\\WordPrac_know_or_not.xml");
    if (m_practiceArea != nullptr) {
      m_practiceArea->SetEnabled(true);
      m_practiceArea->RemoveAll();
      if (page != nullptr) m_practiceArea->Add(page);
    } else {
      // Nobody has taken over the page in this branch, so it has to be freed here; deleting null
      // is harmless.
      delete page;
    }
    // Both pointed into the page that was just removed. The recognition page has no such tabs, and
    // the tip button and the choice handler test for null.
    m_tipTab = nullptr;
    m_content = nullptr;
  }
  UpdateProgress();
  UpdateNavButtons();
  ShowDetail(IsReview());
  // Listening questions play by themselves while practising; in a review the student has to ask
  // for the audio.
  if (!IsReview() && CWordPracHandler::IsListenType(m_question.question_type)) PlayListening();
  if (CWordPracHandler::IsChooseType(m_question.question_type)) {
    SetupChoices();
  } else if (CWordPracHandler::IsSpellType(m_question.question_type)) {
    SetupSpelling();
  } else if (CWordPracHandler::IsSpeakType(m_question.question_type)) {
    SetupSpeak();
  } else if (stage == CWordPracHandler::kStageRecognition) {
    SetupKnowOrNot();
  }
}

void CWordPracFrame::BuildModeLayout(int questionType) {
  ::KillTimer(m_hWnd, kScorePopupTimer);
  CControlUI* mode = CWordBaseHandler::CreateControl(ModeLayout(questionType));
  if (m_practiceArea != nullptr) {
    m_practiceArea->SetEnabled(true);
    m_practiceArea->RemoveAll();
    if (mode != nullptr) m_practiceArea->Add(mode);
  } else {
    delete mode;
  }
  // Looked up again for each question, since the tabs went away with the old page. This has to
  // happen before ShowTip, which works on m_tipTab.
  m_content = FindTabLayout("TabContent");
  m_tipTab = FindTabLayout("TabTip");
  ShowTip();
  // Must follow ShowTip, which makes the tab visible when there is a tip; in the other order
  // homework would show it.
  if (m_homework && m_tipTab != nullptr) m_tipTab->SetVisible(false);
  if (m_content != nullptr) m_content->SelectItem(ModePage(questionType));
  SetControlText("Word", m_word.content.GetString());
  CControlUI* phonics = F("Phonics");
  CWordBaseHandler::ShowWordSymbolPage(
      ProgramConfigRecord::DataFolder(m_requests.config),
      phonics != nullptr ? static_cast<CCefBrowserUI*>(phonics->GetInterface("CefBrowser")) : nullptr, m_word.phonics,
      m_word.audio_url, "#FFFFFFFF", "center", false);
  if (phonics != nullptr && CWordPracHandler::IsSpeakType(questionType)) phonics->SetVisible(false);
  SetControlText("Trans", m_word.translate.GetString());
}

void CWordPracFrame::NextQuestion() {
  // A practice question with a miss is queued again. Stepping the index back makes the later
  // increment land on the same number, for example 3, 2, 3, which relies on RequeueQuestion having
  // taken the question out of that place. The state is cleared so that a repeated call does not
  // queue it twice.
  if (!m_homework && m_question.id != 0 && m_question.state > 0 && m_index >= 0) {
    m_handler.RequeueQuestion(m_question, m_index);
    --m_index;
    m_question.state = 0;
  }
  // Outside a review the next button is hidden until ShowAnswerLater or an unknown word brings it
  // back.
  if (!IsReview() && m_nextBtn != nullptr) m_nextBtn->SetVisible(false);
  if (m_index < m_handler.GetQuestionCount() - 1) {
    SelectTab("TabMain", 0);
    ++m_index;
    ShowQuestion();
    return;
  }
  ++m_sequence;  // nothing waiting for the last question runs any more
  if (!m_homework) {
    const int stage = m_handler.GetStageIndex();
    if (stage == CWordPracHandler::kStageRecognition) {
      // Recognition does not lead into the next stage by itself: it stops on a page with the
      // count, and the practice button there starts the meaning stage.
      CString text;
      text.Format("本次完成学习%d个单词", m_handler.GetQuestionCount());
      SetControlText("KnowOrNotCount", text.GetString());
      SelectTab("TabMain", 1);
      return;
    }
    // Relies on the stage constants being consecutive, with kStageDone straight after the last
    // stage that has questions.
    m_handler.SetStage(stage + 1);
    if (stage + 1 != CWordPracHandler::kStageDone) {
      RestartStage();
    } else {
      ShowCompletion();
    }
    return;
  }
  // The result page is requested only after the upload succeeded. If the student gives up, the
  // window stays as it is.
  if (SaveProgressWithRetry() != 0) return;
  auto result = std::make_unique<MainWndMsgParam>();
  result->name = m_taskId;
  result->recreate = true;
  result->closeCurrent = true;
  result->wordContext.module = "WordPrac";
  PostPageRequest(m_openers.MainWindow(), WM_OPEN_WORD_RESULT, std::move(result));
}

void CWordPracFrame::PrevQuestion() {
  if (m_index <= 0) return;
  --m_index;
  ShowQuestion();
}

void CWordPracFrame::UpdateProgress() {
  int current = m_index + 1;
  int total = m_homework ? m_handler.GetQuestionCount() : m_handler.GetStageInfo(m_handler.GetStageIndex()).count;
  // In a review of selected questions the position and the total come from that selection, since
  // the index counts through the whole list.
  if (m_request.wordContext.reviewSubset) {
    current = m_handler.GetReviewNumber(m_question.id);
    total = m_handler.GetReviewCount();
  }
  // Leaves before the division below, which a total of 0 would break.
  if (total == 0) {
    VEK_LOG(LOG_ERROR, "m_handler.GetQuesCountByType(%d)->total=0", m_question.question_type);
    return;
  }
  const int stage = m_handler.GetStageIndex();
  CString text;
  if (m_homework) {
    text.Format("%d/%d", current, total);
  } else {
    text.Format("%s (%d/%d)", CWordPracHandler::StageName(stage), current, total);
  }
  // Multiplies before dividing to keep the integer result useful: 3 of 8 gives 300 / 8 = 37, while
  // 3 / 8 first would give 0.
  const int value = current * 100 / total;
  // The single bar serves homework, recognition and the short flow. The full flow has one bar per
  // stage, and just the bar of the current stage is changed, so finished stages keep their last
  // state.
  if (m_homework || stage == CWordPracHandler::kStageRecognition || !m_handler.IsFullFlow()) {
    SelectTab("TabProgress", 0);
    if (auto* bar = static_cast<CProgressUI*>(F("WordIdx") != nullptr ? F("WordIdx")->GetInterface("Progress") : nullptr)) {
      bar->SetText(text.GetString());
      bar->SetValue(value);
    }
  } else {
    SelectTab("TabProgress", 1);
    CString name;
    name.Format("WordIdx_%d", stage);
    CControlUI* item = F(name.GetString());
    if (auto* bar = item != nullptr ? static_cast<CProgressUI*>(item->GetInterface("Progress")) : nullptr) {
      bar->SetText(text.GetString());
      bar->SetValue(value);
      bar->SetAttribute("textcolor", kProgressDoneColour);
    }
  }
  if (m_homework) {
    SetControlText("LblQuesTypeName", m_question.type_name.GetString());
    SetVisible("LblQuesTypeName", true);
  }
}

void CWordPracFrame::UpdateNavButtons() {
  // Everything is enabled first because the tests below only switch off; a button disabled at the
  // first or last question would otherwise stay so.
  for (CControlUI* b : {m_prevBtn, m_nextBtn, m_prevPopup}) {
    if (b != nullptr) b->SetEnabled(true);
  }
  if (m_prevPopup != nullptr) m_prevPopup->SetVisible(!IsReview() && !m_homework);
  if (IsReview() && m_nextBtn != nullptr && m_index >= m_handler.GetQuestionCount() - 1) m_nextBtn->SetEnabled(false);
  // The first question has nothing before it, so the popup shown for a practice a few lines above
  // is hidden again.
  if (m_index == 0) {
    if (m_prevPopup != nullptr) m_prevPopup->SetVisible(false);
    if (m_prevBtn != nullptr) m_prevBtn->SetEnabled(false);
  }
  if (m_prevPopup != nullptr && m_prevPopup->IsVisible()) {
    const WordExData previous = m_handler.GetWord(m_prevWordId);
    CString text;
    text.Format("查看上一词: %s %s", previous.content.GetString(), previous.translate.GetString());
    m_prevPopup->SetText(text.GetString());
  }
}

void CWordPracFrame::ShowUseTime(bool show) {
  CControlUI* label = F("UseTime");
  if (label == nullptr) return;
  // The start time and the timer change only when the state does, so showing the clock twice does
  // not restart it.
  if (show != m_useTimeShown) {
    m_useTimeShown = show;
    if (show) {
      m_handler.SetStartTime(static_cast<std::int64_t>(CTimeUtil::GetTickMs(false)));
      label->SetText(m_handler.GetUseTimeText().GetString());
      ::SetTimer(m_hWnd, kUseTimeTimer, 1000, nullptr);
    } else {
      ::KillTimer(m_hWnd, kUseTimeTimer);
    }
  }
  label->SetVisible(show);
}

// ---- the end of a practice --------------------------------------------------------------------------

void CWordPracFrame::ShowCompletion() {
  SelectTab("TabMain", 2);
  CString text;
  text.Format("共掌握%d个单词", m_handler.GetWordCount());
  SetControlText("LblPracCompleteTip_1", text.GetString());
  int practised = 0, total = 0, remaining = 0;
  std::vector<int> ids;
  // Also marks the practised words as mastered in the list store, so it belongs once at the end of
  // a round; a second call would start from the reduced number of open words.
  m_handler.CountCompletion(practised, total, remaining, ids);
  CControlUI* action = F("BtnPracCompAction");
  // Decides what the button offers. With 12 open words and 5 practised, 7 remain and the student
  // may continue; at 0 or below the unit is complete and the button ends the practice.
  if (remaining <= 0) {
    SetControlText("LblPracCompleteTip_2", "本单元单词全部已完成");
    if (action != nullptr) {
      action->SetText("完成");
      action->SetUserData("done");
    }
  } else {
    text.Format("本单元未掌握单词 %d/%d", remaining, total);
    SetControlText("LblPracCompleteTip_2", text.GetString());
    if (action != nullptr) {
      action->SetText("继续练习未掌握单词");
      action->SetUserData("continue");
    }
  }
  // The report of the mastered words, offered again while it fails.
  const int unitId = m_handler.GetUnitId();
  // The job gets copies of the ids and services and does not use the frame. Answering other than 1
  // to the question ends the loop: the completion page stays, and the words remain marked locally
  // although the report failed.
  for (;;) {
    const bool queued = WordJobs::Run("ReportMastered", [unitId, ids, openers = m_openers, requests = m_requests] {
      ::Sleep(500);
      const int result = CWordPracHandler::ReportMastered(requests, unitId, ids, openers.MainWindow());
      openers.CloseLoading(result);
      return result;
    });
    // A job that could not be queued counts as a failure at once, since the loading window would
    // have nothing to close it.
    const int result = queued ? m_openers.ShowLoading(m_hWnd, 0, 0) : -1;
    if (result == 0) break;
    if (m_openers.ShowConfirm(m_hWnd, "{g 1}分数上传失败{/g}", "重试", "取消", 0, 0, 0) != 1) break;
  }
}

void CWordPracFrame::OnCompletionAction(const std::string& action) {
  if (action == "continue") {
    // Limits the new round to words not mastered yet; the list store already has the words of the
    // finished round marked.
    m_request.wordContext.allWords = 0;
    m_request.wordContext.afterAllWords = false;
    // The next round is a new practice of the words still to master, not the saved one.
    m_request.wordContext.resume = false;
    m_request.wordContext.wordCount = m_handler.GetWordCount();
    // An empty question has id 0, so nothing left over from the finished round can be queued into
    // the new one.
    m_question = WordQuestion();
    InitPractice();
  } else if (action == "done") {
    auto list = std::make_unique<MainWndMsgParam>();
    list->wordContext.unitId = m_handler.GetUnitId();
    list->name = m_taskId;
    list->recreate = true;
    list->closeCurrent = true;
    // The window does not close itself here; it asks for that with closeCurrent in the request,
    // whose ownership passes on with the message.
    PostPageRequest(m_openers.MainWindow(), WM_OPEN_WORD_LIST, std::move(list));
  }
}

int CWordPracFrame::SaveProgressWithRetry() {
  for (;;) {
    // The job is built anew for each try, on this thread and before it is queued, so a retry sends
    // the current use time and answers.
    const bool queued = WordJobs::Run("SaveHomeworkProgress", [job = m_handler.HomeworkProgressJob(),
                                                               openers = m_openers] {
      const int result = job();
      openers.CloseLoading(result);
      return result;
    });
    const int result = queued ? m_openers.ShowLoading(m_hWnd, 0, 0) : -1;
    if (result == 0) return 0;
    if (m_openers.ShowConfirm(m_hWnd, "{g 1}网络开小差, 进度保存失败\n请保持网络良好后重试{/g}", "重试", "退出", 0, 0, 0) != 1) {
      // NextQuestion stays in the window on this result, whereas ConfirmExit ignores it and leaves
      // anyway.
      return -1;
    }
  }
}

void CWordPracFrame::ConfirmExit() {
  const int stage = m_handler.GetStageIndex();
  // Asks only where there is progress to save: in homework outside a review, and in the practice
  // stages from meaning to spelling. Recognition, the completed state and reviews leave without a
  // question.
  const bool ask = m_homework ? !IsReview() : stage >= CWordPracHandler::kStageMeaning && stage <= CWordPracHandler::kStageSpelling;
  if (ask) {
    if (m_openers.ShowConfirm(m_hWnd, "{p 5}{g 1}确定退出同步词汇吗? \n退出后将保存进度, 下次可继续练习{/g}{/p}", "确定",
                               "取消", 0, 0, 0) != 1) {
      return;
    }
    if (m_homework) {
      // The return value is not used: a student who chose to give up the upload still gets out.
      SaveProgressWithRetry();
    } else {
      // A save the database refused is offered again; giving up leaves without it.
      while (m_handler.SaveUnitPracticeAsync() != 0 &&
             m_openers.ShowConfirm(m_hWnd, "{g 1}进度保存失败{/g}", "重试", "退出", 0, 0, 0) == 1) {
      }
    }
  }
  // A review goes back to the result page it belongs to, handing on the review and return settings
  // of its own request.
  if (IsReview()) {
    auto back = std::make_unique<MainWndMsgParam>();
    back->name = m_taskId;
    back->closeCurrent = true;
    back->wordContext.review = m_request.wordContext.review;
    back->wordContext.returnFlag = m_request.wordContext.returnFlag;
    PostPageRequest(m_openers.MainWindow(), WM_OPEN_WORD_RESULT, std::move(back));
  } else {
    // The second call is tried only if the first one fails. When either succeeds the method ends
    // here without closing the window itself; otherwise the main window is told to come back and
    // this one closes.
    if (m_openers.OpenHomeworkById(m_taskId, false) ||
        MainRequests::ActivateStudyPlan(m_openers.MainWindow(), m_taskId.GetString())) {
      return;
    }
    if (HWND main = m_openers.MainWindow()) ::PostMessage(main, WM_RETURN_TO_MAIN, 0, 0);
  }
  Close(0);
}
