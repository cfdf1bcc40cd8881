// Rewarded videos: the player watches one to win something. One video shows at a time, and its
// result reaches the game exactly once, on the main thread, from a later frame.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace engine {

enum class VideoResult { Failed, Skipped, Finished };
const char* videoResultName(VideoResult r);

class VideoAds {
  public:
    using Done = std::function<void(VideoResult)>;
    virtual ~VideoAds() = default;

    // At start-up, with the game's id on the service (a setting).
    virtual void initialize(const std::string& gameId) { gameId_ = gameId; }
    // Whether a video can be shown now for this placement.
    virtual bool isReady(const std::string& placement) const = 0;
    // Starts one. False, and `done` never runs, when none is ready or one is showing already.
    bool show(const std::string& placement, Done done);
    // Ends the video showing with no result at all (whoever asked for it is gone).
    void cancel();
    // The engine calls it once a frame with the real seconds passed and whether the app is in
    // the background; a result that is due is handed over here.
    void tick(double realSeconds, bool background);

    bool showing() const { return showing_; }
    // Seconds still to watch of the video showing; 0 when none shows.
    virtual double secondsLeft() const { return 0.0; }
    // The player asks to stop watching (the video's own skip button).
    virtual void skip() {}

  protected:
    // Begins a video; false when it cannot.
    virtual bool begin(const std::string& placement) = 0;
    // Runs the video showing for this frame; returns its result once it is over.
    virtual std::optional<VideoResult> advance(double realSeconds, bool background) = 0;
    // Runs while no video shows (a cool-down, say).
    virtual void idle(double /*realSeconds*/, bool /*background*/) {}
    // The video showing was cancelled.
    virtual void ended() {}
    // Hands `r` to the game once more after the real result, as a misbehaving service might.
    bool repeatNext_ = false;
    std::string gameId_;

  private:
    bool showing_ = false;
    Done done_;
};

// No service: never a video. Builds without one, and every test that does not ask for one.
class NullVideoAds : public VideoAds {
  public:
    bool isReady(const std::string&) const override { return false; }

  protected:
    bool begin(const std::string&) override { return false; }
    std::optional<VideoResult> advance(double, bool) override { return VideoResult::Failed; }
};

// Scripts and tests decide: the next video ends with `next` in the frame after it starts; with
// no `next` none is ready. Each result serves one video.
class ScriptedVideoAds : public VideoAds {
  public:
    void setNext(std::optional<VideoResult> r, bool reportTwice = false) {
        next_ = r;
        twice_ = reportTwice;
    }
    std::optional<VideoResult> next() const { return next_; }
    bool isReady(const std::string&) const override { return next_.has_value(); }

  protected:
    bool begin(const std::string&) override;
    std::optional<VideoResult> advance(double, bool) override;

  private:
    std::optional<VideoResult> next_;
    std::optional<VideoResult> playing_;
    bool twice_ = false;
};

// The desktop's stand-in for a video network: a plainly labelled simulated video that the game
// draws. It must be watched for 15 s of foreground time; going to the background pauses it, and a
// minute there counts as skipped. Only a completed countdown is finished. After each video a
// short cool-down passes before the next one is ready.
class SimulatedVideoAds : public VideoAds {
  public:
    static constexpr double kLength = 15.0;
    static constexpr double kBackgroundLimit = 60.0;
    static constexpr double kCooldown = 3.0;

    bool isReady(const std::string&) const override { return !showing() && cooldown_ <= 0.0; }
    double secondsLeft() const override { return showing() ? kLength - watched_ : 0.0; }
    void skip() override { skipAsked_ = true; }

  protected:
    bool begin(const std::string&) override;
    std::optional<VideoResult> advance(double realSeconds, bool background) override;
    void idle(double realSeconds, bool background) override;
    void ended() override { cooldown_ = kCooldown; }

  private:
    double watched_ = 0.0;
    double away_ = 0.0;
    double cooldown_ = 0.0;
    bool skipAsked_ = false;
};

}  // namespace engine
