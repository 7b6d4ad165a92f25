#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace glx::test {

// A throw-away program folder: a copy of the built program folder's data
// (settings, presets, pages, sounds) in a temporary directory, with
// GLOSSIVOX_HOME pointing at it for the lifetime of the object.
class ProgramFolder {
public:
    // copyData=false gives the bare folder structure with no files in it.
    explicit ProgramFolder(bool copyData = true);
    ~ProgramFolder();

    QString path() const { return m_dir.path(); }
    QString file(const QString& relative) const { return m_dir.path() + "/" + relative; }
    void write(const QString& relative, const QByteArray& bytes) const;
    QByteArray read(const QString& relative) const;

private:
    QTemporaryDir m_dir;
    QByteArray m_oldHome;
};

} // namespace glx::test
