// VekUpdate: the suite's updater, started by the client from its "Temp" copy. It trusts only the
// key of its installation's own machine store, found from where the program lies.
#include "platform/win/module.h"
#include "platform/win/registry.h"
#include "updater/run/run_updater.h"
#include "updater/handler/update_handler.h"

int main(int argc, char** argv) {
  win::SetInstalledStoreFolder(vekupdate::UpdaterInstalledStore(win::ProgramFolder()));
  return vekupdate::RunUpdater(argc, argv);
}
