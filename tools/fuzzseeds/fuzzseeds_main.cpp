// Writes the seed corpora of the fuzz targets: files, streams and frames made by the suite's own
// writers, each with the choice bytes its target reads first.
//   vek_fuzzseeds <corpus folder>      (one folder per target below it)
#include <minizip/zip.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <cjson/cJSON.h>

#include "audio/wavesmith/codecs.h"
#include "client/core/sys_cfg_util.h"
#include "engine/data/inner/inner_data_operator.h"
#include "engine/framework/cipher.h"
#include "engine/framework/wav.h"
#include "engine/res/lexical/data_res.h"
#include "engine/res/lexical/dict_res.h"
#include "engine/res/lexical/index_res.h"
#include "engine/res/lexical/list_res.h"
#include "engine/res/models/matrix_res.h"
#include "engine/res/models/pw_res.h"
#include "engine/res/models/split_linear_res.h"
#include "engine/res/res_head.h"
#include "livegrade/client_protocol.pb.h"
#include "livegrade/convertors.h"
#include "platform/crypt/base64.h"
#include "platform/win/file.h"
#include "platform/win/ipc_info.h"
#include "platform/win/ipc_wire.h"
#include "platform/win/registry.h"
#include "tools/engine_encipher/encipher.h"
#include "tools/feres/rules.h"
#include "tools/feres/txtlex.h"
#include "tools/paperfixture/package_zip.h"
#include "tests/client/paper/testutil/v2_paper.h"

namespace {

namespace fs = std::filesystem;

// The corpus folder and the temporary folder. main sets both before it calls a seed function, and
// the helpers below build their paths from them.
fs::path g_out, g_scratch;
// Counts the calls of Seed for the closing message.
int g_written = 0;

// A file that cannot be opened reads as an empty string, so a seed made from it holds its choice
// bytes alone.
std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Makes the parent folders first, so a target's folder appears with its first seed. A file of the
// same name is replaced; others in the corpus folder stay.
void WriteFile(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Gives a path without creating anything. Names are reused between seeds, so a scratch file has to
// be read before the next one of that name is written.
std::string Scratch(const std::string& name) { return (g_scratch / name).string(); }

// One seed: the choice bytes, then the data.
void Seed(const std::string& target, const std::string& name, const std::string& choices, const std::string& data) {
  // The target finds its choices at the front of the file, so there is no separator between them
  // and the data.
  WriteFile(g_out / target / name, choices + data);
  ++g_written;
}

// Builds strings that may hold zero bytes, which a plain literal would end at. Each number is cut
// to its low 8 bits, so values up to 0xFF can be given as they are.
std::string Bytes(std::initializer_list<int> b) {
  std::string s;
  for (int v : b) s.push_back(static_cast<char>(v));
  return s;
}

// A resource text file, and what it saves as once loaded (binary and image seeds).
template <class R>
void ResourceSeeds(const std::string& target, int type, const std::string& name, const std::string& text) {
  // The first choice byte is the caller's type number and the second the form: 2 text, 0 binary, 1
  // image, 3 head. The text seed is written before the load, so it exists even when the resource
  // has no binary form.
  Seed(target, name + "-text", Bytes({type, 2}), text);
  const std::string in = Scratch(name + ".txt"), bin = Scratch(name + ".bin");
  WriteFile(in, text);
  R r;
  sres::sr_res_cfg cfg;
  cfg.set_file(in.c_str());
  cfg.set_mode(sres::res_mode_text);
  // The save runs only after a successful load, and a failure of either skips the three seeds made
  // from the binary file.
  if (r.load(&cfg) != 0 || r.SaveToBinaryFile(bin.c_str(), true, false) != 0) {
    std::fprintf(stderr, "fuzzseeds: %s/%s has no binary form\n", target.c_str(), name.c_str());
    return;
  }
  // The same saved bytes serve for three seeds; the form byte alone differs.
  Seed(target, name + "-binary", Bytes({type, 0}), ReadFile(bin));
  Seed(target, name + "-image", Bytes({type, 1}), ReadFile(bin));
  Seed(target, name + "-head", Bytes({type, 3}), ReadFile(bin));
}

// `more` goes between the name and the [data] line, so each line in it must end with its own line
// break.
std::string Head(const std::string& name, const std::string& more = "") {
  return "[head]\nname = " + name + "\n" + more + "[data]\n";
}

// One head as the writer class saves it and one typed as text. This target gets no choice bytes,
// so the data starts at once.
void ResourceHeads() {
  sres::sr_res_head<sres::SRes_type_head_t> h;
  h.set_name("seed");
  h.set_marker(true);
  h.write(Scratch("head.bin").c_str());
  Seed("res_head", "binary", "", ReadFile(Scratch("head.bin")));
  Seed("res_head", "text", "", "[head]\nname = lex\nversion = 1.2.3.4\nres_type_id = 12\ndata_size = 2\n[data]\nx\n");
}

void Lexical() {
  // Three lines for data_size 3, two of them with the same phones. The three dictionary classes
  // are given this one text under type numbers 0 to 2.
  const std::string dict = Head("dict", "data_size = 3\n") + "hello|hh ah l ow\nyo|hh ah l ow\nworld|w er l d\n";
  ResourceSeeds<sres::embed_dict_res>("lexical_res", 0, "embed-dict", dict);
  ResourceSeeds<sres::custom_dict_res>("lexical_res", 1, "custom-dict", dict);
  ResourceSeeds<sres::hash_dict_res>("lexical_res", 2, "hash-dict", dict);
  ResourceSeeds<sres::index_res>("lexical_res", 3, "index", Head("index") + "x y cat cat cat\ncat cat\n");
  // data_size is 4 for the four bytes "abcd", which have no line break after them.
  ResourceSeeds<sres::binary_data_res>("lexical_res", 4, "data", Head("data", "data_size = 4\n") + "abcd");
  // 48 bytes make three records of 16, in line with data_size 3. The file must exist before the
  // call below, since the head names it and the load is to read it.
  WriteFile(Scratch("rec_16.bin"), std::string(48, 'r'));
  ResourceSeeds<sres::binary_list_res>("lexical_res", 5, "list",
                                       Head("list", "data_size = 3\ndata_file = " + Scratch("rec_16.bin") + "\n"));
}

// One small tab- or mark-separated list for each class, with type numbers 0 to 7. Fields differ by
// class, and the second "occ" line stops after two of the four that the first one has.
void Lists() {
  ResourceSeeds<sres::occ_res>("list_res", 0, "occ", Head("occ") + "w\t7\t0.25\t-0.5\nx\t1\n");
  ResourceSeeds<sres::pinyin_res>("list_res", 1, "pinyin", Head("pinyin") + "zhuang\tzh\tuang\nba\tb\ta\n");
  ResourceSeeds<sres::cost_weight_res>("list_res", 2, "cost-weight", Head("cw") + "a\t-0.25\nb\t3\n");
  ResourceSeeds<sres::lemma_index_res>("list_res", 3, "lemma-index", Head("li") + "walk\t3\n");
  ResourceSeeds<sres::lemma_res>("list_res", 4, "lemma", Head("lemma") + "walk\t3\t4\n");
  ResourceSeeds<sres::err_list_res>("list_res", 5, "err-list", Head("err") + "k|a|b|c\n");
  ResourceSeeds<sres::cdf_match_res>("list_res", 6, "cdf-match", Head("cdf") + "k\t0.1->0.2\t0.3->0.4\t0.5->0.6\t\n");
  // A value that keeps a pair of quotes of its own after the load.
  ResourceSeeds<sres::simp_pron_res>("list_res", 7, "simp-pron", Head("sp") + "going to = gonna\na = '\"x\"'\n");
}

// Writes a text seed, then loads that text and saves it to memory for the compact seed and a
// damaged copy of it. The choice byte is 2 for text and 0 for compact.
void Matrices() {
  // The sizes in the text must agree: two blocks of 2 x 2 make the transform size 4, which is also
  // MEAN_TR and the count of bias values. Both map entries point at transform 0.
  const std::string text = Head("m") +
                           "<MEAN_TR> 4\n<MATRIX_NUM> 1\n<MAP> 2\nsil 0\nspeech 0\n"
                           "<MATRIX> 1\n<BLOCK_NUM> 2\n<BLOCK> 1\n1 2\n3 4\n<BLOCK> 2\n5 6\n7 8\n<BIASOFFSET> 4\n0.5 -1 2 0\n";
  Seed("matrix_res", "text", Bytes({2}), text);
  WriteFile(Scratch("m.txt"), text);
  sres::matrix_res m;
  if (m.LoadFromTextFile(Scratch("m.txt").c_str(), true) != 0) {
    std::fprintf(stderr, "fuzzseeds: the matrix text does not load\n");
    return;
  }
  std::vector<unsigned char> buf(static_cast<std::size_t>(m.mem_size()));
  // n goes in as the room in the buffer and comes back as the length used, which may be smaller;
  // the seed is cut to it.
  int n = static_cast<int>(buf.size());
  if (m.save_to_mem(buf.data(), &n, 1) == 0) {
    const std::string compact(buf.begin(), buf.begin() + n);
    Seed("matrix_res", "compact", Bytes({0}), compact);
    // The first transform made of 2^31 - 1 blocks of size 0: refused before any allocation.
    std::string huge = compact;
    // 1024 + 84 + 96 + 4 = 1208, so the block count is overwritten at byte 1216 and the first
    // block's size at 1220. The sum rests on the compact layout and on the two map entries in the
    // text above, and must change with them.
    const std::size_t transform = 1024 + 84 + 48 * 2 + 4;  // head, values, two map entries, one offset
    const std::int32_t count = 0x7FFFFFFF, size = 0;
    // memcpy writes the number in the host's byte order into the string's bytes without needing an
    // aligned address.
    std::memcpy(&huge[transform + 8], &count, 4);
    std::memcpy(&huge[transform + 12], &size, 4);
    Seed("matrix_res", "regression-huge-block-count", Bytes({0}), huge);
  }
  // No image seed: the image carries the whole 20,480-entry map (about 1 MB), too large to fuzz
  // well; the fuzzer reaches the image reader from the compact seeds.
}

void SplitLinear() {
  // One grade section. The model number is part of each field's name, so `i` has to rise with the
  // place of the section, as 0, 1, 2 below.
  auto grade = [](const std::string& name, int i) {
    const std::string p = "Model_" + std::to_string(i) + "_";
    return name + ":\n" + p + "Score_Range::\n0 100\n" + p + "Case_Count::\n12\n" + p + "Var::\n0.5\n" + p +
           "Coeffients::\nw1 0.5 1.5 1 2\nw2 0.25 2.5 3 4\nADD_b 7\n";
  };
  // The head says two sections, the file has three: the binary form counts them itself.
  const std::string text = "[head]\nname = sl\nres_type_id = 12\ndata_size = 2\n[data]\nGlobal:\n0.8 2 1\n" +
                           grade("Grade1", 0) + grade("Grade2", 1) + grade("Grade3", 2);
  // Type 0 and type 1 share one target, each with its own text format.
  ResourceSeeds<sres::split_linear_res>("split_linear_res", 0, "split-linear", text);
  ResourceSeeds<sres::pw_res>("split_linear_res", 1, "pw", "[head]\nname = pw\nres_type_id = 26\n[data]\n~s score\n1 0 0 50\n0.5 25 50 100\n");
}

// The same unit text goes out plain with choice 0 and enciphered with choice 1. It has a nested
// section, a comment and a value that refers to another section.
void Units() {
  const std::string text = "[common]\nk=1\nname = value\n[common\\child]\na=2\n; note\n[other]\nlink=@common\n";
  Seed("cfgunit", "plain", Bytes({0}), text);
  unsigned char key[16];
  std::string enciphered;
  // The key is filled by the first call and used by the second, so their order matters. If either
  // fails, the enciphered seed is left out without a message.
  if (decrypt_integrality::prepare_key(decrypt_integrality::k_key_unit, key) && encipher_text(text, key, 1, &enciphered))
    Seed("cfgunit", "enciphered", Bytes({1}), enciphered);
}

// Saves an operator that nothing was added to, once whole and once as its payload alone.
void InnerData() {
  inner_data_operator op;
  std::vector<unsigned char> buf(static_cast<std::size_t>(op.serialize_size()));
  // serialize takes the room in n and returns the length through it.
  int n = static_cast<int>(buf.size());
  if (op.serialize(buf.data(), &n) == 0) {
    Seed("inner_data", "empty-container", Bytes({0}), std::string(buf.begin(), buf.begin() + n));
    std::string payload(buf.begin() + inner_data_operator::k_head_size, buf.begin() + n);
    // Each bit of the payload is flipped, so 0x00 becomes 0xFF. The head is cut off first and is
    // no part of this seed.
    for (char& c : payload) c = static_cast<char>(~c);
    Seed("inner_data", "empty-payload", Bytes({1}), payload);
  }
}

// Encodes one record of each kind as a frame of its own, then all of them back to back.
void Frames() {
  using namespace livegrade;
  std::string all;
  auto frame = [&](const RecordPtr& r, const std::string& name) {
    std::vector<std::uint8_t> f;
    // A record that does not encode adds neither a seed nor bytes to `all`.
    if (!EncodeRecordFrame(r, f)) return;
    std::string bytes(f.begin(), f.end());
    Seed("livegrade_frames", name, Bytes({0}), bytes);
    // The order of the calls below is the order of the frames in the joined seed.
    all += bytes;
  };
  auto login = std::make_shared<TProtoLoginResp>();
  login->command = kLoginResp;
  login->session_id = 5;
  frame(login, "login-response");
  auto ping = std::make_shared<TProtoPingResp>();
  ping->command = kPingResp;
  ping->user_id = "u";
  frame(ping, "ping-response");
  auto start = std::make_shared<TAudioStreamScoreResp>();
  start->command = kAudioStreamStartResp;
  start->stream_id = "s1";
  frame(start, "start-response");
  auto part = std::make_shared<TAudioStreamResp>();
  part->command = kAudioStreamAppendResp;
  part->stream_id = "s1";
  part->sequence_id = 2;
  part->end = true;
  part->score = 87.5f;
  part->xml = "<r/>";
  frame(part, "final-result");
  // Must come after the last call of `frame`, as it takes what has been gathered so far.
  Seed("livegrade_frames", "three-frames-in-pieces", Bytes({3}), all);
  // An answer whose body lacks its required fields: a protocol error, never a default record.
  vek::Content content;
  content.mutable_head()->set_command(kLoginResp);
  // Tag byte 0x0A announces field 1 with a length, and 0x7F says 127 bytes, of which none follow.
  // The length 2 is given so that the string is exactly these two bytes.
  content.set_body(std::string("\x0a\x7f", 2));
  // The partial form serialises without checking that required fields are set.
  std::vector<std::uint8_t> bad = WrapFrame(content.SerializePartialAsString());
  Seed("livegrade_frames", "regression-body-does-not-parse", Bytes({0}), std::string(bad.begin(), bad.end()));
}

// A header followed by sound data, sound data without a header, and headers cut off near the
// start. No choice bytes are used.
void WavHeaders() {
  const auto& head = se::k_default_pcm_header;
  const std::string pcm(reinterpret_cast<const char*>(head.data()), head.size());
  // The suite's own default header is taken as it is, with 64 bytes of 0x01 behind it.
  Seed("wav_header", "pcm", "", pcm + std::string(64, '\x01'));
  Seed("wav_header", "raw", "", std::string(320, '\0'));
  // First chunks of one to three bytes: nothing past them is read.
  for (int n = 1; n <= 3; ++n) Seed("wav_header", "regression-short-chunk-" + std::to_string(n), "", pcm.substr(0, n));
}

// A 440 Hz sine of amplitude 8000 as 16-bit samples in host byte order. `samples` counts per
// channel and each channel gets the same value, so the result is samples x channels x 2 bytes:
// 8000 mono samples make 16000 bytes, half a second at 16 kHz.
std::string Tone(int rate, int channels, int samples) {
  std::string pcm;
  for (int i = 0; i < samples; ++i) {
    const auto v = static_cast<std::int16_t>(8000 * std::sin(2 * M_PI * 440 * i / rate));
    for (int c = 0; c < channels; ++c) pcm.append(reinterpret_cast<const char*>(&v), 2);
  }
  return pcm;
}

// Runs a whole encoder session. It calls init itself, so the caller sets the parameters before. An
// empty result means that init failed or nothing came out, which the caller reports.
std::string Encode(AudioProcessBase& enc, const std::string& pcm) {
  if (enc.init() != 0) return {};
  std::vector<char> out(AudioProcessBase::kWorkBytes);
  std::string all, in = pcm;
  std::size_t pos = 0;
  while (pos < in.size()) {
    // The sound goes in by pieces of 3200 bytes: a 16000-byte tone takes five, and the fifth has
    // the last-piece flag set.
    const int n = static_cast<int>(std::min<std::size_t>(3200, in.size() - pos));
    // Set to the full room again for each call, because processStream puts the length it wrote in
    // the same variable.
    int outLen = static_cast<int>(out.size());
    // On the answer 2 the loop ends; output of earlier pieces is kept, that of this call is not.
    if (enc.processStream(in.data() + pos, n, out.data(), outLen, pos + n >= in.size()) == 2) break;
    all.append(out.data(), static_cast<std::size_t>(outLen));
    pos += static_cast<std::size_t>(n);
  }
  return all;
}

// One encoder object for each seed, each in its own block, so that no setting passes from one to
// the next.
void Audio() {
  auto seed = [](const std::string& target, const std::string& name, const std::string& choices, const std::string& s) {
    // An empty encoding is reported and not written as a seed.
    if (s.empty()) std::fprintf(stderr, "fuzzseeds: %s/%s did not encode\n", target.c_str(), name.c_str());
    else Seed(target, name, choices, s);
  };
  {
    // Same sound and rate as the raw seed that follows, but with the Ogg wrapper switched on.
    SpeexEnc enc;
    enc.setParam("sampleRate", 16000);
    enc.setParam("channels", 1);
    enc.setParam("withOgg", 1);
    seed("speex_decoder", "ogg", Bytes({1, 7}), Encode(enc, Tone(16000, 1, 8000)));
  }
  {
    SpeexEnc enc;
    enc.setParam("sampleRate", 16000);
    enc.setParam("channels", 1);
    seed("speex_decoder", "raw-16k", Bytes({2, 7}), Encode(enc, Tone(16000, 1, 8000)));
  }
  {
    Mp3Enc enc;
    enc.setParam("sampleRate", 44100);
    enc.setParam("channels", 2);
    enc.setParam("bitRate", 128);
    // 11025 samples for each of two channels, a quarter of a second at 44100 Hz.
    seed("mp3_decoder", "stereo", Bytes({9}), Encode(enc, Tone(44100, 2, 11025)));
  }
  {
    AACEnc enc;
    enc.setParam("sampleRate", 44100);
    enc.setParam("channels", 1);
    enc.setParam("bitRate", 64000);
    // Eight times 1024 samples, 1024 being what an AAC frame carries for a channel.
    seed("aac_decoder", "adts-mono", Bytes({9}), Encode(enc, Tone(44100, 1, 1024 * 8)));
  }
  // The two AMR kinds, each with its fixed sampling rate and its highest bit rate.
  const struct {
    int type, rate, bitRate;
    const char* name;
  } amr[] = {{0, 8000, 12200, "nb"}, {1, 16000, 23850, "wb"}};
  for (const auto& a : amr) {
    AmrEnc enc;
    enc.setParam("AMRType", a.type);
    enc.setParam("sampleRate", a.rate);
    enc.setParam("channels", 1);
    enc.setParam("bitRate", a.bitRate);
    // A quarter of a second in both cases: 2000 samples at 8000 Hz and 4000 at 16000 Hz.
    seed("amr_decoder", a.name, Bytes({3}), Encode(enc, Tone(a.rate, 1, a.rate / 4)));
  }
}

void Layouts() {
  // The target puts the leading '<' back.
  const char* layouts[] = {
      R"(Window size="300,200" caption="0,0,0,30"><Font id="0" name="Noto Sans CJK SC" size="12"/>)"
      R"(<Default name="Button" value="height=&quot;24&quot;"/><VerticalLayout bkcolor="#FFFFFFFF">)"
      R"(<HorizontalLayout height="30"><Label name="title" text="Title" padding="4,4,4,4"/>)"
      R"(<Button name="ok" text="OK" width="60"/></HorizontalLayout><Control/>)"
      R"(<Edit name="e" text="abc"/><Option name="o" group="g" selected="true"/></VerticalLayout></Window>)",
      R"(VerticalLayout><Label text="a" float="true" pos="10,10,50,30"/><TabLayout selectedid="1">)"
      R"(<Label text="x"/><Label text="y"/></TabLayout><List><ListHeader><ListHeaderItem text="h"/></ListHeader>)"
      R"(<ListLabelElement text="row"/></List></VerticalLayout>)",
  };
  int i = 0;
  // Numbers start at 1 and follow the order of the array, so a new layout belongs at its end if
  // the names of the others are to stay.
  for (const char* l : layouts) Seed("dui_layout", "layout-" + std::to_string(++i), Bytes({75, 50}), l);
}

// Lets the profile writer itself make the file, then puts a call in front of it as choice bytes:
// section, key and value.
void Profiles() {
  const std::string file = Scratch("p.ini");
  // Starts from an empty file, so that the text holds nothing but the three writes that follow.
  WriteFile(file, "");
  WritePrivateProfileString("Main", "Key", "value", file.c_str());
  WritePrivateProfileString("Main", "Quoted", "\"q\"", file.c_str());
  WritePrivateProfileString("Other", "n", "42", file.c_str());
  // A UTF-8 byte order mark and a comment line are put before the first section by hand, in
  // addition to what the writer made.
  const std::string ini = "\xEF\xBB\xBF; comment\r\n" + ReadFile(file);
  // Each string has one length byte before it, so none may be longer than 255. ("Main", "Key",
  // "new") becomes 4 Main 3 Key 3 new, 13 bytes.
  auto call = [](const std::string& s, const std::string& k, const std::string& v) {
    return std::string(1, static_cast<char>(s.size())) + s + std::string(1, static_cast<char>(k.size())) + k +
           std::string(1, static_cast<char>(v.size())) + v;
  };
  Seed("profile", "written", call("Main", "Key", "new"), ini);
  // Names the reader would take for a header, a comment or another (trimmed) name.
  Seed("profile", "regression-names", call(" Main", ";k", "v"), ini);
  Seed("profile", "regression-bracket-key", call("Main", "[k", "v"), ini);
}

// Has the registry code write a small store, then seeds the file it keeps, with one call in front.
void Registry() {
  // Has to come before the first registry call, so that the machine-wide store is made in the
  // scratch folder.
  setenv("VEK_HKLM_DIR", g_scratch.c_str(), 1);
  HKEY key = nullptr;
  if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Software\\Vek\\Settings", 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                     nullptr, &key, nullptr) != ERROR_SUCCESS) {
    std::fprintf(stderr, "fuzzseeds: no registry key\n");
    return;
  }
  const char text[] = "C:\\Program Files\\Vek";
  DWORD number = 7;
  // sizeof counts the closing zero of the text too, as a REG_SZ value's size should.
  RegSetValueEx(key, "Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text);
  RegSetValueEx(key, "Count", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
  RegCloseKey(key);
  // Length-prefixed like the profile calls: 0x15 is 21, the length of the key path, then 4 for
  // "Path" and 3 for "new". A changed path needs a changed length byte.
  const std::string call = std::string(1, '\x15') + "Software\\Vek\\Settings" + "\x04Path" + "\x03new";
  // The store is read after the key has been closed.
  Seed("registry", "store", call, ReadFile(win::RegistryFile(HKEY_LOCAL_MACHINE)));
}

// Makes an archive in the scratch folder and returns its bytes. Names must not be empty, since the
// last character decides what an entry is: with a slash at the end it is a folder and gets
// folderBit as its attributes.
std::string Zip(const std::vector<std::pair<std::string, std::string>>& entries, unsigned long folderBit = 0x10) {
  const std::string path = Scratch("seed.zip");
  // The path is the same for each archive, so the one before is removed and a new one is created.
  fs::remove(path);
  zipFile zf = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  for (const auto& [name, data] : entries) {
    zip_fileinfo info{};
    info.external_fa = name.back() == '/' ? folderBit : 32;
    zipOpenNewFileInZip64(zf, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0);
    // Entries without data, folders among them, are opened and closed with nothing written.
    if (!data.empty()) zipWriteInFileInZip(zf, data.data(), static_cast<unsigned>(data.size()));
    zipCloseFileInZip(zf);
  }
  zipClose(zf, nullptr);
  return ReadFile(path);
}

void Archives() {
  // Built first and held as bytes, because it goes as an entry into the collections below, which
  // use the same scratch file.
  const std::string package = Zip({{"701.or", "paper"}});
  // Choice 0 unpacks an archive, choice 1 imports a collection.
  Seed("archive", "unpack", Bytes({0}), Zip({{"a/", ""}, {"a/b.txt", "b"}, {"c.txt", "c"}}));
  // One name that climbs out of the folder and one ordinary name, so the archive holds both cases.
  // The import seed below does the same for a paper file and for a package.
  Seed("archive", "unpack-escaping", Bytes({0}), Zip({{"../x.txt", "x"}, {"ok.txt", "ok"}}));
  // A collection as an ordinary recursive zip makes it: the bare "paper/" folder first.
  Seed("archive", "regression-import-recursive-zip", Bytes({1}),
       Zip({{"paper/", ""}, {"paper/200/", ""}, {"paper/200/a.txt", "a"}, {"paper/200/media/", ""}, {"701.zip", package}}));
  Seed("archive", "import-escaping", Bytes({1}), Zip({{"paper/1/", ""}, {"paper/../x", "x"}, {"../y.zip", package}}));
}

// Answers of the service as bare JSON, without choice bytes: usual bodies, codes beyond an int,
// and very deep nesting.
void Replies() {
  const char* replies[] = {
      R"({"code":0,"msg":"","body":{"a":[1,2.5,"x",true,null],"b":{}}})",
      R"({"code":91007,"msg":"登录过期"})",
      R"({"code":0,"body":"text"})",
      // Codes outside the int range are no envelope.
      R"({"code":3000000000})",
      R"({"code":-1e300,"body":1})",
  };
  int i = 0;
  // The names count up from 1 in the order of the array.
  for (const char* r : replies) Seed("service_reply", "reply-" + std::to_string(++i), "", r);
  // 100000 arrays inside one another, properly closed, so the depth is the one unusual thing about
  // this text.
  Seed("service_reply", "regression-deep-body", "",
       R"({"code":0,"body":)" + std::string(100000, '[') + std::string(100000, ']') + "}");
}

// The configuration files of the program folder (plain, and scrambled by the client's writer), and
// what the service and the URL protocol hand the account, resource and upload code.
void ServiceInputs() {
  const struct {
    const char* name;
    int choice;  // 0 the address file, 1 the timer file
    const char* json;
  } files[] = {
      {"address", 0, R"({"servername":"https://api.example.cn","configname":"https://partner.example.cn/oss/config"})"},
      {"address-partial", 0, R"({"servername":"http://api.example.cn"})"},
      {"timers", 1,
       R"({"antitimer":{"intervalunit":"day","interval":10},"apptimer":{"interval":60000,"textad":1,)"
       R"("jumpad":{"firsttime":1,"othertime":60},"update_interval":1,"antitrg_interval":1,"upload_interval":10},)"
       R"("alitimer":{"interval":30000},"tlmlogtimer":{"interval":5000},"marklogtimer":{"interval":15000}})"},
  };
  for (const auto& f : files) {
    cJSON* doc = cJSON_Parse(f.json);
    // The writer needs the parsed document, so it is deleted after this call. The plain seed takes
    // the JSON text itself with the same choice byte.
    Seed("service_cfg", std::string(f.name) + "-scrambled", Bytes({f.choice}), CSysCfgUtil::EncodeFileText(doc, true).str());
    cJSON_Delete(doc);
    Seed("service_cfg", std::string(f.name) + "-plain", Bytes({f.choice}), f.json);
  }
  // The marker with nothing after it, the shortest form of a scrambled file.
  Seed("service_cfg", "marker-alone", Bytes({0}), CSysCfgUtil::kMarker);

  Seed("upload_policy", "policy", "",
       R"({"accessid":"id-1","host":"https://bucket.oss.example.cn","policy":"eyJleHBpcmF0aW9uIjoiMjA5OSJ9",)"
       R"("signature":"c2lnbmF0dXJl","callback":"eyJjYWxsYmFja1VybCI6Imh0dHA6Ly94In0=","dir":"head/","expire":"1"})");
  // One object with the key "signature" twice and different values.
  Seed("upload_policy", "twice-signed", "", R"({"signature":"a","signature":"b","policy":"p","host":"http://x"})");
  // Signed packages (signed by the target): the edit choice, its position and mask, the stated id.
  Seed("signed_package_checked", "plain", Bytes({0, 0, 0, 0, 0, 0, 0, 0}), "#!/bin/sh\nexit 0\n");
  // The last four bytes are the stated id, low byte first: 125 0 0 0 is 125.
  Seed("signed_package_checked", "update-125", Bytes({1, 0, 0, 0, 125, 0, 0, 0}), "#!/bin/sh\nexit 0\n");
  Seed("signed_package_checked", "update-magic-changed", Bytes({3, 0, 90, 3, 125, 0, 0, 0}), "payload");
  Seed("signed_package_checked", "signature-changed", Bytes({2, 0, 20, 0x40, 0, 0, 0, 0}), "payload");
  Seed("signed_package_checked", "cut", Bytes({5, 0, 7, 0, 7, 0, 0, 0}), "payload");
  Seed("signed_package_checked", "appended", Bytes({7, 0, 3, 'V', 0, 0, 0, 0}), "");

  // The list is an object with numbers as keys, and key 2 is absent. Numbers come both bare and as
  // strings, and engine_type is JSON text within a string.
  Seed("resource_list", "list", "",
       R"({"0":{"id":"e1","resource_id":"r1","name":"初一英语","class_number":12,"grade_id":"7","parent_id":"p",)"
       R"("engine_type":"[{\"score_category\":\"read\",\"engine_type\":2}]","old_class":1},)"
       R"("1":{"id":"e2","can_add_class":0,"mistake_support":"0","area":440},"3":{"id":"e4"}})");
  Seed("resource_list", "empty", "", "{}");

  // Choices 0 to 2 select the kind of answer: user information, ticket, server time.
  Seed("account_reply", "user-info", Bytes({0}),
       R"({"raw_phone":"13800000021","name":"李雷","province_id":44,"user_type":"2","partner_user_id":991})");
  // This ticket is a JSON string with its quotes. The next seed has neither quotes nor anything
  // after "ticket=".
  Seed("account_reply", "ticket", Bytes({1}), "\"VEK:ticket=T-1&from=web\"");
  Seed("account_reply", "ticket-alone", Bytes({1}), "VEK:ticket=");
  Seed("account_reply", "server-time", Bytes({2}), R"({"time_stamp":1700000000,"date":"2023-11-15 06:13:20"})");

  // Choices 0 to 11 select the catalogue answer, one small example for each. Ids and counts are
  // numbers in some and strings in others.
  Seed("catalogue_reply", "column-tree", Bytes({0}),
       R"({"column":[{"id":"2","name":"L1","first_column":[{"id":"21","name":"a","order":3,"set_count":"4"}]}]})");
  Seed("catalogue_reply", "columns-v2", Bytes({1}), R"({"data":[{"column_id":3,"column_score_average":-5}]})");
  // The id 12345678901 is more than 32 bits can hold.
  Seed("catalogue_reply", "cc-units", Bytes({2}), R"({"units":[{"name":"U","id":"12345678901","grade_name":"7"}]})");
  Seed("catalogue_reply", "cc-sets", Bytes({3}),
       R"({"set":[{"id":"S7","column_id":7,"score":[{"score_rate":90,"seq_id":"q"}]}]})");
  Seed("catalogue_reply", "structure", Bytes({4}),
       R"({"audio_set":{"base_url":"http://b/"},"set":{"question":[{"id":1,"children":[{"id":11}]}]}})");
  Seed("catalogue_reply", "books", Bytes({5}), R"({"books":[{"id":4,"name":"B","resource_id":"R4"}]})");
  Seed("catalogue_reply", "unit-object", Bytes({6}), R"({"data":{"unit_id":8}})");
  Seed("catalogue_reply", "modules", Bytes({7}), R"({"data":[{"module_id":2,"module_set_infos":[{"set_ids":["s9"]}]}]})");
  Seed("catalogue_reply", "grades", Bytes({8}), R"({"grades":[{"id":1,"name":"七年级"}]})");
  Seed("catalogue_reply", "classes", Bytes({9}), R"({"classes":[{"id":1,"join_time":"2024-09-01"}]})");
  Seed("catalogue_reply", "expand", Bytes({10}), R"({"banner":1,"live":"1"})");
  Seed("catalogue_reply", "mark-types", Bytes({11}), R"({"type":[{"entity_id":"a1","order":3,"mark_type":"E"}]})");

  Seed("advert_reply", "list", Bytes({0}), R"({"advertisement":[{"id":5,"url":"http://a","order":"3"}]})");
  // The first address has a query with a semicolon in it; the second entry has no id and gives a
  // number for its image.
  Seed("advert_reply", "config", Bytes({1}),
       R"({"config":[{"id":"j1","type":"1","url":"http://a/p?x=1;y=2","link":"https://b"},{"type":"2","img":3}]})");
}

// Paper packages: trailers, version-2 texts, scoring results, coursewares.
void PaperSeeds() {
  // The package with the first marker comes from the ready-made builder, the others are put
  // together from an archive and a trailer.
  const paperfix::ZipEntries files = {{"paper.res", "<paper><id>1</id></paper>"}, {"a/b.txt", "b"}};
  Seed("package_trailer", "first-marker", "", paperfix::PackageBytes(files, "seed"));
  // The archive's password and the trailer are made from the same text, "s2"; they belong together
  // and must be changed together.
  Seed("package_trailer", "second-marker",
       "", paperfix::ZipBytes(files, paperfix::TrailerPassword("s2")) + paperfix::Trailer("s2", paperfix::TrailerMarker::kSecond));
  // An archive without a password, followed by a trailer that carries no marker.
  Seed("package_trailer", "no-marker", "", paperfix::ZipBytes(files, "") + paperfix::Trailer("x", paperfix::TrailerMarker::kNone));
  // 336 zero bytes with no archive before them.
  Seed("package_trailer", "trailer-only", "", std::string(336, '\0'));

  paperfix::V2Paper paper = v2test::Paper();
  // One built paper supplies both the served structures and, further down, the single files of its
  // templates.
  paperfix::V2Served served = paperfix::BuildV2(paper);
  Seed("paper_v2", "set-templates", Bytes({1}), served.structs);
  Seed("paper_v2", "set-json", Bytes({0}),
       R"({"set_id":"5","set_name":"n","template":{"id":"t","url":"/a.zip"},"contents":[{"code_id":"c","real_id":"r","url":"/b.zip","ppr":"/c.zip","min_unit":1}]})");
  const struct {
    int kind;
    const char* file;
  } kinds[] = {{2, "res.json"}, {3, "ctrl.json"}, {4, "info.json"}, {5, "Content.json"}, {6, "info_extra.json"}, {7, "data.json"}};
  // Takes the first entry of that name that is not empty; once `out` has text, later matches are
  // ignored.
  auto findFile = [](const paperfix::ZipEntries& entries, const std::string& name, std::string& out) {
    for (const auto& [n, bytes] : entries) {
      if (n == name && out.empty()) out = bytes;
    }
  };
  for (const auto& k : kinds) {
    std::string text;
    for (const auto& t : paper.templates) {
      // A template's own files are looked at before those of its contents, and earlier templates
      // before later ones.
      findFile(t.files, k.file, text);
      for (const auto& c : t.contents) findFile(c.files, k.file, text);
    }
    // Written even if no file was found, and then it holds the kind byte alone.
    Seed("paper_v2", k.file, Bytes({k.kind}), text);
  }

  // These samples are read from the source tree named at build time, so the tool needs that tree
  // when it runs.
  const fs::path samples = fs::path(VEK_SOURCE_DIR) / "tests/engine/data/datatrees/testdata";
  Seed("score_result", "read_sentence", Bytes({0}), ReadFile(samples / "result_read_sentence.xml"));
  Seed("score_result", "read_chapter", Bytes({1}), ReadFile(samples / "result_read_chapter.xml"));
  Seed("score_result", "read_word", Bytes({2}), ReadFile(samples / "result_read_word.xml"));
  Seed("score_result", "read_chapter_unfound", Bytes({1}),
       ReadFile(fs::path(VEK_SOURCE_DIR) / "tests/client/paper/testdata/engine_result_free_reading_unfound.xml"));
  const std::string inner = R"({"results":{"evalution":{"total_score":80,"is_rejected":false},"detail":[{"sentence_detail":[{"word_detail":[{"content":"a","total_score":"7"}]}]}]}})";
  // The result travels as Base64 in the "text" field of an outer answer, so the inner JSON is
  // encoded first and then set between the two halves of the outer one.
  const std::string b64 = secret::Base64Encode(inner);
  Seed("score_result", "json", Bytes({3}), R"({"header":{"sid":"s"},"payload":{"result":{"text":")" + b64 + "\"}}}");

  // The tree and the mapping share one seed, divided by a zero byte. The first part is made a
  // std::string so that the zero can be appended as a character.
  Seed("courseware", "tree-and-mapping", "",
       std::string(R"(<ppt id="P"><section id="s" caption="c"><item id="i" caption="d"/></section></ppt>)") + '\0' +
           R"([{"id":"i","html":"a.html","ppr":{"k":[1]}},{"id":"s","html":"b.html","ppr":"x"}])");
}

// Page calls of bridge functions: a byte naming the function (its place in the bridge's table),
// then arguments as kind byte (0 string with a length byte, 1 integer, 2 double, 3 boolean,
// 4 undefined, 5 object) and data.
void BridgeCalls() {
  const std::string text = "123_4";
  // Function 0, kind 0, length 5, then the five characters of the text as the data.
  Seed("bridge_call", "play-record-text", Bytes({0, 0, static_cast<int>(text.size())}), text);
  // Kind 1 is followed by four bytes, low byte first, here 42.
  Seed("bridge_call", "play-record-number", Bytes({0, 1, 42, 0, 0, 0}), "");
  // Two strings: "a" with length 1, and two Chinese characters with length 6, since each takes
  // three bytes in UTF-8.
  Seed("bridge_call", "class-stop-record", Bytes({30, 0, 1, 'a', 0, 6}), "第二");
  Seed("bridge_call", "login-three", Bytes({35, 0, 1, 'u', 0, 1, 'p', 0, 1, 't'}), "");
  // One argument of each kind but string and integer: the double 1.5 as eight bytes, low byte
  // first (0x3FF8000000000000), the boolean 1, then undefined and object, which have no data.
  Seed("bridge_call", "choice-mixed", Bytes({6, 2, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F, 3, 1, 4, 5}), "");
}

}  // namespace

// The paper-text front end's rule sections (a u16 length, the section, a GBK text) and lexicon
// sections (a u32 main length, its bytes, a u16 extra length, its bytes, words), with damaged
// copies: a cut section, a node whose child is itself, bytes changed at fixed places.
void TxtfeSections() {
  // The length is written low byte first in two bytes, so a section must be shorter than 65536
  // bytes.
  auto rules = [](const std::string& name, const std::string& section, const std::string& gbk) {
    Seed("txtfe_rules", name, Bytes({static_cast<int>(section.size() & 0xff), static_cast<int>(section.size() >> 8)}),
         section + gbk);
  };
  const std::string shipped_text = ReadFile(fs::path(VEK_SOURCE_DIR) / "data/engine/tts/rules_cn.txt");
  // The shipped rules are compiled when the tool runs, so this seed follows changes to the rule
  // file.
  const auto shipped = feres::compile_rules(shipped_text, "rules_cn.txt", true);
  const auto small = feres::compile_rules(
      "language cn\n5 | 0:1 1:2 2:1 | join:0,2 tail:0:1\n4 | 0:6 | special\n3 | 0:5 1:7 | value:0 special\n"
      "2 | 0:8:7:\"ab`cd\" 1:13:4:3 | say:\"甲\" saysym:\"，\"\n1 | 0:0 | pause:0\n",
      "s.txt", true);
  // The literal is split before the 5 because a hex escape takes as many hex digits as follow, and
  // "\xa45" would be read as one character.
  const std::string mixed = "2019\xc4\xea \xa3\xa4" "5 5\xa3\xa5 3kg \xd6\xd0\xce\xc4";
  const std::string a(shipped.bytes.begin(), shipped.bytes.end());
  rules("shipped.bin", a, mixed);
  rules("small.bin", std::string(small.bytes.begin(), small.bytes.end()), "1,000 May 5km abcd xy");
  // The length before it is that of the cut section, 20, so the text begins right after the cut.
  rules("cut.bin", a.substr(0, 20), mixed);
  rules("loop.bin", Bytes({2, 0, 0, 0, 1, 0x10, 0x0A, 0, 1, 5, 0, 1, 14, 0, 1, 0x60}), "12");

  // Words without a class and weight get the defaults 1 and 0. Plain words stand beside an
  // inflected one and others with higher classes.
  const std::vector<feres::lex_entry> words = {
      feres::txtfe_entry_of("cat", "k ae t", "y"),         feres::txtfe_entry_of("cats", "k ae t s", "y"),
      feres::txtfe_entry_of("bake", "b ey k", "y", 27, 100), feres::txtfe_entry_of("city", "s ih t iy", "ya", 25, 200),
      feres::txtfe_entry_of("leaf", "l iy f", "y"),        feres::txtfe_entry_of("knife", "n ay f", "y"),
      feres::txtfe_entry_of("happy", "hh ae p iy", "ya", 142, 9), feres::txtfe_entry_of("the", "dh ax", "a"),
      feres::txtfe_entry_of("eleventh", "ih l eh v ax n th", "azaya")};
  std::vector<std::uint8_t> main, extra;
  std::string error;
  // "blog" has class 40, which takes the escaped form in its extra record. "cats" is in both
  // sections with a different last phone.
  if (!feres::txtfe_lexicon_bytes(words, main, error) ||
      !feres::txtfe_extra_bytes({feres::txtfe_entry_of("blog", "b l oo g", "y", 40, 5), feres::txtfe_entry_of("cats", "k ae t z", "y")}, extra,
                                error)) {
    std::fprintf(stderr, "fuzzseeds: txtfe_lexicon: %s\n", error.c_str());
    return;
  }
  auto lexicon = [](const std::string& name, std::string m, const std::string& x, const std::string& w) {
    // Taken before the pieces are joined. Three bytes carry the main length and the fourth is
    // fixed at 0, so the main section must stay under 2^24 bytes.
    const std::size_t n = m.size();
    Seed("txtfe_lexicon", name,
         Bytes({static_cast<int>(n & 0xff), static_cast<int>(n >> 8 & 0xff), static_cast<int>(n >> 16 & 0xff), 0}),
         m + Bytes({static_cast<int>(x.size() & 0xff), static_cast<int>(x.size() >> 8)}) + x + w);
  };
  const std::string m(main.begin(), main.end()), x(extra.begin(), extra.end());
  lexicon("small.bin", m, x, "cats baked cities leaves knives happy the blog eleventh");
  // An extra length of 0 with the words right after it.
  lexicon("noextra.bin", m, "", "catalogue Cat");
  std::string slots = m;
  // Overwrites the first u16 of the main section with 0xFFFF and leaves the lengths and the rest
  // as they were.
  slots[0] = slots[1] = static_cast<char>(0xff);
  lexicon("slots.bin", slots, x, "cats");
  for (int k = 0; k < 3; ++k) {
    std::string damaged = m;
    // Six places 29 apart, from 37 x (k + 1), taken modulo the size: 37, 66, 95, 124, 153, 182 for
    // the first copy, if it is long enough. Places and masks are fixed, so the same section gives
    // the same seeds in each run.
    for (int i = 0; i < 6; ++i) damaged[(37 * (k + 1) + 29 * i) % damaged.size()] ^= static_cast<char>(0x5a + k);
    lexicon("damaged" + std::to_string(k) + ".bin", damaged, x, "cats baked cities leaves knives happy");
  }
}

// The window sockets' frames (written by the wire's encoder) and info files (the text the windows
// publish).
void WindowSockets() {
  namespace wire = win::detail::wire;
  // The header is encoded with the payload's true length, and the payload follows directly. Type
  // and payload differ between the frames; id, nonce, message and timeout are the same.
  auto frame = [](wire::Type type, const std::string& payload) {
    wire::Header h;
    h.type = type;
    h.id = 7;
    h.nonce = 0x1122334455667788ull;
    h.msg = 0x004A;  // WM_COPYDATA
    h.timeoutMs = 5000;
    h.dwData = 0;
    h.payloadLen = static_cast<std::uint32_t>(payload.size());
    unsigned char head[wire::kHeaderSize];
    wire::Encode(h, head);
    return std::string(reinterpret_cast<const char*>(head), sizeof head) + payload;
  };
  Seed("window_frames", "send", Bytes({0}), frame(wire::kSend, "{\"id\":\"1\",\"task\":\"domark\"}"));
  // Two frames in one seed, neither with a payload, so the second header begins where the first
  // ends.
  Seed("window_frames", "ping-and-reply", Bytes({0}), frame(wire::kPing, "") + frame(wire::kReply, ""));
  std::string overlong = frame(wire::kPost, "xy");
  // Done on the encoded bytes, as the helper above would state the true length.
  overlong[56] = '\x7f';  // a payload longer than what follows
  Seed("window_frames", "short-payload", Bytes({0}), overlong);
  // The info file is text, not a frame, and has choice 1. InfoText writes it, so the seed keeps to
  // the form that the windows publish.
  win::detail::ipc::Info info;
  info.pid = 4242;
  info.tid = 4243;
  info.nonce = 0x1122334455667788ull;
  info.className = "EvalHostDlg";
  info.title = "RidiruVI";
  Seed("window_frames", "info", Bytes({1}), win::detail::ipc::InfoText(info));
}

// The hub cache's refs files (one line, the commit) under each revision name the target tries.
void HubRefs() {
  // 40 hex digits, the length of a Git commit id.
  const std::string commit = "0123456789abcdef0123456789abcdef01234567";
  Seed("hub_refs", "main", Bytes({0}), commit);
  Seed("hub_refs", "tag-with-line-end", Bytes({1}), commit + "\n");
  Seed("hub_refs", "branch-of-two-parts", Bytes({2}), commit);
  // A text that names a branch where a commit is expected, under the same choice as "main".
  Seed("hub_refs", "not-a-commit", Bytes({0}), "refs/heads/main\n");
  // Choice 3 is used twice, with a proper commit and with a path that climbs upwards.
  Seed("hub_refs", "commit-as-revision", Bytes({3}), commit + "\n");
  Seed("hub_refs", "revision-leaving-the-cache", Bytes({3}), "../../../etc\n");
}

// Takes the corpus folder as its one argument; returns 2 for a wrong call and 1 when there is no
// temporary folder. Seeds that could not be made are at most reported on stderr by their functions
// and do not change the result 0.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vek_fuzzseeds <corpus folder>\n");
    return 2;
  }
  g_out = argv[1];
  // An array and not a pointer to a literal, because mkdtemp writes the chosen name over the six X
  // characters.
  char pattern[] = "/tmp/vekseedsXXXXXX";
  if (!mkdtemp(pattern)) return 1;
  g_scratch = pattern;
  ResourceHeads();
  Lexical();
  Lists();
  Matrices();
  SplitLinear();
  Units();
  InnerData();
  Frames();
  WavHeaders();
  Audio();
  Layouts();
  Profiles();
  Registry();
  Archives();
  Replies();
  ServiceInputs();
  PaperSeeds();
  BridgeCalls();
  TxtfeSections();
  WindowSockets();
  HubRefs();
  // Runs after the last seed function, since they keep their intermediate files there, the
  // registry store included.
  fs::remove_all(g_scratch);
  std::printf("fuzzseeds: %d seeds written below %s\n", g_written, g_out.c_str());
  return 0;
}
