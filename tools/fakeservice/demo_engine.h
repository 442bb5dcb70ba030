#pragma once
// The demo school's scorer: the suite's own engine, loaded from an engine home (its
// bin/libPexapi.so, found at run time; the fake links no engine) and initialised once, on a
// thread of its own from construction (the engine takes seconds to load its models), while the
// scorer lives; a score asked for meanwhile waits for it. An evaluation is begun with its category
// (and region) and paper, given the recording's samples as they come (the engine's chain works on
// them meanwhile) and finished: the evaluation's end awaited, then the score, the speech exception
// and the result XML read. Score() does it with a whole recording, as the engine host scores a
// file. Evaluations may overlap while they take their samples (their engine calls take turns);
// their finishes, which run the chain's passes over the whole recording, one at a time.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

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
  // One evaluation of a recording given as it comes.
  class Evaluation {
   public:
    ~Evaluation();
    Evaluation(const Evaluation&) = delete;
    Evaluation& operator=(const Evaluation&) = delete;
    // The engine's code of the begin (0 when the evaluation takes samples).
    int Code() const { return code_; }
    // 16 kHz 16-bit mono samples (an odd byte waits for its pair); the engine's code.
    int Append(const std::string& pcm);
    // The input's end: the evaluation's score (code -1 when it did not end within a minute).
    EngineScore Finish();

   private:
    friend class DemoEngine;
    struct Ended;
    explicit Evaluation(DemoEngine& engine);
    // Bytes as the engine takes them (the first with the wave's head).
    int AppendRaw(const char* bytes, int size);
    DemoEngine& engine_;
    std::uint32_t instance_ = 0;  // the engine's instance handle
    bool created_ = false;
    std::unique_ptr<Ended> ended_;
    int code_ = -1;
    bool headed_ = false;  // the wave's head has gone with the first samples
    std::string odd_;      // a byte of a sample whose other byte is still to come
    bool finished_ = false;
  };
  // paper: the engine paper (enciphered, as the client's ppr files hold it). Waits for the
  // engine's loading; the evaluation's Code() tells whether it began.
  std::unique_ptr<Evaluation> Begin(const std::string& category, const std::string& region, const std::string& paper);
  // wave: a RIFF wave of 16 kHz 16-bit mono samples.
  EngineScore Score(const std::string& category, const std::string& region, const std::string& paper,
                    const std::string& wave);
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
  std::mutex lock_;        // one engine call at a time
  std::mutex finishLock_;  // one evaluation's finish at a time (taken before lock_)
  mutable std::mutex stateLock_;
  std::condition_variable loadedChanged_;
  bool loading_ = true;
  std::unique_ptr<Api> api_;
  std::function<void(const std::string&)> loaded_;
  std::thread loader_;
};

}  // namespace fake
