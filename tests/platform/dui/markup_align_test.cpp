// The alignment tag of marked-up text: "{g n}" .. "{/g}" places the lines of its run left (0),
// centred (1) or right (2), whatever the control's own alignment; "<n>" style tags read as the
// brace ones.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dui/dui.h"

using namespace DuiLib;

namespace {

// A windowless manager laid out at 200 x 100 with one text control filling it.
struct TextBox {
  CPaintManagerUI pm;
  explicit TextBox(const std::string& text, const char* align = "left") {
    std::string xml = std::string(R"(<Window><Font id="0" size="10" default="true"/><VerticalLayout>)") +
                      "<Text name=\"t\" align=\"" + align + "\"/></VerticalLayout></Window>";
    CDialogBuilder b;
    CControlUI* root = b.Create(xml.c_str(), nullptr, nullptr, &pm);
    EXPECT_NE(root, nullptr);
    pm.SetClientSize(200, 100);
    pm.AttachDialog(root);
    pm.FindControl("t")->SetText(text.c_str());
    pm.LayoutNow();
  }
  // The left edge of each text piece drawn, in order.
  std::vector<int> Lefts() {
    CHeadlessRenderer r;
    pm.PaintTo(r);
    std::vector<int> lefts;
    for (const TDisplayItem& item : r.ItemsOf("text")) lefts.push_back(item.rc.left);
    return lefts;
  }
};

TEST(MarkupAlign, GTagPlacesTheLinesOfItsRun) {
  // Headless metrics: an ASCII character is 5 pixels wide in a 10-pixel font.
  struct Case {
    const char* text;
    const char* align;
    std::vector<int> lefts;
  } cases[] = {
      {"{g 1}abcd{/g}", "left", {90}},            // (200 - 20) / 2
      {"{g 2}abcd{/g}", "left", {180}},           // 200 - 20
      {"{g 0}abcd{/g}", "center", {0}},           // the tag wins over the control's alignment
      {"abcd", "center", {90}},                   // no tag: the control's alignment
      {"{g 1}ab\nabcd{/g}", "left", {95, 90}},    // every line of the run on its own
      {"ab\n{g 2}abcd{/g}", "left", {0, 180}},    // only the lines of the run
      {"{g 1}ab<n>cd{/g}", "left", {95, 95}},     // the angle form of a line break
  };
  for (const Case& c : cases) {
    TextBox box(c.text, c.align);
    EXPECT_EQ(box.Lefts(), c.lefts) << c.text;
    EXPECT_EQ(static_cast<CTextUI*>(box.pm.FindControl("t"))->GetPlainText().find('{'), std::string::npos) << c.text;
  }
}

TEST(MarkupAlign, CentredTextDrawsInTheMiddle) {
  TextBox box("{g 1}{c #FF000000}WWWW{/c}{/g}");
  CCairoRenderer r;
  box.pm.PaintTo(r);
  auto darkIn = [&r](int x0, int x1) {
    int dark = 0;
    for (int y = 0; y < 20; ++y)
      for (int x = x0; x < x1; ++x) dark += (r.GetPixel(x, y) >> 24) > 0x80;
    return dark;
  };
  EXPECT_EQ(darkIn(0, 60), 0) << "nothing at the left";
  EXPECT_EQ(darkIn(140, 200), 0) << "nothing at the right";
  EXPECT_GT(darkIn(80, 120), 10) << "the text in the middle";
}

}  // namespace

namespace {

// Tags "q", "x" and "y" are accepted without effect; only the text remains.
TEST(MarkupTags, QuoteAndPlaceTagsAreAcceptedWithoutEffect) {
  struct Case {
    const char* text;
    const char* plain;
  } cases[] = {{"<q 1><l 5><f 2>notice</f></x></y>", "notice"},
               {"<q 1><l 5><f 2>notice</f></l></q>", "notice"},
               {"<l 15><f 2><c #FF0000>red</c>rest</f></l>", "redrest"}};
  for (const Case& c : cases) {
    std::string plain;
    for (const CTextUI::Run& run : CTextUI::ParseMarkup(c.text, nullptr)) plain += run.text;
    EXPECT_EQ(plain, c.plain) << c.text;
  }
}

// Escaped outside text shows as written, inside markup of its own.
TEST(MarkupTags, EscapedTextShowsAsWritten) {
  const char* texts[] = {"{c #f00}x", "a<b", "<<", "{", "{{c}}", "x{/c}<n>"};
  for (const char* text : texts) {
    const std::string marked = "{f 2}{c #333333}" + CTextUI::EscapeMarkup(text) + "{/c}{/f}";
    std::string plain;
    for (const CTextUI::Run& run : CTextUI::ParseMarkup(marked, nullptr)) {
      plain += run.text;
      EXPECT_EQ(run.font, 2) << text;
      EXPECT_EQ(run.color, 0xFF333333u) << text;
      EXPECT_FALSE(run.newline) << text;
    }
    EXPECT_EQ(plain, text);
  }
}

}  // namespace

namespace {

// "{p n}" spaces the lines of its paragraph n pixels apart; it never shifts a line sideways.
TEST(MarkupParagraph, SpacesTheLinesApartAndKeepsThemInPlace) {
  struct Case {
    const char* text;
    const char* align;
    std::vector<RECT> rects;  // each text piece drawn (headless metrics: 10-pixel lines)
  } cases[] = {
      {"{p 10}ab\ncd{/p}", "left", {{0, 0, 10, 10}, {0, 20, 10, 30}}},
      {"{p 10}{g 1}ab\nabcd{/g}{/p}", "left", {{95, 0, 105, 10}, {90, 20, 110, 30}}},  // both centred
      {"{p 4}aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa{/p}", "left",
       {{0, 0, 200, 10}, {0, 14, 25, 24}}},  // a wrapped line starts at the left edge too
      {"ab\ncd", "left", {{0, 0, 10, 10}, {0, 10, 10, 20}}},                        // no paragraph
      {"ab{p 6}cd{/p}", "left", {{0, 0, 10, 10}, {0, 16, 10, 26}}},  // a paragraph after text starts below it
  };
  for (const Case& c : cases) {
    TextBox box(c.text, c.align);
    CHeadlessRenderer r;
    box.pm.PaintTo(r);
    std::vector<RECT> rects;
    for (const TDisplayItem& item : r.ItemsOf("text")) rects.push_back(item.rc);
    ASSERT_EQ(rects.size(), c.rects.size()) << c.text;
    for (size_t i = 0; i < rects.size(); ++i) {
      EXPECT_EQ(rects[i].left, c.rects[i].left) << c.text << " piece " << i;
      EXPECT_EQ(rects[i].top, c.rects[i].top) << c.text << " piece " << i;
      EXPECT_EQ(rects[i].right, c.rects[i].right) << c.text << " piece " << i;
      EXPECT_EQ(rects[i].bottom, c.rects[i].bottom) << c.text << " piece " << i;
    }
  }
}

// A closing mark never begins a line: where the wrap would put it first, the character before it
// goes to the next line with it.
TEST(MarkupWrap, AClosingMarkTakesTheCharacterBeforeItToTheNextLine) {
  struct Case {
    std::string text;
    std::vector<std::string> pieces;
  } cases[] = {
      // 40 ASCII characters fill the 200 pixels; the 41st would begin the second line.
      {std::string(39, 'a') + "b.c", {std::string(39, 'a'), "b.c"}},
      {std::string(39, 'a') + "bc", {std::string(39, 'a') + "b", "c"}},
      {std::string(40, 'a') + "。", {std::string(39, 'a'), "a。"}},
  };
  for (const Case& c : cases) {
    TextBox box(c.text);
    CHeadlessRenderer r;
    box.pm.PaintTo(r);
    std::vector<std::string> pieces;
    for (const TDisplayItem& item : r.ItemsOf("text")) pieces.push_back(item.text);
    EXPECT_EQ(pieces, c.pieces) << c.text;
  }
}

}  // namespace
