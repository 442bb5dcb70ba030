#pragma once
// Pages of the common web package ("<data folder>\common\") that the client's windows load, as the
// demo school serves them and the tests and scenes write them.
namespace paperfix {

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

// "pc-class-result-index.html", the classroom's result page of a speaking task: setData(json)
// shows the task's score and texts, setAnswerPart(text) the reference answer, setRecordPart(text,
// audio) and setResultRecord(text, audio) the student's recording, showEssay_2(text) a passage;
// "关闭" calls the bridge's closeResult, which closes the window.
inline constexpr char kClassResultPage[] = R"html(<!DOCTYPE html>
<html lang="zh-CN"><head><meta charset="utf-8"><title>result</title>
<style>
html,body{margin:0;background:#fff;color:#333;font-family:"Noto Sans CJK SC",sans-serif}
.r{padding:24px 32px}.h{font-size:18px;font-weight:bold}.s{font-size:40px;color:#00B860;margin:12px 0}
.p{font-size:15px;line-height:1.7;margin-top:8px;white-space:pre-wrap}.b{position:fixed;right:24px;bottom:20px;
padding:8px 28px;border:0;border-radius:18px;background:#00B860;color:#fff;font-size:15px}
</style>
<script>
function text(id,t){document.getElementById(id).textContent=typeof t==='string'?t:'';}
function setData(json){var d={};try{d=JSON.parse(json);}catch(e){}text('score',d.score!==undefined?String(d.score):'');
text('title',typeof d.title==='string'?d.title:'练习结果');}
function setAnswerPart(t){text('answer',t);}
function setRecordPart(t,audio){text('record',t);}
function setResultRecord(t,audio){text('record',t);}
function showEssay_2(t){text('essay',t);}
function done(){if(typeof closeResult==='function')closeResult();}
</script></head>
<body><div class="r"><div class="h" id="title">练习结果</div><div class="s" id="score"></div>
<div class="p" id="answer"></div><div class="p" id="record"></div><div class="p" id="essay"></div></div>
<button class="b" onclick="done()">关闭</button></body></html>
)html";

// "phonogramMap.html", the phonetic-symbol tab's map: six symbol papers ("S1".."S6") as tiles;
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
var papers=[['S1','/æ/'],['S2','/iː/'],['S3','/ɪ/'],['S4','/e/'],['S5','/ʌ/'],['S6','/ɑː/']];
function build(){var g=document.getElementById('g');papers.forEach(function(p){var d=document.createElement('div');
d.className='p';d.innerHTML='<div class="n">'+p[1]+'</div><div class="s" id="s'+p[0]+'"></div>';
d.onclick=function(){if(typeof SymbolPaperClicked==='function')SymbolPaperClicked(p[0]);};g.appendChild(d);});}
function phonogramSetStar(t){window.lastStars=t;document.title='stars '+t;var list=[];try{list=JSON.parse(t);}catch(e){}
list.forEach(function(o){var e=document.getElementById('s'+o.id);if(e)e.textContent='★★★★★'.slice(0,+o.num);});}
</script></head>
<body onload="build()"><h2>音标地图</h2><div class="grid" id="g"></div></body></html>
)html";

}  // namespace paperfix
