// The paper's working decoder resources and its language models.
#include "engine/text/paper/decdictres.h"

#include <cstring>
#include <fstream>
#include <memory>

#include "engine/control/named/named.h"
#include "engine/framework/cfghelper.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/framework/text.h"
#include "engine/framework/trace.h"
#include "engine/lm/ngram.h"
#include "engine/res/acoustic/hmm_res_i.h"
#include "engine/res/trvd_res_if.h"
#include "engine/resmanage/res_pack_if.h"
#include "engine/text/paper/binary_paper.h"
#include "engine/text/paper/paper_guards.h"
#include "engine/text/textproc/seri_arrays.h"
#include "platform/base/mutex.h"

namespace {

using scom::ret_code;
namespace ec = scom::ec;

// Language models are created in this package and found again in it by name, even when a sentence
// paper configures another package for its other resources, so create_new_res and find_trvd_lm_res
// must keep using the same one.
constexpr const char* k_default_package = "en";

// One process-wide lock for n-gram training and copy-out.
vek::Mutex& training_lock() {
  // A function-local static is built on the first call, and the language makes that thread-safe,
  // so the lock does not depend on the start-up order of other static objects.
  static vek::Mutex lock;
  return lock;
}

// The resource's typed interface when it is of kind I, else null. Every typed interface derives
// from res_if alone, so the interface pointer is also its res_if.
template <class I>
I* typed(sres::SRes_Resource* res) {
  // The void pointer is cast to res_if first, because that is the type it was stored as;
  // dynamic_cast then tests the real kind. A resource of another kind gives null, so callers
  // cannot tell a wrong kind from a missing resource.
  void* p = nullptr;
  if (!res || res->query_if(nullptr, &p) != 0 || !p) return nullptr;
  return dynamic_cast<I*>(static_cast<sres::res_if*>(p));
}

// Null stands for each way the lookup can miss: no manager, no package, no resource of that name,
// or one that is not of kind I. Callers turn it into their own return code.
template <class I>
I* find_typed(const char* package, const char* name) {
  sres::SRes_Pack_Mngr* mngr = res_pack_mngr_instance();
  if (!mngr || !package || !name) return nullptr;
  sres::SRes_Pack* pack = mngr->find_package(package);
  if (!pack) return nullptr;
  return typed<I>(pack->find_resource(name, nullptr));
}

// Gives a working resource back to its package when the scope ends.
class res_guard {
 public:
  res_guard() = default;
  res_guard(const res_guard&) = delete;
  res_guard& operator=(const res_guard&) = delete;
  ~res_guard() { release(); }
  // Takes over the duty to release res; a resource held before is released first, so one guard can
  // be reused. Copying is deleted because two guards on one resource would release it twice.
  void hold(sres::SRes_Resource* res) {
    release();
    res_ = res;
  }
  // Releases the resource and takes it out of its package: a working copy made for one paper
  // must not stay behind in the package after every parse.
  void release() {
    if (res_ && res_->package()) {
      // The package pointer is read before release_resource, so res_ is not dereferenced
      // afterwards; it is then passed on just as a pointer to remove. Setting res_ to null at the
      // end makes a second release() harmless, which the explicit early release in
      // output_decdictres relies on.
      sres::SRes_Pack* pack = res_->package();
      pack->release_resource(res_);
      int first = 1;
      pack->remove_resource_ptr(&first, res_);
    }
    res_ = nullptr;
  }

 private:
  sres::SRes_Resource* res_ = nullptr;
};

// The head values are copied when both heads exist; name, type and the two flags are set in either
// case, so a null source head still yields a named resource that can be looked up.
void copy_head_values(sres::SRes_head* from, sres::SRes_Resource* to, const char* name, int type) {
  if (from && to->head()) {
    sres::SRes_head* head = to->head();
    head->set_version(from->version());
    head->set_modify_time(from->modify_time());
    head->set_author(from->author());
    head->set_description(from->description());
    head->set_bundle(from->bundle());
  }
  to->set_name(name);
  to->set_type(type);
  to->set_flag_a(false);
  to->set_flag_b(true);
}

// A fresh resource of the source's type in the source's package, named and with the source's
// head values.
sres::SRes_Resource* clone_head(sres::SRes_Resource* source, const char* name) {
  // The copy is added to the source's own package, so a source without a package cannot be cloned.
  // Just the head is filled here; the data come later through clone_from.
  if (!source || !source->package()) return nullptr;
  sres::SRes_Pack* pack = source->package();
  sres::SRes_Resource* made = nullptr;
  if (pack->add_resource(&made, nullptr, source->type(), "", 0) != 0 || !made) return nullptr;
  // The package must be set because res_guard::release skips a resource without one, and
  // clone_typed calls through made->package() when the interface does not fit.
  if (!made->package()) made->set_package(pack);
  copy_head_values(source->head(), made, name, source->type());
  return made;
}

// A working copy lives in the same package as its source, so it needs a name of its own there; the
// prefix tells the kinds apart.
std::string stamped(const char* prefix) { return prefix + make_time_stamp_name(scom::seed_rand_once()); }

// Writes one block under its directory entry.
int put_block(char* bin, std::int32_t capacity, std::int32_t* position, const char* entry_name, const char* data,
              std::int32_t size) {
  // The directory entry must already exist, since this adds none, and the caller must have checked
  // that size bytes fit, since capacity is used here just to search the directory. With *position
  // 1000 and size 24 the entry records offset 1000 and size 24, and *position becomes 1024. A size
  // of 0 still sets the entry but copies nothing; on failure *position stays.
  char* entry = paper_bin::find_entry(bin, capacity, entry_name);
  if (!entry) {
    log_error("pxe_utility::output_decdictres get_node_head %s failed!", entry_name);
    return ret_code(ec::fail);
  }
  paper_bin::set_entry(entry, *position, size);
  if (size > 0) std::memcpy(bin + *position, data, static_cast<std::size_t>(size));
  *position += size;
  return ret_code(ec::ok);
}

// Trains a model of the order on text and copies its ARPA text out (NUL-terminated).
int train_model(const std::string& text, int order, std::string* arpa, const char* size_failed, const char* failed)
    EXCLUDES(training_lock()) {
  // The holder carries the trained model from the first call to the second, so it has to outlive
  // both locked blocks. It is local to this call, which is why the lock may be dropped between
  // them while the buffer is allocated. Callers must not hold the training lock.
  ngram_holder holder;
  std::int64_t size = 0;
  {
    vek::MutexLock g(training_lock());
    if (ngram_train(&holder, text.c_str(), order, &size) != 0 || size < 0) {
      log_error("%s", size_failed);
      return ret_code(ec::ex_paper_content);
    }
  }
  // One byte more than the reported size leaves room for the closing NUL. For a size of 100 the
  // buffer has 101 bytes and copied goes in as 101; a returned count outside 0 to 101 is treated
  // as a failure.
  std::vector<char> buffer(static_cast<std::size_t>(size) + 1, '\0');
  std::int64_t copied = size + 1;
  {
    vek::MutexLock g(training_lock());
    if (ngram_copy_out(&holder, &copied, buffer.data()) != 0 || copied < 0 || copied > size + 1) {
      log_error("%s", failed);
      return ret_code(ec::ex_paper_content);
    }
  }
  arpa->assign(buffer.data(), static_cast<std::size_t>(copied));
  // The copied count may include the NUL, so the text is cut at the first one; otherwise the
  // string would carry it into swap_two_word and its length would be off.
  if (const std::size_t nul = arpa->find('\0'); nul != std::string::npos) arpa->resize(nul);
  return ret_code(ec::ok);
}

// A model's resource image (head and data).
int save_image(sres::trvd_lm_res_i* lm, std::vector<char>* image, const char* failed) {
  const std::int64_t size = lm->image_size();
  // Block offsets and sizes in the directory are 32-bit. Refusing 0x7FFFFFFF and above keeps size
  // + 1 within that range, so write_language_models can cast the image size to int32 without loss.
  if (size < 0 || size >= 0x7FFFFFFF) {
    log_error("%s", failed);
    return ret_code(ec::buffer_too_small);
  }
  image->assign(static_cast<std::size_t>(size) + 1, '\0');
  std::int64_t saved = size + 1;
  if (const int rc = lm->save_to_memory(image->data(), &saved, 1)) {
    log_error("%s", failed);
    return rc;
  }
  if (saved < 0 || saved > size + 1) {
    log_error("%s", failed);
    return ret_code(ec::buffer_too_small);
  }
  // The image is shortened to the bytes really saved, because its length becomes the block size in
  // the directory.
  image->resize(static_cast<std::size_t>(saved));
  return ret_code(ec::ok);
}

}  // namespace

// ---- lookups and working copies -----------------------------------------------------------------

sres::hmm_res_i* find_hmm_res(const char* package, const char* name) { return find_typed<sres::hmm_res_i>(package, name); }
sres::trvd_dict_res_i* find_trvd_dict_res(const char* package, const char* name) {
  return find_typed<sres::trvd_dict_res_i>(package, name);
}
sres::trvd_lexnet_res_i* find_trvd_lexnet_res(const char* package, const char* name) {
  return find_typed<sres::trvd_lexnet_res_i>(package, name);
}
sres::trvd_lm_res_i* find_trvd_lm_res(const char* name) {
  return find_typed<sres::trvd_lm_res_i>(k_default_package, name);
}

namespace {

// On success *out points into a resource that still has no data and that nobody guards yet: the
// caller must hand it to a res_guard and fill it with clone_from. On failure *out is null and the
// result is -1, not a ret_code; output_decdictres reports that as res_create_failed.
template <class I>
int clone_typed(I* source, const char* name, I** out) {
  if (!out) return -1;
  *out = nullptr;
  sres::SRes_Resource* made = source ? clone_head(source->resource(), name) : nullptr;
  if (!made) return -1;
  *out = typed<I>(made);
  // The new resource does not offer the interface I. It is released here because the caller gets
  // null and would have nothing to release.
  if (!*out) {
    made->package()->release_resource(made);
    return -1;
  }
  return 0;
}

}  // namespace

int dict_res_clone_head(sres::trvd_dict_res_i* source, const char* name, sres::trvd_dict_res_i** out) {
  return clone_typed(source, name, out);
}

int lexnet_res_clone_head(sres::trvd_lexnet_res_i* source, const char* name, sres::trvd_lexnet_res_i** out) {
  return clone_typed(source, name, out);
}

// Turns "the red fox" into "fox red the", with single blanks between words; empty pieces are
// skipped, and a blank sentence gives an empty string. The backward language model is trained on
// this form.
std::string reverse_words(const std::string& sentence) {
  std::string s = sentence;
  scom::trim_blank(s);
  std::vector<std::string> words;
  scom::split_str(" ", s.c_str(), &words, false, true);
  std::string out;
  for (auto it = words.rbegin(); it != words.rend(); ++it) {
    if (it->empty()) continue;
    if (!out.empty()) out += ' ';
    out += *it;
  }
  scom::trim_blank(out);
  return out;
}

namespace pxe_utility {

// Hyphens, apostrophes and commas become blanks, and runs of blanks shrink to one: "ih-n, t" gives
// "ih n t". Since no run is left, removing one blank at each end is enough. A text of separators
// alone, such as "-", becomes empty, which is why emptiness is tested again before the last step.
std::string clean_dict_pron(const std::string& pron) {
  std::string out;
  for (char c : pron) {
    const char b = (c == '-' || c == '\'' || c == ',') ? ' ' : c;
    if (b == ' ' && !out.empty() && out.back() == ' ') continue;
    out += b;
  }
  if (!out.empty() && out.front() == ' ') out.erase(0, 1);
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// Adds the vocabulary's words to the working dictionary and records in new_words those the
// dictionary reports as new. An empty filter admits the whole vocabulary; otherwise a word must
// appear in it exactly. It stops at the first word that fails, and words added before that stay in
// both places.
int lv_dict_add_word(seri::str_pair_arr* new_words, sres::trvd_dict_res_i* dict, const pron_map& vocabulary,
                     const std::vector<std::string>& filter) {
  auto wanted = [&](const std::string& w) {
    return filter.empty() || std::find(filter.begin(), filter.end(), w) != filter.end();
  };
  // The finishing flag goes with the last word actually added.
  auto last = vocabulary.end();
  // A first pass finds the last wanted word, as the vocabulary's last key may be filtered out.
  // With keys a, b, c and filter a, b the flag goes with b. If no word is wanted, the dictionary
  // is not called at all and no flag is sent.
  for (auto it = vocabulary.begin(); it != vocabulary.end(); ++it)
    if (wanted(it->first)) last = it;
  for (auto it = vocabulary.begin(); it != vocabulary.end(); ++it) {
    if (!wanted(it->first)) continue;
    std::vector<std::string> prons;
    // Pronunciations beyond k_max_dict_prons are dropped without an error; the same shortened list
    // goes to the dictionary and to new_words, so both agree.
    for (std::size_t i = 0; i < it->second.size() && i < k_max_dict_prons; ++i)
      prons.push_back(clean_dict_pron(it->second[i]));
    bool is_new = false;
    if (const int rc = dict->add_new_words(it->first.c_str(), prons, &is_new, it == last)) {
      log_error("pxe_utility::lv_dict_add_word add_new_words \"%s\" failed, maybe the vocabulary is wrong!",
                it->first.c_str());
      return rc;
    }
    if (is_new) {
      std::string joined;
      // Several pronunciations share one string, separated by "|": "r iy d" and "r eh d" are
      // stored as "r iy d|r eh d".
      for (std::size_t i = 0; i < prons.size(); ++i) joined += (i ? "|" : "") + prons[i];
      new_words->items.emplace_back(it->first, joined);
    }
  }
  return ret_code(ec::ok);
}

// Creates an empty language-model resource in the default package. *out stays null unless the call
// succeeds, and the caller then has to hold the resource in a res_guard. head supplies the
// descriptive values and may be null.
int create_new_res(sres::SRes_head* head, const char* name, sres::SRes_Resource** out) {
  if (!out) return ret_code(ec::invalid_arg);
  *out = nullptr;
  sres::SRes_Pack_Mngr* mngr = res_pack_mngr_instance();
  if (!mngr) {
    log_error("pxe_utility::create_new_res pack_mgr is NULL!");
    return ret_code(ec::fail);
  }
  sres::SRes_Pack* pack = mngr->find_package(k_default_package);
  if (!pack) {
    log_error("pxe_utility::create_new_res pack is NULL!");
    return ret_code(ec::fail);
  }
  sres::SRes_Resource* made = nullptr;
  if (const int rc = pack->add_resource(&made, "trvd_lm", sres::k_trvd_lm_type, "", 0)) {
    log_error("pxe_utility::create_new_res create_resource %s!", "trvd_lm");
    return rc;
  }
  if (!made) {
    log_error("pxe_utility::create_new_res new res is NULL!");
    return ret_code(ec::fail);
  }
  if (!made->package()) made->set_package(pack);
  copy_head_values(head, made, name, sres::k_trvd_lm_type);
  *out = made;
  return ret_code(ec::ok);
}

// Exchanges the sentence marks in ARPA text. The backward model is trained on reversed sentences,
// so its start mark stands where the original sentence ends; the exchange restores the usual
// meaning.
int swap_two_word(const char* text, std::string* out) {
  if (!text || !out) {
    log_error("pxe_utility::swap_two_word str is NULL!");
    return ret_code(ec::fail);
  }
  out->clear();
  const std::string all = text;
  std::size_t start = 0;
  // A line is taken when its newline is found, so text after the last newline is not copied.
  for (std::size_t end; (end = all.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = all.substr(start, end - start);
    if (line.find("<s>") == std::string::npos && line.find("</s>") == std::string::npos) {
      *out += line + "\n";
      continue;
    }
    std::vector<std::string> fields;
    // Tabs separate the ARPA fields and blanks the words inside a field, so the two are split and
    // joined separately to keep the columns. "-0.5 TAB <s> the TAB -0.3" becomes "-0.5 TAB </s>
    // the TAB -0.3". Just whole tokens are exchanged; lines without a mark were already copied
    // unchanged above.
    scom::split_str("\t", line.c_str(), &fields, true, true);
    std::string rebuilt;
    for (std::size_t f = 0; f < fields.size(); ++f) {
      std::vector<std::string> tokens;
      scom::split_str(" ", fields[f].c_str(), &tokens, true, true);
      if (f) rebuilt += '\t';
      for (std::size_t t = 0; t < tokens.size(); ++t) {
        const std::string& tok = tokens[t];
        if (t) rebuilt += ' ';
        rebuilt += tok == "<s>" ? "</s>" : tok == "</s>" ? "<s>" : tok;
      }
    }
    *out += rebuilt + "\n";
  }
  return ret_code(ec::ok);
}

// The file variant works on any two words and rewrites the file in place. All lines are read into
// memory and the reader is closed by its scope before the same path is opened again with
// truncation; reading while writing would lose the content.
int swap_two_word(const char* path, const char* first, const char* second) {
  if (!path || !first || !second) return ret_code(ec::invalid_arg);
  std::vector<std::string> lines;
  {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      log_error("pxe_utility::swap_two_word Cannot open file \"%s\" for reading!", path);
      return ret_code(ec::open_file);
    }
    for (std::string line; std::getline(in, line);) lines.push_back(line);
  }
  for (std::string& line : lines) {
    std::vector<std::string> tokens;
    scom::split_str(" \t", line.c_str(), &tokens, true, true);
    bool changed = false;
    for (std::string& t : tokens)
      if (t == first || t == second) {
        t = t == first ? second : first;
        changed = true;
      }
    // Unchanged lines keep their exact text. A changed line is joined with single blanks, so its
    // tabs are lost: with the words a and b, "a TAB b" becomes "b a".
    if (!changed) continue;
    std::string rebuilt;
    for (std::size_t i = 0; i < tokens.size(); ++i) rebuilt += (i ? " " : "") + tokens[i];
    line = rebuilt;
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) {
    log_error("pxe_utility::swap_two_word Cannot open file \"%s\" for writing!", path);
    return ret_code(ec::open_file);
  }
  for (const std::string& line : lines) out << line << '\n';
  return ret_code(ec::ok);
}

// ---- the per-paper resources --------------------------------------------------------------------

namespace {

struct resource_names {
  std::string package, hmm, dict, lexnet;
};

// Looks up the acoustic resource and the source dictionary. The paper type decides the return
// codes: a sentence paper takes configurable names and gets cfg_item_missing for an empty one and
// load_resource for one not found, while other papers use fixed names and get res_not_exist or
// resource_missing. The out pointers may be null after a failure.
int find_sources(std::int32_t paper_type, const cfghelper_isu* vars, sres::hmm_res_i** hmm,
                 sres::trvd_dict_res_i** dict, const resource_names& names) {
  const bool sentence = paper_type == k_sentence_paper;
  if (sentence) {
    if (names.hmm.empty()) {
      log_error("trvd_rec::load_res idict is't configured!");
      return ret_code(ec::cfg_item_missing);
    }
    if (!(*hmm = find_hmm_res(names.package.c_str(), names.hmm.c_str()))) return ret_code(ec::load_resource);
    if (names.dict.empty()) {
      log_error("trvd_rec::load_res idict is't configured!");
      return ret_code(ec::cfg_item_missing);
    }
    if (!(*dict = find_trvd_dict_res(names.package.c_str(), names.dict.c_str()))) return ret_code(ec::load_resource);
    return ret_code(ec::ok);
  }
  (void)vars;
  if (!(*hmm = find_hmm_res(names.package.c_str(), names.hmm.c_str()))) {
    log_error("pxe_utility::output_decdictres cannot find hmm res!");
    return ret_code(ec::res_not_exist);
  }
  if (!(*dict = find_trvd_dict_res(names.package.c_str(), names.dict.c_str()))) {
    log_error("pxe_utility::output_decdictres --> \"find trvd_dict failed!\"");
    return ret_code(ec::resource_missing);
  }
  return ret_code(ec::ok);
}

// Kept apart from find_sources because output_decdictres first clones the dictionary and looks for
// the network afterwards, so a missing network is reported after dictionary errors. The return
// codes differ by paper type in the same way.
int find_lexnet(std::int32_t paper_type, const resource_names& names, sres::trvd_lexnet_res_i** lexnet) {
  if (paper_type == k_sentence_paper) {
    if (names.lexnet.empty()) {
      log_error("trvd_rec::load_res idict is't configured!");
      return ret_code(ec::cfg_item_missing);
    }
    if (!(*lexnet = find_trvd_lexnet_res(names.package.c_str(), names.lexnet.c_str())))
      return ret_code(ec::load_resource);
    return ret_code(ec::ok);
  }
  if (!(*lexnet = find_trvd_lexnet_res(names.package.c_str(), names.lexnet.c_str()))) {
    log_error("pxe_utility::output_decdictres --> \"find trvd_lexnet failed!\"");
    return ret_code(ec::resource_missing);
  }
  return ret_code(ec::ok);
}

// The two language models: trained, loaded into resources and written into their blocks.
int write_language_models(std::int32_t* position, paper_parse_context* u, isu_paper_base* paper, char* bin,
                          std::int32_t capacity, sres::trvd_dict_res_i* wdict, res_guard* forward_guard,
                          res_guard* backward_guard) {
  // A sentence paper trains on its whole text as one entry. Other papers use lm_sentences and fall
  // back to sentences when that list is empty.
  std::vector<std::string> sentences;
  if (paper->paper_type == k_sentence_paper) sentences.push_back(u->text);
  else sentences = paper->lm_sentences.empty() ? paper->sentences : paper->lm_sentences;
  std::string forward_text, backward_text;
  for (const std::string& s : sentences) forward_text += s + "\n";
  // Both the order of sentences and the words within each are reversed: "a b" and "c d" give the
  // forward text "a b", "c d" and the backward text "d c", "b a", one per line.
  for (auto it = sentences.rbegin(); it != sentences.rend(); ++it) backward_text += reverse_words(*it) + "\n";

  std::string forward_arpa, backward_arpa, swapped;
  if (const int rc = train_model(forward_text, 2, &forward_arpa,
                                 "pxe_utility::output_decdictres forward ngram train get forward lm size failed!",
                                 "pxe_utility::output_decdictres forward ngram train get forward lm failed!"))
    return rc;
  // The forward model is trained with order 2 and the backward one with order 3. Just the backward
  // text then goes through swap_two_word.
  if (const int rc = train_model(backward_text, 3, &backward_arpa,
                                 "pxe_utility::output_decdictres backward ngram train get backward lm size failed!",
                                 "pxe_utility::output_decdictres backward ngram train get backward lm failed!"))
    return rc;
  if (const int rc = swap_two_word(backward_arpa.c_str(), &swapped)) return rc;

  // The names are used again below to look the models up, so they must stay unchanged until then;
  // the differing prefixes keep the two apart even if their stamps are equal.
  char forward_name[264], backward_name[264];
  std::snprintf(forward_name, sizeof forward_name, "user_forward_lm_%s",
                make_time_stamp_name(scom::seed_rand_once()).c_str());
  std::snprintf(backward_name, sizeof backward_name, "user_backward_lm_%s",
                make_time_stamp_name(scom::seed_rand_once()).c_str());
  sres::SRes_head* head = wdict->resource() ? wdict->resource()->head() : nullptr;
  sres::SRes_Resource* made = nullptr;
  if (const int rc = create_new_res(head, forward_name, &made)) return rc;
  // Each model is held as soon as it exists, so that an error in creating the second, or in a
  // later step, still releases the first. The guards belong to output_decdictres and live on after
  // this function returns.
  forward_guard->hold(made);
  if (const int rc = create_new_res(head, backward_name, &made)) return rc;
  backward_guard->hold(made);

  sres::trvd_lm_res_i* forward = find_trvd_lm_res(forward_name);
  sres::trvd_lm_res_i* backward = find_trvd_lm_res(backward_name);
  if (!forward || !backward) {
    log_error(!forward ? "pxe_utility::output_decdictres cannot find user_forward_lm res!"
                       : "pxe_utility::output_decdictres cannot find user_backward_lm res!");
    return ret_code(ec::res_not_exist);
  }
  // Both models are tied to the working dictionary, which already contains the paper's added
  // words, before their text is loaded. They therefore must not outlive wdict.
  if (const int rc = forward->set_dict_res(wdict)) return rc;
  if (const int rc = backward->set_dict_res(wdict)) return rc;
  if (const int rc = forward->load_from_memory(forward_arpa.c_str(), 0)) {
    log_error("pxe_utility::output_decdictres load_form_memory user_forward_lm failed!");
    return rc;
  }
  if (const int rc = backward->load_from_memory(swapped.c_str(), 0)) {
    log_error("pxe_utility::output_decdictres load_form_memory user_backward_lm failed!");
    return rc;
  }
  std::vector<char> forward_image, backward_image;
  if (const int rc = save_image(forward, &forward_image, "save_to_memory --> user_forward_lm")) return rc;
  if (const int rc = save_image(backward, &backward_image, "save_to_memory --> user_backward_lm")) return rc;
  // The sum is formed in 64 bits because three 32-bit values could overflow. Both blocks are
  // checked together, so neither is written unless both fit. The end must lie below the capacity:
  // position 500 with images of 300 and 200 bytes fails at capacity 1000 and passes at 1001.
  const std::int64_t need = static_cast<std::int64_t>(*position) + static_cast<std::int64_t>(forward_image.size()) +
                            static_cast<std::int64_t>(backward_image.size());
  if (need >= capacity) return ret_code(ec::caller_buffer_too_small);
  const bool sentence = paper->paper_type == k_sentence_paper;
  // The entry names depend on the paper type and must match those placed in the directory
  // beforehand, or put_block fails.
  if (const int rc = put_block(bin, capacity, position, sentence ? "SENT_FORWARD_LM" : "FORWARD_LM",
                               forward_image.data(), static_cast<std::int32_t>(forward_image.size())))
    return rc;
  return put_block(bin, capacity, position, sentence ? "SENT_BACKWARD_LM" : "BACKWARD_LM", backward_image.data(),
                   static_cast<std::int32_t>(backward_image.size()));
}

}  // namespace

// Builds a working dictionary and network for this paper from the packaged ones, adds the paper's
// words, and writes NEW_WORDS and, if wanted, the two language models at *position. The working
// resources are temporary: the guards release them on each way out, and just the serialized blocks
// remain. After an error *position may already stand behind the blocks written so far.
int output_decdictres(std::int32_t* position, paper_parse_context* u, isu_paper_base* paper, char* bin,
                      std::int32_t capacity, std::int32_t lm_switch) {
  func_trace trace("pxe_utility::output_decdictres");
  if (!position || !u || !paper || !bin) return ret_code(ec::invalid_arg);
  const bool sentence = paper->paper_type == k_sentence_paper;
  resource_names names{k_default_package, "hmmset_complex", "trvd_dict", "trvd_lexnet"};
  if (sentence) {
    // Sentence papers read the package and resource names from the configuration, so vars is
    // required for them; other papers keep the fixed names above.
    if (!u->vars) return ret_code(ec::invalid_arg);
    names = {u->vars->res.package, u->vars->hmmset_complex_res, u->vars->trvd_dict_res, u->vars->trvd_lexnet_res};
  }
  // Released in reverse order of creation: the models, the network, the dictionary.
  res_guard dict_guard, lexnet_guard, forward_guard, backward_guard;
  // Declared after the guards, so its destructor runs first and releases the backward model, then
  // the forward one. The guards follow in reverse order of declaration, network before dictionary.
  // Moving these declarations could release the dictionary while the models or the network still
  // refer to it.
  struct release_models {
    res_guard* f;
    res_guard* b;
    ~release_models() {
      b->release();
      f->release();
    }
  } models{&forward_guard, &backward_guard};

  sres::hmm_res_i* hmm = nullptr;
  sres::trvd_dict_res_i* dict = nullptr;
  if (const int rc = find_sources(paper->paper_type, u->vars, &hmm, &dict, names)) return rc;
  // The source dictionary gets its acoustic resource before clone_from copies from it.
  if (const int rc = dict->set_hmm_res(hmm)) {
    log_error("pxe_utility::output_decdictres trvd dict set hmm res failed!");
    return rc;
  }
  sres::trvd_dict_res_i* wdict = nullptr;
  if (dict_res_clone_head(dict, stamped("trvd_dict_").c_str(), &wdict) != 0 || !wdict) {
    log_error("pxe_utility::output_decdictres --> \"copy_create_res trvd_dict failed!\"");
    return ret_code(ec::res_create_failed);
  }
  // Held before clone_from, so a failed copy is released too. The original error number goes to
  // the log, while the caller sees res_create_failed.
  dict_guard.hold(wdict->resource());
  if (const int rc = wdict->clone_from(dict)) {
    log_error("pxe_utility::output_decdictres | trvd_dict clone_from error:%d[0X%x]", rc, static_cast<unsigned>(rc));
    log_error("pxe_utility::output_decdictres --> \"trvd_dict clone_from failed!\"");
    return ret_code(ec::res_create_failed);
  }
  sres::trvd_lexnet_res_i* lexnet = nullptr;
  if (const int rc = find_lexnet(paper->paper_type, names, &lexnet)) return rc;
  if (const int rc = lexnet->set_hmm_res(hmm)) {
    log_error("pxe_utility::output_decdictres trvd lexnet set hmm res failed!");
    return rc;
  }
  if (const int rc = lexnet->set_dict_res(wdict)) {
    log_error("pxe_utility::output_decdictres trvd lexnet set trvd_dict res failed!");
    return rc;
  }
  sres::trvd_lexnet_res_i* wlexnet = nullptr;
  if (lexnet_res_clone_head(lexnet, stamped("trvd_lexnet_").c_str(), &wlexnet) != 0 || !wlexnet) {
    log_error("pxe_utility::output_decdictres --> \"copy_create_res trvd_lexnet failed!\"");
    return ret_code(ec::res_create_failed);
  }
  lexnet_guard.hold(wlexnet->resource());
  // The copy is made with wdict as its dictionary, so the working network belongs to the working
  // dictionary and has to be released before it.
  if (const int rc = wlexnet->clone_from(lexnet, wdict)) {
    log_error("pxe_utility::output_decdictres | trvd_lexnet clone_from error:%d[0X%x]", rc, static_cast<unsigned>(rc));
    log_error("pxe_utility::output_decdictres --> \"trvd_lexnet clone_from failed!\"");
    return ret_code(ec::res_create_failed);
  }

  seri::str_pair_arr new_words;
  // Sentence papers bring their words in the parse context, others in the paper itself. The filter
  // comes from the same source, and an empty one lets all words through.
  const pron_map& vocabulary = sentence ? u->table : paper->word_prons;
  const std::vector<std::string>& filter = sentence ? u->texts : paper->lm_words;
  if (const int rc = lv_dict_add_word(&new_words, wdict, vocabulary, filter)) return rc;

  std::int32_t size = 0;
  if (const int rc = new_words.get_serialize_size(&size)) {
    log_error("get_serialize_size --> \"pxe_utility::output_decdictres new word seri size!\"");
    return rc;
  }
  // Checked before serializing, in 64 bits, because put_block does not test the room. A block
  // ending exactly at the capacity is refused.
  if (static_cast<std::int64_t>(*position) + size >= capacity) return ret_code(ec::caller_buffer_too_small);
  // The extra byte keeps the vector non-empty, so data() can be used even when the size is 0.
  std::vector<char> block(static_cast<std::size_t>(size) + 1);
  std::int32_t written = size;
  if (const int rc = new_words.serialize(block.data(), &written)) return rc;
  if (const int rc = put_block(bin, capacity, position, "NEW_WORDS", block.data(), written)) return rc;
  // The value 1 turns the language models off, leaving NEW_WORDS as the one block. With another
  // value the directory must already hold the two model entries for this paper type.
  if (lm_switch == 1) return ret_code(ec::ok);
  return write_language_models(position, u, paper, bin, capacity, wdict, &forward_guard, &backward_guard);
}

}  // namespace pxe_utility
