#pragma once
// The exam tip box: a modal confirmation before leaving a voice test. "ConfirmBtn" closes it
// with 1, "CloseBtn" and "CancelBtn" with 2. The layout is "ExamineTipBox2.xml" for the exam
// simulation version "5" of the run's configuration (read as the layout is loaded), else
// "ExamineTipBox.xml"; its size box gives resize borders unless the
// window is maximised.
#include "client/core/program_config.h"
#include "client/frame/frame_skeleton.h"

class CWndExamineTipBox : public FrameSkeleton {
 public:
  static constexpr UINT kConfirm = 1;
  static constexpr UINT kCancel = 2;

  // The run's configuration, which outlives the box.
  explicit CWndExamineTipBox(const ProgramConfigRecord& config) : m_config(config) {}

  DuiLib::LPCTSTR GetWindowClassName() const override { return "UIWndExamineTipBox"; }
  UINT GetClassStyle() const override;
  LRESULT OnNcHitTest(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;

 protected:
  const char* LayoutFile() const override;
  unsigned Routes() const override { return kRouteCreate | kRouteNcHitTest | kRouteNcActivate; }
  const std::vector<std::string>& ClientClasses() const override;
  void OnClick(DuiLib::TNotifyUI& msg) override;

 private:
  const ProgramConfigRecord& m_config;
};
