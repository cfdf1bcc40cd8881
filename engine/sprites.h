// The sprite library: named pictures that UI sprites (Sprite::spriteName), material textures and
// the renderer's backdrop refer to. The game registers them at start and when a theme changes;
// the renderer uploads whatever changed since it last looked.
#pragma once

#include <cstdint>
#include <functional>
#include <glm/vec2.hpp>
#include <string>
#include <vector>

#include "engine/image.h"

namespace engine {

// What becomes of a sprite's pixels. A renderer holds its own copy (on a software driver, in
// this process), so the game's copy only doubles the memory; but a process that opens several
// renderers in turn, as tests do, needs them kept.
enum class SpritePixels {
    Kept,
    FreedOnceUploaded,  // a renderer releases them (releaseSpritePixels) once it holds them
    Dropped,            // nothing will draw them: a sprite keeps its size only
};
// Set once at start, before any sprite is registered; Kept by default.
void setSpritePixels(SpritePixels policy);
SpritePixels spritePixels();

// Adds or replaces a sprite. An empty picture is kept too (it draws as nothing).
void registerSprite(const std::string& name, Image img);
// The same for a picture of this size that `draw` makes: called only when the pixels are
// wanted, so a run that drops them spends nothing on drawing.
void registerSprite(const std::string& name, glm::ivec2 size, const std::function<Image()>& draw);
// Announces a sprite whose picture comes later (registerSprite, at this size): a renderer can
// make room for it at once, so pictures that arrive one by one never outgrow its atlas. Until
// then it draws as nothing. A name already known is left as it is.
void reserveSprite(const std::string& name, glm::ivec2 size);
// True for a reserved sprite whose picture has not come yet.
bool spriteArriving(const std::string& name);
// The sprite's picture, or nullptr. Valid until that name is registered again or removed. Once
// its pixels are released, or while it is still arriving, it is an empty picture: spriteSize
// still tells its size.
const Image* findSprite(const std::string& name);
// The size the sprite was registered with, pixels released or not; 0x0 for an unknown name.
glm::ivec2 spriteSize(const std::string& name);
// Frees the sprite's pixels when the policy is FreedOnceUploaded; its size and version stay.
void releaseSpritePixels(const std::string& name);
// Bumped on every change of that sprite; 0 for a name never registered or removed.
uint64_t spriteVersion(const std::string& name);
// Bumped on every change of any sprite, so a renderer can skip its check on quiet frames.
uint64_t spriteLibraryVersion();
void removeSprite(const std::string& name);
void clearSprites();
std::vector<std::string> spriteNames();

}  // namespace engine
