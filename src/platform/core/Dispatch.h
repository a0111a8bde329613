#pragma once

#include <QObject>
#include <functional>

namespace clawplay {

// Runs `work` on the main (GUI) thread: at once when called there, else by a queued call.
// With a context object the work is dropped when the context is gone first.
void runOnMain(std::function<void()> work);
void runOnMain(const QObject *context, std::function<void()> work);

// Runs `work` on the main thread after `ms` milliseconds; dropped when `context` is gone first.
void after(int ms, const QObject *context, std::function<void()> work);

} // namespace clawplay
