// vek_pinyin_res OUTPUT: writes the text-processing module's "pinyin_res" resource.
#include <cstdio>
#include <fstream>

#include "tools/feres/pinyinres.h"

// Exit status is 2 for a wrong argument count and 1 when the stream reports an error after the
// write, so callers can tell them apart.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vek_pinyin_res OUTPUT\n");
    return 2;
  }
  const std::string text = feres::pinyin_res_text();
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out << text;
  if (!out) {
    std::fprintf(stderr, "vek_pinyin_res: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
