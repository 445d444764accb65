#pragma once
// What belongs to the latest recording: its folder on shared storage, its start time and day, the
// names and paths of its three files and the remote task folder the upload goes into. Plain texts,
// written and read on the main thread; an upload works on a copy taken when it starts, so a
// recording started meanwhile changes neither what is sent nor where.
#include <string>

struct RecordingDescriptor {
  // "/sdcard/Download/" + task id + "/" + TimeFolder + "-" + serial number + "/"
  std::string FolderPath;
  // Start time, local, "yyyy-MM-dd-HH-mm-ss".
  std::string TimeFolder;
  // Start day, local, "yyyyMMdd".
  std::string TimeDataDetile;
  // "trackingData_" + TimeFolder + ".txt", and FolderPath joined with it.
  std::string TrackerPointFile;
  std::string TrackerPointFilePath;
  // "CameraRecord_" + TimeFolder + ".mp4", and FolderPath joined with it.
  std::string RecordCameraFile;
  std::string RecordCameraFilePath;
  // "AudioRecord_" + TimeFolder + ".wav", and FolderPath joined with it (set when audio capture starts).
  std::string voiceFile;
  std::string voiceFilePath;
  // The chosen collection task's id, or "Other"; the upload takes "Other" while it is empty.
  std::string TaskFolder;
  // Remote recording folder: TimeFolder + "-" + serial number (set when an upload starts).
  std::string TaskTimeAndSN;
};
