#pragma once
// The control bar floating over a video: play, pause and a position slider, with the elapsed
// and total time. It reports the user's actions to its owner through a callback queued on the
// UI thread, and takes the play position back with message 1291.
#include <functional>

#include "client/frame/frame_skeleton.h"

enum VideoControlAction { VideoPlay = 0, VideoPause = 1, VideoSeek = 2 };

class CVideoControlWnd : public FrameSkeleton {
 public:
  // For a seek, data is a heap float in 0..1 that the receiver frees.
  using Callback = std::function<void(DuiLib::CWindowWnd* bar, VideoControlAction action, void* data)>;

  // Throws std::invalid_argument for an empty callback (no window is made).
  explicit CVideoControlWnd(Callback callback);
  DuiLib::LPCTSTR GetWindowClassName() const override { return "VideoControlWnd"; }
  void OnSelectChanged(DuiLib::TNotifyUI&) override {}
  void Notify(DuiLib::TNotifyUI& msg) override;

  // "BtnPlay" visible exactly for state 1, "BtnPause" exactly for state 0.
  void SetPaused(int state);
  void ResetProgress();

 protected:
  const char* LayoutFile() const override { return "Layout\\CommonFrame\\VideoControlWnd.xml"; }
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  const std::vector<std::string>& ClientClasses() const override;
  void InitWindow() override;

 private:
  void Post(VideoControlAction action, void* data);
  void ShowPlaying(bool playing);
  Callback m_callback;
  DuiLib::CProgressUI* m_slider = nullptr;
  DuiLib::CControlUI* m_play = nullptr;
  DuiLib::CControlUI* m_pause = nullptr;
  DuiLib::CControlUI* m_begin = nullptr;
  DuiLib::CControlUI* m_end = nullptr;
};
