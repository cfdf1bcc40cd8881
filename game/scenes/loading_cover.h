// The cover shown while the scene reloads, on leaving a game.
#pragma once

#include "engine/object.h"

void buildLoadingCover(engine::GameObject& uiRoot);
