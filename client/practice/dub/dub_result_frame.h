#pragma once
// CDubResultFrame ("DubResultFrame", opened for 1296): a finished dub with its name,
// introduction, tags, stars and finish time, and its composed video. It makes sure the video
// reaches the service: a video not uploaded yet is uploaded (progress in "tab_3", "retry" in
// "tab_2" after a failure), an uploaded one missing on the disk is downloaded to
// "ffmpeg\temp\<md5>.mp4" ("tab_1"), a missing file shows "tab_4". View mode (a stored result)
// prepares the video at once and never asks before closing.
//
// After a homework dub without a score detail, the homework's result windows come first: the
// window polls every second, up to 30 s, until no "NorvaneHomeworkResultFrame" or
// "ScoreRankFrame" window exists. Every delayed task and background result carries the window's
// alive token with the window as guard.
#include <cstdint>
#include <memory>

#include "client/frame/frame_skeleton.h"
#include "client/practice/dub/dub_handler.h"
#include "client/img_cache/img_cache_manager.h"

class FrameMakers;
class CMediaPlayer;
class CVideoControlWnd;

class CDubResultFrame : public FrameSkeleton, public CImgCacheQueueInterface {
 public:
  // 0 fetching an uploaded video, 1 upload failed (or not started: "retry"), 2 uploading, 3 the
  // video file is missing.
  enum UploadState { kFetching = 0, kUploadFailed = 1, kUploading = 2, kMissing = 3 };
  static constexpr UINT_PTR kControlBarTimer = 888001;
  // How often and how long the window waits for the homework's result windows.
  static constexpr unsigned kHomeworkPollMs = 1000;
  static constexpr int kHomeworkPolls = 30;

  // dubs: the run's dubbing data (the dub shown); openers: those of its question, the homework's
  // notices and the upload's warning (its handler copies them).
  CDubResultFrame(const CString& homeworkId, int module, bool viewMode, DubData& dubs, const WindowOpeners& openers,
                  const JobServices::Requests& requests);
  ~CDubResultFrame() override;
  DuiLib::LPCTSTR GetWindowClassName() const override { return "DubResultFrame"; }
  // Registers the maker of "CDubResultFrame" (homework id, module number, view-mode flag); the
  // windows get the run's dubbing data and a copy of its window openers (both outlive the maker).
  static void RegisterMaker(FrameMakers& makers, DubData& dubs, const WindowOpeners& openers,
                            const JobServices::Requests& requests);

  void Notify(DuiLib::TNotifyUI& msg) override;
  void OnVideoControl(int command);
  void OnPlayTime(std::int64_t timeMs, std::int64_t lengthMs);
  // The upload's progress in percent (UI thread).
  void OnUploadProgress(double percent);

  int UploadStateShown() const { return m_uploadState; }
  const CString& VideoPath() const { return m_videoPath; }
  bool VideoPrepared() const { return m_prepared; }
  CDubHandler& Handler() { return m_handler; }
  CMediaPlayer* VideoPlayer() { return m_video.get(); }

 protected:
  const char* LayoutFile() const override { return "Layout\\Dub\\DubResultFrame.xml"; }
  unsigned Routes() const override { return kSkeletonRoutes | kRouteTimer; }
  void InitWindow() override;
  void OnClick(DuiLib::TNotifyUI& msg) override;
  LRESULT OnTimer(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  LRESULT OnClose(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  // SC_CLOSE ends the program; other commands by default.
  LRESULT OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  // 1125: the video reached its end.
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;

 private:
  DuiLib::CControlUI* F(const char* name) { return m_pm.FindControl(name); }
  void Later(unsigned delayMs, std::function<void()> task);
  void HomeworkHandOver();
  void WaitForHomeworkWindows(int pollsLeft);
  void PrepareVideo();
  // "<program>\ffmpeg\temp\<md5>.mp4" for a digest, else the composed video.
  CString VideoFileOf(const CString& md5) const;
  void SetUploadState(int state);
  void Upload();
  void PlayVideo();
  void ShowCover();
  void ShowCompleteButton(bool shown);
  void Close();

  std::unique_ptr<CMediaPlayer> m_video;
  DuiLib::CControlUI* m_player = nullptr;
  CVideoControlWnd* m_controlBar = nullptr;
  CString m_homeworkId;
  CString m_videoPath;
  CDubHandler m_handler;
  int m_module = 0;
  bool m_viewMode = false;
  const WindowOpeners m_openers;
  bool m_prepared = false;
  int m_uploadState = -1;
  std::shared_ptr<bool> m_alive;
};
