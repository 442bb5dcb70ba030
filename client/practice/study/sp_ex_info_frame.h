#pragma once
// CSPExInfoFrame: the study plan's remark window ("SPExInfoFrame",
// "Layout\StudyPlan\SPExInfo.xml"): the teacher's remark in "TxtInfo" and "BtnClose", which
// closes it with 1. Opened only by CStudyPlanHandler::ShowPlanRemark, modally over the plan
// window; the object deletes itself once its window is gone.
#include "client/frame/frame_skeleton.h"
#include "platform/mfc/cstring.h"

class CSPExInfoFrame : public FrameSkeleton {
 public:
  static constexpr UINT kClosed = 1;

  explicit CSPExInfoFrame(const CString& text) : m_text(text) {}
  DuiLib::LPCTSTR GetWindowClassName() const override { return "SPExInfoFrame"; }
  void OnSelectChanged(DuiLib::TNotifyUI&) override {}

 protected:
  const char* LayoutFile() const override { return "Layout\\StudyPlan\\SPExInfo.xml"; }
  void InitWindow() override;
  void OnClick(DuiLib::TNotifyUI& msg) override;

 private:
  CString m_text;
};
