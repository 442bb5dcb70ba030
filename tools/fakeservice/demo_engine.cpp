/*
 * Loads the engine's shared library at run time and scores recordings through function pointers
 * looked up by name. A loader thread binds and initialises the library, and callers learn through
 * stateLock_ and loadedChanged_ when loading_ has turned false. A whole recording goes through
 * Open, append, finish, the wait for the end status and Result, under lock_ so that such runs take
 * turns with each other and with ParsePaper. A Session spreads the same steps over its calls, with
 * its own instance and end signal and without lock_.
 */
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
// The limit of one wait, used for the loading as well as for the end status of an evaluation.
// Score can meet both waits, so it may block for about 120 seconds, besides the time spent queuing
// for lock_.
constexpr int kEvaluationSeconds = 60;

// The evaluation's end (status kind 2) of one instance.
struct Ended {
  std::mutex lock;
  std::condition_variable cv;
  bool done = false;
  // Static so that it fits the engine's C callback; user is the Ended passed to Open. The signal
  // is sent with the lock held, so a waiter cannot return from Wait and destroy this object before
  // notify_all is finished.
  static int OnStatus(HPXEINST, int kind, int, void*, void* user) {
    auto* self = static_cast<Ended*>(user);
    if (kind == 2) {
      std::lock_guard<std::mutex> g(self->lock);
      self->done = true;
      self->cv.notify_all();
    }
    return 0;
  }
  // The predicate covers an end status that arrives before the wait starts. False means the time
  // ran out, which the callers turn into code -1.
  bool Wait() {
    std::unique_lock<std::mutex> g(lock);
    return cv.wait_for(g, std::chrono::seconds(kEvaluationSeconds), [this] { return done; });
  }
};

// Lowest byte first, as RIFF headers need it: 16000 is 0x3E80, so with 4 bytes the output is 80 3E
// 00 00.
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
  // The thread starts in the constructor's body, when the other members are already built. The
  // path is captured by copy because the caller's string may be gone by the time Load reads it.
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
    // The chain stops at the first name that is not found, so the error tells of that one and
    // initialize is not called on a partly bound library.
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
    // ready and error are written above without the lock. Turning loading_ false under it
    // publishes them, and readers on other threads look at the two only after they have seen
    // loading_ false.
    std::lock_guard<std::mutex> g(stateLock_);
    loading_ = false;
  }
  loadedChanged_.notify_all();
  // Called after the lock is released, so the callback may itself call Error or WaitReady.
  if (loaded_) loaded_(a.ready ? std::string() : a.error);
}

DemoEngine::~DemoEngine() {
  // The join comes first: Load uses the members, and ready has its final value only when the
  // thread has ended.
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
  // Taken before the wait for the loading, so calls made meanwhile queue here and run one after
  // another.
  std::lock_guard<std::mutex> g(lock_);
  if (!WaitReady(kEvaluationSeconds)) return -1;
  Api& a = *api_;
  HPXEINST h = 0;
  int code = a.create(&h, nullptr, nullptr);
  if (code != 0) return code;
  code = a.setParam(h, "category", category.c_str(), static_cast<int>(category.size()));
  if (code == 0) {
    // Room for 33554432 bytes of binary paper and 65536 bytes of words. The sizes go in as
    // capacities; binSize is read back as the length, and a length of 0 or beyond the buffer
    // becomes code -1 so that assign never reads outside it.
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
  // The RIFF size leaves out its own first 8 bytes: a header of 44 bytes less 8 is 36. One second
  // of sound is 32000 bytes, so 32036 is written here and 32000 in the data chunk.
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

// The score, speech exception and result XML of instance h after its evaluation (code so far 0).
EngineScore DemoEngine::Result(HPXEINST h) {
  Api& a = *api_;
  EngineScore out;
  int code = a.setParam(h, "result_type", "score", 5);
  if (code == 0) {
    const PXE_SUB_LEVEL whole{-1, -1, -1, -1, -1};
    int pronError = 0, exception = 0, begin = 0, end = 0;
    std::vector<char> unit(3200, '\0');
    code = a.result(h, &whole, &out.score, &pronError, &exception, unit.data(), &begin, &end);
    // Other exception values are dropped and leave the field at 0.
    if (exception == kSilence || exception == kOffTopic) out.exception = exception;
  }
  int size = 0;
  // The XML is extra: when its size or text cannot be read, xml stays empty and the score still
  // stands with code 0. The buffer has one byte more than asked for, so the text is terminated.
  if (code == 0 && a.xmlSize(h, &size) == 0 && size > 0) {
    std::vector<char> xml(static_cast<std::size_t>(size) + 1, '\0');
    if (a.xml(h, xml.data(), size, nullptr) == 0) out.xml = xml.data();
  }
  out.code = code;
  return out;
}

int DemoEngine::Open(const std::string& category, const std::string& region, const std::string& paper,
                     PXE_STATUS_CALLBACK onStatus, void* user, HPXEINST* h) {
  Api& a = *api_;
  int code = a.create(h, nullptr, nullptr);
  if (code != 0) return code;
  code = a.setParam(*h, "category", category.c_str(), static_cast<int>(category.size()));
  if (code == 0 && !region.empty()) code = a.setParam(*h, "region", region.c_str(), static_cast<int>(region.size()));
  if (code == 0) code = a.begin(*h, paper.data(), static_cast<int>(paper.size()), onStatus, user);
  // A refusal after create destroys the instance here, so callers must destroy it only when the
  // returned code is 0.
  if (code != 0) a.destroy(h);
  return code;
}

EngineScore DemoEngine::Score(const std::string& category, const std::string& region, const std::string& paper,
                              const std::string& wave) {
  std::lock_guard<std::mutex> g(lock_);
  EngineScore out;
  Api& a = *api_;
  if (!WaitReady(kEvaluationSeconds)) return out;
  HPXEINST h = 0;
  // The engine holds a pointer to this local from Open onwards, so the instance has to be
  // destroyed before the function returns.
  Ended ended;
  int code = Open(category, region, paper, &Ended::OnStatus, &ended, &h);
  if (code != 0) {
    out.code = code;
    return out;
  }
  code = a.append(h, wave.data(), static_cast<int>(wave.size()));
  if (code == 0) code = a.finish(h, nullptr);
  if (code == 0 && !ended.Wait()) code = -1;
  if (code == 0) {
    out = Result(h);
  } else {
    out.code = code;
  }
  a.destroy(&h);
  return out;
}

struct DemoEngine::Session::State {
  DemoEngine* engine = nullptr;
  HPXEINST handle = 0;
  Ended ended;
  std::string odd;  // a byte of a sample whose other byte is still to come
  int code = 0;     // the first refusal
};

DemoEngine::Session::Session(std::unique_ptr<State> state) : state_(std::move(state)) {}

// The instance goes before state_ is freed, since its callback points into that state. The session
// uses the engine's function table here, so it must be destroyed before its DemoEngine.
DemoEngine::Session::~Session() {
  if (state_->handle != 0) state_->engine->api_->destroy(&state_->handle);
}

int DemoEngine::Session::Append(const std::string& pcm) {
  State& s = *state_;
  if (s.code != 0) return s.code;
  // A part of 5 bytes sends 4 and keeps 1; a next part of 3 bytes then makes 4 and sends them all.
  // Without this the later samples would be shifted by one byte.
  std::string part = s.odd + pcm;
  s.odd.clear();
  if (part.size() % 2 != 0) {
    s.odd = part.substr(part.size() - 1);
    part.pop_back();
  }
  // The first part is the recording's start: raw samples are taken as 16 kHz 16-bit mono.
  if (!part.empty()) s.code = s.engine->api_->append(s.handle, part.data(), static_cast<int>(part.size()));
  return s.code;
}

EngineScore DemoEngine::Session::Finish() {
  State& s = *state_;
  EngineScore out;
  Api& a = *s.engine->api_;
  // An earlier refusal is reported without finishing the input. An odd byte still kept is half a
  // sample and is not sent.
  int code = s.code;
  if (code == 0) code = a.finish(s.handle, nullptr);
  if (code == 0 && !s.ended.Wait()) code = -1;
  if (code == 0) return s.engine->Result(s.handle);
  out.code = code;
  return out;
}

std::unique_ptr<DemoEngine::Session> DemoEngine::Begin(const std::string& category, const std::string& region,
                                                       const std::string& paper, int* code) {
  {
    std::lock_guard<std::mutex> g(stateLock_);
    if (loading_ || !api_->ready) {
      *code = -1;
      return nullptr;
    }
  }
  // The state lives on the heap and only its pointer moves into the Session, so the address of
  // ended given to the engine stays valid.
  auto state = std::make_unique<Session::State>();
  state->engine = this;
  *code = Open(category, region, paper, &Ended::OnStatus, &state->ended, &state->handle);
  if (*code != 0) return nullptr;
  return std::unique_ptr<Session>(new Session(std::move(state)));
}

}  // namespace fake
