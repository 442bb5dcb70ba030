// Layout building, geometry, hit testing, markup and selection of the window kit, without windows.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "tests/platform/dui/testutil/kit.h"
#include "platform/win/clipboard.h"

using namespace DuiLib;

namespace {

std::string S(const SIZE& sz) { return std::to_string(sz.cx) + "x" + std::to_string(sz.cy); }
// Rectangles are compared as "left,top,right,bottom" strings, so a failed expectation prints
// readable coordinates.
std::string R(const RECT& rc) {
  return std::to_string(rc.left) + "," + std::to_string(rc.top) + "," + std::to_string(rc.right) + "," +
         std::to_string(rc.bottom);
}

// Logs each notification as "type:sender", with nothing after the colon when there is no sender.
// The tests declare it after the Headless, so it is destroyed first; they call RemoveNotifier
// before the end so that the manager does not keep a pointer to a dead recorder.
struct Recorder : INotifyUI {
  std::vector<std::string> log;
  void Notify(TNotifyUI& msg) override { log.push_back(msg.sType + ":" + (msg.pSender ? msg.pSender->GetName() : "")); }
  // Matches whole entries, type and sender together: "itemselect:cmb" does not count
  // "itemselect:lst".
  int Count(const std::string& e) const { return static_cast<int>(std::count(log.begin(), log.end(), e)); }
};

// A manager without a window: layout happens on LayoutNow in the given client size.
struct Headless {
  CPaintManagerUI pm;
  CControlUI* root = nullptr;
  // Builds the tree from markup, then sets the client size before attaching and laying out, so the
  // rectangles can be read as soon as this returns. It returns false before touching the size or
  // the layout when the builder gives no tree, which is why callers assert on it before they use
  // F. The builder is local, so the tree has to live on without it.
  bool Build(const std::string& xml, int cx = 300, int cy = 200) {
    CDialogBuilder b;
    root = b.Create(xml.c_str(), nullptr, nullptr, &pm);
    if (!root) return false;
    pm.SetClientSize(cx, cy);
    pm.AttachDialog(root);
    pm.LayoutNow();
    return true;
  }
  // Gives null for an unknown name, so a control that may be missing is checked before its members
  // are used.
  CControlUI* F(const char* name) { return pm.FindControl(name); }
};

}  // namespace

TEST(DuiBuilder, XmlTextCarriesWindowSettingsFontsAndDefaults) {
  Headless h;
  // The value of Default is itself a list of attributes, hence the escaped quotes inside it.
  // Button "b" states no height and takes 33 from there; "c" states 10 and keeps it.
  ASSERT_TRUE(h.Build(R"(<Window size="320,240" caption="0,0,0,30" roundcorner="4,4" mininfo="100,80">
      <Font id="0" name="Noto Sans CJK SC" size="14" bold="true" default="true"/>
      <Font id="3" size="20"/>
      <Default name="Button" value="textcolor=&quot;#FF112233&quot; height=&quot;33&quot;"/>
      <VerticalLayout name="root"><Button name="b" text="OK"/><Button name="c" height="10"/></VerticalLayout>
    </Window>)"));
  EXPECT_EQ(S(h.pm.GetInitSize()), "320x240");
  EXPECT_EQ(R(h.pm.GetCaptionRect()), "0,0,0,30");
  EXPECT_EQ(S(h.pm.GetRoundCorner()), "4x4");
  EXPECT_EQ(S(h.pm.GetMinInfo()), "100x80");
  EXPECT_EQ(h.pm.GetFontInfo(3).iSize, 20);
  EXPECT_TRUE(h.pm.GetFontInfo(0).bBold);
  // No font 99 is declared, so the answer comes from font 0, the one marked as default, with its
  // size of 14.
  EXPECT_EQ(h.pm.GetFontInfo(99).iSize, 14) << "unknown index gives the default font";
  auto* b = static_cast<CButtonUI*>(h.F("b"));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->GetText(), "OK");
  EXPECT_EQ(b->GetTextColor(), 0xFF112233u) << "class defaults apply";
  EXPECT_EQ(b->GetFixedHeight(), 33);
  EXPECT_EQ(static_cast<CButtonUI*>(h.F("c"))->GetFixedHeight(), 10) << "own attributes win over defaults";
}

TEST(DuiBuilder, FilesAreFoundThroughTheResourcePathInAnyCase) {
  duitest::TempSkin skin;
  skin.Write("Layout/Sub/Box.xml", R"(<HorizontalLayout name="box"><Label name="inner"/></HorizontalLayout>)");
  // The names differ from the written path in slash direction and in case, for the directories as
  // well as the file.
  for (const char* name : {"Layout\\Sub\\Box.xml", "layout/sub/BOX.XML", "LAYOUT\\SUB\\box.xml"}) {
    CDialogBuilder b;
    CControlUI* c = b.Create(name);
    ASSERT_NE(c, nullptr) << name << ": " << b.GetLastErrorMessage();
    EXPECT_EQ(c->GetName(), "box");
    // Built without a manager or a parent, the tree has no other owner, so the test deletes it.
    delete c;
  }
}

TEST(DuiBuilder, ALayoutParsedOnceBuildsManyTimes) {
  duitest::TempSkin skin;
  skin.Write("Row.xml", R"(<HorizontalLayout name="row"><Label name="cell" text="x"/></HorizontalLayout>)");
  CDialogBuilder b;
  ASSERT_TRUE(b.Load("Row.xml"));
  std::filesystem::remove(skin.Dir() + "/Row.xml");  // the text is kept, the file not read again
  // Create without arguments builds from what Load kept. The calls return separate trees, each
  // deleted on its own below.
  CControlUI* first = b.Create();
  CControlUI* second = b.Create();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  EXPECT_EQ(static_cast<CContainerUI*>(second)->GetItemAt(0)->GetText(), "x");
  delete first;
  delete second;
}

TEST(DuiBuilder, BuildingIntoAContainerAddsTheTreeOnce) {
  Headless h;
  ASSERT_TRUE(h.Build(R"(<VerticalLayout><VerticalLayout name="LyIdentity"/></VerticalLayout>)"));
  auto* host = static_cast<CContainerUI*>(h.F("LyIdentity"));
  CDialogBuilder b;
  // With a host as the last argument, Create puts the new tree into it. A caller that adds the
  // result again gets false, and the count stays at 1 instead of the same child being listed
  // twice.
  CControlUI* built = b.Create(R"(<HorizontalLayout name="lyPeriodSelect"/>)", nullptr, nullptr, &h.pm, host);
  ASSERT_NE(built, nullptr);
  EXPECT_FALSE(host->Add(built)) << "already there";
  EXPECT_EQ(host->GetCount(), 1);
  // The tree was built after the dialog was attached, yet the manager finds it by name.
  EXPECT_EQ(h.pm.FindControl("lyPeriodSelect"), built);
}

TEST(DuiBuilder, BadLayoutsGiveAnErrorAndNoTree) {
  duitest::TempSkin skin;
  skin.Write("Self.xml", R"(<VerticalLayout><Include source="Self.xml"/></VerticalLayout>)");
  // Text that begins with a tag is parsed as markup and other text is taken as a file name, so one
  // argument covers both the missing file and the broken XML.
  struct Case {
    const char* what;
    const char* xml;
  } cases[] = {
      {"missing file", "Layout\\NoSuch.xml"},
      {"malformed XML", "<VerticalLayout><Label></VerticalLayout>"},
      {"window without a control", "<Window size=\"10,10\"><Font id=\"1\"/></Window>"},
      {"unknown root tag", "<Mystery/>"},
      {"empty name", ""},
  };
  for (const auto& c : cases) {
    // A new builder for each case, so that an error message left by an earlier case cannot satisfy
    // the check below.
    CDialogBuilder b;
    EXPECT_EQ(b.Create(c.xml), nullptr) << c.what;
    EXPECT_FALSE(b.GetLastErrorMessage().empty()) << c.what;
  }
  // a layout that includes itself stops at a depth limit instead of recursing forever
  CDialogBuilder b;
  CControlUI* c = b.Create("Self.xml");
  // The include that goes too deep fails alone; the layouts already opened around it are still
  // returned as a tree.
  ASSERT_NE(c, nullptr);
  delete c;
}

TEST(DuiBuilder, UnknownInnerTagsAndBadValuesDoNotStopTheOuterLayout) {
  Headless h;
  // The inset mixes words, an empty part and a number too large for 32 bits, and the label has a
  // negative width, a height that is no number, a broken colour and a position with two values.
  // The layout is still built to its end, so the button after them exists.
  ASSERT_TRUE(h.Build(R"(<VerticalLayout name="root" inset="a,b,,999999999999">
      <Mystery name="m"/>
      <Label name="l" width="-5" height="zz" bkcolor="#GG" pos="1,2"/>
      <Button name="b" text="after"/>
    </VerticalLayout>)"));
  EXPECT_EQ(h.F("m"), nullptr);
  ASSERT_NE(h.F("l"), nullptr);
  // A width of -5 ends up as 0 rather than as a negative size.
  EXPECT_EQ(h.F("l")->GetFixedWidth(), 0);
  EXPECT_EQ(h.F("b")->GetText(), "after");
}

TEST(DuiLayout, SmallSkinGivesTheExpectedRectangles) {
  Headless h;
  ASSERT_TRUE(h.Build(R"(<Window size="300,200">
      <VerticalLayout name="root" inset="10,10,10,10" childpadding="5">
        <Label name="title" height="30"/>
        <HorizontalLayout name="row" childpadding="4">
          <Button name="b1" width="50"/>
          <Control name="gap"/>
          <Button name="b2" width="60" padding="2,3,4,5"/>
        </HorizontalLayout>
        <Control name="foot" height="20"/>
        <Button name="floater" float="true" pos="5,5,25,25"/>
      </VerticalLayout></Window>)"));
  // The inset leaves 10 to 290 across and 10 to 190 down. The title takes 30 and the foot 20, and
  // with two gaps of 5 the row gets 45 to 165. In the row, b1 takes 50, b2 takes 60 plus paddings
  // of 2 and 4, and the gaps 8, which leaves 280 - 50 - 66 - 8 = 156 for "gap", from 64 to 220. b2
  // then starts at 220 + 4 + 2 = 226. The floater uses no space in the stack.
  struct {
    const char* name;
    const char* rect;
  } want[] = {
      {"root", "0,0,300,200"},   {"title", "10,10,290,40"}, {"row", "10,45,290,165"}, {"b1", "10,45,60,165"},
      {"gap", "64,45,220,165"},  {"b2", "226,48,286,160"},  {"foot", "10,170,290,190"}, {"floater", "5,5,25,25"},
  };
  for (auto& w : want) {
    ASSERT_NE(h.F(w.name), nullptr) << w.name;
    EXPECT_EQ(R(h.F(w.name)->GetPos()), w.rect) << w.name;
  }
  // hiding a child gives its space to the stretchable one
  h.F("title")->SetVisible(false);
  h.pm.LayoutNow();
  // The row starts 35 pixels higher: the title's 30 and the gap of 5 after it are both gone, so a
  // hidden child leaves no childpadding behind.
  EXPECT_EQ(R(h.F("row")->GetPos()), "10,10,290,165");
}

TEST(DuiLayout, StretchRespectsMinAndMaxSizes) {
  Headless h;
  // An even share would be about 66 pixels each. "a" stops at 30 and "c" is raised to 120, so "b"
  // has to absorb both corrections: 200 - 30 - 120 = 50.
  ASSERT_TRUE(h.Build(R"(<VerticalLayout>
      <Control name="a" maxheight="30"/><Control name="b"/><Control name="c" minheight="120"/>
    </VerticalLayout>)", 100, 200));
  EXPECT_EQ(h.F("a")->GetHeight(), 30);
  EXPECT_EQ(h.F("c")->GetHeight(), 120);
  EXPECT_EQ(h.F("b")->GetHeight(), 50);
  // The stack ends exactly at the edge of the layout, with no pixel lost or added by the limits.
  EXPECT_EQ(h.F("c")->GetPos().bottom, 200);
}

TEST(DuiLayout, AutoCalcHeightTakesWhatTheChildrenNeed) {
  Headless h;
  ASSERT_TRUE(h.Build(R"(<VerticalLayout name="list">
      <HorizontalLayout name="row" autocalcheight="true" minheight="73" inset="0,5,0,5">
        <Control name="head" width="40" height="90"/>
        <VerticalLayout name="col" autocalcheight="true" childpadding="4">
          <Control height="20"/><Control minheight="10"/><Control height="30" padding="0,2,0,2"/>
        </VerticalLayout>
      </HorizontalLayout>
      <HorizontalLayout name="small" autocalcheight="true" minheight="73"><Control height="20"/></HorizontalLayout>
      <Control name="rest"/>
    </VerticalLayout>)", 300, 400));
  // The third child counts with its vertical paddings, 30 + 2 + 2 = 34, and three children have
  // two gaps of 4, which makes 72.
  EXPECT_EQ(h.F("col")->GetHeight(), 20 + 10 + 34 + 2 * 4);
  // "head" with 90 is taller than "col" with 72, and the insets add 5 + 5.
  EXPECT_EQ(h.F("row")->GetHeight(), 100) << "the tallest child and the insets";
  EXPECT_EQ(h.F("small")->GetHeight(), 73) << "never below the minimum";
  // Directly below the two calculated rows: 100 + 73.
  EXPECT_EQ(h.F("rest")->GetPos().top, 173);
}

TEST(DuiLayout, AutoCalcWidthUsesTheMeasuredText) {
  Headless h;
  ASSERT_TRUE(h.Build(R"(<HorizontalLayout>
      <Option name="o" text="abcd" autocalcwidth="true" textpadding="2,0,2,0"/>
      <Label name="cjk" text="中文" autocalcwidth="true"/>
      <Control name="rest"/>
    </HorizontalLayout>)", 200, 40));
  // headless metrics: ASCII half the 12-pixel font, other characters the full size
  EXPECT_EQ(h.F("o")->GetWidth(), 4 * 6 + 4);
  EXPECT_EQ(h.F("cjk")->GetWidth(), 24);
  EXPECT_EQ(h.F("rest")->GetPos().left, 52);
  EXPECT_EQ(S(h.pm.MeasureText("abcd\n中", 0)), "24x24") << "two lines of the default font";
  // Two characters of 6 pixels fit into 13, so six characters need three lines of 12 and the
  // reported width is the 12 in use, not the 13 allowed.
  EXPECT_EQ(S(h.pm.MeasureText("abcdef", 0, 13)), "12x36") << "wrapped at the width";
}

// A vertical and a horizontal layout are one another turned on their side: the same items with
// widths and heights (paddings, insets, alignments, scroll bars) swapped land on the swapped
// rectangles. Cases and rectangles are written for the vertical layout.
TEST(DuiLayout, VerticalAndHorizontalLayoutsAreMirrorImages) {
  // A zero means that the attribute is not written at all: size 0 makes the item stretchable, and
  // cross 0 lets it fill the breadth.
  struct Item {
    int size = 0, minSize = 0, maxSize = 0, cross = 0;  // along the stack, across it
    RECT pad{};
  };
  struct Case {
    const char* name;
    int length, breadth;  // of the layout, along and across
    RECT inset;
    int gap;
    const char* align;   // along: "top", "vcenter", "bottom"
    const char* cross;   // across: "left", "center", "right"
    int scroll;          // -1 without a scroll bar, else the position scrolled to
    std::vector<Item> items;
    std::vector<const char*> want;
  } cases[] = {
      {"stretch within limits",
       200, 100, RECT{5, 6, 7, 8}, 4, "top", "left", -1,
       {{30, 0, 0, 0, {}}, {0, 0, 40, 0, {}}, {0, 0, 0, 50, {}}, {0, 60, 0, 0, RECT{2, 3, 4, 5}}},
       {"5,6,93,36", "5,40,93,80", "5,84,55,120", "7,127,89,187"}},
      {"centred along, at the end across",
       200, 100, RECT{}, 10, "vcenter", "right", -1,
       {{20, 0, 0, 30, {}}, {40, 0, 0, 0, RECT{0, 5, 0, 5}}, {20, 0, 0, 51, RECT{3, 0, 1, 0}}},
       {"70,45,100,65", "0,80,100,120", "48,135,99,155"}},
      {"at the end along, centred across",
       200, 100, RECT{0, 0, 10, 10}, 0, "bottom", "center", -1,
       {{20, 0, 0, 30, {}}, {50, 0, 0, 40, RECT{0, 0, 5, 0}}},
       {"30,120,60,140", "22,140,62,190"}},
      {"scrolled",
       100, 100, RECT{}, 0, "top", "left", 25,
       {{60, 0, 0, 0, {}}, {60, 0, 0, 0, {}}, {0, 10, 0, 0, {}}},
       {"0,-25,84,35", "0,35,84,95", "0,95,84,105"}},
  };
  // Swaps left with top and right with bottom when turned. Swapping twice gives the same rectangle
  // back, so this one function turns the attributes on the way in and turns the laid out
  // rectangles back on the way out; the wanted strings then serve both directions.
  auto quad = [](bool turned, RECT r) {
    return std::to_string(turned ? r.top : r.left) + "," + std::to_string(turned ? r.left : r.top) + "," +
           std::to_string(turned ? r.bottom : r.right) + "," + std::to_string(turned ? r.right : r.bottom);
  };
  for (const Case& c : cases) {
    for (bool turned : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (turned ? ", horizontal" : ", vertical"));
      const char* along = turned ? "width" : "height";
      const char* across = turned ? "height" : "width";
      // Needs the words of both axes, because turning moves "along" from vertical to horizontal
      // words and "across" the other way: "bottom" becomes "right" and "right" becomes "bottom".
      std::map<std::string, std::string> turn = {{"top", "left"}, {"vcenter", "center"}, {"bottom", "right"},
                                                 {"left", "top"}, {"center", "vcenter"}, {"right", "bottom"}};
      // The attributes trade places as well as the words: along the stack is childvalign for the
      // vertical layout and childalign for the horizontal one.
      std::string xml = std::string("<") + (turned ? "HorizontalLayout" : "VerticalLayout") + " inset=\"" +
                        quad(turned, c.inset) + "\" childpadding=\"" + std::to_string(c.gap) + "\"" +
                        (turned ? " childalign=\"" + turn[c.align] + "\" childvalign=\"" + turn[c.cross] + "\""
                                : std::string(" childvalign=\"") + c.align + "\" childalign=\"" + c.cross + "\"");
      if (c.scroll >= 0) xml += turned ? " hscrollbar=\"true\"" : " vscrollbar=\"true\"";
      xml += ">";
      int k = 0;
      for (const Item& it : c.items) {
        xml += "<Control name=\"i" + std::to_string(k++) + "\" padding=\"" + quad(turned, it.pad) + "\"";
        if (it.size) xml += std::string(" ") + along + "=\"" + std::to_string(it.size) + "\"";
        if (it.minSize) xml += std::string(" min") + along + "=\"" + std::to_string(it.minSize) + "\"";
        if (it.maxSize) xml += std::string(" max") + along + "=\"" + std::to_string(it.maxSize) + "\"";
        if (it.cross) xml += std::string(" ") + across + "=\"" + std::to_string(it.cross) + "\"";
        xml += "/>";
      }
      xml += turned ? "</HorizontalLayout>" : "</VerticalLayout>";
      Headless h;
      // The client size is turned too. The length is the height of a vertical layout and the width
      // of a horizontal one, so a 200 by 100 case is built as 100 wide and 200 high, then as 200
      // wide and 100 high.
      ASSERT_TRUE(h.Build(xml, turned ? c.length : c.breadth, turned ? c.breadth : c.length)) << xml;
      if (c.scroll >= 0) {
        // There is no further LayoutNow before the positions are read, so scrolling itself has to
        // move the items.
        static_cast<CContainerUI*>(h.root)->SetScrollPos(turned ? SIZE{c.scroll, 0} : SIZE{0, c.scroll});
      }
      for (size_t i = 0; i < c.want.size(); ++i) {
        // The names i0, i1 and so on follow the order in which the items were written above.
        EXPECT_EQ(quad(turned, h.F(("i" + std::to_string(i)).c_str())->GetPos()), c.want[i]) << "item " << i;
      }
      if (c.scroll >= 0) {  // the bar along the far side, its thumb a third of the way down
        auto* box = static_cast<CContainerUI*>(h.root);
        CScrollBarUI* bar = turned ? box->GetHorizontalScrollBar() : box->GetVerticalScrollBar();
        ASSERT_TRUE(bar && bar->IsVisible());
        // The bar spans the whole length and the 16 pixels that the items gave up, from 84 to 100.
        EXPECT_EQ(quad(turned, bar->GetPos()), "84,0,100,100");
        EXPECT_EQ(quad(turned, bar->GetThumbRect()), "84,33,100,80");
      }
    }
  }
}

TEST(DuiLayout, TileAndTabLayouts) {
  Headless h;
  // Two gaps of 10 leave 300 of the 320 pixels, so each of the three columns is 100 wide. The
  // tallest tile of the first row that states a height is 30 high, and the second row starts at 30
  // + 10 = 40.
  ASSERT_TRUE(h.Build(R"(<VerticalLayout>
      <TileLayout name="tiles" columns="3" childpadding="10" height="100">
        <Control name="t0" height="20"/><Control name="t1" height="30"/><Control name="t2"/>
        <Control name="t3" height="20"/><Control name="t4" height="20"/>
      </TileLayout>
      <TabLayout name="tabs" selectedid="1">
        <Control name="p0"/><Control name="p1"/><Control name="p2"/>
      </TabLayout>
    </VerticalLayout>)", 320, 300));
  EXPECT_EQ(R(h.F("t0")->GetPos()), "0,0,100,20");
  EXPECT_EQ(R(h.F("t1")->GetPos()), "110,0,210,30");
  EXPECT_EQ(R(h.F("t2")->GetPos()), "220,0,320,30") << "a stretchable tile fills its row";
  EXPECT_EQ(R(h.F("t3")->GetPos()), "0,40,100,60") << "the second row starts below the tallest of the first";
  auto* tabs = static_cast<CTabLayoutUI*>(h.F("tabs"));
  EXPECT_EQ(tabs->GetCurSel(), 1) << "selectedid given before the pages exist";
  EXPECT_FALSE(h.F("p0")->IsVisible());
  EXPECT_TRUE(h.F("p1")->IsVisible());
  // The current page gets the whole area below the tiles, which take the first 100 pixels.
  EXPECT_EQ(R(h.F("p1")->GetPos()), "0,100,320,300");
  EXPECT_TRUE(tabs->SelectItem(2));
  EXPECT_FALSE(h.F("p1")->IsVisible());
  EXPECT_TRUE(h.F("p2")->IsVisible());
  // There is no page 3. The call fails and page 2 stays current, unlike a combo box, where an
  // invalid index clears the selection.
  EXPECT_FALSE(tabs->SelectItem(3));
  EXPECT_EQ(tabs->GetCurSel(), 2);
}

TEST(DuiLayout, ATabInsideAHiddenParentStillHasACurrentPage) {
  Headless h;
  ASSERT_TRUE(h.Build(R"(<VerticalLayout><VerticalLayout name="box" visible="false">
      <TabLayout name="tabs"><Control name="p0"/><Control name="p1"/></TabLayout>
    </VerticalLayout></VerticalLayout>)"));
  auto* tabs = static_cast<CTabLayoutUI*>(h.F("tabs"));
  // The first page is chosen without a selectedid and while the parent is hidden; otherwise no
  // page would show once the box is made visible.
  EXPECT_EQ(tabs->GetCurSel(), 0);
  h.F("box")->SetVisible(true);
  h.pm.LayoutNow();
  EXPECT_TRUE(h.F("p0")->IsVisible());
  EXPECT_FALSE(h.F("p1")->IsVisible());
  // The page has the full default client height of 200 after the new layout, so it was not left
  // with an empty rectangle from its hidden time.
  EXPECT_EQ(h.F("p0")->GetHeight(), 200);
}

TEST(DuiHitTest, FloatControlsAreOnTopAndMouseTransparentControlsAreSkipped) {
  Headless h;
  // The float button takes no place in the row: mark, cols and badgebox lie at 0, 100 and 200, and
  // the button covers the first two. Its own place in the markup, before badgebox, has no effect
  // on this.
  ASSERT_TRUE(h.Build(R"(<HorizontalLayout name="row">
      <Label name="mark" width="100"/>
      <Label name="cols" width="100"/>
      <Button name="open" float="true" pos="0,0,200,40"/>
      <Container name="badgebox" width="100"><Label name="badge" mouse="false"/></Container>
    </HorizontalLayout>)", 300, 40));
  POINT onMark{50, 20}, onCols{150, 20}, onBadge{250, 20};
  EXPECT_EQ(h.pm.FindControl(onMark)->GetName(), "open") << "the float button lies above the labels";
  h.F("open")->SetVisible(false);
  // Hiding changes the layout, so the positions are brought up to date before the next hit test.
  h.pm.LayoutNow();
  EXPECT_EQ(h.pm.FindControl(onMark)->GetName(), "mark");
  h.F("mark")->SetMouseEnabled(false);
  EXPECT_EQ(h.pm.FindControl(onMark)->GetName(), "row") << "a transparent control lets the click reach what is under it";
  EXPECT_EQ(h.pm.FindControl(onCols)->GetName(), "cols");
  // The badge is switched off for the mouse in the layout, so the point goes to the container
  // around it.
  EXPECT_EQ(h.pm.FindControl(onBadge)->GetName(), "badgebox");
  // Beyond the client width of 300 there is nothing to hit, not even the root.
  EXPECT_EQ(h.pm.FindControl(POINT{400, 20}), nullptr);
}

TEST(DuiCaption, HitTestDragsOnPlainControlsOnly) {
  Headless h;
  ASSERT_TRUE(h.Build(R"(<Window caption="0,0,0,40"><HorizontalLayout>
      <Label name="title" width="100"/><Button name="close" width="50"/><Option name="tab" width="50"/>
      <Text name="link" width="50"/><Control/></HorizontalLayout></Window>)", 400, 300));
  // The row puts title at 0, close at 100, tab at 150, link at 200 and the plain control from 250
  // on. Buttons, options and text controls keep their clicks even within the caption height. The
  // last point, at 50, lies on the plain control but below the caption's 40 pixels.
  struct {
    POINT pt;
    LRESULT want;
  } cases[] = {
      {{50, 20}, HTCAPTION}, {{120, 20}, HTCLIENT}, {{170, 20}, HTCLIENT},
      {{220, 20}, HTCLIENT}, {{300, 20}, HTCAPTION}, {{300, 50}, HTCLIENT},
  };
  for (auto& c : cases) EXPECT_EQ(CaptionHitTest(h.pm, c.pt), c.want) << c.pt.x << "," << c.pt.y;
}

TEST(DuiOption, GroupSpansContainersAndNotifiesOnceWhenSelected) {
  Headless h;
  // The group is known by its name across the manager: "a" and "b" share a parent, while "c" sits
  // in another container.
  ASSERT_TRUE(h.Build(R"(<VerticalLayout>
      <HorizontalLayout><Option name="a" group="g" selected="true"/><Option name="b" group="g"/></HorizontalLayout>
      <HorizontalLayout><Option name="c" group="g"/><Option name="solo"/></HorizontalLayout>
    </VerticalLayout>)"));
  Recorder rec;
  h.pm.AddNotifier(&rec);
  auto opt = [&](const char* n) { return static_cast<COptionUI*>(h.F(n)); };
  EXPECT_TRUE(opt("a")->IsSelected()) << "selected in the layout, without a notification";
  opt("c")->Selected(true);
  EXPECT_FALSE(opt("a")->IsSelected());
  EXPECT_TRUE(opt("c")->IsSelected());
  // A handler hears of a change within a group from the newly selected option, and has to look at
  // the others itself to learn which one was switched off.
  EXPECT_EQ(rec.log, (std::vector<std::string>{"selectchanged:c"})) << "the unselected one is not notified";
  opt("c")->Selected(true);
  EXPECT_EQ(rec.log.size(), 1u) << "selecting the selected option again changes nothing";
  opt("a")->Selected(true);
  EXPECT_EQ(rec.Count("selectchanged:a"), 1);
  EXPECT_EQ(rec.log.size(), 2u);
  opt("solo")->Selected(true);
  opt("solo")->Selected(false);
  // Without a group there is no other option whose notification could announce the change, so
  // switching off is reported as well.
  EXPECT_EQ(rec.Count("selectchanged:solo"), 2) << "an option without a group notifies both ways";
  ASSERT_NE(h.pm.GetOptionGroup("g"), nullptr);
  EXPECT_EQ(h.pm.GetOptionGroup("g")->size(), 3u);
  // a removed (destroyed) option leaves its group
  auto* box = static_cast<CContainerUI*>(h.F("c")->GetParent());
  box->Remove(h.F("c"));
  EXPECT_EQ(h.pm.GetOptionGroup("g")->size(), 2u);
  h.pm.RemoveNotifier(&rec);
}

TEST(DuiContainer, AddRemoveAndIndexes) {
  Headless h;
  ASSERT_TRUE(h.Build(R"(<VerticalLayout name="box"><Label name="x"/><Label name="y"/></VerticalLayout>)"));
  auto* box = static_cast<CContainerUI*>(h.root);
  // Allocated on the heap because the container takes the label over once it is added.
  auto* z = new CLabelUI;
  z->SetName("z");
  EXPECT_TRUE(box->AddAt(z, 1));
  EXPECT_EQ(box->GetItemIndex(z), 1);
  EXPECT_EQ(box->GetItemAt(2)->GetName(), "y");
  CLabelUI outside;
  // Index 9 is beyond the three children, so the call is refused and the container does not take
  // over a label that lives on the stack.
  EXPECT_FALSE(box->AddAt(&outside, 9));
  EXPECT_EQ(box->GetItemAt(9), nullptr);
  // With true as the second argument the label is handed back instead of destroyed, so it can be
  // added again below. In between, the manager no longer finds it by name.
  EXPECT_TRUE(box->Remove(z, true));  // kept alive
  EXPECT_EQ(box->GetItemIndex(z), -1);
  EXPECT_EQ(h.pm.FindControl("z"), nullptr);
  EXPECT_TRUE(box->Add(z));
  // Add appends: after x and y the label gets index 2, not the 1 it had before.
  EXPECT_EQ(box->GetItemIndex(z), 2);
  box->RemoveAll();
  EXPECT_EQ(box->GetCount(), 0);
}

TEST(DuiText, MarkupRunsAndLinks) {
  struct {
    const char* markup;
    const char* plain;
    int links;
  } cases[] = {
      {"{g 1}{f 0}还有题目没做完，确认提交？{/f}{/g}", "还有题目没做完，确认提交？", 0},
      {"{f 4}{c #00CF6B}95{/c} {c #666666}/ 100分{/c}{/f}", "95 / 100分", 0},
      {"see {a show_web}here{/a} and {a refresh}there{/a}", "see here and there", 2},
      {"{l 12}{c #323232}{f 2}line one\n{f}{c}{f 1}two{c}{f}{l}", "line one\ntwo", 0},
      {"{zz}literal {a unclosed", "{zz}literal {a unclosed", 0},
      {"{p 10}{g 1}a\nb{/g}{/p}", "a\nb", 0},
  };
  for (auto& c : cases) {
    CTextUI t;
    t.SetText(c.markup);
    EXPECT_EQ(t.GetPlainText(), c.plain) << c.markup;
    // Stays 0 even for the case with two links: the control stands alone here, without a manager
    // or a layout. The link contents can be read right after SetText all the same.
    EXPECT_EQ(t.GetLinkCount(), 0);
    // Links are numbered from 0, so the number of links is the first index without one and must
    // give null.
    EXPECT_EQ(t.GetLinkContent(c.links) == nullptr, true) << c.markup;
    if (c.links) {
      EXPECT_EQ(*t.GetLinkContent(1), "refresh");
    }
  }
}

TEST(DuiText, MarkupColoursAreHexWithOrWithoutTheirSign) {
  const struct {
    const char* markup;
    // Six digits get an opaque alpha in front, eight digits bring their own, and a value that is
    // no number gives 0. The sign may also stand behind the digits.
    DWORD colour;
  } cases[] = {{"{c #00CF6B}x{/c}", 0xFF00CF6B}, {"{c 7C828B}x{/c}", 0xFF7C828B}, {"{c 00CF6B#}x{/c}", 0xFF00CF6B},
               {"{c 80FF0000}x{/c}", 0x80FF0000}, {"{c zz}x{/c}", 0}};
  for (const auto& c : cases) {
    const std::vector<CTextUI::Run> runs = CTextUI::ParseMarkup(c.markup, nullptr);
    ASSERT_EQ(runs.size(), 1u) << c.markup;
    EXPECT_EQ(runs[0].color, c.colour) << c.markup;
  }
}

TEST(DuiText, AlignJoinsHorizontalAndVerticalWords) {
  // Left and top have no flag of their own in the DT_ values, so they are expected as 0.
  struct {
    const char* align;
    UINT horizontal;
    UINT vertical;
  } cases[] = {
      {"center", DT_CENTER, DT_VCENTER},     {"right", DT_RIGHT, DT_VCENTER},
      {"left", 0, DT_VCENTER},               {"centerbottom", DT_CENTER, DT_BOTTOM},
      {"right top", DT_RIGHT, 0},            {"vcenter", 0, DT_VCENTER},
      {"CenterBottom", DT_CENTER, DT_BOTTOM}, {"leftvcenter", 0, DT_VCENTER},
  };
  for (auto& c : cases) {
    CLabelUI l;
    // Set before align on purpose of the check: "right" names no vertical word and keeps
    // DT_VCENTER, while "centerbottom" replaces it and "right top" clears it.
    l.SetAttribute("valign", "vcenter");
    l.SetAttribute("align", c.align);
    // The masks pick out the alignment bits of one direction, so other style flags do not disturb
    // the comparison.
    EXPECT_EQ(l.GetTextStyle() & (DT_CENTER | DT_RIGHT), c.horizontal) << c.align;
    EXPECT_EQ(l.GetTextStyle() & (DT_VCENTER | DT_BOTTOM), c.vertical) << c.align;
  }
}

TEST(DuiControls, ComboListRowsAndProgressPortion) {
  duitest::TempSkin skin;
  {
    // Puts an image file in place for foreimage below. Its pixels stay blank, as the test looks at
    // the drawn rectangle and not at the picture.
    std::filesystem::create_directories(skin.Dir());
    CCairoRenderer r;
    r.BeginFrame(10, 10);
    ASSERT_TRUE(r.WritePng(skin.Dir() + "/bar.png"));
  }
  Headless h;
  ASSERT_TRUE(h.Build(R"(<VerticalLayout>
      <Combo name="cmb" height="20"><ListLabelElement text="first"/><ListLabelElement text="second"/></Combo>
      <List name="lst" height="60">
        <ListContainerElement name="row0" height="20"><Label name="cell0"/></ListContainerElement>
        <ListHBoxElement name="row1" height="20"><Label name="c1" width="30"/><Label name="c2"/></ListHBoxElement>
      </List>
      <Progress name="prg" height="10" foreimage="bar.png" min="0" max="200" value="50"/>
      <Progress name="coloured" height="10" forecolor="#FF1F5FA8" min="0" max="100" value="30"/>
    </VerticalLayout>)", 200, 200));
  Recorder rec;
  h.pm.AddNotifier(&rec);
  auto* cmb = static_cast<CComboUI*>(h.F("cmb"));
  EXPECT_EQ(cmb->GetCurSel(), -1);
  EXPECT_TRUE(cmb->SelectItem(1));
  EXPECT_EQ(cmb->GetText(), "second");
  EXPECT_FALSE(cmb->SelectItem(5));
  // A failed SelectItem is not without effect: the earlier choice of row 1 is gone afterwards. No
  // further itemselect is sent for it, as the count of 1 below shows.
  EXPECT_EQ(cmb->GetCurSel(), -1) << "an invalid index leaves nothing selected";
  auto* lst = static_cast<CListUI*>(h.F("lst"));
  EXPECT_TRUE(lst->SelectItem(1));
  EXPECT_TRUE(static_cast<IListItemUI*>(h.F("row1")->GetInterface("ListItem"))->IsSelected());
  EXPECT_EQ(rec.Count("itemselect:cmb"), 1);
  EXPECT_EQ(rec.Count("itemselect:lst"), 1);
  // The combo box ends at 20 and row0 at 40, so row1 spans 40 to 60. c1 takes its 30 pixels and c2
  // stretches over the rest of the 200.
  EXPECT_EQ(R(h.F("c2")->GetPos()), "30,40,200,60") << "cells of a row element lie side by side";

  auto* prg = static_cast<CProgressUI*>(h.F("prg"));
  prg->SetValue(500);
  EXPECT_EQ(prg->GetValue(), 200) << "clamped to the range";
  prg->SetValue(50);
  CHeadlessRenderer r;
  h.pm.PaintTo(r);
  auto images = r.ItemsOf("image");
  ASSERT_EQ(images.size(), 1u);
  // 50 of 200 is a quarter, so the image ends at 50 of 200 pixels. Combo box and list take the
  // first 20 + 60, which puts the bar at 80.
  EXPECT_EQ(R(images[0].rc), "0,80,50,90") << "a quarter of the bar";
  // A bar with a fore colour and no fore image fills its reached part with the colour.
  std::vector<std::string> fills;
  for (const auto& item : r.ItemsOf("fill")) {
    // Picked out by colour, since other controls may add fills too. 30 of 100 reaches 60 of the
    // 200 pixels.
    if (item.color == 0xFF1F5FA8u) fills.push_back(R(item.rc));
  }
  EXPECT_EQ(fills, std::vector<std::string>{"0,90,60,100"});
  h.pm.RemoveNotifier(&rec);
}

// A combo box without a chosen row shows its own text (a prompt), and the chosen row's text once
// there is one.
TEST(DuiControls, ComboShowsItsOwnTextUntilARowIsChosen) {
  Headless h;
  ASSERT_TRUE(h.Build(R"(<VerticalLayout>
      <Combo name="cmb" height="20"><ListLabelElement text="first"/><ListLabelElement text="second"/></Combo>
      <Combo name="bare" height="20"><ListLabelElement text="only"/></Combo>
    </VerticalLayout>)", 200, 100));
  h.F("cmb")->SetText("choose a day");
  // Paints into a new renderer on each call, so texts of an earlier paint do not mix with the
  // current ones.
  auto drawn = [&h] {
    CHeadlessRenderer r;
    h.pm.PaintTo(r);
    std::vector<std::string> texts;
    for (const TDisplayItem& item : r.ItemsOf("text")) texts.push_back(item.text);
    return texts;
  };
  EXPECT_EQ(drawn(), std::vector<std::string>{"choose a day"}) << "the prompt, and nothing for the bare box";
  static_cast<CComboUI*>(h.F("cmb"))->SelectItem(1);
  static_cast<CComboUI*>(h.F("bare"))->SelectItem(0);
  EXPECT_EQ(drawn(), (std::vector<std::string>{"second", "only"}));
}

// A box without an image of its own draws a drop-down chevron at its right end, greyed when
// disabled, and its text stops before the chevron; a box image carries its own arrow.
TEST(DuiControls, ComboDrawsItsDropDownArrowUnlessItsImageHasOne) {
  Headless h;
  ASSERT_TRUE(h.Build(R"(<VerticalLayout>
      <Combo name="plain" height="30" width="120" textpadding="8,0,8,0"><ListLabelElement text="a long period name"/></Combo>
      <Combo name="skinned" height="30" width="120" normalimage="Common/Combo.png"><ListLabelElement text="x"/></Combo>
    </VerticalLayout>)", 200, 100));
  static_cast<CComboUI*>(h.F("plain"))->SelectItem(0);
  static_cast<CComboUI*>(h.F("skinned"))->SelectItem(0);
  auto paint = [&h](const std::string& op) {
    CHeadlessRenderer r;
    h.pm.PaintTo(r);
    return r.ItemsOf(op);
  };
  const RECT box = h.F("plain")->GetPos();
  // A chevron consists of two strokes, so two lines in total mean that the box with its own image
  // drew none.
  std::vector<TDisplayItem> lines = paint("line");
  ASSERT_EQ(lines.size(), 2u) << "one chevron, for the plain box only";
  for (const TDisplayItem& line : lines) {
    EXPECT_EQ(line.color, kComboArrowColor);
    for (int x : {line.rc.left, line.rc.right}) {
      EXPECT_GT(x, box.right - kComboArrowBox);
      EXPECT_LT(x, box.right);
    }
    for (int y : {line.rc.top, line.rc.bottom}) {
      EXPECT_GT(y, box.top);
      EXPECT_LT(y, box.bottom);
    }
  }
  // The rectangle of a line holds its start and end point and is not put in order. The first
  // stroke runs downwards and the second upwards, so the second has a top greater than its bottom.
  EXPECT_LT(lines[0].rc.top, lines[0].rc.bottom) << "the chevron points down";
  EXPECT_GT(lines[1].rc.top, lines[1].rc.bottom);
  for (const TDisplayItem& text : paint("text")) {
    if (text.text == "a long period name") EXPECT_LE(text.rc.right, box.right - kComboArrowBox);
  }
  h.F("plain")->SetEnabled(false);
  lines = paint("line");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].color, kComboArrowDisabledColor);
}

// A disabled button shows its disabled background, in its own shape, and its usual one again
// once enabled.
TEST(DuiControls, DisabledButtonsPaintTheirDisabledBackground) {
  Headless h;
  ASSERT_TRUE(h.Build(R"(<VerticalLayout>
      <Button name="next" height="40" bkcolor="#FF00B860" disabledbkcolor="#FFB0B0B0" borderround="6,6" enabled="false"/>
      <Button name="plain" height="40" bkcolor="#FF00B860" enabled="false"/>
    </VerticalLayout>)", 200, 100));
  // Lists the fills in painting order as operation and colour. Both operations are collected
  // because a button with borderround fills with "fillround" and a square one with "fill".
  auto fills = [&h] {
    CHeadlessRenderer r;
    h.pm.PaintTo(r);
    std::vector<std::string> out;
    for (const TDisplayItem& item : r.Items()) {
      if (item.op == "fill" || item.op == "fillround") {
        char c[16];
        std::snprintf(c, sizeof c, "%08X", static_cast<unsigned>(item.color));
        out.push_back(item.op + " " + c);
      }
    }
    return out;
  };
  EXPECT_EQ(fills(), (std::vector<std::string>{"fillround FFB0B0B0", "fill FF00B860"}))
      << "without a disabled colour a button keeps its own";
  h.F("next")->SetEnabled(true);
  // Only the button "next" was enabled again; "plain" is still disabled and looks the same as
  // before.
  EXPECT_EQ(fills(), (std::vector<std::string>{"fillround FF00B860", "fill FF00B860"}));
}

// Both kinds of list row behave alike: a press selects and reports the click, a double click
// activates, keys go to the list, and the list's colours paint the selected and the hot row.
TEST(DuiControls, ListRowsOfEitherKindSelectActivateAndPaint) {
  for (const char* kind : {"ListLabelElement", "ListContainerElement"}) {
    SCOPED_TRACE(kind);
    Headless h;
    ASSERT_TRUE(h.Build(std::string(R"(<List name="lst" itemselectedbkcolor="#111111" itemhotbkcolor="#222222">)") +
                            "<" + kind + " name=\"r0\" height=\"20\"/><" + kind + " name=\"r1\" height=\"20\"/></List>",
                        100, 100));
    Recorder rec;
    h.pm.AddNotifier(&rec);
    auto* lst = static_cast<CListUI*>(h.F("lst"));
    // Hands the event straight to the row, without a window or a hit test. The point stays at 5,5
    // even for r1, whose rectangle starts at 20, so the hot state here comes from the enter and
    // leave events.
    auto send = [&](const char* row, int type, WPARAM wParam = 0) {
      TEventUI ev;
      ev.Type = type;
      ev.pSender = h.F(row);
      ev.ptMouse = POINT{5, 5};
      ev.wParam = wParam;
      h.F(row)->DoEvent(ev);
    };
    // The fills of a row's rectangle, as colours.
    auto fills = [&](const char* row) {
      CHeadlessRenderer r;
      h.pm.PaintTo(r);
      std::vector<DWORD> out;
      for (const auto& item : r.ItemsOf("fill"))
        if (R(item.rc) == R(h.F(row)->GetPos())) out.push_back(item.color);
      return out;
    };
    EXPECT_EQ(fills("r0"), std::vector<DWORD>{});

    send("r1", UIEVENT_MOUSEENTER);
    EXPECT_EQ(fills("r1"), std::vector<DWORD>{0xFF222222});
    send("r1", UIEVENT_MOUSELEAVE);
    EXPECT_EQ(fills("r1"), std::vector<DWORD>{});

    send("r0", UIEVENT_BUTTONDOWN);
    send("r0", UIEVENT_BUTTONUP);
    EXPECT_EQ(lst->GetCurSel(), 0);
    // The exact order matters to handlers: focus moves first, then the list reports the selection,
    // then the row reports the click, so the selection is already announced when itemclick
    // arrives.
    EXPECT_EQ(rec.log, (std::vector<std::string>{"setfocus:r0", "itemselect:lst", "itemclick:r0"}));
    EXPECT_EQ(fills("r0"), std::vector<DWORD>{0xFF111111});
    send("r0", UIEVENT_MOUSEENTER);
    EXPECT_EQ(fills("r0"), std::vector<DWORD>{0xFF111111}) << "selected wins over hot";

    send("r0", UIEVENT_DBLCLICK);
    EXPECT_EQ(rec.Count("itemactivate:r0"), 1);
    send("r0", UIEVENT_KEYDOWN, VK_DOWN);
    EXPECT_EQ(lst->GetCurSel(), 1) << "keys reach the list";
    // r0 got an enter event above and no leave event since, so the hot colour comes back once the
    // selection has moved to r1.
    EXPECT_EQ(fills("r0"), std::vector<DWORD>{0xFF222222}) << "no longer selected, still hot";
    h.pm.RemoveNotifier(&rec);
  }
}

TEST(DuiControls, RichEditScrollsToTheEndAndIgnoresTypingWhenReadOnly) {
  Headless h;
  ASSERT_TRUE(h.Build(R"(<VerticalLayout>
      <RichEdit name="re" height="48" readonly="true" vscrollbar="true" autovscroll="true" inset="0,0,20,0"
                vscrollbarstyle="showbutton1=&quot;false&quot;"/>
      <Control/></VerticalLayout>)", 100, 200));
  auto* re = static_cast<CRichEditUI*>(h.F("re"));
  re->AppendText("line one is long enough to wrap");  // headless: 6 px per character, 74 px of text width
  // The first line has 31 characters, 186 pixels, and needs at least three rows of 74. With the
  // three lines added here that is more than the four rows of 12 pixels that fit into a height of
  // 48.
  re->AppendText("\nsecond\nthird\nfourth");
  h.pm.LayoutNow();
  EXPECT_GT(re->GetScrollRange().cy, 0);
  EXPECT_EQ(re->GetScrollPos().cy, re->GetScrollRange().cy) << "kept at the end";
  // The style attribute carries a nested attribute list that has to reach the scroll bar itself.
  EXPECT_FALSE(re->GetVerticalScrollBar()->GetShowButton1());
  TEventUI ch;
  ch.Type = UIEVENT_CHAR;
  ch.wParam = 'x';
  re->Event(ch);
  // None of the appended lines contains an x, so finding one would mean that the key was accepted.
  EXPECT_EQ(re->GetText().find('x'), std::string::npos);
  re->SetText("");
  h.pm.LayoutNow();
  // Emptying the text has to take the scroll range back as well, or the old position would point
  // beyond the content.
  EXPECT_EQ(re->GetScrollRange().cy, 0);
}

TEST(DuiControls, RichEditPastesOnlyWhenAllowed) {
  Headless h;
  ASSERT_TRUE(h.Build(R"(<VerticalLayout>
      <RichEdit name="plain" height="48"/><RichEdit name="open" height="48" allowpaste="true"/>
      <RichEdit name="shut" height="48" allowpaste="true" readonly="true"/></VerticalLayout>)"));
  Recorder rec;
  h.pm.AddNotifier(&rec);
  // The space after \x01 also ends the escape: without it the f of "four" would be read as another
  // hex digit.
  win::SetClipboardText("one\r\ntwo\tthree\x01 four");
  const struct {
    const char* name;
    bool pasted;
  } cases[] = {{"plain", false}, {"open", true}, {"shut", false}};
  for (const auto& c : cases) {
    auto* re = static_cast<CRichEditUI*>(h.F(c.name));
    re->SetText("start ");
    // A refused paste returns false, leaves the text alone and sends nothing. SetText sends no
    // textchanged either, since the count after a successful paste is 1.
    EXPECT_EQ(re->Paste(), c.pasted) << c.name;
    // Line breaks stay, other control characters go; the text is appended.
    EXPECT_EQ(re->GetText(), c.pasted ? "start one\r\ntwothree four" : "start ") << c.name;
    EXPECT_EQ(rec.Count(std::string("textchanged:") + c.name), c.pasted ? 1 : 0) << c.name;
  }
  auto* open = static_cast<CRichEditUI*>(h.F("open"));
  EXPECT_EQ(open->GetTextLength(), static_cast<int>(open->GetText().size()));
  open->SetAttribute("allowpaste", "1");  // only "true" allows
  EXPECT_FALSE(open->IsPasteAllowed());
  h.pm.RemoveNotifier(&rec);
}

TEST(DuiControls, RichEditRangesCountUtf16UnitsAndDrawInTheirColours) {
  Headless h;
  ASSERT_TRUE(h.Build(R"(<Window><Font id="0" size="20" default="true"/><VerticalLayout>
      <RichEdit name="re" height="120" readonly="true" vscrollbar="true" textcolor="#FF000000"/>
      <Control/></VerticalLayout></Window>)", 300, 200));
  auto* re = static_cast<CRichEditUI*>(h.F("re"));
  re->SetText("日本abc");
  re->AppendText("\r\xF0\x9F\x98\x80xy");  // a line break, a character outside the basic plane, "xy"
  // Two Chinese characters, three letters, the break, two units for the surrogate pair and two
  // letters: 2 + 3 + 1 + 2 + 2 = 10. The UTF-8 text is longer in bytes.
  EXPECT_EQ(re->GetTextLength(), 10);
  long a = 0, b = 0;
  // The start lies beyond the end of the text and behind the given end. It is cut to 10, and the
  // end is not left before it, so the selection is empty at 10.
  re->SetSel(20, 5);
  re->GetSel(a, b);
  EXPECT_EQ(a, 10);
  EXPECT_EQ(b, 10);
  // An end of -1 means the end of the text.
  re->SetSel(6, -1);
  re->GetSel(a, b);
  EXPECT_EQ(a, 6);
  EXPECT_EQ(b, 10);
  // The end is exclusive: units 2, 3 and 4 are "abc", while 1 and 5 keep the control's text
  // colour. In bytes the letters start at 6, so mixing up the two counts would colour the wrong
  // characters.
  re->SetSel(2, 5);
  re->SetSelectionColor(0xFFFF0000);
  EXPECT_EQ(re->GetCharColor(1), 0xFF000000u);
  EXPECT_EQ(re->GetCharColor(2), 0xFFFF0000u);
  EXPECT_EQ(re->GetCharColor(4), 0xFFFF0000u);
  EXPECT_EQ(re->GetCharColor(5), 0xFF000000u);
  // Index 10 is one past the last unit and gives 0 instead of a colour.
  EXPECT_EQ(re->GetCharColor(10), 0u);

  // Headless: the run is the bytes of "abc".
  CHeadlessRenderer rec;
  h.pm.PaintTo(rec);
  auto runs = rec.ItemsOf("textrun");
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].text, "abc");
  EXPECT_EQ(runs[0].color, 0xFFFF0000u);

  // Real pixels: the first line holds red and black ink, the second only black.
  re->SetText("RRRRRRRR\rKKKKKKKK");
  re->SetSel(0, 8);
  re->SetSelectionColor(0xFFFF0000);
  CCairoRenderer* cairo = CUiHarness::Render(h.pm);
  ASSERT_NE(cairo, nullptr);
  // Counts inked pixels between two heights. Pixels that are mostly transparent are skipped, and
  // shades between the limits of 80 and 180 count as neither red nor black, so blended edges do
  // not tip the result. The columns end at 280, before the right edge with its scroll bar.
  auto count = [&](int top, int bottom, bool red) {
    int n = 0;
    for (int y = top; y < bottom; ++y) {
      for (int x = 0; x < 280; ++x) {
        const DWORD p = cairo->GetPixel(x, y);
        const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF;
        if ((p >> 24) < 0x80) continue;
        if (red ? (r > 180 && g < 80) : (r < 80 && g < 80)) ++n;
      }
    }
    return n;
  };
  const int line = 30;  // a 20-pixel font's line is below 30 pixels high
  EXPECT_GT(count(0, line, true), 20);
  // The band stops 4 pixels early because a line is less than 30 high, so ink of the second line
  // may begin a little above 30.
  EXPECT_EQ(count(0, line - 4, false), 0);
  EXPECT_GT(count(line - 4, 2 * line + 6, false), 20);
  EXPECT_EQ(count(line, 2 * line + 6, true), 0);

  // The caret's line is scrolled into view, and back.
  std::string lines;
  for (int i = 0; i < 30; ++i) lines += "line " + std::to_string(i) + "\r";
  re->SetText(lines.c_str());
  h.pm.LayoutNow();
  // Three units before the end is the "29" of the last numbered line, since its break is the final
  // unit.
  re->SetSel(re->GetTextLength() - 3, -1);
  re->ScrollCaretIntoView();
  const int down = re->GetScrollPos().cy;
  // The last line in view; the empty line after its break may stay below.
  EXPECT_GT(down, re->GetScrollRange().cy - 40);
  EXPECT_LE(down, re->GetScrollRange().cy);
  re->SetSel(0, 0);
  re->ScrollCaretIntoView();
  EXPECT_EQ(re->GetScrollPos().cy, 0);
}

TEST(DuiRender, CairoShapesClipsAndPixelBuffers) {
  CCairoRenderer r;
  r.BeginFrame(40, 40);
  r.PushClipEllipse(RECT{0, 0, 40, 40});
  r.FillRect(RECT{0, 0, 40, 40}, 0xFFFF0000);
  // The clip has to go before the next drawing, or it would also cut the arc and the pixel buffer
  // that follow.
  r.PopClip();
  EXPECT_EQ(r.GetPixel(20, 20), 0xFFFF0000u);
  EXPECT_EQ(r.GetPixel(1, 1), 0u) << "outside the round clip nothing is drawn";
  r.DrawArc(RECT{0, 0, 40, 40}, -90, 90, 4, 0xFF0000FF);  // the top-right quarter
  // This point lies 14 right of and 14 above the centre, at a distance of about 19.8, so it is on
  // the outer part of the 4-pixel ring of radius 20.
  DWORD onArc = r.GetPixel(34, 6);
  EXPECT_GT(onArc >> 24, 0x80u);
  EXPECT_GT(onArc & 0xFF, 0x80u) << "blue";
  EXPECT_EQ(r.GetPixel(5, 34) & 0xFF, 0u) << "the rest of the circle is untouched";
  const std::uint32_t px[4] = {0xFF00FF00, 0xFF00FF00, 0xFF0000FF, 0xFF0000FF};  // green row over blue row
  // The stride is in bytes: two pixels of 4 bytes make 8. The two rows are stretched over 40
  // pixels, 20 each, so height 5 shows the first and height 35 the second.
  r.DrawPixels(RECT{0, 0, 40, 40}, px, 2, 2, 8);
  EXPECT_EQ(r.GetPixel(20, 5), 0xFF00FF00u);
  EXPECT_EQ(r.GetPixel(20, 35), 0xFF0000FFu);
  r.FillRect(RECT{0, 0, 40, 40}, 0x80FFFFFF);
  EXPECT_EQ(r.GetPixel(20, 35) >> 24, 0xFFu) << "a translucent fill blends over what is there";
  EXPECT_FALSE(r.DrawImage(RECT{0, 0, 10, 10}, "/nonexistent/x.png", TDrawInfo{}));
  // Coordinates outside the frame read as 0, the same value as an untouched pixel. The width
  // itself, 40, is already outside.
  EXPECT_EQ(r.GetPixel(-1, 0), 0u);
  EXPECT_EQ(r.GetPixel(40, 0), 0u);
}

TEST(DuiRender, ImageDescriptions) {
  struct {
    const char* text;
    bool ok;
    const char* file;
    const char* dest;
    int fade;
  } cases[] = {
      {"Common\\a.png", true, "Common\\a.png", "", 255},
      {"file='b.png' dest='1,2,3,4' fade='128'", true, "b.png", "1,2,3,4", 128},
      {"file=\"c.png\" corner='0,2,0,2' fade='999'", true, "c.png", "", 255},
      {"file=''", true, "", "", 255},
      {"file='unterminated", false, "", "", 255},
      {"dest=", false, "", "", 255},
  };
  for (auto& c : cases) {
    TDrawInfo info;
    EXPECT_EQ(ParseDrawInfo(c.text, &info), c.ok) << c.text;
    // After a failed parse the contents of info are not looked at.
    if (!c.ok) continue;
    EXPECT_EQ(info.sFile, c.file) << c.text;
    // bDest tells whether a destination was given, so a missing one does not pass for a rectangle
    // of zeros.
    EXPECT_EQ(info.bDest ? R(info.rcDest) : std::string(), c.dest) << c.text;
    EXPECT_EQ(info.uFade, c.fade) << c.text;
  }
}

TEST(DuiText, LabelsShowingMarkupUseEachRunsFontAndColour) {
  Headless h;
  ASSERT_TRUE(h.Build(R"(<Window><Font id="3" size="20"/><HorizontalLayout>
      <Label name="score" showhtml="true" autocalcwidth="true" textcolor="#FF101010"
             text="{f 3}{c #00CF6B}95{/c}{/f} {c #666666}/ 100{/c}"/>
      <Control/></HorizontalLayout></Window>)", 200, 40));
  // "95" in the 20-pixel font takes 2 * 10, the space between the runs 6 and "/ 100" 5 * 6,
  // together 56.
  EXPECT_EQ(h.F("score")->GetWidth(), 2 * 10 + 6 + 5 * 6);
  CHeadlessRenderer r;
  h.pm.PaintTo(r);
  auto texts = r.ItemsOf("text");
  // The space between the two coloured parts is a run of its own, which falls back to the label's
  // font and colour.
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0].text, "95");
  EXPECT_EQ(texts[0].size, 20);
  EXPECT_EQ(texts[0].color, 0xFF00CF6Bu);
  EXPECT_EQ(texts[1].text, " ");
  EXPECT_EQ(texts[1].color, 0xFF101010u) << "the label's own colour outside the runs";
  EXPECT_EQ(texts[2].text, "/ 100");
  // The line is as high as its 20-pixel run and is centred in 40, from 10 to 30. The 12-pixel run
  // shares its lower edge and therefore starts at 18; across, it follows 20 + 6.
  EXPECT_EQ(R(texts[2].rc), "26,18,56,30") << "after the wider run, on the line of the tallest one";
}
