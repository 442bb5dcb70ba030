#pragma once
// Small helpers the practice pages share: the end-of-playback notice a page sets as its media
// player's end callback, and the decimal text of a 64-bit number.
#include <cstdint>
#include <string>

class CMediaPlayer;

// The end callback of a page's player (CMediaPlayer::SetEndCallback): posts WM_MEDIA_END (1125)
// with the player as WPARAM and 0 as LPARAM to the parent of the player's window when that is a
// window, else to the player's window itself. Nothing for a null player or when the player's
// window is not a window. Runs on the player's thread; the page handles the message on its own.
void OnMediaPlayerEnded(CMediaPlayer* player);

// The decimal text of a signed 64-bit number ("-1", "9223372036854775807").
std::string Int64ToText(std::int64_t value);
