/*
 * Shows the stored scores of a read text and lets the user replay sentences, redo, correct or
 * leave. InitWindow attaches the row handler, then ShowResult loads the text and its rows, on
 * which the button set-up and the playback depend. One media player serves both the model
 * sentences and the recordings; m_pending holds the state setter of the row that plays. Recordings
 * are looked up, and if need be downloaded, on a worker thread, which hands the result back
 * through the window's message queue. Such posted work tests m_alive before it touches the window
 * object.
 */
#include "client/practice/follow/follow_result_wnd.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <utility>

#include "client/core/app_paths.h"
#include "client/core/program_config.h"
#include "client/core/frame_state.h"
#include "client/core/homework_time.h"
#include "client/core/item_text.h"
#include "client/core/log.h"
#include "client/core/main_requests.h"
#include "client/core/main_wnd_records.h"
#include "client/core/media_player.h"
#include "client/core/message_payload.h"
#include "client/core/message_window.h"
#include "client/core/product_texts.h"
#include "client/core/score_bands.h"
#include "client/core/time_util.h"
#include "client/core/window_messages.h"
#include "client/db/homework_list.h"
#include "client/db/homework_practice_state.h"
#include "client/db/paper_tables.h"
#include "client/db/resource_rows.h"
#include "client/db/tbl_opr.h"
#include "client/practice/follow/follow_sentence.h"
#include "client/server/download_file.h"
#include "client/server/wrongbook_util.h"
#include "client/ui/dialog_builder_callback.h"
#include "client/ui/frame_makers.h"
#include "platform/win/clock.h"
#include "platform/win/file.h"
#include "platform/win/job_executor.h"

using namespace DuiLib;

namespace follow_result {
namespace {

// Must equal the width attribute AddDimension gives a block, or the bars no longer match their
// track.
constexpr int kBlockWidth = 116;

CString Escaped(const CString& text) { return CString(CTextUI::EscapeMarkup(text.str()).c_str()); }

bool IsWebAddress(const CString& url) {
  CString lower = url;
  lower.MakeLower();
  return lower.Left(7) == "http://" || lower.Left(8) == "https://";
}

}  // namespace
}  // namespace follow_result

using namespace follow_result;

CString CFollowResultWnd::WindowTitle() { return ProductTexts::PageTitle("-课文跟读-结果页"); }

// The maker keeps references to everything but the tables, which it copies, so the referenced
// services must outlive the registered maker. The argument positions are a contract with the
// callers that open this window by name.
void CFollowResultWnd::RegisterMaker(FrameMakers& makers, CHomeworkTime& homeworkTime, const WindowOpeners& openers,
                                     const ResourceRows& rows, const JobServices::Tables& tables,
                                     const HomeworkPracticeState& practice, const ProgramConfigRecord& config,
                                     const JobServices::Requests& requests) {

  // (homework, text, correction text, correction, mode 5, number2, number1, wrong-item ids,
  // sentence redo, return title, show "BtnFinish", show "BtnFix")
  makers.Register("CFollowResultWnd", [&homeworkTime, &openers, &rows, tables, &practice, &config,
                                       &requests](const FrameArgs& args) {

    FollowResultRequest r;
    r.homeworkId = args.Get<CString>(0);
    r.textId = args.Get<CString>(1);
    r.correctionText = args.Get<CString>(2);
    r.correction = args.Get<bool>(3);
    r.mode5 = args.Get<bool>(4);
    r.number2 = args.Get<int>(5);
    // Defaults to 1, the value that together with mode5 hides "BtnFix" in SetFixButton.
    r.number1 = args.Get<int>(6, 1);
    r.wrongItemIds = args.Get<std::vector<CString>>(7);
    r.sentenceRedo = args.Get<bool>(8);
    r.returnTitle = args.Get<CString>(9);
    r.showFinish = args.Get<bool>(10);
    r.showFix = args.Get<bool>(11);
    auto* frame = new CFollowResultWnd(std::move(r), homeworkTime, openers, rows, tables, practice, config,
                                       requests.Transfer());

    return MadeFrame{frame, &frame->PaintManager()};
  });
}

CFollowResultWnd::CFollowResultWnd(FollowResultRequest request, CHomeworkTime& homeworkTime,
                                   const WindowOpeners& openers, const ResourceRows& rows,
                                   const JobServices::Tables& tables, const HomeworkPracticeState& practice,
                                   const ProgramConfigRecord& config, TransferInputs transfer)

    : m_request(std::move(request)),
      m_homeworkTime(homeworkTime),
      m_openers(openers),
      m_resourceRows(rows),
      m_tables(tables),
      m_practice(practice),
      m_config(config),
      m_transfer(std::move(transfer)) {

  m_worker = std::make_unique<CThreadWorker>();
  m_worker->Start();
}

// The flag is cleared first so that work still queued for the window does nothing. The worker is
// stopped before the player and the other members go, because its task reaches them through this.
CFollowResultWnd::~CFollowResultWnd() {
  *m_alive = false;
  m_worker->Stop();
  m_worker.reset();
  if (m_player) {
    m_player->Stop();
    m_player->Release();
  }
}

bool CFollowResultWnd::IsHomework() const { return IsNonZeroText(m_request.homeworkId); }

const std::vector<std::string>& CFollowResultWnd::ClientClasses() const {
  static const std::vector<std::string> classes{"ButtonUI"};
  return classes;
}

// The kind is an index into the texts: 0 fluency, 1 completeness, 2 accuracy, 3 stress, 4
// standard. Another kind gives an empty text.
CString CFollowResultWnd::DimensionText(int kind, int value) {
  static const char* const kTexts[] = {"流畅度：%d分", "完整度：%d分", "准确度：%d分", "重读音：%d分", "标准度：%d分"};
  if (kind < 0 || kind > 4) return CString();
  CString text;
  text.Format(kTexts[kind], value);
  return text;
}

// Cut down to whole pixels: 85 points of a 116 pixel block give 98.6, so 98.
int CFollowResultWnd::BarWidth(double value, int blockWidth) { return static_cast<int>(value / 100 * blockWidth); }

void CFollowResultWnd::InitWindow() {
  m_player = std::make_unique<CMediaPlayer>();
  if (CControlUI* c = Control("BtnFinish")) c->SetVisible(m_request.showFinish);
  if (CControlUI* c = Control("BtnFix")) c->SetVisible(m_request.showFix);
  auto* content = dynamic_cast<CContainerUI*>(Control("VerContentLayout"));
  // Has to precede ShowResult, whose AddRow calls are dropped while the handler has no paint
  // manager or list.
  m_handler.Attach(
      &m_pm, content, [this](int row, bool playing, CFollowResultHandler::StateSetter s) {
        PlayModelSentence(row, playing, std::move(s));
      },
      [this](int row, bool playing, CFollowResultHandler::StateSetter s) { PlayRecording(row, playing, std::move(s)); });
  if (content != nullptr) {
    content->SetAttribute("vscrollbar", "true");
    content->SetAttribute("autoshowscroll", "true");
    ApplyThinScrollBar(content);
  }
  if (HomeworkList::IsRankVisible(m_request.homeworkId)) {
    if (CControlUI* c = Control("BtnRank")) c->SetVisible(true);
  }
  ShowResult();
  SetFixButton();
  SetWrongbookButton();
  // Posted, so it runs after InitWindow has returned and its choice of buttons for a homework
  // overrides the visibility set above.
  std::weak_ptr<bool> alive = m_alive;
  CMessageWindow::Post(m_hWnd, [this, alive] {
    if (auto a = alive.lock(); a && *a) SetHomeworkButtons();
  });
}

// Loads the text and its sentence rows, adds a list row for each sentence and sums the scores on
// the way, then writes title, total, stars and bars from the sums. m_rows stays filled afterwards,
// because a list row's number is its index there and playback looks the sentence up by it.
void CFollowResultWnd::ShowResult() {
  CResourceDetailTable::getRowByPubNo(m_request.textId, &m_text, m_request.homeworkId, true, CString());
  m_rows.clear();
  CWordTable::getWordsWithScores(CPaperTable::getPaperIDByPubNo(m_request.textId), m_rows, m_tables.HomeworkTables());
  if (m_rows.empty()) {
    // No score rows: the page names the text and shows nothing else.
    SetControlText("LabResTitle", m_request.correction ? "错题详情" : m_text.PaperName.str());
    return;
  }
  const bool standardSetting = m_config.clientSettings.Get().show_standard_score;
  double total = 0, fluency = 0, integrity = 0, accuracy = 0, standard = 0;
  int standardRows = 0;
  CString latest;
  for (std::size_t j = 0; j < m_rows.size(); ++j) {
    const WordRow& row = m_rows[j];
    const WordScorePart& part = row.ScorePart;
    // Stored scores are scaled by 20 for display: 4.2 becomes 84 points.
    const double s = part.EngineScore * 20;
    CString scoreText;
    scoreText.Format("{c %s}%.0f分{/c}", ScoreBands::GetScoreColor(s, 2).GetString(), s);
    // The sentence's own line breaks go; the text is outside text, escaped for the markup.
    CString content = row.Content;
    content.Replace("</p><p>", "");
    content.Trim();
    CString marked;
    if (part.WordList.IsEmpty()) {
      marked = CString("<c #FA4F4F>") + Escaped(content) + "</c>";  // the whole sentence counts as wrong
    } else {
      marked = MarkedText(content, MarkWords(content, part.WordList));
    }
    marked.Trim();
    m_handler.AddRow(static_cast<int>(j), scoreText, marked);
    total += s;
    fluency += part.Fluency * 20;
    integrity += part.Integrity * 20;
    accuracy += part.Accuracy * 20;
    // Sentences without a standard score are left out of both sum and count. With 4, 0 and 5 the
    // mean is (80 + 100) / 2 = 90 rather than 60.
    if (standardSetting && part.StandardScore > 0.00001) {
      standard += part.StandardScore * 20;
      ++standardRows;
    }
    // Times are compared as text, which orders them correctly because they run from year to second
    // with zero-padded fields.
    if (part.RecordTime > latest) latest = part.RecordTime;
  }
  if (IsHomework()) {
    // A homework's completion time competes with the recording times, and the later one goes into
    // the title.
    const std::int64_t done = m_practice.GetLastCompleteTime();
    if (done > 0) {
      const CString doneText = CTimeUtil::TimeText(done);
      if (doneText > latest) latest = doneText;
    }
  }
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  // The fields start at 0 and keep that value where the text is empty or does not parse.
  std::sscanf(latest.GetString(), "%d-%02d-%02d %02d:%02d:%02d", &year, &month, &day, &hour, &minute, &second);
  if (m_request.correction) {
    SetControlText("LabResTitle", "错题详情");
  } else {
    CString title;
    title.Format("%s    完成时间：%02d月%02d日 %02d:%02d", m_text.PaperName.GetString(), month, day, hour, minute);
    SetControlText("LabResTitle", title.str());
  }
  const double n = static_cast<double>(m_rows.size());
  // The text's own average wins once it rounds to at least 1. Otherwise the mean of the sentences
  // stands in: with an average of 0 and sentences of 80 and 90 the total is 85.
  m_total = std::round(m_text.AvgPoint) > 0.00001 ? m_text.AvgPoint : total / n;
  CString totalText;
  totalText.Format("%.0lf", m_total);  // rounded, as the unit list shows it
  SetControlText("LabTotalScore", totalText.str());
  if (auto* stars = FindTabLayout("TabStarLayout")) stars->SelectItem(ScoreBands::GetScoreLevel(static_cast<float>(m_total)));
  // The blocks appear in the order of these calls, not in the order of their kind numbers.
  AddDimension(1, static_cast<int>(std::round(integrity / n)));
  AddDimension(0, static_cast<int>(std::round(fluency / n)));
  AddDimension(2, static_cast<int>(std::round(accuracy / n)));
  // Kept as a member because the hover note in Notify has one version with the standard score and
  // one without it.
  m_standardShown = standardRows > 0 && standard > 0.00001 && standardSetting;
  if (m_standardShown) AddDimension(4, static_cast<int>(std::round(standard / standardRows)));
}

// Builds one block in code: a label above a green track, with a white fill inside the track as
// long as the score. Each control is added to its container at once, and the container then owns
// it.
void CFollowResultWnd::AddDimension(int kind, int value) {
  auto* box = dynamic_cast<CContainerUI*>(Control("HorDetailScoreLayout"));
  if (box == nullptr) return;
  auto* block = new CVerticalLayoutUI;
  box->Add(block);
  block->SetAttribute("childvalign", "vcenter");
  block->SetAttribute("childpadding", "5");
  block->SetAttribute("width", "116");
  auto* label = new CLabelUI;
  block->Add(label);
  label->SetAttribute("font", "2");
  label->SetAttribute("textcolor", "#ffffffff");
  label->SetAttribute("height", "24");
  label->SetText(DimensionText(kind, value).GetString());
  auto* bar = new CHorizontalLayoutUI;
  block->Add(bar);
  bar->SetAttribute("bkcolor", "#ff01b861");
  bar->SetAttribute("height", "6");
  bar->SetAttribute("borderround", "3,3");
  auto* fill = new CControlUI;
  bar->Add(fill);
  const int width = BarWidth(value, kBlockWidth);
  fill->SetAttribute("bkcolor", "#ffffffff");
  fill->SetAttribute("borderround", "3,3");
  fill->SetFixedWidth(width);
  // DuiLib stretches a control whose fixed width is 0, so a zero score would fill the whole track
  // if it were not hidden. A score of 1 gives 1.16, cut to 1 pixel, and shows.
  fill->SetVisible(width >= 1);
}

// For a correction outside mode5 the average decides between moving on and trying again. The user
// data set here is what OnClick branches on, so the words "next" and "fix" must stay the same in
// both places. Needs m_text, so it runs after ShowResult.
void CFollowResultWnd::SetFixButton() {
  CControlUI* fix = Control("BtnFix");
  if (fix == nullptr) return;
  if (m_request.correction && !m_request.mode5) {
    // A reading's correction passes at the line its page draws green, as the item windows' do.
    const bool passed = WrongbookUtil::CorrectionPasses(CString(), m_text.AvgPoint, 100);
    m_openers.ShowWrongbookFixResp(m_hWnd, passed ? 1 : 0);
    fix->SetText(passed ? "下一题" : "订 正");
    fix->SetUserData(passed ? "next" : "fix");
  }
  if (m_request.mode5 && m_request.number1 == 1) fix->SetVisible(false);
}

// Offers the wrong book after a failed attempt that left wrong items, provided the user has
// mistake support and this is not already a correction. The limit lies just under 60: an average
// of 59.5 gets the offer, 60 does not.
void CFollowResultWnd::SetWrongbookButton() {
  if (m_resourceRows.GetCurrentUserInfo().mistake_support == 0 || m_request.correction ||
      m_request.wrongItemIds.empty() || m_text.AvgPoint > 59.9999) {
    return;
  }
  tag_HomeworkItem homework;
  HomeworkList::LoadHomework(m_request.homeworkId, homework);
  // Homeworks of this column get the toast alone, without the button and its tip.
  if (homework.FirstColumnID == "103") {
    m_openers.ShowWrongbookToast(m_hWnd, 0);
    return;
  }
  CControlUI* button = Control("BtnWrongbook");
  if (button == nullptr) return;
  button->SetVisible(true);
  // The tip beside the button once the page settled.
  HWND self = m_hWnd;
  std::weak_ptr<bool> alive = m_alive;
  // The wait runs on a job thread so the window stays responsive. The tip itself is shown from the
  // window's queue, where the flag is tested before this is used and the button is looked up
  // afresh for its current position.
  win::JobExecutor::Program().Run([self, alive, this] {
    ::Sleep(500);
    CMessageWindow::Post(self, [self, alive, this] {
      if (auto a = alive.lock(); !a || !*a) return;
      if (CControlUI* b = Control("BtnWrongbook")) m_openers.ShowWrongbookTip(self, b->GetPos());
    });
  });
}

// Column "103" comes first and offers finish or continue; a homework done per sentence offers redo
// and, while rounds remain, the next round. Other homeworks keep the buttons as InitWindow left
// them.
void CFollowResultWnd::SetHomeworkButtons() {
  if (!IsHomework()) return;
  const tag_HomeworkItem homework = HomeworkList::GetHomework(m_request.homeworkId);
  auto show = [this](const char* name, bool visible) {
    if (CControlUI* c = Control(name)) c->SetVisible(visible);
  };
  if (homework.FirstColumnID == "103") {
    show("BtnFinish", true);
    show("BtnRedone", false);
    show("BtnFix", false);
    show("BtnMutilContinue", false);
    // Leaves room for rounding in a percentage that should read 100.
    const bool done = homework.Complete > 99.999;
    if (CControlUI* finish = Control("BtnFinish")) {
      finish->SetText(done ? "完成" : "继续做题");
      finish->SetUserData(done ? "wrongbookhomework_finish" : "wrongbookhomework_continue");
    }
  } else if (homework.PerSentence) {
    show("BtnFinish", false);
    show("BtnFix", false);
    show("BtnMutilContinue", false);
    show("BtnRedone", true);
    // With 1 of 3 rounds done the button offers round 2. A homework of a single round never shows
    // it.
    if (homework.CompleteCount < homework.PractiseCount && homework.PractiseCount > 1) {
      CString text;
      text.Format("开始第%d遍练习", homework.CompleteCount + 1);
      show("BtnMutilContinue", true);
      SetControlText("BtnMutilContinue", text.str());
    }
  }
}

// Runs the homework prompts one after another, and none when an existing result is merely viewed.
// An answer of 2 starts the next round at once and skips the rest; the feedback window follows
// only when ShowHomeworkFail returns -1.
void CFollowResultWnd::OnWindowInit(TNotifyUI&) {
  if (FrameState::homeworkResultView.load() || !IsHomework()) return;
  if (m_openers.ShowHomeworkMultiPractiseTips(m_hWnd, m_request.homeworkId) == 2) {
    ContinueRound();
    return;
  }
  if (m_openers.ShowHomeworkFail(m_hWnd, m_request.homeworkId) == -1) {
    m_openers.ShowHomeworkFeedback(m_hWnd, m_request.homeworkId, 3000);
  }
}

void CFollowResultWnd::RememberPageRect() {
  RECT rc{};
  if (::GetWindowRect(m_hWnd, &rc)) m_openers.NotePageRect(rc);
}

// Asks the main window to open the next round, on the sentence page or the item page depending on
// the homework. Option3 is set here and option4 is not, while Redo sets option4.
void CFollowResultWnd::ContinueRound() {
  StopPlayer();
  FrameState::homeworkResultView = false;
  auto r = std::make_unique<MainWndMsgParam>();
  r->recreate = true;
  // Window handles carry only 32 significant bits, also in a 64-bit process, so the handle
  // survives the cast to int.
  r->senderWnd = static_cast<int>(reinterpret_cast<std::intptr_t>(m_hWnd));
  r->name = m_request.homeworkId;
  r->id = m_request.textId;
  r->option4 = false;
  r->option3 = true;
  const bool sentences = HomeworkList::GetHomework(m_request.homeworkId).PerSentence;
  PostPageRequest(m_openers.MainWindow(), sentences ? WM_OPEN_FOLLOW_SENTENCE : WM_OPEN_FOLLOW_ITEM, std::move(r));
}

void CFollowResultWnd::Redo() {
  const tag_HomeworkItem homework = HomeworkList::GetHomework(m_request.homeworkId);
  StopPlayer();
  FrameState::homeworkResultView = false;
  // A homework limited to one attempt, or one past its deadline, ends in a warning and no request
  // is posted.
  if (homework.Exam == 1) {
    m_openers.ShowWarning(m_hWnd, 0, "该练习老师设置只能练习一次，不能重做单句", 3000, -1, 100);
    return;
  }
  if (homework.Expire == 1) {
    m_openers.ShowWarning(m_hWnd, 0, "该练习已截止，不能重做单句", 3000, -1, 100);
    return;
  }
  auto r = std::make_unique<MainWndMsgParam>();
  r->recreate = true;
  r->senderWnd = static_cast<int>(reinterpret_cast<std::intptr_t>(m_hWnd));
  r->name = m_request.homeworkId;
  r->id = m_request.textId;
  r->option4 = true;
  PostPageRequest(m_openers.MainWindow(), WM_OPEN_FOLLOW_SENTENCE, std::move(r));
}

// A homework goes back to the main window, free practice to the text list. The use time is closed
// only when the page was not opened just to view a result.
void CFollowResultWnd::Finish() {
  RememberPageRect();
  if (IsHomework()) {
    const HWND main = m_openers.MainWindow();
    if (main != nullptr) ::PostMessage(main, WM_RETURN_TO_MAIN, 0, 0);
  } else {
    auto r = std::make_unique<MainWndMsgParam>();
    r->id = m_request.textId;
    r->name = m_request.homeworkId;
    PostPageRequest(m_openers.MainWindow(), WM_OPEN_FOLLOW_LIST, std::move(r));
  }
  if (!FrameState::homeworkResultView.load()) m_homeworkTime.SetEnd(m_request.homeworkId, true, false, true);
}

// Tries the destinations in turn: the homework's own page, then the study plan, then the page
// named by the return title. The first two return at once, so the use time is closed here only
// when neither took over.
void CFollowResultWnd::CloseAndReturn() {
  RememberPageRect();
  if (m_openers.OpenHomeworkById(m_request.homeworkId, false)) return;
  if (MainRequests::ActivateStudyPlan(m_openers.MainWindow(), m_request.homeworkId.str(), "0")) return;
  // The return title doubles as the key of the destination page. An unknown one leads to the main
  // window, and a correction uses the product name instead of the title it was given.
  const CString title = m_request.correction ? ProductTexts::Name() : m_request.returnTitle;
  UINT message = WM_RETURN_TO_MAIN;
  if (title == ProductTexts::PageTitle("-课文跟读-学习页")) message = WM_OPEN_FOLLOW_STUDY;
  if (title == ProductTexts::PageTitle("-课文跟读")) message = WM_OPEN_FOLLOW_LIST;
  if (title == ProductTexts::PageTitle("-同步课文-列表")) message = WM_OPEN_TEXT_LIST;
  if (message == WM_RETURN_TO_MAIN) {
    const HWND main = m_openers.MainWindow();
    if (main != nullptr) {
      ::PostMessage(main, WM_RETURN_TO_MAIN, 0, 0);
      // Posted after the return message, so the main window handles the refresh second.
      if (m_request.correction && title == ProductTexts::Name()) ::PostMessage(main, WM_WRONGBOOK_REFRESH, 0, 0);
    }
  } else {
    auto r = std::make_unique<MainWndMsgParam>();
    r->id = m_request.textId;
    r->name = m_request.homeworkId;
    PostPageRequest(m_openers.MainWindow(), message, std::move(r));
  }
  if (!FrameState::homeworkResultView.load()) m_homeworkTime.SetEnd(m_request.homeworkId, true, false, true);
}

// Shows the score note while the pointer is over "Desc" and handles both hover events completely;
// everything else goes on to the base class.
void CFollowResultWnd::Notify(TNotifyUI& msg) {
  const std::string name = msg.pSender != nullptr ? msg.pSender->GetName() : std::string();
  if (msg.sType == "mouseenter" && name == "Desc") {
    const RECT pos = msg.pSender->GetPos();
    POINT at{pos.left, pos.top};
    ::ClientToScreen(m_hWnd, &at);
    m_note = m_openers.ShowNote(m_hWnd, m_standardShown ? "Note\\ScoreDesc" : "Note\\ScoreDesc_2", "", at.x, at.y, 0, 0);
    // The handle is kept beside the pointer so that the leave event can ask Windows whether the
    // note still exists without touching the note object.
    m_noteWindow = m_note != nullptr ? m_note->GetHWND() : nullptr;
    return;
  }
  if (msg.sType == "mouseleave" && name == "Desc") {
    if (m_noteWindow != nullptr && ::IsWindow(m_noteWindow)) ::DestroyWindow(m_noteWindow);
    m_note = nullptr;
    m_noteWindow = nullptr;
    return;
  }
  FrameSkeleton::Notify(msg);
}

// Dispatches by control name, and for "BtnFix" and "BtnFinish" also by the user data that
// SetFixButton and SetHomeworkButtons stored. A "BtnFinish" without one of the two known values
// runs the plain Finish.
void CFollowResultWnd::OnClick(TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  const std::string name = msg.pSender->GetName();
  const std::string data = msg.pSender->GetUserData();
  if (name == "BtnClose") {
    CloseAndReturn();
  } else if (name == "BtnRank") {
    m_openers.ShowScoreRank(m_hWnd, m_request.homeworkId.str(), "");
  } else if (name == "BtnWrongbook") {
    MainRequests::ShowMainAndWrongbook(m_openers.MainWindow());
  } else if (name == "BtnFix" && data == "fix") {
    RememberPageRect();
    auto r = std::make_unique<MainWndMsgParam>();
    r->id = m_request.textId;
    r->name = m_request.homeworkId;
    r->text4 = m_request.correctionText;
    r->mode = m_request.correction ? 4 : 0;
    r->number2 = m_request.number2;
    r->closeCurrent = true;
    PostPageRequest(m_openers.MainWindow(), WM_OPEN_FOLLOW_ITEM, std::move(r));
  } else if (name == "BtnFix" && data == "next") {
    // Hides this window and passes the correction text to the main window, which goes on from
    // there.
    ShowWindow(false, false);
    const HWND main = m_openers.MainWindow();
    if (main != nullptr) msgpayload::PostText<WM_WRONGBOOK_TEXT>(main, m_request.correctionText.str(), 0);
  } else if (name == "BtnRedone") {
    Redo();
  } else if (name == "BtnMutilContinue") {
    ContinueRound();
  } else if (name == "BtnFinish") {
    if (data == "wrongbookhomework_continue") {
      m_openers.OpenHomeworkById(m_request.homeworkId, true);
    } else if (data == "wrongbookhomework_finish") {
      m_openers.OpenHomeworkById(m_request.homeworkId, false);
    } else {
      Finish();
    }
  }
}

// ---- playback ------------------------------------------------------------------------------

void CFollowResultWnd::ResetPlayback() {
  if (!m_pending) return;
  // The member is emptied before the setter runs, so a setter is told to go idle once, and a
  // nested call finds nothing left to reset.
  std::exchange(m_pending, nullptr)(false);
}

// Sets the playing row back to idle and releases the player. Both playback methods start with it,
// so two rows never play at once.
void CFollowResultWnd::StopPlayer() {
  ResetPlayback();
  if (m_player && m_player->HasPlayer()) {
    m_player->Stop();
    m_player->Release();
  }
}

void CFollowResultWnd::PlayModelSentence(int row, bool playing, CFollowResultHandler::StateSetter setter) {
  StopPlayer();
  // A click on a playing row means stop, which StopPlayer has just done. The range check keeps a
  // stray row number away from m_rows.
  if (playing || row < 0 || row >= static_cast<int>(m_rows.size())) return;
  const WordRow& sentence = m_rows[static_cast<std::size_t>(row)];
  const CString file = FollowMaterialPath(m_config.Get().dataFolder, m_request.textId, sentence.AudioFilename);
  if (file.IsEmpty()) return;
  // Sentence times are in seconds and the player works in milliseconds: 2.5 becomes 2500.
  Play(file, static_cast<std::int64_t>(sentence.BeginTime * 1000), static_cast<std::int64_t>(sentence.EndTime * 1000),
       std::move(setter));
}

// Plays the student's recording, fetching it first when the local file is gone. Name, address and
// item id are copied here so that the worker never reads m_rows; the row stays idle until Play has
// opened the file.
void CFollowResultWnd::PlayRecording(int row, bool playing, CFollowResultHandler::StateSetter setter) {
  StopPlayer();
  if (playing || row < 0 || row >= static_cast<int>(m_rows.size())) return;
  const WordRow& sentence = m_rows[static_cast<std::size_t>(row)];
  CString name = sentence.ScorePart.RecordFile;
  // Without a stored name one is made from the sentence and the local time, giving a download a
  // file to go to.
  if (name.IsEmpty()) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    name.Format("%s_%.4d%.2d%.2d%.2d%.2d%.2d.wav", sentence.Publishid.GetString(), local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  }
  const CString url = sentence.ScorePart.RecordFileUrl;
  const int itemId = sentence.ItemID;
  HWND self = m_hWnd;
  std::weak_ptr<bool> alive = m_alive;
  // The setter passes through two closures and is moved out once, at the final Play; sharing it
  // spares copies on the way.
  auto shared = std::make_shared<CFollowResultHandler::StateSetter>(std::move(setter));
  m_worker->PostTask([this, self, alive, name, url, itemId, shared] {
    // A recording's name becomes a path below userdata\Record only as one plain file name.
    CString path;
    if (IsConfinedFileName(name)) {
      path.Format("%s%s\\Record\\%s", AppPaths::GetAppDirectory().GetString(), "\\userdata", name.GetString());
    }
    const auto exists = [&path] { return !path.IsEmpty() && win::IsRegularFile(win::ResolvePath(path.str())); };
    // Downloads only when the file is missing and an address is known. The table is marked as
    // downloaded only after a successful fetch.
    if (!path.IsEmpty() && !exists() && !url.IsEmpty()) {
      if (IsWebAddress(url) && CDownLoadFile::DownloadFile(url, path, CString(), 0, false, m_transfer)) {
        CTblOpr::setFileDownloaded(name, itemId, "record", m_tables.HomeworkTables());
      } else {
        VEK_LOG(LOG_ERROR, "Follow result: recording of item %d not fetched", itemId);
      }
    }
    // Asked again because the download may have created the file. An empty path counts as missing
    // and ends in the expired warning.
    const bool there = exists();
    CMessageWindow::Post(self, [this, self, alive, path, there, shared] {
      if (auto a = alive.lock(); !a || !*a) return;
      if (!there) {
        m_openers.ShowWarning(self, 0, "录音已经过期", 3000, -1, 100);
        return;
      }
      Play(path, 0, 0, std::move(*shared));
    });
  });
}

void CFollowResultWnd::Play(const CString& file, std::int64_t begin, std::int64_t end,
                            CFollowResultHandler::StateSetter setter) {
  // Another row may have started while a recording was being fetched, so its setter gets false
  // before the new one takes its place.
  ResetPlayback();
  m_pending = std::move(setter);
  HWND self = m_hWnd;
  std::weak_ptr<bool> alive = m_alive;
  // Player events are passed on through the window's queue, so StopPlayer does not release the
  // player from inside the player's own callback.
  auto post = [self, alive](std::function<void()> task) {
    CMessageWindow::Post(self, [alive, task = std::move(task)] {
      if (auto a = alive.lock(); a && *a) task();
    });
  };
  m_player->SetOnEnd([this, post] { post([this] { StopPlayer(); }); });
  m_player->SetOnTime([this, post](std::int64_t t, std::int64_t) {
    post([this, t] {
      // An end of 0 means play to the end of the file. A sentence from 2.5 to 4.0 seconds starts
      // at 2500 and stops at the first reported time of 4000 or more.
      if (m_endMs > 0 && t >= m_endMs) StopPlayer();
    });
  });
  m_endMs = end;
  // When the file cannot be opened the setter gets false and is dropped, leaving the row idle.
  if (m_player->Open(file) == 0) {
    ResetPlayback();
    return;
  }
  m_player->Play(2);
  if (begin > 0) m_player->SetTime(begin);
  // The row turns to playing only now, after the file has opened and playback was started.
  if (m_pending) m_pending(true);
}
