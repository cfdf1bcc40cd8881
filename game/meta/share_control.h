// Score sharing. For now only the score the rules keep up to date.
#pragma once

#include "engine/class_wide.h"
#include "engine/object.h"

class ShareControl : public engine::Behaviour<ShareControl> {
  public:
    static inline engine::ClassWide<float> score{0.0f};
    static inline engine::ClassWide<bool> twitShare{false};
};
