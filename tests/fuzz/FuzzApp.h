#pragma once

#include <QString>

// The application object and the private folders a fuzz target runs in: the offscreen platform, and the
// settings, secure store and caches in a temporary folder of the process, never the user's own.
namespace fuzzapp {

// Creates the application once (a QApplication: the screens need one). Call from LLVMFuzzerInitialize.
void start(int *argc, char ***argv);
// The process's private folder.
QString home();
// Runs the events that are due (queued calls, zero timers), a bounded number of rounds.
void settle();

} // namespace fuzzapp
