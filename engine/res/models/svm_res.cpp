/*
 * Loads and saves a model made of support vectors, each a coefficient plus one float per
 * dimension, as keyed text or as packed binary. Scalars such as the dimension, threshold and six
 * parameters live inside the raw head record, while feature names, ranges and per-class arrays are
 * members and the vectors sit in the base class's item list. dim_count ties these together: it
 * must be known before the first vector is read, and both formats refuse a vector of another
 * length. Text lines go through take_key_line or LoadOneItemFromText; the binary reader mirrors
 * the writer block by block.
 */
#include "engine/res/models/svm_res.h"

#include <cstdlib>
#include <map>
#include <memory>

#include "engine/res/models/item_list.h"
#include "engine/res/models/text_util.h"

namespace sres {

using models::get_at;
using models::put_at;

namespace {

// Returned when data disagrees with the dimension or an array bound. bad_item_cfg below is for
// lines whose key or shape is not recognised, and for a vector line that comes before the
// dimension.
int conflict() { return scom::ret_code(scom::ec::res_data_conflict); }
int bad_item_cfg() { return scom::ret_code(scom::ec::invalid_res_item_cfg); }

// The key = value lines of a text head (from the start of the file to its "[data]" line).
std::map<std::string, std::string> head_keys(std::FILE* f) {
  // Rewinds first because the caller may have moved the file position, and leaves the position
  // wherever reading ended, so the caller has to seek to the data itself. Stopping at "[data]"
  // keeps a body line such as "threshold = ..." from being taken for a head value.
  std::map<std::string, std::string> keys;
  std::rewind(f);
  for (const std::string& raw : models::read_lines(f)) {
    std::string l = raw;
    res_trim(l);
    if (strcasecmp(l.c_str(), "[data]") == 0) break;
    // Only the first '=' splits, so "a = b = c" gives key "a" and value "b = c".
    const std::size_t eq = l.find('=');
    if (eq == std::string::npos) continue;
    std::string k = l.substr(0, eq), v = l.substr(eq + 1);
    res_trim(k);
    res_trim(v);
    // emplace does not overwrite, so of two lines with the same key the first one counts.
    keys.emplace(k, v);
  }
  return keys;
}

// Empty pieces are dropped: "1:age" gives {"1", "age"}, but "1:" gives only {"1"}. take_key_line
// relies on the piece count to notice a missing index or value.
std::vector<std::string> split_colon(const std::string& token) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = token.find(':', start);
    const std::string piece = token.substr(start, at == std::string::npos ? std::string::npos : at - start);
    if (!piece.empty()) out.push_back(piece);
    if (at == std::string::npos) break;
    start = at + 1;
  }
  return out;
}

}  // namespace

// These accessors read and write the head record's bytes in place at svm_off offsets. Writing the
// record out therefore saves the values, and taking a raw head replaces them all at once.
std::int32_t svm_res::get_i32(std::size_t off) const { return get_at<std::int32_t>(head_.record(), off); }
void svm_res::set_i32(std::size_t off, std::int32_t v) { put_at(head_.record(), off, v); }
double svm_res::get_threshold() { return get_at<double>(head_.record(), svm_off::threshold); }
void svm_res::set_threshold(double v) { put_at(head_.record(), svm_off::threshold, v); }

// An index outside 0..5 yields the res_not_exist code converted to double, not a parameter, so
// callers should check the range themselves. set_parameter ignores such an index silently.
double svm_res::get_parameter(int i) {
  if (i < 0 || i > 5) return static_cast<double>(scom::ec::res_not_exist.code);
  return get_at<double>(head_.record(), svm_off::parameter_list + 8 * static_cast<std::size_t>(i));
}
void svm_res::set_parameter(int i, double v) {
  if (i >= 0 && i <= 5) put_at(head_.record(), svm_off::parameter_list + 8 * static_cast<std::size_t>(i), v);
}

int svm_res::FreeItems() {
  res_item_list* l = nullptr;
  items(&l);
  // Items are deleted as svm_vector, the type they were created with by new, so that the values
  // vector inside each one is destroyed too.
  models::delete_items<svm_vector>(l);
  return 0;
}

int svm_res::ClearItems() {
  // The qualified call bypasses virtual dispatch, so this version runs even during destruction. It
  // comes before the base call because it needs the list still intact to reach the items.
  svm_res::FreeItems();
  return sr_res_t::ClearItems();
}

// Empties the vectors and the member lists and arrays, but writes no head field itself.
// LoadFromBinaryFile depends on this split: without a head in the file it still needs the
// dimension from head_.
void svm_res::reset_model() {
  ClearItems();
  ftrname_.clear();
  max_.clear();
  min_.clear();
  nr_class_ = 0;
  std::memset(nr_support_vector_, 0, sizeof nr_support_vector_);
  std::memset(prob_a_, 0, sizeof prob_a_);
  std::memset(prob_b_, 0, sizeof prob_b_);
  std::memset(multic_threshold_, 0, sizeof multic_threshold_);
}

// Linear search that returns the first match or null. The item stays owned by the list, so the
// pointer is good only until the items are freed.
void* svm_res::GetOneItemImp(const char* key) {
  if (!key) {
    log_error("sr_res_t::GetOneItemImp() | The input parameters is error.");
    return nullptr;
  }
  res_item_list* l = nullptr;
  items(&l);
  for (res_item_node* n = l->first; n; n = n->next)
    if (std::strcmp(static_cast<svm_vector*>(n->item)->name, key) == 0) return n->item;
  return nullptr;
}

// Reads this model's own keys from the head part of f. A missing parameter_list or integer key is
// only logged and the old value stays, whereas a missing threshold ends the load with -1.
int svm_res::LoadExternPropertyFromTextFile(std::FILE* f) {
  if (!f) {
    log_error("svm_res::LoadExternPropertyFromTextFile() | The input parameters is error.");
    return scom::ret_code(scom::ec::invalid_arg);
  }
  const auto keys = head_keys(f);
  auto it = keys.find("parameter_list");
  if (it == keys.end()) {
    log_error("svm_res::LoadExternPropertyFromTextFile | Load svm_res %s warning for get parameter_list", name());
  } else {
    const std::vector<std::string> v = models::split_keep(it->second, ' ');
    if (v.size() != 6) {
      log_error("svm_res::LoadExternPropertyFromTextFile | can't load svm_res %s. for get test_str", name());
      return 0;
    }
    for (int i = 0; i < 6; ++i) set_parameter(i, std::atof(v[static_cast<std::size_t>(i)].c_str()));
  }
  const struct {
    const char* key;
    std::size_t off;
  } ints[] = {{"dim_count", svm_off::dim_count},
              {"train_sample_amount", svm_off::train_sample_amount},
              {"support_vector", svm_off::support_vector}};
  for (const auto& k : ints) {
    it = keys.find(k.key);
    if (it == keys.end())
      log_error("svm_res::LoadExternPropertyFromTextFile | Load svm_res %s warning for get %s", name(), k.key);
    else
      set_i32(k.off, std::atoi(it->second.c_str()));
  }
  // A negative dimension has to stop here, since later code converts it to an unsigned size.
  if (get_dim_count() < 0) {
    log_error("svm_res::LoadExternPropertyFromTextFile | dim_count %d of svm_res %s.", get_dim_count(), name());
    return conflict();
  }
  it = keys.find("threshold");
  if (it == keys.end()) {
    log_error("svm_res::LoadExternPropertyFromTextFile | can't load svm_res %s. for get test_float", name());
    return -1;
  }
  // The value is narrowed to float on its way into the double field, so 0.1 is stored as about
  // 0.100000001. A "threshold" line in the body is stored at full double precision and replaces
  // this one.
  set_threshold(static_cast<float>(std::atof(it->second.c_str())));
  return 0;
}

int svm_res::SaveExternPropertyToTextFile(std::FILE* f) {
  if (!f) {
    log_error("svm_res::SaveExternPropertyToTextFile() | The input parameters is error.");
    return scom::ret_code(scom::ec::invalid_arg);
  }
  std::fputs("parameter_list = ", f);
  // "%g" keeps six significant digits, so 0.12345678 is written as 0.123457 and a reload does not
  // give back the exact parameter. All six are written, the count the loader expects in the head.
  for (int i = 0; i < 6; ++i) std::fprintf(f, "%g ", get_parameter(i));
  std::fprintf(f, "\ndim_count = %d\n", get_dim_count());
  std::fprintf(f, "train_sample_amount = %d\n", get_train_sample_amount());
  std::fprintf(f, "support_vector = %d\n", get_support_vector());
  std::fprintf(f, "threshold = %f\n", get_threshold());
  return 0;
}

int svm_res::LoadFromTextFile(const char* path, bool read_head) {
  // A null or empty path becomes a null file, so it is reported with the same open_file code as a
  // file that cannot be opened.
  std::FILE* f = path && *path ? res_fopen(path, "rb") : nullptr;
  if (read_head && f) {
    int rc = head_.read_txt(path);
    if (rc == 0) rc = LoadExternPropertyFromTextFile(f);
    if (rc != 0) {
      log_error("abc");
      std::fclose(f);
      return rc;
    }
  }
  if (!f) {
    log_error("svm_res::LoadFromTextFile");
    return scom::ret_code(scom::ec::open_file);
  }
  // Needed with or without a head: head_keys may have read past the body's start, and a fresh file
  // stands at its beginning.
  find_data_section(f);
  std::string text;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  std::fclose(f);
  const int rc = load_from_text_content(text.c_str());
  // Set only after the body was parsed, so the earlier error returns do not touch the flag here.
  set_data_loaded(rc == 0);
  return rc;
}

// Stores the blank-separated values of one "key = value" line. Values are stored as they are
// parsed, so when a token is refused the ones before it have already taken effect.
int svm_res::take_key_line(const std::string& line, const std::string& key, const std::string& value,
                           bool accept_params) {
  const std::vector<std::string> tokens = models::split_blank(value);
  // dim_count grows to the widest key line and never shrinks: from 0, "threshold = 0.5" makes it
  // 1, then an ftrname line of 13 entries makes it 13. parameter_list is left out because its
  // values are not per dimension; five of them would turn a 2-dimensional model into a
  // 5-dimensional one.
  if (key != "parameter_list" && static_cast<std::int32_t>(tokens.size()) > get_dim_count())
    set_i32(svm_off::dim_count, static_cast<std::int32_t>(tokens.size()));
  // Tokens of these keys carry the value in front, as in "0.5". Other keys need "index:value", as
  // in "1:0.5".
  static const char* const first_piece_keys[] = {"threshold", "kernel_type", "parameter_list", "nr_class"};
  bool first_piece = false;
  for (const char* k : first_piece_keys) first_piece = first_piece || key == k;
  for (std::size_t j = 0; j < tokens.size(); ++j) {
    const std::vector<std::string> pieces = split_colon(tokens[j]);
    if (pieces.empty() || pieces.size() > 2) {
      log_error("svm_res::L The source line : %s is error! The KEY is not exist!", line.c_str());
      return bad_item_cfg();
    }
    if (!first_piece && pieces.size() != 2) {
      log_error("svm_res::L The source line : %s has a value without its index.", line.c_str());
      return conflict();
    }
    // The index before the colon is not used. Position in the line decides the slot, so "3:7" as
    // the first token fills slot 0, and entries have to be written in order without gaps.
    const std::string& v = first_piece ? pieces[0] : pieces[1];
    const double d = std::atof(v.c_str());
    // Keys backed by fixed storage: the arrays hold six values, so j = 6 is refused. A body
    // parameter_list may have only five, because token j goes to parameter j + 1 and slot 0 is set
    // through other keys.
    const bool six = key == "nr_support_vector" || key == "multic_threshold" || key == "probA" || key == "probB" ||
                     key == "parameter_list";
    if (six && j >= (key == "parameter_list" ? 5u : 6u)) {
      log_error("svm_res::L The source line : %s has more values than the model keeps.", line.c_str());
      return conflict();
    }
    if (key == "threshold") set_threshold(d);
    else if (key == "kernel_type") set_parameter(0, d);
    else if (key == "parameter_list") {
      // accept_params is false when parameters were already set before the body, so the head's
      // list wins. The values are still parsed and counted, and a sixth one still fails.
      if (accept_params) set_parameter(static_cast<int>(j) + 1, d);
    } else if (key == "nr_class") nr_class_ = std::atoi(v.c_str());
    else if (key == "nr_support_vector") nr_support_vector_[j] = std::atoi(v.c_str());
    else if (key == "nr_parameter_list") {
      if (j == 0) set_parameter(0, d);
      else if (j == 1) set_parameter(2, d);
    } else if (key == "multic_threshold") multic_threshold_[j] = d;
    else if (key == "probA") prob_a_[j] = d;
    else if (key == "probB") prob_b_[j] = d;
    else if (key == "ftrname") {
      // 31 characters plus the terminator fill the 32-byte name field of the binary format, so a
      // longer name could not be saved whole.
      if (v.size() > 31) {
        log_error("svm_res::L The source line : %s has a feature name over 31 characters.", line.c_str());
        return conflict();
      }
      ftrname_.push_back(v);
    } else if (key == "max") max_.push_back(d);
    else if (key == "min") min_.push_back(d);
    else {
      log_error("svm_res::L The source line : %s is error! The KEY is not exist!", line.c_str());
      return bad_item_cfg();
    }
  }
  return 0;
}

int svm_res::load_from_text_content(const char* text) {
  if (!text) {
    log_error("svm_res::load_from_text_content The input text is NULL!");
    return scom::ret_code(scom::ec::invalid_arg);
  }
  // Checked before slot 0 gets its default, because the result also decides whether parameter_list
  // lines in the body are accepted. Taken afterwards it would always be false.
  bool all_zero = true;
  for (int i = 0; i < 6; ++i) all_zero = all_zero && get_parameter(i) == 0.0;
  if (all_zero) set_parameter(0, 4.0);
  const std::string all(text);
  std::size_t start = 0;
  while (start < all.size()) {
    std::size_t at = all.find('\n', start);
    if (at == std::string::npos) at = all.size();
    std::string line = all.substr(start, at - start);
    start = at + 1;
    res_trim(line);
    if (line.empty()) continue;
    std::vector<std::string> parts;
    if (line.find('=') != std::string::npos) {
      for (std::string p : models::split_keep(line, '=')) {
        res_trim(p);
        // Empty parts are dropped, so "ftrname =" leaves one part without a colon and is skipped
        // further down, while "a = b = c" leaves three and is an error.
        if (!p.empty()) parts.push_back(p);
      }
    } else {
      parts.push_back(line);
    }
    if (parts.empty()) continue;
    if (parts.size() > 2) {
      log_error("svm_res::L The source line : %s is error!", line.c_str());
      return bad_item_cfg();
    }
    if (parts.size() == 2) {
      const int rc = take_key_line(line, parts[0], parts[1], all_zero);
      if (rc != 0) return rc;
      continue;
    }
    // Lines with neither '=' nor ':' are skipped, which lets plain heading lines stand between the
    // keys and the vectors.
    if (line.find(':') == std::string::npos) continue;
    // A vector's length can only be checked against a known dimension, so the head or the key
    // lines have to supply it first.
    if (get_dim_count() == 0) {
      log_error("svm_res::L The support vector line : %s comes before the dimension is known.", line.c_str());
      return bad_item_cfg();
    }
    void* item = nullptr;
    int rc = LoadOneItemFromText(&item, line.c_str());
    if (rc != 0) {
      log_error("sr_res_t::LoadFromTextFile() | LoadOneItemFromText return error %d[0x%x] or res_item is null. The text is \"%s\". ",
                rc, static_cast<unsigned>(rc), line.c_str());
      delete static_cast<svm_vector*>(item);
      return rc;
    }
    // A null item with return code 0 means the line held no tokens; it is not an error.
    if (!item) continue;
    rc = AdjustItem(item);
    if (rc != 0) {
      log_error("sr_res_t::LoadFromTextFile() | AdjustItem error %d[0x%x].", rc, static_cast<unsigned>(rc));
      delete static_cast<svm_vector*>(item);
      return rc;
    }
    // Until this point the item belongs to this function, which is why the error paths above
    // delete it. From here the list owns it and has the matching deleter.
    append_item(item, &models::delete_item<svm_vector>);
  }
  // The count given in the head is replaced by the number of items actually held.
  set_i32(svm_off::support_vector, item_count());
  return 0;
}

// Parses "coef index:value ..." into a new svm_vector that the caller then owns. *item must be
// null on entry, so that a pointer the caller still owns is not overwritten.
int svm_res::LoadOneItemFromText(void** item, const char* text) {
  if (!item || *item || !text) {
    log_error("svm_res::LoadOneItemFromText() | The input parameters is error.");
    return scom::ret_code(scom::ec::invalid_arg);
  }
  // Counted before parsing, so blank or refused lines use up a number as well. The number becomes
  // the vector's name, the key GetOneItemImp searches for.
  ++running_;
  // Text beyond k_item_buffer - 1 characters is cut off, so an overlong line is normally caught by
  // the token count below.
  std::string line(text, strnlen(text, k_item_buffer - 1));
  const std::vector<std::string> f = models::split_blank(line);
  if (f.empty()) return 0;
  const std::int32_t dim = get_dim_count();
  // Every dimension has to be present: with dim 3, "0.5 1:0.1 2:0.2 3:0.3" has the required four
  // tokens. A sparse line that leaves out zeros is refused.
  if (dim < 0 || f.size() != static_cast<std::size_t>(dim) + 1) {
    log_error("pxe_svm::LoadOneItemFromText text %s formate is wrong!", text);
    return conflict();
  }
  auto* v = new svm_vector;
  std::snprintf(v->name, sizeof v->name, "%d", running_);
  v->coef = std::atof(f[0].c_str());
  for (std::size_t i = 1; i < f.size(); ++i) {
    // The index is skipped and values are kept in line order; a token without a colon is read
    // whole as the value.
    const std::size_t colon = f[i].find(':');
    v->values.push_back(static_cast<float>(std::atof(f[i].c_str() + (colon == std::string::npos ? 0 : colon + 1))));
  }
  *item = v;
  return 0;
}

int svm_res::ConvertOneItemToText(const void* item, char* text, std::size_t cap) {
  if (!item || !text || cap == 0) {
    log_error("svm_res::ConvertOneItemToText() | The input parameters is error.");
    return scom::ret_code(scom::ec::invalid_arg);
  }
  const auto* v = static_cast<const svm_vector*>(item);
  // Large enough for any finite double: "%.18f" needs at most a sign, 309 digits, the point and 18
  // decimals, 329 characters in all.
  char num[512];
  std::snprintf(num, sizeof num, "%.18f", v->coef);
  std::string out = num;
  for (std::size_t i = 0; i < v->values.size(); ++i) {
    std::snprintf(num, sizeof num, " %d:%.8f", static_cast<int>(i + 1), static_cast<double>(v->values[i]));
    out += num;
  }
  // Text that does not fit is cut to cap - 1 characters and the call still returns 0, so the
  // caller has to provide enough room.
  const std::size_t n = std::min(out.size(), cap - 1);
  std::memcpy(text, out.data(), n);
  text[n] = 0;
  return 0;
}

// *size is the buffer's capacity on entry and the number of bytes written on success; it stays
// unchanged on failure. No terminating zero is added, so one must be appended before the text goes
// to load_from_text_content.
int svm_res::SaveToText(char* buffer, int* size, int) {
  if (!buffer || !size || *size < 0) {
    log_error("svm_res::SaveToText The input parameters is error.");
    return scom::ret_code(scom::ec::invalid_arg);
  }
  char num[512];
  std::string t;
  std::snprintf(num, sizeof num, "threshold = %.12lf\n", get_threshold());
  t += num;
  t += "parameter_list = ";
  // Writes parameters 1 to 5, the five values take_key_line accepts for this key; slot 0 is not
  // part of the line.
  for (int i = 1; i <= 5; ++i) {
    std::snprintf(num, sizeof num, "%s%.12lf", i > 1 ? "\t" : "", get_parameter(i));
    t += num;
  }
  t += "\n";
  const std::size_t dim = static_cast<std::size_t>(std::max(0, get_dim_count()));
  t += "ftrname = ";
  for (std::size_t i = 0; i < dim; ++i)
    t += (i ? "\t" : "") + std::to_string(i + 1) + ":" + (i < ftrname_.size() ? ftrname_[i] : "");
  t += "\n";
  for (const auto* list : {&min_, &max_}) {
    t += list == &min_ ? "min = " : "max = ";
    for (std::size_t i = 0; i < dim; ++i) {
      std::snprintf(num, sizeof num, "%s%d:%lf", i ? "\t" : "", static_cast<int>(i + 1), i < list->size() ? (*list)[i] : 0.0);
      t += num;
    }
    t += "\n";
  }
  res_item_list* l = nullptr;
  items(&l);
  for (res_item_node* n = l->first; n; n = n->next) {
    const auto* v = static_cast<const svm_vector*>(n->item);
    std::snprintf(num, sizeof num, "%.12lf", v->coef);
    t += num;
    for (std::size_t i = 0; i < v->values.size(); ++i) {
      std::snprintf(num, sizeof num, "\t%d:%lf", static_cast<int>(i + 1), static_cast<double>(v->values[i]));
      t += num;
    }
    t += "\n";
  }
  // Everything is built in t first, so a buffer that is too small is left untouched. An exact fit
  // is accepted, as no terminator is stored.
  if (t.size() > static_cast<std::size_t>(*size)) {
    log_error("cost_weight_res::SaveToText the buf is not enough!");
    return scom::ret_code(scom::ec::buffer_too_small);
  }
  std::memcpy(buffer, t.data(), t.size());
  *size = static_cast<int>(t.size());
  return 0;
}

int svm_res::SaveToBinaryFile(const char* path, bool write_head, bool append) {
  if (!path || !*path) {
    log_error("sr_res_t::SaveToBinaryFile() | The input parameters is error.");
    return scom::ret_code(scom::ec::invalid_arg);
  }
  const std::int32_t dim = get_dim_count();
  if (dim < 0) return conflict();
  const std::size_t d = static_cast<std::size_t>(dim);
  res_item_list* l = nullptr;
  items(&l);
  // Checked before the file is opened: "wb" empties an existing file at once, and the copy of 4 *
  // d bytes below would read past a shorter vector.
  for (res_item_node* n = l->first; n; n = n->next)
    if (static_cast<const svm_vector*>(n->item)->values.size() != d) {
      log_error("sr_res_t::SaveToBinaryFile() | support vector %s does not hold %d values.",
                static_cast<const svm_vector*>(n->item)->name, dim);
      return scom::ret_code(scom::ec::load_res_package);
    }
  std::FILE* f = res_fopen(path, append ? "ab" : "wb");
  if (!f) {
    log_error("sr_res_t::SaveToBinaryFile() | fopen file \"%s\" error %d[0x%x].", path, errno, static_cast<unsigned>(errno));
    return scom::ret_code(scom::ec::open_file);
  }
  const long head_pos = std::ftell(f);
  const std::size_t hs = head_.head_length();
  if (write_head) std::fwrite(head_.record(), 1, hs, f);
  // The lists are written with dim_count entries each (missing entries empty or 0), as the
  // reader takes them.
  std::vector<unsigned char> blocks;
  auto put = [&](const void* p, std::size_t n) {
    blocks.insert(blocks.end(), static_cast<const unsigned char*>(p), static_cast<const unsigned char*>(p) + n);
  };
  for (std::size_t i = 0; i < d; ++i) {
    char field[32] = {};
    // Copies at most 31 bytes into a zeroed field, so the last byte remains the terminator.
    if (i < ftrname_.size()) std::strncpy(field, ftrname_[i].c_str(), sizeof field - 1);
    put(field, sizeof field);
  }
  // Binary blocks have no labels, so this order, max before min, must match the reader's. The text
  // format writes min first, which is harmless there because its lines are keyed.
  for (const auto* list : {&max_, &min_})
    for (std::size_t i = 0; i < d; ++i) {
      const double v = i < list->size() ? (*list)[i] : 0.0;
      put(&v, 8);
    }
  put(nr_support_vector_, sizeof nr_support_vector_);
  put(prob_a_, sizeof prob_a_);
  put(prob_b_, sizeof prob_b_);
  put(multic_threshold_, sizeof multic_threshold_);
  put(&nr_class_, 4);
  std::fwrite(blocks.data(), 1, blocks.size(), f);
  std::int64_t total = 0;
  // Length of a record without its own 4-byte length field: coefficient 8, floats 4 * d, name 32.
  // For d = 2 that is 48, and the whole record takes 52 bytes.
  const std::uint32_t len = static_cast<std::uint32_t>(8 + 4 * d + 32);
  std::vector<unsigned char> rec(4 + len);
  for (res_item_node* n = l->first; n; n = n->next) {
    const auto* v = static_cast<const svm_vector*>(n->item);
    // The length is put in again for each vector because res_data_code overwrites the buffer in
    // place, length field included.
    put_at(rec.data(), 0, len);
    put_at(rec.data(), 4, v->coef);
    // With no values data() may be null, which memcpy does not allow even for zero bytes.
    if (d) std::memcpy(rec.data() + 12, v->values.data(), 4 * d);
    std::memcpy(rec.data() + 12 + 4 * d, v->name, 32);
    // Codes length and body in one call, while the reader handles the 4 length bytes and the body
    // in two. res_data_code must therefore give the same bytes either way, and must undo itself
    // when applied again.
    res_data_code(rec.data(), rec.data(), static_cast<std::int64_t>(rec.size()));
    std::fwrite(rec.data(), 1, rec.size(), f);
    // Counts the vector records with their length fields but not the name, range and class blocks:
    // ten vectors with d = 2 give 520.
    total += static_cast<std::int64_t>(rec.size());
  }
  if (write_head) {
    head_.set_data_size(static_cast<std::int32_t>(total));
    std::fseek(f, head_pos, SEEK_SET);
    std::fwrite(head_.record(), 1, hs, f);
  }
  // The individual writes are not checked. The stream's error flag collects their failures and has
  // to be read before fclose, which can itself fail while flushing the last data.
  const bool ok = !std::ferror(f);
  if (std::fclose(f) != 0 || !ok) {
    log_error("sr_res_t::SaveToBinaryFile() | write file \"%s\" failed.", path);
    return scom::ret_code(scom::ec::write_file);
  }
  return 0;
}

int svm_res::LoadFromBinaryFile(const char* path, bool read_head) {
  if (!path || !*path) {
    log_error("sr_res_t::LoadFromBinaryFile() | The input parameters is error.");
    return scom::ret_code(scom::ec::invalid_arg);
  }
  std::FILE* f = res_fopen(path, "rb");
  if (!f) {
    log_error("sr_res_t::LoadFromBinaryFile() | fopen file \"%s\" error.", path);
    return scom::ret_code(scom::ec::open_file);
  }
  std::vector<unsigned char> all;
  unsigned char buf[65536];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) all.insert(all.end(), buf, buf + n);
  std::fclose(f);
  // Done only after the file was opened and read, so a path that cannot be opened leaves the
  // current model in place. From here on, damage leaves the object emptied.
  reset_model();
  models::byte_reader r(all.data(), all.size());
  auto damaged = [&](const char* what) {
    log_error("sr_res_t::LoadFromBinaryFile() | file \"%s\" is damaged: %s.", path, what);
    reset_model();
    return conflict();
  };
  if (read_head) {
    const std::size_t hs = head_.head_length();
    std::string raw;
    if (!r.take_bytes(&raw, hs)) return damaged("the head is cut short");
    head_.take_raw(reinterpret_cast<const unsigned char*>(raw.data()), hs);
  }
  // Without read_head the dimension is whatever the head record already holds, so it has to be set
  // before the call.
  const std::int32_t dim = get_dim_count();
  const std::size_t fixed = 24 + 48 * 3 + 4;
  // Each dimension takes 48 bytes (name 32, max 8, min 8) on top of the 172 fixed ones, so dim 2
  // needs 268. The product is formed in 64 bits so a huge dim cannot wrap around. Passing this
  // check is why the reads up to nr_class_ ignore their results.
  if (dim < 0 || static_cast<std::uint64_t>(dim) * 48 + fixed > all.size() - r.pos())
    return damaged("the lists of dim_count entries do not fit");
  const std::size_t d = static_cast<std::size_t>(dim);
  for (std::size_t i = 0; i < d; ++i) {
    std::string field;
    r.take_bytes(&field, 32);
    ftrname_.emplace_back(field.c_str(), strnlen(field.c_str(), 31));
  }
  for (auto* list : {&max_, &min_})
    for (std::size_t i = 0; i < d; ++i) {
      double v = 0;
      r.take(&v);
      list->push_back(v);
    }
  for (auto& v : nr_support_vector_) r.take(&v);
  for (double* arr : {prob_a_, prob_b_, multic_threshold_})
    for (int i = 0; i < 6; ++i) r.take(&arr[i]);
  r.take(&nr_class_);
  const std::uint32_t want = static_cast<std::uint32_t>(8 + 4 * d + 32);
  for (;;) {
    std::uint32_t len = 0;
    // Running out of bytes here is the normal end of the file; the number of vectors is not stored
    // in the blocks before them.
    if (!r.take(&len)) break;
    res_data_code(&len, &len, 4);
    // Compared before the body is read, so a garbage length never decides how many bytes are
    // taken, and the fixed offsets below stay inside rec.
    if (len != want) return damaged("a support vector record does not hold dim_count values");
    std::string rec;
    if (!r.take_bytes(&rec, len)) break;  // a truncated last record is dropped
    res_data_code(rec.data(), rec.data(), len);
    auto v = std::make_unique<svm_vector>();
    const auto* p = reinterpret_cast<const unsigned char*>(rec.data());
    v->coef = get_at<double>(p, 0);
    v->values.resize(d);
    if (d) std::memcpy(v->values.data(), p + 8, 4 * d);
    std::memcpy(v->name, p + 8 + 4 * d, 32);
    // The name comes from the file and may lack a terminator, which the strcmp in GetOneItemImp
    // needs.
    v->name[31] = 0;
    const int rc = AdjustItem(v.get());
    if (rc != 0) {
      log_error("sr_res_t::SaveToTextFile() | AdjustItem error %d[0x%x].", rc, static_cast<unsigned>(rc));
      reset_model();
      return scom::ret_code(scom::ec::load_res_package);
    }
    // release() hands the vector to the list. Until then the unique_ptr frees it on the early
    // return above.
    append_item(v.release(), &models::delete_item<svm_vector>);
  }
  set_data_loaded(true);
  return 0;
}

}  // namespace sres
