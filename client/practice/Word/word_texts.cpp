// The word windows' texts: translations and example sentences in the kit's rich text or HTML, the
// phonetic page's data, answer options and star ratings.
#include <cjson/cJSON.h>

#include <cmath>
#include <memory>

#include "client/core/program_config.h"
#include "client/core/json_value.h"
#include "client/core/script_literal.h"
#include "client/core/string_util.h"
#include "client/practice/Word/word_handler.h"
#include "client/ui/cef_browser_ui.h"
#include "platform/dui/container.h"

namespace {

using JsonPtr = std::unique_ptr<cJSON, decltype(&cJSON_Delete)>;

// Returns null for unreadable JSON and for JSON that is not an array, so callers need no type
// check; cJSON_ArrayForEach over null simply runs zero times.
JsonPtr ParseArray(const CString& json) {
  JsonPtr root(cJSON_Parse(json.GetString()), &cJSON_Delete);
  if (!cJSON_IsArray(root.get())) root.reset();
  return root;
}

CString TextOf(const cJSON* object, const char* name) {
  // An element that is not an object is handled like one lacking the field: both hand null to
  // ToString.
  return jsonvalue::ToString(cJSON_IsObject(object) ? cJSON_GetObjectItemCaseSensitive(object, name)
                                                               : nullptr);
}

}  // namespace

std::string CWordBaseHandler::WordSymbolScript(const CString& contentUtf8, const CString& audioUrl,
                                               const CString& bgColor, const CString& align) {
  JsonPtr data(cJSON_CreateObject(), &cJSON_Delete);
  cJSON_AddStringToObject(data.get(), "content", contentUtf8.GetString());
  cJSON_AddStringToObject(data.get(), "audio_url", audioUrl.GetString());
  cJSON_AddStringToObject(data.get(), "bg_color", bgColor.GetString());
  cJSON_AddStringToObject(data.get(), "align", align.GetString());
  char* printed = cJSON_PrintUnformatted(data.get());
  // Printing can fail and return null, which must not reach std::string, hence the empty object.
  // The text is copied here, before the buffer is freed.
  const std::string json = printed != nullptr ? printed : "{}";
  cJSON_free(printed);
  // The page gets the JSON text as one string argument.
  return "setdata(" + ScriptStringLiteral(json) + ")";
}

void CWordBaseHandler::ShowWordSymbolPage(const CString& dataFolder, CCefBrowserUI* browser, const CString& content,
                                          const CString& audioUrl, const CString& bgColor, const CString& align,
                                          bool contentIsUtf8) {
  if (browser == nullptr) return;
  // Only the content is converted; the URL, colour and alignment go into the script as they are.
  const CString utf8 = contentIsUtf8 ? content : CStringUtil::AnsiToUtf8String(content);
  // The page is loaded before the script is issued, because setdata is called in that page.
  browser->LoadUrl(dataFolder + "\\common\\word-symbol.html");
  browser->ExecuteJavaScript(WordSymbolScript(utf8, audioUrl, bgColor, align));
}

CString CWordBaseHandler::FormatTranslations(const CString& json) {
  CString lines;
  JsonPtr root = ParseArray(json);
  int i = 0;
  const cJSON* element = nullptr;
  cJSON_ArrayForEach(element, root.get()) {
    // An element with en "Hi" and cn "你好" becomes "1. Hi", the translation on the next line and a
    // blank line. Input that is no array leaves only the surrounding tags.
    lines.AppendFormat("%d. %s\n%s\n\n", ++i, TextOf(element, "en").GetString(), TextOf(element, "cn").GetString());
  }
  return "{f 0}{p 8}{c #7C828B}" + lines + "{/c}{/p}{/f}";
}

CString CWordBaseHandler::FormatExample(const CString& json, const CString& word, bool html) {
  JsonPtr root = ParseArray(json);
  // Only the first example is used; an empty or unreadable list gives empty text without any tags.
  if (!root || cJSON_GetArraySize(root.get()) < 1) return CString();
  CString sentence = TextOf(cJSON_GetArrayItem(root.get(), 0), "en");
  if (html) {
    // The word is coloured before the outer tag is added; the other way round, a word such as
    // "style" would also match inside that tag. An empty word is skipped, as there is nothing to
    // mark.
    if (!word.IsEmpty()) sentence.Replace(word.GetString(), ("<span style=color:#00CF6B;>" + word + "</span>").GetString());
    return "<span style=color:#7C828B;>" + sentence + "</span>";
  }
  // The kit's parser reads the six hex digits and skips to the brace: the "#" after them stays.
  if (!word.IsEmpty()) sentence.Replace(word.GetString(), ("{c 00CF6B#}" + word + "{/c}").GetString());
  return "{c 7C828B}{f 0}" + sentence + "{/f}{/c}";
}

std::vector<WordOption> CWordBaseHandler::ParseOptions(const CString& json) {
  std::vector<WordOption> out;
  JsonPtr root = ParseArray(json);
  const cJSON* element = nullptr;
  cJSON_ArrayForEach(element, root.get()) {
    out.push_back({TextOf(element, "option_name"), TextOf(element, "option_value")});
  }
  return out;
}

// Twenty points make a star, rounded to the nearest: 49 gives 2.45 and so 2, 50 gives 3, and 100
// gives 5. The small addition lifts scores that fall just short of a half through floating-point
// error.
int CWordBaseHandler::StarCount(double score) {
  const double stars = (score + 0.00001) / 20;
  // Tested first because NaN fails both range comparisons below and would reach lround.
  if (std::isnan(stars)) return 0;
  if (stars > 10) return 10;  // every star is earned; lround stays in range
  if (stars < -10) return -10;
  return static_cast<int>(std::lround(stars));
}

void CWordBaseHandler::SetStars(DuiLib::CContainerUI* stars, double score, int style) {
  if (stars == nullptr) return;
  const char* on = style == 1 ? "ListItem\\Bg_ListItem_SortList_Star_On.png" : "Word\\Icon_Star_On.png";
  const char* off = style == 1 ? "ListItem\\Bg_ListItem_SortList_Star_Off.png" : "Word\\Icon_Star_Off.png";
  // The count may lie outside 0 to 5: above 5 all five images are lit, below 1 none. A score of 70
  // is 3.5 stars and lights four.
  const int n = StarCount(score);
  for (int i = 1; i <= 5; ++i) {
    DuiLib::CControlUI* item = stars->GetItemAt(i - 1);
    if (item != nullptr) item->SetBkImage(n >= i ? on : off);
  }
}
