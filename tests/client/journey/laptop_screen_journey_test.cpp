// A laptop's screen, 1366 x 768, under a window manager, by real X input against the demo school
// (tests/client/journey/testutil/journey.h): the windows a student opens from the main window stand
// inside the screen. The menu's 声音测试 opens centred on the main window, inside its rectangle
// (it opened 60 pixels right of and 20 below the main window's corner and hung over its edge);
// 模考模式's headset test stands inside the screen, over the main window and centred on it (it took
// its layout's 1100 x 700 in place of the main window's size at the main window's corner, off
// centre, its bottom edge on the screen's).
#include <gtest/gtest.h>

#include "tests/client/journey/testutil/student_journey.h"

namespace journey {
namespace {

constexpr const char* kSoundTest = "NorvVekSoundTestWnd";
constexpr const char* kHeadsetTest = "CWndExamineVoiceTestUT";
constexpr LONG kWidth = 1366, kHeight = 768;

class LaptopScreenJourney : public StudentJourney {
 protected:
  LaptopScreenJourney() { name_ = "laptop-screen"; }
  std::string ScreenSize() const override { return "1366x768"; }
  bool WindowManaged() const override { return true; }
  std::string Microphone() const override { return std::string(VEK_DEMO_DIR) + "/mic/demo.list"; }
  // The frames of the report that stand partly off the screen, one line each ("" when none).
  static std::string OffTheScreen(const Report& r) {
    std::string off;
    for (const Frame& f : r.frames) {
      if (f.rc.right <= f.rc.left || f.rc.bottom <= f.rc.top) continue;  // not on the desktop
      if (f.rc.left < 0 || f.rc.top < 0 || f.rc.right > kWidth || f.rc.bottom > kHeight) {
        off += f.cls + " " + std::to_string(f.rc.left) + "," + std::to_string(f.rc.top) + " - " +
               std::to_string(f.rc.right) + "," + std::to_string(f.rc.bottom) + "\n";
      }
    }
    return off;
  }
};

TEST_F(LaptopScreenJourney, TheSoundTestAndTheHeadsetTestStandInsideTheScreen) {
  SignInToTheCatalogue("13800000001", "demo1234");
  ASSERT_FALSE(Failed());
  Step("main-window", [&] {
    Report r = Query();
    EXPECT_EQ(OffTheScreen(r), "") << r.Texts();
    Shot("main-window");
  });
  ASSERT_FALSE(Failed());
  RECT mainRect{};
  Step("sound-test", [&] {
    ASSERT_TRUE(Click("Main_DropmenuBtn", kMain));
    ASSERT_TRUE(Click("SoundTestBtn", kMenu)) << Query().Texts();
    Report r;
    ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.Has(kSoundTest); }, 20000, &r)) << r.Texts();
    Desktop::Pause(500);
    r = Query();
    const Frame* dialog = r.FrameOf(kSoundTest);
    const Frame* main = r.FrameOf(kMain);
    ASSERT_TRUE(dialog != nullptr && main != nullptr) << r.Texts();
    mainRect = main->rc;
    EXPECT_EQ(OffTheScreen(r), "") << r.Texts();
    // Centred on the main window (within a pixel), so inside it: the main window is the larger.
    EXPECT_LE(std::abs((dialog->rc.left + dialog->rc.right) - (main->rc.left + main->rc.right)), 2) << r.Texts();
    EXPECT_LE(std::abs((dialog->rc.top + dialog->rc.bottom) - (main->rc.top + main->rc.bottom)), 2) << r.Texts();
    Shot("sound-test");
    const Control* close = nullptr;
    for (const Control& c : dialog->controls) {
      if (c.name.find("SoundTestCloseBtn") != std::string::npos && !c.Empty()) close = &c;
    }
    ASSERT_NE(close, nullptr) << r.Texts();
    ASSERT_TRUE(Click(close->name.c_str(), kSoundTest));
    ASSERT_TRUE(WaitFor([](const Report& rep) { return !rep.Has(kSoundTest); }, 10000, &r)) << r.Texts();
    // The main window did not move with the dialog's placing.
    const Frame* after = r.FrameOf(kMain);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->rc.left, main->rc.left);
    EXPECT_EQ(after->rc.top, main->rc.top);
  });
  ASSERT_FALSE(Failed());
  Step("headset-test", [&] {
    ASSERT_TRUE(Click("Examine_WorkItem_5001", kMain)) << Query().Texts();
    Report r;
    ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.Has(kExam); }, 60000, &r)) << r.Texts();
    ASSERT_NO_FATAL_FAILURE(DismissTheGuide());
    ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.Find("StartSimMode", kExam) != nullptr; }, 20000, &r))
        << r.Texts();
    EXPECT_EQ(OffTheScreen(r), "") << r.Texts();
    ASSERT_TRUE(Click("StartSimMode", kExam)) << Query().Texts();
    ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.Find("BtnRecord", kHeadsetTest) != nullptr; }, 30000, &r))
        << "no headset test:\n" << r.Texts();
    Desktop::Pause(500);
    r = Query();
    EXPECT_EQ(OffTheScreen(r), "") << r.Texts();
    // Centred on the main window it stood over (the main window hides once it opens).
    const Frame* headset = r.FrameOf(kHeadsetTest);
    ASSERT_NE(headset, nullptr) << r.Texts();
    EXPECT_LE(std::abs((headset->rc.left + headset->rc.right) - (mainRect.left + mainRect.right)), 2) << r.Texts();
    EXPECT_LE(std::abs((headset->rc.top + headset->rc.bottom) - (mainRect.top + mainRect.bottom)), 2) << r.Texts();
    Shot("headset-test");
  });
}

}  // namespace
}  // namespace journey
