/*
 * Shows one won doll and starts its exchange or its shipping request. Loading parses the stored
 * selection into a model, builds the views, fills them from the model and the configuration, and
 * then requests the postage; filling writes straight into the labels, so they must have been built
 * first. Network and dialog callbacks can outlive the screen, so they hold a QPointer and test it
 * before using the screen. Copying the tracking number runs from the event filter through the
 * long-press timer to a small menu, and m_copyEnabled, set while filling, gates that path.
 */
#include "dolls/DollDetailCtrl.h"

#include "dolls/DollImage.h"
#include "dolls/DollsReply.h"
#include "dolls/MyDollCtrl.h"
#include "dolls/ReqSendCtrl.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/LocalizedStrings.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScreenMetrics.h"
#include "platform/ui/Window.h"
#include "services/ConfigModel.h"
#include "services/DataUtil.h"
#include "services/MyDataService.h"
#include "services/RavaveTools.h"
#include "services/TextForm.h"
#include "widgets/LoadViewAccess.h"
#include "widgets/PlainLabel.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>

using namespace clawplay;

namespace {

constexpr int kSectionGap = 10;
constexpr int kRowHeight = 44;
constexpr int kBottomBar = 50;
// The variant that gets the bottom bar. The comparison is exact, so the "_New", "_Sending" and
// "_Send" identifiers build no buttons.
const QString kStoredVariant = QStringLiteral("DollDetailContainerCtrl");

// Spans the screen's width at `y`. The sheet has no selector, so the white also reaches child
// widgets that set no background of their own.
QWidget *whiteBlock(QWidget *parent, int y, int height)
{
    auto *block = new QWidget(parent);
    block->setAttribute(Qt::WA_StyledBackground);
    block->setStyleSheet(QStringLiteral("background: white;"));
    block->setGeometry(0, y, ScreenMetrics::current().width, height);
    return block;
}

// One static row: the caption on the left, the value label on the right, a hairline under it.
QLabel *captionRow(QWidget *section, int index, const QString &caption, const QString &valueName)
{
    const int w = ScreenMetrics::current().width;
    auto *name = PlainLabel::create(section, systemFont(14), QStringLiteral("#595959"));
    name->setText(caption);
    name->setGeometry(15, index * kRowHeight, 120, kRowHeight);
    auto *value = PlainLabel::create(section, systemFont(14), QStringLiteral("#333333"), valueName);
    // Leaves 15 pixels free on the right: on a 375 wide screen the value starts at 120, is 240
    // wide and ends at 360.
    value->setGeometry(120, index * kRowHeight, w - 120 - 15, kRowHeight);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto *line = new QWidget(section);
    line->setAttribute(Qt::WA_StyledBackground);
    line->setStyleSheet(QStringLiteral("background: #eeeeee;"));
    // The hairline takes the last pixel line of its own row, so row 1 draws it at 2 * 44 - 1 = 87
    // and the next row can start at 88.
    line->setGeometry(15, (index + 1) * kRowHeight - 1, w - 15, 1);
    return value;
}

// Entries `from`..`to` of the shipping notes that are there, one a line.
QString noteLines(const QJsonArray &notes, int from, int to)
{
    QStringList lines;
    // The second condition ends the loop early on a short or empty array. Entries that are not
    // strings are skipped, so they leave no blank line.
    for (int i = from; i <= to && i < notes.size(); ++i) {
        if (notes.at(i).isString())
            lines.append(notes.at(i).toString());
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace

DollDetailCtrl::DollDetailCtrl(const QString &variant, QWidget *parent)
    : ViewController(parent), m_variant(variant)
{
}

DollDetailCtrl::~DollDetailCtrl() = default;

void DollDetailCtrl::viewDidLoad()
{
    setObjectName(QStringLiteral("DollDetailCtrl"));
    setBackgroundColor(QColor(0xf0, 0xf1, 0xf2));
    // The doll comes from storage, not from a constructor argument, so the selection has to be
    // stored before this screen loads.
    const QJsonValue stored = RavaveTools::dicFromjsonStr(DataUtil::userSelectDoll());
    m_dollModel = new MyDollModel(this);
    m_dollModel->initWithDataDic(stored);
    buildViews();
    fillViews();
    getPostFeeReq();
}

void DollDetailCtrl::buildViews()
{
    const int w = ScreenMetrics::current().width;
    const bool hasButtons = m_variant == kStoredVariant;
    m_tableView = new QScrollArea(this);
    m_tableView->setObjectName(QStringLiteral("tableView"));
    m_tableView->setFrameShape(QFrame::NoFrame);
    m_tableView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_tableView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // height() is read here and again for the buttons, and nothing in this class lays them out
    // anew on a resize; the screen must have its size before it loads.
    m_tableView->setGeometry(0, 0, w, height() - (hasButtons ? kBottomBar : 0));
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("detailContent"));
    content->setAttribute(Qt::WA_StyledBackground);
    // The id selector keeps the grey on this widget alone; without it the colour would pass down
    // to the blocks and labels inside.
    content->setStyleSheet(QStringLiteral("#detailContent { background: #f0f1f2; }"));
    // The scroll area takes ownership of the content, which is why it was created without a
    // parent.
    m_tableView->setWidget(content);
    // Lets eventFilter() close the copy menu when the list is pressed.
    m_tableView->viewport()->installEventFilter(this);

    int y = kSectionGap;
    QWidget *head = whiteBlock(content, y, 120);
    m_dollImgView = new QLabel(head);
    m_dollImgView->setObjectName(QStringLiteral("dollImgView"));
    m_dollImgView->setGeometry(15, 10, 100, 100);
    m_dollNameLabel = PlainLabel::create(head, boldSystemFont(16), QStringLiteral("#333333"),
                                         QStringLiteral("dollNameLabel"));
    m_dollNameLabel->setGeometry(130, 16, w - 145, 20);
    auto *idCaption = PlainLabel::create(head, systemFont(13), QStringLiteral("#797979"));
    idCaption->setText(QStringLiteral("编号："));
    idCaption->setGeometry(130, 48, 42, 16);
    m_idLabel =
        PlainLabel::create(head, systemFont(13), QStringLiteral("#797979"), QStringLiteral("idLabel"));
    // Starts where the caption ends (130 + 42 = 172) and stops 15 pixels before the right edge,
    // hence w - 187.
    m_idLabel->setGeometry(172, 48, w - 187, 16);
    m_dateLabel =
        PlainLabel::create(head, systemFont(13), QStringLiteral("#797979"), QStringLiteral("dateLabel"));
    m_dateLabel->setGeometry(130, 76, w - 145, 16);
    y += 120 + kSectionGap;

    QWidget *facts = whiteBlock(content, y, 4 * kRowHeight);
    m_statusLabel = captionRow(facts, 0, QStringLiteral("抓取状态"), QStringLiteral("statusLabel"));
    m_countLabel = captionRow(facts, 1, QStringLiteral("数量"), QStringLiteral("countLabel"));
    m_scoresLabel = captionRow(facts, 2, QStringLiteral("可兑换积分"), QStringLiteral("scoresLabel"));
    m_dollStatusLabel = captionRow(facts, 3, QStringLiteral("娃娃状态"), QStringLiteral("dollStatusLabel"));
    y += 4 * kRowHeight + kSectionGap;

    // Shares its `y` with the notes block below. It stays hidden unless fillViews() finds a
    // shipped doll, and then the notes are moved beneath it.
    m_expressSection = whiteBlock(content, y, 2 * kRowHeight);
    m_expressCompany =
        captionRow(m_expressSection, 0, QStringLiteral("快递公司"), QStringLiteral("expressCompany"));
    m_transOrderNum =
        captionRow(m_expressSection, 1, QStringLiteral("快递单号"), QStringLiteral("transOrderNum"));
    // A label has no press signal, so the long press is recognised in eventFilter().
    m_transOrderNum->installEventFilter(this);
    m_expressSection->hide();

    QWidget *notes = whiteBlock(content, y, 170);
    notes->setObjectName(QStringLiteral("notesSection"));
    auto *notesTitle = PlainLabel::create(notes, boldSystemFont(14), QStringLiteral("#333333"));
    notesTitle->setText(QStringLiteral("邮寄说明"));
    notesTitle->setGeometry(15, 12, w - 30, 18);
    m_expressLabel =
        PlainLabel::create(notes, systemFont(12), QStringLiteral("#797979"), QStringLiteral("expressLabel"));
    m_expressLabel->setWordWrap(true);
    m_expressLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_expressLabel->setGeometry(15, 38, w - 30, 66);
    m_contentLabel =
        PlainLabel::create(notes, systemFont(12), QStringLiteral("#ff8064"), QStringLiteral("contentLabel"));
    m_contentLabel->setWordWrap(true);
    m_contentLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_contentLabel->setGeometry(15, 108, w - 30, 50);
    // With the carrier rows hidden the blocks end at 326 + 170 + 10 = 506. A taller scroll area
    // stretches the content to its own height so that the grey fills it.
    content->resize(w, std::max(y + 170 + kSectionGap, m_tableView->height()));

    m_longPress = new QTimer(this);
    // Single shot, so one long press opens the menu once; a new press restarts the interval.
    m_longPress->setSingleShot(true);
    m_longPress->setInterval(kLongPressMs);
    connect(m_longPress, &QTimer::timeout, this, &DollDetailCtrl::longPressCopyAction);

    // Both button pointers stay null from here on in the other variants, so code using them has to
    // test them.
    if (!hasButtons)
        return;
    const int half = w / 2;
    m_exchangeButton = new QPushButton(QStringLiteral("兑换积分"), this);
    m_exchangeButton->setObjectName(QStringLiteral("exchangeButton"));
    m_exchangeButton->setGeometry(0, height() - kBottomBar, half, kBottomBar);
    m_exchangeButton->setFont(boldSystemFont(16));
    m_exchangeButton->setStyleSheet(QStringLiteral(
        "QPushButton { background: white; color: #ff8064; border: none; border-top: 1px solid #e4e4e3; }"));
    connect(m_exchangeButton, &QPushButton::clicked, this, &DollDetailCtrl::changeScoresAction);
    m_sendButton = new QPushButton(QStringLiteral("申请发货"), this);
    m_sendButton->setObjectName(QStringLiteral("sendButton"));
    // Takes the rest of the width instead of another half, so an odd width leaves no gap: 375
    // splits into 187 and 188.
    m_sendButton->setGeometry(half, height() - kBottomBar, w - half, kBottomBar);
    m_sendButton->setFont(boldSystemFont(16));
    m_sendButton->setStyleSheet(
        QStringLiteral("QPushButton { background: #ff8064; color: white; border: none; }"));
    connect(m_sendButton, &QPushButton::clicked, this, &DollDetailCtrl::reqSendAction);
}

void DollDetailCtrl::fillViews()
{
    MyDollModel *doll = m_dollModel;
    DollImage::show(m_dollImgView, MyDollModel::shown(doll->dollPic()),
                    QStringLiteral("HomeCellDefaultImg.png"), DollImage::Mode::AspectFit);
    m_countLabel->setText(QStringLiteral("1"));
    m_idLabel->setText(MyDollModel::shown(doll->dollId()));
    m_dollNameLabel->setText(MyDollModel::shown(doll->dollName()));
    m_dateLabel->setText(MyDollModel::shown(doll->createTime()));
    m_statusLabel->setText(QStringLiteral("抓取成功"));
    m_scoresLabel->setText(MyDollModel::shown(doll->coinValue()));

    const QString code = doll->statusCode();
    const QString text = MyDollModel::statusText(code);
    // A code without a text leaves the status row blank and in its default colour.
    if (!text.isEmpty()) {
        m_dollStatusLabel->setText(text);
        m_dollStatusLabel->setStyleSheet(
            QStringLiteral("color: %1;").arg(MyDollModel::statusColour(code).name()));
    }
    // Code "4" alone reveals the carrier rows. The same flag gates the long press, so a number
    // that is not on show cannot be copied.
    m_copyEnabled = code == QLatin1String("4");
    if (m_copyEnabled) {
        m_expressCompany->setText(MyDollModel::shown(doll->expressName()));
        m_transOrderNum->setText(MyDollModel::shown(doll->expressNumber()));
        m_expressSection->show();
        // The notes move below the carrier's rows.
        if (auto *notes =
                m_expressSection->parentWidget()->findChild<QWidget *>(QStringLiteral("notesSection"))) {
            // QRect::bottom() is the last line inside the rectangle, so 1 is added before the gap.
            // The section covers 326 to 413, which puts the notes at 413 + 1 + 10 = 424.
            notes->move(0, m_expressSection->geometry().bottom() + 1 + kSectionGap);
            QWidget *content = m_expressSection->parentWidget();
            // The content grows to include the moved notes, here to 424 + 170 + 10 = 604, and
            // never shrinks below its earlier height. Without this the end of the notes could not
            // be scrolled to.
            content->resize(content->width(),
                            std::max(content->height(), notes->geometry().bottom() + 1 + kSectionGap));
        }
    }

    // Fewer than five notes (or none before the configuration arrives): the lines that are there.
    FirstModel *other = ConfigModel::shareInstance()->otherInfo();
    const QJsonArray notes = other ? other->expressInfo().toArray() : QJsonArray();
    // The first three entries go into the grey label and the next two into the orange one; each
    // label has a fixed height and wraps its text.
    m_expressLabel->setText(noteLines(notes, 0, 2));
    m_contentLabel->setText(noteLines(notes, 3, 4));

    // A stored doll that is not one (nothing chosen yet) offers no action.
    const bool known = !m_idLabel->text().isEmpty();
    // The buttons exist in the stored variant alone. `known` rests on the id label's text, so this
    // must come after the label has been filled.
    if (m_exchangeButton)
        m_exchangeButton->setEnabled(known);
    if (m_sendButton)
        m_sendButton->setEnabled(known);
}

void DollDetailCtrl::backButtonAction()
{
    if (NavigationController *navigation = navigationController())
        navigation->popViewControllerAnimated(true);
}

void DollDetailCtrl::getPostFeeReq()
{
    // The key window is the preferred host for the loading view; this screen stands in when there
    // is none.
    LoadViewAccess::shareInstance()->showLoadingUI(Window::keyWindow() ? Window::keyWindow() : this,
                                                   localizedString(QStringLiteral("modifying")));
    QPointer<DollDetailCtrl> guard(this);
    MyDataService::requestAFURL(
        RavaveTools::getPrexifURl() + QStringLiteral("doll/postage/fee"), QStringLiteral("POST"),
        QJsonObject{{QStringLiteral("dollCount"), QStringLiteral("0")}}, std::nullopt,
        [guard](const QJsonValue &value) {
            // Comes before any test of `guard`, so the loading view also goes away when the screen
            // was closed while waiting.
            LoadViewAccess::shareInstance()->removeLoadingUI();
            const QJsonObject reply = value.toObject();
            if (DollsReply::isOk(reply)) {
                // Needs no live screen: the postage is stored even if the user has already left.
                ReqSendCtrl::storePostage(reply.value(QStringLiteral("data")).toObject());
            } else if (DollsReply::isFail(reply) && guard) {
                DollsReply::handleFail(guard, reply, DollsReply::tipTitle());
            }
            // Emitted for a reply of either kind, and also for one that is neither ok nor a
            // failure, so a listener learns that the request has ended.
            if (guard)
                emit guard->postFeeReplied();
        },
        [guard](const HttpError &) {
            LoadViewAccess::shareInstance()->removeLoadingUI();
            DollsReply::showNetworkFail();
            if (guard)
                emit guard->postFeeReplied();
        });
}

// Asks first; the exchange request is sent from the confirm callback, and not if the screen has
// gone while the question was open.
void DollDetailCtrl::changeScoresAction()
{
    QPointer<DollDetailCtrl> guard(this);
    DollsReply::confirm(QStringLiteral("兑换积分"), QStringLiteral("确认将该娃娃兑换成积分？"),
                        QStringLiteral("确认"), [guard] {
                            if (guard)
                                guard->exchangeDollToScore();
                        });
}

void DollDetailCtrl::exchangeDollToScore()
{
    QPointer<DollDetailCtrl> guard(this);
    // The helper receives the request, the loading text and the success text together. The
    // callback does no more than announce the end of the exchange, and it tests the guard because
    // the screen may be gone by then.
    DollsReply::postThenReturnToGrid(
        this, QStringLiteral("doll/exchange/score"),
        QJsonObject{{QStringLiteral("dollId"), MyDollModel::shown(m_dollModel->dollId())}},
        localizedString(QStringLiteral("modifying")), QStringLiteral("兑换成功，可到我的积分查看"), [guard] {
            if (guard)
                emit guard->exchangeReplied();
        });
}

void DollDetailCtrl::reqSendAction()
{
    // Checked before the shipping screen is created, so nothing is allocated when there is no
    // controller to push it to.
    NavigationController *navigation = navigationController();
    if (!navigation)
        return;
    auto *send = new ReqSendCtrl;
    // The model is set before the push so that the new screen already has its doll when it
    // appears.
    send->setModel(m_dollModel);
    navigation->pushViewController(send, true);
}

bool DollDetailCtrl::eventFilter(QObject *watched, QEvent *event)
{
    // Watches without consuming: the event goes on to the base class in each case. A press
    // released after 300 ms stops the 500 ms timer, while one held for the full time opens the
    // menu.
    if (watched == m_transOrderNum && m_copyEnabled) {
        if (event->type() == QEvent::MouseButtonPress)
            m_longPress->start();
        else if (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::Leave)
            m_longPress->stop();
    } else if (watched == m_tableView->viewport() && event->type() == QEvent::MouseButtonPress) {
        hideCopyMenu();
    }
    return ViewController::eventFilter(watched, event);
}

void DollDetailCtrl::longPressCopyAction()
{
    // The method is public and can be called without the timer, so it repeats the test of the
    // flag.
    if (!m_copyEnabled)
        return;
    // Drops a menu that is still open, so two never overlap.
    hideCopyMenu();
    // The edit menu, drawn in the window: one item over the number.
    m_copyMenu = new QPushButton(QStringLiteral("复制"), this);
    m_copyMenu->setObjectName(QStringLiteral("copyMenu"));
    m_copyMenu->setFont(systemFont(14));
    m_copyMenu->setStyleSheet(QStringLiteral(
        "QPushButton { background: #333333; color: white; border: none; border-radius: 6px; }"));
    // The label lies inside the scrolled content, so its position is converted to this screen's
    // coordinates, which also takes the scroll offset into account.
    const QRect number(m_transOrderNum->mapTo(this, QPoint(0, 0)), m_transOrderNum->size());
    const int textWidth = m_transOrderNum->fontMetrics().horizontalAdvance(m_transOrderNum->text());
    // The text is right aligned, so the menu is centred on the text and not on the label. With the
    // label's right edge at 359 and a text 100 wide the centre is 309, and the 60 wide menu starts
    // at 279. A text wider than the label counts as the label's width.
    const int centreX = number.right() - std::min(textWidth, number.width()) / 2;
    m_copyMenu->setGeometry(centreX - 30, number.top() - 38, 60, 34);
    connect(m_copyMenu, &QPushButton::clicked, this, [this] {
        copy();
        hideCopyMenu();
    });
    m_copyMenu->show();
    m_copyMenu->raise();
}

void DollDetailCtrl::hideCopyMenu()
{
    // This can run inside the button's own clicked signal, so deletion waits for the event loop.
    // Clearing the pointer at once makes copyMenuButton() report no menu in the meantime.
    if (m_copyMenu)
        m_copyMenu->deleteLater();
    m_copyMenu = nullptr;
}

void DollDetailCtrl::copy()
{
    QGuiApplication::clipboard()->setText(m_transOrderNum->text());
}
