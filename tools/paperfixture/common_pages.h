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

}  // namespace paperfix
