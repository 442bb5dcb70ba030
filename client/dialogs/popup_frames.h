#pragma once
// Small pop-ups the window factory opens: the count-down before a practice recording
// (CCountDownFrame), the customer-service page (CCustomerServiceFrame), the difficulty ratings
// (CDifficultRateFrame), the teaching-platform report page (CJKReportFrame) and the service's
// announcements (CAnnouncementFrame).
#include <list>
#include <memory>
#include <string>

#include "client/core/machine_facts.h"
#include "client/core/popup_page_settings.h"
#include "client/core/program_config.h"
#include "client/core/signed_in_session.h"
#include "client/core/window_openers_front.h"
#include "client/frame/frame_skeleton.h"
#include "client/ui/pop_count_handler.h"
#include "platform/mfc/cstring.h"

class CThreadWorker;

class CCountDownFrame : public FrameSkeleton {
 public:
  static constexpr UINT kStartDelayMs = 500;

  // The count and the style go to the count-down handler before any control is built.
  CCountDownFrame(const CString& message, int count, int mode);
  ~CCountDownFrame() override;

  DuiLib::LPCTSTR GetWindowClassName() const override { return "CountDownFrame"; }
  LRESULT OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  CPopCountHandler& Handler() { return *m_handler; }

 protected:
  const char* LayoutFile() const override { return "Layout\\CountDownFrame.xml"; }
  void InitWindow() override;
  void OnClick(DuiLib::TNotifyUI& msg) override;
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;

 private:
  // Runs the handler's work on the first idle worker, or on a new one.
  void RunOnWorker(CPopCountHandler::Task task);

  CString m_message;
  std::unique_ptr<CPopCountHandler> m_handler = std::make_unique<CPopCountHandler>();
  struct Worker;
  std::list<std::shared_ptr<Worker>> m_workers;
};

class CCustomerServiceFrame : public FrameSkeleton {
 public:
  // The run's window openers (the network warning), machine facts (the customer id's device id)
  // and configuration (the test service's page), which outlive the page.
  CCustomerServiceFrame(const WindowOpeners& openers, const MachineFactsRecord& facts, const ProgramConfigRecord& config)
      : m_openers(openers), m_facts(facts), m_config(config) {}
  DuiLib::LPCTSTR GetWindowClassName() const override { return "CustomerServiceFrame"; }
  LRESULT OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  const CString& LoadedUrl() const { return m_loaded; }
  // The customer id: device text + "pc" + the client version without dots.
  static CString CustomerId(const CString& device, const CString& version);

 protected:
  const char* LayoutFile() const override { return "Layout\\CustomerServiceFrame.xml"; }
  void InitWindow() override;
  void OnClick(DuiLib::TNotifyUI& msg) override;

 private:
  CString m_loaded;
  const WindowOpeners m_openers;
  const MachineFactsRecord& m_facts;
  const ProgramConfigRecord& m_config;
};

class CDifficultRateFrame : public FrameSkeleton {
 public:
  DuiLib::LPCTSTR GetWindowClassName() const override { return "DifficultRateFrame"; }

 protected:
  const char* LayoutFile() const override { return "Layout\\DifficultRate.xml"; }
  void OnClick(DuiLib::TNotifyUI& msg) override;
};

class CJKReportFrame : public FrameSkeleton {
 public:
  // The run's configuration (the test service's report page) and its signed-in session (the
  // user's name and token; null: none signed in) outlive the page. The caller's window is not used.
  CJKReportFrame(HWND /*caller*/, const ProgramConfigRecord& config, const SignedInSessionRecord* session)
      : m_config(config), m_session(session) {}
  DuiLib::LPCTSTR GetWindowClassName() const override { return "JKReportFrame"; }
  const CString& LoadedUrl() const { return m_loaded; }
  // The page address on the run's report hosts handed, for the user's name and token (test build
  // or not, environment type).
  static CString ReportAddress(const PopupPageSettings& pages, const CString& name, const CString& token,
                               bool testBuild, int envType);

 protected:
  const char* LayoutFile() const override { return "Layout\\JKReportFrame.xml"; }
  void InitWindow() override;
  void OnClick(DuiLib::TNotifyUI& msg) override;

 private:
  const ProgramConfigRecord& m_config;
  const SignedInSessionRecord* m_session;
  CString m_loaded;
};

class CAnnouncementFrame : public FrameSkeleton {
 public:
  CAnnouncementFrame(bool knowButton, const CString& title, const CString& detail)
      : m_mode(knowButton ? 1 : 0), m_title(title), m_detail(detail) {}
  DuiLib::LPCTSTR GetWindowClassName() const override { return "AnnouncementFrame"; }

 protected:
  const char* LayoutFile() const override { return "Layout\\AnnouncementFrame.xml"; }
  void InitWindow() override;
  void OnClick(DuiLib::TNotifyUI& msg) override;

 private:
  int m_mode;
  CString m_title;
  CString m_detail;
};
