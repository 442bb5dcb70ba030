// scorefit_set [--detect | --tone | --link | --linksplit | --stress | --emphasis | --pause | --word] LIST: writes the
// score fitter's answer set (with --detect: its detect set, tools/scorefit/detect.h; with --tone, --link, --linksplit
// and --pause: its tone and link sets, the link set's pieces and its pause set, prosody.h; with --tonevoice:
// the tone voice set, prosody.h; with --chapter: the read-chapter set, chapter_set.h; with --free: the
// free-reading set, free_set.h; with --meaning: the free answers judged by what they mean, meaning_set.h; with --stress and
// --emphasis: its stress sets, stress.h; with --word: its read-word set, word_set.h) as an espeak-ng list for
// tools/espeakset (the build runs it); an
// unchanged list is left as it is, so that nothing is spoken again.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "tools/scorefit/answer_set.h"
#include "tools/scorefit/chapter_set.h"
#include "tools/scorefit/detect.h"
#include "tools/scorefit/free_set.h"
#include "tools/scorefit/prosody.h"
#include "tools/scorefit/stress.h"
#include "tools/scorefit/meaning_set.h"
#include "tools/scorefit/word_set.h"

int main(int argc, char** argv) {
  const std::string set = argc == 3 ? argv[1] : "";
  if (argc < 2 || argc > 3 || (argc == 3 && set != "--detect" && set != "--tone" && set != "--link" &&
                     set != "--stress" && set != "--emphasis" && set != "--pause" &&
                     set != "--linksplit" && set != "--word" && set != "--tonevoice" && set != "--chapter" && set != "--free" && set != "--meaning")) {
    std::fprintf(stderr, "usage: scorefit_set [--detect | --tone | --link | --linksplit | --stress | --emphasis | --pause | --word | --chapter | --free | --meaning] LIST\n");
    return 2;
  }
  const char* path = argv[argc - 1];
  const std::string list = set == "--detect" ? scorefit::detect_speech_list()
                           : set == "--tone" ? scorefit::tone_speech_list()
                           : set == "--link" ? scorefit::link_speech_list()
                           : set == "--stress" ? scorefit::stress_speech_list()
                           : set == "--emphasis" ? scorefit::emphasis_speech_list()
                           : set == "--pause" ? scorefit::pause_speech_list()
                           : set == "--linksplit" ? scorefit::link_split_speech_list()
                           : set == "--word" ? scorefit::word_speech_list()
                           : set == "--tonevoice" ? scorefit::tone_voice_speech_list()
                           : set == "--chapter" ? scorefit::chapter_speech_list()
                           : set == "--free" ? scorefit::free_speech_list()
                           : set == "--meaning" ? scorefit::meaning_speech_list()
                                             : scorefit::speech_list();
  {
    std::ifstream in(path, std::ios::binary);
    if (std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()) == list) return 0;
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << list;
  out.close();
  if (!out) {
    std::fprintf(stderr, "scorefit_set: cannot write %s\n", path);
    return 1;
  }
  return 0;
}
