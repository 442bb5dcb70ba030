#pragma once
// The updater's entry: options, log, single-instance test, skin, request pool, the update window
// and its message loop, then the exit-code action. Returns the process exit code (the window's
// exit code, -1 when another updater runs).
namespace vekupdate {

int RunUpdater(int argc, char** argv);
// Hands the skin archive the program carries to the window kit (a missing one is not reported).
void InitSkinResources();

}  // namespace vekupdate
