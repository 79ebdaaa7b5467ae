/*
 * Makes names fit for one console line and holds the UTF-8 check that the escaping depends on.
 * escapeInto walks the text, copies printable sequences, writes the rest as escapes and reports
 * whether it wrote any. quotedName uses that report to decide on quotes, while escapedText ignores
 * it.
 */
#include "headless/namequoting.h"

#include <cstdint>

namespace tandrel {
namespace {

const char* namedEscape(unsigned char c) {
    switch (c) {
        case '\n':
            return "\\n";
        case '\t':
            return "\\t";
        case '\r':
            return "\\r";
        case '\a':
            return "\\a";
        case '\b':
            return "\\b";
        case '\f':
            return "\\f";
        case '\v':
            return "\\v";
        case '\\':
            return "\\\\";
        case '"':
            return "\\\"";
        default:
            return nullptr;
    }
}

std::string octal(unsigned char c) {
    // Three digits are written even for small values, so a digit following in the name is not read
    // as part of the escape. 0xC2 is 194: 194 >> 6 is 3, the middle digit 0, the last 2, giving
    // \302.
    return {'\\', static_cast<char>('0' + (c >> 6)), static_cast<char>('0' + ((c >> 3) & 7)),
            static_cast<char>('0' + (c & 7))};
}

// C1 control characters (U+0080 to U+009F) move a terminal's cursor as the ASCII ones do.
bool isC1Control(const std::string& text, size_t at, size_t length) {
    // The length is tested first, which keeps text[at + 1] inside the string. C2 9F is the last
    // control; C2 A0 is printable.
    return length == 2 && static_cast<unsigned char>(text[at]) == 0xC2 &&
           static_cast<unsigned char>(text[at + 1]) < 0xA0;
}

// Escapes what a terminal would not show as one character in its place; true when anything
// was escaped.
bool escapeInto(const std::string& text, std::string& into) {
    bool escaped = false;
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (const char* named = namedEscape(c)) {
            into += named;
            escaped = true;
            ++i;
            continue;
        }
        const size_t length = c < 0x80 ? 1 : utf8SequenceAt(text, i);
        if (length == 0 || c < 0x20 || c == 0x7F || isC1Control(text, i, length)) {
            // An invalid byte is escaped alone and the scan resumes right after it; a C1 control
            // has both its bytes escaped.
            const size_t bytes = length == 0 ? 1 : length;
            for (size_t b = 0; b < bytes; ++b)
                into += octal(static_cast<unsigned char>(text[i + b]));
            escaped = true;
            i += bytes;
            continue;
        }
        into.append(text, i, length);
        i += length;
    }
    return escaped;
}

}  // namespace

// Expects at to be below text.size(). The lead byte sets the length and the first value bits.
size_t utf8SequenceAt(const std::string& text, size_t at) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char c = byte(at);
    if (c < 0x80) return 1;
    size_t length = 0;
    uint32_t value = 0;
    // C0 and C1 could only begin overlong forms, so they fall through to 0, as do lone
    // continuation bytes.
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
        value = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        value = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        value = c & 0x07;
    } else {
        return 0;
    }
    // Must precede the loop, which would otherwise read past the end of a cut-off sequence.
    if (at + length > text.size()) return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: C3 A4 starts with 3 and becomes 3 * 64 + 36 = 228,
        // U+00E4.
        value = (value << 6) | (byte(at + i) & 0x3F);
    }
    // Smallest value per length, indexed by length. E0 80 AF decodes to 0x2F, below 0x800, and is
    // refused as overlong.
    const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < least[length] || value > 0x10FFFF) return 0;
    if (value >= 0xD800 && value <= 0xDFFF) return 0;
    return length;
}

std::string quotedName(const std::string& name) {
    std::string escaped;
    // A name without escapes comes back unquoted, even with spaces; one holding a quote or
    // backslash gets quotes.
    if (!escapeInto(name, escaped)) return name;
    return '"' + escaped + '"';
}

std::string escapedText(const std::string& text) {
    std::string escaped;
    escapeInto(text, escaped);
    return escaped;
}

}  // namespace tandrel
