#pragma once
// The demo school's scorer: the suite's own engine, loaded from an engine home (its
// bin/libPexapi.so, found at run time; the fake links no engine) and initialised once, on a
// thread of its own from construction (the engine takes seconds to load its models), while the
// scorer lives; a score asked for meanwhile waits for it. A recording is scored whole, as the engine host scores a file: the category (and
// region) set, the paper given, the wave appended, the evaluation's end awaited, then the score,
// the speech exception and the result XML read; one such evaluation at a time. Or it is scored as
// it arrives (Begin, Append, Finish: a stream's parts appended as they come, so the engine works
// on the answer while the student speaks), each such evaluation by itself.
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "engine/api/pexapi.h"

namespace fake {

struct EngineScore {
  int code = -1;        // the engine's result code, 0 when scored
  float score = 0;      // 0 to 5
  int exception = 0;    // the speech exception the client is told of (28673 silence, 28676 off topic), else 0
  std::string xml;      // the result XML
};

class DemoEngine {
 public:
  // engineHome: the folder holding bin/libPexapi.so, cfg/ and data/. loaded is called once, on
  // the loading thread, with "" when the engine is ready, else why it is not.
  explicit DemoEngine(const std::string& engineHome, std::function<void(const std::string&)> loaded = nullptr);
  ~DemoEngine();
  DemoEngine(const DemoEngine&) = delete;
  DemoEngine& operator=(const DemoEngine&) = delete;

  // Waits for the loading (at most the given time); true when the engine is ready.
  bool WaitReady(int seconds);
  // Why the engine is not ready ("" when it is, or while it loads).
  std::string Error() const;
  // paper: the engine paper (enciphered, as the client's ppr files hold it); wave: a RIFF wave of
  // 16 kHz 16-bit mono samples.
  EngineScore Score(const std::string& category, const std::string& region, const std::string& paper,
                    const std::string& wave);
  // An evaluation of audio given as it arrives.
  class Session {
   public:
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    // Appends 16 kHz 16-bit mono samples (an odd byte kept for the next part); the engine's code.
    int Append(const std::string& pcm);
    // Ends the input and reads the result as Score does.
    EngineScore Finish();

   private:
    friend class DemoEngine;
    struct State;
    explicit Session(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
  };
  // An evaluation begun (the category and region set, the paper given), or null with *code when
  // the engine is not ready (without waiting for it) or refuses it.
  std::unique_ptr<Session> Begin(const std::string& category, const std::string& region, const std::string& paper,
                                 int* code);
  // Parses a paper's text in a category into the binary paper the engine scores with (the form
  // of the papers whose text the engine does not read while it scores, such as "topic"); the
  // engine's code, 0 with *binary set when parsed. The engine home needs the paper compiler's
  // dictionaries (the staged home holds none: tools/demoschool/paper_home.h).
  int ParsePaper(const std::string& category, const std::string& text, std::string* binary);
  // A RIFF wave of 16 kHz 16-bit mono PCM samples.
  static std::string Wave(const std::string& pcm);

 private:
  struct Api;
  void Load(const std::string& engineHome);
  // An instance of the category (and region) with the paper given, its status reported to
  // onStatus; the engine's code (nothing left open on a refusal).
  int Open(const std::string& category, const std::string& region, const std::string& paper,
           PXE_STATUS_CALLBACK onStatus, void* user, HPXEINST* h);
  // The score, speech exception and result XML of an instance whose evaluation has ended.
  EngineScore Result(HPXEINST h);
  std::mutex lock_;  // one evaluation at a time
  mutable std::mutex stateLock_;
  std::condition_variable loadedChanged_;
  bool loading_ = true;
  std::unique_ptr<Api> api_;
  std::function<void(const std::string&)> loaded_;
  std::thread loader_;
};

}  // namespace fake
