// The word windows' texts: stars, translations, example sentences, options, and the phonetic
// page's data handed to the page in the headless browser engine.
#include <cjson/cJSON.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "client/core/program_config.h"
#include "client/practice/Word/word_handler.h"
#include "tests/client/ui/testutil/browser_fixture.h"
#include "platform/dui/container.h"
#include "tests/platform/win/testutil/scratch.h"

namespace {

TEST(WordTexts, StarsAreTheNearestWholeNumberOfAFifth) {
  const struct {
    double score;
    int stars;
  } cases[] = {{90, 5}, {89.99, 4}, {50, 3}, {9.99, 0}, {10, 1}, {-1, 0}, {100, 5}, {1e300, 10}, {-1e300, -10}};
  for (const auto& c : cases) EXPECT_EQ(CWordBaseHandler::StarCount(c.score), c.stars) << c.score;

  // A container of four items: the four change, nothing more is asked of it; a sixth item of a
  // longer one is left alone.
  DuiLib::CContainerUI four;
  for (int i = 0; i < 4; ++i) four.Add(new DuiLib::CControlUI);
  // A score of 50 is 2.5 fifths, so three stars light and the fourth item goes dark. The last
  // argument picks the image set: 0 takes the Word icons, 1 the ListItem ones.
  CWordBaseHandler::SetStars(&four, 50, 0);
  const char* expected[] = {"Word\\Icon_Star_On.png", "Word\\Icon_Star_On.png", "Word\\Icon_Star_On.png",
                            "Word\\Icon_Star_Off.png"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(std::string(four.GetItemAt(i)->GetBkImage().GetData()), expected[i]) << i;

  DuiLib::CContainerUI six;
  for (int i = 0; i < 6; ++i) six.Add(new DuiLib::CControlUI);
  // A marker image on the item past the fifth star; it must survive the call below.
  six.GetItemAt(5)->SetBkImage("keep.png");
  CWordBaseHandler::SetStars(&six, 100, 1);
  EXPECT_EQ(std::string(six.GetItemAt(4)->GetBkImage().GetData()), "ListItem\\Bg_ListItem_SortList_Star_On.png");
  EXPECT_EQ(std::string(six.GetItemAt(5)->GetBkImage().GetData()), "keep.png");
  // Runs on the container just lit in full: -1 counts as zero stars, so the first item must switch
  // from on to off.
  CWordBaseHandler::SetStars(&six, -1, 1);
  EXPECT_EQ(std::string(six.GetItemAt(0)->GetBkImage().GetData()), "ListItem\\Bg_ListItem_SortList_Star_Off.png");
  // There is nothing to compare here; a null container must simply be accepted.
  CWordBaseHandler::SetStars(nullptr, 50, 0);
}

TEST(WordTexts, ExamplesTranslationsAndOptions) {
  // Two sentences, but the expected texts hold only the first; "second" must not appear in them.
  const char* eg = R"([{"en":"An ant and an apple."},{"en":"second"}])";
  const struct {
    const char* json;
    const char* word;
    bool html;
    const char* text;
  } examples[] = {
      // Inside longer words too ("ant", "and"); not the capitalised "An".
      {eg, "an", false,
       "{c 7C828B}{f 0}An {c 00CF6B#}an{/c}t {c 00CF6B#}an{/c}d {c 00CF6B#}an{/c} apple.{/f}{/c}"},
      {eg, "an", true,
       "<span style=color:#7C828B;>An <span style=color:#00CF6B;>an</span>t <span style=color:#00CF6B;>an</span>d "
       "<span style=color:#00CF6B;>an</span> apple.</span>"},
      {eg, "pear", false, "{c 7C828B}{f 0}An ant and an apple.{/f}{/c}"},
      {"[]", "an", true, ""},
      {"not json", "an", false, ""},
  };
  // A word that isn't found leaves the sentence in its grey wrapper, while an empty array or
  // unreadable JSON gives an empty string.
  for (const auto& c : examples) {
    EXPECT_EQ(CWordBaseHandler::FormatExample(c.json, c.word, c.html), c.text) << c.json << " " << c.word;
  }

  EXPECT_EQ(CWordBaseHandler::FormatTranslations(R"([{"en":"n.","cn":"苹果"},{"en":"v.","cn":"削"}])"),
            "{f 0}{p 8}{c #7C828B}1. n.\n苹果\n\n2. v.\n削\n\n{/c}{/p}{/f}");
  // Unlike the example text, translations keep their outer markup when the JSON is broken or
  // empty.
  EXPECT_EQ(CWordBaseHandler::FormatTranslations("{"), "{f 0}{p 8}{c #7C828B}{/c}{/p}{/f}");
  EXPECT_EQ(CWordBaseHandler::FormatTranslations("[]"), "{f 0}{p 8}{c #7C828B}{/c}{/p}{/f}");

  const auto options =
      CWordBaseHandler::ParseOptions(R"([{"option_name":"A","option_value":"苹果"},{"option_name":"B","option_value":7}])");
  // Must stop the test on a wrong size, since the lines below index into the list.
  ASSERT_EQ(options.size(), 2u);
  EXPECT_EQ(options[0].name, "A");
  EXPECT_EQ(options[0].value, "苹果");
  // The JSON holds the number 7 here, not a string; it comes out as its text.
  EXPECT_EQ(options[1].value, "7");
  EXPECT_TRUE(CWordBaseHandler::ParseOptions("").empty());
  // An object at the top level gives no options, even with a fitting member name.
  EXPECT_TRUE(CWordBaseHandler::ParseOptions(R"({"option_name":"A"})").empty());
}

class WordSymbolPageTest : public browsertest::BrowserFixture {};

// The page gets one string argument: the JSON text with the four members, whatever quotes,
// backslashes or closing tags the word holds.
TEST_F(WordSymbolPageTest, ThePageGetsItsDataIntact) {
  // This page defines no setdata, so the test checks the text of the recorded call, not its
  // effect.
  testutil::WriteText(commonDir() + "/word-symbol.html", "<html><body></body></html>");
  const std::string content = "it's \"a\" \\b </script><script>alert(1)</script> 苹果";
  OnUi([&] {
    auto* frame = OpenFrame(R"(<VerticalLayout><Cef name="web"/></VerticalLayout>)");
    CCefBrowserUI* web = WaitForBrowser(frame);
    ASSERT_NE(web, nullptr);
    CWordBaseHandler::ShowWordSymbolPage(dir_.path().c_str(), web, content.c_str(), "http://files/word/apple.mp3",
                                         "#F8FBFF", "left", false);
    const int id = BrowserId(web);
    // The script arrives while messages are pumped; waiting for it also keeps scripts.back() below
    // off an empty list.
    ASSERT_TRUE(PumpUntil([&] { return !engine_->State(id).scripts.empty(); }));
    const auto state = engine_->State(id);
    ASSERT_FALSE(state.loads.empty());
    EXPECT_NE(state.loads.back().find("common/word-symbol.html"), std::string::npos) << state.loads.back();
    const std::string code = state.scripts.back().code;
    ASSERT_EQ(code.rfind("setdata(", 0), 0u) << code;
    // Backs the slice below, which drops the 8 characters of "setdata(" and this bracket, hence
    // size() - 9. For setdata("x"), 12 characters long, it keeps the 3 of "x" with its quotes.
    ASSERT_EQ(code.back(), ')');
    // The argument is a string literal; the string is the JSON text.
    cJSON* literal = cJSON_Parse(code.substr(8, code.size() - 9).c_str());
    ASSERT_TRUE(cJSON_IsString(literal)) << code;
    // The first parse undid the string literal's escapes; this second one reads the JSON text
    // inside it. It must run before literal is deleted, as valuestring belongs to that tree.
    cJSON* data = cJSON_Parse(literal->valuestring);
    cJSON_Delete(literal);
    ASSERT_TRUE(cJSON_IsObject(data));
    // An absent or non-string member becomes "(missing)", so the comparison fails readably instead
    // of building a string from null.
    auto member = [&](const char* name) {
      const cJSON* m = cJSON_GetObjectItemCaseSensitive(data, name);
      return cJSON_IsString(m) ? std::string(m->valuestring) : std::string("(missing)");
    };
    EXPECT_EQ(member("content"), content);
    EXPECT_EQ(member("audio_url"), "http://files/word/apple.mp3");
    EXPECT_EQ(member("bg_color"), "#F8FBFF");
    EXPECT_EQ(member("align"), "left");
    // cJSON links members in the order they were parsed, so the first child is the first member
    // written.
    const cJSON* first = data->child;
    EXPECT_STREQ(first != nullptr ? first->string : "", "content") << "members in order";
    // Comes last because first points into this tree.
    cJSON_Delete(data);
  });
}

}  // namespace
