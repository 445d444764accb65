#pragma once
// Holder of the recording descriptor (reached through `ins`) and the upload of the latest
// recording's three files (tracking text, camera video, microphone audio) to the collection
// server, into <task>/<start time>-<serial number>/, or Other/... without a task.
//
// The recorders write the descriptor's fields directly when a recording starts, the task list sets
// the task folder. UpLoad (main thread) takes a copy of the descriptor and of the FTP root and hands
// them to one worker thread, which makes the remote folders and sends the files one after another;
// a local file is deleted only once the server has confirmed the whole transfer and reports the
// same size as the local file. Every panel change the worker causes is carried out on the main
// thread, and the progress panels show the worker's percentages once per frame.
//
// A server that cannot tell a file's size (no SIZE) gets the files as its confirmation says, the
// hand-off follows, and the local copies are kept (nothing is deleted unverified), which their
// panels say. A file that fails is logged with its name and the reason, and its panel says so; the
// percentages count what the server is believed to hold. A login the server refuses ends the
// upload at once ("login refused"). A recording whose three files all reached the server whole is
// not uploaded again ("already uploaded"). A retry into a recording folder that is on the server
// already says which of the files there are partial copies (each is replaced whole); a file the
// earlier try sent whole reads 100 %.
//
// An upload is refused (and logged) while one runs, before any recording, and while the recording
// is still open, its video still being written or its audio still captured: the files would be
// sent half-written and then deleted. Quitting raises the worker's stop flag: the exchange in
// progress ends within about a second and the worker ends without a hand-off.
#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "engine/Operations.h"
#include "engine/Scene.h"
#include "engine/panels/Slider.h"
#include "engine/panels/Text.h"
#include "storage/RecordingDescriptor.h"
#include "storage/UploadHooks.h"

class FTPManager : public engine::Component, public RecordingDescriptor {
  ENGINE_COMPONENT(FTPManager)
 public:
  static inline FTPManager* ins = nullptr;
  // The remote task folder while no task is chosen.
  static constexpr const char* kNoTaskFolder = "Other";
  // Game time between the audio file's transfer and the question whether to record on.
  static constexpr float kHandOffDelay = 0.5f;

  // Progress panel, percentage label and bar of each file (set in the scene).
  engine::Ref<engine::SceneObject> Uploading_txt;
  engine::Ref<engine::SceneObject> Uploading_mp4;
  engine::Ref<engine::SceneObject> Uploading_wav;
  engine::Ref<engine::Text> upload_txt_value;
  engine::Ref<engine::Text> upload_mp4_value;
  engine::Ref<engine::Text> upload_wav_value;
  engine::Ref<engine::Slider> upload_txt_slider;
  engine::Ref<engine::Slider> upload_mp4_slider;
  engine::Ref<engine::Slider> upload_wav_slider;

  // Percentage of each file, written by the worker, shown once per frame.
  std::atomic<float> upload_txt{0.0f};
  std::atomic<float> upload_mp4{0.0f};
  std::atomic<float> upload_wav{0.0f};

  // True once a recording has started; nothing reads or clears them.
  bool isRecordTracker = false;
  bool isRecordCamera = false;

  // Per-file failure flags: true once the file's transfer failed or the server's copy is not whole,
  // false again when its next transfer starts. The file's panel label then says so.
  std::atomic<bool> failed_txt{false};
  std::atomic<bool> failed_mp4{false};
  std::atomic<bool> failed_wav{false};

  // Per-file flags: true once the server confirmed the file but cannot tell its size (it does not
  // know SIZE), so the local copy is kept; false again when its next transfer starts.
  std::atomic<bool> kept_txt{false};
  std::atomic<bool> kept_mp4{false};
  std::atomic<bool> kept_wav{false};

  // The label's words after the percentage of a file that failed, and of one that was kept.
  static constexpr const char* kFailedText = " upload failed";
  static constexpr const char* kKeptText = " sent, local copy kept";
  // Added to kFailedText once the server refused the login: the upload ended there.
  static constexpr const char* kLoginRefusedText = ": login refused";

  // True once the server refused the login of the latest upload; false again when one starts.
  std::atomic<bool> loginRefused{false};

  // Per-file done flags of the upload: false when the file's transfer starts, true once it is
  // safely on the server. Written by the worker, cleared by the collection panel.
  std::atomic<bool> isUploading_txt{false};
  std::atomic<bool> isUploading_mp4{false};
  std::atomic<bool> isUploading_wav{false};

  // Set by the scene assembly (main thread only).
  UploadHooks hooks;

  FTPManager() = default;
  ~FTPManager() override;
  // The worker refers to this component's own flags and percentages.
  FTPManager(const FTPManager&) = delete;
  FTPManager& operator=(const FTPManager&) = delete;

  static void describe(engine::OperationTable<FTPManager>& ops);

  // Starts an upload of the recording the descriptor names (the upload control).
  void UpLoad();
  // Fetches "/testFTP.txt" from the FTP root into the data folder as "testFTP.txt" (a test
  // control); blocks until the transfer ends.
  void DownLoad();

  // Whether a worker is at work (from UpLoad until its last step).
  bool uploadRunning() const { return running_.load(); }

 protected:
  void onCreated() override;
  void onFrame() override;
  void onQuit() override;
  void onDestroyed() override;

 private:
  // What one upload works on, fixed when it starts.
  struct Job {
    RecordingDescriptor descriptor;
    std::string root;
    std::filesystem::path trackerFile;
    std::filesystem::path cameraFile;
    std::filesystem::path voiceFile;
    engine::Ref<FTPManager> self;
  };
  // Kept: sent as the server's confirmation says, its local copy kept (the server cannot tell the
  // size of its copy).
  enum class Outcome { Skipped, Sent, Kept, NotSent, Raised };
  enum class Check { Whole, Unverifiable, NotWhole };
  // The files of one recording, as bits of the set of those safely on the server.
  enum FileBit : unsigned { kTracking = 1, kVideo = 2, kAudio = 4, kAllFiles = 7 };
  struct FileToSend {
    const std::string& path;
    const std::string& name;
    const std::filesystem::path& local;
    const char* nullMessage;
    std::atomic<float>& progress;
    std::atomic<bool>& done;
    std::atomic<bool>& failed;
    std::atomic<bool>& kept;
    FileBit bit;
  };

  bool Refused(const std::string& recording, std::string& why) const;
  void UploadThread(const Job& job);
  void FTPSendData(const Job& job, const std::string& folder);
  Outcome Send(const Job& job, const std::string& folder, const FileToSend& file);
  Check SafelyOnServer(const Job& job, const std::string& folder, const std::string& name,
                       const std::filesystem::path& local);
  void ReportPartialFiles(const Job& job, const std::string& folder);
  void NoteSent(const std::string& recording, FileBit bit);
  bool AlreadySent(const std::string& recording, FileBit bit) const;
  bool AlreadyUploaded(const std::string& recording) const;
  // Whether the server refused the login on the worker's connection; if so, ends the upload's
  // display with it (`showPanel`: the tracking file's panel, when no panel is up yet).
  bool EndedByRefusedLogin(const Job& job, bool showPanel);
  void HandOff(const Job& job);
  engine::Routine WaitThen(float seconds, std::function<void()> callback);
  bool stopping() const { return stop_.load(); }
  void StopWorker();

  // Runs `change` on the main thread, if this component still exists then.
  static void OnMainThread(const Job& job, std::function<void(FTPManager&)> change);
  static void ShowProgress(float percentage, bool failed, bool kept, bool loginRefused, engine::Text* label,
                           engine::Slider* slider);

  // Per recording folder (<start time>-<serial>), the files that reached the server whole, over
  // every upload since the start: one whose three files did is not sent again (a second take
  // written under its names would replace the server's copies).
  mutable std::mutex sentMutex_;
  std::map<std::string, unsigned> sentFiles_;

  std::thread worker_;
  std::atomic<bool> running_{false};
  std::atomic<bool> stop_{false};
};
