#pragma once
// The sentence-meaning model: a BERT encoder of the model hub's sentence-transformers models
// (sentence-transformers/all-MiniLM-L12-v2, the shipped one, and its kin) run by the engine's own code, every matrix
// product an sgemm of the speech network's matrix library (engine/nn/w2v/matrix_library.h). A text is cut into WordPiece ids by the model's own vocabulary
// (wordpiece.h), encoded, its tokens' last states averaged and, when the model's pipeline ends so,
// scaled to unit length: the sentence's vector, whose cosine with another's says how alike their
// meanings are.
//
// A loaded model is immutable: one instance serves every evaluation of the process at once.
#include <memory>
#include <string>
#include <vector>

#include "engine/nn/sbert/sbert_config.h"
#include "engine/nn/sbert/wordpiece.h"

namespace sbert {

class model {
 public:
  // Reads the folder's files (sbert_config.h, vocab.txt, model.safetensors mapped). Null and
  // *error on a missing or malformed file, a file of the hub's cache whose bytes are not its blob's
  // (sbert_files.h: a config with a number changed, vocab.txt with two lines swapped, weights
  // with a block overwritten), a config naming another architecture, or weights that are
  // truncated, not finite numbers or do not match the config's shapes. record_folder keeps the
  // weights' verdict so that an unchanged file is not hashed again (empty: checked in full).
  static std::unique_ptr<model> load(const std::string& folder, std::string* error);
  static std::unique_ptr<model> load(const std::string& folder, const std::string& record_folder, std::string* error);
  virtual ~model() = default;

  virtual const encoder_config& config() const = 0;
  virtual const wordpiece& tokenizer() const = 0;
  int dimension() const { return config().hidden; }

  // The vector of text (UTF-8; an empty text is [CLS] [SEP] alone). False and *error only when
  // memory runs out.
  virtual bool embed(const std::string& text, std::vector<float>* out, std::string* error) const = 0;
  // The same from ids (the tokenizer's encode): false for an id outside the vocabulary or more
  // ids than the model's positions.
  virtual bool embed_ids(const std::vector<int>& ids, std::vector<float>* out, std::string* error) const = 0;
};

// The cosine of two vectors of one length; 0 when either is all zeros or the lengths differ.
double cosine(const std::vector<float>& a, const std::vector<float>& b);

}  // namespace sbert
