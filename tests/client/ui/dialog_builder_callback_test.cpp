// The client's builder callback: its tag table, embedded layouts and the layout helpers.
#include "client/ui/dialog_builder_callback.h"

#include <gtest/gtest.h>

#include "client/ui/common_control_ui.h"
#include "tests/platform/dui/testutil/kit.h"

using namespace DuiLib;

namespace {

// Factories for the tags whose classes live elsewhere: each makes a plain control that tells
// which factory made it.
struct FakeFactories {
  FakeFactories() {
    for (const auto& tag : OwnControlTags()) {
      std::string t = tag;
      SetOwnControlFactory(t.c_str(), [t](CPaintManagerUI*) {
        auto* c = new CControlUI;
        c->SetUserData(("made:" + t).c_str());
        return c;
      });
    }
  }
  ~FakeFactories() {
    for (const auto& tag : OwnControlTags()) SetOwnControlFactory(tag.c_str(), nullptr);
  }
};

std::string Lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

TEST(BuilderCallback, TagTableInOrderIgnoringCase) {
  const std::vector<std::string> want = {"PlayerWnd", "PlayerWndEx", "SoundWaveLabel", "SoundWaveLabel2", "Cef",
                                         "Osr",       "HeadIcon",    "TreeNavi",       "ImgPlayer",       "PagingLayout",
                                         "FloatLayout", "Circular",  "RecordWave",     "ContainerEx"};
  ASSERT_EQ(OwnControlTags(), want);
  FakeFactories fakes;
  CDialogBuilderCallbackEx cb;
  for (const auto& tag : want) {
    for (const std::string& written : {tag, Lower(tag)}) {
      std::unique_ptr<CControlUI> c(cb.CreateControl(written.c_str(), nullptr));
      ASSERT_NE(c, nullptr) << written;
      if (tag == "PlayerWnd") {
        EXPECT_NE(c->GetInterface("PlayerWnd"), nullptr) << written;
      } else if (tag == "ContainerEx") {
        EXPECT_NE(c->GetInterface("ContainerEx"), nullptr) << written;
      } else {
        EXPECT_EQ(c->GetUserData(), "made:" + tag) << written;
      }
    }
  }
  EXPECT_FALSE(SetOwnControlFactory("ContainerEx", nullptr)) << "the callback's own classes are not replaceable";
  EXPECT_FALSE(SetOwnControlFactory("Button", nullptr));
}

TEST(BuilderCallback, CefInAnyCaseGivesTheBrowserControl) {
  FakeFactories fakes;
  CDialogBuilderCallbackEx cb;
  CDialogBuilder b;
  std::unique_ptr<CControlUI> root(b.Create(R"(<VerticalLayout><Cef name="web"/><cef name="web2"/></VerticalLayout>)",
                                            nullptr, &cb));
  ASSERT_NE(root, nullptr);
  auto* box = static_cast<CContainerUI*>(root.get());
  ASSERT_EQ(box->GetCount(), 2);
  EXPECT_EQ(box->GetItemAt(0)->GetUserData(), "made:Cef");
  EXPECT_EQ(box->GetItemAt(1)->GetUserData(), "made:Cef");
  EXPECT_EQ(box->GetItemAt(1)->GetName(), "web2");
}

TEST(BuilderCallback, UnknownTagsEmbedTheirLayoutAndStyleTheirList) {
  duitest::TempSkin skin;
  skin.Write("Layout/Homework.xml",
             R"(<VerticalLayout><List name="Homework_SortListItemCtrl" vscrollbar="true"/></VerticalLayout>)");
  skin.Write("Layout/FOO.xml", R"(<VerticalLayout><List name="Foo_MainFrame" vscrollbar="true"/></VerticalLayout>)");
  skin.Write("Layout/Me.xml", R"(<VerticalLayout><List name="Me_MainFrame" vscrollbar="true"/></VerticalLayout>)");
  CDialogBuilderCallbackEx cb;
  CDialogBuilder b;
  std::unique_ptr<CControlUI> root(b.Create(R"(<HorizontalLayout>
      <Homework/><Foo/><Me/><NoSuchLayout/><Label name="after"/></HorizontalLayout>)", nullptr, &cb));
  ASSERT_NE(root, nullptr);
  auto* box = static_cast<CContainerUI*>(root.get());
  ASSERT_EQ(box->GetCount(), 5) << "a missing layout does not fail the outer one";
  struct {
    int index;
    const char* name;
    const char* list;
    bool thin;
  } cases[] = {
      {0, "Homework", "Homework_SortListItemCtrl", true},
      {1, "Foo", "Foo_MainFrame", true},
      {2, "Me", "Me_MainFrame", false},
  };
  for (auto& c : cases) {
    CControlUI* item = box->GetItemAt(c.index);
    ASSERT_NE(item->GetInterface("CommonControl"), nullptr) << c.name;
    EXPECT_EQ(item->GetName(), c.name);
    auto* host = static_cast<CContainerUI*>(item);
    ASSERT_EQ(host->GetCount(), 1) << c.name;
    auto* list = static_cast<CContainerUI*>(static_cast<CContainerUI*>(host->GetItemAt(0))->GetItemAt(0));
    EXPECT_EQ(list->GetName(), c.list);
    CScrollBarUI* bar = list->GetVerticalScrollBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetFixedWidth(), c.thin ? 7 : 16) << c.name;
    EXPECT_EQ(bar->GetShowButton1(), !c.thin) << c.name;
    EXPECT_EQ(bar->GetShowButton2(), !c.thin) << c.name;
    EXPECT_EQ(bar->GetThumbNormalImage().empty(), !c.thin) << c.name;
  }
  auto* missing = static_cast<CContainerUI*>(box->GetItemAt(3));
  EXPECT_NE(missing->GetInterface("CommonControl"), nullptr);
  EXPECT_EQ(missing->GetCount(), 0) << "an empty container";
  EXPECT_EQ(box->GetItemAt(4)->GetName(), "after");
}

TEST(BuilderCallback, LayoutTextNamesAndSelfEmbeddingLayouts) {
  duitest::TempSkin skin;
  skin.Write("Layout/Loop.xml", R"(<VerticalLayout><Loop/><Loop/></VerticalLayout>)");
  CCommonControlUI fromText(R"(<Label name="x" text="hi"/>)");
  ASSERT_EQ(fromText.GetCount(), 1);
  EXPECT_EQ(fromText.GetItemAt(0)->GetText(), "hi");
  CCommonControlUI loop("Loop");  // ends at the nesting limit instead of recursing forever
  EXPECT_EQ(loop.GetName(), "Loop");
}

TEST(BuilderCallback, LayoutHelpers) {
  duitest::TempSkin skin;
  skin.Write("Layout/Card.xml", R"(<VerticalLayout name="card"><Cef name="inner"/></VerticalLayout>)");
  FakeFactories fakes;
  std::vector<CControlUI*> cards = BuildControlsFromLayout("Card", 3);
  ASSERT_EQ(cards.size(), 3u);
  EXPECT_NE(cards[0], cards[1]);
  for (auto* c : cards) {
    auto* box = static_cast<CContainerUI*>(c);
    EXPECT_EQ(box->GetCount(), 0) << "built without the callback: the client's tags are not known";
    delete c;
  }
  EXPECT_TRUE(BuildControlsFromLayout("Missing", 2).empty());
  std::unique_ptr<CControlUI> one(BuildControlFromLayout("Card"));
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(one->GetName(), "card");
  EXPECT_EQ(BuildControlFromLayout("Missing"), nullptr);
  std::unique_ptr<CControlUI> with(BuildControlWithCallback("Layout\\Card.xml"));
  ASSERT_NE(with, nullptr);
  ASSERT_EQ(static_cast<CContainerUI*>(with.get())->GetCount(), 1);
  EXPECT_EQ(static_cast<CContainerUI*>(with.get())->GetItemAt(0)->GetUserData(), "made:Cef");
  EXPECT_EQ(BuildControlWithCallback("<Broken"), nullptr);
}

TEST(BuilderCallback, ThinVerticalScrollBarIsMadeWhereThereWasNone) {
  CVerticalLayoutUI box;
  box.EnableScrollBar(false, true);
  ASSERT_EQ(box.GetVerticalScrollBar(), nullptr);
  SetThinVScrollBar(&box);
  CScrollBarUI* bar = box.GetVerticalScrollBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_NE(box.GetHorizontalScrollBar(), nullptr) << "the horizontal bar is kept";
  EXPECT_EQ(bar->GetFixedWidth(), 7);
  EXPECT_FALSE(bar->GetShowButton1());
  EXPECT_FALSE(bar->GetShowButton2());
  EXPECT_NE(std::string(bar->GetThumbNormalImage()).find("Common\\Icon_ScrollBar_Normal.png"), std::string::npos);
  SetThinVScrollBar(nullptr);
}

TEST(BuilderCallback, ShippedLoadingLabelShowsTheText) {
  CPaintManagerUI::SetResourcePath(VEK_SOURCE_DIR "/data/Skin");
  std::unique_ptr<CControlUI> label(BuildLoadingLabel("正在加载"));
  ASSERT_NE(label, nullptr);
  struct Finder {
    static CControlUI* ByName(CControlUI* c, LPVOID d) { return c->GetName() == static_cast<const char*>(d) ? c : nullptr; }
  };
  CControlUI* text = label->FindControl(Finder::ByName, const_cast<char*>("LbText"), UIFIND_ALL);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->GetText(), "正在加载");
}

namespace {
struct CallbackFrameTest : ::testing::Test {
  CUiHarness ui;
  CDialogBuilderCallbackEx cb;
  std::unique_ptr<duitest::TestFrame> frame;
  duitest::TestFrame* Open(const std::string& layout) {
    frame = std::make_unique<duitest::TestFrame>(layout, &cb);
    EXPECT_NE(frame->Create(nullptr, "", WS_POPUP | WS_VISIBLE, 0, 0, 0, 300, 200), nullptr);
    ui.PumpUntilIdle();
    return frame.get();
  }
  void TearDown() override {
    if (frame && ::IsWindow(frame->GetHWND())) ::DestroyWindow(frame->GetHWND());
    ui.PumpUntilIdle();
  }
};
}  // namespace

TEST_F(CallbackFrameTest, ContainerExAnnouncesTheMouseOnlyWhileEnabled) {
  auto* f = Open(R"(<VerticalLayout>
      <ContainerEx name="on" height="50"><Label name="inside" width="40"/></ContainerEx>
      <ContainerEx name="off" height="50" enabled="false"/>
      <Control/></VerticalLayout>)");
  ASSERT_TRUE(ui.MouseEnter(f->pm, "inside"));
  EXPECT_EQ(f->Count("mouseenter:on"), 1) << "entering a child enters the container";
  ASSERT_TRUE(ui.MouseEnter(f->pm, "off"));
  EXPECT_EQ(f->Count("mouseleave:on"), 1);
  EXPECT_EQ(f->Count("mouseenter:off"), 0);
  ui.MouseLeave(f->pm);
  EXPECT_EQ(f->Count("mouseleave:off"), 0);
}

TEST_F(CallbackFrameTest, PlayerWindowFollowsTheControl) {
  auto* f = Open(R"(<VerticalLayout><Control height="20"/><PlayerWnd name="player" height="60"/><Control/></VerticalLayout>)");
  auto* player = static_cast<CPlayerWnd*>(f->pm.FindControl("player"));
  ASSERT_NE(player, nullptr);
  HWND h = player->GetHostHwnd();
  ASSERT_TRUE(::IsWindow(h));
  EXPECT_EQ(::GetParent(h), f->GetHWND());
  EXPECT_EQ(GetWindowTextString(h), "PlayerWnd");
  f->pm.LayoutNow();
  RECT rc{};
  ASSERT_TRUE(::GetClientRect(h, &rc));
  EXPECT_EQ(rc.right - rc.left, 300);
  EXPECT_EQ(rc.bottom - rc.top, 60);
  EXPECT_TRUE(::IsWindowVisible(h));
  player->SetVisible(false);
  EXPECT_FALSE(::IsWindowVisible(h));
  player->SetVisible(true);
  EXPECT_TRUE(::IsWindowVisible(h));
  CControlUI* parent = player->GetParent();
  parent->SetVisible(false);
  EXPECT_FALSE(::IsWindowVisible(h)) << "hidden with its parent";
  player->SetVisible(false);
  parent->SetVisible(true);
  EXPECT_FALSE(::IsWindowVisible(h)) << "a hidden player stays hidden when its parent shows";
  player->SetVisible(true);
  EXPECT_TRUE(::IsWindowVisible(h));
  EXPECT_FALSE(player->AttachPlayerWindow(nullptr));
  EXPECT_EQ(player->GetHostHwnd(), h);
}
