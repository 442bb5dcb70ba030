#pragma once
// The periods of the main window's background timers, from "config\timertrriger.cfg" (the
// built-in values below when the file is missing or incomplete).
#include "platform/mfc/cstring.h"

struct TimerConfig {
  CString antiIntervalUnit = "day";  // "antitimer"/"intervalunit"
  int antiInterval = 10;             // "antitimer"/"interval"
  int appInterval = 60000;           // "apptimer"/"interval": base period of the advert timers (ms)
  int textAdStep = 1;                // "apptimer"/"textad": text-advert period = step x app interval
  int jumpAdFirstTime = 1;           // "apptimer"/"jumpad"/"firsttime"
  int jumpAdOtherTime = 60;          // "apptimer"/"jumpad"/"othertime": later jump-advert periods
  int updateInterval = 1;            // "apptimer"/"update_interval"
  int antiTriggerInterval = 1;       // "apptimer"/"antitrg_interval"
  int uploadInterval = 10;           // "apptimer"/"upload_interval"
  int aliUploadInterval = 30000;     // "alitimer"/"interval" is not used: 5000 whenever the file was read
  int tlmLogInterval = 5000;         // "tlmlogtimer"/"interval": the telemetry-log timer (ms)
  int markLogInterval = 15000;       // "marklogtimer"/"interval": the mark-log timer (ms)
};
