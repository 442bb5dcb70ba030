/*
 * Holds word-to-pronunciation dictionaries as one pool of NUL-ended texts plus two offset tables,
 * one for words and one for pronunciations. Text loads parse lines into a sorted map and pass it
 * to build, which lays out the pool; binary loads check an image and take its tables directly.
 * Both then call entries_loaded and draw a new stamp. Lookup searches the sorted words by halving,
 * and decode_pron turns the stored form back into text. The embedded, custom and hashed
 * dictionaries change the coding, the line rules and the lookup.
 */
#include "engine/res/lexical/dict_res.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "engine/res/lexical/file_text.h"
#include "engine/res/lexical/list_res.h"
#include "engine/res/lexical/lookup_console.h"
#include "engine/res/smallres/registration.h"

namespace sres {

namespace {

int code(const scom::result& r) { return scom::ret_code(r); }

// Runs of separators yield no empty parts: "a||b" split at "|" gives "a" and "b".
std::vector<std::string> split_drop(const std::string& s, const char* seps) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : s) {
    // strchr also finds the terminating NUL of seps, so a NUL byte is tested first and kept as
    // ordinary text.
    if (c && std::strchr(seps, c)) {
      if (!cur.empty()) out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) out.push_back(cur);
  return out;
}

// The lines of a text file behind its "[data]" line (all lines when it has none), line ends cut.
bool data_lines(const char* path, std::vector<std::string>* out, bool whole_file) {
  std::FILE* f = res_fopen(path, "r");
  if (!f) return false;
  std::vector<char> buf(k_item_buffer);
  // whole_file makes the first line count as data. Without it, a file that has no "[data]" line
  // yields no lines, and the call still returns true.
  bool in_data = whole_file;
  while (std::fgets(buf.data(), static_cast<int>(buf.size()), f)) {
    std::string line(buf.data());
    const std::size_t end = line.find_first_of("\r\n");
    if (end != std::string::npos) line.resize(end);
    if (!in_data) {
      std::string t = line;
      res_trim(t);
      in_data = strcasecmp(t.c_str(), "[data]") == 0;
      continue;
    }
    out->push_back(line);
  }
  std::fclose(f);
  return true;
}

}  // namespace

// ---- item lines ----

int dict_res::LoadOneItemFromText(void** item, const char* text) {
  // The item pointer must come in null, so that an item already held there is not overwritten and
  // lost. On success the caller receives a calloc'd block.
  if (!item || *item || !text) {
    log_error("dict_res::LoadOneItemFromText() | The input parameters is error.");
    return code(scom::ec::invalid_arg);
  }
  const auto p = cut_line(text, "\t");
  if (p.size() != 2) {
    log_error("dict_res::LoadOneItemFromText file %s format is ", text);
    return 0;
  }
  // The fields hold 32 and 24 bytes including the NUL, so a key may have 31 characters and a value
  // 23.
  if (p[0].size() >= 32 || p[1].size() >= 24) {
    log_error("dict_res::LoadOneItemFromText | line \"%s\" does not fit the item; refused.", text);
    return code(scom::ec::load_res_package);
  }
  auto* it = static_cast<dict_item*>(std::calloc(1, 120));
  if (!it) return code(scom::ec::alloc_failed);
  std::memcpy(it->key, p[0].c_str(), p[0].size() + 1);
  std::memcpy(it->value, p[1].c_str(), p[1].size() + 1);
  *item = it;
  return 0;
}

int dict_res::ConvertOneItemToText(const void* item, char* text, std::size_t cap) {
  if (!item || !text || cap == 0) {
    log_error("dict_res::ConvertOneItemToText() | The input parameters is error.");
    return code(scom::ec::invalid_arg);
  }
  const auto* it = static_cast<const dict_item*>(item);
  // strnlen bounds the read by the field sizes, so a field without a NUL is not read past its end.
  const std::string s = std::string(it->key, strnlen(it->key, 32)) + "\t" + std::string(it->value, strnlen(it->value, 24));
  // The capacity must also hold the NUL: "ab", a tab and "cd" are 5 characters and need 6 bytes.
  if (s.size() + 1 > cap) return code(scom::ec::buffer_too_small);
  std::memcpy(text, s.c_str(), s.size() + 1);
  return 0;
}

// ---- image ----

void dict_res::restamp() {
  static std::atomic<std::uint64_t> last{0};
  stamp_ = ++last;
}

void dict_res::clear_image() {
  pool_.clear();
  words_.clear();
  prons_.clear();
  restamp();
}

int dict_res::unload() {
  clear_image();
  return sr_res_if::unload();
}

// Equal pronunciations share one pool text. The entries a to x and b to x give the pool "a", "x",
// "b" with a NUL after each, word offsets 0 and 4, and pronunciation offsets 2 and 2. The map's
// byte order becomes the table order, which is the order strcmp needs in Lookup.
void dict_res::build(const std::map<std::string, std::string>& entries) {
  clear_image();
  std::map<std::string, std::uint32_t> shared;
  for (const auto& [w, p] : entries) {
    words_.push_back(static_cast<std::uint32_t>(pool_.size()));
    pool_.append(w).push_back('\0');
    auto at = shared.find(p);
    if (at == shared.end()) {
      at = shared.emplace(p, static_cast<std::uint32_t>(pool_.size())).first;
      pool_.append(p).push_back('\0');
    }
    prons_.push_back(at->second);
  }
  const auto n = static_cast<std::int32_t>(words_.size());
  // LoadFromMemory reads the entry count from this place in the head, not from data_size.
  std::memcpy(head_.record() + k_count_offset, &n, 4);
  // Here data_size becomes the byte length of the image: with a head of 1024 bytes, 2 entries and
  // a pool of 6 bytes it is 1024 + 16 + 6 = 1046.
  head_.set_data_size(static_cast<std::int32_t>(head_.head_length() + 8 * words_.size() + pool_.size()));
  data_loaded_ = true;
  // The tables must be complete before this call, since an override may read them; the stamp
  // follows last, when the new entries are in place.
  entries_loaded();
  restamp();
}

// With a bar, the first one ends the word, so the word may contain spaces and later bars stay in
// the pronunciation as separators of variants. Without one, the line must have one or two parts,
// and a single part gets an empty pronunciation.
int dict_res::ParseOneLine(const std::string& line, std::string* word, std::string* pron) {
  const std::size_t bar = line.find('|');
  if (bar != std::string::npos) {
    *word = line.substr(0, bar);
    *pron = line.substr(bar + 1);
  } else {
    const auto parts = split_drop(line, " \t\r\n");
    if (parts.empty() || parts.size() > 2) {
      log_error("dict_res::ParseOneLine line \"%s\" is invalid.", line.c_str());
      return code(scom::ec::res_data_conflict);
    }
    *word = parts[0];
    *pron = parts.size() == 2 ? parts[1] : std::string();
  }
  res_trim(*word);
  res_trim(*pron);
  return encode_pron(*word, pron);
}

// The plain dictionary stores pronunciations as they are written, so both hooks leave the text
// alone and report success.
int dict_res::encode_pron(const std::string&, std::string*) { return 0; }
int dict_res::decode_pron(const std::string&, std::string*) { return 0; }

int dict_res::LoadFromTextFile(const char* path, bool read_head) {
  if (!path || !*path) {
    log_error("pxe_sub_dict::LoadFromTextFile The input file name is NULL or empty!");
    return code(scom::ec::invalid_arg);
  }
  if (read_head) {
    int rc = head_.read_txt(path);
    if (rc == 0) rc = LoadExternPropertyFromTextFile(static_cast<std::FILE*>(data_file(nullptr)));
    if (rc != 0) {
      log_error("abc");
      return rc;
    }
  }
  // The count must be taken before build, which overwrites data_size with a byte length.
  const int n = head_.data_size();
  std::vector<std::string> lines;
  if (!data_lines(path, &lines, false)) {
    log_error("dict_res::LoadFromTextFile | cannot open %s.", path);
    return code(scom::ec::open_file);
  }
  std::map<std::string, std::string> entries;
  int accepted = 0;
  for (const auto& line : lines) {
    std::string w, p;
    // A line that cannot be parsed is skipped and does not count towards the declared number.
    if (ParseOneLine(line, &w, &p) != 0) continue;
    // Repeated words count here although the map keeps one: with 3 declared, the lines a, b, a are
    // accepted and leave 2 words, while a fourth valid line fails the load. The former image
    // stays, since build has not run.
    if (accepted >= n) {
      log_error("dict_res::LoadFromTextFile Head Data Size is Wrong.");
      return code(scom::ec::data_size);
    }
    ++accepted;
    entries.emplace(w, p);  // the first line of a word wins
  }
  if (static_cast<int>(entries.size()) < n)
    log_warning("dict_res::LoadFromTextFile | %s declares %d entries and holds %zu words; the index holds the words.",
                path, n, entries.size());
  source_ = path;
  build(entries);
  return 0;
}

int dict_res::SaveToBinaryFile(const char* path, bool, bool append) {
  std::FILE* f = path ? res_fopen(path, append ? "ab" : "wb") : nullptr;
  if (!f) {
    log_error("dict_res::SaveToBinaryFile Cannot open the file %s to write.", path ? path : "");
    return code(scom::ec::read_file);
  }
  // The image is the head, all word offsets, all pronunciation offsets, then the pool. Offsets are
  // written in the machine's own byte order.
  std::string body(reinterpret_cast<const char*>(head_.record()), head_.head_length());
  for (auto v : words_) body.append(reinterpret_cast<const char*>(&v), 4);
  for (auto v : prons_) body.append(reinterpret_cast<const char*>(&v), 4);
  // Only the pool is complemented, byte by byte, so 'a' (0x61) is stored as 0x9e and NUL as 0xff.
  // LoadFromMemory applies the same step to undo it.
  for (char c : pool_) body.push_back(static_cast<char>(~static_cast<unsigned char>(c)));
  const bool ok = std::fwrite(body.data(), 1, body.size(), f) == body.size();
  if (std::fclose(f) != 0 || !ok) return code(scom::ec::write_file);
  return 0;
}

int dict_res::LoadFromBinaryFile(const char* path, bool) {
  if (!path || !*path) {
    log_error("LoadFromTextFile The input file name is NULL or empty!");
    return code(scom::ec::invalid_arg);
  }
  std::FILE* f = res_fopen(path, "rb");
  if (!f) {
    log_error("LoadFromBinaryFile Canot open the file %s to read.", path);
    return code(scom::ec::read_file);
  }
  std::string all;
  append_rest_and_close(f, &all);
  if (all.size() <= 1023) {
    log_error("file size is too short.");
    return code(scom::ec::invalid_arg);
  }
  // Set before the parse so that its error messages name this file.
  source_ = path;
  return LoadFromMemory(all.data(), static_cast<std::int64_t>(all.size()), true);
}

// The tables and the pool are built in locals and moved in after the last check, so a refused
// image leaves the former entries in place, though the head has been replaced by then.
int dict_res::LoadFromMemory(const void* data, std::int64_t size, bool) {
  if (!data) {
    log_error("dict_res::LoadFromMemory The resource point is NULL.");
    return code(scom::ec::null_pointer);
  }
  const auto* p = static_cast<const unsigned char*>(data);
  const char* from = source_.empty() ? "<memory>" : source_.c_str();
  auto damaged = [&](const char* what) {
    log_error("dict_res::LoadFromMemory | %s: %s; refused.", from, what);
    return code(scom::ec::res_data_conflict);
  };
  if (size < 1024) return damaged("shorter than a head");
  head_.take_raw(p, 1024);
  const std::int64_t hs = head_.head_length();
  if (hs > size) return damaged("shorter than its head");
  std::int32_t n;
  std::memcpy(&n, head_.record() + k_count_offset, 4);
  const std::int64_t body = size - hs;
  // The product is formed in 64 bits so that a huge count cannot wrap. Each entry needs 8 bytes of
  // offsets: a body of 20 bytes can hold 2 entries and a pool of 4 bytes, but not 3 entries.
  if (n < 0 || static_cast<std::int64_t>(n) * 8 > body) return damaged("entry count beyond the body");
  std::vector<std::uint32_t> w(n), pr(n);
  if (n > 0) {
    std::memcpy(w.data(), p + hs, 4 * static_cast<std::size_t>(n));
    std::memcpy(pr.data(), p + hs + 4 * n, 4 * static_cast<std::size_t>(n));
  }
  std::string pool(reinterpret_cast<const char*>(p + hs + 8 * static_cast<std::int64_t>(n)),
                   static_cast<std::size_t>(body - 8 * static_cast<std::int64_t>(n)));
  for (char& c : pool) c = static_cast<char>(~static_cast<unsigned char>(c));
  // An offset names a text when a NUL follows it in the pool: when it lies at or before the last one.
  const std::size_t last_nul = pool.rfind('\0');
  auto inside = [&](std::uint32_t off) { return last_nul != std::string::npos && off <= last_nul; };
  for (std::int32_t i = 0; i < n; ++i)
    if (!inside(w[i]) || !inside(pr[i])) return damaged("offset outside the pool");
  pool_ = std::move(pool);
  words_ = std::move(w);
  prons_ = std::move(pr);
  data_loaded_ = true;
  entries_loaded();
  restamp();
  return 0;
}

// ---- lookups ----

bool dict_res::GetEntry(int index, std::string* word, std::string* pron) {
  if (index < 0 || index >= entry_count() || !word || !pron) return false;
  *word = pool_text(words_[index]);
  *pron = pool_text(prons_[index]);
  return decode_pron(*word, pron) == 0;
}

// Only the query is lowered, and only its ASCII letters, so an entry is found here when its word
// is stored in lower case. Words of 32 bytes or more are refused.
bool dict_res::Lookup(const char* word, std::string* pron) {
  if (!word || !pron || std::strlen(word) >= 32) return false;
  std::string w(word);
  for (char& c : w)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  // The halving relies on words_ being sorted as strcmp compares. An empty dictionary starts with
  // hi at -1 and skips the loop.
  int lo = 0, hi = entry_count() - 1;
  while (lo <= hi) {
    const int mid = (lo + hi) / 2;
    const int cmp = std::strcmp(pool_.c_str() + words_[mid], w.c_str());
    if (cmp == 0) {
      *pron = pool_text(prons_[mid]);
      return decode_pron(w, pron) == 0;
    }
    if (cmp < 0) lo = mid + 1;
    else hi = mid - 1;
  }
  return false;
}

void dict_res::lookup_console() {
  run_lookup_console([this](const std::string& w, std::string* pron) { return Lookup(w.c_str(), pron); });
}

// ---- embed_dict_res ----

int embed_dict_res::encode_pron(const std::string& word, std::string* pron) {
  const auto& names = phone_maps().name_to_position;
  std::string out;
  for (const auto& variant : split_drop(*pron, "|")) {
    if (!out.empty()) out.push_back('|');
    for (const auto& sym : split_drop(variant, " ")) {
      const auto at = names.find(sym);
      // A phone whose code equals the bar is refused, because decode_pron would read it as a
      // separator.
      if (at == names.end() || phone_codes[at->second] == '|') {
        log_error("embed_dict_res::encode_pron | phone \"%s\" of %s cannot be coded.", sym.c_str(), word.c_str());
        return code(scom::ec::invalid_arg);
      }
      out.push_back(static_cast<char>(phone_codes[at->second]));
    }
  }
  *pron = out;
  return 0;
}

int embed_dict_res::decode_pron(const std::string& word, std::string* pron) {
  const auto& codes = phone_maps().code_to_position;
  std::string out;
  for (char c : *pron) {
    if (c == '|') {
      out.push_back('|');
      continue;
    }
    // char may be signed, so without the cast a code above 0x7f would turn negative and not be
    // found.
    const auto at = codes.find(static_cast<unsigned char>(c));
    if (at == codes.end()) {
      log_error("embed_dict_res::decode_pron | byte %d of %s is not a phone.", static_cast<unsigned char>(c), word.c_str());
      return code(scom::ec::invalid_arg);
    }
    // Every phone is followed by a space, the last of a variant included.
    out.append(phone_names[at->second]).push_back(' ');
  }
  *pron = out;
  return 0;
}

// ---- custom_dict_res ----

bool custom_dict_res::CheckLine(std::string& line) {
  std::string out;
  for (char c : line) {
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || std::strchr(" '-._|", c)) out.push_back(c);
    else if (c == '/') out.push_back('|');
    else if (c >= 'A' && c <= 'Z') out.push_back(static_cast<char>(c - 'A' + 'a'));
    else {
      log_error("custom_dict_res::CheckLine %c is invalid", c);
      return false;
    }
  }
  // The split is at spaces as well as bars, so everything behind the first of either must be a
  // known phone name.
  const auto parts = split_drop(out, "/| ");
  if (parts.size() < 2) {
    log_error("custom_dict_res::CheckLine %s formate is wrong", out.c_str());
    return false;
  }
  const auto& names = phone_maps().name_to_position;
  for (std::size_t i = 1; i < parts.size(); ++i)
    if (!names.count(parts[i])) {
      log_error("custom_dict_res::CheckLine %s is not an identified symbol.", parts[i].c_str());
      return false;
    }
  line = out;
  return true;
}

int custom_dict_res::ParseOneLine(const std::string& line, std::string* word, std::string* pron) {
  std::string l = line;
  if (!CheckLine(l)) return code(scom::ec::fail);
  const std::size_t bar = l.find('|');
  // CheckLine also passes a line divided by spaces alone, so the bar is tested here.
  if (bar == std::string::npos) return code(scom::ec::fail);
  *word = l.substr(0, bar);
  res_trim(*word);
  std::string p = l.substr(bar + 1);
  // Outer bars are cut from the pronunciation, so "cat||k ae t|" gives "k ae t", while bars
  // between variants stay. The result is kept as text; encode_pron is not called.
  std::size_t b = 0, e = p.size();
  while (b < e && (p[b] == '|' || static_cast<unsigned char>(p[b]) < 0x20)) ++b;
  while (e > b && (p[e - 1] == '|' || static_cast<unsigned char>(p[e - 1]) < 0x20)) --e;
  *pron = p.substr(b, e - b);
  return 0;
}

int custom_dict_res::LoadFromTextFile(const char* path, bool) {
  if (!path || !*path) {
    log_error("COResource::LoadFromTextFile The input file name is NULL or empty!");
    return code(scom::ec::invalid_arg);
  }
  std::vector<std::string> lines;
  if (!res_file_exists(path) || !data_lines(path, &lines, true)) {
    log_warning("custom_dict_res::LoadFromTextFile file %s is not found.", path);
    return code(scom::ec::read_file);
  }
  // Stored before parsing, so reload_custom can try the same file again after a load that failed
  // on a bad line.
  source_ = path;
  std::map<std::string, std::string> entries;
  for (auto line : lines) {
    res_trim(line);
    if (line.empty()) continue;
    std::string w, p;
    // One bad line fails the whole load, where dict_res skips it. The former entries stay, as
    // build runs only after the loop.
    if (ParseOneLine(line, &w, &p) != 0) {
      log_error("custom_dict_res::LoadFromTextFile %s Has Invalid Character.Err[0x%x]", line.c_str(),
                static_cast<unsigned>(code(scom::ec::load_resource)));
      return code(scom::ec::res_data_conflict);
    }
    entries.emplace(w, p);
  }
  build(entries);
  head_.set_name("custom_dict");
  // Replaces the byte length that build put there with the number of distinct words.
  head_.set_data_size(static_cast<std::int32_t>(entries.size()));
  set_path(path);
  set_name(head_.name());
  set_type(14);
  return 0;
}

int custom_dict_res::reload_custom() {
  // The copy is needed because LoadFromTextFile assigns to source_ while its path argument is
  // still in use.
  const std::string p = source_;
  return p.empty() ? code(scom::ec::invalid_arg) : LoadFromTextFile(p.c_str(), false);
}

// ---- hash_dict_res ----

void hash_dict_res::entries_loaded() {
  // The map copies both texts out of the pool, so it must be refilled whenever the tables change.
  map_.clear();
  for (int i = 0; i < entry_count(); ++i) map_.emplace(pool_text(words_[i]), pool_text(prons_[i]));
}

// The word must match exactly: no lowering and no length limit as in dict_res::Lookup. The
// pronunciation comes back as stored, without decode_pron.
bool hash_dict_res::Lookup(const char* word, std::string* pron) {
  if (!word || !pron) return false;
  const auto at = map_.find(word);
  if (at == map_.end()) return false;
  *pron = at->second;
  return true;
}

}  // namespace sres
