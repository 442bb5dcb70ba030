#include "advert/guide/launcher.h"

#include <cstdio>

#include "platform/win/module.h"
#include "platform/win/process.h"

unsigned long LaunchClient(const std::string& folder) {
  const std::string program = win::ExeNameToFile(folder + "/Vek.exe");
  const DWORD pid = win::StartProcess(program, {}, folder);
  if (pid == 0) {
    std::fprintf(stderr, "VEKGuide: %s could not be started\n", program.c_str());
  } else {
    std::fprintf(stderr, "VEKGuide: %s started (process %lu)\n", program.c_str(), static_cast<unsigned long>(pid));
  }
  return pid;
}
