#pragma once

#include <QWidget>

#include <functional>

class AspectImageView;
class QLabel;
class QLineEdit;
class QPushButton;

// The password dialog of a private room: the owner's avatar and "<name>的私密房间", a hidden password
// field and the enter button, which hands the typed text to the owner's block. The dialog neither checks
// the text nor closes itself.
class VertifyPwdView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(VertifyPwdView)
public:
    VertifyPwdView(const QRect &frame, const QString &imgUrl, const QString &anchorName,
                   QWidget *parent = nullptr);
    ~VertifyPwdView() override;

    void setVertifyPassEventBlock(std::function<void(const QString &password)> block)
    {
        m_vertifyPassEventBlock = std::move(block);
    }
    void gotoRoomAction();

    QLabel *titleLabel() const { return m_title; }
    QLineEdit *passwordField() const { return m_field; }
    QPushButton *enterButton() const { return m_enter; }
    AspectImageView *avatarView() const { return m_avatar; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void initViews(const QString &imgUrl, const QString &anchorName);

    std::function<void(const QString &)> m_vertifyPassEventBlock;
    AspectImageView *m_avatar = nullptr;
    QLabel *m_title = nullptr;
    QLineEdit *m_field = nullptr;
    QPushButton *m_enter = nullptr;
};
