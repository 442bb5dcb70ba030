/*
 * Walks the paper's words and decides for each linked one whether it really runs into the next.
 * final_run collects positions, boundary phones and likelihoods, and the error bit stays set
 * unless every test passes. The helpers leave their findings in members (phones_, diff_like_) that
 * the trace line reads, so these are cleared after each examined word.
 */
#include "engine/checks/detectcalc/conti_read.h"

#include <cstdio>
#include <limits>

#include "engine/checks/detectcalc/cfghelper_detectcalc.h"
#include "engine/checks/detectcalc/paper_access.h"
#include "engine/data/pools/heap_mgr.h"
#include "engine/data/datatrees/paper_info_mgr_i.h"
#include "engine/framework/ret_code.h"

namespace detectcalc {

namespace {

constexpr std::int32_t k_linked = 0x10, k_link_error = 0x200;
constexpr int k_no_paper = paper_info_mgr_i::kind_no_paper;  // silences, fillers and short pauses
// The read code for a missing attribute; get_vowel_consonant_len computes the means only on this
// answer.
constexpr int k_absent = 2055;

}  // namespace

// "fil" is searched anywhere in the text, while the other names must match exactly. An empty text
// counts as a consonant, because is_vowel rejects it.
bool is_consonant_phone(const std::string& c) {
  return c != "sil" && c != "silv" && c.find("fil") == std::string::npos && c != "sp" && c != "null" && !is_vowel(c);
}

// Without a configuration the member defaults stay in force. like_diff_threshold is not copied
// here; diff_like_ok reads it from the configuration on each call.
int conti_read::init() {
  if (const cfghelper_detectcalc* cfg = data() ? data()->cfg : nullptr) {
    const conti_read_cfg& c = cfg->conti_read;
    consonant_rate_ = c.consonant_rate;
    vowel_rate_ = c.vowel_rate;
    min_pitch_size_ = c.min_pitch_size;
    time_min_threshold_ = c.time_min_threshold;
    time_max_threshold_ = c.time_max_threshold;
  }
  return 0;
}

int conti_read::get_vowel_consonant_len(DOMElement* parent, float* consonant_mean, float* vowel_mean) {
  // "vowel_len" alone tells whether the means are cached, so the two values must be written
  // together. A null parent also returns here, with both means untouched.
  if (read_float(parent, "vowel_len", vowel_mean) != k_absent) return read_float(parent, "consonant_len", consonant_mean);
  paper_info_mgr_i* rec = rec_inst();
  std::int64_t vowel_sum = 0, consonant_sum = 0;
  std::int32_t vowels = 0, consonants = 0;
  for (DOMElement* p = rec ? rec->first_at_level(parent, "phone", k_link) : nullptr; p;
       p = rec->next_of_kind(p, k_link, parent)) {
    // Declared inside the loop, so a failed read gives an empty text and length 0 instead of the
    // previous phone's values.
    std::string content;
    std::int32_t len = 0;
    read_text(p, "content", &content);
    read_int(p, "time_len", &len);
    if (is_consonant_phone(content)) {
      consonant_sum += len;
      ++consonants;
    } else if (is_vowel(content)) {
      vowel_sum += len;
      ++vowels;
    }
  }
  // A class without phones has the mean 0: its boundary phones then fail their length test.
  *vowel_mean = vowels ? static_cast<float>(vowel_sum) / static_cast<float>(vowels) : 0.0f;
  *consonant_mean = consonants ? static_cast<float>(consonant_sum) / static_cast<float>(consonants) : 0.0f;
  // The pool of the paper's data manager ("heap_mgr" on its root), not the module's.
  heap_mgr* pool = node_heap(rec ? rec->get_root() : nullptr);
  write_float(pool, parent, "vowel_len", *vowel_mean);
  return write_float(pool, parent, "consonant_len", *consonant_mean);
}

float conti_read::boundary_phone_ratio(float consonant_mean, float vowel_mean, DOMElement* phone, bool* not_consonant,
                                       float* rate) {
  std::int32_t len = 0;
  std::string content;
  read_int(phone, "time_len", &len);
  read_text(phone, "content", &content);
  const bool consonant = is_consonant_phone(content);
  const float mean = consonant ? consonant_mean : vowel_mean;
  *rate = consonant ? consonant_rate_ : vowel_rate_;
  *not_consonant = !consonant;
  // The first call for a word fills phones_[0] and the second phones_[1], so the word's last phone
  // must be passed before the next word's first.
  boundary& b = phones_[0].used ? phones_[1] : phones_[0];
  b = boundary{content, len, mean, *rate, true};
  // Infinity is not below any rate, so a class without a mean fails the length test and no
  // division by zero takes place.
  if (!(mean > 0.0f)) return std::numeric_limits<float>::infinity();
  return static_cast<float>(len) / mean;
}

bool conti_read::diff_like_ok(DOMElement* word) {
  diff_like_ = 0.0f;
  const float threshold = data() && data()->cfg ? data()->cfg->conti_read.like_diff_threshold : 0.0f;
  // A missing or unreadable "diff_like" passes, and so does a value equal to the threshold.
  return !(read_float(word, "diff_like", &diff_like_) == 0 && diff_like_ > threshold);
}

void conti_read::trace_line(DOMElement* word, DOMElement* next, std::int32_t gap, std::int32_t add_phone_size,
                            bool error) {
  // Opened and closed for each line in append mode, so earlier lines stay in the file.
  std::FILE* f = trace_path_.empty() ? nullptr : std::fopen(trace_path_.c_str(), "a+");
  if (!f) return;
  std::string content, next_content;
  read_text(word, "content", &content);
  if (next) read_text(next, "content", &next_content);
  // When the join was never measured, both records still hold their defaults and the line shows
  // zeros for them.
  const boundary& a = phones_[0];
  const boundary& b = phones_[1];
  std::fprintf(f, "%s\t%s\t%d\t%f\t%f\t%d\t%f\t%f\t%d\t%f\t%f\t%f\t%f\t%d\t%f\t", content.c_str(), next_content.c_str(),
               a.time_len, static_cast<double>(a.mean), static_cast<double>(a.rate), b.time_len,
               static_cast<double>(b.mean), static_cast<double>(b.rate), gap,
               static_cast<double>(next_sil_like_ - like1_), static_cast<double>(prev_sil_like_ - like2_), 0.0, 0.0,
               add_phone_size, static_cast<double>(diff_like_));
  std::fputs(error ? "error!\n\t" : "correct!\n\t", f);
  std::fclose(f);
}

int conti_read::final_run(int) {
  step_scope s("detectcalc::conti_read::final_run");
  paper_info_mgr_i* rec = rec_inst();
  DOMElement* root = rec ? rec->get_root() : nullptr;
  if (!root) return scom::ret_code(scom::ec::fail);
  const bool trace = data() && data()->cfg && data()->cfg->conti_read.is_output_file;
  trace_path_.clear();
  if (trace) {
    const std::string folder = debug_folder();
    if (!folder.empty()) trace_path_ = folder + "/continuas_check.txt";
  }
  heap_mgr* pools = data() ? data()->attr_pools : nullptr;
  int code = 0;  // the last recorded access
  for (DOMElement* w = rec->first_at_level(root, "word", k_link); w; w = rec->next_of_kind(w, k_link, nullptr)) {
    std::int32_t property = 0, dp = 0;
    read_int(w, "property", &property);
    code = read_int(w, "dp_message", &dp);
    // A failed read of "dp_message" leaves 0 and the word still counts as read as expected; a
    // failed read of "property" leaves the link bit clear and skips it.
    if (dp != 0 || !(property & k_linked)) continue;
    // Starts as an error, so the paper's last word, an index gap (4 followed by 6) or a pause
    // between the words is marked without a test of its own.
    std::int32_t error = k_link_error, gap = 0, add_phone_size = 0;
    DOMElement* next = rec->next_of_kind(w, k_link, nullptr);
    std::int32_t index = 0, next_index = 0;
    read_int(w, "index", &index);
    if (next) read_int(next, "index", &next_index);
    if (next && next_index == index + 1) {
      std::int32_t end = 0, beg = 0, filler_beg = 0;
      read_int(w, "end_pos", &end);
      code = read_int(next, "beg_pos", &beg);
      bool filler = false;
      // The filler must be exactly "fil" and start on the word's last frame or the one after: with
      // end 120, at 120 or 121.
      if (DOMElement* f = rec->next_of_kind(w, k_no_paper, nullptr)) {
        std::string content;
        std::int32_t at = 0;
        read_text(f, "content", &content);
        if (content == "fil" && read_int(f, "beg_pos", &at) == 0 && (at == end || at == end + 1)) {
          filler = true;
          filler_beg = at;
        }
      }
      // Both phones are looked up within their own word, so the pair lies on either side of the
      // join.
      DOMElement* last = rec->last_at_level(w, "phone", k_link);
      DOMElement* first = rec->first_at_level(next, "phone", k_link);
      // The aligner writes a word's last frame as its end, so the next word starts one frame
      // later; a start on the end frame itself counts as joined too.
      if ((end == beg || end + 1 == beg || filler) && end > 0) {
        float consonant_mean = 0.0f, vowel_mean = 0.0f;
        get_vowel_consonant_len(parent_of(w), &consonant_mean, &vowel_mean);
        bool vowel1 = false, vowel2 = false;
        float rate1 = 0.0f, rate2 = 0.0f;
        const float rel1 = boundary_phone_ratio(consonant_mean, vowel_mean, last, &vowel1, &rate1);
        const float rel2 = boundary_phone_ratio(consonant_mean, vowel_mean, first, &vowel2, &rate2);
        // A consonant is bounded by its word's frames, a vowel by the pitch bounds. The reset to 0
        // before each pitch read means a failed read leaves 0, not the frame position.
        std::int32_t a = end, b = beg;
        if (vowel1) {
          a = 0;
          code = read_int(w, "pitch_end", &a);
        }
        if (vowel2) {
          b = 0;
          code = read_int(next, "pitch_beg", &b);
        }
        read_float(last, "next_sil_like", &next_sil_like_);
        read_float(last, "likelihood", &like1_);
        read_float(first, "prev_sil_like", &prev_sil_like_);
        read_float(first, "likelihood", &like2_);
        const bool like_ok = diff_like_ok(w);
        read_int(w, "add_phone_size", &add_phone_size);
        // With end 120 and beg 121 between two consonants the gap is 1; with pitch_end 115 and
        // pitch_beg 124 between two vowels it is 9. A filler's start replaces b in either case.
        gap = (filler ? filler_beg : b) - a;
        const float joint = static_cast<float>(phones_[0].time_len) + static_cast<float>(phones_[1].time_len);
        // The lower time bound is exclusive and the upper inclusive: with 6 and 50, a joint length
        // of 6 fails and 50 passes.
        if (rate1 > rel1 && rate2 > rel2 && min_pitch_size_ > static_cast<float>(gap) && like_ok &&
            time_min_threshold_ < joint && joint <= time_max_threshold_)
          error = 0;
      }
    }
    std::int32_t werr = 0;
    read_int(w, "werr_msg", &werr);
    // Merges with the bits already on the word, and writes nothing when the result is 0, so a
    // clean word gains no attribute here.
    if ((werr | error) != 0) code = write_int(pools, w, "werr_msg", werr | error);
    if (trace) trace_line(w, next, gap, add_phone_size, error != 0);
    // Must follow trace_line, which reads these members, and precede the next word, whose first
    // phone needs phones_[0] free.
    phones_[0] = phones_[1] = boundary{};
    next_sil_like_ = prev_sil_like_ = like1_ = like2_ = diff_like_ = 0.0f;
  }
  // An empty line closes this run's block in the appended file.
  if (trace && !trace_path_.empty())
    if (std::FILE* f = std::fopen(trace_path_.c_str(), "a+")) {
      std::fputs("\n", f);
      std::fclose(f);
    }
  return code;
}

}  // namespace detectcalc
