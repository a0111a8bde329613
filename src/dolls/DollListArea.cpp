#include "dolls/DollListArea.h"

#include <QPalette>
#include <QResizeEvent>

DollListArea::DollListArea(const QString &background, QWidget *parent)
    : QScrollArea(parent), m_content(new QWidget)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(false);
    // A palette, not a style sheet: a sheet without a selector would paint every row's labels too.
    QPalette palette = viewport()->palette();
    palette.setColor(QPalette::Window, QColor(background));
    viewport()->setPalette(palette);
    viewport()->setAutoFillBackground(true);
    m_content->setObjectName(QStringLiteral("listContent"));
    m_content->setAttribute(Qt::WA_StyledBackground);
    m_content->setStyleSheet(QStringLiteral("#listContent { background: %1; }").arg(background));
    setWidget(m_content);
}

DollListArea::~DollListArea() = default;

void DollListArea::setContentHeight(int height)
{
    m_content->resize(viewport()->width(), std::max(height, viewport()->height()));
}

void DollListArea::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    m_content->resize(viewport()->width(), std::max(m_content->height(), viewport()->height()));
}
