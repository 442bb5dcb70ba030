/*
 * Builds synthetic network files and resource texts in memory. network_fixture first lists the
 * variables with their unrounded shapes, then writes a payload whose sizes are derived from those
 * shapes by rounding up to 32. Each payload write also records a section with its name, offset,
 * size and fill byte, so a reader's result can be compared with what was laid down. make_blob puts
 * a descriptor of the variables in front of a payload, and the remaining functions produce small
 * text files.
 */
#include "tools/netblob/netblob.h"

#include <cstdio>
#include <algorithm>
#include <cstring>

namespace netblob {

namespace {

constexpr std::size_t k_tag_at = 44, k_descriptor = 13400;
// Offsets from the start of the descriptor, unlike k_tag_at, which counts from the start of the
// blob. The arrays have 128 slots and touch: 84 + 128 * 4 = 596, 596 + 128 * 4 = 1108, and 1108 +
// 128 * 64 = 9300.
constexpr std::size_t k_model_at = 16, k_count_at = 48, k_rows_at = 84, k_cols_at = 596, k_names_at = 1108,
                      k_types_at = 9300;

// Copies v in the host's byte order at any alignment; the caller must leave sizeof v bytes in s
// from at onward.
template <class T>
void put(std::string& s, std::size_t at, T v) {
  std::memcpy(&s[at], &v, sizeof v);
}

// Rounds up to a multiple of 32 but leaves 1 alone: 40 gives 64, 100 gives 128, 64 stays 64.
std::int32_t r32(std::int32_t d) { return d == 1 || d % 32 == 0 ? d : (d / 32 + 1) * 32; }
// The rounded width of four gates side by side in cols columns (no split below 32 columns).
std::int32_t gates_total(std::int32_t cols) { return cols < 32 ? cols : 4 * r32(cols / 4); }

class payload_writer {
 public:
  explicit payload_writer(fixture& f) : f_(f) {}
  void floats(const std::string& what, std::size_t n, float base) {
    section s{what, f_.payload.size(), n * 4, 0};
    // Values rise in steps of a quarter, which a float holds exactly: 40 values from base 1 run
    // from 1 to 10.75.
    for (std::size_t i = 0; i < n; ++i) {
      const float v = base + static_cast<float>(i) / 4;
      f_.payload.append(reinterpret_cast<const char*>(&v), 4);
    }
    f_.sections.push_back(s);
  }
  void fill(const std::string& what, std::int64_t bytes) {
    // Marks run from 1 to 250 and then repeat, so a filled section never looks like zero padding.
    // The largest network_fixture makes 101 fills, so no two of its filled sections share a mark.
    const unsigned char mark = static_cast<unsigned char>(1 + next_++ % 250);
    // Recorded before the append, while the payload's size is still this section's offset.
    f_.sections.push_back({what, f_.payload.size(), static_cast<std::size_t>(bytes), mark});
    f_.payload.append(static_cast<std::size_t>(bytes), static_cast<char>(mark));
  }

 private:
  fixture& f_;
  int next_ = 0;
};

// An unknown name yields an entry with zero rows and columns instead of an error. A found entry is
// a reference into vars, so vars must not grow while it is in use.
const var& find_var(const std::vector<var>& vars, const std::string& name) {
  static const var none{"", 0, 0, ""};
  for (const auto& v : vars)
    if (v.name == name) return v;
  return none;
}

void add_block_vars(std::vector<var>& vars, const std::string& prefix, std::int32_t gates, std::int32_t in_rows,
                    std::int32_t rec_rows, std::int32_t proj_rows, std::int32_t proj_cols, std::int32_t cell,
                    const char* in_type) {
  vars.push_back({prefix + "bias_", 1, gates, "float"});
  vars.push_back({prefix + "w_gifo_x_", in_rows, gates, in_type});
  vars.push_back({prefix + "w_gifo_r_", rec_rows, gates, "char"});
  vars.push_back({prefix + "w_projection_", proj_rows, proj_cols, "short"});
  for (const char* p : {"peephole_i_c_", "peephole_f_c_", "peephole_o_c_"}) vars.push_back({prefix + p, 1, cell, "short"});
}

void write_block(payload_writer& w, const std::vector<var>& vars, const std::string& prefix, int g, bool lstm) {
  const var& bias = find_var(vars, prefix + "bias_");
  const var& gx = find_var(vars, prefix + "w_gifo_x_");
  const var& gr = find_var(vars, prefix + "w_gifo_r_");
  const var& pj = find_var(vars, prefix + "w_projection_");
  // Widths are per gate, after rounding: 400 columns give 128 and 20 give 5. The row counts of the
  // gate weights are not rounded.
  const std::int64_t in_width = gates_total(gx.cols) / 4, in_rows = gx.rows;
  const std::int64_t rec_width = gates_total(gr.cols) / 4, rec_rows = gr.rows;
  const std::int64_t cell = gates_total(bias.cols) / 4;
  // Only the lstm form pads its projection: 100 rows by 32 columns take 2 * 32 * 128 = 8192 bytes
  // with it and 2 * 32 * 100 = 6400 without.
  const std::int64_t pc = lstm ? r32(pj.cols) : pj.cols, pr = lstm ? r32(pj.rows) : pj.rows;
  const std::string b = "block" + std::to_string(g);
  for (int k = 0; k < 4; ++k) {
    // Block 0 has two-byte input weights, matching the "short" type its variable is given, and no
    // .rows sections for them. With 120 input rows each gate takes 128 * 120 * 2 = 30720 bytes.
    w.fill(b + ".in" + std::to_string(k), in_width * in_rows * (g == 0 ? 2 : 1));
    if (g > 0) w.fill(b + ".in" + std::to_string(k) + ".rows", 12 * in_width);
  }
  for (int k = 0; k < 4; ++k) w.fill(b + ".bias" + std::to_string(k), 4 * in_width);
  for (int k = 0; k < 4; ++k) {
    w.fill(b + ".rec" + std::to_string(k), rec_width * rec_rows);
    w.fill(b + ".rec" + std::to_string(k) + ".rows", 12 * rec_width);
  }
  for (int k = 0; k < 3; ++k) w.fill(b + ".peep" + std::to_string(k), 2 * cell);
  w.fill(b + ".proj", 2 * pc * pr);
}

}  // namespace

std::string make_blob(const std::vector<var>& vars, const std::string& payload, const blob_options& opt) {
  const std::size_t off = opt.descriptor_offset;
  std::string out(off + k_descriptor, '\0');
  put<std::uint16_t>(out, 0, opt.descriptor_offset);
  // Eight bytes are the seven letters and their terminating zero.
  if (opt.tag && out.size() >= k_tag_at + 8) std::memcpy(&out[k_tag_at], "norvane", 8);
  std::memcpy(&out[off + k_model_at], opt.model.data(), std::min<std::size_t>(opt.model.size(), 32));
  // Stores the full number of variables even above 128, while the loop below fills at most 128
  // slots.
  put<std::int32_t>(out, off + k_count_at, static_cast<std::int32_t>(vars.size()));
  for (std::size_t i = 0; i < vars.size() && i < 128; ++i) {
    put<std::int32_t>(out, off + k_rows_at + 4 * i, vars[i].rows);
    put<std::int32_t>(out, off + k_cols_at + 4 * i, vars[i].cols);
    // Names are cut to 63 bytes and types to 7, so the zero-filled string leaves a terminator in
    // each slot.
    std::memcpy(&out[off + k_names_at + 64 * i], vars[i].name.data(), std::min<std::size_t>(vars[i].name.size(), 63));
    std::memcpy(&out[off + k_types_at + 8 * i], vars[i].type.data(), std::min<std::size_t>(vars[i].type.size(), 7));
  }
  return out + payload;
}

// The pointer leads into sections and lasts only until that vector changes or the fixture goes
// away; an unknown name gives null.
const section* fixture::find(const std::string& what) const {
  for (const auto& s : sections)
    if (s.what == what) return &s;
  return nullptr;
}

fixture network_fixture(bool backward) {
  fixture f;
  f.vars = {{"mean", 1, 40, "float"}, {"var", 1, 40, "float"}, {"pri", 1, 30, "float"}};
  add_block_vars(f.vars, "lstmp1_", 400, 120, 32, 100, 32, 100, "short");
  add_block_vars(f.vars, "lstmp2_", 400, 32, 32, 100, 32, 100, "char");
  add_block_vars(f.vars, "seqnetp_fwd_", 400, 32, 32, 100, 32, 100, "char");
  if (backward) add_block_vars(f.vars, "seqnetp_bwd_", 20, 32, 5, 5, 5, 5, "char");
  f.vars.push_back({"feedforward1_weight_", 64, 40, "char"});
  f.vars.push_back({"feedforward1_bias_", 1, 40, "float"});
  f.vars.push_back({"feedforward2_weight_", 40, 64, "char"});
  f.vars.push_back({"feedforward2_bias_", 1, 64, "float"});
  f.vars.push_back({"output_cemulti_weight_", 64, 30, "char"});
  f.vars.push_back({"output_cemulti_bias_", 1, 30, "float"});

  payload_writer w(f);
  w.floats("mean", 40, 1);
  w.floats("var", 40, 100);
  w.floats("pri", 30, 200);
  // Block numbers follow the order of writing, so the backward block, when present, is block3 and
  // lies before the dense sections.
  int g = 0;
  write_block(w, f.vars, "lstmp1_", g++, true);
  write_block(w, f.vars, "lstmp2_", g++, true);
  write_block(w, f.vars, "seqnetp_fwd_", g++, false);
  if (backward) write_block(w, f.vars, "seqnetp_bwd_", g++, false);
  const char* dense[3] = {"feedforward1_weight_", "feedforward2_weight_", "output_cemulti_weight_"};
  for (int k = 0; k < 3; ++k) {
    const var& v = find_var(f.vars, dense[k]);
    // Both sides are rounded here: the 64 by 30 output weight becomes 64 by 32, giving 2048 bytes
    // of weight, 384 of rows and 128 of bias.
    const std::int64_t cols = r32(v.cols), rows = r32(v.rows);
    const std::string d = "dense" + std::to_string(k);
    w.fill(d + ".weight", cols * rows);
    w.fill(d + ".rows", 12 * cols);
    w.fill(d + ".bias", 4 * cols);
  }
  return f;
}

// A name's id is its position in the list, so "a" and "b" give "a 0" and "b 1" on separate lines.
std::string trvd_id_text(const std::vector<std::string>& names) {
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i) out += names[i] + " " + std::to_string(i) + "\n";
  return out;
}

std::string dbn_id_text(const std::vector<dbn_row>& rows) {
  std::string out;
  char buf[64];
  for (const auto& r : rows) {
    // %g keeps six significant digits and drops trailing zeros, so 1.0 is written as 1. The name
    // stays out of buf, so its length is not limited by it.
    std::snprintf(buf, sizeof buf, "%d %g", r.id, static_cast<double>(r.value));
    out += r.name + " " + buf + "\n";
  }
  return out;
}

// The text ends right after the [data] line, so a payload can be appended directly. A newline is
// added to each head line, so callers pass them without one.
std::string weight_res_text(const std::string& name, int res_type, const std::vector<std::string>& head_lines) {
  std::string out = "Norvane Resource File\n[head]\nname = " + name + "\nres_type = " + std::to_string(res_type) + "\n";
  for (const auto& l : head_lines) out += l + "\n";
  return out + "[data]\n";
}

}  // namespace netblob
