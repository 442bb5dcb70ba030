#pragma once
// One audio or video file at a time through libVLC. Every player shares the process's one libVLC
// instance. The callbacks run on libVLC's event thread.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/mfc/cstring.h"
#include "platform/win/types.h"

struct libvlc_instance_t;
struct libvlc_media_player_t;
struct libvlc_media_t;
struct libvlc_event_t;

class CVideoFrame;

class CMediaPlayer {
 public:
  using EndFunction = void (*)(CMediaPlayer* player);
  using AudioSink = void (*)(void* data, const void* samples, unsigned count, std::int64_t pts);

  CMediaPlayer();
  ~CMediaPlayer();
  CMediaPlayer(const CMediaPlayer&) = delete;
  CMediaPlayer& operator=(const CMediaPlayer&) = delete;

  int Open(const CString& path, AudioSink sink = nullptr);
  int Play(int speed);
  int PlayMuted(bool mute, int speed);
  void Resume(int speed);
  void Pause();
  void Stop();
  void Release();
  bool SetHwnd(HWND window);
  HWND GetHwnd() const { return window_; }
  bool SetTime(std::int64_t ms);
  void SetPosition(float position);
  float GetPosition();
  std::int64_t GetLength();
  std::int64_t GetTime();
  bool IsPlaying();
  bool IsPaused() const { return paused_.load(); }
  bool IsEnded();
  bool HasPlayer() const { return player_ != nullptr; }
  void SetMute(bool mute);
  bool SetSilent(bool silent);
  bool SetFullVolume();
  int GetVolume();
  void SetEndCallback(EndFunction function) { endFunction_ = function; }
  // The video's pictures are decoded into memory and kept in frame, for a control to paint;
  // onPicture runs on the decoding thread when a repaint is to be asked for (see
  // CVideoFrame::Store). Set before Open (an open media is stopped and released first); without
  // a frame, video goes to libVLC's own output.
  void SetVideoFrame(std::shared_ptr<CVideoFrame> frame, std::function<void()> onPicture);

  // The owners' callbacks; set before playing.
  void SetOnEnd(std::function<void()> fn) { onEnd_ = std::move(fn); }
  void SetOnPosition(std::function<void(float)> fn) { onPosition_ = std::move(fn); }
  void SetOnTime(std::function<void(std::int64_t, std::int64_t)> fn) { onTime_ = std::move(fn); }
  void SetMediaPath(const CString& path) { mediaPath_ = path; }
  CString GetMediaPath() const { return mediaPath_; }
  // The file of the last Open that succeeded and the speed of the last Play (owners' tests).
  const CString& OpenedFile() const { return openedFile_; }
  int PlayedSpeed() const { return playedSpeed_; }
  void SetStopTime(std::int64_t ms) { stopTime_ = ms; }
  std::int64_t GetStopTime() const { return stopTime_; }

  // The rate of a speed code: 1 -> 1.4, 3 -> 0.6, any other -> 1.0.
  static float RateOfSpeed(int speed);
  // The shared instance (created on first use without arguments, or with the arguments a test
  // set before). The program's release step ends it with ReleaseInstance, after every player
  // was released.
  static libvlc_instance_t* Instance();
  static void ReleaseInstance();
  static void SetInstanceArgumentsForTest(const std::vector<std::string>& args);

 private:
  struct VideoMemory;
  static void OnVlcEvent(const libvlc_event_t* event, void* data);
  void AttachEvents();
  void DecodeVideoIntoMemory();

  libvlc_media_player_t* player_ = nullptr;
  libvlc_media_t* media_ = nullptr;
  HWND window_ = nullptr;
  std::atomic<EndFunction> endFunction_{nullptr};
  std::function<void()> onEnd_;
  std::function<void(float)> onPosition_;
  std::function<void(std::int64_t, std::int64_t)> onTime_;
  AudioSink sink_ = nullptr;
  std::atomic<bool> paused_{false};
  bool second_ = false;
  CString mediaPath_;
  CString openedFile_;
  int playedSpeed_ = 0;
  std::atomic<bool> muteApplied_{true};
  std::atomic<bool> muted_{false};
  std::int64_t stopTime_ = 0;
  bool eventsAttached_ = false;
  // The decoding buffer and the frame of SetVideoFrame; shared with libVLC's video thread.
  std::shared_ptr<VideoMemory> video_;
  // The media's length and the last play time as the player's events reported them (-1 before
  // any): the event callbacks run on the player's own threads, where asking the player would wait
  // on its lock while Stop holds it waiting for those threads.
  std::atomic<std::int64_t> length_{-1};
  std::atomic<std::int64_t> time_{-1};
};
