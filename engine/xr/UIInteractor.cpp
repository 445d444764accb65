/*
 * Keeps the process-wide list of active interactors as plain pointers, without owning them.
 */
#include "engine/xr/UIInteractor.h"

#include <algorithm>

namespace engine {
namespace {

std::vector<IUIInteractor*>& registry() {
  static std::vector<IUIInteractor*> interactors;
  return interactors;
}

}  // namespace

const std::vector<IUIInteractor*>& IUIInteractor::active() { return registry(); }

void IUIInteractor::addActive(IUIInteractor& interactor) {
  auto& r = registry();
  // Adding twice keeps a single entry, so the input module does not process an interactor twice in
  // a pass.
  if (std::find(r.begin(), r.end(), &interactor) == r.end()) r.push_back(&interactor);
}

void IUIInteractor::removeActive(IUIInteractor& interactor) { std::erase(registry(), &interactor); }

}  // namespace engine
