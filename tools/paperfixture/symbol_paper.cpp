/*
 * Builds a small test paper of four items in three sections, with the web pages and media that go
 * with it. One item table feeds the step files, the item pages and the choice section's answer
 * page, so an item's id links its step file, its page path and its place in a section. SymbolPaper
 * makes the package, SymbolPaperFiles and SymbolDataFiles return relative paths with their bytes,
 * and WriteSymbolPaperFiles puts both lists on disk. The pages carry their own scripts; their
 * function names, argument orders and element ids are a contract with whoever calls them.
 */
#include "tools/paperfixture/symbol_paper.h"

#include "platform/win/file.h"
#include "tools/paperfixture/common_pages.h"

namespace paperfix {

namespace {

// The pointers refer to string literals, so a row stays valid for the whole run. The first letter
// of id decides the page's form: 'C' gets option buttons.
struct SymbolItem {
  const char* id;
  const char* symbol;  // shown on its page
  const char* text;    // what the student reads (or the question)
  const char* steps;   // its step file
};

// Row order matters: SymbolPaperTexts takes rows 0 to 2 as the spoken items and AnswerPage takes
// row 3 as the choice item, so a row added before the last means changing those indexes. The
// adjacent literals of a row join into one JSON text. The j delimiter is needed because the step
// "viewpng('bg.png')" contains a bracket followed by a quote, which would end a plain raw string.
const SymbolItem kItems[] = {
    {"S_1", "/æ/", "cat",
     R"j({"set":[{"type":"view.html","filename":"view.html","playtime":0},)j"
     R"j({"type":"file.audio","filename":"cat.mp3","playhint":"请听示范","playtime":0},)j"
     R"j({"type":"wait","playhint":"准备","playtime":3},)j"
     R"j({"type":"pause","fileparams":"record","playhint":"点击开始录音","playtime":0},)j"
     R"j({"type":"action.record","filename":"S_1","playhint":"请跟读","playtime":3}]})j"},
    {"S_2", "/iː/", "see",
     R"j({"set":[{"type":"view.html","filename":"view.html","playtime":0},)j"
     R"j({"type":"script","filename":"viewpng('bg.png')","playtime":0},)j"
     R"j({"type":"changetext","filename":"setWord","fileparams":"[s,ee,see]","playtime":0},)j"
     R"j({"type":"pause","fileparams":"record","playhint":"点击开始录音","playtime":0},)j"
     R"j({"type":"file.video","filename":"see.mp4","synchro":"1","playhint":"跟着视频读","playtime":0},)j"
     R"j({"type":"action.record","filename":"S_2","playhint":"请跟读","playtime":3}]})j"},
    {"S_3", "", "I can see a cat.",
     R"j({"set":[{"type":"view.html","filename":"view.html","playtime":0},)j"
     R"j({"type":"file.audio","filename":"sentence.mp3","playhint":"请听示范","playtime":0},)j"
     R"j({"type":"pause","fileparams":"record","playhint":"点击开始录音","playtime":0},)j"
     R"j({"type":"action.record","filename":"S_3","playhint":"请朗读句子","playtime":4}]})j"},
    {"C_1", "", "Which word has the sound /æ/?",
     R"j({"set":[{"type":"view.html","filename":"view.html","playtime":0},)j"
     R"j({"type":"wait","playhint":"请作答","playtime":15}]})j"},
};

// The choice item's options: each half of the page's width below the question, a click hands
// the entity, order and the option's place in the alphabet to the client ("C_1_1" for A).
const char* const kChoiceOptions[] = {"A. cat", "B. see"};

// Returns the style and both buttons as one piece of HTML, or an empty string for an item that is
// not a choice, so ItemPage can append the result without a test of its own.
std::string ChoiceButtons(const SymbolItem& item) {
  if (item.id[0] != 'C') return std::string();
  std::string out = "<style>.c{position:fixed;top:40%;height:36%;width:42%;font-size:32px;border:2px solid #26b5a8;"
                    "border-radius:12px;background:#f4fffd;color:#333;cursor:pointer}</style>";
  // For C_1 the first pass gives button o1 at 5% that calls ReturnChoose('C_1_1'), the second
  // gives o2 at 53% with 'C_1_2'. At 42% width the first ends at 47%, so the two do not overlap.
  // The typeof test lets a click pass quietly where the host has not defined ReturnChoose.
  for (int i = 0; i < 2; ++i) {
    out += std::string("<button class=\"c\" id=\"o") + std::to_string(i + 1) + "\" style=\"left:" + (i == 0 ? "5%" : "53%") +
           "\" onclick=\"if(typeof ReturnChoose==='function')ReturnChoose('" + item.id + "_" + std::to_string(i + 1) +
           "');this.style.background='#c8f5ee';\">" + kChoiceOptions[i] + "</button>";
  }
  return out;
}

// The score scripts the window runs in a result page: the score, its details and the marked words
// as the window sends them (a word or sentence item's result is shown in its own page, the others'
// in their section's answer page).
const std::string kScoreScripts = std::string(kScoreBandScript) +
    "function text(id,t){var e=document.getElementById(id);if(e)e.textContent=t;}"
    "function showScore_1(full,pct,c){var e=document.getElementById('score');if(!e)return;"
    "e.className=band(+pct);e.textContent='得分 '+Math.round(pct)+' / '+full;}"
    "function showScoreDetail_1(a,f,i,s){text('detail','准确度 '+a+'  流利度 '+f+'  完整度 '+i+"
    "(s===undefined?'':'  标准度 '+s));}"
    "function words(list){return Array.prototype.filter.call(list,function(w){return w!=='<br>'&&w!=='<tab>';})"
    ".map(function(w){var p=w.split('\\u0001');return p.length>5?p[0]+'('+p[5]+')':p[0];}).join(' ');}"
    "function showPhrase_2(){text('words',words(arguments));}function showEssay_2(){text('words',words(arguments));}"
    "function set3q5aScore(){}function setPCChoose(){}function setPcBlank(){}function setZoom(){}"
    "function changeImgsrc(){}";
// The score coloured by its share of the full mark.
const std::string kScoreStyle = std::string(kScoreBandStyle) + "#score{font-size:32px}#detail,#words{font-size:16px;margin-top:8px}";
// These ids are the ones the score scripts look up. The scripts skip an element they do not find,
// so a renamed id shows no result instead of raising an error.
const char kScoreElements[] = "<div id=\"score\"></div><div id=\"detail\"></div><div id=\"words\"></div>";

// An item's page: the symbol large, the word below (a choice item's options under it), then the
// place of its result; viewpng, setWord and the score scripts are there to be called.
std::string ItemPage(const SymbolItem& item) {
  // Symbol and text go into the HTML unescaped, so the table's texts must not hold characters such
  // as < or &. The word's element has the id w because setWord replaces its content: called with
  // s, ee and see it shows "s ee see".
  return std::string("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>") + item.id +
         "</title><style>body{font-family:'Noto Sans CJK SC','DejaVu Sans',sans-serif;color:#333;margin:32px}"
         ".s{font-size:64px;color:#26b5a8}.w{font-size:32px;margin-top:12px}" + kScoreStyle + "</style><script>"
         "function viewpng(p){document.body.style.backgroundImage='url('+p+')';}"
         "function setBackgroundColor(c){document.body.style.background=c;}"
         "function setWord(){document.getElementById('w').textContent=Array.prototype.join.call(arguments,' ');}" +
         kScoreScripts + "</script></head><body><div class=\"s\">" + item.symbol + "</div><div class=\"w\" id=\"w\">" +
         item.text + "</div>" + ChoiceButtons(item) + kScoreElements + "</body></html>\n";
}

// The choice section's answer page keeps its question and options in sight: setPCChoose marks the
// option chosen right or wrong and, after a wrong one, the right one (each entry
// "<entity>_<order>_<chosen>\u0001<answer>", options numbered from 1; no chosen part when
// unanswered), and says both under them.
const char kChoiceReviewStyle[] =
    ".q{font-size:28px;margin-bottom:16px}.o{display:inline-block;width:42%;margin-right:4%;padding:18px 0;"
    "text-align:center;font-size:26px;border:2px solid #ccc;border-radius:12px;background:#fafafa}"
    ".o.right{border-color:#00b860;background:#ebfff4}.o.wrong{border-color:#ff5858;background:#ffefef}"
    ".o.answer{border-color:#00b860}.o .m{margin-left:10px;font-weight:bold}.o.right .m,.o.answer .m{color:#00b860}"
    ".o.wrong .m{color:#ff5858}#said{font-size:18px;margin:14px 0}";
const char kChoiceReviewScript[] =
    "function setPCChoose(){for(var i=0;i<arguments.length;++i){var p=String(arguments[i]).split('\\u0001');"
    "var left=p[0].split('_'),answer=+p[1],chosen=left.length>2?+left[left.length-1]:0;"
    "function mark(n,c,m){var e=document.getElementById('o'+n);if(!e)return;e.className='o '+c;"
    "var s=document.createElement('span');s.className='m';s.textContent=m;e.appendChild(s);}"
    "if(chosen===answer){mark(chosen,'right','✓');}else{if(chosen)mark(chosen,'wrong','✗');mark(answer,'answer','✓');}"
    "var letter=function(n){return n?String.fromCharCode(64+n):'未作答';};"
    "text('said','你的选择: '+letter(chosen)+'    正确答案: '+letter(answer));}}";

// The ids o1, o2 and said are what the review script's mark and text calls look for. The options
// come from the same array as the buttons, so number 1 means the same option on both pages.
std::string ChoiceReview(const SymbolItem& item) {
  std::string out = std::string("<div class=\"q\">") + item.text + "</div>";
  for (int i = 0; i < 2; ++i) {
    out += "<div class=\"o\" id=\"o" + std::to_string(i + 1) + "\">" + kChoiceOptions[i] + "</div>";
  }
  return out + "<div id=\"said\"></div>";
}

// A section's answer page: the place of the result (the choice section's with its question).
std::string AnswerPage(int section) {
  // Sections count from 1 and rows from 0; both numbers are 3 here only because the first section
  // holds two items. Sections 1 and 2 leave the pointer null, which drops the question, its style
  // and its script.
  const SymbolItem* choice = section == 3 ? &kItems[3] : nullptr;
  // The review script has to follow kScoreScripts: both define setPCChoose, and the later
  // definition replaces the empty one. It also uses the text function defined there.
  return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>answer " + std::to_string(section) +
         "</title><style>body{font-family:'Noto Sans CJK SC','DejaVu Sans',sans-serif;color:#333;margin:24px}" +
         kScoreStyle + (choice != nullptr ? kChoiceReviewStyle : "") + "</style><script>" + kScoreScripts +
         (choice != nullptr ? kChoiceReviewScript : "") + "</script></head><body>" +
         (choice != nullptr ? ChoiceReview(*choice) : std::string()) + kScoreElements + "</body></html>\n";
}

}  // namespace

// Built on the first call and kept until the program ends, so callers may hold the reference. The
// choice item is left out because its text is a question, not something to read aloud.
const std::vector<std::string>& SymbolPaperTexts() {
  static const std::vector<std::string> texts{kItems[0].text, kItems[1].text, kItems[2].text};
  return texts;
}

Package SymbolPaper(const std::string& publishNo) {
  Package p;
  p.publishNo = publishNo;
  // The ids have to match those in kItems, since the step files are attached by id below.
  p.sections = {{"朗读音标和单词", "read_word", {{"subitem", "5", "S_1"}, {"subitem", "5", "S_2"}}},
                {"朗读句子", "read_sentence", {{"subitem", "5", "S_3"}}},
                {"选择", "choose", {{"subitem", "5", "C_1"}}}};
  std::vector<std::pair<std::string, std::string>> steps;
  for (const SymbolItem& item : kItems) steps.emplace_back(item.id, item.steps);
  SetItemSteps(p, steps);
  // The answer is a letter here, A for the first option, while the answer page's script works with
  // option numbers from 1. The 5 repeats the item's mark in the section list above.
  p.dataFiles.emplace_back(publishNo + "/C_1/C_1.txt", R"j({"answerlist":[{"xth":"C_1","answer":"A","fs":"5"}]})j");
  return p;
}

// Paths are relative with forward slashes and each has at least one folder, for example
// "S_1/view/view.html"; the caller puts the paper's folder in front.
std::vector<std::pair<std::string, std::string>> SymbolPaperFiles(const SymbolMedia& media) {
  std::vector<std::pair<std::string, std::string>> files;
  for (const SymbolItem& item : kItems) files.emplace_back(std::string(item.id) + "/view/view.html", ItemPage(item));
  // One answer page for each section that SymbolPaper lists; a new section needs this bound
  // raised.
  for (int section = 1; section <= 3; ++section) {
    files.emplace_back("Answer/Answer/answer_" + std::to_string(section) + ".html", AnswerPage(section));
  }
  // The file names must equal those in the items' steps. These entries are added even when the
  // bytes are empty, unlike the engine papers in SymbolDataFiles.
  files.emplace_back("material/cat.mp3", media.catMp3);
  files.emplace_back("material/see.mp4", media.seeMp3);
  files.emplace_back("material/sentence.mp3", media.sentenceMp3);
  return files;
}

std::vector<std::pair<std::string, std::string>> SymbolDataFiles(const std::string& publishNo, const SymbolMedia& media) {
  const char* style =
      "<style>body{font-family:'Noto Sans CJK SC','DejaVu Sans',sans-serif;color:#333;margin:32px}"
      ".s{font-size:64px;color:#26b5a8}p{font-size:16px}</style>";
  // The std::string around the first literal is needed: two character pointers cannot be joined
  // with +.
  std::vector<std::pair<std::string, std::string>> files = {{"intro/1.html", std::string("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>intro 1</title>") + style +
                         "</head><body><div class=\"s\">/æ/</div><p>张大嘴巴，舌尖抵住下齿：cat, bag.</p></body></html>\n"},
          {"intro/2.html", std::string("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>intro 2</title>") + style +
                         "</head><body><div class=\"s\">/iː/</div><p>嘴角向两边拉开，发长音：see, tea.</p></body></html>\n"}};
  // Holds pointers to the caller's strings, which avoids copying the papers; they are used only
  // within this call, while media is alive.
  const std::pair<const char*, const std::string*> pprs[] = {
      {"S_1", &media.catPpr}, {"S_2", &media.seePpr}, {"S_3", &media.sentencePpr}};
  for (const auto& [id, ppr] : pprs) {
    // With publish number 900 and item S_1 the name is "ppr/900_S_1.ppr". An empty paper gets no
    // entry at all, so the folder holds no empty file for it.
    if (!ppr->empty()) files.emplace_back("ppr/" + publishNo + "_" + id + ".ppr", *ppr);
  }
  return files;
}

// Goes on after a failed write, so one bad file does not keep the others from being tried; the
// result is true only if every write succeeded.
bool WriteSymbolPaperFiles(const std::string& paperFolder, const std::string& dataFolder, const std::string& publishNo,
                           const SymbolMedia& media) {
  bool ok = true;
  auto write = [&ok](const std::string& folder, const std::string& name, const std::string& bytes) {
    const std::string path = folder + "/" + name;
    // Cuts the path at its last slash, so "p/S_1/view/view.html" needs the folder "p/S_1/view". A
    // slash is sure to be found, as the line above puts one in.
    win::CreateDirectories(path.substr(0, path.rfind('/')));
    // The write stands on the left of && so that it runs even when ok is already false; swapped
    // round, the first failure would skip all later files.
    ok = win::WriteFileBytes(path, bytes) && ok;
  };
  for (const auto& [name, bytes] : SymbolPaperFiles(media)) write(paperFolder, name, bytes);
  for (const auto& [name, bytes] : SymbolDataFiles(publishNo, media)) write(dataFolder, name, bytes);
  return ok;
}

}  // namespace paperfix
