#pragma once
// The picture a new guest starts with ("Images/Avatars/genericlocalP"): a
// plain head-and-shoulders silhouette on a light background, drawn here.
#include "platform/image.h"

namespace domino {

inline constexpr const char* kGenericLocalAvatarPath = "Images/Avatars/genericlocalP";

// A square picture `size` pixels a side (at least 8).
Image drawGenericLocalAvatar(int size = 128);

}  // namespace domino
