/*
 * Shows a paper's introduction page, where the student can record and replay practice takes before
 * starting the challenge. InitWindow loads the page and starts a timer; OnTimer polls the load
 * flag and, once it is set, posts kPageLoaded, whose handler runs the star script. Commands from
 * the page arrive as WM_SYMBOL_STUDY_COMMAND and go through OnPageCommand, which the challenge
 * button uses too. Other windows are opened by requests posted to the main window. WM_DESTROY ends
 * the timer, the recorder and the player.
 */
#include "client/practice/symbol/symbol_learn_wnd.h"

#include <string>
#include <vector>

#include "client/core/app_paths.h"
#include "client/core/program_config.h"
#include "client/core/main_wnd_records.h"
#include "client/core/media_player.h"
#include "client/core/message_payload.h"
#include "client/core/product_texts.h"
#include "client/core/record_files.h"
#include "client/core/run_state.h"
#include "client/core/score_bands.h"
#include "client/core/vek_global.h"
#include "client/core/window_messages.h"
#include "client/db/resource_tables.h"
#include "client/practice/symbol/symbol_windows.h"
#include "client/server/account_switches.h"
#include "client/ui/frame_makers.h"
#include "platform/win/file.h"
#include "platform/win/window.h"

using namespace DuiLib;

CSymbolLearnWnd::CSymbolLearnWnd(CString homeworkId, CString publishNo, const WindowOpeners& openers, RunState& run,
                                 CString dataFolder)
    : m_pubNo(std::move(publishNo)),
      m_homeworkId(std::move(homeworkId)),
      m_openers(openers),
      m_runState(run),
      m_dataFolder(std::move(dataFolder)) {}

CSymbolLearnWnd::~CSymbolLearnWnd() = default;

void CSymbolLearnWnd::RegisterMaker(FrameMakers& makers, const WindowOpeners& openers, RunState& run,
                                    const ProgramConfigRecord& config) {
  // The configuration is read when a page is made, not at registration, so each page takes the
  // data folder of that moment.
  makers.Register("CSymbolLearnWnd", [&openers, &run, &config](const FrameArgs& args) {
    auto* wnd = new CSymbolLearnWnd(args.Get<CString>(0), args.Get<CString>(1), openers, run, config.Get().dataFolder);
    return MadeFrame{wnd, &wnd->PaintManager()};
  });
}

CString CSymbolLearnWnd::WindowTitle() { return ProductTexts::Name() + "-音标练习-学习页"; }

const std::vector<std::string>& CSymbolLearnWnd::ClientClasses() const {
  return SymbolWindows::CaptionClientClasses();
}

void CSymbolLearnWnd::InitWindow() {
  AccountSwitches::SetTranslateSwitch(m_dataFolder, "", false);
  m_page = m_pm.FindControl("cefLearn");
  m_video = m_pm.FindControl("VedioPlayer");
  // Without a publish number there is no page, timer or player, and the module kind stays as it
  // was. m_player is then null, which is why its later uses test it first.
  if (m_pubNo.IsEmpty()) return;
  // The introduction pages: the ".html" files directly in the paper's intro folder.
  CString folder;
  // The trailing backslash lets a file name be appended directly to form the page's address.
  folder.Format("%s\\%s\\intro\\", m_dataFolder.GetString(), m_pubNo.GetString());
  std::vector<CString> pages;
  // The listing works on the resolved path, while the addresses handed to the page keep the form
  // built above.
  const std::string resolved = win::ResolvePath(folder.str());
  for (const std::string& name : win::ListFolder(resolved)) {
    if (name.find(".html") == std::string::npos || !win::IsRegularFile(resolved + "/" + name)) continue;
    pages.push_back(folder + CString(name.c_str()));
  }
  LoadPage(pages.empty() ? CString("about:blank") : pages.front());
  SymbolWindows::SetPaperTitle(m_pm, m_pubNo);
  ::SetTimer(m_hWnd, kTimerPageLoaded, 500, nullptr);
  m_player = std::make_unique<CMediaPlayer>();
  if (m_video != nullptr) m_video->SetVisible(false);
  m_player->SetHwnd(m_hWnd);
  // The page bridge hands the learning commands over only while the module is "Symbol".
  m_runState.itemWindowKind.SetKind("Symbol");
}

void CSymbolLearnWnd::LoadPage(const CString& url) { SymbolWindows::LoadPage(m_page, url, m_pageReady); }

void CSymbolLearnWnd::RunPageScript(const CString& script) { SymbolWindows::RunScript(m_page, script); }

LRESULT CSymbolLearnWnd::OnTimer(UINT, WPARAM wParam, LPARAM, BOOL& bHandled) {
  bHandled = TRUE;
  // The timer repeats every 500 ms until the load flag is set. It is killed before the post, so
  // the stars are asked for once.
  if (wParam == kTimerPageLoaded && IsPageReady()) {
    ::KillTimer(m_hWnd, kTimerPageLoaded);
    ::PostMessage(m_hWnd, kPageLoaded, 0, 0);
  }
  return 0;
}

LRESULT CSymbolLearnWnd::OnClose(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  // The recorder and player are released while the window handle given to the player is still
  // valid. Other messages routed here leave them running.
  if (uMsg == WM_DESTROY) {
    ::KillTimer(m_hWnd, kTimerPageLoaded);
    m_recorder.StopRecord();
    if (m_player) {
      m_player->Stop();
      m_player->Release();
      m_player.reset();
    }
  }
  return FrameSkeleton::OnClose(uMsg, wParam, lParam, bHandled);
}

LRESULT CSymbolLearnWnd::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  if (uMsg == kPageLoaded) {
    ShowChallengeStar();
    return 0;
  }
  if (uMsg == WM_SYMBOL_STUDY_COMMAND) {
    OnPageCommand(static_cast<int>(wParam));
    return 0;
  }
  return FrameSkeleton::HandleCustomMessage(uMsg, wParam, lParam, bHandled);
}

void CSymbolLearnWnd::ShowChallengeStar() {
  ResourceDetailRow row;
  // A return of 0 means no row was found, so the page keeps its stars as they are.
  if (CResourceDetailTable::getRowByPubNo(m_pubNo, &row, m_homeworkId, false, "") == 0) return;
  // Only a paper complete at exactly 100 (the map takes 99.9999 and up).
  if (row.CompleteRate != 100.0) return;
  CString call;
  call.Format("setChallengeStar('%d')", ScoreBands::GetStarLevel(static_cast<float>(row.AvgPoint)));
  RunPageScript(call);
}

void CSymbolLearnWnd::PostRequest(UINT message, bool fromLearning) {
  // Both uses replace this window (closeCurrent). The request's ownership moves into the post, and
  // wParam carries the from-learning flag as 1 or 0.
  auto request = std::make_unique<MainWndMsgParam>();
  request->id = m_pubNo;
  request->name = m_homeworkId;
  request->recreate = true;
  request->closeCurrent = true;
  msgpayload::Post(m_openers.MainWindow(), message, std::move(request), fromLearning ? 1 : 0);
}

void CSymbolLearnWnd::OnPageCommand(int command) {
  switch (command) {
    case 1:
      PostRequest(WM_OPEN_SYMBOL_ITEM, false);
      break;
    case 2:
      // The file name is fixed, so each take goes to the same path and command 4 replays from
      // there.
      m_recordPath.Format("%s%s\\Record\\symbol_learn_record.wav", AppPaths::GetAppDirectory().GetString(),
                          "\\userdata");
      // The folder must exist before the recorder opens its file in it.
      win::CreateDirectories(win::ResolvePath((AppPaths::GetAppDirectory() + "\\userdata\\Record").str()));
      m_recorder.StartRecord(m_recordPath, nullptr);
      break;
    case 3:
      m_recorder.StopRecord();
      RunPageScript("canListen()");
      break;
    case 4:
      if (m_player && m_player->IsPlaying()) m_player->Stop();
      // Each test guards the next: without a player, with a false result from the recording check,
      // or when Open returns 0, nothing is played. Before the first recording the path is still
      // empty.
      if (m_player && RecordFiles::IsRecordExpired(m_openers, m_recordPath, m_hWnd) &&
          m_player->Open(m_recordPath) != 0) {
        m_player->Play(2);
      }
      break;
    case 5:
      PostRequest(WM_OPEN_SYMBOL_NAVI, true);
      break;
    case 6:
      if (m_player && m_player->IsPlaying()) m_player->Stop();
      break;
    default:
      break;
  }
}

void CSymbolLearnWnd::OnClick(TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  const std::string name = msg.pSender->GetName();
  if (name == "btnChallenge") {
    OnPageCommand(1);
  } else if (name == "btnClose") {
    if (HWND main = m_openers.MainWindow()) ::PostMessage(main, WM_RETURN_TO_MAIN, 0, 0);
  }
}
