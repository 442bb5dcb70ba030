#pragma once
// ItemRunState: where an item window's run stands for leaving and doing it again: a run is on
// (leaving asks first), the result view waits for the homework's uploads before a redo, the
// homework is practised again from its start (a new sequence id, the next repetition), and the
// window was opened to do the paper again.
struct ItemRunState {
  bool askBeforeExit = false;
  bool redoRequested = false;
  bool restart = false;
  bool redo = false;
};
