#pragma once
// The network listener: while the service's client settings enable it ("pc_detect_network" is
// 1), a background thread probes a few web hosts; when the network is lost it shows a top-most
// tip, then re-checks and either resumes watching with a new listener or restarts the client
// into the login window.
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "client/core/network_listener_settings.h"
#include "client/core/program_config.h"
#include "client/core/window_openers_front.h"
#include "client/frame/frame_skeleton.h"

class CWndNetworkListener : public FrameSkeleton {
 public:
  // One run of the listener: the stop token its thread reads and the acknowledgement of the tip.
  struct Run {
    std::atomic<bool> stop{false};
    std::atomic<bool> acknowledged{false};
  };

  // The main window's openers (the tip's loading window, the restart, the next listener's) and
  // the run's configuration, which the next listener reads its detection parameters from
  // (outliving the window).
  CWndNetworkListener(const WindowOpeners& openers, const ProgramConfigRecord& config);
  ~CWndNetworkListener() override;
  DuiLib::LPCTSTR GetWindowClassName() const override;
  void OnSelectChanged(DuiLib::TNotifyUI&) override {}
  // The sizing border (unless maximised), then the caption area.
  LRESULT OnNcHitTest(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  std::shared_ptr<Run> GetRun() const { return m_run; }

  // The current listener window, or null.
  static CWndNetworkListener* Current();

 protected:
  const char* LayoutFile() const override { return "Layout\\WndNetworkListener.xml"; }
  unsigned Routes() const override { return kRouteCreate | kRouteSize | kRouteNcActivate | kRouteNcHitTest; }
  const std::vector<std::string>& ClientClasses() const override;
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  void OnClick(DuiLib::TNotifyUI& msg) override;

 private:
  void OnNetworkLost();
  std::shared_ptr<Run> m_run;
  const WindowOpeners m_openers;
  const ProgramConfigRecord& m_config;
  bool m_tipShown = false;
};

// Called by the main window when it is created (with its openers and the run's configuration,
// whose detection switch (its client settings) and parameters it reads and which outlives the
// listener) and by the listener after a recovery; false when detection is switched off.
bool StartNetworkListener(const WindowOpeners& openers, const ProgramConfigRecord& config);
// Closes the current listener window with result 1.
void StopNetworkListener();
// One probe over the hosts: true at the first host that answers with a non-empty body.
bool ProbeNetworkHosts(const std::vector<std::string>& hosts);
// Starts the detached detection thread of a listener window with the detection parameters handed.
void StartNetworkDetection(HWND listener, std::shared_ptr<CWndNetworkListener::Run> run,
                           const NetworkListenerSettings& settings, const WindowOpeners& openers);
