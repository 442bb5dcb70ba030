#include "engine/nn/sbert/sbert_config.h"

#include <cmath>
#include <fstream>
#include <sstream>

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include "engine/nn/sbert/sbert_files.h"

namespace sbert {

namespace {

// A JSON file of the folder, parsed; false and *error naming it when missing or malformed.
bool read_json(const std::string& folder, const std::string& name, rapidjson::Document* d, std::string* error) {
  std::ifstream in(folder + "/" + name, std::ios::binary);
  if (!in) {
    *error = name + ": missing in " + folder;
    return false;
  }
  std::ostringstream s;
  s << in.rdbuf();
  const std::string text = s.str();
  // A file of the hub's cache is the one published: its bytes give its blob's name.
  if (std::string refused = file_refusal(folder, name, text); !refused.empty()) {
    *error = refused;
    return false;
  }
  d->Parse(text.data(), text.size());
  if (d->HasParseError()) {
    *error = name + ": not JSON (" + rapidjson::GetParseError_En(d->GetParseError()) + " at byte " +
             std::to_string(d->GetErrorOffset()) + ")";
    return false;
  }
  if (!d->IsObject() && !d->IsArray()) {
    *error = name + ": neither a JSON object nor a list";
    return false;
  }
  return true;
}

struct fields {
  const rapidjson::Value& v;
  std::string file;
  std::string* error;

  bool fail(const std::string& field, const std::string& what) const {
    *error = file + ": " + field + " " + what;
    return false;
  }
  const rapidjson::Value* find(const char* name) const {
    if (!v.IsObject()) return nullptr;
    auto it = v.FindMember(name);
    return it == v.MemberEnd() ? nullptr : &it->value;
  }
  bool integer(const char* name, int lo, int hi, int* out) const {
    const rapidjson::Value* x = find(name);
    if (!x) return fail(name, "is missing");
    if (!x->IsInt64() || x->GetInt64() < lo || x->GetInt64() > hi)
      return fail(name, "must be an integer in " + std::to_string(lo) + " .. " + std::to_string(hi));
    *out = static_cast<int>(x->GetInt64());
    return true;
  }
  // A text field that, when present, must be one of the given values.
  bool text_is(const char* name, std::initializer_list<const char*> allowed, bool required) const {
    const rapidjson::Value* x = find(name);
    if (!x) return required ? fail(name, "is missing") : true;
    if (!x->IsString()) return fail(name, "is not a text");
    for (const char* a : allowed)
      if (std::string(x->GetString()) == a) return true;
    return fail(name, std::string("names \"") + x->GetString() + "\"; only \"" + *allowed.begin() + "\" is supported");
  }
  bool flag(const char* name, bool fallback, bool* out) const {
    const rapidjson::Value* x = find(name);
    if (!x || x->IsNull()) {
      *out = fallback;
      return true;
    }
    if (!x->IsBool()) return fail(name, "is not true or false");
    *out = x->GetBool();
    return true;
  }
};

}  // namespace

bool read_encoder_config(const std::string& folder, encoder_config* out, std::string* error) {
  encoder_config c;
  rapidjson::Document d;
  if (!read_json(folder, "config.json", &d, error)) return false;
  const fields f{d, "config.json", error};
  const rapidjson::Value* arch = f.find("architectures");
  if (arch && arch->IsArray()) {
    for (const auto& a : arch->GetArray()) {
      if (!a.IsString() || std::string(a.GetString()) != "BertModel")
        return f.fail("architectures", std::string("names \"") + (a.IsString() ? a.GetString() : "?") +
                                           "\"; only \"BertModel\" is supported");
    }
  }
  if (!f.text_is("model_type", {"bert"}, true)) return false;
  if (!f.text_is("hidden_act", {"gelu"}, false)) return false;
  if (!f.text_is("position_embedding_type", {"absolute"}, false)) return false;
  if (!f.integer("hidden_size", 1, 4096, &c.hidden) || !f.integer("num_hidden_layers", 0, 64, &c.layers) ||
      !f.integer("num_attention_heads", 1, 128, &c.heads) || !f.integer("intermediate_size", 1, 65536, &c.intermediate) ||
      !f.integer("vocab_size", 1, 1 << 22, &c.vocab_size) || !f.integer("max_position_embeddings", 2, 8192, &c.max_positions) ||
      !f.integer("type_vocab_size", 1, 16, &c.type_vocab_size))
    return false;
  if (c.hidden % c.heads != 0)
    return f.fail("num_attention_heads", std::to_string(c.heads) + " does not divide hidden_size " + std::to_string(c.hidden));
  if (const rapidjson::Value* eps = f.find("layer_norm_eps")) {
    if (!eps->IsNumber() || !std::isfinite(eps->GetDouble()) || eps->GetDouble() <= 0.0)
      return f.fail("layer_norm_eps", "must be a positive number");
    c.layer_norm_eps = eps->GetDouble();
  }

  rapidjson::Document tok;
  if (!read_json(folder, "tokenizer_config.json", &tok, error)) return false;
  const fields t{tok, "tokenizer_config.json", error};
  if (!t.flag("do_lower_case", true, &c.lower_case)) return false;
  if (!t.text_is("tokenizer_class", {"BertTokenizer", "BertTokenizerFast"}, false)) return false;

  rapidjson::Document sb;
  c.max_tokens = c.max_positions;
  if (!read_json(folder, "sentence_bert_config.json", &sb, error)) return false;
  const fields s{sb, "sentence_bert_config.json", error};
  if (s.find("max_seq_length") && !s.integer("max_seq_length", 2, c.max_positions, &c.max_tokens)) return false;

  // The pipeline: the encoder, mean pooling, and a Normalize module or none.
  rapidjson::Document mods;
  if (!read_json(folder, "modules.json", &mods, error)) return false;
  if (!mods.IsArray()) {
    *error = "modules.json: not a list";
    return false;
  }
  std::string pooling_path;
  bool has_encoder = false;
  for (const auto& m : mods.GetArray()) {
    const fields mf{m, "modules.json", error};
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
      c.normalise = true;
    } else {
      return mf.fail("type", "names \"" + kind + "\"; only the encoder, its pooling and Normalize are supported");
    }
  }
  if (!has_encoder || pooling_path.empty() || pooling_path.find("..") != std::string::npos) {
    *error = "modules.json: needs the encoder and a pooling module in a folder of the model";
    return false;
  }
  rapidjson::Document pool;
  if (!read_json(folder, pooling_path + "/config.json", &pool, error)) return false;
  const fields p{pool, pooling_path + "/config.json", error};
  for (const char* other : {"pooling_mode_cls_token", "pooling_mode_max_tokens", "pooling_mode_mean_sqrt_len_tokens",
                            "pooling_mode_weightedmean_tokens", "pooling_mode_lasttoken"}) {
    bool on = false;
    if (!p.flag(other, false, &on)) return false;
    if (on) return p.fail(other, "is on; only mean pooling is supported");
  }
  bool mean = false;
  if (!p.flag("pooling_mode_mean_tokens", false, &mean)) return false;
  if (!mean) return p.fail("pooling_mode_mean_tokens", "is off; only mean pooling is supported");
  int dim = 0;
  if (p.find("word_embedding_dimension") && !p.integer("word_embedding_dimension", c.hidden, c.hidden, &dim))
    return false;
  *out = c;
  return true;
}

}  // namespace sbert
