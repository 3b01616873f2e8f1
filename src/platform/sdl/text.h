#pragma once
// Text for the window, drawn with SDL2_ttf and the DejaVu fonts: a line or
// a wrapped paragraph becomes a white RGBA picture that the renderer tints.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace domino::sdl {

struct TextImage {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;  // white, coverage in alpha; top row first
};

class TextRenderer {
  public:
    // Opens SDL2_ttf; fonts are looked for in `fontDir` (DejaVu).
    explicit TextRenderer(std::string fontDir = "/usr/share/fonts/truetype/dejavu");
    ~TextRenderer();
    TextRenderer(const TextRenderer&) = delete;
    TextRenderer& operator=(const TextRenderer&) = delete;

    bool ok() const { return ok_; }
    const std::string& error() const { return error_; }

    // Renders UTF-8 text at a pixel size; wrapWidth > 0 breaks lines at that
    // width. Empty text or a failure gives an empty image.
    TextImage render(const std::string& text, int pixelSize, bool bold, int wrapWidth = 0);
    // The width and height the text would take (one line).
    std::pair<int, int> measure(const std::string& text, int pixelSize, bool bold);

  private:
    struct FontHandle;
    FontHandle* font(int pixelSize, bool bold);

    bool ok_ = false;
    std::string error_;
    std::string dir_;
    std::map<std::pair<int, bool>, std::unique_ptr<FontHandle>> fonts_;
};

// Replaces invalid UTF-8 sequences with '?', so text from the outside never
// reaches the font code malformed.
std::string sanitiseUtf8(const std::string& text);

}  // namespace domino::sdl
