#pragma once
// Shared main for the suites: headless Qt, and Qt warnings fail the test that
// caused them, so silent faults do not pass.

#include <string>

#include <QtGlobal>

#include <gtest/gtest.h>

namespace virelle::testing {

inline void fail_on_qt_warning(QtMsgType type, const QMessageLogContext&, const QString& msg)
{
    if (type == QtDebugMsg || type == QtInfoMsg)
        return;
    // Font fallback notes from the offscreen platform are not our faults, nor
    // what it says it cannot do for a popup menu (raise it, grab the keyboard).
    if (msg.contains(QStringLiteral("QFont")) || msg.contains(QStringLiteral("fontconfig")) ||
        msg.contains(QStringLiteral("propagateSizeHints")) ||
        msg.contains(QStringLiteral("This plugin does not support raise()")) ||
        msg.contains(QStringLiteral("This plugin does not support grabbing the keyboard")))
        return;
    ADD_FAILURE() << "Qt warning: " << msg.toStdString();
}

inline void prepare_headless()
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

} // namespace virelle::testing
