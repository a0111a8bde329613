/*
 * Lays out the microphone prompt card from top to bottom, each part placed from the bottom edge of
 * the one before, and passes a click on the button to the stored callback.
 */
#include "widgets/MicAuthView.h"

#include "platform/ui/Fonts.h"
#include "platform/ui/NamedImage.h"
#include "widgets/AuthCardParts.h"

#include <QLabel>
#include <QPushButton>

namespace clawplay {

MicAuthView::MicAuthView(const QRect &frame, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("micAuthView"));
    setGeometry(frame);
    initViews();
}

void MicAuthView::initViews()
{
    AuthCardParts::styleCard(this);
    const int pictureBottom = AuthCardParts::addTopPicture(this);
    QLabel *line =
        AuthCardParts::addLine(this, pictureBottom + 41, QStringLiteral("为了能正常使用，我们需要："));
    // QRect::bottom() is top + height - 1, so the 1 gives the first free row. The icon then spans
    // 22 rows from lineBottom + 21, and the button starts at lineBottom + 63.
    const int lineBottom = line->geometry().bottom() + 1;

    auto *icon = new QLabel(this);
    icon->setGeometry(90, lineBottom + 21, 22, 22);
    icon->setPixmap(NamedImage::pixmap(QStringLiteral("icon_micphone.png"), QSize(22, 22)));

    auto *micLabel = new QLabel(QStringLiteral("录音权限"), this);
    micLabel->setGeometry(icon->geometry().right() + 1 + 10, lineBottom + 25, 100, 15);
    micLabel->setFont(boldSystemFont(13));
    micLabel->setStyleSheet(QStringLiteral("color: #48B1BF;"));

    m_nextBtn =
        AuthCardParts::addNextButton(this, icon->geometry().bottom() + 1 + 20, QStringLiteral("下一步"));
    m_nextBtn->setObjectName(QStringLiteral("nextBtn"));
    connect(m_nextBtn, &QPushButton::clicked, this, [this] {
        // Calls a local copy, so the running callable stays alive even if it replaces
        // m_micPassEventBlock.
        if (auto block = m_micPassEventBlock)
            block();
    });
}

} // namespace clawplay
