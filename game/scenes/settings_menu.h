// The settings screen: a table of rows, laid out from the top of the card down. A new setting is
// one entry of rows() in settings_menu.cpp; the screen takes its place and size from the table.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/object.h"
#include "game/menus/main_buttons.h"

namespace settings_menu {

struct Row {
    enum class Kind {
        Switch,   // one wide button whose caption ends in ON or OFF; a press flips it
        Stepper,  // a caption, "-", the level in per cent, "+"; levels 0..1 in tenths
        Link,     // a button of the grid under the rows: opens a page or another screen
    };
    Kind kind = Kind::Switch;
    std::string name;     // Switch, Link: the button's object name; Stepper: the row's own name
    std::string caption;  // upper case, as the player reads it

    // Switch: the state to show, and how to change it. A row with an `action` runs that instead
    // of `setOn` and then shows `on()` again.
    std::function<bool()> on;
    std::function<void(bool)> setOn;
    // Stepper.
    std::function<float()> level;
    std::function<void(float)> setLevel;
    // Link (and Switch rows that do their own flip).
    MainButtons::Action action;
    // Switch rows that show a value rather than ON or OFF ("TEXT SIZE: 125%").
    std::function<std::string()> value;
    // Called once the row's button is built, to wire what the action needs (an icon).
    std::function<void(engine::GameObject& button, MainButtons& code)> setUp;
};

// The three kinds of row, made in one line each.
Row switchRow(std::string name, std::string caption, std::function<bool()> on,
              std::function<void(bool)> setOn);
Row stepperRow(std::string name, std::string caption, std::function<float()> level,
               std::function<void(float)> setLevel);
Row linkRow(std::string name, std::string caption, MainButtons::Action action);

// Every row, in the order they are shown.
const std::vector<Row>& rows();

// Opens the screen over `from`, which is hidden meanwhile and shown again when it closes (the
// pause menu); nullptr over the main menu.
void open(engine::GameObject* from);
void close();
// Shows every row's state anew (a switch may be changed elsewhere: F11).
void refresh();

}  // namespace settings_menu
