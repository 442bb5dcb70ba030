/*
 * Turns the raw bytes of one paper into a parsed paper tree. init loads the configuration, obtains
 * the tree manager and wires the shared context parser_ to a node factory; ready then notes where
 * the paper's bytes lie, and first_run refuses to start without both. In first_run the data
 * travels through parser_.paper_text: get_paper_content fills it, split_node cuts it into elements
 * held by the factory, parse_node runs their parsers and check_category runs the checker. reset
 * drops the paper but keeps the factory, while clear and fini remove it, so init must come before
 * another run.
 */
#include "engine/text/textproc/module/text_proc.h"

#include <cctype>
#include <cstring>
#include <string_view>
#include <vector>

#include "engine/control/named/heap_forms.h"
#include "engine/control/named/named.h"
#include "engine/control/named/named_data.h"
#include "engine/data/datatrees/eva_data_mgr_i.h"
#include "engine/data/datatrees/paper_info_mgr_i.h"
#include "engine/framework/cfg_holder.h"
#include "engine/framework/cipher.h"
#include "engine/framework/getters.h"
#include "engine/framework/log.h"
#include "engine/framework/log_impl.h"
#include "engine/framework/ret_code.h"
#include "engine/framework/srconf.h"
#include "engine/framework/text.h"
#include "engine/framework/trace.h"
#include "engine/resmanage/res_pack_if.h"
#include "engine/text/textproc/module/paper_tree.h"
#include "engine/text/textproc/pt_values.h"
#include "engine/text/textproc/utf8togbk.h"

namespace textproc {

namespace {

using scom::ret_code;
namespace ec = scom::ec;

// get_param passes one of these groups together with the state number to pt_name_of.
constexpr int k_group_paper_type = 0;
// The brackets belong to the constant, because split_node compares it at the position of a '['.
constexpr std::string_view k_rec_paper_tag = "[std_rec_paper]";
constexpr int k_group_lm_train = 4;

// Reads the slot on each call, so callers must allow for a null result.
cfg::srconf_i* path_config() { return static_cast<cfg::srconf_i*>(*pexa::get_srconf()); }

std::string log_folder_file(const char* name) {
  cfg::srconf_i* conf = path_config();
  return conf ? conf->log_file(name) : cfg::srconf::instance().log_file(name);
}

// A letter, a digit or a GB2312 Chinese character.
bool has_word_character(const std::string& text) {
  // Double bytes are stepped over in pairs. B0 A1 returns true, while the GBK comma A3 AC is
  // passed over whole because its lead lies below B0. A lead byte with nothing after it counts for
  // nothing.
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      if (std::isalnum(c)) return true;
      continue;
    }
    if (i + 1 < text.size()) {
      const auto d = static_cast<unsigned char>(text[i + 1]);
      if (c >= 0xB0 && c <= 0xF7 && d >= 0xA1 && d <= 0xFE) return true;
      // The trail byte must be skipped as well: in GBK it can be an ASCII value such as 0x41,
      // which the next turn would take for a letter.
      ++i;
    }
  }
  return false;
}

// Strips spaces and control bytes at both ends; text made only of these gives an empty string. The
// casts to unsigned keep GBK bytes, which are negative where char is signed, from passing the <=
// 0x20 test.
std::string trimmed(const std::string& text) {
  std::size_t b = 0, e = text.size();
  while (b < e && static_cast<unsigned char>(text[b]) <= 0x20) ++b;
  while (e > b && static_cast<unsigned char>(text[e - 1]) <= 0x20) --e;
  return text.substr(b, e - b);
}

// Assembles the value byte by byte, so p needs no alignment and the host's byte order does not
// matter: CC 00 00 00 gives 204. The top byte is widened to unsigned first, since 0x80 or more
// shifted by 24 does not fit an int.
std::int32_t read_le32(const char* p) {
  const auto* u = reinterpret_cast<const unsigned char*>(p);
  return static_cast<std::int32_t>(u[0] | (u[1] << 8) | (u[2] << 16) | (static_cast<std::uint32_t>(u[3]) << 24));
}

sres::SRes_Pack* find_package(const std::string& name) {
  auto* mngr = static_cast<sres::SRes_Pack_Mngr*>(*pexa::get_res_pack_mngr());
  return mngr ? mngr->find_package(name.c_str()) : nullptr;
}

// Keeps a module logger that already exists, so constructing further objects does not read the
// logger configuration again. Without a path configuration nothing is opened.
void open_logger_once() {
  if (scom::module_logger()) return;
  cfg::srconf_i* conf = path_config();
  if (!conf) return;
  const std::string file = conf->log_file("textproc.log");
  Log_Cfg_T base(file.c_str(), "Pexa Engine logging");
  log_cfg_read_section(&base, conf->cfg_file("textproc.cfu").c_str(), "logger");
}

}  // namespace

// Types 4 and 7 share one root. On null, first_run logs the failure, creates no root and still
// goes on to its steps.
const char* root_name_of(int paper_type) {
  switch (paper_type) {
    case 1: return "read_chapter";
    case 2: return "choices";
    case 3: return "free_choice";
    case 4:
    case 7: return "read_word";
    case 5: return "topic";
    case 6: return "read_sentence";
    case 8: return "read_syllable";
    default: return nullptr;
  }
}

// The name has to be set before init, which looks up this module's configuration unit by name_.
text_proc::text_proc() {
  set_name("textproc");
  open_logger_once();
}

// The checker and factory are owned here and deleted; the tree manager came from data_mngr_create
// and has to go back by the same name. After fini all three are null and nothing is left to do.
text_proc::~text_proc() {
  delete checker_;
  delete factory_;
  if (paper_info_) scom::data_mngr_release("paper_info_mgr", paper_info_);
}

// Needs pt_map_ filled first, because set_paper_type translates the configured name through it.
// With an empty parser_type the paper type stays as it was, so a type given through set_param
// survives a reset.
int text_proc::take_config() {
  md5_check_ = config_.is_md5_check;
  engine_language_ = pt_value_of(config_.engine_type.c_str());
  if (!config_.parser_type.empty()) {
    if (const int rc = set_paper_type(config_.parser_type)) return rc;
  }
  res_package_ = find_package(config_.res.package);
  if (!res_package_) {
    log_error("text_proc::init can't find res package %s", config_.res.package.c_str());
    return ret_code(ec::resource_missing);
  }
  return 0;
}

int text_proc::init() {
  func_trace trace("text_proc::init");
  perf_timer timer("text_proc::init");
  if (auto* holder = static_cast<cfg_holder*>(*pexa::get_cfg_holder())) global_unit_ = holder->find(name_);
  if (const int rc = config_.load_cfg_vars(global_unit_, module_unit_, common_unit_)) return rc;
  // clear leaves the tree manager in place, so an init after clear takes up the same one.
  if (!paper_info_) paper_info_ = static_cast<paper_info_mgr_i*>(scom::data_mngr_create("paper_info_mgr"));
  if (!paper_info_) {
    log_error("text_proc::init acquire_if paper_info_ failed!");
    return ret_code(ec::fail);
  }
  pt_map_.clear();
  if (const int rc = init_pt_map()) return rc;
  if (const int rc = take_config()) return rc;
  // The context must be complete before the factory is given it and initialised. It receives the
  // addresses of config_ and pools_, which are members and so live as long as parser_ does.
  parser_.set_config(&config_);
  parser_.set_attr_pools(&pools_);
  parser_.set_res_package(res_package_);
  parser_.set_paper_type(paper_type_);
  delete factory_;
  factory_ = new node_factory();
  factory_->set_paper_info(paper_info_);
  factory_->set_parser(&parser_);
  if (const int rc = factory_->init()) return rc;
  // ready asks parser_ for this record and hangs it on the evaluation item.
  parser_.open_error_info();
  return module_base::init();
}

// Pairs the two '|' lists by position: users "a|b" with engines "x|y" map a to x and b to y. A
// user name listed twice keeps its last partner. The map is not emptied here; init and reset do
// that before the call.
int text_proc::init_pt_map() {
  std::vector<std::string> users, engines;
  scom::split_str("|", config_.pt_user.c_str(), &users, true, true);
  scom::split_str("|", config_.pt_engine.c_str(), &engines, true, true);
  if (users.size() != engines.size()) {
    log_error("text_proc::init_pt_map in configure pt_user size isn't equal to pt_engine size!");
    return ret_code(ec::invalid_config);
  }
  for (std::size_t i = 0; i < users.size(); ++i) pt_map_[users[i]] = engines[i];
  return 0;
}

// A name without an entry in pt_map_ is looked up as it stands. On any failure the result is -1
// and paper_type_ keeps its old value.
int text_proc::set_paper_type(const std::string& text) {
  std::string name = text;
  if (auto it = pt_map_.find(name); it != pt_map_.end()) name = it->second;
  if (name.empty()) return -1;
  const int value = pt_value_of(name.c_str());
  if (value < 0) return -1;
  paper_type_ = value;
  return 0;
}

int text_proc::set_param(const char* name, const char* value) {
  if (!name || !*name) {
    log_error("text_proc::set_param name is empty!");
    return ret_code(ec::invalid_arg);
  }
  if (!value || !*value) {
    log_error("text_proc::set_param value is empty!");
    return ret_code(ec::invalid_arg);
  }
  // Only the paper type can be set; "lm_train" can be read through get_param but is worked out by
  // first_run.
  if (std::strcmp(name, "parser_type") != 0) {
    log_error("text_proc::set_param invald param! - \"%s\", \"%s\"", name, value);
    return ret_code(ec::invalid_arg);
  }
  set_paper_type(value);
  // parser_ is told the type separately, so it has to be passed on after each change.
  parser_.set_paper_type(paper_type_);
  return ret_code(ec::ok);
}

int text_proc::get_param(const char* name, char* value, int* length) {
  if (!name || !*name) {
    log_error("text_proc::get_param name is empty!");
    return ret_code(ec::invalid_arg);
  }
  if (!value || !length) return ret_code(ec::invalid_pointer);
  // The copy below is checked against this fixed minimum only, so every name pt_name_of can return
  // here must stay shorter than k_param_buffer.
  if (*length < static_cast<int>(k_param_buffer)) {
    log_error("text_proc::get_param value buffer len is not enough! - %d < MAX_PARAM_NAME(%d)", *length,
              static_cast<int>(k_param_buffer));
    return ret_code(ec::caller_buffer_too_small);
  }
  int group, state;
  if (std::strcmp(name, "parser_type") == 0) {
    group = k_group_paper_type;
    state = paper_type_;
  } else if (std::strcmp(name, "lm_train") == 0) {
    group = k_group_lm_train;
    state = lm_train_state_;
  } else {
    log_error("text_proc::get_param invald param! - \"%s\"", name);
    return ret_code(ec::invalid_arg);
  }
  const char* text = pt_name_of(group, state);
  if (!text) {
    log_error("text_proc::get_param invald value enum! - \"%s\", \"%d\"", name, state);
    return ret_code(ec::invalid_arg);
  }
  const std::size_t n = std::strlen(text);
  std::memcpy(value, text, n + 1);
  *length = static_cast<int>(n);
  log_debug("text_proc::get_param \"%s\", \"%s\", len = %d", name, value, *length);
  return ret_code(ec::ok);
}

// The tree's own pools come first because fini clears pools_, while values put on evaluation nodes
// belong to the evaluation.
heap_mgr* text_proc::eval_heap() {
  auto* data = static_cast<eva_data_mgr_i*>(data_);
  heap_mgr* heap = data ? node_heap(data->get_root()) : nullptr;
  return heap ? heap : &pools_;
}

DOMElement* text_proc::paper_node() {
  auto* data = static_cast<eva_data_mgr_i*>(data_);
  DOMElement* item = data ? data->current_item() : nullptr;
  return item ? data->find_by_path("NODE_PAPER", item) : nullptr;
}

// Once it has succeeded, further calls return at once until reset clears ready_, so a new item
// needs a reset first.
int text_proc::ready() {
  func_trace trace("text_proc::ready");
  if (ready_) return 0;
  auto* data = static_cast<eva_data_mgr_i*>(data_);
  DOMElement* item = data ? data->current_item() : nullptr;
  if (!item) {
    log_error("text_proc::run The current eval item is NULL!");
    return ret_code(ec::fail);
  }
  // Hung on the item before the paper is looked at, so that what later steps set in the record can
  // be found there even when the run fails.
  if (paper_error_info* record = parser_.error_info()) {
    // The record is this object's for its whole life; an older pointer on the node is replaced
    // unread.
    DOMElement* error_node = data->create_by_path("error_info", item, 1, 0, 0);
    const int rc = error_node ? set_node_error_info(eval_heap(), error_node, content_slot(data), record)
                              : ret_code(ec::fail);
    if (rc != 0) {
      log_error("text_proc::ready eva_data_mgr_inst_->set_ptr_content failed");
      return rc;
    }
  }
  DOMElement* paper = data->find_by_path("NODE_PAPER", item);
  void* bytes = nullptr;
  std::int32_t size = 0;
  if (!paper || get_content_ptr(data, paper, &bytes) != 0 || get_ref_attr(data, paper, "content_size", &size, nullptr) != 0 ||
      !bytes || size <= 0)
    return ret_code(ec::fail);
  // Only the pointer is kept, so the item's bytes must stay in place until first_run has read
  // them.
  paper_data_ = static_cast<const char*>(bytes);
  paper_size_ = size;
  ready_ = true;
  return 0;
}

int text_proc::first_run(int) {
  func_trace trace("text_proc::first_run");
  perf_timer timer("text_proc::first_run");
  if (!factory_) {
    log_error("text_proc::first_run the module was cleared; init it again before running.");
    return ret_code(ec::fail);
  }
  if (!ready_) {
    log_error("text_proc::run You cannot start. Do you \"prepare\" before running?");
    return ret_code(ec::fail);
  }
  auto* data = static_cast<eva_data_mgr_i*>(data_);
  DOMElement* paper = paper_node();
  // A paper tree restored with the evaluation (not this module's) stays as it is.
  void* restored = nullptr;
  // After an earlier run of this object the pointer equals paper_info_, and the paper is parsed
  // again. Any other tree ends the run here with success, before lm_train_state_ is worked out.
  if (paper && get_attr_pointer("paper_info", paper, &restored) == 0 && restored && restored != paper_info_) return 0;

  const char* root = root_name_of(paper_type_);
  DOMElement* root_node = nullptr;
  if (root) {
    // An existing root is used again; a new one is made only when the tree has none, and its
    // storage comes from pools_.
    root_node = paper_info_->get_root();
    if (!root_node) {
      const int rc = paper_info_->create_root(root, &root_node, &pools_);
      if (!root_node) {
        log_error("text_proc::first_run Create paper_info  root failed! Err[0x%x]", rc);
        return rc ? rc : ret_code(ec::fail);
      }
    }
  } else {
    log_error("text_proc::first_run Create paper_info  root failed! Err[0x%x]", 0);
  }
  // The checker is built for each run because set_param may have changed the paper type since the
  // last one.
  delete checker_;
  checker_ = new category_check_strategy(paper_type_);
  checker_->set_parser(&parser_);
  checker_->set_paper_info(paper_info_);

  struct step {
    int (text_proc::*run)();
    const char* failed;
  };
  // The order is fixed, as each step works on what the one before it left. The first non-zero
  // result is returned, and the tree is then not hung on the paper node.
  const step steps[] = {
      {&text_proc::get_paper_content, "text_proc::first_run get_paper_content failed!"},
      {&text_proc::split_node, "text_proc::first_run split_node failed!"},
      {&text_proc::parse_node, "text_proc::first_run parse_node failed!"},
      {&text_proc::check_category, "text_proc::first_run check_category failed!"},
  };
  for (const step& s : steps) {
    if (const int rc = (this->*s.run)()) {
      log_error("%s", s.failed);
      return rc;
    }
  }
  // Training is on when an "lmtext" element was accepted, or for the types choices, topic and
  // read_sentence. A read_chapter paper (type 1) without that element gives "lm_training_off".
  const bool lm_on = parser_.node_name_set.count("lmtext") != 0 || paper_type_ == 2 || paper_type_ == 5 ||
                     paper_type_ == 6;
  lm_train_state_ = pt_value_of(lm_on ? "lm_training_on" : "lm_training_off");
  if (data && paper) data->set_paper_info(paper, paper_info_);
  if (config_.is_save_std_paper) tree::paper_tree(paper_info_).save_xml(log_folder_file("paper_info.xml").c_str());
  return 0;
}

// Fills parser_.paper_text with GBK text in one of two ways: with md5_check_ the paper is binary
// with its digest at the end, otherwise it is plain text whose encoding is checked first.
int text_proc::get_paper_content() {
  DOMElement* paper = paper_node();
  if (!paper) {
    log_error("text_proc::get_paper_content get current paper node from data_mngr failed!");
    return ret_code(ec::fail);
  }
  paper_error_info* record = parser_.error_info();
  if (md5_check_) {
    has_bom_ = 0;
    if (paper_size_ <= k_digest_size) {
      log_error("text_proc::get_paper_content paper length is invalid when checking: text[%d] < %d.", paper_size_,
                k_digest_size + 1);
      return ret_code(ec::data_size);
    }
    // The digest covers everything before itself: for a paper of 1000 bytes body is 984, and the
    // last 16 bytes are compared.
    const int body = paper_size_ - k_digest_size;
    md5_ctx ctx;
    md5_init(&ctx);
    md5_update(&ctx, paper_data_, static_cast<std::size_t>(body));
    md5_final(&ctx);
    if (std::memcmp(md5_digest(&ctx).data(), paper_data_ + body, k_digest_size) != 0) {
      log_error("text_proc::get_paper_content The paper is illegal!");
      return ret_code(ec::ex_paper_content);
    }
    // The text begins at the offset the head gives; a head that does not fit, or an offset
    // outside the paper, gives no text to read.
    std::int32_t text_at = -1;
    // The field takes bytes 200 to 203, so it may be read only when there are at least 204 bytes.
    if (paper_size_ >= k_bin_min_size) text_at = read_le32(paper_data_ + k_bin_text_offset_field);
    // With body 984 and offset 204 the text is 780 bytes long. A paper of 210 bytes has body 194,
    // so no offset can pass both bounds. An offset equal to body passes and gives an empty text,
    // which is refused further down.
    if (paper_size_ < k_bin_min_size || text_at < k_bin_min_size || text_at > body) {
      log_error("text_proc::get_paper_content the binary paper's text offset %d lies outside [%d, %d]!", text_at,
                k_bin_min_size, body);
      return ret_code(ec::ex_paper_content);
    }
    parser_.paper_text.assign(paper_data_ + text_at, static_cast<std::size_t>(body - text_at));
    if (const int rc = put_bin_paper_data(eval_heap(), paper, paper_data_)) {
      log_error("text_proc::get_paper_content --> \"set binary data failed!\"");
      return rc;
    }
    // The stored size is that of the binary part in front of the text, not of the whole paper.
    if (const int rc = put_heap_value(eval_heap(), "ATTR_BIN_PAPER_SIZE", paper, text_at, tree::k_flag_value)) {
      log_error("text_proc::get_paper_content --> \"set binary data size failed!\"");
      return rc;
    }
    if (const int rc = put_heap_bool(eval_heap(), "ATTR_OLD_PAPER", paper, paper_data_[k_bin_version_offset] == '5')) {
      log_error("text_proc::get_paper_content --> \"set old paper flag failed!\"");
      return rc;
    }
  } else {
    if (const int rc = check_encoding_type()) {
      log_error("text_proc::get_paper_content The paper encoding is illegal!");
      return rc;
    }
    // Text without a mark is taken over as GBK; marked text is converted from behind its three
    // mark bytes.
    if (!has_bom_) {
      parser_.paper_text.assign(paper_data_, static_cast<std::size_t>(paper_size_));
    } else if (utf8togbk(paper_data_ + 3, static_cast<std::size_t>(paper_size_ - 3), &parser_.paper_text) != 0) {
      log_error("text_proc::get_paper_content convert utf-8 to ansi failed!");
      return ret_code(ec::ex_paper_content);
    }
  }
  if (parser_.paper_text.empty()) {
    if (record) record->set(2, 1, 0, 0);
    log_error("text_proc::get_paper_content Data length is invalid: text[%d].", 0);
    return ret_code(ec::data_size);
  }
  return 0;
}

// A marked paper is accepted without a scan, leaving its contents to the conversion. Otherwise
// every byte must be ASCII or part of a GBK pair: D6 D0 passes, but in a paper ending in E4 B8 AD
// the first two bytes form a pair and AD is left without a trail byte, so it is refused.
int text_proc::check_encoding_type() {
  const auto* p = reinterpret_cast<const unsigned char*>(paper_data_);
  if (paper_size_ >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) {
    has_bom_ = 1;
    return 0;
  }
  for (int i = 0; i < paper_size_; ++i) {
    const unsigned char c = p[i];
    if (c < 0x80) continue;
    const bool lead = c >= 0x81 && c <= 0xFE;
    const bool trail = lead && i + 1 < paper_size_ &&
                       ((p[i + 1] >= 0x40 && p[i + 1] <= 0x7E) || (p[i + 1] >= 0x80 && p[i + 1] <= 0xFE));
    if (!trail) {
      if (paper_error_info* record = parser_.error_info()) record->set(1, 0, 0, 0);
      log_error("text_proc::check_encoding_type utf-8 no BOM head or the paper encoding is illegal!");
      return ret_code(ec::ex_paper_format);
    }
    ++i;
  }
  has_bom_ = 0;
  return 0;
}

// The name is recorded only after the factory has accepted the element, since first_run reads
// node_name_set to decide on training.
int text_proc::produce_element(const std::string& name, const std::string& text) {
  if (!has_word_character(text)) return ret_code(ec::ex_paper_content);
  if (const int rc = factory_->produce(name, text)) return rc;
  parser_.node_name_set.insert(name);
  return 0;
}

// Each element runs from its '[' to the next '[' or the end. In "[word]cat [content]dog" the tags
// open at 0 and 10, the first closes at 5, and the four bytes between give the body "cat" after
// trimming. Positions count from the trimmed text.
int text_proc::split_node() {
  log_debug("text_proc::split_node Enter.");
  paper_error_info* record = parser_.error_info();
  const std::string text = trimmed(parser_.paper_text);
  if (text.empty()) {
    if (record) record->set(2, 1, 0, 0);
    log_error("text_proc::split_node there is no content in paper!");
    return ret_code(ec::ex_paper_content);
  }
  const bool chinese = engine_language_ == 1;
  const std::string untagged = chinese ? "content_cn" : "content";
  std::vector<std::size_t> opens;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] == '[') opens.push_back(i);
  auto untagged_element = [&](const std::string& part) {
    if (!has_word_character(part)) return static_cast<int>(ret_code(ec::ex_paper_content));
    log_warning("text_proc::split_node lost node tag [] before node!");
    return produce_element(untagged, part);
  };
  if (opens.empty()) return untagged_element(text);
  // Text in front of the first tag becomes an element of its own, under the default content name.
  if (opens.front() > 0) {
    if (const int rc = untagged_element(text.substr(0, opens.front()))) return rc;
  }
  for (std::size_t k = 0; k < opens.size(); ++k) {
    const std::size_t p = opens[k];
    // The standard recording's recognised paper is a binary image to the end of the text (an
    // imitation paper, as the engine writes one): its bytes are no tags.
    if (text.compare(p, k_rec_paper_tag.size(), k_rec_paper_tag) == 0) opens.resize(k + 1);
    // Cutting the list to k + 1 entries makes q the end of the text and this turn the last one.
    const std::size_t q = k + 1 < opens.size() ? opens[k + 1] : text.size();
    // The ']' must come before the next '[', or the name would run into the following element.
    const std::size_t close = text.find(']', p);
    if (close == std::string::npos || close >= q) {
      if (record) record->set(3, 1, 0, 0);
      log_error("text_proc::split_node missed a ']' after pos %d!", static_cast<int>(p));
      return ret_code(ec::ex_paper_content);
    }
    std::string name = text.substr(p + 1, close - p - 1);
    // Tagged content then gets the same name as untagged content in a Chinese paper.
    if (chinese && name == "content") name = "content_cn";
    const std::string body = trimmed(text.substr(close + 1, q - close - 1));
    // An empty element is skipped without entering node_name_set, so an empty [lmtext] does not
    // switch training on. If nothing else remains, parse_node refuses the paper.
    if (body.empty()) {
      log_warning("text_proc::split_node node %s is empty!", name.c_str());
      continue;
    }
    // Unlike an empty body, one made only of punctuation fails the whole paper.
    if (!has_word_character(body)) return ret_code(ec::ex_paper_content);
    if (const int rc = factory_->produce(name, body)) {
      if (record) record->set(3, 6, 0, 0);
      return rc;
    }
    parser_.node_name_set.insert(name);
  }
  return 0;
}

int text_proc::parse_node() {
  if (factory_->count() == 0) {
    log_error("text_proc::parse_node there is no node in paper!");
    return ret_code(ec::ex_paper_format);
  }
  // Each level takes a full pass over the factory, from the highest down: with a max_level of 2
  // the passes are 2, 1, 0. All parsers of a level have finished before a lower one starts, and
  // each goes through init, process and fini before its neighbour begins.
  for (int level = factory_->max_level(); level >= 0; --level) {
    for (auto it = factory_->begin(); it != factory_->end(); ++it) {
      node_parser_i* parser = it->second;
      if (parser->level() != level) continue;
      if (const int rc = parser->init()) {
        log_error("text_proc::parse_node node %s init failed!", it->first.c_str());
        return rc;
      }
      if (const int rc = parser->process()) {
        log_error("text_proc::parse_node node %s process failed!", it->first.c_str());
        return rc;
      }
      if (const int rc = parser->fini()) {
        log_error("text_proc::parse_node node %s fini failed!", it->first.c_str());
        return rc;
      }
    }
  }
  return 0;
}

// When init or process fails, fini is not called here; reset and clear call it before deleting the
// checker.
int text_proc::check_category() {
  if (!checker_) return 0;
  if (const int rc = checker_->init()) {
    log_error("text_proc::check_category init failed!");
    return rc;
  }
  if (const int rc = checker_->process()) {
    log_error("text_proc::check_category process failed!");
    return rc;
  }
  if (const int rc = checker_->fini()) {
    log_error("text_proc::check_category fini failed!");
    return rc;
  }
  return 0;
}

int text_proc::reset() {
  if (!factory_) {
    log_error("text_proc::reset the module was cleared; init it again before reset.");
    return ret_code(ec::fail);
  }
  // The map is rebuilt before take_config, which needs it to translate the configured paper type.
  pt_map_.clear();
  if (const int rc = init_pt_map()) return rc;
  lm_train_state_ = 1;
  if (const int rc = take_config()) return rc;
  if (paper_info_) paper_info_->clear_paper();
  // The context is emptied first and then given its configuration, pools, package and type again,
  // followed by the factory.
  parser_.reset();
  parser_.set_config(&config_);
  parser_.set_attr_pools(&pools_);
  parser_.set_res_package(res_package_);
  parser_.set_paper_type(paper_type_);
  factory_->reset();
  factory_->set_paper_info(paper_info_);
  factory_->set_parser(&parser_);
  if (checker_) {
    // After a successful run check_category has already called fini, so the checker must bear a
    // second call.
    checker_->fini();
    delete checker_;
    checker_ = nullptr;
  }
  has_bom_ = 0;
  // Makes first_run refuse until ready has fetched the next paper; the old pointer belonged to the
  // item and is only forgotten.
  ready_ = false;
  paper_data_ = nullptr;
  paper_size_ = 0;
  return 0;
}

// Leaves paper_info_ and pools_ alone. With factory_ null, first_run and reset report an error
// until init has run again.
int text_proc::clear() {
  if (factory_) {
    factory_->fini();
    delete factory_;
    factory_ = nullptr;
  }
  if (checker_) {
    checker_->fini();
    delete checker_;
    checker_ = nullptr;
  }
  pt_map_.clear();
  parser_.fini();
  return 0;
}

int text_proc::fini() {
  func_trace trace("text_proc::fini");
  // The tree goes before pools_.clear, because its root was created with storage from those pools.
  if (paper_info_) {
    paper_info_->clear_paper();
    scom::data_mngr_release("paper_info_mgr", paper_info_);
    paper_info_ = nullptr;
  }
  clear();
  pools_.clear();
  return module_base::fini();
}

}  // namespace textproc
