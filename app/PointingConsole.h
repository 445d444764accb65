#pragma once
// The operator console's pointing commands: aim a ray at a panel element or a screen object, click
// or hold its select, pinch a hand, hold a key or virtual button, hide the rays, and the `show
// pointing` and `show input` read-outs.
class PointingConsole {
 public:
  static void registerCommands();
};
