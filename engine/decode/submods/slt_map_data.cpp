/*
 * Selects the sentences whose phones score well enough on average and writes them as label, script
 * and language-model texts, with byte images of two feature buffers, onto the root of the
 * selection paper. init takes the paper type and threshold from the configuration. first_run has
 * to find both readers before final_run, which chooses the papers, builds the texts and then the
 * images. The reader pointers are the state passed between those two passes; they are borrowed
 * from the feature buffers, and clear only forgets them.
 */
#include "engine/decode/submods/slt_map_data.h"

#include <xercesc/dom/DOMElement.hpp>

#include <cstring>
#include <limits>

#include "engine/data/pools/heap_mgr.h"
#include "engine/control/named/heap_forms.h"
#include "engine/data/datatrees/eva_data_mgr_i.h"
#include "engine/data/datatrees/paper_info_mgr_i.h"
#include "engine/data/feature_buffer.h"
#include "engine/data/heap/element_heap.h"
#include "engine/decode/decinvoke/cfghelper_decinvoke.h"
#include "engine/decode/decinvoke/submod_data.h"
#include "engine/decode/rectree/node_reads.h"
#include "engine/decode/submods/fa_decoder_base.h"
#include "engine/decode/submods/fa_helpers.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/framework/trace.h"
#include "platform/base/mutex.h"

namespace decinvoke {
namespace {

using node_reads::read_int;
using node_reads::read_text;

constexpr int k_any = paper_info_mgr_i::kind_node;
constexpr std::int32_t k_out = 0x101;
constexpr std::int32_t k_pause_keep = 50;  // frames of a leading or trailing pause kept
// HTK counts this period in units of 100 ns, so the value means 10 ms per frame.
constexpr std::uint32_t k_sample_period = 100000;
constexpr std::uint16_t k_parm_kind = 0x2B06;

// Times and traces the enclosing block under one name. Members are destroyed in reverse order, so
// the trace closes before the timer.
struct scope {
  explicit scope(const char* name) : timer(name), trace(name) {}
  perf_timer timer;
  func_trace trace;
};

int fail() { return scom::ret_code(scom::ec::fail); }

// Used for the neighbours of a sentence, where all four names count as a pause. Inside a sentence
// they differ: "sil" and "fil" become labels, while "silv" and "filv" end the walk.
bool is_pause_word(const std::string& c) { return c == "silv" || c == "filv" || c == "sil" || c == "fil"; }

// An image's storage: elements of the registry, kept (and freed) with it.
struct image_block {
  // The pointer htk_image hands out points into this vector, so it must not be resized or cleared
  // while an attribute still holds that pointer.
  std::vector<std::uint8_t> bytes;
};

// Writes by shifts, so the byte order does not depend on the host.
void put_be32(std::uint8_t* at, std::uint32_t v) {
  at[0] = static_cast<std::uint8_t>(v >> 24);
  at[1] = static_cast<std::uint8_t>(v >> 16);
  at[2] = static_cast<std::uint8_t>(v >> 8);
  at[3] = static_cast<std::uint8_t>(v);
}

}  // namespace

// Works in three parts: a pause just ahead of the first word, the words with their phones, and a
// pause just behind the last word. The span, words and labels are filled in even when the sentence
// is not selected, so callers must test selected.
slt_sentence select_sentence(paper_info_mgr_i* paper, DOMElement* sentence, float threshold) {
  slt_sentence out;
  if (!paper || !sentence) return out;
  bool begun = false;
  float sum = 0.0f;
  int count = 0;
  DOMElement* first = paper->first_at_level(sentence, "word", k_any);
  if (DOMElement* before = first ? paper->prev_of_kind(first, k_any, nullptr) : nullptr) {
    if (is_pause_word(read_text(before, "content"))) {
      out.begin = read_int(before, "beg_pos");
      const std::int32_t t = read_int(before, "time_len");
      // Keeps the end of the pause, next to the speech: beg_pos 100 with time_len 80 moves begin
      // to 130.
      if (t > k_pause_keep) out.begin += t - k_pause_keep;
      out.labels.push_back("sil");
      // Stops the first phone below from replacing the begin taken from the pause.
      begun = true;
    }
  }
  for (DOMElement* w = first; w; w = paper->next_sibling(w)) {
    // A word left out here adds no label, no phone score and no frame bound.
    if (read_int(w, "dp_message", 5) == 16) continue;
    const std::string content = read_text(w, "content");
    if (content == "sil" || content == "fil") {
      out.labels.push_back(content);
    } else if (content == "silv" || content == "filv") {
      // Leaves the whole word loop, so later words and their phones add nothing to the labels or
      // the mean.
      break;
    } else {
      out.words.push_back(content);
    }
    for (DOMElement* p = paper->first_at_level(w, "phone", k_any); p; p = paper->next_of_kind(p, k_any, w)) {
      if (!begun) {
        out.begin = read_int(p, "beg_pos");
        begun = true;
      }
      out.labels.push_back(read_text(p, "triphone_name"));
      float gwpp = 0.0f;
      get_private_value("gwpp", p, &gwpp);
      // The mean is taken over phones, not words, so longer words weigh more: one phone at -3 and
      // three at -1 give -1.5.
      sum += gwpp;
      ++count;
      // Overwritten by each phone, so the last one visited sets the end unless a trailing pause
      // replaces it.
      out.end = read_int(p, "end_pos");
    }
  }
  DOMElement* last = paper->last_at_level(sentence, "word", k_any);
  if (DOMElement* after = last ? paper->next_of_kind(last, k_any, nullptr) : nullptr) {
    if (is_pause_word(read_text(after, "content"))) {
      out.end = read_int(after, "end_pos");
      const std::int32_t t = read_int(after, "time_len");
      // Keeps the start of the pause: end_pos 500 with time_len 80 moves end to 470.
      if (t > k_pause_keep) out.end -= t - k_pause_keep;
      out.labels.push_back("sil");
    }
  }
  // The count is tested first so that a sentence without phones never divides by zero.
  out.selected = count > 0 && threshold < sum / static_cast<float>(count);
  return out;
}

int htk_image(ring_reader<float>* reader, heap_mgr* heap, void** out, std::int32_t* size) {
  if (!reader || !out || !size) return scom::ret_code(scom::ec::invalid_arg);
  data_buffer<float>* b = reader->buffer();
  // Held until return, so the frame count and the copy loop run under one lock. It is recursive,
  // so the same thread may take it again in the calls below.
  vek::RecursiveMutexLock hold(b->mutex());
  const std::uint64_t held = b->data_size();
  const std::uint64_t window = reader->frame_bytes(), step = reader->step();
  // Counts whole windows, which may overlap. 1000 bytes held with a window of 400 and a step of
  // 160 give (1000 + 160 - 400) / 160 = 4 frames, the last one covering bytes 480 to 879. The test
  // in front keeps the unsigned subtraction from wrapping and the division from meeting a zero
  // step.
  const std::uint64_t frames = step == 0 || held + step < window ? 0 : (held + step - window) / step;
  const std::uint64_t values = window / sizeof(float);
  // Computed wide: an image past what a size attribute holds is refused, never wrapped.
  const std::uint64_t bytes = 12 + 4 * frames * values;
  pool_no_reset<image_block>* pool = value_pool_of<image_block>(heap);
  if (bytes > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()) || !pool) {
    log_error("slt_map_data::htk_image an image of %llu bytes cannot be had.", static_cast<unsigned long long>(bytes));
    return scom::ret_code(scom::ec::alloc_failed);
  }
  image_block* block = pool->alloc();
  if (!block) return scom::ret_code(scom::ec::alloc_failed);
  try {
    block->bytes.assign(static_cast<std::size_t>(bytes), 0);
  } catch (const std::bad_alloc&) {
    return scom::ret_code(scom::ec::alloc_failed);
  }
  std::uint8_t* image = block->bytes.data();
  // Whole frames from the read position (the buffer's first held frame), each value big-endian.
  const int first = step ? static_cast<int>(b->released() / step) : 0;
  std::uint64_t copied = 0;
  for (; copied < frames; ++copied) {
    const float* f = seek_frame(reader, first + static_cast<int>(copied));
    // A frame that cannot be had ends the copy early. The head and *size below use copied rather
    // than frames, so they agree with what was written.
    if (!f) break;
    std::uint8_t* at = image + 12 + 4 * copied * values;
    for (std::uint64_t k = 0; k < values; ++k) {
      std::uint32_t bits = 0;
      // Copies the float's bit pattern; reading it through an integer pointer would break the
      // aliasing rules.
      std::memcpy(&bits, f + k, sizeof bits);
      put_be32(at + 4 * k, bits);
    }
  }
  // The head is written last because the number of frames is only known after the copy.
  put_be32(image, static_cast<std::uint32_t>(copied));
  put_be32(image + 4, k_sample_period);
  image[8] = static_cast<std::uint8_t>((window >> 8) & 0xff);
  image[9] = static_cast<std::uint8_t>(window & 0xff);
  image[10] = static_cast<std::uint8_t>(k_parm_kind >> 8);
  image[11] = static_cast<std::uint8_t>(k_parm_kind & 0xff);
  *out = image;
  *size = static_cast<std::int32_t>(12 + 4 * copied * values);
  return 0;
}

slt_map_data::slt_map_data(const char* name) : sub_module_base(name) {}
// During destruction this call resolves to this class's own fini, not to an override in a derived
// class.
slt_map_data::~slt_map_data() { fini(); }

int slt_map_data::init() {
  scope s("decinvoke::slt_map_data::init");
  // Without a configuration the type and the threshold both fall back to 0.
  const cfghelper_decinvoke* cfg = data() ? data()->params : nullptr;
  paper_type_ = cfg ? cfg->slt_map_data.slt_paper_type : 0;
  threshold_ = cfg ? cfg->slt_map_data.slt_thred : 0.0f;
  return 0;
}

int slt_map_data::fini() {
  scope s("decinvoke::slt_map_data::fini");
  clear();
  return sub_module_base::fini();
}

// Leaves the readers in place; only clear and update_worked_data change them.
int slt_map_data::reset() {
  scope s("decinvoke::slt_map_data::reset");
  return 0;
}

int slt_map_data::clear() {
  scope s("decinvoke::slt_map_data::clear");
  mfcc_reader_ = bn_reader_ = nullptr;
  return 0;
}

int slt_map_data::first_run(int) {
  scope s("decinvoke::slt_map_data::first_run");
  return update_worked_data();
}

int slt_map_data::run(int) {
  scope s("decinvoke::slt_map_data::run");
  return 0;
}

int slt_map_data::update_worked_data() {
  // Dropped first, so a failed lookup cannot leave readers from an earlier call behind.
  mfcc_reader_ = bn_reader_ = nullptr;
  submod_data* d = data();
  eva_data_mgr_i* dm = d ? d->this_eva_data : nullptr;
  DOMElement* item = dm ? dm->current_item() : nullptr;
  DOMElement* node = item ? dm->find_by_path("NODE_WORKED_MFCC", item) : nullptr;
  if (!node) {
    log_error("slt_map_data::update_worked_data mfcc_inst is NULL!");
    return fail();
  }
  feature_buffer<float>* mfcc = nullptr;
  if (const int rc = get_slot_data(dm, node, &mfcc)) return rc;
  if (!mfcc) {
    log_error("slt_map_data::update_worked_data mfcc_buf is NULL!");
    return fail();
  }
  mfcc_reader_ =
      static_cast<ring_reader<float>*>(mfcc->reader_by_kind(feature_buffer<float>::k_frame_reader, "for_sel_data"));
  if (!mfcc_reader_) {
    log_error("slt_map_data::update_worked_data get mfcc iter failed!");
    return fail();
  }
  // A missing bottleneck buffer leaves the reader null and fails in the check below, just as a
  // missing reader does.
  if (d->bn_buf_)
    bn_reader_ = static_cast<ring_reader<float>*>(
        d->bn_buf_->reader_by_kind(feature_buffer<float>::k_frame_reader, "for_sel_data"));
  if (!bn_reader_) {
    log_error("slt_map_data::update_worked_data get bn buf iter failed!");
    return fail();
  }
  return 0;
}

int slt_map_data::get_slt_paper(paper_info_mgr_i** rec_paper, paper_info_mgr_i** slt_paper) {
  *rec_paper = *slt_paper = nullptr;
  submod_data* d = data();
  eva_data_mgr_i* dm = d ? d->this_eva_data : nullptr;
  if (!dm || !dm->current_item()) {
    log_error("slt_map_data::get_slt_paper current eval item is NULL!");
    return fail();
  }
  if (paper_type_ == 0) {
    // Walks from the newest tree back and passes over those without a root or a sentence.
    for (auto it = d->rec_trees.rbegin(); it != d->rec_trees.rend(); ++it) {
      paper_info_mgr_i* t = it->tree;
      DOMElement* root = t ? t->get_root() : nullptr;
      if (root && t->first_at_level(root, "sentence", k_any)) {
        *rec_paper = *slt_paper = t;
        return 0;
      }
    }
    // When no tree has a sentence the last one still receives the output, with empty texts.
    // Without any tree both papers stay null and the answer is still 0, which slt_farec_map_data
    // then logs and accepts.
    if (!d->rec_trees.empty()) *rec_paper = *slt_paper = d->rec_trees.back().tree;
    return 0;
  }
  if (paper_type_ == 1) {
    *rec_paper = d->slt_rec_paper;
    *slt_paper = d->slt_paper;
    return 0;
  }
  log_error("slt_map_data::get_slt_paper unsupport slt_paper type [%d]!", paper_type_);
  return fail();
}

// A missing paper or root is logged but answers 0, so the pass does not fail. The texts are stored
// before the images are built, so they are already on the root if an image is refused, as happens
// when a reader was never opened.
int slt_map_data::slt_farec_map_data(paper_info_mgr_i* rec_paper, paper_info_mgr_i* slt_paper) {
  DOMElement* rec_root = rec_paper ? rec_paper->get_root() : nullptr;
  DOMElement* slt_root = slt_paper ? slt_paper->get_root() : nullptr;
  if (!rec_root || !slt_root) {
    log_error("slt_map_data::slt_farec_map_data slt_paper or rec_paper is NULL!");
    return 0;
  }
  heap_mgr* heap = content_heap();
  std::string label, script, lm;
  const int count = rec_paper->count_descendants(rec_root, "sentence", k_any);
  DOMElement* s = rec_paper->first_at_level(rec_root, "sentence", k_any);
  // The step to the next sentence is given no enclosing node, so the count taken under the root is
  // what bounds the loop.
  for (int i = 0; i < count && s; ++i, s = rec_paper->next_of_kind(s, k_any, nullptr)) {
    const slt_sentence r = select_sentence(rec_paper, s, threshold_);
    if (!r.selected) continue;
    char line[160];
    // For begin 130 and end 470 the label entry is headed "*wav_name-130.lab" and the script range
    // is [130,469]: end is exclusive here, while the script names the last frame itself. The begin
    // frame is what ties the two entries together.
    std::snprintf(line, sizeof line, "\"*wav_name-%d.lab\"\n", r.begin);
    label += line;
    for (const std::string& l : r.labels) label += l + "\n";
    // A line holding only a dot closes the entry in an HTK master label file.
    label += ".\n";
    std::snprintf(line, sizeof line, "wav_name-%d.mfc=wav_path_name.mfc[%d,%d]\n", r.begin, r.begin, r.end - 1);
    script += line;
    for (const std::string& w : r.words) lm += w + " ";
    lm += " .\n";
  }
  put_heap_string(heap, label.c_str(), slt_root, "sel_label_str", k_out);
  put_heap_string(heap, script.c_str(), slt_root, "sel_mfcc_scp", k_out);
  put_heap_string(heap, lm.c_str(), slt_root, "sel_lm_text", k_out);

  void* image = nullptr;
  std::int32_t size = 0;
  if (const int rc = htk_image(mfcc_reader_, heap, &image, &size)) {
    log_error("slt_map_data::slt_farec_map_data get mfcc data failed!");
    return rc;
  }
  fa_helpers::put_private_ptr(heap, slt_root, "mfcc_htk_data", image, size);
  put_heap_value(heap, "mfcc_size", slt_root, size, k_out);
  // Reuses image and size, so the MFCC pointer and size must be stored before this call overwrites
  // them.
  if (const int rc = htk_image(bn_reader_, heap, &image, &size)) {
    log_error("slt_map_data::slt_farec_map_data get bottleneck data failed!");
    return rc;
  }
  fa_helpers::put_private_ptr(heap, slt_root, "bottleneck_htk_data", image, size);
  put_heap_value(heap, "bottleneck_size", slt_root, size, k_out);
  return 0;
}

int slt_map_data::final_run(int) {
  scope s("decinvoke::slt_map_data::final_run");
  paper_info_mgr_i* rec = nullptr;
  paper_info_mgr_i* slt = nullptr;
  if (const int rc = get_slt_paper(&rec, &slt)) return rc;
  return slt_farec_map_data(rec, slt);
}

}  // namespace decinvoke
