#pragma once
// The microphone and speaker volumes (0..100) of the sound test, the settings dialogs and the
// item players, over the mixer controller. The setters report the mixer's result.
class CVolumeUtil {
 public:
  int GetMicVolume();
  bool SetMicVolume(int percent);
  int GetSpeakerVolume();
  bool SetSpeakerVolume(int percent);
};
