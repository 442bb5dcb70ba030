#include "client/practice/study/page_banner.h"

#include <string>

#include "client/core/program_config.h"
#include "client/core/script_literal.h"
#include "client/server/advert_info.h"

namespace page_banner {

namespace {

// A cover or link of an advert as the banner page may load it: http(s) as it is, a local file as
// a file address; anything else is refused (empty).
std::string BannerAddress(const CString& value) {
  std::string text = value.GetString();
  if (text.rfind("http://", 0) == 0 || text.rfind("https://", 0) == 0) return text;
  if (!text.empty() && text[0] == '/') return "file://" + text;
  return std::string();
}

}  // namespace

CString Script(const AdvertisementLists& lists, const char* position) {
  std::string script = "cppSetBanner(5000,[";
  auto found = lists.find(position);
  if (found != lists.end()) {
    for (const auto& advert : found->second) {
      const std::string cover = BannerAddress(advert->cover);
      if (cover.empty()) continue;
      script += "[" + ScriptStringLiteral(cover) + "," + ScriptStringLiteral(BannerAddress(advert->url)) + "," +
                ScriptStringLiteral(advert->id) + "],";
    }
  }
  script += "])";
  return script.c_str();
}

bool HasAdverts(const AdvertisementLists& lists, const char* position) {
  auto found = lists.find(position);
  return found != lists.end() && !found->second.empty();
}

CString CommonPage(const CString& dataFolder, const char* name) {
  CString folder = dataFolder;
  folder.Replace("\\", "/");
  return "file://" + folder + "/common/" + name;
}

}  // namespace page_banner
