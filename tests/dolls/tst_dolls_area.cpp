// The area database as shipped, the area picker over it, and the address form's text views.
#include "Alerts.h"
#include "Screenshots.h"

#include "dolls/CappedTextView.h"
#include "dolls/ChinaArea.h"
#include "dolls/ChinaPlckerView.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Animations.h"
#include "platform/ui/LocalizedStrings.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Records what the picker reports.
class Recorder final : public ChinaPlckerViewDelegate
{
public:
    // The three records are copied into a Report at the moment of the call, so later turns of the
    // picker, which change the model, leave earlier entries as they were.
    void chinaPlckerViewDelegateChinaModel(ChinaArea *chinaModel) override
    {
        reports.append({chinaModel->provinceModel, chinaModel->cityModel, chinaModel->areaModel});
    }
    // Counted rather than flagged, so a test can tell one hide from two: both the confirm button
    // and a tap on the dimmed area are expected to bring exactly 1.
    void chinaPickerViewDelegateHidden() override { ++hidden; }

    struct Report
    {
        AreaRecord province;
        AreaRecord city;
        AreaRecord area;
    };
    QList<Report> reports;
    int hidden = 0;
};

} // namespace

// Qt Test runs the private slots in declaration order. initTestCase() runs once, init() before
// each test and again before each data row, and a slot ending in _data supplies the rows for the
// test of the same name. Windows and pickers are therefore new for each row, while the temporary
// folder and the database copy in the cache folder last for the whole run.
class DollsAreaTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void shippedCounts();
    void knownRows_data();
    void knownRows();
    void firstRowsAreThePickersStart();
    void missingAndRepeatedIds();
    void newPickerReportsItsStart();
    void turningTheProvinceColumn();
    void cityWithoutDistricts();
    void provinceWithoutCities();
    void dimmedTapHidesWithoutReport();
    void secondOpenKeepsChoice();
    void damagedDatabaseIsReopened_data();
    void damagedDatabaseIsReopened();
    void unrepairableDatabaseIsTold();
    void textViewCap_data();
    void textViewCap();
    void returnEndsEditing();

private:
    // A small database of the shipped schema: two provinces, the second without cities; a city without
    // districts; an id that appears twice.
    QString smallDatabase();
    // A child of m_window and deleted with it, so the pointer is good until the next init()
    // replaces both.
    QWidget *m_super = nullptr;
    std::unique_ptr<clawplay::Window> m_window;
    // Shared by the tests of one run; smallDatabase() keeps their files apart by naming them after
    // the running test.
    QTemporaryDir m_dir;
};

// With animations off, the tests can check visibility and positions straight after a click instead
// of waiting for a slide to end.
void DollsAreaTest::initTestCase()
{
    clawplay::Animations::setEnabled(false);
    QVERIFY(m_dir.isValid());
}

void DollsAreaTest::init()
{
    // Assigning the new window deletes the old one together with its children, including m_super
    // and the pickers of the test before. That is why a picker from one test is never handed back
    // in the next.
    m_window = std::make_unique<clawplay::Window>();
    m_super = new QWidget(m_window.get());
    // The host view starts 64 points down and is 603 high, so it ends at 667, the bottom of the
    // screen. The picker is given this view as parent, but its position is checked in window
    // points.
    m_super->setGeometry(0, 64, 375, 667 - 64);
    m_window->show();
}

QString DollsAreaTest::smallDatabase()
{
    // For example "small-cityWithoutDistricts.db". One file per test function keeps the added rows
    // of one test from piling up in another's database.
    const QString path = m_dir.filePath(QStringLiteral("small-%1.db").arg(QTest::currentTestFunction()));
    // QFile::copy() refuses to overwrite, so a file left under this name has to go first or the
    // old rows would stay.
    QFile::remove(path);
    QFile::copy(QStringLiteral(":/data/china_citys_name.db"), path); // the schema and the start rows
    // A file copied out of the Qt resources comes out read-only; without the write permission the
    // inserts below would fail.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    ChinaArea area(path);
    // Picks the insert by table name; a name other than "Province" or "City" goes to the district
    // table.
    const auto add = [&](const char *table, const char *grade, const char *id, const char *name,
                         const char *parent) {
        const AreaRecord record{QString::fromUtf8(grade), QString::fromUtf8(id), QString::fromUtf8(name),
                                QString::fromUtf8(parent)};
        if (qstrcmp(table, "Province") == 0)
            return area.insterProvince(record);
        if (qstrcmp(table, "City") == 0)
            return area.insterCity(record);
        return area.insterArea(record);
    };
    // The rows make three edge cases on top of the copied ones: province 900 has no city naming it
    // as parent, city 950 under province 3 has no district, and two districts share the id 5000.
    // Being added last, the province and the city are expected at the end of their columns.
    add("Province", "1", "900", "无城市省", "1");
    add("City", "2", "950", "无区县市", "3");
    add("Area", "3", "5000", "重复甲", "951");
    add("Area", "3", "5000", "重复乙", "951");
    return path;
}

// Counts by walking down from parent to child, the way the picker reads the data, so a city or
// district whose parent id leads nowhere would be missing from the totals. A province has to have
// a city, but a city may have no districts.
void DollsAreaTest::shippedCounts()
{
    ChinaArea area;
    // The default database has to be a real file on disk, not just a resource.
    QVERIFY(QFile::exists(area.dbPath()));
    QCOMPARE(area.getAllProvinceData().size(), 31);
    int cities = 0;
    int districts = 0;
    for (const ProvinceModel &province : area.getAllProvinceData()) {
        const QList<CityModel> list = area.getCityDataByParentID(province.ID);
        QVERIFY2(!list.isEmpty(), qPrintable(province.NAME));
        cities += list.size();
        for (const CityModel &city : list)
            districts += area.getAreaDataByParentID(city.ID).size();
    }
    QCOMPARE(cities, 342);
    QCOMPARE(districts, 2978);
}

// In the Beijing row the province and the city have the same name, so it also shows that the two
// levels are kept apart.
void DollsAreaTest::knownRows_data()
{
    QTest::addColumn<QString>("province");
    QTest::addColumn<QString>("city");
    QTest::addColumn<QString>("district");
    QTest::newRow("Beijing") << QStringLiteral("北京市") << QStringLiteral("北京市")
                             << QStringLiteral("海淀区");
    QTest::newRow("Guangdong") << QStringLiteral("广东省") << QStringLiteral("深圳市")
                               << QStringLiteral("南山区");
    QTest::newRow("Sichuan") << QStringLiteral("四川省") << QStringLiteral("成都市")
                             << QStringLiteral("武侯区");
    QTest::newRow("Xinjiang") << QStringLiteral("新疆维吾尔自治区") << QStringLiteral("乌鲁木齐市")
                              << QStringLiteral("天山区");
}

// Follows a name down the three levels, using the id found at one level as the parent for the
// next, and checks the grade "1", "2" or "3" on the way.
void DollsAreaTest::knownRows()
{
    QFETCH(QString, province);
    QFETCH(QString, city);
    QFETCH(QString, district);
    ChinaArea area;
    const auto find = [](const QList<AreaRecord> &records, const QString &name) {
        for (const AreaRecord &record : records) {
            if (record.NAME == name)
                return record;
        }
        // An unmatched name gives an empty record, so the grade comparison that follows fails
        // instead of the test reading past the list.
        return AreaRecord();
    };
    const ProvinceModel p = find(area.getAllProvinceData(), province);
    QCOMPARE(p.GRADE, QStringLiteral("1"));
    const CityModel c = find(area.getCityDataByParentID(p.ID), city);
    QCOMPARE(c.PARENT_AREA_ID, p.ID);
    QCOMPARE(c.GRADE, QStringLiteral("2"));
    const AreaModel d = find(area.getAreaDataByParentID(c.ID), district);
    QCOMPARE(d.PARENT_AREA_ID, c.ID);
    QCOMPARE(d.GRADE, QStringLiteral("3"));
    // Looking the district up by its id alone must give back the same record as the search through
    // its parents.
    QCOMPARE(area.getAreaDataByID(d.ID), d);
}

// Fixes the ids 2, 52 and 500 as the first rows at the three levels. newPickerReportsItsStart()
// expects the same three from a picker nobody has turned, so a change in row order shows up here
// as a data matter.
void DollsAreaTest::firstRowsAreThePickersStart()
{
    ChinaArea area;
    QCOMPARE(area.getAllProvinceData().first().ID, QStringLiteral("2"));
    QCOMPARE(area.getProvinceDataByID(QStringLiteral("2")).NAME, QStringLiteral("北京市"));
    QCOMPARE(area.getCityDataByParentID(QStringLiteral("2")).first().ID, QStringLiteral("52"));
    QCOMPARE(area.getAreaDataByParentID(QStringLiteral("52")).first().ID, QStringLiteral("500"));
    QCOMPARE(area.getAreaDataByID(QStringLiteral("500")).NAME, QStringLiteral("东城区"));
}

void DollsAreaTest::missingAndRepeatedIds()
{
    ChinaArea area(smallDatabase());
    // An unknown id gives a record with null strings, not an error.
    const AreaModel missing = area.getAreaDataByID(QStringLiteral("no-such-id"));
    QVERIFY(missing.ID.isNull() && missing.NAME.isNull() && missing.GRADE.isNull());
    // With a repeated id the later row wins: "重复乙" was inserted after "重复甲".
    QCOMPARE(area.getAreaDataByID(QStringLiteral("5000")).NAME, QStringLiteral("重复乙"));
    QVERIFY(area.getAreaDataByParentID(QStringLiteral("950")).isEmpty());
    // An id bound as an argument is only ever an id.
    QVERIFY(area.getCityDataByParentID(QStringLiteral("2' OR '1'='1")).isEmpty());
    // SQLite by default creates a missing file when it opens one. Here a missing path must give an
    // empty list and leave no file behind.
    ChinaArea gone(m_dir.filePath(QStringLiteral("missing.db")));
    QVERIFY(gone.getAllProvinceData().isEmpty());
    QVERIFY(!QFile::exists(gone.dbPath()));
}

// Confirming without turning a column still has to report a complete choice, the first row of each
// level.
void DollsAreaTest::newPickerReportsItsStart()
{
    Recorder recorder;
    ChinaPlckerView *picker = ChinaPlckerView::customChinaPicker(&recorder, m_super);
    QVERIFY(picker);
    QVERIFY(picker->isVisible());
    // Drawn inside the phone window: the panel sits on the bottom of the screen.
    const QRect panel(picker->addPickVview()->mapTo(m_window.get(), QPoint(0, 0)),
                      picker->addPickVview()->size());
    // The panel is 253 high, so its top is at 667 - 253 = 414. Mapping to the window takes out the
    // 64 points by which the host view is shifted.
    QCOMPARE(panel, QRect(0, 667 - 253, 375, 253));
    QCOMPARE(picker->dimming(), 0.2);
    saveScreenshot(m_window.get(), QStringLiteral("dolls_area_picker"));
    // One click does two things: it reports the choice once and hides the picker once.
    QTest::mouseClick(picker->sureButton(), Qt::LeftButton);
    QCOMPARE(recorder.reports.size(), 1);
    QCOMPARE(recorder.reports[0].province.ID, QStringLiteral("2"));
    QCOMPARE(recorder.reports[0].city.ID, QStringLiteral("52"));
    QCOMPARE(recorder.reports[0].area.ID, QStringLiteral("500"));
    QCOMPARE(recorder.hidden, 1);
    QVERIFY(!picker->isVisible());
}

// Turning a column reports at once, without the confirm button, and resets the columns to its
// right to their first row. The parent ids are compared so that a new province reported with the
// old city or district would fail.
void DollsAreaTest::turningTheProvinceColumn()
{
    Recorder recorder;
    ChinaPlckerView *picker = ChinaPlckerView::customChinaPicker(&recorder, m_super);
    clawplay::PickerView *columns = picker->pickerView();
    // A tap on the next row of the province column turns to it.
    const QRect row = columns->rectForRow(1, 0);
    QVERIFY(!row.isEmpty());
    QTest::mouseClick(columns, Qt::LeftButton, {}, row.center());
    QCOMPARE(recorder.reports.size(), 1);
    QCOMPARE(recorder.reports[0].province.NAME, QStringLiteral("天津市"));
    QCOMPARE(recorder.reports[0].city.PARENT_AREA_ID, recorder.reports[0].province.ID);
    QCOMPARE(recorder.reports[0].area.PARENT_AREA_ID, recorder.reports[0].city.ID);
    QCOMPARE(columns->selectedRowInComponent(0), 1);
    QCOMPARE(columns->selectedRowInComponent(1), 0);
    QCOMPARE(columns->selectedRowInComponent(2), 0);
    QCOMPARE(columns->titleForRow(0, 2), QStringLiteral("和平区"));
    // Dragging the district column up two rows settles on the third district.
    QTest::mousePress(columns, Qt::LeftButton, {}, columns->rectForRow(0, 2).center());
    QTest::mouseMove(columns, columns->rectForRow(0, 2).center() - QPoint(0, 60));
    QTest::mouseRelease(columns, Qt::LeftButton, {}, columns->rectForRow(0, 2).center() - QPoint(0, 60));
    // Rows count from 0, so index 2 is the third district. The drag covers 60 points for two rows.
    QCOMPARE(columns->selectedRowInComponent(2), 2);
    // Reads just the last report, so the test does not depend on how many are sent while the
    // column is moving.
    QCOMPARE(recorder.reports.last().area.NAME, columns->titleForRow(2, 2));
}

// The picker is built directly because customChinaPicker() takes no database path. Its parent
// m_super deletes it.
void DollsAreaTest::cityWithoutDistricts()
{
    Recorder recorder;
    auto *picker = new ChinaPlckerView(smallDatabase(), m_super);
    picker->setDelegate(&recorder);
    picker->showChinaPickerView();
    picker->didSelectRow(1, 0); // 天津市, then its city "无区县市" is second: choose it
    // The added city is the last row, since it was inserted after the shipped ones; the title
    // check below guards that assumption.
    const int cityRow = picker->pickerView()->numberOfRowsInComponent(1) - 1;
    QCOMPARE(picker->pickerView()->titleForRow(cityRow, 1), QStringLiteral("无区县市"));
    picker->didSelectRow(cityRow, 1);
    QCOMPARE(picker->pickerView()->numberOfRowsInComponent(2), 0);
    const AreaRecord area = recorder.reports.last().area;
    // With no district to choose, a report still carries an area record: name and id are blank,
    // the grade is that of a district, and the parent id is "9" rather than the chosen city's 950.
    QCOMPARE(area.NAME, QString(""));
    QCOMPARE(area.ID, QString(""));
    QCOMPARE(area.PARENT_AREA_ID, QStringLiteral("9"));
    QCOMPARE(area.GRADE, QStringLiteral("3"));
}

// An empty city column must empty the district column too, and the province is still reported,
// with blank names for the two lower levels.
void DollsAreaTest::provinceWithoutCities()
{
    Recorder recorder;
    auto *picker = new ChinaPlckerView(smallDatabase(), m_super);
    picker->setDelegate(&recorder);
    picker->showChinaPickerView();
    const int last = picker->pickerView()->numberOfRowsInComponent(0) - 1;
    QCOMPARE(picker->pickerView()->titleForRow(last, 0), QStringLiteral("无城市省"));
    picker->didSelectRow(last, 0);
    QCOMPARE(recorder.reports.last().province.NAME, QStringLiteral("无城市省"));
    QCOMPARE(recorder.reports.last().city.NAME, QString(""));
    QCOMPARE(recorder.reports.last().area.NAME, QString(""));
    QCOMPARE(picker->pickerView()->numberOfRowsInComponent(1), 0);
    QCOMPARE(picker->pickerView()->numberOfRowsInComponent(2), 0);
    // Taps on the empty columns change nothing.
    picker->didSelectRow(0, 1);
    picker->didSelectRow(0, 2);
    // Confirming with two empty columns must still report the province.
    QTest::mouseClick(picker->sureButton(), Qt::LeftButton);
    QCOMPARE(recorder.reports.last().province.NAME, QStringLiteral("无城市省"));
}

// Closing by the dimmed area counts as a cancel: the delegate hears that the picker was hidden but
// gets no choice.
void DollsAreaTest::dimmedTapHidesWithoutReport()
{
    Recorder recorder;
    ChinaPlckerView *picker = ChinaPlckerView::customChinaPicker(&recorder, m_super);
    const QPoint dimmed = picker->hideView()->mapTo(m_window.get(), QPoint(100, 100));
    QWidget *under = m_window->childAt(dimmed);
    // Checks that the dimmed view really is what the window shows at that point; a click sent
    // straight to it would pass even with something lying over it.
    QCOMPARE(under, picker->hideView());
    QTest::mouseClick(under, Qt::LeftButton, {}, QPoint(100, 100));
    QVERIFY(recorder.reports.isEmpty());
    QCOMPARE(recorder.hidden, 1);
    QVERIFY(!picker->isVisible());
}

// Asking again with the same parent gives back the existing picker with its rows as they were, and
// only the delegate changes. The first recorder keeps its last report, so the choice before and
// after can be compared.
void DollsAreaTest::secondOpenKeepsChoice()
{
    Recorder recorder;
    ChinaPlckerView *picker = ChinaPlckerView::customChinaPicker(&recorder, m_super);
    QTest::mouseClick(picker->pickerView(), Qt::LeftButton, {},
                      picker->pickerView()->rectForRow(2, 0).center());
    picker->tapClick();
    Recorder second;
    QCOMPARE(ChinaPlckerView::customChinaPicker(&second, m_super), picker);
    QCOMPARE(picker->delegate(), &second);
    QCOMPARE(picker->pickerView()->selectedRowInComponent(0), 2);
    QTest::mouseClick(picker->sureButton(), Qt::LeftButton);
    // Exactly one report, from the confirm button: opening the picker again sends none by itself.
    QCOMPARE(second.reports.size(), 1);
    QCOMPARE(second.reports[0].province.ID, recorder.reports.last().province.ID);
    QCOMPARE(m_super->findChildren<ChinaPlckerView *>().size(), 1);
}

namespace {

// Lets every call queued so far run: what a tap queued has happened once this returns.
bool queuedCallsRan()
{
    // Posted events of equal priority are delivered in the order they were posted, so once this
    // flag is set the calls queued before it have run. Tests use it before checking that no alert
    // is up, as an absence cannot be waited for. The result is false if the wait times out.
    bool ran = false;
    QMetaObject::invokeMethod(
        qApp, [&ran] { ran = true; }, Qt::QueuedConnection);
    return QTest::qWaitFor([&ran] { return ran; });
}

// Gives an empty array when the resource cannot be opened; the caller checks for that, or two
// empty contents could pass as equal.
QByteArray shippedBytes()
{
    QFile resource(QStringLiteral(":/data/china_citys_name.db"));
    return resource.open(QIODevice::ReadOnly) ? resource.readAll() : QByteArray();
}

} // namespace

// "overwritten" keeps the size but not the content, "cut short" keeps the first third, "emptied"
// leaves a file of 0 bytes and "removed" leaves none.
void DollsAreaTest::damagedDatabaseIsReopened_data()
{
    QTest::addColumn<QString>("damage");
    QTest::newRow("overwritten") << QStringLiteral("overwritten");
    QTest::newRow("cut short") << QStringLiteral("cut short");
    QTest::newRow("emptied") << QStringLiteral("emptied");
    QTest::newRow("removed") << QStringLiteral("removed");
}

// The picker has already loaded its first rows when the file is damaged, so the damage can come to
// light only on the next read. The turn that meets it must still succeed from a new copy, with the
// player told once.
void DollsAreaTest::damagedDatabaseIsReopened()
{
    QFETCH(QString, damage);
    Recorder recorder;
    ChinaPlckerView *picker = ChinaPlckerView::customChinaPicker(&recorder, m_super);
    clawplay::PickerView *columns = picker->pickerView();
    const QString path = picker->chinaModel()->dbPath();
    // This is the copy shared by the whole run, so the test also has to end with it restored, or
    // later tests would read damaged data.
    QCOMPARE(path, ChinaArea::bundledDatabasePath());
    const QByteArray shipped = shippedBytes();
    QVERIFY(!shipped.isEmpty());
    // The copy on disk is damaged while the picker is open.
    QFile file(path);
    if (damage == QLatin1String("removed")) {
        QVERIFY(file.remove());
    } else {
        // Truncating is the whole of the "emptied" case, which is why it has no branch of its own
        // below.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        if (damage == QLatin1String("overwritten"))
            file.write(QByteArray(shipped.size(), 'x'));
        else if (damage == QLatin1String("cut short"))
            file.write(shipped.left(shipped.size() / 3));
        file.close();
    }

    // The player turns the province column: told in the window, and the fresh copy answers.
    QTest::mouseClick(columns, Qt::LeftButton, {}, columns->rectForRow(1, 0).center());
    // Waits, because the alert need not be up when the click returns. Comparing the whole list
    // also shows that there is just one.
    QTRY_COMPARE(visibleAlertTexts(), QStringList{QStringLiteral("提示|地区数据已损坏，已重新载入")});
    clawplay::AlertController *alert = visibleAlerts().first();
    QVERIFY(m_window->rect().contains(QRect(alert->mapTo(m_window.get(), QPoint()), alert->size())));
    QVERIFY(tapAlertAction(alert, clawplay::localizedString(QStringLiteral("ok"))));
    QTRY_VERIFY(visibleAlertTexts().isEmpty());
    // The turn that found the damage is not lost: the report is for the row tapped, with its first
    // district.
    QCOMPARE(recorder.reports.last().province.NAME, QStringLiteral("天津市"));
    QCOMPARE(recorder.reports.last().area.NAME, QStringLiteral("和平区"));
    QCOMPARE(columns->numberOfRowsInComponent(0), 31);
    QCOMPARE(columns->titleForRow(0, 2), QStringLiteral("和平区"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Compared byte for byte, so a file that merely opens and answers is not enough.
    QCOMPARE(file.readAll(), shipped);
    file.close();

    // Further turns read the fresh copy, with no second alert.
    QTest::mouseClick(columns, Qt::LeftButton, {}, columns->rectForRow(2, 0).center());
    QVERIFY(queuedCallsRan());
    QVERIFY(visibleAlertTexts().isEmpty());
    QCOMPARE(recorder.reports.last().province.NAME, QStringLiteral("河北省"));
}

// When no new copy can be made, the picker must stay usable as a widget: empty columns, blank
// records in the report and a different alert text.
void DollsAreaTest::unrepairableDatabaseIsTold()
{
    Recorder recorder;
    ChinaPlckerView *picker = ChinaPlckerView::customChinaPicker(&recorder, m_super);
    clawplay::PickerView *columns = picker->pickerView();
    const QString path = picker->chinaModel()->dbPath();
    // A folder takes the copy's place: no fresh copy can be put there.
    QVERIFY(QFile::remove(path));
    QVERIFY(QDir().mkpath(path));
    QTest::mouseClick(columns, Qt::LeftButton, {}, columns->rectForRow(1, 0).center());
    QTRY_COMPARE(visibleAlertTexts(), QStringList{QStringLiteral("提示|地区数据已损坏，暂时无法选择地区")});
    dismissAlerts();
    QCOMPARE(recorder.reports.last().province.NAME, QString());
    QCOMPARE(columns->numberOfRowsInComponent(1), 0);
    // Told once: more turns change nothing and bring no further alert.
    picker->didSelectRow(0, 0);
    QVERIFY(queuedCallsRan());
    QVERIFY(visibleAlertTexts().isEmpty());

    // Once the folder is gone, a new picker reads a fresh copy.
    QVERIFY(QDir(path).removeRecursively());
    Recorder second;
    // Built directly, because customChinaPicker() would hand back the picker that already sits
    // under m_super.
    auto *fresh = new ChinaPlckerView(QString(), m_super);
    fresh->setDelegate(&second);
    fresh->showChinaPickerView();
    QCOMPARE(fresh->pickerView()->numberOfRowsInComponent(0), 31);
    QVERIFY(queuedCallsRan());
    QVERIFY(visibleAlertTexts().isEmpty());
}

void DollsAreaTest::textViewCap_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("paste");
    QTest::addColumn<QString>("after");
    const QString forty(40, QLatin1Char('a'));
    // The cap is 40, so a view with 40 characters takes nothing more. In the next row 39 leave
    // room for one: "b" goes in and "c" is dropped.
    QTest::newRow("typing into a full view") << forty << QStringLiteral("b") << false << forty;
    QTest::newRow("typing with room") << QString(39, QLatin1Char('a')) << QStringLiteral("bc") << false
                                      << QString(39, QLatin1Char('a')) + QLatin1Char('b');
    // 35 are there, so 5 of the 10 pasted characters fit: "01234". A paste that is too long is
    // cut, not refused.
    QTest::newRow("paste cut to fit") << QString(35, QLatin1Char('a')) << QStringLiteral("0123456789") << true
                                      << QString(35, QLatin1Char('a')) + QStringLiteral("01234");
    // The line break becomes a space, which keeps the address on one line.
    QTest::newRow("paste of lines") << QString() << QStringLiteral("北京\n朝阳") << true
                                    << QStringLiteral("北京 朝阳");
    // The emoji takes two UTF-16 units and 39 + 2 = 41 is over the cap. Taking just the first unit
    // would leave a broken character, so the whole of it is left out.
    QTest::newRow("no half character")
        << QString(39, QLatin1Char('a')) << QStringLiteral("😀") << true << QString(39, QLatin1Char('a'));
}

void DollsAreaTest::textViewCap()
{
    QFETCH(QString, before);
    QFETCH(QString, typed);
    QFETCH(bool, paste);
    QFETCH(QString, after);
    auto *view = new CappedTextView(40, m_super);
    view->setGeometry(10, 10, 300, 50);
    view->show();
    view->setPlainText(before);
    // setPlainText() puts the cursor at the start; without this the new text would go in front of
    // the old and the expected results would not match.
    view->moveCursor(QTextCursor::End);
    view->setFocus();
    if (paste) {
        // Typing and pasting reach the view by different routes, so the cap has to hold on both.
        // The paste goes through the real clipboard.
        QApplication::clipboard()->setText(typed);
        view->paste();
    } else {
        QTest::keyClicks(view, typed);
    }
    QCOMPARE(view->text(), after);
}

// Return calls the block and must not also add a line break, so the text is compared as well.
void DollsAreaTest::returnEndsEditing()
{
    auto *view = new CappedTextView(40, m_super);
    view->setGeometry(10, 10, 300, 50);
    view->show();
    view->setPlainText(QStringLiteral("朝阳路"));
    view->moveCursor(QTextCursor::End);
    view->activateWindow();
    view->setFocus();
    bool ended = false;
    view->setReturnBlock([&ended] { ended = true; });
    QTest::keyClick(view, Qt::Key_Return);
    QVERIFY(ended);
    QCOMPARE(view->text(), QStringLiteral("朝阳路"));
}

// Written out instead of using QTEST_MAIN so that the environment can be set before the
// application object and the first database path exist.
int main(int argc, char *argv[])
{
    // The shipped database is copied into the cache folder: the test's own.
    QTemporaryDir home;
    // On Linux, Qt takes the cache location from this variable. Set any later, the tests that
    // damage or replace the database could touch the user's own cache. The folder is removed when
    // main() returns, after the test object and the application, which were made later.
    qputenv("XDG_CACHE_HOME", home.filePath(QStringLiteral("cache")).toUtf8());
    QApplication app(argc, argv);
    // Fixes the resolution so that text sizes, and with them the screenshots, do not follow the
    // settings of the machine's screen.
    app.setAttribute(Qt::AA_Use96Dpi, true);
    DollsAreaTest tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_dolls_area.moc"
