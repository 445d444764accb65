#pragma once
// The camera stream's console commands: `stream ...`, `snapshot PATH` and `show stream`.
void registerStreamConsole();
