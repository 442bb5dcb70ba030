// Test-only: the updater's whole program (RunUpdater) with its companions narrowed to the names in
// $VEKUPDATE_COMPANIONS (comma-separated), so a run on a shared machine ends only the test's own
// stand-ins; $VEKUPDATE_KILL_AT="<step>:<k>" ends the process at once (SIGKILL) at that step of the
// run ("download", "kill", "installer") or of the swap ("temp", "journal", "rename"; the k-th, any
// when k is 0). Its installation's machine store is $VEK_HKLM_DIR when set (the tests' scratch
// store; the shipped program never takes it from the environment).
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "platform/win/registry.h"
#include "updater/run/run_updater.h"
#include "updater/handler/update_handler.h"
#include "updater/recover/install_journal.h"

int main(int argc, char** argv) {
  if (const char* store = std::getenv("VEK_HKLM_DIR")) win::SetInstalledStoreFolder(store);
  std::vector<std::string> names;
  if (const char* list = std::getenv("VEKUPDATE_COMPANIONS")) {
    std::stringstream in(list);
    for (std::string name; std::getline(in, name, ',');)
      if (!name.empty()) names.push_back(name);
  }
  vekupdate::UpdateHandler::defaultCompanions = names;
  if (const char* at = std::getenv("VEKUPDATE_KILL_AT")) {
    static std::string step;
    static long long k = 0;
    const std::string text = at;
    const std::size_t colon = text.find(':');
    step = text.substr(0, colon);
    if (colon != std::string::npos) k = std::atoll(text.c_str() + colon + 1);
    auto kill = [](const char* name, long long value) {
      if (step == name && (k == 0 || value == k)) ::kill(::getpid(), SIGKILL);
    };
    vekupdate::UpdateHandler::stepHook = kill;
    updater::installStepHook = [kill](const char* name, int value) { kill(name, value); };
  }
  return vekupdate::RunUpdater(argc, argv);
}
