// The player's language: every text a player reads goes through these, and GNU gettext
// finds its translation in the catalogue of the desktop's language (LANGUAGE, LC_ALL,
// LC_MESSAGES, LANG). The English texts are the source texts; with no catalogue, or a
// broken one, they are what the player reads.
//
// Only what is drawn or printed is translated. What the game stores (saves, recordings,
// settings, kept games, the crash log) keeps its English words, so that every file reads
// the same in every language.
//
// xgettext finds the texts by these names: tr, tr_n:1,2, tr_c:1c,2, tr_f, tr_nf:1,2, N_,
// Hot_Key:1c,2.
#pragma once

#include <ctime>
#include <filesystem>
#include <string>

namespace tolvane {

// The catalogues' domain: po/<language>.po is compiled into <dir>/<language>/LC_MESSAGES/tolvane.mo.
inline constexpr const char* TEXT_DOMAIN = "tolvane";

// Takes the language from the environment and reads catalogues from `locale_dir`. Only the
// messages follow the desktop in the process's locale: numbers keep the C locale's form
// everywhere, so that what the game writes never depends on the language; what is drawn
// takes the desktop's number and date forms through Local_Number and Local_Time. A damaged
// catalogue of the language asked for leaves every text English.
void Choose_Language(const std::filesystem::path& locale_dir);

// The language of the texts now: "en" when nothing is translated, else the catalogue's name
// as the environment asked for it ("de", "fr_FR", ...).
std::string Current_Language();

// A text in the player's language; the English text when there is no translation.
const char* tr(const char* text);
// The text with its number: the plural form the language uses for `n`.
const char* tr_n(const char* singular, const char* plural, unsigned long n);
// A text whose translation depends on where it stands (a short word, a hot key): the
// context tells translators which one is meant and never reaches the screen.
const char* tr_c(const char* context, const char* text);

// A printf format translated, then filled in. Translators may reorder the arguments with
// %1$s, %2$d and the like. A translation whose conversions do not match the English
// format's (a damaged catalogue) is not used: the English format is.
std::string tr_f(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The same with the plural form for `n` (which is not itself an argument unless the format
// names it).
std::string tr_nf(const char* singular, const char* plural, unsigned long n, ...)
    __attribute__((format(printf, 1, 4))) __attribute__((format(printf, 2, 4)));

// The hot key of a menu command whose label is `label`: `letter` (one capital letter of the
// English label) as the language has it, a letter of the translated label. Given as the
// key code the media library gives that key: the lower-case letter's Unicode number. A
// translation that is not one letter gives the English letter's key.
int Hot_Key(const char* label, const char* letter);

// A date and time as drawn, written by strftime's `format` in the desktop's locale (its
// month and day names); the C locale's when that locale is not installed.
std::string Local_Time(const char* format, const std::tm& when);
// A number as drawn with `decimals` digits after the desktop locale's decimal point
// ("12,9" in German). Only for what is drawn: what is stored keeps the C locale's form.
std::string Local_Number(double value, int decimals);

// Marks a text for translation where it is defined (a table of labels); tr() translates it
// where it is drawn.
constexpr const char* N_(const char* text) { return text; }

// Whether `translated` takes the same arguments as `format`: the same conversions, in the
// order of their positions. Used for damaged catalogues; exposed for tests.
bool Same_Conversions(const char* format, const char* translated);

}  // namespace tolvane
