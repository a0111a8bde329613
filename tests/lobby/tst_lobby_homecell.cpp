// A room group's cell: its badges, picture transparency and counter for every state of its status record,
// and a reused cell that never keeps the badges or transparency of the group it showed before.
#include "lobby/AspectImageView.h"
#include "lobby/HomeCell.h"
#include "lobby/ParentModel.h"

#include <QJsonObject>
#include <QLabel>
#include <QtTest>

namespace {

// Builds ParentModel objects from hand-written JSON and reads back what HomeCell shows for them,
// without putting the cell on screen. Each data row gives a status record; group() wraps it in a
// model, states() sets that on a used cell, and badges() turns the visible badges into one
// comparable string. With childNum 1 the record sits in sRoomStat alone and pRoomStat is null, so
// those rows pass only if the cell takes its state from sRoomStat.
ParentModel *group(QObject *parent, int childNum, const QJsonObject &stat)
{
    auto *model = new ParentModel(parent);
    model->initWithDataDic(
        QJsonObject{{"roomId", 1},
                    {"roomName", "皮卡丘"},
                    {"roomCost", 20},
                    {"childNum", childNum},
                    {"pRoomStat", childNum == 1 ? QJsonValue(QJsonValue::Null) : QJsonValue(stat)},
                    {"sRoomStat", stat}});
    return model;
}

// Joins the texts in the order of the list below, so status 5 reads "维护中,补货中". isVisibleTo(&cell)
// tells whether a badge would show if the cell did; isVisible() would be false throughout, since
// the cell is never shown.
QString badges(const HomeCell &cell)
{
    QStringList shown;
    for (QLabel *badge : {cell.oneFreeBadge(), cell.freeMachineBadge(), cell.gamingBadge(),
                          cell.safeguardBadge(), cell.restockBadge()}) {
        if (badge->isVisibleTo(&cell))
            shown.append(badge->findChild<QLabel *>()->text().trimmed());
    }
    return shown.join(QLatin1Char(','));
}

} // namespace

class TestHomeCell : public QObject
{
    Q_OBJECT
private slots:
    void states_data()
    {
        QTest::addColumn<int>("childNum");
        QTest::addColumn<QJsonObject>("stat");
        QTest::addColumn<QString>("badges");
        QTest::addColumn<qreal>("opacity");
        QTest::addColumn<QString>("counter");
        const QJsonObject base{{"freeRoomNumber", 2},
                               {"inUsingRoomNumber", 1},
                               {"queuingNumber", 4},
                               {"myQueuingNumber", "0"},
                               {"myQueuingRoomIndex", 3}};
        // Takes JSON values rather than ints, so that rows can send a number either as a number or
        // as text: 4 and "4", 2 and "2".
        auto with = [&](QJsonValue status, QJsonValue my = "0") {
            QJsonObject stat = base;
            stat["status"] = status;
            stat["myQueuingNumber"] = my;
            return stat;
        };
        QTest::newRow("1 one free") << 1 << with(1) << "空闲中" << 1.0 << "";
        QTest::newRow("1 several") << 3 << with(1) << "有空闲机器" << 1.0 << "2空闲/1占用";
        QTest::newRow("1 queued one") << 1 << with(1, 2) << "有空闲机器" << 1.0 << "已预约 前面2人";
        QTest::newRow("1 queued several") << 3 << with(1, "2") << "有空闲机器" << 1.0 << "已预约3号 前面2人";
        // The own queue number is 2 here, yet the whole queue (4) is expected; with status 4 or
        // several machines an own number gives the reservation text instead.
        QTest::newRow("2 one") << 1 << with(2, 2) << "游戏中" << 1.0 << "排队:4";
        QTest::newRow("2 several") << 3 << with(2) << "游戏中" << 1.0 << "2空闲/1占用";
        QTest::newRow("2 several queued") << 3 << with(2, 1) << "游戏中" << 1.0 << "已预约3号 前面1人";
        QTest::newRow("3") << 3 << with(3) << "维护中" << 0.3 << "";
        QTest::newRow("4 one") << 1 << with("4", 1) << "游戏中" << 1.0 << "已预约 前面1人";
        QTest::newRow("5") << 1 << with(5) << "维护中,补货中" << 0.3 << "";
        QTest::newRow("unknown") << 3 << with(9) << "" << 1.0 << "";
        QTest::newRow("hostile") << 3 << with(QJsonObject()) << "" << 1.0 << "";
    }
    void states()
    {
        QFETCH(int, childNum);
        QFETCH(QJsonObject, stat);
        QFETCH(QString, badges);
        QFETCH(qreal, opacity);
        QFETCH(QString, counter);
        // Declared before the cell, so it is destroyed after it and the models it owns outlive the
        // cell using them.
        QObject owner;
        HomeCell cell;
        cell.resize(171, HomeCell::heightForCellWidth(171));
        // The cell showed a group in maintenance before: nothing of it may stay.
        cell.setModel(group(&owner, 3, QJsonObject{{"status", 5}}));
        cell.setModel(group(&owner, childNum, stat));
        // The :: is needed because the fetched column of the same name hides the function.
        QCOMPARE(::badges(cell), badges);
        QCOMPARE(cell.pictureView()->opacity(), opacity);
        QCOMPARE(cell.counterView()->isVisibleTo(&cell), !counter.isEmpty());
        if (!counter.isEmpty())
            QCOMPARE(cell.counterLabel()->text().trimmed(), counter);
        QCOMPARE(cell.countTag()->isVisibleTo(&cell), childNum != 1);
        QVERIFY(!cell.nameLabel()->text().contains(QLatin1String("null")));
    }
};

QTEST_MAIN(TestHomeCell)
#include "tst_lobby_homecell.moc"
