/*
 * Keeps a fixed number of subtitle records in slots that all exist from construction, so adding
 * replaces a slot in place and entry numbers stay slot numbers, not ages. One write index, moved
 * only by adding, links the calls; lookups and edits go straight to the slots.
 */
#include "text/recent_lines.h"

#include "text/difference.h"

#include <algorithm>

namespace glx::text {

TOldStr::TOldStr(int len) : m_arStr(std::max(len, 0)) {}

void TOldStr::Add(const QString& Name, const QString& Text, const QString& NameMini, const QString& TextMini,
                  const QString& PosStart, const QString& PosStop) {
    // A store of size 0 has no slot to write, and the modulo below would divide by zero.
    if (m_arStr.isEmpty()) return;
    m_arStr[m_inx] = TStr{Name, Text, NameMini, TextMini, PosStart, PosStop};
    // With 3 slots the index runs 0, 1, 2, 0, so the fourth record replaces the first.
    m_inx = (m_inx + 1) % static_cast<int>(m_arStr.size());
}

QString TOldStr::Get(int id, const QString& s) const {
    if (id < 0 || id >= m_arStr.size()) return {};
    const TStr& e = m_arStr[id];
    if (s == u"Name") return e.Name;
    if (s == u"Text") return e.Text;
    if (s == u"NameMini") return e.NameMini;
    if (s == u"TextMini") return e.TextMini;
    if (s == u"PosStart") return e.PosStart;
    if (s == u"PosStop") return e.PosStop;
    return {};
}

void TOldStr::App(int id, const QString& s, const QString& str) {
    if (id < 0 || id >= m_arStr.size()) return;
    if (s == u"Text")
        m_arStr[id].Text = str;
    else if (s == u"Name")
        m_arStr[id].Name = str;
}

// Slots not yet filled hold an empty text, so searching for an empty string can return one of
// them.
int TOldStr::Find(const QString& /*PosStop*/, const QString& str) const {
    for (qsizetype i = 0; i < m_arStr.size(); ++i)
        if (m_arStr[i].Text == str) return static_cast<int>(i);
    return -1;
}

void TOldStr::EndStr(const QStringList& s, const QString& PosStop) {
    for (TStr& e : m_arStr)
        if (!s.contains(e.Text)) e.PosStop = PosStop;
}

int TOldStr::Count() const {
    return static_cast<int>(m_arStr.size());
}

double TOldStr::Compare(const QString& s) const {
    // The starting value also caps the result, since only smaller differences replace it.
    double best = 100.0;
    for (const TStr& e : m_arStr)
        if (!e.Text.isEmpty()) best = std::min(best, editDifference(s, e.Text));
    return best;
}

} // namespace glx::text
