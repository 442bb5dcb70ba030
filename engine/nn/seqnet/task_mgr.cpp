/*
 * Carries tasks from push to a decoder and makes sure that each ends, scored or failed. push and
 * flush feed the controllers under the manager's mutex, and one scheduler thread in run takes
 * batches out and wraps each in a CMlpTaskProduct. The sink set by start_task_system passes the
 * product to the worker pool, where a decoder processes it. Its callbacks re-enter the manager,
 * which updates the queues and counts and wakes the scheduler. Shutdown stops the pool, then frees
 * the decoders, then ends the manager.
 */
#include "engine/nn/seqnet/task_mgr.h"

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <system_error>

#include "engine/nn/seqnet/cfg_mlp.h"
#include "engine/nn/seqnet/factories/decoder_factories.h"
#include "engine/nn/seqnet/rnn/decode_rnn_16bit.h"
#include "engine/nn/seqnet/seqnet_log.h"

namespace seqnet {

namespace {

// A static inside a function is constructed on first use, so it does not depend on initialisation
// order between source files. An empty function selects the regular factories.
decoder_factory& dnn_factory() {
  static decoder_factory f;
  return f;
}
decoder_factory& rnn_factory() {
  static decoder_factory f;
  return f;
}

// The decoder set's members: a test's factory, else the decoder factories for the set's device.
std::unique_ptr<mlp_decoder_i> make_decoder(const decoder_factory& f, int device_kind, const kernel_set* kernels) {
  if (f) return f(device_kind);
  std::unique_ptr<mlp_decoder_i> d;
  create_dnn_decoder(&d, static_cast<std::uint8_t>(device_kind), kernels);
  return d;
}

std::unique_ptr<mlp_decoder_i> make_rnn_decoder(const decoder_factory& f, int device_kind, const kernel_set* kernels) {
  if (f) return f(device_kind);
  std::unique_ptr<mlp_decoder_i> d;
  // Without kernels the decoder stays null, and MlpDecoders::decode then answers recurrent batches
  // with SEQNET_ERROR_DONNT_SUPPORT.
  if (kernels) create_rnn_decoder(&d, static_cast<std::uint8_t>(device_kind), *kernels);
  return d;
}

// The decoder sets of the workers (one).
struct decoder_set {
  int count = 0;
  int device_kind = 1;
  int net_mask = 0;
  std::unique_ptr<MlpDecoders[]> decoders;
};
decoder_set& decoder_sets() {
  static decoder_set s;
  return s;
}

}  // namespace

// Has to be called before start_task_system, which reads both functions when it builds the
// decoders.
void set_decoder_factories(decoder_factory dnn, decoder_factory rnn) {
  dnn_factory() = std::move(dnn);
  rnn_factory() = std::move(rnn);
}

int MlpDecoders::decode(MlpTask** tasks, int count, task_callback callback, void* param) {
  MlpTask* first = nullptr;
  for (int i = 0; i < count && !first; ++i) first = tasks[i];
  // A batch with no real task gets type 3, which matches no decoder and ends as unsupported.
  const int type = first ? first->eMlpTaskType : 3;
  mlp_decoder_i* decoder = type == 0 || type == 2 ? dnn_decoder.get() : type == 1 ? rnn_decoder.get() : nullptr;
  const int rc = decoder ? decoder->decode(tasks, count, callback, param) : SEQNET_ERROR_DONNT_SUPPORT;
  if (rc != 0) {
    seqnet_log(LOG_LVL_ERR, "%s | decode err, eMlpTaskType = %d, ret = %d", "MlpDecoders::decode", type, rc);
    seqnet_log_code("ret", rc);
  }
  return rc;
}

int Tsk_i::run(MlpDecoders* decoders, int index) {
  done = false;
  const int rc = svc(decoders, index, callback, callback_param);
  // done is set under the mutex so that a waiter testing it under the same mutex cannot miss the
  // notification.
  vek::MutexLock g(mutex);
  done = true;
  cond.notify_one();
  return rc;
}

CMlpTaskProduct::CMlpTaskProduct(MlpTaskMgr* mgr, MlpTask* const* batch, int n)
    : count(n), tasks(new MlpTask*[static_cast<std::size_t>(n > 0 ? n : 1)]), mgr_(mgr) {
  // The pointers are copied because the manager clears and reuses its batch buffer right after
  // construction.
  for (int i = 0; i < n; ++i) tasks[i] = batch[i];
  callback = ProductTaskCallBack;
  callback_param = this;
  // Read now, while the tasks are pending: once they end, their handles may go.
  if (MlpTask* head = first(); head && head->handle)
    info_ = rnn_batch_info{head->handle->useType, head->handle->shape.window};
}

// The product owns its tasks from construction on; null slots are harmless to delete.
CMlpTaskProduct::~CMlpTaskProduct() {
  for (int i = 0; i < count; ++i) delete tasks[i];
}

MlpTask* CMlpTaskProduct::first() const {
  for (int i = 0; i < count; ++i)
    if (tasks[i]) return tasks[i];
  return nullptr;
}

int CMlpTaskProduct::svc(MlpDecoders* decoders, int, task_callback cb, void* param) {
  MlpTask* head = first();
  const int rc = decoders ? decoders->decode(tasks.get(), count, cb, param) : SEQNET_ERROR_DONNT_SUPPORT;
  if (rc != 0) {
    seqnet_log(LOG_LVL_ERR, "%s | decode err, eMlpTaskType = %d.", "CMlpTaskProduct::svc", head ? head->eMlpTaskType : 3);
    seqnet_log_code("ret", rc);
  }
  // Whatever the decoder left undone (everything, when it failed) ends failed.
  fail();
  return rc;
}

// Sends the reports the decoder did not, so the controllers' counts balance even when decoding
// failed or never began.
void CMlpTaskProduct::fail() {
  MlpTask* head = first();
  if (!head) return;
  // The phase 1 report takes the windows out of the ready queues. Without it those queues would
  // keep pointers to tasks this product is about to delete.
  if (head->eMlpTaskType == 1 && !reported_intermediate && !reported_final) {
    head->callback_phase = 1;
    ProductTaskCallBack(this, &info_);
  }
  if (!reported_final) {
    head->callback_phase = 0;
    ProductTaskCallBack(this, head->eMlpTaskType == 1 ? &info_ : nullptr);
  }
  for (int i = 0; i < count; ++i) finish_task(tasks[i], false);
}

// Notes which report was made, so that fail does not repeat it, and forwards the batch to the
// manager. A recurrent batch with phase 1 counts as intermediate; everything else is final.
void ProductTaskCallBack(void* param, const void* report) {
  if (!param) {
    seqnet_log(LOG_LVL_ERR, "%s | parain = NULL", "ProductTaskCallBack");
    return;
  }
  auto* product = static_cast<CMlpTaskProduct*>(param);
  MlpTask* head = product->first();
  if (head && head->eMlpTaskType == 1 && head->callback_phase == 1) product->reported_intermediate = true;
  else product->reported_final = true;
  if (product->mgr()) product->mgr()->TaskCallBack(product->tasks.get(), product->count, report);
}

// ---- the pool -----------------------------------------------------------------------------------

template <class T>
class Thread_pool<T>::held_task {
 public:
  held_task(Thread_pool* pool, T* task) : pool_(pool), task_(task) {}
  held_task(const held_task&) = delete;
  held_task& operator=(const held_task&) = delete;
  ~held_task() {
    if (!ran_) task_->abandon();
    // This also covers a task that was abandoned without running.
    if (pool_->delete_after_run_) delete task_;
  }
  void run() {
    // Set before the call, so a task whose runner has started is not abandoned, even if the runner
    // throws.
    ran_ = true;
    pool_->run_(task_, static_cast<int>(pool_->workers_.WorkerIndex()));
  }

 private:
  Thread_pool* pool_;
  T* task_;
  bool ran_ = false;
};

template <class T>
void Thread_pool<T>::init(int count, runner run, std::function<std::uint64_t(int)> mask, bool bind,
                          bool delete_after_run) {
  // A second call while the workers run changes nothing.
  if (count <= 0 || workers_.Running()) return;
  run_ = std::move(run);
  delete_after_run_ = delete_after_run;
  win::WorkerPool::WorkerStart bind_worker;
  // The mask function is copied into the callback, which runs for each worker as it starts. A
  // missing function gives mask 0, which leaves the thread unbound.
  if (bind) bind_worker = [mask](std::size_t i) { bind_thread(mask ? mask(static_cast<int>(i)) : 0); };
  if (workers_.Start(static_cast<std::size_t>(count), 0, std::move(bind_worker)))
    threads_.store(count, std::memory_order_release);
}

template <class T>
void Thread_pool<T>::push(T* task) {
  // The job's captures end with it: a job the pool drops abandons its task.
  auto held = std::make_shared<held_task>(this, task);
  workers_.Post([held = std::move(held)] { held->run(); });
}

template <class T>
void Thread_pool<T>::stop_and_join() {
  threads_.store(0, std::memory_order_release);
  // The queued tasks are dropped, and abandoned once the workers are joined.
  workers_.Stop(false);
}

// The member templates are defined in this source file, so other files can link against this
// instantiation only.
template class Thread_pool<Tsk_i>;

// A mask of the lowest five eighths of the processors: 8 give k = 5 and mask 0x1f, 16 give k = 10
// and mask 0x3ff. A single processor gives 0, which bind_thread takes as no binding.
std::uint64_t shared_mask(int processors) {
  const int k = static_cast<int>(processors * 0.625);
  return (std::uint64_t{1} << (k % 32)) - 1;
}

// Binds the calling thread to the CPUs of the mask that it may already use, among numbers 0 to 63.
// If none remain it returns false and the affinity stays as it was.
bool bind_thread(std::uint64_t mask) {
  if (mask == 0) return false;
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return false;
  cpu_set_t set;
  CPU_ZERO(&set);
  int n = 0;
  for (int i = 0; i < 64; ++i)
    if ((mask >> i) & 1u && CPU_ISSET(i, &allowed)) CPU_SET(i, &set), ++n;
  if (n == 0) return false;
  return pthread_setaffinity_np(pthread_self(), sizeof set, &set) == 0;
}

// ---- the manager --------------------------------------------------------------------------------

MlpTaskMgr::~MlpTaskMgr() {
  if (scheduler_.Running()) unInit();
  if (tsk_doing_count_ != 0)
    seqnet_log(LOG_LVL_ERR, "%s | tsk_doing_count_ = %d should equal 0", "MlpTaskMgr::~MlpTaskMgr", tsk_doing_count_);
}

int MlpTaskMgr::init(int net_mask, bool heterogeneous, sink to_pool) {
  vek::MutexLock g(mutex_);
  net_mask_ = net_mask;
  // Must have room for the largest batch getAlignTask can write, null padding included.
  batch_buf_.reset(new MlpTask*[k_batch_slots]());
  controler_ = std::make_unique<CMlpTaskControler>();
  controler_->build(net_mask);
  // Heterogeneous devices get large batches, one at a time: the true flag makes isBusy hold the
  // next batch back until the current one is reported.
  if (heterogeneous) controler_->init(1024, true);
  else controler_->init(4, false);
  to_pool_ = std::move(to_pool);
  stop_ = false;
  tsk_doing_count_ = 0;
  if (!scheduler_.Start(1))
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again), "the task scheduler");
  // run occupies the only scheduler thread until stop_ is set. It begins by taking mutex_, so it
  // sees nothing of the state before init has finished.
  scheduler_.Post([this] { run(); });
  return 0;
}

int MlpTaskMgr::start(SeqnetHandleRec* handle) {
  vek::MutexLock g(mutex_);
  return controler_ ? controler_->start(handle) : 0;
}

int MlpTaskMgr::push(MlpTask* task) {
  // The outcome is kept in locals because a queued task may be decoded and deleted as soon as the
  // mutex is released.
  bool wake = false, queued = false;
  {
    vek::MutexLock g(mutex_);
    if (controler_ && !stop_ && controler_->routes(task->handle->res_type)) {
      queued = true;
      wake = controler_->add_task(task);
    }
  }
  if (!queued) {
    // No controller of the handle's kind: nothing would score the task.
    finish_task(task, false);
    delete task;
    return 0;
  }
  if (wake) cond_.notify_one();
  return 0;
}

bool MlpTaskMgr::flush(SeqnetHandleRec* handle) {
  vek::MutexLock g(mutex_);
  const bool more = controler_ && controler_->flush(handle);
  if (more) cond_.notify_one();
  return more;
}

void MlpTaskMgr::TaskCallBack(MlpTask** tasks, int count, const void* report) {
  {
    vek::MutexLock g(mutex_);
    if (controler_) controler_->TaskCallBack(tasks, count, &tsk_doing_count_, report);
  }
  // Both waits in run depend on what has just changed: a refilled window can end idleness, and a
  // finished batch can end busyness.
  cond_.notify_one();
}

void MlpTaskMgr::with_tree(const std::function<void(CMlpTaskControler&)>& f) {
  // f runs with the mutex held, so the scheduler and all pushes wait until it returns.
  vek::MutexLock g(mutex_);
  if (controler_) f(*controler_);
}

void MlpTaskMgr::run() {
  while (true) {
    CMlpTaskProduct* product = nullptr;
    {
      vek::MutexLock lock(mutex_);
      // First wait for a complete batch, then for the decoder to be free. The second wait releases
      // the mutex, so the batch may be gone afterwards; n is then 0 and the loop starts over.
      cond_.wait(lock, [&]() REQUIRES(mutex_) { return stop_ || !controler_->isIdle(); });
      cond_.wait(lock, [&]() REQUIRES(mutex_) { return stop_ || !controler_->isBusy(); });
      if (stop_) return;
      int n = 0;
      controler_->getAlignTask(batch_buf_.get(), &n);
      if (n > 0) {
        product = new CMlpTaskProduct(this, batch_buf_.get(), n);
        // Counted under the same lock that took the batch out, before a worker can report it, so
        // the count cannot be lowered first.
        ++tsk_doing_count_;
        for (int i = 0; i < n; ++i) batch_buf_[i] = nullptr;
      }
    }
    // Called without the mutex, because a product's callbacks take it. The sink becomes
    // responsible for the product.
    if (product) to_pool_(product);
  }
}

// The scheduler is stopped before the queues are drained, so no batch can be taken out while the
// remaining tasks are collected. Those tasks are then failed and deleted outside the lock.
int MlpTaskMgr::unInit() {
  {
    vek::MutexLock g(mutex_);
    stop_ = true;
  }
  cond_.notify_all();
  scheduler_.Stop(true);
  std::vector<MlpTask*> left;
  {
    vek::MutexLock g(mutex_);
    if (tsk_doing_count_ != 0)
      seqnet_log(LOG_LVL_ERR, "%s | tsk_doing_count_ = %d should =0", "MlpTaskMgr::unInit", tsk_doing_count_);
    if (controler_) controler_->drain(&left);
    controler_.reset();
    batch_buf_.reset();
  }
  for (MlpTask* t : left) {
    finish_task(t, false);
    delete t;
  }
  return 0;
}

MlpTaskMgr& G_Mlp_Task_Mgr() {
  static MlpTaskMgr mgr;
  return mgr;
}

Thread_pool<Tsk_i>& G_Mlp_Thr_Pool() {
  static Thread_pool<Tsk_i> pool;
  return pool;
}

void start_task_system(int net_mask, bool avx2, const kernel_set* kernels) {
  const CPUSingleton& cpu = CPUSingleton::instance();
  G_Mlp_Task_Mgr().init(net_mask, cpu.heterogeneous, [](Tsk_i* t) { G_Mlp_Thr_Pool().push(t); });
  decoder_set& set = decoder_sets();
  set.device_kind = cpu.heterogeneous ? 2 : 1;
  set.net_mask = net_mask;
  set.count = 1;
  set.decoders.reset(new MlpDecoders[1]);
  if (net_mask & 1) set.decoders[0].dnn_decoder = make_decoder(dnn_factory(), set.device_kind, kernels);
  if (net_mask & 2) set.decoders[0].rnn_decoder = make_rnn_decoder(rnn_factory(), set.device_kind, kernels);
  const int processors = static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN));
  // A CPU group set for this name takes precedence over both computed masks.
  const std::uint64_t group = cpu.mask_of("mlpdecode");
  const int shared_count = avx2 ? 40 : 20;
  const bool cpu_device = !cpu.heterogeneous;
  const int set_count = set.count;
  auto mask = [=](int i) -> std::uint64_t {
    if (group) return group;
    // With a single set on a CPU device, the worker may use the whole shared range rather than one
    // processor.
    if (set_count == shared_count || (cpu_device && set_count == 1)) return shared_mask(processors);
    return std::uint64_t{1} << (i % 32);
  };
  // Started after the decoders are built, because each worker indexes the set by its own number.
  // The final true makes the pool delete every product; binding is requested for CPU devices only.
  G_Mlp_Thr_Pool().init(
      set.count, [](Tsk_i* t, int i) { t->run(&decoder_sets().decoders[i], i); }, mask, cpu_device, true);
}

void stop_task_system() {
  // The workers go first because they use the decoders freed below. The manager goes last because
  // products that are still finishing report to its controllers.
  G_Mlp_Thr_Pool().stop_and_join();
  stop_lstm16_jobs();
  decoder_set& set = decoder_sets();
  set.decoders.reset();
  set.count = 0;
  G_Mlp_Task_Mgr().unInit();
}

}  // namespace seqnet
