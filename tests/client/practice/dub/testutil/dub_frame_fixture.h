#pragma once
// Fixture of the dubbing window tests: a program folder with a copy of the built database, the
// fake web service with its file host and the object store behind its policy address
// (ScoreFixture), the shipped skin, the window kit's harness with its manual clock, libVLC's
// dummy outputs, a main-window stand-in that records the page requests posted to it (1296,
// 1228), the word windows' test factory, and a dub of three timed sentences whose voice-free
// video is served by the file host.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "client/core/dub_data.h"
#include "client/core/window_openers_front.h"
#include "client/core/main_wnd_records.h"
#include "client/core/md5.h"
#include "client/core/media_player.h"
#include "client/core/message_window.h"
#include "client/core/vek_global.h"
#include "client/core/window_messages.h"
#include "client/db/paper_items.h"
#include "client/db/tbl_opr.h"
#include "tests/client/practice/Word/testutil/word_fixture.h"
#include "tests/client/server/testutil/score_fixture.h"
#include "platform/dui/harness.h"
#include "platform/win/file.h"
#include "tests/platform/win/testutil/fn_window.h"
#include "tools/fakeservice/file_host.h"

namespace dubtest {

// The word windows' test factory (every call a line, a loading window that waits for the job
// that closes it while it moves the manual clock), with the composition's loading window too.
class DubFrames : public wordtest::WordFrames {
 public:
  using WordFrames::WordFrames;
  int ShowLoadingWithText(HWND owner, int, int, const std::string&) override { return ShowLoading(owner, 0, 0); }
};

inline DubSentence Sentence(const char* material, int index, int beginMs, int durationMs, const char* content) {
  DubSentence s;
  s.material_id = material;
  s.index = index;
  s.content = content;
  s.translate = "译文";
  s.mark_type = "read_sentence";
  s.engine_area = "en";
  s.begin_ms = beginMs;
  s.duration_ms = durationMs;
  s.duration_s = durationMs / 1000;
  s.end_ms = beginMs + durationMs;
  return s;
}

class DubFrameFixture : public ScoreFixture {
 protected:
  // The test's own dubbing data, as the run's context holds one.
  DubData dubs_;
  static constexpr const char* kVideoBytes = "voice-free video bytes";

  void SetUp() override {
    ScoreFixture::SetUp();
    DuiLib::CPaintManagerUI::SetResourcePath(VEK_SOURCE_DIR "/data/Skin");
    CMediaPlayer::SetInstanceArgumentsForTest({"--aout=adummy", "--vout=vdummy", "--no-video", "--quiet"});
    CMessageWindow::Instance();
    files_ = std::make_unique<fake::FileHost>(server_);
    main_ = std::make_unique<wordtest::MainWindowStandIn>(&mainWindow_);
    digest_ = Cmd5Util::MD5(kVideoBytes);
    for (char& c : digest_) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    videoUrl_ = files_->AddFile("/video/" + digest_ + ".mp4", kVideoBytes);
    dub_.id = "7";
    dub_.name = "Lion King";
    dub_.level = "初级";
    dub_.themes = {"动画"};
    dub_.introduction = "A short scene.";
    dub_.cover = "";
    dub_.video_url = videoUrl_.c_str();
    dub_.sentences = {Sentence("m1", 1, 0, 500, "Hello there"), Sentence("m2", 2, 1000, 500, "Good morning"),
                      Sentence("m3", 3, 2000, 500, "See you")};
    std::vector<SixFieldRow> rows(3);
    for (int i = 0; i < 3; ++i) {
      rows[i].Text1 = ("m" + std::to_string(i + 1)).c_str();
      rows[i].Text4 = "res-1";
      rows[i].Text5 = "read_sentence";
    }
    CTblOpr::savePprResMtl(rows);
  }
  void TearDown() override {
    ui_.PumpUntilIdle();
    main_.reset();
    // Pool jobs still waiting on the manual clock get their time.
    for (int i = 0; i < 300 && !VekGlobal::GetThreadPool().Idle(); ++i) {
      ui_.Clock().Advance(100);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ui_.PumpUntilIdle();
    server_.Stop();
    files_.reset();
    dubs_.ClearDubForTest();
    ScoreFixture::TearDown();
  }

  // The voice-free video in the cache folder as the window looks for it.
  std::string CachedVideo() const { return dir_ + "/ffmpeg/temp/" + digest_ + ".mp4"; }
  void PutCachedVideo(const std::string& bytes) {
    win::CreateDirectories(dir_ + "/ffmpeg/temp");
    ASSERT_TRUE(win::WriteFileBytes(CachedVideo(), bytes));
  }
  // Moves the clock, then gives the delayed-task thread the time to hand over what fell due.
  void Settle(std::uint64_t ms, std::uint64_t stepMs = 10) {
    ui_.Advance(ms, stepMs);
    for (int i = 0; i < 15; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      ui_.PumpUntilIdle();
    }
  }
  // Pumps and moves the clock until the condition holds (bounded by real time: the uploads and
  // the video work run on worker threads, which a loaded two-core machine may hold up for long).
  bool SettleUntil(const std::function<bool()>& done, int seconds = 60) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      Settle(50);
    }
    return true;
  }
  // Hands the frame a notification of that type from the named control.
  void Notify(DuiLib::INotifyUI* frame, DuiLib::CPaintManagerUI& pm, const char* name, const char* type = "click") {
    DuiLib::CControlUI* sender = pm.FindControl(name);
    ASSERT_NE(sender, nullptr) << name;
    DuiLib::TNotifyUI msg;
    msg.sType = type;
    msg.pSender = sender;
    frame->Notify(msg);
    ui_.PumpUntilIdle();
  }

  // How many requests of the message the main window got.
  int Count(UINT message) const { return static_cast<int>(main_->Posted(message).size()); }

  DuiLib::CUiHarness ui_;
  DubFrames frames_{&ui_.Clock()};
  // The run's main window's handle the dubbing windows read through their openers (the stand-in's).
  MainWindowRecord mainWindow_;
  // The window openers the dubbing windows are handed: over the recorder and that record.
  WindowOpeners openers_{&frames_, &mainWindow_};
  std::unique_ptr<fake::FileHost> files_;
  std::unique_ptr<wordtest::MainWindowStandIn> main_;
  std::string digest_;
  std::string videoUrl_;
  DubStruct dub_;
};

inline bool Shown(DuiLib::CPaintManagerUI& pm, const char* name) {
  DuiLib::CControlUI* c = pm.FindControl(name);
  return c != nullptr && c->IsVisible();
}
inline std::string Text(DuiLib::CPaintManagerUI& pm, const char* name) {
  DuiLib::CControlUI* c = pm.FindControl(name);
  return c != nullptr ? std::string(c->GetText()) : "<missing>";
}

}  // namespace dubtest
