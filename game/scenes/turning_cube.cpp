/*
 * Builds 27 small cubes under two nested objects. The outer one holds the place and a fixed tilt,
 * while the inner one carries the spinning component, so the turning never disturbs the tilt. The
 * outer object is returned, so hiding it hides the whole cube.
 */
#include "game/scenes/turning_cube.h"

#include "engine/engine.h"
#include "engine/render.h"
#include "game/camera/decor.h"

engine::GameObject& addTurningCube(const TurningCube& t, const std::vector<glm::vec4>& theme) {
    engine::GameObject& tilt = engine::createObject(t.tiltName);
    tilt.transform().setPosition(t.at);
    tilt.transform().setEulerAngles({20, 0, 0});
    tilt.transform().setLocalScale(glm::vec3(t.tiltScale));
    engine::GameObject& spin = engine::createObject(t.spinName, &tilt);
    spin.transform().setLocalEulerAngles({35, 45, 0});
    spin.transform().setLocalScale(glm::vec3(t.spinScale));
    spin.addComponent<MainMenuCube>().rotSpeed = t.degreesPerSecond;
    int i = 0;
    for (int x = -1; x <= 1; ++x)
        for (int y = -1; y <= 1; ++y)
            for (int z = -1; z <= 1; ++z, ++i) {
                engine::GameObject& c = engine::createObject(t.partName, &spin);
                c.transform().setLocalPosition({float(x), float(y), float(z)});
                c.transform().setLocalScale(glm::vec3(t.partScale));
                auto& r = c.addComponent<engine::MeshRenderer>();
                // Scatters the first eight theme colours, so `theme` needs at least eight. The
                // remainder can be negative, hence the added 8: the first part (i = 0, x = y = -1)
                // gives -4, which becomes 4.
                r.material().color = theme[static_cast<size_t>((i * 5 + x + 3 * y) % 8 + 8) % 8];
            }
    return tilt;
}
