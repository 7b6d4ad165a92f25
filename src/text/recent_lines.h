#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace glx::text {

// One recorded subtitle of the dialogue collection tool: the recognised line
// and the video positions (as time texts) where it appeared and ended.
struct TStr {
    QString Name;
    QString Text;
    QString NameMini;
    QString TextMini;
    QString PosStart;
    QString PosStop;
};

// A ring of the most recently recorded lines. `Add` overwrites the oldest
// entry once the ring is full; `Compare` tells how far a new line is from
// the closest stored one. Not thread-safe: one owner thread.
// Indices outside 0 .. Count() - 1 are ignored (`Get` gives an empty text,
// `Find` never returns them) rather than trusted.
class TOldStr {
public:
    // `len` empty entries; a negative size counts as 0, and a store of size 0
    // keeps nothing.
    explicit TOldStr(int len);

    void Add(const QString& Name, const QString& Text, const QString& NameMini, const QString& TextMini,
             const QString& PosStart, const QString& PosStop);

    // Field `s` ("Name", "Text", "NameMini", "TextMini", "PosStart" or
    // "PosStop") of entry `id`; any other field name gives an empty text.
    QString Get(int id, const QString& s) const;

    // Sets the `Text` (s = "Text") or `Name` (s = "Name") of entry `id`.
    void App(int id, const QString& s, const QString& str);

    // Index of the first entry whose `Text` equals `str` exactly, or -1. The
    // position argument is kept for the callers' signature and not consulted.
    int Find(const QString& PosStop, const QString& str) const;

    // Marks every entry whose `Text` is none of `s` as ended at `PosStop`.
    void EndStr(const QStringList& s, const QString& PosStop);

    int Count() const;

    // Smallest editDifference between `s` and every stored non-empty `Text`;
    // 100 when no entry has a text.
    double Compare(const QString& s) const;

    // Where the next `Add` writes: always within 0 .. Count() - 1 (0 when empty).
    int nextIndex() const { return m_inx; }

private:
    QList<TStr> m_arStr;
    int m_inx = 0;
};

} // namespace glx::text
