// The topic talk's engine paper: the text the engine's paper parser is given (one point: the
// topic with its key words, then its reference answers, a line each), the parsed paper enciphered
// as the client's ppr files hold it, and the errors that leave an item without a paper; the
// category each kind of item is scored in.
#include <gtest/gtest.h>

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
  } cases[] = {
      {"no reference answer", "My Weekend", {}, parsed},
      {"a line break in the topic", "My Weekend\n[topic]2. Other", {"I went out."}, parsed},
      {"a line break in an answer", "My Weekend", {"I went out.\n1.3. More"}, parsed},
      {"the engine refuses the paper", "My Weekend", {"I went out."},
       [](const std::string&, const std::string&, std::string*) { return 28705; }},
      {"the engine parses nothing", "My Weekend", {"I went out."},
       [](const std::string&, const std::string&, std::string*) { return 0; }},
      {"no engine to parse it", "My Weekend", {"I went out."}, nullptr},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_TRUE(EngineTopicPaper(c.topic, "weekend", c.references, c.parse, &error).empty()) << c.what;
    EXPECT_NE(error.find("My Weekend"), std::string::npos) << c.what << ": " << error;
  }
}

TEST(DemoTopicPaper, EachKindOfItemHasItsCategory) {
  const struct {
    Item::Kind kind;
    const char* category;
  } cases[] = {{Item::kRead, "read_sentence"}, {Item::kRepeat, "read_sentence"}, {Item::kAnswer, "read_sentence"},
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
}

}  // namespace
