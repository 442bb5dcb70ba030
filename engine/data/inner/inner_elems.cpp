/*
 * Copies evaluation data from tree nodes into protobuf messages and back. When constructing, a
 * wrapper finds its node by name and reads the buffer, paper information, list or record there.
 * When parsing, it takes its name from the message, finds or creates the node and hangs new
 * objects on it, which it mostly keeps owning until release or reset. Feature lists reach their
 * nodes through the paper information, so the matching paper tree has to be parsed first, and a
 * user model needs its record to be on the tree already.
 */
#include "engine/data/inner/inner_elems.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "engine/data/heap/data_mngr_if.h"
#include "engine/data/inner/tree_values.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/framework/unique_stamp.h"
#include "engine/res/models/matrix_res.h"
#include "platform/base/mutex.h"

namespace data_format {

namespace {

constexpr std::int32_t k_store_kind = 0x101;
// Building and parsing feature lists both walk the nodes in this order. The stored pairs carry no
// mark of their node, so a different order on one side would give pairs to the wrong nodes.
constexpr const char* k_levels[] = {"syll", "word", "sentence"};
constexpr const char* k_rec_paper = "NODE_REC_PAPER";
constexpr const char* k_result_node = "NODE_RESULT";
// Attribute with the number of pairs a node takes when parsing; score_eftr and rej_eftr lists both
// use it.
constexpr const char* k_eftr_size = "score_eftr_size";

int no_memory() { return scom::ret_code(scom::ec::alloc_failed); }

// A null data manager gives a null node, so callers need one test for both cases.
DOMElement* find_below_eval(eva_data_mgr_i* dm, const std::string& path) {
  return dm ? dm->find_by_path(path.c_str(), dm->get_root()) : nullptr;
}

// The node below the evaluation root, created (marked for serialisation, and for output when
// asked) when it is absent.
DOMElement* find_or_create(eva_data_mgr_i* dm, const std::string& path, bool output) {
  if (!dm) return nullptr;
  DOMElement* node = dm->find_by_path(path.c_str(), dm->get_root());
  return node ? node : dm->create_by_path(path.c_str(), dm->get_root(), 1, output ? 1 : 0, 0);
}

// The bytes of a message's buffer field, at most its size field.
std::size_t carried(std::int32_t size, const std::string& buffer) {
  // The smaller of declared and real size wins: a size of 10 with 6 bytes gives 6, a size of 4
  // with 6 bytes gives 4, and a negative size gives 0.
  return size <= 0 ? 0 : std::min(static_cast<std::size_t>(size), buffer.size());
}

// The bytes a buffer holds, in order (empty when it holds none).
template <class Buffer>
std::string held_bytes(Buffer* buf) {
  // The lock spans the size query and the copy, so the size still holds when the bytes are taken.
  vek::RecursiveMutexLock g(buf->mutex());
  // Leaves room for a frame_head besides the data. The size comes back through the pointer and the
  // string is then cut to it.
  std::uint32_t size = buf->data_size() + static_cast<std::uint32_t>(sizeof(frame_head));
  std::string out(size, '\0');
  if (!buf->copy_out(out.data(), &size, false, true)) return std::string();
  out.resize(size);
  return out;
}

}  // namespace

// ---- audio and features ---------------------------------------------------------------------

namespace {

// Hands a pooled buffer back, emptied.
template <class Buffer>
void give_back(Buffer** buf, pool_map* heap) {
  // A null pointer is skipped, so release may run from parse_pb, reset and the destructor without
  // freeing a buffer twice.
  if (*buf) {
    (*buf)->finish();
    free_pooled(*buf, heap);
  }
  *buf = nullptr;
}

// Name, size and bytes of the buffer in the node's default data slot; -1 when there is none.
template <class Buffer, class Msg>
int build_buffer(eva_data_mgr_i* dm, const std::string& name, Msg* msg) {
  Buffer* buf = nullptr;
  DOMElement* node = find_below_eval(dm, name);
  // The filter takes this -1 as "no data" and leaves the element out of the message.
  if (!node || get_slot_data(dm, node, &buf) != 0 || !buf) return -1;
  const std::string bytes = held_bytes(buf);
  msg->set_name(name);
  msg->set_size(static_cast<std::int32_t>(bytes.size()));
  msg->set_buffer(bytes);
  return 0;
}

// Takes a buffer from the heap (513 and the line logged when there is none), hangs it in the
// node's default data slot and writes the message's whole values of unit bytes into it.
template <class Buffer, class Msg>
int parse_buffer(const Msg& msg, const std::string& name, eva_data_mgr_i* dm, pool_map* heap, Buffer** buf,
                 bool* parsed, const char* no_buffer, std::size_t unit, const std::function<void(Buffer*)>& prepare) {
  if (alloc_pooled(heap, buf) != 0 || !*buf) {
    *buf = nullptr;
    log_error("%s", no_buffer);
    return no_memory();
  }
  *parsed = true;
  // Runs before the first write, so a feature buffer has its dimensions by the time values arrive.
  if (prepare) prepare(*buf);
  // The parsed flag is already set, so reset hands the buffer back even if no node can be made.
  DOMElement* node = find_or_create(dm, name, false);
  if (!node) return -1;
  put_slot_data(heap, node, dm, *buf);
  // Cuts an incomplete last value: 7 bytes give 6 with a unit of 2 and 4 with a unit of 4. When
  // nothing is left, the node still gets the empty buffer.
  const std::size_t n = carried(msg.size(), msg.buffer()) / unit * unit;
  if (n) (*buf)->write(msg.buffer().data(), static_cast<std::uint32_t>(n));
  return 0;
}

}  // namespace

// By the time the base class is destroyed this override can no longer be reached, so a wrapper
// that owns objects calls its own release here.
inner_elem_audio::~inner_elem_audio() { release(); }
void inner_elem_audio::release() { give_back(&audio_buf_, heap_); }

int inner_elem_audio::construct_pb() {
  const int rc = build_buffer<audio_buffer>(data_mgr_, name_, &msg_);
  // Constructing hangs nothing on the tree, so a later reset has only the message to clear.
  if (rc == 0) parsed_ = false;
  return rc;
}

int inner_elem_audio::parse_pb() {
  // No name means the filter found no element for this wrapper; that counts as success and the
  // tree stays unchanged.
  if (!msg_.has_name()) return 0;
  name_ = msg_.name();
  // Without this, a second parse would overwrite the pointer and the first buffer could no longer
  // be handed back.
  if (parsed_) release();
  return parse_buffer<audio_buffer>(msg_, name_, data_mgr_, heap_, &audio_buf_, &parsed_,
                                    "data_format::inner_elem_audio::parse_pb::alloc_custom_type-->audio_buf_ is NULL!",
                                    2, nullptr);
}

inner_elem_order_ac_ftr::~inner_elem_order_ac_ftr() { release(); }
void inner_elem_order_ac_ftr::release() { give_back(&ac_ftr_buf_, heap_); }

int inner_elem_order_ac_ftr::construct_pb() {
  const int rc = build_buffer<feature_buffer<float>>(data_mgr_, name_, &msg_);
  if (rc == 0) parsed_ = false;
  return rc;
}

int inner_elem_order_ac_ftr::parse_pb() {
  if (!msg_.has_name()) return 0;
  name_ = msg_.name();
  if (parsed_) release();
  // The lambda refers to msg_ through m; this holds because parse_buffer calls it before returning
  // and does not change the message.
  const order_ac_ftr& m = msg_;
  return parse_buffer<feature_buffer<float>>(
      msg_, name_, data_mgr_, heap_, &ac_ftr_buf_, &parsed_,
      "data_format::inner_elem_order_ac_ftr::parse_pb::alloc_custom_type-->ac_ftr_buf_ is NULL!", 4,
      [&m](feature_buffer<float>* b) { b->set_dims(m.dim(), m.order(), 6000); });
}

// ---- paper trees -----------------------------------------------------------------------------

inner_elem_paper_tree::~inner_elem_paper_tree() { inner_elem_paper_tree::release(); }

void inner_elem_paper_tree::release() {
  if (!paper_tree_) return;
  paper_tree_->clear();
  // The foundry that made the object deletes it; while it cannot be reached the object stays.
  scom::release_if(&paper_tree_);
  // release_if leaves the pointer in place when it fails, so it is cleared here to keep a later
  // release from touching the object again.
  paper_tree_ = nullptr;
}

int inner_elem_paper_tree::construct_pb() {
  DOMElement* node = find_below_eval(data_mgr_, name_);
  paper_info_mgr_i* info = node ? data_mgr_->get_paper_info(node) : nullptr;
  if (!info) return -1;
  std::int32_t size = 0;
  int rc = info->get_serialize_size(&size);
  if (rc != 0) return rc;
  if (size < 0) return -1;
  std::string bytes(static_cast<std::size_t>(size), '\0');
  // Holds the capacity on the way in and is read back as the count of bytes written.
  std::int32_t written = size;
  rc = info->serialize(bytes.data(), &written);
  msg_.set_name(name_);
  msg_.set_size(size);
  // The size field keeps the announced size while the buffer takes just the bytes written. With
  // 100 announced and 80 written, the message holds size 100 and 80 bytes, and parse_pb reads 80.
  msg_.set_buffer(bytes.data(), static_cast<std::size_t>(std::clamp(written, 0, size)));
  parsed_ = false;
  // The message is filled even when serialize failed; the code returned here makes the filter
  // leave it out.
  return rc;
}

int inner_elem_paper_tree::parse_pb() {
  if (!msg_.has_name()) return 0;
  name_ = msg_.name();
  if (parsed_) release();
  if (scom::acquire_if(&paper_tree_) != 0 || !paper_tree_) {
    // acquire_if can report an error and still hand out an object, which then has to go back to
    // the foundry.
    if (paper_tree_) scom::release_if(&paper_tree_);
    paper_tree_ = nullptr;
    log_error("data_format::inner_elem_paper_tree::parse_pb::acquire_if-->paper_tree_ is NULL!");
    return no_memory();
  }
  // Set as soon as the object is owned, so reset releases it even when a step below fails.
  parsed_ = true;
  // Paper nodes are created marked for output; the other wrappers here pass false.
  DOMElement* node = find_or_create(data_mgr_, name_, true);
  if (!node) return -1;
  data_mgr_->set_paper_info(node, paper_tree_);
  return paper_tree_->unserialize(msg_.buffer().data(),
                                  static_cast<std::int32_t>(carried(msg_.size(), msg_.buffer())));
}

inner_elem_rec_paper_tree::~inner_elem_rec_paper_tree() { inner_elem_rec_paper_tree::release(); }

void inner_elem_rec_paper_tree::release() {
  if (exception_) free_pooled(exception_, heap_);
  exception_ = nullptr;
  // The qualified name is needed, as a plain call would enter this override again.
  inner_elem_paper_tree::release();
}

// Restores the paper tree, then derives from its root what belongs beside it: a score block and an
// exception object, each put on both the root and the NODE_RESULT node.
int inner_elem_rec_paper_tree::parse_pb() {
  if (!msg_.has_name()) return 0;
  // If an earlier parse is still held, the base method calls release, which is virtual and so also
  // frees exception_ before it is filled again below.
  int rc = inner_elem_paper_tree::parse_pb();
  if (rc != 0) return rc;
  // The result node is looked up but not created here.
  DOMElement* result = find_below_eval(data_mgr_, k_result_node);
  DOMElement* root = paper_tree_->get_root();
  tagPXEScoreResult scores;
  const struct {
    const char* name;
    int word;
  } fields[] = {{"total_score", k_score_total},
                {"accuracy_score", k_score_accuracy},
                {"integrity_score", k_score_integrity},
                {"fluency_score", k_score_fluency}};
  for (const auto& f : fields) {
    float v = 0;
    // A score missing from the root is skipped, and its word keeps the value the struct started
    // with.
    if (get_private_attr_float(f.name, root, data_mgr_, &v) == 0) scores.words[f.word] = v;
  }
  put_score_result(heap_, root, k_score_attr, scores, k_store_kind);
  put_score_result(heap_, result, k_score_attr, scores, k_store_kind);
  if (alloc_pooled(heap_, &exception_) != 0 || !exception_) {
    exception_ = nullptr;
    return -1;
  }
  std::int32_t code = 0;
  if (get_private_attr_int(data_mgr_, root, "except_info", &code, false) != 0) code = 0;
  const int on_root = put_exception_attr(heap_, root, exception_);
  // Both nodes get the same object, so they read the same code and release frees it once.
  exception_->set_code(code, false);
  const int on_result = put_exception_attr(heap_, result, exception_);
  // The codes are combined bitwise, so 0 means both attachments succeeded, while another value
  // need not equal either code.
  return on_root | on_result;
}

// ---- evaluation-feature lists ----------------------------------------------------------------

bool inner_elem_total_eva_ftr::split_name(std::string* list_name, std::string* node_name) const {
  // In "score_eftr_NODE_REC_PAPER_BN" the match is at 11, which gives the list name "score_eftr"
  // (10 characters, without the underscore) and the node "NODE_REC_PAPER_BN". A position below 2
  // would leave no list name.
  const std::size_t at = name_.find(k_rec_paper);
  if (at == std::string::npos || at < 2) return false;
  *list_name = name_.substr(0, at - 1);
  *node_name = name_.substr(at);
  // Without a suffix the tree is kept under another node name, so "rej_eftr_NODE_REC_PAPER" leads
  // to the node rec_paper.
  if (*node_name == k_rec_paper) *node_name = "rec_paper";
  return true;
}

int inner_elem_total_eva_ftr::reset() {
  // The tree's list pointers lead into lists_, so they must not be followed after this.
  lists_.clear();
  return inner_elem_base::reset();
}

// Flattens the root's list and then the lists of the lower nodes into one run of pairs. The root's
// list is required; a lower node without one is passed over and adds nothing.
int inner_elem_total_eva_ftr::construct_pb() {
  std::string list_name, node_name;
  if (!split_name(&list_name, &node_name)) return -1;
  DOMElement* node = find_below_eval(data_mgr_, node_name);
  paper_info_mgr_i* info = node ? data_mgr_->get_paper_info(node) : nullptr;
  DOMElement* root = info ? info->get_root() : nullptr;
  if (!root) return -1;
  eftr::score_list* list = nullptr;
  if (get_private_attr_data(list_name.c_str(), root, &list) != 0 || !list) return -1;
  msg_.set_name(name_);
  msg_.set_description("chapter total eval feature(" + name_ + ") from NODE_REC_PAPER_BN");
  msg_.set_terminator(".");
  for (const auto& item : *list) {
    eva_ftr_pair* p = msg_.add_eftr_pairs();
    p->set_name(item.first);
    p->set_score(item.second.score);
    p->set_is_ftr_valid(item.second.valid);
  }
  for (const char* level : k_levels) {
    for (DOMElement* n = info->first_at_level(root, level, paper_info_mgr_i::kind_node); n; n = info->next_of_kind(n, paper_info_mgr_i::kind_node, nullptr)) {
      eftr::score_list* l = nullptr;
      if (get_private_attr_data(list_name.c_str(), n, &l) != 0 || !l) continue;
      for (const auto& item : *l) {
        eva_ftr_pair* p = msg_.add_eftr_pairs();
        p->set_name(item.first);
        // The valid flag is stored for the root's pairs only; parse_pb sets it to true for the
        // pairs of lower nodes.
        p->set_score(item.second.score);
      }
    }
  }
  parsed_ = false;
  return 0;
}

int inner_elem_total_eva_ftr::parse_pb() {
  if (!msg_.has_name()) return 0;
  name_ = msg_.name();
  std::string list_name, node_name;
  if (!split_name(&list_name, &node_name)) return -1;
  DOMElement* node = find_below_eval(data_mgr_, node_name);
  paper_info_mgr_i* info = node ? data_mgr_->get_paper_info(node) : nullptr;
  DOMElement* root = info ? info->get_root() : nullptr;
  if (!root) return -1;
  int count = 0;
  // Finds how many nodes could need a list, taking a negative count as 0. With 3 syll, 2 word and
  // 1 sentence nodes, lists_ gets 7 entries, index 0 being the root's.
  for (const char* level : k_levels) count += std::max(0, info->count_descendants(root, level, paper_info_mgr_i::kind_node));
  lists_.clear();
  lists_.resize(static_cast<std::size_t>(count) + 1);  // never resized again: the tree keeps pointers
  const int pairs = msg_.eftr_pairs_size();
  int at = 0;
  std::int32_t n = 0;
  if (get_private_attr_int(data_mgr_, root, k_eftr_size, &n, false) != 0) n = 0;
  // Takes the root's share from the front of the run and stops early when the pairs run out. With
  // a root count of 2, pairs 0 and 1 go here and the lower nodes start at pair 2.
  for (; n > 0 && at < pairs && at < n; ++at) {
    const eva_ftr_pair& p = msg_.eftr_pairs(at);
    lists_[0].push_back({p.name(), eftr::score_struct{p.score(), p.is_ftr_valid()}});
  }
  // The root gets its list even when it is empty, unlike the lower nodes.
  put_named_list(heap_, root, list_name.c_str(), &lists_[0]);
  std::size_t k = 1;
  for (const char* level : k_levels) {
    if (at >= pairs) break;
    // The test on k keeps the index inside lists_ if the walk meets more nodes than were counted.
    for (DOMElement* nd = info->first_at_level(root, level, paper_info_mgr_i::kind_node); nd && k < lists_.size(); nd = info->next_of_kind(nd, paper_info_mgr_i::kind_node, nullptr)) {
      std::int32_t want = 0;
      // A node without a positive count uses up neither a pair nor an entry of lists_.
      if (get_private_attr_int(data_mgr_, nd, k_eftr_size, &want, false) != 0 || want <= 0) continue;
      eftr::score_list& list = lists_[k++];
      // The pointer may be stored before the list is filled, because the list object itself stays
      // in place while its content grows.
      put_named_list(heap_, nd, list_name.c_str(), &list);
      // If fewer pairs remain than the node asks for, its list ends up shorter.
      for (std::int32_t i = 0; i < want && at < pairs; ++i, ++at) {
        const eva_ftr_pair& p = msg_.eftr_pairs(at);
        list.push_back({p.name(), eftr::score_struct{p.score(), true}});
      }
    }
  }
  parsed_ = true;
  return 0;
}

// ---- user model ------------------------------------------------------------------------------

inner_elem_user_model::~inner_elem_user_model() { release(); }

// Looks up the record in the node's default data slot and never creates one; without it both
// construct_pb and parse_pb return -1.
usm::user_model_t* inner_elem_user_model::find_record(DOMElement** node) {
  if (!data_mgr_) return nullptr;
  DOMElement* n = data_mgr_->find_by_path(name_.c_str(), data_mgr_->get_root());
  if (!n) n = data_mgr_->find_by_path(name_.c_str(), data_mgr_->get_root());
  usm::user_model_t* rec = nullptr;
  if (!n || get_slot_data(data_mgr_, n, &rec) != 0) return nullptr;
  if (node) *node = n;
  return rec;
}

// Writes to the record, so it has to run while the record still exists.
void inner_elem_user_model::release() {
  // The record forgets what it is about to lose before it goes.
  if (record_) {
    // Only entries that point to this wrapper's own matrices are cleared; a matrix set by other
    // code stays.
    for (usm::adapt_entry& e : record_->adapt)
      if (e.matrix && std::find(matrices_.begin(), matrices_.end(), e.matrix) != matrices_.end()) e.matrix = nullptr;
    for (usm::shared_entry& e : record_->shared)
      for (const auto& m : maps_)
        if (e.scores == m.get()) e.scores = nullptr;
  }
  for (sres::matrix_res_i* m : matrices_) {
    // release_matrix_resource sets the pointer it is given to null, so it gets a copy. A failure
    // is logged and the remaining matrices are still released.
    sres::matrix_res_i* r = m;
    if (release_matrix_resource(&r) != 0) log_error("data_format::inner_elem_user_model::reset release_res failed.");
  }
  matrices_.clear();
  maps_.clear();
  record_ = nullptr;
}

int inner_elem_user_model::reset() {
  // Called whatever the parsed flag says: a parse that failed midway leaves the flag unset but may
  // already hold matrices and maps. The base reset may call release again, which then finds
  // nothing to do.
  release();
  return inner_elem_base::reset();
}

int inner_elem_user_model::construct_pb() {
  usm::user_model_t* rec = find_record(nullptr);
  if (!rec) return -1;
  msg_.set_name(name_);
  msg_.set_noise_rate(rec->noise_rate);
  msg_.set_cmn_mean_size(static_cast<std::int32_t>(sizeof rec->cmn_means));
  msg_.set_cmn_mean_buf(rec->cmn_means, sizeof rec->cmn_means);
  msg_.set_pitch_bias(rec->pitch_bias);
  for (const usm::adapt_entry& e : rec->adapt) {
    // An entry without a name or matrix has nothing to save.
    if (!e.name[0] || !e.matrix) continue;
    const std::int64_t size = e.matrix->mem_size();
    // The size has to fit an int, the type that save_to_mem and the message field work with.
    if (size <= 0 || size > INT32_MAX) continue;
    std::string bytes(static_cast<std::size_t>(size), '\0');
    int written = static_cast<int>(size);
    // A matrix that cannot be saved is logged and left out, while the others are still stored.
    if (e.matrix->save_to_mem(bytes.data(), &written, 1) != 0) {
      log_error("data_format::inner_elem_user_model::construct_pb save_to_mem \"%s\"", e.name);
      continue;
    }
    adp_model* m = msg_.add_adp_model_set();
    m->set_name(e.name);
    m->set_size(written);
    m->set_buffer(bytes.data(), static_cast<std::size_t>(written));
  }
  for (const usm::shared_entry& e : rec->shared) {
    // Empty score maps are not stored, so reading the model back makes no entry for them.
    if (!e.name[0] || !e.scores || e.scores->empty()) continue;
    shared_ftr_list* l = msg_.add_shared_ftr_set();
    l->set_name(e.name);
    for (const auto& kv : *e.scores) {
      shared_ftr_pair* p = l->add_eftr_pairs();
      p->set_name(kv.first);
      p->set_score(kv.second);
    }
  }
  parsed_ = false;
  return 0;
}

int inner_elem_user_model::parse_pb() {
  if (!msg_.has_name()) return 0;
  usm::user_model_t* rec = find_record(nullptr);
  if (!rec) return -1;
  name_ = msg_.name();
  // Moving to another record first makes the old one forget this wrapper's matrices and maps. With
  // the same record, they are kept until release.
  if (record_ && record_ != rec) release();
  // Noted before anything is added, so release can clear the record's entries even after a partial
  // parse.
  record_ = rec;
  rec->noise_rate = msg_.noise_rate();
  rec->pitch_bias = msg_.pitch_bias();
  if (msg_.has_cmn_mean_buf()) {
    const std::int32_t size = msg_.cmn_mean_size();
    // A size beyond the array is refused, not cut.
    if (size < 0 || static_cast<std::size_t>(size) > sizeof rec->cmn_means) {
      log_error("data_format::inner_elem_user_model::parse_pb cmn_mean_size %d is outside 0 to %zu.", size,
                sizeof rec->cmn_means);
      return -1;
    }
    // Copies the smaller of the declared size and the bytes present; the rest of cmn_means keeps
    // its old values.
    std::memcpy(rec->cmn_means, msg_.cmn_mean_buf().data(), std::min<std::size_t>(size, msg_.cmn_mean_buf().size()));
  }
  for (const adp_model& model : msg_.adp_model_set()) {
    if (!model.has_name()) continue;
    const std::string& name = model.name();
    // The stamp goes into the resource name only; the entry is still found by its plain name.
    const std::string res_name = name + scom::make_unique_stamp();
    // Lengths have to stay below the limits, not equal them, which leaves room for a terminating
    // zero.
    if (name.size() >= usm::k_entry_name || res_name.size() >= usm::k_entry_res_name) {
      log_error("data_format::inner_elem_user_model::parse_pb name \"%s\" does not fit the user model.", name.c_str());
      return -1;
    }
    // Checked before the matrix is made, so a full table ends the parse without creating a
    // resource for this model.
    if (!rec->find_adapt(name.c_str()) && !rec->adapt_slot(name.c_str())) {
      log_error("data_format::inner_elem_user_model::parse_pb no free adaptation entry for \"%s\".", name.c_str());
      return -1;
    }
    sres::matrix_res_i* matrix = nullptr;
    if (create_matrix_resource(res_name.c_str(), &matrix) != 0 || !matrix) {
      log_error("data_format::inner_elem_user_model::parse_pb create_res \"%s\"", name.c_str());
      return -1;
    }
    // Kept before loading, so release also covers a matrix whose load fails.
    matrices_.push_back(matrix);
    const int rc = matrix->load_from_mem(model.buffer().data(),
                                         static_cast<std::int64_t>(carried(model.size(), model.buffer())));
    if (rc != 0) {
      log_error("data_format::inner_elem_user_model::parse_pb load_from_memory \"%s\"", name.c_str());
      return rc;
    }
    // The record learns of the matrix only once its data has loaded.
    rec->set_adapt(name.c_str(), res_name.c_str(), matrix);
  }
  for (const shared_ftr_list& list : msg_.shared_ftr_set()) {
    // A shared list without a name ends the parse, whereas a nameless adaptation model above is
    // skipped.
    if (list.name().empty() || list.name().size() >= usm::k_entry_name) {
      log_error("data_format::inner_elem_user_model::parse_pb name \"%s\" does not fit the user model.",
                list.name().c_str());
      return -1;
    }
    if (!rec->find_shared(list.name().c_str()) && !rec->shared_slot(list.name().c_str())) {
      log_error("data_format::inner_elem_user_model::parse_pb no free shared-feature entry for \"%s\".",
                list.name().c_str());
      return -1;
    }
    auto map = std::make_unique<usm::score_map>();
    // When a name occurs twice in a list, the later score replaces the earlier one.
    for (const shared_ftr_pair& p : list.eftr_pairs()) (*map)[p.name()] = p.score();
    // The record gets a plain pointer while maps_ takes ownership. Moving the unique_ptr does not
    // move the map, so the pointer stays valid until release.
    rec->set_shared(list.name().c_str(), map.get());
    maps_.push_back(std::move(map));
  }
  parsed_ = true;
  return 0;
}

// ---- parameters ------------------------------------------------------------------------------

int inner_elem_parameters::reset() {
  // Both construct_pb and parse_pb fill set_, so entries left from an earlier run would mix with
  // the new ones.
  set_.params().clear();
  return inner_elem_base::reset();
}

int inner_elem_parameters::construct_pb() {
  DOMElement* root = data_mgr_ ? data_mgr_->get_root() : nullptr;
  const int rc = get_param_set(root, name_.c_str(), &set_, heap_);
  if (rc != 0) return rc;
  msg_.set_name(name_);
  for (const auto& kv : set_.params()) {
    const param_entry& e = kv.second;
    param_pair* p = msg_.add_param_pair_set();
    p->set_key(kv.first);
    p->set_value_rule(e.values_text());
    const int type = e.value_type();
    // A type that is neither int nor float is stored as PT_STRING, which parse_pb turns back into
    // "string".
    p->set_value_type(type == k_param_int ? param_pair::PT_INT
                      : type == k_param_float ? param_pair::PT_FLOAT
                                              : param_pair::PT_STRING);
    if (type > k_param_float) {
      p->set_value("");
      scom::ret_code(scom::ec::param_type_missing);
    } else {
      p->set_value(e.value());
    }
  }
  parsed_ = false;
  return 0;
}

int inner_elem_parameters::parse_pb() {
  if (!msg_.has_name()) return 0;
  name_ = msg_.name();
  for (const param_pair& p : msg_.param_pair_set()) {
    const char* type = p.value_type() == param_pair::PT_INT     ? "int"
                       : p.value_type() == param_pair::PT_FLOAT ? "float"
                                                                 : "string";
    // A parameter is first declared with its type and rule and then given its value. A refusal at
    // either step ends the parse with the earlier entries still in set_, which reset clears.
    int rc = set_.add_param(p.key().c_str(), type, p.value_rule().c_str());
    if (rc != 0) return rc;
    rc = set_.set_param(p.key().c_str(), p.value().c_str());
    if (rc != 0) return rc;
  }
  // The set reaches the tree only after every pair has been accepted.
  const int rc = put_param_set(name_.c_str(), heap_, k_store_kind, set_, data_mgr_ ? data_mgr_->get_root() : nullptr);
  if (rc == 0) parsed_ = true;
  return rc;
}

// ---- amplitudes and audio-quality items ------------------------------------------------------

int inner_elem_audio_amplitude::reset() {
  // The node's slot was given a pointer to this list, so it must not be read through after the
  // reset.
  list_.reset();
  return inner_elem_base::reset();
}

int inner_elem_audio_amplitude::construct_pb() {
  int32_list* list = nullptr;
  DOMElement* node = find_below_eval(data_mgr_, name_);
  if (!node || get_slot_data(data_mgr_, node, &list) != 0 || !list) return -1;
  msg_.set_name(name_);
  for (std::int32_t v : *list) msg_.add_amplitude_pool(v);
  parsed_ = false;
  return 0;
}

int inner_elem_audio_amplitude::parse_pb() {
  if (!msg_.has_name()) return 0;
  name_ = msg_.name();
  list_ = std::make_unique<int32_list>(msg_.amplitude_pool().begin(), msg_.amplitude_pool().end());
  DOMElement* node = find_or_create(data_mgr_, name_, false);
  if (!node) return -1;
  // The slot gets a plain pointer and list_ stays the owner, which is why this wrapper needs reset
  // but no release.
  put_slot_data(heap_, node, data_mgr_, list_.get());
  parsed_ = true;
  return 0;
}

int inner_elem_tonal_result::reset() {
  list_.reset();
  return inner_elem_base::reset();
}

int inner_elem_tonal_result::construct_pb() {
  tonal_ns::tonal_list* list = nullptr;
  DOMElement* node = find_below_eval(data_mgr_, name_);
  if (!node || get_slot_data(data_mgr_, node, &list) != 0 || !list) return -1;
  msg_.set_name(name_);
  for (const tonal_ns::tonal_item& item : *list) {
    result_item* r = msg_.add_tonal_result_set();
    r->set_id(item.id);
    r->set_err_info(item.err_info);
    r->set_val1(item.val1);
    r->set_val2(item.val2);
  }
  parsed_ = false;
  return 0;
}

int inner_elem_tonal_result::parse_pb() {
  if (!msg_.has_name()) return 0;
  name_ = msg_.name();
  list_ = std::make_unique<tonal_ns::tonal_list>();
  // The list is complete before it is hung on the node, so no reader finds it half filled.
  for (const result_item& r : msg_.tonal_result_set()) list_->push_back({r.id(), r.err_info(), r.val1(), r.val2()});
  DOMElement* node = find_or_create(data_mgr_, name_, false);
  if (!node) return -1;
  put_slot_data(heap_, node, data_mgr_, list_.get());
  parsed_ = true;
  return 0;
}

// ---- result node -----------------------------------------------------------------------------

inner_elem_result_node::~inner_elem_result_node() { release(); }

// Covers the exception object alone; the score block and the snr value are put through the heap
// and not tracked here.
void inner_elem_result_node::release() {
  if (exception_) free_pooled(exception_, heap_);
  exception_ = nullptr;
}

int inner_elem_result_node::construct_pb() {
  DOMElement* node = find_below_eval(data_mgr_, name_);
  if (!node) return -1;
  msg_.set_name(name_);
  tagPXEScoreResult scores;
  // A failed read may have filled part of the block, so it starts afresh. Missing scores do not
  // stop the build; only a missing node does.
  if (get_score_result(k_score_attr, node, data_mgr_, &scores) != 0) scores = tagPXEScoreResult();
  msg_.set_total_score(scores.words[k_score_total]);
  msg_.set_accuracy_score(scores.words[k_score_accuracy]);
  msg_.set_integrity_score(scores.words[k_score_integrity]);
  msg_.set_fluency_score(scores.words[k_score_fluency]);
  TException* ex = nullptr;
  // Without an exception on the node the field stays unset, and parse_pb then reads its default.
  if (get_exception_attr(node, &ex) == 0 && ex) msg_.set_exception_value(ex->code());
  float snr = 0;
  if (get_private_attr_float("snr_value", node, data_mgr_, &snr) != 0) snr = 0;
  msg_.set_snr_value(snr);
  return 0;
}

int inner_elem_result_node::parse_pb() {
  if (!msg_.has_name()) return 0;
  name_ = msg_.name();
  if (parsed_) release();
  // Here the result node is created if it is absent, so the parse does not depend on another
  // wrapper having made it.
  DOMElement* node = find_or_create(data_mgr_, name_, false);
  if (!node) return -1;
  tagPXEScoreResult scores;
  scores.words[k_score_total] = msg_.total_score();
  scores.words[k_score_accuracy] = msg_.accuracy_score();
  scores.words[k_score_integrity] = msg_.integrity_score();
  scores.words[k_score_fluency] = msg_.fluency_score();
  const int stored = put_score_result(heap_, node, k_score_attr, scores, k_store_kind);
  if (alloc_pooled(heap_, &exception_) != 0) exception_ = nullptr;
  if (stored != 0 || !exception_) {
    // On a first parse the flag is not set yet and reset would pass over the exception, so it is
    // freed at once.
    release();
    return -1;
  }
  exception_->set_code(msg_.exception_value(), false);
  const int attached = put_exception_attr(heap_, node, exception_);
  const int snr = put_heap_float(heap_, node, "snr_value", msg_.snr_value(), k_store_kind);
  parsed_ = true;
  // As with the exception codes of the paper tree, 0 means that both values were stored.
  return attached | snr;
}

}  // namespace data_format
