#pragma once
// Everything game code needs from the engine in one include.
#include "platform/engine/engine.h"
