#pragma once
// Between the engine's pictures and plain images (decoded avatars, pictures
// kept in records): the same RGBA pixels, rows top to bottom.
#include "platform/engine/picture.h"
#include "platform/image.h"

namespace domino {

inline engine::Picture toPicture(const Image& image) {
    if (image.empty()) return {};
    engine::Picture p(image.width, image.height);
    p.bytes() = image.rgba;
    return p;
}

inline Image toImage(const engine::Picture& picture) {
    if (picture.empty()) return {};
    Image image;
    image.width = picture.width();
    image.height = picture.height();
    image.rgba = picture.bytes();
    return image;
}

}  // namespace domino
