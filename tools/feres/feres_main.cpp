// vek_feres LAYOUT OUTPUT [BUILT...]: writes the front end's resource file from its layout text
// (inputs the layout names are read beside it, else from the BUILT folders the build wrote them
// into). The same inputs give the same bytes; a missing input stops it with the input's name and
// exit status 1.
#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "tools/feres/feres.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: vek_feres LAYOUT OUTPUT [BUILT...]\n");
    return 2;
  }
  std::vector<std::filesystem::path> built(argv + 3, argv + argc);
  feres::result r = feres::build_file(argv[1], built);
  if (!r.ok) {
    std::fprintf(stderr, "vek_feres: %s\n", r.error.c_str());
    return 1;
  }
  // Each distinct conversion note once (letter-to-sound leaves taken as their nearest class).
  for (const std::string& n : std::set<std::string>(r.notes.begin(), r.notes.end()))
    std::fprintf(stderr, "vek_feres: %s\n", n.c_str());
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(r.bytes.data()), static_cast<std::streamsize>(r.bytes.size()));
  if (!out) {
    std::fprintf(stderr, "vek_feres: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
