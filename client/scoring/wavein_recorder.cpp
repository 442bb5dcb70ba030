/*
 * Records a microphone in 100 ms blocks, collects them in memory and writes them as one WAV file
 * at the end. Five buffers circulate: Start queues them, the device returns each one to OnData on
 * its own thread, and a task posted to the UI thread queues it again through Requeue. Stop first
 * makes the device return what it still holds and then writes the file, so the tail is included.
 * m_stopped ends the queuing, while m_ended makes OnData drop blocks returned after the last one
 * kept.
 */
#include "client/scoring/wavein_recorder.h"

#include <cstring>

#include "audio/format/wav_file.h"
#include "client/core/message_window.h"
#include "platform/win/file.h"

namespace {

// Level samples: the 16-bit sample at every 250th byte of the first 2752.
constexpr int kLevelSamples = 12;
// The last sample takes bytes 11 * 250 = 2750 and 2751, inside a 3200-byte block. The step has to
// stay even, or a read would straddle two 16-bit samples.
constexpr int kLevelStep = 250;

}  // namespace

CWaveInRecorder::CWaveInRecorder(HWND tagWindow)
    : m_tagWindow(tagWindow), m_alive(std::make_shared<CWaveInRecorder*>(this)) {
  Open();
}

CWaveInRecorder::~CWaveInRecorder() {
  Stop();
  Close();
  m_alive.reset();
}

void CWaveInRecorder::FillFormat(WAVEFORMATEX& format, WORD channels, DWORD samplesPerSec, WORD bitsPerSample) {
  format = WAVEFORMATEX{};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = channels;
  format.nSamplesPerSec = samplesPerSec;
  format.wBitsPerSample = bitsPerSample;
  format.nBlockAlign = static_cast<WORD>(channels * bitsPerSample / 8);
  format.nAvgBytesPerSec = samplesPerSec * channels * bitsPerSample / 8;
  format.cbSize = 0;
}

bool CWaveInRecorder::Open() {
  if (!m_deviceClosed.load()) return true;
  if (waveInGetNumDevs() == 0) return false;
  WAVEFORMATEX format;
  FillFormat(format, audio::kSpeechChannels, audio::kSpeechRate, audio::kSpeechBits);
  const auto proc = reinterpret_cast<DWORD_PTR>(&CWaveInRecorder::WaveInProc);
  const auto self = reinterpret_cast<DWORD_PTR>(this);
  HWAVEIN device = nullptr;
  if (waveInOpen(&device, WAVE_MAPPER, &format, proc, self, CALLBACK_FUNCTION) != MMSYSERR_NOERROR &&
      waveInOpen(&device, 0, &format, proc, self, CALLBACK_FUNCTION) != MMSYSERR_NOERROR) {
    return false;
  }
  m_device = device;
  for (int i = 0; i < kBufferCount; ++i) {
    m_buffers[i] = std::make_unique<char[]>(kBlockBytes);
    m_headers[i] = WAVEHDR{};
    m_headers[i].lpData = m_buffers[i].get();
    m_headers[i].dwBufferLength = kBlockBytes;
    m_headers[i].dwUser = static_cast<DWORD_PTR>(i);
  }
  // Set last, so a failed open leaves the recorder marked closed and the next Start tries again.
  m_deviceClosed = false;
  return true;
}

bool CWaveInRecorder::Start(HWND owner, const CString& path, LevelCallback levelCallback) {
  if (!m_stopped.load() || !Open()) return false;
  std::FILE* file = std::fopen(win::ResolveForCreate(path.str()).c_str(), "wb");
  if (file == nullptr) return false;
  // The recording state is in place before the device starts: its first block may come back
  // before waveInStart returns.
  {
    vek::MutexLock lock(m_blocksLock);
    m_keptBlocks.clear();
    m_owner = owner;
    m_levelCallback = std::move(levelCallback);
    m_path = path;
    m_file = file;
  }
  m_ended = false;
  m_stopped = false;
  bool queued = true;
  for (WAVEHDR& header : m_headers) {
    header.dwFlags = 0;
    header.dwBytesRecorded = 0;
    if (waveInPrepareHeader(m_device, &header, sizeof header) != MMSYSERR_NOERROR ||
        waveInAddBuffer(m_device, &header, sizeof header) != MMSYSERR_NOERROR) {
      queued = false;
      break;
    }
  }
  if (queued && waveInStart(m_device) == MMSYSERR_NOERROR) return true;
  // Whatever was queued comes back (and is dropped) before the buffers are released; the file
  // stays, empty.
  m_stopped = true;
  m_ended = true;
  waveInReset(m_device);
  for (WAVEHDR& header : m_headers) waveInUnprepareHeader(m_device, &header, sizeof header);
  vek::MutexLock lock(m_blocksLock);
  m_keptBlocks.clear();
  m_levelCallback = nullptr;
  std::fclose(m_file);
  m_file = nullptr;
  return false;
}

void CWaveInRecorder::WaveInProc(HWAVEIN, UINT message, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR) {
  if (message != WIM_DATA) return;
  reinterpret_cast<CWaveInRecorder*>(instance)->OnData(reinterpret_cast<WAVEHDR*>(param1));
}

void CWaveInRecorder::OnData(WAVEHDR* header) {
  const DWORD recorded = header->dwBytesRecorded < kBlockBytes ? header->dwBytesRecorded : kBlockBytes;
  if (!m_ended.load()) {
    std::array<short, kLevelSamples> levels{};
    HWND owner = nullptr;
    LevelCallback callback;
    {
      vek::MutexLock lock(m_blocksLock);
      std::memcpy(m_currentBlock.data(), header->lpData, recorded);
      // Zeros are silence in 16-bit PCM: after 1200 recorded bytes come 2000 zero bytes, so each
      // kept block spans a full 100 ms.
      std::memset(m_currentBlock.data() + recorded, 0, kBlockBytes - recorded);
      m_keptBlocks.push_back(m_currentBlock);
      owner = m_owner;
      callback = m_levelCallback;
    }
    if (callback) {
      for (int i = 0; i < kLevelSamples; ++i) {
        const auto* at = reinterpret_cast<const unsigned char*>(m_currentBlock.data()) + i * kLevelStep;
        // Little-endian bytes 0x34 0xFF become 0xFF34, which is -204 as a signed sample.
        levels[i] = static_cast<short>(static_cast<std::uint16_t>(at[0] | (at[1] << 8)));
      }
      std::weak_ptr<CWaveInRecorder*> alive = m_alive;
      for (short sample : levels) {
        CMessageWindow::Post(owner, [alive, callback, sample] {
          if (!alive.expired()) callback(sample);
        });
      }
    }
  }
  // The first block returned after Stop, or a short one, has still been kept above. The buffers
  // that come back after it find m_ended set and are dropped.
  if (m_stopped.load() || recorded < kBlockBytes) {
    m_ended = true;
    return;
  }
  std::weak_ptr<CWaveInRecorder*> alive = m_alive;
  // waveIn functions must not be called from inside the device callback, so the buffer is queued
  // again on the UI thread. The other four give that task about 400 ms.
  CMessageWindow::Post(m_tagWindow, [alive, header] {
    if (auto self = alive.lock()) (*self)->Requeue(header);
  });
}

void CWaveInRecorder::Requeue(WAVEHDR* header) {
  if (m_stopped.load() || m_deviceClosed.load()) return;
  waveInAddBuffer(m_device, header, sizeof *header);
}

void CWaveInRecorder::Stop() {
  // m_stopped starts out true, so destroying a recorder that never started returns here without
  // touching the device.
  if (m_stopped.exchange(true)) return;
  waveInStop(m_device);
  waveInReset(m_device);
  for (WAVEHDR& header : m_headers) waveInUnprepareHeader(m_device, &header, sizeof header);
  WriteWaveFile();
}

void CWaveInRecorder::WriteWaveFile() {
  vek::MutexLock lock(m_blocksLock);
  if (m_file == nullptr) return;
  // Ten blocks give 10 * 3200 = 32000 bytes, one second of sound. The size is known before the
  // first write, so the header needs no patching afterwards.
  const auto dataSize = static_cast<std::uint32_t>(m_keptBlocks.size() * kBlockBytes);
  const audio::PcmHead head = audio::MakePcmHead(audio::kSpeechFormat, dataSize);
  std::fwrite(head.data(), 1, head.size(), m_file);
  for (const auto& block : m_keptBlocks) std::fwrite(block.data(), 1, block.size(), m_file);
  std::fclose(m_file);
  m_file = nullptr;
}

void CWaveInRecorder::Close() {
  if (m_deviceClosed.load()) return;
  // waveInClose refuses while buffers are queued, so waveInReset takes them back and the close is
  // tried once more.
  if (waveInClose(m_device) == WAVERR_STILLPLAYING) {
    waveInReset(m_device);
    if (waveInClose(m_device) != MMSYSERR_NOERROR) return;  // the buffers stay with the device
  }
  for (auto& buffer : m_buffers) buffer.reset();
  m_device = nullptr;
  m_deviceClosed = true;
}

// Still counts the blocks of a finished recording, which stay in memory until another one starts.
std::size_t CWaveInRecorder::KeptBlockCount() const {
  vek::MutexLock lock(m_blocksLock);
  return m_keptBlocks.size();
}
