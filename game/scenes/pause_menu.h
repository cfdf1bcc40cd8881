// The pause menu: the clock goes on, the board waits under it. Built the first time it opens.
#pragma once

namespace pause_menu {
void open();
}
