#pragma once
// CWaveInRecorder: the client's own microphone recorder for the voice tests before an exam.
// It records the suite's format (audio/format/audio_format.h: 16 kHz 16-bit mono) from the default
// input device through waveIn into five 100 ms buffers, keeps every block in memory, hands a few level samples of each block to the owner
// window's callback and writes the whole recording as a WAV file when it stops. Recordings that
// are scored go through MicTap (CMicRecorder) instead.
//
// Threads: WaveInProc runs on the device's capture thread and only copies, sets the atomic flags
// and posts tasks (CMessageWindow) to the UI thread: the level samples, tagged with the owner
// window, and the re-queue of each returned buffer, tagged with the tag window. Start, Stop and
// the posted tasks run on the UI thread. A task that runs after the recorder is gone does
// nothing.
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "audio/format/audio_format.h"
#include "platform/mfc/cstring.h"
#include "platform/base/mutex.h"
#include "platform/winmm/mmsystem.h"

class CWaveInRecorder {
 public:
  static constexpr int kBufferCount = 5;
  static constexpr DWORD kBlockBytes = audio::kSpeechByteRate / 10;  // 100 ms
  using LevelCallback = std::function<void(short)>;

  // Opens the device (a recorder without a device refuses to start).
  explicit CWaveInRecorder(HWND tagWindow);
  // Stop, then Close.
  ~CWaveInRecorder();
  CWaveInRecorder(const CWaveInRecorder&) = delete;
  CWaveInRecorder& operator=(const CWaveInRecorder&) = delete;

  // Starts recording into path; false (nothing changed) while a recording runs, without a
  // device, when the file cannot be created or the device does not start.
  bool Start(HWND owner, const CString& path, LevelCallback levelCallback);
  // Ends the recording and writes the file; nothing when already stopped.
  void Stop();
  // Opens the default input device (WAVE_MAPPER, else device 0) and its five buffers.
  bool Open();
  // Frees the buffers and closes the device.
  void Close();
  static void FillFormat(WAVEFORMATEX& format, WORD channels, DWORD samplesPerSec, WORD bitsPerSample);
  // Writes the header (sizes from the kept blocks) and the kept blocks to the open file and
  // closes it; nothing without an open file.
  void WriteWaveFile();
  static void WaveInProc(HWAVEIN device, UINT message, DWORD_PTR instance, DWORD_PTR param1,
                                  DWORD_PTR param2);

  bool IsRecording() const { return !m_stopped.load(); }
  std::size_t KeptBlockCount() const;

 private:
  void OnData(WAVEHDR* header);
  void Requeue(WAVEHDR* header);

  HWND m_tagWindow = nullptr;
  HWND m_owner GUARDED_BY(m_blocksLock) = nullptr;
  LevelCallback m_levelCallback GUARDED_BY(m_blocksLock);
  std::array<char, kBlockBytes> m_currentBlock{};
  mutable vek::Mutex m_blocksLock;
  std::vector<std::array<char, kBlockBytes>> m_keptBlocks GUARDED_BY(m_blocksLock);
  HWAVEIN m_device = nullptr;
  std::array<WAVEHDR, kBufferCount> m_headers{};
  std::array<std::unique_ptr<char[]>, kBufferCount> m_buffers;
  CString m_path GUARDED_BY(m_blocksLock);
  std::FILE* m_file GUARDED_BY(m_blocksLock) = nullptr;
  std::atomic<bool> m_deviceClosed{true};
  std::atomic<bool> m_stopped{true};
  std::atomic<bool> m_ended{false};
  // Posted tasks hold it weakly: they run only while the recorder lives.
  std::shared_ptr<CWaveInRecorder*> m_alive;
};
