#include "engine/nn/w2v/w2v_net.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <system_error>

#include <sys/stat.h>

#include "engine/nn/w2v/int8_library.h"
#include "engine/nn/w2v/matrix_library.h"
#include "engine/nn/w2v/staged_weights.h"
#include "engine/nn/w2v/w2v_pass.h"

namespace w2v {

namespace {

std::string shape_text(const std::vector<std::int64_t>& s) {
  std::string t = "[";
  for (std::size_t i = 0; i < s.size(); ++i) t += (i ? ", " : "") + std::to_string(s[i]);
  return t + "]";
}

float half_to_float(std::uint16_t h) {
  std::uint32_t sign = (h & 0x8000u) << 16, exp = (h >> 10) & 0x1f, man = h & 0x3ff, bits;
  if (exp == 0) {
    if (man == 0) {
      bits = sign;
    } else {  // subnormal: normalise
      int e = -1;
      do {
        man <<= 1;
        ++e;
      } while (!(man & 0x400));
      bits = sign | static_cast<std::uint32_t>(127 - 15 - e) << 23 | (man & 0x3ff) << 13;
    }
  } else if (exp == 31) {
    bits = sign | 0x7f800000u | man << 13;
  } else {
    bits = sign | (exp + 127 - 15) << 23 | man << 13;
  }
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

}  // namespace


std::unique_ptr<model> model::load(const std::string& folder, std::string* error) {
  return load(folder, load_options(), error);
}

std::unique_ptr<model> model::load(const std::string& folder, const load_options& options, std::string* error) {
  return net::open(folder, options, error);
}

std::unique_ptr<net> net::open(const std::string& folder, const load_options& options, std::string* error) {
  std::string local;
  if (!error) error = &local;
  if (!matrix_library_ready(error)) return nullptr;
  try {
    auto fresh = [&]() -> std::unique_ptr<net> {
      std::unique_ptr<net> n(new net());
      n->options_ = options;
      n->options_.chunk_frames = std::max(1, options.chunk_frames);
      n->options_.context_frames = std::max(0, options.context_frames);
      if (!read_net_config(folder, &n->config_, &n->letters_, error)) return nullptr;
      return n;
    };
    const std::string source = folder + "/model.safetensors";
    std::unique_ptr<net> n = fresh();
    if (!n) return nullptr;
    std::string staged, refused;
    weights_identity id;
    if (!options.stage_folder.empty() && read_weights_identity(source, &id, &refused)) {
      staged = staged_weights_path(options.stage_folder, source);
      struct stat st {};
      if (stat(staged.c_str(), &st) == 0) {
        std::string why;
        n->staged_ = true;
        if (n->file_.open(staged, &why) && staged_weights_match(n->file_, id, &why) && n->bind(staged, &why)) {
          n->load_note_ = "mapped the staged copy " + staged;
          return n;
        }
        refused = "the staged copy " + staged + " was refused (" + why + ")";
        n = fresh();
        if (!n) return nullptr;
      }
    } else if (!options.stage_folder.empty()) {
      refused = "no staged copy (" + refused + ")";
    }
    if (!n->file_.open(source, error) || !n->bind(source, error)) return nullptr;
    if (!staged.empty()) {
      std::string why;
      if (write_staged_weights(staged, n->staged_tensors(), id, &why))
        n->load_note_ = "read " + source + "; wrote the staged copy " + staged;
      else
        n->load_note_ = "read " + source + "; " + why;
      if (!refused.empty()) n->load_note_ += "; " + refused;
    } else {
      n->load_note_ = refused;
    }
    return n;
  } catch (const std::bad_alloc&) {
    *error = "not enough memory to load the model in " + folder;
    return nullptr;
  }
}

std::vector<staged_tensor> net::staged_tensors() const {
  const net_config& c = config_;
  std::vector<staged_tensor> out;
  auto put = [&](const std::string& name, std::vector<std::int64_t> shape, const float* v) {
    out.push_back({name, std::move(shape), v});
  };
  auto put_linear = [&](const std::string& p, const linear_weights& l) {
    put(p + ".weight", {l.out, l.in}, l.w);
    put(p + ".bias", {l.out}, l.b);
  };
  auto put_norm = [&](const std::string& p, const norm_weights& l, int n) {
    put(p + ".weight", {n}, l.g);
    put(p + ".bias", {n}, l.b);
  };
  const std::string fe = "wav2vec2.feature_extractor.conv_layers.";
  for (std::size_t i = 0; i < w_.convs.size(); ++i) {
    const conv_weights& cv = w_.convs[i];
    const std::string p = fe + std::to_string(i) + ".conv.";
    put(p + "weight.taps", {cv.out, cv.kernel, cv.in}, cv.w);
    if (cv.b) put(p + "bias", {cv.out}, cv.b);
  }
  put_norm(fe + "0.layer_norm", w_.group_norm, c.conv_dim[0]);
  put_norm("wav2vec2.feature_projection.layer_norm", w_.projection_norm, c.conv_dim.back());
  put_linear("wav2vec2.feature_projection.projection", w_.projection);
  const std::string pc = "wav2vec2.encoder.pos_conv_embed.conv.";
  put(pc + "weight.folded", {c.hidden, c.pos_kernel, c.hidden / c.pos_groups}, w_.pos_w);
  put(pc + "bias", {c.hidden}, w_.pos_b);
  put_norm("wav2vec2.encoder.layer_norm", w_.encoder_norm, c.hidden);
  for (int i = 0; i < c.layers; ++i) {
    const std::string p = "wav2vec2.encoder.layers." + std::to_string(i) + ".";
    const layer_weights& l = w_.layers[i];
    put_linear(p + "attention.q_proj", l.q);
    put_linear(p + "attention.k_proj", l.k);
    put_linear(p + "attention.v_proj", l.v);
    put_linear(p + "attention.out_proj", l.o);
    put_norm(p + "layer_norm", l.ln, c.hidden);
    put_linear(p + "feed_forward.intermediate_dense", l.ff1);
    put_linear(p + "feed_forward.output_dense", l.ff2);
    put_norm(p + "final_layer_norm", l.final_ln, c.hidden);
  }
  put_linear("lm_head", w_.head);
  return out;
}

const float* net::tensor_f32(const std::string& name, const std::vector<std::int64_t>& shape, bool copy,
                             std::string* error) {
  const safetensors_file::tensor* t = file_.find(name);
  if (!t) {
    *error = "model.safetensors: no tensor " + name;
    return nullptr;
  }
  if (t->shape != shape) {
    *error = "model.safetensors: tensor " + name + " has the shape " + shape_text(t->shape) + "; the config gives " +
             shape_text(shape);
    return nullptr;
  }
  std::size_t count = 1;
  for (auto d : shape) count *= static_cast<std::size_t>(d);
  const unsigned char* p = file_.data(*t);
  if (t->dtype == "F32") {
    if ((!copy || staged_) && reinterpret_cast<std::uintptr_t>(p) % alignof(float) == 0) return reinterpret_cast<const float*>(p);
    owned_.emplace_back(count);
    std::memcpy(owned_.back().data(), p, count * 4);
    return owned_.back().data();
  }
  if (t->dtype == "F16" || t->dtype == "BF16") {
    owned_.emplace_back(count);
    float* d = owned_.back().data();
    bool bf = t->dtype == "BF16";
    for (std::size_t i = 0; i < count; ++i) {
      std::uint16_t h = static_cast<std::uint16_t>(p[2 * i] | p[2 * i + 1] << 8);
      if (bf) {
        std::uint32_t bits = static_cast<std::uint32_t>(h) << 16;
        std::memcpy(&d[i], &bits, 4);
      } else {
        d[i] = half_to_float(h);
      }
    }
    return d;
  }
  *error = "model.safetensors: tensor " + name + " has the dtype " + t->dtype + "; only F32, F16 and BF16 are read";
  return nullptr;
}

bool net::bind_linear(const std::string& prefix, int out, int in, linear_weights* l, std::string* error) {
  l->out = out;
  l->in = in;
  l->w = tensor_f32(prefix + ".weight", {out, in}, false, error);
  if (!l->w) return false;
  l->b = tensor_f32(prefix + ".bias", {out}, true, error);
  return l->b != nullptr;
}

bool net::bind_norm(const std::string& prefix, int n, norm_weights* l, std::string* error) {
  l->g = tensor_f32(prefix + ".weight", {n}, true, error);
  if (!l->g) return false;
  l->b = tensor_f32(prefix + ".bias", {n}, true, error);
  return l->b != nullptr;
}

bool net::bind_pos_conv(std::string* error) {
  const net_config& c = config_;
  const int groups = c.pos_groups, cg = c.hidden / groups, kernel = c.pos_kernel;
  const std::string p = "wav2vec2.encoder.pos_conv_embed.conv.";
  std::string gname = p + "weight_g", vname = p + "weight_v";
  if (!file_.find(gname) && file_.find(p + "parametrizations.weight.original0")) {
    gname = p + "parametrizations.weight.original0";
    vname = p + "parametrizations.weight.original1";
  }
  std::vector<std::int64_t> vshape = {c.hidden, cg, kernel};
  if (staged_) {  // folded when the copy was made
    w_.pos_w = tensor_f32(p + "weight.folded", {c.hidden, kernel, cg}, false, error);
    w_.pos_b = w_.pos_w ? tensor_f32(p + "bias", {c.hidden}, true, error) : nullptr;
    return w_.pos_b != nullptr;
  }
  owned_.emplace_back(static_cast<std::size_t>(c.hidden) * cg * kernel, 0.0f);
  float* folded = owned_.back().data();
  w_.pos_w = folded;
  if (!file_.find(gname) && file_.find(p + "weight")) {
    // Saved with the weight norm already applied.
    const float* w = tensor_f32(p + "weight", vshape, false, error);
    if (!w) return false;
    for (int o = 0; o < c.hidden; ++o)
      for (int i = 0; i < cg; ++i)
        for (int j = 0; j < kernel; ++j)
          folded[(static_cast<std::size_t>(o) * kernel + j) * cg + i] = w[(static_cast<std::size_t>(o) * cg + i) * kernel + j];
  } else {
    const float* g = tensor_f32(gname, {1, 1, kernel}, true, error);
    if (!g) return false;
    const float* v = tensor_f32(vname, vshape, false, error);
    if (!v) return false;
    // Weight norm over dimension 2: each tap's weights scaled to the norm g[j].
    std::vector<double> sq(kernel, 0.0);
    for (std::size_t oi = 0; oi < static_cast<std::size_t>(c.hidden) * cg; ++oi)
      for (int j = 0; j < kernel; ++j) sq[j] += static_cast<double>(v[oi * kernel + j]) * v[oi * kernel + j];
    for (int o = 0; o < c.hidden; ++o)
      for (int i = 0; i < cg; ++i)
        for (int j = 0; j < kernel; ++j) {
          double w = sq[j] > 0 ? g[j] * v[(static_cast<std::size_t>(o) * cg + i) * kernel + j] / std::sqrt(sq[j]) : 0.0;
          folded[(static_cast<std::size_t>(o) * kernel + j) * cg + i] = static_cast<float>(w);
        }
  }
  w_.pos_b = tensor_f32(p + "bias", {c.hidden}, true, error);
  return w_.pos_b != nullptr;
}

bool net::bind(const std::string& folder, std::string* error) {
  const net_config& c = config_;
  const std::string fe = "wav2vec2.feature_extractor.conv_layers.";
  int in = 1;
  for (std::size_t i = 0; i < c.conv_dim.size(); ++i) {
    conv_weights cv;
    cv.in = in;
    cv.out = c.conv_dim[i];
    cv.kernel = c.conv_kernel[i];
    cv.stride = c.conv_stride[i];
    const std::string p = fe + std::to_string(i) + ".conv.";
    if (staged_) {  // tap-major when the copy was made
      cv.w = tensor_f32(p + "weight.taps", {cv.out, cv.kernel, cv.in}, false, error);
      if (!cv.w) return false;
    } else {
      const float* w = tensor_f32(p + "weight", {cv.out, cv.in, cv.kernel}, false, error);
      if (!w) return false;
      owned_.emplace_back(static_cast<std::size_t>(cv.out) * cv.kernel * cv.in);
      float* taps = owned_.back().data();
      for (int o = 0; o < cv.out; ++o)
        for (int ci = 0; ci < cv.in; ++ci)
          for (int j = 0; j < cv.kernel; ++j)
            taps[(static_cast<std::size_t>(o) * cv.kernel + j) * cv.in + ci] =
                w[(static_cast<std::size_t>(o) * cv.in + ci) * cv.kernel + j];
      cv.w = taps;
    }
    if (c.conv_bias) {
      cv.b = tensor_f32(p + "bias", {cv.out}, true, error);
      if (!cv.b) return false;
    }
    w_.convs.push_back(std::move(cv));
    in = c.conv_dim[i];
  }
  if (!bind_norm(fe + "0.layer_norm", c.conv_dim[0], &w_.group_norm, error)) return false;
  const int feat = c.conv_dim.back();
  if (!bind_norm("wav2vec2.feature_projection.layer_norm", feat, &w_.projection_norm, error) ||
      !bind_linear("wav2vec2.feature_projection.projection", c.hidden, feat, &w_.projection, error) ||
      !bind_pos_conv(error) || !bind_norm("wav2vec2.encoder.layer_norm", c.hidden, &w_.encoder_norm, error))
    return false;
  w_.layers.resize(c.layers);
  for (int i = 0; i < c.layers; ++i) {
    const std::string p = "wav2vec2.encoder.layers." + std::to_string(i) + ".";
    layer_weights& l = w_.layers[i];
    if (!bind_linear(p + "attention.q_proj", c.hidden, c.hidden, &l.q, error) ||
        !bind_linear(p + "attention.k_proj", c.hidden, c.hidden, &l.k, error) ||
        !bind_linear(p + "attention.v_proj", c.hidden, c.hidden, &l.v, error) ||
        !bind_linear(p + "attention.out_proj", c.hidden, c.hidden, &l.o, error) ||
        !bind_norm(p + "layer_norm", c.hidden, &l.ln, error) ||
        !bind_linear(p + "feed_forward.intermediate_dense", c.intermediate, c.hidden, &l.ff1, error) ||
        !bind_linear(p + "feed_forward.output_dense", c.hidden, c.intermediate, &l.ff2, error) ||
        !bind_norm(p + "final_layer_norm", c.hidden, &l.final_ln, error))
      return false;
  }
  if (!bind_linear("lm_head", c.vocab, c.hidden, &w_.head, error)) return false;
  (void)folder;
  return true;
}

std::unique_ptr<pass_state> net::take_state(int threads) const {
  {
    vek::MutexLock hold(states_lock_);
    for (auto it = idle_.begin(); it != idle_.end(); ++it)
      if ((*it)->threads() == threads) {
        std::unique_ptr<pass_state> s = std::move(*it);
        idle_.erase(it);
        return s;
      }
  }
  return std::make_unique<pass_state>(threads);
}

void net::give_back(std::unique_ptr<pass_state> state) const {
  vek::MutexLock hold(states_lock_);
  if (idle_.size() >= k_idle_states) idle_.erase(idle_.begin());  // the longest idle goes
  idle_.push_back(std::move(state));
}

const net_weights* net::eight_bit_weights() const {
  if (!int8_library_ready(nullptr)) return nullptr;
  vek::MutexLock hold(q8_lock_);
  if (!w8_) {
    auto w = std::make_unique<net_weights>(w_);
    std::vector<linear_weights*> projections = {&w->projection};
    for (layer_weights& l : w->layers) projections.insert(projections.end(), {&l.q, &l.k, &l.v, &l.o, &l.ff1, &l.ff2});
    for (linear_weights* l : projections) {
      q8_.push_back(quantise_per_channel(l->w, l->out, l->in));
      l->q8 = &q8_.back();
    }
    w8_ = std::move(w);
  }
  return w8_.get();
}

int net::forward(const float* samples, std::size_t count, int threads, letter_posteriors* out,
                 std::string* error) const {
  return forward_with(samples, count, pass_options{threads, false}, out, error);
}

int net::forward_with(const float* samples, std::size_t count, const pass_options& how, letter_posteriors* out,
                      std::string* error) const {
  std::string local;
  if (!error) error = &local;
  if (!out || (!samples && count > 0)) {
    *error = "forward: no samples or no place for the posteriors";
    return forward_bad_call;
  }
  const net_config& c = config_;
  out->tokens = c.vocab;
  out->frame_seconds = static_cast<double>(c.frame_step()) / c.sampling_rate;
  out->frames = 0;
  out->logprob.clear();
  try {
    double sum = 0, sq = 0;
    for (std::size_t i = 0; i < count; ++i) {
      if (!std::isfinite(samples[i])) {
        *error = "forward: sample " + std::to_string(i) + " is not a finite number";
        return forward_bad_samples;
      }
      sum += samples[i];
    }
    const long F = c.frames_of(static_cast<long>(count));
    if (F <= 0) return forward_ok;
    if (F > (1L << 24)) {
      *error = "forward: the input is too long";
      return forward_bad_call;
    }
    // Zero mean and unit variance over the whole input, as the hub's feature extractor does.
    std::vector<float> x(samples, samples + count);
    if (c.do_normalize) {
      double mean = sum / count;
      for (std::size_t i = 0; i < count; ++i) sq += (samples[i] - mean) * (samples[i] - mean);
      double inv = 1.0 / std::sqrt(sq / count + 1e-7);
      for (std::size_t i = 0; i < count; ++i) x[i] = static_cast<float>((samples[i] - mean) * inv);
    }
    out->logprob.resize(static_cast<std::size_t>(F) * c.vocab);
    out->frames = static_cast<int>(F);
    const int threads = std::clamp(how.threads, 1, 64);
    const net_weights* weights = how.eight_bit ? eight_bit_weights() : nullptr;
    std::unique_ptr<pass_state> state = take_state(threads);
    window_pass pass(c, weights ? *weights : w_, *state);
    const long chunk = options_.chunk_frames, ctx = options_.context_frames;
    const long P = c.frame_step(), R = c.receptive_field();
    pass.group_norm_of(x.data(), static_cast<long>(count));
    if (F <= chunk + 2 * ctx) {
      pass.run(x.data(), static_cast<long>(count), 0, F, out->logprob.data());
    } else {
      for (long f0 = 0; f0 < F; f0 += chunk) {
        const long f1 = std::min(F, f0 + chunk);
        const long w0 = std::max(0L, f0 - ctx), w1 = std::min(F, f1 + ctx);
        const long s0 = w0 * P, s1 = w1 == F ? static_cast<long>(count) : (w1 - 1) * P + R;
        pass.run(x.data() + s0, s1 - s0, f0 - w0, f1 - w0, out->logprob.data() + static_cast<std::size_t>(f0) * c.vocab);
      }
    }
    give_back(std::move(state));
    return forward_ok;
  } catch (const std::bad_alloc&) {
    out->frames = 0;
    out->logprob.clear();
    *error = "forward: not enough memory";
    return forward_no_memory;
  } catch (const std::system_error& e) {  // a worker thread that could not start
    out->frames = 0;
    out->logprob.clear();
    *error = std::string("forward: cannot start its threads (") + e.what() + ")";
    return forward_no_memory;
  }
}

}  // namespace w2v
