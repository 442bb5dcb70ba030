#include "client/core/client_call.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "audio/format/wav_file.h"
#include "client/core/app_paths.h"
#include "client/core/item_window_kind_record.h"
#include "client/core/mic_recorder.h"
#include "client/core/window_messages.h"
#include "platform/win/file.h"
#include "platform/win/module.h"
#include "tests/platform/win/testutil/fn_window.h"
#include "tests/platform/win/testutil/scratch.h"

namespace {

// One received message, with the text already copied out of the posted buffer, so it stays
// readable after that buffer is freed.
struct Posted {
  std::string window;
  UINT message;
  std::string text;
  LPARAM lParam;
};

// Top-level windows with the titles of the addressees; each records (and frees) what it gets.
class ClientCallTest : public ::testing::Test {
 protected:
  // The windows go first, because they use handlers owned by handlers_, which lives until the
  // fixture itself is destroyed.
  void TearDown() override {
    for (HWND w : windows_) DestroyWindow(w);
  }
  void Open(const std::string& title) {
    // Each handler sits in its own heap allocation, so the pointer given to the window stays valid
    // when a later Open makes the vector grow.
    handlers_.push_back(std::make_unique<wintest::Handler>([this, title](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
      if (m == WM_RECORD_COMMAND || m == WM_WORD_SOUND || m == WM_CHOICE_ANSWER) {
        // wParam carries a new[] character array that the receiver owns. It has to be copied into
        // posted_ before the delete[], and the message must not reach DefWindowProc, which would
        // leave the array unfreed.
        char* text = reinterpret_cast<char*>(w);
        posted_.push_back({title, m, text, l});
        delete[] text;
        return 0;
      }
      return DefWindowProc(h, m, w, l);
    }));
    HWND w = wintest::MakeWindow(handlers_.back().get(), title.c_str(), nullptr);
    ASSERT_NE(w, nullptr);
    windows_.push_back(w);
  }
  // Lookup is expected to return S_OK even for a name the object does not know; such a name shows
  // as the id -1.
  DISPID Id(const char16_t* name) {
    DISPID id = -1;
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    EXPECT_EQ(call_->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK);
    return id;
  }
  // Passes the text as the single BSTR argument and pumps the queue before returning, so posted_
  // is up to date when the caller looks at it.
  HRESULT Call(const char16_t* name, const char16_t* text) {
    VARIANT arg;
    arg.vt = VT_BSTR;
    arg.bstrVal = SysAllocString(text);
    DISPPARAMS params;
    params.rgvarg = &arg;
    params.cArgs = 1;
    HRESULT hr = call_->Invoke(Id(name), IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
    // The string is freed before the pump delivers anything, so the posted message has to carry
    // its own copy of the text.
    SysFreeString(arg.bstrVal);
    wintest::Pump();
    return hr;
  }

  // The object is reference counted, so the unique_ptr gives up its one reference through Release
  // instead of deleting it.
  struct Releaser {
    void operator()(CClientCall* c) const { c->Release(); }
  };
  // Declared before call_ so that it outlives it: the call looks at this record each time, which
  // is why a SetKind after construction changes the addressee.
  ItemWindowKindRecord kind_;  // the test's run's item-window kind, which the call is handed
  std::unique_ptr<CClientCall, Releaser> call_{new CClientCall(kind_)};
  std::vector<std::unique_ptr<wintest::Handler>> handlers_;
  std::vector<HWND> windows_;
  std::vector<Posted> posted_;
};

// Matching is case-sensitive: "playrecord" gets -1 just like the unknown "Other".
TEST_F(ClientCallTest, NamesAreMatchedExactly) {
  struct Case {
    const char16_t* name;
    DISPID id;
  } cases[] = {{u"PlayRecord", 100}, {u"PauseRecord", 101}, {u"StopRecord", 102}, {u"PlayWord", 103},
               {u"StopWord", 104},   {u"PauseWord", 105},   {u"ReturnChoose", 106}, {u"playrecord", -1},
               {u"Other", -1}};
  for (const Case& c : cases) EXPECT_EQ(Id(c.name), c.id);
}

// Under the kind "Practice" the record calls still go to the window with the plain title, while
// the word calls go to the practice window. The last number in each expected line is lParam, which
// tells PlayRecord (1) from StopRecord (3) but is 2 for both StopWord and PauseWord.
TEST_F(ClientCallTest, CallsReachTheirAddressees) {
  Open("NorvaneVek中学");
  Open("NorvaneVek中学-同步练习");
  Open("NorvaneVek中学-模考模式");
  kind_.SetKind("Practice");
  EXPECT_EQ(Call(u"PlayRecord", u"rec 录音"), S_OK);
  Call(u"StopRecord", u"r");
  Call(u"StopWord", u"w1");
  Call(u"PauseWord", u"w2");
  kind_.SetKind("Examine");  // no practice-mode window: the mock-exam window
  Call(u"ReturnChoose", u"{\"a\":1}");
  kind_.SetKind("Listen");  // no addressee
  // Having no window to address is not an error for the caller: the result is still S_OK and
  // nothing is added to posted_.
  EXPECT_EQ(Call(u"ReturnChoose", u"x"), S_OK);
  Call(u"PlayWord", u"x");
  std::vector<std::string> seen;
  for (const Posted& p : posted_) {
    seen.push_back(p.window + "|" + std::to_string(p.message) + "|" + p.text + "|" + std::to_string(p.lParam));
  }
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "NorvaneVek中学|1137|rec 录音|1",
                      "NorvaneVek中学|1137|r|3",
                      "NorvaneVek中学-同步练习|1146|w1|2",
                      "NorvaneVek中学-同步练习|1146|w2|2",
                      "NorvaneVek中学-模考模式|1149|{\"a\":1}|0",
                  }));
}

// The module window is the one of the run whose kind the call was handed: another run's item
// window of another kind changes nothing.
TEST_F(ClientCallTest, TheModuleWindowFollowsTheKindTheCallWasHanded) {
  Open("NorvaneVek中学-同步练习");
  Open("NorvaneVek中学-专项训练");
  ItemWindowKindRecord otherRun;
  otherRun.SetKind("Special");
  kind_.SetKind("Practice");
  Call(u"PlayWord", u"w1");
  std::unique_ptr<CClientCall, Releaser> other{new CClientCall(otherRun)};
  // Call works through call_, so swapping lets the same helper drive the other run's object.
  call_.swap(other);
  Call(u"PlayWord", u"w2");
  // Swapped back so that the object tied to otherRun is released at the end of this test body.
  // Left in call_, it would outlive the local record it was made over.
  call_.swap(other);
  ASSERT_EQ(posted_.size(), 2u);
  EXPECT_EQ(posted_[0].window, "NorvaneVek中学-同步练习");
  EXPECT_EQ(posted_[1].window, "NorvaneVek中学-专项训练");
}

TEST_F(ClientCallTest, CallsWithoutATextArgumentPostNothing) {
  Open("NorvaneVek中学");
  DISPPARAMS none;
  EXPECT_EQ(call_->Invoke(100, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr), DISP_E_BADPARAMCOUNT);
  VARIANT number;
  number.vt = VT_I4;
  number.lVal = 5;
  DISPPARAMS one;
  one.rgvarg = &number;
  one.cArgs = 1;
  EXPECT_EQ(call_->Invoke(100, IID_NULL, 0, DISPATCH_METHOD, &one, nullptr, nullptr, nullptr), DISP_E_TYPEMISMATCH);
  // An unknown id is accepted before its arguments are looked at: the same empty list that fails
  // for 100 gives S_OK for 999.
  EXPECT_EQ(call_->Invoke(999, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr), S_OK);
  wintest::Pump();
  EXPECT_TRUE(posted_.empty());

  void* object = nullptr;
  EXPECT_EQ(call_->QueryInterface(IID_IDispatch, &object), S_OK);
  EXPECT_EQ(object, static_cast<IDispatch*>(call_.get()));
  // QueryInterface added a reference, so the count goes from 2 back to 1, and that last one
  // belongs to call_.
  EXPECT_EQ(call_->Release(), 1u);
  GUID other = {1, 2, 3, {4}};
  EXPECT_EQ(call_->QueryInterface(other, &object), E_NOINTERFACE);
  // object still held the earlier pointer, so this shows that a refused interface overwrites it
  // with null.
  EXPECT_EQ(object, nullptr);
}

class MicRecorderTest : public ::testing::Test {
 protected:
  // The recorder looks for its module in the application directory, here an empty scratch folder
  // until Install runs. Boxes are recorded and answered at once, so none waits for a user.
  void SetUp() override {
    AppPaths::SetAppDirectoryForTest(dir_.c_str());
    SetMessageBoxPresenter([this](HWND, const std::string& text, const std::string&, UINT) {
      boxes_.push_back(text);
      return 1;
    });
  }
  void TearDown() override {
    // The presenter captures this fixture, so it must be removed before the fixture goes away.
    SetMessageBoxPresenter(nullptr);
    AppPaths::SetAppDirectoryForTest("");
  }
  // Copies one built variant of the fake module, "full" or "partial", into the application
  // directory under the one name the recorder loads.
  void Install(const char* variant) {
    std::string bytes;
    ASSERT_TRUE(win::ReadFileBytes(std::string(VEK_TEST_BIN_DIR) + "/fakemictap_" + variant + "/libMicTap.so", &bytes));
    ASSERT_TRUE(win::WriteFileBytes(dir_ + "/libMicTap.so", bytes));
  }
  testutil::ScratchDir scratch_{"/tmp/vek-mrt-XXXXXX"};
  std::string dir_ = scratch_.path();
  std::vector<std::string> boxes_;
};

std::vector<std::string> g_data;
void OnData(const char* data, int count) { g_data.emplace_back(data, count); }

TEST_F(MicRecorderTest, StartAndStopDriveTheModule) {
  Install("full");
  CMicRecorder recorder;
  // Loading the same path again gives the module instance the recorder uses, so the journal read
  // here holds the recorder's own calls.
  HMODULE module = LoadLibrary((dir_ + "\\MicTap.dll").c_str());
  ASSERT_NE(module, nullptr);
  auto journal = reinterpret_cast<const char* (*)()>(GetProcAddress(module, "FakeMicTapJournal"));
  auto clear = reinterpret_cast<void (*)()>(GetProcAddress(module, "FakeMicTapClear"));
  ASSERT_TRUE(journal && clear);
  clear();
  recorder.StopRecord();  // nothing started: neither Stop nor Releae
  EXPECT_STREQ(journal(), "");
  std::string wav = dir_ + "/a.wav";
  recorder.StartRecord(wav.c_str(), &OnData);
  recorder.StopRecord();
  recorder.StopRecord();
  // Format and file path must be set before Start. The second StopRecord adds nothing, so Stop and
  // Releae each appear once.
  EXPECT_EQ(std::string(journal()), "SetFormat(1,16,16000);SetMediaFilePath(" + wav + ");Start;Stop;Releae;");
  EXPECT_EQ(g_data.size(), 1u);
  EXPECT_TRUE(win::PathExists(wav));
  EXPECT_TRUE(boxes_.empty());
  // A fresh installation has no recording folder yet: the recording makes it.
  const std::string fresh = dir_ + "/userdata/record/b.wav";
  recorder.StartRecord(fresh.c_str(), &OnData);
  recorder.StopRecord();
  EXPECT_TRUE(win::IsDirectory(dir_ + "/userdata/record"));
  EXPECT_TRUE(win::PathExists(fresh));
}

// A held recording (a question over the paper): what the microphone takes meanwhile reaches
// neither the caller nor the file, which keeps what came before and after.
TEST_F(MicRecorderTest, WhatIsTakenWhileHeldIsCutFromTheCallbackAndTheFile) {
  Install("full");
  CMicRecorder recorder;
  HMODULE module = LoadLibrary((dir_ + "\\MicTap.dll").c_str());
  ASSERT_NE(module, nullptr);
  auto feed = reinterpret_cast<void (*)(char, int)>(GetProcAddress(module, "FakeMicTapFeed"));
  ASSERT_NE(feed, nullptr);
  // The global keeps what earlier tests in this process received, so it is emptied before
  // counting.
  g_data.clear();
  const std::string wav = dir_ + "/held.wav";
  recorder.StartRecord(wav.c_str(), &OnData);  // the module hands 1 2 3 4 at once
  feed('a', 6);
  recorder.Hold(true);
  feed('h', 10);
  feed('h', 4);
  recorder.Hold(false);
  feed('b', 2);
  recorder.Hold(true);
  feed('h', 2);
  recorder.Hold(false);
  // Offsets count all bytes taken, held ones included. The 4 bytes at the start and 6 fed make 10,
  // the held 10 and 4 reach 24, two heard bytes reach 26, and two more held reach 28.
  EXPECT_EQ(CMicRecorder::HeldRanges(), (std::vector<std::pair<std::size_t, std::size_t>>{{10, 24}, {26, 28}}));
  recorder.StopRecord();
  std::string heard;
  for (const std::string& d : g_data) heard += d;
  EXPECT_EQ(heard, std::string("\1\2\3\4", 4) + "aaaaaabb");
  std::string bytes;
  ASSERT_TRUE(win::ReadFileBytes(wav, &bytes));
  // 28 bytes were taken and 14 + 2 were held, so 12 remain behind the 44-byte header.
  ASSERT_EQ(bytes.size(), 44u + 12u);
  EXPECT_EQ(bytes.substr(44), std::string("\1\2\3\4", 4) + "aaaaaabb");
  // Byte 40 is the lowest byte of the little-endian data size in a 44-byte wav header, and 12 fits
  // in it.
  EXPECT_EQ(static_cast<unsigned char>(bytes[40]), 12u) << "the data size follows the cut";
  // Holding with no recording changes nothing; a recording never held keeps every byte.
  recorder.Hold(true);
  recorder.StartRecord(wav.c_str(), &OnData);
  feed('c', 4);
  recorder.StopRecord();
  ASSERT_TRUE(win::ReadFileBytes(wav, &bytes));
  // The 8 bytes are the 4 handed over at the start and the 4 fed, so the Hold made before
  // StartRecord did not carry over.
  EXPECT_EQ(bytes.size(), 44u + 8u);
}

// The cut of held ranges from a wav file: ranges beyond the samples are ignored, an unreadable
// file is left alone.
TEST(MicRecorderCut, RangesAreRemovedFromTheSamples) {
  testutil::ScratchDir scratch("/tmp/vek-cut-XXXXXX");
  const std::string wav = scratch.path() + "/c.wav";
  const audio::PcmHead head = audio::MakePcmHead(audio::kSpeechFormat, 10);
  // Ranges are half-open byte offsets into the original samples, not into the shortened data:
  // {2,4} and {6,8} drop "23" and "67" and leave "014589". A range that runs past the end, such as
  // {8,20}, cuts up to the end.
  struct Case {
    std::vector<std::pair<std::size_t, std::size_t>> ranges;
    const char* kept;
  } cases[] = {{{}, "0123456789"},
               {{{0, 2}}, "23456789"},
               {{{2, 4}, {6, 8}}, "014589"},
               {{{8, 20}}, "01234567"},
               {{{12, 14}}, "0123456789"}};
  for (const Case& c : cases) {
    // Written anew for each case, because the cut changes the file in place.
    ASSERT_TRUE(win::WriteFileBytes(wav, std::string(head.begin(), head.end()) + "0123456789"));
    ASSERT_TRUE(CMicRecorder::CutSamples(wav.c_str(), c.ranges));
    std::string bytes;
    ASSERT_TRUE(win::ReadFileBytes(wav, &bytes));
    EXPECT_EQ(bytes.substr(44), c.kept);
    std::size_t offset = 0, size = 0;
    ASSERT_TRUE(audio::FindDataChunk(bytes.data(), bytes.size(), &offset, &size));
    // The size is read from the header, so the cut must rewrite it as well as drop the bytes.
    EXPECT_EQ(size, std::string(c.kept).size());
  }
  ASSERT_TRUE(win::WriteFileBytes(wav, "not a wav"));
  EXPECT_FALSE(CMicRecorder::CutSamples(wav.c_str(), {{0, 2}}));
  std::string bytes;
  ASSERT_TRUE(win::ReadFileBytes(wav, &bytes));
  EXPECT_EQ(bytes, "not a wav");
}

// The missing module is reported when a recording is asked for; stopping (as every window does
// on its way out) shows nothing, so closing a window never waits on a second box.
TEST_F(MicRecorderTest, MissingModuleOrFunctionIsReportedOnlyWhenRecordingIsAsked) {
  // The empty name installs nothing and so tests a missing module; "partial" then tests one that
  // loads without all it needs.
  for (const char* variant : {"", "partial"}) {
    if (*variant) Install(variant);
    boxes_.clear();
    {
      // The inner scope ends this recorder before the file check, and the next pass starts with a
      // new one.
      CMicRecorder recorder;
      recorder.StopRecord();  // a window closed before it recorded
      EXPECT_TRUE(boxes_.empty()) << variant;
      recorder.StartRecord((dir_ + "/b.wav").c_str(), &OnData);
      EXPECT_FALSE(recorder.IsRecording());
      recorder.StopRecord();
      recorder.StopRecord();
      // One StartRecord and three StopRecord calls leave exactly one box.
      EXPECT_EQ(boxes_, (std::vector<std::string>(1, "录音模块加载失败, 请重启程序"))) << variant;
      EXPECT_FALSE(recorder.CheckLoaded());
      EXPECT_EQ(boxes_.size(), 2u) << "an explicit check reports too";
    }
    EXPECT_FALSE(win::PathExists(dir_ + "/b.wav"));
  }
}

}  // namespace
