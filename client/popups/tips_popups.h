#pragma once
// Four small caption-less pop-ups: the toast with a picture and a text (closes itself after
// 3 s), the progress of the local paper import (message 1214 counts one item; "btnClose"
// cancels the import), and the two wrongbook hints (close after 3 s, or by their buttons).
#include <string>

#include "client/frame/frame_skeleton.h"

class CTipsFrame : public FrameSkeleton {
 public:
  static constexpr UINT_PTR kCloseTimer = 1022;
  // The picture's size is read from the file now (0 x 0 when it does not exist).
  CTipsFrame(std::string picture, std::string text);
  ~CTipsFrame() override;
  DuiLib::LPCTSTR GetWindowClassName() const override { return "TipsFrame"; }
  LRESULT OnTimer(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  void OnSelectChanged(DuiLib::TNotifyUI&) override {}
  int PictureWidth() const { return m_width; }
  int PictureHeight() const { return m_height; }

 protected:
  const char* LayoutFile() const override { return "Layout\\TipsFrame.xml"; }
  unsigned Routes() const override { return kSkeletonRoutes | kRouteTimer; }
  void InitWindow() override;

 private:
  std::string m_picture;
  std::string m_text;
  int m_width = 0;
  int m_height = 0;
};

class CWndProgreeBar : public FrameSkeleton {
 public:
  explicit CWndProgreeBar(int total) : m_total(total) {}
  DuiLib::LPCTSTR GetWindowClassName() const override { return "WndProgressBar"; }
  void OnSelectChanged(DuiLib::TNotifyUI&) override {}
  // The text under the bar, for the percentage of done / total (0 % for a total of 0).
  static std::string ProgressText(int done, int total);

 protected:
  const char* LayoutFile() const override { return "Layout\\ProgressBarWnd.xml"; }
  unsigned Routes() const override {
    return kRouteCreate | kRouteSize | kRouteNcActivate | kRouteNcHitTest | kRouteTimer;
  }
  const std::vector<std::string>& ClientClasses() const override;
  void InitWindow() override;
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  void OnClick(DuiLib::TNotifyUI& msg) override;

 private:
  int m_total;
  DuiLib::CProgressUI* m_progress = nullptr;
  DuiLib::CControlUI* m_tips = nullptr;
};

// The wrongbook hint under a button, and the outcome of fixing a wrongbook item (page 1 of
// "TabMain" for success, page 0 otherwise). Both close after 3 s with 1, "OKButton" with 1 and
// "CancelButton" with 0.
class CWrongbookTipFrame : public FrameSkeleton {
 public:
  static constexpr UINT_PTR kCloseTimer = 1022;
  DuiLib::LPCTSTR GetWindowClassName() const override { return "WrongbookTipFrame"; }
  LRESULT OnTimer(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  void OnSelectChanged(DuiLib::TNotifyUI&) override {}

 protected:
  const char* LayoutFile() const override { return "Layout\\WrongbookTipFrame.xml"; }
  unsigned Routes() const override { return kSkeletonRoutes | kRouteTimer; }
  void InitWindow() override;
  void OnClick(DuiLib::TNotifyUI& msg) override;
};

class CWrongbookFixRespFrame : public CWrongbookTipFrame {
 public:
  explicit CWrongbookFixRespFrame(bool success) : m_success(success) {}
  DuiLib::LPCTSTR GetWindowClassName() const override { return "WrongbookFixRespFrame"; }

 protected:
  const char* LayoutFile() const override { return "Layout\\WrongbookFixRespFrame.xml"; }
  void InitWindow() override;

 private:
  bool m_success;
};
