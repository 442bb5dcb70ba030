// Test-only: the updater's whole program (RunUpdater) with its companions narrowed to the names in
// $VEKUPDATE_COMPANIONS (comma-separated), so a run on a shared machine ends only the test's own
// stand-ins.
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "updater/app/run_updater.h"
#include "updater/handler/update_handler.h"

int main(int argc, char** argv) {
  std::vector<std::string> names;
  if (const char* list = std::getenv("VEKUPDATE_COMPANIONS")) {
    std::stringstream in(list);
    for (std::string name; std::getline(in, name, ',');)
      if (!name.empty()) names.push_back(name);
  }
  vekupdate::UpdateHandler::defaultCompanions = names;
  return vekupdate::RunUpdater(argc, argv);
}
