// vek_dbbuild <schema.sql> <database>: builds the shipped database file from its schema.
#include <cstdio>
#include <string>

#include "tools/dbbuild/dbbuild.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: vek_dbbuild <schema.sql> <database>\n");
    return 2;
  }
  std::string error;
  if (!dbbuild::BuildFromFile(argv[1], argv[2], &error)) {
    std::fprintf(stderr, "vek_dbbuild: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
