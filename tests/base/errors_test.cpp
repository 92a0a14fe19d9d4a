// The error table: every text as it reads in German, turned into code page
// 437 here (u-umlaut 0x81, o-umlaut 0x94, a-umlaut 0x84) and compared byte
// for byte with ErrorMessage.
#include "base/errors.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/support/test_support.h"

using namespace ombrix;

namespace {

// The code is a plain int, so each use casts it to ErrorCode, and the text stays UTF-8 until
// ToCp437 converts it.
struct ErrorText {
  int code;
  const char* utf8;
};

// Serves two tests: as the expected texts, and as the list of used codes that the unknown-code
// test checks its own samples against. The numbering has gaps, and a code in a gap must give the
// unknown text.
const ErrorText kTable[] = {
    {0, "ok"},
    {1, "Initialisierungsdatei nicht gefunden."},
    {2, "Hardware-Block nicht gefunden."},
    {3, "Videotreiber nicht spezifiziert."},
    {4, "Zeichensatz nicht spezifiziert."},
    {5, "Schlüsselwort nicht gefunden, oder Parameter leer."},
    {6, "Block nicht gefunden."},
    {10, "Videotreiber nicht gefunden."},
    {11, "Kein gültiger Videotreiber."},
    {12, "Falsche Videotreiberversion."},
    {13, "Zeichensatz nicht gefunden."},
    {14, "Kein gültiger Zeichensatz."},
    {15, "Falsche Zeichensatzversion."},
    {16, "Mysteriöser Fehler Nummer 16."},
    {20, "Menü-Resourcedatei nicht gefunden."},
    {21, "Menü-Resourcedatei ist ungültig."},
    {22, "Fehler beim Laden der Menü-Resourcedatei."},
    {30, "Hauptapplikation ist bereits gestartet."},
    {31, "Keine Applikation gestartet."},
    {32, "Dispatcher versagt: Event kann nicht zugeordnet werden."},
    {33, "Dispatcher versagt: Ungültige Adresse."},
    {34, "Klient kann nicht angemeldet werden: Kein Platz in der Tabelle."},
    {40, "Zu wenig Heap-Speicher."},
    {41, "Zu wenig Speicherplatz zum Auslagern auf Festplatte."},
    {42, "Auslagern auf Festplatte nicht möglich."},
    {43, "Fensterstack ist übergelaufen."},
    {44, "Speicherblock nicht wiedergefunden."},
    {45, "Auslagerungsdatei nicht wiedergefunden."},
    {46, "EMS-Seite nicht wiedergefunden."},
    {47, "PageFrame für EMS zu klein oder nicht vorhanden."},
    {48, "Ungültiges Speicherhandle."},
    {50, "Graphiktreiber nicht geladen."},
    {51, "Zeichensatz nicht geladen."},
    {52, "Kein Speicher mehr zum Laden des Grafiktreibers."},
    {53, "Kein Speicher mehr zum Laden des Fonts."},
    {54, "Nur ein Zeichensatz verfügbar."},
    {55, "Fensterstapelunterlauf"},
    {255, "Benutzer Abbruch des Programms durch CTRL-C."},
};

// Replaces each two-byte lowercase umlaut with its single code page byte, so the result is one
// byte shorter per umlaut: C3 BC becomes 81. Only these three letters are mapped; any other byte
// is copied as it is, so a table text with another non-ASCII letter would need a branch here.
std::string ToCp437(std::string_view utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size(); i++) {
    // At the last byte substr returns just one character, which matches no pair, so the look-ahead
    // stays in bounds. The extra i++ in a matching branch skips the pair's second byte.
    if (utf8.substr(i, 2) == "\xC3\xBC")
      out += '\x81', i++;
    else if (utf8.substr(i, 2) == "\xC3\xB6")
      out += '\x94', i++;
    else if (utf8.substr(i, 2) == "\xC3\xA4")
      out += '\x84', i++;
    else
      out += utf8[i];
  }
  return out;
}

TEST(ErrorMessage, EveryCodeOfTheTable) {
  for (const ErrorText& e : kTable) {
    std::string want = ToCp437(e.utf8);
    EXPECT_EQ(ErrorMessage(static_cast<ErrorCode>(e.code)), want) << "code " << e.code;
    EXPECT_NE(want.back(), ' ') << "code " << e.code;
  }
}

TEST(ErrorMessage, UmlautsAreCodePage437) {
  // Six bytes reach the "s" only if the umlaut takes one byte; in UTF-8 it would take seven.
  EXPECT_EQ(ErrorMessage(5).substr(0, 6), std::string("Schl\x81s"));
  EXPECT_EQ(ErrorMessage(16), std::string("Mysteri\x94ser Fehler Nummer 16."));
  // The literal is split because "b" and "e" are hex digits and would otherwise be read as part of
  // the \x81 escape.
  EXPECT_EQ(ErrorMessage(43), std::string("Fensterstack ist \x81"
                                          "bergelaufen."));
}

TEST(ErrorMessage, CodesWithoutEntryAreUnknown) {
  std::string unknown = "Unbekannter Fehler.";
  // Besides gaps and the 16-bit limits, -1 and 256 would turn into the valid codes 255 and 0 if
  // the lookup cut the code to a byte.
  for (int code : {7, -1, 256, 99, 17, 56, 254, 32767, -32768}) {
    bool inTable = false;
    for (const ErrorText& e : kTable) inTable |= e.code == code;
    // Stops the test if a sample code is later given a table entry.
    ASSERT_FALSE(inTable);
    EXPECT_EQ(ErrorMessage(static_cast<ErrorCode>(code)), unknown) << "code " << code;
  }
}

TEST(ErrorMessage, EdgeCases) {
  EXPECT_EQ(ErrorMessage(0), "ok");
  EXPECT_EQ(ErrorMessage(55), "Fensterstapelunterlauf");
}

// The path kept with a failure: absolute (a relative one from the current
// folder), resolved as the file layer resolves names, and only for its code.
TEST(ErrorPath, KeptWithItsCodeAndAbsolute) {
  testsupport::TempDir dir;
  ASSERT_TRUE(testsupport::WriteFile(dir.path() + "/Real.VDI", "x"));
  // The current folder belongs to the whole process, so it is restored below. The checks in
  // between are EXPECTs, so a failing one still reaches the restore.
  const std::string cwd = std::filesystem::current_path().string();
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  // Read back after the change, since the system may report the folder with symbolic links
  // resolved, unlike dir.path().
  const std::string here = std::filesystem::current_path().string();
  // Covers a backslash, a leading dot and wrong case at once: the result has the name's case as on
  // disk.
  SetErrorPath(10, ".\\REAL.VDI");
  EXPECT_EQ(ErrorPath(10), here + "/Real.VDI");
  EXPECT_EQ(ErrorPath(11), "") << "another code";
  // No such file exists here, so the name keeps its spelling and only becomes absolute.
  SetErrorPath(1, "sub/APP.INI");
  EXPECT_EQ(ErrorPath(1), here + "/sub/APP.INI");
  EXPECT_EQ(ErrorPath(10), "") << "the last failure wins";
  EXPECT_EQ(ErrorPath(0), "");
  ASSERT_EQ(chdir(cwd.c_str()), 0);
  // An absolute path is given from another current folder, and its case is still matched to the
  // file on disk.
  SetErrorPath(20, here + "/real.vdi");
  EXPECT_EQ(ErrorPath(20), here + "/Real.VDI");
}

}  // namespace
