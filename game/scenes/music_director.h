// Chooses the music of what shows: the play loop while a game is in play, the menu loop
// everywhere else. It asks every frame; the same track asked again changes nothing, and a new
// one crossfades in.
#pragma once

#include "engine/object.h"
#include "game/board/main_cube_create.h"
#include "game/content/music.h"
#include "game/core/game_state.h"

class MusicDirector : public engine::Behaviour<MusicDirector> {
  public:
    game::Context* ctx = &game::context();
    // The roll has no game: the menu's music goes on under it.
    bool menuOnly = false;
    void update() override {
        const bool playing = !menuOnly && MainCubeCreate::gameStarted && !ctx->session.gameover;
        music::show(playing ? music::Mood::Play : music::Mood::Menu);
    }
};
