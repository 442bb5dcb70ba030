#pragma once
// The modal video player window: plays one file into its "VideoPlayer" control and closes
// itself at the end of the video or on its "Close" button.
#include <memory>
#include <string>

#include "client/frame/frame_skeleton.h"

class CMediaPlayer;

class CPlayerFrame : public FrameSkeleton {
 public:
  explicit CPlayerFrame(std::string path);
  ~CPlayerFrame() override;
  DuiLib::LPCTSTR GetWindowClassName() const override { return "PlayerFrameClass"; }
  LRESULT OnClose(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  void OnSelectChanged(DuiLib::TNotifyUI&) override {}
  bool HasPlayer() const { return m_player != nullptr; }

 protected:
  const char* LayoutFile() const override { return "Layout\\PlayerWnd.xml"; }
  unsigned Routes() const override { return kSkeletonRoutes | kRouteTimer; }
  void InitWindow() override;
  void OnClick(DuiLib::TNotifyUI& msg) override;

 private:
  void ReleasePlayer();
  std::string m_path;
  std::unique_ptr<CMediaPlayer> m_player;
};
