#pragma once
// The relay's binding to the telemetry library "tlm.dll" beside the program: the exports are
// looked up by name at every call; each operation answers -1 without the library or the export.
// Texts are converted from the ANSI code page to UTF-8 before they reach the library.
#include <atomic>
#include <cstdint>
#include <string>

#include "platform/win/types.h"

class CTLMSingleton {
 public:
  static CTLMSingleton* getInstance();
  static void deleteInstance();

  // Loads "<program folder>\tlm.dll"; false when it is missing.
  bool LoadDll(const std::string& programFolder);
  void FreeDll();

  int TLM_Init(const std::string& params);
  int TLM_EventLog(const std::string& id, const std::string& label, const std::string& message);
  void TLM_SetEventDuration(const std::string& id, std::int32_t duration);
  // OnFlush; *status (when given) receives its status (2 sent, 1 stored or nothing to send).
  int TLM_FlushLog(std::int32_t* status = nullptr);
  int TLM_UnInit();

  bool Started() const { return started_.load(); }
  bool Busy() const { return busy_.load(); }

 private:
  void* Export(const char* name) const;

  HMODULE module_ = nullptr;
  std::atomic<bool> started_{false};
  std::atomic<bool> busy_{false};
};

// The start string without its appid piece (what the log shows).
std::string ParamsWithoutAppId(const std::string& params);
