// "NOTICE": a title and a line of text over every screen, with an OK.
#pragma once

#include <string>

#include "engine/object.h"

namespace notice_screen {
// Built hidden.
void build(engine::GameObject& uiRoot);
// Shows the notice with this title and text over every screen.
void show(const std::string& title, const std::string& text);
// Hides the notice if it shows under this title.
void dismiss(const std::string& title);
}  // namespace notice_screen
