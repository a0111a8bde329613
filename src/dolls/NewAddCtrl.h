#pragma once

#include "dolls/ChinaPlckerView.h"
#include "platform/ui/ViewController.h"

#include <QJsonObject>

class QLabel;
class QLineEdit;
class QPushButton;
class CappedTextView;
class EditingReceiverTableView;

// The delivery address form: receiver, phone number, the area (chosen in the area picker), the detailed
// address and remarks, prefilled from the stored address text when there is one. "保存" checks that
// nothing required is blank and sends the whole address with "address/update"; it stores nothing itself.
class NewAddCtrl final : public clawplay::ViewController, public ChinaPlckerViewDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NewAddCtrl)
public:
    explicit NewAddCtrl(QWidget *parent = nullptr);
    ~NewAddCtrl() override;

    void saveBtnAction();
    void saveAddressReq();
    void didSelectRow(int row);
    void backButtonAction();
    void chinaPlckerViewDelegateChinaModel(ChinaArea *chinaModel) override;

    static constexpr int kTextViewCap = 40;
    static constexpr int kAreaRow = 2;

    QLineEdit *nameTextField() const { return m_nameTextField; }
    QLineEdit *telTextField() const { return m_telTextField; }
    QLabel *provieceLabel() const { return m_provieceLabel; }
    CappedTextView *addressText() const { return m_addressText; }
    CappedTextView *otherTextField() const { return m_otherTextField; }
    QPushButton *saveButton() const { return m_saveButton; }
    QWidget *row(int index) const { return m_rows.value(index); }
    QString provinceStr() const { return m_provinceStr; }
    QString cityStr() const { return m_cityStr; }
    QString areaStr() const { return m_areaStr; }

signals:
    void saveReplied();

protected:
    void viewDidLoad() override;

private:
    void initViews();
    void showArea();

    QLineEdit *m_nameTextField = nullptr;
    QLineEdit *m_telTextField = nullptr;
    QLabel *m_provieceLabel = nullptr;
    CappedTextView *m_addressText = nullptr;
    CappedTextView *m_otherTextField = nullptr;
    QPushButton *m_saveButton = nullptr;
    EditingReceiverTableView *m_tableView = nullptr;
    QList<QWidget *> m_rows;
    QString m_provinceStr;
    QString m_cityStr;
    QString m_areaStr;
    QJsonObject m_curUserAddressInfo;
    bool m_hasAddress = false;
};
