/*
 * Turns a source weights file and a network config into the ordered list of tensors for the staged
 * copy. Planning checks names and shapes and stops at the first mismatch; no weights are converted
 * yet. Each entry carries a fill that later reads the source's bytes through a borrowed pointer
 * and writes them as floats, reordered or folded where needed. One planner serves the whole walk,
 * because its reader gathers the names taken, and the list of unused tensors is what remains at
 * the end.
 */
#include "engine/nn/w2v/staging_plan.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/nn/xfmr/safetensors_file.h"
#include "engine/nn/xfmr/tensor_reader.h"

namespace w2v {

namespace {

// A source tensor read as floats, element by element, whatever its dtype (F32, F16, BF16).
struct source_values {
  // Borrowed from the source file. Copying this struct into a fill copies the pointer and not the
  // data, so the source has to stay open until the fills have run.
  const unsigned char* p = nullptr;
  int kind = 0;  // 0 F32, 1 F16, 2 BF16
  std::size_t count = 0;

  float at(std::size_t i) const {
    if (kind == 0) {
      float f;
      // memcpy reads the value without needing p to be aligned for a float.
      std::memcpy(&f, p + 4 * i, 4);
      return f;
    }
    // The low byte comes first. For BF16 the 16 bits are the upper half of an F32: bytes 80 3F
    // give 0x3F80, shifted to 0x3F800000, which is 1.0.
    const std::uint16_t h = static_cast<std::uint16_t>(p[2 * i] | p[2 * i + 1] << 8);
    if (kind == 1) return xfmr::half_to_float(h);
    const std::uint32_t bits = static_cast<std::uint32_t>(h) << 16;
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
  }
  void copy_to(float* to) const {
    if (kind == 0) {
      std::memcpy(to, p, count * 4);
      return;
    }
    for (std::size_t i = 0; i < count; ++i) to[i] = at(i);
  }
};

class planner {
 public:
  planner(const xfmr::safetensors_file& source, std::vector<staged_tensor>* out, std::string* error)
      : source_(source), reader_(source, {}), out_(out), error_(error) {}

  // The source tensor of this name and shape, checked (the tensor reader's refusals); false and
  // the error otherwise.
  bool take(const std::string& name, const std::vector<std::int64_t>& shape, source_values* v) {
    const xfmr::safetensors_file::tensor* t = reader_.find(name, shape, error_);
    if (!t) return false;
    v->p = source_.data(*t);
    // The last case stands for BF16 without testing for it; it relies on the reader having refused
    // every other dtype.
    v->kind = t->dtype == "F32" ? 0 : t->dtype == "F16" ? 1 : 2;
    v->count = 1;
    // The requested shape can be used because find has matched it against the tensor's: {9, 12}
    // gives 108 elements.
    for (auto d : shape) v->count *= static_cast<std::size_t>(d);
    return true;
  }
  bool has(const std::string& name) const { return source_.find(name) != nullptr; }

  // A tensor kept as it is (widened to F32).
  bool plain(const std::string& name, const std::vector<std::int64_t>& shape) {
    source_values v;
    if (!take(name, shape, &v)) return false;
    // v is captured by value because the fill runs after this method has returned.
    out_->push_back({name, "F32", shape, name, [v](unsigned char* to) { v.copy_to(reinterpret_cast<float*>(to)); }});
    return true;
  }
  // The weight is stored with the output dimension first. If it is refused, the bias is not looked
  // up, so the error stays the weight's.
  bool linear(const std::string& p, int out, int in) { return plain(p + ".weight", {out, in}) && plain(p + ".bias", {out}); }
  bool norm(const std::string& p, int n) { return plain(p + ".weight", {n}) && plain(p + ".bias", {n}); }

  // A front-end kernel [out, in, kernel] laid out tap-major [out, kernel, in].
  bool taps(const std::string& p, int out, int in, int kernel) {
    source_values w;
    if (!take(p + "weight", {out, in, kernel}, &w)) return false;
    // Moves the input channel innermost, so one tap's values for all channels lie together. With
    // in 3 and kernel 4, the element o 1, ci 0, j 2 is read from (1 * 3 + 0) * 4 + 2 = 14 and
    // written to (1 * 4 + 2) * 3 + 0 = 18.
    out_->push_back({p + "weight.taps", "F32", {out, kernel, in}, p + "weight", [w, out, in, kernel](unsigned char* to) {
                       float* taps = reinterpret_cast<float*>(to);
                       for (int o = 0; o < out; ++o)
                         for (int ci = 0; ci < in; ++ci)
                           for (int j = 0; j < kernel; ++j)
                             taps[(static_cast<std::size_t>(o) * kernel + j) * in + ci] =
                                 w.at((static_cast<std::size_t>(o) * in + ci) * kernel + j);
                     }});
    return true;
  }

  // The positional convolution's weight, its weight norm folded, [hidden, kernel, hidden / groups].
  bool folded_pos_conv(const net_config& c) {
    // cg is the number of input channels each group sees: hidden 12 in 4 groups gives 3. The
    // shapes below hold only if pos_groups divides hidden.
    const int cg = c.hidden / c.pos_groups, kernel = c.pos_kernel, hidden = c.hidden;
    const std::string p = "wav2vec2.encoder.pos_conv_embed.conv.";
    std::string gname = p + "weight_g", vname = p + "weight_v";
    // weight_g wins when both spellings are present. If neither is, the names stay the older ones,
    // and those are what a later refusal reports.
    if (!has(gname) && has(p + "parametrizations.weight.original0")) {
      gname = p + "parametrizations.weight.original0";
      vname = p + "parametrizations.weight.original1";
    }
    const std::vector<std::int64_t> vshape = {hidden, cg, kernel}, folded = {hidden, kernel, cg};
    const std::string name = p + "weight.folded";
    if (!has(gname) && has(p + "weight")) {  // saved with the weight norm already applied
      source_values w;
      if (!take(p + "weight", vshape, &w)) return false;
      out_->push_back({name, "F32", folded, p + "weight", [w, hidden, cg, kernel](unsigned char* to) {
                         float* f = reinterpret_cast<float*>(to);
                         for (int o = 0; o < hidden; ++o)
                           for (int i = 0; i < cg; ++i)
                             for (int j = 0; j < kernel; ++j)
                               f[(static_cast<std::size_t>(o) * kernel + j) * cg + i] =
                                   w.at((static_cast<std::size_t>(o) * cg + i) * kernel + j);
                       }});
      return true;
    }
    source_values g, v;
    if (!take(gname, {1, 1, kernel}, &g) || !take(vname, vshape, &v)) return false;
    out_->push_back({name, "F32", folded, vname, [g, v, hidden, cg, kernel](unsigned char* to) {
                       // Weight norm over dimension 2: each tap's weights scaled to the norm g[j].
                       float* f = reinterpret_cast<float*>(to);
                       // Squared norms, one a tap, summed in double over all outputs and channels.
                       // This pass must finish before the next begins, since every folded weight
                       // needs its tap's full sum.
                       std::vector<double> sq(kernel, 0.0);
                       for (std::size_t oi = 0; oi < static_cast<std::size_t>(hidden) * cg; ++oi)
                         for (int j = 0; j < kernel; ++j) {
                           const double x = v.at(oi * kernel + j);
                           sq[j] += x * x;
                         }
                       for (int o = 0; o < hidden; ++o)
                         for (int i = 0; i < cg; ++i)
                           for (int j = 0; j < kernel; ++j) {
                             // A tap with v values 3 and 4 and g 10 has sq 25 and norm 5, so its
                             // weights become 6 and 8. A tap of zeros gives 0 instead of dividing
                             // zero by zero.
                             const double w =
                                 sq[j] > 0 ? g.at(j) * v.at((static_cast<std::size_t>(o) * cg + i) * kernel + j) / std::sqrt(sq[j])
                                           : 0.0;
                             f[(static_cast<std::size_t>(o) * kernel + j) * cg + i] = static_cast<float>(w);
                           }
                     }});
    return true;
  }

  // Meaningful only after every tensor has been taken. Names merely probed with has() go past the
  // reader and so do not count as used.
  std::vector<std::string> unused() const {
    std::vector<std::string> names;
    for (const auto& [name, t] : source_.tensors())
      if (!reader_.taken().count(name)) names.push_back(name);
    return names;
  }

 private:
  const xfmr::safetensors_file& source_;
  xfmr::tensor_reader reader_;
  std::vector<staged_tensor>* out_;
  std::string* error_;
};

}  // namespace

bool plan_staged_tensors(const xfmr::safetensors_file& source, const net_config& c, std::vector<staged_tensor>* out,
                         std::vector<std::string>* unused, std::string* error) {
  // On failure out may hold the tensors planned so far and unused is not written, so callers
  // should use neither unless true is returned.
  out->clear();
  planner plan(source, out, error);
  const std::string fe = "wav2vec2.feature_extractor.conv_layers.";
  // The first layer reads the raw signal as one channel; after that each layer's output width is
  // the next one's input. conv_dim {8, 6} asks for kernels [8, 1, k] and [6, 8, k].
  int in = 1;
  for (std::size_t i = 0; i < c.conv_dim.size(); ++i) {
    const std::string p = fe + std::to_string(i) + ".conv.";
    if (!plan.taps(p, c.conv_dim[i], in, c.conv_kernel[i])) return false;
    if (c.conv_bias && !plan.plain(p + "bias", {c.conv_dim[i]})) return false;
    in = c.conv_dim[i];
  }
  // conv_dim must not be empty: back() and conv_dim[0] below depend on it.
  const int feat = c.conv_dim.back();
  if (!plan.norm(fe + "0.layer_norm", c.conv_dim[0]) || !plan.norm("wav2vec2.feature_projection.layer_norm", feat) ||
      !plan.linear("wav2vec2.feature_projection.projection", c.hidden, feat) || !plan.folded_pos_conv(c) ||
      !plan.plain("wav2vec2.encoder.pos_conv_embed.conv.bias", {c.hidden}) ||
      !plan.norm("wav2vec2.encoder.layer_norm", c.hidden))
    return false;
  for (int i = 0; i < c.layers; ++i) {
    const std::string p = "wav2vec2.encoder.layers." + std::to_string(i) + ".";
    if (!plan.linear(p + "attention.q_proj", c.hidden, c.hidden) || !plan.linear(p + "attention.k_proj", c.hidden, c.hidden) ||
        !plan.linear(p + "attention.v_proj", c.hidden, c.hidden) ||
        !plan.linear(p + "attention.out_proj", c.hidden, c.hidden) || !plan.norm(p + "layer_norm", c.hidden) ||
        !plan.linear(p + "feed_forward.intermediate_dense", c.intermediate, c.hidden) ||
        !plan.linear(p + "feed_forward.output_dense", c.hidden, c.intermediate) ||
        !plan.norm(p + "final_layer_norm", c.hidden))
      return false;
  }
  if (!plan.linear("lm_head", c.vocab, c.hidden)) return false;
  *unused = plan.unused();
  return true;
}

}  // namespace w2v
