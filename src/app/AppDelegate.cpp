#include "app/AppDelegate.h"

#include "app/WelcomePlaceholderCtrl.h"
#include "platform/ui/ScreenRegistry.h"
#include "platform/ui/Window.h"
#include "widgets/ScreenRotationViewController.h"

namespace {
constexpr auto kFirstScreen = "SelectLoginCtrl";
} // namespace

AppDelegate::AppDelegate(QObject *parent) : QObject(parent) {}

AppDelegate::~AppDelegate() = default;

void AppDelegate::setWindow(std::unique_ptr<clawplay::Window> window)
{
    m_window = std::move(window);
}

bool AppDelegate::didFinishLaunching()
{
    setWindow(std::make_unique<clawplay::Window>());

    clawplay::ViewController *first =
        clawplay::ScreenRegistry::instance().create(QString::fromLatin1(kFirstScreen));
    if (!first)
        first = new WelcomePlaceholderCtrl;
    auto *navigation = new ScreenRotationViewController(first);
    navigation->setNavigationBarHidden(true);
    m_window->setRootViewController(navigation);
    m_window->makeKeyAndVisible();
    return true;
}
