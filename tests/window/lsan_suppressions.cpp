// Mesa's software GL, the X client libraries and the sound libraries keep
// allocations until the process ends; LeakSanitizer would count them as
// leaks of this program. Only their own frames are excused: a leak that
// passes through our code is still reported.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libGLX_mesa\n"
           "leak:libGLX\n"
           "leak:libGL.so\n"
           "leak:libEGL\n"
           "leak:swrast_dri\n"
           "leak:libgallium\n"
           "leak:libLLVM\n"
           "leak:libglapi\n"
           "leak:libX11\n"
           "leak:libxcb\n"
           "leak:libdbus\n"
           "leak:libasound\n"
           "leak:libpulse\n"
           "leak:libSDL2\n"
           "leak:libfontconfig\n";
}
