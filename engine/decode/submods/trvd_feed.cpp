/*
 * Scales MFCC frames to the decoder's fixed-point form and cuts voice-activity segments into
 * utterances as audio arrives. segmenter::run is called again and again with the segments known so
 * far and takes up where the last call stopped. It finishes an utterance left open, decodes
 * further closed segments, then feeds the open one. The position lives in s_, started_, u_ and n_,
 * so a new item needs reset() first. A started_ that is still true after a step means that frames
 * are missing, and it stops the loops.
 */
#include "engine/decode/submods/trvd_feed.h"

#include <algorithm>
#include <cstring>

#include "engine/framework/codes.h"
#include "engine/framework/ret_code.h"
#include "engine/framework/log.h"
#include "engine/trellis/trvd_types.h"

namespace trvd_feed {

std::int16_t fixed_value(float v, float c) {
  const float x = v * c * 16384.0f;
  if (x >= 16384.0f) return 16383;
  if (x < -16384.0f) return -16383;
  // The cast cuts towards zero, so the half is added with the sign of x: 2.5 becomes 3 and -2.5
  // becomes -3.
  return static_cast<std::int16_t>(x >= 0.0f ? x + 0.5f : x - 0.5f);
}

void to_decoder_frame(const float* mfcc, const float* scales, std::int16_t out[k_frame_values]) {
  for (int i = 0; i < k_features; ++i) out[i] = fixed_value(mfcc[i], scales[i]);
  out[k_features] = 0;
}

int score_frame(int n, bool skip) { return skip ? n / 2 : n; }

int vector_frame(int n, bool skip, bool has_phase, bool odd_phase) {
  if (!skip || !has_phase) return n;
  // With a phase, frames 6 and 7 both map to 6 on the even phase and to 7 on the odd one.
  return 2 * (n / 2) + (odd_phase ? 1 : 0);
}

std::string realtime_text(const trvd_word_result* words, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; words && i < count; ++i) {
    // strnlen keeps the read inside the field even when the text fills it without a terminator.
    const std::string w(words[i].text, strnlen(words[i].text, sizeof words[i].text));
    if (w == "<s>" || w == "</s>" || w == "sil" || w == "fil" || w == "sp") continue;
    if (!text.empty()) text += ' ';
    text += w;
  }
  return text;
}

segmenter::segmenter(int max_len) : max_(max_len) {
  // Lengths below 1 are replaced as well, because run() divides by max_.
  if (max_ > k_longest_utterance || max_ < 1) {
    log_warning("trvd_rec::init max_segment_len %d is outside 1 .. %d: %d is used.", max_len, k_longest_utterance,
                k_longest_utterance);
    max_ = k_longest_utterance;
  }
}

void segmenter::reset() {
  s_ = 0;
  started_ = false;
  u_ = 0;
  n_ = 0;
}

int segmenter::feed(int a, int b, bool last, decoder_steps& steps) {
  if (a >= b) return 0;
  n_ = a;
  if (steps.frames_held() < n_) return 0;
  while (steps.feed_frame(n_, last && n_ + 1 == b)) {
    // n_ moves on only after a frame was taken. A refused frame stays the next one, and a later
    // run begins with it.
    if (++n_ == b) break;
  }
  return last && n_ != b ? scom::ret_code(scom::ec::fail) : 0;
}

int segmenter::start(decoder_steps& steps) {
  if (const int rc = steps.start_decode()) return rc;
  started_ = true;
  return 0;
}

int segmenter::end(int offset, decoder_steps& steps) {
  if (const int rc = steps.end_decode(offset)) return rc;
  started_ = false;
  return 0;
}

int segmenter::decode_chunk(int a, int b, decoder_steps& steps) {
  u_ = a;
  if (const int rc = start(steps)) return rc;
  if (feed(a, b, true, steps) != 0) return 0;  // the utterance stays open until its frames are there
  return end(a, steps);
}

// With M = 100 and frames 0 to 250, k is 2: chunks [0, 100) and [100, 200), then [200, 251). If
// the last frame is 200, the remainder is that single frame and is dropped. The loop ends early
// once a chunk stays open.
int segmenter::chunks_after(int first, int k, int last, bool skip_first, decoder_steps& steps) {
  for (int j = skip_first ? 1 : 0; j < k && !started_; ++j)
    if (const int rc = decode_chunk(first + j * max_, first + (j + 1) * max_, steps)) return rc;
  const int p = first + k * max_;
  if (!started_ && p != last) return decode_chunk(p, last + 1, steps);
  return 0;
}

int segmenter::run(const segments& vad, decoder_steps& steps) {
  const int M = max_;
  const int N = static_cast<int>(vad.closed.size());
  const int n_at_entry = n_;
  if (s_ < N) {
    // The utterance open over segment s, now closed, is finished.
    const auto [f, l] = vad.closed[static_cast<std::size_t>(s_)];
    // The open utterance belongs to this segment only if the next frame to feed lies inside it.
    if (started_ && std::max(u_, f) <= n_ && n_ <= l) {
      const int u = u_;
      // Counted from the start of the open utterance, not of the segment, since earlier chunks of
      // a long segment are already decoded.
      const int R = l + 1 - u;
      if (R <= M) {
        if (feed(n_, l + 1, true, steps) == 0)
          if (const int rc = end(std::max(u, f), steps)) return rc;
      } else {
        if (feed(n_, u + M, true, steps) == 0)
          if (const int rc = end(u, steps)) return rc;
        if (const int rc = chunks_after(u, R / M, l, true, steps)) return rc;
      }
      if (!started_) ++s_;
    }
    // Then every further closed segment while no utterance is open.
    while (s_ < N && !started_) {
      const auto [first, last] = vad.closed[static_cast<std::size_t>(s_)];
      const int R = last - first + 1;
      const int rc = R > M ? chunks_after(first, R / M, last, false, steps) : decode_chunk(first, last + 1, steps);
      if (rc) return rc;
      if (!started_) ++s_;
    }
  }
  // The segment still open is fed as far as it goes, but for the last frame reached so far: the
  // frame that closes the utterance must reach the decoder with the last-frame flag when the
  // segment closes, also when it closes there.
  if (s_ == N && vad.has_open) {
    const int f = vad.open_first, e = vad.open_last;
    // At least two frames are needed to start, because the last one is held back.
    if (!started_ && n_ <= f && f < e) {
      if (const int rc = start(steps)) return rc;
      u_ = n_ = f;
    }
    if (started_ && n_ < e) {
      const int u = u_;
      const int R = e + 1 - u;
      if (R > M) {
        if (feed(n_, u + M, true, steps) == 0)
          if (const int rc = end(u, steps)) return rc;
        const int k = R / M;
        for (int j = 1; j < k && !started_; ++j)
          if (const int rc = decode_chunk(u + j * M, u + (j + 1) * M, steps)) return rc;
        const int p = u + k * M;
        if (!started_ && p != e) {
          if (const int rc = start(steps)) return rc;
          u_ = n_ = p;
          // No last-frame flag here: the remainder stays open for a later run to continue.
          feed(p, e, false, steps);
        }
      } else {
        feed(n_, e, false, steps);
      }
    }
  }
  if (n_ > n_at_entry) log_info("trvd_rec::run current process mfcc size is %d.", n_ - n_at_entry);
  return 0;
}

}  // namespace trvd_feed
