/*
 * Draws one doll as a row and passes taps on, without changing the selection itself. A new model
 * and a resize both end in layoutSubviews, which places the parts at fixed distances and then
 * copies the doll's current state into them. A click on the button and a left release on the row
 * meet in selectBtnAction; the owner's block changes the doll and hands it back through setModel,
 * which redraws the row.
 */
#include "dolls/ReqSendCell.h"

#include "dolls/DollImage.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/NamedImage.h"
#include "widgets/PlainLabel.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

using namespace clawplay;

ReqSendCell::ReqSendCell(QWidget *parent)
    : QWidget(parent), m_card(new QWidget(this)), m_selectButton(new QPushButton(m_card)),
      m_picView(new QLabel(m_card)),
      m_nameLabel(PlainLabel::create(m_card, boldSystemFont(14), "#333333", "nameLabel")),
      m_numberLabel(PlainLabel::create(m_card, systemFont(12), "#545353", "numberLabel")),
      m_countLabel(PlainLabel::create(m_card, boldSystemFont(14), "#ff7043", "countLabel"))
{
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("ReqSendCell { background: #f2f2f2; }"));
    m_card->setObjectName(QStringLiteral("card"));
    m_card->setAttribute(Qt::WA_StyledBackground);
    m_card->setStyleSheet(QStringLiteral("#card { background: white; }"));
    // The card takes mouse events but has no handler for them, so Qt passes them up to the cell,
    // whose mouseReleaseEvent counts them as row taps.
    m_card->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    m_selectButton->setObjectName(QStringLiteral("selectButton"));
    m_selectButton->setFlat(true);
    m_selectButton->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
    m_selectButton->setIconSize(QSize(18, 18));
    connect(m_selectButton, &QPushButton::clicked, this, &ReqSendCell::selectBtnAction);
    m_picView->setObjectName(QStringLiteral("picView"));
    m_countLabel->setText(QStringLiteral("x1"));
    m_countLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Taps on the labels and the picture belong to the row.
    for (QWidget *part : {static_cast<QWidget *>(m_picView), static_cast<QWidget *>(m_nameLabel),
                          static_cast<QWidget *>(m_numberLabel), static_cast<QWidget *>(m_countLabel)})
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
}

ReqSendCell::~ReqSendCell() = default;

void ReqSendCell::setModel(MyDollModel *model)
{
    // Held through a QPointer, so a doll deleted by the list reads as null here. The same doll may
    // be set again after its selection changed, so there is no early return for an equal pointer.
    m_model = model;
    layoutSubviews();
}

void ReqSendCell::selectBtnAction()
{
    if (m_selectBlock)
        m_selectBlock();
}

void ReqSendCell::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutSubviews();
}

void ReqSendCell::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        selectBtnAction();
}

void ReqSendCell::layoutSubviews()
{
    const int w = width();
    m_card->setGeometry(0, 5, w, 64);
    m_selectButton->setGeometry(12, (64 - 18) / 2, 18, 18);
    m_picView->setGeometry(12 + 18 + 15, (64 - 42) / 2, 35, 42);
    // QRect::right() is the last pixel inside, hence the + 1: the picture covers x 45 to 79, so
    // the text starts at 79 + 1 + 8 = 88.
    const int textLeft = m_picView->geometry().right() + 1 + 8;
    m_nameLabel->setGeometry(textLeft, 15, w - textLeft - 60, 15);
    m_numberLabel->setGeometry(textLeft, 15 + 15 + 7, w - textLeft - 60, 13);
    m_countLabel->setGeometry(w - 12 - 50, (64 - 17) / 2, 50, 17);
    if (!m_model)
        return;
    const bool selected = m_model->isSelected();
    m_selectButton->setIcon(NamedImage::icon(selected ? QStringLiteral("ReqSendSelected.png")
                                                      : QStringLiteral("ReqSendUnSelected.png"),
                                             QSize(18, 18)));
    // Records the state that was drawn. The list compares this property with the doll's flag to
    // find cells that need a redraw.
    m_selectButton->setProperty("selected", selected);
    const QString picture = MyDollModel::shown(m_model->dollPic());
    // This runs on every resize too, so the picture is requested again only when its text changed
    // or the label still has no pixmap.
    if (picture != m_shownPicture || m_picView->pixmap().isNull()) {
        m_shownPicture = picture;
        DollImage::show(m_picView, picture, QStringLiteral("AvatarImgDefault.png"),
                        DollImage::Mode::AspectFill);
    }
    m_nameLabel->setText(MyDollModel::shown(m_model->dollName()));
    m_numberLabel->setText(QStringLiteral("编号:%1").arg(MyDollModel::shown(m_model->dollId())));
}
