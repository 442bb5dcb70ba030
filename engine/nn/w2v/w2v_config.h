#pragma once
// The network's description read from a model folder in the hub's layout: config.json (the
// architecture and its sizes), vocab.json (token -> id) and preprocessor_config.json (the input's
// rate and normalisation). Only the post-norm base architecture with a group-normalised front end
// and exact GELU is read; anything else is refused naming the field and its value.
#include <string>
#include <vector>

#include "audio/format/audio_format.h"
#include "engine/nn/w2v/w2v_model.h"

namespace w2v {

struct net_config {
  std::vector<int> conv_dim, conv_kernel, conv_stride;
  bool conv_bias = false;
  int hidden = 0, heads = 0, intermediate = 0, layers = 0;
  int pos_kernel = 0, pos_groups = 0;
  int vocab = 0, pad_token_id = 0;
  double layer_norm_eps = 1e-5;
  // preprocessor_config.json
  int sampling_rate = audio::kSpeechRate;
  bool do_normalize = true;

  // The product of the front end's strides (samples a frame) and its receptive field in samples.
  int frame_step() const;
  int receptive_field() const;
  // The front end's output length for an input of n samples (0 when n is shorter than the field).
  long frames_of(long n) const;
};

// Reads the three files of the folder. False and *error (naming the file and field) on a
// missing or malformed file, a file of the hub's cache whose bytes are not the blob's it is
// (hub_file_check.h: config.json with one number changed, vocab.json with two letters swapped),
// or an unsupported architecture.
bool read_net_config(const std::string& folder, net_config* config, letter_set* letters,
                     std::string* error);

// The same from the files' texts (tests).
bool parse_net_config(const std::string& config_json, const std::string& vocab_json,
                      const std::string& preprocessor_json, net_config* config, letter_set* letters,
                      std::string* error);

}  // namespace w2v
