#pragma once
// ItemMedia: the recording and playback state of an item window: the media player (made by the
// frame's start-up), the recorder, whether a word's audio or the material plays, and the
// recording's stop button with its moving picture (RecordBlink).
#include <memory>

#include "client/core/mic_recorder.h"
#include "client/exam/record_blink.h"

class CMediaPlayer;

struct ItemMedia {
  std::unique_ptr<CMediaPlayer> player;
  CMicRecorder recorder;
  bool wordAudioPlaying = false;
  bool materialPlaying = false;
  RecordBlink blink;
};
