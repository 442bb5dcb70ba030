#pragma once
// CDubPracticeFrame ("DubPracticeFrame", opened for 1295): one dub from start to finish. The
// introduction page shows the video, the tags, the words and knowledge points (a local page in
// the browser control) and "action"; the practice page lists the sentences, plays each one,
// records the student over the muted segment and shows the sentence's score; the completion page
// plays the composed video and saves it, after which the main window opens the result (1296).
//
// The window owns its dubbing handler (recording, scoring, composition, submission) and two
// players: the video (into the host window of "player") and the student's recording. The source
// video is the handler's voice-free copy under "ffmpeg\temp" (downloaded once, kept only while
// its content matches the digest its name carries). Scoring replies arrive as WM_COPYDATA and are
// taken only for the handler's current task; timer 1004 ends a scoring that got no reply.
//
// Every delayed task and background result carries the window's alive token and its window as
// guard, so nothing queued reaches a closed window. Composition and submission run on a thread
// of the window while the loading window waits; the window joins it when it goes.
#include <cstdint>
#include <memory>

#include "client/frame/frame_skeleton.h"
#include "client/practice/dub/dub_handler.h"
#include "client/img_cache/img_cache_manager.h"
#include "platform/win/job_executor.h"

class FrameMakers;
class CMediaPlayer;
class CVideoControlWnd;

class CDubPracticeFrame : public FrameSkeleton, public CImgCacheQueueInterface {
 public:
  enum Page { kIntroPage = 0, kPracticePage = 1, kCompletePage = 2 };
  enum Action { kListening = 0, kRecording = 1, kPlayingBack = 2, kListenEnded = 3, kScoring = 4, kPlayEnded = 5 };
  static constexpr UINT_PTR kControlBarTimer = 888001;
  static constexpr UINT_PTR kSegmentTimer = 1047;
  static constexpr UINT_PTR kUseTimeTimer = 1056;

  // homeworkId: empty or "0" outside a homework; module: the dub list's module number.
  // The services are the run's (the score replies' adjustment), and so is the dubbing data (the
  // dub practised); the openers are those of its loading window, warnings and questions (its
  // handler and jobs copy them).
  CDubPracticeFrame(const CString& homeworkId, int module, const JobServices& services, DubData& dubs,
                    const WindowOpeners& openers);
  ~CDubPracticeFrame() override;
  DuiLib::LPCTSTR GetWindowClassName() const override { return "DubPracticeFrame"; }
  // Registers the maker of "CDubPracticeFrame" (homework id, module number); the windows get the
  // run's services and dubbing data and a copy of its window openers (all outlive the maker).
  static void RegisterMaker(FrameMakers& makers, const JobServices& services, DubData& dubs,
                            const WindowOpeners& openers);

  // "click", "setfocus" (the animations' ends) and "selectchanged" (nothing).
  void Notify(DuiLib::TNotifyUI& msg) override;
  // The control bar's commands: 0 play, 1 pause.
  void OnVideoControl(int command);
  // The video's play time reaches the control bar (1291, two heap floats) while it is shown.
  void OnPlayTime(std::int64_t timeMs, std::int64_t lengthMs);
  // A scoring reply (the engine task message's text): 0 when it is not for the current task.
  LRESULT OnScoreReply(const CString& text);

  int PageState() const { return m_page; }
  bool VideoReady() const { return m_videoReady; }
  const CString& CurrentKey() const { return m_currentKey; }
  const CString& SourceVideo() const { return m_sourceVideo; }
  const CString& CurrentVideo() const { return m_currentVideo; }
  CDubHandler& Handler() { return m_handler; }
  CMediaPlayer* VideoPlayer() { return m_video.get(); }
  CMediaPlayer* AudioPlayer() { return m_audio.get(); }

 protected:
  const char* LayoutFile() const override { return "Layout\\Dub\\DubPracticeFrame.xml"; }
  unsigned Routes() const override { return kSkeletonRoutes | kRouteTimer; }
  void InitWindow() override;
  void OnClick(DuiLib::TNotifyUI& msg) override;
  LRESULT OnTimer(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  // WM_DESTROY: timers, the control bar and the players stop.
  LRESULT OnClose(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  LRESULT OnSize(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  // SC_CLOSE ends the program; other commands by default, the maximise buttons follow.
  LRESULT OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  // WM_COPYDATA (scoring replies) and 1125 (a player reached the end).
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;

 private:
  DuiLib::CControlUI* F(const char* name) { return m_pm.FindControl(name); }
  // Runs the task on the UI thread after the delay while this window lives.
  void Later(unsigned delayMs, std::function<void()> task);
  // Runs work on the window's thread behind the loading window (show), which the work closes
  // with 0 for true and -1 for false. The loading window's answer.
  int RunBehindLoading(std::function<bool()> work, const std::function<int()>& show);

  void ShowIntroPage();
  void ShowPageLayout(int page);
  void FillIntroduction();
  void EnsureSourceVideo();
  void PlaySourceVideo(const CString& path);
  void ShowCover(bool waiting);
  void ShowPlayer();
  void StartPractice();
  void SelectSentence(const CString& key);
  void SelectNextSentence();
  void FillPanel();
  void ShowScoreInItem(const DubSentence& sentence);
  void PlaySegment(bool withSound);
  void SetActionState(int state);
  void RestoreIdleLook();
  void PlayRecording();
  void StartRecording();
  void RefreshCurrentSentence();
  void ComposeVideo();
  void ShowCompletePage();
  void ReturnToPractice();
  void Save();
  void Close();
  void PlaceControlBar();
  void OnMediaEnd();
  void OpenScore();
  DubSentence CurrentSentence() const;

  int m_page = kIntroPage;
  CString m_homeworkId;
  CString m_currentVideo;
  CString m_currentKey;
  CDubHandler m_handler;
  CString m_composedVideo;
  CString m_sourceVideo;
  bool m_videoReady = false;
  int m_module = 0;
  const WindowOpeners m_openers;
  DuiLib::CControlUI* m_maxBtn = nullptr;
  DuiLib::CControlUI* m_restoreBtn = nullptr;
  DuiLib::CProgressUI* m_progress = nullptr;
  DuiLib::CControlUI* m_player = nullptr;
  CVideoControlWnd* m_controlBar = nullptr;
  std::unique_ptr<CMediaPlayer> m_video;
  std::unique_ptr<CMediaPlayer> m_audio;
  // The job behind the loading window; it works on this frame (its handler), so the frame's end
  // waits for it (its requests are bounded).
  win::JobExecutor m_jobs{win::WorkerPool::kForever, 1};
  std::shared_ptr<bool> m_alive;
};
