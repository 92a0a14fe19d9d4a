// ombrix-replay-check: replays a recorded session (OMBRIX_RECORD) with an
// application on the headless driver and compares every `snap` of the
// replay with the picture recorded beside the script.
//
// The program runs in a fresh copy of its folder (--dir; the program is
// copied in when it is not there), where --video names the driver for the
// video= line of its INI files, with the script's snap lines pointed into
// the output folder. A picture that differs is
// reported with its first differing pixel; the replayed picture and a map of
// the differences (differing pixels red on black) stay in the output folder.
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Printed to stdout with exit code 0 for --help, and to stderr with exit code 2 when SCRIPT or
// PROGRAM is missing. The defaults named here are set separately at the top of main, so a change
// to one needs the same change in the other.
constexpr const char* kUsage =
    "usage: ombrix-replay-check [options] SCRIPT PROGRAM [ARGS...]\n"
    "Replays SCRIPT (a recording made with OMBRIX_RECORD) with PROGRAM and compares each snap\n"
    "of the replay with the picture of that name beside SCRIPT.\n"
    "  --dir DIR        run in a fresh copy of DIR (the program's folder); default: a copy of\n"
    "                   the folder PROGRAM is in\n"
    "  --video DRIVER   the video= line of the copy's INI files (default HEADLESS)\n"
    "  --clock KIND     virtual (default) or real\n"
    "  --out DIR        where the replayed pictures and difference maps go (default: a new\n"
    "                   folder in the temporary directory, named in the report)\n"
    "  --timeout S      OMBRIX_SCRIPT_TIMEOUT of the replay (default 10)\n"
    "  --exit-code N    the exit code the replay must end with (default 0; 255 when the\n"
    "                   script ends with break)\n";

// One picture in memory, row by row from the top, so pixel (x, y) is px[y * w + x]. ReadPng fills
// it from a snapshot; main builds one by hand for the difference map and gives it to WritePng.
struct Picture {
  int w = 0, h = 0;
  std::vector<uint8_t> px;  // palette indexes
  std::vector<png_color> palette;
};

// Reads an 8-bit palette PNG as the drivers write their snapshots.
bool ReadPng(const std::string& path, Picture& pic, std::string& why) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    why = std::strerror(errno);
    return false;
  }
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // libpng reports errors by jumping back to this setjmp, so a damaged file met in any later png_
  // call ends in this branch too. It also takes the case where one of the two structs could not be
  // created.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    std::fclose(f);
    why = "not a PNG file";
    return false;
  }
  png_init_io(png, f);
  png_read_info(png, info);
  // The check comes before any pixel is read because the buffer below holds exactly one byte per
  // pixel. An RGB image would need three bytes per pixel and would write past the end of each row.
  bool ok =
      png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE && png_get_bit_depth(png, info) == 8;
  if (ok) {
    pic.w = static_cast<int>(png_get_image_width(png, info));
    pic.h = static_cast<int>(png_get_image_height(png, info));
    pic.px.assign(static_cast<size_t>(pic.w) * pic.h, 0);
    std::vector<png_bytep> rows(static_cast<size_t>(pic.h));
    for (int y = 0; y < pic.h; ++y) rows[y] = &pic.px[static_cast<size_t>(y) * pic.w];
    png_read_image(png, rows.data());
    png_colorp pal = nullptr;
    int n = 0;
    // The palette that libpng hands out belongs to its own structs, so it is copied before they
    // are destroyed below.
    if (png_get_PLTE(png, info, &pal, &n)) pic.palette.assign(pal, pal + n);
  } else {
    why = "not a snapshot (8-bit palette PNG)";
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  return ok;
}

// Writes an 8-bit palette PNG, the same kind that ReadPng accepts. px must hold w * h indexes,
// each one below the size of the palette.
bool WritePng(const std::string& path, const Picture& pic) {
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
  png_set_IHDR(png, info, static_cast<png_uint_32>(pic.w), static_cast<png_uint_32>(pic.h), 8,
               PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, const_cast<png_colorp>(pic.palette.data()),
               static_cast<int>(pic.palette.size()));
  png_write_info(png, info);
  for (int y = 0; y < pic.h; ++y)
    png_write_row(png, const_cast<png_bytep>(&pic.px[static_cast<size_t>(y) * pic.w]));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  // Buffered data may reach the disk only when the file is closed, so a full disk can show up here
  // first; the result of fclose is therefore part of the answer.
  return std::fclose(f) == 0;
}

// One snap line of the script. main collects these while it rewrites the script and goes through
// them in script order once the program has ended.
struct Snap {
  int line;
  std::string name;      // as the script has it
  std::string expected;  // the recorded picture
  std::string replayed;  // where the replay writes it
};

// The command word of a script line and the rest after it ("" for a comment).
std::string Command(const std::string& line, std::string& rest) {
  size_t i = line.find_first_not_of(" \t");
  if (i == std::string::npos || line[i] == '#') return "";
  size_t j = line.find_first_of(" \t#", i);
  if (j == std::string::npos) j = line.size();
  std::string op = line.substr(i, j - i);
  for (char& c : op) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  rest = line.substr(j);
  return op;
}

// Cuts the text at the first '#', then strips blanks and carriage returns from both ends: "
// shot.png  # menu\r" gives "shot.png". Text with nothing but blanks or a comment gives "".
std::string Trim(std::string s) {
  if (const size_t hash = s.find('#'); hash != std::string::npos) s.erase(hash);
  const size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return "";
  const size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

// Sets the video= line of every INI file in dir.
void SetVideo(const fs::path& dir, const std::string& driver) {
  // Only files directly in dir are visited, not those in its subfolders. The extension is compared
  // in upper case, so setup.ini and SETUP.INI are both changed.
  for (const auto& entry : fs::directory_iterator(dir)) {
    std::string ext = entry.path().extension().string();
    for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (!entry.is_regular_file() || ext != ".INI") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string text = ss.str(), out;
    size_t pos = 0;
    while (pos < text.size()) {
      size_t end = text.find('\n', pos);
      // end is one past the line feed, so each line keeps its own line ending and the untouched
      // lines are written back byte for byte. A last line without a line feed runs to the end of
      // the text.
      end = end == std::string::npos ? text.size() : end + 1;
      std::string line = text.substr(pos, end - pos);
      std::string key = line.substr(0, line.find('='));
      for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      // Trim cuts at '#', so "#video=x" has an empty key and stays as it is. A line without '=' is
      // its own key as a whole; the second test keeps a bare "video" from being replaced.
      if (Trim(key) == "video" && line.find('=') != std::string::npos) {
        // The new line takes over the ending of the old one: "Video = X\r\n" becomes
        // "video=HEADLESS\r\n", and a last line without an ending gets none.
        const bool crlf = line.size() >= 2 && line[line.size() - 2] == '\r';
        line = "video=" + driver + (crlf ? "\r\n" : line.back() == '\n' ? "\n" : "");
      }
      out += line;
      pos = end;
    }
    std::ofstream(entry.path(), std::ios::binary) << out;
  }
}

// Returns 2 so that main can write return Fail(...). The exit code tells a check that could not be
// carried out (2) from a replay that differs (1) and one that agrees (0).
int Fail(const std::string& message) {
  std::fprintf(stderr, "ombrix-replay-check: %s\n", message.c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir, video = "HEADLESS", clock = "virtual", out, timeout = "10";
  // -1 means that no exit code was asked for; the value is then worked out from the script's last
  // command once the script has been read.
  int expectCode = -1;
  int i = 1;
  // Options end at the first argument that does not begin with '-', which is SCRIPT. Arguments
  // after PROGRAM are never looked at here, so the program can have options of its own.
  for (; i < argc && argv[i][0] == '-'; ++i) {
    const std::string opt = argv[i];
    if (opt == "--help" || opt == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    const bool known = opt == "--dir" || opt == "--video" || opt == "--clock" || opt == "--out" ||
                       opt == "--timeout" || opt == "--exit-code";
    if (!known) return Fail(opt + " is no option (see --help)");
    if (i + 1 >= argc) return Fail(opt + " needs a value");
    const std::string value = argv[++i];
    if (opt == "--dir") dir = value;
    if (opt == "--video") video = value;
    if (opt == "--clock") clock = value;
    if (opt == "--out") out = value;
    if (opt == "--timeout") timeout = value;
    if (opt == "--exit-code") expectCode = std::atoi(value.c_str());
  }
  if (argc - i < 2) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  if (clock != "virtual" && clock != "real") return Fail("--clock takes virtual or real");
  const fs::path script = fs::absolute(argv[i]);
  const fs::path program = fs::absolute(argv[i + 1]);
  std::error_code ec;

  std::ifstream in(script, std::ios::binary);
  if (!in) return Fail(script.string() + ": the script cannot be read");
  if (out.empty()) {
    // mkdtemp writes the chosen name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char tmpl[] = "/tmp/ombrix-replay-XXXXXX";
    if (!mkdtemp(tmpl)) return Fail("no temporary folder");
    out = tmpl;
  }
  const fs::path outDir = fs::absolute(out);
  fs::create_directories(outDir / "run", ec);
  if (ec) return Fail(outDir.string() + ": " + ec.message());

  // The script with its pictures written into the output folder.
  std::vector<Snap> snaps;
  std::string replay, line, lastOp;
  int lineNo = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    std::string rest;
    const std::string op = Command(line, rest);
    if (op == "snap") {
      Snap s{lineNo, Trim(rest), "", ""};
      const fs::path name(s.name);
      // A relative name counts from the script's folder, while the replayed picture keeps only the
      // file name. With the script /rec/demo.txt, "snap shots/a.png" expects /rec/shots/a.png and
      // writes a.png in the output folder.
      s.expected = (name.is_absolute() ? name : script.parent_path() / name).string();
      s.replayed = (outDir / name.filename()).string();
      line = "snap " + s.replayed;
      snaps.push_back(s);
    }
    if (!op.empty()) lastOp = op;
    // Each line read gives exactly one line written, changed or not, so line numbers in the replay
    // script match those of the recording.
    replay += line + "\n";
  }
  if (expectCode < 0) expectCode = lastOp == "break" ? 255 : 0;
  const fs::path replayScript = outDir / "replay.txt";
  std::ofstream(replayScript, std::ios::binary) << replay;

  // A fresh copy of the program's folder, on the chosen driver.
  const fs::path from = dir.empty() ? program.parent_path() : fs::absolute(dir);
  const fs::path run = outDir / "run";
  // The copy below does not overwrite, so a file left from an earlier run in the same output
  // folder would make it fail. Removing the folder also keeps files that the earlier run changed
  // out of this one.
  fs::remove_all(run, ec);
  fs::copy(from, run, fs::copy_options::recursive, ec);
  if (ec) return Fail("copying " + from.string() + ": " + ec.message());
  SetVideo(run, video);
  // The program runs from the copy: it finds its files beside itself.
  const fs::path exe = run / program.filename();
  // Needed when --dir names a folder that does not hold the program. ec is known to be clear here
  // because the copy above was checked, so the test after this line sees only this copy's result.
  if (!fs::exists(exe)) fs::copy_file(program, exe, ec);
  if (ec) return Fail("copying " + program.string() + ": " + ec.message());

  const pid_t pid = fork();
  if (pid < 0) return Fail("cannot start the program");
  if (pid == 0) {
    // The child leaves through _exit, which does not flush the stdio buffers it inherited from the
    // parent. Its codes 126 and 127 reach the parent as the exit code of the replay and are
    // compared with the expected one.
    if (chdir(run.c_str()) != 0) _exit(126);
    setenv("OMBRIX_SCRIPT", replayScript.c_str(), 1);
    setenv("OMBRIX_CLOCK", clock.c_str(), 1);
    setenv("OMBRIX_SCRIPT_TIMEOUT", timeout.c_str(), 1);
    // Recording settings in the caller's environment would otherwise be passed on to the program
    // while it replays.
    unsetenv("OMBRIX_RECORD");
    unsetenv("OMBRIX_RECORD_MAXWAIT");
    std::vector<char*> args;
    // args holds a pointer into this string, so it has to stay alive and unchanged until execv.
    const std::string exeStr = exe.string();
    args.push_back(const_cast<char*>(exeStr.c_str()));
    for (int k = i + 2; k < argc; ++k) args.push_back(argv[k]);
    args.push_back(nullptr);
    execv(args[0], args.data());
    std::perror(args[0]);
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  int failures = 0;
  if (!WIFEXITED(status)) {
    std::printf("the replay ended by signal %d\n", WTERMSIG(status));
    ++failures;
  } else if (WEXITSTATUS(status) != expectCode) {
    std::printf("the replay ended with %d, not %d\n", WEXITSTATUS(status), expectCode);
    ++failures;
  }

  // The pictures are compared even when the program ended wrongly, since those written before that
  // still tell how far the replay agreed. A snap adds at most one to failures.
  for (const Snap& s : snaps) {
    Picture want, got;
    std::string why;
    const std::string where =
        script.filename().string() + ":" + std::to_string(s.line) + ": snap " + s.name + ": ";
    if (!ReadPng(s.expected, want, why)) {
      std::printf("%sthe recorded picture %s: %s\n", where.c_str(), s.expected.c_str(),
                  why.c_str());
      ++failures;
      continue;
    }
    if (!ReadPng(s.replayed, got, why)) {
      std::printf("%sthe replay wrote no picture (%s)\n", where.c_str(), why.c_str());
      ++failures;
      continue;
    }
    if (want.w != got.w || want.h != got.h) {
      std::printf("%sthe replay is %dx%d, the recording %dx%d\n", where.c_str(), got.w, got.h,
                  want.w, want.h);
      ++failures;
      continue;
    }
    long differ = 0;
    int fx = -1, fy = -1;
    Picture map;
    map.w = want.w;
    map.h = want.h;
    map.px.assign(want.px.size(), 0);
    map.palette = {{0, 0, 0}, {255, 0, 0}};
    for (int y = 0; y < want.h; ++y)
      for (int x = 0; x < want.w; ++x) {
        const size_t k = static_cast<size_t>(y) * want.w + x;
        // The palette indexes are compared, not the colours they stand for; the palettes read with
        // the pictures take no part.
        if (want.px[k] == got.px[k]) continue;
        // Rows are scanned from the top and each from the left, so the pixel kept here is the
        // leftmost one in the topmost row that differs.
        if (differ++ == 0) {
          fx = x;
          fy = y;
        }
        map.px[k] = 1;
      }
    if (differ == 0) {
      std::printf("%sequal\n", where.c_str());
      continue;
    }
    ++failures;
    const std::string mapPath =
        (outDir / (fs::path(s.name).stem().string() + "-diff.png")).string();
    WritePng(mapPath, map);
    const size_t k = static_cast<size_t>(fy) * want.w + fx;
    std::printf(
        "%s%ld pixels differ, the first at (%d, %d): recorded colour %d, replayed %d; the replayed "
        "picture is %s, the differences %s\n",
        where.c_str(), differ, fx, fy, want.px[k], got.px[k], s.replayed.c_str(), mapPath.c_str());
  }
  if (failures == 0) {
    std::printf("%s: the replay gives the recorded pictures (%zu snaps)\n",
                script.filename().c_str(), snaps.size());
    // Only the copied program folder goes; the replay script and the replayed pictures stay in the
    // output folder. After a difference the copy is kept as well.
    fs::remove_all(run, ec);
    return 0;
  }
  std::printf("%s: %d difference(s); the replay's files are in %s\n", script.filename().c_str(),
              failures, outDir.c_str());
  return 1;
}
