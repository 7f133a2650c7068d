// The ten save slots: their files, saving a game into one without ever losing the old save,
// restoring from one, and the labels the slot menu shows.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/game_types.h"
#include "base/language.h"
#include "game/game_data.h"

namespace tolvane {

class Game_Random;

// The label's size in bytes at the start of every slot file.
inline constexpr std::size_t HEADER_SIZE = 100;

// The largest slot file read: a 600-day Expert game saves in about 23 kB, and the history
// adds 48 bytes every 4 days, so this holds over a million days of play.
inline constexpr std::size_t MAX_SAVE_BYTES = 16u << 20;

inline constexpr std::array<MenuCommand, 10> SLOTS = {
    MenuCommand::SAVE0, MenuCommand::SAVE1, MenuCommand::SAVE2, MenuCommand::SAVE3, MenuCommand::SAVE4,
    MenuCommand::SAVE5, MenuCommand::SAVE6, MenuCommand::SAVE7, MenuCommand::SAVE8, MenuCommand::SAVE9};

inline constexpr std::string_view SAVE_ERROR = "Error saving file: ";
inline constexpr std::string_view RESTORE_ERROR = "Error restoring file: ";
inline constexpr std::string_view WRONG_VERSION = N_("Restore error: wrong version");
// Posted once when a save or restore has ended the game's recording.
inline constexpr std::string_view RECORDING_ENDED = N_("The recording of this game has ended.");

// The slot number 0 to 9, or -1 for a command that is no slot.
int Get_Number(MenuCommand slot);

// The slot's file: ".tolvane.saveN.dat" in the home directory (HOME, else APPDATA), or
// "saveN.dat" in the working directory. std::invalid_argument for a command that is no slot.
std::string Make_Save_Name(MenuCommand slot);

// The label as stored: cut to HEADER_SIZE bytes or padded with blanks to that size.
std::string Make_Label(std::string_view label_text);

// Saves `g` into the slot; none on success, else SAVE_ERROR and what failed. The file is
// replaced crash-safe by Replace_File (through a link, keeping its permissions), so a
// failure leaves the old save as it was; a state that cannot be encoded fails the same
// way. Either way `g` goes on with a fresh generator and no recording.
std::optional<std::string> Save(Game_Data& g, MenuCommand slot, std::string_view label_text);

struct Load_Result {
    // Exactly one of the two is present.
    std::unique_ptr<Game_Data> data;
    std::optional<std::string> error;
};

// Reads the slot; `g` is the game now played, used only for its version. A file that is
// not a regular file, is larger than MAX_SAVE_BYTES, cannot be read or is damaged gives RESTORE_ERROR and
// what failed (also printed on standard output); one from another version gives WRONG_VERSION. Never changes
// `g`.
Load_Result Load(const Game_Data& g, MenuCommand slot);

// Load's work on a slot file's bytes (label included) already read.
Load_Result Load_Bytes(const VersionType& version, std::span<const std::uint8_t> file);

// The autosave's file beside the slots: ".tolvane.autosave.dat" in the home directory, or
// "autosave.dat" in the working directory.
std::string Autosave_Name();
// Whether the autosave's place holds a regular file (directly or through a link).
bool Autosave_Exists();
// Saves `g` as the autosave, in a slot's format and with a slot's crash-safe write: a failure
// (SAVE_ERROR and what failed) leaves the previous autosave whole. `g` goes on with a fresh
// generator, as after any save.
std::optional<std::string> Autosave(Game_Data& g, std::string_view label_text);
// Reads the autosave as Load reads a slot, for a program of `version`.
Load_Result Load_Autosave(const VersionType& version);
// Removes what interrupted saves into the slots and the autosave left beside their files
// (Remove_Stale_Temporaries); each save also does so for its own file.
void Remove_Interrupted_Saves();
// Removes the autosave, if any (a won or lost game); failures are silent.
void Remove_Autosave();

// The slot's label with its padding blanks, or none when no label can be read. Reads only
// the label, and only from a regular file.
std::optional<std::string> Get_Info(MenuCommand slot);

// The game screen's save: Save, and when `demo` (the game's own source, which may differ
// from the restored network's) was recording, the recording ends closed and complete and
// RECORDING_ENDED is posted once. A kept recording goes on.
std::optional<std::string> Save_Game(Game_Data& g, Game_Random& demo, MenuCommand slot,
                                     std::string_view label_text);

// The game screen's restore: Load, and on success ends a recording that `demo` is writing,
// as a save does, since its playback could not rebuild the restored game (a kept recording
// is finished with its END and entered in the list, silently; the caller starts the restored
// game's own with Begin_Kept_From_State). A failed restore changes nothing, the recording
// included.
Load_Result Restore_Game(const Game_Data& g, Game_Random& demo, MenuCommand slot);

// Whether `demo` is writing a recording.
bool Is_Recording(const Game_Random& demo);

// Test hook: the save's writes fail, as on a full disk, once this many bytes of the file are
// written; none for no limit. Returns the limit it replaces.
std::optional<std::size_t> Set_Save_Write_Limit(std::optional<std::size_t> bytes);

// Test hook: syncing the save's file fails with this error number, as on a failing disk;
// none for a working sync. Returns the setting it replaces.
std::optional<int> Set_Save_Sync_Failure(std::optional<int> error);

}  // namespace tolvane
