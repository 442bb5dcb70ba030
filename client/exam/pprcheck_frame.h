#pragma once
// CPPRCheckFrame: the only window of the paper check mode (class "PPRCheckFrame", layout
// "Layout\Assist\Assist_PPRCheck.xml", title "PPRCheck"). The tester types publish numbers
// ("paperlist", commas or line breaks between them), picks a test recording ("audio_1"
// selected: "\load\test.wav", else "\load\test_2.wav") and presses "check"; the run
// (CPPRCheckHandler) goes on a worker and reports by window messages. The window judges the
// engine host's "resultmark" answers (engine error codes, and whether the recognised text holds
// the item's words), keeps the tallies in "msg2", releases the run after 61 seconds without
// progress (timer 10000, every 10 s), and at the end lists the papers to check again or starts
// the cloud batch test. "close" ends the process from any state.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "client/frame/frame_skeleton.h"
#include "client/exam/pprcheck_handler.h"

class FrameMakers;

class EngineHostWatch;

// What the window reads of one engine answer.
struct PPRCheckAnswer {
  std::string id;
  std::string sender;
  std::string task;
  int msgcode = 0;
  std::string msgstr;
  std::string resultxml;
};

class CPPRCheckFrame : public FrameSkeleton {
 public:
  static constexpr UINT_PTR kTimerId = 10000;
  static constexpr UINT kTimerPeriodMs = 10000;
  static constexpr std::int64_t kReleaseAfterSeconds = 61;
  static constexpr int kPassRate = 60;

  // The run's window openers: the batch engine test opens through them. watch: the run's watch of
  // the engine host's tasks (AppContext::hostWatch), told of the check's tasks and their answers;
  // null: nothing is watched. states: the run's paper state cache (AppContext::paperStates), handed
  // to the window's run for its papers' acquisitions. init: the initialisation each check run
  // begins with, handed to the window's run (CPPRCheckHandler::ProgramInit).
  CPPRCheckFrame(const WindowOpeners& openers, const JobServices::Requests& requests, EngineHostWatch* watch,
                 PaperStateCache* states, CPPRCheckHandler::ProgramInit init);
  ~CPPRCheckFrame() override;

  DuiLib::LPCTSTR GetWindowClassName() const override { return "PPRCheckFrame"; }
  // WM_DESTROY also posts the quit message: the check mode's message loop ends.
  LRESULT OnClose(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  LRESULT OnTimer(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;

  // ---- the answer readers (pure) -----------------------------------------------------------------
  // False when the text is not a JSON object; missing members read as empty texts and 0. A
  // "resultmark" read is no longer watched by the watch given (none: nothing is told).
  static bool ParseAnswer(const std::string& text, PPRCheckAnswer& out, EngineHostWatch* watch);
  // The item id in a task id of three "_" parts; 0 for any other shape.
  static int ItemIdOfTask(const std::string& taskId);
  // The recognised text of a result for the item's category ("read_chapter" gets one blank
  // appended); empty for other categories or when the path is missing.
  static std::string RecognisedText(const std::string& category, const std::string& resultXml);
  // Lower-cased reference words found anywhere in the lower-cased recognised text, in percent
  // of the reference's words (integer); 0 without words.
  static int CalcMatchRate(const std::string& words, const std::string& recognised);
  // The item's reference words: its own word row, else its section's; empty when neither.
  static std::string GetItemWords(int itemId);

  // ---- state, for the window's owner and tests ----------------------------------------------------
  std::shared_ptr<CPPRCheckHandler> Handler() const { return handler_; }
  int Pending() const { return pending_; }
  int Successes() const { return successes_; }
  int Failures() const { return failures_; }
  int MissingFiles() const { return missingFiles_; }
  const std::set<std::string>& PapersToCheckAgain() const { return recheck_; }
  const std::map<std::string, std::string>& TaskDescriptions() const { return taskDescriptions_; }
  const std::string& PaperUnderTest() const { return paperNo_; }

  // Registers the window's maker with the window factory ("CPPRCheckFrame"); the maker keeps the
  // run's openers by reference and hands each window a copy, and each window's run the paper state
  // cache and the initialisation it keeps.
  static void RegisterMaker(FrameMakers& makers, const WindowOpeners& openers, const JobServices::Requests& requests,
                            EngineHostWatch* watch, PaperStateCache* states, CPPRCheckHandler::ProgramInit init);

 protected:
  const char* LayoutFile() const override { return "Layout\\Assist\\Assist_PPRCheck.xml"; }
  unsigned Routes() const override { return kSkeletonRoutes | kRouteTimer; }
  void InitWindow() override;
  void OnClick(DuiLib::TNotifyUI& msg) override;
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;

 private:
  void StartCheck();
  LRESULT OnCopyData(const COPYDATASTRUCT* data);
  void OnRunEnd();
  void ShowTally();
  static std::int64_t NowSeconds();

  DuiLib::CControlUI* msg_ = nullptr;
  DuiLib::CControlUI* msg2_ = nullptr;
  DuiLib::CControlUI* check_ = nullptr;
  int pending_ = 0;
  int successes_ = 0;
  int failures_ = 0;
  int missingFiles_ = 0;
  std::int64_t lastProgress_ = 0;
  std::string paperNo_;
  std::map<std::string, std::string> taskDescriptions_;
  std::set<std::string> recheck_;
  EngineHostWatch* const watch_;
  std::shared_ptr<CPPRCheckHandler> handler_;
};
