// Every picture that a shipped layout names in an image attribute ("bkimage", "normalimage",
// "selectedimage", "foreimage", ...; a plain name or the file='...' of an image description) is in
// the shipped skin. Names are relative to the skin folder, with either slash, in any letter case
// (the file layer finds a path that exists in another case).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/platform/win/testutil/scratch.h"

namespace {

namespace fs = std::filesystem;

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// The pictures named by the layouts under <skin>/Layout that the skin does not hold, as
// "picture <- layout" lines.
std::vector<std::string> MissingPictures(const fs::path& skin) {
  std::set<std::string> present;
  for (const auto& e : fs::recursive_directory_iterator(skin)) {
    if (e.is_regular_file()) present.insert(Lower(e.path().lexically_relative(skin).generic_string()));
  }
  static const std::regex attribute(R"re(\b\w*image\s*=\s*"([^"]*)")re", std::regex::icase);
  static const std::regex file(R"re(file\s*=\s*'([^']*)')re", std::regex::icase);
  std::set<std::string> missing;
  for (const auto& e : fs::recursive_directory_iterator(skin / "Layout")) {
    if (!e.is_regular_file() || Lower(e.path().extension().string()) != ".xml") continue;
    std::ifstream in(e.path());
    std::stringstream text;
    text << in.rdbuf();
    const std::string layout = text.str();
    for (std::sregex_iterator it(layout.begin(), layout.end(), attribute), end; it != end; ++it) {
      std::string value = (*it)[1].str();
      std::smatch named;
      if (std::regex_search(value, named, file)) value = named[1].str();
      std::replace(value.begin(), value.end(), '\\', '/');
      value.erase(0, value.find_first_not_of(' '));
      value.erase(value.find_last_not_of(' ') + 1);
      if (value.empty() || present.count(Lower(value)) != 0) continue;
      missing.insert(value + " <- " + e.path().lexically_relative(skin).generic_string());
    }
  }
  return {missing.begin(), missing.end()};
}

std::string Lines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += "\n  " + line;
  return out;
}

TEST(SkinPictures, TheCheckFindsEachMissingPictureOnceInEveryForm) {
  testutil::ScratchDir dir("/tmp/vekskinXXXXXX");
  const fs::path skin = fs::path(dir.path()) / "Skin";
  fs::create_directories(skin / "Layout" / "Sub");
  fs::create_directories(skin / "Common");
  std::ofstream(skin / "Common" / "Here.png") << "png";
  std::ofstream(skin / "Layout" / "Sub" / "Page.xml")
      << R"(<VerticalLayout bkimage="Common\Here.png">
  <Button normalimage="file='common/here.PNG' dest='0,0,8,8'" hotimage="file='Common/Gone.png' corner='2,2,2,2'"/>
  <Option selectedimage="Other\Away.png" foreimage="" text="image=&quot;x&quot;"/>
  <Control bkimage="Other\Away.png"/>
</VerticalLayout>)";
  EXPECT_EQ(MissingPictures(skin),
            (std::vector<std::string>{"Common/Gone.png <- Layout/Sub/Page.xml", "Other/Away.png <- Layout/Sub/Page.xml"}));
}

TEST(SkinPictures, ShippedLayoutsNameOnlyPicturesTheSkinHas) {
  const std::vector<std::string> missing = MissingPictures(VEK_SOURCE_DIR "/data/Skin");
  EXPECT_TRUE(missing.empty()) << "pictures missing from the skin (tools/skinart draws them):" << Lines(missing);
}

}  // namespace
