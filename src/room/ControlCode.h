#pragma once

#include <QString>
#include <QStringList>

// The control codes of the "WAWAJI_OPERATION" message: press and release of the four direction buttons,
// and the claw button, which has no release.
namespace clawplay::ControlCode {

inline const QString UpKeyDown = QStringLiteral("UP_KEYDOWN");
inline const QString UpKeyUp = QStringLiteral("UP_KEYUP");
inline const QString DownKeyDown = QStringLiteral("DOWN_KEYDOWN");
inline const QString DownKeyUp = QStringLiteral("DOWN_KEYUP");
inline const QString LeftKeyDown = QStringLiteral("LEFT_KEYDOWN");
inline const QString LeftKeyUp = QStringLiteral("LEFT_KEYUP");
inline const QString RightKeyDown = QStringLiteral("RIGHT_KEYDOWN");
inline const QString RightKeyUp = QStringLiteral("RIGHT_KEYUP");
inline const QString ClawKeyDown = QStringLiteral("CLAW_KEYDOWN");

inline const QStringList All{UpKeyDown, UpKeyUp,      DownKeyDown, DownKeyUp,  LeftKeyDown,
                             LeftKeyUp, RightKeyDown, RightKeyUp,  ClawKeyDown};

} // namespace clawplay::ControlCode
