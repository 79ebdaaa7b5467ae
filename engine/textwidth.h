#pragma once

#include <string>

namespace tandrel {

// Width of a text in pixels, as the main window's font measures it. The core's default
// gives every character the same width.
class TextWidth {
public:
    virtual ~TextWidth() = default;
    virtual int width(const std::string& text) const = 0;
};

class FixedTextWidth : public TextWidth {
public:
    explicit FixedTextWidth(int pixelsPerCharacter = 6) : perCharacter_(pixelsPerCharacter) {}
    // Counts characters, not bytes: a multi-byte UTF-8 character is one.
    int width(const std::string& text) const override;

private:
    int perCharacter_;
};

}  // namespace tandrel
