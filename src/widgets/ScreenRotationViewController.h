#pragma once

#include "platform/ui/NavigationController.h"

#include <QPixmap>
#include <QString>
#include <functional>
#include <variant>

// One side of the custom navigation bar: nothing (nullptr), a picture, or a text.
class NavBarItem final
{
public:
    NavBarItem() = default;
    NavBarItem(std::nullptr_t) {}
    NavBarItem(const QPixmap &picture) : m_value(picture) {}
    NavBarItem(const QString &text) : m_value(text) {}
    NavBarItem(const char *text) : m_value(QString::fromUtf8(text)) {}
    // The named application picture ("icon.png").
    static NavBarItem picture(const QString &imageName);

    bool isNil() const { return std::holds_alternative<std::monostate>(m_value); }
    bool isPicture() const { return std::holds_alternative<QPixmap>(m_value); }
    bool isText() const { return std::holds_alternative<QString>(m_value); }
    QPixmap pictureValue() const { return isPicture() ? std::get<QPixmap>(m_value) : QPixmap(); }
    QString textValue() const { return isText() ? std::get<QString>(m_value) : QString(); }

private:
    std::variant<std::monostate, QPixmap, QString> m_value;
};

// The navigation controller of every screen stack. The platform bar is never drawn; a screen that wants
// a bar asks for the custom one (64 points: background picture, centred title, back arrow on the left,
// optionally a picture or text button on the right) from its viewDidLoad, and gives the two blocks the
// sides run. The blocks belong to the screen on top when they are set (the screen whose viewDidLoad
// builds its bar) and follow it: a later screen's blocks serve only while that screen is on top, and
// when it is popped the bar runs the blocks of the screen beneath again. The back key runs the left one.
class ScreenRotationViewController : public clawplay::NavigationController
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ScreenRotationViewController)
public:
    explicit ScreenRotationViewController(clawplay::ViewController *rootViewController = nullptr,
                                          QWidget *parent = nullptr);
    ~ScreenRotationViewController() override;

    StatusBarStyle preferredStatusBarStyle() const override;

    // Builds a new bar, keeps it as navBarView and puts it on the view of the top screen.
    // left: nullptr for the back arrow, or a picture (a text gives no button, only the tap area);
    // right: nullptr for none, a picture, or a text.
    void initVCNavigationBar(const QString &title, const NavBarItem &leftBtn = nullptr,
                             const NavBarItem &rightBtn = nullptr);
    // The bar built last in this stack (nullptr before the first, or once its screen is gone).
    QWidget *navBarView() const { return m_navBarView; }

    // The back action most screens give the left button: pops the stack of the screen on top.
    static void popTopScreen();

    // The blocks of the screen on top; setting one gives it to the screen on top.
    std::function<void()> leftBtnEventBlock() const { return backAction(); }
    void setLeftBtnEventBlock(std::function<void()> block);
    std::function<void()> rightBtnEventBlock() const { return rightBarAction(); }
    void setRightBtnEventBlock(std::function<void()> block);

    static constexpr int kBarHeight = 64;
    static constexpr int kStatusBarHeight = 20;

protected:
    void viewWillAppear(bool animated) override;

private:
    void backTapAction();
    void leftBtnAction();
    void rightBtnAction();
    void rightTapAction();

    QPointer<QWidget> m_navBarView;
};
