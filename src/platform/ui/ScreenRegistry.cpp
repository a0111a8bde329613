/*
 * Keeps one process-wide map from a screen's name to the function that builds it, wrapping
 * factories without arguments on registration so that every lookup calls the same kind of
 * function.
 */
#include "platform/ui/ScreenRegistry.h"

#include "platform/ui/ViewController.h"

namespace clawplay {

ScreenRegistry &ScreenRegistry::instance()
{
    static ScreenRegistry registry;
    return registry;
}

void ScreenRegistry::registerScreen(const QString &name, Factory factory)
{
    // Tested before wrapping, because the lambda around an empty factory is not empty itself and
    // would pass the other overload's check.
    if (!factory)
        return;
    registerScreen(name, [factory = std::move(factory)](const Arguments &) { return factory(); });
}

void ScreenRegistry::registerScreen(const QString &name, FactoryWithArguments factory)
{
    if (name.isEmpty() || !factory)
        return;
    m_factories.insert(name, std::move(factory));
}

void ScreenRegistry::unregisterScreen(const QString &name)
{
    m_factories.remove(name);
}

bool ScreenRegistry::contains(const QString &name) const
{
    return m_factories.contains(name);
}

ViewController *ScreenRegistry::create(const QString &name, const Arguments &arguments) const
{
    const auto it = m_factories.constFind(name);
    return it == m_factories.cend() ? nullptr : (*it)(arguments);
}

QStringList ScreenRegistry::names() const
{
    QStringList list = m_factories.keys();
    // QHash returns its keys in no fixed order.
    list.sort();
    return list;
}

} // namespace clawplay
