// The menu buttons that need code: one component class, telling its button by the name of the
// object it sits on. The back key is handled beside it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/class_wide.h"
#include "engine/object.h"
#include "game/core/game_state.h"

class MainButtons : public engine::Behaviour<MainButtons> {
  public:
    game::Context* ctx = &game::context();  // the session its power-up buttons ask on
    engine::Handle colorBars;               // shown while colour mode is selected
    engine::Handle lblDificulty;            // caption of the mode button
    engine::Handle soundIcon;
    engine::Handle soundIcon2;
    bool thisIsLabel = false;
    engine::Handle loadingAdScreen;

    // What a click does, bound where the button is built: one of the actions below, or any
    // other function of the button.
    using Action = std::function<void(MainButtons&)>;
    Action action;
    // An action that only raises this analytics event.
    static Action raising(std::string event);

    void awake() override;
    void onClick() override { OnClick(); }
    void OnClick();

    // The actions.
    void play();         // the selected mode
    void playColour();   // colour mode, whatever is selected
    void playAgain();    // from the game-over screen, in the same mode
    void home();         // back to the menu, keeping the saved game
    void mainMenu();     // back to the menu, dropping the saved game
    void quitOrHome();   // the quit dialog's yes: home from a game, else quit
    void closeDialog();  // hides the dialog the button sits on
    void switchMode();
    void toggleSound();
    void toggleLight();
    void toggleHammer();
    void requestChange();
    void requestDouble();
    void daily();
    void dailyOverride();
    void openMakerSite();
    void openSocialPage();
    void openRateUs();
    void openFollowPage();
    void leaderboard();
    void rate();
    void laterRate();
    void cancelRate();
    void watchAndWin();
    void watchAd();
    void gift();

    // The buttons whose set-up lowers them by 211 units (unless they sit on a label).
    static bool lowersItself(const std::string& name);

    // A stored "soundMute" silences the main camera: at the scene's start, before any button.

    // Asks the system to open a link; `onOpened` runs once it really did. When it did not, the
    // player is told and the link is put on the clipboard. Every link asked for is listed in
    // requestedUrls.
    static void openLink(const std::string& url, std::function<void()> onOpened = {});
    static inline engine::ClassWide<std::vector<std::string>> requestedUrls{};

    // Percent-encodes a query value, with spaces as "%20".
    static std::string MyEscapeURL(const std::string& url);
    void SendEmail();

    // Settings: where the outside links go.
    static inline std::string contactAddress = "hello@zentrel.games";
    static inline std::string makerSite = "https://zentrel.games";
    static inline std::string socialPage = "https://zentrel.games/social";
    static inline std::string storePage = "https://zentrel.games/store";
    static inline std::string followPage = "https://zentrel.games/follow";
    // Empty would open nothing from a button the player can see: the store page it is.
    static inline std::string rateUsAddress = storePage;

  private:
    void showMode();
};

// Back key: the first press opens the quit dialog; the second quits or returns to the menu.
class AndroidHandleControl : public engine::Behaviour<AndroidHandleControl> {
  public:
    engine::Handle backMenu;
    engine::Handle backMenuTitle;  // says what its yes does: leave the game, or quit the app
    void update() override;
    // What the back key does, also for the pad's B button.
    void back();
};

// The return-to-menu sequence of "btnHome" (and of the back key in a game).
void returnToMenu();
