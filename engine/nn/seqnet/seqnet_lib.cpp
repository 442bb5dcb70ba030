// The fifteen operations behind the exports of libseqnet.so (seqnet_exports.cpp forwards to
// them), with the call trace around every one but the wait.
#include "engine/nn/seqnet/seqnet_lib.h"

#include <strings.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <new>
#include <string>

#include <sys/stat.h>

#include "platform/base/mutex.h"
#include "platform/win/file.h"
#include "engine/framework/log.h"
#include "engine/framework/srconf.h"
#include "engine/framework/trace.h"
#include "engine/nn/seqnet/diag/file_log.h"
#include "engine/nn/seqnet/diag/mem_trace.h"
#include "engine/nn/seqnet/dnn/dnn_model.h"
#include "engine/nn/seqnet/dnn/dnn_padded.h"
#include "engine/nn/seqnet/rnn/rnn_net.h"
#include "engine/nn/seqnet/rnn/rnn_padded.h"
#include "engine/nn/seqnet/rnn/rnn_stream_state.h"
#include "engine/nn/seqnet/seqnet_log.h"
#include "engine/nn/seqnet/softmax_scores.h"
#include "engine/nn/seqnet/task_mgr.h"
#include "engine/nn/seqnet/ubrnn/ubrnn_model.h"

namespace seqnet {

namespace {

std::atomic<bool> g_initialised{false};
bool g_logger_opened = false;

const char* const k_use_types[3] = {"MLP_USE_FLOAT", "MLP_USE_8BIT", "MLP_USE_16BIT"};

struct call_trace {
  explicit call_trace(const char* name) : timer(name), trace(name), memory(name) {}
  perf_timer timer;  // reports after the trace has left
  func_trace trace;
  MlpMemScope memory;  // reports before the trace leaves
};

int not_init(const char* fn) {
  seqnet_log(LOG_LVL_ERR, "%s | Engine hasn't init. %s = %d", fn, "SEQNET_ERROR_NOT_INIT", SEQNET_ERROR_NOT_INIT);
  return SEQNET_ERROR_NOT_INIT;
}

int null_handle(const char* fn) {
  seqnet_log(LOG_LVL_ERR, "%s | %s handle is NULL. %s = %d", fn, "mlpHandle", "SEQNET_ERROR_NULL_HANDLE",
             SEQNET_ERROR_NULL_HANDLE);
  return SEQNET_ERROR_NULL_HANDLE;
}

int null_para(const char* fn, const char* what) {
  seqnet_log(LOG_LVL_ERR, "%s | para %s is NULL. %s = %d", fn, what, "SEQNET_ERROR_NULL_HANDLE", SEQNET_ERROR_NULL_HANDLE);
  return SEQNET_ERROR_NULL_HANDLE;
}

int no_memory(const char* fn) {
  seqnet_log(LOG_LVL_CRT, "%s | out of memory. %s = %d", fn, "SEQNET_ERROR_NO_ENOUGH_BUFFER", SEQNET_ERROR_NO_ENOUGH_BUFFER);
  return SEQNET_ERROR_NO_ENOUGH_BUFFER;
}

bool is_main_kind(std::int32_t kind) {
  switch (kind) {
    case MLP_RES_BN:
    case MLP_RES_DNN:
    case MLP_RES_RNN:
    case MLP_RES_DNN_GENERAL:
    case MLP_RES_DNN_LR:
    case MLP_RES_DNN_TREE:
    case MLP_RES_RNN_CTC:
    case MLP_RES_UBRNN:
      return true;
    default:
      return false;
  }
}

// The engine's log folder and settings, when the module ring publishes the path configuration.
void open_library_log() {
  if (scom::module_logger()) return;
  // The engine home the library lies in (its bin folder's parent), as the libraries outside the
  // module ring find it; no log without the engine's configuration there.
  cfg::srconf_i* conf = &cfg::srconf::instance();
  struct stat st {};
  if (::stat(win::NormalizePath(conf->cfg_file("pexa.cfu")).c_str(), &st) != 0) return;
  Log_Cfg_T base(conf->log_file("seqnet.log").c_str(), "Pexa Engine logging");
  log_cfg_read_section(&base, conf->cfg_file("pexa.cfu").c_str(), "logger");
  g_logger_opened = scom::module_logger() != nullptr;
}

// Waits (bounded) until the handle's pushed tasks have ended: false when they did not.
bool wait_pending(SeqnetHandleRec* h) {
  vek::MutexLock lock(h->pending_mutex);
  return h->pending_cond.wait_for(lock, std::chrono::seconds(60), [&]() REQUIRES(h->pending_mutex) { return h->pending == 0; });
}

bool recurrent(const SeqnetHandleRec* h) {
  return h->res_type == MLP_RES_RNN || h->res_type == MLP_RES_RNN_CTC || h->res_type == MLP_RES_UBRNN;
}

// The handle's next frame is frame 0 of a new run: the recurrent queues emptied (the history
// kept unless the handle clears it), no flush mark, no frames counted.
void begin_run(SeqnetHandleRec* h) {
  if (h->rnn_state && recurrent(h)) {
    h->rnn_state->reset_queues(h->task_counter, CPUSingleton::instance().heterogeneous);
    if (h->cfg.is_rnn_clear_hist) h->rnn_state->clear_history();
  }
  h->flush_mark = 0;
  h->task_counter = 0;
  h->ivec = nullptr;
}

}  // namespace

bool initialised() { return g_initialised; }

int initialize(bool avx2, const kernel_set* kernels) {
  if (g_initialised) return 0;
  open_library_log();
  if (scom::module_logger()) seqnet_log(LOG_LVL_VBS, "SeqnetInitialize | srlog_inst has been created!!");
  call_trace trace("SeqnetInitialize");
  FileLogSingleton::instance().start();
  default_cfg().init();
  CPUSingleton::instance();
  ubrnn::release_views();  // makes the view caches before the shutdown below (they outlive it)
  release_dnn_copies();
  release_rnn_copies();
  start_task_system(default_cfg().xnn_mask, avx2, kernels);
  g_initialised = true;
  // A library unloaded (or a process ending) while initialised shuts down first: its threads,
  // task system and log do not outlive it. Made after the task system, so it ends before it.
  static struct shutdown_at_unload {
    ~shutdown_at_unload() {
      if (g_initialised) uninitialize();
    }
  } at_unload;
  (void)at_unload;
  return 0;
}

int uninitialize() {
  if (!g_initialised) {
    call_trace trace("SeqnetUninitialize");
    seqnet_log(LOG_LVL_ERR, "%s | Engine hasn't init. %s = %d", "SeqnetUninitialize", "SEQNET_ERROR_NOT_INIT",
               SEQNET_ERROR_NOT_INIT);
    return SEQNET_ERROR_NOT_INIT;
  }
  {
    call_trace trace("SeqnetUninitialize");
    g_initialised = false;
    stop_task_system();
    FileLogSingleton::instance().stop();
    ubrnn::release_views();
    release_dnn_copies();
    release_rnn_copies();
    seqnet_log(LOG_LVL_VBS, "SeqnetUninitialize | srlog_close succeed!");
  }
  if (g_logger_opened) {
    // The log closes here: the memory report goes first (a report at unload would find it closed).
    MlpMemTrace::report();
    log_release();
    g_logger_opened = false;
  }
  return 0;
}

int create(SeqnetHandle* out) {
  call_trace trace("SeqnetCreate");
  if (!g_initialised) return not_init("SeqnetCreate");
  if (!out) return null_para("SeqnetCreate", "mlpHandle");
  auto* h = new (std::nothrow) SeqnetHandleRec;
  if (!h) return no_memory("SeqnetCreate");
  h->cfg = default_cfg();
  try {
    h->rnn_state = std::make_shared<RnnStreamState>((default_cfg().xnn_mask & 2) != 0);
  } catch (const std::bad_alloc&) {
    delete h;
    return no_memory("SeqnetCreate");
  }
  *out = h;
  return 0;
}

void destroy(SeqnetHandle h) {
  call_trace trace("SeqnetDestroy");
  if (!h) return;
  // A worker still scoring the handle's tasks writes into it: they end first.
  if (!wait_pending(h)) {
    seqnet_log(LOG_LVL_ERR, "%s | tasks of the handle did not end; it is kept", "SeqnetDestroy");
    return;
  }
  delete h;
}

int parameter_set(SeqnetHandle h, const char* name, const char* value) {
  call_trace trace("SeqnetParameterSet");
  if (!h) return null_handle("SeqnetParameterSet");
  if (!name) return null_para("SeqnetParameterSet", "param");
  if (!value) return null_para("SeqnetParameterSet", "value");
  if (!g_initialised) return not_init("SeqnetParameterSet");
  const int index = param_index(name);
  auto invalid = [&](bool code_line) {
    seqnet_log(LOG_LVL_ERR, "SeqnetParameterSet | invalid para , param = %s, value = %s", name, value);
    if (code_line) seqnet_log_code("SEQNET_ERROR_INVALID_PARA", SEQNET_ERROR_INVALID_PARA);
    return SEQNET_ERROR_INVALID_PARA;
  };
  if (index >= 1 && index <= 12) return h->cfg.set_para_value(name, value) ? 0 : invalid(true);
  if (index == 15) {
    std::strncpy(h->name, value, 2046);
    h->name[2046] = '\0';
    return 0;
  }
  if (index == 16) {
    for (int i = 0; i < 3; ++i)
      if (strcasecmp(value, k_use_types[i]) == 0) {
        h->useType = i;
        return 0;
      }
    return invalid(false);
  }
  if (index == 13 || index == 14) return invalid(false);
  return invalid(true);
}

int parameter_get(SeqnetHandle h, const char* name, char* buffer, int length) {
  call_trace trace("SeqnetParameterGet");
  if (!h) return null_handle("SeqnetParameterGet");
  if (!name) return null_para("SeqnetParameterGet", "param");
  if (!buffer) return null_para("SeqnetParameterGet", "value");
  if (!g_initialised) return not_init("SeqnetParameterGet");
  const int index = param_index(name);
  if (index >= 1 && index <= 12 && h->cfg.get_para_value(buffer, name, length)) return 0;
  if (index == 13 || index == 14 || index == 15 || index == 16) {
    std::string text;
    int result = 0;
    if (index == 15) {
      text = h->name;
    } else if (index == 16) {
      // Unset: the name of an unknown use type.
      text = h->useType >= 0 && h->useType < 3 ? k_use_types[h->useType] : "MLP_USE_UNKNOWN";
    } else {
      seqnet_log(LOG_LVL_ERR, "SeqnetParameterGet | invalid para , param = %s, value = %s", name, "");
      result = SEQNET_ERROR_INVALID_PARA;
    }
    const int need = static_cast<int>(text.size()) + 1;
    if (length < need) {
      seqnet_log(LOG_LVL_ERR, "wGetParameter | err, param = %s, need buff = %d", name, need);
      seqnet_log_code("SEQNET_ERROR_NO_ENOUGH_BUFFER", SEQNET_ERROR_NO_ENOUGH_BUFFER);
      return SEQNET_ERROR_NO_ENOUGH_BUFFER;
    }
    if (!text.empty()) std::memcpy(buffer, text.c_str(), static_cast<std::size_t>(need));
    seqnet_log(LOG_LVL_INF, "SeqnetParameterGet | getParameter OK, param = %s, value = %s", name, buffer);
    return result;
  }
  seqnet_log(LOG_LVL_ERR, "SeqnetParameterGet | invalid para , param = %s, value = %s", name, buffer);
  seqnet_log_code("SEQNET_ERROR_INVALID_PARA", SEQNET_ERROR_INVALID_PARA);
  return SEQNET_ERROR_INVALID_PARA;
}

int start(SeqnetHandle h, const SeqnetResEntry* entries, int count) {
  call_trace trace("SeqnetStart");
  if (!h) return null_handle("SeqnetStart");
  if (!g_initialised) return not_init("SeqnetStart");
  const SeqnetResEntry* main = nullptr;
  const SeqnetResEntry* ivec = nullptr;
  const SeqnetResEntry* adapt = nullptr;
  for (int i = 0; entries && i < count; ++i) {
    const SeqnetResEntry& e = entries[i];
    if (is_main_kind(e.kind)) main = &e;
    else if (e.kind == MLP_RES_IVEC) ivec = &e;
    else if (e.kind == MLP_RES_RNN_APT) adapt = &e;  // the recurrent state's adaptation record
    else if (e.kind == MLP_RES_DNN_APT) seqnet_log(LOG_LVL_ERR, "FeatnetStart | MLP_RES_DNN_APT  is not spported:%d", e.kind);
    else seqnet_log(LOG_LVL_ERR, "FeatnetStart | m_mlp_type is not spported:%d", e.kind);
  }
  if (!main) return SEQNET_ERROR_NULL_HANDLE;
  const model_shape shape = shape_of(main->resource, main->kind);
  // Batches must fit the staging slots and the manager's batch buffer.
  const bool tree_too_big = main->kind == MLP_RES_DNN_TREE && shape.tree_blocks * 4 > CMlpDNNTaskControl::k_staging;
  const bool recurrent = control_kind(main->kind) == 1;
  const bool grid_too_big = recurrent && (shape.window < 1 || shape.window * 4 > k_batch_slots);
  if (tree_too_big || grid_too_big) {
    seqnet_log(LOG_LVL_ERR, "%s | the model's batch (blocks %d, window %d) does not fit. %s = %d", "SeqnetStart",
               shape.tree_blocks, shape.window, "SEQNET_ERROR_DONNT_SUPPORT", SEQNET_ERROR_DONNT_SUPPORT);
    return SEQNET_ERROR_DONNT_SUPPORT;
  }
  const std::int32_t use = h->useType != MLP_USE_UNSET ? h->useType
                           : main->kind == MLP_RES_DNN_LR ? default_cfg().nMlpType_DnnLowRank
                                                          : default_cfg().nMlpType;
  std::shared_ptr<const rnn_padded> rnn_copy;
  if ((main->kind == MLP_RES_RNN || main->kind == MLP_RES_RNN_CTC) && built_in_models()) {
    // The LSTM decoders take the network as it is when it meets the kernels' widths, else a padded
    // copy (shared by the record's handles of the form); one that neither fits nor can be padded
    // is refused here rather than computed wrongly.
    const auto* net = static_cast<const RnnNetRes*>(main->resource);
    const char* misfit = nullptr;
    rnn_copy = rnn_padded_of(net, use, &misfit);
    if (rnn_copy && ((adapt && adapt->resource) || (ivec && ivec->resource)))
      misfit = "a padded network takes no adaptation or i-vector record (they are laid out at its own widths)";
    if (!misfit && adapt && adapt->resource && use == MLP_USE_FLOAT && (!net->rec_adapt || !net->fc_adapt))
      misfit = "an adaptation record is bound but the network has no default transforms";
    if (misfit) {
      seqnet_log(LOG_LVL_ERR, "%s | the recurrent network does not fit: %s. %s = %d", "SeqnetStart", misfit,
                 "SEQNET_ERROR_DONNT_SUPPORT", SEQNET_ERROR_DONNT_SUPPORT);
      return SEQNET_ERROR_DONNT_SUPPORT;
    }
  }
  std::shared_ptr<const dnn_padded> dnn_copy;
  if ((control_kind(main->kind) == 0 || control_kind(main->kind) == 2) && built_in_models()) {
    // The feed-forward decoder reads the record laid out for the build's kernels (a copy shared by
    // the record's handles): one that cannot be laid out, or whose copy does not fit the kernels
    // for the handle's use type (a block network has no 16-bit form), is refused.
    const char* misfit = nullptr;
    dnn_copy = dnn_padded_of(static_cast<const DnnModelRes*>(main->resource), &misfit);
    if (dnn_copy) misfit = dnn_model_misfit(&dnn_copy->model, use);
    if (misfit) {
      seqnet_log(LOG_LVL_ERR, "%s | the feed-forward network does not fit: %s. %s = %d", "SeqnetStart", misfit,
                 "SEQNET_ERROR_DONNT_SUPPORT", SEQNET_ERROR_DONNT_SUPPORT);
      return SEQNET_ERROR_DONNT_SUPPORT;
    }
  }
  std::shared_ptr<const ubrnn::view> view;
  if (main->kind == MLP_RES_UBRNN && built_in_models()) {
    // The block-RNN decoder works on its view of the record, built once per record.
    view = ubrnn::view_of(main->resource);
    const char* misfit = !view ? "no network record"
                         : ubrnn::misfit_for(*view, use) ? ubrnn::misfit_for(*view, use)
                         : !h->rnn_state || !h->rnn_state->has_history() ? "the handle keeps no recurrent history"
                                                                             : nullptr;
    if (misfit) {
      seqnet_log(LOG_LVL_ERR, "%s | the block-RNN network does not fit: %s. %s = %d", "SeqnetStart", misfit,
                 "SEQNET_ERROR_DONNT_SUPPORT", SEQNET_ERROR_DONNT_SUPPORT);
      return SEQNET_ERROR_DONNT_SUPPORT;
    }
  }
  // The handle's model: the caller's record, or the padded copy the decoders compute (held by
  // the handle until it is started again or goes).
  void* model = main->resource;
  if (dnn_copy) {
    h->net_view = dnn_copy.get();
    h->net_view_keep = dnn_copy;
  } else if (rnn_copy) {
    model = const_cast<RnnNetRes*>(&rnn_copy->net);
    h->net_view = nullptr;
    h->net_view_keep = rnn_copy;
  } else {
    h->net_view = view.get();
    h->net_view_keep = view;
  }
  h->model = model;
  h->res_type = main->kind;
  h->shape = shape;
  h->task_counter = 0;
  h->flush_mark = 0;
  h->ivec = ivec && ivec->resource && *static_cast<const std::int32_t*>(ivec->resource) == 0 ? ivec->resource : nullptr;
  h->useType = use;
  if (h->rnn_state) {
    // An LSTM network wider than the history slices gets slices of its widest row.
    if ((main->kind == MLP_RES_RNN || main->kind == MLP_RES_RNN_CTC) && built_in_models())
      h->rnn_state->fit_history(4 * static_cast<std::size_t>(rnn_net_row_values(static_cast<const RnnNetRes*>(model))));
    h->rnn_state->bind(main->kind, ivec ? ivec->resource : nullptr, model, adapt ? adapt->resource : nullptr);
  }
  const int rc = G_Mlp_Task_Mgr().start(h);
  if (rc != 0) {
    seqnet_log(LOG_LVL_ERR, "%s | G_Mlp_Task_Mgr.start err, ret = %d", "SeqnetStart", rc);
    seqnet_log_code("ret", rc);
  }
  return rc;
}

int stop(SeqnetHandle h) {
  call_trace trace("SeqnetStop");
  if (!h) return null_handle("SeqnetStop");
  if (!g_initialised) return not_init("SeqnetStop");
  // The handle's tasks end before its counters go back; the block-RNN view goes only with them.
  if (wait_pending(h)) {
    h->net_view = nullptr;
    h->net_view_keep.reset();
  }
  if (h->cfg.is_debug_on) {
    const std::string file = debug_file_path(h->cfg.debug_log_filename);
    if (!file.empty()) FileLogSingleton::instance().write(std::string(h->name) + "\n", file);
    else seqnet_log(LOG_LVL_ERR, "%s | the debug file name \"%s\" names no file", "SeqnetStop", h->cfg.debug_log_filename.c_str());
  }
  h->flush_mark = 0;
  h->task_counter = 0;
  h->ivec = nullptr;
  if (h->rnn_state) h->rnn_state->reset_for_stop();
  h->res_type = MLP_RES_NONE;
  h->useType = MLP_USE_UNSET;
  return 0;
}

void reset(SeqnetHandle h) {
  call_trace trace("SeqnetReset");
  if (!h) return;
  begin_run(h);
}

int push_task(SeqnetHandle h, const float* input, void* output, void** record) {
  call_trace trace("SeqnetPushTask");
  if (!h) return null_handle("SeqnetPushTask");
  if (!input || !output) {
    seqnet_log(LOG_LVL_ERR, "%s | para %s is NULL. %s = %d", "SeqnetPushTask", input ? "out" : "in",
               "SEQNET_ERROR_INVALID_PARA_VALUE", SEQNET_ERROR_INVALID_PARA_VALUE);
    return SEQNET_ERROR_INVALID_PARA_VALUE;
  }
  if (!record) return null_para("SeqnetPushTask", "record");
  // A recurrent handle's frames are numbered within their run, and a flushed run is over: a frame
  // pushed after the flush would share a super-frame number, and so the layer order, with the
  // flushed run's last one, and the decode worker would wait for it forever. It begins a new run,
  // as after SeqnetReset, once every task of the flushed run has ended.
  if (h->flush_mark > 0 && recurrent(h)) {
    if (!wait_pending(h)) {
      seqnet_log(LOG_LVL_ERR, "%s | the flushed tasks of the handle did not end; the frame is refused", "SeqnetPushTask");
      seqnet_log_code("SEQNET_ERROR_INVALID_PARA", SEQNET_ERROR_INVALID_PARA);
      return SEQNET_ERROR_INVALID_PARA;
    }
    begin_run(h);
  }
  auto* task = new (std::nothrow) MlpTask;
  if (!task) return no_memory("SeqnetPushTask");
  done_record* r = h->completion_pool.take();
  {
    vek::MutexLock g(r->mutex);
    r->done = false;
    r->failed = false;
  }
  r->owner = h;
  task->in_frame = input;
  task->out_scores = output;
  task->done_record_ = r;
  task->handle = h;
  {
    vek::MutexLock g(h->pending_mutex);
    ++h->pending;
  }
  *record = r;
  return G_Mlp_Task_Mgr().push(task);
}

int flush_task(SeqnetHandle h) {
  call_trace trace("SeqnetFlushTask");
  if (!h) return null_handle("SeqnetFlushTask");
  if (!g_initialised) return not_init("SeqnetFlushTask");
  h->flush_mark = h->task_counter;
  // A block-RNN handle whose frames filled whole super-frames may have had its last one computed
  // before this mark was set: nothing would then answer its held frames. A flush marker (a task
  // without a frame) goes after them for the decoder.
  if (h->res_type == MLP_RES_UBRNN && h->net_view && h->task_counter > 0 && h->shape.window > 0 &&
      h->task_counter % h->shape.window == 0) {
    if (auto* marker = new (std::nothrow) MlpTask) {
      marker->handle = h;
      {
        vek::MutexLock g(h->pending_mutex);
        ++h->pending;
      }
      G_Mlp_Task_Mgr().push(marker);
    }
  }
  G_Mlp_Task_Mgr().flush(h);
  return 0;
}

unsigned char wait_complete(SeqnetHandle h, void* record, int timeout_ms) {
  auto* r = static_cast<done_record*>(record);
  if (!h || !r) return 0;
  vek::MutexLock lock(r->mutex);
  if (timeout_ms < 0) r->cond.wait(lock, [&]() REQUIRES(r->mutex) { return r->done; });
  else r->cond.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&]() REQUIRES(r->mutex) { return r->done; });
  if (!r->done || r->failed) return 0;
  r->done = false;
  lock.unlock();
  h->completion_pool.give_back(r);
  return 1;
}

int output_feature_size(SeqnetHandle h) {
  call_trace trace("SeqnetGetOutputFeatureSize");
  return h && h->model ? h->shape.outputs : 0;
}

int wind_size(SeqnetHandle h) {
  call_trace trace("SeqnetGetWindSize");
  return h && h->model ? h->shape.window : 0;
}

int calcu_soft_max(SeqnetHandle h, void** scores, int frames, int dim) {
  call_trace trace("SeqnetCalcuSoftMax");
  if (!h) return null_handle("SeqnetCalcuSoftMax");
  return calc_softmax_scores(h, scores, frames, dim);
}

}  // namespace seqnet
