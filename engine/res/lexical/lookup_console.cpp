#include "engine/res/lexical/lookup_console.h"

#include <cstdio>

#include "engine/res/res_object.h"

namespace sres {

void run_lookup_console(const std::function<bool(const std::string& word, std::string* found)>& find) {
  char buf[1024];
  for (;;) {
    std::printf("Input the word you want to find! If you want to stop, input \"-s\": ");
    std::fflush(stdout);
    if (!std::fgets(buf, sizeof buf, stdin)) return;
    std::string w(buf);
    res_trim(w);
    if (w == "-s") return;
    std::string found;
    if (find(w, &found)) std::printf("\nfound word: %s\n", found.c_str());
    else std::printf("\nnot found!\n");
  }
}

}  // namespace sres
