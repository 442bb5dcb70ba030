/*
 * Turns the three JSON texts of a model folder into a net_config and a letter_set, refusing what
 * the network cannot run. read_net_config loads the texts, checks each against the hub's cache and
 * hands the same strings to parse_net_config. That runs one reader per text in a fixed order,
 * since the vocabulary is judged by sizes the config has just filled in. The first failure ends
 * the read with false, and the two outputs may then be partly written.
 */
#include "engine/nn/w2v/w2v_config.h"

#include <rapidjson/document.h>

#include "audio/format/audio_format.h"
#include "engine/nn/w2v/hub_file_check.h"
#include "engine/nn/w2v/model_source.h"
#include "engine/nn/xfmr/json_fields.h"

namespace w2v {

int net_config::frame_step() const {
  int p = 1;
  for (int s : conv_stride) p *= s;
  return p;
}

// Walks from the last layer back to the input: r outputs of a layer need (r - 1) * stride + kernel
// of its inputs. With kernels 10, 3 and strides 5, 2, r goes from 1 to 3 and then to 2 * 5 + 10 =
// 20 samples.
int net_config::receptive_field() const {
  int r = 1;
  for (std::size_t i = conv_kernel.size(); i-- > 0;) r = (r - 1) * conv_stride[i] + conv_kernel[i];
  return r;
}

// Runs the other way, first layer to last, with no padding; the division drops a tail too short
// for another step. With kernels 10, 3 and strides 5, 2, 20 samples give 3 and then 1 frame, while
// 19 give 2 and then 0.
long net_config::frames_of(long n) const {
  for (std::size_t i = 0; i < conv_kernel.size(); ++i) {
    // Needed before the division, which rounds toward zero: 9 samples under kernel 10 and stride 5
    // would otherwise count as one output.
    if (n < conv_kernel[i]) return 0;
    n = (n - conv_kernel[i]) / conv_stride[i] + 1;
  }
  return n;
}

namespace {

using xfmr::json_fields;

bool read_config(const rapidjson::Value& v, net_config* c, std::string* error) {
  const json_fields f{v, "config.json", error};
  // A config without this field skips the check and is judged by model_type and the fields after
  // it.
  if (const rapidjson::Value* a = f.find("architectures")) {
    if (!a->IsArray() || a->Size() != 1 || !(*a)[0].IsString())
      return f.fail("architectures", "must be a list of one name");
    std::string name = (*a)[0].GetString();
    if (name != "Wav2Vec2ForCTC")
      return f.fail("architectures", "names \"" + name + "\"; only \"Wav2Vec2ForCTC\" is supported");
  }
  if (!f.one_of("model_type", {"wav2vec2"})) return false;
  bool stable = false;
  if (!f.boolean("do_stable_layer_norm", &stable)) return false;
  if (stable) return f.fail("do_stable_layer_norm", "is true; only the post-norm encoder (false) is supported");
  if (!f.one_of("feat_extract_norm", {"group"}) || !f.one_of("hidden_act", {"gelu"}) ||
      !f.one_of("feat_extract_activation", {"gelu"}))
    return false;
  if (!f.int_list("conv_dim", 1, 1 << 14, &c->conv_dim) || !f.int_list("conv_kernel", 1, 1 << 12, &c->conv_kernel) ||
      !f.int_list("conv_stride", 1, 1 << 12, &c->conv_stride))
    return false;
  // frames_of and receptive_field index conv_stride by conv_kernel's positions, and the weights
  // are bound by conv_dim's, so the three lists must match in length.
  if (c->conv_kernel.size() != c->conv_dim.size() || c->conv_stride.size() != c->conv_dim.size())
    return f.fail("conv_kernel", "and conv_stride must be as long as conv_dim");
  // Preset to the list's length, so that a count left unset agrees with the comparison below.
  int nfe = static_cast<int>(c->conv_dim.size());
  if (!f.integer("num_feat_extract_layers", 1, 64, &nfe, false)) return false;
  if (nfe != static_cast<int>(c->conv_dim.size()))
    return f.fail("num_feat_extract_layers", "is " + std::to_string(nfe) + " but conv_dim has " +
                                                 std::to_string(c->conv_dim.size()) + " layers");
  if (!f.boolean("conv_bias", &c->conv_bias, false)) return false;
  if (!f.integer("hidden_size", 1, 1 << 14, &c->hidden) || !f.integer("num_attention_heads", 1, 1024, &c->heads) ||
      !f.integer("intermediate_size", 1, 1 << 16, &c->intermediate) ||
      !f.integer("num_hidden_layers", 0, 256, &c->layers) ||
      !f.integer("num_conv_pos_embeddings", 1, 4096, &c->pos_kernel) ||
      !f.integer("num_conv_pos_embedding_groups", 1, 1 << 14, &c->pos_groups) ||
      !f.integer("vocab_size", 1, 1 << 16, &c->vocab) || !f.number("layer_norm_eps", &c->layer_norm_eps))
    return false;
  // Has to follow vocab_size, which gives the upper limit of the id.
  if (!f.integer("pad_token_id", 0, c->vocab - 1, &c->pad_token_id, false)) return false;
  if (c->hidden % c->heads != 0)
    return f.fail("num_attention_heads", "(" + std::to_string(c->heads) + ") must divide hidden_size (" +
                                             std::to_string(c->hidden) + ")");
  if (c->hidden % c->pos_groups != 0)
    return f.fail("num_conv_pos_embedding_groups", "(" + std::to_string(c->pos_groups) +
                                                       ") must divide hidden_size (" + std::to_string(c->hidden) + ")");
  // Written as a negation so that a NaN is refused too.
  if (!(c->layer_norm_eps > 0)) return f.fail("layer_norm_eps", "must be above 0");
  // The same recurrence as receptive_field(), but in long and checked after each layer, so that
  // the int version cannot overflow on a config that passed.
  long field = 1;
  for (std::size_t i = c->conv_kernel.size(); i-- > 0;) {
    field = (field - 1) * c->conv_stride[i] + c->conv_kernel[i];
    if (field > (1L << 24)) return f.fail("conv_kernel", "and conv_stride give a receptive field past 2^24 samples");
  }
  long step = 1;
  for (int s : c->conv_stride) step *= s;
  if (step > (1L << 20)) return f.fail("conv_stride", "gives a frame step past 2^20 samples");
  return true;
}

// Makes the ids a one-to-one cover of 0 .. vocab - 1: the range, the duplicates and then the gaps
// are checked, so each output column of the network has exactly one text.
bool read_vocab(const rapidjson::Value& v, const net_config& c, letter_set* letters, std::string* error) {
  letters->tokens.assign(c.vocab, std::string());
  std::vector<bool> seen(c.vocab, false);
  for (const auto& m : v.GetObject()) {
    std::string token(m.name.GetString(), m.name.GetStringLength());
    // The range is tested on the 64-bit value, before the narrowing to int and before the id
    // indexes seen and tokens.
    if (!m.value.IsInt64() || m.value.GetInt64() < 0 || m.value.GetInt64() >= c.vocab) {
      *error = "vocab.json: token \"" + token + "\" must have an id in 0 .. " + std::to_string(c.vocab - 1) +
               " (config.json's vocab_size is " + std::to_string(c.vocab) + ")";
      return false;
    }
    int id = static_cast<int>(m.value.GetInt64());
    if (seen[id]) {
      *error = "vocab.json: id " + std::to_string(id) + " is given to two tokens";
      return false;
    }
    seen[id] = true;
    letters->tokens[id] = token;
  }
  // With 3 letters and only ids 0 and 2 given, this names id 1.
  for (int id = 0; id < c.vocab; ++id)
    if (!seen[id]) {
      *error = "vocab.json: no token has the id " + std::to_string(id) + " (config.json's vocab_size is " +
               std::to_string(c.vocab) + ")";
      return false;
    }
  letters->blank = letters->id_of("<pad>");
  if (letters->blank < 0) {
    *error = "vocab.json: no pad token \"<pad>\" (the network's blank)";
    return false;
  }
  // The config and the vocabulary must agree on the blank; pad_token_id starts at 0 in net_config.
  if (letters->blank != c.pad_token_id) {
    *error = "vocab.json: the pad token \"<pad>\" has the id " + std::to_string(letters->blank) +
             " but config.json's pad_token_id is " + std::to_string(c.pad_token_id);
    return false;
  }
  // Unlike the pad token, a missing "|" is no error: the delimiter is then -1.
  letters->word_delimiter = letters->id_of("|");
  return true;
}

bool read_preprocessor(const rapidjson::Value& v, net_config* c, std::string* error) {
  const json_fields f{v, "preprocessor_config.json", error};
  if (!f.integer("sampling_rate", 1, 1 << 24, &c->sampling_rate)) return false;
  if (c->sampling_rate != audio::kSpeechRate)
    return f.fail("sampling_rate",
                  "is " + std::to_string(c->sampling_rate) + "; only " AUDIO_SPEECH_RATE_TEXT " is supported");
  // Preset to the one accepted value; the wide range lets another size reach the refusal that
  // names it.
  int size = 1;
  if (!f.integer("feature_size", 0, 1 << 16, &size, false)) return false;
  if (size != 1) return f.fail("feature_size", "is " + std::to_string(size) + "; only 1 (raw samples) is supported");
  return f.boolean("do_normalize", &c->do_normalize, false);
}

}  // namespace

// The config comes first because read_vocab sizes its tables by config->vocab and compares the
// blank with its pad_token_id.
bool parse_net_config(const std::string& config_json, const std::string& vocab_json,
                      const std::string& preprocessor_json, net_config* config, letter_set* letters,
                      std::string* error) {
  rapidjson::Document cd, vd, pd;
  if (!xfmr::parse_json(config_json, "config.json", false, &cd, error) || !read_config(cd, config, error))
    return false;
  if (!xfmr::parse_json(vocab_json, "vocab.json", false, &vd, error) || !read_vocab(vd, *config, letters, error))
    return false;
  return xfmr::parse_json(preprocessor_json, "preprocessor_config.json", false, &pd, error) &&
         read_preprocessor(pd, config, error);
}

// Reads all three texts before judging any, and the strings checked are the ones parsed, so the
// files are not opened again in between by this function.
bool read_net_config(const std::string& folder, net_config* config, letter_set* letters,
                     std::string* error) {
  std::string texts[3];
  const char* names[3] = {"config.json", "vocab.json", "preprocessor_config.json"};
  for (int i = 0; i < 3; ++i)
    if (!xfmr::read_text(folder + "/" + names[i], &texts[i])) {
      *error = std::string(names[i]) + ": cannot be read in " + folder;
      return false;
    }
  // A file of the hub's cache is the one published: its bytes give its blob's name.
  const std::string repo = hub_repo_of(folder);
  // All three files pass this check before any is parsed, so altered bytes are reported ahead of a
  // complaint about a field, with config and letters still untouched.
  for (int i = 0; i < 3; ++i) {
    const std::string refused = hub_file_refusal(folder, names[i], texts[i], repo.empty() ? "" : fetch_command(repo));
    if (!refused.empty()) {
      *error = refused;
      return false;
    }
  }
  return parse_net_config(texts[0], texts[1], texts[2], config, letters, error);
}

}  // namespace w2v
