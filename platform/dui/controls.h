#pragma once
// The kit's ordinary controls: labels, buttons, options, marked-up text, edits, progress,
// sliders, combo boxes, lists and the animated picture. One include brings them all; each
// family has its own header beside this one.
#include "platform/dui/button.h"
#include "platform/dui/container.h"
#include "platform/dui/edit.h"
#include "platform/dui/gif_anim.h"
#include "platform/dui/label.h"
#include "platform/dui/list.h"
#include "platform/dui/progress.h"
#include "platform/dui/text.h"
