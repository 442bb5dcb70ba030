#pragma once
// The update state the running updater publishes for the client and for a second updater: one
// compact JSON object in the named block "Global\##vek_update_info##" (65536 bytes), rewritten
// whenever a field changes and gone once the writer and every reader have let go of it.
#include <cstdint>
#include <string>

#include "updater/infra/shared_memory.h"
#include "updater/statetext/update_state_text.h"

namespace vekupdate {

class SharedUpdateState {
 public:
  static constexpr const char* kPrefix = "Global\\";
  static constexpr const char* kKey = "vek_update_info";
  static constexpr std::size_t kCapacity = 65536;

  // What a reader finds: the text and its six members; a missing document or member reads 0.
  struct Record : UpdateStateFields {
    std::string text;
    bool Exists() const { return !text.empty(); }
  };

  SharedUpdateState();
  SharedUpdateState(const SharedUpdateState&) = delete;
  SharedUpdateState& operator=(const SharedUpdateState&) = delete;

  // Each stores its field and publishes the whole document again.
  void SetCurUpdateId(long long id);
  void SetNewUpdateId(long long id);
  void SetUpdateWnd(std::uint64_t handle);
  void SetForceUpdate(bool forced);
  void SetSkipNormalUpdate(bool skip);
  // Writes the document (the current process id as "update_pid"); false when the block could be
  // neither created nor written (nothing is published then and the run goes on).
  bool Publish();
  // The document this object writes.
  std::string Text() const;

  // One read of the block by another process (read-only open, copy, close).
  static Record Read();
  // The parse alone (malformed text and members that are not numbers read as 0).
  static Record Parse(const std::string& text);

 private:
  SharedMemory memory_;
  long long curUpdateId_ = 0;
  long long newUpdateId_ = 0;
  std::uint64_t updateWnd_ = 0;
  bool forceUpdate_ = false;
  bool skipNormalUpdate_ = false;
};

// The single-instance test, before this updater has a window: true when another updater is
// running and this one must end (its window is brought forward when it has found an update);
// false when there is none, or when the one that published is gone or has no window, in which
// case a stale process is ended (only when its image is the updater's) and this one takes over.
bool IsAnotherUpdaterRunning();

}  // namespace vekupdate
