// The kit's test query: off without VEK_KIT_QUERY; on, the query message writes every visible
// frame of the thread with its visible controls, on the screen, and answers how many.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <vector>

#include "platform/dui/kit_query.h"
#include "tests/platform/dui/testutil/kit.h"

using namespace DuiLib;
using duitest::TestFrame;

namespace {

// Splits the report into lines and each line at its tabs. The piece after the last tab is pushed
// outside the inner loop, so an empty last field is kept and even an empty line gives one field;
// r[0] can therefore be read for any record.
std::vector<std::vector<std::string>> Records(const std::string& text) {
  std::vector<std::vector<std::string>> out;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t tab = line.find('\t'); tab != std::string::npos; tab = line.find('\t', start)) {
      fields.push_back(line.substr(start, tab - start));
      start = tab + 1;
    }
    fields.push_back(line.substr(start));
    out.push_back(fields);
  }
  return out;
}

// Frames stay in the vector until the fixture dies, so a TestFrame outlives its window: TearDown
// destroys the windows and pumps the resulting messages before the members are destructed.
struct KitQueryTest : ::testing::Test {
  CUiHarness ui;
  testutil::ScratchDir dir{"/tmp/kitqueryXXXXXX"};
  std::vector<std::unique_ptr<TestFrame>> frames;

  // The returned pointer belongs to frames and must not be deleted by the test. A failed Create is
  // reported but does not stop the test here.
  TestFrame* Open(const std::string& layout, int x, int y, bool visible = true) {
    auto* f = new TestFrame(layout);
    frames.emplace_back(f);
    EXPECT_NE(f->Create(nullptr, "", WS_POPUP | (visible ? WS_VISIBLE : 0), 0, x, y, 300, 200), nullptr);
    ui.PumpUntilIdle();
    return f;
  }
  void TearDown() override {
    for (auto& f : frames) {
      if (::IsWindow(f->GetHWND())) ::DestroyWindow(f->GetHWND());
    }
    ui.PumpUntilIdle();
  }
};

TEST_F(KitQueryTest, OffWithoutTheVariable) {
  ::unsetenv("VEK_KIT_QUERY");
  EXPECT_EQ(KitQueryMessage(), 0u);
  // Starts at 7, so a handler that declines the message but still writes an answer would be
  // noticed.
  LRESULT result = 7;
  EXPECT_FALSE(HandleKitQuery(::RegisterWindowMessage("VekKitQuery"), &result));
  EXPECT_EQ(result, 7);
}

TEST_F(KitQueryTest, WritesVisibleFramesAndControlsOnTheScreen) {
  const std::string file = dir / "controls.txt";
  testutil::ScopedEnv env("VEK_KIT_QUERY", file);
  TestFrame* shown = Open(R"(<VerticalLayout>
      <Button name="go" text="Go on" height="40" bkimage="Main5\Icon_Star_3.png"/>
      <Button name="off" text="no" height="30" enabled="false"/>
      <Option name="tab" text="two&#9;lines&#10;here" height="30" selected="true"/>
      <Button name="hidden" height="30" visible="false"/>
      <VerticalLayout name="box" height="30" visible="false"><Button name="inner"/></VerticalLayout>
    </VerticalLayout>)",
                          100, 50);
  // A second frame, created without WS_VISIBLE: neither it nor its button may appear, and the
  // answer below stays 1.
  Open(R"(<VerticalLayout><Button name="elsewhere"/></VerticalLayout>)", 0, 0, false);

  const UINT query = KitQueryMessage();
  ASSERT_NE(query, 0u);
  EXPECT_EQ(::SendMessage(shown->GetHWND(), query, 0, 0), 1) << "one visible frame";
  const auto records = Records(testutil::ReadText(file));
  ASSERT_GE(records.size(), 4u);
  // Handle in decimal, class, empty title, then screen edges rather than sizes: 100 + 300 = 400
  // and 50 + 200 = 250.
  const std::vector<std::string> frame = {"frame", std::to_string(reinterpret_cast<std::uintptr_t>(shown->GetHWND())),
                                          "DuiTestFrame", "", "100", "50", "400", "250"};
  EXPECT_EQ(records[0], frame);
  std::vector<std::string> names;
  for (const auto& r : records) {
    if (r[0] == "control") names.push_back(r[3]);
  }
  // The leading empty name is the unnamed root layout. The button "inner" is not hidden itself but
  // drops out with its parent.
  EXPECT_EQ(names, (std::vector<std::string>{"", "go", "off", "tab"})) << "hidden controls and their children left out";
  // Level 1 lies below the root, and the bottom edge is 50 + 40 = 90. "-" stands where no state
  // letter applies. The single backslash of the layout is doubled in the file.
  const std::vector<std::string> go = {"control", "1", "ButtonUI", "go", "100", "50", "400", "90", "-", "Go on",
                                       "Main5\\\\Icon_Star_3.png"};
  EXPECT_EQ(records[2], go) << "its background picture last";
  EXPECT_EQ(records[3][10], "") << "none";
  EXPECT_EQ(records[3][8], "d");
  EXPECT_EQ(records[4][8], "s");
  // Tab and line break arrive as two-character escapes; raw ones would split the record in
  // Records.
  EXPECT_EQ(records[4][9], "two\\tlines\\nhere");
  EXPECT_FALSE(std::filesystem::exists(file + ".part"));
}

TEST_F(KitQueryTest, AnUnwritableFileAnswersZero) {
  testutil::ScopedEnv env("VEK_KIT_QUERY", dir / "missing/controls.txt");
  TestFrame* shown = Open(R"(<Button name="go"/>)", 0, 0);
  // The message answers 0 on failure, while the direct call below returns -1.
  EXPECT_EQ(::SendMessage(shown->GetHWND(), KitQueryMessage(), 0, 0), 0);
  EXPECT_EQ(WriteKitReport(dir / "missing/controls.txt"), -1);
}

}  // namespace
