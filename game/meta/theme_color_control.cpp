#include "game/meta/theme_color_control.h"

#include "game/content/themes.h"

ThemeColorControl::ThemeColorControl() : currentTheme(themes::colors(1)) {}
