#pragma once
// Holder of the recording descriptor (reached through `ins`) and of the upload's state. The
// recorders write the descriptor's fields directly when a recording starts, the task list sets the
// task folder; the upload reads a copy of it (`RecordingDescriptor copy = *FTPManager::ins;`).
// The per-file done flags are written by the upload worker and cleared by the collection panel on
// the main thread, hence atomic.
#include <atomic>

#include "engine/Scene.h"
#include "storage/RecordingDescriptor.h"

class FTPManager : public engine::Component, public RecordingDescriptor {
  ENGINE_COMPONENT(FTPManager)
 public:
  static inline FTPManager* ins = nullptr;

  // True once a recording has started; nothing reads or clears them.
  bool isRecordTracker = false;
  bool isRecordCamera = false;

  // Per-file done flags of the upload: false when the file's transfer starts, true once sent.
  std::atomic<bool> isUploading_txt{false};
  std::atomic<bool> isUploading_mp4{false};
  std::atomic<bool> isUploading_wav{false};

 protected:
  void onCreated() override { ins = this; }
  void onDestroyed() override {
    if (ins == this) ins = nullptr;
  }
};
