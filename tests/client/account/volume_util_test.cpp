// The volumes over the scripted fake mixer: scaling both ways, the device order of each line
// kind, headphones in place of speakers, failures of the open and of a source query; and one
// read of the real sound card when the machine has one.
#include <gtest/gtest.h>

#include "client/account/audio_mixer.h"
#include "client/account/volume_util.h"
#include "platform/winmm/fake_mixer.h"

namespace {

using winmm::FakeMixerDevice;
using winmm::FakeMixerLine;

FakeMixerLine Dst(DWORD type, DWORD maximum = 65535, DWORD value = 0) {
  FakeMixerLine line;
  line.componentType = type;
  line.maximum = maximum;
  line.value = value;
  return line;
}

FakeMixerLine WaveIn(std::vector<FakeMixerLine> sources) {
  FakeMixerLine line = Dst(MIXERLINE_COMPONENTTYPE_DST_WAVEIN);
  line.hasVolume = false;
  line.sources = std::move(sources);
  return line;
}

FakeMixerLine Mic(DWORD maximum = 65535, DWORD value = 0) {
  return Dst(MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE, maximum, value);
}

FakeMixerDevice Device(std::vector<FakeMixerLine> destinations, MMRESULT openResult = MMSYSERR_NOERROR) {
  FakeMixerDevice device;
  device.destinations = std::move(destinations);
  device.openResult = openResult;
  return device;
}

class VolumeTest : public ::testing::Test {
 protected:
  void TearDown() override { winmm::UseSystemMixer(); }
  static DWORD Value(size_t device, size_t dst, int src = -1) {
    const auto devices = winmm::FakeMixerDevices();
    const FakeMixerLine& line = devices[device].destinations[dst];
    return src < 0 ? line.value : line.sources[static_cast<size_t>(src)].value;
  }
  CVolumeUtil volume_;
};

TEST_F(VolumeTest, ScalingBothWays) {
  winmm::UseFakeMixer({Device({Dst(MIXERLINE_COMPONENTTYPE_DST_SPEAKERS), WaveIn({Mic(1000)})})});
  EXPECT_TRUE(volume_.SetSpeakerVolume(50));
  EXPECT_EQ(Value(0, 0), 32767u);
  EXPECT_EQ(volume_.GetSpeakerVolume(), 49) << "integer scaling both ways";
  EXPECT_TRUE(volume_.SetSpeakerVolume(100));
  EXPECT_EQ(Value(0, 0), 65535u);
  EXPECT_EQ(volume_.GetSpeakerVolume(), 100);
  EXPECT_TRUE(volume_.SetMicVolume(50));
  EXPECT_EQ(Value(0, 1, 0), 500u);
  EXPECT_EQ(volume_.GetMicVolume(), 50) << "a maximum that is a multiple of 100 reads back exactly";
}

TEST_F(VolumeTest, NoDeviceNoLineAndAZeroMaximum) {
  winmm::UseFakeMixer({});
  EXPECT_EQ(volume_.GetSpeakerVolume(), 0);
  EXPECT_FALSE(volume_.SetSpeakerVolume(30));
  EXPECT_EQ(volume_.GetMicVolume(), 0);
  EXPECT_FALSE(volume_.SetMicVolume(30)) << "the mixer's result, not true";

  FakeMixerLine zero = Dst(MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, 0, 0);
  winmm::UseFakeMixer({Device({zero, WaveIn({Dst(MIXERLINE_COMPONENTTYPE_SRC_LINE)})})});
  EXPECT_EQ(volume_.GetSpeakerVolume(), 0) << "a control maximum of 0 reads 0";
  EXPECT_EQ(volume_.GetMicVolume(), 0) << "no microphone source";
  EXPECT_FALSE(volume_.SetMicVolume(10));
}

TEST_F(VolumeTest, HeadphonesStandForMissingSpeakers) {
  winmm::UseFakeMixer({Device({Dst(MIXERLINE_COMPONENTTYPE_DST_HEADPHONES, 100, 30)})});
  EXPECT_EQ(volume_.GetSpeakerVolume(), 30);
  EXPECT_TRUE(volume_.SetSpeakerVolume(70));
  EXPECT_EQ(Value(0, 0), 70u);
}

TEST_F(VolumeTest, SpeakersFromTheLowestDeviceMicrophoneFromTheHighest) {
  winmm::UseFakeMixer({
      Device({Dst(MIXERLINE_COMPONENTTYPE_DST_WAVEIN)}),  // neither line
      Device({Dst(MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, 100, 11), WaveIn({Mic(100, 21)})}),
      Device({Dst(MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, 100, 12), WaveIn({Mic(100, 22)})}),
      Device({}),
  });
  EXPECT_EQ(volume_.GetSpeakerVolume(), 11);
  EXPECT_EQ(volume_.GetMicVolume(), 22);
}

TEST_F(VolumeTest, AnUnopenableFirstDeviceEndsTheSearch) {
  const FakeMixerDevice good = Device({Dst(MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, 100, 40), WaveIn({Mic(100, 40)})});
  winmm::UseFakeMixer({Device({}, MMSYSERR_ALLOCATED), good});
  EXPECT_EQ(volume_.GetSpeakerVolume(), 0);
  EXPECT_FALSE(volume_.SetSpeakerVolume(10));
  EXPECT_EQ(volume_.GetMicVolume(), 40) << "the microphone search starts at the other end";
}

TEST_F(VolumeTest, AFailingSourceQueryMovesOnToTheNextDevice) {
  FakeMixerLine broken = Dst(MIXERLINE_COMPONENTTYPE_SRC_LINE);
  broken.queryFails = true;
  winmm::UseFakeMixer({
      Device({WaveIn({Mic(100, 33)})}),
      Device({WaveIn({Dst(MIXERLINE_COMPONENTTYPE_SRC_LINE), broken, Mic(100, 44)})}),
  });
  EXPECT_EQ(volume_.GetMicVolume(), 33) << "the last device's query failed before its microphone";
}

TEST(RealMixer, ReadsAndRestoresTheCardsVolumesWhenThereIsACard) {
  winmm::UseSystemMixer();
  if (mixerGetNumDevs() == 0) GTEST_SKIP() << "no sound card";
  CAudioMixer* mixer = CAudioMixer::GetInstance();
  for (int kind : {Speaker, Microphone}) {
    const int before = mixer->GetVolume(kind);
    EXPECT_GE(before, 0);
    EXPECT_LE(before, 100);
    HMIXER handle = nullptr;
    MIXERCONTROLA control;
    if (mixer->OpenLineControl(kind, &handle, &control, MIXERCONTROL_CONTROLTYPE_VOLUME)) {
      const DWORD raw = mixer->GetControlValue(handle, control);
      EXPECT_NE(raw, 0xFFFFFFFFu);
      EXPECT_TRUE(mixer->SetControlValue(handle, control, raw)) << "the value it had is written back";
      mixerClose(handle);
    }
  }
}

}  // namespace
