/*
 * Holds the backdrop's sprite name in one function-local static, which the setter replaces and the
 * getter reads.
 */
#include "engine/render.h"

namespace engine {
namespace {
std::string& backdropName() {
    static std::string name;
    return name;
}
}  // namespace

void setBackdrop(std::string spriteName) {
    backdropName() = std::move(spriteName);
}
const std::string& backdrop() {
    return backdropName();
}

}  // namespace engine
