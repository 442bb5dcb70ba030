// vek_demoschool: writes the demo school (tools/demoschool/school.h).
//   vek_demoschool speech <list>                        the sentences speechfix speaks
//   vek_demoschool build <folder> <audio folder> <dictionary> <engine home>
// A copy of the staged engine home with the paper compiler's dictionaries (<folder>/paperhome,
// tools/demoschool/paper_home.h) parses the papers the engine reads only as binary papers (a
// topic talk's); it is made and the engine loaded only when such a paper is parsed.
// The build writes <list> only when its text changed, so the speech is not made again for nothing.
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "tools/demoschool/paper_home.h"
#include "tools/demoschool/school.h"
#include "tools/fakeservice/demo_engine.h"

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
  if (command == "build" && argc == 6) {
    std::string error;
    const std::string paperHome = std::string(argv[2]) + "/paperhome";
    const std::string staged = argv[5];
    std::unique_ptr<fake::DemoEngine> engine;
    const demoschool::build::PaperParser parse = [&](const std::string& category, const std::string& text,
                                                     std::string* binary) {
      if (!engine) {
        std::string why;
        if (!demoschool::MakePaperHome(staged, paperHome, &why)) {
          std::fprintf(stderr, "vek_demoschool: %s\n", why.c_str());
          return -1;
        }
        engine = std::make_unique<fake::DemoEngine>(paperHome);
      }
      if (!engine->WaitReady(300)) {
        std::fprintf(stderr, "vek_demoschool: the engine of %s: %s\n", paperHome.c_str(), engine->Error().c_str());
        return -1;
      }
      return engine->ParsePaper(category, text, binary);
    };
    if (!demoschool::WriteSchool(school, argv[2], argv[3], argv[4], parse, &error)) {
      std::fprintf(stderr, "vek_demoschool: %s\n", error.c_str());
      return 1;
    }
    return 0;
  }
  std::fprintf(stderr,
               "usage: vek_demoschool speech <list>\n"
               "       vek_demoschool build <folder> <audio folder> <dictionary> <engine home>\n");
  return 2;
}
