// The theme menu: a card of the 14 themes, each with a picture of its backdrop and pieces.
// Choosing one stores it and reloads the scene. Built the first time it opens.
#pragma once

namespace theme_menu {
void open();
}
