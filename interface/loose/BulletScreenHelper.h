#pragma once
// Holds sample comment lines beside a board; it pushes none of them.
#include <string>
#include <vector>

#include "engine/Scene.h"

class BulletScreen;

class BulletScreenHelper : public engine::Component {
  ENGINE_COMPONENT(BulletScreenHelper)
 public:
  engine::Ref<BulletScreen> bulletScreen;
  std::vector<std::string> bulletScreenComments;

 protected:
  void onCreated() override;
  void onStart() override;
};
