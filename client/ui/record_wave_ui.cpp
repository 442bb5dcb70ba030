/*
 * Draws microphone levels into an off-screen wave surface kept apart from a grid surface, and
 * replays them as a cursor moving over both. The UI thread keeps the surfaces and samples; a
 * worker thread only paces the playback and posts the cursor steps back through the message
 * window. m_playing, m_playIndex and m_stopEvent are shared between the two threads. A recording
 * comes first, because playback reuses its grid, wave and samples. Painting merges the surfaces
 * that exist into one picture.
 */
#include "client/ui/record_wave_ui.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "client/core/message_window.h"
#include "client/core/thread_worker.h"
#include "platform/dui/paint_manager.h"
#include "platform/dui/render.h"
#include "platform/win/clock.h"
#include "platform/win/sync.h"

using DuiLib::CPixelSurface;

namespace {
constexpr DWORD kGridColor = 0x003500;
constexpr DWORD kCentreColor = 0x00FF00;
constexpr DWORD kCursorColor = 0x000FAE;
constexpr int kFullScale = 5887;
}  // namespace

// Must run before DrawSample, which measures from m_middleY. Setting m_pendingY to the middle lets
// the first level finish a column at once. For a height of 100 the guide rows are 15, 85, 40 and
// 60.
void CWavePainter::DrawGrid(CPixelSurface& dc, SIZE size) {
  const int w = size.cx, h = size.cy;
  m_middleY = h / 2;
  m_pendingY = m_middleY;
  const double mid = m_middleY;
  const int rows[] = {static_cast<int>(mid - 0.7 * mid), static_cast<int>(mid + 0.7 * mid),
                      static_cast<int>(mid - 0.2 * mid), static_cast<int>(mid + 0.2 * mid)};
  for (int y : rows) dc.Line(0, y, w, y, 1, kGridColor);
  for (int i = 1; i <= m_divisions; ++i) {
    const int x = (w / m_divisions) * i;
    dc.Line(x, 0, x, h, 1, kGridColor);
  }
  dc.Line(0, m_middleY, w, m_middleY, 1, kCentreColor);
}

// A level of 5887 on a height of 100 gives 48 * 5887 / 5887 = 48, so the column stops 2 pixels
// short of the edge. The sign of the level is dropped.
void CWavePainter::DrawSample(CPixelSurface& dc, SIZE size, int level) {
  // 64-bit intermediate: the product of a large level and a tall surface must not overflow.
  const long long a = std::llabs(static_cast<long long>(size.cy / 2 - 2) * level / kFullScale);
  const int amp = static_cast<int>(std::min<long long>(a, 1 << 24));
  // -1 marks that the column at m_x still lacks its lower end.
  if (m_pendingY == -1) {
    m_pendingY = m_middleY + amp - 1;
    return;
  }
  dc.Line(m_x, m_pendingY, m_x, m_middleY - amp, 1, m_lineColor);
  ++m_x;
  m_pendingY = -1;
}

void CWavePlayer::DrawCursor(CPixelSurface& dc, SIZE size, float fraction) {
  const int x = static_cast<int>(static_cast<float>(size.cx) * fraction);
  dc.Line(x, 0, x, size.cy, 2, kCursorColor);
}

CRecordWaveUI::CRecordWaveUI() : m_worker(std::make_unique<CThreadWorker>(1024)) {
  // The task window belongs to the thread that first asks for it: the UI thread, here.
  CMessageWindow::Instance();
  // Manual reset: once set by a stop, the event stays set until PostPlayback resets it.
  m_stopEvent = ::CreateEvent(nullptr, TRUE, FALSE, nullptr);
  m_worker->Start();
}

// Posted updates are disowned first, then the loop is told to end. The worker goes before the
// event handle is closed, as the loop may be waiting on it.
CRecordWaveUI::~CRecordWaveUI() {
  *m_alive = false;
  m_playing.store(false);
  if (m_stopEvent) ::SetEvent(m_stopEvent);
  m_worker->Stop();
  m_worker.reset();
  if (m_stopEvent) ::CloseHandle(m_stopEvent);
  ReleaseRecordSurfaces();
  ReleasePlaybackSurfaces();
}

DuiLib::LPCTSTR CRecordWaveUI::GetClass() const { return "RecordWaveUI"; }

LPVOID CRecordWaveUI::GetInterface(DuiLib::LPCTSTR pstrName) {
  if (std::string(pstrName) == "RecordWave") return this;
  return CControlUI::GetInterface(pstrName);
}

void CRecordWaveUI::SetAttribute(DuiLib::LPCTSTR pstrName, DuiLib::LPCTSTR pstrValue) {
  if (std::string(pstrName) == "linecolor") {
    // Reaches the painter in StartRecord, so a change during a recording shows from the next one.
    m_lineColor = DuiLib::ParseGdiColor(pstrValue);
    return;
  }
  CControlUI::SetAttribute(pstrName, pstrValue);
}

void CRecordWaveUI::ReleaseRecordSurfaces() {
  m_grid.reset();
  m_wave.reset();
  m_painter.reset();
}

void CRecordWaveUI::ReleasePlaybackSurfaces() {
  m_cursor.reset();
  m_player.reset();
}

void CRecordWaveUI::StartRecord() {
  // A second start during a recording leaves the running picture as it is.
  if (m_recording) return;
  ReleaseRecordSurfaces();
  m_recording = true;
  m_startTick = ::GetTickCount();
  m_samples.clear();
  const SIZE size{GetFixedWidth(), GetFixedHeight()};
  m_wave = std::make_unique<CPixelSurface>(size.cx, size.cy);
  m_grid = std::make_unique<CPixelSurface>(size.cx, size.cy);
  m_painter = std::make_unique<CWavePainter>();
  m_painter->SetLineColor(m_lineColor);
  m_painter->DrawGrid(*m_grid, size);
  SetVisible(true);
}

void CRecordWaveUI::AppendLevel(int level) {
  if (!m_recording) return;
  if (m_painter && m_wave) m_painter->DrawSample(*m_wave, SIZE{GetFixedWidth(), GetFixedHeight()}, level);
  Invalidate();
  // Unsigned subtraction survives the tick counter's wrap: 0x10 - 0xFFFFFFF0 is 32 ms.
  m_samples.push_back(WaveSample{level, ::GetTickCount() - m_startTick});
}

void CRecordWaveUI::StopRecord() {
  // A repeated stop must not move m_stopTick, which sets the playback interval.
  if (m_recording) {
    m_recording = false;
    m_stopTick = ::GetTickCount();
  }
  SetVisible(false);
}

void CRecordWaveUI::StartPlayback(std::function<void(int)> callback) {
  // The loop running out leaves m_playing set, so a replay needs StopPlayback first; until then a
  // start only shows the control.
  if (!m_playing.load()) {
    ReleasePlaybackSurfaces();
    m_playing.store(true);
    m_player = std::make_unique<CWavePlayer>();
    m_callback = std::move(callback);
    m_playIndex.store(0);
    // Mean spacing of the samples: 10000 ms with 200 samples gives 50.
    const float interval =
        m_samples.empty() ? 0.0f
                          : static_cast<float>(m_stopTick - m_startTick) / static_cast<float>(m_samples.size());
    PostPlayback(interval);
  }
  SetVisible(true);
}

void CRecordWaveUI::PostPlayback(float intervalMs) {
  // Left set by the last stop, the event would end every wait at once.
  if (m_stopEvent) ::ResetEvent(m_stopEvent);
  m_guard = GetManager() ? GetManager()->GetPaintWindow() : nullptr;
  // The loop reads a copy: a later recording cannot change the samples under it.
  auto samples = std::make_shared<const std::vector<WaveSample>>(m_samples);
  m_worker->PostTask([this, intervalMs, samples] { PlaybackLoop(intervalMs, samples); });
}

void CRecordWaveUI::PlaybackLoop(float intervalMs, std::shared_ptr<const std::vector<WaveSample>> samples) {
  const DWORD t0 = ::GetTickCount();
  const unsigned periodUs = static_cast<unsigned>(intervalMs * 1000);
  const size_t n = samples->size();
  const HWND guard = m_guard;
  std::weak_ptr<bool> alive = m_alive;
  while (m_playing.load() && m_playIndex.load() < n) {
    const unsigned k = m_playIndex.load();
    const int v = (*samples)[k].level;
    const float fraction = static_cast<float>(k) / static_cast<float>(n);
    // Level 2943 is reported as 2943 * 100 / 5887 = 49 percent.
    const bool report = k % 8 == 0;
    CMessageWindow::Post(guard, [this, alive, fraction, report, v] {
      auto token = alive.lock();
      if (!token || !*token) return;
      SetPlayProgress(fraction);
      if (report && m_callback) m_callback(v * 100 / kFullScale);
    });
    unsigned next = k + 1;
    m_playIndex.store(next);
    WaitPeriod(periodUs / 1000);
    // Catches up after a late wake: with 120 ms passed and samples at 50, 100 and 150, the one at
    // 150 is next.
    const DWORD passed = ::GetTickCount() - t0;
    while (next < n && (*samples)[next].elapsed < passed) ++next;
    m_playIndex.store(next);
  }
}

// Sleeps for ms milliseconds of the platform clock, or until the playback is stopped.
void CRecordWaveUI::WaitPeriod(DWORD ms) {
  const DWORD start = ::GetTickCount();
  for (;;) {
    const DWORD passed = ::GetTickCount() - start;
    if (passed >= ms || !m_playing.load()) return;
    // Short chunks let the loop notice a stop even without an event: 12 ms runs as 5, 5 and 2.
    const DWORD chunk = std::min<DWORD>(ms - passed, 5);
    if (!m_stopEvent) {
      ::Sleep(chunk);
    } else if (::WaitForSingleObject(m_stopEvent, chunk) == WAIT_OBJECT_0) {
      return;
    }
  }
}

void CRecordWaveUI::SetPlayProgress(float fraction) {
  // A step posted before the stop may arrive after it.
  if (!m_playing.load()) return;
  m_cursor = std::make_unique<CPixelSurface>(m_rcItem.right - m_rcItem.left, m_rcItem.bottom - m_rcItem.top);
  if (m_player) m_player->DrawCursor(*m_cursor, SIZE{GetFixedWidth(), GetFixedHeight()}, fraction);
  Invalidate();
}

void CRecordWaveUI::StopPlayback() {
  // Cleared before the event is set, so that the woken loop sees the stop.
  m_playing.store(false);
  if (m_stopEvent) ::SetEvent(m_stopEvent);
  SetVisible(false);
}

CPixelSurface CRecordWaveUI::Composite() const {
  const bool playing = m_playing.load();
  // Without a grid, thus before any recording, playback has an empty picture.
  if ((!m_recording && !playing) || !m_grid) return CPixelSurface(0, 0);
  CPixelSurface out(m_rcItem.right - m_rcItem.left, m_rcItem.bottom - m_rcItem.top);
  out.Copy(*m_grid, 0, 0, 0, 0, m_grid->Width(), m_grid->Height());
  if (m_wave) out.Or(*m_wave, 0, 0, 0, 0, m_wave->Width(), m_wave->Height());
  if (!m_recording && playing && m_cursor) out.Or(*m_cursor, 0, 0, 0, 0, m_cursor->Width(), m_cursor->Height());
  return out;
}

void CRecordWaveUI::DoPaint(DuiLib::IRenderer& r, const RECT& rcPaint) {
  CControlUI::DoPaint(r, rcPaint);
  if (!DuiLib::IntersectRect(&m_rcPaint, rcPaint, m_rcItem)) return;
  CPixelSurface picture = Composite();
  if (picture.Empty()) return;
  r.PushClip(m_rcPaint);
  picture.Paint(r, m_rcItem);
  r.PopClip();
}
