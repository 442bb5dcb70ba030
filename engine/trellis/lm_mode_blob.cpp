// LmMode: the language-model blob (type 2), written and loaded back.
#include <cstdio>
#include <cstring>

#include "engine/trellis/blob_io.h"
#include "engine/trellis/lm_mode.h"
#include "engine/trellis/res_codes.h"

namespace trellisres {

namespace {

using trvd::rd;

// Writes the int32 in the machine's own byte order and moves at past it. The room in out is not
// checked here; SaveToMemory settles it once for the whole blob.
void put(unsigned char* out, std::size_t& at, int32_t v) {
  std::memcpy(out + at, &v, 4);
  at += 4;
}

void put(unsigned char* out, std::size_t& at, const std::vector<int32_t>& v) { put_array(out, at, v); }

// Reads int32 words of a blob in order; a read past `end` fails and keeps failing.
class WordReader {
 public:
  // end_words and the position count int32 words, not bytes.
  WordReader(const unsigned char* b, int64_t end_words) : b_(b), end_(end_words) {}
  bool take(int32_t& v) {
    // A failure leaves the position alone and clears ok_ for good, so a caller may ignore single
    // results and test ok() once at the end.
    if (at_ + 1 > end_) return ok_ = false;
    v = rd<int32_t>(b_, at_++);
    return true;
  }
  bool take(std::vector<int32_t>& v, int64_t n) {
    // Checked before the resize, so a wrong count in the blob fails here instead of causing a huge
    // allocation.
    if (n < 0 || at_ + n > end_) return ok_ = false;
    v.resize(static_cast<std::size_t>(n));
    if (n > 0) std::memcpy(v.data(), b_ + 4 * at_, 4 * n);
    at_ += n;
    return true;
  }
  int64_t at() const { return at_; }
  bool ok() const { return ok_; }

 private:
  const unsigned char* b_;
  int64_t end_;
  int64_t at_ = 0;
  bool ok_ = true;
};

// A start array: non-decreasing from 0 up to `total`, ending at `total`.
bool starts_ok(const std::vector<int32_t>& s, int32_t total) {
  // With total 3, {0, 2, 2, 3} passes, the equal pair being an empty range; {0, 2, 1, 3} fails
  // because one range would have a negative length.
  int32_t prev = 0;
  for (int32_t v : s) {
    if (v < prev || v > total) return false;
    prev = v;
  }
  return !s.empty() && s.back() == total;
}

bool ids_ok(const std::vector<int32_t>& ids, int32_t words) {
  for (int32_t v : ids) {
    if (v < 0 || v >= words) return false;
  }
  return true;
}

}  // namespace

int32_t LmMode::GetMemorySize(int32_t* size) const {
  if (!size) return kNullArg;
  // The arrays that the order calls for must be present, so a model whose load stopped partway is
  // refused. size is written on success only.
  if (info_.lm_type < 1 || !has_uni_ || (info_.lm_type >= 2 && !has_bi_) || (info_.lm_type == 3 && !has_tri_)) {
    return kFormat;
  }
  const int64_t n = trvd::lm_blob_size(info_.lm_type, info_.word_num, info_.bi_num, info_.tri_num);
  if (n > INT32_MAX) return kFormat;
  *size = static_cast<int32_t>(n);
  return kOk;
}

// Nothing is written unless the whole blob fits. The order of the writes is the format and must
// match the reads in LoadFromMemory. A unigram blob of 10 words takes 1 + 1 + 10 + 10 + 1 = 23
// int32, or 92 bytes.
int32_t LmMode::SaveToMemory(void* buf, int32_t size) const {
  if (!buf) return kNullArg;
  int32_t need = 0;
  if (int32_t rc = GetMemorySize(&need); rc != kOk) return rc;
  if (size < need) return kBufferSmall;
  auto* out = static_cast<unsigned char*>(buf);
  std::size_t at = 0;
  put(out, at, info_.lm_type);
  put(out, at, info_.uni_num);
  put(out, at, uni_prob_);
  put(out, at, uni_bow_);
  if (info_.lm_type >= 2) {
    put(out, at, info_.bi_num);
    put(out, at, bi_start_);
    put(out, at, bi_w2_);
    put(out, at, bi_prob_);
    put(out, at, bi_bow_);
  }
  if (info_.lm_type == 3) {
    put(out, at, info_.tri_num);
    put(out, at, tri_start_);
    put(out, at, tri_w3_);
    put(out, at, tri_prob_);
  }
  put(out, at, info_.word_num);
  return kOk;
}

// The blob is checked whole before it replaces the record: its layout, computed from the word
// count in its last int32, must end exactly at its size (3); counts are not negative (3);
// start arrays rise to their counts and every word id lies below the word count (-1).
int32_t LmMode::LoadFromMemory(const void* blob, int32_t size) {
  if (!blob) return kNullArg;
  const auto* b = static_cast<const unsigned char*>(blob);
  // 8 bytes is the least that keeps the type in the first int32 apart from the word count in the
  // last.
  if (size < 8 || size % 4 != 0) return kBadSize;
  const int32_t type = rd<int32_t>(b, 0);
  if (type <= 0 || type > 3) {
    std::printf("LmMode::LoadFromMemory lm type is unknow type!\n");
    return kFormat;
  }
  const int64_t words = size / 4;
  const int32_t W = rd<int32_t>(b, words - 1);
  if (W < 0) return kBadSize;

  // The reader stops in front of the trailing word count, so an array that would run into it
  // fails.
  WordReader r(b, words - 1);
  trvd::LmInfo info{};
  std::vector<int32_t> uni_prob, uni_bow, bi_start, bi_w2, bi_prob, bi_bow, tri_start, tri_w3, tri_prob;
  r.take(info.lm_type);
  r.take(info.uni_num);
  r.take(uni_prob, W);
  r.take(uni_bow, W);
  if (type >= 2 && r.take(info.bi_num)) {
    if (info.bi_num < 0) return kBadSize;
    // One start more than there are words, the last closing the final range. For 6 words and 3
    // bigrams a type 2 blob has 14 + 1 + 7 + 9 + 1 = 32 int32.
    r.take(bi_start, int64_t{W} + 1);
    r.take(bi_w2, info.bi_num);
    r.take(bi_prob, info.bi_num);
    r.take(bi_bow, info.bi_num);
  }
  if (type == 3 && r.take(info.tri_num)) {
    if (info.tri_num < 0) return kBadSize;
    r.take(tri_start, int64_t{info.bi_num} + 1);
    r.take(tri_w3, info.tri_num);
    r.take(tri_prob, info.tri_num);
  }
  if (!r.ok() || r.at() != words - 1 || info.uni_num < 0) return kBadSize;
  if (info.uni_num > W) return kFormat;
  if (type >= 2 && (!starts_ok(bi_start, info.bi_num) || !ids_ok(bi_w2, W))) return kFormat;
  if (type == 3 && (!starts_ok(tri_start, info.tri_num) || !ids_ok(tri_w3, W))) return kFormat;

  // The checks above worked on locals, so their returns leave the current model as it was. clear
  // has to come before the moves, or it would empty the new arrays.
  clear();
  info_.lm_type = type;
  info_.uni_num = info.uni_num;
  info_.word_num = W;
  info_.bi_num = type >= 2 ? info.bi_num : 0;
  info_.tri_num = type == 3 ? info.tri_num : 0;
  uni_prob_ = std::move(uni_prob);
  uni_bow_ = std::move(uni_bow);
  has_uni_ = true;
  if (type >= 2) {
    bi_start_ = std::move(bi_start);
    bi_w2_ = std::move(bi_w2);
    bi_prob_ = std::move(bi_prob);
    bi_bow_ = std::move(bi_bow);
    has_bi_ = true;
  }
  if (type == 3) {
    tri_start_ = std::move(tri_start);
    tri_w3_ = std::move(tri_w3);
    tri_prob_ = std::move(tri_prob);
    has_tri_ = true;
  }
  // Comes last because the pointers must be taken after the moves and with the flags set.
  sync();
  return kOk;
}

}  // namespace trellisres
