/*
 * Builds the dubbing works' videos with ffmpeg and writes the service answers that describe them.
 * The speech functions name two wavs for each sentence, and these must exist before AddDubbing
 * runs. For each work, Soundtrack lays the model voice out in time and returns each sentence's
 * begin and end; the track becomes the video's sound, and the times become the subtitles. Model
 * and reading stems, material ids and subtitle times are all reached by the sentence's index, so
 * the order of a work's sentences must be the same in every step.
 */
#include "tools/demoschool/dubbing.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "tests/engine/framework/testutil/wav_fixture.h"
#include "tools/demoschool/ffmpeg_run.h"
#include "tools/paperfixture/package_zip.h"

namespace demoschool {

namespace fs = std::filesystem;
using namespace build;

namespace {

constexpr int kRate = 16000;        // the spoken audio's sample rate
constexpr int kLeadMs = 800;        // the picture before the first sentence
constexpr int kGapMs = 700;         // between two sentences
constexpr int kSlackMs = 500;       // a sentence's time beyond the longer of its two readings
constexpr int kTailMs = 800;        // after the last sentence

// n counts from 0 and the name from 1: work 3101 gives dub_3101_1 for its first sentence, and
// dub_3101_1_r for the student's reading of it.
std::string ModelStem(const DubWork& work, int n) { return "dub_" + std::to_string(work.id) + "_" + std::to_string(n + 1); }
std::string ReadingStem(const DubWork& work, int n) { return ModelStem(work, n) + "_r"; }

// "hh:mm:ss,mmm" of a time in milliseconds.
std::string Clock(int ms) {
  char text[32];  // room for any int
  // Expects a time of zero or more: 83250 gives 00:01:23,250.
  std::snprintf(text, sizeof text, "%02d:%02d:%02d,%03d", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60, ms % 1000);
  return text;
}

// ffmpeg making a dubbing video.
bool Ffmpeg(const std::vector<std::string>& args, const fs::path& log, std::string* error) {
  return RunFfmpeg(args, log, "a dubbing video", error);
}

// The files ffmpeg made, read back (empty when missing).
std::string Read(const fs::path& path) {
  std::string bytes;
  ReadFile(path.string(), &bytes);
  return bytes;
}

// The span a sentence may fill, slack included; the gap to the next sentence lies outside it.
struct Timed {
  int begin = 0, end = 0;  // ms from the video's start
};

// The work's soundtrack (the model voice at each sentence's time) and the sentences' times.
bool Soundtrack(const DubWork& work, const std::string& audioFolder, std::vector<std::int16_t>* track,
                std::vector<Timed>* times, std::string* error) {
  // The first pass reads the wavs and fixes the times, the second copies the voices in, because
  // the track's length is known only after the last sentence.
  int cursor = kLeadMs;
  std::vector<std::vector<std::int16_t>> models;
  for (size_t n = 0; n < work.sentences.size(); ++n) {
    std::vector<std::int16_t> model, reading;
    const std::string modelPath = audioFolder + "/" + ModelStem(work, static_cast<int>(n)) + ".wav";
    const std::string readingPath = audioFolder + "/" + ReadingStem(work, static_cast<int>(n)) + ".wav";
    if (!ReadWavSamples(modelPath, &model) || !ReadWavSamples(readingPath, &reading)) {
      *error = "no spoken sentence " + modelPath + " or " + readingPath + " (speechfix writes them)";
      return false;
    }
    // Samples are counted as kRate audio. A model of 32000 samples (2000 ms) and a reading of
    // 40000 (2500 ms) give 2500 + 500 = 3000 ms, so a first sentence runs from 800 to 3800 and the
    // next begins at 4500. Taking the longer of the two leaves room for the student's voice as
    // well as the model's.
    const int length = static_cast<int>(std::max(model.size(), reading.size()) * 1000 / kRate) + kSlackMs;
    times->push_back({cursor, cursor + length});
    cursor += length + kGapMs;
    models.push_back(std::move(model));
  }
  // The cursor already stands one gap past the last sentence, and the tail is added to that: a
  // single sentence ending at 3800 gives 4500 + 800 = 5300 ms, or 84800 samples. The cast comes
  // before the multiplication because an int product would overflow beyond about 134 seconds.
  track->assign(static_cast<size_t>(cursor + kTailMs) * kRate / 1000, 0);
  for (size_t n = 0; n < models.size(); ++n) {
    const size_t at = static_cast<size_t>((*times)[n].begin) * kRate / 1000;
    // The copy cannot run past the track: each span is at least as long as its model, and the
    // slack covers the part of a millisecond lost in rounding down.
    std::copy(models[n].begin(), models[n].end(), track->begin() + static_cast<long>(at));
  }
  return true;
}

}  // namespace

// Two fields end up in ffmpeg's filter text: the colours, two values joined by a colon, and the
// name, which is drawn as the title.
std::vector<DubWork> DubWorks() {
  return {
      {3101,
       "Good Morning",
       "两个同学在上学路上打招呼, 说一说早晨的问候。",
       "一级",
       "0x3FB8AF:0xF9D56E",
       {{"Good morning, Tom.", "早上好, 汤姆。"},
        {"Good morning. How are you today?", "早上好。你今天好吗?"},
        {"I am fine, thank you.", "我很好, 谢谢。"}},
       {{"morning", "/ˈmɔːnɪŋ/", "n. 早晨"}, {"fine", "/faɪn/", "adj. 好的"}, {"today", "/təˈdeɪ/", "adv. 今天"}}},
      {3102,
       "At the Zoo",
       "参观动物园, 用英语说说看到的动物。",
       "一级",
       "0x6A8EE8:0xB8E986",
       {{"Look at the panda.", "看那只熊猫。"},
        {"It is black and white.", "它是黑白相间的。"},
        {"It likes to eat bamboo.", "它喜欢吃竹子。"}},
       {{"panda", "/ˈpændə/", "n. 熊猫"}, {"black", "/blæk/", "adj. 黑色的"}, {"bamboo", "/bæmˈbuː/", "n. 竹子"}}},
  };
}

// Work 3101 has the ids 31011, 31012 and 31013. With consecutive work ids there is room for ten
// sentences: an eleventh in 3101 would get 31021, the id of the first in 3102.
std::string DubMaterialId(const DubWork& work, int n) { return std::to_string(work.id * 10 + n + 1); }

// The model voice: British English at an even pace, right from its start (the sentence's time
// begins with it); the student: the American voice, a little slower.
std::string DubModelSpeech() {
  std::string out;
  for (const DubWork& w : DubWorks()) {
    for (size_t n = 0; n < w.sentences.size(); ++n) {
      out += ModelStem(w, static_cast<int>(n)) + "\ten\t150\t0\t" + w.sentences[n].text + "\n";
    }
  }
  return out;
}

std::string DubReadingSpeech() {
  std::string out;
  for (const DubWork& w : DubWorks()) {
    for (size_t n = 0; n < w.sentences.size(); ++n) {
      out += ReadingStem(w, static_cast<int>(n)) + "\ten-us\t140\t100\t" + w.sentences[n].text + "\n";
    }
  }
  return out;
}

// Works are added one by one and the first failure ends the run, so after false the JSON and
// out.files may be partly filled.
bool AddDubbing(const std::string& folder, const std::string& audioFolder, const std::string& dictionary, cJSON* root,
                cJSON* routes, Output out, std::string* error) {
  const fs::path work = fs::path(folder) / "dub";
  std::error_code ec;
  fs::create_directories(work, ec);
  cJSON* keyed = cJSON_GetObjectItemCaseSensitive(root, "keyed");
  // Reuses an existing "keyed" object, so answers already added there stay and the key does not
  // appear twice.
  if (keyed == nullptr) keyed = cJSON_AddObjectToObject(root, "keyed");
  cJSON* structs = cJSON_AddObjectToObject(keyed, "m/dub/struct");
  Add(structs, "param", "dub_id");
  cJSON* bodies = cJSON_AddObjectToObject(structs, "bodies");
  cJSON* list = cJSON_AddObjectToObject(routes, "m/dub/list");
  cJSON* items = cJSON_AddArrayToObject(list, "dub");
  cJSON* resources = cJSON_AddArrayToObject(cJSON_AddObjectToObject(routes, "g/set/material-res"), "batch");
  cJSON* materials = cJSON_AddObjectToObject(root, "dub_materials");

  for (const DubWork& w : DubWorks()) {
    std::vector<std::int16_t> track;
    std::vector<Timed> times;
    if (!Soundtrack(w, audioFolder, &track, &times, error)) return false;
    // In milliseconds, taken from the samples themselves, so that the picture, both videos and the
    // JSON share one length.
    const int duration = static_cast<int>(track.size() * 1000 / kRate);
    const std::string id = std::to_string(w.id);
    const fs::path sound = work / (id + ".wav");
    if (!WriteFile(sound, wav_fixture::pcm16_wav(track, kRate))) {
      *error = "cannot write " + sound.string();
      return false;
    }
    // One picture for the video and its voice-free copy: the work's colours, moving slowly.
    const std::string seconds = std::to_string(duration / 1000.0);
    // The colon also parts the filter's options, so the colours are split there: 0x3FB8AF:0xF9D56E
    // becomes c0 and c1. Without a colon both would get the whole string. Seeding with the work's
    // id gives each run, and so both videos and the cover, the same picture.
    const std::string picture = "gradients=s=320x180:r=12:speed=0.02:seed=" + id + ":c0=" +
                                w.colours.substr(0, w.colours.find(':')) + ":c1=" +
                                w.colours.substr(w.colours.find(':') + 1) + ":d=" + seconds;
    // The work's title over it, when the system has the font (a plain picture otherwise).
    const char* font = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    // The name goes into the filter text as it stands, so a colon, comma or quote in it would be
    // read as filter syntax.
    const std::string title = fs::exists(font) ? ",drawtext=fontfile=" + std::string(font) + ":text=" + w.name +
                                                     ":fontsize=26:fontcolor=white:shadowx=2:shadowy=2:"
                                                     "x=(w-text_w)/2:y=h-text_h-18"
                                               : std::string();
    // Keeps version strings and metadata out of the files. The served path is a digest of the
    // bytes, so any such difference between builds would change the address.
    const std::vector<std::string> exact = {"-fflags", "+bitexact", "-flags:v", "+bitexact", "-flags:a", "+bitexact",
                                            "-map_metadata", "-1"};
    // The picture is input 0 and the audio given is input 1, as the two -map options expect. The
    // -t option also ends the silent copy, whose anullsrc input has no end of its own.
    auto video = [&](const std::vector<std::string>& audio, const fs::path& to) {
      std::vector<std::string> args = {"-f", "lavfi", "-i", picture + title};
      args.insert(args.end(), audio.begin(), audio.end());
      args.insert(args.end(), {"-map", "0:v", "-map", "1:a", "-c:v", "mpeg4", "-q:v", "6", "-pix_fmt", "yuv420p",
                               "-c:a", "aac", "-b:a", "64k", "-ar", "44100", "-ac", "1", "-t", seconds});
      args.insert(args.end(), exact.begin(), exact.end());
      args.push_back(to.string());
      return Ffmpeg(args, work / (id + ".log"), error);
    };
    const fs::path full = work / (id + ".mp4"), quiet = work / (id + "_voicefree.mp4"), cover = work / (id + ".png");
    // The steps run in this order and the first failure skips the rest, leaving its message in
    // error. The cover is the first frame of the same picture, scaled down.
    if (!video({"-i", sound.string()}, full) ||
        !video({"-f", "lavfi", "-i", "anullsrc=r=44100:cl=mono"}, quiet) ||
        !Ffmpeg({"-f", "lavfi", "-i", picture + title, "-frames:v", "1", "-vf", "scale=212:120", "-fflags", "+bitexact",
                 cover.string()},
                work / (id + ".log"), error)) {
      return false;
    }
    // Reads the file back, stores it under its digest and returns the address for the JSON. An
    // unreadable file counts as empty and reports size 0, which is tested once all three are
    // served.
    auto serve = [&](const fs::path& file, const char* extension, int* size) {
      const std::string bytes = Read(file);
      if (size != nullptr) *size = static_cast<int>(bytes.size());
      const std::string path = "/files/dub/" + paperfix::Md5Hex(bytes) + extension;
      (*out.files)[path] = bytes;
      return "{{base}}" + path;
    };
    int fullSize = 0, quietSize = 0;
    const std::string fullUrl = serve(full, ".mp4", &fullSize);
    const std::string quietUrl = serve(quiet, ".mp4", &quietSize);
    const std::string coverUrl = serve(cover, ".png", nullptr);
    if (fullSize == 0 || quietSize == 0) {
      *error = "ffmpeg made no video of dubbing work " + id;
      return false;
    }

    // The list carries the id as a JSON number, while the structure below is keyed by the same id
    // as text.
    cJSON* item = cJSON_CreateObject();
    cJSON_AddNumberToObject(item, "id", w.id);
    Add(item, "name", w.name);
    Add(item, "experience", 10);
    Add(item, "cover", coverUrl);
    Add(item, "duration", duration);
    cJSON_AddItemToArray(items, item);

    cJSON* body = cJSON_AddObjectToObject(bodies, id.c_str());
    cJSON* s = cJSON_AddObjectToObject(body, "struct");
    Add(s, "id", id);
    Add(s, "name", w.name);
    Add(s, "level", w.level);
    Add(s, "cover", coverUrl);
    Add(s, "video_url", fullUrl);
    Add(s, "video_size", fullSize);
    Add(s, "erasure_video_url", quietUrl);
    Add(s, "erasure_video_size", quietSize);
    Add(s, "introduction", w.introduction);
    Add(s, "duration", duration);
    Add(s, "experience", 10);
    Add(s, "status", 1);
    cJSON* themes = cJSON_AddArrayToObject(s, "theme");
    cJSON_AddItemToArray(themes, Str("日常交际"));
    cJSON* words = cJSON_AddArrayToObject(s, "word");
    // Word ids are counted from 1 within the work, as in 3101-w1.
    for (size_t n = 0; n < w.words.size(); ++n) {
      cJSON* word = cJSON_CreateObject();
      Add(word, "id", id + "-w" + std::to_string(n + 1));
      Add(word, "content", w.words[n].word);
      Add(word, "phonics", w.words[n].phonics);
      Add(word, "translate", w.words[n].translation);
      cJSON_AddItemToArray(words, word);
    }
    cJSON* subtitles = cJSON_AddArrayToObject(s, "subtitle");
    // Filled in sentence order, since the list stands for the student reading the work from start
    // to end.
    std::vector<std::string> readings;
    for (size_t n = 0; n < w.sentences.size(); ++n) {
      // This one id ties together the subtitle, the scoring resource, the paper file, the
      // dub_materials entry and the recording's key; all of them must use the same value.
      const std::string material = DubMaterialId(w, static_cast<int>(n));
      cJSON* line = cJSON_CreateObject();
      Add(line, "material_id", material);
      // Soundtrack pushed one time for each sentence, so n fits both lists. A first sentence
      // starting at 800 ms reads 00:00:00,800.
      Add(line, "time_begin", Clock(times[n].begin));
      Add(line, "time_end", Clock(times[n].end));
      Add(line, "content", w.sentences[n].text);
      Add(line, "translate", w.sentences[n].translation);
      Add(line, "mark_type", "read_sentence");
      Add(line, "engine_area", "");
      cJSON_AddItemToArray(subtitles, line);

      cJSON* res = cJSON_CreateObject();
      Add(res, "material_id", material);
      Add(res, "res_id", "dub-" + material);
      Add(res, "mark_type", "read_sentence");
      cJSON_AddItemToArray(resources, res);

      // What the online scoring scores the sentence against.
      const std::string paper = EnginePaper(w.sentences[n].text, dictionary, error);
      // The message is left to EnginePaper, which was handed error.
      if (paper.empty()) return false;
      const std::string paperFile = "dub/" + material + ".ppr";
      if (!WriteFile(fs::path(folder) / paperFile, paper)) {
        *error = "cannot write " + folder + "/" + paperFile;
        return false;
      }
      cJSON* m = cJSON_AddObjectToObject(materials, material.c_str());
      // The paper is named relative to the demo folder, the same path it was just written to.
      Add(m, "text", w.sentences[n].text);
      Add(m, "paper", paperFile);
      readings.push_back(ReadingStem(w, static_cast<int>(n)));
      KeyReading(out, readings.back(), "dub_" + id + "_" + material);  // "dub_<work>_<material>_<time>.wav"
    }
    (*out.readings)["dub-" + id] = readings;
    // The wav was needed only as ffmpeg's input. A failed removal is ignored, as ec is not looked
    // at.
    fs::remove(sound, ec);
  }
  // Matches the list's length, because a work that cannot be added ends the function before this
  // point.
  Add(list, "total_count", static_cast<int>(DubWorks().size()));
  // A saved dubbing ("m/score/sync") is kept by the demo service (tools/fakeservice/demo_dubbing.h):
  // the work complete at its sentences' average, shown so by the list.
  return true;
}

}  // namespace demoschool
