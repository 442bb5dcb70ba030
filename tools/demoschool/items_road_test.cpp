// The demo school's passage and free-answer items as the demo service scores them: each item's
// engine paper (as the school's packages hold it) and the demo microphone's right and wrong
// readings (the files of mic/demo.list and mic/demo-wrong.list) through the staged engine, in the
// item's category. A right reading scores well; a misread passage and a wrong answer score well
// below it.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "tools/demoschool/builder.h"
#include "tools/demoschool/school.h"
#include "tools/fakeservice/demo_engine.h"

namespace {

using demoschool::Item;

class DemoItemsRoad : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The builder's paper home: the staged engine home with the paper compiler's dictionaries.
    engine_ = new fake::DemoEngine(std::string(VEK_DEMO_DIR) + "/paperhome");
  }
  static void TearDownTestSuite() {
    delete engine_;
    engine_ = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(engine_->WaitReady(180)) << engine_->Error(); }

  static fake::DemoEngine* engine_;
};
fake::DemoEngine* DemoItemsRoad::engine_ = nullptr;

TEST_F(DemoItemsRoad, RightReadingsScoreWellAndWrongOnesFarBelow) {
  const demoschool::School school = demoschool::DemoSchool();
  int passages = 0, answers = 0;
  for (const demoschool::Paper& paper : school.catalogue) {
    for (size_t si = 0; si < paper.sections.size(); ++si) {
      for (size_t ii = 0; ii < paper.sections[si].items.size(); ++ii) {
        const Item& item = paper.sections[si].items[ii];
        if (item.kind != Item::kPassage && item.kind != Item::kAnswer) continue;
        (item.kind == Item::kPassage ? passages : answers) += 1;
        std::string error;
        const std::string ppr = demoschool::ItemEnginePaper(
            item, VEK_DEMO_DICTIONARY,
            [](const std::string& c, const std::string& text, std::string* binary) {
              return engine_->ParsePaper(c, text, binary);
            },
            &error);
        ASSERT_FALSE(ppr.empty()) << error;
        const std::string stem = demoschool::ReadingStem(paper, static_cast<int>(si), static_cast<int>(ii));
        std::string right, wrong;
        const std::string audio = std::string(VEK_DEMO_DIR) + "/audio/";
        ASSERT_TRUE(demoschool::build::ReadFile(audio + stem + ".wav", &right)) << stem << " (target demo_school)";
        ASSERT_TRUE(demoschool::build::ReadFile(audio + demoschool::MisreadingStem(stem) + ".wav", &wrong)) << stem;
        const char* category = demoschool::Category(item);
        const fake::EngineScore r = engine_->Score(category, "", ppr, right);
        const fake::EngineScore w = engine_->Score(category, "", ppr, wrong);
        std::printf("[demo item] %s %s: right %.2f (exception %d), wrong %.2f (exception %d)\n", stem.c_str(), category,
                    r.score, r.exception, w.score, w.exception);
        SCOPED_TRACE(stem + " \"" + item.text + "\"");
        EXPECT_EQ(r.code, 0) << r.xml.substr(0, 2000);
        EXPECT_EQ(r.exception, 0);
        EXPECT_GE(r.score, 3.0f) << r.xml.substr(0, 4000);
        EXPECT_EQ(w.code, 0);
        EXPECT_LE(w.score, r.score - 1.0f) << w.xml.substr(0, 4000);
        if (item.kind == Item::kPassage) {
          // The passage's result has a score for each of its words: the item window colours them.
          size_t words = 0;
          for (size_t at = r.xml.find("<word "); at != std::string::npos; at = r.xml.find("<word ", at + 1)) ++words;
          size_t spoken = 1;
          for (char c : item.text) spoken += c == ' ' ? 1 : 0;
          EXPECT_GE(words, spoken) << r.xml.substr(0, 4000);
        }
      }
    }
  }
  EXPECT_EQ(passages, 1);
  EXPECT_EQ(answers, 4);
}

}  // namespace
