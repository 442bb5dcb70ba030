/*
 * Keeps a model of grade sections, each a named set of linear terms, and answers lookups on the
 * section selected last. LoadFromTextFile reads a global line with weight_, dim_ and groups_, then
 * parse_section turns each "Grade" line and its keys into one section; LoadFromMemory builds
 * sections from the binary body that SaveToMemory writes. dim_ and groups_ fix how many terms and
 * coefficients a section has, so they are read before the sections. select_grade must come before
 * the score range and term getters, which otherwise give null or 0. The item list owns the
 * sections; selected_ only points at one.
 */
#include "engine/res/models/split_linear_res.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>

#include "engine/res/models/item_list.h"
#include "engine/res/models/text_load.h"
#include "engine/res/models/text_util.h"

namespace sres {

namespace {

constexpr std::size_t k_key_limit = 31;
// The order is the index used in both formats, and the spelling is compared with text keys and
// written into the binary labels. Changing a letter makes saved files unreadable.
const char* const split_linear_keys[4] = {"Score_Range", "Case_Count", "Var", "Coeffients"};

int conflict() { return scom::ret_code(scom::ec::res_data_conflict); }
bool starts_with(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }

int key_index(const std::string& key) {
  for (int i = 0; i < 4; ++i)
    if (key == split_linear_keys[i]) return i;
  return -1;
}

// Reads lines from *at until a key line (a line with ':'), which becomes *current (empty at the
// end of the lines); the fields of the lines on the way are the values.
std::vector<std::string> get_key_value(const std::vector<std::string>& lines, std::size_t* at,
                                       std::string* current) {
  std::vector<std::string> values;
  // Cleared first, so an empty *current after the call means the lines ran out; a key line holds
  // at least its ':'. From "1 2", "3", "Grade A:" the values are 1, 2, 3 and *at stands after the
  // Grade line.
  current->clear();
  while (*at < lines.size()) {
    std::string l = lines[(*at)++];
    res_trim(l);
    if (l.find(':') != std::string::npos) {
      *current = l;
      break;
    }
    for (auto& f : models::split_blank(l)) values.push_back(f);
  }
  return values;
}

}  // namespace

int split_linear_res::FreeItems() {
  res_item_list* l = nullptr;
  items(&l);
  models::delete_items<split_linear_section>(l);
  selected_ = nullptr;
  return 0;
}

int split_linear_res::ClearItems() {
  split_linear_res::FreeItems();
  return sr_res_t::ClearItems();
}

void split_linear_res::reset_model() {
  ClearItems();
  weight_ = 0;
  dim_ = 0;
  groups_ = 0;
  global_key_.clear();
}

void* split_linear_res::GetOneItemImp(const char* key) {
  if (!key) {
    log_error("sr_res_t::GetOneItemImp() | The input parameters is error.");
    return nullptr;
  }
  res_item_list* l = nullptr;
  items(&l);
  // Compares whole names, unlike select_grade, and does not change the selection.
  for (res_item_node* n = l->first; n; n = n->next)
    if (std::strcmp(static_cast<split_linear_section*>(n->item)->name, key) == 0) return n->item;
  return nullptr;
}

const double* split_linear_res::get_score_range() {
  return selected_ && !selected_->score_range.empty() ? selected_->score_range.data() : nullptr;
}

const split_linear_term* split_linear_res::term(const char* name) const {
  if (!selected_ || !name) return nullptr;
  const auto it = selected_->terms.find(name);
  return it == selected_->terms.end() ? nullptr : &it->second;
}

double split_linear_res::get_term_first(const char* name) {
  const split_linear_term* t = term(name);
  return t ? t->first : 0.0;
}
double split_linear_res::get_term_second(const char* name) {
  const split_linear_term* t = term(name);
  return t ? t->second : 0.0;
}
const double* split_linear_res::get_term_coefs(const char* name) {
  const split_linear_term* t = term(name);
  return t && !t->intercept ? t->coefs.data() : nullptr;
}

// Selects by the start of the name and returns 0 on a match, 1 otherwise. The first match in list
// order wins: "Grade 1" also takes "Grade 10" if that comes earlier, and an empty text takes the
// first section. A null text leaves the selection as it was.
int split_linear_res::select_grade(const char* text) {
  if (!text) return 1;
  const std::size_t n = std::strlen(text);
  res_item_list* l = nullptr;
  items(&l);
  for (res_item_node* node = l->first; node; node = node->next) {
    selected_ = static_cast<split_linear_section*>(node->item);
    if (strnlen(selected_->name, sizeof selected_->name) >= n && std::memcmp(selected_->name, text, n) == 0) return 0;
  }
  return 1;
}

// One grade section from the "Grade" line in *current; null with *rc set when it is refused.
int split_linear_res::parse_section(const std::vector<std::string>& lines, std::size_t* at, std::string* current,
                                    split_linear_section** out) {
  *out = nullptr;
  // Owned here until the release at the end, so every early return frees the half-built section.
  auto sec = std::make_unique<split_linear_section>();
  const std::string name = current->substr(0, current->size() - 1);
  if (name.size() >= sizeof sec->name) {
    log_error("split_linear_res::LoadOneItemFromText section line \"%s\" is longer than 31 characters.",
              current->c_str());
    return conflict();
  }
  std::memcpy(sec->name, name.c_str(), name.size() + 1);
  // Called only to move *current to the first key line; values standing directly under the Grade
  // line are dropped.
  get_key_value(lines, at, current);
  const std::size_t full = static_cast<std::size_t>(dim_) + 3;
  // The next Grade line ends the section and is left in *current, where LoadFromTextFile picks it
  // up.
  while (!current->empty() && !starts_with(*current, "Grade")) {
    const std::string line = *current;
    if (line.size() > k_key_limit || line.size() < 10) {
      log_error("split_linear_res::LoadOneItemFromText key line \"%s\" is outside the format.", line.c_str());
      return conflict();
    }
    // Cuts 8 characters in front and 2 at the end, so a 21-character line gives an 11-character
    // key such as Score_Range. The lower limit of 10 above keeps the subtraction from wrapping.
    const std::string key = line.substr(8, line.size() - 10);
    const std::vector<std::string> v = get_key_value(lines, at, current);
    if (v.empty()) return 1;
    const int k = key_index(key);
    if (k < 0) {
      log_error("split_linear_res::LoadOneItemFromText Format is wrong");
      return 1;
    }
    const std::size_t need[3] = {2, 1, 1};
    // Each group has dim_ rows of full fields and an intercept row of 2. With dim_ 2 and groups_ 3
    // that is 3 * (2 * 5 + 2) = 36. The exact match lets the loops below index v without further
    // checks.
    const std::size_t expected =
        k < 3 ? need[k] : static_cast<std::size_t>(groups_) * (static_cast<std::size_t>(dim_) * full + 2);
    if (v.size() != expected) {
      log_error("split_linear_res::LoadOneItemFromText %s Format is wrong!", key.c_str());
      return 1;
    }
    if (k == 0) {
      sec->score_range = {std::atof(v[0].c_str()), std::atof(v[1].c_str())};
    } else if (k == 1) {
      sec->case_count = std::atoi(v[0].c_str());
    } else if (k == 2) {
      sec->var = std::atof(v[0].c_str());
    } else {
      std::size_t p = 0;
      std::int32_t position = 0;
      for (std::int32_t g = 0; g < groups_; ++g) {
        // The extra round, d == dim_, is the group's intercept. position runs on across groups:
        // with dim_ 2, the intercept of the second group gets 1 * 3 + 2 = 5.
        for (std::int32_t d = 0; d <= dim_; ++d, ++position) {
          // The text form tells an intercept by its place, the binary form by "ADD" in the name. A
          // model keeps its meaning through a save on the condition that intercept names, and no
          // others, contain "ADD".
          const bool icpt = d == dim_;
          const std::string& tname = v[p];
          if (tname.size() > k_key_limit) {
            log_error("split_linear_res::LoadOneItemFromText term name \"%s\" is longer than 31 characters.",
                      tname.c_str());
            return conflict();
          }
          split_linear_term& t = sec->terms[tname];
          // A repeated name starts afresh here and replaces the earlier term; the set then comes
          // out smaller, which LoadFromTextFile checks.
          t = split_linear_term{};
          t.first = std::atof(v[p + 1].c_str());
          t.intercept = icpt;
          t.position = position;
          if (!icpt) {
            t.second = std::atof(v[p + 2].c_str());
            for (std::int32_t c = 0; c < dim_; ++c) t.coefs.push_back(std::atof(v[p + 3 + c].c_str()));
            p += full;
          } else {
            p += 2;
          }
        }
      }
    }
  }
  *out = sec.release();
  return 0;
}

int split_linear_res::LoadFromTextFile(const char* path, bool read_head) {
  std::vector<std::string> lines;
  const int rc = models::read_text_data(path, read_head, head_, "split_linear_res",
                                        "split_linear_res::LoadFromTextFile Cannot open the file %s.", &lines);
  if (rc != 0) return rc;
  // Done after the read, so a file that cannot be read leaves the sections and global values in
  // place.
  reset_model();

  std::size_t at = 0;
  std::string current;
  // The global line and its three values (a failure here does not stop the load).
  if (at < lines.size()) {
    std::string first = lines[at++];
    res_trim(first);
    if (first.find(':') == std::string::npos) {
      log_error("split_linear_res::get_key_value key %s is Error!", first.c_str());
    } else if (first.size() > k_key_limit - 1) {
      log_error("split_linear_res::LoadGlobalConfidenceWeight key line \"%s\" is longer than 30 characters.",
                first.c_str());
      return conflict();
    } else {
      global_key_ = first;
      const std::vector<std::string> v = get_key_value(lines, &at, &current);
      if (v.size() == 3) {
        weight_ = std::atof(v[0].c_str());
        dim_ = std::atoi(v[1].c_str());
        groups_ = std::atoi(v[2].c_str());
      } else {
        log_error("split_linear_res::LoadGlobalConfidenceWeight Fomat is Error!");
      }
    }
  }
  // The bounds keep the products small: the largest coefficient block expected is 1024 * (1024 *
  // 1027 + 2) fields, about 1.08 billion, and dim_ + 1 cannot overflow. LoadFromMemory applies the
  // same limits.
  if (dim_ < 0 || groups_ < 0 || dim_ > 1024 || groups_ > 1024) {
    log_error("split_linear_res::LoadGlobalConfidenceWeight dimension %d or group count %d is outside the format.",
              dim_, groups_);
    reset_model();
    return conflict();
  }
  while (!current.empty()) {
    if (!starts_with(current, "Grade")) {
      log_error("split_linear_res::LoadFromTextFile line \"%s\" is not a grade line.", current.c_str());
      reset_model();
      return conflict();
    }
    split_linear_section* sec = nullptr;
    const int rc = parse_section(lines, &at, &current, &sec);
    if (rc != 0 || !sec) {
      log_error("split_linear_res::LoadFromTextFile Load Item Failed");
      reset_model();
      return rc != 0 ? rc : 1;
    }
    // The binary form holds exactly (D + 1) x G terms a section, found by name: a section with
    // fewer (a missing coefficient block, a repeated term name) could not be read back.
    const std::size_t terms = static_cast<std::size_t>(dim_ + 1) * static_cast<std::size_t>(groups_);
    // With dim_ 2 and groups_ 3 a section needs (2 + 1) * 3 = 9 terms.
    if (sec->terms.size() != terms) {
      log_error("split_linear_res::LoadFromTextFile section %s has %zu distinct terms, not %zu.", sec->name,
                sec->terms.size(), terms);
      // Not yet in the list, so reset_model would not free it.
      delete sec;
      reset_model();
      return conflict();
    }
    // From here the section belongs to the list, and FreeItems deletes it.
    append_item(sec, &models::delete_item<split_linear_section>);
  }
  set_data_loaded(true);
  return 0;
}

int split_linear_res::SaveToTextFile(const char* path, bool) {
  log_error("split_linear_res::SaveToTextFile the text form of %s is not written; save the binary form.",
            path ? path : "");
  return scom::ret_code(scom::ec::not_supported);
}

int split_linear_res::SaveToMemory(void* buffer, int* size, bool) {
  if (!buffer || !size || *size < 0) return 1;
  // The global line's key is not part of the binary form: a model read from it saves as well.
  if (dim_ == 0 || weight_ == 0.0) return 1;
  models::byte_writer w(static_cast<unsigned char*>(buffer), static_cast<std::size_t>(*size));
  w.put(weight_);
  w.put(dim_);
  w.put(groups_);
  res_item_list* l = nullptr;
  items(&l);
  int i = 0;
  char label[64];
  for (res_item_node* n = l->first; n; n = n->next, ++i) {
    const auto* s = static_cast<const split_linear_section*>(n->item);
    // The length counts the terminator: "Grade A" is stored as 8, then 7 bytes and a zero.
    const std::uint32_t nl = static_cast<std::uint32_t>(strnlen(s->name, sizeof s->name - 1)) + 1;
    w.put(nl);
    w.put_bytes(s->name, nl - 1);
    w.put<char>(0);
    for (int k = 0; k < 4; ++k) {
      // snprintf returns the length without its terminator: section 0 and Var give "Model_0_Var"
      // and a line feed, 12 bytes. The number is the section's place in the list, which the reader
      // checks against its own count.
      const int ll = std::snprintf(label, sizeof label, "Model_%d_%s\n", i, split_linear_keys[k]);
      w.put(static_cast<std::uint32_t>(ll));
      w.put_bytes(label, static_cast<std::size_t>(ll));
      if (k == 0) {
        const double r0 = s->score_range.size() == 2 ? s->score_range[0] : 0.0;
        const double r1 = s->score_range.size() == 2 ? s->score_range[1] : 0.0;
        w.put(r0);
        w.put(r1);
      } else if (k == 1) {
        w.put(s->case_count);
      } else if (k == 2) {
        w.put(s->var);
      } else {
        // Terms leave in the order of the container; position, stored for terms other than
        // intercepts, records the place a term had in the text.
        for (const auto& [tname, t] : s->terms) {
          w.put(static_cast<std::uint32_t>(tname.size()));
          w.put_bytes(tname.data(), tname.size());
          w.put(t.first);
          // An intercept ends after its first value, and LoadFromMemory makes the same test on the
          // name, so the two must change together.
          if (tname.find("ADD") != std::string::npos) continue;
          w.put(t.second);
          // No coefficient count is stored, so exactly dim_ values must go out; a short term is
          // filled up with zeros.
          for (std::int32_t c = 0; c < dim_; ++c) w.put(c < static_cast<std::int32_t>(t.coefs.size()) ? t.coefs[c] : 0.0);
          w.put(t.position);
        }
      }
    }
  }
  if (!w.ok()) {
    log_error("split_linear_res::SaveToMemory the body is larger than %d bytes.", *size);
    return conflict();
  }
  *size = static_cast<int>(w.pos());
  return 0;
}

int split_linear_res::SaveToBinaryFile(const char* path, bool, bool append) {
  if (!path || !*path) {
    log_error("split_linear_res::SaveToBinaryFile The file name is NULL or empty.");
    return scom::ret_code(scom::ec::read_file);
  }
  // The body is built in full before the file is opened, so a model that cannot be saved does not
  // truncate an existing file.
  std::vector<unsigned char> body(k_split_linear_body_limit);
  int len = static_cast<int>(body.size());
  const int rc = SaveToMemory(body.data(), &len, false);
  if (rc != 0) {
    log_error("split_linear_res::SaveToMem Failed!");
    return rc;
  }
  std::FILE* f = res_fopen(path, append ? "ab" : "wb");
  if (!f) {
    log_error("split_linear_res::SaveToBinaryFile Cannot open the file %s to write.", path);
    return scom::ret_code(scom::ec::read_file);
  }
  // The reader takes the head's data size as the number of sections.
  head_.set_data_size(static_cast<std::int32_t>(item_count()));
  const std::size_t hs = head_.head_length();
  bool ok = std::fwrite(head_.record(), 1, hs, f) == hs;
  ok = std::fwrite(body.data(), 1, static_cast<std::size_t>(len), f) == static_cast<std::size_t>(len) && ok;
  ok = std::fclose(f) == 0 && ok;
  if (!ok) {
    log_error("split_linear_res::SaveToBinaryFile write file %s failed.", path);
    return scom::ret_code(scom::ec::write_file);
  }
  return 0;
}

int split_linear_res::LoadFromBinaryFile(const char* path, bool) {
  std::FILE* f = path && *path ? res_fopen(path, "rb") : nullptr;
  if (!f) {
    log_error("split_linear_res::LoadFromBinaryFile load file %s failed!", path ? path : "");
    return scom::ret_code(scom::ec::fail);
  }
  const std::int64_t size = res_file_size(path);
  if (size <= 0) {
    std::fclose(f);
    log_error("split_linear_res::LoadFromBinaryFile read file \"%s\" is empty.", path);
    return scom::ret_code(scom::ec::fail);
  }
  if (size > static_cast<std::int64_t>(k_split_linear_body_limit + head_.head_length())) {
    std::fclose(f);
    log_error("split_linear_res::LoadFromBinaryFile file %s of %lld bytes is larger than the format allows.", path,
              static_cast<long long>(size));
    return conflict();
  }
  std::vector<unsigned char> buf(static_cast<std::size_t>(size));
  const bool ok = std::fread(buf.data(), 1, buf.size(), f) == buf.size();
  std::fclose(f);
  if (!ok) return scom::ret_code(scom::ec::fail);
  const int rc = LoadFromMemory(buf.data(), size, true);
  if (rc != 0) log_error("split_linear_res::LoadFromBinaryFile file %s is damaged.", path);
  return rc;
}

int split_linear_res::LoadFromMemory(const void* data, std::int64_t size, bool) {
  const std::size_t hs = head_.head_length();
  // This refusal leaves the old model in place; from reset_model on, a failure leaves it empty.
  if (!data || size < static_cast<std::int64_t>(hs)) {
    log_error("split_linear_res::LoadFromMemory %lld bytes cannot hold the head.", static_cast<long long>(size));
    return conflict();
  }
  const auto* p = static_cast<const unsigned char*>(data);
  reset_model();
  head_.take_raw(p, hs);
  models::byte_reader r(p + hs, static_cast<std::size_t>(size) - hs);
  r.take(&weight_);
  r.take(&dim_);
  r.take(&groups_);
  const std::int32_t sections = head_.data_size();
  // Each refusal after the reset goes through here, so sections already listed are not left
  // behind. Index -1 stands for the global values.
  auto fail = [&](const char* what, int i) {
    log_error("split_linear_res::LoadFromMemory section %d: %s.", i, what);
    reset_model();
    return conflict();
  };
  if (!r.ok() || dim_ < 0 || groups_ < 0 || dim_ > 1024 || groups_ > 1024 || sections < 0)
    return fail("the global values are outside the format", -1);
  for (std::int32_t i = 0; i < sections; ++i) {
    auto sec = std::make_unique<split_linear_section>();
    std::uint32_t nl = 0;
    std::string name;
    // nl counts the terminator, so 1 is an empty name and 0 is refused. The terminator is set by
    // the code below rather than taken from the data.
    if (!r.take(&nl) || nl == 0 || nl > sizeof sec->name || !r.take_bytes(&name, nl)) return fail("bad name", i);
    std::memcpy(sec->name, name.data(), nl - 1);
    sec->name[nl - 1] = 0;
    for (int k = 0; k < 4; ++k) {
      std::uint32_t ll = 0;
      std::string label;
      char want[64];
      std::snprintf(want, sizeof want, "Model_%d_%s", i, split_linear_keys[k]);
      // Only the start is compared, as the stored label ends with a line feed that want lacks. A
      // section out of order fails on its number.
      if (!r.take(&ll) || ll > 64 || !r.take_bytes(&label, ll) || label.rfind(want, 0) != 0)
        return fail("the block label does not match", i);
      if (k == 0) {
        double a = 0, b = 0;
        r.take(&a);
        r.take(&b);
        sec->score_range = {a, b};
      } else if (k == 1) {
        r.take(&sec->case_count);
      } else if (k == 2) {
        r.take(&sec->var);
      } else {
        // The count is not stored but derived, 9 for dim_ 2 and groups_ 3. Testing r.ok() in the
        // loops stops them at the first short read rather than after up to a million rounds.
        const std::int64_t count = static_cast<std::int64_t>(dim_ + 1) * groups_;
        for (std::int64_t t = 0; t < count && r.ok(); ++t) {
          std::uint32_t tl = 0;
          std::string tname;
          if (!r.take(&tl) || tl > 31 || !r.take_bytes(&tname, tl)) return fail("bad term name", i);
          split_linear_term term;
          r.take(&term.first);
          term.intercept = tname.find("ADD") != std::string::npos;
          if (!term.intercept) {
            r.take(&term.second);
            for (std::int32_t c = 0; c < dim_ && r.ok(); ++c) {
              double v = 0;
              r.take(&v);
              term.coefs.push_back(v);
            }
            r.take(&term.position);
          }
          sec->terms[tname] = std::move(term);
        }
      }
      if (!r.ok()) return fail("the block runs past the body", i);
    }
    append_item(sec.release(), &models::delete_item<split_linear_section>);
  }
  set_data_loaded(true);
  return 0;
}

int split_linear_res::LoadOneItemFromText(void** item, const char* text) {
  if (!item || *item || !text) {
    log_error("split_linear_res::LoadOneItemFromText() | The input parameters is error.");
    return scom::ret_code(scom::ec::invalid_arg);
  }
  const std::vector<std::string> f = models::split_keep(text, '\t');
  if (f.size() < 2) {
    log_error("split_linear_res::LoadOneItemFromText file %s format is wrong!", text);
    return scom::ret_code(scom::ec::load_res_package);
  }
  // Name, integer and at most nine values make 11 fields; the test above for two fields keeps
  // f.size() - 2 from wrapping.
  if (f.size() - 2 > 9 || f[0].size() >= sizeof(split_linear_line::name)) {
    log_error("split_linear_res::LoadOneItemFromText line \"%s\" is outside the format.", text);
    return conflict();
  }
  // A line record is a plain block of the framework's item form: the framework lets go of one it
  // cannot use with std::free.
  void* block = std::calloc(1, sizeof(split_linear_line));
  if (!block) return scom::ret_code(scom::ec::alloc_failed);
  auto* rec = new (block) split_linear_line;
  std::memcpy(rec->name, f[0].c_str(), f[0].size() + 1);
  rec->value = std::atoi(f[1].c_str());
  rec->count = static_cast<std::int32_t>(f.size() - 2);
  for (std::size_t i = 2; i < f.size(); ++i) rec->values[i - 2] = std::atof(f[i].c_str());
  *item = rec;
  return 0;
}

int split_linear_res::ConvertOneItemToText(const void* item, char* text, std::size_t cap) {
  if (!item || !text || cap == 0) {
    log_error("split_linear_res::ConvertOneItemToText() | The input parameters is error.");
    return scom::ret_code(scom::ec::invalid_arg);
  }
  const auto* rec = static_cast<const split_linear_line*>(item);
  std::string out = std::string(rec->name, strnlen(rec->name, sizeof rec->name)) + "\t" + std::to_string(rec->value);
  char num[64];
  for (std::int32_t i = 0; i < rec->count && i < 9; ++i) {
    const double v = rec->values[i];
    // Rounds to whole thousandths and prints the sign separately, because m comes from the
    // absolute value: -0.5 gives m = 500 and "-0.500". With -0.0004 m is 0, neg is false and the
    // text is "0.000".
    const long long m = std::llround(std::fabs(v) * 1000.0);
    const bool neg = v < 0 && m > 0;
    std::snprintf(num, sizeof num, "\t%s%lld.%03lld", neg ? "-" : "", m / 1000, m % 1000);
    out += num;
  }
  // A text that does not fit is cut without an error: cap 8 keeps seven characters and the
  // terminator.
  const std::size_t n = std::min(out.size(), cap - 1);
  std::memcpy(text, out.data(), n);
  text[n] = 0;
  return 0;
}

}  // namespace sres
