#include "tools/fakeservice/demo_engine.h"

#include <dlfcn.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/api/pexapi.h"

namespace fake {

namespace {

constexpr int kSilence = 28673;
constexpr int kOffTopic = 28676;
constexpr int kEvaluationSeconds = 60;

void PutLe(std::string& out, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

}  // namespace

struct DemoEngine::Api {
  void* lib = nullptr;
  bool ready = false;
  std::string error;
  int (*initialize)(void*) = nullptr;
  int (*uninitialize)() = nullptr;
  int (*create)(HPXEINST*, void*, void*) = nullptr;
  int (*destroy)(HPXEINST*) = nullptr;
  int (*setParam)(HPXEINST, const char*, const char*, int) = nullptr;
  int (*begin)(HPXEINST, const char*, int, PXE_STATUS_CALLBACK, void*) = nullptr;
  int (*append)(HPXEINST, const void*, int) = nullptr;
  int (*finish)(HPXEINST, void*) = nullptr;
  int (*result)(HPXEINST, const PXE_SUB_LEVEL*, float*, int*, int*, char*, int*, int*) = nullptr;
  int (*xmlSize)(HPXEINST, int*) = nullptr;
  int (*xml)(HPXEINST, char*, int, void*) = nullptr;
  int (*parse)(HPXEINST, const char*, int, char*, int*, char*, int*) = nullptr;

  template <class F>
  bool Bind(F* slot, const char* name) {
    *slot = reinterpret_cast<F>(dlsym(lib, name));
    if (*slot == nullptr) error = std::string("the engine interface has no ") + name;
    return *slot != nullptr;
  }
};

DemoEngine::DemoEngine(const std::string& engineHome, std::function<void(const std::string&)> loaded)
    : api_(std::make_unique<Api>()), loaded_(std::move(loaded)) {
  loader_ = std::thread([this, engineHome] { Load(engineHome); });
}

void DemoEngine::Load(const std::string& engineHome) {
  Api& a = *api_;
  const std::string path = engineHome + "/bin/libPexapi.so";
  a.lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (a.lib == nullptr) {
    const char* why = dlerror();
    a.error = "cannot load " + path + ": " + (why != nullptr ? why : "unknown error");
  } else {
    const bool bound = a.Bind(&a.initialize, "pxeInitialize") && a.Bind(&a.uninitialize, "pxeUninitialize") &&
                       a.Bind(&a.create, "pxeCreateInstance") && a.Bind(&a.destroy, "pxeDestroyInstance") &&
                       a.Bind(&a.setParam, "pxeSetParam") && a.Bind(&a.begin, "pxeInputBegin") &&
                       a.Bind(&a.append, "pxeInputAppend") && a.Bind(&a.finish, "pxeInputFinish") &&
                       a.Bind(&a.result, "pxeGetResult") && a.Bind(&a.xmlSize, "pxeGetResultXMLSize") &&
                       a.Bind(&a.xml, "pxeGetResultXML") && a.Bind(&a.parse, "pxeParsePaper");
    if (bound) {
      const int code = a.initialize(nullptr);
      if (code == 0) {
        a.ready = true;
      } else {
        a.error = "the engine of " + engineHome + " did not start (code " + std::to_string(code) + ")";
      }
    }
  }
  {
    std::lock_guard<std::mutex> g(stateLock_);
    loading_ = false;
  }
  loadedChanged_.notify_all();
  if (loaded_) loaded_(a.ready ? std::string() : a.error);
}

DemoEngine::~DemoEngine() {
  if (loader_.joinable()) loader_.join();
  if (api_->ready) api_->uninitialize();
  // The engine's libraries stay loaded: their threads and process-wide state outlive the scorer.
}

bool DemoEngine::WaitReady(int seconds) {
  std::unique_lock<std::mutex> g(stateLock_);
  loadedChanged_.wait_for(g, std::chrono::seconds(seconds), [this] { return !loading_; });
  return !loading_ && api_->ready;
}

std::string DemoEngine::Error() const {
  std::lock_guard<std::mutex> g(stateLock_);
  return loading_ ? std::string() : api_->error;
}

int DemoEngine::ParsePaper(const std::string& category, const std::string& text, std::string* binary) {
  std::lock_guard<std::mutex> g(lock_);
  if (!WaitReady(kEvaluationSeconds)) return -1;
  Api& a = *api_;
  HPXEINST h = 0;
  int code = a.create(&h, nullptr, nullptr);
  if (code != 0) return code;
  code = a.setParam(h, "category", category.c_str(), static_cast<int>(category.size()));
  if (code == 0) {
    std::vector<char> bin(32 << 20), words(1 << 16);
    int binSize = static_cast<int>(bin.size()), wordsSize = static_cast<int>(words.size());
    code = a.parse(h, text.data(), static_cast<int>(text.size()), bin.data(), &binSize, words.data(), &wordsSize);
    if (code == 0 && (binSize <= 0 || binSize > static_cast<int>(bin.size()))) code = -1;
    if (code == 0) binary->assign(bin.data(), static_cast<std::size_t>(binSize));
  }
  a.destroy(&h);
  return code;
}

std::string DemoEngine::Wave(const std::string& pcm) {
  std::string out = "RIFF";
  PutLe(out, static_cast<std::uint32_t>(36 + pcm.size()), 4);
  out += "WAVEfmt ";
  PutLe(out, 16, 4);
  PutLe(out, 1, 2);          // PCM
  PutLe(out, 1, 2);          // mono
  PutLe(out, 16000, 4);      // samples a second
  PutLe(out, 32000, 4);      // bytes a second
  PutLe(out, 2, 2);          // bytes a sample
  PutLe(out, 16, 2);         // bits a sample
  out += "data";
  PutLe(out, static_cast<std::uint32_t>(pcm.size()), 4);
  return out + pcm;
}

// The evaluation's end (status kind 2) of one instance.
struct DemoEngine::Evaluation::Ended {
  std::mutex lock;
  std::condition_variable cv;
  bool done = false;
  static int OnStatus(HPXEINST, int kind, int, void*, void* user) {
    auto* self = static_cast<Ended*>(user);
    if (kind == 2) {
      std::lock_guard<std::mutex> g(self->lock);
      self->done = true;
      self->cv.notify_all();
    }
    return 0;
  }
  bool Wait() {
    std::unique_lock<std::mutex> g(lock);
    return cv.wait_for(g, std::chrono::seconds(kEvaluationSeconds), [this] { return done; });
  }
};

DemoEngine::Evaluation::Evaluation(DemoEngine& engine) : engine_(engine), ended_(std::make_unique<Ended>()) {}

DemoEngine::Evaluation::~Evaluation() {
  if (!created_) return;
  std::lock_guard<std::mutex> g(engine_.lock_);
  HPXEINST h = instance_;
  engine_.api_->destroy(&h);
}

std::unique_ptr<DemoEngine::Evaluation> DemoEngine::Begin(const std::string& category, const std::string& region,
                                                          const std::string& paper) {
  std::unique_ptr<Evaluation> e(new Evaluation(*this));
  if (!WaitReady(kEvaluationSeconds)) return e;
  Api& a = *api_;
  std::lock_guard<std::mutex> g(lock_);
  HPXEINST h = 0;
  int code = a.create(&h, nullptr, nullptr);
  if (code != 0) {
    e->code_ = code;
    return e;
  }
  e->instance_ = h;
  e->created_ = true;
  code = a.setParam(h, "category", category.c_str(), static_cast<int>(category.size()));
  if (code == 0 && !region.empty()) code = a.setParam(h, "region", region.c_str(), static_cast<int>(region.size()));
  if (code == 0) code = a.begin(h, paper.data(), static_cast<int>(paper.size()), &Evaluation::Ended::OnStatus, e->ended_.get());
  e->code_ = code;
  return e;
}

int DemoEngine::Evaluation::AppendRaw(const char* bytes, int size) {
  if (code_ != 0 || size <= 0) return code_;
  std::lock_guard<std::mutex> g(engine_.lock_);
  code_ = engine_.api_->append(instance_, bytes, size);
  return code_;
}

int DemoEngine::Evaluation::Append(const std::string& pcm) {
  std::string samples = odd_ + pcm;
  odd_.clear();
  if (samples.size() % 2 != 0) {
    odd_ = samples.substr(samples.size() - 1);
    samples.pop_back();
  }
  if (samples.empty()) return code_;
  if (!headed_) {
    // The first samples go with the wave's head (a chunk of a head alone is taken for samples).
    headed_ = true;
    const std::string first = Wave(samples);
    return AppendRaw(first.data(), static_cast<int>(first.size()));
  }
  return AppendRaw(samples.data(), static_cast<int>(samples.size()));
}

EngineScore DemoEngine::Evaluation::Finish() {
  EngineScore out;
  if (finished_) return out;
  finished_ = true;
  // A recording without one sample is still a wave (its head alone).
  if (code_ == 0 && !headed_) {
    headed_ = true;
    const std::string head = Wave("");
    AppendRaw(head.data(), static_cast<int>(head.size()));
  }
  Api& a = *engine_.api_;
  const HPXEINST h = instance_;
  int code = code_;
  std::lock_guard<std::mutex> finishing(engine_.finishLock_);
  if (code == 0) {
    std::lock_guard<std::mutex> g(engine_.lock_);
    code = a.finish(h, nullptr);
  }
  if (code == 0 && !ended_->Wait()) code = -1;
  std::lock_guard<std::mutex> g(engine_.lock_);
  if (code == 0) code = a.setParam(h, "result_type", "score", 5);
  if (code == 0) {
    const PXE_SUB_LEVEL whole{-1, -1, -1, -1, -1};
    int pronError = 0, exception = 0, begin = 0, end = 0;
    std::vector<char> unit(3200, '\0');
    code = a.result(h, &whole, &out.score, &pronError, &exception, unit.data(), &begin, &end);
    if (exception == kSilence || exception == kOffTopic) out.exception = exception;
  }
  int size = 0;
  if (code == 0 && a.xmlSize(h, &size) == 0 && size > 0) {
    std::vector<char> xml(static_cast<std::size_t>(size) + 1, '\0');
    if (a.xml(h, xml.data(), size, nullptr) == 0) out.xml = xml.data();
  }
  out.code = code;
  return out;
}

EngineScore DemoEngine::Score(const std::string& category, const std::string& region, const std::string& paper,
                              const std::string& wave) {
  std::unique_ptr<Evaluation> e = Begin(category, region, paper);
  if (e->Code() != 0) {
    EngineScore out;
    out.code = e->Code();
    return out;
  }
  e->headed_ = true;
  e->AppendRaw(wave.data(), static_cast<int>(wave.size()));
  return e->Finish();
}

}  // namespace fake
