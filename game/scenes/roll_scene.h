// "RollScene": the daily roll's tray, its two dice, the hint and the prize panel.
#pragma once

void buildRollScene();
