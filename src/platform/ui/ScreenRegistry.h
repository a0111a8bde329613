#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>

namespace clawplay {

class ViewController;

// Screens by name (storyboard identifier or class name) for code that opens a screen it only knows by
// name (advert targets, web pages, the first screen). Each feature registers its screens at start-up
// with a plain function call; registration from static initialisers would be dropped by the linker from
// the static libraries.
class ScreenRegistry final
{
public:
    using Factory = std::function<ViewController *()>;

    static ScreenRegistry &instance();

    // A later registration under the same name replaces the earlier one.
    void registerScreen(const QString &name, Factory factory);
    template <typename Screen> void registerScreen(const QString &name)
    {
        registerScreen(name, []() -> ViewController * { return new Screen; });
    }
    void unregisterScreen(const QString &name);
    bool contains(const QString &name) const;
    // A new screen, owned by the caller, or nullptr when nothing is registered under `name`.
    ViewController *create(const QString &name) const;
    QStringList names() const;

private:
    ScreenRegistry() = default;
    QHash<QString, Factory> m_factories;
};

} // namespace clawplay
