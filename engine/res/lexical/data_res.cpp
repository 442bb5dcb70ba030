/*
 * Loads and saves two kinds of raw data: one blob kept as a byte vector, and a list of
 * equal-length records found by their bytes written in hexadecimal. A text load reads a head,
 * finds the data file it names through res_data_file_path and takes that file's bytes. A binary
 * load reads the whole file and hands it to LoadFromMemory, which checks the head's sizes against
 * the bytes present before it copies the body. For the list, take_records copies the records,
 * appends them as items and fills the key map, which must change together with the items.
 */
#include "engine/res/lexical/data_res.h"

#include <cstdio>

#include "engine/framework/path.h"
#include "engine/framework/srconf.h"
#include "engine/res/lexical/file_text.h"

namespace sres {

namespace {

int code(const scom::result& r) { return scom::ret_code(r); }

// True means that the file could be opened, so an empty file is also true; callers that need bytes
// test for them. The FILE is handed to append_rest_and_close, which is why no fclose stands here.
bool read_whole(const std::string& path, std::string* out) {
  std::FILE* f = res_fopen(path.c_str(), "rb");
  if (!f) return false;
  append_rest_and_close(f, out);
  return true;
}

// The high half of each byte comes first, so the bytes 0x0a 0xff give "0aff". A record of 16 bytes
// has a key of 32 characters, and lookups must use the same lower-case form.
std::string hex_key(const unsigned char* p, std::size_t n) {
  static const char k_digits[] = "0123456789abcdef";
  std::string s;
  for (std::size_t i = 0; i < n; ++i) {
    s.push_back(k_digits[p[i] >> 4]);
    s.push_back(k_digits[p[i] & 15]);
  }
  return s;
}

}  // namespace

// The first data_file line behind the "[head]" line ends the search. With an engine home of
// /opt/eng, the line "data_file = lists\ids_16.bin" gives /opt/eng/lists/ids_16.bin. An existing
// but empty value still returns true, with an empty path.
bool res_data_file_path(const char* text_path, std::string* out) {
  std::FILE* f = res_fopen(text_path, "r");
  if (!f) return false;
  std::vector<char> buf(k_item_buffer);
  bool in_head = false, found = false;
  while (!found && std::fgets(buf.data(), static_cast<int>(buf.size()), f)) {
    std::string line(buf.data());
    res_trim(line);
    if (!in_head) {
      in_head = strcasecmp(line.c_str(), "[head]") == 0;
      continue;
    }
    // Lines that start with # or ; are comments, tested after trimming so that indented ones are
    // skipped too.
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string k = line.substr(0, eq), v = line.substr(eq + 1);
    res_trim(k);
    res_trim(v);
    // The key is compared with its case, unlike the section name above.
    if (k == "data_file") {
      *out = v;
      found = true;
    }
  }
  std::fclose(f);
  if (!found) return false;
  // Backslashes are turned before the test for a leading slash, so a value starting with a
  // backslash counts as absolute.
  for (char& c : *out)
    if (c == '\\') c = '/';
  if (!out->empty() && (*out)[0] != '/') {
    std::string home = cfg::srconf::instance().home();
    for (char& c : home)
      if (c == '\\') c = '/';
    *out = scom::path_join(home, *out);
  }
  return true;
}

// ---- binary_data_res ----

int binary_data_res::unload() {
  content_.clear();
  return sr_res_if::unload();
}

int binary_data_res::LoadFromTextFile(const char* path, bool read_head) {
  if (!path || !*path) return code(scom::ec::invalid_arg);
  if (read_head) {
    int rc = head_.read_txt(path);
    if (rc == 0) rc = LoadExternPropertyFromTextFile(static_cast<std::FILE*>(data_file(nullptr)));
    if (rc != 0) {
      log_error("abc");
      return rc;
    }
  }
  // The path is read from the text file in a second pass of its own, so it is found even when
  // read_head is false.
  std::string file;
  if (!res_data_file_path(path, &file)) {
    log_error("err_list_res::LoadExternPropertyFromTextFile | can't load binary_data_res %s. for get test_str", name());
    return code(scom::ec::fail);
  }
  std::string all;
  if (!read_whole(file, &all)) {
    log_error("binary_data_res::LoadFromTextFile Cannot open the binary file %s to load data", file.c_str());
    return code(scom::ec::read_file);
  }
  if (all.empty()) {
    log_error("binary_data_res::LoadFromTextFile \"%s\" is empty.", file.c_str());
    return code(scom::ec::fail);
  }
  // The content is replaced only here, after the file was found, read and seen to hold bytes; a
  // failure above leaves the former content in place.
  content_.assign(all.begin(), all.end());
  // The head's length must follow the content, because LoadFromMemory refuses an image whose
  // declared length exceeds the bytes behind the head.
  head_.set_data_size(static_cast<std::int32_t>(content_.size()));
  data_loaded_ = true;
  return 0;
}

int binary_data_res::LoadFromBinaryFile(const char* path, bool read_head) {
  std::string all;
  if (!path || !read_whole(path, &all)) {
    log_error("binary_data_res::LoadFromBinaryFile Cannot open the binary file %s to load data", path ? path : "");
    return code(scom::ec::read_file);
  }
  if (all.empty()) {
    log_error("binary_data_res::LoadFromBinaryFile read file \"%s\" is empty.", path);
    return code(scom::ec::fail);
  }
  const int rc = LoadFromMemory(all.data(), static_cast<std::int64_t>(all.size()), read_head);
  // LoadFromMemory does not set this mark itself, so it is set here once the image was accepted.
  if (rc == 0) data_loaded_ = true;
  return rc;
}

int binary_data_res::LoadFromMemory(const void* data, std::int64_t size, bool) {
  // The head is copied as a fixed 1024 bytes, so shorter data must be turned away before the copy.
  if (!data || size < 1024) {
    log_error("binary_data_res::LoadFromMemory | %lld bytes hold no head; refused.", static_cast<long long>(size));
    return code(scom::ec::res_data_conflict);
  }
  const auto* p = static_cast<const unsigned char*>(data);
  head_.take_raw(p, 1024);
  const std::int64_t hs = head_.head_length();
  if (hs > size) {
    log_error("binary_data_res::LoadFromMemory | %s: head longer than the data; refused.", path());
    return code(scom::ec::res_data_conflict);
  }
  // The content is taken as the bytes behind the head; the length at 392 must lie within them.
  const std::int64_t declared = head_.data_size();
  // A declared length below the bytes present is accepted: with 1100 bytes, a head of 1024 and a
  // declared length of 50, the content still becomes all 76 bytes behind the head.
  if (declared < 0 || declared > size - hs) {
    log_error("binary_data_res::LoadFromMemory | %s: content length %lld beyond the %lld bytes behind the head; refused.",
              path(), static_cast<long long>(declared), static_cast<long long>(size - hs));
    return code(scom::ec::res_data_conflict);
  }
  // This copies, so the caller may release data once the call returns.
  content_.assign(p + hs, p + size);
  return 0;
}

int binary_data_res::SaveToBinaryFile(const char* path, bool, bool) {
  std::FILE* f = path ? res_fopen(path, "wb") : nullptr;
  if (!f) return code(scom::ec::open_file);
  head_.set_data_size(static_cast<std::int32_t>(content_.size()));
  bool ok = std::fwrite(head_.record(), 1, head_.head_length(), f) == head_.head_length();
  ok = ok && std::fwrite(content_.data(), 1, content_.size(), f) == content_.size();
  // fclose comes first in the condition so that the file is closed even after a short write, and
  // because buffered bytes may fail to reach the disk only at closing.
  if (std::fclose(f) != 0 || !ok) return code(scom::ec::write_file);
  return 0;
}

// ---- binary_list_res ----

int binary_list_res::FreeItems() {
  res_item_list* l = nullptr;
  items(&l);
  for (res_item_node* n = l->first; n; n = n->next)
    if (n->item) std::free(static_cast<binary_list_item*>(n->item)->record);
  // The map holds bare pointers to the items, so it has to be emptied whenever they are released.
  keys_.clear();
  return sr_res_t::FreeItems();
}

int binary_list_res::ClearItems() {
  binary_list_res::FreeItems();
  return sr_res_t::ClearItems();
}

namespace {

// The release of one list item: its record copy, then the item.
void free_binary_item(void* item) {
  if (!item) return;
  std::free(static_cast<binary_list_item*>(item)->record);
  std::free(item);
}

}  // namespace

// Works in two phases: every copy is made before the first one is appended, so running out of
// memory in the first phase leaves the list and the map as they were. From append_item on, the
// list owns the item and releases it through free_binary_item.
int binary_list_res::take_records(const unsigned char* body, std::size_t count, std::size_t len, bool reversed) {
  std::vector<binary_list_item*> made;
  for (std::size_t i = 0; i < count; ++i) {
    auto* it = static_cast<binary_list_item*>(std::calloc(1, sizeof(binary_list_item)));
    // malloc(0) may return null, which would look like a failed allocation, so at least one byte
    // is requested.
    auto* rec = static_cast<unsigned char*>(std::malloc(len ? len : 1));
    if (!it || !rec) {
      std::free(it);
      std::free(rec);
      for (auto* m : made) {
        std::free(m->record);
        std::free(m);
      }
      log_error("binary_list_res::LoadFromTextFile Cannot malloc %d B memory!", static_cast<int>(len));
      return code(scom::ec::alloc_failed);
    }
    std::memcpy(rec, body + i * len, len);
    it->record = rec;
    it->length = static_cast<std::uint32_t>(len);
    made.push_back(it);
  }
  if (reversed) std::reverse(made.begin(), made.end());
  for (std::size_t i = 0; i < made.size(); ++i) {
    binary_list_item* it = made[i];
    if (append_item(it, &free_binary_item) != 0) {
      // The item was let go; the ones not yet in the list go too, and no key names them.
      for (std::size_t j = i + 1; j < made.size(); ++j) free_binary_item(made[j]);
      return code(scom::ec::alloc_failed);
    }
    keys_[hex_key(it->record, it->length)] = it;  // a later equal record replaces the earlier
  }
  return 0;
}

int binary_list_res::LoadFromTextFile(const char* path, bool read_head) {
  if (!path || !*path) return code(scom::ec::invalid_arg);
  if (read_head) {
    int rc = head_.read_txt(path);
    if (rc != 0) {
      log_error("abc");
      return rc;
    }
  }
  std::string file;
  if (!res_data_file_path(path, &file)) {
    log_error("lmnet_res::LoadExternPropertyFromTextFile | can't load binary_list_res %s for get test_str - data_file_", name());
    return code(scom::ec::fail);
  }
  // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, which keeps the whole name.
  std::string base = file.substr(file.find_last_of('/') + 1);
  if (const std::size_t dot = base.find_last_of('.'); dot != std::string::npos) base.resize(dot);
  // The record length is the number behind the last underscore of the file name, its extension
  // cut: "ids_16.bin" gives 16.
  const std::size_t us = base.find_last_of('_');
  const std::string digits = us == std::string::npos ? std::string() : base.substr(us + 1);
  // Six digits at most keep atoi within range, and the test for a positive value keeps the modulo
  // and the division below from dividing by zero.
  if (digits.empty() || digits.size() > 6 || digits.find_first_not_of("0123456789") != std::string::npos ||
      std::atoi(digits.c_str()) <= 0) {
    log_error("binary_list_res::LoadFromTextFile The input file name %s doesnot include the item len!", file.c_str());
    return code(scom::ec::invalid_arg);
  }
  const std::size_t len = static_cast<std::size_t>(std::atoi(digits.c_str()));
  std::string all;
  if (!res_file_exists(file.c_str()) || !read_whole(file, &all)) {
    log_warning("binary_list_res::LoadFromTextFile file %s is not found.", file.c_str());
    return code(scom::ec::read_file);
  }
  if (all.size() % len != 0) {
    log_error("binary_list_res::LoadFromTextFile The file %s 's size is invalid!", file.c_str());
    return code(scom::ec::invalid_arg);
  }
  const std::size_t count = all.size() / len;
  // The head must declare exactly the records the file holds: 160 bytes with a length of 16 are 10
  // records, and a head that says 9 or 11 is refused.
  if (static_cast<std::int64_t>(count) != head_.data_size()) {
    log_error("binary_list_res::LoadFromTextFile data size is wrong writing in the head.");
    return code(scom::ec::res_head_conflict);
  }
  // The old items go only now, after every check on the new file has passed.
  ClearItems();
  const int rc = take_records(reinterpret_cast<const unsigned char*>(all.data()), count, len, false);
  if (rc != 0) return rc;
  data_loaded_ = true;
  return 0;
}

int binary_list_res::LoadFromBinaryFile(const char* path, bool read_head) {
  if (!path || !*path) {
    log_error("binary_list_res::LoadFromBinaryFile The input file name is NULL or empty!");
    return code(scom::ec::invalid_arg);
  }
  std::string all;
  if (!read_whole(path, &all)) {
    log_error("binary_list_res::LoadFromBinaryFile Canot open the file %s to read.", path);
    return code(scom::ec::read_file);
  }
  if (all.size() <= 1023) {
    log_error("binary_list_res::LoadFromBinaryFile file size is too short.");
    return code(scom::ec::invalid_arg);
  }
  return LoadFromMemory(all.data(), static_cast<std::int64_t>(all.size()), read_head);
}

int binary_list_res::LoadFromMemory(const void* data, std::int64_t size, bool) {
  if (!data) {
    log_error("binary_list_res::LoadFromMemory The resource point is NULL.");
    return code(scom::ec::null_pointer);
  }
  const auto* p = static_cast<const unsigned char*>(data);
  if (size < 1024) return code(scom::ec::res_data_conflict);
  head_.take_raw(p, 1024);
  const std::int64_t hs = head_.head_length();
  const std::int64_t n = head_.data_size();
  // The record length is not stored but follows from the count: 48 body bytes and 3 records mean
  // 16 bytes each, while 50 bytes are refused. This value is negative when the head is longer than
  // the data, which the first test below catches before the others matter.
  const std::int64_t body = size - hs;
  // The records must be a whole number of equal records within the data.
  if (hs > size || n < 0 || (n == 0 && body != 0) || (n > 0 && (body == 0 || body % n != 0))) {
    log_error("binary_list_res::LoadFromMemory | %s: %lld records do not divide the %lld body bytes; refused.", path(),
              static_cast<long long>(n), static_cast<long long>(body));
    return code(scom::ec::res_data_conflict);
  }
  // The body is decoded in a copy, since the caller's data is const.
  std::vector<unsigned char> dec(p + hs, p + size);
  res_data_code(dec.data(), dec.data(), static_cast<std::int64_t>(dec.size()));
  ClearItems();
  // The records of an image are appended last to first, those of a text load first to last. The
  // division is reached only when n is above 0.
  const int rc = n > 0 ? take_records(dec.data(), static_cast<std::size_t>(n), static_cast<std::size_t>(body / n), true) : 0;
  if (rc != 0) return rc;
  data_loaded_ = true;
  return 0;
}

int binary_list_res::SaveToBinaryFile(const char* path, bool, bool append) {
  if (!path || !*path) {
    log_error("binary_list_res::SaveToBinaryFile The file name is NULL or empty.");
    return code(scom::ec::read_file);
  }
  std::FILE* f = res_fopen(path, append ? "ab" : "wb");
  if (!f) {
    log_error("binary_list_res::SaveToBinaryFile Cannot open the file %s to write.", path);
    return code(scom::ec::read_file);
  }
  // The records are joined before coding because the loader runs res_data_code over the body as
  // one piece.
  std::vector<unsigned char> body;
  for (int i = 0;; ++i) {
    const auto* it = static_cast<const binary_list_item*>(GetOneItemImp(i));
    if (!it) break;
    body.insert(body.end(), it->record, it->record + it->length);
  }
  // The loader divides the body by this count, so it must match the items just gathered.
  head_.set_data_size(item_count());
  bool ok = std::fwrite(head_.record(), 1, head_.head_length(), f) == head_.head_length();
  if (!body.empty()) {  // an empty list is the head alone
    res_data_code(body.data(), body.data(), static_cast<std::int64_t>(body.size()));
    ok = ok && std::fwrite(body.data(), 1, body.size(), f) == body.size();
  }
  if (std::fclose(f) != 0 || !ok) return code(scom::ec::write_file);
  return 0;
}

// The key is the full record in lower-case hexadecimal, not a prefix. The returned item stays
// owned by the list and is valid until the items are freed.
void* binary_list_res::GetOneItem(const char* key) {
  if (!key || !*key) {
    log_error("binary_list_res::GetOneItem The param string is NULL or empty!");
    return nullptr;
  }
  const auto at = keys_.find(key);
  return at == keys_.end() ? nullptr : at->second;
}

// A null length is allowed and turns the call into a plain test for presence.
bool binary_list_res::item_length(const char* key, void*, std::uint32_t* length) {
  const auto* it = static_cast<const binary_list_item*>(GetOneItem(key));
  if (!it) return false;
  if (length) *length = it->length;
  return true;
}

}  // namespace sres
