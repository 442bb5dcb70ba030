#pragma once
// The single-instance check: a mutex named after the product, shared by this user's processes.

// Takes the mutex. When another instance holds it: without relogin, brings that instance's window
// to the front or, when none is visible, shows the warning box, and answers false; with relogin,
// tries again every 100 ms, attempts times in all, and answers false without a message when the
// mutex stays taken.
bool CheckSingleInstance(int attempts, bool relogin);
// Closes the mutex handle (at the end of the program or of the shutdown); harmless when none.
void CloseInstanceMutex();
