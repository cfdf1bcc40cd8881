// The menu buttons that need code: one component class, telling its button by the name of the
// object it sits on. The back key is handled beside it.
#pragma once

#include <functional>
#include <string>

#include "engine/object.h"

class MainButtons : public engine::Behaviour<MainButtons> {
  public:
    engine::Handle colorBars;     // shown while colour mode is selected
    engine::Handle lblDificulty;  // caption of the mode button
    engine::Handle soundIcon;
    engine::Handle soundIcon2;
    bool thisIsLabel = false;
    engine::Handle loadingAdScreen;

    void awake() override;
    void onClick() override { OnClick(); }
    void OnClick();

    // Percent-encodes a query value, with spaces as "%20".
    static std::string MyEscapeURL(const std::string& url);
    void SendEmail();

    // Settings: where the outside links go.
    static inline std::string contactAddress = "hello@zentrel.games";
    static inline std::string makerSite = "https://zentrel.games";
    static inline std::string socialPage = "https://zentrel.games/social";
    static inline std::string storePage = "https://zentrel.games/store";
    static inline std::string rateUsAddress;  // empty: nothing opens

    // The start-play sequence, bound by the scene that enables the game's components.
    static inline std::function<void(bool colourSequence)> startPlaySequence;
    static inline std::function<void(bool colourMode)> startPlay;

  private:
    void showMode();
};

// Back key: the first press opens the quit dialog; the second quits or returns to the menu.
class AndroidHandleControl : public engine::Behaviour<AndroidHandleControl> {
  public:
    engine::Handle backMenu;
    void update() override;
};

// The return-to-menu sequence of "btnHome" (and of the back key in a game).
void returnToMenu();
