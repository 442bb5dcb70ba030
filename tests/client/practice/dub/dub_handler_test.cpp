// The dubbing handler's sentence cycle: timing on the manual clock, results and the dub score.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "client/core/dub_data.h"
#include "client/practice/dub/dub_handler.h"
#include "client/scoring/ai_cloud_task.h"
#include "client/scoring/engine_util.h"
#include "tests/client/server/testutil/score_fixture.h"
#include "platform/dui/label.h"
#include "platform/win/clock.h"
#include "tests/platform/win/testutil/fn_window.h"

namespace dub_handler_test {

// Runs a CDubHandler through starting, stopping, replies and scoring with a hand-moved clock, a
// recorder that just notes its calls and a plain window as owner. SetUp stores dub 7 and builds
// the handler on it; the tests start a sentence, let Advance move the clock and pump messages, and
// compare what the callbacks collected. Score replies are built as text and handed straight to the
// handler, which matches them against its current task.
DubSentence TimedSentence(const char* material, int beginMs, int durationMs) {
  DubSentence s;
  s.material_id = material;
  s.mark_type = "read_sentence";
  s.engine_area = "en";
  s.begin_ms = beginMs;
  s.duration_ms = durationMs;
  s.end_ms = beginMs + durationMs;
  return s;
}

class DubHandlerTest : public ScoreFixture {
 protected:
  // The test's own dubbing data, as the run's context holds one.
  DubData dubs_;
  void SetUp() override {
    ScoreFixture::SetUp();
    // The clock is installed for the whole process and points at a member, so TearDown has to
    // remove it before the fixture goes away.
    win::SetClock(&clock_);
    DubStruct dub;
    dub.id = "7";
    // The id m1 occurs twice on purpose. The handler takes the later sentence, so wherever a test
    // starts m1 the length is 250 ms and not 900.
    dub.sentences = {TimedSentence("m1", 0, 900), TimedSentence("m2", 2500, 100), TimedSentence("m1", 7100, 250)};
    dubs_.SetCurrentDub(dub);
    owner_ = wintest::MakeWindow(&ownerFn_, "Vek-配音", nullptr, 0);
    JobServices services;
    services.scores.cloud = &cloud_;  // the cloud route's facade, the fixture's
    handler_ = std::make_unique<CDubHandler>(services, dubs_);
    handler_->SetOwnerWindow(owner_, WindowOpeners());
    handler_->SetRecorderForTest({[this](const CString& path) { recordings_.push_back(path.GetString()); },
                                  [this] { ++stops_; }});
  }
  void TearDown() override {
    // The handler goes first because it uses the window, cloud_ and dubs_. The pump then clears
    // leftover messages while the manual clock is still in place.
    handler_.reset();
    // One test closes the owner window itself, hence the check.
    if (::IsWindow(owner_)) ::DestroyWindow(owner_);
    wintest::Pump();
    win::SetClock(nullptr);
    dubs_.ClearDubForTest();
    cloud_.Tasks().ResetForTest();
    ScoreFixture::TearDown();
  }
  // Moves the manual clock and runs what fell due: until `settled` holds (bounded, for a loaded
  // machine), then a little longer so that anything unexpected shows too.
  void Advance(int ms, const std::function<bool()>& settled = nullptr) {
    clock_.Advance(ms);
    // The limit is counted in real time, since the manual clock stands still while this loop
    // waits. Running out of time is no failure here; the caller's comparison reports it.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (settled && !settled() && std::chrono::steady_clock::now() < end) {
      wintest::Pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Runs even when settled already holds or was not given, so a surplus callback is caught by
    // the exact comparisons that follow.
    for (int i = 0; i < 20; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      wintest::Pump();
    }
  }

  win::ManualClock clock_{10000};
  wintest::Handler ownerFn_;
  HWND owner_ = nullptr;
  CAICloudEngine cloud_{resourceRows_};  // outlives the handler that sends through it
  std::unique_ptr<CDubHandler> handler_;
  std::vector<std::string> recordings_;
  int stops_ = 0;
};

TEST_F(DubHandlerTest, ProgressAndEndFollowTheSentenceDuration) {
  const struct {
    const char* material;
    // The moves add up: for m1 the checks fall at 99, 100, 200, 249 and 250 ms. Progress comes
    // every 100 ms as a share of the length, 100 / 250 = 40 and 200 / 250 = 80; the next step
    // would lie past the end, so 100 is sent along with 80.
    std::vector<int> steps;  // clock moves after the start
    std::vector<std::vector<int>> progressAfter;
    std::vector<int> endsAfter;
  } cases[] = {
      // 250 ms: 40 and 80 on the way, 100 with the last step, the end at 250 ms.
      {"m1", {99, 1, 100, 49, 1}, {{}, {40}, {40, 80, 100}, {40, 80, 100}, {40, 80, 100}}, {0, 0, 0, 0, 1}},
      // 100 ms: only 100, at once; the end after 100 ms.
      {"m2", {0, 99, 1}, {{100}, {100}, {100}}, {0, 0, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.material);
    std::vector<int> progress;
    int ended = 0;
    handler_->StartSentence(c.material, [&] { ++ended; }, [&](int p) { progress.push_back(p); });
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      // The wait asks for at least the expected number of calls, so one too many ends it at once
      // and then fails the comparison below.
      Advance(c.steps[i], [&] {
        return progress.size() >= c.progressAfter[i].size() && ended >= c.endsAfter[i];
      });
      EXPECT_EQ(progress, c.progressAfter[i]) << "after step " << i;
      EXPECT_EQ(ended, c.endsAfter[i]) << "after step " << i;
    }
    handler_->StopSentence(c.material);
  }
}

TEST_F(DubHandlerTest, AStoppedOrReplacedSentenceAndAClosedWindowGetNothingMore) {
  std::vector<std::string> got;
  handler_->StartSentence("m1", [&] { got.push_back("end1"); }, [&](int p) { got.push_back(std::to_string(p)); });
  Advance(100, [&] { return !got.empty(); });
  handler_->StopSentence("m1");  // the student stopped early
  // Well past the 250 ms of the sentence: neither 80, 100 nor end1 may arrive after the stop.
  Advance(1000);
  EXPECT_EQ(got, (std::vector<std::string>{"40"}));
  EXPECT_EQ(stops_, 1);

  handler_->StartSentence("m1", [&] { got.push_back("end-a"); }, nullptr);
  // Starting m2 drops the pending end of m1, although the 1000 ms below would cover both lengths.
  handler_->StartSentence("m2", [&] { got.push_back("end-b"); }, nullptr);
  Advance(1000, [&] { return got.size() >= 2; });
  EXPECT_EQ(got, (std::vector<std::string>{"40", "end-b"})) << "only the latest sentence ends";

  handler_->StartSentence("m1", [&] { got.push_back("end-c"); }, nullptr);
  ::DestroyWindow(owner_);
  Advance(1000);
  EXPECT_EQ(got.back(), "end-b") << "no task for a closed window";

  // A missing material id: an empty sentence ends at once.
  owner_ = wintest::MakeWindow(&ownerFn_, "Vek-配音", nullptr, 0);
  // The handler still holds the destroyed window, so it needs the new one before the next start.
  handler_->SetOwnerWindow(owner_, WindowOpeners());
  handler_->StartSentence("none", [&] { got.push_back("end-none"); }, [&](int p) { got.push_back(std::to_string(p)); });
  // The clock need not move for a sentence of length zero. Two entries are already in the list, so
  // four means that both the progress and the end have come.
  Advance(0, [&] { return got.size() >= 4; });
  EXPECT_EQ(std::vector<std::string>(got.end() - 2, got.end()), (std::vector<std::string>{"100", "end-none"}));
}

TEST_F(DubHandlerTest, TheTaskNamesTheRecordingAndTheCloudRouteFilesTheHomework) {
  // Has to come before the start, because the task takes the homework id when it is created.
  handler_->SetHomeworkId("H9");
  handler_->StartSentence("m2", nullptr, nullptr);
  const TaskResourcePtr task = handler_->GetCurrentTask();
  ASSERT_TRUE(task);
  EXPECT_EQ(task->category, "read_sentence");
  EXPECT_EQ(task->region, "en");
  EXPECT_EQ(task->materialId, "m2");
  EXPECT_EQ(task->homeworkId, "H9");
  EXPECT_EQ(cloud_.Tasks().ContextOf(task->id), "H9") << "filed under the task id";
  EXPECT_EQ(task->recordFile.Find("dub_7_m2_"), 0) << task->recordFile.GetString();
  EXPECT_EQ(handler_->GetSentenceWavPath("m2"), task->wavPath);
  ASSERT_EQ(recordings_.size(), 1u);
  EXPECT_EQ(recordings_[0], task->wavPath.GetString());

  CString name;
  DubStruct odd;
  // Slashes, dots and the space each become an underscore, as does the backslash in the material
  // id below, so the ids add no folder level to the path.
  odd.id = "a/../b c";
  dubs_.SetCurrentDub(odd);
  CDubHandler other{JobServices(), dubs_};
  const CString path = other.MakeRecordPath("x\\y", name);
  EXPECT_EQ(name.Find("dub_a____b_c_x_y_"), 0) << name.GetString();
  EXPECT_EQ(path.Find("\\userdata\\record\\dub_"), path.GetLength() - name.GetLength() - 17);
}

TEST_F(DubHandlerTest, RepliesAreTakenForTheCurrentTaskAndTheLaterSentence) {
  handler_->StartSentence("m1", nullptr, nullptr);
  const CString id = handler_->GetCurrentTask()->id;
  // Only the task id, the code and the raw score vary between replies.
  auto reply = [&](const CString& taskId, const char* code, const char* fs) {
    return EngineUtil::BuildResultText(taskId, "resultmark", "x", "", "", code, "", fs, "read_sentence",
                                       "http://x/r.xml", "http://x/r.wav", "xf", "wf");
  };
  EXPECT_FALSE(handler_->TakeScoreReply(reply("SCORE_other", "0", "4.5"))) << "a foreign task id";
  EXPECT_FALSE(handler_->Dub().sentences[2].score->scored);
  EXPECT_TRUE(handler_->TakeScoreReply(reply(id, "0", "4.03")));
  EXPECT_FALSE(handler_->Dub().sentences[0].score->scored) << "the later sentence of the id gets it";
  EXPECT_TRUE(handler_->Dub().sentences[2].score->scored);
  // The raw score is multiplied by 20: 4.03 becomes 80.6.
  EXPECT_DOUBLE_EQ(handler_->Dub().sentences[2].score->score, 80.6);
  EXPECT_EQ(handler_->Dub().sentences[2].score->wav_url, "http://x/r.wav");
  // The same id was accepted a moment ago; once it is cleared, even a well-formed reply for it is
  // refused.
  handler_->ClearTaskId();
  EXPECT_FALSE(handler_->TakeScoreReply(reply(id, "0", "1"))) << "after the time-out the id is gone";
}

TEST_F(DubHandlerTest, DubScoreAveragesOverEverySentence) {
  handler_->SetSentenceResult("m2", 80.6, "", "", "", "", "");
  handler_->SetSentenceResult("m1", 90.9, "", "", "", "", "");
  // The sentence without a result counts as 0 and stays in the divisor; over the two scored ones
  // alone the average would be 85.
  EXPECT_EQ(handler_->GetDubScore(false), 57) << "170 / 3";
  EXPECT_EQ(handler_->GetFirstMaterialId(), "m1");
  handler_->ClearSentenceScores();
  EXPECT_EQ(handler_->GetDubScore(false), 0);

  // A dub without sentences must give 0 instead of dividing by zero.
  dubs_.SetCurrentDub(DubStruct());
  CDubHandler empty{JobServices(), dubs_};
  EXPECT_EQ(empty.GetDubScore(false), 0) << "no sentences";
  EXPECT_EQ(empty.GetFirstMaterialId(), "");

  // Overall: the list work's average outside homework, the service's detail in homework.
  auto item = std::make_shared<DubListItem>();
  // Matches dub 7, which handler_ still works on although the store's current dub was emptied
  // above.
  item->id = 7;
  item->score = std::make_shared<DubScore_2>();
  item->score->avg_point = 66;
  dubs_.SetDubGroup(4, std::make_shared<const DubGroup>(DubGroup{1, {item}}));
  handler_->SetListItem(4);
  EXPECT_EQ(handler_->GetDubScore(true), 66);
  // From here the overall score comes from the homework detail, so the 66 of the list work no
  // longer counts.
  handler_->SetHomeworkId("H1");
  EXPECT_EQ(handler_->GetDubScore(true), 0) << "no detail yet";
  // Module 5 has no list, so the item found in module 4 is dropped and not kept.
  handler_->SetListItem(5);
  EXPECT_EQ(handler_->GetListItem(), nullptr);
  dubs_.ClearGroups();
}

TEST(DubTagLabelTest, TagLabelCarriesItsLookAndPaddedText) {
  // The label comes back as a bare pointer that the caller owns; here the unique_ptr frees it.
  std::unique_ptr<DuiLib::CLabelUI> label(CDubHandler::CreateTagLabel("animals"));
  EXPECT_EQ(std::string(label->GetText()), "  animals  ");
  EXPECT_EQ(label->GetFixedHeight(), 24);
  EXPECT_TRUE(label->GetAutoCalcWidth());
  EXPECT_EQ(label->GetBkColor(), 0xFFDFF8FEu);
  EXPECT_EQ(label->GetTextColor(), 0xFF71C6DDu);
}

}  // namespace dub_handler_test
