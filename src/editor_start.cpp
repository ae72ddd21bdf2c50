#include "editor_start.h"

#include <QFile>
#include <QFileInfo>

#include "RGB_F.h"
#include "toolkit/guard.h"

#ifdef _WIN32
#include <windows.h>
// shellapi.h needs what windows.h declares.
#include <shellapi.h>
#endif

std::optional<QString> effectFileArgument(int argc, char* argv[]) {
#ifdef _WIN32
    // The bytes in argv are in the ANSI code page, which cannot name every
    // file; the command line itself is in UTF-16.
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!arguments) {
        return std::nullopt;
    }
    std::optional<QString> file;
    if (count > 1) {
        file = QString::fromWCharArray(arguments[1]);
    }
    LocalFree(arguments);
    return file;
#else
    if (argc < 2 || !argv[1]) {
        return std::nullopt;
    }
    // File names are bytes; Qt decodes them as it encodes them to open files.
    return QFile::decodeName(argv[1]);
#endif
}

void startEditor(TRGB& window, const std::optional<QString>& file) {
    window.showCentred();
    if (!file) {
        return;
    }
    // The full path, as the open dialog would give it, so that the file name
    // field names the same file whatever the folder a later save runs in.
    const QString path = file->isEmpty() ? *file : QFileInfo(*file).absoluteFilePath();
    if (toolkit::runGuarded([&] { window.loadEffectFile(path); })) {
        // The next Load opens its dialog on this file, as after a Load.
        window.OpenDialog1.fileName = path;
    }
}
