#pragma once
// Tests only: the online scoring fake's scorer on the shipped engine. A private engine home
// copied from the staged one holds the interface library, the modules of the read_word chain and
// the configuration; the interface is loaded and initialised once while the scorer lives. Each
// job's upload (the Ogg Speex stream the client encodes, decoded back to 16 kHz PCM with
// Wavesmith, or a wav file as it is) is scored, whole, against the job's engine paper when it has
// one (a dubbing sentence's), else a read_word paper of the job's word: its readings from the
// staged dictionary, enciphered by the engine tests' paper helper.
// The result is the engine's: its code, the total score (0 to 5) and the result XML. One job
// at a time.
#include <memory>
#include <mutex>
#include <string>

#include "tools/fakeservice/online_score.h"

namespace fake_engine {

class EngineScorer {
 public:
  EngineScorer();
  ~EngineScorer();
  EngineScorer(const EngineScorer&) = delete;
  EngineScorer& operator=(const EngineScorer&) = delete;

  // The interface was loaded and initialised.
  bool Ready() const;
  fake::MarkScore Score(const fake::MarkJob& job);
  // Score as the fake's scorer (this object must outlive the fake's jobs).
  fake::MarkScorer AsScorer();
  // The engine home's logs, for a failure's message.
  std::string Logs() const;

  // A wav file's bytes (16 kHz, mono, 16 bits) of an upload: an Ogg Speex stream decoded, a wav
  // file as it is; "" when it is neither or does not decode.
  static std::string ToWave(const std::string& upload);

  // A job's score code when its upload does not decode (Wavesmith's "decoding failed").
  static constexpr int kUndecodable = 7;

 private:
  struct Impl;
  std::mutex lock_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace fake_engine
