#pragma once

#include <QObject>
#include <functional>

namespace clawplay {

// True on the thread of the QCoreApplication (the GUI thread); also true while no application exists.
bool isMainThread();

// Runs `work` on the main (GUI) thread: at once when called there, else by a queued call.
// Queued calls made from one thread run in the order they were made.
// With a context object the work is dropped when the context is gone first; the context must live on the
// main thread (its guard is only sound there). Without an application object the work runs at once.
void runOnMain(std::function<void()> work);
void runOnMain(const QObject *context, std::function<void()> work);

// Runs `work` on the main thread after `ms` milliseconds; dropped when `context` is gone first.
// Callable from any thread; the timer itself always lives on the main thread.
void after(int ms, const QObject *context, std::function<void()> work);

} // namespace clawplay
