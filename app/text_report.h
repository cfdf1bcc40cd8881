// Every label on screen as the player sees it: its text in the current language, the size it
// was set at and whether it stays in its box and off the other labels. The `texts` script
// command prints it; tests read it for every screen and language.
#pragma once

#include <string>

std::string textReport();
