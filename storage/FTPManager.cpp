#include "storage/FTPManager.h"
#include "engine/PrintableText.h"

#include <fmt/format.h>

#include <cstdint>
#include <exception>
#include <system_error>
#include <utility>

#include "engine/Log.h"
#include "engine/MainThread.h"
#include "engine/Paths.h"
#include "storage/FtpConnection.h"
#include "engine/HalfEvenRounding.h"
#include "storage/SqlNames.h"
#include "storage/UpLoadFiles.h"

namespace fs = std::filesystem;
using UpLoad::UpLoadFiles;

namespace {

// A remote folder name made of one path segment: a slash would nest folders, "." and ".." would
// leave the task's folder, control characters would end an FTP command.
bool PlainSegment(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (const char c : name)
    if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
  return true;
}

bool Ask(const std::function<bool()>& hook) { return hook && hook(); }

// Clears the running flag however the worker ends.
struct RunningGuard {
  std::atomic<bool>& running;
  ~RunningGuard() { running.store(false); }
};

}  // namespace

FTPManager::~FTPManager() { StopWorker(); }

void FTPManager::describe(engine::OperationTable<FTPManager>& ops) {
  ops.add("UpLoad", &FTPManager::UpLoad).add("DownLoad", &FTPManager::DownLoad);
}

void FTPManager::onCreated() { ins = this; }

void FTPManager::onQuit() { stop_.store(true); }

void FTPManager::onDestroyed() {
  StopWorker();
  if (ins == this) ins = nullptr;
}

void FTPManager::StopWorker() {
  stop_.store(true);
  if (worker_.joinable()) worker_.join();
}

bool FTPManager::Refused(const std::string& recording, std::string& why) const {
  if (running_.load()) {
    why = "an upload is running; this one starts nothing";
  } else if (TimeFolder.empty()) {
    why = "no recording has been made yet";
  } else if (Ask(hooks.isRecordingOpen)) {
    why = "the recording is still open";
  } else if (Ask(hooks.isVideoBeingWritten)) {
    why = "the video is still being written";
  } else if (Ask(hooks.isAudioCaptured)) {
    why = "the audio is still being captured";
  } else if (AlreadyUploaded(recording)) {
    why = "already uploaded";
  } else if (!TaskFolder.empty() && !PlainSegment(TaskFolder)) {
    why = fmt::format("the task folder \"{}\" is not one plain folder name", engine::printable(TaskFolder));
  } else if (!PlainSegment(recording)) {
    why = fmt::format("the recording folder \"{}\" is not one plain folder name", engine::printable(recording));
  } else {
    return false;
  }
  return true;
}

void FTPManager::UpLoad() {
  const std::string recording = TimeFolder + "-" + (hooks.serialNumber ? hooks.serialNumber() : std::string());
  std::string why;
  if (Refused(recording, why)) {
    engine::Log::warning("[FTPManager] Upload refused: " + why);
    return;
  }
  TaskTimeAndSN = recording;
  // The last worker has passed its final step; joining it returns at once.
  if (worker_.joinable()) worker_.join();

  Job job;
  job.descriptor = *this;
  job.root = UpLoadFiles::FTPCONSTR.get();
  job.trackerFile = engine::Paths::onStorage(TrackerPointFilePath);
  job.cameraFile = engine::Paths::onStorage(RecordCameraFilePath);
  job.voiceFile = engine::Paths::onStorage(voiceFilePath);
  job.self = this;
  // A failure shown is that of the latest upload.
  for (auto* flag : {&failed_txt, &failed_mp4, &failed_wav, &kept_txt, &kept_mp4, &kept_wav, &loginRefused})
    flag->store(false);
  stop_.store(false);
  running_.store(true);
  try {
    worker_ = std::thread([this, job = std::move(job)] {
      RunningGuard guard{running_};
      try {
        UploadThread(job);
      } catch (const std::exception& e) {
        engine::Log::error(std::string("[FTPManager] The upload ended: ") + e.what());
      }
    });
  } catch (const std::system_error& e) {
    running_.store(false);
    engine::Log::error(std::string("[FTPManager] The upload could not start: ") + e.what());
  }
}

void FTPManager::UploadThread(const Job& job) {
  const std::string& task = job.descriptor.TaskFolder;
  const std::string& recording = job.descriptor.TaskTimeAndSN;
  // "Other" is where uploads without a task go: the folders there are shared and may exist.
  const bool withTask = !task.empty() && task != kNoTaskFolder;
  const std::string taskFolder = withTask ? task : kNoTaskFolder;
  const std::string folder = taskFolder + "/" + recording + "/";
  // Every request of the recording over one connection, logged in once.
  UpLoad::FtpConnection connection(&stop_);
  const UpLoad::FtpConnection::Scope scope(connection);

  UpLoadFiles::CreateFolderOnFTP("/", taskFolder, &stop_, job.root);
  if (stopping() || EndedByRefusedLogin(job, true)) return;
  const bool made = UpLoadFiles::CreateFolderOnFTP("/", taskFolder + "/" + recording, &stop_, job.root);
  if (stopping() || EndedByRefusedLogin(job, true)) return;
  if (withTask && !made) {
    // A folder left by an earlier try of the same recording takes the files that are still missing.
    if (!UpLoadFiles::DirectoryIsExist(job.root + folder, &stop_)) return;
    engine::Log::info(fmt::format("[FTPManager] {} is on the server already; the upload goes on there", folder));
  }
  if (!made) ReportPartialFiles(job, folder);
  if (stopping()) return;
  FTPSendData(job, folder);
}

void FTPManager::ReportPartialFiles(const Job& job, const std::string& folder) {
  const RecordingDescriptor& d = job.descriptor;
  for (const auto& [name, local] : {std::pair{&d.TrackerPointFile, &job.trackerFile},
                                    std::pair{&d.RecordCameraFile, &job.cameraFile}, std::pair{&d.voiceFile, &job.voiceFile}}) {
    if (name->empty() || stopping()) continue;
    std::error_code error;
    const auto localSize = static_cast<std::int64_t>(fs::file_size(*local, error));
    if (error) continue;  // nothing left to send
    const auto remoteSize = UpLoadFiles::FindFileSize(job.root + folder + *name, &stop_);
    if (remoteSize && *remoteSize != localSize)
      engine::Log::warning(fmt::format("[FTPManager] {} on the server is partial ({} of {} bytes); it is sent again whole",
                                       *name, *remoteSize, localSize));
  }
}

void FTPManager::NoteSent(const std::string& recording, FileBit bit) {
  std::lock_guard lock(sentMutex_);
  sentFiles_[recording] |= bit;
}

bool FTPManager::AlreadySent(const std::string& recording, FileBit bit) const {
  std::lock_guard lock(sentMutex_);
  const auto found = sentFiles_.find(recording);
  return found != sentFiles_.end() && (found->second & bit) != 0;
}

bool FTPManager::AlreadyUploaded(const std::string& recording) const {
  std::lock_guard lock(sentMutex_);
  const auto found = sentFiles_.find(recording);
  return found != sentFiles_.end() && found->second == kAllFiles;
}

void FTPManager::FTPSendData(const Job& job, const std::string& folder) {
  const RecordingDescriptor& d = job.descriptor;
  OnMainThread(job, [](FTPManager& m) {
    if (m.Uploading_txt) m.Uploading_txt->setActive(true);
  });

  const Outcome tracking = Send(job, folder,
                                {d.TrackerPointFilePath, d.TrackerPointFile, job.trackerFile,
                                 "TrackerPointFilePath is Null:", upload_txt, isUploading_txt, failed_txt, kept_txt, kTracking});
  if (tracking == Outcome::Sent || tracking == Outcome::Kept)
    OnMainThread(job, [kept = tracking == Outcome::Kept](FTPManager& m) {
      // A kept file's panel stays up, saying so.
      if (m.Uploading_txt && !kept) m.Uploading_txt->setActive(false);
      if (m.Uploading_mp4) m.Uploading_mp4->setActive(true);
    });
  if (stopping() || EndedByRefusedLogin(job, false)) return;

  const Outcome video = Send(job, folder,
                             {d.RecordCameraFilePath, d.RecordCameraFile, job.cameraFile,
                              "RecordCameraFilePath is Null:", upload_mp4, isUploading_mp4, failed_mp4, kept_mp4, kVideo});
  if (video == Outcome::Sent || video == Outcome::Kept)
    OnMainThread(job, [kept = video == Outcome::Kept](FTPManager& m) {
      if (m.Uploading_mp4 && !kept) m.Uploading_mp4->setActive(false);
      if (m.Uploading_wav) m.Uploading_wav->setActive(true);
    });
  if (stopping() || EndedByRefusedLogin(job, false)) return;

  // The audio names are those of the last audio capture, which may belong to an earlier recording:
  // that file must not land in this recording's folder.
  const bool audioNamed = !d.voiceFilePath.empty() && !d.voiceFile.empty();
  if (audioNamed && (d.voiceFile != "AudioRecord_" + d.TimeFolder + ".wav" || d.voiceFilePath != d.FolderPath + d.voiceFile)) {
    engine::Log::error(fmt::format("[FTPManager] {} belongs to an earlier recording and is not sent with {}",
                                   d.voiceFilePath, d.TaskTimeAndSN));
    return;
  }
  const Outcome audio = Send(job, folder,
                             {d.voiceFilePath, d.voiceFile, job.voiceFile, "voiceFilePath is Null:", upload_wav,
                              isUploading_wav, failed_wav, kept_wav, kAudio});
  if (stopping() || EndedByRefusedLogin(job, false)) return;
  if (audio == Outcome::Sent || audio == Outcome::Kept || audio == Outcome::Raised) HandOff(job);
}

FTPManager::Outcome FTPManager::Send(const Job& job, const std::string& folder, const FileToSend& file) {
  if (file.path.empty() || file.name.empty()) {
    engine::Log::error(file.nullMessage + file.path);
    return Outcome::Skipped;
  }
  file.failed.store(false);
  file.kept.store(false);
  if (AlreadySent(job.descriptor.TaskTimeAndSN, file.bit) && !fs::exists(file.local)) {
    // Sent whole by an earlier try of this recording (its local copy went then): it reads as sent.
    file.progress.store(100.0f);
    file.done.store(true);
    return Outcome::Sent;
  }
  try {
    if (!UpLoadFiles::UploadFiles(folder, file.local.string(), file.name, file.progress, file.done, &stop_, job.root)) {
      if (!stopping()) file.failed.store(true);
      return Outcome::NotSent;
    }
    const Check check = SafelyOnServer(job, folder, file.name, file.local);
    if (check == Check::NotWhole) {
      file.done.store(false);
      if (!stopping()) file.failed.store(true);
      return Outcome::NotSent;
    }
    NoteSent(job.descriptor.TaskTimeAndSN, file.bit);
    if (check == Check::Unverifiable) {
      file.kept.store(true);
      return Outcome::Kept;
    }
    fs::remove(file.local);
    return Outcome::Sent;
  } catch (const std::exception& e) {
    // A local file that is gone (sent by an earlier upload) or cannot be deleted: on to the next.
    engine::Log::info(fmt::format("[FTPManager] {} is not sent: {}", file.name, e.what()));
    return Outcome::Raised;
  }
}

FTPManager::Check FTPManager::SafelyOnServer(const Job& job, const std::string& folder, const std::string& name,
                                             const fs::path& local) {
  std::error_code error;
  const auto localSize = static_cast<std::int64_t>(fs::file_size(local, error));
  if (error) return Check::NotWhole;
  bool sizeUnknown = false;
  const auto remoteSize = UpLoadFiles::FindFileSize(job.root + folder + name, &stop_, &sizeUnknown);
  if (remoteSize == localSize) return Check::Whole;
  if (stopping()) return Check::NotWhole;
  if (!remoteSize && sizeUnknown) {
    engine::Log::warning(fmt::format(
        "[FTPManager] {} is kept: the server confirmed it but tells no file sizes, so its copy cannot be checked", name));
    return Check::Unverifiable;
  }
  engine::Log::error(fmt::format("[FTPManager] {} is kept: the server holds {} of its {} bytes", name,
                                 remoteSize ? *remoteSize : 0, localSize));
  return Check::NotWhole;
}

bool FTPManager::EndedByRefusedLogin(const Job& job, bool showPanel) {
  const UpLoad::FtpConnection* connection = UpLoad::FtpConnection::Current();
  if (!connection || connection->loginRefusal.empty()) return false;
  loginRefused.store(true);
  for (const auto& [done, failed] : {std::pair{&isUploading_txt, &failed_txt}, std::pair{&isUploading_mp4, &failed_mp4},
                                     std::pair{&isUploading_wav, &failed_wav}})
    if (!done->load()) failed->store(true);
  engine::Log::error(fmt::format("[FTPManager] The upload of {} ended: {}; it is not tried again with this login",
                                 job.descriptor.TaskTimeAndSN, connection->loginRefusal));
  if (showPanel)
    OnMainThread(job, [](FTPManager& m) {
      if (m.Uploading_txt) m.Uploading_txt->setActive(true);
    });
  return true;
}

void FTPManager::HandOff(const Job& job) {
  OnMainThread(job, [](FTPManager& m) {
    std::function<void()> callback = [self = engine::Ref<FTPManager>(&m)] {
      if (!self) return;
      if (self->Uploading_wav && !self->kept_wav.load()) self->Uploading_wav->setActive(false);
      if (self->hooks.judgeStartOrStop) self->hooks.judgeStartOrStop();
    };
    if (m.hooks.waitTimeTodo)
      m.hooks.waitTimeTodo(std::move(callback), kHandOffDelay);
    else
      m.startRoutine(m.WaitThen(kHandOffDelay, std::move(callback)));
  });
}

engine::Routine FTPManager::WaitThen(float seconds, std::function<void()> callback) {
  co_await engine::waitSeconds(static_cast<double>(seconds));
  callback();
}

void FTPManager::OnMainThread(const Job& job, std::function<void(FTPManager&)> change) {
  // The handle is only copied here; whether its target still lives is asked on the main thread.
  engine::postToMainThread([self = job.self, change = std::move(change)] {
    if (FTPManager* manager = self.get()) change(*manager);
  });
}

void FTPManager::onFrame() {
  const bool refused = loginRefused.load();
  ShowProgress(upload_txt.load(), failed_txt.load(), kept_txt.load(), refused, upload_txt_value.get(),
               upload_txt_slider.get());
  ShowProgress(upload_mp4.load(), failed_mp4.load(), kept_mp4.load(), refused, upload_mp4_value.get(),
               upload_mp4_slider.get());
  ShowProgress(upload_wav.load(), failed_wav.load(), kept_wav.load(), refused, upload_wav_value.get(),
               upload_wav_slider.get());
}

void FTPManager::ShowProgress(float percentage, bool failed, bool kept, bool loginRefused, engine::Text* label,
                              engine::Slider* slider) {
  if (label)
    label->setText(HalfEvenRounding::Text(percentage) + "%" + (failed ? kFailedText : kept ? kKeptText : "") +
                   (failed && loginRefused ? kLoginRefusedText : ""));
  if (slider) slider->setValue(static_cast<float>(HalfEvenRounding::Round(percentage)));
}

void FTPManager::DownLoad() {
  UpLoadFiles::Download("/testFTP.txt", engine::Paths::dataFolder().string(), "testFTP.txt");
}
