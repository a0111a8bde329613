/*
 * Draws one won doll as a card with a square picture on top and three lines of text below. Setting
 * the model, setting the owner flag and resizing all lead to layoutSubviews, which recomputes
 * positions, texts and visibility together, so the setters can be called in either order. Only the
 * picture is remembered between calls, to avoid loading it again.
 */
#include "dolls/MyDollCell.h"

#include "dolls/DollImage.h"
#include "dolls/MyDollModel.h"
#include "platform/ui/Fonts.h"
#include "widgets/PlainLabel.h"

#include <QLabel>

using namespace clawplay;

MyDollCell::MyDollCell(QWidget *parent)
    : CardView(QColor(0xf1, 0xf1, 0xf1), QColor(0xd4, 0xca, 0xca), parent), m_bgImgView(new QLabel(this)),
      m_stateLabel(new QLabel(m_bgImgView)), m_nameLabel(PlainLabel::create(this, systemFont(14), "#1e1e1e")),
      m_dateLabel(PlainLabel::create(this, systemFont(12), "#797979")),
      m_countLabel(PlainLabel::create(this, systemFont(12), "#797979"))
{
    m_bgImgView->setObjectName(QStringLiteral("bgImgView"));
    m_bgImgView->setAlignment(Qt::AlignCenter);
    m_bgImgView->setStyleSheet(QStringLiteral("background: white;"));
    m_stateLabel->setObjectName(QStringLiteral("stateLabel"));
    m_stateLabel->setTextFormat(Qt::PlainText);
    m_stateLabel->setAlignment(Qt::AlignCenter);
    m_stateLabel->setFont(systemFont(12));
    // Stays hidden until a model is set and the doll is known to be the player's own.
    m_stateLabel->hide();
    m_nameLabel->setObjectName(QStringLiteral("nameLabel"));
    m_dateLabel->setObjectName(QStringLiteral("dateLabel"));
    m_countLabel->setObjectName(QStringLiteral("countLabel"));
}

MyDollCell::~MyDollCell() = default;

void MyDollCell::setModel(MyDollModel *model)
{
    m_model = model;
    layoutSubviews();
}

void MyDollCell::setIsMine(bool isMine)
{
    m_isMine = isMine;
    layoutSubviews();
}

void MyDollCell::resizeEvent(QResizeEvent *event)
{
    CardView::resizeEvent(event);
    layoutSubviews();
}

// All positions follow from the width. At 170 wide, the name starts at 181, the date at 206 and
// the points at 227, ending at 240, so the content needs the width plus 70.
void MyDollCell::layoutSubviews()
{
    const int w = width();
    m_bgImgView->setGeometry(0, 0, w, w);
    // The badge reaches 7 past the picture's right edge. It is the picture's child, so that part
    // is clipped and its right end looks cut off straight.
    m_stateLabel->setGeometry(w - 58, 6, 65, 20);
    m_nameLabel->setGeometry(7, w + 11, w - 7, 15);
    m_dateLabel->setGeometry(8, m_nameLabel->geometry().bottom() + 1 + 10, w - 8, 13);
    m_countLabel->setGeometry(8, m_dateLabel->geometry().bottom() + 1 + 8, w - 8, 13);
    if (!m_model)
        return;

    const QString picture = MyDollModel::shown(m_model->dollPic());
    // Changing only the owner flag does not load the picture again. The remembered size starts out
    // invalid, so the first pass always loads, even for an empty picture text.
    if (picture != m_loadedPicture || m_bgImgView->size() != m_loadedSize) {
        m_loadedPicture = picture;
        m_loadedSize = m_bgImgView->size();
        DollImage::show(m_bgImgView, picture, QStringLiteral("HomeCellDefaultImg.png"),
                        DollImage::Mode::AspectFit);
    }
    m_nameLabel->setText(MyDollModel::shown(m_model->dollName()));
    m_dateLabel->setText(MyDollModel::shown(m_model->createTime()));

    const QString code = m_model->statusCode();
    m_stateLabel->setVisible(m_isMine);
    m_countLabel->setVisible(m_isMine);
    m_stateLabel->setText(MyDollModel::statusText(code));
    const QColor colour = MyDollModel::statusColour(code);
    // An invalid QColor would name itself black, so a status without a colour gets grey instead.
    m_stateLabel->setStyleSheet(QStringLiteral("color: white; border-radius: 10px; background: %1;")
                                    .arg(colour.isValid() ? colour.name() : QStringLiteral("#bbbbbb")));
    m_countLabel->setText(QStringLiteral("可兑换积分:%1").arg(MyDollModel::shown(m_model->coinValue())));
    QFont font = m_countLabel->font();
    // Set on every pass, so a cell given another doll also loses an old strike-through. Only
    // status "1" leaves the points unstruck.
    font.setStrikeOut(code != QLatin1String("1"));
    m_countLabel->setFont(font);
}
