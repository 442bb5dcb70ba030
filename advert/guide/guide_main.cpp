// VEKGuide: the program the user starts; it shows its splash, completes an installation a kill
// interrupted, starts the client beside it and ends.
#include "advert/guide/launcher.h"
#include "advert/guide/splash.h"
#include "platform/win/display.h"
#include "platform/win/module.h"
#include "updater/recover/install_journal.h"

int main() {
  win::StartDisplay();
  CGuideSplash splash;
  const HWND window = splash.Create();
  updater::RecoverInstall(win::ProgramFolder());
  LaunchClient(win::ProgramFolder());
  // The end is asked for at once: the splash shows until the loop notices it.
  ::PostQuitMessage(0);
  DuiLib::CPaintManagerUI::MessageLoop();
  if (window != nullptr && ::IsWindow(window)) ::DestroyWindow(window);
  return 0;
}
