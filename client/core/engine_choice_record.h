#pragma once
// The run's choice of scoring engine: the online engine or the local engine host. The start-up
// reads it from the stored choice, the practice-mode and application-configuration dialogs show
// and change it (StoreEngineChoice, client/dialogs/settings_frames.h), the paper check sets the
// local engine host. The run's application context owns the one record (AppContext::engineChoice)
// and hands it to each of them.
//
// Written and read on the start-up's and the UI thread: the flag is atomic.
#include <atomic>

class EngineChoiceRecord {
 public:
  EngineChoiceRecord() = default;
  EngineChoiceRecord(const EngineChoiceRecord&) = delete;
  EngineChoiceRecord& operator=(const EngineChoiceRecord&) = delete;

  // The online engine is chosen (false, the local engine host, until the start-up has read it).
  bool Online() const { return online_.load(); }
  void SetOnline(bool online) { online_.store(online); }

 private:
  std::atomic<bool> online_{false};
};
