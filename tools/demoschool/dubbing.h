#pragma once
// The demo school's dubbing works (school.h): two short videos whose sentences the student
// re-voices. Each work's model voice is spoken by espeak-ng (SpeechList), placed at its sentence's
// time in the work's soundtrack, and ffmpeg makes, at build time, the work's video (a moving
// colour picture with that soundtrack), its voice-free copy (the same picture, silent: the
// student's sentences are mixed into it) and its cover picture, each served under its digest
// (the client checks a video against the digest its address is named by).
//
// The service's answers: the dub list ("m/dub/list": the skill-advance page's tiles, module 5,
// and the full list, module 4), each work's structure ("m/dub/struct" by "dub_id"), the scoring
// resources of the sentences ("g/set/material-res"), and the result's synchronisation
// ("m/score/sync"). The online file scoring finds each sentence's text and engine paper by its
// material id ("dub_materials": material id -> text and the paper file below the demo folder).
// The demo microphone's list "mic/dub-<id>.list" is the student reading the work's sentences.
#include <cjson/cJSON.h>

#include <string>

#include "tools/demoschool/builder.h"

namespace demoschool {

struct DubSentence {
  std::string text, translation;
};
struct DubWordNote {
  std::string word, phonics, translation;
};
struct DubWork {
  int id = 0;
  std::string name, introduction, level;
  std::string colours;  // the picture's gradient colours (ffmpeg's "gradients" c0 and c1)
  std::vector<DubSentence> sentences;
  std::vector<DubWordNote> words;  // the introduction's words and knowledge points
};

// The works of the demo school.
std::vector<DubWork> DubWorks();

// The material id of a work's n-th sentence (its key for recording and scoring).
std::string DubMaterialId(const DubWork& work, int n);

// SpeechList's lines: the model voice of every sentence, then the student's readings.
std::string DubModelSpeech();
std::string DubReadingSpeech();

// Adds the works to school.json (routes, keyed answers, "dub_materials") and their files to
// out.files and out.readings; `folder` is the demo folder (the engine papers go below it).
// False with a message when a reading is missing, a word has no reading in the dictionary or
// ffmpeg fails.
bool AddDubbing(const std::string& folder, const std::string& audioFolder, const std::string& dictionary, cJSON* root,
                cJSON* routes, build::Output out, std::string* error);

}  // namespace demoschool
