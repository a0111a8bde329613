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
// sides run. The blocks belong to the stack, not to a screen: a later screen replaces them and nothing
// restores them when it is popped, so a block should act on whatever screen is on top when it runs,
// and reach its own screen only through a guard (QPointer): it may run after that screen is gone.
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

    std::function<void()> leftBtnEventBlock() const { return m_leftBtnEventBlock; }
    void setLeftBtnEventBlock(std::function<void()> block) { m_leftBtnEventBlock = std::move(block); }
    std::function<void()> rightBtnEventBlock() const { return m_rightBtnEventBlock; }
    void setRightBtnEventBlock(std::function<void()> block) { m_rightBtnEventBlock = std::move(block); }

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
    std::function<void()> m_leftBtnEventBlock;
    std::function<void()> m_rightBtnEventBlock;
};
