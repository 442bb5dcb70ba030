// The free-answer items' engine papers: the text the engine's paper parser is given (one point:
// the topic or the question with its key words, then its reference answers, a line each; an
// answer's question as the paper's question too), the parsed paper enciphered as the client's ppr
// files hold it, and the errors that leave an item without a paper; the category each kind of
// item is scored in, and that every paper of the catalogue has a section the student can replay.
#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "tools/demoschool/builder.h"
#include "tools/demoschool/school.h"

namespace {

using demoschool::Item;
using demoschool::build::EngineTopicPaper;
using demoschool::build::PaperParser;

TEST(DemoTopicPaper, TheParserGetsThePointAndItsAnswersAndThePaperIsEnciphered) {
  std::string category, text;
  const PaperParser parse = [&](const std::string& c, const std::string& t, std::string* binary) {
    category = c;
    text = t;
    *binary = std::string("parsed paper\0bytes", 18);
    return 0;
  };
  std::string error;
  const std::string ppr =
      EngineTopicPaper("My Weekend", "weekend|river", {"I went to the river.", "We had a picnic."}, parse, &error);
  EXPECT_EQ(category, "topic");
  EXPECT_EQ(text, "[topic]1. My Weekend||weekend|river\n1.1. I went to the river.\n1.2. We had a picnic.\n");
  ASSERT_FALSE(ppr.empty()) << error;
  EXPECT_EQ(ppr.find("parsed paper"), std::string::npos) << "the paper is enciphered";
}

TEST(DemoTopicPaper, AnAnswerToAQuestionHasTheQuestionAsItsPointAndItsQuestion) {
  std::string category, text;
  const PaperParser parse = [&](const std::string& c, const std::string& t, std::string* binary) {
    category = c;
    text = t;
    *binary = "parsed";
    return 0;
  };
  Item answer{Item::kAnswer, "I go by bike.", "How do you go to school?"};
  answer.keywords = "bike";
  answer.references = {"I go by bike.", "I ride my bike."};
  std::string error;
  EXPECT_FALSE(demoschool::ItemEnginePaper(answer, "", parse, &error).empty()) << error;
  EXPECT_EQ(category, "topic");
  EXPECT_EQ(text,
            "[topic]1. How do you go to school?||bike\n1.1. I go by bike.\n1.2. I ride my bike.\n"
            "[question]How do you go to school?\n");
  // Every item of the mock paper's question sections carries its question, reference answers
  // and key words, and the right answer the demo microphone gives is in other words than its references.
  int answers = 0;
  for (const demoschool::Paper& paper : demoschool::DemoSchool().catalogue) {
    for (const demoschool::Section& section : paper.sections) {
      for (const Item& item : section.items) {
        if (item.kind != Item::kAnswer) continue;
        ++answers;
        SCOPED_TRACE(item.question);
        EXPECT_FALSE(item.question.empty());
        EXPECT_FALSE(item.keywords.empty());
        EXPECT_GE(item.references.size(), 2u);
        // In the student's own words: not one of the references the engine's paper holds.
        EXPECT_EQ(std::find(item.references.begin(), item.references.end(), item.text), item.references.end());
        EXPECT_FALSE(item.wrong.empty());
      }
    }
  }
  EXPECT_EQ(answers, 4);
}

TEST(DemoTopicPaper, AnItemWithoutAParseablePaperGetsNone) {
  const PaperParser parsed = [](const std::string&, const std::string&, std::string* binary) {
    *binary = "paper";
    return 0;
  };
  const struct {
    const char* what;
    std::string topic;
    std::vector<std::string> references;
    PaperParser parse;
    std::string question;
  } cases[] = {
      {"no reference answer", "My Weekend", {}, parsed},
      {"a line break in the topic", "My Weekend\n[topic]2. Other", {"I went out."}, parsed},
      {"a line break in an answer", "My Weekend", {"I went out.\n1.3. More"}, parsed},
      {"a line break in the question", "My Weekend", {"I went out."}, parsed, "Where?\n[topic]2. Other"},
      {"the engine refuses the paper", "My Weekend", {"I went out."},
       [](const std::string&, const std::string&, std::string*) { return 28705; }},
      {"the engine parses nothing", "My Weekend", {"I went out."},
       [](const std::string&, const std::string&, std::string*) { return 0; }},
      {"no engine to parse it", "My Weekend", {"I went out."}, nullptr},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_TRUE(EngineTopicPaper(c.topic, "weekend", c.references, c.parse, &error, c.question).empty()) << c.what;
    EXPECT_NE(error.find("My Weekend"), std::string::npos) << c.what << ": " << error;
  }
}

TEST(DemoTopicPaper, EachKindOfItemHasItsCategory) {
  const struct {
    Item::Kind kind;
    const char* category;
  } cases[] = {{Item::kRead, "read_sentence"}, {Item::kRepeat, "read_sentence"}, {Item::kAnswer, "topic"},
               {Item::kPassage, "read_chapter"}, {Item::kTopic, "topic"}};
  for (const auto& c : cases) {
    Item item;
    item.kind = c.kind;
    EXPECT_STREQ(demoschool::Category(item), c.category) << c.kind;
  }
  // A topic talk's wrong answer is a talk about something else, not a misreading of the talk.
  Item talk{Item::kTopic, "I went to the river."};
  talk.wrong = "My favourite subject is maths.";
  EXPECT_EQ(demoschool::WrongReading(talk), talk.wrong);
  // So is an answer's: another answer altogether.
  Item answer{Item::kAnswer, "I go by bike.", "How do you go to school?"};
  answer.wrong = "My favourite colour is blue.";
  EXPECT_EQ(demoschool::WrongReading(answer), answer.wrong);
}

// The exam window offers 回放 (the student's own recording) on a section's result only when the
// section is one scored item of a category it replays ("read_chapter", "topic", "read_word",
// "read_sentence"): each paper the exam window plays has such a section (the daily-talk paper's
// three sentences stood in one section, and nothing of it could be heard again).
TEST(DemoTopicPaper, EveryPaperOfTheExamWindowHasASectionItReplays) {
  const std::vector<std::string> replayed = {"read_chapter", "topic", "read_word", "read_sentence"};
  for (const demoschool::Paper& paper : demoschool::DemoSchool().catalogue) {
    if (paper.type != "1") continue;  // the listening and special-training windows: windows of their own
    int replays = 0;
    for (const demoschool::Section& section : paper.sections) {
      if (section.items.size() != 1) continue;
      const std::string category = demoschool::Category(section.items.front());
      replays += std::find(replayed.begin(), replayed.end(), category) != replayed.end();
    }
    EXPECT_GT(replays, 0) << paper.id << " " << paper.name;
  }
}

}  // namespace
