// The engine choice and scoring settings that read the database: the stored choice, rounding to
// eighths with the active resource's rate scale, and the wait on a homework's uploads.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "client/core/scoring_settings_record.h"
#include "client/core/window_openers_front.h"
#include "client/core/homework_time.h"
#include "client/db/stored_scoring.h"
#include "tests/client/core/testutil/recording_openers.h"
#include "tests/client/db/testutil/db_fixture.h"
#include "client/db/upload_tables.h"
#include "client/db/user_tables.h"

namespace {

// Records the loading window's end from any thread.
class LoadingEnds : public RecordingOpeners {
 public:
  int CloseLoading(int result) override {
    std::lock_guard<std::mutex> lock(m_);
    results_.push_back(result);
    cv_.notify_all();
    return 0;
  }
  // The results once one arrived (or after the time limit).
  std::vector<int> Wait(std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(m_);
    cv_.wait_for(lock, limit, [this] { return !results_.empty(); });
    return results_;
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  std::vector<int> results_;
};

class EngineChoiceTest : public DbFixture {
 protected:
  ScoringSettingsRecord settings_;  // the run's scoring settings (the online default)
  static std::string Stored() { return Text("select Value from Config where Section='Engine' and Entry='Online'"); }
};

TEST_F(EngineChoiceTest, OnlineOrLocalEngine) {
  const struct {
    int onlineDefault;
    const char* stored;  // null: no row
    bool engineFolder;
    bool online;
    const char* storedAfter;
    bool errorLine;
  } cases[] = {
      {1, "0", true, true, "1", false},   // the online default forces the online route
      {0, "0", true, false, "0", false},  // local engine present: local, nothing written
      {0, "0", false, true, "1", true},   // local engine missing: back to online, logged
      {0, nullptr, true, true, "1", false},
      {0, "1", false, true, "1", false},
  };
  for (const auto& c : cases) {
    Exec("delete from Config");
    std::system(("rm -rf " + dir_ + "/engine").c_str());
    settings_.SetOnlineEngineDefault(c.onlineDefault);
    if (c.stored != nullptr) Exec(std::string("insert into Config values('Engine', 'Online', '") + c.stored + "', 'x')");
    if (c.engineFolder) win::CreateDirectories(dir_ + "/engine/Pexa65_EN_Study_LMT");
    int errorsBefore = Count(Log(), "engine path not exists, [");
    EXPECT_EQ(StoredScoring::IsOnlineEngine(&settings_), c.online) << c.onlineDefault << c.stored << c.engineFolder;
    EXPECT_EQ(Stored(), c.storedAfter);
    EXPECT_EQ(Count(Log(), "engine path not exists, [") - errorsBefore, c.errorLine ? 1 : 0);
  }
  // The nothing-written case kept the row's time.
  Exec("delete from Config");
  settings_.SetOnlineEngineDefault(0);
  Exec("insert into Config values('Engine', 'Online', '0', 'x')");
  win::CreateDirectories(dir_ + "/engine/Pexa65_EN_Study_LMT");
  EXPECT_FALSE(StoredScoring::IsOnlineEngine(&settings_));
  EXPECT_EQ(Text("select UpdateTime from Config"), "x");
  // No settings handed: the default forces the online route, as before the settings are read.
  EXPECT_TRUE(StoredScoring::IsOnlineEngine(nullptr));
  EXPECT_EQ(Stored(), "1");
}

TEST_F(EngineChoiceTest, RoundingToEighthsFollowsTheRateScale) {
  const struct {
    int rateScale;
    double score;
    double rounded;
  } cases[] = {
      {0, 2.3, 2.3},     {1, 2.3, 2.375}, {1, 2.25, 2.25},     {1, 0.001, 0.125},
      {1, 0.00001, 0},   {1, 0.000009, 0}, {1, 4.999, 5.0},   {1, 2.375, 2.375},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(StoredScoring::RoundScoreUpToEighth(c.score, c.rateScale), c.rounded)
        << c.rateScale << " " << c.score;
  }
}

TEST_F(EngineChoiceTest, WaitShorterThanOneRoundEndsTheLoadingWindowWithFailure) {
  LoadingEnds ends;
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(StoredScoring::WaitHomeworkUpload("H1", "u1", 499, WindowOpeners(&ends)), 1);
  EXPECT_EQ(ends.Wait(std::chrono::seconds(5)), std::vector<int>{-1});
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
  EXPECT_EQ(Count(Log(), "Fail to upload score, homeworkid=H1"), 1);
}

TEST_F(EngineChoiceTest, WaitEndsWithSuccessOnceTheHomeworkRowsAreSubmitted) {
  UploadRecRow row;
  row.UserID = "u1";
  row.HomeworkID = "H1";
  CHomeworkTime idle;  // no homework timed
  CRecDataForUpload::insert(row, idle);
  CRecDataForUpload::setMissed(1);  // missed rows still count as waiting

  LoadingEnds ends;
  EXPECT_EQ(StoredScoring::WaitHomeworkUpload("H1", "u1", 5000, WindowOpeners(&ends)), 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_TRUE(ends.Wait(std::chrono::milliseconds(0)).empty());
  CRecDataForUpload::setRecUploaded(1);
  EXPECT_EQ(ends.Wait(std::chrono::seconds(5)), std::vector<int>{0});
  EXPECT_EQ(Count(Log(), "Fail to upload score"), 0);
}

TEST_F(EngineChoiceTest, WaitGivesUpAfterItsRounds) {
  UploadRecRow row;
  row.UserID = "u1";
  row.HomeworkID = "H1";
  CHomeworkTime idle;  // no homework timed
  CRecDataForUpload::insert(row, idle);
  LoadingEnds ends;
  auto start = std::chrono::steady_clock::now();
  StoredScoring::WaitHomeworkUpload("H1", "u1", 1000, WindowOpeners(&ends));
  EXPECT_EQ(ends.Wait(std::chrono::seconds(5)), std::vector<int>{-1});
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
}

}  // namespace
