#pragma once
// The pretrained speech network: a convolutional front end on raw 16 kHz audio, a transformer
// encoder and a letter head trained with CTC, read from a model folder in the hub's file layout
// (config.json, vocab.json, preprocessor_config.json, model.safetensors mapped, not parsed).
// A loaded model is immutable: one instance serves every evaluation of the process at once.

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace w2v {

// The letters the network writes, in output order (vocab.json's ids).
struct letter_set {
  std::vector<std::string> tokens;  // id -> text ("<pad>", "|", "E", "'", ...)
  int blank = 0;                    // the CTC blank (the pad token)
  int word_delimiter = -1;          // "|", -1 when the set has none

  int size() const { return static_cast<int>(tokens.size()); }
  // The id of a token's text, -1 when the set has none.
  int id_of(const std::string& text) const {
    for (std::size_t i = 0; i < tokens.size(); ++i)
      if (tokens[i] == text) return static_cast<int>(i);
    return -1;
  }
};

// Natural-log posteriors over the letters: one row of `tokens` values a frame, each row
// log-softmaxed; frame t covers the audio from t * frame_seconds.
struct letter_posteriors {
  int frames = 0;
  int tokens = 0;
  double frame_seconds = 0.02;
  std::vector<float> logprob;  // frames x tokens, row-major
  // The hidden rows after encoder layer row_layer (pass_options::keep_layer), frames x row_width,
  // row-major; empty (row_layer 0) when the pass was not asked for them.
  int row_layer = 0;
  int row_width = 0;
  std::vector<float> rows;

  const float* row(int t) const { return logprob.data() + static_cast<std::size_t>(t) * tokens; }
  const float* hidden_row(int t) const { return rows.data() + static_cast<std::size_t>(t) * row_width; }
};

// How forward() cuts a long input: windows of chunk_frames frames, each run with up to
// context_frames frames of the input on either side whose posteriors are dropped; an input of
// at most chunk_frames + 2 x context_frames frames runs as one window. The defaults (20 s with
// 3 s each side) keep a window's buffers near 65 MB and 20 MB more a thread.
// stage_folder, when not empty, holds the staged copy of the weights (weights_stager.h): a load
// reads a copy that is whole and fits its checked source; without one (or with one that is
// stale, damaged, truncated or malformed) it reads and checks the source and writes the copy for
// the next load. Without a stage folder, or where it cannot be written, the weights are staged
// in memory and serve all the same. With oneDNN's float products the first load that reorders
// them keeps them beside the copy (reordered_copy.h), and later loads on the same processor and
// oneDNN read that checked copy instead of the staged one and reorder nothing.
// stop, when set, is a flag another thread raises to end the load at its next step (the config
// read, the copy checked, the source read, the copy written, the tensors bound): the load then
// fails with k_load_stopped, having written nothing a later load would refuse.
// float_products names the library of the float projections (the feature projection and each
// layer's attention and feed-forward products): OpenBLAS's sgemm, or oneDNN's matmul with the
// weights reordered at load and the bias, GELU and residual adds inside it (packed_matmul.h); by
// default the faster of the two on the processor, measured once a process at the first load
// (float_library.h). The choice is the model's products_note().
enum class float_products { automatic, openblas, onednn };
// kept_buffer_bytes bounds the window buffers a pass's state keeps for the next pass once it is
// idle: a state whose buffers hold more (a long answer's window: about 50 MB at 26 s on two
// threads) gives them back, and the next pass allocates what its window needs again; the
// posteriors are the same either way.
struct load_options {
  int chunk_frames = 1000;
  int context_frames = 150;
  std::string stage_folder;
  const std::atomic<bool>* stop = nullptr;
  float_products float_library = float_products::automatic;
  std::size_t kept_buffer_bytes = std::size_t{32} << 20;
};

// The error of a load ended by its stop flag.
inline constexpr const char* k_load_stopped = "the model's load was stopped";

// Whether stop (which may be null) asks the load to end; *error set to k_load_stopped when it does.
bool load_stop_asked(const std::atomic<bool>* stop, std::string* error);

// How one pass runs: the threads of its matrix products (pass_threads bounds them) and whether its projections (the
// feature projection and each encoder layer's attention and feed-forward products) run in their
// 8-bit form (w2v_quant.h: weights per output channel, inputs per row, oneDNN's integer products);
// the front end, the attention's own products and the letter head stay float.
// seconds_per_minute > 0 bounds the pass's time: at most that many seconds of the pass's own
// processor time (pass_clock.h, not the wall clock: a loaded machine's waits are not counted) for
// each minute of audio, an answer under a minute counted as one; a pass past it stops between
// two of its steps with forward_timed_out.
// keep_layer, from 1 to the encoder's layers, keeps the rows after that layer beside the
// posteriors (letter_posteriors::rows: what a head of its own, such as the phone ear's, reads);
// 0 keeps none; a whole pass (forward_with) and a streamed one keep them alike (a layer the
// network lacks is refused with forward_bad_call).
// windows_at_once > 1 lets the windows of an answer longer than one window that run together at
// its end (a whole pass's, a recording given whole to a stream) run side by side on passes of their
// own, each with `threads` threads, at most this many at once and no more than the processors the
// process may run on allow (window_jobs.h); the posteriors are the same bit for bit. With several
// windows at once the time bound holds for each of their threads' processor time.
struct pass_options {
  int threads = 1;
  bool eight_bit = false;
  double seconds_per_minute = 0;
  int keep_layer = 0;
  int windows_at_once = 1;
};

// The threads a pass runs with for the number asked: at least 1, at most k_max_pass_threads. The
// network's one bound: a pass given a count outside it (pass_options::threads, forward's threads)
// runs with this, applied once where the pass takes its state; the engine's option refuses such a
// count at load, and a worker_pool refuses it.
constexpr int k_max_pass_threads = 64;
constexpr int pass_threads(int asked) { return asked < 1 ? 1 : asked > k_max_pass_threads ? k_max_pass_threads : asked; }

enum forward_code {
  forward_ok = 0,
  forward_bad_call = 1,
  forward_bad_samples = 2,
  forward_no_memory = 3,
  forward_timed_out = 4,
  forward_damaged = 5  // the output is not finite numbers: the model is damaged
};

// The time a pass of `samples` samples at `rate` may take under how.seconds_per_minute (0: none).
double pass_time_bound(const pass_options& how, std::size_t samples, int rate);

class stream_pass;
struct stream_options;

class model {
 public:
  // Reads the folder's files and stages the weights. Null and *error on a missing or malformed
  // file, a config naming another architecture, weights that are truncated, damaged (a hub
  // file whose SHA-256 is not its name's, values that are not finite numbers) or do not match
  // the config's shapes.
  static std::unique_ptr<model> load(const std::string& folder, std::string* error);
  static std::unique_ptr<model> load(const std::string& folder, const load_options& options,
                                     std::string* error);
  virtual ~model() = default;

  virtual const letter_set& letters() const = 0;
  virtual int sample_rate() const = 0;
  // How the weights were had, for the log: "checked the staged copy <path>", "read <source>;
  // wrote the staged copy <path>" (with why an existing copy was refused), "read <source>; the
  // weights staged in memory" (with why no copy could be written), what was removed from the
  // stage folder, and the source's tensors the network does not use.
  virtual const std::string& load_note() const {
    static const std::string none;
    return none;
  }
  // Which library runs the float projections and why, for the log (float_library.h: "float
  // products: oneDNN 2.6.3 matmul (brg:avx512_core), measured at the first load: ...; 73
  // projections reordered at load (340.0 MB)").
  virtual const std::string& products_note() const {
    static const std::string none;
    return none;
  }
  // The bytes the buffers of the idle passes' states hold (kept for the next passes beside the
  // weights; load_options::kept_buffer_bytes bounds each).
  virtual std::size_t idle_buffer_bytes() const { return 0; }
  // The letter posteriors of mono samples at sample_rate(), scaled to [-1, 1]. Long inputs run
  // in chunks so memory stays bounded. threads >= 1 bounds the threads of the matrix products.
  // 0 on success; otherwise a nonzero code and *error: forward_bad_call (null samples with a
  // count, no out), forward_bad_samples (a sample that is not finite), forward_no_memory,
  // forward_damaged (the pass met values that are not finite numbers: the model is damaged). An
  // input shorter than the front end's receptive field (400 samples for the hub's models),
  // empty included, succeeds with frames 0.
  virtual int forward(const float* samples, std::size_t count, int threads, letter_posteriors* out,
                      std::string* error) const = 0;
  // The same with the pass's options. A model without an 8-bit form (and a pass asked for one
  // where oneDNN cannot be loaded: int8_library_ready) runs the float pass.
  virtual int forward_with(const float* samples, std::size_t count, const pass_options& how, letter_posteriors* out,
                           std::string* error) const {
    return forward(samples, count, how.threads, out, error);
  }
  // A pass over audio that arrives in pieces (stream_pass.h). This one keeps the samples and runs
  // forward_with on them at the end; the network runs its windows as the audio comes.
  virtual std::unique_ptr<stream_pass> open_stream(const pass_options& how, const stream_options& cut) const;
};

}  // namespace w2v
