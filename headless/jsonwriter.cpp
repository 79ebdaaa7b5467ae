/*
 * Builds JSON text by appending to strings, without a tree in between. JsonObject turns each value
 * into finished JSON and passes it to member(), which adds the comma, the quoted key and the
 * value. Keys and texts go through jsonString, which relies on utf8SequenceAt to tell valid
 * sequences from stray bytes.
 */
#include "headless/jsonwriter.h"

#include "headless/namequoting.h"

namespace tandrel {
namespace {

constexpr char kHex[] = "0123456789abcdef";

// Null means that JSON has no short form for the character or that it needs no escape; the caller
// then tests further.
const char* shortEscape(char c) {
    switch (c) {
        case '"':
            return "\\\"";
        case '\\':
            return "\\\\";
        case '\n':
            return "\\n";
        case '\t':
            return "\\t";
        case '\r':
            return "\\r";
        case '\b':
            return "\\b";
        case '\f':
            return "\\f";
        default:
            return nullptr;
    }
}

std::string hexOf(const std::string& bytes) {
    std::string hex;
    for (const char c : bytes) {
        // The cast comes before the shift, as a signed char from 0x80 up would give a negative
        // index. 0xE4 becomes kHex[14] and kHex[4], "e4".
        hex += kHex[static_cast<unsigned char>(c) >> 4];
        hex += kHex[static_cast<unsigned char>(c) & 15];
    }
    return hex;
}

}  // namespace

std::string jsonString(const std::string& text, bool* replaced) {
    std::string json = "\"";
    if (replaced) *replaced = false;
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (const char* escape = shortEscape(text[i])) {
            json += escape;
            ++i;
        } else if (c < 0x20 || c == 0x7F) {
            json += "\\u00";
            json += kHex[c >> 4];
            json += kHex[c & 15];
            ++i;
        } else if (const size_t length = utf8SequenceAt(text, i); length > 0) {
            json.append(text, i, length);
            i += length;
        } else {
            json += "\\ufffd";
            if (replaced) *replaced = true;
            ++i;
        }
    }
    return json + "\"";
}

// json must be complete JSON already, since only the key is quoted here. A key added twice appears
// twice.
JsonObject& JsonObject::member(const std::string& key, const std::string& json) {
    if (!members_.empty()) members_ += ",";
    members_ += jsonString(key) + ":" + json;
    return *this;
}

JsonObject& JsonObject::text(const std::string& key, const std::string& value) {
    return member(key, jsonString(value));
}

JsonObject& JsonObject::name(const std::string& key, const std::string& value) {
    bool replaced = false;
    member(key, jsonString(value, &replaced));
    if (replaced) member(key + "_hex", jsonString(hexOf(value)));
    return *this;
}

JsonObject& JsonObject::number(const std::string& key, int64_t value) {
    return member(key, std::to_string(value));
}

JsonObject& JsonObject::boolean(const std::string& key, bool value) {
    return member(key, value ? "true" : "false");
}

JsonObject& JsonObject::object(const std::string& key, const JsonObject& value) {
    // The nested object is copied as text at this moment; members added to it later do not show
    // up.
    return member(key, value.line());
}

}  // namespace tandrel
