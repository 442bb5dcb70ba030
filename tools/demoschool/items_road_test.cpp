// The simulated oral test's sentences read aloud, passage, answers and topic talk as the demo
// service scores them: each item's engine paper (as the school's packages hold it) and the demo
// microphone's right and wrong readings (the files of mic/demo.list and mic/demo-wrong.list)
// through the staged engine, in the item's category. A right reading scores well, and its
// misreading (every second word said as another) far below it: the totals follow the words the
// speech network heard (the passage's misreading scored 4.98 above the right reading's 4.69 before
// they did; 2.84 against 5.00 now). The passage's result scores each of its words (which the test
// window colours). The answers to the questions and the talk are scored as the school holds their
// papers (parsed by the engine when the school was written) on the free-answer chain: a right
// answer, or a talk about the topic, scores well; another answer altogether, or a talk about
// something else, is rejected or scores far below, and the result carries the total and what it
// is made of.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tools/demoschool/builder.h"
#include "tools/demoschool/school.h"
#include "tools/fakeservice/demo_engine.h"

namespace {

using demoschool::Item;

// What a free answer's result says was heard (its "one_best"), for the log; empty for other results.
std::string Heard(const std::string& xml) {
  const size_t at = xml.find("one_best=\"");
  if (at == std::string::npos) return "";
  const size_t begin = at + 10;
  return " [" + xml.substr(begin, xml.find('"', begin) - begin) + "]";
}

class DemoItemsRoad : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    engine_ = new fake::DemoEngine(std::string(VEK_STAGE_DIR) + "/engine/Pexa65_EN_Study_LMT");
  }
  static void TearDownTestSuite() {
    delete engine_;
    engine_ = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(engine_->WaitReady(180)) << engine_->Error(); }

  static fake::DemoEngine* engine_;
};
fake::DemoEngine* DemoItemsRoad::engine_ = nullptr;

TEST_F(DemoItemsRoad, RightReadingsScoreWellAndWrongAnswersFarBelow) {
  const demoschool::School school = demoschool::DemoSchool();
  int passages = 0, answers = 0, topics = 0, readings = 0;
  for (const demoschool::Paper& paper : school.catalogue) {
    for (size_t si = 0; si < paper.sections.size(); ++si) {
      for (size_t ii = 0; ii < paper.sections[si].items.size(); ++ii) {
        const Item& item = paper.sections[si].items[ii];
        // The sentences read aloud: the first of each section (five, a tenth of a minute each on two
        // cores; all eleven reached the same, below).
        const bool reading = (item.kind == Item::kRead || item.kind == Item::kRepeat) && ii == 0;
        if (item.kind != Item::kPassage && item.kind != Item::kAnswer && item.kind != Item::kTopic && !reading) continue;
        (reading ? readings : item.kind == Item::kPassage ? passages : item.kind == Item::kTopic ? topics : answers) += 1;
        std::string error, ppr;
        if (item.kind != Item::kPassage && !reading) {
          const std::string id = demoschool::ItemRealId(paper, static_cast<int>(si), static_cast<int>(ii));
          ASSERT_TRUE(demoschool::build::ReadFile(std::string(VEK_DEMO_DIR) + "/files/itemppr/" + id + ".ppr", &ppr))
              << id << " (target demo_school)";
        } else {
          ppr = demoschool::build::EnginePaper(item.text, VEK_DEMO_DICTIONARY, &error);
        }
        ASSERT_FALSE(ppr.empty()) << error;
        const std::string stem = demoschool::ReadingStem(paper, static_cast<int>(si), static_cast<int>(ii));
        std::string right, wrong;
        const std::string audio = std::string(VEK_DEMO_DIR) + "/audio/";
        ASSERT_TRUE(demoschool::build::ReadFile(audio + stem + ".wav", &right)) << stem << " (target demo_school)";
        ASSERT_TRUE(demoschool::build::ReadFile(audio + demoschool::MisreadingStem(stem) + ".wav", &wrong)) << stem;
        const char* category = demoschool::Category(item);
        const fake::EngineScore r = engine_->Score(category, "", ppr, right);
        const fake::EngineScore w = engine_->Score(category, "", ppr, wrong);
        std::printf("[demo item] %s %s: right %.2f (exception %d), wrong %.2f (exception %d)%s%s\n", stem.c_str(),
                    category, r.score, r.exception, w.score, w.exception, Heard(r.xml).c_str(), Heard(w.xml).c_str());
        SCOPED_TRACE(stem + " \"" + item.text + "\"");
        EXPECT_EQ(r.code, 0) << r.xml.substr(0, 2000);
        EXPECT_EQ(r.exception, 0);
        // (Pinned at the level reached: the passage 5.00, the talk 4.19; the answers to the
        // questions, each in other words than the paper's references and scored by the points
        // they cover, 4.75 to 4.93.)
        EXPECT_GE(r.score, item.kind == Item::kAnswer ? 4.0f : reading ? 3.7f : 3.4f) << r.xml.substr(0, 4000);
        if (reading) {
          // A sentence read with every second word said as another scores below its right reading
          // (reached on the first sentence of each section: right readings 4.40 to 5.00, their
          // misreadings 2.04 to 3.73, 1.03 to 2.41 below, with the models refitted on the
          // real-speech tables made again through the chains as they are, docs/models.md; 1.71 to
          // 3.49, 1.08 to 2.91 below before; "Good seven, everyone. yellow is garden sunny happy."
          // scored 3.82 while its "a", heard as "gotter", kept its own frame's fit). "I yellow
          // apples seven oranges." keeps three of its five words (4.40 against 3.37). The
          // daily-talk paper's sentences, each a section of its own, are each checked: "Thank
          // seven very window for happy help." scores 3.73 (75 %, against 5.00 for its right
          // reading; 3.67 before that refit), still below the 80 % a reading passes at.
          EXPECT_LE(w.score, r.score - 1.0f) << w.xml.substr(0, 4000);
          EXPECT_LE(w.score, 3.8f) << w.xml.substr(0, 4000);
        } else if (item.kind != Item::kPassage) {
          // The result carries the answer's total with what it is made of (the recognised paper's
          // root), which the client reads.
          EXPECT_NE(r.xml.find("total_score="), std::string::npos) << r.xml.substr(0, 4000);
          EXPECT_NE(r.xml.find("accuracy_score="), std::string::npos) << r.xml.substr(0, 4000);
          // A talk about something else, or another answer altogether, is refused as off-topic or
          // scores far below (reached with the speech network and the meaning model: three of
          // the other answers and the other talk refused, the fourth 2.16, 2.19 below: they mean
          // nothing the paper asks).
          EXPECT_TRUE(w.exception != 0 || w.score <= r.score - 1.5f) << w.xml.substr(0, 4000);
          if (item.kind == Item::kAnswer) {
            // The question read back is no answer: refused, or scored next to nothing; half an
            // answer (one of the two points asked for) scores clearly below the whole, and the
            // result says which points were covered.
            std::string question, half;
            ASSERT_TRUE(demoschool::build::ReadFile(audio + demoschool::QuestionStem(stem) + ".wav", &question)) << stem;
            const fake::EngineScore q = engine_->Score(category, "", ppr, question);
            std::printf("[demo item] %s question read back %.2f (exception %d)%s\n", stem.c_str(), q.score, q.exception,
                        Heard(q.xml).c_str());
            EXPECT_TRUE(q.exception != 0 || q.score <= 1.0f) << q.xml.substr(0, 4000);
            if (!item.half.empty()) {
              ASSERT_TRUE(demoschool::build::ReadFile(audio + demoschool::HalfStem(stem) + ".wav", &half)) << stem;
              const fake::EngineScore h = engine_->Score(category, "", ppr, half);
              std::printf("[demo item] %s half %.2f (exception %d)%s\n", stem.c_str(), h.score, h.exception,
                          Heard(h.xml).c_str());
              EXPECT_LE(h.score, r.score - 1.0f) << h.xml.substr(0, 4000);
              EXPECT_NE(r.xml.find("point_cover=\""), std::string::npos) << r.xml.substr(0, 4000);
            }
          }
        } else {
          EXPECT_LE(w.score, r.score - 1.5f) << w.xml.substr(0, 4000);  // reached 2.33 below
          // The passage's result scores each of its words: the test window colours them.
          size_t words = 0, spoken = 1;
          for (size_t at = r.xml.find("<word "); at != std::string::npos; at = r.xml.find("<word ", at + 1)) {
            words += r.xml.compare(r.xml.find("content=", at), 13, "content=\"sil\"") != 0 ? 1 : 0;
          }
          for (char c : item.text) spoken += c == ' ' ? 1 : 0;
          EXPECT_GE(words, spoken) << r.xml.substr(0, 4000);
        }
      }
    }
  }
  EXPECT_EQ(passages, 1);
  EXPECT_EQ(answers, 4);
  EXPECT_EQ(topics, 1);
  EXPECT_GT(readings, 0);
}

}  // namespace
