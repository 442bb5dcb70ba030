// The word practice handler: building a unit practice (fresh and resumed) and a homework practice,
// the stages, the answers, the letter boxes of a spelling question, the notebook marks, the
// completion count and the saving, locally and to the service.
#include "client/practice/Word/word_prac_handler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>

#include "client/frame/frame_skeleton.h"
#include "client/core/time_util.h"
#include "client/db/base_opr.h"
#include "client/db/word_prac_hist_table.h"
#include "client/db/word_struct_table.h"
#include "tests/client/practice/Word/testutil/word_fixture.h"

using namespace DuiLib;

namespace word_prac_handler_test {

using fake::ServiceReply;

// Laid out in pairs: stage s takes kTypes[2 * (s - 1)] and kTypes[2 * s - 1], so stage 1 has 19
// and 20, stage 2 has 6 and 17, stage 3 (spelling) has 18 and 16. Reordering the entries changes
// what the stage checks accept.
constexpr int kTypes[6] = {19, 20, 6, 17, 18, 16};

// A word of the store with questions of the given types (question id = word id x 10 + position).
WordExData Word(int id, int grasp, std::vector<int> types = {19, 20, 6, 17, 18, 16}) {
  // Word 3 gets material id 5003 and questions 31 to 36. With ten or more questions the ids would
  // run into the next word's: word 1's eleventh would be 21, which is word 2's first.
  WordExData w;
  w.id = id;
  w.material_id = 5000 + id;
  w.grasp = grasp;
  w.content.Format("word%d", id);
  for (std::size_t i = 0; i < types.size(); ++i) {
    WordQuestion q;
    q.id = id * 10 + static_cast<int>(i) + 1;
    q.word_id = id;
    q.question_type = types[i];
    q.answer = "a";
    w.questions.push_back(q);
  }
  return w;
}

// Ids run on from first, so with the defaults Words(3) gives the words 1, 2 and 3, not mastered.
std::vector<WordExData> Words(int count, int grasp = 0, int first = 1) {
  std::vector<WordExData> out;
  for (int i = 0; i < count; ++i) out.push_back(Word(first + i, grasp));
  return out;
}

std::vector<int> IdsOf(const std::vector<WordExData>& words) {
  std::vector<int> ids;
  for (const WordExData& w : words) ids.push_back(w.id);
  return ids;
}

std::vector<int> QuestionIds(const std::vector<WordQuestion>& questions) {
  std::vector<int> ids;
  for (const WordQuestion& q : questions) ids.push_back(q.id);
  return ids;
}

// Reads the list in play through the public accessors, in the handler's order, so it can be
// compared with a stage list to see whether the two agree.
std::vector<WordQuestion> Current(const CWordPracHandler& h) {
  std::vector<WordQuestion> out;
  for (int i = 0; i < h.GetQuestionCount(); ++i) out.push_back(h.GetQuestion(i));
  return out;
}

// studyAll 1 asks for the full flow and 0 for spelling alone; allWords 1 lets mastered words into
// the pool. The fields not set here, resume and startOver among them, keep their defaults.
MainWndMsgParam UnitRequest(int wordCount, int studyAll, int allWords) {
  MainWndMsgParam r;
  r.wordContext.wordCount = wordCount;
  r.wordContext.studyAll = studyAll;
  r.wordContext.allWords = allWords;
  return r;
}

class WordPracHandlerTest : public wordtest::WordFixture {
 protected:
  // The list store is given a unit id and no content. The handler reports that id from GetUnitId,
  // and the saved rows are kept under it.
  void SetUp() override {
    WordFixture::SetUp();
    stores_.list.Replace({}, kUnit, {});
  }
  // The row counts below spell this number out in their SQL, as in "UnitID=7", with 8 for a
  // neighbouring unit. A new value has to be carried into those strings too.
  static constexpr int kUnit = 7;
  // A unit practice of the store's words, loaded as the practice window loads it.
  std::unique_ptr<CWordPracHandler> Load(const MainWndMsgParam& request, const CString& taskId = "") {
    // Services, task id and request go in before LoadPractice, which works from them. An empty
    // task id makes a unit practice, a filled one such as "HW-9" a homework.
    auto handler = std::make_unique<CWordPracHandler>(stores_, openers_);
    handler->SetRequestServices(requests_);
    handler->SetTaskId(taskId);
    handler->SetRequest(request);
    result_ = handler->LoadPractice();
    return handler;
  }
  // The condition is pasted into the statement as it stands, so callers pass plain SQL. The
  // temporary string lives until the call has returned, which keeps its c_str() pointer valid.
  int Rows(const char* where) {
    return CBaseOpr::getFirstFieldAsInt((std::string("select count(*) from WordPracHist where ") + where).c_str());
  }
  // Result of the latest Load; a second Load overwrites it, so a test that cares has to check it
  // before loading again.
  int result_ = 0;
};

TEST_F(WordPracHandlerTest, AFreshUnitPracticeTakesItsWordsAndOneQuestionOfEachStagePerWord) {
  std::vector<WordExData> store = Words(25);
  for (int i = 0; i < 5; ++i) store.push_back(Word(100 + i, 1));  // mastered: out of the not-mastered pool
  stores_.structure.SetWords(store);
  // The pool is 25 words without the mastered ones and 30 with them. Asking for 40 therefore takes
  // 25, and the request is expected to be corrected to that number.
  const struct {
    const char* name;
    int wordCount, allWords;
    std::size_t taken;
    bool storeOrder;
  } cases[] = {
      {"10 of 25 not mastered, in store order", 10, 0, 10, true},
      {"10 of all 30, shuffled", 10, 1, 10, false},
      {"more asked than there are", 40, 0, 25, true},
  };
  for (const auto& c : cases) {
    auto h = Load(UnitRequest(c.wordCount, 1, c.allWords));
    ASSERT_EQ(result_, 0) << c.name;
    ASSERT_EQ(h->GetWords().size(), c.taken) << c.name;
    EXPECT_EQ(h->GetRequest().wordContext.wordCount, static_cast<int>(c.taken)) << c.name;
    const std::vector<int> ids = IdsOf(h->GetWords());
    if (c.storeOrder) {
      std::vector<int> first;
      for (std::size_t i = 0; i < c.taken; ++i) first.push_back(store[i].id);
      EXPECT_EQ(ids, first) << c.name;
    } else {
      // A shuffled pick has no order to compare with. Putting the ids in a set removes duplicates,
      // so a size equal to the number taken proves them distinct.
      EXPECT_EQ(std::set<int>(ids.begin(), ids.end()).size(), c.taken) << c.name << ": no word twice";
    }
    // Each word gives one question per stage, of the stage's two types.
    for (int stage = 1; stage <= 3; ++stage) {
      const std::vector<WordQuestion> list = h->GetStageList(stage);
      ASSERT_EQ(list.size(), c.taken) << c.name << " stage " << stage;
      for (const WordQuestion& q : list) {
        // For stage 2 the two indexes are 2 and 3, so type 6 or 17 is accepted; which of the two a
        // word gets is left open.
        EXPECT_TRUE(q.question_type == kTypes[2 * (stage - 1)] || q.question_type == kTypes[2 * stage - 1])
            << c.name << " stage " << stage << " type " << q.question_type;
        // Has to be an ASSERT, because the next line dereferences the pointer.
        ASSERT_NE(h->GetAnswer(q.id), nullptr);
        EXPECT_FALSE(h->GetAnswer(q.id)->finished);
      }
    }
  }

  // Only four words are left to practise: the count follows.
  stores_.structure.SetWords(Words(4));
  auto four = Load(UnitRequest(10, 1, 0));
  EXPECT_EQ(four->GetRequest().wordContext.wordCount, 4);
  EXPECT_EQ(four->GetWordCount(), 4);
}

TEST_F(WordPracHandlerTest, AWordWithoutTheSixTypesTakesNoPartInTheStages) {
  // Word 1 alone has the six types once each. Word 2 has 19 twice and no 20, word 3 lacks 16, and
  // word 4 has all six plus a second 16, so a surplus question rules a word out just as a gap
  // does.
  stores_.structure.SetWords({Word(1, 0), Word(2, 0, {19, 19, 6, 17, 18, 16}), Word(3, 0, {19, 20, 6, 17, 18}),
                                        Word(4, 0, {19, 20, 6, 17, 18, 16, 16})});
  auto h = Load(UnitRequest(10, 1, 0));
  EXPECT_EQ(h->GetWordCount(), 4) << "every word is studied";
  EXPECT_EQ(h->GetQuestionCount(), 4) << "the recognition stage has all four";
  for (int stage = 1; stage <= 3; ++stage) {
    const std::vector<WordQuestion> list = h->GetStageList(stage);
    // The size is asserted first because list[0] is read next; an empty list must end the test
    // here.
    ASSERT_EQ(list.size(), 1u) << stage;
    EXPECT_EQ(list[0].word_id, 1);
  }
}

TEST_F(WordPracHandlerTest, FullStudyStartsWithRecognitionAQuickStudyWithSpelling) {
  stores_.structure.SetWords(Words(3));
  auto full = Load(UnitRequest(3, 1, 0));
  EXPECT_TRUE(full->IsFullFlow());
  EXPECT_EQ(full->GetStageIndex(), 0);
  ASSERT_EQ(full->GetQuestionCount(), 3);
  // Type 0 is not among the types Word() hands out: the handler makes the recognition question
  // itself, one per word, which is why words lacking stage questions still appear in it.
  const WordQuestion first = full->GetQuestion(0);
  EXPECT_EQ(first.question_type, 0);
  EXPECT_EQ(first.type_name, "单词认识");
  EXPECT_EQ(first.word, "word1");
  EXPECT_EQ(first.index, 0);
  // Three questions have the indexes 0 to 2, so 3 is the first position outside. The getter
  // answers with an index of -1, which callers can test for.
  EXPECT_EQ(full->GetQuestion(3).index, -1) << "outside the list: an empty question";
  EXPECT_EQ(full->GetStageInfo(0).count, 3);
  EXPECT_EQ(full->GetStageInfo(2).type_name, "单词听说");
  // An unknown stage number gives an info with count 0.
  EXPECT_EQ(full->GetStageInfo(7).count, 0);

  auto quick = Load(UnitRequest(3, 0, 0));
  EXPECT_FALSE(quick->IsFullFlow());
  EXPECT_EQ(quick->GetStageIndex(), 3);
  EXPECT_EQ(QuestionIds(quick->GetStageList(3)).size(), 3u);
  EXPECT_EQ(quick->GetStageInfo(0).count, 3) << "the recognition info counts the spelling questions";
  // Answer records exist for the questions in play, so in a quick study an id from stage 1 looks
  // up to null. Callers have to check before using the pointer.
  for (const WordQuestion& q : quick->GetStageList(1)) EXPECT_EQ(quick->GetAnswer(q.id), nullptr) << "not in play";
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(CWordPracHandler::IsSpellType(quick->GetQuestion(i).question_type));
}

TEST_F(WordPracHandlerTest, TheFirstUnansweredQuestionAndTheLookUps) {
  stores_.structure.SetWords(Words(3));
  auto h = Load(UnitRequest(3, 0, 0));
  EXPECT_EQ(h->FindFirstUnanswered(), 0) << "the first is unanswered";
  h->SaveAnswer(h->GetQuestion(0).id, "x", 1, 100);
  EXPECT_EQ(h->FindFirstUnanswered(), 1);
  h->SaveAnswer(h->GetQuestion(1).id, "x", 1, 100);
  h->SaveAnswer(h->GetQuestion(2).id, "x", 1, 100);
  // With nothing left to answer the search falls back to 0, the same value as for an untouched
  // list. The result alone does not tell a finished stage from a fresh one.
  EXPECT_EQ(h->FindFirstUnanswered(), 0) << "every question finished";

  const WordQuestion q = h->GetQuestion(2);
  EXPECT_EQ(h->FindQuestionIndex(q.id), 2);
  EXPECT_EQ(h->FindQuestion(q.id).word_id, q.word_id);
  EXPECT_EQ(h->FindQuestionIndex(999), -1);
  // The lookup goes by word id, not by position: word 2 has material 5002. An unknown word gives
  // 0.
  EXPECT_EQ(h->GetMaterialId(2), 5002);
  EXPECT_EQ(h->GetMaterialId(77), 0);
  EXPECT_EQ(h->GetWord(3).content, "word3");
  EXPECT_EQ(h->GetWord(77).id, 0);
  EXPECT_EQ(h->GetAnswer(999), nullptr);
  const std::shared_ptr<QuesScore> answer = h->GetAnswer(q.id);
  EXPECT_EQ(answer->choose, "x");
  // The send flag marks an answer for the homework sync, so it stays off in a unit practice; the
  // homework test below sees it turned on by the same SaveAnswer.
  EXPECT_FALSE(answer->send) << "a unit answer is no homework change";

  // A wrongly answered question goes to the end of the stage with its attempts cleared.
  WordQuestion wrong = h->GetQuestion(0);
  // The state is set on a copy, which RequeueQuestion receives. A list a, b, c becomes b, c, a:
  // the question is moved rather than added again, and its state returns to 0.
  wrong.state = 2;
  h->RequeueQuestion(wrong, 0);
  EXPECT_EQ(h->GetQuestion(2).id, wrong.id);
  EXPECT_EQ(h->GetQuestion(2).state, 0);
  // The requeue must reach the stage's own list as well as the list in play, or the two would
  // drift apart.
  EXPECT_EQ(QuestionIds(h->GetStageList(3)), QuestionIds(Current(*h)));
}

TEST_F(WordPracHandlerTest, StagesTickTheBarBehindAndTheLastStageDropsTheSavedPractice) {
  stores_.structure.SetWords(Words(2));
  auto h = Load(UnitRequest(2, 1, 0));
  // Four bars for three stages, so that the stage number serves directly as the index.
  CProgressUI bars[4];
  for (int stage = 1; stage <= 3; ++stage) {
    // A value other than 0 makes the reset visible: after SetStage(2) bar 1 has dropped to 0 while
    // bar 2 still shows 60.
    bars[stage].SetValue(60);
    h->RegisterStageItem(stage, &bars[stage]);
  }
  h->SetStage(2);
  EXPECT_EQ(h->GetStageIndex(), 2);
  EXPECT_EQ(QuestionIds(Current(*h)), QuestionIds(h->GetStageList(2)));
  EXPECT_NE(std::string(bars[1].GetBkImage()).find("Word\\Icon_Green_Tick.png"), std::string::npos);
  EXPECT_EQ(bars[1].GetValue(), 0);
  EXPECT_EQ(bars[1].GetTextColor(), 0xFF7C828Bu);
  EXPECT_TRUE(std::string(bars[2].GetBkImage()).empty()) << "only the stages before";
  EXPECT_EQ(bars[2].GetValue(), 60);
  // The handler works on these bars through the pointers it was given. The array is declared after
  // h and so destroyed before it, and the coming SetStage(4) must no longer touch them.
  h->ClearStageItems();

  ASSERT_EQ(h->GetUnitId(), kUnit);
  CWordPracHistTable::saveQuestions({WordPracHistRow{}}, kUnit, 3, 1);
  // A row of unit 8 acts as the control: if it vanished too, the delete would not be limited to
  // the practice's own unit.
  CWordPracHistTable::saveQuestions({WordPracHistRow{}}, kUnit + 1, 3, 1);
  // Stage 4 lies past the three stages. Reaching it ends the practice, so there is nothing left to
  // resume and the unit's rows go.
  h->SetStage(4);
  EXPECT_EQ(Rows("UnitID=7"), 0);
  EXPECT_EQ(Rows("UnitID=8"), 1) << "only the unit's rows";
}

TEST_F(WordPracHandlerTest, ASavedPracticeComesBackAsItWasLeft) {
  stores_.structure.SetWords(Words(4));
  auto first = Load(UnitRequest(3, 1, 0));
  ASSERT_EQ(first->GetWordCount(), 3);
  const std::vector<int> stage1 = QuestionIds(first->GetStageList(1));
  first->SetStage(1);
  // The first and third questions are answered and the second left open, so a resumed practice has
  // to stop at index 1 instead of at the start or the end.
  first->SaveAnswer(stage1[0], "B", 1, 100);
  // A wrong answer with score 0 still finishes its question; the count of two finished rows below
  // includes it.
  first->SaveAnswer(stage1[2], "C", 0, 0);
  // Drops the calls recorded while loading, so the comparison below sees what the save itself did.
  frames_.ClearCalls();
  // The rows are queried right after the call, so they must be in the table by the time it
  // returns.
  EXPECT_EQ(first->SaveUnitPracticeAsync(), 0);
  EXPECT_EQ(frames_.CallsOf("ShowLoading"), std::vector<std::string>{"ShowLoading 0"});
  // Three words in three stages give 3 x 3 = 9 rows. Recognition has no rows of its own.
  EXPECT_EQ(Rows("UnitID=7"), 9);
  EXPECT_EQ(Rows("UnitID=7 and IsFullMode=1 and Finish=1"), 2);
  EXPECT_TRUE(CWordPracHistTable::hasUnfinished(kUnit));

  // Resumed in a new window: the same words, stage lists and finish marks, from stage 1 on.
  MainWndMsgParam resume;
  // No word count is given; the 3 checked below has to come from the saved rows.
  resume.wordContext.resume = true;
  resume.wordContext.studyAll = 1;
  auto back = Load(resume);
  EXPECT_TRUE(back->IsFullFlow());
  EXPECT_EQ(back->GetStageIndex(), 1);
  EXPECT_EQ(back->GetRequest().wordContext.wordCount, 3);
  EXPECT_EQ(IdsOf(back->GetWords()), IdsOf(first->GetWords())) << "store order";
  for (int stage = 1; stage <= 3; ++stage) {
    // Ids are compared as ordered lists, so a resume that picked the other type for a word or
    // changed the order would fail here.
    EXPECT_EQ(QuestionIds(back->GetStageList(stage)), QuestionIds(first->GetStageList(stage))) << stage;
    const std::vector<WordQuestion> a = back->GetStageList(stage), b = first->GetStageList(stage);
    for (std::size_t i = 0; i < a.size(); ++i) {
      EXPECT_EQ(a[i].question_type, b[i].question_type);
      EXPECT_EQ(a[i].word_id, b[i].word_id);
    }
  }
  EXPECT_EQ(QuestionIds(Current(*back)), stage1);
  EXPECT_EQ(back->FindFirstUnanswered(), 1);
  EXPECT_TRUE(back->GetAnswer(stage1[0])->finished);
  EXPECT_FALSE(back->GetAnswer(stage1[1])->finished);

  // A quick study comes back in its spelling stage.
  auto quick = Load(UnitRequest(2, 0, 0));
  EXPECT_EQ(quick->SaveUnitPracticeAsync(), 0);
  // A quick study of two words saves its spelling stage alone, 2 rows. Had the 9 older ones
  // stayed, the count would be 11.
  EXPECT_EQ(Rows("UnitID=7"), 2) << "the unit's earlier rows are replaced";
  resume.wordContext.studyAll = 0;
  auto quickBack = Load(resume);
  EXPECT_FALSE(quickBack->IsFullFlow());
  EXPECT_EQ(quickBack->GetStageIndex(), 3);
  EXPECT_EQ(QuestionIds(Current(*quickBack)), QuestionIds(quick->GetStageList(3)));
}

TEST_F(WordPracHandlerTest, ALocalSaveTheDatabaseRefusesLeavesTheSavedPracticeAndCloses) {
  stores_.structure.SetWords(Words(2));
  // The earlier save is a quick one and the refused one a full one, so IsFullMode tells afterwards
  // whose rows are in the table.
  auto saved = Load(UnitRequest(2, 0, 0));
  ASSERT_EQ(saved->SaveUnitPracticeAsync(), 0);
  ASSERT_EQ(Rows("UnitID=7"), 2);
  auto next = Load(UnitRequest(2, 1, 0));
  // Refuses rows with QuesTypeStatus 2 and lets others through. The save thus fails on some of its
  // rows, and both the removal of the old rows and the inserts that went in must be undone
  // together.
  CBaseOpr::execSql("create trigger refuse_word_row before insert on WordPracHist "
                    "when new.QuesTypeStatus = 2 begin select raise(abort, 'refused'); end");
  // Makes sure the trigger exists; without it the save would simply succeed and the test would not
  // exercise the failure.
  ASSERT_EQ(CBaseOpr::getFirstFieldAsInt("select count(*) from sqlite_master where name='refuse_word_row'"), 1);
  EXPECT_EQ(next->SaveUnitPracticeAsync(), -1);
  EXPECT_EQ(Rows("UnitID=7"), 2) << "rolled back: the earlier save stays";
  // Two rows alone could be a partly written new save. Mode 0 shows that they are the old ones.
  EXPECT_EQ(Rows("UnitID=7 and IsFullMode=0"), 2);
}

class WordHomeworkPracticeTest : public WordPracHandlerTest {
 protected:
  // A homework of three words with one question each (ids 11, 21, 31); pass 0 holds an answer
  // to 11.
  void SetUp() override {
    WordPracHandlerTest::SetUp();
    std::vector<WordExData> words = Words(3);
    std::vector<WordQuestion> questions;
    for (WordExData& w : words) {
      // Takes the first question of each word, which has type 19 and the ids 11, 21 and 31.
      WordQuestion q = w.questions[0];
      q.type_name = "词义辨析";
      questions.push_back(q);
    }
    WordStructStore& store = stores_.structure;
    store.SetWords(words);
    store.SetQuestions(questions);
    store.CountQuestionTypes();
    // Comes after SetQuestions, since the score lists hold an answer record per question; the
    // lines below dereference the one for 11.
    store.InitScoreLists();
    // The copied list holds shared pointers, so changes made through pass_ reach the store, and
    // the tests see through it what the handler does to the pass.
    pass_ = store.CopyScoreLists()[0];
    pass_->seq_id = "SEQ-1";
    pass_->use_time = 40;
    QuesScore& answered = *pass_->answers[11];
    answered.answered = true;
    answered.finished = true;
    answered.choose = "A";
    answered.score_rate = 1;
    answered.score = 100;
    answered.audio_url = "http://cdn/a.ogg";
  }
  std::shared_ptr<QuesScoreList> pass_;
};

TEST_F(WordHomeworkPracticeTest, AHomeworkPracticeTakesTheStoredAnswersAndSendsOnlyWhenOneChanged) {
  auto h = Load(MainWndMsgParam(), "HW-9");
  ASSERT_EQ(result_, 0);
  EXPECT_TRUE(h->IsHomework());
  EXPECT_EQ(h->GetQuestionCount(), 3);
  EXPECT_EQ(h->GetSerial(), "SEQ-1");
  // In a homework the info is looked up by question type, here 19, whereas a unit practice looks
  // it up by stage number.
  EXPECT_EQ(h->GetStageInfo(19).count, 3) << "the stage infos are the homework's type counts";
  EXPECT_EQ(h->GetAnswer(11), pass_->answers[11]) << "shared with the store";
  EXPECT_EQ(h->FindFirstUnanswered(), 1);
  // The answer already stored for 11 has no send mark, so the save counts as a success without a
  // request.
  EXPECT_EQ(h->SaveHomeworkProgress(), 0);
  EXPECT_TRUE(service_->Calls("g/homework/score-sync").empty()) << "nothing changed: nothing sent";

  service_->Script("g/homework/score-sync", {ServiceReply::Ok(R"({"complete_rate":0.3,"score_rate":0.3})")});
  // Moves the start back by 20, counted here in seconds. The reported time is then 20 + 40 stored
  // = 60, and the upper bound of 65 leaves room for a slow run.
  h->SetStartTime(static_cast<std::int64_t>(CTimeUtil::GetTickMs(false)) - 20);
  h->SaveAnswer(21, "b", 0, 0);
  // Even a wrong answer with score 0 counts as answered and is marked for sending; that mark is
  // what makes the next save call the service.
  EXPECT_TRUE(pass_->answers[21]->send);
  EXPECT_TRUE(pass_->answers[21]->answered);
  EXPECT_EQ(h->SaveHomeworkProgress(), 0);
  const std::vector<fake::ServiceCall> calls = service_->Calls("g/homework/score-sync");
  // Stops the test if no call was made, because calls[0] is read next. It also shows that one save
  // makes one request.
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].Param("seq_id"), "SEQ-1");
  EXPECT_EQ(calls[0].Param("type"), "6");
  const int useTime = std::atoi(calls[0].Param("use_time").c_str());
  EXPECT_GE(useTime, 60);
  EXPECT_LE(useTime, 65) << "this session's time and the stored 40 s";
  EXPECT_NE(calls[0].Param("detail").find("\"question_id\":21"), std::string::npos);
  EXPECT_GT(h->GetLastSaveTime(), 0);
  h->SaveAnswer(999, "x", 1, 1);  // no record: nothing
  EXPECT_EQ(h->GetAnswer(999), nullptr);
}

TEST_F(WordHomeworkPracticeTest, StartingOverDropsTheStoredAnswersFirst) {
  MainWndMsgParam over;
  over.wordContext.startOver = true;
  // The service is asked before anything is cleared locally. Clearing first would lose the answers
  // here while the service still kept them.
  service_->Script("g/homework/score-drop", {ServiceReply::Error(500, "down")});
  auto failed = Load(over, "HW-9");
  EXPECT_EQ(result_, -1);
  EXPECT_EQ(frames_.CallsOf("ShowLoading"), std::vector<std::string>{"ShowLoading 500"});
  EXPECT_TRUE(pass_->answers[11]->answered) << "a failed drop leaves the answers";
  EXPECT_EQ(pass_->answers[11]->choose, "A");
  EXPECT_EQ(pass_->seq_id, "SEQ-1");

  service_->Script("g/homework/score-drop", {ServiceReply::Ok("{}")});
  auto dropped = Load(over, "HW-9");
  EXPECT_EQ(result_, 0);
  // The failed try was recorded as well, so back() picks the second call. It still carries the old
  // serial, which the failure left in place.
  EXPECT_EQ(service_->Calls("g/homework/score-drop").back().Param("seq_id"), "SEQ-1");
  const QuesScore& a = *pass_->answers[11];
  EXPECT_FALSE(a.answered || a.finished || a.send);
  EXPECT_TRUE(a.choose.IsEmpty() && a.audio_url.IsEmpty());
  EXPECT_EQ(a.score, 0);
  EXPECT_NE(pass_->seq_id, "SEQ-1");
  // The pass gets a new serial and the handler must use the same one, otherwise later saves would
  // be sent under the dropped number.
  EXPECT_EQ(dropped->GetSerial(), pass_->seq_id);
  EXPECT_EQ(pass_->use_time, 0);
  // Question 11 is open again, so the search stops at index 0; with the stored answer it gave 1.
  EXPECT_EQ(dropped->FindFirstUnanswered(), 0);
}

TEST_F(WordHomeworkPracticeTest, AReviewOfTheRestNumbersTheQuestionsStillToAnswer) {
  MainWndMsgParam subset;
  subset.wordContext.reviewSubset = true;
  pass_->complete_rate = 1;  // the first pass is complete: it is the one shown
  auto h = Load(subset, "HW-9");
  // Three questions less the answered 11 leave two. Numbers start at 1 in list order, and 0 means
  // the question is not part of the review.
  EXPECT_EQ(h->GetReviewCount(), 2);
  EXPECT_EQ(h->GetReviewNumber(11), 0);
  EXPECT_EQ(h->GetReviewNumber(21), 1);
  EXPECT_EQ(h->GetReviewNumber(31), 2);
  EXPECT_EQ(h->GetTitle(), "") << "no homework row: no name";
}

// A row of letter boxes as the spelling layout makes them: edits 0..n-1 and fixed letters.
class LetterFrame : public FrameSkeleton {
 public:
  explicit LetterFrame(std::string layout) : m_layout(std::move(layout)) {}
  LPCTSTR GetWindowClassName() const override { return "WordLetterProbe"; }
  CControlUI* F(const char* name) { return m_pm.FindControl(name); }

 protected:
  // DuiLib's builder takes text that begins with '<' as the layout itself instead of a file name.
  // The pointer leads into m_layout, so the string has to live as long as the frame may read it.
  const char* LayoutFile() const override { return m_layout.c_str(); }

 private:
  std::string m_layout;
};

TEST_F(WordPracHandlerTest, LetterBoxesJudgeFillColourAndMoveTheFocus) {
  auto* frame = new LetterFrame(R"(<Window size="400,60"><HorizontalLayout>
      <Edit name="e0" userdata="0" maxchar="1" width="30"/><Control name="u0" width="1"/>
      <Edit name="e1" userdata="1" maxchar="1" width="30"/><Control name="u1" width="1"/>
      <Edit name="e2" userdata="2" maxchar="1" width="30"/><Control name="u2" width="1"/>
      <Label name="f0" text="'" width="20"/>
      <Edit name="e3" userdata="3" maxchar="1" width="30"/><Control name="u3" width="1"/>
      <Control/></HorizontalLayout></Window>)");
  // The controls come from the layout, so the window must be created before F() can find them by
  // name.
  HWND window = frame->Create(nullptr, "", WS_POPUP, 0, 0, 0, 0, 0);
  ui_.PumpUntilIdle();
  CWordPracHandler h(stores_, openers_);
  for (int i = 0; i < 4; ++i) {
    const std::string e = "e" + std::to_string(i), u = "u" + std::to_string(i);
    h.AddLetterBox(frame->F(e.c_str()), CWordPracHandler::kEditBox);
    h.AddLetterBox(frame->F(u.c_str()), CWordPracHandler::kUnderline);
    // The apostrophe is added ahead of e3, which makes the kAnyLetter order e0, e1, e2, f0, e3.
    // The full text is read in that order; added last, it would give "dont'".
    if (i == 3) {
      h.AddLetterBox(frame->F("f0"), CWordPracHandler::kFixedLetter);
      h.AddLetterBox(frame->F("f0"), CWordPracHandler::kAnyLetter);
    }
    h.AddLetterBox(frame->F(e.c_str()), CWordPracHandler::kAnyLetter);
  }
  auto edit = [&](int i) { return static_cast<CEditUI*>(frame->F(("e" + std::to_string(i)).c_str())); };
  EXPECT_FALSE(h.IsSpellingComplete());

  // A solution with an apostrophe fills the four boxes, which then ignore the mouse.
  h.SetSpellText("don't");
  EXPECT_EQ(h.GetSpelledText(), "don't");
  EXPECT_TRUE(h.IsSpellingComplete());
  EXPECT_FALSE(edit(0)->IsMouseEnabled());
  // The apostrophe of "don't" belongs to the fixed label, leaving four letters for the boxes. A
  // text whose letters do not fit must be refused as a whole, not filled in part.
  h.SetSpellText("words");  // five letters for four boxes: nothing changes
  EXPECT_EQ(h.GetSpelledText(), "don't");

  // Judging ignores case; a box left empty makes a shorter, wrong text.
  edit(0)->SetText("A");
  edit(1)->SetText("b");
  edit(2)->SetText("C");
  edit(3)->SetText("d");
  CString typed;
  EXPECT_TRUE(h.JudgeSpelling("aBcD", typed));
  // The typed text keeps the case as entered and leaves out the fixed letter, unlike
  // GetSpelledText, which includes it.
  EXPECT_EQ(typed, "AbCd");
  EXPECT_EQ(h.GetSpelledText(), "AbC'd") << "the fixed letter in its place";
  edit(3)->SetText("");
  typed.Empty();
  EXPECT_FALSE(h.JudgeSpelling("abcd", typed));
  EXPECT_EQ(typed, "AbC");

  h.SetLetterBoxColour(1);
  EXPECT_EQ(edit(0)->GetTextColor(), 0xFFFF6565u);
  EXPECT_EQ(frame->F("u1")->GetBkColor(), 0xFFFF6565u);
  EXPECT_EQ(static_cast<CLabelUI*>(frame->F("f0"))->GetTextColor(), 0xFFFF6565u);
  // Empties the edits and restores the normal colour but keeps the boxes registered, so the fixed
  // apostrophe is still read. ClearLetterBoxList further down forgets the boxes themselves.
  h.ClearLetterBoxes();
  EXPECT_EQ(edit(0)->GetTextColor(), 0xFF474747u);
  EXPECT_EQ(h.GetSpelledText(), "'");

  // The keys: the first box has no box before it; backspace moves only out of an empty box.
  h.FocusFirstLetterBox();
  EXPECT_EQ(h.GetFocusedLetterBox(), edit(0));
  h.OnLetterKey(VK_LEFT);
  EXPECT_EQ(h.GetFocusedLetterBox(), edit(0));
  h.OnLetterKey(VK_BACK);
  EXPECT_EQ(h.GetFocusedLetterBox(), edit(0));
  h.OnLetterKey(VK_RIGHT);
  EXPECT_EQ(h.GetFocusedLetterBox(), edit(1));
  edit(1)->SetText("x");
  h.OnLetterKey(VK_BACK);
  EXPECT_EQ(h.GetFocusedLetterBox(), edit(1)) << "a box with a letter keeps the focus";
  edit(1)->SetText("");
  h.OnLetterKey(VK_BACK);
  EXPECT_EQ(h.GetFocusedLetterBox(), edit(0));
  // Three steps lead from box 0 to box 3, so the fixed letter between boxes 2 and 3 is passed over
  // and takes no focus.
  h.OnLetterKey(VK_RIGHT);
  h.OnLetterKey(VK_RIGHT);
  h.OnLetterKey(VK_RIGHT);
  EXPECT_EQ(h.GetFocusedLetterBox(), edit(3));
  h.OnLetterKey(VK_RIGHT);
  EXPECT_EQ(h.GetFocusedLetterBox(), edit(3)) << "nothing after the last box";
  EXPECT_EQ(h.GetNextLetterBox(3), nullptr);
  EXPECT_EQ(h.GetPrevLetterBox(0), nullptr);
  edit(3)->SetText("q");
  h.FocusFirstLetterBox();
  edit(0)->SetText("z");
  // Called a second time because the letter was set after the first call; the selection lets the
  // next key replace it.
  h.FocusFirstLetterBox();
  EXPECT_TRUE(edit(0)->IsAllSelected()) << "the focused box's letter is selected";
  h.DisableLetterBoxes();
  EXPECT_FALSE(edit(2)->IsMouseEnabled());
  h.ClearLetterBoxList();
  EXPECT_EQ(h.GetFocusedLetterBox(), nullptr);
  // With no boxes there is none left empty, so the check holds. Callers cannot take true as proof
  // that something was typed.
  EXPECT_TRUE(h.IsSpellingComplete()) << "without boxes";
  ::DestroyWindow(window);
}

TEST_F(WordPracHandlerTest, NotebookMarksComeFromTheServiceOrStayZero) {
  LoadUnit(1);
  stores_.structure.SetWords({Word(101, 0), Word(102, 0)});
  // The fake's material ids are 5000 + word id.
  ASSERT_EQ(WordUtil::SetNotebookWords(requests_, {5102}, 1), 0);
  auto h = Load(UnitRequest(2, 0, 0));
  EXPECT_FALSE(h->IsInNotebook(5101));
  EXPECT_TRUE(h->IsInNotebook(5102));
  h->SetInNotebook(5101, true);
  EXPECT_TRUE(h->IsInNotebook(5101));
  h->SetInNotebook(4242, true);
  // Counts the map entry, since IsInNotebook would not tell a missing material from one marked 0.
  EXPECT_EQ(h->GetNotebookMarks().count(4242), 0u) << "only words of the practice";

  service_->Script("g/word/is-in-notebook", {ServiceReply::Error(500, "down")});
  frames_.ClearCalls();
  EXPECT_NE(h->QueryNotebookMarks(h->GetWords()), 0) << "closed with the failure at once";
  EXPECT_EQ(frames_.CallsOf("ShowLoading").size(), 1u);
  // This mark was set before the failed query, so the query must reset the marks first and fill
  // them from the reply afterwards.
  EXPECT_FALSE(h->IsInNotebook(5102)) << "marks stay 0";
}

TEST_F(WordPracHandlerTest, CompletionCountsTheSpellingWordsAndTheReportRepaintsTheUnit) {
  LoadUnit(1);  // unit 1: words 101..112, none mastered
  // Word 101 is mastered in the list store and, through its grasp of 1 below, in the practice's
  // words too. The two have to agree for the counts to add up.
  stores_.list.MarkGrasped({101});
  std::vector<WordExData> store;
  for (int id = 101; id <= 104; ++id) store.push_back(Word(id, id == 101 ? 1 : 0));
  stores_.structure.SetWords(store);
  auto h = Load(UnitRequest(4, 0, 1));  // every word of the pool
  ASSERT_EQ(h->GetStageList(3).size(), 4u);
  int practised = 0, total = 0, remaining = 0;
  std::vector<int> ids;
  h->CountCompletion(practised, total, remaining, ids);
  EXPECT_EQ(total, 12);
  EXPECT_EQ(practised, 3) << "the word mastered before does not count";
  // Twelve words less the one mastered before make 11, less the three practised now leaves 8.
  EXPECT_EQ(remaining, 11 - 3);
  // A practice drawn from the whole pool is shuffled, so the ids are sorted before comparing.
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<int>{102, 103, 104}));
  // Index 2 of the unit is word 103. CountCompletion does more than count: it also records the
  // practised words as mastered in the list store.
  EXPECT_EQ(stores_.list.CopyCatalogs()[0].words[2].grasp, 1) << "mastered from now on";

  WordStructRow unit;
  unit.ID = 1;
  unit.Name = "Unit 1";
  ASSERT_EQ(CWordStructTable::insertRow(unit), 1);
  auto reporter = std::make_unique<CWordPracHandler>(stores_, openers_);  // the unit of the list store: 1
  reporter->SetRequestServices(requests_);
  EXPECT_EQ(reporter->GetTitle(), "Unit 1");
  EXPECT_EQ(reporter->ReportMastered(ids), 0);
  // The repaint reaches the main window through the message loop, so the queue has to run before
  // the refreshes are read.
  ui_.PumpUntilIdle();
  EXPECT_EQ(main_->rowRefreshes, std::vector<std::string>{"1 127"});
  EXPECT_EQ(CWordStructTable::getById(1).Complete, 25) << "3 of 12 words";

  service_->Script("g/word/master", {ServiceReply::Error(500, "down")});
  EXPECT_NE(reporter->ReportMastered(ids), 0);
  // Pumped here too, so that a repaint posted by mistake would arrive and raise the count above
  // the 1 left from the successful report.
  ui_.PumpUntilIdle();
  EXPECT_EQ(main_->rowRefreshes.size(), 1u) << "no repaint after a failed report";
}

}  // namespace word_prac_handler_test
