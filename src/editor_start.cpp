#include "editor_start.h"

#include <ostream>

#include <QFile>
#include <QFileInfo>

#include "RGB_F.h"
#include "toolkit/guard.h"

#ifdef _WIN32
#include <windows.h>
// shellapi.h needs what windows.h declares.
#include <shellapi.h>
#endif

std::optional<EditorArguments> editorArguments(const std::vector<std::string>& args,
                                               const std::string& settingsPath, std::ostream& out,
                                               std::ostream& err, int& exitStatus) {
    const light::EditorCommandLine parsed = light::parseEditorCommandLine(args, settingsPath);
    if (!parsed.error.empty()) {
        err << "brevanto: " << parsed.error << "\n"
            << "Try 'brevanto --help'.\n";
        exitStatus = 2;
        return std::nullopt;
    }
    if (parsed.help) {
        out << light::kEditorUsage;
        exitStatus = 0;
        return std::nullopt;
    }
    EditorArguments arguments;
    if (parsed.file) {
#ifdef _WIN32
        arguments.file = QString::fromStdString(*parsed.file);
#else
        // File names are bytes; Qt decodes them as it encodes them to open files.
        arguments.file = QFile::decodeName(parsed.file->c_str());
#endif
    }
    arguments.light = parsed.light;
    exitStatus = 0;
    return arguments;
}

std::optional<EditorArguments> editorArguments(int argc, char* argv[], std::ostream& out,
                                               std::ostream& err, int& exitStatus) {
    std::vector<std::string> args;
#ifdef _WIN32
    // The bytes in argv are in the ANSI code page, which cannot name every
    // file; the command line itself is in UTF-16.
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (arguments) {
        for (int i = 1; i < count; ++i) {
            args.push_back(QString::fromWCharArray(arguments[i]).toStdString());
        }
        LocalFree(arguments);
    }
#else
    for (int i = 1; i < argc && argv[i]; ++i) {
        args.emplace_back(argv[i]);
    }
#endif
    return editorArguments(args, light::settingsFilePath(), out, err, exitStatus);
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
