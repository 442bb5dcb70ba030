#pragma once
// The recording waveform control (tag "RecordWave"): while the student records, the microphone
// values drawn on a black oscilloscope grid; while the recording plays back, a moving cursor
// over the same picture. Visible only while it records or plays back.
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "platform/dui/control.h"
#include "platform/dui/pixel_surface.h"

class CThreadWorker;

// Draws the grid and the wave into their surfaces.
class CRecordPainter {
 public:
  virtual ~CRecordPainter() = default;
  virtual void DrawGrid(DuiLib::CPixelSurface& dc, SIZE size) = 0;
  virtual void DrawSample(DuiLib::CPixelSurface& dc, SIZE size, int level) = 0;
  virtual void SetLineColor(DWORD color) = 0;
};

class CWavePainter : public CRecordPainter {
 public:
  void DrawGrid(DuiLib::CPixelSurface& dc, SIZE size) override;
  // Two values make one column: the first gives its lower end, the second its upper end.
  void DrawSample(DuiLib::CPixelSurface& dc, SIZE size, int level) override;
  void SetLineColor(DWORD color) override { m_lineColor = color; }
  int ColumnX() const { return m_x; }

 private:
  int m_pendingY = 0;
  int m_middleY = 0;
  int m_x = 0;
  int m_divisions = 10;
  DWORD m_lineColor = 0x95D166;
};

// Draws the playback cursor.
class CRecordPlayer {
 public:
  virtual ~CRecordPlayer() = default;
  virtual void DrawCursor(DuiLib::CPixelSurface& dc, SIZE size, float fraction) = 0;
};

class CWavePlayer : public CRecordPlayer {
 public:
  void DrawCursor(DuiLib::CPixelSurface& dc, SIZE size, float fraction) override;
};

struct WaveSample {
  int level = 0;
  unsigned elapsed = 0;  // milliseconds from the recording's start
};

class CRecordWaveUI : public DuiLib::CControlUI {
 public:
  CRecordWaveUI();
  ~CRecordWaveUI() override;

  DuiLib::LPCTSTR GetClass() const override;
  LPVOID GetInterface(DuiLib::LPCTSTR pstrName) override;
  void SetAttribute(DuiLib::LPCTSTR pstrName, DuiLib::LPCTSTR pstrValue) override;
  void DoPaint(DuiLib::IRenderer& r, const RECT& rcPaint) override;

  void StartRecord();
  void AppendLevel(int level);
  void StopRecord();
  void StartPlayback(std::function<void(int)> callback);
  void SetPlayProgress(float fraction);
  void StopPlayback();

  bool IsRecording() const { return m_recording; }
  bool IsPlaying() const { return m_playing.load(); }
  DWORD LineColor() const { return m_lineColor; }
  const std::vector<WaveSample>& Samples() const { return m_samples; }
  // The picture as painted (grid, wave and cursor combined), empty when idle; for tests.
  DuiLib::CPixelSurface Composite() const;

 private:
  void ReleaseRecordSurfaces();
  void ReleasePlaybackSurfaces();
  void PostPlayback(float intervalMs);
  void WaitPeriod(DWORD ms);
  void PlaybackLoop(float intervalMs, std::shared_ptr<const std::vector<WaveSample>> samples);

  std::unique_ptr<CWavePainter> m_painter;
  std::unique_ptr<CWavePlayer> m_player;
  std::unique_ptr<CThreadWorker> m_worker;
  std::vector<WaveSample> m_samples;
  DWORD m_startTick = 0;
  DWORD m_stopTick = 0;
  std::function<void(int)> m_callback;
  std::atomic<unsigned> m_playIndex{0};
  bool m_recording = false;
  std::atomic<bool> m_playing{false};
  std::unique_ptr<DuiLib::CPixelSurface> m_grid;
  std::unique_ptr<DuiLib::CPixelSurface> m_wave;
  std::unique_ptr<DuiLib::CPixelSurface> m_cursor;
  DWORD m_lineColor = 0x95D166;
  // Cleared when the control goes: updates already posted to the UI thread are dropped.
  std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
  HANDLE m_stopEvent = nullptr;
  HWND m_guard = nullptr;  // the paint window, read by the playback loop
};
