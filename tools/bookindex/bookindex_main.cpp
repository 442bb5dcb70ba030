// bookindex BOOKS_DIR STOPWORDS STEMS OUT: the binary book index of the passages (*.txt of
// BOOKS_DIR, in name order) over the stop-word and stem dictionaries (text forms).
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tools/bookindex/bookindex.h"

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: bookindex BOOKS_DIR STOPWORDS STEMS OUT\n");
    return 2;
  }
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::directory_iterator(argv[1]))
    if (e.path().extension() == ".txt") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  std::vector<std::string> passages;
  for (const auto& p : files) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    passages.push_back(s.str());
  }
  if (passages.empty()) {
    std::fprintf(stderr, "bookindex: no passages in %s\n", argv[1]);
    return 1;
  }
  std::string error;
  if (bookindex::build(passages, argv[2], argv[3], argv[4], &error) != 0) {
    std::fprintf(stderr, "bookindex: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
