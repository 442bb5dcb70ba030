/*
 * Scores one uploaded recording against an engine paper. Score picks the job's paper or its
 * word's, has ToWave turn the upload into a wave, and hands both to the engine; a missing paper is
 * reported before any decoding is done.
 */
#include "tools/fakeservice/demo_online_scorer.h"

#include <algorithm>
#include <vector>

#include "audio/wavesmith/wavesmith.h"

namespace fake {

namespace {

// The 16 kHz PCM of an Ogg Speex stream; "" when it does not decode.
std::string DecodeSpeex(const std::string& ogg) {
  Wavesmith codec;
  const int id = codec.createInstance(SPEEX_DEC);
  codec.setParam(id, "withOgg", 1);
  std::string pcm;
  bool ok = codec.init(id) == 0;
  std::vector<char> out(1 << 20);
  const std::size_t chunk = 4096;
  for (std::size_t at = 0; ok && at < ogg.size(); at += chunk) {
    // 10000 bytes go in as 4096, 4096 and 1808, and only the last call is flagged as the end of
    // the stream.
    const int n = static_cast<int>(std::min(chunk, ogg.size() - at));
    int outLen = static_cast<int>(out.size());
    const int r = codec.processStream(id, const_cast<char*>(ogg.data() + at), n, out.data(), outLen,
                                      at + chunk >= ogg.size());
    // A non-zero code counts as a failure only when it brought no output. After a failure the
    // samples decoded so far are dropped.
    if (r != 0 && outLen <= 0) ok = false;
    if (outLen > 0) pcm.append(out.data(), static_cast<std::size_t>(outLen));
  }
  codec.unInit(id);
  codec.destroyInstance(id);
  return ok ? pcm : std::string();
}

}  // namespace

std::string DemoOnlineScorer::ToWave(const std::string& upload) {
  if (upload.compare(0, 4, "OggS") == 0) {
    const std::string pcm = DecodeSpeex(upload);
    // Clearing the lowest bit of the size cuts an odd last byte, so that the wave holds whole
    // 16-bit samples.
    return pcm.size() < 2 ? std::string() : DemoEngine::Wave(pcm.substr(0, pcm.size() & ~std::size_t{1}));
  }
  if (upload.size() > 44 && upload.compare(0, 4, "RIFF") == 0 && upload.compare(8, 4, "WAVE") == 0) return upload;
  return {};
}

MarkScore DemoOnlineScorer::Score(const MarkJob& job) const {
  MarkScore out;
  std::string paper = job.paper;
  if (paper.empty()) {
    const auto word = wordPapers_.find(job.word);
    if (word != wordPapers_.end()) paper = word->second;
  }
  if (paper.empty()) {
    out.scoreCode = kNoPaper;
    return out;
  }
  const std::string wave = ToWave(job.audio);
  if (wave.empty()) {
    out.scoreCode = kUndecodable;
    return out;
  }
  const EngineScore score = engine_.Score(job.type.empty() ? "read_word" : job.type, "", paper, wave);
  out.scoreCode = score.code;
  out.score = score.score;
  out.xml = score.xml;
  return out;
}

}  // namespace fake
