#pragma once
// CTextListFrame: the small window with the texts of one textbook unit (opened with the paper
// number of one of them). Each text shows its kind, module, name, introduction and one button per
// practice ("朗读" read aloud, "逐句跟读" follow reading) with its stars or completion; a click opens
// the practice through the main window (1261 read aloud, 1208 follow reading, 1202 the text's
// follow reading as a group). Message 1310 fills the window again.
#include <memory>
#include <vector>

#include "client/core/job_services.h"
#include "client/core/study_context.h"
#include "client/core/window_openers_front.h"
#include "client/frame/frame_skeleton.h"
#include "platform/mfc/cstring.h"

class FrameMakers;

class CTextListFrame : public FrameSkeleton {
 public:
  // The services are the run's (the score synchronisation of a prepared paper), and so is the
  // study context whose current resource the unit's texts are of (both outlive the window); the paper's
  // download, loading and warning windows open through the openers.
  CTextListFrame(const CString& paperNumber, const JobServices& services, const CStudyContext& study, const WindowOpeners& openers);
  ~CTextListFrame() override;
  DuiLib::LPCTSTR GetWindowClassName() const override { return "TextListFrame"; }
  void Notify(DuiLib::TNotifyUI& msg) override;

  void FillUnit();
  // The prepared paper is handed to the main window; false when its preparation stopped.
  bool OpenText(const CString& paperNumber);
  bool OpenTextGroup(const CString& paperNumber);
  // How many times the two item layouts were read (once each, at the first fill).
  int LayoutReads() const { return m_layoutReads; }

 protected:
  const char* LayoutFile() const override { return "Layout\\Text\\TextListFrame.xml"; }
  void InitWindow() override;
  void OnClick(DuiLib::TNotifyUI& msg) override;
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;

 private:
  // Acquires or downloads the paper; false when that stopped.
  bool PreparePaper(const CString& paperNumber);

  CString m_paperNumber;
  const JobServices m_services;
  const CStudyContext& m_study;
  const WindowOpeners m_openers;
  std::unique_ptr<DuiLib::CDialogBuilder> m_itemBuilder;
  std::unique_ptr<DuiLib::CDialogBuilder> m_buttonBuilder;
  int m_layoutReads = 0;
  DuiLib::CContainerUI* m_main = nullptr;
  DuiLib::CControlUI* m_unitName = nullptr;
};

// The window's maker; each window made gets the services and a copy of the openers (both kept by
// reference: they outlive the maker).
void RegisterTextListFrameMaker(FrameMakers& makers, const JobServices& services, const CStudyContext& study,
                                const WindowOpeners& openers);
