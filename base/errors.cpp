// The error table. Texts are code page 437 bytes, written with octal escapes
// (they end after three digits, unlike hex ones): "\201" is u-umlaut (0x81),
// "\224" o-umlaut (0x94).
#include "base/errors.h"

#include <filesystem>
#include <string>

#include "platform/dos/files.h"
#include "platform/runtime/exitchain.h"

namespace ombrix {

namespace {

struct ErrorEntry {
  ErrorCode code;
  const char* text;
};

// ErrorMessage scans this table from the top, so the order is free and gaps are allowed, but with
// a repeated code only the first entry would ever be found.
constexpr ErrorEntry kErrorTexts[] = {
    {0, "ok"},
    {1, "Initialisierungsdatei nicht gefunden."},
    {2, "Hardware-Block nicht gefunden."},
    {3, "Videotreiber nicht spezifiziert."},
    {4, "Zeichensatz nicht spezifiziert."},
    {5, "Schl\201sselwort nicht gefunden, oder Parameter leer."},
    {6, "Block nicht gefunden."},
    {10, "Videotreiber nicht gefunden."},
    {11, "Kein g\201ltiger Videotreiber."},
    {12, "Falsche Videotreiberversion."},
    {13, "Zeichensatz nicht gefunden."},
    {14, "Kein g\201ltiger Zeichensatz."},
    {15, "Falsche Zeichensatzversion."},
    {16, "Mysteri\224ser Fehler Nummer 16."},
    {20, "Men\201-Resourcedatei nicht gefunden."},
    {21, "Men\201-Resourcedatei ist ung\201ltig."},
    {22, "Fehler beim Laden der Men\201-Resourcedatei."},
    {30, "Hauptapplikation ist bereits gestartet."},
    {31, "Keine Applikation gestartet."},
    {32, "Dispatcher versagt: Event kann nicht zugeordnet werden."},
    {33, "Dispatcher versagt: Ung\201ltige Adresse."},
    {34, "Klient kann nicht angemeldet werden: Kein Platz in der Tabelle."},
    {40, "Zu wenig Heap-Speicher."},
    {41, "Zu wenig Speicherplatz zum Auslagern auf Festplatte."},
    {42, "Auslagern auf Festplatte nicht m\224glich."},
    {43, "Fensterstack ist \201bergelaufen."},
    {44, "Speicherblock nicht wiedergefunden."},
    {45, "Auslagerungsdatei nicht wiedergefunden."},
    {46, "EMS-Seite nicht wiedergefunden."},
    {47, "PageFrame f\201r EMS zu klein oder nicht vorhanden."},
    {48, "Ung\201ltiges Speicherhandle."},
    {50, "Graphiktreiber nicht geladen."},
    {51, "Zeichensatz nicht geladen."},
    {52, "Kein Speicher mehr zum Laden des Grafiktreibers."},
    {53, "Kein Speicher mehr zum Laden des Fonts."},
    {54, "Nur ein Zeichensatz verf\201gbar."},
    {55, "Fensterstapelunterlauf"},
    {255, "Benutzer Abbruch des Programms durch CTRL-C."},
};

}  // namespace

// The view points at a string literal, so callers may keep it for the whole run. A code missing
// from the table, such as 7, falls through the loop to the general text.
std::string_view ErrorMessage(ErrorCode code) {
  for (const ErrorEntry& e : kErrorTexts)
    if (e.code == code) return e.text;
  return "Unbekannter Fehler.";
}

// Prints nothing itself; KernelExitProc fetches the text for a non-zero exit code through
// ErrorMessage.
void StopProgram(ErrorCode code) { plat::Halt(static_cast<uint16_t>(code)); }

uint16_t KernelError = 0;

// Holds a single code: a second call before TakeKernelError replaces the first.
void SetKernelError(uint16_t code) { KernelError = code; }

// Reading also clears, so each recorded code is delivered once and a second call in a row returns
// 0.
uint16_t TakeKernelError() {
  uint16_t code = KernelError;
  SetKernelError(0);
  return code;
}

namespace {
// Only the latest failed lookup is kept, together with its code, so that a path is not shown for a
// different error.
struct ErrorPathRecord {
  ErrorCode code = 0;
  std::string path;
};
ErrorPathRecord LastErrorPath;
}  // namespace

// The view refers to LastErrorPath.path, so copy it if it must outlive the next SetErrorPath or
// SetErrorHostPath. Code 0 gives an empty view, even though it equals the record's initial code.
std::string_view ErrorPath(ErrorCode code) {
  return code != 0 && code == LastErrorPath.code ? std::string_view(LastErrorPath.path)
                                                 : std::string_view();
}

// A relative path is relative to the current folder (VDIDir=. means the
// folder the program was started from): the record says which one.
void SetErrorPath(ErrorCode code, std::string_view dosPath) {
  std::string host = plat::HostPath(dosPath);
  // Without a host form, the DOS spelling is recorded as given, so the report can still name a
  // file.
  if (host.empty()) host.assign(dosPath);
  SetErrorHostPath(code, host);
}

void SetErrorHostPath(ErrorCode code, std::string_view hostPath) {
  std::filesystem::path p(hostPath);
  // Resolved now, not when reported, so a later change of folder does not alter the record.
  if (p.is_relative()) p = std::filesystem::path(plat::CurrentDir()) / p;
  // Normalising works on the text alone, so the file need not exist: with current folder /app,
  // "./x.fnt" becomes "/app/x.fnt".
  LastErrorPath = {code, p.lexically_normal().string()};
}

}  // namespace ombrix
