/*
 * Builds labels, image views and buttons with their look already applied, so the sign-in screens
 * need only place and connect them. Each builder gives the new widget to the parent passed in,
 * which then owns it. Pictures are resolved by name through NamedImage.
 */
#include "signin/SignInWidgets.h"

#include "platform/ui/NamedImage.h"

#include <QLabel>
#include <QPushButton>

namespace signinwidgets {

QString css(const QColor &color)
{
    // Alpha is written on Qt's 0 to 255 scale: half-transparent red becomes "rgba(255, 0, 0,
    // 128)".
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alpha());
}

QLabel *imageView(QWidget *parent, const QString &name, const QRect &frame)
{
    auto *view = new QLabel(parent);
    // The geometry must come before setImage(), which requests the pixmap at the view's current
    // size.
    view->setGeometry(frame);
    view->setScaledContents(true);
    view->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    setImage(view, name);
    return view;
}

QString imagePath(const QString &name)
{
    return clawplay::NamedImage::resourcePath(name);
}

void setImage(QLabel *view, const QString &name)
{
    // The label keeps only pixels, so the name is stored beside them as a dynamic property.
    view->setProperty("imageName", name);
    view->setPixmap(clawplay::NamedImage::pixmap(name, view->size()));
}

QLabel *label(QWidget *parent, const QString &text, const QColor &color, const QFont &font,
              Qt::Alignment alignment)
{
    auto *view = new QLabel(parent);
    // Keeps text that looks like markup from being rendered as rich text.
    view->setTextFormat(Qt::PlainText);
    view->setText(text);
    view->setFont(font);
    view->setAlignment(alignment);
    QPalette palette = view->palette();
    palette.setColor(QPalette::WindowText, color);
    view->setPalette(palette);
    return view;
}

QPushButton *plainButton(QWidget *parent, const QString &title, const QColor &titleColor, const QFont &font,
                         const QColor &background, int radius)
{
    auto *button = new QPushButton(title, parent);
    button->setFont(font);
    button->setCursor(Qt::PointingHandCursor);
    // A click leaves the keyboard focus where it was, for instance in a text field.
    button->setFocusPolicy(Qt::NoFocus);
    button->setStyleSheet(
        QStringLiteral("QPushButton { border: none; color: %1; background: %2; border-radius: %3px; }")
            .arg(css(titleColor), background.isValid() ? css(background) : QStringLiteral("transparent"))
            .arg(radius));
    return button;
}

} // namespace signinwidgets
