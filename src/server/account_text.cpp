/*
 * Normalises, folds and inspects Unicode text through ICU. Each public function first decodes its
 * UTF-8 bytes to UTF-16; toNfc and comparisonKey encode the result back, while the two predicates
 * walk it code point by code point. Malformed bytes do not fail: ICU puts U+FFFD in their place.
 */
#include "server/account_text.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace glx::server {

namespace {

icu::UnicodeString decode(const std::string& s) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
}

std::string encode(const icu::UnicodeString& u) {
    std::string out;
    u.toUTF8String(out);
    return out;
}

// The normaliser belongs to ICU and must not be deleted. If ICU fails, the text comes back as it
// was.
icu::UnicodeString nfc(const icu::UnicodeString& u) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* n = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) return u;
    icu::UnicodeString out = n->normalize(u, status);
    return U_FAILURE(status) ? u : out;
}

} // namespace

std::string toNfc(const std::string& s) {
    return encode(nfc(decode(s)));
}

std::string comparisonKey(const std::string& s) {
    icu::UnicodeString u = nfc(decode(s));
    u.foldCase(U_FOLD_CASE_DEFAULT); // full folding: "ß" becomes "ss"
    // Folding can leave sequences uncomposed, so the key is normalised again.
    return encode(nfc(u));
}

bool hasHiddenCharacters(const std::string& s) {
    const icu::UnicodeString u = decode(s);
    for (int32_t i = 0; i < u.length();) {
        const UChar32 c = u.char32At(i);
        i += U16_LENGTH(c);
        const int8_t type = u_charType(c);
        if (type == U_FORMAT_CHAR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR ||
            type == U_PRIVATE_USE_CHAR || type == U_UNASSIGNED || type == U_CONTROL_CHAR ||
            type == U_SURROGATE)
            return true;
        if (u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT) ||
            u_hasBinaryProperty(c, UCHAR_BIDI_CONTROL))
            return true;
        // The plain blank is the one white space let through; a no-break space (U+00A0) stops
        // here.
        if (c != 0x20 && u_isUWhiteSpace(c)) return true;
    }
    return false;
}

bool isBlankOnly(const std::string& s) {
    const icu::UnicodeString u = decode(s);
    for (int32_t i = 0; i < u.length();) {
        const UChar32 c = u.char32At(i);
        i += U16_LENGTH(c);
        // Ignorable characters count as blank: a lone zero-width joiner gives true.
        if (!u_isUWhiteSpace(c) && !u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT)) return false;
    }
    return true;
}

} // namespace glx::server
