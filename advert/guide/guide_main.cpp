// VEKGuide: the program the user starts; it starts the client beside it and ends.
#include "advert/guide/launcher.h"
#include "platform/win/module.h"

int main() {
  LaunchClient(win::ProgramFolder());
  return 0;
}
