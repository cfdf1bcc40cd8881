// The engine context: owns every object of the running scene and runs the frame.
// Game code reaches it through the free functions at the bottom (find, instantiate, destroy...).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/object.h"

namespace engine {

class AudioBackend;
class Clock;
class KeyValueStore;
class PhysicsWorld;
class PointerSystem;
class Renderer;
class UrlOpener;
class Http;
class VideoAds;
class WindowSettings;
class UiSystem;
struct PhysicsGlue;

// An object template: a named builder that makes an object tree under the given root.
class Template {
  public:
    using Builder = std::function<void(GameObject& root)>;
    Template() = default;
    Template(std::string name, Builder build)
        : def_(std::make_shared<Def>(Def{std::move(name), std::move(build)})) {}
    explicit operator bool() const { return def_ != nullptr; }
    const std::string& name() const;
    void build(GameObject& root) const { def_->build(root); }

  private:
    struct Def {
        std::string name;
        Builder build;
    };
    std::shared_ptr<const Def> def_;
};

struct EngineConfig {
    // Seconds per frame for headless runs; 0 means frames take the real clock's time.
    double fixedDeltaTime = 1.0 / 60.0;
    uint64_t seed = 1;
    int screenWidth = 1080;
    int screenHeight = 1920;
    // Keys that end the game or restart the scene: for developers, off for players.
    bool developerKeys = false;
};

class Engine {
  public:
    explicit Engine(EngineConfig config = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The engine of the running game (exactly one exists at a time).
    static Engine& current();
    static Engine* currentOrNull();

    // --- The frame ---
    // Runs one whole frame; `realDelta` is used when no fixed frame time is set.
    void frame(double realDelta = 0.0);
    // The same, where the loop caps the frame time it hands in: `elapsed` is the real time
    // since the last frame, uncapped, for what counts time the app spent in the background.
    void frame(double realDelta, double elapsed);
    int64_t frameCount() const;
    // Game seconds until the earliest staged routine may resume (0: on the next frame); a
    // large number when none waits. An idle window sleeps no longer than this.
    double secondsToNextRoutine() const;

    // --- Objects ---
    GameObject& createObject(std::string name, GameObject* parent = nullptr);
    GameObject& instantiate(const Template& t, glm::vec3 position, glm::quat rotation);
    // A copy of an existing object tree with its components and their values.
    GameObject& instantiate(const GameObject& original, glm::vec3 position, glm::quat rotation);
    void destroy(GameObject& object);
    // First active object with this name (any depth); nullptr if none.
    GameObject* find(std::string_view name) const;
    // Like find, but also inactive objects.
    GameObject* findIncludingInactive(std::string_view name) const;
    std::vector<GameObject*> findWithTag(std::string_view tag) const;
    std::vector<GameObject*> roots() const;
    size_t objectCount() const;
    GameObject* resolve(uint32_t slot, uint32_t serial) const;

    // Objects made inside a construction scope get awake/onEnable once the scope ends, so
    // builders can set fields and wire references first.
    void beginConstruction();
    void endConstruction();

    // --- Scenes ---
    // Scenes in registration order have build indices 0, 1, ...
    void registerScene(const std::string& name, std::function<void()> builder);
    bool hasScene(const std::string& name) const;
    void loadScene(const std::string& name);  // takes effect at the end of the frame
    void loadScene(int buildIndex);
    void reloadScene();
    void loadSceneNow(const std::string& name);  // outside a frame: start-up and tests
    const std::string& activeSceneName() const;
    int activeSceneIndex() const;
    bool sceneLoadPending() const;
    int64_t sceneLoadCount() const;

    // --- App lifecycle ---
    void pauseApp(bool paused);  // the app goes to the background / comes back
    bool appPaused() const;
    void quitApp();      // runs quit handlers once; the app loop then exits
    void requestQuit();  // game code asks to quit; served by the app loop
    bool quitRequested() const;

    // --- Services ---
    PhysicsWorld& physics();
    UiSystem& ui();
    PointerSystem& pointer();
    void setRenderer(std::unique_ptr<Renderer> r);
    Renderer& renderer();
    void setAudio(std::unique_ptr<AudioBackend> a);
    AudioBackend& audio();
    void setUrlOpener(std::unique_ptr<UrlOpener> o);
    UrlOpener& urlOpener();
    // Web requests; the null service (no answer, ever) until the device's is set.
    void setHttp(std::unique_ptr<Http> h);
    Http& http();
    // Rewarded videos; the null service (never a video) until a backend is set.
    void setVideoAds(std::unique_ptr<VideoAds> v);
    VideoAds& videoAds();
    // The clocks that timed rewards trust: scripted on a fixed frame time, else the system's.
    void setClock(std::unique_ptr<Clock> c);  // nullptr: back to that default
    Clock& clock();
    // The window's full screen and vsync; a window installs itself for as long as it is open.
    void setWindowSettings(WindowSettings* w);  // nullptr: back to the engine's own record
    WindowSettings& windowSettings();
    bool developerKeys() const;

    // Internal hooks used by components and routines.
    void registerRoutine(Component& owner, Routine::Handle h);
    void stopRoutines(const Component& owner);
    void onComponentAttached(Component& c);
    void onActiveChanged(GameObject& o, bool nowActive);
    void onEnabledChanged(Component& c);
    PhysicsGlue& physicsGlue();

    struct Impl;

  private:
    void refreshSubtree(GameObject& o);
    void awakeAndEnable(Component& c);
    GameObject& copyTree(const GameObject& src, GameObject* parent);
    void destroyPendingNow();
    void unloadScene();
    void buildScene(int index);
    void runRoutines();
    void compact();
    // The steps of a frame, in order.
    double advanceClock(double realDelta);
    void pollInput(double dt, double elapsed);
    void startPending();
    void runUpdates();
    void endFrame();

    std::unique_ptr<Impl> impl_;
};

// --- Free functions for game code ---
GameObject* find(std::string_view name);
std::vector<GameObject*> findWithTag(std::string_view tag);
GameObject& createObject(std::string name, GameObject* parent = nullptr);
GameObject& instantiate(const Template& t, glm::vec3 position = glm::vec3(0.0f),
                        glm::quat rotation = glm::quat(1, 0, 0, 0));
GameObject& instantiate(const GameObject& original, glm::vec3 position, glm::quat rotation);
void destroy(GameObject& object);
inline void destroy(GameObject* object) {
    if (object) destroy(*object);
}
void loadScene(const std::string& name);
void reloadScene();
const std::string& activeSceneName();

}  // namespace engine
