// The dice of the daily roll as plain values: the tray, a throw drawn from a die's own random
// stream, which face points up, and the judge that decides when a loose die has a result.
// The roll scene and the fairness test share all of it.
#pragma once

#include <array>
#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <string>

#include "engine/physics_world.h"
#include "engine/random.h"

namespace dice {

// Metres. The tray's floor top is at y = 0; the walls stand on its rim.
constexpr float kDieSize = 1.0f;
constexpr float kTrayHalf = 3.2f;  // half the inner width of the floor, along x and z
constexpr float kWallHeight = 4.0f;
constexpr float kWallThickness = 0.5f;
constexpr float kDropHeight = 3.0f;
// Surfaces: dice that bounce a little and roll to a stop within a couple of seconds.
constexpr float kDieFriction = 0.5f, kDieRestitution = 0.3f;
constexpr float kTrayFriction = 0.6f, kTrayRestitution = 0.3f;
constexpr float kDieDrag = 0.05f, kDieAngularDrag = 0.15f;

// Judging a loose die.
constexpr float kStillSpeed = 0.05f;   // m/s
constexpr float kStillSpin = 0.1f;     // rad/s
constexpr float kStillFor = 0.3f;      // s of stillness that make it settled
constexpr float kMaxTiltDeg = 10.0f;   // beyond this a settled die is cocked
constexpr int kMaxNudges = 3;          // then it is tossed again
constexpr float kMaxLooseTime = 6.0f;  // s from a toss to a result, else tossed again

// The tray's solid boxes, floor first, then the four walls; and the ground trigger over the
// floor that tells which face touches down. The scene, the fairness test and the bench build
// the same tray from these.
struct Box {
    const char* name;
    glm::vec3 half;
    glm::vec3 centre;
};
const std::array<Box, 5>& trayBoxes();
Box groundTrigger();

// The tray and a loose die as bodies of a bare physics world, for runs with no scene: the
// fairness test and the bench.
struct DieBodies {
    engine::PhysicsWorld::BodyId body = 0;
    std::array<engine::PhysicsWorld::BodyId, 6> faces{};  // their triggers, users first + f
};
void addTray(engine::PhysicsWorld& world, uint64_t groundUser);
DieBodies addDie(engine::PhysicsWorld& world, uint64_t dieUser, uint64_t firstFaceUser);
// Puts the face triggers back on the die where physics left it; gives the die's pose.
void followFaces(engine::PhysicsWorld& world, const DieBodies& die, glm::vec3& position,
                 glm::quat& rotation);

// Faces 0..5 point along +x, -x, +y, -y, +z, -z of the die; opposite faces differ in bit 0.
constexpr int opposite(int face) {
    return face ^ 1;
}
glm::vec3 faceNormal(int face);
// Each face's trigger: a thin slab just inside the face, in the die's own frame.
glm::vec3 faceTriggerCentre(int face);
glm::vec3 faceTriggerHalf(int face);
// What a prize is: the name the roll's record and the log keep, the panel's line, the picture
// on its face with its ink there, the power-ups it adds (by their stored names), and how the
// panel shows it.
struct Prize {
    enum class Panel {
        One,      // its face's picture and "x1"
        Nothing,  // no picture, no count
        Jackpot,  // the pictures of every prize adding one power-up; the count as it was
    };
    const char* name;
    const char* shown;
    const char* icon;
    glm::vec4 ink;
    std::array<const char*, 3> powerups;  // nullptr after the last
    Panel panel;
};
// The six faces' prizes, face by face.
const std::array<Prize, 6>& prizeTable();
// The prize called `name`, or nullptr.
const Prize* prizeNamed(const std::string& name);
// The prize names the six faces carry, one of each.
const std::array<std::string, 6>& prizes();

// The face whose normal points most nearly up, and how far from up it leans, in degrees.
struct Up {
    int face = -1;
    float tiltDeg = 0.0f;
};
Up upFace(glm::quat rotation);

// A direction uniform over the sphere: two draws from `r`.
glm::vec3 randomAxis(engine::Random& r);
// The shortest turn taking the unit direction `from` to `to`; opposite ones turn half about
// `halfTurnAxis`.
glm::quat turnBetween(glm::vec3 from, glm::vec3 to, glm::vec3 halfTurnAxis);

// Where and how a die leaves the player's hand: an orientation uniform over all rotations,
// a spin of random axis and speed, a small push. Drawn only from the die's own stream.
struct Throw {
    glm::vec3 position{0.0f};
    glm::quat rotation{1, 0, 0, 0};
    glm::vec3 velocity{0.0f};
    glm::vec3 spin{0.0f};  // rad/s
};
Throw drawThrow(engine::Random& stream, int die);
// A cocked die's nudge: an upward push off its centre.
struct Nudge {
    glm::vec3 impulse{0.0f};
    glm::vec3 at{0.0f};  // from the centre, world axes
};
Nudge drawNudge(engine::Random& stream);
// The die's own stream for roll `roll` (any number that differs between rolls) of a run.
uint64_t streamSeed(uint64_t runSeed, uint64_t roll, int die);

bool onTray(glm::vec3 position);

// What the judge sees of a loose die each frame, after physics.
struct Seen {
    glm::vec3 position{0.0f};
    glm::quat rotation{1, 0, 0, 0};
    glm::vec3 velocity{0.0f};
    glm::vec3 spin{0.0f};
    int groundFace = -1;  // the face touching the ground, -1 for none
};

class Judge {
  public:
    enum class Verdict { None, Nudge, Retoss, Award };

    // A toss (the first or again) has just happened.
    void tossed();
    Verdict judge(float dt, const Seen& s);
    // A die awarded before the scene opened (a roll resumed): lying flat with `face` up.
    void resumed(int face);

    // Lying still now (a result follows once it has for kStillFor), or awarded.
    bool settled() const { return stillFor_ > 0.0f || face_ >= 0; }
    float looseTime() const { return loose_; }
    float stillFor() const { return stillFor_; }
    int face() const { return face_; }  // the result, -1 until awarded
    float tiltDeg() const { return tilt_; }
    int nudges() const { return nudges_; }
    int retosses() const { return retosses_; }

  private:
    float loose_ = 0.0f;
    float stillFor_ = 0.0f;
    float tilt_ = 0.0f;
    int face_ = -1;
    int nudges_ = 0;
    int retosses_ = -1;  // the first toss is none
};

}  // namespace dice
