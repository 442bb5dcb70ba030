// The item window base: creation, Init, message routing, word audio and answer video, control
// windows, timers, clicks and the system commands.
#include "client/exam/common_frame_wnd.h"

#include <cmath>
#include <ctime>

#include "client/core/app_paths.h"
#include "client/core/choose_scores.h"
#include "client/core/forced_end.h"
#include "client/core/paper_root_record.h"
#include "client/core/log.h"
#include "client/core/main_requests.h"
#include "client/core/media_player.h"
#include "client/core/message_payload.h"
#include "client/core/message_window.h"
#include "client/core/string_util.h"
#include "client/core/vek_global.h"
#include "client/core/window_messages.h"
#include "client/db/homework_item_db.h"
#include "client/db/paper_tables.h"
#include "client/db/parse_paper.h"
#include "client/db/resource_tables.h"
#include "client/db/resource_util.h"
#include "client/db/tbl_opr.h"
#include "client/db/user_tables.h"
#include "client/exam/audio_control_wnd.h"
#include "client/exam/item_scroll_bar.h"
#include "client/exam/upload_wait.h"
#include "client/exam/volume_ctrl_wnd.h"
#include "client/paper/paper_download_mgr.h"
#include "client/ui/cef_browser_ui.h"
#include "client/ui/control_display.h"
#include "platform/win/file.h"
#include "platform/win/window.h"

using namespace DuiLib;

// Runs the window shared by the item pages, from setup to the close request. FrameInit finds the
// controls, builds the paths, creates the player and the item tree, and ends early through
// ExitItemWindow when the paper has no items. After that, messages, notifications and timers are
// routed to small handlers that share the selection, the run state, the media state and the
// control pointers. The player calls back on another thread, so its callbacks only post messages.
// Text sent with a message is taken over from the message by its handler.
CCommonFrameWnd::CCommonFrameWnd(const JobServices& services, CHomeworkTime& homeworkTime, RunState& run,
                                 const WindowOpeners& openers)
    : m_services(services), m_openers(openers), m_homeworkTime(homeworkTime), m_runState(run) {}

// Lowers the shared alive flag before anything is torn down, so that a holder of the flag sees the
// window as gone. The player is stopped and released before it is dropped, because its time
// callback uses this object.
CCommonFrameWnd::~CCommonFrameWnd() {
  *m_alive = false;
  m_sel.Clear();
  if (m_media.player) {
    m_media.player->Stop();
    m_media.player->Release();
    m_media.player.reset();
  }
  if (m_media.recorder.IsRecording()) m_media.recorder.StopRecord();
}

const std::vector<std::string>& CCommonFrameWnd::ClientClasses() const {
  static const std::vector<std::string> classes{"ButtonUI", "OptionUI"};
  return classes;
}

// ---- paths ----------------------------------------------------------------------------------------

CString CCommonFrameWnd::GetViewPath(const CString& subFolder, const CString& fileName) const {
  CString path;
  path.Format("%s\\%s\\%s\\view\\%s", m_paths.paperRoot.GetString(), m_open.pubNo.GetString(), subFolder.GetString(),
              fileName.GetString());
  return path;
}

CString CCommonFrameWnd::GetMaterialPath(const CString& fileName) const {
  CString path;
  path.Format("%s\\%s\\material\\%s", m_paths.paperRoot.GetString(), m_open.pubNo.GetString(), fileName.GetString());
  return path;
}

CString CCommonFrameWnd::GetRecordPath(const CString& fileName) const {
  CString path;
  path.Format("%s\\record\\%s", m_paths.userDataDir.GetString(), fileName.GetString());
  return path;
}

// Stamps the name with local time, zero padded so that names sort by time: "a" on 5 March 2024 at
// 09:07:02 gives "a_20240305090702.wav". tm_year counts from 1900 and tm_mon from 0, hence the two
// additions. The resolution is one second.
CString CCommonFrameWnd::MakeRecordFileName(const CString& name) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  CString file;
  file.Format("%s_%.4d%.2d%.2d%.2d%.2d%.2d.wav", name.GetString(), local.tm_year + 1900, local.tm_mon + 1,
              local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  return file;
}

CString CCommonFrameWnd::GetAnswerPagePath(int number) const {
  CString path;
  path.Format("%s\\%s\\Answer\\Answer\\answer_%d.html", m_paths.paperRoot.GetString(), m_open.pubNo.GetString(),
              number);
  return path;
}

// Tries mp3, then mpg, then mp4, and returns the first file that exists. When sound and video
// share a name, the mp3 wins; an empty result means none was found.
CString CCommonFrameWnd::FindMaterialMedia(const CString& pubNo, const CString& name) const {
  for (const char* format : {"%s\\%s\\material\\%s.mp3", "%s\\%s\\material\\%s.mpg", "%s\\%s\\material\\%s.mp4"}) {
    CString path;
    path.Format(format, m_paths.paperRoot.GetString(), pubNo.GetString(), name.GetString());
    if (::PathFileExists(path.GetString())) return path;
  }
  return "";
}

// ---- creation -------------------------------------------------------------------------------------

void CCommonFrameWnd::FrameInit() {
  VEK_LOG(LOG_DEBUG, "CCommonFrameWnd::Init() begin>>");
  m_paperReader = GetPaperDownloadMgr().GetReader(m_open.pubNo);
  if (HasHomework()) {
    tag_HomeworkItem homework;
    // An empty parent id and "0" both mean that the homework has no parent. The flag found here
    // later keeps UpdateRedoButton from showing the button and makes FinishHomeworkResult hide the
    // bottom panel.
    if (HomeworkList::LoadHomework(m_open.homeworkId, homework) && !homework.ParentHWID.IsEmpty() &&
        homework.ParentHWID != "0") {
      m_parentColumn112 = HomeworkList::GetHomework(homework.ParentHWID).FirstColumnID == "112";
    }
    // Both calls depend on m_run.restart: on a restart the first may clear the paper's stored
    // scores, and the second makes a new sequence id instead of looking up the stored one.
    UpdateHomeworkPoints();
    InitSeqId();
  }

  // Must come before the first use of m_controls below. A lookup may find nothing in a given
  // layout, so the pointers are tested before use.
  FindFrameControls();

  if (m_controls.multiPractiseTips != nullptr) {
    ControlDisplay::ShowHomeworkReadCount(m_controls.multiPractiseTips, m_open.homeworkId, m_run.redo,
                                          m_runState.homeworkReview.load());
  }
  // This copy serves the rest of the window's life: the completion test below and CanShowAnswer
  // read it.
  HomeworkList::LoadHomework(m_open.homeworkId, m_homework);
  m_wait.ClearDone();

  CString colorSample;
  CConfigTable::GetValue("User", "ColorSample", colorSample);
  // atoi turns an empty or non-numeric setting into 0.
  m_scores.colorSample = atoi(colorSample.GetString());
  BuildPaths();
  CreateMediaPlayer();

  // Remembers the layout's own width, so that expanding the banner can set it again.
  if (m_controls.leftBanner != nullptr) m_bannerWidth = m_controls.leftBanner->GetFixedWidth();
  // The index counts from 1, so the first item reads as "1/count".
  m_sel.index = 1;
  if (m_controls.selectIdxTxt != nullptr) {
    CString text;
    text.Format("%d/%d", m_sel.index, m_sel.count);
    m_controls.selectIdxTxt->SetText(text.GetString());
    m_controls.selectIdxTxt->SetFixedWidth(60);
  }
  ShowHistoryScoreButtons(true);

  BuildItemTree();
  // A count already set is kept; only 0 is replaced by the number of items in the tree.
  if (m_sel.count == 0) m_sel.count = static_cast<int>(m_sel.items.size());
  if (m_sel.count == 0) {
    ::MessageBox(m_hWnd, "数据异常(1), 请重试", "", MB_OK);
    VEK_LOG(LOG_ERROR, "No data found in paper, pubno=%s, homeworkid=%s", m_open.pubNo.GetString(),
            m_open.homeworkId.GetString());
    // Leaves before the timer that hides the main window is set. Passing false means the exit
    // question can still be asked.
    ExitItemWindow(false);
    return;
  }

  VEK_LOG(LOG_DEBUG, "Init() init Volume ");
  if (m_popups.Volume() == nullptr) {
    m_popups.CreateVolume(m_hWnd);
    m_popups.HideVolume();
  }

  RefreshSelectionStatus();
  ShowPaperName();
  StyleMainScrollBar();

  m_media.wordAudioPlaying = false;
  ::SetTimer(m_hWnd, itemtimer::kHideMain, 500, nullptr);
  VEK_LOG(LOG_INFO, "initcomplete");
  OnPageInitComplete();

  ResourceDetailRow detail;
  CResourceDetailTable::getRowByPubNo(m_open.pubNo, &detail, "", false, "");
  // Homework carries its own completion; free practice takes it from the paper's resource row. The
  // limit of 99.9999 allows for rounding: 99.99995 counts as complete, 99.99 does not.
  const double completion = HasHomework() ? m_homework.Complete : detail.CompleteRate;
  m_wrongbook.SetCompleteAtOpening(completion > 99.9999);

  m_popups.CreateControlsLater(m_hWnd);
  VEK_LOG(LOG_DEBUG, "CCommonFrameWnd::Init() end<<");
}

void CCommonFrameWnd::FindFrameControls() {
  m_controls.maxBtn = Find("Common_MaxBtn");
  m_controls.restoreBtn = Find("Common_RestoreBtn");
  m_controls.bannerCollapseBtn = Find("LeftBannerCollapseBtn");
  m_controls.bannerExpandBtn = Find("LeftBannerExpandBtn");
  m_controls.leftBanner = Find("LeftBannerLayout");
  m_controls.mainContent = Find("MainContentPanel");
  m_controls.volumeBtn = Find("VolumeBtn");
  m_controls.cefContent = Find("CefContent");
  m_controls.checkHistoryBtn = Find("CheckHistoryScoreBtn");
  m_controls.checkHistoryDescBtn = Find("CheckHistoryScoreDescBtn");
  m_controls.historyScoreBtn = Find("HistoryScoreBtn");
  m_controls.selectIdxTxt = Find("SelectIdxTxt");
  m_controls.returnBtn = Find("ReturnToFrameBtn");
  m_controls.returnDescBtn = Find("ReturnToFrameDescBtn");
  m_controls.itemName = Find("ItemName");
  m_controls.unitName = Find("UnitName");
  m_controls.recordStopBtn = Find("RecordStopBtn");
  m_controls.recordStopGif = Find("RecordStopGif");
  m_controls.multiPractiseTips = Find("LbMutilPractiseTips");
}

// appDir comes first because the load, user data and page paths are built from it. The paper root
// is separate: it is worked out from the score record and the configured data folder. The path
// getters above give usable results only after this has run.
void CCommonFrameWnd::BuildPaths() {
  m_paths.appDir = AppPaths::GetAppDirectory();
  m_paths.loadDir = m_paths.appDir + "\\load";
  m_paths.userDataDir = m_paths.appDir + "\\userdata";
  m_paths.paperRoot = PaperRootRecord::FolderOf(m_services.scores.paperRoot,
                                                ProgramConfigRecord::DataFolder(m_services.requests.config));
  m_paths.defaultPage.Format("%s\\default.html", m_paths.loadDir.GetString());
  m_paths.loadingPage.Format("%s\\Skin\\WebSite\\loading.html", m_paths.appDir.GetString());
}

void CCommonFrameWnd::CreateMediaPlayer() {
  m_media.player = std::make_unique<CMediaPlayer>();
  // The player's callbacks run on its event thread: they only post.
  HWND self = m_hWnd;
  // The end callback captures the window handle and the raw player pointer, not this object. The
  // pointer travels in wParam and tells the receiver which player finished.
  CMediaPlayer* player = m_media.player.get();
  m_media.player->SetOnEnd([self, player] {
    HWND parent = ::GetParent(self);
    ::PostMessage(parent != nullptr && ::IsWindow(parent) ? parent : self, WM_MEDIA_END,
                  reinterpret_cast<WPARAM>(player), 0);
  });
  // This callback does use the window object, so it must not run once the window is gone; the
  // destructor stops and drops the player for that reason.
  m_media.player->SetOnTime(
      [this](std::int64_t position, std::int64_t length) { PostMediaProgress(position, length); });
}

void CCommonFrameWnd::ShowPaperName() {
  if (m_controls.itemName == nullptr) return;
  PaperRow paper;
  // Papers of the "Symbol" category show a picture named after the paper number instead of text; a
  // missing row falls through to the plain name.
  if (CPaperTable::getPaperRowByPubNo(m_open.pubNo, paper) != 0 && paper.Category == "Symbol") {
    CString image;
    image.Format("Symbol\\CommonFrame_Icon\\Icon_Paper_%s.png", m_open.pubNo.GetString());
    m_controls.itemName->SetBkImage(image.GetString());
    m_controls.itemName->SetAttribute("padding", "0,0,0,0");
    m_controls.itemName->SetFixedHeight(32);
    m_controls.itemName->SetFixedWidth(96);
    // Switched off so that the fixed width of 96 is not replaced by one measured from the text.
    m_controls.itemName->SetAttribute("autocalcwidth", "false");
    m_controls.itemName->SetAttribute("align", "left");
  } else {
    m_controls.itemName->SetText(CStringUtil::ReplaceLineBreaks(m_open.paperName).GetString());
  }
}

void CCommonFrameWnd::StyleMainScrollBar() { ThinItemScrollBar(Find("MainFrame")); }

// ---- routing --------------------------------------------------------------------------------------

LRESULT CCommonFrameWnd::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  // The handled flag is local and ignored: a move is always passed on to the base class, whatever
  // OnMove sets.
  if (uMsg == WM_MOVE) {
    BOOL handled = TRUE;
    OnMove(uMsg, wParam, lParam, handled);
  } else if (uMsg == WM_PAINT) {
    // Placed again on painting, since an anchor can shift with the layout while the window itself
    // stays still.
    m_popups.PlaceVisibleControl(m_hWnd, m_slots.materialAnchor, m_slots.recordAnchor);
  }
  return FrameSkeleton::HandleMessage(uMsg, wParam, lParam);
}

LRESULT CCommonFrameWnd::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  switch (uMsg) {
    case WM_MOVE:
    case WM_PAINT:
      bHandled = FALSE;  // placed in HandleMessage; default processing follows
      return 0;
    case WM_COPYDATA:
      return OnCopyData(uMsg, wParam, lParam, bHandled);
    case WM_WORD_SOUND:
      return OnWordAudio(wParam, lParam);
    case WM_CHOICE_ANSWER:
      return OnChoiceAnswer(uMsg, wParam, lParam, bHandled);
    case WM_RELOAD_PAGE:
      // The cast gives null when the control is absent or is not a browser, and the request is
      // then ignored.
      if (auto* page = dynamic_cast<CCefBrowserUI*>(m_controls.cefContent)) page->Reload();
      return 0;
    case WM_CHOICE_SCORED:
      return OnUpdateChsTaskCount(uMsg, wParam, lParam, bHandled);
    case WM_ANSWER_VIDEO:
      return OnAnswerVideo(wParam);
    case WM_REDO:
      // The redo flag is set and the wait ended before ShowResult runs, so it starts from the new
      // state.
      m_run.redoRequested = true;
      m_wait.End();
      ShowResult(1);
      return 0;
    case WM_EXIT_WITHOUT_ASKING:
      // True skips both the warning about scoring in progress and the exit question.
      ExitItemWindow(true);
      return 0;
    case WM_APPLY_ZOOM:
      if (auto* page = dynamic_cast<CCefBrowserUI*>(m_controls.cefContent)) {
        // The zoom is written with two decimals: 1.5 becomes "setZoom(1.50)".
        page->ExecuteJavaScriptFormat("setZoom(%.02f)", HomeworkItemDb::WebViewZoom(m_services.requests.config));
      }
      return 0;
    default:
      bHandled = FALSE;
      return 0;
  }
}

// Picks the handler by notification type. Window initialisation and types not listed here are
// dropped without effect.
void CCommonFrameWnd::Notify(TNotifyUI& msg) {
  const CDuiString& type = msg.sType;
  if (type == DUI_MSGTYPE_WINDOWINIT) {
    return;
  } else if (type == DUI_MSGTYPE_CLICK) {
    OnClick(msg);
  } else if (type == DUI_MSGTYPE_SELECTCHANGED) {
    OnSelectChanged(msg);
  } else if (type == DUI_MSGTYPE_ITEMCLICK) {
    OnItemClick(msg);
  } else if (type == DUI_MSGTYPE_KILLFOCUS) {
    OnKillFocus(msg);
  } else if (type == DUI_MSGTYPE_SETFOCUS) {
    OnSetFocus(msg);
  } else if (type == DUI_MSGTYPE_LINK) {
    OnLink(msg);
  }
}

void CCommonFrameWnd::OnKillFocus(TNotifyUI& msg) {
  // The sender is tested for null first because volumeBtn may be null too, and two null pointers
  // would compare equal.
  if (msg.pSender != nullptr && msg.pSender == m_controls.volumeBtn) {
    m_popups.HideVolume();
  }
}

// ---- satellite windows ----------------------------------------------------------------------------

LRESULT CCommonFrameWnd::OnMove(UINT, WPARAM, LPARAM, BOOL& bHandled) {
  m_popups.PlaceVolume(m_hWnd, true);
  m_popups.PlaceVisibleControl(m_hWnd, m_slots.materialAnchor, m_slots.recordAnchor);
  bHandled = FALSE;
  return 0;
}

// Reached on the player's event thread through the callback set in CreateMediaPlayer, so it may
// only post and must not touch controls.
int CCommonFrameWnd::PostMediaProgress(std::int64_t position, std::int64_t length) {
  return m_popups.PostProgress(position, length);
}

// Events 0 and 1 go straight to the play methods, and event 2 moves the playing position. Any
// window other than the material one counts as the recording's. With event 2 this method takes
// ownership of ratio; a null ratio means position 0.
void CCommonFrameWnd::OnControlWindowEvent(CAudioControlWnd* window, int event, float* ratio) {
  const bool material = window == m_popups.Material();
  if (event == 0 || event == 1) {
    if (material) {
      PlayMaterialAudio(event);
    } else {
      PlayRecording(event);
    }
    return;
  }
  if (event != 2) return;
  // The ratio is read before the heap value is freed.
  const float value = ratio != nullptr ? *ratio : 0.0f;
  // Freed before the checks below, so that an early return does not leak it.
  delete ratio;
  if (!m_media.player) return;
  // When nothing is playing, the matching source is started first, so that the position applies to
  // opened media.
  if (!m_media.player->IsPlaying()) {
    if (material) {
      PlayMaterialAudio(0);
    } else {
      PlayRecording(0);
    }
  }
  m_media.player->SetPosition(value);
}

// ---- word audio and answer video ------------------------------------------------------------------

namespace {

// A name that can stand as one path component: no separator, "..", drive or control character.
bool IsPlainPathName(const CString& name) {
  // Adds to the shared name check a ban on colons, which could name a drive or a stream, and on
  // control characters.
  if (!CParsePaper::IsPlainName(name) || name.Find(':') >= 0) return false;
  for (int i = 0; i < name.GetLength(); ++i) {
    // Read as unsigned, or bytes of multibyte text would be negative and pass for control
    // characters: 0xC4 must count as 196, not -60.
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (c < 0x20 || c == 0x7F) return false;
  }
  return true;
}

}  // namespace

// Plays the dictionary sound of a word, with an optional suffix after the first underscore. With
// "apple_1" the split is at 5, the word is "apple", the suffix is "1", and the file looked for is
// "apple_1.mp3". A missing file ends the request silently.
LRESULT CCommonFrameWnd::OnWordAudio(WPARAM wParam, LPARAM lParam) {
  // Keeps an absent payload apart from an empty text. The text is taken before any return, so the
  // payload is not left behind.
  const bool hasText = wParam != 0;
  const CString text = msgpayload::TakeText<WM_WORD_SOUND>(wParam);
  // Runs for any lParam, so a message with a value other than 1 simply stops the sound that is
  // playing.
  if (m_media.player && m_media.player->IsPlaying()) {
    m_media.player->Stop();
    m_media.player->Release();
  }
  if (lParam != 1 || !hasText || !m_media.player) return 0;
  const int split = text.Find('_');
  CString word = CStringUtil::TrimToWordCore(split >= 0 ? text.Left(split) : text);
  CString joined = word;
  if (split >= 0) {
    const CString suffix = text.Mid(split + 1);
    // Word and suffix come from the message and become part of a file name. Each is checked before
    // the path is built, so that neither can lead out of the media folder.
    if (!IsPlainPathName(suffix)) return 0;
    joined = word + "_" + suffix;
  }
  if (!IsPlainPathName(word)) return 0;
  CString path;
  path.Format("%s%s\\WordDict\\media\\%s.mp3", m_paths.appDir.GetString(), "\\userdata", joined.GetString());
  if (!::PathFileExists(path.GetString())) return 0;
  m_media.player->SetMediaPath(path);
  if (m_media.player->Open(path) != 1) return 0;
  m_media.player->Play(2);
  // Set only after the file was opened and started; the early returns above leave the flag as it
  // was.
  m_media.wordAudioPlaying = true;
  return 0;
}

// OnGetChooseDetail gets the message first. If it sets its flag, its result is returned and the
// payload is left alone, because the text can be taken only once. Otherwise the text is taken here
// and handed on for scoring.
LRESULT CCommonFrameWnd::OnChoiceAnswer(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  BOOL own = FALSE;
  const LRESULT result = OnGetChooseDetail(uMsg, wParam, lParam, own);
  if (own) {
    bHandled = TRUE;
    return result;
  }
  const CString answer = msgpayload::TakeText<WM_CHOICE_ANSWER>(wParam);
  VEK_LOG(LOG_DEBUG, "OnGetChooseDetail choose=%s", answer.GetString());
  ChooseScores::GetChooseScore(m_open.pubNo, m_open.homeworkId, answer, static_cast<int>(lParam), m_open.followUpId,
                               m_services);
  bHandled = TRUE;
  return 0;
}

LRESULT CCommonFrameWnd::OnAnswerVideo(WPARAM wParam) {
  CString name = msgpayload::TakeText<WM_ANSWER_VIDEO>(wParam);
  // The message writes the extension with a hyphen: "lesson1-mp4" becomes "lesson1.mp4".
  name.Replace("-mp4", ".mp4");
  const CString path = GetMaterialPath(name);
  // The path is used only if the name is a single plain component and the file exists; both
  // failures give the user the same warning.
  if (IsPlainPathName(name) && ::PathFileExists(path.GetString())) {
    m_openers.ShowPlayer(m_hWnd, path.GetString());
  } else {
    ShowWarningText("视频资源不存在", 3000);
  }
  return 0;
}

// ---- timers ---------------------------------------------------------------------------------------

LRESULT CCommonFrameWnd::OnTimer(UINT, WPARAM wParam, LPARAM, BOOL& bHandled) {
  // The copy-data, hide, close and show-page timers fire once and are killed in their own case.
  // The blink and use-time timers keep running until something else stops them, and the result
  // timeout is left to OnResultTimeout. Unknown ids are reported as unhandled.
  switch (wParam) {
    case itemtimer::kCopyData:
      // Sent rather than posted, so OnCopyData has returned before the timer is killed. It
      // receives zero for both parameters and must accept that.
      SendMessage(WM_COPYDATA, 0, 0);
      ::KillTimer(m_hWnd, itemtimer::kCopyData);
      break;
    case itemtimer::kHideMain:
      if (HWND main = m_openers.MainWindow()) ::PostMessage(main, WM_HIDE_MAIN, 0, 0);
      ::KillTimer(m_hWnd, itemtimer::kHideMain);
      break;
    case itemtimer::kClose:
      ::KillTimer(m_hWnd, itemtimer::kClose);
      ::PostMessage(m_hWnd, WM_CLOSE, 1, 0);
      break;
    case itemtimer::kShowPage:
      ::KillTimer(m_hWnd, itemtimer::kShowPage);
      if (m_controls.cefContent != nullptr) m_controls.cefContent->SetVisible(true);
      break;
    case itemtimer::kResultTimeout:
      OnResultTimeout();
      break;
    case itemtimer::kRecordBlink:
      m_media.blink.Tick(m_controls.recordStopBtn, m_controls.recordStopGif);
      break;
    case itemtimer::kUseTime:
      m_bars.UpdateUseTime();
      break;
    default:
      bHandled = FALSE;
      return 0;
  }
  bHandled = TRUE;
  return 0;
}

LRESULT CCommonFrameWnd::OnRecordLevel(UINT, WPARAM wParam, LPARAM, BOOL& bHandled) {
  // Feeds the same blink object that the blink timer ticks, so the incoming level can affect the
  // next tick.
  m_media.blink.OnLevel(static_cast<unsigned>(wParam));
  bHandled = TRUE;
  return 0;
}

// ---- clicks and system commands -------------------------------------------------------------------

void CCommonFrameWnd::ShowWarningText(const std::string& text, int ms) {
  m_openers.ShowWarning(m_hWnd, 0, text, ms, 0, 100);
}

// Matches most controls by layout name, but next and previous by pointer, since those are held in
// m_slots. The first match wins, so a control with one of the names tested earlier never reaches
// the pointer tests.
void CCommonFrameWnd::OnClick(TNotifyUI& msg) {
  CControlUI* sender = msg.pSender;
  if (sender == nullptr) return;
  const std::string name = sender->GetName();
  if (name == "Common_CloseBtn") {
    ExitItemWindow(false);
  } else if (name == "BtnRank") {
    m_openers.ShowScoreRank(m_hWnd, m_open.homeworkId.GetString(), "");
  } else if (name == "ViewZoom") {
    m_openers.ShowWebViewFontConfig(m_hWnd, sender);
  } else if (name == "Common_MaxBtn") {
    // Goes through the system command, so OnSysCommand swaps the two buttons after the window has
    // really changed.
    SendMessage(WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  } else if (name == "Common_RestoreBtn") {
    SendMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
  } else if (name == "LeftBannerCollapseBtn") {
    // The tree panel folds away (a fixed width of 0 would let it take a share of the window).
    sender->SetVisible(false);
    if (m_controls.bannerExpandBtn != nullptr) m_controls.bannerExpandBtn->SetVisible(true);
    if (m_controls.leftBanner != nullptr) m_controls.leftBanner->SetVisible(false);
  } else if (name == "LeftBannerExpandBtn") {
    sender->SetVisible(false);
    if (m_controls.bannerCollapseBtn != nullptr) m_controls.bannerCollapseBtn->SetVisible(true);
    if (m_controls.leftBanner != nullptr) {
      // Uses the width saved in FrameInit; the collapse branch only hides the panel.
      m_controls.leftBanner->SetFixedWidth(m_bannerWidth);
      m_controls.leftBanner->SetVisible(true);
    }
  } else if (sender == m_slots.nextBtn && m_slots.nextBtn != nullptr) {
    // The index changes first, because RefreshSelectionStatus takes no argument and works from the
    // shared selection.
    ++m_sel.index;
    RefreshSelectionStatus();
  } else if (sender == m_slots.prevBtn && m_slots.prevBtn != nullptr) {
    --m_sel.index;
    RefreshSelectionStatus();
  } else if (name == "CheckHistoryScoreBtn" || name == "CheckHistoryScoreDescBtn" || name == "HistoryScoreBtn") {
    ShowResult(0);
  } else if (name == "VolumeBtn") {
    m_popups.ToggleVolume(m_hWnd);
  } else if (name == "ReturnToFrameBtn" || name == "ReturnToFrameDescBtn") {
    // In a homework exam an item that already has a score cannot be repeated. The limit lies just
    // below zero, so a score of 0 counts as scored while -1 does not.
    if (CTblOpr::getHomeworkExam(m_open.homeworkId) && m_sel.current != nullptr &&
        m_sel.current->PointScore > -0.00001) {
      ShowWarningText("不可重复练习哦", 3000);
      return;
    }
    if (HasHomework() && HomeworkList::IsOvertimeLocked(m_open.homeworkId)) {
      ShowWarningText("作业已经补交, 不可重复练习", 3000);
      return;
    }
    RefreshSelectionStatus();
  } else if (name == "BtnWrongbook") {
    MainRequests::ShowMainAndWrongbook(m_openers.MainWindow());
  } else if (name == "BtnFix") {
    // One button serves several steps: its user data names the action, and unknown data does
    // nothing.
    const CDuiString data = sender->GetUserData();
    if (data == "fix") {
      // Both flags change before the refresh, so that the item is shown in correction mode rather
      // than as a detail view.
      m_open.wrongbookDetail = false;
      m_open.wrongbookMode = true;
      RefreshSelectionStatus();
    } else if (data == "next") {
      // The next mistake comes from the service's list, which holds this one until the
      // correction's answers are submitted: the list is asked for once they are.
      sender->SetEnabled(false);
      const CString mistake = m_open.followUpId;
      VEK_LOG(LOG_INFO, "Next mistake after %s once submitted", mistake.GetString());
      const CString account = ResourceRows::Of(m_services).GetCurrentUserInfo().Account;
      // The callback may run after this window has closed, so it captures copies of the mistake id
      // and the openers instead of this object.
      UploadWait::WhenMistakeReported(m_hWnd, mistake, account, [mistake, openers = m_openers] {
        VEK_LOG(LOG_INFO, "Next mistake after %s", mistake.GetString());
        msgpayload::Post<WM_WRONGBOOK_TEXT>(openers.MainWindow(), std::make_unique<CString>(mistake));
      });
    } else if (data == "wrongbookhomework_continue") {
      m_openers.OpenHomeworkById(m_open.homeworkId, true);
    } else if (data == "wrongbookhomework_finish") {
      m_openers.OpenHomeworkById(m_open.homeworkId, false);
    }
  }
}

LRESULT CCommonFrameWnd::OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  // Closing by system command ends the whole program, not just this window; the close button takes
  // the other way, through ExitItemWindow.
  if (wParam == SC_CLOSE) ForcedEnd::ForceCloseProgram();
  // The style is compared before and after default processing, so the buttons swap only if the
  // maximised state really changed. A command that leaves it alone, such as a move, does not touch
  // them.
  const bool zoomed = (::GetWindowLongPtr(m_hWnd, GWL_STYLE) & WS_MAXIMIZE) != 0;
  const LRESULT result = CWindowWnd::HandleMessage(uMsg, wParam, lParam);
  const bool nowZoomed = (::GetWindowLongPtr(m_hWnd, GWL_STYLE) & WS_MAXIMIZE) != 0;
  if (zoomed != nowZoomed) {
    // Exactly one of the two buttons shows after a change. ExitItemWindow relies on this: it reads
    // a visible maximise button as a window that is not maximised.
    if (m_controls.maxBtn != nullptr) m_controls.maxBtn->SetVisible(!nowZoomed);
    if (m_controls.restoreBtn != nullptr) m_controls.restoreBtn->SetVisible(nowZoomed);
  }
  bHandled = TRUE;
  return result;
}

// ---- small helpers of the derived windows ---------------------------------------------------------

void CCommonFrameWnd::ShowListenButtons(bool visible) {
  // Windows without these buttons leave the slots null, and the call then has no effect; the other
  // show helpers work the same way.
  if (m_slots.listenBtn != nullptr) m_slots.listenBtn->SetVisible(visible);
  if (m_slots.listenDescBtn != nullptr) m_slots.listenDescBtn->SetVisible(visible);
}

void CCommonFrameWnd::ShowReplayButtons(bool visible) {
  if (m_slots.replayBtn != nullptr) m_slots.replayBtn->SetVisible(visible);
  if (m_slots.replayDescBtn != nullptr) m_slots.replayDescBtn->SetVisible(visible);
}

void CCommonFrameWnd::ShowSelectIndex(bool visible) {
  if (m_controls.selectIdxTxt != nullptr) m_controls.selectIdxTxt->SetVisible(visible);
}

// Free practice may always show answers, and so may homework whose column is neither "88" nor "1"
// and is not accepted by CheckResource. For the rest, answers stay hidden only while
// ShowAnswerTime is 1 and Expire is 0: column "1" with 1 and 0 gives false, with 1 and 1 gives
// true. It reads m_homework, so FrameInit must have loaded it.
bool CCommonFrameWnd::CanShowAnswer() const {
  if (!HasHomework()) return true;
  if (m_homework.FirstColumnID != "88" && m_homework.FirstColumnID != "1" &&
      !CResourceUtil::CheckResource(m_homework.FirstColumnID)) {
    return true;
  }
  return !(m_homework.ShowAnswerTime == 1 && m_homework.Expire == 0);
}
