#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

// The single-line input of the sign-in forms: a background picture, an icon that lights up while the
// field is edited or filled, the text field, an optional show/hide-password toggle and a 16-character cap.
class CustomTextFiled final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CustomTextFiled)
public:
    CustomTextFiled(const QRect &frame, const QString &gerImg, const QString &highlightImg,
                    const QString &placeholder, bool isSecureInput, bool isShowPwd,
                    QWidget *parent = nullptr);
    ~CustomTextFiled() override;

    QString getTextFiledValue() const;
    QLineEdit *getTextFiledView() const { return m_textFiled; }
    void refreshImgByText();
    void changePwdShowHide();

    // The picture the icon shows now, for tests.
    QString currentIcon() const { return m_currentIcon; }
    QPushButton *showPwdButton() const { return m_showPwdBtn; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void initView();
    void setIcon(const QString &name);
    void textFieldDidChange();

    QLabel *m_imgView = nullptr;
    QLineEdit *m_textFiled = nullptr;
    QPushButton *m_showPwdBtn = nullptr;
    QString m_gerImg;
    QString m_highLightImg;
    QString m_placeholder;
    QString m_currentIcon;
    bool m_isSecureInput = false;
    bool m_isShowPwd = false;
};
