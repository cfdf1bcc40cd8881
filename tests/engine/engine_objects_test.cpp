// Objects, components and the frame: the lifecycle the game's components rely on.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/class_wide.h"
#include "engine/engine.h"
#include "engine/harness.h"
#include "engine/time.h"

using namespace engine;

namespace {

// Drives small scenes frame by frame through the harness and checks the order and timing of what
// the engine calls. Recorder components append their hooks to one shared list, which tests compare
// whole or clear midway to look at a single step. Other components note the frame numbers of
// staged routines, count across scene reloads, or collect pause and quit events. Much here rests
// on one split: awake and enable happen at once, starts and updates happen within a frame, and
// destroying or loading a scene waits for the frame's end.
std::vector<std::string> g_calls;

// Logs each hook as id.event, with the id read when the hook runs. A test that sets the id after
// addComponent on an active object therefore gets "r.awake" but, later, "cube.destroy".
class Recorder : public Behaviour<Recorder> {
  public:
    std::string id = "r";
    int updates = 0;
    void awake() override { g_calls.push_back(id + ".awake"); }
    void onEnable() override { g_calls.push_back(id + ".enable"); }
    void onDisable() override { g_calls.push_back(id + ".disable"); }
    void start() override { g_calls.push_back(id + ".start"); }
    void update() override {
        ++updates;
        g_calls.push_back(id + ".update");
    }
    void lateUpdate() override { g_calls.push_back(id + ".late"); }
    void onDestroy() override { g_calls.push_back(id + ".destroy"); }
};

class EngineFrame : public ::testing::Test {
  protected:
    // The list is global and outlives each fixture, so a test must not start with the calls of the
    // one before.
    void SetUp() override { g_calls.clear(); }
    Harness h;
};

TEST_F(EngineFrame, LifecycleRunsInOrderAndStartsOnce) {
    GameObject& o = createObject("a");
    auto& r = o.addComponent<Recorder>();
    // Both hooks have run by the time addComponent returns, before any frame; start waits for the
    // first frame and comes just ahead of that frame's update.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"r.awake", "r.enable"}));
    g_calls.clear();
    h.frames(2);
    EXPECT_EQ(g_calls,
              (std::vector<std::string>{"r.start", "r.update", "r.late", "r.update", "r.late"}));
    g_calls.clear();
    r.setEnabled(false);
    h.frames(1);
    r.setEnabled(true);
    h.frames(1);
    // Re-enabling never starts it again.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"r.disable", "r.enable", "r.update", "r.late"}));
}

TEST_F(EngineFrame, ComponentDisabledFromTheStartStartsWhenFirstEnabled) {
    GameObject& o = createObject("a");
    auto& r = o.addComponent<Recorder>();
    r.setEnabled(false);
    h.frames(3);
    EXPECT_EQ(r.updates, 0);
    g_calls.clear();
    r.setEnabled(true);
    h.frames(1);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"r.enable", "r.start", "r.update", "r.late"}));
}

// However a waiting component comes to be enabled between frames, it starts on the next one.
TEST_F(EngineFrame, AComponentStartsOnTheFrameAfterItIsEnabledHoweverThatHappens) {
    struct Case {
        const char* how;
        // wait puts the component into a state where it cannot start, and enable undoes that in
        // the matching way; both get the parent, the object and the component, and use the one
        // they need.
        std::function<void(GameObject&holder, GameObject&object, Recorder&r)> wait, enable;
    };
    const Case cases[] = {
        {"enabled", [](GameObject&, GameObject&, Recorder& r) { r.setEnabled(false); },
         [](GameObject&, GameObject&, Recorder& r) { r.setEnabled(true); }},
        {"its object activated", [](GameObject&, GameObject& o, Recorder&) { o.setActive(false); },
         [](GameObject&, GameObject& o, Recorder&) { o.setActive(true); }},
        {"its parent activated", [](GameObject& p, GameObject&, Recorder&) { p.setActive(false); },
         [](GameObject& p, GameObject&, Recorder&) { p.setActive(true); }},
        {"moved out from under a hidden parent",
         [](GameObject& p, GameObject&, Recorder&) { p.setActive(false); },
         [](GameObject&, GameObject& o, Recorder&) { o.setParent(nullptr); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        GameObject& holder = createObject("holder");
        GameObject& o = createObject("o", &holder);
        auto& r = o.addComponent<Recorder>();
        c.wait(holder, o, r);
        h.frames(3);  // quiet frames, with nothing to start
        EXPECT_EQ(r.updates, 0);
        c.enable(holder, o, r);
        h.frames(1);
        EXPECT_TRUE(r.started());
        EXPECT_EQ(r.updates, 1);
        // In the last case the object has left its holder and would survive it, so both are
        // destroyed. The frame after carries this out before the next case reuses the names.
        destroy(holder);
        destroy(o);
        h.frames(1);
    }
}

TEST_F(EngineFrame, InactiveObjectIsNotAwokenUntilActivated) {
    GameObject& parent = createObject("p");
    parent.setActive(false);
    GameObject& child = createObject("c", &parent);
    child.addComponent<Recorder>();
    h.frames(1);
    EXPECT_TRUE(g_calls.empty());
    parent.setActive(true);
    // Activating the parent wakes the child within setActive itself; no frame runs between the two
    // lines.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"r.awake", "r.enable"}));
}

TEST_F(EngineFrame, TemplateFieldsAreSetBeforeAwake) {
    // The builder sets the id after adding the component, yet the log reads "built.awake":
    // instantiate holds awake back until the builder has returned.
    Template t("Piece", [](GameObject& root) {
        auto& r = root.addComponent<Recorder>();
        r.id = "built";  // a builder sets fields after adding the component
        createObject("Child", &root).tag = "GameCube";
    });
    // glm's quaternion constructor takes w first, so this is the identity rotation.
    GameObject& p = instantiate(t, {1, 2, 3}, glm::quat(1, 0, 0, 0));
    EXPECT_EQ(g_calls, (std::vector<std::string>{"built.awake", "built.enable"}));
    EXPECT_EQ(p.name, "Piece");
    EXPECT_EQ(p.transform().position(), glm::vec3(1, 2, 3));
    ASSERT_EQ(p.childCount(), 1);
    EXPECT_EQ(p.child(0)->tag, "GameCube");
}

TEST_F(EngineFrame, DestroyTakesEffectAtTheEndOfTheFrame) {
    GameObject& cell = createObject("cell");
    GameObject& cube = createObject("cube", &cell);
    cube.addComponent<Recorder>().id = "cube";
    Handle hc = cube.handle();

    struct Destroyer : Behaviour<Destroyer> {
        Handle target;
        int childCountAfter = -1;
        void update() override {
            // The target is cleared after use, so a later update does nothing. The parent is
            // fetched before destroy and asked afterwards for its child count.
            if (GameObject* t = target.get()) {
                GameObject* parent = t->parent();
                destroy(*t);
                // Still a child, still holding its values until the frame ends.
                childCountAfter = parent->childCount();
                target = Handle();
            }
        }
    };
    auto& d = createObject("d").addComponent<Destroyer>();
    d.target = hc;
    h.frames(1);  // starts happen in this frame's start pass, destroy in its update
    EXPECT_EQ(d.childCountAfter, 1);
    EXPECT_FALSE(hc) << "the handle reads as none once the frame is over";
    EXPECT_EQ(cell.childCount(), 0);
    // Looks for the destroy call alone, since the cube's earlier awake and enable were logged
    // under the default id.
    EXPECT_NE(std::find(g_calls.begin(), g_calls.end(), "cube.destroy"), g_calls.end());
}

TEST_F(EngineFrame, DestroyingAParentDestroysItsChildren) {
    GameObject& root = createObject("root");
    GameObject& kid = createObject("kid", &root);
    kid.addComponent<Recorder>().id = "kid";
    Handle hk = kid.handle();
    destroy(root);
    EXPECT_TRUE(hk) << "nothing disappears before the end of the frame";
    h.frames(1);
    EXPECT_FALSE(hk);
    EXPECT_EQ(find("kid"), nullptr);
}

TEST_F(EngineFrame, CopyOfAnObjectKeepsComponentValuesAndIsIndependent) {
    GameObject& src = createObject("cube");
    src.tag = "GameCube";
    src.transform().setLocalScale({2, 2, 2});
    src.addComponent<Recorder>().id = "orig";
    // The position given here replaces the source's, while scale, tag and component fields come
    // from the source.
    GameObject& copy = instantiate(src, {5, 0, 0}, glm::quat(1, 0, 0, 0));
    auto* rc = copy.getComponent<Recorder>();
    ASSERT_NE(rc, nullptr);
    EXPECT_EQ(rc->id, "orig");
    EXPECT_EQ(copy.tag, "GameCube");
    EXPECT_EQ(copy.transform().localScale(), glm::vec3(2));
    EXPECT_EQ(copy.transform().position(), glm::vec3(5, 0, 0));
    rc->id = "copy";
    EXPECT_EQ(src.getComponent<Recorder>()->id, "orig");
    EXPECT_NE(&copy, &src);
}

TEST_F(EngineFrame, FindByNameAndTagSeeOnlyActiveObjects) {
    GameObject& a = createObject("Script");
    createObject("x").tag = "MainCube";
    createObject("y").tag = "MainCube";
    GameObject& hidden = createObject("z");
    hidden.tag = "MainCube";
    hidden.setActive(false);
    EXPECT_EQ(find("Script"), &a);
    // Three objects carry the tag, but the inactive one is not counted.
    EXPECT_EQ(findWithTag("MainCube").size(), 2u);
    a.setActive(false);
    EXPECT_EQ(find("Script"), nullptr);
    EXPECT_EQ(h.engine.findIncludingInactive("Script"), &a);
}

// ---------------------------------------------------------------- staged routines

class Stepper : public Behaviour<Stepper> {
  public:
    // A step is stored as tag * 100 + its index, and the end of the run as tag * 100 + 99.
    // Dividing by 100 gives the tag back only while the index stays below 100.
    std::vector<std::pair<int, int64_t>> steps;  // (step, frame)
    void begin(int tag, double each, int count) { startRoutine(run(tag, each, count)); }

  private:
    // Notes a step, then suspends for the given seconds. The end mark comes one wait after the
    // last step, so a run of 3 leaves four entries: 100, 101, 102 and 199 for tag 1.
    Routine run(int tag, double each, int count) {
        for (int i = 0; i < count; ++i) {
            steps.push_back({tag * 100 + i, time().frameCount});
            co_await wait(each);
        }
        steps.push_back({tag * 100 + 99, time().frameCount});
    }
};

TEST_F(EngineFrame, RoutineRunsAtOnceThenResumesAfterEachWait) {
    auto& s = createObject("s").addComponent<Stepper>();
    h.frames(1);
    s.begin(1, 0.1, 3);  // at frame 1: runs its first step now
    ASSERT_EQ(s.steps.size(), 1u);
    EXPECT_EQ(s.steps[0].second, 1);
    // One second is well over the 0.3 that the three waits need, so the fourth entry, the end
    // mark, is in by then.
    h.seconds(1.0);
    ASSERT_EQ(s.steps.size(), 4u);
    // 0.1 s at 60 frames a second: six frames between steps.
    EXPECT_EQ(s.steps[1].second, 7);
    EXPECT_EQ(s.steps[2].second, 13);
    EXPECT_EQ(s.steps[3].second, 19);
}

TEST_F(EngineFrame, TinyWaitStillResumesOnALaterFrame) {
    auto& s = createObject("s").addComponent<Stepper>();
    h.frames(1);
    // The wait is far shorter than a frame of 1/60 s. It must neither resume within the same frame
    // nor run both remaining waits in the next one.
    s.begin(1, 0.0001, 2);
    h.frames(1);
    ASSERT_EQ(s.steps.size(), 2u);
    EXPECT_EQ(s.steps[1].second, s.steps[0].second + 1);
}

// An idle window sleeps until the soonest routine may resume, so that figure must follow the
// earliest wait, shrink as game time passes, and forget routines that ended.
TEST_F(EngineFrame, TimeToTheNextRoutineIsTheSoonestWait) {
    // With nothing waiting the figure is huge, not zero; zero would read as a routine due now.
    EXPECT_GT(h.engine.secondsToNextRoutine(), 1e6) << "no routine waits";
    auto& s = createObject("s").addComponent<Stepper>();
    h.frames(1);
    s.begin(1, 1.0, 1);
    // Begun second but due first, so the figure must be the minimum over the waits and not the
    // oldest one.
    s.begin(2, 0.25, 1);
    EXPECT_NEAR(h.engine.secondsToNextRoutine(), 0.25, 1e-6);
    // Six frames are 0.1 s, which leaves 0.25 - 0.1 = 0.15.
    h.frames(6);
    EXPECT_NEAR(h.engine.secondsToNextRoutine(), 0.15, 1e-4);
    // 0.3 s have now passed in all: the 0.25 wait is over and the long one has 1.0 - 0.3 = 0.70
    // left. The wider tolerance allows for about one frame.
    h.seconds(0.2);
    EXPECT_NEAR(h.engine.secondsToNextRoutine(), 0.70, 0.02) << "the short one has ended";
    destroy(s.gameObject());
    h.frames(1);
    EXPECT_GT(h.engine.secondsToNextRoutine(), 1e6) << "it ended with its object";
}

TEST_F(EngineFrame, SeveralRoutinesRunSideBySideAndEndWithTheirObject) {
    auto& s = createObject("s").addComponent<Stepper>();
    h.frames(1);
    s.begin(1, 0.05, 100);
    s.begin(2, 0.05, 100);
    h.seconds(0.2);
    const size_t both = s.steps.size();
    // 0.2 s is 12 frames and a wait is about 3, so each routine has its first step and at least
    // three more: 4 + 4 = 8.
    EXPECT_GE(both, 8u);
    int ones = 0, twos = 0;
    for (auto& st : s.steps) (st.first / 100 == 1 ? ones : twos)++;
    EXPECT_EQ(ones, twos);
    Handle hs = s.handle();
    destroy(s.gameObject());
    // Long enough for several more waits to fall due, so a routine still alive would resume on the
    // destroyed component.
    h.seconds(0.5);
    EXPECT_FALSE(hs);  // and the run survived without touching the freed component
}

TEST_F(EngineFrame, RoutinesEndWhenTheSceneIsReplaced) {
    int built = 0;
    // The builder's run count tells a requested load from one carried out: loadSceneNow builds
    // before it returns, loadScene at the end of the frame.
    h.engine.registerScene("A", [&] {
        ++built;
        createObject("s").addComponent<Stepper>();
    });
    h.engine.loadSceneNow("A");
    h.frames(1);
    h.object("s").getComponent<Stepper>()->begin(1, 0.05, 1000);
    h.engine.loadScene("A");
    EXPECT_EQ(built, 1) << "a load waits for the end of the frame";
    h.frames(1);
    EXPECT_EQ(built, 2);
    // The object is looked up again because the reload replaced it with a new one of the same
    // name. Its list is empty as nothing has begun a routine on it.
    EXPECT_TRUE(h.object("s").getComponent<Stepper>()->steps.empty());
    h.seconds(0.3);
    EXPECT_TRUE(h.object("s").getComponent<Stepper>()->steps.empty());
}

// ---------------------------------------------------------------- scenes and class-wide state

struct Counter : Behaviour<Counter> {
    // Shared by all instances and kept outside the scene, unlike mine, which begins at 0 in each
    // new component.
    static inline ClassWide<int> total{0};
    static inline ClassWide<std::vector<int>> history{};
    int mine = 0;
    void start() override {
        // start runs once per component, so total counts the components started, and history gets
        // the running total: 1, then 2 after a reload.
        ++total;
        ++mine;
        history->push_back(total);
    }
};

TEST_F(EngineFrame, ClassWideFieldsSurviveAReloadInstanceFieldsDoNot) {
    h.engine.registerScene("Scene1", [] { createObject("c").addComponent<Counter>(); });
    h.engine.registerScene("Other", [] {});
    h.engine.loadSceneNow("Scene1");
    h.frames(1);
    EXPECT_EQ(Counter::total, 1);
    h.object("c").getComponent<Counter>()->mine = 42;
    h.engine.reloadScene();
    // The first frame ends with the reload, and the second starts the new component. Its mine goes
    // from 0 to 1, so the 42 is gone.
    h.frames(2);
    EXPECT_EQ(Counter::total, 2);
    EXPECT_EQ(h.object("c").getComponent<Counter>()->mine, 1);
    // Scene indexes count from 0 in the order of registration, so 1 is "Other". Its builder makes
    // nothing, which leaves the totals at two entries.
    h.engine.loadScene(1);
    h.frames(1);
    EXPECT_EQ(h.engine.activeSceneName(), "Other");
    EXPECT_EQ(h.engine.activeSceneIndex(), 1);
    EXPECT_EQ(Counter::history->size(), 2u);

    // Puts each field back to its declared initial value: 0 for the total and an empty history.
    resetAllClassWide();
    EXPECT_EQ(Counter::total, 0);
    EXPECT_TRUE(Counter::history->empty());
}

TEST_F(EngineFrame, UnknownSceneIsLoggedAndIgnored) {
    h.engine.registerScene("Scene1", [] { createObject("keep"); });
    h.engine.loadSceneNow("Scene1");
    h.engine.loadScene("Nope");
    // Loads are carried out at a frame's end, so the frame must pass before "keep" can be said to
    // have survived.
    h.frames(1);
    EXPECT_EQ(h.engine.activeSceneName(), "Scene1");
    EXPECT_NE(find("keep"), nullptr);
}

// ---------------------------------------------------------------- time and app lifecycle

TEST_F(EngineFrame, FixedFrameTimeDrivesGameAndRealTime) {
    h.frames(60);
    EXPECT_NEAR(time().time, 1.0, 1e-6);
    EXPECT_NEAR(time().realtimeSinceStartup, 1.0, 1e-9);
    EXPECT_FLOAT_EQ(time().deltaTime, 1.0f / 60.0f);
    time().timeScale = 0.5f;
    // At half scale 60 more frames add 0.5 s of game time but a full second of real time: 1.5
    // against 2.0.
    h.frames(60);
    EXPECT_NEAR(time().time, 1.5, 1e-6);
    EXPECT_NEAR(time().realtimeSinceStartup, 2.0, 1e-9);
}

TEST_F(EngineFrame, PauseAndQuitReachDisabledComponentsToo) {
    struct Saver : Behaviour<Saver> {
        std::vector<std::string> got;
        void onApplicationPause(bool p) override { got.push_back(p ? "pause" : "resume"); }
        void onApplicationQuit() override { got.push_back("quit"); }
    };
    auto& s = createObject("s").addComponent<Saver>();
    // Disabled before any event is sent, so everything in the list arrived in spite of that.
    s.setEnabled(false);
    h.engine.pauseApp(true);
    h.engine.pauseApp(true);  // repeated: one event
    h.engine.pauseApp(false);
    h.engine.quitApp();
    // A second quit adds no event, as with the repeated pause.
    h.engine.quitApp();
    EXPECT_EQ(s.got, (std::vector<std::string>{"pause", "resume", "quit"}));
}

}  // namespace

namespace {
TEST_F(EngineFrame, ChildDestroyedBeforeItsParentInOneFrameIsDestroyedOnce) {
    GameObject& cell = createObject("cell");
    GameObject& cube = createObject("cube", &cell);
    cube.addComponent<Recorder>().id = "cube";
    destroy(cube);
    // The cube is now due for destruction twice, by its own call and as the cell's child, yet its
    // destroy hook must run once.
    destroy(cell);
    h.frames(1);
    EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "cube.destroy"), 1);
    EXPECT_EQ(find("cell"), nullptr);
}
}  // namespace
