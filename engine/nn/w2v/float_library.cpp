/*
 * Chooses between OpenBLAS and oneDNN for the float products and words a note that says why. A
 * library named by the load is taken without timing, except that oneDNN gives way to OpenBLAS when
 * it cannot be loaded. Otherwise one timing per process decides. With a keep folder, a stored
 * choice for the same processor and oneDNN goes before the timing, and a new timing is stored
 * there for later starts.
 */
#include "engine/nn/w2v/float_library.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <vector>

#include <unistd.h>

#include "engine/nn/w2v/dnnl_api.h"
#include "engine/nn/w2v/matrix_library.h"
#include "engine/nn/w2v/packed_matmul.h"
#include "engine/nn/w2v/w2v_rows.h"
#include "engine/nn/xfmr/gelu.h"
#include "platform/base/mutex.h"
#include "platform/base/thread_annotations.h"
#include "platform/win/sysinfo.h"

namespace w2v {

namespace {

constexpr int k_rows = 128, k_width = 768, k_wide = 3072, k_rounds = 3;

double seconds_of(const std::chrono::steady_clock::time_point& from) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

// Values in [-0.5, 0.5) from a fixed sequence.
std::vector<float> filler(std::size_t n, std::uint32_t seed) {
  std::vector<float> v(n);
  for (float& x : v) {
    // Unsigned arithmetic wraps modulo 2^32, so a seed gives the same values on every run. The
    // shift leaves 24 bits, which a float holds exactly: 0 gives -0.5 and 2^24 - 1 gives just
    // under 0.5.
    seed = seed * 1664525u + 1013904223u;
    x = static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
  }
  return v;
}

struct measurement {
  float_library_choice choice;
  bool timed = false;  // both libraries ran and were timed (else the choice is OpenBLAS, and why)
};

// The measurement at the first automatic load.
measurement measure() {
  measurement m;
  float_library_choice& out = m.choice;
  std::string why;
  const dnnl_api* api = dnnl_library(&why);
  if (!api) {
    out.note = "float products: OpenBLAS (" + why + ")";
    return m;
  }
  const std::vector<float> x = filler(static_cast<std::size_t>(k_rows) * k_width, 1);
  const std::vector<float> w1 = filler(static_cast<std::size_t>(k_width) * k_width, 2);
  const std::vector<float> w2 = filler(static_cast<std::size_t>(k_wide) * k_width, 3);
  // One bias serves both products: the first has 768 outputs and uses the leading values, the
  // second uses all 3072.
  const std::vector<float> b = filler(k_wide, 4);
  std::unique_ptr<packed_matmul> p1 =
      packed_matmul::pack(*api, matmul_form::f32, w1.data(), k_width, k_width, b.data(), matmul_tail::bias, &why);
  // Tried only if p1 was made, so the test of p2 below covers both, and why still tells of the
  // first failure.
  std::unique_ptr<packed_matmul> p2 =
      p1 ? packed_matmul::pack(*api, matmul_form::f32, w2.data(), k_wide, k_width, b.data(), matmul_tail::bias_gelu, &why)
         : nullptr;
  if (!p2) {
    out.note = "float products: OpenBLAS (" + why + ")";
    return m;
  }
  // Sized for the wider product and written by both libraries, so after round 0 neither is charged
  // for touching new pages.
  std::vector<float> y(static_cast<std::size_t>(k_rows) * k_wide);
  // The engine's own step with OpenBLAS: the product, then the bias (and GELU) over its rows.
  auto openblas_step = [&](const std::vector<float>& w, int out, bool gelu) {
    rows::gemm_nt(k_rows, out, k_width, 1.0f, x.data(), k_width, w.data(), k_width, 0.0f, y.data(), out);
    for (int r = 0; r < k_rows; ++r) {
      float* row = y.data() + static_cast<std::size_t>(r) * out;
      if (gelu)
        for (int c = 0; c < out; ++c) row[c] = xfmr::gelu_rational(row[c] + b[c]);
      else
        for (int c = 0; c < out; ++c) row[c] += b[c];
    }
  };
  double blas = 1e300, dnnl = 1e300;
  try {
    for (int round = 0; round <= k_rounds; ++round) {  // round 0 warms both (first touches, primitives)
      auto t0 = std::chrono::steady_clock::now();
      openblas_step(w1, k_width, false);
      openblas_step(w2, k_wide, true);
      const double a = seconds_of(t0);
      t0 = std::chrono::steady_clock::now();
      p1->run(k_rows, x.data(), y.data());
      p2->run(k_rows, x.data(), y.data());
      const double d = seconds_of(t0);
      if (round > 0) {
        // The smallest time is the one least disturbed by other work. Both libraries run within
        // each round, so a slow spell tends to fall on both and not on one.
        blas = std::min(blas, a);
        dnnl = std::min(dnnl, d);
      }
    }
  } catch (const std::bad_alloc&) {
    out.note = "float products: OpenBLAS (oneDNN's matmul could not run)";
    // timed is still false here, so kept_or_measured does not store this result and a later
    // process measures again.
    return m;
  }
  m.timed = true;
  // A tie goes to OpenBLAS.
  out.onednn = dnnl < blas;
  char text[320];
  // The chosen library's time comes first: with 5 ms for oneDNN and 6 ms for OpenBLAS the text
  // reads 5.000 ms against OpenBLAS's 6.000 ms.
  std::snprintf(text, sizeof text,
                "measured at the first load: %.3f ms for 128 rows through 768 x 768 and 3072 x 768 weights against "
                "%s's %.3f ms",
                (out.onednn ? dnnl : blas) * 1e3, out.onednn ? "OpenBLAS" : "oneDNN", (out.onednn ? blas : dnnl) * 1e3);
  out.note = out.onednn ? "float products: " + api->note + " matmul (" + p1->impl() + "), " + text
                        : "float products: OpenBLAS, " + std::string(text);
  return m;
}

const measurement& process_measurement() {
  static const measurement once = measure();
  return once;
}

// The first line of a kept file must equal this text. Changing it makes read_kept turn down files
// written before, which leads to a new measurement.
constexpr char k_kept_form[] = "vek-float-library 1";

// A value on one line of the kept file: a line break would end it early.
std::string one_line(std::string s) {
  for (char& c : s)
    if (c == '\n' || c == '\r') c = ' ';
  return s;
}

struct kept_choice {
  std::string processor, dnnl, library, note;
};

// The process's loads read and write the kept file one at a time.
vek::Mutex kept_files;

bool read_kept(const std::string& path, kept_choice* out) REQUIRES(kept_files) {
  std::ifstream in(path);
  std::string line;
  if (!std::getline(in, line) || line != k_kept_form) return false;
  kept_choice k;
  while (std::getline(in, line)) {
    // Only the first space splits the line, so values may contain spaces, as processor names do. A
    // line without a space becomes a key with an empty value, and unknown keys are passed over.
    const std::size_t space = line.find(' ');
    const std::string key = line.substr(0, space), value = space == std::string::npos ? "" : line.substr(space + 1);
    if (key == "processor") k.processor = value;
    else if (key == "onednn") k.dnnl = value;
    else if (key == "library") k.library = value;
    else if (key == "note") k.note = value;
  }
  // A file that lacks one of the four values, or names another library, counts as no file; *out is
  // left untouched then.
  if (k.processor.empty() || k.dnnl.empty() || (k.library != "onednn" && k.library != "openblas") || k.note.empty())
    return false;
  *out = k;
  return true;
}

// Written through a temporary file renamed into place; a folder that cannot take it keeps nothing
// (the next start measures again).
void write_kept(const std::string& path, const kept_choice& k) REQUIRES(kept_files) {
  // The process id keeps two processes from writing the same temporary file; within one process
  // the lock does that. The rename then lets a reader see either the old file or the new one.
  const std::string temp = path + ".part-" + std::to_string(getpid());
  {
    std::ofstream out(temp, std::ios::trunc);
    out << k_kept_form << "\nprocessor " << one_line(k.processor) << "\nonednn " << one_line(k.dnnl) << "\nlibrary "
        << k.library << "\nnote " << one_line(k.note) << "\n";
    // Flushed before the test so that a full disk shows up here, before the file is renamed into
    // place.
    out.flush();
    if (!out) {
      std::remove(temp.c_str());
      return;
    }
  }
  if (std::rename(temp.c_str(), path.c_str()) != 0) std::remove(temp.c_str());
}

// The kept choice for this processor and oneDNN, or the process's measurement kept for the next.
float_library_choice kept_or_measured(const std::string& folder) {
  std::string why;
  const dnnl_api* api = dnnl_library(&why);
  if (!api) return {false, "float products: OpenBLAS (" + why + ")"};
  const std::string path = kept_float_library_path(folder), processor = win::CpuBrand();
  // Held through the measurement as well, so a second load in this process waits and can then read
  // what the first one stored.
  const vek::MutexLock hold(kept_files);
  kept_choice k;
  // An empty processor name could not tell machines apart, so with one the file is neither read
  // nor written.
  if (!processor.empty() && read_kept(path, &k) && k.processor == processor && k.dnnl == api->note)
    return {k.library == "onednn", k.note + "; kept in " + path};
  const measurement& m = process_measurement();
  // An untimed choice is only a fallback; storing it would hold later starts to OpenBLAS even
  // after oneDNN works.
  if (!m.timed || processor.empty()) return m.choice;
  // The note is stored without the "kept in" ending, which is added on each return, so it does not
  // pile up.
  write_kept(path, {processor, api->note, m.choice.onednn ? "onednn" : "openblas", m.choice.note});
  return {m.choice.onednn, m.choice.note + "; kept in " + path};
}

}  // namespace

std::string kept_float_library_path(const std::string& keep_folder) { return keep_folder + "/float-library"; }

float_library_choice choose_float_library(float_products asked, const std::string& keep_folder) {
  if (asked == float_products::openblas) return {false, "float products: OpenBLAS (named by the load)"};
  if (asked == float_products::onednn) {
    std::string why;
    const dnnl_api* api = dnnl_library(&why);
    if (!api) return {false, "float products: OpenBLAS (oneDNN named by the load, but " + why + ")"};
    return {true, "float products: " + api->note + " matmul (named by the load)"};
  }
  if (keep_folder.empty()) return process_measurement().choice;
  return kept_or_measured(keep_folder);
}

}  // namespace w2v
