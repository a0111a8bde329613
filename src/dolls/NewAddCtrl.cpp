/*
 * Builds the delivery address form, fills it from the stored JSON address and posts the edited
 * values. The region is kept in three strings, province, city and county, which the stored address
 * or the picker sets; showArea only renders them, while validation and saving read the strings
 * themselves. Tapping the area row opens the picker, whose choice comes back through
 * chinaPlckerViewDelegateChinaModel. Saving runs from saveBtnAction, which checks the required
 * fields, to saveAddressReq, which leaves the screen when the reply is ok.
 */
#include "dolls/NewAddCtrl.h"

#include "dolls/CappedTextView.h"
#include "dolls/DollsReply.h"
#include "dolls/EditingReceiverTableView.h"
#include "dolls/MyDollModel.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/LocalizedStrings.h"
#include "platform/ui/NamedImage.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScreenMetrics.h"
#include "services/DataUtil.h"
#include "services/RavaveTools.h"
#include "widgets/OverlayRequest.h"
#include "widgets/TapArea.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace clawplay;

namespace {

constexpr int kSectionGap = 10;
constexpr int kRowHeight = 50;
constexpr int kTextRowHeight = 70;
constexpr int kCaptionWidth = 90;
const QString kFieldStyle = QStringLiteral("border: none; background: transparent; color: #333333;");

// The height is capped at 50, so in a 70 high row the caption lines up with the top of the text
// instead of the middle. It lets the mouse through so that a tap on it counts as a tap on the row.
QLabel *caption(QWidget *row, const QString &text, int height)
{
    auto *label = new QLabel(text, row);
    label->setTextFormat(Qt::PlainText);
    label->setFont(systemFont(15));
    label->setStyleSheet(QStringLiteral("color: #595959;"));
    label->setGeometry(15, 0, kCaptionWidth, std::min(height, kRowHeight));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

// The name serves as object name and as the style's #id selector, which keeps the border and
// background off the row's children. Names must therefore differ between rows and be valid
// selectors.
QWidget *makeRow(QWidget *content, int y, int height, const QString &name)
{
    auto *row = new QWidget(content);
    row->setObjectName(name);
    row->setAttribute(Qt::WA_StyledBackground);
    row->setStyleSheet(
        QStringLiteral("#%1 { background: white; border-bottom: 1px solid #eeeeee; }").arg(name));
    row->setGeometry(0, y, ScreenMetrics::current().width, height);
    return row;
}

} // namespace

NewAddCtrl::NewAddCtrl(QWidget *parent) : ViewController(parent) {}

NewAddCtrl::~NewAddCtrl() = default;

void NewAddCtrl::viewDidLoad()
{
    setObjectName(QStringLiteral("NewAddCtrl"));
    setBackgroundColor(QColor(0xf0, 0xf1, 0xf2));
    // The fields must exist before the stored values are written into them.
    initViews();
    const QString stored = DataUtil::curUserAddressInfo();
    if (RavaveTools::isBlankString(stored))
        return;
    const QJsonValue parsed = RavaveTools::dicFromjsonStr(stored);
    // Stored text that is no JSON object is treated like no address: the form stays empty and
    // m_hasAddress is not set.
    if (!parsed.isObject())
        return;
    m_curUserAddressInfo = parsed.toObject();
    m_hasAddress = true;
    // A missing or null key becomes an empty string, so an incomplete address still fills the
    // fields it has.
    const auto value = [this](const char *key) {
        return MyDollModel::shown(m_curUserAddressInfo.value(QLatin1String(key)));
    };
    m_nameTextField->setText(value("realName"));
    m_telTextField->setText(value("phoneNumber"));
    m_otherTextField->setPlainText(value("remarks"));
    m_addressText->setPlainText(value("detailedAddress"));
    m_provinceStr = value("province");
    m_cityStr = value("city");
    m_areaStr = value("county");
    showArea();
}

void NewAddCtrl::initViews()
{
    const ScreenMetrics &screen = ScreenMetrics::current();
    const int w = screen.width;
    m_tableView = new EditingReceiverTableView(this);
    m_tableView->setGeometry(0, 0, w, height() - 50);
    QWidget *content = m_tableView->content();
    QPointer<NewAddCtrl> guard(this);

    // The four rows start at 10, 60, 110 and 160 and end at 230; the remarks row follows at 240,
    // and with its closing gap the content needs 320.
    int y = kSectionGap;
    const struct
    {
        const char *caption;
        int height;
    } rows[] = {{"收货人", kRowHeight},
                {"手机号码", kRowHeight},
                {"所在地区", kRowHeight},
                {"详细地址", kTextRowHeight}};
    for (int i = 0; i < 4; ++i) {
        QWidget *row = makeRow(content, y, rows[i].height, QStringLiteral("row%1").arg(i));
        caption(row, QString::fromUtf8(rows[i].caption), rows[i].height);
        m_rows.append(row);
        y += rows[i].height;
    }
    y += kSectionGap;
    QWidget *remarksRow = makeRow(content, y, kTextRowHeight, QStringLiteral("row4"));
    caption(remarksRow, QStringLiteral("备注"), kTextRowHeight);
    m_rows.append(remarksRow);
    y += kTextRowHeight + kSectionGap;
    // Never lower than the table, so the content fills it even when the rows do not.
    content->resize(w, std::max(y, m_tableView->height()));

    // On a 375 wide screen the fields start at 105 and are 255 wide, which leaves a margin of 15
    // on the right.
    const int fieldX = 15 + kCaptionWidth;
    const int fieldWidth = w - fieldX - 15;
    m_nameTextField = new QLineEdit(m_rows[0]);
    m_nameTextField->setObjectName(QStringLiteral("nameTextField"));
    m_nameTextField->setPlaceholderText(QStringLiteral("请输入收货人姓名"));
    m_telTextField = new QLineEdit(m_rows[1]);
    m_telTextField->setObjectName(QStringLiteral("telTextField"));
    m_telTextField->setPlaceholderText(QStringLiteral("请输入手机号码"));
    m_telTextField->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    for (QLineEdit *field : {m_nameTextField, m_telTextField}) {
        field->setGeometry(fieldX, 0, fieldWidth, kRowHeight);
        field->setFont(systemFont(15));
        field->setStyleSheet(kFieldStyle);
        field->setMaxLength(kTextViewCap);
        // The return key resigns the field.
        connect(field, &QLineEdit::returnPressed, field, [field] { field->clearFocus(); });
    }

    m_provieceLabel = new QLabel(m_rows[kAreaRow]);
    m_provieceLabel->setObjectName(QStringLiteral("provieceLabel"));
    m_provieceLabel->setTextFormat(Qt::PlainText);
    m_provieceLabel->setFont(systemFont(15));
    m_provieceLabel->setStyleSheet(QStringLiteral("color: #333333;"));
    // The 20 taken off keep the text clear of the arrow: at a width of 375 the label ends at 340
    // and the arrow starts at 353.
    m_provieceLabel->setGeometry(fieldX, 0, fieldWidth - 20, kRowHeight);
    auto *arrow = new QLabel(m_rows[kAreaRow]);
    arrow->setPixmap(NamedImage::pixmap(QStringLiteral("CellDetail_Arrow.png"), QSize(7, 12)));
    arrow->setGeometry(w - 15 - 7, (kRowHeight - 12) / 2, 7, 12);
    // The label and arrow cover part of the row, so they pass the mouse on to the tap area beneath
    // them.
    m_provieceLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
    for (int i = 0; i < m_rows.size(); ++i) {
        // A tap on a row ends editing; the area row then opens the picker.
        auto *tap = new TapArea(m_rows[i], [guard, i] {
            if (guard)
                guard->didSelectRow(i);
        });
        tap->setGeometry(m_rows[i]->rect());
        // Lowered beneath the row's other children so the line edits keep their own clicks. The
        // two text views are created after this loop and so lie above it anyway.
        tap->lower();
    }

    m_addressText = new CappedTextView(kTextViewCap, m_rows[3]);
    m_addressText->setObjectName(QStringLiteral("addressText"));
    m_addressText->setPlaceholderText(QStringLiteral("请输入详细地址"));
    m_otherTextField = new CappedTextView(kTextViewCap, m_rows[4]);
    m_otherTextField->setObjectName(QStringLiteral("otherTextField"));
    m_otherTextField->setPlaceholderText(QStringLiteral("选填"));
    for (CappedTextView *view : {m_addressText, m_otherTextField}) {
        // Shifted 4 to the left and widened by 4, so the right edge still matches the line edits:
        // 101 + 259 = 360 on a 375 wide screen.
        view->setGeometry(fieldX - 4, 8, fieldWidth + 4, kTextRowHeight - 16);
        view->setFont(systemFont(15));
        view->setStyleSheet(kFieldStyle);
        view->setReturnBlock([guard] {
            // Giving the screen the focus takes it away from the text view, which ends editing.
            if (guard)
                guard->setFocus();
        });
    }

    // Parented to the screen and not to the table's content, so it does not move with the rows;
    // the table is 50 shorter than the form to leave room for it.
    m_saveButton = new QPushButton(QStringLiteral("保存"), this);
    m_saveButton->setObjectName(QStringLiteral("saveButton"));
    m_saveButton->setFont(boldSystemFont(16));
    m_saveButton->setStyleSheet(
        QStringLiteral("QPushButton { background: white; color: #ff7043; border: none; }"));
    m_saveButton->setGeometry(0, screen.height - 50 - 64, w, 50);
    connect(m_saveButton, &QPushButton::clicked, this, &NewAddCtrl::saveBtnAction);
}

// The label is cleared only when all three parts are blank. A blank county is left out with its
// slash, giving "province/city" instead of "province/city/".
void NewAddCtrl::showArea()
{
    if (RavaveTools::isBlankString(m_provinceStr) && RavaveTools::isBlankString(m_cityStr) &&
        RavaveTools::isBlankString(m_areaStr)) {
        m_provieceLabel->clear();
        return;
    }
    if (RavaveTools::isBlankString(m_areaStr))
        m_provieceLabel->setText(QStringLiteral("%1/%2").arg(m_provinceStr, m_cityStr));
    else
        m_provieceLabel->setText(QStringLiteral("%1/%2/%3").arg(m_provinceStr, m_cityStr, m_areaStr));
}

void NewAddCtrl::didSelectRow(int row)
{
    // Only a focus inside this form is cleared; another widget of the application keeps its own.
    if (QWidget *focus = QApplication::focusWidget(); focus && isAncestorOf(focus))
        focus->clearFocus();
    if (row == kAreaRow)
        ChinaPlckerView::customChinaPicker(this, this);
}

// A null choice leaves the current area as it is. The names are copied into the form's strings, so
// the model is not needed after the call.
void NewAddCtrl::chinaPlckerViewDelegateChinaModel(ChinaArea *chinaModel)
{
    if (!chinaModel)
        return;
    m_provinceStr = chinaModel->provinceModel.NAME;
    m_cityStr = chinaModel->cityModel.NAME;
    m_areaStr = chinaModel->areaModel.NAME;
    showArea();
}

void NewAddCtrl::backButtonAction()
{
    if (NavigationController *navigation = navigationController())
        navigation->popViewControllerAnimated(true);
}

// Remarks and county may stay blank, and the phone number is checked for being filled in, not for
// its format.
void NewAddCtrl::saveBtnAction()
{
    // The area is checked on the province itself: the label's slashes are never blank.
    if (RavaveTools::isBlankString(m_nameTextField->text()) ||
        RavaveTools::isBlankString(m_telTextField->text()) || RavaveTools::isBlankString(m_provinceStr) ||
        RavaveTools::isBlankString(m_addressText->text())) {
        RavaveTools::showTipAlert(QStringLiteral("提示"), QStringLiteral("输入不能有空！"));
        return;
    }
    saveAddressReq();
}

void NewAddCtrl::saveAddressReq()
{
    const QJsonObject params{
        {QStringLiteral("city"), m_cityStr},
        {QStringLiteral("county"), RavaveTools::isBlankString(m_areaStr) ? QString() : m_areaStr},
        {QStringLiteral("detailedAddress"), m_addressText->text()},
        {QStringLiteral("phoneNumber"), m_telTextField->text()},
        {QStringLiteral("province"), m_provinceStr},
        {QStringLiteral("realName"), m_nameTextField->text()},
        {QStringLiteral("remarks"), m_otherTextField->text()}};
    QPointer<NewAddCtrl> guard(this);
    OverlayRequest::post(
        QStringLiteral("address/update"), params, localizedString(QStringLiteral("modifying")), this,
        [guard](const QJsonObject &reply) {
            if (DollsReply::isOk(reply)) {
                if (NavigationController *navigation = guard->navigationController())
                    navigation->popViewControllerAnimated(true);
            } else if (DollsReply::isFail(reply)) {
                DollsReply::handleFail(guard, reply, DollsReply::tipTitle());
            }
            // Popping the screen or handling the failure may have destroyed the form, so the guard
            // is tested again before the signal is emitted.
            if (guard)
                emit guard->saveReplied();
        },
        [guard] {
            // The form stays open and its fields are left alone, so the player can press save
            // again.
            DollsReply::showNetworkFail();
            emit guard->saveReplied();
        });
}
