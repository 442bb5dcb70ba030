#include "tools/scenes/exam_scenes.h"

#include <cairo.h>
#include <unistd.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "client/core/window_openers_front.h"
#include "client/core/app_paths.h"
#include "client/core/dub_data.h"
#include "client/core/md5.h"
#include "client/core/product_texts.h"
#include "client/exam/dub_list_frame.h"
#include "client/exam/examine_voice_test_wnd.h"
#include "client/exam/level_tips.h"
#include "client/practice/dub/dub_practice_frame.h"
#include "client/practice/dub/dub_result_frame.h"
#include "client/server/srv_interface.h"
#include "client/ui/own_controls.h"
#include "platform/dui/dui.h"
#include "platform/win/file.h"
#include "tools/scenes/scene_account.h"
#include "tools/scenes/scene_frame.h"

using namespace DuiLib;

namespace {

constexpr DWORD kOverlapped = 0x10CF0000;  // WS_VISIBLE | WS_OVERLAPPEDWINDOW, as the openers use

const char kParentLayout[] = R"(<Window size="960,630">
  <Font id="0" name="Noto Sans CJK SC" size="16" default="true"/>
  <VerticalLayout bkcolor="#FFF4F6FA">
    <HorizontalLayout height="56" bkcolor="#FF00CF69">
      <Label text="技能提升" textcolor="#FFFFFFFF" padding="24,0,0,0"/>
    </HorizontalLayout>
    <Control/>
  </VerticalLayout>
</Window>)";

class ParentFrame : public SceneFrame {
 public:
  using SceneFrame::SceneFrame;
  void OnFinalMessage(HWND) override { delete this; }
};

// A cover picture: a diagonal gradient of the hue with a play mark.
std::string MakeCover(const std::string& folder, int index, double r, double g, double b) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 212, 120);
  cairo_t* cr = cairo_create(surface);
  cairo_pattern_t* fill = cairo_pattern_create_linear(0, 0, 212, 120);
  cairo_pattern_add_color_stop_rgb(fill, 0, r, g, b);
  cairo_pattern_add_color_stop_rgb(fill, 1, r * 0.55, g * 0.55, b * 0.55);
  cairo_set_source(cr, fill);
  cairo_paint(cr);
  cairo_pattern_destroy(fill);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.85);
  cairo_arc(cr, 106, 60, 22, 0, 2 * M_PI);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, r * 0.7, g * 0.7, b * 0.7);
  cairo_move_to(cr, 99, 48);
  cairo_line_to(cr, 99, 72);
  cairo_line_to(cr, 119, 60);
  cairo_close_path(cr);
  cairo_fill(cr);
  const std::string path = folder + "/cover" + std::to_string(index) + ".png";
  cairo_surface_write_to_png(surface, path.c_str());
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return path;
}

// Eight works of a first page out of 14: done, begun and never dubbed.
void FillDubList(DubData& dubs) {
  char folder[] = "/tmp/vek-dub-scene-XXXXXX";
  const std::string dir = mkdtemp(folder) != nullptr ? folder : "/tmp";
  struct Work {
    const char* name;
    int duration;
    int rate;  // -1: no score record
    int point;
    double r, g, b;
  } works[] = {
      {"The Lion King: Hakuna Matata", 65000, 100, 92, 0.95, 0.62, 0.22},
      {"Frozen: Do You Want to Build a Snowman", 48000, 60, 0, 0.35, 0.62, 0.92},
      {"Zootopia: Officer Hopps", 72000, -1, 0, 0.45, 0.75, 0.40},
      {"小猪佩奇: Muddy Puddles", 31000, 100, 67, 0.95, 0.45, 0.62},
      {"Toy Story: You've Got a Friend", 55000, -1, 0, 0.60, 0.45, 0.85},
      {"Finding Nemo: Just Keep Swimming", 41000, 100, 100, 0.22, 0.70, 0.78},
      {"Coco: Remember Me", 83000, 20, 0, 0.85, 0.35, 0.30},
      {"Up: Adventure Is Out There", 39000, -1, 0, 0.55, 0.55, 0.60},
  };
  auto group = std::make_shared<DubGroup>();
  group->total_count = 14;
  int index = 0;
  for (const Work& w : works) {
    auto item = std::make_shared<DubListItem>();
    item->id = 300 + index;
    item->name = w.name;
    item->duration = w.duration;
    item->cover = MakeCover(dir, index, w.r, w.g, w.b).c_str();
    if (w.rate >= 0) {
      item->score = std::make_shared<DubScore_2>();
      item->score->complete_rate = w.rate;
      item->score->avg_point = w.point;
    }
    group->items.push_back(item);
    ++index;
  }
  dubs.SetDubGroup(4, group);
}

// The open dub of the dubbing windows' scenes: three sentences, two of them scored with word
// scores, its voice-free video in a scratch program folder's cache (so that it counts as
// downloaded) and a cover picture. With a real video the cache holds a ten-second clip of
// ffmpeg's test picture (a moving pattern), else bytes that play nothing.
void FillCurrentDub(DubData& dubs, bool realVideo = false) {
  char folder[] = "/tmp/vek-dub-work-XXXXXX";
  const std::string dir = mkdtemp(folder) != nullptr ? folder : "/tmp";
  AppPaths::SetAppDirectoryForTest(dir.c_str());
  // The introduction's page comes from the program folder's skin.
  (void)::symlink(VEK_STAGE_DIR "/Skin", (dir + "/Skin").c_str());
  std::string bytes = "scene video";
  if (realVideo) {
    const std::string clip = dir + "/clip.mp4";
    const std::string command = "ffmpeg -loglevel error -y -f lavfi -i testsrc=s=640x360:r=25:d=10 -c:v mpeg4 "
                                "-q:v 4 -pix_fmt yuv420p '" + clip + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0 || !win::ReadFileBytes(clip, &bytes)) bytes = "scene video";
  }
  std::string digest = Cmd5Util::MD5(bytes.data(), false, bytes.size());
  for (char& c : digest) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  win::CreateDirectories(dir + "/ffmpeg/temp");
  win::WriteFileBytes(dir + "/ffmpeg/temp/" + digest + ".mp4", bytes);
  DubStruct dub;
  dub.id = "301";
  dub.name = "The Lion King: Hakuna Matata";
  dub.level = "初级";
  dub.themes = {"动画", "友情"};
  dub.introduction = "Timon and Pumbaa teach young Simba the words that mean no worries for the rest of your days.";
  dub.cover = MakeCover(dir, 0, 0.95, 0.62, 0.22).c_str();
  dub.video_url = ("http://127.0.0.1:9/video/" + digest + ".mp4").c_str();
  const struct {
    const char* material;
    const char* content;
    const char* translate;
    // As the scorer writes them (lower case, no marks); empty: not scored.
    std::vector<std::pair<const char*, const char*>> words;
    double score;
  } rows[] = {
      {"m1", "Hakuna Matata! What a wonderful phrase.", "哈库那玛塔塔! 多么美妙的一句话。",
       {{"hakuna", "4.2"}, {"matata", "3.5"}, {"what", "4.6"}, {"a", "4.8"}, {"wonderful", "2.1"}, {"phrase", "4.0"}},
       84},
      {"m2", "It means no worries for the rest of your days.", "它的意思是余生无忧无虑。",
       {{"it", "4.5"}, {"means", "4.1"}, {"no", "3.2"}, {"worries", "4.4"}, {"for", "4.9"}, {"the", "4.2"},
        {"rest", "3.8"}, {"of", "4.7"}, {"your", "4.6"}, {"days", "4.3"}},
       90},
      {"m3", "It's our problem-free philosophy.", "这是我们无忧无虑的人生哲学。", {}, 0},
  };
  int index = 0;
  for (const auto& r : rows) {
    DubSentence sentence;
    sentence.material_id = r.material;
    sentence.content = r.content;
    sentence.translate = r.translate;
    sentence.index = ++index;
    sentence.begin_ms = (index - 1) * 4000;
    sentence.duration_ms = 3500;
    sentence.duration_s = 3;
    sentence.end_ms = sentence.begin_ms + 3500;
    if (!r.words.empty()) {
      std::string words;
      for (const auto& [word, score] : r.words) words += (words.empty() ? "" : "\x02") + std::string(word) + "\x01" + score;
      sentence.score->scored = true;
      sentence.score->score = r.score;
      sentence.score->word_scores = words.c_str();
    }
    dub.sentences.push_back(sentence);
  }
  dub.video->update_time = "2026-12-18 19:42:10";
  dub.knowledge_points = "Hakuna Matata 是斯瓦希里语, 意思是“没有烦恼”。";
  dub.words = {{"1", "wonderful", "/ˈwʌndəfl/", "adj. 极好的", "", ""},
               {"2", "phrase", "/freɪz/", "n. 短语", "", ""},
               {"3", "philosophy", "/fəˈlɒsəfi/", "n. 人生哲学", "", ""}};
  dubs.SetCurrentDub(dub);
  // The work in the list with its last result (the result window's view mode reads it).
  auto group = std::make_shared<DubGroup>();
  group->total_count = 1;
  auto item = std::make_shared<DubListItem>();
  item->id = 301;
  item->name = dub.name;
  item->score = std::make_shared<DubScore_2>();
  item->score->complete_rate = 100;
  item->score->avg_point = 87;
  item->score->update_time = "2026-12-18 19:42:10";
  item->score->video_url = "http://127.0.0.1:9/video/final.mp4";
  group->items.push_back(item);
  dubs.SetDubGroup(4, group);
}

}  // namespace

const std::vector<std::string>& ExamSceneNames() {
  static const std::vector<std::string> names = {"voice-test", "dub-list", "level-tips", "dub-intro", "dub-practice",
                                                 "dub-video",    "dub-result"};
  return names;
}

bool ShowExamScene(const std::string& scene, const std::function<void(HWND)>& whenShown) {
  bool known = false;
  for (const std::string& name : ExamSceneNames()) known |= name == scene;
  if (!known) return false;
  CPaintManagerUI::SetResourcePath(VEK_STAGE_DIR "/Skin");
  RegisterOwnControls();
  // The list request goes nowhere outside this machine: a closed loopback port.
  SceneConfig().requestBase.Set("http://127.0.0.1:9");

  if (scene == "voice-test") {
    static const ProgramConfigRecord& config = *new ProgramConfigRecord;  // the scene's run: the defaults
    auto* voice = new CExamineVoiceTestWnd("set-1", "", "paper-1", "homework-1", config, WindowOpeners());
    HWND hwnd = voice->Create(nullptr, ProductTexts::PageTitle("-语音测试").GetString(), kOverlapped, 0, 40, 16, 1024, 768);
    whenShown(hwnd);
    return true;
  }
  // The scenes' run's dubbing data, kept for the windows the scenes leave open.
  static DubData& dubs = *new DubData;
  if (scene == "dub-list") {
    FillDubList(dubs);
    auto* list = new CDubListFrame(dubs, WindowOpeners(), JobServices::Requests());
    // The request fails at once (no request services); what is held is drawn, as after a page arrived.
    HWND hwnd = list->Create(nullptr, ProductTexts::BareName().GetString(), kOverlapped, 0, 80, 60, 960, 640);
    whenShown(hwnd);
    return true;
  }
  if (scene == "dub-intro" || scene == "dub-practice") {
    FillCurrentDub(dubs);
    auto* frame = new CDubPracticeFrame("", 4, JobServices(), dubs, WindowOpeners());
    HWND hwnd = frame->Create(nullptr, ProductTexts::ShortName().GetString(), kOverlapped, 0, 60, 40, 1100, 700);
    // "action": the practice page, its first unscored sentence selected 200 ms later.
    if (scene == "dub-practice") {
      if (CControlUI* action = frame->PaintManager().FindControl("action")) action->Activate();
    }
    whenShown(hwnd);
    return true;
  }
  if (scene == "dub-video") {
    // The introduction page playing the voice-free video: its pictures painted into "player".
    FillCurrentDub(dubs, true);
    auto* frame = new CDubPracticeFrame("", 4, JobServices(), dubs, WindowOpeners());
    HWND hwnd = frame->Create(nullptr, ProductTexts::ShortName().GetString(), kOverlapped, 0, 60, 40, 1100, 700);
    whenShown(hwnd);
    return true;
  }
  if (scene == "dub-result") {
    FillCurrentDub(dubs);
    // A stored result: the video is fetched from the (closed) service, the cover shows meanwhile.
    auto* frame = new CDubResultFrame("", 4, true, dubs, WindowOpeners(), JobServices::Requests());
    HWND hwnd = frame->Create(nullptr, ProductTexts::ShortName().GetString(), kOverlapped, 0, 60, 40, 1100, 700);
    whenShown(hwnd);
    return true;
  }
  auto* parent = new ParentFrame(kParentLayout);
  HWND owner = parent->Create(nullptr, "Vek scene: parent", WS_POPUP | WS_VISIBLE, 0, 80, 60, 960, 630);
  whenShown(owner);
  auto* tips = new CLevelTipsFrame;
  HWND hwnd = tips->Create(owner, ProductTexts::Name().GetString(), kOverlapped, 0, 0, 0, 520, 330);
  tips->CenterWindow();
  whenShown(hwnd);
  return true;
}
