#pragma once
// What the word tests over the fake word service share: the signed-in account the requests send
// (token "tok-w", resource "r1", parent account "PA"), the word routes on the service and a
// real-time pump. Each test owns its word stores (WordStores), empty when it begins.
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "client/core/program_config.h"
#include "client/core/media_player.h"
#include "client/core/signed_in_session.h"
#include "client/core/word_homework_progress.h"
#include "client/db/resource_rows.h"
#include "client/practice/Word/word_data.h"
#include "client/server/homework_struct.h"
#include "platform/win/clock.h"
#include "platform/win/file.h"
#include "tests/platform/win/testutil/fn_window.h"
#include "platform/winmm/fake_device.h"
#include "tools/fakeservice/word_routes.h"

namespace wordtest {

// The word homework's structure feed (in the feeds handed, the test's run's) and progress listener
// (on the test's word stores' progress) over a test's word set while it lives; both gone with it.
class HomeworkFeedInstalled {
 public:
  HomeworkFeedInstalled(WordStores& stores, HomeworkStructFeeds& feeds) : feeds_(feeds), progress_(stores.progress) {
    WordUtil::InstallHomeworkFeed(stores.structure, stores.progress, feeds);
  }
  ~HomeworkFeedInstalled() {
    feeds_.wordStruct = nullptr;
    progress_.SetListener(nullptr);
  }
  HomeworkFeedInstalled(const HomeworkFeedInstalled&) = delete;
  HomeworkFeedInstalled& operator=(const HomeworkFeedInstalled&) = delete;

 private:
  HomeworkStructFeeds& feeds_;
  WordHomeworkProgress& progress_;
};

// Signs the test account in (the test's own session, whose token the requests carry, and the
// test's own rows, which they carry too) and puts the word routes on the service (audio under
// audioBaseUrl).
inline std::unique_ptr<fake::WordRoutes> StartWordSession(fake::SignedService& service, SignedInSessionRecord& session,
                                                          ResourceRows& rows, const std::string& audioBaseUrl = "") {
  session.SetToken("tok-w");
  ResourceRow account;
  account.ID = "e1";
  account.ResID = "r1";
  account.ParentID = "PA";
  rows.SetCurrentUserInfo(account);
  return std::make_unique<fake::WordRoutes>(service, audioBaseUrl);
}

// Recording on real time in the program folder dir: MicTap beside the program, the fake
// microphone (half a second of ramp, then it holds), players without audio or video output, the
// data folder (downloads) in dir/temp.
inline void StartRecordingOnRealTime(const std::string& dir, ProgramConfigRecord& config) {
  win::SetClock(nullptr);  // the recorder and the scoring jobs run on real time
  std::filesystem::create_symlink(VEK_STAGE_DIR "/libMicTap.so", dir + "/libMicTap.so");
  winmm::FakeDevice mic;
  mic.rampBytes = 16000;
  mic.holdAfterContent = true;
  winmm::UseFakeDevice(mic);
  CMediaPlayer::SetInstanceArgumentsForTest({"--aout=adummy", "--vout=vdummy", "--no-video", "--quiet"});
  win::CreateDirectories(dir + "/temp");
  config.Update([&dir](ProgramConfig& c) { c.dataFolder = (dir + "/temp").c_str(); });
}

// Pumps this thread's queue (real time) until pred holds or the seconds have passed; pred.
template <class P>
bool PumpUntil(P pred, int seconds = 60) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!pred() && std::chrono::steady_clock::now() < end) {
    wintest::Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return pred();
}

}  // namespace wordtest
