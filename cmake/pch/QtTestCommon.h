// What the test suites parse: the widget headers and the test library.
#pragma once

#include "QtWidgetsCommon.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
