// The common headers plus the Gui and Widgets ones that the screens and widgets parse.
#pragma once

#include "QtCommon.h"

#include <QApplication>
#include <QColor>
#include <QEvent>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QWidget>
