// The tracking recording: the session folder and its names, the header line, one line per tick
// identical to the datagram, the recording row, the task id and serial number taken only as plain
// folder names, and starts that fail without leaving anything half done.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/Time.h"
#include "storage/RecordingRowRecovery.h"
#include "tests/tracking/RecordRGBMP4TestAccess.h"
#include "tests/tracking/SessionFixture.h"
#include "tests/tracking/UdpTestReceiver.h"
#include "tracking/HeadsetAudioRecorder.h"
#include "tracking/Utils.h"

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

constexpr const char* kTime = "2025-03-07-14-05-09";
constexpr std::int64_t kTicks = 638768379091234567;  // a clock reading in 100 ns units

class TrackingRecordingTest : public SessionFixture {
 protected:
  void connect() {
    sender->OnIPInputEndEdit("127.0.0.1");
    sender->OnPortInputEndEdit(std::to_string(receiver.port()));
    sender->StartSend();
    ASSERT_TRUE(sender->isSend());
  }

  // A fresh engine on empty storage and data folders.
  void restart() {
    TearDown();
    fs::remove_all(temp_ / "sdcard");
    fs::remove_all(temp_ / "data");
    SetUp();
    clearLog();
  }

  std::string sessionFolder(const std::string& task = "Other") const {
    return "/sdcard/Download/" + task + "/" + kTime + "-" + serial + "/";
  }

  // Whatever a failed start must leave as it was.
  void expectNoRecording() {
    EXPECT_FALSE(recorder->isRecordingTracking());
    EXPECT_EQ(descriptor->FolderPath, "");
    EXPECT_EQ(descriptor->TimeFolder, "");
    EXPECT_EQ(descriptor->TrackerPointFilePath, "");
    EXPECT_FALSE(descriptor->isRecordTracker);
    frames(2);
    EXPECT_FALSE(session->isCollecting);
    EXPECT_TRUE(startFace->activeSelf());
    EXPECT_EQ(recordingsOpened(), 0);
  }

  UdpTestReceiver receiver;
};

// The video's writer encodes on a thread of its own.
class TrackingRecordingThreaded : public TrackingRecordingTest {};

TEST_F(TrackingRecordingTest, HeaderThenOneLinePerTickIdenticalToItsDatagramUntilTheRecorderStops) {
  build();
  pinTimestampTicks(kTicks);
  camera.fx = "1052.7";
  camera.fy = "1047.25";
  camera.cx = "512";
  camera.cy = "384.5";
  camera.l_pos = "(0.03, 0.00, 0.01)";
  camera.l_rot = "(0.00000, 0.00000, 0.00000, 1.00000)";
  camera.r_pos = "(-0.03, 0.00, 0.01)";
  camera.r_rot = "(0.00000, 0.00000, 0.00000, 1.00000)";
  connect();

  session->StartRecord();
  frames(12);
  // The panel's stop leaves the file open: the ticks go on writing.
  session->StopRecord();
  frames(8);
  recorder->StopRecord();
  frames(5);
  const std::vector<std::string> datagrams = receiver.drain();

  EXPECT_EQ(descriptor->FolderPath, sessionFolder());
  EXPECT_EQ(descriptor->TimeFolder, kTime);
  EXPECT_EQ(descriptor->TimeDataDetile, "20250307");
  EXPECT_EQ(descriptor->TrackerPointFile, std::string("trackingData_") + kTime + ".txt");
  EXPECT_EQ(descriptor->TrackerPointFilePath, sessionFolder() + "trackingData_" + kTime + ".txt");
  EXPECT_EQ(descriptor->RecordCameraFile, std::string("CameraRecord_") + kTime + ".mp4");
  EXPECT_EQ(descriptor->RecordCameraFilePath, sessionFolder() + "CameraRecord_" + kTime + ".mp4");
  EXPECT_TRUE(descriptor->isRecordTracker && descriptor->isRecordCamera);

  const std::vector<std::string> file = lines(trackingFile());
  ASSERT_EQ(file.size(), 21u);
  EXPECT_EQ(file[0], "{\"timeStampNs\":" + std::to_string(Robot::Utils::GetCurrentTimestamp()) +
                         ",\"SN\":\"PA7X10MGH2050\",\"Version\":\"1.0.0\","
                         "\"RGBcamera_Intrinsics\":\"1052.7,1047.25,512,384.5\","
                         "\"RGBcamera_Extrinsics\":\"(0.03, 0.00, 0.01),(0.00000, 0.00000, 0.00000, 1.00000),"
                         "(-0.03, 0.00, 0.01),(0.00000, 0.00000, 0.00000, 1.00000)\"}");
  // Every tick sent its datagram; those of the recording are the file's lines, in order.
  ASSERT_GE(datagrams.size(), 20u);
  const std::vector<std::string> recorded(file.begin() + 1, file.end());
  const auto first = std::find(datagrams.begin(), datagrams.end(), recorded.front());
  ASSERT_NE(first, datagrams.end());
  ASSERT_LE(static_cast<std::size_t>(datagrams.end() - first), datagrams.size());
  EXPECT_EQ(std::vector<std::string>(first, first + 20), recorded);
  EXPECT_EQ(datagrams.end() - (first + 20), 5) << "ticks after the recorder's stop write no line";
  EXPECT_EQ(readFile(trackingFile()).back(), '\n');

  EXPECT_TRUE(loggedContains("RecordRGBMP4 (RecordRGBMP4)StopRecord", engine::LogType::Info));
  EXPECT_EQ(row(serial + "-" + kTime), (std::vector<std::string>{serial + "-" + kTime, "20250307", "0"}));
}

TEST_F(TrackingRecordingTest, HeaderTextsAreEscapedAndReadEmptyBeforeTheCameraParameters) {
  serial = "Q\"\xCE\xA9\xF0\x9F\x98\x80";  // Q, a quote, Omega, an emoji: still one plain folder name
  restart();
  build();
  pinTimestampTicks(kTicks);
  session->StartRecord();
  EXPECT_EQ(lines(trackingFile()).at(0), "{\"timeStampNs\":" + std::to_string(Robot::Utils::GetCurrentTimestamp()) +
                                             ",\"SN\":\"Q\\\"\\u03A9\\uD83D\\uDE00\",\"Version\":\"1.0.0\","
                                             "\"RGBcamera_Intrinsics\":\",,,\",\"RGBcamera_Extrinsics\":\",,,\"}");
}

TEST(TrackingHeaderEscapeTest, JsonEscapesWithUpperCaseHexOutsidePrintableAscii) {
  struct Case {
    std::string text;
    std::string escaped;
  };
  const Case cases[] = {
      {"plain 0-9 ~", "plain 0-9 ~"},
      {"\"\\/", "\\\"\\\\/"},
      {"\b\f\n\r\t", "\\b\\f\\n\\r\\t"},
      {std::string("\x00\x01\x1F\x7F", 4), "\\u0000\\u0001\\u001F\\u007F"},
      {"\xC3\xA9", "\\u00E9"},                      // é
      {"\xE4\xB8\xAD", "\\u4E2D"},                  // a CJK character
      {"\xF0\x9F\x98\x80", "\\uD83D\\uDE00"},       // beyond the BMP: a surrogate pair
      {"a\xFF" "b", "a\\uFFFDb"},                   // not UTF-8
      {"\xC3", "\\uFFFD"},                          // cut short
      {"\xC0\xAF", "\\uFFFD\\uFFFD"},               // overlong
      {"\xED\xA0\x80", "\\uFFFD\\uFFFD\\uFFFD"},    // an encoded surrogate
  };
  for (const Case& c : cases) EXPECT_EQ(RecordRGBMP4::EscapeJson(c.text), c.escaped) << c.escaped;
}

TEST_F(TrackingRecordingTest, TaskIdsThatAreNoPlainFolderNameRecordUnderOther) {
  struct Case {
    const char* name;
    std::optional<std::string> taskFile;  // none: no file at all
    std::string folder;
  };
  const Case cases[] = {
      {"a plain task id", std::string("Task_42\n"), "Task_42"},
      {"a task id with spaces and non-ASCII", std::string("\xE4\xBB\xBB\xE5\x8A\xA1 7\r\nsecond line"), "\xE4\xBB\xBB\xE5\x8A\xA1 7"},
      {"no task file", std::nullopt, "Other"},
      {"an empty task file", std::string(""), "Other"},
      {"climbing out", std::string("../../x"), "Other"},
      {"an absolute path", std::string("/abs"), "Other"},
      {"a control character", std::string("task\x01id"), "Other"},
      {"a backslash", std::string("a\\b"), "Other"},
      {"the parent", std::string(".."), "Other"},
      {"the folder itself", std::string("."), "Other"},
      {"the longest folder name", std::string(255, 't'), std::string(255, 't')},
      {"one byte longer than a folder name", std::string(256, 't'), "Other"},
      {"a first line of ten kilobytes", std::string(10240, 't') + "\nsecond", "Other"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    restart();
    if (c.taskFile) writeFile(storage("/sdcard/Documents/TaskConfig.txt"), *c.taskFile);
    build();
    EXPECT_EQ(recorder->taskId, c.folder);
    ASSERT_TRUE(recorder->StartRecordData());
    EXPECT_EQ(descriptor->FolderPath, sessionFolder(c.folder));
    EXPECT_TRUE(fs::is_regular_file(trackingFile()));
    // Only the one task folder is made under Download/, and nothing beside the storage root.
    std::vector<std::string> made;
    for (const auto& entry : fs::directory_iterator(storage("/sdcard/Download"))) made.push_back(entry.path().filename());
    EXPECT_EQ(made, std::vector<std::string>{c.folder});
    EXPECT_FALSE(fs::exists(temp_ / "x"));
    EXPECT_FALSE(fs::exists(temp_ / "abs"));
    const bool hostile = c.folder == "Other" && c.taskFile && !c.taskFile->empty();
    EXPECT_EQ(loggedContains("in TaskConfig.txt is not a plain folder name", engine::LogType::Warning), hostile);
    recorder->StopRecord();
  }
  // A missing task file is created empty, as the text-file helper does.
  EXPECT_TRUE(fs::is_regular_file(storage("/sdcard/Documents/TaskConfig.txt")));
}

TEST_F(TrackingRecordingTest, AHugeFirstLineIsNamedBrieflyWithWhatIsKnownOfItsSize) {
  restart();
  writeFile(storage("/sdcard/Documents/TaskConfig.txt"), std::string(10 * 1024 * 1024, 't') + "\nsecond\n");
  build();
  EXPECT_EQ(recorder->taskId, "Other");
  const std::vector<std::string> warnings = loggedTexts(engine::LogType::Warning);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0], "[RecordRGBMP4] Task id \"" + std::string(200, 't') +
                             "... (more than 255 bytes)\" in TaskConfig.txt is not a plain folder name; recording under \"Other\"");
}

TEST_F(TrackingRecordingTest, ATaskWhoseFolderCannotBeMadeRecordsUnderOther) {
  restart();
  writeFile(storage("/sdcard/Documents/TaskConfig.txt"), "Task_9\n");
  writeFile(storage("/sdcard/Download/Task_9"), "a file in the way");
  build();
  EXPECT_EQ(recorder->taskId, "Other");
  EXPECT_TRUE(loggedContains("Task id \"Task_9\" in TaskConfig.txt cannot be used as a folder", engine::LogType::Warning));
  ASSERT_TRUE(recorder->StartRecordData());
  EXPECT_EQ(descriptor->FolderPath, sessionFolder("Other"));
  EXPECT_EQ(readFile(storage("/sdcard/Download/Task_9")), "a file in the way");
  recorder->StopRecord();
}

TEST_F(TrackingRecordingTest, ASerialNumberThatIsNoPlainFolderNameGivesTheStandIn) {
  serial = "../../../etc";
  restart();
  build();
  ASSERT_TRUE(recorder->StartRecordData());
  EXPECT_EQ(descriptor->FolderPath, std::string("/sdcard/Download/Other/") + kTime + "-UnknownSN/");
  recorder->StopRecord();
  EXPECT_EQ(row(std::string("UnknownSN-") + kTime).size(), 3u);
}

TEST_F(TrackingRecordingTest, AStartThatCannotOpenTheRecordingChangesNothing) {
  struct Case {
    const char* name;
    std::function<void(const fs::path& folder, const fs::path& file)> arrange;
    const char* logged;
    engine::LogType type = engine::LogType::Error;
  };
  // A folder of the start's name that is already there is another take's: the start waits for
  // the next second rather than open anything in it.
  const std::string waits = std::string("A recording already started at ") + kTime + ": the new one waits";
  const Case cases[] = {
      {"a file where the folder goes",
       [](const fs::path& folder, const fs::path&) { writeFile(folder.parent_path() / folder.filename(), "x"); },
       "Start Record Data failed: cannot create the folder /sdcard/Download/Other/"},
      {"a folder where the tracking file goes",
       [](const fs::path&, const fs::path& file) { fs::create_directories(file); }, waits.c_str(),
       engine::LogType::Warning},
      {"a tracking file that takes no bytes",
       [](const fs::path& folder, const fs::path& file) {
         fs::create_directories(folder);
         fs::create_symlink("/dev/full", file);
       },
       waits.c_str(), engine::LogType::Warning},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    restart();
    build();
    const fs::path folder = storage(sessionFolder()).parent_path();
    c.arrange(folder, folder / (std::string("trackingData_") + kTime + ".txt"));
    session->StartRecord();
    EXPECT_TRUE(loggedContains(c.logged, c.type));
    expectNoRecording();
    // Nothing was open, so the recorder's stop adds no row and raises nothing.
    EXPECT_NO_THROW(recorder->StopRecord());
    EXPECT_EQ(rowCount(), 0);
  }
}

TEST_F(TrackingRecordingTest, AFailedStartDuringARecordingLeavesThatRecordingRunning) {
  build();
  session->StartRecord();
  frames(3);
  const std::string firstFolder = descriptor->FolderPath;
  const fs::path firstFile = trackingFile();

  pinnedWall += std::chrono::minutes(1);
  writeFile(storage("/sdcard/Download/Other/2025-03-07-14-06-09-" + serial), "in the way");
  session->StartRecord();
  EXPECT_TRUE(loggedContains("Start Record Data failed", engine::LogType::Error));
  frames(4);
  EXPECT_TRUE(recorder->isRecordingTracking());
  EXPECT_EQ(descriptor->FolderPath, firstFolder);
  EXPECT_EQ(descriptor->TimeFolder, kTime);
  EXPECT_TRUE(session->isCollecting);
  EXPECT_EQ(lines(firstFile).size(), 1u + 7u);
}

TEST_F(TrackingRecordingTest, AFullStorageClosesTheRecordingWithOneErrorAndTheStreamGoesOn) {
  build();
  connect();
  session->StartRecord();
  frames(4);
  const std::vector<std::string> before = lines(trackingFile());
  ASSERT_EQ(before.size(), 1u + 4u);
  const std::string file = descriptor->TrackerPointFilePath;

  RecordRGBMP4TestAccess::fillStorage(*recorder);
  frames(3);
  EXPECT_FALSE(recorder->isRecordingTracking());
  EXPECT_EQ(countLogged("[RecordRGBMP4] The tracking file " + file +
                            " cannot be written (No space left on device): the recording is closed",
                        engine::LogType::Error),
            1);
  EXPECT_EQ(countLogged("[RecordRGBMP4] Update 发送异常", engine::LogType::Error), 0) << "no error per tick";
  // Closed as by the recorder's stop: the lines before stay, the row is added.
  EXPECT_EQ(lines(trackingFile()), before);
  EXPECT_EQ(row(serial + "-" + kTime).size(), 3u);

  // The stream goes on: every tick, the failing one too, sent in order.
  frames(10);
  const auto datagrams = receiver.drain();
  ASSERT_EQ(datagrams.size(), 4u + 3u + 10u);
  for (std::size_t i = 0; i < datagrams.size(); ++i)
    EXPECT_EQ(datagrams[i].rfind("{\"frameSeq\":" + std::to_string(recorder->frameSeq() - 17 + static_cast<int>(i)) + ",", 0), 0u);

  // The recorder's own stop later finds nothing open; the next recording opens as usual.
  recorder->StopRecord();
  EXPECT_EQ(rowCount(), 1);
  pinnedWall += std::chrono::minutes(1);
  session->StartRecord();
  frames(2);
  EXPECT_TRUE(recorder->isRecordingTracking());
  EXPECT_EQ(lines(trackingFile()).size(), 1u + 2u);
}

// The names carry the start time to the second: a start in the same second as the take before
// waits for the next second, so that no take opens another take's files and each gets its row.
TEST_F(TrackingRecordingTest, AStartInTheSameSecondAsTheTakeBeforeWaitsForTheNextSecond) {
  build();
  const std::string next = "2025-03-07-14-05-10";
  session->StartRecord();
  frames(3);
  const fs::path first = trackingFile();
  session->StartRecord();
  EXPECT_TRUE(recorder->isStartPending());
  EXPECT_EQ(countLogged(std::string("[RecordRGBMP4] A recording already started at ") + kTime +
                            ": the new one waits for the next second",
                        engine::LogType::Warning),
            1);
  frames(2);
  EXPECT_EQ(descriptor->TimeFolder, kTime) << "the take before goes on meanwhile";
  EXPECT_GE(session->recordSeconds(), 4 * kFrame - 1e-9);

  pinnedWall += std::chrono::seconds(1);
  frames(1);
  EXPECT_FALSE(recorder->isStartPending());
  EXPECT_EQ(descriptor->TimeFolder, next);
  EXPECT_EQ(descriptor->FolderPath, "/sdcard/Download/Other/" + next + "-" + serial + "/");
  frames(2);
  EXPECT_LE(session->recordSeconds(), 2 * kFrame + 1e-9) << "the panel's clock starts again with the new take";
  recorder->StopRecord();

  // One header each; the tick of the frame that opened the new take is the new take's.
  const std::vector<std::string> firstLines = lines(first);
  const std::vector<std::string> secondLines = lines(trackingFile());
  ASSERT_EQ(firstLines.size(), 1u + 5u);
  ASSERT_EQ(secondLines.size(), 1u + 3u);
  for (const auto* file : {&firstLines, &secondLines})
    for (std::size_t i = 0; i < file->size(); ++i)
      EXPECT_EQ((*file)[i].rfind("{\"timeStampNs\":", 0) == 0, i == 0) << i;
  // The replaced take was closed with its row, as a stop closes it.
  EXPECT_EQ(row(serial + "-" + kTime).size(), 3u);
  EXPECT_EQ(row(serial + "-" + next).size(), 3u);
  EXPECT_EQ(rowCount(), 2);
  EXPECT_EQ(recordingsOpened(), 2);
  EXPECT_EQ(countLogged("UNIQUE constraint failed", engine::LogType::Error), 0);
}

TEST_F(TrackingRecordingTest, AStartOnAFolderAnEarlierRunLeftWaitsAndLeavesItsFilesAsTheyAre) {
  const fs::path earlier = storage("/sdcard/Download/Other/") / (std::string(kTime) + "-" + serial);
  writeFile(earlier / (std::string("trackingData_") + kTime + ".txt"), "an earlier run's take\n");
  writeFile(earlier / (std::string("AudioRecord_") + kTime + ".wav"), "RIFF");
  build();
  session->StartRecord();
  EXPECT_TRUE(recorder->isStartPending());
  frames(3);
  EXPECT_FALSE(recorder->isRecordingTracking());
  EXPECT_FALSE(session->isCollecting) << "the panel switches when the recording is open";
  pinnedWall += std::chrono::seconds(1);
  frames(2);
  EXPECT_TRUE(recorder->isRecordingTracking());
  EXPECT_TRUE(session->isCollecting);
  EXPECT_EQ(descriptor->TimeFolder, "2025-03-07-14-05-10");
  EXPECT_EQ(readFile(earlier / (std::string("trackingData_") + kTime + ".txt")), "an earlier run's take\n");
  EXPECT_EQ(readFile(earlier / (std::string("AudioRecord_") + kTime + ".wav")), "RIFF");
}

TEST_F(TrackingRecordingTest, AStopWhileAStartWaitsForTheNextSecondDropsThatStart) {
  build();
  session->StartRecord();
  frames(2);
  recorder->StopRecord();
  session->StartRecord();
  ASSERT_TRUE(recorder->isStartPending());
  recorder->StopRecord();
  EXPECT_FALSE(recorder->isStartPending());
  EXPECT_TRUE(loggedContains("[RecordRGBMP4] The recording that waited for the next second is not opened: the stop came first",
                             engine::LogType::Warning));
  pinnedWall += std::chrono::seconds(1);
  frames(3);
  EXPECT_FALSE(recorder->isRecordingTracking());
  EXPECT_EQ(recordingsOpened(), 1);
  EXPECT_FALSE(fs::exists(storage("/sdcard/Download/Other/") / ("2025-03-07-14-05-10-" + serial)));
  EXPECT_EQ(rowCount(), 1);
}

// The audio started while a take waits for the next second follows that take: when the take
// cannot be opened after all, the audio is not started in the take that goes on (nor is the video).
TEST_F(TrackingRecordingTest, AnAudioStartForAWaitingTakeThatNeverOpensRecordsNothing) {
  build();
  auto& audio = scene().create("AudioRecorder").addComponent<HeadsetAudioRecorder>();
  session->StartRecord();
  frames(2);
  const fs::path first = storage(descriptor->FolderPath);
  session->StartRecord();
  ASSERT_TRUE(recorder->isStartPending());
  audio.StartRecording();
  // The next second's folder cannot be made.
  writeFile(storage("/sdcard/Download/Other/") / ("2025-03-07-14-05-10-" + serial), "x");
  pinnedWall += std::chrono::seconds(1);
  frames(3);
  EXPECT_FALSE(recorder->isStartPending());
  EXPECT_TRUE(loggedContains("Start Record Data failed: cannot create the folder", engine::LogType::Error));
  EXPECT_EQ(descriptor->TimeFolder, kTime) << "the take before goes on";
  EXPECT_FALSE(audio.IsRecording());
  EXPECT_FALSE(fs::exists(first / (std::string("AudioRecord_") + kTime + ".pcm")));
  EXPECT_EQ(descriptor->voiceFile, "");
}

// A recording ended by a kill has no row; the next start makes one from its tracking file, with
// the length between its first and last records. The file here is the recorder's own, one record a
// tick with the clock a tick further each time; the kill may tear the last line.
TEST_F(TrackingRecordingTest, ARecordingKilledBeforeItsStopGetsARowOfTheLengthItsFileHolds) {
  build();
  struct Case {
    int ticks;
    bool tornLastLine;
    const char* seconds;
  };
  // Killed 0.7, 4.3 and 9.1 s after the first record.
  const Case cases[] = {{43, false, "1"}, {259, true, "4"}, {547, false, "9"}};
  constexpr std::int64_t kTickTicks = 10'000'000 / 60;  // 1/60 s in 100 ns units, cut to whole units
  constexpr std::int64_t kStartTicks = 17'413'551'090'000'000;  // 2025-03-07 in 100 ns units since 1970
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ticks);
    pinnedWall += std::chrono::minutes(1);
    pinTimestampTicks(kStartTicks);
    session->StartRecord();
    for (int i = 0; i < c.ticks; ++i) {
      frames(1);
      pinnedTicks += kTickTicks;
    }
    const std::string id = serial + "-" + descriptor->TimeFolder;
    ASSERT_EQ(lines(trackingFile()).size(), 1u + static_cast<std::size_t>(c.ticks));
    // The kill: the file stays as the last tick left it, no stop closes it, no row is added.
    RecordRGBMP4TestAccess::closeTrackingFile(*recorder);
    if (c.tornLastLine) writeFile(trackingFile(), readFile(trackingFile()) + "{\"frameSeq\":99999,\"predictTime\":81");
    ASSERT_TRUE(row(id).empty());

    EXPECT_EQ(RecordingRowRecovery::Recover(*Sqlite_C::Single, storage("/sdcard/Download")), 1);
    EXPECT_EQ(row(id), (std::vector<std::string>{id, "20250307", c.seconds}));
  }
}

TEST_F(TrackingRecordingTest, ARowOnlyForARecordingThatWasOpen) {
  build();
  EXPECT_NO_THROW(recorder->StopRecord());
  EXPECT_EQ(rowCount(), 0);
  EXPECT_FALSE(fs::exists(storage("/sdcard/Download/Other/") / (std::string(kTime) + "-" + serial)));

  session->StartRecord();
  frames(2);
  recorder->StopRecord();
  EXPECT_EQ(rowCount(), 1);
  const std::size_t written = lines(trackingFile()).size();
  EXPECT_NO_THROW(recorder->StopRecord());
  EXPECT_EQ(rowCount(), 1) << "a second stop repeats no row";
  frames(3);
  EXPECT_EQ(lines(trackingFile()).size(), written);
}

TEST_F(TrackingRecordingTest, TheRowsLengthIsTheClockRoundedHalfToEven) {
  build();
  struct Case {
    int frames;  // of 1/64 s each, exact in binary
    const char* seconds;
    // The clock counts game time: a scaled frame adds its scaled length.
    double timeScale = 1.0;
  };
  const Case cases[] = {{160, "2"}, {161, "3"}, {224, "4"}, {800, "12"}, {864, "14"}, {320, "2", 0.5}, {96, "3", 2.0}};
  int minute = 0;
  for (const Case& c : cases) {
    pinnedWall += std::chrono::minutes(1);
    ++minute;
    engine::Time::setTimeScale(c.timeScale);
    session->StartRecord();
    frames(1, 1.0 / 64);  // the panel switch
    frames(c.frames, 1.0 / 64);
    session->StopRecord();
    recorder->StopRecord();
    const std::string id = serial + "-" + descriptor->TimeFolder;
    EXPECT_EQ(row(id), (std::vector<std::string>{id, "20250307", c.seconds})) << c.frames << " frames at time scale " << c.timeScale;
  }
  EXPECT_EQ(rowCount(), minute);
}

TEST_F(TrackingRecordingTest, TheDayAndTheFolderTimeComeFromOneReadingOfTheClock) {
  build();
  pinnedWall = localWallTime(2025, 3, 7, 23, 59, 59);
  wallAdvances = true;  // a second reading would already be on the next day
  ASSERT_TRUE(recorder->StartRecordData());
  EXPECT_EQ(descriptor->TimeFolder, "2025-03-07-23-59-59");
  EXPECT_EQ(descriptor->TimeDataDetile, "20250307");
  EXPECT_EQ(descriptor->FolderPath, "/sdcard/Download/Other/2025-03-07-23-59-59-" + serial + "/");
}

TEST_F(TrackingRecordingTest, StorageAccessIsAskedForWhenTheRecorderIsCreated) {
  struct Case {
    bool writeGranted;
    bool readGranted;
    std::vector<std::string> requested;
  };
  const Case cases[] = {
      {true, true, {}},
      {false, true, {RuntimePermissions::WRITE_EXTERNAL_STORAGE}},
      {false, false, {RuntimePermissions::WRITE_EXTERNAL_STORAGE, RuntimePermissions::READ_EXTERNAL_STORAGE}},
  };
  for (const Case& c : cases) {
    restart();
    RuntimePermissions::setGranted(RuntimePermissions::WRITE_EXTERNAL_STORAGE, c.writeGranted);
    RuntimePermissions::setGranted(RuntimePermissions::READ_EXTERNAL_STORAGE, c.readGranted);
    scene().create("RecordRGBMP4").addComponent<RecordRGBMP4>();
    EXPECT_EQ(RequestExternalPlugin::calls(),
              (std::vector<std::string>{"new", "setActivity", "requestExternalStorage"}));
    EXPECT_EQ(RuntimePermissions::requests(), c.requested);
  }
}

TEST_F(TrackingRecordingThreaded, TheVideoStartsBesideACopyOfTheCameraParameters) {
  build();
  recorder->StartRecord();
  EXPECT_TRUE(loggedContains("[RecordRGBMP4] No recording folder yet", engine::LogType::Error));
  EXPECT_FALSE(camera.isWrite);

  ASSERT_TRUE(recorder->StartRecordData());
  recorder->StartRecord();
  EXPECT_TRUE(loggedContains("Distortion coefficient file does not exist", engine::LogType::Error));
  EXPECT_TRUE(camera.isWrite) << "the video starts without the parameters all the same";
  recorder->StopRecord();
  EXPECT_FALSE(camera.isWrite);

  pinnedWall += std::chrono::minutes(1);
  writeFile(storage("/sdcard/Documents/camera_params.json"), "{\"fx\": 1052.7}");
  writeFile(storage(sessionFolder()) / "camera_params.json", "stale");
  ASSERT_TRUE(recorder->StartRecordData());
  recorder->StartRecord();
  EXPECT_EQ(readFile(storage(descriptor->FolderPath + "camera_params.json")), "{\"fx\": 1052.7}");
  recorder->StopRecord();
  EXPECT_EQ(readFile(storage(sessionFolder()) / "camera_params.json"), "stale") << "an earlier session is left alone";
}

}  // namespace
