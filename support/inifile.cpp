#include "support/inifile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "support/fileio.h"

namespace tandrel {
namespace {

constexpr size_t kMaxValueChars = 1023;

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::string trim(const std::string& s) {
    size_t b = 0;
    size_t e = s.size();
    while (b < e && isBlank(s[b])) ++b;
    while (e > b && isBlank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

bool sameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// A section header's name, or false when the line opens no section.
bool sectionName(const std::string& line, std::string& name) {
    const std::string t = trim(line);
    if (t.empty() || t[0] != '[') return false;
    const size_t close = t.find(']');
    name = trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
    return true;
}

// Key and raw value of a "key=value" line; comments and other lines give false.
bool keyLine(const std::string& line, std::string& key, std::string& value) {
    const std::string t = trim(line);
    if (t.empty() || t[0] == ';') return false;
    const size_t eq = t.find('=');
    if (eq == std::string::npos) return false;
    key = trim(t.substr(0, eq));
    if (key.empty()) return false;
    value = t.substr(eq + 1);
    return true;
}

const std::string kTempPrefix = ".~tandrelini-";
const std::string kTempSuffix = ".tmp";

// Lines end with CR LF, LF or CR alone.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) end = text.size();
        lines.emplace_back(text, start, end - start);
        if (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n') ++end;
        start = end + 1;
    }
    return lines;
}

// Why the text cannot be taken as UTF-8 lines, or empty. A UTF-8 byte-order mark is dropped.
std::string decodeText(std::string& text) {
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
    if (text.compare(0, 2, "\xFF\xFE") == 0 || text.compare(0, 2, "\xFE\xFF") == 0)
        return "UTF-16-kodiert, erwartet wird UTF-8";
    if (text.find('\0') != std::string::npos)
        return "enthält Nullbytes, keine lesbare Textkodierung";
    return {};
}

// Reads the file's lines. A missing file has none; for a file that is there but cannot be
// read, the reason is returned. Only a regular file is opened, and without waiting, so that
// a pipe or device in its place can never stall the reader.
std::string readLines(const std::string& path, std::vector<std::string>& lines) {
    lines.clear();
    std::string text;
    switch (const int error = readRegularFile(path, text)) {
        case 0:
            break;
        case ENOENT:
            return {};
        case EISDIR:
            return "ist ein Ordner";
        case EINVAL:
            return "ist keine gewöhnliche Datei";
        default:
            return errorText(error);
    }
    if (std::string problem = decodeText(text); !problem.empty()) return problem;
    lines = splitLines(text);
    return {};
}

// The range [begin, end) of the lines of the first section with this name: begin is the
// header line; end the next header or the end of the file. False when there is none.
bool findSection(const std::vector<std::string>& lines, const std::string& section, size_t& begin,
                 size_t& end) {
    std::string name;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (!sectionName(lines[i], name) || !sameName(name, section)) continue;
        begin = i;
        end = i + 1;
        while (end < lines.size() && !sectionName(lines[end], name)) ++end;
        return true;
    }
    return false;
}

// Replaces the first line of key in section, or adds it after the section's last content
// line, or adds the section at the end.
void setKey(std::vector<std::string>& lines, const std::string& section, const std::string& line,
            const std::string& key) {
    size_t begin = 0;
    size_t end = 0;
    if (!findSection(lines, section, begin, end)) {
        lines.push_back("[" + section + "]");
        lines.push_back(line);
        return;
    }
    std::string name;
    std::string old;
    size_t lastContent = begin;
    for (size_t i = begin + 1; i < end; ++i) {
        if (keyLine(lines[i], name, old) && sameName(name, key)) {
            lines[i] = line;
            return;
        }
        if (!trim(lines[i]).empty()) lastContent = i;
    }
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(lastContent + 1), line);
}

// Every section of that name goes, so that an older duplicate cannot come back.
bool eraseSections(std::vector<std::string>& lines, const std::string& section) {
    size_t begin = 0;
    size_t end = 0;
    bool erased = false;
    while (findSection(lines, section, begin, end)) {
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(begin),
                    lines.begin() + static_cast<std::ptrdiff_t>(end));
        erased = true;
    }
    return erased;
}

bool hasLineBreak(const std::string& s) {
    return s.find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
}

IniResult failure(const std::string& path, const std::string& reason) {
    return {false, "Kann Datei nicht schreiben: " + path + " (" + reason + ")"};
}

std::string unreadable(const std::string& path, const std::string& reason) {
    return "Kann Datei nicht lesen: " + path + " (" + reason + ")";
}

// The path the contents go to: a link is written through to the file it names.
std::string writeTarget(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char* resolved = realpath(path.c_str(), nullptr);
    if (!resolved) return path;
    std::string target = resolved;
    free(resolved);
    return target;
}

// The folder holding path, without a trailing "/": "." for a bare name, "/" for the root.
std::string parentFolder(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseName(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

int createTemporary(const std::string& target, std::string& tempPath) {
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    const size_t thread = std::hash<std::thread::id>{}(std::this_thread::get_id());
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath = parentFolder(target) + "/" + kTempPrefix + baseName(target) + "-" +
                   std::to_string(getpid()) + "_" +
                   std::to_string((thread ^ static_cast<size_t>(stamp)) + attempt) + kTempSuffix;
        const int fd =
            open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd >= 0 ? fd : -errno;
    }
    return -EEXIST;
}

// Replaces the file with the given lines: a temporary file beside it, flushed, renamed over.
IniResult replaceContents(const std::string& path, const std::vector<std::string>& lines) {
    const std::string target = writeTarget(path);
    struct stat old {};
    const bool existed = stat(target.c_str(), &old) == 0;
    if (existed && S_ISDIR(old.st_mode)) return failure(path, errorText(EISDIR));
    if (existed && !(old.st_mode & S_IWUSR)) return failure(path, "schreibgeschützt");

    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";

    std::string tempPath;
    const int fd = createTemporary(target, tempPath);
    if (fd < 0) return failure(path, errorText(-fd));
    FileHandle temp(fd);
    int error = writeAll(temp.fd(), text.data(), text.size());
    if (error == 0 && existed) {
        fchmod(temp.fd(), old.st_mode & 07777);
        if (fchown(temp.fd(), old.st_uid, old.st_gid) != 0) {
            // Only root may hand a file to its owner; anyone else writes their own files.
        }
    }
    if (error == 0 && fdatasync(temp.fd()) != 0) error = errno;
    if (const int closeError = temp.close(); error == 0) error = closeError;
    if (error == 0) error = replaceFile(tempPath, target);
    if (error != 0) {
        unlink(tempPath.c_str());
        return failure(path, errorText(error));
    }
    return {};
}

// One name for each file, whatever link or relative path leads to it.
std::string lockKey(const std::string& path) {
    const std::string target = writeTarget(path);
    char* resolved = realpath(parentFolder(target).c_str(), nullptr);
    if (!resolved) return target;
    std::string key = std::string(resolved) + "/" + baseName(target);
    free(resolved);
    return key;
}

// Serialises the read-modify-write of each file within the program: a run's thread and the
// main thread writing different keys of one file would otherwise lose one of the two.
std::mutex& writeLockFor(const std::string& path) {
    static std::mutex registry;
    static std::unordered_map<std::string, std::unique_ptr<std::mutex>> locks;
    const std::string key = lockKey(path);
    std::lock_guard hold(registry);
    std::unique_ptr<std::mutex>& lock = locks[key];
    if (!lock) lock = std::make_unique<std::mutex>();
    return *lock;
}

}  // namespace

namespace {

// Whether text ends with "-<digits>_<digits>", as the names createTemporary makes do.
bool endsWithProcessAndNumber(std::string_view text) {
    const auto digitsBefore = [&text](char separator) {
        const size_t at = text.rfind(separator);
        if (at == std::string_view::npos || at + 1 == text.size()) return false;
        for (const char c : text.substr(at + 1))
            if (c < '0' || c > '9') return false;
        text = text.substr(0, at);
        return true;
    };
    return digitsBefore('_') && digitsBefore('-');
}

}  // namespace

bool isIniTempName(const std::string& name) {
    if (name.size() <= kTempPrefix.size() + kTempSuffix.size()) return false;
    if (name.compare(0, kTempPrefix.size(), kTempPrefix) != 0) return false;
    if (name.compare(name.size() - kTempSuffix.size(), kTempSuffix.size(), kTempSuffix) != 0)
        return false;
    return endsWithProcessAndNumber(std::string_view(name).substr(
        kTempPrefix.size(), name.size() - kTempPrefix.size() - kTempSuffix.size()));
}

std::string cleanIniValue(const std::string& raw) {
    std::string v = trim(raw);
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    // At most 1023 characters; a multi-byte UTF-8 character counts once and is never cut.
    size_t chars = 0;
    for (size_t i = 0; i < v.size(); ++i) {
        if ((static_cast<unsigned char>(v[i]) & 0xC0) == 0x80) continue;
        if (++chars > kMaxValueChars) {
            v.resize(i);
            break;
        }
    }
    return v;
}

bool parseIniInteger(const std::string& text, int32_t& value) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    int base = 10;
    if (i < text.size() && text[i] == '$') {
        base = 16;
        ++i;
    } else if (text.size() - i >= 3 && text[i] == '0' &&
               (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i >= text.size()) return false;
    int64_t result = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return false;
        result = result * base + digit;
        // Hexadecimal covers the whole 32-bit pattern ("$FFFFFFFF" is -1), decimal the range.
        if (result > (base == 16 ? int64_t{UINT32_MAX} : int64_t{INT32_MAX} + negative))
            return false;
    }
    if (base == 16) result = static_cast<int32_t>(static_cast<uint32_t>(result));
    value = static_cast<int32_t>(negative ? -result : result);
    return true;
}

IniFile::IniFile(std::string path) : path_(std::move(path)) {
    const std::string reason = readLines(path_, lines_);
    if (!reason.empty()) readError_ = unreadable(path_, reason);
}

std::optional<std::string> IniFile::findValue(const std::string& section,
                                              const std::string& key) const {
    size_t begin = 0;
    size_t end = 0;
    if (!findSection(lines_, section, begin, end)) return std::nullopt;
    std::string name;
    std::string value;
    for (size_t i = begin + 1; i < end; ++i) {
        if (keyLine(lines_[i], name, value) && sameName(name, key)) return value;
    }
    return std::nullopt;
}

std::string IniFile::readString(const std::string& section, const std::string& key,
                                const std::string& defaultValue) const {
    const std::optional<std::string> raw = findValue(section, key);
    return raw ? cleanIniValue(*raw) : defaultValue;
}

int32_t IniFile::readInteger(const std::string& section, const std::string& key,
                             int32_t defaultValue) const {
    const std::optional<std::string> raw = findValue(section, key);
    int32_t value = 0;
    if (!raw || !parseIniInteger(cleanIniValue(*raw), value)) return defaultValue;
    return value;
}

bool IniFile::readBool(const std::string& section, const std::string& key,
                       bool defaultValue) const {
    return readInteger(section, key, defaultValue ? 1 : 0) != 0;
}

std::vector<std::string> IniFile::sections() const {
    std::vector<std::string> names;
    std::string name;
    for (const std::string& line : lines_)
        if (sectionName(line, name)) names.push_back(name);
    return names;
}

std::vector<std::string> IniFile::keys(const std::string& section) const {
    std::vector<std::string> names;
    size_t begin = 0;
    size_t end = 0;
    if (!findSection(lines_, section, begin, end)) return names;
    std::string name;
    std::string value;
    for (size_t i = begin + 1; i < end; ++i) {
        if (keyLine(lines_[i], name, value)) names.push_back(name);
    }
    return names;
}

// Reads the file again and applies change to its lines under the file's write lock; change
// returns false when there is nothing to write. A file that is there but cannot be read is
// never replaced: what it holds would be lost.
namespace {

// The desktop program and the command line write the same job files and settings: a write
// holds its folder's lock from its read to its replace, so neither loses the other's change.
// The folder, since every write replaces the file; where it cannot be locked the write goes
// on as it would without the other program.
class FolderLock {
public:
    explicit FolderLock(const std::string& file)
        : fd_(open(parentFolder(file).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        while (fd_ >= 0 && flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    ~FolderLock() {
        if (fd_ >= 0) close(fd_);
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int fd_;
};

}  // namespace

IniResult IniFile::modify(const std::function<bool(std::vector<std::string>&)>& change) {
    std::lock_guard hold(writeLockFor(path_));
    const FolderLock others(writeTarget(path_));
    std::vector<std::string> lines;
    if (const std::string reason = readLines(path_, lines); !reason.empty())
        return failure(path_, "nicht lesbar: " + reason);
    if (!change(lines)) return {};
    IniResult result = replaceContents(path_, lines);
    if (result) lines_ = std::move(lines);
    return result;
}

IniResult IniFile::writeString(const std::string& section, const std::string& key,
                               const std::string& value) {
    return apply({{section, key, value}});
}

IniResult IniFile::writeInteger(const std::string& section, const std::string& key, int64_t value) {
    return writeString(section, key, std::to_string(value));
}

IniResult IniFile::writeBool(const std::string& section, const std::string& key, bool value) {
    return writeString(section, key, value ? "1" : "0");
}

IniResult IniFile::eraseSection(const std::string& section) {
    return apply({{section, "", ""}});
}

IniResult IniFile::apply(const std::vector<IniChange>& changes) {
    for (const IniChange& c : changes) {
        // A line break would end the line early and let the value add keys of its own.
        if (hasLineBreak(c.section) || hasLineBreak(c.key) || hasLineBreak(c.value) ||
            c.section.find(']') != std::string::npos || c.key.find('=') != std::string::npos)
            return failure(path_, "Zeilenumbruch oder Trennzeichen im Eintrag");
    }
    return modify([&](std::vector<std::string>& lines) {
        bool changed = false;
        for (const IniChange& c : changes) {
            if (c.key.empty()) {
                changed = eraseSections(lines, c.section) || changed;
            } else {
                setKey(lines, c.section, c.key + "=" + c.value, c.key);
                changed = true;
            }
        }
        return changed;
    });
}

}  // namespace tandrel
