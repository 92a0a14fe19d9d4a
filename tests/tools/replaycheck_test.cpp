// ombrix-replay-check with a stand-in program (a shell script) that answers
// the replay's snap lines with a picture of its folder and tells what it was
// given: the exit code a recording ending in `break` must give, the video=
// line of INI files in any case of their names, the recording left alone by
// an inherited OMBRIX_RECORD, and pictures of other sizes told apart.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace {

// An 8-bit palette PNG as the drivers write their snapshots: h rows of w
// pixels of colour 1, except the rows from `from` on, which are colour 2.
bool WritePicture(const std::string& path, int w, int h, int from) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8,
               PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_color palette[3] = {{0, 0, 0}, {0, 0, 170}, {0, 170, 0}};
  png_set_PLTE(png, info, palette, 3);
  png_write_info(png, info);
  std::vector<png_byte> row(static_cast<size_t>(w));
  for (int y = 0; y < h; ++y) {
    std::fill(row.begin(), row.end(), y < from ? 1 : 2);
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return std::fclose(f) == 0;
}

// The stand-in: copies its picture.png to every snap path of the replay
// script, copies its app.ini beside the script (as seen.ini), writes into an
// OMBRIX_RECORD it was given as a recording program would, and ends with
// 255 after `break` as the platform does.
constexpr const char* kProgram =
    "#!/bin/sh\n"
    "out=$(dirname \"$OMBRIX_SCRIPT\")\n"
    "cp app.ini \"$out/seen.ini\"\n"
    "if [ -n \"$OMBRIX_RECORD\" ]; then echo '# recorded again' > \"$OMBRIX_RECORD\"; fi\n"
    "code=0\n"
    "while IFS= read -r line; do\n"
    "  case \"$line\" in\n"
    "    'snap '*) cp picture.png \"${line#snap }\" ;;\n"
    "    break) code=255 ;;\n"
    "  esac\n"
    "done < \"$OMBRIX_SCRIPT\"\n"
    "exit $code\n";

class ReplayCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    app = dir / "app";
    rec = dir / "rec";
    for (const std::string& d : {app, rec}) ASSERT_EQ(mkdir(d.c_str(), 0755), 0);
    ASSERT_TRUE(testsupport::WriteFile(app + "/app", kProgram));
    ASSERT_EQ(chmod((app + "/app").c_str(), 0755), 0);
    ASSERT_TRUE(testsupport::WriteFile(app + "/app.ini", "[Screen]\nvideo=SDL\ncolour=blue\n"));
  }
  // The check of recording (in rec) with the stand-in, OMBRIX_RECORD set to it.
  testsupport::ChildResult Check(const std::string& recording) {
    const std::string script = rec + "/" + recording, tool = OMBRIX_BIN_DIR "/ombrix-replay-check";
    const std::string out = dir / "out", folder = app;
    return testsupport::RunChild(
        [&] {
          setenv("OMBRIX_RECORD", script.c_str(), 1);  // left over from the session
          execl(tool.c_str(), tool.c_str(), "--out", out.c_str(), script.c_str(),
                (folder + "/app").c_str(), static_cast<char*>(nullptr));
          _exit(127);
        },
        {.withStderr = true});
  }
  testsupport::TempDir dir;
  std::string app, rec;
};

TEST_F(ReplayCheck, ARecordingEndingInBreakReplaysOnTheHeadlessDriverAndStays) {
  const std::string session = "snap a.png\nkey esc\nbreak\n";
  ASSERT_TRUE(testsupport::WriteFile(rec + "/session.txt", session));
  ASSERT_TRUE(WritePicture(rec + "/a.png", 640, 480, 480));
  ASSERT_TRUE(WritePicture(app + "/picture.png", 640, 480, 480));
  const testsupport::ChildResult r = Check("session.txt");
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("session.txt: the replay gives the recorded pictures (1 snaps)"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(testsupport::ReadFile(dir / "out/seen.ini"),
            "[Screen]\nvideo=HEADLESS\ncolour=blue\n");  // a lower-case name is an INI file too
  EXPECT_EQ(testsupport::ReadFile(rec + "/session.txt"), session);  // not recorded over
}

// A replayed picture taller than the recorded one, equal in the rows both
// have, is no match.
TEST_F(ReplayCheck, PicturesOfAnotherHeightDiffer) {
  ASSERT_TRUE(testsupport::WriteFile(rec + "/session.txt", "snap a.png\n"));
  ASSERT_TRUE(WritePicture(rec + "/a.png", 640, 240, 240));
  ASSERT_TRUE(WritePicture(app + "/picture.png", 640, 480, 240));
  const testsupport::ChildResult r = Check("session.txt");
  EXPECT_EQ(r.code, 1) << r.out;
  EXPECT_NE(r.out.find("session.txt:1: snap a.png: the replay is 640x480, the recording 640x240"),
            std::string::npos)
      << r.out;
}

}  // namespace
