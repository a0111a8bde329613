#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantHash>
#include <functional>

namespace clawplay {

class ViewController;

// Screens by name (storyboard identifier or class name) for code that opens a screen it only knows by
// name (advert targets, web pages, the first screen). Each feature registers its screens at start-up
// with a plain function call; registration from static initialisers would be dropped by the linker from
// the static libraries. A screen that needs to be told something before it shows (whose dolls to list)
// takes it as named arguments, so that a caller opens it without knowing its class.
class ScreenRegistry final
{
public:
    using Factory = std::function<ViewController *()>;
    using Arguments = QVariantHash;
    using FactoryWithArguments = std::function<ViewController *(const Arguments &)>;

    static ScreenRegistry &instance();

    // A later registration under the same name replaces the earlier one.
    void registerScreen(const QString &name, Factory factory);
    void registerScreen(const QString &name, FactoryWithArguments factory);
    template <typename Screen> void registerScreen(const QString &name)
    {
        registerScreen(name, []() -> ViewController * { return new Screen; });
    }
    void unregisterScreen(const QString &name);
    bool contains(const QString &name) const;
    // A new screen, owned by the caller, or nullptr when nothing is registered under `name`. A factory
    // without arguments ignores `arguments`.
    ViewController *create(const QString &name, const Arguments &arguments = {}) const;
    QStringList names() const;

private:
    ScreenRegistry() = default;
    QHash<QString, FactoryWithArguments> m_factories;
};

} // namespace clawplay
