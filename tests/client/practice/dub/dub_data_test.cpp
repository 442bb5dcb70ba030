// The dub structure reader, the dub store and the DubVideo table.
#include <gtest/gtest.h>

#include <cjson/cJSON.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "client/core/dub_data.h"
#include "client/db/dub_video_table.h"
#include "tests/client/db/testutil/db_fixture.h"
#include "client/practice/dub/dub_struct.h"
#include "client/practice/dub/dub_util.h"
#include "client/server/homework_struct.h"

namespace dub_data_test {

// Builds dub works as JSON text and sends them through the structure reader, the list parser, the
// dub store and the homework feed, then checks what each hands back. Sentence and Work write the
// text and Json turns it into a cJSON tree, which the caller has to delete. The store is the
// fixture's own dubs_, emptied around each test. One case leaves the store aside and works on the
// DubVideo table of the fixture's database.
cJSON* Json(const std::string& text) { return cJSON_Parse(text.c_str()); }

// The arguments are pasted in without escaping, so a quote or backslash in one of them would break
// the JSON.
std::string Sentence(const char* material, const char* begin, const char* end) {
  return std::string("{\"material_id\":\"") + material + "\",\"time_begin\":\"" + begin + "\",\"time_end\":\"" + end +
         "\",\"content\":\"Hello.\",\"mark_type\":\"read_sentence\",\"engine_area\":\"en\"}";
}

// An empty vector gives an empty "subtitle" array, which is still a valid work; the comma goes in
// front of each sentence except the first.
std::string Work(const char* id, const std::vector<std::string>& sentences) {
  std::string list;
  for (const std::string& s : sentences) list += (list.empty() ? "" : ",") + s;
  return std::string("{\"id\":\"") + id + "\",\"name\":\"Pets\",\"erasure_video_url\":\"http://v.test/a/abc.mp4\"," +
         "\"duration\":12,\"theme\":[\"home\"],\"word\":[{\"id\":\"w1\",\"content\":\"cat\"}],\"subtitle\":[" + list +
         "]}";
}

class DubDataTest : public DbFixture {
 protected:
  // The test's own dubbing data, as the run's context holds one.
  DubData dubs_;
  void SetUp() override {
    DbFixture::SetUp();
    dubs_.ClearGroups();
    dubs_.ClearDubForTest();
  }
  void TearDown() override {
    dubs_.ClearGroups();
    dubs_.ClearDubForTest();
    DbFixture::TearDown();
  }
  // A failed read is reported with EXPECT rather than ASSERT, so the tree is still deleted and a
  // dub comes back. The callers look at the dub after the tree is gone, so the reader must copy
  // the strings it keeps.
  static DubStruct Read(const std::string& json, const char* dubId = "") {
    cJSON* root = Json(json);
    DubStruct dub;
    EXPECT_TRUE(DubStructReader::Read(root, dubId, dub)) << json;
    cJSON_Delete(root);
    return dub;
  }
};

TEST_F(DubDataTest, StructureReaderTakesTheFirstElementAndTimesItsSentences) {
  const struct {
    const char* name;
    std::string json;
    const char* dubId;
    const char* id;
    const char* begin;
    // spanS is a difference of whole seconds, not a rounded spanMs: 59,900 to 61,050 is 1150 ms
    // but 61 - 59 = 2 s, while 0 to 7100 ms gives 7 s. A begin time that is one character short
    // counts as zero, so that sentence spans everything up to its end.
    int beginMs, endMs, spanS, spanMs;
  } cases[] = {
      {"object, caller's id wins", Work("31", {Sentence("m1", "00:00:05,250", "00:00:07,100")}), "77", "77",
       "00:00:05,250", 5250, 7100, 2, 1850},
      {"array: first element", "[" + Work("31", {Sentence("m1", "00:00:05,250", "00:00:07,100")}) + "," +
                                   Work("32", {}) + "]",
       "", "31", "00:00:05,250", 5250, 7100, 2, 1850},
      {"11-character begin", Work("31", {Sentence("m1", "0:00:05,250", "00:00:07,100")}), "", "31", "00:00:00,000", 0,
       7100, 7, 7100},
      {"over a minute", Work("31", {Sentence("m1", "00:00:59,900", "00:01:01,050")}), "", "31", "00:00:59,900",
       59900, 61050, 2, 1150},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DubStruct dub = Read(c.json, c.dubId);
    EXPECT_EQ(dub.id, c.id);
    ASSERT_EQ(dub.sentences.size(), 1u);
    const DubSentence& s = dub.sentences[0];
    EXPECT_EQ(s.time_begin, c.begin);
    EXPECT_EQ(s.begin_ms, c.beginMs);
    EXPECT_EQ(s.end_ms, c.endMs);
    EXPECT_EQ(s.duration_s, c.spanS);
    EXPECT_EQ(s.duration_ms, c.spanMs);
    // Sentence numbers start at 1, unlike the vector's positions.
    EXPECT_EQ(s.index, 1);
    EXPECT_EQ(s.mark_type, "read_sentence");
    // The score record exists before anything is scored, so code may follow the pointer and look
    // at the scored flag.
    ASSERT_TRUE(s.score);
    EXPECT_FALSE(s.score->scored);
  }
  DubStruct dub = Read(Work("31", {}));
  ASSERT_EQ(dub.themes.size(), 1u);
  EXPECT_EQ(dub.words.at(0).content, "cat");
  EXPECT_EQ(dub.erasure_video_url, "http://v.test/a/abc.mp4");
  EXPECT_EQ(dub.duration, 12);

  // A JSON string is neither an object nor an array. The reader refuses it and leaves the output
  // alone, which the id set beforehand proves.
  DubStruct untouched;
  untouched.id = "kept";
  cJSON* text = Json("\"struct\"");
  EXPECT_FALSE(DubStructReader::Read(text, "", untouched));
  EXPECT_EQ(untouched.id, "kept");
  cJSON_Delete(text);
  // The end time has 7 characters, so the result is 0 and not the 2 seconds the digits suggest.
  EXPECT_EQ(DubStructReader::SpanSeconds("00:00:05", "0:00:07"), 0) << "shorter than 8 characters";
}

TEST_F(DubDataTest, StoreHandsOutCopiesThatShareTheScoresAndKeepsEveryMaterialId) {
  for (const char* id : {"1", "2", "3"}) {
    cJSON* root = Json(Work(id, {Sentence((std::string("m") + id + "a").c_str(), "00:00:01,000", "00:00:02,000"),
                                 Sentence((std::string("m") + id + "b").c_str(), "00:00:03,000", "00:00:04,000")}));
    // 0 means success. Each parsed work also becomes the current dub, so after the loop it is the
    // one with id 3.
    ASSERT_EQ(DubUtil::ParseDubStruct(dubs_, root, ""), 0);
    cJSON_Delete(root);
  }
  EXPECT_EQ(dubs_.GetCurrentDub().id, "3");
  // The rows cover the sentences of all three works in the order they were parsed, not just those
  // of the current dub.
  const std::vector<SixFieldRow> rows = DubUtil::MaterialRows(dubs_);
  std::vector<std::string> ids;
  for (const SixFieldRow& row : rows) ids.push_back(row.Text1.GetString());
  EXPECT_EQ(ids, (std::vector<std::string>{"m1a", "m1b", "m2a", "m2b", "m3a", "m3b"}));

  // A copy shares the sentence scores with the store's dub; the store's dub itself is a copy.
  DubStruct copy = dubs_.GetCurrentDub();
  copy.sentences[0].score->scored = true;
  copy.name = "changed";
  DubStruct again = dubs_.GetCurrentDub();
  EXPECT_TRUE(again.sentences[0].score->scored);
  EXPECT_EQ(again.name, "Pets");

  // Writers and readers on several threads at once (run under the sanitizers).
  std::vector<std::thread> threads;
  // Threads 0 and 2 replace the current dub 200 times each while 1 and 3 copy it. Nothing is
  // asserted here, so a race would show as a crash or a sanitizer report.
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([this, t] {
      for (int i = 0; i < 200; ++i) {
        if (t % 2 == 0) {
          DubStruct dub;
          dub.id.Format("%d", i);
          dubs_.SetCurrentDub(dub);
        } else {
          DubStruct dub = dubs_.GetCurrentDub();
          (void)dub.id.GetLength();
        }
      }
    });
  }
  // The threads use dubs_ through this, and destroying a std::thread that was not joined ends the
  // program.
  for (auto& thread : threads) thread.join();
}

TEST_F(DubDataTest, FindByMaterialIdTakesTheLaterSentenceOrAnEmptyOne) {
  DubStruct dub = Read(Work("5", {Sentence("m1", "00:00:01,000", "00:00:02,000"),
                                  Sentence("m1", "00:00:03,000", "00:00:04,500")}));
  DubSentence later = DubSentence::FindByMaterialId(dub, "m1");
  EXPECT_EQ(later.index, 2);
  EXPECT_EQ(later.score, dub.sentences[1].score) << "the copy shares the score";
  // An unknown id gives an empty sentence with a score record of its own, so the caller needs no
  // null check before reading the score.
  DubSentence none = DubSentence::FindByMaterialId(dub, "zz");
  EXPECT_TRUE(none.material_id.IsEmpty());
  EXPECT_EQ(none.duration_ms, 0);
  ASSERT_TRUE(none.score);
  EXPECT_FALSE(none.score->scored);
}

TEST_F(DubDataTest, ListsArePagedReplacedAndScoredHalfUpInEveryModule) {
  DubGroup one, two;
  ASSERT_TRUE(DubUtil::ParseDubList(R"({"total_count":3,"dub":[{"id":1,"name":"a"},{"id":2,"name":"b"}]})", one));
  ASSERT_TRUE(DubUtil::ParseDubList(
      R"({"total_count":3,"dub":[{"id":3,"name":"c"},{"id":3,"name":"c2","score":{"avg_point":10}}]})", two));
  // Both pages go to module 4. The second replaces the first rather than being added to it, and
  // its two entries with id 3 shrink to one.
  DubUtil::StoreDubList(dubs_, 4, std::make_shared<const DubGroup>(one));
  DubUtil::StoreDubList(dubs_, 4, std::make_shared<const DubGroup>(two));
  auto page = dubs_.GetDubGroup(4, false);
  ASSERT_EQ(page->items.size(), 1u) << "page two replaces page one";
  EXPECT_EQ(page->items[0]->name, "c2") << "a repeated id keeps the later work";

  DubUtil::StoreDubList(dubs_, 9, std::make_shared<const DubGroup>(one));
  // This item has no score record, which lets the result below show that one is created.
  auto item = std::make_shared<DubListItem>();
  item->id = 3;
  dubs_.PutListItem(9, item);
  dubs_.PutListItem(12, item);  // no list: nothing
  // Module 9 held works 1 and 2, and work 3 makes three. Module 12 has no list, and putting an
  // item there does not start one.
  EXPECT_EQ(dubs_.GetDubGroup(9, false)->items.size(), 3u);
  EXPECT_EQ(dubs_.GetDubGroup(12, false), nullptr);

  // Taken before the result arrives, to show that the store swaps in a changed list instead of
  // editing one that a reader may hold.
  auto handedOut = dubs_.GetDubGroup(4, false);
  // The result reaches work 3 in module 4 and in module 9 alike, and the average of 87.5 is kept
  // as 88.
  dubs_.SetDubResult("3", 100, 87.5, 90);
  auto four = dubs_.FindListItem(4, 3);
  auto nine = dubs_.FindListItem(9, 3);
  ASSERT_TRUE(four && four->score && nine && nine->score);
  EXPECT_EQ(four->score->avg_point, 88);
  EXPECT_EQ(nine->score->avg_point, 88) << "a work without a score record gets one";
  EXPECT_EQ(nine->score->complete_rate, 100);
  EXPECT_EQ(handedOut->items[0]->score->avg_point, 10) << "a list handed out is not changed";

  // A reset module keeps an empty list, whereas a module that never had one gives null.
  dubs_.ResetGroup(9);
  EXPECT_TRUE(dubs_.GetDubGroup(9, false)->items.empty());
  EXPECT_EQ(dubs_.FindListItem(9, 3), nullptr);
}

TEST_F(DubDataTest, DubVideoRowsAreReplacedPerHomeworkAndDub) {
  ASSERT_EQ(DubVideoTbl::Insert("H1", "5", "slot-1", "aaa", 0, "t1"), 1);
  // Same homework and dub as the row before, so it takes that row's place; the next insert differs
  // in the dub id and adds a row.
  ASSERT_EQ(DubVideoTbl::Insert("H1", "5", "slot-2", "bbb", 0, "t2"), 1);
  ASSERT_EQ(DubVideoTbl::Insert("H1", "6", "slot-3", "ccc", 1, "t3"), 1);
  EXPECT_EQ(Int("select count(*) from DubVideo where HomeworkID='H1' and DubID='5'"), 1);
  CString fileId, title;
  // Starts at -1 so that the 0 checked below must come from the row.
  int status = -1;
  ASSERT_EQ(DubVideoTbl::Select("H1", "5", fileId, title, status), 1);
  EXPECT_EQ(fileId, "slot-2");
  EXPECT_EQ(title, "bbb");
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(DubVideoTbl::IsVideoUploaded("H1", "5"));
  DubVideoTbl::UpdateStatus("H1", "5", 1);
  EXPECT_TRUE(DubVideoTbl::IsVideoUploaded("H1", "5"));
  EXPECT_FALSE(DubVideoTbl::IsVideoUploaded("H9", "5")) << "absent row";
  // No row matches, so the call returns 0 and empties fileId, which still held slot-2.
  EXPECT_EQ(DubVideoTbl::Select("H9'--", "", fileId, title, status), 0);
  EXPECT_TRUE(fileId.IsEmpty());
  // One call removes both remaining rows of H1, those of dubs 5 and 6.
  DubVideoTbl::Delete("H1", "");
  EXPECT_EQ(Int("select count(*) from DubVideo"), 0);
}

TEST_F(DubDataTest, DubbingHomeworkStructureBecomesTheCurrentDub) {
  HomeworkStructFeeds feeds;  // the run's structure feeds
  // The installed function writes to dubs_, so the store has to outlive the feeds; here feeds is a
  // local and goes first.
  DubUtil::InstallHomeworkFeed(dubs_, feeds);
  cJSON* dub = Json(Work("44", {Sentence("hm1", "00:00:01,000", "00:00:02,000")}));
  ASSERT_TRUE(feeds.dubStruct);
  feeds.dubStruct("H7", dub);
  // The feed does not take over the tree: the test deletes it, and the store must hold its own
  // copy by then.
  cJSON_Delete(dub);
  EXPECT_EQ(dubs_.GetCurrentDub().id, "44");
  EXPECT_EQ(dubs_.GetMaterialIds().back(), "hm1");
}

}  // namespace dub_data_test
