// Opening a dub against the fake service: the structure, the material resources, the loading
// window and the page request to the main window.
#include <gtest/gtest.h>

#include <cjson/cJSON.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "client/core/dub_data.h"
#include "client/core/main_window_record.h"
#include "client/core/window_openers_front.h"
#include "client/core/main_wnd_records.h"
#include "client/core/vek_global.h"
#include "client/core/window_messages.h"
#include "client/db/tbl_opr.h"
#include "client/practice/dub/dub_util.h"
#include "tests/client/core/testutil/recording_openers.h"
#include "tests/client/server/testutil/score_fixture.h"
#include "tests/platform/win/testutil/fn_window.h"
#include "tools/fakeservice/dub_routes.h"

namespace dub_open_test {

// The loading window as the open job sees it: shown on the test thread, closed from the pool.
class LoadingRecorder : public RecordingOpeners {
 public:
  int ShowLoading(HWND, int delay, int timeout) override {
    std::lock_guard<std::mutex> lock(lock_);
    shown_.push_back({delay, timeout});
    return 0;
  }
  int CloseLoading(int code) override {
    std::lock_guard<std::mutex> lock(lock_);
    closed_.push_back(code);
    return 0;
  }
  std::vector<int> Closed() {
    std::lock_guard<std::mutex> lock(lock_);
    return closed_;
  }
  std::vector<std::pair<int, int>> Shown() {
    std::lock_guard<std::mutex> lock(lock_);
    return shown_;
  }

 private:
  std::mutex lock_;
  std::vector<std::pair<int, int>> shown_;
  std::vector<int> closed_;
};

struct OpenRequest {
  std::string page;      // the first text
  std::string homework;  // the text the practice window takes as its homework id
  int module = 0;
};

class DubOpenTest : public ScoreFixture {
 protected:
  // The test's own dubbing data, as the run's context holds one.
  DubData dubs_;
  void SetUp() override {
    ScoreFixture::SetUp();
    mainFn_ = [this](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
      if (m == WM_OPEN_DUB_PRACTICE) {
        std::unique_ptr<MainWndMsgParam> request(reinterpret_cast<MainWndMsgParam*>(w));
        opened_.push_back({request->id.GetString(), request->name.GetString(), request->number5});
        return 0;
      }
      return DefWindowProc(h, m, w, l);
    };
    main_ = wintest::MakeWindow(&mainFn_, "Vek", nullptr, 0);
    mainWindow_.Set(main_);
    dubs_.ClearDubForTest();
    fake::AddDubStructRoute(*service_, {{"31", fake::DubStructBody("31", {{"m31a", "00:00:01,000", "00:00:02,500"},
                                                                           {"m31b", "00:00:03,000", "00:00:04,000"}})},
                                        {"32", fake::DubStructBody("32", {{"m32a", "00:00:00,500", "00:00:01,000"}})}});
    fake::AddMaterialResRoute(*service_);
  }
  void TearDown() override {
    ::DestroyWindow(main_);
    dubs_.ClearDubForTest();
    ScoreFixture::TearDown();
  }

  // Opens the dub and waits (bounded) for its page request.
  void OpenAndWait(const char* dubId) {
    const std::size_t before = opened_.size();
    DubUtil::OpenDub(dubs_, main_, "DubListFrame", dubId, 4, WindowOpeners(&loading_, &mainWindow_),
                     services_.requests);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (opened_.size() == before && std::chrono::steady_clock::now() < end) {
      wintest::Pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(opened_.size(), before + 1) << "no page request for dub " << dubId;
  }
  std::vector<std::string> BatchIds(int call) {
    cJSON* batch = cJSON_Parse(service_->Calls("g/set/material-res").at(call).Param("batch").c_str());
    std::vector<std::string> ids;
    const cJSON* item = nullptr;
    cJSON_ArrayForEach(item, batch) ids.push_back(cJSON_GetObjectItem(item, "material_id")->valuestring);
    cJSON_Delete(batch);
    return ids;
  }

  LoadingRecorder loading_;
  wintest::Handler mainFn_;
  HWND main_ = nullptr;
  MainWindowRecord mainWindow_;  // the run's record, naming main_
  std::vector<OpenRequest> opened_;
};

TEST_F(DubOpenTest, OpeningFetchesTheWorkStoresItsResourcesAndAsksForThePracticeWindow) {
  OpenAndWait("31");
  const fake::ServiceCall call = service_->Calls("m/dub/struct").at(0);
  const std::vector<std::string> names = call.ParamNames();
  ASSERT_GE(names.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 3),
            (std::vector<std::string>{"token", "resource_id", "dub_id"}));
  EXPECT_EQ(call.Param("resource_id"), "R9");
  EXPECT_EQ(call.Param("dub_id"), "31");
  DubStruct dub = dubs_.GetCurrentDub();
  EXPECT_EQ(dub.id, "31");
  ASSERT_EQ(dub.sentences.size(), 2u);
  EXPECT_EQ(dub.sentences[0].duration_ms, 1500);
  EXPECT_EQ(CTblOpr::getPprResIdByMaterial("m31b", ""), "res-m31b");
  EXPECT_EQ(opened_.back().page, "DubListFrame");
  EXPECT_EQ(opened_.back().homework, "") << "a work opened from the list is no homework";
  EXPECT_EQ(opened_.back().module, 4);
  EXPECT_EQ(loading_.Shown(), (std::vector<std::pair<int, int>>{{0, 0}}));
  EXPECT_EQ(loading_.Closed(), std::vector<int>{0});

  // The second dub's resource request carries the first dub's material ids too.
  OpenAndWait("32");
  EXPECT_EQ(BatchIds(1), (std::vector<std::string>{"m31a", "m31b", "m32a"}));
  EXPECT_EQ(CTblOpr::getPprResIdByMaterial("m32a", ""), "res-m32a");
}

TEST_F(DubOpenTest, AFailedFetchStillClosesTheLoadingWindowAndKeepsWhatWasStored) {
  OpenAndWait("31");
  // The work is unknown and the resource route is gone: the open still ends in the practice
  // window's request, the previous dub stays current and no stored resource is blanked.
  service_->RemoveRoute("g/set/material-res");
  OpenAndWait("99");
  EXPECT_EQ(dubs_.GetCurrentDub().id, "31");
  EXPECT_EQ(loading_.Closed(), (std::vector<int>{0, 0}));
  EXPECT_EQ(opened_.size(), 2u);
  EXPECT_EQ(CTblOpr::getPprResIdByMaterial("m31a", ""), "res-m31a");
}

}  // namespace dub_open_test
