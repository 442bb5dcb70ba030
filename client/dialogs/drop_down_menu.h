#pragma once
// CDropDownMenu: the menu under the main window's menu button. A borderless pop-up that hides
// itself when it loses activation (it is never destroyed by its entries); its height follows the
// entries the switches show. The entries open the common dialogs, import a local paper, bring up
// the updater, send today's logs to customer service and clean the downloaded packages.
#include <atomic>
#include <string>
#include <utility>

#include "client/core/machine_facts.h"
#include "client/core/program_config.h"
#include "client/core/job_services.h"
#include "client/core/window_openers_front.h"
#include "client/dialogs/app_config_frame.h"
#include "client/frame/frame_skeleton.h"
#include "client/mainframe/drop_down_menu_view.h"
#include "platform/mfc/cstring.h"

class FrameMakers;

class CDropDownMenu : public FrameSkeleton, public IDropDownMenuView {
 public:
  // The run's configuration (the copyright entry's switch, and its client settings those of the
  // complaint, real-name and comment entries) and machine facts (the log upload's
  // feedback), which outlive the menu, and the
  // run's window openers (the entries' windows and notices) and request services (the service
  // pages' addresses; a copy), the run's registry of frame makers the sound test is made
  // from (it outlives the menu too) and the opener of the update entry's window (a copy).
  CDropDownMenu(const ProgramConfigRecord& config, const MachineFactsRecord& facts, const WindowOpeners& openers,
                const JobServices::Requests& requests, const FrameMakers& makers, UpdateWindowOpener updateWindow)
      : m_config(config),
        m_facts(facts),
        m_openers(openers),
        m_requests(requests),
        m_makers(makers),
        m_updateWindow(std::move(updateWindow)) {}
  DuiLib::LPCTSTR GetWindowClassName() const override { return "NorvVekDropDownMenu"; }
  LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;

  // Entry visibility from the switches, then the height of the visible entries.
  void Refresh() override;
  // Places the menu under the main window's menu button (64 pixels left of its left edge, 5
  // below its bottom edge, in the main window's client co-ordinates) and shows it.
  void ShowUnder(HWND mainWindow, const RECT& buttonInMain) override;

  // The clean-up task: deletes the "Load" folder's paper packages, the common package of the name
  // given from the data folder given (both the run's configuration's, read at the click), the unpacked papers and
  // images, forgets the fetched papers and, after a second, closes the loading window of the openers with 0 (-1 when a
  // package could not be deleted).
  static void CleanPackages(const WindowOpeners& openers, const CString& dataFolder, const CString& commonPackage);
  // The help upload: today's logs zipped and sent to customer service, the feedback with the
  // machine's facts and the program's version given, sent through the request services given.
  static void UploadTodaysLogs(const JobServices::Requests& requests, const MachineFacts& facts,
                               const std::string& version);
  // Background tasks of the menus still running (tests wait for none).
  static int RunningTasks();
  HWND CustomerServiceWindow() const { return m_customerService; }

 protected:
  const char* LayoutFile() const override { return "Layout\\Menu\\Menu_Assist.xml"; }
  void InitWindow() override;
  void OnClick(DuiLib::TNotifyUI& msg) override;

 private:
  LRESULT HitTest(LPARAM lParam);
  void OpenPage(int result, const CString& url, bool needsAddress, const char* opener, const char* failure);
  void OpenModal(FrameSkeleton* frame, HWND parent, const char* title, int width, int height, bool icon);

  const ProgramConfigRecord& m_config;
  const MachineFactsRecord& m_facts;
  const WindowOpeners m_openers;
  const JobServices::Requests m_requests;
  const FrameMakers& m_makers;
  const UpdateWindowOpener m_updateWindow;
  DuiLib::CContainerUI* m_menu = nullptr;
  DuiLib::CControlUI* m_setting = nullptr;
  DuiLib::CControlUI* m_copyright = nullptr;
  DuiLib::CControlUI* m_complain = nullptr;
  DuiLib::CControlUI* m_identify = nullptr;
  DuiLib::CControlUI* m_comment = nullptr;
  HWND m_customerService = nullptr;
};
