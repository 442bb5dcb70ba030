#pragma once
// The sentence encoder's settings, read and checked from a model folder in the hub's layout of a
// sentence-transformers model: config.json (a BERT encoder: "BertModel" / "bert", absolute
// positions, exact GELU), tokenizer_config.json ("do_lower_case"), sentence_bert_config.json
// ("max_seq_length"), modules.json with its pooling folder's config.json (mean pooling of the
// tokens only) and whether a Normalize module follows. Anything else is refused naming the file,
// the field and its value.
#include <string>

namespace sbert {

struct encoder_config {
  int hidden = 0, layers = 0, heads = 0, intermediate = 0;
  int vocab_size = 0, max_positions = 0, type_vocab_size = 0;
  double layer_norm_eps = 1e-12;
  bool lower_case = true;
  int max_tokens = 0;     // ids of one text at most, [CLS] and [SEP] included
  bool normalise = false;  // a Normalize module ends the pipeline (unit-length vectors)
};

// False and *error when a file is missing, not JSON, or names what the encoder does not run.
bool read_encoder_config(const std::string& folder, encoder_config* out, std::string* error);

}  // namespace sbert
