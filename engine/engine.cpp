/*
 * Runs the game's objects, their lifecycle, the scenes and the frame, and owns the services around
 * them. Objects live in numbered slots and are looked up by slot and serial, while components,
 * routines and pending work sit in lists shared by the methods. Attaching, activating and enabling
 * lead to awake and onEnable; start waits for its pass in a frame. Destruction and scene loads
 * asked for during a frame are normally carried out at its end, after the updates. One engine runs
 * at a time, and the free functions forward to it.
 */
#include "engine/engine.h"

#include <algorithm>
#include <cassert>

#include "engine/app.h"
#include "engine/audio.h"
#include "engine/class_wide.h"
#include "engine/clock.h"
#include "engine/http.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/physics_glue.h"
#include "engine/pointer.h"
#include "engine/random.h"
#include "engine/render.h"
#include "engine/store.h"
#include "engine/time.h"
#include "engine/ui.h"
#include "engine/video_ads.h"

namespace engine {

namespace {
Engine* g_current = nullptr;
uint32_t g_nextSerial = 1;  // process-wide, so a handle never matches an object of another run
}  // namespace

const std::string& Template::name() const {
    // The name is returned by reference, so the empty one has to outlive the call.
    static const std::string none;
    return def_ ? def_->name : none;
}

// A running routine. Stopping one only sets dead; compact() later destroys the coroutine and
// removes the entry, so indices stay valid while runRoutines() walks the list. The owner pointer
// is only compared, and the object is reached through a handle that can be found empty.
struct RoutineEntry {
    Component* owner;
    Handle object;
    Routine::Handle h;
    bool dead = false;
};

struct SceneEntry {
    std::string name;
    std::function<void()> build;
};

struct Engine::Impl {
    EngineConfig config;
    struct Slot {
        std::unique_ptr<GameObject> object;
        uint32_t serial = 0;
    };
    // Starting with one slot means createObject() never hands out 0, which lets resolve() treat
    // slot 0 as no object.
    std::vector<Slot> slots{1};  // slot 0 stays empty
    std::vector<uint32_t> freeSlots;
    std::vector<GameObject*> objects;    // creation order
    std::vector<Component*> components;  // creation order; nulls are compacted at frame end
    std::vector<GameObject*> pendingDestroy;
    std::vector<RoutineEntry> routines;
    // Counts nested constructions. While it is above 0, attached components collect in
    // pendingAwake and get no calls.
    int constructionDepth = 0;
    std::vector<Component*> pendingAwake;
    // Some component was enabled since the last pass of starts: only then may one wait to start.
    bool startsDue = true;

    std::vector<SceneEntry> scenes;
    int activeScene = -1;
    // -1 means no load is waiting. A later request in the same frame overwrites an earlier one.
    int pendingScene = -1;
    int64_t sceneLoads = 0;

    bool paused = false;
    bool wentAway = false;  // the app was in the background at some time since the last frame
    bool quitDone = false;
    bool quitRequested = false;

    std::unique_ptr<PhysicsGlue> physics;
    std::unique_ptr<UiSystem> ui;
    std::unique_ptr<PointerSystem> pointer;
    std::unique_ptr<Renderer> renderer;
    std::unique_ptr<AudioBackend> audio;
    std::unique_ptr<UrlOpener> urlOpener;
    std::unique_ptr<Http> http;
    std::unique_ptr<VideoAds> videoAds;
    std::unique_ptr<Clock> clock;
    WindowSettings ownWindow;
    // Points at ownWindow or at a window set from outside, which the engine does not own.
    WindowSettings* window = &ownWindow;
};

Engine::Engine(EngineConfig config) : impl_(std::make_unique<Impl>()) {
    assert(g_current == nullptr && "only one engine runs at a time");
    g_current = this;
    impl_->config = config;
    // Time, random numbers, backdrop, volume and input are process-wide, so each new engine sets
    // them back and does not inherit the state of an earlier one.
    time() = Time{};
    random().setSeed(config.seed);
    setBackdrop("");
    setListenerVolume(1.0f);
    input().reset();
    input().setScreenSize(config.screenWidth, config.screenHeight);
    impl_->physics = std::make_unique<PhysicsGlue>();
    impl_->ui = std::make_unique<UiSystem>();
    impl_->pointer = std::make_unique<PointerSystem>();
    impl_->renderer = std::make_unique<NullRenderer>();
    impl_->audio = std::make_unique<NullAudio>();
    impl_->urlOpener = std::make_unique<RecordingUrlOpener>();
    impl_->http = std::make_unique<NullHttp>();
    impl_->videoAds = std::make_unique<NullVideoAds>();
    // Null selects the default clock for the config. This has to follow the reset of time(),
    // because a ScriptedClock takes the current realtimeSinceStartup as its zero point.
    setClock(nullptr);
}

Engine::~Engine() {
    // Tear the scene down while this engine is still current, so handlers can resolve handles.
    unloadScene();
    // Physics goes while this engine is still current. The other services are destroyed with impl_
    // after this body, when currentOrNull() already gives null.
    impl_->physics.reset();
    g_current = nullptr;
}

// Needs a running engine; code that may run without one asks currentOrNull().
Engine& Engine::current() {
    assert(g_current && "no engine is running");
    return *g_current;
}
Engine* Engine::currentOrNull() {
    return g_current;
}

GameObject* Engine::resolve(uint32_t slot, uint32_t serial) const {
    if (slot == 0 || slot >= impl_->slots.size()) return nullptr;
    const auto& s = impl_->slots[slot];
    // The serial tells a reused slot from the object a handle meant: if slot 3 held serial 17 and
    // now holds 42, a lookup of (3, 17) gives null.
    return s.serial == serial ? s.object.get() : nullptr;
}

int64_t Engine::frameCount() const {
    return time().frameCount;
}

// ---------------------------------------------------------------- lifecycle delivery

// Brings every component of `o`'s subtree in line with whether it should be enabled now:
// awake once when first active, then onEnable / onDisable on each change.
void Engine::refreshSubtree(GameObject& o) {
    const bool active = o.activeInHierarchy();
    // The index and the size read anew at each step allow for handlers that attach components
    // during the loop.
    for (size_t i = 0; i < o.components().size(); ++i) {
        Component& c = *o.components()[i];
        if (active && !c.awoken_ && !o.destroyPending()) {
            // Each flag is set before its call, so a handler that leads back here does not trigger
            // the same call twice.
            c.awoken_ = true;
            c.awake();
        }
        const bool want = active && c.enabled() && !o.destroyPending();
        if (want && !c.enabledNotified_) {
            c.enabledNotified_ = true;
            impl_->startsDue = true;
            c.onEnable();
        } else if (!want && c.enabledNotified_) {
            c.enabledNotified_ = false;
            c.onDisable();
        }
    }
    // A copy, because a handler may add, remove or move children during the walk.
    const auto kids = o.children();
    for (auto* k : kids) refreshSubtree(*k);
}

void Engine::onComponentAttached(Component& c) {
    impl_->components.push_back(&c);
    // Under construction the component is only queued, so its awake() finds the whole tree built;
    // endConstruction() serves the queue.
    if (impl_->constructionDepth > 0) {
        impl_->pendingAwake.push_back(&c);
        return;
    }
    awakeAndEnable(c);
}

void Engine::awakeAndEnable(Component& c) {
    GameObject& o = c.gameObject();
    // On an inactive object nothing happens yet; refreshSubtree() makes the calls when it becomes
    // active.
    if (!o.activeInHierarchy() || o.destroyPending()) return;
    if (!c.awoken_) {
        c.awoken_ = true;
        c.awake();
    }
    if (c.enabled() && !c.enabledNotified_) {
        c.enabledNotified_ = true;
        impl_->startsDue = true;
        c.onEnable();
    }
}

void Engine::onActiveChanged(GameObject& o, bool nowActive) {
    if (impl_->constructionDepth > 0 && nowActive) return;  // served when construction ends
    if (!nowActive) {
        // Routines end with the activity of their object.
        for (auto& r : impl_->routines) {
            GameObject* ro = r.object.get();
            // Descendants lose their routines too, even those whose own active switch stays on.
            // Activating the object again does not revive them.
            if (ro && (ro == &o || ro->isDescendantOf(&o))) r.dead = true;
        }
    }
    refreshSubtree(o);
}

void Engine::onEnabledChanged(Component& c) {
    // Nothing is lost by returning here, since endConstruction() reads enabled() itself for the
    // queued components.
    if (impl_->constructionDepth > 0) return;
    GameObject& o = c.gameObject();
    const bool want = o.activeInHierarchy() && c.enabled() && !o.destroyPending();
    // A component that was disabled when its object became active has been awoken already, so here
    // awake() is for one that has not had its turn.
    if (want && !c.awoken_) {
        c.awoken_ = true;
        c.awake();
    }
    if (want && !c.enabledNotified_) {
        c.enabledNotified_ = true;
        impl_->startsDue = true;
        c.onEnable();
    } else if (!want && c.enabledNotified_) {
        c.enabledNotified_ = false;
        c.onDisable();
    }
}

void Engine::beginConstruction() {
    ++impl_->constructionDepth;
}

void Engine::endConstruction() {
    assert(impl_->constructionDepth > 0);
    // Only the outermost end delivers the calls, so a template that instantiates others while
    // building wakes everything together.
    if (--impl_->constructionDepth > 0) return;
    // The batch is taken out of the shared list first: an awake() may run a construction of its
    // own, which then queues and serves only its own components.
    auto batch = std::move(impl_->pendingAwake);
    impl_->pendingAwake.clear();
    // Awake every new component first, then enable them, so onEnable sees awoken neighbours.
    for (auto* c : batch) {
        GameObject& o = c->gameObject();
        if (o.activeInHierarchy() && !c->awoken_ && !o.destroyPending()) {
            c->awoken_ = true;
            c->awake();
        }
    }
    for (auto* c : batch) {
        GameObject& o = c->gameObject();
        // Conditions are tested afresh, because an awake() in the first loop may have disabled,
        // deactivated or destroyed something, or enabled this component already.
        if (o.activeInHierarchy() && c->enabled() && !c->enabledNotified_ && !o.destroyPending()) {
            c->enabledNotified_ = true;
            impl_->startsDue = true;
            c->onEnable();
        }
    }
}

// ---------------------------------------------------------------- objects

GameObject& Engine::createObject(std::string name, GameObject* parent) {
    auto& im = *impl_;
    uint32_t slot;
    if (!im.freeSlots.empty()) {
        // The slot freed last is reused first; its new serial keeps old handles from matching.
        slot = im.freeSlots.back();
        im.freeSlots.pop_back();
    } else {
        slot = static_cast<uint32_t>(im.slots.size());
        im.slots.emplace_back();
    }
    auto obj = std::unique_ptr<GameObject>(new GameObject(this, std::move(name)));
    obj->slot_ = slot;
    obj->serial_ = g_nextSerial++;
    // Serial 0 marks a cleared slot, so the counter skips it after 4294967295.
    if (g_nextSerial == 0) g_nextSerial = 1;
    GameObject& ref = *obj;
    // Slot and list are filled before the parent is set, so the object can already be resolved by
    // then.
    im.slots[slot].serial = obj->serial_;
    im.slots[slot].object = std::move(obj);
    im.objects.push_back(&ref);
    if (parent) ref.setParent(parent, false);
    return ref;
}

GameObject& Engine::instantiate(const Template& t, glm::vec3 position, glm::quat rotation) {
    beginConstruction();
    GameObject& root = createObject(t.name());
    // Placed before the builder runs, so the builder can read where the object stands.
    root.transform().setLocalPosition(position);
    root.transform().setLocalRotation(rotation);
    if (t) t.build(root);
    // The builder may have moved the root; the caller's placement wins.
    root.transform().setLocalPosition(position);
    root.transform().setLocalRotation(rotation);
    endConstruction();
    return root;
}

// Copies one object and then its children, depth first. The caller must have begun a construction:
// attach() then only queues the clones, and they wake after the whole tree is copied.
GameObject& Engine::copyTree(const GameObject& src, GameObject* parent) {
    GameObject& dst = createObject(src.name, parent);
    dst.tag = src.tag;
    dst.layer = src.layer;
    dst.decorative = src.decorative;
    dst.transform().setLocalPosition(src.transform().localPosition());
    dst.transform().setLocalRotation(src.transform().localRotation());
    dst.transform().setLocalScale(src.transform().localScale());
    // The field is written directly, which copies the switch without setting off the calls that a
    // change of activity makes.
    dst.activeSelf_ = src.activeSelf();
    for (const auto& c : src.components()) dst.attach(c->clone());
    for (auto* ch : src.children()) copyTree(*ch, &dst);
    return dst;
}

GameObject& Engine::instantiate(const GameObject& original, glm::vec3 position,
                                glm::quat rotation) {
    beginConstruction();
    GameObject& root = copyTree(original, nullptr);
    // The copy is active even when the original is not, so an inactive object can serve as a
    // pattern. Its children keep their own switches.
    root.activeSelf_ = true;
    root.transform().setLocalPosition(position);
    root.transform().setLocalRotation(rotation);
    // The copy has no parent, so the scale the original got from its ancestors has to go into the
    // local scale.
    root.transform().setLocalScale(original.transform().lossyScale());
    endConstruction();
    return root;
}

void Engine::destroy(GameObject& o) {
    // A second request for the same object, or one for a child of an object already marked, ends
    // here.
    if (o.destroyPending_) return;
    std::vector<GameObject*> stack{&o};
    while (!stack.empty()) {
        GameObject* x = stack.back();
        stack.pop_back();
        // The whole subtree is marked at once, so updates, starts and routines skip it for the
        // rest of the frame. Only the top object is queued; destroyPendingNow() collects the
        // children again.
        x->destroyPending_ = true;
        for (auto* c : x->children()) stack.push_back(c);
    }
    impl_->pendingDestroy.push_back(&o);
}

// Scans in creation order, so the oldest active object wins among equal names.
GameObject* Engine::find(std::string_view name) const {
    for (auto* o : impl_->objects)
        if (o->name == name && o->activeInHierarchy()) return o;
    return nullptr;
}

// An object waiting for destruction can still be found here, since it stays in the list until
// destroyPendingNow() removes it.
GameObject* Engine::findIncludingInactive(std::string_view name) const {
    for (auto* o : impl_->objects)
        if (o->name == name) return o;
    return nullptr;
}

std::vector<GameObject*> Engine::findWithTag(std::string_view tag) const {
    std::vector<GameObject*> out;
    for (auto* o : impl_->objects)
        if (o->tag == tag && o->activeInHierarchy()) out.push_back(o);
    return out;
}

std::vector<GameObject*> Engine::roots() const {
    std::vector<GameObject*> out;
    for (auto* o : impl_->objects)
        if (!o->parent()) out.push_back(o);
    return out;
}

size_t Engine::objectCount() const {
    return impl_->objects.size();
}

void Engine::destroyPendingNow() {
    auto& im = *impl_;
    // Repeats because onDisable() and onDestroy() may destroy further objects, which land in
    // pendingDestroy and form the next batch.
    while (!im.pendingDestroy.empty()) {
        auto batch = std::move(im.pendingDestroy);
        im.pendingDestroy.clear();
        std::vector<GameObject*> doomed;
        for (auto* root : batch) {
            // A child destroyed before its parent puts both in one batch. The child is listed
            // first, the walk from the parent then passes over it, and each is freed once.
            if (root->dying_) continue;
            const size_t first = doomed.size();
            doomed.push_back(root);
            root->dying_ = true;
            // A child destroyed on its own earlier in the frame is already on the list.
            for (size_t i = first; i < doomed.size(); ++i)
                for (auto* ch : doomed[i]->children())
                    if (!ch->dying_) {
                        ch->dying_ = true;
                        doomed.push_back(ch);
                    }
        }
        // Handlers run while every doomed object still exists and can still be looked at.
        for (auto* o : doomed)
            for (const auto& c : o->components())
                if (c->enabledNotified_) {
                    // Cleared before the call, so the component does not get onDisable() a second
                    // time if the handler disables it.
                    c->enabledNotified_ = false;
                    c->onDisable();
                }
        for (auto* o : doomed)
            for (const auto& c : o->components())
                if (c->awoken_) c->onDestroy();
        for (auto& r : im.routines) {
            // The handles still resolve here because the slots are cleared further down, which
            // lets dying_ be read.
            GameObject* ro = r.object.get();
            if (!ro || ro->dying_) r.dead = true;
        }
        for (auto* o : doomed) {
            for (const auto& c : o->components()) c->dying_ = true;
            // Only a surviving parent needs its list of children mended; a dying one goes in the
            // same batch.
            if (o->parent() && !o->parent()->dying_) {
                auto& sib = o->parent()->children_;
                sib.erase(std::remove(sib.begin(), sib.end(), o), sib.end());
            }
        }
        // The lists hold raw pointers and the tests read dying_, so they must be purged before any
        // object is freed.
        std::erase_if(im.components, [](Component* c) { return c->dying_; });
        std::erase_if(im.pendingAwake, [](Component* c) { return c->dying_; });
        std::erase_if(im.objects, [](GameObject* o) { return o->dying_; });
        for (auto* o : doomed) {
            const uint32_t slot = o->slot_;
            // From here on handles to this object resolve to null, although its memory is released
            // only in the last loop.
            im.slots[slot].serial = 0;
            im.freeSlots.push_back(slot);
        }
        // Free after every slot is cleared: a destructor must not see half a scene.
        for (auto* o : doomed) im.slots[o->slot_].object.reset();
    }
}

void Engine::compact() {
    auto& rs = impl_->routines;
    for (auto& r : rs)
        if (r.dead && r.h) {
            r.h.destroy();
            r.h = {};
        }
    // Entries go after their coroutines are destroyed; an empty handle marks those that are
    // finished with.
    std::erase_if(rs, [](const RoutineEntry& r) { return !r.h; });
}

void Engine::registerRoutine(Component& owner, Routine::Handle h) {
    auto& rs = impl_->routines;
    // Listed before it first runs, so that stopRoutines() can already reach it during that first
    // stretch.
    rs.push_back(RoutineEntry{&owner, Handle(&owner.gameObject()), h});
    // An index and not a reference, since the resumed routine may start others and make the vector
    // reallocate.
    const size_t idx = rs.size() - 1;
    h.resume();  // runs up to its first wait
    if (h.done()) rs[idx].dead = true;
}

double Engine::secondsToNextRoutine() const {
    const Time& t = time();
    // This is also the answer when no routine waits. Otherwise it is game time to the earliest
    // resumeAt: 12.5 at time 12.0 gives 0.5, and an overdue one gives 0. Waits counted in frames
    // are not looked at.
    double soonest = 1e9;
    for (const auto& r : impl_->routines) {
        if (r.dead || !r.h) continue;
        soonest = std::min(soonest, std::max(0.0, r.h.promise().resumeAt - t.time));
    }
    return soonest;
}

void Engine::stopRoutines(const Component& owner) {
    // Takes effect at once even in the middle of runRoutines(), which tests dead before each
    // resume.
    for (auto& r : impl_->routines)
        if (r.owner == &owner) r.dead = true;
}

void Engine::runRoutines() {
    auto& rs = impl_->routines;
    const Time& t = time();
    // Fixed at the start: a routine begun during this pass has already run to its first wait and
    // is not looked at again until the next frame.
    const size_t n = rs.size();
    for (size_t i = 0; i < n; ++i) {
        if (rs[i].dead || !rs[i].h) continue;
        GameObject* o = rs[i].object.get();
        // The object is gone or marked for destruction, so the routine ends without running again.
        if (!o || o->destroyPending()) {
            rs[i].dead = true;
            continue;
        }
        const auto& p = rs[i].h.promise();
        // The small slack keeps a wait of k frames from slipping a frame on float noise.
        if (t.frameCount < p.resumeFrame || t.time + 1e-6 < p.resumeAt) continue;
        // The handle is copied because the resumed code may grow the list and move its entries;
        // afterwards the entry is reached by index again.
        Routine::Handle h = rs[i].h;
        h.resume();
        if (h.done()) rs[i].dead = true;
    }
}

// ---------------------------------------------------------------- the frame

void Engine::frame(double realDelta) {
    frame(realDelta, realDelta);
}

// realDelta is the step the game takes, unless a fixed one replaces it; elapsed is the real gap
// and matters only to the video ads after time in the background. The order of the calls is part
// of the behaviour, and endFrame() comes last because it frees objects that the earlier passes
// walk over.
void Engine::frame(double realDelta, double elapsed) {
    auto& im = *impl_;
    const double dt = advanceClock(realDelta);
    // The sound up to this frame's moment is mixed first, so what this frame starts is heard
    // from its own time on.
    im.audio->advance(dt);
    pollInput(dt, elapsed);
    startPending();

    // The frame's gestures and their owners, then the UI's presses and clicks, like any update
    // of the frame: what a click enables starts on the next frame, not before this frame's
    // updates have seen the click. A press meets the UI as the starts left it.
    im.pointer->update();
    im.ui->processPointer();

    // 3. physics: trigger ends, then begins
    im.physics->step(time().deltaTime);

    runUpdates();
    endFrame();
}

double Engine::advanceClock(double realDelta) {
    const auto& config = impl_->config;
    Time& t = time();
    const double dt = config.fixedDeltaTime > 0 ? config.fixedDeltaTime : realDelta;
    t.unscaledDeltaTime = static_cast<float>(dt);
    // Game time is capped at a third of a second per frame and then scaled; real time is not.
    // After a 2 s hitch at timeScale 1, time grows by 1/3 while realtimeSinceStartup grows by 2,
    // and the uncapped 2 is returned.
    t.deltaTime = static_cast<float>(std::min(dt, 1.0 / 3.0)) * t.timeScale;
    t.time += t.deltaTime;
    t.realtimeSinceStartup += dt;
    t.frameCount += 1;
    return dt;
}

// 1. input poll, and the answers of links asked to open
void Engine::pollInput(double dt, double elapsed) {
    auto& im = *impl_;
    input().beginFrame();
    im.urlOpener->deliver();
    im.http->poll();
    // Away from a pause that began since the last frame until one that ended before this one,
    // the whole gap was spent in the background, however long it was and however few frames
    // ran. On a fixed frame time the gap is that time, so that a run replays the same.
    const bool away = im.paused || im.wentAway;
    // Stays set while the pause lasts. A pause that began and ended between two frames was noted
    // by pauseApp() and counts for this one frame.
    im.wentAway = im.paused;
    // With dt 0.1 and elapsed 40, a return from the background ticks 40, and a frame without a
    // pause ticks 0.1.
    im.videoAds->tick(away && im.config.fixedDeltaTime <= 0 ? std::max(elapsed, dt) : dt, away);
}

// 2. pending starts (a start may add components; they start in this pass too)
void Engine::startPending() {
    auto& im = *impl_;
    if (!im.startsDue) return;
    im.startsDue = false;  // set again by what a start enables
    // The size is read at each step, so components added by a start are reached in this same pass.
    // One enabled at an index already passed waits for the next frame, for which startsDue is set
    // again.
    for (size_t i = 0; i < im.components.size(); ++i) {
        Component* c = im.components[i];
        if (!c->started_ && c->enabledNotified_ && !c->gameObject().destroyPending()) {
            // start() comes once: disabling and enabling again does not repeat it.
            c->started_ = true;
            c->start();
        }
    }
}

// Each pass skips what this frame added: it starts, and joins in, on the next.
void Engine::runUpdates() {
    auto& cs = impl_->components;
    // 4. update
    for (size_t i = 0, n = cs.size(); i < n; ++i) {
        Component* c = cs[i];
        // Tested for each component at its turn, so one that an earlier update disabled or
        // destroyed is skipped in this very pass.
        if (c->started_ && c->enabledNotified_ && !c->gameObject().destroyPending()) c->update();
    }

    // 5. staged routines whose wait is over
    runRoutines();

    // 6. after-update
    for (size_t i = 0, n = cs.size(); i < n; ++i) {
        Component* c = cs[i];
        if (c->started_ && c->enabledNotified_ && !c->gameObject().destroyPending())
            c->lateUpdate();
    }

    // 7. tweens
    for (size_t i = 0, n = cs.size(); i < n; ++i) {
        Component* c = cs[i];
        if (c->runsInTweenPhase_ && c->started_ && c->enabledNotified_ &&
            !c->gameObject().destroyPending())
            c->tweenUpdate();
    }
}

void Engine::endFrame() {
    auto& im = *impl_;
    // 8. end-of-frame destruction
    destroyPendingNow();
    compact();

    // 9. pending scene load
    if (im.pendingScene >= 0) {
        const int next = im.pendingScene;
        // Cleared before the build, so a load requested while the new scene is built or awoken
        // stays pending for the next frame.
        im.pendingScene = -1;
        unloadScene();
        // The swap comes before rendering, so this frame already draws the new scene. Its
        // components are awake but get their start() in the next frame.
        buildScene(next);
    }

    // 10. render
    im.renderer->render(*this);

    // 11. what the store leaves for a quiet moment (it waits for one itself)
    prefs().idle(time().realtimeSinceStartup);
}

// ---------------------------------------------------------------- scenes

void Engine::registerScene(const std::string& name, std::function<void()> builder) {
    for (auto& s : impl_->scenes)
        if (s.name == name) {
            // A name registered again keeps its build index, and the new builder serves from the
            // next load on.
            s.build = std::move(builder);
            return;
        }
    impl_->scenes.push_back({name, std::move(builder)});
}

bool Engine::hasScene(const std::string& name) const {
    for (const auto& s : impl_->scenes)
        if (s.name == name) return true;
    return false;
}

void Engine::loadScene(const std::string& name) {
    for (size_t i = 0; i < impl_->scenes.size(); ++i)
        if (impl_->scenes[i].name == name) {
            // Only notes the request; endFrame() makes the swap. An unknown name is logged and
            // leaves an earlier request standing.
            impl_->pendingScene = static_cast<int>(i);
            return;
        }
    log("Scene '" + name + "' couldn't be loaded: it is not registered");
}

void Engine::loadScene(int buildIndex) {
    if (buildIndex < 0 || buildIndex >= static_cast<int>(impl_->scenes.size())) {
        log("Scene with build index " + std::to_string(buildIndex) + " couldn't be loaded");
        return;
    }
    impl_->pendingScene = buildIndex;
}

void Engine::reloadScene() {
    // Does nothing before the first scene has been built.
    if (impl_->activeScene >= 0) impl_->pendingScene = impl_->activeScene;
}

// Swaps scenes before it returns and drops a waiting request. The old objects are freed during the
// call, so it is meant for callers outside component handlers and routines.
void Engine::loadSceneNow(const std::string& name) {
    for (size_t i = 0; i < impl_->scenes.size(); ++i)
        if (impl_->scenes[i].name == name) {
            impl_->pendingScene = -1;
            unloadScene();
            buildScene(static_cast<int>(i));
            return;
        }
    log("Scene '" + name + "' couldn't be loaded: it is not registered");
}

void Engine::unloadScene() {
    const auto all = impl_->objects;
    for (auto* o : all)
        if (!o->parent()) destroy(*o);
    destroyPendingNow();
    // Ends routines whose objects outlived the call above too, so none runs on into the next
    // scene.
    for (auto& r : impl_->routines) r.dead = true;
    compact();
}

void Engine::buildScene(int index) {
    // Set before the builder runs, so the builder and each awake() already see the new scene's
    // name. The index must be valid; the callers check it.
    impl_->activeScene = index;
    impl_->sceneLoads += 1;
    // The whole scene counts as one construction, so no component wakes before the last object is
    // in place.
    beginConstruction();
    impl_->scenes[static_cast<size_t>(index)].build();
    endConstruction();
}

const std::string& Engine::activeSceneName() const {
    static const std::string none;
    return impl_->activeScene >= 0 ? impl_->scenes[static_cast<size_t>(impl_->activeScene)].name
                                   : none;
}
int Engine::activeSceneIndex() const {
    return impl_->activeScene;
}
bool Engine::sceneLoadPending() const {
    return impl_->pendingScene >= 0;
}
int64_t Engine::sceneLoadCount() const {
    return impl_->sceneLoads;
}

// ---------------------------------------------------------------- app lifecycle

void Engine::pauseApp(bool paused) {
    if (impl_->paused == paused) return;
    impl_->paused = paused;
    // Stays set after a resume until pollInput() has seen it, so a pause shorter than a frame is
    // not missed.
    if (paused) impl_->wentAway = true;
    impl_->audio->setPaused(paused);
    // Pause and quit reach every component of an active object, enabled or not, as on phones.
    const auto comps = impl_->components;
    for (auto* c : comps)
        if (!c->dying_ && c->awoken_ && c->gameObject().activeInHierarchy())
            c->onApplicationPause(paused);
}

bool Engine::appPaused() const {
    return impl_->paused;
}

void Engine::quitApp() {
    if (impl_->quitDone) return;
    // Set first, so a handler that calls quitApp() again does not send the round twice.
    impl_->quitDone = true;
    const auto comps = impl_->components;
    for (auto* c : comps)
        if (!c->dying_ && c->awoken_ && c->gameObject().activeInHierarchy()) c->onApplicationQuit();
}

void Engine::requestQuit() {
    // Only raises a flag for whoever runs the loop to read; quitApp() is what tells the
    // components.
    impl_->quitRequested = true;
}
bool Engine::quitRequested() const {
    return impl_->quitRequested;
}

// ---------------------------------------------------------------- services

PhysicsWorld& Engine::physics() {
    return impl_->physics->world;
}
PhysicsGlue& Engine::physicsGlue() {
    return *impl_->physics;
}
UiSystem& Engine::ui() {
    return *impl_->ui;
}
PointerSystem& Engine::pointer() {
    return *impl_->pointer;
}
void Engine::setRenderer(std::unique_ptr<Renderer> r) {
    // Unlike setHttp() and setVideoAds(), this puts no default in place of null. The frame calls
    // through the pointer, so it must not be null; the same holds for setAudio() and
    // setUrlOpener().
    impl_->renderer = std::move(r);
}
Renderer& Engine::renderer() {
    return *impl_->renderer;
}
void Engine::setAudio(std::unique_ptr<AudioBackend> a) {
    impl_->audio = std::move(a);
}
AudioBackend& Engine::audio() {
    return *impl_->audio;
}
void Engine::setUrlOpener(std::unique_ptr<UrlOpener> o) {
    impl_->urlOpener = std::move(o);
}
void Engine::setWindowSettings(WindowSettings* w) {
    // The window is borrowed and has to live as long as it is set; passing null returns to the
    // engine's own settings.
    impl_->window = w ? w : &impl_->ownWindow;
}
WindowSettings& Engine::windowSettings() {
    return *impl_->window;
}
bool Engine::developerKeys() const {
    return impl_->config.developerKeys;
}

void Engine::setHttp(std::unique_ptr<Http> h) {
    impl_->http = h ? std::move(h) : std::make_unique<NullHttp>();
}
Http& Engine::http() {
    return *impl_->http;
}
UrlOpener& Engine::urlOpener() {
    return *impl_->urlOpener;
}
void Engine::setClock(std::unique_ptr<Clock> c) {
    if (!c) {
        // On a fixed frame time the scripted clock moves with the frames, so its times depend on
        // the frames run and not on the machine's speed.
        if (impl_->config.fixedDeltaTime > 0)
            c = std::make_unique<ScriptedClock>();
        else
            c = std::make_unique<SystemClock>();
    }
    impl_->clock = std::move(c);
}
Clock& Engine::clock() {
    return *impl_->clock;
}

void Engine::setVideoAds(std::unique_ptr<VideoAds> v) {
    impl_->videoAds = v ? std::move(v) : std::make_unique<NullVideoAds>();
}
VideoAds& Engine::videoAds() {
    return *impl_->videoAds;
}

// ---------------------------------------------------------------- free functions

GameObject* find(std::string_view name) {
    // Like the functions below, this goes through current() and so needs a running engine.
    return Engine::current().find(name);
}
std::vector<GameObject*> findWithTag(std::string_view tag) {
    return Engine::current().findWithTag(tag);
}
GameObject& createObject(std::string name, GameObject* parent) {
    return Engine::current().createObject(std::move(name), parent);
}
GameObject& instantiate(const Template& t, glm::vec3 position, glm::quat rotation) {
    return Engine::current().instantiate(t, position, rotation);
}
GameObject& instantiate(const GameObject& original, glm::vec3 position, glm::quat rotation) {
    return Engine::current().instantiate(original, position, rotation);
}
void destroy(GameObject& object) {
    Engine::current().destroy(object);
}
void loadScene(const std::string& name) {
    Engine::current().loadScene(name);
}
void reloadScene() {
    Engine::current().reloadScene();
}
const std::string& activeSceneName() {
    return Engine::current().activeSceneName();
}

}  // namespace engine
