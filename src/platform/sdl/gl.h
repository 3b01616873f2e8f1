#pragma once
// The OpenGL entry points. Mesa's libGL exports the GL 3.3 / ES 3 functions
// the renderer uses, so they are declared by prototype instead of loaded.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
