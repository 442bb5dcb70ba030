// The word records and stores: id lists, the homework structure reader with its runs, the
// question-type counts, the two score passes and which one a result shows, the word list's
// index and grasp, and the stores under two threads.
#include "client/practice/Word/word_data.h"

#include <gtest/gtest.h>

#include <thread>

#include "tests/client/core/testutil/jobs.h"
#include "client/core/word_homework_progress.h"
#include "tests/client/practice/Word/testutil/word_session.h"

namespace {

// The test framework builds a new fixture for each test, so no store content passes from one test
// to the next.
class WordDataTest : public ::testing::Test {
 protected:
  WordStores stores_;
};

TEST_F(WordDataTest, JoinIdsKeepsOrderWithoutBlanks) {
  const struct {
    std::vector<int> ids;
    // The ids keep the order given, here 3, 1, 2 unsorted, and an empty list still gives a pair of
    // brackets instead of an empty text.
    const char* text;
  } cases[] = {{{}, "[]"}, {{7}, "[7]"}, {{3, 1, 2}, "[3,1,2]"}, {{-4, 0}, "[-4,0]"}};
  for (const auto& c : cases) EXPECT_EQ(WordUtil::JoinIds(c.ids), c.text);
}

// Both kinds of refusal return -1 and differ only in the log line: an empty text or empty array
// counts as an empty response, while a wrong type, a missing key or cut-off JSON counts as missing
// parts.
TEST_F(WordDataTest, ParseWordStructRefusesWhatIsNotAStructure) {
  const struct {
    const char* text;
    const char* logLine;
  } cases[] = {
      {"", "word struct response is empty"},
      {"[]", "word struct response is empty"},
      {R"({"word":{"id":1},"word_question":[]})", "cannot find word or word_question"},
      {R"({"word":[]})", "cannot find word or word_question"},
      {R"({"word":[], "word_question":)", "cannot find word or word_question"},
      {"[1,2]", "cannot find word or word_question"},
  };
  for (const auto& c : cases) {
    // A new capture for each case, so the count of exactly one belongs to this text alone.
    jobs_test::LogCapture log;
    std::vector<WordExData> words;
    std::vector<WordQuestion> questions;
    EXPECT_EQ(WordUtil::ParseWordStruct(c.text, words, questions), -1) << c.text;
    EXPECT_EQ(log.Count(c.logLine), 1u) << c.text;
    EXPECT_TRUE(words.empty());
  }
  // Two empty arrays are a valid structure with nothing in it and return 0, unlike the bare empty
  // array above.
  std::vector<WordExData> words;
  std::vector<WordQuestion> questions;
  EXPECT_EQ(WordUtil::ParseWordStruct(R"({"word":[],"word_question":[]})", words, questions), 0);
  EXPECT_TRUE(words.empty());
  EXPECT_TRUE(questions.empty());
}

TEST_F(WordDataTest, ParseWordStructReadsWordsAndNumbersRuns) {
  std::vector<WordExData> words(1);  // appended to, not replaced
  std::vector<WordQuestion> questions;
  const CString text = R"({"word":[{"id":"31","content":"apple","audio_size":9,"image_url":"x","material_id":77,
      "phonics":"ˈæpl","eg":"[\"an apple\"]"}],
    "word_question":[
      {"id":1,"question_type":6,"type_name":"听音","word_id":31,"content":"apple","option":"[\"a\",\"b\"]"},
      {"id":2,"question_type":6},{"id":3,"question_type":17},{"id":4,"question_type":6},{"id":5,"question_type":"6"}]})";
  ASSERT_EQ(WordUtil::ParseWordStruct(text, words, questions), 0);
  // The blank element put in beforehand stays at 0, so the parsed word is at 1.
  ASSERT_EQ(words.size(), 2u);
  const WordExData& w = words[1];
  // The id arrives as the text "31" and is read as a number; the last question's type "6" is
  // accepted the same way.
  EXPECT_EQ(w.id, 31);
  EXPECT_EQ(w.content, "apple");
  EXPECT_EQ(w.material_id, 77);
  EXPECT_EQ(w.phonics, "ˈæpl");
  EXPECT_EQ(w.audio_size, 0);  // not read from a homework word
  EXPECT_EQ(w.image_url, "");
  ASSERT_EQ(questions.size(), 5u);
  // A run counts up while the type equals the one just before it and starts again at 0 on a
  // change. Types 6, 6, 17, 6, 6 give 0, 1, 0, 0, 1: the return to 6 does not continue the first
  // run.
  const int runs[] = {0, 1, 0, 0, 1};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(questions[i].run, runs[i]) << i;
    // The index is the position in the array from 0, not the question's id, which starts at 1
    // here.
    EXPECT_EQ(questions[i].index, i);
  }
  EXPECT_EQ(questions[0].word, "apple");
  EXPECT_EQ(questions[0].type_name, "听音");
  // The option stays a text holding JSON; only the outer escaping is removed.
  EXPECT_EQ(questions[0].option, R"(["a","b"])");
  EXPECT_EQ(questions[0].finish, 0);

  // The previous type starts at 0, so a first question of type 0 continues that run.
  questions.clear();
  ASSERT_EQ(WordUtil::ParseWordStruct(R"({"word":[],"word_question":[{"id":1,"question_type":0}]})", words,
                                      questions),
            0);
  EXPECT_EQ(questions[0].run, 1);
}

TEST_F(WordDataTest, ParseWordStructStopsAtAZeroWordKeepingWhatCameBefore) {
  std::vector<WordExData> words;
  std::vector<WordQuestion> questions;
  EXPECT_EQ(WordUtil::ParseWordStruct(R"({"word":[{"id":1},0,{"id":3}],"word_question":[{"id":9}]})", words,
                                      questions),
            -1);
  // After this failure the output is partly filled: word 1 was already appended, word 3 is never
  // reached and the questions are not read. A caller cannot take -1 to mean that words is
  // unchanged.
  ASSERT_EQ(words.size(), 1u);
  EXPECT_EQ(words[0].id, 1);
  EXPECT_TRUE(questions.empty());
}

TEST_F(WordDataTest, CountQuestionTypesInOrderOfFirstAppearance) {
  WordQuestion a, b;
  a.question_type = 6;
  a.type_name = "A";
  b.question_type = 17;
  b.type_name = "B";
  WordStructStore& store = stores_.structure;
  // The types 6, 17, 6 give two entries, A with 2 and B with 1, although the two A questions are
  // not next to each other.
  store.SetQuestions({a, b, a});
  store.CountQuestionTypes();
  store.CountQuestionTypes();  // rebuilt, not added to
  const auto types = store.CopyQuestionTypes();
  ASSERT_EQ(types.size(), 2u);
  EXPECT_EQ(types[0].type_name, "A");
  EXPECT_EQ(types[0].count, 2);
  EXPECT_EQ(types[0].question_type, 6);
  EXPECT_EQ(types[1].type_name, "B");
  EXPECT_EQ(types[1].count, 1);
}

TEST_F(WordDataTest, MaterialRowsAreAppendedPerWord) {
  WordExData w1, w2;
  w1.material_id = 5;
  w2.material_id = 0;
  WordStructStore& store = stores_.structure;
  store.SetWords({w1, w2});
  store.CollectMaterialIds();
  // Unlike the type counts, these rows add up: two words collected twice give four rows. A
  // material id of 0 gets a row as well.
  store.CollectMaterialIds();
  const auto rows = store.CopyMaterialRows();
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].Text1, "5");
  EXPECT_EQ(rows[1].Text1, "0");
}

// A pass with only its completion rate set. It has no answers, so merging it serves to change the
// rate that the selection looks at.
std::shared_ptr<QuesScoreList> Pass(double completeRate) {
  auto list = std::make_shared<QuesScoreList>();
  list->complete_rate = completeRate;
  return list;
}

TEST_F(WordDataTest, ScoreListsInitMergeAndSelect) {
  WordStructStore& store = stores_.structure;
  WordQuestion q1, q2;
  q1.id = 11;
  q1.word_id = 1;
  q2.id = 12;
  q2.word_id = 2;
  store.SetQuestions({q1, q2});
  // The blank answers are made from the questions, so these must be set first. Both passes get one
  // unanswered entry per question, keyed by question id and carrying its word id.
  store.InitScoreLists();
  // The copy holds shared pointers to the store's own passes, which is why the merge below shows
  // up in lists without copying again.
  auto lists = store.CopyScoreLists();
  ASSERT_EQ(lists.size(), 2u);
  ASSERT_EQ(lists[1]->answers.size(), 2u);
  EXPECT_EQ(lists[1]->answers[12]->word_id, 2);
  EXPECT_FALSE(lists[1]->answers[12]->answered);

  auto from = Pass(0.5);
  from->seq_id = "s1";
  from->use_time = 40;
  auto answer = std::make_shared<QuesScore>();
  answer->question_id = 12;
  answer->score = 88;
  answer->answered = true;
  from->answers[12] = answer;
  // A list's position in the vector picks the pass it goes into, so a single list changes the
  // first pass only.
  store.MergeScoreLists({from});
  EXPECT_EQ(lists[0]->seq_id, "s1");
  EXPECT_EQ(lists[0]->use_time, 40);
  EXPECT_EQ(lists[0]->answers[12], answer);  // shared, not copied
  // Question 12's blank entry was replaced and question 11's stayed, so the merge adds no entry
  // and drops none.
  EXPECT_EQ(lists[0]->answers.size(), 2u);

  // Position 2 while two lists exist changes nothing.
  auto third = Pass(1.0);
  third->seq_id = "s3";
  store.MergeScoreList(third, 2);
  for (const auto& list : store.CopyScoreLists()) EXPECT_NE(list->seq_id, "s3");
}

TEST_F(WordDataTest, SelectScoreListPicksThePassAResultShows) {
  WordStructStore& store = stores_.structure;
  EXPECT_EQ(store.SelectScoreList(true), nullptr);  // fewer than two lists
  // Two passes are made even without questions, which is all the selection needs.
  store.InitScoreLists();
  const auto lists = store.CopyScoreLists();
  // The second pass is chosen only when it is allowed, the first is incomplete and the second is
  // complete, as with 0.5 and 1.0. A complete first pass wins over a complete second one, a second
  // pass at 0 leaves the first, and two half-done passes give none.
  const struct {
    double first, second;
    bool allowed;
    int expected;  // 0 first, 1 second, -1 none
  } cases[] = {
      {0.3, 1.0, false, 0}, {1.0, 1.0, true, 0}, {0.5, 0.0, true, 0}, {0.5, 1.0, true, 1}, {0.5, 0.5, true, -1},
  };
  for (const auto& c : cases) {
    // The merge writes into the same two passes each time, so the pointers taken before the loop
    // stay valid for comparing. A rate of 0 has to overwrite too: the third case would otherwise
    // still see the second pass at 1.0.
    store.MergeScoreLists({Pass(c.first), Pass(c.second)});
    const auto chosen = store.SelectScoreList(c.allowed);
    if (c.expected < 0) {
      EXPECT_EQ(chosen, nullptr) << c.first << " " << c.second;
    } else {
      EXPECT_EQ(chosen, lists[static_cast<size_t>(c.expected)]) << c.first << " " << c.second;
    }
  }
}

// Sets the id in both places a word carries it, the practice record and its ex part.
WordPracData Word(int id, int grasp) {
  WordPracData w;
  w.id = id;
  w.grasp = grasp;
  w.ex.id = id;
  return w;
}

TEST_F(WordDataTest, WordListIndexIsASnapshotAndGraspFollowsARebuild) {
  WordListStore& list = stores_.list;
  // Word 1 is in both catalogs and counts twice: the total is 4, and 1, 3 and the second 1 make 3
  // not grasped.
  WordListCatalog c1{1, "A", {Word(1, 0), Word(2, 1)}};
  WordListCatalog c2{2, "B", {Word(3, 0), Word(1, 0)}};
  list.Replace({c1, c2}, 9, {});
  int total = 0, notGrasped = 0;
  EXPECT_EQ(list.CountWords(total, notGrasped), 0);
  EXPECT_EQ(total, 4);
  EXPECT_EQ(notGrasped, 3);
  EXPECT_EQ(list.GetUnitId(), 9);

  // Marks word 1 in both catalogs, which brings the count down to 0; the unknown id 404 is
  // ignored.
  list.MarkGrasped({3, 1, 404});
  EXPECT_EQ(list.GetGrasp(3), 0);  // the index is not a view of the catalogs
  list.CountWords(total, notGrasped);
  EXPECT_EQ(notGrasped, 0);

  std::vector<WordExData> words(3);
  words[0].id = 3;
  words[1].id = 2;
  words[2].id = 404;
  // Set beforehand to show that a word the list does not know is reset to 0 instead of keeping its
  // old value.
  words[2].grasp = 1;
  stores_.structure.ApplyGrasp(words, stores_.list);
  EXPECT_EQ(words[0].grasp, 1);
  EXPECT_EQ(words[1].grasp, 1);
  EXPECT_EQ(words[2].grasp, 0);
  // The same question gave 0 before ApplyGrasp, so the index has been rebuilt from the marked
  // catalogs by now.
  EXPECT_EQ(list.GetGrasp(3), 1);

  list.SetCollect(1, 1);
  list.SetWordScore(1, 92.5, "http://r/1.mp3");
  list.SetWordScore(77, 10, "x");  // absent: nothing
  // Copied only after the setters, because the copy would not show later changes.
  const auto catalogs = list.CopyCatalogs();
  EXPECT_EQ(catalogs[0].words[0].collect, 1);
  EXPECT_EQ(catalogs[1].words[1].collect, 1);  // the first such word of each catalog
  EXPECT_DOUBLE_EQ(catalogs[1].words[1].point, 92.5);
  EXPECT_EQ(catalogs[0].words[0].link, "http://r/1.mp3");
}

TEST_F(WordDataTest, ApplyGraspWithoutCatalogsLeavesWords) {
  std::vector<WordExData> words(1);
  words[0].id = 1;
  words[0].grasp = 1;
  stores_.structure.ApplyGrasp(words, stores_.list);
  // With no catalogs loaded there is nothing to compare with, so the value stays 1; with catalogs
  // loaded, the unknown word 404 was reset to 0.
  EXPECT_EQ(words[0].grasp, 1);
}

TEST_F(WordDataTest, StoresUnderTwoThreads) {
  WordStructStore& store = stores_.structure;
  WordListStore& list = stores_.list;
  // The writer keeps replacing the content of both stores while this thread reads them. The checks
  // are upper bounds because the reader may arrive before the first write or between any two.
  std::thread writer([&] {
    for (int i = 0; i < 300; ++i) {
      WordQuestion q;
      q.id = i;
      q.question_type = i % 3;
      store.SetQuestions({q, q});
      store.CountQuestionTypes();
      // The list is replaced by a single word each round, which is why the reader may never count
      // more than one.
      list.Replace({WordListCatalog{1, "A", {Word(i, i % 2)}}}, i, {});
      list.MarkGrasped({i});
    }
  });
  for (int i = 0; i < 300; ++i) {
    EXPECT_LE(store.CopyQuestions().size(), 2u);
    store.CopyQuestionTypes();
    std::vector<WordExData> words(1);
    words[0].id = i;
    // Takes part in the race on both stores at once, since it is called on the structure store and
    // reads the list store.
    store.ApplyGrasp(words, list);
    int total = 0, notGrasped = 0;
    list.CountWords(total, notGrasped);
    EXPECT_LE(total, 1);
  }
  // The writer uses the fixture's stores by reference, so it must have ended before the test does.
  writer.join();
}

}  // namespace

namespace {

TEST_F(WordDataTest, HomeworkStructureAndScoresReachTheStore) {
  WordStructStore& store = stores_.structure;
  const CString text = R"({"word":[{"id":1,"material_id":51},{"id":2,"material_id":52}],
      "word_question":[{"id":11,"word_id":1,"question_type":6,"type_name":"A"},
                       {"id":12,"word_id":2,"question_type":17,"type_name":"B"},
                       {"id":13,"word_id":2,"question_type":6,"type_name":"A"}]})";
  // One call fills the words, the questions, the type counts and the material rows, steps the
  // tests above ran one by one.
  ASSERT_EQ(store.LoadHomeworkStruct(text), 0);
  EXPECT_EQ(store.CopyWords().size(), 2u);
  ASSERT_EQ(store.CopyQuestionTypes().size(), 2u);
  EXPECT_EQ(store.CopyQuestionTypes()[0].count, 2);
  ASSERT_EQ(store.CopyMaterialRows().size(), 2u);
  EXPECT_EQ(store.CopyMaterialRows()[1].Text1, "52");

  // A refused text keeps what the store holds.
  EXPECT_EQ(store.LoadHomeworkStruct("[]"), -1);
  // The refusal comes before anything is replaced, so the two words and three questions of the
  // earlier text remain.
  EXPECT_EQ(store.CopyWords().size(), 2u);
  EXPECT_EQ(store.CopyQuestions().size(), 3u);

  auto first = std::make_shared<QuesScoreList>();
  first->complete_rate = 1.0;
  auto answer = std::make_shared<QuesScore>();
  answer->question_id = 12;
  answer->answered = true;
  // Only question 12 has an answer here; loading supplies the blank entries for 11 and 13, which
  // makes three.
  first->answers[12] = answer;
  store.LoadHomeworkScores({first});
  store.LoadHomeworkScores({first});  // made afresh, not added to
  const auto lists = store.CopyScoreLists();
  ASSERT_EQ(lists.size(), 2u);
  EXPECT_EQ(lists[0]->answers.size(), 3u);
  EXPECT_TRUE(lists[0]->answers[12]->answered);
  EXPECT_FALSE(lists[1]->answers[12]->answered);
  // The first pass is complete, so it is chosen although the second one is allowed.
  EXPECT_EQ(store.SelectScoreList(true), lists[0]);
}

}  // namespace

namespace {

// A synchronised attempt that completed the homework (the progress record the score sync writes)
// becomes the rates and times of the pass the result window shows, for the homework the store
// holds only; the answers and the pass's sequence id stay.
TEST_F(WordDataTest, ASynchronisedAttemptSetsThePassOfItsHomework) {
  WordStructStore& store = stores_.structure;
  const CString text = R"({"word":[{"id":1,"material_id":51}],
      "word_question":[{"id":11,"word_id":1,"question_type":19,"type_name":"A"}]})";
  HomeworkStructFeeds feeds;  // the run's structure feeds
  // Declared after feeds so that it is destroyed first: its destructor still writes to feeds.
  const wordtest::HomeworkFeedInstalled feed(stores_, feeds);
  const struct {
    const char* what;
    int index;
    const char* homework;
    int changedPass;  // -1: none
  } cases[] = {
      {"the first pass", 0, "w1", 0},
      {"the second pass", 1, "w1", 1},
      {"another homework's attempt", 0, "w2", -1},
      {"no pass of that index", 2, "w1", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears what the previous case loaded. The listener sits on the progress store, so it stays
    // installed through all the cases.
    store.ResetForTest();
    ASSERT_EQ(store.LoadHomeworkStruct(text, "w1"), 0);
    auto earlier = std::make_shared<QuesScoreList>();
    earlier->seq_id = "S1";
    // This rate shows whether the first pass was touched: it stays 0.25 unless the attempt belongs
    // to that pass.
    earlier->score_rate = 0.25;
    auto answer = std::make_shared<QuesScore>();
    answer->question_id = 11;
    answer->answered = true;
    earlier->answers[11] = answer;
    store.LoadHomeworkScores({earlier});
    // The values are time used, completion rate, score rate, update time and homework id. The
    // listener compares the id with the "w1" given at loading, so an attempt for "w2" changes
    // nothing, and neither does index 2, as only passes 0 and 1 exist.
    stores_.progress.Set(c.index, {75, 1.0, 0.5, "2026-12-20 08:00", c.homework});
    const auto lists = store.CopyScoreLists();
    ASSERT_EQ(lists.size(), 2u);
    for (int pass = 0; pass < 2; ++pass) {
      const bool changed = pass == c.changedPass;
      EXPECT_EQ(lists[pass]->use_time, changed ? 75 : 0) << pass;
      // An untouched first pass keeps 0.25 from the loaded scores, an untouched second pass its
      // initial 0.
      EXPECT_DOUBLE_EQ(lists[pass]->score_rate, changed ? 0.5 : pass == 0 ? 0.25 : 0.0) << pass;
      EXPECT_DOUBLE_EQ(lists[pass]->complete_rate, changed ? 1.0 : 0.0) << pass;
      EXPECT_EQ(lists[pass]->update_time, changed ? "2026-12-20 08:00" : "") << pass;
    }
    EXPECT_EQ(lists[0]->seq_id, "S1");
    EXPECT_EQ(lists[0]->answers.at(11), answer) << "the pass keeps its answers";
  }
}

}  // namespace
