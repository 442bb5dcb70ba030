#pragma once
// Wavesmith: the suite's audio codec library. One exported class creates processing instances
// by kind, addresses each by an integer id, sets their integer parameters and feeds them audio
// as a stream of buffers or as a whole file.
//
// Result codes of every operation: 0 success, 1 id without an instance or codec not ready,
// 2 too much input pending, 4 output buffer too small, 5 file cannot be opened, 6 encoding
// failed, 7 decoding failed, 8 parameter has no value, 9 the stream cannot go on.
//
// std::string arguments pass by value: caller and library share one build of the standard
// library. No threads, no locks: one object is used from one thread at a time.
#include <map>
#include <string>

#include "platform/base/export.h"

class AudioProcessBase;

enum ProcessType {
  AAC_ENC = 0,
  AAC_DEC = 1,
  MP3_ENC = 2,
  MP3_DEC = 3,
  SPEEX_ENC = 4,
  SPEEX_DEC = 5,
  AMR_ENC = 6,
  AMR_DEC = 7,
  AUDIO_DENOISE = 8,
  AUDIO_SAMPLE_RATE_CONVERTER = 9,
};

// Progress of procssFile: `progress` points at a float (bytes read / file size).
using WavesmithProgressCb = void (*)(void* progress, void* user);

class VEK_EXPORT Wavesmith {
 public:
  Wavesmith();
  // A copy refers to the same instances as the original.
  Wavesmith(const Wavesmith& other);
  Wavesmith& operator=(const Wavesmith& other);
  // Frees the map only: instances not destroyed are not deleted.
  ~Wavesmith();

  // The new id; a type outside 0..9 gets an id without an instance.
  int createInstance(ProcessType type);
  // An id without an instance is ignored.
  void destroyInstance(int id);
  int init(int id);
  int setParam(int id, std::string name, int value);
  // 0 with value set; 8 when the name has no value (value untouched).
  int getParam(int id, std::string name, int& value);
  bool findParam(int id, std::string name);
  int processStream(int id, char* in, int inLen, char* out, int& outLen, bool last);
  int procssFile(int id, std::string inPath, std::string outPath);
  int setProgressCb(int id, WavesmithProgressCb cb, void* user);
  int unInit(int id);

 private:
  AudioProcessBase* getProcessPtr(int id);
  std::map<int, AudioProcessBase*> instances_;
};
