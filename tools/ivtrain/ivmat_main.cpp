// ivmat: writes the binary i-vector data resource (kind 29) of a data file (the 440-byte header,
// then the data block) under a resource name, through the resource's own text load and binary
// save; the header must say kind 1 or 2 and the data block must not be empty.
//   ivmat DATA_FILE OUT NAME
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/res/models/ivect_data_res.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: ivmat DATA_FILE OUT NAME\n");
    return 2;
  }
  const std::filesystem::path data = std::filesystem::absolute(argv[1]);
  const std::string out = argv[2];
  const std::string head = out + ".head.txt";
  {
    std::ofstream f(head);
    f << "[head]\nname = " << argv[3] << "\nres_type = 29\ndata_file = " << data.string() << "\n[data]\n";
    if (!f) {
      std::fprintf(stderr, "ivmat: cannot write %s\n", head.c_str());
      return 1;
    }
  }
  sres::ivect_data_res text;
  const int loaded = text.LoadFromTextFile(head.c_str(), true);
  std::remove(head.c_str());
  if (loaded != 0) {
    std::fprintf(stderr, "ivmat: %s does not load (%d)\n", data.c_str(), loaded);
    return 1;
  }
  if (text.SaveToBinaryFile(out.c_str(), true, false) != 0) {
    std::fprintf(stderr, "ivmat: cannot write %s\n", out.c_str());
    return 1;
  }
  // Read back: the header's kind and a data block.
  sres::ivect_data_res back;
  if (back.LoadFromBinaryFile(out.c_str(), true) != 0 || back.get_data_size() <= 0 ||
      (back.get_ivect_version() != 1 && back.get_ivect_version() != 2)) {
    std::fprintf(stderr, "ivmat: %s holds no i-vector data of kind 1 or 2\n", out.c_str());
    std::remove(out.c_str());
    return 1;
  }
  return 0;
}
