// The mixer devices of the ALSA cards: one device per card ("hw:N", in the system's card order),
// its lines made from the card's simple mixer elements:
//  - speakers (DST_SPEAKERS): the first of "Master", "Speaker", "PCM" with a playback volume;
//  - headphones (DST_HEADPHONES): "Headphone" with a playback volume;
//  - recording (DST_WAVEIN) with one source, the microphone (SRC_MICROPHONE): the first of
//    "Capture", "Mic", "Internal Mic" with a capture volume, else the first element that has one.
// A line's control maximum is the element's range (maximum - minimum); values are written to
// every channel and read from the first (front left, or mono).
#include <alsa/asoundlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/winmm/backend.h"

namespace winmm::detail {
namespace {

// Card numbers in system order. A mixer device id is a position in this list, not a card number,
// as the numbers may have gaps.
std::vector<int> Cards() {
  std::vector<int> cards;
  int card = -1;
  while (snd_card_next(&card) == 0 && card >= 0) cards.push_back(card);
  return cards;
}

// Returns the first active element, in the mixer's order, that has a volume in the wanted
// direction. A null name matches every element; null comes back when nothing fits.
snd_mixer_elem_t* FindElement(snd_mixer_t* mixer, const char* name, bool capture) {
  for (snd_mixer_elem_t* e = snd_mixer_first_elem(mixer); e != nullptr; e = snd_mixer_elem_next(e)) {
    if (!snd_mixer_selem_is_active(e)) continue;
    if (name != nullptr && std::strcmp(snd_mixer_selem_get_name(e), name) != 0) continue;
    if (capture ? snd_mixer_selem_has_capture_volume(e) : snd_mixer_selem_has_playback_volume(e)) return e;
  }
  return nullptr;
}

// Where a line's volume lives. The element stays null for a line without a volume of its own, and
// minimum is the offset between the card's raw values and the zero-based ones callers see.
struct Line {
  snd_mixer_elem_t* element = nullptr;
  bool capture = false;
  long minimum = 0;
};

// The constructor builds the line models and, beside them, the elements behind them; Read and
// Write then only look a line id up and shift the value by the element's minimum. Takes over the
// loaded mixer and closes it at the end.
class AlsaMixer : public MixerDevice {
 public:
  explicit AlsaMixer(snd_mixer_t* mixer) : mixer_(mixer) {
    auto add = [&](std::vector<MixerLineModel>& to, DWORD type, snd_mixer_elem_t* e, bool capture) {
      long minimum = 0, maximum = 0;
      if (capture) {
        snd_mixer_selem_get_capture_volume_range(e, &minimum, &maximum);
      } else {
        snd_mixer_selem_get_playback_volume_range(e, &minimum, &maximum);
      }
      MixerLineModel model;
      model.componentType = type;
      model.hasVolume = true;
      // A raw range of 10 to 74 gives a maximum of 64. An empty or reversed range gives 0 instead
      // of wrapping around in the unsigned type.
      model.maximum = maximum > minimum ? static_cast<DWORD>(maximum - minimum) : 0;
      std::strncpy(model.name, snd_mixer_selem_get_name(e), sizeof model.name - 1);
      to.push_back(model);
      return Line{e, capture, minimum};
    };
    snd_mixer_elem_t* speakers = nullptr;
    for (const char* name : {"Master", "Speaker", "PCM"}) {
      if ((speakers = FindElement(mixer_, name, false)) != nullptr) break;
    }
    if (speakers != nullptr) lines_.push_back(add(destinations_, MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, speakers, false));
    if (snd_mixer_elem_t* phones = FindElement(mixer_, "Headphone", false)) {
      lines_.push_back(add(destinations_, MIXERLINE_COMPONENTTYPE_DST_HEADPHONES, phones, false));
    }
    snd_mixer_elem_t* mic = nullptr;
    for (const char* name : {"Capture", "Mic", "Internal Mic"}) {
      if ((mic = FindElement(mixer_, name, true)) != nullptr) break;
    }
    if (mic == nullptr) mic = FindElement(mixer_, nullptr, true);
    if (mic != nullptr) {
      MixerLineModel wavein;
      wavein.componentType = MIXERLINE_COMPONENTTYPE_DST_WAVEIN;
      std::strncpy(wavein.name, "Recording", sizeof wavein.name - 1);
      // Pushed before the source is added, because add writes into the sources of the stored copy,
      // not of this local one.
      destinations_.push_back(wavein);
      // An empty entry keeps lines_ in step with destinations_, so that a destination index finds
      // its own line in both.
      lines_.push_back(Line{});
      micLine_ = add(destinations_.back().sources, MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE, mic, true);
      // Source 0 is stored as 1 in the high word: with speakers and headphones present, recording
      // is destination 2 and the microphone's id is 65536 + 2 = 65538. The id is thus never 0 once
      // a microphone is found.
      micId_ = (1u << 16) | static_cast<DWORD>(destinations_.size() - 1);
    }
  }
  ~AlsaMixer() override { snd_mixer_close(mixer_); }

  const std::vector<MixerLineModel>& Destinations() const override { return destinations_; }

  bool Read(DWORD lineId, DWORD* value) override {
    const Line* line = LineOf(lineId);
    // The recording destination is a known line but has no element, so it fails here just as an
    // unknown id does.
    if (line == nullptr || line->element == nullptr) return false;
    long raw = 0;
    const int rc = line->capture
                       ? snd_mixer_selem_get_capture_volume(line->element, SND_MIXER_SCHN_FRONT_LEFT, &raw)
                       : snd_mixer_selem_get_playback_volume(line->element, SND_MIXER_SCHN_FRONT_LEFT, &raw);
    if (rc < 0) return false;
    *value = raw > line->minimum ? static_cast<DWORD>(raw - line->minimum) : 0;
    return true;
  }

  bool Write(DWORD lineId, DWORD value) override {
    const Line* line = LineOf(lineId);
    if (line == nullptr || line->element == nullptr) return false;
    // Reverse of the shift in Read: with a minimum of 10, value 64 is written as raw 74.
    const long raw = line->minimum + static_cast<long>(value);
    return (line->capture ? snd_mixer_selem_set_capture_volume_all(line->element, raw)
                          : snd_mixer_selem_set_playback_volume_all(line->element, raw)) >= 0;
  }

 private:
  const Line* LineOf(DWORD lineId) const {
    // Checked first, since the microphone's id has its high word set and the next test turns such
    // ids away.
    if (micId_ != 0 && lineId == micId_) return &micLine_;
    if ((lineId >> 16) != 0 || lineId >= lines_.size()) return nullptr;
    return &lines_[lineId];
  }

  // The elements held in lines_ and micLine_ belong to this handle and are valid only until it is
  // closed.
  snd_mixer_t* mixer_;
  std::vector<MixerLineModel> destinations_;
  std::vector<Line> lines_;  // by destination index
  Line micLine_;
  DWORD micId_ = 0;
};

}  // namespace

UINT AlsaMixerCount() { return static_cast<UINT>(Cards().size()); }

std::unique_ptr<MixerDevice> OpenAlsaMixer(UINT deviceId, MMRESULT* error) {
  // The cards are listed anew at each open. With cards 0 and 2 present, device 1 opens "hw:2" and
  // device 2 is refused.
  const std::vector<int> cards = Cards();
  if (deviceId >= cards.size()) {
    *error = MMSYSERR_BADDEVICEID;
    return nullptr;
  }
  const std::string name = "hw:" + std::to_string(cards[deviceId]);
  snd_mixer_t* mixer = nullptr;
  if (snd_mixer_open(&mixer, 0) < 0) {
    *error = MMSYSERR_NODRIVER;
    return nullptr;
  }
  // The order matters: the card is attached, the simple element class registered, and only the
  // load then creates the elements the AlsaMixer constructor searches. The first failure skips the
  // remaining steps, and the close releases whatever was set up.
  if (snd_mixer_attach(mixer, name.c_str()) < 0 || snd_mixer_selem_register(mixer, nullptr, nullptr) < 0 ||
      snd_mixer_load(mixer) < 0) {
    snd_mixer_close(mixer);
    *error = MMSYSERR_NODRIVER;
    return nullptr;
  }
  *error = MMSYSERR_NOERROR;
  return std::make_unique<AlsaMixer>(mixer);
}

}  // namespace winmm::detail
