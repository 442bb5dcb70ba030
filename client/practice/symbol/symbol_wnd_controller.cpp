/*
 * The controller connects the map window with the steps that open a paper. The feed set up at
 * registration receives the main window's messages, checks that the current page is this
 * controller and passes them on. Opening runs in a fixed order: package, scores, then the request
 * for the learning page, and a failed step ends it before the request is posted. The map is held
 * as a pointer plus its window handle, and the pointer is used only while the handle still names a
 * window.
 */
#include "client/practice/symbol/symbol_wnd_controller.h"

#include <memory>

#include "client/core/main_wnd_records.h"
#include "client/core/message_payload.h"
#include "client/core/sync_score_thread.h"
#include "client/core/thread_pool.h"
#include "client/core/vek_global.h"
#include "client/core/window_messages.h"
#include "client/db/resource_rows.h"
#include "client/db/resource_tables.h"
#include "client/mainframe/controller_factory.h"
#include "client/mainframe/main_frame_wnd.h"
#include "client/mainframe/page_area.h"
#include "client/practice/symbol/symbol_map_frame.h"
#include "client/practice/symbol/symbol_windows.h"
#include "client/server/net_check.h"
#include "client/server/package_check.h"
#include "platform/win/window.h"

using namespace DuiLib;

namespace {
constexpr int kMapLeft = 180;
constexpr int kMapTop = 40;
}  // namespace

CSymbolWndController::CSymbolWndController(CPaintManagerUI* paintManager, const JobServices& services,
                                           const WindowOpeners& openers)
    : m_services(services), m_openers(openers) {
  m_pPaintManager = paintManager;
  m_pageKind = kPageKind;
}

CSymbolWndController::~CSymbolWndController() {
  // The window can already be gone by now, as a child is destroyed with its parent, so the handle
  // is tested before the pointer is used.
  if (m_map != nullptr && ::IsWindow(m_mapHwnd)) m_map->Close(1);
  m_map = nullptr;
}

void CSymbolWndController::RegisterMaker(ControllerMakers& makers, MainFrameFeeds& feeds) {
  makers.Register<CSymbolWndController>("CSymbolWndController", [](const ControllerInputs& in) {
    return new CSymbolWndController(in.paintManager, in.services != nullptr ? *in.services : JobServices(), in.openers);
  });
  feeds.symbolPaper = [&makers](CWndController* current, UINT message, const CString& publishNo) {
    // The current page may belong to another controller; this test must come before the
    // static_cast, which checks nothing itself. False tells the caller that the message was not
    // taken.
    if (!makers.IsInstanceOf("CSymbolWndController", current)) return false;
    auto* symbol = static_cast<CSymbolWndController*>(current);
    // For this message the result says whether the learning page was asked for; any other message
    // is taken as a star update and reports true.
    if (message == WM_SYMBOL_PAPER) return symbol->OpenSymbolPaper(publishNo);
    symbol->UpdatePaperStar(publishNo);
    return true;
  };
}

HWND CSymbolWndController::MainWindow() const {
  HWND main = m_pPaintManager != nullptr ? m_pPaintManager->GetPaintWindow() : nullptr;
  return main != nullptr ? main : m_openers.MainWindow();
}

void CSymbolWndController::Notify(const CString&, int, TNotifyUI& msg) {
  if (msg.sType == "InitWindow") CreateMapFrame();
}

void CSymbolWndController::CreateMapFrame() {
  // A repeated "InitWindow" keeps a living map; one whose window has been destroyed is replaced.
  if (m_map != nullptr && ::IsWindow(m_mapHwnd)) return;
  HWND main = MainWindow();
  auto* map =
      new CSymbolMapFrame(ResourceRows::Of(m_services), ProgramConfigRecord::DataFolder(m_services.requests.config));
  HWND hwnd = map->Create(main, "SymbolMapFrame", WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0, 0, 0, 0);
  // The members are set only after the window exists, so a failed creation leaves them as they
  // were and the frame is deleted here.
  if (hwnd == nullptr) {
    delete map;
    return;
  }
  m_map = map;
  m_mapHwnd = hwnd;
  // Over the page area, below the title bar and its tabs (in a layout without a page container,
  // right of the 180-wide side bar and below the 40-high caption).
  const RECT area = MainPageArea(m_pPaintManager, kMapLeft, kMapTop);
  ::SetWindowPos(hwnd, nullptr, area.left, area.top, area.right - area.left, area.bottom - area.top, SWP_NOZORDER);
  ::ShowWindow(hwnd, SW_SHOW);
  ::SetFocus(hwnd);
}

bool CSymbolWndController::OpenSymbolPaper(const CString& publishNo) {
  HWND main = MainWindow();
  // Find gives a position, so "test" counts anywhere in the number, also at the start (position
  // 0); -1 means it does not occur.
  if (publishNo.Find("test") >= 0) {
    m_openers.ShowInfo(main, "即将开放，敬请期待", "确定", -1, -1, 0, true, true);
    return false;
  }
  // Either non-zero result leads to the download window. The network is checked only when the
  // package test itself fails, so a package that merely has to be unpacked can be handled offline.
  if (PaperPackages::IsPaperPackageValid(publishNo, m_services.accounts.CurrentResource()) != 0 ||
      PaperPackages::IsPaperUnpacked(ProgramConfigRecord::DataFolder(m_services.requests.config), publishNo) != 0) {
    // A download needs the network; a retry does not ask again.
    if (PaperPackages::IsPaperPackageValid(publishNo, m_services.accounts.CurrentResource()) != 0 &&
        !CNetCheck::CheckNetworkWithTip(m_openers, m_services.requests.network))
      return false;
    // Result 0 goes on to the scores and 1 gives up silently. Other results ask the user, and only
    // the answer 1 starts another round.
    for (;;) {
      const int result = m_openers.ShowDownload(main, publishNo.str());
      if (result == 0) break;
      if (result == 1) return false;
      const char* message = result == -1 ? "{g 1}下载失败, 请重试{/g}" : result == -2 ? "{g 1}解压失败, 请重试{/g}" : "";
      if (m_openers.ShowConfirm(main, message, "重试", "取消", 0, 0, 0) != 1) return false;
    }
  }
  if (!SyncPaperScores(publishNo)) return false;
  ResourceDetailRow row;
  CResourceDetailTable::getRowByPubNo(publishNo, &row, "", false, "");
  auto request = std::make_unique<MainWndMsgParam>();
  request->id = publishNo;
  request->subId = row.PaperName;
  request->name = "";
  // The request is moved into the post and must not be used afterwards.
  msgpayload::Post<WM_OPEN_SYMBOL_LEARN>(m_openers.MainWindow(), std::move(request), 0);
  return true;
}

bool CSymbolWndController::SyncPaperScores(const CString& publishNo) {
  HWND main = MainWindow();
  auto* job = new CSyncScoreThread(m_services, m_openers);
  job->SetParam(publishNo);
  // A job the pool refuses still belongs to this method and is deleted here; an accepted one is
  // not touched again.
  if (!VekGlobal::GetThreadPool().PostRequest(job)) {
    delete job;
    m_openers.ShowWarning(main, 0, "网络异常, 请重试", 3000, 0, 100);
    return false;
  }
  // The outcome of the accepted job is read from the loading window's result: 0 is success,
  // anything else gives the same warning as a refused job.
  if (m_openers.ShowLoading(main, 0, 0) == 0) return true;
  m_openers.ShowWarning(main, 0, "网络异常, 请重试", 3000, 0, 100);
  return false;
}

void CSymbolWndController::UpdatePaperStar(const CString& publishNo) {
  if (m_map != nullptr && ::IsWindow(m_mapHwnd)) m_map->SetPaperStar(publishNo);
}
