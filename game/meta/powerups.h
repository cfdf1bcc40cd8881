// Power-ups. For now only the shared state that scoring and the keyboard use.
#pragma once

#include "engine/class_wide.h"
#include "engine/object.h"

class Powerups : public engine::Behaviour<Powerups> {
  public:
    static inline engine::ClassWide<int> scoreDoubler{1};        // 2 while a double runs
    static inline engine::ClassWide<int> doublePointCounter{0};  // lines still doubled
    static inline engine::ClassWide<bool> useChange{false};      // request: new shapes
    static inline engine::ClassWide<bool> useHammer{false};      // the hammer is armed
    static inline engine::ClassWide<bool> useDouble{false};      // request: start a double
};
