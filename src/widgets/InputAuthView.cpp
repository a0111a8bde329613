/*
 * Lays out the input-device card from the top down, placing the later parts by the bottom edge of
 * the picture or the line above. The switch only holds a choice: nothing here stores it, and the
 * owner reads it through switchUi() when the button runs its block.
 */
#include "widgets/InputAuthView.h"

#include "platform/ui/LocalizedStrings.h"
#include "platform/ui/list/SwitchControl.h"
#include "services/DataUtil.h"
#include "widgets/AuthCardParts.h"

#include <QColor>
#include <QLabel>
#include <QPushButton>

namespace clawplay {

InputAuthView::InputAuthView(const QRect &frame, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("inputAuthView"));
    setGeometry(frame);
    initViews();
}

void InputAuthView::initViews()
{
    AuthCardParts::styleCard(this);
    const int pictureBottom = AuthCardParts::addTopPicture(this);
    QLabel *line = AuthCardParts::addLine(
        this, pictureBottom + 50, localizedString(QStringLiteral("user_guide_dlg_input_device_content_1")));
    const int lineBottom = line->geometry().bottom() + 1;

    m_switch = new SwitchControl(this);
    m_switch->setObjectName(QStringLiteral("switchUi"));
    m_switch->setGeometry((width() - 60) / 2, lineBottom + 49, 60, 30);
    m_switch->setOnTintColor(QColor::fromString(QStringLiteral("#63C6D3")));
    // Any stored value other than "1", an empty one included, shows the switch off.
    m_switch->setOn(DataUtil::hasInputDevice() == QLatin1String("1"));

    m_btn = AuthCardParts::addNextButton(this, lineBottom + 100, localizedString(QStringLiteral("ok")));
    m_btn->setObjectName(QStringLiteral("btn"));
    connect(m_btn, &QPushButton::clicked, this, [this] {
        // The copy keeps the function alive even if the block replaces itself or removes the card.
        if (auto block = m_closePassEventBlock)
            block();
    });
}

} // namespace clawplay
