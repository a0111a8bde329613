/*
 * Lets the user pick a province, a city and a district in three columns on a panel above a dimmed
 * background. The selected ids drive the columns: the data source queries ChinaArea by them on
 * each request, and didSelectRow() updates them from left to right before it reloads the columns
 * that depend on them. The resulting choice lives in the ChinaArea object, which the delegate
 * receives after a handled selection and on confirming. Showing and hiding chain two animations,
 * the panel's slide and then the dimming.
 */
#include "dolls/ChinaPlckerView.h"

#include "platform/ui/Animations.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/LocalizedStrings.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/ScreenMetrics.h"
#include "services/RavaveTools.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QSequentialAnimationGroup>
#include <QVariantAnimation>

using namespace clawplay;

namespace {

constexpr int kStepMs = 250;
constexpr qreal kDimmed = 0.2;
const QColor kDimColour(45, 47, 56);
const char *const kTagProperty = "tag";
// The view is this much shorter than the screen. initPickerView() and showChinaPickerView() both
// subtract it and must agree, or the panel would slide to a place other than the one it was laid
// out at.
constexpr int kBar = 64;
const QString kAreasRestored = QStringLiteral("地区数据已损坏，已重新载入");
const QString kAreasUnreadable = QStringLiteral("地区数据已损坏，暂时无法选择地区");

// Ends editing in the window: the keyboard goes.
void endEditing(QWidget *widget)
{
    if (QWidget *focus = QApplication::focusWidget(); focus && widget && focus->window() == widget->window())
        focus->clearFocus();
}

} // namespace

// Reuses a tagged picker among the direct children of superView, so opening it again keeps the
// earlier choice and changes only the delegate. A new picker is owned by superView as its parent;
// without a superView the result is null.
ChinaPlckerView *ChinaPlckerView::customChinaPicker(ChinaPlckerViewDelegate *delegate, QWidget *superView)
{
    if (!superView)
        return nullptr;
    for (QObject *child : superView->children()) {
        auto *kept = qobject_cast<ChinaPlckerView *>(child);
        if (kept && kept->property(kTagProperty).toInt() == kTag) {
            kept->setDelegate(delegate);
            kept->showChinaPickerView();
            return kept;
        }
    }
    // The empty path makes the constructor use the shipped database.
    auto *picker = new ChinaPlckerView(QString(), superView);
    picker->setDelegate(delegate);
    picker->setProperty(kTagProperty, kTag);
    picker->showChinaPickerView();
    return picker;
}

ChinaPlckerView::ChinaPlckerView(const QString &dbPath, QWidget *parent)
    : QWidget(parent),
      m_chinaModel(dbPath.isEmpty() ? std::make_unique<ChinaArea>() : std::make_unique<ChinaArea>(dbPath))
{
    setObjectName(QStringLiteral("ChinaPlckerView"));
    // The queued call may be delivered after the picker is gone, so it holds a guarded pointer
    // instead of `this`.
    QPointer<ChinaPlckerView> guard(this);
    m_chinaModel->setDamageHandler([guard](ChinaArea::Repair repair) {
        // Told after the query that found the damage, outside the column being drawn or turned.
        QMetaObject::invokeMethod(
            guard,
            [guard, repair] {
                if (guard)
                    guard->tellDamage(repair);
            },
            Qt::QueuedConnection);
    });
    // Runs after the handler is set because it makes the first queries: damage found while
    // building is reported too, and the queued report arrives once m_pickerView exists.
    initPickerView();
}

void ChinaPlckerView::tellDamage(ChinaArea::Repair repair)
{
    RavaveTools::showTipAlert(localizedString(QStringLiteral("tip")),
                              repair == ChinaArea::Repair::Restored ? kAreasRestored : kAreasUnreadable);
    // A fresh copy answers every column again.
    if (repair == ChinaArea::Repair::Restored)
        m_pickerView->reloadAllComponents();
}

ChinaPlckerView::~ChinaPlckerView() = default;

void ChinaPlckerView::initPickerView()
{
    const ScreenMetrics &screen = ScreenMetrics::current();
    const int w = screen.width;
    const int h = screen.height - kBar;
    // Set before the data source is installed, since the city column lists the children of
    // province 2 and the district column those of city 52. Each is looked up separately, so the
    // three must be changed together to remain one chain.
    m_selectedProvinceID = QStringLiteral("2");
    m_selectedCityID = QStringLiteral("52");
    m_selectedAreaID = QStringLiteral("500");
    m_chinaModel->provinceModel = m_chinaModel->getProvinceDataByID(m_selectedProvinceID);
    m_chinaModel->cityModel = m_chinaModel->getCityDataByID(m_selectedCityID);
    m_chinaModel->areaModel = m_chinaModel->getAreaDataByID(m_selectedAreaID);

    setGeometry(0, 0, w, h);
    hide();
    m_hideView = new QWidget(this);
    m_hideView->setObjectName(QStringLiteral("hideView"));
    m_hideView->setGeometry(0, 0, w, h);
    // A plain QWidget has no clicked signal, so eventFilter() picks up the taps on the background.
    m_hideView->installEventFilter(this);
    m_addPickVview = new QWidget(this);
    m_addPickVview->setObjectName(QStringLiteral("addPickVview"));
    m_addPickVview->setAttribute(Qt::WA_StyledBackground);
    m_addPickVview->setStyleSheet(QStringLiteral("#addPickVview { background: white; }"));
    m_addPickVview->setGeometry(0, h - kPanelHeight, w, kPanelHeight);
    auto *bar = new QWidget(m_addPickVview);
    bar->setGeometry(0, 0, w, kBarHeight);
    m_sureButton = new QPushButton(QStringLiteral("确定"), bar);
    m_sureButton->setObjectName(QStringLiteral("sureButton"));
    m_sureButton->setFlat(true);
    m_sureButton->setFont(systemFont(16));
    m_sureButton->setStyleSheet(
        QStringLiteral("QPushButton { color: black; border: none; background: transparent; }"));
    m_sureButton->setGeometry(w - 70, 0, 60, kBarHeight);
    connect(m_sureButton, &QPushButton::clicked, this, &ChinaPlckerView::btnClick);

    m_pickerView = new PickerView(m_addPickVview);
    m_pickerView->setGeometry(0, kBarHeight, w, 216);
    // Integer division: a width of 375 gives 355 / 3 = 118 for each column.
    m_pickerView->setComponentWidth((w - 20) / 3);
    m_pickerView->setRowHeight(30);
    m_pickerView->setRowFont(systemFont(14));
    m_pickerView->setRowColour(QColor::fromRgbF(0.2, 0.2, 0.2));
    // Both callbacks query afresh instead of keeping lists, so a reload follows the current ids
    // without further work. value(row) yields an empty record for a row out of range, which shows
    // as blank text.
    m_pickerView->setDataSource(
        [this](int component) -> int {
            switch (component) {
            case 0:
                return static_cast<int>(m_chinaModel->getAllProvinceData().size());
            case 1:
                return static_cast<int>(m_chinaModel->getCityDataByParentID(m_selectedProvinceID).size());
            case 2:
                return static_cast<int>(m_chinaModel->getAreaDataByParentID(m_selectedCityID).size());
            default:
                return 0;
            }
        },
        [this](int row, int component) -> QString {
            switch (component) {
            case 0:
                return m_chinaModel->getAllProvinceData().value(row).NAME;
            case 1:
                return m_chinaModel->getCityDataByParentID(m_selectedProvinceID).value(row).NAME;
            case 2:
                return m_chinaModel->getAreaDataByParentID(m_selectedCityID).value(row).NAME;
            default:
                return {};
            }
        });
    m_pickerView->setNumberOfComponents(3);
    m_pickerView->didSelectRow = [this](int row, int component) { didSelectRow(row, component); };
    for (int component = 0; component < 3; ++component)
        m_pickerView->selectRow(0, component, true);
}

void ChinaPlckerView::setDimming(qreal alpha)
{
    // Remembered as the start of the next dimTo(): hiding while the shade stands at 0.1 fades from
    // 0.1, without a jump to the full 0.2.
    m_dimming = alpha;
    QColor colour = kDimColour;
    colour.setAlphaF(alpha);
    m_hideView->setAutoFillBackground(true);
    QPalette palette = m_hideView->palette();
    palette.setColor(QPalette::Window, colour);
    m_hideView->setPalette(palette);
    m_hideView->update();
}

// Used when the selected city lists no districts. The id and name are empty but not null, unlike
// those of a record that was not found.
AreaModel ChinaPlckerView::emptyArea()
{
    return {QStringLiteral("3"), QString(""), QString(""), QStringLiteral("9")};
}

void ChinaPlckerView::chooseFirstArea()
{
    const QList<AreaModel> areas = m_chinaModel->getAreaDataByParentID(m_selectedCityID);
    m_chinaModel->areaModel = areas.isEmpty() ? emptyArea() : areas.first();
}

// A turn of one column puts those to its right back on their first row. Turning the province
// column to row 3, for example, takes the fourth province, its first city and that city's first
// district. The delegate is told once, at the end, when all three records agree.
void ChinaPlckerView::didSelectRow(int row, int component)
{
    switch (component) {
    case 0: {
        const ProvinceModel province = m_chinaModel->getAllProvinceData().value(row);
        // Must change before column 1 reloads, because the data source lists the cities by this
        // id.
        m_selectedProvinceID = province.ID;
        m_pickerView->reloadComponent(1);
        m_pickerView->selectRow(0, 1, true);
        m_chinaModel->provinceModel = province;
        // A province without cities leaves the city empty rather than reading past the list.
        const QList<CityModel> cities = m_chinaModel->getCityDataByParentID(m_selectedProvinceID);
        m_chinaModel->cityModel =
            cities.isEmpty() ? CityModel{QStringLiteral("2"), QString(""), QString(""), m_selectedProvinceID}
                             : cities.first();
        // Needed before column 2 reloads. For a province without cities it becomes empty, and the
        // districts are then looked up under an empty parent id.
        m_selectedCityID = m_chinaModel->cityModel.ID;
        m_pickerView->reloadComponent(2);
        m_pickerView->selectRow(0, 2, true);
        chooseFirstArea();
        break;
    }
    case 1: {
        const QList<CityModel> cities = m_chinaModel->getCityDataByParentID(m_selectedProvinceID);
        // The list is queried anew and may be shorter than the column shown, for instance after a
        // failed query. The earlier choice then stands and nothing is reported.
        if (row < 0 || row >= cities.size())
            return;
        m_selectedCityID = cities.at(row).ID;
        m_pickerView->reloadComponent(2);
        m_pickerView->selectRow(0, 2, true);
        m_chinaModel->cityModel = cities.at(row);
        chooseFirstArea();
        break;
    }
    case 2: {
        const QList<AreaModel> areas = m_chinaModel->getAreaDataByParentID(m_selectedCityID);
        // A row past the end falls back to the first district.
        m_chinaModel->areaModel = areas.isEmpty() ? emptyArea() : areas.value(row, areas.first());
        break;
    }
    default:
        return;
    }
    report();
}

void ChinaPlckerView::report()
{
    // The delegate gets the picker's own model, not a copy: the picker keeps ownership, and later
    // selections change the same object.
    if (m_delegate)
        m_delegate->chinaPlckerViewDelegateChinaModel(m_chinaModel.get());
}

void ChinaPlckerView::btnClick()
{
    // Reported even when no column was turned, so confirming at once delivers the current choice.
    report();
    hideChinaPickerView();
}

// Closing this way undoes nothing: selections made by turning a column have already been reported.
void ChinaPlckerView::tapClick()
{
    hideChinaPickerView();
}

bool ChinaPlckerView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_hideView && event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // Qt sends the release to the widget that was pressed even if the pointer has left it, so
        // dragging off the background before letting go does not close the picker.
        if (m_hideView->rect().contains(mouse->position().toPoint()))
            tapClick();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void ChinaPlckerView::dimTo(qreal alpha, std::function<void()> done)
{
    auto *dim = new QVariantAnimation(this);
    dim->setStartValue(m_dimming);
    dim->setEndValue(alpha);
    dim->setDuration(kStepMs);
    connect(dim, &QAbstractAnimation::finished, dim, &QObject::deleteLater);
    connect(dim, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { setDimming(value.toReal()); });
    // Kept so that a later show or hide can stop this fade before starting its own.
    m_animation = dim;
    QPointer<ChinaPlckerView> guard(this);
    Animations::run(dim, [guard, alpha, done = std::move(done)] {
        if (!guard)
            return;
        // Sets the exact end value before `done` runs, whatever the last animation step delivered.
        guard->setDimming(alpha);
        if (done)
            done();
    });
}

void ChinaPlckerView::showChinaPickerView()
{
    endEditing(this);
    const int h = ScreenMetrics::current().height - kBar;
    if (m_animation)
        m_animation->stop();
    show();
    raise();
    // The background starts clear and darkens only when the slide has finished.
    setDimming(0);
    QPointer<ChinaPlckerView> guard(this);
    Animations::slide(m_addPickVview, m_addPickVview->pos(), QPoint(0, h - kPanelHeight), kStepMs, [guard] {
        if (guard)
            guard->dimTo(kDimmed, {});
    });
}

void ChinaPlckerView::hideChinaPickerView()
{
    endEditing(this);
    // The full screen height, not the view's: on an 800-high screen the view ends at 736 and the
    // panel goes to 800, beyond the edge where it is clipped.
    const int h = ScreenMetrics::current().height;
    if (m_animation)
        m_animation->stop();
    QPointer<ChinaPlckerView> guard(this);
    Animations::slide(m_addPickVview, m_addPickVview->pos(), QPoint(0, h), kStepMs, [guard] {
        // The inner hide() needs no check of its own, as dimTo() calls it only after testing its
        // guard.
        if (guard)
            guard->dimTo(0.0, [guard] { guard->hide(); });
    });
    // Told without waiting for the slide's callback, so the delegate must not take this as a sign
    // that the widget is already hidden.
    if (m_delegate)
        m_delegate->chinaPickerViewDelegateHidden();
}
