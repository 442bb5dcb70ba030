/*
 * Holds pushed tasks until they make up a batch, then hands the batch out. A task enters through
 * add_task, waits in a queue chosen by its key and leaves through getAlignTask; TaskCallBack later
 * takes the batch off the in-flight counts. The dispatcher forwards calls to the controller of the
 * task's kind, and the recurrent controller forwards them again to one composite per model. On
 * flush, DNN queues release a short group, while recurrent queues are padded with null tasks to a
 * whole window. The queues hold raw pointers, and drain gives back those not yet handed out.
 */
#include "engine/nn/seqnet/task_control.h"

#include <algorithm>
#include <queue>

#include "engine/nn/seqnet/seqnet_log.h"

namespace seqnet {

namespace {

constexpr int k_limit_max = 1024;

template <std::size_t N>
void put_bytes(std::array<unsigned char, N>* key, std::size_t at, const void* p, std::size_t n) {
  std::memcpy(key->data() + at, p, n);
}

// A tree model of 3 blocks groups 12 tasks; other kinds group 4.
int group_size(const SeqnetHandleRec* h) {
  return h && h->res_type == MLP_RES_DNN_TREE ? std::max(1, h->shape.tree_blocks) * 4 : 4;
}

}  // namespace

int control_kind(std::int32_t res_type) {
  switch (res_type) {
    case MLP_RES_DNN:
    case MLP_RES_DNN_GENERAL:
    case MLP_RES_DNN_TREE:
      return 0;
    case MLP_RES_RNN:
    case MLP_RES_RNN_CTC:
    case MLP_RES_UBRNN:
      return 1;
    case MLP_RES_DNN_LR:
      return 2;
    default:
      // build makes no controller under 3, so a lookup with this kind finds nothing.
      return 3;
  }
}

// ---- DNN ----------------------------------------------------------------------------------------

dnn_key CMlpDNNTaskControl::key_of(const SeqnetHandleRec* h) {
  dnn_key k{};
  const void* model = h ? h->model : nullptr;
  const std::int32_t use = h ? h->useType : MLP_USE_UNSET;
  // The handle enters the key for tree models only. Handles of the other kinds that share a model
  // and use type therefore share one group, and their tasks can end up in the same batch.
  const SeqnetHandleRec* owner = h && h->res_type == MLP_RES_DNN_TREE ? h : nullptr;
  // With 8-byte pointers the model takes bytes 0 to 7, the use type 8 to 11 and the handle 12 to
  // 19. getAlignTask reads the handle back from that last position, so the two must change
  // together.
  put_bytes(&k, 0, &model, sizeof model);
  put_bytes(&k, sizeof model, &use, 4);
  put_bytes(&k, sizeof model + 4, &owner, sizeof owner);
  return k;
}

const CMlpDNNTaskControl::group* CMlpDNNTaskControl::find(const SeqnetHandleRec* h) const {
  const auto it = groups_.find(key_of(h));
  return it == groups_.end() ? nullptr : &it->second;
}

void CMlpDNNTaskControl::init(int limit, bool single_batch_mode) {
  if (limit > k_limit_max) {
    seqnet_log(LOG_LVL_WAN, "tsk_limit_num is %d than limited %d ,resize it  to %d \n", limit, k_limit_max, k_limit_max);
    limit = k_limit_max;
  }
  // Outside tree models this bounds how many pointers getAlignTask writes to its output array.
  limit_ = limit;
  // Batches are counted in pending_ only while this is 1; with any other value isBusy stays false.
  single_ = single_batch_mode ? 1 : 0;
}

int CMlpDNNTaskControl::start(SeqnetHandleRec* handle) {
  // An existing group is left untouched, since it may hold tasks of other handles.
  groups_.try_emplace(key_of(handle));
  return 0;
}

// Tasks gather in staging and move to ready once they complete a group. The result is true only
// when ready has grown, which tells the manager to wake the scheduler.
bool CMlpDNNTaskControl::add_task(MlpTask* task) {
  SeqnetHandleRec* h = task->handle;
  switch (h->res_type) {
    case MLP_RES_DNN:
    case MLP_RES_DNN_GENERAL:
    case MLP_RES_DNN_TREE:
      // This value later selects both the decoder and the controller that receives the batch's
      // callback.
      task->eMlpTaskType = 0;
      break;
    case MLP_RES_DNN_LR:
      task->eMlpTaskType = 2;
      break;
    default:
      seqnet_log(LOG_LVL_ERR, "%s, res_type = %d don't support in this control.", "CMlpDNNTaskControl::add_task",
                 h->res_type);
      seqnet_log_code("false", 0);
      return false;
  }
  const int g = group_size(h);
  task->model = h->model;
  task->seq = h->task_counter++;
  group& grp = groups_[key_of(h)];
  grp.staging[grp.staged++] = task;
  // The number of tasks that brings ready to its next multiple of g. After a flush has left 6
  // tasks there and g is 4, need is 4 - 2 = 2; with 8 tasks it is a full 4.
  const int need = g - static_cast<int>(grp.ready.size() % static_cast<std::size_t>(g));
  const int n = grp.staged;
  if (n < need) return false;
  for (int i = 0; i < need; ++i) grp.ready.push_back(grp.staging[i]);
  for (int i = need; i < n; ++i) grp.staging[i - need] = grp.staging[i];
  for (int i = n - need; i < n; ++i) grp.staging[i] = nullptr;
  grp.staged = n - need;
  return true;
}

// Staged tasks do not count, so a partial group wakes nobody until it fills up or is flushed.
bool CMlpDNNTaskControl::isIdle() {
  for (const auto& [k, g] : groups_)
    if (!g.ready.empty()) return false;
  return true;
}

void CMlpDNNTaskControl::getAlignTask(MlpTask** out, int* count) {
  *count = 0;
  // The walk stops at the first group with ready tasks, so a batch never mixes two keys. Groups
  // later in key order wait until the earlier ones have nothing ready.
  for (auto& [k, g] : groups_) {
    if (g.ready.empty()) continue;
    const SeqnetHandleRec* tree = nullptr;
    // Null except for tree models. The handle is then dereferenced for its group size, so it must
    // outlive its queued tasks.
    std::memcpy(&tree, k.data() + sizeof(void*) + 4, sizeof tree);
    // A tree batch is one group of its own size whatever limit_ says.
    const int limit = tree ? group_size(tree) : limit_;
    while (*count < limit && !g.ready.empty()) {
      out[(*count)++] = g.ready.front();
      g.ready.pop_front();
    }
    if (*count > 0 && single_ == 1) ++pending_;
    return;
  }
}

// Releases the handle's tasks without waiting for a full group. All staged tasks first join ready,
// the handle's own are moved forward and marked, and unmarked ones at the end that fill no whole
// group go back to staging.
bool CMlpDNNTaskControl::flush(SeqnetHandleRec* handle) {
  group& grp = groups_[key_of(handle)];
  const std::size_t before = grp.ready.size();
  for (int i = 0; i < grp.staged; ++i) {
    grp.ready.push_back(grp.staging[i]);
    grp.staging[i] = nullptr;
  }
  grp.staged = 0;
  // The stretch after the last task already flushed: the flushing handle's tasks go first.
  std::size_t from = grp.ready.size();
  while (from > 0 && grp.ready[from - 1]->flushed != 1) --from;
  // The partition is stable, so each handle's tasks keep their relative order.
  std::stable_partition(grp.ready.begin() + static_cast<std::ptrdiff_t>(from), grp.ready.end(),
                        [&](MlpTask* t) { return t->handle == handle; });
  for (std::size_t i = from; i < grp.ready.size(); ++i)
    if (grp.ready[i]->handle == handle) grp.ready[i]->flushed = 1;
  const int g = group_size(handle);
  // With g = 4 and A1, B1, A2 staged, flushing A orders them A1, A2, B1. The remainder is 3: B1
  // returns to staging, then the marked A2 ends the loop, leaving A1 and A2 ready.
  const std::size_t r = grp.ready.size() % static_cast<std::size_t>(g);
  for (std::size_t i = 0; i < r; ++i) {
    MlpTask* last = grp.ready.back();
    if (last->flushed != 0) break;
    grp.ready.pop_back();
    grp.staging[grp.staged++] = last;
  }
  // False when ready did not grow, for instance when only other handles' tasks were staged and all
  // of them went back.
  return grp.ready.size() > before;
}

// Must run exactly once for each batch handed out, since each call takes one off the counts.
void CMlpDNNTaskControl::TaskCallBack(MlpTask**, int, int* doing, const void*) {
  if (doing) --*doing;
  if (single_ == 1) --pending_;
}

void CMlpDNNTaskControl::drain(std::vector<MlpTask*>* out) {
  for (auto& [k, g] : groups_) {
    out->insert(out->end(), g.ready.begin(), g.ready.end());
    g.ready.clear();
    for (int i = 0; i < g.staged; ++i) out->push_back(g.staging[i]);
    // Slots at or past staged are not read, so the old pointers need no clearing.
    g.staged = 0;
  }
}

// ---- recurrent ----------------------------------------------------------------------------------

stream_key CMlpRNNTaskControlComposite::key_of(std::int32_t use_type, const SeqnetHandleRec* h) {
  stream_key k{};
  put_bytes(&k, 0, &use_type, 4);
  put_bytes(&k, 4, &h, sizeof h);
  return k;
}

const CMlpRNNTaskControlComposite::stream* CMlpRNNTaskControlComposite::find(const SeqnetHandleRec* h) const {
  const auto it = streams_.find(key_of(h->useType, h));
  return it == streams_.end() ? nullptr : &it->second;
}

CMlpRNNTaskControlComposite::~CMlpRNNTaskControlComposite() {
  if (doing_ != 0)
    seqnet_log(LOG_LVL_ERR, "%s | tsk_doing_count_ = %d should =0",
               "CMlpRNNTaskControlComposite::~CMlpRNNTaskControlComposite", doing_);
}

void CMlpRNNTaskControlComposite::init(int limit, bool single_batch_mode) {
  // The number of streams, that is rows, in one batch.
  width_ = std::min(limit, k_limit_max);
  single_ = single_batch_mode ? 1 : 0;
}

int CMlpRNNTaskControlComposite::start(SeqnetHandleRec* handle) {
  stream& s = streams_[key_of(handle->useType, handle)];
  // Tasks still queued from an earlier run of the stream are failed: nothing would score them.
  for (auto* q : {&s.waited, &s.ready})
    for (MlpTask* t : *q)
      if (t && t->state != 2) {
        // A task in state 2 has been handed out, and the product holding it deletes it. Such a
        // task is only dropped from the queue.
        finish_task(t, false);
        delete t;
      }
  s.waited.clear();
  s.ready.clear();
  return 0;
}

// ready holds at most one window of the stream and waited holds the rest. A task has state 1 while
// its window can be handed out, 2 once it has been and 3 after the window is cleared. A window
// stays in ready while it is being decoded, so tasks pushed meanwhile go to waited.
bool CMlpRNNTaskControlComposite::add_task(MlpTask* task) {
  SeqnetHandleRec* h = task->handle;
  task->eMlpTaskType = 1;
  task->model = h->model;
  task->seq = h->task_counter++;
  stream& s = streams_[key_of(h->useType, h)];
  const std::size_t w = static_cast<std::size_t>(std::max(1, h->shape.window));
  if (s.ready.size() >= w) {
    s.waited.push_back(task);
    return false;
  }
  task->state = 1;
  s.ready.push_back(task);
  // True does not mean that the window is complete; the woken scheduler tests that through isIdle.
  return true;
}

bool CMlpRNNTaskControlComposite::isIdle() {
  // Eight batches of this model are already out, so it reports idle even if windows are complete.
  // getAlignTask applies the same bound.
  if (doing_ > 7) return true;
  for (const auto& [k, s] : streams_) {
    // A front task in another state means that this window is already with a decoder.
    if (s.ready.empty() || !s.ready.front() || s.ready.front()->state != 1) continue;
    const std::size_t w = static_cast<std::size_t>(std::max(1, s.ready.front()->handle->shape.window));
    if (s.ready.size() == w) return false;
  }
  return true;
}

// Builds a grid of width_ rows by window columns, each row being one stream's complete window.
// With width 4 and window 8 the batch has 32 slots; two complete streams fill slots 0 to 15 and
// the rest are null. TaskCallBack relies on this layout when it steps from row to row.
void CMlpRNNTaskControlComposite::getAlignTask(MlpTask** out, int* count) {
  *count = 0;
  if (doing_ >= 8) return;
  struct candidate {
    long priority;
    int order;
    stream* s;
    // The queue pops the largest priority first and, among equals, the stream met earliest in the
    // walk.
    bool operator<(const candidate& o) const { return priority != o.priority ? priority < o.priority : order > o.order; }
  };
  std::priority_queue<candidate> flushing, normal;
  int window = 0, order = 0;
  for (auto& [k, s] : streams_) {
    if (s.ready.empty() || !s.ready.front() || s.ready.front()->state != 1) continue;
    const int w = std::max(1, s.ready.front()->handle->shape.window);
    // One window size serves the whole grid, so the streams of a model have to share it.
    window = w;
    if (s.ready.size() > static_cast<std::size_t>(w)) {
      seqnet_log(LOG_LVL_ERR, "%s | queue_ready.size() = %d should no greater than m_nWindSize = %d",
                 "CMlpRNNTaskControlComposite::getAlignTask", static_cast<int>(s.ready.size()), w);
      return;
    }
    if (s.ready.size() != static_cast<std::size_t>(w)) continue;
    const long waiting = static_cast<long>(s.waited.size());
    // Flushing streams go before all others, those with the fewest waiting tasks first; normal
    // streams go by the longest backlog. With 0 and 3 tasks waiting, two flushing streams get
    // priorities 0 and -3, so the first leads, whereas two normal streams get 0 and 3, so the
    // second leads.
    if (s.ready.front()->handle->flush_mark > 0) flushing.push({-waiting, order++, &s});
    else normal.push({waiting, order++, &s});
  }
  const int capacity = width_ * window;
  for (auto* heap : {&flushing, &normal}) {
    while (!heap->empty() && *count < capacity) {
      stream* s = heap->top().s;
      heap->pop();
      for (MlpTask* t : s->ready) {
        if (*count >= capacity) break;
        // The tasks stay in ready as well; state 2 keeps the same window from being handed out
        // twice. Null entries are padding added by flush.
        if (t) t->state = 2;
        out[(*count)++] = t;
      }
    }
  }
  if (*count == 0) return;
  while (*count < capacity) out[(*count)++] = nullptr;
  ++doing_;
  if (single_ == 1) ++pending_;
}

// Tops ready up to one window from waited, in order and with the null padding included. With clear
// set, the finished window is removed first.
void CMlpRNNTaskControlComposite::refill(stream* s, int window, bool clear) {
  if (clear) {
    for (MlpTask* t : s->ready)
      if (t) t->state = 3;
    s->ready.clear();
  }
  while (s->ready.size() < static_cast<std::size_t>(window) && !s->waited.empty()) {
    MlpTask* t = s->waited.front();
    s->waited.pop_front();
    if (t) t->state = 1;
    s->ready.push_back(t);
  }
}

bool CMlpRNNTaskControlComposite::flush(SeqnetHandleRec* handle) {
  const auto it = streams_.find(key_of(handle->useType, handle));
  if (it == streams_.end()) {
    seqnet_log(LOG_LVL_ERR, "%s | task cannot be found in the tsk_queue_readyed", "CMlpRNNTaskControlComposite::flush");
    seqnet_log_code("bTaskReady", 0);
    return false;
  }
  stream& s = it->second;
  const int w = std::max(1, handle->shape.window);
  // Tasks beyond the last whole window. With w = 8, a full ready and 3 waiting, m is 3 and 5 nulls
  // are added; when m is 0 nothing needs padding.
  const std::size_t m = (s.ready.size() + s.waited.size()) % static_cast<std::size_t>(w);
  if (m == 0) return false;
  // The padding has to follow the stream's last task, which is in waited unless that queue is
  // empty.
  auto& tail = s.waited.empty() ? s.ready : s.waited;
  for (std::size_t i = m; i < static_cast<std::size_t>(w); ++i) tail.push_back(nullptr);
  refill(&s, w, false);
  return true;
}

// A recurrent batch reports in two phases. Phase 1 clears each stream's decoded window and brings
// in the next, so the stream can be scheduled again before the batch ends, and leaves the counts
// alone. The other call takes the batch off the counts.
void CMlpRNNTaskControlComposite::TaskCallBack(MlpTask** tasks, int count, int* doing, const void* info) {
  const auto* report = static_cast<const rnn_batch_info*>(info);
  MlpTask* first = count > 0 ? tasks[0] : nullptr;
  if (first && first->callback_phase == 1 && report) {
    const int w = std::max(1, report->window);
    // Each step of w lands on the first task of a row; a null there is an unused row.
    for (int i = 0; i < count; i += w) {
      MlpTask* t = tasks[i];
      if (!t) continue;
      // The use type comes from the report and only the handle's address enters the key, so the
      // handle itself is not read.
      const auto it = streams_.find(key_of(report->use_type, t->handle));
      if (it == streams_.end() || it->second.ready.empty() || it->second.ready.front() != t) {
        seqnet_log(LOG_LVL_ERR, "%s | task shoud be the first elemment of the tsk_queue_reader",
                   "CMlpRNNTaskControlComposite::TaskCallBack");
        return;
      }
      refill(&it->second, w, true);
    }
    return;
  }
  --doing_;
  if (doing_ < 0)
    seqnet_log(LOG_LVL_ERR, "%s | tsk_doing_count_ = %d should >=0", "CMlpRNNTaskControlComposite::TaskCallBack", doing_);
  if (doing) --*doing;
  if (single_ == 1) --pending_;
}

void CMlpRNNTaskControlComposite::drain(std::vector<MlpTask*>* out) {
  for (auto& [k, s] : streams_) {
    for (auto* q : {&s.ready, &s.waited})
      for (MlpTask* t : *q)
        if (t && t->state != 2) out->push_back(t);
    s.ready.clear();
    s.waited.clear();
  }
}

// Creates the model's composite on first use with the limits init stored.
CMlpRNNTaskControlComposite& CMlpRNNTaskControl::of(const void* model) {
  auto [it, made] = models_.try_emplace(model);
  if (made) it->second.init(limit_, single_ == 1);
  return it->second;
}

CMlpRNNTaskControlComposite* CMlpRNNTaskControl::composite(const void* model) {
  const auto it = models_.find(model);
  return it == models_.end() ? nullptr : &it->second;
}

void CMlpRNNTaskControl::init(int limit, bool single_batch_mode) {
  // Only composites created from now on get these values; existing ones keep theirs.
  limit_ = limit;
  single_ = single_batch_mode ? 1 : 0;
}

bool CMlpRNNTaskControl::isIdle() {
  for (auto& [m, c] : models_)
    if (!c.isIdle()) return false;
  return true;
}

bool CMlpRNNTaskControl::isBusy() {
  for (auto& [m, c] : models_)
    if (c.isBusy()) return true;
  return false;
}

void CMlpRNNTaskControl::getAlignTask(MlpTask** out, int* count) {
  *count = 0;
  // Models are tried in map order and the first that yields a batch ends the search.
  for (auto& [m, c] : models_) {
    c.getAlignTask(out, count);
    if (*count > 0) return;
  }
}

int CMlpRNNTaskControl::start(SeqnetHandleRec* handle) { return of(handle->model).start(handle); }
bool CMlpRNNTaskControl::add_task(MlpTask* task) { return of(task->handle->model).add_task(task); }
bool CMlpRNNTaskControl::flush(SeqnetHandleRec* handle) { return of(handle->model).flush(handle); }

void CMlpRNNTaskControl::TaskCallBack(MlpTask** tasks, int count, int* doing, const void* info) {
  // The first slot of a recurrent batch is the front of a stream's window, which is a real task,
  // so testing it alone is enough.
  MlpTask* first = count > 0 ? tasks[0] : nullptr;
  if (first) of(first->model).TaskCallBack(tasks, count, doing, info);
}

void CMlpRNNTaskControl::drain(std::vector<MlpTask*>* out) {
  for (auto& [m, c] : models_) c.drain(out);
}

// ---- the dispatcher -----------------------------------------------------------------------------

void CMlpTaskControler::build(int net_mask) {
  controls_.clear();
  if (net_mask & 1) controls_[0] = std::make_unique<CMlpDNNTaskControl>();
  // A mask of 9 gives kinds 0 and 2, while 8 alone gives neither.
  if ((net_mask & 1) && (net_mask & 8)) controls_[2] = std::make_unique<CMlpDNNTaskControl>();
  if (net_mask & 2) controls_[1] = std::make_unique<CMlpRNNTaskControl>();
  position_ = controls_.empty() ? -1 : controls_.begin()->first;
}

CMlpTaskControlBase* CMlpTaskControler::controller(int kind) {
  const auto it = controls_.find(kind);
  return it == controls_.end() ? nullptr : it->second.get();
}

bool CMlpTaskControler::routes(std::int32_t res_type) const { return controls_.count(control_kind(res_type)) != 0; }

bool CMlpTaskControler::isIdle() {
  for (auto& [k, c] : controls_)
    if (!c->isIdle()) return false;
  return true;
}

// One busy controller makes the whole tree busy, which holds the scheduler back for the other
// kinds too.
bool CMlpTaskControler::isBusy() {
  for (auto& [k, c] : controls_)
    if (c->isBusy()) return true;
  return false;
}

void CMlpTaskControler::init(int limit, bool single_batch_mode) {
  for (auto& [k, c] : controls_) c->init(limit, single_batch_mode);
}

// Starts with the kind after the one that supplied the last batch, so a kind with steady work
// cannot starve the rest. With kinds 0, 1 and 2 and position 0, a batch from 0 moves the position
// to 1; from 2 it wraps to 0.
void CMlpTaskControler::getAlignTask(MlpTask** out, int* count) {
  *count = 0;
  if (controls_.empty()) return;
  auto start = controls_.find(position_);
  if (start == controls_.end()) start = controls_.begin();
  auto it = start;
  do {
    it->second->getAlignTask(out, count);
    auto next = std::next(it);
    if (next == controls_.end()) next = controls_.begin();
    if (*count > 0) {
      position_ = next->first;
      return;
    }
    it = next;
  } while (it != start);
}

bool CMlpTaskControler::add_task(MlpTask* task) {
  CMlpTaskControlBase* c = controller(control_kind(task->handle->res_type));
  return c ? c->add_task(task) : false;
}

int CMlpTaskControler::start(SeqnetHandleRec* handle) {
  CMlpTaskControlBase* c = controller(control_kind(handle->res_type));
  return c ? c->start(handle) : 0;
}

bool CMlpTaskControler::flush(SeqnetHandleRec* handle) {
  CMlpTaskControlBase* c = controller(control_kind(handle->res_type));
  return c ? c->flush(handle) : false;
}

void CMlpTaskControler::TaskCallBack(MlpTask** tasks, int count, int* doing, const void* info) {
  MlpTask* first = nullptr;
  // Padding may leave null slots, so the first real task decides. Its eMlpTaskType uses the same
  // numbers as the keys of controls_.
  for (int i = 0; i < count && !first; ++i) first = tasks[i];
  if (!first) return;
  if (CMlpTaskControlBase* c = controller(first->eMlpTaskType)) c->TaskCallBack(tasks, count, doing, info);
}

void CMlpTaskControler::drain(std::vector<MlpTask*>* out) {
  for (auto& [k, c] : controls_) c->drain(out);
}

}  // namespace seqnet
