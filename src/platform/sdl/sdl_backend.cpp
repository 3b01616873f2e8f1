// The SDL window backend; its renderer, input and audio arrive with the window work.
namespace domino::sdl {}
