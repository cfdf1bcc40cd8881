// The best scores screen: the top ten of a mode with their days, from the settings' link.
#pragma once

namespace leaderboard_menu {
void open();
}
