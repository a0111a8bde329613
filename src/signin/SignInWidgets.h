#pragma once

#include "platform/ui/Fonts.h"

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

class QLabel;
class QPushButton;
class QWidget;

// Small builders the sign-in screens share: an image view showing a named picture, and text labels and
// plain buttons styled as the screens ask.
namespace signinwidgets {

// An image view over `frame` showing the picture `name` ("LoginBg.png") scaled to fill it.
QLabel *imageView(QWidget *parent, const QString &name, const QRect &frame);
// The resource path of the picture `name`, for style sheets.
QString imagePath(const QString &name);
// Replaces the picture an image view shows.
void setImage(QLabel *view, const QString &name);
QLabel *label(QWidget *parent, const QString &text, const QColor &color, const QFont &font,
              Qt::Alignment alignment = Qt::AlignCenter);
// A plain button: no frame, the given title colour and font; `background` fills it when valid,
// `radius` rounds its corners.
QPushButton *plainButton(QWidget *parent, const QString &title, const QColor &titleColor, const QFont &font,
                         const QColor &background = {}, int radius = 0);
// A colour as a style-sheet value.
QString css(const QColor &color);

} // namespace signinwidgets
