/*
 * Builds a chat screen whose rows come from four sources: the stored history, the welcome text,
 * messages received live and messages sent from the input bar. All four go through addMessage,
 * which puts a time row first when one is due and hands each finished widget to addRow. The row
 * records and row widgets are two lists that share an index, so they must grow and be cleared
 * together. viewDidLoad has to run before anything else touches the list or the input, because it
 * creates those widgets. Requests answer later, so their callbacks hold a QPointer and do nothing
 * once the screen is gone.
 */
#include "personal/CustomerServiceChatCtrl.h"

#include "personal/PersonalKit.h"
#include "personal/SCLoginManager.h"
#include "personal/WrapTextLabel.h"
#include "platform/core/NotificationCenter.h"
#include "platform/net/ImageLoader.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/LocalizedStrings.h"
#include "platform/ui/NamedImage.h"
#include "services/ConfigModel.h"
#include "services/DataUtil.h"
#include "services/FirstModel.h"
#include "services/RavaveTools.h"
#include "widgets/ScreenRotationViewController.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QUrl>
#include <QVBoxLayout>

using namespace clawplay;

// Serves as the sender of the welcome message built in viewDidLoad; avatarFor compares against it
// to keep the service picture.
const QString CustomerServiceChatCtrl::kRobotName = QStringLiteral("机器人客服");

namespace {

// Links the "清空" button to removeAllMessages: the button posts this name and the observer
// registered in viewDidLoad answers it.
const QString kRemoveAll = QStringLiteral("RemoveAllMessages");
// Shared by the list height, the bar geometry and the keyboard handlers, so the bar always meets
// the lower edge of the list.
constexpr int kInputBarHeight = 50;
constexpr int kAvatarSide = 40;

// Chooses the shortest form that is still clear, in local time: the hour alone for today, with
// month and day within this year, with the year otherwise. The calendar day decides, not the
// elapsed time, so a message from 23:59 shows its month and day two minutes later. The text is
// made once, when the row is added, and does not change at midnight.
QString timeText(qint64 ms)
{
    const QDateTime time = QDateTime::fromMSecsSinceEpoch(ms);
    const QDate today = QDate::currentDate();
    if (time.date() == today)
        return time.toString(QStringLiteral("HH:mm"));
    if (time.date().year() == today.year())
        return time.toString(QStringLiteral("MM-dd HH:mm"));
    return time.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

} // namespace

CustomerServiceChatCtrl::CustomerServiceChatCtrl(const QString &conversationChatter, QWidget *parent)
    : ViewController(parent), m_chatter(conversationChatter)
{
}

CustomerServiceChatCtrl::~CustomerServiceChatCtrl() = default;

// Walks the matches from left to right, copying the text between them unchanged and replacing each
// known code. For "a[OK]b" the match covers positions 1 to 5: "a" is copied, the emoji is
// appended, from becomes 5, and the final mid adds "b".
QString CustomerServiceChatCtrl::convertEmoticons(const QString &text)
{
    static const QHash<QString, QString> emoji{
        {QStringLiteral("[微笑]"), QStringLiteral("🙂")},
        {QStringLiteral("[大笑]"), QStringLiteral("😄")},
        {QStringLiteral("[呲牙]"), QStringLiteral("😁")},
        {QStringLiteral("[可爱]"), QStringLiteral("😊")},
        {QStringLiteral("[哭]"), QStringLiteral("😢")},
        {QStringLiteral("[流泪]"), QStringLiteral("😭")},
        {QStringLiteral("[生气]"), QStringLiteral("😠")},
        {QStringLiteral("[惊讶]"), QStringLiteral("😮")},
        {QStringLiteral("[害羞]"), QStringLiteral("😳")},
        {QStringLiteral("[爱心]"), QStringLiteral("❤️")},
        {QStringLiteral("[心碎]"), QStringLiteral("💔")},
        {QStringLiteral("[赞]"), QStringLiteral("👍")},
        {QStringLiteral("[握手]"), QStringLiteral("🤝")},
        {QStringLiteral("[玫瑰]"), QStringLiteral("🌹")},
        {QStringLiteral("[礼物]"), QStringLiteral("🎁")},
        {QStringLiteral("[OK]"), QStringLiteral("👌")},
    };
    // Brackets are excluded inside the match, so in "[[赞]" the first bracket stays as text and the
    // inner code is still found.
    static const QRegularExpression pattern(QStringLiteral("\\[[^\\[\\]]{1,3}\\]"));
    QString result;
    qsizetype from = 0;
    auto it = pattern.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        result += text.mid(from, match.capturedStart() - from);
        // The match itself is the default value, which is what leaves an unknown code in the text.
        result += emoji.value(match.captured(), match.captured());
        from = match.capturedEnd();
    }
    return result + text.mid(from);
}

// A missing or wrongly typed level turns into an empty object, so the chain needs no check at each
// step and ends in a value that is not a string.
QString CustomerServiceChatCtrl::agentAvatarAddress(const QJsonObject &ext)
{
    const QJsonValue avatar = ext.value(QStringLiteral("weichat"))
                                  .toObject()
                                  .value(QStringLiteral("agent"))
                                  .toObject()
                                  .value(QStringLiteral("avatar"));
    if (!avatar.isString() || avatar.toString().isEmpty())
        return {};
    const QString value = avatar.toString();
    if (value.startsWith(QLatin1String("http")))
        return value;
    // The listed characters keep their meaning in the address and are not escaped. "%" is among
    // them so that an existing "%20" is not escaped twice, while a plain space still becomes
    // "%20".
    return QStringLiteral("https:") + QString::fromLatin1(QUrl::toPercentEncoding(value, "/:?=&#%@"));
}

// Creates the widgets first, then connects the client and the notifications, and only then asks
// for the history, since each of those handlers adds or removes rows in the finished list.
void CustomerServiceChatCtrl::viewDidLoad()
{
    setObjectName(QStringLiteral("CustomerServiceChatCtrl"));
    setTitle(QStringLiteral("客服中心"));
    setBackgroundColor(QColor(0xf3, 0xf5, 0xf7));
    const int width = PersonalKit::screenWidth();
    const int height = PersonalKit::screenHeight();
    const int top = ScreenRotationViewController::kBarHeight;

    m_listView = new QScrollArea(this);
    m_listView->setObjectName(QStringLiteral("chatList"));
    m_listView->setFrameShape(QFrame::NoFrame);
    m_listView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_listView->setWidgetResizable(true);
    m_listView->setStyleSheet(QStringLiteral("QScrollArea { background: #f3f5f7; }"));
    m_listView->setGeometry(0, top, width, height - top - kInputBarHeight);
    m_listContent = new QWidget;
    m_listContent->setObjectName(QStringLiteral("chatListContent"));
    m_listContent->setStyleSheet(QStringLiteral("#chatListContent { background: #f3f5f7; }"));
    m_listLayout = new QVBoxLayout(m_listContent);
    m_listLayout->setContentsMargins(0, 8, 0, 8);
    m_listLayout->setSpacing(10);
    // This stretch stays the last item of the layout. It takes up the free height so that a few
    // rows sit at the top, and addRow relies on it when it computes its insert position.
    m_listLayout->addStretch(1);
    m_listView->setWidget(m_listContent);
    // A new row is laid out only after it was added (its height comes from the wrapped text, a pass or two
    // later), so the list follows its end whenever its length changes until the player scrolls it.
    QScrollBar *scroll = m_listView->verticalScrollBar();
    connect(scroll, &QScrollBar::rangeChanged, this, [this](int, int maximum) {
        if (m_followEnd)
            m_listView->verticalScrollBar()->setValue(maximum);
    });
    // actionTriggered comes from the user's scrolling and not from setValue, so the automatic
    // jumps to the end do not switch following off.
    connect(scroll, &QScrollBar::actionTriggered, this, [this] { m_followEnd = false; });

    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("inputBar"));
    bar->setStyleSheet(QStringLiteral("#inputBar { background: #ffffff; border-top: 1px solid #dddddd; }"));
    bar->setGeometry(0, height - kInputBarHeight, width, kInputBarHeight);
    m_input = new QLineEdit(bar);
    m_input->setObjectName(QStringLiteral("chatInput"));
    m_input->setPlaceholderText(QStringLiteral("请输入您的问题"));
    m_input->setMaxLength(500);
    m_input->setFont(systemFont(15));
    m_input->setStyleSheet(QStringLiteral(
        "QLineEdit { border: 1px solid #dddddd; border-radius: 5px; padding: 0 8px; background: #ffffff; }"));
    // The field ends at width - 80 and the button starts at width - 72, which leaves a gap of 8;
    // the button's 62 then leave a margin of 10 on the right. Change these numbers together.
    m_input->setGeometry(10, 8, width - 90, 34);
    m_sendButton = new QPushButton(QStringLiteral("发送"), bar);
    m_sendButton->setObjectName(QStringLiteral("chatSend"));
    m_sendButton->setFont(boldSystemFont(15));
    m_sendButton->setStyleSheet(QStringLiteral(
        "QPushButton { color: #ffffff; background: #ff7a65; border: none; border-radius: 5px; }"));
    m_sendButton->setGeometry(width - 72, 8, 62, 34);
    connect(m_sendButton, &QPushButton::clicked, this, &CustomerServiceChatCtrl::sendText);
    connect(m_input, &QLineEdit::returnPressed, this, &CustomerServiceChatCtrl::sendText);
    // The input bar rides on the keyboard as on a phone.
    Keyboard *keyboard = Keyboard::instance();
    // The bar is the context object, so the connection to the shared keyboard ends with it. On a
    // screen 667 high with a keyboard of 216, the bar moves to 667 - 216 - 50 = 401 and the list
    // is shortened to end there. Scrolling afterwards keeps the latest message visible above the
    // keyboard.
    connect(keyboard, &Keyboard::keyboardWillShow, bar, [bar, height, this](const QRect &frame, int) {
        bar->move(0, height - frame.height() - kInputBarHeight);
        m_listView->setFixedHeight(bar->y() - m_listView->y());
        scrollToEnd();
    });
    connect(keyboard, &Keyboard::keyboardWillHide, bar, [bar, height, this] {
        bar->move(0, height - kInputBarHeight);
        m_listView->setFixedHeight(bar->y() - m_listView->y());
    });

    PersonalKit::initBar(this, QStringLiteral("客服中心"), QStringLiteral("清空"),
                         [] { NotificationCenter::defaultCenter().post(kRemoveAll); });

    // The visitor record this screen sends with its messages.
    m_visitorInfo = {{QStringLiteral("name"), SCLoginManager::shareLoginManager()->nickname()},
                     {QStringLiteral("nickName"), DataUtil::nickName()},
                     {QStringLiteral("desc"), QStringLiteral("IOS用户:%1").arg(DataUtil::userID())}};

    CustomerServiceClient &client = CustomerServiceClient::instance();
    client.startPollingAgent(client.currentUsername());
    // The client's signal can carry other conversations, so messages are filtered by the visitor's
    // user name, which is the conversation id here. A matching message is marked as read at once
    // because it is being shown.
    connect(&client, &CustomerServiceClient::messagesDidReceive, this,
            [this](const QList<CustomerServiceMessage> &messages) {
                CustomerServiceClient &client = CustomerServiceClient::instance();
                for (const CustomerServiceMessage &message : messages) {
                    if (message.conversationId != client.currentUsername())
                        continue;
                    client.markAllMessagesAsRead(message.conversationId);
                    addMessage(message);
                    NotificationCenter::defaultCenter().post(QStringLiteral("EASEMOBNewMessage"));
                }
            });
    NotificationCenter::defaultCenter().addObserver(kRemoveAll, this,
                                                    [this](const Notification &) { removeAllMessages(); });

    // The stored conversation, then the welcome text, shown here only: it is not sent to the service.
    QPointer<CustomerServiceChatCtrl> guard(this);
    client.loadMessages([guard](const QList<CustomerServiceMessage> &history) {
        if (!guard)
            return;
        for (const CustomerServiceMessage &message : history)
            guard->addMessage(message);
        // The configuration may not be there yet; then, or when the text is empty or not a string,
        // the history stands alone.
        FirstModel *other = ConfigModel::shareInstance()->otherInfo();
        const QJsonValue welcome = other ? other->hxWelcome() : QJsonValue();
        if (welcome.isString() && !welcome.toString().isEmpty()) {
            CustomerServiceMessage message;
            message.from = kRobotName;
            message.to = CustomerServiceClient::instance().currentUsername();
            message.conversationId = message.to;
            message.text = convertEmoticons(welcome.toString());
            // The current time puts the welcome after the history and gives it a time row of its
            // own when the last one is more than a minute old.
            message.timestamp = QDateTime::currentMSecsSinceEpoch();
            message.direction = CustomerServiceMessage::Direction::Receive;
            guard->addMessage(message);
        }
    });
    NotificationCenter::defaultCenter().post(QStringLiteral("EASEMOBRemoveBadge"));
}

// An empty result tells addMessage to keep the placeholder. The agent's picture in the extension
// is looked up first and wins over the other rules; messages from the service side without one
// return empty before the visitor's own avatar is considered.
QString CustomerServiceChatCtrl::avatarFor(const CustomerServiceMessage &message) const
{
    const QString agent = agentAvatarAddress(message.ext);
    if (!agent.isEmpty())
        return agent;
    if (message.from == m_chatter || message.from == kRobotName ||
        message.direction == CustomerServiceMessage::Direction::Receive)
        return {};
    // Without an avatar of their own the visitor keeps the default picture.
    return DataUtil::avatar().isEmpty() ? QString() : PersonalKit::avatarAddress(DataUtil::avatar());
}

void CustomerServiceChatCtrl::addMessage(const CustomerServiceMessage &message)
{
    const int width = PersonalKit::screenWidth();
    // The gap is measured from the last time row, not from the last message. With a time row at 0
    // s, a message at 40 s gets none, but one at 70 s does, although only 30 s have passed since
    // its neighbour. qAbs lets a message with an earlier timestamp start a row too, and the flag
    // forces one for the first message after the list was cleared.
    if (!m_hasTimeRow || qAbs(message.timestamp - m_lastTimeRow) > kTimeRowGapMs) {
        m_hasTimeRow = true;
        m_lastTimeRow = message.timestamp;
        auto *timeLabel = new QLabel(timeText(message.timestamp));
        // Message rows and time rows are built before they have a parent; addRow gives them one by
        // inserting them into the layout.
        timeLabel->setTextFormat(Qt::PlainText);
        timeLabel->setAlignment(Qt::AlignCenter);
        timeLabel->setFont(systemFont(11));
        timeLabel->setStyleSheet(QStringLiteral("color: #94a5b6;"));
        timeLabel->setFixedHeight(16);
        addRow({true, timeLabel->text(), {}, false, {}}, timeLabel);
    }
    const bool sent = message.direction == CustomerServiceMessage::Direction::Send;
    const bool agentSide = !sent;
    auto *row = new QWidget;
    row->setObjectName(sent ? QStringLiteral("sentRow") : QStringLiteral("receivedRow"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 0, 12, 0);
    layout->setSpacing(8);
    auto *avatar = new QLabel;
    avatar->setObjectName(QStringLiteral("avatar"));
    avatar->setFixedSize(kAvatarSide, kAvatarSide);
    // Downloaded pictures come in different sizes; scaling the contents fits them into the fixed
    // square without resizing the row.
    avatar->setScaledContents(true);
    const QString placeholderName =
        agentSide ? QStringLiteral("service_icon.png") : QStringLiteral("AvatarImgDefault.png");
    avatar->setPixmap(NamedImage::pixmap(placeholderName, avatar->size()));
    const QString address = avatarFor(message);
    if (!address.isEmpty()) {
        // The row may be deleted by clearRows while its picture is loading, so both callbacks
        // check the label first. The placeholder set above stays until an answer comes, and also
        // when the image is null; a failed load replaces it with the failure picture.
        QPointer<QLabel> target(avatar);
        ImageLoader::instance()->load(
            QUrl(address), avatar,
            [target](const QImage &image) {
                if (target && !image.isNull())
                    target->setPixmap(QPixmap::fromImage(image));
            },
            [target] {
                if (target)
                    target->setPixmap(
                        NamedImage::pixmap(QStringLiteral("imageDownloadFail.png"), target->size()));
            });
    }
    // Wraps anywhere when a word is wider than the bubble: a long line without spaces stays whole.
    auto *bubble = new WrapTextLabel;
    bubble->setObjectName(QStringLiteral("bubble"));
    bubble->setText(message.text);
    bubble->setFont(systemFont(15));
    bubble->setPadding(QMargins(11, 9, 11, 9));
    // Leaves room for an avatar, the row margin of 12 and the spacing of 8 on both sides, and 10
    // more. At a width of 375 that is 375 - 2 * 60 - 10 = 245. The 12 and 8 repeat the layout
    // values above and must change with them.
    bubble->setMaximumWidth(width - 2 * (kAvatarSide + 12 + 8) - 10);
    bubble->setTextColor(sent ? QColor(0xff, 0xff, 0xff) : QColor(0x4c, 0x52, 0x65));
    bubble->setBackground(sent ? QColor(0xff, 0x7a, 0x65) : QColor(0xff, 0xff, 0xff), 8);
    // The position of the stretch decides the side: in front it pushes bubble and avatar to the
    // right edge, behind it holds them at the left.
    if (sent) {
        layout->addStretch(1);
        layout->addWidget(bubble, 0, Qt::AlignTop);
        layout->addWidget(avatar, 0, Qt::AlignTop);
    } else {
        layout->addWidget(avatar, 0, Qt::AlignTop);
        layout->addWidget(bubble, 0, Qt::AlignTop);
        layout->addStretch(1);
    }
    addRow({false, message.text, message.from, sent, address}, row);
}

// Inserts before the closing stretch: with only the stretch present count() is 1 and the first row
// goes to index 0. The layout's widget becomes the owner of the view.
void CustomerServiceChatCtrl::addRow(const RowInfo &info, QWidget *view)
{
    m_rowInfos.append(info);
    m_rowViews.append(view);
    m_listLayout->insertWidget(m_listLayout->count() - 1, view);
    scrollToEnd();
}

// The flag matters more than the jump: the maximum does not yet include a row that was just added,
// so the rangeChanged handler finishes the scroll after layout. A new row therefore also brings
// back a list the player had scrolled up.
void CustomerServiceChatCtrl::scrollToEnd()
{
    m_followEnd = true;
    m_listView->verticalScrollBar()->setValue(m_listView->verticalScrollBar()->maximum());
}

// Deleting a widget also takes it out of the layout, so only the stretch remains and addRow works
// as before. m_lastTimeRow keeps its old value; resetting the flag is what makes the next message
// start with a time row.
void CustomerServiceChatCtrl::clearRows()
{
    qDeleteAll(m_rowViews);
    m_rowViews.clear();
    m_rowInfos.clear();
    m_hasTimeRow = false;
}

// The rows go at once, without waiting for the service's answer.
void CustomerServiceChatCtrl::removeAllMessages()
{
    clearRows();
    CustomerServiceClient::instance().deleteAllMessages({});
}

void CustomerServiceChatCtrl::sendText()
{
    // Trimming only serves the test for blank input; the text is sent with its spaces as typed.
    const QString text = m_input->text();
    if (text.trimmed().isEmpty())
        return;
    QPointer<CustomerServiceChatCtrl> guard(this);
    // The button stays off until the answer arrives, so further clicks send nothing. It is
    // switched on again before the result is looked at, which covers success and failure alike.
    m_sendButton->setEnabled(false);
    CustomerServiceClient::instance().sendTextMessage(
        m_chatter, text, [guard](std::optional<CustomerServiceMessage> sent) {
            if (!guard)
                return;
            guard->m_sendButton->setEnabled(true);
            if (!sent) {
                // The text stays in the input to be sent again.
                RavaveTools::showTipAlert(localizedString(QStringLiteral("tip")),
                                          localizedString(QStringLiteral("network_anomalies")));
                return;
            }
            // The bubble is made from the message the client hands back, not from the typed text,
            // so it appears only after a successful send.
            guard->m_input->clear();
            guard->addMessage(*sent);
        });
}
