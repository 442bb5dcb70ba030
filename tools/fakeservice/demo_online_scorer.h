#pragma once
// The demo school's online file scoring ("audio/mark", online_score.h) on its engine
// (demo_engine.h): a mark's upload, the Ogg Speex stream the client encodes (or a wav file as it
// is), decoded back to 16 kHz samples with Wavesmith and scored, whole, against the job's
// engine paper (a dubbing sentence's) or the paper of the job's word (school.json
// "word_papers"). An upload that does not decode, or a job with no paper, gets a score code and
// no score: the poll always finishes.
#include <map>
#include <string>

#include "tools/fakeservice/demo_engine.h"
#include "tools/fakeservice/online_score.h"

namespace fake {

class DemoOnlineScorer {
 public:
  // The score codes of a job that is not scored.
  static constexpr int kUndecodable = 7;  // Wavesmith's "decoding failed"
  static constexpr int kNoPaper = 8;      // no engine paper for the material

  // wordPapers: word -> its engine paper (enciphered). The engine must outlive the scorer.
  DemoOnlineScorer(DemoEngine& engine, std::map<std::string, std::string> wordPapers)
      : engine_(engine), wordPapers_(std::move(wordPapers)) {}

  MarkScore Score(const MarkJob& job) const;

  // A RIFF wave of 16 kHz 16-bit mono samples of an upload: an Ogg Speex stream decoded, a wav
  // file as it is; "" when it is neither or does not decode.
  static std::string ToWave(const std::string& upload);

 private:
  DemoEngine& engine_;
  std::map<std::string, std::string> wordPapers_;
};

}  // namespace fake
