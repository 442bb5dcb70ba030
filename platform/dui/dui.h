#pragma once
// The whole window kit.
#include "platform/dui/base.h"
#include "platform/dui/builder.h"
#include "platform/dui/container.h"
#include "platform/dui/control.h"
#include "platform/dui/controls.h"
#include "platform/dui/paint_manager.h"
#include "platform/dui/render.h"
#include "platform/dui/window_wnd.h"
