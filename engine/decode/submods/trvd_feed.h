#pragma once
// How the Trellis recognition feeds the decoder: its fixed-point frames, the cutting of the
// voice-activity segments into utterances of at most max_segment_len frames as audio arrives, and
// the text of an utterance's words reported at once to the client.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct trvd_word_result;

namespace trvd_feed {

inline constexpr int k_frame_values = 40;  // 39 features and a 0
inline constexpr int k_features = 39;
// The decoder holds the word ends of 3000 frames per utterance.
inline constexpr int k_longest_utterance = 3000;

// One scaled feature as the decoder takes it: x = v * c * 16384 in single precision; 16383 from
// 16384 on, -16383 below -16384, else rounded half away from zero.
std::int16_t fixed_value(float v, float c);
// The decoder frame of an MFCC frame: its first 39 values scaled by the model's feature scales,
// the 40th 0.
void to_decoder_frame(const float* mfcc, const float* scales, std::int16_t out[k_frame_values]);

// The neural frame of MFCC frame n (decoder row 4): from the score buffer n, or n / 2 when the
// scores exist for every second frame only (is_dbn_skip), so frames 2j and 2j + 1 share frame j;
// from the vector buffer with a skip phase, 2 (n / 2) on phase 0 and 2 (n / 2) + 1 otherwise.
int score_frame(int n, bool skip);
int vector_frame(int n, bool skip, bool has_phase, bool odd_phase);

// The words of an utterance as the client is told them (event 14): the texts in order, "<s>",
// "</s>", "sil", "fil" and "sp" left out, one space between words.
std::string realtime_text(const trvd_word_result* words, std::size_t count);

// The voice-activity segments of an item: closed segments as inclusive frame pairs, then the one
// still open (its first frame and the last frame reached so far) when there is one.
struct segments {
  std::vector<std::pair<int, int>> closed;
  bool has_open = false;
  int open_first = 0, open_last = 0;
};

// What the cutting asks of the recogniser: 0 or an engine code from each.
class decoder_steps {
 public:
  virtual ~decoder_steps() = default;
  virtual int start_decode() = 0;
  // Frames the feature reader can deliver.
  virtual int frames_held() = 0;
  // Gives frame n to the decoder (last: the utterance's last frame); false when the frame is not
  // there yet.
  virtual bool feed_frame(int n, bool last) = 0;
  // Ends the open utterance, its word times moved by offset frames.
  virtual int end_decode(int offset) = 0;
};

// The cutting of one item. Each run decodes what the segments allow: a closed segment in
// utterances of at most M frames (a last remainder of one frame is not decoded), the open segment
// as far as its frames go but for its last frame so far (which the closing gives the last-frame
// flag), an utterance left open when not all of its frames are there yet.
class segmenter {
 public:
  // M, the longest utterance; above 3000 it is 3000.
  explicit segmenter(int max_len);

  int run(const segments& vad, decoder_steps& steps);
  // Starts the item afresh (no closed segment decoded, frame 0 next, no utterance open).
  void reset();

  int max_len() const { return max_; }
  bool started() const { return started_; }
  int next_frame() const { return n_; }
  int next_segment() const { return s_; }

 private:
  // Feeds [a, b): 0 when done (or nothing to feed), 0x80000000 when a last frame was asked for
  // and not every frame of the range is there yet.
  int feed(int a, int b, bool last, decoder_steps& steps);
  int start(decoder_steps& steps);
  int end(int offset, decoder_steps& steps);
  // One utterance [a, b): started, fed to its last frame and, when every frame was there, ended.
  int decode_chunk(int a, int b, decoder_steps& steps);
  // The whole chunks of M frames from first on (k of them, the first already decoded when
  // skip_first), then the remainder up to last unless it is its one last frame.
  int chunks_after(int first, int k, int last, bool skip_first, decoder_steps& steps);

  int max_;
  int s_ = 0;         // the next closed segment
  bool started_ = false;
  int u_ = 0;         // the first frame of the open utterance
  int n_ = 0;         // the next frame to feed
};

}  // namespace trvd_feed
