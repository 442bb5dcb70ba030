// vek_demoschool: writes the demo school (tools/demoschool/school.h).
//   vek_demoschool speech <list>                        the sentences speechfix speaks
//   vek_demoschool build <folder> <audio folder> <dictionary>
// The build writes <list> only when its text changed, so the speech is not made again for nothing.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/demoschool/school.h"

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  const demoschool::School school = demoschool::DemoSchool();
  if (command == "speech" && argc == 3) {
    const std::string text = demoschool::SpeechList(school);
    std::ifstream in(argv[2], std::ios::binary);
    std::ostringstream old;
    old << in.rdbuf();
    if (in && old.str() == text) return 0;
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) {
      std::fprintf(stderr, "vek_demoschool: cannot write %s\n", argv[2]);
      return 1;
    }
    return 0;
  }
  if (command == "build" && argc == 5) {
    std::string error;
    if (!demoschool::WriteSchool(school, argv[2], argv[3], argv[4], &error)) {
      std::fprintf(stderr, "vek_demoschool: %s\n", error.c_str());
      return 1;
    }
    return 0;
  }
  std::fprintf(stderr,
               "usage: vek_demoschool speech <list>\n"
               "       vek_demoschool build <folder> <audio folder> <dictionary>\n");
  return 2;
}
