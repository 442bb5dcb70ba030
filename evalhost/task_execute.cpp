#include "evalhost/task_execute.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "audio/format/wav_file.h"
#include "evalhost/eval_host_dlg.h"
#include "evalhost/host_settings.h"
#include "evalhost/task_json.h"
#include "dailylog/write_log.h"
#include "platform/win/file.h"

namespace {

constexpr int kUnitNameBytes = 3200;
// A recording longer than the host scores (HostSettings::MaxAnswerSeconds).
constexpr int kAudioSize = 28674;
constexpr char kTerminated[] = "TaskExecute ThreadTerminated";

// A whole file in a zeroed buffer.
struct FileBytes {
  std::unique_ptr<char[]> data;
  int length = 0;
};

// The speech exception of a scored answer as its reply's message code, in the codes the client's
// item windows take as the engine's verdict: no input (28689, a silent or unplugged microphone)
// and no speech or speech too quiet (28673) both as the silence code 28673; another text read
// (28676), disorder (28678), a low signal-to-noise ratio (28680) and clipping (28690) as they are.
// Any other exception leaves the answer plainly scored (0).
int OutcomeOf(int speechException) {
  switch (speechException) {
    case 28689:
    case 28673:
      return 28673;
    case 28676:
    case 28678:
    case 28680:
    case 28690:
      return speechException;
    default:
      return 0;
  }
}

enum class ReadOutcome { Ok, CannotOpen, NotRegular, TooLarge, NoMemory };

// What a task hands the engine from one of its files, and how each failure is answered.
struct InputFile {
  const char* name;  // in the lines of an open failure
  int openCode;      // the file cannot be opened, or is not a regular file
  const char* openMessage;
  const char* exportName;  // in the lines of an engine failure
  int memoryCode;          // the file cannot be held, or is larger than maxBytes
  std::uint64_t maxBytes;
  bool mustBeWave;  // a file with bytes that does not begin as a WAV file is refused
};
// The exports take the length as an int: a larger file cannot be handed over.
constexpr InputFile kPaper{"pprFile", -3, "pprFile Open raise exception", "pxeInputBeginEx", -1405, INT_MAX, false};
constexpr InputFile kWave{"WavFile", -4, "WavFile open raise exception", "pxeInputAppendEx", -1406,
                          kMaxRecordingBytes, true};
// The engine's code for a recording it cannot take.
constexpr int kRecordingFormat = 28683;

// The seconds a recording lasts: its data as the file holds it at its format's byte rate (a data
// size of 0 or past the end does not shorten it); 0 when it is no RIFF/WAVE file or names no byte
// rate (the engine judges it).
double RecordingSeconds(const FileBytes& audio) {
  const audio::WaveLayout w = audio::ReadWaveLayout(audio.data.get(), static_cast<std::size_t>(audio.length));
  if (!w.data) return 0;
  return w.fields.byteRate ? static_cast<double>(w.dataSize) / w.fields.byteRate : 0;
}

// What the engine is given of a PCM recording whose head is not the 44-byte one over exactly its
// data (another layout, as a 24-bit or extensible file has, chunks before or after the data, a
// data or RIFF size that is not the file's): the 44-byte head of the file's own format over its
// data as the file holds it, so that the engine judges the format the file holds and scores the
// samples it holds, never its head or trailing chunks as sound. Empty when the file goes as it is
// (the head is right, or it is no PCM file: the engine judges it).
std::string RecordingAsItHolds(const FileBytes& audio, const std::string& path) {
  const std::size_t length = static_cast<std::size_t>(audio.length);
  const audio::WaveLayout w = audio::ReadWaveLayout(audio.data.get(), length);
  if (!w.data || w.fields.formatTag != audio::kWaveFormatPcm) return std::string();
  const bool plain = audio::StreamHeadLength(audio.data.get(), length) == audio::kPcmHeadBytes &&
                     w.dataOffset == audio::kPcmHeadBytes && w.dataSizeRight && w.riffSizeRight &&
                     w.dataOffset + w.dataSize == length;
  if (plain) return std::string();
  EH_LOG_ERROR("TaskExecute WavFile's head is not its contents (format chunk of %u-bit %u Hz %u channel audio, data "
               "at byte %zu, data size %u%s, RIFF size %s): the %zu bytes of data it holds are scored: %s ",
               w.fields.bitsPerSample, w.fields.sampleRate, w.fields.channels, w.dataOffset, w.declaredData,
               w.dataSizeRight ? "" : " (not the file's)", w.riffSizeRight ? "right" : "not the file's", w.dataSize,
               path.c_str());
  const audio::PcmFormat format{w.fields.channels, w.fields.sampleRate, w.fields.bitsPerSample};
  const std::uint32_t size = static_cast<std::uint32_t>(std::min<std::size_t>(w.dataSize, 0xFFFFFFFFu - 36));
  const audio::PcmHead head = audio::MakePcmHead(format, size);
  std::string out(reinterpret_cast<const char*>(head.data()), head.size());
  out.append(audio.data.get() + w.dataOffset, size);
  return out;
}

// Closes a descriptor when it goes.
struct Descriptor {
  int fd;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

// Reads a regular file of at most maxBytes whole. The file is opened without waiting and looked
// at before a byte is read: a pipe, device or socket named as a file would block the worker or
// never end, so only a regular file is read, and its size (not a seek) bounds the buffer.
ReadOutcome ReadWholeFile(const std::string& path, std::uint64_t maxBytes, FileBytes* out) {
  Descriptor file{::open(win::ResolvePath(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
  if (file.fd < 0) return errno == ENXIO ? ReadOutcome::NotRegular : ReadOutcome::CannotOpen;
  struct stat st {};
  if (::fstat(file.fd, &st) != 0) return ReadOutcome::CannotOpen;
  if (!S_ISREG(st.st_mode)) return ReadOutcome::NotRegular;
  if (st.st_size < 0 || static_cast<std::uint64_t>(st.st_size) > maxBytes) return ReadOutcome::TooLarge;
  const std::size_t size = static_cast<std::size_t>(st.st_size);
  out->data.reset(new (std::nothrow) char[size + 1]());
  if (!out->data) return ReadOutcome::NoMemory;
  out->length = static_cast<int>(size);
  // A file that shrinks while read leaves zeros, as the buffer was; one that grows is read up to
  // the size it had.
  for (std::size_t got = 0; got < size;) {
    const ssize_t n = ::read(file.fd, out->data.get() + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  return ReadOutcome::Ok;
}

class TaskRun {
 public:
  TaskRun(CEvalHostDlg& host, const EvalHostTask& task)
      : host_(host), settings_(host.Settings()), task_(task), engine_(host.Engine()) {}

  DWORD Run();

 private:
  // Queues the reply with the code and message and what is known so far, then releases.
  DWORD Fail(int code, const std::string& message, bool cancel = false);
  // The reply's message is the code's name, with what went wrong after it when it is known.
  DWORD EngineFailure(const std::string& what, int rc, const std::string& detail = "");
  // True (and the task answered with -1) when a cancel or termination reached the task.
  bool Terminated(DWORD* code);
  DWORD FileFailure(const char* what, int code, const char* message);
  // Reads the file whole and hands it to the engine; true (the task answered, *code set) when
  // that failed.
  bool Input(const InputFile& kind, const std::string& path, const std::function<int(const FileBytes&)>& give,
             DWORD* code);
  void Release(bool cancel);

  CEvalHostDlg& host_;
  const HostSettings& settings_;
  const EvalHostTask task_;
  EngineFunc& engine_;
  MarkThreadList::Entry entry_;
  std::unique_ptr<HPXEINST> cell_;  // the instance handle's cell, while an instance exists
  std::vector<char> userData_;      // the task id's text, handed to the engine's callback
  std::string resultFs_, category_, region_, resultXml_;
};

DWORD TaskRun::Fail(int code, const std::string& message, bool cancel) {
  host_.QueueResult(code, resultFs_, category_, region_, message, task_, resultXml_);
  Release(cancel);
  return static_cast<DWORD>(code);
}

void TaskRun::Release(bool cancel) {
  if (cell_) {
    if (cancel) engine_.pxeCancelEx(*cell_);
    engine_.pxeDestroyInstanceEx(cell_.get());
    cell_.reset();
  }
}

DWORD TaskRun::EngineFailure(const std::string& what, int rc, const std::string& detail) {
  const std::string text = "TaskExecute " + what + " raise exception";
  daily_log::ConsolePrint("%s = %d\n", text.c_str(), rc);
  EH_LOG_ERROR("%s, ErrorCode = %d ", text.c_str(), rc);
  return Fail(rc, EngineFunc::ReplyText(rc, detail));
}

DWORD TaskRun::FileFailure(const char* what, int code, const char* message) {
  daily_log::ConsolePrint("TaskExecute %s raise exception, ErrorCode = %d \n", what, code);
  EH_LOG_ERROR("TaskExecute %s raise exception, ErrorCode = %d ", what, code);
  return Fail(code, message);
}

bool TaskRun::Input(const InputFile& kind, const std::string& path, const std::function<int(const FileBytes&)>& give,
                    DWORD* code) {
  int rc = 0;
  {
    FileBytes bytes;
    const ReadOutcome read = ReadWholeFile(path, kind.maxBytes, &bytes);
    if (read == ReadOutcome::NotRegular) {
      EH_LOG_ERROR("TaskExecute %s is not a regular file: %s ", kind.name, path.c_str());
      *code = FileFailure(kind.name, kind.openCode, kind.openMessage);
      return true;
    }
    if (read == ReadOutcome::CannotOpen) {
      *code = FileFailure(kind.name, kind.openCode, kind.openMessage);
      return true;
    }
    if (read == ReadOutcome::TooLarge) {
      EH_LOG_ERROR("TaskExecute %s is larger than %llu bytes: %s ", kind.name,
                   static_cast<unsigned long long>(kind.maxBytes), path.c_str());
      *code = EngineFailure(kind.exportName, kind.memoryCode,
                            std::string(kind.name) + " is larger than " + std::to_string(kind.maxBytes) + " bytes");
      return true;
    }
    if (read == ReadOutcome::NoMemory) {
      *code = EngineFailure(kind.exportName, kind.memoryCode);
      return true;
    }
    if (kind.mustBeWave && bytes.length > 0 && !audio::StartsWithRiff(bytes.data.get(), bytes.length)) {
      // The engine would take a headless file as raw samples and judge its noise.
      EH_LOG_ERROR("TaskExecute %s is not a WAV file: %s ", kind.name, path.c_str());
      *code = Fail(kRecordingFormat,
                   EngineFunc::ReplyText(kRecordingFormat, std::string(kind.name) + " is not a WAV file"));
      return true;
    }
    if (kind.mustBeWave && bytes.length > 0) {
      // A format chunk and no data chunk: nothing to score (the engine would take the head as
      // samples). A file without a format chunk goes as it is: the engine judges its head.
      const audio::WaveLayout w = audio::ReadWaveLayout(bytes.data.get(), static_cast<std::size_t>(bytes.length));
      if (w.format && !w.data) {
        EH_LOG_ERROR("TaskExecute %s has no data chunk: %s ", kind.name, path.c_str());
        *code = Fail(kRecordingFormat,
                     EngineFunc::ReplyText(kRecordingFormat, std::string(kind.name) + " has no data chunk"));
        return true;
      }
      const std::string held = RecordingAsItHolds(bytes, path);
      if (!held.empty()) {
        FileBytes rebuilt;
        rebuilt.data.reset(new (std::nothrow) char[held.size() + 1]());
        if (!rebuilt.data) {
          *code = EngineFailure(kind.exportName, kind.memoryCode);
          return true;
        }
        std::memcpy(rebuilt.data.get(), held.data(), held.size());
        rebuilt.length = static_cast<int>(held.size());
        bytes = std::move(rebuilt);
      }
    }
    rc = give(bytes);
  }  // the file's bytes are freed before a failure is answered
  if (rc == 0) return false;
  *code = EngineFailure(kind.exportName, rc);
  return true;
}

bool TaskRun::Terminated(DWORD* code) {
  if (!entry_->ThreadTerminated) return false;
  daily_log::ConsolePrint("TaskExecute ThreadTerminated=true, ErrorCode = -1 \n");
  EH_LOG_ERROR("TaskExecute ThreadTerminated=true, ErrorCode = -1 ");
  *code = Fail(-1, kTerminated, true);
  return true;
}

DWORD TaskRun::Run() {
  EH_LOG_TERSE("MarkThreadList Count = %d ", static_cast<int>(host_.Tasks().Size()));
  entry_ = host_.Tasks().Find(task_.TaskID);
  if (!entry_) {
    daily_log::ConsolePrint("thrIterator object can not find ");
    EH_LOG_ERROR("thrIterator object can not find ");
    return Fail(-2, "thrIterator object can not find ");
  }
  entry_->ClearFinished();

  MarkContent content;
  std::string problem;
  if (!ParseMarkContent(task_.Content, &content, &problem)) {
    daily_log::ConsolePrint("%s = %d\n", "TaskExecute cJSON_Parse raise exception", -1001);
    EH_LOG_ERROR("TaskExecute cJSON_Parse raise exception, ErrorCode = %d (%s)", -1001, problem.c_str());
    return Fail(-1001, problem);
  }
  category_ = content.category;
  region_ = content.region;
  EH_LOG_TERSE(" pprname = %s, wavname = %s, Category = %s, Region = %s ", content.pprfile.c_str(),
               content.wavefile.c_str(), content.category.c_str(), content.region.c_str());
  if (!win::PathExists(content.pprfile) || !win::PathExists(content.wavefile)) {
    daily_log::ConsolePrint("%s = %d\n", "TaskExecute _access raise exception", -1404);
    EH_LOG_ERROR("TaskExecute _access raise exception, ErrorCode = %d ", -1404);
    return Fail(-1404, "_access raise exception");
  }
  DWORD code = 0;
  if (Terminated(&code)) return code;

  cell_ = std::make_unique<HPXEINST>(0);
  int rc = engine_.pxeCreateInstanceEX(cell_.get());
  if (rc != 0) {
    cell_.reset();  // no instance to release
    return EngineFailure("pxeCreateInstanceEX", rc);
  }
  const HPXEINST handle = *cell_;
  rc = engine_.pxeSetParamEx(handle, "category", content.category.c_str());
  if (rc != 0) return EngineFailure("pxeSetParamEx[category]", rc);
  if (!content.region.empty()) {
    rc = engine_.pxeSetParamEx(handle, "region", content.region.c_str());
    if (rc != 0) return EngineFailure("pxeSetParamEx[region]", rc);
  }
  if (const unsigned windows = std::min(settings_.NetworkWindows, HostSettings::kMaxNetworkWindows)) {
    // An engine whose category lacks the parameter scores the answer all the same, its windows in turn.
    const std::string value = std::to_string(windows);
    if (engine_.pxeSetParamEx(handle, "network_windows", value.c_str()) != 0)
      EH_LOG_TERSE("TaskExecute the engine takes no network_windows for %s: its speech network's windows run in turn ",
                   content.category.c_str());
  }
  if (Terminated(&code)) return code;

  userData_.assign(task_.TaskID.begin(), task_.TaskID.end());
  userData_.push_back('\0');
  const auto begin = [&](const FileBytes& paper) {
    return engine_.pxeInputBeginEx(handle, paper.data.get(), paper.length, &CEvalHostDlg::OnEngineStatus,
                                   userData_.data());
  };
  if (Input(kPaper, content.pprfile, begin, &code)) return code;
  if (Terminated(&code)) return code;
  const auto append = [&](const FileBytes& audio) {
    const double seconds = RecordingSeconds(audio);
    const unsigned longest = settings_.MaxAnswerSeconds;
    if (seconds > longest) {
      EH_LOG_ERROR("TaskExecute WavFile lasts %.1f s, longer than the %u s an answer is scored for: %s ", seconds,
                   longest, content.wavefile.c_str());
      return kAudioSize;
    }
    return engine_.pxeInputAppendEx(handle, audio.data.get(), audio.length);
  };
  if (Input(kWave, content.wavefile, append, &code)) return code;
  if (Terminated(&code)) return code;

  rc = engine_.pxeInputFinishEx(handle);
  if (rc != 0) return EngineFailure("pxeInputFinishEx", rc);

  // The engine's end: its status callback, a cancel or a termination wakes the wait; past the
  // bound the task ends as terminated.
  const auto waitUntil =
      std::chrono::steady_clock::now() + std::chrono::seconds(settings_.EngineWaitSeconds);
  daily_log::ConsolePrint("TaskExecute waiting\n");
  if (!entry_->WaitFinished(waitUntil)) {
    if (Terminated(&code)) return code;
    EH_LOG_ERROR("TaskExecute engine has not finished within %u s, ErrorCode = -1 ", settings_.EngineWaitSeconds);
    return Fail(-1, kTerminated, true);
  }
  if (Terminated(&code)) return code;

  rc = engine_.pxeSetParamEx(handle, "result_type", "score");
  if (rc != 0) return EngineFailure("pxeSetParamEx[result_type]", rc);
  if (Terminated(&code)) return code;

  int outcome = 0;
  {
    const PXE_SUB_LEVEL whole{-1, -1, -1, -1, -1};
    float score = 0;
    int pronError = 0, speechException = 0, timeBegin = 0, timeEnd = 0;
    std::vector<char> unitName(kUnitNameBytes, '\0');
    rc = engine_.pxeGetResultEx(handle, &whole, &score, &pronError, &speechException, unitName.data(), &timeBegin,
                                &timeEnd);
    outcome = OutcomeOf(speechException);
    if (rc != 0) return EngineFailure("pxeGetResultEx", rc);
    char text[64];
    std::snprintf(text, sizeof text, "%0.4f", static_cast<double>(score));
    resultFs_ = text;
  }
  if (Terminated(&code)) return code;

  int size = 0;
  rc = engine_.pxeGetResultXMLSizeEx(handle, &size);
  if (rc != 0) return EngineFailure("pxeGetResultXMLSizeEx", rc);
  {
    std::vector<char> xml(static_cast<std::size_t>(size > 0 ? size : 0) + 1, '\0');
    rc = engine_.pxeGetResultXMLEx(handle, xml.data(), size);
    resultXml_ = xml.data();
  }
  if (rc != 0) return EngineFailure("pxeGetResultXMLEx", rc);
  daily_log::ConsolePrint("ResultXml:\n %s\n", resultXml_.c_str());

  host_.QueueResult(outcome, resultFs_, category_, region_, outcome ? EngineFunc::ErrorName(outcome) : "", task_,
                    resultXml_);
  Release(false);
  daily_log::ConsolePrint("Thread Execute Finished\n");
  EH_LOG_TERSE("TaskExecute Execute Finished");
  return 0;
}

}  // namespace

DWORD TaskExecute(CEvalHostDlg& host, const EvalHostTask& task) { return TaskRun(host, task).Run(); }
