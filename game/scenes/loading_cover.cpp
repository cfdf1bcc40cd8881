/*
 * Builds a hidden panel with a centred caption one layer above its backing sprite, and puts a
 * LoadingAdControl on the same object, for other code to switch on.
 */
#include "game/scenes/loading_cover.h"

#include "engine/i18n.h"
#include "game/menus/loading_ad_control.h"
#include "game/scenes/ui_kit.h"

using namespace kit;

void buildLoadingCover(engine::GameObject& uiRoot) {
    // Covers everything, taps included, until the scene reloads.
    engine::GameObject& loading = uiObject("LOADING", &uiRoot, {0, 0});
    sprite(loading, "", kCoverAll, kCoverAll, 90).color = {0.02f, 0.03f, 0.08f, 0.96f};
    label(uiObject("lblLoading", &loading, {0, 0}), N_("Loading..."), 64, true, 91);
    loading.addComponent<LoadingAdControl>();
    loading.setActive(false);
}
