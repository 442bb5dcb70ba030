#include "client/core/media_player.h"

#include <vlc/vlc.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "client/core/string_util.h"
#include "client/core/video_frame.h"
#include "platform/base/mutex.h"
#include "platform/win/file.h"
#include "platform/win/window.h"

namespace {

vek::Mutex g_instanceLock;
std::vector<std::string> g_instanceArgs GUARDED_BY(g_instanceLock);

struct InstanceHolder {
  libvlc_instance_t* instance = nullptr;
};

InstanceHolder& Holder() REQUIRES(g_instanceLock) {
  static InstanceHolder holder;
  return holder;
}

// The largest picture decoded into memory: a video is scaled down to fit, keeping its shape.
constexpr unsigned kMaxVideoWidth = 960;
constexpr unsigned kMaxVideoHeight = 540;

}  // namespace

// What libVLC's video thread writes into and hands over; it outlives the player it serves.
struct CMediaPlayer::VideoMemory {
  std::shared_ptr<CVideoFrame> frame;
  std::function<void()> onPicture;
  libvlc_media_t* media = nullptr;  // the media playing, for its picture's visible size
  std::vector<unsigned char> buffer;
  unsigned width = 0;
  unsigned height = 0;
  unsigned pitch = 0;

  static unsigned Setup(void** opaque, char* chroma, unsigned* width, unsigned* height, unsigned* pitches,
                        unsigned* lines) {
    auto* self = static_cast<VideoMemory*>(*opaque);
    unsigned w = *width;
    unsigned h = *height;
    // The sizes offered are the decoder's, rounded up to its blocks (120 lines come as 128): the
    // picture's own size is the video track's.
    self->VisibleSize(w, h);
    if (w == 0 || h == 0) return 0;
    if (w > kMaxVideoWidth || h > kMaxVideoHeight) {
      const double scale = std::min(static_cast<double>(kMaxVideoWidth) / w, static_cast<double>(kMaxVideoHeight) / h);
      w = std::max(2u, static_cast<unsigned>(w * scale) & ~1u);
      h = std::max(2u, static_cast<unsigned>(h * scale) & ~1u);
    }
    std::memcpy(chroma, "RV32", 4);
    *width = w;
    *height = h;
    // Rows and the row count rounded up as libVLC's converters like them.
    pitches[0] = (w * 4 + 31) & ~31u;
    lines[0] = (h + 15) & ~15u;
    self->width = w;
    self->height = h;
    self->pitch = pitches[0];
    self->buffer.assign(static_cast<std::size_t>(pitches[0]) * lines[0], 0);
    return 1;
  }
  void VisibleSize(unsigned& w, unsigned& h) const {
    if (media == nullptr) return;
    libvlc_media_track_t** tracks = nullptr;
    const unsigned count = libvlc_media_tracks_get(media, &tracks);
    for (unsigned i = 0; i < count; ++i) {
      const libvlc_media_track_t* track = tracks[i];
      if (track->i_type != libvlc_track_video || track->video == nullptr) continue;
      const unsigned tw = track->video->i_width;
      const unsigned th = track->video->i_height;
      if (tw > 0 && th > 0 && tw <= w && th <= h) {
        w = tw;
        h = th;
      }
      break;
    }
    if (tracks != nullptr) libvlc_media_tracks_release(tracks, count);
  }
  static void Cleanup(void* opaque) {
    auto* self = static_cast<VideoMemory*>(opaque);
    self->buffer.clear();
    self->buffer.shrink_to_fit();
  }
  static void* Lock(void* opaque, void** planes) {
    auto* self = static_cast<VideoMemory*>(opaque);
    planes[0] = self->buffer.data();
    return nullptr;
  }
  static void Display(void* opaque, void*) {
    auto* self = static_cast<VideoMemory*>(opaque);
    if (self->buffer.empty() || self->frame == nullptr) return;
    if (self->frame->Store(self->buffer.data(), static_cast<int>(self->width), static_cast<int>(self->height),
                           static_cast<int>(self->pitch)) &&
        self->onPicture)
      self->onPicture();
  }
};

CMediaPlayer::CMediaPlayer() = default;
// A player still open is stopped and released here, so libVLC's threads never call into a
// player that is gone.
CMediaPlayer::~CMediaPlayer() {
  if (player_ != nullptr) {
    Stop();
    Release();
  }
}

void CMediaPlayer::SetVideoFrame(std::shared_ptr<CVideoFrame> frame, std::function<void()> onPicture) {
  // libVLC's video thread holds the memory of an open media: that media ends first.
  if (player_ != nullptr) {
    Stop();
    Release();
  }
  if (frame == nullptr) {
    video_.reset();
    return;
  }
  video_ = std::make_shared<VideoMemory>();
  video_->frame = std::move(frame);
  video_->onPicture = std::move(onPicture);
}

void CMediaPlayer::DecodeVideoIntoMemory() {
  if (video_ == nullptr || player_ == nullptr) return;
  video_->frame->Clear();
  video_->media = media_;
  libvlc_video_set_callbacks(player_, &VideoMemory::Lock, nullptr, &VideoMemory::Display, video_.get());
  libvlc_video_set_format_callbacks(player_, &VideoMemory::Setup, &VideoMemory::Cleanup);
}

libvlc_instance_t* CMediaPlayer::Instance() {
  vek::MutexLock lock(g_instanceLock);
  InstanceHolder& holder = Holder();
  if (holder.instance == nullptr) {
    std::vector<const char*> argv;
    for (const std::string& a : g_instanceArgs) argv.push_back(a.c_str());
    holder.instance = libvlc_new(static_cast<int>(argv.size()), argv.empty() ? nullptr : argv.data());
  }
  return holder.instance;
}

void CMediaPlayer::ReleaseInstance() {
  vek::MutexLock lock(g_instanceLock);
  InstanceHolder& holder = Holder();
  if (holder.instance != nullptr) libvlc_release(holder.instance);
  holder.instance = nullptr;
}

void CMediaPlayer::SetInstanceArgumentsForTest(const std::vector<std::string>& args) {
  vek::MutexLock lock(g_instanceLock);
  g_instanceArgs = args;
}

float CMediaPlayer::RateOfSpeed(int speed) {
  if (speed == 1) return 1.4f;
  if (speed == 3) return 0.6f;
  return 1.0f;
}

int CMediaPlayer::Open(const CString& path, AudioSink sink) {
  if (player_ != nullptr) {
    Stop();
    Release();
  }
  libvlc_instance_t* instance = Instance();
  if (instance == nullptr) return 0;
  // Paths of the client may be written with '\' and in another letter case than on disk.
  const std::string file = win::ResolvePath(CStringUtil::AnsiToUtf8Path(path.GetString()).GetString());
  // libVLC opens a path only when it plays: a file that is not there would look opened and then
  // never play or end. Such a path fails here, so the owners' failure paths run.
  if (!win::IsRegularFile(file)) return 0;
  length_ = -1;
  time_ = -1;
  media_ = libvlc_media_new_path(instance, file.c_str());
  if (media_ == nullptr) return 0;
  // A player that paints its pictures wants them whatever the instance was started with.
  if (video_ != nullptr) libvlc_media_add_option(media_, ":video");
  player_ = libvlc_media_player_new_from_media(media_);
  libvlc_media_release(media_);  // the player keeps its own reference
  if (player_ == nullptr) return 0;
  openedFile_ = path;
  eventsAttached_ = false;
  // The window kit does not draw into X11 windows: video is decoded into memory for a control to
  // paint when the owner gave a frame, else it goes to libVLC's own output; a window given with
  // SetHwnd is kept for the owners.
  DecodeVideoIntoMemory();
  sink_ = sink;
  if (sink_ != nullptr) {
    libvlc_audio_set_callbacks(player_, reinterpret_cast<libvlc_audio_play_cb>(sink_), nullptr, nullptr, nullptr,
                               nullptr, reinterpret_cast<void*>(sink_));
  }
  return 1;
}

void CMediaPlayer::AttachEvents() {
  // Attached once per player; each callback is looked at when its event comes.
  if (eventsAttached_) return;
  libvlc_event_manager_t* events = libvlc_media_player_event_manager(player_);
  libvlc_event_attach(events, libvlc_MediaPlayerEndReached, &CMediaPlayer::OnVlcEvent, this);
  libvlc_event_attach(events, libvlc_MediaPlayerPositionChanged, &CMediaPlayer::OnVlcEvent, this);
  libvlc_event_attach(events, libvlc_MediaPlayerTimeChanged, &CMediaPlayer::OnVlcEvent, this);
  libvlc_event_attach(events, libvlc_MediaPlayerLengthChanged, &CMediaPlayer::OnVlcEvent, this);
  eventsAttached_ = true;
}

int CMediaPlayer::Play(int speed) {
  if (player_ == nullptr) return 0;
  paused_ = false;
  playedSpeed_ = speed;
  libvlc_media_player_set_rate(player_, RateOfSpeed(speed));
  AttachEvents();
  if (libvlc_media_player_get_state(player_) == libvlc_Ended) libvlc_media_player_stop(player_);
  libvlc_media_player_play(player_);
  return 1;
}

int CMediaPlayer::PlayMuted(bool mute, int speed) {
  int r = Play(speed);
  if (r == 1 && mute && player_ != nullptr) {
    muted_ = true;
    muteApplied_ = false;
  }
  return r;
}

void CMediaPlayer::Resume(int speed) {
  if (player_ == nullptr) return;
  libvlc_media_player_set_rate(player_, RateOfSpeed(speed));
  libvlc_media_player_play(player_);
  paused_ = false;
}

void CMediaPlayer::Pause() {
  if (player_ == nullptr || paused_) return;
  libvlc_media_player_set_pause(player_, 1);
  paused_ = true;
}

void CMediaPlayer::Stop() {
  paused_ = false;
  second_ = false;
  if (player_ != nullptr) libvlc_media_player_stop(player_);
}

void CMediaPlayer::Release() {
  if (player_ != nullptr) libvlc_media_player_release(player_);
  player_ = nullptr;
  media_ = nullptr;
  paused_ = false;
  eventsAttached_ = false;
}

bool CMediaPlayer::SetHwnd(HWND window) {
  if (!IsWindow(window)) return false;
  window_ = window;
  return true;
}

bool CMediaPlayer::SetTime(std::int64_t ms) {
  if (player_ != nullptr) libvlc_media_player_set_time(player_, ms);
  return true;
}

void CMediaPlayer::SetPosition(float position) {
  if (player_ != nullptr) libvlc_media_player_set_position(player_, position);
}

float CMediaPlayer::GetPosition() { return player_ ? libvlc_media_player_get_position(player_) : 0.0f; }
std::int64_t CMediaPlayer::GetLength() { return player_ ? libvlc_media_player_get_length(player_) : 0; }
std::int64_t CMediaPlayer::GetTime() { return player_ ? libvlc_media_player_get_time(player_) : 0; }
bool CMediaPlayer::IsPlaying() { return player_ != nullptr && libvlc_media_player_is_playing(player_) == 1; }
bool CMediaPlayer::IsEnded() { return player_ != nullptr && libvlc_media_player_get_state(player_) == libvlc_Ended; }

void CMediaPlayer::SetMute(bool mute) {
  if (player_ == nullptr) return;
  libvlc_audio_set_mute(player_, mute ? 1 : 0);
  muted_ = mute;
}

bool CMediaPlayer::SetSilent(bool silent) {
  return player_ != nullptr && libvlc_audio_set_volume(player_, silent ? 0 : 100) == 0;
}

bool CMediaPlayer::SetFullVolume() { return player_ != nullptr && libvlc_audio_set_volume(player_, 100) == 0; }

int CMediaPlayer::GetVolume() { return player_ ? libvlc_audio_get_volume(player_) : -1; }

void CMediaPlayer::OnVlcEvent(const libvlc_event_t* event, void* data) {
  auto* self = static_cast<CMediaPlayer*>(data);
  if (self == nullptr || event == nullptr) return;
  switch (event->type) {
    case libvlc_MediaPlayerEndReached: {
      if (self->onPosition_) self->onPosition_(1.0f);
      if (self->onTime_) {
        const std::int64_t length = self->length_.load();
        const std::int64_t time = self->time_.load();
        self->onTime_(time < 0 ? length : time, length);
      }
      if (self->onEnd_) {
        self->paused_ = false;
        self->onEnd_();
      }
      EndFunction fn = self->endFunction_.load();
      if (fn != nullptr) fn(self);
      break;
    }
    case libvlc_MediaPlayerPositionChanged:
      if (!self->muteApplied_.exchange(true)) libvlc_audio_set_mute(self->player_, self->muted_ ? 1 : 0);
      if (self->onPosition_) self->onPosition_(event->u.media_player_position_changed.new_position);
      break;
    case libvlc_MediaPlayerTimeChanged:
      self->time_ = event->u.media_player_time_changed.new_time;
      if (self->onTime_) self->onTime_(event->u.media_player_time_changed.new_time, self->length_.load());
      break;
    case libvlc_MediaPlayerLengthChanged:
      self->length_ = event->u.media_player_length_changed.new_length;
      break;
    default:
      break;
  }
}
