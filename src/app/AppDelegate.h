#pragma once

#include <QObject>

// The application delegate: builds the window and starts the launch.
class AppDelegate final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppDelegate)
public:
    explicit AppDelegate(QObject *parent = nullptr);
    ~AppDelegate() override;

    bool didFinishLaunching();
};
