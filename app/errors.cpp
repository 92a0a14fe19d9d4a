// The error table. Texts are code page 437 bytes; "\x81" is u-umlaut and
// "\x94" o-umlaut. Adjacent literals keep a hex escape from eating a letter.
#include "app/errors.h"

#include "platform/exitchain.h"

namespace {

// Maps an error code to its German message and ends the program with a code. ErrorMessage looks
// the code up in a constant table of code and text pairs, while StopProgram bypasses that table
// and gives the bare number to plat::Halt.
struct ErrorEntry {
  ErrorCode code;
  const char* text;
};

// The codes have gaps (6 is followed by 10), so a row is found by its code and not by its index.
// Keep codes unique: with a duplicate, the earlier row would hide the later one.
constexpr ErrorEntry kErrorTexts[] = {
    {0, "ok"},
    {1, "Initialisierungsdatei nicht gefunden."},
    {2, "Hardware-Block nicht gefunden."},
    {3, "Videotreiber nicht spezifiziert."},
    {4, "Zeichensatz nicht spezifiziert."},
    {5, "Schl\x81" "sselwort nicht gefunden, oder Parameter leer."},
    {6, "Block nicht gefunden."},
    {10, "Videotreiber nicht gefunden."},
    {11, "Kein g\x81" "ltiger Videotreiber."},
    {12, "Falsche Videotreiberversion."},
    {13, "Zeichensatz nicht gefunden."},
    {14, "Kein g\x81" "ltiger Zeichensatz."},
    {15, "Falsche Zeichensatzversion."},
    {16, "Mysteri\x94" "ser Fehler Nummer 16."},
    {20, "Men\x81" "-Resourcedatei nicht gefunden."},
    {21, "Men\x81" "-Resourcedatei ist ung\x81" "ltig."},
    {22, "Fehler beim Laden der Men\x81" "-Resourcedatei."},
    {30, "Hauptapplikation ist bereits gestartet."},
    {31, "Keine Applikation gestartet."},
    {32, "Dispatcher versagt: Event kann nicht zugeordnet werden."},
    {33, "Dispatcher versagt: Ung\x81" "ltige Adresse."},
    {34, "Klient kann nicht angemeldet werden: Kein Platz in der Tabelle."},
    {40, "Zu wenig Heap-Speicher."},
    {41, "Zu wenig Speicherplatz zum Auslagern auf Festplatte."},
    {42, "Auslagern auf Festplatte nicht m\x94" "glich."},
    {43, "Fensterstack ist \x81" "bergelaufen."},
    {44, "Speicherblock nicht wiedergefunden."},
    {45, "Auslagerungsdatei nicht wiedergefunden."},
    {46, "EMS-Seite nicht wiedergefunden."},
    {47, "PageFrame f\x81" "r EMS zu klein oder nicht vorhanden."},
    {48, "Ung\x81" "ltiges Speicherhandle."},
    {50, "Graphiktreiber nicht geladen."},
    {51, "Zeichensatz nicht geladen."},
    {52, "Kein Speicher mehr zum Laden des Grafiktreibers."},
    {53, "Kein Speicher mehr zum Laden des Fonts."},
    {54, "Nur ein Zeichensatz verf\x81" "gbar."},
    {55, "Fensterstapelunterlauf"},
    {255, "Benutzer Abbruch des Programms durch CTRL-C."},
};

}  // namespace

// The view points at a string literal, so it stays valid for the whole run and needs no freeing.
// Its bytes are still code page 437; ReportStartError converts them before printing.
std::string_view ErrorMessage(ErrorCode code) {
  for (const ErrorEntry& e : kErrorTexts)
    if (e.code == code) return e.text;
  // Reached when no row matches, as for code 7, so a caller gets a printable text for unlisted
  // codes too.
  return "Unbekannter Fehler.";
}

// Prints no message here; a caller that wants one shown must do so first.
void StopProgram(ErrorCode code) { plat::Halt(static_cast<uint16_t>(code)); }
