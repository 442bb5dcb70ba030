/*
 * Hands calls addressed by an integer id to the processing object behind it. createInstance makes
 * the object and puts it in the map, and destroyInstance deletes it; between the two, calls look
 * it up through getProcessPtr and answer WS_NOT_READY or false if there is none. Parameters belong
 * before init, since the codecs read them there. Copies of a Wavesmith share the objects but have
 * separate maps, so an object destroyed through one copy leaves a dangling pointer in the others.
 */
#include "audio/wavesmith/wavesmith.h"

#include <cstdlib>
#include <ctime>

#include "audio/wavesmith/codecs.h"

namespace {

AudioProcessBase* makeInstance(ProcessType type) {
  switch (type) {
    case AAC_ENC: return new AACEnc();
    case AAC_DEC: return new AACDec();
    case MP3_ENC: return new Mp3Enc();
    case MP3_DEC: return new Mp3Dec();
    case SPEEX_ENC: return new SpeexEnc();
    case SPEEX_DEC: return new SpeexDec();
    case AMR_ENC: return new AmrEnc();
    case AMR_DEC: return new AmrDec();
    case AUDIO_DENOISE: return new AudioDenoise();
    case AUDIO_SAMPLE_RATE_CONVERTER: return new AudioSampleRateConverter();
  }
  return nullptr;
}

void noInstance() { wsSay("you must creatInstance first\n"); }

}  // namespace

Wavesmith::Wavesmith() = default;
Wavesmith::Wavesmith(const Wavesmith& other) = default;
Wavesmith& Wavesmith::operator=(const Wavesmith& other) = default;
Wavesmith::~Wavesmith() = default;

// Returns null both for an unknown id and for an id created with an unknown type, so callers need
// one test only.
AudioProcessBase* Wavesmith::getProcessPtr(int id) {
  auto it = instances_.find(id);
  return it == instances_.end() ? nullptr : it->second;
}

int Wavesmith::createInstance(ProcessType type) {
  AudioProcessBase* instance = makeInstance(type);
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  int id;
  // Draws again until the id is unused; ids without an instance count as used too.
  do {
    id = std::rand();
  } while (instances_.count(id));
  instances_[id] = instance;  // null for an unknown type: the id then has no instance
  return id;
}

void Wavesmith::destroyInstance(int id) {
  auto it = instances_.find(id);
  if (it == instances_.end()) return;
  // Deleting null does nothing, so an id without an instance is simply removed.
  delete it->second;
  instances_.erase(it);
}

int Wavesmith::init(int id) {
  AudioProcessBase* p = getProcessPtr(id);
  if (!p) {
    noInstance();
    return WS_NOT_READY;
  }
  return p->init();
}

int Wavesmith::setParam(int id, std::string name, int value) {
  AudioProcessBase* p = getProcessPtr(id);
  if (!p) {
    noInstance();
    return WS_NOT_READY;
  }
  p->setParam(name, value);
  return WS_OK;
}

int Wavesmith::getParam(int id, std::string name, int& value) {
  AudioProcessBase* p = getProcessPtr(id);
  if (!p) {
    noInstance();
    return WS_NOT_READY;
  }
  // Asked first so that a missing parameter can be told apart from one whose value is 0.
  if (!p->findParam(name)) return WS_NO_VALUE;
  value = p->getParam(name);
  return WS_OK;
}

bool Wavesmith::findParam(int id, std::string name) {
  AudioProcessBase* p = getProcessPtr(id);
  if (!p) {
    noInstance();
    return false;
  }
  return p->findParam(name);
}

int Wavesmith::processStream(int id, char* in, int inLen, char* out, int& outLen, bool last) {
  AudioProcessBase* p = getProcessPtr(id);
  if (!p) {
    noInstance();
    return WS_NOT_READY;
  }
  return p->processStream(in, inLen, out, outLen, last);
}

int Wavesmith::procssFile(int id, std::string inPath, std::string outPath) {
  AudioProcessBase* p = getProcessPtr(id);
  if (!p) {
    noInstance();
    return WS_NOT_READY;
  }
  return p->processFile(inPath, outPath);
}

int Wavesmith::setProgressCb(int id, WavesmithProgressCb cb, void* user) {
  AudioProcessBase* p = getProcessPtr(id);
  if (!p) {
    noInstance();
    return WS_NOT_READY;
  }
  p->setProgressCb(cb, user);
  return WS_OK;
}

// Releases the codec but keeps the object and its id, so init can be called again.
int Wavesmith::unInit(int id) {
  AudioProcessBase* p = getProcessPtr(id);
  if (!p) {
    noInstance();
    return WS_NOT_READY;
  }
  p->unInit();
  return WS_OK;
}
