#include "tracking/RecordRGBMP4.h"
#include "engine/PrintableText.h"

#include <time.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <tuple>
#include <utility>

#include <fmt/format.h>

#include "engine/Log.h"
#include "engine/Paths.h"
#include "engine/Time.h"
#include "platform/AndroidActivity.h"
#include "platform/ApplicationInfo.h"
#include "platform/RequestExternalPlugin.h"
#include "platform/RuntimePermissions.h"
#include "storage/FTPManager.h"
#include "engine/HalfEvenRounding.h"
#include "storage/TxtFileManager.h"
#include "storage/WriteDataToSqlite.h"
#include "tracking/CollectSetting.h"
#include "tracking/NumberText.h"
#include "tracking/PathSegment.h"
#include "tracking/UDPJsonSender.h"
#include "tracking/Utils.h"

RecordRGBMP4* RecordRGBMP4::Ins = nullptr;

namespace fs = std::filesystem;

namespace {

std::atomic<RecordRGBMP4::WallClock> wallClock{nullptr};

std::chrono::system_clock::time_point now() {
  const RecordRGBMP4::WallClock clock = wallClock.load();
  return clock ? clock() : std::chrono::system_clock::now();
}

std::tm localTime(std::chrono::system_clock::time_point at) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(at);
  std::tm local{};
  if (!localtime_r(&seconds, &local)) throw std::runtime_error("the local time cannot be read");
  return local;
}

// The start time "yyyy-MM-dd-HH-mm-ss" and the day "yyyyMMdd", from one reading of the clock so
// that the two never disagree.
std::pair<std::string, std::string> startTexts(std::chrono::system_clock::time_point at) {
  const std::tm local = localTime(at);
  return {fmt::format("{:04d}-{:02d}-{:02d}-{:02d}-{:02d}-{:02d}", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                      local.tm_hour, local.tm_min, local.tm_sec),
          fmt::format("{:04d}{:02d}{:02d}", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday)};
}

void appendUnit(std::string& out, std::uint32_t unit) { out += fmt::format("\\u{:04X}", unit); }

// The code point of the UTF-8 sequence at `text[i]`, with its length; 0 as length when the bytes
// there are not a valid sequence (overlong forms, surrogates and values above U+10FFFF included).
std::pair<std::uint32_t, std::size_t> decodeUtf8(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(text[k]); };
  const std::uint8_t lead = byte(i);
  std::size_t length = 0;
  std::uint32_t cp = 0;
  std::uint32_t least = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, cp = lead & 0x1Fu, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, cp = lead & 0x0Fu, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, cp = lead & 0x07u, least = 0x10000;
  } else {
    return {0, 0};
  }
  if (i + length > text.size()) return {0, 0};
  for (std::size_t k = 1; k < length; ++k) {
    const std::uint8_t next = byte(i + k);
    if ((next & 0xC0u) != 0x80u) return {0, 0};
    cp = (cp << 6) | (next & 0x3Fu);
  }
  if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {0, 0};
  return {cp, length};
}

std::string errnoText() { return std::strerror(errno); }

}  // namespace

RecordRGBMP4::RecordRGBMP4() : _trackingData(std::make_unique<Robot::TrackingData>()), _trackingHealthCheckInterval(5.0f) {}

void RecordRGBMP4::describe(engine::OperationTable<RecordRGBMP4>& ops) {
  ops.add("SetTrackingType", &RecordRGBMP4::SetTrackingType)
      .add("SetHandTrackingOn", &RecordRGBMP4::SetHandTrackingOn)
      .add("StartRecordData", &RecordRGBMP4::StartRecordData)
      .add("StartRecord", &RecordRGBMP4::StartRecord)
      .add("StopRecord", &RecordRGBMP4::StopRecord);
}

void RecordRGBMP4::SetWallClock(WallClock clock) { wallClock.store(clock); }

void RecordRGBMP4::onCreated() {
  Ins = this;
  _reusableJsonStringBuilder.reserve(kBuilderCapacity);
  RequestStorageAccess();
}

void RecordRGBMP4::RequestStorageAccess() {
  // Fire and forget: the answers are not awaited; without access the file operations fail later
  // and say so.
  try {
    RequestExternalPlugin plugin;
    plugin.setActivity(AndroidActivity::current());
    plugin.requestExternalStorage();
    if (!RuntimePermissions::HasUserAuthorizedPermission(RuntimePermissions::WRITE_EXTERNAL_STORAGE))
      RuntimePermissions::RequestUserPermission(RuntimePermissions::WRITE_EXTERNAL_STORAGE);
    if (!RuntimePermissions::HasUserAuthorizedPermission(RuntimePermissions::READ_EXTERNAL_STORAGE))
      RuntimePermissions::RequestUserPermission(RuntimePermissions::READ_EXTERNAL_STORAGE);
  } catch (const std::exception& e) {
    engine::Log::error(std::string("[RecordRGBMP4] Storage access request failed: ") + e.what());
  }
}

void RecordRGBMP4::onStart() { ReadTaskId(); }

void RecordRGBMP4::ReadTaskId() {
  // No task id is longer than a folder name: a longer first line is read only one byte past that,
  // enough to tell that it is no task id, so that a huge line does not hold the start.
  std::string line;
  if (TxtFileManager::Ins) {
    line = TxtFileManager::Ins->ReadFirstLine(kTaskConfigFile, PathSegment::kMaxBytes);
  } else {
    TxtFileManager reader;
    line = reader.ReadFirstLine(kTaskConfigFile, PathSegment::kMaxBytes);
  }
  // The line names a folder under Download/: anything but one plain name would put the recording
  // elsewhere on the storage.
  const std::string shown =
      line.size() > PathSegment::kMaxBytes
          ? engine::printableStart(line, fmt::format("more than {} bytes", PathSegment::kMaxBytes))
          : engine::printable(line);
  if (!line.empty() && !PathSegment::IsPlain(line))
    engine::Log::warning(fmt::format("[RecordRGBMP4] Task id \"{}\" in TaskConfig.txt is not a plain folder name; recording under \"{}\"",
                                     shown, kOtherTask));
  std::error_code ec;
  if (PathSegment::IsPlain(line)) {
    // A name the storage refuses as a folder would make every recording's start fail.
    const fs::path folder = engine::Paths::onStorage(std::string(kDownloadFolder) + line);
    fs::create_directories(folder, ec);
    if (!ec && fs::is_directory(folder, ec)) {
      taskId = line;
      return;
    }
    engine::Log::warning(fmt::format("[RecordRGBMP4] Task id \"{}\" in TaskConfig.txt cannot be used as a folder ({}); recording under \"{}\"",
                                     shown, ec ? ec.message() : std::string("a file is in the way"), kOtherTask));
    ec.clear();
  }
  fs::create_directories(engine::Paths::onStorage(std::string(kDownloadFolder) + kOtherTask), ec);
  if (ec)
    engine::Log::error(fmt::format("[RecordRGBMP4] Cannot create {}{}: {}", kDownloadFolder, kOtherTask, ec.message()));
  taskId = kOtherTask;
}

void RecordRGBMP4::onFrame() {
  // Before the ticks: the first tick of the new second goes to the recording that waited for it.
  if (_startPending) OpenWaitingStart();
  // Real time: neither the time scale nor the largest-delta cap of game time applies to the stream.
  _sendAccum += static_cast<float>(engine::Time::unscaledDelta());
  // A stalled frame yields at most 12 ticks; the rest of the stall is dropped, not caught up.
  if (_sendAccum > MAX_ACCUM) _sendAccum = MAX_ACCUM;
  while (_sendAccum >= SEND_INTERVAL) {
    // Consumed before the work, so a failing tick still uses up its time.
    _sendAccum -= SEND_INTERVAL;
    try {
      Tick();
    } catch (const std::exception& e) {
      engine::Log::error(std::string("[RecordRGBMP4] Update 发送异常: ") + e.what() + "\n" +
                         engine::stackText(std::source_location::current()));
    } catch (...) {
      engine::Log::error(std::string("[RecordRGBMP4] Update 发送异常: unknown error\n") +
                         engine::stackText(std::source_location::current()));
    }
  }
  CheckBodyTrackingHealth();
}

void RecordRGBMP4::Tick() {
  _trackingData->CollectData();
  _reusableJsonStringBuilder.clear();
  _trackingData->WriteJsonDirect(_reusableJsonStringBuilder, _frameSeq);
  // Counts on past 2^31 - 1 at -2^31, as a 32-bit receiver expects, without overflowing.
  _frameSeq = static_cast<std::int32_t>(static_cast<std::uint32_t>(_frameSeq) + 1u);
  if (!UDPJsonSender::Ins) throw std::runtime_error("UDPJsonSender is missing: the record cannot be sent");
  UDPJsonSender::Ins->SendDataFromStringBuilder(_reusableJsonStringBuilder);
  if (_recordTrackingData && _writer.is_open()) {
    _writer.write(_reusableJsonStringBuilder.data(), static_cast<std::streamsize>(_reusableJsonStringBuilder.size()));
    _writer.put('\n');
    _writer.flush();
    if (!_writer) CloseAfterFailedLine();
  }
}

void RecordRGBMP4::CloseAfterFailedLine() {
  // A full storage fails every line from now on: one error, then the recording is closed as its
  // stop closes it (the lines before stay, the video is finished, the row added), and the ticks
  // go on sending.
  const std::string reason = errnoText();
  const std::string file = FTPManager::ins ? FTPManager::ins->TrackerPointFilePath : std::string("(unknown)");
  engine::Log::error(fmt::format("[RecordRGBMP4] The tracking file {} cannot be written ({}): the recording is closed", file, reason));
  StopRecord();
}

bool RecordRGBMP4::StartRecordData() {
  if (!FTPManager::ins) {
    engine::Log::error("[RecordRGBMP4] Start Record Data failed: no recording descriptor (FTPManager) in the scene");
    return false;
  }
  if (_startPending) {
    engine::Log::info("[RecordRGBMP4] A recording already waits for the next second: this start is the same one");
    return true;
  }
  return OpenOrWait();
}

bool RecordRGBMP4::OpenOrWait() {
  SessionNames names;
  const auto at = now();
  try {
    std::tie(names.timeFolder, names.day) = startTexts(at);
  } catch (const std::exception& e) {
    engine::Log::error(std::string("[RecordRGBMP4] Start Record Data failed: ") + e.what());
    return false;
  }
  const std::string task = PathSegment::IsPlain(taskId) ? taskId : kOtherTask;
  names.serial = CollectSetting::SafeSerial(CollectSetting::Ins ? CollectSetting::Ins->SN : std::string());
  const std::string folder = kDownloadFolder + task + "/" + names.timeFolder + "-" + names.serial;
  std::error_code ec;
  const fs::path onStorage = engine::Paths::onStorage(folder);
  fs::create_directories(onStorage.parent_path(), ec);
  // Made here, not found: a folder that is already there belongs to another take.
  const bool made = !ec && fs::create_directory(onStorage, ec);
  if (ec || !fs::is_directory(onStorage)) {
    engine::Log::error(fmt::format("[RecordRGBMP4] Start Record Data failed: cannot create the folder {}: {}", folder,
                                   ec ? ec.message() : std::string("a file is in the way")));
    return false;
  }
  if (!made || names.timeFolder == _lastTimeFolder) {
    _startPending = true;
    _pendingSecond = std::chrono::floor<std::chrono::seconds>(at);
    engine::Log::warning(fmt::format(
        "[RecordRGBMP4] A recording already started at {}: the new one waits for the next second, so that its folder "
        "and files are its own",
        names.timeFolder));
    return true;
  }
  names.folderPath = folder + "/";
  return OnStartRecordTracking(names);
}

void RecordRGBMP4::OpenWaitingStart() {
  // Asked every frame while a start waits: the second is compared as a number, the names are made
  // only once it has changed.
  if (std::chrono::floor<std::chrono::seconds>(now()) == _pendingSecond) return;
  _startPending = false;
  // Opened, failed (logged), or waiting again for a second that no other take has.
  const bool opened = OpenOrWait();
  if (_startPending) return;
  if (std::exchange(_videoAfterOpen, false) && opened) StartRecord();
}

bool RecordRGBMP4::OnStartRecordTracking(const SessionNames& names) {
  const std::string trackerFile = "trackingData_" + names.timeFolder + ".txt";
  const std::string trackerFilePath = names.folderPath + trackerFile;

  // Opened for appending, as the file's form has it; the folder was made for this take alone, so
  // the file is a new one.
  std::ofstream file(engine::Paths::onStorage(trackerFilePath), std::ios::out | std::ios::app | std::ios::binary);
  if (!file.is_open()) {
    engine::Log::error(fmt::format("[RecordRGBMP4] Start Record Data failed: cannot open {}: {}", trackerFilePath, errnoText()));
    return false;
  }
  std::string header;
  try {
    header = HeaderLine(names.serial);
  } catch (const std::exception& e) {
    engine::Log::error(std::string("[RecordRGBMP4] Start Record Data failed: the header cannot be made: ") + e.what());
    return false;
  }
  header += '\n';
  file.write(header.data(), static_cast<std::streamsize>(header.size()));
  file.flush();
  if (!file) {
    engine::Log::error(fmt::format("[RecordRGBMP4] Start Record Data failed: cannot write the header of {}: {}",
                                   trackerFilePath, errnoText()));
    return false;
  }

  // The new recording is whole: only now does it replace the one that was open, which is closed
  // as a stop closes it, with its row (the descriptor still describes it).
  if (_writer.is_open()) {
    _writer.flush();
    _writer.close();
    try {
      AddRecordingRow();
    } catch (const std::exception& e) {
      engine::Log::error(fmt::format("[RecordRGBMP4] The row of the recording {} replaced by a new one cannot be added: {}",
                                     FTPManager::ins->TimeFolder, e.what()));
    }
  }
  _writer = std::move(file);
  _recordTrackingData = true;
  _recordingSerial = names.serial;
  _lastTimeFolder = names.timeFolder;
  ++_recordingsOpened;

  FTPManager& descriptor = *FTPManager::ins;
  descriptor.FolderPath = names.folderPath;
  descriptor.RecordCameraFile = "CameraRecord_" + names.timeFolder + ".mp4";
  descriptor.RecordCameraFilePath = descriptor.FolderPath + descriptor.RecordCameraFile;
  descriptor.TimeDataDetile = names.day;
  descriptor.TimeFolder = names.timeFolder;
  descriptor.isRecordTracker = true;
  descriptor.isRecordCamera = true;
  descriptor.TrackerPointFile = trackerFile;
  descriptor.TrackerPointFilePath = trackerFilePath;
  engine::Log::error("Start Record Data");
  return true;
}

std::string RecordRGBMP4::HeaderLine(const std::string& serial) const {
  char stamp[Robot::NumberText::kLongMax];
  const std::size_t stampLength = Robot::NumberText::writeLong(stamp, sizeof stamp, Robot::Utils::GetCurrentTimestamp());
  // Before the adapter has read its parameters (and without an adapter) the texts are empty.
  const EnterpriseAPI_RGB* rgb = camera();
  const std::string empty;
  const auto text = [&](const std::string EnterpriseAPI_RGB::*field) -> const std::string& {
    return rgb ? rgb->*field : empty;
  };
  std::string line = "{\"timeStampNs\":";
  line.append(stamp, stampLength);
  line += ",\"SN\":\"" + EscapeJson(serial);
  line += "\",\"Version\":\"" + EscapeJson(ApplicationInfo::version());
  line += "\",\"RGBcamera_Intrinsics\":\"" +
          EscapeJson(text(&EnterpriseAPI_RGB::fx) + "," + text(&EnterpriseAPI_RGB::fy) + "," +
                     text(&EnterpriseAPI_RGB::cx) + "," + text(&EnterpriseAPI_RGB::cy));
  line += "\",\"RGBcamera_Extrinsics\":\"" +
          EscapeJson(text(&EnterpriseAPI_RGB::l_pos) + "," + text(&EnterpriseAPI_RGB::l_rot) + "," +
                     text(&EnterpriseAPI_RGB::r_pos) + "," + text(&EnterpriseAPI_RGB::r_rot));
  line += "\"}";
  return line;
}

std::string RecordRGBMP4::EscapeJson(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte < 0x80) {
      switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
          if (byte < 0x20 || byte == 0x7F)
            appendUnit(out, byte);
          else
            out += c;
      }
      ++i;
      continue;
    }
    const auto [cp, length] = decodeUtf8(text, i);
    if (length == 0) {
      appendUnit(out, 0xFFFD);
      ++i;
      continue;
    }
    if (cp >= 0x10000) {
      const std::uint32_t v = cp - 0x10000;
      appendUnit(out, 0xD800 + (v >> 10));
      appendUnit(out, 0xDC00 + (v & 0x3FF));
    } else {
      appendUnit(out, cp);
    }
    i += length;
  }
  return out;
}

EnterpriseAPI_RGB* RecordRGBMP4::camera() const {
  if (EnterpriseAPI_RGB* set = enterpriseAPI.get()) return set;
  return EnterpriseAPI_RGB::Ins;
}

void RecordRGBMP4::StartRecord() {
  if (_startPending) {
    _videoAfterOpen = true;
    engine::Log::info("[RecordRGBMP4] The video starts with the recording that waits for the next second");
    return;
  }
  // Without a session folder the copy and the video would land wherever the process runs.
  const FTPManager* descriptor = FTPManager::ins;
  std::error_code ec;
  if (!descriptor || descriptor->FolderPath.empty() ||
      !fs::is_directory(engine::Paths::onStorage(descriptor->FolderPath), ec)) {
    engine::Log::error("[RecordRGBMP4] No recording folder yet: start a recording before the video");
    return;
  }
  // A closed recording keeps its files: a new take would replace its video under the same name,
  // while its row and tracking file still describe the first one.
  if (!isRecordingTracking()) {
    engine::Log::warning(fmt::format("[RecordRGBMP4] The recording {} is closed: its video cannot be started again",
                                     descriptor->FolderPath));
    return;
  }
  CopyFile(kCameraParamsFile, descriptor->FolderPath + "camera_params.json");
  if (EnterpriseAPI_RGB* rgb = camera())
    rgb->StartWrite();
  else
    engine::Log::error("[RecordRGBMP4] No camera adapter (EnterpriseAPI_RGB): the video cannot start");
}

void RecordRGBMP4::CopyFile(const std::string& source, const std::string& target) {
  try {
    const fs::path from = engine::Paths::onStorage(source);
    if (!fs::is_regular_file(from)) {
      engine::Log::error("Distortion coefficient file does not exist");
      return;
    }
    fs::copy_file(from, engine::Paths::onStorage(target), fs::copy_options::overwrite_existing);
  } catch (const std::exception& e) {
    engine::Log::error(e.what());
  }
}

void RecordRGBMP4::StopRecord() {
  engine::Log::info(fmt::format("{} ({}){}", object().name(), kTypeName, "StopRecord"));
  if (_startPending) {
    _startPending = false;
    _videoAfterOpen = false;
    engine::Log::warning("[RecordRGBMP4] The recording that waited for the next second is not opened: the stop came first");
  }
  const bool wasOpen = _writer.is_open();
  if (wasOpen) {
    _writer.flush();
    _writer.close();
  }
  _recordTrackingData = false;
  if (EnterpriseAPI_RGB* rgb = camera()) rgb->StopWrite();
  // A stop without a recording adds no row: it would describe a recording that was never made,
  // or repeat the last one's identifiers.
  if (wasOpen) AddRecordingRow();
}

void RecordRGBMP4::AddRecordingRow() {
  if (!WriteDataToSqlite::ins || !FTPManager::ins) {
    engine::Log::error("[RecordRGBMP4] The recording's row cannot be added: the settings facade or the descriptor is missing");
    return;
  }
  const double seconds = CollectSetting::Ins ? CollectSetting::Ins->recordSeconds() : 0.0;
  WriteDataToSqlite::ins->RecordData(_recordingSerial + "-" + FTPManager::ins->TimeFolder, FTPManager::ins->TimeDataDetile,
                                     HalfEvenRounding::Text(seconds));
}

void RecordRGBMP4::onDestroyed() {
  if (Ins == this) Ins = nullptr;
}
