/*
 * Defines the review flag the item windows share, initially off.
 */
#include "client/core/item_window_state.h"

bool HomeworkReviewMode = false;
