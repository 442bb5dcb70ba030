#pragma once
// The relay program: logs into "Log\TLM_AppLog" beside itself (the folder is the installation's;
// the relay does not make it), loads "tlm.dll" from its folder and starts the telemetry session
// with the start string of its first argument, logs again the events a killed relay had
// acknowledged (the spool "tlm.pending"), then runs the window "TLMLog" until WM_CLOSE or
// SIGTERM/SIGINT, and finally flushes and closes the session.
#include <string>
#include <vector>

class CTLMApp {
 public:
  int InitInstance(const std::vector<std::string>& args);
};
