/*
 * Copies shipped data into a player's folder and keeps it current without overwriting the player's
 * edits. A Seeder loads the manifest of hashes, walks the shipped folders and decides file by
 * file, comparing the shipped hash, the hash on disk and the recorded one. Settings and the games
 * table leave that path early: the first is left alone once present, the second is merged row by
 * row. Failures are noted in the report while the walk goes on, and the manifest is saved last, so
 * it records only what succeeded.
 */
#include "core/data_folder.h"

#include "core/text_file.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QHash>
#include <QSet>

namespace glx::core {

namespace {

// The shipped folders that hold the player's data; the rest of an install
// folder (executables, OCR data) is read where it is.
constexpr const char* kSeededFolders[] = {"sys", "presets", "lib"};
constexpr const char* kMadeFolders[] = {"temp"};
// Compared with paths relative to the shipped folder, so both constants must keep that form, with
// forward slashes.
const QString kSettingsFile = QStringLiteral("sys/system.ini");
const QString kGamesTable = QStringLiteral("presets/Games.csv");

QString sha256(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

bool isAllEmpty(const GamesTable& table, int row) {
    return table.rows[row].join(QString()).isEmpty() && table.extraFields.value(row).isEmpty();
}

// "<hash>  <path>" lines; a line that does not parse is dropped, which
// only makes its file count as the player's.
QHash<QString, QString> readManifest(const QString& path) {
    QHash<QString, QString> manifest;
    QByteArray bytes;
    if (!QFileInfo::exists(path) || !readFileBytes(path, bytes)) return manifest;
    for (const QString& line : splitLines(QString::fromUtf8(bytes))) {
        const qsizetype gap = line.indexOf(QLatin1String("  "));
        // A SHA-256 in hex has 64 characters, so the first double space must sit at index 64 and
        // the path starts at 66. Later double spaces belong to the path.
        if (gap == 64) manifest.insert(line.mid(gap + 2), line.left(gap));
    }
    return manifest;
}

bool writeManifest(const QString& path, const QHash<QString, QString>& manifest, QString* error) {
    // QHash has no stable order; sorting gives the same manifest the same bytes every time.
    QStringList paths = manifest.keys();
    paths.sort();
    QByteArray bytes;
    for (const QString& p : paths)
        bytes += (manifest.value(p) + QLatin1String("  ") + p + u'\n').toUtf8();
    return writeFileAtomically(path, bytes, error);
}

class Seeder {
public:
    Seeder(const QString& shipped, const QString& data)
        : m_shipped(shipped), m_data(data), m_manifestPath(data + u'/' + QLatin1String(kShippedManifest)) {}

    SeedReport run() {
        if (!QDir().mkpath(m_data)) {
            m_report.error = QStringLiteral("cannot create the folder");
            return m_report;
        }
        for (const char* made : kMadeFolders)
            QDir(m_data).mkpath(QLatin1String(made));
        m_manifest = readManifest(m_manifestPath);
        // Kept for comparison, so that a start which changes nothing does not rewrite the
        // manifest.
        const QHash<QString, QString> before = m_manifest;
        for (const char* top : kSeededFolders) {
            const QString root = m_shipped + u'/' + QLatin1String(top);
            QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext())
                seedFile(QDir(m_shipped).relativeFilePath(it.next()));
        }
        QString error;
        if (m_manifest != before && !writeManifest(m_manifestPath, m_manifest, &error)) fail(error);
        return m_report;
    }

private:
    void fail(const QString& error) {
        if (m_report.error.isEmpty()) m_report.error = error;
    }

    bool write(const QString& rel, const QByteArray& bytes) {
        const QString to = m_data + u'/' + rel;
        QString error;
        if (!QDir().mkpath(QFileInfo(to).path())) {
            fail(QStringLiteral("cannot create the folder of ") + rel);
            return false;
        }
        if (!writeFileAtomically(to, bytes, &error)) {
            fail(error);
            return false;
        }
        return true;
    }

    // A missing target is handled before the special cases, so settings and games table are also
    // copied on a first start, and a file the player deleted comes back.
    void seedFile(const QString& rel) {
        QByteArray shipped;
        QString error;
        if (!readFileBytes(m_shipped + u'/' + rel, shipped, &error)) {
            fail(error);
            return;
        }
        const QString shippedHash = sha256(shipped);
        const QString target = m_data + u'/' + rel;
        if (!QFileInfo::exists(target)) {
            if (write(rel, shipped)) {
                m_report.copied << rel;
                m_manifest.insert(rel, shippedHash);
            }
            return;
        }
        if (rel == kSettingsFile) return;
        if (rel == kGamesTable) {
            // An unchanged shipped table is not merged again, so a game the player removed stays
            // removed until a different table ships.
            if (m_manifest.value(rel) != shippedHash) mergeGames(rel, shipped, shippedHash);
            return;
        }
        QByteArray current;
        if (!readFileBytes(target, current, &error)) {
            fail(error);
            return;
        }
        const QString currentHash = sha256(current);
        // Identical content is recorded even if the manifest had no entry, which lets such a file
        // follow later versions.
        if (currentHash == shippedHash) {
            // The file still has the hash recorded at the last copy, so the player has not edited
            // it. With version 1 recorded and on disk, a shipped version 2 replaces it; an edited
            // file matches neither hash and is kept.
            m_manifest.insert(rel, shippedHash);
        } else if (m_manifest.contains(rel) && m_manifest.value(rel) == currentHash) {
            if (write(rel, shipped)) {
                m_report.updated << rel;
                m_manifest.insert(rel, shippedHash);
            }
        } else {
            // The manifest entry stays as it was, so undoing the edit makes the file follow
            // shipped versions again.
            m_report.kept << rel;
        }
    }

    void mergeGames(const QString& rel, const QByteArray& shipped, const QString& shippedHash) {
        GamesTable player;
        QString error;
        if (!readGamesTable(m_data + u'/' + rel, player, &error)) {
            fail(error);
            return;
        }
        const QStringList added = addNewGames(player, parseGamesTable(decodeDataFile(shipped)));
        // Without additions the player's table is not rewritten, but the shipped hash is still
        // recorded below. A failed write returns before that, so the next start tries the merge
        // again.
        if (!added.isEmpty() &&
            !writeLinesAtomically(m_data + u'/' + rel, gamesTableLines(player), true, &error)) {
            fail(error);
            return;
        }
        m_report.gamesAdded << added;
        m_manifest.insert(rel, shippedHash);
    }

    const QString m_shipped;
    const QString m_data;
    const QString m_manifestPath;
    QHash<QString, QString> m_manifest;
    SeedReport m_report;
};

} // namespace

QStringList addNewGames(GamesTable& player, const GamesTable& shipped) {
    QSet<QString> titles;
    // Row 0 is the header line.
    for (int r = 1; r < player.rows.size(); ++r)
        titles.insert(player.rows[r][kGamesFieldTitle]);
    QStringList added;
    // Moves only forward, since the rows behind it are occupied. With row 3 the first empty one,
    // the first new game lands there and the search for the next goes on from row 3, now filled.
    int free = 1;
    for (int r = 1; r < shipped.rows.size(); ++r) {
        const QString title = shipped.rows[r][kGamesFieldTitle];
        if (title.isEmpty() || titles.contains(title)) continue;
        while (free < player.rows.size() && !isAllEmpty(player, free))
            ++free;
        if (free >= player.rows.size()) break;
        player.rows[free] = shipped.rows[r];
        player.extraFields[free] = shipped.extraFields.value(r);
        // Keeps a title listed twice in the shipped table from being added twice.
        titles.insert(title);
        added << title;
    }
    return added;
}

SeedReport seedDataFolder(const QString& shippedFolder, const QString& dataFolder) {
    return Seeder(shippedFolder, dataFolder).run();
}

} // namespace glx::core
