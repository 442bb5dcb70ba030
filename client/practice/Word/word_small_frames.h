#pragma once
// The word tab's small windows, opened through the window openers (ShowWordSel,
// ShowWordPracSetting, ShowWordSetting, ShowWordTip):
//   CWordSelFrame ("WordSelFrame"): a unit's unfinished practice: continue (1), start again (2,
//     after a confirmation) or cancel (3); modal over the list window, which gets the code.
//   CWordPracSettingFrame ("WordPracSettingFrame"): a new practice's pool (not mastered / all),
//     number of words and mode (full / quick study) with the estimated time; "开始练习" loads the
//     words' structures behind the loading window and asks for the practice window (1297).
//   CWordSettingFrame ("WordSettingFrame"): "WordList"/"MaskTrans" and "WordList"/"WordCount".
//   CWordTipFrame ("WordTipFrame"): one word beside the practice window (phonetics with audio,
//     translation, examples); it closes once it is no longer the foreground window.
// Alt+F4 on any of them ends the client's message loop, as on every simple frame. The windows
// that ask or load open their confirmation and loading windows through the openers their maker
// hands them; the practice settings read and fill the run's word stores.
#include <memory>
#include <vector>

#include "client/core/window_openers_front.h"
#include "client/frame/frame_skeleton.h"
#include "client/practice/Word/word_data.h"

class FrameMakers;

class CWordSelFrame : public FrameSkeleton {
 public:
  explicit CWordSelFrame(const WindowOpeners& openers) : m_openers(openers) {}
  static constexpr UINT kContinue = 1;
  static constexpr UINT kStartAgain = 2;
  static constexpr UINT kCancel = 3;
  DuiLib::LPCTSTR GetWindowClassName() const override { return "WordSelFrame"; }

 protected:
  const char* LayoutFile() const override { return "Layout\\Word\\WordSelFrame.xml"; }
  void OnClick(DuiLib::TNotifyUI& msg) override;

 private:
  const WindowOpeners m_openers;
};

class CWordPracSettingFrame : public FrameSkeleton {
 public:
  // The words' structures are requested through the request services handed (a copy).
  CWordPracSettingFrame(int notMastered, int total, WordStores& stores, const WindowOpeners& openers,
                        const JobServices::Requests& requests)
      : m_notMastered(notMastered), m_total(total), m_stores(stores), m_openers(openers), m_requests(requests) {}
  DuiLib::LPCTSTR GetWindowClassName() const override { return "WordPracSettingFrame"; }

  // "全部" is 0, "12个" is 12.
  static int CountOfText(const CString& text);
  // The minutes of count words at secondsPerWord, at least 1: "预计时长%.0lf分钟".
  static CString EstimateText(int count, int secondsPerWord);

 protected:
  const char* LayoutFile() const override { return "Layout\\Word\\WordPracSetting.xml"; }
  void InitWindow() override;
  void Notify(DuiLib::TNotifyUI& msg) override;
  void OnClick(DuiLib::TNotifyUI& msg) override;
  void OnSelectChanged(DuiLib::TNotifyUI& msg) override;

 private:
  bool Selected(const char* option);
  // The words of the pool chosen.
  int Pool();
  // The count list for the pool; after the first time the chosen count is kept where the pool
  // still holds it, else it becomes "全部".
  void FillCountList(bool first);
  CString CountText();
  void SetCountText(const CString& text);
  void UpdateTime();
  void UpdateTip();
  void Start();

  int m_notMastered = 0;
  int m_total = 0;
  WordStores& m_stores;
  const WindowOpeners m_openers;
  const JobServices::Requests m_requests;
  DuiLib::CComboUI* m_count = nullptr;
};

class CWordSettingFrame : public FrameSkeleton {
 public:
  DuiLib::LPCTSTR GetWindowClassName() const override { return "WordSettingFrame"; }

 protected:
  const char* LayoutFile() const override { return "Layout\\Word\\WordSetting.xml"; }
  void InitWindow() override;
  void OnClick(DuiLib::TNotifyUI& msg) override;
};

class CWordTipFrame : public FrameSkeleton {
 public:
  static constexpr UINT_PTR kForegroundTimer = 99999;
  static constexpr UINT kForegroundCheckMs = 500;
  // The tip over the owner, its phonetic page in the data folder given (the run's configuration's).
  CWordTipFrame(HWND owner, WordExData word, CString dataFolder)
      : m_owner(owner), m_word(std::move(word)), m_dataFolder(std::move(dataFolder)) {}
  ~CWordTipFrame() override;
  DuiLib::LPCTSTR GetWindowClassName() const override { return "WordTipFrame"; }

 protected:
  const char* LayoutFile() const override { return "Layout\\Word\\WordTip.xml"; }
  unsigned Routes() const override { return kSkeletonRoutes | kRouteTimer; }
  void InitWindow() override;
  void OnClick(DuiLib::TNotifyUI& msg) override;
  LRESULT OnTimer(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  // WM_DESTROY stops the timer.
  LRESULT OnClose(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  // Shown, the tip takes the foreground (as a window shown active does on the desktop).
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;

 private:
  HWND m_owner = nullptr;
  WordExData m_word;
  CString m_dataFolder;
};

// The structures of the words loaded into the store on the pool (1000 ms later,
// WordUtil::RequestWordStruct through the request services) while the openers' loading window
// runs over the owner: the request's result, -1 when the pool refused.
int RunWordStructLoad(const JobServices::Requests& requests, HWND owner, std::vector<int> wordIds,
                      WordStructStore& structure, const WindowOpeners& openers);

// The makers of the four windows (frame classes "CWordSelFrame", "CWordPracSettingFrame",
// "CWordSettingFrame", "CWordTipFrame"), over the run's stores, openers and request services
// (which outlive them).
void RegisterWordSmallFrames(FrameMakers& makers, WordStores& stores, const WindowOpeners& openers,
                             const JobServices::Requests& requests);
