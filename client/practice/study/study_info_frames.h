#pragma once
// The study information windows. CStudyInfoListFrame ("StudyInfoListFrame",
// "Layout\SkillAdvance\StudyInfoList.xml") hosts the list page controller with a handler of its
// own; the skill-advance page hides the main window before it opens the list, and the list shows
// the main window again when it is gone. CStudyInfoItemFrame ("CStudyInfoItemFrame",
// "Layout\StudyInfoItemFrame.xml") shows one article's web page; only an http(s) address is
// loaded (an article's address comes from the service, and the client's script bridge stays
// closed to that origin). Both leave WM_TIMER to the paint manager: the pager and the loading
// picture run on its timers.
#include <memory>

#include "client/core/job_services.h"
#include "client/core/window_openers_front.h"
#include "client/frame/frame_skeleton.h"
#include "platform/mfc/cstring.h"

class FrameMakers;
class CStudyInfoHandler;
class CStudyInfoWndController;

class CStudyInfoListFrame : public FrameSkeleton {
 public:
  // The window openers its list page opens the articles through (a copy of the maker's) and the
  // request services its list is asked with (a copy).
  CStudyInfoListFrame(const WindowOpeners& openers, const JobServices::Requests& requests);
  ~CStudyInfoListFrame() override;
  DuiLib::LPCTSTR GetWindowClassName() const override { return "StudyInfoListFrame"; }
  void OnSelectChanged(DuiLib::TNotifyUI&) override {}
  static void RegisterMaker(FrameMakers& makers, const WindowOpeners& openers, const JobServices& services);
  CStudyInfoWndController* Controller() const { return m_controller; }
  const std::shared_ptr<CStudyInfoHandler>& Handler() const { return m_handler; }

 protected:
  const char* LayoutFile() const override { return "Layout\\SkillAdvance\\StudyInfoList.xml"; }
  void InitWindow() override;
  void OnClick(DuiLib::TNotifyUI& msg) override;

 private:
  CStudyInfoWndController* m_controller = nullptr;
  std::shared_ptr<CStudyInfoHandler> m_handler;
  const WindowOpeners m_openers;
  // Holds the request services handed: their configuration, network test and look-ups are the list
  // page's covers'.
  JobServices m_services;
};

class CStudyInfoItemFrame : public FrameSkeleton {
 public:
  CStudyInfoItemFrame(const CString& title, const CString& address) : m_title(title), m_address(address) {}
  DuiLib::LPCTSTR GetWindowClassName() const override { return "CStudyInfoItemFrame"; }
  void OnSelectChanged(DuiLib::TNotifyUI&) override {}
  static void RegisterMaker(FrameMakers& makers);
  // An address the article window loads: http or https only.
  static bool IsLoadableAddress(const CString& address);

 protected:
  const char* LayoutFile() const override { return "Layout\\StudyInfoItemFrame.xml"; }
  void InitWindow() override;
  void OnClick(DuiLib::TNotifyUI& msg) override;

 private:
  CString m_title;
  CString m_address;
};
