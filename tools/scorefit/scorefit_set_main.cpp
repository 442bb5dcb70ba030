// scorefit_set LIST: writes the score fitter's answer set as an espeak-ng list for tools/espeakset
// (the build runs it); an unchanged list is left as it is, so that nothing is spoken again.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "tools/scorefit/answer_set.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: scorefit_set LIST\n");
    return 2;
  }
  const std::string list = scorefit::speech_list();
  {
    std::ifstream in(argv[1], std::ios::binary);
    if (std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()) == list) return 0;
  }
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out << list;
  out.close();
  if (!out) {
    std::fprintf(stderr, "scorefit_set: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
