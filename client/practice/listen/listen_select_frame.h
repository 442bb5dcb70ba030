#pragma once
// CListenSelectFrame: the section selector of one listening paper ("NorvVekListenSelect",
// "Layout\Listen\ListenSelect.xml", modal over the main window; the window factory sizes it by
// the paper's section types). One row per section type, at most four
// ("Layout\Listen\ListenSelectItem.xml"): "<type>(<done>/<total>)" and the stars of the type's
// score. A row's "Item_<type id>" asks the main window to open the paper at the first item of that
// type (1173, the type id in the request's second number) and ends the selector with 1, as
// "CloseBtn" does.
#include <vector>

#include "client/core/job_services.h"
#include "client/core/window_openers_front.h"
#include "client/frame/frame_skeleton.h"
#include "platform/mfc/cstring.h"

class FrameMakers;

class CListenSelectFrame : public FrameSkeleton {
 public:
  static constexpr int kMaxRows = 4;

  // The request goes to the main window of the openers (a copy of the maker's); the progress
  // comes from the score tables in use of the tables handed (the run's job services').
  CListenSelectFrame(const CString& paperId, const CString& paperName, const WindowOpeners& openers,
                     const JobServices::Tables& tables);
  DuiLib::LPCTSTR GetWindowClassName() const override { return "NorvVekListenSelect"; }
  // Registers the frame class "CListenSelectFrame" (the opener's arguments: name, paper id).
  static void RegisterMaker(FrameMakers& makers, const WindowOpeners& openers, const JobServices::Tables& tables);

  // The rows (only when "MainFrame" and "PaperName" exist).
  void FillList();
  // The section type a clicked row's name names ("Item_<id>": id; another form: 0).
  static int SectionTypeOf(const std::string& name);

 protected:
  const char* LayoutFile() const override { return "Layout\\Listen\\ListenSelect.xml"; }
  const std::vector<std::string>& ClientClasses() const override;
  void InitWindow() override { FillList(); }
  void OnClick(DuiLib::TNotifyUI& msg) override;

 private:
  CString m_paperId;
  CString m_paperName;
  const WindowOpeners m_openers;
  const JobServices::Tables m_tables;
};
