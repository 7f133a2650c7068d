// Slot files: names, the crash-safe save, the checked restore and the labels.
#include "game/save_game.h"

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "base/config.h"
#include "base/feedback.h"
#include "base/language.h"
#include "base/safe_file.h"
#include "game/kept_games.h"
#include "game/snapshot.h"
#include "random/game_random.h"

namespace tolvane {

namespace {

// The faults the tests make the saves meet.
Write_Faults faults;

// Length of the UTF-8 sequence starting with `lead`, or 0 when it cannot start one.
std::size_t Sequence_Length(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

bool Valid_UTF8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t n = Sequence_Length(lead);
        if (n == 0 || i + n > text.size()) return false;
        for (std::size_t k = 1; k < n; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        }
        const auto second = static_cast<unsigned char>(text[i + 1 < text.size() ? i + 1 : i]);
        // Overlong forms, surrogates and values above U+10FFFF.
        if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) ||
            (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second > 0x8F)) {
            return false;
        }
        i += n;
    }
    return true;
}

Load_Result Restore_Failure(const std::string& description) {
    // TRANSLATORS: what went wrong follows, in English when it comes from the system.
    std::string text = tr_f("Error restoring file: %s", description.c_str());
    std::printf("%s\n", text.c_str());
    std::fflush(stdout);
    return {nullptr, std::move(text)};
}

void End_Recording(Game_Random& demo) {
    if (auto* recorder = dynamic_cast<Play_and_Record*>(&demo)) recorder->Close_Streams();
    New_Mail(tr(RECORDING_ENDED.data()));
}

// A file of the game's beside the settings: ".tolvane.<base>" in the home directory, or
// <base> in the working directory.
std::string In_Home(const std::string& base) {
    if (auto home = config::Get_Home()) return (std::filesystem::path(*home) / (".tolvane." + base)).string();
    return base;
}

// A slot's or the autosave's file: the label, then the snapshot, written crash-safe.
std::optional<std::string> Save_To(Game_Data& g, const std::string& path, std::string_view label_text) {
    const std::string label = Make_Label(label_text);
    g.Pre_Save();
    std::optional<std::string> failure;
    try {
        std::vector<std::uint8_t> bytes(label.begin(), label.end());
        const std::vector<std::uint8_t> snapshot = Encode_Snapshot(g);
        bytes.insert(bytes.end(), snapshot.begin(), snapshot.end());
        if (auto write = Replace_File(path, bytes, faults)) failure = std::move(*write);
    } catch (const std::exception& e) {
        // A state the snapshot cannot encode is the saver's fault; the game goes on unsaved.
        failure = std::string("cannot encode the game: ") + e.what();
    }
    g.Post_Load();
    if (failure) return tr_f("Error saving file: %s", failure->c_str());
    return std::nullopt;
}

Load_Result Load_From(const VersionType& version, const std::string& path) {
    const File_Read file = Read_Regular_File(path, MAX_SAVE_BYTES, true);
    if (file.error) return Restore_Failure(*file.error);
    return Load_Bytes(version, *file.bytes);
}

}  // namespace

int Get_Number(MenuCommand slot) {
    const int n = static_cast<int>(slot) - static_cast<int>(MenuCommand::SAVE0);
    return n >= 0 && n < static_cast<int>(SLOTS.size()) ? n : -1;
}

std::string Make_Save_Name(MenuCommand slot) {
    const int n = Get_Number(slot);
    if (n < 0) throw std::invalid_argument("not a save slot");
    return In_Home("save" + std::to_string(n) + ".dat");
}

std::string Make_Label(std::string_view label_text) {
    std::string label(label_text.substr(0, HEADER_SIZE));
    // A cut that splits a character would make the label unreadable; drop the broken tail.
    if (label_text.size() > HEADER_SIZE) {
        std::size_t start = label.size();
        while (start > 0 && (static_cast<unsigned char>(label[start - 1]) & 0xC0) == 0x80) --start;
        if (start > 0) {
            const std::size_t lead = start - 1;
            const std::size_t n = Sequence_Length(static_cast<unsigned char>(label[lead]));
            if (n > 1 && lead + n > label.size()) label.resize(lead);
        }
    }
    label.resize(HEADER_SIZE, ' ');
    return label;
}

std::optional<std::string> Save(Game_Data& g, MenuCommand slot, std::string_view label_text) {
    if (Get_Number(slot) < 0) return tr_f("Error saving file: %s", tr("not a save slot"));
    return Save_To(g, Make_Save_Name(slot), label_text);
}

Load_Result Load_Bytes(const VersionType& version, std::span<const std::uint8_t> file) {
    if (file.size() < HEADER_SIZE) return Restore_Failure(tr("the file ends within its label"));
    const std::span<const std::uint8_t> snapshot = file.subspan(HEADER_SIZE);
    try {
        if (Snapshot_Version(snapshot) != version) return {nullptr, std::string(tr(WRONG_VERSION.data()))};
        std::unique_ptr<Game_Data> data = Decode_Snapshot(snapshot);
        data->Post_Load();
        return {std::move(data), std::nullopt};
    } catch (const Snapshot_Error& e) {
        return Restore_Failure(e.what());
    } catch (const std::bad_alloc&) {
        return Restore_Failure(tr("out of memory"));
    } catch (const std::exception& e) {
        // Any other fault of the loader still leaves the game being played as it was.
        return Restore_Failure(e.what());
    }
}

Load_Result Load(const Game_Data& g, MenuCommand slot) {
    if (Get_Number(slot) < 0) return Restore_Failure(tr("not a save slot"));
    return Load_From(g.version, Make_Save_Name(slot));
}

std::string Autosave_Name() { return In_Home("autosave.dat"); }

bool Autosave_Exists() {
    // Only a regular file (or a link to one) can hold a game; a directory or a device in
    // its place is no game to continue.
    std::error_code ec;
    return std::filesystem::is_regular_file(Autosave_Name(), ec);
}

std::optional<std::string> Autosave(Game_Data& g, std::string_view label_text) {
    return Save_To(g, Autosave_Name(), label_text);
}

Load_Result Load_Autosave(const VersionType& version) { return Load_From(version, Autosave_Name()); }

void Remove_Interrupted_Saves() {
    for (MenuCommand slot : SLOTS) Remove_Stale_Temporaries(Make_Save_Name(slot));
    Remove_Stale_Temporaries(Autosave_Name());
}

void Remove_Autosave() {
    std::error_code ec;
    std::filesystem::remove(Autosave_Name(), ec);
}

std::optional<std::string> Get_Info(MenuCommand slot) {
    if (Get_Number(slot) < 0) return std::nullopt;
    const File_Read file = Read_Regular_File(Make_Save_Name(slot), HEADER_SIZE, false);
    if (file.error) return std::nullopt;
    const std::string label(file.bytes->begin(), file.bytes->end());
    if (label.empty() || !Valid_UTF8(label)) return std::nullopt;
    return label;
}

bool Is_Recording(const Game_Random& demo) {
    const auto* recorder = dynamic_cast<const Play_and_Record*>(&demo);
    return recorder && recorder->Is_Recording();
}

std::optional<std::string> Save_Game(Game_Data& g, Game_Random& demo, MenuCommand slot,
                                     std::string_view label_text) {
    // A kept recording goes on through the save.
    const bool recording = Is_Recording(demo) && !Is_Kept(demo);
    std::optional<std::string> error = Save(g, slot, label_text);
    if (recording) End_Recording(demo);
    return error;
}

Load_Result Restore_Game(const Game_Data& g, Game_Random& demo, MenuCommand slot) {
    Load_Result result = Load(g, slot);
    if (result.data && Is_Kept(demo)) {
        // The game left ends its kept recording; the restored one starts its own.
        Finish_Kept_Game(static_cast<Play_and_Record&>(demo), g);
    } else if (result.data && Is_Recording(demo)) {
        End_Recording(demo);
    }
    return result;
}

std::optional<int> Set_Save_Sync_Failure(std::optional<int> error) {
    std::optional<int> old = faults.sync_failure;
    faults.sync_failure = error;
    return old;
}

std::optional<std::size_t> Set_Save_Write_Limit(std::optional<std::size_t> bytes) {
    std::optional<std::size_t> old = faults.write_limit;
    faults.write_limit = bytes;
    return old;
}

}  // namespace tolvane
