#pragma once
// Makes sure the ten working folders exist in the persistent data folder when it is created. The
// system only creates them; nothing puts anything into them.
#include <array>
#include <string_view>

#include "engine/Scene.h"

class Sqlite_S : public engine::Component {
  ENGINE_COMPONENT(Sqlite_S)
 public:
  static inline Sqlite_S* Ins = nullptr;

  static constexpr std::array<std::string_view, 10> kFolders = {
      "MapEdit",  "MapEdit_DownLoad", "MapEdit_Temp", "GameEdit",             "GameEdit_DownLoad",
      "GameEdit_Temp", "Texture",     "Assetbundle",  "Assetbundle/Material", "Assetbundle/Model"};

  // Creates each missing folder in list order, logging "Folder created: " and its path. A folder
  // that cannot be made stops the step with the error; the later ones are not made.
  void CreateDirectory();

 protected:
  void onCreated() override;
  void onDestroyed() override;
};
