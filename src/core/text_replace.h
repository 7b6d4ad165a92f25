#pragma once

#include <QString>

namespace glx::core {

// The general replacement routine. Scans `text` from the left; with
// `ignoreCase` both texts are compared in their upper-case forms, otherwise
// exactly. Each match is replaced by `replacement` as written and scanning
// continues after the matched text, so inserted text is never scanned again.
// Without `replaceAll` only the first match is replaced. An empty pattern
// leaves the text unchanged.
QString textReplace(const QString& text, const QString& pattern, const QString& replacement, bool replaceAll,
                    bool ignoreCase);

} // namespace glx::core
