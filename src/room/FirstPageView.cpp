/*
 * Lays out the room's page: a navigation bar with the people present, the video with its badges
 * and win overlay, and the panels below the video. The constructor builds the lasting parts, and
 * the creat methods add panels and the overlay on demand. The set methods store what they are
 * given and refresh the widgets that exist at that moment, so some of them have to follow the
 * creat call whose labels they fill. Clicks and taps leave through std::function members, and user
 * ids and button roles travel as a "tag" property on the widgets.
 */
#include "room/FirstPageView.h"

#include "platform/sdk/WeChatApi.h"
#include "platform/ui/Animations.h"
#include "platform/ui/ScreenMetrics.h"
#include "room/RoomButton.h"
#include "room/RoomImageView.h"
#include "services/ConfigModel.h"
#include "services/DataUtil.h"
#include "services/FirstModel.h"
#include "services/RavaveTools.h"
#include "services/TextForm.h"
#include "widgets/TapArea.h"

#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

namespace clawplay {

namespace {

const QString kAvatarPlaceholder = QStringLiteral("AvatarImgDefault.png");

// Rounds the four values separately, with halves going up: an avatar asked for at 7.5, 7.5 lands
// at 8, 8.
QRect frame(qreal x, qreal y, qreal w, qreal h)
{
    return QRect(qRound(x), qRound(y), qRound(w), qRound(h));
}

QFont systemFont(qreal size, bool bold = false)
{
    QFont font;
    // Sizes are pixels, not points, to match the pixel layout. Several are computed from the
    // screen, and QFont rejects a pixel size of zero or less, so 1 is the floor.
    font.setPixelSize(qMax(1, qRound(size)));
    font.setBold(bold);
    return font;
}

QLabel *makeLabel(QWidget *parent, const QString &hex, const QFont &font, Qt::Alignment alignment)
{
    auto *label = new QLabel(parent);
    // QLabel guesses the format by default and would render markup found in a nickname or doll
    // name; plain text shows it literally.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setAlignment(alignment);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, RavaveTools::colorForHex(hex));
    label->setPalette(palette);
    return label;
}

// A rounded, translucent black plate (the badge of the player at the machine).
class Plate final : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 128));
        painter.drawRoundedRect(rect(), 18, 18);
    }
};

// A plain view painted in one colour (with an alpha).
class Fill final : public QWidget
{
public:
    Fill(QWidget *parent, const QColor &color) : QWidget(parent), m_color(color) {}

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), m_color); }

private:
    QColor m_color;
};

// A text value of the server for a label: blank for anything missing, null or not a text or number.
QString shown(const QJsonValue &value)
{
    if (!value.isString() && !value.isDouble())
        return {};
    const QString text = textForm(value);
    return RavaveTools::isBlankString(text) ? QString() : text;
}

// Accepts a JSON number or a numeric text, so 7 and " 7 " give the same id. Missing, null or
// non-numeric input gives 0, which callers cannot tell from a real 0.
qint64 integer(const QJsonValue &value)
{
    if (value.isDouble())
        return value.toInteger();
    return value.toString().trimmed().toLongLong();
}

// A flag counts as on for the value 1 alone; while there is no configuration object it reads as
// off.
bool configFlag(QJsonValue (FirstModel::*getter)() const)
{
    FirstModel *other = ConfigModel::shareInstance()->otherInfo();
    return other && integer((other->*getter)()) == 1;
}

} // namespace

FirstPageView::FirstPageView(const QRect &rect, QWidget *parent) : QWidget(parent)
{
    setGeometry(rect);
    // W and H are the screen's size, not that of rect. Both init methods compute positions from
    // them, so they must be set first.
    const ScreenMetrics &metrics = ScreenMetrics::current();
    W = metrics.width;
    H = metrics.height;
    initFirstPageViews();
    initNavigationBar();
}

FirstPageView::~FirstPageView() = default;

// A null view or one without the property gives 0, so 0 means "no tag".
int FirstPageView::tagOf(const QObject *view)
{
    return view ? view->property("tag").toInt() : 0;
}

// Looks at direct children, not deeper ones, and gives the first match. A null parent gives
// nullptr, so callers can pass a panel pointer without testing it first.
QWidget *FirstPageView::viewWithTag(QWidget *parent, int tag)
{
    if (!parent)
        return nullptr;
    for (QWidget *child : parent->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (tagOf(child) == tag)
            return child;
    }
    return nullptr;
}

// Invoking an empty std::function throws std::bad_function_call; this test turns an unset callback
// into a no-op.
void FirstPageView::call(const std::function<void()> &block)
{
    if (block)
        block();
}

// The space left under the video, measured from this widget's own height. On a 360 by 640 page the
// video spans 64 to 526, which leaves 114 for the panels.
int FirstPageView::areaHeight() const
{
    return height() - (m_videoControlView->y() + m_videoControlView->height());
}

void FirstPageView::initFirstPageViews()
{
    (new RoomImageView(this, QStringLiteral("FirstBg.png")))->setGeometry(frame(0, 0, W, H));
    // Sizes are given on a 1080 by 1920 grid. On 360 by 640 both factors are one third, so the
    // video is 347 wide and 462 high, and starts 7 from the left.
    const float sx = float(W / 1080.0);
    const float sy = float(H / 1920.0);
    const bool pad = ScreenMetrics::current().isPad;
    float w = 1040 * sx, h = 1386 * sy, x = 20 * sx;
    // A tablet ignores the grid for the video: it takes four fifths of the screen both ways and is
    // centred horizontally.
    if (pad) {
        w = float(W * 4 / 5);
        h = float(H * 4 / 5);
        x = float((W - w) / 2);
    }
    m_videoControlView = new QWidget(this);
    m_videoControlView->setObjectName(QStringLiteral("videoControlView"));
    m_videoControlView->setGeometry(frame(x, 64, w, h));
    // A plain child QWidget does not paint its palette's background unless this is on; without it
    // the page picture would show through wherever nothing covers the view.
    m_videoControlView->setAutoFillBackground(true);
    QPalette black = m_videoControlView->palette();
    black.setColor(QPalette::Window, QColor(0x1b, 0x14, 0x2b));
    m_videoControlView->setPalette(black);

    // The camera-switch badge; its bottom edge lies on the video's middle line.
    const float s = 136 * sy;
    const float badgeX = pad ? float(W - 136 - x) : float(W - 136 * sx - x);
    auto *badge = new RoomImageView(m_videoControlView, QStringLiteral("ChangeBtn.png"));
    badge->setGeometry(frame(badgeX, h / 2 - s, s, s));
    new TapArea(badge, [this] { call(changeVideoBtnBlock); });
    // The tap area was not kept in a variable, so it is fetched back by type. This relies on the
    // badge having a single TapArea. The button is created afterwards and therefore lies above it,
    // and both run the same callback.
    badge->findChild<TapArea *>()->setGeometry(badge->rect());
    auto *switchButton = new RoomButton(badge);
    switchButton->setImage(RoomButton::State::Normal, QStringLiteral("ChangeBtn_Normal.png"));
    switchButton->setImage(RoomButton::State::Highlighted, QStringLiteral("ChangeBtn_Highlight.png"));
    switchButton->setGeometry(frame((s - 34) / 2, (s - 34) / 2, 34, 34));
    connect(switchButton, &QAbstractButton::clicked, this, [this] { call(changeVideoBtnBlock); });
    m_changeImgView = badge;
    m_changeVideoButton = switchButton;

    // The player at the machine.
    m_curUserView = new Plate(m_videoControlView);
    m_curUserView->setGeometry(frame(5, 5, 114, 37));
    // The avatar and the two texts are siblings of the plate rather than its children. They do not
    // follow its visibility, which is why the four are shown and hidden together here and in
    // reloadCurInGameUser().
    m_curUserAvatar = new RoomImageView(m_videoControlView, kAvatarPlaceholder);
    m_curUserAvatar->setGeometry(frame(7.5, 7.5, 32, 32));
    m_curUserAvatar->setMode(RoomImageView::Mode::AspectFill);
    m_curUserAvatar->setCornerRadius(16);
    m_curUserAvatar->setBorder(Qt::gray, 1);
    m_curUserLabel =
        makeLabel(m_videoControlView, QStringLiteral("#ffffff"), systemFont(11, true), Qt::AlignLeft);
    m_curUserLabel->setGeometry(frame(7.5 + 32 + 3, 10, 70, 12));
    m_curUserTipLabel =
        makeLabel(m_videoControlView, QStringLiteral("#ffffff"), systemFont(9, true), Qt::AlignLeft);
    m_curUserTipLabel->setGeometry(frame(7.5 + 32 + 3, 10 + 12 + 4, 62, 10));
    m_curUserTipLabel->setText(QStringLiteral("游戏中"));
    // The id is read from the plate's tag when the tap comes, so one handler serves whichever
    // player reloadCurInGameUser() stored last.
    m_curUserTapArea = new TapArea(m_curUserView, [this] {
        if (avatarTapBtnBlock)
            avatarTapBtnBlock(QString::number(tagOf(m_curUserView)));
    });
    m_curUserTapArea->setGeometry(m_curUserView->rect());
    for (QWidget *view : {m_curUserView, static_cast<QWidget *>(m_curUserAvatar),
                          static_cast<QWidget *>(m_curUserLabel), static_cast<QWidget *>(m_curUserTipLabel)})
        view->hide();
    // The badge's picture and texts let taps through to the plate beneath.
    m_curUserAvatar->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_curUserLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_curUserTipLabel->setAttribute(Qt::WA_TransparentForMouseEvents);

    m_thirtySecLabel = makeLabel(m_videoControlView, QStringLiteral("#ffffff"), systemFont(33, true),
                                 Qt::AlignRight | Qt::AlignVCenter);
    m_thirtySecLabel->setObjectName(QStringLiteral("thirtySecLabel"));
    m_thirtySecLabel->setGeometry(frame(0, h - 10 - 35, w - 10, 35));
    auto *shadow = new QGraphicsDropShadowEffect(m_thirtySecLabel);
    shadow->setColor(QColor(0, 0, 0, 77));
    shadow->setOffset(0, 2);
    shadow->setBlurRadius(3);
    m_thirtySecLabel->setGraphicsEffect(shadow);
    // Stays hidden until creatControlView() shows it along with the control pad.
    m_thirtySecLabel->hide();
}

void FirstPageView::initNavigationBar()
{
    m_navigationBarView = new QWidget(this);
    m_navigationBarView->setObjectName(QStringLiteral("navigationBarView"));
    m_navigationBarView->setGeometry(frame(0, 0, W, 64));
    (new TapArea(m_navigationBarView, [this] { call(backBtnBlock); }))->setGeometry(0, 0, 64, 64);
    // The arrow is just 15 pixels wide, so the 64 by 64 tap area made before it, and thus beneath
    // it, catches presses that land beside it. Both lead to backBtnBlock.
    auto *back = new RoomButton(m_navigationBarView);
    back->setObjectName(QStringLiteral("roomBackButton"));
    back->setImage(RoomButton::State::Normal, QStringLiteral("edit_profile_back.png"));
    back->setGeometry(frame(16, (64 - 15) / 2.0 + 10, 15, 15));
    connect(back, &QAbstractButton::clicked, this, [this] { call(backBtnBlock); });
    m_backButton = back;

    m_avatarScrollView = new QScrollArea(m_navigationBarView);
    m_avatarScrollView->setObjectName(QStringLiteral("avatarScrollView"));
    m_avatarScrollView->setFrameShape(QFrame::NoFrame);
    m_avatarScrollView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_avatarScrollView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_avatarScrollView->setStyleSheet(QStringLiteral("background: transparent;"));
    // The scroll view and the two labels after it have no size until reloadUserScrollViews()
    // places them, because their positions depend on how many people are listed.
    m_avatarScrollView->setGeometry(0, 0, 0, 0);
    m_avatarStrip = new QWidget;
    m_avatarStrip->setAttribute(Qt::WA_TranslucentBackground);
    // The strip was created without a parent; setWidget() makes the scroll area its owner. The
    // area does not resize its widget by default, so reloadUserScrollViews() has to size the strip
    // itself.
    m_avatarScrollView->setWidget(m_avatarStrip);

    m_userCountLabel = makeLabel(m_navigationBarView, QStringLiteral("#ffffff"), systemFont(14, true),
                                 Qt::AlignRight | Qt::AlignVCenter);
    m_userCountLabel->setGeometry(0, 0, 0, 0);
    m_tipLabel = makeLabel(m_navigationBarView, QStringLiteral("#ffffff"), systemFont(10),
                           Qt::AlignRight | Qt::AlignVCenter);
    m_tipLabel->setText(QStringLiteral("在房间"));
    m_tipLabel->setGeometry(0, 0, 0, 0);
    m_navigationBarView->raise();
}

// --- People present ----------------------------------------------------------------------------------

void FirstPageView::reloadUserScrollViews()
{
    // The strip is rebuilt from nothing on each change. The avatars are its direct children, and
    // deleting one takes its tap area along.
    for (QWidget *child : m_avatarStrip->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        delete child;
    const qsizetype n = m_usersArr.size();
    // The width of k avatars of 33 with gaps of 10 between them: 3 give 119 and 5 give 205, the
    // two constants below. The window shows three at most, while the strip holds up to five and
    // scrolls.
    auto span = [](qsizetype k) { return k >= 1 ? 33.0 * k + 10.0 * (k - 1) : 0.0; };
    const qreal width = n < 4 ? span(n) : 119;
    const qreal barWidth = m_navigationBarView->width();
    const QRect strip = frame(barWidth - width - 18, (64 - 33) / 2.0 + 10, width, 33);
    m_avatarScrollView->setGeometry(strip);
    m_avatarStrip->resize(qRound(n < 6 ? span(n) : 205), 33);
    if (m_curUserCounts > 0) {
        // Both labels are right-aligned and end 8 pixels left of the strip, so they shift left as
        // more avatars widen it.
        m_userCountLabel->setGeometry(strip.x() - 8 - 100, strip.y() + 3, 100, 15);
        m_userCountLabel->setText(QStringLiteral("%1人").arg(m_curUserCounts));
        m_tipLabel->setGeometry(strip.x() - 8 - 50, m_userCountLabel->geometry().bottom() + 1 + 3, 50, 11);
        m_tipLabel->setText(QStringLiteral("在房间"));
    }
    // The strip stops at five people, but the figure in the label does not: m_curUserCounts is
    // kept apart from the list and is not derived from its length.
    for (qsizetype i = 0; i < qMin<qsizetype>(n, 5); ++i) {
        const QJsonObject user = m_usersArr.at(i).toObject();
        auto *avatar = new RoomImageView(m_avatarStrip);
        avatar->setGeometry(int(43 * i), 0, 33, 33);
        avatar->setCornerRadius(16);
        avatar->setMode(RoomImageView::Mode::AspectFill);
        const QString path = shown(user.value(QStringLiteral("avatar")));
        // The server value is a path to be put after the prefix. An empty path must stay empty, or
        // the bare prefix would be requested as a picture.
        avatar->setImageUrl(path.isEmpty() ? QString() : RavaveTools::getAvatarPrexifURl() + path,
                            kAvatarPlaceholder);
        avatar->setProperty("tag", int(integer(user.value(QStringLiteral("userId")))));
        avatar->setObjectName(QStringLiteral("stripAvatar"));
        // The tap area is a child of the avatar, so the captured pointer cannot outlive the widget
        // it names.
        auto *tap = new TapArea(avatar, [this, avatar] {
            if (avatarTapBtnBlock)
                avatarTapBtnBlock(QString::number(tagOf(avatar)));
        });
        tap->setGeometry(avatar->rect());
        // A child added to a parent that is already visible stays hidden until shown explicitly.
        avatar->show();
    }
}

// Replaces the list and records that one has arrived, even an empty one; setAddUserInfo() checks
// this before adding to it. The head count is left as it is.
void FirstPageView::setUsersArr(const QJsonArray &users)
{
    m_usersArr = users;
    m_hasUsersArr = true;
    reloadUserScrollViews();
}

void FirstPageView::setAddUserInfo(const QJsonObject &user)
{
    m_addUserInfo = user;
    const qint64 id = integer(user.value(QStringLiteral("userId")));
    bool present = false;
    for (const QJsonValue &entry : m_usersArr)
        present |= integer(entry.toObject().value(QStringLiteral("userId"))) == id;
    // Somebody already counted (an echo of the list, a second connection) is not counted twice.
    if (!present) {
        // Before a list has been set, a newcomer raises the count without entering the list.
        // Afterwards newcomers go to the front, which puts them among the five avatars drawn.
        if (m_hasUsersArr)
            m_usersArr.prepend(user);
        ++m_curUserCounts;
    }
    reloadUserScrollViews();
}

void FirstPageView::setRemoveUserInfo(const QJsonObject &user)
{
    m_removeUserInfo = user;
    const qint64 id = integer(user.value(QStringLiteral("userId")));
    // Walks backwards because removeAt() moves the later entries down; going forwards would skip
    // the one after a removed entry. Duplicates of the id go too.
    for (qsizetype i = m_usersArr.size() - 1; i >= 0; --i) {
        if (integer(m_usersArr.at(i).toObject().value(QStringLiteral("userId"))) == id)
            m_usersArr.removeAt(i);
    }
    // One departure lowers the count by one, however many entries matched, and the count does not
    // fall below zero.
    m_curUserCounts = qMax<qint64>(0, m_curUserCounts - 1);
    reloadUserScrollViews();
}

// --- Room and player figures ---------------------------------------------------------------------------

void FirstPageView::setCurRoomInfo(const QJsonObject &info)
{
    m_curRoomInfo = info;
    reloadCurRoomInfo();
}

// Room info and appointment info both carry userRoomStatus, and both feed the state button's title
// and the player badge, so whichever arrived last decides what is shown.
void FirstPageView::setAppointmentInfo(const QJsonObject &info)
{
    m_appointmentInfo = info;
    reloadAppointmentInfo();
    reloadCurInGameUser(info);
}

void FirstPageView::reloadCurRoomInfo()
{
    // This label belongs to the panel that creatUserStateView() builds. With no label the info is
    // still stored, and a later reload can show it.
    if (m_needCoinsLabel) {
        const QString cost = shown(m_curRoomInfo.value(QStringLiteral("roomCost")));
        m_needCoinsLabel->setText(
            QStringLiteral("本次:%1币").arg(cost.isEmpty() ? QStringLiteral("0") : cost));
    }
    reloadStateButtonTitle(m_curRoomInfo);
    reloadCurInGameUser(m_curRoomInfo);
}

void FirstPageView::reloadAppointmentInfo()
{
    reloadStateButtonTitle(m_appointmentInfo);
}

// Changes the wording and nothing else: the button's pictures and its click action were fixed by
// the status given to creatUserStateView(). Without that panel there is no button to find, and the
// call does nothing.
void FirstPageView::reloadStateButtonTitle(const QJsonObject &info)
{
    auto *button = qobject_cast<RoomButton *>(viewWithTag(m_userStateView, kStateButtonTag));
    if (!button)
        return;
    const QJsonValue number = info.value(QStringLiteral("myQueuingNumber"));
    const QString queued = shown(number);
    QString title;
    switch (integer(info.value(QStringLiteral("userRoomStatus")))) {
    case 1:
        title = QStringLiteral("开始抓娃娃");
        break;
    case 2:
        // Status 2 with myQueuingNumber 3 reads "当前排队3人"; with a missing or blank number it falls
        // back to "预约".
        title = queued.isEmpty() ? QStringLiteral("预约") : QStringLiteral("当前排队%1人").arg(queued);
        break;
    case 4:
        // Here the key's presence counts, not its value: a null number gives "前面0人", while a
        // missing key gives the start title.
        title = info.contains(QStringLiteral("myQueuingNumber"))
                    ? QStringLiteral("前面%1人").arg(queued.isEmpty() ? QStringLiteral("0") : queued)
                    : QStringLiteral("开始抓娃娃");
        break;
    default:
        // Any other status, and a missing one, which integer() turns into 0, leaves the present
        // title standing.
        return;
    }
    button->setTitle(RoomButton::State::Normal, title);
    button->setTitle(RoomButton::State::Highlighted, title);
}

// Status 1 means that nobody is at the machine and hides the badge; any other value shows it. When
// hidden, the old name and tag stay in place until the next player overwrites them.
void FirstPageView::reloadCurInGameUser(const QJsonObject &info)
{
    const bool free = integer(info.value(QStringLiteral("userRoomStatus"))) == 1;
    for (QWidget *view : {m_curUserView, static_cast<QWidget *>(m_curUserLabel),
                          static_cast<QWidget *>(m_curUserAvatar), static_cast<QWidget *>(m_curUserTipLabel)})
        view->setVisible(!free);
    if (free)
        return;
    m_curUserTipLabel->setText(QStringLiteral("游戏中"));
    m_curUserLabel->setText(shown(info.value(QStringLiteral("inUsingNickName"))));
    m_curUserView->setProperty("tag", int(integer(info.value(QStringLiteral("inUsingUserId")))));
    const QString path = shown(info.value(QStringLiteral("inUsingUserAvatar")));
    m_curUserAvatar->setImageUrl(path.isEmpty() ? QString() : RavaveTools::getAvatarPrexifURl() + path,
                                 kAvatarPlaceholder);
}

void FirstPageView::setCurUserInfo(const QJsonObject &info)
{
    m_curUserInfo = info;
    reloadCurUserInfo();
}

void FirstPageView::reloadCurUserInfo()
{
    // Figures that are not numbers (missing, null, words) leave the stored ones and the label alone.
    auto figure = [](const QJsonValue &value) -> std::optional<qint64> {
        if (value.isDouble())
            return value.toInteger();
        // The ok flag separates a real 0 from unusable text, which integer() cannot do. Here that
        // matters, since a wrong 0 would overwrite the stored balance.
        bool ok = false;
        const qint64 number = value.toString().trimmed().toLongLong(&ok);
        return ok ? std::optional<qint64>(number) : std::nullopt;
    };
    const auto coins = figure(m_curUserInfo.value(QStringLiteral("coins")));
    const auto scores = figure(m_curUserInfo.value(QStringLiteral("scores")));
    // The two figures are handled independently, so a message with coins but no scores updates the
    // coins alone. They are stored even when the label does not exist; creatUserStateView() reads
    // the balance back when it builds one.
    if (coins)
        DataUtil::setRemainCoins(QString::number(*coins));
    if (scores)
        DataUtil::setScores(QString::number(*scores));
    if (coins && m_curCoinsLabel)
        m_curCoinsLabel->setText(QStringLiteral("余额:%1币").arg(*coins));
}

// --- The area below the video --------------------------------------------------------------------------

void FirstPageView::creatUserStateView(int status)
{
    // The panel's sizes follow from the space under the video. For A = 114 on a 360 by 640 page,
    // the state button is S = 54 high and B = 54 / 63 * 168 = 144 wide, and the chat button is a
    // square of C = 44.
    const qreal A = areaHeight();
    const qreal S = H > 568 ? A - 60 : A - 45;
    const qreal B = S / 63 * 168;
    const qreal C = S - 10;
    auto *area = new QWidget(this);
    area->setObjectName(QStringLiteral("userStateView"));
    area->setGeometry(frame(0, m_videoControlView->geometry().bottom() + 1, W, A));
    m_userStateView = area;

    auto *chat = new RoomButton(area);
    chat->setObjectName(QStringLiteral("chatButton"));
    chat->setImage(RoomButton::State::Normal, QStringLiteral("ChatBtn.png"));
    chat->setGeometry(frame(7, H > 568 ? 35 : A - 35 - C, C, C));
    connect(chat, &QAbstractButton::clicked, this, [this] { call(chatBtnBlock); });

    auto *state = new RoomButton(area);
    state->setProperty("tag", kStateButtonTag);
    state->setObjectName(QStringLiteral("stateButton"));
    // The state button is centred between the chat button and the 90 pixels kept at the right for
    // the coins column. With W = 360, C = 44 and B = 144 that is 51 + (360 - 51 - 90 - 144) / 2 =
    // 88.5, rounded to 89.
    const qreal chatRight = 7 + C;
    state->setGeometry(frame(chatRight + (W - chatRight - 90 - B) / 2, W > 568 ? 30 : A - 30 - S, B, S));
    auto images = [state](const QString &normal, const QString &highlight) {
        state->setImage(RoomButton::State::Normal, normal);
        state->setImage(RoomButton::State::Highlighted, highlight);
    };
    // For a status other than 1, 2 or 4 this stays null, and the button gets no picture, title or
    // click handler.
    std::function<void()> *action = nullptr;
    if (status == 1) {
        images(QStringLiteral("Begin_Normal.png"), QStringLiteral("Begin_Highlight.png"));
        state->setTitle(RoomButton::State::Normal, QStringLiteral("开始抓娃娃"));
        state->setTitle(RoomButton::State::Highlighted, QStringLiteral("开始抓娃娃"));
        state->setTitleShadow(true);
        state->setFont(systemFont(S / 3, true));
        action = &beginDragBlock;
    } else if (status == 2 || status == 4) {
        if (status == 2)
            images(QStringLiteral("Appoinment_Normal.png"), QStringLiteral("Appoinment_Highlight.png"));
        else
            images(QStringLiteral("CancelAppoinment_Normal.png"),
                   QStringLiteral("CancelAppoinment_Highlight.png"));
        // No title is set for statuses 2 and 4, because it depends on the queue;
        // reloadStateButtonTitle() has to run after the panel is built.
        state->setTitleInsets(0, 0, -18, 0);
        state->setFont(systemFont(12));
        action = status == 2 ? &appoinmentBlock : &cancelAppoinmentBlock;
    }
    // What is captured is the address of the member, not a copy of the callback, so a callback
    // assigned after the panel was built still takes effect.
    if (action)
        connect(state, &QAbstractButton::clicked, this, [action] { call(*action); });

    const QRect stateFrame = state->geometry();
    // Built without a text: reloadCurRoomInfo() writes the price, so it must run once the panel
    // exists.
    m_needCoinsLabel =
        makeLabel(area, QStringLiteral("#81340a"), systemFont(12), Qt::AlignLeft | Qt::AlignVCenter);
    m_needCoinsLabel->setObjectName(QStringLiteral("needCoinsLabel"));
    m_needCoinsLabel->setGeometry(frame(W - 25 - 65, stateFrame.y(), 70, 13));
    // Spreads two 13-pixel lines and the 20-pixel pay button over the state button's height. At 54
    // the gap is (54 - 26 - 20) / 2 = 4, so the rows start at 0, 17 and 34 and end level with the
    // button.
    const qreal G = (stateFrame.height() - 26 - 20) / 2.0;
    m_curCoinsLabel =
        makeLabel(area, QStringLiteral("#81340a"), systemFont(12), Qt::AlignLeft | Qt::AlignVCenter);
    m_curCoinsLabel->setObjectName(QStringLiteral("curCoinsLabel"));
    m_curCoinsLabel->setGeometry(frame(W - 25 - 65, stateFrame.y() + 13 + G, 80, 13));
    const QString coins = DataUtil::remainCoins();
    m_curCoinsLabel->setText(
        QStringLiteral("余额:%1币").arg(RavaveTools::isBlankString(coins) ? QStringLiteral("0") : coins));
    auto *pay = new RoomButton(area);
    pay->setObjectName(QStringLiteral("payButton"));
    pay->setImage(RoomButton::State::Normal, QStringLiteral("PayBtn.png"));
    pay->setGeometry(frame(W - 25 - 65, m_curCoinsLabel->y() + 13 + G, 58, 20));
    connect(pay, &QAbstractButton::clicked, this, [this] { call(payBtnBlock); });
    // Covers the column from the price line down to the pay button, so tapping a label also leads
    // to payBtnBlock.
    auto *payArea = new TapArea(area, [this] { call(payBtnBlock); });
    payArea->setGeometry(m_needCoinsLabel->x(), m_needCoinsLabel->y(), 80,
                         pay->geometry().bottom() + 1 - m_needCoinsLabel->y());
    area->show();
}

void FirstPageView::creatControlView()
{
    const qreal A = areaHeight();
    // The side of a direction key: two keys, 6 pixels and 10 more fill the height. For A = 114 it
    // is 49, so the up key spans 3 to 52 and the down key 65 to 114.
    const qreal e = (A - 6 - 10) / 2;
    auto *pad = new QWidget(this);
    pad->setObjectName(QStringLiteral("controlView"));
    pad->setGeometry(frame(0, m_videoControlView->geometry().bottom() + 1, W, A));
    m_controlView = pad;
    struct Key
    {
        int tag;
        QRectF rect;
        const char *normal;
        const char *highlight;
    };
    // The cross is centred on the page and then moved 35 to the left to make room for the claw
    // button at the right. The left and right keys sit one key width to either side of this
    // column, at mid height.
    const qreal upX = (W - e) / 2 - 35;
    const Key keys[] = {
        {kUpTag, {upX, 3, e, e}, "UpBtn_Normal.png", "UpBtn_Highlight.png"},
        {kDownTag, {upX, A - e, e, e}, "Down_Normal.png", "Down_Highlight.png"},
        {kLeftTag, {upX - e, (A - e) / 2, e, e}, "Left_Normal.png", "Left_Highlight.png"},
        {kRightTag, {upX + e, (A - e) / 2, e, e}, "Right_Normal.png", "Right_Highlight.png"},
        {kClawTag, {W - 32 - 66, (A - 66) / 2, 66, 66}, "Drag_Normal.png", "Drag_Highlight.png"},
    };
    for (const Key &key : keys) {
        auto *button = new RoomButton(pad);
        button->setProperty("tag", key.tag);
        button->setImage(RoomButton::State::Normal, QString::fromLatin1(key.normal));
        button->setImage(RoomButton::State::Highlighted, QString::fromLatin1(key.highlight));
        button->setGeometry(frame(key.rect.x(), key.rect.y(), key.rect.width(), key.rect.height()));
        // Uses pressed rather than clicked, because movement has to begin when the finger goes
        // down. The button itself is passed on, and its tag tells which key it was.
        connect(button, &QAbstractButton::pressed, this, [this, button] {
            if (controlBtnInBlock)
                controlBtnInBlock(button);
        });
        if (key.tag != kClawTag) {
            // Released inside or outside the button: the claw moves until the finger lifts.
            connect(button, &QAbstractButton::released, this, [this, button] {
                if (controlBtnOutBlock)
                    controlBtnOutBlock(button);
            });
        }
    }
    pad->show();
    m_thirtySecLabel->show();
}

void FirstPageView::creatAgainView()
{
    const qreal A = areaHeight();
    // Two buttons of 136 leave three equal gaps: (360 - 272) / 3 is about 29 on a page 360 wide.
    const qreal d = (W - 272) / 3;
    auto *area = new QWidget(this);
    area->setObjectName(QStringLiteral("againView"));
    area->setGeometry(frame(0, m_videoControlView->geometry().bottom() + 1, W, A));
    m_againView = area;
    auto styled = [](RoomButton *button) {
        button->setTitleShadow(true);
        button->setTitleInsets(0, 0, 4, 0);
        button->setFont(systemFont(17, true));
    };
    RoomButton *share = nullptr;
    // Sharing needs both the configuration flag and an installed WeChat. Otherwise share stays
    // null, which the placing of the again button below relies on.
    if (configFlag(&FirstModel::successShare) && WeChatApi::instance().isInstalled()) {
        share = new RoomButton(area);
        share->setObjectName(QStringLiteral("shareButton"));
        share->setImage(RoomButton::State::Normal, QStringLiteral("Share_Normal.png"), false);
        share->setImage(RoomButton::State::Highlighted, QStringLiteral("Share_Highlight.png"), false);
        share->setTitle(RoomButton::State::Normal, QStringLiteral("分享"));
        share->setTitle(RoomButton::State::Highlighted, QStringLiteral("分享"));
        styled(share);
        share->setGeometry(frame(d, A * 3 / 4 - 56, 136, 56));
        connect(share, &QAbstractButton::clicked, this, [this] { call(shareBtnBlock); });
    }
    auto *again = new RoomButton(area);
    again->setProperty("tag", kAgainButtonTag);
    again->setObjectName(QStringLiteral("againButton"));
    again->setImage(RoomButton::State::Normal, QStringLiteral("Again_Normal.png"), false);
    // The selected state keeps the normal picture; its title "取消" is what tells the two apart.
    again->setImage(RoomButton::State::Selected, QStringLiteral("Again_Normal.png"), false);
    again->setImage(RoomButton::State::Highlighted, QStringLiteral("Again_Highlight.png"), false);
    again->setTitle(RoomButton::State::Normal, QStringLiteral("再来一次(10)"));
    again->setTitle(RoomButton::State::Highlighted, QStringLiteral("再来一次(10)"));
    again->setTitle(RoomButton::State::Selected, QStringLiteral("取消"));
    styled(again);
    // Beside the share button it starts one gap after that button's right edge, 29 + 136 + 29 =
    // 194 on a page 360 wide; alone it is centred.
    again->setGeometry(share ? frame(share->geometry().right() + 1 + d, share->y(), 136, 56)
                             : frame((W - 136) / 2, A * 3 / 4 - 56, 136, 56));
    connect(again, &QAbstractButton::clicked, this, [this] { call(againBtnBlock); });
    auto *hint = makeLabel(area, QStringLiteral("#7f4939"), systemFont(13), Qt::AlignCenter);
    hint->setGeometry(frame(0, A - 11 - 15, W, 15));
    hint->setText(QStringLiteral("您可到“我的”－“我的娃娃”页面查看您抓到的娃娃"));
    area->show();
}

// --- The win overlay ---------------------------------------------------------------------------------

void FirstPageView::showSuccessView()
{
    creatSuccessView();
    Animations::popIn(m_successBgView, 500);
}

void FirstPageView::hideSuccessView()
{
    // The pictures and labels of the overlay are its children, directly or through the name plate,
    // and are destroyed with it.
    delete m_successBgView;
}

void FirstPageView::creatSuccessView()
{
    // One overlay at a time: a new one replaces the one shown.
    delete m_successBgView;
    const QRect video = m_videoControlView->rect();
    // An alpha of 153 out of 255 is 60 percent black, so the video stays visible behind the
    // overlay.
    auto *overlay = new Fill(m_videoControlView, QColor(0, 0, 0, 153));
    overlay->setObjectName(QStringLiteral("successBgView"));
    overlay->setGeometry(video);
    m_successBgView = overlay;
    // Sizes come from the video's width, and the fractions fix the pictures' proportions. For b =
    // 347 the title is 251 by about 101, and the doll's square has a side of 257 and starts near
    // 110, overlapping the title by 20.
    const qreal b = video.width();
    const qreal titleH = (b - 96) * 97 / 240;
    (new RoomImageView(overlay, QStringLiteral("SuccessImgTitle.png")))
        ->setGeometry(frame(47, 29, b - 96, titleH));
    (new RoomImageView(overlay, QStringLiteral("SuccessFloweImg.png")))
        ->setGeometry(frame(15, 80, b - 30, (b - 30) * 1029 / 922));
    // Siblings stack in the order of creation, so the sun turns above the flower picture and
    // behind the doll and the name plate.
    auto *sun = new RoomImageView(overlay, QStringLiteral("SuccessSunImg.png"));
    sun->setGeometry(frame(15, 80, b - 30, (b - 30) * 936 / 922));
    Animations::startRotating(sun, 20000); // half a turn every 10 seconds
    m_dollImgView = new RoomImageView(overlay, QStringLiteral("big_head_default.png"));
    m_dollImgView->setMode(RoomImageView::Mode::AspectFit);
    const qreal dollTop = 29 + titleH - 20;
    m_dollImgView->setGeometry(frame(45, dollTop, b - 90, b - 90));
    // The plate is narrower than the doll picture and shares its lower edge: for b = 347 it is 169
    // wide and about 52 high, covering the bottom strip of the picture.
    const qreal p = b - 90 - 88;
    const qreal plateH = p * 49 / 160;
    auto *plate = new RoomImageView(overlay, QStringLiteral("SuccessNameImg.png"));
    plate->setGeometry(frame(90, dollTop + (b - 90) - plateH, p, plateH));
    const qreal q = p * 16 / 160;
    m_dollNameLabel = makeLabel(plate, QStringLiteral("#282726"), systemFont(q - 1, true), Qt::AlignCenter);
    m_dollNameLabel->setGeometry(frame(0, (plateH - q) / 2, p, q));
    // No name until the doll's own name arrives.
    m_dollNameLabel->setText(QString());
    if (configFlag(&FirstModel::successShareHasCode)) {
        const qreal oh = video.height();
        (new RoomImageView(overlay, QStringLiteral("QRCode.png")))
            ->setGeometry(frame((b - 65) / 2, oh - 65 - 27, 65, 65));
        auto *code = makeLabel(overlay, QStringLiteral("#ffffff"), systemFont(10, true), Qt::AlignCenter);
        code->setGeometry(frame(0, oh - 9 - 11, b, 11));
        code->setText(QStringLiteral("我的邀请码:%1").arg(DataUtil::invitationCode()));
    }
    overlay->show();
    // Lifts the overlay above its siblings in the video view, among them the player badge and
    // m_thirtySecLabel.
    overlay->raise();
}

RoomImageView *FirstPageView::dollImgView() const
{
    return m_dollImgView;
}

// Call this after showSuccessView(): a new overlay starts with the default picture and a blank
// name and does not read the stored doll itself.
void FirstPageView::setCurUserCatchDollInfo(const QJsonObject &doll)
{
    m_curUserCatchDollInfo = doll;
    reloadSuccessView();
}

void FirstPageView::reloadSuccessView()
{
    // Without an overlay there is nothing to fill; the doll stays stored for a later reload.
    if (!m_dollImgView || !m_dollNameLabel)
        return;
    const QString path = shown(m_curUserCatchDollInfo.value(QStringLiteral("avatar")));
    m_dollImgView->setImageUrl(path.isEmpty() ? QString() : RavaveTools::getAvatarPrexifURl() + path,
                               QStringLiteral("HomeCellDefaultImg.png"));
    m_dollNameLabel->setText(shown(m_curUserCatchDollInfo.value(QStringLiteral("dollName"))));
}

} // namespace clawplay
