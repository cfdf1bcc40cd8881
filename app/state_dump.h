// The game's state as one JSON object on one line: what the script command `dump` prints.
#pragma once

#include <string>

std::string dumpState();
