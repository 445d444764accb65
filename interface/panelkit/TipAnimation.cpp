/*
 * Builds one sequence at start that slides the tip and times its end; disabling the tip cuts this
 * short and destroys it at once.
 */
#include "interface/panelkit/TipAnimation.h"

#include "engine/canvas/PanelRect.h"

void TipAnimation::onStart() {
  engine::PanelRect* r = rect ? rect.get() : getComponent<engine::PanelRect>();
  engine::Sequence s;
  if (r) {
    const engine::Vector3 p = r->transform().localPosition();
    // Only x and y go to 0; z keeps the tip's depth.
    s.append(engine::Tweens::localMove(r->transform(), {0, 0, p.z}, animationDuration));
  }
  engine::Ref<engine::SceneObject> self(&object());
  engine::Tween timer = engine::Tweens::timer(survivalDuration);
  timer.setTarget(&object()).onComplete([self] {
    if (engine::SceneObject* o = self.get()) o->scene().destroy(*o);
  });
  // Joined, not appended, so the lifetime includes the slide: 3 s in all by default, not 3.3.
  // Without a rectangle the timer runs alone.
  s.join(timer);
  sequence = s.tween();
}

void TipAnimation::onDisabled() {
  sequence.kill();
  // The check avoids a second request when the disabling is itself part of a destruction.
  if (!object().destroyRequested()) object().scene().destroy(object());
}
