// The wrongbook and skill-advance journey through the staged program against the demo school, by
// real X input (client/journey/testutil/journey.h): the title bar's wrongbook tab lists the
// student's two listening mistakes with their count, and the skill-advance tab shows its page.
#include <gtest/gtest.h>

#include "client/journey/testutil/student_journey.h"

namespace journey {
namespace {

class WrongbookJourney : public StudentJourney {
 protected:
  WrongbookJourney() { name_ = "wrongbook"; }
};

TEST_F(WrongbookJourney, TheWrongbookTabListsTheMistakesAndTheSkillAdvanceTabOpens) {
  SignInToTheCatalogue("13800000001", "demo1234");
  ASSERT_FALSE(Failed());
  Step("wrongbook-tab", [&] {
    ASSERT_TRUE(Click("Wrongbook", kMain)) << Query().Texts();
    Report r;
    ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.ShowsText("听后选择") && rep.ShowsText("情景问答"); }, 30000,
                        &r))
        << "the wrongbook tab lists no mistake:\n" << r.Texts();
    EXPECT_TRUE(r.ShowsText("2026-12-16")) << r.Texts();
    EXPECT_TRUE(r.ShowsText("听力/听说 (2)")) << r.Texts();
    EXPECT_TRUE(r.ShowsText("订正听力/听说错题")) << r.Texts();
  });
  ASSERT_FALSE(Failed());
  Step("skill-advance-tab", [&] {
    ASSERT_TRUE(Click("OpSkillAdvance", kMain)) << Query().Texts();
    Report r;
    // The symbol mission counts the demo school's one symbol paper, none passed yet.
    ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.ShowsText("学习资讯") && rep.ShowsText("关卡: 0/1"); }, 30000,
                        &r))
        << "no skill-advance page:\n" << r.Texts();
  });
}

}  // namespace
}  // namespace journey
