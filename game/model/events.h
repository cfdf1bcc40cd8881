// What happened in the game, as plain values: the rules push them, and whoever shows, saves or
// reports the game drains them once a frame, so the rules never call upward.
#pragma once

#include <string_view>
#include <vector>

namespace model {

enum class EventType {
    TutorialStarted,  // the first game on this device began
    Placed,           // a piece landed (value: cubes placed)
    Refused,          // a drop was refused and nothing changed (name: the reason's log line)
    LineCleared,      // one line cleared (value: points, extra: board size it scored at)
    ScoreMark,        // a score mark was crossed (name: its analytics event)
    LevelUp,          // the board is to grow (value: the new size)
    EndCheckPassed,   // an offered shape still fits: the game goes on
    GameOver,         // no offered shape fits (extra: 1 when ended by the developer key)
    NewBest,          // a best score was beaten (value: the score, extra: 1 in colour mode)
    Finished,         // the game-over screen shows a game's end (value: its score, extra: 1 colour)
    Saved,            // the game in progress was stored
    Analytics,        // an analytics event raised by a screen or control (name)
    // Requests from below to whoever owns the screens: a button or a reward never calls up.
    PlayAsked,          // start a game from the menu (extra: 1 colour mode)
    PlaySequenceAsked,  // the start-play sequence alone, the mode already set (extra: 1 colour)
    ScreenAsked,        // open a screen (value: a Screen)
    TellAsked,          // tell the player something (name: the title, text: what to say)
    UntellAsked,        // take back what was told under a title (name), if it still shows
    VideoEnded,         // the service answered a video request (value: its id, extra: the answer)
    RewardGranted,  // a video's reward is on disk (value: the power-up, 0..2; extra: 1 the gift)
    // What a player sees and hears happen, for the screens and the sounds; no rule waits on them.
    PassCleared,  // one drop's pass cleared lines (value: its points, extra: its lines)
    GrowthBegun,  // the board starts to grow where it stands (value: the new size)
    GrowthShown,  // the grown board stands, its new cells opening out (value: its size)
};

// The screens a request may open.
enum class Screen { Leaderboard, Themes };

// A name kept for the whole run, so that events stay plain values: a pass that clears every
// line of a 5-board raises 75 of them. The names are the game's small, fixed vocabulary.
std::string_view keptName(std::string_view name);

struct Event {
    Event(EventType t, int v = 0, int x = 0, std::string_view n = {}, std::string_view txt = {})
        : type(t),
          value(v),
          extra(x),
          name(n.empty() ? n : keptName(n)),
          text(txt.empty() ? txt : keptName(txt)) {}
    EventType type;
    int value;
    int extra;
    std::string_view name;
    std::string_view text;
};

class EventQueue {
  public:
    void push(const Event& e) { pending_.push_back(e); }
    // Made in place: a pass may raise 75 of them.
    void push(EventType t, int value, int extra = 0) { pending_.emplace_back(t, value, extra); }
    bool empty() const { return next_ >= pending_.size(); }
    void clear() {
        pending_.clear();
        next_ = 0;
    }

    // Hands every pending event to f, oldest first, including those f pushes meanwhile.
    template <class F>
    void drain(F&& f) {
        while (next_ < pending_.size()) {
            const Event e = pending_[next_++];
            f(e);
        }
        clear();
    }

  private:
    std::vector<Event> pending_;
    size_t next_ = 0;
};

}  // namespace model
