// The teacher site's item page the wrongbook shows beside each mistake: it knows the wrongbook
// paper's items and those of the other papers whose answers add mistakes, each under its
// section's task (a mistake the daily-talk paper added showed "题目已下线" under the listening
// paper's task); an item it does not know is said to be offline.
#include <gtest/gtest.h>

#include <cjson/cJSON.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tools/demoschool/main_modules.h"
#include "tools/demoschool/school.h"

namespace {

using demoschool::Item;
using demoschool::Paper;

TEST(DemoWrongbookPage, TheItemPageKnowsTheItemsOfEveryPaperUnderTheirTasks) {
  Paper listen;
  listen.id = "5201";
  listen.sections = {{"句子朗读", "请朗读屏幕上的句子。", {{Item::kRead, "I like apples."}}}};
  Paper talk;
  talk.id = "5003";
  talk.sections = {{"交际用语: 初次见面", "请朗读这句交际用语。", {{Item::kRead, "Nice to meet you."}}},
                   {"交际用语: 问路", "请朗读这句交际用语。", {{Item::kRead, "Where is the bus stop?"}}}};
  Paper mock;
  mock.id = "5002";
  Item question{Item::kAnswer, "I walk.", "How do you go to school?"};
  mock.sections = {{"情景问答", "根据情景, 用英语回答。", {question}}};
  // The listening paper's set row: its package's one content.
  std::unique_ptr<cJSON, decltype(&cJSON_Delete)> row(
      cJSON_Parse(R"({"structs":[{"template":{},"contents":[{"real_id":"5201101"}]}]})"), &cJSON_Delete);
  std::unique_ptr<cJSON, decltype(&cJSON_Delete)> school(cJSON_CreateObject(), &cJSON_Delete);
  std::map<std::string, std::string> files;
  std::string error;
  ASSERT_TRUE(demoschool::AddWrongbook(listen, row.get(), school.get(), demoschool::build::Output{&files, nullptr},
                                       &error, {listen, talk, mock}))
      << error;
  ASSERT_EQ(files.count("/dist/pc-entity.html"), 1u);
  const std::string& page = files.at("/dist/pc-entity.html");
  const struct {
    const char* id;
    const char* task;
    const char* text;
  } items[] = {{"5201101", "请朗读屏幕上的句子。", "I like apples."},
               {"5003101", "请朗读这句交际用语。", "Nice to meet you."},
               {"5003201", "请朗读这句交际用语。", "Where is the bus stop?"},
               {"5002101", "根据情景, 用英语回答。", "How do you go to school?"}};
  for (const auto& i : items) {
    const std::string entry = std::string("\"") + i.id + "\":[\"" + i.task + "\",\"" + i.text + "\"]";
    EXPECT_NE(page.find(entry), std::string::npos) << i.id << " is not " << entry << " in:\n" << page;
  }
  EXPECT_NE(page.find("题目已下线"), std::string::npos) << "an unknown item";
  EXPECT_EQ(page.find("I walk."), std::string::npos) << "the page shows the question, not the answer";
}

}  // namespace
