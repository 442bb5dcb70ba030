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

}  // namespace paperfix
