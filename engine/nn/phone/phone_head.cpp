/*
 * Loads a small classifier from a safetensors file and turns rows of one network layer into log
 * probabilities over phones. load checks the metadata first, then takes the sizes from the
 * matrices' shapes and copies the tensors in, so that posteriors can rely on matching dimensions.
 * The head is either a single linear layer or a hidden layer with a ReLU before it, and hidden_
 * tells posteriors which. The overload for a network pass checks the layer, then calls the one on
 * plain rows.
 */
#include "engine/nn/phone/phone_head.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>
#include <sstream>

#include "engine/nn/w2v/matrix_library.h"
#include "engine/nn/xfmr/safetensors_file.h"
#include "engine/nn/w2v/w2v_rows.h"

namespace phone {
namespace {

// Copies one tensor into out, which then no longer depends on the open file. The type and shape
// are checked before the copy because its byte count comes from the expected shape.
bool read_tensor(const xfmr::safetensors_file& file, const std::string& path, const std::string& name,
                 const std::vector<std::int64_t>& shape, std::vector<float>* out, std::string* error) {
  const xfmr::safetensors_file::tensor* t = file.find(name);
  if (!t) {
    *error = path + ": no tensor " + name;
    return false;
  }
  if (t->dtype != "F32") {
    *error = path + ": tensor " + name + " is " + t->dtype + "; the head's tensors are F32";
    return false;
  }
  if (t->shape != shape) {
    *error = path + ": tensor " + name + " has the shape " + xfmr::shape_text(t->shape) + "; the head needs " +
             xfmr::shape_text(shape);
    return false;
  }
  std::size_t n = 1;
  for (std::int64_t d : shape) n *= static_cast<std::size_t>(d);
  out->resize(n);
  std::memcpy(out->data(), file.data(*t), n * sizeof(float));
  // A single NaN or infinity would spread through the products into whole columns of scores, so it
  // is refused here with its flat index.
  for (std::size_t i = 0; i < n; ++i)
    if (!std::isfinite((*out)[i])) {
      *error = path + ": tensor " + name + " holds a value that is not a finite number at " + std::to_string(i);
      return false;
    }
  return true;
}

// Six digits at most keeps the value within 999999, so atoi cannot overflow; signs and spaces are
// refused, and "0" fails the last test.
bool positive_int(const std::string& text, int* out) {
  if (text.empty() || text.size() > 6) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  *out = std::atoi(text.c_str());
  return *out > 0;
}

}  // namespace

std::unique_ptr<head> head::load(const std::string& path, std::string* error) {
  std::string local;
  if (!error) error = &local;
  // The products are the matrix library's, as the network's (loaded once for the process).
  if (!w2v::matrix_library_ready(error)) return nullptr;
  xfmr::safetensors_file file;
  if (!file.open(path, error)) return nullptr;
  const auto& meta = file.metadata();
  // An absent key reads as empty text, which positive_int refuses and which yields no phone names,
  // so the checks below need no case of their own for it.
  auto field = [&](const char* key) -> std::string {
    auto it = meta.find(key);
    return it == meta.end() ? std::string() : it->second;
  };
  if (field("format") != k_format) {
    *error = path + ": the metadata's \"format\" is \"" + field("format") + "\"; a phone head is \"" + k_format + "\"";
    return nullptr;
  }
  std::unique_ptr<head> h(new head());
  if (!positive_int(field("layer"), &h->layer_)) {
    *error = path + ": the metadata's \"layer\" is \"" + field("layer") + "\", not a layer's number";
    return nullptr;
  }
  std::istringstream names(field("phones"));
  std::set<std::string> seen;
  for (std::string p; names >> p;) {
    // A phone's place in this list is its id and its row in out.weight; a repeated name would
    // leave the second id unreachable through id_of.
    if (!seen.insert(p).second) {
      *error = path + ": the phone \"" + p + "\" is named twice";
      return nullptr;
    }
    h->phones_.push_back(p);
  }
  if (h->phones_.size() < 2 || h->phones_[0] != "<blank>") {
    *error = path + ": the metadata's \"phones\" must name the blank \"<blank>\" first and at least one phone";
    return nullptr;
  }
  const std::int64_t P = static_cast<std::int64_t>(h->phones_.size());
  const xfmr::safetensors_file::tensor* out_w = file.find("out.weight");
  const xfmr::safetensors_file::tensor* hidden_w = file.find("hidden.weight");
  if (!out_w || out_w->shape.size() != 2 || (hidden_w && hidden_w->shape.size() != 2)) {
    *error = path + ": " + (!out_w ? "no tensor out.weight" : "out.weight and hidden.weight must be matrices");
    return nullptr;
  }
  // The columns of out.weight are the hidden units when there is a hidden layer, and otherwise the
  // values of an input row.
  const std::int64_t inner = out_w->shape[1];
  if (inner < 1 || inner > (1 << 16)) {
    *error = path + ": out.weight's width " + std::to_string(inner) + " is out of bounds";
    return nullptr;
  }
  if (hidden_w) {
    const std::int64_t width = hidden_w->shape[1];
    if (width < 1 || width > (1 << 16)) {
      *error = path + ": hidden.weight's width " + std::to_string(width) + " is out of bounds";
      return nullptr;
    }
    h->hidden_ = static_cast<int>(inner);
    h->width_ = static_cast<int>(width);
    // Asking for inner rows here ties the hidden layer's output to the columns of out.weight; a
    // mismatch fails as a wrong shape.
    if (!read_tensor(file, path, "hidden.weight", {inner, width}, &h->hidden_w_, error) ||
        !read_tensor(file, path, "hidden.bias", {inner}, &h->hidden_b_, error))
      return nullptr;
  } else {
    h->width_ = static_cast<int>(inner);
  }
  // P rows are required, one for each name in the metadata, blank included, so an id can index
  // names and scores alike.
  if (!read_tensor(file, path, "out.weight", {P, inner}, &h->out_w_, error) ||
      !read_tensor(file, path, "out.bias", {P}, &h->out_b_, error))
    return nullptr;
  return h;
}

// Returns the first match, 0 for the blank's name and -1 for none, so a caller wanting a spoken
// phone must test for an id above 0.
int head::id_of(const std::string& name) const {
  // Case aside: the paper's trees write the same phones in lower case ("th").
  for (std::size_t i = 0; i < phones_.size(); ++i) {
    const std::string& p = phones_[i];
    bool same = p.size() == name.size();
    // The casts matter: toupper is undefined for a negative char, which a byte above 127 can be.
    for (std::size_t k = 0; same && k < p.size(); ++k)
      same = std::toupper(static_cast<unsigned char>(p[k])) == std::toupper(static_cast<unsigned char>(name[k]));
    if (same) return static_cast<int>(i);
  }
  return -1;
}

bool head::posteriors(const float* rows, int frames, int width, phone_posteriors* out, std::string* error) const {
  std::string local;
  if (!error) error = &local;
  if (!out || frames < 0 || (!rows && frames > 0)) {
    *error = "phone head: no rows or no place for the posteriors";
    return false;
  }
  if (width != width_) {
    *error = "phone head: rows of " + std::to_string(width) + " values; the head reads " + std::to_string(width_);
    return false;
  }
  const int P = static_cast<int>(phones_.size());
  // The width of what the output layer reads: the hidden units, or the input row itself when
  // hidden_ is 0.
  const int inner = hidden_ ? hidden_ : width_;
  out->frames = frames;
  out->phones = P;
  out->logprob.assign(static_cast<std::size_t>(frames) * P, 0.0f);
  if (frames == 0) return true;
  // The products over all the frames at once by the speech network's matrix library.
  const float* x = rows;
  std::vector<float> mid;
  if (hidden_) {
    mid.assign(static_cast<std::size_t>(frames) * hidden_, 0.0f);
    // Each row of hidden.weight holds one unit's weights, so frames x width_ times its transpose
    // gives frames x hidden_.
    w2v::rows::gemm_nt(frames, hidden_, width_, 1.0f, rows, width_, hidden_w_.data(), width_, 0.0f, mid.data(),
                       hidden_);
    for (int t = 0; t < frames; ++t) {
      float* row = mid.data() + static_cast<std::size_t>(t) * hidden_;
      // The bias goes in before the ReLU: a product of -1.5 with a bias of 0.5 becomes 0, not 0.5.
      for (int j = 0; j < hidden_; ++j) row[j] = std::max(0.0f, row[j] + hidden_b_[j]);
    }
    x = mid.data();
  }
  w2v::rows::gemm_nt(frames, P, inner, 1.0f, x, inner, out_w_.data(), inner, 0.0f, out->logprob.data(), P);
  for (int t = 0; t < frames; ++t) {
    float* row = out->logprob.data() + static_cast<std::size_t>(t) * P;
    // Log softmax with the row's maximum taken out first, since exp of a large score would
    // overflow. Scores 1000 and 999 give m = 1000, sum = 1 + 0.368 and lse = 1000.313, hence
    // -0.313 and -1.313. The row keeps its raw products until the last loop, which is why each
    // loop adds the bias again.
    double m = -INFINITY;
    for (int p = 0; p < P; ++p) m = std::max(m, static_cast<double>(row[p] + out_b_[p]));
    double sum = 0;
    for (int p = 0; p < P; ++p) sum += std::exp(row[p] + out_b_[p] - m);
    const double lse = m + std::log(sum);
    for (int p = 0; p < P; ++p) row[p] = static_cast<float>(row[p] + out_b_[p] - lse);
  }
  return true;
}

bool head::posteriors(const w2v::letter_posteriors& pass, phone_posteriors* out, std::string* error) const {
  std::string local;
  if (!error) error = &local;
  // The size is checked along with the layer because the rows go on as a bare pointer, from which
  // the other overload could not tell their extent.
  if (pass.row_layer != layer_ || pass.rows.size() != static_cast<std::size_t>(pass.frames) * pass.row_width) {
    *error = "phone head: the pass kept the rows of layer " + std::to_string(pass.row_layer) + "; the head reads layer " +
             std::to_string(layer_);
    return false;
  }
  if (!posteriors(pass.rows.data(), pass.frames, pass.row_width, out, error)) return false;
  // Set here because plain rows carry no timing; the other overload leaves this field as it was.
  out->frame_seconds = pass.frame_seconds;
  return true;
}

}  // namespace phone
