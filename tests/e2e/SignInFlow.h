#pragma once

#include "LaunchHarness.h"

#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "services/DataUtil.h"
#include "signin/CustomTextFiled.h"
#include "signin/LoginCtrl.h"
#include "signin/SelectLoginCtrl.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

// Steps the sign-in tests take the way a player does: wait for the launch chain, open the phone form,
// fill it in and send it.
namespace signinflow {

// The launch chain has stored the gateway, version and configuration results.
inline bool launchChainDone()
{
    return !clawplay::DataUtil::configMsg().isEmpty() && !clawplay::DataUtil::netVersionInfo().isEmpty();
}

inline void typeInto(CustomTextFiled *field, const QString &text)
{
    QLineEdit *edit = field->getTextFiledView();
    edit->clear();
    QTest::keyClicks(edit, text);
}

// Fills in the open phone form and taps its sign-in button.
inline void signInOnForm(LoginCtrl *form, const QString &user, const QString &password)
{
    typeInto(form->userField(), user);
    typeInto(form->passwordField(), password);
    QTest::mouseClick(form->loginButton(), Qt::LeftButton);
}

} // namespace signinflow
