#pragma once
// CLimitTimeTipFrame: the modal notice before a time-limited homework starts ("LimitTimeTipFrame",
// "Layout\Homework\LimitTimeTip.xml"; maker "CLimitTimeTipFrame" with the homework id). It names
// the limit, or the time left once the work has begun, and says that the work is handed in when
// the count-down ends ("练习" while the study plan is open, else "作业"). "BtnClose" ends it
// with 1; the count-down itself is the practice window's.
#include <string>
#include <vector>

#include "client/frame/frame_skeleton.h"
#include "platform/mfc/cstring.h"

class FrameMakers;

class CLimitTimeTipFrame : public FrameSkeleton {
 public:
  static constexpr const char* kClassName = "LimitTimeTipFrame";
  explicit CLimitTimeTipFrame(const CString& homeworkId) : m_homeworkId(homeworkId) {}
  DuiLib::LPCTSTR GetWindowClassName() const override { return kClassName; }
  static void RegisterMaker(FrameMakers& makers);
  // Fills "LblLimit", "LblMsg", "LblTitle" and "BtnClose".
  void InitTexts();

 protected:
  const char* LayoutFile() const override { return "Layout\\Homework\\LimitTimeTip.xml"; }
  unsigned Routes() const override { return kSkeletonRoutes | kRouteTimer; }
  void InitWindow() override { InitTexts(); }
  void OnClick(DuiLib::TNotifyUI& msg) override;
  void OnSelectChanged(DuiLib::TNotifyUI&) override {}

 private:
  CString m_homeworkId;
};
