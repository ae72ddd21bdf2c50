#pragma once

#include <sstream>
#include <string>
#include <vector>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "brev/brev.h"

// What one run of brev gave.
struct BrevResult {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs brev in this process with the arguments after the program name.
inline BrevResult runBrev(const std::vector<std::string>& args, const std::string& input = "") {
    std::istringstream in(input);
    std::ostringstream out;
    std::ostringstream err;
    BrevResult result;
    result.status = brev::run(args, brev::Streams{in, out, err});
    result.out = out.str();
    result.err = err.str();
    return result;
}

// A folder of files that lives as long as the test.
class FileFolder {
public:
    std::string path(const std::string& name) const {
        return m_dir.filePath(QString::fromStdString(name)).toStdString();
    }
    std::string write(const std::string& name, const std::string& bytes) const {
        QFile file(QString::fromStdString(path(name)));
        if (file.open(QIODevice::WriteOnly)) {
            file.write(bytes.data(), static_cast<qint64>(bytes.size()));
        }
        return path(name);
    }
    static std::string read(const std::string& path) {
        QFile file(QString::fromStdString(path));
        if (!file.open(QIODevice::ReadOnly)) {
            return "<missing>";
        }
        return file.readAll().toStdString();
    }
    static bool exists(const std::string& path) {
        return QFile::exists(QString::fromStdString(path));
    }

private:
    QTemporaryDir m_dir;
};
