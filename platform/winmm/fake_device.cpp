// The file-fed fake capture device and its process-wide settings.
#include "platform/winmm/fake_device.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "audio/format/wav_file.h"
#include "platform/base/mutex.h"
#include "platform/win/file.h"
#include "platform/winmm/backend.h"
#include "platform/winmm/fake_mixer.h"

namespace winmm {
namespace {

// Covers all the state below it, g_nextOfKey and g_targets included; the functions that touch
// either run with it held.
vek::Mutex g_mu;
bool g_inUse GUARDED_BY(g_mu) = false;
FakeDevice g_settings GUARDED_BY(g_mu);
FakeStats g_stats GUARDED_BY(g_mu);
std::size_t g_nextInPlaylist GUARDED_BY(g_mu) = 0;
// The turn of each key of the keyed playlist.
std::map<std::string, std::size_t> g_nextOfKey;
// The files open through mmio for writing, the latest last.
std::vector<std::pair<const void*, std::string>> g_targets;

// The file name of a path (after its last '/' or '\\').
std::string BaseName(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The keyed reading of a recording into `target` ("" when no target file is open); empty when
// no key matches. Called with g_mu held.
std::string KeyedReading(const FakeDevice& s, const std::string& target) {
  // With no target open the name becomes "-", so a playlist key of "-" is matched by the same loop
  // as any other.
  const std::string name = target.empty() ? std::string("-") : BaseName(target);
  std::string best;
  for (const FakeDevice::KeyedWav& k : s.keyedPlaylist) {
    // A key no longer than the best so far is skipped, so the longest match wins and repeats of
    // one key are left for the second loop to gather.
    if (k.key.empty() || k.key.size() <= best.size() || name.compare(0, k.key.size(), k.key) != 0) continue;
    // The key must end where a part of the name ends: "take" matches "take.wav" and "take_2.wav"
    // but not "takes.wav".
    if (name.size() > k.key.size() && name[k.key.size()] != '_' && name[k.key.size()] != '.') continue;
    best = k.key;
  }
  if (best.empty()) return std::string();
  std::vector<const std::string*> of;
  for (const FakeDevice::KeyedWav& k : s.keyedPlaylist) {
    if (k.key == best) of.push_back(&k.path);
  }
  // A key seen for the first time starts at turn 0, and the count lasts across opens until
  // UseFakeDevice clears it. With two entries, turns 0, 1, 2 play the first, the second, then the
  // first again.
  std::size_t& turn = g_nextOfKey[best];
  return *of[turn++ % of.size()];
}

// The bytes of the data chunk of a RIFF/WAVE file; false when the file is not one.
bool ReadWavData(const std::string& path, std::vector<char>* out) {
  std::string bytes;
  std::size_t offset = 0, size = 0;
  if (!win::ReadFileBytes(path, &bytes) || !audio::FindDataChunk(bytes.data(), bytes.size(), &offset, &size)) {
    return false;
  }
  out->assign(bytes.begin() + offset, bytes.begin() + offset + size);
  return true;
}

// One open fake device. It works on its own copy of the settings, so a later UseFakeDevice does
// not change a capture already open; only the statistics are shared. The single cursor pos_ runs
// through the content and on into the room's noise.
class FakeCapture : public detail::CaptureSource {
 public:
  FakeCapture(const FakeDevice& s, const WAVEFORMATEX& f, std::vector<char> content, bool useFile)
      : settings_(s), format_(f), content_(std::move(content)), useFile_(useFile) {}

  MMRESULT Start() override {
    if (settings_.startResult != MMSYSERR_NOERROR) return settings_.startResult;
    // The clock counts from the start, less what was already delivered: a restart after a
    // reset goes on at the byte rate instead of catching up on the pause.
    begin_ = std::chrono::steady_clock::now() -
             std::chrono::microseconds(pos_ * 1000000 / format_.nAvgBytesPerSec);
    // The next unhurried Read after the content takes a fresh time and position as its base, so a
    // pause before the restart is not made up with a burst.
    pacedFromSet_ = false;
    return MMSYSERR_NOERROR;
  }

  // Fills at most `n` bytes and returns how many, or 0 once interrupted. It first settles whether
  // the device holds or is paced, which may shrink `n`, and then copies byte by byte from pos_.
  long Read(char* dst, std::size_t n, detail::Interrupt& interrupt) override {
    std::uint64_t contentSize = useFile_ ? content_.size() : settings_.rampBytes;
    if (settings_.holdAfterContent && pos_ >= contentSize) {
      while (interrupt.SleepFor(std::chrono::milliseconds(20))) {
      }
      return 0;
    }
    // Tested once at the start of a read: an unpaced read that begins inside the content and runs
    // past its end gets the remainder as room bytes at once, and pacing begins with the read after
    // it.
    bool paced = settings_.realTime || pos_ >= contentSize;
    if (paced) {
      // Deliver no more than the format's byte rate allows since the start (after the content
      // when it went out instantly), at least one block at a time.
      if (!settings_.realTime && !pacedFromSet_) {
        pacedFrom_ = std::chrono::steady_clock::now();
        pacedBase_ = pos_;
        pacedFromSet_ = true;
      }
      auto from = settings_.realTime ? begin_ : pacedFrom_;
      std::uint64_t base = settings_.realTime ? 0 : pacedBase_;
      std::size_t block = format_.nBlockAlign;
      for (;;) {
        if (interrupt.Interrupted()) return 0;
        auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - from);
        // At 32000 bytes per second, 10 ms after the start allow 320 bytes; with base 0 and 100
        // already delivered, 220 are ready.
        std::uint64_t allowed = base + static_cast<std::uint64_t>(elapsed.count()) * format_.nAvgBytesPerSec / 1000000;
        std::uint64_t ready = allowed > pos_ ? allowed - pos_ : 0;
        // Only whole blocks count, so a sample frame is not split by the pacing: with 4-byte
        // blocks, 10 ready bytes become 8, and 3 become 0 and wait.
        ready -= ready % block;
        if (ready > 0) {
          n = static_cast<std::size_t>(std::min<std::uint64_t>(n, ready));
          break;
        }
        // Waits about the time of one block, rounded up, but at least 1 ms so that small blocks do
        // not make the loop spin. A 4-byte block at 176400 bytes per second gives 23 us, raised to
        // 1000.
        std::uint64_t waitUs = block * 1000000ull / format_.nAvgBytesPerSec + 1;
        if (!interrupt.SleepFor(std::chrono::microseconds(std::max<std::uint64_t>(waitUs, 1000)))) return 0;
      }
    }
    // Stops exactly at the end of the content, so the next Read goes into the hold above. pos_ is
    // below contentSize here because that branch has already returned otherwise, so the unsigned
    // subtraction cannot wrap.
    if (settings_.holdAfterContent) n = static_cast<std::size_t>(std::min<std::uint64_t>(n, contentSize - pos_));
    for (std::size_t i = 0; i < n; ++i, ++pos_) dst[i] = ByteAt(pos_, contentSize);
    {
      // Taken only after the waiting and copying, so a paced read does not keep other users of
      // g_mu waiting.
      vek::MutexLock lock(g_mu);
      g_stats.bytesDelivered += n;
    }
    return static_cast<long>(n);
  }

  // With stallAfter 3 this is false for 0 to 2 returned buffers and true from 3 on; 0 holds from
  // the very first buffer.
  bool Holding(std::uint64_t returned) override {
    return settings_.stallAfter >= 0 && returned >= static_cast<std::uint64_t>(settings_.stallAfter);
  }
  MMRESULT AddBufferResult(int index) override {
    if (settings_.addBufferFailFrom >= 0 && index >= settings_.addBufferFailFrom) return settings_.addBufferResult;
    return MMSYSERR_NOERROR;
  }
  void BufferReturned() override {
    vek::MutexLock lock(g_mu);
    ++g_stats.buffersReturned;
  }

 private:
  // The ramp's counter wraps after 65536 samples, that is every 131072 bytes. Byte 1025 belongs to
  // value 512 (0x0200) and is its high byte, 2; byte 1024 is the low byte, 0.
  char ByteAt(std::uint64_t i, std::uint64_t contentSize) const {
    if (i >= contentSize) return RoomByte(i - contentSize);
    if (useFile_) return content_[i];
    std::uint64_t value = (i / 2) & 0xFFFF;
    return static_cast<char>((i % 2) ? (value >> 8) : (value & 0xFF));
  }

  // Byte `i` after the content: the quiet room's noise (16-bit samples, a fixed pseudo-random
  // sequence of at most roomNoise either way), else zero.
  char RoomByte(std::uint64_t i) const {
    if (settings_.roomNoise <= 0 || format_.wBitsPerSample != 16) return 0;
    // Mixed from the sample's index alone, with no running state, so the two bytes of a sample
    // agree even when they fall in different reads, and each capture hears the same noise.
    std::uint32_t x = static_cast<std::uint32_t>(i / 2) * 2654435761u;
    x ^= x >> 15;
    x *= 2246822519u;
    x ^= x >> 13;
    // The number of values from -roomNoise to +roomNoise: 12 gives 25, so the remainder 0 to 24
    // less 12 lies in -12 to 12.
    const int span = 2 * settings_.roomNoise + 1;
    const auto sample = static_cast<std::int16_t>(static_cast<int>(x % static_cast<std::uint32_t>(span)) - settings_.roomNoise);
    const auto bits = static_cast<std::uint16_t>(sample);
    return static_cast<char>((i % 2) ? (bits >> 8) : (bits & 0xFF));
  }

  FakeDevice settings_;
  WAVEFORMATEX format_;
  std::vector<char> content_;
  bool useFile_;
  // Bytes delivered since the open. Start does not reset it, so a restarted device goes on in the
  // content where it stopped.
  std::uint64_t pos_ = 0;
  std::chrono::steady_clock::time_point begin_;
  // begin_ serves realTime only. This flag and the two fields after it serve the other mode, where
  // the clock starts at the first paced read instead of at Start.
  bool pacedFromSet_ = false;
  std::chrono::steady_clock::time_point pacedFrom_;
  std::uint64_t pacedBase_ = 0;
};

}  // namespace

void UseFakeDevice(const FakeDevice& settings) {
  vek::MutexLock lock(g_mu);
  g_inUse = true;
  g_settings = settings;
  g_nextInPlaylist = 0;
  // The turns start over with the new playlists, but g_targets stays: those files are still open
  // and leave the list through FakeTargetClosed.
  g_nextOfKey.clear();
  // Devices opened under the earlier settings are still open and will be counted down when they
  // close, so this count survives the clearing.
  int open = g_stats.openDevices;
  g_stats = FakeStats{};
  g_stats.openDevices = open;
}

void UseSystemDevices() {
  vek::MutexLock lock(g_mu);
  // Only the switch changes: the settings and statistics stay, so GetFakeStats can still be read
  // afterwards.
  g_inUse = false;
}

bool FakeDeviceInUse() {
  vek::MutexLock lock(g_mu);
  return g_inUse;
}

FakeStats GetFakeStats() {
  vek::MutexLock lock(g_mu);
  return g_stats;
}

bool ApplyDemoMicrophone() {
  // The initialiser runs once per process and its result is kept, failure included, so a later
  // UseSystemDevices is not undone by the next call. It must not reach FakeSelected or
  // FakeMixerSelected, which call this function: re-entering the initialisation of a static is
  // undefined. That is why it asks AlsaMixerCount directly and not mixerGetNumDevs. It also takes
  // g_mu through UseFakeDevice, so callers must not hold it.
  static const bool on = [] {
    const char* name = std::getenv("VEK_DEMO_MIC");
    if (name == nullptr || *name == '\0') return false;
    const std::string path = name;
    FakeDevice mic;
    mic.realTime = true;
    mic.roomNoise = kDemoRoomNoise;
    // The bytes are only a test of whether the path is a wav file; OpenFakeCapture reads the file
    // again at each open. What is not a wav file is taken as a list.
    std::vector<char> probe;
    if (ReadWavData(path, &probe)) {
      mic.wavPath = path;
    } else {
      std::string text;
      if (!win::ReadFileBytes(path, &text)) {
        std::fprintf(stderr, "VEK_DEMO_MIC: cannot read %s; the system devices record\n", path.c_str());
        return false;
      }
      const std::size_t slash = path.rfind('/');
      // For a list directly under the root, such as "/mics.txt", the folder is empty and joining
      // with "/" still gives a path from the root.
      const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
      std::size_t start = 0;
      while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        auto resolved = [&folder](const std::string& file) { return file[0] == '/' ? file : folder + "/" + file; };
        const std::size_t eq = line.find(" = ");
        // Both sides must be non-empty, otherwise the whole line is taken as a path. "intro =
        // a.wav" has eq 5, so the key is "intro" and the path starts at index 8. The check also
        // keeps `resolved` from looking at the first character of an empty name.
        if (eq != std::string::npos && eq > 0 && eq + 3 < line.size()) {
          mic.keyedPlaylist.push_back({line.substr(0, eq), resolved(line.substr(eq + 3))});
        } else {
          mic.wavPlaylist.push_back(resolved(line));
        }
      }
      if (mic.wavPlaylist.empty() && mic.keyedPlaylist.empty()) {
        std::fprintf(stderr, "VEK_DEMO_MIC: %s is neither a wav file nor a list of them; the system devices record\n",
                     path.c_str());
        return false;
      }
    }
    UseFakeDevice(mic);
    // Without a sound card's mixer the demo's stands in too: speakers and the microphone at three
    // quarters, so the volume controls show a level and move.
    if (detail::AlsaMixerCount() == 0) {
      FakeMixerLine speakers;
      speakers.componentType = MIXERLINE_COMPONENTTYPE_DST_SPEAKERS;
      speakers.value = kDemoMixerLevel;
      FakeMixerLine microphone;
      microphone.componentType = MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE;
      microphone.value = kDemoMixerLevel;
      FakeMixerLine recording;
      recording.componentType = MIXERLINE_COMPONENTTYPE_DST_WAVEIN;
      recording.hasVolume = false;
      recording.sources = {microphone};
      FakeMixerDevice mixer;
      // The order sets the line ids: speakers 0, recording 1, and the microphone, first source of
      // destination 1, 0x10001.
      mixer.destinations = {speakers, recording};
      UseFakeMixer({mixer});
    }
    return true;
  }();
  return on;
}

namespace detail {

// The demo gets its chance before the switch is read, so the very first capture call already sees
// it.
bool FakeSelected() {
  ApplyDemoMicrophone();
  return FakeDeviceInUse();
}

UINT FakeCaptureCount() {
  vek::MutexLock lock(g_mu);
  return g_settings.deviceCount;
}

std::unique_ptr<CaptureSource> OpenFakeCapture(UINT deviceId, const WAVEFORMATEX& format, MMRESULT* error) {
  FakeDevice s;
  {
    // The request is recorded before any check, so a refused open shows in the statistics too. The
    // copy lets the checks and the file reading run without the lock.
    vek::MutexLock lock(g_mu);
    s = g_settings;
    g_stats.lastDeviceId = deviceId;
    g_stats.lastFormat = format;
  }
  if (s.deviceCount == 0) {
    *error = MMSYSERR_NODRIVER;
    return nullptr;
  }
  if (deviceId != WAVE_MAPPER && deviceId >= s.deviceCount) {
    *error = MMSYSERR_BADDEVICEID;
    return nullptr;
  }
  if (s.openResult != MMSYSERR_NOERROR) {
    *error = s.openResult;
    return nullptr;
  }
  bool silent = false;
  {
    vek::MutexLock lock(g_mu);
    const std::string keyed =
        s.keyedPlaylist.empty() ? std::string() : KeyedReading(s, g_targets.empty() ? std::string() : g_targets.back().second);
    if (!keyed.empty()) {
      s.wavPath = keyed;
    } else if (!s.wavPlaylist.empty()) {
      s.wavPath = s.wavPlaylist[g_nextInPlaylist % s.wavPlaylist.size()];
      // The turn is used up here, before the file is read, so an entry that turns out unreadable
      // does not come up again at the next open.
      ++g_nextInPlaylist;
    } else if (!s.keyedPlaylist.empty()) {
      // A keyed list without a reading for this recording: the room alone.
      std::fprintf(stderr, "winmm fake device: no reading for the recording into %s\n",
                   g_targets.empty() ? "(no file)" : g_targets.back().second.c_str());
      silent = true;
    }
  }
  std::vector<char> content;
  // A silent capture counts as a file with no bytes: the content size is 0 and the noise begins at
  // once, where useFile false would play the ramp.
  bool useFile = !s.wavPath.empty() || silent;
  if (useFile && !silent && !ReadWavData(s.wavPath, &content)) {
    std::fprintf(stderr, "winmm fake device: %s is not a readable wav file\n", s.wavPath.c_str());
    *error = MMSYSERR_NODRIVER;
    return nullptr;
  }
  {
    // Reached only when nothing failed. Destroying the FakeCapture does not lower openDevices;
    // FakeDeviceClosed has to be called for it.
    vek::MutexLock lock(g_mu);
    ++g_stats.opens;
    ++g_stats.openDevices;
  }
  return std::make_unique<FakeCapture>(s, format, std::move(content), useFile);
}

void FakeTargetOpened(const void* handle, const std::string& path) {
  vek::MutexLock lock(g_mu);
  g_targets.emplace_back(handle, path);
}

void FakeTargetClosed(const void* handle) {
  vek::MutexLock lock(g_mu);
  // The handle is only compared. Removing by handle and not from the end lets files close in any
  // order: after opening A then B, closing A leaves B as the target, and closing B gives A back.
  g_targets.erase(std::remove_if(g_targets.begin(), g_targets.end(), [handle](const auto& t) { return t.first == handle; }),
                  g_targets.end());
}

void FakeDeviceClosed() {
  vek::MutexLock lock(g_mu);
  // Counted even when the fake has been switched off meanwhile, since open devices outlive the
  // switch.
  --g_stats.openDevices;
}

std::int64_t FakeShortWriteAt() {
  vek::MutexLock lock(g_mu);
  // The settings outlive UseSystemDevices, so the switch is checked here, or a stale limit would
  // go on cutting writes.
  return g_inUse ? g_settings.shortWriteAt : -1;
}

void FakeShortWriteMade() {
  vek::MutexLock lock(g_mu);
  ++g_stats.shortWrites;
}

}  // namespace detail
}  // namespace winmm
