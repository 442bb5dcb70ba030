#pragma once
// Pages of the common web package ("<data folder>\common\") that the client's windows load, as the
// demo school serves them and the tests and scenes write them.
namespace paperfix {

// The score colours of the papers' result pages, as the client colours a score by its share of
// the full mark: class "good" from 80 %, "middle" from 60 %, "poor" below; band(percentage) names
// the class.
inline constexpr char kScoreBandStyle[] = ".good{color:#00CF6B}.middle{color:#FFA70E}.poor{color:#FA4F4F}";
inline constexpr char kScoreBandScript[] = "function band(p){return p>=79.999?'good':p>=59.999?'middle':'poor';}";

// "pc-paper.html", the essay window's task page: setPaper(text) shows the essay's task (or the
// chosen topic's) as plain text with its line breaks, setZoom(z) applies the web font zoom.
inline constexpr char kEssayTaskPage[] = R"(<!DOCTYPE html>
<html lang="zh-CN"><head><meta charset="utf-8"><title>paper</title>
<style>
html,body{margin:0;background:#fff;color:#333;font-family:"Noto Sans CJK SC",sans-serif}
.task{padding:18px 28px;font-size:15px;line-height:1.7;white-space:pre-wrap;word-wrap:break-word}
</style>
<script>
function setPaper(text){document.getElementById('task').textContent=typeof text==='string'?text:'';}
function setZoom(z){var n=parseFloat(z);if(n>0)document.body.style.zoom=n;}
</script></head>
<body><div class="task" id="task"></div></body></html>
)";

// "pc-class-result-index.html", the classroom's result page of a speaking task: the lesson window's
// five scripts in their argument order (setData: total, integrity, accuracy, fluency, standard on
// 0-100; setAnswerPart: the expected answer; setRecordPart: the prompt and its audio;
// setResultRecord: the recording and the page's audio; showEssay_2: one text per marked word,
// its fields joined by the byte 1: word, spellings, audio links, score, full score, translation),
// and a close button calling "closeResult".
inline constexpr char kClassResultPage[] = R"html(<!DOCTYPE html>
<html lang="zh-CN"><head><meta charset="utf-8"><title>result</title>
<style>
html,body{margin:0;background:#fff;color:#333;font-family:"Noto Sans CJK SC",sans-serif}
.r{padding:24px 32px}.h{font-size:18px;font-weight:bold}.s{font-size:40px;color:#00B860;margin:12px 0}
.d{font-size:14px;color:#666}.p{font-size:15px;line-height:1.7;margin-top:8px;white-space:pre-wrap}
.w{display:inline-block;margin:0 6px 4px 0}.lo{color:#E8554E}.mid{color:#F5A623}.hi{color:#00B860}
.b{position:fixed;right:24px;bottom:20px;padding:8px 28px;border:0;border-radius:18px;background:#00B860;
color:#fff;font-size:15px}
</style>
<script>
function text(id,t){document.getElementById(id).textContent=typeof t==='string'?t:'';}
function setData(total,integrity,accuracy,fluency,standard){text('score',String(total));
var parts=[];if(integrity!=='0')parts.push('完整度 '+integrity);if(accuracy!=='0')parts.push('准确度 '+accuracy);
if(fluency!=='0')parts.push('流利度 '+fluency);if(standard!=='0')parts.push('标准度 '+standard);
text('dims',parts.join(' · '));}
function setAnswerPart(t){text('answer','参考答案: '+t);}
function setRecordPart(t,audio){text('prompt',t);}
function setResultRecord(record,audio){text('record','我的录音: '+record.split('/').pop());}
function showEssay_2(){var box=document.getElementById('essay');box.textContent='';
for(var i=0;i<arguments.length;i++){var f=String(arguments[i]).split('\u0001');
if(f[0]==='<br>'){box.appendChild(document.createElement('br'));continue;}if(f[0]==='<tab>')continue;
var s=document.createElement('span');var n=Number(f[5]);s.className='w '+(n<60?'lo':n<80?'mid':'hi');
s.textContent=f[0];box.appendChild(s);}}
function done(){if(typeof closeResult==='function')closeResult();}
</script></head>
<body><div class="r"><div class="h" id="title">练习结果</div><div class="s" id="score"></div>
<div class="d" id="dims"></div><div class="p" id="prompt"></div><div class="p" id="answer"></div>
<div class="p" id="essay"></div><div class="p" id="record"></div></div>
<button class="b" onclick="done()">关闭</button></body></html>
)html";

// "phonogramMap.html", the phonetic-symbol tab's map: six symbol papers ("10001".."10006", the
// publish numbers the answer card's next paper counts on) as tiles;
// phonogramSetStar(text) keeps its argument (window.lastStars, and the page title "stars <text>")
// and draws the stars of each paper the JSON array names ({"id", "num"}).
inline constexpr char kPhonogramMapPage[] = R"html(<!DOCTYPE html>
<html lang="zh-CN"><head><meta charset="utf-8"><title>map</title>
<style>
body{font-family:"Noto Sans CJK SC",sans-serif;background:#f5f7fa;margin:24px}h2{color:#333}
.grid{display:flex;flex-wrap:wrap;gap:18px}.p{width:150px;height:110px;border-radius:12px;background:#fff;
box-shadow:0 1px 4px #ccd;display:flex;flex-direction:column;align-items:center;justify-content:center}
.n{font-size:28px;color:#26b5a8}.s{color:#f5a623;height:20px}
</style>
<script>
var papers=[['10001','/æ/'],['10002','/iː/'],['10003','/ɪ/'],['10004','/e/'],['10005','/ʌ/'],['10006','/ɑː/']];
function build(){var g=document.getElementById('g');papers.forEach(function(p){var d=document.createElement('div');
d.className='p';d.innerHTML='<div class="n">'+p[1]+'</div><div class="s" id="s'+p[0]+'"></div>';
d.onclick=function(){if(typeof SymbolPaperClicked==='function')SymbolPaperClicked(p[0]);};g.appendChild(d);});}
function phonogramSetStar(t){window.lastStars=t;document.title='stars '+t;var list=[];try{list=JSON.parse(t);}catch(e){}
list.forEach(function(o){var e=document.getElementById('s'+o.id);if(e)e.textContent='★★★★★'.slice(0,+o.num);});}
</script></head>
<body onload="build()"><h2>音标地图</h2><div class="grid" id="g"></div></body></html>
)html";

// "word-symbol.html", the word windows' phonetic page (the word's phonetics, the practice's tip):
// setdata(text) takes the JSON text {"content", "audio_url", "bg_color", "align"} and shows the
// content as markup on that background and alignment, a play mark after it.
inline constexpr char kWordSymbolPage[] = R"(<!doctype html><html><head><meta charset="utf-8"><style>
body{margin:0;font:18px 'Noto Sans CJK SC',sans-serif;color:#333}#c{padding:6px 0}
#c:after{content:'  \25B6';color:#00B860}</style></head><body><div id="c"></div><script>
function setdata(text){var d=JSON.parse(text);document.body.style.background=d.bg_color;
document.body.style.textAlign=d.align;document.getElementById('c').innerHTML=d.content;}</script></body></html>)";

}  // namespace paperfix
