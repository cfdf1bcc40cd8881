/*
 * Builds the tray and dice as physics bodies, draws their random throws, and decides when a die
 * has come to rest and on which face. A face number runs through all of it: faceNormal gives its
 * direction, addDie its trigger body, upFace the one on top. followFaces must run after the die
 * moves, since the triggers are separate bodies. Judge then takes what was seen of the die at each
 * step and answers with an award, a nudge, a retoss or nothing.
 */
#include "game/roll/dice.h"

#include <algorithm>
#include <cmath>

#include "engine/i18n.h"

namespace dice {

// Each box is a half size and a centre. The floor's top lies at y = 0 and the walls' inner sides
// at kTrayHalf: centre h + t/2 less half thickness t/2.
const std::array<Box, 5>& trayBoxes() {
    constexpr float h = kTrayHalf, t = kWallThickness, w = kWallHeight;
    static const std::array<Box, 5> boxes{{
        {"TrayFloor", {h + t, 0.5f, h + t}, {0, -0.5f, 0}},
        {"TrayWallE", {t / 2, w / 2, h + t}, {h + t / 2, w / 2, 0}},
        {"TrayWallW", {t / 2, w / 2, h + t}, {-h - t / 2, w / 2, 0}},
        {"TrayWallN", {h + t, w / 2, t / 2}, {0, w / 2, h + t / 2}},
        {"TrayWallS", {h + t, w / 2, t / 2}, {0, w / 2, -h - t / 2}},
    }};
    return boxes;
}

Box groundTrigger() {
    // Reaches from y = -0.17 to 0.03, just above the floor, to meet the trigger of the face lying
    // on it.
    return {"GroundTrigger", {kTrayHalf, 0.1f, kTrayHalf}, {0, -0.07f, 0}};
}

void addTray(engine::PhysicsWorld& world, uint64_t groundUser) {
    for (const Box& b : trayBoxes()) {
        engine::BodyDesc d;
        d.halfExtents = b.half;
        d.friction = kTrayFriction;
        d.restitution = kTrayRestitution;
        world.add(d, b.centre, glm::quat(1, 0, 0, 0));
    }
    const Box gb = groundTrigger();
    engine::BodyDesc g;
    g.trigger = true;
    g.user = groundUser;
    g.halfExtents = gb.half;
    world.add(g, gb.centre, glm::quat(1, 0, 0, 0));
}

// The face triggers take six user values in a row from firstFaceUser, so the caller must keep
// those free. They all start at the die's centre until followFaces sets them out.
DieBodies addDie(engine::PhysicsWorld& world, uint64_t dieUser, uint64_t firstFaceUser) {
    DieBodies out;
    engine::BodyDesc d;
    d.motion = engine::BodyMotion::Dynamic;
    d.halfExtents = glm::vec3(kDieSize / 2);
    d.friction = kDieFriction;
    d.restitution = kDieRestitution;
    d.linearDamping = kDieDrag;
    d.angularDamping = kDieAngularDrag;
    d.user = dieUser;
    out.body = world.add(d, {0, 10, 0}, glm::quat(1, 0, 0, 0));
    for (int f = 0; f < 6; ++f) {
        engine::BodyDesc fd;
        fd.trigger = true;
        fd.user = firstFaceUser + static_cast<uint64_t>(f);
        fd.halfExtents = faceTriggerHalf(f);
        out.faces[static_cast<size_t>(f)] = world.add(fd, {0, 10, 0}, glm::quat(1, 0, 0, 0));
    }
    return out;
}

// position and rotation are outputs: they receive the die's pose, which also places the six
// triggers.
void followFaces(engine::PhysicsWorld& world, const DieBodies& die, glm::vec3& position,
                 glm::quat& rotation) {
    world.pose(die.body, position, rotation);
    for (int f = 0; f < 6; ++f)
        world.setPose(die.faces[static_cast<size_t>(f)], position + rotation * faceTriggerCentre(f),
                      rotation);
}

// face / 2 picks the axis and an odd face points the negative way: 2 is +Y, 3 is -Y, 5 is -Z.
glm::vec3 faceNormal(int face) {
    glm::vec3 n(0.0f);
    n[face / 2] = (face & 1) ? -1.0f : 1.0f;
    return n;
}

glm::vec3 faceTriggerCentre(int face) {
    return faceNormal(face) * (kDieSize * 0.45f);
}

glm::vec3 faceTriggerHalf(int face) {
    // A thin plate from 0.40 to 0.50 of the die's size along the normal and 0.4 to each side. On a
    // flat die the side plates thus stay a tenth of its size off the floor.
    glm::vec3 h(kDieSize * 0.4f);
    h[face / 2] = kDieSize * 0.05f;
    return h;
}

// Row order matters, as rows 0 and 1, 2 and 3, 4 and 5 are the opposite pairs. The names are also
// stored in an open daily roll, which is ignored if its prize is no longer listed here.
const std::array<Prize, 6>& prizeTable() {
    // Each opposite pair mixes a small prize with a big one or nothing. The theme prize draws
    // its theme when granted, so it adds no power-up.
    using P = Prize::Panel;
    // clang-format off
    static const std::array<Prize, 6> table = {{
        {"hammer",      N_("You got a hammer"),     "Powerup-Destroy",    {0.80f, 0.22f, 0.18f, 1}, {"hammer"}, P::One},
        {"theme",       N_("You got a new theme"),  "Theme-Icon",         {0.55f, 0.22f, 0.70f, 1}, {},         P::One},
        {"shape",       N_("You got a change"),     "Powerup-Shapes",     {0.15f, 0.42f, 0.78f, 1}, {"change"}, P::One},
        {"empty",       N_("Try again later"),      "icon:block",         {0.35f, 0.36f, 0.40f, 1}, {},         P::Nothing},
        {"doubleCoin",  N_("You got a double"),     "Powerup-DoubleCoin", {0.86f, 0.60f, 0.05f, 1}, {"double"}, P::One},
        {"allPowerups", N_("You got all three"),    "icon:star",          {0.92f, 0.70f, 0.05f, 1}, {"hammer", "change", "double"}, P::Jackpot},
    }};
    // clang-format on
    return table;
}

const Prize* prizeNamed(const std::string& name) {
    for (const Prize& p : prizeTable())
        if (name == p.name) return &p;
    return nullptr;
}

const std::array<std::string, 6>& prizes() {
    static const std::array<std::string, 6> names = [] {
        std::array<std::string, 6> n;
        for (size_t f = 0; f < n.size(); ++f) n[f] = prizeTable()[f].name;
        return n;
    }();
    return names;
}

Up upFace(glm::quat rotation) {
    Up best;
    // Below any cosine, so the first face is always taken.
    float most = -2.0f;
    for (int f = 0; f < 6; ++f) {
        const float y = (rotation * faceNormal(f)).y;
        if (y > most) {
            most = y;
            best.face = f;
        }
    }
    // The y of a unit normal is the cosine of its tilt: a die balanced on an edge reads 45
    // degrees. The clamp keeps rounding past 1 from giving NaN.
    best.tiltDeg = glm::degrees(std::acos(std::clamp(most, -1.0f, 1.0f)));
    return best;
}

Throw drawThrow(engine::Random& r, int die) {
    Throw t;
    // Shoemake's uniform rotation from three uniform numbers.
    const float u1 = r.value(), u2 = r.value() * 6.2831853f, u3 = r.value() * 6.2831853f;
    const float a = std::sqrt(1.0f - u1), b = std::sqrt(u1);
    t.rotation = glm::normalize(
        glm::quat(b * std::cos(u3), a * std::sin(u2), a * std::cos(u2), b * std::sin(u3)));
    const glm::vec3 spinAxis = randomAxis(r);  // drawn before its speed
    t.spin = spinAxis * r.range(6.0f, 14.0f);
    // Die 0 starts at x from -1.5 to -0.9 and die 1 from 0.9 to 1.5, so their centres begin at
    // least 1.8 apart.
    const float side = die == 0 ? -1.2f : 1.2f;
    t.position = glm::vec3(side + r.range(-0.3f, 0.3f), kDropHeight, r.range(-0.3f, 0.3f));
    t.velocity = glm::vec3(r.range(-1.5f, 1.5f), r.range(-2.0f, 0.0f), r.range(-1.5f, 1.5f));
    return t;
}

glm::vec3 randomAxis(engine::Random& r) {
    // A uniform height and a uniform angle give directions spread evenly over the sphere.
    const float z = r.range(-1.0f, 1.0f), phi = r.range(0.0f, 6.2831853f);
    const float s = std::sqrt(std::max(0.0f, 1.0f - z * z));
    return glm::vec3(s * std::cos(phi), z, s * std::sin(phi));
}

// Both vectors must have unit length, as their dot product is used as a cosine. The cross product
// vanishes for equal and for opposite vectors alike, so the dot's sign tells them apart;
// halfTurnAxis must be perpendicular to from.
glm::quat turnBetween(glm::vec3 from, glm::vec3 to, glm::vec3 halfTurnAxis) {
    const glm::vec3 axis = glm::cross(from, to);
    if (glm::length(axis) < 1e-4f)
        return glm::dot(from, to) > 0 ? glm::quat(1, 0, 0, 0)
                                      : glm::angleAxis(3.14159265f, halfTurnAxis);
    return glm::angleAxis(std::acos(std::clamp(glm::dot(from, to), -1.0f, 1.0f)),
                          glm::normalize(axis));
}

Nudge drawNudge(engine::Random& r) {
    Nudge n;
    n.impulse = glm::vec3(r.range(-0.3f, 0.3f), r.range(2.0f, 3.0f), r.range(-0.3f, 0.3f));
    n.at = glm::vec3(r.range(-0.4f, 0.4f), 0.0f, r.range(-0.4f, 0.4f));
    return n;
}

// The die number goes into the top byte and each mixing step is reversible, so two dice of one
// roll never share a seed.
uint64_t streamSeed(uint64_t runSeed, uint64_t roll, int die) {
    // splitmix64 over the three, so that near seeds give unrelated streams.
    uint64_t x = runSeed ^ (roll * 0x9E3779B97F4A7C15ull) ^ (static_cast<uint64_t>(die) << 56);
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

bool onTray(glm::vec3 p) {
    const float lim = kTrayHalf + 0.1f;
    return std::abs(p.x) < lim && std::abs(p.z) < lim && p.y > -0.5f && p.y < kWallHeight + 2.0f;
}

void Judge::tossed() {
    loose_ = 0.0f;
    stillFor_ = 0.0f;
    face_ = -1;
    nudges_ = 0;
    // Counts on across tosses; resumed sets it back to zero.
    ++retosses_;
}

void Judge::resumed(int face) {
    // With a face already set, judge answers None, so a die that has its prize is not awarded
    // again.
    face_ = face;
    tilt_ = 0.0f;
    nudges_ = 0;
    retosses_ = 0;
}

Judge::Verdict Judge::judge(float dt, const Seen& s) {
    if (face_ >= 0) return Verdict::None;
    loose_ += dt;
    // Repeats at each call until tossed or resumed is called.
    if (!onTray(s.position)) return Verdict::Retoss;
    if (glm::length(s.velocity) < kStillSpeed && glm::length(s.spin) < kStillSpin)
        stillFor_ += dt;
    else
        stillFor_ = 0.0f;
    const Up up = upFace(s.rotation);
    tilt_ = up.tiltDeg;
    // The small tolerance covers the rounding in a sum of many time steps.
    if (stillFor_ >= kStillFor - 1e-4f) {
        // Read only from a die that lies flat on the ground, by the face that touches it.
        if (up.tiltDeg <= kMaxTiltDeg && s.groundFace == opposite(up.face)) {
            face_ = up.face;
            return Verdict::Award;
        }
        if (nudges_ < kMaxNudges) {
            ++nudges_;
            // The die must lie still for the full time again, but loose_ runs on, so nudges don't
            // extend the overall limit.
            stillFor_ = 0.0f;
            return Verdict::Nudge;
        }
        return Verdict::Retoss;
    }
    // Tested last, so a die that settles on this very step can still be awarded.
    if (loose_ > kMaxLooseTime) return Verdict::Retoss;
    return Verdict::None;
}

}  // namespace dice
