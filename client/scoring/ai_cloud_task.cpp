// The cloud route's task list and chunk cutting, and the cloud engine facade.
#include "client/scoring/ai_cloud_task.h"

#include <chrono>
#include <cstring>
#include <stdexcept>

#undef SCORING_LOG_SOURCE  // one unity batch may hold several of these files
#define SCORING_LOG_SOURCE "AICloud\\TaskMgr"
#include "client/scoring/scoring_log.h"
#include "client/core/simple_thread_pool.h"
#include "client/scoring/pxe_handler.h"
#include "platform/win/file.h"

namespace {

// Copies the bytes, so the chunk doesn't depend on the caller's buffer afterwards. With null bytes
// or a length of 0 the chunk has no data but still carries its length and status.
AUDataPtr MakeChunk(const unsigned char* bytes, int length, int status) {
  auto chunk = std::make_shared<AUData>();
  chunk->length = length;
  chunk->status = status;
  if (bytes && length > 0) {
    chunk->data = std::make_unique<unsigned char[]>(static_cast<std::size_t>(length));
    std::memcpy(chunk->data.get(), bytes, static_cast<std::size_t>(length));
  }
  return chunk;
}

AUDataPtr LastMarker() { return MakeChunk(nullptr, 0, 2); }

// A new cloud task for one recording, as both task starts fill it.
std::shared_ptr<PXETask> NewTask(HWND caller, const CString& resourceId, const CString& category, const CString& taskId,
                                 const CString& wavPath, const CString& region) {
  auto task = std::make_shared<PXETask>();
  task->taskId = taskId;
  task->category = category;
  task->wavPath = wavPath;
  task->resourceId = resourceId;
  task->region = region;
  task->caller = caller;
  return task;
}

}  // namespace

// ---- PXETask ------------------------------------------------------------------------------------

void PXETask::Finish() {
  // The chunks keep their length, status and taken flag here; only the audio is released. Because
  // done is set, PopTask and FindStreamTask pass over the task from now on, though it stays in the
  // list.
  done.store(true);
  for (auto& chunk : chunks) chunk->data.reset();
  SCORING_LOG(LOG_INFO, "TaskMgr->Finish Task->%s", taskId.GetString());
}

void PXETask::Renew() {
  retryCount.fetch_add(1);
  for (auto& chunk : chunks) chunk->taken.store(false);
  // Cleared last, so that by the time PopTask can hand the task out again its chunks are already
  // marked as not taken.
  done.store(false);
}

// ---- TaskMgr ------------------------------------------------------------------------------------

TaskMgr::TaskMgr() : pool_(std::make_unique<SimpleThreadPool>(5)) {}

TaskMgr::~TaskMgr() {
  // Wakes a loop sleeping in WaitTask before the pool goes. The pool is then destroyed while the
  // list, the strand and their locks still exist, since queued jobs use them through this.
  NotifyAll();
  pool_.reset();
}

// Queues the job and starts a Drain only if none is active. draining_ is tested and set under the
// same lock as the push, so at most one Drain runs although the pool has five threads, and that is
// what keeps the jobs in order.
void TaskMgr::Submit(const char* what, std::function<void()> job) {
  bool start = false;
  {
    vek::MutexLock g(strandLock_);
    strand_.push_back(std::move(job));
    if (!draining_) draining_ = start = true;
  }
  if (!start) return;
  try {
    if (!pool_) throw std::runtime_error("enqueue on stopped ThreadPool");
    pool_->Enqueue([this] { Drain(); });
  } catch (const std::exception& e) {
    // The pool stops only at exit: the job is dropped here, never thrown into a caller that may
    // be the recorder's callback.
    SCORING_LOG(LOG_INFO, "TaskMgr->%s dropped: %s", what, e.what());
    // The whole strand is emptied, not just this job, and draining_ is reset. Otherwise later
    // calls would believe a Drain was running, and WaitIdle would sit out its full timeout.
    vek::MutexLock g(strandLock_);
    strand_.clear();
    draining_ = false;
    strandIdle_.notify_all();
  }
}

// One strand: the jobs run one at a time, in the order they were submitted.
void TaskMgr::Drain() {
  while (true) {
    std::function<void()> job;
    {
      vek::MutexLock g(strandLock_);
      // The empty test and the reset of draining_ share one lock hold. A job submitted at this
      // moment is either seen here or finds draining_ false and starts a new Drain, so none is
      // left behind.
      if (strand_.empty()) {
        draining_ = false;
        strandIdle_.notify_all();
        return;
      }
      job = std::move(strand_.front());
      strand_.pop_front();
    }
    // Runs without strandLock_, so callers can go on submitting during a slow job such as reading
    // a wave file. draining_ stays true meanwhile.
    job();
  }
}

void TaskMgr::PushTask(const PXETaskPtr& task) {
  if (!task) return;
  Submit("PushTask", [this, task] { DoPush(task); });
}

void TaskMgr::AppendAudio(const unsigned char* bytes, int length) {
  if (!bytes || length <= 0) return;
  // The job runs after this call has returned, when the caller may have reused its buffer, so it
  // takes its own copy.
  std::string block(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length));
  Submit("AppendAudio", [this, block = std::move(block)] { DoAppend(block); });
}

void TaskMgr::FinishStream() {
  Submit("FinishStream", [this] { DoFinish(); });
}

void TaskMgr::DoPush(const PXETaskPtr& task) {
  {
    vek::MutexLock g(listLock_);
    // A file task is cut before it is listed, so its chunks, last marker included, are complete
    // when PopTask first finds it.
    if (task->mode == 1) LoadFileChunks(*task);
    for (auto& older : tasks_) {
      if (!task->taskId.IsEmpty() && older->taskId == task->taskId) {
        // The older task loses its id but stays listed and can still run. Since this happens on
        // each push, one match is enough and the search stops. Empty ids are not compared.
        older->taskId = CString();
        break;
      }
    }
    tasks_.push_back(task);
    SCORING_LOG(LOG_INFO, "TaskMgr->Task->push(%s)", task->taskId.GetString());
  }
  // Comes after the push and outside listLock_: the woken loop calls PopTask, which needs that
  // lock and must find the task in the list.
  NotifyAll();
}

void TaskMgr::DoAppend(const std::string& block) {
  vek::MutexLock g(listLock_);
  PXETaskPtr task = FindStreamTask();
  if (!task) return;
  CutAudio(*task, reinterpret_cast<const unsigned char*>(block.data()), static_cast<int>(block.size()), false);
}

void TaskMgr::DoFinish() {
  vek::MutexLock g(listLock_);
  PXETaskPtr task = FindStreamTask();
  if (!task) return;
  // Turns the remaining pending bytes into a chunk before the marker is added, so the status 2
  // chunk is the final one. Closing the stream then keeps FindStreamTask from choosing this task
  // for later blocks.
  CutAudio(*task, nullptr, 0, true);
  task->chunks.push_back(LastMarker());
  task->streamOpen.store(false);
}

PXETaskPtr TaskMgr::FindStreamTask() {
  for (auto& task : tasks_) {
    if (task->streamOpen.load() && !task->done.load()) return task;
  }
  return nullptr;
}

// Cuts full chunks and keeps the rest pending until more audio or the end arrives. For example,
// 15000 bytes give two chunks of 6400 with statuses 0 and 1, and 2200 bytes wait; the final call
// makes them a chunk of status 1. That final chunk is added even when nothing is pending, then
// with length 0. Callers working on a listed task hold listLock_.
void TaskMgr::CutAudio(PXETask& task, const unsigned char* bytes, int length, bool last) {
  auto status = [&task] { return task.chunks.empty() ? 0 : 1; };
  if (!last) {
    if (bytes && length > 0) task.pending.append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length));
    while (task.pending.size() >= static_cast<std::size_t>(kChunkBytes)) {
      task.chunks.push_back(
          MakeChunk(reinterpret_cast<const unsigned char*>(task.pending.data()), kChunkBytes, status()));
      task.pending.erase(0, kChunkBytes);
    }
    return;
  }
  task.chunks.push_back(MakeChunk(reinterpret_cast<const unsigned char*>(task.pending.data()),
                                  static_cast<int>(task.pending.size()), status()));
  task.pending.clear();
}

// Cuts what follows the header, letting the final piece grow up to 12800 bytes so that no short
// remainder is left over. For example, 20000 bytes of audio become 6400, 6400 and 7200: after two
// cuts 7200 are left, which is within the tail limit. If the file can't be read, the task gets no
// chunks, not even the marker.
void TaskMgr::LoadFileChunks(PXETask& task) {
  std::string data;
  if (!win::ReadFileBytes(std::string(task.wavPath.GetString()), &data)) return;
  if (data.size() > static_cast<std::size_t>(kWaveHeaderBytes)) data.erase(0, kWaveHeaderBytes);
  std::size_t offset = 0;
  while (offset < data.size()) {
    const std::size_t left = data.size() - offset;
    const std::size_t take = left <= static_cast<std::size_t>(kFileTailBytes) ? left : kChunkBytes;
    task.chunks.push_back(MakeChunk(reinterpret_cast<const unsigned char*>(data.data() + offset),
                                    static_cast<int>(take), offset == 0 ? 0 : 1));
    offset += take;
  }
  task.chunks.push_back(LastMarker());
}

bool TaskMgr::PopTask(PXETaskPtr& out) {
  {
    vek::MutexLock w(wakeLock_);
    // Noted before the list is scanned, while DoPush lists a task before it raises wakeSeq_. If 4
    // is noted and a push follows the scan, the count becomes 5 and WaitTask returns at once; read
    // after the scan, that push could be slept through. There is one seenSeq_, so this suits a
    // single loop calling PopTask and WaitTask in turn.
    seenSeq_ = wakeSeq_;
  }
  vek::MutexLock g(listLock_);
  for (auto& task : tasks_) {
    if (!task->done.load()) {
      out = task;
      SCORING_LOG(LOG_INFO, "TaskMgr->Task->pop(%s)", task->taskId.GetString());
      return true;
    }
  }
  return false;
}

void TaskMgr::WaitTask() {
  vek::MutexLock w(wakeLock_);
  const std::uint64_t seen = seenSeq_;
  wake_.wait(w, [&]() REQUIRES(wakeLock_) { return wakeSeq_ != seen; });
}

void TaskMgr::NotifyAll() {
  {
    vek::MutexLock w(wakeLock_);
    ++wakeSeq_;
  }
  wake_.notify_all();
}

// The test and the mark happen under listLock_, so two callers can't get the same chunk. False
// means that nothing is waiting now, not that the audio has ended: an open stream may still gain
// chunks, and the end is the chunk with status 2.
bool TaskMgr::NextChunk(const PXETaskPtr& task, AUDataPtr& out) {
  if (!task) return false;
  vek::MutexLock g(listLock_);
  for (auto& chunk : task->chunks) {
    if (!chunk->taken.load()) {
      chunk->taken.store(true);
      out = chunk;
      return true;
    }
  }
  return false;
}

std::vector<PXETaskPtr> TaskMgr::Tasks() {
  vek::MutexLock g(listLock_);
  return tasks_;
}

bool TaskMgr::WaitIdle(int timeoutMs) {
  vek::MutexLock g(strandLock_);
  // An empty strand is not enough, because Drain removes a job before running it; draining_ stays
  // true until that job has returned. False on timeout.
  return strandIdle_.wait_for(g, std::chrono::milliseconds(timeoutMs),
                              [this]() REQUIRES(strandLock_) { return !draining_ && strand_.empty(); });
}

void TaskMgr::FileContext(const CString& taskId, const CString& context) {
  vek::MutexLock g(contextLock_);
  contexts_[taskId.str()] = context;
}

CString TaskMgr::ContextOf(const CString& taskId) {
  vek::MutexLock g(contextLock_);
  auto it = contexts_.find(taskId.str());
  return it == contexts_.end() ? CString() : it->second;
}

void TaskMgr::ResetForTest() {
  // Lets queued pushes land first; otherwise one could list its task again after the clear.
  WaitIdle();
  vek::MutexLock g(listLock_);
  tasks_.clear();
}

void TaskMgr::StopPoolForTest() {
  WaitIdle();
  pool_.reset();
}

// ---- CAICloudEngine -----------------------------------------------------------------------------

// The task manager (a member before the handler) outlives the handler.
CAICloudEngine::CAICloudEngine(const ResourceRows& rows, const ProgramConfigRecord* config)
    : handler_(std::make_shared<CPXEHandler>(tasks_, rows, config)) {}

CAICloudEngine::~CAICloudEngine() {
  // Stops the handler while tasks_, which it was given at construction, still exists.
  if (handler_) handler_->Stop();
}

bool CAICloudEngine::AppendToStream(const unsigned char* bytes, int length) {
  if (!streamStarted_.load()) return false;
  return AppendAudio(bytes, length, CString());
}

bool CAICloudEngine::Init(int /*sdkKind*/) {
  if (!handler_->IsLoggedIn()) handler_->Login();
  return false;
}

bool CAICloudEngine::Uninit() {
  if (handler_->IsLoggedIn()) handler_->Logout();
  return false;
}

bool CAICloudEngine::StartStreamTask(HWND caller, const CString& resourceId, const CString& category,
                                     const CString& taskId, const CString& wavPath, const CString& region) {
  auto task = NewTask(caller, resourceId, category, taskId, wavPath, region);
  task->mode = 0;
  // Set before the push, so the task can already receive audio when it is listed. streamStarted_
  // follows the push, so a block let through by AppendToStream because of this start is queued
  // behind it.
  task->streamOpen.store(true);
  tasks_.PushTask(task);
  streamStarted_.store(true);
  return true;
}

bool CAICloudEngine::AppendAudio(const unsigned char* bytes, int length, const CString& /*unused*/) {
  tasks_.AppendAudio(bytes, length);
  return true;
}

bool CAICloudEngine::FinishStreamTask() {
  tasks_.FinishStream();
  return true;
}

bool CAICloudEngine::StartFileTask(HWND caller, const CString& resourceId, const CString& category,
                                   const CString& taskId, const CString& wavPath, const CString& region,
                                   const CString& engine) {
  auto task = NewTask(caller, resourceId, category, taskId, wavPath, region);
  task->engine = engine;
  // Mode 1 makes DoPush read the wave file on a pool thread. The true returned here therefore says
  // nothing about whether the file could be read.
  task->mode = 1;
  tasks_.PushTask(task);
  return true;
}
