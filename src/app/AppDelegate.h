#pragma once

#include <QObject>
#include <memory>

namespace clawplay {
class Window;
}

// The application delegate: builds the window and the first screen and starts the launch.
class AppDelegate final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppDelegate)
public:
    explicit AppDelegate(QObject *parent = nullptr);
    ~AppDelegate() override;

    // Builds the window (ScreenMetrics gives its size), puts the first screen as the root of a new
    // ScreenRotationViewController with its bar hidden, and shows it. The first screen is the one
    // registered as "SelectLoginCtrl", else a welcome placeholder.
    bool didFinishLaunching();

    clawplay::Window *window() const { return m_window.get(); }
    void setWindow(std::unique_ptr<clawplay::Window> window);

private:
    std::unique_ptr<clawplay::Window> m_window;
};
