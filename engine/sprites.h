// The sprite library: named pictures that UI sprites (Sprite::spriteName), material textures and
// the renderer's backdrop refer to. The game registers them at start and when a theme changes;
// the renderer uploads whatever changed since it last looked.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/image.h"

namespace engine {

// Adds or replaces a sprite. An empty picture is kept too (it draws as nothing).
void registerSprite(const std::string& name, Image img);
// The sprite's picture, or nullptr. Valid until that name is registered again or removed.
const Image* findSprite(const std::string& name);
// Bumped on every change of that sprite; 0 for a name never registered or removed.
uint64_t spriteVersion(const std::string& name);
// Bumped on every change of any sprite, so a renderer can skip its check on quiet frames.
uint64_t spriteLibraryVersion();
void removeSprite(const std::string& name);
void clearSprites();
std::vector<std::string> spriteNames();

}  // namespace engine
