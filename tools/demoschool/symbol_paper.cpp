#include "tools/demoschool/symbol_paper.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <utility>
#include <vector>

#include "tests/engine/framework/testutil/wav_fixture.h"
#include "tools/demoschool/ffmpeg_run.h"
#include "tools/paperfixture/follow_fixture.h"
#include "tools/paperfixture/package_zip.h"
#include "tools/paperfixture/paper_fixture.h"
#include "tools/paperfixture/symbol_paper.h"

namespace demoschool {

using namespace build;
namespace fs = std::filesystem;

namespace {

// The spoken items' stems, in item order: "cat", "see", the sentence.
const char* const kStems[] = {"cat", "see", "sentence"};

// The "see" video's length: the recording step's three seconds at the papers' 16 kHz.
constexpr size_t kSeeVideoSamples = 3 * 16000;

std::string ModelStem(int item) { return std::string("sm_") + kStems[item]; }
std::string ReadingStem(int item) { return std::string("sr_") + kStems[item]; }

}  // namespace

std::string SymbolModelSpeech() {
  std::string out;
  const std::vector<std::string>& texts = paperfix::SymbolPaperTexts();
  for (size_t i = 0; i < texts.size(); ++i) out += ModelStem(static_cast<int>(i)) + "\ten\t130\t200\t" + texts[i] + "\n";
  return out;
}

// The words over the faint noise floor a microphone records, as the word units' readings.
std::string SymbolReadingSpeech() {
  std::string out;
  const std::vector<std::string>& texts = paperfix::SymbolPaperTexts();
  for (size_t i = 0; i < texts.size(); ++i) {
    const bool word = texts[i].find(' ') == std::string::npos;
    out += ReadingStem(static_cast<int>(i)) + (word ? "\ten-us\t120\t500\t30\t" : "\ten-us\t140\t500\t") + texts[i] + "\n";
  }
  return out;
}

namespace {

// The synchronised video of "see": the item's symbol and word on a light picture over the model
// reading, as long as the reading is.
bool SeeVideo(const std::string& folder, const std::vector<std::int16_t>& samples, std::string* video,
              std::string* error) {
  const fs::path work = fs::path(folder) / "symbol";
  std::error_code ec;
  fs::create_directories(work, ec);
  const fs::path sound = work / "see.wav", made = work / "see.mp4";
  if (!WriteFile(sound, wav_fixture::pcm16_wav(samples, 16000))) {
    *error = "cannot write " + sound.string();
    return false;
  }
  const std::string seconds = std::to_string(static_cast<double>(samples.size()) / 16000);
  std::string picture = "color=c=0xF4FFFD:s=480x270:r=12:d=" + seconds;
  // The symbol and the word, when the system has the font (a plain picture otherwise).
  const char* font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  if (fs::exists(font)) {
    picture += std::string(",drawtext=fontfile=") + font + ":text=/iː/:fontsize=72:fontcolor=0x26B5A8:" +
               "x=(w-text_w)/2:y=h/2-text_h-6,drawtext=fontfile=" + font + ":text=see:fontsize=40:fontcolor=0x333333:" +
               "x=(w-text_w)/2:y=h/2+14";
  }
  if (!RunFfmpeg({"-f", "lavfi", "-i", picture, "-i", sound.string(), "-map", "0:v", "-map", "1:a", "-c:v", "mpeg4",
                  "-q:v", "5", "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "64k", "-ar", "44100", "-ac", "1", "-t",
                  seconds, "-fflags", "+bitexact", "-flags:v", "+bitexact", "-flags:a", "+bitexact", "-map_metadata",
                  "-1", made.string()},
                 work / "see.log", "the symbol paper's video", error) ||
      !ReadFile(made.string(), video) || video->empty()) {
    if (error->empty()) *error = "ffmpeg made no video of the symbol paper";
    return false;
  }
  return true;
}

}  // namespace

bool AddSymbolPaper(const std::string& folder, const std::string& audioFolder, const std::string& dictionary,
                    cJSON* setRows, cJSON* progress, Output out, std::string* error) {
  const std::string id = kSymbolPaperId;
  const std::vector<std::string>& texts = paperfix::SymbolPaperTexts();
  std::string mp3s[3], pprs[3];
  for (int i = 0; i < 3; ++i) {
    std::vector<std::int16_t> samples;
    const std::string wav = audioFolder + "/" + ModelStem(i) + ".wav";
    if (!ReadWavSamples(wav, &samples)) {
      *error = "no model reading " + wav + " (speechfix writes it)";
      return false;
    }
    // The second item's model is its video, which the student reads along with and whose end
    // ends the recording: it runs the recording step's three seconds (the reading, then the
    // picture alone), as long as the reading the demo microphone gives, not the word's moment.
    if (i == 1 && samples.size() < kSeeVideoSamples) samples.resize(kSeeVideoSamples, 0);
    // The student sees the item in the video while reading along with it.
    if (i == 1) {
      if (!SeeVideo(folder, samples, &mp3s[i], error)) return false;
    } else {
      mp3s[i] = paperfix::EncodeMp3(samples);
    }
    if (mp3s[i].empty()) {
      *error = "cannot encode the symbol paper's model reading " + ModelStem(i);
      return false;
    }
    // The words are read_word items, the sentence a read_sentence one.
    pprs[i] = i < 2 ? EngineWordPaper(texts[static_cast<size_t>(i)], dictionary, error)
                    : EnginePaper(texts[static_cast<size_t>(i)], dictionary, error);
    if (pprs[i].empty()) return false;
  }
  paperfix::SymbolMedia media;
  media.catMp3 = mp3s[0];
  media.seeMp3 = mp3s[1];
  media.sentenceMp3 = mp3s[2];
  media.catPpr = pprs[0];
  media.seePpr = pprs[1];
  media.sentencePpr = pprs[2];

  // The paper folder as the unpacking leaves it: the package, its answers (named below the data
  // folder by the publish number, which is this folder), the pages and material, the intro pages
  // and the engine papers.
  const paperfix::Package package = paperfix::SymbolPaper(id);
  paperfix::ZipEntries paper = {{"paper.res", paperfix::ResText(package)}, {"paper.ctrl", package.ctrl}};
  for (const auto& file : package.packageFiles) paper.push_back(file);
  const std::string prefix = id + "/";
  for (const auto& [name, bytes] : package.dataFiles) {
    paper.emplace_back(name.rfind(prefix, 0) == 0 ? name.substr(prefix.size()) : name, bytes);
  }
  for (auto& file : paperfix::SymbolPaperFiles(media)) paper.push_back(std::move(file));
  for (auto& file : paperfix::SymbolDataFiles(id, media)) paper.push_back(std::move(file));
  const std::string inner = paperfix::PackageBytes(paper, "vek-demo-symbol-" + id);
  // The download checks the archive against the digest its address is named by.
  const std::string archive = paperfix::PackageBytes({{id + ".zip", inner}}, "vek-demo-symbol-outer-" + id);
  const std::string path = "/files/symbol/" + paperfix::Md5Hex(archive) + ".zip";
  (*out.files)[path] = archive;
  std::vector<std::string> readings;
  for (int i = 0; i < 3; ++i) {
    readings.push_back(ReadingStem(i));
    KeyReading(out, readings.back(), "S_" + std::to_string(i + 1));  // the record step's file name
  }
  (*out.readings)["symbol-" + id] = readings;

  cJSON* row = cJSON_CreateObject();
  Add(row, "id", id);
  Add(row, "type", "6");
  Add(row, "column", "音标");
  Add(row, "name", kSymbolPaperName);
  Add(row, "link", "{{base}}" + path);
  Add(row, "new_struct", 0);
  Add(row, "new", 1);
  Add(row, "show", 1);
  Add(row, "hide", 0);
  Add(row, "introduction", "音标: 两个音标和单词, 一个句子, 一道选择");
  cJSON_AddItemToArray(setRows, row);

  int items = 0;
  double totalPoint = 0;
  for (const auto& section : package.sections) {
    for (const auto& item : section.items) {
      ++items;
      totalPoint += std::atof(item.maxScore.c_str());
    }
  }
  cJSON* basis = cJSON_AddObjectToObject(progress, id.c_str());
  cJSON_AddNumberToObject(basis, "items", items);
  cJSON_AddNumberToObject(basis, "total_point", totalPoint);
  return true;
}

}  // namespace demoschool
