// The mock test's headset test as a student walks it, against the demo school by real X input
// (tests/client/journey/testutil/journey.h): 模考模式 from the read-aloud paper's item window opens the
// headset test, whose pages tell the student what to do; the recording's level trace draws the
// demo microphone's reading while it records, and the recording holds that spoken sentence when
// the test asks whether it is clear; the student continues into the mock test and
// leaves it, and the paper's row on the home page still shows its title.
#include <gtest/gtest.h>

#include "tests/client/journey/testutil/student_journey.h"

namespace journey {
namespace {

constexpr const char* kHeadsetTest = "CWndExamineVoiceTestUT";
constexpr const char* kSim = "NorvVekExamineSimModeWnd";

class VoiceTestJourney : public StudentJourney {
 protected:
  VoiceTestJourney() { name_ = "voice-test"; }
  // The demo microphone as scripts/run.sh gives it: the headset test hears a short spoken sentence.
  std::string Microphone() const override { return std::string(VEK_DEMO_DIR) + "/mic/demo.list"; }
  // The loudest 16-bit sample of the headset test's recording (its data after the 44-byte head), -1
  // when there is none.
  int RecordingPeak() const {
    const std::string wav = testutil::ReadText(program_ + "/userdata/record/Test.wav");
    if (wav.size() <= 44) return -1;
    int peak = 0;
    for (size_t i = 44; i + 1 < wav.size(); i += 2) {
      const auto v = static_cast<int16_t>(static_cast<uint8_t>(wav[i]) | (static_cast<uint8_t>(wav[i + 1]) << 8));
      peak = std::max(peak, std::abs(static_cast<int>(v)));
    }
    return peak;
  }
};

TEST_F(VoiceTestJourney, TheHeadsetTestShowsItsTextsAndTheLevelAndTheRowKeepsItsTitle) {
  SignInToTheCatalogue("13800000001", "demo1234");
  ASSERT_FALSE(Failed());
  Step("item-window", [&] {
    ASSERT_TRUE(Click("Examine_WorkItem_5001", kMain)) << Query().Texts();
    Report r;
    ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.Has(kExam); }, 60000, &r)) << r.Texts();
    ASSERT_NO_FATAL_FAILURE(DismissTheGuide());
    ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.Find("StartSimMode", kExam) != nullptr; }, 20000, &r))
        << r.Texts();
  });
  ASSERT_FALSE(Failed());
  Step("headset-test", [&] {
    ASSERT_TRUE(Click("StartSimMode", kExam)) << Query().Texts();
    Report r;
    ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.Find("BtnRecord", kHeadsetTest) != nullptr; }, 30000, &r))
        << "no headset test:\n" << r.Texts();
    // Its first page says what to do; the introduction plays first and the buttons come back when
    // it ends.
    EXPECT_TRUE(r.ShowsText("请试听原音, 然后点击录音")) << r.Texts();
    ASSERT_TRUE(WaitFor(
        [](const Report& rep) {
          const Control* record = rep.Find("BtnRecord", kHeadsetTest);
          return record != nullptr && !record->Disabled();
        },
        60000, &r))
        << r.Texts();
  });
  ASSERT_FALSE(Failed());
  Step("recording", [&] {
    ASSERT_TRUE(Click("BtnRecord", kHeadsetTest)) << Query().Texts();
    // The recording page: its text asks the student to speak, and the level trace draws what the
    // microphone hears (the demo microphone plays a spoken reading) while it records.
    Report r;
    Desktop::Look look;
    ASSERT_TRUE(WaitFor(
        [&](const Report& rep) {
          const Control* wave = rep.Find("SoundWave2", kHeadsetTest);
          if (wave == nullptr || wave->Empty()) return false;
          look = desktop_->LookAt(wave->rc);
          // The trace on its grid: the strip's dark ground, its grid and centre lines, and the
          // levels' bars (more than the lines alone cover).
          return look.ink > 0.08;
        },
        10000, &r))
        << "the level trace shows nothing while the student speaks (ink " << look.ink << ", " << look.colours
        << " colours):\n" << r.Texts();
    EXPECT_TRUE(r.ShowsText("正在录音, 请对着麦克风朗读")) << r.Texts();
  });
  ASSERT_FALSE(Failed());
  Step("recorded", [&] {
    // The recording ends by itself and the test asks whether it is clear: the student was heard
    // (a spoken sentence, far above a quiet room's noise).
    Report r;
    ASSERT_TRUE(WaitFor([](const Report& rep) {
      const Control* clear = rep.Find("BtnClear", kHeadsetTest);
      return clear != nullptr && !clear->Empty();
    }, 40000, &r)) << "the recording does not end:\n" << r.Texts();
    EXPECT_GT(RecordingPeak(), 3000) << "the headset test recorded no voice";
  });
  ASSERT_FALSE(Failed());
  Step("mock-test", [&] {
    // The student in a hurry skips the rest of the test: the mock test opens.
    ASSERT_TRUE(Click("BtnClose", kHeadsetTest)) << Query().Texts();
    Report r;
    ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.Find("CloseBtn", kSim) != nullptr; }, 30000, &r))
        << "no mock test:\n" << r.Texts();
  });
  ASSERT_FALSE(Failed());
  Step("row-after-mock-test", [&] {
    // The student leaves the mock test (confirming when it asks) and comes back to the home
    // page: the paper's row still shows its title.
    Report r = Query();
    if (!r.Has("ConfirmFrame")) ASSERT_TRUE(Click("CloseBtn", kSim)) << r.Texts();
    const auto left = [](const Report& rep) { return !rep.Has(kSim) && rep.Has(kMain); };
    if (WaitFor([](const Report& rep) { return rep.Has("ConfirmFrame") || !rep.Has(kSim); }, 10000, &r) &&
        r.Has("ConfirmFrame")) {
      ASSERT_TRUE(ClickUntil("OKButton", "ConfirmFrame", left, 20000, &r)) << r.Texts();
    }
    ASSERT_TRUE(WaitFor(left, 20000, &r)) << r.Texts();
    if (r.Has(kExam)) {
      ASSERT_TRUE(Click("Common_CloseBtn", kExam)) << r.Texts();
      if (WaitFor([](const Report& rep) { return rep.Has("ConfirmFrame") || !rep.Has(kExam); }, 10000, &r) &&
          r.Has("ConfirmFrame")) {
        ASSERT_TRUE(Click("OKButton", "ConfirmFrame")) << r.Texts();
      }
    }
    ASSERT_TRUE(WaitFor(
        [](const Report& rep) {
          const Control* row = rep.Find("Examine_WorkItem_5001", kMain);
          return !rep.Has(kExam) && row != nullptr && !row->Empty();
        },
        20000, &r))
        << r.Texts();
    // The refresh of the row comes from a worker once the main window shows: it has had its time.
    Desktop::Pause(1500);
    r = Query();
    EXPECT_TRUE(r.ShowsText("朗读示范卷 Reading Aloud")) << "the paper's row lost its title:\n" << r.Texts();
  });
}

}  // namespace
}  // namespace journey
