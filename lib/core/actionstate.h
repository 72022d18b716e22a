#pragma once

// What an enabling rule says of one action: whether it can be used, and whether menus show it.
// Apart from the action collection, so that rules without widgets can answer in its terms.
struct TActionState
{
    bool enabled = true;
    bool visible = true;
};
