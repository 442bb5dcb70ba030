#pragma once
// The phone ear's head: per-frame phone posteriors from the rows one encoder layer of the speech
// network writes (w2v::pass_options::keep_layer). A small model of the project's own, fitted on
// the frozen network's rows by tools/phonehead, in a safetensors file: float32 "out.weight"
// [phones, width] and "out.bias" [phones], with, when the head has a rectified hidden layer,
// "hidden.weight" [hidden, rows' width] and "hidden.bias" [hidden]; its metadata gives "format"
// ("phone-head-1"), "layer" (the encoder layer whose rows it reads, 1-based) and "phones" (the
// output phones' names separated by blanks, the CTC blank "<blank>" first).
// A loaded head is immutable and serves any number of threads at once.
#include <memory>
#include <string>
#include <vector>

#include "engine/nn/w2v/w2v_model.h"

namespace phone {

// Natural-log phone posteriors: one row of `phones` values a frame, each row log-softmaxed; id 0
// is the blank. Frame t covers the audio from t * frame_seconds.
struct phone_posteriors {
  int frames = 0;
  int phones = 0;
  double frame_seconds = 0.02;
  std::vector<float> logprob;  // frames x phones, row-major

  const float* row(int t) const { return logprob.data() + static_cast<std::size_t>(t) * phones; }
};

class head {
 public:
  // The format's name in the file's metadata.
  static constexpr const char* k_format = "phone-head-1";

  // Null and *error (naming the file, and the tensor or field at fault) for a file that cannot be
  // read, another format, a layer that is not a positive number, fewer than two phones, a phone
  // named twice, a blank that is not first, a tensor missing, of another dtype or shape, or a
  // value that is not a finite number; or when the speech network's matrix library (whose sgemm
  // makes the head's products) cannot be loaded.
  static std::unique_ptr<head> load(const std::string& path, std::string* error);

  int layer() const { return layer_; }
  // The width of the rows it reads.
  int width() const { return width_; }
  const std::vector<std::string>& phones() const { return phones_; }
  // The id of a phone's name in either case ("TH", "th"), -1 when the head has none.
  int id_of(const std::string& name) const;

  // The posteriors of `frames` rows of `width` values (row-major). False and *error when width is
  // not the head's or rows is null with frames.
  bool posteriors(const float* rows, int frames, int width, phone_posteriors* out, std::string* error) const;
  // The same from a pass that kept the head's layer (frame_seconds the pass's); false and *error
  // when the pass kept another layer or none.
  bool posteriors(const w2v::letter_posteriors& pass, phone_posteriors* out, std::string* error) const;

 private:
  head() = default;

  int layer_ = 0, width_ = 0, hidden_ = 0;
  std::vector<std::string> phones_;
  std::vector<float> hidden_w_, hidden_b_;  // hidden_ x width_, hidden_
  std::vector<float> out_w_, out_b_;        // phones x (hidden_ or width_), phones
};

}  // namespace phone
