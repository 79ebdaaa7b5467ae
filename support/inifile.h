#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tandrel {

// Outcome of a write; the message names the file and the reason.
struct IniResult {
    bool ok = true;
    std::string message;
    explicit operator bool() const { return ok; }
};

// An ini file as the settings file and the job files use it. Reading takes the contents
// read when the object was made; every write reads the file again, changes the one key or
// section and replaces the file atomically, keeping every other line as it was.
// Section and key names match without regard to case; the first of duplicates counts.
class IniFile {
public:
    explicit IniFile(std::string path);

    const std::string& path() const { return path_; }

    std::string readString(const std::string& section, const std::string& key,
                           const std::string& defaultValue) const;
    int32_t readInteger(const std::string& section, const std::string& key,
                        int32_t defaultValue) const;
    bool readBool(const std::string& section, const std::string& key, bool defaultValue) const;
    // The key names of a section, in file order.
    std::vector<std::string> keys(const std::string& section) const;
    // The section names, in file order.
    std::vector<std::string> sections() const;

    IniResult writeString(const std::string& section, const std::string& key,
                          const std::string& value);
    IniResult writeInteger(const std::string& section, const std::string& key, int64_t value);
    IniResult writeBool(const std::string& section, const std::string& key, bool value);
    IniResult eraseSection(const std::string& section);

private:
    std::optional<std::string> findValue(const std::string& section, const std::string& key) const;
    IniResult update(const std::vector<std::string>& changed);

    std::string path_;
    std::vector<std::string> lines_;
};

// The rules of a value: blanks and one pair of enclosing quotes dropped, at most 1023
// characters; integers in decimal, or hexadecimal after "$", "0x" or "0X".
std::string cleanIniValue(const std::string& raw);
bool parseIniInteger(const std::string& text, int32_t& value);

}  // namespace tandrel
