/*
 * Keeps three views in step with the run state: page 0 for reading and writing, 1 for the result,
 * 2 while marking runs. InitWindow caches the controls and picks the first page; clicks and topic
 * changes then come in through Notify. Submit goes through RunJob, which copies the input into a
 * shared EssayRun, blocks in the loading window and lets ApplyRun copy the results back. The
 * result page itself is opened by the WM_ESSAY_MARKED message, not by Submit's return code.
 * Control pointers may be null when the layout lacks a name, so they are tested before use.
 */
#include "client/practice/Essay/essay_prac_frame.h"

#include <utility>
#include <vector>

#include "client/core/data_folder.h"
#include "client/core/file_util.h"
#include "client/core/frame_state.h"
#include "client/core/homework_time.h"
#include "client/core/item_text.h"
#include "client/core/log.h"
#include "client/core/main_wnd_records.h"
#include "client/core/message_payload.h"
#include "client/core/message_window.h"
#include "client/core/string_util.h"
#include "client/core/thread_pool.h"
#include "client/core/vek_global.h"
#include "client/core/web_host.h"
#include "client/core/window_messages.h"
#include "client/db/essay_table.h"
#include "client/db/homework_item_db.h"
#include "client/db/homework_list.h"
#include "client/db/user_tables.h"
#include "client/practice/Essay/essay_topics.h"
#include "client/practice/textbook/practice_stat_recorder.h"
#include "client/server/account_switches.h"
#include "client/server/net_check.h"
#include "client/ui/cef_browser_ui.h"
#include "client/ui/dialog_builder_callback.h"
#include "client/ui/frame_makers.h"
#include "platform/win/window.h"

using namespace DuiLib;

namespace {

// SetTimer, the KillTimer calls and OnTimer must all use this one id.
constexpr UINT_PTR kUseTimeTimer = 1056;
// 320 s, which is 20 s more than the job's own limit of 300 s (essay_job::kMarkSeconds), so the
// job can reach its limit and report a code before the loading window gives up.
constexpr int kSubmitLoadingMs = 320000;

// One job of the pool: it holds the run record, so a window closed mid-run costs nothing.
class EssayPoolJob : public ThreadRequest {
 public:
  explicit EssayPoolJob(std::shared_ptr<EssayRun> run) : run_(std::move(run)) {}
  int Execute() override {
    essay_job::Run(*run_);
    // Set only after Run has written its results: RunJob reads the plain result fields only once
    // it sees true, and the atomic store orders them before the flag.
    run_->finished.store(true);
    // The job owns itself once the pool has accepted it, so it must come from new and no member
    // may be touched after this line. The run record lives on while the window still holds its
    // share.
    delete this;
    return 1;
  }

 private:
  std::shared_ptr<EssayRun> run_;
};

// Answers null both for a missing control and for one of another kind, because GetInterface yields
// null when the name does not match.
CTabLayoutUI* EssayTabOf(CControlUI* c) {
  return c != nullptr ? static_cast<CTabLayoutUI*>(c->GetInterface("TabLayout")) : nullptr;
}

CCefBrowserUI* EssayBrowserOf(CControlUI* c) {
  return c != nullptr ? static_cast<CCefBrowserUI*>(c->GetInterface("CefBrowser")) : nullptr;
}

// The page's zoom follows the web-view font setting (the memo of the run's configuration).
void EssaySetWebViewZoom(CCefBrowserUI* page, const ProgramConfigRecord& config) {
  // The factor is sent with two decimals, so 1.5 becomes setZoom(1.50).
  if (page != nullptr) page->ExecuteJavaScriptFormat("setZoom(%.02f)", HomeworkItemDb::WebViewZoom(&config));
}

// A text as a JavaScript string literal (JSON form).
std::string EssayJsString(const CString& text) {
  // The result carries its own quotes: the text a"b comes out as "a\"b". Callers must not add a
  // second pair.
  std::string out = "\"";
  // The bytes are read as unsigned: where char is signed, the bytes of Chinese characters would be
  // negative, pass the test below 0x20 and be escaped as control characters. As it is, they are
  // copied unchanged.
  for (unsigned char c : std::string(text.GetString())) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      // Escaped so that essay text cannot form a tag such as a closing script tag inside the
      // page's script.
      case '<': out += "\\u003c"; break;
      default:
        if (c < 0x20) {
          char buf[8];
          snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

void EssaySetPaper(CCefBrowserUI* page, const CString& desc) {
  // No quotes around %s, since EssayJsString supplies them; an empty description becomes
  // setPaper("").
  if (page != nullptr) page->ExecuteJavaScriptFormat("setPaper(%s)", EssayJsString(desc).c_str());
}

}  // namespace

CEssayPraticeFrame::CEssayPraticeFrame(CHomeworkTime& homeworkTime, const WindowOpeners& openers,
                                       const ProgramConfigRecord& config, const JobServices::Requests& requests)
    : m_homeworkTime(homeworkTime), m_openers(openers), m_config(config), m_requests(requests) {}

CEssayPraticeFrame::~CEssayPraticeFrame() {
  if (m_hWnd != nullptr) ::KillTimer(m_hWnd, kUseTimeTimer);
}

void CEssayPraticeFrame::RegisterMaker(FrameMakers& makers, CHomeworkTime& homeworkTime, const WindowOpeners& openers,
                                       const ProgramConfigRecord& config, const JobServices::Requests& requests) {
  // The services are captured by reference, so they must outlive the registration as well as the
  // windows made from it. The parameters are set before the frame is handed back, because
  // InitWindow reads them.
  makers.Register("CEssayPraticeFrame", [&homeworkTime, &openers, &config, &requests](const FrameArgs& args) {
    auto* frame = new CEssayPraticeFrame(homeworkTime, openers, config, requests);
    frame->SetHostName(args.Get<CString>(0));
    frame->SetOpenOnResult(args.Get<bool>(1) ? 1 : 0);
    frame->SetParam(args.Get<EssayPracParam>(2));
    return MadeFrame{frame, &frame->PaintManager()};
  });
}

CControlUI* CEssayPraticeFrame::Find(const char* name) const {
  // FindControl is not a const method, hence the cast; the lookup itself changes nothing in this
  // window.
  return const_cast<CPaintManagerUI&>(m_pm).FindControl(name);
}

// Example: "Hello  world\r\nagain" turns into "Hello world again" and counts 3; the two blanks
// made from "\r\n" collapse into one. Words are what blanks separate, so a stretch of Chinese
// characters without blanks counts as one.
int CEssayPraticeFrame::CountWords(const CString& text) {
  CString s = text;
  s.Replace('\r', ' ');
  s.Replace('\n', ' ');
  CStringUtil::CollapseBlanks(s);
  std::vector<CString> pieces = CStringUtil::SplitByChar(s, ' ');
  // Only a leading blank makes an empty first piece.
  if (!pieces.empty() && pieces.front().IsEmpty()) pieces.erase(pieces.begin());
  return static_cast<int>(pieces.size());
}

CString CEssayPraticeFrame::ResultUrl(int envType, const CString& seqId, const ProgramConfig& config) {
  const CString base = EssayResultBase(envType, config);
  // Without a host the answer is an empty text rather than a bare path.
  if (base.IsEmpty()) return CString();
  CString url;
  url.Format("%s/zw/pc-result.html?seq_id=%s", base.GetString(), CStringUtil::UrlEncode(seqId, false).GetString());
  return url;
}

void CEssayPraticeFrame::InitWindow() {
  m_lbTitle = Find("lbTitle");
  m_lbTextCount = Find("lbTextCount");
  m_lbEdit = Find("lbEdit");
  m_tbUnderPannel = EssayTabOf(Find("tbUnderPannel"));
  m_tbViewPage = EssayTabOf(Find("tbViewPage"));
  CControlUI* edit = Find("edPratice");
  m_edPratice = edit != nullptr ? static_cast<CRichEditUI*>(edit->GetInterface("RichEdit")) : nullptr;
  m_btnSubmit = Find("btnSubmit");
  m_btnScore = Find("btnScore");
  m_btnPratice = Find("btnPratice");
  m_btnMax = Find("btnMax");
  m_btnRestore = Find("btnRestore");
  m_btnClose = Find("btnClose");
  m_cefResult = EssayBrowserOf(Find("cefResult"));
  m_cefSubject = EssayBrowserOf(Find("cefSubject"));

  if (m_lbTitle != nullptr) m_lbTitle->SetText(m_param.Title.GetString());
  if (m_edPratice != nullptr) {
    m_edPratice->SetText(m_param.Draft.GetString());
    // Puts the caret behind the loaded draft, so that typing continues it.
    m_edPratice->SetSel(m_edPratice->GetTextLength(), -1);
  }
  UpdateWordCount();
  // Remembered for SaveDraft: if a draft existed and the student erases it, the empty text must
  // still be written over the stored one.
  m_hadDraft = m_param.Draft.IsEmpty() ? 0 : 1;
  if (m_edPratice != nullptr) ApplyThinScrollBar(m_edPratice);
  const bool empty = m_edPratice == nullptr || m_edPratice->GetText().IsEmpty();
  if (m_btnSubmit != nullptr) m_btnSubmit->SetEnabled(!empty);
  if (m_lbEdit != nullptr) m_lbEdit->SetText(empty ? "开始写作" : "修改作文");
  if (m_btnScore != nullptr) {
    if (m_param.SeqID.IsEmpty()) {
      m_btnScore->SetVisible(false);
    } else {
      m_btnScore->SetVisible(true);
      // Only an essay of type 3 with Marked 0 is still waiting for the teacher. Its longer caption
      // needs a wider button: 170 instead of 120, with the icon moved 40 to the right (from 110 to
      // 150).
      if (m_param.HomeworkType != 3 || m_param.Marked != 0) {
        m_btnScore->SetText("查看上回成绩");
        m_btnScore->SetAttribute("bkimage", "file='Common/Icon_Check_Score.png' dest='110,6,128,24'");
        m_btnScore->SetFixedWidth(120);
      } else {
        m_btnScore->SetText("上次成绩: 等待老师批阅");
        m_btnScore->SetAttribute("bkimage", "file='Common/Icon_Check_Score.png' dest='150,6,168,24'");
        m_btnScore->SetFixedWidth(170);
      }
      // Loaded ahead while the page may still be hidden, because ViewLastScore only switches to
      // page 1 and loads nothing.
      LoadResultPage(m_param.SeqID);
    }
  }
  InitTopic();
  ShowUnderPanel(0);
  // The global result-view state counts only for homework; the maker's open-on-result flag opens
  // page 1 in every mode.
  const bool viewing = !m_param.HomeworkID.IsEmpty() && FrameState::homeworkResultView.load();
  ShowPage(viewing || m_openOnResult == 1 ? 1 : 0);
  // The window keeps its input-method context: the window layer offers no per-window detach (the
  // desktop's input method is one context for the whole program).
  if (m_param.HomeworkType == 3) VEK_LOG(LOG_INFO, "essay type is HOMEWORK_TYPE_ESSAY_SPEC");
  // Pasting stays refused (the layout's box refuses it) unless the developer switch allows it.
  if (DataFolder::GetTestIniValue("UI", "allow_paste") == "1" && m_edPratice != nullptr) {
    m_edPratice->SetAttribute("allowpaste", "true");
  }
}

void CEssayPraticeFrame::InitTopic() {
  if (m_cefSubject != nullptr) {
    m_cefSubject->LoadUrl(m_config.Get().dataFolder + "\\common\\pc-paper.html");
    EssaySetWebViewZoom(m_cefSubject, m_config);
  }
  EssaySetPaper(m_cefSubject, m_param.Desc);
  // An essay without topics is done here: its page shows Desc and the topic row is left as the
  // layout has it.
  if (m_param.HasChild == 0) return;
  if (CControlUI* ver = Find("VerSelect")) ver->SetVisible(true);
  auto* hor = static_cast<CContainerUI*>(Find("HorSelect") != nullptr ? Find("HorSelect")->GetInterface("Container")
                                                                        : nullptr);
  essay_topics::Fill(&m_pm, hor, m_param.ChildIDList, m_param.Draft, m_param.ActiveChildID);
}

void CEssayPraticeFrame::Notify(TNotifyUI& msg) {
  if (msg.sType == "click") {
    OnClick(msg);
  } else if (msg.sType == "textchanged") {
    if (msg.pSender != nullptr && msg.pSender == m_edPratice) UpdateWordCount();
  } else if (msg.sType == "selectchanged") {
    OnTopicSelected(msg);
  }
}

// Runs once the selection has really moved, whereas OnTopicClick runs before that. The new topic
// is written to the table at once, not with the draft, and the option's user data supplies the
// subject text for the page.
void CEssayPraticeFrame::OnTopicSelected(TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  const CString name = msg.pSender->GetName().c_str();
  if (name.Find("OpDesc") < 0) return;
  const CString topic = essay_topics::TopicId(name);
  if (topic.IsEmpty()) return;
  m_param.ActiveChildID = topic;
  EssayTbl::SetActiveChild(m_param.HomeworkID, m_param.ExamID, m_param.EssayID, m_param.ActiveChildID);
  EssaySetPaper(m_cefSubject, msg.pSender->GetUserData().c_str());
  if (m_lbEdit != nullptr) {
    const bool empty = m_edPratice == nullptr || m_edPratice->GetText().IsEmpty();
    CString text;
    text.Format("%s（%s）", empty ? "开始写作" : "修改作文", msg.pSender->GetText().c_str());
    m_lbEdit->SetText(text.GetString());
  }
  // A sequence id means an earlier mark exists, so the score link comes back; btnPratice hides it
  // when writing starts.
  if (!m_param.SeqID.IsEmpty()) {
    if (CControlUI* score = Find("hlScore")) score->SetVisible(true);
  }
}

// Asks before a topic change throws away written text. With no words in the box the change goes
// through without a question, and a click on the topic already selected does nothing.
void CEssayPraticeFrame::OnTopicClick(TNotifyUI& msg) {
  auto* clicked = msg.pSender != nullptr ? static_cast<COptionUI*>(msg.pSender->GetInterface("Option")) : nullptr;
  if (clicked == nullptr || clicked->IsSelected()) return;
  if (GetWordCount() > 0) {
    const int answer = m_openers.ShowConfirm(m_hWnd, "{g 1}更换作文选题将会清空编辑中的作文\n是否确定更换选题?{/g}",
                                              "", "", 0, 1, 0);
    if (answer == 1) {
      ClearEssay();
      UpdateWordCount();
    } else {
      // The kit selects the clicked option after this click: select the old one again then.
      COptionUI* previous = essay_topics::Selected(static_cast<CContainerUI*>(
          Find("HorSelect") != nullptr ? Find("HorSelect")->GetInterface("Container") : nullptr));
      // Read now because the ShowUnderPanel(0) at the end of this method changes it; the posted
      // step runs later and brings the editor panel back if it was open.
      const bool editing = m_tbUnderPannel != nullptr && m_tbUnderPannel->GetCurSel() == 1;
      CMessageWindow::Post(m_hWnd, [this, previous, editing] {
        if (previous != nullptr) previous->Selected(true);
        if (editing) {
          if (CControlUI* score = Find("hlScore")) score->SetVisible(false);
          ShowUnderPanel(1);
        }
      });
    }
  }
  ShowUnderPanel(0);
}

int CEssayPraticeFrame::GetWordCount() const {
  return m_edPratice != nullptr ? CountWords(m_edPratice->GetText().c_str()) : 0;
}

void CEssayPraticeFrame::UpdateWordCount() {
  const int count = GetWordCount();
  // Counts words, not characters, so a text of blanks alone cannot be submitted.
  if (m_btnSubmit != nullptr) m_btnSubmit->SetEnabled(count > 0);
  if (m_lbTextCount != nullptr) {
    CString text;
    text.Format("字数:  %d", count);
    m_lbTextCount->SetText(text.GetString());
  }
}

void CEssayPraticeFrame::OnClick(TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  const CString name = msg.pSender->GetName().c_str();
  if (name == "btnMax") {
    ::SendMessage(m_hWnd, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  } else if (name == "btnRestore") {
    ::SendMessage(m_hWnd, WM_SYSCOMMAND, SC_RESTORE, 0);
  } else if (name == "btnPratice") {
    if (CControlUI* score = Find("hlScore")) score->SetVisible(false);
    ShowUnderPanel(1);
    // The practice is recorded once per window, however often the student reopens the editor.
    if (m_statRecorded == 0) {
      PracticeStatRecorder().Record(4, m_param.EssayID);
      m_statRecorded = 1;
    }
  } else if (name == "btnClose") {
    OnCloseClick();
  } else if (name == "btnSubmit") {
    Submit();
  } else if (name == "btnScore") {
    ViewLastScore();
  } else if (name == "BtnRank") {
    m_openers.ShowScoreRank(m_hWnd, m_param.HomeworkID.GetString(), "");
  } else if (name == "ViewZoom") {
    m_openers.ShowWebViewFontConfig(m_hWnd, msg.pSender);
  } else if (name == "BtnWrongbook") {
    // The order matters: the main window is first told to come back, then to open the
    // wrong-question book.
    msgpayload::Post<WM_RETURN_TO_MAIN>(m_openers.MainWindow());
    msgpayload::Post<WM_MAIN_WRONGBOOK>(m_openers.MainWindow(), 1);
  } else if (name.Find("OpDesc") >= 0) {
    OnTopicClick(msg);
  }
}

int CEssayPraticeFrame::ViewPage() const { return m_tbViewPage != nullptr ? m_tbViewPage->GetCurSel() : -1; }
int CEssayPraticeFrame::UnderPanel() const {
  return m_tbUnderPannel != nullptr ? m_tbUnderPannel->GetCurSel() : -1;
}

void CEssayPraticeFrame::ShowUnderPanel(int page) {
  if (m_tbUnderPannel == nullptr) return;
  // Panel 0 gets the low strip of 100, any other panel the editor's height of 287.
  m_tbUnderPannel->SetFixedHeight(page == 0 ? 100 : 287);
  m_tbUnderPannel->SelectItem(page);
}

// Besides selecting the tab, this sets what depends on the page: translation is on and the rank
// button possible only on page 1, while the use time shows on the others. Pages 0 and 2 therefore
// leave the same state behind.
void CEssayPraticeFrame::ShowPage(int page) {
  AccountSwitches::SetTranslateSwitch(m_config.Get().dataFolder, m_param.HomeworkID, page == 1);
  CControlUI* rank = Find("BtnRank");
  if (page == 1) {
    if (rank != nullptr) rank->SetVisible(HomeworkList::IsRankVisible(m_param.HomeworkID));
    ShowUseTime(false);
  } else {
    if (rank != nullptr) rank->SetVisible(false);
    ShowUseTime(true);
  }
  if (m_tbViewPage != nullptr) m_tbViewPage->SelectItem(page);
}

void CEssayPraticeFrame::ShowUseTime(bool show) {
  if (!IsNonZeroText(m_param.HomeworkID)) return;
  CControlUI* label = Find("UseTime");
  // Nothing to do when the label is already as wanted: going from page 0 to 2 keeps the running
  // timer instead of starting it again.
  if (label == nullptr || label->IsVisible() == show) return;
  label->SetVisible(show);
  if (show) {
    // Shown at once, since the first tick arrives only after a second.
    UpdateUseTime();
    ::SetTimer(m_hWnd, kUseTimeTimer, 1000, nullptr);
  } else {
    ::KillTimer(m_hWnd, kUseTimeTimer);
  }
}

void CEssayPraticeFrame::UpdateUseTime() {
  if (CControlUI* label = Find("UseTime")) {
    // The text is worked out afresh from the time keeper instead of being counted up here, so late
    // or merged timer ticks do not make it drift.
    label->SetText(ItemText::FormatMinSec(m_homeworkTime.GetStartTime()).GetString());
  }
}

LRESULT CEssayPraticeFrame::OnTimer(UINT, WPARAM wParam, LPARAM, BOOL& bHandled) {
  if (wParam == kUseTimeTimer) UpdateUseTime();
  bHandled = TRUE;
  return 0;
}

// The job's closing code becomes the answer. A refused start answers -1 too, so Submit reports it
// like a failed marking.
int CEssayPraticeFrame::RunJob(int action, int timeoutMs) {
  if (RunOutstanding()) {
    VEK_LOG(LOG_WARNING, "essay job still running, request refused");
    return -1;
  }
  auto run = std::make_shared<EssayRun>();
  run->action = action;
  run->param = m_param;
  // The text is copied on the UI thread because the job must not touch the edit box.
  run->text = m_edPratice != nullptr ? CString(m_edPratice->GetText().c_str()) : CString();
  run->window = m_hWnd;
  run->openers = m_openers;
  run->requests = m_requests;
  m_run = run;
  auto* job = new EssayPoolJob(run);
  if (!VekGlobal::GetThreadPool().PostRequest(job)) {
    // A refused job never runs Execute, so it is freed here. The record must be dropped as well:
    // its finished flag would stay false and RunOutstanding would refuse every later run.
    delete job;
    m_run.reset();
    return -1;
  }
  const int code = m_openers.ShowLoading(m_hWnd, 0, timeoutMs);
  // The loading window may give up before the job ends: what the job leaves later is not applied.
  if (run->finished.load()) ApplyRun(*run);
  return code;
}

// Copies back only what the run really obtained, so a failed run leaves the old id and scores in
// place. The marked flag set here makes OnCloseClick refresh the score when the student leaves the
// result page.
void CEssayPraticeFrame::ApplyRun(const EssayRun& run) {
  if (run.marked) {
    m_param.SeqID = run.SeqID;
    m_param.Point = run.Point;
    m_markedFlag = 1;
  }
  if (run.scoresFetched) {
    m_param.Point = run.Point;
    m_param.AvgPoint = run.AvgPoint;
    m_param.MaxScore = run.MaxScore;
    if (m_edPratice != nullptr) m_edPratice->SetText("");
    m_param.Draft.Empty();
  }
  // Kept until Submit has shown it; a run without a message does not overwrite it.
  if (!run.mismatchMsg.IsEmpty()) m_mismatchMsg = run.mismatchMsg;
}

void CEssayPraticeFrame::Submit() {
  if (RunOutstanding()) {
    m_openers.ShowInfo(m_hWnd, "评分中, 请稍候", "确定", -1, -1, 0, false, true);
    return;
  }
  // Switched before RunJob because that call blocks until the loading window ends.
  ShowPage(2);
  const int code = RunJob(1, kSubmitLoadingMs);
  switch (code) {
    case -2:
      m_openers.ShowInfo(m_hWnd, "{g 1}该练习老师已经批改过, 不可以重复练习哦\n请退出并刷新练习列表~{/g}", "我知道了", -1,
                          -1, 0, false, true);
      ShowPage(0);
      break;
    case -1:
      ShowMarkFailed();
      break;
    case -3:
      if (m_mismatchMsg.IsEmpty()) m_mismatchMsg = "文本不和题意, 请修改";
      m_openers.ShowInfo(m_hWnd, m_mismatchMsg.GetString(), "确定", -1, -1, 0, false, true);
      // Cleared after showing, so that a later -3 without a message of its own falls back to the
      // standard text instead of repeating this one.
      m_mismatchMsg.Empty();
      // Selecting the tab alone is enough: ShowPage(2) has already set the rank button, use time
      // and translation as page 0 needs them.
      if (m_tbViewPage != nullptr) m_tbViewPage->SelectItem(0);
      break;
    case -4: {
      CControlUI* wrongbook = Find("BtnWrongbook");
      if (wrongbook == nullptr) break;
      wrongbook->SetVisible(true);
      HWND self = m_hWnd;
      // The half second gives the newly shown button time to be laid out; its position is read
      // when the step runs, not now. The openers are copied into the step, so it does not go
      // through this window object for them.
      CMessageWindow::PostDelayed(m_hWnd, 500, [self, wrongbook, openers = m_openers] {
        openers.ShowWrongbookTip(self, wrongbook->GetPos());
      });
      break;
    }
    // A success needs nothing here, because WM_ESSAY_MARKED opens the result page.
    default:
      break;
  }
}

void CEssayPraticeFrame::ShowMarkedResult(const CString& seqId) {
  m_param.SeqID = seqId;
  LoadResultPage(m_param.SeqID);
  ShowPage(1);
  // The homework's use time ends with a fresh result, but not when the window merely shows an old
  // one or has no real homework id.
  if (!FrameState::homeworkResultView.load() && IsNonZeroText(m_param.HomeworkID)) {
    m_homeworkTime.SetEnd(m_param.HomeworkID, true, false, true);
  }
  // The feedback window follows only when ShowHomeworkFail answers -1.
  if (m_openers.ShowHomeworkFail(m_hWnd, m_param.HomeworkID) == -1) {
    m_openers.ShowHomeworkFeedback(m_hWnd, m_param.HomeworkID, 3000);
  }
}

void CEssayPraticeFrame::LoadResultPage(const CString& seqId) {
  if (seqId.IsEmpty()) {
    ShowMarkFailed();
    return;
  }
  const CString url = ResultUrl(GetEnvType(), seqId, m_config.Get());
  if (m_cefResult == nullptr) return;
  m_cefResult->LoadUrl(url);
  EssaySetWebViewZoom(m_cefResult, m_config);
}

void CEssayPraticeFrame::ShowMarkFailed() {
  m_openers.ShowInfo(m_hWnd, "评分失败，请重试", "确定", -1, -1, 0, false, true);
  ShowPage(0);
}

// Relies on the page loaded earlier by InitWindow or ShowMarkedResult; the network is checked so
// that the student gets a message instead of an unloaded page.
void CEssayPraticeFrame::ViewLastScore() {
  if (CNetCheck::IsNetworkAvailable(m_requests.network)) {
    ShowPage(1);
  } else {
    m_openers.ShowInfo(m_hWnd, "当前无网络，无法查看历史成绩", "确定", -1, -1, 0, false, true);
  }
}

void CEssayPraticeFrame::SaveDraft(bool force) {
  // With no words now and no draft at opening, nothing is written. An erased draft gets past this
  // test through m_hadDraft, and ClearEssay gets past it with force.
  if (!force && GetWordCount() == 0 && m_hadDraft == 0) return;
  const CString draft = m_edPratice != nullptr ? CString(m_edPratice->GetText().c_str()) : CString();
  if (m_param.Mode == 2) {
    EssayTbl::UpdateDraft(m_param.EssayID, draft);
    // Only free practice tells the main window, handing over the essay id and the new draft; the
    // two Ex tables are updated without a message.
    msgpayload::Post<WM_ESSAY_STATE>(m_openers.MainWindow(),
                                     std::make_unique<MainWndTwoTexts>(MainWndTwoTexts{m_param.EssayID, draft}));
  } else if (m_param.Mode == 0) {
    EssayTbl::UpdateExDraft(EssayTbl::kHomeworkTable, m_param.HomeworkID, m_param.EssayID, draft, "");
  } else if (m_param.Mode == 1) {
    EssayTbl::UpdateExDraft(EssayTbl::kExamTable, m_param.ExamID, m_param.EssayID, draft, "");
  }
}

void CEssayPraticeFrame::ClearEssay() {
  if (m_edPratice != nullptr) m_edPratice->SetText("");
  m_param.Draft.Empty();
  // Forced because the box is now empty: without a draft at opening, SaveDraft would otherwise
  // skip the write.
  SaveDraft(true);
}

// Closes nothing itself: it stores what is pending and posts to the main window where to go next.
// Pages 0 and 2 save the draft; page 1 refreshes the score instead, and only after a fresh mark.
void CEssayPraticeFrame::OnCloseClick() {
  const int page = ViewPage();
  if (page == 0 || page == 2) {
    SaveDraft(false);
  } else if (page == 1 && m_markedFlag != 0) {
    // Cleared before the run, so that a second click on close does not start another refresh.
    m_markedFlag = 0;
    RunJob(2, 0);
  }
  // Exam essays are told apart by mode first; the host name matters only for the other two modes.
  if (m_param.Mode == 1) {
    msgpayload::PostText<WM_WRITE_TEXT>(m_openers.MainWindow(), m_param.ExamID.str());
  } else if (m_hostName == kHostSpecialTraining) {
    auto request = std::make_unique<MainWndMsgParam>();
    request->recreate = false;
    request->followUpMsg = WM_REFRESH_LIST;
    msgpayload::Post<WM_OPEN_ZXXL_DETAIL>(m_openers.MainWindow(), std::move(request));
  } else {
    msgpayload::Post<WM_RETURN_TO_MAIN>(m_openers.MainWindow());
  }
}

LRESULT CEssayPraticeFrame::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  if (uMsg == WM_ESSAY_MARKED) {
    const CString seq = msgpayload::TakeText<WM_ESSAY_MARKED>(wParam);
    // Posted only after a mark succeeded, also when the loading window gave up first.
    m_markedFlag = 1;
    ShowMarkedResult(seq);
    return 0;
  }
  if (uMsg == WM_APPLY_ZOOM) {
    // Both pages are set, the hidden one included, or it would appear in the old size when
    // switched to.
    EssaySetWebViewZoom(m_cefSubject, m_config);
    EssaySetWebViewZoom(m_cefResult, m_config);
    return 0;
  }
  // A second trigger for the count next to the textchanged notice; the key message still goes on
  // to the base class.
  if (uMsg == WM_KEYUP && m_edPratice != nullptr && m_pm.GetFocus() == m_edPratice) UpdateWordCount();
  return FrameSkeleton::HandleCustomMessage(uMsg, wParam, lParam, bHandled);
}

LRESULT CEssayPraticeFrame::OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  // The style is compared before and after the base class has acted, rather than judged by the
  // command. The buttons thus follow what the window really did, also when the command comes from
  // the system menu or is not carried out.
  const bool wasZoomed = (::GetWindowLongPtr(m_hWnd, GWL_STYLE) & WS_MAXIMIZE) != 0;
  const LRESULT result = FrameSkeleton::OnSysCommand(uMsg, wParam, lParam, bHandled);
  const bool nowZoomed = (::GetWindowLongPtr(m_hWnd, GWL_STYLE) & WS_MAXIMIZE) != 0;
  if (wasZoomed != nowZoomed) {
    if (m_btnMax != nullptr) m_btnMax->SetVisible(!nowZoomed);
    if (m_btnRestore != nullptr) m_btnRestore->SetVisible(nowZoomed);
  }
  return result;
}

LRESULT CEssayPraticeFrame::OnClose(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  // Stopped while the window handle is still valid; killing a timer that is not running does no
  // harm, so the destructor may repeat it.
  if (m_hWnd != nullptr) ::KillTimer(m_hWnd, kUseTimeTimer);
  return FrameSkeleton::OnClose(uMsg, wParam, lParam, bHandled);
}
