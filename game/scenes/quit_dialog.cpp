/*
 * Builds the hidden quit dialog, then two standing objects for the back key: one holds handles to
 * the dialog and its title, the other a handle to the first.
 */
#include "game/scenes/quit_dialog.h"

#include "engine/engine.h"
#include "engine/i18n.h"
#include "game/menus/main_buttons.h"
#include "game/menus/menu_keys.h"
#include "game/scenes/ui_kit.h"

using namespace kit;

void buildQuitDialog(engine::GameObject& uiRoot, const std::vector<glm::vec4>& theme) {
    engine::GameObject& quit = dialog("QUITMENU", &uiRoot, 620, N_("Quit Zentrel?"));
    dialogButton("btnContinue", quit, 20, {600, 130}, theme[0], N_("YES"), 60,
                 &MainButtons::quitOrHome);
    dialogButton("btnCancelMain", quit, -130, {600, 110}, {1, 1, 1, 0.85f}, N_("NO"), 56,
                 &MainButtons::closeDialog);
    raise(quit, 40);  // the back key opens it over any screen
    quit.setActive(false);
    // Kept outside the dialog, which is inactive until it opens and so could not wait for the key
    // itself.
    engine::GameObject& backKey = engine::createObject("BackKey");
    auto& back = backKey.addComponent<AndroidHandleControl>();
    back.backMenu = quit.handle();
    // The title is known only by its name, the dialog's own plus "_title"; renaming the dialog
    // means changing this too.
    for (engine::GameObject* c : quit.children())
        if (c->name == "QUITMENU_title") back.backMenuTitle = c->handle();
    engine::createObject("MenuKeys").addComponent<MenuKeys>().backKey = backKey.handle();
}
