#include "updater/state/shared_update_state.h"

#include <algorithm>
#include <cstring>

#include "platform/win/process.h"
#include "platform/win/process_window.h"
#include "platform/win/window.h"
#include "updater/app/process.h"
#include "updater/infra/logging.h"

namespace vekupdate {

namespace {

// Window handles are numbers of their own process: the publisher's window is found as a window
// of the publishing process.
HWND FindPublishedWindow(const SharedUpdateState::Record& record) {
  if (record.updateWnd == 0 || record.updatePid <= 0 || record.updatePid > 0xFFFFFFFFLL) return nullptr;
  const DWORD pid = static_cast<DWORD>(record.updatePid);
  if (pid == ::GetCurrentProcessId()) return nullptr;
  return win::FindProcessWindow(pid);
}

bool IsUpdaterImage(const std::string& image) { return image == "VekUpdate.exe" || image == "VekUpdate"; }

}  // namespace

SharedUpdateState::SharedUpdateState() : memory_(kPrefix, kCapacity) {}

void SharedUpdateState::SetCurUpdateId(long long id) {
  curUpdateId_ = id;
  Publish();
}

void SharedUpdateState::SetNewUpdateId(long long id) {
  newUpdateId_ = id;
  Publish();
}

void SharedUpdateState::SetUpdateWnd(std::uint64_t handle) {
  updateWnd_ = handle;
  Publish();
}

void SharedUpdateState::SetForceUpdate(bool forced) {
  forceUpdate_ = forced;
  Publish();
}

void SharedUpdateState::SetSkipNormalUpdate(bool skip) {
  skipNormalUpdate_ = skip;
  Publish();
}

std::string SharedUpdateState::Text() const {
  return "{\"cur_update_id\":" + std::to_string(curUpdateId_) + ",\"new_update_id\":" + std::to_string(newUpdateId_) +
         ",\"update_wnd\":" + std::to_string(updateWnd_) +
         ",\"update_pid\":" + std::to_string(static_cast<unsigned long long>(::GetCurrentProcessId())) +
         ",\"force_update\":" + (forceUpdate_ ? "1" : "0") + ",\"skip_normal_update\":" + (skipNormalUpdate_ ? "1" : "0") +
         "}";
}

bool SharedUpdateState::Publish() { return memory_.Write(kKey, Text()); }

SharedUpdateState::Record SharedUpdateState::Read() { return Parse(SharedMemory(kPrefix, kCapacity).Read(kKey)); }

SharedUpdateState::Record SharedUpdateState::Parse(const std::string& text) {
  Record record;
  record.text = text.substr(0, ::strnlen(text.c_str(), std::min(text.size(), kCapacity)));
  static_cast<UpdateStateFields&>(record) = ParseUpdateStateText(record.text);
  return record;
}

bool IsAnotherUpdaterRunning() {
  const SharedUpdateState::Record record = SharedUpdateState::Read();
  if (!record.Exists()) return false;
  HWND window = FindPublishedWindow(record);
  if (record.newUpdateId > 0 && window != nullptr) {
    // Another process's window: the restore command reaches its process, which shows it.
    ::PostMessage(window, WM_SYSCOMMAND, win::SC_RESTORE, 0);
    ::ShowWindow(window, SW_SHOWNORMAL);
    ::SetForegroundWindow(window);
    ULOG_INFO << "another updater is running (pid " << record.updatePid << "): its window is brought forward";
    return true;
  }
  if (window == nullptr) {
    // The publisher is gone or has no window: a stale updater is ended and this one takes over.
    // Only a process that still runs the updater's image is ended (the id may have been reused).
    const long long pid = record.updatePid;
    if (pid > 0 && pid <= 0xFFFFFFFFLL && static_cast<DWORD>(pid) != ::GetCurrentProcessId() &&
        IsUpdaterImage(ProcessImageName(static_cast<DWORD>(pid)))) {
      ULOG_WARNING << "a stale updater (pid " << pid << ") is ended";
      KillProcessByPid(static_cast<DWORD>(pid));
    }
    return false;
  }
  ULOG_INFO << "another updater is running (pid " << record.updatePid << ") and has not found an update yet";
  return true;
}

}  // namespace vekupdate
