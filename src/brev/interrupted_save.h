#pragma once

// A file whose last save in place was interrupted may be cut: the commands
// that read it say so on standard error and end with status 1.

#include <string>

#include <QFile>

#include "brev/brev.h"
#include "toolkit/file_io.h"

namespace brev {

// Whether the file's last save was interrupted; says so on io.err. Standard
// input ("-") has no such save.
inline bool interruptedSave(const std::string& path, Streams io, const char* command) {
    return path != "-" && toolkit::reportInterruptedSave(
                              QFile::decodeName(QByteArray::fromStdString(path)), io.err, command);
}

}  // namespace brev
