#include "platform/sdl/sdl_window.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/sdl/gl.h"

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#include <link.h>
#endif

namespace domino::sdl {

namespace {
// Under AddressSanitizer the GL driver's libraries stay mapped until exit:
// the driver unloads them with the window, and LeakSanitizer could then no
// longer name their frames, so their own allocations would not be told
// apart from ours.
void keepLibrariesLoaded() {
#if defined(__SANITIZE_ADDRESS__)
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void*) {
            if (info->dlpi_name && *info->dlpi_name)
                dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
#endif
}
}  // namespace

std::unique_ptr<SdlWindow> SdlWindow::open(const WindowOptions& options, std::string& error) {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0 &&
        SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = std::string("no display could be opened (") + SDL_GetError() + ")";
        return nullptr;
    }
    // Without a display SDL falls back to drivers that draw nowhere: the
    // player would see nothing while a game ran unseen. Those count as no
    // display unless they were asked for by name.
    const std::string_view driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if ((driver == "offscreen" || driver == "dummy") && !(asked && *asked)) {
        error = "no display could be opened (no X11 or Wayland display is set)";
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");  // touches come as touches, not a mouse
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    std::unique_ptr<SdlWindow> w(new SdlWindow());
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.hidden) flags |= SDL_WINDOW_HIDDEN;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;

    struct Attempt {
        int profile, major, minor;
        bool es;
    };
    const Attempt attempts[] = {{SDL_GL_CONTEXT_PROFILE_CORE, 3, 3, false},
                                {SDL_GL_CONTEXT_PROFILE_ES, 3, 0, true}};
    std::string lastError;
    // Multisampling smooths the pieces' edges on a graphics card; a software
    // renderer pays several times the frame for it, so it goes without.
    bool multisample = true;
    for (std::size_t i = 0; i < std::size(attempts); ++i) {
        const Attempt& a = attempts[i];
        SDL_GL_ResetAttributes();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, a.profile);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, a.major);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, a.minor);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, multisample ? 1 : 0);
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, multisample ? 4 : 0);
        w->window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                      SDL_WINDOWPOS_CENTERED, options.width, options.height, flags);
        if (!w->window_) {
            // no multisampling on this display: try again without it
            SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
            SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);
            w->window_ =
                SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                 SDL_WINDOWPOS_CENTERED, options.width, options.height, flags);
        }
        if (!w->window_) {
            lastError = SDL_GetError();
            continue;
        }
        w->context_ = SDL_GL_CreateContext(w->window_);
        if (w->context_) {
            const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
            bool software =
                renderer && (std::strstr(renderer, "llvmpipe") ||
                             std::strstr(renderer, "softpipe") || std::strstr(renderer, "swrast"));
            int samples = 0;
            SDL_GL_GetAttribute(SDL_GL_MULTISAMPLESAMPLES, &samples);
            if (software && samples > 0) {
                SDL_GL_DeleteContext(w->context_);
                w->context_ = nullptr;
                SDL_DestroyWindow(w->window_);
                w->window_ = nullptr;
                multisample = false;
                --i;  // the same kind of context again, without multisampling
                continue;
            }
            w->es_ = a.es;
            break;
        }
        lastError = SDL_GetError();
        SDL_DestroyWindow(w->window_);
        w->window_ = nullptr;
    }
    if (!w->context_) {
        error = "no OpenGL 3.3 or OpenGL ES 3 context could be made (" + lastError + ")";
        return nullptr;
    }
    SDL_GL_MakeCurrent(w->window_, w->context_);
    keepLibrariesLoaded();
    SDL_GL_SetSwapInterval(0);  // the engine's clock paces the frames
    SDL_SetWindowMinimumSize(w->window_, 480, 270);
    w->fullscreen_ = options.fullscreen;
    SDL_StartTextInput();
    return w;
}

SdlWindow::~SdlWindow() {
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

std::pair<int, int> SdlWindow::drawableSize() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return {w, h};
}

std::pair<int, int> SdlWindow::windowSize() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    return {w, h};
}

void SdlWindow::swap() {
    SDL_GL_SwapWindow(window_);
}

void SdlWindow::toggleFullscreen() {
    fullscreen_ = !fullscreen_;
    SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

}  // namespace domino::sdl
