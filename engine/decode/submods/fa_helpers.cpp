// Forced-alignment helpers.
#include "engine/decode/submods/fa_helpers.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <pthread.h>

#include "engine/data/pools/heap_mgr.h"
#include "engine/decode/submods/decoder_wrappers.h"
#include "engine/framework/getters.h"
#include "engine/framework/srconf.h"
#include "engine/framework/codes.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "platform/win/file.h"

namespace fa_helpers {

namespace {
// A record without an item at this level reads as 0, which the label line cannot tell apart from a
// stored 0.
int level_value(const TPathLabel& r, const char* level) {
  const auto* item = r.find_item(level);
  return item ? item->v[0] : 0;
}
}  // namespace

// The thread id is that of the caller, so the same instance asked from two threads yields two
// different folders.
std::string instance_log_folder() {
  auto* conf = static_cast<cfg::srconf_i*>(*pexa::get_srconf());
  const char* log = conf ? conf->log_folder() : nullptr;
  char sub[32];
  std::snprintf(sub, sizeof sub, "fa_0x%lx", static_cast<unsigned long>(pthread_self()));
  return std::string(log && *log ? log : ".") + "/" + sub;
}

int put_private_ptr(heap_mgr* holder, DOMElement* node, const char* name, void* pointer, std::int32_t size) {
  if (!node || !name) return scom::ret_code(scom::ec::invalid_arg);
  // Type 4 (raw bytes), no flags: the bytes stay the caller's and never reach a block or the XML.
  return put_private_record(holder, node, name, pointer, 4, 0, size, false);
}

std::string label_line(const TPathLabel& r) {
  const float score = r.total_likelihood;
  // The whole part of -0.25 is 0 and would print without a sign, so the minus is supplied here:
  // whole 0 and decimals 250 give "-0.250". A score of -1.5 has whole -1, which prints its own
  // minus.
  const char* sign = score > -1.0f && score < 0.0f ? "-" : "";
  const int whole = static_cast<int>(score);  // toward zero
  const int decimals = static_cast<int>(std::fabs(score) * 1000.0f + 0.5f) % 1000;
  char buf[512];
  std::snprintf(buf, sizeof(buf), "%d %d %s %s %s%d.%03d %d %d\n", r.start, r.end, r.label, r.triphone_name, sign,
                whole, decimals, level_value(r, "sentence"), level_value(r, "word"));
  return buf;
}

void store_sums(TPathLabel* r, const float* s) {
  r->abn_sing_like = s[0];
  r->abn_dialect_like = s[1];
  r->abn_common_like = s[4];
  r->abn_speakcn_like = s[2];
  r->abn_hum_like = s[3];
}

// The range is half-open: start 10, end 13 and offset 2 read frames 12, 13 and 14. Skipped records
// keep whatever sums they held, while a record whose frames all lack values gets five zeros.
void sum_frame_values(std::vector<TPathLabel>* path, int offset, const std::function<bool(int, float*)>& value) {
  if (!path) return;
  for (TPathLabel& r : *path) {
    if (std::strcmp(r.label, "sil") == 0 || std::strcmp(r.label, "fil") == 0 || r.end <= r.start) continue;
    float s[5] = {0, 0, 0, 0, 0};
    for (int f = r.start + offset; f < r.end + offset; ++f) {
      float v[5];
      // v is uninitialised, so value must fill all five entries whenever it returns true. Negative
      // frames are dropped before the call, which lets the table overload below check just the
      // upper bound before it indexes.
      if (f < 0 || !value(f, v)) continue;
      for (int k = 0; k < 5; ++k) s[k] += v[k];
    }
    store_sums(&r, s);
  }
}

// An empty table returns before a record is touched, so earlier sums survive it.
void sum_frame_values(std::vector<TPathLabel>* path, const std::vector<std::vector<float>>& table, int offset) {
  if (!path || table.empty()) return;
  const int rows = static_cast<int>(table.size());
  sum_frame_values(path, offset, [&](int f, float* v) {
    if (f >= rows) return false;
    const auto& e = table[static_cast<std::size_t>(f)];
    if (e.size() < 5) return false;
    for (int k = 0; k < 5; ++k) v[k] = e[static_cast<std::size_t>(k)];
    return true;
  });
}

int write_label_file(const std::string& folder, const std::string& name, const std::vector<TPathLabel>& path) {
  if (path.empty()) return 0;
  // Refusing both separators and the dot names keeps the file directly inside folder. The check
  // comes after the one for an empty path, so a bad name with no records still returns 0.
  if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\") != std::string::npos) {
    log_error("fa_decoder_base::write_debug_files bad sub-module name for a label file");
    return scom::ret_code(scom::ec::invalid_arg);
  }
  // The engine's folders are in the '\' form (its log folder among them): mapped to the file
  // system's form before use.
  const std::string native = folder.empty() ? std::string() : win::ResolvePath(win::NormalizePath(folder));
  // The error_code form does not throw when the folder cannot be made; that failure shows up as
  // the fopen below failing, which returns 0.
  std::error_code ec;
  if (!native.empty()) std::filesystem::create_directories(native, ec);
  const std::string file = (native.empty() ? std::string() : native + "/") + name + "_fa_1st.mlf";
  std::FILE* f = std::fopen(file.c_str(), "w+");
  if (!f) return 0;
  for (const TPathLabel& r : path) std::fputs(label_line(r).c_str(), f);
  std::fclose(f);
  return 0;
}

// With 300 recorded, a beam of 200 returns 300 and hands 300 to the decoder; an equal beam takes
// that same branch. A beam of 400 is recorded and returned without telling the decoder, so the
// caller must have set it there already.
int sync_beam(int beam, int* recorded, decinvoke_family::decinvoke_decoder_base* decoder) {
  if (!recorded) return beam;
  if (beam > *recorded) {
    *recorded = beam;
    return beam;
  }
  const std::int32_t v = *recorded;
  if (decoder) decoder->set_value(1, &v);
  return v;
}

bool check_beam(bool needed_result_of_beam, bool watched_flag, int beam, int recorded) {
  // An equal beam is refused below: it would be no wider than the one already used.
  if (!needed_result_of_beam) return true;
  if (beam <= recorded) return false;
  return watched_flag;
}

// With skipping, rows pair up: with the flag set, counters 4 and 5 both read row 5; with it clear,
// both read row 4. Neither delay nor rows is consulted in that mode.
int vector_score_row(int counter, bool dnn_skip, bool skip_flag, int delay, int rows) {
  if (dnn_skip) {
    const bool odd = (counter & 1) != 0;
    if (skip_flag && !odd) return counter + 1;
    if (!skip_flag && odd) return counter - 1;
    return counter;
  }
  // Delay 3 with 8 rows: counter 4 reads row 7, counter 5 would need row 8 and gives -1.
  const int row = delay + counter;
  return row >= 0 && row < rows ? row : -1;
}

}  // namespace fa_helpers
