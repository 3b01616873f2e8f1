/*
 * Turns UTF-8 strings into white RGBA pictures through SDL2_ttf. The constructor starts the
 * library and tries one font to decide whether the renderer is usable. After that, drawing and
 * measuring take their font from a cache keyed by clamped size and weight, and pass their text
 * through the same clean-up, so the measured string is the one that gets drawn.
 */
#include "platform/sdl/text.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cstring>

namespace domino::sdl {

struct TextRenderer::FontHandle {
    TTF_Font* font = nullptr;
    ~FontHandle() {
        if (font) TTF_CloseFont(font);
    }
};

TextRenderer::TextRenderer(std::string fontDir) : dir_(std::move(fontDir)) {
    if (TTF_WasInit() == 0 && TTF_Init() != 0) {
        error_ = std::string("SDL_ttf: ") + TTF_GetError();
        return;
    }
    ok_ = font(14, false) != nullptr;
    if (!ok_) error_ = "no font in " + dir_ + " (install fonts-dejavu-core)";
}

TextRenderer::~TextRenderer() {
    // The fonts must close before TTF_Quit; left to the member's own destruction, they would close
    // after the library had shut down.
    fonts_.clear();
    if (TTF_WasInit()) TTF_Quit();
}

TextRenderer::FontHandle* TextRenderer::font(int pixelSize, bool bold) {
    // Clamping comes before the key is built, so sizes 400 and 500 share one entry.
    pixelSize = std::clamp(pixelSize, 4, 400);
    auto key = std::make_pair(pixelSize, bold);
    auto it = fonts_.find(key);
    if (it != fonts_.end()) return it->second.get();
    std::string file = dir_ + (bold ? "/DejaVuSans-Bold.ttf" : "/DejaVuSans.ttf");
    auto h = std::make_unique<FontHandle>();
    h->font = TTF_OpenFont(file.c_str(), pixelSize);
    // A failed open is not stored, so the next request for this pair tries the file again.
    if (!h->font) return nullptr;
    auto* raw = h.get();
    fonts_.emplace(key, std::move(h));
    return raw;
}

std::string sanitiseUtf8(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        int len = c < 0x80           ? 1
                  : (c >> 5) == 0x6  ? 2
                  : (c >> 4) == 0xE  ? 3
                  : (c >> 3) == 0x1E ? 4
                                     : 0;
        // The length given by the lead byte must fit in what is left: 0xE2 as the last byte asks
        // for 3 and fails.
        bool valid = len > 0 && i + len <= text.size();
        for (int k = 1; valid && k < len; ++k)
            valid = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
        if (valid && len == 2 && c < 0xC2) valid = false;  // overlong
        if (!valid) {
            // One byte is consumed, so decoding resumes right after it: 0xE2 0x41 becomes "?A".
            out.push_back('?');
            ++i;
            continue;
        }
        // Newlines survive because render looks for them to choose the wrapped call.
        if (len == 1 && c < 0x20 && c != '\n')
            out.push_back(c == '\t' ? ' ' : '?');
        else
            out.append(text, i, len);
        i += len;
    }
    return out;
}

TextImage TextRenderer::render(const std::string& raw, int pixelSize, bool bold, int wrapWidth) {
    TextImage img;
    if (!ok_ || raw.empty()) return img;
    FontHandle* f = font(pixelSize, bold);
    if (!f) return img;
    std::string text = sanitiseUtf8(raw);
    SDL_Color white{255, 255, 255, 255};
    SDL_Surface* s = nullptr;
    bool multiline = text.find('\n') != std::string::npos;
    // The plain call does not break at newlines, so they need the wrapped one too; 100000 pixels
    // stands in for "no width limit".
    if (wrapWidth > 0 || multiline)
        s = TTF_RenderUTF8_Blended_Wrapped(f->font, text.c_str(), white,
                                           static_cast<Uint32>(wrapWidth > 0 ? wrapWidth : 100000));
    else
        s = TTF_RenderUTF8_Blended(f->font, text.c_str(), white);
    if (!s) return img;
    // ABGR8888 is a packed format: on a little-endian machine its bytes lie in memory as R, G, B,
    // A.
    SDL_Surface* conv = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ABGR8888, 0);
    SDL_FreeSurface(s);
    if (!conv) return img;
    img.width = conv->w;
    img.height = conv->h;
    img.rgba.resize(static_cast<std::size_t>(img.width) * img.height * 4);
    SDL_LockSurface(conv);
    // Rows are copied one by one because a surface's pitch may exceed width * 4.
    for (int y = 0; y < img.height; ++y)
        std::memcpy(&img.rgba[static_cast<std::size_t>(y) * img.width * 4],
                    static_cast<const std::uint8_t*>(conv->pixels) + y * conv->pitch,
                    static_cast<std::size_t>(img.width) * 4);
    SDL_UnlockSurface(conv);
    SDL_FreeSurface(conv);
    return img;
}

std::pair<int, int> TextRenderer::measure(const std::string& text, int pixelSize, bool bold) {
    FontHandle* f = ok_ ? font(pixelSize, bold) : nullptr;
    if (!f) return {0, 0};
    // Empty text keeps width 0 but still reports the font's height.
    int w = 0, h = TTF_FontHeight(f->font);
    if (!text.empty()) TTF_SizeUTF8(f->font, sanitiseUtf8(text).c_str(), &w, &h);
    return {w, h};
}

}  // namespace domino::sdl
