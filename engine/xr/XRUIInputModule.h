#pragma once
// The UI input module for tracked pointing devices: once per frame, for every enabled UI
// interactor, it refreshes the interactor's model, asks every raycaster of the event system what
// the interactor's ray meets, and turns the nearest result into panel events: hover entered and
// exited on the interactor, and a click on a button or toggle pressed and released over it.
//
// Each interactor keeps one event data and one model for its life, and the result list is reused,
// so that a pass allocates nothing after warm-up (only listeners of raised events may).
#include <vector>

#include "engine/Object.h"
#include "engine/canvas/BaseInputModule.h"
#include "engine/canvas/RaycastResult.h"
#include "engine/xr/TrackedDeviceEventData.h"
#include "engine/xr/TrackedDeviceModel.h"
#include "engine/xr/UIInteractor.h"

namespace engine {

class Camera;

class XRUIInputModule : public BaseInputModule {
  ENGINE_COMPONENT(XRUIInputModule)
 public:
  XRUIInputModule();
  XRUIInputModule(const XRUIInputModule& other) : BaseInputModule(other), uiCamera(other.uiCamera) {}

  // The camera that screen positions of tracked pointers refer to; raycasters may set it.
  Ref<Camera> uiCamera;

  // The module of the current event system, or null.
  static XRUIInputModule* current();

  bool getTrackedDeviceModel(const IUIInteractor& interactor, TrackedDeviceModel& model) const;
  // The event data the module keeps for the interactor's pointer, or null before its first pass.
  const TrackedDeviceEventData* eventData(const IUIInteractor& interactor) const;
  // The interactor's pointer ends: its hover is exited (when the interactor still exists) and its
  // state dropped.
  void forget(IUIInteractor& interactor);
  void process() override;

 private:
  struct Pointer {
    IUIInteractor* interactor = nullptr;
    Ref<Component> life;  // the interactor as a component, to notice its destruction
    TrackedDeviceModel model;
    TrackedDeviceEventData data;
    bool lastSelect = false;
    bool forgotten = false;  // dropped at the end of the pass that is running
  };
  Pointer& pointerFor(IUIInteractor& interactor);
  void processPointer(Pointer& p);
  void endHover(Pointer& p);

  std::vector<Pointer> pointers_;
  std::vector<RaycastResult> results_;
  int nextPointerId_ = 1;
  // A click or hover listener may switch an interactor off in the middle of a pass: its pointer is
  // then only marked, and dropped once the pass is over.
  bool processing_ = false;
};

}  // namespace engine
