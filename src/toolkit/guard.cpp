/*
 * Turns exceptions from event handlers into text for a replaceable reporter. runGuarded catches
 * them, and report() passes the message through errorBoxText and swallows whatever the reporter
 * throws.
 */
#include "toolkit/guard.h"

#include <exception>
#include <new>

#include <QApplication>
#include <QMessageBox>

namespace toolkit {

namespace {

void showErrorBox(const QString& text) {
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"), text, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.exec();
}

ErrorReporter& reporter() {
    static ErrorReporter current = showErrorBox;
    return current;
}

void report(const QString& message) {
    // A failure inside the reporter itself must not escape into Qt either.
    try {
        reporter()(errorBoxText(message));
    } catch (...) {
    }
}

}  // namespace

void raiseError(const QString& message) {
    throw AppError(message.toStdString());
}

QString errorBoxText(const QString& message) {
    // By character code, "Failed" gains a full stop, while "Done." and "Stop!" stay unchanged, '!'
    // being below '.'.
    if (!message.isEmpty() && message.back().unicode() > u'.') {
        return message + QLatin1Char('.');
    }
    return message;
}

void setErrorReporter(ErrorReporter r) {
    // An empty function restores the box, so report() never calls an empty one.
    reporter() = r ? std::move(r) : showErrorBox;
}

void resetErrorReporter() {
    reporter() = showErrorBox;
}

bool runGuarded(const std::function<void()>& handler) {
    // std::bad_alloc derives from std::exception, so its handler must come first.
    try {
        handler();
        return true;
    } catch (const std::bad_alloc&) {
        // What the library names it would tell the user nothing.
        report(QStringLiteral("Not enough memory to finish this action."));
    } catch (const std::exception& e) {
        report(QString::fromStdString(e.what()));
    } catch (...) {
        report(QStringLiteral("Unknown error"));
    }
    return false;
}

}  // namespace toolkit
