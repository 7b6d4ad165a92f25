/*
 * Builds a temporary program folder and points GLOSSIVOX_HOME at it until the object is destroyed.
 * The variable belongs to the whole process, so overlapping objects must be destroyed in reverse
 * order of creation.
 */
#include "support/program_folder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace glx::test {

ProgramFolder::ProgramFolder(bool copyData) : m_oldHome(qgetenv("GLOSSIVOX_HOME")) {
    const QDir root(m_dir.path());
    // Made even when data is copied, since the copy creates only folders that contain files.
    for (const char* sub : {"sys/htm", "sys/sounds", "presets", "temp", "log", "lib", "tessdata"})
        root.mkpath(QString::fromLatin1(sub));
    if (copyData) {
        const QString src = QStringLiteral(GLX_SOURCE_DIR "/data");
        QDirIterator it(src, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString from = it.next();
            const QString rel = QDir(src).relativeFilePath(from);
            root.mkpath(QFileInfo(rel).path());
            QFile::copy(from, root.filePath(rel));
            // QFile::copy carries permissions over, so files from a read-only source tree would
            // otherwise refuse a test's write().
            QFile::setPermissions(root.filePath(rel),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        }
    }
    qputenv("GLOSSIVOX_HOME", m_dir.path().toLocal8Bit());
}

ProgramFolder::~ProgramFolder() {
    // An unset variable and an empty one look the same in m_oldHome; both end up unset.
    if (m_oldHome.isEmpty())
        qunsetenv("GLOSSIVOX_HOME");
    else
        qputenv("GLOSSIVOX_HOME", m_oldHome);
}

void ProgramFolder::write(const QString& relative, const QByteArray& bytes) const {
    const QString p = file(relative);
    QDir().mkpath(QFileInfo(p).path());
    QFile f(p);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes);
}

QByteArray ProgramFolder::read(const QString& relative) const {
    QFile f(file(relative));
    // A file that cannot be opened reads like an empty one.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace glx::test
