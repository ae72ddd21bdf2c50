#pragma once

#include <functional>

#include <QString>

#include "model/app_error.h"

// Errors and their one way to the user.
//
// A failure anywhere in a chain of handlers is an AppError (or another
// std::exception) thrown through plain C++ calls. Every event that comes in
// from Qt - a click, a key, a tick, a selection by the user - enters through
// runGuarded(), which catches it, shows the "Error" box and returns to the
// event loop, so no exception ever unwinds through Qt's own frames.
namespace toolkit {

using model::AppError;

// Throws an AppError carrying a message built with QString.
[[noreturn]] void raiseError(const QString& message);

// The text the "Error" box shows: a "." is added when the last character's
// code is above the code of "." itself.
QString errorBoxText(const QString& message);

// Shows an error message to the user. The default one opens a modal box
// captioned "Error"; tests install a recorder instead.
using ErrorReporter = std::function<void(const QString& boxText)>;
void setErrorReporter(ErrorReporter reporter);
void resetErrorReporter();

// Runs an event handler; an exception it throws is reported and swallowed.
// Returns whether the handler ran to its end.
bool runGuarded(const std::function<void()>& handler);

}  // namespace toolkit
