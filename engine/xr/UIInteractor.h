#pragma once
// What a pointing interactor offers the UI input module: it fills the module's model of it every
// frame, and hears when its pointer enters and leaves a panel element. Interactors that take part
// are listed while they are enabled.
#include <vector>

#include "engine/Event.h"
#include "engine/Object.h"
#include "engine/SceneObject.h"
#include "engine/xr/TrackedDeviceModel.h"

namespace engine {

class IUIHoverInteractor;

struct UIHoverEventArgs {
  IUIHoverInteractor* interactorObject = nullptr;
  Ref<SceneObject> uiObject;
};

class IUIHoverInteractor {
 public:
  virtual ~IUIHoverInteractor() = default;
  Event<const UIHoverEventArgs&> uiHoverEntered;
  Event<const UIHoverEventArgs&> uiHoverExited;
};

class IUIInteractor {
 public:
  virtual ~IUIInteractor() = default;
  virtual void updateUIModel(TrackedDeviceModel& model) = 0;

  static const std::vector<IUIInteractor*>& active();

 protected:
  static void addActive(IUIInteractor& interactor);
  static void removeActive(IUIInteractor& interactor);
};

}  // namespace engine
