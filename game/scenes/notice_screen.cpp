/*
 * Builds one dialog up front and lets any caller reuse it: show and dismiss find its objects by
 * name each time, so they hold no pointer to it and do nothing while it does not exist.
 */
#include "game/scenes/notice_screen.h"

#include "engine/engine.h"
#include "engine/i18n.h"
#include "engine/ui.h"
#include "game/menus/main_buttons.h"
#include "game/scenes/ui_kit.h"

namespace notice_screen {

using namespace kit;

void build(engine::GameObject& uiRoot) {
    engine::GameObject& note = dialog("NOTICE", &uiRoot, 600, "");
    auto& l = label(uiObject("lblNotice", &note, {0, 110}), "", 40, false, 22);
    l.color = {1, 1, 1, 0.85f};
    dialogButton("btnNoticeOk", note, -80, {500, 120}, {1, 1, 1, 0.85f}, N_("OK"), 56,
                 &MainButtons::closeDialog);
    raise(note, 50);  // over any screen that asked
    note.setActive(false);
}

void show(const std::string& title, const std::string& text) {
    engine::Engine& e = engine::Engine::current();
    engine::GameObject* note = e.findIncludingInactive("NOTICE");
    if (!note) return;
    // The lookup includes inactive objects because the dialog is normally still hidden when its
    // texts are set. An object or label that is not there is skipped.
    auto set = [&e](const char* name, const std::string& t) {
        if (engine::GameObject* l = e.findIncludingInactive(name))
            if (auto* label = l->getComponent<engine::Label>()) label->text = t;
    };
    set("NOTICE_title", title);
    set("lblNotice", text);
    note->setActive(true);
}

void dismiss(const std::string& title) {
    engine::Engine& e = engine::Engine::current();
    engine::GameObject* note = e.findIncludingInactive("NOTICE");
    if (!note || !note->activeSelf()) return;
    engine::GameObject* t = e.findIncludingInactive("NOTICE_title");
    auto* label = t ? t->getComponent<engine::Label>() : nullptr;
    // Another caller may have replaced the notice since, so only an exact title match hides it:
    // dismiss("A") leaves a notice titled "B" showing.
    if (label && label->text == title) note->setActive(false);
}

}  // namespace notice_screen
