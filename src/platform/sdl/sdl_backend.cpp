/*
 * Opens the window, renderer, text, sound and painter in that order, then stands between SDL and
 * the engine. Incoming SDL events are turned into queue entries whose positions are in the
 * 720-high, y-up interface space. A press or release that an open drop-down list takes is held
 * back from that queue. Going out, present paints the scene, and presentLabels must follow it,
 * because only there are the labels added, a wanted capture read and the buffers swapped. The
 * painter's record of the lists it drew is what later taps are tested against.
 */
#include "platform/sdl/sdl_backend.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "platform/engine/engine.h"
#include "platform/sdl/gl_renderer.h"
#include "platform/sdl/scene_painter.h"
#include "platform/sdl/sdl_audio.h"
#include "platform/sdl/text.h"

namespace domino::sdl {

using namespace domino::engine;

// Each step needs the one before: the renderer needs the window's GL context, and the painter
// keeps references to the renderer and the text. On an early return, `b` destroys whatever has
// been built so far.
std::unique_ptr<SdlBackend> SdlBackend::create(const WindowOptions& options, std::string& error) {
    std::unique_ptr<SdlBackend> b(new SdlBackend());
    b->window_ = SdlWindow::open(options, error);
    if (!b->window_) return nullptr;
    b->gl_ = std::make_unique<GlRenderer>(b->window_->es());
    if (!b->gl_->ok()) {
        error = "the GL renderer could not start: " + b->gl_->error();
        return nullptr;
    }
    b->text_ = std::make_unique<TextRenderer>();
    if (!b->text_->ok()) {
        error = "text cannot be drawn: " + b->text_->error();
        return nullptr;
    }
    b->audio_ = std::make_unique<SdlAudio>();  // silent when there is no device
    b->painter_ = std::make_unique<ScenePainter>(*b->gl_, *b->text_);
    return b;
}

// Also runs for a backend that create gave up on, where some members are still null and their
// reset does nothing. The painter goes first because it refers to the renderer and the text.
SdlBackend::~SdlBackend() {
    // GL objects go before the context that holds them.
    painter_.reset();
    gl_.reset();
    text_.reset();
    audio_.reset();
    window_.reset();
}

std::vector<std::pair<std::string, engine::Rect>> SdlBackend::drawnTexts() const {
    std::vector<std::pair<std::string, engine::Rect>> out;
    if (painter_)
        for (const auto& t : painter_->drawnTexts()) out.emplace_back(t.text, t.shown);
    return out;
}

// Pixels per interface unit: a drawable 1080 pixels high gives 1080 / 720 = 1.5. A height of zero
// gives 1, which avoids a zero scale.
float SdlBackend::uiScale() const {
    auto [w, h] = window_->drawableSize();
    return h > 0 ? h / kReferenceHeight : 1.0f;
}

// The height is fixed and the width follows the aspect: 2400x1080 pixels give 720 * 2400 / 1080 =
// 1600 by 720. Without a height a 16:9 screen is assumed, 1280 by 720.
Vec2 SdlBackend::screenSize() const {
    auto [w, h] = window_->drawableSize();
    if (h <= 0) return {kReferenceHeight * 16 / 9, kReferenceHeight};
    return {kReferenceHeight * w / h, kReferenceHeight};
}

// Divides by the window size, not the drawable size, since SDL reports the mouse in window
// coordinates and the two differ on high-density displays. In a 1280x720 window the point (320,
// 180) becomes (320, 540), as y turns upwards.
Vec2 SdlBackend::windowToScreen(float x, float y) const {
    auto [ww, wh] = window_->windowSize();
    Vec2 s = screenSize();
    if (ww <= 0 || wh <= 0) return {0, 0};
    return {x / ww * s.x, (1 - y / wh) * s.y};
}

std::pair<float, float> SdlBackend::screenToWindow(Vec2 screen) const {
    auto [ww, wh] = window_->windowSize();
    Vec2 s = screenSize();
    return {screen.x / s.x * ww, (1 - screen.y / s.y) * wh};
}

AudioOutput& SdlBackend::audio() {
    return *audio_;
}

std::string SdlBackend::clipboard() const {
    char* text = SDL_GetClipboardText();
    std::string out = text ? text : "";
    // SDL hands over a string that the caller must release, so it is copied into `out` first.
    SDL_free(text);
    return out;
}

void SdlBackend::setClipboard(const std::string& text) {
    SDL_SetClipboardText(text.c_str());
}

namespace {
Key keyOf(SDL_Keycode k) {
    switch (k) {
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return Key::Return;
        case SDLK_ESCAPE:
        case SDLK_AC_BACK:
            return Key::Escape;
        case SDLK_BACKSPACE:
            return Key::Backspace;
        case SDLK_TAB:
            return Key::Tab;
        case SDLK_DELETE:
            return Key::Delete;
        case SDLK_LEFT:
            return Key::Left;
        case SDLK_RIGHT:
            return Key::Right;
        case SDLK_UP:
            return Key::Up;
        case SDLK_DOWN:
            return Key::Down;
        case SDLK_SPACE:
            return Key::Space;
        default:
            return Key::Unknown;
    }
}
}  // namespace

// Called for the mouse's left button and for pointer 0 of the fingers. A press that is taken sets
// listPointerDown_, so that its release is taken too and the engine never sees an up without its
// down.
bool SdlBackend::pointerOnDropdownList(Vec2 screen, bool down) {
    if (!painter_) return false;
    if (!down) {
        bool was = listPointerDown_;
        listPointerDown_ = false;
        return was;  // the release of a tap that went to a list
    }
    bool open = false;
    for (const auto& list : painter_->openLists()) {
        Dropdown* d = list.dropdown.get();
        // The rows date from the last drawn frame; a list that has closed since then must not
        // catch taps.
        if (!d || !d->expanded()) continue;
        for (std::size_t i = 0; i < list.rows.size(); ++i) {
            if (list.rows[i].contains(screen)) {
                d->choose(static_cast<int>(i));
                listPointerDown_ = true;
                return true;
            }
        }
    }
    // A press beside an open list (drawn or not yet) closes it, and does
    // nothing else: neither the drop-down itself (which would open it again)
    // nor what lies under the pointer takes it.
    if (engine_)
        for (Dropdown* d : engine_->findObjectsOfType<Dropdown>())
            if (d->expanded()) {
                d->collapse();
                open = true;
            }
    if (!open) return false;
    listPointerDown_ = true;
    return true;
}

void SdlBackend::handleEvent(const SDL_Event& e, InputQueue& queue) {
    switch (e.type) {
        case SDL_QUIT:
            queue.push(QuitRequest{});
            break;
        case SDL_MOUSEMOTION:
            // SDL can repeat a touch as a mouse event; the finger events below already cover it,
            // so taking both would count it twice.
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            lastMouse_ =
                windowToScreen(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
            queue.push(PointerMove{lastMouse_, 0});
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            Vec2 p = windowToScreen(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
            bool down = e.type == SDL_MOUSEBUTTONDOWN;
            // Remembered even when a list takes the press, because the wheel event is sent with
            // this position.
            lastMouse_ = p;
            if (pointerOnDropdownList(p, down)) break;
            if (down) {
                queue.push(PointerMove{p, 0});
                queue.push(PointerDown{p, 0});
            } else {
                queue.push(PointerUp{p, 0});
            }
            break;
        }
        case SDL_MOUSEWHEEL: {
            // The precise value carries fractions of a step; when it is zero the whole steps are
            // used.
            float dy = e.wheel.preciseY != 0 ? e.wheel.preciseY : static_cast<float>(e.wheel.y);
            // A flipped wheel reports the opposite sign, so negating it gives one direction for
            // both settings.
            if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) dy = -dy;
            queue.push(Wheel{lastMouse_, dy});
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION: {
            Vec2 s = screenSize();
            // SDL gives fingers as fractions of the window from the top left: (0.5, 0.25) on a
            // 1280 by 720 screen becomes (640, 540).
            Vec2 p{e.tfinger.x * s.x, (1 - e.tfinger.y) * s.y};
            long long id = static_cast<long long>(e.tfinger.fingerId);
            auto it = std::find_if(fingers_.begin(), fingers_.end(),
                                   [&](auto& f) { return f.first == id; });
            if (e.type == SDL_FINGERDOWN) {
                if (it == fingers_.end()) {
                    // the lowest pointer id not in use: the first finger is 0, like the mouse
                    int pid = 0;
                    // With pointers 0 and 1 down, lifting 0 frees that number and the next finger
                    // gets it, while 1 keeps its own.
                    while (std::any_of(fingers_.begin(), fingers_.end(),
                                       [&](auto& f) { return f.second == pid; }))
                        ++pid;
                    fingers_.push_back({id, pid});
                    // push_back may move the vector's storage, so the iterator is taken afresh.
                    it = fingers_.end() - 1;
                }
                // The finger stays in fingers_ even when a list takes its press, so its release
                // can be matched and taken as well.
                if (it->second == 0 && pointerOnDropdownList(p, true)) break;
                queue.push(PointerMove{p, it->second});
                queue.push(PointerDown{p, it->second});
            } else if (it != fingers_.end()) {
                // Copied because the erase below invalidates `it`. Erasing comes before the list
                // check, so the number is freed whichever way the release goes.
                int pid = it->second;
                if (e.type == SDL_FINGERMOTION) {
                    queue.push(PointerMove{p, pid});
                } else {
                    fingers_.erase(it);
                    if (pid == 0 && pointerOnDropdownList(p, false)) break;
                    queue.push(PointerUp{p, pid});
                }
            }
            break;
        }
        case SDL_MULTIGESTURE: {
            if (e.mgesture.numFingers < 2) break;
            Vec2 s = screenSize();
            Vec2 c{e.mgesture.x * s.x, (1 - e.mgesture.y) * s.y};
            // dDist is the change of the fingers' spread as a fraction of the
            // screen; the engine takes it as a zoom step (> 0 spreading)
            queue.push(Pinch{c, e.mgesture.dDist * 10.0f});
            break;
        }
        case SDL_KEYDOWN: {
            SDL_Keycode k = e.key.keysym.sym;
            bool alt = (e.key.keysym.mod & KMOD_ALT) != 0;
            if (k == SDLK_F11 || (alt && k == SDLK_RETURN)) {
                // Key repeats are swallowed without toggling, or holding the key would flip the
                // window back and forth.
                if (!e.key.repeat) window_->toggleFullscreen();
                break;
            }
            if (Key key = keyOf(k); key != Key::Unknown) queue.push(KeyDown{key, 0});
            break;
        }
        case SDL_KEYUP: {
            if (Key key = keyOf(e.key.keysym.sym); key != Key::Unknown) queue.push(KeyUp{key, 0});
            break;
        }
        case SDL_TEXTINPUT:
            queue.push(TextInput{sanitiseUtf8(e.text.text)});
            break;
        default:
            break;
    }
}

void SdlBackend::pollInput(InputQueue& queue) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) handleEvent(e, queue);
}

void SdlBackend::present(Engine& engine) {
    // Stored before the drawing check, so a press can find and collapse open drop-downs even while
    // drawing is off.
    engine_ = &engine;
    if (!drawing_) return;
    auto [w, h] = window_->drawableSize();
    painter_->paint(engine, engine.mainCamera(), w, h, uiScale());
}

void SdlBackend::presentLabels(Engine& engine) {
    if (!drawing_) return;
    painter_->paintLabels(engine, uiScale());
    // Read before the swap, after which the back buffer's contents are undefined. With drawing off
    // the request stays pending until a frame is drawn.
    if (captureWanted_) {
        auto [w, h] = window_->drawableSize();
        Picture pic(w, h);
        pic.bytes() = gl_->readPixels(w, h);
        captured_ = std::move(pic);
        captureWanted_ = false;
    }
    window_->swap();
}

// Draws into a temporary framebuffer of the asked size, without the interface, leaving the
// window's picture alone. The result is an empty Picture when a size is not positive or the
// framebuffer is incomplete.
Picture SdlBackend::renderCamera(Engine& engine, const Camera& camera, int width, int height) {
    if (width <= 0 || height <= 0) return Picture();
    GLuint fbo = 0, colour = 0, depth = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glGenRenderbuffers(1, &colour);
    glBindRenderbuffer(GL_RENDERBUFFER, colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    Picture pic;
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
        painter_->paint(engine, &camera, width, height, height / kReferenceHeight, false);
        pic = Picture(width, height);
        pic.bytes() = gl_->readPixels(width, height);
    }
    // Binds the window's framebuffer again, so that the next present draws there; the pixels have
    // been copied out by now.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteRenderbuffers(1, &colour);
    glDeleteRenderbuffers(1, &depth);
    glDeleteFramebuffers(1, &fbo);
    return pic;
}

}  // namespace domino::sdl
