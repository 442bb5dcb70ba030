#pragma once
// hmmimage: writes binary HMM-set resources of forms 0 and 2 (resource head, the set image in
// file form, the pair table) from a short line desc. Test fixtures of the HMM-set resource and
// small shipped sets are written with it.
//
// Desc lines ('#' starts a comment; blank lines are skipped; tokens are separated by blanks):
//   form F              model form 0 or 2 (default 0)
//   vecsize V           feature dimensions, 1 to 64 (required, before any mix)
//   packed P            floats per stored vector, a multiple of 4 not below V (default: V rounded up)
//   name TEXT           the head's name (default hmm_main)
//   fil_penalty X       the head's filler penalty (default 0)
//   hmm NAME [ID]       an HMM (at most 63 characters); ID defaults to the id of NAME from the
//                       built-in phone tables (-1 when it has none)
//   state SELF FWD      an emitting state of the last HMM (at most 6): self-loop and forward
//                       probabilities
//   mix W M1..MV V1..VV a mixture of the last state: weight, means, variances (all positive)
//   pair WORD [ID]      a pair row (word of at most 15 characters); ID defaults to the HMM id of
//                       WORD from the built-in phone tables
// HMMs are written sorted by name (byte order), pairs sorted by id. Values are stored as the
// resource keeps them: log weights and log probabilities (-1e10 for zero), inverse variances and
// gconst = V ln(2 pi) + sum ln(variance).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace hmmimage {

struct Mixture {
  float weight = 1.0f;
  std::vector<float> mean, var;
};

struct State {
  float self = 0.5f, forward = 0.5f;
  std::vector<Mixture> mixes;
};

struct Hmm {
  std::string name;
  std::int32_t id = -1;
  std::vector<State> states;
};

struct Pair {
  std::string word;
  std::int32_t id = -1;
};

struct Desc {
  int form = 0;
  int vec = 0;
  int packed = 0;
  std::string name = "hmm_main";
  float fil_penalty = 0.0f;
  std::vector<Hmm> hmms;
  std::vector<Pair> pairs;
};

// Parses a desc. On failure returns false with "line N: what" in `error`.
bool parse_desc(std::string_view text, Desc* out, std::string* error);

// The set image in file form followed by the pair table (what follows the head).
std::vector<std::uint8_t> write_body(const Desc& desc);
// Bytes of the image alone (the head's data_size).
std::size_t image_size(const Desc& desc);
// The resource file: head, then the body.
std::vector<std::uint8_t> write_resource(const Desc& desc);

}  // namespace hmmimage
