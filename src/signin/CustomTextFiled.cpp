/*
 * Builds a sign-in input out of a background, an icon, a line edit and an optional password
 * toggle, and keeps the icon and the text length in step with what the player does. Focus events
 * of the line edit arrive through an event filter and switch the icon; edits go through the length
 * cap. The owner reads the text with getTextFiledValue, and calls refreshImgByText after changing
 * the text from code, because the icon does not follow such a change by itself.
 */
#include "signin/CustomTextFiled.h"

#include "signin/SignInFormCheck.h"
#include "signin/SignInWidgets.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace signinwidgets;

CustomTextFiled::CustomTextFiled(const QRect &frame, const QString &gerImg, const QString &highlightImg,
                                 const QString &placeholder, bool isSecureInput, bool isShowPwd,
                                 QWidget *parent)
    : QWidget(parent), m_gerImg(gerImg), m_highLightImg(highlightImg), m_placeholder(placeholder),
      m_isSecureInput(isSecureInput), m_isShowPwd(isShowPwd)
{
    // The geometry has to be set before initView, which works out its children's positions from
    // the widget's size and does not run again on a resize.
    setGeometry(frame);
    initView();
}

CustomTextFiled::~CustomTextFiled() = default;

void CustomTextFiled::initView()
{
    // Created first, so it lies beneath the icon, the field and the toggle.
    imageView(this, QStringLiteral("input_text_bg.png"), rect());
    m_imgView = imageView(this, m_gerImg, QRect(21, 11, 22, 22));
    m_currentIcon = m_gerImg;

    const int fieldX = 21 + 22 + 12;
    // At a width of 300 the field is 178 wide with the toggle, ending at 233 before the toggle at
    // 245; without the toggle it is 233 wide.
    const int fieldWidth = width() - 22 - (m_isShowPwd ? 100 : 45);
    m_textFiled = new QLineEdit(this);
    m_textFiled->setGeometry(fieldX, (height() - 14) / 2 - 3, fieldWidth, 20);
    m_textFiled->setPlaceholderText(m_placeholder);
    m_textFiled->setFont(clawplay::boldSystemFont(13));
    m_textFiled->setFrame(false);
    m_textFiled->setClearButtonEnabled(true);
    m_textFiled->setStyleSheet(QStringLiteral("QLineEdit { color: black; background: transparent; }"));
    m_textFiled->setInputMethodHints(Qt::ImhPreferNumbers | Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
    if (m_isSecureInput)
        m_textFiled->setEchoMode(QLineEdit::Password);
    m_textFiled->installEventFilter(this);
    // textEdited reports the player's edits but not setText, so writing the capped text back does
    // not call the slot again.
    connect(m_textFiled, &QLineEdit::textEdited, this, &CustomTextFiled::textFieldDidChange);
    // Return ends editing; the focus loss then lets the event filter choose the icon from the
    // text.
    connect(m_textFiled, &QLineEdit::returnPressed, m_textFiled, &QLineEdit::clearFocus);

    if (m_isShowPwd) {
        m_showPwdBtn = new QPushButton(this);
        m_showPwdBtn->setGeometry(width() - 55, (height() - 15) / 2, 25, 15);
        m_showPwdBtn->setCheckable(true);
        // Without this, a click on the toggle could take the focus from the field and end the
        // editing.
        m_showPwdBtn->setFocusPolicy(Qt::NoFocus);
        m_showPwdBtn->setStyleSheet(
            QStringLiteral("QPushButton { border: none; border-image: url(%1); }"
                           "QPushButton:checked { border-image: url(%2); }")
                .arg(imagePath(QStringLiteral("Hide_Pwd.png")), imagePath(QStringLiteral("Show_Pwd.png"))));
        connect(m_showPwdBtn, &QPushButton::clicked, this, &CustomTextFiled::changePwdShowHide);
    }
}

QString CustomTextFiled::getTextFiledValue() const
{
    return m_textFiled->text();
}

void CustomTextFiled::setIcon(const QString &name)
{
    // The name is kept beside the picture so that currentIcon can report it.
    m_currentIcon = name;
    setImage(m_imgView, name);
}

void CustomTextFiled::refreshImgByText()
{
    setIcon(m_textFiled->text().isEmpty() ? m_gerImg : m_highLightImg);
}

// Needs the toggle button, which exists only if the field was built with isShowPwd.
void CustomTextFiled::changePwdShowHide()
{
    // The button flips its checked state itself; secure entry follows the opposite of it.
    m_textFiled->setEchoMode(m_showPwdBtn->isChecked() ? QLineEdit::Normal : QLineEdit::Password);
}

void CustomTextFiled::textFieldDidChange()
{
    // Runs for committed text only: text still being composed by an input method is not part of the
    // field's text yet, so it is capped once the player commits it, whatever the system language.
    const QString text = m_textFiled->text();
    const QString capped = SignInFormCheck::cappedText(text);
    // Written back only when it was cut, because setText moves the cursor to the end and clears
    // the undo history.
    if (capped != text)
        m_textFiled->setText(capped);
}

bool CustomTextFiled::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_textFiled) {
        if (event->type() == QEvent::FocusIn)
            setIcon(m_highLightImg);
        else if (event->type() == QEvent::FocusOut)
            refreshImgByText();
    }
    // The focus events are only observed: they pass on, so the line edit still handles them
    // itself.
    return QWidget::eventFilter(watched, event);
}

void CustomTextFiled::mouseReleaseEvent(QMouseEvent *event)
{
    // A tap on the frame beside the text starts editing too.
    m_textFiled->setFocus();
    QWidget::mouseReleaseEvent(event);
}
