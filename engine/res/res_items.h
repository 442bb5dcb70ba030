/*
 * Keeps the items of a resource in an owned linked list and converts them between text lines,
 * coded binary records and a memory image. Each loader turns one line or record into an item,
 * passes it to AdjustItem and appends it; savers walk the list in the same order. Loaders add to
 * the list without clearing it, so ClearItems must come first when old items should go. A failed
 * load keeps the items appended so far and does not set data_loaded_. Derived types change the
 * formats by overriding the per-item conversions, while the file and memory loops stay shared.
 */
#pragma once
// The resource object framework, second part: sr_res_t, the item list of a resource and its
// item forms (text lines, coded binary records, memory image). res_object.h describes the whole
// family and is the header to include.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/res/res_resource.h"

namespace sres {

// The lookup by key, the default conversions and the savers' error messages rely on an item
// starting with a NUL-terminated key at offset 0.
template <class Head, class Cfg>
class sr_res_t : public SRes_Resource_T<Head, Cfg, SRes_Resource> {
  using base = SRes_Resource_T<Head, Cfg, SRes_Resource>;

 public:
  // Overrides in derived classes cannot run any more at this point, so what is left goes through
  // std::free. A type with another item form must release its items in its own destructor.
  ~sr_res_t() override { sr_res_t::ClearItems(); }

  // The default item is a bare key of 31 characters and its NUL. LoadOneItemFromText writes 32
  // bytes, so a type with smaller items has to override that as well.
  virtual int item_size() const { return 32; }                                                   // 46
  virtual void* GetOneItemImp(int index) {                                                       // 47
    if (index < 0) {
      log_error("sr_res_t::GetOneItemImp() | The input parameters is error.");
      return nullptr;
    }
    // An index past the end is an ordinary miss and is not logged, unlike a negative one.
    if (index >= items_.count) return nullptr;
    res_item_node* n = items_.first;
    // Walks from the front on each call, so visiting a whole list by index takes quadratic time;
    // items() gives the list for a single pass.
    for (int i = 0; i < index && n; ++i) n = n->next;
    return n ? n->item : nullptr;
  }
  virtual void* GetOneItemImp(const char* key) {                                                 // 48
    if (!key) {
      log_error("sr_res_t::GetOneItemImp() | The input parameters is error.");
      return nullptr;
    }
    // The match is case-sensitive and the first of duplicate keys wins. The items must not be
    // null, so this must not run between FreeItems and ClearItems.
    for (res_item_node* n = items_.first; n; n = n->next)
      if (std::strcmp(static_cast<const char*>(n->item), key) == 0) return n->item;
    return nullptr;
  }
  virtual int items(res_item_list** out) {                                                       // 49
    // Hands out the list itself, not a copy. Its nodes and items still belong to this object and
    // are gone after ClearItems.
    if (out) *out = &items_;
    return 0;
  }

  virtual int LoadFromTextFile(const char* path, bool read_head) {                               // 50
    if (!path || !*path) {
      log_error("sr_res_t::LoadFromTextFile() | The input parameters is error.");
      return scom::ret_code(scom::ec::invalid_arg);
    }
    if (read_head) {
      int rc = this->head_.read_txt(path);
      if (rc == 0) rc = LoadExternPropertyFromTextFile(static_cast<std::FILE*>(this->data_file(nullptr)));
      if (rc != 0) {
        log_error("abc");
        return rc;
      }
    }
    // read_txt opens and closes the file on its own, so the items are read through a separate
    // stream.
    std::FILE* f = res_fopen(path, "r");
    if (!f) {
      log_error("sr_res_t::LoadFromTextFile() | fopen file \"%s\" error %d.", path, errno);
      return scom::ret_code(scom::ec::open_file);
    }
    // With no data section line the stream is left at the end, no items are read and the load
    // still succeeds.
    find_data_section(f);
    std::vector<char> buf(k_item_buffer);
    // A line longer than the buffer arrives in pieces, and each piece would become an item of its
    // own.
    while (std::fgets(buf.data(), static_cast<int>(buf.size()), f)) {
      std::string line(buf.data());
      res_trim(line);
      if (line.empty()) continue;
      void* item = nullptr;
      int rc = LoadOneItemFromText(&item, line.c_str());
      if (rc != 0 || !item) {
        log_error("sr_res_t::LoadFromTextFile() | LoadOneItemFromText return error %d[0x%x] or res_item is null. The text is \"%s\". ",
                  rc, static_cast<unsigned>(rc), line.c_str());
        free_item(item);
        std::fclose(f);
        return rc;
      }
      // Until append_item takes it, the item belongs to this function and has to be freed on each
      // early return.
      rc = AdjustItem(item);
      if (rc != 0) {
        log_error("sr_res_t::LoadFromTextFile() | AdjustItem error %d[0x%x].", rc, static_cast<unsigned>(rc));
        free_item(item);
        std::fclose(f);
        return rc;
      }
      // There is no free_item after a failure here, because append_item has already released the
      // item and a second free would corrupt the heap.
      rc = append_item(item);
      if (rc != 0) {
        std::fclose(f);
        return rc;
      }
    }
    std::fclose(f);
    // Reached only when every line was accepted, so the flag does not announce a partly loaded
    // list.
    this->data_loaded_ = true;
    return 0;
  }

  virtual int SaveToTextFile(const char* path, bool write_head) {                                // 51
    if (!path || !*path) {
      log_error("sr_res_t::SaveToTextFile() | The input parameters is error.");
      return scom::ret_code(scom::ec::invalid_arg);
    }
    std::FILE* f = nullptr;
    if (write_head) {
      int rc = this->head_.write_txt(path);
      if (rc != 0) {
        log_error("sr_res_t::SaveToTextFile() | write_txt error %d[0x%x].", rc, static_cast<unsigned>(rc));
        return rc;
      }
      // write_txt has created and closed the file, so it is reopened for appending; mode "w" would
      // erase the head just written. The extra properties land between the head and the data
      // section.
      f = res_fopen(path, "a");
      if (f) {
        rc = SaveExternPropertyToTextFile(f);
        if (rc != 0) {
          log_error("sr_res_t::SaveToTextFile() | SaveExternPropertyToTextFile error %d[0x%x].", rc,
                    static_cast<unsigned>(rc));
          std::fclose(f);
          return rc;
        }
      }
    } else {
      f = res_fopen(path, "w");
    }
    if (!f) {
      log_error("sr_res_t::SaveToTextFile() | fopen file \"%s\" error %d[0x%x].", path, errno,
                static_cast<unsigned>(errno));
      return scom::ret_code(scom::ec::open_file);
    }
    // The upper-case spelling is found again because find_data_section ignores case. The leading
    // newline puts it on its own line even if the extra properties end without one.
    std::fputs("\n[DATA]\n", f);
    std::vector<char> buf(k_item_buffer);
    for (res_item_node* n = this->items_.first; n; n = n->next) {
      // Clears the previous item's text, so an override that writes less leaves no remnants
      // behind.
      std::memset(buf.data(), 0, buf.size());
      const int rc = ConvertOneItemToText(n->item, buf.data(), buf.size());
      if (rc != 0) {
        log_error("sr_res_t::SaveToTextFile() | ConvertOneItemToText error %d[0x%x]. pResItem.key : %s", rc,
                  static_cast<unsigned>(rc), static_cast<const char*>(n->item));
        std::fclose(f);
        return rc;
      }
      // Guards the "%s" below against an override that fills the buffer without a terminator.
      buf.back() = '\0';
      std::fprintf(f, "%s\n", buf.data());
    }
    return close_written(f, path);
  }

  virtual int LoadFromBinaryFile(const char* path, bool read_head) {                             // 52
    if (!path || !*path) {
      log_error("sr_res_t::LoadFromBinaryFile() | The input parameters is error.");
      return scom::ret_code(scom::ec::invalid_arg);
    }
    std::FILE* f = res_fopen(path, "rb");
    if (!f) {
      log_error("sr_res_t::LoadFromBinaryFile() | fopen file \"%s\" error.", path);
      return scom::ret_code(scom::ec::open_file);
    }
    // left counts the bytes not yet read, so a record length can be checked against what the file
    // can still supply.
    std::int64_t left = res_file_size(path);
    if (read_head) {
      unsigned char raw[k_head_buffer];
      // The length comes from the head object as it stands before this read, so it must already
      // match the file, for example through an earlier read_bin. A new head would take 1024 bytes.
      const std::size_t got = std::fread(raw, 1, this->head_.head_length(), f);
      this->head_.take_raw(raw, got);
      left -= static_cast<std::int64_t>(got);
    }
    // The extra byte holds the zero that take_record puts behind a payload of the full
    // k_item_buffer bytes.
    std::vector<unsigned char> buf(k_item_buffer + 1);
    for (;;) {
      unsigned char len_bytes[4];
      // Fewer than four bytes left is the normal end of the records, not an error.
      if (std::fread(len_bytes, 1, 4, f) != 4) break;
      left -= 4;
      res_data_code(len_bytes, len_bytes, 4);
      std::uint32_t len;
      std::memcpy(&len, len_bytes, 4);
      // Checked before the payload is read, so a damaged length can neither overrun buf nor reach
      // past the file. With 10 bytes left, a length of 11 is refused.
      if (len > k_item_buffer || static_cast<std::int64_t>(len) > left) {
        log_error("sr_res_t::LoadFromBinaryFile() | record of %u bytes in \"%s\" exceeds the record limit or the file.",
                  len, path);
        std::fclose(f);
        return scom::ret_code(scom::ec::load_res_package);
      }
      if (std::fread(buf.data(), 1, len, f) != len) break;
      left -= len;
      const int rc = take_record(buf.data(), len, "sr_res_t::SaveToTextFile() | LoadOneItemFromCompressBinary error %d[0x%x] or res_item is null",
                                 "sr_res_t::SaveToTextFile() | AdjustItem error %d[0x%x].");
      if (rc != 0) {
        std::fclose(f);
        return rc;
      }
    }
    std::fclose(f);
    this->data_loaded_ = true;
    return 0;
  }

  virtual int SaveToBinaryFile(const char* path, bool write_head, bool append) {                 // 53
    if (!path || !*path) {
      log_error("sr_res_t::SaveToBinaryFile() | The input parameters is error.");
      return scom::ret_code(scom::ec::invalid_arg);
    }
    // Appending opens for update at the end, so that the head written first can be rewritten
    // with the final data size in place.
    std::FILE* f = nullptr;
    if (append) {
      // Mode "r+b" needs an existing file; when it fails, the "wb" below creates one. Mode "ab"
      // would not do, since it sends each write to the end regardless of fseek.
      f = res_fopen(path, "r+b");
      if (f) std::fseek(f, 0, SEEK_END);
    }
    if (!f) f = res_fopen(path, "wb");
    if (!f) {
      log_error("sr_res_t::SaveToBinaryFile() | fopen file \"%s\" error %d[0x%x].", path, errno,
                static_cast<unsigned>(errno));
      return scom::ret_code(scom::ec::open_file);
    }
    // Taken once, so that the first write of the head and its rewrite cover exactly the same
    // bytes.
    const std::size_t hs = this->head_.head_length();
    long head_pos = 0;
    if (write_head) {
      // When appending, the head starts behind the existing content, so its position has to be
      // remembered rather than assumed to be 0.
      head_pos = std::ftell(f);
      // Reserves the space for the head; its data size becomes known only after the records are
      // written.
      std::fwrite(this->head_.record(), 1, hs, f);
    }
    std::vector<unsigned char> rec(k_item_buffer + 4);
    std::int64_t total = 0;
    for (res_item_node* n = items_.first; n; n = n->next) {
      int len = 0;
      const int rc = make_record(n->item, rec.data(), &len);
      if (rc != 0) {
        log_error("sr_res_t::SaveToBinaryFile() | ConvertOneItemToCompressBinary error %d[0x%x]. pResItem.key:%s", rc,
                  static_cast<unsigned>(rc), static_cast<const char*>(n->item));
        std::fclose(f);
        return scom::ret_code(scom::ec::load_res_package);
      }
      std::fwrite(rec.data(), 1, static_cast<std::size_t>(len) + 4, f);
      // Counts the 4-byte length along with the payload: the key "abc" has a payload of 4 with its
      // NUL and adds 8.
      total += len + 4;
    }
    if (write_head) {
      // Only the records of this call are counted, not what the file held before. Without
      // write_head the head object keeps its old data size.
      this->head_.set_data_size(static_cast<std::int32_t>(total));
      std::fseek(f, head_pos, SEEK_SET);
      std::fwrite(this->head_.record(), 1, hs, f);
    }
    return close_written(f, path);
  }

  virtual int LoadFromMemory(const void* data, std::int64_t size, bool read_head) {              // 54
    if (!data || size < 0) {
      log_error("sr_res_t::LoadFromMemory() | The input parameters is error.");
      return scom::ret_code(scom::ec::invalid_arg);
    }
    const auto* p = static_cast<const unsigned char*>(data);
    std::int64_t pos = 0;
    if (read_head) {
      const std::int64_t hs = static_cast<std::int64_t>(this->head_.head_length());
      // Tested before take_raw, which would otherwise read past the end of the caller's data.
      if (size < hs) {
        log_error("sr_res_t::LoadFromMemory() | %lld bytes cannot hold a head of %lld bytes.",
                  static_cast<long long>(size), static_cast<long long>(hs));
        return scom::ret_code(scom::ec::load_res_package);
      }
      this->head_.take_raw(p, static_cast<std::size_t>(hs));
      // Uses the length stated by the head just taken, which may differ from hs. If the object
      // said 1024 and the data says 524, the records start at 524.
      pos = std::min<std::int64_t>(this->head_.head_length(), size);
    }
    std::vector<unsigned char> buf(k_item_buffer + 1);
    // One to three bytes left at the end cannot hold a length and are ignored.
    while (size - pos >= 4) {
      unsigned char len_bytes[4];
      // Decodes into a local array, because the caller's data is const and must stay coded.
      res_data_code(len_bytes, p + pos, 4);
      std::uint32_t len;
      std::memcpy(&len, len_bytes, 4);
      // With size 100 and pos 90, six bytes remain behind the length field, so a length of 7 is
      // refused.
      if (len > k_item_buffer || static_cast<std::int64_t>(len) > size - pos - 4) {
        log_error("sr_res_t::LoadFromMemory() | record of %u bytes exceeds the record limit or the data.", len);
        return scom::ret_code(scom::ec::load_res_package);
      }
      // The payload is decoded and terminated in place, so that happens in a private copy.
      std::memcpy(buf.data(), p + pos + 4, len);
      const int rc = take_record(buf.data(), len, "sr_res_t::LoadFromMemory() | LoadOneItemFromCompressBinary error %d[0x%x].",
                                 "sr_res_t::LoadFromMemory() | AdjustItem error %d[0x%x].");
      if (rc != 0) return rc;
      pos += 4 + len;
    }
    this->data_loaded_ = true;
    return 0;
  }

  // The default writes nothing and leaves the size untouched; the two-argument form below forwards
  // here with 0.
  virtual int SaveToText(char*, int*, int) { return 0; }                                         // 55
  int SaveToText(char* buffer, int* size) override { return SaveToText(buffer, size, 0); }

  // size: the buffer's capacity in; the record bytes (head not counted) out. A buffer that cannot
  // hold the head and every record gives 521 and is left as far as it was written.
  virtual int SaveToMemory(void* buffer, int* size, bool write_head) {                           // 56
    if (!buffer || !size || *size < 0) {
      log_error("sr_res_t::SaveToMemory() | The input parameters is error.");
      return scom::ret_code(scom::ec::invalid_arg);
    }
    auto* out = static_cast<unsigned char*>(buffer);
    // The sums below are done in 64 bits, so adding a record to pos cannot overflow an int.
    const std::int64_t cap = *size;
    const std::int64_t hs = write_head ? static_cast<std::int64_t>(this->head_.head_length()) : 0;
    if (cap < hs) return too_small(hs, cap);
    // Leaves room for the head, which is copied last, once its data size is known.
    std::int64_t pos = hs;
    std::vector<unsigned char> rec(k_item_buffer + 4);
    for (res_item_node* n = items_.first; n; n = n->next) {
      int len = 0;
      const int rc = make_record(n->item, rec.data(), &len);
      if (rc != 0) {
        log_error("sr_res_t::SaveToMemory() | ConvertOneItemToCompressBinary error %d[0x%x].", rc,
                  static_cast<unsigned>(rc));
        return rc;
      }
      // With cap 100, pos 90 and a payload of 8, the record needs 12 bytes and only 10 are left,
      // so the call fails with 102 bytes reported as needed.
      if (cap - pos < len + 4) return too_small(pos + len + 4, cap);
      std::memcpy(out + pos, rec.data(), static_cast<std::size_t>(len) + 4);
      pos += len + 4;
    }
    // Updates the head object even when write_head is false, so a caller that stores the head
    // separately finds the right size in it.
    this->head_.set_data_size(static_cast<std::int32_t>(pos - hs));
    if (write_head) std::memcpy(out, this->head_.record(), static_cast<std::size_t>(hs));
    *size = static_cast<int>(pos - hs);
    return 0;
  }

  // This hook and the next do nothing by default. A nonzero result from an override ends the load
  // or save with that code.
  virtual int LoadExternPropertyFromTextFile(std::FILE*) { return 0; }                           // 57
  virtual int SaveExternPropertyToTextFile(std::FILE*) { return 0; }                             // 58

  // Writes the item's line (without line end) into text, at most cap bytes with the terminator.
  virtual int ConvertOneItemToText(const void* item, char* text, std::size_t cap) {              // 59
    if (!item || !text || cap == 0) {
      log_error("sr_res_t::ConvertOneItemToText() | The input parameters is error.");
      return scom::ret_code(scom::ec::invalid_arg);
    }
    const auto* key = static_cast<const char*>(item);
    // The bound takes the smaller of buffer and item, so a key without a terminator is not read
    // past its block: a 32-byte item gives at most 31 characters. item_size must be at least 1
    // here, or the subtraction wraps.
    const std::size_t n = strnlen(key, std::min<std::size_t>(cap - 1, static_cast<std::size_t>(item_size()) - 1));
    std::memcpy(text, key, n);
    text[n] = '\0';
    return 0;
  }
  virtual int LoadOneItemFromText(void** item, const char* text) {                               // 60
    // *item must be null on entry, so an item the caller still owns cannot be overwritten and
    // lost. On success the caller owns the new block.
    if (!item || *item || !text) {
      log_error("sr_res_t::ConvertOneItemToText() | The input parameters is error.");
      return scom::ret_code(scom::ec::invalid_arg);
    }
    char* key = static_cast<char*>(alloc_item());
    if (!key) return scom::ret_code(scom::ec::alloc_failed);
    // A longer text is cut to 31 characters without a message, so two keys that differ only after
    // that become equal.
    std::strncpy(key, text, 31);
    key[31] = '\0';
    *item = key;
    return 0;
  }
  // bytes hold length bytes and a terminating zero behind them.
  virtual int LoadOneItemFromCompressBinary(void** item, const unsigned char* bytes, int length) {  // 61
    if (!item || *item || !bytes || length < 0) {
      log_error("sr_res_t::LoadOneItemFromCompressBinary() | The input parameters is error.");
      return scom::ret_code(scom::ec::invalid_arg);
    }
    // By default the payload is the item's text line, so the zero behind the bytes marks its end
    // and length is only checked. A type with real binary fields overrides this together with
    // ConvertOneItemToCompressBinary.
    return LoadOneItemFromText(item, reinterpret_cast<const char*>(bytes));
  }
  virtual int ConvertOneItemToCompressBinary(const void* item, unsigned char* buffer, int* length,
                                             std::size_t cap) {                                  // 62
    if (!item || !buffer || !length || cap == 0) {
      log_error("sr_res_t::ConvertOneItemToCompressBinary() | The input parameters is error.");
      return scom::ret_code(scom::ec::invalid_arg);
    }
    // The text is written straight into the record buffer. The reported length includes the NUL,
    // so "abc" gives 4, and it cannot exceed cap.
    char* text = reinterpret_cast<char*>(buffer);
    const int rc = ConvertOneItemToText(item, text, cap);
    *length = static_cast<int>(strnlen(text, cap - 1)) + 1;
    return rc;
  }
  // Called on a parsed item before it joins the list. A nonzero result makes the loader free the
  // item and stop.
  virtual int AdjustItem(void*) { return 0; }                                                    // 63
  virtual int AdjustResource() { return 0; }                                                     // 64
  int reload() override { return base::reload(); }                                               // 65
  // make_record codes length and payload in one call, while the loaders decode the length with
  // res_data_code and the payload separately. An override must therefore leave the first four
  // bytes coded as res_data_code does, and give the same payload bytes when that part is processed
  // alone.
  virtual int DataCode(void* out, const void* in, std::int64_t length) {                         // 66
    return res_data_code(out, in, length);
  }
  // Decoding repeats the coding step, so DataCode has to be its own inverse unless this is
  // overridden too.
  virtual int DataDecode(void* out, const void* in, std::int64_t length) { return DataCode(out, in, length); }  // 67
  virtual int hook_e() { return 0; }                                                             // 68
  virtual int ClearItems() {                                                                     // 69
    // The qualified call bypasses overrides of FreeItems. A type with its own item form must
    // release the items and set them to null first; std::free then does nothing on them.
    sr_res_t::FreeItems();
    for (res_item_node* n = items_.first; n;) {
      res_item_node* next = n->next;
      delete n;
      n = next;
    }
    // An empty list makes a second call harmless and lets a new load start from scratch.
    items_ = res_item_list{};
    return 0;
  }
  virtual int FreeItems() {                                                                      // 70
    for (res_item_node* n = items_.first; n; n = n->next) {
      std::free(n->item);
      // Nulling the pointer prevents a double free when ClearItems follows. The nodes and the
      // count remain, so call ClearItems before the list is used again.
      n->item = nullptr;
    }
    return 0;
  }
  // Here 0 means accepted, while is_head_named below answers yes with 1.
  virtual int accepts_one(int value) {                                                           // 71
    return value == 1 ? 0 : scom::ret_code(scom::ec::not_supported);
  }
  virtual int is_head_named(const char* text) {                                                  // 72
    // Null text gives 0. The comparison is case-sensitive, and a head read from a text file holds
    // its name in lower case.
    return text && std::strcmp(text, this->head_.name()) == 0 ? 1 : 0;
  }

  int item_count() const { return items_.count; }

 protected:
  // A zeroed block of item_size bytes.
  void* alloc_item() { return std::calloc(1, static_cast<std::size_t>(item_size() > 0 ? item_size() : 1)); }
  void free_item(void* item) { std::free(item); }
  // Appends an owned item; 513 (the item let go with release) when no list node can be had.
  // A type whose items are not alloc_item blocks names the release of its own form.
  int append_item(void* item, void (*release)(void*) = &std::free) {
    // The nothrow form returns null on failure, so the error becomes a result code instead of an
    // exception that would leak the item.
    auto* node = new (std::nothrow) res_item_node{item, nullptr};
    if (!node) {
      release(item);
      return scom::ret_code(scom::ec::alloc_failed);
    }
    // Keeping the last node makes appending constant in time and preserves file order, so a save
    // writes the items as they were loaded.
    if (items_.last) items_.last->next = node;
    else items_.first = node;
    items_.last = node;
    ++items_.count;
    return 0;
  }

 private:
  // Decodes one record payload (len bytes in buf, which has room for a terminator) into an item.
  int take_record(unsigned char* buf, std::uint32_t len, const char* convert_msg, const char* adjust_msg) {
    // Decodes in place and then writes one byte behind the payload, so buf needs len + 1 bytes.
    // The zero lets the default conversion treat the payload as a C string.
    DataDecode(buf, buf, len);
    buf[len] = 0;
    void* item = nullptr;
    int rc = LoadOneItemFromCompressBinary(&item, buf, static_cast<int>(len));
    if (rc != 0 || !item) {
      log_error(convert_msg, rc, static_cast<unsigned>(rc));
      free_item(item);
      // Each failure in a record is reported to the caller as load_res_package; the original code
      // appears only in the log.
      return scom::ret_code(scom::ec::load_res_package);
    }
    rc = AdjustItem(item);
    if (rc != 0) {
      log_error(adjust_msg, rc, static_cast<unsigned>(rc));
      free_item(item);
      return scom::ret_code(scom::ec::load_res_package);
    }
    return append_item(item) == 0 ? 0 : scom::ret_code(scom::ec::load_res_package);
  }
  // The coded record of an item (u32 length, payload) into rec (k_item_buffer + 4 bytes).
  int make_record(const void* item, unsigned char* rec, int* len) {
    std::memset(rec, 0, k_item_buffer + 4);
    *len = 0;
    // The payload goes four bytes into rec, leaving the front for the length, which is not known
    // until the conversion returns.
    const int rc = ConvertOneItemToCompressBinary(item, rec + 4, len, k_item_buffer);
    if (rc != 0) return rc;
    // An override reports this length itself, so it is checked before it drives the coding and the
    // copies made by the callers.
    if (*len < 0 || static_cast<std::size_t>(*len) > k_item_buffer) return scom::ret_code(scom::ec::invalid_arg);
    const std::uint32_t l = static_cast<std::uint32_t>(*len);
    // The stored length counts the payload only, not its own four bytes. A payload of 4 stores 4
    // and the call below codes 8 bytes.
    std::memcpy(rec, &l, 4);
    return DataCode(rec, rec, static_cast<std::int64_t>(l) + 4);
  }
  // Logs both sizes and returns the code, so SaveToMemory can report and leave in one statement.
  int too_small(std::int64_t need, std::int64_t cap) {
    log_error("sr_res_t::SaveToMemory() | buffer of %lld bytes cannot hold %lld bytes.", static_cast<long long>(cap),
              static_cast<long long>(need));
    return scom::ret_code(scom::ec::buffer_too_small);
  }
  // Closes a file that was written; a write the system did not take gives 771.
  int close_written(std::FILE* f, const char* path) {
    // Read before fclose, since the stream may not be touched afterwards. This also catches
    // earlier fwrite and fprintf calls whose results were not checked one by one.
    const bool ok = !std::ferror(f);
    if (std::fclose(f) != 0 || !ok) {
      log_error("sr_res_t | write file \"%s\" failed, error %d.", path, errno);
      return scom::ret_code(scom::ec::write_file);
    }
    return 0;
  }

  // Owns its nodes and their items. count and last have to change together with the chain, as
  // append_item and ClearItems do.
  res_item_list items_;
};

}  // namespace sres
