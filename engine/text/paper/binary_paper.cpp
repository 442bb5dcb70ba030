// The binary paper writer and the tokeniser of sentence papers.
#include "engine/text/paper/binary_paper.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "engine/data/pools/heap_mgr.h"
#include "engine/control/named/named.h"
#include "engine/data/datatrees/paper_info_mgr_i.h"
#include "engine/framework/cfghelper.h"
#include "engine/framework/cipher.h"
#include "engine/framework/log.h"
#include "engine/framework/path.h"
#include "engine/framework/ret_code.h"
#include "engine/framework/text.h"
#include "engine/res/lexical/dict_res.h"
#include "engine/resmanage/res_pack_if.h"
#include "engine/text/paper/binary_paper_layout.h"
#include "engine/text/paper/decdictres.h"
#include "engine/text/paper/node_factory.h"
#include "engine/text/paper/paper_guards.h"
#include "engine/text/paper/text_utils.h"
#include "engine/text/txtfe/version_text.h"
#include "platform/win/module.h"

namespace {

using scom::ret_code;
namespace ec = scom::ec;

void put_i32(char* at, std::int32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xFF);
}
std::int32_t get_i32(const char* at) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(at[i])) << (8 * i);
  return static_cast<std::int32_t>(v);
}
// The text and its NUL, at most the field's 64 bytes.
void put_text(char* at, const std::string& text) {
  const std::size_t n = std::min<std::size_t>(text.size(), paper_bin::k_entry_name_size - 1);
  std::memcpy(at, text.data(), n);
  at[n] = '\0';
}
bool fits(std::int32_t position, std::int64_t length, std::int32_t capacity) {
  return static_cast<std::int64_t>(position) + length < capacity;
}
int add_entry(char* buffer, std::int32_t capacity, std::int32_t* position, const char* name) {
  if (!fits(*position, paper_bin::k_entry_size, capacity)) return ret_code(ec::caller_buffer_too_small);
  char* entry = buffer + *position;
  std::memset(entry, 0, paper_bin::k_entry_size);
  put_text(entry, name);
  *position += paper_bin::k_entry_size;
  return ret_code(ec::ok);
}

std::string map_lines(const pron_map& map) {
  std::string out;
  for (const auto& [key, values] : map) {
    out += key + "/";
    for (std::size_t i = 0; i < values.size(); ++i) out += (i ? " | " : "") + values[i];
    out += "/\r\n";
  }
  return out;
}

sres::dict_res_i* find_dict(sres::SRes_Pack* pack, const std::string& name) {
  if (!pack) return nullptr;
  sres::SRes_Resource* res = pack->find_resource(name.c_str(), nullptr);
  void* typed = nullptr;
  if (!res || res->query_if(nullptr, &typed) != 0) return nullptr;
  return dynamic_cast<sres::dict_res_i*>(static_cast<sres::res_if*>(typed));
}

bool word_byte_allowed(char c) {
  return pxe_text::is_letter(c) || pxe_text::is_digit(c) || std::strchr(" -'.\t\r\n", c) != nullptr;
}

// Trims a token of the sentence tokeniser.
void trim_token(std::string* t) {
  std::string& s = *t;
  std::size_t first = 0;
  while (first < s.size() && !pxe_text::is_letter(s[first]) && !pxe_text::is_digit(s[first])) ++first;
  if (first == s.size()) {
    s.clear();
    return;
  }
  s.erase(0, first);
  std::size_t end = s.size();
  while (end > 0) {
    const char c = s[end - 1];
    if (pxe_text::is_letter(c) || pxe_text::is_digit(c) || c == '.' ||
        (c == '\'' && end >= 2 && (s[end - 2] == 's' || s[end - 2] == 'S')))
      break;
    --end;
  }
  s.resize(end);
  if (!s.empty() && s.back() == '.') {
    std::size_t run = s.size();
    while (run > 0 && s[run - 1] == '.') --run;
    if (run == 0) {
      s.clear();
    } else {
      const char before = s[run - 1];
      if (!(pxe_text::is_letter(before) || pxe_text::is_digit(before) || before == '\'')) s.resize(run - 1);
    }
  }
}

}  // namespace

// ---- layout helpers -----------------------------------------------------------------------------

namespace paper_bin {

char* find_entry(char* buffer, std::int32_t capacity, const char* name) {
  if (!buffer || !name || capacity < k_head_size) return nullptr;
  const std::int32_t end = std::min(get_i32(buffer), capacity);
  for (std::int64_t at = k_head_size; at + k_entry_size <= end; at += k_entry_size) {
    char* entry = buffer + at;
    if (::strnlen(entry, k_entry_name_size) < static_cast<std::size_t>(k_entry_name_size) && std::strcmp(entry, name) == 0)
      return entry;
  }
  return nullptr;
}

void set_entry(char* entry, std::int32_t offset, std::int32_t size) {
  put_i32(entry + k_entry_offset_at, offset);
  put_i32(entry + k_entry_data_size_at, size);
}

std::string head_version(const std::string& path) { return txtfe::product_version_text(path.c_str()); }

}  // namespace paper_bin

// ---- map sections and the new-word list ---------------------------------------------------------

namespace pxe_utility {

int write_map_section(const char* name, const pron_map& map, char* buffer, std::int32_t capacity,
                      std::int32_t* position) {
  if (map.empty()) return ret_code(ec::ok);
  const std::string section = std::string("[") + name + "]\r\n" + map_lines(map);
  if (!fits(*position, static_cast<std::int64_t>(section.size()), capacity)) return ret_code(ec::caller_buffer_too_small);
  std::memcpy(buffer + *position, section.data(), section.size());
  *position += static_cast<std::int32_t>(section.size());
  return ret_code(ec::ok);
}

int write_number_replace_section(isu_paper_base* paper, char* buffer, std::int32_t capacity, std::int32_t* position) {
  return write_map_section("number_replace", paper->used_number_replace, buffer, capacity, position);
}

int write_vocabulary_section(isu_paper_base* paper, char* buffer, std::int32_t capacity, std::int32_t* position) {
  return write_map_section("vocabulary", paper->word_prons, buffer, capacity, position);
}

pron_map repword_section_map(const isu_paper_base& paper) {
  pron_map out;
  for (const auto& [key, values] : paper.repword_prons) {
    std::set<std::string> kept(values.begin(), values.end());
    auto known = paper.word_prons.find(key);
    if (known != paper.word_prons.end())
      for (const std::string& v : known->second) kept.erase(v);
    if (!kept.empty()) out[key] = pron_list(kept.begin(), kept.end());
  }
  return out;
}

int write_repword_section(isu_paper_base* paper, char* buffer, std::int32_t capacity, std::int32_t* position) {
  return write_map_section("repword_vocabulary", repword_section_map(*paper), buffer, capacity, position);
}

int write_new_word_list(isu_paper_base* paper, char* buffer, std::int32_t* size) {
  const std::string lines = map_lines(paper->new_words);
  if (static_cast<std::int64_t>(lines.size()) >= *size) return ret_code(ec::caller_buffer_too_small);
  if (!lines.empty()) std::memcpy(buffer, lines.data(), lines.size());
  *size = static_cast<std::int32_t>(lines.size());
  return ret_code(ec::ok);
}

// ---- the writer ---------------------------------------------------------------------------------

namespace {

int look_up_dictionaries(paper_parse_context* u, isu_paper_base* paper) {
  struct row {
    const std::string* name;
    sres::dict_res_i** slot;
    const char* missing;
  } rows[] = {
      {&u->vars->embed_dict, &paper->embed_dict_res, "pxe_utility::initialize Cannot find embed_dict_res"},
      {&u->vars->customer_dict, &paper->customer_dict_res, "pxe_utility::initialize Cannot find customer_dict_res"},
      {&u->vars->word_replace_res, &paper->word_replace_res, "pxe_utility::initialize Cannot find word_replace_res"},
      {&u->vars->word_replace_dict, &paper->word_replace_dict_res,
       "pxe_utility::initialize Cannot find word_replace_dict_res"},
  };
  for (const row& r : rows) {
    *r.slot = find_dict(u->package, *r.name);
    if (!*r.slot) {
      log_error("%s", r.missing);
      return ret_code(ec::res_not_exist);
    }
  }
  return ret_code(ec::ok);
}

// Fetches every "node" of the standard paper and makes its parser.
int produce_parsers(paper_info_mgr_i* tree, std::int32_t paper_type, tree_node_factory* factory) {
  DOMElement* root = tree->get_root();
  const int count = tree->count_descendants(root, "node", paper_info_mgr_i::kind_paper);
  if (count <= 0) {
    log_error("pxe_utility::output_forest there is no node in std_paper!");
    return ret_code(ec::ex_paper_format);
  }
  for (int i = 0; i < count; ++i) {
    DOMElement* node = tree->get_descendant(root, i, "node", paper_info_mgr_i::kind_paper);
    if (!node) {
      log_error("pxe_utility::output_forest get node from std_paper falied!");
      return ret_code(ec::fail);
    }
    std::string name;
    if (get_private_attr_text("node_name", node, &name) != 0) name.clear();
    if (paper_type == k_word_paper && name == "word") {
      std::string content;
      if (const int rc = get_private_attr_text("content", node, &content)) return rc;
      if (!std::all_of(content.begin(), content.end(), word_byte_allowed)) return ret_code(ec::ex_paper_content);
    }
    if (const int rc = factory->produce(name.c_str(), node)) return rc;
  }
  return ret_code(ec::ok);
}

int process_parsers(tree_node_factory* factory) {
  for (std::int32_t priority = factory->max_priority(); priority >= 0; --priority)
    for (auto& [name, parser] : *factory) {
      if (parser->get_priority() != priority) continue;
      if (const int rc = parser->process()) {
        log_error("pxe_utility::output_forest node %s process failed!", name.c_str());
        return rc;
      }
    }
  return ret_code(ec::ok);
}

// Sentence papers: the first pronunciation of every content word, cut into tokens.
int build_sentence_tokens(paper_parse_context* u, isu_paper_base* paper) {
  std::string text;
  for (const std::string& w : paper->content_words) {
    auto it = paper->word_prons.find(w);
    if (it == paper->word_prons.end() || it->second.empty()) {
      log_error("pxe_utility::output_forest word \"%s\" has no pronunciation!", w.c_str());
      return ret_code(ec::ex_oov_words);
    }
    text += it->second.front() + " ";
  }
  u->texts.clear();
  if (const int rc = output_forest::do_split(text, &u->texts)) {
    log_error("output_forest::do_split error!");
    return rc;
  }
  for (const std::string& token : u->texts) {
    if (token.empty()) continue;
    u->table.emplace(token, std::vector<std::string>{token});
    u->text += token + " ";
  }
  scom::trim_blank(u->text);
  return ret_code(ec::ok);
}

int write_head(char* bin, std::int32_t capacity, std::int32_t lm_switch, std::int32_t paper_type,
               tree_node_factory* factory, std::int32_t* position) {
  if (capacity <= paper_bin::k_head_size) return ret_code(ec::caller_buffer_too_small);
  const std::string norvutil =
      win::DllNameToFile(scom::path_join(scom::module_dir(scom::k_this_module), "Norvutil.dll"));
  put_text(bin + paper_bin::k_version_at, paper_bin::head_version(norvutil));
  put_text(bin + paper_bin::k_format_at, paper_bin::k_format_text);
  put_text(bin + paper_bin::k_tag_at, paper_bin::k_tag_text);
  put_i32(bin + paper_bin::k_zero_at, 0);
  put_i32(bin + paper_bin::k_data_offset_at, 0);
  put_i32(bin + paper_bin::k_entry_count_offset, 0);
  *position = paper_bin::k_head_size;
  if (const int rc = add_entry(bin, capacity, position, "NEW_WORDS")) return rc;
  if (lm_switch == 0) {
    if (!fits(*position, 2 * paper_bin::k_entry_size, capacity)) return ret_code(ec::caller_buffer_too_small);
    const bool sentence = paper_type == k_sentence_paper;
    add_entry(bin, capacity, position, sentence ? "SENT_FORWARD_LM" : "FORWARD_LM");
    add_entry(bin, capacity, position, sentence ? "SENT_BACKWARD_LM" : "BACKWARD_LM");
  }
  for (auto& entry : *factory)
    if (const int rc = entry.second->out_to_head(bin, capacity, position)) return rc;
  put_i32(bin, *position);
  put_i32(bin + paper_bin::k_entry_count_offset, (*position - paper_bin::k_head_size) / paper_bin::k_entry_size);
  return ret_code(ec::ok);
}

}  // namespace

int initialize(std::int32_t* bin_size, char* words, paper_parse_context* u, paper_info_mgr_i* tree,
               std::int32_t paper_type, std::int32_t number_forecast, std::int32_t lm_switch, char* bin,
               std::int32_t* words_size) {
  if (!bin_size || !words || !u || !u->vars || !tree || !bin || !words_size) return ret_code(ec::invalid_arg);
  isu_paper_base paper;
  tree_node_factory factory;
  if (const int rc = look_up_dictionaries(u, &paper)) return rc;
  paper.res_pack = u->package;
  paper.paper_type = paper_type;
  paper.forecast_numbers = number_forecast == 1;
  paper.tts_front_helper = tts_front_helper_instance();
  factory.set_tree(tree);
  factory.set_paper(&paper);
  factory.init();
  if (const int rc = output_forest::parse_nodes(tree, paper_type, &factory)) return rc;
  if (paper_type == k_sentence_paper)
    if (const int rc = build_sentence_tokens(u, &paper)) return rc;

  const std::int32_t capacity = *bin_size;
  std::int32_t position = 0;
  if (const int rc = write_head(bin, capacity, lm_switch, paper_type, &factory, &position)) return rc;
  if (const int rc = output_decdictres(&position, u, &paper, bin, capacity, lm_switch)) return rc;
  for (auto& entry : factory)
    if (const int rc = entry.second->out_to_bin(bin, capacity, &position)) return rc;
  put_i32(bin + paper_bin::k_data_offset_at, position);
  for (auto& entry : factory)
    if (const int rc = entry.second->out_to_text(bin, capacity, &position)) return rc;
  if (const int rc = write_number_replace_section(&paper, bin, capacity, &position)) return rc;
  if (const int rc = write_vocabulary_section(&paper, bin, capacity, &position)) return rc;
  if (const int rc = write_repword_section(&paper, bin, capacity, &position)) return rc;
  if (static_cast<std::int64_t>(capacity) < static_cast<std::int64_t>(position) + 16)
    return ret_code(ec::buffer_too_small);
  md5_ctx md5;
  md5_init(&md5);
  md5_update(&md5, bin, static_cast<std::size_t>(position));
  md5_final(&md5);
  const std::string digest = md5_digest(&md5);
  std::memcpy(bin + position, digest.data(), 16);
  std::int32_t words_written = *words_size;
  if (const int rc = write_new_word_list(&paper, words, &words_written)) return rc;
  *bin_size = position + 16;
  *words_size = words_written;
  return ret_code(ec::ok);
}

}  // namespace pxe_utility

// ---- the sentence tokeniser ---------------------------------------------------------------------

namespace output_forest {

int parse_nodes(paper_info_mgr_i* tree, std::int32_t paper_type, tree_node_factory* factory) {
  if (!tree || !factory) return ret_code(ec::invalid_arg);
  if (const int rc = pxe_utility::produce_parsers(tree, paper_type, factory)) return rc;
  return pxe_utility::process_parsers(factory);
}

int do_split(const std::string& text, std::vector<std::string>* tokens) {
  std::string current;
  auto store = [&](bool trim) {
    if (trim) trim_token(&current);
    if (!current.empty()) tokens->push_back(current);
    current.clear();
  };
  auto digit_at = [&](std::size_t i) { return i < text.size() && pxe_text::is_digit(text[i]); };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (pxe_text::is_upper(c)) {
      current += static_cast<char>(c - 'A' + 'a');
    } else if (pxe_text::is_lower(c) || pxe_text::is_digit(c) || c == '\'' || c == '-' || c == '.' || c == '|') {
      current += c;
    } else if (c == '\n' || c == '\t') {
      store(false);
    } else if (c == '(') {
      store(false);
      current = "(";
    } else if (c == ')') {
      current += c;
      store(false);
    } else if (c == ',') {
      if (i > 0 && digit_at(i - 1) && digit_at(i + 1)) {
        std::size_t before = 0, after = 0;
        while (before < i && pxe_text::is_digit(text[i - 1 - before])) ++before;
        while (digit_at(i + 1 + after)) ++after;
        if (before <= 2 && after == 4) store(true);
        else current += c;
      } else {
        store(true);
      }
    } else if (c == ':') {
      if (i > 0 && digit_at(i - 1) && digit_at(i + 1)) {
        current += c;
      } else {
        store(false);
        tokens->push_back("(lm)");
      }
    } else {
      store(true);
    }
  }
  store(true);
  return scom::ret_code(scom::ec::ok);
}

}  // namespace output_forest
