#pragma once

#include <cstdint>
#include <functional>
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

// One change of a batch: a key to set, or, when key is empty, a section to erase.
struct IniChange {
    std::string section;
    std::string key;
    std::string value;
};

// An ini file as the settings file and the job files use it: UTF-8 (a byte-order mark is
// allowed), lines ended by CR LF, LF or CR. Reading takes the contents read when the object
// was made; every write reads the file again, changes the one key or section and replaces
// the file atomically, keeping every other line as it was. Writes of one file are
// serialised within the program. Section and key names match without regard to case; the
// first of duplicates counts.
class IniFile {
public:
    explicit IniFile(std::string path);

    const std::string& path() const { return path_; }
    // A file that is there but could not be read (no permission, a folder, a pipe or device,
    // UTF-16 or another encoding) reads as empty, so every read gives its default; this
    // says so, naming the file and the reason. Empty when it was read or is missing.
    // Such a file refuses every write.
    const std::string& readError() const { return readError_; }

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
    // Applies the changes in order and replaces the file once: all of them or none.
    IniResult apply(const std::vector<IniChange>& changes);

private:
    std::optional<std::string> findValue(const std::string& section, const std::string& key) const;
    IniResult modify(const std::function<bool(std::vector<std::string>&)>& change);

    std::string path_;
    std::vector<std::string> lines_;
    std::string readError_;
};

// A write goes to a temporary file beside the file first; one left by a crash has a name
// that this recognises, so that a sync never takes it for a file of the user's.
bool isIniTempName(const std::string& name);

// The rules of a value: blanks and one pair of enclosing quotes dropped, at most 1023
// characters; integers in decimal, or hexadecimal after "$", "0x" or "0X".
std::string cleanIniValue(const std::string& raw);
bool parseIniInteger(const std::string& text, int32_t& value);

}  // namespace tandrel
