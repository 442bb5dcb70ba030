#include "engine/nn/w2v/w2v_net.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <new>
#include <set>
#include <system_error>
#include <thread>

#include <sys/mman.h>
#include <unistd.h>

#include "engine/nn/w2v/dnnl_api.h"
#include "engine/nn/w2v/float_library.h"
#include "engine/nn/w2v/int8_library.h"
#include "engine/nn/w2v/packed_matmul.h"
#include "engine/nn/w2v/model_source.h"
#include "engine/nn/w2v/reordered_copy.h"
#include "engine/nn/w2v/staged_record.h"
#include "engine/nn/w2v/staged_weights.h"
#include "engine/nn/w2v/row_steps.h"
#include "engine/nn/w2v/matrix_library.h"
#include "engine/nn/w2v/net_stream.h"
#include "engine/nn/w2v/w2v_pass.h"
#include "engine/nn/w2v/window_jobs.h"
#include "engine/nn/w2v/weights_stager.h"
#include "engine/nn/w2v/worker_pool.h"
#include "engine/nn/xfmr/bound_weights.h"
#include "engine/nn/xfmr/tensor_reader.h"

namespace w2v {


bool load_stop_asked(const std::atomic<bool>* stop, std::string* error) {
  if (!stop || !stop->load()) return false;
  if (error) *error = k_load_stopped;
  return true;
}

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
    std::unique_ptr<net> n(new net());
    n->options_ = options;
    n->options_.chunk_frames = std::max(1, options.chunk_frames);
    n->options_.context_frames = std::max(0, options.context_frames);
    if (load_stop_asked(options.stop, error) || !read_net_config(folder, &n->config_, &n->letters_, error))
      return nullptr;
    // Where oneDNN runs the float products and the weights are staged in a folder, the products as
    // reordered for this machine are read from their kept copy where it fits.
    const float_library_choice choice = choose_float_library(options.float_library, options.stage_folder);
    const dnnl_api* api = choice.onednn ? dnnl_library(nullptr) : nullptr;
    const std::string tag = api && !options.stage_folder.empty() ? reordered_copy_tag(*api) : std::string();
    // The reordered copy as this load finds it (a later start may write one meanwhile).
    if (!tag.empty()) {
      std::string none;
      n->reordered_seen_ = read_file_identity(
          reordered_copy_path(staged_weights_path(options.stage_folder, model_key(folder))), &n->reordered_identity_,
          &none);
    }
    // One path: the weights in the staged form (made by the staging step where no good copy is
    // there), every tensor bound in place.
    if (!stage_weights(folder, n->config_, options.stage_folder, &n->file_, &n->load_note_, error, options.stop, tag) ||
        load_stop_asked(options.stop, error))
      return nullptr;
    std::string refused;
    if (!n->bind(&refused)) {
      if (!n->from_reordered_copy()) {
        *error = refused;
        return nullptr;
      }
      // A reordered copy that does not bind is refused like one that does not fit.
      if (!n->rebind_from_staged_copy(folder, refused, error)) return nullptr;
    }
    if (!n->pack_products(choice, api, &refused)) {
      if (!n->rebind_from_staged_copy(folder, refused, error)) return nullptr;
      if (!n->pack_products(choice, api, &refused)) {
        *error = refused;
        return nullptr;
      }
    }
    // A stopped load writes nothing more.
    if (!tag.empty() && !n->reordered_now_.empty() && !(options.stop && options.stop->load()))
      n->keep_reordered_copy(folder, tag);
    n->reordered_now_.clear();
    n->options_.stop = nullptr;  // the flag is the load's, not the model's
    return n;
  } catch (const std::bad_alloc&) {
    *error = "not enough memory to load the model in " + folder;
    return nullptr;
  }
}

bool net::rebind_from_staged_copy(const std::string& folder, const std::string& refused, std::string* error) {
  const std::string copy = reordered_copy_path(staged_weights_path(options_.stage_folder, model_key(folder)));
  w_ = net_weights();
  packed_.clear();
  file_ = xfmr::safetensors_file();
  if (!stage_weights(folder, config_, options_.stage_folder, &file_, &load_note_, error, options_.stop) ||
      load_stop_asked(options_.stop, error) || !bind(error))
    return false;
  load_note_ += "; the reordered copy " + copy + " was refused (" + refused + ")";
  return true;
}

void net::keep_reordered_copy(const std::string& folder, const std::string& tag) {
  // Only beside a staged copy in the stage folder (not one staged in memory).
  const std::string staged = staged_weights_path(options_.stage_folder, model_key(folder));
  if (load_note_.find("staged in memory") != std::string::npos || !std::filesystem::exists(staged)) return;
  std::set<std::string> dropped;
  std::vector<reordered_product> products;
  for (const reordered_entry& e : reordered_now_) {
    if (!e.plain_kept) dropped.insert(e.name);
    products.push_back({e.name, e.product->reordered(), e.product->bytes(), e.product->layout()});
  }
  const std::string path = reordered_copy_path(staged);
  // Under the stage folder's lock, and only where no other start wrote a copy since this load
  // looked (starts at once write one between them).
  std::string why, note;
  const bool locked = under_stage_lock(options_.stage_folder, [&] {
    file_identity now;
    std::string none;
    const bool there = read_file_identity(path, &now, &none);
    if (there && (!reordered_seen_ || !(now == reordered_identity_))) return;
    note = write_reordered_copy(path, file_, dropped, products, tag, &why) ? "; wrote the reordered copy " + path
                                                                           : "; " + why;
  }, &why);
  load_note_ += locked ? note : "; " + why;
}

bool net::bind(std::string* error) {
  // The staged copy is the engine's own: every tensor F32 on a 64-byte boundary, in place.
  xfmr::tensor_reader reader(file_, {"the staged weights", false, 64});
  const net_config& c = config_;
  // A reordered copy holds a product's weights reordered (taken by pack_products) in place of the
  // plain ones it no longer needs.
  const bool reordered = from_reordered_copy();
  std::set<std::string> kept;
  auto reordered_only = [&](const std::string& weight) {
    if (!reordered || file_.find(weight) || !file_.find(weight + k_reordered_bytes)) return false;
    kept.insert(weight);
    return true;
  };
  auto weights_of = [&](const std::string& weight, const std::vector<std::int64_t>& shape, const float** w) {
    if (reordered_only(weight)) return true;
    return (*w = reader.f32(weight, shape, error)) != nullptr;
  };
  auto linear = [&](const std::string& prefix, int out, int in, linear_weights* l) {
    if (!reordered_only(prefix + ".weight")) return xfmr::bind_linear(reader, prefix, out, in, l, error);
    l->out = out;
    l->in = in;
    return (l->b = reader.f32(prefix + ".bias", {out}, error)) != nullptr;
  };
  const std::string fe = "wav2vec2.feature_extractor.conv_layers.";
  int in = 1;
  for (std::size_t i = 0; i < c.conv_dim.size(); ++i) {
    conv_weights cv;
    cv.in = in;
    cv.out = c.conv_dim[i];
    cv.kernel = c.conv_kernel[i];
    cv.stride = c.conv_stride[i];
    const std::string p = fe + std::to_string(i) + ".conv.";
    if (!weights_of(p + "weight.taps", {cv.out, cv.kernel, cv.in}, &cv.w)) return false;
    if (c.conv_bias) {
      cv.b = reader.f32(p + "bias", {cv.out}, error);
      if (!cv.b) return false;
    }
    w_.convs.push_back(std::move(cv));
    in = c.conv_dim[i];
  }
  const std::string pc = "wav2vec2.encoder.pos_conv_embed.conv.";
  const int feat = c.conv_dim.back();
  if (!xfmr::bind_norm(reader, fe + "0.layer_norm", c.conv_dim[0], &w_.group_norm, error) ||
      !xfmr::bind_norm(reader, "wav2vec2.feature_projection.layer_norm", feat, &w_.projection_norm, error) ||
      !linear("wav2vec2.feature_projection.projection", c.hidden, feat, &w_.projection) ||
      !(w_.pos_w = reader.f32(pc + "weight.folded", {c.hidden, c.pos_kernel, c.hidden / c.pos_groups}, error)) ||
      !(w_.pos_b = reader.f32(pc + "bias", {c.hidden}, error)) ||
      !xfmr::bind_norm(reader, "wav2vec2.encoder.layer_norm", c.hidden, &w_.encoder_norm, error))
    return false;
  w_.layers.resize(c.layers);
  for (int i = 0; i < c.layers; ++i) {
    const std::string p = "wav2vec2.encoder.layers." + std::to_string(i) + ".";
    layer_weights& l = w_.layers[i];
    if (!linear(p + "attention.q_proj", c.hidden, c.hidden, &l.q) ||
        !linear(p + "attention.k_proj", c.hidden, c.hidden, &l.k) ||
        !linear(p + "attention.v_proj", c.hidden, c.hidden, &l.v) ||
        !linear(p + "attention.out_proj", c.hidden, c.hidden, &l.o) ||
        !xfmr::bind_norm(reader, p + "layer_norm", c.hidden, &l.ln, error) ||
        !linear(p + "feed_forward.intermediate_dense", c.intermediate, c.hidden, &l.ff1) ||
        !linear(p + "feed_forward.output_dense", c.hidden, c.intermediate, &l.ff2) ||
        !xfmr::bind_norm(reader, p + "final_layer_norm", c.hidden, &l.final_ln, error))
      return false;
  }
  if (!xfmr::bind_linear(reader, "lm_head", c.vocab, c.hidden, &w_.head, error)) return false;
  // Every tensor of the staged form has its place: one left over means the staging and the
  // network disagree on the layout.
  auto reordered_part = [&](const std::string& name) {
    for (const char* suffix : {k_reordered_bytes, k_reordered_md}) {
      const std::size_t n = std::strlen(suffix);
      if (reordered && name.size() > n && name.compare(name.size() - n, n, suffix) == 0 &&
          (kept.count(name.substr(0, name.size() - n)) || reader.taken().count(name.substr(0, name.size() - n))))
        return true;
    }
    return false;
  };
  for (const auto& [name, t] : file_.tensors())
    if (!reader.taken().count(name) && !reordered_part(name)) {
      *error = "the staged weights hold the tensor " + name + ", which the network does not bind";
      return false;
    }
  return true;
}

namespace {

// The whole pages inside [p, p + bytes) given back to the system (a private anonymous block: they
// read as zeros after), once nothing reads them.
void give_back_pages(const void* p, std::size_t bytes) {
  const std::uintptr_t page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const std::uintptr_t a = reinterpret_cast<std::uintptr_t>(p), b = a + bytes;
  const std::uintptr_t from = (a + page - 1) / page * page, to = b / page * page;
  if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
}

// Every product to reorder: the projections, then the front end's convolutions after the first,
// each a product over its whole kernel (the tap-major rows are its weights as they are: a kernel
// as long as its stride reads the input's rows in place; any other reads each output row's taps
// gathered side by side, since oneDNN 2.6's matmul has no optimised form for rows that overlap or
// lie farther apart than their width). The first convolution goes with its group norm (a scale and
// shift a channel, known once the input is) and GELU; its plain weights stay for the group norm's
// statistics.
std::vector<product_job> product_jobs(net_weights& w) {
  std::vector<product_job> jobs;
  auto add_linear = [&](linear_weights& l, matmul_tail tail, const std::string& prefix) {
    jobs.push_back({&l.w, l.b, l.out, l.in, tail, &l.packed, true, prefix + ".weight"});
  };
  add_linear(w.projection, matmul_tail::bias, "wav2vec2.feature_projection.projection");
  for (std::size_t i = 0; i < w.layers.size(); ++i) {
    layer_weights& l = w.layers[i];
    const std::string p = "wav2vec2.encoder.layers." + std::to_string(i) + ".";
    add_linear(l.q, matmul_tail::bias, p + "attention.q_proj");
    add_linear(l.k, matmul_tail::bias, p + "attention.k_proj");
    add_linear(l.v, matmul_tail::bias, p + "attention.v_proj");
    add_linear(l.o, matmul_tail::bias_add, p + "attention.out_proj");
    add_linear(l.ff1, matmul_tail::bias_gelu, p + "feed_forward.intermediate_dense");
    add_linear(l.ff2, matmul_tail::bias_add, p + "feed_forward.output_dense");
  }
  auto taps = [](std::size_t i) {
    return "wav2vec2.feature_extractor.conv_layers." + std::to_string(i) + ".conv.weight.taps";
  };
  if (!w.convs.empty()) {
    conv_weights& c0 = w.convs[0];
    jobs.push_back({&c0.w, nullptr, c0.out, c0.kernel * c0.in, matmul_tail::scale_shift_gelu, &c0.packed, false,
                    taps(0), true});
  }
  for (std::size_t i = 1; i < w.convs.size(); ++i) {
    conv_weights& cv = w.convs[i];
    jobs.push_back({&cv.w, cv.b, cv.out, cv.kernel * cv.in, cv.b ? matmul_tail::bias_gelu : matmul_tail::gelu,
                    &cv.packed, false, taps(i)});
  }
  return jobs;
}

// The reorders over a few threads (each on its own stream), so that the load waits less. A
// product's plain weights are given back as soon as its reorder is made, so that the load holds
// the two copies of a few products at a time rather than of the whole network (the process's peak
// memory would otherwise be both copies, about twice the weights). From a reordered copy (copy
// set) each product takes its kept weights in place, where the library asks for the layout they
// were kept in. made[j] stays empty where product j was not made, why[j] saying why.
void reorder_products(const std::vector<product_job>& jobs, const dnnl_api& api, const xfmr::safetensors_file* copy,
                      std::vector<std::unique_ptr<packed_matmul>>& made, std::vector<std::string>& why) {
  auto reorder = [&](int j, int) {
    const product_job& k = jobs[j];
    try {
      if (copy) {
        const xfmr::safetensors_file::tensor* bytes = copy->find(k.name + k_reordered_bytes);
        const xfmr::safetensors_file::tensor* md = copy->find(k.name + k_reordered_md);
        dnnl_memory_desc_t kept{};
        if (!bytes || !md || md->end - md->begin != sizeof kept) {
          why[j] = "it holds no reordered weights of " + k.name;
          return;
        }
        std::memcpy(&kept, copy->data(*md), sizeof kept);
        made[j] = packed_matmul::adopt(api, copy->data(*bytes), bytes->end - bytes->begin, kept, k.out, k.in, k.b,
                                       k.tail, &why[j]);
        if (!made[j]) why[j] += " (" + k.name + ")";
        return;
      }
      made[j] = packed_matmul::pack(api, matmul_form::f32, *k.w, k.out, k.in, k.b, k.tail, &why[j]);
    } catch (const std::bad_alloc&) {
      why[j] = "not enough memory to reorder the weights";
    }
    if (made[j] && !k.keep_plain) give_back_pages(*k.w, static_cast<std::size_t>(k.out) * k.in * sizeof(float));
  };
  const int helpers = static_cast<int>(std::min(4u, std::max(1u, std::thread::hardware_concurrency())));
  try {
    worker_pool pool(helpers);
    pool.run(static_cast<int>(jobs.size()), reorder);
  } catch (const std::system_error&) {  // no threads to be had: the loading thread alone
    for (std::size_t j = 0; j < jobs.size(); ++j)
      if (!made[j]) reorder(static_cast<int>(j), 0);
  }
}

}  // namespace

bool net::from_reordered_copy() const {
  const auto layout = file_.metadata().find("vek.layout");
  return layout != file_.metadata().end() && layout->second == k_reordered_layout;
}

bool net::pack_products(const float_library_choice& choice, const dnnl_api* api, std::string* refused_copy) {
  std::string note = choice.note;
  const bool from_copy = from_reordered_copy();
  reordered_now_.clear();
  if (from_copy && !api) {
    *refused_copy = "the float products are not oneDNN's in this process";
    return false;
  }
  if (api) {
    const std::vector<product_job> jobs = product_jobs(w_);
    std::vector<std::unique_ptr<packed_matmul>> made(jobs.size());
    std::vector<std::string> why(jobs.size());
    reorder_products(jobs, *api, from_copy ? &file_ : nullptr, made, why);
    if (from_copy)
      for (std::size_t j = 0; j < jobs.size(); ++j)
        if (!made[j]) {
          *refused_copy = why[j];
          return false;
        }
    note += take_products(jobs, made, why, from_copy);
    std::string no_steps;
    steps_ = row_steps::make(*api, config_.hidden, config_.heads, static_cast<float>(config_.layer_norm_eps), &no_steps);
    w_.steps = steps_.get();
    note += steps_ ? "; attention and layer norms on oneDNN (" + steps_->impl() + ")"
                   : "; " + no_steps + ": the attention and layer norms the engine's own";
  }
  products_note_ = note;
  return true;
}

std::string net::take_products(const std::vector<product_job>& jobs, std::vector<std::unique_ptr<packed_matmul>>& made,
                               const std::vector<std::string>& why, bool from_copy) {
  std::size_t bytes = 0, projections = 0, convolutions = 0;
  std::string refused;
  for (std::size_t j = 0; j < jobs.size(); ++j) {
    const product_job& k = jobs[j];
    if (!made[j]) {  // this one stays OpenBLAS's
      if (refused.empty()) refused = why[j];
      continue;
    }
    bytes += made[j]->bytes();
    *k.packed = made[j].get();
    if (!from_copy) reordered_now_.push_back({k.name, made[j].get(), k.keep_plain});
    packed_.push_back(std::move(made[j]));
    if (!k.keep_plain) *k.w = nullptr;  // its pages were given back at its reorder
    ++(k.projection ? projections : convolutions);
  }
  // A copy is kept only of a network whose every product was reordered.
  if (!refused.empty()) reordered_now_.clear();
  char text[160];
  std::snprintf(text, sizeof text, "; %zu projections and %zu convolution products %s (%.1f MB)", projections,
                convolutions, from_copy ? "read as reordered before" : "reordered at load", bytes / 1e6);
  std::string note = text;
  if (!refused.empty()) note += "; " + refused + ", OpenBLAS's";
  return note;
}

std::vector<float> net::plain_weights(const linear_weights& l) {
  if (l.w) return std::vector<float>(l.w, l.w + static_cast<std::size_t>(l.out) * l.in);
  return l.packed->unpacked();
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
  if (state->buffers().bytes() > options_.kept_buffer_bytes) state->buffers().release();
  vek::MutexLock hold(states_lock_);
  if (idle_.size() >= k_idle_states) idle_.erase(idle_.begin());  // the longest idle goes
  idle_.push_back(std::move(state));
}

std::size_t net::idle_buffer_bytes() const {
  vek::MutexLock hold(states_lock_);
  std::size_t bytes = 0;
  for (const std::unique_ptr<pass_state>& s : idle_) bytes += s->buffers().bytes();
  return bytes;
}

const net_weights* net::eight_bit_weights() const {
  if (!int8_library_ready(nullptr)) return nullptr;
  vek::MutexLock hold(q8_lock_);
  if (!w8_) {
    auto w = std::make_unique<net_weights>(w_);
    std::vector<linear_weights*> projections = {&w->projection};
    for (layer_weights& l : w->layers) projections.insert(projections.end(), {&l.q, &l.k, &l.v, &l.o, &l.ff1, &l.ff2});
    const dnnl_api* api = dnnl_library(nullptr);
    for (linear_weights* l : projections) {
      const std::vector<float> plain = plain_weights(*l);
      q8_matrix q = quantise_per_channel(plain.data(), l->out, l->in);
      // Reordered once for oneDNN's matmul where it makes one; else oneDNN's GEMM on the plain rows.
      std::unique_ptr<packed_matmul> p =
          packed_matmul::pack(*api, matmul_form::u8s8s32, q.q.data(), q.out, q.in, nullptr, matmul_tail::none, nullptr);
      if (p) {
        q.packed = std::move(p);
        std::vector<std::int8_t>().swap(q.q);
      }
      q8_.push_back(std::move(q));
      l->q8 = &q8_.back();
    }
    w8_ = std::move(w);
  }
  return w8_.get();
}

int normalise_input(const float* samples, std::size_t count, bool normalise, std::vector<float>* x,
                    std::string* error, double* mean_out, double* inv_out) {
  double sum = 0, sq = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (!std::isfinite(samples[i])) {
      *error = "forward: sample " + std::to_string(i) + " is not a finite number";
      return forward_bad_samples;
    }
    sum += samples[i];
  }
  x->assign(samples, samples + count);
  if (normalise && count > 0) {
    double mean = sum / count;
    for (std::size_t i = 0; i < count; ++i) sq += (samples[i] - mean) * (samples[i] - mean);
    double inv = 1.0 / std::sqrt(sq / count + 1e-7);
    for (std::size_t i = 0; i < count; ++i) (*x)[i] = static_cast<float>((samples[i] - mean) * inv);
    if (mean_out) *mean_out = mean;
    if (inv_out) *inv_out = inv;
  }
  return forward_ok;
}

double pass_time_bound(const pass_options& how, std::size_t samples, int rate) {
  if (!(how.seconds_per_minute > 0) || rate <= 0) return 0;
  return how.seconds_per_minute * std::max(1.0, static_cast<double>(samples) / rate / 60.0);
}

void net::window_range(long F, long count, long w0, long w1, long* s0, long* s1) const {
  const long P = config_.frame_step(), R = config_.receptive_field();
  *s0 = w0 * P;
  *s1 = w1 == F ? count : (w1 - 1) * P + R;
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
  const auto begun = pass_clock::now();
  const net_config& c = config_;
  out->tokens = c.vocab;
  out->frame_seconds = static_cast<double>(c.frame_step()) / c.sampling_rate;
  out->frames = 0;
  out->logprob.clear();
  out->row_layer = out->row_width = 0;
  out->rows.clear();
  if (how.keep_layer < 0 || how.keep_layer > c.layers) {
    *error = "forward: no encoder layer " + std::to_string(how.keep_layer) + " to keep the rows of (the network has " +
             std::to_string(c.layers) + ")";
    return forward_bad_call;
  }
  // An input too short for a frame keeps its (empty) rows too.
  if (how.keep_layer > 0) {
    out->row_layer = how.keep_layer;
    out->row_width = c.hidden;
  }
  return guarded_pass(out, error, [&]() -> int {
    std::vector<float> x;
    if (const int rc = normalise_input(samples, count, c.do_normalize, &x, error)) return rc;
    const long F = c.frames_of(static_cast<long>(count));
    if (F <= 0) return forward_ok;
    if (F > (1L << 24)) {
      *error = "forward: the input is too long";
      return forward_bad_call;
    }
    out->logprob.resize(static_cast<std::size_t>(F) * c.vocab);
    out->frames = static_cast<int>(F);
    pass_lease lease(*this, how);
    window_pass& pass = lease.pass();
    float* rows = nullptr;
    if (how.keep_layer > 0) {
      out->rows.resize(static_cast<std::size_t>(F) * c.hidden);
      rows = out->rows.data();
    }
    const double bound = pass_time_bound(how, count, c.sampling_rate);
    if (bound > 0)
      pass.set_deadline(begun + std::chrono::duration_cast<pass_clock::duration>(std::chrono::duration<double>(bound)));
    const long chunk = options_.chunk_frames, ctx = options_.context_frames;
    pass.group_norm_of(x.data(), static_cast<long>(count));
    if (F <= chunk + 2 * ctx) {
      pass.keep_rows(how.keep_layer, rows);
      pass.run(x.data(), static_cast<long>(count), 0, F, out->logprob.data());
    } else {
      const std::vector<float> scale = pass.group_norm_scale(), shift = pass.group_norm_shift();
      std::vector<window_job> jobs;
      for (long f0 = 0; f0 < F; f0 += chunk) {
        const long f1 = std::min(F, f0 + chunk);
        const long w0 = std::max(0L, f0 - ctx), w1 = std::min(F, f1 + ctx);
        long s0 = 0, s1 = 0;
        window_range(F, static_cast<long>(count), w0, w1, &s0, &s1);
        jobs.push_back([&, f0, f1, w0, s0, s1](window_pass& p) {
          p.group_norm_given(scale, shift);
          p.keep_rows(how.keep_layer, rows ? rows + static_cast<std::size_t>(f0) * c.hidden : nullptr);
          p.run(x.data() + s0, s1 - s0, f0 - w0, f1 - w0, out->logprob.data() + static_cast<std::size_t>(f0) * c.vocab);
        });
      }
      const int at_once = windows_at_once(how.windows_at_once, how.threads, jobs.size());
      if (at_once <= 1) {
        for (const window_job& job : jobs) job(pass);
      } else {
        // The lease's state goes back first, so that one of the windows' threads takes it up.
        lease.done();
        const double left = bound > 0 ? bound - pass_seconds_since(begun) : 0;
        if (bound > 0 && left <= 0) throw pass_timed_out{};
        run_window_jobs(*this, how, jobs, at_once, left, nullptr);
        return forward_ok;
      }
    }
    lease.done();
    return forward_ok;
  }, pass_time_bound(how, count, c.sampling_rate), static_cast<double>(count) / c.sampling_rate);
}

std::unique_ptr<stream_pass> net::open_stream(const pass_options& how, const stream_options& cut) const {
  return std::make_unique<net_stream>(*this, how, cut);
}

int net::guarded_pass(letter_posteriors* out, std::string* error, const std::function<int()>& body, double bound,
                      double audio_seconds) const {
  int rc = forward_ok;
  try {
    rc = body();
  } catch (const std::bad_alloc&) {
    *error = "forward: not enough memory";
    rc = forward_no_memory;
  } catch (const std::system_error& e) {  // a worker thread that could not start
    *error = std::string("forward: cannot start its threads (") + e.what() + ")";
    rc = forward_no_memory;
  } catch (const pass_timed_out&) {
    char text[160];
    std::snprintf(text, sizeof text, "forward: the pass ran past its bound of %.1f s for %.1f s of audio", bound,
                  audio_seconds);
    *error = text;
    rc = forward_timed_out;
  }
  // Finite weights can still overflow in a pass (a model whose values are far out of scale): such
  // a model is damaged, never an answer.
  if (rc == forward_ok && out)
    for (std::size_t i = 0; i < out->logprob.size(); ++i)
      if (!std::isfinite(out->logprob[i])) {
        *error = "forward: the network's output of frame " + std::to_string(i / std::max(out->tokens, 1)) +
                 " is not a finite number; the model is damaged";
        rc = forward_damaged;
        break;
      }
  if (rc != forward_ok && out) {
    out->frames = 0;
    out->logprob.clear();
    out->row_layer = out->row_width = 0;
    out->rows.clear();
  }
  return rc;
}

net::pass_lease::pass_lease(const net& n, const pass_options& how)
    : net_(n), state_(n.take_state(pass_threads(how.threads))) {
  const net_weights* weights = how.eight_bit ? n.eight_bit_weights() : nullptr;
  pass_ = std::make_unique<window_pass>(n.config_, weights ? *weights : n.w_, *state_);
}

net::pass_lease::~pass_lease() = default;

void net::pass_lease::done() {
  pass_.reset();
  net_.give_back(std::move(state_));
}

}  // namespace w2v
