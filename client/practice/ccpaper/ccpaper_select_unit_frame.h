#pragma once
// CCcSelectUnitFrame: the unit chooser of the grade-and-unit practice ("CcSelectUnitFrame",
// "Layout\CcPaper\CcSelectUnitFrame.xml"), run modally over the selection page: the store's
// grades on the left ("LstGrade"), the chosen grade's units on the right ("LstUnit", the current
// unit marked). It ends with the chosen unit's id, or -1 when closed ("BtnClose").
#include <cstdint>
#include <string>
#include <vector>

#include "client/core/cc_paper_items.h"
#include "client/frame/frame_skeleton.h"
#include "platform/mfc/cstring.h"

class CCcSelectUnitFrame : public FrameSkeleton {
 public:
  // The store is the selection page's (the run's grade-and-unit practice data), read while it shows.
  CCcSelectUnitFrame(std::int64_t currentUnit, const CcPaperItemList& store);
  DuiLib::LPCTSTR GetWindowClassName() const override { return "CcSelectUnitFrame"; }

  // The grade whose units show (raw text), "" before any.
  const CString& ShownGrade() const { return m_grade; }
  void ShowGrade(const CString& grade);

 protected:
  const char* LayoutFile() const override { return "Layout\\CcPaper\\CcSelectUnitFrame.xml"; }
  const std::vector<std::string>& ClientClasses() const override;
  void InitWindow() override;
  void OnClick(DuiLib::TNotifyUI& msg) override;

 private:
  std::int64_t m_current;
  const CcPaperItemList& m_store;
  CString m_grade;
};
