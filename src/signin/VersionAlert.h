#pragma once

#include <QJsonObject>
#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

// The update dialog: a picture band with the title (and, unless the update is forced, a close area),
// the release notes and an update button, on a dimmed mask. Both are put on the key window when the
// dialog is created; hideCustomAlert() takes them away. The dialog never closes itself.
class VersionAlert final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(VersionAlert)
public:
    // Only the frame's width is used; the height and place follow from the content. `isTip` is unused.
    VersionAlert(const QRect &frame, bool isForceUpdate, bool isTip);
    ~VersionAlert() override;

    QJsonObject contentDic() const { return m_contentDic; }
    // "title" and "content"; asks for a new layout.
    void setContentDic(const QJsonObject &contentDic);
    void setVersionOKBlock(std::function<void()> block) { m_versionOKBlock = std::move(block); }
    void setVersionCloseBlock(std::function<void()> block) { m_versionCloseBlock = std::move(block); }

    void showCustomAlert();
    void hideCustomAlert();

    void versionOkBtn();
    void closeTapAction();

    QWidget *logoImgView() const { return m_logoImgView; }
    QLabel *tipLabel() const { return m_tipLabel; }
    QLabel *msgLabel() const { return m_msgLabel; }
    QPushButton *okBtn() const { return m_okBtn; }
    QWidget *closeArea() const { return m_closeArea; }
    QWidget *maskView() const { return m_maskView; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void layoutViews();

    QJsonObject m_contentDic;
    std::function<void()> m_versionOKBlock;
    std::function<void()> m_versionCloseBlock;
    int m_width = 260;
    QWidget *m_logoImgView = nullptr;
    QLabel *m_tipLabel = nullptr;
    QLabel *m_msgLabel = nullptr;
    QPushButton *m_okBtn = nullptr;
    QWidget *m_closeArea = nullptr;
    QPointer<QWidget> m_maskView;
};
