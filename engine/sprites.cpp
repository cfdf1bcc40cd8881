/*
 * Keeps named pictures in one process-wide map and stamps an entry with the next value of a shared
 * counter when it is registered or reserved. A renderer can compare that counter, then single
 * versions, to find what to fetch with findSprite, and afterwards give the pixels up through
 * releaseSpritePixels. The policy is read at each registration, so changing it later leaves stored
 * entries as they are.
 */
#include "engine/sprites.h"

#include <map>

namespace engine {

namespace {
struct Entry {
    Image image;
    glm::ivec2 size{0};
    uint64_t version = 0;
    bool arriving = false;
};
struct Library {
    std::map<std::string, Entry, std::less<>> sprites;
    SpritePixels policy = SpritePixels::Kept;
    // Global, so a name re-registered after a removal never reuses an old version.
    uint64_t counter = 0;
};
Library& library() {
    static Library lib;
    return lib;
}
}  // namespace

void setSpritePixels(SpritePixels policy) {
    library().policy = policy;
}

SpritePixels spritePixels() {
    return library().policy;
}

void registerSprite(const std::string& name, Image img) {
    auto& lib = library();
    Entry& e = lib.sprites[name];
    // Measured before the move below, which may leave img without its dimensions.
    e.size = img.empty() ? glm::ivec2(0) : glm::ivec2(img.width, img.height);
    if (lib.policy == SpritePixels::Dropped)
        e.image = Image{};
    else
        e.image = std::move(img);
    e.arriving = false;
    e.version = ++lib.counter;
}

void registerSprite(const std::string& name, glm::ivec2 size, const std::function<Image()>& draw) {
    auto& lib = library();
    if (lib.policy != SpritePixels::Dropped) {
        // The size recorded here is the drawn picture's own, not `size`: asked for 64x64, a draw
        // that returns 60x60 is stored as 60x60.
        registerSprite(name, draw());
        return;
    }
    Entry& e = lib.sprites[name];
    e.size = size;
    e.image = Image{};
    e.arriving = false;
    e.version = ++lib.counter;
}

void reserveSprite(const std::string& name, glm::ivec2 size) {
    auto& lib = library();
    auto [it, added] = lib.sprites.try_emplace(name);
    if (!added) return;
    it->second.size = size;
    it->second.arriving = true;
    it->second.version = ++lib.counter;
}

bool spriteArriving(const std::string& name) {
    const auto& s = library().sprites;
    auto it = s.find(name);
    return it != s.end() && it->second.arriving;
}

glm::ivec2 spriteSize(const std::string& name) {
    const auto& s = library().sprites;
    auto it = s.find(name);
    return it == s.end() ? glm::ivec2(0) : it->second.size;
}

void releaseSpritePixels(const std::string& name) {
    auto& lib = library();
    if (lib.policy != SpritePixels::FreedOnceUploaded) return;
    auto it = lib.sprites.find(name);
    // The version stays put: a bump would make a renderer fetch the sprite again, now empty.
    if (it != lib.sprites.end()) it->second.image = Image{};
}

const Image* findSprite(const std::string& name) {
    const auto& s = library().sprites;
    auto it = s.find(name);
    // Points into a map node, so adding or removing other names does not move it.
    return it == s.end() ? nullptr : &it->second.image;
}

uint64_t spriteVersion(const std::string& name) {
    const auto& s = library().sprites;
    auto it = s.find(name);
    return it == s.end() ? 0 : it->second.version;
}

uint64_t spriteLibraryVersion() {
    return library().counter;
}

void removeSprite(const std::string& name) {
    auto& lib = library();
    if (lib.sprites.erase(name)) ++lib.counter;
}

void clearSprites() {
    auto& lib = library();
    // Tested before the clear, which would hide that anything changed. The counter moves on, never
    // back: three sprites at counter 5 give 6, and the next registration gets 7.
    if (!lib.sprites.empty()) ++lib.counter;
    lib.sprites.clear();
}

std::vector<std::string> spriteNames() {
    std::vector<std::string> out;
    for (const auto& [name, e] : library().sprites) out.push_back(name);
    return out;
}

}  // namespace engine
