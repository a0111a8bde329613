#pragma once

#include "dolls/ChinaArea.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QPushButton;
class QVariantAnimation;

namespace clawplay {
class PickerView;
}

// Receives the area picker's choice. Both operations are optional (they do nothing by default).
class ChinaPlckerViewDelegate
{
public:
    virtual ~ChinaPlckerViewDelegate() = default;
    // After every column change and on "确定", with the picker's area object (its current choice).
    virtual void chinaPlckerViewDelegateChinaModel(ChinaArea *chinaModel) { Q_UNUSED(chinaModel); }
    // When the picker starts hiding.
    virtual void chinaPickerViewDelegateHidden() {}
};

// The province / city / district picker: an overlay on a given view that slides a white panel with
// "确定" and three columns up from the bottom and dims the rest. It reports the choice after every column
// change and again on "确定"; "确定" and a tap on the dimmed part hide it. Its super view keeps it (by
// the tag 291), so opening it again over the same view shows the same picker with its last choice.
class ChinaPlckerView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ChinaPlckerView)
public:
    // The picker kept by `superView` (or a new one added to it), given the delegate and shown.
    static ChinaPlckerView *customChinaPicker(ChinaPlckerViewDelegate *delegate, QWidget *superView);

    // A picker over the shipped area database, or over `dbPath` (tests).
    explicit ChinaPlckerView(const QString &dbPath = {}, QWidget *parent = nullptr);
    ~ChinaPlckerView() override;

    ChinaPlckerViewDelegate *delegate() const { return m_delegate; }
    void setDelegate(ChinaPlckerViewDelegate *delegate) { m_delegate = delegate; }
    ChinaArea *chinaModel() const { return m_chinaModel.get(); }
    QString selectedProvinceID() const { return m_selectedProvinceID; }
    QString selectedCityID() const { return m_selectedCityID; }
    QString selectedAreaID() const { return m_selectedAreaID; }

    void showChinaPickerView();
    void hideChinaPickerView();
    void btnClick();
    void tapClick();
    // A column's row chosen (what a turn of the column reports).
    void didSelectRow(int row, int component);

    clawplay::PickerView *pickerView() const { return m_pickerView; }
    QWidget *addPickVview() const { return m_addPickVview; }
    QWidget *hideView() const { return m_hideView; }
    QPushButton *sureButton() const { return m_sureButton; }
    qreal dimming() const { return m_dimming; }

    static constexpr int kTag = 291;
    static constexpr int kPanelHeight = 253;
    static constexpr int kBarHeight = 37;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void initPickerView();
    void setDimming(qreal alpha);
    // Moves the dimming to `alpha`, then runs `done` (while the picker lives).
    void dimTo(qreal alpha, std::function<void()> done);
    void report();
    // Tells the player that the area database was found damaged, and what became of it.
    void tellDamage(ChinaArea::Repair repair);
    // The first district of the chosen city, or the empty district when it has none.
    void chooseFirstArea();
    // The empty record reported as the district of a city without districts.
    static AreaModel emptyArea();

    ChinaPlckerViewDelegate *m_delegate = nullptr;
    std::unique_ptr<ChinaArea> m_chinaModel;
    QString m_selectedProvinceID;
    QString m_selectedCityID;
    QString m_selectedAreaID;
    clawplay::PickerView *m_pickerView = nullptr;
    QWidget *m_addPickVview = nullptr;
    QWidget *m_hideView = nullptr;
    QPushButton *m_sureButton = nullptr;
    qreal m_dimming = 0;
    QPointer<QVariantAnimation> m_animation;
};
