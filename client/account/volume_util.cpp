#include "client/account/volume_util.h"

#include "client/account/audio_mixer.h"

int CVolumeUtil::GetMicVolume() { return CAudioMixer::GetInstance()->GetVolume(Microphone); }
bool CVolumeUtil::SetMicVolume(int percent) { return CAudioMixer::GetInstance()->SetVolume(Microphone, percent); }
int CVolumeUtil::GetSpeakerVolume() { return CAudioMixer::GetInstance()->GetVolume(Speaker); }
bool CVolumeUtil::SetSpeakerVolume(int percent) { return CAudioMixer::GetInstance()->SetVolume(Speaker, percent); }
