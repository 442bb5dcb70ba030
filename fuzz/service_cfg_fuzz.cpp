// The scrambled configuration files of the program folder: the address file and the timer file,
// read (and a plain file rewritten) as the client reads them.
#include <filesystem>

#include "client/core/app_paths.h"
#include "client/server/srv_interface.h"
#include "fuzz/fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = [] {
    std::filesystem::create_directories(vekfuzz::WorkFolder() + "/config");
    AppPaths::SetAppDirectoryForTest(vekfuzz::WorkFolder().c_str());
    return true;
  }();
  (void)ready;
  vekfuzz::Input in(data, size);
  const bool timers = in.byte() % 2 == 1;
  vekfuzz::WriteInput(timers ? "config/timertrriger.cfg" : "config/apprt.cfg", in.rest());
  if (timers) {
    TimerConfig config = CSrvInterface::LoadTimerConfig();
    if (config.aliUploadInterval != 5000 && config.aliUploadInterval != 30000) __builtin_trap();
  } else {
    if (CSrvInterface::GetServerName(nullptr).IsEmpty() || CSrvInterface::GetOSSName(nullptr).IsEmpty()) __builtin_trap();
  }
  return 0;
}
