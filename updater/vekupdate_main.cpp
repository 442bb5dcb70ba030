// VekUpdate: the suite's updater, started by the client from its "Temp" copy.
#include "updater/app/run_updater.h"

int main(int argc, char** argv) { return vekupdate::RunUpdater(argc, argv); }
