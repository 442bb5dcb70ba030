#pragma once
// Linear-chain conditional random fields: the model image, the tagger (best label sequence by
// Viterbi, per-token label marginals by forward-backward) and the lattice both share with the
// trainer (tools/crfmodel).
//
// A token is one input line split at blanks into columns. Feature templates, as text:
//   U<id>:<pattern>   an observation of the token: one weight per label
//   B<id>:<pattern>   an observation of the token (from the second on): one weight per pair
//                     (previous label, label); "B" alone is the plain label bigram
// A pattern is text with macros: %x[r,c] the column c of the token r rows away ("_B-n" before
// the first token, "_B+n" after the last), %s[r,c,n] the last n bytes of that column (all of it
// when shorter). The expanded template (id and ':' included) is the feature's name.
//
// Model image (little-endian), written by crf_model::image and read by crf_model::read:
//   "VEKCRF01"; u32 columns; u32 label count, labels; u32 template count, templates;
//   u32 feature count, features (name, u32 first weight); u32 weight count, float32 weights.
// Texts are a u16 byte count and the bytes. A feature's weights are its first weight and the
// label count (U) or its square (B) after it. read refuses an image that breaks any of this
// (counts beyond the bytes, a weight range beyond the weights, a template it cannot expand, a
// name given twice, bytes left over).
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace alg {

using crf_tokens = std::vector<std::vector<std::string>>;  // per token its columns

// One feature template, parsed.
struct crf_template {
  struct macro {
    int row = 0;
    int column = 0;
    int suffix = 0;  // 0: the whole column
  };
  bool bigram = false;
  std::vector<std::string> texts;  // texts[i] before macros[i]; one more text than macros
  std::vector<macro> macros;

  // Parses text against the column count: false for anything outside the syntax above.
  bool parse(const std::string& text, int columns);
  // The feature name at token t.
  std::string expand(const crf_tokens& tokens, std::size_t t) const;
};

struct crf_model {
  static constexpr std::size_t k_max_text = 65535;

  int columns = 1;
  std::vector<std::string> labels;
  std::vector<std::string> template_texts;
  std::vector<crf_template> templates;
  std::unordered_map<std::string, std::uint32_t> features;  // name -> first weight
  std::vector<float> weights;

  // Parses template_texts into templates: false when one does not parse.
  bool compile();
  // Reads an image: false (with why) for a damaged one; *out is then empty.
  static bool read(const void* data, std::size_t size, crf_model* out, std::string* why);
  // The image of this model (names in sorted order, so equal models give equal bytes).
  std::vector<std::uint8_t> image() const;
  // The index of the first label that begins with prefix, else 0.
  int first_label_with(char prefix) const;
};

// The scores of one token sequence under a model: per token and label the sum of its unigram
// weights, per token (from the second) and label pair the sum of its bigram weights; then the
// forward and backward sums and the log partition.
class crf_lattice {
 public:
  // Builds the scores; feature ids found per token are kept for the trainer.
  void build(const crf_model& model, const crf_tokens& tokens);
  // Builds the scores again from feature ids a build found (per token its unigram and bigram
  // first weights), over the model's current weights: the trainer's passes, without expanding
  // the templates again.
  void build_from_ids(const crf_model& model, const std::vector<std::vector<std::uint32_t>>& uni,
                      const std::vector<std::vector<std::uint32_t>>& bi);
  // The best label sequence.
  std::vector<int> viterbi() const;
  // alpha, beta and log Z.
  void forward_backward();
  // After forward_backward: the marginal probability of label y at token t, and of the pair
  // (previous label yp, label y) at token t >= 1.
  double marginal(std::size_t t, int y) const;
  double pair_marginal(std::size_t t, int yp, int y) const;
  double log_z() const { return log_z_; }
  // The score of a given label sequence (its unnormalised log probability).
  double path_score(const std::vector<int>& labels) const;

  std::size_t size() const { return n_; }
  int labels() const { return l_; }
  // Per token the first weights of its unigram and bigram features.
  const std::vector<std::vector<std::uint32_t>>& unigram_features() const { return uni_; }
  const std::vector<std::vector<std::uint32_t>>& bigram_features() const { return bi_; }

 private:
  double state(std::size_t t, int y) const { return state_[t * static_cast<std::size_t>(l_) + static_cast<std::size_t>(y)]; }
  double trans(std::size_t t, int yp, int y) const {
    return trans_[(t * static_cast<std::size_t>(l_) + static_cast<std::size_t>(yp)) * static_cast<std::size_t>(l_) +
                  static_cast<std::size_t>(y)];
  }

  std::size_t n_ = 0;
  int l_ = 0;
  std::vector<double> state_, trans_, alpha_, beta_;
  double log_z_ = 0.0;
  std::vector<std::vector<std::uint32_t>> uni_, bi_;
};

// A tagger over one model: add the lines of a sequence, parse, read the labels and marginals.
class crf_tagger {
 public:
  explicit crf_tagger(const crf_model* model) : model_(model) {}
  void clear();
  void add(const std::string& line);
  // The best labels and, with marginals, the per-token label marginals (prob): false when a
  // line's column count differs from the model's (nothing is tagged then).
  bool parse(bool marginals = true);
  std::size_t size() const { return tokens_.size(); }
  const std::string& label(std::size_t t) const;
  // After a parse with marginals (else 0).
  double prob(std::size_t t, int y) const { return lattice_.marginal(t, y); }

 private:
  const crf_model* model_;
  crf_tokens tokens_;
  bool columns_ok_ = true;
  crf_lattice lattice_;
  std::vector<int> best_;
};

}  // namespace alg
