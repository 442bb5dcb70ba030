/*
 * Reads a sentence-encoder folder's JSON files into one configuration and refuses any model the
 * network's pass would not compute faithfully. The encoder's sizes come first, since the token
 * limit and the pooling width are checked against them. The tokenizer's case flag and the token
 * limit follow, then the module list, which names the folder of the pooling configuration read
 * last. Each refusal fills *error and ends the read.
 */
#include "engine/nn/sbert/sbert_config.h"

#include <cmath>

#include <rapidjson/document.h>

#include "engine/nn/sbert/sbert_files.h"
#include "engine/nn/xfmr/json_fields.h"

namespace sbert {

namespace {

using xfmr::json_fields;

// A JSON file of the folder, parsed; false and *error naming it when missing or malformed.
bool read_json(const std::string& folder, const std::string& name, rapidjson::Document* d, std::string* error) {
  // The bytes checked against the hub's name are the very ones parsed below; the file is not read
  // a second time.
  std::string text;
  if (!xfmr::read_text(folder + "/" + name, &text)) {
    *error = name + ": missing in " + folder;
    return false;
  }
  // A file of the hub's cache is the one published: its bytes give its blob's name.
  if (std::string refused = file_refusal(folder, name, text); !refused.empty()) {
    *error = refused;
    return false;
  }
  return xfmr::parse_json(text, name, true, d, error);
}

// A flag that is off or on as the file says, the fallback when it is missing or null.
bool flag(const json_fields& f, const char* name, bool fallback, bool* out) {
  *out = fallback;
  return f.boolean(name, out, false);
}

}  // namespace

// Everything gathers in a local copy that reaches *out only at the end, so a failed read leaves
// the caller's configuration untouched.
bool read_encoder_config(const std::string& folder, encoder_config* out, std::string* error) {
  encoder_config c;
  rapidjson::Document d;
  if (!read_json(folder, "config.json", &d, error)) return false;
  const json_fields f{d, "config.json", error};
  const rapidjson::Value* arch = f.find("architectures");
  if (arch && arch->IsArray()) {
    // Every name listed must be BertModel, so one other name among them refuses the model; a
    // missing key or an empty list passes.
    for (const auto& a : arch->GetArray()) {
      if (!a.IsString() || std::string(a.GetString()) != "BertModel")
        return f.fail("architectures", std::string("names \"") + (a.IsString() ? a.GetString() : "?") +
                                           "\"; only \"BertModel\" is supported");
    }
  }
  if (!f.one_of("model_type", {"bert"})) return false;
  // The pass has GELU and a learned table of absolute positions built in. Another activation or
  // position scheme could still have tensors of the right shapes and would give wrong vectors
  // without an error.
  if (!f.one_of("hidden_act", {"gelu"}, false)) return false;
  if (!f.one_of("position_embedding_type", {"absolute"}, false)) return false;
  // These bounds hold before any size is multiplied or allocated. At the limits the word table has
  // 4194304 x 4096 values, more than an int holds, so shapes and offsets need 64-bit arithmetic.
  if (!f.integer("hidden_size", 1, 4096, &c.hidden) || !f.integer("num_hidden_layers", 0, 64, &c.layers) ||
      !f.integer("num_attention_heads", 1, 128, &c.heads) || !f.integer("intermediate_size", 1, 65536, &c.intermediate) ||
      !f.integer("vocab_size", 1, 1 << 22, &c.vocab_size) || !f.integer("max_position_embeddings", 2, 8192, &c.max_positions) ||
      !f.integer("type_vocab_size", 1, 16, &c.type_vocab_size))
    return false;
  // Each head takes an equal slice of a token's row: 384 over 12 heads is 32 each, while 10 heads
  // would leave 4 values over and are refused.
  if (c.hidden % c.heads != 0)
    return f.fail("num_attention_heads", std::to_string(c.heads) + " does not divide hidden_size " + std::to_string(c.hidden));
  // Without the key the structure's default stays. Zero is refused because the epsilon keeps the
  // layer norm from dividing by zero on a row of equal values.
  if (const rapidjson::Value* eps = f.find("layer_norm_eps")) {
    if (!eps->IsNumber() || !std::isfinite(eps->GetDouble()) || eps->GetDouble() <= 0.0)
      return f.fail("layer_norm_eps", "must be a positive number");
    c.layer_norm_eps = eps->GetDouble();
  }

  rapidjson::Document tok;
  if (!read_json(folder, "tokenizer_config.json", &tok, error)) return false;
  const json_fields t{tok, "tokenizer_config.json", error};
  // This must match how the vocabulary was made: cased text looked up in a lower-case vocabulary
  // would miss its words.
  if (!flag(t, "do_lower_case", true, &c.lower_case)) return false;
  if (!t.one_of("tokenizer_class", {"BertTokenizer", "BertTokenizerFast"}, false)) return false;

  rapidjson::Document sb;
  // Set before the optional limit is read, so a file without max_seq_length allows as many tokens
  // as there are positions.
  c.max_tokens = c.max_positions;
  if (!read_json(folder, "sentence_bert_config.json", &sb, error)) return false;
  const json_fields s{sb, "sentence_bert_config.json", error};
  // With 512 positions a limit of 256 is taken, while 600 is refused, not cut to 512: a longer
  // text would have no position embeddings.
  if (s.find("max_seq_length") && !s.integer("max_seq_length", 2, c.max_positions, &c.max_tokens)) return false;

  // The pipeline: the encoder, mean pooling, and a Normalize module or none.
  rapidjson::Document mods;
  if (!read_json(folder, "modules.json", &mods, error)) return false;
  // Checked first because rapidjson's GetArray requires an array.
  if (!mods.IsArray()) {
    *error = "modules.json: not a list";
    return false;
  }
  std::string pooling_path;
  bool has_encoder = false;
  for (const auto& m : mods.GetArray()) {
    const json_fields mf{m, "modules.json", error};
    const rapidjson::Value* type = mf.find("type");
    const rapidjson::Value* path = mf.find("path");
    if (!type || !type->IsString()) return mf.fail("type", "is missing");
    const std::string kind = type->GetString();
    if (kind == "sentence_transformers.models.Transformer") {
      has_encoder = true;
    } else if (kind == "sentence_transformers.models.Pooling") {
      if (!path || !path->IsString()) return mf.fail("path", "of the pooling module is missing");
      pooling_path = path->GetString();
    } else if (kind == "sentence_transformers.models.Normalize") {
      // Unit length comes only from this module being listed; no other setting read here turns it
      // on.
      c.normalise = true;
    } else {
      // An unknown module, such as a further dense layer, would change the vector, so it is
      // refused and not skipped.
      return mf.fail("type", "names \"" + kind + "\"; only the encoder, its pooling and Normalize are supported");
    }
  }
  // The path becomes part of a file name, as "1_Pooling" gives "1_Pooling/config.json" under the
  // model's folder; ".." is refused because it could climb out of it.
  if (!has_encoder || pooling_path.empty() || pooling_path.find("..") != std::string::npos) {
    *error = "modules.json: needs the encoder and a pooling module in a folder of the model";
    return false;
  }
  rapidjson::Document pool;
  if (!read_json(folder, pooling_path + "/config.json", &pool, error)) return false;
  const json_fields p{pool, pooling_path + "/config.json", error};
  // One of these being on refuses the model even when mean pooling is on too, since the library
  // joins the results of several modes into a longer vector.
  for (const char* other : {"pooling_mode_cls_token", "pooling_mode_max_tokens", "pooling_mode_mean_sqrt_len_tokens",
                            "pooling_mode_weightedmean_tokens", "pooling_mode_lasttoken"}) {
    bool on = false;
    if (!flag(p, other, false, &on)) return false;
    if (on) return p.fail(other, "is on; only mean pooling is supported");
  }
  bool mean = false;
  // The fallback is off, so the file must ask for mean pooling outright.
  if (!flag(p, "pooling_mode_mean_tokens", false, &mean)) return false;
  if (!mean) return p.fail("pooling_mode_mean_tokens", "is off; only mean pooling is supported");
  int dim = 0;
  // With both bounds at hidden the range is a test for equality: the mean has exactly as many
  // values as a token's state. dim itself is not used further.
  if (p.find("word_embedding_dimension") && !p.integer("word_embedding_dimension", c.hidden, c.hidden, &dim))
    return false;
  *out = c;
  return true;
}

}  // namespace sbert
