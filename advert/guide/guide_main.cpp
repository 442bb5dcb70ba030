// VEKGuide: the program the user starts; it completes an installation a kill interrupted, starts
// the client beside it and ends.
#include "advert/guide/launcher.h"
#include "platform/win/module.h"
#include "updater/recover/install_journal.h"

int main() {
  updater::RecoverInstall(win::ProgramFolder());
  LaunchClient(win::ProgramFolder());
  return 0;
}
