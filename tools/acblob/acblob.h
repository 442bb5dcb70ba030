#pragma once
// acblob: writes decoder acoustic models (the 32-word relocatable blob the decoder and its
// resource builder read) from a line desc, reads them back as a `raw` desc, and samples feature
// frames from their states.
//
// Desc lines ('#' starts a comment; blank lines are skipped; tokens are separated by blanks):
//   dims D                      feature dimensions, 1 to 40 (required, before scale and state)
//   shift S                     score shift of the Gaussian scores, 0 to 11 (default 8)
//   scale c1 ... cD             feature scale per dimension (default 1)
//   scale raw m1 s1 ... mD sD   the same as stored: mantissa and shift per dimension
//   phone NAME ID P [ID P ID P] a phone's context-independent model of 1 or 3 states: state id
//                               and self-loop probability per state; names strictly ascending
//                               (byte order), at most 92 phones of at most 25 bytes
//   phone NAME raw ID SELF EXIT [...]   the same with the costs as stored
//   state ID W M1..MD V1..VD [W M.. V..]  a state (id below 10000) and its Gaussians: weight,
//                               means and variances
//   state ID raw Q M1..MD U1..UD [...]    the same as stored: constant, int16 means, scales
//   tri L C R ID [ID ID]        the triphone L-C+R with its own states (as many as C's model);
//                               every other context of C backs off to C's own model
//
// Quantisation, with c the scale as stored (mantissa / 2^shift, times 10 for dimensions 13-25
// and 100 for 26-38): mean round(mu c 16384) clamped to +-16383; scale u = round(min(sqrt(min(
// ivar, 200)) 64 / c, 16383)); gconst = 39 ln(2 pi) - sum ln((u c / 64)^2); constant
// round(1024 (2 ln w - gconst)); costs round(-256 ln p) for the self loop and -256 ln(1 - p)
// for leaving the state. A frame feature is x c 16384, clamped to +-16383.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/trellis/trvd_types.h"

namespace acblob {

constexpr int kMaxStateId = 10000;
constexpr int kModelHeadBytes = 1024;
constexpr int32_t kModelVersion = 1;
inline constexpr char kModelMagic[4] = {'A', 'C', 'B', '1'};

struct Gaussian {
  int32_t qconst = 0;
  std::array<int16_t, trvd::FEATURE_DIMS> mean{};
  std::array<uint16_t, trvd::FEATURE_DIMS> prec{};
};

struct Phone {
  std::string name;
  std::vector<int32_t> states;
  std::vector<uint16_t> self_cost;
  std::vector<uint16_t> exit_cost;
};

struct Triphone {
  int32_t left, centre, right;
  std::vector<int32_t> states;
};

// A model as stored: everything quantised.
struct Model {
  int32_t dims = 0;
  int32_t score_shift = 8;
  std::array<int32_t, trvd::FEATURE_DIMS> mantissa{};
  std::array<int16_t, trvd::FEATURE_DIMS> scale_shift{};
  std::vector<Phone> phones;
  std::vector<Triphone> tris;
  std::map<int32_t, std::vector<Gaussian>> states;

  // The stored scale of a dimension (0 beyond dims).
  double scale(int32_t d) const;
  int32_t phone_index(std::string_view name) const;
};

// Parses and quantises a desc. On failure returns false with "line N: what" in `error`.
bool parse_desc(std::string_view text, Model* out, std::string* error);

// The blob: 32-word head, then the tables on 16-byte boundaries.
std::vector<uint8_t> write_blob(const Model& m);
// The model file: a 1024-byte head ("ACB1", version, blob size, SHA-256 of `desc_text`), then
// the blob.
std::vector<uint8_t> write_model_file(const Model& m, std::string_view desc_text);

// A blob or model file written by acblob, back as a `raw` desc (which writes the same blob).
bool dump_desc(const void* data, std::size_t size, std::string* out, std::string* error);

// Frames drawn from states: for each (state id, frame count) pair, that many frames from the
// state's Gaussians (chosen by weight). Deterministic for a seed. False for an unknown state.
using Frame = std::array<int16_t, trvd::FEATURE_DIMS>;
bool sample_frames(const Model& m, const std::vector<std::pair<int32_t, int32_t>>& states, uint32_t seed,
                   std::vector<Frame>* out, std::string* error = nullptr);

}  // namespace acblob
