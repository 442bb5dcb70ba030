#pragma once
// The window factory's small frames that core services open or close: the loading window, the
// warning tip, the best-score tip, the translation guide and the overlay frame. Core code calls
// the static functions; the window factory installs the real implementation, tests a recorder.
#include <string>
#include <vector>

#include "platform/win/types.h"

class IFrameUtil {
 public:
  virtual ~IFrameUtil() = default;
  virtual int CloseLoading(int result) = 0;
  virtual void CloseTransLayoutFrame() = 0;
  virtual int ShowLoading(HWND parent, int mode, int timerId) = 0;
  virtual int ShowScoreBestTips(HWND parent, int tipValue, double score, bool better) = 0;
  virtual void ShowWarning(HWND parent, int kind, const std::string& text, int displayMs, int width, int height) = 0;
  virtual void ShowTranslationGuide(HWND parent) = 0;
};

class FrameUtil {
 public:
  static void Install(IFrameUtil* impl);  // not owned; null removes it
  static IFrameUtil* Current();

  static int CloseLoading(int result);
  static void CloseTransLayoutFrame();
  static int ShowLoading(HWND parent, int mode, int timerId);
  static int ShowScoreBestTips(HWND parent, int tipValue, double score, bool better);
  static void ShowWarning(HWND parent, int kind, const std::string& text, int displayMs, int width, int height);
  static void ShowTranslationGuide(HWND parent);
};

// Records every call; answers with the configured results. For tests of code that opens frames.
class RecordingFrameUtil : public IFrameUtil {
 public:
  struct Call {
    std::string name;
    std::string text;
    int a = 0;
    int b = 0;
    double score = 0;
  };
  std::vector<Call> calls;
  int loadingResult = 0;
  int bestTipsResult = 0;

  int CloseLoading(int result) override {
    calls.push_back({"CloseLoading", "", result});
    return 0;
  }
  void CloseTransLayoutFrame() override { calls.push_back({"CloseTransLayoutFrame"}); }
  int ShowLoading(HWND, int mode, int timerId) override {
    calls.push_back({"ShowLoading", "", mode, timerId});
    return loadingResult;
  }
  int ShowScoreBestTips(HWND, int tipValue, double score, bool better) override {
    calls.push_back({"ShowScoreBestTips", "", tipValue, better ? 1 : 0, score});
    return bestTipsResult;
  }
  void ShowWarning(HWND, int kind, const std::string& text, int displayMs, int, int) override {
    calls.push_back({"ShowWarning", text, kind, displayMs});
  }
  void ShowTranslationGuide(HWND) override { calls.push_back({"ShowTranslationGuide"}); }
};
