#pragma once
// The service's page dialogs (complaints, comments, real-name verification: the page address in
// the browser control "CefPage") and the information dialogs whose content is their layout: about
// (the version label filled), copyright and the translation guide.
#include "client/core/program_config.h"
#include "client/core/window_openers_front.h"
#include "client/frame/frame_skeleton.h"
#include "platform/mfc/cstring.h"

class CCefBrowserUI;

// The browser control of that name in the frame, or none.
CCefBrowserUI* FindBrowser(DuiLib::CPaintManagerUI& pm, const char* name);

// A dialog that shows one page of the service; "CloseBtn" closes it. Only an http or https
// address is loaded.
class CWebPageFrame : public FrameSkeleton {
 public:
  explicit CWebPageFrame(const CString& url) : m_url(url) {}
  const CString& Url() const { return m_url; }
  // The address handed to the browser control (empty when none was).
  const CString& LoadedUrl() const { return m_loaded; }

 protected:
  void InitWindow() override;
  void OnClick(DuiLib::TNotifyUI& msg) override;

 private:
  CString m_url;
  CString m_loaded;
};

class CComplainFrameWnd : public CWebPageFrame {
 public:
  using CWebPageFrame::CWebPageFrame;
  DuiLib::LPCTSTR GetWindowClassName() const override { return "NorvVekComplainWnd"; }

 protected:
  const char* LayoutFile() const override { return "Layout\\Assist\\Assist_Complain.xml"; }
};

class CCommentFrameWnd : public CWebPageFrame {
 public:
  using CWebPageFrame::CWebPageFrame;
  // The window class is spelled so.
  DuiLib::LPCTSTR GetWindowClassName() const override { return "NorvVekCemmentWnd"; }

 protected:
  const char* LayoutFile() const override { return "Layout\\Assist\\Assist_Comment.xml"; }
};

class CIdentifyFrameWnd : public CWebPageFrame {
 public:
  using CWebPageFrame::CWebPageFrame;
  DuiLib::LPCTSTR GetWindowClassName() const override { return "NorvVekIdentifyWnd"; }

 protected:
  const char* LayoutFile() const override { return "Layout\\Assist\\Assist_Identify.xml"; }
};

// About: "Assist_AboutVersionLable" shows "版本：%s" with the client version (the layout's text
// when there is none); "AboutCloseBtn" closes; "AboutShowLogUpload" closes and then opens the
// log-upload dialog over the main window; a "show_web" link opens the text's user data address.
class CAboutVekFrameWnd : public FrameSkeleton {
 public:
  // The run's window openers (the log-upload dialog) and configuration (the version shown), which
  // outlives the dialog.
  CAboutVekFrameWnd(const WindowOpeners& openers, const ProgramConfigRecord& config)
      : m_openers(openers), m_config(config) {}
  DuiLib::LPCTSTR GetWindowClassName() const override { return "NorvVekAboutVekWnd"; }

 protected:
  const char* LayoutFile() const override { return "Layout\\Assist\\Assist_About.xml"; }
  void InitWindow() override;
  void OnWindowInit(DuiLib::TNotifyUI& msg) override;
  void OnClick(DuiLib::TNotifyUI& msg) override;
  void OnLink(DuiLib::TNotifyUI& msg) override;

 private:
  DuiLib::CControlUI* m_version = nullptr;
  const WindowOpeners m_openers;
  const ProgramConfigRecord& m_config;
};

class CCopyrightFrame : public FrameSkeleton {
 public:
  DuiLib::LPCTSTR GetWindowClassName() const override { return "NorvVekCopyrightWnd"; }

 protected:
  const char* LayoutFile() const override { return "Layout\\Assist\\Assist_Copyright.xml"; }
  void OnClick(DuiLib::TNotifyUI& msg) override;
};

class CTransGuideFrame : public FrameSkeleton {
 public:
  DuiLib::LPCTSTR GetWindowClassName() const override { return "TransGuideFrame"; }

 protected:
  const char* LayoutFile() const override { return "Layout\\Assist\\Assist_TransGuide.xml"; }
  void OnClick(DuiLib::TNotifyUI& msg) override;
};
