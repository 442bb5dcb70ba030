// The read-write page data from an in-memory tree: navigation marks, scores and answered flags,
// the unanswered count (compositions by their draft), and the page's JSON with sub-questions
// under their parents.
#include <cjson/cJSON.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "client/practice/Write/write_page_data.h"
#include "client/practice/Write/write_util.h"

namespace {

using HomeworkStruct::Combination;
using HomeworkStruct::Info;
using HomeworkStruct::Question;

// Builds one item in memory. A preOrder of -1 puts it at the top level; another value is the Order
// of its parent, and hasNext 1 marks such a parent. An empty input means the student never touched
// the item.
std::shared_ptr<Info> Item(int order, int preOrder, double point, const char* answer, const char* input,
                           int hasNext = 0) {
  auto i = std::make_shared<Info>();
  i->Order = order;
  i->PreOrder = preOrder;
  i->Point = point;
  i->Answer = answer;
  i->Input = input;
  i->HasNext = hasNext;
  i->Type = 1;
  return i;
}

// One combination "c1" of one question of type 3: a plain item (right), a parent with two
// sub-questions (half right; untouched), and a touched but empty item; the sub-question of order
// 2 comes before its parent.
RwCombList Tree() {
  auto q = std::make_shared<Question>();
  q->ID = "q1";
  q->Type = 3;
  q->Name = "完形";
  q->ModuleName = "阅读";
  // Order 1 appears at the top level and again under parent 5, so an item is identified by
  // PreOrder and Order together. The checks rely on this list order, in which the parent stands
  // between its two sub-questions.
  q->Infos = {Item(1, -1, 2, "went", R"([{"value":"went"}])"),
              Item(2, 5, 1, "x", ""),
              Item(5, -1, 0, "", "", 1),
              Item(1, 5, 3, "go to;school", R"([{"value":"go to"},{"value":"home"}])"),
              Item(6, -1, 4, "a", R"([{"value":""}])")};
  q->Infos[2]->Analysis = "the parent";
  q->Infos[0]->Choose = R"(["A","B"])";
  q->Infos[0]->Tag = "not json";
  auto c = std::make_shared<Combination>();
  c->ID = "c1";
  c->Name = "阅读理解";
  c->ModuleName = "Reading";
  c->Content = "passage";
  c->Point = 10;
  c->Questions = {q};
  return {c};
}

TEST(WritePageData, NavigationMarksScoresAndAnsweredFlags) {
  std::vector<WriteNaviEntry> entries;
  WriteUtil::BuildNaviEntries(Tree(), entries);
  ASSERT_EQ(entries.size(), 1u);
  const WriteCombSummary& s = entries[0].summary;
  EXPECT_FALSE(entries[0].isComposition);
  EXPECT_EQ(s.id, "c1");
  EXPECT_EQ(s.name, "阅读理解");
  EXPECT_EQ(s.itemCount, 4) << "the parent of sub-questions is no mark";
  // Touched means a stored input, even one whose value is empty: item 1, sub-question 1 of parent
  // 5 and item 6 count, while sub-question 2 with its empty string does not.
  EXPECT_EQ(s.touchedCount, 3);
  EXPECT_DOUBLE_EQ(s.totalPoint, 2 + 1 + 3 + 4);
  // The answer "go to;school" has two parts and the input matches the first, so that item earns 3
  // * 1/2 = 1.5.
  EXPECT_DOUBLE_EQ(s.score, 2 + 1.5) << "right 2, half right of 3";
  ASSERT_EQ(s.questions.size(), 1u);
  const std::vector<WriteItemMark>& marks = s.questions[0].items;
  ASSERT_EQ(marks.size(), 4u);
  EXPECT_EQ(marks[1].preOrder, 5);
  EXPECT_EQ(marks[1].order, 2);
  // Marks keep the list order with the parent taken out, so index 2 is sub-question 1 of parent 5,
  // and index 3 is item 6, touched yet unanswered because its value is empty.
  const bool answered[] = {true, false, true, false};
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(marks[i].answered, answered[i]) << i;
  EXPECT_DOUBLE_EQ(marks[2].score, 1.5);
  EXPECT_DOUBLE_EQ(s.questions[0].score, 3.5);
  EXPECT_DOUBLE_EQ(s.questions[0].totalPoint, 10);
}

TEST(WritePageData, UnansweredCountsCompositionsWithoutADraft) {
  std::vector<WriteNaviEntry> entries;
  const struct {
    const char* kind;  // "hw", "write" or "" (no row)
    const char* draft;
  } essays[] = {{"write", ""}, {"", ""}, {"hw", "my draft"}, {"hw", ""}};
  for (const auto& e : essays) {
    EssayRow essay;
    if (std::string(e.kind) == "hw") essay.exRow = std::make_shared<EssayHwRow>();
    if (std::string(e.kind) == "write") essay.exRow = std::make_shared<EssayWriteRow>();
    if (essay.exRow) essay.exRow->Draft = e.draft;
    WriteUtil::AddEssayEntry(essay, entries);
  }
  EXPECT_TRUE(entries[0].isComposition);
  // Three of the four compositions hold no draft text, yet the count is 2, so a missing draft
  // alone does not make a composition count as unanswered.
  EXPECT_EQ(WriteUtil::CountUnanswered(entries), 2);
  // The tree's entry goes behind the four compositions, which stay in the list: their 2 plus the
  // tree's 2 unanswered marks make 4.
  WriteUtil::BuildNaviEntries(Tree(), entries);
  EXPECT_EQ(WriteUtil::CountUnanswered(entries), 2 + 2);
}

TEST(WritePageData, PageJsonPutsSubQuestionsUnderTheirParentInOrder) {
  EXPECT_EQ(WriteUtil::BuildCombinationJson(Tree(), "nope", true), "{}");
  const CString text = WriteUtil::BuildCombinationJson(Tree(), "c1", true);
  // The smart pointer frees the parsed tree even when an ASSERT returns early; the pointers taken
  // from it below are borrowed and must not be deleted.
  std::unique_ptr<cJSON, decltype(&cJSON_Delete)> root(cJSON_Parse(text.GetString()), &cJSON_Delete);
  ASSERT_TRUE(root) << text.GetString();
  EXPECT_STREQ(cJSON_GetObjectItem(root.get(), "name")->valuestring, "阅读理解");
  EXPECT_DOUBLE_EQ(cJSON_GetObjectItem(root.get(), "point")->valuedouble, 10);
  const cJSON* question = cJSON_GetArrayItem(cJSON_GetObjectItem(root.get(), "question"), 0);
  ASSERT_NE(question, nullptr);
  EXPECT_STREQ(cJSON_GetObjectItem(question, "module_name")->valuestring, "阅读");
  EXPECT_EQ(cJSON_GetObjectItem(question, "type")->valueint, 3);
  const cJSON* info = cJSON_GetObjectItem(question, "info");
  ASSERT_EQ(cJSON_GetArraySize(info), 3) << "items 1, 5 (made at its first sub-question) and 6";
  const cJSON* first = cJSON_GetArrayItem(info, 0);
  EXPECT_EQ(cJSON_GetObjectItem(first, "order")->valueint, 1);
  EXPECT_TRUE(cJSON_IsArray(cJSON_GetObjectItem(first, "choose")));
  EXPECT_EQ(cJSON_GetObjectItem(first, "tag"), nullptr) << "a text that is not JSON is left out";
  EXPECT_TRUE(cJSON_IsArray(cJSON_GetObjectItem(first, "user_answer")));
  // 2 stands for a fully right item; the half right sub-question below gets 1.
  EXPECT_EQ(cJSON_GetObjectItem(first, "user_right")->valueint, 2);
  const cJSON* parent = cJSON_GetArrayItem(info, 1);
  EXPECT_STREQ(cJSON_GetObjectItem(parent, "analysis")->valuestring, "the parent");
  const cJSON* subs = cJSON_GetObjectItem(parent, "sub_question_info");
  ASSERT_EQ(cJSON_GetArraySize(subs), 2);
  // Sub-question 2 came first in the tree but follows sub-question 1 here, because the builder
  // sorts them by order.
  EXPECT_EQ(cJSON_GetObjectItem(cJSON_GetArrayItem(subs, 0), "order")->valueint, 1);
  EXPECT_EQ(cJSON_GetObjectItem(cJSON_GetArrayItem(subs, 0), "user_right")->valueint, 1);
  EXPECT_EQ(cJSON_GetObjectItem(cJSON_GetArrayItem(subs, 1), "order")->valueint, 2);
  EXPECT_EQ(cJSON_GetObjectItem(cJSON_GetArrayItem(subs, 1), "user_answer"), nullptr) << "an empty answer is no JSON";
  EXPECT_EQ(cJSON_GetObjectItem(cJSON_GetArrayItem(info, 2), "order")->valueint, 6);

  // Without the student's answers.
  const CString plain = WriteUtil::BuildCombinationJson(Tree(), "c1", false);
  EXPECT_EQ(plain.Find("user_answer"), -1);
  EXPECT_EQ(plain.Find("user_right"), -1);
}

TEST(WritePageData, BuilderWithoutTargetFreesWhatItMade) {
  const RwCombList tree = Tree();
  const auto& items = tree[0]->Questions[0]->Infos;
  // The builder is used as Init, then AddItem for each item, then Finish, which hands the objects
  // to the target array.
  ItemJsonBuilder builder;
  builder.Init(nullptr, true, 3);
  for (const auto& item : items) builder.AddItem(*item);
  builder.Finish();  // no target: the objects are freed (the sanitizer's leak check)
  builder.Init(nullptr, false, 3);
  // This is a sub-question whose parent is not added in this round, so the builder still holds
  // unfinished objects when Init runs again.
  builder.AddItem(*items[1]);  // made, then dropped by the next Init
  cJSON* target = cJSON_CreateArray();
  builder.Init(target, false, 3);
  builder.AddItem(*items[0]);
  builder.AddItem(*items[0]);  // filled twice: one of each member
  builder.Finish();
  ASSERT_EQ(cJSON_GetArraySize(target), 1);
  // analysis, choose, content, translate, order, answer, keyword and type; no tag (not JSON).
  EXPECT_EQ(cJSON_GetArraySize(cJSON_GetArrayItem(target, 0)), 8);
  // Finish put the object into the array, so deleting the array frees it as well.
  cJSON_Delete(target);
}

}  // namespace
