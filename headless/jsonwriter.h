#pragma once

#include <cstdint>
#include <string>

namespace tandrel {

// A JSON string literal of text. Control characters, quote and backslash are escaped; bytes
// that are no valid UTF-8 each become U+FFFD, and replaced, when given, says whether any did.
std::string jsonString(const std::string& text, bool* replaced = nullptr);

// One JSON object, its members in the order they are added, written on one line.
class JsonObject {
public:
    JsonObject& text(const std::string& key, const std::string& value);
    // A name as text, and when it is no valid UTF-8 also key + "_hex": its exact bytes as
    // lower-case hexadecimal digits.
    JsonObject& name(const std::string& key, const std::string& value);
    JsonObject& number(const std::string& key, int64_t value);
    JsonObject& boolean(const std::string& key, bool value);
    JsonObject& object(const std::string& key, const JsonObject& value);
    std::string line() const { return "{" + members_ + "}"; }

private:
    JsonObject& member(const std::string& key, const std::string& json);
    std::string members_;
};

}  // namespace tandrel
