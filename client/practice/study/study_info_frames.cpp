/*
 * Creates two windows and fills their controls in InitWindow. The list window makes its handler
 * when constructed, then builds the controller over it in InitWindow; clicks other than the close
 * button pass to that controller. The article window carries its title and address from
 * construction to InitWindow, where the address is checked before the browser control gets it.
 * Makers registered under each window's name create both.
 */
#include "client/practice/study/study_info_frames.h"

#include "client/core/log.h"
#include "client/core/message_window.h"
#include "client/practice/study/study_info_handler.h"
#include "client/practice/study/study_info_wnd_controller.h"
#include "client/ui/cef_browser_ui.h"
#include "client/ui/frame_makers.h"

using namespace DuiLib;

CStudyInfoListFrame::CStudyInfoListFrame(const WindowOpeners& openers, const JobServices::Requests& requests)
    : m_handler(std::make_shared<CStudyInfoHandler>(requests)), m_openers(openers) {
  m_services.requests = requests;
}

CStudyInfoListFrame::~CStudyInfoListFrame() {
  // The controller goes first, as it was given pointers to m_pm and m_services. The posted task
  // captures a copy of the openers because the frame may be gone when it runs.
  delete m_controller;
  m_handler.reset();
  CMessageWindow::Post(nullptr, [openers = m_openers] {
    if (HWND main = openers.MainWindow()) ::ShowWindow(main, SW_SHOW);
  });
}

void CStudyInfoListFrame::RegisterMaker(FrameMakers& makers, const WindowOpeners& openers,
                                        const JobServices& services) {
  // Captured by reference, so the openers and services must outlive the registered maker.
  makers.Register("CStudyInfoListFrame", [&openers, &services](const FrameArgs&) {
    auto* frame = new CStudyInfoListFrame(openers, services.requests);
    return MadeFrame{frame, &frame->PaintManager()};
  });
}

void CStudyInfoListFrame::InitWindow() {
  m_controller = new CStudyInfoWndController(&m_pm, m_handler, m_openers, &m_services, m_services.requests.config);
  m_controller->Init();
}

void CStudyInfoListFrame::OnClick(TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  if (CString(msg.pSender->GetName()) == "BtnClose") {
    Close(1);
  } else if (m_controller != nullptr) {
    m_controller->ForwardItemNotify(msg);
  }
}

bool CStudyInfoItemFrame::IsLoadableAddress(const CString& address) {
  const std::string text = address.GetString();
  return text.rfind("http://", 0) == 0 || text.rfind("https://", 0) == 0;
}

void CStudyInfoItemFrame::RegisterMaker(FrameMakers& makers) {
  makers.Register("CStudyInfoItemFrame", [](const FrameArgs& args) {
    auto* frame = new CStudyInfoItemFrame(args.Get<CString>(0), args.Get<CString>(1));
    return MadeFrame{frame, &frame->PaintManager()};
  });
}

void CStudyInfoItemFrame::InitWindow() {
  SetControlText("Title", m_title.GetString());
  CControlUI* control = m_pm.FindControl("CefContent");
  auto* browser = control != nullptr ? static_cast<CCefBrowserUI*>(control->GetInterface("CefBrowser")) : nullptr;
  if (browser == nullptr) return;
  if (!IsLoadableAddress(m_address)) {
    VEK_LOG(LOG_WARNING, "study information page refused: not an http(s) address");
    return;
  }
  browser->LoadUrl(m_address, [] {});
}

void CStudyInfoItemFrame::OnClick(TNotifyUI& msg) {
  if (msg.pSender != nullptr && CString(msg.pSender->GetName()) == "close") Close(1);
}
