/*
 * Shows a finished dub and brings its composed video to the service and to the player. InitWindow
 * fills the page from the handler's dub, then reaches PrepareVideo directly or after the
 * homework's own windows have closed. PrepareVideo looks at the stored upload row and the disk and
 * chooses between playing, downloading, uploading and reporting a missing file; the upload state
 * picks the tab to show. Download and progress results are posted back to the window and test
 * m_alive before they touch the frame, so the controls and the player are used on the window's
 * thread.
 */
#include "client/practice/dub/dub_result_frame.h"

#include <string>
#include <utility>

#include "client/core/app_paths.h"
#include "client/core/forced_end.h"
#include "client/core/frame_state.h"
#include "client/core/item_text.h"
#include "client/core/log.h"
#include "client/core/media_player.h"
#include "client/core/message_window.h"
#include "client/core/practice_helpers.h"
#include "client/core/window_messages.h"
#include "client/db/dub_video_table.h"
#include "client/practice/dub/dub_util.h"
#include "client/practice/dub/dub_video.h"
#include "client/practice/dub/dub_window.h"
#include "client/server/download_file.h"
#include "client/ui/common_control_ui.h"
#include "client/ui/frame_makers.h"
#include "client/popups/video_control_wnd.h"
#include "client/ui/star_icon.h"
#include "platform/win/clock.h"
#include "platform/win/file.h"

using namespace DuiLib;

namespace {

// Accepts null, so a control that the layout does not contain is skipped.
void SetVisible(CControlUI* control, bool visible) {
  if (control != nullptr) control->SetVisible(visible);
}

// Job services of which only the request services are filled.
JobServices RequestServices(const JobServices::Requests& requests) {
  JobServices services;
  services.requests = requests;
  return services;
}

CContainerUI* AsContainer(CControlUI* control) {
  return control != nullptr ? static_cast<CContainerUI*>(control->GetInterface("IContainer")) : nullptr;
}

}  // namespace

CDubResultFrame::CDubResultFrame(const CString& homeworkId, int module, bool viewMode, DubData& dubs,
                                 const WindowOpeners& openers, const JobServices::Requests& requests)
    // The result page takes no score replies: its handler adjusts no word scores; it uploads the
    // video through the request services handed.
    : CImgCacheQueueInterface(requests.config, requests.network, requests.lookups),
      m_homeworkId(homeworkId),
      m_handler(RequestServices(requests), dubs),
      m_module(module),
      m_viewMode(viewMode),
      m_openers(openers),
      m_alive(std::make_shared<bool>(true)) {
  m_handler.SetHomeworkId(homeworkId);
  m_handler.SetUseListResult(viewMode);
}

// Dropping the token makes the weak copies taken in PrepareVideo and Upload expire, so a task
// still queued finds lock() empty and leaves the frame alone. The player is null when InitWindow
// never ran, hence the test.
CDubResultFrame::~CDubResultFrame() {
  ClearRequests();
  m_alive.reset();
  if (m_video) {
    m_video->Stop();
    m_video->Release();
  }
}

// The lambda holds references, the request services included, so all three must live as long as
// windows can be made. The frame copies the openers into a member of its own.
void CDubResultFrame::RegisterMaker(FrameMakers& makers, DubData& dubs, const WindowOpeners& openers,
                                    const JobServices::Requests& requests) {
  makers.Register("CDubResultFrame", [&dubs, &openers, &requests](const FrameArgs& args) {
    auto* frame = new CDubResultFrame(args.Get<CString>(0), args.Get<int>(1), args.Get<bool>(2), dubs, openers, requests);
    return MadeFrame{frame, &frame->PaintManager()};
  });
}

void CDubResultFrame::Later(unsigned delayMs, std::function<void()> task) {
  DubWindow::Later(m_hWnd, m_alive, delayMs, std::move(task));
}

// ---- creation ------------------------------------------------------------------------------------

void CDubResultFrame::InitWindow() {
  FrameState::SetCurrentWindow(m_hWnd);
  m_handler.SetOwnerWindow(m_hWnd, m_openers);
  m_handler.SetListItem(m_module);

  // The order matters here: the player is made for the host control found first, and the control
  // bar is then given a reference to the finished player.
  m_player = F("player");
  m_video = DubWindow::MakeVideoPlayer(m_hWnd, m_alive, m_player,
                                       [this](std::int64_t time, std::int64_t length) { OnPlayTime(time, length); });
  m_controlBar = DubWindow::CreateControlBar(m_hWnd, m_alive, *m_video, [this](int command) { OnVideoControl(command); });
  // The bar is placed once after 300 ms; the regular placing comes from kControlBarTimer, which
  // stays off until PlayVideo starts it.
  Later(300, [this] { DubWindow::PlaceControlBar(m_hWnd, m_controlBar, m_player); });
  ::KillTimer(m_hWnd, kControlBarTimer);
  if (m_controlBar != nullptr) {
    m_controlBar->ShowWindow(false, false);
    m_controlBar->SetPaused(0);
  }

  const DubStruct& dub = m_handler.Dub();
  for (const char* name : {"dub_name", "dub_name_2"}) {
    if (CControlUI* label = F(name)) label->SetText(dub.name.GetString());
  }
  if (CControlUI* intro = F("intro")) intro->SetText(dub.introduction.GetString());
  if (CContainerUI* tags = AsContainer(F("tags"))) {
    // Whatever labels the container already holds are removed first. The level leads and the
    // themes follow, so a dub with a level and two themes gets three labels.
    tags->RemoveAll();
    if (!dub.level.IsEmpty()) tags->Add(CDubHandler::CreateTagLabel(dub.level));
    for (const CString& theme : dub.themes) tags->Add(CDubHandler::CreateTagLabel(theme));
  }
  SetStarIcon(F("LblStarLayout_3"), m_handler.GetDubScore(m_viewMode), true);
  if (CControlUI* finish = F("finish_time")) finish->SetText(m_handler.GetUpdateTime().GetString());
  ShowCompleteButton(false);
  ShowCover();

  // A dub with a score detail, or one shown in view mode, has no homework windows to wait for.
  // Otherwise the hand-over is delayed, so InitWindow can return before another window is opened
  // over this one.
  if (m_handler.HasScoreDetail() || m_viewMode) {
    PrepareVideo();
  } else {
    Later(100, [this] { HomeworkHandOver(); });
  }
}

// The spacing of the button's row changes with it, 5 with the button and 15 without, so the button
// should be switched here and not by SetVisible alone.
void CDubResultFrame::ShowCompleteButton(bool shown) {
  CControlUI* complete = F("complete_btn");
  SetVisible(complete, shown);
  if (complete != nullptr && complete->GetParent() != nullptr) {
    complete->GetParent()->SetAttribute("childpadding", shown ? "5" : "15");
  }
}

// Only swaps the visible layers and asks for the cover picture; a playing video is neither paused
// nor stopped.
void CDubResultFrame::ShowCover() {
  SetVisible(m_player, false);
  SetVisible(F("cover_layout"), true);
  if (CControlUI* cover = F("cover")) LoadImage(cover, m_handler.Dub().cover, 0, 0);
}

// ---- the homework's result windows first ---------------------------------------------------------

void CDubResultFrame::HomeworkHandOver() {
  // The feedback notice is opened only when the first call answers -1. Both ways lead to the
  // polling, which goes straight on to the video when no window is open.
  if (m_openers.ShowHomeworkFail(m_hWnd, m_homeworkId) == -1) {
    m_openers.ShowHomeworkFeedback(m_hWnd, m_homeworkId, 3000);
  }
  WaitForHomeworkWindows(kHomeworkPolls);
}

// Checks first and waits afterwards, so the video is prepared without delay when nothing is open.
// Starting from 30, it reschedules itself for 30 down to 1 and stops waiting at 0, about 30 s
// later, even if a window is still there.
void CDubResultFrame::WaitForHomeworkWindows(int pollsLeft) {
  const bool open = ::FindWindow("NorvaneHomeworkResultFrame", nullptr) != nullptr ||
                    ::FindWindow("ScoreRankFrame", nullptr) != nullptr;
  if (!open || pollsLeft <= 0) {
    // The poll count can be logged as seconds only while kHomeworkPollMs is 1000.
    if (open) VEK_LOG(LOG_WARNING, "[dub] homework result windows still open after %d s", kHomeworkPolls);
    PrepareVideo();
    return;
  }
  Later(kHomeworkPollMs, [this, pollsLeft] { WaitForHomeworkWindows(pollsLeft - 1); });
}

// ---- the video -----------------------------------------------------------------------------------

CString CDubResultFrame::VideoFileOf(const CString& md5) const {
  // Only a digest names a file of the temporary folder.
  if (DubVideoCommand::IsDigest(md5)) return AppPaths::GetAppDirectory() + "\\ffmpeg\\temp\\" + md5 + ".mp4";
  // An empty name is the ordinary case of no stored digest and is not logged. Both cases fall back
  // to the composed file, whose name is the same for every dub.
  if (!md5.IsEmpty()) VEK_LOG(LOG_WARNING, "[dub] video name refused: %s", md5.GetString());
  return AppPaths::GetAppDirectory() + "\\ffmpeg\\video_final.mp4";
}

// An uploaded dub and view mode never upload: the file named by the handler's digest is played, or
// fetched first when it is not on the disk. Otherwise the digest comes from the stored row, and
// there are three outcomes: no file gives kMissing, a file with a score detail gives kUploadFailed
// and leaves the retry to the user, and a file without one is uploaded at once.
void CDubResultFrame::PrepareVideo() {
  m_prepared = true;
  ShowCover();
  const CString dubId = m_handler.Dub().id;
  if (DubVideoTbl::IsVideoUploaded(m_homeworkId, dubId) || m_viewMode) {
    m_videoPath = VideoFileOf(m_handler.GetVideoMd5());
    if (::PathFileExists(m_videoPath.GetString())) {
      PlayVideo();
      return;
    }
    SetUploadState(kFetching);
    const CString url = m_handler.GetVideoUrl();
    const CString path = m_videoPath;
    // The job works on copies of the address, path and window handle. It carries this only for the
    // posted task, which uses it after the token test.
    std::weak_ptr<bool> alive = m_alive;
    HWND self = m_hWnd;
    // The job keeps its own copy of the transfer inputs: it may run after the window is gone.
    DubUtil::RunJob("DubResultVideo", [alive, self, url, path, this, transfer = m_handler.Transfer()] {
      ::Sleep(1000);
      // Playback is posted only when the helper reports success and the file is really on the
      // disk.
      if (!CDownLoadFile::EnsureLocalCopy(url, path, transfer) || !::PathFileExists(path.GetString())) {
        VEK_LOG(LOG_ERROR, "[dub] uploaded video not downloaded: %s", url.GetString());
        return;
      }
      CMessageWindow::Post(self, [alive, this] {
        if (alive.lock()) PlayVideo();
      });
    });
    return;
  }
  CString fileId, md5;
  int status = 0;
  DubVideoTbl::Select(m_homeworkId, dubId, fileId, md5, status);
  m_videoPath = VideoFileOf(md5);
  if (!::PathFileExists(m_videoPath.GetString())) {
    SetUploadState(kMissing);
  } else if (m_handler.HasScoreDetail()) {
    SetUploadState(kUploadFailed);
  } else {
    Upload();
  }
}

// The state is the index into tabs, so the enum values and this order must change together:
// kUploading is 2 and shows tab_3 alone. Ending with the cover takes a playing video out of sight
// at each change of state.
void CDubResultFrame::SetUploadState(int state) {
  m_uploadState = state;
  const char* tabs[] = {"tab_1", "tab_2", "tab_3", "tab_4"};
  for (int i = 0; i < 4; ++i) SetVisible(F(tabs[i]), i == state);
  ShowCover();
}

void CDubResultFrame::Upload() {
  SetUploadState(kUploading);
  std::weak_ptr<bool> alive = m_alive;
  HWND self = m_hWnd;
  // The first callback touches the controls directly, so it has to be called on the window's
  // thread; the progress callback posts its work instead.
  m_handler.UploadVideo(
      [alive, this](int state) {
        if (!alive.lock()) return;
        // The bytes may all have gone out before the store refused them: not complete.
        ShowCompleteButton(false);
        SetUploadState(state);
      },
      // The upload reports from its pool thread.
      [alive, self, this](double percent) {
        CMessageWindow::Post(self, [alive, this, percent] {
          if (alive.lock()) OnUploadProgress(percent);
        });
      });
}

void CDubResultFrame::OnUploadProgress(double percent) {
  if (::FindWindow("DubResultFrame", nullptr) == nullptr) return;
  if (CControlUI* control = F("upload_progress")) {
    // The bar cuts the fraction off while the text rounds it: 42.7 sets the bar to 42 and the
    // label to 43%.
    if (auto* bar = static_cast<CProgressUI*>(control->GetInterface("Progress"))) bar->SetValue(static_cast<int>(percent));
  }
  CString text;
  text.Format("视频上传中, 请稍等...%.0f%%", percent);
  if (CControlUI* label = F("upload_txt")) label->SetText(text.GetString());
  // The threshold lets a computed value just under 100 count as complete, and the IsPlaying test
  // keeps a repeated final report from restarting the video. The button shown here is hidden again
  // when the state callback arrives.
  if (percent > 99.9999 && !m_video->IsPlaying()) {
    PlayVideo();
    ShowCompleteButton(true);
  }
}

// From here on the timer makes the bar follow the player every 500 ms; a further call replaces the
// same timer instead of adding one. Playing starts only when Open answers 1.
void CDubResultFrame::PlayVideo() {
  ::SetTimer(m_hWnd, kControlBarTimer, 500, nullptr);
  SetVisible(F("cover_layout"), false);
  SetVisible(m_player, true);
  if (m_video->Open(m_videoPath) == 1) m_video->Play(2);
  if (m_controlBar != nullptr) m_controlBar->SetPaused(0);
}

void CDubResultFrame::OnVideoControl(int command) {
  SetVisible(F("cover_layout"), false);
  SetVisible(m_player, true);
  if (command == 1) {
    m_video->Pause();
  } else if (command == 0) {
    // The position is a fraction of the length. At 0.5 play resumes where it was; at 0.995 the
    // video counts as finished and is opened again to start from the beginning.
    if (!m_video->HasPlayer() || m_video->GetPosition() > 0.99f) m_video->Open(m_videoPath);
    m_video->Play(2);
  }
}

void CDubResultFrame::OnPlayTime(std::int64_t timeMs, std::int64_t lengthMs) {
  DubWindow::PostPlayTime(m_controlBar, timeMs, lengthMs);
}

// ---- closing -------------------------------------------------------------------------------------

void CDubResultFrame::Close() {
  const bool homework = IsNonZeroText(m_homeworkId);
  const char* question = homework
                             ? "{p 5}{g 1}是否确定退出? 视频上传尚未成功, 老师将无法查看你的配音视频{/g}{/p}"
                             : "{p 5}{g 1}是否确定退出? 视频上传尚未成功, 退出将可能丢失你的配音视频{/g}{/p}";
  // The question is asked only for a fresh dub whose row does not have status 1. The status starts
  // at 0, so a lookup that fills nothing counts as not uploaded. The answer 0 keeps the window
  // open.
  if (!m_viewMode && !m_handler.HasScoreDetail()) {
    CString fileId, md5;
    int status = 0;
    DubVideoTbl::Select(m_homeworkId, m_handler.Dub().id, fileId, md5, status);
    if (status != 1 && m_openers.ShowConfirm(m_hWnd, question, "", "", 1, 0, 0) == 0) return;
  }
  m_video->Stop();
  m_video->Release();
  DubWindow::HandBack(m_homeworkId, m_openers);
}

void CDubResultFrame::OnClick(TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  const CString name = msg.pSender->GetName().c_str();
  // Both buttons leave through Close, so the question about an unfinished upload applies to
  // either.
  if (name == "CloseBtn" || name == "complete_btn") {
    Close();
  } else if (name == "reupload_btn") {
    Upload();
  }
}

void CDubResultFrame::Notify(TNotifyUI& msg) {
  if (msg.sType == DUI_MSGTYPE_WINDOWINIT || msg.sType == DUI_MSGTYPE_LINK) return;
  FrameSkeleton::Notify(msg);
}

// ---- messages ------------------------------------------------------------------------------------

LRESULT CDubResultFrame::OnTimer(UINT, WPARAM wParam, LPARAM, BOOL& bHandled) {
  // Other timers are left unhandled, so they can go on to further handling.
  bHandled = wParam == kControlBarTimer ? TRUE : FALSE;
  if (wParam == kControlBarTimer) DubWindow::PlaceControlBar(m_hWnd, m_controlBar, m_player);
  return 0;
}

LRESULT CDubResultFrame::OnClose(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  // The bar may already be gone with its owner, hence the IsWindow test. Clearing the pointer
  // keeps later calls from using a destroyed window; the player is only stopped here and released
  // in the destructor.
  if (uMsg == WM_DESTROY) {
    ::KillTimer(m_hWnd, kControlBarTimer);
    if (m_controlBar != nullptr && ::IsWindow(m_controlBar->GetHWND())) ::DestroyWindow(m_controlBar->GetHWND());
    m_controlBar = nullptr;
    if (m_video) m_video->Stop();
  }
  return FrameSkeleton::OnClose(uMsg, wParam, lParam, bHandled);
}

LRESULT CDubResultFrame::OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  bHandled = TRUE;
  // Windows uses the low four bits of the command itself, so they are masked off: 0xF063 becomes
  // 0xF060, which is SC_CLOSE.
  if ((wParam & 0xFFF0) == SC_CLOSE) ForcedEnd::ForceCloseProgram();
  return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
}

LRESULT CDubResultFrame::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  if (uMsg == WM_MEDIA_END) {
    bHandled = TRUE;
    DubWindow::RewindAfterEnd(m_hWnd, m_alive, m_controlBar, *m_video, m_videoPath, m_player);
    return 1;
  }
  return FrameSkeleton::HandleCustomMessage(uMsg, wParam, lParam, bHandled);
}
