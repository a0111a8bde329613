/*
 * Sets up a frameless scroll area without scroll bars around one grey content widget, which the
 * form fills with its rows.
 */
#include "dolls/EditingReceiverTableView.h"

EditingReceiverTableView::EditingReceiverTableView(QWidget *parent)
    : QScrollArea(parent), m_content(new QWidget)
{
    setObjectName(QStringLiteral("EditingReceiverTableView"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_content->setObjectName(QStringLiteral("formContent"));
    m_content->setAttribute(Qt::WA_StyledBackground);
    // The selector ties the grey to this object name, so the rows inside do not inherit it.
    m_content->setStyleSheet(QStringLiteral("#formContent { background: #f0f1f2; }"));
    // From here the scroll area owns the content widget.
    setWidget(m_content);
}

EditingReceiverTableView::~EditingReceiverTableView() = default;
