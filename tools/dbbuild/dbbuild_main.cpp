// vek_dbbuild <schema.sql> <database> [<version>]: builds the shipped database file from its
// schema; with a version ("6.5.0") it also holds the Config rows of that client version.
#include <cstdio>
#include <string>

#include "tools/dbbuild/dbbuild.h"

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: vek_dbbuild <schema.sql> <database> [<version>]\n");
    return 2;
  }
  dbbuild::VersionRows version;
  if (argc == 4) {
    version.name = argv[3];
    version.updateId = dbbuild::UpdateIdOf(version.name);
    if (version.updateId < 0) {
      std::fprintf(stderr, "vek_dbbuild: the version %s is not major.minor.patch\n", argv[3]);
      return 2;
    }
  }
  std::string error;
  if (!dbbuild::BuildFromFile(argv[1], argv[2], &error, version)) {
    std::fprintf(stderr, "vek_dbbuild: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
