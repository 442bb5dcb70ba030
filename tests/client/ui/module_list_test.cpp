// The module list from the client settings, module captions, the navigation bar of the main
// window and the home page's module tiles.
#include "client/core/client_config.h"
#include "client/core/window_messages.h"
#include "client/ui/module_list.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "client/core/job_services.h"
#include "client/db/resource_rows.h"
#include "tests/client/db/testutil/db_fixture.h"
#include "tests/platform/dui/testutil/kit.h"

using ModuleList::ModuleEntry;

using namespace DuiLib;

namespace {

// Follows the module list from its JSON text to the controls made from it. Parse fills a
// ModuleTable, FindByType reads it, and BuildNaviBar combines it with the types stored in the
// database for the active resource to make the buttons of the top bar. Home page tiles are built
// one at a time from a layout in the skin, with a count taken from the study plan record. The base
// fixture supplies the database, the table and the JSON builders; one derived fixture adds a
// window and the resource rows, the other switches the resource path of the window kit.
std::string ReadSource(const std::string& rel) {
  std::string text;
  EXPECT_TRUE(win::ReadFileBytes(std::string(VEK_SOURCE_DIR) + "/" + rel, &text)) << rel;
  return text;
}

// Searches a control tree directly, since a tile under test is not attached to any paint manager.
// The local struct supplies a static function that can be passed as a plain callback. The
// const_cast is needed only because the callback data is an LPVOID; the name is just read. Gives
// null when no control has the name.
CControlUI* Find(CControlUI* root, const char* name) {
  struct Finder {
    static CControlUI* ByName(CControlUI* c, LPVOID data) {
      return c->GetName() == static_cast<const char*>(data) ? c : nullptr;
    }
  };
  return root->FindControl(Finder::ByName, const_cast<char*>(name), UIFIND_ALL);
}

class ModuleListTest : public DbFixture {
 protected:
  // One item of the module list; members given as null are left out.
  static std::string Item(const char* index, const char* name, const char* type, const char* bar = nullptr,
                          const char* shortname = "\"s\"", const char* homepage = "\"1\"") {
    // The values are raw JSON, so the caller supplies the quotes: "\"127\"" becomes a text and
    // "127" a number.
    std::string s = "{";
    auto add = [&](const char* key, const char* value) {
      if (!value) return;
      // A length above 1 means a member already follows the brace, so the commas stay right
      // whichever members are left out.
      if (s.size() > 1) s += ",";
      s += std::string("\"") + key + "\":" + value;
    };
    add("index", index);
    add("name", name);
    add("type", type);
    add("show_in_bar", bar);
    add("shortname", shortname);
    add("show_in_homepage", homepage);
    return s + "}";
  }
  // The test's own module table and current study plan, as the run's the start-up makes.
  ModuleTable modules_;
  CurrentStudyPlan plan_;
  static std::string List(const std::vector<std::string>& items) {
    std::string s = R"({"items":[)";
    // Keeps the items in the given order, because the order decides which of two items with the
    // same index wins.
    for (size_t i = 0; i < items.size(); ++i) s += (i ? "," : "") + items[i];
    return s + "]}";
  }
};

TEST_F(ModuleListTest, TableKeepsOneEntryPerIndexAndFindsTheFirstByIndex) {
  // The list is out of index order on purpose. What stays in the table is 0 "zero", 2 "early", 3
  // "winner", 5 "late" and 11 "number type"; the items lacking an index, a shortname or a homepage
  // flag are dropped.
  modules_.Parse(List({
      Item("5", "\"late\"", "\"9\""),
      Item("2", "\"early\"", "\"9\"", "\"0\"", "\"短\"", "\"0\""),
      Item("3", "\"replaced\"", "\"4\""),
      Item("3", "\"winner\"", "\"10\""),       // same index: the later item wins
      Item("\"7\"", "\"text index\"", "\"1\""),  // a text index counts as 0 ...
      Item("0", "\"zero\"", "\"3\""),          // ... and this one replaces it
      Item("8", "\"no short\"", "\"5\"", nullptr, nullptr),
      Item("9", "\"no homepage flag\"", "\"6\"", nullptr, "\"s\"", nullptr),
      Item(nullptr, "\"no index\"", "\"88\""),
      Item("11", "\"number type\"", "127"),
  }));

  ModuleEntry e = modules_.FindByType("9");
  EXPECT_EQ(e.name, "early") << "the smaller index comes first";
  EXPECT_EQ(e.shortname, "短");
  EXPECT_EQ(e.show_in_homepage, "0");
  EXPECT_EQ(e.show_in_bar, "0");
  EXPECT_EQ(modules_.FindByType("10").name, "winner");
  EXPECT_EQ(modules_.FindByType("3").name, "zero");
  EXPECT_EQ(modules_.FindByType("3").show_in_bar, "1") << "a missing show_in_bar is 1";
  // 4 and 1 were replaced by a later item with the same index, 5, 6 and 88 belonged to incomplete
  // items, and 127 was given as a number. A miss returns an entry with empty texts and show_in_bar
  // "1", so callers recognise it by the empty name or type.
  for (const char* gone : {"4", "1", "5", "6", "88", "127"}) {
    ModuleEntry none = modules_.FindByType(gone);
    EXPECT_EQ(none.name, "") << gone;
    EXPECT_EQ(none.type, "") << gone;
    EXPECT_EQ(none.show_in_bar, "1") << gone;
  }
  // As a result, looking up an empty type is not sure to be a miss.
  EXPECT_EQ(modules_.FindByType("").name, "number type") << "a number type is read as empty";
}

TEST_F(ModuleListTest, UnreadableListsEmptyTheTable) {
  // Besides broken JSON this covers a top-level array, items that is no array, a member name in
  // the wrong case, and an array whose elements are no objects.
  for (const char* text : {"", "{", "[]", R"({"items":{}})", R"({"Items":[]})", "{\"items\":[1,\"x\",null]}"}) {
    // The table is filled again in each round, so an empty answer shows that Parse cleared it and
    // did not just leave it empty.
    modules_.Parse(List({Item("1", "\"Word\"", "\"127\"")}));
    ASSERT_EQ(modules_.FindByType("127").name, "Word");
    modules_.Parse(text);
    EXPECT_EQ(modules_.FindByType("127").name, "") << text;
  }
}

TEST_F(ModuleListTest, ReadersSeeWholeTablesWhileTheSettingsThreadRebuildsIt) {
  // Type 127 is in the first list but not in the second, so a reader may see either its name or
  // nothing while the two alternate.
  const std::string a = List({Item("1", "\"单词\"", "\"127\""), Item("2", "\"课文\"", "\"159\"")});
  const std::string b = List({Item("1", "\"听说\"", "\"5\"")});
  std::atomic<bool> stop{false};
  std::atomic<int> rebuilds{0};
  std::thread settings([&] {
    // The counter goes up after each finished rebuild, and the test waits for the first one so
    // that its lookups overlap with a thread that is already at work.
    for (int i = 0; !stop; ++i, ++rebuilds) modules_.Parse((i % 2 ? a : b).c_str());
  });
  while (rebuilds < 1) std::this_thread::yield();
  for (int i = 0; i < 20000; ++i) {
    // A lookup that mixed two tables or read a text being replaced would give some other name
    // here.
    const CString name = modules_.FindByType("127").name;
    ASSERT_TRUE(name == "单词" || name.IsEmpty()) << name.GetString();
  }
  stop = true;
  settings.join();
}

TEST_F(ModuleListTest, SettingsRequestRebuildsTheTableFromItsStudyItemSetting) {
  const std::string list = List({Item("1", "\"单词\"", "\"127\"")});
  modules_.Parse(List({Item("1", "\"old\"", "\"5\"")}));
  ProgramConfigRecord config;  // the run's configuration, which keeps the settings
  // A missing setting is reported by a nonzero result and leaves the table alone, unlike Parse
  // with an empty text, which clears it.
  EXPECT_NE(ModuleList::LoadStudyItemInfo(&config, modules_), 0) << "no settings yet";
  EXPECT_EQ(modules_.FindByType("5").name, "old") << "kept without settings";

  // the start-up hands the module list to the settings code as its study-item consumer
  JobServices s;
  std::string body = R"({"pc_study_item_info":")";  // the setting is JSON text inside a string
  // Each quote of the list gets a backslash, so {"items" becomes {\"items\" and the whole list
  // survives as one string value.
  for (char c : list) body += (c == '"' ? std::string("\\\"") : std::string(1, c));
  body += "\"}";
  // Stands in for the server: any request gets the same body with code 0. The body is captured by
  // value, so the callable does not depend on the local variable.
  s.requests.sendRequest = [body](const CString&, std::vector<CString>, CString& out, int& code, CString&) {
    out = body.c_str();
    code = 0;
    return true;
  };
  // The request code and the consumer below share this one record: the settings are stored in it
  // first, and LoadStudyItemInfo then reads the list from it.
  s.requests.config = &config;
  s.settings.loadStudyItemInfo = [this, &config] { ModuleList::LoadStudyItemInfo(&config, modules_); };
  ClientConfig::GetSystemConfig(s);
  // The new entry can only have come through the consumer, since the test itself did not call
  // Parse with this list.
  EXPECT_EQ(modules_.FindByType("127").name, "单词");
  EXPECT_EQ(modules_.FindByType("5").name, "");
  // The setting stays in the record, so it can be loaded again without another request.
  EXPECT_EQ(ModuleList::LoadStudyItemInfo(&config, modules_), 0);
}

TEST_F(ModuleListTest, DisplayNamesByTypeCode) {
  const struct {
    int type;
    const char* caption;
    const char* name;
  } cases[] = {
      {1, "模拟考试", "Examine"},     {109, "配音", "Dub"},         {110, "配音", "Dub"},
      {159, "课文", "Text"},          {168, "学习计划", "StudyPlan"}, {10001, "单元测试", "UnitTest"},
      {2, "Undefined", "Undefined"}, {0, "Undefined", "Undefined"}, {7, "Undefined", "Undefined"},
  };
  // The flag picks between the caption shown to the user and the name used for controls. 109 and
  // 110 share one entry, and a code without an entry gives "Undefined" for both.
  for (const auto& c : cases) {
    EXPECT_EQ(ModuleList::GetModuleDisplayName(c.type, false), c.caption) << c.type;
    EXPECT_EQ(ModuleList::GetModuleDisplayName(c.type, true), c.name) << c.type;
  }
}

TEST_F(ModuleListTest, NaviBarOptionCarriesItsLook) {
  // The option is not added to a container here, so the test owns it and has to free it.
  std::unique_ptr<COptionUI> option(ModuleList::CreateNaviBarOption("单词", "Word"));
  ASSERT_NE(option, nullptr);
  EXPECT_EQ(option->GetName(), "Word");
  EXPECT_EQ(option->GetText(), "单词");
  EXPECT_EQ(option->GetGroup(), "BizNaviBar");
  EXPECT_EQ(option->GetFixedWidth(), 64);
  EXPECT_EQ(option->GetFixedHeight(), 82);
  const RECT pad = option->GetTextPadding();
  // Comparing the four sides as vectors checks them at once and prints all the values on a
  // failure.
  EXPECT_EQ((std::vector<long>{pad.left, pad.top, pad.right, pad.bottom}), (std::vector<long>{2, 0, 0, 7}));
  EXPECT_EQ(option->GetTextColor(), 0xFFFFFFFDu);
  EXPECT_EQ(option->GetDisabledTextColor(), 0xFFA7A6AAu);
  EXPECT_EQ(option->GetFont(), 1);
  EXPECT_EQ(option->GetHotImage(), "Bg_Top_TabBar_Hover.png");
  EXPECT_EQ(option->GetSelectedImage(), "Bg_Top_TabBar_Pushed.png");
  EXPECT_EQ(option->GetForeImage(), "file = 'Icon_Top_Tab_Word.png' dest = '6,5,60,59'");
  TDrawInfo info;
  // The text has spaces around its equal signs and quoted values, so it is also run through the
  // kit's own parser to show that file and target rectangle are understood.
  ASSERT_TRUE(ParseDrawInfo(option->GetForeImage(), &info));
  EXPECT_EQ(info.sFile, "Icon_Top_Tab_Word.png");
  EXPECT_TRUE(info.bDest);
}

// The main window's top bar built from the test skin, on the active resource.
class NaviBarTest : public ModuleListTest {
 protected:
  void SetUp() override {
    // The base comes first because the rows below need its database.
    ModuleListTest::SetUp();
    frame_ = std::make_unique<duitest::TestFrame>(ReadSource("tests/client/ui/module_list_test_navibar.xml"));
    ASSERT_NE(frame_->Create(nullptr, "", WS_POPUP, 0, 0, 0, 960, 120), nullptr);
    ui_.PumpUntilIdle();
    ResourceRow active;
    active.ResID = "R1";
    // The bar is built for whichever resource is active here, so the tests switch bars by setting
    // another row.
    resourceRows_.SetCurrentUserInfo(active);
  }
  void TearDown() override {
    if (frame_ && ::IsWindow(frame_->GetHWND())) ::DestroyWindow(frame_->GetHWND());
    ui_.PumpUntilIdle();
    // The frame is freed after its window's last messages and before the base fixture shuts down.
    frame_.reset();
    ModuleListTest::TearDown();
  }
  // The run's resource rows the bar is built for (their active item the test's session's).
  SignedInSessionRecord session_;
  // Takes the address of the session record, which therefore has to be declared above it.
  ResourceRows resourceRows_{&session_};
  void AddTypes(const char* resId, std::vector<const char*> types) {
    for (const char* t : types) {
      ASSERT_EQ(Exec(std::string("insert into ResourceDetail (ResID, PaperPubNo, Type) values ('") + resId +
                     "', 'P', '" + t + "')"),
                1);
    }
  }
  CControlUI* Control(const char* name) { return frame_->pm.FindControl(name); }
  CContainerUI* Bar() { return static_cast<CContainerUI*>(Control("ModuleOptions")); }
  // Lists the buttons as "name=text" in child order, so one comparison covers number, order, names
  // and captions.
  std::vector<std::string> Buttons() {
    std::vector<std::string> names;
    for (int i = 0; i < Bar()->GetCount(); ++i) {
      CControlUI* c = Bar()->GetItemAt(i);
      names.push_back(std::string(c->GetName()) + "=" + std::string(c->GetText()));
    }
    return names;
  }
  bool HideDotPosted() {
    MSG msg;
    // Looks for this one message and removes it, so a second call reports only a new one. It has
    // to be called before the harness pumps, which would take the message out of the queue.
    return ::PeekMessage(&msg, frame_->GetHWND(), WM_HOMEWORK_DOT_SHOW, WM_HOMEWORK_DOT_SHOW, PM_REMOVE) &&
           msg.wParam == 0 && msg.lParam == 0;
  }
  // A module list with entries in and out of the bar.
  void StandardList() {
    modules_.Parse(List({
        Item("4", "\"单词\"", "\"127\""),
        Item("1", "\"模考\"", "\"1\"", "\"1\""),
        Item("2", "\"听说\"", "\"5\"", "\"0\""),       // not in the bar
        Item("3", "\"数字\"", "5"),                    // number type: never in the bar
        Item("6", "\"未知\"", "\"7\""),                // unknown code: named after itself
        Item("5", "\"专项\"", "\"3\""),                // not among the resource's types
    }));
  }

  DuiLib::CUiHarness ui_;
  std::unique_ptr<duitest::TestFrame> frame_;
};

TEST_F(NaviBarTest, BarHoldsTheResourcesModulesInIndexOrder) {
  StandardList();
  // Type 1 is stored twice but must give a single button. Type 5 matches an entry kept out of the
  // bar, and type 3 belongs to another resource. That leaves the entries with the indexes 1, 4 and
  // 6, in that order.
  AddTypes("R1", {"127", "1", "5", "7", "1"});
  AddTypes("R2", {"3"});
  // Hidden beforehand, so finding it visible later shows that the build turned it on.
  Control("Homepage")->SetVisible(false);
  for (int round = 0; round < 2; ++round) {  // a rebuild replaces the buttons
    ModuleList::BuildNaviBar(&frame_->pm, frame_->GetHWND(), resourceRows_, modules_);
    EXPECT_EQ(Buttons(), (std::vector<std::string>{"Examine=模考", "Word=单词", "7=未知"}));
    // Three buttons of 64 pixels and the two gaps of 6 between them make 204.
    EXPECT_EQ(Bar()->GetFixedWidth(), 3 * 64 + 2 * 6);
    EXPECT_TRUE(Control("MainOption")->IsVisible());
    EXPECT_TRUE(Control("Homepage")->IsVisible());
    EXPECT_TRUE(Control("Homework")->IsVisible());
    // The two fixed entries plus three buttons. If the first round's buttons stayed in the group,
    // the second round would count 8.
    EXPECT_EQ(frame_->pm.GetOptionGroup("BizNaviBar")->size(), 2u + 3u) << "removed buttons leave the group";
  }
  EXPECT_EQ(Control("7")->GetForeImage(), "file = 'Icon_Top_Tab_7.png' dest = '6,5,60,59'");
  EXPECT_FALSE(HideDotPosted());
  ui_.PumpUntilIdle();
  EXPECT_TRUE(ui_.Click(frame_->pm, "Word"));
  EXPECT_TRUE(static_cast<COptionUI*>(Control("Word"))->IsSelected());
  EXPECT_FALSE(static_cast<COptionUI*>(Control("Homepage"))->IsSelected()) << "one group with the fixed entries";
}

TEST_F(NaviBarTest, ResourcesWithoutPagesHideHomepageAndHomework) {
  StandardList();
  AddTypes("R1", {"127"});
  // Builds one button first, so that the empty bars below show the old content being removed.
  ModuleList::BuildNaviBar(&frame_->pm, frame_->GetHWND(), resourceRows_, modules_);
  ASSERT_EQ(Bar()->GetCount(), 1);

  ResourceRow parentEntry;  // Status 2: an entry without homework pages
  parentEntry.ResID = "R1";
  parentEntry.Status = 2;
  resourceRows_.SetCurrentUserInfo(parentEntry);
  ModuleList::BuildNaviBar(&frame_->pm, frame_->GetHWND(), resourceRows_, modules_);
  // R1 still has its type 127 row, so it is the status alone that empties the bar here.
  EXPECT_EQ(Bar()->GetCount(), 0);
  EXPECT_FALSE(Control("Homepage")->IsVisible());
  EXPECT_FALSE(Control("Homework")->IsVisible());
  EXPECT_TRUE(HideDotPosted()) << "the main window hides its homework badge";

  ResourceRow empty;  // a resource without ResourceDetail rows
  empty.ResID = "R9";
  resourceRows_.SetCurrentUserInfo(empty);
  // The build before this one hid the page, so it is shown again to make the next check
  // meaningful.
  Control("Homepage")->SetVisible(true);
  ModuleList::BuildNaviBar(&frame_->pm, frame_->GetHWND(), resourceRows_, modules_);
  EXPECT_EQ(Bar()->GetCount(), 0);
  EXPECT_FALSE(Control("Homepage")->IsVisible());
  EXPECT_FALSE(Control("Homework")->IsVisible());
  // Both cases hide the two pages, but the message is posted only for the status 2 entry.
  EXPECT_FALSE(HideDotPosted());
}

TEST_F(NaviBarTest, BarWithoutMatchingModulesIsEmptyAndNarrow) {
  StandardList();
  AddTypes("R1", {"127"});
  ModuleList::BuildNaviBar(&frame_->pm, frame_->GetHWND(), resourceRows_, modules_);
  // One button and no gap: 1 x 64 + 0 x 6.
  ASSERT_EQ(Bar()->GetFixedWidth(), 64);
  resourceRows_.ClearCurrentUserInfo();
  ResourceRow other;
  other.ResID = "R2";
  resourceRows_.SetCurrentUserInfo(other);
  // The standard list has no entry of type 10, so the resource has rows but none of them leads to
  // a button.
  AddTypes("R2", {"10"});
  ModuleList::BuildNaviBar(&frame_->pm, frame_->GetHWND(), resourceRows_, modules_);
  EXPECT_EQ(Bar()->GetCount(), 0);
  EXPECT_EQ(Bar()->GetFixedWidth(), 0) << "no width left from the earlier bar";
  // Whether the page shows depends on the resource having rows, not on those rows matching a
  // module.
  EXPECT_TRUE(Control("Homepage")->IsVisible());
}

TEST_F(NaviBarTest, NothingChangesWithoutModulesOrBar) {
  AddTypes("R1", {"127"});
  ModuleList::BuildNaviBar(&frame_->pm, frame_->GetHWND(), resourceRows_, modules_);  // empty module table
  // With an empty table the build stops before it shows the bar.
  EXPECT_FALSE(Control("MainOption")->IsVisible());
  // A null paint manager is accepted and nothing happens.
  ModuleList::BuildNaviBar(nullptr, frame_->GetHWND(), resourceRows_, modules_);

  StandardList();
  duitest::TestFrame bare(R"(<VerticalLayout><HorizontalLayout name="MainOption" visible="false"/></VerticalLayout>)");
  ASSERT_NE(bare.Create(nullptr, "", WS_POPUP, 0, 0, 0, 100, 100), nullptr);
  ui_.PumpUntilIdle();
  ModuleList::BuildNaviBar(&bare.pm, frame_->GetHWND(), resourceRows_, modules_);  // no "ModuleOptions": stops after showing the bar
  EXPECT_TRUE(bare.pm.FindControl("MainOption")->IsVisible());
  ::DestroyWindow(bare.GetHWND());
  // The frame is a local object, so its window's remaining messages are handled before it goes out
  // of scope.
  ui_.PumpUntilIdle();
}

// Home page tiles built from the shipped layout.
class ModuleTileTest : public ModuleListTest {
 protected:
  void SetUp() override {
    ModuleListTest::SetUp();
    // The resource path is static and shared by all tests in the process, so it is saved here and
    // put back in TearDown.
    oldPath_ = CPaintManagerUI::GetResourcePath();
    CPaintManagerUI::SetResourcePath((std::string(VEK_SOURCE_DIR) + "/data/Skin").c_str());
  }
  void TearDown() override {
    CPaintManagerUI::SetResourcePath(oldPath_.c_str());
    ModuleListTest::TearDown();
  }
  std::string oldPath_;
};

TEST_F(ModuleTileTest, TileShowsTheModuleAndItsTag) {
  int planReads = 0;
  plan_.SetReader([&] {
    ++planReads;
    // The counts are given as complete, then homework, so this plan has 50 - 1 = 49 open items.
    // Neither tile of this test may show that number.
    return std::make_shared<StudyPlanCounts>(StudyPlanCounts{1, 50});
  });
  // Icon and module name differ here, so the checks below can tell which goes into the image file
  // name and which into the control name.
  std::unique_ptr<CControlUI> tile(ModuleList::CreateModuleItem("单词", "Word_Icon", "Word", "", &plan_));
  ASSERT_NE(tile, nullptr);
  EXPECT_EQ(tile->GetName(), "Homepage-NaviButton-Word");
  ASSERT_NE(Find(tile.get(), "work_module"), nullptr);
  EXPECT_EQ(Find(tile.get(), "work_module")->GetUserData(), "Word");
  EXPECT_EQ(Find(tile.get(), "module_name")->GetText(), "单词");
  EXPECT_EQ(Find(tile.get(), "module_icon")->GetBkImage(), "file='Homepage\\ModuleEntry\\Icon_Top_Tab_Word_Icon.png'");
  for (const char* tag : {"Tag1", "Tag2", "Tag3"}) {
    ASSERT_NE(Find(tile.get(), tag), nullptr) << tag;
    EXPECT_FALSE(Find(tile.get(), tag)->IsVisible()) << tag;
  }
  EXPECT_EQ(planReads, 0) << "only the study-plan tile reads the plan";

  tile.reset(ModuleList::CreateModuleItem("学习计划", "StudyPlan", "StudyPlan", "新", &plan_));
  ASSERT_NE(tile, nullptr);
  EXPECT_TRUE(Find(tile.get(), "Tag3")->IsVisible());
  // A tag handed in by the caller goes to its own label, apart from the two labels used for the
  // plan count.
  EXPECT_EQ(Find(tile.get(), "Tag3")->GetText(), "新");
  EXPECT_FALSE(Find(tile.get(), "Tag1")->IsVisible());
  EXPECT_FALSE(Find(tile.get(), "Tag2")->IsVisible());
  EXPECT_EQ(planReads, 0) << "a given tag replaces the plan count";
}

TEST_F(ModuleTileTest, StudyPlanTileCountsOpenHomework) {
  // The number shown is homework minus complete. 5 - 4 = 1 has one digit and goes to Tag1, 12 - 2
  // = 10 has two and goes to Tag2, and from 100 on Tag2 shows dots. With 3 - 3 = 0 or 1 - 4 = -3
  // nothing is open and both stay hidden.
  const struct {
    bool plan;
    int homework, complete;
    const char* tag1;  // null: hidden
    const char* tag2;
  } cases[] = {
      {true, 5, 4, "1", nullptr},    {true, 9, 0, "9", nullptr},     {true, 12, 2, nullptr, "10"},
      {true, 99, 0, nullptr, "99"},  {true, 100, 0, nullptr, "···"}, {true, 3, 3, nullptr, nullptr},
      {true, 1, 4, nullptr, nullptr}, {false, 0, 0, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    plan_.SetReader([&]() -> std::shared_ptr<const StudyPlanCounts> {
      // A reader may return null when there is no plan, and the tile then shows no count.
      if (!c.plan) return nullptr;
      return std::make_shared<StudyPlanCounts>(StudyPlanCounts{c.complete, c.homework});
    });
    std::unique_ptr<CControlUI> tile(ModuleList::CreateModuleItem("学习计划", "StudyPlan", "StudyPlan", "", &plan_));
    ASSERT_NE(tile, nullptr);
    const std::string what = std::to_string(c.homework) + "-" + std::to_string(c.complete);
    // A null expectation means the label is hidden, so its text is compared only when it should be
    // visible.
    for (auto [name, want] : {std::pair{"Tag1", c.tag1}, std::pair{"Tag2", c.tag2}}) {
      CControlUI* tag = Find(tile.get(), name);
      EXPECT_EQ(tag->IsVisible(), want != nullptr) << what << " " << name;
      if (want) {
        EXPECT_EQ(tag->GetText(), want) << what << " " << name;
      }
    }
    EXPECT_FALSE(Find(tile.get(), "Tag3")->IsVisible()) << what;
  }  // a tile handed no study plan record shows no count
  std::unique_ptr<CControlUI> tile(ModuleList::CreateModuleItem("学习计划", "StudyPlan", "StudyPlan", "", nullptr));
  ASSERT_NE(tile, nullptr);
  EXPECT_FALSE(Find(tile.get(), "Tag1")->IsVisible());
  EXPECT_FALSE(Find(tile.get(), "Tag2")->IsVisible());
}

TEST_F(ModuleTileTest, MissingLayoutGivesNoTile) {
  duitest::TempSkin empty;
  // Without the layout file the result is null and not a partly built tile, so callers must check
  // it before adding it to a container.
  EXPECT_EQ(ModuleList::CreateModuleItem("单词", "Word", "Word", "", &plan_), nullptr);
}

}  // namespace
