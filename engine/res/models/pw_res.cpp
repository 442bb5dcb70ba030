/*
 * Loads, maps and saves records of piecewise-linear functions that live in one zeroed block. Text
 * goes through parse, which measures and checks the lines in a first pass and writes the records
 * in a second; binary goes through LoadFromMemory, which checks every record and then copies the
 * body. Both leave block_ holding the records, used_ giving the bytes that count, and list items
 * pointing into the block, so items and block must be dropped together. SaveToBinaryFile writes
 * those used_ bytes as they stand, and the pw_record functions read a record from a bare pointer.
 */
#include "engine/res/models/pw_res.h"

#include <cstdlib>

#include "engine/res/models/item_list.h"
#include "engine/res/models/text_load.h"
#include "engine/res/models/text_util.h"

namespace sres {

using models::get_at;
using models::put_at;

namespace {
constexpr std::size_t k_spare = 102400;
constexpr float k_open = 32767.0f;

int conflict() { return scom::ret_code(scom::ec::res_data_conflict); }
const unsigned char* bytes(const void* p) { return static_cast<const unsigned char*>(p); }
}  // namespace

std::string pw_record_name(const void* record) {
  const char* n = static_cast<const char*>(record) + pw_off::name;
  return std::string(n, strnlen(n, pw_off::name_width));
}

int pw_record_count(const void* record) { return get_at<std::int32_t>(bytes(record), pw_off::count); }

pw_piece pw_record_piece(const void* record, int index) {
  // The index is not checked here; the loops below stop at ten pieces. Piece 2 starts at 32 + 2 *
  // 16 = 64, and ten pieces end at 192, where the count is stored.
  const std::size_t at = pw_off::pieces + static_cast<std::size_t>(index) * pw_off::piece;
  const unsigned char* p = bytes(record);
  return {get_at<float>(p, at + pw_off::begin), get_at<float>(p, at + pw_off::end),
          get_at<float>(p, at + pw_off::slope), get_at<float>(p, at + pw_off::intercept)};
}

bool pw_record_map(const void* record, float x, float* y) {
  if (!record || !y) return false;
  const int n = pw_record_count(record);
  for (int i = 0; i < n && i < pw_off::max_pieces; ++i) {
    const pw_piece pc = pw_record_piece(record, i);
    // Both ends belong to the range, so with pieces [0, 1] and [1, 2] the value 1 maps through the
    // first. A NaN meets no range, and then false is returned with *y untouched.
    if (x >= pc.begin && x <= pc.end) {
      *y = x * pc.slope + pc.intercept;
      return true;
    }
  }
  return false;
}

void pw_res::drop_block() {
  std::free(block_);
  block_ = nullptr;
  block_size_ = 0;
  used_ = 0;
}

// The items point into the block: they are let go as list entries and the block is freed once.
int pw_res::FreeItems() {
  res_item_list* l = nullptr;
  items(&l);
  for (res_item_node* n = l->first; n; n = n->next) n->item = nullptr;
  drop_block();
  return 0;
}

int pw_res::ClearItems() {
  // Runs before the base class's clear, which then meets nodes that no longer point into the freed
  // block.
  pw_res::FreeItems();
  return sr_res_t::ClearItems();
}

int pw_res::parse(const std::vector<std::string>& raw, bool from_file) {
  ClearItems();
  std::vector<std::string> lines;
  std::vector<std::vector<std::string>> fields;
  for (std::string l : raw) {
    res_trim(l);
    if (l.empty()) continue;
    lines.push_back(l);
    fields.push_back(models::split_blank(l));
  }
  // First pass: counts, and every line inside the format.
  std::size_t records = 0, pieces = 0;
  int in_record = -1;
  bool any_record = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto& f = fields[i];
    if (f[0] == "~s") {
      if (f.size() < 2 || f[1].size() >= pw_off::name_width) {
        log_error("pw_res | record line \"%s\" has no name or a name over 31 characters.", lines[i].c_str());
        return conflict();
      }
      ++records;
      in_record = 0;
      any_record = true;
      continue;
    }
    if (f.size() != 4) {
      log_error(from_file ? "The line in the pw_res text file is format_error : \"%s\""
                          : "The line in the pw_res content file is format_error : \"%s\"",
                lines[i].c_str());
      return conflict();
    }
    // Piece lines ahead of the first "~s" line must still have four fields, but are then ignored;
    // the second pass skips them by the same rule, so the counts match.
    if (!any_record) continue;
    // An eleventh piece would be written at 32 + 160 = 192, over the record's count.
    if (++in_record > pw_off::max_pieces) {
      log_error("pw_res | more than %d pieces in one record at the line \"%s\".", pw_off::max_pieces,
                lines[i].c_str());
      return conflict();
    }
    ++pieces;
  }
  // One record with three pieces takes 200 + 48 = 248 bytes, plus the spare. The block gets its
  // full size here because the items point into it and it cannot be moved later.
  block_size_ = records * pw_off::record + pieces * pw_off::piece + k_spare;
  block_ = static_cast<unsigned char*>(std::calloc(1, block_size_));
  if (!block_) {
    block_size_ = 0;
    return scom::ret_code(scom::ec::alloc_failed);
  }
  // Second pass: the records.
  unsigned char* cur = nullptr;
  std::size_t piece_total = 0;
  unsigned char* low = nullptr;  // places inside the block of the extreme begin and end
  unsigned char* high = nullptr;
  float low_v = 0, high_v = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto& f = fields[i];
    if (f[0] == "~s") {
      cur = block_ + used_;
      used_ += pw_off::record;
      std::memcpy(cur + pw_off::name, f[1].c_str(), f[1].size() + 1);
      put_at<std::int32_t>(cur, pw_off::count, 0);
      cur[pw_off::flag] = 0;
      append_item(cur, &models::item_in_block);
      continue;
    }
    if (!cur) continue;
    const float slope = static_cast<float>(std::atof(f[0].c_str()));
    const float icpt = static_cast<float>(std::atof(f[1].c_str()));
    const float begin = static_cast<float>(std::atof(f[2].c_str()));
    const float end = static_cast<float>(std::atof(f[3].c_str()));
    // Written as a negation so that a NaN limit is refused as well as an empty range. Records may
    // already be listed by now, hence the clearing.
    if (!(end > begin)) {
      log_error("Begin_pos >= end_pos in the line : \"%s\"", lines[i].c_str());
      ClearItems();
      return conflict();
    }
    // The piece itself goes into the record's own table; these 16 bytes behind the record are only
    // reserved and stay zero from calloc. LoadFromMemory counts on the reserve when it steps to
    // the next record.
    used_ += pw_off::piece;
    const std::int32_t n = get_at<std::int32_t>(cur, pw_off::count);
    const std::size_t at = pw_off::pieces + static_cast<std::size_t>(n) * pw_off::piece;
    put_at(cur, at + pw_off::begin, begin);
    put_at(cur, at + pw_off::end, end);
    put_at(cur, at + pw_off::slope, slope);
    put_at(cur, at + pw_off::intercept, icpt);
    put_at<std::int32_t>(cur, pw_off::count, n + 1);
    // The lowest begin and the highest end are sought over the pieces of all records together, and
    // a tie keeps the earlier place. With A holding [0, 1] and [1, 2] and B holding [-5, 0], low
    // ends at B's begin and high at the end of A's second piece.
    if (piece_total == 0 || begin < low_v) {
      low_v = begin;
      low = cur + at + pw_off::begin;
    }
    if (piece_total == 0 || end > high_v) {
      high_v = end;
      high = cur + at + pw_off::end;
    }
    ++piece_total;
  }
  // Without a piece, low and high are still null and must not be written through.
  if (piece_total == 0) {
    ClearItems();
    return scom::ret_code(scom::ec::fail);
  }
  const float lo = -k_open, hi = k_open;
  // Just these two limits are replaced: in the example B would now begin at -32767 and A would end
  // at 32767.
  std::memcpy(low, &lo, sizeof lo);
  std::memcpy(high, &hi, sizeof hi);
  set_data_loaded(true);
  return 0;
}

int pw_res::LoadFromTextFile(const char* path, bool read_head) {
  std::vector<std::string> lines;
  const int rc = models::read_text_data(path, read_head, head_, "pw_res",
                                        "pw_res::LoadFromTextFile Canot open the file %s to read.", &lines);
  if (rc != 0) return rc;
  return parse(lines, true);
}

int pw_res::load_from_text_content(const char* text) {
  if (!text) {
    log_error("pw_res::LoadFromTextFile The input file name is NULL or empty!");
    return scom::ret_code(scom::ec::invalid_arg);
  }
  std::vector<std::string> lines;
  const std::string all(text);
  std::size_t start = 0;
  while (start <= all.size()) {
    const std::size_t at = all.find_first_of("\r\n", start);
    const std::string l = all.substr(start, at == std::string::npos ? std::string::npos : at - start);
    if (!l.empty()) lines.push_back(l);
    if (at == std::string::npos) break;
    start = at + 1;
  }
  return parse(lines, false);
}

int pw_res::SaveToBinaryFile(const char* path, bool, bool append) {
  if (!path || !*path) {
    log_error("pw_res::SaveToBinaryFile The file name is NULL or empty.");
    return scom::ret_code(scom::ec::read_file);
  }
  std::FILE* f = res_fopen(path, append ? "ab" : "wb");
  if (!f) {
    log_error("pw_res::SaveToBinaryFile Cannot open the file %s to write.", path);
    return scom::ret_code(scom::ec::read_file);
  }
  // The head's data size holds the number of records, not bytes; LoadFromMemory uses it as its
  // loop count.
  head_.set_data_size(item_count());
  const std::size_t hs = head_.head_length();
  bool ok = std::fwrite(head_.record(), 1, hs, f) == hs;
  if (used_ > 0) ok = ok && std::fwrite(block_, 1, used_, f) == used_;
  ok = std::fclose(f) == 0 && ok;
  if (!ok) {
    log_error("pw_res::SaveToBinaryFile write file %s failed.", path);
    return scom::ret_code(scom::ec::write_file);
  }
  return 0;
}

int pw_res::LoadFromBinaryFile(const char* path, bool) {
  if (!path || !*path) {
    log_error("pw_res::LoadFromBinaryFile The input file name is NULL or empty!");
    return scom::ret_code(scom::ec::invalid_arg);
  }
  std::FILE* f = res_fopen(path, "rb");
  if (!f) {
    log_error("pw_res::LoadFromBinaryFile Canot open the file %s to read.", path);
    return scom::ret_code(scom::ec::read_file);
  }
  const std::int64_t size = res_file_size(path);
  if (size <= 1023) {
    std::fclose(f);
    log_error("pw_res::LoadFromBinaryFile file size is too short.");
    return scom::ret_code(scom::ec::invalid_arg);
  }
  std::vector<unsigned char> buf(static_cast<std::size_t>(size));
  const bool ok = std::fread(buf.data(), 1, buf.size(), f) == buf.size();
  std::fclose(f);
  if (!ok) {
    log_error("pw_res::LoadFromBinaryFile read file %s failed.", path);
    return scom::ret_code(scom::ec::read_file);
  }
  const int rc = LoadFromMemory(buf.data(), size, true);
  if (rc != 0) log_error("pw_res::LoadFromBinaryFile file %s is damaged.", path);
  return rc;
}

int pw_res::LoadFromMemory(const void* data, std::int64_t size, bool) {
  if (!data) {
    log_error("pw_res::LoadFromMemory The resource point is NULL.");
    return scom::ret_code(scom::ec::null_pointer);
  }
  const std::size_t hs = head_.head_length();
  if (size < static_cast<std::int64_t>(hs)) {
    log_error("pw_res::LoadFromMemory %lld bytes cannot hold the head.", static_cast<long long>(size));
    return conflict();
  }
  const auto* p = static_cast<const unsigned char*>(data);
  // Check every record inside the block before anything is kept.
  const std::int32_t records = get_at<std::int32_t>(p, head_off::data_size);
  const std::size_t body = static_cast<std::size_t>(size) - hs;
  // The checks keep at no larger than body, so body - at cannot wrap. For a 248-byte body with one
  // record of three pieces, at goes to 200, the remaining 48 bytes cover 3 * 16, and at ends at
  // 248.
  std::size_t at = 0;
  for (std::int32_t i = 0; records > 0 && i < records; ++i) {
    if (body - at < pw_off::record) {
      log_error("pw_res::LoadFromMemory record %d of %d lies outside the block.", i, records);
      return conflict();
    }
    const unsigned char* r = p + hs + at;
    const std::int32_t n = get_at<std::int32_t>(r, pw_off::count);
    if (n < 0 || n > pw_off::max_pieces || strnlen(reinterpret_cast<const char*>(r), pw_off::name_width) ==
                                               pw_off::name_width) {
      log_error("pw_res::LoadFromMemory record %d has %d pieces or an unterminated name.", i, n);
      return conflict();
    }
    at += pw_off::record;
    if (body - at < static_cast<std::size_t>(n) * pw_off::piece) {
      log_error("pw_res::LoadFromMemory the pieces of record %d lie outside the block.", i);
      return conflict();
    }
    at += static_cast<std::size_t>(n) * pw_off::piece;
  }
  if (records < 0) {
    log_error("pw_res::LoadFromMemory record count %d.", records);
    return conflict();
  }
  // Up to here nothing was changed, so damaged data leaves the loaded records as they were.
  ClearItems();
  head_.take_raw(p, hs);
  block_size_ = body > 0 ? body : 1;
  block_ = static_cast<unsigned char*>(std::calloc(1, block_size_));
  if (!block_) {
    block_size_ = 0;
    return scom::ret_code(scom::ec::alloc_failed);
  }
  if (body > 0) std::memcpy(block_, p + hs, body);
  // Bytes after the last record are copied into the block but not counted, so a later save leaves
  // them out.
  used_ = at;
  res_item_list* l = nullptr;
  items(&l);
  for (std::size_t off = 0; off < at;) {
    unsigned char* r = block_ + off;
    auto* node = new res_item_node{r, l->first};
    // Each node goes in at the front, so the list runs backwards through the block: records A, B
    // are listed B, A, and the first node made stays last. SaveToBinaryFile copies the block
    // itself and keeps A, B.
    l->first = node;
    if (!l->last) l->last = node;
    ++l->count;
    off += pw_off::record + static_cast<std::size_t>(get_at<std::int32_t>(r, pw_off::count)) * pw_off::piece;
  }
  set_data_loaded(true);
  return 0;
}

int pw_res::SaveToText(char* buffer, int* size, int) {
  // *size is the capacity on entry and the text length on success; no terminator is written.
  if (!buffer || !size || *size < 0) {
    log_error("pw_res::SaveToText The input parameters is error.");
    return scom::ret_code(scom::ec::invalid_arg);
  }
  std::string text;
  char num[64];
  res_item_list* l = nullptr;
  items(&l);
  for (res_item_node* n = l->first; n; n = n->next) {
    if (!n->item) continue;
    text += "~s\t" + pw_record_name(n->item) + "\n";
    const int count = pw_record_count(n->item);
    for (int i = 0; i < count && i < pw_off::max_pieces; ++i) {
      const pw_piece pc = pw_record_piece(n->item, i);
      // Columns follow the order parse reads, slope and intercept before the limits, while the
      // record stores the limits first. %f keeps six decimals, so 0.0000001 is written as
      // 0.000000.
      std::snprintf(num, sizeof num, "%f\t%f\t%f\t%f\n", pc.slope, pc.intercept, pc.begin, pc.end);
      text += num;
    }
  }
  if (text.size() > static_cast<std::size_t>(*size)) {
    log_error("cost_weight_res::SaveToText the buf is not enough!");
    return scom::ret_code(scom::ec::buffer_too_small);
  }
  std::memcpy(buffer, text.data(), text.size());
  *size = static_cast<int>(text.size());
  return 0;
}

}  // namespace sres
